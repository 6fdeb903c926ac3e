/*
 * Checks the lens calculations against values worked out by hand. Most quantities go in and come
 * out as whole numbers in hundredths (500 is 5.00 D or 5 mm), the refractive index in thousandths
 * and angles in degrees, so many expectations also pin down the rounding. The functions are called
 * freely in any order; the one piece of shared state seen here is the flag sagerror, which belongs
 * to the latest calcsag call. Several functions answer through reference arguments, and some of
 * these are inputs too, which is why the tests set them again between calls.
 */
#include "tracedata/optics.h"

#include <gtest/gtest.h>

TEST(optics, sags)
{
    // r = 498 / 5 = 99.6 mm; sag = 99.6 - sqrt(99.6^2 - 30^2) = 4.6255 mm.
    EXPECT_EQ(calcsag(500, 6000, 1498, 100), 463);
    EXPECT_FALSE(sagerror);
    // The sign of the power carries over to the sag, with the same size.
    EXPECT_EQ(calcsag(-500, 6000, 1498, 100), -463);
    // Zero power has no finite radius, so it must give a flat 0 rather than a division by zero.
    EXPECT_EQ(calcsag(0, 6000, 1498, 100), 0);
    // Aspheric: k = mean(0.5, 1 - (60 - 32) / 600) = 0.72667; sag = 99.6 - sqrt(9920.16 - 654) = 3.34 mm.
    EXPECT_EQ(calcsag(500, 6000, 1498, 50), 334);

    // r = 24.9 mm is smaller than the half diameter: the root counts 0 and the flag is set.
    EXPECT_EQ(calcsag(2000, 6000, 1498, 100), 2490);
    EXPECT_TRUE(sagerror);
    // Called only for its effect on the flag; the result is not needed.
    calcsag(500, 6000, 1498, 100);
    EXPECT_FALSE(sagerror); // cleared by every call
}

TEST(optics, diametersandbackpower)
{
    // Power 5.00, add 3.00 fully reached at 270 degrees: 8.00 D must stay within 2 mm of the
    // 5.00 D sag at 70 mm (6.35 mm + 2): 62 mm gives 8.27 mm, 63 mm gives 8.56 mm.
    EXPECT_EQ(maxdiaatangle(70, 500, 300, 100, 270), 62);
    EXPECT_EQ(maxdiaatangle(70, 500, 300, 0, 270), 69); // weight 0 counts as 50
    // With add 1.00 the 6.00 D sag at 70 mm is 7.74 mm, inside the 8.35 mm limit, so the full
    // diameter stays.
    EXPECT_EQ(maxdiaatangle(70, 500, 100, 100, 270), 70);
    // At 179 and at 360 degrees the add does not reduce the diameter, though the same lens drops
    // to 62 at 270.
    EXPECT_EQ(maxdiaatangle(70, 500, 300, 100, 179), 70);
    EXPECT_EQ(maxdiaatangle(70, 500, 300, 100, 360), 70);
    // A minus lens never gets below the limit; the search ends at 1 mm instead of going negative.
    EXPECT_EQ(maxdiaatangle(70, -1000, 350, 100, 270), 1);

    // Sag 5.61 + 3.00 - 1.00 = 7.61 mm over a 30 mm half diameter: R = 62.94 mm, 7.91 D -> -7.90.
    EXPECT_EQ(blankbackpower(1498, 60, 600, 100, 300, 100), -790);
    // The diameter may be given in millimetres or in hundredths; 60 and 6000 mean the same.
    EXPECT_EQ(blankbackpower(1498, 6000, 600, 100, 300, 100), -790);
    EXPECT_EQ(blankbackpower(1498, 60, 600, 0, 300, 100), 0);
}

TEST(optics, cylinders)
{
    int s = 100, c = 50, a = 170;
    // Works in place: the sphere takes up the cylinder (100 + 50), the cylinder changes sign and
    // the axis turns by 90, kept within 180: 170 + 90 - 180 = 80.
    transposecyl(s, c, a, '-');
    EXPECT_EQ((std::array{s, c, a}), (std::array{150, -50, 80}));
    s = 100, c = 50, a = 170;
    // The cylinder already has the wanted sign, so nothing may change.
    transposecyl(s, c, a, '+');
    EXPECT_EQ((std::array{s, c, a}), (std::array{100, 50, 170}));
    s = 150, c = -50, a = 80;
    // P asks for plus just as + does, and it undoes the first transposition.
    transposecyl(s, c, a, 'P');
    EXPECT_EQ((std::array{s, c, a}), (std::array{100, 50, 170}));

    // The cylinder has full power across its axis and none along it; halfway, at 45 degrees, half
    // of it is left.
    EXPECT_EQ(cylpoweratangle(200, 90, 0), 200);
    EXPECT_EQ(cylpoweratangle(200, 90, 90), 0);
    EXPECT_EQ(cylpoweratangle(200, 0, 45), 100);
}

