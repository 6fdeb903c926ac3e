// The program ini: device sections, the save routine's writes, the password and the local set-up file.

#include "app/editors/digitize.h"
#include "app/pages/controlpage.h"
#include "app/pages/importexportpages.h"
#include "app/pages/labsetup.h"
#include "app/pages/measurementspage.h"
#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "windowfixture.h"

#include "foundation/cipher.h"
#include "foundation/switches.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/inifile.h"
#include "common/testsupport.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace
{

class ProgramSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        path = tmp.path() + QStringLiteral("/") + tracerininame;
    }
    void write(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir tmp;
    QString path;
};

TEST(ProgramSettings, DeviceSectionByFormat)
{
    struct row {
        int index;
        const char *port;
        const char *device;
        const char *expected;
    };
    const row rows[] = {
        {0, "1", "", "vcastr1"}, {1, "4", "x", "vcastr4"}, {2, "1", "Lab2", "vcanetLab2"},
        {2, "1", "", ""}, // no device named: no section (the one used last may be another device's)
        {3, "1", "x", "vcausb"},  {4, "2", "", "vcastr2"},
        {5, "7", "x", "vcastr7"}, // "Hoya-USB" or "No device" keep the serial port's section
        {-1, "1", "", "vcastr1"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(devicesection(r.index, QLatin1String(r.port), QLatin1String(r.device)),
                  QLatin1String(r.expected));
    }
}

TEST(ProgramSettings, FormatListOffersHoyaUsbOnlyWhenAsked)
{
    EXPECT_EQ(
        tracerformats(false),
        (QStringList{QStringLiteral("OMA"), QStringLiteral("Nidek"), QStringLiteral("VCA Over Network"),
                     QStringLiteral("VCA Over USB"), QStringLiteral("Hoya"), QStringLiteral("No device")}));
    EXPECT_EQ(tracerformats(true).at(5), QStringLiteral("Hoya-USB"));
    EXPECT_EQ(tracerformats(true).size(), 7);
}

TEST_F(ProgramSettingsTest, DeviceSectionReadsDefaultsAndCodesOnly)
{
    write("[vcastr1]\r\nParity=EVEN Parity\r\nFlow=1\r\nBinary=yes\r\n");
    const platform::IniFile ini(path);
    devicesettings d;
    d.read(ini, QStringLiteral("vcastr1"), QStringLiteral("OMA"));
    EXPECT_EQ(d.parity, 0) << "only codes are understood";
    EXPECT_EQ(d.flow, 1);
    EXPECT_FALSE(d.binary);
    EXPECT_EQ(d.baud, QStringLiteral("9600"));
    EXPECT_EQ(d.data, QStringLiteral("8"));
    EXPECT_EQ(d.stop, QStringLiteral("1"));
    EXPECT_EQ(d.format, QStringLiteral("OMA"));

    devicesettings n;
    n.read(ini, QStringLiteral("vcanetX"), QStringLiteral("VCA Over Network"));
    EXPECT_EQ(n.format, QStringLiteral("VCA Over Network"));
}

TEST_F(ProgramSettingsTest, WriteRoundTripsAndLeavesConfigSetAlone)
{
    write("[Config]\r\nSet=0\r\n[Control]\r\nTolerance=12\r\n");
    settingsupdate u;
    u.formatindex = 2;
    u.section = QStringLiteral("vcanetLab");
    u.netdevices = {QStringLiteral("Lab"), QStringLiteral("User Configured")};
    u.device.baud = QStringLiteral("38400");
    u.device.parity = 1;
    u.device.crc = true;
    u.device.hostname = QStringLiteral("10.0.0.5");
    u.device.port = QStringLiteral("3000");
    u.device.saveasascii = true;
    u.language = QStringLiteral("de");
    u.minjobnolen = QStringLiteral("6");
    u.shapeontrace = false;
    u.digimode = true;
    ASSERT_TRUE(programsettings::write(path, u));

    platform::IniFile ini(path);
    programsettings s;
    s.read(ini, QStringLiteral("Default"));
    EXPECT_FALSE(s.configset) << "a save without configset does not touch [Config] Set";
    EXPECT_EQ(s.lasttimeformat, 2);
    EXPECT_EQ(s.language, QStringLiteral("de"));
    EXPECT_EQ(s.minjobnolen, QStringLiteral("6"));
    EXPECT_FALSE(s.shapeontrace);
    EXPECT_TRUE(s.digimode);
    EXPECT_EQ(s.controltolerance, 12);
    EXPECT_EQ(s.netdevices, (QStringList{QStringLiteral("Lab"), QStringLiteral("User Configured")}));
    EXPECT_EQ(ini.readString(QStringLiteral("NetDevices"), QStringLiteral("Lab"), {}), QStringLiteral("Lab"));
    devicesettings d;
    d.read(ini, QStringLiteral("vcanetLab"), QString());
    // A network device's section keeps no serial line settings and no USB tracer.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("vcanetLab"), QStringLiteral("Baud")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("vcanetLab"), QStringLiteral("Parity")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("vcanetLab"), QStringLiteral("USB")));
    EXPECT_TRUE(d.crc);
    EXPECT_EQ(d.hostname, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(d.port, QStringLiteral("3000"));
    EXPECT_TRUE(d.saveasascii);

    // A serial port's section keeps the line settings and no network address.
    u.formatindex = 0;
    u.section = QStringLiteral("vcastr3");
    ASSERT_TRUE(programsettings::write(path, u));
    devicesettings serial;
    serial.read(platform::IniFile(path), u.section, QString());
    EXPECT_EQ(serial.baud, QStringLiteral("38400"));
    EXPECT_EQ(serial.parity, 1);
    EXPECT_FALSE(platform::IniFile(path).valueExists(u.section, QStringLiteral("Hostname")));
    EXPECT_FALSE(platform::IniFile(path).valueExists(u.section, QStringLiteral("Port")));

    u.configset = true;
    ASSERT_TRUE(programsettings::write(path, u));
    s.read(platform::IniFile(path), QString());
    EXPECT_TRUE(s.configset);
}

// The settings file other tools read keeps its form when the whole set is saved at once: an existing
// key keeps its spelling, a new key goes after its section's last line, a new section at the end, every
// line ends in CR LF.
TEST_F(ProgramSettingsTest, TheSavedSetKeepsTheFilesForm)
{
    write("[Config]\r\nSet=1\r\n\r\n[misc]\r\nDRILLEDIT=0\r\n");
    settingsupdate u;
    u.formatindex = 0;
    u.formatname = formatoma;
    u.language = QStringLiteral("de");
    u.drilledit = true;
    ASSERT_TRUE(programsettings::write(path, u));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("[Config]\r\nSet=1\r\nLanguage=de\r\n\r\n"
                         "[misc]\r\nDRILLEDIT=1\r\nNoSSL=0\r\nShapeOnTrace=1\r\nMinJobNoLen=\r\n"
                         "DigiMode=0\r\n[lasttime]\r\nformat=0\r\nFormatname=OMA\r\n"
                         "[Logging]\r\nFull=0\r\n"));
}

TEST_F(ProgramSettingsTest, NetworkFormatWithoutDeviceWritesNoDeviceKeys)
{
    settingsupdate u;
    u.formatindex = 2;
    ASSERT_TRUE(programsettings::write(path, u));
    const platform::IniFile ini(path);
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("NetDevices")));
    EXPECT_EQ(ini.readSections(), (QStringList{QStringLiteral("lasttime"), QStringLiteral("Logging"),
                                               QStringLiteral("Config"), QStringLiteral("Misc")}));
}

