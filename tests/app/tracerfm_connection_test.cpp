// The Communication page: Start and Stop over serial, TCP and USB, the native formats, replay of a
// session log, the Get button, the reconnect and discovery timers and the session log memo.

#include "app/labsettings.h"
#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "tracerlink/fakeusb.h"
#include "troublepeer.h"
#include "windowfixture.h"

#include "common/testsupport.h"

#include "foundation/conversions.h"
#include "foundation/switches.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/serialports.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/vcaobj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{

using capturejobs::readlines;

constexpr int testport = 19;

class ConnectionTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
        platform::setPortDevice(testport, root + QStringLiteral("no-such-device"));
    }

    void TearDown() override
    {
        w.reset();
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
        platform::setPortDevice(testport, QString());
    }

    // The program ini: the test port, the given format, configured or not.
    void writeini(int format, bool configured, const QStringList &extra = {})
    {
        QStringList lines{QStringLiteral("[lasttime]"), QStringLiteral("format=") + QString::number(format),
                          QStringLiteral("[orbilex]"),
                          QStringLiteral("defaultport=") + QString::number(testport)};
        if (configured)
            lines << QStringLiteral("[Config]") << QStringLiteral("Set=1");
        lines << extra;
        capturejobs::writejob(local + tracerininame, lines);
    }

    void start(const QStringList &switches = {})
    {
        setcommandlineparams(switches);
        w = std::make_unique<TTracerfm>();
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
    }

    // A pseudo-terminal standing in for the tracer's port.
    void openpty()
    {
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        platform::setPortDevice(testport, QString::fromLocal8Bit(name));
    }

    bool configset() const
    {
        return platform::IniFile(local + tracerininame)
            .readBool(QStringLiteral("Config"), QStringLiteral("Set"), false);
    }
    QString log() const { return w->Logmemo->toPlainText(); }
    bool tabvisible(QWidget *page) const
    {
        return w->PageControl->isTabVisible(w->PageControl->indexOf(page));
    }

    int master = -1;
    int slave = -1;
    std::unique_ptr<TTracerfm> w;
};

TEST_F(ConnectionTest, ConfigurationIsConfirmedOnlyByAnOpenedPort)
{
    scripteddialogs dialogs;
    dialogs.answer(mrok); // the first-start warning
    writeini(0, false);
    start();
    EXPECT_FALSE(w->v) << "an unconfigured program starts no link";

    // The port does not open: its error in the log, Start again, the page shown without password.
    w->StartbtnClick();
    EXPECT_FALSE(w->v);
    EXPECT_TRUE(log().contains(QStringLiteral("Port not opened. ")));
    EXPECT_TRUE(w->Startbtn->isEnabled());
    EXPECT_FALSE(w->Stopbtn->isEnabled());
    EXPECT_TRUE(w->MainTimer->isActive()) << "the program's own work goes on without the link";
    EXPECT_TRUE(tabvisible(w->Serialtab));
    EXPECT_EQ(w->PageControl->currentWidget(), w->Serialtab);
    EXPECT_FALSE(w->Passwordrequired);
    EXPECT_FALSE(configset());

    ASSERT_NO_FATAL_FAILURE(openpty());
    w->StartbtnClick();
    ASSERT_TRUE(w->v);
    EXPECT_TRUE(log().contains(QStringLiteral("Port opened. ") + QString::number(testport)));
    EXPECT_TRUE(w->MainTimer->isActive());
    EXPECT_FALSE(w->Startbtn->isEnabled());
    EXPECT_TRUE(w->Stopbtn->isEnabled());
    EXPECT_EQ(w->Statuslbl->text(), w->mess.gWaitingforthetracertosenddatamess);
    EXPECT_TRUE(configset());

    w->StopbtnClick();
    EXPECT_FALSE(w->v);
    EXPECT_FALSE(w->MainTimer->isActive());
    EXPECT_EQ(w->Statuslbl->text(), w->mess.gConnectiontothetracerstoppedmess);
    w->close();
    EXPECT_TRUE(configset()) << "closing keeps it";
}

TEST_F(ConnectionTest, EveryFormatStarts)
{
    writeini(0, true);
    ASSERT_NO_FATAL_FAILURE(openpty());
    setcommandlineparams({QStringLiteral("HOYAUSB")});
    start({QStringLiteral("HOYAUSB")});
    ASSERT_TRUE(w->v) << log().toStdString();
    w->StopbtnClick();
    // The native protocols run over the serial port.
    for (const QString &format : {formatnidek, formathoya}) {
        SCOPED_TRACE(format.toStdString());
        w->Formatcb->setCurrentText(format);
        w->FormatcbClick();
        w->StartbtnClick();
        ASSERT_TRUE(w->v) << log().toStdString();
        EXPECT_EQ(w->v->Nidekmode, format == formatnidek);
        EXPECT_EQ(w->v->Hoyamode, format == formathoya);
        EXPECT_EQ(!w->Getbtn->isHidden(), format == formatnidek);
        EXPECT_FALSE(log().contains(QStringLiteral("not available")));
        w->StopbtnClick();
    }
    // The USB formats open the tracer the bus shows, Hoya-USB with its protocol on.
    fakeusbbackend bus;
    fakeusbdevice tracer(fakeinfo(1, 6, 0x11d0, 0x5202));
    bus.bus = {&tracer};
    for (const QString &format : {formatusb, formathoyausb}) {
        SCOPED_TRACE(format.toStdString());
        w->Formatcb->setCurrentText(format);
        w->FormatcbClick();
        EXPECT_EQ(w->USBDeviceCB->currentText(), QStringLiteral("HOYA GT-5000"));
        w->StartbtnClick();
        ASSERT_TRUE(w->v);
        EXPECT_TRUE(w->v->USBMode);
        EXPECT_EQ(w->v->Hoyamode, format == formathoyausb);
        EXPECT_TRUE(log().contains(QStringLiteral("Opened:usb:1:6"))) << log().toStdString();
        EXPECT_TRUE(w->Stopbtn->isEnabled());
        EXPECT_TRUE(w->MainTimer->isActive());
        w->StopbtnClick();
    }
    // A tracer that does not open: Start again, and the user is told what to check.
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    tracer.openfails = true;
    w->StartbtnClick();
    EXPECT_TRUE(w->Startbtn->isEnabled());
    EXPECT_FALSE(w->v) << "no session polls a tracer that is not open";
    EXPECT_TRUE(w->MainTimer->isActive());
    EXPECT_TRUE(log().contains(QStringLiteral("Open problem Could not open handle.")));
    EXPECT_TRUE(w->Statuslbl->text().contains(QStringLiteral(": Could not open handle.")))
        << w->Statuslbl->text().toStdString();
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.lastquestion().message.contains(QStringLiteral("udev rule")));
    w->StopbtnClick();

    // "No device" holds no port: Start opens nothing.
    w->Formatcb->setCurrentText(formatnodevice);
    w->FormatcbClick();
    EXPECT_TRUE(w->Portcb->isHidden());
    w->StartbtnClick();
    EXPECT_FALSE(w->v);
    EXPECT_TRUE(w->Startbtn->isEnabled());
}

