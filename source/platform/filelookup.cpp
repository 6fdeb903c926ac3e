#include "platform/filelookup.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform
{

namespace
{

QString joined(const QString &base, const QString &name)
{
    if (base.isEmpty()) {
        return name;
    }
    return base.endsWith(QLatin1Char('/')) ? base + name : base + QLatin1Char('/') + name;
}

// Any entry, a dangling link included.
bool entryExists(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The status of the path's target under some spelling: the exact path first, the case-insensitive
// look-up only when nothing exists there.
bool statNoCase(const QString &path, struct stat &st)
{
    const QString normal = normalizeSeparators(path);
    if (normal.isEmpty()) {
        return false;
    }
    if (::stat(QFile::encodeName(normal).constData(), &st) == 0) {
        return true;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
        return false;
    }
    const QString found = findPath(normal);
    return found != normal && ::stat(QFile::encodeName(found).constData(), &st) == 0;
}

// The entry of the folder whose name equals `name` without regard to case; the first in name order
// (the order QDir's Name sort gives). Read straight from the folder: a sorted listing of a folder with
// many entries costs far more than the look-up itself.
QString matchInFolder(const QString &folder, const QString &name)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return {};
    QString best;
    while (const dirent *entry = ::readdir(dir)) {
        const char *raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const QString found = QFile::decodeName(raw);
        if (found.compare(name, Qt::CaseInsensitive) == 0 && (best.isNull() || found < best))
            best = found;
    }
    ::closedir(dir);
    return best;
}

} // namespace

QString normalizeSeparators(const QString &path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

QString findPath(const QString &path)
{
    const QString normal = normalizeSeparators(path);
    if (normal.isEmpty() || entryExists(normal)) {
        return normal;
    }
    QString result = normal.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    bool resolving = true;
    const QStringList parts = normal.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString candidate = joined(result, part);
        if (resolving && !entryExists(candidate)) {
            const QString match = matchInFolder(result.isEmpty() ? QStringLiteral(".") : result, part);
            if (match.isEmpty()) {
                resolving = false;
            } else {
                candidate = joined(result, match);
            }
        }
        result = candidate;
    }
    if (normal.endsWith(QLatin1Char('/')) && !result.endsWith(QLatin1Char('/'))) {
        result += QLatin1Char('/');
    }
    return result;
}

bool fileExistsNoCase(const QString &path)
{
    struct stat st = {};
    return statNoCase(path, st) && !S_ISDIR(st.st_mode);
}

bool folderExistsNoCase(const QString &path)
{
    struct stat st = {};
    return statNoCase(path, st) && S_ISDIR(st.st_mode);
}

QString folderWithSlash(const QString &folder)
{
    QString f = normalizeSeparators(folder);
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

QList<FolderEntry> listFolderEntries(const QString &folder, bool *links)
{
    QList<FolderEntry> entries;
    if (links)
        *links = false;
    DIR *dir = ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir)
        return entries;
    const int dirfd = ::dirfd(dir);
    // The local times of the entries come from the C library's zone data, read again for each listing.
    ::tzset();
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat st = {};
        if (::fstatat(dirfd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (links && entry->d_type != DT_REG)
            *links = true;
        entries.append({QByteArray(entry->d_name), qint64(st.st_mtim.tv_sec), int(st.st_mtim.tv_nsec),
                        qint64(st.st_size)});
    }
    ::closedir(dir);
    return entries;
}

QString entryName(const FolderEntry &entry)
{
    return QFile::decodeName(entry.name);
}

qint64 entryMSecs(const FolderEntry &entry)
{
    return entry.modifiedsec * 1000 + entry.modifiednsec / 1000000;
}

QDateTime entryModified(const FolderEntry &entry)
{
    const qint64 msecs = entryMSecs(entry);
    struct tm local = {};
    const time_t seconds = entry.modifiedsec;
    // The offset from the C library's zone data (the date-time class would look the zone up again).
    return ::localtime_r(&seconds, &local)
               ? QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, int(local.tm_gmtoff))
               : QDateTime::fromMSecsSinceEpoch(msecs);
}

QList<FolderFile> listFolderFiles(const QString &folder)
{
    const QList<FolderEntry> entries = listFolderEntries(folder);
    QList<FolderFile> files;
    files.reserve(entries.size());
    for (const FolderEntry &entry : entries)
        files.append({entryName(entry), entryModified(entry)});
    return files;
}

} // namespace platform
