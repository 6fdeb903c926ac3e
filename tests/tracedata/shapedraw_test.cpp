// Checking, resampling, smoothing, drawing and pictures of a shape.

#include "tracedata/radiilist.h"

#include "testshapes.h"

#include "platform/clock.h"

#include "common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace
{

// The resampling switches belong to the whole unit; every test starts and ends with both off.
class ShapeDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        straightlineresample = false;
        midwayresample = false;
    }
    void TearDown() override
    {
        straightlineresample = false;
        midwayresample = false;
    }
};

QRgb rgbof(int colour)
{
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Draws the shape into a white 200 x 200 picture (scale 0.025 pixels per hundredth: 40 px per 16 mm).
QImage render(tradiilist &s, int eyecode = 0, bool text = false)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    s.drawshape(p, 200, 200, eyecode, text);
    p.end();
    return image;
}

// The pixel at a shape position given in hundredths (y upwards), unmirrored.
QRgb at(const QImage &image, double x, double y)
{
    return image.pixel(100 + static_cast<int>(std::nearbyint(x * 0.025)),
                       100 - static_cast<int>(std::nearbyint(y * 0.025)));
}

constexpr int red = 255;
constexpr QRgb white = 0xFFFFFFFF;

} // namespace

TEST_F(ShapeDraw, TraceCheckMessages)
{
    tradiilist s;
    EXPECT_TRUE(s.goodtrace());
    EXPECT_EQ(s.traceerrormessage, QString());
    s.invalidnumberofpoints = true;
    s.invalidradiifound = true;
    EXPECT_FALSE(s.goodtrace());
    EXPECT_EQ(s.traceerrormessage,
              QStringLiteral("Invalid number of points\nSuspect radii found in the trace\n"));
    s.clearerrors();
    s.multiplezfmt = true;
    s.invalidzfound = true;
    s.invalidtrcfrmt = true;
    s.invalidzfrmt = true;
    EXPECT_FALSE(s.goodtrace());
    EXPECT_EQ(s.traceerrormessage,
              QStringLiteral("Multiple radii formats\nSuspect Z data found in the trace\n"
                             "Unsupported TRCFMT\nUnsupported ZTRCFMT\n"));
}

TEST_F(ShapeDraw, ResamplingStyles)
{
    auto diamond = [] {
        tradiilist s;
        s.addradiilist(0, 2000);
        s.addradiilist(90, 3000);
        s.addradiilist(180, 2000);
        s.addradiilist(270, 3000);
        s.omacirc = 9999;
        return s;
    };
    struct Case {
        const char *name;
        bool straight;
        bool midway;
        int at45;
    };
    const Case cases[] = {{"standard", false, false, 2500},
                          {"straight line", true, false, 1697},
                          {"midway", false, true, 2098},
                          {"straight line wins", true, true, 1697}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tradiilist s = diamond();
        straightlineresample = c.straight;
        midwayresample = c.midway;
        s.convertshape(8);
        ASSERT_EQ(s.readcount(), 8);
        EXPECT_EQ(s.radiilist.at(1), tradiilist::combineangleradius(45, c.at45));
        EXPECT_EQ(s.extractradiuselement(2), 3000);
        EXPECT_EQ(s.omacirc, 0);
        EXPECT_EQ(s.a, 4000);
        EXPECT_FALSE(straightlineresample);
        EXPECT_EQ(midwayresample, c.midway);
    }

    straightlineresample = false;
    midwayresample = false;

    // A first entry at 10 degrees: the 0-degree target lies between the last entry and the first.
    tradiilist late;
    late.addradiilist(10, 2000);
    late.addradiilist(100, 2200);
    late.addradiilist(190, 2400);
    late.addradiilist(280, 2900);
    late.convertshape(4);
    EXPECT_EQ(late.radiilist.at(0), QStringLiteral("  0.000 2100"));
    EXPECT_EQ(late.radiilist.at(1), QStringLiteral(" 90.000 2178"));

    // Radii beyond the entry's columns or below 0 give entries as addradiilist would make them.
    tradiilist wide;
    wide.addradiilist(0, 2000);
    wide.addradiilist(90, 150000);
    wide.addradiilist(180, 2000);
    wide.addradiilist(270, -500);
    wide.convertshape(8);
    const int wantwide[] = {2000, 76000, 150000, 76000, 2000, 750, -500, 750};
    ASSERT_EQ(wide.readcount(), 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(wide.radiilist.at(k), tradiilist::combineangleradius(45 * k, wantwide[k]));
        EXPECT_EQ(wide.extractradiuselement(k), wantwide[k]);
    }

    // Without targets the shape keeps its points.
    tradiilist kept = circle(100, 2000);
    kept.convertshape(0);
    kept.reduceshape(-4);
    EXPECT_EQ(kept.readcount(), 100);
    tradiilist empty;
    empty.convertshape(100);
    EXPECT_EQ(empty.readcount(), 0);
}

