/*
 * Finds tracers from their UDP announcements and carries session bytes over TCP, either as the
 * connecting client or as the listening server. TQVLNetDetect checks each datagram and keeps a
 * bounded device list, calling back after a device is added or heard again. TQVLNetwork opens a
 * link by blocking in Open or through a small state machine driven by socket signals and a timer;
 * both ways share one socket, host, port and error text, so starting either cancels a pending
 * open. TQVLNetwork2 gathers the bytes of its clients in one buffer that ReadLn empties, and logs
 * its traffic.
 */
#include "tracerlink/networktransport.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/fileopen.h"
#include "platform/specialfolders.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <utility>

namespace
{

QString now()
{
    return userdatetimetext(platform::clock().now());
}

// Bytes for the server's log: control characters by name or as "<#n>", codes above 120 as "<n>".
QString rendered(const QByteArray &bytes)
{
    QString out;
    for (char c : bytes) {
        // Goes through unsigned char because plain char may be signed: byte 0x80 would otherwise
        // become -128 and land among the control characters. For example, the bytes 2, 65, 13 give
        // "<stx>A<cr>", byte 7 gives "<#7>", and "z" (122) gives "<122>" while "x" (120) stays as
        // it is.
        const int code = static_cast<unsigned char>(c);
        if (code < 32) {
            switch (code) {
            case 0:
                out += QStringLiteral("<NUL>");
                break;
            case 2:
                out += QStringLiteral("<stx>");
                break;
            case 3:
                out += QStringLiteral("<etx>");
                break;
            case 4:
                out += QStringLiteral("<eot>");
                break;
            case 5:
                out += QStringLiteral("<enq>");
                break;
            case 6:
                out += QStringLiteral("<ack>");
                break;
            case 10:
                out += QStringLiteral("<lf>");
                break;
            case 13:
                out += QStringLiteral("<cr>");
                break;
            case 21:
                out += QStringLiteral("<nak>");
                break;
            case 28:
                out += QStringLiteral("<fs>");
                break;
            case 29:
                out += QStringLiteral("<gs>");
                break;
            case 30:
                out += QStringLiteral("<rs>");
                break;
            default:
                out += QStringLiteral("<#%1>").arg(code);
                break;
            }
        } else if (code > 120) {
            out += QStringLiteral("<%1>").arg(code);
        } else {
            out += QChar(code);
        }
    }
    return out;
}

// The value of the first line "name=value" whose name matches (case ignored); found tells whether any did.
QString linevalue(const QStringList &lines, const QString &name, bool *found = nullptr)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first "=" splits the line, so "SN=A=B" has the value "A=B". The name isn't
        // trimmed: a line with a space before "IP" doesn't match.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            if (found != nullptr) {
                *found = true;
            }
            return line.mid(eq + 1);
        }
    }
    if (found != nullptr) {
        *found = false;
    }
    return {};
}

bool validport(int port)
{
    // Guards the casts to quint16 made after it, where 65537 would silently become port 1. Port 0
    // passes because bind and listen take it as "let the system pick".
    return port >= 0 && port <= 65535;
}

