/*
 * Lens arithmetic on integers: powers and prisms are in hundredths of a dioptre, indexes are
 * refractive index x 1000, angles are mostly whole degrees and lengths mostly hundredths of a
 * millimetre. Surface sag feeds the diameter and blank curve calculations. Prism code moves
 * between two forms, an amount with a base angle and a pair of IN/OUT and UP/DOWN parts, and
 * prismbaseangle is where parts become an angle again. The remaining functions convert PDs,
 * segment heights, curves and frame type codes. The one piece of shared state is sagerror, which
 * each sag calculation overwrites.
 */
#include "tracedata/optics.h"

#include "foundation/conversions.h"

#include <QLatin1String>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

// Describes the latest sag calculation, so read it straight after the call. maxdiaatangle and
// blankbackpower change it too, through calcsag.
bool sagerror = false;

namespace
{

constexpr double kDegree = std::numbers::pi / 180.0;

// Nearest integer, halves to the even neighbour; false (and 0) when the value is not finite or
// does not fit an int.
bool roundtoint(double value, int &result)
{
    // A NaN fails the comparison and reaches nearbyint, which keeps it, so the finite test below
    // rejects it. The range test must precede the cast, because converting an out-of-range double
    // to int is undefined.
    const double r = std::fabs(value) < 4.0e9 ? nearesteven(value) : std::nearbyint(value);
    if (!std::isfinite(r) || r < static_cast<double>(INT_MIN) || r > static_cast<double>(INT_MAX)) {
        result = 0;
        return false;
    }
    result = static_cast<int>(r);
    return true;
}

// Drops the failure flag: a result that does not fit becomes 0. calcsagwithradius calls roundtoint
// directly because it has to report that case.
int roundint(double value)
{
    int result = 0;
    roundtoint(value, result);
    return result;
}

// Box depth: millimetres when below 100.
int boxdepthhundredths(int boxdepth)
{
    return boxdepth < 100 ? boxdepth * 100 : boxdepth;
}

} // namespace

int calcsag(int power, int diameter, int index, int asphericity)
{
    sagerror = false;
    // A flat surface has no finite radius, so it is answered before sagradius is called.
    if (power == 0) {
        return 0;
    }
    return calcsagwithradius(sagradius(power, index), power, diameter, asphericity);
}

int calcsagwithradius(double radius, int power, int diameter, int asphericity)
{
    sagerror = false;
    const double r = radius; // surface radius in mm
    const double d = diameter / 100.0;
    double k = asphericity == 100 ? 1.0 : asphericity / 100.0; // a spherical surface needs no division
    if (asphericity != 0 && asphericity != 100) {
        const double f = power >= 350 ? 600.0 : 800.0;
        // Averages the given asphericity with a factor that falls as the diameter grows past 32
        // mm. For asphericity 80, power 400 and 62 mm: (0.80 + 0.95) / 2 = 0.875.
        k = (k + (1.0 - (d - 32.0) / f)) / 2.0;
    }
    const double h = r * r - k * d * d / 4.0;
    double root = 0.0;
    // The half diameter reaches beyond the surface. The root stays 0, so the returned sag is the
    // radius itself and sagerror is what marks it as unusable.
    if (h < 0) {
        sagerror = true;
    } else {
        root = std::sqrt(h);
    }
    // Below power 1 the root is added, so a negative radius gives a small negative sag. Radius 100
    // mm, diameter 6000, asphericity 100: 100 - sqrt(9100) = 4.606 mm, returned as 461.
    const double sag = power >= 1 ? r - root : r + root;
    int result = 0;
    if (!roundtoint(sag * 100.0, result)) {
        sagerror = true;
        return 0;
    }
    return result;
}

// Reduces a diameter in whole millimetres for directions in the lower half of the lens, where part
// of the addition steepens the surface. Other angles, and diameters that would overflow when
// multiplied by 100, come back unchanged.
int maxdiaatangle(int diameter, int power, int add, int weight, int angle)
{
    if (angle < 180 || angle >= 360 || diameter < 1 || diameter > INT_MAX / 100) {
        return diameter;
    }
    // The share of the addition peaks at 270 degrees and falls to 0 at 180. With weight 0, taken
    // as 50, and add 200, the extra power is 100 at 270 and 50 at 225.
    const int w = roundint((90 - std::abs(angle - 270)) * (weight == 0 ? 50 : weight) / 90.0);
    const int extra = roundint(static_cast<double>(add) * w / 100.0);
    // The limit is the sag without the addition at the full diameter plus 2 mm, and it stays fixed
    // while the loop shrinks the diameter.
    const int limit = calcsag(power, diameter * 100, 1498, 100) + 200;
    if (calcsag(power + extra, diameter * 100, 1498, 100) <= limit) {
        return diameter;
    }
    // A minus lens whose sag never falls below the limit would be lowered for ever; 1 mm is the
    // last diameter tried.
    int d = diameter - 1;
    while (d > 1 && calcsag(power + extra, d * 100, 1498, 100) >= limit) {
        --d;
    }
    return d;
}

