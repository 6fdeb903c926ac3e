// Delivery of a 1000-point job from a tracer to the host session over a serial line at 115200 baud.
//
// The tracer simulator and the session each open a pseudo-terminal; a relay joins the two masters and
// passes every byte on no sooner than a UART at the line's speed would deliver it (10 bits a byte), in
// both directions. The session is polled as the main window polls it: a tick, then the next one the
// tick's interval (100 ms while data flows) after it ended. Measured per job: from the start of the
// first byte of the device's job message on the wire to the poll that raises the trace-found flag.
// Target: delivered within the job message's wire time plus one poll interval (slack below 100 ms).
//
// The device answers a host message, and the host speaks only in a poll, so the job starts at a fixed
// phase of the poll cycle. To cover every phase, the device's turnaround (the time before it starts an
// answer) steps through one poll interval over the iterations; slack_max_ms is the worst phase.

#include "app/pollcontrol.h"

#include "simlink.h"
#include "tracersim.h"

#include "platform/serialports.h"
#include "tracedata/radiilist.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace
{

constexpr int baudrate = 115200;
constexpr int bitsperbyte = 10; // start bit, 8 data bits, stop bit
constexpr int points = 1000;
constexpr int sessionport = 11;
constexpr int sessiontimeoutmsecs = 30000;
constexpr int turnaroundsteps = 20; // the poll interval in this many steps
constexpr qint64 nanospersecond = 1000000000;
constexpr char FS = 28;
constexpr char GS = 29;

qint64 nownanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double nanostomsecs(qint64 nanos)
{
    return double(nanos) / 1e6;
}

// The time a number of bytes takes on the line.
qint64 wirenanos(qint64 bytes)
{
    return bytes * bitsperbyte * nanospersecond / baudrate;
}

// A serial line between two pseudo-terminals: the device's end and the host's end.
class pacedline : public QObject
{
public:
    // One message the device sent (FS to GS) and when its first byte started on the wire.
    struct linemessage {
        QByteArray bytes;
        qint64 start = 0;
    };

    pacedline()
    {
        pacer.setTimerType(Qt::PreciseTimer);
        pacer.setInterval(1);
        connect(&pacer, &QTimer::timeout, this, &pacedline::deliverall);
    }
    ~pacedline() override
    {
        for (direction *d : {&down, &up})
            d->notifier.reset();
        for (const int fd : {down.from, up.from, deviceslavefd, hostslavefd}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    pacedline(const pacedline &) = delete;
    pacedline &operator=(const pacedline &) = delete;

    bool open(QString &error)
    {
        int devicemaster = -1;
        int hostmaster = -1;
        if (!makepty(devicemaster, deviceslavefd, deviceslave, error) ||
            !makepty(hostmaster, hostslavefd, hostslave, error)) {
            for (const int fd : {devicemaster, hostmaster}) {
                if (fd >= 0)
                    ::close(fd);
            }
            return false;
        }
        // down: device to host; up: host to device. Each direction owns the master it reads.
        down.from = devicemaster;
        down.to = hostmaster;
        up.from = hostmaster;
        up.to = devicemaster;
        for (direction *d : {&down, &up}) {
            d->notifier = std::make_unique<QSocketNotifier>(d->from, QSocketNotifier::Read);
            connect(d->notifier.get(), &QSocketNotifier::activated, this, [this, d] { take(*d); });
        }
        return true;
    }

    // The time the device takes before it starts sending what it has written.
    void setturnaround(qint64 nanos) { turnaround = nanos; }

    QString deviceslave; // the simulator opens this end
    QString hostslave;   // the session opens this end
    QList<linemessage> devicemessages;

private:
    // Bytes that reached the relay at once; they follow each other on the wire from start.
    struct segment {
        QByteArray bytes;
        qint64 start = 0;
        qsizetype passed = 0;
    };
    struct direction {
        int from = -1;
        int to = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        QList<segment> waiting;
        qint64 linefree = 0; // the end of the last byte put on the wire
    };

    static bool makepty(int &master, int &slavefd, QString &slavepath, QString &error)
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128] = {};
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
            ::ptsname_r(master, name, sizeof name) != 0) {
            error = QStringLiteral("No pseudo-terminal: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        slavepath = QString::fromLocal8Bit(name);
        // Held open and raw from the start, so nothing is echoed before an end is opened and the line
        // never hangs up when an end closes.
        slavefd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio{};
        if (slavefd < 0 || ::tcgetattr(slavefd, &tio) != 0) {
            error = QStringLiteral("Cannot open %1: %2")
                        .arg(slavepath, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        ::cfmakeraw(&tio);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (::tcsetattr(slavefd, TCSANOW, &tio) != 0) {
            error = QStringLiteral("Cannot set up %1: %2")
                        .arg(slavepath, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        return true;
    }

    void take(direction &d)
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(d.from, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            const QByteArray chunk(buffer, qsizetype(n));
            const qint64 start = std::max(nownanos() + (&d == &down ? turnaround : 0), d.linefree);
            d.linefree = start + wirenanos(chunk.size());
            d.waiting.append(segment{chunk, start, 0});
            if (&d == &down)
                notemessages(chunk, start);
        }
        if (!pacer.isActive())
            pacer.start();
    }

    // Collects the device's messages with the wire time of their first byte.
    void notemessages(const QByteArray &chunk, qint64 start)
    {
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const char c = chunk.at(i);
            if (c == FS) {
                inmessage = true;
                current = linemessage{QByteArray(), start + wirenanos(i)};
            }
            if (!inmessage)
                continue;
            current.bytes += c;
            if (c == GS) {
                inmessage = false;
                devicemessages << current;
            }
        }
    }

    // Passes on every byte whose last bit has arrived by now.
    void deliver(direction &d)
    {
        const qint64 now = nownanos();
        while (!d.waiting.isEmpty()) {
            segment &s = d.waiting.first();
            const qint64 arrived = now <= s.start
                                       ? 0
                                       : std::min<qint64>(s.bytes.size(), (now - s.start) * baudrate /
                                                                              (bitsperbyte * nanospersecond));
            if (arrived <= s.passed)
                return;
            const ssize_t n = ::write(d.to, s.bytes.constData() + s.passed, size_t(arrived - s.passed));
            if (n < 0)
                return; // full (the reader is behind) or interrupted: the next tick tries again
            s.passed += n;
            if (s.passed < s.bytes.size())
                return;
            d.waiting.removeFirst();
        }
    }

    void deliverall()
    {
        deliver(down);
        deliver(up);
        if (down.waiting.isEmpty() && up.waiting.isEmpty())
            pacer.stop();
    }

    direction down;
    direction up;
    int deviceslavefd = -1;
    int hostslavefd = -1;
    qint64 turnaround = 0;
    QTimer pacer;
    bool inmessage = false;
    linemessage current;
};

// The main window's timer: each tick pumps events, polls once and starts the timer again with the
// interval the tick chose; a found trace is taken (its time and records) where the window saves it.
class windowpoll : public pollhost
{
public:
    explicit windowpoll(tvcaobj &session) : v(session), poll(session)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { tick(); });
    }
    void start() { timer.start(pollcontrol::fastinterval); }
    void stop() { timer.stop(); }

    void savetrace(bool) override
    {
        if (foundat == 0) {
            foundat = nownanos();
            job = v.dataobj->jobdatalist;
        }
    }
    void updatelog() override { v.loggingtext.clear(); }
    void transmitting() override {}
    void linklost() override {}

    qint64 foundat = 0;
    QStringList job;

private:
    void tick()
    {
        QCoreApplication::processEvents();
        const int interval = pollcontrol::tick(inactivecount, logcount, &poll, *this);
        timer.start(interval);
    }

    tvcaobj &v;
    vcapollsession poll;
    QTimer timer;
    int inactivecount = 0;
    int logcount = 0;
};

struct delivery {
    qint64 jobbytes = 0;
    qint64 wire = 0;      // nanoseconds
    qint64 delivered = 0; // nanoseconds
};

// One session from the opening to the confirmed job; false with the reason when the job did not come
// in whole.
bool runsession(bool binary, qint64 turnaround, delivery &result, QString &error)
{
    pacedline line;
    if (!line.open(error))
        return false;
    line.setturnaround(turnaround);
    platform::setPortDevice(sessionport, line.hostslave);

    tvcaobj session;
    session.portsettings.setportsettings(sessionport, baudrate, 8, 0, 1, 0);
    session.dataobj->sendcrc = true;
    session.dataobj->preferbinary = binary;
    session.openport();
    if (!session.vcacom->Opened()) {
        error = session.vcacom->Errormessage();
        return false;
    }

    tracersimoptions sim;
    sim.trcfmts =
        QStringList{QStringLiteral("1;%1;E;B;F").arg(points), QStringLiteral("3;%1;E;B;F").arg(points)};
    sim.jobs = QStringList{QStringLiteral("1001")};
    simlinkoptions linkopts;
    linkopts.device = line.deviceslave;
    linkopts.jobmsecs = 0;
    linkopts.retrymsecs = 0; // the host answers in time; a repeat would only blur the figures
    tracersimlink link(sim, linkopts);

    windowpoll window(session);
    QEventLoop loop;
    QObject::connect(&link, &tracersimlink::jobsdone, &loop, &QEventLoop::quit);
    QTimer::singleShot(sessiontimeoutmsecs, &loop, &QEventLoop::quit);
    window.start();
    if (!link.open(error))
        return false;
    loop.exec();
    window.stop();
    session.closeport();
    platform::setPortDevice(sessionport, {});

    if (!link.finished() || window.foundat == 0) {
        error = QStringLiteral("The job was not confirmed in time");
        return false;
    }
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(window.job, &right, &left, true);
    const QString mode = binary ? QStringLiteral("TRCFMT=3;") : QStringLiteral("TRCFMT=1;");
    if (right.readcount() != points || left.readcount() != points || window.job.filter(mode).size() != 2) {
        error = QStringLiteral("The job came in incomplete or in another format");
        return false;
    }
    // The definitions name trace formats too; only the job carries radii.
    const auto jobmessage = std::find_if(line.devicemessages.cbegin(), line.devicemessages.cend(),
                                         [](const pacedline::linemessage &m) {
                                             return m.bytes.contains("TRCFMT=") && m.bytes.contains("\nR=");
                                         });
    if (jobmessage == line.devicemessages.cend()) {
        error = QStringLiteral("No job message on the line");
        return false;
    }
    result.jobbytes = jobmessage->bytes.size();
    result.wire = wirenanos(result.jobbytes);
    result.delivered = window.foundat - jobmessage->start;
    return true;
}

void jobdelivery(benchmark::State &state)
{
    const bool binary = state.range(0) != 0;
    qint64 wire = 0;
    qint64 delivered = 0;
    qint64 jobbytes = 0;
    qint64 minslack = std::numeric_limits<qint64>::max();
    qint64 maxslack = std::numeric_limits<qint64>::min();
    qint64 step = 0;
    for (auto _ : state) {
        const qint64 turnaround =
            pollcontrol::fastinterval * 1000000LL * (step++ % turnaroundsteps) / turnaroundsteps;
        delivery d;
        QString error;
        if (!runsession(binary, turnaround, d, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(double(d.delivered) / double(nanospersecond));
        wire += d.wire;
        delivered += d.delivered;
        maxslack = std::max(maxslack, d.delivered - d.wire);
        minslack = std::min(minslack, d.delivered - d.wire);
        jobbytes = d.jobbytes;
    }
    const auto average = benchmark::Counter::kAvgIterations;
    state.counters["job_bytes"] = double(jobbytes);
    state.counters["wire_ms"] = benchmark::Counter(nanostomsecs(wire), average);
    state.counters["delivered_ms"] = benchmark::Counter(nanostomsecs(delivered), average);
    state.counters["slack_ms"] = benchmark::Counter(nanostomsecs(delivered - wire), average);
    state.counters["slack_min_ms"] = nanostomsecs(minslack);
    state.counters["slack_max_ms"] = nanostomsecs(maxslack);
}

} // namespace

BENCHMARK(jobdelivery)
    ->ArgName("binary")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(turnaroundsteps)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
