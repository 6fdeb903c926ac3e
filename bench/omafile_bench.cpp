// The job road on jobs of the size and shape a practice keeps (tests/data/tracedata/realjob*.oma, made by
// tools/make_oma_fixtures.py): read a job, decode both shapes, check them, write the traces back into
// the records and save it; and the read-only half of it over a folder of jobs. Times are wall time per
// job, one job after the other; "jobs" is the rate.
//
// Jobs: 0 two ASCII eyes of 360 points (100 records), 1 two ASCII eyes of 1000 points (228 records),
// 2 two binary eyes of 1000 points (30 records).
// Where: 0 in memory (the bytes a read gives, to the bytes a write takes: no system call), 1 a job
// folder on a memory file system (/dev/shm: the file calls without the flush to disk), 2 the system's
// temporary folder (with the flush to disk that every saved job gets).

#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>

namespace
{

struct benchjob {
    const char *file;
    int points;
};
constexpr benchjob jobs[] = {
    {"realjob360.oma", 360}, {"realjob1000.oma", 1000}, {"realjob1000bin.oma", 1000}};

QByteArray jobbytes(benchmark::State &state, int64_t which)
{
    QString folder = qEnvironmentVariable("ORBILEX_TEST_DATA");
    folder = folder.isEmpty() ? QStringLiteral(ORBILEX_BENCH_DATA) : folder;
    QFile file(folder + QStringLiteral("/tracedata/") + QLatin1StringView(jobs[which].file));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the job fixture");
        return QByteArray();
    }
    return file.readAll();
}

// A folder for the job files, or none for rounds in memory.
std::unique_ptr<QTemporaryDir> jobfolder(benchmark::State &state)
{
    const int where = int(state.range(1));
    if (where == 0)
        return nullptr;
    const bool shm = where == 1 && QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    if (where == 1 && !shm)
        state.SetLabel("no /dev/shm: temporary folder");
    return std::make_unique<QTemporaryDir>(shm ? QStringLiteral("/dev/shm/orbilex-bench-XXXXXX")
                                               : QDir::tempPath() + QStringLiteral("/orbilex-bench-XXXXXX"));
}

bool decodedandchecked(tomafileobj &job, int points)
{
    job.omastrtolist();
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(job.omalist, &right, &left, true);
    return right.readcount() == points && left.readcount() == points && right.goodtrace() && left.goodtrace();
}

void jobround(benchmark::State &state)
{
    const QByteArray bytes = jobbytes(state, state.range(0));
    const int points = jobs[state.range(0)].points;
    const auto folder = jobfolder(state);
    const QString name = folder ? folder->filePath(QStringLiteral("job.oma")) : QString();
    if (folder) {
        tomafileobj job;
        job.takefilebytes(bytes);
        if (!job.writeomafile(name))
            state.SkipWithError("cannot write the job file");
    }
    QByteArray written;
    for (auto _ : state) {
        tomafileobj job;
        if (folder)
            job.readomafile(name);
        else
            job.takefilebytes(bytes);
        job.omastrtolist();
        tradiilist shape;
        tradiilist right;
        tradiilist left;
        shape.extractradiilistfromomalist2(job.omalist, &right, &left, true);
        if (right.readcount() != points || left.readcount() != points || !right.goodtrace() ||
            !left.goodtrace()) {
            state.SkipWithError("the job did not decode");
            return;
        }
        tradiilist::passradiilisttoomalist2(job.omalist, &right, &left, true);
        job.listtoomastr();
        if (folder)
            benchmark::DoNotOptimize(job.writeomafile(name));
        else
            written = job.filebytes();
        benchmark::DoNotOptimize(written);
    }
    state.counters["jobs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Re-reading a practice's folder: every job file is read and both shapes decoded and checked, nothing is
// written. The folder holds 1,000 jobs, taken in turn.
void jobreread(benchmark::State &state)
{
    constexpr int folderjobs = 1000;
    const QByteArray bytes = jobbytes(state, state.range(0));
    const int points = jobs[state.range(0)].points;
    const auto folder = jobfolder(state);
    QStringList names;
    if (folder) {
        tomafileobj job;
        job.takefilebytes(bytes);
        for (int i = 0; i < folderjobs; ++i) {
            names << folder->filePath(QStringLiteral("%1.oma").arg(100000 + i));
            if (!job.writeomafile(names.last())) {
                state.SkipWithError("cannot write the job files");
                return;
            }
        }
    }
    qsizetype next = 0;
    for (auto _ : state) {
        tomafileobj job;
        if (folder) {
            job.readomafile(names.at(next));
            next = (next + 1) % folderjobs;
        } else {
            job.takefilebytes(bytes);
        }
        if (!decodedandchecked(job, points)) {
            state.SkipWithError("the job did not decode");
            return;
        }
    }
    state.counters["jobs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A practice's day mixes tracers: the round of jobround over ASCII jobs of 360 and 1000 points in turn, in
// memory, so every job meets a point count other than the last one's.
void jobroundmixed(benchmark::State &state)
{
    const QByteArray bytes[2] = {jobbytes(state, 0), jobbytes(state, 1)};
    const int points[2] = {jobs[0].points, jobs[1].points};
    QByteArray written;
    int k = 0;
    for (auto _ : state) {
        tomafileobj job;
        job.takefilebytes(bytes[k]);
        job.omastrtolist();
        tradiilist shape;
        tradiilist right;
        tradiilist left;
        shape.extractradiilistfromomalist2(job.omalist, &right, &left, true);
        if (right.readcount() != points[k] || left.readcount() != points[k] || !right.goodtrace() ||
            !left.goodtrace()) {
            state.SkipWithError("the job did not decode");
            return;
        }
        tradiilist::passradiilisttoomalist2(job.omalist, &right, &left, true);
        job.listtoomastr();
        written = job.filebytes();
        benchmark::DoNotOptimize(written);
        k = 1 - k;
    }
    state.counters["jobs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(jobroundmixed)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(jobround)
    ->ArgNames({"job", "where"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(jobreread)
    ->ArgNames({"job", "where"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseRealTime()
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
