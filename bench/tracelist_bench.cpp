// The Traces page's listing of a trace folder of 100,000 jobs, as the user's "Refresh List" runs it
// (RefreshbtnClick, rows included, offscreen). Targets: 2 s with no cache file (every job is read),
// 0.3 s from the cache (a refresh; and a program start, whose first listing loads the cache file).
//
// The folder is made once from the job fixtures (tests/data/tracedata/realjob*.oma and the 400-point
// jobs): ASCII jobs of 360 and 1000 points and binary ones, with job numbers, customer-number and
// date-time names, DBLs that are set, zero or missing, BAD records and upload stamps, and file times
// spread over two years.
//
// The load on the machine moves times by up to twice, so each listing is reported against anchors of
// the same run ("x_read": reading every job file's bytes; "x_dir": the folder's plain files and their
// times through QDir), measured first.

#include "app/tracelistcache.h"
#include "app/tracerfm.h"

#include "foundation/fileroutines.h"
#include "foundation/namevaluelist.h"
#include "platform/specialfolders.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <ctime>
#include <memory>

namespace
{

constexpr int jobcount = 100000;

QByteArray fixture(const char *name)
{
    QString folder = qEnvironmentVariable("ORBILEX_TEST_DATA");
    folder = folder.isEmpty() ? QStringLiteral(ORBILEX_BENCH_DATA) : folder;
    QFile file(folder + QStringLiteral("/tracedata/") + QLatin1StringView(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the value of the first record with the label, or appends the record.
void setvalue(QByteArray &job, const QByteArray &label, const QByteArray &value)
{
    const QByteArray head = label + '=';
    qsizetype at = job.startsWith(head) ? 0 : job.indexOf("\n" + head);
    if (at < 0) {
        job += head + value + "\r\n";
        return;
    }
    if (at > 0)
        ++at;
    const qsizetype end = job.indexOf('\r', at);
    job.replace(at, end - at, head + value);
}

void removerecord(QByteArray &job, const QByteArray &label)
{
    const qsizetype at = job.indexOf("\n" + label + '=');
    if (at >= 0)
        job.remove(at + 1, job.indexOf('\n', at + 1) - at);
}

// ORBILEX_BENCH_TRACEFOLDER names a folder to keep the jobs in between runs (made when it is empty).
struct tracefolder {
    QTemporaryDir tmp;
    QString path;
    QString folder;
    QString cachefile;
    bool ok = false;

    tracefolder()
    {
        path = qEnvironmentVariable("ORBILEX_BENCH_TRACEFOLDER");
        if (path.isEmpty())
            path = tmp.path();
        folder = path + QStringLiteral("/traces/");
        cachefile = path + QLatin1Char('/') + tracelvcachename;
        QDir().mkpath(folder);
        if (QFileInfo::exists(folder + QStringLiteral("notes.txt"))) {
            ok = true;
            return;
        }
        const QList<QByteArray> kinds = {fixture("realjob360.oma"), fixture("realjob1000.oma"),
                                         fixture("realjob1000bin.oma"), fixture("ascii400.oma"),
                                         fixture("binary400.oma")};
        for (const QByteArray &kind : kinds) {
            if (kind.isEmpty())
                return;
        }
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < jobcount; ++i) {
            // Most jobs are 360-point ASCII ones; one in four has 1000 points, one in eight is binary.
            const int kind = i % 8 == 3 ? 2 : i % 4 == 1 ? 1 : i % 16 == 6 ? 3 : i % 16 == 14 ? 4 : 0;
            QByteArray job = kinds.at(kind);
            const QByteArray number = QByteArray::number(200000 + i);
            setvalue(job, "JOB", number);
            if (i % 11 == 0)
                setvalue(job, "DBL", "0");
            else if (i % 29 == 0)
                removerecord(job, "DBL");
            else
                setvalue(job, "DBL", QByteArray::number(14 + i % 9) + ".50");
            if (i % 37 == 0)
                setvalue(job, "BAD", "Right:Invalid number of points");
            if (i % 3 == 0)
                setvalue(job, "_Uploaded",
                         "25" + QByteArray::number(101 + i % 12) + "11 10:2" + QByteArray::number(i % 10));
            const QDateTime time = now.addSecs(-qint64(i) * 631);
            QString name;
            if (i % 10 == 7)
                name = QLatin1Char('_') + time.toString(QStringLiteral("yyMMddHHmmss"));
            else if (i % 10 == 4)
                name = QStringLiteral("%1-M%C3%BCller%20%2")
                           .arg(1000 + i % 997)
                           .arg(QString::fromLatin1(number));
            else
                name = QString::fromLatin1(number);
            QFile file(folder + name + QStringLiteral(".oma"));
            if (!file.open(QIODevice::WriteOnly) || file.write(job) != job.size() ||
                !file.setFileTime(time, QFileDevice::FileModificationTime))
                return;
        }
        // A few files that are no jobs.
        for (const char *other : {"notes.txt", "shape.jpg", "archive.zip"}) {
            QFile file(folder + QLatin1StringView(other));
            if (!file.open(QIODevice::WriteOnly))
                return;
            file.write("x");
        }
        ok = true;
    }
};

tracefolder &sharedfolder()
{
    static tracefolder folder;
    return folder;
}

// Anchor times of this run, in seconds of CPU time per iteration.
double readanchor = 0;
double diranchor = 0;

double cputime(const benchmark::State &state, double seconds)
{
    return seconds / double(state.iterations());
}

// Every job file's bytes, through the reader the listing uses.
void anchorreadall(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    if (!f.ok) {
        state.SkipWithError("cannot make the trace folder");
        return;
    }
    const QStringList names = QDir(f.folder).entryList({QStringLiteral("*.oma")}, QDir::Files);
    qint64 cpu = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        qint64 bytes = 0;
        for (const QString &name : names)
            bytes += readexistingfilebytes(f.folder + name).size();
        cpu += std::clock() - start;
        benchmark::DoNotOptimize(bytes);
    }
    readanchor = cputime(state, double(cpu) / CLOCKS_PER_SEC);
}

// The folder's plain files and their times.
void anchorlistdir(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    if (!f.ok) {
        state.SkipWithError("cannot make the trace folder");
        return;
    }
    qint64 cpu = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        QDir dir(f.folder);
        dir.setFilter(QDir::Files);
        dir.setSorting(QDir::Unsorted);
        qint64 sum = 0;
        for (const QFileInfo &info : dir.entryInfoList())
            sum += info.lastModified().toSecsSinceEpoch();
        cpu += std::clock() - start;
        benchmark::DoNotOptimize(sum);
    }
    diranchor = cputime(state, double(cpu) / CLOCKS_PER_SEC);
}

struct tracewindow {
    std::unique_ptr<TTracerfm> window;
    explicit tracewindow(tracefolder &f)
    {
        for (const auto kind :
             {platform::SpecialFolder::Documents, platform::SpecialFolder::PublicDocuments,
              platform::SpecialFolder::AppDataLocal, platform::SpecialFolder::AppDataRoaming,
              platform::SpecialFolder::Temp, platform::SpecialFolder::Desktop, platform::SpecialFolder::Home})
            platform::setFolderOverride(kind, f.path);
        window = std::make_unique<TTracerfm>();
        window->tracefolder = f.folder;
        window->WorkingFolder = f.path + QLatin1Char('/');
    }
    ~tracewindow()
    {
        window.reset();
        platform::clearFolderOverrides();
    }
    bool listed() const { return window->ListView1->topLevelItemCount() == jobcount; }
};

void report(benchmark::State &state, double cpu)
{
    const double seconds = cputime(state, cpu);
    state.counters["s_cpu"] = seconds;
    if (readanchor > 0)
        state.counters["x_read"] = seconds / readanchor;
    if (diranchor > 0)
        state.counters["x_dir"] = seconds / diranchor;
}

// The first listing with no cache file: every job is read and the cache file written.
void coldlisting(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    if (!f.ok) {
        state.SkipWithError("cannot make the trace folder");
        return;
    }
    tracewindow w(f);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(f.cachefile);
        w.window->TraceLVContentsNv->clear();
        state.ResumeTiming();
        const std::clock_t start = std::clock();
        w.window->RefreshbtnClick();
        cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
        if (!w.listed() || !QFileInfo::exists(f.cachefile)) {
            state.SkipWithError("rows or cache file missing");
            return;
        }
    }
    report(state, cpu);
}

