#include "app/pages/importexport.h"

#include "app/editors/jobstamp.h"
#include "app/jobfamily.h"
#include "app/tracenaming.h"
#include "app/tracereference.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folderentries.h"
#include "foundation/samefile.h"
#include "foundation/textroutines.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace
{

tnidekdecoder &nidekdecoder()
{
    static tnidekdecoder decoder;
    return decoder;
}

QString slashed(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QList<QRegularExpression> maskpatterns(const QString &mask)
{
    QList<QRegularExpression> patterns;
    for (QString one : (mask.trimmed().isEmpty() ? QStringLiteral("*.*") : mask).split(QLatin1Char(';'))) {
        one = one.trimmed();
        if (one.isEmpty())
            continue;
        // "*.*" matches names without a dot as well.
        if (one == QLatin1String("*.*"))
            one = QStringLiteral("*");
        patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                               one, QRegularExpression::UnanchoredWildcardConversion),
                                           QRegularExpression::CaseInsensitiveOption));
        patterns.last().setPattern(QStringLiteral("^(?:") + patterns.last().pattern() + QStringLiteral(")$"));
    }
    return patterns;
}

bool isnidekname(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("SCN"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("NIDEK"), Qt::CaseInsensitive) == 0;
}

bool holdsjobmarker(const QByteArray &bytes)
{
    // 16-bit text holds the marker with a zero byte after each character.
    static const QByteArray wide("T\0R\0C\0F\0M\0T\0=\0", 14);
    return bytes.contains("TRCFMT=") || bytes.contains(wide);
}

bool islabelmarkup(const QString &line)
{
    const QString label = line.left(line.indexOf(QLatin1Char('=')));
    return label.contains(QLatin1Char('<')) || label.contains(QLatin1Char('>'));
}

} // namespace

QString scannedfolder(const timportfile &file)
{
    if (!file.relative.isEmpty() && file.path.endsWith(file.relative))
        return file.path.left(file.path.size() - file.relative.size());
    return QFileInfo(file.path).path();
}

QString notvalidtextmessage()
{
    return programmessage(QStringLiteral("its name is not valid text"));
}

QList<timportfile> scanimportfolder(const QString &folder, const QString &mask, bool subfolders)
{
    QList<timportfile> files;
    const QString base = slashed(platform::findPath(folder));
    if (base.isEmpty() || !QFileInfo(base).isDir())
        return files;
    const QList<QRegularExpression> patterns = maskpatterns(mask);
    // Listed by the names' bytes: a name that is not valid text (Latin-1 from a stick) is listed as
    // shown, and refused by name when it is imported, never left out unsaid.
    QList<tfolderentry> entries;
    for (const tfolderentry &entry : listfolderentries(base, subfolders, false)) {
        const QString name = entry.name.mid(entry.name.lastIndexOf(QLatin1Char('/')) + 1);
        if (entry.regular &&
            std::any_of(patterns.begin(), patterns.end(),
                        [&name](const QRegularExpression &p) { return p.match(name).hasMatch(); }))
            entries << entry;
    }
    std::sort(entries.begin(), entries.end(),
              [](const tfolderentry &a, const tfolderentry &b) { return a.name < b.name; });
    for (const tfolderentry &entry : std::as_const(entries)) {
        const QString path = base + entry.name;
        timportfile file;
        file.path = path;
        file.relative = entry.name;
        if (!entry.valid) {
            file.problem = notvalidtextmessage();
            bool ok = false;
            const QByteArray bytes = readfolderentry(base, entry.relative, importmaxvcasize, &ok);
            if (isnidekname(path))
                file.format = QStringLiteral("Nidek");
            else if (ok && bytes.size() <= importmaxvcasize && holdsjobmarker(bytes))
                file.format = QStringLiteral("VCA");
            else
                continue;
            files.append(file);
            continue;
        }
        const QFileInfo info(path);
        qint64 size = 0;
        getfilesizedate(path, size, file.date);
        if (isnidekname(path)) {
            file.format = QStringLiteral("Nidek");
        } else {
            if (info.size() > importmaxvcasize)
                continue;
            // Read by exactly its name: a name holding a backslash is a name here, never a path. A
            // file that grew past the size a scan looks into since it was listed is not listed.
            bool ok = false;
            const QByteArray bytes = readexistingfilebytes(path, importmaxvcasize, &ok, nullptr, true);
            if (!ok || !holdsjobmarker(bytes))
                continue;
            file.format = QStringLiteral("VCA");
        }
        files.append(file);
    }
    return files;
}

