#pragma once
// Sample jobs for the calculation tests, the golden set and the benchmark: an oval frame shape and a
// filled prescription record.

#include "lenscalc/calcsi.h"

#include <cmath>

namespace calcjob
{

// A rounded-rectangle frame shape of width a and depth b (hundredths), n points, slightly tilted so
// its two halves differ.
inline tradiilist frameshape(int a, int b, int n, double skew = 0.06)
{
    tradiilist shape;
    shape.init();
    for (int i = 0; i < n; ++i) {
        const double t = i * 2 * M_PI / n;
        // A superellipse between an oval and a rectangle.
        const double c = std::cos(t), s = std::sin(t);
        const double p = 3.0;
        const double r =
            1.0 /
            std::pow(std::pow(std::fabs(c) / (a / 2.0), p) + std::pow(std::fabs(s) / (b / 2.0), p), 1.0 / p);
        const double radius = r * (1.0 + skew * std::sin(t) * std::cos(t));
        shape.addradiilist(i * 360.0 / n, static_cast<int>(std::lround(radius)));
    }
    shape.makexylists();
    shape.findabed();
    return shape;
}

struct job {
    int eyecode = 0;
    int sph = -200, cyl = -50, axis = 30, add = 0;
    int pd = 3200, ht = 2200;
    char htdir = '3';
    int lensform = 1;
    int index = 1500;
    int a = 5200, b = 3600, dbl = 1800;
    int frametype = 0;
    int hprism = 0, vprism = 0;
    const char *hpdir = "", *vpdir = "";
};

inline void fill(Tcalcsi &c, const job &j, const tradiilist &shape)
{
    c.rxrec.eyecode = j.eyecode;
    c.setrxcalculation(0, 0, j.sph, j.cyl, j.axis, j.add, j.pd, j.ht, j.htdir - '0');
    c.setlensdata(j.lensform, j.index);
    c.setframe(QString::number(j.a / 100.0, 'f', 2), QString::number(j.b / 100.0, 'f', 2),
               QString::number(j.dbl / 100.0, 'f', 2), j.frametype, shape);
    c.setprism(0, 0, j.hprism, QString::fromLatin1(j.hpdir), j.vprism, QString::fromLatin1(j.vpdir));
    c.setrequest(0, 0, 0);
}

// Lens data of a progressive surfaced lens with knife, oval and crib rounds on.
inline void progressivelensdata(Vessanorcalcdefn &v)
{
    v.dataloaded = true;
    v.ClearForceValues();
    EdgeSubsChartrowdefn row{};
    for (size_t col = 0; col < row.size(); ++col)
        row[col] = col < 20 ? 150 : col < 28 ? 120 : 80; // thinner edges for plus powers
    v.AddSubschart(90, row);
    v.actualcurve = 500;
    v.effactualcurve = 500;
    v.blankdia = 70;
    v.blankv = -200;
    v.blankh = 0;
    v.prismthinpercent = 65;
    v.prismthinappliedabove = -9999;
    v.add_constant = 70;
    v.AsphericPercentage = 100;
    v.SafetyAllowance = 100;
    v.FrameEdge = 80;
    v.Rimlesssubs = 220;
    v.Mincentresubs = 150;
    v.Mintrepandia = 50;
    v.Minellhwithprism = 40;
    v.Minellhwithoutprism = 38;
    v.KnifeAllowance = 20;
    v.KnifeSmooth = 0;
    v.OvalDiffLimit = 0;
    v.AllowOval = true;
    v.CribtoShape = true;
}

inline job progressivejob(int eyecode)
{
    job j;
    j.eyecode = eyecode;
    j.sph = 300;
    j.cyl = -75;
    j.axis = eyecode == 0 ? 20 : 160;
    j.add = 200;
    j.lensform = 4;
    j.index = 1600;
    j.pd = 3150;
    j.ht = 2200;
    j.frametype = 1;
    return j;
}

} // namespace calcjob
