// The main window's life: creation, the start routine, shut-down and a restart, offscreen in temporary
// folders. The start timer is fired by the test.

#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "fieldsweep.h"
#include "windowfixture.h"

#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/switches.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/inifile.h"
#include "platform/serialports.h"
#include "platform/specialfolders.h"
#include "tracerlink/networktransport.h"
#include "tracerlink/vcaobj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{

using fieldsweep::sweepdialogs;
using platform::SpecialFolder;

void writefile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class TracerfmTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        program = root + QStringLiteral("program/");
        // No serial device of the machine is ever touched: ports exist only where a test maps them.
        platform::setSerialDeviceRoot(root + QStringLiteral("dev"), root + QStringLiteral("sys"));
    }

    void TearDown() override
    {
        platform::clearPortDevices();
        platform::setSerialDeviceRoot(QStringLiteral("/dev"), QStringLiteral("/sys/class/tty"));
        for (int fd : ptymasters)
            ::close(fd);
    }

    // Creates and shows the window and runs the start routine as the start timer would.
    std::unique_ptr<TTracerfm> start()
    {
        auto w = std::make_unique<TTracerfm>();
        EXPECT_TRUE(windowfixture::startwindow(*w)) << "showing the window starts the start timer";
        return w;
    }

    // Points a port number at a new pseudo-terminal, so the tracer link opens as on a real port.
    void mapport(int port)
    {
        const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ptymasters << fd;
        ASSERT_EQ(::grantpt(fd), 0);
        ASSERT_EQ(::unlockpt(fd), 0);
        platform::setPortDevice(port, QString::fromLocal8Bit(::ptsname(fd)));
    }

    QString inipath() const { return local + tracerininame; }

    // A program ini that says the tracer was configured for serial port 1 (OMA).
    void writeconfigured(const QString &path, const QString &extra = {})
    {
        writefile(path,
                  (QStringLiteral("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n") + extra).toLatin1());
    }

    QString program;
    QList<int> ptymasters;
};

TEST_F(TracerfmTest, FirstStartCreatesFoldersWarnsAndShutDownWritesTheSettings)
{
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    auto w = start();

    // Folders of the local data folder, the ini looked for there.
    EXPECT_EQ(w->tracerinipath, local);
    for (const QString &f :
         {QStringLiteral("logs"), QStringLiteral("Quarendeltraces"), QStringLiteral("config_files")})
        EXPECT_TRUE(QFileInfo(local + f).isDir()) << f.toStdString();
    EXPECT_EQ(w->tracefolder, local + QStringLiteral("Quarendeltraces/"));
    EXPECT_EQ(w->Logfolder, local + QStringLiteral("logs/"));
    EXPECT_EQ(w->Labinifolder, local + QStringLiteral("config_files/"));
    // The working folder is the user's own cache folder, never the machine-wide temporary folder.
    EXPECT_EQ(w->WorkingFolder, root + QStringLiteral("cache/Quarendel/"));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("cache/Quarendel/Dummy.txt")));
    EXPECT_TRUE(QDir(root + QStringLiteral("temp")).isEmpty());
    EXPECT_TRUE(
        w->Logmemo->toPlainText().contains(QStringLiteral("Default Trace Folder: ") + w->tracefolder));
    EXPECT_EQ(programdecimalmark, QLatin1Char('.'));

    // Not configured: the warning, the Communication page without password, no tracer link.
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.lastquestion().message.startsWith(
        QStringLiteral("Before you can start making frame traces")));
    EXPECT_TRUE(dialogs.lastquestion().message.contains(QLatin1Char('\n')));
    EXPECT_EQ(w->PageControl->currentWidget(), w->Serialtab);
    EXPECT_TRUE(w->PageControl->isTabVisible(w->PageControl->indexOf(w->Serialtab)));
    EXPECT_FALSE(w->PageControl->isTabVisible(w->PageControl->indexOf(w->ftpsetuptab)));
    EXPECT_FALSE(w->Passwordrequired);
    EXPECT_FALSE(w->Atformstartup);
    EXPECT_FALSE(w->formshowrunning);
    EXPECT_TRUE(w->Statuslbl->text().isEmpty());
    EXPECT_TRUE(w->RefreshTimer->isActive());
    EXPECT_FALSE(QFileInfo::exists(inipath())) << "nothing is written while starting";

    w->close();
    ASSERT_TRUE(QFileInfo::exists(inipath()));
    const platform::IniFile ini(inipath());
    EXPECT_EQ(ini.readInteger(QStringLiteral("lasttime"), QStringLiteral("format"), 99), -1);
    EXPECT_EQ(ini.readString(QStringLiteral("Config"), QStringLiteral("Language"), {}),
              QStringLiteral("Default"));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("Misc"), QStringLiteral("ShapeOnTrace")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Config"), QStringLiteral("Set")))
        << "only an opened tracer link confirms the configuration";
}

