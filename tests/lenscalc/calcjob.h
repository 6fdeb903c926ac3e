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

} // namespace calcjob
