/*
 * Starts real programs such as sh and sleep and checks what the process helpers report about them:
 * exit codes, failures to start, waits given up and ends by signal. It also covers the replaceable
 * desktop opener, the identity of a running process and the detection of a debugger. The opener
 * and the debugger answer are process-wide settings, so the tests that change them put them back.
 */
#include "platform/debugger.h"
#include "platform/process.h"

#include "common/testsupport.h"
#include "qtprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(Process, RunsAndReportsTheExitCode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both results start with values the call must replace: -1 is not the expected code, and "x"
    // has to be cleared on success.
    int exitCode = -1;
    QString error = "x";
    EXPECT_TRUE(runAndWait("sh", {"-c", "pwd > out.txt; exit 3"}, dir.path(), &exitCode, {}, &error));
    EXPECT_EQ(exitCode, 3);
    EXPECT_TRUE(error.isEmpty());
    QFile out(dir.filePath("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which pwd may show resolved.
    EXPECT_EQ(QDir(QString::fromLocal8Bit(out.readAll().trimmed())).canonicalPath(),
              QDir(dir.path()).canonicalPath());

    int calls = 0;
    EXPECT_TRUE(runAndWait("/bin/sh", {"-c", "exit 0"}, {}, &exitCode, [&] { return ++calls > 0; }));
    EXPECT_EQ(exitCode, 0);
}

TEST(Process, StartFailureIsReported)
{
    int exitCode = -1;
    QString error;
    EXPECT_FALSE(runAndWait("/no/such/program", {}, {}, &exitCode, {}, &error));
    // A program that could not start gives exit code 1, so the -1 set above does not stay.
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(error.isEmpty());

    Process p;
    EXPECT_FALSE(p.start("no-such-program-anywhere", {}));
    EXPECT_EQ(p.errorCode(), 2);
    EXPECT_FALSE(p.started());
    EXPECT_FALSE(p.running());
}

TEST(Process, WaitCanBeGivenUpAndTheProgramEnded)
{
    Process p;
    ASSERT_TRUE(p.start("sleep", {"60"}));
    int calls = 0;
    // The callback is asked again and again while the program runs: true, true, then false on the
    // third call. Giving up ends only the wait; the program keeps running until terminate().
    EXPECT_FALSE(p.waitForEnd([&] { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(p.running());
    p.terminate();
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(Process, SignalledProgramCountsAsCrashed)
{
    Process p;
    ASSERT_TRUE(p.start("sh", {"-c", "kill -9 $$"}));
    EXPECT_TRUE(p.waitForEnd());
    EXPECT_TRUE(p.crashed());
    // The code is 128 plus the signal number, as shells report it: 128 + 9 = 137.
    EXPECT_EQ(p.exitCode(), 137);
}

TEST(Process, DesktopOpenerCanBeReplaced)
{
    QStringList opened;
    setDesktopOpener([&](const QString &target, QString *error) {
        opened.append(target);
        if (error) {
            error->clear();
        }
        return true;
    });
    EXPECT_TRUE(openWithDesktop("https://example.com/a b"));
    // The opener holds a reference to the local list, so it has to be taken out before the test
    // returns.
    setDesktopOpener(nullptr);
    EXPECT_EQ(opened, QStringList{"https://example.com/a b"});
}

// A process's identity stays the same while it runs, is another process's never, and is gone with it,
// though its number may be given again.
TEST(Process, AnIdentityIsOneRunningProcesssOnly)
{
    const QByteArray own = processIdentity(QCoreApplication::applicationPid());
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(processIdentity(QCoreApplication::applicationPid()), own);
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    const QByteArray other = processIdentity(pid);
    EXPECT_FALSE(other.isEmpty());
    EXPECT_NE(other, own);
    child.kill();
    // Waiting also collects the ended child. Until then its number still belongs to a zombie entry
    // in the process table.
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_TRUE(processIdentity(pid).isEmpty());
    EXPECT_TRUE(processIdentity(0).isEmpty());
    EXPECT_TRUE(processIdentity(-1).isEmpty());
}

// The answer comes from the system: a tracer attached to the program (a debugger) is seen at once, and
// its leaving too.
TEST(Debugger, ARealTracerIsSeenWhileItIsAttached)
{
    setDebuggerAttachedOverride(std::nullopt);
    // Without an override the system is asked, so this test fails when it is itself run under a
    // debugger.
    EXPECT_FALSE(isDebuggerAttached());
    {
        testsupport::realtracer tracer;
        ASSERT_TRUE(tracer.attached()) << tracer.error().toStdString();
        EXPECT_TRUE(isDebuggerAttached());
    }
    EXPECT_FALSE(isDebuggerAttached());
}

TEST(Debugger, OverrideFixesTheAnswer)
{
    setDebuggerAttachedOverride(true);
    EXPECT_TRUE(isDebuggerAttached());
    setDebuggerAttachedOverride(false);
    EXPECT_FALSE(isDebuggerAttached());
    setDebuggerAttachedOverride(std::nullopt);
}
