// A job and its twins, renamed, copied, moved, deleted and written together.

#include "app/jobfamily.h"
#include "app/pages/importexport.h"
#include "app/tracereference.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"

#include "foundation/fileroutines.h"
#include "foundation/samefile.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/process.h"
#include "tracedata/omafile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A twin of the job: which of jobtwinnames it is, and where it lies.
struct ttwin {
    int index = 0;
    QString path;
};

// A file to bring to its place: from (a file, or a temporary beside the target) to its name.
struct tmember {
    QString from;
    QString to;
    int twin = -1; // the twin's index; -1 for the job
};

QString folderof(const QString &path)
{
    return QFileInfo(path).path() + QLatin1Char('/');
}

QString nameof(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool isfile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() || info.isSymLink();
}

int errnocode()
{
    return platform::winErrorFromErrno(errno);
}

int renamereplacing(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
               ? 0
               : errnocode();
}

bool samedisk(const QString &a, const QString &b)
{
    struct stat sa = {};
    struct stat sb = {};
    return ::stat(QFile::encodeName(folderof(a)).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(folderof(b)).constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

QList<ttwin> twinsof(const QString &jobpath)
{
    QList<ttwin> twins;
    const QString folder = folderof(jobpath);
    const QString jobname = nameof(jobpath);
    const QStringList names = jobtwinnames(jobname);
    const QString jobsuffix = jobname.mid(QFileInfo(jobname).completeBaseName().size());
    for (int i = 0; i < names.size(); ++i) {
        const QString exact = folder + names.at(i);
        if (isfile(exact)) {
            twins.append({i, exact});
            continue;
        }
        const QString found = platform::findPath(exact);
        if (found == exact || !isfile(found))
            continue;
        // The job a twin spelt otherwise belongs to, when that job is there.
        const QString foundname = nameof(found);
        const QString ending = names.at(i).mid(QFileInfo(jobname).completeBaseName().size());
        const QString otherjob = foundname.left(foundname.size() - ending.size()) + jobsuffix;
        if (otherjob != jobname && isfile(folder + otherjob))
            continue;
        twins.append({i, found});
    }
    return twins;
}

tfamilyresult failure(int code, const QString &path)
{
    tfamilyresult result;
    result.code = code != 0 ? code : int(platform::ErrorGenFailure);
    result.file = nameof(path);
    return result;
}

// The members of a family bound for targetpath.
QList<tmember> membersfor(const QString &jobpath, const QString &targetpath)
{
    QList<tmember> members{{jobpath, targetpath, -1}};
    const QStringList targetnames = jobtwinnames(nameof(targetpath));
    for (const ttwin &twin : twinsof(jobpath))
        members.append({twin.path, folderof(targetpath) + targetnames.at(twin.index), twin.index});
    return members;
}

// A file that had a member's name, kept under a temporary name until every member has its name.
struct taside {
    QString path;
    QString kept;
    int twin = -1;
};

// Keeps the job a member replaces under a temporary name (kept, given or chosen here) while it stays
// at its own: a second link, or a copy where the file system has no links. 0 or the failure's code.
int keepreplaced(const QString &path, QString &kept)
{
    if (kept.isEmpty())
        kept = temporaryfilename(path);
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0)
        return 0;
    const int code = copyfilereplacing(path, kept);
    if (code == 0)
        return 0;
    QFile::remove(kept);
    kept.clear();
    return code == -1 ? int(platform::ErrorAccessDenied) : code;
}

// A family move under way, kept in a small file of the job's folder from before the first member
// moves until the last has its name (and the sources of a copied move are gone): a start after a kill
// finishes the move when its first member has moved, else puts back what moved, so that a job never
// stands without its twins and no twin lies left for the next job of its old name. A line is "m" and
// the member's paths (from, to), "a" and a twin lying at a target's name with the name it is set aside
// under, "k" and the job replaced with the name it is kept under until the new one has its name, "s" and
// a member's file staged beside its target (a copy, or bytes written anew), "r" and a source removed
// once every member has its name, or "n" and the staged file of a job written anew (a capture, an
// import, a save), whose bytes are nowhere else; paths percent-encoded. A job written anew has its
// journal before any of its files is staged, and its twins are staged before it: its staged file, once
// there, is whole and so are its twins'; a line "w", added when all are staged, tells a staged file
// that is gone because it has its name from one that never was. Every file named staged or kept goes
// once the family stands whole, whether finished or put back. Without room for it the move goes on
// unguarded, as a rename needs no room. The journal of a copy or a write lies in the folder of the job it
// makes (it touches no other), that of a move in the folder of the job moved.
// The journal's name is the prefix, the number of the process that writes it, a count, and a short
// stamp of that process's identity, so that a process given the same number since (after the machine
// restarted, say) is not taken for the program whose move it was.
const QString journalprefix = QStringLiteral(".familymove-");
// A journal the start did not carry out (it named files that are not its job's) is kept under
// "<setasideprefix><rest of its name><setasidesuffix>", in sight and never taken for a journal again.
const QString setasideprefix = QStringLiteral("familymove-");
const QString setasidesuffix = QStringLiteral(".set-aside");
// A journal names a job and its three twins: a file larger than this is none.
constexpr qint64 maxjournalbytes = 256 * 1024;

QString processtag(qint64 pid)
{
    const QByteArray identity = platform::processIdentity(pid);
    return identity.isEmpty()
               ? QString()
               : QString::fromLatin1(
                     QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(12));
}

QByteArray encodedpath(const QString &path)
{
    return QUrl::toPercentEncoding(path, "/");
}

class tmovejournal
{
public:
    tmovejournal(const QString &folder, const QList<tmember> &members, const QList<taside> &aside,
                 const taside &replaced, bool staged, const QStringList &sources, bool newjob)
    {
        static int count = 0;
        QByteArray bytes;
        for (const tmember &m : members) {
            bytes += "m " + encodedpath(m.from) + ' ' + encodedpath(m.to) + '\n';
            if (staged)
                bytes += "s " + encodedpath(m.from) + '\n';
        }
        if (newjob && !members.isEmpty() && members.first().twin < 0)
            bytes += "n " + encodedpath(members.first().from) + '\n';
        for (const taside &a : aside)
            bytes += "a " + encodedpath(a.path) + ' ' + encodedpath(a.kept) + '\n';
        if (!replaced.kept.isEmpty())
            bytes += "k " + encodedpath(replaced.path) + ' ' + encodedpath(replaced.kept) + '\n';
        for (const QString &source : sources)
            bytes += "r " + encodedpath(source) + '\n';
        static const QString owntag = processtag(::getpid());
        QString name = journalprefix + QStringLiteral("%1-%2").arg(::getpid()).arg(++count);
        if (!owntag.isEmpty())
            name += QLatin1Char('-') + owntag;
        const QString path = QDir(folder).filePath(name);
        // The move's own failures are what its caller reads.
        const int fileerror = lastfileerror;
        const int ioresult = lastioresult;
        if (writebytestofile(bytes, path))
            m_path = path;
        lastfileerror = fileerror;
        lastioresult = ioresult;
    }
    ~tmovejournal() { dismiss(); }
    // Every member is staged whole: from now on a staged file that is gone has its name. 0, or the code
    // of a mark that could not be added (a full disk): the move must not go on, since a stop after the
    // job took its name would be taken for one before it was staged.
    int markstaged()
    {
        if (m_path.isEmpty())
            return 0;
        const int fileerror = lastfileerror;
        const int ioresult = lastioresult;
        lastfileerror = 0;
        int code = 0;
        if (!appendlisttofile({QStringLiteral("w")}, m_path))
            code = lastfileerror != 0 ? lastfileerror : int(platform::ErrorAccessDenied);
        lastfileerror = fileerror;
        lastioresult = ioresult;
        return code;
    }
    // The move is over, or is being put back by the program itself.
    void dismiss()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
        m_path.clear();
    }
    tmovejournal(const tmovejournal &) = delete;
    tmovejournal &operator=(const tmovejournal &) = delete;

private:
    QString m_path;
};

