/*
 * Lists the files below a folder by their raw byte names and reads one of them by those same
 * bytes. listfolderentries turns the folder into a byte path, and listinto walks it, filling one
 * list handed down through the recursion. Paths stay bytes up to the system calls, with text made
 * beside them. A relative path from the list goes to readfolderentry together with the same
 * folder.
 */
#include "foundation/folderentries.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace
{

QByteArray withslash(const QByteArray &path)
{
    return path.isEmpty() || path.endsWith('/') ? path : path + '/';
}

// base ends in "/" and relative is empty or ends in "/", so plain joins give whole paths. A
// subfolder that cannot be opened adds nothing and the walk goes on.
void listinto(const QByteArray &base, const QByteArray &relative, bool subfolders, bool hidden,
              QList<tfolderentry> &entries)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir((base + relative).constData()), ::closedir);
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (!hidden && name.startsWith('.'))
            continue;
        const QByteArray path = relative + name;
        struct stat own {
        };
        struct stat followed {
        };
        const bool islink = ::lstat((base + path).constData(), &own) == 0 && S_ISLNK(own.st_mode);
        const bool reached = ::stat((base + path).constData(), &followed) == 0;
        // A link to a folder is neither listed nor entered, so a link to a parent folder cannot
        // make the recursion endless.
        if (reached && S_ISDIR(followed.st_mode)) {
            if (subfolders && !islink)
                listinto(base, path + '/', subfolders, hidden, entries);
            continue;
        }
        tfolderentry found;
        found.relative = path;
        found.valid = isvalidnametext(path);
        found.name = found.valid ? QString::fromUtf8(path) : foldernameshown(path);
        found.regular = reached && S_ISREG(followed.st_mode);
        entries.append(found);
    }
}

// The length of the UTF-8 sequence a byte begins; 0 for a byte that begins none.
int sequencelength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

QList<tfolderentry> listfolderentries(const QString &folder, bool subfolders, bool hidden)
{
    QList<tfolderentry> entries;
    if (folder.isEmpty())
        return entries;
    listinto(withslash(QFile::encodeName(folder)), QByteArray(), subfolders, hidden, entries);
    return entries;
}

bool isvalidnametext(const QByteArray &name)
{
    // fromUtf8 puts U+FFFD in place of bytes it cannot decode, so encoding the result again gives
    // other bytes.
    return QString::fromUtf8(name).toUtf8() == name;
}

QString foldernameshown(const QByteArray &name)
{
    QString shown;
    for (qsizetype at = 0; at < name.size();) {
        const int length = sequencelength(static_cast<unsigned char>(name.at(at)));
        const QByteArray one = length > 0 ? name.mid(at, length) : QByteArray();
        // In "caf\xE9.oma" the byte E9 announces three bytes, but "." does not continue it: E9
        // alone is written as "\xE9" and the loop goes on at ".".
        if (length > 0 && one.size() == length && isvalidnametext(one)) {
            shown += QString::fromUtf8(one);
            at += length;
            continue;
        }
        shown +=
            QStringLiteral("\\x") + QStringLiteral("%1")
                                        .arg(static_cast<unsigned char>(name.at(at)), 2, 16, QLatin1Char('0'))
                                        .toUpper();
        ++at;
    }
    return shown;
}

QByteArray readfolderentry(const QString &folder, const QByteArray &relative, qint64 maxbytes, bool *ok)
{
    if (ok)
        *ok = false;
    const QByteArray path = withslash(QFile::encodeName(folder)) + relative;
    // Opened without waiting: a pipe put under the name is refused below, never read.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat info {
    };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // The extra byte lets the caller tell a file of exactly maxbytes from a larger one.
        bytes.resize(maxbytes + 1);
        qint64 got = 0;
        ssize_t n = 0;
        while (got < bytes.size() &&
               (n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got))) > 0)
            got += n;
        bytes.truncate(got);
        // n is 0 at the end of the file, positive when the buffer is full and negative after a
        // read error.
        if (ok)
            *ok = n >= 0;
    }
    ::close(fd);
    return bytes;
}