QStringList filterimportrecords(const QStringList &lines)
{
    QStringList kept;
    bool copying = false;
    for (const QString &line : lines) {
        const QString first = line.left(4).toUpper();
        if (!copying && (first == QLatin1String("REQ=") || first == QLatin1String("ANS=") ||
                         line.contains(QLatin1String("REQ=FIL")) || line.contains(QLatin1String("ANS=")))) {
            copying = true;
        } else if (copying && (!line.contains(QLatin1Char('=')) || islabelmarkup(line))) {
            // The records of the first request or answer end here.
            break;
        }
        if (copying)
            kept << line;
    }
    if (kept.isEmpty() && lines.size() > 10)
        kept = lines;
    if (!kept.isEmpty() && std::none_of(kept.begin(), kept.end(),
                                        [](const QString &l) { return l.contains(QLatin1String("REQ=")); }))
        kept.prepend(QStringLiteral("REQ=FIL"));
    return kept;
}

QString markbadimport(QStringList &records, const QString &badtracetext)
{
    tradiilist shown;
    tradiilist right;
    tradiilist left;
    shown.extractradiilistfromomalist2(records, &right, &left, true);
    const bool rightgood = right.goodtrace();
    const bool leftgood = left.goodtrace();
    if (rightgood && leftgood)
        return {};
    QString text = !rightgood ? right.traceerrormessage.trimmed() : left.traceerrormessage.trimmed();
    if (text.isEmpty())
        text = badtracetext;
    QString value = text;
    value.replace(QStringLiteral("\r\n"), QStringLiteral("|")).replace(QLatin1Char('\n'), QLatin1Char('|'));
    setrecord(records, QStringLiteral("BAD"), value);
    return text;
}

void setnidekdecoder(tnidekdecoder decoder)
{
    nidekdecoder() = std::move(decoder);
}

namespace
{

QString nidektoolarge(qint64 size)
{
    return programmessage(QStringLiteral("The file is too large for a Nidek record: %1 bytes, at most %2."))
        .arg(size)
        .arg(importmaxnideksize);
}

// The bytes of a Nidek file, read as every file from outside is (a pipe under its name is never
// waited on) and never more than a record may have; ok false when it cannot be read (lastioresult
// says why), toolarge when it is larger than a record, however it grew since it was listed.
QByteArray readnidekbytes(const QString &path, bool &ok, bool &toolarge)
{
    bool found = false;
    QByteArray data = readexistingfilebytes(path, importmaxnideksize, &ok, &found);
    if (!found)
        lastioresult = platform::ErrorFileNotFound;
    toolarge = !ok && found && QFileInfo(platform::findPath(path)).size() > importmaxnideksize;
    return data;
}

} // namespace

QString nidekfileproblem(const QString &path)
{
    const qint64 size = QFileInfo(platform::findPath(path)).size();
    return size > importmaxnideksize ? nidektoolarge(size) : QString();
}

QStringList nidekfiletorecords(const QString &path, QByteArray *bytes)
{
    bool ok = false;
    bool toolarge = false;
    QByteArray data = readnidekbytes(path, ok, toolarge);
    if (bytes)
        *bytes = ok ? data : QByteArray();
    if (!ok)
        return {};
    if (QFileInfo(path).suffix().compare(QLatin1String("SCN"), Qt::CaseInsensitive) == 0)
        data = data.mid(2);
    if (!nidekdecoder())
        return {};
    const QStringList decoded = nidekdecoder()(data);
    if (decoded.isEmpty())
        return {};
    return QStringList{QStringLiteral("REQ=FIL")} + decoded;
}

QStringList importrecords(const timportfile &file, QByteArray *nidekbytes)
{
    if (nidekbytes)
        nidekbytes->clear();
    if (!outsidefileproblem(file.path, scannedfolder(file)).isEmpty())
        return {};
    if (file.format == QLatin1String("Nidek")) {
        QStringList records = nidekfiletorecords(file.path, nidekbytes);
        if (records.isEmpty() && nidekbytes)
            nidekbytes->clear();
        return records;
    }
    tomafileobj job;
    if (!job.readomafile(file.path))
        return {};
    job.omastrtolist();
    return filterimportrecords(job.omalist);
}

