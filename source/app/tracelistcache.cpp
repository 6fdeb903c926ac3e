// The rows of the trace list and their cache.

#include "app/tracelistcache.h"

#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/typedvalue.h"
#include "app/uploadrefs.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/namevaluelist.h"
#include "foundation/stringlists.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/formatsettings.h"
#include "tracedata/omafile.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>

namespace
{

constexpr int stamplength = 12;
const QChar fielddelimiter = QLatin1Char('|');

// A job file's name: "*.oma", the extension in any letter case, as the folders of the original
// platform matched it. The suffix is what follows the last '.', the base name what stands before it.
bool isjobname(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 &&
           QLatin1StringView(name.sliced(dot + 1)).compare(QLatin1String("oma"), Qt::CaseInsensitive) == 0;
}

// Plain job files in the order the file system gives.
QList<platform::FolderEntry> jobfiles(const QString &folder, bool *links = nullptr)
{
    QList<platform::FolderEntry> files = platform::listFolderEntries(folder, links);
    files.removeIf([](const platform::FolderEntry &file) { return !isjobname(file.name); });
    return files;
}

// twodigits without a text of its own for the parts of a date and time (0 to 99).
void appendtwodigits(QString &out, int value)
{
    if (value < 0 || value > 99) {
        out += twodigits(value);
        return;
    }
    out += QLatin1Char(char('0' + value / 10));
    out += QLatin1Char(char('0' + value % 10));
}

// A line is a record when a label of letters, digits and '_' stands before its '='. A file without one
// (random bytes, a picture saved under a job's name) holds no job at all.
bool isrecord(QByteArrayView line)
{
    const qsizetype mark = line.indexOf('=');
    if (mark <= 0)
        return false;
    const QByteArrayView label = line.first(mark);
    return std::all_of(label.begin(), label.end(), [](char c) {
        const auto u = uchar(c);
        return u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    });
}

// The label as the job's records are looked up: the text before the first '=' (the whole line without
// one), trimmed; it is compared in any letter case.
QByteArrayView recordlabel(QByteArrayView line, qsizetype eq)
{
    QByteArrayView text = eq < 0 ? line : line.first(eq);
    while (!text.isEmpty() && QChar(char16_t(uchar(text.front()))).isSpace())
        text = text.sliced(1);
    while (!text.isEmpty() && QChar(char16_t(uchar(text.back()))).isSpace())
        text.chop(1);
    return text;
}

bool labelis(QByteArrayView label, QLatin1StringView name)
{
    return label.size() == name.size() && QLatin1StringView(label).compare(name, Qt::CaseInsensitive) == 0;
}

// What the list needs of a job, found in one pass over its records: the first DBL, BAD and _Uploaded
// records' values (untrimmed).
struct noterecords {
    bool anyrecord = false;
    bool hasdbl = false;
    QByteArrayView dbl;
    QByteArrayView bad;
    QByteArrayView uploaded;
};

noterecords findnoterecords(QByteArrayView bytes)
{
    noterecords found;
    bool hasbad = false;
    bool hasuploaded = false;
    for (const QByteArrayView line : recordviews(bytes)) {
        if (!found.anyrecord)
            found.anyrecord = isrecord(line);
        const qsizetype eq = line.indexOf('=');
        const QByteArrayView label = recordlabel(line, eq);
        if (label.size() != 3 && label.size() != 9)
            continue;
        const QByteArrayView value = eq < 0 ? QByteArrayView() : line.sliced(eq + 1);
        if (!found.hasdbl && labelis(label, QLatin1StringView("DBL"))) {
            found.hasdbl = true;
            found.dbl = value;
        } else if (!hasbad && labelis(label, QLatin1StringView("BAD"))) {
            hasbad = true;
            found.bad = value;
        } else if (!hasuploaded && labelis(label, QLatin1StringView("_Uploaded"))) {
            hasuploaded = true;
            found.uploaded = value;
        }
    }
    return found;
}

} // namespace

