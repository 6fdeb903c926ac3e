// Two-eye lens calculations as the order engine runs them: a progressive job on a 1000-point frame
// shape with lens data that switches the knife, oval and crib rounds on. Reported as two-eye
// calculations per second on one core.

#include "../tests/lenscalc/calcjob.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_TwoEyeProgressive(benchmark::State &state)
{
    const tradiilist right = calcjob::frameshape(5400, 3800, 1000);
    const tradiilist left = calcjob::frameshape(5400, 3800, 1000, 0.05);
    Vessanorcalcdefn lensdata;
    calcjob::progressivelensdata(lensdata);
    // Thinner blank and a stricter knife so the knife asks for a second round.
    lensdata.KnifeAllowance = 40;
    int centres = 0;
    for (auto _ : state) {
        for (int eye : {0, 1}) {
            Tcalcsi calc;
            calc.Vessanordata = &lensdata;
            calcjob::fill(calc, calcjob::progressivejob(eye), eye == 0 ? right : left);
            calc.othereyerec.lensform = 4;
            calc.othereyerec.sph = 300;
            calc.othereyerec.add = 200;
            calc.SimpleCalculate(true);
            centres += calc.rxrec.centsub;
        }
    }
    benchmark::DoNotOptimize(centres);
    state.counters["calcs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoEyeProgressive)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
