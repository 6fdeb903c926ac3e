// Every job a tracer sends is taken, whatever came before it: the main window against a tracer on a
// pseudo-terminal or on loopback TCP. A bad trace's warning stays open while the next job is received
// and saved; a megabyte of message starts neither freezes the window nor floods the link log; forged
// announcements cannot keep the configured tracer out of discovery.

#include "app/pollcontrol.h"
#include "app/programsettings.h"
#include "app/tracecheck.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "tracersim.h"
#include "windowfixture.h"

#include "common/testsupport.h"

#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/serialports.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/usbtransport.h"
#include "tracerlink/vcaobj.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{

// The session's bounds written out, so that a bound raised in the program does not move the test with it.
constexpr qsizetype pollbytes = 65536;          // the most one poll reads
constexpr qsizetype messagebytes = 1024 * 1024; // the most of an unfinished message kept
constexpr qsizetype serialblock = 255;          // the most one serial read takes

using capturejobs::readlines;

constexpr int tracerport = 21;

// FS, the records each with CR LF, RS, GS.
QByteArray framed(const QStringList &records)
{
    QByteArray out(1, '\x1c');
    for (const QString &record : records)
        out += record.toLatin1() + "\r\n";
    return out + "\x1e\x1d";
}

// A warning box that stays open, its event loop running, until closewhen() holds (at most 30 s).
// onopen runs as the box opens. Records each box and whether its condition came true while it was
// open.
class openwarnings : public dialogprovider
{
public:
    int execute(tdialogrequest &request) override
    {
        asked << request;
        if (onopen)
            onopen();
        metwhileopen << QTest::qWaitFor(closewhen, 30000);
        return mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrcancel; }

    std::function<void()> onopen;
    std::function<bool()> closewhen = [] { return true; };
    QList<tdialogrequest> asked;
    QList<bool> metwhileopen;
    dialogprovideroverride install{this};
};

// A device on a thread of its own that writes bytes to the terminal's master as fast as the terminal
// takes them, whatever the window does.
class devicewriter
{
public:
    devicewriter(int master, const QByteArray &bytes)
        : m_thread([this, master, bytes] {
              qsizetype at = 0;
              while (at < bytes.size() && !m_stop) {
                  const ssize_t n = ::write(master, bytes.constData() + at,
                                            size_t(std::min<qsizetype>(4096, bytes.size() - at)));
                  if (n > 0) {
                      at += n;
                      continue;
                  }
                  pollfd room{master, POLLOUT, 0};
                  ::poll(&room, 1, 50);
              }
          })
    {
    }
    ~devicewriter()
    {
        m_stop = true;
        m_thread.join();
    }
    devicewriter(const devicewriter &) = delete;
    devicewriter &operator=(const devicewriter &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class TracerInput : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
    }

