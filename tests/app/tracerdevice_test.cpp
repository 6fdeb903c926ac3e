// The link opens only the device it was set to. Every road that chooses and opens a serial port (the
// start with the saved port, the port saved as a port name, Start, the reopen after a hang-up, a port
// that appears late, a format switch) meets another device in the tracer's place, adapters renumbered
// and a freed pseudo-terminal number taken by another program; every road that opens a networked
// tracer (the start, the Device list, Start, a format switch) meets two tracers behind one address.
// Serial devices are pseudo-terminals under a /dev of the test's own, with serial/by-id links as udev
// makes them; networked tracers are simulators on loopback.

#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "simlink.h"
#include "windowfixture.h"

#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/serialports.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/serialtransport.h"
#include "tracerlink/vcaobj.h"
#include "common/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace
{

// FS, the records each with CR LF, RS, GS.
QByteArray framed(const QStringList &records)
{
    QByteArray out(1, '\x1c');
    for (const QString &record : records)
        out += record.toLatin1() + "\r\n";
    return out + "\x1e\x1d";
}

// One serial device: the master of a pseudo-terminal the test holds; the program opens its slave.
struct device {
    int master = -1;
    QString pts;
};

void closedevice(device &d)
{
    if (d.master >= 0)
        ::close(d.master);
    d.master = -1;
}

// A new pseudo-terminal; only its master stays open here.
bool newdevice(device &d)
{
    int slave = -1;
    char name[256] = {};
    if (::openpty(&d.master, &slave, name, nullptr, nullptr) != 0)
        return false;
    ::close(slave);
    d.pts = QString::fromLocal8Bit(name);
    return true;
}

// Whether this process (the program under test) holds the device open.
bool held(const device &d)
{
    if (d.pts.isEmpty())
        return false;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) == d.pts)
            return true;
    }
    return false;
}

enum class way { start, portname, portswitch, startbutton, reopen, late, formatswitch };
enum class situation { replaced, renumbered, freedpty, late };

const char *wayname(way w)
{
    switch (w) {
    case way::start:
        return "the start with the saved port";
    case way::portname:
        return "the start with the port saved as COM9";
    case way::portswitch:
        return "the start with the switch PORT=COM9";
    case way::startbutton:
        return "Start after Stop";
    case way::reopen:
        return "the reopen after a hang-up";
    case way::late:
        return "a port that appears after the start";
    case way::formatswitch:
        return "a format switch and back";
    }
    return "";
}

const char *situationname(situation s)
{
    switch (s) {
    case situation::replaced:
        return "another device in the tracer's place";
    case situation::renumbered:
        return "adapters renumbered";
    case situation::freedpty:
        return "the freed pseudo-terminal number taken by another program";
    case situation::late:
        return "the tracer there only later";
    }
    return "";
}

class TracerDevice : public ::testing::Test, public windowfixture::windowfolders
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
        for (device *d : {&tracer, &other})
            closedevice(*d);
        for (int fd : heldterminals)
            ::close(fd);
        platform::setSerialDeviceRoot(QStringLiteral("/dev"), QStringLiteral("/sys/class/tty"));
        platform::clearPortDevices();
    }

    // A /dev of the row's own, empty.
    void freshdev(int row)
    {
        dev = root + QStringLiteral("dev%1/").arg(row);
        ASSERT_TRUE(QDir().mkpath(dev + QStringLiteral("serial/by-id")));
        platform::setSerialDeviceRoot(dev, QString());
    }

    // The device appears as the kernel's node, with its by-id link (none when byid is empty).
    void plug(device &d, const QString &node, const QString &byid)
    {
        ASSERT_TRUE(newdevice(d));
        ASSERT_TRUE(QFile::link(d.pts, dev + node));
        if (!byid.isEmpty()) {
            ASSERT_TRUE(QFile::link(QStringLiteral("../../") + node, dev + QStringLiteral("serial/by-id/") + byid));
        }
    }

    // The device is pulled out: its node and by-id link go, its line hangs up.
    void pull(device &d)
    {
        for (const QString &path : QDir(dev).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (QFile::symLinkTarget(dev + path) == d.pts)
                QFile::remove(dev + path);
        const QString byid = dev + QStringLiteral("serial/by-id/");
        for (const QString &name : QDir(byid).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (QFileInfo(byid + name).canonicalFilePath().isEmpty())
                QFile::remove(byid + name);
        closedevice(d);
    }

    // Another program gets a pseudo-terminal of the number the device had, later than the tracer made
    // its link (file times are coarse: a terminal made within the same tick is awaited past it).
    void takenumber(device &d, const QString &number)
    {
        const auto changed = [](const QString &path) {
            struct stat st = {};
            ::lstat(QFile::encodeName(path).constData(), &st);
            return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        };
        const QString probe = dev + QStringLiteral("probe");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QFile::remove(probe);
                QFile(probe).open(QIODevice::WriteOnly);
                return changed(probe) > changed(tracerlink);
            },
            5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                device next;
                if (!newdevice(next))
                    return false;
                if (next.pts == number) {
                    d = next;
                    return true;
                }
                heldterminals.push_back(next.master);
                return false;
            },
            10000))
            << "the number " << number.toStdString() << " went to another program meanwhile";
    }

    // The tracer's link (the port mapped to it, as ORBILEX_PORTS does) made anew to a new terminal.
    void relink(device &d)
    {
        ASSERT_TRUE(newdevice(d));
        QFile::remove(tracerlink);
        ASSERT_TRUE(QFile::link(d.pts, tracerlink));
    }

    void writeini(const QString &port, const QString &devicekey)
    {
        QStringList lines{QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
                          QStringLiteral("format=0"), QStringLiteral("[orbilex]"),
                          QStringLiteral("defaultport=") + port, QStringLiteral("[Misc]"),
                          QStringLiteral("ShapeOnTrace=0")};
        if (!devicekey.isEmpty())
            lines << QStringLiteral("[vcastr%1]").arg(platform::portNumber(port) > 0
                                                          ? QString::number(platform::portNumber(port))
                                                          : port)
                  << QStringLiteral("Device=") + devicekey;
        ASSERT_TRUE(capturejobs::writejob(local + tracerininame, lines));
    }

    void start(const QStringList &switches = {})
    {
        setcommandlineparams(QStringList{QStringLiteral("SUPER")} + switches);
        w = std::make_unique<TTracerfm>();
        w->discoveryport = -1;
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        w->NetDiscoveryTimer->stop();
    }

    // Ticks of the main timer a retry interval apart; the other device must never be held meanwhile.
    void tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(tvcaobj::portretrymsecs);
            w->MainTimerTimer();
            QCoreApplication::processEvents();
            otherheld = otherheld || held(other);
        }
    }

    // The tracer sends the job once the program holds it; true when the job was saved.
    bool tracersends(const QString &job)
    {
        bool sent = false;
        const QString file = w->tracefolder + job + QStringLiteral(".oma");
        return QTest::qWaitFor(
            [&] {
                tick(1);
                if (!sent && held(tracer)) {
                    const QByteArray bytes = framed(capturejobs::jobrecords(job, QStringLiteral("18.00")));
                    sent = ::write(tracer.master, bytes.constData(), size_t(bytes.size())) == bytes.size();
                }
                return QFileInfo::exists(file);
            },
            15000);
    }

    QString log() const { return w ? w->Logmemo->toPlainText() : QString(); }

    platform::FakeClock clock;
    platform::ClockOverride clockguard{clock};
    QString dev;
    QString tracerlink;
    device tracer;
    device other;
    std::vector<int> heldterminals;
    bool otherheld = false;
    std::unique_ptr<TTracerfm> w;
};

} // namespace

