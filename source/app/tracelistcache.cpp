// The rows of the trace list and their cache.

#include "app/tracelistcache.h"

#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "foundation/conversions.h"
#include "foundation/namevaluelist.h"
#include "foundation/stringlists.h"
#include "platform/clock.h"
#include "platform/filelookup.h"
#include "platform/formatsettings.h"
#include "tracedata/omafile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace
{

constexpr int stamplength = 12;
const QChar fielddelimiter = QLatin1Char('|');

// Plain files "*.oma" in the order the file system gives; the extension in any letter case, as the
// folders of the original platform matched it.
QFileInfoList jobfiles(const QString &folder)
{
    QDir dir(folder);
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Unsorted);
    QFileInfoList files = dir.entryInfoList();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QFileInfo &info) {
                                   return info.suffix().compare(QLatin1String("oma"), Qt::CaseInsensitive) !=
                                              0 ||
                                          info.completeBaseName().isEmpty();
                               }),
                files.end());
    return files;
}

// A line is a record when a label of letters, digits and '_' stands before its '='. A file without one
// (random bytes, a picture saved under a job's name) holds no job at all.
bool holdsrecord(const QStringList &lines)
{
    for (const QString &line : lines) {
        const qsizetype mark = line.indexOf(QLatin1Char('='));
        if (mark <= 0)
            continue;
        const QStringView label = QStringView(line).left(mark);
        if (std::all_of(label.begin(), label.end(), [](QChar c) {
                return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetterOrNumber());
            }))
            return true;
    }
    return false;
}

} // namespace

tracenote readtracenote(const QString &path, const QString &defaultdbl, const tracenotetexts &texts)
{
    tracenote result;
    tomafileobj job;
    if (!job.readomafile(path)) {
        result.note = texts.errorreading;
        return result;
    }
    job.omastrtolist();
    if (!holdsrecord(job.omalist)) {
        result.note = texts.errorreading;
        return result;
    }

    const bool hasdbl = recordindex(job.omalist, QStringLiteral("DBL")) >= 0;
    QString dbl = recordvalue(job.omalist, QStringLiteral("DBL")).trimmed();
    if (hasdbl && !defaultdbl.isEmpty() && strtohundredths(dbl) == 0) {
        setrecord(job.omalist, QStringLiteral("DBL"), defaultdbl);
        job.listtoomastr();
        if (job.writeomafile(path))
            dbl = defaultdbl.trimmed();
    }
    QString note;
    if (!hasdbl)
        note = texts.dblnotset;
    else if (strtohundredths(dbl) == 0)
        note = texts.dbliszero;
    const QString bad = recordvalue(job.omalist, QStringLiteral("BAD"));
    if (!bad.isEmpty())
        note += QStringLiteral(" Error:") + bad;
    // The cache file keeps values trimmed, so a note read afresh is trimmed too.
    result.note = note.trimmed();
    if (result.note.isEmpty())
        result.note = dbl;
    result.uploaded = recordvalue(job.omalist, QStringLiteral("_Uploaded")).trimmed();
    return result;
}

QString tracelvstamp(const QDateTime &modified)
{
    return datetimetoyymmddhhnnss(modified);
}

QString tracelvkey(const QString &filename, const QDateTime &modified)
{
    return filename + tracelvstamp(modified);
}

QString tracelvvalue(const tracenote &note)
{
    return listtostrexact({note.note, note.uploaded}, fielddelimiter);
}

tracenote splittracelvvalue(const QString &value)
{
    QStringList fields;
    strtolistexact(value, fields, fielddelimiter);
    tracenote note;
    note.note = fields.value(0);
    note.uploaded = fields.value(1);
    return note;
}

int daysoldlimit(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !isnumberstr(t) || t.contains(QLatin1Char('.')) || t.contains(QLatin1Char(',')))
        return 0;
    return std::max(0, strtointsafe(t));
}

QDateTime oldtracecutoff(int days, const QDateTime &now)
{
    if (days <= 0)
        return QDateTime();
    return now.addSecs(-qint64(days) * 24 * 3600);
}