    void TearDown() override
    {
        w.reset();
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(5000);
        }
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
        platform::setPortDevice(tracerport, QString());
    }

    // A serial VCA tracer on a pseudo-terminal whose other end the test writes.
    void startserial()
    {
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        platform::setPortDevice(tracerport, QString::fromLocal8Bit(name));
        startconfiguredserial();
    }

    // A configured program whose serial tracer is on the test's port, started.
    void startconfiguredserial()
    {
        capturejobs::writejob(local + tracerininame,
                              {QStringLiteral("[Config]"), QStringLiteral("Set=1"),
                               QStringLiteral("[lasttime]"), QStringLiteral("format=0"),
                               QStringLiteral("[orbilex]"),
                               QStringLiteral("defaultport=") + QString::number(tracerport)});
        start();
        ASSERT_TRUE(w->v && w->MainTimer->isActive()) << log().toStdString();
    }

    void start()
    {
        setcommandlineparams({});
        w = std::make_unique<TTracerfm>();
        windowfixture::startwindow(*w);
        traces = w->tracefolder;
    }

    // The device writes the bytes (in the pseudo-terminal's pieces, as it takes them).
    void devicewrites(const QByteArray &bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::write(master, bytes.constData() + at, size_t(bytes.size() - at));
            if (n > 0)
                at += n;
            else
                QTest::qWait(5);
        }
    }

    // Starts the tracer simulator with the arguments and waits for its first line ("PTY ..." or "TCP ...").
    void startsim(QProcess &process, const QStringList &arguments)
    {
        const QString program = windowfixture::tracersimpath();
        ASSERT_TRUE(QFileInfo(program).isExecutable())
            << "build the tracersim tool: " << program.toStdString();
        process.setProgram(program);
        process.setArguments(arguments + QStringList{QStringLiteral("--timeout"),
                                                     QStringLiteral("120"), QStringLiteral("--job-interval"),
                                                     QStringLiteral("100")});
        process.start();
        ASSERT_TRUE(process.waitForStarted(10000));
        ASSERT_TRUE(waitfor([&] { return process.canReadLine(); }, 10000));
    }

    // A networked tracer named in the program ini, looked for on a free discovery port of the test's own.
    quint16 startnetworked(const QString &device)
    {
        QUdpSocket probe;
        EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 discovery = probe.localPort();
        probe.close();
        capturejobs::writejob(
            local + tracerininame,
            {QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
             QStringLiteral("format=2"), QStringLiteral("[orbilex]"), QStringLiteral("defaultport=") + device,
             QStringLiteral("[vcanet") + device + ']', QStringLiteral("Format=VCA Over Network"),
             QStringLiteral("[NetDevices]"), device + QLatin1Char('=') + device});
        start();
        // Before the event loop runs: the first discovery look listens on the test's port.
        w->discoveryport = discovery;
        return discovery;
    }

    QString log() const { return w ? w->Logmemo->toPlainText() : QString(); }
    QString linklogpath() const { return w->Logfolder + QStringLiteral("Quarendeltracerlink.log"); }
    QByteArray linklog() const
    {
        QFile file(linklogpath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool waitfor(const std::function<bool()> &condition, int msecs = 30000)
    {
        return QTest::qWaitFor(condition, msecs);
    }

    int master = -1;
    int slave = -1;
    QProcess sim;
    QString traces;
    std::unique_ptr<TTracerfm> w;
};

TEST_F(TracerInput, BadTraceIsHandledFirstAndItsWarningLeavesTheLinkRunning)
{
    openwarnings boxes;
    ASSERT_NO_FATAL_FAILURE(startserial());
    // A trace whose eye code no decoder knows, then a good job while its warning is open.
    QStringList bad = capturejobs::jobrecords(QStringLiteral("300001"), QStringLiteral("18.00"));
    bad.replace(bad.indexOf(QStringLiteral("TRCFMT=1;400;E;R;F")), QStringLiteral("TRCFMT=1;400;E;X;F"));
    const QStringList good = capturejobs::jobrecords(QStringLiteral("300002"), QStringLiteral("18.00"));
    const QString badfile = traces + QStringLiteral("300001.oma");
    const QString goodfile = traces + QStringLiteral("300002.oma");
    bool handledbeforebox = false;
    QString handling;
    boxes.onopen = [&] {
        const QStringList records = readlines(badfile);
        handling = records.filter(QStringLiteral("BAD=")).join(QLatin1Char('|')) + QStringLiteral(" / ") +
                   readlines(traces + QStringLiteral("error.txt")).join(QLatin1Char('|'));
        handledbeforebox = !records.filter(QStringLiteral("BAD=Trace cannot be read")).isEmpty() &&
                           QFileInfo::exists(traces + QStringLiteral("error.txt")) &&
                           linklog().contains("Bad trace 300001.oma: Trace cannot be read");
        devicewrites(framed(good));
    };
    boxes.closewhen = [&] { return QFileInfo::exists(goodfile); };
    devicewrites(framed(bad));
    ASSERT_TRUE(waitfor([&] { return !boxes.metwhileopen.isEmpty(); })) << log().toStdString();
    EXPECT_TRUE(handledbeforebox) << handling.toStdString() << "\n" << linklog().toStdString();
    EXPECT_EQ(boxes.metwhileopen, QList<bool>{true}) << "the next job waited for the box";
    ASSERT_EQ(boxes.asked.size(), 1);
    EXPECT_TRUE(boxes.asked.first().message.startsWith(QStringLiteral("Warning:Trace cannot be read")));
    EXPECT_TRUE(boxes.asked.first().message.endsWith(QStringLiteral(", please retrace")));
    // The good job is saved whole and not marked.
    EXPECT_EQ(readlines(goodfile).mid(0, 1), QStringList{QStringLiteral("JOB=300002")});
    EXPECT_TRUE(readlines(goodfile).filter(QStringLiteral("BAD=")).isEmpty());
    // The list's own check of the bad job keeps its mark and does not ask again.
    QTest::qWait(300);
    EXPECT_EQ(boxes.asked.size(), 1);
    EXPECT_FALSE(readlines(badfile).filter(QStringLiteral("BAD=")).isEmpty());
}

TEST_F(TracerInput, MegabyteOfMessageStartsNeitherFreezesTheWindowNorFloodsTheLinkLog)
{
    ASSERT_NO_FATAL_FAILURE(startserial());
    const qint64 before = QFileInfo(linklogpath()).size();
    const QStringList job = capturejobs::jobrecords(QStringLiteral("310001"), QStringLiteral("18.00"));
    const QString jobfile = traces + QStringLiteral("310001.oma");
    const QByteArray flood = QByteArray(1024 * 1024, '\x1c') + framed(job);
    // The window reads in the beats of its poll timer, each a bounded piece (its bound and one block
    // more at the most), and comes round between them: the flood takes at least as many beats as it has
    // such pieces, however fast or slow the machine. A window that read on until a message or the
    // flood ended would take it in a few beats and stand still meanwhile.
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    int beats = 0;
    QObject context;
    QObject::connect(w->MainTimer, &QTimer::timeout, &context, [&] { ++beats; });
    {
        const devicewriter device(master, flood);
        ASSERT_TRUE(waitfor([&] { return QFileInfo::exists(jobfile); }, 120000)) << log().right(2000).toStdString();
    }
    EXPECT_GE(beats, flood.size() / (pollbytes + serialblock));
    ASSERT_TRUE(waitfor([&] { return QFileInfo(linklogpath()).size() > before; }));
    const qint64 grown = QFileInfo(linklogpath()).size() - std::max<qint64>(before, 0);
    EXPECT_LT(grown, 1000 * 1000) << linklog().left(2000).toStdString();
    EXPECT_TRUE(linklog().contains(" incomplete messages dropped")) << linklog().left(2000).toStdString();
}

TEST_F(TracerInput, TheConfiguredTracerIsTakenWhenItAnnouncesItselfAfterSixtyFourOthers)
{
    const QString device = QStringLiteral("Tracer Simulator (sn: 0001)");
    const quint16 discovery = startnetworked(device);
    // The timers run as in use: the first open finds no host, discovery listens.
    ASSERT_TRUE(waitfor([&] { return w->pNetDevices && w->pNetDevices->Active(); }, 10000))
        << log().toStdString();
    QUdpSocket others;
    for (int i = 1; i <= TQVLNetDetect::maxdevices; ++i)
        others.writeDatagram(
            QStringLiteral("IP=10.9.0.%1\r\nPORT=5000\r\nMNAME=Other\r\nSN=%1\r\n").arg(i).toLatin1(),
            QHostAddress::LocalHost, discovery);
    // A look has found devices: the next one is a minute away.
    ASSERT_TRUE(waitfor([&] {
        return w->IpCb->count() > TQVLNetDetect::maxdevices / 2 &&
               w->NetDiscoveryTimer->interval() == pollcontrol::discoveryfound;
    })) << log().toStdString();
    EXPECT_TRUE(w->HostEd->text().isEmpty());

    ASSERT_NO_FATAL_FAILURE(
        startsim(sim, {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--announce-port"),
                       QString::number(discovery), QStringLiteral("--job"), QStringLiteral("320002")}));
    const QString port = QString::fromLatin1(sim.readLine()).trimmed().mid(4);
    ASSERT_TRUE(waitfor([&] { return QFileInfo::exists(traces + QStringLiteral("320002.oma")); }, 30000))
        << log().toStdString();
    EXPECT_EQ(w->HostEd->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->PortEd->text(), port);
    EXPECT_TRUE(log().contains(QStringLiteral("Opened 127.0.0.1:") + port));
}

TEST_F(TracerInput, ANetworkedTracerThatRestartsOnAnotherPortIsTakenAgain)
{
    const QString device = QStringLiteral("Tracer Simulator (sn: 0001)");
    const quint16 discovery = startnetworked(device);
    const QStringList announce{QStringLiteral("--tcp"), QStringLiteral("0"),
                               QStringLiteral("--announce-port"), QString::number(discovery)};
    ASSERT_NO_FATAL_FAILURE(
        startsim(sim, announce + QStringList{QStringLiteral("--job"), QStringLiteral("330001")}));
    const QString first = QString::fromLatin1(sim.readLine()).trimmed().mid(4);
    ASSERT_TRUE(waitfor([&] { return QFileInfo::exists(traces + QStringLiteral("330001.oma")); }, 30000))
        << log().toStdString();

    // The tracer goes away: the program says the loss and tries it where it was. Another program may
    // take the port it left (as happens on a busy machine), so the try may even connect.
    sim.kill();
    sim.waitForFinished(5000);
    ASSERT_TRUE(waitfor([&] { return log().contains(QStringLiteral("Connection lost 127.0.0.1:") + first); }))
        << log().toStdString();

    // It comes back listening on another port and says so.
    QProcess again;
    ASSERT_NO_FATAL_FAILURE(
        startsim(again, announce + QStringList{QStringLiteral("--job"), QStringLiteral("330002")}));
    const QString second = QString::fromLatin1(again.readLine()).trimmed().mid(4);
    ASSERT_NE(second, first);
    const bool arrived =
        waitfor([&] { return QFileInfo::exists(traces + QStringLiteral("330002.oma")); }, 30000);
    again.kill();
    again.waitForFinished(5000);
    ASSERT_TRUE(arrived) << log().toStdString();
    EXPECT_EQ(w->PortEd->text(), second);
    EXPECT_TRUE(log().contains(QStringLiteral("Opened 127.0.0.1:") + second));
}

// A networked tracer that restarts on another port while its old port answers for another program (or
// its old connection never learnt that it went, as after a power cut): the link open to where it was
// does not keep the program from taking it where it announces itself now.
TEST_F(TracerInput, ANetworkedTracerIsTakenWhereItAnnouncesItselfWhileTheLinkIsOpenWhereItWas)
{
    const QString device = QStringLiteral("Tracer Simulator (sn: 0001)");
    const quint16 discovery = startnetworked(device);
    const QStringList announce{QStringLiteral("--tcp"), QStringLiteral("0"),
                               QStringLiteral("--announce-port"), QString::number(discovery)};
    ASSERT_NO_FATAL_FAILURE(
        startsim(sim, announce + QStringList{QStringLiteral("--job"), QStringLiteral("340001")}));
    const QString first = QString::fromLatin1(sim.readLine()).trimmed().mid(4);
    ASSERT_TRUE(waitfor([&] { return QFileInfo::exists(traces + QStringLiteral("340001.oma")); }, 30000))
        << log().toStdString();

    // The tracer goes; another program listens on its port at once, and the program's next try connects
    // there and stays connected.
    sim.kill();
    sim.waitForFinished(5000);
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, quint16(first.toInt())));
    const QString opened = QStringLiteral("Opened 127.0.0.1:") + first;
    ASSERT_TRUE(waitfor([&] { return log().count(opened) == 2 && other.hasPendingConnections(); }))
        << log().toStdString();
    std::unique_ptr<QTcpSocket> held(other.nextPendingConnection());

    QProcess again;
    ASSERT_NO_FATAL_FAILURE(
        startsim(again, announce + QStringList{QStringLiteral("--job"), QStringLiteral("340002")}));
    const QString second = QString::fromLatin1(again.readLine()).trimmed().mid(4);
    const bool arrived =
        waitfor([&] { return QFileInfo::exists(traces + QStringLiteral("340002.oma")); }, 30000);
    const QByteArray simlog = again.readAllStandardError();
    again.kill();
    again.waitForFinished(5000);
    ASSERT_TRUE(arrived) << log().toStdString() << "\nlink log:\n" << linklog().right(6000).constData()
                         << "\ntracer:\n" << simlog.constData();
    EXPECT_EQ(w->PortEd->text(), second);
    EXPECT_TRUE(log().contains(QStringLiteral("Opened 127.0.0.1:") + second));
}

