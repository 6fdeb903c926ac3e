// Feeds bytes to the common tokens as the lines of "commontokens.txt": every source's token is read,
// and a token stored from the parts of a line reads back with its reference.

#include "fuzzcheck.h"

#include "foundation/stringlists.h"
#include "labdata/config/commontokens.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    commontokensdefn tokens;
    tokens.datalist = splitlines(QString::fromLatin1(bytes));
    const QStringList lines = tokens.datalist;
    for (const QString &line : lines) {
        const QString source = line.section(QLatin1Char('='), 0, 0);
        QString token, reftoken, expiry;
        tokens.getactivetoken(source, token, reftoken, expiry);
        check(tokens.tokenactive(source) == !expiry.isEmpty());

        // The line's value parts stored again under its source.
        const QStringList parts = line.section(QLatin1Char('='), 1).split(QLatin1Char(';'));
        if (tokens.updatetoken(source, parts.value(0), parts.value(1), parts.value(2))) {
            QString newtoken, newref = QStringLiteral("unchanged"), newexpiry;
            tokens.getactivetoken(source, newtoken, newref, newexpiry);
            check(newref == parts.value(1));
            check(newexpiry.isEmpty() || newtoken == parts.value(0));
        }
    }
    // Nothing is written back when the object goes.
    tokens.datalist.clear();
    return 0;
}
