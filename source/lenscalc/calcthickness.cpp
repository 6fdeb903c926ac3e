// The thickness pass: for every point of the working outline the diameter through it, its minimum
// size, the power along its meridian, the sags and prism thickness there, the edge the point needs and
// the centre thickness that edge asks for. Also the edge rule, the round-blank outline, the add parts
// of the lens forms and the surface export.

#include "calcmath.h"
#include "calcsi.h"
#include "degrees.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "orderengine/codeconstants.h"
#include "platform/clock.h"
#include "tracedata/optics.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>

namespace
{

using calcmath::rnd;

QString h2(int v)
{
    return hundredthstostr(v);
}

// Twice the rounded distance; 1 to 3 hundredths over a whole millimetre fall back to it.
int diameterof(int x, int y)
{
    // The radius is rounded before it is doubled, so d is even. For x=3001, y=0 the radius is
    // 3001, d is 6002, and the 2 over the whole millimetre is dropped to give 6000; a d of 6004
    // stays as it is. The coordinates go to double before squaring so the squares can't overflow
    // an int.
    int d = 2 * rnd(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    const int over = d % 100;
    if (over >= 1 && over <= 3)
        d -= over;
    return d;
}

// What the centre log of the deciding point needs; its text is made only for that point.
struct pointnote {
    int angle = 0, power = 0, startpower = 0, f1 = 0, f2 = 0, sagf1 = 0;
    QChar addform;
    int addf1 = 0, addpower = 0;
    // In the fields that start at -1, that value means the step did not act on this point;
    // pointlines prints their lines from 0 upwards, so a stored 0 would still be shown.
    int execdia = -1;
    int thinner = -1;
    bool optimised = false;
    int outsiderequest = -1;
    int frameedge = -1;
    int asked = -1;
    int minedge = -1;
    // The increase is calcedge minus the required edge: what the smallest diameter and the minimum
    // centre added on top of e.
    int diamsu = 0, e = 0, increase = 0;
    bool lenticular = false;
    int bowldia = 0, bowlfsag = 0, bowlrsag = 0, carrier = 0, carriersag = 0;
    int fs = 0, bs = 0, D = 0, prismsub = 0, relangle = 0, prismcentsub = 0, subchange = 0, c = 0;
};

// Turns the note of the point with the thickest centre into log lines, in the order in which
// thicknesspass worked: power, add part, edge steps, sags, prism, centre. Optional steps print
// when their field was set, so a new field needs a default that reads as "did not happen".
QStringList pointlines(const pointnote &n)
{
    QStringList l;
    const QString at = QStringLiteral(" @ ") + inttostrsafe(n.angle);
    l << QStringLiteral("Thinnest edge at ") + inttostrsafe(n.angle);
    l << QStringLiteral("Power here is ") + h2(n.power) + QStringLiteral(" (Startpower= ") +
             h2(n.startpower) + QStringLiteral(") F1=") + h2(n.f1);
    // A null addform means that addpart changed nothing at this point, as for a point above the
    // line of an exec lens.
    if (!n.addform.isNull()) {
        const char *what = n.addform == QLatin1Char('4')   ? "Vari"
                           : n.addform == QLatin1Char('5') ? "Degr"
                                                           : "Exec";
        l << QString::fromLatin1(what) + QStringLiteral(" at angle ") + inttostrsafe(n.angle) +
                 QStringLiteral(" Front adjusted so F1=") + h2(n.addf1) + QStringLiteral(" Power to ") +
                 h2(n.addpower);
    }
    if (n.execdia >= 0)
        l << QStringLiteral("Exec inset so dia changed to ") + h2(n.execdia);
    if (n.thinner >= 0)
        l << QStringLiteral("Thinner Edge") + h2(n.thinner);
    if (n.optimised)
        l << QStringLiteral("Optimise Edge as subs to make thicker");
    if (n.outsiderequest >= 0)
        l << QStringLiteral("Outside request for edge of ") + h2(n.outsiderequest);
    if (n.frameedge >= 0)
        l << QStringLiteral("Edge set to frame edge") + h2(n.frameedge);
    if (n.asked >= 0)
        l << QStringLiteral("Set to Asked Edge") + h2(n.asked);
    if (n.minedge >= 0)
        l << QStringLiteral("Vessanor needs min. edge of ") + h2(n.minedge);
    l << QStringLiteral("Dia=") + h2(n.diamsu) + at;
    l << QStringLiteral("Required Edge = ") + h2(n.e);
    if (n.increase > 0)
        l << QStringLiteral("Increased by ") + h2(n.increase);
    if (n.lenticular)
        l << QStringLiteral("Bowl dia = ") + h2(n.bowldia) + QStringLiteral(" Bowl Front sag = ") +
                 h2(n.bowlfsag) + QStringLiteral(" Bowl Rear Sag = ") + h2(n.bowlrsag) +
                 QStringLiteral(" Carrier = ") + h2(n.carrier) + QStringLiteral(" Carrier Sag = ") +
                 h2(n.carriersag);
    l << QStringLiteral("Front sag=") + h2(n.fs) + QStringLiteral(" F1=") + h2(n.sagf1) +
             QStringLiteral(" D=") + h2(n.D);
    l << QStringLiteral("Back sag=") + h2(n.bs) + QStringLiteral(" F2=") + h2(n.f2) +
             QStringLiteral(" F2 is Power - F1");
    // The prism lines depend on the thickness at this point, so they can be missing although the
    // lens has prism.
    if (n.prismsub != 0) {
        l << QStringLiteral("Prism Sub=") + h2(n.prismsub) + QStringLiteral(" Relative Angle=") +
                 inttostrsafe(n.relangle);
        l << QStringLiteral("Prism Centresub=") + h2(n.prismcentsub);
    }
    l << QStringLiteral("Subs change=") + h2(n.subchange) +
             QStringLiteral(" is Front Sag + BackSag + Prism Centre - Prism Sub");
    l << QStringLiteral("Centre=") + h2(n.c) + at + QStringLiteral(" is Subs change + Required Edge");
    return l;
}

} // namespace

namespace
{

// The lens data's edge chart row of a diameter.
size_t edgechartrow(int Dia)
{
    // Rows are 5 mm apart from 50 mm, and a diameter falls to the row below it: 6740 gives 1740 /
    // 500 = 3, the 65 mm row. Below 5500 it is row 0, and from 9000 up it is row 8.
    return static_cast<size_t>(std::clamp((Dia - 5000) / 500, 0, 8));
}

// The edge chart column of a power: the power in quarter dioptres, nearest (a whole number of
// hundredths never falls halfway).
size_t edgechartcolumn(int Power)
{
    const long long p = Power;
    // Column 24 is zero power and the ends are -6.00 and +6.00 dioptres. A power of 130 gives 142
    // / 25 = 5 and column 29; -130 gives -5 and column 19. Negative powers are rounded on their
    // absolute value because integer division truncates towards zero. The wider type keeps 12 - p
    // from overflowing at the lowest int.
    const long long quarters = p >= 0 ? (p + 12) / 25 : -((12 - p) / 25);
    return static_cast<size_t>(std::clamp(quarters + 24, 0LL, 48LL));
}

} // namespace

int Tcalcsi::findedge(int Power, int Dia, int R) const
{
    // With lens data the chart decides alone and R is not read. Without it the steps below decide
    // and Dia is not read.
    if (Vessanordata)
        return Vessanordata->EdgeSubsChart[edgechartrow(Dia)][edgechartcolumn(Power)];
    // The tests run upwards and each upper bound belongs to its own step, so their order matters:
    // 75 gives 170 and 76 gives 150. Powers beyond 99 dioptres either way get 200. The index R
    // matters only from -9900 to 25.
    if (Power < -9900)
        return 200;
    if (Power <= -100)
        return R > 1530 ? 150 : 200;
    if (Power <= 25)
        return R > 1530 ? 180 : 200;
    if (Power <= 50)
        return 180;
    if (Power <= 75)
        return 170;
    if (Power <= 100)
        return 150;
    if (Power <= 125)
        return 130;
    if (Power <= 175)
        return 110;
    if (Power <= 250)
        return 90;
    if (Power <= 300)
        return 70;
    if (Power <= 350)
        return 50;
    if (Power <= 9900)
        return 30;
    return 200;
}

// Tells whether a lens of this power can be made with the given centre. On an exclusion result is
// left untouched; otherwise it holds the centre the power needs, also when the answer is false.
bool edgewithinlimits(int power, int cylinder, int &result, bool exclude1, bool exclude2, bool exclude3,
                      int allowance, int index, int centre, int diamm)
{
    if (exclude1 || exclude2 || exclude3)
        return false;
    // A plus cylinder is added so that the test uses the strongest meridian; a minus cylinder
    // would lower the power and is left out.
    if (cylinder > 0)
        power += cylinder;
    const int sag = calcsag(power, diamm * 100, index, 100);
    const Tcalcsi engine;
    const int edge = engine.findedge(power, diamm * 100, index);
    // With a negative sag the lens is thinnest at its centre, so the edge thickness alone is what
    // the centre needs.
    result = sag < 0 ? edge : sag + edge;
    // A centre above 50 is also a lower bound. With centre 200 and allowance 30, results of 200 to
    // 230 pass; with centre 50 or less only the upper bound counts.
    if (centre > 50 && result < centre)
        return false;
    return result <= centre + allowance;
}

// Fills the radius list with a circle of diameter c, cut flat at width a and height b. The three
// are in whole millimetres, so times 50 gives half of each in hundredths. With c at 0 the diameter
// becomes a + 1.
void Tcalcsi::makeroundshape(int a, int b, int c)
{
    Radiilist.clear();
    const double radius = (c == 0 ? a + 1 : c) * 50.0; // hundredths
    const double halfa = a * 50.0;
    const double halfb = b * 50.0;
    for (int i = 1; i <= 360; ++i) {
        const double ca = degrees::cosdeg(i);
        const double sa = degrees::sindeg(i);
        double r = radius;
        // Where the circle would pass the flat side, the radius is shortened so that its
        // horizontal part is exactly halfa. The same is done for the height: with b=50 and c=65
        // the radius at 90 degrees goes from 3250 to 2500.
        if (std::fabs(radius * ca) > halfa)
            r = halfa / std::fabs(ca);
        if (std::fabs(radius * sa) > halfb)
            r = halfb / std::fabs(sa);
        Radiilist.addradiilist(i, rnd(r));
    }
    // The point lists are made from the radii, so this has to follow once the 360 of them are in.
    Radiilist.makexylists();
}

double Tcalcsi::addconstant() const
{
    // Asked for at every point: worked out again only when what it comes from changed.
    const bool fromdata = Vessanordata != nullptr;
    const int stated = fromdata ? Vessanordata->add_constant : 0;
    auto &c = m_addconstant;
    // Whether the value came from lens data is part of the test: data stating 0 ends at 0.7, while
    // no data ends at DefAddconstant, and both have stated at 0.
    if (!c.filled || c.fromdata != fromdata || c.stated != stated || c.fallback != DefAddconstant) {
        double k = fromdata ? stated / 100.0 : DefAddconstant;
        if (k == 0)
            k = 0.7;
        c = {true, fromdata, stated, DefAddconstant, k};
    }
    return c.value;
}

namespace
{

// The add table an engine on this thread made last: the two eyes of an order, and the orders of one
// product, ask for the same one.
struct sharedaddtable {
    // The key is the add, the constant and the percentages, which is what addatangleuncached works
    // from besides the angle. Being thread_local, the table needs no lock.
    bool filled = false;
    int add = 0;
    double constant = 0;
    std::array<int, 25> percents{};
    std::array<int, 361> values{};
};
thread_local sharedaddtable lastaddtable;

} // namespace

// The part of the add that applies in a direction. Whole degrees come from the engine's own table,
// which is filled from the thread's shared table, which is worked out only when its key differs.
// Other angles are worked out directly.
int Tcalcsi::addatangle(double angle, int add) const
{
    // Whole-degree angles of one add and constant are kept, as every pass asks for the same ones.
    const double constant = addconstant();
    // Only whole degrees from 0 to 360 can index the table; -1 sends other angles to the direct
    // calculation.
    const int whole =
        angle >= 0 && angle <= 360 && nearesteven(angle) == angle ? static_cast<int>(angle) : -1;
    if (whole >= 0) {
        if (m_addcache.add != add || m_addcache.constant != constant || !m_addcache.filled) {
            m_addcache.add = add;
            m_addcache.constant = constant;
            m_addcache.filled = true;
            sharedaddtable &t = lastaddtable;
            // The percentages are compared here as well, because the shared table may have been
            // made by another engine with another product.
            if (!t.filled || t.add != add || t.constant != constant || t.percents != oldprogrec.AddPerCent) {
                for (int a = 0; a <= 360; ++a)
                    t.values[static_cast<size_t>(a)] = addatangleuncached(a, add, constant);
                t.filled = true;
                t.add = add;
                t.constant = constant;
                t.percents = oldprogrec.AddPerCent;
            }
            m_addcache.values = t.values;
        }
        return m_addcache.values[static_cast<size_t>(whole)];
    }
    return addatangleuncached(angle, add, constant);
}

int Tcalcsi::addatangleuncached(double angle, int add, double constant) const
{
    // The percentages stand 15 degrees apart and entry 24 serves both 0 and 360 degrees, so the
    // ring closes. At 20 degrees c is 1 and the result lies a third of the way from entry 1 to
    // entry 2.
    const int c = static_cast<int>(angle / 15.0);
    const auto &p = oldprogrec.AddPerCent;
    const int from = p[static_cast<size_t>(c == 0 ? 24 : std::clamp(c, 1, 24))];
    const int to = p[static_cast<size_t>(c + 1 > 24 ? 1 : std::max(c + 1, 1))];
    // The percentage is rounded before it is used. With entries of 30 and 60, 20 degrees gives 40
    // percent; an add of 200 and a constant of 0.7 then give 0.7 * 0.40 * 200 = 56.
    const int percent = rnd(from + (angle - 15.0 * c) / 15.0 * (to - from));
    return rnd(constant * percent / 100.0 * add);
}

namespace
{

// The tangents of the half degrees around each whole degree -89..89, each drawn a millionth of a
// degree towards its degree. An angle whose tangent lies strictly between the two of a degree is a
// millionth of a degree or more inside that degree's half-open range, far beyond what rounding the
// arc tangent and the turn added for the quadrant can move it.
struct halfdegreetangents {
    std::array<double, 179> below{}, above{};
    halfdegreetangents()
    {
        constexpr double margin = 1e-6;
        constexpr double radians = std::numbers::pi / 180.0;
        // The range stops at 89 because the upper bound for 90 would be the tangent of about 90.5
        // degrees, which has already jumped to a negative value.
        for (int n = -89; n <= 89; ++n) {
            below[static_cast<size_t>(n + 89)] = std::tan((n - 0.5 + margin) * radians);
            above[static_cast<size_t>(n + 89)] = std::tan((n + 0.5 - margin) * radians);
        }
    }
};

} // namespace

// Checks a guessed angle without an arc tangent. The guess comes back only when the point is
// clearly inside its degree; -1 means not proven, which covers wrong guesses, points on an axis
// and points close to a half degree, and the caller must then work the angle out.
int calcmath::roundedpointangleif(int x, int y, int guess)
{
    // pointangle takes the arc tangent of y / x (within -90..90 degrees, of the sign of y / x) and
    // turns it into the point's quadrant: by nothing in the first, half a turn in the second and
    // third, a whole turn in the fourth.
    if (x == 0 || y == 0)
        return -1;
    // For x=-1000, y=1000 the turn is 180, so a guess of 135 gives n = -45. The quotient is -1,
    // which lies between the tangents of -45.5 and -44.5, and 135 is confirmed.
    const int turn = x > 0 ? (y > 0 ? 0 : 360) : 180;
    const int n = guess - turn;
    if (n < -89 || n > 89)
        return -1;
    static const halfdegreetangents tangents;
    const double q = static_cast<double>(y) / x;
    const size_t k = static_cast<size_t>(n + 89);
    return tangents.below[k] < q && q < tangents.above[k] ? guess : -1;
}

int Tcalcsi::pointangleof(int x, int y) const
{
    // The points of a pass come back in the same places every pass; their angles are kept.
    const unsigned h = (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
    // Each place holds one point, and a point that lands on a taken place replaces it, so x and y
    // are compared as well. The unsigned casts let negative coordinates wrap. The method is const
    // yet writes this cache and the last angle, so one engine can't be used by two threads at
    // once.
    anglecacheentry &e = m_anglecache[h % m_anglecache.size()];
    if (!e.valid || e.x != x || e.y != y) {
        e.x = x;
        e.y = y;
        // Points come in order round the outline or along a meridian: the last point's angle, or
        // the one after or before it, is nearly always this one's.
        int angle = -1;
        // A guess of -1 or of 361 does no harm: it fails the check like any other wrong angle.
        for (int guess : {m_lastpointangle, m_lastpointangle + 1, m_lastpointangle - 1}) {
            angle = calcmath::roundedpointangleif(x, y, guess);
            if (angle >= 0)
                break;
        }
        // The fallback is the full calculation, so the guesses affect speed and not the result.
        e.angle = angle >= 0 ? angle : rnd(pointangle(x, y));
        e.valid = true;
        m_lastpointangle = e.angle;
    }
    return e.angle;
}

// Adds the lens form's share of the add at a point to the front curve and the power, and works the
// back curve out again. It only adds to pp, so thicknesspass can call it with zeros to get the
// bare differences, and other callers can pass real powers.
void Tcalcsi::addpart(double angle, int x, int y, pointpower &pp, QStringList *lines) const
{
    const auto &r = rxrec;
    const QChar form = r.lensform;
    QString what;
    if (form == lfvarifocalchar) {
        // The add spreads out from a point blankv above the origin, so the angle is measured from
        // there; the angle passed in is only for the log line. Front and power grow by the same
        // part, which leaves the back curve alone.
        const int at = pointangleof(x, y - r.blankv);
        const int part = rnd(addatangle(at, r.add) * Indexconversion);
        pp.f1 += part;
        pp.power += part;
        what = QStringLiteral("Vari at angle ");
    } else if (form == lfdegressivechar) {
        // The front gains the part but the power gains the part less the full add, so the back
        // curve falls by the whole add. With an add of 200 and a part of 140 the front rises by
        // 140, the power falls by 60 and the back falls by 200.
        const int part = rnd(addatangle(angle, r.add) * Indexconversion);
        pp.f1 += part;
        pp.power += part - r.add;
        what = QStringLiteral("Degr at angle ");
    } else if (form == lfexecchar) {
        // The full add applies below the line at blankv, or 4 mm below the origin when blankv is
        // 0. Above the line the function returns before f2 is touched.
        pp.below = r.blankv != 0 ? y < r.blankv : y < -400;
        if (!pp.below)
            return;
        pp.f1 += r.add;
        pp.power += r.add;
        what = QStringLiteral("Exec at angle ");
    } else {
        return;
    }
    pp.f2 = pp.power - pp.f1;
    if (lines)
        lines->append(what + inttostrsafe(rnd(angle)) + QStringLiteral(" Front adjusted so F1=") + h2(pp.f1) +
                      QStringLiteral(" Power to ") + h2(pp.power));
}

int Tcalcsi::sagat(int power, int diameter, int index, int asphericity) const
{
    // Zero power goes straight to calcsag and takes no place in the radius cache.
    if (power == 0)
        return calcsag(power, diameter, index, asphericity);
    // The curve's radius depends on power and index only, so it is kept under those two, while
    // diameter and asphericity go into the sag at each call. As in pointangleof, a clash
    // overwrites the place.
    sagradiusentry &e =
        m_sagradii[(static_cast<unsigned>(power) * 7u + static_cast<unsigned>(index)) % m_sagradii.size()];
    if (!e.filled || e.power != power || e.index != index) {
        e.filled = true;
        e.power = power;
        e.index = index;
        e.radius = sagradius(power, index);
    }
    return calcsagwithradius(e.radius, power, diameter, asphericity);
}

// The front sag of the whole lens. In a lenticular the front curve runs only to the bowl's
// diameter and the flatter or steeper carrier goes on from there, so the carrier adds its sag at
// dia less its sag at the bowl. It reads the Lenticular flag that thicknesspass sets.
int Tcalcsi::frontsagat(int f1, int dia) const
{
    const auto &r = rxrec;
    if (!r.Lenticular)
        return sagat(f1, dia, 1498, r.Asphpercent);
    return sagat(f1, r.Bowldia, 1498, r.Asphpercent) + sagat(r.carrier, dia, 1498, 100) -
           sagat(r.carrier, r.Bowldia, 1498, 100);
}

int Tcalcsi::prismthicknessat(double angle, int dia) const
{
    if (rxrec.calcprism == 0)
        return 0;
    // Half a turn is added so that the cosine is -1 in the direction of the prism base and the
    // prism is thickest there.
    return prismthicknessacross(degrees::cosdeg(angle - rxrec.calcprismbase + 180), dia);
}

int Tcalcsi::prismthicknessacross(double prismcos, int dia) const
{
    const auto &r = rxrec;
    if (r.calcprism == 0)
        return 0;
    // The distance along the base line from where the prism has no thickness. With a radius of
    // 3000 and a diameter of 6000 it is 6000 at the base and 0 on the opposite side.
    const int d = rnd(r.calcprismradius - prismcos * dia / 2.0);
    // The prism thickness rule at the standard index, worked here as every point asks for it.
    constexpr double n1 = 1498 / 1000.0 - 1.0;
    // With a prism of 200 and a distance of 6000, 200 * 0.005 * 120 / 0.498 gives 241 hundredths.
    return rnd(r.calcprism * 0.005 * calcmath::rnddiv(d, 50) / n1);
}

// Works out for a single diameter and angle the sum that the point loop forms: front sag, back sag
// and centre prism, less the prism there. Adding an edge thickness to it gives a centre thickness.
// It takes the power from Stdsph, where the loop uses startpower.
int Tcalcsi::subschangeat(int dia, double angle)
{
    const auto &r = rxrec;
    pointpower pp;
    // Angles here are angles of the working outline, so the cylinder is taken in its position there.
    pp.power = degrees::cylpower(r.Stdcyl, r.StdShapeAxis, rnd(angle)) + r.Stdsph;
    pp.f1 = r.front;
    pp.f2 = pp.power - pp.f1;
    const int x = rnd(degrees::cosdeg(angle) * dia / 2.0);
    const int y = rnd(degrees::sindeg(angle) * dia / 2.0);
    addpart(angle, x, y, pp, nullptr);
    return frontsagat(pp.f1, dia) + sagat(pp.f2, dia, 1498, 100) + r.prismcentsub -
           prismthicknessat(angle, dia);
}

// Collects what the kept figures of a point were made from. Any further record value read while a
// pointpass is filled has to be added here too, or a later pass would take over figures that no
// longer fit. The base power is left out on purpose, since it is applied to the kept figures
// afterwards.
Tcalcsi::passkey Tcalcsi::currentpasskey() const
{
    const auto &r = rxrec;
    passkey key;
    key.front = r.front;
    key.add = r.add;
    key.blankh = r.blankh;
    key.blankv = r.blankv;
    key.calcprism = r.calcprism;
    key.calcprismradius = r.calcprismradius;
    key.calcprismbase = r.calcprismbase;
    key.catdia = r.catdia;
    key.Asphpercent = r.Asphpercent;
    key.Bowldia = r.Bowldia;
    key.carrier = r.carrier;
    key.PrismDecentfudge = r.PrismDecentfudge;
    // The allowance goes in as the pass will use it, with the lab's value standing in for 0.
    key.fullrimallow = r.Fullrimallowance != 0 ? r.Fullrimallowance : labfullrimallowance;
    key.Stdcyl = r.Stdcyl;
    key.StdShapeAxis = r.StdShapeAxis;
    key.Lenticular = r.Lenticular;
    key.TracedFrame = r.TracedFrame;
    key.Fullrim = r.Fullrim;
    key.lensform = r.lensform;
    key.Indexconversion = Indexconversion;
    key.addconstant = addconstant();
    return key;
}

int Tcalcsi::calcmsu()
{
    // This is the same pass that finds the centre; Msucalc decides whether its loop stops after
    // the diameters.
    thicknesspass();
    return rxrec.msu;
}

// Settles the limits for the job, walks the outline, keeps the thickest centre that any point asks
// for, and then applies the lens data's centre rules. Kept figures shorten it at three levels:
// point places, each point's front and prism figures, and the whole loop. The limits must be
// settled first, because the keys for those levels include them.
void Tcalcsi::thicknesspass()
{
    auto &r = rxrec;
    const Vessanorcalcdefn *V = Vessanordata;
    // The maxima restart from zero because the loop only ever raises them.
    r.centsub = 0;
    r.msu = 0;
    r.msuangle = 0;
    r.maxcentsubangle = 0;
    const int reqedge = r.requestedge;
    const int reqcent = r.requestcent;
    const int fullrimallow = r.Fullrimallowance != 0 ? r.Fullrimallowance : labfullrimallowance;
    // The log lines are made only when the log is kept: the passes run many times per job.
    if (keeplog && reqedge != 0)
        addlog(QStringLiteral("Request edge =") + h2(reqedge));
    if (keeplog && reqcent != 0)
        addlog(QStringLiteral("Request centre =") + h2(reqcent));
    if (keeplog)
        addlog(QStringLiteral("Fullrim allowance =") + h2(r.Fullrimallowance));
    const int allowance = getsafetyallowance();
    r.CalcAllowance = allowance;
    r.Lenticular = false;
    if (keeplog)
        addlog(QStringLiteral("Safety Allowance=") + h2(allowance));
    m_rimless = r.frametype == QLatin1String("Rimless") || r.frametype == QLatin1String("Thick Rimless");
    if (keeplog && m_rimless)
        addlog(QStringLiteral("Rimless"));
    r.Fullrim = r.frametype == QLatin1String("Plastic") || r.frametype == QLatin1String("Metal");
    if (keeplog)
        addlog(QStringLiteral("Full rim=") + booltotext(r.Fullrim));
    // An empty diameter becomes 70, and values under 100 are taken as millimetres. The result is
    // written back as 7000, which the next pass leaves unchanged.
    if (r.catdia == 0)
        r.catdia = 70;
    if (r.catdia < 100)
        r.catdia *= 100;

    // The least centre for the material. Below index 1530 it is 200, less for stronger minus
    // powers: a start power of -350 gives 160, and exactly -100 still gives 200.
    int s = 100;
    if (r.refindex < 1530) {
        s = 200;
        if (r.startpower < -400)
            s = 150;
        else if (r.startpower < -300)
            s = 160;
        else if (r.startpower < -200)
            s = 170;
        else if (r.startpower < -100)
            s = 190;
    }
    if (keeplog)
        addlog(QStringLiteral("Material Minimum Centre=") + h2(s));
    int frameedge = frametypeedge(r.frametype);
    int rimlessthick = r.frametype == QLatin1String("Thick Rimless") ? 250 : 220;
    if (V) {
        frameedge = V->FrameEdge;
        // Only the plain rimless type takes the thickness from the lens data; the thick type keeps
        // its 250.
        if (r.frametype == QLatin1String("Rimless"))
            rimlessthick = V->Rimlesssubs;
        // The lens data can raise the material's minimum centre but not lower it.
        s = std::max(s, V->Mincentresubs);
        r.Lenticular = V->Lensform == QLatin1Char('L') || V->Lensform == QLatin1Char('O');
        if (keeplog)
            addlog(QStringLiteral("Lenticular = ") + booltotext(r.Lenticular));
    }
    if (keeplog)
        addlog(QStringLiteral("Edge for frame type ") + r.frametype + QStringLiteral(" = ") + h2(frameedge));
    if (keeplog && m_rimless)
        addlog(QStringLiteral("Rimless thickness =") + h2(rimlessthick));

    const bool nearzone = V && V->OvalNearPD;
    tradiilist nearoutline;
    if (nearzone)
        nearoutline.init();
    const QChar form = r.lensform;
    // Rimless frames get two extra points, 361 and 362, which stand for 15 and 165 degrees.
    const int npoints = m_rimless ? 362 : 360;
    int bestcat = INT_MIN;
    pointnote best;
    bool havebest = false;
    struct {
        int radius = 0, angle = 0, x0 = 0, y0 = 0, x = 0, y = 0;
    } msunote;

    // The passes of one round change only the front curve: the outline, its centre move and so the
    // place and diameter of every point stay as the first pass found them.
    const bool samegeometry = m_samegeometry && m_geometry.filled && m_geometry.npoints == npoints &&
                              m_geometry.hmove == r.hmove && m_geometry.vmove == r.vmove;
    // Unmarked until the loop is done, so that a pass that doesn't finish can't leave half-written
    // points to be taken over. m_pass and m_lastloop are handled in the same way.
    m_geometry.filled = false;
    // What a point takes from the front curve, the add and the prism is kept from the pass before
    // while none of the values it was made from changed (the passes of a round change the power only).
    const passkey key = currentpasskey();
    const bool samepass = samegeometry && m_pass.filled && m_pass.key == key;
    m_pass.filled = false;
    // Back sags over the stock blank, by back power: the points of a pass share a few powers.
    struct powersag {
        bool filled = false;
        int power = 0, sag = 0;
    };
    // Indexed by the low bits of the power, with the power compared before use. These live for one
    // pass, in which the catalogue diameter is fixed, so the diameter needs no place in the key.
    std::array<powersag, 128> catbacks{};
    // Front sags over the stock blank, by front power, for the points' first pass: a few powers too.
    std::array<powersag, 64> catfronts{};
    const size_t catrow = edgechartrow(r.catdia);
    // What every point reads and nothing in the loop changes, and what the record keeps of the last
    // point: held here, so that the loop does not go back to the record for each.
    const int hmove = r.hmove, vmove = r.vmove;
    const int front = r.front, basepower = r.startpower, prismcentsub = r.prismcentsub;
    const int catdia = r.catdia, mindiasag = r.Mindiasag, refindex = r.refindex;
    const bool worktodia = r.worktodia, lenticular = r.Lenticular, rimless = m_rimless;
    const bool msuonly = Msucalc, chart = UsingChart, varifocal = form == lfvarifocalchar;
    const bool thinneredge = V && V->ThinnerEdge;
    const bool fixededge = V && (V->Enginecode == 9 || V->Enginecode == 10);
    const bool widerelief = V && worktodia && (V->builtinthin != 0 || V->blankh != 0);
    const bool fullsizeuncuts = V && V->FullSizeUncuts;
    const int minedgesubs = V ? V->Minedgesubs : 0;
    // The bowl and carrier sags start from the record because the loop sets them for lenticular
    // lenses alone; for other lenses the old values are written back unchanged.
    int msu = r.msu, longradius = r.LongShapeRadius, centsub = r.centsub;
    double msuangle = r.msuangle, maxcentsubangle = r.maxcentsubangle;
    int bowlfsag = r.Bowlfsag, bowlrsag = r.Bowlrsag, carriersag = r.Carriersag;
    double lastangle = r.angle;
    int lastradius = r.radius;
    lastpoint last;

    // The numbers stand for the kept points in the comparison of loop inputs: comparing one number
    // replaces comparing every point, provided it is raised whenever the points are made again.
    if (!samegeometry)
        ++m_geometrygen;
    if (!samepass)
        ++m_passgen;
    // Anything the loop reads must be in here or be covered by one of the two generation numbers,
    // otherwise a replay could bring back results for other inputs.
    loopinputs in;
    in.geometrygen = m_geometrygen;
    in.passgen = m_passgen;
    in.npoints = npoints;
    in.hmove = hmove;
    in.vmove = vmove;
    in.front = front;
    in.basepower = basepower;
    in.prismcentsub = prismcentsub;
    in.catdia = catdia;
    in.mindiasag = mindiasag;
    in.refindex = refindex;
    in.allowance = allowance;
    in.minimumcentre = s;
    in.reqedge = reqedge;
    in.reqcent = reqcent;
    in.frameedge = frameedge;
    in.rimlessthick = rimlessthick;
    in.longradius = longradius;
    in.bowlfsag = bowlfsag;
    in.bowlrsag = bowlrsag;
    in.carriersag = carriersag;
    in.worktodia = worktodia;
    in.lenticular = lenticular;
    in.rimless = rimless;
    in.form = form;
    // The pointer is stored, not a copy of the lens data.
    in.lensdata = V;
    // Without the log (which shows every point) a pass whose inputs are those of the last pass worked
    // takes over that pass's figures: the rounds of the knife come back to the power of an earlier pass.
    const bool keepable = !keeplog && !msuonly && !nearzone && !chart;
    const bool replay = keepable && samepass && m_lastloop.filled && m_lastloop.in == in;
    auto &saved = m_lastloop;
    // What the point loop leaves in the record and in its running figures, carried to the kept copy
    // of the last loop (keep) or back from it.
    const auto carry = [&](bool keep) {
        const auto move = [keep](auto &here, auto &kept) {
            if (keep)
                kept = here;
            else
                here = kept;
        };
        for (auto [here, kept] : {std::pair{&r.shaperadius, &saved.shaperadius},
                                  {&r.calcradius, &saved.calcradius},
                                  {&r.CalculatedMSU, &saved.CalculatedMSU},
                                  {&r.catsubchange, &saved.catsubchange},
                                  {&r.f1vals, &saved.f1vals},
                                  {&r.f2vals, &saved.f2vals},
                                  {&r.subchange, &saved.subchange},
                                  {&r.mincent, &saved.mincent},
                                  {&r.edgesub, &saved.edgesub},
                                  {&r.calcedge, &saved.calcedge},
                                  {&r.calccent, &saved.calccent}}) {
            const Resultsdefn &from = keep ? *here : *kept;
            Resultsdefn &to = keep ? *kept : *here;
            // The entries count from 1. With 360 points, entries 361 and 362 are not copied, just
            // as the loop would not have written them.
            std::copy(from.begin() + 1, from.begin() + 1 + npoints, to.begin() + 1);
        }
        move(r.catcentsub, saved.catcentsub);
        move(r.catedge, saved.catedge);
        move(r.Catf1, saved.Catf1);
        move(r.Catf2, saved.Catf2);
        move(r.CatAngle, saved.CatAngle);
        move(r.CatCalcPrismBase, saved.CatCalcPrismBase);
        move(r.CatCalcPrism, saved.CatCalcPrism);
        move(r.CatCalcPrismradius, saved.CatCalcPrismradius);
        move(r.CatMinCentSub, saved.CatMinCentSub);
        move(msu, saved.msu);
        move(msuangle, saved.msuangle);
        move(longradius, saved.longradius);
        move(centsub, saved.centsub);
        move(maxcentsubangle, saved.maxcentsubangle);
        move(bowlfsag, saved.bowlfsag);
        move(bowlrsag, saved.bowlrsag);
        move(carriersag, saved.carriersag);
        move(lastangle, saved.lastangle);
        move(lastradius, saved.lastradius);
        move(last, saved.last);
    };
    if (replay)
        carry(false);
    m_lastloop.filled = false;
    for (int i = 1; i <= npoints && !replay; ++i) {
        const size_t si = static_cast<size_t>(i);
        const double angle = i == 361 ? 15 : i == 362 ? 165 : i;
        pointgeometry &g = m_geometry.points[si];
        if (!samegeometry) {
            // The two rimless points sit 1.5 mm inside the outline.
            if (i == 361)
                g.radius = findshaperadius(15) - 150;
            else if (i == 362)
                g.radius = findshaperadius(165) - 150;
            else
                g.radius = findshaperadius(angle);
            g.x0 = rnd(degrees::cosdeg(angle) * g.radius);
            g.y0 = rnd(degrees::sindeg(angle) * g.radius);
            // The outline is measured from its own centre; taking off hmove and vmove gives the
            // diameter around the lens centre.
            g.diasag = diameterof(g.x0 - hmove, g.y0 - vmove);
        }
        const int radius = g.radius;
        const bool rimlesspoint = i > 360;
        // On a rimless outline the 360 ordinary points ignore a requested edge or centre, unless
        // the job is worked to a diameter; the two extra points follow the requests.
        const bool ordinaryrimless = rimless && !rimlesspoint;
        lastangle = angle;
        lastradius = radius;
        r.shaperadius[si] = radius;
        const int x0 = g.x0;
        const int y0 = g.y0;
        int x = x0 - hmove;
        const int y = y0 - vmove;
        int diasag = g.diasag;
        const int diamsu = diasag + 2 * allowance;
        if (nearzone && !rimlesspoint) {
            const double ca = degrees::cosdeg(angle);
            const double sa = degrees::sindeg(angle);
            // Points in the left half move outwards by up to 2 mm, in full at 180 degrees; the
            // next line does the same downwards for the lower half.
            nearoutline.addxlist(x + ((angle > 90 && angle < 270) ? rnd(ca * 200) : 0));
            nearoutline.addylist(y + ((angle > 180 && angle < 360) ? rnd(sa * 200) : 0));
        }
        // The two rimless points don't count for the diameter. The test is strict, so the first of
        // several equal points gives the angle.
        if (!rimlesspoint && diamsu > msu) {
            msu = diamsu;
            msuangle = angle;
            longradius = radius;
            msunote = {radius, i, x0, y0, x, y};
        }
        r.calcradius[si] = diasag / 2;
        r.CalculatedMSU[si] = diamsu;
        if (msuonly)
            continue;

        pointpass &kept = m_pass.points[si];
        if (!samepass) {
            // The add part adds the same to F1 and the power whatever they were.
            pointpower pp;
            addpart(angle, x, y, pp, nullptr);
            kept.addf1 = pp.f1;
            kept.addpower = pp.power;
            kept.below = pp.below;
            kept.execdia = -1;
            int keptx = x;
            int dia = diasag;
            // Below the line of an exec lens the blank is shifted by blankh, so the diameter is
            // measured from there. It is kept apart in execdia because the edge lookup needs it
            // too.
            if (form == lfexecchar && pp.below && r.blankh != 0) {
                keptx = x0 - hmove - r.blankh;
                dia = diameterof(keptx, y);
                kept.execdia = dia;
            }
            // Prism thickness across a diameter on this meridian.
            const double prismcos = degrees::cosdeg(angle - r.calcprismbase + 180);
            const auto prismat = [this, prismcos](int d) { return prismthicknessacross(prismcos, d); };
            kept.prismsub = prismat(dia);
            const int prismdia = dia;
            // prismsub is already taken from the diameter before this shift and before the full
            // rim allowance. It drives the edge relief, while prismD, taken after both, goes into
            // the centre.
            if (r.PrismDecentfudge != 0) {
                keptx = x0 - (hmove + r.PrismDecentfudge);
                dia = diameterof(keptx, y);
            }
            if (r.TracedFrame && r.Fullrim)
                dia -= fullrimallow;
            kept.x = keptx;
            kept.D = dia;
            kept.prismcat = prismat(catdia);
            kept.prismD = dia == prismdia ? kept.prismsub : prismat(dia);
            kept.fsD = frontsagat(front + kept.addf1, dia);
            powersag &cf = catfronts[static_cast<unsigned>(front + kept.addf1) % catfronts.size()];
            if (!cf.filled || cf.power != front + kept.addf1) {
                cf.filled = true;
                cf.power = front + kept.addf1;
                cf.sag = frontsagat(cf.power, catdia);
            }
            kept.fscat = cf.sag;
            // The extra points pass their real angle of 15 or 165 instead of their number.
            kept.cylpower = degrees::cylpower(r.Stdcyl, r.StdShapeAxis, i <= 360 ? i : rnd(angle));
            // The diameter may have changed, so a back sag kept from the pass before no longer
            // holds.
            kept.backfilled = false;
        }

        pointnote note;
        note.angle = i;
        // From here on the figures depend on the base power, which may differ from pass to pass
        // while the kept ones stay.
        const int startpower = kept.cylpower + basepower;
        note.power = startpower;
        note.startpower = basepower;
        note.f1 = front;
        const int power = startpower + kept.addpower;
        const int f1 = front + kept.addf1;
        const int f2 = power - f1;
        if (kept.addpower != 0 || kept.addf1 != 0 || kept.below) {
            note.addform = form;
            note.addf1 = f1;
            note.addpower = power;
        }
        if (kept.execdia >= 0) {
            // From here the edge is looked up at the shifted diameter; diamsu was formed before
            // and keeps the outline's own diameter.
            diasag = kept.execdia;
            r.calcradius[si] = diasag / 2;
            note.execdia = diasag;
        }

        // For low plus varifocals the upper half looks its edge up at a higher power away from the
        // vertical. Power 60 at 45 degrees is looked up as 85, which gives 150 by the rule instead
        // of 170. Only the lookup changes; the sags use the real power.
        int pe = power;
        if (varifocal && power >= 0 && power <= 100 && angle > 0 && angle < 180) {
            if (angle >= 60 && angle <= 120)
                pe = power;
            else if (angle >= 30 && angle <= 150)
                pe = power + 25;
            else
                pe = power + 50;
        }
        // The edge the chart (or the rule) gives here and at the stock blank's diameter.
        int e = 0, catedge = 0;
        if (V) {
            const size_t col = edgechartcolumn(pe);
            e = V->EdgeSubsChart[edgechartrow(diasag)][col];
            catedge = V->EdgeSubsChart[catrow][col];
        } else {
            e = findedge(pe, diasag, refindex);
            catedge = findedge(pe, catdia, refindex);
        }
        // The minimum centre starts from the edge as looked up, before it is thinned or relieved,
        // so those steps don't lower it.
        int m = e;
        const bool lowindexminus = refindex < 1530 && power <= 0;
        if (lowindexminus)
            m = std::max(m, s);
        if (thinneredge && e > 50) {
            e = rnd(e * 0.8);
            note.thinner = e;
        }
        // Where the prism is thinner here than at the centre, the edge may give some thickness
        // back: half the difference, or all of it for a varifocal, up to the limit a. Without lens
        // data, a centre prism of 120 against 40 here gives 80, halved to 40, so an edge of 150
        // becomes 110.
        if (e > 50) {
            int relief = 0;
            if (kept.prismsub < prismcentsub) {
                int v = prismcentsub - kept.prismsub;
                if (!varifocal)
                    v /= 2;
                int a = 40;
                if (V) {
                    if (widerelief)
                        a = 80;
                    if (fullsizeuncuts) {
                        if (power <= 100)
                            a = 40;
                        else if (power <= 200)
                            a = 60;
                    }
                    // The steps below run in order and later ones override earlier ones. A limit
                    // of 80 at power 110 comes down to 60 and at 90 to 40; from 75 down the fixed
                    // values replace it, ending at 0 for zero and minus powers.
                    if (power <= 125)
                        a = std::min(a, 60);
                    if (power <= 100)
                        a = std::min(a, 40);
                    if (power <= 0)
                        a = 0;
                    else if (power <= 25)
                        a = 10;
                    else if (power <= 50)
                        a = 20;
                    else if (power <= 75)
                        a = 30;
                }
                relief = std::min(a, v);
            }
            // An edge smaller than the relief keeps 10: with an edge of 55 and a relief of 80, the
            // relief becomes 45.
            if (e < relief)
                relief = e - 10;
            e -= relief;
            note.optimised = relief != 0;
        }
        // Requests.
        if (worktodia && reqedge != 0) {
            if (e != reqedge)
                note.outsiderequest = reqedge;
            e = reqedge;
        } else if (reqedge != 0 && !ordinaryrimless) {
            const int limited = reqedge >= 0.75 * e ? reqedge : rnd(0.75 * e);
            if (limited != e)
                note.outsiderequest = reqedge;
            e = limited;
        }
        if (worktodia && reqcent != 0)
            m = reqcent;
        else if (reqcent != 0 && !ordinaryrimless)
            m = reqcent >= 0.75 * m ? reqcent : rnd(0.75 * m);
        // A requested centre may have gone under the material's minimum, so low-index minus and
        // zero powers are raised to it again.
        if (reqcent != 0 && lowindexminus)
            m = std::max(m, s);
        // Frame edge.
        if (!worktodia) {
            // The frame's edge is a lower limit for e. Ordinary rimless points need just 80, and
            // the two extra points carry the full rimless thickness.
            int f = rimless ? (rimlesspoint ? rimlessthick : 80) : frameedge;
            // For these engine codes the edge becomes the frame's edge even where e was larger.
            if (fixededge)
                e = f;
            if (e < f) {
                if (thinneredge) {
                    // The thinner-edge option lowers the frame's limit by 20, but not at the two
                    // rimless points.
                    if (!(rimless && rimlesspoint))
                        f -= 20;
                    if (e < f) {
                        e = f;
                        note.frameedge = f;
                    }
                } else {
                    e = f;
                    note.frameedge = f;
                }
            }
            // A request up to 50 below the edge just found wins after all: with e at 200 a request
            // of 150 is used and one of 140 is not. As this follows the frame rule, it can take
            // the edge below the frame's limit.
            if (reqedge != 0 && reqedge >= e - 50 && !ordinaryrimless) {
                e = reqedge;
                note.asked = reqedge;
            }
        }
        // Placed last so that the lens data's minimum also holds against requests and frame rules.
        if (minedgesubs != 0 && minedgesubs > e) {
            e = minedgesubs;
            note.minedge = e;
        }
        x = kept.x;
        const int D = kept.D;

        // Stock blank at the catalogue diameter.
        powersag &cb = catbacks[static_cast<unsigned>(f2) % catbacks.size()];
        if (!cb.filled || cb.power != f2) {
            cb.filled = true;
            cb.power = f2;
            cb.sag = sagat(f2, catdia, 1498, 100);
        }
        // The same sum as for the real diameter, taken at the catalogue diameter, to find what
        // centre a stock blank would have at this point.
        const int catsub = kept.fscat + cb.sag + prismcentsub - kept.prismcat;
        r.catsubchange[si] = catsub;
        const int catcentsub = std::max(catedge + catsub, m);
        // Starting from the lowest int lets the first point in, and the strict test keeps the
        // earliest of equal points. The prism figures are stored with it so that the record
        // describes one and the same point.
        if (catcentsub > bestcat) {
            bestcat = catcentsub;
            r.catcentsub = catcentsub;
            r.catedge = catedge;
            r.Catf1 = f1;
            r.Catf2 = f2;
            r.CatAngle = angle;
            r.CatCalcPrismBase = r.calcprismbase;
            r.CatCalcPrism = r.calcprism;
            r.CatCalcPrismradius = r.calcprismradius;
            r.CatMinCentSub = m;
        }

        const int fs = kept.fsD;
        // The back curve follows the base power, so this sag is checked against f2 on its own and
        // can still be reused when a later pass returns to the same value.
        if (!kept.backfilled || kept.backf2 != f2) {
            kept.backfilled = true;
            kept.backf2 = f2;
            kept.backsag = sagat(f2, D, 1498, 100);
        }
        const int bs = kept.backsag;
        const int prismsub = kept.prismD;
        // These three are for the record and the log; fs already contains them as bowl front sag
        // plus carrier sag less bowl rear sag.
        if (lenticular) {
            bowlfsag = sagat(f1, r.Bowldia, 1498, r.Asphpercent);
            carriersag = sagat(r.carrier, D, 1498, 100);
            bowlrsag = sagat(r.carrier, r.Bowldia, 1498, 100);
        }
        int subchange = 0;
        // With a chart the sags don't enter the sum; the prism terms are still applied on top of
        // the chart's figure.
        if (chart) {
            subchange = readcentrefromchart(D, power) + prismcentsub - prismsub - 100;
        } else {
            subchange = fs + bs + prismcentsub - prismsub;
            r.f1vals[si] = f1;
            r.f2vals[si] = f2;
        }
        r.subchange[si] = subchange;
        r.mincent[si] = m;
        r.edgesub[si] = e;

        // calcedge and c are raised together below, so c stays equal to calcedge plus subchange.
        int calcedge = e;
        int c = e + subchange;
        // On a small outline the centre must also leave at least 10 at the diameter Mindiasag. If
        // the change there is 300 and c is 250, c becomes 310 and calcedge gains the same 60.
        if (D < mindiasag) {
            const int V2 =
                frontsagat(f1, mindiasag) + sagat(f2, mindiasag, 1498, 100) + prismcentsub - prismsub;
            if (c - V2 < 10) {
                calcedge += V2 + 10 - c;
                c = V2 + 10;
            }
        }
        if (c < m) {
            calcedge += m - c;
            c = m;
        }
        r.calcedge[si] = calcedge;
        r.calccent[si] = c;
        last = {f1, f2, power, fs, bs, prismsub, x, y, D, diamsu, e, catedge, catcentsub};

        // The thickest centre asked for by any point decides, since a thinner one would leave that
        // point short of its edge. The first of equal points is kept.
        if (c > centsub) {
            centsub = c;
            maxcentsubangle = angle;
            note.f2 = f2;
            note.sagf1 = f1;
            note.diamsu = diamsu;
            note.e = e;
            note.increase = calcedge - e;
            note.lenticular = lenticular;
            note.bowldia = r.Bowldia;
            note.bowlfsag = bowlfsag;
            note.bowlrsag = bowlrsag;
            note.carrier = r.carrier;
            note.carriersag = carriersag;
            note.fs = fs;
            note.bs = bs;
            note.D = D;
            note.prismsub = prismsub;
            note.relangle = rnd(angle - r.calcprismbase + 180);
            note.prismcentsub = prismcentsub;
            note.subchange = subchange;
            note.c = c;
            if (keeplog)
                best = note;
            havebest = true;
        }
    }
    if (keepable && !replay) {
        saved.in = in;
        carry(true);
    }
    // After a replay the kept copy still matches its inputs, so it is marked filled again without
    // being written.
    if (keepable)
        m_lastloop.filled = true;
    r.angle = lastangle;
    r.radius = lastradius;
    r.msu = msu;
    r.msuangle = msuangle;
    r.LongShapeRadius = longradius;
    r.centsub = centsub;
    r.maxcentsubangle = maxcentsubangle;
    r.Bowlfsag = bowlfsag;
    r.Bowlrsag = bowlrsag;
    r.Carriersag = carriersag;
    // A pass that stops at the diameters leaves last empty; writing it back would wipe the record
    // with zeros.
    if (!msuonly) {
        r.f1 = last.f1;
        r.f2 = last.f2;
        r.power = last.power;
        r.frontsag = last.fs;
        r.backsag = last.bs;
        r.prismsub = last.prismsub;
        r.x = last.x;
        r.y = last.y;
        r.diasag = last.D;
        r.diamsu = last.diamsu;
        r.reqdedge = last.e;
        r.thisCatEdge = last.catedge;
        r.thisCatCentSub = last.catcentsub;
    }

    // With Msucalc on, the loop left each point before its pointpass was filled, so there is
    // nothing to keep.
    if (!Msucalc) {
        m_pass.filled = true;
        m_pass.key = key;
    }
    m_geometry.filled = true;
    m_geometry.npoints = npoints;
    m_geometry.hmove = r.hmove;
    m_geometry.vmove = r.vmove;

    if (nearzone) {
        // The shifted points are turned into radii and resampled, first finely and then to 360.
        // Twice a radius plus twice the allowance then gives a diameter, and the largest becomes
        // nearmsu.
        nearoutline.makeradiilistfromxy();
        nearoutline.convertshape(1440);
        nearoutline.convertshape(360);
        r.nearmsu = 0;
        for (int i = 1; i <= 360; ++i) {
            const int point = i == 360 ? 0 : i - 1;
            const int v = 2 * allowance + 2 * nearoutline.extractradiuselement(point);
            r.AdjustedShape[static_cast<size_t>(i)] = v;
            if (i < 360)
                r.nearmsu = std::max(r.nearmsu, v);
        }
    } else {
        r.nearmsu = r.msu;
    }

    if (keeplog) {
        addlog(QStringLiteral("MSU calculation"));
        addlog(QStringLiteral("Radius=") + h2(msunote.radius) + QStringLiteral(" @ ") +
               inttostrsafe(msunote.angle) + QStringLiteral(" which is  X=") + h2(msunote.x0) +
               QStringLiteral(" Y=") + h2(msunote.y0));
        addlog(QStringLiteral("Lens centre to be moved by X=") + h2(r.hmove) + QStringLiteral(" V=") +
               h2(r.vmove));
        addlog(QStringLiteral("Allowance=") + h2(allowance));
        addlog(QStringLiteral("MSU=") + h2(r.msu) + QStringLiteral(" Disp.X=") + h2(msunote.x) +
               QStringLiteral(" Disp.Y=") + h2(msunote.y));
        if (!Msucalc) {
            addlog(QStringLiteral("Centre calculation"));
            if (havebest)
                debuglog.append(pointlines(best));
        }
    }

    m_passshift = 0;
    // The centre rules run in a fixed order, and a later one replaces what an earlier one set.
    if (V && !Msucalc) {
        const int c0 = r.centsub;
        if (V->Mincentresubs != 0 && r.centsub < V->Mincentresubs) {
            r.centsub = V->Mincentresubs;
            if (keeplog)
                addlog(QStringLiteral("\tCentre below minimum, increased to ") + h2(r.centsub));
        }
        // The margin of 100 means that a somewhat thicker centre is brought down to the forced one
        // as well: with 300 forced, 380 becomes 300 while 420 stays.
        if (V->Forcecentre != 0 && r.centsub - 100 < V->Forcecentre) {
            r.centsub = V->Forcecentre;
            if (keeplog)
                addlog(QStringLiteral("\tForce centre=") + h2(r.centsub));
        }
        // Increaseforknife is the complete new centre, not an amount to add, and a forced centre
        // rules it out.
        if (r.Increaseforknife != 0 && V->Forcecentre == 0) {
            r.centsub = r.Increaseforknife;
            if (keeplog)
                addlog(QStringLiteral("\tIncreased for knife to ") + h2(r.centsub));
        }
        // A new centre shifts the edges by the same amount, so 280 raised to 300 adds 20 to each.
        // Changes of 5 or less leave the edges as they are.
        if (std::abs(r.centsub - c0) > 5) {
            const int d = r.centsub - c0;
            for (int i = 1; i <= 362; ++i)
                r.calcedge[static_cast<size_t>(i)] += d;
            // With 360 points the loop doesn't rewrite entries 361 and 362, so they gather the
            // shift on every pass. repeatthicknesspass needs the amount to do the same.
            if (npoints == 360)
                m_passshift = d;
        }
    }
    r.exactb = r.Stdsph - r.front;
    r.exacta = r.exactb + r.Stdcyl;
    // Replaces the value set from the last point by one measured from the plain front curve,
    // without the add part.
    r.f2 = r.power - r.front;
}

// Stands in for a thicknesspass whose inputs are the same as those of the one just run; after any
// change to the record the real pass is needed. m_passshift is 0 when the centre rules moved
// nothing.
void Tcalcsi::repeatthicknesspass()
{
    // Every figure the pass writes it would write again with the same value, but for the edges of the
    // two rimless points an outline of 360 points leaves alone: they take the centre's shift again.
    rxrec.calcedge[361] += m_passshift;
    rxrec.calcedge[362] += m_passshift;
}

// Samples both surfaces on 128 rays, every 2 mm from the centre out to the outline. It uses the
// centre, front curve and prism in the record, so thicknesspass must have run before. Places
// beyond the outline are not written and keep what they held.
void Tcalcsi::writelastxyz()
{
    auto &r = rxrec;
    if (!r.frontxyzdata)
        r.frontxyzdata = std::make_shared<twheeldefn>();
    if (!r.backxyzdata)
        r.backxyzdata = std::make_shared<twheeldefn>();
    QStringList lines;
    const QString stamp = platform::clock().now().toString(QStringLiteral("HH:mm:ss"));
    for (int k = 0; k < 128; ++k) {
        const double angle = k * 360.0 / 128.0;
        const int outline = findshaperadius(angle);
        const double ca = degrees::cosdeg(angle);
        const double sa = degrees::sindeg(angle);
        // Mirroring x turns an angle into 180 degrees less that angle, so ray k goes to 64 - k,
        // wrapped into 0 to 127: 0 becomes 64, and 65 becomes 127.
        const int ray = r.eyecode == 1 ? (k <= 64 ? 64 - k : 192 - k) : k;
        int lastx = 0;
        for (int p = 0; p < 37; ++p) {
            int rad = p * 200;
            bool ended = false;
            // The last point of a ray is pulled back onto the outline, so the edge itself is
            // sampled whatever its distance from the 2 mm steps.
            if (rad >= outline) {
                rad = outline;
                ended = true;
            }
            int x = rnd(ca * rad);
            const int y = rnd(sa * rad);
            if (p > 0 && std::abs(x - lastx) > 200)
                break;
            lastx = x;
            pointpower pp;
            pp.power = degrees::cylpower(r.Stdcyl, r.StdShapeAxis, rnd(angle)) + r.startpower;
            pp.f1 = r.front;
            pp.f2 = pp.power - pp.f1;
            addpart(angle, x, y, pp, nullptr);
            const int dia = 2 * rad;
            const int fs = frontsagat(pp.f1, dia);
            const int bs = sagat(pp.f2, dia, 1498, 100);
            const int pt = prismthicknessat(angle, dia);
            // Mirrored only now, because addpart needs the coordinates of the working outline.
            if (r.eyecode == 1)
                x = -x;
            // The 1000 cancels between the two surfaces. Front less back is the centre thickness
            // less the subs change at this point, which is the lens thickness there: a centre of
            // 400 and a change of 250 leave 150.
            xyzdefn front{x, y, pt - fs - r.prismcentsub + 1000};
            xyzdefn back{x, y, bs - r.centsub + 1000};
            if (ray >= 0 && ray < 128) {
                (*r.frontxyzdata)[static_cast<size_t>(ray)][static_cast<size_t>(p)] = front;
                (*r.backxyzdata)[static_cast<size_t>(ray)][static_cast<size_t>(p)] = back;
            }
            if (!debugfolder.isEmpty())
                lines << stamp + QLatin1Char('\t') + inttostrsafe(ray) + QLatin1Char('\t') +
                             h2(rnd(angle * 100)) + QLatin1Char('\t') + inttostrsafe(p) + QLatin1Char('\t') +
                             h2(x) + QLatin1Char('\t') + h2(y) + QLatin1Char('\t') + h2(front.z) +
                             QLatin1Char('\t') + h2(back.z) + QLatin1Char('\t') + booltotext(ended);
            if (ended)
                break;
        }
    }
    // A diagnostic: written beside the calculation log when there is a log folder.
    if (!debugfolder.isEmpty())
        savelisttofile(lines, QDir(debugfolder)
                                  .filePath(QStringLiteral("lastxyz-") +
                                            (r.eyecode == 1 ? QStringLiteral("L") : QStringLiteral("R")) +
                                            QStringLiteral(".txt")));
}
