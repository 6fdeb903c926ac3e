// A file moved into the desktop's trash by Qt.
#include <QFile>

bool probemovetotrash(const QString &path)
{
    return QFile::moveToTrash(path);
}
