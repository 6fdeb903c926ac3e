// Orders printed through the laboratory's print layout: two orders into one print job on a PDF
// printer, read back with poppler's pdfinfo and pdftotext -bbox (pages, words and their positions).

#include "orderfiles/layouts/orderprinter.h"

#include "foundation/fileroutines.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/exports/orderprint.h"
#include "orderengine/productdata/dataobj.h"
#include "orderfiles/layouts/layoutmanu.h"
#include "printdesigner/printerutilities.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// One word as pdftotext reports it. x and y grow rightwards and downwards from the page's top-left
// corner, so they can be compared directly with layout positions.
struct tword {
    int page;
    double x, y;
    QString text;
};

// Every word of the PDF with its page (from 1) and top-left corner in points.
std::vector<tword> pdfwords(const QString &pdf)
{
    // The "-" argument sends the result to standard output, so no second file is needed. A failed
    // start, a run over 30 seconds or a non-zero exit code records a failure and gives an empty
    // list, which makes later lookups return null.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<tword> words;
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << p.readAllStandardError().toStdString();
        return words;
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // One pattern finds both page starts and words, so the matches arrive in document order and a
    // running counter is enough to tell which page a word is on. A page match leaves the three
    // captures empty.
    const QRegularExpression word(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    int page = 0;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        // The output is escaped markup: a printed <Nope> arrives as &lt;Nope&gt; and has to be
        // turned back before it can be compared with the layout text.
        words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3)
                             .replace(QLatin1String("&lt;"), QLatin1String("<"))
                             .replace(QLatin1String("&gt;"), QLatin1String(">"))});
    }
    return words;
}