// A networked tracer at a fixed address (the ini's host and port) that restarts in the middle of a job,
// then floods the new connection with bytes that start no message, then sends a whole job and falls
// silent: the trace folder gets that whole job and nothing else, the dropped bytes are said in the link
// log, and a failure to connect is no longer said once the tracer is connected.
TEST_F(TracerInput, ANetworkTracerThatRestartsMidJobFloodsAndFallsSilentLeavesOnlyWholeJobs)
{
    QTcpServer tracer;
    ASSERT_TRUE(tracer.listen(QHostAddress::LocalHost, 0));
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 discovery = probe.localPort();
    probe.close();
    capturejobs::writejob(
        local + tracerininame,
        {QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
         QStringLiteral("format=2"), QStringLiteral("[orbilex]"), QStringLiteral("defaultport=Net1"),
         QStringLiteral("[vcanetNet1]"), QStringLiteral("Format=VCA Over Network"),
         QStringLiteral("Hostname=127.0.0.1"), QStringLiteral("Port=") + QString::number(tracer.serverPort()),
         QStringLiteral("[NetDevices]"), QStringLiteral("Net1=Net1")});
    // The tracer is not up yet as the program starts: the first open fails and is said.
    const quint16 port = tracer.serverPort();
    tracer.close();
    start();
    w->discoveryport = discovery;
    ASSERT_TRUE(waitfor([&] { return w->Statuslbl->text().startsWith(QStringLiteral("Could not open connection")); },
                        10000))
        << log().toStdString();
    ASSERT_TRUE(tracer.listen(QHostAddress::LocalHost, port));
    const auto hashfolder = [this] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &name : QDir(traces).entryList(QDir::Files, QDir::Name)) {
            QFile file(traces + name);
            if (file.open(QIODevice::ReadOnly))
                hash.addData(name.toUtf8() + '\0' + file.readAll());
        }
        return hash.result().toHex();
    };
    const QByteArray before = hashfolder();
    ASSERT_TRUE(waitfor([&] { return tracer.hasPendingConnections(); }, 20000)) << log().toStdString();
    std::unique_ptr<QTcpSocket> link(tracer.nextPendingConnection());
    ASSERT_TRUE(waitfor([&] { return log().contains(QStringLiteral("Opened 127.0.0.1:")); }, 10000))
        << log().toStdString();
    // Connected: the failure before is no longer said, neither at once nor after the list's refresh.
    EXPECT_FALSE(w->Statuslbl->text().startsWith(QStringLiteral("Could not open connection")))
        << w->Statuslbl->text().toStdString();
    w->RefreshTimer->stop();
    w->RefreshbtnClick();
    EXPECT_FALSE(w->Statuslbl->text().startsWith(QStringLiteral("Could not open connection")))
        << w->Statuslbl->text().toStdString();

    // Half a job, then the tracer restarts: its connection is cut, and it listens again only later.
    const QByteArray first = framed(capturejobs::jobrecords(QStringLiteral("410001"), QStringLiteral("18.00")));
    link->write(first.left(first.size() / 2));
    ASSERT_TRUE(link->waitForBytesWritten(5000));
    QTest::qWait(300);
    tracer.close();
    link->abort();
    link.reset();
    // The loss is said on the status line, in the log and in the link log, and stays said through the
    // list's refresh.
    const QString where = QStringLiteral("127.0.0.1:") + QString::number(port);
    const QString lost = QStringLiteral("The tracer link on port ") + where + QStringLiteral(" was lost: ");
    ASSERT_TRUE(waitfor([&] { return w->Statuslbl->text().startsWith(lost); }, 10000))
        << w->Statuslbl->text().toStdString() << "\n" << log().toStdString();
    EXPECT_GT(w->Statuslbl->text().size(), lost.size()) << "the loss is said with its reason";
    w->RefreshTimer->stop();
    w->RefreshbtnClick();
    EXPECT_TRUE(w->Statuslbl->text().startsWith(lost)) << w->Statuslbl->text().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Connection lost ") + where)) << log().toStdString();
    EXPECT_TRUE(log().contains(lost)) << log().toStdString();
    EXPECT_EQ(log().count(lost), 1) << "said once for each loss: " << log().toStdString();
    EXPECT_TRUE(linklog().contains(lost.toUtf8())) << linklog().right(2000).constData();
    EXPECT_EQ(hashfolder(), before) << "half a job is no job";
    ASSERT_TRUE(tracer.listen(QHostAddress::LocalHost, port));

    // Back: it floods the new connection, then sends a whole job.
    ASSERT_TRUE(waitfor([&] { return tracer.hasPendingConnections(); }, 20000)) << log().toStdString();
    link.reset(tracer.nextPendingConnection());
    const QByteArray noise(4 * 1024 * 1024, 'x');
    qsizetype at = 0;
    qsizetype largest = 0;
    while (at < noise.size()) {
        const qsizetype n = link->write(noise.constData() + at, std::min<qsizetype>(65536, noise.size() - at));
        ASSERT_GT(n, 0);
        at += n;
        link->waitForBytesWritten(1000);
        QCoreApplication::processEvents();
        if (w->v)
            largest = std::max(largest, w->v->inputbuf.size());
    }
    const QByteArray second = framed(capturejobs::jobrecords(QStringLiteral("410002"), QStringLiteral("18.00")));
    link->write(second);
    ASSERT_TRUE(waitfor([&] {
        if (w->v)
            largest = std::max(largest, w->v->inputbuf.size());
        return QFileInfo::exists(traces + QStringLiteral("410002.oma"));
    }, 60000)) << log().right(3000).toStdString();
    // Silence: nothing more comes, nothing more is written.
    QTest::qWait(1500);
    EXPECT_EQ(QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files), QStringList{"410002.oma"});
    EXPECT_EQ(readlines(traces + QStringLiteral("410002.oma")).value(0), QStringLiteral("JOB=410002"));
    EXPECT_LE(largest, 2 * messagebytes);
    EXPECT_TRUE(linklog().contains(" bytes before a message dropped")) << linklog().right(2000).constData();
    // Connected again: the loss is no longer said.
    EXPECT_FALSE(w->Statuslbl->text().startsWith(lost)) << w->Statuslbl->text().toStdString();
}

