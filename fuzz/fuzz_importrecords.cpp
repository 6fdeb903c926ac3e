// Feeds a file's bytes to the import record filter and shape check, the Nidek record decoder and the
// measurement conversion.

#include "fuzzcheck.h"

#include "app/pages/importexport.h"
#include "app/pages/measurements.h"
#include "tracerlink/nidekobj.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));

    QStringList records = filterimportrecords(lines);
    // Whatever was kept carries a file request, and nothing comes from outside the input.
    if (!records.isEmpty()) {
        bool request = false;
        for (const QString &line : records)
            request = request || line.contains(QLatin1String("REQ="));
        check(request);
        check(records.size() <= lines.size() + 1);
    }
    markbadimport(records, QStringLiteral("Bad trace detected"));

    // A decoded Nidek record always starts with its two marks.
    const QStringList nidek = nidekdatatorecords(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), QString(), false);
    check(nidek.mid(0, 2) == QStringList({QStringLiteral("JOB=?"), QStringLiteral("_NIDEK=1")}));

    QStringList measurement = lines;
    convertdevicemeasurement(measurement);
    QString ipd = lines.value(0), npd = lines.value(1), inset = lines.value(2);
    calcinset(ipd, npd, inset);
    return 0;
}