int blankbackpower(int index, int diameter, int power, int t1, int t2, int asphericity)
{
    if (t1 == 0 || t2 == 0) {
        return 0;
    }
    const int dia = diameter < 100 ? diameter * 100 : diameter;
    const double h = dia / 2.0;
    // Sag of the back surface, which holds with t1 as centre and t2 as edge thickness. For power
    // 0, diameter 60, index 1500, t1 200 and t2 661 it is 461, the radius about 9992, and the
    // result -500.
    double s = static_cast<double>(calcsag(power, dia, index, asphericity)) + t2 - t1;
    if (s == 0) {
        // Avoids dividing by zero; a sag of 0.01 mm is flat enough that the power normally rounds
        // to 0.
        s = 1;
    }
    const double radius = (s * s + h * h) / (2.0 * s);
    const double b = (index - 1000) / radius * 10000.0;
    return -10 * roundint(b / 10.0);
}

// Rewrites the prescription in the wanted cylinder sign; any form but '-', 'M' or 'N' means plus.
// Sphere 200, cylinder 100, axis 120 in minus form becomes 300, -100, 30. An axis from 1 to 180
// stays in that range.
void transposecyl(int &sphere, int &cylinder, int &axis, char form)
{
    if (cylinder == 0) {
        return;
    }
    const bool minusform = form == '-' || form == 'M' || form == 'N';
    if (minusform ? cylinder <= 0 : cylinder >= 0) {
        return;
    }
    sphere += cylinder;
    cylinder = -cylinder;
    axis = axis + 90 > 180 ? axis - 90 : axis + 90;
}

// The sine squared rule: nothing along the axis, the full cylinder 90 degrees from it. Cylinder
// 200 at 30 degrees from its axis gives 50.
int cylpoweratangle(int cylinder, int axis, int meridian)
{
    const double s = std::sin((meridian - axis) * kDegree);
    return roundint(cylinder * s * s);
}

int prismthickness(int prism, int length, int index)
{
    const double n1 = index / 1000.0 - 1.0;
    if (n1 == 0) {
        return 0;
    }
    // With length in millimetres this is half the thickness difference across it, in hundredths:
    // prism 200, length 60, index 1500 gives 120.
    return roundint(prism * 0.005 * length / n1);
}

// Positive hpart means base IN and positive vpart base UP. Parts of 2 or less count as zero, and
// if both do the angle is 90.
int prismbaseangle(int eyecode, double vpart, double hpart)
{
    const double v = std::abs(vpart) <= 2 ? 0.0 : vpart;
    const double h = std::abs(hpart) <= 2 ? 0.0 : hpart;
    int angle;
    if (h == 0) {
        angle = v >= 0 ? 90 : 270;
    } else if (v == 0) {
        angle = h >= 0 ? 0 : 180;
    } else {
        angle = roundint(std::atan(v / h) / kDegree);
        // Nearly horizontal prisms round to 0 or 180 and must skip the half turn for negative v,
        // or the result would be 360 or point the opposite way.
        if (angle == 0 && h < 0) {
            angle = 180;
        }
        if (angle < 0) {
            angle += 180;
        }
        if (angle != 0 && angle != 180 && v < 0) {
            angle += 180;
        }
    }
    if (eyecode == 1) {
        // Mirrors the angle for eye 1, since IN lies on the other side: 0 becomes 180, while 90
        // and 270 stay.
        angle = 540 - angle;
        if (angle >= 360) {
            angle -= 360;
        }
    }
    return angle;
}

void decentrationprism(int hdecentration, int vdecentration, int sphere, int eyeflag, int cylinder, int axis,
                       int &prism, int &baseangle)
{
    const double h = hdecentration / 10.0;
    const double v = vdecentration / 10.0;
    const double s = sphere / 100.0;
    const double c = cylinder / 100.0;
    const double t = (eyeflag == 0 ? 180 - axis : axis) * kDegree;
    // Part of the decentration along the cylinder's power meridian, at right angles to its axis;
    // the cylinder adds prism in that direction alone. The sphere follows Prentice's rule: 5 mm
    // (500) at sphere 200 gives prism 100.
    const double along = v * std::cos(t) + h * std::sin(t);
    const double hpart = s * h + c * std::sin(t) * along;
    const double vpart = s * v + c * std::cos(t) * along;
    prism = roundint(std::sqrt(hpart * hpart + vpart * vpart));
    baseangle = prismbaseangle(eyeflag, vpart, hpart);
}

