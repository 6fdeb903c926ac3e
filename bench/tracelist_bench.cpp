// Listing a trace folder of 10,000 jobs: the first listing reads every job file and writes the cache,
// a refresh takes the notes from the cache. Targets: 2 s for the first listing, 0.3 s for a refresh.
// The window's refresh (the Traces page offscreen, rows included) is measured beside the plain listing.

#include "app/tracelistcache.h"
#include "app/tracerfm.h"

#include "foundation/namevaluelist.h"
#include "platform/specialfolders.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cmath>

namespace
{

constexpr int jobcount = 10000;

// A two-eye 400-point ASCII job as a tracer sends it, written as bytes.
QByteArray samplejob(int number)
{
    QStringList list = {
        QStringLiteral("REQ=FIL"), QStringLiteral("JOB=%1").arg(number), QStringLiteral("DO=B"),
        QStringLiteral("DBL=%1").arg(number % 7 == 0 ? QStringLiteral("0") : QStringLiteral("18.00"))};
    tradiilist right;
    tradiilist left;
    for (tradiilist *eye : {&right, &left}) {
        eye->trcfmtstr = eye == &right ? QStringLiteral("1;400;E;R;F") : QStringLiteral("1;400;E;L;F");
        for (int i = 0; i < 400; ++i) {
            const double t = 2.0 * M_PI * i / 400;
            eye->addradiilist(i * 360.0 / 400, 2300 + int(std::nearbyint(420.0 * std::cos(2 * t))));
        }
    }
    tradiilist::passradiilisttoomalist2(list, &right, &left, true);
    return (list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

struct tracefolder {
    QTemporaryDir dir;
    QString folder;
    QString cachefile;

    tracefolder()
    {
        folder = dir.path() + QStringLiteral("/traces/");
        QDir().mkpath(folder);
        cachefile = dir.path() + QLatin1Char('/') + tracelvcachename;
        const QByteArray job = samplejob(4711);
        for (int i = 0; i < jobcount; ++i) {
            QFile file(folder + QStringLiteral("%1.oma").arg(100000 + i));
            if (file.open(QIODevice::WriteOnly))
                file.write(job);
        }
    }
};

tracefolder &sharedfolder()
{
    static tracefolder folder;
    return folder;
}

void firstlisting(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    tracelistoptions options;
    options.folder = f.folder;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(f.cachefile);
        tnamevaluelist contents;
        tnamevaluelist datemodified;
        state.ResumeTiming();
        tracelistcache cache(contents, datemodified);
        const tracelisting listing = cache.listfolder(options, f.cachefile);
        if (listing.filesread != jobcount) {
            state.SkipWithError("not every job was read");
            return;
        }
    }
}

void refreshlisting(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    tracelistoptions options;
    options.folder = f.folder;
    tnamevaluelist contents;
    tnamevaluelist datemodified;
    {
        tracelistcache cache(contents, datemodified);
        cache.listfolder(options, f.cachefile);
    }
    for (auto _ : state) {
        tracelistcache cache(contents, datemodified);
        const tracelisting listing = cache.listfolder(options, f.cachefile);
        if (listing.filesread != 0 || listing.rows.size() != jobcount) {
            state.SkipWithError("the refresh read job files");
            return;
        }
    }
}

// A refresh at program start: the cache file is loaded into empty stores first.
void restartlisting(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    tracelistoptions options;
    options.folder = f.folder;
    {
        tnamevaluelist contents;
        tnamevaluelist datemodified;
        tracelistcache cache(contents, datemodified);
        cache.listfolder(options, f.cachefile);
    }
    for (auto _ : state) {
        tnamevaluelist contents;
        tnamevaluelist datemodified;
        tracelistcache cache(contents, datemodified);
        const tracelisting listing = cache.listfolder(options, f.cachefile);
        if (listing.filesread != 0) {
            state.SkipWithError("the restart read job files");
            return;
        }
    }
}

// The Traces page: RefreshbtnClick with its rows, first with an empty cache, then from the cache.
void windowlisting(benchmark::State &state)
{
    tracefolder &f = sharedfolder();
    for (const auto kind :
         {platform::SpecialFolder::Documents, platform::SpecialFolder::PublicDocuments,
          platform::SpecialFolder::AppDataLocal, platform::SpecialFolder::AppDataRoaming,
          platform::SpecialFolder::Temp, platform::SpecialFolder::Desktop, platform::SpecialFolder::Home})
        platform::setFolderOverride(kind, f.dir.path());
    TTracerfm window;
    window.tracefolder = f.folder;
    window.WorkingFolder = f.dir.path() + QLatin1Char('/');
    const bool fromcache = state.range(0) != 0;
    if (fromcache)
        window.RefreshbtnClick();
    for (auto _ : state) {
        if (!fromcache) {
            state.PauseTiming();
            QFile::remove(f.cachefile);
            window.TraceLVContentsNv->clear();
            state.ResumeTiming();
        }
        window.RefreshbtnClick();
        if (window.ListView1->topLevelItemCount() != jobcount) {
            state.SkipWithError("rows missing");
            return;
        }
    }
    platform::clearFolderOverrides();
}

} // namespace

BENCHMARK(firstlisting)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(refreshlisting)->Unit(benchmark::kMillisecond);
BENCHMARK(restartlisting)->Unit(benchmark::kMillisecond);
BENCHMARK(windowlisting)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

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