// Brings every member (the job first, then its twins) to its name, or none of them. The twins lying
// at the target's names (before) are first set aside, so that a twin of another job never stands
// beside the job arriving, even when the program is stopped between two renames; a job replaced
// stays at its name until the new one takes it in one rename, and is kept until every member has its
// name. A member that cannot take its name puts back what was placed and what was set aside. With
// moving the members are the source files themselves, which go back where they were; else they are
// temporaries beside their targets, which go.
// With stage (a job written anew) the members' files are written by it once the journal names them.
tfamilyresult bringtoplace(const QList<tmember> &members, const QList<ttwin> &before, bool replace,
                           bool moving, const QString &journalfolder, const QStringList &sources = {},
                           const std::function<tfamilyresult()> &stage = {})
{
    // The twins at the target's names, with the names they are set aside under.
    QList<taside> planned;
    for (const ttwin &twin : before) {
        if (isfile(twin.path))
            planned.append({twin.path, temporaryfilename(twin.path), twin.index});
    }
    // The name the job replaced is kept under, chosen now so that the journal names it.
    taside replaced;
    if (replace && !members.isEmpty() && members.first().twin < 0 && isfile(members.first().to))
        replaced = {members.first().to, temporaryfilename(members.first().to), -1};
    tmovejournal journal(journalfolder, members, planned, replaced, !moving, sources, bool(stage));
    QList<taside> aside;
    QList<tmember> placed;
    auto putback = [&]() {
        journal.dismiss();
        const bool keptjob =
            std::any_of(aside.cbegin(), aside.cend(), [](const taside &a) { return a.twin < 0; });
        for (auto it = placed.crbegin(); it != placed.crend(); ++it) {
            if (moving)
                renamereplacing(it->to, it->from);
            else if (it->twin >= 0 || !keptjob)
                QFile::remove(it->to);
        }
        // The job replaced takes its name back in one rename (over the new one when that stayed).
        for (auto it = aside.crbegin(); it != aside.crend(); ++it) {
            renamereplacing(it->kept, it->path);
            if (it->twin < 0)
                QFile::remove(it->kept); // still there when the rename found two links of one file
        }
        if (!moving) {
            for (const tmember &m : members)
                QFile::remove(m.from);
        }
    };
    if (stage) {
        if (const tfamilyresult staged = stage(); !staged.ok()) {
            putback();
            return staged;
        }
        if (const int code = journal.markstaged(); code != 0) {
            putback();
            return failure(code, members.first().to);
        }
    }
    for (const taside &twin : std::as_const(planned)) {
        const int code = renamereplacing(twin.path, twin.kept);
        if (code != 0) {
            putback();
            return failure(code, twin.path);
        }
        aside.append(twin);
    }
    for (const tmember &m : members) {
        int code = 0;
        if (m.twin < 0 && replace && isfile(m.to)) {
            QString kept = m.to == replaced.path ? replaced.kept : QString();
            code = keepreplaced(m.to, kept);
            if (code == 0) {
                aside.append({m.to, kept, -1});
                code = renamereplacing(m.from, m.to);
            }
        } else if (m.twin < 0 && !replace) {
            code = renamenoreplace(m.from, m.to);
        } else {
            // A twin's name was freed above; a plain rename also works where the file system has
            // neither links nor a rename that refuses a taken name, and fails on a folder.
            code = renamereplacing(m.from, m.to);
        }
        if (code != 0) {
            putback();
            return failure(code, m.to);
        }
        placed << m;
    }
    tfamilyresult result;
    for (const QString &source : sources) {
        const int code = erasediskfile(source);
        if (code != 0 && result.code == 0)
            result = failure(code, source);
    }
    QList<int> brought;
    for (const tmember &m : members)
        brought << m.twin;
    for (const taside &a : std::as_const(aside)) {
        QFile::remove(a.kept);
        if (a.twin >= 0 && !brought.contains(a.twin))
            result.removed << nameof(a.path);
    }
    return result;
}

