// The main window under network trouble: how long the event loop is held up at most while the window
// opens, polls and re-opens a networked tracer that stays silent, closes every connection at once or
// cannot be reached, and while thousands of announcements (valid and forged) arrive for discovery.
// Offscreen, in temporary folders, on loopback, with the real clock (the tracer's pause after a
// connect and the connect time-out pass as they would). A 10 ms timer measures the gaps.
// Target: no block of a second or more (longest_block_ms below 1000).

#include "app/tracerfm.h"

#include "../tests/app/windowfixture.h"
#include "widgetbench.h"

#include "troublepeer.h"

#include "foundation/ui/dialogs.h"
#include "tracerlink/networktransport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace
{

constexpr int runmsecs = 12000; // covers the pause (3 s), the time-out (5 s) and several re-opens

class okdialogs : public dialogprovider
{
public:
    int execute(tdialogrequest &) override { return mrok; }
    int showblocked(QWidget *, QDialog *) override { return mrok; }
};

// Runs the event loop for msecs; the longest gap between two turns of a 10 ms timer, and the turns.
qint64 longestblock(int msecs, qint64 &turns, const std::function<void()> &each = {})
{
    QElapsedTimer since;
    qint64 longest = 0;
    turns = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, since.restart());
        ++turns;
        if (each)
            each();
    });
    since.start();
    beat.start(10);
    QDeadlineTimer deadline(msecs);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return std::max(longest, since.elapsed());
}

class netfolders : public windowfixture::windowfolders
{
public:
    explicit netfolders(quint16 port)
    {
        QDir().mkpath(local);
        QFile ini(local + QStringLiteral("Quarendeltracer.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(
                "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=2\r\n[orbilex]\r\ndefaultport=User Configured\r\n"
                "[vcanetUser Configured]\r\nHostname=127.0.0.1\r\nPort=" +
                QByteArray::number(port) + "\r\nFormat=VCA Over Network\r\n");
    }
};

void BM_NetworkPeerLongestBlock(benchmark::State &state)
{
    const auto kind = static_cast<troublepeer::kind>(state.range(0));
    state.SetLabel(troublepeer::name(kind));
    okdialogs dialogs;
    dialogprovideroverride install(&dialogs);
    qint64 longest = 0;
    qint64 turns = 0;
    for (auto _ : state) {
        troublepeer peer(kind);
        if (!peer.listen()) {
            state.SkipWithError("no loopback peer");
            return;
        }
        netfolders folders(peer.port());
        auto w = std::make_unique<TTracerfm>();
        windowfixture::startwindow(*w);
        w->discoveryport = -1;
        // The first Start ran before the edits were filled: the reconnect timer takes over from here.
        longest = std::max(longest, longestblock(runmsecs, turns));
        w->close();
    }
    state.counters["longest_block_ms"] = double(longest);
    state.counters["loop_turns"] = double(turns);
}
BENCHMARK(BM_NetworkPeerLongestBlock)
    ->Arg(int(troublepeer::kind::silent))
    ->Arg(int(troublepeer::kind::closing))
    ->Arg(int(troublepeer::kind::unreachable))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Discovery while a host floods the port with announcements: a few hundred a 10 ms turn, most forged.
void BM_DiscoveryFloodLongestBlock(benchmark::State &state)
{
    okdialogs dialogs;
    dialogprovideroverride install(&dialogs);
    qint64 longest = 0;
    qint64 turns = 0;
    int sent = 0;
    for (auto _ : state) {
        netfolders folders(1);
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        const quint16 port = probe.localPort();
        probe.close();
        auto w = std::make_unique<TTracerfm>();
        windowfixture::startwindow(*w);
        w->NetConnectTimer->stop();
        w->discoveryport = port;
        w->NetDiscoveryTimer->start(1000);
        QUdpSocket flood;
        longest =
            std::max(longest, longestblock(5000, turns, [&] {
                         for (int i = 0; i < 30; ++i, ++sent) {
                             const QByteArray host = "10.3." + QByteArray::number(sent / 250 % 250) + '.' +
                                                     QByteArray::number(sent % 250 + 1);
                             const QByteArray name = sent % 3 == 0 ? QByteArray("T") : QByteArray(60000, 'N');
                             const QByteArray tcpport = sent % 2 == 0 ? "5000" : "99999";
                             flood.writeDatagram("IP=" + host + "\nPORT=" + tcpport + "\nMNAME=" + name +
                                                     "\nSN=" + QByteArray::number(sent),
                                                 QHostAddress::LocalHost, w->discoveryport);
                         }
                         // The discovery tick runs every second; looking each turn makes it the worst
                         // case.
                         if (sent % 300 == 0)
                             w->NetDiscoveryTimerTimer();
                     }));
        w->close();
    }
    state.counters["longest_block_ms"] = double(longest);
    state.counters["announcements"] = double(sent);
}
BENCHMARK(BM_DiscoveryFloodLongestBlock)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runwidgetbenchmarks(argc, argv);
}