tracenote readtracenote(const QString &path, const QString &defaultdbl, const tracenotetexts &texts)
{
    tracenote result;
    bool ok = false;
    bool found = false;
    const QByteArray bytes = readexistingfilebytes(path, maxjobfilebytes, &ok, &found);
    const noterecords records = found && ok ? findnoterecords(bytes) : noterecords();
    if (!records.anyrecord) {
        result.kind = tracenotekind::errorreading;
        result.note = tracenotetext(result, texts);
        return result;
    }

    QString dbl = QString::fromLatin1(records.dbl).trimmed();
    QString uploaded = QString::fromLatin1(records.uploaded).trimmed();
    if (records.hasdbl && !defaultdbl.isEmpty() && strtohundredths(dbl) == 0) {
        tomafileobj job;
        job.takefilebytes(bytes);
        job.omastrtolist();
        setrecord(job.omalist, QStringLiteral("DBL"), defaultdbl);
        // Another DBL is not the job that went to a laboratory.
        dropstaleuploadstamp(job.omalist);
        job.listtoomastr();
        if (job.writeomafile(path)) {
            dbl = defaultdbl.trimmed();
            uploaded.clear();
        }
    }
    if (!records.hasdbl)
        result.kind = tracenotekind::dblnotset;
    else if (strtohundredths(dbl) == 0)
        result.kind = tracenotekind::dbliszero;
    result.dbl = dbl;
    result.bad = QString::fromLatin1(records.bad);
    // The cache file keeps values trimmed, so a note read afresh is trimmed too.
    if (result.bad.trimmed().isEmpty())
        result.bad.clear();
    result.uploaded = uploaded;
    result.note = tracenotetext(result, texts);
    return result;
}

tracenotetexts tracenotetextsof(const userconstdefn &mess)
{
    tracenotetexts texts;
    texts.dbliszero = messtext(mess.gdbliszeromess, texts.dbliszero);
    texts.dblnotset = messtext(mess.gdblnotsetmess, texts.dblnotset);
    texts.errorreading = messtext(mess.gErrorreadingfilemess, texts.errorreading);
    return texts;
}

QString tracenotetext(const tracenote &note, const tracenotetexts &texts)
{
    QString text;
    switch (note.kind) {
    case tracenotekind::errorreading:
        return texts.errorreading;
    case tracenotekind::dbliszero:
        text = texts.dbliszero;
        break;
    case tracenotekind::dblnotset:
        text = texts.dblnotset;
        break;
    case tracenotekind::dbl:
        break;
    }
    if (!note.bad.isEmpty())
        text += QStringLiteral(" Error:") + note.bad;
    text = text.trimmed();
    return text.isEmpty() ? note.dbl : text;
}

QString tracelvstamp(const QDateTime &modified)
{
    const QDate d = modified.date();
    if (d.year() < 2000 || d.year() > 2099)
        return datetimetoyymmddhhnnss(modified);
    // Within the century every part is two digits: written straight into the text.
    const QTime t = modified.time();
    QString stamp(stamplength, Qt::Uninitialized);
    QChar *out = stamp.data();
    for (const int part : {d.year() - 2000, d.month(), d.day(), t.hour(), t.minute(), t.second()}) {
        *out++ = QLatin1Char(char('0' + part / 10));
        *out++ = QLatin1Char(char('0' + part % 10));
    }
    return stamp;
}

namespace
{

constexpr qsizetype folderdigestlength = 16;
const QChar keydelimiter = QLatin1Char('|');

// The folder in the cache's keys: a digest of its path, so that any folder's name fits a line of the
// cache file in its code page.
QString folderdigest(const QString &folder)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(folderdigestlength));
}

QString keyof(const QString &filename, const QString &digest, const platform::FolderEntry &file)
{
    QString key;
    key.reserve(filename.size() + 64);
    key += filename;
    key += keydelimiter;
    key += QString::number(file.modifiedsec);
    key += QLatin1Char('.');
    const QString nsec = QString::number(file.modifiednsec);
    key += QString(std::max<qsizetype>(0, 9 - nsec.size()), QLatin1Char('0'));
    key += nsec;
    key += keydelimiter;
    key += QString::number(file.size);
    key += keydelimiter;
    key += digest;
    return key;
}