// The job's bytes without its upload stamp, when it holds one: a job arriving anew. A file larger
// than any job read is no job: it is never read whole, and has no stamp to lose.
bool stampless(const QString &jobpath, QByteArray &bytes)
{
    bool ok = false;
    bytes = readexistingfilebytes(jobpath, maxjobfilebytes, &ok, nullptr);
    return ok && dropstaleuploadstamp(bytes);
}

// Every member copied to a temporary beside its target, the job without its upload stamp unless it
// arrives as it was; on a failure none is left.
tfamilyresult stagecopies(QList<tmember> &members, tarrival arrival)
{
    QStringList made;
    for (tmember &m : members) {
        const QString temp = temporaryfilename(m.to);
        QByteArray job;
        lastfileerror = 0;
        const int code = m.twin < 0 && arrival != tarrival::asitwas && stampless(m.from, job)
                             ? (writebytestofile(job, temp) ? 0 : (lastfileerror != 0 ? lastfileerror : -1))
                             : copyfilereplacing(m.from, temp);
        if (code != 0) {
            QFile::remove(temp);
            for (const QString &file : std::as_const(made))
                QFile::remove(file);
            return failure(code == -1 ? int(platform::ErrorAccessDenied) : code, m.from);
        }
        made << temp;
        m.from = temp;
    }
    return {};
}

} // namespace

QStringList jobtwinnames(const QString &jobname)
{
    const QString stem = QFileInfo(jobname).completeBaseName();
    return {stem + QStringLiteral(".nidek"), stem + QStringLiteral(".jpg"),
            jobname + QStringLiteral(".jpeg")};
}

