// Decoding one traced job of each native protocol as the session does it on the poll that completes
// the data: the Nidek record of nine blocks (1000 radii, the left eye mirrored) and the Hoya record of
// 3058 bytes (1500 radii per eye, each centred), each into its job records. The decoders' log files are
// left out (Nidek) or not part of the decoding (the Hoya dump).

#include "nativesim.h"

#include "tracerlink/hoyaobj.h"
#include "tracerlink/nidekobj.h"

#include <benchmark/benchmark.h>

namespace
{

void NidekRecord(benchmark::State &state)
{
    QByteArray blocks;
    for (const QByteArray &block : nativesim::nidekblocks(nativesimoptions()))
        blocks += block;
    for (auto _ : state) {
        tNidekObj nidek;
        nidek.writelogs = false;
        nidek.NidekData = blocks;
        nidek.DecodeNidek();
        benchmark::DoNotOptimize(nidek.jobrecords());
    }
}
BENCHMARK(NidekRecord)->Unit(benchmark::kMillisecond);

void HoyaRecord(benchmark::State &state)
{
    nativesimoptions options;
    options.protocol = QStringLiteral("hoya");
    const QByteArray record = nativesim::hoyarecord(options);
    for (auto _ : state) {
        tHoyaObj hoya;
        hoya.HoyaDatastr = record;
        hoya.DecodeHoyaData();
        benchmark::DoNotOptimize(hoya.jobrecords());
    }
}
BENCHMARK(HoyaRecord)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
