// The two pictures of a calculated lens: its cross-section through the thickest edge, and the lens seen
// from the front with its minimum size, knife outline, oval and crib shape.

#include "calcmath.h"
#include "calcsi.h"

#include "foundation/conversions.h"
#include "foundation/systemqueries.h"
#include "tracedata/optics.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace
{

constexpr double degtorad = M_PI / 180.0;

using calcmath::rnd;

// Colours are given as 24-bit values with red in the low byte.
QColor wincolour(unsigned c)
{
    // For example 16711680 is 0xFF0000, which gives red 0, green 0 and blue 255.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

} // namespace

// The list and its counter are reset together because fillpolygon indexes the list by the counter.
// It has to run before a new outline, otherwise the points of the last one are joined to it.
void Tcalcsi::clearpolygon()
{
    polygonpointarray.clear();
    polygonptr = 0;
}

void Tcalcsi::addpolygonpoint(int x, int y)
{
    // Up to 5001 points are kept; further ones are dropped without a message, so the outline is
    // cut short rather than the call failing.
    if (polygonptr >= 5001)
        return;
    polygonpointarray.emplace_back(x, y);
    ++polygonptr;
}

void Tcalcsi::fillpolygon(QPainter &t, unsigned colour)
{
    // Leaving out the last point needs at least three stored; with fewer, nothing is drawn and the
    // painter is untouched.
    if (polygonptr < 3)
        return;
    const QBrush old = t.brush();
    const QPen oldpen = t.pen();
    t.setBrush(wincolour(colour));
    t.setPen(Qt::NoPen);
    // The polygon closes on its first point; the last point added is left out.
    QPolygon poly;
    for (int i = 0; i < polygonptr - 1; ++i)
        poly << polygonpointarray[static_cast<size_t>(i)];
    t.drawPolygon(poly);
    t.setBrush(old);
    t.setPen(oldpen);
}

// Works back from a sag to the surface power that produces it, in hundredths of a dioptre. The
// radius comes from the sag and half the diameter. With index 1498, diameter 6000 and sag 500, R
// is (250000 + 9000000) / 1000 = 9250, and 498 / 9250 * 10000 gives about 538.
int Tcalcsi::sagpowerat(int index, int diameter, int asphericity, int sag)
{
    // A flat surface has no power, and the radius formula divides by the sag.
    if (sag == 0)
        return 0;
    // Diameters below 100 are taken as whole millimetres, so 60 becomes 6000; larger ones are
    // already in hundredths.
    const double D = diameter < 100 ? diameter * 100.0 : diameter;
    const double half2 = (D / 2) * (D / 2);
    auto power = [&](double scale) {
        const double R = (static_cast<double>(sag) * sag + half2 * scale) / (2.0 * sag);
        return R == 0 ? 0 : rnd((index - 1000) / R * 10000.0);
    };
    const int spherical = power(1.0);
    if (asphericity == 100)
        return spherical;
    // The spherical result only picks the divisor for the second pass. Asphericity 80 at diameter
    // 6000 with a spherical 538 uses 600, so the scale is (0.8 + 1 - 28 / 600) / 2, about 0.877,
    // and the power rises to about 612.
    const double f = spherical < 350 ? 800.0 : 600.0;
    const double scale = (asphericity / 100.0 + (1.0 - (D / 100.0 - 32.0) / f)) / 2.0;
    return power(scale);
}

// The result is in pixels per hundredth of a millimetre. A picture of 320 by 100 gives 0.05 for
// the height and 0.04 for the width, and the smaller is used so that both fit.
double Tcalcsi::xsectionscale(int imwidth, int imheight)
{
    // At most 80 mm wide and 20 mm high.
    return std::min(imheight / 2000.0, imwidth / 8000.0);
}

double Tcalcsi::msuscale(int imwidth, int imheight) const
{
    const auto &r = rxrec;
    double sx = 0, sy = 0;
    if (DrawMSUSettings.ConventionalEdge) {
        sx = imwidth / 8000.0;
        sy = imheight / 8000.0;
    } else {
        // The field is at least 65 mm, is capped at the blank's diameter, which is held in whole
        // millimetres, and then gets 30 mm of margin. An msu of 7000 on a 65 mm blank gives 6500 +
        // 3000 = 9500.
        int field = std::max(r.msu, 6500);
        if (Vessanordata && Vessanordata->blankdia > 0)
            field = std::min(field, Vessanordata->blankdia * 100);
        field += 3000;
        sx = static_cast<double>(imwidth) / field;
        sy = static_cast<double>(imheight) / field;
    }
    // Near-square pictures take the larger scale, others the smaller.
    const double ratio = imheight > 0 ? static_cast<double>(imwidth) / imheight : 1;
    return (ratio >= 0.75 && ratio <= 1.25) ? std::max(sx, sy) : std::min(sx, sy);
}

void Tcalcsi::drawxsection(QPainter &t, int imwidth, int imheight)
{
    const auto &r = rxrec;
    rect = QRect(0, 0, imwidth, imheight);
    t.drawRect(rect.adjusted(0, 0, -1, -1));
    const double k = xsectionscale(imwidth, imheight);
    // The section is drawn symmetrical, with the radius at the thickest edge used on both sides.
    const int D = 2 * findshaperadius(r.thickedgeangle);
    const int fsD = frontsagat(r.front, D);
    // Heights are measured from the back of the edge, which lies at 0. With a front sag of 500, an
    // edge of 300 and a centre of 600, the front's top is at 800 and the back's centre at 200.
    const int top = fsD + r.thickedge;
    QVector<QPoint> frontpts, backpts;
    const int bowlhalf = r.Lenticular ? r.Bowldia / 2 : 0;
    for (int x = 0; x <= D / 2; x += 100) {
        const int sag =
            (r.Lenticular && x > bowlhalf) ? frontsagat(r.front, 2 * x) : calcsag(r.front, 2 * x, 1498, 100);
        frontpts << QPoint(x, top - sag);
    }
    // The 1 mm steps can stop short of the rim, so the exact rim is added here, first its front
    // corner and then its back corner at height 0.
    frontpts << QPoint(D / 2, top - fsD) << QPoint(D / 2, top - fsD - r.thickedge);
    const int backsag = top - r.centsub;
    // The back is drawn as the sphere that falls from its centre height to 0 at the rim, so it
    // meets the edge whatever the real back curve is.
    const int b = sagpowerat(1498, D, 100, backsag);
    for (int x = D / 2; x >= 0; x -= 100)
        backpts << QPoint(x, backsag - calcsag(b, 2 * x, 1498, 100));
    // Stepping inwards from the rim need not land on 0, as with a radius of 3250 that ends at 50,
    // so the centre is added explicitly.
    backpts << QPoint(0, backsag);

    auto map = [&](const QPoint &p) {
        addpolygonpoint(rnd(p.x() * k + imwidth / 2.0), rnd(imheight - 20 - p.y() * k));
    };
    clearpolygon();
    for (const QPoint &p : std::as_const(frontpts))
        map(p);
    for (const QPoint &p : std::as_const(backpts))
        map(p);
    // The left half reuses the right half's points with x negated and the order reversed. The path
    // thus runs front, right rim, back, left rim and front again without crossing itself, and its
    // last point repeats the first, which is the one fillpolygon leaves out.
    for (qsizetype i = backpts.size() - 1; i >= 0; --i)
        map(QPoint(-backpts.at(i).x(), backpts.at(i).y()));
    for (qsizetype i = frontpts.size() - 1; i >= 0; --i)
        map(QPoint(-frontpts.at(i).x(), frontpts.at(i).y()));
    fillpolygon(t, 12632256);
}

void Tcalcsi::drawmsu(QPainter &t, int imwidth, int imheight, int)
{
    const auto &r = rxrec;
    const tDrawmsusettings &S = DrawMSUSettings;
    const QPen oldpen = t.pen();
    const QFont oldfont = t.font();
    rect = QRect(0, 0, imwidth, imheight);
    t.drawRect(rect.adjusted(0, 0, -1, -1));

    // One scale serves both axes, so circles stay round and angles stay true.
    const double sx = msuscale(imwidth, imheight);
    const double sy = sx;
    const int cx = imwidth / 2;
    const int cy = imheight / 2;
    const int m = r.eyecode == 1 ? -1 : 1;
    // Takes hundredths of a millimetre from the box centre, with y upwards, to pixels. For eyecode
    // 1 only x changes sign, so shapes are mirrored while text still reads normally.
    auto pt = [&](double x, double y) { return QPoint(cx + rnd(x * sx) * m, cy - rnd(y * sy)); };
    QFont font = t.font();
    font.setPointSize(imwidth < 200 ? 6 : 7);
    t.setFont(font);

    // The outline, filled.
    QPolygon outline;
    // The radii are read from 1 to 360, with 360 standing for 0 degrees.
    for (int a = 1; a <= 360; ++a) {
        const int rad = r.shaperadius[static_cast<size_t>(a)];
        outline << pt(std::cos(a * degtorad) * rad, std::sin(a * degtorad) * rad);
    }
    t.setPen(Qt::NoPen);
    t.setBrush(wincolour(16773077));
    t.drawPolygon(outline);
    // drawPolygon fills with the current brush, so without this the later outlines would cover the
    // shape.
    t.setBrush(Qt::NoBrush);

    // This pen stays in force for the blocks down to the PD height, which is why those that change
    // it put it back.
    t.setPen(QPen(wincolour(16711680)));
    if (S.DrawShapeCent) {
        t.drawLine(pt(r.hmove - 200, r.vmove), pt(r.hmove + 200, r.vmove));
        t.drawLine(pt(r.hmove, r.vmove - 200), pt(r.hmove, r.vmove + 200));
    }
    // Box dimensions are a developer's aid, drawn only under the debugger.
    if (S.ShowDims && indebugger()) {
        const int a2 = r.shapea / 2;
        const int b2 = r.shapeb / 2;
        // Rounds to half a millimetre, so 5230 becomes 5250, and drops the last character of the
        // text.
        auto size = [](int v) { return hundredthstostr(rnd(v / 50.0) * 50).chopped(1); };
        t.drawLine(pt(-a2 - 300, -b2), pt(-a2 - 300, b2));
        t.drawText(pt(-a2 - 900, 0), size(r.shapeb));
        QPen dashed = t.pen();
        dashed.setStyle(Qt::DashLine);
        const QPen solid = t.pen();
        t.setPen(dashed);
        t.drawPolygon(QPolygon({pt(-a2, -b2), pt(a2, -b2), pt(a2, b2), pt(-a2, b2)}));
        t.setPen(solid);
        t.drawLine(pt(-a2, -b2 - 300), pt(a2, -b2 - 300));
        t.drawText(pt(0, -b2 - 700), size(r.shapea));
    }
    if (S.DrawPD) {
        const int half = r.shapea / 2;
        t.drawLine(pt(-half, r.Decy), pt(half, r.Decy));
        t.drawLine(pt(r.Decx, -r.shapeb / 2), pt(r.Decx, r.shapeb / 2));
        // The figure is the distance from the middle of the bridge to the vertical line: with A
        // 5000, DBL 1800 and Decx 300 it is 2500 + 900 - 300 = 3100.
        t.drawText(pt(r.Decx, r.shapeb / 2 + 200), hundredthstostr(half + r.shapedbl / 2 - r.Decx));
        t.setPen(QPen(wincolour(10980539)));
        t.drawLine(pt(half, 0), pt(half + r.shapedbl / 2, 0));
        t.drawText(pt(half, 300), hundredthstostr(r.shapedbl) + QLatin1Char(' ') +
                                      calclangtext(QStringLiteral("Frame DBL")));
        t.setPen(QPen(wincolour(16711680)));
    }
    if (S.DrawPDht && r.PDHtAng != 0) {
        const double a = r.PDHtAng * degtorad;
        const int rad = findshaperadius(r.PDHtAng);
        t.drawLine(pt(0, 0), pt(std::cos(a) * rad, std::sin(a) * rad));
        t.drawText(pt(std::cos(a) * rad, std::sin(a) * rad), hundredthstostr(r.Boxht - r.PDht));
    }
    if (S.ConventionalEdge) {
        t.setPen(QPen(Qt::black, 3));
        for (int a : {r.thinedgeangle, r.thickedgeangle}) {
            const int rad = findshaperadius(a);
            t.drawPoint(pt(std::cos(a * degtorad) * rad, std::sin(a * degtorad) * rad));
        }
        t.setPen(QPen(Qt::black, 1));
        for (int a = 45; a <= 360; a += 45) {
            const double ca = std::cos(a * degtorad), sa = std::sin(a * degtorad);
            const int rad = findshaperadius(a);
            t.drawLine(pt(ca * rad, sa * rad), pt(ca * (rad + 300), sa * (rad + 300)));
            QPoint p = pt(ca * (rad + 320), sa * (rad + 320));
            const QString text = hundredthstostr(r.edgesub[static_cast<size_t>(a)]).chopped(1);
            if (a == 90 || a == 270)
                p += QPoint(2, 0);
            // A label left of the centre is moved back by its own width, so it ends at its spoke
            // instead of running over the shape.
            if (p.x() < cx)
                p -= QPoint(t.fontMetrics().horizontalAdvance(text), 0);
            t.drawText(p, text);
        }
        t.setPen(QPen(wincolour(32896)));
        const QString label = calclangtext(QStringLiteral("Centre Thickness"));
        const int lw = t.fontMetrics().horizontalAdvance(label);
        const int border = rnd(100 * sx);
        // This caption is placed in pixels and not through pt, so the side has to be swapped by
        // hand for eyecode 1.
        const int lx = r.eyecode == 1 ? imwidth - border - lw : border;
        const int ly = border + t.fontMetrics().ascent();
        t.drawText(lx, ly, label);
        const QString value = hundredthstostr(r.centsub);
        t.drawText(lx + (lw - t.fontMetrics().horizontalAdvance(value)) / 2, ly + t.fontMetrics().height(),
                   value);
    }
    auto circle = [&](int diameter) {
        QPolygon poly;
        for (int a = 0; a < 360; ++a)
            poly << pt(r.hmove + std::cos(a * degtorad) * diameter / 2.0,
                       r.vmove + std::sin(a * degtorad) * diameter / 2.0);
        t.drawPolygon(poly);
    };
    if (S.ShowMSU && !r.worktodia) {
        t.setPen(QPen(wincolour(255)));
        circle(r.msu);
        t.drawText(pt(r.hmove, r.vmove - r.msu / 2 - 200), hundredthstostr(r.msu));
    }
    if (S.DrawKnife && S.ShowKnife && !r.worktodia) {
        t.setPen(QPen(wincolour(16711680)));
        QPolygon poly;
        // The table holds diameters, hence the halving below, and is sampled at every fifth
        // degree.
        for (int a = 5; a <= 360; a += 5) {
            const int d = r.blankknifedia[static_cast<size_t>(a)];
            poly << pt(r.hmove + std::cos(a * degtorad) * d / 2.0,
                       r.vmove + std::sin(a * degtorad) * d / 2.0);
        }
        t.drawPolygon(poly);
        t.drawText(pt(r.hmove, r.vmove + r.minknifedia / 2 + 200), hundredthstostr(r.minknifedia));
    }
    if (S.DrawOval && S.ShowOval && r.Ellw != 0) {
        t.setPen(QPen(wincolour(65280)));
        QPolygon poly;
        for (int a = 0; a < 360; ++a) {
            const int rad = ovalradius(a);
            poly << pt(r.hmove + std::cos(a * degtorad) * rad, r.vmove + std::sin(a * degtorad) * rad);
        }
        t.drawPolygon(poly);
    }
    if (S.Draw_CribShape && S.ShowCrib && CribShape && CribShape->readcount() > 0) {
        t.setPen(QPen(wincolour(65535)));
        QPolygon poly;
        // The crib shape carries its own angle for each point, so the index is not a degree as it
        // is in the shape's table.
        for (int i = 0; i < CribShape->readcount(); ++i) {
            const double a = CribShape->extractangleelement(i) * degtorad;
            const int rad = CribShape->extractradiuselement(i);
            poly << pt(r.hmove + std::cos(a) * rad, r.vmove + std::sin(a) * rad);
        }
        t.drawPolygon(poly);
    }
    t.setPen(oldpen);
    t.setFont(oldfont);
}
