// The switch LANG= chooses the language of one run: no road of the main window saves it as the user's.

#include "app/programsettings.h"
#include "app/tracerfm.h"
#include "common/smalldisk.h"
#include "windowfixture.h"

#include "foundation/fileroutines.h"
#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/scripteddialogs.h"
#include "foundation/ui/langfile.h"
#include "platform/inifile.h"
#include "tracerlink/serialtransport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{

class LanguageSwitch : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        ASSERT_TRUE(QDir().mkpath(local));
        const QString langs = root + QStringLiteral("program/lang_files/");
        ASSERT_TRUE(QDir().mkpath(langs));
        for (const char *code : {"fr", "it"})
            ASSERT_TRUE(writebytestofile("\xEF\xBB\xBF",
                                         langs + QLatin1String(code) + QStringLiteral("_orbilex.lang")));
    }
    QString inipath() const { return local + tracerininame; }
    QString savedlanguage() const
    {
        return platform::IniFile(inipath()).readString(QStringLiteral("Config"), QStringLiteral("Language"),
                                                       QStringLiteral("<none>"));
    }
};

// Every road that saves the settings, with the switch's language over each saved language: the saved
// one stays; a language picked in the combo is still saved.
TEST_F(LanguageSwitch, TheSwitchsLanguageIsNeverSaved)
{
    enum class troad { close, leavecombo, savesettings, pickit };
    const struct {
        const char *name;
        troad road;
    } roads[] = {{"Close", troad::close},
                 {"the combo left as it is", troad::leavecombo},
                 {"a setting saved at once", troad::savesettings},
                 {"another language picked", troad::pickit}};
    const char *saved[] = {"Default", "it"};
    for (const auto &road : roads) {
        for (const char *before : saved) {
            SCOPED_TRACE(std::string(road.name) + ", saved " + before);
            const QByteArray ini = QByteArray("[Config]\r\nSet=1\r\nLanguage=") + before + "\r\n";
            ASSERT_TRUE(writebytestofile(ini + "[lasttime]\r\nformat=0\r\n", inipath()));
            setcommandlineparams({QStringLiteral("LANG=fr")});
            auto w = std::make_unique<TTracerfm>();
            ASSERT_TRUE(windowfixture::startwindow(*w));
            ASSERT_EQ(w->Langcb->currentText(), QStringLiteral("fr"));
            switch (road.road) {
            case troad::close:
                break;
            case troad::leavecombo:
                w->LangcbExit();
                break;
            case troad::savesettings:
                w->NoSSLcb->click();
                break;
            case troad::pickit:
                w->Langcb->setCurrentText(QStringLiteral("it"));
                w->LangcbExit();
                break;
            }
            w->close();
            w.reset();
            EXPECT_EQ(savedlanguage(),
                      road.road == troad::pickit ? QStringLiteral("it") : QLatin1String(before));
            setcommandlineparams({});
        }
    }
}

// A language file's captions of the Traces page's list and its texts for the serial link's failures, with
// the system's reason, are shown in the program's language: a device that is not there, a file that is
// no serial port, and a device that fails its opening. A new language file (CREATE) records the list's captions.
TEST_F(LanguageSwitch, TheTraceListAndTheSerialLinksFailuresAreInTheProgramsLanguage)
{
    const auto message = [](const char *english, const char *translated) {
        return "message_" + langmessagekey(QLatin1String(english)).toUtf8() + '=' + translated + "\r\n";
    };
    const QByteArray file =
        "\xEF\xBB\xBF"
        "listview_ListView1=xx Filename|xx Trace Reference|xx Date/Time|xx DBL / Note|xx Uploaded\r\n" +
        message("Cannot open %1: %2", "xx cannot open %1: %2") +
        message("%1 is no serial port: %2", "xx %1 no serial port: %2") +
        message("File not found", "xx not found") + message("Inappropriate ioctl for device", "xx no terminal") +
        message("Input/output error", "xx i/o");
    ASSERT_TRUE(writebytestofile(file, root + QStringLiteral("program/lang_files/xx_orbilex.lang")));
    ASSERT_TRUE(writebytestofile("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n", inipath()));
    setcommandlineparams({QStringLiteral("LANG=xx")});
    auto w = std::make_unique<TTracerfm>();
    ASSERT_TRUE(windowfixture::startwindow(*w));
    QStringList headers;
    for (int i = 0; i < w->ListView1->columnCount(); ++i)
        headers << w->ListView1->headerItem()->text(i);
    EXPECT_EQ(headers, (QStringList{"xx Filename", "xx Trace Reference", "xx Date/Time", "xx DBL / Note",
                                    "xx Uploaded"}));

    const QString missing = root + QStringLiteral("nodevice");
    const QString notatty = root + QStringLiteral("notatty");
    ASSERT_TRUE(writebytestofile("x", notatty));
    // A pseudo-terminal not yet unlocked refuses its opening with an input/output error.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    const QString locked = QString::fromLocal8Bit(::ptsname(master));
    const struct {
        QString device, said;
    } rows[] = {
        {missing, QStringLiteral("xx cannot open ") + missing + QStringLiteral(": xx not found")},
        {notatty, QStringLiteral("xx ") + notatty + QStringLiteral(" no serial port: xx no terminal")},
        {locked, QStringLiteral("xx cannot open ") + locked + QStringLiteral(": xx i/o")}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.device.toStdString());
        tqvlserial port;
        port.chosendevice = row.device;
        EXPECT_FALSE(port.initserial(1, 16384, 9600, 0, 8, 1, false, true));
        EXPECT_EQ(port.Errormessage(), row.said);
    }
    ::close(master);
    w->close();
    w.reset();

    // A new language file records the list's captions, to be translated.
    setcommandlineparams({QStringLiteral("CREATE"), QStringLiteral("LANG=yy")});
    w = std::make_unique<TTracerfm>();
    ASSERT_TRUE(windowfixture::startwindow(*w));
    w->close();
    w.reset();
    const QStringList recorded =
        QString::fromUtf8(loadfilebytes(root + QStringLiteral("program/lang_files/yy_orbilex.lang")))
            .split(QStringLiteral("\r\n"));
    EXPECT_TRUE(recorded.contains(
        QStringLiteral("listview_ListView1=Filename|Trace Reference|Date/Time|DBL / Note|Uploaded")));
    setcommandlineparams({});
}

} // namespace

