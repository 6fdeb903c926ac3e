/*
 * Closes a program step by step from a repeating timer. Once turnon or turnonsec has started the
 * ticks, OnTimer asks expired whether the idle limit or the closing time has passed and, if so,
 * uses closer to find the active window and request its closing. The window asked at one tick is
 * remembered for the next, which is how a refusal is recognised.
 */
#include "labdata/config/hbtimer.h"

#include "foundation/conversions.h"
#include "platform/clock.h"

#include <QApplication>
#include <QWidget>

twindowcloser defaultwindowcloser()
{
    twindowcloser c;
    c.activewindow = []() -> quintptr {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return 0;
        return reinterpret_cast<quintptr>(QApplication::activeWindow());
    };
    c.postclose = [](quintptr handle) {
        if (!handle || !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // Only a window that is still there: the handle may be stale.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            if (reinterpret_cast<quintptr>(w) == handle) {
                // Queued, so the window closes from the event loop and not inside the timer's
                // tick. With w as the context, Qt drops the call if the window is destroyed first.
                QMetaObject::invokeMethod(
                    w, [w] { w->close(); }, Qt::QueuedConnection);
                return;
            }
        }
    };
    return c;
}

tHBTimerObj::tHBTimerObj() : HBTimer(std::make_unique<QTimer>())
{
    HBTimer->setInterval(idleinterval);
    QObject::connect(HBTimer.get(), &QTimer::timeout, HBTimer.get(), [this] { OnTimer(); });
    const QDateTime now = platform::clock().now();
    HBClosetime = now.addDays(1);
    HBMaxInactive = 999999;
    HBLastActive = now;
}

tHBTimerObj::~tHBTimerObj() = default;

void tHBTimerObj::turnon(int xminutes)
{
    turnonsec(xminutes * 60);
}

void tHBTimerObj::turnonsec(int xsecs)
{
    HBMaxInactive = xsecs;
    HBTimer->setInterval(checkinterval);
    HBTimer->start();
    HBActive = true;
}

void tHBTimerObj::turnoff()
{
    HBTimer->stop();
    HBActive = false;
}

void tHBTimerObj::Setclosetime(const QString &s)
{
    QString t = s;
    if (t.size() == 5 && t.at(2) == QLatin1Char(':'))
        t.remove(2, 1);
    if (t.size() != 4)
        return;
    // A time that is no time would read as "now" and close the program at the next tick.
    bool digits = true;
    for (const QChar c : t)
        digits = digits && c.isDigit() && c.unicode() < 128;
    // "17:30" has become "1730" here and passes; "24:00" fails on its hour, and "7:30" fails
    // because its colon is still there.
    if (!digits || t.left(2).toInt() > 23 || t.mid(2).toInt() > 59)
        return;
    const QDateTime now = platform::clock().now();
    const QDateTime moment = yymmddtodatetime(datetoyymmdd(now) + t + QStringLiteral("00"));
    HBClosetime = moment < now ? now.addDays(1) : moment;
}

bool tHBTimerObj::expired() const
{
    const QDateTime now = platform::clock().now();
    // After turnonsec(1800), exactly 1,800,000 ms of idleness is still allowed. The 64-bit product
    // keeps limits above 2,147,483 s from overflowing an int.
    if (HBMaxInactive > 0 && HBLastActive.msecsTo(now) > qint64(HBMaxInactive) * 1000)
        return true;
    return now > HBClosetime;
}

void tHBTimerObj::OnTimer()
{
    if (!expired())
        return;
    const quintptr active = closer.activewindow ? closer.activewindow() : 0;
    // If window A was asked last time and B is active now, B is asked next; if A is still active,
    // asking stops.
    if (Closedownwanted && active == HBLastCloseDownHandle) {
        // That window refused to close (or none is left): the close-down ends here.
        HBTimer->stop();
        return;
    }
    HBLastCloseDownHandle = active;
    if (closer.postclose)
        closer.postclose(active);
    Closedownwanted = true;
    HBTimer->setInterval(closedowninterval);
}