TEST_F(ConnectionTest, TheUsbLinkOpensOnlyTheTracerItWasSetTo)
{
    writeini(3, true, {QStringLiteral("[vcausb]"), QStringLiteral("USB=TOPCON FR-5000")});
    fakeusbbackend bus;
    fakeusbdevice hoya(fakeinfo(1, 6, 0x11d0, 0x5202));
    fakeusbdevice topcon(fakeinfo(1, 7, 0x11d0, 0x5201));
    bus.bus = {&hoya};
    start({QStringLiteral("SUPER")});
    // The chosen tracer is off the bus: the other one is neither shown in its place nor opened.
    EXPECT_EQ(w->USBDeviceCB->currentText(), QStringLiteral("TOPCON FR-5000"));
    EXPECT_EQ(hoya.opens, 0) << log().toStdString();
    EXPECT_FALSE(w->v);
    EXPECT_TRUE(w->MainTimer->isActive());
    // The reason follows: the chosen tracer is not on the bus.
    EXPECT_EQ(w->Statuslbl->text(),
              QStringLiteral("The USB tracer could not be opened: TOPCON FR-5000 was not found on the USB bus"));

    bus.bus = {&hoya, &topcon};
    w->StartbtnClick();
    EXPECT_EQ(hoya.opens, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("Opened:usb:1:7"))) << log().toStdString();
    EXPECT_TRUE(w->MainTimer->isActive());
    w.reset(); // before the bus goes
}

TEST_F(ConnectionTest, PageShowsTheControlsOfTheFormat)
{
    writeini(2, false, {QStringLiteral("[NetDevices]"), QStringLiteral("Lab tracer=Lab tracer")});
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    start();
    w->discoveryport = -1;
    // The network format looks for tracers.
    EXPECT_TRUE(w->NetDiscoveryTimer->isActive());
    w->NetDiscoveryTimer->stop();
    EXPECT_TRUE(w->Portcb->isHidden());
    EXPECT_FALSE(w->IpCb->isHidden());
    EXPECT_FALSE(w->HostEd->isHidden());
    EXPECT_EQ(w->IpCb->count(), 2);
    EXPECT_GE(w->IpCb->findText(QStringLiteral("Lab tracer")), 0);
    EXPECT_GE(w->IpCb->findText(QStringLiteral("User Configured")), 0);
    // Arranged again: only the missing names are added.
    w->FormatcbClick();
    EXPECT_EQ(w->IpCb->count(), 2);

    w->Formatcb->setCurrentIndex(0);
    w->FormatcbClick();
    EXPECT_FALSE(w->Portcb->isHidden());
    EXPECT_TRUE(w->IpCb->isHidden());
    EXPECT_TRUE(w->Getbtn->isHidden());
    w->Formatcb->setCurrentIndex(1);
    w->FormatcbClick();
    EXPECT_FALSE(w->Getbtn->isHidden());
    w->ControlShapeWanted = true;
    w->Formatcb->setCurrentText(formatnodevice);
    w->FormatcbClick();
    EXPECT_TRUE(w->Portcb->isHidden());
    EXPECT_FALSE(w->ControlShapeWanted);
}