TEST(optics, prisms)
{
    EXPECT_EQ(prismthickness(200, 5000, 1500), 10000);
    // An index of 1000 makes n - 1 zero; the answer is 0 instead of a division by it.
    EXPECT_EQ(prismthickness(200, 5000, 1000), 0);

    // Prentice: 5.00 D decentred 5 mm gives 2.50 prism, base in (0).
    int prism = 0, angle = -1;
    decentrationprism(500, 0, 500, 0, 0, 0, prism, angle);
    EXPECT_EQ(prism, 250);
    EXPECT_EQ(angle, 0);
    // A cylinder at axis 90 acts horizontally; eye 1 mirrors the base to 180.
    decentrationprism(500, 0, 0, 1, 200, 90, prism, angle);
    EXPECT_EQ(prism, 100);
    EXPECT_EQ(angle, 180);

    // Positive v is up. Positive h points to 0 for eye 0 and to 180 for eye 1. A v of 2 against
    // 100 is ignored: the exact angle would be about 179, but 180 is expected. No prism at all
    // gives 90.
    struct basecase {
        int eye;
        double v, h;
        int angle;
    } const bases[] = {{0, 100, 100, 45},  {0, 100, -100, 135}, {0, -100, -100, 225}, {0, -100, 100, 315},
                       {0, 2, -100, 180},  {0, 0, 0, 90},       {0, -50, 0, 270},     {1, 0, 100, 180},
                       {1, 100, 100, 135}, {1, 0, -100, 0}};
    for (const basecase &b : bases) {
        SCOPED_TRACE(testing::Message() << b.eye << " " << b.v << " " << b.h);
        EXPECT_EQ(prismbaseangle(b.eye, b.v, b.h), b.angle);
    }

    EXPECT_EQ(prismdirtoangle(QStringLiteral("IN"), 1), 180);
    EXPECT_EQ(prismdirtoangle(QStringLiteral("IN"), 0), 0);
    EXPECT_EQ(prismdirtoangle(QStringLiteral("OUT"), 1), 0);
    EXPECT_EQ(prismdirtoangle(QStringLiteral("DOWN"), 1), 270);
    // Directions are matched in upper case here, whereas compoundprism below also takes lower case
    // and single letters.
    EXPECT_EQ(prismdirtoangle(QStringLiteral("up"), 0), -1);

    QString vd, hd;
    int vp = 0, hp = 0;
    resolveprism(0, 200, 45, 25, vd, hd, vp, hp); // 141.4 each, to steps of 25
    EXPECT_EQ(vd, QStringLiteral("UP"));
    EXPECT_EQ(hd, QStringLiteral("IN"));
    EXPECT_EQ(vp, 150);
    EXPECT_EQ(hp, 150);
    // Step 0 means no rounding to steps.
    resolveprism(1, 300, 180, 0, vd, hd, vp, hp);
    EXPECT_EQ(hd, QStringLiteral("IN"));
    EXPECT_EQ(hp, 300);
    EXPECT_EQ(vp, 0);
    resolveprism(0, 300, 233, 1, vd, hd, vp, hp);
    EXPECT_EQ(vd, QStringLiteral("DOWN"));
    EXPECT_EQ(hd, QStringLiteral("OUT"));

    // The first amount belongs to the second direction and the last amount to the first: 3.00 out
    // and 4.00 down give 5.00 at 180 + 53.13 degrees, rounded to 233.
    compoundprism(300, 0, QStringLiteral("down"), QStringLiteral("out"), 400, prism, angle);
    EXPECT_EQ(prism, 500);
    EXPECT_EQ(angle, 233);
    compoundprism(400, 0, QStringLiteral("OUT"), QStringLiteral("DOWN"), 300, prism, angle); // given swapped
    EXPECT_EQ(prism, 500);
    EXPECT_EQ(angle, 233);
    compoundprism(300, 0, QStringLiteral("D"), QStringLiteral("O"), 400, prism, angle);
    EXPECT_EQ(angle, 233);

    prism = 300, angle = 0;
    // The result replaces the first prism, so both variables are set anew before each call. 3.00
    // at 0 plus 4.00 at 90 is 5.00 at 53; subtracting gives 360 - 53 = 307.
    combineprisms(0, prism, angle, '+', 90, 400);
    EXPECT_EQ(prism, 500);
    EXPECT_EQ(angle, 53);
    prism = 300, angle = 0;
    combineprisms(0, prism, angle, '-', 90, 400);
    EXPECT_EQ(prism, 500);
    EXPECT_EQ(angle, 307);
    prism = 300, angle = 0;
    combineprisms(0, prism, angle, 'A', 90, 0);
    EXPECT_EQ(prism, 300);
    EXPECT_EQ(angle, 0);
    prism = 0, angle = 0;
    combineprisms(0, prism, angle, 'A', 90, 400);
    EXPECT_EQ(prism, 400);
    EXPECT_EQ(angle, 90);

    EXPECT_EQ(prismapexangle(1000, 1500), 1115); // 10 prism in 1.5: 11.15 degrees
}