int prismdirtoangle(const QString &direction, int eyecode)
{
    if (direction == QLatin1String("UP")) {
        return 90;
    }
    if (direction == QLatin1String("DOWN")) {
        return 270;
    }
    if (direction == QLatin1String("IN")) {
        return eyecode == 1 ? 180 : 0;
    }
    if (direction == QLatin1String("OUT")) {
        return eyecode == 1 ? 0 : 180;
    }
    // Matching is exact and upper case; any other text gives -1, which callers must test for.
    return -1;
}

void swapprismparts(int &prism1, QString &direction1, int &prism2, QString &direction2)
{
    std::swap(prism1, prism2);
    std::swap(direction1, direction2);
}

void compoundprism(int hprism, int eyecode, const QString &vdirection, const QString &hdirection, int vprism,
                   int &prism, int &baseangle)
{
    QString h = hdirection.toUpper();
    QString v = vdirection.toUpper();
    int hp = hprism;
    int vp = vprism;
    // Accepts the two prisms in either order: a vertical direction in the horizontal slot, or the
    // reverse, swaps amount and direction together.
    if (h == QLatin1String("UP") || h == QLatin1String("DOWN")) {
        swapprismparts(hp, h, vp, v);
    }
    if (v == QLatin1String("IN") || v == QLatin1String("OUT")) {
        swapprismparts(hp, h, vp, v);
    }
    const double hs = (h == QLatin1String("OUT") || h == QLatin1String("O")) ? -double(hp) : double(hp);
    const double vs = (v == QLatin1String("DOWN") || v == QLatin1String("D")) ? -double(vp) : double(vp);
    prism = roundint(std::sqrt(hs * hs + vs * vs));
    baseangle = prismbaseangle(eyecode, vs, hs);
}

void resolveprism(int eyecode, int prism, int baseangle, int step, QString &vdirection, QString &hdirection,
                  int &vprism, int &hprism)
{
    int hp = roundint(std::cos(baseangle * kDegree) * prism);
    if (eyecode == 1) {
        hp = -hp;
    }
    int vp = roundint(std::sin(baseangle * kDegree) * prism);
    // The direction carries the sign, so the amounts can be returned as absolute values. A zero
    // part reads IN or UP.
    hdirection = hp < 0 ? QStringLiteral("OUT") : QStringLiteral("IN");
    vdirection = vp < 0 ? QStringLiteral("DOWN") : QStringLiteral("UP");
    hp = std::abs(hp);
    vp = std::abs(vp);
    if (step > 0) {
        // Rounds each part to a multiple of step: prism 200 at 45 degrees has parts of 141, which
        // step 25 turns into 150.
        hp = roundint(static_cast<double>(hp) / step) * step;
        vp = roundint(static_cast<double>(vp) / step) * step;
    }
    hprism = hp;
    vprism = vp;
}

void combineprisms(int eyecode, int &prism, int &baseangle, char operation, int baseangle2, int prism2)
{
    if (prism2 == 0) {
        return;
    }
    if (prism == 0) {
        prism = prism2;
        baseangle = baseangle2;
        return;
    }
    QString v1dir, h1dir, v2dir, h2dir;
    int v1 = 0, h1 = 0, v2 = 0, h2 = 0;
    resolveprism(eyecode, prism, baseangle, 1, v1dir, h1dir, v1, h1);
    resolveprism(eyecode, prism2, baseangle2, 1, v2dir, h2dir, v2, h2);
    // Puts back the sign that resolveprism moved into the direction text, so that the parts can be
    // added or subtracted. 300 at 0 plus 400 at 90 gives 500 at 53.
    auto signedpart = [](int part, const QString &dir, const char *negative) {
        return dir == QLatin1String(negative) ? -part : part;
    };
    h1 = signedpart(h1, h1dir, "OUT");
    h2 = signedpart(h2, h2dir, "OUT");
    v1 = signedpart(v1, v1dir, "DOWN");
    v2 = signedpart(v2, v2dir, "DOWN");
    const bool add = operation == '+' || operation == 'A';
    const int h = add ? h1 + h2 : h1 - h2;
    const int v = add ? v1 + v2 : v1 - v2;
    compoundprism(std::abs(h), eyecode, v < 0 ? QStringLiteral("DOWN") : QStringLiteral("UP"),
                  h < 0 ? QStringLiteral("OUT") : QStringLiteral("IN"), std::abs(v), prism, baseangle);
}

