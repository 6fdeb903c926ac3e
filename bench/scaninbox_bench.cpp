// A laboratory's list of 10,000 orders split into the scan inbox's order files: each order written once
// and placed once, so the time grows with the list, not with its square.

#include "foundation/fileroutines.h"
#include "orderengine/intake/scaninbox.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace
{

void BM_ScanListSplit(benchmark::State &state)
{
    const int orders = int(state.range(0));
    QByteArray list;
    for (int i = 1; i <= orders; ++i)
        list += "user=ACC1&Refer=JOB" + QByteArray::number(i) + "&OT=0&sph=-1.00%3B-1.25&Lens=SV15\r\n";
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString inbox = dir.path() + QStringLiteral("/%1/inbox/").arg(++round);
        QDir().mkpath(inbox);
        if (!writebytestofile(list, inbox + QStringLiteral("b.filesurl")))
            state.SkipWithError("list not written");
        state.ResumeTiming();
        splitscanlists(inbox, [](const QString &) {});
        state.PauseTiming();
        if (QDir(inbox).entryList(QDir::Files).size() != orders)
            state.SkipWithError("not every order got its file");
        QDir(inbox).removeRecursively();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * orders);
}
BENCHMARK(BM_ScanListSplit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
