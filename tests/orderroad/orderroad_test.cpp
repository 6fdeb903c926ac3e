// One order's road through the order library on the private MariaDB server: a web order with a
// traced shape (or a library frame) is taken in and matched against the demonstration's product
// folder, checked, both lenses calculated, stored as a job data list and a new order row, written as
// its EDI (XFR) and preferred-Rx files, moved to "Sent" by the laboratory's tracking file, listed in
// the customer's job list with that status and printed through a print layout to a PDF. Rows are
// read back with the mariadb client, the PDF with pdftotext.

#include "orderengine/orderstablefixture.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/pricedetail.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/catalogue/restrictdetail.h"
#include "labdata/catalogue/treatdetail.h"
#include "orderengine/exports/jobslist.h"
#include "orderengine/intake/weborderintake.h"
#include "orderengine/productdata/dataobj.h"
#include "orderfiles/edi/qvledi.h"
#include "orderfiles/layouts/layoutmanu.h"
#include "orderfiles/layouts/orderprinter.h"
#include "orderfiles/xml/qvldvi.h"
#include "printdesigner/printerutilities.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>

namespace
{

using namespace orderstabletest;

struct tkind {
    const char *name;
    QStringList params; // the web order, already decoded
    bool right, left;   // the eyes ordered
    const char *ordertype;
    const char *shapesource; // empty: not checked (a traced shape's source is the intake's choice)
};

QString sample(const QString &name)
{
    return QStringLiteral(ORBILEX_ORDERDEMO_SAMPLE "/") + name;
}

// The traced shape of the demonstration's order.
QString tracedata()
{
    QStringList lines;
    loadlistfromfile(lines, sample(QStringLiteral("order.txt")));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("Tracedata=")))
            return line;
    }
    return {};
}