TEST_F(ShapeDraw, ReductionKeepsTheLongestRadiusOfEachStep)
{
    tradiilist s;
    s.addradiilist(10, 2000);
    s.addradiilist(20, 2100);
    s.addradiilist(200, 1900);
    s.addradiilist(205, 1950);
    s.addradiilist(300, 1800);
    s.omacirc = 5000;
    s.reduceshape(4); // steps of 90 degrees; the second is empty
    EXPECT_EQ(s.radiilist, (QStringList{QStringLiteral(" 20.000 2100"), QStringLiteral("205.000 1950"),
                                        QStringLiteral("300.000 1800")}));
    EXPECT_EQ(s.omacirc, 0);
}

TEST_F(ShapeDraw, EvenSpacing)
{
    // 400 unevenly spaced points of an ellipse.
    tradiilist s;
    s.trcfmtstr = QStringLiteral("1;400;U;R;F");
    for (int i = 0; i < 400; ++i) {
        const double t = 360.0 * std::pow(i / 400.0, 1.3);
        s.addradiilist(t, static_cast<int>(2000 + 500 * std::cos(2 * t * degtorad)));
    }
    EXPECT_TRUE(s.converttoeven());
    ASSERT_EQ(s.readcount(), 400);
    for (int i = 0; i < 400; i += 37)
        EXPECT_EQ(s.angleelement(i), QString::number(i * 0.9, 'f', 3));
    EXPECT_EQ(s.trcfmtstr, QStringLiteral("1;400;E;R;F"));
    EXPECT_NEAR(s.findradiusforangle(0), 2500, 3);
    EXPECT_NEAR(s.findradiusforangle(90), 1500, 3);

    tradiilist bare = circle(50, 2000);
    bare.converttoeven();
    EXPECT_EQ(bare.trcfmtstr, QStringLiteral("1;50;E;R"));
}

TEST_F(ShapeDraw, SmoothingRemovesADent)
{
    tradiilist clean = circle(72, 2500);
    clean.smoothout();
    EXPECT_EQ(clean.readcount(), 72);

    tradiilist dent = makeshape(72, [](double t) { return t == 100 ? 1500 : 2500; });
    dent.smoothout();
    EXPECT_EQ(dent.readcount(), 71);
    for (int i = 0; i < dent.readcount(); ++i)
        EXPECT_EQ(dent.extractradiuselement(i), 2500);
    EXPECT_EQ(dent.xlist.size(), 71);
}

TEST_F(ShapeDraw, FilledShapeMirroredForTheLeftEye)
{
    // Long on the nasal side (x > 0), short on the temporal side.
    tradiilist s = makeshape(360, [](double t) { return t <= 90 || t >= 270 ? 3000 : 1500; });
    const QImage right = render(s);
    EXPECT_EQ(right.pixel(0, 0), qRgb(0, 0, 0)); // border with the canvas's pen
    EXPECT_EQ(right.pixel(199, 199), qRgb(0, 0, 0));
    EXPECT_EQ(right.pixel(1, 1), white);
    EXPECT_EQ(at(right, 2500, 0), rgbof(s.shapecolor));
    EXPECT_EQ(at(right, -2500, 0), white);
    const QImage left = render(s, 1);
    EXPECT_EQ(at(left, 2500, 0), white);
    EXPECT_EQ(at(left, -2500, 0), rgbof(s.shapecolor));

    s.borderdraw = false;
    EXPECT_EQ(render(s).pixel(0, 0), white);
    s.GridX = 0;
    const QImage nothing = render(s);
    EXPECT_EQ(at(nothing, 0, 0), white);
}

