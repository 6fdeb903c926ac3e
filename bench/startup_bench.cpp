// Start-up of the program. First the real program as a user starts it, on a virtual X server of the
// run's own, in temporary folders (HOME and XDG included): from the start of the process to its main
// window on screen, and its resident memory once idle, beside a trivial widgets program started the
// same way in the same run. Targets: first window within 100 ms, idle memory within 60 MB.
// Then, in this process and offscreen, the main window and the order library's units on their own.

#include "app/orderlibrarystartup.h"
#include "app/tracerfm.h"

#include "../tests/app/windowfixture.h"
#include "../tests/common/virtualdisplay.h"
#include "widgetbench.h"

#include "foundation/ui/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>

namespace
{

// ---- The real program on a virtual display --------------------------------------------------------

// The program as users run it (an earlier build can be named with ORBILEX_BENCH_PROGRAM, for a
// before-and-after comparison), and a trivial widgets program that shows one window the same way.
QString programpath()
{
    const QString other = qEnvironmentVariable("ORBILEX_BENCH_PROGRAM");
    return other.isEmpty() ? QStringLiteral(ORBILEX_BENCH_PROGRAM_FILE) : other;
}

std::int64_t monotonicns()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double residentmegabytesof(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Time the main thread of a process has run, in milliseconds (/proc/<pid>/schedstat).
double cpumsof(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    return stat.readAll().split(' ').value(0).toDouble() / 1e6;
}

bool mapslibrary(pid_t pid, const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

struct startfigures {
    bool ok = false;
    QString error;
    double firstwindowms = 0;    // the first frame
    double settledms = 0;        // the settled window: the last paint of the start
    double firstwindowcpums = 0; // the main thread's CPU time up to the settled window
    double idlemb = 0;
    bool webengineloaded = false;
};

// One virtual display, one home (HOME and XDG folders) and one practice set-up for every start of
// the run: a configured serial tracer on a pseudo-terminal, as tools/run.sh sets the program up.
class startbench
{
public:
    startbench()
    {
        if (m_display.name().isEmpty()) {
            m_error = QStringLiteral("the virtual X server (Xvfb) did not start");
            return;
        }
        if (!m_root.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        const QString root = m_root.path();
        for (const char *sub : {"home", "config", "data", "cache", "state", "run", "tmp", "demo/data"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(root + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_demo = root + QStringLiteral("/demo");
        QFile ini(m_demo + QStringLiteral("/Quarendeltracer.ini"));
        if (!ini.open(QIODevice::WriteOnly) ||
            ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=9\r\n") < 0) {
            m_error = QStringLiteral("cannot write the program's settings");
            return;
        }
        ini.close();
        m_tracer = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_tracer < 0 || ::grantpt(m_tracer) != 0 || ::unlockpt(m_tracer) != 0) {
            m_error = QStringLiteral("no pseudo-terminal for the tracer");
            return;
        }
        m_tracerpath = QString::fromLocal8Bit(::ptsname(m_tracer));
        const QByteArray home = QFile::encodeName(root);
        const std::pair<const char *, QByteArray> own[] = {
            {"DISPLAY", m_display.name()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"HOME", home + "/home"},
            {"XDG_CONFIG_HOME", home + "/config"},
            {"XDG_DATA_HOME", home + "/data"},
            {"XDG_CACHE_HOME", home + "/cache"},
            {"XDG_STATE_HOME", home + "/state"},
            {"XDG_RUNTIME_DIR", home + "/run"},
            {"TMPDIR", home + "/tmp"},
            {"ORBILEX_PORTS", "9=" + QFile::encodeName(m_tracerpath)},
            {"ORBILEX_FIRSTWINDOW_FD", QByteArray::number(reportfd)},
        };
        // The rest of this environment, less what would change how the windows are drawn.
        for (char **e = environ; *e; ++e) {
            const QByteArray entry(*e);
            const QByteArray name = entry.left(entry.indexOf('='));
            bool replaced = name == "WAYLAND_DISPLAY" || name.startsWith("QT_");
            for (const auto &[key, value] : own)
                replaced = replaced || name == key;
            if (!replaced)
                m_environment.push_back(entry);
        }
        for (const auto &[key, value] : own)
            m_environment.push_back(QByteArray(key) + '=' + value);
    }
    ~startbench()
    {
        if (m_tracer >= 0)
            ::close(m_tracer);
    }
    startbench(const startbench &) = delete;
    startbench &operator=(const startbench &) = delete;

    const QString &error() const { return m_error; }

    // Starts the program at path, waits for its first window, lets it idle and ends it.
    startfigures run(const QString &path, bool withprogramfolders)
    {
        startfigures f;
        std::vector<QByteArray> args{QFile::encodeName(path)};
        if (withprogramfolders) {
            const QByteArray demo = QFile::encodeName(m_demo);
            args.push_back("INIFOLDER=" + demo);
            args.push_back("FOLDER=" + demo + "/data");
            args.push_back("LOCALFOLDER=" + demo + '/');
        }
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (QByteArray &e : m_environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) {
            f.error = QStringLiteral("no pipe");
            return f;
        }
        const QByteArray log = QFile::encodeName(m_root.path() + QStringLiteral("/program.log"));
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::posix_spawn_file_actions_adddup2(&actions, report[1], reportfd);
        pid_t pid = -1;
        const std::int64_t started = monotonicns();
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(report[1]);
        if (spawned != 0) {
            ::close(report[0]);
            f.error = QStringLiteral("cannot start %1").arg(path);
            return f;
        }
        // One line when the window is first on screen and, for a window whose start goes on after
        // that, a second when its settled state is on screen; then the end of the file.
        QByteArray lines;
        for (;;) {
            pollfd p{report[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, startlimitms);
            if (ready < 0 && errno == EINTR)
                continue;
            char buffer[64];
            const ssize_t got = ready > 0 ? ::read(report[0], buffer, sizeof buffer) : 0;
            if (got <= 0)
                break;
            lines.append(buffer, got);
        }
        ::close(report[0]);
        const QList<QByteArray> stamps = lines.trimmed().split('\n');
        bool ok = false;
        bool settledok = false;
        const std::int64_t shown = stamps.first().trimmed().toLongLong(&ok);
        const std::int64_t settled = stamps.last().trimmed().toLongLong(&settledok);
        if (ok && settledok) {
            f.firstwindowms = double(shown - started) / 1e6;
            f.settledms = double(settled - started) / 1e6;
            f.firstwindowcpums = cpumsof(pid);
            f.idlemb = settledresident(pid);
            f.webengineloaded = mapslibrary(pid, "libQt6WebEngineCore");
            f.ok = f.idlemb > 0;
        }
        if (!f.ok) {
            QFile err(QString::fromLocal8Bit(log));
            f.error = QStringLiteral("%1 showed no window: %2")
                          .arg(path, err.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(err.read(2000))
                                                                   : QString());
        }
        ::kill(pid, SIGTERM);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return f;
    }

private:
    static constexpr int reportfd = 3;
    static constexpr int startlimitms = 30000;

    // Resident memory once the event loop has settled: sampled every 100 ms until it stays put for
    // half a second (at most 5 s after the first window).
    static double settledresident(pid_t pid)
    {
        double last = residentmegabytesof(pid);
        int steady = 0;
        for (int i = 0; i < 50 && steady < 5; ++i) {
            ::usleep(100 * 1000);
            const double now = residentmegabytesof(pid);
            steady = std::abs(now - last) < 0.25 ? steady + 1 : 0;
            last = now;
        }
        return last;
    }

    virtualdisplay m_display;
    QTemporaryDir m_root;
    QString m_demo;
    int m_tracer = -1;
    QString m_tracerpath;
    std::vector<QByteArray> m_environment;
    QString m_error;
};

// From the start of the process to its main window on screen as the user gets it (the settled window:
// the last paint of the start, after the start routine and the first listing of the traces), with the
// first frame beside it, and its resident memory once idle, for the program (web view beside it) and,
// alternating in the same run, a trivial widgets program, whose first frame is its settled window.
// Counters are medians; the CPU times are those of the main thread up to the settled window, which a
// loaded machine moves less than the wall time.
void BM_ProgramFirstWindow(benchmark::State &state)
{
    const QString program = programpath();
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("the program is not built");
        return;
    }
    if (qEnvironmentVariableIsEmpty("ORBILEX_BENCH_PROGRAM") &&
        !QFileInfo::exists(QStringLiteral(ORBILEX_BENCH_WEBVIEW_FILE))) {
        state.SkipWithError("the program's web view module is not built");
        return;
    }
    static startbench bench;
    if (!bench.error().isEmpty()) {
        state.SkipWithError(bench.error().toStdString().c_str());
        return;
    }
    // A first start of each fills the caches a user's machine has filled long before.
    bench.run(program, true);
    bench.run(QStringLiteral(ORBILEX_BENCH_ANCHOR_FILE), false);
    std::vector<double> programms, programfirst, anchorms, programcpu, anchorcpu, programmb, anchormb;
    bool engine = false;
    for (auto _ : state) {
        const startfigures anchor = bench.run(QStringLiteral(ORBILEX_BENCH_ANCHOR_FILE), false);
        const startfigures real = bench.run(program, true);
        for (const startfigures *f : {&anchor, &real}) {
            if (!f->ok) {
                state.SkipWithError(f->error.toStdString().c_str());
                return;
            }
        }
        state.SetIterationTime(real.settledms / 1000.0);
        programms.push_back(real.settledms);
        programfirst.push_back(real.firstwindowms);
        anchorms.push_back(anchor.settledms);
        programcpu.push_back(real.firstwindowcpums);
        anchorcpu.push_back(anchor.firstwindowcpums);
        programmb.push_back(real.idlemb);
        anchormb.push_back(anchor.idlemb);
        engine = engine || real.webengineloaded;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["settled_window_ms"] = median(programms);
    state.counters["first_frame_ms"] = median(programfirst);
    state.counters["anchor_ms"] = median(anchorms);
    state.counters["settled_x_anchor"] = median(anchorms) > 0 ? median(programms) / median(anchorms) : 0;
    state.counters["settled_cpu_ms"] = median(programcpu);
    state.counters["anchor_cpu_ms"] = median(anchorcpu);
    state.counters["idle_MB"] = median(programmb);
    state.counters["anchor_idle_MB"] = median(anchormb);
    state.counters["web_engine_at_start"] = engine ? 1 : 0;
}
BENCHMARK(BM_ProgramFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// ---- In this process, offscreen ---------------------------------------------------------------------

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
