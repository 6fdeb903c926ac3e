// Each tracer keeps its own settings and the link speaks what the Communication page shows: every
// change of format (serial VCA, Nidek, Hoya, VCA over the network, VCA over USB) from every other, made
// with the link stopped or running, and from a first set-up, is followed by a job from the matching
// simulator, the settings sections are checked, and the next start shows and speaks the same.

#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "nativesimlink.h"
#include "simlink.h"
#include "tracerlink/fakeusb.h"
#include "tracersim.h"
#include "windowfixture.h"

#include "foundation/switches.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/serialports.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using capturejobs::readlines;

constexpr int serialport = 9;
constexpr int jobwaitmsecs = 15000;
const QString labdevice = QStringLiteral("Lab Tracer (sn: 0001)");
const QString olddevice = QStringLiteral("Old Tracer (sn: OLD1)");

// How the format before the change was reached.
enum class origin {
    firstsetup, // nothing saved: the user picks the format (and its port or address) and presses Start
    formatonly, // a configured file names the format and the port and holds no device section
    stopped,    // the program started in OMA, was stopped, shown the first format, then the second
    running,    // the same with the first format's link running when the second is chosen
};

const char *originname(origin o)
{
    switch (o) {
    case origin::firstsetup:
        return "first set-up";
    case origin::formatonly:
        return "format only";
    case origin::stopped:
        return "stopped";
    case origin::running:
        return "running";
    }
    return "";
}

struct row {
    origin how;
    QString from; // empty for a first set-up and a format-only file
    QString to;
};

QString rowname(const row &r)
{
    return QString::fromLatin1(originname(r.how)) + QLatin1Char(' ') +
           (r.from.isEmpty() ? QString() : r.from + QStringLiteral(" -> ")) + r.to;
}

bool isserial(const QString &format)
{
    return format == formatoma || format == formatnidek || format == formathoya;
}

