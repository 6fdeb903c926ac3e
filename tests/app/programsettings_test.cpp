// The program ini: device sections, the save routine's writes, the password and the local set-up file.

#include "app/programsettings.h"
#include "app/tracerfm.h"
#include "app/pages/controlpage.h"
#include "app/pages/importexportpages.h"

#include "common/smalldisk.h"
#include "windowfixture.h"

#include "foundation/cipher.h"
#include "foundation/switches.h"
#include "platform/inifile.h"
#include "common/testsupport.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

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
    ASSERT_TRUE(foldersvalid());
    QDir().mkpath(local);
    const QString folder = root + QStringLiteral("inifolder");
    testsupport::smalldisk disk(folder, 64);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    const QString ini = folder + QLatin1Char('/') + tracerininame;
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
        ASSERT_TRUE(disk.makereadonly());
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

// Every road that saves one value of the settings file on its own, the file's folder read-only, and a
// folder its code page cannot hold: the value is not kept, and the status line and the log say so.
TEST_F(SettingsNotSaved, EveryValueSavedOnItsOwnThatIsNotKeptIsSaid)
{
    ASSERT_TRUE(foldersvalid());
    QDir().mkpath(local);
    const QString folder = root + QStringLiteral("inifolder");
    testsupport::smalldisk disk(folder, 64);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    const QString ini = folder + QLatin1Char('/') + tracerininame;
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
            ASSERT_TRUE(disk.makereadonly());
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
            EXPECT_FALSE(bytesof(ini).contains("folder"));
        }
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
