// A window's picture written by Qt straight under a file's name.
#include <QPixmap>
#include <QString>

bool probeqpixmapsave(const QPixmap &picture, const QString &path)
{
    return picture.save(path, "BMP");
}
