/*
 * Carries a simulated tracer over a pseudo-terminal, a serial device or a TCP connection, all on
 * the Qt event loop. Host bytes come in through received(); the answers pass through queue(),
 * which may split them, and pump() writes the pieces in order. Once the output has drained,
 * afterwrite() chooses between hanging up, timing the next job and reporting the end. A terminal
 * or device starts its session in open(), a TCP link with each host it accepts, and every session
 * gets a fresh tracersim.
 */
#include "simlink.h"

#include "fdio.h"

#include <QFile>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

tracersimlink::tracersimlink(const tracersimoptions &device, const simlinkoptions &link, QObject *parent)
    : QObject(parent), devopts(device), opts(link)
{
    // These two fire once per start; the retry and announce timers repeat until stopped.
    gaptimer.setSingleShot(true);
    jobtimer.setSingleShot(true);
    connect(&gaptimer, &QTimer::timeout, this, &tracersimlink::pump);
    connect(&jobtimer, &QTimer::timeout, this, &tracersimlink::jobtimeout);
    connect(&retrytimer, &QTimer::timeout, this, &tracersimlink::retry);
    connect(&announcetimer, &QTimer::timeout, this, &tracersimlink::announce);
}

tracersimlink::~tracersimlink()
{
    // The sockets belong to the server and go with it, so the client is cut off first; otherwise
    // its disconnected signal could run the handler of a half-destroyed link.
    if (client)
        QObject::disconnect(client, nullptr, this, nullptr);
    client = nullptr;
    server.reset();
    closefds();
    // Removed only while it still points to this terminal, as another process may have put its own
    // link there since.
    if (!opts.linkpath.isEmpty() && !slave.isEmpty() && QFile::symLinkTarget(opts.linkpath) == slave)
        QFile::remove(opts.linkpath);
}

bool tracersimlink::open(QString &error)
{
    if (!tracersim::validoptions(devopts, error))
        return false;
    // A negative port means no TCP; port 0 lets the system choose one, which tcpport() then
    // reports.
    if (opts.tcpport >= 0)
        return listen(error);
    if (!(opts.device.isEmpty() ? openpty(error) : opendevice(error)))
        return false;
    // No event tells when a host opens a terminal, so the tracer starts talking at once.
    startsession();
    return true;
}

bool tracersimlink::openpty(QString &error)
{
    fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        error = QStringLiteral("No pseudo-terminal: ") + lasterror();
        closefds();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(fd, name, sizeof name) != 0) {
        error = QStringLiteral("No pseudo-terminal name: ") + lasterror();
        closefds();
        return false;
    }
    // The link also keeps the slave open itself: the master then sees no hang-up when the host
    // closes the port, and retry() can flush through it.
    slave = QString::fromLocal8Bit(name);
    // Raw at once: bytes written before the host opens the port must not be echoed or translated.
    slavefd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slavefd < 0 || !makeraw(slavefd)) {
        error = QStringLiteral("Cannot set up %1: %2").arg(slave, lasterror());
        closefds();
        return false;
    }
    if (!opts.linkpath.isEmpty()) {
        // QFile::link does not replace an existing file, so whatever stands at the path goes
        // first.
        QFile::remove(opts.linkpath);
        if (!QFile::link(slave, opts.linkpath)) {
            error = QStringLiteral("Cannot make the link %1").arg(opts.linkpath);
            closefds();
            return false;
        }
    }
    readnotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readnotifier.get(), &QSocketNotifier::activated, this, &tracersimlink::readfd);
    return true;
}

bool tracersimlink::opendevice(QString &error)
{
    const QByteArray path = QFile::encodeName(opts.device);
    fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !makeraw(fd)) {
        error = QStringLiteral("Cannot open %1: %2").arg(opts.device, lasterror());
        closefds();
        return false;
    }
    // slavefd stays -1 for a real device, so retry() flushes nothing there.
    slave = opts.device;
    readnotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readnotifier.get(), &QSocketNotifier::activated, this, &tracersimlink::readfd);
    return true;
}