QStringList jobtwins(const QString &jobpath)
{
    QStringList paths;
    for (const ttwin &twin : twinsof(jobpath))
        paths << twin.path;
    return paths;
}

QString tfamilyresult::failuretext() const
{
    return file + QStringLiteral(" (") + platform::winErrorText(code) + QLatin1Char(')');
}

tfamilyresult movejobfamily(const QString &jobpath, const QString &targetpath, bool replace, tarrival arrival)
{
    if (!isfile(jobpath))
        return failure(platform::ErrorFileNotFound, jobpath);
    if (!replace && isfile(targetpath))
        return failure(platform::ErrorAlreadyExists, targetpath);
    QList<tmember> members = membersfor(jobpath, targetpath);
    const QList<ttwin> targettwins = twinsof(targetpath);
    tfamilyresult result;
    QByteArray unused;
    // A renamed job that holds a stamp is written anew without it, as a copy is.
    if (samedisk(jobpath, targetpath) && (arrival == tarrival::asitwas || !stampless(jobpath, unused))) {
        // One rename each: a member is in one place or the other, never both.
        return bringtoplace(members, targettwins, replace, true, folderof(jobpath));
    }
    // Across disks (or a renamed job losing its stamp): every member copied beside its target first,
    // so that one that does not fit leaves all where they were; the sources go once the copies have
    // their names.
    QStringList sources;
    for (const tmember &m : std::as_const(members))
        sources << m.from;
    result = stagecopies(members, arrival);
    if (!result.ok())
        return result;
    return bringtoplace(members, targettwins, replace, false, folderof(jobpath), sources);
}

tfamilyresult copyjobfamily(const QString &jobpath, const QString &targetpath, bool replace)
{
    if (!isfile(jobpath))
        return failure(platform::ErrorFileNotFound, jobpath);
    if (!replace && isfile(targetpath))
        return failure(platform::ErrorAlreadyExists, targetpath);
    QList<tmember> members = membersfor(jobpath, targetpath);
    const QList<ttwin> targettwins = twinsof(targetpath);
    tfamilyresult result = stagecopies(members, tarrival::renamed);
    if (!result.ok())
        return result;
    // Every file a copy touches lies in the target's folder: its journal lies there too.
    return bringtoplace(members, targettwins, replace, false, folderof(targetpath));
}

tfamilyresult deletejobfamily(const QString &jobpath)
{
    const QList<ttwin> twins = twinsof(jobpath);
    if (isfile(jobpath) && !QFile::remove(jobpath))
        return failure(removefailurecode(jobpath), jobpath);
    tfamilyresult result;
    for (const ttwin &twin : twins) {
        if (!QFile::remove(twin.path) && result.code == 0)
            result = failure(removefailurecode(twin.path), twin.path);
    }
    return result;
}

tfamilytwin bytestwin(const QString &suffix, const QByteArray &bytes)
{
    return {suffix, [bytes](const QString &path) { return writebytestofile(bytes, path); }};
}

tfamilyresult writejobfamily(const QString &jobpath, const QByteArray *jobbytes,
                             const QList<tfamilytwin> &twins, bool replace)
{
    if (jobbytes && !replace && isfile(jobpath))
        return failure(platform::ErrorAlreadyExists, jobpath);
    const QString jobname = nameof(jobpath);
    const QStringList names = jobtwinnames(jobname);
    const QString stem = QFileInfo(jobname).completeBaseName();
    const QList<ttwin> before = twinsof(jobpath);
    // Every member's staged name is chosen first, so that the journal names them before they are
    // written.
    QList<tmember> staged;
    QList<const tfamilytwin *> writers;
    if (jobbytes) {
        staged.append({temporaryfilename(jobpath), jobpath, -1});
        writers << nullptr;
    }
    for (const tfamilytwin &twin : twins) {
        int index = -1;
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).mid(stem.size()) == twin.suffix || names.at(i) == jobname + twin.suffix)
                index = i;
        }
        const QString target = folderof(jobpath) + (index >= 0 ? names.at(index) : stem + twin.suffix);
        staged.append({temporaryfilename(target), target, index});
        writers << &twin;
    }
    // The twins are written before the job: a job's staged file that is there has its twins beside it.
    auto stage = [&]() -> tfamilyresult {
        for (qsizetype i = staged.size() - 1; i >= 0; --i) {
            const tmember &m = staged.at(i);
            const tfamilytwin *twin = writers.at(i);
            lastfileerror = 0;
            if (!twin) {
                QByteArray bytes = *jobbytes;
                dropstaleuploadstamp(bytes);
                if (!writebytestofile(bytes, m.from))
                    return failure(lastfileerror, m.to);
                continue;
            }
            if (!twin->write || !twin->write(m.from) || !isfile(m.from)) {
                const int code = lastfileerror != 0 ? lastfileerror : int(platform::ErrorAccessDenied);
                return failure(code, m.to);
            }
        }
        return {};
    };
    return bringtoplace(staged, before, replace, false, folderof(jobpath), {}, stage);
}

