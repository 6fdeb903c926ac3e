// The user guide and remote support of the main window: the laboratory's own guide and program
// ([Data] Manual, [Data] Remote) or the standard ones. Documents and addresses reach the desktop's
// opener, here a recording xdg-open first on PATH; programs are started, here recording scripts; the
// standard program is fetched from a loopback stand-in of the maker's site.

#include "app/programsettings.h"
#include "app/services/servicesettings.h"
#include "app/services/supportlinks.h"
#include "app/tracerfm.h"

#include "../foundation/httptestserver.h"
#include "windowfixture.h"

#include "common/testsupport.h"
#include "foundation/folders.h"
#include "foundation/ui/scripteddialogs.h"
#include "labconnect/newsoftware.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <ostream>

// Clicks the guide and remote-support buttons of a real main window and checks what reaches the
// desktop's opener, which program starts and what the user is asked. The fixture writes three
// laboratory files and an opener script before it builds the window; a step then picks a
// laboratory with GetLabinfo and clicks. The scripts answer by leaving a file under root, which
// awaitfile waits for, reads and deletes. The last test calls the planning function directly,
// without a window or processes.
[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Opening with WriteOnly empties an existing file, so a second call with the same path replaces
// the script, as the failing opener does later. The execute bit is added once the text is closed.
void writescript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}