TEST_F(TracerDevice, EveryRoadOpensOnlyTheDeviceThePortWasSetTo)
{
    struct row {
        way how;
        situation what;
    };
    std::vector<row> rows;
    for (way how : {way::start, way::portname, way::portswitch, way::startbutton, way::reopen, way::late,
                    way::formatswitch})
        for (situation what : {situation::replaced, situation::renumbered, situation::freedpty, situation::late})
            rows.push_back({how, what});

    int number = 0;
    for (const row &r : rows) {
        ++number;
        const std::string name = std::string(wayname(r.how)) + ", " + situationname(r.what);
        SCOPED_TRACE(name);
        w.reset();
        closedevice(tracer);
        closedevice(other);
        tracer = {};
        other = {};
        otherheld = false;
        platform::clearPortDevices();
        ASSERT_NO_FATAL_FAILURE(freshdev(number));
        const QString job = QString::number(360000 + number);

        // A freed number is met through a link the tracer makes to its terminal, the port mapped to it;
        // the other situations through the tracer's USB adapter, known by its by-id name.
        const bool mapped = r.what == situation::freedpty;
        const bool named = r.how == way::portname || r.how == way::portswitch;
        const QString port = named ? QStringLiteral("9") : QStringLiteral("1");
        const QString byid = dev + QStringLiteral("serial/by-id/usb-Tracer");
        tracerlink = dev + QStringLiteral("tracerlink");
        if (mapped)
            platform::setPortDevice(port.toInt(), tracerlink);

        // What the program meets, from the tracer there and taken: its device goes, and the situation
        // takes its place. Afterwards, comesback() brings the tracer where it now is.
        QString freed;
        const auto meet = [&] {
            if (mapped) {
                freed = tracer.pts;
                closedevice(tracer);
                if (!freed.isEmpty())
                    takenumber(other, freed);
                return;
            }
            pull(tracer);
            if (r.what == situation::replaced || r.what == situation::renumbered)
                plug(other, QStringLiteral("ttyUSB0"), QStringLiteral("usb-Other"));
            if (r.what == situation::renumbered)
                plug(tracer, QStringLiteral("ttyUSB1"), QStringLiteral("usb-Tracer"));
        };
        const auto comesback = [&] {
            if (mapped)
                relink(tracer);
            else if (r.what != situation::renumbered)
                plug(tracer, QStringLiteral("ttyUSB1"), QStringLiteral("usb-Tracer"));
        };
        // The tracer as it was set up: on its adapter, or behind its link.
        const auto setup = [&] {
            if (mapped)
                relink(tracer);
            else
                plug(tracer, QStringLiteral("ttyUSB0"), QStringLiteral("usb-Tracer"));
        };

        switch (r.how) {
        case way::start:
        case way::portname:
        case way::portswitch:
            // The program was set to the tracer; when it starts, the situation is there already.
            ASSERT_NO_FATAL_FAILURE(setup());
            ASSERT_NO_FATAL_FAILURE(meet());
            if (r.how == way::portswitch) {
                // The switch names the port; the file names another one.
                ASSERT_NO_FATAL_FAILURE(writeini(QStringLiteral("1"), QString()));
                if (!mapped)
                    platform::IniFile(local + tracerininame)
                        .writeString(QStringLiteral("vcastr9"), QStringLiteral("Device"), byid);
                start({QStringLiteral("PORT=COM9")});
            } else {
                ASSERT_NO_FATAL_FAILURE(
                    writeini(r.how == way::portname ? QStringLiteral("COM9") : port, mapped ? QString() : byid));
                start();
            }
            break;
        case way::late:
            // The program starts while its tracer is away, and meets the situation afterwards.
            ASSERT_NO_FATAL_FAILURE(setup());
            if (mapped) {
                freed = tracer.pts;
                closedevice(tracer);
            } else {
                pull(tracer);
            }
            ASSERT_NO_FATAL_FAILURE(writeini(port, mapped ? QString() : byid));
            start();
            ASSERT_TRUE(w->v) << log().toStdString();
            tick(2);
            if (mapped) {
                takenumber(other, freed);
            } else {
                if (r.what == situation::replaced || r.what == situation::renumbered)
                    plug(other, QStringLiteral("ttyUSB0"), QStringLiteral("usb-Other"));
                if (r.what == situation::renumbered)
                    plug(tracer, QStringLiteral("ttyUSB1"), QStringLiteral("usb-Tracer"));
            }
            break;
        case way::startbutton:
        case way::reopen:
        case way::formatswitch:
            // A file of an older version: the port is known by its number only; the first open sets it
            // to the device it found.
            ASSERT_NO_FATAL_FAILURE(setup());
            ASSERT_NO_FATAL_FAILURE(writeini(port, QString()));
            start();
            ASSERT_TRUE(QTest::qWaitFor([&] { return held(tracer); }, 5000)) << log().toStdString();
            if (r.how == way::startbutton) {
                w->StopbtnClick();
                ASSERT_NO_FATAL_FAILURE(meet());
                w->Startbtn->click();
            } else if (r.how == way::reopen) {
                ASSERT_NO_FATAL_FAILURE(meet());
            } else {
                w->Formatcb->setCurrentIndex(w->Formatcb->findText(formatnetwork));
                emit w->Formatcb->activated(w->Formatcb->currentIndex());
                ASSERT_NO_FATAL_FAILURE(meet());
                w->Formatcb->setCurrentIndex(w->Formatcb->findText(formatoma));
                emit w->Formatcb->activated(w->Formatcb->currentIndex());
            }
            break;
        }
        ASSERT_TRUE(w->v) << log().toStdString();

        // Ten seconds: whatever took the tracer's place or number is never opened.
        tick(10);
        EXPECT_FALSE(otherheld) << log().toStdString();
        ASSERT_NO_FATAL_FAILURE(comesback());
        EXPECT_TRUE(tracersends(job)) << log().toStdString();
        EXPECT_FALSE(otherheld) << log().toStdString();
        if (!mapped) {
            // The port stays set to the tracer's adapter by its stable name.
            platform::IniFile ini(local + tracerininame);
            EXPECT_EQ(ini.readString(QStringLiteral("vcastr") + port, QStringLiteral("Device"), QString()), byid);
        }
    }
}