// "Refresh List" again: every note from the cache.
void cachedrefresh(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    if (!f.ok) {
        state.SkipWithError("cannot make the trace folder");
        return;
    }
    tracewindow w(f);
    w.window->RefreshbtnClick();
    const QDateTime written = QFileInfo(f.cachefile).lastModified();
    double cpu = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        w.window->RefreshbtnClick();
        cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
        if (!w.listed()) {
            state.SkipWithError("rows missing");
            return;
        }
    }
    if (QFileInfo(f.cachefile).lastModified() != written)
        state.SkipWithError("an unchanged cache was written again");
    report(state, cpu);
}

// The first listing after a program start: the cache file is loaded into the window's empty stores.
void cachedstart(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    if (!f.ok) {
        state.SkipWithError("cannot make the trace folder");
        return;
    }
    {
        tracewindow first(f);
        first.window->RefreshbtnClick();
    }
    tracewindow w(f);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.window->TraceLVContentsNv->clear();
        w.window->DateModifiedNv->clear();
        state.ResumeTiming();
        const std::clock_t start = std::clock();
        w.window->RefreshbtnClick();
        cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
        if (!w.listed()) {
            state.SkipWithError("rows missing");
            return;
        }
    }
    report(state, cpu);
}

} // namespace

BENCHMARK(anchorreadall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(anchorlistdir)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(coldlisting)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(cachedrefresh)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(cachedstart)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
