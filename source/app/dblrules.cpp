// The DBL of a job: range, typed entry and the DBL record.

#include "app/dblrules.h"

#include "app/typedvalue.h"
#include "foundation/conversions.h"
#include "foundation/stringlists.h"

bool dblinrange(int hundredths)
{
    return hundredths > dbllowestrefused && hundredths < dblhighestrefused;
}

QString dblrangemessage()
{
    return QStringLiteral("The DBL must be above %1 and below %2 mm")
        .arg(hundredthstostr(dbllowestrefused), hundredthstostr(dblhighestrefused));
}

dblentry readdblentry(const QString &text)
{
    dblentry entry;
    // Read as any typed length, with a range wide enough to tell a number outside the DBL's range from
    // a text that is no number.
    const ttypedvalue typed =
        readtypedvalue(tvaluekind::length, {-9999999, 9999999}, QStringLiteral("DBL"), text);
    if (typed.empty)
        return entry;
    entry.hundredths = typed.hundredths;
    if (!typed.number || entry.hundredths == 0) {
        entry.status = dblentry::tstatus::invalid;
        entry.hundredths = 0;
        return entry;
    }
    if (!typed.accepted || !dblinrange(entry.hundredths)) {
        entry.status = dblentry::tstatus::outofrange;
        return entry;
    }
    entry.status = dblentry::tstatus::accepted;
    entry.value = typed.text;
    return entry;
}

void setjobdbl(QStringList &records, const QString &value)
{
    const QString dblrecord = QStringLiteral("DBL=") + value;
    int trcfmt = -1;
    for (int i = 0; i < records.size(); ++i) {
        const QString label = namepart(records.at(i)).trimmed();
        if (label.compare(QLatin1String("DBL"), Qt::CaseInsensitive) == 0) {
            records[i] = dblrecord;
            return;
        }
        if (trcfmt < 0 && label.compare(QLatin1String("TRCFMT"), Qt::CaseInsensitive) == 0)
            trcfmt = i;
    }
    if (trcfmt >= 0)
        records.insert(trcfmt, dblrecord);
    else
        records.append(dblrecord);
}