TEST(optics, pdandheights)
{
    // Half the frame distance less the monocular PD: 3500 - 3200 = 300. A value as large as 6400
    // counts as binocular and is halved first; one as small as 250 is taken to be a decentration
    // already.
    EXPECT_EQ(pdtodecentration(3200, 7000), 300);
    EXPECT_EQ(pdtodecentration(6400, 7000), 300);
    EXPECT_EQ(pdtodecentration(250, 7000), 250);
    EXPECT_EQ(pdtodecentration(3201, 7000), 299); // truncated

    EXPECT_EQ(monocularpd(6450), 3200);
    EXPECT_EQ(monocularpd(4500), 4500);
    EXPECT_EQ(monocularpd(1000), 1000);

    // Halves go to the even number: 63.5 and 64.5 both become 64, 65.5 becomes 66.
    EXPECT_EQ(monocularpdfromframe(6350, 70), 3200); // rounded(63.5) = 64, x 50
    EXPECT_EQ(monocularpdfromframe(6550, 70), 3300); // rounded(65.5) = 66
    // A small value is read as a decentration and turned back into a PD: 3500 - 1000 = 2500. The
    // frame distance may be in millimetres or hundredths.
    EXPECT_EQ(monocularpdfromframe(1000, 70), 2500);
    EXPECT_EQ(monocularpdfromframe(1000, 7000), 2500);
    EXPECT_EQ(monocularpdfromframe(3100, 70), 3100);
    EXPECT_EQ(monocularpdfromframe(6450, 0), 3200);

    EXPECT_EQ(calcrotateup(28, 500, 250), 34); // r = 900: sqrt(900^2 + 250^2) = 934.08
    EXPECT_EQ(calcrotateup(1, 500, 250), 0);

    // Box depth 40 mm (half 2000), height 3.00 mm.
    struct heightcase {
        // The code tells where the height is measured from: 1 is above the middle, 2 below it, 3
        // up from the lower edge and 4 down from the upper edge (4000 - 300 = 3700). 0 ignores the
        // height, and an unknown code acts like 1.
        char dir;
        int fromlower, above;
    } const heights[] = {{'0', 2000, 0},    {'1', 2300, 300},  {'2', 1700, -300},
                         {'3', 300, -1700}, {'4', 3700, 1700}, {'x', 2300, 300}};
    for (const heightcase &h : heights) {
        SCOPED_TRACE(h.dir);
        EXPECT_EQ(htfromlowerbox(300, h.dir, 40), h.fromlower);
        EXPECT_EQ(htfromlowerbox(300, h.dir, 4000), h.fromlower);
        EXPECT_EQ(htabovedatum(300, h.dir, 40), h.above);
        EXPECT_EQ(htbelowdatum(300, h.dir, 4000), -h.above);
    }
    EXPECT_EQ(htfromlowerbox(0, '0', 4001), 2000); // half truncated
}

TEST(optics, pointangles)
{
    // The two functions take their coordinates in opposite order, x first and y first. The origin
    // has no direction and counts as 90.
    struct anglecase {
        int x, y;
        double angle;
    } const cases[] = {{0, 0, 90}, {0, 5, 90},   {0, -5, 270},  {3, 0, 0},   {-3, 0, 180},
                       {1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}};
    for (const anglecase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_DOUBLE_EQ(pointangle(c.x, c.y), c.angle);
        EXPECT_DOUBLE_EQ(pointanglereal(c.y, c.x), c.angle);
    }
    EXPECT_NEAR(pointanglereal(1.0, std::sqrt(3.0)), 30.0, 1e-9);
}