QString importjobname(const QString &path)
{
    QString name = QFileInfo(path).completeBaseName().trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        hascontrolcharacter(name))
        return {};
    // A job's reference is its name decoded. A name the program gave (an exported job) is the job's
    // own name and stays; any other name holding "%" is taken as the reference and given the name
    // the program gives that reference. So is a name beginning with "-": as it is, it would name an
    // empty customer number, and a copy upload could never place it.
    if ((name.contains(QLatin1Char('%')) && !isencodedjobname(name)) || name.startsWith(QLatin1Char('-')))
        name = encodejobname(name);
    return name + QStringLiteral(".oma");
}

namespace
{

bool isomaname(const QString &name)
{
    return name.endsWith(QLatin1String(".oma"), Qt::CaseInsensitive);
}

// A job name as the user reads it, for finding twins: its reference with accented letters composed
// and letter case folded.
QString twinkey(const QString &jobname)
{
    const QString stem = isomaname(jobname) ? jobname.chopped(4) : jobname;
    return decodejobname(stem).normalized(QString::NormalizationForm_C).toCaseFolded();
}

// What in a name's characters would make it a path or split its record.
QString namecharacterproblem(const QString &name)
{
    if (name.contains(QLatin1Char('/')))
        return programmessage(QStringLiteral("A job name cannot hold \"/\"."));
    // Paths are read with "\" as a separator as well: such a name would be a path.
    if (name.contains(QLatin1Char('\\')))
        return programmessage(QStringLiteral("A job name cannot hold \"\\\"."));
    if (hascontrolcharacter(name))
        return programmessage(QStringLiteral("A job name cannot hold a line break."));
    return {};
}

} // namespace

QString jobnameproblem(const QString &name)
{
    if (const QString problem = namecharacterproblem(name); !problem.isEmpty())
        return problem;
    if (name.startsWith(QLatin1Char('.')))
        return programmessage(QStringLiteral("A job name cannot begin with \".\"."));
    // A folder shared with another system may drop a name's closing dots: "T2." would be job T2's file.
    if (name.endsWith(QLatin1Char('.')))
        return programmessage(QStringLiteral("A job name cannot end with \".\"."));
    return {};
}

QString outsidefileproblem(const QString &path, const QString &folder)
{
    if (const QString problem = namecharacterproblem(QFileInfo(path).fileName()); !problem.isEmpty())
        return problem;
    // A file that is not there is for the reading to say; a link is followed only inside the folder.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    const QString canonical = info.canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
        return programmessage(QStringLiteral("It is a link to a file outside its folder."));
    return {};
}

toutsidejob outsidejob(const QString &path, const QString &folder, const QString &tracefolder,
                       const QStringList &taken)
{
    toutsidejob job;
    job.why = outsidefileproblem(path, folder);
    if (!job.why.isEmpty())
        return job;
    const QString stem = QFileInfo(path).completeBaseName().trimmed();
    job.name = importjobname(path);
    if (job.name.isEmpty()) {
        job.why = programmessage(QStringLiteral("No job name is left of the file's name."));
        return job;
    }
    job.why = jobnameproblem(stem);
    if (!job.why.isEmpty())
        return job;
    const qsizetype bytes = QFile::encodeName(job.name.chopped(4)).size();
    if (bytes > maxtracenamebytes) {
        // A cut name would be another job's name, or one its reference never finds again.
        job.why = programmessage(QStringLiteral("The name is too long for a job name: %1 bytes, at most %2."))
                      .arg(bytes)
                      .arg(maxtracenamebytes);
        return job;
    }
    const QString key = twinkey(job.name);
    for (const QString &other : taken) {
        if (twinkey(other) == key) {
            job.other = other;
            job.why = programmessage(QStringLiteral("Another file of this run gave the job %1 already."))
                          .arg(decodejobname(QFileInfo(other).completeBaseName()));
            return job;
        }
    }
    const tjobtwin twin = jobnametwin(tracefolder, job.name);
    job.other = twin.other;
    if (twin.other.isEmpty())
        job.status = toutsidejob::tstatus::ok;
    else if (twin.samereference)
        job.status = toutsidejob::tstatus::referenceinuse;
    else
        job.why = jobnametwinmessage(twin.other);
    return job;
}