TEST_F(ConnectionTest, PortChoiceLoadsItsSection)
{
    writeini(0, true,
             {QStringLiteral("[vcastr7]"), QStringLiteral("Baud=19200"), QStringLiteral("Parity=2"),
              QStringLiteral("Flow=1"), QStringLiteral("Stop=2"), QStringLiteral("CRC=1"),
              QStringLiteral("Binary=1"), QStringLiteral("[Logging]"), QStringLiteral("Full=1")});
    start();
    w->Portcb->addItem(QStringLiteral("7"));
    w->Portcb->setCurrentText(QStringLiteral("7"));
    w->PortcbClick();
    EXPECT_EQ(w->Speedcb->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(w->Paritycb->currentText(), QStringLiteral("EVEN Parity"));
    EXPECT_EQ(w->Flowcb->currentText(), QStringLiteral("Xon/Xoff"));
    EXPECT_EQ(w->Stopcb->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(w->CRCcb->isChecked());
    EXPECT_TRUE(w->Binarycb->isChecked());
    EXPECT_TRUE(w->Fullloggingcb->isChecked());
    EXPECT_EQ(platform::IniFile(local + tracerininame)
                  .readString(QStringLiteral("orbilex"), QStringLiteral("defaultport"), {}),
              QStringLiteral("7"));
}

TEST_F(ConnectionTest, SimulationReplaysTheLogNamedBySimulThroughThePoll)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 6, 3), QTime(12, 0)));
    platform::ClockOverride useclock(clock);
    // A logged session: two jobs sent by the device, as the "D" lines of the session log.
    const QString simfile = root + QStringLiteral("session.log");
    QStringList lines;
    for (const QString &job : {QStringLiteral("4242"), QStringLiteral("4343")}) {
        QStringList records = capturejobs::jobrecords(job, QStringLiteral("18.00"));
        records.first().prepend(QStringLiteral("<#28>"));
        for (const QString &record : records)
            lines << QStringLiteral("10:00:00 D ") + record + QStringLiteral("<#13><#10>");
        lines << QStringLiteral("10:00:00 D <#30><#29>");
    }
    capturejobs::writejob(simfile, lines);

    writeini(0, true, {QStringLiteral("[Misc]"), QStringLiteral("MinJobNoLen=6")});
    start({QStringLiteral("SIMUL=") + simfile});
    ASSERT_TRUE(w->v);
    EXPECT_TRUE(w->v->simulationmode);
    EXPECT_TRUE(w->Stopbtn->isEnabled());
    EXPECT_FALSE(w->Startbtn->isEnabled());
    EXPECT_TRUE(w->Simulbtn->isHidden());
    EXPECT_EQ(platform::IniFile(local + tracerininame)
                  .readString(QStringLiteral("orbilex"), QStringLiteral("simulationfile"), {}),
              simfile);

    // The laboratory wants control shapes and had its last upload yesterday: the first trace of the
    // day uploads them once.
    QList<int> uploads;
    w->controlupload = [&uploads](int lastdate) { uploads << lastdate; };
    w->ControlShapecb->setChecked(true);
    const int today = datetodays(clock.now().date());
    w->labcontroldate = today - 1;

    const QString traces = w->tracefolder;
    for (int tick = 0; tick < 10 && !QFileInfo::exists(traces + QStringLiteral("004343.oma")); ++tick)
        w->MainTimerTimer();
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("004242.oma")));
    ASSERT_TRUE(QFileInfo::exists(traces + QStringLiteral("004343.oma"))) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Trace found")));
    EXPECT_EQ(uploads, QList<int>{today - 1});
    EXPECT_EQ(w->labcontroldate, today);
    EXPECT_FALSE(w->ControlUploadDatelbl->text().isEmpty());

    w->StopbtnClick();
    EXPECT_FALSE(w->Simulbtn->isHidden());
    EXPECT_FALSE(w->MainTimer->isActive());
}

TEST_F(ConnectionTest, ControlShapesGoUpOncePerDay)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 6, 3), QTime(12, 0)));
    platform::ClockOverride useclock(clock);
    writeini(0, true);
    start();
    QList<int> uploads;
    w->controlupload = [&uploads](int lastdate) { uploads << lastdate; };
    const int today = datetodays(clock.now().date());
    w->labcontroldate = today - 3;
    w->ControlShapecb->setChecked(false);
    w->controlshapeaftertrace();
    EXPECT_TRUE(uploads.isEmpty()) << "only when the laboratory wants control shapes";
    w->ControlShapecb->setChecked(true);
    w->controlshapeaftertrace();
    w->controlshapeaftertrace();
    EXPECT_EQ(uploads, QList<int>{today - 3});
    clock.advance(24 * 3600 * 1000);
    w->controlshapeaftertrace();
    EXPECT_EQ(uploads, (QList<int>{today - 3, today}));
}

TEST_F(ConnectionTest, GetWithinTenSecondsDoesNothing)
{
    platform::FakeClock clock;
    platform::ClockOverride useclock(clock);
    writeini(1, true);
    start();
    // The configured port is missing: the link waits for it. Stopped, it is started by Get.
    ASSERT_TRUE(w->v && w->v->vcacom->Waiting());
    w->StopbtnClick();
    EXPECT_FALSE(w->v);
    w->Formatcb->setCurrentIndex(0);
    ASSERT_NO_FATAL_FAILURE(openpty());
    w->GetbtnClick();
    ASSERT_TRUE(w->v);
    w->StopbtnClick();
    clock.advance(9000);
    w->GetbtnClick();
    EXPECT_FALSE(w->v);
    clock.advance(1000);
    w->GetbtnClick();
    EXPECT_TRUE(w->v);
}