namespace
{

// A job file named as the list shows it: by its reference, its file name decoded.
QString shownjob(const QString &name)
{
    return decodejobname(QFileInfo(name).completeBaseName());
}

// What the start says of a move it finished or put back, the jobs named by their job files.
QString saidinplace(const QString &name)
{
    return programmessage(
               QStringLiteral("%1 was put in place at this start: the program had stopped part way"))
        .arg(shownjob(name));
}

QString saidkeptas(const QString &name, const QString &kept)
{
    return programmessage(
               QStringLiteral("%1 was saved as %2 at this start: the program had stopped part way, "
                              "and %1 is another job"))
        .arg(shownjob(name), shownjob(kept));
}

QString saidleft(const QString &name, const QString &target)
{
    return programmessage(
               QStringLiteral(
                   "%1 was left as it was at this start: the program had stopped before it became %2"))
        .arg(shownjob(name), shownjob(target));
}

QString saidkeptold(const QString &name)
{
    return programmessage(
               QStringLiteral("%1 was left as it was at this start: the program had stopped before its new "
                              "version was in place"))
        .arg(shownjob(name));
}

QString saidnotmade(const QString &name)
{
    return programmessage(QStringLiteral("%1 was not made: the program had stopped before it was in place"))
        .arg(shownjob(name));
}

// A name for a job written anew whose own name another job took meanwhile: "<name>_<n>", with no
// file at its twins' names either.
QString freejobname(const QString &folder, const QString &jobname)
{
    const QString stem = QFileInfo(jobname).completeBaseName();
    const QString suffix = jobname.mid(stem.size());
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + suffix;
        bool taken =
            platform::fileExistsNoCase(folder + candidate) || !jobnametwin(folder, candidate).other.isEmpty();
        for (const QString &twin : jobtwinnames(candidate))
            taken = taken || platform::fileExistsNoCase(folder + twin);
        if (!taken)
            return candidate;
    }
}

// A member's name under another job name: its twin's name of that job.
QString membername(const QString &membername, const QString &jobname, const QString &newjobname)
{
    const QStringList names = jobtwinnames(jobname);
    const qsizetype index = names.indexOf(membername);
    if (membername == jobname)
        return newjobname;
    if (index >= 0)
        return jobtwinnames(newjobname).at(index);
    const QString stem = QFileInfo(jobname).completeBaseName();
    return QFileInfo(newjobname).completeBaseName() + membername.mid(stem.size());
}

QString saidnotfound(const QString &name)
{
    return programmessage(QStringLiteral("%1 was not found at this start: the program had stopped part way "
                                         "while it was moved"))
        .arg(shownjob(name));
}

QString saidnotplaced(const QString &name, const QString &why, const QString &staged)
{
    return programmessage(QStringLiteral("%1 could not be put in place at this start (%2): the program had "
                                         "stopped part way, and the job is kept as %3 until the next start"))
        .arg(shownjob(name), why, staged);
}

QString saidsetaside(const QString &folder, const QString &kept, const QStringList &staged)
{
    QString text =
        programmessage(QStringLiteral("A record of a job move cut short in %1 names files that are "
                                      "not the job's: nothing of it was carried out, and it was "
                                      "kept as %2"))
            .arg(QDir::toNativeSeparators(folder), kept);
    if (!staged.isEmpty())
        text += QStringLiteral(". ") +
                programmessage(QStringLiteral("The files it names are kept as they are: %1"))
                    .arg(staged.join(QStringLiteral(", ")));
    return text;
}

// What a journal says: its whole lines, each as the program writes it.
struct tjournal {
    QList<tmember> members;
    QList<taside> aside;
    QList<taside> replaced;
    QStringList staged;
    QStringList sources;
    QString newjob;
    bool allstaged = false;
    bool wellformed = true; // every whole line is of a kind the program writes
};