int prismapexangle(int prism, int index)
{
    // The prism's deviation gives the apex angle through tan A = sin D / (n - cos D), in
    // hundredths of a degree: prism 200 at index 1500 gives 229.
    const double deviation = std::atan(prism / 10000.0);
    const double denominator = index / 1000.0 - std::cos(deviation);
    if (denominator == 0) {
        return 0;
    }
    return roundint(std::atan(std::sin(deviation) / denominator) / kDegree * 100.0);
}

int calcrotateup(int segmentsize, int voffset, int inset)
{
    const int half = segmentsize / 2;
    if (half == 0) {
        return 0;
    }
    // The segment size is in whole millimetres, the offsets in hundredths. Size 28 with inset 200
    // and no vertical offset gives 1414 - 1400 = 14.
    const double r = half * 100.0 - voffset;
    return roundint(std::sqrt(r * r + static_cast<double>(inset) * inset)) - roundint(r);
}

// The size of pd tells its kind: below 1500 it is already a decentration, up to 4500 a PD for one
// eye, above that for both. With frame PD 7000, both 3200 and 6400 give 300.
int pdtodecentration(int pd, int framepd)
{
    if (pd < 1500) {
        return pd;
    }
    if (pd > 4500) {
        return (framepd - pd) / 2;
    }
    return (framepd - 2 * pd) / 2;
}

int monocularpd(int pd)
{
    if (pd <= 4500) {
        return pd;
    }
    // Cuts the PD to whole millimetres before halving, so 6480 gives 3200; monocularpdfromframe
    // rounds instead and gives 3250.
    return (pd / 100 * 100) / 2;
}

int monocularpdfromframe(int pd, int framepd)
{
    if (framepd == 0) {
        return monocularpd(pd);
    }
    const int frame = framepd < 100 ? framepd * 100 : framepd;
    if (pd < 1500) {
        return frame / 2 - pd;
    }
    if (pd <= 4500) {
        return pd;
    }
    return roundint(pd / 100.0) * 50;
}

QChar digittochar(int digit)
{
    const int code = '0' + digit;
    if (code < 0 || code > 0xFFFF) {
        return QLatin1Char('0');
    }
    return QChar(static_cast<char16_t>(code));
}

// Direction '1' is measured up from the datum line, '2' down from it, '3' up from the lower box
// edge, '4' down from the upper one, and '0' is the datum itself. With depth 40, height 300 gives
// 1700 for '2' and 3700 for '4'.
int htfromlowerbox(int height, char direction, int boxdepth)
{
    const int b = boxdepthhundredths(boxdepth);
    const int half = b / 2;
    switch (direction) {
    case '0':
        return half;
    case '2':
        return half - height;
    case '3':
        return height;
    case '4':
        return b - height;
    default: // '1' and any other
        return half + height;
    }
}

int htabovedatum(int height, char direction, int boxdepth)
{
    const int half = boxdepthhundredths(boxdepth) / 2;
    switch (direction) {
    case '0':
        return 0;
    case '2':
        return -height;
    case '3':
        return height - half;
    case '4':
        return half - height;
    default: // '1' and any other
        return height;
    }
}

int htbelowdatum(int height, char direction, int boxdepth)
{
    return -htabovedatum(height, direction, boxdepth);
}

// Takes y before x, the reverse of pointangle, and answers from 0 up to 360. The arctangent cannot
// tell opposite quadrants apart, so the sign of y decides: -1, -1 gives 45 + 180 = 225. The origin
// gives 90.
double pointanglereal(double y, double x)
{
    if (x == 0) {
        return y < 0 ? 270.0 : 90.0;
    }
    if (y == 0) {
        return x <= 0 ? 180.0 : 0.0;
    }
    const double a = std::atan(y / x) / kDegree;
    if (a > 0 && y > 0) {
        return a;
    }
    if (a >= 0 && y <= 0) {
        return a + 180.0;
    }
    if (a < 0 && y < 0) {
        return a + 360.0;
    }
    if (a < 0) {
        return a + 180.0;
    }
    return a;
}

double pointangle(int x, int y)
{
    return pointanglereal(y, x);
}

