// The saved index of a 20,000-line lens file (22 fields a line, about 5,000 codes each on a few
// lines): reading it back from its hash file against building it from the data list again, which is
// what a missing, stale or unsound hash file costs. Both include the check that the index fits.

#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "orderengine/productdata/productindex.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace
{

constexpr int linecount = 20000;

QStringList lenslines()
{
    QStringList lines{
        QStringLiteral("Code,Material,Colour,Style,Design,Description,AR,Hard,Tint,UV,Index,Form,"
                       "OrganicMineral,Default,Manuf,Min.Fitt.Ht,Abbe,Density,RE,REO,App,Days")};
    for (int i = 1; i < linecount; ++i)
        lines.append(
            QStringLiteral("L%1,CR39,Clear,Progressive,Comfort %2,\"Lens %1, clear\",AR%3,HC,,UV,1500,4,"
                           "O,1,MAN%4,14,58,1.32,1,0,Web;Shop,3")
                .arg(i % 5000)
                .arg(i % 13)
                .arg(i % 4)
                .arg(i % 9));
    return lines;
}

void BM_ProductIndexReadBack(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList data = lenslines();
    const QString datafile = dir.path() + QStringLiteral("/Lenses.7");
    const QString hashfile = dir.path() + QStringLiteral("/Lenseshash.7");
    savelisttofile(data, datafile);
    tstringlist index;
    loadorbuildproductindex(data, datafile, hashfile, 0, QLatin1Char(':'), index);
    for (auto _ : state) {
        const auto source = loadorbuildproductindex(data, datafile, hashfile, 0, QLatin1Char(':'), index);
        if (source != tproductindexsource::read)
            state.SkipWithError("index not read back");
        benchmark::DoNotOptimize(index.valueofname(QStringLiteral("L4321")));
    }
    state.SetItemsProcessed(state.iterations() * linecount);
}
BENCHMARK(BM_ProductIndexReadBack)->Unit(benchmark::kMillisecond);

void BM_ProductIndexRebuild(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList data = lenslines();
    const QString datafile = dir.path() + QStringLiteral("/Lenses.7");
    const QString hashfile = dir.path() + QStringLiteral("/Lenseshash.7");
    savelisttofile(data, datafile);
    tstringlist index;
    for (auto _ : state) {
        QFile::remove(hashfile);
        const auto source = loadorbuildproductindex(data, datafile, hashfile, 0, QLatin1Char(':'), index);
        if (source != tproductindexsource::rebuilt)
            state.SkipWithError("index not rebuilt");
        benchmark::DoNotOptimize(index.valueofname(QStringLiteral("L4321")));
    }
    state.SetItemsProcessed(state.iterations() * linecount);
}
BENCHMARK(BM_ProductIndexRebuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