tjournal readjournal(const QByteArray &bytes)
{
    tjournal journal;
    // Only whole lines: a journal stopped while it was written ends in the middle of one.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> parts = lines.at(i).split(' ');
        const QByteArray &kind = parts.at(0);
        const QString first = QUrl::fromPercentEncoding(parts.value(1));
        const QString second = QUrl::fromPercentEncoding(parts.value(2));
        if (parts.size() == 3 && kind == "m")
            journal.members.append({first, second});
        else if (parts.size() == 3 && kind == "a")
            journal.aside.append({first, second});
        else if (parts.size() == 3 && kind == "k")
            journal.replaced.append({first, second});
        else if (parts.size() == 2 && kind == "s")
            journal.staged << first;
        else if (parts.size() == 2 && kind == "r")
            journal.sources << first;
        else if (parts.size() == 2 && kind == "n" && journal.newjob.isEmpty())
            journal.newjob = first;
        else if (parts.size() == 1 && kind.trimmed() == "w")
            journal.allstaged = true;
        else
            journal.wellformed = false;
    }
    return journal;
}

// The folder a path names, as written (without its trailing "/").
QString folderpart(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).path());
}

bool isjobname(const QString &name)
{
    return name.size() > 4 && name.endsWith(QLatin1String(".oma"), Qt::CaseInsensitive) &&
           !istemporaryfilename(name) && !name.startsWith(journalprefix);
}

// A twin's name of the job, in any letter case (a twin is found so).
bool istwinof(const QString &name, const QString &jobname)
{
    const QStringList twins = jobtwinnames(jobname);
    return std::any_of(twins.cbegin(), twins.cend(),
                       [&name](const QString &twin) { return name.compare(twin, Qt::CaseInsensitive) == 0; });
}

// A name temporaryfilename gives beside the file named target.
bool stagedname(const QString &name, const QString &target)
{
    if (!istemporaryfilename(name))
        return false;
    if (name.startsWith(QLatin1String(".~")) && name.size() == 14)
        return QFile::encodeName(target).size() + 13 > 255;
    return name.size() == target.size() + 13 && name.startsWith(target + QLatin1Char('.'));
}

// Whether the journal names only what a family move of the program names: the job and its twins
// under their names, the names they were staged under beside their targets, the names the twins at
// the target and the job replaced were set aside under, and the sources; all in the journal's own
// folder and in the one folder the move went to. The journal's own folder is the folder of the move's
// sources (of the job's old name for a move by renames, else its target's). A journal that lies in
// another folder than its paths name (its folder was moved, or copied and restored elsewhere) finishes
// its move where it lies: its paths are rewritten to that folder (and to the folder inside it the move
// went to). False: nothing of the journal is to be carried out.
bool journalwithin(tjournal &journal, const QString &here)
{
    if (!journal.wellformed || journal.members.isEmpty() || journal.replaced.size() > 1)
        return false;
    const tmember job = journal.members.first();
    const bool staging = !journal.staged.isEmpty();
    const QString target = folderpart(job.to);
    const QString own = !journal.sources.isEmpty() ? folderpart(journal.sources.first())
                        : staging                  ? target
                                                   : folderpart(job.from);
    const QString jobname = nameof(job.to);
    const QString sourcename = !journal.sources.isEmpty() ? nameof(journal.sources.first())
                               : staging                  ? jobname
                                                          : nameof(job.from);
    if (!isjobname(jobname) || !isjobname(sourcename))
        return false;
    auto in = [](const QString &path, const QString &folder) { return folderpart(path) == folder; };
    for (qsizetype i = 0; i < journal.members.size(); ++i) {
        const tmember &m = journal.members.at(i);
        const QString to = nameof(m.to);
        const QString from = nameof(m.from);
        if (!in(m.to, target) || (i == 0 ? to != jobname : !istwinof(to, jobname)))
            return false;
        if (staging ? !(in(m.from, target) && stagedname(from, to))
                    : !(in(m.from, own) && (i == 0 ? from == sourcename : istwinof(from, sourcename))))
            return false;
        if (m.from == m.to)
            return false;
    }
    for (const QString &file : std::as_const(journal.staged)) {
        if (std::none_of(journal.members.cbegin(), journal.members.cend(),
                         [&file](const tmember &m) { return m.from == file; }))
            return false;
    }
    if (!journal.newjob.isEmpty() && journal.newjob != job.from)
        return false;
    for (const taside &a : std::as_const(journal.aside)) {
        if (!in(a.path, target) || !istwinof(nameof(a.path), jobname) || !in(a.kept, target) ||
            !stagedname(nameof(a.kept), nameof(a.path)))
            return false;
    }
    for (const taside &r : std::as_const(journal.replaced)) {
        if (r.path != job.to || !in(r.kept, target) || !stagedname(nameof(r.kept), jobname))
            return false;
    }
    for (const QString &source : std::as_const(journal.sources)) {
        if (!staging || !in(source, own) ||
            (nameof(source) != sourcename && !istwinof(nameof(source), sourcename)))
            return false;
    }
    const QString folder = QDir::cleanPath(here);
    if (own == folder || samefile(own, folder))
        return true;
    const QString ownslash = own.endsWith(QLatin1Char('/')) ? own : own + QLatin1Char('/');
    const QString newtarget = target == own ? folder
                              : target.startsWith(ownslash)
                                  ? folder + QLatin1Char('/') + target.mid(ownslash.size())
                                  : target;
    auto moved = [&](QString &path) {
        const QString at = folderpart(path);
        if (at == own)
            path = folder + QLatin1Char('/') + nameof(path);
        else if (at == target)
            path = newtarget + QLatin1Char('/') + nameof(path);
    };
    for (tmember &m : journal.members) {
        moved(m.from);
        moved(m.to);
    }
    for (QList<taside> *list : {&journal.aside, &journal.replaced}) {
        for (taside &a : *list) {
            moved(a.path);
            moved(a.kept);
        }
    }
    for (QStringList *list : {&journal.staged, &journal.sources}) {
        for (QString &path : *list)
            moved(path);
    }
    moved(journal.newjob);
    return true;
}

