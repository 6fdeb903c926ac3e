// Start-up of the main window: creation to the end of the start routine with the window shown, and
// the resident memory of the idle program afterwards. Offscreen, in temporary folders.
// Targets: start-up under 1 s, idle memory under 100 MB.

#include "app/orderlibrarystartup.h"
#include "app/tracerfm.h"

#include "../tests/app/windowfixture.h"
#include "widgetbench.h"

#include "foundation/ui/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// Resident set size of this process in megabytes, from /proc/self/status.
double residentmegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Answers every message box with OK, so an unconfigured start does not wait for a user.
class okdialogs : public dialogprovider
{
public:
    int execute(tdialogrequest &) override { return mrok; }
    int showblocked(QWidget *, QDialog *) override { return mrok; }
};

class benchfolders : public windowfixture::windowfolders
{
public:
    benchfolders()
    {
        // A configured serial tracer, as on a practice's machine.
        QDir().mkpath(local);
        QFile ini(local + QStringLiteral("Quarendeltracer.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=1\r\n");
    }
};

std::unique_ptr<TTracerfm> startwindow()
{
    auto w = std::make_unique<TTracerfm>();
    windowfixture::startwindow(*w);
    QCoreApplication::processEvents();
    return w;
}

void BM_StartupToWindowShown(benchmark::State &state)
{
    benchfolders folders;
    okdialogs dialogs;
    dialogprovideroverride install(&dialogs);
    for (auto _ : state) {
        auto w = startwindow();
        benchmark::DoNotOptimize(w.get());
        state.PauseTiming();
        w->close();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToWindowShown)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same as the program starts: the order library's units first, then the window.
void BM_OrderLibraryThenWindowShown(benchmark::State &state)
{
    benchfolders folders;
    okdialogs dialogs;
    dialogprovideroverride install(&dialogs);
    for (auto _ : state) {
        startorderlibrary();
        auto w = startwindow();
        benchmark::DoNotOptimize(w.get());
        state.PauseTiming();
        w->close();
        w.reset();
        stoporderlibrary();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OrderLibraryThenWindowShown)->Unit(benchmark::kMillisecond)->Iterations(10);

// The order library's units alone.
void BM_OrderLibraryStartup(benchmark::State &state)
{
    benchfolders folders;
    for (auto _ : state) {
        startorderlibrary();
        state.PauseTiming();
        stoporderlibrary();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OrderLibraryStartup)->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_IdleMemory(benchmark::State &state)
{
    benchfolders folders;
    okdialogs dialogs;
    dialogprovideroverride install(&dialogs);
    auto w = startwindow();
    // Let the refresh timer and pending paint events run, as an idle program would.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    for (auto _ : state)
        QCoreApplication::processEvents();
    state.counters["rss_MB"] = residentmegabytes();
    w->close();
}
BENCHMARK(BM_IdleMemory)->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    return runwidgetbenchmarks(argc, argv);
}
