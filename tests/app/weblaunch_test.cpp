// Launch from the laboratory product: the "orbilex" URL protocol asked for once and registered as the
// user's own link handler. The rule alone over a table of cases, then through the main window's
// laboratory read, with the desktop's own tools (xdg-mime, xdg-open) in private XDG folders.

#include "app/programsettings.h"
#include "app/services/weblaunch.h"
#include "app/tracerfm.h"

#include "windowfixture.h"

#include "common/testsupport.h"
#include "foundation/switches.h"
#include "foundation/systemqueries.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/inifile.h"
#include "platform/specialfolders.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this overload through argument-dependent lookup, so it stands in the global
// namespace beside QString and not in the unnamed one below. A failed comparison then shows the
// text in quotes.
[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const QString sConfig = QStringLiteral("Config");
const QString registeredtext =
    QStringLiteral("The option for launching from Quarendel is set, please relaunch orbilex");
const QString questiontext = QStringLiteral("Allow launch from Quarendel?");

// The program's special folders and the XDG variables point into one temporary folder, so the
// desktop's own tools see what the program registered.
class weblaunchfolders : public windowfixture::windowfolders
{
public:
    // The base class has already made the temporary folder and set root. The old values are kept
    // before the first one is overwritten, and root + "data" is the same folder the base class
    // gives out as AppDataLocal, so the program and the desktop's tools meet there.
    weblaunchfolders()
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            m_kept.append({name, qgetenv(name)});
        qputenv("HOME", QFile::encodeName(root));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("config")));
        tracerini = root + QStringLiteral("Quarendeltracer.ini");
    }
    // Runs before the base destructor, so the variables are back before the folder overrides are
    // cleared and the temporary folder goes.
    ~weblaunchfolders()
    {
        for (const auto &[name, value] : m_kept)
            qputenv(name, value);
    }
    weblaunchfolders(const weblaunchfolders &) = delete;
    weblaunchfolders &operator=(const weblaunchfolders &) = delete;

    QString desktopentry() const
    {
        return root + QStringLiteral("data/applications/orbilex-orbilex.desktop");
    }
    // Opens the file anew on each call. The window tests pass the opposite of the value they
    // expect as the default, so a key that was never written fails the check instead of passing by
    // chance.
    bool config(const char *key, bool def) const
    {
        return platform::IniFile(tracerini).readBool(sConfig, QLatin1String(key), def);
    }
    // Tells a key that is missing from one stored as false, which config() cannot do.
    bool configset(const char *key) const
    {
        return platform::IniFile(tracerini).valueExists(sConfig, QLatin1String(key));
    }

    QString tracerini;

private:
    QList<QPair<const char *, QByteArray>> m_kept;
};

class WebLaunchRule : public ::testing::Test, public weblaunchfolders
{
protected:
    void SetUp() override { ASSERT_TRUE(foldersvalid()); }
};

TEST_F(WebLaunchRule, AsksOnlyWhenNeverAskedAndNotRegistered)
{
    // "none" means that no question may appear at all, while "no" means that it appears and is
    // declined.
    enum answer { none, no, yes };
    struct tcase {
        const char *name;
        bool asked;      // [Config] WebLaunchAsked before
        bool registered; // the protocol was registered before
        bool elevated;   // the ELEVATED switch
        answer reply;    // the answer to the question (none: not asked)
        tweblaunch::toutcome outcome;
        // The state expected after the check. In the "registered by hand" row wanted() must be
        // true although WebLaunchWanted was never stored, as the configset() check below confirms.
        bool nowasked, nowwanted, nowregistered;
    };
    using o = tweblaunch::toutcome;
    const tcase cases[] = {
        {"first time, declined", false, false, false, no, o::declined, true, false, false},
        {"first time, agreed", false, false, false, yes, o::registered, true, true, true},
        {"declined before: not asked again", true, false, false, none, o::unchanged, true, false, false},
        {"asked and registered before", true, true, false, none, o::unchanged, true, true, true},
        {"registered by hand, never asked", false, true, false, none, o::unchanged, false, true, true},
        {"elevated: registered without a question", false, false, true, none, o::registered, true, true,
         true},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one temporary folder, so what the previous row left must go first.
        // Without this, the registration made by "first time, agreed" would still be there for
        // "declined before", which expects none.
        QFile::remove(tracerini);
        QFile::remove(desktopentry());
        QFile::remove(root + QStringLiteral("config/mimeapps.list"));
        // Written even when false, so the first-time rows start from a stored "not asked" and not
        // from a missing key.
        platform::IniFile(tracerini).writeBool(sConfig, QStringLiteral("WebLaunchAsked"), c.asked);
        if (c.registered) {
            ASSERT_TRUE(registerurlprotocol(QStringLiteral("orbilex"), QStringLiteral("/opt/orbilex")));
        }

        scripteddialogs dialogs;
        // Replies are queued in the order the dialogs must come: the question first, then the
        // report that closes with OK. The elevated row queues the OK alone, because it registers
        // without asking.
        if (c.reply != none)
            dialogs.answer(c.reply == yes ? mryes : mrno);
        if (c.outcome == o::registered)
            dialogs.answer(mrok);
        tweblaunch launch(tracerini, QStringLiteral("/opt/orbilex/bin/orbilex"));
        EXPECT_EQ(launch.check(c.elevated), c.outcome);
        EXPECT_EQ(launch.asked(), c.nowasked);
        EXPECT_EQ(launch.wanted(), c.nowwanted);
        EXPECT_EQ(urlprotocolexists(QStringLiteral("orbilex")), c.nowregistered);
        EXPECT_EQ(config("WebLaunchAsked", false), c.nowasked);
        // False is expected just in the row that declines now. "Declined before" expects true,
        // because its file was made afresh with WebLaunchAsked alone and the default applies.
        EXPECT_EQ(config("CheckRegistry", true), c.reply != no);
        EXPECT_EQ(configset("WebLaunchWanted"), c.outcome == o::registered);

        // The whole list of messages is compared, so an extra, missing or misplaced dialog fails
        // the row.
        QStringList asked;
        for (const tdialogrequest &q : dialogs.questions())
            asked << q.message;
        QStringList expected;
        if (c.reply != none)
            expected << questiontext;
        if (c.outcome == o::registered)
            expected << registeredtext;
        EXPECT_EQ(asked, expected);
        if (c.reply != none) {
            EXPECT_EQ(dialogs.questions().at(0).defaultbtn, tmsgdlgbtn::no);
        }
        // A reply left over means that an expected dialog never came.
        EXPECT_EQ(dialogs.pending(), 0);
    }
}