TEST_F(TracerDevice, EveryRoadOpensTheChosenOfTwoTracersBehindOneAddress)
{
    const QString lab = QStringLiteral("Lab Tracer (sn: 0001)");
    const QString shop = QStringLiteral("Shop Tracer (sn: 0002)");
    enum class netway { start, devicelist, startbutton, formatswitch };
    const struct {
        const char *name;
        netway how;
    } rows[] = {
        {"the start with the saved device", netway::start},
        {"the Device list", netway::devicelist},
        {"Start after Stop", netway::startbutton},
        {"a format switch", netway::formatswitch},
    };
    int number = 100;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ++number;
        w.reset();
        ASSERT_NO_FATAL_FAILURE(freshdev(number));
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 discovery = probe.localPort();
        probe.close();

        // Two tracers on one host, each on its own port, announcing themselves from one address; the
        // second one announces first.
        const QString labjob = QString::number(370000 + number);
        std::unique_ptr<tracersimlink> tracers[2];
        for (int i : {1, 0}) {
            tracersimoptions options;
            options.mname = i == 0 ? QStringLiteral("Lab Tracer") : QStringLiteral("Shop Tracer");
            options.sn = i == 0 ? QStringLiteral("0001") : QStringLiteral("0002");
            options.jobs = {i == 0 ? labjob : QString::number(380000 + number)};
            options.trcfmts = {QStringLiteral("1;400;E;B;F")};
            simlinkoptions carried;
            carried.tcpport = 0;
            carried.announceport = discovery;
            carried.announcemsecs = 200;
            carried.jobmsecs = 50;
            tracers[i] = std::make_unique<tracersimlink>(options, carried);
            QString error;
            ASSERT_TRUE(tracers[i]->open(error)) << error.toStdString();
        }
        const QString labport = QString::number(tracers[0]->tcpport());

        const bool network = r.how != netway::formatswitch;
        QStringList lines{QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
                          QStringLiteral("format=") + (network ? QStringLiteral("2") : QStringLiteral("0")),
                          QStringLiteral("[orbilex]"), QStringLiteral("defaultport=1"),
                          QStringLiteral("defaultdevice=") +
                              (r.how == netway::devicelist ? QStringLiteral("User Configured") : lab),
                          QStringLiteral("[Misc]"), QStringLiteral("ShapeOnTrace=0")};
        ASSERT_TRUE(capturejobs::writejob(local + tracerininame, lines));
        setcommandlineparams({QStringLiteral("SUPER")});
        w = std::make_unique<TTracerfm>();
        windowfixture::startwindow(*w);
        // Before the event loop runs: the first discovery look listens on the test's port.
        w->discoveryport = discovery;
        w->RefreshTimer->stop();

        const auto await = [&](const std::function<bool()> &condition) {
            return QTest::qWaitFor(
                [&] {
                    clock.advance(200);
                    return condition();
                },
                20000);
        };
        if (r.how == netway::devicelist) {
            ASSERT_TRUE(await([&] { return w->IpCb->findText(lab) >= 0; })) << log().toStdString();
            w->IpCb->setCurrentIndex(w->IpCb->findText(lab));
            emit w->IpCb->activated(w->IpCb->currentIndex());
        } else if (r.how == netway::formatswitch) {
            w->Formatcb->setCurrentIndex(w->Formatcb->findText(formatnetwork));
            emit w->Formatcb->activated(w->Formatcb->currentIndex());
        }
        const QString labfile = w->tracefolder + labjob + QStringLiteral(".oma");
        ASSERT_TRUE(await([&] { return QFileInfo::exists(labfile); })) << log().toStdString();
        if (r.how == netway::startbutton) {
            w->StopbtnClick();
            QFile::remove(labfile);
            w->Startbtn->click();
            ASSERT_TRUE(await([&] { return QFileInfo::exists(labfile); })) << log().toStdString();
        }
        // Each tracer keeps its own entry; only the chosen one was ever connected to, and its saved
        // port is its own.
        ASSERT_TRUE(w->pNetDevices);
        QStringList heard;
        for (const TQVLNetDevice &d : w->pNetDevices->Devices())
            heard << d.Name + QLatin1Char('|') + QString::number(d.Port);
        heard.sort();
        EXPECT_EQ(heard, (QStringList{lab + QLatin1Char('|') + labport,
                                      shop + QLatin1Char('|') + QString::number(tracers[1]->tcpport())}));
        EXPECT_EQ(tracers[1]->tracer(), nullptr) << log().toStdString();
        EXPECT_EQ(w->PortEd->text(), labport);
        platform::IniFile ini(local + tracerininame);
        EXPECT_EQ(ini.readString(QStringLiteral("vcanet") + lab, QStringLiteral("Port"), QString()), labport);
        EXPECT_FALSE(QFileInfo::exists(w->tracefolder + QString::number(380000 + number) + QStringLiteral(".oma")));
        w.reset();
    }
}

