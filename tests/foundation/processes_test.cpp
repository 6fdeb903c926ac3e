#include "foundation/processes.h"

#include "platform/process.h"
#include "platform/qtprint.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

class Processes : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        clearshellwaitquit();
        platform::setDesktopOpener({});
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray content(const QString &name) const { return readbytes(path(name)); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Processes, RunAndWaitGivesTheExitCode)
{
    int exitcode = -1;
    EXPECT_TRUE(shellrunandwait("/bin/sh", "-c \"pwd > out.txt; exit 3\"", m_dir.path(), exitcode, -1));
    EXPECT_EQ(exitcode, 3);
    EXPECT_EQ(lastshellresult, 3);
    EXPECT_EQ(content("out.txt").trimmed(), m_dir.path().toLocal8Bit());

    EXPECT_TRUE(runandwait("sh", "-c true")); // a name on the search path
    EXPECT_FALSE(shellrunandwait(path("none"), "", "", exitcode, swshow));
    EXPECT_EQ(exitcode, 1);
}

// The program's events keep running during the wait, and a quit request ends the wait at once so
// the program can close normally; the started program is left alone.
TEST_F(Processes, QuitRequestEndsTheWait)
{
    bool timerfired = false;
    QTimer::singleShot(0, [&] {
        timerfired = true;
        requestshellwaitquit();
    });
    int exitcode = -1;
    EXPECT_FALSE(shellrunandwait("/bin/sleep", "3", "", exitcode, swshow));
    EXPECT_TRUE(timerfired);
    EXPECT_EQ(exitcode, 259);
    EXPECT_TRUE(shellwaitquitrequested());

    // Later waits during the shut-down do not block either.
    EXPECT_FALSE(shellrunandwait("/bin/sleep", "3", "", exitcode, swshow));
}

// The application's own quit (QCoreApplication::quit sends it a Quit event) ends the wait too.
TEST_F(Processes, ApplicationQuitEndsTheWait)
{
    // Keeps the Quit event from reaching the test program's application object.
    struct swallowquit : QObject {
        bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Quit; }
    } swallow;
    qApp->installEventFilter(&swallow);
    QTimer::singleShot(0, [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    });
    int exitcode = -1;
    EXPECT_FALSE(shellrunandwait("/bin/sleep", "3", "", exitcode, swshow));
    EXPECT_EQ(exitcode, 259);
    qApp->removeEventFilter(&swallow);
}

TEST_F(Processes, StartWatchAndEnd)
{
    QString error = "stale";
    tstartupinformation startup;
    tprocessinformation process;
    startprocess("/bin/sleep", "30", -1, error, startup, process);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_GT(process.processid, 0);
    EXPECT_EQ(startup.showmode, swshow);
    int exitcode = -1;
    EXPECT_TRUE(processrunning(process, exitcode));
    EXPECT_EQ(exitcode, 259);
    endprocess(process);
    EXPECT_FALSE(process.process);
    EXPECT_FALSE(processrunning(process, exitcode));

    startprocess("/bin/sh", "-c \"exit 4\"", swshow, error, startup, process);
    ASSERT_TRUE(error.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !processrunning(process, exitcode); }, 10000));
    EXPECT_EQ(exitcode, 4);
    EXPECT_FALSE(process.process);

    startprocess(path("none"), "-x", swshow, error, startup, process);
    EXPECT_TRUE(error.startsWith("Cannot start the application " + path("none") + " -x "));
    EXPECT_FALSE(process.process);

    EXPECT_EQ(processidtext(), QString::number(QCoreApplication::applicationPid()));
}

TEST_F(Processes, KillByName)
{
    // A copy of sleep under a name nothing else uses.
    const QString name = QStringLiteral("OrbKill%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::copy("/bin/sleep", path(name)));
    QString error;
    tstartupinformation startup;
    tprocessinformation process;
    startprocess(path(name), "30", swshow, error, startup, process);
    ASSERT_TRUE(error.isEmpty());

    // The system fills in the new program's command line a moment after the start returns: the
    // list is awaited until it shows the name.
    QStringList names;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            names = QStringList{"kept"};
            return getprocesslist(names) && names.contains(name);
        },
        10000));
    EXPECT_EQ(names.first(), QStringLiteral("kept"));

    killprocessbyname(name.toUpper());
    int exitcode = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !processrunning(process, exitcode); }, 10000));
    EXPECT_EQ(exitcode, 128 + 9);
}

TEST_F(Processes, ShellStartsProgramsAndHandsOtherFilesToTheDesktop)
{
    QStringList opened;
    platform::setDesktopOpener([&](const QString &what, QString *) {
        opened << what;
        return true;
    });
    QFile doc(path("Doc.pdf"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();

    int code = -1;
    EXPECT_TRUE(shellopenfile(path("doc.PDF"))); // letter case of the stored name ignored
    EXPECT_TRUE(shellrun("https://example.com/a?b=1", "", "", code, swshow));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(opened, QStringList({path("Doc.pdf"), "https://example.com/a?b=1"}));

    EXPECT_FALSE(shellrun(path("none.pdf"), "", "", code, swshow));
    EXPECT_EQ(code, 2);
    EXPECT_EQ(lastshellresult, 2);

    // A program is started in its folder and not waited for; "runas" starts it the same way.
    EXPECT_TRUE(shellrunelevated("/bin/sh", "-c \"echo ran > marker.txt\"", m_dir.path(), code, swshow));
    EXPECT_TRUE(QTest::qWaitFor([&] { return content("marker.txt") == "ran\n"; }, 10000));
    EXPECT_EQ(opened.size(), 2);
}
