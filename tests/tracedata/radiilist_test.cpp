// The shape's entries, validity checks and geometry.

#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include "testshapes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace
{

// Polar radius of an ellipse with half axes ha (x) and hb (y).
int ellipseradius(double t, double ha, double hb)
{
    // The radius comes from r = ha * hb / sqrt((hb cos t)^2 + (ha sin t)^2), so half axes 2600 and
    // 1500 give 2600 at 0 degrees and 1500 at 90. The result is a whole number, which is why tests
    // that use it as a reference see rounded points.
    const double c = std::cos(t * degtorad), s = std::sin(t * degtorad);
    return static_cast<int>(std::nearbyint(ha * hb / std::sqrt(hb * hb * c * c + ha * ha * s * s)));
}

} // namespace

TEST(ShapeMath, RoundingToInt)
{
    // Halves go to the even neighbour on both sides of 0 and at either end of an int's range; values
    // outside it are held at its ends and non-finite values count as 0.
    const double inf = std::numeric_limits<double>::infinity();
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and cutting off the fraction
    // would turn it into 1. 2147483646.6 still rounds to a value an int can hold, while 3e9 has to
    // be held at the end of the range before it is converted.
    const std::pair<double, int> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49999999999999994, 0},
        {-1234.5000001, -1235},
        {2147483646.5, 2147483646},
        {2147483646.6, INT_MAX},
        {-2147483647.5, INT_MIN},
        {-2147483646.5, -2147483646},
        {3e9, INT_MAX},
        {-3e9, INT_MIN},
        {inf, 0},
        {-inf, 0},
        {std::nan(""), 0},
    };
    for (const auto &[v, want] : cases) {
        SCOPED_TRACE(v);
        EXPECT_EQ(shapemath::roundint(v), want);
    }
}