namespace
{

// The ini's device of a port ("" when none is kept).
QString keptdevice(const QString &ininame, const QString &port, const QString &key = QStringLiteral("Device"))
{
    return platform::IniFile(ininame).readString(QStringLiteral("vcastr") + port, key, QString());
}

} // namespace

// A port known by its number alone (a file of an older version) opens the device its number names
// now, and is set to it only once a tracer has sent on it: another adapter that held the number is
// never kept for the tracer. It is set to the device's stable name as it is then, also when udev made
// the by-id link only after the port opened.
TEST_F(TracerDevice, APortKnownByItsNumberIsSetToItsDeviceOnlyOnceATracerSends)
{
    const struct {
        const char *name;
        const char *port;
        bool othertoo;  // another adapter is plugged in, as ttyUSB0 (the tracer then is ttyUSB1)
        bool tracertoo; // the tracer's adapter is plugged in
        bool linklate;  // the tracer's by-id link appears only after the port opened
    } rows[] = {
        {"port 1, only another adapter", "1", true, false, false},
        {"port 1, only the tracer", "1", false, true, false},
        {"port 2, the tracer behind another adapter", "2", true, true, false},
        {"port 1, the tracer's by-id link made after the open", "1", false, true, true},
    };
    int number = 200;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ++number;
        w.reset();
        closedevice(tracer);
        closedevice(other);
        tracer = {};
        other = {};
        otherheld = false;
        ASSERT_NO_FATAL_FAILURE(freshdev(number));
        if (r.othertoo)
            plug(other, QStringLiteral("ttyUSB0"), QStringLiteral("usb-Other"));
        const QString tracernode = r.othertoo ? QStringLiteral("ttyUSB1") : QStringLiteral("ttyUSB0");
        if (r.tracertoo)
            plug(tracer, tracernode, r.linklate ? QString() : QStringLiteral("usb-Tracer"));
        ASSERT_NO_FATAL_FAILURE(writeini(QLatin1String(r.port), QString()));
        start();
        ASSERT_TRUE(w->v) << log().toStdString();
        const QString port = QLatin1String(r.port);
        tick(3);
        if (r.linklate) {
            ASSERT_TRUE(held(tracer)) << log().toStdString();
            ASSERT_TRUE(QFile::link(QStringLiteral("../../") + tracernode,
                                    dev + QStringLiteral("serial/by-id/usb-Tracer")));
        }
        if (!r.tracertoo) {
            // The other adapter's line is open, but nothing a tracer says came on it: nothing is kept,
            // and the page names the device the number opened.
            ASSERT_GT(other.master, -1);
            const QByteArray noise("\x05junk\r\n");
            ASSERT_EQ(::write(other.master, noise.constData(), size_t(noise.size())), noise.size());
            tick(3);
            EXPECT_TRUE(keptdevice(local + tracerininame, port).isEmpty()) << log().toStdString();
            EXPECT_TRUE(w->Portdevicelbl->text().contains(QStringLiteral("usb-Other")))
                << w->Portdevicelbl->text().toStdString();
            EXPECT_TRUE(log().contains(QStringLiteral("once a tracer sends on it"))) << log().toStdString();
            continue;
        }
        const QString job = QString::number(390000 + number);
        EXPECT_TRUE(tracersends(job)) << log().toStdString();
        EXPECT_FALSE(otherheld) << log().toStdString();
        EXPECT_EQ(keptdevice(local + tracerininame, port), dev + QStringLiteral("serial/by-id/usb-Tracer"));
        EXPECT_TRUE(w->Portdevicelbl->text().contains(QStringLiteral("usb-Tracer")))
            << w->Portdevicelbl->text().toStdString();
    }
}

