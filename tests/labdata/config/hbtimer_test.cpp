// The close-down timer: the idle and close-down-time rules on a fake clock, the close requests it posts
// one window after another, and the real widgets it closes when a QApplication runs.

#include "labdata/config/hbtimer.h"

#include "configfolder.h"
#include "labdata/config/zycommon.h"
#include "platform/clock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// Windows as handles 1, 2, ...: the last in the list is the active one; a close request removes it
// unless it refuses.
struct fakewindows {
    std::vector<quintptr> open;
    std::vector<quintptr> refusing;
    std::vector<quintptr> requests;

    twindowcloser closer()
    {
        return {[this]() -> quintptr { return open.empty() ? 0 : open.back(); },
                [this](quintptr h) {
                    requests.push_back(h);
                    if (h && std::find(refusing.begin(), refusing.end(), h) == refusing.end())
                        std::erase(open, h);
                }};
    }
};

class HBTimer : public ::testing::Test
{
protected:
    const QDateTime start{QDate(2025, 3, 10), QTime(17, 0)};
    platform::FakeClock clock{start};
    platform::ClockOverride guard{clock};
    fakewindows windows;

    std::unique_ptr<tHBTimerObj> make()
    {
        auto t = std::make_unique<tHBTimerObj>();
        t->closer = windows.closer();
        return t;
    }
    void after(int secs) { clock.advance(qint64(secs) * 1000); }
};

TEST_F(HBTimer, StartsSwitchedOff)
{
    auto t = make();
    EXPECT_FALSE(t->HBTimer->isActive());
    EXPECT_FALSE(t->HBActive);
    EXPECT_EQ(t->HBTimer->interval(), 3600000);
    EXPECT_EQ(t->HBClosetime, start.addDays(1));
    EXPECT_EQ(t->HBMaxInactive, 999999);
    EXPECT_EQ(t->HBLastActive, start);
    EXPECT_FALSE(t->Closedownwanted);
    EXPECT_EQ(t->HBLastCloseDownHandle, 0u);
}

TEST_F(HBTimer, TurningOnAndOff)
{
    auto t = make();
    t->turnon(5);
    EXPECT_EQ(t->HBMaxInactive, 300);
    EXPECT_EQ(t->HBTimer->interval(), 60000);
    EXPECT_TRUE(t->HBTimer->isActive());
    EXPECT_TRUE(t->HBActive);
    t->turnonsec(45);
    EXPECT_EQ(t->HBMaxInactive, 45);
    t->turnoff();
    EXPECT_FALSE(t->HBTimer->isActive());
    EXPECT_FALSE(t->HBActive);
}

TEST_F(HBTimer, ClosesWindowsAfterTheIdleTimeAndNotWhileTheUserIsActive)
{
    windows.open = {1, 2};
    auto t = make();
    t->turnon(10);
    after(600);
    t->OnTimer(); // exactly the allowed time: not yet
    EXPECT_TRUE(windows.requests.empty());

    // The application records activity: the idle time starts again.
    t->HBLastActive = clock.now();
    after(599);
    t->OnTimer();
    EXPECT_TRUE(windows.requests.empty());
    EXPECT_FALSE(t->expired());

    after(2);
    EXPECT_TRUE(t->expired());
    t->OnTimer();
    EXPECT_EQ(windows.requests, std::vector<quintptr>{2});
    EXPECT_TRUE(t->Closedownwanted);
    EXPECT_EQ(t->HBLastCloseDownHandle, 2u);
    EXPECT_EQ(t->HBTimer->interval(), 10000);

    // Every tick asks the next active window, until none is left.
    t->OnTimer();
    EXPECT_EQ(windows.requests, (std::vector<quintptr>{2, 1}));
    EXPECT_TRUE(windows.open.empty());
    EXPECT_TRUE(t->HBTimer->isActive());
    t->OnTimer(); // nothing active: one more request to no window, which is no refusal yet
    t->OnTimer();
    EXPECT_FALSE(t->HBTimer->isActive());
}

