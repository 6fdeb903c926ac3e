// A file moved by another program that Qt runs.
#include <QProcess>
#include <QStringList>

bool probeprocessmove(const QString &from, const QString &to)
{
    return QProcess::execute(QStringLiteral("mv"), QStringList{from, to}) == 0;
}
