// The DBL of a job: range, typed entry and the DBL record.

#include "app/dblrules.h"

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
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return entry;
    const qsizetype comma = typed.indexOf(QLatin1Char(','));
    if (comma >= 0)
        typed[comma] = programdecimalmark;
    entry.hundredths = strtohundredths(typed);
    if (entry.hundredths == 0) {
        entry.status = dblentry::tstatus::invalid;
        return entry;
    }
    if (!dblinrange(entry.hundredths)) {
        entry.status = dblentry::tstatus::outofrange;
        return entry;
    }
    entry.status = dblentry::tstatus::accepted;
    entry.value = hundredthstodotstr(entry.hundredths);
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
