// The shape check of a saved job file and its BAD record.

#include "app/tracecheck.h"

#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

QList<traceshapeerror> checktraceshapes(const QString &path, bool *readok)
{
    QList<traceshapeerror> errors;
    tomafileobj job;
    const bool ok = job.readomafile(path);
    if (readok)
        *readok = ok;
    if (!ok)
        return errors;
    job.omastrtolist();

    for (const bool trcfmt : {true, false}) {
        tradiilist shown;
        tradiilist right;
        tradiilist left;
        shown.extractradiilistfromomalist2(job.omalist, &right, &left, trcfmt);
        const traceshapeerror::eyes righteye = trcfmt ? traceshapeerror::right : traceshapeerror::rightz;
        const traceshapeerror::eyes lefteye = trcfmt ? traceshapeerror::left : traceshapeerror::leftz;
        if (!right.goodtrace())
            errors.append({righteye, right.traceerrormessage.trimmed()});
        if (!left.goodtrace())
            errors.append({lefteye, left.traceerrormessage.trimmed()});
    }
    return errors;
}

QStringList traceerrorlines(const QList<traceshapeerror> &errors)
{
    QStringList lines;
    for (const traceshapeerror &error : errors) {
        for (const QString &line : error.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString trimmedline = line.trimmed();
            if (!trimmedline.isEmpty())
                lines << trimmedline;
        }
    }
    return lines;
}

QString retracewarning(const QStringList &errorlines)
{
    QString text = QStringLiteral("Warning:");
    for (const QString &line : errorlines)
        text += line + QLatin1Char('\n');
    return text + QStringLiteral(", please retrace");
}

bool writebadmark(const QString &path, const QString &text)
{
    tomafileobj job;
    if (!job.readomafile(path))
        return false;
    job.omastrtolist();
    QString value = text.trimmed();
    value.replace(QLatin1String("\r\n"), QLatin1String("|"));
    value.replace(QLatin1Char('\n'), QLatin1Char('|'));
    value.replace(QLatin1Char('\r'), QLatin1Char('|'));
    job.setomatag(QStringLiteral("BAD"), value);
    job.listtoomastr();
    return job.writeomafile(path);
}