TEST_F(ProgramSettingsTest, DefaultsOfAMissingFile)
{
    programsettings s;
    s.read(platform::IniFile(path), QStringLiteral("Default"));
    EXPECT_EQ(s.defaultport, QStringLiteral("1"));
    EXPECT_TRUE(s.defaultdevice.isEmpty());
    EXPECT_EQ(s.language, QStringLiteral("Default"));
    EXPECT_EQ(s.lasttimeformat, -1);
    EXPECT_FALSE(s.configset);
    EXPECT_TRUE(s.shapeontrace);
    EXPECT_EQ(s.controltolerance, 5);
    EXPECT_EQ(s.fenwrightfolder, QStringLiteral("private/folder/orbilex/"));
    EXPECT_TRUE(s.password.isEmpty()) << "no password is built in";
    EXPECT_FALSE(QFile::exists(path)) << "reading never creates the file";
}

TEST_F(ProgramSettingsTest, StoredPasswordIsDeciphered)
{
    write(("[Data]\r\nPassword=" + encrypttohex(QStringLiteral("Secret7")) + "\r\n").toLatin1());
    EXPECT_EQ(programsettings::readpassword(platform::IniFile(path)), QStringLiteral("Secret7"));
}

TEST_F(ProgramSettingsTest, LocalSetupIsReadAndItsLanguageCleared)
{
    const QString folder = tmp.path() + QStringLiteral("/");
    EXPECT_FALSE(localsetup::read(folder).exists);
    QFile file(folder + localsetupininame);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Folder]\r\nAlt=branch\r\n[Initial]\r\nLanguage=de\r\n");
    file.close();
    localsetup setup = localsetup::read(folder);
    EXPECT_TRUE(setup.exists);
    EXPECT_EQ(setup.alt, QStringLiteral("branch"));
    EXPECT_EQ(setup.initiallanguage, QStringLiteral("de"));
    ASSERT_TRUE(localsetup::clearinitiallanguage(folder));
    setup = localsetup::read(folder);
    EXPECT_TRUE(setup.initiallanguage.isEmpty());
    EXPECT_EQ(setup.alt, QStringLiteral("branch"));
}


// The serial port and the network device used last are kept apart; an older file that kept the
// device's name in defaultport gives the device and the first port.
TEST_F(ProgramSettingsTest, TheLastPortAndTheLastNetworkDeviceAreKeptApart)
{
    write("[orbilex]\r\ndefaultport=9\r\ndefaultdevice=Lab tracer\r\n");
    programsettings s;
    s.read(platform::IniFile(path), QString());
    EXPECT_EQ(s.defaultport, QStringLiteral("9"));
    EXPECT_EQ(s.defaultdevice, QStringLiteral("Lab tracer"));
    write("[orbilex]\r\ndefaultport=Lab tracer\r\n");
    s.read(platform::IniFile(path), QString());
    EXPECT_EQ(s.defaultport, QStringLiteral("1"));
    EXPECT_EQ(s.defaultdevice, QStringLiteral("Lab tracer"));
    // A port written by its name is that port, never a device's name.
    for (const char *name : {"COM9", "com9", " COM9 ", "\\\\.\\COM9"}) {
        SCOPED_TRACE(name);
        write(QByteArray("[orbilex]\r\ndefaultport=") + name + "\r\n");
        programsettings named;
        named.read(platform::IniFile(path), QString());
        EXPECT_EQ(named.defaultport, QStringLiteral("9"));
        EXPECT_TRUE(named.defaultdevice.isEmpty());
    }
}

} // namespace