TEST_F(TracerfmTest, SettingsSurviveARestart)
{
    writeconfigured(inipath(), QStringLiteral("[orbilex]\r\ndefaultport=2\r\n"));
    mapport(2);
    {
        auto w = start();
        EXPECT_EQ(w->Formatcb->currentIndex(), 0);
        EXPECT_EQ(w->Portcb->currentText(), QStringLiteral("2"));
        EXPECT_NE(w->v, nullptr) << "a configured start opens the tracer link";
        w->MinJobNoLened->setText(QStringLiteral("6"));
        w->DrillEditcb->setChecked(true);
        w->ShapeOnTracecb->setChecked(false);
        w->Speedcb->setCurrentText(QStringLiteral("19200"));
        w->Paritycb->setCurrentText(QStringLiteral("EVEN Parity"));
        w->Flowcb->setCurrentText(QStringLiteral("Xon/Xoff"));
        w->CRCcb->setChecked(true);
        w->Formatcb->setCurrentIndex(1);
        w->close();
    }
    const platform::IniFile ini(inipath());
    EXPECT_EQ(ini.readString(QStringLiteral("vcastr2"), QStringLiteral("Baud"), {}), QStringLiteral("19200"));
    EXPECT_EQ(ini.readString(QStringLiteral("vcastr2"), QStringLiteral("Parity"), {}), QStringLiteral("2"));
    EXPECT_EQ(ini.readString(QStringLiteral("vcastr2"), QStringLiteral("Flow"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("vcastr2"), QStringLiteral("Format"), {}),
              QStringLiteral("Nidek"));
    EXPECT_EQ(ini.readString(QStringLiteral("vcastr2"), QStringLiteral("CRC"), {}), QStringLiteral("1"));

    auto w = start();
    EXPECT_EQ(w->MinJobNoLened->text(), QStringLiteral("6"));
    EXPECT_TRUE(w->DrillEditcb->isChecked());
    EXPECT_FALSE(w->ShapeOnTracecb->isChecked());
    EXPECT_EQ(w->Formatcb->currentIndex(), 1);
    EXPECT_EQ(w->PageControl->currentWidget(), w->Filestab);
    EXPECT_TRUE(w->Passwordrequired);
    EXPECT_FALSE(w->PageControl->isTabVisible(w->PageControl->indexOf(w->Serialtab)));
    w->close();
}

// The port of the ini (defaultport) and of the switch PORT= as typed values: a port's number or name
// opens that port; any other text, a network device's name included, opens no serial port (never port
// 1, nor the port of the ini) and is said where the user looks.
TEST_F(TracerfmTest, APortTextThatNamesNoPortOpensNothing)
{
    mapport(1);
    mapport(3);
    const struct {
        const char *defaultport; // the ini's value
        const char *portswitch;  // PORT=, none when null
        bool opens;
        const char *port; // the port shown
    } rows[] = {
        {"3", nullptr, true, "3"},
        {"COM3", nullptr, true, "3"},
        {"1O", nullptr, false, nullptr},
        {"0", nullptr, false, nullptr},
        {"-60", nullptr, false, nullptr},
        {"1.5", nullptr, false, nullptr},
        {"0,20", nullptr, false, nullptr},
        {"99999999999", nullptr, false, nullptr},
        {"../x", nullptr, false, nullptr},
        {"3", "1O", false, nullptr},
        {"1O", "3", true, "3"},
        // A name is a network device's: a format that opens a serial port opens none for it.
        {"abc", nullptr, false, nullptr},
        {"3", "abc", false, nullptr},
        // An empty text is the first port listed.
        {"", nullptr, true, "1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.defaultport) + " PORT=" + (row.portswitch ? row.portswitch : "-"));
        writeconfigured(inipath(), QStringLiteral("[orbilex]\r\ndefaultport=") +
                                       QString::fromLatin1(row.defaultport) + QStringLiteral("\r\n"));
        setcommandlineparams(row.portswitch
                                 ? QStringList{QStringLiteral("PORT=") + QString::fromLatin1(row.portswitch)}
                                 : QStringList());
        auto w = start();
        EXPECT_EQ(w->v != nullptr, row.opens);
        if (row.port) {
            EXPECT_EQ(w->Portcb->currentText(), QString::fromLatin1(row.port));
        }
        if (!row.opens) {
            const QString refused = QString::fromLatin1(row.portswitch ? row.portswitch : row.defaultport);
            EXPECT_TRUE(testsupport::withoutfolders(w->Statuslbl->text()).contains(refused))
                << w->Statuslbl->text().toStdString();
            EXPECT_TRUE(testsupport::withoutfolders(w->Logmemo->toPlainText()).contains(refused));
        }
        w->close();
    }
    setcommandlineparams({});
}

TEST_F(TracerfmTest, NoFormatStartsNoTracerLink)
{
    writefile(inipath(), "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n");
    mapport(1);
    auto w = start();
    EXPECT_EQ(w->Formatcb->currentIndex(), -1);
    EXPECT_EQ(w->v, nullptr);
    EXPECT_FALSE(w->MainTimer->isActive());
    w->close();
}

TEST_F(TracerfmTest, ClosingBeforeTheSettingsWereLoadedWritesNothing)
{
    auto w = std::make_unique<TTracerfm>();
    w->show();
    w->close();
    EXPECT_FALSE(QFileInfo::exists(inipath()));
    EXPECT_FALSE(QFileInfo::exists(program + tracerininame));
}

TEST_F(TracerfmTest, IniInConfigFilesBesideTheProgramIsUsedAndSavedTo)
{
    const QString path = program + QStringLiteral("config_files/") + tracerininame;
    writeconfigured(path, QStringLiteral("[Misc]\r\nMinJobNoLen=4\r\n"));
    auto w = start();
    EXPECT_EQ(w->tracerinipath, program + QStringLiteral("config_files/"));
    EXPECT_EQ(w->MinJobNoLened->text(), QStringLiteral("4"));
    w->MinJobNoLened->setText(QStringLiteral("5"));
    w->close();
    EXPECT_EQ(platform::IniFile(path).readString(QStringLiteral("Misc"), QStringLiteral("MinJobNoLen"), {}),
              QStringLiteral("5"));
    EXPECT_FALSE(QFileInfo::exists(inipath()));
}

// PIXELS= (the last-trace picture's size) and DAYSOLD= (the jobs the Traces page lists and the start
// archives) through their roads: a number as typed is taken; any other text is refused, named in the log,
// and the default stands (200 pixels; every job listed). A DAYSOLD= that is no whole number of days from
// 1 up is also said on screen, archives nothing, and the run ends with a failure.
TEST_F(TracerfmTest, PixelsAndDaysOldOfTheCommandLineAreReadAsTyped)
{
    const struct {
        const char *option;
        int pixels;
        int listed; // of a job 40 days old and one of today
        bool refused;
    } rows[] = {
        {"PIXELS=300", 300, 2, false}, {"PIXELS=abc", 200, 2, true},  {"PIXELS=0", 200, 2, true},
        {"PIXELS=1O", 200, 2, true},         {"DAYSOLD=30", 200, 1, false}, {"DAYSOLD=abc", 200, 2, true},
        {"DAYSOLD=0,20", 200, 2, true},      {"DAYSOLD=-60", 200, 2, true}, {"DAYSOLD=0", 200, 2, true},
        {"DAYSOLD=30,5", 200, 2, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.option);
        const QString name = QString::fromLatin1(row.option).section(QLatin1Char('='), 0, 0);
        const bool daysold = name == QLatin1String("DAYSOLD");
        writeconfigured(inipath());
        setcommandlineparams(daysold ? QStringList{QString::fromLatin1(row.option), QStringLiteral("ARCHIVEOLD")}
                                     : QStringList{QString::fromLatin1(row.option)});
        scripteddialogs dialogs;
        if (daysold && row.refused)
            dialogs.answer(mrok);
        auto w = start();
        w->RefreshTimer->stop();
        EXPECT_EQ(w->Lasttracepixels, row.pixels);
        for (const auto &[job, age] : {std::pair{"OLD.oma", 40}, std::pair{"NEW.oma", 0}}) {
            const QString path = w->tracefolder + QLatin1String(job);
            writefile(path, "JOB=X\r\nDBL=18.00\r\n");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-age),
                                         QFileDevice::FileModificationTime));
        }
        w->RefreshbtnClick();
        EXPECT_EQ(w->ListView1->topLevelItemCount(), row.listed);
        EXPECT_EQ(testsupport::withoutfolders(w->Logmemo->toPlainText()).contains(name), row.refused)
            << w->Logmemo->toPlainText().toStdString();
        if (daysold) {
            EXPECT_EQ(dialogs.questions().size(), row.refused ? 1 : 0);
            if (!dialogs.questions().isEmpty()) {
                EXPECT_TRUE(dialogs.questions().at(0).message.startsWith(QString::fromLatin1(row.option) +
                                                                         QStringLiteral(" is refused")))
                    << dialogs.questions().at(0).message.toStdString();
            }
            EXPECT_EQ(w->exitstatus() != 0, row.refused);
        }
        for (const char *job : {"OLD.oma", "NEW.oma"})
            QFile::remove(w->tracefolder + QLatin1String(job));
        w->close();
    }
    // Without ARCHIVEOLD a refused DAYSOLD= only leaves the list longer: said, and the exit status
    // stays that of the run's own work (a single job done and sent is no failure).
    {
        writeconfigured(inipath());
        setcommandlineparams({QStringLiteral("DAYSOLD=abc")});
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        auto w = start();
        w->RefreshTimer->stop();
        EXPECT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(w->exitstatus(), 0);
        w->close();
    }
    setcommandlineparams({});
}

