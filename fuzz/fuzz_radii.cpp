// Feeds bytes to the radius decoders of every trace mode, directly and as one data record.
// The first byte picks the point count of the record's trace-format text; the rest is the record value.

#include "fuzzcheck.h"

#include "foundation/conversions.h"
#include "tracedata/radiilist.h"
#include "tracedata/tracecodecs.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int points = data[0] * 8 - 100; // includes 0 and negative counts
    const QByteArray value(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // Stuffing is undone exactly, and stuffed data carries none of the framing bytes.
    const QByteArray stuffed = stufftracebytes(value);
    check(unstufftracebytes(stuffed) == value);
    for (const char c : stuffed)
        check(!isstuffedbyte(static_cast<unsigned char>(c)) || c == 27);

    const QByteArray plain = unstufftracebytes(value);
    QList<int> values;
    decodeasciiradii(value, values);
    if (!value.contains('"')) {
        // The quick path of plain fields reads as the general conversion does.
        QStringList fields = QString::fromLatin1(value).split(QLatin1Char(';'));
        if (fields.last().isEmpty())
            fields.removeLast();
        check(fields.size() == values.size());
        for (qsizetype i = 0; i < fields.size(); ++i)
            check(strtointsafe(fields.at(i)) == values.at(i));
    }
    values.clear();
    decodepackedradii(plain, values);
    values.clear();
    decodeoffsetradii(plain, 2000, values);

    // Format '3' written back from what it decoded reads the same again.
    values.clear();
    decodebytediffradii(plain, 1 << 20, values);
    QList<int> again;
    decodebytediffradii(encodebytediffradii(values), 1 << 20, again);
    // (Element by element: QList's own comparison hands memcmp a null pointer for empty lists.)
    check(again.size() == values.size() && std::equal(values.cbegin(), values.cend(), again.cbegin()));

    for (const char mode : {'1', '3', '4', 'B', '2', ' '}) {
        const QString trcfmt = QString(QLatin1Char(mode)) + QLatin1Char(';') + QString::number(points) +
                               QStringLiteral(";E;R;F");
        tradiilist shape;
        shape.checkinggoodtrace = (data[0] & 1) != 0;
        const bool ok = decodetracerecord(shape, value, trcfmt);
        check(ok || shape.readcount() == 0);
        QList<int> angles;
        decodeanglerecord(angles, value, trcfmt);
    }
    return 0;
}
