#pragma once
// Carries a simulated tracer (tracersim.h) over a pseudo-terminal, a given serial device or TCP, on the
// Qt event loop. In TCP mode the tracer waits for the host to connect and announces itself by UDP
// datagrams ("IP", "PORT", "MNAME", "SN" lines) on loopback.

#include "tracersim.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

struct simlinkoptions {
    QString device;   // open this device instead of creating a pseudo-terminal
    QString linkpath; // a symbolic link made to the pseudo-terminal's slave (replaced; removed at the end)
    int tcpport = -1; // 0 or more: TCP mode on that port (0: a free port)
    QString listenaddress = QStringLiteral("127.0.0.1");
    int announceport = 33511; // UDP port of the announcements; negative: none
    QString announceaddress = QStringLiteral("127.0.0.1");
    int announcemsecs = 1000;
    int splitsize = 0;  // bytes per piece of a device message; 0: whole messages
    int gapmsecs = 50;  // pause between pieces
    int jobmsecs = 500; // pause before each job
    // After this long a silence of the host the tracer repeats itself (tracersim::retry); 0: never.
    int retrymsecs = 3000;
    int hangupafter = 0; // the link drops after this many device messages; 0: never
};

class tracersimlink : public QObject
{
    Q_OBJECT

public:
    tracersimlink(const tracersimoptions &device, const simlinkoptions &link, QObject *parent = nullptr);
    ~tracersimlink() override;

    // Creates the pseudo-terminal, opens the device or starts listening; false with the reason.
    bool open(QString &error);
    // The pseudo-terminal's slave (or the given device); empty in TCP mode.
    QString slavepath() const { return slave; }
    // The TCP port listened on; 0 outside TCP mode.
    quint16 tcpport() const;
    // The tracer of the current connection (in TCP mode null until the host connects).
    const tracersim *tracer() const { return sim.get(); }
    bool finished() const { return sim && sim->finished(); }

signals:
    void logline(const QString &line);
    // Every job was confirmed.
    void jobsdone();
    // The link was dropped on purpose (hangupafter).
    void hungup();

private:
    bool openpty(QString &error);
    bool opendevice(QString &error);
    bool listen(QString &error);
    void startsession();
    void endsession();
    void readfd();
    void readclient();
    void newclient();
    void received(const QByteArray &bytes);
    void queue(const QList<QByteArray> &chunks);
    void pump();
    qint64 writeraw(const QByteArray &bytes);
    void afterwrite();
    void flushlog();
    void announce();
    void retry();
    void jobtimeout();
    void hangup();
    void closefds();

    tracersimoptions devopts;
    simlinkoptions opts;
    std::unique_ptr<tracersim> sim;

    int fd = -1;      // pty master or device
    int slavefd = -1; // held open so the pty keeps its settings and never hangs up
    QString slave;
    std::unique_ptr<QSocketNotifier> readnotifier;
    std::unique_ptr<QSocketNotifier> writenotifier;

    std::unique_ptr<QTcpServer> server;
    QTcpSocket *client = nullptr; // owned by the server
    std::unique_ptr<QUdpSocket> udp;

    QList<QByteArray> pieces; // waiting to be written, in order
    QByteArray current;       // the piece being written
    bool hanguppending = false;
    bool hungupdone = false;
    bool doneemitted = false;

    QTimer gaptimer;
    QTimer jobtimer;
    QTimer retrytimer;
    QTimer announcetimer;
};
