/*
 * Gathers radii in one text line, which is stored when the next record begins or the loop ends.
 */
#include "tracerlink/radiusrecords.h"

QStringList radiusrecords(const tradiilist &shape)
{
    QStringList records;
    QString line;
    const int count = shape.readcount();
    for (int i = 0; i < count; ++i) {
        if (i % 8 == 0) {
            if (!line.isEmpty())
                records << line;
            line = QStringLiteral("R=");
        } else {
            line += QLatin1Char(';');
        }
        line += QString::number(shape.extractradiuselement(i));
    }
    // With 10 radii the last two are still held here; an empty shape leaves nothing to store.
    if (!line.isEmpty())
        records << line;
    return records;
}