TEST_F(ConnectionTest, NetworkTracerIsOpenedAndReopenedAfterEveryLoss)
{
    platform::FakeClock clock; // the transport's pause after connecting
    platform::ClockOverride useclock(clock);
    QTcpServer tracer;
    ASSERT_TRUE(tracer.listen(QHostAddress::LocalHost));
    const QString port = QString::number(tracer.serverPort());
    writeini(2, true,
             {QStringLiteral("[orbilex]"), QStringLiteral("defaultport=User Configured"),
              QStringLiteral("[vcanetUser Configured]"), QStringLiteral("Hostname=127.0.0.1"),
              QStringLiteral("Port=") + port, QStringLiteral("Format=VCA Over Network"),
              QStringLiteral("[NetDevices]"), QStringLiteral("User Configured=User Configured")});
    start();
    w->discoveryport = -1;
    // The open runs on the event loop: once connected, the tracer's pause passes on the clock.
    const auto awaitopen = [&] {
        if (!w->v)
            return false;
        const bool connected =
            QTest::qWaitFor([this] { return w->v->vcaNet->Opened() || !w->v->vcaNet->Opening(); }, 10000);
        clock.advance(TQVLNetwork::settlemsecs);
        return connected && QTest::qWaitFor([this] { return !w->v->vcaNet->Opening(); }, 10000);
    };
    // The start shows the device's saved address and opens it.
    ASSERT_TRUE(w->v);
    EXPECT_FALSE(log().contains(QStringLiteral("Check host IP address"))) << log().toStdString();
    EXPECT_EQ(w->HostEd->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->PortEd->text(), port);
    ASSERT_TRUE(awaitopen());
    ASSERT_TRUE(w->v && w->v->vcaNet->Opened()) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Opened 127.0.0.1:") + port));
    EXPECT_TRUE(w->MainTimer->isActive());
    EXPECT_EQ(w->NetConnectTryCount, 0);

    for (int loss = 1; loss <= 7; ++loss) {
        SCOPED_TRACE(loss);
        // The tracer drops the connection; the poll notices and the reconnect timer opens it again.
        ASSERT_TRUE(tracer.hasPendingConnections() || tracer.waitForNewConnection(5000));
        std::unique_ptr<QTcpSocket> client(tracer.nextPendingConnection());
        ASSERT_TRUE(client);
        client->abort();
        // The poll notices the closed link (the test runs the tick once the socket saw it close).
        w->MainTimer->stop();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !w->v->vcaNet->Opened(); }, 10000));
        w->MainTimerTimer();
        EXPECT_TRUE(w->NetConnectTimer->isActive());
        EXPECT_TRUE(log().contains(QStringLiteral("Connection lost 127.0.0.1:") + port));
        w->NetConnectTimer->stop();
        w->NetConnectTimerTimer();
        ASSERT_TRUE(awaitopen());
        ASSERT_TRUE(w->v && w->v->vcaNet->Opened()) << log().toStdString();
        EXPECT_EQ(w->NetConnectTryCount, 0);
    }

    // No tracer any more: the reconnect timer tries five times and then gives up.
    ASSERT_TRUE(tracer.hasPendingConnections() || tracer.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> last(tracer.nextPendingConnection());
    tracer.close();
    last->abort();
    w->v->vcaNet->CloseNetwork();
    const QString failed =
        QStringLiteral("Could not open connection to User Configured Host:127.0.0.1 Port:") + port;
    for (int i = 1; i <= 5; ++i) {
        w->NetConnectTimerTimer();
        EXPECT_TRUE(awaitopen());
        EXPECT_EQ(w->NetConnectTryCount, i);
        EXPECT_EQ(log().count(failed), i);
        EXPECT_TRUE(w->NetConnectTimer->isActive());
    }
    w->NetConnectTimerTimer();
    EXPECT_EQ(log().count(failed), 5);
    w->NetConnectTimer->stop();
}

TEST_F(ConnectionTest, DiscoveryAddsAnnouncedTracersAndSlowsDown)
{
    writeini(0, true);
    start();
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 free = probe.localPort();
    probe.close();
    w->discoveryport = free;
    w->NetDiscoveryTimerTimer();
    EXPECT_EQ(w->NetDiscoveryTimer->interval(), 1000);
    EXPECT_TRUE(w->NetDiscoveryTimer->isActive());

    QUdpSocket announcer;
    announcer.writeDatagram("IP=127.0.0.1\r\nPORT=5001\r\nMNAME=Sim\r\nSN=77\r\n", QHostAddress::LocalHost,
                            free);
    ASSERT_TRUE(QTest::qWaitFor([this] { return w->pNetDevices->Count() > 0; }, 5000));
    w->NetDiscoveryTimerTimer();
    EXPECT_EQ(w->NetDiscoveryTimer->interval(), 60000);
    ASSERT_FALSE(w->pNetDevices->Names().isEmpty());
    EXPECT_GE(w->IpCb->findText(w->pNetDevices->Names().first()), 0);
    EXPECT_GE(w->IpCb->findText(QStringLiteral("User Configured")), 0);

    // A listener that cannot listen: the next look an hour later.
    w->pNetDevices = std::make_unique<TQVLNetDetect>(-1);
    {
        w->NetDiscoveryTimerTimer();
    }
    EXPECT_EQ(w->NetDiscoveryTimer->interval(), 3600000);
    EXPECT_TRUE(log().contains(QStringLiteral("Net Discovery Timer error")));
    w->NetDiscoveryTimer->stop();
}