// An address a tracer can be reached at: one host, neither "any", broadcast nor multicast.
bool usableaddress(const QString &text)
{
    QHostAddress address;
    // setAddress parses a literal address and makes no name lookup, so a host name is refused here
    // and a datagram can't set off a DNS query. The length is measured before trimming.
    if (text.isEmpty() || text.size() > 64 || !address.setAddress(text.trimmed())) {
        return false;
    }
    return !address.isNull() && address != QHostAddress::AnyIPv4 && address != QHostAddress::AnyIPv6 &&
           !address.isBroadcast() && !address.isMulticast();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

TQVLNetDetect::TQVLNetDetect(int AutoConfPort) : pUDP(std::make_unique<QUdpSocket>())
{
    if (!validport(AutoConfPort)) {
        return;
    }
    QObject::connect(pUDP.get(), &QUdpSocket::readyRead, pUDP.get(), [this] { readpending(); });
    // Several listeners on one machine may share the port; a failed bind leaves this one silent.
    if (!pUDP->bind(QHostAddress(QHostAddress::AnyIPv4), static_cast<quint16>(AutoConfPort),
                    QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        pUDP->close();
    }
}

// Defined here because the unique_ptr member needs the complete QUdpSocket type, which the header
// only forward declares.
TQVLNetDetect::~TQVLNetDetect() = default;

bool TQVLNetDetect::Active() const
{
    return pUDP->state() == QAbstractSocket::BoundState;
}

int TQVLNetDetect::LocalPort() const
{
    return Active() ? pUDP->localPort() : 0;
}

void TQVLNetDetect::readpending()
{
    // Drains the socket completely: Qt doesn't signal readyRead again while an earlier datagram is
    // left unread, so stopping after one could silence the listener.
    while (pUDP->hasPendingDatagrams()) {
        // An oversized datagram is read only as far as a real announcement goes, and refused.
        const QNetworkDatagram datagram = pUDP->receiveDatagram(maxdatagram + 1);
        if (datagram.isValid()) {
            UDPRead(datagram.data());
        }
    }
}

void TQVLNetDetect::setconfigured(const QString &name, const QString &host)
{
    // Consulted only when a new device is about to be added; entries already in the list are not
    // looked at again.
    pConfiguredName = name.trimmed();
    pConfiguredHost = host.trimmed();
}

void TQVLNetDetect::Clear()
{
    // The list, the names and the count must change together. The refused count and the configured
    // device survive a refresh.
    pDevices.clear();
    pNames.clear();
    pCount = 0;
}

bool TQVLNetDetect::UDPRead(const QByteArray &AData)
{
    // A datagram of exactly 2048 bytes passes. A longer one arrives from readpending cut to 2049
    // bytes and is refused here, before any parsing.
    if (AData.size() > maxdatagram) {
        ++pRefused;
        return false;
    }
    // Latin-1 maps each byte to the character of the same code, so no byte is lost in decoding and
    // the check for control characters below sees the bytes as sent, 128 to 159 included.
    const QStringList lines = splitlines(QString::fromLatin1(AData));
    const QString ip = linevalue(lines, QStringLiteral("IP")).trimmed();
    bool portok = false;
    const int port = linevalue(lines, QStringLiteral("PORT")).trimmed().toInt(&portok, 10);
    QString name = linevalue(lines, QStringLiteral("MNAME")) + QStringLiteral(" (sn: ") +
                   linevalue(lines, QStringLiteral("SN")) + QLatin1Char(')');
    // With MNAME="AB" and SN="7", both in quotes, the name becomes AB (sn: 7). The length check
    // below applies to this finished text, not to its parts.
    name.remove(QLatin1Char('"'));
    // A name becomes a list entry and a section of the program ini: control characters have no place.
    const bool printable = std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127 || (c.unicode() >= 128 && c.unicode() < 160);
    });
    // Without an address and a port to connect to, or with a name no list can show, it is no tracer's.
    if (!usableaddress(ip) || !portok || port < 1 || port > 65535 || name.size() > maxname || !printable) {
        ++pRefused;
        return false;
    }
    const QHostAddress address(ip);
    const qint64 now = platform::clock().msecsSinceStart();
    const auto same = [](const QString &a, const QString &b) {
        return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    };
    // One entry per tracer, known by its name: two tracers behind one address (a gateway, one host
    // running two) are two entries, each with its own port.
    const auto known = std::find_if(pDevices.begin(), pDevices.end(),
                                    [&](const TQVLNetDevice &d) { return same(d.Name, name); });
    // A known device is updated in place. Its position and the first spelling of its name stay, so
    // pNames needs no change, and a full list has no bearing on it.
    if (known != pDevices.end()) {
        // A tracer that restarted is reached where it says it is now (another spelling of its address
        // is the same address).
        if (!QHostAddress(known->Host).isEqual(address, QHostAddress::TolerantConversion)) {
            known->Host = address.toString();
        }
        known->Port = port;
        known->Heard = now;
        heard();
        return true;
    }
    // Either the name or the address is enough to match. The tolerant comparison also treats an
    // IPv4 address and its IPv4-mapped IPv6 form as equal.
    const bool configured =
        same(pConfiguredName, name) ||
        (!pConfiguredHost.isEmpty() &&
         QHostAddress(pConfiguredHost).isEqual(address, QHostAddress::TolerantConversion));
    if (pDevices.size() >= maxdevices) {
        // The device heard from longest ago makes room, when it is stale or for the configured device.
        const auto oldest = std::min_element(
            pDevices.begin(), pDevices.end(),
            [](const TQVLNetDevice &a, const TQVLNetDevice &b) { return a.Heard < b.Heard; });
        // A device heard from exactly 60000 ms ago still keeps its place; at 60001 ms it gives
        // way. A newcomer that finds no room is dropped without a call to heard(), yet counts as
        // handled, not refused.
        if (!configured && now - oldest->Heard <= stalemsecs) {
            return true;
        }
        // The name goes first because its index is computed from the iterator, which erase()
        // invalidates. pNames and pDevices must keep the same order.
        pNames.removeAt(oldest - pDevices.begin());
        pDevices.erase(oldest);
    }
    pDevices.append(TQVLNetDevice{name, address.toString(), port, now});
    pNames << name;
    pCount = static_cast<int>(pDevices.size());
    heard();
    return true;
}

