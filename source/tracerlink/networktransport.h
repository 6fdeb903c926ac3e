#pragma once
// Networked tracers: UDP discovery of their announcements, the TCP client transport of a session, and a
// TCP server variant in which the tracer connects to us. Everything runs on the main thread's event loop.

#include "tracerlink/transport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

// Port on which networked tracers broadcast their announcements.
inline constexpr int vcadiscoveryport = 33511;

struct TQVLNetDevice {
    QString Name;
    QString Host;
    int Port = 0;
    qint64 Heard = 0; // platform clock milliseconds of its last announcement
};
using TQVLNetDevices = QList<TQVLNetDevice>;

// Collects the tracers that announce themselves by UDP. An announcement is lines of name "=" value:
// "IP" (identifies the device), "PORT" (its TCP port), "MNAME" (model), "SN" (serial number).
// A device is known by its name (model and serial number, case ignored): two tracers that announce
// from one address are two devices. It keeps its first entry, and each announcement brings its host
// and port up to date (a tracer that restarts may listen on another port, or get another address).
// Any host on the network can send datagrams, so an announcement without a usable address, with
// a port outside 1 to 65535, or with a name that is overlong or holds control characters is refused,
// and the list holds at most maxdevices. A full list still takes the configured device (setconfigured)
// and any device in place of one not heard from for stalemsecs, so forged announcements cannot lock
// the real tracer out.
class TQVLNetDetect
{
public:
    static constexpr int maxdevices = 64;
    static constexpr qsizetype maxdatagram = 2048; // bytes; a real announcement is about a hundred
    static constexpr qsizetype maxname = 128;      // characters of model, " (sn: ", serial and ")"
    static constexpr qint64 stalemsecs = 60000;    // tracers announce themselves every few seconds

    // Listens on AutoConfPort (0: a port the system picks) on every IPv4 address; a negative port
    // listens nowhere. A port that cannot be bound leaves the listener silent.
    explicit TQVLNetDetect(int AutoConfPort = vcadiscoveryport);
    ~TQVLNetDetect();
    TQVLNetDetect(const TQVLNetDetect &) = delete;
    TQVLNetDetect &operator=(const TQVLNetDetect &) = delete;

    // Handles one announcement (the socket hands each datagram here on the main thread). False when it
    // was refused; a known address or a full list is no refusal.
    bool UDPRead(const QByteArray &AData);
    // Announcements refused so far.
    int Refused() const { return pRefused; }
    // The device the user chose, by name (case ignored) or by address; either may be empty. Its
    // announcement is taken even when the list is full.
    void setconfigured(const QString &name, const QString &host);
    // Forgets every device found (the network refresh).
    void Clear();
    // Called after each announcement that was taken (a device found, heard again or moved), on the
    // thread that reads the datagrams (the main thread).
    void setheard(std::function<void()> heard) { pHeard = std::move(heard); }

    int Count() const { return pCount; }
    const TQVLNetDevices &Devices() const { return pDevices; }
    // The devices' names in the order found.
    const QStringList &Names() const { return pNames; }
    bool Active() const;
    // The port actually listened on; 0 when not listening.
    int LocalPort() const;

private:
    void readpending();
    void heard();

    int pCount = 0;
    int pRefused = 0;
    QString pConfiguredName;
    QString pConfiguredHost;
    std::unique_ptr<QUdpSocket> pUDP;
    TQVLNetDevices pDevices;
    QStringList pNames;
    std::function<void()> pHeard;
};

// TCP client transport: the host connects to the tracer. Nagle's delay is off, so that each answer
// reaches the device at once; what one read takes and what the socket buffers are bounded.
class TQVLNetwork : public tracertransport
{
public:
    // Time a connection attempt may take, and the pause after connecting before the link is used.
    static constexpr int connecttimeoutmsecs = 5000;
    static constexpr int settlemsecs = 3000;
    // Bytes one read hands over at most, and bytes the socket takes in ahead of the reads.
    static constexpr qsizetype maxreadchunk = 4096;
    static constexpr qsizetype socketbuffer = 65536;
    // Bytes written and not yet taken by the peer; a text that would go beyond is not sent at all.
    static constexpr qsizetype maxpendingwrite = 262144;
    // How often a pending open looks at the platform clock.
    static constexpr int openwatchmsecs = 50;
    // How long ReadLines waits for a first byte.
    static constexpr int linewaitmsecs = 10;

    TQVLNetwork();
    ~TQVLNetwork() override;