QString decimalcommatopoint(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char(','), QLatin1Char('.'));
    return result;
}

int powertostdindex(int power, int index, double &factor)
{
    if (index == 0 || index == 1000) {
        factor = 1.0;
        return power;
    }
    // Scales a power to index 1.498: 600 at index 1600 has factor 0.83 and becomes 498.
    factor = 498.0 / (index - 1000);
    return roundint(power * factor);
}

// Returns dioptres, not hundredths, hence the factor 100 in calcbackcurves. Power 600 through 5 mm
// (500) at the standard index gives about 6.12.
double compensatedpower(int power, int thickness, int index, bool stdindex)
{
    const double f = power / 100.0;
    const double t = thickness / 100000.0; // metres
    const double n = stdindex ? 1.498 : index / 1000.0;
    if (n == 0) {
        return f;
    }
    const double denominator = 1.0 - t * f / n;
    if (denominator == 0) {
        return f;
    }
    return f / denominator;
}

int calcbackcurves(int power, int thickness, int index, bool stdindex, double factor, int cylinder,
                   int sphere, int &curveb, int &curvea)
{
    curveb = roundint((sphere - compensatedpower(power, thickness, index, stdindex) * 100.0) * factor);
    curvea = roundint(factor * cylinder) + curveb;
    return curvea;
}

int standardfrontcurve(int sphere, int cylinder, int axis)
{
    int s = sphere;
    // Minus form makes s the stronger meridian, which picks the curve: sphere 0 with cylinder 100
    // is looked up as 100 and gives 600, not 450. The arguments are copies, so the caller's values
    // stay.
    transposecyl(s, cylinder, axis, '-');
    if (s > 1250) {
        return s + 50;
    }
    struct band {
        int from; // lowest sphere of the band
        int curve;
    };
    static constexpr band bands[] = {{1150, 1300}, {1050, 1200}, {925, 1100}, {800, 1000}, {700, 900},
                                     {600, 800},   {450, 700},   {75, 600},   {-200, 450}, {-350, 400},
                                     {-500, 300},  {-600, 200},  {-750, 150}};
    // The first match wins, so the bands must stay in descending order.
    for (const band &b : bands) {
        if (s >= b.from) {
            return b.curve;
        }
    }
    return 1;
}

int legacybasecurve(int basecurve)
{
    struct step {
        int from;
        int curve;
    };
    static constexpr step steps[] = {{1926, 2000}, {1726, 1800}, {1526, 1600}, {1326, 1400}, {1126, 1200},
                                     {926, 1025},  {726, 825},   {526, 625},   {326, 425},   {151, 200}};
    for (const step &s : steps) {
        if (basecurve >= s.from) {
            return s.curve;
        }
    }
    return 50;
}

QString lensformtoltyp(int lensform)
{
    switch (lensform) {
    case 1:
        return QStringLiteral("SV");
    case 2:
        return QStringLiteral("BI");
    case 3:
        return QStringLiteral("EX");
    case 4:
    case 5:
        return QStringLiteral("PR");
    default:
        return QString();
    }
}

int lensmaterialtype(int index, char material)
{
    if (material == 'G' || material == 'M') {
        return 3;
    }
    if (index >= 1585 && index <= 1591) {
        return 2;
    }
    // Must come before the 1540 test, which would otherwise take this range as type 1.
    if (index >= 1521 && index <= 1536) {
        return 6;
    }
    return index <= 1540 ? 1 : 5;
}

int labframetype(int ftyp, int etyp, const QString &frametypecode)
{
    // A blank text is no number: the frame type then comes from FTYP and ETYP.
    const QString code = frametypecode.trimmed();
    if (isnumberstrnonempty(code)) {
        return strtointsafe(code);
    }
    if (ftyp == 3) {
        return etyp == 3 ? 2 : 3;
    }
    return ftyp == 2 ? 1 : 0;
}

// Undoes labframetype's FTYP/ETYP mapping for types 0 to 3 and folds 4 to 8 onto the same pairs.
// An unknown type leaves both outputs untouched, so callers must set them first.
void frametypetovca(int frametype, int &ftyp, int &etyp)
{
    switch (frametype) {
    case 0:
    case 6:
        ftyp = 1;
        etyp = 1;
        break;
    case 1:
    case 5:
    case 7:
        ftyp = 2;
        etyp = 1;
        break;
    case 2:
    case 4:
        ftyp = 3;
        etyp = 3;
        break;
    case 3:
    case 8:
        ftyp = 3;
        etyp = 2;
        break;
    default:
        break;
    }
}
