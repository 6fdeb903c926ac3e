// A file emptied by a member resize of a file object made for it.
#include <QFile>

bool probefileresize(const QString &path)
{
    return QFile(path).resize(0);
}