TEST_F(TracerInput, ASerialTracerThatComesBackUnderItsPathIsTakenAgain)
{
    // The port names a link that each run of the tracer points at its own new terminal, as a USB
    // adapter plugged in again comes back under the same name.
    const QString link = local + QStringLiteral("tracer");
    platform::setPortDevice(tracerport, link);
    const QStringList uselink{QStringLiteral("--link"), link};
    ASSERT_NO_FATAL_FAILURE(
        startsim(sim, uselink + QStringList{QStringLiteral("--job"), QStringLiteral("340001")}));
    ASSERT_NO_FATAL_FAILURE(startconfiguredserial());
    ASSERT_TRUE(waitfor([&] { return QFileInfo::exists(traces + QStringLiteral("340001.oma")); }))
        << log().toStdString();

    // Unplugged: the line hangs up and the program lets the port go.
    sim.kill();
    sim.waitForFinished(5000);
    ASSERT_TRUE(waitfor([&] { return w->v && !w->v->vcacom->Opened(); }, 10000)) << log().toStdString();

    QProcess again;
    ASSERT_NO_FATAL_FAILURE(
        startsim(again, uselink + QStringList{QStringLiteral("--job"), QStringLiteral("340002")}));
    const bool arrived = waitfor([&] { return QFileInfo::exists(traces + QStringLiteral("340002.oma")); });
    again.kill();
    again.waitForFinished(5000);
    ASSERT_TRUE(arrived) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Port reopened ") + QString::number(tracerport)))
        << log().toStdString();
}

