/*
 * A seeded generator feeds a chain of draws: setup draws a prescription and a frame shape,
 * lensdata fills a lens data object for about three jobs in four, and setup then loads the engine.
 * Running the calculation is left to the caller, after which putfigures writes the result as
 * labelled text lines to be compared. The draws share one random sequence, so adding, removing or
 * moving a draw changes the jobs that follow it. The engine is given the address of the lens data
 * object, which must therefore outlive the calculation.
 */
#pragma once
// Generated jobs of every kind the engine meets (lens data or none, knife, oval, crib and near-zone
// rounds, prisms, requests, lenticular and executive forms, 360-, 400- and 1000-point shapes) and
// every figure of a whole calculation printed as text: two calculations that print alike calculated
// alike. Used by the calculation tests and by the sweep that compares two builds.

#include "calcjob.h"

#include "foundation/conversions.h"

#include <QTextStream>

#include <random>

namespace sweepjobs
{

struct generator {
    std::mt19937 rng;
    explicit generator(unsigned seed) : rng(seed) {}
    // Both ends are included. The standard fixes the numbers mt19937 gives but not how this
    // distribution maps them, so a seed can give other jobs with another standard library.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // Draws 0 to 99, so 15 is met by 0 to 14; 0 never happens and 100 always does.
    bool chance(int percent) { return between(0, 99) < percent; }
    // Entries are equally likely, so repeating one weights it: {0, 0, 0, 9} gives 9 once in four
    // draws.
    template <class T, size_t N> T pick(const T (&items)[N]) { return items[between(0, int(N) - 1)]; }
};

// Builds a chart with a single drawn row in three bands: columns 0 to 19 share one value, 20 to 27
// a second and 28 onwards a third. The old chart is cleared first so that a reused object does not
// keep earlier rows.
inline void fillchart(Vessanorcalcdefn &v, generator &g)
{
    v.ClearSubsChart();
    EdgeSubsChartrowdefn row{};
    const int minus = g.between(60, 200), mid = g.between(60, 160), plus = g.between(40, 120);
    for (size_t col = 0; col < row.size(); ++col)
        row[col] = col < 20 ? minus : col < 28 ? mid : plus;
    v.AddSubschart(g.pick({60, 75, 90}), row);
    v.FillupEdgechart();
}

// The progressive data is loaded first and the draws are laid over it; loading it later could undo
// them. Zeros are repeated in many lists so that a job rarely has all the special rules switched
// on together.
inline void lensdata(Vessanorcalcdefn &v, generator &g)
{
    calcjob::progressivelensdata(v);
    fillchart(v, g);
    v.KnifeAllowance = g.pick({0, 10, 20, 40, 60, 90});
    v.KnifeSmooth = g.pick({0, 0, 10});
    v.AllowOval = g.chance(70);
    v.CribtoShape = g.chance(60);
    v.ConsiderOvalinSubs = g.chance(20);
    v.OvalPlusOnly = g.chance(20);
    v.TrepanPlusOnly = g.chance(20);
    v.blankdia = g.pick({60, 65, 70, 75, 80});
    v.blankv = g.pick({0, -200, -400});
    v.blankh = g.pick({0, 0, 150});
    v.builtinthin = g.pick({0, 0, 50});
    v.add_constant = g.pick({0, 70, 80});
    v.AsphericPercentage = g.pick({0, 100, 100, 80});
    v.SafetyAllowance = g.pick({0, 100, 50});
    v.FrameEdge = g.pick({0, 80, 120});
    v.Mincentresubs = g.pick({0, 150, 200});
    v.Minedgesubs = g.pick({0, 0, 100});
    v.Forcecentre = g.pick({0, 0, 0, 250});
    v.ThinnerEdge = g.chance(25);
    v.Enginecode = g.pick({0, 0, 0, 9});
    v.FullSizeUncuts = g.chance(15);
    v.OvalNearPD = g.chance(20);
    v.Revformula = g.chance(20);
    v.Lensform = g.chance(10) ? QLatin1Char('L') : QChar();
    v.Lenticbowl = 40;
    v.Lenticcarrier = -200;
    // Three draws in five give -1; 0 is listed apart from it as a value of its own.
    v.ForcePrismthin = g.pick({-1, -1, -1, 0, 150});
    v.WorkPrismforDecentration = g.chance(15);
    v.OvalDiffLimit = g.pick({0, 0, 100});
}

inline QString d(int v)
{
    return hundredthstodotstr(v);
}

// Prints from element 1 on; element 0 is not part of the text. The last value brings the line end
// instead of a space, so a table needs at least two elements to close its line.
inline void put(QTextStream &out, const char *name, const Resultsdefn &values)
{
    out << name << '=';
    for (size_t i = 1; i < values.size(); ++i)
        out << values[i] << (i + 1 < values.size() ? ' ' : '\n');
}

// What the caller needs to describe a job that differs: the prescription, the number of shape
// points and whether lens data was used.
struct drawn {
    calcjob::job j;
    int points = 0;
    bool withdata = false;
};

// Draws one job and sets the engine up for it; with lens data the engine reads v.
inline drawn setup(generator &g, Tcalcsi &c, Vessanorcalcdefn &v, bool keeplog)
{
    calcjob::job j;
    j.eyecode = g.between(0, 1);
    // Steps of 25 from -800 to 600; the cylinder below is zero or negative, down to -400.
    j.sph = g.between(-32, 24) * 25;
    j.cyl = -g.between(0, 16) * 25;
    j.axis = g.between(0, 180);
    j.lensform = g.between(1, 5);
    // Lens form 1 carries no addition; the others get 75 to 350 in steps of 25.
    j.add = j.lensform == 1 ? 0 : g.between(3, 14) * 25;
    j.index = g.pick({1500, 1500, 1530, 1600, 1670, 1740});
    j.pd = g.between(2800, 3600);
    j.ht = g.between(1400, 2800);
    j.htdir = static_cast<char>('0' + g.pick({1, 3}));
    j.a = g.between(4000, 6000);
    j.b = g.between(2600, 4600);
    j.dbl = g.between(1400, 2200);
    j.frametype = g.pick({0, 1, 2, 3, 4});
    if (g.chance(30)) {
        j.hprism = g.between(1, 12) * 25;
        j.hpdir = g.pick({"IN", "OUT"});
    }
    if (g.chance(30)) {
        j.vprism = g.between(1, 12) * 25;
        j.vpdir = g.pick({"UP", "DOWN"});
    }
    const int points = g.pick({360, 1000, 400});
    const tradiilist shape = calcjob::frameshape(j.a, j.b, points, g.between(-8, 8) / 100.0);
    // The job takes the shape's own box in six cases of ten. Otherwise it keeps the drawn sizes,
    // which may differ slightly from the shape's.
    if (g.chance(60)) {
        j.a = shape.a;
        j.b = shape.b;
    }

    const bool withdata = g.chance(75);
    if (withdata) {
        lensdata(v, g);
        c.Vessanordata = &v;
    }
    c.keeplog = keeplog;
    calcjob::fill(c, j, shape);
    // These diameters are set after fill so that they have the last word on the record.
    if (g.chance(10))
        c.rxrec.nomdia = g.pick({55, 60, 65, 70});
    if (g.chance(5))
        c.rxrec.effdia = g.pick({50, 60});
    // Each request is made or left at 0 on its own, so a job can carry none, one or several
    // together.
    c.setrequest(g.chance(10) ? g.between(2, 8) * 100 : 0, g.chance(15) ? g.between(150, 500) : 0,
                 g.chance(15) ? g.between(50, 400) : 0);
    // The other eye shares the lens form and addition, and its sphere lies within 100 of this
    // eye's.
    c.othereyerec.lensform = j.lensform;
    c.othereyerec.sph = j.sph + g.between(-4, 4) * 25;
    c.othereyerec.add = j.add;

    return {j, points, withdata};
}

// Every figure of the calculation but its log, from the error list on.
inline void putfigures(QTextStream &out, const Tcalcsi &c)
{
    out << "errors=" << c.errorlist.join(QLatin1Char('|')) << '\n';
    const rxrecdefn &r = c.rxrec;
    out << "centre=" << d(r.centsub) << " thin=" << d(r.thinedge) << '@' << r.thinedgeangle
        << " thick=" << d(r.thickedge) << '@' << r.thickedgeangle << " msu=" << d(r.msu) << '@' << r.msuangle
        << " nearmsu=" << r.nearmsu << '\n';
    out << "front=" << r.front << " start=" << r.startpower << " f1=" << r.f1 << " f2=" << r.f2
        << " power=" << r.power << " back=" << r.backpower << " exact=" << r.exacta << '/' << r.exactb
        << " curves=" << r.CurveA << '/' << r.CurveB << '\n';
    out << "prism=" << r.calcprism << '@' << r.calcprismbase << " radius=" << r.calcprismradius
        << " centresub=" << r.prismcentsub << " thin=" << r.prismthin << " better=" << r.BetterPrismthin
        << " move=" << r.hmove << '/' << r.vmove << '\n';
    out << "cat=" << r.catcentsub << ' ' << r.catedge << ' ' << r.Catf1 << ' ' << r.Catf2 << ' ' << r.CatAngle
        << ' ' << r.CatMinCentSub << ' ' << r.catdia << '\n';
    out << "last=" << r.frontsag << ' ' << r.backsag << ' ' << r.prismsub << ' ' << r.x << ' ' << r.y << ' '
        << r.diasag << ' ' << r.diamsu << ' ' << r.reqdedge << ' ' << r.angle << ' ' << r.radius << ' '
        << r.maxcentsubangle << ' ' << r.LongShapeRadius << ' ' << r.CalcAllowance << ' ' << r.Lenticular
        << ' ' << r.Fullrim << ' ' << r.Bowlfsag << ' ' << r.Bowlrsag << ' ' << r.Carriersag << '\n';
    // The first three figures after the error label are written without spaces, so 0, 1 and 0 read
    // as 010.
    out << "knife=" << r.minknifedia << '@' << r.minknifeang << " edge=" << r.minknifeedge
        << " zero=" << r.zeroknifedia << " oval=" << r.Ellw << 'x' << r.Ellh << " error=" << r.Ovaledgeerror
        << r.Flakyedge << r.Minthkcdnotposs << ' ' << r.Minthkcderror << " increase=" << r.Increaseforknife
        << ' ' << r.OvalIncrease << ' ' << r.CribShapeIncrease << " crib=" << r.UseCribShape
        << " keep=" << r.KeepOrigsubs << '\n';
    put(out, "f1vals", r.f1vals);
    put(out, "f2vals", r.f2vals);
    put(out, "subchange", r.subchange);
    put(out, "calcedge", r.calcedge);
    put(out, "mincent", r.mincent);
    put(out, "calccent", r.calccent);
    put(out, "catsubchange", r.catsubchange);
    put(out, "blankknifedia", r.blankknifedia);
    put(out, "blankknifeedge", r.blankknifeedge);
    put(out, "CalculatedMSU", r.CalculatedMSU);
    put(out, "AdjustedShape", r.AdjustedShape);
    put(out, "edgesub", r.edgesub);
    put(out, "shaperadius", r.shaperadius);
    put(out, "calcradius", r.calcradius);
    // Unlike put, this prints the diameters from the first element on and closes the line with the
    // edge.
    out << "catsubs=";
    for (int v2 : r.Catsubs.Catdia)
        out << v2 << ' ';
    out << r.Catsubs.Catedge << '\n';
}

} // namespace sweepjobs