tjobtwin jobnametwin(const QString &tracefolder, const QString &name, const QString &own)
{
    tjobtwin twin;
    // An exact match wins: a job of exactly this name is the one asked about or replaced.
    if (QFileInfo::exists(platform::folderWithSlash(tracefolder) + name))
        return twin;
    const QString key = twinkey(name);
    const QString reference = decodejobname(name.chopped(4));
    const QStringList jobs =
        QDir(tracefolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &other : jobs) {
        if (other == name || other == own || !isomaname(other) || twinkey(other) != key)
            continue;
        twin.other = other;
        twin.samereference = decodejobname(other.chopped(4)) == reference;
        return twin;
    }
    return twin;
}

QString jobnametwinmessage(const QString &other)
{
    return programmessage(QStringLiteral("Reference already in use: %1 differs from it only in letter "
                                         "case or in the form of its letters."))
        .arg(decodejobname(QFileInfo(other).completeBaseName()));
}

QString onefilemessage()
{
    return programmessage(QStringLiteral("It is the job's own file in the trace folder."));
}

timportresult importjob(const timportfile &file, const QStringList &records, const QByteArray &nidekbytes,
                        const QString &tracefolder, bool overwrite, bool jpeg, QString *why,
                        const QStringList &taken)
{
    const toutsidejob outside = outsidejob(file.path, scannedfolder(file), tracefolder, taken);
    if (why)
        *why = outside.why;
    if (outside.status == toutsidejob::tstatus::refused)
        return timportresult::refused;
    if (outside.status == toutsidejob::tstatus::referenceinuse)
        return timportresult::referenceinuse;
    if (records.isEmpty())
        return timportresult::failed;
    // The job of exactly this name; one whose name differs only in letter case was refused above.
    const QString target = slashed(tracefolder) + outside.name;
    const bool exists = QFileInfo::exists(target);
    // A job of the trace folder scanned as a file is never imported over itself: its records as
    // filtered would replace the job as it was.
    if (exists && samefile(file.path, target)) {
        if (why)
            *why = onefilemessage();
        return timportresult::refused;
    }
    if (!overwrite && exists)
        return timportresult::exists;
    tomafileobj job;
    job.omalist = records;
    job.listtoomastr();
    // The job goes in with its twins or not at all; a job it replaces takes its own twins along.
    QList<tfamilytwin> twins;
    if (file.format == QLatin1String("Nidek")) {
        bool ok = false;
        bool toolarge = false;
        const QByteArray raw = readnidekbytes(file.path, ok, toolarge);
        if (toolarge) {
            if (why)
                *why = QFileInfo(file.path).fileName() + QStringLiteral(" (") +
                       nidektoolarge(QFileInfo(platform::findPath(file.path)).size()) + QLatin1Char(')');
            return timportresult::refused;
        }
        if (!ok) {
            lastfileerror = lastioresult != 0 ? lastioresult : int(platform::ErrorAccessDenied);
            if (why)
                *why = QFileInfo(file.path).fileName() + QStringLiteral(" (") +
                       platform::winErrorText(lastfileerror) + QLatin1Char(')');
            return timportresult::failed;
        }
        // The twin is the read the records came from: a file rewritten since they were shown would put
        // another trace's bytes beside this trace's shape.
        if (raw != nidekbytes) {
            if (why)
                *why = jobchangedtext(
                    file.path, programmessage(QStringLiteral("choose it again to see it as it is now")));
            return timportresult::refused;
        }
        twins << bytestwin(QStringLiteral(".nidek"), raw);
    }
    if (jpeg) {
        tradiilist right;
        tradiilist left;
        tradiilist shown;
        shown.extractradiilistfromomalist2(records, &right, &left, true);
        if (right.readcount() > 0) {
            auto picture = std::make_shared<tradiilist>(right);
            twins << tfamilytwin{QStringLiteral(".jpg"), [picture](const QString &path) {
                                     return picture->saveasjpeg(481, 481, 0, path, false);
                                 }};
        }
    }
    const QByteArray bytes = job.filebytes();
    const tfamilyresult written = writejobfamily(target, &bytes, twins, exists);
    if (written.code == platform::ErrorAlreadyExists && written.file == outside.name)
        return timportresult::exists;
    if (!written.ok()) {
        lastfileerror = written.code;
        if (why)
            *why = written.failuretext();
        return timportresult::failed;
    }
    return timportresult::saved;
}

