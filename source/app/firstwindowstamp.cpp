/*
 * Times a window's first appearance, and optionally its settled state, through an event filter on
 * the application. The filter waits for the window's first expose event, then queues the stamp so
 * that it is taken after the paint. A window that settles later keeps the filter and the
 * descriptor until its settled stamp is written; otherwise both go after the first line.
 */
#include "app/firstwindowstamp.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace
{

class firstwindowwatch;
// Becomes null by itself when the watch is deleted, so a late firstwindowsettled does nothing.
QPointer<firstwindowwatch> activewatch;

class firstwindowwatch : public QObject
{
public:
    firstwindowwatch(QWidget *window, int fd, bool settleslater)
        : m_window(window), m_fd(fd), m_waitsettled(settleslater)
    {
    }

    QWidget *window() const { return m_window; }

    // Only the first call counts. When the window is not yet exposed, the request stays pending
    // and the expose handling picks it up.
    void settled()
    {
        if (!m_waitsettled)
            return;
        m_waitsettled = false;
        m_settledpending = true;
        if (m_exposed)
            stampsettled();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the events of every object in the application's thread, and expose
        // events go to the native window handle, not to the widget.
        if (event->type() != QEvent::Expose || m_exposed || !m_window ||
            watched != m_window->windowHandle() || !m_window->windowHandle()->isExposed())
            return false;
        m_exposed = true;
        // Queued: the window paints and flushes while handling this very expose event.
        QTimer::singleShot(0, this, [this] {
            write();
            if (m_settledpending)
                stampsettled();
            else if (!m_waitsettled)
                finish();
        });
        return false;
    }

private:
    void stampsettled()
    {
        m_settledpending = false;
        // What the start left to paint is painted now, as the event loop would paint it next.
        QTimer::singleShot(0, this, [this] {
            // Delivers the pending repaint at once, so the time taken next includes it.
            if (m_window)
                QCoreApplication::sendPostedEvents(m_window, QEvent::UpdateRequest);
            write();
            finish();
        });
    }

    void write()
    {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // Seconds are widened to 64 bits before scaling: 12 s and 34 ns give 12000000034.
        const QByteArray line =
            QByteArray::number(qint64(now.tv_sec) * 1000000000 + qint64(now.tv_nsec)) + '\n';
        [[maybe_unused]] const ssize_t written = ::write(m_fd, line.constData(), size_t(line.size()));
    }

    void finish()
    {
        ::close(m_fd);
        qApp->removeEventFilter(this);
        // Deletion is deferred because this runs inside the object's own timer callback.
        deleteLater();
    }

    QPointer<QWidget> m_window;
    int m_fd;
    bool m_waitsettled;
    bool m_exposed = false;
    bool m_settledpending = false;
};

} // namespace

void reportfirstwindow(QWidget *window, bool settleslater)
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("ORBILEX_FIRSTWINDOW_FD", &ok);
    if (!ok || fd < 0 || !window)
        return;
    // Neither the programs this one starts nor their environment keep the descriptor.
    qunsetenv("ORBILEX_FIRSTWINDOW_FD");
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    activewatch = new firstwindowwatch(window, fd, settleslater);
    qApp->installEventFilter(activewatch);
}

void firstwindowsettled(QWidget *window)
{
    if (activewatch && activewatch->window() == window)
        activewatch->settled();
}