// The Port box: its list names each number's device; picking the port shown keeps its device (the user
// is asked before it moves to another adapter that took its number); picking another port says the move.
// A port picked there is set to the tracer's stable name, and Start and the reopen after renumbering
// open the tracer.
TEST_F(TracerDevice, ThePortListNamesEachNumbersDeviceAndPickingThePortShownKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(freshdev(300));
    const QString tracerid = dev + QStringLiteral("serial/by-id/usb-Tracer");
    const QString otherid = dev + QStringLiteral("serial/by-id/usb-Other");
    plug(tracer, QStringLiteral("ttyUSB0"), QStringLiteral("usb-Tracer"));
    plug(other, QStringLiteral("ttyUSB1"), QStringLiteral("usb-Other"));
    ASSERT_NO_FATAL_FAILURE(writeini(QStringLiteral("1"), QString()));
    start();
    ASSERT_TRUE(w->v) << log().toStdString();
    const auto pick = [&](const QString &port) {
        w->PortcbDropDown();
        // A number with no device now is added to the list for the pick.
        if (w->Portcb->findText(port) < 0)
            w->Portcb->addItem(port);
        w->Portcb->setCurrentIndex(w->Portcb->findText(port));
        emit w->Portcb->activated(w->Portcb->currentIndex());
    };
    const auto named = [&](const QString &port) {
        return w->Portcb->itemData(w->Portcb->findText(port), TTracerfm::portdevicerole).toString();
    };

    // The port shown picked in the Port box, the tracer sends: the port is set to its stable name.
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("1")));
    EXPECT_TRUE(tracersends(QStringLiteral("391001"))) << log().toStdString();
    EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1")), tracerid);
    w->PortcbDropDown();
    EXPECT_EQ(named(QStringLiteral("1")), tracerid);
    EXPECT_TRUE(named(QStringLiteral("2")).startsWith(otherid)) << named(QStringLiteral("2")).toStdString();

    // Renumbered: Start after Stop, and the reopen after a hang-up, open the tracer and no other.
    pull(tracer);
    pull(other);
    plug(other, QStringLiteral("ttyUSB0"), QStringLiteral("usb-Other"));
    plug(tracer, QStringLiteral("ttyUSB1"), QStringLiteral("usb-Tracer"));
    w->StopbtnClick();
    w->Startbtn->click();
    EXPECT_TRUE(tracersends(QStringLiteral("391002"))) << log().toStdString();
    pull(tracer);
    tick(2);
    plug(tracer, QStringLiteral("ttyUSB2"), QStringLiteral("usb-Tracer"));
    EXPECT_TRUE(tracersends(QStringLiteral("391003"))) << log().toStdString();
    EXPECT_FALSE(otherheld) << log().toStdString();

    // The tracer's adapter pulled, the other one holds number 1: the list says so, and picking "1"
    // keeps the tracer's device unless the user says it moves.
    pull(tracer);
    tick(2);
    w->PortcbDropDown();
    EXPECT_TRUE(named(QStringLiteral("1")).startsWith(tracerid)) << named(QStringLiteral("1")).toStdString();
    EXPECT_TRUE(named(QStringLiteral("1")).contains(QStringLiteral("not plugged in")));
    {
        scripteddialogs dialogs;
        dialogs.answer(mrno);
        ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("1")));
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions().at(0).message.contains(otherid));
    }
    tick(5);
    EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1")), tracerid);
    EXPECT_FALSE(otherheld) << log().toStdString();

    // Another port picked: the move is said.
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("2")));
    EXPECT_TRUE(log().contains(QStringLiteral("The tracer is now looked for on port 2: ")))
        << log().toStdString();
    EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1")), tracerid);

    // Back on port 1, the user lets it move to the other adapter: the move is made and said.
    ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("1")));
    {
        scripteddialogs dialogs;
        dialogs.answer(mryes);
        ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("1")));
        ASSERT_EQ(dialogs.questions().size(), 1);
    }
    EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1")), otherid);
    EXPECT_TRUE(log().contains(QStringLiteral("Port 1 is set to %1 instead of %2").arg(otherid, tracerid)))
        << log().toStdString();
}

// Without serial/by-id links, a device is known by its path and the adapter the system describes:
// another adapter given the tracer's path is not opened, the page says why, and the tracer's is opened
// when it is back.
TEST_F(TracerDevice, WithoutByIdLinksAnotherAdapterAtTheTracersPathIsNotOpened)
{
    ASSERT_NO_FATAL_FAILURE(freshdev(400));
    const QString sys = root + QStringLiteral("sys400/");
    // The system's view: the tty's folder names the USB interface, whose device holds the numbers.
    const auto describe = [&](const QString &serial) {
        const QString usb = sys + QStringLiteral("devices/usb1/1-1/");
        QDir(usb).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(usb + QStringLiteral("1-1:1.0")));
        for (const auto &[file, text] :
             {std::pair{"idVendor", QStringLiteral("0403")}, std::pair{"idProduct", QStringLiteral("6001")},
              std::pair{"serial", serial}})
            ASSERT_TRUE(capturejobs::writejob(usb + QLatin1String(file), {text}));
        ASSERT_TRUE(QDir().mkpath(sys + QStringLiteral("class")));
        QFile::remove(sys + QStringLiteral("class/ttyUSB0"));
        ASSERT_TRUE(QDir().mkpath(sys + QStringLiteral("class/ttyUSB0")));
        QFile::remove(sys + QStringLiteral("class/ttyUSB0/device"));
        ASSERT_TRUE(
            QFile::link(usb + QStringLiteral("1-1:1.0"), sys + QStringLiteral("class/ttyUSB0/device")));
    };
    platform::setSerialDeviceRoot(dev, sys + QStringLiteral("class"));
    ASSERT_NO_FATAL_FAILURE(describe(QStringLiteral("TRACER1")));
    plug(tracer, QStringLiteral("ttyUSB0"), QString());
    // A file that knows the device by its path alone: the tracer's first job teaches it the adapter.
    ASSERT_NO_FATAL_FAILURE(writeini(QStringLiteral("1"), dev + QStringLiteral("ttyUSB0")));
    start();
    ASSERT_TRUE(w->v) << log().toStdString();
    EXPECT_TRUE(tracersends(QStringLiteral("392001"))) << log().toStdString();
    EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1"), QStringLiteral("Adapter")),
              QStringLiteral("0403:6001:TRACER1"));

    // Another adapter of the same model takes the path, after a hang-up and at a new start.
    pull(tracer);
    ASSERT_NO_FATAL_FAILURE(describe(QStringLiteral("OTHER2")));
    plug(other, QStringLiteral("ttyUSB0"), QString());
    tick(5);
    EXPECT_FALSE(otherheld) << log().toStdString();
    w.reset();
    start();
    ASSERT_TRUE(w->v) << log().toStdString();
    tick(5);
    EXPECT_FALSE(otherheld) << log().toStdString();
    EXPECT_TRUE(w->Statuslbl->text().contains(QStringLiteral("another adapter")))
        << w->Statuslbl->text().toStdString();

    // The tracer's adapter back at the path: it is opened. The pulled adapter's terminal number may be
    // the tracer's new one, so it no longer names the other adapter.
    pull(other);
    other.pts.clear();
    ASSERT_NO_FATAL_FAILURE(describe(QStringLiteral("TRACER1")));
    plug(tracer, QStringLiteral("ttyUSB0"), QString());
    EXPECT_TRUE(tracersends(QStringLiteral("392002"))) << log().toStdString();
    EXPECT_FALSE(otherheld) << log().toStdString();
}