// A job as a VCA tracer sends it: FS, the records each with CR LF, RS, GS.
QByteArray framedjob(const QStringList &records)
{
    QByteArray out(1, '\x1c');
    for (const QString &record : records)
        out += record.toLatin1() + "\r\n";
    return out + "\x1e\x1d";
}

// The values the capture road reads as typed, each through its own road with a tracer on a
// pseudo-terminal: the Communication page's minimum job number length (from the ini) as a traced job is
// named, and DBL= as a single job with no DBL is completed. A value that is no number is said where the
// user looks, pads nothing, and is written into no job.
TEST_F(TracerfmTest, TheCaptureReadsTheMinimumLengthAndTheDblOfTheCommandLineAsTyped)
{
    const char *refused[] = {"abc", "1O.50", "0,20", "-60", "99999999999", "../x"};
    const auto capture = [this](const QString &misc, const QStringList &switches, const QStringList &job,
                                const QString &file, sweepdialogs &dialogs) -> std::unique_ptr<TTracerfm> {
        // Each row starts with an empty trace folder.
        QDir(local + QStringLiteral("Quarendeltraces")).removeRecursively();
        mapport(1);
        writeconfigured(inipath(), QStringLiteral("[orbilex]\r\ndefaultport=1\r\n[Misc]\r\n") + misc);
        setcommandlineparams(switches);
        auto w = start();
        EXPECT_TRUE(w->v && w->MainTimer->isActive()) << w->Logmemo->toPlainText().toStdString();
        if (!w->v)
            return w;
        const QByteArray bytes = framedjob(job);
        EXPECT_EQ(::write(ptymasters.last(), bytes.constData(), size_t(bytes.size())), bytes.size());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(w->tracefolder + file); }, 30000))
            << w->Logmemo->toPlainText().toStdString();
        // The single job's DBL question is asked once the job is saved, unless DBL= gave the DBL.
        if (!switches.isEmpty() && !switches.contains(QStringLiteral("DBL=18"))) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.messages.contains(QStringLiteral("DBL")); },
                                        10000))
                << dialogs.messages.join(QLatin1Char('|')).toStdString();
        }
        return w;
    };
    const auto jobs = [](const TTracerfm &w) {
        return QDir(w.tracefolder).entryList({QStringLiteral("*.oma")}, QDir::Files);
    };

    // The minimum length: "6" pads, nothing typed pads nothing; any other text is refused and said.
    const QStringList job = capturejobs::jobrecords(QStringLiteral("1234"), QStringLiteral("18.00"));
    const struct {
        const char *minimum;
        const char *file;
    } lengths[] = {{"6", "001234.oma"}, {"", "1234.oma"}, {"20", "00000000000000001234.oma"}};
    for (const auto &row : lengths) {
        SCOPED_TRACE(std::string("MinJobNoLen=") + row.minimum);
        sweepdialogs dialogs;
        auto w = capture(QStringLiteral("MinJobNoLen=") + QLatin1String(row.minimum), {}, job,
                         QLatin1String(row.file), dialogs);
        ASSERT_TRUE(w->v);
        EXPECT_EQ(jobs(*w), QStringList{QLatin1String(row.file)});
        EXPECT_FALSE(w->Logmemo->toPlainText().contains(QStringLiteral("Minimum job number length")));
        w->close();
    }
    // A length is 0 to 20 digits: one past it pads nothing and is said.
    QList<const char *> refusedlengths(std::begin(refused), std::end(refused));
    refusedlengths << "21" << "25" << "99";
    for (const char *minimum : refusedlengths) {
        SCOPED_TRACE(std::string("MinJobNoLen=") + minimum);
        sweepdialogs dialogs;
        auto w = capture(QStringLiteral("MinJobNoLen=") + QLatin1String(minimum), {}, job,
                         QStringLiteral("1234.oma"), dialogs);
        ASSERT_TRUE(w->v);
        EXPECT_EQ(jobs(*w), QStringList{QStringLiteral("1234.oma")});
        EXPECT_EQ(capturejobs::readlines(w->tracefolder + QStringLiteral("1234.oma")).value(0),
                  QStringLiteral("JOB=1234"));
        const QString said = QStringLiteral("Minimum job number length: ");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.filter(said).isEmpty(); }, 10000))
            << dialogs.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(w->Logmemo->toPlainText().contains(said + QLatin1Char('"') + QLatin1String(minimum)) ||
                    w->Logmemo->toPlainText().contains(said + QLatin1String(minimum)))
            << w->Logmemo->toPlainText().toStdString();
        w->close();
    }

    // DBL=: a DBL fills the single job's zero DBL; any other text is refused and said at the start, no
    // job gets it, and the job's DBL is asked for (the answer here is no DBL either).
    const QStringList nodbl = capturejobs::jobrecords(QStringLiteral("1234"), QStringLiteral("0.00"));
    {
        SCOPED_TRACE("DBL=18");
        sweepdialogs dialogs;
        auto w = capture({}, {QStringLiteral("TRACE=J1"), QStringLiteral("DBL=18")}, nodbl,
                         QStringLiteral("J1.oma"), dialogs);
        EXPECT_EQ(capturejobs::readlines(w->tracefolder + QStringLiteral("J1.oma")).filter(QStringLiteral("DBL=")),
                  QStringList{QStringLiteral("DBL=18.00")});
        EXPECT_FALSE(dialogs.messages.contains(QStringLiteral("DBL")));
        w->close();
    }
    QStringList dblrows(std::begin(refused), std::end(refused));
    dblrows.prepend(QString());
    for (const QString &dbl : dblrows) {
        SCOPED_TRACE("DBL=" + dbl.toStdString());
        sweepdialogs dialogs;
        auto w = capture({}, {QStringLiteral("TRACE=J1"), QStringLiteral("DBL=") + dbl}, nodbl,
                         QStringLiteral("J1.oma"), dialogs);
        ASSERT_TRUE(w->v);
        EXPECT_TRUE(w->DefaultDBL.isEmpty());
        const QString said = QStringLiteral("DBL=%1 is refused").arg(dbl);
        EXPECT_TRUE(dialogs.messages.value(0).startsWith(said))
            << dialogs.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(w->Logmemo->toPlainText().contains(said));
        EXPECT_EQ(jobs(*w), QStringList{QStringLiteral("J1.oma")});
        const QStringList records = capturejobs::readlines(w->tracefolder + QStringLiteral("J1.oma"));
        EXPECT_EQ(records.filter(QStringLiteral("DBL=")), QStringList{QStringLiteral("DBL=0.00")});
        w->close();
    }
    setcommandlineparams({});
}