bool alldigits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A key's file name and folder digest; false for a key of another form.
bool splitkey(const QString &key, QString &name, QString &digest)
{
    const qsizetype atfolder = key.lastIndexOf(keydelimiter);
    const qsizetype atsize = atfolder > 0 ? key.lastIndexOf(keydelimiter, atfolder - 1) : -1;
    const qsizetype attime = atsize > 0 ? key.lastIndexOf(keydelimiter, atsize - 1) : -1;
    if (attime <= 0)
        return false;
    const QStringView folder = QStringView(key).sliced(atfolder + 1);
    const QStringView size = QStringView(key).sliced(atsize + 1, atfolder - atsize - 1);
    QStringView time = QStringView(key).sliced(attime + 1, atsize - attime - 1);
    if (time.startsWith(u'-'))
        time = time.sliced(1);
    const qsizetype dot = time.indexOf(u'.');
    if (folder.size() != folderdigestlength ||
        !std::all_of(folder.begin(), folder.end(),
                     [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }) ||
        !alldigits(size) || dot < 0 || !alldigits(time.first(dot)) || time.size() - dot - 1 != 9 ||
        !alldigits(time.sliced(dot + 1)))
        return false;
    name = key.left(attime);
    digest = folder.toString();
    return true;
}

} // namespace

QString tracelvkey(const QString &folder, const platform::FolderEntry &file)
{
    return keyof(platform::entryName(file), folderdigest(folder), file);
}

QString tracelvkeyname(const QString &key)
{
    QString name;
    QString digest;
    return splitkey(key, name, digest) ? name : QString();
}

bool forgettracelvname(tnamevaluelist &contents, const QString &filename)
{
    const qsizetype before = contents.dict.size();
    contents.dict.removeIf([&](const auto &entry) {
        const QString &key = entry.key();
        return key.size() > filename.size() && key.at(filename.size()) == keydelimiter &&
               key.startsWith(filename) && tracelvkeyname(key) == filename;
    });
    return contents.dict.size() != before;
}

namespace
{

// The kinds of note as the cache file keeps them.
const struct {
    tracenotekind kind;
    QLatin1StringView code;
} notecodes[] = {{tracenotekind::dbl, QLatin1StringView("dbl")},
                 {tracenotekind::dbliszero, QLatin1StringView("zero")},
                 {tracenotekind::dblnotset, QLatin1StringView("none")},
                 {tracenotekind::errorreading, QLatin1StringView("unread")}};

} // namespace

QString tracelvvalue(const tracenote &note)
{
    QString code;
    for (const auto &c : notecodes) {
        if (c.kind == note.kind)
            code = c.code;
    }
    // The kind stands last and is never empty, so the value always has its four fields: an entry of
    // the note's text and the upload stamp has two at most.
    return listtostrexact({note.dbl, note.bad, note.uploaded, code}, fielddelimiter);
}

bool splittracelvvalue(const QString &value, const tracenotetexts &texts, tracenote &note)
{
    QStringList fields;
    strtolistexact(value, fields, fielddelimiter);
    if (fields.size() != 4)
        return false;
    const auto known = std::find_if(std::begin(notecodes), std::end(notecodes),
                                    [&](const auto &c) { return fields.at(3) == c.code; });
    if (known == std::end(notecodes))
        return false;
    note = tracenote();
    note.kind = known->kind;
    note.dbl = fields.at(0);
    note.bad = fields.at(1);
    note.uploaded = fields.at(2);
    note.note = tracenotetext(note, texts);
    return true;
}

ttypedvalue readdaysold(const QString &text)
{
    return readtypedvalue(tvaluekind::count, {1, valuerange(tvaluekind::count).highest}, QStringLiteral("DAYSOLD"),
                          text);
}

int daysoldlimit(const QString &text)
{
    const ttypedvalue typed = readdaysold(text);
    return typed.accepted ? typed.hundredths : 0;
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
    for (const platform::FolderEntry &file : jobfiles(platform::findPath(folder))) {
        if (platform::entryModified(file) < cutoff)
            names << platform::entryName(file);
    }
    return names;
}

tracelvdateformat::tracelvdateformat()
{
    // Day, month and year as numbers in the order of the user's short date, so that the list's date
    // sort can read the text back whatever the format spells out (month names, weekdays).
    const platform::FormatSettings &fs = platform::userFormatSettings();
    int years = 0;
    for (const QChar c : fs.shortDateFormat) {
        if (c == QLatin1Char('y'))
            ++years;
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !m_order.contains(c))
            m_order += c;
    }
    if (m_order.size() != 3)
        m_order = QStringLiteral("dMy");
    m_twodigityear = years == 2;
    m_dateseparator = fs.dateSeparator;
    m_timeseparator = fs.timeSeparator;
}

