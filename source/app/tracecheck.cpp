// The shape check of a saved job file and its BAD record.

#include "app/tracecheck.h"

#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"
#include "tracedata/tracecodecs.h"

namespace
{

// Looks for faults in the traces of a saved job file, words them for display and can mark the file
// with them. checktraceshapes builds the shapes of both eyes and asks each for its fault; only
// when none has one does unreadabletrace decode the trace records one format at a time.
// traceerrorlines and retracewarning turn the results into text. writebadmark reads the file
// afresh, so it needs nothing kept from the check.
QString recordlabel(const QString &line, QString *value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (value)
        *value = eq < 0 ? QString() : line.mid(eq + 1);
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

// ASCII radii: whole numbers between ";" (a trailing ";" ends the list).
bool asciiradiiread(const QString &value)
{
    QStringList fields = value.split(QLatin1Char(';'));
    // "2500;2510;" splits into three fields and loses the empty last one. An empty value stays a
    // single empty field, which fails as a number, as does a gap in the middle.
    if (fields.size() > 1 && fields.constLast().trimmed().isEmpty())
        fields.removeLast();
    for (const QString &field : std::as_const(fields)) {
        bool ok = false;
        field.trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// One trace format record and the radius records after it.
struct tracerecords {
    // The text after "TRCFMT=", with its fields still joined by ";".
    QString format;
    QStringList data;
};

QString unreadable(const tracerecords &trace)
{
    const QString where = QStringLiteral(" in TRCFMT=") + trace.format;
    const QStringList fields = trace.format.split(QLatin1Char(';'));
    // Fields count by place: 0 is the mode, 1 the number of points, 3 the eye. "1;400;E;R;F"
    // announces 400 ASCII radii for the right eye. value() gives an empty text for a missing
    // field, so a record cut short ends in a message below.
    const QString mode = fields.value(0).trimmed();
    // Mode 0 is passed over without a look at its eye, count or data.
    if (mode == QLatin1String("0"))
        return {};
    const QString eye = fields.value(3).trimmed();
    if (eye != QLatin1String("R") && eye != QLatin1String("L") && eye != QLatin1String("B"))
        return QStringLiteral("Trace cannot be read: eye code \"%1\"").arg(eye) + where;
    bool ok = false;
    const int points = fields.value(1).trimmed().toInt(&ok);
    if (!ok || points < 1 || points > maxtracepoints)
        return QStringLiteral("Trace cannot be read: point count") + where;
    const bool ascii = mode == QLatin1String("1");
    if (!ascii && mode != QLatin1String("3") && mode != QLatin1String("4") && mode != QLatin1String("B"))
        return {}; // a format without a decoder is reported by the shape check
    tradiilist shape;
    shape.init();
    // Every value is decoded, also past the announced count, so that data too long shows.
    shape.checkinggoodtrace = true;
    for (const QString &value : trace.data) {
        // Checked before decoding, so that a bad number gets its own message.
        if (ascii && !asciiradiiread(value))
            return QStringLiteral("Trace cannot be read: radius not a number") + where;
        if (!decodetracerecord(shape, value.toLatin1(), trace.format))
            return QStringLiteral("Trace cannot be read") + where;
        // One radius too many settles the fault, so the rest need not be decoded; the count in the
        // message is then the number read so far.
        if (shape.readcount() > points)
            break;
    }
    if (shape.readcount() != points)
        return QStringLiteral("Trace cannot be read: %1 of %2 radii").arg(shape.readcount()).arg(points) +
               where;
    return {};
}

} // namespace

QStringList unreadabletrace(const QStringList &omalist)
{
    QList<tracerecords> traces;
    for (const QString &line : omalist) {
        QString value;
        const QString label = recordlabel(line, &value);
        if (label == QLatin1String("TRCFMT"))
            traces.append({value, {}});
        else if (label == QLatin1String("R") && !traces.isEmpty())
            traces.last().data << value;
    }
    QStringList errors;
    for (const tracerecords &trace : std::as_const(traces)) {
        const QString error = unreadable(trace);
        if (!error.isEmpty())
            errors << error;
    }
    return errors;
}

QList<traceshapeerror> checktraceshapes(const QString &path, bool *readok)
{
    QList<traceshapeerror> errors;
    tomafileobj job;
    const bool ok = job.readomafile(path);
    // Lets the caller tell a file that could not be read from one without faults, as both give an
    // empty list.
    if (readok)
        *readok = ok;
    if (!ok)
        return errors;
    job.omastrtolist();

    // Two passes over the same records: the first files its faults under right and left, the
    // second under rightz and leftz.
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
    // A trace no decoder can read, where the shapes showed no fault of their own (their check already
    // names a wrong number of points).
    if (errors.isEmpty()) {
        for (const QString &error : unreadabletrace(job.omalist))
            errors.append({traceshapeerror::unreadable, error});
    }
    return errors;
}

QStringList traceerrorlines(const QList<traceshapeerror> &errors)
{
    QStringList lines;
    for (const traceshapeerror &error : errors) {
        // One error text can hold several lines; trimming also takes off a carriage return left by
        // the split.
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
    // The request ends the last line: a line break before it would leave ", please retrace" alone.
    return QStringLiteral("Warning:") + errorlines.join(QLatin1Char('\n')) +
           QStringLiteral(", please retrace");
}

bool writebadmark(const QString &path, const QString &text)
{
    tomafileobj job;
    // A file that cannot be read is left alone, with nothing written over it.
    if (!job.readomafile(path))
        return false;
    job.omastrtolist();
    QString value = text.trimmed();
    // The value has to stay on one record line. The pair goes first: "a\r\nb" becomes "a|b", where
    // replacing the single characters first would give "a||b".
    value.replace(QLatin1String("\r\n"), QLatin1String("|"));
    value.replace(QLatin1Char('\n'), QLatin1Char('|'));
    value.replace(QLatin1Char('\r'), QLatin1Char('|'));
    job.setomatag(QStringLiteral("BAD"), value);
    // The tag was set in the record list, so the job's text is rebuilt from it before writing.
    job.listtoomastr();
    return job.writeomafile(path);
}
