// Feeds bytes to the reader of saved product indexes. The first byte is the length of the data list
// the index belongs to; the rest is the hash file's text. An accepted index names only data rows,
// never the header, and its agreement check with a made-up data list stays in bounds.

#include "fuzzcheck.h"

#include "foundation/stringlists.h"
#include "orderengine/productdata/productindex.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int datacount = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QStringList lines = splitlines(QString::fromLatin1(bytes));

    QStringList sound;
    if (!parseproductindex(lines, datacount, sound))
        return 0;
    check(sound.size() <= lines.size());

    QStringList datalist{QStringLiteral("Code,Description")};
    for (int n = 1; n < datacount; ++n)
        datalist << QStringLiteral("K%1,Item").arg(n % 7);
    tstringlist index;
    index.setstrings(sound);
    productindexagrees(index, datalist, 0);
    for (int n = 0; n < index.count(); ++n) {
        QStringList rows;
        getindexedrows(index, datalist, index.nameat(n), QLatin1Char(':'), rows);
        for (const QString &row : rows)
            check(row != datalist.at(0));
    }
    return 0;
}