QString tracelvdateformat::text(const QDateTime &time) const
{
    if (!time.isValid())
        return QString();
    const QDate d = time.date();
    const QTime t = time.time();
    QString out;
    out.reserve(20);
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        if (i > 0)
            out += m_dateseparator;
        const QChar c = m_order.at(i);
        if (c == QLatin1Char('d'))
            appendtwodigits(out, d.day());
        else if (c == QLatin1Char('M'))
            appendtwodigits(out, d.month());
        else if (m_twodigityear)
            out += twodigits(d.year());
        else
            out += QString::number(d.year());
    }
    out += QLatin1Char(' ');
    appendtwodigits(out, t.hour());
    out += m_timeseparator;
    appendtwodigits(out, t.minute());
    out += m_timeseparator;
    appendtwodigits(out, t.second());
    return out;
}

QString tracelvdatetext(const QDateTime &time)
{
    return tracelvdateformat().text(time);
}

tracelistcache::tracelistcache(tnamevaluelist &contents, tnamevaluelist &datemodified)
    : m_contents(contents), m_datemodified(datemodified)
{
}

bool tracelistcache::stillasseen(const tracelistseen &seen, const QString &folder,
                                 const tracelistoptions &options, const QString &cachefile,
                                 const QList<platform::FolderEntry> &files, const QDateTime &cutoff) const
{
    if (!seen.valid || seen.folder != folder || seen.filter != options.filter ||
        seen.daysold != options.daysold || seen.cachefile != cachefile ||
        m_contents.fileloaded != cachefile || m_contents.count() != seen.contentscount ||
        m_datemodified.count() != seen.datemodifiedcount || files != seen.files)
        return false;
    // Time moves on: a file may have come to the age limit since.
    const qint64 cutoffmsecs = cutoff.isValid() ? cutoff.toMSecsSinceEpoch() : 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const bool listed =
            seen.passed.at(i) && (!cutoff.isValid() || platform::entryMSecs(files.at(i)) >= cutoffmsecs);
        if (listed != seen.listed.at(i))
            return false;
    }
    return true;
}

