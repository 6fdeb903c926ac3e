// The start-up benchmark's measurement aid: with ORBILEX_FIRSTWINDOW_FD set, the moment the window is
// first exposed goes to that descriptor once, on the monotonic clock, and the descriptor is closed.

#include "app/firstwindowstamp.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{

qint64 monotonicns()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

TEST(FirstWindowStamp, WritesTheFirstExposureOnceAndClosesTheDescriptor)
{
    int fds[2];
    // Not blocking: a descriptor left open shows as a failure, not as a test that hangs.
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    qputenv("ORBILEX_FIRSTWINDOW_FD", QByteArray::number(fds[1]));
    QWidget window;
    window.resize(200, 100);
    reportfirstwindow(&window);
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORBILEX_FIRSTWINDOW_FD")) << "programs started later inherit it";
    const qint64 before = monotonicns();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readable(fds[0]); }, 5000)) << "no stamp";
    const qint64 after = monotonicns();
    char buffer[64] = {};
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    ASSERT_GT(got, 0);
    const QByteArray line(buffer, int(got));
    ASSERT_TRUE(line.endsWith('\n')) << line.constData();
    bool ok = false;
    const qint64 stamp = line.trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok) << line.constData();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    // Hidden and shown again: nothing more, and the write end is closed (end of file).
    window.hide();
    window.show();
    QTest::qWait(0);
    EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 0);
    ::close(fds[0]);
}

// A window whose start goes on after its first frame: the first frame, then, once the window says its
// start is over and what that left to paint is painted, the settled moment; then the end of the file.
TEST(FirstWindowStamp, AWindowThatSettlesLaterWritesItsSettledMomentSecond)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    qputenv("ORBILEX_FIRSTWINDOW_FD", QByteArray::number(fds[1]));
    QWidget window;
    window.resize(200, 100);
    reportfirstwindow(&window, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readable(fds[0]); }, 5000)) << "no first stamp";
    char buffer[128] = {};
    ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    ASSERT_GT(got, 0);
    bool ok = false;
    const qint64 first = QByteArray(buffer, int(got)).trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok) << buffer;
    // Nothing more until the start is over: the descriptor stays open.
    QTest::qWait(20);
    EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), -1);

    firstwindowsettled(nullptr); // another window: ignored
    const qint64 before = monotonicns();
    firstwindowsettled(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readable(fds[0]); }, 5000)) << "no settled stamp";
    got = ::read(fds[0], buffer, sizeof buffer - 1);
    ASSERT_GT(got, 0);
    const QByteArray line(buffer, int(got));
    ASSERT_TRUE(line.endsWith('\n')) << line.constData();
    const qint64 settled = line.trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok) << line.constData();
    EXPECT_GE(settled, before);
    EXPECT_GT(settled, first);
    QTest::qWait(0);
    EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 0) << "closed after the settled stamp";
    ::close(fds[0]);
}

} // namespace