// The program's sources, every place that chooses or opens a serial device: each is one of the
// routines below. A road that names a port's device, or opens a line, anywhere else goes around the
// device the port was set to, and fails here.
TEST(TracerDeviceSources, EveryDeviceOpenGoesThroughTheChosenDevice)
{
    // A device named, chosen or stored for a port (the port list, the session's settings, the ini's
    // Device= and Adapter=, the routine that stores them), and a line opened by any flag of the system's
    // open or by its path.
    const QRegularExpression use(QStringLiteral(
        "\\b(portDevice|serialDevices|portIdentity|setPortDevice|initserial|openport|saveserialdevice|"
        "writeportdevice)\\s*\\(|"
        "\\b(vcadevice|chosendevice|chosenadapter|vcaadapter)\\s*=[^=]|"
        "\\bO_(NOCTTY|RDONLY|RDWR|WRONLY)\\b|\\btcsetattr\\s*\\(|\\bwriteString\\s*\\(.*\"(Device|Adapter)\"|"
        "\\bQSerialPort\\b|/dev/(tty|serial)"));
    // The scan sees an open or a choice where one is, and a comparison is no choice.
    for (const char *shape :
         {"const QString d = platform::portDevice(n);", "v->portsettings.vcadevice = path;",
          "fd = ::open(p, O_RDWR | O_NOCTTY);", "fd = ::open(p, O_RDONLY);", "fd = open(p, O_RDWR);",
          "saveserialdevice(port, device);",
          "ini->writeString(QStringLiteral(\"vcastr\") + port, QStringLiteral(\"Device\"), d);",
          "ini->writeString(section, QStringLiteral(\"Adapter\"), adapter);",
          "QFile f(QStringLiteral(\"/dev/serial/by-id/x\"));"})
        ASSERT_TRUE(use.match(QLatin1String(shape)).hasMatch()) << shape;
    ASSERT_FALSE(use.match(QStringLiteral("if (v->portsettings.vcadevice == other)")).hasMatch());

    // The routines, by file and function: the port list itself, the serial line's open and reopen,
    // the session's open, and the window's choice of a port's device.
    struct tallowed {
        const char *file;
        const char *function; // empty: the whole file
    };
    const tallowed allowed[] = {
        {"platform/serialports.cpp", ""},
        {"platform/serialports.h", ""},
        {"tracerlink/serialtransport.h", ""},
        {"tracerlink/serialtransport.cpp", "termiosport::open"},
        {"tracerlink/serialtransport.cpp", "tqvlserial::initserial"},
        {"tracerlink/serialtransport.cpp", "tqvlserial::reopen"},
        {"tracerlink/serialtransport.cpp", "tqvlserial::devicepath"},
        {"tracerlink/serialtransport.cpp", "serialtermios"}, // the line settings of the open
        {"tracerlink/vcaobj.h", ""},
        {"tracerlink/vcaobj.cpp", "tvcaobj::openport"},
        {"app/tracerfm_connection.cpp", "TTracerfm::StartbtnClick"},
        {"app/tracerfm_connection.cpp", "TTracerfm::SimulbtnClick"}, // a replay opens no line
        {"app/tracerfm_connection.cpp", "TTracerfm::serialdevice"},
        {"app/tracerfm_connection.cpp", "TTracerfm::pinserialdevice"},
        {"app/tracerfm_connection.cpp", "TTracerfm::saveserialdevice"}, // Device= and Adapter= stored
        {"app/programsettings.h", "writeportdevice"},
        {"app/programsettings.cpp", "writeportdevice"}, // the pair in one save
        {"app/tracerfm_connection.cpp", "TTracerfm::portdevicetext"},
        {"app/tracerfm_connection.cpp", "TTracerfm::choosenportdevice"},
        // The test seam ORBILEX_PORTS, read once at the start.
        {"app/main.cpp", ""},
        // Files, never a device: the file-open seam every file routine opens through, the ini files'
        // lock file, the order inbox read, a backup made new.
        {"platform/fileopen.cpp", ""},
        {"platform/inifile.cpp", "IniFile::beginUpdate"},
        {"orderengine/intake/scaninbox.cpp", ""},
        {"foundation/backups.cpp", "copykeepingmode"},
        // A file whose name is no text, read by its bytes: a regular file only, never waited on.
        {"foundation/folderentries.cpp", "readfolderentry"},
    };

    // A routine's declaration in a header names it and does nothing.
    const QRegularExpression declaration(QStringLiteral(
        "^\\s*(?!return\\b)(static\\s+|virtual\\s+)?[\\w:<>]+[\\s*&]+\\w+\\s*"
        "\\((\\s*|[^=;()]*\\b[\\w:<>]+[\\s*&]+\\w+[^=;()]*)\\)\\s*(const)?\\s*;\\s*$"));
    ASSERT_TRUE(declaration.match(QStringLiteral("    void saveserialdevice(const QString &port, const QString &device);")).hasMatch());
    ASSERT_FALSE(declaration.match(QStringLiteral("    saveserialdevice(port, device);")).hasMatch());
    ASSERT_FALSE(declaration.match(QStringLiteral("    return openport(number);")).hasMatch());
    ASSERT_FALSE(declaration.match(QStringLiteral("    QSerialPort port(name);")).hasMatch());
    QStringList around;
    const int files = testsupport::scansources(
        {}, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, [&](const testsupport::tsourceline &s) {
            QString line = s.line;
            if (const qsizetype comment = line.indexOf(QLatin1String("//"));
                comment >= 0 && !line.left(comment).contains(QLatin1Char('"')))
                line.truncate(comment);
            if (!use.match(line).hasMatch() || declaration.match(line).hasMatch())
                return;
            const bool listed = std::any_of(std::begin(allowed), std::end(allowed), [&](const tallowed &a) {
                return s.file == QLatin1String(a.file) &&
                       (*a.function == 0 || s.function == QLatin1String(a.function));
            });
            if (!listed)
                around << s.file + QLatin1Char(':') + QString::number(s.number) + QStringLiteral(" (") + s.function +
                              QStringLiteral("): ") + line.trimmed();
        });
    EXPECT_GT(files, 300) << "the program's sources were not found";
    EXPECT_TRUE(around.isEmpty()) << "a serial device chosen or opened outside its routines:\n"
                                  << around.join(QLatin1Char('\n')).toStdString();
}

