// One job's round: read a two-eye 1000-point job file, decode both shapes, check them, write the traces
// back into the records and save the file; and the read-only half of it over a folder of jobs. Reported
// as jobs per second.

#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <malloc.h>

namespace
{

constexpr int npoints = 1000;

// A job as a tracer sends it, in ASCII (mode 1) or byte differences (mode 3).
QStringList samplejob(bool binary)
{
    QStringList list = {
        QStringLiteral("REQ=FIL"),   QStringLiteral("JOB=4711"),        QStringLiteral("DO=B"),
        QStringLiteral("VEN=VEN1"),  QStringLiteral("SPH=+1.25;-0.50"), QStringLiteral("CYL=-0.75;-1.00"),
        QStringLiteral("AX=90;180"), QStringLiteral("DBL=18.00")};
    tradiilist right;
    tradiilist left;
    for (tradiilist *eye : {&right, &left}) {
        const int bump = eye == &left ? 9 : 0;
        eye->trcfmtstr = binary ? QStringLiteral("3;1000;E;R;F") : QStringLiteral("1;1000;E;R;F");
        for (int i = 0; i < npoints; ++i) {
            const double t = 2.0 * M_PI * i / npoints;
            eye->addradiilist(i * 360.0 / npoints,
                              2300 + bump +
                                  int(std::nearbyint(420.0 * std::cos(2 * t) + 25.0 * std::sin(3 * t))));
        }
    }
    tradiilist::passradiilisttoomalist2(list, &right, &left, true);
    return list;
}

void jobround(benchmark::State &state)
{
    // shm 1: the job folder on a memory file system (/dev/shm), so the safe writer's flush to disk
    // costs nothing and the round itself is measured; shm 0: the system's temporary folder.
    const bool shm = state.range(1) != 0 && QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir dir(shm ? QStringLiteral("/dev/shm/orbilex-bench-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/orbilex-bench-XXXXXX"));
    const QString name = dir.filePath(QStringLiteral("job.oma"));
    {
        tomafileobj job;
        job.omalist = samplejob(state.range(0) != 0);
        job.listtoomastr();
        if (!job.writeomafile(name)) {
            state.SkipWithError("cannot write the job file");
            return;
        }
    }
    for (auto _ : state) {
        tomafileobj job;
        job.readomafile(name);
        job.omastrtolist();
        tradiilist shape;
        tradiilist right;
        tradiilist left;
        shape.extractradiilistfromomalist2(job.omalist, &right, &left, true);
        if (right.readcount() != npoints || left.readcount() != npoints || !right.goodtrace() ||
            !left.goodtrace()) {
            state.SkipWithError("the job did not decode");
            return;
        }
        tradiilist::passradiilisttoomalist2(job.omalist, &right, &left, true);
        job.listtoomastr();
        benchmark::DoNotOptimize(job.writeomafile(name));
    }
    state.counters["jobs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Re-reading a practice's folder: every job file is read and both shapes decoded and checked, nothing is
// written. The folder holds 1,000 jobs, taken in turn.
void jobreread(benchmark::State &state)
{
    constexpr int folderjobs = 1000;
    const bool shm = state.range(1) != 0 && QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir dir(shm ? QStringLiteral("/dev/shm/orbilex-bench-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/orbilex-bench-XXXXXX"));
    QStringList names;
    {
        tomafileobj job;
        job.omalist = samplejob(state.range(0) != 0);
        job.listtoomastr();
        for (int i = 0; i < folderjobs; ++i) {
            names << dir.filePath(QStringLiteral("%1.oma").arg(100000 + i));
            if (!job.writeomafile(names.last())) {
                state.SkipWithError("cannot write the job files");
                return;
            }
        }
    }
    qsizetype next = 0;
    for (auto _ : state) {
        tomafileobj job;
        job.readomafile(names.at(next));
        next = (next + 1) % folderjobs;
        job.omastrtolist();
        tradiilist shape;
        tradiilist right;
        tradiilist left;
        shape.extractradiilistfromomalist2(job.omalist, &right, &left, true);
        if (right.readcount() != npoints || left.readcount() != npoints || !right.goodtrace() ||
            !left.goodtrace()) {
            state.SkipWithError("the job did not decode");
            return;
        }
    }
    state.counters["jobs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(jobreread)
    ->ArgNames({"binary", "shm"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(jobround)
    ->ArgNames({"binary", "shm"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The heap settings of the program's own main().
int main(int argc, char **argv)
{
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
