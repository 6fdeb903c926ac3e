// Decoding and encoding one 1000-point trace in each trace mode.
// Format '4' is only read by the program (tracers send it), so only its decoding is measured; its input
// is made here from 16-bit absolutes and 8-bit differences.

#include "tracedata/radiilist.h"
#include "tracedata/tracecodecs.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cmath>

namespace
{

constexpr int npoints = 1000;

QList<int> sampleradii(int n)
{
    QList<int> radii;
    for (int i = 0; i < n; ++i) {
        const double t = i * 2.0 * M_PI / n;
        radii << 2400 + int(std::lround(500.0 * std::cos(2 * t) + 80.0 * std::sin(7 * t)));
    }
    return radii;
}

tradiilist sampleshape(const QString &trcfmt)
{
    const QList<int> radii = sampleradii(npoints);
    tradiilist shape;
    shape.trcfmtstr = trcfmt;
    for (int i = 0; i < npoints; ++i)
        shape.addradiilist(double(i) * 360.0 / npoints, radii.at(i));
    return shape;
}

// Format '4': one absolute radius, then a switch to 8 bits and one difference per radius.
QByteArray packed(const QList<int> &radii)
{
    QByteArray out;
    out.append(char(radii.first() & 0xFF));
    out.append(char((radii.first() >> 8) & 0xFF));
    out.append(char(0x00));
    out.append(char(0x80));
    for (qsizetype i = 1; i < radii.size(); ++i)
        out.append(char((radii.at(i) - radii.at(i - 1)) & 0xFF));
    return stufftracebytes(out);
}

void decodeall(benchmark::State &state, const QList<QByteArray> &records, const QString &trcfmt)
{
    for (auto _ : state) {
        tradiilist shape;
        for (const QByteArray &record : records)
            decodetracerecord(shape, record, trcfmt);
        benchmark::DoNotOptimize(shape.readcount());
    }
    state.SetItemsProcessed(state.iterations() * npoints);
}

void BM_DecodeAscii(benchmark::State &state)
{
    tradiilist shape = sampleshape(QStringLiteral("1;1000;E;R;F"));
    QStringList lines;
    shape.makeasciiradiilist(lines, true);
    QList<QByteArray> records;
    for (const QString &line : lines)
        records << line.mid(2).toLatin1();
    decodeall(state, records, QStringLiteral("1;1000;E;R;F"));
}

void BM_DecodeByteDiff(benchmark::State &state)
{
    tradiilist shape = sampleshape(QStringLiteral("3;1000;E;R;F"));
    QByteArray line;
    shape.makebinaryradiilist(line, true);
    decodeall(state, {line.mid(2)}, QStringLiteral("3;1000;E;R;F"));
}

void BM_DecodePacked(benchmark::State &state)
{
    decodeall(state, {packed(sampleradii(npoints))}, QStringLiteral("4;1000;E;R;F"));
}

void BM_DecodeOffset(benchmark::State &state)
{
    tradiilist shape = sampleshape(QStringLiteral("1;1000;E;R;F"));
    decodeall(state, {stufftracebytes(shape.makejtsradiistr())}, QStringLiteral("B;1024;E;R;F"));
}

void BM_EncodeAscii(benchmark::State &state)
{
    tradiilist shape = sampleshape(QStringLiteral("1;1000;E;R;F"));
    QStringList lines;
    for (auto _ : state) {
        shape.makeasciiradiilist(lines, true);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * npoints);
}

void BM_EncodeByteDiff(benchmark::State &state)
{
    tradiilist shape = sampleshape(QStringLiteral("3;1000;E;R;F"));
    QByteArray line;
    for (auto _ : state) {
        shape.makebinaryradiilist(line, true);
        benchmark::DoNotOptimize(line.size());
    }
    state.SetItemsProcessed(state.iterations() * npoints);
}

// The offset text is always 1024 points, so a 1000-point shape is resampled on the way.
void BM_EncodeOffset(benchmark::State &state)
{
    tradiilist shape = sampleshape(QStringLiteral("1;1000;E;R;F"));
    for (auto _ : state) {
        const QByteArray text = shape.makejtsradiistr();
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * npoints);
}

// What a job's pass asks of a freshly read shape: its box (with the x and y lists) and circumference.
void BM_BoxAndCircumference(benchmark::State &state)
{
    const tradiilist shape = sampleshape(QStringLiteral("1;1000;E;R;F"));
    for (auto _ : state) {
        tradiilist fresh(shape);
        fresh.findabed();
        benchmark::DoNotOptimize(fresh.a + fresh.circ());
    }
    state.SetItemsProcessed(state.iterations() * npoints);
}

} // namespace

BENCHMARK(BM_DecodeAscii);
BENCHMARK(BM_DecodeByteDiff);
BENCHMARK(BM_DecodePacked);
BENCHMARK(BM_DecodeOffset);
BENCHMARK(BM_EncodeAscii);
BENCHMARK(BM_EncodeByteDiff);
BENCHMARK(BM_EncodeOffset);
BENCHMARK(BM_BoxAndCircumference);

BENCHMARK_MAIN();
