// The XML order files: opening a 60,000-line DVI mapping (index rebuilt, index read back), looking
// codes up through the index, and writing a bulk sales order of 1,000 wholesale lines (built,
// re-indented, saved and rewritten by the prefix pass). Wall time on one core.

#include "orderfiles/xml/qvldvi.h"
#include "orderfiles/xml/qvlrheinbulk.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// Each code yields three data lines, so the mapping holds 60,000 lines below its header.
constexpr int codecount = 20000;

// Created on the first call and removed at exit. The benchmarks share it, so files one of them
// leaves behind are still there for the next.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Replaces the mapping and stamps it with the given time. If the file cannot be opened it returns
// silently and the caller goes on.
void writemapping(const QDateTime &when)
{
    QFile f(QDir(folder().path()).filePath(QStringLiteral("DVI.CSV")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write("Code,Type,Mat,Style,Color,Treatment,Descrip\r\n");
    for (int i = 0; i < codecount; ++i) {
        const QByteArray code = "LENS" + QByteArray::number(i);
        // The quoted description contains a comma, so a plain split at commas would cut it in two.
        // For i = 301 the style is SV1.
        f.write(code + ",L,PLAS,SV" + QByteArray::number(i % 300) + ",CLR,,\"Lens " + code + ", clear\"\r\n");
        // Same code as the line above but type T, so a code alone does not identify a line.
        f.write(code + ",T,,,,HC" + QByteArray::number(i % 9) + ",Hard coat\r\n");
        f.write("FR" + QByteArray::number(i) + ",F,ACE,SKU" + QByteArray::number(i) + ",BLK,,Frame\r\n");
    }
    f.close();
    // Closing first flushes the text, so no later write moves the stamp. setFileTime needs an open
    // file, and ReadWrite, unlike WriteOnly, keeps the contents.
    f.open(QIODevice::ReadWrite);
    f.setFileTime(when, QFileDevice::FileModificationTime);
}

void BM_OpenMappingRebuildingTheIndex(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // An hour ahead makes the mapping newer than anything an earlier pass left in the folder.
        writemapping(QDateTime::currentDateTime().addSecs(3600));
        state.ResumeTiming();
        tQVLDVIObj dvi(folder().path(), folder().path());
        benchmark::DoNotOptimize(dvi.DVIHashlist.count());
    }
}
BENCHMARK(BM_OpenMappingRebuildingTheIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenMappingReadingTheIndex(benchmark::State &state)
{
    writemapping(QDateTime::currentDateTime().addSecs(-3600));
    {
        // An untimed open leaves the index for the timed ones, and the mapping's stamp, an hour
        // back, is older than it.
        tQVLDVIObj build(folder().path(), folder().path());
    }
    for (auto _ : state) {
        tQVLDVIObj dvi(folder().path(), folder().path());
        benchmark::DoNotOptimize(dvi.DVIHashlist.count());
    }
}
BENCHMARK(BM_OpenMappingReadingTheIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LookUpTenThousandCodes(benchmark::State &state)
{
    writemapping(QDateTime::currentDateTime().addSecs(-3600));
    tQVLDVIObj dvi(folder().path(), folder().path());
    QString mat, style, color, treatment, descrip;
    for (auto _ : state) {
        // 7919 and 20,000 share no factor, so the 10,000 codes are all different and scattered: i
        // = 3 gives 23757 % 20000, LENS3757.
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(dvi.getDVICodes(QStringLiteral("LENS%1").arg((i * 7919) % codecount),
                                                     QLatin1Char('L'), mat, style, color, treatment,
                                                     descrip));
    }
}
BENCHMARK(BM_LookUpTenThousandCodes)->Unit(benchmark::kMillisecond);

void BM_WriteBulkOrderOfAThousandLines(benchmark::State &state)
{
    trheinbulkorder order{QStringLiteral("C100"), QStringLiteral("J55"), {}};
    // For i = 5 the line reads SV_15,Smith,2,-5.25,-0.50,65,R,Stock lens.
    for (int i = 0; i < 1000; ++i)
        order.wholesalelist.append(QStringLiteral("SV_15,Smith,%1,-%2.25,-0.50,65,%3,Stock lens")
                                       .arg(1 + i % 4)
                                       .arg(i % 8)
                                       .arg(i % 2 ? QStringLiteral("R") : QStringLiteral("B")));
    const QString file = QDir(folder().path()).filePath(QStringLiteral("bulk.xml"));
    for (auto _ : state)
        benchmark::DoNotOptimize(makerheinbulkxml(order, file, QStringLiteral("240315")));
}
BENCHMARK(BM_WriteBulkOrderOfAThousandLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags out of argv, so it must come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