// Opens of the program ini in the local folder from now until the watch is read.
class iniopens
{
public:
    explicit iniopens(const QString &folder) : watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched too: a run of identical open events would be folded into one.
        ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE);
    }
    ~iniopens() { ::close(watch); }
    iniopens(const iniopens &) = delete;
    iniopens &operator=(const iniopens &) = delete;
    int count()
    {
        int opens = 0;
        alignas(inotify_event) char buf[65536];
        ssize_t n = 0;
        while ((n = ::read(watch, buf, sizeof buf)) > 0) {
            for (char *p = buf; p < buf + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if ((event->mask & IN_OPEN) && event->len > 0 &&
                    QString::fromLocal8Bit(event->name) == tracerininame)
                    ++opens;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int watch;
};

TEST_F(TracerInput, ASerialTracerMissingAtStartIsTakenWhenItAppears)
{
    // The port names the link the tracer makes once it is switched on; at the start there is none.
    platform::FakeClock clock;
    platform::ClockOverride clockguard(clock);
    const QString link = local + QStringLiteral("tracer");
    platform::setPortDevice(tracerport, link);
    ASSERT_NO_FATAL_FAILURE(startconfiguredserial());
    EXPECT_TRUE(log().contains(QStringLiteral("Waiting for port ") + QString::number(tracerport)))
        << log().toStdString();
    EXPECT_FALSE(w->Startbtn->isEnabled());
    EXPECT_TRUE(w->Stopbtn->isEnabled());

    // Ten seconds of ticks while it is missing (after the first, which fetches the laboratories'
    // configurations once): the port is tried once a retry interval, the program ini is not read.
    w->MainTimerTimer();
    iniopens opens(local);
    for (int tick = 0; tick < 100; ++tick) {
        clock.advance(pollcontrol::fastinterval);
        w->MainTimerTimer();
    }
    EXPECT_EQ(opens.count(), 0);
    ASSERT_TRUE(w->v && !w->v->vcacom->Opened());
    const QString waiting = log();
    EXPECT_EQ(waiting.count(QStringLiteral("Port not opened. ")), 1) << waiting.toStdString();

    // Switched on, the tracer makes its link; the port is taken at the next try, not before.
    clock.advance(tvcaobj::portretrymsecs);
    w->MainTimerTimer(); // a try that finds nothing
    ASSERT_NO_FATAL_FAILURE(
        startsim(sim, {QStringLiteral("--link"), link, QStringLiteral("--job"), QStringLiteral("350001")}));
    for (int tick = 0; tick < 5; ++tick)
        w->MainTimerTimer();
    clock.advance(tvcaobj::portretrymsecs - 1);
    w->MainTimerTimer();
    EXPECT_FALSE(w->v->vcacom->Opened());
    clock.advance(1);
    w->MainTimerTimer();
    EXPECT_TRUE(w->v->vcacom->Opened()) << log().toStdString();
    ASSERT_TRUE(waitfor([&] { return QFileInfo::exists(traces + QStringLiteral("350001.oma")); }))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Port opened ") + QString::number(tracerport)))
        << log().toStdString();
}

TEST(UnreadableTrace, EveryTraceNoDecoderCanReadIsNamed)
{
    const QList<int> radii = tracersim::shaperadii(400, 5000, 3400, false);
    const QStringList ascii = tracersim::tracerecords(QStringLiteral("1;400;E;R;F"), radii, false);
    const QStringList binary = tracersim::tracerecords(QStringLiteral("3;400;E;R;F"), radii, false);
    ASSERT_EQ(binary.size(), 2); // the format and one record of bytes
    const QStringList binaryshort{binary.at(0), binary.at(1).left(40)};
    const QStringList binarylong = binary + binary.mid(1);
    const auto withformat = [](QStringList records, const QString &format) {
        records.replace(0, QStringLiteral("TRCFMT=") + format);
        return records;
    };
    QStringList badradius = ascii;
    badradius[3].replace(QRegularExpression(QStringLiteral(";\\d+;")), QStringLiteral(";2O5O;"));
    struct tracecase {
        const char *name;
        QStringList records;
        const char *error; // "" when the trace can be read
    };
    const tracecase cases[] = {
        {"ASCII radii", ascii, ""},
        {"binary radii", binary, ""},
        {"both eyes, no trace format", {QStringLiteral("JOB=1"), QStringLiteral("R=1;2")}, ""},
        {"eye code other than R, L or B", withformat(ascii, QStringLiteral("1;400;E;X;F")), "eye code \"X\""},
        {"no points", withformat(ascii, QStringLiteral("1;0;E;R;F")), "point count"},
        {"negative points", withformat(ascii, QStringLiteral("1;-400;E;R;F")), "point count"},
        {"points not a number", withformat(ascii, QStringLiteral("1;4OO;E;R;F")), "point count"},
        {"far too many points", withformat(ascii, QStringLiteral("1;100000;E;R;F")), "point count"},
        {"radius not a number", badradius, "radius not a number"},
        {"binary data far too short", binaryshort, "of 400 radii"},
        {"binary data far too long", binarylong, "of 400 radii"},
    };
    for (const tracecase &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList errors = unreadabletrace(c.records);
        if (QByteArray(c.error).isEmpty()) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Trace cannot be read")))
            << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(QLatin1String(c.error))) << errors.first().toStdString();
    }
}

// A line of megabytes (a service's answer, a flood) is cut to a line's worth (4096 characters, written
// out) with how much was left out, and the lines before it stay.
TEST(LinkLog, AHugeLineIsCutAndTheLinesBeforeItStay)
{
    constexpr qsizetype line = 4096;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Quarendeltracerftp.log"));
    QStringList history;
    for (int i = 0; i < 50; ++i)
        history << QStringLiteral("2026-12-12 10:00:00 Uploaded:/jobs/J%1.oma").arg(i);
    ASSERT_TRUE(appendboundedlog(path, history));
    const QString huge = QStringLiteral("2026-12-12 10:01:00 Failed Error: ") + QString(6000000, QLatin1Char('a'));
    ASSERT_TRUE(appendboundedlog(path, {huge, QStringLiteral("2026-12-12 10:02:00 next")}));
    const QStringList lines = readlines(path);
    ASSERT_EQ(lines.size(), history.size() + 2);
    EXPECT_EQ(lines.mid(0, history.size()), history);
    EXPECT_EQ(lines.at(history.size()),
              huge.left(line) + QStringLiteral(" ... (%1 more characters not shown)").arg(huge.size() - line));
    EXPECT_EQ(lines.last(), QStringLiteral("2026-12-12 10:02:00 next"));
}

// A log trimmed at a line's end keeps that line's successor whole: the kept part is whole lines, and
// none is dropped that fits.
TEST(LinkLog, TheKeptPartStartsAtALinesStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Quarendeltracerlink.log"));
    // Lines of 1024 bytes with their CR LF: the cut falls exactly between two lines.
    QStringList lines;
    for (int i = 0; i < 1024 + 1; ++i)
        lines << QStringLiteral("%1 ").arg(i, 6, 10, QLatin1Char('0')) + QString(1024 - 2 - 7, QLatin1Char('x'));
    ASSERT_TRUE(appendboundedlog(path, lines));
    const qint64 kept = 256 * 1024;
    EXPECT_EQ(QFileInfo(path).size(), kept);
    const QStringList read = readlines(path);
    ASSERT_EQ(read.size(), 256);
    EXPECT_EQ(read.first(), lines.at(lines.size() - 256));
}

TEST(LinkLog, KeepsItsLastPartOnceItGrowsTooLarge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Quarendeltracerlink.log"));
    int written = 0;
    qint64 largest = 0;
    // Appends until the file was cut back.
    for (qint64 previous = -1; QFileInfo(path).size() > previous;) {
        previous = QFileInfo(path).size();
        largest = std::max(largest, previous);
        QStringList lines;
        for (int i = 0; i < 1000; ++i)
            lines << QStringLiteral("2026-12-12 10:00:00 line %1 of the link log").arg(++written);
        ASSERT_TRUE(appendboundedlog(path, lines));
    }
    EXPECT_LE(largest, maxlogfilebytes);
    const qint64 size = QFileInfo(path).size();
    EXPECT_LE(size, keptlogfilebytes);
    EXPECT_GT(size, keptlogfilebytes / 2);
    const QStringList lines = readlines(path);
    // Whole lines, the last one written at the end.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("2026-12-12 10:00:00 line ")))
        << lines.first().toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("2026-12-12 10:00:00 line %1 of the link log").arg(written));
}