// The networked tracer's port as the ini holds it, read as the link opens: a port's number opens that
// port; nothing typed waits for discovery; any other text is said on the status line and in the log,
// and nothing is opened.
TEST_F(TracerfmTest, ANetworkPortThatNamesNoPortOpensNothing)
{
    QTcpServer tracer;
    ASSERT_TRUE(tracer.listen(QHostAddress::LocalHost, 0));
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 discovery = probe.localPort();
    probe.close();
    const QString good = QString::number(tracer.serverPort());
    for (const QString &port : {good, QString(), QStringLiteral("abc"), QStringLiteral("1O.50"),
                                QStringLiteral("0,20"), QStringLiteral("-60"), QStringLiteral("99999999999"),
                                QStringLiteral("../x"), QStringLiteral("0")}) {
        SCOPED_TRACE("Port=" + port.toStdString());
        sweepdialogs dialogs;
        writefile(inipath(), (QStringLiteral("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=2\r\n[orbilex]\r\n"
                                             "defaultport=Net1\r\n[vcanetNet1]\r\nFormat=VCA Over Network\r\n"
                                             "Hostname=127.0.0.1\r\nPort=") +
                              port + QStringLiteral("\r\n[NetDevices]\r\nNet1=Net1\r\n"))
                                 .toLatin1());
        setcommandlineparams({});
        auto w = start();
        w->discoveryport = discovery;
        ASSERT_TRUE(w->v && w->v->vcaNet);
        EXPECT_EQ(w->PortEd->text(), port);
        const QString log = w->Logmemo->toPlainText();
        if (port == good) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return tracer.hasPendingConnections(); }, 10000));
            delete tracer.nextPendingConnection();
        } else if (port.isEmpty()) {
            EXPECT_TRUE(log.contains(QStringLiteral("Check Port number for Net1"))) << log.toStdString();
        } else {
            EXPECT_FALSE(w->v->vcaNet->Opened() || w->v->vcaNet->Opening());
            EXPECT_TRUE(w->Statuslbl->text().startsWith(QStringLiteral("Port: "))) << w->Statuslbl->text().toStdString();
            EXPECT_TRUE(testsupport::withoutfolders(w->Statuslbl->text()).contains(port));
            EXPECT_TRUE(log.contains(QStringLiteral("Port: "))) << log.toStdString();
            QCoreApplication::processEvents();
            EXPECT_FALSE(tracer.hasPendingConnections());
        }
        w->close();
    }
}

TEST_F(TracerfmTest, SwitchesFromTheCommandLineAndTheIni)
{
    writeconfigured(inipath(), QStringLiteral("[DATA]\r\nPIXELS=300\r\nSUPER=1\r\n"));
    const QString traces = root + QStringLiteral("mytraces");
    setcommandlineparams({QStringLiteral("PORT=3"), QStringLiteral("TRACEFOLDER=") + traces,
                          QStringLiteral("CUSNO"), QStringLiteral("LAB=Acme"),
                          QStringLiteral("MERGE=") + root + QStringLiteral("merge"),
                          QStringLiteral("TRACE=J77"), QStringLiteral("DBL=18")});
    auto w = start();
    // PORT=3 selects port 3 although no such port is listed, and locks the combo.
    EXPECT_EQ(w->Portcb->currentText(), QStringLiteral("3"));
    EXPECT_FALSE(w->Portcb->isEnabled());
    EXPECT_EQ(w->tracefolder, traces + QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo(traces).isDir());
    EXPECT_FALSE(w->Cusnoed->isHidden());
    EXPECT_EQ(w->Uploadlab, QStringLiteral("Acme"));
    EXPECT_EQ(w->MergeFolder, root + QStringLiteral("merge/"));
    EXPECT_EQ(w->SingleTrace, QStringLiteral("J77"));
    EXPECT_EQ(w->DefaultDBL, QStringLiteral("18.00"));
    EXPECT_EQ(w->Lasttracepixels, 300);
    // SUPER from the ini's [DATA] section: the hidden tabs show and no password is asked.
    EXPECT_TRUE(w->PageControl->isTabVisible(w->PageControl->indexOf(w->Serialtab)));
    EXPECT_TRUE(w->PageControl->isTabVisible(w->PageControl->indexOf(w->FTPlogtab)));
    EXPECT_FALSE(w->Passwordrequired);
    EXPECT_TRUE(w->Passwordpnl->isHidden());
    w->close();
}

// No page sizes the window: a configured start opens at the window's own size (or the screen's, when
// that is smaller), however tall the connection page is before the tracer's settings are read, and the
// window keeps that size when the page is shown: the page scrolls inside its tab.
TEST_F(TracerfmTest, NoPageSizesTheWindow)
{
    writeconfigured(inipath());
    mapport(1);
    auto w = start();
    ASSERT_FALSE(w->PageControl->isTabVisible(w->PageControl->indexOf(w->Serialtab)));
    const QRect work = w->screen()->availableGeometry();
    const QMargins frame(w->geometry().left() - w->frameGeometry().left(),
                         w->geometry().top() - w->frameGeometry().top(),
                         w->frameGeometry().right() - w->geometry().right(),
                         w->frameGeometry().bottom() - w->geometry().bottom());
    EXPECT_EQ(w->size(), QSize(1000, 720).boundedTo(work.size().shrunkBy(frame)));
    EXPECT_TRUE(work.contains(w->frameGeometry()));
    const QSize opened = w->size();
    w->SettingsbtnClick();
    w->centralWidget()->layout()->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->size(), opened);
    EXPECT_LE(w->minimumSizeHint().height(), opened.height());
    // The page is whole inside its scroll area, which scrolls where the tab is smaller than the page.
    auto *scroll = qobject_cast<QScrollArea *>(w->Serialtab->parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    EXPECT_GE(w->Serialtab->height(), w->Serialtab->minimumSizeHint().height());
    w->close();
}

// What the window shows: every named widget on screen, the tabs shown, the page in front, whether
// "Refresh List" answers, and the window's size.
QStringList shownwidgets(const TTracerfm &w)
{
    QStringList shown;
    for (const QWidget *c : w.findChildren<QWidget *>()) {
        if (!c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")) && c->isVisible())
            shown << c->objectName();
    }
    for (int i = 0; i < w.PageControl->count(); ++i) {
        if (w.PageControl->isTabVisible(i))
            shown << QStringLiteral("tab ") + w.PageControl->tabText(i);
    }
    shown << QStringLiteral("in front ") + w.PageControl->currentWidget()->objectName();
    shown << QStringLiteral("Refresh enabled %1").arg(w.Refreshbtn->isEnabled());
    shown << QStringLiteral("size %1 x %2").arg(w.width()).arg(w.height());
    shown.sort();
    return shown;
}

// Records what the window shows when it is first painted.
class firstpaint : public QObject
{
public:
    explicit firstpaint(TTracerfm &w) : m_window(w) { w.installEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && shown.isEmpty())
            shown = shownwidgets(m_window);
        return false;
    }

private:
    TTracerfm &m_window;
};