void TQVLNetDetect::heard()
{
    // Runs inside UDPRead, after the device list, names and count agree again, so the handler may
    // read them.
    if (pHeard) {
        pHeard();
    }
}

// ---------------------------------------------------------------------------------------------------------

TQVLNetwork::TQVLNetwork() : pTCP(std::make_unique<QTcpSocket>()), pOpenwatch(std::make_unique<QTimer>())
{
    // The buffer limit also matters to ReadLines, which takes a buffer filled to this size without
    // a line end as a sign that it must read a piece anyway.
    pTCP->setReadBufferSize(socketbuffer);
    pOpenwatch->setInterval(openwatchmsecs);
    QObject::connect(pOpenwatch.get(), &QTimer::timeout, pOpenwatch.get(), [this] { watchopen(); });
    QObject::connect(pTCP.get(), &QTcpSocket::connected, pOpenwatch.get(), [this] {
        // Acts only for beginopen. The blocking Open leaves pOpening at idle and sets the option
        // and makes the pause itself. The one deadline field is reused here: first the limit for
        // connecting, now the end of the pause.
        if (pOpening == openstep::connecting) {
            setlowdelay();
            pOpening = openstep::settling;
            pOpendeadline = platform::clock().msecsSinceStart() + settlemsecs;
        }
    });
    // A refusal, or a peer that closes before the pause is over, ends the open.
    // An open connection that ends keeps why, for whoever says the link lost.
    QObject::connect(pTCP.get(), &QTcpSocket::errorOccurred, pOpenwatch.get(), [this](QAbstractSocket::SocketError error) {
        // A read that found nothing waiting is no failure of the link.
        if (pOpening == openstep::idle && error == QAbstractSocket::SocketTimeoutError) {
            return;
        }
        pErrorMess = pTCP->errorString();
        if (pOpening != openstep::idle) {
            pTCP->abort();
            finishopen(false);
        }
    });
    QObject::connect(pTCP.get(), &QTcpSocket::disconnected, pOpenwatch.get(), [this] {
        // On an open link an error text already present is kept, since it may tell more than a
        // plain close. While an open is pending, the text is replaced.
        if (pOpening != openstep::idle || pErrorMess.isEmpty()) {
            pErrorMess = platform::translatedText(QStringLiteral("Connection closed by the tracer"));
        }
        if (pOpening != openstep::idle) {
            finishopen(false);
        }
    });
}

TQVLNetwork::~TQVLNetwork()
{
    // The link is closed while every member still exists, because the disconnected handler writes
    // pErrorMess, which would be destroyed before the socket.
    cancelopen();
    CloseNetwork();
}

bool TQVLNetwork::Opened() const
{
    return pTCP->state() == QAbstractSocket::ConnectedState;
}

bool TQVLNetwork::LowDelay() const
{
    // Asks the socket for the option instead of remembering that it was set, so it shows what is
    // really in force on this connection.
    return Opened() && pTCP->socketOption(QAbstractSocket::LowDelayOption).toInt() != 0;
}