namespace
{

class SettingsNotSaved : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    // The settings file's folder on a small disk of its own, which a case can make read-only.
    void mountsettingsdisk()
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
        folder = root + QStringLiteral("inifolder");
        disk.emplace(folder, 64);
        ASSERT_TRUE(disk->mounted()) << "cannot mount a small disk: " << disk->error().toStdString();
        ini = folder + QLatin1Char('/') + tracerininame;
    }

    QString folder;
    QString ini;
    std::optional<testsupport::smalldisk> disk;
};

QByteArray bytesof(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The settings file in a folder that became read-only: a box of the Communication or Settings page that
// is clicked is not saved. The status line says so, the box shows again what the file holds, and the
// file is as it was.
TEST_F(SettingsNotSaved, ABoxWhoseSettingCannotBeSavedIsSaidAndShowsWhatTheFileHolds)
{
    ASSERT_NO_FATAL_FAILURE(mountsettingsdisk());
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=1\r\n"
                   "[Misc]\r\nShapeOnTrace=1\r\nDrillEdit=0\r\n[vcastr1]\r\nBinary=1\r\n");
    }
    setcommandlineparams({QStringLiteral("SUPER"), QStringLiteral("INIFOLDER=") + folder});
    {
        TTracerfm w;
        windowfixture::startwindow(w);
        w.RefreshTimer->stop();
        ASSERT_TRUE(disk->makereadonly());
        const QByteArray before = bytesof(ini);
        for (QCheckBox *box :
             {w.DrillEditcb, w.NoSSLcb, w.ShapeOnTracecb, w.DigiModecb, w.Binarycb, w.CRCcb, w.SaveAsAsciicb}) {
            SCOPED_TRACE(box->objectName().toStdString());
            const bool was = box->isChecked();
            w.Statuslbl->clear();
            box->click();
            EXPECT_EQ(box->isChecked(), was);
            EXPECT_TRUE(w.Statuslbl->text().startsWith(QStringLiteral("Settings not saved: ")))
                << w.Statuslbl->text().toStdString();
        }
        EXPECT_TRUE(w.ShapeOnTracecb->isChecked());
        EXPECT_TRUE(w.Binarycb->isChecked());
        EXPECT_EQ(bytesof(ini), before);
    }
    setcommandlineparams({});
}

// Every control of the Settings and Communication pages whose value the save routine writes, changed
// while the settings file cannot be written: the control shows again what the file holds (a combo, an
// edit, a box and the format as well as a tick), it is said, and the link is not started again with the
// value not kept. A value saved with the others (the job number length, full logging) goes back too.
TEST_F(SettingsNotSaved, EveryControlWhoseSettingCannotBeSavedShowsWhatTheFileHolds)
{
    ASSERT_TRUE(foldersvalid());
    QDir().mkpath(local);
    folder = root + QStringLiteral("inifolder");
    ini = folder + QLatin1Char('/') + tracerininame;
    const QByteArray serial =
        "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\nFormatname=OMA\r\n"
        "[orbilex]\r\ndefaultport=1\r\n[Misc]\r\nMinJobNoLen=4\r\n[Logging]\r\nFull=0\r\n"
        "[vcastr1]\r\nBaud=9600\r\nData=8\r\nParity=0\r\nStop=1\r\nFlow=0\r\nFormat=OMA\r\n";
    const QByteArray network =
        "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=2\r\nFormatname=VCA Over Network\r\n"
        "[orbilex]\r\ndefaultport=1\r\ndefaultdevice=User Configured\r\n"
        "[vcanetUser Configured]\r\nHostname=127.0.0.1\r\nPort=1\r\n"
        "Format=VCA Over Network\r\n[NetDevices]\r\nUser Configured=User Configured\r\n";
    // Picks an entry of a combo as the user does.
    const auto pick = [](QComboBox *combo, const char *entry) {
        const int at = combo->findText(QLatin1String(entry));
        ASSERT_GE(at, 0) << entry;
        combo->setCurrentIndex(at);
        emit combo->activated(at);
    };
    const auto type = [](QLineEdit *edit, const char *text) {
        edit->setText(QLatin1String(text));
        emit edit->editingFinished();
    };
    const struct {
        const char *name;
        const QByteArray *file;
        std::function<void(TTracerfm &)> road;
        std::function<QString(TTracerfm &)> shown;
        const char *held; // what the file holds, shown again
    } rows[] = {
        {"speed", &serial, [&](TTracerfm &w) { pick(w.Speedcb, "19200"); },
         [](TTracerfm &w) { return w.Speedcb->currentText(); }, "9600"},
        {"data bits", &serial, [&](TTracerfm &w) { pick(w.Datacb, "7"); },
         [](TTracerfm &w) { return w.Datacb->currentText(); }, "8"},
        {"parity", &serial, [&](TTracerfm &w) { pick(w.Paritycb, "EVEN Parity"); },
         [](TTracerfm &w) { return w.Paritycb->currentText(); }, "NO Parity"},
        {"stop bits", &serial, [&](TTracerfm &w) { pick(w.Stopcb, "2"); },
         [](TTracerfm &w) { return w.Stopcb->currentText(); }, "1"},
        {"flow", &serial, [&](TTracerfm &w) { pick(w.Flowcb, "Xon/Xoff"); },
         [](TTracerfm &w) { return w.Flowcb->currentText(); }, "Hardware"},
        {"format", &serial, [&](TTracerfm &w) { pick(w.Formatcb, "Nidek"); },
         [](TTracerfm &w) { return w.Formatcb->currentText(); }, "OMA"},
        {"job number length, saved with a box", &serial,
         [](TTracerfm &w) {
             w.MinJobNoLened->setText(QStringLiteral("9"));
             w.DrillEditcb->click();
         },
         [](TTracerfm &w) { return w.MinJobNoLened->text(); }, "4"},
        {"full logging, saved with a combo", &serial,
         [&](TTracerfm &w) {
             w.Fullloggingcb->setChecked(true);
             pick(w.Datacb, "7");
         },
         [](TTracerfm &w) { return QString::number(w.Fullloggingcb->isChecked()); }, "0"},
        {"the network device's address", &network, [&](TTracerfm &w) { type(w.HostEd, "10.1.2.3"); },
         [](TTracerfm &w) { return w.HostEd->text(); }, "127.0.0.1"},
        {"the network device's port", &network, [&](TTracerfm &w) { type(w.PortEd, "6000"); },
         [](TTracerfm &w) { return w.PortEd->text(); }, "1"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        testsupport::smalldisk rowdisk(folder, 64);
        ASSERT_TRUE(rowdisk.mounted()) << "cannot mount a small disk: " << rowdisk.error().toStdString();
        {
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*r.file);
        }
        setcommandlineparams({QStringLiteral("SUPER"), QStringLiteral("INIFOLDER=") + folder});
        TTracerfm w;
        windowfixture::startwindow(w);
        w.RefreshTimer->stop();
        w.discoveryport = -1;
        ASSERT_EQ(r.shown(w), QLatin1String(r.held)) << "the start shows what the file holds";
        ASSERT_TRUE(rowdisk.makereadonly());
        const QByteArray before = bytesof(ini);
        const QString logged = w.Logmemo->toPlainText();
        w.Statuslbl->clear();
        r.road(w);
        EXPECT_EQ(r.shown(w), QLatin1String(r.held));
        EXPECT_TRUE(w.Statuslbl->text().startsWith(QStringLiteral("Settings not saved: ")))
            << w.Statuslbl->text().toStdString();
        EXPECT_FALSE(w.Logmemo->toPlainText()
                         .mid(logged.size())
                         .contains(QStringLiteral("Settings changed: the link is started again")));
        EXPECT_EQ(bytesof(ini), before);
        if (w.Stopbtn->isEnabled())
            w.StopbtnClick();
        w.close();
    }
    setcommandlineparams({});
}