namespace
{

// The system's view of one USB adapter behind a tty without a serial/by-id link: the tty's folder under
// <sys>class/ names the USB interface, whose device holds the maker, model and serial numbers.
void describeadapter(const QString &sys, const QString &node, const QString &usbname, const QString &serial)
{
    const QString usb = sys + QStringLiteral("devices/usb1/") + usbname + QLatin1Char('/');
    QDir(usb).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(usb + usbname + QStringLiteral(":1.0")));
    for (const auto &[file, text] :
         {std::pair{"idVendor", QStringLiteral("0403")}, std::pair{"idProduct", QStringLiteral("6001")},
          std::pair{"serial", serial}}) {
        QFile out(usb + QLatin1String(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_GT(out.write(text.toUtf8() + '\n'), 0);
    }
    const QString tty = sys + QStringLiteral("class/") + node;
    QFile::remove(tty + QStringLiteral("/device"));
    ASSERT_TRUE(QDir().mkpath(tty));
    ASSERT_TRUE(QFile::link(usb + usbname + QStringLiteral(":1.0"), tty + QStringLiteral("/device")));
}

} // namespace

// The program starts while no device holds the port's number (the file knows the port by its number
// alone): the tracer plugged in while the program waits is opened, and once it sends, the port is set to
// its stable name. Renumbered afterwards, the tracer is followed, at the reopen and at the next start,
// and the adapter that took its number is never opened.
TEST_F(TracerDevice, APortEmptyAtTheStartIsSetToTheTracersStableNameAndFollowsIt)
{
    ASSERT_NO_FATAL_FAILURE(freshdev(500));
    const QString tracerid = dev + QStringLiteral("serial/by-id/usb-Tracer");
    ASSERT_NO_FATAL_FAILURE(writeini(QStringLiteral("1"), QString()));
    start();
    ASSERT_TRUE(w->v) << log().toStdString();
    tick(2);
    EXPECT_TRUE(w->Statuslbl->text().contains(QStringLiteral("Waiting for the tracer on port 1")))
        << w->Statuslbl->text().toStdString();

    plug(tracer, QStringLiteral("ttyUSB0"), QStringLiteral("usb-Tracer"));
    EXPECT_TRUE(tracersends(QStringLiteral("393001"))) << log().toStdString();
    EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1")), tracerid) << log().toStdString();

    // Renumbered: another adapter takes number 1, the tracer comes back as number 2.
    pull(tracer);
    tick(2);
    plug(other, QStringLiteral("ttyUSB0"), QStringLiteral("usb-Other"));
    plug(tracer, QStringLiteral("ttyUSB1"), QStringLiteral("usb-Tracer"));
    EXPECT_TRUE(tracersends(QStringLiteral("393002"))) << log().toStdString();
    EXPECT_FALSE(otherheld) << log().toStdString();

    w.reset();
    start();
    ASSERT_TRUE(w->v) << log().toStdString();
    EXPECT_TRUE(tracersends(QStringLiteral("393003"))) << log().toStdString();
    EXPECT_FALSE(otherheld) << log().toStdString();
    EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1")), tracerid);
}

// A device whose name, or whose adapter's serial number, the settings file's code page cannot hold is
// never said to be set. Each road that sets a port to a device (the tracer's first job on a port known
// by its number alone, the tracer there at the start or plugged in while the program waits; the adapter
// a device known by its path learns; the user's "Yes" to the port's move to the adapter holding its
// number) leaves the port's section as it was, and the log and the status line say that the port could
// not be set and why.
TEST_F(TracerDevice, APortThatCannotBeSetToItsDeviceIsSaidAndKeepsWhatItHad)
{
    const QString wide = QStringLiteral("usb-Tracer_\u03A9mega_\u5149_T1-if00-port0");
    enum class road { firstjob, firstjobwaiting, adapterlearnt, firstjobadapter, portmove };
    const struct {
        const char *name;
        road how;
    } rows[] = {
        {"the first job, the tracer there at the start", road::firstjob},
        {"the first job, the tracer plugged in while the program waits", road::firstjobwaiting},
        {"the first job on a device known by its path, its adapter's serial number", road::firstjobadapter},
        {"the adapter a device known by its path learns", road::adapterlearnt},
        {"Yes to the port's move to the adapter holding its number", road::portmove},
    };
    int number = 600;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ++number;
        w.reset();
        closedevice(tracer);
        closedevice(other);
        tracer = {};
        other = {};
        otherheld = false;
        ASSERT_NO_FATAL_FAILURE(freshdev(number));
        const QString sys = root + QStringLiteral("sys%1/").arg(number);
        const bool bypath = r.how == road::adapterlearnt || r.how == road::firstjobadapter;
        if (bypath) {
            platform::setSerialDeviceRoot(dev, sys + QStringLiteral("class"));
            ASSERT_NO_FATAL_FAILURE(
                describeadapter(sys, QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), QStringLiteral("T\u03A9\u5149")));
        }
        const QString saved = r.how == road::portmove      ? dev + QStringLiteral("serial/by-id/usb-Tracer")
                              : r.how == road::adapterlearnt ? dev + QStringLiteral("ttyUSB0")
                                                             : QString();
        ASSERT_NO_FATAL_FAILURE(writeini(QStringLiteral("1"), saved));
        const auto section = [&] {
            return platform::IniFile(local + tracerininame).readSectionValues(QStringLiteral("vcastr1"));
        };
        const auto keysof = [](const QStringList &values) {
            QStringList keys;
            for (const QString &line : values)
                if (line.startsWith(QLatin1String("Device=")) || line.startsWith(QLatin1String("Adapter=")))
                    keys << line;
            return keys;
        };
        const QStringList before = keysof(section());
        QString device;