TEST_F(TracerfmTest, TheFirstFrameIsTheSettledWindow)
{
    const QByteArray lan = "[Lab]\r\nName=Lan Lab\r\n[Data]\r\nSite=LAN\r\nMeasurements=1\r\n";
    const QByteArray plain = "[Lab]\r\nName=Plain\r\n[Data]\r\nSite=LAN\r\n[Control]\r\nShape=0\r\n";
    const struct {
        const char *name;
        bool configured;
        QStringList switches;
        QList<std::pair<QString, QByteArray>> labs;
    } cases[] = {
        {"configured, no laboratory", true, {}, {}},
        {"configured, SUPER, a laboratory that wants the control shape and the Measurements page",
         true,
         {QStringLiteral("SUPER"), QStringLiteral("CUSNO")},
         {{QStringLiteral("lan"), lan}}},
        {"two laboratories, LAB= names the one without either",
         true,
         {QStringLiteral("LAB=plain")},
         {{QStringLiteral("lan"), lan}, {QStringLiteral("plain"), plain}}},
        {"local-only mode with a laboratory",
         true,
         {QStringLiteral("LOCAL")},
         {{QStringLiteral("lan"), lan}}},
        {"first start", false, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(local).removeRecursively();
        if (c.configured)
            writeconfigured(inipath());
        for (const auto &[labid, bytes] : c.labs)
            writefile(local + QStringLiteral("config_files/") + labid + QStringLiteral("upload.ini"), bytes);
        mapport(1);
        setcommandlineparams(c.switches);
        scripteddialogs dialogs;
        if (!c.configured)
            dialogs.answer(mrok); // the configuration warning

        TTracerfm w;
        w.labconfigdownload = [](const QString &, const QString &) { return false; };
        firstpaint paint(w);
        w.show();
        w.Starttimer->stop();
        ASSERT_TRUE(QTest::qWaitFor([&paint] { return !paint.shown.isEmpty(); }, 10000));
        w.StarttimerTimer();
        w.RefreshTimer->stop();
        w.RefreshTimerTimer();
        QCoreApplication::processEvents();
        EXPECT_EQ(paint.shown, shownwidgets(w));
        w.close();
    }
}

// SUPER shows one "Create Jpeg?" box, the Import page's own, which makes the imported job's picture; no
// box that nothing reads stands elsewhere.
TEST_F(TracerfmTest, UnderSuperTheOnlyCreateJpegBoxIsTheImportPagesOwn)
{
    writeconfigured(inipath());
    mapport(1);
    for (const bool super : {true, false}) {
        SCOPED_TRACE(super ? "SUPER" : "no SUPER");
        setcommandlineparams(super ? QStringList{QStringLiteral("SUPER")} : QStringList{});
        auto w = start();
        // The Import page sets its box as it is shown.
        w->PageControl->setCurrentWidget(w->Importtab);
        QCoreApplication::processEvents();
        QStringList boxes;
        for (const QCheckBox *box : w->findChildren<QCheckBox *>()) {
            if (box->text() == QLatin1String("Create Jpeg?"))
                boxes << box->objectName() + (box->isHidden() ? QStringLiteral(" hidden") : QString());
        }
        EXPECT_EQ(boxes, QStringList{QStringLiteral("ImportJpegcb") +
                                     (super ? QString() : QStringLiteral(" hidden"))});
        w->close();
    }
}

TEST_F(TracerfmTest, WithoutAStoredPasswordNoTypedWordOpensTheSettingsLock)
{
    writeconfigured(inipath());
    mapport(1);
    auto w = start();
    ASSERT_TRUE(w->Passwordrequired);
    EXPECT_TRUE(w->SerialPassword.isEmpty()) << "no password is built in";
    for (const char *word : {"x", "tracerset", "password"}) {
        w->Serialpassed->setText(QString::fromLatin1(word));
        EXPECT_TRUE(w->Passwordrequired) << word;
    }
    w->Serialpassed->clear();
    EXPECT_TRUE(w->Passwordrequired);
    EXPECT_TRUE(w->checkpassword());
    w->close();
}

TEST_F(TracerfmTest, PasswordUnlocksTheCommunicationPageWhenTheTextMatches)
{
    writeconfigured(inipath(), QStringLiteral("[Data]\r\nPassword=") +
                                   encrypttohex(QStringLiteral("Lock42x")) + QStringLiteral("\r\n"));
    mapport(1);
    auto w = start();
    ASSERT_TRUE(w->Passwordrequired);
    ASSERT_EQ(w->SerialPassword, QStringLiteral("Lock42x"));
    EXPECT_TRUE(w->checkpassword());
    w->Serialpassed->setText(w->SerialPassword.left(3));
    EXPECT_TRUE(w->Passwordrequired);
    w->Serialpassed->setText(w->SerialPassword);
    EXPECT_FALSE(w->Passwordrequired);
    EXPECT_FALSE(w->checkpassword());
    w->Serialpassed->setText(w->SerialPassword + QStringLiteral("x"));
    EXPECT_FALSE(w->Passwordrequired) << "typing on does not lock again";
    w->close();
}

TEST_F(TracerfmTest, LanguageChangeClosesAndTheNextStartUsesIt)
{
    // de and fr language files: the combo offers de, fr, Default.
    writeconfigured(inipath());
    writefile(program + QStringLiteral("lang_files/de_orbilex.lang"), "\xEF\xBB\xBF");
    writefile(program + QStringLiteral("lang_files/fr_orbilex.lang"),
              "\xEF\xBB\xBFmessage_Please_retrace=Veuillez recommencer\r\n");
    // The installer asks for French once.
    writefile(local + localsetupininame, "[Initial]\r\nLanguage=fr\r\n");
    {
        auto w = start();
        EXPECT_EQ(w->Langcb->count(), 3);
        EXPECT_TRUE(w->closedbylanguage);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->mess.gRetraceMess, QStringLiteral("Veuillez recommencer"));
    }
    EXPECT_EQ(platform::IniFile(local + localsetupininame)
                  .readString(QStringLiteral("Initial"), QStringLiteral("Language"), QStringLiteral("?")),
              QString());
    const platform::IniFile ini(inipath());
    EXPECT_EQ(ini.readString(QStringLiteral("Config"), QStringLiteral("Language"), {}), QStringLiteral("fr"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Misc"))) << "a close while starting saves nothing else";

    auto w = start();
    EXPECT_FALSE(w->closedbylanguage);
    EXPECT_EQ(currentlangcode, QStringLiteral("fr"));
    EXPECT_EQ(w->Langcb->currentText(), QStringLiteral("fr"));
    EXPECT_EQ(w->mess.gRetraceMess, QStringLiteral("Veuillez recommencer"));
    EXPECT_EQ(w->mess.gLeftMess, QStringLiteral("Left"));

    // Choosing another entry saves it and closes the window.
    w->Langcb->setCurrentText(QStringLiteral("Default"));
    w->LangcbExit();
    EXPECT_TRUE(w->closedbylanguage);
    EXPECT_EQ(
        platform::IniFile(inipath()).readString(QStringLiteral("Config"), QStringLiteral("Language"), {}),
        QStringLiteral("Default"));
}

TEST_F(TracerfmTest, LanguagePickedIsComparedWithTheLanguageInUse)
{
    // The combo offers fr, it, Default. Whatever entry the combo stood on when it was filled, a pick
    // is saved, and only a language other than the one shown closes the window.
    writefile(program + QStringLiteral("lang_files/fr_orbilex.lang"), "\xEF\xBB\xBF");
    writefile(program + QStringLiteral("lang_files/it_orbilex.lang"), "\xEF\xBB\xBF");
    const struct {
        const char *saved;
        Qt::Key key; // Home picks the first entry, End the last
        const char *picked;
        bool closes;
    } cases[] = {
        {"Default", Qt::Key_Home, "fr", true},      {"fr", Qt::Key_End, "Default", true},
        {"it", Qt::Key_Home, "fr", true},           {"fr", Qt::Key_Home, "fr", false},
        {"Default", Qt::Key_End, "Default", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " -> " + c.picked);
        writefile(inipath(),
                  QByteArray("[Config]\r\nSet=1\r\nLanguage=") + c.saved + "\r\n[lasttime]\r\nformat=0\r\n");
        auto w = start();
        ASSERT_EQ(w->Langcb->count(), 3);
        ASSERT_EQ(w->Langcb->currentText(), QLatin1String(c.saved));
        ASSERT_FALSE(w->closedbylanguage);
        // The combo has the keyboard's attention from the start: no focus change precedes the pick.
        if (w->Langcb->currentText() == QLatin1String(c.picked))
            emit w->Langcb->activated(w->Langcb->currentIndex()); // the entry shown, picked again
        else
            QTest::keyClick(w->Langcb, c.key);
        EXPECT_EQ(w->Langcb->currentText(), QLatin1String(c.picked));
        EXPECT_EQ(w->closedbylanguage, c.closes);
        EXPECT_EQ(w->isVisible(), !c.closes);
        EXPECT_EQ(
            platform::IniFile(inipath()).readString(QStringLiteral("Config"), QStringLiteral("Language"), {}),
            QLatin1String(c.picked));
        w->close();
    }

    // The switch LANG=fr over a saved Default: the combo shows French, and leaving it closes nothing.
    writefile(inipath(), "[Config]\r\nSet=1\r\nLanguage=Default\r\n[lasttime]\r\nformat=0\r\n");
    setcommandlineparams({QStringLiteral("LANG=fr")});
    auto w = start();
    EXPECT_EQ(w->Langcb->currentText(), QStringLiteral("fr"));
    w->LangcbExit();
    EXPECT_FALSE(w->closedbylanguage);
    EXPECT_TRUE(w->isVisible());
    w->close();
}

TEST_F(TracerfmTest, CreateSwitchRecordsTextsAndMessages)
{
    writeconfigured(inipath());
    setcommandlineparams({QStringLiteral("CREATE"), QStringLiteral("LANG=xx")});
    auto w = start();
    w->close();
    QFile file(program + QStringLiteral("lang_files/xx_orbilex.lang"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("message_Please_retrace=Please retrace")));
    EXPECT_TRUE(text.contains(QStringLiteral("message_Daily_check.=Daily check.||Please calibrate")));
    EXPECT_TRUE(text.contains(QStringLiteral("button_Closebtn=Close")));
    EXPECT_TRUE(text.contains(QStringLiteral("tabs_Filestab=Traces")));
}

// A language name is a name in the language folder: one that holds a folder, from the switch, the
// saved settings or the installer's first language, is said, and the default language's file is the
// one read and (with CREATE) written; nothing is read or written outside the language folder.
TEST_F(TracerfmTest, ALanguageNameThatHoldsAFolderIsRefused)
{
    enum class tfrom { langswitch, saved, installer };
    const struct {
        const char *name;
        tfrom from;
        const char *code;
    } rows[] = {{"LANG= up two folders", tfrom::langswitch, "../../x"},
                {"LANG= with backslashes", tfrom::langswitch, "..\\..\\x"},
                {"LANG= into a subfolder", tfrom::langswitch, "sub/x"},
                {"LANG= hidden", tfrom::langswitch, ".x"},
                {"saved Language=", tfrom::saved, "../../x"},
                {"installer's Language=", tfrom::installer, "../../x"}};
    const QString outside = root + QStringLiteral("x_orbilex.lang");
    for (const auto &row : rows) {
        for (const bool create : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (create ? ", CREATE" : ""));
            const QString code = QString::fromUtf8(row.code);
            QDir(program + QStringLiteral("lang_files")).removeRecursively();
            QDir().mkpath(program + QStringLiteral("lang_files/sub"));
            writefile(outside, "\xEF\xBB\xBFmessage_Please_retrace=OUTSIDE\r\n");
            writefile(program + QStringLiteral("lang_files/sub/x_orbilex.lang"),
                      "\xEF\xBB\xBFmessage_Please_retrace=SUBFOLDER\r\n");
            writefile(inipath(), (QStringLiteral("[Config]\r\nSet=1\r\n") +
                              (row.from == tfrom::saved ? QStringLiteral("Language=") + code + QStringLiteral("\r\n")
                                                        : QString()) +
                              QStringLiteral("[lasttime]\r\nformat=0\r\n"))
                                 .toUtf8());
            QFile::remove(local + localsetupininame);
            if (row.from == tfrom::installer)
                writefile(local + localsetupininame, ("[Initial]\r\nLanguage=" + code + "\r\n").toUtf8());
            QStringList params;
            if (create)
                params << QStringLiteral("CREATE");
            if (row.from == tfrom::langswitch)
                params << QStringLiteral("LANG=") + code;
            setcommandlineparams(params);
            const QByteArray before = readfilebytes(outside);
            {
                scripteddialogs dialogs;
                dialogs.answer(mrok);
                auto w = start();
                EXPECT_EQ(dialogs.questions().size(), 1);
                const QString said =
                    dialogs.questions().isEmpty() ? QString() : dialogs.questions().at(0).message;
                EXPECT_TRUE(said.contains(QStringLiteral("\"") + code + QStringLiteral("\" is refused")))
                    << said.toStdString();
                EXPECT_EQ(w->mess.gRetraceMess, QStringLiteral("Please retrace"));
                if (dialogs.pending() > 0)
                    dialogs.clear();
                EXPECT_TRUE(currentlangcode.isEmpty());
                w->close();
            }
            EXPECT_EQ(readfilebytes(outside), before);
            EXPECT_EQ(QDir(root).entryList({QStringLiteral("*.lang")}, QDir::Files),
                      QStringList{QStringLiteral("x_orbilex.lang")});
            EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("x_orbilex.lang")));
            EXPECT_EQ(QFileInfo::exists(program + QStringLiteral("lang_files/Default_orbilex.lang")), create);
            setcommandlineparams({});
        }
    }
}