// Every road that saves one value of the settings file on its own, the file's folder read-only, and a
// folder its code page cannot hold: the value is not kept, and the status line and the log say so.
TEST_F(SettingsNotSaved, EveryValueSavedOnItsOwnThatIsNotKeptIsSaid)
{
    ASSERT_NO_FATAL_FAILURE(mountsettingsdisk());
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=1\r\n");
    }
    const QString wide = root + QStringLiteral("\u03A9folder");
    const QString plain = root + QStringLiteral("plainfolder");
    QDir().mkpath(wide);
    QDir().mkpath(plain);
    const QString replay = root + QStringLiteral("replay.log");
    {
        QFile file(replay);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    setcommandlineparams({QStringLiteral("SUPER"), QStringLiteral("Tolerance"), QStringLiteral("INIFOLDER=") + folder,
                          QStringLiteral("SIMUL=") + replay});
    TTracerfm w;
    windowfixture::startwindow(w);
    w.RefreshTimer->stop();
    const struct {
        const char *name;
        bool readonly;
        std::function<void()> road;
    } rows[] = {
        {"the import folder scanned, a name the code page cannot hold", false,
         [&] {
             w.ImportFolderEd->setText(wide);
             w.Importpage->ImportScanbtnClick();
         }},
        {"the export folder, a name the code page cannot hold", false,
         [&] {
             w.ExportFolderEd->setText(wide);
             w.Exportpage->ExportBtnClick();
         }},
        {"the import folder scanned", true,
         [&] {
             w.ImportFolderEd->setText(plain);
             w.Importpage->ImportScanbtnClick();
         }},
        {"the export folder", true,
         [&] {
             w.ExportFolderEd->setText(plain);
             w.Exportpage->ExportBtnClick();
         }},
        {"the control tolerance", true,
         [&] {
             w.ControlToleranceEd->setText(QStringLiteral("0.10"));
             w.Controlpage->ControlToleranceedExit();
         }},
        {"the serial port chosen", true,
         [&] {
             w.Portcb->addItem(QStringLiteral("7"));
             w.Portcb->setCurrentText(QStringLiteral("7"));
             w.PortcbClick();
         }},
        {"the replay started", true, [&] { w.SimulbtnClick(); }},
    };
    bool readonly = false;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.readonly && !readonly) {
            ASSERT_TRUE(disk->makereadonly());
            readonly = true;
        }
        const QByteArray before = bytesof(ini);
        w.Statuslbl->clear();
        const QString logged = w.Logmemo->toPlainText();
        r.road();
        const QString said = w.Statuslbl->text();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Settings not saved: the settings file "))) << said.toStdString();
        EXPECT_TRUE(w.Logmemo->toPlainText().mid(logged.size()).contains(said)) << said.toStdString();
        // A read-only file keeps every byte; the name refused leaves the other keys of its road.
        if (r.readonly) {
            EXPECT_EQ(bytesof(ini), before);
        } else {
            // The file names folders of the run's own, whose path may hold any word.
            EXPECT_FALSE(testsupport::withoutfolders(QString::fromLocal8Bit(bytesof(ini))).contains(QLatin1String("folder")));
        }
        if (w.Stopbtn->isEnabled())
            w.StopbtnClick();
    }
    setcommandlineparams({});
}