QList<texportrow> listexportjobs(const QString &tracefolder, const QString &filter)
{
    QList<texportrow> rows;
    const QString folder = slashed(tracefolder);
    QStringList names;
    QStringList dates;
    listfilesdetails(folder, QStringLiteral("*.oma"), &names, &dates, nullptr);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = QFileInfo(names.at(i)).fileName();
        const QString reference = decodejobname(name.left(name.size() - 4));
        const QString decoded = reference + name.right(4);
        if (!filter.isEmpty() && !reference.contains(filter, Qt::CaseInsensitive))
            continue;
        rows.append({decoded, reference, dates.value(i), folder + name});
    }
    return rows;
}

QString exportsourcepath(const texportrow &row, const QString &tracefolder)
{
    if (!row.path.isEmpty() && QFileInfo(row.path).isFile())
        return row.path;
    // A decoded name that holds a separator would name a file outside the trace folder.
    const bool plain =
        !row.reference.contains(QLatin1Char('/')) && !row.reference.contains(QLatin1Char('\\'));
    const QString named = slashed(tracefolder) + QFileInfo(row.filename).fileName();
    if (plain && !row.filename.isEmpty() && QFileInfo(named).isFile())
        return named;
    return slashed(tracefolder) + encodetracename(row.reference) + QStringLiteral(".oma");
}

bool exportrecords(const QString &path, const QString &program, const QString &version, const QDateTime &now,
                   QStringList &records)
{
    tomafileobj job;
    job.clear();
    if (!job.readomafile(path))
        return false;
    job.omastrtolist();
    if (!job.omafileisascii()) {
        QStringList ascii;
        if (job.omafileasascii(&ascii, false, 0, false))
            job.omalist = ascii;
    }
    job.omalist.erase(std::remove_if(job.omalist.begin(), job.omalist.end(),
                                     [](const QString &line) {
                                         return line.section(QLatin1Char('='), 0, 0)
                                                    .trimmed()
                                                    .compare(QLatin1String("REQ"), Qt::CaseInsensitive) == 0;
                                     }),
                      job.omalist.end());
    job.omalist.prepend(QStringLiteral("REQ=FIL"));
    // The file leaves the program: this program's upload stamp is no record of the system it goes to,
    // and read back it would show a job never sent as sent.
    dropstaleuploadstamp(job.omalist);
    setrecord(job.omalist, QStringLiteral("_EXPORTED"),
              program + QStringLiteral(";v") + version + QLatin1Char(';') + userdatetimetext(now));
    job.listtoomastr();
    if (job.IsPattern() || job.singleeyetraced()) {
        job.MakeMirror();
        job.listtoomastr();
    }
    records = job.omalist;
    return true;
}

texportresult exportjob(const QString &path, const QString &exportfolder, const QString &program,
                        const QString &version, const QDateTime &now, bool replace, QString *why)
{
    QStringList records;
    if (!exportrecords(path, program, version, now, records)) {
        if (why)
            *why = programmessage(QStringLiteral("The job cannot be read: %1"))
                       .arg(platform::winErrorText(QFileInfo::exists(path) ? platform::ErrorAccessDenied
                                                                           : platform::ErrorFileNotFound));
        return texportresult::failed;
    }
    const QString target = platform::findPath(slashed(exportfolder)) + QFileInfo(path).fileName();
    // An export folder that is the trace folder (or a link to it) would replace the job by its
    // exported records: both eyes, a file request and a stamp.
    if (samefile(path, target)) {
        if (why)
            *why = onefilemessage();
        return texportresult::failed;
    }
    tomafileobj job;
    job.omalist = records;
    job.listtoomastr();
    const int code = writefileexactly(job.filebytes(), target, replace);
    if (code == platform::ErrorAlreadyExists)
        return texportresult::exists;
    if (code != 0 && why)
        *why = platform::winErrorText(code);
    return code == 0 ? texportresult::written : texportresult::failed;
}
