// Print layouts: item lines, composed texts, hit-test rectangles, drawing on a PDF page and on a JPEG
// page picture, the local shape scale, and the printer's settings and paper list with no printer.

#include "orderfiles/layouts/layoutmanu.h"

#include "../../common/testsupport.h"
#include "foundation/folders.h"
#include "foundation/textroutines.h"
#include "foundation/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class recordingprovider : public dialogprovider
{
public:
    QStringList messages;
    int execute(tdialogrequest &request) override
    {
        messages.append(request.message);
        return mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }
};

// A printer driver of our own: four papers, or counts that disagree.
struct fakepapers {
    bool mismatch = false;
    fakepapers()
    {
        setpaperquery([this](const QString &, QStringList &names, QList<int> &numbers, QString &) {
            names = {QStringLiteral("Letter"), QStringLiteral("A4"), QStringLiteral("A5"),
                     QStringLiteral("Odd")};
            numbers = {1, 9, 11, 500};
            if (mismatch)
                numbers.removeLast();
            return true;
        });
    }
    ~fakepapers() { setpaperquery({}); }
};

// Puts the program's printer back as it was for the next test.
struct printerguard {
    int copies = programprinter().copies();
    QPageLayout::Orientation orientation = programprinter().orientation();
    int paper = programprinter().papernumber();
    ~printerguard()
    {
        programprinter().setcopies(copies);
        programprinter().setorientation(orientation);
        programprinter().setpapernumber(paper);
    }
};

// pdftotext's output for the arguments; a check that cannot run fails.
QString pdftext(const QStringList &arguments)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        ADD_FAILURE() << "pdftotext is missing: run tools/setup.sh (poppler-utils)";
        return {};
    }
    QProcess process;
    process.start(pdftotext, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool noprinter()
{
    return QPrinterInfo::availablePrinterNames().isEmpty() && QPrinterInfo::defaultPrinterName().isEmpty();
}

} // namespace

