// A file opened for reading by Qt's file object itself.
#include <QFile>

QByteArray probeqfileread(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
