// A picture read by Qt from a file, and encoded into memory: no file is written.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

QByteArray probeqimageload(const QString &path)
{
    QImage image;
    if (!image.load(path))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}
