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
    // /proc files report size 0, so read line by line.
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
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
