// A file moved by another program that the platform layer runs and waits for.
#include "platform/process.h"

bool proberunandwaitmove(const QString &from, const QString &to)
{
    int code = 1;
    return platform::runAndWait(QStringLiteral("mv"), QStringList{from, to}, QString(), &code) && code == 0;
}