TEST_F(ShapeDraw, OutlineWithFixedAreaCrossAndCentreLines)
{
    tradiilist s = circle(360, 2000);
    s.polygondraw = false;
    s.borderdraw = false;
    s.shapecolor = red;
    s.fixstart = 350;
    s.fixend = 10;
    QImage image = render(s);
    EXPECT_EQ(at(image, 2000, 0), rgbof(s.fixedcolor));
    EXPECT_EQ(at(image, -2000, 0), rgbof(red));
    EXPECT_EQ(at(image, 0, 2000), rgbof(red));
    EXPECT_EQ(at(image, 0, 0), white);

    s.drawcross = true;
    s.crossx = 400;
    s.crossy = 0;
    s.drawcentring = false;
    image = render(s);
    EXPECT_EQ(at(image, 400 + 160, 0), qRgb(0, 0, 0)); // 2 mm either side
    EXPECT_EQ(at(image, 400, -160), qRgb(0, 0, 0));
    EXPECT_EQ(at(image, -400, 0), white);

    s.drawcross = false;
    s.drawcentring = true;
    image = render(s);
    EXPECT_EQ(image.pixel(5, 100), qRgb(0, 0, 0));  // across the full width
    EXPECT_EQ(image.pixel(100, 60), qRgb(0, 0, 0)); // a quarter of the height above the centre
    EXPECT_EQ(image.pixel(100, 20), white);

    s.drawcentring = false;
    s.adddrawedgedata(90, 2000, 65535);
    image = render(s);
    EXPECT_EQ(at(image, 0, 2200), rgbof(65535));
    s.polygondraw = true; // marks are not drawn on a filled shape
    image = render(s);
    EXPECT_EQ(at(image, 0, 2200), white);
}

TEST_F(ShapeDraw, DrillHoles)
{
    tradiilist s = circle(360, 2500);
    s.drillcolor = red;
    // A hole at the centre reference, a slot over 30 mm of the shape, a hole of the other eye,
    // and one measured 3 mm in from the nasal edge.
    s.drawdrilllist << QStringLiteral("DRILL=R;10.00;10.00;2.00")
                    << QStringLiteral("DRILL=B;-15.00;-10.00;1.00;15.00;-10.00")
                    << QStringLiteral("DRILL=L;-10.00;10.00;2.00")
                    << QStringLiteral("DRILLE=R;EN;3.00;0.00;1.60");
    QImage image = render(s);
    EXPECT_EQ(at(image, 1000, 1000), rgbof(red));
    EXPECT_EQ(at(image, -1000, 1000), rgbof(s.shapecolor));
    for (int x = -1500; x <= 1500; x += 250) {
        SCOPED_TRACE(x);
        EXPECT_EQ(at(image, x, -1000), rgbof(red)); // the slot over its whole length
    }
    EXPECT_EQ(at(image, 2200, 0), rgbof(red));
    EXPECT_EQ(at(image, 1700, 0), rgbof(s.shapecolor));

    // A left shape draws the "L" and "B" lines; a "B" line at the centre reference has its x negated.
    s.drilleye = QLatin1Char('L');
    image = render(s);
    EXPECT_EQ(at(image, -1000, 1000), rgbof(red));
    EXPECT_EQ(at(image, 1000, 1000), rgbof(s.shapecolor));
    EXPECT_EQ(at(image, 1500, -1000), rgbof(red));

    // An outline drawn mirrored takes its holes with it: each stays on its lens.
    s.drawdrilllist = QStringList{QStringLiteral("DRILL=L;10.00;0.00;2.00")};
    tradiilist d = makeshape(360, [](double t) { return t <= 90 || t >= 270 ? 2000 : 1000; });
    d.drilleye = QLatin1Char('L');
    d.drillcolor = red;
    d.drawdrilllist = s.drawdrilllist;
    image = render(d, 1);
    // The box runs from -10.00 to 20.00: its centre is 5.00 to the positive side, drawn mirrored.
    EXPECT_EQ(at(image, -1500, 0), rgbof(red));
    EXPECT_EQ(at(image, 1500, 0), white);

    // Edge holes are measured from the eye's own nasal or temporal edge: a left eye's nasal side is
    // its negative-x half.
    tradiilist e = circle(360, 2500);
    e.drillcolor = red;
    e.drilleye = QLatin1Char('L');
    e.drawdrilllist = QStringList{QStringLiteral("DRILLE=L;EN;3.00;0.00;1.60"),
                                  QStringLiteral("DRILLE=L;BT;4.00;5.00;1.60")};
    image = render(e);
    EXPECT_EQ(at(image, -2200, 0), rgbof(red));
    EXPECT_EQ(at(image, 2200, 0), rgbof(e.shapecolor));
    EXPECT_EQ(at(image, 2100, 500), rgbof(red));

    // Nothing of a line that cannot be read.
    d.drawdrilllist = QStringList{QStringLiteral("DRILL=R;1;2;3")};
    d.drilleye = QLatin1Char('R');
    image = render(d);
    EXPECT_EQ(at(image, 0, 0), rgbof(d.shapecolor));
}

