// Whole lens calculations of many generated jobs, printed in full: every result array, the knife and
// oval figures and, for every other job, the calculation log. Two builds that print the same text for
// the same seed calculate alike; used to check a change to the calculation that must not change a
// single figure:
//
//   bench_lenscalc_sweep <seed> <jobs> > before.txt   (on the build before the change)
//   bench_lenscalc_sweep <seed> <jobs> > after.txt    (on the build with it), then cmp the two.

#include "../../tests/lenscalc/sweepjobs.h"

#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace
{

void onejob(QTextStream &out, sweepjobs::generator &g, int number)
{
    Vessanorcalcdefn v;
    Tcalcsi c;
    const sweepjobs::drawn job = sweepjobs::setup(g, c, v, number % 2 == 0);
    const calcjob::job &j = job.j;
    out << "job " << number << " eye=" << j.eyecode << " sph=" << j.sph << " cyl=" << j.cyl
        << " form=" << j.lensform << " add=" << j.add << " index=" << j.index << " points=" << job.points
        << " data=" << job.withdata << '\n';
    out << "result=" << c.SimpleCalculate(true) << '\n';
    sweepjobs::putfigures(out, c);
    for (const QString &line : c.debuglog)
        out << "log " << line << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <seed> <jobs>\n", argv[0]);
        return 2;
    }
    sweepjobs::generator g(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
    const int jobs = std::atoi(argv[2]);
    QTextStream out(stdout);
    for (int i = 0; i < jobs; ++i)
        onejob(out, g, i);
    return 0;
}