TEST_F(HBTimer, AWindowThatRefusesEndsTheCloseDown)
{
    windows.open = {1, 2};
    windows.refusing = {2};
    auto t = make();
    t->turnonsec(30);
    after(31);
    t->OnTimer();
    EXPECT_EQ(windows.requests, std::vector<quintptr>{2});
    EXPECT_TRUE(t->HBTimer->isActive());
    t->OnTimer();
    EXPECT_EQ(windows.requests, std::vector<quintptr>{2}) << "asked once only";
    EXPECT_FALSE(t->HBTimer->isActive());
    // Started stays started: activity does not take it back.
    EXPECT_TRUE(t->Closedownwanted);
}

TEST_F(HBTimer, ZeroMinutesLeavesOnlyTheCloseDownTime)
{
    windows.open = {1};
    auto t = make();
    t->turnon(0);
    t->Setclosetime(QStringLiteral("18:30"));
    after(3600); // 18:00, idle an hour
    EXPECT_FALSE(t->expired());
    t->OnTimer();
    EXPECT_TRUE(windows.requests.empty());
    after(30 * 60); // 18:30:00, not later than the time
    EXPECT_FALSE(t->expired());
    after(1);
    EXPECT_TRUE(t->expired());
    t->OnTimer();
    EXPECT_EQ(windows.requests, std::vector<quintptr>{1});
}

TEST_F(HBTimer, CloseTimeTexts)
{
    const QDateTime tomorrow = start.addDays(1);
    const QDateTime unchanged = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    const struct {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"18:30", QDateTime(start.date(), QTime(18, 30))},
        {"1830", QDateTime(start.date(), QTime(18, 30))},
        {"1700", start}, // this very minute has not passed
        {"16:59", tomorrow},
        {"0000", tomorrow},
        {"630", unchanged},
        {"18:300", unchanged},
        {"", unchanged},
        // Not a time of day: it would read as now and close the program at the next tick.
        {"2599", unchanged},
        {"1875", unchanged},
        {"ab:cd", unchanged},
        {"12:3", unchanged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        auto t = make();
        t->HBClosetime = unchanged;
        t->Setclosetime(QString::fromLatin1(c.text));
        EXPECT_EQ(t->HBClosetime, c.expected);
    }
    // At 19:00 a time of 18:30 has passed: a day from now.
    clock.setNow(QDateTime(start.date(), QTime(19, 0)));
    auto t = make();
    t->Setclosetime(QStringLiteral("18:30"));
    EXPECT_EQ(t->HBClosetime, QDateTime(start.date().addDays(1), QTime(19, 0)));
}

TEST_F(HBTimer, TheTimerTicksIntoOnTimer)
{
    windows.open = {7};
    auto t = make();
    t->turnonsec(1);
    after(2);
    t->HBTimer->setInterval(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.requests.empty(); }, 5000));
    EXPECT_EQ(windows.requests.front(), 7u);
}

// A top-level widget that may refuse to close.
class closablewidget : public QWidget
{
public:
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

TEST_F(HBTimer, ClosesQtsActiveWindows)
{
    closablewidget first, second;
    first.refuse = true;
    for (QWidget *w : {static_cast<QWidget *>(&first), static_cast<QWidget *>(&second)})
        w->show();
    tHBTimerObj t; // the default closer
    t.turnonsec(5);
    after(6);

    QApplication::setActiveWindow(&second);
    ASSERT_EQ(QApplication::activeWindow(), &second);
    t.OnTimer();
    EXPECT_TRUE(second.isVisible()) << "the request is posted, not sent";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second.isVisible(); }, 5000));

    QApplication::setActiveWindow(&first);
    t.OnTimer();
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(t.HBTimer->isActive());
    t.OnTimer();
    EXPECT_FALSE(t.HBTimer->isActive());
    EXPECT_TRUE(first.isVisible());
}

class HBTimerUnit : public LocalFolderTest
{
};

TEST_F(HBTimerUnit, StartUpMakesItSwitchedOffAndShutDownFreesIt)
{
    zycommondatadefn config;
    config.init();
    ASSERT_TRUE(config.HeartTimer);
    EXPECT_FALSE(config.HeartTimer->HBTimer->isActive());
    EXPECT_FALSE(config.HeartTimer->HBActive);
    const std::weak_ptr<tHBTimerObj> watch = config.HeartTimer;
    config.done();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(config.HeartTimer);
}

} // namespace
