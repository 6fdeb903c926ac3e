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
    if (!xwininfo.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
}

} // namespace

// Without a display the script says on which virtual display the program's window is, and once the
// program ends nothing of the run is left: no link to the simulator's pseudo-terminal, which is gone
// with it, and nothing in the temporary folder.
TEST(RunScript, WithoutADisplayItNamesTheVirtualDisplayAndLeavesNothingBehind)
{
    for (const char *tool : {"/usr/bin/xvfb-run", "/usr/bin/xwininfo"})
        ASSERT_TRUE(QFileInfo(QLatin1String(tool)).isExecutable()) << tool << " is needed";
    const QString build = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    const QString program = build + QStringLiteral("/bin/orbilex");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the program: " << program.toStdString();
    const QString script =
        QDir::cleanPath(qEnvironmentVariable("ORBILEX_TEST_DATA") + QStringLiteral("/../../tools/run.sh"));
    ASSERT_TRUE(QFileInfo::exists(script)) << script.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString temp = root + QStringLiteral("tmp");
    const QString demo = root + QStringLiteral("demo");
    ASSERT_TRUE(QDir().mkpath(temp));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("runtime"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("ORBILEX_NO_BUILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORBILEX_BUILD"), build);
    env.insert(QStringLiteral("ORBILEX_DEMO"), demo);
    // The program is ended by a signal: no leak report at its exit.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    QObject::connect(&run, &QProcess::readyRead,
                     [&] { output += QString::fromLocal8Bit(run.readAllStandardOutput()); });
    // In a process group of its own: a test that fails part way ends the whole run as Ctrl-C would.
    run.start(QStringLiteral("setsid"), {QStringLiteral("bash"), script});
    ASSERT_TRUE(run.waitForStarted(10000));
    const auto endrun = qScopeGuard([&run] {
        if (run.state() != QProcess::NotRunning) {
            ::kill(-pid_t(run.processId()), SIGTERM);
            run.waitForFinished(30000);
        }
    });

    static const QRegularExpression named(
        QStringLiteral("the window is on the virtual X display (:\\d+) .*XAUTHORITY=(\\S+) "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return named.match(output).hasMatch(); }, 120000))
        << output.toStdString();
    const QString display = named.match(output).captured(1);
    const QString auth = named.match(output).captured(2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return xwindows(display, auth).contains(QLatin1String("\"Orbilex\"")); }, 120000))
        << xwindows(display, auth).toStdString() << output.toStdString();
    ASSERT_TRUE(QFileInfo(demo + QStringLiteral("/tracer")).isSymLink()) << "the simulator is linked";

    // The program ends (here by a signal, as a crash or a logout would end it).
    qint64 orbilex = 0;
    for (const qint64 pid : descendants(run.processId())) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() ==
            QFileInfo(program).canonicalFilePath())
            orbilex = pid;
    }
    ASSERT_GT(orbilex, 0) << output.toStdString();
    ASSERT_EQ(::kill(pid_t(orbilex), SIGTERM), 0);
    ASSERT_TRUE(run.waitForFinished(60000)) << output.toStdString();

    EXPECT_FALSE(QFileInfo(demo + QStringLiteral("/tracer")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(demo + QStringLiteral("/tracer")));
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList())
        << output.toStdString();
    EXPECT_TRUE(xwindows(display, auth).isEmpty()) << "the virtual display ends with the run";
}