// Every control whose value is saved on its own, changed through its own road while the settings file's
// folder is read-only: it is said, and the control shows again what the file holds, so that what is
// shown is what the program goes on with. The measuring device alone stays as chosen (the Measurements
// page goes on with it until another is chosen): "Manual" put back would leave nothing to type into.
TEST_F(SettingsNotSaved, EveryControlSavedOnItsOwnShowsWhatTheFileHoldsWhenItIsNotKept)
{
    ASSERT_NO_FATAL_FAILURE(mountsettingsdisk());
    const QString kept = root + QStringLiteral("keptfolder");
    const QString other = root + QStringLiteral("otherfolder");
    QDir().mkpath(kept);
    QDir().mkpath(other);
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n"
                    "[orbilex]\r\ndefaultport=1\r\ndefaultdevice=Lab tracer\r\n"
                    "[NetDevices]\r\nLab tracer=Lab tracer\r\n[Import]\r\nFolder=" + kept +
                    "\r\nExt=oma\r\n[Export]\r\nFolder=" + kept +
                    "\r\n[Control]\r\nTolerance=7\r\n[Measurements]\r\nDefaultdevice=0\r\n"
                    "[Measurement]\r\nVisioffice=" + kept + "\r\n")
                       .toUtf8());
    }
    setcommandlineparams({QStringLiteral("SUPER"), QStringLiteral("Tolerance"), QStringLiteral("INIFOLDER=") + folder});
    TTracerfm w;
    windowfixture::startwindow(w);
    w.RefreshTimer->stop();
    w.discoveryport = -1;
    // No box is asked: the status line and the log say it.
    scripteddialogs dialogs;
    const auto pick = [](QComboBox *combo, const QString &entry) {
        if (combo->findText(entry) < 0)
            combo->addItem(entry);
        const int at = combo->findText(entry);
        combo->setCurrentIndex(at);
        emit combo->activated(at);
    };
    const auto type = [](QLineEdit *edit, const QString &text) {
        edit->setText(text);
        emit edit->editingFinished();
    };
    const struct {
        const char *name;
        std::function<void()> road;
        std::function<QString()> shown;
        QString held;
    } rows[] = {
        {"the serial port", [&] { pick(w.Portcb, QStringLiteral("7")); },
         [&] { return w.Portcb->currentText(); }, QStringLiteral("1")},
        {"the network device", [&] { pick(w.IpCb, QStringLiteral("Other tracer")); },
         [&] { return w.IpCb->currentText(); }, QStringLiteral("Lab tracer")},
        {"the import folder, scanned",
         [&] {
             w.ImportFolderEd->setText(other);
             w.Importpage->ImportScanbtn->click();
         },
         [&] { return w.ImportFolderEd->text(); }, kept},
        {"the import extension, scanned",
         [&] {
             w.ImportExtEd->setText(QStringLiteral("txt"));
             w.Importpage->ImportScanbtn->click();
         },
         [&] { return w.ImportExtEd->text(); }, QStringLiteral("oma")},
        {"the export folder, exported to",
         [&] {
             w.ExportFolderEd->setText(other);
             w.Exportpage->ExportBtn->setEnabled(true);
             w.Exportpage->ExportBtn->click();
         },
         [&] { return w.ExportFolderEd->text(); }, kept},
        {"the control tolerance", [&] { type(w.ControlToleranceEd, QStringLiteral("0.10")); },
         [&] { return w.ControlToleranceEd->text(); }, QStringLiteral("0.07")},
        {"the measuring device's location", [&] { type(w.Measurementspage->Measurementlocationed, other); },
         [&] { return w.Measurementspage->Measurementlocationed->text(); }, kept},
        // The device chosen is the page's until another is chosen, whatever the file keeps: "Manual"
        // shows its panel for a measurement to be typed.
        {"the measuring device",
         [&] { pick(w.Measurementspage->Measurementdevicecb, QStringLiteral("Manual")); },
         [&] {
             return w.Measurementspage->Measurementdevicecb->currentText() +
                    (w.Measurementspage->ManualMeasurementdevice &&
                             w.Measurementspage->Measurementdetailspnl->isVisibleTo(w.Measurementspage)
                         ? QStringLiteral(", panel shown")
                         : QString());
         },
         QStringLiteral("Manual, panel shown")},
    };
    for (const auto &r : rows) {
        if (r.name != std::string("the measuring device")) {
            ASSERT_EQ(r.shown(), r.held) << r.name << ": the start shows what the file holds";
        }
    }
    ASSERT_EQ(w.Measurementspage->Measurementdevicecb->currentText(), QStringLiteral("Visioffice"));
    ASSERT_TRUE(disk->makereadonly());
    const QByteArray before = bytesof(ini);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        w.Statuslbl->clear();
        const QString logged = w.Logmemo->toPlainText();
        r.road();
        EXPECT_EQ(r.shown(), r.held);
        EXPECT_TRUE(w.Logmemo->toPlainText().mid(logged.size()).contains(QStringLiteral("Settings not saved: the settings file ")));
        EXPECT_EQ(bytesof(ini), before);
        EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions().constLast().message.toStdString();
        dialogs.clear();
        if (w.Stopbtn->isEnabled())
            w.StopbtnClick();
    }
    setcommandlineparams({});
}

