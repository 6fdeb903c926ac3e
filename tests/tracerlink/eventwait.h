#pragma once
// Waiting in a test for what the event loop brings about (a socket's data, a port's bytes).

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Runs the event loop until done() holds; false when msecs pass first.
inline bool waitfor(const std::function<bool()> &done, int msecs = 5000)
{
    QDeadlineTimer deadline(msecs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