QStringList oldtracefiles(const QString &folder, const QDateTime &cutoff)
{
    QStringList names;
    if (!cutoff.isValid())
        return names;
    for (const QFileInfo &info : jobfiles(platform::findPath(folder))) {
        if (info.lastModified() < cutoff)
            names << info.fileName();
    }
    return names;
}

QString tracelvdatetext(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // Day, month and year as numbers in the order of the user's short date, so that the list's date
    // sort can read the text back whatever the format spells out (month names, weekdays).
    const platform::FormatSettings &fs = platform::userFormatSettings();
    QString order;
    int years = 0;
    for (const QChar c : fs.shortDateFormat) {
        if (c == QLatin1Char('y'))
            ++years;
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    if (order.size() != 3)
        order = QStringLiteral("dMy");
    const QDate d = time.date();
    QStringList parts;
    for (const QChar c : std::as_const(order)) {
        if (c == QLatin1Char('d'))
            parts << twodigits(d.day());
        else if (c == QLatin1Char('M'))
            parts << twodigits(d.month());
        else
            parts << (years == 2 ? twodigits(d.year()) : QString::number(d.year()));
    }
    const QString sep(fs.timeSeparator);
    const QTime t = time.time();
    return parts.join(fs.dateSeparator) + QLatin1Char(' ') + twodigits(t.hour()) + sep +
           twodigits(t.minute()) + sep + twodigits(t.second());
}

tracelistcache::tracelistcache(tnamevaluelist &contents, tnamevaluelist &datemodified)
    : m_contents(contents), m_datemodified(datemodified)
{
}

tracelisting tracelistcache::listfolder(const tracelistoptions &options, const QString &cachefile)
{
    tracelisting listing;
    // After loading (or when the file was loaded already) the store holds what the file holds.
    m_contents.loadfromfile(cachefile);
    m_changed = false;
    m_datemodified.clear();

    const QString folder =
        platform::folderWithSlash(platform::findPath(platform::folderWithSlash(options.folder)));
    const QDateTime now = platform::clock().now();
    const QDateTime cutoff = oldtracecutoff(options.daysold, now);
    QDateTime newesttime = now.addDays(-1000);
    QString newestname;

    for (const QFileInfo &info : jobfiles(folder)) {
        tracelvrow row;
        row.filename = info.fileName();
        row.reference = tracereference(row.filename);
        if (!tracefiltermatch(row.reference, options.filter))
            continue;
        row.modified = info.lastModified();
        if (cutoff.isValid() && row.modified < cutoff)
            continue;
        const QString stamp = tracelvstamp(row.modified);
        m_datemodified.setnamevalue(row.filename, stamp);
        const QString key = row.filename + stamp;
        if (row.modified > newesttime) {
            newesttime = row.modified;
            newestname = row.filename;
        }

        tracenote note;
        if (m_contents.namepresent(key)) {
            note = splittracelvvalue(m_contents.getvalue(key));
        } else {
            note = readtracenote(folder + row.filename, options.defaultdbl, options.texts);
            m_contents.setnamevalue(key, tracelvvalue(note));
            m_changed = true;
            ++listing.filesread;
        }
        row.note = note.note;
        row.uploaded = note.uploaded;
        listing.rows.append(row);
    }

    savetracelvcache(cachefile);

    std::stable_sort(listing.rows.begin(), listing.rows.end(),
                     [](const tracelvrow &a, const tracelvrow &b) { return a.modified > b.modified; });
    if (!newestname.isEmpty()) {
        for (int i = 0; i < listing.rows.size(); ++i) {
            if (listing.rows.at(i).filename == newestname) {
                listing.newest = i;
                break;
            }
        }
    }
    return listing;
}

void tracelistcache::savetracelvcache(const QString &cachefile)
{
    for (auto it = m_contents.dict.begin(); it != m_contents.dict.end();) {
        const QString &key = it.key();
        const QString name = key.left(std::max<qsizetype>(0, key.size() - stamplength));
        if (!m_datemodified.namepresent(name)) {
            it = m_contents.dict.erase(it);
            m_changed = true;
        } else {
            ++it;
        }
    }
    // An unchanged cache is not written again: the file already holds it.
    if (!m_changed)
        return;
    m_contents.savetofile(cachefile);
    m_changed = false;
}