// The main window writes the program ini through the routine that says a value not kept, the save
// routine of the communication page, or a routine of its own that says it (the port's device, the
// language). A write beside them would fail in silence.
TEST(ProgramSettingsSources, EveryWriteOfTheProgramIniGoesThroughARoutineThatSaysIt)
{
    const QRegularExpression write(QStringLiteral(
        "(\\bopenini\\s*\\(\\s*\\)|\\b\\w+)\\s*(->|\\.)\\s*(writeString|writeInteger|writeBool|writeFloat|"
        "deleteKey|eraseSection)\\s*\\("));
    for (const char *shape : {"openini()->writeString(a, b, c);", "ini->writeInteger(a, b, 1);",
                              "ini.writeBool(a, b, true);", "openini() -> eraseSection(s);"})
        ASSERT_TRUE(write.match(QLatin1String(shape)).hasMatch()) << shape;
    const QStringList allowed{
        QStringLiteral("TTracerfm::saveprogramsetting"),
        QStringLiteral("TTracerfm::saveserialdevice"),    // Device= and Adapter=, said when not kept
        QStringLiteral("TTracerfm::LangcbExit"),          // the language, said when not kept
        QStringLiteral("TTracerfm::NetworkRefreshBtnClick"), // erases, then saves through Updatesettings
        QStringLiteral("TTracerfm::savelabcorrections"),  // a laboratory's file, not the program ini
        QStringLiteral("TTracerfm::Uploadcontroldata"),   // a laboratory's control day, said when not kept
    };
    QStringList around;
    const int files = testsupport::scansources(QStringLiteral("app"), {QStringLiteral("tracerfm*.cpp")},
                                               [&](const testsupport::tsourceline &s) {
        if (write.match(s.line).hasMatch() && !allowed.contains(s.function))
            around << s.file + QLatin1Char(':') + QString::number(s.number) + QStringLiteral(" (") + s.function +
                          QStringLiteral("): ") + s.line.trimmed();
    });
    EXPECT_GE(files, 8) << "the main window's sources were not found";
    EXPECT_TRUE(around.isEmpty()) << "a write of the program ini beside its routines:\n"
                                  << around.join(QLatin1Char('\n')).toStdString();
}

// Every value saved on its own passes the routine that shows its control again as the file holds it
// when the file does not keep it; only a value no control shows passes none. A control saved with no
// such routine would go on showing a value the file does not hold.
TEST(ProgramSettingsSources, EveryControlSavedOnItsOwnIsShownAgainWhenItsValueIsNotKept)
{
    const QRegularExpression call(QStringLiteral("\\b(saveprogramsetting|writeini|savetolerance)\\s*\\("));
    // The last argument of the call that begins at from ("(" at from), or a null string.
    const auto lastargument = [](const QString &text, qsizetype from) {
        int depth = 0;
        qsizetype argstart = from + 1;
        for (qsizetype i = from; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
                if (--depth == 0)
                    return text.mid(argstart, i - argstart).trimmed();
            } else if (c == QLatin1Char(',') && depth == 1) {
                argstart = i + 1;
            }
        }
        return QString();
    };
    ASSERT_EQ(lastargument(QStringLiteral("f(a, g(b, c), [&] { h(d, e); })"), 1), QStringLiteral("[&] { h(d, e); }"));
    ASSERT_EQ(lastargument(QStringLiteral("f(a, b,\n  nullptr);"), 1), QStringLiteral("nullptr"));
    // The values no control shows: the replay's file, the archive chosen last and the laboratories
    // uploaded to last.
    const QStringList nocontrol{QStringLiteral("TTracerfm::SimulbtnClick"),
                                QStringLiteral("TTracerfm::ArchivebtnClick"),
                                QStringLiteral("TTracerfm::UploadbtnClick"),
                                QStringLiteral("TMeasurementspage::DoUploadmeasurementsbtnClick"),
                                QStringLiteral("TMeasurementspage::Writemeasurementsconfig")};
    QStringList around;
    int calls = 0;
    const int files = testsupport::scansources(QStringLiteral("app"), {QStringLiteral("*.cpp")},
                                               [&](const testsupport::tsourceline &s) {
        const QRegularExpressionMatch m = call.match(s.line);
        const QString trimmed = s.line.trimmed();
        // The routine's own definition, and the services that pass a call on, are no caller.
        if (!m.hasMatch() || trimmed.startsWith(QLatin1String("//")) ||
            trimmed.startsWith(QLatin1String("bool TTracerfm::saveprogramsetting")) ||
            trimmed.startsWith(QLatin1String("bool saveshown")) ||
            trimmed.contains(QRegularExpression(QStringLiteral("\\.(writeini|savetolerance)\\s*=\\s*\\["))))
            return;
        qsizetype offset = 0;
        for (int n = 1; n < s.number; ++n)
            offset = s.text.indexOf(QLatin1Char('\n'), offset) + 1;
        const QString last = lastargument(s.text, offset + m.capturedEnd() - 1);
        ++calls;
        if (last == QLatin1String("nullptr") ? !nocontrol.contains(s.function) : last.isEmpty())
            around << s.file + QLatin1Char(':') + QString::number(s.number) + QStringLiteral(" (") + s.function +
                          QStringLiteral("): ") + trimmed;
    });
    EXPECT_GE(files, 20) << "the program's sources were not found";
    EXPECT_GE(calls, 10) << "the saves of one value were not found";
    EXPECT_TRUE(around.isEmpty()) << "a value saved on its own whose control is not shown again:\n"
                                  << around.join(QLatin1Char('\n')).toStdString();
}

