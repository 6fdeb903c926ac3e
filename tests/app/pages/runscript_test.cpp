// tools/run.sh, the demonstration's start, run as a user runs it on a machine without a display.

#include "common/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace
{

// The processes below pid (its children, theirs, ...).
QList<qint64> descendants(qint64 pid)
{
    QList<qint64> found;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &child : children.readAll().simplified().split(' ')) {
        if (child.isEmpty())
            continue;
        found << child.toLongLong();
        found << descendants(child.toLongLong());
    }
    return found;
}

// The top-level windows of an X display (its key in the file auth), as xwininfo lists them.
QString xwindows(const QString &display, const QString &auth)
{
    QProcess xwininfo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XAUTHORITY"), auth);
    xwininfo.setProcessEnvironment(env);
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                                QStringLiteral("-children")});
    // A display that does not answer lists no window (and leaves no client behind).
    if (!xwininfo.waitForFinished(10000)) {
        xwininfo.kill();
        xwininfo.waitForFinished(10000);
        return {};
    }
    return QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
}

// One run of tools/run.sh as a user starts it on a machine without a display, in its own process
// group (a test that fails part way ends the whole run as Ctrl-C would), its output collected.
class scriptrun
{
public:
    // build: the build folder whose program the script starts (the tests' own by default); tools: a
    // folder whose commands the script finds before the system's.
    scriptrun(const QString &root, const QString &demo, const QString &buildfolder = build(),
              bool simulator = true, const QString &tools = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("runtime"));
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("tmp"));
        env.insert(QStringLiteral("ORBILEX_NO_BUILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("ORBILEX_BUILD"), buildfolder);
        if (!simulator)
            env.insert(QStringLiteral("ORBILEX_NO_SIMULATOR"), QStringLiteral("1"));
        if (!tools.isEmpty())
            env.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("ORBILEX_DEMO"), demo);
        // The program is ended by a signal: no leak report at its exit.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead,
                         [this] { output += QString::fromLocal8Bit(process.readAllStandardOutput()); });
        process.start(QStringLiteral("setsid"), {QStringLiteral("bash"), script()});
    }
    ~scriptrun()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(process.processId()), SIGTERM);
            process.waitForFinished(30000);
        }
    }
    scriptrun(const scriptrun &) = delete;
    scriptrun &operator=(const scriptrun &) = delete;

    static QString build()
    {
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    }
    static QString program() { return build() + QStringLiteral("/bin/orbilex"); }
    static QString script()
    {
        return QDir::cleanPath(qEnvironmentVariable("ORBILEX_TEST_DATA") +
                               QStringLiteral("/../../tools/run.sh"));
    }
    // The program this run started; 0 when none runs.
    qint64 orbilex() const
    {
        for (const qint64 pid : descendants(process.processId())) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() ==
                QFileInfo(program()).canonicalFilePath())
                return pid;
        }
        return 0;
    }

    QProcess process;
    QString output;
};

void checktools()
{
    for (const char *tool : {"/usr/bin/xvfb-run", "/usr/bin/xwininfo", "/usr/bin/flock"})
        ASSERT_TRUE(QFileInfo(QLatin1String(tool)).isExecutable()) << tool << " is needed";
    ASSERT_TRUE(QFileInfo(scriptrun::program()).isExecutable())
        << "build the program: " << scriptrun::program().toStdString();
    ASSERT_TRUE(QFileInfo::exists(scriptrun::script())) << scriptrun::script().toStdString();
}

} // namespace

// Without a display the script says on which virtual display the program's window is, and once the
// program ends nothing of the run is left: no link to the simulator's pseudo-terminal, which is gone
// with it, and nothing in the temporary folder.
TEST(RunScript, WithoutADisplayItNamesTheVirtualDisplayAndLeavesNothingBehind)
{
    checktools();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString temp = root + QStringLiteral("tmp");
    const QString demo = root + QStringLiteral("demo");
    ASSERT_TRUE(QDir().mkpath(temp));

    scriptrun run(root, demo);
    ASSERT_TRUE(run.process.waitForStarted(10000));
    static const QRegularExpression named(
        QStringLiteral("the window is on the virtual X display (:\\d+) .*XAUTHORITY=(\\S+) "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named.match(run.output).hasMatch(); }, 120000))
        << run.output.toStdString();
    const QString display = named.match(run.output).captured(1);
    const QString auth = named.match(run.output).captured(2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return xwindows(display, auth).contains(QLatin1String("\"Orbilex\"")); }, 120000))
        << xwindows(display, auth).toStdString() << run.output.toStdString();
    // The simulator makes its link on its own time, which a loaded machine stretches.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(demo + QStringLiteral("/tracer")).isSymLink(); }, 120000))
        << "the simulator is linked\n"
        << run.output.toStdString();

    // The program ends (here by a signal, as a crash or a logout would end it).
    const qint64 orbilex = run.orbilex();
    ASSERT_GT(orbilex, 0) << run.output.toStdString();
    ASSERT_EQ(::kill(pid_t(orbilex), SIGTERM), 0);
    ASSERT_TRUE(run.process.waitForFinished(60000)) << run.output.toStdString();

    EXPECT_FALSE(QFileInfo(demo + QStringLiteral("/tracer")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(demo + QStringLiteral("/tracer")));
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList())
        << run.output.toStdString();
    EXPECT_TRUE(xwindows(display, auth).isEmpty()) << "the virtual display ends with the run";
}