TEST_F(ShapeDraw, SizeText)
{
    tradiilist s = circle(360, 2500);
    s.polygondraw = false;
    s.borderdraw = false;
    auto blackaround = [](const QImage &image) {
        int n = 0;
        for (int y = 90; y < 110; ++y)
            for (int x = 60; x < 140; ++x)
                n += qGray(image.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_EQ(blackaround(render(s)), 0);
    EXPECT_GT(blackaround(render(s, 0, true)), 10);
}

class ShapePictures : public ShapeDraw
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

TEST_F(ShapePictures, JpegAndPngDecodeBack)
{
    tradiilist s = circle(400, 2500);
    const QString png = path(QStringLiteral("sub/folder/shape.png"));
    ASSERT_TRUE(s.saveaspng(200, 200, 0, png, false));
    const QImage p(png);
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(p.size(), QSize(200, 200));
    EXPECT_EQ(p.pixel(100, 100), rgbof(s.shapecolor));
    EXPECT_EQ(p.pixel(5, 5), white);

    const QString jpg = path(QStringLiteral("pics/shape.jpg"));
    ASSERT_TRUE(s.saveasjpeg(200, 200, 0, jpg, true));
    QImageReader reader(jpg);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage j = reader.read();
    ASSERT_FALSE(j.isNull());
    const QColor centre = j.pixelColor(100, 60);
    EXPECT_NEAR(centre.red(), 209, 6);
    EXPECT_NEAR(centre.blue(), 225, 6);
    EXPECT_GT(QColor(j.pixel(5, 5)).lightness(), 245);

    // Quality is the caller's.
    const QString low = path(QStringLiteral("low.jpg")), high = path(QStringLiteral("high.jpg"));
    tradiilist busy = makeshape(400, [](double t) { return 2000 + static_cast<int>(t * 7) % 500; });
    ASSERT_TRUE(busy.saveasjpeg(300, 300, 0, low, false, 10));
    ASSERT_TRUE(busy.saveasjpeg(300, 300, 0, high, false, 95));
    EXPECT_LT(QFileInfo(low).size(), QFileInfo(high).size());

    EXPECT_FALSE(s.saveaspng(0, 200, 0, png, false));
    EXPECT_FALSE(s.saveasjpeg(200, -1, 0, jpg, false));
    QString name = path(QStringLiteral("x.jpg"));
    EXPECT_FALSE(s.makejpeg(100000, 10, name, 0));
}

TEST_F(ShapePictures, JpegIsRewrittenOnlyWhenThePictureChanges)
{
    // An ellipse: turning it keeps its circumference but changes the picture.
    tradiilist s = makeshape(400, [](double t) {
        const double c = std::cos(t * degtorad), n = std::sin(t * degtorad);
        return static_cast<int>(
            std::nearbyint(2500.0 * 1500 / std::sqrt(1500.0 * 1500 * c * c + 2500.0 * 2500 * n * n)));
    });
    const QString jpg = path(QStringLiteral("last.jpg"));
    auto mark = [&jpg] {
        QFile f(jpg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("marker");
    };
    auto marked = [&jpg] {
        QFile f(jpg);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "marker";
    };
    ASSERT_TRUE(s.saveasjpeg(200, 200, 0, jpg, false));
    EXPECT_EQ(s.lastjpegname, jpg);
    EXPECT_EQ(s.lastjpegcirc, s.circ());
    mark();
    ASSERT_TRUE(s.saveasjpeg(200, 200, 0, jpg, false));
    EXPECT_TRUE(marked()); // unchanged shape: not written again

    const int c = s.circ();
    s.rotateshape(90);
    EXPECT_EQ(s.circ(), c);
    ASSERT_TRUE(s.saveasjpeg(200, 200, 0, jpg, false));
    EXPECT_FALSE(marked());

    mark();
    s.shapecolor = red;
    ASSERT_TRUE(s.saveasjpeg(200, 200, 0, jpg, false));
    EXPECT_FALSE(marked());

    mark();
    ASSERT_TRUE(s.saveasjpeg(200, 200, 1, jpg, false));
    EXPECT_FALSE(marked());

    QFile::remove(jpg);
    ASSERT_TRUE(s.saveasjpeg(200, 200, 1, jpg, false));
    EXPECT_TRUE(QFileInfo::exists(jpg));
}

TEST_F(ShapePictures, MakeJpegWritesAJpegUnderItsNameOrSaysItDidNot)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45)));
    platform::ClockOverride guard(clock);
    tradiilist s = circle(400, 2500);

    QString name = path(QStringLiteral("a/b/last.bmp"));
    ASSERT_TRUE(s.makejpeg(120, 100, name, 0));
    EXPECT_EQ(name, path(QStringLiteral("a/b/last.bmp")));
    QImageReader reader(name);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(120, 100));

    // A save that fails is tried once more at the same name after 100 ms, then said failed: the
    // picture is never left under another name for nobody to find.
    QFile blocker(path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char *name;
        QString file;
    } rows[] = {
        // A name that cannot be replaced (here a folder is in the way).
        {"a name held by something else", path(QStringLiteral("held.jpg"))},
        {"a folder that cannot be made", path(QStringLiteral("file/under/a/file.jpg"))},
    };
    ASSERT_TRUE(QDir().mkpath(rows[0].file));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const qint64 slept = clock.totalSlept();
        auto entries = [this] {
            return QDir(path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' '));
        };
        const QString before = entries();
        name = row.file;
        EXPECT_FALSE(s.makejpeg(50, 50, name, 0));
        EXPECT_EQ(name, row.file);
        EXPECT_EQ(clock.totalSlept() - slept, 100);
        EXPECT_EQ(entries().toStdString(), before.toStdString());
    }
}

TEST_F(ShapeDraw, ExtremeValuesStayDefined)
{
    // Out-of-range radii and settings: every result is defined (the sanitizers watch the arithmetic).
    tradiilist s;
    for (int i = 0; i < 20; ++i)
        s.radiilist << tradiilist::combineangleradius(i * 18, i % 2 ? 2147483647 : -2147483647);
    s.findabed();
    s.findcirc();
    s.explode(2147483647);
    s.convertshape(40);
    straightlineresample = true;
    s.convertshape(40);
    EXPECT_EQ(s.readcount(), 40);
    s.GridX = 1;
    s.GridY = 1;
    s.shiftx = 2147483647;
    s.drawcross = true;
    s.crossx = -2147483647;
    s.drawdrilllist << QStringLiteral("DRILL=B;99999.99;-99999.99;99999.99;-99999.99;99999.99");
    render(s);
    s.polygondraw = false;
    render(s, 1, true);
    EXPECT_GE(s.calcmsu(2147483647, -2147483647, 0), 0);
    EXPECT_EQ(s.calcboxht(100, 5000, 2147483647, 3), 100);
}