namespace
{

// Two whole sets of the program's settings, every value of the second other than the first's.
settingsupdate programset(bool second)
{
    settingsupdate u;
    u.formatindex = second ? 1 : 0;
    u.formatname = second ? formatnidek : formatoma;
    u.section = QStringLiteral("vcastr3");
    u.device.baud = second ? QStringLiteral("19200") : QStringLiteral("9600");
    u.device.data = second ? QStringLiteral("7") : QStringLiteral("8");
    u.device.parity = second ? 2 : 0;
    u.device.stop = second ? QStringLiteral("2") : QStringLiteral("1");
    u.device.flow = second ? 1 : 0;
    u.device.format = u.formatname;
    u.device.binary = second;
    u.device.crc = second;
    u.device.usb = second ? QStringLiteral("usb-b") : QStringLiteral("usb-a");
    u.device.saveasascii = second;
    u.fulllogging = second;
    u.language = second ? QStringLiteral("fr") : QStringLiteral("de");
    u.drilledit = second;
    u.nossl = second;
    u.shapeontrace = !second;
    u.minjobnolen = second ? QStringLiteral("6") : QStringLiteral("3");
    u.digimode = second;
    return u;
}

// Two whole sets of a laboratory's values, every value of the second other than the first's.
tlabsetupdata labset(bool second)
{
    tlabsetupdata d;
    d.labid = QStringLiteral("LABK");
    d.name = second ? QStringLiteral("Second Lab") : QStringLiteral("First Lab");
    d.site = second ? QStringLiteral("ftp.second.invalid") : QStringLiteral("ftp.first.invalid");
    d.username = second ? QStringLiteral("user-b") : QStringLiteral("user-a");
    d.ftppassword = second ? QStringLiteral("pw-b") : QStringLiteral("pw-a");
    d.tracefolder = second ? QStringLiteral("traces-b") : QStringLiteral("traces-a");
    d.measurementsfolder = second ? QStringLiteral("meas-b") : QStringLiteral("meas-a");
    d.website = second ? QStringLiteral("https://b.invalid") : QStringLiteral("https://a.invalid");
    d.controlshape = !second;
    d.php = !second;
    d.nidek = second;
    d.singlefolder = second;
    d.measurements = second;
    d.forceascii = second;
    d.passive = second;
    d.applycorrection = second;
    d.accounts = second ? QStringLiteral("200") : QStringLiteral("100");
    d.accountpasswords = second ? QStringLiteral("ap-b") : QStringLiteral("ap-a");
    d.plastic = second ? QStringLiteral("0.20") : QStringLiteral("0.10");
    d.metal = second ? QStringLiteral("0.40") : QStringLiteral("0.30");
    d.rimless = second ? QStringLiteral("0.60") : QStringLiteral("0.50");
    d.supra = second ? QStringLiteral("0.80") : QStringLiteral("0.70");
    d.fullrim = second ? QStringLiteral("1.00") : QStringLiteral("0.90");
    d.pattern = second ? QStringLiteral("1.20") : QStringLiteral("1.10");
    return d;
}

// What a file holds, as the program reads it back: the program's settings, or the laboratory's values
// and its account's password.
QStringList programheld(const QString &ini)
{
    const platform::IniFile file(ini);
    programsettings s;
    s.read(file, QString());
    devicesettings d;
    d.read(file, QStringLiteral("vcastr3"), QString());
    return {QString::number(s.lasttimeformat),
            s.lasttimeformatname,
            d.baud,
            d.data,
            QString::number(d.parity),
            d.stop,
            QString::number(d.flow),
            d.format,
            QString::number(d.binary),
            QString::number(d.crc),
            d.usb,
            QString::number(d.saveasascii),
            QString::number(programsettings::readfulllogging(file, false)),
            s.language,
            QString::number(s.drilledit),
            QString::number(s.nossl),
            QString::number(s.shapeontrace),
            s.minjobnolen,
            QString::number(s.digimode)};
}

QStringList labheld(const QString &folder)
{
    const tlabsetupdata d = readlabsetup(folder, QStringLiteral("LABK"));
    const platform::IniFile file(labsetupfile(folder, QStringLiteral("LABK")));
    QString accountpassword = file.readString(d.accounts, QStringLiteral("Password"), QString());
    accountpassword = accountpassword.isEmpty() ? QString() : decryptfromhex(accountpassword);
    return {d.name,
            d.site,
            d.username,
            d.ftppassword,
            d.tracefolder,
            d.measurementsfolder,
            d.website,
            QString::number(d.controlshape),
            QString::number(d.php),
            QString::number(d.nidek),
            QString::number(d.singlefolder),
            QString::number(d.measurements),
            QString::number(d.forceascii),
            QString::number(d.passive),
            QString::number(d.applycorrection),
            d.accounts,
            d.accountpasswords,
            accountpassword,
            d.plastic,
            d.metal,
            d.rimless,
            d.supra,
            d.fullrim,
            d.pattern};
}

// A serial port's device and its adapter as the file holds them.
QStringList portdeviceheld(const QString &ini)
{
    const platform::IniFile file(ini);
    return {file.readString(QStringLiteral("vcastr3"), QStringLiteral("Device"), QString()),
            file.readString(QStringLiteral("vcastr3"), QStringLiteral("Adapter"), QString())};
}

// The digitizer's screen scale, X and Y, as the file holds them.
QStringList scaleheld(const QString &ini)
{
    const platform::IniFile file(ini);
    return {QString::number(file.readFloat(QStringLiteral("Scaling"), QStringLiteral("X"), 0.0)),
            QString::number(file.readFloat(QStringLiteral("Scaling"), QStringLiteral("Y"), 0.0))};
}

// The save of the second set, in a process of its own: "program <ini>", "lab <folder>" (Lab set up's
// Save), "accounts <folder>" (the account editor's), "scale <ini>" (the digitizer's calibration) or
// "port <ini>" (a serial port set to its device and adapter: the tracer's pin and the Port question's Yes).
int settingssaver(const QString &argument)
{
    const QString kind = argument.section(QLatin1Char(' '), 0, 0);
    const QString path = argument.section(QLatin1Char(' '), 1);
    if (kind == QLatin1String("program"))
        return programsettings::write(path, programset(true)) ? 0 : 2;
    if (kind == QLatin1String("scale"))
        return tdigitizer::savescaling(path, 2.5, 3.5) ? 0 : 2;
    if (kind == QLatin1String("port"))
        return writeportdevice(path, QStringLiteral("vcastr3"), QStringLiteral("/dev/ttyUSB1"),
                               QStringLiteral("0403:6001:B2"))
                   ? 0
                   : 2;
    const tlabsetupdata second = labset(true);
    if (kind == QLatin1String("accounts"))
        return writelabaccounts(path, second.labid, second.accounts, second.accountpasswords, second.passive,
                                second.applycorrection, true)
                   ? 0
                   : 2;
    return writelabsetup(path, second).errors.isEmpty() ? 0 : 2;
}
const bool settingssaverregistered = testsupport::registerChild("settingssaver", settingssaver);

} // namespace