// The main window with one laboratory that may launch it, read at start.
class WebLaunchWindow : public ::testing::Test, public weblaunchfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        const QString labs = local + QStringLiteral("config_files/");
        QDir().mkpath(labs);
        QFile lab(labs + QStringLiteral("weblabupload.ini"));
        ASSERT_TRUE(lab.open(QIODevice::WriteOnly));
        lab.write("[Lab]\r\nName=Web Lab\r\n[Data]\r\nSite=ftp.web.example\r\nUserAccountnumber=12\r\n"
                  "[Orbilex]\r\nLaunchfromweb=1\r\n");
        lab.close();
        // From here on config() and configset() read the main window's own settings file instead
        // of the path set by the constructor.
        tracerini = local + tracerininame;
        QFile ini(tracerini);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // "upload" names the laboratory written above, so the start routine has it to read. No
        // WebLaunchAsked key is given, which makes the first start a never-asked one. The file is
        // closed when SetUp returns, before a test calls start().
        ini.write(
            "[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\nupload=Web Lab\r\n[Misc]\r\nShapeOnTrace=0\r\n");
    }
    void TearDown() override { w.reset(); }

    void start()
    {
        // The old window is destroyed before the new one is built. The assignment alone would
        // construct the second while the first still lived, and a restart of the program would not
        // be imitated.
        w.reset();
        w = std::make_unique<TTracerfm>();
        // Must be replaced before startwindow() runs the start routine. It reports failure without
        // fetching, so the laboratory file from SetUp stays as written.
        w->labconfigdownload = [](const QString &, const QString &) { return false; };
        windowfixture::startwindow(*w);
    }
    QWidget *panel() const { return w->findChild<QWidget *>(QStringLiteral("Quarendelpnl")); }
    QListWidget *launchlist() const { return w->findChild<QListWidget *>(QStringLiteral("Launchlist")); }
    QPushButton *resetbutton() const
    {
        return w->findChild<QPushButton *>(QStringLiteral("Weblaunchresetbtn"));
    }

    // The desktop's answer to "orbilex:" links, asked with the program's XDG folders only.
    QProcessEnvironment desktopenvironment() const
    {
        // Begins empty, so nothing of the session that runs the tests reaches the tools.
        // XDG_DATA_DIRS names a folder the fixture never makes, which keeps handlers installed on
        // the machine out of the answer.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("config"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("nosystem"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97")); // xdg-open asks for a display only
        return env;
    }
    // Gives the tool's trimmed output. A missing tool fails the test, gives an empty string and
    // leaves exitcode untouched, so the caller should preset it to a value that means failure.
    QString desktoptool(const QString &tool, const QStringList &arguments, int *exitcode = nullptr) const
    {
        const QString path = QStandardPaths::findExecutable(tool);
        if (path.isEmpty()) {
            ADD_FAILURE() << tool.toStdString() << " is missing (tools/setup.sh installs xdg-utils)";
            return QString();
        }
        QProcess process;
        process.setProcessEnvironment(desktopenvironment());
        process.start(path, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        if (exitcode)
            *exitcode = process.exitCode();
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<TTracerfm> w;
};

// One story in which each step builds on the settings and files the step before left in the
// temporary folder. The questions are counted across restarts, so an unchanged count proves that a
// start asked nothing.
TEST_F(WebLaunchWindow, AskedOnceDeclinedResetThenRegisteredAndLaunchedThroughTheLink)
{
    // A question without a queued answer fails the test.
    scripteddialogs dialogs;

    // First start: asked once; "No" keeps the answer, nothing is registered, the window stays.
    dialogs.answer(mrno);
    start();
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.questions().at(0).message, questiontext);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(config("WebLaunchAsked", false));
    EXPECT_FALSE(config("CheckRegistry", true));
    EXPECT_FALSE(QFileInfo::exists(desktopentry()));
    // Also guards the pointers used below, since findChild gives null when no child has the name.
    ASSERT_TRUE(panel() && launchlist() && resetbutton());
    EXPECT_FALSE(panel()->isHidden());
    EXPECT_TRUE(launchlist()->isHidden());
    // Reading the laboratory again asks nothing.
    w->LabcbClick();
    EXPECT_EQ(dialogs.questions().size(), 1);

    // Declined, so not asked at the next start either.
    start();
    // This is a new window object, so the answer must have come from the settings file and not
    // from memory.
    EXPECT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(panel()->isHidden());

    // "Reset" asks again at the next start: the window closes.
    resetbutton()->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(config("WebLaunchAsked", true));

    // "Yes" registers at once, reports and closes the window.
    dialogs.clear();
    // The count began again at zero with clear(). The first reply is for the question, the second
    // for the report that follows the registration.
    dialogs.answer(mryes);
    dialogs.answer(mrok);
    start();
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.questions().at(0).message, questiontext);
    EXPECT_EQ(dialogs.questions().at(1).message, registeredtext);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(config("WebLaunchAsked", false));
    EXPECT_TRUE(config("WebLaunchWanted", false));
    EXPECT_TRUE(QFileInfo::exists(desktopentry()));

    // The desktop finds the handler, and a link starts the program with the link as its argument.
    EXPECT_EQ(desktoptool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                       QStringLiteral("x-scheme-handler/orbilex")}),
              QStringLiteral("orbilex-orbilex.desktop"));
    // The registered handler has to start the program at this very path. A script is put there to
    // record its arguments, and if another path had been registered, launched.txt would not be
    // written.
    const QString program = platform::programPath();
    const QString launched = root + QStringLiteral("launched.txt");
    {
        QFile standin(program);
        ASSERT_TRUE(standin.open(QIODevice::WriteOnly));
        // Each argument gets a line of its own. If the link were split at its space, the record
        // would read "orbilex:TRACE=77" and "CALL=lab" on two lines and the comparison below would
        // fail.
        standin.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(launched) + "'\n");
        // Closed before it is run, as Linux refuses to execute a file that is still open for
        // writing.
        standin.close();
        standin.setPermissions(standin.permissions() | QFileDevice::ExeOwner);
    }
    int exitcode = -1;
    desktoptool(QStringLiteral("xdg-open"), {QStringLiteral("orbilex:TRACE=77 CALL=lab")}, &exitcode);
    EXPECT_EQ(exitcode, 0);
    QFile record(launched);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll(), QByteArray("orbilex:TRACE=77 CALL=lab\n"));

    // Registered: the next start asks nothing and shows the panel and the list of the laboratory.
    start();
    EXPECT_EQ(dialogs.questions().size(), 2);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(panel()->isHidden());
    EXPECT_FALSE(launchlist()->isHidden());
    ASSERT_EQ(launchlist()->count(), 1);
    EXPECT_EQ(launchlist()->item(0)->text(), QStringLiteral("Web Lab"));
    w->LabcbClick();
    // Reading the laboratory a second time must not add it to the list again.
    EXPECT_EQ(launchlist()->count(), 1);
}

TEST_F(WebLaunchWindow, FailedRegistrationIsReportedAndTheWindowCloses)
{
    // The folder of the user's desktop entries cannot be made.
    QDir().mkpath(root + QStringLiteral("data"));
    // A plain file takes the name the folder needs. This stops the folder from being made even
    // when the tests run as root, whom permission bits would not hold back.
    QFile blocker(root + QStringLiteral("data/applications"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    scripteddialogs dialogs;
    dialogs.answer(mryes);
    dialogs.answer(mrok);
    start();
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.questions().at(1).message, QStringLiteral("Failed\n") + questiontext);
    EXPECT_EQ(dialogs.questions().at(1).dlgtype, tmsgdlgtype::warning);
    EXPECT_FALSE(w->isVisible());
    // The question counts as asked although the registration failed, but WebLaunchWanted is not
    // stored.
    EXPECT_TRUE(config("WebLaunchAsked", false));
    EXPECT_FALSE(configset("WebLaunchWanted"));
    EXPECT_FALSE(urlprotocolexists(QStringLiteral("orbilex")));
}

} // namespace
