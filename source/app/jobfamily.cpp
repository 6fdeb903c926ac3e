// A job and its twins, renamed, copied, moved, deleted and written together.

#include "app/jobfamily.h"
#include "app/uploadroutes.h"

#include "foundation/fileroutines.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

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

int place(const QString &from, const QString &to, bool replace)
{
    return replace ? renamereplacing(from, to) : renamenoreplace(from, to);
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

// The twins at the target's names that the family brought along none for: left there without their
// job, or an older job's that was replaced. They go.
void removestrays(const QString &targetpath, const QList<tmember> &members, const QList<ttwin> &before,
                  tfamilyresult &result)
{
    QList<int> brought;
    for (const tmember &m : members)
        brought << m.twin;
    for (const ttwin &stray : before) {
        if (brought.contains(stray.index) || !isfile(stray.path))
            continue;
        if (QFile::remove(stray.path))
            result.removed << nameof(stray.path);
        else if (result.code == 0)
            result = failure(platform::ErrorAccessDenied, stray.path);
    }
    Q_UNUSED(targetpath);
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

// Brings staged temporaries (each member's from) to their names: the job first, then the twins.
// A job whose name is taken meanwhile leaves every temporary removed.
tfamilyresult commit(const QList<tmember> &staged, bool replace)
{
    tfamilyresult result;
    for (const tmember &m : staged) {
        const int code = place(m.from, m.to, replace || m.twin >= 0);
        if (code == 0)
            continue;
        if (m.twin < 0) {
            for (const tmember &other : staged)
                QFile::remove(other.from);
            return failure(code, m.to);
        }
        QFile::remove(m.from);
        if (result.code == 0)
            result = failure(code, m.to);
    }
    return result;
}

// The job's bytes without its upload stamp, when it holds one: a job arriving anew.
bool stampless(const QString &jobpath, QByteArray &bytes)
{
    bool ok = false;
    bytes = readfilebytes(jobpath, &ok);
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
        // One rename each: a member is in one place or the other, never both; a failure puts back
        // what moved.
        QList<tmember> moved;
        for (const tmember &m : std::as_const(members)) {
            const int code = place(m.from, m.to, replace || m.twin >= 0);
            if (code != 0) {
                for (auto it = moved.crbegin(); it != moved.crend(); ++it)
                    renamereplacing(it->to, it->from);
                return failure(code, m.from);
            }
            moved << m;
        }
    } else {
        // Across disks: every member copied beside its target first, so that one that does not fit
        // leaves all where they were; the sources go once the copies have their names.
        const QList<tmember> sources = members;
        result = stagecopies(members, arrival);
        if (!result.ok())
            return result;
        result = commit(members, replace);
        if (result.code != 0 && !isfile(targetpath))
            return result;
        for (const tmember &m : sources) {
            if (!isfile(m.to))
                continue;
            const int code = erasediskfile(m.from);
            if (code != 0 && result.code == 0)
                result = failure(code, m.from);
        }
    }
    removestrays(targetpath, members, targettwins, result);
    return result;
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
    result = commit(members, replace);
    if (result.code != 0 && !isfile(targetpath))
        return result;
    removestrays(targetpath, members, targettwins, result);
    return result;
}

tfamilyresult deletejobfamily(const QString &jobpath)
{
    const QList<ttwin> twins = twinsof(jobpath);
    if (isfile(jobpath) && !QFile::remove(jobpath))
        return failure(QFileInfo(folderof(jobpath)).isWritable() ? platform::ErrorAccessDenied
                                                                 : platform::ErrorWriteProtect,
                       jobpath);
    tfamilyresult result;
    for (const ttwin &twin : twins) {
        if (!QFile::remove(twin.path) && result.code == 0)
            result = failure(platform::ErrorAccessDenied, twin.path);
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
    QList<tmember> staged;
    auto dropstaged = [&staged] {
        for (const tmember &m : std::as_const(staged))
            QFile::remove(m.from);
    };
    if (jobbytes) {
        const QString temp = temporaryfilename(jobpath);
        QByteArray bytes = *jobbytes;
        dropstaleuploadstamp(bytes);
        lastfileerror = 0;
        if (!writebytestofile(bytes, temp)) {
            QFile::remove(temp);
            return failure(lastfileerror, jobpath);
        }
        staged.append({temp, jobpath, -1});
    }
    for (const tfamilytwin &twin : twins) {
        int index = -1;
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).mid(stem.size()) == twin.suffix || names.at(i) == jobname + twin.suffix)
                index = i;
        }
        const QString target = folderof(jobpath) + (index >= 0 ? names.at(index) : stem + twin.suffix);
        const QString temp = temporaryfilename(target);
        lastfileerror = 0;
        if (!twin.write || !twin.write(temp) || !isfile(temp)) {
            const int code = lastfileerror != 0 ? lastfileerror : int(platform::ErrorAccessDenied);
            QFile::remove(temp);
            dropstaged();
            return failure(code == 0 ? int(platform::ErrorAccessDenied) : code, target);
        }
        staged.append({temp, target, index});
    }
    tfamilyresult result = commit(staged, replace);
    if (result.code != 0 && jobbytes && !isfile(jobpath))
        return result;
    removestrays(jobpath, staged, before, result);
    return result;
}
