// A file moved by another program that the program's shell routines run and wait for.
#include "foundation/processes.h"

bool probeshellrunandwaitmove(const QString &from, const QString &to)
{
    return runandwait(QStringLiteral("mv"),
                      QLatin1Char('"') + from + QStringLiteral("\" \"") + to + QLatin1Char('"'));
}