class SupportLinks : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        // The recording opener: each call leaves its argument in a file of its own, written whole.
        const QString bin = root + QStringLiteral("bin");
        QDir().mkpath(bin);
        // The script writes under a name made unique by $$, the shell's process id, then renames
        // it with mv. awaitfile looks only for the existence of opened.txt, so a direct write
        // could be read half done.
        writescript(bin + QStringLiteral("/xdg-open"),
                    "printf '%s\\n' \"$1\" > \"" + QFile::encodeName(root) + "opened.tmp$$\" && mv \"" +
                        QFile::encodeName(root) + "opened.tmp$$\" \"" + QFile::encodeName(root) +
                        "opened.txt\"\n");
        m_path = qgetenv("PATH");
        // Put in front, not in place of the old value: the scripts still need mv from the usual
        // folders.
        qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
        // The program's own road to the desktop's opener, which finds this one first.
        platform::setDesktopOpener({});

        const QString labs = local + QStringLiteral("config_files/");
        QDir().mkpath(labs);
        writelab(labs + QStringLiteral("ownlabupload.ini"), "[Lab]\r\nName=Own Lab\r\n[Data]\r\n"
                                                            "UserAccountnumber=1\r\nManual=" +
                                                                QFile::encodeName(root) +
                                                                "lab guide.pdf\r\nRemote=labsupport\r\n");
        // Both entries are addresses. The query after join matters: the opener must get it whole,
        // while the failure message is expected without it.
        writelab(labs + QStringLiteral("weblabupload.ini"),
                 "[Lab]\r\nName=Web Lab\r\n[Data]\r\nUserAccountnumber=2\r\nManual=https://lab.example/"
                 "guide.pdf\r\nRemote=https://support.lab.example/join?id=2\r\n");
        writelab(labs + QStringLiteral("plainlabupload.ini"), "[Lab]\r\nName=Plain Lab\r\n[Data]\r\n"
                                                              "UserAccountnumber=3\r\n");
        QFile ini(local + tracerininame);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n[Misc]\r\nShapeOnTrace=0\r\n");
        ini.close();

        w = std::make_unique<TTracerfm>();
        w->labconfigdownload = [](const QString &, const QString &) { return false; };
        w->Makerwebhost = QStringLiteral("maker.test");
        windowfixture::startwindow(*w);
    }

    void TearDown() override
    {
        // The window goes first, while the PATH and settings it was working with are still in
        // place.
        w.reset();
        // The remote-support test points the settings at a server that ends with that test, so
        // they are loaded anew from a name these tests do not create.
        loadservicesettings(root + QStringLiteral("none.ini"));
        qputenv("PATH", m_path);
    }

    void writelab(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The file a started program or the opener leaves, awaited; empty when none came in time.
    QByteArray awaitfile(const QString &name)
    {
        const QString path = root + name;
        // Waits up to 20 seconds in steps of 5 ms. Events are processed in between because the
        // window shares this thread and its queued work would otherwise stand still.
        QDeadlineTimer deadline(20000);
        while (!QFileInfo::exists(path) && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray text = file.readAll();
        file.close();
        // Left in place, the file would satisfy the next wait for this name at once.
        file.remove();
        return text;
    }

    QByteArray m_path;
    scripteddialogs m_dialogs; // a question nobody expects fails the test
    std::unique_ptr<TTracerfm> w;
};

TEST_F(SupportLinks, UserGuideIsTheLaboratorysOwnElseTheProductGuide)
{
    QFile guide(root + QStringLiteral("lab guide.pdf"));
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.close();
    const struct {
        const char *lab;
        QString opened;
    } cases[] = {
        {"Own Lab", root + QStringLiteral("lab guide.pdf")},
        {"Web Lab", QStringLiteral("https://lab.example/guide.pdf")},
        {"Plain Lab", w->FHttpOrHttps + QStringLiteral("maker.test/documentation/orbilexuserguide.pdf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lab);
        w->GetLabinfo(QLatin1String(c.lab), false);
        w->findChild<QPushButton *>(QStringLiteral("DocumentImg"))->click();
        EXPECT_EQ(awaitfile(QStringLiteral("opened.txt")), c.opened.toUtf8() + '\n');
    }

    // An opener that ends with an error opens nothing: the user is told, after it ended, and the
    // remote-support address the same way.
    writescript(root + QStringLiteral("bin/xdg-open"), "echo \"cannot open $1\"; exit 3\n");
    const struct {
        const char *button, *lab, *message;
    } failing[] = {
        {"DocumentImg", "Web Lab", "The user guide could not be opened: https://lab.example/guide.pdf"},
        {"SupportImage", "Web Lab",
         "The remote-support program could not be started: https://support.lab.example/join"},
    };
    for (const auto &c : failing) {
        SCOPED_TRACE(c.button);
        // Without this the question of the previous row would still be listed and end the wait
        // below at once.
        m_dialogs.clear();
        m_dialogs.answer(mrok);
        w->GetLabinfo(QLatin1String(c.lab), false);
        w->findChild<QPushButton *>(QLatin1String(c.button))->click();
        // The failure is known only when the script has exited with code 3, which can be after
        // click() returned, so events must run until the question appears.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialogs.questions().isEmpty(); }, 20000));
        EXPECT_EQ(m_dialogs.lastquestion().message, QLatin1String(c.message));
    }
}

TEST_F(SupportLinks, RemoteSupportStartsTheLaboratorysOwnProgramElseFetchesTheStandardOne)
{
    const QString programs = getexefolder();
    // This script and the one served below each write their own name, so ran.txt tells which of
    // the two was started.
    writescript(programs + QStringLiteral("labsupport"),
                "echo labsupport > \"" + QFile::encodeName(root) + "ran.tmp\" && mv \"" +
                    QFile::encodeName(root) + "ran.tmp\" \"" + QFile::encodeName(root) + "ran.txt\"\n");
    const QByteArray quicksupport = "#!/bin/sh\necho quicksupport > \"" + QFile::encodeName(root) +
                                    "ran.tmp\" && mv \"" + QFile::encodeName(root) + "ran.tmp\" \"" +
                                    QFile::encodeName(root) + "ran.txt\"\n";
    // The handler refers to quicksupport, which is declared earlier and so outlives the server.
    httptest::server site([&](const httptest::request &req) {
        if (req.target.contains("filename=quicksupport"))
            return httptest::response::text(200, "OK", quicksupport);
        return httptest::response::text(404, "Not Found");
    });
    ASSERT_TRUE(site.listening());
    QFile services(root + QStringLiteral("services.ini"));
    ASSERT_TRUE(services.open(QIODevice::WriteOnly));
    // The address is known only now that the server listens, so these settings cannot be written
    // in SetUp.
    services.write("[Services]\r\nWebSite=" + site.url().toLatin1() +
                   "\r\n[Support]\r\nProgram=quicksupport\r\n");
    services.close();
    loadservicesettings(services.fileName());
    auto *support = w->findChild<QPushButton *>(QStringLiteral("SupportImage"));
    ASSERT_TRUE(support);
    scripteddialogs &dialogs = m_dialogs;

    // The laboratory's own program, in the program folder: started.
    w->GetLabinfo(QStringLiteral("Own Lab"), false);
    support->click();
    EXPECT_EQ(awaitfile(QStringLiteral("ran.txt")), QByteArray("labsupport\n"));

    // The laboratory's own, an address: opened by the desktop; the standard program is not fetched.
    w->GetLabinfo(QStringLiteral("Web Lab"), false);
    support->click();
    EXPECT_EQ(awaitfile(QStringLiteral("opened.txt")), QByteArray("https://support.lab.example/join?id=2\n"));
    // Covers both clicks so far: neither of the laboratories' own choices may touch the site.
    EXPECT_TRUE(site.requests().isEmpty());

    // No program of the laboratory's: the standard one is fetched into the program folder and started.
    w->GetLabinfo(QStringLiteral("Plain Lab"), false);
    support->click();
    EXPECT_EQ(awaitfile(QStringLiteral("ran.txt")), QByteArray("quicksupport\n"));
    EXPECT_EQ(site.requests().size(), 1);
    // The site sends plain bytes without permissions, so the execute bit must have been set after
    // the download.
    EXPECT_TRUE(QFileInfo(programs + QStringLiteral("quicksupport")).isExecutable());
    EXPECT_TRUE(dialogs.questions().isEmpty());

    // A copy already running is left alone: the user is asked to close it, and nothing starts.
    QDir().mkpath(root + QStringLiteral("running"));
    // The link gives the sleeping process the name labsupport. It lies outside the program folder,
    // so the match has to be by name, not by path.
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), root + QStringLiteral("running/labsupport")));
    platform::Process running;
    ASSERT_TRUE(running.start(root + QStringLiteral("running/labsupport"), {QStringLiteral("60")}));
    QDeadlineTimer deadline(20000);
    // A click before the process list shows the new name could find nothing to close and start the
    // program.
    while (!platform::runningProcessNames().contains(QStringLiteral("labsupport")) && !deadline.hasExpired())
        QThread::msleep(5);
    w->GetLabinfo(QStringLiteral("Own Lab"), false);
    dialogs.answer(mrok);
    support->click();
    // Ended before the checks, because a failing ASSERT leaves the test at once.
    running.terminate();
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("Please close labsupport and try again."));
    // awaitfile removed the earlier ran.txt, so one found here would come from a new start.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("ran.txt")));
}