bool tracersimlink::listen(QString &error)
{
    server = std::make_unique<QTcpServer>();
    const QHostAddress address(opts.listenaddress);
    if (address.isNull()) {
        error = QStringLiteral("Not an address: %1").arg(opts.listenaddress);
        return false;
    }
    // The range is tested before the cast, which would turn 65536 into 0 and so into any free
    // port.
    if (opts.tcpport > 65535 || !server->listen(address, quint16(opts.tcpport))) {
        error = QStringLiteral("Cannot listen on port %1: %2").arg(opts.tcpport).arg(server->errorString());
        return false;
    }
    connect(server.get(), &QTcpServer::newConnection, this, &tracersimlink::newclient);
    if (opts.announceport >= 0 && opts.announceport <= 65535) {
        udp = std::make_unique<QUdpSocket>();
        // Sent only now that the server listens, since the text carries the real port. With
        // announcemsecs at 0 this is the only announcement.
        announce();
        if (opts.announcemsecs > 0)
            announcetimer.start(opts.announcemsecs);
    }
    return true;
}

quint16 tracersimlink::tcpport() const
{
    return server && server->isListening() ? server->serverPort() : 0;
}

void tracersimlink::announce()
{
    if (!udp)
        return;
    // A tracer listening on every address is reached through loopback here.
    QString ip = opts.listenaddress;
    if (QHostAddress(ip) == QHostAddress(QHostAddress::AnyIPv4))
        ip = QStringLiteral("127.0.0.1");
    const QString text = QStringLiteral("IP=%1\r\nPORT=%2\r\nMNAME=%3\r\nSN=%4\r\n")
                             .arg(ip)
                             .arg(tcpport())
                             .arg(devopts.mname, devopts.sn);
    udp->writeDatagram(text.toLatin1(), QHostAddress(opts.announceaddress), quint16(opts.announceport));
}

void tracersimlink::newclient()
{
    // One signal may stand for several waiting connections, so all are taken here.
    while (QTcpSocket *incoming = server->nextPendingConnection()) {
        if (client) {
            // One host at a time, as a tracer takes it.
            incoming->disconnectFromHost();
            incoming->deleteLater();
            continue;
        }
        client = incoming;
        connect(client, &QTcpSocket::readyRead, this, &tracersimlink::readclient);
        // The handler remembers its own socket. After hangup() client is already null or a newer
        // host, and the late signal of the old socket must not end that session.
        connect(client, &QTcpSocket::disconnected, this, [this, gone = client] {
            if (client != gone)
                return;
            emit logline(QStringLiteral("! host disconnected"));
            client = nullptr;
            gone->deleteLater();
            endsession();
        });
        emit logline(QStringLiteral("! host connected from %1:%2")
                         .arg(client->peerAddress().toString())
                         .arg(client->peerPort()));
        startsession();
    }
}

void tracersimlink::startsession()
{
    // Each host meets a tracer at its first job. hungupdone is not reset, so the line is dropped
    // once in the life of the link, not once a session.
    sim = std::make_unique<tracersim>(devopts);
    doneemitted = false;
    hanguppending = false;
    pieces.clear();
    current.clear();
    queue(sim->start());
}

// Stops the timers and empties the output, so nothing meant for the old host reaches the next. sim
// itself stays until a new session replaces it.
void tracersimlink::endsession()
{
    retrytimer.stop();
    jobtimer.stop();
    gaptimer.stop();
    pieces.clear();
    current.clear();
    hanguppending = false;
}

void tracersimlink::readfd()
{
    const QByteArray got = readavailable(fd);
    if (!got.isEmpty())
        received(got);
}

void tracersimlink::readclient()
{
    if (client)
        received(client->readAll());
}

void tracersimlink::received(const QByteArray &bytes)
{
    if (!sim)
        return;
    // Every byte from the host starts the silence anew; 0 turns the retry off.
    if (opts.retrymsecs > 0)
        retrytimer.start(opts.retrymsecs);
    queue(sim->receive(bytes));
}

void tracersimlink::retry()
{
    if (!sim)
        return;
    // Only for a host that has not said anything yet. Later on, unsent pieces stay and the repeat
    // is queued behind them.
    if (sim->hostmessages() == 0) {
        // What the silent host has not read yet is dropped, so it never finds a pile of openings.
        if (slavefd >= 0)
            ::tcflush(slavefd, TCIFLUSH);
        pieces.clear();
        current.clear();
        // With the old gap still running, queue() would leave the new opening waiting for it.
        gaptimer.stop();
    }
    queue(sim->retry());
}

void tracersimlink::jobtimeout()
{
    // Asked again because the state may have changed while the timer ran.
    if (sim && sim->jobdue())
        queue(sim->sendnextjob());
}

