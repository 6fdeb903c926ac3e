// Feeds one record line (bytes as 8-bit text) to the drill-line parser and writer.

#include "fuzzcheck.h"

#include "tracedata/drilllist.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));

    drilllinedefn hole;
    hole.decodedrill(line);
    const QString written = hole.encodedrill();

    // A line is either parsed into a hole or kept exactly as it came.
    const bool known = hole.tagstr == QLatin1String("DRILL") || hole.tagstr == QLatin1String("DRILLE");
    if (!known)
        check(written == line);

    // A written hole reads back to the same lengths.
    if (known && written != line) {
        drilllinedefn reread;
        reread.decodedrill(written);
        check(reread.startx == hole.startx && reread.starty == hole.starty &&
              reread.diameter == hole.diameter);
        check(reread.depth == hole.depth && reread.latangle == hole.latangle &&
              reread.vertangle == hole.vertangle);
    }

    drilllinedefn other = hole;
    other.mirror();
    other.movedrill(int(size), -int(size), 123, -456);
    (void)other.toDrillE();
    (void)other.fromDrillE();

    tdrilllist list;
    list.drilllines = line.split(QLatin1Char('\n'));
    list.mirrordrilllines();
    return 0;
}
