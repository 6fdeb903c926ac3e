// Feeds bytes to the splitter of a ready list of order ids. Any text splits without harm; ids written
// as the data module writes them (each escaped, in double quotes, joined by ",") split back to themselves.

#include "fuzzcheck.h"

#include "foundation/textroutines.h"
#include "labdata/tables/qvltrace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList entries;
    TDBTrace::splitorderstr(text, entries);

    const QStringList ids = text.split(QLatin1Char('\n'));
    QString ready;
    for (const QString &id : ids) {
        if (!ready.isEmpty()) {
            ready += QLatin1Char(',');
        }
        ready += QLatin1Char('"') + escapesqlstr(id, false) + QLatin1Char('"');
    }
    check(TDBTrace::splitorderstr(ready, entries));
    check(entries == ids);
    return 0;
}
