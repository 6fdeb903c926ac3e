// A file copied by Qt's static copy.
#include <QFile>

bool probefilecopy(const QString &from, const QString &to)
{
    return QFile::copy(from, to);
}