// The save of the program's settings, of a laboratory and of its accounts, the digitizer's scale and a
// serial port's device with its adapter, killed at each of their renames: the file holds the whole set before
// or the whole set after, never some values of each.
TEST(SettingsKilled, ASaveKilledAtAnyRenameLeavesTheWholeSetBeforeOrAfter)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *kind;
        std::function<void(const QString &)> writefirst;
        std::function<QString(const QString &)> target; // the path the saver is given
        std::function<QStringList(const QString &)> held;
    } rows[] = {
        {"program",
         [](const QString &at) {
             QDir().mkpath(at);
             ASSERT_TRUE(
                 programsettings::write(at + QStringLiteral("/Quarendeltracer.ini"), programset(false)));
         },
         [](const QString &at) { return at + QStringLiteral("/Quarendeltracer.ini"); },
         [](const QString &at) { return programheld(at + QStringLiteral("/Quarendeltracer.ini")); }},
        {"lab",
         [](const QString &at) {
             QDir().mkpath(at);
             ASSERT_TRUE(writelabsetup(at + QLatin1Char('/'), labset(false)).errors.isEmpty());
         },
         [](const QString &at) { return at + QLatin1Char('/'); },
         [](const QString &at) { return labheld(at + QLatin1Char('/')); }},
        {"accounts",
         [](const QString &at) {
             QDir().mkpath(at);
             ASSERT_TRUE(writelabsetup(at + QLatin1Char('/'), labset(false)).errors.isEmpty());
         },
         [](const QString &at) { return at + QLatin1Char('/'); },
         [](const QString &at) { return labheld(at + QLatin1Char('/')); }},
        {"scale",
         [](const QString &at) {
             QDir().mkpath(at);
             ASSERT_TRUE(tdigitizer::savescaling(at + QStringLiteral("/Morlaxen.ini"), 1.5, 0.5));
         },
         [](const QString &at) { return at + QStringLiteral("/Morlaxen.ini"); },
         [](const QString &at) { return scaleheld(at + QStringLiteral("/Morlaxen.ini")); }},
        {"port",
         [](const QString &at) {
             QDir().mkpath(at);
             const QString ini = at + QStringLiteral("/Quarendeltracer.ini");
             ASSERT_TRUE(programsettings::write(ini, programset(false)));
             ASSERT_TRUE(writeportdevice(ini, QStringLiteral("vcastr3"), QStringLiteral("/dev/ttyUSB0"),
                                         QStringLiteral("0403:6001:A1")));
         },
         [](const QString &at) { return at + QStringLiteral("/Quarendeltracer.ini"); },
         [](const QString &at) { return portdeviceheld(at + QStringLiteral("/Quarendeltracer.ini")); }},
    };
    for (const auto &row : rows) {
        // The sets as the program reads them back after a save left alone.
        const QString whole = dir.path() + QStringLiteral("/%1-whole").arg(QLatin1String(row.kind));
        ASSERT_NO_FATAL_FAILURE(row.writefirst(whole));
        const QStringList before = row.held(whole);
        {
            QProcess child;
            testsupport::startChild(child, "settingssaver",
                                    QLatin1String(row.kind) + ' ' + row.target(whole));
            ASSERT_TRUE(child.waitForFinished(60000));
            ASSERT_EQ(child.exitCode(), 0);
        }
        const QStringList after = row.held(whole);
        ASSERT_NE(before, after);
        for (const QString &call :
             {QStringLiteral("rename"), QStringLiteral("renameat"), QStringLiteral("renameat2")}) {
            for (int n = 1; n <= 60; ++n) {
                SCOPED_TRACE(
                    QStringLiteral("%1, %2 #%3").arg(QLatin1String(row.kind), call).arg(n).toStdString());
                const QString at =
                    dir.path() + QStringLiteral("/%1-%2-%3").arg(QLatin1String(row.kind), call).arg(n);
                ASSERT_NO_FATAL_FAILURE(row.writefirst(at));
                QProcess child;
                testsupport::startChild(
                    child, "settingssaver", QLatin1String(row.kind) + ' ' + row.target(at),
                    {QStringLiteral("/usr/bin/env"), QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
                     QStringLiteral("/usr/bin/strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                     QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                     QStringLiteral("trace=") + call, QStringLiteral("-e"),
                     QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call).arg(n)});
                ASSERT_TRUE(child.waitForFinished(60000));
                const bool ended = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
                const QStringList held = row.held(at);
                EXPECT_TRUE(held == before || held == after) << held.join(QLatin1Char('|')).toStdString();
                // Past the last rename the save ends on its own.
                if (ended)
                    break;
            }
        }
    }
}