void tracersimlink::queue(const QList<QByteArray> &chunks)
{
    // The retry waits for this long a silence after the last thing said.
    if (!chunks.isEmpty() && opts.retrymsecs > 0)
        retrytimer.start(opts.retrymsecs);
    for (const QByteArray &chunk : chunks) {
        // A chunk of 10 bytes with splitsize 4 becomes pieces of 4, 4 and 2.
        if (opts.splitsize > 0 && chunk.size() > 1) {
            for (qsizetype i = 0; i < chunk.size(); i += opts.splitsize)
                pieces << chunk.mid(i, opts.splitsize);
        } else {
            pieces << chunk;
        }
    }
    // Only noted here; afterwrite() drops the line once the queued pieces are out.
    if (opts.hangupafter > 0 && sim && sim->devicemessages() >= opts.hangupafter && !hungupdone)
        hanguppending = true;
    flushlog();
    // Pumping during a gap would cut it short. An empty list is pumped too, so that afterwrite()
    // also runs when the host's message brought no answer.
    if (!gaptimer.isActive())
        pump();
}

void tracersimlink::pump()
{
    for (;;) {
        if (current.isEmpty()) {
            if (pieces.isEmpty())
                break;
            current = pieces.takeFirst();
        }
        const qint64 n = writeraw(current);
        if (n < 0)
            return;
        current.remove(0, qsizetype(n));
        if (!current.isEmpty()) {
            // The link is full: the write notifier (or bytesWritten) comes back here.
            if (writenotifier)
                writenotifier->setEnabled(true);
            return;
        }
        // The gap lies only between pieces; after the last one afterwrite() follows at once.
        if (opts.splitsize > 0 && opts.gapmsecs > 0 && !pieces.isEmpty()) {
            gaptimer.start(opts.gapmsecs);
            return;
        }
    }
    afterwrite();
}

// Returns the number of bytes taken, 0 when the link is full for now, and -1 when there is no link
// or the write failed.
qint64 tracersimlink::writeraw(const QByteArray &bytes)
{
    if (server) {
        if (!client)
            return -1;
        // The socket buffers everything; the piece counts as handed over.
        return client->write(bytes);
    }
    if (fd < 0)
        return -1;
    const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    if (n >= 0)
        return qint64(n);
    if (errno == EAGAIN || errno == EINTR) {
        if (!writenotifier) {
            // Made when the terminal is first full. It would fire without end while there is room,
            // so it switches itself off each time and pump() turns it on again when bytes are
            // left.
            writenotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
            connect(writenotifier.get(), &QSocketNotifier::activated, this, [this] {
                writenotifier->setEnabled(false);
                pump();
            });
        }
        return 0;
    }
    emit logline(QStringLiteral("! write failed: ") + lasterror());
    return -1;
}

// After the output drained: the next job, the end, or the hang-up.
void tracersimlink::afterwrite()
{
    if (!sim || !current.isEmpty() || !pieces.isEmpty() || gaptimer.isActive())
        return;
    // Comes before the job check, so no further job is started on a line about to drop.
    if (hanguppending) {
        hangup();
        return;
    }
    // A timer already running is left alone; otherwise each message from the host would push the
    // next job further away.
    if (sim->jobdue() && !jobtimer.isActive())
        jobtimer.start(qMax(0, opts.jobmsecs));
    if (sim->finished() && !doneemitted) {
        doneemitted = true;
        emit jobsdone();
    }
}

void tracersimlink::hangup()
{
    hanguppending = false;
    hungupdone = true;
    emit logline(QStringLiteral("! dropping the line"));
    endsession();
    if (server) {
        if (client) {
            QTcpSocket *gone = client;
            // Cleared before disconnecting, so the handler set in newclient() sees a foreign
            // socket and neither logs a disconnect nor ends the session again.
            client = nullptr;
            // Freed once the bytes still buffered went out.
            connect(gone, &QAbstractSocket::disconnected, gone, &QObject::deleteLater);
            gone->disconnectFromHost();
        }
    } else {
        // A pseudo-terminal whose master closes hangs up its slave; the tracer is gone for good.
        closefds();
    }
    // Emitted last, when the line is down and the session cleared.
    emit hungup();
}

void tracersimlink::flushlog()
{
    if (!sim)
        return;
    // Called from queue() before it pumps, so the log lines of an answer come out ahead of its
    // bytes.
    for (const QString &line : sim->takelog())
        emit logline(line);
}

void tracersimlink::closefds()
{
    // Both notifiers go before the descriptors they watch. With fd at -1 writeraw() refuses
    // further output.
    readnotifier.reset();
    writenotifier.reset();
    if (slavefd >= 0)
        ::close(slavefd);
    if (fd >= 0)
        ::close(fd);
    slavefd = -1;
    fd = -1;
}