class TracerSettings : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
        // The networked tracer stays for the whole test on one port: every connection is a new
        // session sending job 2001.
        ASSERT_NO_FATAL_FAILURE(startnetworktracer(0));
        tcpport = QString::number(network->tcpport());
        usbbus.bus = {&usbtracer};
        // The port a first start shows has no device.
        platform::setPortDevice(1, root + QStringLiteral("no-such-device"));
    }

    void TearDown() override
    {
        w.reset();
        serial.reset();
        native.reset();
        platform::setPortDevice(serialport, QString());
        platform::setPortDevice(1, QString());
    }

    void startnetworktracer(int port)
    {
        network.reset();
        tracersimoptions net;
        net.jobs = {QStringLiteral("2001")};
        net.trcfmts = {QStringLiteral("1;400;E;B;F"), QStringLiteral("3;400;E;B;F")};
        net.sendcrc = true;
        simlinkoptions link;
        link.tcpport = port;
        link.announceport = -1;
        link.jobmsecs = 50;
        network = std::make_unique<tracersimlink>(net, link);
        QObject::connect(network.get(), &tracersimlink::logline, [this](const QString &line) { tracerlog << line; });
        QString error;
        ASSERT_TRUE(network->open(error)) << error.toStdString();
    }

    // The settings a configured program kept: the serial port (Binary, no CRC), two network devices,
    // the one shown first at another address, and the one with the simulator (CRC, no Binary).
    void writehomeini(const QString &format, bool withsections)
    {
        QStringList lines{QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
                          QStringLiteral("format=") + QString::number(tracerformats(false).indexOf(format)),
                          QStringLiteral("[orbilex]"),
                          QStringLiteral("defaultport=") + QString::number(serialport),
                          QStringLiteral("[Misc]"), QStringLiteral("ShapeOnTrace=0")};
        if (withsections)
            lines << QStringLiteral("[vcastr9]") << QStringLiteral("Format=OMA") << QStringLiteral("Baud=19200")
                  << QStringLiteral("Stop=1") << QStringLiteral("Binary=1") << QStringLiteral("CRC=0")
                  << QStringLiteral("[vcanet") + olddevice + QLatin1Char(']')
                  << QStringLiteral("Format=VCA Over Network") << QStringLiteral("Hostname=10.9.9.9")
                  << QStringLiteral("Port=4000") << QStringLiteral("[vcanet") + labdevice + QLatin1Char(']')
                  << QStringLiteral("Format=VCA Over Network") << QStringLiteral("Hostname=127.0.0.1")
                  << QStringLiteral("Port=") + tcpport << QStringLiteral("CRC=1") << QStringLiteral("Binary=0")
                  << QStringLiteral("[NetDevices]") << olddevice + QLatin1Char('=') + olddevice
                  << labdevice + QLatin1Char('=') + labdevice;
        capturejobs::writejob(local + tracerininame, lines);
    }

    void start()
    {
        setcommandlineparams({QStringLiteral("SUPER")});
        w = std::make_unique<TTracerfm>();
        w->discoveryport = -1;
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        w->NetDiscoveryTimer->stop();
    }

    // The tracer of a serial format waits on a new pseudo-terminal the serial port now names; the USB
    // tracer starts afresh. The networked one is always there.
    void readytracer(const QString &format)
    {
        serial.reset();
        native.reset();
        QString error;
        if (format == formatoma) {
            tracersimoptions options;
            options.jobs = {QStringLiteral("1001")};
            options.trcfmts = {QStringLiteral("1;400;E;B;F"), QStringLiteral("3;400;E;B;F")};
            options.sendcrc = false;
            simlinkoptions link;
            link.announceport = -1;
            link.jobmsecs = 50;
            serial = std::make_unique<tracersimlink>(options, link);
            ASSERT_TRUE(serial->open(error)) << error.toStdString();
            platform::setPortDevice(serialport, serial->slavepath());
        } else if (format == formatnidek || format == formathoya) {
            nativesimoptions options;
            options.protocol = format == formatnidek ? QStringLiteral("nidek") : QStringLiteral("hoya");
            options.jobs = 1;
            // The Hoya tracer's "RT" follows its header at once: the host takes them in one read or
            // apart, as they come.
            options.gapmsecs = 0;
            native = std::make_unique<nativesimlink>(options);
            QObject::connect(native.get(), &nativesimlink::logline, [this](const QString &line) { tracerlog << line; });
            ASSERT_TRUE(native->open(error)) << error.toStdString();
            platform::setPortDevice(serialport, native->slavepath());
        } else if (format == formatusb) {
            tracersimoptions options;
            options.jobs = {QStringLiteral("3001")};
            options.trcfmts = {QStringLiteral("1;400;E;B;F"), QStringLiteral("3;400;E;B;F")};
            options.sendcrc = false;
            usbsim = std::make_unique<tracersim>(options);
            usbtracer.pending.clear();
            usbtracer.answer = [this](const QByteArray &bytes) {
                QList<usbchunk> chunks;
                for (const QByteArray &b : usbsim->receive(bytes))
                    chunks << usbchunk{b};
                return chunks;
            };
            for (const QByteArray &b : usbsim->start())
                usbtracer.pending << usbchunk{b};
        }
    }

    // Waits for the condition while the clock moves on: the USB tracer's jobs are paced here and the
    // networked tracer's pause after connecting passes.
    bool await(const std::function<bool()> &condition, int msecs = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                clock.advance(20);
                if (w && w->v && w->v->vcaNet && w->v->vcaNet->Opening())
                    clock.advance(200);
                if (usbsim && usbsim->jobdue())
                    for (const QByteArray &b : usbsim->sendnextjob())
                        usbtracer.pending << usbchunk{b};
                return condition();
            },
            msecs);
    }

    QStringList jobfiles() const
    {
        return QDir(w->tracefolder).entryList({QStringLiteral("*.oma")}, QDir::Files, QDir::Name);
    }
    void clearjobs() const
    {
        for (const QString &name : QDir(w->tracefolder).entryList(QDir::Files))
            QFile::remove(w->tracefolder + name);
    }
    QString log() const { return w ? w->Logmemo->toPlainText() : QString(); }

    // A job arrives from the tracer of the format, in the trace format the page's Binary box asks for.
    void expectjob(const QString &format, bool binary)
    {
        if (format == formatnidek) {
            ASSERT_TRUE(await([&] { return w->v && !w->Getbtn->isHidden(); }, 5000));
            w->lasttimegetpressed = -1;
            w->Getbtn->click();
        }
        // A tracer that stops part-way is a fault: the host's log and what the tracers saw tell where.
        ASSERT_TRUE(await([&] { return !jobfiles().isEmpty(); }, jobwaitmsecs))
            << log().toStdString() << "\n--- tracers:\n"
            << tracerlog.join(QLatin1Char('\n')).toStdString();
        const QString name = jobfiles().first();
        const QStringList records = readlines(w->tracefolder + name);
        // The trace format the host chose: packed binary (3) when asked for, else ASCII (1).
        const QString vcaformat = binary ? QStringLiteral("TRCFMT=3;400;E;") : QStringLiteral("TRCFMT=1;400;E;");
        const auto hasformat = [&records](const QString &prefix) {
            return std::any_of(records.begin(), records.end(),
                               [&prefix](const QString &record) { return record.startsWith(prefix); });
        };
        if (format == formatoma) {
            EXPECT_EQ(name, QStringLiteral("1001.oma"));
            EXPECT_TRUE(hasformat(vcaformat)) << records.mid(0, 12).join(QLatin1Char('\n')).toStdString();
        } else if (format == formatnetwork) {
            EXPECT_EQ(name, QStringLiteral("2001.oma"));
            EXPECT_TRUE(hasformat(vcaformat)) << records.mid(0, 12).join(QLatin1Char('\n')).toStdString();
        } else if (format == formatusb) {
            EXPECT_EQ(name, QStringLiteral("3001.oma"));
            EXPECT_TRUE(hasformat(vcaformat)) << records.mid(0, 12).join(QLatin1Char('\n')).toStdString();
        } else if (format == formatnidek) {
            EXPECT_TRUE(hasformat(QStringLiteral("TRCFMT=1;1000;E;R;F")));
        } else {
            EXPECT_TRUE(hasformat(QStringLiteral("TRCFMT=1;1500;E;R;F")));
        }
        clearjobs();
        tracerlog.clear();
    }

    // The page shows the format, its own rows only, and the settings of its device.
    void expectpage(const QString &format, bool fresh)
    {
        auto *form = qobject_cast<QFormLayout *>(w->Formatcb->parentWidget()->layout());
        ASSERT_TRUE(form);
        EXPECT_EQ(w->Formatcb->currentText(), format);
        EXPECT_EQ(form->isRowVisible(w->Portcb), isserial(format));
        EXPECT_EQ(form->isRowVisible(w->Speedcb), isserial(format));
        EXPECT_EQ(form->isRowVisible(w->IpCb), format == formatnetwork);
        EXPECT_EQ(form->isRowVisible(w->PortEd), format == formatnetwork);
        EXPECT_EQ(form->isRowVisible(w->USBDeviceCB), format == formatusb);
        EXPECT_EQ(!w->Getbtn->isHidden(), format == formatnidek);
        if (isserial(format)) {
            EXPECT_EQ(w->Portcb->currentText(), QString::number(serialport));
            EXPECT_EQ(w->Speedcb->currentText(), fresh ? QStringLiteral("9600") : QStringLiteral("19200"));
            EXPECT_EQ(w->Stopcb->currentText(), QStringLiteral("1"));
        }
        if (format == formatnetwork) {
            EXPECT_EQ(w->HostEd->text(), QStringLiteral("127.0.0.1"));
            EXPECT_EQ(w->PortEd->text(), tcpport);
        }
        EXPECT_EQ(w->CRCcb->isChecked(), crcof(format, fresh));
        EXPECT_EQ(w->Binarycb->isChecked(), binaryof(format, fresh));
    }

    // The link runs in the format and with the settings the page shows.
    void expectlink(const QString &format, bool fresh)
    {
        ASSERT_TRUE(w->v) << log().toStdString();
        EXPECT_EQ(w->v->Nidekmode, format == formatnidek);
        EXPECT_EQ(w->v->Hoyamode, format == formathoya);
        EXPECT_EQ(w->v->NetMode, format == formatnetwork);
        EXPECT_EQ(w->v->USBMode, format == formatusb);
        EXPECT_EQ(w->v->dataobj->sendcrc, crcof(format, fresh));
        EXPECT_EQ(w->v->dataobj->preferbinary, binaryof(format, fresh));
        if (isserial(format)) {
            EXPECT_EQ(w->v->portsettings.vcaport, serialport);
            EXPECT_EQ(w->v->portsettings.vcaspeed, fresh ? 9600 : 19200);
        }
    }

    // The settings kept: CRC for the networked tracer, Binary for the serial port; nothing on a fresh
    // set-up.
    static bool crcof(const QString &format, bool fresh) { return format == formatnetwork && !fresh; }
    static bool binaryof(const QString &format, bool fresh) { return isserial(format) && !fresh; }

    // Each device's section holds its own settings and nothing of another's.
    void expectsections(const QString &format, bool fresh, bool firstsetup)
    {
        const platform::IniFile ini(local + tracerininame);
        EXPECT_FALSE(ini.sectionExists(QStringLiteral("vcastr"))) << "a section of no port";
        EXPECT_FALSE(ini.sectionExists(QStringLiteral("vcastr0")));
        if (!firstsetup || isserial(format)) {
            EXPECT_EQ(ini.readString(QStringLiteral("orbilex"), QStringLiteral("defaultport"), QString()),
                      QString::number(serialport));
        }
        EXPECT_EQ(ini.readInteger(QStringLiteral("lasttime"), QStringLiteral("format"), -2),
                  tracerformats(false).indexOf(format));
        const QString port = QStringLiteral("vcastr9");
        if (ini.sectionExists(port)) {
            EXPECT_EQ(ini.readBool(port, QStringLiteral("CRC"), false), false);
            EXPECT_EQ(ini.readBool(port, QStringLiteral("Binary"), false), !fresh);
            EXPECT_TRUE(ini.readString(port, QStringLiteral("Hostname"), QString()).isEmpty());
            EXPECT_TRUE(ini.readString(port, QStringLiteral("Port"), QString()).isEmpty());
            EXPECT_EQ(ini.readString(port, QStringLiteral("Baud"), QString()),
                      fresh ? QStringLiteral("9600") : QStringLiteral("19200"));
        }
        if (!fresh) {
            const QString old = QStringLiteral("vcanet") + olddevice;
            EXPECT_EQ(ini.readString(old, QStringLiteral("Hostname"), QString()), QStringLiteral("10.9.9.9"));
            EXPECT_EQ(ini.readString(old, QStringLiteral("Port"), QString()), QStringLiteral("4000"));
            EXPECT_FALSE(ini.readBool(old, QStringLiteral("CRC"), false));
            EXPECT_FALSE(ini.readBool(old, QStringLiteral("Binary"), false));
        }
        const QString lab = QStringLiteral("vcanet") + (firstsetup ? QStringLiteral("User Configured") : labdevice);
        if (!fresh || (firstsetup && format == formatnetwork)) {
            EXPECT_EQ(ini.readString(lab, QStringLiteral("Hostname"), QString()), QStringLiteral("127.0.0.1"));
            EXPECT_EQ(ini.readString(lab, QStringLiteral("Port"), QString()), tcpport);
            EXPECT_EQ(ini.readBool(lab, QStringLiteral("CRC"), false), !fresh);
            EXPECT_FALSE(ini.readBool(lab, QStringLiteral("Binary"), true));
        }
        if (ini.sectionExists(QStringLiteral("vcausb"))) {
            EXPECT_FALSE(ini.readBool(QStringLiteral("vcausb"), QStringLiteral("CRC"), false));
            EXPECT_FALSE(ini.readBool(QStringLiteral("vcausb"), QStringLiteral("Binary"), false));
            EXPECT_TRUE(ini.readString(QStringLiteral("vcausb"), QStringLiteral("Hostname"), QString()).isEmpty());
        }
    }

    // The user's roads on the page.
    void chooseformat(const QString &format)
    {
        const int at = w->Formatcb->findText(format);
        ASSERT_GE(at, 0);
        w->Formatcb->setCurrentIndex(at);
        emit w->Formatcb->activated(at);
        w->NetDiscoveryTimer->stop();
    }
    void choosedevice(const QString &device)
    {
        const int at = w->IpCb->findText(device);
        ASSERT_GE(at, 0) << device.toStdString();
        w->IpCb->setCurrentIndex(at);
        emit w->IpCb->activated(at);
        w->NetDiscoveryTimer->stop();
    }
    void chooseport()
    {
        if (w->Portcb->findText(QString::number(serialport)) < 0)
            w->Portcb->addItem(QString::number(serialport));
        const int at = w->Portcb->findText(QString::number(serialport));
        w->Portcb->setCurrentIndex(at);
        emit w->Portcb->activated(at);
    }
    // A format as the user shows it: the networked tracer is picked in the device list (after the
    // other one, and back, while the page shows the one used before).
    void show(const QString &format, bool firstsetup)
    {
        chooseformat(format);
        if (format == formatnetwork) {
            if (firstsetup) {
                ASSERT_EQ(w->IpCb->currentText(), QStringLiteral("User Configured"));
                w->HostEd->setText(QStringLiteral("127.0.0.1"));
                emit w->HostEd->editingFinished();
                w->PortEd->setText(tcpport);
                emit w->PortEd->editingFinished();
            } else {
                choosedevice(labdevice);
                choosedevice(olddevice);
                choosedevice(labdevice);
            }
        } else if (firstsetup && isserial(format)) {
            chooseport();
        }
    }
    void pressstart()
    {
        w->Startbtn->click();
        w->NetDiscoveryTimer->stop();
    }
    void pressstop()
    {
        w->Stopbtn->click();
        w->NetDiscoveryTimer->stop();
    }

    // One change of format, the job after it, the next start and the job after that.
    void runrow(const row &r)
    {
        const bool firstsetup = r.how == origin::firstsetup;
        const bool fresh = firstsetup || r.how == origin::formatonly;
        QFile::remove(local + tracerininame);
        tracerlog.clear();
        scripteddialogs dialogs;
        switch (r.how) {
        case origin::firstsetup:
            dialogs.answer(mrok); // the first-start warning
            capturejobs::writejob(local + tracerininame, {QStringLiteral("[Misc]"), QStringLiteral("ShapeOnTrace=0")});
            start();
            clearjobs();
            ASSERT_FALSE(w->v);
            {
                // The page shows a port and that port's serial settings, and a Start there saves
                // them for that port.
                SCOPED_TRACE("the first page");
                EXPECT_FALSE(w->Portcb->currentText().isEmpty());
                EXPECT_EQ(w->Speedcb->currentText(), QStringLiteral("9600"));
                EXPECT_EQ(w->Stopcb->currentText(), QStringLiteral("1"));
                auto *form = qobject_cast<QFormLayout *>(w->Formatcb->parentWidget()->layout());
                EXPECT_FALSE(form->isRowVisible(w->PortEd));
                EXPECT_FALSE(form->isRowVisible(w->USBDeviceCB));
                pressstart();
                EXPECT_FALSE(w->v);
            }
            ASSERT_NO_FATAL_FAILURE(show(r.to, true));
            ASSERT_NO_FATAL_FAILURE(readytracer(r.to));
            pressstart();
            break;
        case origin::formatonly:
            writehomeini(r.to, false);
            ASSERT_NO_FATAL_FAILURE(readytracer(r.to));
            start();
            clearjobs();
            break;
        case origin::stopped:
        case origin::running:
            writehomeini(formatoma, true);
            ASSERT_NO_FATAL_FAILURE(readytracer(formatoma));
            start();
            clearjobs();
            ASSERT_TRUE(w->v) << log().toStdString();
            pressstop();
            if (r.from != formatoma) {
                ASSERT_NO_FATAL_FAILURE(show(r.from, false));
            }
            if (r.how == origin::running) {
                ASSERT_NO_FATAL_FAILURE(readytracer(r.from));
                pressstart();
                ASSERT_NO_FATAL_FAILURE(expectjob(r.from, binaryof(r.from, false)));
            }
            // The tracer of the format chosen next waits where the page will take it.
            ASSERT_NO_FATAL_FAILURE(readytracer(r.to));
            ASSERT_NO_FATAL_FAILURE(show(r.to, false));
            if (r.how == origin::stopped)
                pressstart();
            break;
        }
        {
            SCOPED_TRACE("after the change");
            ASSERT_NO_FATAL_FAILURE(expectpage(r.to, fresh));
            ASSERT_NO_FATAL_FAILURE(expectlink(r.to, fresh));
            ASSERT_NO_FATAL_FAILURE(expectjob(r.to, binaryof(r.to, fresh)));
            expectsections(r.to, fresh, firstsetup);
        }

        // The next start shows and speaks the same.
        w->close();
        w.reset();
        ASSERT_NO_FATAL_FAILURE(readytracer(r.to));
        start();
        {
            SCOPED_TRACE("the next start");
            ASSERT_NO_FATAL_FAILURE(expectpage(r.to, fresh));
            ASSERT_NO_FATAL_FAILURE(expectlink(r.to, fresh));
            ASSERT_NO_FATAL_FAILURE(expectjob(r.to, binaryof(r.to, fresh)));
            expectsections(r.to, fresh, firstsetup);
        }
        w->close();
        w.reset();

    }

    platform::FakeClock clock;
    platform::ClockOverride useclock{clock};
    fakeusbbackend usbbus;
    fakeusbdevice usbtracer{fakeinfo(1, 6, 0x11d0, 0x5202)};
    std::unique_ptr<tracersim> usbsim;
    std::unique_ptr<tracersimlink> network;
    std::unique_ptr<tracersimlink> serial;
    std::unique_ptr<nativesimlink> native;
    QString tcpport;
    QStringList tracerlog; // what the simulated tracers logged while a job was awaited
    std::unique_ptr<TTracerfm> w;
};

TEST_F(TracerSettings, EveryChangeOfFormatKeepsEachTracersSettingsAndTheLinkSpeaksWhatThePageShows)
{
    const QStringList formats{formatoma, formatnidek, formathoya, formatnetwork, formatusb};
    QList<row> rows;
    for (const QString &to : formats)
        rows << row{origin::firstsetup, QString(), to};
    for (const QString &to : formats) {
        if (to != formatnetwork)
            rows << row{origin::formatonly, QString(), to};
    }
    for (const origin how : {origin::stopped, origin::running}) {
        for (const QString &from : formats) {
            for (const QString &to : formats) {
                if (from != to)
                    rows << row{how, from, to};
            }
        }
    }

    for (const row &r : rows) {
        SCOPED_TRACE(rowname(r).toStdString());
        // A row that fails leaves the others to run.
        runrow(r);
        if (w)
            w->close();
        w.reset();
    }
}

} // namespace