    // Connects to aHost:aPort, then pauses settlemsecs (through the platform clock). An empty host gives
    // "Not configured" and no attempt. Returns whether connected; a failure becomes the error text.
    // Blocks its caller throughout: the window opens with beginopen.
    bool Open(const QString &aHost, int aPort);
    // The same open without blocking: returns at once and calls done with the result from the event
    // loop, once connected and settlemsecs later, or on a failure or after connecttimeoutmsecs (both
    // measured on the platform clock). An empty host or a bad port calls done(false) before returning.
    // A close, another open or the end of the transport cancels it without calling done.
    void beginopen(const QString &aHost, int aPort, std::function<void(bool)> done);
    // An open begun by beginopen has not finished yet.
    bool Opening() const { return pOpening != openstep::idle; }
    // Sends every byte when connected and returns the text's length; 0 when not connected, on an error
    // ("Writestr " and the reason), or when the peer left maxpendingwrite bytes untaken (nothing of the
    // text is sent then, so the peer never gets half a message).
    int WriteStr(const QByteArray &aLine);
    // Sends one byte when connected; 0, or -1 on an error ("WriteChar " and the reason).
    int WriteChar(char aChar);
    // Appends every byte that has arrived to aString. 0 when at least one byte came; 1 when none did, when
    // not connected, or on an error ("Readln " and the reason).
    int ReadLn(QByteArray &aString);
    // Replaces aLines with the whole lines that have arrived (waiting up to linewaitmsecs for a first
    // byte when none is there), each without its line end and one character per byte (Windows-1252);
    // returns how many. A line not yet ended waits for the next call, unless it fills the socket's
    // buffer: then maxreadchunk bytes of it come as a line, so a peer that never ends a line cannot
    // stop the reads. Not connected: no lines.
    int ReadLines(QStringList &aLines);
    // Disconnects when connected: 0, or -1 on an error.
    int CloseNetwork();
    void logerror(const QString &s) { pErrorMess = s; }

    QString Host() const { return pHost; }
    int Port() const { return pPort; }
    bool Opened() const;
    // Nagle's delay is off on the connection.
    bool LowDelay() const;
    QString ErrorMessage() const { return pErrorMess; }
    bool Configured() const { return !pHost.isEmpty(); }
    QString DeviceName() const { return pDeviceName; }
    void setDeviceName(const QString &name) { pDeviceName = name; }

    // tracertransport
    bool reopen() override { return Open(pHost, pPort); }
    bool isopen() override { return Opened(); }
    int closelink() override { return CloseNetwork(); }
    qint64 writebytes(const QByteArray &bytes) override;
    int readbytes(QByteArray &chunk) override;
    QString errortext() const override { return pErrorMess; }

private:
    enum class openstep { idle, connecting, settling };
    void watchopen();
    void finishopen(bool opened);
    void cancelopen();
    void setlowdelay();

    std::unique_ptr<QTcpSocket> pTCP;
    std::unique_ptr<QTimer> pOpenwatch;
    openstep pOpening = openstep::idle;
    qint64 pOpendeadline = 0;
    std::function<void(bool)> pOpendone;
    QString pErrorMess;
    QString pDeviceName;
    QString pHost;
    int pPort = -1;
};

// TCP server variant: the tracer connects to the host. Bytes from every client collect until read, up
// to a bound; the rest waits in the sockets.
class TQVLNetwork2 : public tracertransport
{
public:
    static constexpr int settlemsecs = 3000;
    static constexpr qsizetype maxcollected = 65536;
    static constexpr int executewaitmsecs = 10;

    TQVLNetwork2();
    // Closes; when its log holds lines, writes them to "ziridi2Zizod.edu" in the local data folder.
    ~TQVLNetwork2() override;

    // Listens on aPort on every address (aHost is not used; 0: a port the system picks), then pauses
    // settlemsecs. Returns whether listening; a failure becomes the error text.
    bool Open(const QString &aHost, int aPort);
    // aString becomes the bytes received from all clients since the last read, which are then emptied;
    // 0 when there were any (logged), else 1.
    int ReadLn(QByteArray &aString);
    void clearclient() { pClientmsg.clear(); }
    // Sends the text to every connected client, logging each write; -1 when not listening, else 0.
    int WriteLn(const QByteArray &aLine);
    // Sends one byte to every connected client; -1 when not listening, else 0.
    int WriteChar(char aChar);
    // Stops listening and drops the clients: 0, or -1 on an error.
    int CloseNetwork();
    // A second way of serving a client, which nothing attaches to the server: reads one line from the
    // client (waiting up to executewaitmsecs for it) and answers "... response from server :)" with
    // CR LF. True when a line was read and answered.
    bool IdTCPServerExecute(QTcpSocket *client);

    int Port() const { return pPort; }
    bool Opened() const;
    QString ErrorMessage() const { return pErrorMess; }
    bool Configured() const { return true; }
    QString DeviceName() const { return pDeviceName; }
    void setDeviceName(const QString &name) { pDeviceName = name; }
    // The port actually listened on; 0 when not listening.
    int ServerPort() const;

    // tracertransport
    bool reopen() override { return Open(QString(), pPort); }
    bool isopen() override { return Opened(); }
    int closelink() override { return CloseNetwork(); }
    qint64 writebytes(const QByteArray &bytes) override;
    int readbytes(QByteArray &chunk) override;
    QString errortext() const override { return pErrorMess; }
    QString takewritelog() override;

    QStringList Loglist; // the server's own log

private:
    void acceptpending();
    void takein(QTcpSocket *client);
    void dropclient(QTcpSocket *client);

    std::unique_ptr<QTcpServer> pTCPserver;
    QList<QTcpSocket *> pClients; // owned by the server object
    QString pErrorMess;
    QString pDeviceName;
    int pPort = -1;
    QByteArray pClientmsg;
};
