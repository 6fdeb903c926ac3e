#include "platform/debugger.h"

#include <QByteArray>
#include <QFile>

#include <atomic>

namespace platform
{

namespace
{
// -1: no override; 0 or 1: the fixed answer.
std::atomic<int> g_override{-1};
} // namespace

bool isDebuggerAttached()
{
    const int fixed = g_override.load();
    if (fixed >= 0) {
        return fixed == 1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    // A /proc file reports size 0, so atEnd() is true before any byte is read: the file is read whole
    // (a few KB), and its lines looked at after.
    const QByteArray text = status.readAll();
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith("TracerPid:")) {
            bool ok = false;
            const long pid = line.mid(10).trimmed().toLong(&ok);
            return ok && pid != 0;
        }
    }
    return false;
}

void setDebuggerAttachedOverride(std::optional<bool> attached)
{
    g_override.store(attached ? (*attached ? 1 : 0) : -1);
}

} // namespace platform