TEST_F(ConnectionTest, NetworkTroubleNeverFreezesTheWindow)
{
    // A clock that moves only as a timer of the window's thread beats, 10 ms a beat: the tracer's pause
    // after connecting and the connect time-out last as many beats as they are long, however busy the
    // machine. A window that waited for the peer inside one event would come to the outcome of its try
    // with no beat between, or would sleep.
    platform::FakeClock clock;
    platform::ClockOverride useclock(clock);
    constexpr int beatmsecs = 10;
    int beats = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        ++beats;
        clock.advance(beatmsecs);
    });
    for (const troublepeer::kind kind :
         {troublepeer::kind::silent, troublepeer::kind::closing, troublepeer::kind::unreachable}) {
        SCOPED_TRACE(troublepeer::name(kind));
        troublepeer peer(kind);
        ASSERT_TRUE(peer.listen());
        const QString port = QString::number(peer.port());
        writeini(2, true,
                 {QStringLiteral("[orbilex]"), QStringLiteral("defaultport=User Configured"),
                  QStringLiteral("[vcanetUser Configured]"), QStringLiteral("Hostname=127.0.0.1"),
                  QStringLiteral("Port=") + port, QStringLiteral("Format=VCA Over Network")});
        start();
        w->discoveryport = -1;
        w->NetDiscoveryTimer->stop();
        // The start opened the saved address; the reconnect timer takes over after a failure.
        ASSERT_EQ(w->HostEd->text(), QStringLiteral("127.0.0.1"));
        w->NetConnectTimer->stop();
        const QString failed =
            QStringLiteral("Could not open connection to User Configured Host:127.0.0.1 Port:") + port;
        const QString opened = QStringLiteral("Opened 127.0.0.1:") + port;
        const qsizetype failedbefore = log().count(failed);
        const int sleepsbefore = clock.sleepCalls();
        // The try (the start's, while it is still opening, else the reconnect timer's), and the first thing
        // it comes to: open after the pause, or failed (at once for a peer that closes, after the time-out
        // for one that cannot be reached). The clock stood still since the start.
        const auto tried = [&] { return log().contains(opened) || log().count(failed) > failedbefore; };
        beat.start(beatmsecs);
        const int before = beats;
        w->NetConnectTimerTimer();
        ASSERT_TRUE(QTest::qWaitFor(tried, 120000)) << log().toStdString();
        const int waited = beats - before;
        const auto outcome = [&] {
            switch (kind) {
            case troublepeer::kind::silent:
                // Opened after the pause, then polled while the tracer says nothing.
                return log().contains(opened) && w->logcount > 5;
            case troublepeer::kind::closing:
                // Closed, opened again by the reconnect timer and closed again.
                return log().count(failed) >= failedbefore + 2;
            case troublepeer::kind::unreachable:
                return log().count(failed) >= failedbefore + 1;
            }
            return true;
        };
        EXPECT_TRUE(QTest::qWaitFor(outcome, 120000)) << log().toStdString();
        beat.stop();
        EXPECT_EQ(clock.sleepCalls(), sleepsbefore) << "the window slept";
        switch (kind) {
        case troublepeer::kind::silent:
            EXPECT_TRUE(log().contains(opened)) << log().toStdString();
            EXPECT_GE(waited, TQVLNetwork::settlemsecs / beatmsecs) << "the pause was not the window's";
            break;
        case troublepeer::kind::closing:
            // Its close may come before a beat; a window that waited out the pause would have slept.
            break;
        case troublepeer::kind::unreachable:
            EXPECT_GE(waited, TQVLNetwork::connecttimeoutmsecs / beatmsecs) << "the time-out was not the window's";
            break;
        }
        EXPECT_EQ(log().count(failed) == failedbefore, kind == troublepeer::kind::silent) << log().toStdString();
        w.reset();
    }
}

// FS, the records each with CR LF, RS, GS.
QByteArray framed(const QStringList &records)
{
    QByteArray out(1, '\x1c');
    for (const QString &record : records)
        out += record.toLatin1() + "\r\n";
    return out + "\x1e\x1d";
}

TEST_F(ConnectionTest, JobsArrivingTogetherAreSavedApartAndDroppedNoiseIsLoggedToFile)
{
    writeini(0, true);
    ASSERT_NO_FATAL_FAILURE(openpty());
    start();
    ASSERT_TRUE(w->v && w->MainTimer->isActive()) << log().toStdString();
    const QString traces = w->tracefolder;

    // Noise, then two jobs (radii sent without a request) in one write.
    const QStringList first = capturejobs::jobrecords(QStringLiteral("100001"), QStringLiteral("18.00"));
    const QStringList second = capturejobs::jobrecords(QStringLiteral("100002"), QStringLiteral("19.00"));
    const QByteArray bytes = "R=1;2;3\r\nJOB=666666\r\n" + framed(first) + framed(second);
    ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QFileInfo::exists(traces + QStringLiteral("100001.oma")) &&
                   QFileInfo::exists(traces + QStringLiteral("100002.oma"));
        },
        10000))
        << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("666666.oma")));
    for (const QStringList &job : {first, second}) {
        const QStringList saved = readlines(traces + job.first().mid(4) + QStringLiteral(".oma"));
        EXPECT_EQ(saved.mid(0, job.size()), job);
    }

    // What was dropped outlives the window's log: it is in the link log of the logs folder.
    QFile linklog(w->Logfolder + QStringLiteral("Quarendeltracerlink.log"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return linklog.exists(); }, 5000));
    ASSERT_TRUE(linklog.open(QIODevice::ReadOnly));
    const QByteArray lines = linklog.readAll();
    EXPECT_TRUE(lines.contains(" 21 bytes before a message dropped\r\n")) << lines.toStdString();
}

