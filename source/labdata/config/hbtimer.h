#pragma once
// The close-down timer: closes the program's windows one after another once the user has been idle for
// too long or a daily close-down time has passed. Start-up makes it switched off; the order engine
// switches it on. Recording user activity (HBLastActive) is the application's business.
//
// Times come from platform::clock(), so tests move them with a fake clock; the ticking QTimer can be
// left alone in tests and OnTimer called directly.

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// How the close-down reaches the program's windows, so that this library knows nothing of them: the
// active top-level window as a handle (0 when there is none) and a close request posted to a window,
// which closes in its own turn of the event loop and may refuse. The default asks Qt's widgets, and
// only when a QApplication runs.
struct twindowcloser {
    std::function<quintptr()> activewindow;
    std::function<void(quintptr handle)> postclose;
};
twindowcloser defaultwindowcloser();

class tHBTimerObj
{
public:
    static constexpr int idleinterval = 3600000;    // ms while switched off
    static constexpr int checkinterval = 60000;     // ms once switched on
    static constexpr int closedowninterval = 10000; // ms between close requests

    // Disabled, one-hour interval; close-down time tomorrow at this time; 999999 s of allowed idleness.
    tHBTimerObj();
    ~tHBTimerObj();
    tHBTimerObj(const tHBTimerObj &) = delete;
    tHBTimerObj &operator=(const tHBTimerObj &) = delete;

    void turnon(int xminutes);
    // xsecs of allowed inactivity; 0 or less leaves only the close-down time.
    void turnonsec(int xsecs);
    void turnoff();
    // "HH:MM" or "HHMM": today at that time, or now + 1 day when that has passed. Other texts change
    // nothing.
    void Setclosetime(const QString &s);
    bool expired() const;
    // One tick: asks the active window to close once expired; stops when a window refused.
    void OnTimer();

    // Owned here rather than by the application: a timer that outlived this object would tick into it.
    std::unique_ptr<QTimer> HBTimer;
    bool HBActive = false;
    QDateTime HBClosetime;
    int HBMaxInactive = 0;
    QDateTime HBLastActive;
    bool Closedownwanted = false;
    quintptr HBLastCloseDownHandle = 0;
    twindowcloser closer = defaultwindowcloser();
};
