// Feeds bytes (as 8-bit text) to the script splitter, and as a value through the literal writer: a
// written literal must come back from the splitter as one whole statement, and close its quotes on
// its line (as the import that mends old scripts reads it); the bytes also go through the script
// decoder and, as a binary value, the hex literal.

#include "fuzzcheck.h"

#include "labdata/jar/sqlscript.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));

    const QStringList statements = splitsqlstatements(text);
    qsizetype total = 0;
    for (const QString &s : statements) {
        check(!s.isEmpty());
        check(s == s.trimmed());
        total += s.size();
    }
    check(total <= text.size());

    const QString statement =
        QStringLiteral("INSERT INTO t VALUES (") + sqlliteraltext(text) + QLatin1Char(')');
    const QStringList one = splitsqlstatements(statement + QStringLiteral(";\n-- done; really\nSELECT 1;"));
    check(one.size() == 2);
    check(one[0] == statement);
    check(one[1] == QStringLiteral("SELECT 1"));
    check(sqlquotesclosed(statement));
    sqlquotesclosed(text);

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    splitsqlstatements(decodesqlscript(bytes));
    const QString hex = sqlliteral(QVariant(bytes));
    check(hex.size() == 3 + 2 * bytes.size() && sqlquotesclosed(hex));
    return 0;
}