TEST(SupportPlan, StepsByWhatIsConfiguredAndPresent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    QFile present(folder + QStringLiteral("here"));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.close();
    using tstep = tremotesupport::tstep;
    // A name found in folder is opened from there; an absent laboratory program is passed on as
    // written. HERE against a running here gives close, so letter case is ignored. Of
    // /opt/vendor/std only the last part is kept for the download: folder plus std. The address is
    // not matched against processes, though its last part, s, is running.
    const struct {
        const char *lab, *standard;
        QStringList running;
        tstep step;
        QString target;
    } cases[] = {
        {"", "", {}, tstep::none, QString()},
        {"here", "std", {}, tstep::open, folder + QStringLiteral("here")},
        {"HERE", "std", {QStringLiteral("here")}, tstep::close, QString()},
        {"labtool", "std", {}, tstep::openlabs, QStringLiteral("labtool")},
        {"/opt/lab/tool", "std", {}, tstep::openlabs, QStringLiteral("/opt/lab/tool")},
        {"", "here", {}, tstep::open, folder + QStringLiteral("here")},
        {"", "std", {}, tstep::download, folder + QStringLiteral("std")},
        {"", "/opt/vendor/std", {}, tstep::download, folder + QStringLiteral("std")},
        {"https://x.example/s",
         "std",
         {QStringLiteral("s")},
         tstep::openlabs,
         QStringLiteral("https://x.example/s")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.lab) + " / " + c.standard);
        const tremotesupport plan =
            remotesupportplan(QLatin1String(c.lab), QLatin1String(c.standard), folder, c.running);
        EXPECT_EQ(plan.step, c.step);
        EXPECT_EQ(plan.target, c.target);
    }
}

} // namespace
