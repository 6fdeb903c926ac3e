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

class firstwindowwatch : public QObject
{
public:
    firstwindowwatch(QWidget *window, int fd) : m_window(window), m_fd(fd) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose || m_fired || !m_window || watched != m_window->windowHandle() ||
            !m_window->windowHandle()->isExposed())
            return false;
        m_fired = true;
        // Queued: the window paints and flushes while handling this very expose event.
        QTimer::singleShot(0, this, [this] {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const QByteArray line =
                QByteArray::number(qint64(now.tv_sec) * 1000000000 + qint64(now.tv_nsec)) + '\n';
            [[maybe_unused]] const ssize_t written = ::write(m_fd, line.constData(), size_t(line.size()));
            ::close(m_fd);
            qApp->removeEventFilter(this);
            deleteLater();
        });
        return false;
    }

private:
    QPointer<QWidget> m_window;
    int m_fd;
    bool m_fired = false;
};

} // namespace

void reportfirstwindow(QWidget *window)
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("ORBILEX_FIRSTWINDOW_FD", &ok);
    if (!ok || fd < 0 || !window)
        return;
    // Neither the programs this one starts nor their environment keep the descriptor.
    qunsetenv("ORBILEX_FIRSTWINDOW_FD");
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    qApp->installEventFilter(new firstwindowwatch(window, fd));
}