TEST(optics, powersandcurves)
{
    double factor = 0;
    EXPECT_EQ(powertostdindex(600, 1600, factor), 498);
    EXPECT_DOUBLE_EQ(factor, 0.83);
    // Index 0 and index 1000 leave the power alone with factor 1.0, as there is no usable n - 1 to
    // divide by.
    EXPECT_EQ(powertostdindex(600, 0, factor), 600);
    EXPECT_DOUBLE_EQ(factor, 1.0);
    EXPECT_EQ(powertostdindex(600, 1000, factor), 600);

    // Takes hundredths but returns dioptres. The last argument puts 1.498 in place of the given
    // index.
    EXPECT_NEAR(compensatedpower(500, 500, 1500, false), 5.0 / (1.0 - 0.005 * 5.0 / 1.5), 1e-12);
    EXPECT_NEAR(compensatedpower(500, 500, 1500, true), 5.0 / (1.0 - 0.005 * 5.0 / 1.498), 1e-12);
    EXPECT_DOUBLE_EQ(compensatedpower(500, 500, 0, false), 5.0);

    int curveb = 0, curvea = 0;
    // The -2.00 cylinder goes on top of the first curve: -208.47 - 200 gives -408, which is also
    // the return value.
    EXPECT_EQ(calcbackcurves(500, 500, 1500, false, 1.0, -200, 300, curveb, curvea), -408);
    EXPECT_EQ(curveb, -208); // 300 - 508.47
    EXPECT_EQ(curvea, -408);

    // Neighbouring inputs pin the edges of the steps: 924 still gives 1000, 925 already 1100. The
    // last two rows show that the cylinder matters, since sphere 500 gets a steeper curve than
    // 650.
    struct curvecase {
        int sphere, cylinder, curve;
    } const fronts[] = {{75, -50, 600},  {-750, 0, 150},  {-751, 0, 1},   {1251, 0, 1301}, {1250, 0, 1300},
                        {1150, 0, 1300}, {1149, 0, 1200}, {925, 0, 1100}, {924, 0, 1000},  {74, 0, 450},
                        {-200, 0, 450},  {-201, 0, 400},  {-601, 0, 150}, {500, 200, 900}, {650, -200, 800}};
    for (const curvecase &c : fronts) {
        SCOPED_TRACE(testing::Message() << c.sphere << " " << c.cylinder);
        EXPECT_EQ(standardfrontcurve(c.sphere, c.cylinder, 90), c.curve);
    }

    // Here an edge belongs to the lower step, the other way round from standardfrontcurve: 925
    // gives 825 and only 926 gives 1025.
    const int legacy[][2] = {{2100, 2000}, {1926, 2000}, {1925, 1800}, {1126, 1200}, {1125, 1025},
                             {926, 1025},  {925, 825},   {326, 425},   {151, 200},   {150, 50}};
    for (const auto &l : legacy) {
        SCOPED_TRACE(l[0]);
        EXPECT_EQ(legacybasecurve(l[0]), l[1]);
    }
}

TEST(optics, vcacodes)
{
    // Indexed by the form. Forms 4 and 5 share PR, while 0 and 6 have no code and give an empty
    // string.
    const char *ltyp[] = {"", "SV", "BI", "EX", "PR", "PR", ""};
    for (int form = 0; form <= 6; ++form) {
        EXPECT_EQ(lensformtoltyp(form), QLatin1String(ltyp[form])) << form;
    }

    // G and M decide regardless of the index. With a blank letter the index does, and 1530 has a
    // type of its own between 1520 and 1540, which both give 1.
    EXPECT_EQ(lensmaterialtype(1600, 'G'), 3);
    EXPECT_EQ(lensmaterialtype(1500, 'M'), 3);
    EXPECT_EQ(lensmaterialtype(1586, ' '), 2);
    EXPECT_EQ(lensmaterialtype(1530, ' '), 6);
    EXPECT_EQ(lensmaterialtype(1520, ' '), 1);
    EXPECT_EQ(lensmaterialtype(1540, ' '), 1);
    EXPECT_EQ(lensmaterialtype(1541, ' '), 5);

    // A number in the text overrides the two codes, though 2.5 gives 0. Empty or blank text leaves
    // the choice to the codes.
    EXPECT_EQ(labframetype(1, 1, QStringLiteral("4")), 4);
    EXPECT_EQ(labframetype(3, 3, QStringLiteral("2.5")), 0);
    EXPECT_EQ(labframetype(3, 3, QString()), 2);
    EXPECT_EQ(labframetype(3, 3, QStringLiteral("  ")), 2);
    EXPECT_EQ(labframetype(3, 1, QStringLiteral("abc")), 3);
    EXPECT_EQ(labframetype(2, 0, QString()), 1);
    EXPECT_EQ(labframetype(1, 1, QString()), 0);

    const int vca[][3] = {{0, 1, 1}, {6, 1, 1}, {1, 2, 1}, {5, 2, 1}, {7, 2, 1}, {2, 3, 3},
                          {4, 3, 3}, {3, 3, 2}, {8, 3, 2}, {9, 9, 9}, {-1, 9, 9}};
    for (const auto &v : vca) {
        // Preset to 9, so the rows for 9 and -1 prove that an unknown frame type leaves both
        // outputs untouched.
        int ftyp = 9, etyp = 9;
        frametypetovca(v[0], ftyp, etyp);
        EXPECT_EQ(ftyp, v[1]) << v[0];
        EXPECT_EQ(etyp, v[2]) << v[0];
    }

    EXPECT_EQ(digittochar(7), QLatin1Char('7'));
    EXPECT_EQ(decimalcommatopoint(QStringLiteral("1,5,3")), QStringLiteral("1.5.3"));
}
