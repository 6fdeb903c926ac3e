/*
 * Tests the replaceable clock and the random numbers of the platform layer. A ClockOverride puts a
 * fake clock behind platform::clock() for one scope, and time then passes only through sleep,
 * advance and setNow. The random tests seed or swap one shared source, so a test that replaces it
 * has to put the default back.
 */
#include "platform/clock.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(FakeClock, MovesOnlyWhenTold)
{
    FakeClock fake(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59)));
    ClockOverride guard(fake);
    EXPECT_EQ(&platform::clock(), &fake);
    EXPECT_EQ(platform::clock().msecsSinceStart(), 0);

    // Zero and negative sleeps count as calls but add no time: 23:59:59 plus 1500 ms is
    // 00:00:00.500 on the next day.
    platform::clock().sleep(1500);
    platform::clock().sleep(0);
    platform::clock().sleep(-5);
    EXPECT_EQ(fake.totalSlept(), 1500);
    EXPECT_EQ(fake.sleepCalls(), 3);
    EXPECT_EQ(platform::clock().now(), QDateTime(QDate(2024, 3, 2), QTime(0, 0, 0, 500)));

    // The wall clock may be set back; the steady count keeps going forward.
    fake.setNow(QDateTime(QDate(2020, 1, 1), QTime(8, 0)));
    fake.advance(250);
    EXPECT_EQ(platform::clock().now(), QDateTime(QDate(2020, 1, 1), QTime(8, 0, 0, 250)));
    EXPECT_EQ(platform::clock().msecsSinceStart(), 1750);

    // The tick count is 32 bits and wraps.
    fake.advance(0x100000000LL);
    EXPECT_EQ(platform::clock().tickCount(), 1750u);
}

TEST(FakeClock, GuardRestoresTheSystemClock)
{
    {
        // Locals are destroyed in reverse order, so the guard lets go of the fake clock before
        // that clock ends.
        FakeClock fake;
        ClockOverride guard(fake);
    }
    EXPECT_NE(dynamic_cast<SystemClock *>(&platform::clock()), nullptr);
}

TEST(Random, StaysInRangeAndRepeatsFromASeed)
{
    EXPECT_EQ(platform::random(0), 0);
    EXPECT_EQ(platform::random(-3), 0);
    EXPECT_EQ(platform::random(1), 0);

    setRandomSeed(42);
    QList<int> first;
    for (int i = 0; i < 200; ++i) {
        const int v = platform::random(1000);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 1000);
        first.append(v);
    }
    setRandomSeed(42);
    QList<int> second;
    for (int i = 0; i < 200; ++i) {
        second.append(platform::random(1000));
    }
    EXPECT_EQ(first, second);
    // Rules out a constant or short-cycled source: 200 even draws from 1000 values give about 181
    // different ones.
    EXPECT_GT(QSet<int>(first.begin(), first.end()).size(), 100);
}

TEST(Random, SourceCanBeReplaced)
{
    setRandomSource([](int range) { return range - 1; });
    EXPECT_EQ(platform::random(1000), 999);
    // A source that answers out of range cannot push a caller out of range.
    setRandomSource([](int range) { return range; });
    // The source answers 10, outside 0 to 9, and the caller gets 0.
    EXPECT_EQ(platform::random(10), 0);
    setRandomSource(nullptr);
    EXPECT_LT(platform::random(10), 10);
}
