#include "foundation/backups.h"

#include "foundation/fileroutines.h"
#include "foundation/systemqueries.h"
#include "platform/filelookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{

bool endswithdelimiter(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

bool alldigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

struct tcopy {
    QString name; // without folder
    qint64 number = 0;
};

// The permission bits of a file; -1 when it cannot be looked at.
int filemode(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(platform::findPath(path)).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// The block copy into a target that has the source's permissions before its first byte arrives: the
// copy of a file that holds secrets is never readable by more than the file itself.
int copykeepingmode(const QString &source, const QString &target)
{
    const int mode = filemode(source);
    if (mode >= 0) {
        const QByteArray name = QFile::encodeName(platform::findPath(target));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::fchmod(fd, mode_t(mode));
            ::close(fd);
        }
    }
    return copyfileblocks(source, target);
}

// A copy made before copies kept their file's permissions loses those the file does not have.
void narrowmode(const QString &copy, int filemodebits)
{
    const int mode = filemode(copy);
    if (mode >= 0 && filemodebits >= 0 && (mode & ~filemodebits) != 0)
        ::chmod(QFile::encodeName(platform::findPath(copy)).constData(), mode_t(mode & filemodebits));
}

} // namespace

TQVLBackup::TQVLBackup(const QString &FullPath)
{
    const qsizetype slash =
        std::max(FullPath.lastIndexOf(QLatin1Char('/')), FullPath.lastIndexOf(QLatin1Char('\\')));
    pFolder = FullPath.left(slash + 1);
    pFileName = FullPath.mid(slash + 1);
}

TQVLBackup::TQVLBackup(const QString &Folder, const QString &FileName, int BackupCount)
    : pBackupCount(BackupCount), pFolder(Folder), pFileName(FileName)
{
    if (!pFolder.isEmpty() && !endswithdelimiter(pFolder))
        pFolder += QLatin1Char('/');
}

QString TQVLBackup::copystem() const
{
    const qsizetype dot = pFileName.lastIndexOf(QLatin1Char('.'));
    // No extension (or only a leading dot), or a numeric one: the whole name is the stem.
    if (dot <= 0 || dot == pFileName.size() - 1 || alldigits(pFileName.mid(dot + 1)))
        return pFileName;
    return pFileName.left(dot);
}

QString TQVLBackup::copyname(int revision) const
{
    return pFolder + copystem() + QLatin1Char('.') +
           QStringLiteral("%1").arg(revision, 3, 10, QLatin1Char('0'));
}

void TQVLBackup::Backup()
{
    copykeepingmode(pFolder + pFileName, copyname(0));
    const int mode = filemode(pFolder + pFileName);

    // The copies: the stem, a dot and digits only.
    const QString stem = copystem() + QLatin1Char('.');
    const QString folder = pFolder.isEmpty() ? QStringLiteral(".") : platform::findPath(pFolder);
    QList<tcopy> copies;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(stem) || name == pFileName)
            continue;
        const QString digits = name.mid(stem.size());
        if (!alldigits(digits))
            continue;
        bool ok = false;
        const qint64 number = digits.toLongLong(&ok);
        copies.append({name, ok ? number : std::numeric_limits<qint64>::max()});
    }
    std::sort(copies.begin(), copies.end(), [](const tcopy &a, const tcopy &b) {
        return a.number != b.number ? a.number < b.number : a.name < b.name;
    });

    // From the last down, so that no copy is renamed onto one not yet moved.
    for (qsizetype i = copies.size() - 1; i >= 0; --i) {
        const QString target = copyname(int(i + 1));
        const QString source = pFolder + copies.at(i).name;
        if (source != target && renamediskfile(source, target) == 0)
            copies[i].name = target.mid(pFolder.size());
    }
    const qsizetype keep = std::max(pBackupCount, 0);
    while (copies.size() > keep) {
        erasediskfile(pFolder + copies.last().name);
        copies.removeLast();
    }
    for (const tcopy &copy : std::as_const(copies))
        narrowmode(pFolder + copy.name, mode);
}

void TQVLBackup::Restore(int Revision)
{
    if (Revision < 0)
        return;
    const QString copy = copyname(Revision);
    if (!platform::fileExistsNoCase(copy))
        return;
    const QString temp = pFolder + copystem() + QStringLiteral(".$$$");
    if (copykeepingmode(copy, temp) != 0)
        return;
    Backup();
    // The saved copy replaces the file in one step; across file systems by copy and delete.
    const QString file = pFolder + pFileName;
    const QByteArray from = QFile::encodeName(platform::findPath(temp));
    const QByteArray to = QFile::encodeName(platform::findPath(file));
    if (std::rename(from.constData(), to.constData()) != 0)
        movefilebycopy(temp, file);
}

bool urlprotocolkeyexists(const QString &name)
{
    return urlprotocolexists(name);
}

bool writeurlprotocolkeys(const QString &name, const QString &programpath)
{
    return registerurlprotocol(name, programpath);
}
