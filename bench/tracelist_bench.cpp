// The Traces page's listing of a trace folder of 100,000 jobs, as the user's "Refresh List" runs it
// (RefreshbtnClick, rows included, offscreen). Targets: 2 s with no cache file (every job is read),
// 0.3 s from the cache (a refresh after a job changed; and a program start, whose first listing loads
// the cache file).
//
// The folder is made once from the job fixtures (tests/data/tracedata/realjob*.oma and the 400-point
// jobs): ASCII jobs of 360 and 1000 points and binary ones, with job numbers, customer-number and
// date-time names, DBLs that are set, zero or missing, BAD records and upload stamps, and file times
// spread over two years.
//
// The load on the machine moves times by up to twice, so each listing is reported against anchors of
// the same run ("x_read": reading every job file's bytes; "x_stat": readdir and stat of every entry
// of the folder), measured first.
//
// A restart is measured in a new process each time: the benchmark starts itself again with
// "--restart <folder>", which makes the window, lists the folder from the cache file and reports its
// CPU times and resident memory on one line.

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
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>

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

// Every entry of the folder through readdir, and its stat: what any listing of the folder with
// file times and sizes has to ask the kernel.
void anchorreaddirstat(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    if (!f.ok) {
        state.SkipWithError("cannot make the trace folder");
        return;
    }
    const QByteArray folder = QFile::encodeName(f.folder);
    qint64 cpu = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        DIR *dir = ::opendir(folder.constData());
        if (!dir) {
            state.SkipWithError("cannot open the trace folder");
            return;
        }
        qint64 sum = 0;
        while (const dirent *entry = ::readdir(dir)) {
            struct stat st {
            };
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                sum += st.st_mtim.tv_nsec + st.st_size;
        }
        ::closedir(dir);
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
        state.counters["x_stat"] = seconds / diranchor;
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

// "Refresh List" again with nothing changed: the folder watch tells of no change, so no file is looked
// at and the rows stay.
void refreshunchanged(benchmark::State &state)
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

// "Refresh List" after one job was written again (as an upload stamps a job it sent): the folder watch
// tells of a change, so the folder is listed with every file's time and size, the one job is read
// again and the cache file is written.
void refreshonechanged(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    if (!f.ok) {
        state.SkipWithError("cannot make the trace folder");
        return;
    }
    const QString job = f.folder + QStringLiteral("200001.oma");
    QFile original(job);
    if (!original.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no job 200001");
        return;
    }
    const QByteArray bytes = original.readAll();
    const QDateTime time = original.fileTime(QFileDevice::FileModificationTime);
    original.close();
    auto write = [&job](const QByteArray &content, const QDateTime &when) {
        QFile file(job);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
               file.setFileTime(when, QFileDevice::FileModificationTime);
    };

    tracewindow w(f);
    w.window->RefreshbtnClick();
    double cpu = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray changed = bytes;
        setvalue(changed, "_Uploaded", "251211 10:0" + QByteArray::number(round % 10));
        const QDateTime before = QFileInfo(f.cachefile).lastModified();
        if (!write(changed, time.addSecs(++round))) {
            state.SkipWithError("cannot write job 200001");
            return;
        }
        state.ResumeTiming();
        const std::clock_t start = std::clock();
        w.window->RefreshbtnClick();
        cpu += double(std::clock() - start) / CLOCKS_PER_SEC;
        if (!w.listed() || QFileInfo(f.cachefile).lastModified() == before) {
            state.SkipWithError("rows missing or the changed job not taken into the cache");
            return;
        }
    }
    // The folder stays as it was made, for the next run.
    write(bytes, time);
    report(state, cpu);
}

// One listing in a process of its own, as a program start makes it: the window is made, the cache
// file is loaded and the folder listed. Prints the listing's CPU seconds, the whole process's CPU
// seconds and its resident memory in MiB.
int restartchild()
{
    tracefolder &f = sharedfolder();
    if (!f.ok || !QFileInfo::exists(f.cachefile))
        return 1;
    tracewindow w(f);
    const std::clock_t start = std::clock();
    w.window->RefreshbtnClick();
    const double listing = double(std::clock() - start) / CLOCKS_PER_SEC;
    if (!w.listed())
        return 1;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double process = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    double mib = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                mib = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    std::printf("%.6f %.6f %.1f\n", listing, process, mib);
    return 0;
}

// A program start that finds the cache file of the last listing: each round in a new process.
void restartfromcache(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    if (!f.ok) {
        state.SkipWithError("cannot make the trace folder");
        return;
    }
    {
        // The cache file of the folder as it is now.
        tracewindow first(f);
        first.window->RefreshbtnClick();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORBILEX_BENCH_TRACEFOLDER"), f.path);
    double cpu = 0;
    double process = 0;
    double mib = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--restart")});
        const bool done = child.waitForFinished(600000) && child.exitStatus() == QProcess::NormalExit &&
                          child.exitCode() == 0;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (!done || figures.size() != 3) {
            state.SkipWithError("the restarted listing failed");
            return;
        }
        cpu += figures.at(0).toDouble();
        process += figures.at(1).toDouble();
        mib = std::max(mib, figures.at(2).toDouble());
    }
    report(state, cpu);
    state.counters["s_cpu_process"] = process / double(state.iterations());
    state.counters["rss_MiB"] = mib;
}

} // namespace

BENCHMARK(anchorreadall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(anchorreaddirstat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(coldlisting)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(refreshunchanged)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(refreshonechanged)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(restartfromcache)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 2 && std::string_view(argv[1]) == "--restart")
        return restartchild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