void TQVLNetwork::setlowdelay()
{
    pTCP->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

bool TQVLNetwork::Open(const QString &aHost, int aPort)
{
    cancelopen();
    // Host and port are stored before they are checked: Configured() tests the new host, and
    // reopen() later uses this pair even if this attempt fails.
    pHost = aHost;
    pPort = aPort;
    if (!Configured()) {
        pErrorMess = platform::translatedText(QStringLiteral("Not configured"));
        return false;
    }
    if (!validport(aPort)) {
        pErrorMess = platform::translatedText(QStringLiteral("Invalid port %1")).arg(aPort);
        return false;
    }
    // A socket that is still connected or connecting can't take a new connectToHost, so any
    // earlier link is dropped at once.
    if (pTCP->state() != QAbstractSocket::UnconnectedState) {
        pTCP->abort();
    }
    pTCP->connectToHost(aHost, static_cast<quint16>(aPort));
    if (!pTCP->waitForConnected(connecttimeoutmsecs)) {
        pErrorMess = pTCP->errorString();
        pTCP->abort();
        return false;
    }
    setlowdelay();
    pErrorMess.clear();
    // The tracer needs a moment after accepting before it listens to the host.
    platform::clock().sleep(settlemsecs);
    return Opened();
}

void TQVLNetwork::beginopen(const QString &aHost, int aPort, std::function<void(bool)> done)
{
    cancelopen();
    pHost = aHost;
    pPort = aPort;
    if (!Configured() || !validport(aPort)) {
        pErrorMess = Configured() ? platform::translatedText(QStringLiteral("Invalid port %1")).arg(aPort)
                                  : platform::translatedText(QStringLiteral("Not configured"));
        // The result is reported before beginopen returns, and nothing of the object is used
        // afterwards. The timer isn't started and pOpendone stays empty.
        if (done) {
            done(false);
        }
        return;
    }
    if (pTCP->state() != QAbstractSocket::UnconnectedState) {
        pTCP->abort();
    }
    pErrorMess.clear();
    // Callback, state, deadline and timer are all in place before connectToHost, because the
    // signal handlers ignore a failure while pOpening is idle and done would then not be called.
    pOpendone = std::move(done);
    pOpening = openstep::connecting;
    pOpendeadline = platform::clock().msecsSinceStart() + connecttimeoutmsecs;
    pOpenwatch->start();
    pTCP->connectToHost(aHost, static_cast<quint16>(aPort));
}

void TQVLNetwork::watchopen()
{
    // Polls because the deadlines are on the platform clock, not on the timer. If the connection
    // is made 1200 ms after the start, the pause ends at 4200 ms and done runs at the first tick
    // from then on, with ticks about 50 ms apart.
    if (pOpening == openstep::idle) {
        pOpenwatch->stop();
        return;
    }
    // Catches a link lost during the pause, so the caller hears of it without waiting for the
    // deadline.
    if (pOpening == openstep::settling && !Opened()) {
        if (pErrorMess.isEmpty()) {
            pErrorMess = pTCP->errorString();
        }
        finishopen(false);
        return;
    }
    if (platform::clock().msecsSinceStart() < pOpendeadline) {
        return;
    }
    if (pOpening == openstep::connecting) {
        pErrorMess = platform::translatedText(QStringLiteral("Connect timed out"));
        pTCP->abort();
        finishopen(false);
        return;
    }
    if (!Opened() && pErrorMess.isEmpty()) {
        pErrorMess = pTCP->errorString();
    }
    finishopen(Opened());
}

void TQVLNetwork::finishopen(bool opened)
{
    // The state is reset and the callback moved out before it is called, so done runs at most once
    // and may itself begin another open.
    pOpenwatch->stop();
    pOpening = openstep::idle;
    // The caller may end this transport from its handler: nothing of it is touched afterwards.
    const std::function<void(bool)> done = std::exchange(pOpendone, nullptr);
    if (done) {
        done(opened);
    }
}

void TQVLNetwork::cancelopen()
{
    // Leaves the socket alone: a connection attempt under way goes on until the caller aborts or
    // closes it.
    pOpenwatch->stop();
    pOpening = openstep::idle;
    pOpendone = nullptr;
}

int TQVLNetwork::WriteStr(const QByteArray &aLine)
{
    if (!Opened()) {
        return 0;
    }
    // Counts what still waits in the socket plus the new text: with 262000 bytes waiting, 144 more
    // are accepted and 145 are refused.
    if (pTCP->bytesToWrite() + aLine.size() > maxpendingwrite) {
        pErrorMess = platform::translatedText(QStringLiteral("Writestr output full (%1 bytes not sent)"))
                         .arg(aLine.size());
        return 0;
    }
    if (pTCP->write(aLine) != aLine.size()) {
        pErrorMess = platform::translatedText(QStringLiteral("Writestr %1")).arg(pTCP->errorString());
        return 0;
    }
    // Hands the bytes to the system now instead of at the next turn of the event loop. The length
    // returned means the socket took the text, not that the tracer received it.
    pTCP->flush();
    return static_cast<int>(aLine.size());
}

int TQVLNetwork::WriteChar(char aChar)
{
    // The result is a status, not a count as in WriteStr: 0 stands for a sent byte and also for a
    // link that isn't connected.
    if (!Opened()) {
        return 0;
    }
    if (!pTCP->putChar(aChar)) {
        pErrorMess = platform::translatedText(QStringLiteral("WriteChar %1")).arg(pTCP->errorString());
        return -1;
    }
    pTCP->flush();
    return 0;
}

int TQVLNetwork::ReadLn(QByteArray &aString)
{
    if (Opened()) {
        // Take in what the socket already holds without waiting; this also notices a closed peer.
        pTCP->waitForReadyRead(0);
        if (!Opened() && pTCP->error() != QAbstractSocket::SocketTimeoutError) {
            pErrorMess = platform::translatedText(QStringLiteral("Readln %1")).arg(pTCP->errorString());
        }
    }
    // Bytes that came before the peer closed are still delivered; a socket that is no longer open
    // has nothing left to read.
    if (!pTCP->isOpen() && pTCP->bytesAvailable() == 0) {
        return 1;
    }
    // A bounded piece per read: a device that floods the link is taken in step by step.
    const QByteArray got = pTCP->read(maxreadchunk);
    if (got.isEmpty()) {
        return 1;
    }
    aString += got;
    return 0;
}

int TQVLNetwork::ReadLines(QStringList &aLines)
{
    QStringList lines;
    if (Opened()) {
        // Take in what the socket already holds; wait a moment only when nothing is there at all.
        pTCP->waitForReadyRead(pTCP->bytesAvailable() == 0 ? linewaitmsecs : 0);
    }
    // Lines that came before the peer closed are still delivered, the last one even without its end.
    const bool closed = !Opened();
    while (pTCP->isOpen()) {
        QByteArray line;
        // Whole lines come first. An unended piece is taken only when the buffer is full or the
        // peer has closed; otherwise it stays in the socket for the next call.
        if (pTCP->canReadLine()) {
            line = pTCP->readLine();
        } else if (pTCP->bytesAvailable() >= socketbuffer || (closed && pTCP->bytesAvailable() > 0)) {
            line = pTCP->read(maxreadchunk);
        } else {
            break;
        }
        // Removes one line end, "\r\n" or "\n". A piece cut from an unended line is passed on
        // unchanged, so the following text arrives as a separate entry.
        if (line.endsWith('\n')) {
            line.chop(1);
            if (line.endsWith('\r')) {
                line.chop(1);
            }
        }
        lines << platform::fromAnsi(line);
    }
    aLines = lines;
    return static_cast<int>(aLines.size());
}

int TQVLNetwork::CloseNetwork()
{
    // Comes before the state check, so that a pending open is dropped without calling done even if
    // the socket is already unconnected.
    cancelopen();
    if (pTCP->state() == QAbstractSocket::UnconnectedState) {
        return 0;
    }
    // What is queued goes out now; a peer that does not answer the close is not waited for.
    pTCP->flush();
    pTCP->disconnectFromHost();
    if (pTCP->state() != QAbstractSocket::UnconnectedState) {
        pTCP->abort();
    }
    return 0;
}

qint64 TQVLNetwork::writebytes(const QByteArray &bytes)
{
    if (!Opened()) {
        pErrorMess = platform::translatedText(QStringLiteral("Writestr not connected"));
        return -1;
    }
    const int n = WriteStr(bytes);
    // WriteStr gives 0 both for a failure and for an empty text. Only the first becomes -1 here.
    return (n == 0 && !bytes.isEmpty()) ? -1 : n;
}

int TQVLNetwork::readbytes(QByteArray &chunk)
{
    // ReadLn appends, so the chunk is emptied first to hold the new bytes alone.
    chunk.clear();
    return ReadLn(chunk);
}

// ---------------------------------------------------------------------------------------------------------

TQVLNetwork2::TQVLNetwork2() : pTCPserver(std::make_unique<QTcpServer>())
{
    QObject::connect(pTCPserver.get(), &QTcpServer::newConnection, pTCPserver.get(),
                     [this] { acceptpending(); });
}

TQVLNetwork2::~TQVLNetwork2()
{
    // Only the lines still in Loglist are written; those handed out by takewritelog are already
    // gone from it.
    CloseNetwork();
    if (Loglist.isEmpty()) {
        return;
    }
    QSaveFile file(platform::localDataFolder() + QStringLiteral("ziridi2Zizod.edu"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(platform::toAnsi(Loglist.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        platform::commitSaveFile(file);
    }
}

bool TQVLNetwork2::Opened() const
{
    return pTCPserver->isListening();
}

int TQVLNetwork2::ServerPort() const
{
    return Opened() ? pTCPserver->serverPort() : 0;
}

bool TQVLNetwork2::Open(const QString &aHost, int aPort)
{
    Q_UNUSED(aHost);
    // A QTcpServer that is already listening refuses to listen again, so reopening must close
    // first. This also drops the present clients.
    CloseNetwork();
    pPort = aPort;
    if (!validport(aPort)) {
        pErrorMess = platform::translatedText(QStringLiteral("Invalid port %1")).arg(aPort);
        return false;
    }
    if (!pTCPserver->listen(QHostAddress::Any, static_cast<quint16>(aPort))) {
        pErrorMess = pTCPserver->errorString();
        return false;
    }
    pErrorMess.clear();
    platform::clock().sleep(settlemsecs);
    return Opened();
}

void TQVLNetwork2::acceptpending()
{
    // One signal may stand for several waiting connections. ReadLn calls this too, so the queue
    // may already be empty when the signal comes.
    while (pTCPserver->hasPendingConnections()) {
        QTcpSocket *client = pTCPserver->nextPendingConnection();
        client->setReadBufferSize(maxcollected);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        pClients.append(client);
        // The server object is the receiver of both connections; CloseNetwork relies on that to
        // cut them with a single disconnect.
        QObject::connect(client, &QTcpSocket::readyRead, pTCPserver.get(),
                         [this, client] { takein(client); });
        QObject::connect(client, &QTcpSocket::disconnected, pTCPserver.get(),
                         [this, client] { dropclient(client); });
        const bool nagle = client->socketOption(QAbstractSocket::LowDelayOption).toInt() == 0;
        Loglist << QStringLiteral("Connected  Port=") + QString::number(client->localPort()) +
                       QStringLiteral(" IP=") + client->localAddress().toString() +
                       QStringLiteral(" UseNagel = ") +
                       (nagle ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) +
                       QStringLiteral(" BroadcastEnabled =FALSE(PeerIP=") + client->peerAddress().toString() +
                       QStringLiteral("-PeerPort=") + QString::number(client->peerPort()) + QLatin1Char(')');
    }
}

void TQVLNetwork2::takein(QTcpSocket *client)
{
    // Takes only what fits: with 65000 bytes collected, at most 536 more. The rest stays in the
    // socket until ReadLn, which calls this for each client after earlier reads made room. Bytes
    // of several clients join in order of arrival, with no mark of their sender.
    if (pClientmsg.size() < maxcollected) {
        pClientmsg += client->read(maxcollected - pClientmsg.size());
    }
}

void TQVLNetwork2::dropclient(QTcpSocket *client)
{
    // A client no longer in the list was handled before, which prevents a second release. The last
    // bytes are collected before the socket goes, and deleteLater is needed because this runs
    // inside the socket's own signal.
    if (!pClients.removeAll(client)) {
        return;
    }
    takein(client);
    client->deleteLater();
}

int TQVLNetwork2::ReadLn(QByteArray &aString)
{
    if (Opened()) {
        // Accept and read what is already there without waiting for the event loop.
        pTCPserver->waitForNewConnection(0);
        acceptpending();
        // Loops over a copy because waiting on a client can emit disconnected, and dropclient then
        // changes pClients. The pointers stay valid meanwhile, since deletion is deferred.
        const QList<QTcpSocket *> clients = pClients;
        for (QTcpSocket *client : clients) {
            if (client->state() == QAbstractSocket::ConnectedState) {
                client->waitForReadyRead(0);
            }
            takein(client);
        }
    }
    // Replaces the caller's text, where the client transport's ReadLn appends. Bytes collected
    // before the server closed are still handed over.
    aString = pClientmsg;
    pClientmsg.clear();
    if (aString.isEmpty()) {
        return 1;
    }
    Loglist << now() + QStringLiteral(" Read ") + rendered(aString);
    return 0;
}

int TQVLNetwork2::WriteLn(const QByteArray &aLine)
{
    if (!Opened()) {
        return -1;
    }
    const QList<QTcpSocket *> clients = pClients;
    for (QTcpSocket *client : clients) {
        if (client->state() != QAbstractSocket::ConnectedState) {
            continue;
        }
        const QString peer = client->peerAddress().toString();
        const QString peerport = QString::number(client->peerPort());
        Loglist << now() + QStringLiteral(" Write1: ") + peer + QLatin1Char(':') + peerport +
                       QStringLiteral(":PeerPort=") + peerport;
        // The bytes go out as given, with no line end added. A failed write shows only in the log,
        // as -1 in the "Write2" line; the method still returns 0.
        const qint64 n = client->write(aLine);
        client->flush();
        Loglist << now() + QStringLiteral(" Write2: ") + QString::number(n) + QLatin1Char(' ') +
                       QString::number(client->bytesToWrite()) + QLatin1Char(' ') +
                       (client->isValid() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        Loglist << now() + QStringLiteral(" Write3: ") + rendered(aLine);
    }
    return 0;
}

int TQVLNetwork2::WriteChar(char aChar)
{
    return WriteLn(QByteArray(1, aChar));
}

int TQVLNetwork2::CloseNetwork()
{
    if (!Opened() && pClients.isEmpty()) {
        return 0;
    }
    // Bytes already collected stay in pClientmsg for the next ReadLn.
    pTCPserver->close();
    const QList<QTcpSocket *> clients = pClients;
    pClients.clear();
    for (QTcpSocket *client : clients) {
        // Cut before abort(), whose disconnected signal would otherwise reach dropclient. The list
        // is already empty by then, so each socket is released here once.
        client->disconnect(pTCPserver.get());
        client->abort();
        client->deleteLater();
    }
    return 0;
}

bool TQVLNetwork2::IdTCPServerExecute(QTcpSocket *client)
{
    if (client == nullptr || client->state() != QAbstractSocket::ConnectedState) {
        return false;
    }
    if (!client->canReadLine()) {
        client->waitForReadyRead(executewaitmsecs);
    }
    // A line that has arrived only in part stays in the socket's buffer and can be answered by a
    // later call.
    if (!client->canReadLine()) {
        return false;
    }
    client->readLine(maxcollected);
    client->write("... response from server :)\r\n");
    client->flush();
    return true;
}

qint64 TQVLNetwork2::writebytes(const QByteArray &bytes)
{
    if (!Opened()) {
        pErrorMess = platform::translatedText(QStringLiteral("Server not listening"));
        return -1;
    }
    // WriteLn returns 0 even when nobody is connected, so a missing client has to be found here.
    // An empty text passes without one.
    bool anyclient = false;
    for (QTcpSocket *client : std::as_const(pClients)) {
        anyclient = anyclient || client->state() == QAbstractSocket::ConnectedState;
    }
    if (!anyclient && !bytes.isEmpty()) {
        pErrorMess = platform::translatedText(QStringLiteral("No tracer connected"));
        return -1;
    }
    WriteLn(bytes);
    return bytes.size();
}

int TQVLNetwork2::readbytes(QByteArray &chunk)
{
    const int r = ReadLn(chunk);
    clearclient();
    return r;
}

QString TQVLNetwork2::takewritelog()
{
    const QString text = Loglist.join(QStringLiteral("\r\n"));
    // Handing the log out empties it, so each line is delivered once and the destructor writes
    // only what came later.
    Loglist.clear();
    return text;
}