// Bytes dropped and still held back when the link ends (the clock stands: no quiet spell, no ten
// seconds) are said in the link log then, whether the link is stopped or the window closed.
TEST_F(ConnectionTest, WhatTheLinkStillHoldsBackIsLoggedWhenItEnds)
{
    for (const char *road : {"Stop", "the window closed"}) {
        SCOPED_TRACE(road);
        platform::FakeClock clock(QDateTime(QDate(2024, 6, 3), QTime(12, 0)));
        platform::ClockOverride useclock(clock);
        writeini(0, true);
        ASSERT_NO_FATAL_FAILURE(openpty());
        start();
        ASSERT_TRUE(w->v && w->MainTimer->isActive()) << log().toStdString();
        w->v->fulllogging = true;
        const QString traces = w->tracefolder;
        const QString logfolder = w->Logfolder;
        QFile::remove(logfolder + QStringLiteral("Quarendeltracerlink.log"));
        const QStringList job = capturejobs::jobrecords(QStringLiteral("100003"), QStringLiteral("18.00"));
        const QByteArray first = "R=1;2;3\r\n" + framed(job);
        ASSERT_EQ(::write(master, first.constData(), size_t(first.size())), first.size());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(traces + QStringLiteral("100003.oma")); }, 10000))
            << log().toStdString();
        // Noise after the job: counted, not said yet.
        const QByteArray noise = "JUNK=4;5;6;7\r\n";
        ASSERT_EQ(::write(master, noise.constData(), size_t(noise.size())), noise.size());
        // Read (its line in the session log) and handled.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return (log().contains(QStringLiteral("JUNK=4;5;6;7")) ||
                        w->v->loggingtext.join(QLatin1Char('\n')).contains(QStringLiteral("JUNK=4;5;6;7"))) &&
                       w->v->inputbuf.isEmpty();
            },
            10000))
            << log().toStdString();
        const auto linklog = [&] {
            QFile file(logfolder + QStringLiteral("Quarendeltracerlink.log"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray said = " 14 bytes before a message dropped\r\n";
        EXPECT_FALSE(linklog().contains(said)) << linklog().toStdString();
        if (QByteArray(road) == "Stop") {
            w->Stopbtn->click();
        } else {
            w.reset();
        }
        EXPECT_TRUE(linklog().contains(said)) << linklog().toStdString();
        w.reset();
        ::close(master);
        ::close(slave);
        master = slave = -1;
    }
}

TEST_F(ConnectionTest, DiscoveryWritesTheIniOncePerTickAndListensAgainAfterAFailure)
{
    writeini(0, true);
    start();
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 free = probe.localPort();
    probe.close();

    // A listener that could not listen is made again at the next look.
    w->pNetDevices = std::make_unique<TQVLNetDetect>(-1);
    w->discoveryport = free;
    w->NetDiscoveryTimerTimer();
    EXPECT_EQ(w->NetDiscoveryTimer->interval(), 3600000);
    w->NetDiscoveryTimerTimer();
    ASSERT_TRUE(w->pNetDevices && w->pNetDevices->Active());
    EXPECT_EQ(w->NetDiscoveryTimer->interval(), 1000);

    // Many announced tracers: the program ini is written as often as for one.
    const auto iniwrites = [this](int devices) {
        for (int i = 0; i < devices; ++i)
            w->pNetDevices->UDPRead("IP=10.2.0." + QByteArray::number(i + 1) +
                                    "\nPORT=5000\nMNAME=T\nSN=" + QByteArray::number(i));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(watch, QFile::encodeName(local).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
        w->NetDiscoveryTimerTimer();
        int writes = 0;
        alignas(inotify_event) char buf[65536];
        ssize_t n = 0;
        while ((n = ::read(watch, buf, sizeof buf)) > 0) {
            for (char *p = buf; p < buf + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if (event->len > 0 && QString::fromLocal8Bit(event->name) == tracerininame &&
                    (event->mask & IN_MOVED_TO))
                    ++writes;
                p += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        return writes;
    };
    const int once = iniwrites(1);
    EXPECT_LE(once, 1);
    EXPECT_EQ(iniwrites(TQVLNetDetect::maxdevices), once);
    EXPECT_EQ(w->IpCb->count(), TQVLNetDetect::maxdevices + 1);
    w->NetDiscoveryTimer->stop();
}

// A typed address (a tracer discovery never finds) outlives a change of format: switched from a serial
// format to the network one, the page shows the saved address, saves it as it was, and Start opens it.
TEST_F(ConnectionTest, ATypedNetworkAddressOutlivesAChangeOfFormat)
{
    QTcpServer tracer;
    ASSERT_TRUE(tracer.listen(QHostAddress::LocalHost));
    const QString port = QString::number(tracer.serverPort());
    const QString section = QStringLiteral("vcanetUser Configured");
    writeini(0, true,
             {QStringLiteral("[") + section + QStringLiteral("]"), QStringLiteral("Hostname=127.0.0.1"),
              QStringLiteral("Port=") + port, QStringLiteral("CRC=1"),
              QStringLiteral("Format=VCA Over Network"), QStringLiteral("[NetDevices]"),
              QStringLiteral("User Configured=User Configured")});
    start();
    w->discoveryport = -1;
    w->StopbtnClick();
    ASSERT_TRUE(w->HostEd->text().isEmpty()) << "a serial start leaves the network edits empty";

    w->Formatcb->setCurrentIndex(2);
    w->FormatcbClick();
    w->NetDiscoveryTimer->stop();
    ASSERT_EQ(w->IpCb->currentText(), QStringLiteral("User Configured"));
    EXPECT_EQ(w->HostEd->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->PortEd->text(), port);
    EXPECT_TRUE(w->CRCcb->isChecked());
    const platform::IniFile ini(local + tracerininame);
    EXPECT_EQ(ini.readString(section, QStringLiteral("Hostname"), QString()), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ini.readString(section, QStringLiteral("Port"), QString()), port);
    EXPECT_TRUE(ini.readBool(section, QStringLiteral("CRC"), false));
    EXPECT_EQ(ini.readString(section, QStringLiteral("Format"), QString()),
              QStringLiteral("VCA Over Network"));

    w->StartbtnClick();
    EXPECT_FALSE(log().contains(QStringLiteral("Check host IP address"))) << log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tracer.hasPendingConnections(); }, 10000));
    w->StopbtnClick();
    w->NetDiscoveryTimer->stop();
    w->NetConnectTimer->stop();
}

TEST_F(ConnectionTest, NetworkRefreshErasesOnlyTheSelectedDevicesSettings)
{
    writeini(2, true,
             {QStringLiteral("[orbilex]"), QStringLiteral("defaultport=Lab A"),
              QStringLiteral("[NetDevices]"), QStringLiteral("Lab A=Lab A"), QStringLiteral("Lab B=Lab B"),
              QStringLiteral("[vcanetLab A]"), QStringLiteral("Hostname=10.0.0.1"),
              QStringLiteral("[vcanetLab B]"), QStringLiteral("Hostname=10.0.0.2")});
    start();
    w->discoveryport = -1;
    w->NetDiscoveryTimer->stop();
    w->NetConnectTimer->stop();
    w->StopbtnClick();
    w->NetDiscoveryTimer->stop();
    w->IpCb->setCurrentText(QStringLiteral("Lab A"));
    scripteddialogs dialogs;
    dialogs.answer(mryes);
    w->NetworkRefreshBtnClick();
    w->NetDiscoveryTimer->stop();
    platform::IniFile ini(local + tracerininame);
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("vcanetLab A")));
    EXPECT_EQ(ini.readString(QStringLiteral("vcanetLab B"), QStringLiteral("Hostname"), QString()),
              QStringLiteral("10.0.0.2"));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("NetDevices"), QStringLiteral("Lab A")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("NetDevices"), QStringLiteral("Lab B")));
}