tracelisting tracelistcache::listfolder(const tracelistoptions &options, const QString &cachefile,
                                        tracelistseen *seen)
{
    tracelisting listing;
    const QString folder =
        platform::folderWithSlash(platform::findPath(platform::folderWithSlash(options.folder)));
    const QDateTime now = platform::clock().now();
    const QDateTime cutoff = oldtracecutoff(options.daysold, now);
    // The folder's watch, set before the files are listed so that no change while listing goes
    // unnoticed. While it tells of no change, the files are those listed last: no file is looked at.
    std::shared_ptr<platform::FolderWatch> watch;
    bool quiet = false;
    if (seen) {
        if (seen->watch && seen->folder == folder) {
            watch = seen->watch;
            quiet = !watch->changed();
        } else {
            watch = std::make_shared<platform::FolderWatch>(folder);
        }
    }
    bool links = false;
    QList<platform::FolderEntry> files;
    if (quiet && seen->valid && !seen->links)
        files = seen->files;
    else
        files = jobfiles(folder, &links);
    if (seen)
        seen->watch = watch;
    if (seen && stillasseen(*seen, folder, options, cachefile, files, cutoff)) {
        listing.unchanged = true;
        return listing;
    }

    // After loading (or when the file was loaded already) the store holds what the file holds.
    m_contents.loadfromfile(cachefile);
    m_changed = false;
    m_folderdigest = folderdigest(folder);
    m_datemodified.clear();
    QDateTime newesttime = now.addDays(-1000);
    QString newestname;

    // The files seen before by name: one whose time or size changed since was written again, even
    // when its time stamp (to the second) is still that of its cache entry.
    QHash<QByteArray, qsizetype> seenat;
    if (seen && seen->valid && seen->folder == folder) {
        seenat.reserve(seen->files.size());
        for (qsizetype i = 0; i < seen->files.size(); ++i)
            seenat.insert(seen->files.at(i).name, i);
    }
    // The jobs that take the command line's DBL: those its references pick among the rows, as the
    // upload they ask for picks them.
    QStringList dbljobs;
    if (!options.defaultdbl.isEmpty() && !options.defaultdblrefs.isEmpty()) {
        QStringList rownames;
        for (const platform::FolderEntry &file : std::as_const(files)) {
            const QString name = platform::entryName(file);
            if (tracefiltermatch(tracereference(name), options.filter) &&
                (!cutoff.isValid() || platform::entryModified(file) >= cutoff))
                rownames << name;
        }
        dbljobs = selectuploadrefs(rownames, options.defaultdblrefs).jobs;
    }
    QList<bool> passed;
    QList<bool> listed;
    passed.reserve(files.size());
    listed.reserve(files.size());

    listing.rows.reserve(files.size());
    m_datemodified.dict.reserve(files.size());
    m_listedkeys.clear();
    m_listedkeys.reserve(files.size());
    m_listing = true;
    for (const platform::FolderEntry &file : std::as_const(files)) {
        tracelvrow row;
        row.filename = platform::entryName(file);
        row.reference = tracereference(row.filename);
        passed.append(tracefiltermatch(row.reference, options.filter));
        listed.append(false);
        if (!passed.last())
            continue;
        row.modified = platform::entryModified(file);
        if (cutoff.isValid() && row.modified < cutoff)
            continue;
        listed.last() = true;
        m_datemodified.setnamevalue(row.filename, tracelvstamp(row.modified));
        const QString key = keyof(row.filename, m_folderdigest, file);
        if (row.modified > newesttime) {
            newesttime = row.modified;
            newestname = row.filename;
        }

        const auto before = seenat.constFind(file.name);
        const bool rewritten = before != seenat.cend() && !(seen->files.at(*before) == file);
        // A name holding a line break or "=" (put there by another program) would split or cut its
        // line of the cache file: such a job is read at each listing instead.
        // So is one the cache file's code page has no letters for: it would come back as another name.
        const bool cacheable = !hascontrolcharacter(row.filename) &&
                               !row.filename.contains(QLatin1Char('=')) &&
                               platform::isAnsiRepresentable(row.filename);
        const bool takesdbl = dbljobs.contains(row.filename);
        const QString *value = rewritten || !cacheable || takesdbl ? nullptr : m_contents.findvalue(key);
        tracenote note;
        bool hasentry = value != nullptr;
        if (!value || !splittracelvvalue(*value, options.texts, note)) {
            note = readtracenote(folder + row.filename, takesdbl ? options.defaultdbl : QString(),
                                 options.texts);
            // Also over the entry of a file written again with its time and size, and over one of
            // another form. A DBL or BAD record in letters the cache file's code page lacks would
            // come back as "?".
            if (cacheable && platform::isAnsiRepresentable(tracelvvalue(note))) {
                m_contents.updatenamevalue(key, tracelvvalue(note));
                m_changed = true;
                hasentry = true;
            }
            ++listing.filesread;
        }
        // Kept only when an entry of this file stands in the cache: a key kept without one would keep
        // an earlier entry of the file in its place.
        if (hasentry)
            m_listedkeys.insert(key);
        row.note = note.note;
        row.uploaded = note.uploaded;
        row.kind = note.kind;
        row.dbl = note.dbl;
        row.bad = !note.bad.isEmpty();
        listing.rows.append(std::move(row));
    }

    savetracelvcache(cachefile);
    if (seen) {
        seen->valid = true;
        seen->folder = folder;
        seen->filter = options.filter;
        seen->daysold = options.daysold;
        seen->cachefile = cachefile;
        seen->files = std::move(files);
        seen->links = links;
        seen->passed = std::move(passed);
        seen->listed = std::move(listed);
        seen->contentscount = m_contents.count();
        seen->datemodifiedcount = m_datemodified.count();
    }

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
    const bool listing = m_listing;
    m_listing = false;
    // When every entry is one the listing found or added, each is the entry of a listed file as it
    // stands: nothing to drop.
    if (listing && m_listedkeys.size() == m_contents.count()) {
        if (m_changed)
            m_contents.savetofile(cachefile);
        m_changed = false;
        return;
    }
    for (auto it = m_contents.dict.begin(); it != m_contents.dict.end();) {
        // An entry of another form, of a file of another folder, of a file not listed goes; after a
        // listing so does every entry of a listed file but the one of the file as it stands now: a job
        // written again (a retrace, a DBL, another program's edit) keeps one entry, never its earlier
        // ones beside it.
        QString name;
        QString digest;
        if (!splitkey(it.key(), name, digest) || (!m_folderdigest.isEmpty() && digest != m_folderdigest) ||
            !m_datemodified.namepresent(name) || (listing && !m_listedkeys.contains(it.key()))) {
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