TEST(LayoutItemLine, DecodeThenEncode)
{
    struct Case {
        const char *line;
        const char *encoded; // nullptr: the line itself
    };
    const Case cases[] = {
        {"2:Hello:Prev:12.50:20.00:30.00:40.00:Arial:1:1:0:1:255:0:1:1:90", nullptr},
        {"0:::0.00:0.00:100.00:100.00::12:0:0:0:0:0:0:0:0", nullptr},
        // A field holding the delimiter is quoted and comes back whole.
        {"2:\"Rx: <Sph> D\":\"a:b\":5.00:5.00:0.00:0.00:SBF_Code128:0:0:0:0:0:0:0:0:0", nullptr},
        // Missing fields are empty, numbers 0, flags off.
        {"1:x", "1:x::0.00:0.00:0.00:0.00::0:0:0:0:0:0:0:0:0"},
        // Either decimal mark is read; two decimals are written (halves to even); only a leading "1" is a
        // true flag.
        {"3:pic.png::12,5:7.125:x:-3:F:-2:yes:10:1:16711680:1:2:0:-90",
         "3:pic.png::12.50:7.12:0.00:-3.00:F:-2:0:1:1:16711680:1:2:0:-90"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        tlayoutdefn item;
        item.lydrawn = true;
        item.layoutdecode(QString::fromLatin1(c.line));
        EXPECT_FALSE(item.lydrawn);
        EXPECT_EQ(item.layoutencode().toStdString(), std::string(c.encoded ? c.encoded : c.line));
        // A copy holds the same item, the barcode flag included; the page stays the copy's own.
        item.lybarcode = true;
        tlayoutdefn copy;
        copy.layoutdefaults.width = 595;
        copy.lycopy(item);
        EXPECT_EQ(copy.layoutencode(), item.layoutencode());
        EXPECT_TRUE(copy.lybarcode);
        EXPECT_EQ(copy.layoutdefaults.width, 595);
    }

    // Double quotes in fields: a leading one is kept by quoting the field; one in a field holding
    // ":" becomes a single quote, so that the fields after it stay in their places.
    {
        tlayoutdefn quoted;
        quoted.lyfield = QStringLiteral("\"Hello\"");
        quoted.lypreview = QStringLiteral("say \"a:b\"");
        quoted.lyfont = QStringLiteral("\"");
        quoted.lysize = 3;
        quoted.lyangle = 90;
        tlayoutdefn back;
        back.layoutdecode(quoted.layoutencode());
        EXPECT_EQ(back.lyfield, QStringLiteral("\"Hello\""));
        EXPECT_EQ(back.lypreview, QStringLiteral("say 'a:b'"));
        EXPECT_EQ(back.lyfont, QStringLiteral("\""));
        EXPECT_EQ(back.lysize, 3);
        EXPECT_EQ(back.lyangle, 90);
    }

    tlayoutdefn item;
    item.layoutdecode(QStringLiteral("2:\"Rx: <Sph> D\":\"a:b\":5:5"));
    EXPECT_EQ(item.lyfield, QStringLiteral("Rx: <Sph> D"));
    EXPECT_EQ(item.lypreview, QStringLiteral("a:b"));
    EXPECT_EQ(item.decodelytype(), QStringLiteral("Text"));
    item.layoutdecode(QStringLiteral("9:x"));
    EXPECT_EQ(item.decodelytype(QStringLiteral("kept")), QStringLiteral("kept"));
}

TEST(LayoutItemLine, CalculatedFields)
{
    struct Case {
        const char *field;
        bool calc, part;
        int start, end;
    };
    const Case cases[] = {
        {"<Sph>", true, true, 1, 5},   {"Rx: <Sph> D", false, true, 5, 9}, {"<a>", true, false, 1, 3},
        {"plain", false, false, 0, 0}, {"a>b<", false, false, 4, 2},       {"<>", true, false, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        tlayoutdefn item;
        item.lyfield = QString::fromLatin1(c.field);
        EXPECT_EQ(item.calcfield(), c.calc);
        EXPECT_EQ(item.partcalcfield(), c.part);
        EXPECT_EQ(item.partcalcstart, c.start);
        EXPECT_EQ(item.partcalcend, c.end);
        EXPECT_EQ(item.iscalcfield(), c.calc || c.part);
    }
}

TEST(LayoutText, ComposedTextsInCollectionMode)
{
    struct Case {
        const char *line;
        const char *preview; // put in after decoding, as order printing does
        QString expected;
    };
    const Case cases[] = {
        {"2:Plain text", "", QStringLiteral("Plain text")},
        {"2:<Sph>", "", QString()},
        {"2:<Sph>", "+1.25", QStringLiteral("+1.25")},
        {"2:\"Rx: <Sph> D\"", "-2.00", QStringLiteral("Rx: -2.00 D")},
        {"2:Job::0:0:0:0:SBF_Code39", "1234", QStringLiteral("*1234*")},
        {"2:Job::0:0:0:0:sbf_Code 128", "1234", makecode128(QStringLiteral("1234"))},
        {"2:a|b|c", "", QStringLiteral("a|b|c")},
    };
    tlayoutdefn item;
    item.csvmode = true;
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStringList expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        item.layoutdecode(QString::fromLatin1(c.line));
        item.lypreview = QString::fromLatin1(c.preview);
        item.draw(painter);
        EXPECT_EQ(item.textdrawn, c.expected);
        EXPECT_TRUE(item.lydrawn);
        expected.append(c.expected);
        // A text item is drawn once per decoding.
        item.draw(painter);
        EXPECT_EQ(item.textdrawn, QString());
    }
    EXPECT_EQ(item.textdrawnlist, expected);
    painter.end();
    // Nothing was drawn in collection mode.
    QImage white(image.size(), image.format());
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
}

TEST(LayoutHitTest, Rectangles)
{
    struct Case {
        int ax, ay, bx, by, angle;
        QRect expected; // from coordinates
    };
    const Case cases[] = {
        {500, 500, 600, 520, 0, QRect(QPoint(500, 500), QPoint(600, 520))},
        {500, 500, 600, 520, 90, QRect(QPoint(500, 400), QPoint(520, 500))},
        {500, 500, 600, 520, 270, QRect(QPoint(480, 500), QPoint(500, 600))},
        {500, 500, 600, 520, 180, QRect(QPoint(400, 480), QPoint(500, 500))},
        {500, 500, 600, 520, 45, QRect(QPoint(500, 500), QPoint(600, 520))},
        {600, 520, 500, 500, 0, QRect(QPoint(500, 500), QPoint(600, 520))},
    };
    tlayoutdefn item;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        item.setdiscoverrect(c.ax, c.ay, c.bx, c.by, c.angle);
        EXPECT_EQ(item.discoverrect, c.expected);
    }

    // Items in hit-test mode draw nothing and leave their rectangle.
    item.discovermode = true;
    item.layoutdefaults.width = 1000;
    item.layoutdefaults.height = 2000;
    QImage image(100, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    item.layoutdecode(QStringLiteral("1:::10:20:30:5"));
    item.draw(painter);
    EXPECT_EQ(item.discoverrect, QRect(QPoint(100, 100), QPoint(300, 400)));
    item.layoutdecode(QStringLiteral("2:Wide text::50:50:0:0"));
    item.draw(painter);
    const QRect plain = item.discoverrect;
    EXPECT_EQ(plain.left(), 500);
    EXPECT_EQ(plain.top(), 1000);
    EXPECT_GT(plain.right(), 500);
    // Justified: the text ends at the start point.
    item.layoutdecode(QStringLiteral("2:Wide text::50:50:0:0::0:0:0:0:0:0:1"));
    item.draw(painter);
    EXPECT_EQ(item.discoverrect.right(), 500);
    EXPECT_EQ(item.discoverrect.left(), 500 - (plain.right() - plain.left()));
    // Repeating: the last part's rectangle, one line height per part further down.
    item.layoutdecode(QStringLiteral("2:a|b|c::50:50:0:0::0:0:0:0:0:1"));
    item.draw(painter);
    EXPECT_EQ(item.discoverrect.top(), 1000 + 2 * (plain.bottom() - plain.top()));
}

TEST(LayoutText, SizeCodesAndFontScale)
{
    QImage image(100, 100, QImage::Format_RGB32);
    const QString family = QFont().family();
    auto height = [&](int points) { return QFontMetrics(QFont(family, points), &image).height(); };
    struct Case {
        int code, fontscale, points;
    };
    // The page's scale widens pens only: points are turned into the device's pixels by Qt already.
    const Case cases[] = {{0, 0, 10}, {1, 0, 12},  {1, 4, 12}, {2, 0, 8},   {3, 0, 14},
                          {4, 0, 18}, {-1, 0, 10}, {-3, 0, 3}, {30, 0, 30}, {5, 2, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code * 10 + c.fontscale);
        QPainter painter(&image);
        painter.setFont(QFont(family, 10));
        tlayoutdefn item;
        item.discovermode = true;
        item.layoutdefaults.fontscale = c.fontscale;
        item.layoutdecode(QStringLiteral("2:My::0:0:0:0::") + QString::number(c.code));
        item.draw(painter);
        EXPECT_EQ(item.discoverrect.bottom() - item.discoverrect.top(), height(c.points));
        EXPECT_EQ(painter.font().pointSize(), 10); // put back
    }
}

TEST(LayoutDrawing, PdfPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("order.pdf"));
    {
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(72);
        QPainter painter(&writer);
        tlayoutdefn layout;
        layout.setforpdfstandard();
        EXPECT_EQ(layout.layoutdefaults.width, 595);
        EXPECT_EQ(layout.layoutdefaults.fontscale, 1);
        const char *lines[] = {
            "0:::5:5:95:95::1:0:0:0:0:0:0:0:0",
            "1:::5:20:95:20::0:0:0:0:255:0:0:0:0",
            "2:Order form::10:10:0:0:Standard:4:1:0:0:0:0:0:0:0",
            "2:\"Sphere: <Sph>\"::10:30:0:0",
            "2:Rotated::50:50:0:0::0:0:0:0:0:0:0:0:90",
        };
        for (const char *line : lines) {
            layout.layoutdecode(QString::fromLatin1(line));
            if (layout.partcalcfield())
                layout.lypreview = QStringLiteral("+1.25");
            layout.draw(painter);
        }
        EXPECT_EQ(layout.textdrawnlist, QStringList({"Order form", "Sphere: +1.25", "Rotated"}));
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray data = pdf.readAll();
    EXPECT_TRUE(data.startsWith("%PDF-"));
    EXPECT_GT(data.size(), 500);
    EXPECT_EQ(QString::fromLatin1(data).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 1);

    const QString text = pdftext({file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QLatin1String("Order form"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Sphere: +1.25"))) << text.toStdString();
}

// Each PDF page set-up fills the page of its size: a box over the whole page and a word at 90 percent of
// its width and height land where pdftotext finds them on an A4 page of that orientation.
TEST(LayoutDrawing, PdfPageSetUpsFitTheirPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *name;
        void (tlayoutdefn::*setup)();
        int dpi;
        QPageLayout::Orientation orientation;
        int width, height, fontscale;
    };
    const Case cases[] = {
        {"setforpdf", &tlayoutdefn::setforpdf, 300, QPageLayout::Portrait, 2481, 3507, 4},
        {"standard landscape", &tlayoutdefn::setforpdfstandardlandscape, 72, QPageLayout::Landscape, 842, 595,
         1},
        {"larger page landscape", &tlayoutdefn::setforpdflargerpagelandscape, 300, QPageLayout::Landscape,
         3507, 2481, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        {
            QPdfWriter writer(file);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageOrientation(c.orientation);
            writer.setPageMargins(QMarginsF());
            writer.setResolution(c.dpi);
            QPainter painter(&writer);
            tlayoutdefn layout;
            (layout.*c.setup)();
            EXPECT_EQ(layout.layoutdefaults.width, c.width);
            EXPECT_EQ(layout.layoutdefaults.height, c.height);
            EXPECT_EQ(layout.layoutdefaults.fontscale, c.fontscale);
            EXPECT_DOUBLE_EQ(layout.layoutdefaults.shapeskale, 1.0);
            // The page in device units is the set-up's, to the rounding of A4 at 300 dpi (2480.3).
            EXPECT_NEAR(writer.width(), c.width, 3);
            EXPECT_NEAR(writer.height(), c.height, 3);
            for (const char *line : {"0:::0:0:100:100", "2:Corner::90:90:0:0"}) {
                layout.layoutdecode(QString::fromLatin1(line));
                layout.draw(painter);
            }
        }
        const bool landscape = c.orientation == QPageLayout::Landscape;
        const double pagewidth = landscape ? 842 : 595, pageheight = landscape ? 595 : 842;
        const QString html = pdftext({QStringLiteral("-bbox"), file, QStringLiteral("-")});
        const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
        const auto p = page.match(html);
        ASSERT_TRUE(p.hasMatch()) << html.toStdString();
        EXPECT_NEAR(p.captured(1).toDouble(), pagewidth, 1);
        EXPECT_NEAR(p.captured(2).toDouble(), pageheight, 1);
        const QRegularExpression corner(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Corner</word>"));
        const auto w = corner.match(html);
        ASSERT_TRUE(w.hasMatch()) << html.toStdString();
        EXPECT_NEAR(w.captured(1).toDouble(), 0.9 * pagewidth, 2);
        EXPECT_NEAR(w.captured(2).toDouble(), 0.9 * pageheight, 12);
    }
}

// A text drawn on an A4 PDF page of the given resolution, measured by pdftotext in points.
struct wordbox {
    double width = 0, height = 0;
};

wordbox measuredword(const QString &file, int dpi, void (tlayoutdefn::*pagesetting)(), const QString &word)
{
    {
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(dpi);
        QPainter painter(&writer);
        tlayoutdefn layout;
        (layout.*pagesetting)();
        for (const char *line : {"2:\"Sphere: <Sph>\"::10:30:0:0", "2:Heading::10:10:0:0::4"}) {
            layout.layoutdecode(QString::fromLatin1(line));
            if (layout.partcalcfield())
                layout.lypreview = QStringLiteral("+1.25");
            layout.draw(painter);
        }
    }
    const QString html = pdftext({QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression words(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = words.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(5) == word)
            return {m.captured(3).toDouble() - m.captured(1).toDouble(),
                    m.captured(4).toDouble() - m.captured(2).toDouble()};
    }
    ADD_FAILURE() << "no word " << word.toStdString() << " in " << html.toStdString();
    return {};
}

TEST(LayoutDrawing, TextOnTheLargerPdfPageIsAsLargeAsOnTheStandardOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString &word : {QStringLiteral("Sphere:"), QStringLiteral("Heading")}) {
        SCOPED_TRACE(word.toStdString());
        const wordbox standard =
            measuredword(dir.filePath(QStringLiteral("72.pdf")), 72, &tlayoutdefn::setforpdfstandard, word);
        const wordbox larger = measuredword(dir.filePath(QStringLiteral("300.pdf")), 300,
                                            &tlayoutdefn::setforpdflargerpage, word);
        ASSERT_GT(standard.height, 4.0);
        // The same text in points on both pages (a 10-point font is some 10 to 14 points high).
        EXPECT_NEAR(larger.height, standard.height, standard.height * 0.15);
        EXPECT_NEAR(larger.width, standard.width, standard.width * 0.15);
    }
    const wordbox sphere = measuredword(dir.filePath(QStringLiteral("300.pdf")), 300,
                                        &tlayoutdefn::setforpdflargerpage, "Sphere:");
    EXPECT_LT(sphere.height, 20.0);
}

TEST(LayoutDrawing, JpegPagePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("page.jpg"));
    tlayoutdefn layout;
    layout.setasjpeg();
    ASSERT_TRUE(layout.jpegdata.Jpeg);
    QImage &page = *layout.jpegdata.Jpeg;
    EXPECT_EQ(page.width(), programprinter().pagewidth());
    EXPECT_EQ(page.height(), programprinter().pageheight());
    EXPECT_GE(layout.jpegdata.font.pointSize(), programprinter().canvasfont().pointSize());
    layout.layoutdefaults.width = page.width();
    layout.layoutdefaults.height = page.height();
    {
        QPainter painter(&page);
        painter.setFont(layout.jpegdata.font);
        // A black box, 12 units wide, and a red line (colour 0x0000FF) across the lower half.
        layout.layoutdecode(QStringLiteral("0:::10:10:50:30::12:0:0:0:0:0:0:0:0"));
        layout.draw(painter);
        layout.layoutdecode(QStringLiteral("1:::10:60:90:60::12:0:0:0:255:0:0:0:0"));
        layout.draw(painter);
        EXPECT_EQ(painter.pen().width(), 1); // put back after each item
    }
    const int pagewidth = page.width();
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(200000, 'x')); // a longer file under the name is replaced whole
    old.close();
    EXPECT_TRUE(layout.saveasjpeg(file));
    EXPECT_FALSE(layout.jpegdata.Jpeg);
    EXPECT_FALSE(layout.saveasjpeg(dir.filePath(QStringLiteral("none.jpg")))); // no picture: nothing written
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.jpg"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"page.jpg"})); // no temporary left

    // The JFIF header carries the resolution the page was drawn at, in dots per inch, so the
    // picture prints at the page's size.
    QFile jpeg(file);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray head = jpeg.read(20);
    ASSERT_EQ(head.mid(6, 5), QByteArray("JFIF\0", 5));
    const auto byte = [&](int i) { return static_cast<unsigned char>(head.at(i)); };
    const int dpi = programprinter().resolution();
    EXPECT_NE(dpi, 96);
    EXPECT_EQ(byte(13), 1); // units: dots per inch
    EXPECT_EQ(byte(14) * 256 + byte(15), dpi);
    EXPECT_EQ(byte(16) * 256 + byte(17), dpi);
    // Printed at that resolution, the picture is as wide as the paper (within its margins).
    const QSizeF paper = programprinter().printer().pageLayout().fullRect(QPageLayout::Inch).size();
    EXPECT_NEAR(double(pagewidth) / dpi, paper.width(), 0.6);

    QImage saved(file);
    ASSERT_FALSE(saved.isNull());
    const int w = saved.width(), h = saved.height();
    auto at = [&](double px, double py) {
        return saved.pixelColor(qRound(px / 100 * w), qRound(py / 100 * h));
    };
    EXPECT_LT(at(10, 20).lightness(), 80);  // left side of the box
    EXPECT_LT(at(30, 10).lightness(), 80);  // top side
    EXPECT_LT(at(50, 20).lightness(), 80);  // right side
    EXPECT_GT(at(30, 20).lightness(), 200); // inside
    const QColor red = at(50, 60);
    EXPECT_GT(red.red(), 180);
    EXPECT_LT(red.green(), 90);
    EXPECT_GT(at(50, 62).lightness(), 200); // beside the line
}

TEST(LayoutDrawing, WordWrapBreaksOnlyLongTexts)
{
    auto inkrows = [](const QString &line) {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        tlayoutdefn layout;
        layout.layoutdefaults.width = 400;
        layout.layoutdefaults.height = 200;
        layout.layoutdecode(line);
        layout.draw(painter);
        painter.end();
        int last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    last = y;
        return last;
    };
    const int oneline = inkrows(QStringLiteral("2:short words only here::0:0:5:0::0:0:0:0:0:0:0:1"));
    ASSERT_GT(oneline, 0);
    // 30 characters or fewer are never wrapped, however narrow the space.
    EXPECT_EQ(inkrows(QStringLiteral("2:short words only here::0:0:5:0::0:0:0:0:0:0:0:1")), oneline);
    const int wrapped =
        inkrows(QStringLiteral("2:a text of more than thirty characters::0:0:30:0::0:0:0:0:0:0:0:1"));
    EXPECT_GT(wrapped, oneline + 5);
    EXPECT_EQ(inkrows(QStringLiteral("2:a text of more than thirty characters::0:0:30:0::0:0:0:0:0:0:0:0")),
              inkrows(QStringLiteral("2:a text of more than thirty::0:0:30:0::0:0:0:0:0:0:0:0")));
}

TEST(LayoutImages, MissingDiscardedAndLoaded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setlayoutfilesfolder(dir.path());
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    QFile bad(dir.filePath(QStringLiteral("bad.png")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();

    QImage page(1000, 1000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    tlayoutdefn layout;
    layout.layoutdefaults.width = 1000;
    layout.layoutdefaults.height = 1000;
    layout.csvmode = true;
    layout.layoutdecode(QStringLiteral("3:missing.png::10:10:20:20"));
    layout.draw(painter);
    layout.layoutdecode(QStringLiteral("3:bad.png::10:10:20:20"));
    layout.draw(painter);
    EXPECT_TRUE(layout.lypreview.startsWith(QLatin1Char(' '))); // the error text shows in the text
    layout.csvmode = false;
    layout.discardimage = true;
    layout.layoutdecode(QStringLiteral("3:logo.png::10:10:20:20"));
    layout.draw(painter);
    layout.discardimage = false;
    layout.draw(painter); // found in the layout files' folder, stretched into the rectangle
    painter.end();
    ASSERT_EQ(layout.errorloglist.size(), 4);
    EXPECT_EQ(layout.errorloglist.at(0), QStringLiteral("image file not found missing.png"));
    EXPECT_TRUE(layout.errorloglist.at(1).startsWith(QLatin1String("Error ")));
    EXPECT_TRUE(layout.errorloglist.at(1).endsWith(QLatin1String(" loading image bad.png")));
    EXPECT_EQ(layout.errorloglist.at(2), QStringLiteral("Discard image logo.png"));
    EXPECT_EQ(layout.errorloglist.at(3),
              QStringLiteral("Image loaded logo.png   100   100   200   200    20    10"));
    EXPECT_EQ(layout.textdrawnlist.value(0), QStringLiteral("missing.png"));
    EXPECT_EQ(qGray(page.pixel(150, 150)), 0);
    EXPECT_EQ(qGray(page.pixel(250, 250)), 255);
    setlayoutfilesfolder(QString());
}

TEST(LayoutShape, LocalScaleInLayoutsIni)
{
    QFile::remove(layoutsinipath());
    tlayoutdefn layout;
    layout.layoutdefaults.localshapeskale = 7;
    layout.readlocal(QString()); // no name: kept
    EXPECT_EQ(layout.layoutdefaults.localshapeskale, 7);
    layout.readlocal(QStringLiteral("Invoice")); // no file: 1
    EXPECT_EQ(layout.layoutdefaults.localshapeskale, 1);
    layout.layoutdefaults.localshapeskale = 1.5;
    layout.savelocal(QStringLiteral("PrintOrder"));
    layout.layoutdefaults.localshapeskale = 0.8;
    layout.savelocal(QStringLiteral("Invoice"));
    layout.readlocal(QStringLiteral("Invoice"));
    EXPECT_DOUBLE_EQ(layout.layoutdefaults.localshapeskale, 0.8);
    layout.readlocal(QStringLiteral("Other")); // falls back on [PrintOrder]
    EXPECT_DOUBLE_EQ(layout.layoutdefaults.localshapeskale, 1.5);
    QFile ini(layoutsinipath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("[Invoice]\r\nLocalscale=0.80"));
    ini.close();
    QFile::remove(layoutsinipath());
}

TEST(LayoutShape, FrameShapeDrawsBothEyes)
{
    QFile::remove(layoutsinipath());
    // A round 40 mm lens: 36 radii of 20.00 mm.
    QStringList radii;
    for (int i = 0; i < 36; ++i)
        radii.append(QStringLiteral("2000"));
    QImage page(1000, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    tlayoutdefn layout;
    layout.layoutdefaults.width = 1000;
    layout.layoutdefaults.height = 400;
    layout.layoutdefaults.shapeskale = 0; // counts as 2.0: 0.02 units per hundredth, an 80 mm grid of 160
    layout.layoutdefaults.dbl = 2000;
    layout.layoutdecode(QStringLiteral("2:<Shape>::0:0:0:0::5"));
    layout.lypreview = radii.join(QLatin1Char(';'));
    layout.draw(painter);
    painter.end();
    EXPECT_DOUBLE_EQ(layout.layoutdefaults.shapeskale, 2.0);
    EXPECT_DOUBLE_EQ(layout.layoutdefaults.localshapeskale, 1);
    auto dark = [&](int x, int y) {
        for (int dx = -3; dx <= 3; ++dx)
            if (qGray(page.pixel(x + dx, y)) < 128)
                return true;
        return false;
    };
    // Right lens centred at 80, radius 40; the left one 0.02 x (20.00 + 40.00 mm) = 120 further on.
    EXPECT_TRUE(dark(40, 80));
    EXPECT_TRUE(dark(120, 80));
    EXPECT_TRUE(dark(160, 80));
    EXPECT_TRUE(dark(240, 80));
    EXPECT_FALSE(dark(100, 40));
    EXPECT_FALSE(dark(220, 40));
    EXPECT_TRUE(layout.textdrawnlist.isEmpty());

    // A left shape of its own (radius 15.00 mm) is drawn at the same offset, taken from the right shape.
    QStringList small;
    for (int i = 0; i < 36; ++i)
        small.append(QStringLiteral("1500"));
    page.fill(Qt::white);
    painter.begin(&page);
    layout.layoutdecode(QStringLiteral("2:<shape>::0:0:0:0::5"));
    layout.lypreview = radii.join(QLatin1Char(';')) + QLatin1Char(':') + small.join(QLatin1Char(';'));
    layout.draw(painter);
    painter.end();
    EXPECT_TRUE(dark(40, 80));
    EXPECT_TRUE(dark(120, 80));
    EXPECT_TRUE(dark(170, 80));
    EXPECT_TRUE(dark(230, 80));
    EXPECT_FALSE(dark(160, 80));
    EXPECT_FALSE(dark(240, 80));
}

// The round 40 mm frame of a layout's shape item drawn on a 1000 x 400 page; the dark pixels of row 80.
QVector<bool> shaperow(int dbl, int sizecode, int pagescale)
{
    QStringList radii;
    for (int i = 0; i < 36; ++i)
        radii.append(QStringLiteral("2000"));
    QImage page(1000, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    tlayoutdefn layout;
    layout.layoutdefaults.width = 1000;
    layout.layoutdefaults.height = 400;
    layout.layoutdefaults.shapeskale = 0;
    layout.layoutdefaults.fontscale = pagescale;
    layout.layoutdefaults.dbl = dbl;
    layout.layoutdecode(QStringLiteral("2:<Shape>::0:0:0:0::") + QString::number(sizecode));
    layout.lypreview = radii.join(QLatin1Char(';'));
    layout.draw(painter);
    painter.end();
    QVector<bool> row(page.width());
    for (int x = 0; x < page.width(); ++x)
        row[x] = qGray(page.pixel(x, 80)) < 128;
    return row;
}

TEST(LayoutShape, NoBridgeCountsAsTwentyMillimetresAndPensFollowTheSizeCode)
{
    QFile::remove(layoutsinipath());
    // The left lens lies 0.02 x (bridge + 40.00 mm) beyond the right one (centred at 80, radius 40).
    struct bridgecase {
        int dbl, leftcentre;
    };
    for (const bridgecase c : {bridgecase{2000, 200}, bridgecase{0, 200}, bridgecase{1000, 180}}) {
        SCOPED_TRACE(c.dbl);
        const QVector<bool> row = shaperow(c.dbl, 5, 0);
        for (int edge : {c.leftcentre - 40, c.leftcentre + 40})
            EXPECT_TRUE(row[edge - 1] && row[edge] && row[edge + 1]) << edge;
        EXPECT_FALSE(row[c.leftcentre - 20] || row[c.leftcentre + 20]);
    }

    // The outline's width: the dark run at the left edge of the right lens (x = 40).
    auto pen = [](int sizecode, int pagescale) {
        const QVector<bool> row = shaperow(2000, sizecode, pagescale);
        int first = 40, last = 40;
        while (first > 0 && row[first - 1])
            --first;
        while (last < 79 && row[last + 1])
            ++last;
        return row[40] ? last - first + 1 : 0;
    };
    // Codes 0 to 4 scale the painter's pen by the page's units (half, double, four and eight times);
    // a larger code is the width itself; the page's scale widens them all.
    const int plain = pen(0, 0);
    ASSERT_GE(plain, 1);
    EXPECT_EQ(pen(2, 0), plain);
    EXPECT_GT(pen(1, 0), plain);
    EXPECT_GT(pen(3, 0), pen(1, 0));
    EXPECT_GT(pen(4, 0), pen(3, 0));
    EXPECT_GT(pen(9, 0), pen(6, 0));
    EXPECT_GT(pen(3, 2), pen(3, 0));
    EXPECT_GT(pen(6, 3), pen(6, 0));
    EXPECT_NEAR(pen(6, 3), 3 * pen(6, 0), 3);
}

TEST(LayoutPrinter, PaperListOfThePdfOutput)
{
    if (!noprinter())
        GTEST_SKIP() << "a printer is installed";
    tpaperlist papers;
    QString error;
    ASSERT_TRUE(getpapernames(&papers, -1, error)) << error.toStdString();
    auto number = [&](const QString &name) {
        for (const tpapername &p : papers)
            if (p.name == name)
                return p.number;
        return -1;
    };
    EXPECT_EQ(number(QStringLiteral("A4")), 9);
    EXPECT_EQ(number(QStringLiteral("A5")), 11);
    EXPECT_EQ(number(QStringLiteral("Letter / ANSI A")), 1);

    EXPECT_FALSE(getpapernames(&papers, 99, error));
    EXPECT_EQ(error, QStringLiteral("Printer index out of range"));
    tlayoutdefn layout;
    EXPECT_TRUE(layout.setprinterindex(-1));
    EXPECT_FALSE(layout.setprinterindex(99));
    EXPECT_EQ(layout.errorloglist, QStringList({"Set printer index to 99 Printer index out of range"}));
    EXPECT_EQ(layout.getcurrentprinterindex(), -1);
}

TEST(LayoutPrinter, PaperSelectionByName)
{
    fakepapers driver;
    printerguard guard;
    recordingprovider provider;
    dialogprovideroverride dialogs(&provider);
    tlayoutdefn layout;
    EXPECT_EQ(layout.papersizes.size(), 4);
    struct Case {
        const char *name;
        int number;
    };
    const Case cases[] = {{"A5", 11}, {"a4", 9}, {"Letter", 1}, {"A5", 11}, {"", 11}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        layout.setprintersettings(QString::fromLatin1(c.name));
        EXPECT_EQ(programprinter().papernumber(), c.number);
        QString name = QStringLiteral("unchanged");
        layout.getprintersettings(name);
        EXPECT_EQ(name, c.number == 1 ? QStringLiteral("Letter") : c.number == 9 ? "A4" : "A5");
    }
    EXPECT_TRUE(provider.messages.isEmpty());

    // A paper the printer does not list keeps the current one and says so.
    layout.setprintersettings(QStringLiteral("Tabloid"));
    EXPECT_EQ(programprinter().papernumber(), 11);
    EXPECT_EQ(provider.messages,
              QStringList({"Error on getting Printer Paper sizes:paper not listed Tabloid"}));
    provider.messages.clear();
    driver.mismatch = true;
    layout.setprintersettings(QStringLiteral("Letter"));
    EXPECT_EQ(programprinter().papernumber(), 11);
    EXPECT_EQ(
        provider.messages,
        QStringList({"Error on getting Printer Paper sizes:DeviceCapabilities reports different numbe of "
                     "papers and  paper names!"}));
    // "A4" is selected by its number even when the list cannot be read.
    layout.setprintersettings(QStringLiteral("A4"));
    EXPECT_EQ(programprinter().papernumber(), 9);
    QString name = QStringLiteral("kept");
    layout.getprintersettings(name); // reports nothing
    EXPECT_EQ(name, QStringLiteral("kept"));
}

TEST(LayoutPrinter, SettingsSavedAndRestoredWithoutPrinter)
{
    fakepapers driver;
    printerguard guard;
    recordingprovider provider;
    dialogprovideroverride dialogs(&provider);
    tprinterobj &printer = programprinter();
    printer.setcopies(3);
    printer.setorientation(QPageLayout::Landscape);
    printer.setpapernumber(11);
    printer.canvasfont() = QFont(QStringLiteral("Serif"), 11);
    {
        tlayoutdefn layout;
        EXPECT_TRUE(layout.printersettingssaved);
        EXPECT_EQ(layout.Saveprinter.copies, 3);
        EXPECT_EQ(layout.Saveprinter.orientation, QPageLayout::Landscape);
        EXPECT_EQ(layout.Saveprinter.papername, QStringLiteral("A5"));
        EXPECT_EQ(layout.Saveprinter.font.pointSize(), 11);
        // A print run changes the printer ...
        printer.setcopies(1);
        printer.setorientation(QPageLayout::Portrait);
        printer.canvasfont().setPointSize(20);
        layout.setprintersettings(QStringLiteral("Letter"));
        EXPECT_EQ(printer.papernumber(), 1);
    }
    // ... and the layout puts it back when freed.
    EXPECT_EQ(printer.copies(), 3);
    EXPECT_EQ(printer.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.papernumber(), 11);
    EXPECT_EQ(printer.canvasfont().pointSize(), 11);

    // The unit start-up copies font, copies and paper name into the order-print settings.
    saveorderprintdata.ReqPDF = true;
    saveorderprintdata.PDFfilename = QStringLiteral("x.pdf");
    initlayoutunit();
    EXPECT_EQ(saveorderprintdata.savedsettings.copies, 3);
    EXPECT_EQ(saveorderprintdata.savedsettings.papername, QStringLiteral("A5"));
    EXPECT_EQ(saveorderprintdata.savedsettings.font.pointSize(), 11);
    EXPECT_TRUE(saveorderprintdata.savedsettings.selectedprintername.isEmpty());
    EXPECT_FALSE(saveorderprintdata.ReqPDF);
    EXPECT_TRUE(saveorderprintdata.PDFfilename.isEmpty());
    EXPECT_EQ(printer.copies(), 3);
    EXPECT_TRUE(provider.messages.isEmpty());
    finalizelayoutunit();
    EXPECT_TRUE(saveorderprintdata.savedsettings.papername.isEmpty());
}

TEST(LayoutPrinter, PrintDialogHook)
{
    tlayoutdefn layout;
    layout.selectprinter(nullptr, nullptr); // no dialog in the library: nothing happens
    int shown = 0;
    setprintdialoghook([&](QPrinter &, QObject *, QWidget *) { ++shown; });
    layout.selectprinter(nullptr, nullptr);
    setprintdialoghook({});
    EXPECT_EQ(shown, 1);
}