TEST_F(ConnectionTest, SessionLogIsMovedAndTheMemoCut)
{
    writeini(0, true);
    start();
    w->v = std::make_unique<tvcaobj>();
    w->v->loggingtext = {QStringLiteral("a"), QStringLiteral("b")};
    w->updatelog();
    EXPECT_FALSE(log().contains(QStringLiteral("\na\n"))) << "only after data came in";
    w->v->datareceived = true;
    QStringList filler;
    for (int i = 0; i < 50001; ++i)
        filler << QString::number(i);
    w->Logmemo->setPlainText(filler.join(QLatin1Char('\n')));
    w->updatelog();
    const QStringList memo = log().split(QLatin1Char('\n'));
    ASSERT_EQ(memo.size(), 402);
    EXPECT_EQ(memo.at(0), QStringLiteral("49601"));
    EXPECT_EQ(memo.mid(400), (QStringList{"a", "b"}));
    EXPECT_TRUE(w->v->loggingtext.isEmpty());
}

} // namespace

TEST_F(ConnectionTest, AFormatChangeSwitchesTheProtocolOfTheRunningReplay)
{
    const QString simfile = root + QStringLiteral("session.log");
    capturejobs::writejob(simfile, {QStringLiteral("10:00:00 D <#6>")});
    writeini(0, true);
    start({QStringLiteral("SIMUL=") + simfile, QStringLiteral("HOYAUSB"), QStringLiteral("SUPER")});
    ASSERT_TRUE(w->v && w->v->simulationmode);
    const tvcaobj *replay = w->v.get();
    const struct {
        QString format;
        bool nidek;
        bool hoya;
    } rows[] = {
        {formatnidek, true, false}, {formathoya, false, true}, {formathoyausb, false, true},
        {formatoma, false, false},  {formatnidek, true, false}, {formatoma, false, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.format.toStdString());
        w->Formatcb->setCurrentIndex(w->Formatcb->findText(r.format));
        emit w->Formatcb->activated(w->Formatcb->currentIndex());
        ASSERT_EQ(w->v.get(), replay) << "the replay goes on";
        EXPECT_TRUE(w->v->simulationmode);
        EXPECT_EQ(w->v->Nidekmode, r.nidek);
        EXPECT_EQ(w->v->Nidek != nullptr, r.nidek);
        EXPECT_EQ(w->v->Hoyamode, r.hoya);
        EXPECT_EQ(w->v->Hoya != nullptr, r.hoya);
    }
}

