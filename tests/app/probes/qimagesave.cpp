// A picture written by Qt straight under a file's name.
#include <QImage>
#include <QString>

bool probeqimagesave(const QImage &image, const QString &path)
{
    return image.save(path, "PNG");
}
