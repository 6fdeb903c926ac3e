/*
 * Gives the program its time, its sleeps and its random numbers from process-wide state that tests
 * can swap. clock() hands out the installed clock or else a built-in system clock, and random()
 * asks an installed source before its own engine. The fake clock keeps a start time and an elapsed
 * count, and its wall time is their sum.
 */
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <mutex>
#include <random>

namespace platform
{

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::msecsSinceStart() const
{
    // The count starts at the first call, which therefore returns about 0.
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void SystemClock::sleep(int ms)
{
    if (ms > 0) {
        QThread::msleep(static_cast<unsigned long>(ms));
    }
}

FakeClock::FakeClock(const QDateTime &start) : m_start(start) {}

QDateTime FakeClock::now() const
{
    return m_start.addMSecs(m_elapsed);
}

void FakeClock::sleep(int ms)
{
    ++m_sleepCalls;
    if (ms > 0) {
        m_slept += ms;
        m_elapsed += ms;
    }
}

void FakeClock::advance(qint64 ms)
{
    if (ms > 0) {
        m_elapsed += ms;
    }
}

// With 5000 ms elapsed, setting 10:00:00 stores a start of 9:59:55, so now() gives 10:00:00 again.
void FakeClock::setNow(const QDateTime &now)
{
    // The wall clock may jump; the steady count does not go back.
    m_start = now.addMSecs(-m_elapsed);
}

namespace
{

std::atomic<Clock *> g_clock{nullptr};

SystemClock &systemClock()
{
    static SystemClock c;
    return c;
}

struct RandomState {
    std::mutex mutex;
    std::mt19937 engine{std::random_device{}()};
    RandomSource source;
};

RandomState &randomState()
{
    static RandomState s;
    return s;
}

} // namespace

Clock &clock()
{
    Clock *c = g_clock.load();
    return c ? *c : systemClock();
}

void setClock(Clock *c)
{
    g_clock.store(c);
}

int random(int range)
{
    if (range <= 0) {
        return 0;
    }
    RandomState &s = randomState();
    std::unique_lock lock(s.mutex);
    if (s.source) {
        // Called on a copy with the mutex free, so a source may itself call random() or
        // setRandomSource() without a deadlock.
        const RandomSource source = s.source;
        lock.unlock();
        const int v = source(range);
        return (v >= 0 && v < range) ? v : 0;
    }
    std::uniform_int_distribution<int> dist(0, range - 1);
    return dist(s.engine);
}

void setRandomSeed(quint32 seed)
{
    RandomState &s = randomState();
    std::lock_guard lock(s.mutex);
    s.engine.seed(seed);
}

void setRandomSource(RandomSource source)
{
    RandomState &s = randomState();
    std::lock_guard lock(s.mutex);
    s.source = std::move(source);
}

} // namespace platform