// The text of a PDF as poppler's pdftotext reads it.
QString pdftext(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::vector<tkind> kinds()
{
    const QString trace = tracedata();
    return {
        {"single vision for remote edging",
         {"user=AB", "Refer=SV-1", "OT=2", "Lens=SV15;~", "Coat=HC;~", "sph=-2.00;-1.50", "cyl=-0.50;-0.75",
          "axis=90;85", "pd=32;31.5", "height=22;~", trace},
         true,
         true,
         "11",
         ""},
        {"progressive with prism",
         {"user=AB", "Refer=PR-1", "OT=0", "Lens=PR15;~", "Coat=AR;~", "sph=+1.00;+0.75", "add=2.00;~",
          "hprism=1.00;1.00", "hprismdir=IN;IN", "pd=32;31", "height=22;~", trace},
         true,
         true,
         "0",
         ""},
        {"one eye only",
         {"user=AB", "Refer=ONE-1", "OT=0", "Lens=SV15;", "Coat=HC;", "sph=-1.00;", "pd=32;", "height=22;",
          trace},
         true,
         false,
         "0",
         ""},
        {"library frame",
         {"user=AB", "Refer=LIB-1", "OT=3", "Libframecode=FR1", "Eye=52", "DBL=18", "Colourcode=BLK",
          "Lens=SV15;~", "Coat=AR;~", "sph=-3.00;-2.75", "pd=31;31", "height=20;~"},
         true,
         true,
         "21",
         "3"},
    };
}

class OrderRoad : public OrdersTableTest
{
protected:
    void SetUp() override
    {
        OrdersTableTest::SetUp();
        for (QChar *d : {&lensdelimiter, &treatdelimiter, &framedelimiter, &frameshapedelimiter,
                         &rangesdelimiter, &glazesettingdelimiter, &combidelimiter, &pricedelimiter})
            saved.push_back({d, *d});
    }
    void TearDown() override
    {
        for (const auto &[d, c] : saved)
            *d = c;
        indexrowseparator = QLatin1Char(':');
        OrdersTableTest::TearDown();
    }

    // The engine over a copy of the demonstration's product folder, with EDI and XML folders.
    void prepareengine()
    {
        products = folder + QStringLiteral("products/");
        edifolder = folder + QStringLiteral("edi/");
        xmlfolder = folder + QStringLiteral("xml/");
        for (const QString &f : {products, edifolder, xmlfolder, products + QStringLiteral("tracking")})
            ASSERT_TRUE(QDir().mkpath(f));
        const QDir from(sample(QStringLiteral("products")));
        const QStringList names = from.entryList(QDir::Files);
        ASSERT_FALSE(names.isEmpty()) << "no product files in " << from.path().toStdString();
        for (const QString &n : names)
            ASSERT_TRUE(QFile::copy(from.filePath(n), products + n));
        engine->dataobj->filesfolder = products;
        engine->setlogfolder(folder);
        usersessiondefn &us = *engine->Usersessiondata;
        us.Labname = QStringLiteral("Test Lab");
        us.UserName = QStringLiteral("Practice One");
        us.LabEDIFolder = edifolder;
        us.LabEDIFileFormat = 1;
        us.LabSupraLimitMin = -1000;
        us.LabSupraLimitMax = 1000;
    }

    std::vector<std::pair<QChar *, QChar>> saved;
    QString products, edifolder, xmlfolder;
};

TEST_P(OrderRoad, EachKindOfOrderTravelsFromTheWebToTheCustomersJobList)
{
    ASSERT_NO_FATAL_FAILURE(connect({}));
    ASSERT_NO_FATAL_FAILURE(prepareengine());
    tQVLDatadefn &e = *engine;
    int rows = 0;
    for (const tkind &k : kinds()) {
        SCOPED_TRACE(k.name);
        e.clearinputrec();
        // Intake and matching.
        QStringList params = k.params, actions;
        QString error;
        tweborderintake intake(*e.dataobj);
        intake.filesfolder = folder;
        ASSERT_TRUE(intake.createfromuserparams(params, actions, e.inp, *e.Usersessiondata, *e.inpshapelist,
                                                error, true))
            << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(e.inp.ordertypecode, QString::fromLatin1(k.ordertype));
        if (*k.shapesource) {
            EXPECT_EQ(e.inp.shapesource, QString::fromLatin1(k.shapesource));
        }
        EXPECT_EQ(!e.inp.rlenscode.isEmpty(), k.right);
        EXPECT_EQ(!e.inp.llenscode.isEmpty(), k.left);
        EXPECT_GT(e.inpshapelist->readcount(), 0) << "the shape of the order";

        // The checks, then both lenses calculated.
        QStringList errors, advice;
        e.checkranges(errors);
        e.checkexclusioncombos(errors);
        e.CheckForCalculationValidity(errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        errors.clear();
        e.calculatedia(errors, advice, 0, true);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

        // The new order row with the job data list, read back with the client. A tracking run drops the
        // connection (and its orders object), so the row is made on a restored one.
        module->RestoreConnection();
        ASSERT_NE(module->DBOrder, nullptr);
        TDBorder &orders = *module->DBOrder;
        // Making the list fills the library-frame eye from frame A afterwards, so the list is taken from
        // the order as the row will see it.
        QStringList jobdata;
        const tInputdefn before = e.inp;
        e.makejobdatalist(jobdata, false, 128);
        e.inp = before;
        module->Readjob(padorderid(QStringLiteral("AB"), e.inp.jobreference, false), QStringLiteral("New"));
        e.makeneworderrec(orders, true);
        orders.addrecord();
        ASSERT_TRUE(orders.flush()) << orders.perrmess.toStdString();
        EXPECT_TRUE(jobdata.contains(QStringLiteral("refer=") + e.inp.jobreference))
            << jobdata.join('|').toStdString();
        ++rows;
        const auto row =
            clientrows(QStringLiteral("SELECT AccountNo, Reference, OrderStatus, JobData FROM orders "
                                      "WHERE Reference = '") +
                       e.inp.jobreference + QStringLiteral("'"));
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0], QStringList({"AB", e.inp.jobreference, "0", jobdata.join('\n')}));

        // The EDI file with its XFR content: a file of CR LF lines naming the order.
        TEDIobj edi;
        ASSERT_TRUE(edi.makeedifile(QString::number(rows), QStringLiteral("2403150941"), *e.Usersessiondata))
            << edi.errormessage.toStdString();
        ASSERT_TRUE(edi.edifilename.startsWith(edifolder)) << edi.edifilename.toStdString();
        QByteArray xfr = readfilebytes(edi.edifilename);
        EXPECT_TRUE(xfr.endsWith("\r\n"));
        EXPECT_FALSE(xfr.contains("\r\r") || xfr.replace("\r\n", "").contains('\n'))
            << "CR LF line ends only";

        // The preferred-Rx order file, with the eyes ordered.
        tQVLDVIObj dvi(products, xmlfolder);
        const QString rx = dvi.makeDVIPrefRXfile(e, k.right, k.left, false);
        ASSERT_FALSE(rx.isEmpty());
        const QByteArray rxbytes = readfilebytes(rx);
        EXPECT_TRUE(rxbytes.startsWith("<RxPO>")) << rxbytes.left(80).toStdString();

        // The laboratory's tracking file moves the order to "Sent".
        const QString trk = e.dataobj->filesfolder + QStringLiteral("tracking/AB.TRK");
        savelisttofile({e.inp.jobreference + QStringLiteral(",1,Z,15032024,Despatched")}, trk);
        ASSERT_TRUE(QFile::exists(trk));
        e.UpdateTracking(QStringLiteral("AB"));
        EXPECT_FALSE(QFile::exists(trk)) << "a stored tracking file is removed";
        const auto tracked = clientrows(QStringLiteral("SELECT OrderStatus, ReceivedDate FROM orders WHERE "
                                                       "Reference = '") +
                                        e.inp.jobreference + QStringLiteral("'"));
        ASSERT_EQ(tracked.size(), 1u);
        EXPECT_EQ(tracked[0], QStringList({"99", "240315"}));

        // The customer's job list shows it with that status.
        ASSERT_EQ(e.makejoblist(QStringLiteral("AB"), -1, false), rows);
        TJobslistobj &list = *e.JobsEnteredlist;
        bool listed = false;
        for (int i = 0; i < list.itemsinlist(); ++i) {
            list.DecodeItem(i);
            if (list.aref.trimmed() == e.inp.jobreference) {
                listed = true;
                EXPECT_EQ(list.astatus.trimmed(), QStringLiteral("99"));
            }
        }
        EXPECT_TRUE(listed);

        // The order printed through the laboratory's layout to a PDF.
        const QString pdf = folder + e.inp.jobreference + QStringLiteral(".pdf");
        QPrinter &printer = programprinter().printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        installorderprinter();
        e.layoutdefnlist = {"1:Arial:Courier New:1:1:", "2:<refer>::10:20:0:0", "2:<RSph>::10:40:0:0"};
        bool opened = false;
        e.printorder(opened, false);
        e.closeprint();
        const QString text = pdftext(pdf);
        EXPECT_TRUE(text.contains(e.inp.jobreference)) << text.toStdString();
        EXPECT_TRUE(text.contains(e.inp.rsph)) << text.toStdString();
    }
}

// The first of the MariaDB stacks.
INSTANTIATE_TEST_SUITE_P(MariaDB, OrderRoad, ::testing::Values(0));

} // namespace
