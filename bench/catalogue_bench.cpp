// Decoding and re-encoding a 100,000-line catalogue file held in memory: frame lines of 38 fields and lens
// lines of 22, shaped like a laboratory's own (quoted product codes, catalogue entries, blanks and empty
// fields). Reported as lines per second on one core.

#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace
{

// Both generators and both rate counters use this number, so the reported rate stays right if it
// is changed.
constexpr int linecount = 100000;

// Each field is derived from the line number with a different modulus, so the lines vary in
// content yet are the same on every run.
QStringList framelines()
{
    // The eight entries match the i % 8 below; the last one leaves the type field empty on every
    // eighth line.
    static const char *types[] = {"MT", "PL", "RL", "NS", "ND", "PC", "2", ""};
    QStringList lines;
    lines.reserve(linecount);
    for (int i = 0; i < linecount; ++i) {
        lines.append(
            QStringLiteral("F%1,Nova Classic %2,%3,%4,C%5,Black Havana,%6,OVAL,%7,1,,FAM%8,140,SUP%9,%10,,"
                           "GRP,%11,\"OPC,%1\",CASE,COM,Acetate,%12.00,,F,0,0,1,PMS1,Adult,Cl,Cn,8,5,LP1,0,"
                           "#C1;C%13:!C9,SPC%1")
                .arg(i)
                .arg(i % 97)
                .arg(48 + i % 10)
                .arg(14 + i % 8)
                .arg(i % 12)
                .arg(QLatin1String(types[i % 8]))
                .arg(28 + i % 15)
                .arg(i % 5)
                .arg(i % 40)
                .arg(i % 7 == 0 ? QStringLiteral("O") : QString())
                .arg(1 + i % 6)
                .arg(40 + i % 150)
                .arg(i % 30));
    }
    return lines;
}

// Built like the frame lines, from the line number alone.
QStringList lenslines()
{
    QStringList lines;
    lines.reserve(linecount);
    for (int i = 0; i < linecount; ++i) {
        lines.append(
            QStringLiteral("L%1,CR39,%2,Single Vision,,Single vision %3 stock,%4,1,0,1,%5,%6,O,0,Acme,"
                           "18M:-4:B30,,,RE:Metal,Q:T:#C1;C%7:,3,CL%8")
                .arg(i)
                .arg(i % 3 == 0 ? QStringLiteral("Clear") : QStringLiteral("Grey"))
                .arg(1.5 + (i % 4) * 0.1)
                .arg(i % 2)
                .arg(i % 5 == 0 ? QStringLiteral("1.6") : QStringLiteral("1500"))
                .arg(1 + i % 5)
                .arg(i % 20)
                .arg(i % 9));
    }
    return lines;
}

// One iteration is the whole catalogue, decoded and encoded line by line; building the lines stays
// outside the timed loop.
void BM_FrameCatalogueRoundTrip(benchmark::State &state)
{
    const QStringList lines = framelines();
    // One object takes all the lines in turn, so constructing it is not part of the measurement.
    framedetaildefn frame;
    qsizetype written = 0;
    for (auto _ : state) {
        for (const QString &line : lines) {
            frame.framedecode(line);
            // Summing the sizes uses each encoded line, so the encoding cannot be dropped as dead
            // code.
            written += frame.frameencode().size();
        }
    }
    benchmark::DoNotOptimize(written);
    // An iteration counts as linecount items, so 5 iterations are 500,000 lines.
    state.SetItemsProcessed(state.iterations() * linecount);
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * linecount, benchmark::Counter::kIsRate);
}

void BM_LensCatalogueRoundTrip(benchmark::State &state)
{
    // The same measurement as for frames, on lens lines.
    const QStringList lines = lenslines();
    lens_detaildefn lens;
    lens.setdefaults = true;
    qsizetype written = 0;
    for (auto _ : state) {
        for (const QString &line : lines) {
            lens.lensdecode(line);
            written += lens.lensencode().size();
        }
    }
    benchmark::DoNotOptimize(written);
    state.SetItemsProcessed(state.iterations() * linecount);
    state.counters["lines/s"] =
        benchmark::Counter(double(state.iterations()) * linecount, benchmark::Counter::kIsRate);
}

} // namespace

// The time shown is for all 100,000 lines: 250 ms would be 400,000 lines/s. UseRealTime bases the
// rates on wall time.
BENCHMARK(BM_FrameCatalogueRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LensCatalogueRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