TEST_F(ConnectionTest, TheSavedFormatIsTheFormatItselfWhateverTheListOffers)
{
    ASSERT_NO_FATAL_FAILURE(openpty());
    const struct {
        const char *name;
        QStringList saved; // [lasttime] lines
        bool hoyausb;      // the run offers "Hoya-USB"
        QString shown;     // empty: none
        bool said;         // the screen says the saved format is not offered
    } rows[] = {
        {"Hoya-USB saved, not offered", {QStringLiteral("format=5"), QStringLiteral("Formatname=Hoya-USB")},
         false, QString(), true},
        {"No device saved while Hoya-USB was offered", {QStringLiteral("format=6"), QStringLiteral("Formatname=No device")},
         false, formatnodevice, false},
        {"No device saved, Hoya-USB offered now", {QStringLiteral("format=5"), QStringLiteral("Formatname=No device")},
         true, formatnodevice, false},
        {"an older file's position", {QStringLiteral("format=4")}, false, formathoya, false},
        {"an older file's position past the list", {QStringLiteral("format=17")}, false, QString(), true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        w.reset();
        QStringList lines{QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]")};
        lines << r.saved << QStringLiteral("[orbilex]") << QStringLiteral("defaultport=") + QString::number(testport);
        capturejobs::writejob(local + tracerininame, lines);
        start(r.hoyausb ? QStringList{QStringLiteral("HOYAUSB"), QStringLiteral("SUPER")}
                        : QStringList{QStringLiteral("SUPER")});
        EXPECT_EQ(w->Formatcb->currentText(), r.shown);
        // No link for a format the run lacks, and none for "No device": its port is not opened.
        if (r.shown.isEmpty() || r.shown == formatnodevice) {
            EXPECT_FALSE(w->v) << log().toStdString();
        }
        EXPECT_EQ(w->Statuslbl->text().contains(QStringLiteral("is not offered")), r.said)
            << w->Statuslbl->text().toStdString();
    }

    // Saved by a run that offers "Hoya-USB", the format comes back as itself in a run that offers it.
    w.reset();
    writeini(0, true);
    start({QStringLiteral("HOYAUSB"), QStringLiteral("SUPER")});
    ASSERT_TRUE(w->v);
    w->Formatcb->setCurrentIndex(w->Formatcb->findText(formathoyausb));
    emit w->Formatcb->activated(w->Formatcb->currentIndex());
    w.reset();
    start({QStringLiteral("HOYAUSB"), QStringLiteral("SUPER")});
    EXPECT_EQ(w->Formatcb->currentText(), formathoyausb);
    w.reset();
    start({QStringLiteral("SUPER")});
    EXPECT_EQ(w->Formatcb->currentText(), QString()) << "not taken for the format at its position";
    EXPECT_FALSE(w->v);

    // "No device" chosen while the link runs ends the link and keeps no settings for the port.
    w.reset();
    writeini(0, true);
    start({QStringLiteral("SUPER")});
    ASSERT_TRUE(w->v);
    w->Formatcb->setCurrentIndex(w->Formatcb->findText(formatnodevice));
    emit w->Formatcb->activated(w->Formatcb->currentIndex());
    EXPECT_FALSE(w->v);
    EXPECT_TRUE(w->Startbtn->isEnabled());
    platform::IniFile ini(local + tracerininame);
    EXPECT_NE(ini.readString(QStringLiteral("vcastr") + QString::number(testport), QStringLiteral("Format"), {}),
              formatnodevice);
    EXPECT_EQ(ini.readString(QStringLiteral("lasttime"), QStringLiteral("Formatname"), {}), formatnodevice);
}

TEST_F(ConnectionTest, PortValuesTheListsLackGiveWayToTheDefaultsAndAFailedStartIsSaid)
{
    EXPECT_EQ(stopentries(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    ASSERT_NO_FATAL_FAILURE(openpty());
    platform::setPortDevice(3, root + QStringLiteral("no-port-3"));
    // Port 3 has settings the lists offer; the test port has a speed and stop bits they lack.
    writeini(0, true,
             {QStringLiteral("[vcastr3]"), QStringLiteral("Baud=19200"), QStringLiteral("Stop=2"),
              QStringLiteral("[vcastr") + QString::number(testport) + QLatin1Char(']'), QStringLiteral("Baud=1200"),
              QStringLiteral("Stop=0"), QStringLiteral("Parity=7")});
    start({QStringLiteral("SUPER")});
    ASSERT_TRUE(w->v) << log().toStdString();
    EXPECT_TRUE(w->v->vcacom->Opened()) << log().toStdString();
    EXPECT_EQ(w->v->vcacom->baud, 9600);
    EXPECT_EQ(w->v->vcacom->stopbits, 1);
    EXPECT_EQ(w->v->vcacom->parity, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("the saved speed \"1200\" is not offered; 9600 is used")))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("the saved stop bits \"0\" is not offered; 1 is used")));
    EXPECT_TRUE(log().contains(QStringLiteral("the saved parity \"7\" is not offered; NO Parity is used")));

    // From port 3 to the test port: nothing of port 3 is shown, opened or written for the test port.
    const QString testsection = QStringLiteral("vcastr") + QString::number(testport);
    for (const QString &port : {QStringLiteral("3"), QString::number(testport)}) {
        if (w->Portcb->findText(port) < 0)
            w->Portcb->addItem(port);
        w->Portcb->setCurrentIndex(w->Portcb->findText(port));
        emit w->Portcb->activated(w->Portcb->currentIndex());
    }
    EXPECT_EQ(w->Speedcb->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(w->Stopcb->currentText(), QStringLiteral("1"));
    ASSERT_TRUE(w->v);
    EXPECT_EQ(w->v->vcacom->baud, 9600);
    platform::IniFile ini(local + tracerininame);
    EXPECT_NE(ini.readString(testsection, QStringLiteral("Baud"), {}), QStringLiteral("19200"));
    EXPECT_NE(ini.readString(testsection, QStringLiteral("Stop"), {}), QStringLiteral("2"));
    EXPECT_EQ(ini.readString(QStringLiteral("vcastr3"), QStringLiteral("Baud"), {}), QStringLiteral("19200"));

    // A port that is no serial port fails the start: the status line says so once the start is over.
    w.reset();
    const QString notaport = root + QStringLiteral("notaport");
    capturejobs::writejob(notaport, {QStringLiteral("x")});
    platform::setPortDevice(testport, notaport);
    start({QStringLiteral("SUPER")});
    EXPECT_FALSE(w->v);
    EXPECT_TRUE(w->Statuslbl->text().startsWith(QStringLiteral("Port %1 not opened: ").arg(testport)))
        << w->Statuslbl->text().toStdString();
    platform::setPortDevice(3, QString());
}

// What the link could not do stays on the status line through the refresh of the trace list that
// follows the start: a port that failed, and a port waited for, until it opens.
TEST_F(ConnectionTest, AFailedOrWaitedForPortStaysSaidThroughTheListRefresh)
{
    const struct {
        const char *name;
        bool waited; // the device is not there yet: the configured port waits for it
        const char *said;
    } rows[] = {
        {"a port that is no serial port", false, "Port %1 not opened: "},
        {"a port whose device is not there yet", true, "Waiting for the tracer on port %1: "},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        w.reset();
        const QString path = root + (r.waited ? QStringLiteral("later-device") : QStringLiteral("notaport"));
        if (!r.waited)
            capturejobs::writejob(path, {QStringLiteral("x")});
        platform::setPortDevice(testport, path);
        writeini(0, true);
        start({QStringLiteral("SUPER")});
        const QString said = w->Statuslbl->text();
        EXPECT_TRUE(said.startsWith(QString::fromLatin1(r.said).arg(testport))) << said.toStdString();
        // The refresh runs as its timer runs it after the start.
        w->RefreshTimerTimer();
        EXPECT_EQ(w->Statuslbl->text(), said);
        if (!r.waited)
            continue;
        // The device comes: the port opens, and the status line no longer says it is waited for.
        ASSERT_NO_FATAL_FAILURE(openpty());
        char name[256] = {};
        ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), path));
        platform::setPortDevice(testport, path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->v && w->v->vcacom->Opened(); }, 5000))
            << log().toStdString();
        QTest::qWait(0);
        w->MainTimerTimer();
        EXPECT_EQ(w->Statuslbl->text(), w->mess.gWaitingforthetracertosenddatamess);
        w->RefreshTimerTimer();
        EXPECT_FALSE(w->Statuslbl->text().startsWith(QStringLiteral("Waiting for the tracer on port")))
            << w->Statuslbl->text().toStdString();
    }
}