QString pdfinfo(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdfinfo failed";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(OrderPrinting, PrintFieldsOfTheJobData)
{
    // A paired value splits at the semicolon into an R and an L entry. "~" repeats the right
    // value, so "-1.00;~" gives -1.00 twice, while a missing left part gives an empty L entry. Ref
    // keeps its semicolon whole, and Note, which has no "=", passes through unchanged.
    EXPECT_EQ(makeprintfields({"Sph=-1.00;~", "Cyl=-0.50", "Axisextra=5;7", "Ref=A;B", "PD=31;", "Note"}),
              QStringList({"RSph=-1.00", "LSph=-1.00", "RCyl=-0.50", "LCyl=", "RAxisextra=5", "LAxisextra=7",
                           "Ref=A;B", "RPD=31", "LPD=", "Note"}));
    // Values are dropped and only the field names remain, after a leading blank entry.
    EXPECT_EQ(makelayoutfieldlist({"RSph=1", "Ref=A,B"}), QStringList({"", "<RSph>,,", "<Ref>,,"}));
}

TEST(OrderPrinting, TwoOrdersIntoOnePdf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    const QString pdf = folder + QStringLiteral("orders.pdf");
    QPrinter &qprinter = programprinter().printer();
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(pdf);
    qprinter.setPageSize(QPageSize(QPageSize::A4));
    // With the full page in use, positions count from the paper's edge and not from the margins,
    // which the expected coordinates below depend on.
    qprinter.setFullPage(true);
    installorderprinter();

    tQVLDatadefn engine(folder);
    // The first entry holds the page settings, with the shape scale 1.5 as its fourth part. The
    // others are items placed in percent of the page. <Nope> matches no field and is expected in
    // print as it stands.
    engine.dataobj->filesfolder = folder;
    engine.layoutdefnlist = {"1:Arial:Courier New:1.5:1:", "Item1=2:<RSph>::10:20:0:0", "2:<Nope>::10:40:0:0",
                             "2:Fixed::50:60:0:0"};
    // Printer units per millimetre across an A4 page 210 mm wide.
    const double base = programprinter().pagewidth() / 210.0;
    bool opened = false;
    engine.inp.cusno = QStringLiteral(" A1 ");
    engine.inp.jobreference = QStringLiteral("R2");
    engine.inp.rsph = QStringLiteral("1.25");
    // The flag starts false and comes back true once the job is open. Passing the same variable to
    // the second call adds that order to the open job as a new page.
    engine.printorder(opened, true);
    EXPECT_TRUE(opened);
    EXPECT_DOUBLE_EQ(lastordershapeskale(), base * 1.5);
    engine.inp.jobreference = QStringLiteral("R3");
    engine.inp.rsph = QStringLiteral("-2.50");
    engine.layoutdefnlist[0] = QStringLiteral("0:Arial:Courier New:1.5:1:"); // not applied to an open job
    engine.printorder(opened, false);
    // The second order's shapes use the job's page base too.
    EXPECT_DOUBLE_EQ(lastordershapeskale(), base * 1.5);
    // The job must be closed before the PDF is read back.
    engine.closeprint();
    EXPECT_TRUE(engine.QVLLoglist.filter(QStringLiteral("Error")).isEmpty())
        << engine.QVLLoglist.join('\n').toStdString();

    const QString info = pdfinfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    // The title comes from the first order, with the customer number trimmed: " A1 " and "R2" give
    // A1_R2.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+A1_R2\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))))
        << info.toStdString();

    const std::vector<tword> words = pdfwords(pdf);
    // Matches whole words only, so a text looked up here must contain no spaces.
    auto find = [&](int page, const QString &text) -> const tword * {
        for (const tword &w : words)
            if (w.page == page && w.text == text)
                return &w;
        return nullptr;
    };
    const std::pair<int, QString> expected[] = {{1, "1.25"}, {2, "-2.50"}};
    for (const auto &[page, sph] : expected) {
        SCOPED_TRACE(page);
        const tword *s = find(page, sph);
        const tword *nope = find(page, "<Nope>");
        const tword *fixed = find(page, "Fixed");
        ASSERT_TRUE(s && nope && fixed);
        // Ten percent of 595 points is 59.5, and 20 percent of 842 is 168.4. Had the changed
        // settings turned page 2 to landscape, x would be about 84 and fail.
        EXPECT_NEAR(s->x, 59.5, 2);
        EXPECT_NEAR(s->y, 168.4, 12);
        EXPECT_NEAR(nope->x, 59.5, 2);
        EXPECT_NEAR(nope->y, 336.8, 12);
        EXPECT_NEAR(fixed->x, 297.6, 2);
        EXPECT_NEAR(fixed->y, 505.1, 12);
    }
    // The first order's value must not carry over to the second page.
    EXPECT_EQ(find(2, "1.25"), nullptr);

    // The field list for a layout designer, written in create mode.
    QStringList fields;
    loadlistfromfile(fields, folder + QStringLiteral("printorder.layoutfields"));
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_EQ(fields.first(), QString());
    EXPECT_TRUE(fields.contains(QStringLiteral("<RSph>,,")));
    // Listed although the test sets only a right value.
    EXPECT_TRUE(fields.contains(QStringLiteral("<LSph>,,")));
    setorderprinter({});
}

TEST(OrderPrinting, ALandscapePageTakesItsShapeScaleFromItsHeight)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    const QString pdf = folder + QStringLiteral("landscape.pdf");
    tprinterobj &printer = programprinter();
    // The printer object is shared by the tests, so its orientation is kept here and put back at
    // the end.
    const QPageLayout::Orientation before = printer.orientation();
    QPrinter &qprinter = printer.printer();
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(pdf);
    qprinter.setPageSize(QPageSize(QPageSize::A4));
    qprinter.setFullPage(true);
    // Starting from portrait shows that the landscape page comes from the leading 0 in the layout
    // settings.
    printer.setorientation(QPageLayout::Portrait);
    installorderprinter();

    tQVLDatadefn engine(folder);
    engine.dataobj->filesfolder = folder;
    // An empty scale part counts as 1.
    const std::pair<const char *, double> cases[] = {{"0:Arial:Courier New:2:1:", 2.0},
                                                     {"0:Arial:Courier New::1:", 1.0}};
    for (const auto &[settings, scale] : cases) {
        SCOPED_TRACE(settings);
        engine.layoutdefnlist = {QString::fromLatin1(settings), QStringLiteral("2:Landscape::10:20:0:0")};
        // A fresh flag in each round, together with closeprint, opens a new job, since settings
        // are not applied to one already open.
        bool opened = false;
        engine.printorder(opened, false);
        ASSERT_TRUE(opened);
        // The page's height is its short side: 210 mm of A4, taken as if it were 297.
        ASSERT_GT(printer.pagewidth(), printer.pageheight());
        EXPECT_DOUBLE_EQ(lastordershapeskale(), printer.pageheight() / 297.0 * scale);
        engine.closeprint();
    }
    const QString info = pdfinfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+842 x 595 pts"))))
        << info.toStdString();
    printer.setorientation(before);
    setorderprinter({});
}

} // namespace
