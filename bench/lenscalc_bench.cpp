// Two-eye lens calculations as the order engine runs them: a progressive job on a 1000-point frame
// shape with lens data that switches the knife, oval and crib rounds on. Reported as two-eye
// calculations per second on one core.

#include "../tests/lenscalc/calcjob.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_TwoEyeProgressive(benchmark::State &state)
{
    // A plus progressive on a small frame: the knife comes inside the 70 mm blank, so each eye makes
    // an oval for the knife and a crib shape and asks for a second round with more centre thickness.
    const tradiilist right = calcjob::frameshape(5000, 3500, 1000);
    const tradiilist left = calcjob::frameshape(5000, 3500, 1000, 0.05);
    Vessanorcalcdefn lensdata;
    calcjob::progressivelensdata(lensdata);
    lensdata.KnifeAllowance = 60;
    int centres = 0;
    for (auto _ : state) {
        for (int eye : {0, 1}) {
            Tcalcsi calc;
            calc.Vessanordata = &lensdata;
            calc.keeplog = false; // as the order engine runs it without a debug folder
            calcjob::job job = calcjob::progressivejob(eye);
            job.sph = 400;
            // Box sizes as the tracer measured them, so the shape needs no resizing.
            job.a = (eye == 0 ? right : left).a;
            job.b = (eye == 0 ? right : left).b;
            calcjob::fill(calc, job, eye == 0 ? right : left);
            calc.othereyerec.lensform = 4;
            calc.othereyerec.sph = 400;
            calc.othereyerec.add = 200;
            calc.SimpleCalculate(true);
            centres += calc.rxrec.centsub;
        }
    }
    benchmark::DoNotOptimize(centres);
    state.counters["calcs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoEyeProgressive)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