// A language picked that the settings file does not keep (its folder read-only, or a name its code page
// cannot hold) is said, and the program stays open in the language it shows: closing would promise the
// language at the next start, which then opens in the old one again.
TEST_F(LanguageSwitch, ALanguageThatCannotBeSavedIsSaidAndTheProgramStays)
{
    const QString langs = root + QStringLiteral("program/lang_files/");
    ASSERT_TRUE(writebytestofile("\xEF\xBB\xBF", langs + QStringLiteral("\u0395\u03BB_orbilex.lang")));
    const QString folder = root + QStringLiteral("inifolder");
    testsupport::smalldisk disk(folder, 64);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    const QString ini = folder + QLatin1Char('/') + tracerininame;
    const QByteArray bytes = "[Config]\r\nSet=1\r\nLanguage=it\r\n[lasttime]\r\nformat=-1\r\n";
    ASSERT_TRUE(writebytestofile(bytes, ini));
    const struct {
        const char *name;
        QString picked;
        bool readonly;
    } rows[] = {
        {"a name the code page cannot hold", QStringLiteral("\u0395\u03BB"), false},
        {"the settings folder read-only", QStringLiteral("fr"), true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.readonly) {
            ASSERT_TRUE(disk.makereadonly());
        }
        setcommandlineparams({QStringLiteral("INIFOLDER=") + folder});
        scripteddialogs dialogs;
        auto w = std::make_unique<TTracerfm>();
        ASSERT_TRUE(windowfixture::startwindow(*w));
        ASSERT_EQ(w->Langcb->currentText(), QStringLiteral("it"));
        ASSERT_GE(w->Langcb->findText(r.picked), 0);
        dialogs.answer(mrok);
        w->Langcb->setCurrentText(r.picked);
        w->LangcbExit();
        EXPECT_FALSE(w->closedbylanguage);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->Langcb->currentText(), QStringLiteral("it"));
        EXPECT_EQ(dialogs.questions().size(), 1);
        const QString said = dialogs.questions().isEmpty() ? QString() : dialogs.questions()[0].message;
        EXPECT_TRUE(said.startsWith(QStringLiteral("Settings not saved: "))) << said.toStdString();
        dialogs.clear();
        const auto language = [&ini] {
            return platform::IniFile(ini).readString(QStringLiteral("Config"), QStringLiteral("Language"), {});
        };
        EXPECT_EQ(language(), QStringLiteral("it"));
        w->close();
        w.reset();
        EXPECT_EQ(language(), QStringLiteral("it"));
        setcommandlineparams({});
    }
    // The language a local set-up file asks for once, at the start: the program starts, and says it.
    ASSERT_TRUE(writebytestofile("[Initial]\r\nLanguage=fr\r\n", local + localsetupininame));
    setcommandlineparams({QStringLiteral("INIFOLDER=") + folder});
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    auto w = std::make_unique<TTracerfm>();
    ASSERT_TRUE(windowfixture::startwindow(*w));
    EXPECT_FALSE(w->closedbylanguage);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Langcb->currentText(), QStringLiteral("it"));
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Settings not saved: ")))
        << dialogs.questions()[0].message.toStdString();
    w.reset();
    setcommandlineparams({});
}