// A journal not to be carried out is set aside under a name the start does not take for a journal:
// the name it is kept as, or empty when it could not be renamed.
QString setasidejournal(const QDir &dir, const QString &name)
{
    const QString stem = setasideprefix + name.mid(journalprefix.size());
    QString kept = stem + setasidesuffix;
    for (int n = 2; QFileInfo::exists(dir.filePath(kept)) || QFileInfo(dir.filePath(kept)).isSymLink(); ++n)
        kept = stem + QLatin1Char('-') + QString::number(n) + setasidesuffix;
    return renamenoreplace(dir.filePath(name), dir.filePath(kept)) == 0 ? kept : QString();
}

} // namespace

int finishjobfamilymoves(const QString &folder, QStringList *said)
{
    int handled = 0;
    const QDir dir(folder);
    const QStringList journals =
        dir.entryList({journalprefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    auto say = [said](const QString &text) {
        if (said)
            *said << text;
    };
    for (const QString &name : journals) {
        // A move of a program still running is its own: a process of the journal's number runs, and is
        // the one that wrote it (a journal without the stamp cannot tell, and is left to it).
        const QString owner = name.mid(journalprefix.size());
        const pid_t pid = pid_t(owner.section(QLatin1Char('-'), 0, 0).toLong());
        const QString tag = owner.section(QLatin1Char('-'), 2, 2).section(QLatin1Char('.'), 0, 0);
        if (pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM) &&
            (tag.isEmpty() || tag == processtag(pid)))
            continue;
        bool ok = false;
        const QByteArray bytes =
            readexistingfilebytes(dir.filePath(name), maxjournalbytes, &ok, nullptr, true);
        // A journal stopped while it was written (its own temporary): its move had not begun, and no
        // file had moved yet; what it names is said, and only copies it had staged go.
        const bool cut = istemporaryfilename(name);
        if (!ok && !cut)
            continue;
        tjournal journal = readjournal(bytes);
        if (journal.members.isEmpty() && journal.wellformed) {
            QFile::remove(dir.filePath(name));
            continue;
        }
        // A journal acts on nothing but the job its move named, its twins and their staged and set-aside
        // names, in its own folder (wherever that folder is now) and the one folder the move went to.
        if (!journalwithin(journal, dir.absolutePath())) {
            const QString kept = setasidejournal(dir, name);
            QStringList stagedfiles;
            for (const QString &file : std::as_const(journal.staged)) {
                const QString here = dir.filePath(nameof(file));
                if (istemporaryfilename(nameof(file)) && isfile(here) && !stagedfiles.contains(nameof(file)))
                    stagedfiles << nameof(file);
            }
            say(saidsetaside(dir.absolutePath(), kept.isEmpty() ? name : kept, stagedfiles));
            ++handled;
            continue;
        }
        const QList<tmember> &members = journal.members;
        const QList<taside> &aside = journal.aside;
        const QList<taside> &replaced = journal.replaced;
        const QStringList &staged = journal.staged;
        const QStringList &sources = journal.sources;
        const QString &newjob = journal.newjob;
        const tmember job = members.first();
        const QString jobname = nameof(job.to);
        // The first member has its name (it is no longer where it was, and the job stands at its name):
        // the others take theirs, and what was set aside, the job replaced and the sources go.
        if (!cut && !isfile(job.from) && isfile(job.to) && (newjob.isEmpty() || journal.allstaged)) {
            for (const tmember &m : members) {
                if (isfile(m.from))
                    renamereplacing(m.from, m.to);
            }
            for (const taside &a : aside)
                QFile::remove(a.kept);
            for (const taside &r : replaced)
                QFile::remove(r.kept);
            for (const QString &source : sources)
                QFile::remove(source);
            say(saidinplace(jobname));
        } else if (!cut && !newjob.isEmpty() && newjob == job.from && sources.isEmpty() &&
                   replaced.isEmpty() && isfile(job.from)) {
            // A job written anew that replaces nothing, whose file (and its twins') was staged whole:
            // its bytes are nowhere else, and it takes its name; the twins that lay there without a
            // job go. When a job took that name meanwhile it is kept under a free name.
            // A job whose name differs from it only in letter case or in the form of its letters holds
            // the name as well: the job never takes its name beside it.
            const QString jobfolder = folderof(job.to);
            const bool taken = isfile(job.to) || !jobnametwin(jobfolder, jobname).other.isEmpty();
            const QString newname = taken ? freejobname(jobfolder, jobname) : jobname;
            // The job first: one that cannot take its name keeps its staged file, and its journal for
            // the next start, and is said.
            if (const int code = renamenoreplace(job.from, jobfolder + newname); code != 0) {
                say(saidnotplaced(jobname, platform::winErrorText(code), nameof(job.from)));
                ++handled;
                continue;
            }
            // The twins set aside lay there without their job, and the write was removing them: put
            // back, they would stand beside the job now holding the name.
            for (const taside &a : aside) {
                if (!taken && isfile(a.path))
                    QFile::remove(a.path);
                QFile::remove(a.kept);
            }
            for (const tmember &m : members) {
                if (isfile(m.from))
                    renamereplacing(m.from, jobfolder + membername(nameof(m.to), jobname, newname));
            }
            say(taken ? saidkeptas(jobname, newname) : saidinplace(jobname));
        } else {
            // Nothing had its name yet: what moved goes back, and so does what was set aside; the job
            // replaced still stands at its name, and what was staged for the move goes.
            if (cut) {
                // Only the copies staged before the journal was written can stand.
                for (const tmember &m : members) {
                    if (staged.contains(m.from))
                        QFile::remove(m.from);
                }
            } else {
                for (auto it = members.crbegin(); it != members.crend(); ++it) {
                    if (staged.contains(it->from))
                        QFile::remove(it->from);
                    else if (!isfile(it->from) && isfile(it->to))
                        renamereplacing(it->to, it->from);
                }
                for (const taside &a : aside) {
                    if (isfile(a.kept) && !isfile(a.path))
                        renamereplacing(a.kept, a.path);
                }
                for (const taside &r : replaced) {
                    if (isfile(r.kept) && !isfile(r.path))
                        renamereplacing(r.kept, r.path);
                    else
                        QFile::remove(r.kept);
                }
            }
            // Where the job stands now: its old name, the job it would have replaced, or nowhere.
            const QString left = !sources.isEmpty()           ? sources.first()
                                 : !staged.contains(job.from) ? job.from
                                                              : QString();
            if (!left.isEmpty())
                say(cut || isfile(left) ? saidleft(nameof(left), jobname) : saidnotfound(nameof(left)));
            else if (!replaced.isEmpty() && isfile(job.to))
                say(saidkeptold(jobname));
            else
                say(saidnotmade(jobname));
        }
        // A staged file's own temporary, of a write the stop cut short, is no one's either.
        for (const QString &file : staged)
            removestaletemporaries(folderof(file), nameof(file), std::numeric_limits<qint64>::min());
        QFile::remove(dir.filePath(name));
        ++handled;
    }
    return handled;
}

int removestalejobtemporaries(const QString &folder, qint64 maxage)
{
    // The files a journal left in the folder names (a move of a program still running, one set aside,
    // one that could not be read now) may be the only copy of a job: they are not stale.
    QStringList spared;
    const QDir dir(folder);
    const QStringList records =
        dir.entryList({journalprefix + QLatin1Char('*'), setasideprefix + QLatin1Char('*') + setasidesuffix},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &record : records) {
        const QByteArray bytes =
            readexistingfilebytes(dir.filePath(record), maxjournalbytes, nullptr, nullptr, true);
        for (const QByteArray &line : bytes.split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            for (qsizetype i = 1; i < parts.size(); ++i)
                spared << nameof(QUrl::fromPercentEncoding(parts.at(i)));
        }
    }
    return removestaletempfilesexcept(folder, spared, maxage);
}