// A second run on the demo folder of a run that is going says the demo is in use and ends, leaving
// the first run's simulator link as it was; with a folder of its own it runs beside the first.
TEST(RunScript, ASecondRunOnTheSameDemoSaysItIsInUse)
{
    checktools();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("tmp")));
    const QString demo = root + QStringLiteral("demo");
    const QString link = demo + QStringLiteral("/tracer");

    scriptrun first(root, demo);
    ASSERT_TRUE(first.process.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.orbilex() > 0; }, 120000)) << first.output.toStdString();
    const QString target = QFileInfo(link).symLinkTarget();
    ASSERT_FALSE(target.isEmpty()) << first.output.toStdString();

    scriptrun second(root, demo);
    ASSERT_TRUE(second.process.waitForStarted(10000));
    ASSERT_TRUE(second.process.waitForFinished(60000)) << second.output.toStdString();
    EXPECT_NE(second.process.exitCode(), 0);
    EXPECT_TRUE(second.output.contains(QStringLiteral("The demo in ") + demo + QStringLiteral(" is in use")))
        << second.output.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target) << "the first run's simulator keeps its link";
    EXPECT_GT(first.orbilex(), 0) << "the first run goes on";

    const QString own = root + QStringLiteral("demo2");
    scriptrun beside(root, own);
    ASSERT_TRUE(beside.process.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return beside.orbilex() > 0; }, 120000)) << beside.output.toStdString();
    EXPECT_TRUE(QFileInfo(own + QStringLiteral("/tracer")).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
}

// A file of commands, made executable.
void writescript(const QString &path, const QByteArray &text)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}

// A server of another network namespace (a container, a namespace of its own) has abstract sockets
// of its own, so it finds the run's display number free; it shares /tmp/.X11-unix, though, and puts
// its socket file in place of the run's, removing it when it ends. The run's display answers every
// client all the same, those that come after a client has left included.
TEST(RunScript, ItsVirtualDisplayAnswersEveryClientWhenAnotherServerTakesItsSocketFile)
{
    checktools();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("tmp")));
    // In the program's place: a client that connects and leaves, the socket file going as that other
    // server's end takes it, then two clients more, each in turn.
    ASSERT_NO_FATAL_FAILURE(
        writescript(root + QStringLiteral("build/bin/orbilex"),
                    "#!/usr/bin/env bash\n"
                    "client() { if timeout 20 xwininfo -root >/dev/null 2>&1; then echo \"answered $1\"; "
                    "else echo \"no answer $1\"; fi; }\n"
                    "client 1\n"
                    "rm -f \"/tmp/.X11-unix/X${DISPLAY#:}\"\n"
                    "client 2\n"
                    "client 3\n"));

    scriptrun run(root, root + QStringLiteral("demo"), root + QStringLiteral("build"), false);
    ASSERT_TRUE(run.process.waitForStarted(10000));
    ASSERT_TRUE(run.process.waitForFinished(180000)) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("the window is on the virtual X display")))
        << run.output.toStdString();
    for (const char *client : {"answered 1", "answered 2", "answered 3"})
        EXPECT_TRUE(run.output.contains(QLatin1String(client))) << client << "\n" << run.output.toStdString();
    EXPECT_EQ(run.process.exitCode(), 0) << run.output.toStdString();
}

// On a loaded machine the virtual X server may take longer to start than any fixed time: the script
// waits for it as long as it runs. Here the script's naps are counted instead of timed, and the server
// starts once the script has waited 320 of them (32 seconds as the script counts).
TEST(RunScript, ItWaitsForAVirtualDisplayAsLongAsItsServerIsStarting)
{
    checktools();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("tmp")));
    const QByteArray naps = (root + QStringLiteral("naps")).toLocal8Bit();
    const QString tools = root + QStringLiteral("slow");
    ASSERT_NO_FATAL_FAILURE(
        writescript(tools + QStringLiteral("/sleep"), "#!/bin/sh\necho >>'" + naps + "'\n"));
    ASSERT_NO_FATAL_FAILURE(
        writescript(tools + QStringLiteral("/Xvfb"), "#!/usr/bin/env bash\n"
                                                     "until [ \"$(wc -l <'" +
                                                         naps +
                                                         "' 2>/dev/null || echo 0)\" -ge 320 ]; do "
                                                         "/usr/bin/sleep 0.01; done\n"
                                                         "exec /usr/bin/Xvfb \"$@\"\n"));
    ASSERT_NO_FATAL_FAILURE(writescript(root + QStringLiteral("build/bin/orbilex"),
                                        "#!/usr/bin/env bash\n"
                                        "timeout 20 xwininfo -root >/dev/null && echo answered\n"));

    scriptrun run(root, root + QStringLiteral("demo"), root + QStringLiteral("build"), false, tools);
    ASSERT_TRUE(run.process.waitForStarted(10000));
    ASSERT_TRUE(run.process.waitForFinished(180000)) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("the window is on the virtual X display")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("answered"))) << run.output.toStdString();
    EXPECT_EQ(run.process.exitCode(), 0) << run.output.toStdString();
}
