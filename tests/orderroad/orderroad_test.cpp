// One order's road through the order library on the private MariaDB server: a web order with a
// traced shape (or a library frame) is taken in and matched against the demonstration's product
// folder, checked, both lenses calculated, stored as a job data list and a new order row, written as
// its EDI (XFR) and RxPO files (byte for byte against hand-made golden files, made by
// tests/data/orderroad/make_road_golden.py), moved to "Sent" by the laboratory's tracking file and to
// "Invoiced" by the laboratory's job list, listed in the customer's job list with that status and
// printed through a print layout to a PDF. Rows are read back with the mariadb client, the PDF with
// pdftotext.

#include "orderengine/orderstablefixture.h"

#include "common/testsupport.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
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
#include "platform/formatsettings.h"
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
    const char *golden;      // the name of its hand-made golden files (tests/data/orderroad)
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

QByteArray golden(const QString &name)
{
    const QByteArray bytes = readfilebytes(testsupport::dataPath(QStringLiteral("orderroad/") + name));
    EXPECT_FALSE(bytes.isEmpty()) << "golden file " << name.toStdString();
    return bytes;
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
          "axis=90;85", "pd=32;31.5", "height=22;~", "Htdir=3;~", trace},
         true,
         true,
         "11",
         "",
         "sv11"},
        {"progressive with prism",
         {"user=AB", "Refer=PR-1", "OT=0", "Lens=PR15;~", "Coat=AR;~", "sph=+1.00;+0.75", "add=2.00;~",
          "hprism=1.00;1.00", "hprismdir=IN;IN", "pd=32;31", "height=22;~", "Htdir=3;~", trace},
         true,
         true,
         "0",
         "",
         "prog"},
        {"one eye only",
         {"user=AB", "Refer=ONE-1", "OT=0", "Lens=SV15;", "Coat=HC;", "sph=-1.00;", "pd=32;", "height=22;",
          "Htdir=3;", trace},
         true,
         false,
         "0",
         "",
         "oneeye"},
        {"library frame",
         {"user=AB", "Refer=LIB-1", "OT=3", "Libframecode=FR1", "Eye=52", "DBL=18", "Colourcode=BLK",
          "Lens=SV15;~", "Coat=AR;~", "sph=-3.00;-2.75", "pd=31;31", "height=20;~", "Htdir=3;~"},
         true,
         true,
         "21",
         "3",
         "libframe"},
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
    // The partner lines' dates and numbers as a practice in the United Kingdom writes them.
    platform::FormatSettings formats;
    formats.decimalSeparator = QLatin1Char('.');
    formats.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    const platform::ScopedUserFormatSettings userformats(formats);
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
        // The PD and height checks of the order-entry screen: a fitting height must come with a
        // direction it fits (a height on the centre line would put the centre 22 mm above it).
        e.inp.InpCheckPD(QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("PD"),
                         QStringLiteral("Near PD"), QStringLiteral("Height"),
                         QStringLiteral("Height direction"), 0.5, e.messdata.inpmess);
        EXPECT_EQ(e.inp.rpderrlab + e.inp.lpderrlab, QString());
        errors.clear();
        e.calculatedia(errors, advice, 0, true);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        // The calculated diameters lie within the lens's ranges (checked on a copy: the range check
        // fills the catalogue diameters and suppliers in).
        {
            const tInputdefn calculated = e.inp;
            e.checkranges(errors);
            EXPECT_TRUE(errors.isEmpty())
                << e.inp.rphysicaldia.toStdString() << "/" << e.inp.lphysicaldia.toStdString() << ": "
                << errors.join('|').toStdString();
            e.inp = calculated;
        }

        // The new order row with the job data list, read back with the client. The connection stays
        // open through the tracking runs, so the orders object is the same for every order.
        ASSERT_TRUE(module->SQLConnected());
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

        // The laboratory's job number of the row is the order's job number and its order number.
        const auto job = clientrows(QStringLiteral("SELECT AutoJobnum FROM orders WHERE Reference = '") +
                                    e.inp.jobreference + QStringLiteral("'"));
        ASSERT_EQ(job.size(), 1u);
        // The database's "NextNum" setting is 10.
        EXPECT_EQ(job[0], QStringList({QString::number(10 + rows)}));
        e.inp.jobnum = job[0].value(0);

        // The EDI file with its XFR content, named after the account and the safe reference, and its
        // kept copy, byte for byte.
        TEDIobj edi;
        ASSERT_TRUE(edi.makeedifile(e.inp.jobnum, QStringLiteral("2403150941"), *e.Usersessiondata))
            << edi.errormessage.toStdString();
        const QString ediname = QStringLiteral("AB") + makesafename(e.inp.jobreference, false);
        EXPECT_EQ(edi.edifilename, edifolder + ediname + QStringLiteral(".xfr"));
        const QByteArray xfr = readfilebytes(edi.edifilename);
        EXPECT_EQ(xfr, golden(QString::fromLatin1(k.golden) + QStringLiteral(".xfr")));
        EXPECT_EQ(readfilebytes(edifolder + ediname + QStringLiteral(".savedxfr")), xfr);

        // The RxPO order file, with the eyes ordered, named after the job number.
        tQVLDVIObj dvi(products, xmlfolder);
        const QString rx = dvi.makeDVIPrefRXfile(e, k.right, k.left, false);
        EXPECT_EQ(rx, xmlfolder + e.inp.jobnum + QStringLiteral("_tell.xml"));
        EXPECT_EQ(readfilebytes(rx), golden(e.inp.jobnum + QStringLiteral("_tell.xml")));

        // The partner lines, made on a copy of the order (they fill a few of its fields).
        {
            const tInputdefn keep = e.inp;
            QString right, left;
            e.makegeneralcsv(right, left, QStringLiteral("SUP"), *e.inpshapelist, *e.inpshapelist, QString(),
                             36);
            EXPECT_EQ((right + QLatin1Char('\n') + left + QLatin1Char('\n')).toUtf8(),
                      golden(QString::fromLatin1(k.golden) + QStringLiteral(".general")));
            e.inp = keep;
            e.makeanglocsv(right, left, e.inp.jobnum, QString(), QStringLiteral("SUP"));
            EXPECT_EQ((right + QLatin1Char('\n') + left + QLatin1Char('\n')).toUtf8(),
                      golden(QString::fromLatin1(k.golden) + QStringLiteral(".anglo")));
            e.inp = keep;
            QString conant;
            e.makeconantcsv(conant, QStringLiteral("SUP"), QString(), QString(), QStringLiteral("Full"),
                            true);
            EXPECT_EQ(conant.toUtf8(), golden(QString::fromLatin1(k.golden) + QStringLiteral(".conant")));
            e.inp = keep;
            e.makeconant2csv(conant, QStringLiteral("SUP"), QString(), QString(), QStringLiteral("Full"),
                             true);
            EXPECT_EQ(conant.toUtf8(), golden(QString::fromLatin1(k.golden) + QStringLiteral(".conant2")));
            e.inp = keep;
            QString universe;
            e.makeUniversecsv(universe, QStringLiteral("SUP"), QString(), QString(), QStringLiteral("Full"),
                              true);
            EXPECT_EQ(universe.toUtf8(), golden(QString::fromLatin1(k.golden) + QStringLiteral(".universe")));
            e.inp = keep;
            QString wanxin;
            e.makeWanxincsv(wanxin, QStringLiteral("SUP"), QString(), QString(), QStringLiteral("Full"),
                            true);
            EXPECT_EQ(wanxin.toUtf8(), golden(QString::fromLatin1(k.golden) + QStringLiteral(".wanxin")));
            e.inp = keep;
            QString vue;
            e.makeVuecsv(vue, QStringLiteral("SUP"), QString(), QString(), e.inp.jobnum);
            EXPECT_EQ(vue.toUtf8(), golden(QString::fromLatin1(k.golden) + QStringLiteral(".vue")));
            e.inp = keep;
        }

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

        // The laboratory's job list (its copy of the order, now invoiced) brings status 121, "Invoiced":
        // the tracking file knows no such status.
        const auto stored = clientrows(QStringLiteral("SELECT AutoJobnum, OrderID, AccountNo, Reference, "
                                                      "EnteredDate, ReceivedDate, JobTray FROM orders WHERE "
                                                      "Reference = '") +
                                       e.inp.jobreference + QStringLiteral("'"));
        ASSERT_EQ(stored.size(), 1u);
        const QStringList &o = stored[0];
        const QString joblist = folder + QStringLiteral("invoiced.txt");
        QStringList block = {QStringLiteral("<NEWJOB>"), o[0], o[1], o[2], o[3],
                             QStringLiteral("121"),      o[4], o[5], o[6]};
        for (int b = 0; b < 4; ++b)
            block << QStringLiteral("-)(-");
        block << QStringLiteral("0") << QStringLiteral("0.00") << QStringLiteral("0.00")
              << QStringLiteral("0.00");
        for (int t = 22; t <= 32; ++t)
            block << (t == 25 || t == 26 ? QStringLiteral("FALSE") : QString());
        savelisttofile(block, joblist);
        module->ReadfromImportfile(joblist, true);
        const auto invoiced = clientrows(QStringLiteral("SELECT OrderStatus, ReceivedDate FROM orders WHERE "
                                                        "Reference = '") +
                                         e.inp.jobreference + QStringLiteral("'"));
        ASSERT_EQ(invoiced.size(), 1u);
        EXPECT_EQ(invoiced[0], QStringList({"121", "240315"}));
        ASSERT_EQ(e.makejoblist(QStringLiteral("AB"), -1, false), rows);
        bool invoicedlisted = false;
        for (int i = 0; i < list.itemsinlist(); ++i) {
            list.DecodeItem(i);
            if (list.aref.trimmed() == e.inp.jobreference) {
                invoicedlisted = true;
                EXPECT_EQ(list.astatus.trimmed(), QStringLiteral("121"));
                EXPECT_EQ(TJobslistobj::findstatusmess(121), QStringLiteral("Invoiced"));
            }
        }
        EXPECT_TRUE(invoicedlisted);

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
