/*
 * Moves bytes between a terminal and the simulated tracer without blocking the event loop.
 * readfd() hands what arrived to the simulator and queues its answers; pump() writes them in
 * order, leaving whenever a pause or a full terminal makes it wait and coming back by timer.
 * open() has to succeed before anything flows.
 */
#include "nativesimlink.h"

#include "fdio.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

nativesimlink::nativesimlink(const nativesimoptions &device, const QString &path, QObject *parent)
    : QObject(parent), sim(device), devicepath(path)
{
    pausetimer.setSingleShot(true);
    writetimer.setSingleShot(true);
    connect(&pausetimer, &QTimer::timeout, this, &nativesimlink::pump);
    connect(&writetimer, &QTimer::timeout, this, &nativesimlink::pump);
}

nativesimlink::~nativesimlink()
{
    closefds();
}

bool nativesimlink::open(QString &error)
{
    if (!devicepath.isEmpty()) {
        // Non-blocking, so a full terminal gives EAGAIN in pump() instead of stopping the event
        // loop.
        fd = ::open(QFile::encodeName(devicepath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || !makeraw(fd)) {
            error = QStringLiteral("Cannot open %1: %2").arg(devicepath, lasterror());
            closefds();
            return false;
        }
        slave = devicepath;
    } else {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128] = {};
        // The slave can be opened only after grantpt and unlockpt.
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
            error = QStringLiteral("No pseudo-terminal: ") + lasterror();
            closefds();
            return false;
        }
        slave = QString::fromLocal8Bit(name);
        // Raw at once, and held open so the terminal keeps its settings and never hangs up.
        slavefd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slavefd < 0 || !makeraw(slavefd)) {
            error = QStringLiteral("Cannot set up %1: %2").arg(slave, lasterror());
            closefds();
            return false;
        }
    }
    readnotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readnotifier.get(), &QSocketNotifier::activated, this, &nativesimlink::readfd);
    return true;
}

void nativesimlink::readfd()
{
    const QByteArray got = readavailable(fd);
    if (!got.isEmpty())
        queue(sim.receive(got));
    for (const QString &line : sim.takelog())
        emit logline(line);
}

void nativesimlink::queue(const QList<simchunk> &chunks)
{
    pending << chunks;
    // A running timer calls pump() itself; pumping now would cut its pause short.
    if (!pausetimer.isActive() && !writetimer.isActive())
        pump();
}

void nativesimlink::pump()
{
    while (fd >= 0) {
        if (current.isEmpty()) {
            if (pending.isEmpty())
                break;
            if (pending.first().delaymsecs > 0 && !pausetimer.isActive()) {
                const int pause = pending.first().delaymsecs;
                // Set to 0 before the wait, so the chunk goes straight out when the timer calls
                // back.
                pending.first().delaymsecs = 0;
                pausetimer.start(pause);
                return;
            }
            current = pending.takeFirst().bytes;
        }
        const ssize_t n = ::write(fd, current.constData(), size_t(current.size()));
        // A real write error drops the rest of this chunk and goes on with the next; EAGAIN and
        // EINTR keep it for another try.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            emit logline(QStringLiteral("! write failed: ") + lasterror());
            current.clear();
            continue;
        }
        if (n > 0)
            current.remove(0, qsizetype(n));
        if (!current.isEmpty()) {
            // The terminal is full: try again shortly.
            writetimer.start(5);
            return;
        }
    }
    // Reached also when the host's last message brings no answer, since queue() pumps for an empty
    // list too. The signal comes once, after the last byte is written.
    if (pending.isEmpty() && current.isEmpty() && sim.finished() && !doneemitted) {
        doneemitted = true;
        emit jobsdone();
    }
}

void nativesimlink::closefds()
{
    // The notifier goes first, as it must not watch a closed descriptor. The -1 below lets
    // closefds() run again and ends the loop in pump().
    readnotifier.reset();
    if (slavefd >= 0)
        ::close(slavefd);
    if (fd >= 0)
        ::close(fd);
    slavefd = -1;
    fd = -1;
}