        if (r.how == road::portmove) {
            // The tracer's adapter is away; the one with the wide name holds number 1.
            plug(other, QStringLiteral("ttyUSB0"), wide);
            device = dev + QStringLiteral("serial/by-id/") + wide;
            start();
            ASSERT_TRUE(w->v) << log().toStdString();
            scripteddialogs dialogs;
            dialogs.answer(mryes);
            w->PortcbDropDown();
            w->Portcb->setCurrentIndex(w->Portcb->findText(QStringLiteral("1")));
            emit w->Portcb->activated(w->Portcb->currentIndex());
            ASSERT_EQ(dialogs.questions().size(), 1) << log().toStdString();
            EXPECT_FALSE(log().contains(QStringLiteral(" instead of "))) << log().toStdString();
        } else {
            const bool waiting = r.how == road::firstjobwaiting;
            if (!waiting)
                plug(tracer, QStringLiteral("ttyUSB0"), bypath ? QString() : wide);
            device = bypath ? dev + QStringLiteral("ttyUSB0") : dev + QStringLiteral("serial/by-id/") + wide;
            start();
            ASSERT_TRUE(w->v) << log().toStdString();
            if (waiting) {
                tick(2);
                plug(tracer, QStringLiteral("ttyUSB0"), wide);
            }
            EXPECT_TRUE(tracersends(QString::number(394000 + number))) << log().toStdString();
            tick(2);
            EXPECT_FALSE(log().contains(QStringLiteral("Port 1 is set to"))) << log().toStdString();
        }
        const QString said = QStringLiteral("Port 1 could not be set to %1: ").arg(device);
        EXPECT_EQ(keysof(section()), before);
        EXPECT_TRUE(log().contains(said)) << log().toStdString();
        EXPECT_TRUE(log().contains(QStringLiteral("cannot hold its name"))) << log().toStdString();
        EXPECT_TRUE(w->Statuslbl->text().startsWith(said)) << w->Statuslbl->text().toStdString();
    }
}

// Without serial/by-id links, a tracer known by its path and its adapter (maker, model and serial
// number) that comes back under another number is followed, at the reopen and at the next start, while
// the adapter that took its path is not opened. An adapter with no serial number, or two adapters alike,
// is not followed.
TEST_F(TracerDevice, WithoutByIdLinksARenumberedAdapterIsFollowedByItsSerialNumber)
{
    const struct {
        const char *name;
        const char *serial; // the tracer's adapter's
        bool twin;          // a third adapter like the tracer's is plugged in as well
        bool followed;
    } rows[] = {
        {"an adapter with a serial number", "TRACER1", false, true},
        {"an adapter without a serial number", "", false, false},
        {"two adapters alike", "TRACER1", true, false},
    };
    int number = 700;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ++number;
        w.reset();
        closedevice(tracer);
        closedevice(other);
        tracer = {};
        other = {};
        otherheld = false;
        ASSERT_NO_FATAL_FAILURE(freshdev(number));
        const QString sys = root + QStringLiteral("sys%1/").arg(number);
        platform::setSerialDeviceRoot(dev, sys + QStringLiteral("class"));
        const QString serial = QLatin1String(r.serial);
        ASSERT_NO_FATAL_FAILURE(
            describeadapter(sys, QStringLiteral("ttyUSB0"), QStringLiteral("1-1"), serial));
        plug(tracer, QStringLiteral("ttyUSB0"), QString());
        ASSERT_NO_FATAL_FAILURE(writeini(QStringLiteral("1"), QString()));
        start();
        ASSERT_TRUE(w->v) << log().toStdString();
        EXPECT_TRUE(tracersends(QString::number(395000 + number * 10))) << log().toStdString();
        EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1"), QStringLiteral("Adapter")),
                  QStringLiteral("0403:6001:") + serial);

        // Renumbered: another adapter at the tracer's path, the tracer's as the next number.
        pull(tracer);
        tick(2);
        ASSERT_NO_FATAL_FAILURE(
            describeadapter(sys, QStringLiteral("ttyUSB0"), QStringLiteral("1-2"), QStringLiteral("OTHER2")));
        ASSERT_NO_FATAL_FAILURE(
            describeadapter(sys, QStringLiteral("ttyUSB1"), QStringLiteral("1-1"), serial));
        plug(other, QStringLiteral("ttyUSB0"), QString());
        plug(tracer, QStringLiteral("ttyUSB1"), QString());
        device twin;
        if (r.twin) {
            ASSERT_NO_FATAL_FAILURE(
                describeadapter(sys, QStringLiteral("ttyUSB2"), QStringLiteral("1-3"), serial));
            plug(twin, QStringLiteral("ttyUSB2"), QString());
        }
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start == 0 ? "the reopen" : "the next start");
            if (start == 1) {
                w.reset();
                this->start();
                ASSERT_TRUE(w->v) << log().toStdString();
            }
            const QString job = QString::number(395000 + number * 10 + 1 + start);
            if (r.followed) {
                EXPECT_TRUE(tracersends(job)) << log().toStdString();
            } else {
                tick(5);
                EXPECT_FALSE(held(tracer)) << log().toStdString();
                EXPECT_FALSE(held(twin)) << log().toStdString();
            }
            EXPECT_FALSE(otherheld) << log().toStdString();
        }
        closedevice(twin);
        // The port stays set to the path and the adapter it learnt.
        EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1")), dev + QStringLiteral("ttyUSB0"));
        if (!r.followed)
            continue;
        // The Port list names the device the tracer is on, not the other adapter at its old path; with
        // that one pulled, picking the port shown asks nothing: the tracer is plugged in.
        EXPECT_EQ(w->portdevicetext(1), dev + QStringLiteral("ttyUSB1"));
        pull(other);
        QFile::remove(sys + QStringLiteral("class/ttyUSB0/device"));
        tick(2);
        EXPECT_EQ(w->portdevicetext(1), dev + QStringLiteral("ttyUSB1"));
        {
            scripteddialogs dialogs;
            w->Portcb->setCurrentIndex(w->Portcb->findText(QStringLiteral("1")));
            emit w->Portcb->activated(w->Portcb->currentIndex());
            EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions().value(0).message.toStdString();
        }
        EXPECT_EQ(keptdevice(local + tracerininame, QStringLiteral("1")), dev + QStringLiteral("ttyUSB0"));
        EXPECT_TRUE(tracersends(QString::number(395000 + number * 10 + 5))) << log().toStdString();
    }
}