TEST(RadiiListEntries, FormatAndParts)
{
    struct Case {
        double angle;
        int radius;
        const char *entry;
    };
    // Adding an entry brings the angle into one turn first: -90 becomes 270, 725.5 loses two turns
    // and becomes 5.5, and 360 becomes 0. A radius of 99999 or -9999 fills all five columns, so no
    // blank separates it from the angle and the parts can be split by position only.
    const Case cases[] = {
        {5, 2345, "  5.000 2345"},        {0, 2500, "  0.000 2500"},   {359.1, 99999, "359.10099999"},
        {360, 2000, "  0.000 2000"},      {-90, 1800, "270.000 1800"}, {725.5, 2200, "  5.500 2200"},
        {12.3456, -9999, " 12.346-9999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        tradiilist s;
        s.addradiilist(c.angle, c.radius);
        ASSERT_EQ(s.readcount(), 1);
        EXPECT_EQ(s.radiilist.at(0), QString::fromLatin1(c.entry));
        EXPECT_EQ(s.radiilist.at(0).size(), 12);
        EXPECT_EQ(tradiilist::extractradius(s.radiilist.at(0)), c.radius);
        EXPECT_EQ(s.extractradiuselement(0), c.radius);
        EXPECT_EQ(s.angleelement(0), QString::fromLatin1(c.entry).left(7).trimmed());
    }
    // Reading outside the list must not fail: one past the end, -1 and 7 in a list of one entry
    // give an empty text or 0.
    tradiilist s;
    s.addradiilist(5, 2345);
    EXPECT_EQ(s.radiuselement(0), QStringLiteral("2345"));
    EXPECT_EQ(s.radiuselement(1), QString());
    EXPECT_EQ(s.angleelement(-1), QString());
    EXPECT_EQ(s.extractradiuselement(7), 0);
    // This entry goes straight into the list and so skips the formatting of addradiilist. Parts
    // that are no numbers read as 0, the same result as for an index outside the list.
    s.radiilist.append(QStringLiteral("  abc   xyz"));
    EXPECT_EQ(s.extractradiuselement(1), 0);
    EXPECT_EQ(s.extractangleelement(1), 0.0);
}

TEST(RadiiListEntries, TextsMatchTheFixedFormat)
{
    // Entries are written and read by hand; they must agree with "%7.3f%5d" and with the general
    // number parser for every angle a trace produces, halves included.
    std::vector<double> angles = {0.0155, 0.0125,   2.8125,  359.9995, 359.9996,
                                  0.0005, 123.4565, 99.9999, -0.0001};
    // Steps of 360 / n bring in true ties: 360 / 128 is 2.8125, which a double holds exactly,
    // halfway between two texts of three decimals. Most decimal fractions, such as 0.0125, are
    // stored slightly off and are no real ties.
    for (int n : {128, 360, 400, 1000, 1024, 1536})
        for (int i = 0; i < n; ++i)
            angles.push_back(i * 360.0 / n);
    // 123456 has six digits. The width of 5 is a minimum, so the entry grows to 13 characters or
    // more instead of losing a digit, and the radius must still read back whole.
    for (int radius : {-9999, -5, 0, 7, 2500, 99999, 123456}) {
        for (double angle : angles) {
            const QString entry = tradiilist::combineangleradius(angle, radius);
            // Unlike addradiilist, combineangleradius does not wrap the angle: 359.9996 is written
            // as 360.000 and -0.0001 keeps its minus sign. An ASSERT ends the test at the first
            // mismatch, which keeps thousands of angles from flooding the output.
            ASSERT_EQ(entry, QString::asprintf("%7.3f%5d", angle, radius)) << angle;
            ASSERT_EQ(tradiilist::extractangle(entry), entry.left(7).trimmed().toDouble()) << angle;
            ASSERT_EQ(tradiilist::extractradius(entry), radius);
        }
    }
    // Texts that the formatter never writes are still read as numbers: an exponent in the angle, a
    // plus sign before the radius, and an entry that ends after the angle, whose radius counts as
    // 0.
    EXPECT_EQ(tradiilist::extractangle(QStringLiteral(" 1.5e2 2000")), 150.0);
    EXPECT_EQ(tradiilist::extractradius(QStringLiteral("  0.000  +25")), 25);
    EXPECT_EQ(tradiilist::extractradius(QStringLiteral("  0.000")), 0);
}

TEST(RadiiListEntries, ValidityChecksWhileAppending)
{
    struct Case {
        const char *name;
        bool zdata;
        std::vector<int> radii;
        bool badradii;
        bool badz;
        int maxdiff;
    };
    // Limits are inclusive for steps: 2500 to 2700 is exactly 200 and passes, 2500 to 2750 is 250
    // and does not. A single radius has no step, so maxdiff stays 0 even when the radius itself is
    // out of range. After a 0 the step of 300 is neither judged nor recorded. Heights have their
    // own step limit, 50, and their own flag.
    const Case cases[] = {
        {"step of 250", false, {2500, 2750}, true, false, 250},
        {"steps within 200", false, {2500, 2700, 2550}, false, false, 200},
        {"below 500", false, {450}, true, false, 0},
        {"above 4500", false, {4600}, true, false, 0},
        {"no step check after 0", true, {0, 300}, false, false, 0},
        {"height step above 50", true, {100, 160}, false, true, 60},
        {"heights need no range", true, {10, 40}, false, false, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tradiilist s;
        s.Zdata = c.zdata;
        // -1 stands for nothing added yet. It cannot be 0, because 0 is a value that the list {0,
        // 300} really adds.
        EXPECT_EQ(s.getlastradiusadded(), -1);
        for (int r : c.radii)
            s.addradiilist(0, r);
        EXPECT_EQ(s.invalidradiifound, c.badradii);
        EXPECT_EQ(s.invalidzfound, c.badz);
        EXPECT_EQ(s.maxradiusdiff, c.maxdiff);
        EXPECT_EQ(s.getlastradiusadded(), c.radii.back());
    }
}

TEST(RadiiListLifeCycle, DefaultsClearAndCopy)
{
    tradiilist s;
    EXPECT_TRUE(s.polygondraw);
    EXPECT_TRUE(s.borderdraw);
    EXPECT_EQ(s.shapecolor, 14799057);
    EXPECT_EQ(s.fixedcolor, 65280);
    EXPECT_EQ(s.GridX, 8000);
    EXPECT_EQ(s.drilleye, QLatin1Char('R'));
    EXPECT_EQ(s.fcrv, 999999);

    s = circle(100, 2500);
    s.trcfmtstr = QStringLiteral("1;100;E;R;F");
    s.omacirc = 15000;
    s.invalidradiifound = true;
    s.drawdrilllist << QStringLiteral("DRILL=R;10;0;1.5");
    // clear empties the entries and what was derived from them, and sets maxaptr and the last
    // radius back to -1. Error flags outlive it, so a caller that reuses a shape has to call
    // clearerrors as well.
    s.clear();
    EXPECT_EQ(s.readcount(), 0);
    EXPECT_EQ(s.a, 0);
    EXPECT_EQ(s.omacirc, 0);
    EXPECT_EQ(s.maxaptr, -1);
    EXPECT_EQ(s.getlastradiusadded(), -1);
    EXPECT_TRUE(s.drawdrilllist.isEmpty());
    EXPECT_EQ(s.trcfmtstr, QStringLiteral("1;100;E;R;F")); // kept, like the flags
    EXPECT_TRUE(s.invalidradiifound);
    s.clearerrors();
    EXPECT_FALSE(s.invalidradiifound);

    tradiilist other = circle(100, 2000);
    other.trcfmtstr = QStringLiteral("1;100;E;L;F");
    other.drawdrilllist << QStringLiteral("DRILL=L;10;0;1.5");
    other.fixstart = 10;
    other.fixend = 20;
    // copyradii takes the entries together with the box, the x and y lists, the drill list and the
    // fixed area, but leaves the format text alone. The two texts differ in R and L here so that a
    // copied one would show.
    s.copyradii(other);
    EXPECT_EQ(s.radiilist, other.radiilist);
    EXPECT_EQ(s.a, 4000);
    EXPECT_EQ(s.trcfmtstr, QStringLiteral("1;100;E;R;F")); // its own text stays
    EXPECT_EQ(s.drawdrilllist, other.drawdrilllist);
    EXPECT_EQ(s.fixend, 20);
    EXPECT_EQ(s.xlist.size(), 100);
}

TEST(RadiiListGeometry, BoxingOfAnEllipse)
{
    // The ellipse is symmetric about both axes, so each side gets half of its box size: 2600 +
    // 2600 = 5200 and 1500 + 1500 = 3000. Its widest diameter lies along 0 degrees, hence edangle
    // 0.
    tradiilist s = makeshape(400, [](double t) { return ellipseradius(t, 2600, 1500); });
    EXPECT_EQ(s.a, 5200);
    EXPECT_EQ(s.b, 3000);
    EXPECT_EQ(s.nasal, 2600);
    EXPECT_EQ(s.temporal, 2600);
    EXPECT_EQ(s.upper, 1500);
    EXPECT_EQ(s.lower, 1500);
    EXPECT_EQ(s.ed, 5200);
    EXPECT_EQ(s.edangle, 0);
    EXPECT_EQ(s.maxradius, 2600);
    EXPECT_EQ(s.longestradius, 2600);
    EXPECT_TRUE(s.centred());

    // Only the first half of the list is looked at for the effective diameter.
    tradiilist shifted = makeshape(400, [](double t) { return t < 180 ? 2000 : 2500; });
    // 4500 is a radius plus the one opposite to it, 2000 + 2500. Twice the longest radius would be
    // 5000.
    EXPECT_EQ(shifted.ed, 4500);
    EXPECT_FALSE(shifted.centred());
    // A shape whose smallest x is exactly 0 never counts as centred.
    tradiilist half = makeshape(360, [](double t) { return t > 90 && t < 270 ? 0 : 2000; });
    EXPECT_EQ(half.temporal, 0);
    EXPECT_FALSE(half.centred());
    // Shrinking a shape lowers its effective diameter with it.
    s.explode(-500);
    EXPECT_EQ(s.ed, 4200);
}

// A boxed shape keeps its box until its entries change: after any change, boxing again gives what a
// shape loaded afresh with the same entries finds, and copies follow their own entries.
TEST(RadiiListGeometry, BoxingFollowsEveryChangeOfTheEntries)
{
    struct Case {
        const char *name;
        std::function<void(tradiilist &)> change;
    };
    // The change functions below hold a reference to this shape, so it must be declared before the
    // table and outlive it.
    const tradiilist other = makeshape(360, [](double t) { return ellipseradius(t, 2400, 1700); });
    // The changes reach the entries by different ways: by number, by text, by adding or removing,
    // by assignment and by copying. Overwritten box fields and edited x or y lists leave the radii
    // as they are, so there boxing has to restore what the radii give.
    const Case cases[] = {
        {"nothing", [](tradiilist &) {}},
        {"box values overwritten", [](tradiilist &s) { s.a = s.b = s.ed = s.maxradius = 0; }},
        {"widest radius", [](tradiilist &s) { s.radiilist.setvalue(0, 2900); }},
        {"radius as text", [](tradiilist &s) { s.radiilist.settext(100, QStringLiteral(" 90.000 1900")); }},
        {"entry removed", [](tradiilist &s) { s.radiilist.removeAt(0); }},
        {"entry added", [](tradiilist &s) { s.radiilist.append(QStringLiteral("359.900 3000")); }},
        {"entries assigned", [&other](tradiilist &s) { s.radiilist = other.radiilist; }},
        {"entries copied", [&other](tradiilist &s) { s.copyradii(other); }},
        {"x list edited", [](tradiilist &s) { s.xlist.setvalue(0, 100); }},
        {"y list edited", [](tradiilist &s) { s.ylist.setvalue(100, -5); }},
        {"cleared", [](tradiilist &s) { s.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tradiilist s = makeshape(400, [](double t) { return ellipseradius(t, 2600, 1500); });
        // The copy is taken before the change. It must keep the box of the original ellipse,
        // whatever happens to the shape it came from.
        tradiilist copy;
        copy.copyradii(s);
        c.change(s);
        s.findabed();
        // The reference shape is built from texts alone, so it has no earlier box that it could
        // wrongly keep.
        tradiilist fresh;
        fresh.load(s.radiilist.texts());
        fresh.findabed();
        for (const tradiilist *shape : {&s, &copy}) {
            // One branch is a variable and the other a temporary, so the conditional yields a
            // temporary in both cases. Binding it to a const reference keeps it alive to the end
            // of the loop body.
            const tradiilist &want =
                shape == &s ? fresh : makeshape(400, [](double t) { return ellipseradius(t, 2600, 1500); });
            // The shapes are reached through const pointers and findabed changes its object, so it
            // runs on a copy. This also checks that plain copying carries the kept box and its
            // state correctly.
            tradiilist got = *shape;
            got.findabed();
            EXPECT_EQ(got.a, want.a);
            EXPECT_EQ(got.b, want.b);
            EXPECT_EQ(got.getmina(), want.getmina());
            EXPECT_EQ(got.getmaxb(), want.getmaxb());
            EXPECT_EQ(got.minaptr, want.minaptr);
            EXPECT_EQ(got.maxbptr, want.maxbptr);
            EXPECT_EQ(got.upper, want.upper);
            EXPECT_EQ(got.lower, want.lower);
            EXPECT_EQ(got.nasal, want.nasal);
            EXPECT_EQ(got.temporal, want.temporal);
            EXPECT_EQ(got.ed, want.ed);
            EXPECT_EQ(got.edangle, want.edangle);
            EXPECT_EQ(got.maxradius, want.maxradius);
            EXPECT_EQ(got.maxradiusangle, want.maxradiusangle);
            EXPECT_EQ(got.longestradius, want.longestradius);
            EXPECT_EQ(got.longestradiusangle, want.longestradiusangle);
            EXPECT_EQ(got.xlist.texts(), want.xlist.texts());
            EXPECT_EQ(got.ylist.texts(), want.ylist.texts());
        }
    }
}

TEST(RadiiListGeometry, CircumferenceOfEvenAndUnevenShapes)
{
    // 2 * pi * 2500 is 15707.96; the polygon of 400 sides is about 0.16 shorter, so both round to
    // 15708. Once omacirc is set, circ returns it in place of the computed fcirc.
    tradiilist c = circle(400, 2500);
    c.findcirc();
    EXPECT_EQ(c.fcirc, 15708);
    EXPECT_EQ(c.circ(), 15708);
    c.omacirc = 15500;
    EXPECT_EQ(c.circ(), 15500);

    // An uneven ellipse: dense on one side, sparse on the other. Its circumference is the length of
    // the polygon through its points, whatever the spacing.
    tradiilist u;
    std::vector<double> angles;
    // 200 steps of 0.45 degrees cover 0 to 89.55, and 100 steps of 2.7 cover 90 to 357.3. A method
    // that assumes equal spacing would weigh the dense quarter far too heavily.
    for (int i = 0; i < 200; ++i)
        angles.push_back(i * 0.45);
    for (int i = 0; i < 100; ++i)
        angles.push_back(90 + i * 2.7);
    double exact = 0;
    for (size_t i = 0; i < angles.size(); ++i) {
        // The last point is joined to 360 degrees, where the ellipse has the same radius as at 0.
        // Without this closing side the reference length would be one chord short.
        const double t1 = angles[i], t2 = i + 1 < angles.size() ? angles[i + 1] : 360.0;
        const int r1 = ellipseradius(t1, 3000, 1500), r2 = ellipseradius(t2, 3000, 1500);
        exact += std::hypot(r2 * std::cos(t2 * degtorad) - r1 * std::cos(t1 * degtorad),
                            r2 * std::sin(t2 * degtorad) - r1 * std::sin(t1 * degtorad));
        u.addradiilist(t1, r1);
    }
    u.findcirc();
    EXPECT_NEAR(u.fcirc, exact, 1.0);

    tradiilist empty;
    empty.findcirc();
    EXPECT_EQ(empty.fcirc, 0);
}

TEST(RadiiListGeometry, RadiusAtAnyAngle)
{
    // Radii alternate every 10 degrees, so only the true neighbours give the right value.
    tradiilist zig =
        makeshape(36, [](double t) { return (static_cast<int>(t) / 10) % 2 == 0 ? 2000 : 2100; });
    struct Case {
        double angle;
        int radius;
    };
    // Values between entries are interpolated by angle: 18 lies 8 tenths of the way from 2100 at
    // 10 to 2000 at 20, which gives 2020. 355 and 357 use the last entry, 2100 at 350, and the
    // first one as if it stood at 360. -5 is the same direction as 355.
    const Case cases[] = {{10, 2100},     {20, 2000},  {18, 2020},  {12, 2080}, {355, 2050},
                          {359.95, 2000}, {357, 2030}, {360, 2000}, {-5, 2050}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(zig.findradiusforangle(c.angle), c.radius);
    }
    // The first entry after 0 degrees: angles below it lie between the last entry and the first.
    tradiilist late;
    // Entries run from 10 to 340 degrees, so the gap over 0 is 30 degrees wide, from 2100 at 340
    // to 2000 at 370. 0 lies 20 degrees into it: 2100 - 100 * 20 / 30 = 2033. 5 lies 25 degrees
    // into it and gives 2017.
    for (int i = 0; i < 12; ++i)
        late.addradiilist(10 + i * 30, 2000 + 100 * (i % 2));
    EXPECT_EQ(late.findradiusforangle(0), 2033);
    EXPECT_EQ(late.findradiusforangle(5), 2017);
    EXPECT_EQ(circle(360, 2345).findradiusforangle(123), 2345);
    // Nine entries are too few for a lookup and give 0, while the twelve above are enough.
    EXPECT_EQ(circle(9, 2000).findradiusforangle(0), 0);
}

TEST(RadiiListGeometry, CentringAnOffsetCircle)
{
    tradiilist s;
    // The points of a circle of radius 2500 around (300, -200). The x and y lists use the same
    // entry format as the radii; their angle part is 0 here and the points are paired by index.
    for (int i = 0; i < 200; ++i) {
        const double t = i * 1.8 * degtorad;
        s.xlist << tradiilist::combineangleradius(0,
                                                  static_cast<int>(std::nearbyint(2500 * std::cos(t))) + 300);
        s.ylist << tradiilist::combineangleradius(0,
                                                  static_cast<int>(std::nearbyint(2500 * std::sin(t))) - 200);
    }
    // The order matters: the x and y values are first turned into angles and radii about the
    // origin, and only then can the outline be resampled to 200 entries.
    s.makeradiilistfromxy();
    s.convertshape(200);
    EXPECT_FALSE(s.centred());
    s.centreshape();
    EXPECT_EQ(s.readcount(), 200);
    // The differences are the shift applied, so their signs are opposite to the offset of 300 and
    // -200. Whole-number radii and resampling cost a unit or two, hence the tolerances.
    EXPECT_NEAR(s.centreadiff, -300, 2);
    EXPECT_NEAR(s.centrebdiff, 200, 2);
    EXPECT_TRUE(s.centred());
    EXPECT_NEAR(s.a, 5000, 4);
    // While smoothing, the resampled point count is kept.
    s.smoothingout = true;
    s.centreshape();
    EXPECT_EQ(s.readcount(), 800);
}

TEST(RadiiListGeometry, RotationAndMirroring)
{
    tradiilist s;
    s.addradiilist(100, 2100);
    s.addradiilist(355, 2200);
    // 355 + 10 passes a full turn and becomes 5, so this entry must move to the front to keep the
    // list in order of angle. Turning by -730, two full turns and 10 degrees back, restores the
    // first order.
    s.rotateshape(10);
    EXPECT_EQ(s.radiilist.at(0), QStringLiteral("  5.000 2200"));
    EXPECT_EQ(s.radiilist.at(1), QStringLiteral("110.000 2100"));
    s.rotateshape(-730);
    EXPECT_EQ(s.radiilist.at(0), QStringLiteral("100.000 2100"));

    // Each radius tells its angle, so the mirror shows where every radius went.
    tradiilist even =
        makeshape(400, [](double t) { return 1000 + static_cast<int>(std::nearbyint(t * 10)); });
    even.trcfmtstr = QStringLiteral("1;400;E;R;F");
    tradiilist m;
    // Mirroring sends angle t to 180 - t: the radius 1000 from 0 degrees appears at 180 and 2800
    // from 180 appears at 0, while 90 and 270 keep theirs. The side letter in the format text
    // changes from R to L, and nasal and temporal change places.
    m.mirrorshape(even);
    EXPECT_EQ(m.findradiusforangle(180), 1000);
    EXPECT_EQ(m.findradiusforangle(0), 2800);
    EXPECT_EQ(m.findradiusforangle(90), 1900);
    EXPECT_EQ(m.findradiusforangle(270), 3700);
    EXPECT_EQ(m.trcfmtstr, QStringLiteral("1;400;E;L;F"));
    EXPECT_EQ(m.nasal, even.temporal);

    tradiilist uneven;
    uneven.trcfmtstr = QStringLiteral("1;3;U;L");
    // The angles become 150, then 180 - 200 = -20, which is 340, and 180 - 300 = -120, which is
    // 240. Sorting them again puts the radius 2200 before 2100.
    uneven.addradiilist(30, 2000);
    uneven.addradiilist(200, 2100);
    uneven.addradiilist(300, 2200);
    tradiilist um;
    um.mirrorshape(uneven);
    EXPECT_EQ(um.radiilist, (QStringList{QStringLiteral("150.000 2000"), QStringLiteral("240.000 2200"),
                                         QStringLiteral("340.000 2100")}));
    EXPECT_EQ(um.trcfmtstr, QStringLiteral("1;3;U;R"));
}

TEST(RadiiListGeometry, Resizing)
{
    tradiilist s = circle(400, 2500);
    // The amounts count for each side, so 100 makes A larger by 200, from 5000 to 5200.
    s.adjustshape(100, 0);
    EXPECT_NEAR(s.a, 5200, 2);
    EXPECT_NEAR(s.b, 5000, 2);

    tradiilist e = makeshape(400, [](double t) { return ellipseradius(t, 2600, 1500); });
    e.amendshape(45, 28); // millimetres, towards a smaller box
    EXPECT_LT(std::abs(e.a - 4500), 10);
    EXPECT_LT(std::abs(e.b - 2800), 10);
    // A size of 0 leaves that direction as it is. 3000 is taken in hundredths of a millimetre,
    // whereas the small numbers 45 and 28 above are whole millimetres.
    e.amendshape(0, 3000);
    EXPECT_LT(std::abs(e.a - 4500), 10);

    tradiilist q = circle(400, 2500);
    // The first amount moves the nasal side and the last one the lower side, each without
    // disturbing its opposite.
    q.adjustshapebyquadrant(250, 0, 0, -500);
    EXPECT_NEAR(q.nasal, 2750, 2);
    EXPECT_NEAR(q.temporal, 2500, 2);
    EXPECT_NEAR(q.upper, 2500, 2);
    EXPECT_NEAR(q.lower, 2000, 2);

    // Points of the fixed area stay where they are.
    tradiilist f = circle(360, 2500);
    f.fixstart = 350;
    f.fixend = 10;
    // The fixed area runs from 350 through 0 to 10, so the nasal point itself stays at 2500.
    // Outside it the quarter becomes an ellipse with half axes 3000 and 2500, whose radius at 45
    // degrees is 2716. It is not 2761, the length of the old 45 degree point after stretching,
    // because that point has moved to a smaller angle.
    f.adjustshapebyquadrant(500, 0, 0, 0);
    EXPECT_EQ(f.findradiusforangle(0), 2500);
    EXPECT_NEAR(f.findradiusforangle(45), 2716, 5);

    tradiilist x = circle(100, 2000);
    x.omacirc = 12000;
    // A circumference stored from outside no longer fits the outline after this, so omacirc falls
    // back to 0 and circ uses the computed value again.
    x.explode(100);
    EXPECT_EQ(x.extractradiuselement(0), 2100);
    EXPECT_EQ(x.a, 4200);
    EXPECT_EQ(x.omacirc, 0);
}

TEST(RadiiListGeometry, DegenerateShapesStayFinite)
{
    // Every point on the temporal side: the nasal half size is 0.
    tradiilist s = makeshape(360, [](double t) { return t >= 90 && t <= 270 ? 2000 : 0; });
    // The test only means something if the nasal half size really is 0, since a stretch factor of
    // (0 + 100) / 0 would not be finite. A side without any width has nothing to stretch and stays
    // 0.
    ASSERT_EQ(s.nasal, 0);
    s.adjustshapebyquadrant(100, 100, 100, 100);
    EXPECT_NEAR(s.temporal, 2100, 2);
    EXPECT_EQ(s.nasal, 0);

    // A shape of one point on the y axis has A of 0.
    tradiilist line;
    line.addradiilist(90, 2000);
    line.addradiilist(270, 2000);
    line.findabed();
    ASSERT_EQ(line.a, 0);
    line.adjustshape(50, 100);
    EXPECT_NEAR(line.b, 4200, 2);
    // No factor can stretch a width of 0 to 50 mm, so no particular size is expected, only radii
    // that stay within reason.
    line.amendshape(50, 50);
    for (int i = 0; i < line.readcount(); ++i)
        EXPECT_LT(std::abs(line.extractradiuselement(i)), 10000);
}

TEST(RadiiListGeometry, CircumferenceChange)
{
    tradiilist s = circle(400, 2500);
    const int c0 = s.circ();
    // 628 is about 2 * pi * 100, so the radius grows by 100. One unit of radius changes the
    // circumference by 6.28, so whole radii can miss the target by about 3, which the limit of 4
    // allows for.
    const int c = s.adjustcirc(628);
    EXPECT_LE(std::abs(c - (c0 + 628)), 4);
    EXPECT_EQ(s.omacirc, 0);
    EXPECT_EQ(s.circ(), c);

    tradiilist g = circle(400, 2500);
    g.omacirc = 16000;
    const int c1 = g.adjustcirc(-300);
    // A stored circumference moves by the change the outline really made, c1 - c0, and not by the
    // -300 asked for. The returned value is therefore the one computed from the outline. c0 serves
    // here too, as both circles start out alike.
    EXPECT_EQ(g.omacirc, 16000 + (c1 - c0));
}

TEST(RadiiListGeometry, FixedArea)
{
    tradiilist s;
    EXPECT_FALSE(s.hasfixedarea());
    struct Case {
        double start, end, angle;
        bool in;
    };
    // A start greater than the end means that the area passes through 0 degrees: 350 to 20 holds
    // 355 and 10 but not 180. The ends belong to the area, as 10 in 10 to 50 shows.
    const Case cases[] = {{10, 50, 30, true},   {10, 50, 60, false}, {10, 50, 10, true},
                          {350, 20, 355, true}, {350, 20, 10, true}, {350, 20, 180, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        s.fixstart = c.start;
        s.fixend = c.end;
        EXPECT_TRUE(s.hasfixedarea());
        EXPECT_EQ(s.infixedarea(c.angle), c.in);
    }
}

TEST(RadiiListGeometry, HeightsAndSizes)
{
    tradiilist s = circle(400, 2500);
    // Decentration 2000: the outline reaches x = 2000 first at 324 degrees, where it is 29.38 mm
    // deep, 10.31 mm less than B: 10.50 mm in whole half-millimetres.
    EXPECT_EQ(s.calcboxht(2000, 2500, 9000, 3), 3050);
    EXPECT_EQ(s.boxhtang, 324);
    // The drop of 10.50 is the same as with 3 as last argument; only the base it is added to
    // differs, 3000 instead of 2000. The argument 2, a decentration beyond the outline and an
    // empty shape all give a plain 2000.
    EXPECT_EQ(s.calcboxht(2000, 2500, 9000, 4), 4050);
    EXPECT_EQ(s.calcboxht(2000, 2500, 9000, 2), 2000);
    EXPECT_EQ(s.calcboxht(2000, 5000, 12000, 3), 2000); // decentration beyond the outline
    EXPECT_EQ(tradiilist().calcboxht(2000, 2500, 9000, 3), 2000);

    EXPECT_EQ(s.calcmsu(100, 200, 0), 5600);
    EXPECT_NEAR(s.findnearest(0, 0, 0), 2500, 1);
    // The point (0, 2600) lies outside the circle and is 100 away from it, so the distance is
    // positive there as well. An empty shape has no nearest point and answers with 999999.
    EXPECT_EQ(s.findnearest(0, 2600, 0), 100);
    EXPECT_EQ(tradiilist().findnearest(0, 0, 0), 999999);
    int x = 0, y = 0;
    // The drill point lies on the ray of the given angle, 150 inside the outline: 2500 - 150 =
    // 2350.
    s.finddrillxy(90, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2350);

    tradiilist box;
    box.makeabed(2500, 1500, 3000, 1800, 100);
    EXPECT_EQ(box.readcount(), 100);
    EXPECT_NEAR(box.a, 5000, 10);
    EXPECT_NEAR(box.b, 3000, 10);
    box.makeabed(2500, 1500, 3000, 1800, 0);
    EXPECT_EQ(box.readcount(), 100);
    box.makeabed(2500, 1500, 3000, 1800, 400);
    EXPECT_TRUE(box.abedshape());
    EXPECT_FALSE(s.abedshape());
}

TEST(RadiiListGeometry, SetUpHelpers)
{
    tradiilist s = makeshape(8, [](double t) { return 2000 + static_cast<int>(t); });
    QStringList list;
    s.datatodebuglist(list);
    // One heading and eight points. Numbers start at 0 below the heading, so list entry 3 is point
    // 2, at 90 degrees with radius 2000 + 90.
    ASSERT_EQ(list.size(), 9);
    EXPECT_EQ(list.at(0), QStringLiteral("Number,Angle,Radius,X,Y"));
    EXPECT_EQ(list.at(3), QStringLiteral("2,90.000,2090,0,2090"));

    QStringList radii, angles;
    // The four main directions come first and the diagonals after them, not in order of angle.
    // Radii are given in millimetres with two decimals, so 2090 becomes 20.90.
    s.find8pts(radii, angles);
    EXPECT_EQ(radii, (QStringList{"20.00", "20.90", "21.80", "22.70", "20.45", "21.35", "22.25", "23.15"}));
    EXPECT_EQ(angles, (QStringList{"0.000", "90.000", "180.000", "270.000", "45.000", "135.000", "225.000",
                                   "315.000"}));

    EXPECT_TRUE(s.adddrawedgedata(12.5, 2100, 255));
    EXPECT_EQ(s.drawedgeslist.last(), QStringLiteral("12.50:2100:255"));

    tradiilist blank;
    // 60 mm less the allowance of 200 on the diameter leaves a radius of 2900. The offset of 100
    // then shortens the radius at 0 degrees to 2800 and lengthens the one at 180 to 3000.
    blank.calcuncutdiashape(60, 200, 100, 0);
    EXPECT_EQ(blank.readcount(), 128);
    EXPECT_EQ(blank.findradiusforangle(0), 2800);
    EXPECT_EQ(blank.findradiusforangle(180), 3000);
}

// A round blank less its safety allowance, and the bridge, height and PD that centre a lens in it.
TEST(RadiiListGeometry, UncutBlankWithItsCentringValues)
{
    struct Case {
        int basedia, safety, radius, ht, pd;
    };
    // The radius is (diameter - safety) / 2, for example (6500 - 150) / 2 = 3175, and 60 and 6000
    // name the same blank. The height equals the radius, and the PD is half of A plus the bridge:
    // (6350 + 1500) / 2 = 3925.
    const Case cases[] = {
        {60, 200, 2900, 2900, 3650}, // millimetres
        {6000, 200, 2900, 2900, 3650},
        {70, 0, 3500, 3500, 4250},
        {65, 150, 3175, 3175, 3925},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.basedia);
        // Whatever the shape held before is replaced.
        tradiilist blank = makeshape(36, [](double) { return 2000; });
        blank.omacirc = 12345;
        // None of the expected results is -1, so an output that was never written would show.
        int dbl = -1, code = -1, ht = -1, pd = -1;
        blank.calcuncutdiashapev2(c.basedia, c.safety, dbl, code, ht, pd);
        EXPECT_EQ(blank.readcount(), 128);
        for (double angle : {0.0, 45.0, 90.0, 180.0, 270.0})
            EXPECT_NEAR(blank.findradiusforangle(angle), c.radius, 2) << angle;
        EXPECT_NEAR(blank.a, 2 * c.radius, 2);
        EXPECT_NEAR(blank.b, 2 * c.radius, 2);
        EXPECT_EQ(blank.omacirc, 0);
        EXPECT_EQ(dbl, 1500);
        EXPECT_EQ(code, 3);
        EXPECT_NEAR(ht, c.ht, 2);
        EXPECT_NEAR(pd, c.pd, 2);
        EXPECT_EQ(ht, blank.lower);
        // The optical centre lies at the blank's centre: no decentration.
        EXPECT_EQ(pdtodecentration(pd, blank.a + dbl), 0);
    }
}

// The lists hold numbers; every text a caller can put in or ask for must come back exactly, and
// their order must be the order of the texts.
TEST(RadiiListEntryLists, TextsRoundTripAndSortAsTexts)
{
    // Several of these have equal numbers but different texts, such as 0.000 and -0.000 or 2345
    // and 02345, so numbers alone cannot bring them back. Others have too many or too few
    // characters, hold no number or are empty, and one appears twice.
    const QStringList texts = {
        QStringLiteral("270.000 1800"),  QStringLiteral("  5.000 2345"),    QStringLiteral(" -1.000 2000"),
        QStringLiteral("  5.000  -50"),  QStringLiteral("  5.000   -5"),    QStringLiteral("  5.000   50"),
        QStringLiteral("  0.000 2000"),  QStringLiteral(" -0.000 2000"),    QStringLiteral("-99.999 2000"),
        QStringLiteral("1000.000 2000"), QStringLiteral("       12345678"), QStringLiteral("  abc   xyz"),
        QStringLiteral("  5.0002345"),   QStringLiteral("  7.500 02345"),   QStringLiteral(" 12.346-9999"),
        QStringLiteral("359.10099999"),  QStringLiteral("359.100123456"),   QStringLiteral(""),
        QStringLiteral("  5.000 2345"),
    };
    tentrylist list(texts);
    ASSERT_EQ(list.size(), texts.size());
    EXPECT_EQ(list.texts(), texts);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts.at(i).toStdString());
        EXPECT_EQ(list.angle(i), tradiilist::extractangle(texts.at(i)));
        EXPECT_EQ(list.value(i), tradiilist::extractradius(texts.at(i)));
        QString valuetext;
        list.appendvaluetext(i, valuetext);
        EXPECT_EQ(valuetext, texts.at(i).mid(7).trimmed());
    }
    QString joined;
    list.appendvaluetexts(0, list.size(), QLatin1Char(';'), joined);
    QStringList parts;
    for (const QString &t : texts)
        parts << t.mid(7).trimmed();
    EXPECT_EQ(joined, parts.join(QLatin1Char(';')));

    // Text order differs from number order because a blank sorts before a minus sign and a minus
    // sign before digits. At angle 5.000 the radii come out as -5, 50, -50, 2345, and a sort by
    // value would fail here.
    QStringList sorted = texts;
    sorted.sort();
    list.sort();
    EXPECT_TRUE(list.issorted());
    EXPECT_EQ(list.texts(), sorted);
    EXPECT_TRUE(list == sorted);
    EXPECT_FALSE(list == tentrylist(texts));
}

TEST(RadiiListEntryLists, NumbersGiveTheTextsOfTheFixedFormat)
{
    struct Case {
        double angle;
        int value;
    };
    // Some of these do not fit the fixed columns: 999.9996 rounds up to the eight characters
    // 1000.000, and 100000 and -10000 need six columns. For them the expected numbers come from
    // splitting the text after seven characters, not from the numbers put in.
    const Case cases[] = {{0, 0},          {0.0005, 2000},       {0.0015, 2000},   {359.9996, 1},
                          {-0.0001, 2000}, {-0.5, -9999},        {999.999, 99999}, {999.9996, 1},
                          {1234.5, 2000},  {5, 100000},          {5, -10000},      {5, 2147483647},
                          {-100.25, 2000}, {std::nan(""), 2000}, {1e12, 3},        {2.8125, 2345}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.value);
        const QString text = tradiilist::combineangleradius(c.angle, c.value);
        tentrylist list;
        list.add(c.angle, c.value);
        // A second, ordinary entry stands behind the one being rewritten. The check at the end of
        // the case shows that changes to its neighbour never reached it.
        list.add(0, 1);
        EXPECT_EQ(list.at(0), text);
        EXPECT_EQ(list.angle(0), tradiilist::extractangle(text));
        EXPECT_EQ(list.value(0), tradiilist::extractradius(text));
        // A new value keeps the angle text, as a text written over from the eighth character would.
        for (int v : {-9999, -1, 0, 2500, 99999, 100000, -10000}) {
            list.setvalue(0, v);
            EXPECT_EQ(list.at(0), text.left(7) + QStringLiteral("%1").arg(v, 5));
            tentrylist copy;
            // addlike takes the angle text from an entry of another list, so an unusual text has
            // to be carried into a list that has not seen it before.
            copy.addlike(list, 0, v + 1);
            EXPECT_EQ(copy.at(0), text.left(7) + QStringLiteral("%1").arg(v + 1, 5));
        }
        EXPECT_EQ(list.at(1), QStringLiteral("  0.000    1"));
    }
}

TEST(RadiiListEntryLists, EditingTexts)
{
    tentrylist list;
    for (int i = 0; i < 4; ++i)
        list.add(i * 90.0, 2000 + i);
    list.settext(1, QStringLiteral("odd text"));
    list.prepend(QStringLiteral(" 45.000 1999"));
    // By now the list holds 45, 0, the odd text, 180 and 270, so index 3 removes the entry at 180
    // degrees with 2002.
    list.removeAt(3);
    list << QStringLiteral("  1.000 1000");
    EXPECT_TRUE(list == (QStringList{QStringLiteral(" 45.000 1999"), QStringLiteral("  0.000 2000"),
                                     QStringLiteral("odd text"), QStringLiteral("270.000 2003"),
                                     QStringLiteral("  1.000 1000")}));
    // The first seven characters stay and the value follows them, which overwrites the final t of
    // the odd text.
    list.setvalue(2, 2100);
    EXPECT_EQ(list.at(2), QStringLiteral("odd tex 2100"));
    // Texts edited over and over, next to other kept texts, stay each their own.
    list.append(QStringLiteral("second odd"));
    // Two entries with odd texts change in turn, so each pass gives both a chance to disturb the
    // other. Values from 100000 up fill six columns and follow the seven kept characters without a
    // blank.
    for (int v = 100000; v < 100010; ++v) {
        list.setvalue(2, v);
        list.settext(5, QStringLiteral("odd %1").arg(v));
    }
    EXPECT_EQ(list.at(2), QStringLiteral("odd tex100009"));
    EXPECT_EQ(list.at(5), QStringLiteral("odd 100009"));
    // Entry 2 goes back to an ordinary text, which must be read as numbers again and must leave
    // the odd text of entry 5 untouched.
    list.settext(2, QStringLiteral(" 10.000 2000"));
    EXPECT_EQ(list.at(5), QStringLiteral("odd 100009"));
    EXPECT_EQ(list.value(2), 2000);
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list == tentrylist());
}