// The USB link's log file, written at each close of the link, is kept bounded in the program as the
// link log is: sessions of a device that sends without end never make it grow past the bound.
TEST_F(TracerInput, TheUsbLinksLogFileIsKeptBoundedAsTheLinkLogIs)
{
    constexpr qint64 filebound = 1024 * 1024; // the link log's bound, written out
    // The program's window, made as the program makes it.
    setcommandlineparams({});
    w = std::make_unique<TTracerfm>();
    const QString path = root + QStringLiteral("Usblink.log");
    int written = 0;
    qint64 largest = 0;
    for (int session = 0; session < 12; ++session) {
        {
            TQVLDualUSB usb;
            usb.logfilename = path;
            for (int i = 0; i < 3000; ++i)
                usb.loglist.add(QStringLiteral("2026-12-12 10:00:00 Read:%1 ").arg(++written) +
                                QString(60, QLatin1Char('R')));
        }
        largest = std::max(largest, QFileInfo(path).size());
    }
    EXPECT_LE(largest, filebound);
    const QStringList lines = readlines(path);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("2026-12-12 10:00:00 Read:")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("2026-12-12 10:00:00 Read:%1 ").arg(written)))
        << lines.last().toStdString();
}

TEST_F(TracerInput, ForgedAnnouncementsCannotKeepTheConfiguredTracerOut)
{
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 discovery = probe.localPort();
    probe.close();
    const QString device = QStringLiteral("Tracer Simulator (sn: 0001)");
    capturejobs::writejob(local + tracerininame,
                          {QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
                           QStringLiteral("format=2"), QStringLiteral("[orbilex]"),
                           QStringLiteral("defaultport=") + device, QStringLiteral("[vcanet") + device + ']',
                           QStringLiteral("Format=VCA Over Network"), QStringLiteral("[NetDevices]"),
                           device + QLatin1Char('=') + device});
    start();
    w->discoveryport = discovery;
    w->NetDiscoveryTimer->stop();
    w->NetDiscoveryTimerTimer();
    ASSERT_TRUE(w->pNetDevices && w->pNetDevices->Active());

    // The list is filled with forged devices first.
    QUdpSocket forger;
    for (int i = 1; i <= TQVLNetDetect::maxdevices; ++i)
        forger.writeDatagram(
            QStringLiteral("IP=10.9.0.%1\r\nPORT=5000\r\nMNAME=Forged\r\nSN=%1\r\n").arg(i).toLatin1(),
            QHostAddress::LocalHost, discovery);
    ASSERT_TRUE(waitfor([&] { return w->pNetDevices->Count() == TQVLNetDetect::maxdevices; }, 10000));

    // Then the configured tracer announces itself.
    const QString program = windowfixture::tracersimpath();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the tracersim tool: " << program.toStdString();
    sim.setProgram(program);
    sim.setArguments({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--announce-port"),
                      QString::number(discovery), QStringLiteral("--announce-interval"),
                      QStringLiteral("200"), QStringLiteral("--job"), QStringLiteral("320001"),
                      QStringLiteral("--quiet"), QStringLiteral("--timeout"), QStringLiteral("120")});
    sim.start();
    ASSERT_TRUE(sim.waitForStarted(10000));
    const auto found = [&] {
        for (const TQVLNetDevice &d : w->pNetDevices->Devices())
            if (d.Name == device)
                return true;
        return false;
    };
    ASSERT_TRUE(waitfor(found, 20000));
    EXPECT_EQ(w->pNetDevices->Count(), TQVLNetDetect::maxdevices);
    // The next discovery look and the reconnect connect it; its job is saved.
    w->NetDiscoveryTimerTimer();
    EXPECT_EQ(w->HostEd->text(), QStringLiteral("127.0.0.1"));
    w->NetConnectTryCount = 0;
    w->NetConnectTimer->stop();
    w->NetConnectTimerTimer();
    ASSERT_TRUE(waitfor([&] { return QFileInfo::exists(traces + QStringLiteral("320001.oma")); }, 60000))
        << log().toStdString();

    // Refresh forgets every device the listener heard.
    sim.kill();
    sim.waitForFinished(5000);
    QTest::qWait(300);
    scripteddialogs dialogs;
    dialogs.answer(mryes);
    w->NetworkRefreshBtnClick();
    EXPECT_EQ(w->pNetDevices->Count(), 0);
}

} // namespace