TEST_F(TracerfmTest, CaptionsOfThePagesReachTheLanguageFile)
{
    // Recorded with CREATE, then translated and read back: every caption shows its translation.
    const QStringList captions = {QStringLiteral("Upload to"),      QStringLiteral("Device"),
                                  QStringLiteral("Location"),       QStringLiteral("Captured Measurements"),
                                  QStringLiteral("Account number"), QStringLiteral("Account password"),
                                  QStringLiteral("Web site"),       QStringLiteral("Last checked")};
    writeconfigured(inipath());
    setcommandlineparams({QStringLiteral("CREATE"), QStringLiteral("LANG=xx")});
    start()->close();
    const QString langfile = program + QStringLiteral("lang_files/xx_orbilex.lang");
    QFile file(langfile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    file.close();
    for (const QString &caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        bool recorded = false;
        for (QString &line : lines) {
            if (line.startsWith(QLatin1String("label_")) && line.endsWith(QLatin1Char('=') + caption)) {
                recorded = true;
                line += QStringLiteral(" (xx)");
            }
        }
        EXPECT_TRUE(recorded);
    }
    writefile(langfile, "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8());

    setcommandlineparams({QStringLiteral("LANG=xx")});
    auto w = start();
    QStringList shown;
    for (const QLabel *label : w->findChildren<QLabel *>())
        shown << label->text();
    for (const QString &caption : captions) {
        EXPECT_TRUE(shown.contains(caption + QStringLiteral(" (xx)"))) << caption.toStdString();
    }
    w->close();
}

TEST_F(TracerfmTest, WorkingFolderFallsBackInOrder)
{
    // No cache folder can be made (a file stands in its way): the application-data folder is next.
    QFile blocker(root + QStringLiteral("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::setFolderOverride(SpecialFolder::Cache, root + QStringLiteral("blocker"));
    scripteddialogs dialogs;
    auto w = std::make_unique<TTracerfm>();
    w->FindWorkingFolder();
    EXPECT_EQ(w->WorkingFolder, root + QStringLiteral("config/Quarendel/"));
    EXPECT_FALSE(TTracerfm::workingfolderwritable(root + QStringLiteral("missing")));
}

TEST_F(TracerfmTest, DailyCheckIsWantedOnlyOnceOnFirstActivation)
{
    scripteddialogs dialogs;
    auto w = std::make_unique<TTracerfm>();
    w->ControlShapeWanted = false;
    w->FormActivate();
    EXPECT_TRUE(w->ValidControlShape);
    EXPECT_TRUE(w->controlshapechecked);
    w->ValidControlShape = false;
    w->FormActivate();
    EXPECT_FALSE(w->ValidControlShape);
    EXPECT_TRUE(dialogs.questions().isEmpty());
}

} // namespace

// A typed setting that cannot be saved, at a close: the user's close (the Close button, the window's own
// close) keeps the window open with the tracer link running and nothing saved, names the value and shows
// its field for mending (its page scrolled to it), whatever the kind of bad value; mended, the next close saves it and closes. Every
// close the program makes itself goes on, saying what it could not save, with the run's exit status: a
// close of its own, the end of a copy-mode run or of an upload with CLOSEAFTERUPLOAD, a copy-mode run that
// uploads nothing, the launch from the laboratory product registered or reset, and a run's end after the
// user's Close was refused.
TEST_F(TracerfmTest, ACloseWithATypedSettingThatCannotBeSavedKeepsTheWindowAndSaysIt)
{
    enum class troad {
        closebutton,
        windowclose,
        programclose,
        copyrun,
        closeafterupload,
        copyrunrefused,
        weblaunchcheck,
        weblaunchreset,
        copyrunafterrefusedclose
    };
    const struct {
        const char *name;
        troad road;
        QStringList switches; // beside SUPER
        bool user;            // the user's close, refused
        int exitstatus;       // after a close of the program's own
    } roads[] = {
        {"the Close button", troad::closebutton, {}, true, 0},
        {"the window's own close", troad::windowclose, {}, true, 0},
        {"the program's own close", troad::programclose, {}, false, 0},
        {"a copy-mode run's end",
         troad::copyrun,
         {QStringLiteral("COPY"), QStringLiteral("TRACE=REF")},
         false,
         0},
        {"an upload's end with CLOSEAFTERUPLOAD",
         troad::closeafterupload,
         {QStringLiteral("CLOSEAFTERUPLOAD")},
         false,
         0},
        {"a copy-mode run that uploads nothing",
         troad::copyrunrefused,
         {QStringLiteral("COPY"), QStringLiteral("TRACE=OLD")},
         false,
         1},
        {"the launch from the laboratory product registered", troad::weblaunchcheck, {}, false, 0},
        {"the launch from the laboratory product reset", troad::weblaunchreset, {}, false, 0},
        {"a copy-mode run's end after the user's Close was refused",
         troad::copyrunafterrefusedclose,
         {QStringLiteral("COPY"), QStringLiteral("TRACE=REF")},
         false,
         0},
    };
    const struct {
        const char *field;
        const char *typed;
        const char *said;
        bool infile;    // the settings file holds it, and the field shows it from the start
        bool everyroad; // also at the end of each of the program's runs
    } values[] = {
        {"MinJobNoLened", "abc", "Minimum job number length: \"abc\" is not a number.", false, true},
        {"MinJobNoLened", "99999999999", "Minimum job number length: 99999999999 is outside 0 to 20.", false,
         false},
        {"MinJobNoLened", "21", "Minimum job number length: 21 is outside 0 to 20.", false, false},
        {"MinJobNoLened", "21", "Minimum job number length: 21 is outside 0 to 20.", true, true},
        {"MinJobNoLened", "-1", "Minimum job number length: -1 is outside 0 to 20.", false, false},
        {"MinJobNoLened", "1O", "Minimum job number length: \"1O\" is not a number.", false, false},
        {"MinJobNoLened", "../x", "Minimum job number length: \"../x\" is not a number.", false, false},
        {"PortEd", "0", "Port: 0 is outside 1 to 65535.", false, true},
    };
    // Every box recorded; "Replace it?" answered No, any other question Yes.
    class closedialogs : public sweepdialogs
    {
    public:
        int execute(tdialogrequest &request) override
        {
            sweepdialogs::execute(request);
            if (!request.buttons.contains(tmsgdlgbtn::yes))
                return mrok;
            return request.message.endsWith(QLatin1String("Replace it?")) ? mrno : mryes;
        }
    };
    const QString traces = local + QStringLiteral("Quarendeltraces/");
    const QString lan = root + QStringLiteral("lan/");
    const QString labs = local + QStringLiteral("config_files/");
    // Two laboratories on the LAN, each with a folder of its own; the second may launch the program from
    // its ordering site.
    const auto writelabs = [&] {
        const auto route = [](const QString &folder) {
            return "[Data]\r\nUserAccountnumber=1234\r\nSite=LAN\r\nHosttracefolder=" +
                   QFile::encodeName(folder) + "\r\n[Control]\r\nShape=0\r\n";
        };
        writefile(labs + QStringLiteral("labaupload.ini"),
                  "[Lab]\r\nName=Lab A\r\n" + route(lan + QStringLiteral("a")));
        writefile(labs + QStringLiteral("labwupload.ini"), "[Lab]\r\nName=Lab W\r\n" +
                                                               route(lan + QStringLiteral("w")) +
                                                               "[Orbilex]\r\nLaunchfromweb=1\r\n");
    };
    const auto choosejob = [](TTracerfm &w, const QString &file) {
        w.RefreshbtnClick();
        w.ListView1->clearSelection();
        QTreeWidgetItem *row = w.findtracerow(file);
        ASSERT_TRUE(row) << file.toStdString();
        row->setSelected(true);
    };
    const auto userclose = [](TTracerfm &w, troad road) {
        if (road == troad::windowclose) {
            // As the window system asks it.
            QCloseEvent event;
            QSpontaneKeyEvent::setSpontaneous(&event);
            QCoreApplication::sendEvent(w.windowHandle(), &event);
        } else {
            QTest::mouseClick(w.Closebtn, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
    };
    // The field lies wholly within what its page's scroll area shows.
    const auto insight = [](QWidget *field) {
        for (QWidget *parent = field->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(parent)) {
                const QRect place(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
                return scroll->viewport()->rect().contains(place);
            }
        }
        return false;
    };
    const auto closeby = [&](TTracerfm &w, troad road) {
        switch (road) {
        case troad::closebutton:
        case troad::windowclose:
            userclose(w, road);
            break;
        case troad::programclose:
            w.close();
            break;
        case troad::copyrunafterrefusedclose:
            userclose(w, troad::closebutton);
            ASSERT_TRUE(w.isVisible());
            [[fallthrough]];
        case troad::copyrun:
        case troad::closeafterupload:
        case troad::copyrunrefused:
            w.Uploadbtn->click();
            break;
        case troad::weblaunchcheck:
            // The user chooses the laboratory, and says Yes to the launch from its site.
            w.Labcb->setCurrentIndex(w.Labcb->findText(QStringLiteral("Lab W")));
            w.LabcbClick();
            break;
        case troad::weblaunchreset:
            w.Weblaunchresetbtn->click();
            break;
        }
        QCoreApplication::processEvents();
    };
    for (const auto &road : roads) {
        for (const auto &value : values) {
            if (!value.everyroad && !road.user && road.road != troad::programclose)
                continue;
            SCOPED_TRACE(std::string(road.name) + ", " + value.field + " " + value.typed +
                         (value.infile ? " in the settings file" : ""));
            const QString kept = value.infile ? QLatin1String(value.typed) : QStringLiteral("4");
            for (const QString &folder : {traces, lan, labs, root + QStringLiteral("data/applications")})
                QDir(folder).removeRecursively();
            QFile::remove(root + QStringLiteral("config/mimeapps.list"));
            QDir().mkpath(traces);
            QDir().mkpath(lan + QStringLiteral("a"));
            QDir().mkpath(lan + QStringLiteral("w"));
            writelabs();
            ASSERT_TRUE(
                capturejobs::writejob(traces + QStringLiteral("X.oma"),
                                      capturejobs::jobrecords(QStringLiteral("X"), QStringLiteral("18.00"))));
            ASSERT_TRUE(capturejobs::writejob(
                traces + QStringLiteral("OLD.oma"),
                capturejobs::jobrecords(QStringLiteral("OLD"), QStringLiteral("18.00"))));
            mapport(1);
            // The launch from the laboratory product is reset where it was asked; the laboratory
            // that offers it is then the one shown.
            const bool asked = road.road == troad::weblaunchreset;
            writeconfigured(
                inipath(),
                QStringLiteral("upload=%1\r\n[orbilex]\r\ndefaultport=1\r\n[Misc]\r\nMinJobNoLen=%2\r\n")
                    .arg(asked ? QStringLiteral("Lab W") : QStringLiteral("Lab A"), kept));
            if (asked)
                platform::IniFile(inipath()).writeBool(QStringLiteral("Config"),
                                                       QStringLiteral("WebLaunchAsked"), true);
            setcommandlineparams(QStringList{QStringLiteral("SUPER")} + road.switches);
            closedialogs dialogs;
            auto w = start();
            ASSERT_TRUE(w->v && w->MainTimer->isActive()) << w->Logmemo->toPlainText().toStdString();
            ASSERT_TRUE(w->isVisible()) << dialogs.messages.join(QLatin1Char('|')).toStdString();
            if (road.road == troad::copyrun || road.road == troad::closeafterupload ||
                road.road == troad::copyrunrefused || road.road == troad::copyrunafterrefusedclose) {
                ASSERT_NO_FATAL_FAILURE(choosejob(*w, QStringLiteral("X.oma")));
            }
            w->PageControl->setCurrentWidget(w->Filestab);
            auto *field = w->findChild<QLineEdit *>(QLatin1String(value.field));
            ASSERT_TRUE(field);
            if (value.infile) {
                EXPECT_EQ(field->text(), QLatin1String(value.typed));
            } else {
                field->setText(QLatin1String(value.typed));
            }
            w->DrillEditcb->setChecked(true); // a change beside it, saved with it
            // The page with the fields was last seen scrolled to its top: the port shows, the minimum job
            // number length lies below.
            w->PageControl->setCurrentWidget(w->Serialtab);
            QCoreApplication::processEvents();
            const bool hidden = !insight(field);
            w->PageControl->setCurrentWidget(w->Filestab);
            const QByteArray before = readfilebytes(inipath());
            dialogs.messages.clear();
            closeby(*w, road.road);
            const QString said = dialogs.messages.join(QLatin1Char('|'));
            if (!road.user) {
                EXPECT_FALSE(w->isVisible()) << "the program's own close was refused: " << said.toStdString();
                EXPECT_EQ(w->exitstatus(), road.exitstatus);
                if (road.road == troad::programclose) {
                    EXPECT_EQ(dialogs.messages, QStringList{QLatin1String(value.said)});
                }
                EXPECT_TRUE(dialogs.messages.contains(QLatin1String(value.said))) << said.toStdString();
                // The one refused user's close of its row said it; the program's own close never does.
                EXPECT_EQ(dialogs.messages.filter(QStringLiteral("stays open")).size(),
                          road.road == troad::copyrunafterrefusedclose ? 1 : 0)
                    << said.toStdString();
                const platform::IniFile ini(inipath());
                EXPECT_EQ(ini.readString(QStringLiteral("Misc"), QStringLiteral("MinJobNoLen"), {}), kept);
                EXPECT_EQ(ini.readInteger(QStringLiteral("Misc"), QStringLiteral("DrillEdit"), 0), 0)
                    << "a setting saved beside one refused";
                // What the road was for was done.
                switch (road.road) {
                case troad::copyrun:
                case troad::copyrunafterrefusedclose:
                    EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("a/REF.oma"))) << said.toStdString();
                    break;
                case troad::closeafterupload:
                    EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("a/X.oma"))) << said.toStdString();
                    break;
                case troad::copyrunrefused:
                    EXPECT_TRUE(said.contains(QStringLiteral("Nothing was uploaded."))) << said.toStdString();
                    EXPECT_TRUE(QDir(lan + QStringLiteral("a")).isEmpty());
                    break;
                case troad::weblaunchcheck:
                    EXPECT_TRUE(
                        ini.readBool(QStringLiteral("Config"), QStringLiteral("WebLaunchWanted"), false));
                    break;
                case troad::weblaunchreset:
                    EXPECT_FALSE(
                        ini.readBool(QStringLiteral("Config"), QStringLiteral("WebLaunchAsked"), true));
                    break;
                default:
                    break;
                }
                continue;
            }
            EXPECT_EQ(hidden, field == w->MinJobNoLened) << "the window shows the page otherwise";
            EXPECT_TRUE(w->isVisible()) << "the window closed";
            EXPECT_TRUE(w->v && w->MainTimer->isActive()) << "the tracer link was stopped";
            ASSERT_EQ(dialogs.messages.size(), 1) << said.toStdString();
            EXPECT_TRUE(dialogs.messages[0].startsWith(QLatin1String(value.said) + QLatin1Char('\n')))
                << dialogs.messages[0].toStdString();
            EXPECT_TRUE(dialogs.messages[0].contains(QLatin1String("stays open")));
            EXPECT_EQ(readfilebytes(inipath()), before) << "saved at a close that did not happen";
            EXPECT_EQ(w->PageControl->currentWidget(), w->Serialtab);
            EXPECT_TRUE(insight(field)) << "the field is shown scrolled out of sight";
            EXPECT_EQ(field->selectedText(), QLatin1String(value.typed));
            EXPECT_EQ(field->text(), QLatin1String(value.typed));
            // Mended, the next close saves everything and closes.
            dialogs.messages.clear();
            field->setText(field == w->MinJobNoLened ? QStringLiteral("6") : QString());
            closeby(*w, road.road);
            EXPECT_FALSE(w->isVisible());
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('|')).toStdString();
            const platform::IniFile ini(inipath());
            EXPECT_EQ(ini.readString(QStringLiteral("Misc"), QStringLiteral("MinJobNoLen"), {}),
                      field == w->MinJobNoLened ? QStringLiteral("6") : kept);
            EXPECT_EQ(ini.readInteger(QStringLiteral("Misc"), QStringLiteral("DrillEdit"), 0), 1);
        }
    }
    setcommandlineparams({});
}
