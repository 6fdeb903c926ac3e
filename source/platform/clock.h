#pragma once
// Clock, sleep and random numbers, replaceable in tests.

#include <QDateTime>

#include <functional>

namespace platform
{

class Clock
{
public:
    virtual ~Clock() = default;
    // The local date and time.
    virtual QDateTime now() const = 0;
    // Milliseconds on a steady clock since an arbitrary start; never goes back.
    virtual qint64 msecsSinceStart() const = 0;
    // The same as an unsigned 32-bit tick count that wraps after about 49.7 days.
    quint32 tickCount() const { return static_cast<quint32>(msecsSinceStart() & 0xFFFFFFFF); }
    // Blocks the caller; 0 or less returns at once.
    virtual void sleep(int ms) = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    qint64 msecsSinceStart() const override;
    void sleep(int ms) override;
};

// A clock that moves only when told to; sleep() advances it instead of blocking.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2024, 1, 15), QTime(10, 0)));
    QDateTime now() const override;
    qint64 msecsSinceStart() const override { return m_elapsed; }
    void sleep(int ms) override;

    void advance(qint64 ms);
    void setNow(const QDateTime &now);
    qint64 totalSlept() const { return m_slept; }
    int sleepCalls() const { return m_sleepCalls; }

private:
    QDateTime m_start;
    qint64 m_elapsed = 0;
    qint64 m_slept = 0;
    int m_sleepCalls = 0;
};

// The clock in use: the system clock unless a test installed another.
Clock &clock();
// Installs a clock (not owned); nullptr restores the system clock.
void setClock(Clock *clock);

// Installs a clock for the life of the guard.
class ClockOverride
{
public:
    explicit ClockOverride(Clock &c) { setClock(&c); }
    ~ClockOverride() { setClock(nullptr); }
    ClockOverride(const ClockOverride &) = delete;
    ClockOverride &operator=(const ClockOverride &) = delete;
};

// A uniformly random number from 0 to range - 1; 0 when range is 0 or less.
int random(int range);
// Makes the numbers repeatable from a seed.
void setRandomSeed(quint32 seed);
// Replaces the source (tests); it gets the range and returns the number. Empty restores the default.
using RandomSource = std::function<int(int range)>;
void setRandomSource(RandomSource source);

} // namespace platform
