// A file moved by Qt's static rename.
#include <QFile>

bool probeqfilerename(const QString &from, const QString &to)
{
    return QFile::rename(from, to);
}
