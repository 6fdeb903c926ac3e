/*
 * Draws the cross section and the minimum size picture of a calculated job into images and reads
 * single pixels back. SimpleCalculate has to run first, since the drawing and the probe positions
 * both use its results. The painter lives in an inner block so that it has finished before the
 * image is read. Probe positions are worked out in hundredths of a millimetre and turned into
 * pixels with the scale k; fills are compared exactly, lines and text by colour range.
 */
#include "calcjob.h"

#include "lenscalc/calcresults.h"
#include "tracedata/optics.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Ranges rather than one colour, because smoothed text blends with its background. A pixel of 128,
// 128, 0 passes; white fails on its blue and pure red on its green.
bool olive(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return r > 60 && g > 60 && b < 60 && std::abs(r - g) < 25;
}

// Olive text in the top band of the picture, on the left or the right half.
bool labelon(const QImage &img, bool left)
{
    // A picture 300 pixels high is searched in its top 50 rows.
    const int band = img.height() / 6;
    for (int y = 0; y < band; ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (olive(img.pixel(x, y)) && (x < img.width() / 2) == left)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(CalcPictures, CrossSectionIsFilledInsideTheSection)
{
    Tcalcsi c;
    calcjob::fill(c, {}, calcjob::frameshape(5200, 3600, 1000));
    ASSERT_EQ(c.SimpleCalculate(true), QString());
    teyeCalcresults eye;
    QTemporaryDir dir;
    eye.setxsectimage(400, 200, dir.filePath(QStringLiteral("xsect.png")));
    {
        QPainter p(eye.xsectimage.get());
        c.drawxsection(p, 400, 200);
    }
    const QImage &img = *eye.xsectimage;
    const double k = 0.05; // 400 / 8000
    // The section runs through the angle of the thickest edge. Its front sag over this diameter is
    // what lifts the centre above that edge, and 20 pixels stay free below the lens.
    const int D = 2 * c.findshaperadius(c.rxrec.thickedgeangle);
    // Halfway through the thickness at the centre and near the thick edge.
    const int centretop =
        200 - 20 -
        static_cast<int>(std::lround((c.rxrec.thickedge + calcsag(c.rxrec.front, D, 1498, 100)) * k));
    const int centremid = centretop + static_cast<int>(std::lround(c.rxrec.centsub * k / 2));
    EXPECT_EQ(img.pixel(200, centremid), qRgb(0xC0, 0xC0, 0xC0));
    // 1.50 mm in from the rim, which is 7.5 pixels at this scale.
    const int edgex = 200 + static_cast<int>(std::lround((D / 2 - 150) * k));
    EXPECT_EQ(img.pixel(edgex, 200 - 20 - static_cast<int>(std::lround(c.rxrec.thickedge * k / 2))),
              qRgb(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(img.pixel(200, 5), qRgb(255, 255, 255)); // above the lens
    EXPECT_EQ(img.pixel(2, 100), qRgb(255, 255, 255)); // beside it
    EXPECT_TRUE(img.save(eye.xsectimagefilename));
}

TEST(CalcPictures, MinimumSizePictureFillsTheOutlineAndPlacesTheLabelByEye)
{
    for (int eye : {0, 1}) {
        SCOPED_TRACE(eye);
        Tcalcsi c;
        calcjob::job j;
        j.eyecode = eye;
        calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 1000));
        ASSERT_EQ(c.SimpleCalculate(true), QString());
        QImage img(300, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            c.drawmsu(p, 300, 300, eye);
        }
        const double k = 300.0 / 8000; // conventional edge: an 80 mm field
        const int m = eye == 1 ? -1 : 1;
        // Inside the outline, away from the centre cross: the lens fill.
        const int r = c.findshaperadius(135);
        // The left eye is mirrored about the middle column, and rows count downwards. With a
        // radius of 2500 the offset is 0.7071 x 2500 x 0.6 x 0.0375, about 40 pixels: column 110
        // for the right eye and 190 for the left, row 110 for both.
        const int x = 150 + static_cast<int>(std::lround(std::cos(135 * M_PI / 180) * r * 0.6 * k)) * m;
        const int y = 150 - static_cast<int>(std::lround(std::sin(135 * M_PI / 180) * r * 0.6 * k));
        EXPECT_EQ(img.pixel(x, y), qRgb(0xD5, 0xEF, 0xFF));
        // Outside the outline: the background.
        EXPECT_EQ(img.pixel(150, 150 - static_cast<int>(std::lround((c.findshaperadius(90) + 600) * k))),
                  qRgb(255, 255, 255));
        EXPECT_EQ(labelon(img, eye == 0), true);
        // Checked as well, so a label drawn on both halves would fail.
        EXPECT_EQ(labelon(img, eye == 1), false);
    }
}

TEST(CalcPictures, MinimumSizeFieldWithoutConventionalEdge)
{
    Tcalcsi c;
    calcjob::fill(c, {}, calcjob::frameshape(5200, 3600, 1000));
    ASSERT_EQ(c.SimpleCalculate(true), QString());
    c.DrawMSUSettings.ConventionalEdge = false;
    c.DrawMSUSettings.DrawShapeCent = false;
    // Set after the calculation so that the field is known: this size gives 9500.
    c.rxrec.msu = 6000;
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        c.drawmsu(p, 300, 300, 0);
    }
    // Field 95.00 mm: the MSU circle (red) crosses the horizontal through its centre at 30.00 mm.
    const double k = 300.0 / 9500;
    const int x = 150 + static_cast<int>(std::lround((c.rxrec.hmove + 3000) * k));
    const int y = 150 - static_cast<int>(std::lround(c.rxrec.vmove * k));
    bool red = false;
    // One pixel either way allows for rounding of the line's position.
    for (int dx = -1; dx <= 1; ++dx) {
        const QRgb p = img.pixel(x + dx, y);
        red = red || (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80);
    }
    EXPECT_TRUE(red);
}
