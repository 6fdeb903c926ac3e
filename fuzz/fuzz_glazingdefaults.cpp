// Feeds bytes (8-bit text) to the glazing defaults by lens power: the first byte is the field
// delimiter, the first line the titles, the other lines the data lines. For powers across the range
// the answer is empty or the named values of the first data line whose range holds the power: one
// "title=value" per field after the two powers, in the order of the line.

#include "fuzzcheck.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/glazedata.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    zyglazedatadefn g;
    g.powerdelim = QLatin1Char(char(data[0]));
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    QStringList lines = text.split(QLatin1Char('\n'));
    g.powertitle = lines.takeFirst();
    g.powervals = lines;

    QStringList title;
    strtolist(g.powertitle, title, g.powerdelim);
    QStringList found;
    for (int power = -2500; power <= 2500; power += 50) {
        g.finddefaultsforpower(power, found);
        // The first data line with both powers whose range holds the power.
        qsizetype at = -1;
        QStringList fields;
        for (qsizetype i = 0; i < g.powervals.size() && at < 0; ++i) {
            strtolist(g.powervals.at(i), fields, g.powerdelim);
            const QString low = trimblanksandcontrols(listitem(fields, 1));
            const QString high = trimblanksandcontrols(listitem(fields, 2));
            if (!low.isEmpty() && !high.isEmpty() && power >= strtohundredths(low) &&
                power <= strtohundredths(high))
                at = i;
        }
        if (at < 0 || g.powerdelim.isNull()) {
            check(found.isEmpty());
            continue;
        }
        check(found.size() == std::max<qsizetype>(0, fields.size() - 3));
        for (qsizetype k = 0; k < found.size(); ++k)
            check(found.at(k) == listitem(title, int(k + 3)) + QLatin1Char('=') + fields.at(k + 3));
    }
    return 0;
}
