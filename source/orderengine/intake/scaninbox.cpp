// The scan inbox: lists of orders split into order files, and order files taken by one scanner.

#include "orderengine/intake/scaninbox.h"

#include "orderengine/intake/userparamkeys.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString listsuffix = QStringLiteral(".filesurl");
const QString ordersuffix = QStringLiteral(".url");

// The files of a folder whose names end in suffix (case ignored), in name order.
QStringList filesbyname(const QString &folder, const QString &suffix)
{
    QStringList out;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            out.append(name);
    return out;
}

// An exclusive lock on a folder for the life of the object: a lock on the folder itself, so a killed
// scanner leaves nothing behind and its lock goes with it.
class tfolderlock
{
public:
    explicit tfolderlock(const QString &folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~tfolderlock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    tfolderlock(const tfolderlock &) = delete;
    tfolderlock &operator=(const tfolderlock &) = delete;
    bool locked() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

// Eight letters or digits that tell one split's files from another's.
QString splittag()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 8; ++i)
        tag += QLatin1Char(letters[platform::random(36)]);
    return tag;
}

// One split's files have short names of their own, whatever the list's name (which may take every byte
// a file name may have):
//   "split-<n>.<tag>.$$$"   the list's n-th order
//   "split-name.<tag>.$$$"  the list's file name
//   "<tag>.split"           the journal: the list itself, renamed when its orders are committed
// A journal of an earlier version, "<list>.<tag>.split", named its orders "<list>.<n>.<tag>.$$$".
const QRegularExpression &journalpattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:(.+\\.filesurl)\\.)?([a-z0-9]{8})\\.split$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QString splitprefix = QStringLiteral("split-");

QString ordertemporary(const QString &inbox, int n, const QString &tag)
{
    return inbox + splitprefix + inttostrsafe(n) + QLatin1Char('.') + tag + QStringLiteral(".$$$");
}

QString nametemporary(const QString &inbox, const QString &tag)
{
    return inbox + splitprefix + QStringLiteral("name.") + tag + QStringLiteral(".$$$");
}

QString journalname(const QString &tag)
{
    return tag + QStringLiteral(".split");
}

QString orderstem(const QString &inbox, const QString &listname)
{
    return inbox + QFileInfo(listname).completeBaseName() + QLatin1Char('-');
}

// A journal is the program's own only while its split's files are beside it: the list's name, which
// is written before the commit and deleted after the journal, or (for an earlier version's journal)
// an order not yet placed. Any other "<tag>.split" is someone else's file and is left alone.
bool ownjournal(const QString &inbox, const QString &tag, const QString &oldlist)
{
    if (oldlist.isEmpty())
        return QFileInfo::exists(nametemporary(inbox, tag));
    const QRegularExpression own(QLatin1Char('^') + QRegularExpression::escape(oldlist) +
                                 QStringLiteral("\\.\\d+\\.") + tag + QStringLiteral("\\.\\$\\$\\$$"));
    const QStringList names = QDir(inbox).entryList(QDir::Files | QDir::Hidden);
    return std::any_of(names.cbegin(), names.cend(),
                       [&own](const QString &name) { return own.match(name).hasMatch(); });
}

// Whether every order of a list can be named: the orders take the next free names after those
// waiting, and the last (the longest) must fit the file system's name length.
bool ordersfitnames(const QString &inbox, const QString &listname, qsizetype count)
{
    const QString stem = orderstem(inbox, listname);
    int n = 0;
    for (qsizetype named = 0; named < count && n < 1000000;)
        if (!QFileInfo::exists(stem + inttostrsafe(++n) + ordersuffix))
            ++named;
    return n < 1000000 &&
           QFile::encodeName(QFileInfo(stem + inttostrsafe(n) + ordersuffix).fileName()).size() <=
               maxfilenamebytes;
}

// Gives each temporary order file of a committed list the next free order name, in list order, then
// deletes the journal. False (journal and the orders not yet placed kept) when the list's name cannot
// be read or a name cannot be taken. oldlist is the list named by a journal of an earlier version.
bool finishjournal(const QString &inbox, const QString &journal, const QString &tag, const QString &oldlist,
                   const std::function<void(const QString &)> &log)
{
    const QString prefix = oldlist.isEmpty() ? splitprefix : oldlist + QLatin1Char('.');
    const QRegularExpression own(QLatin1Char('^') + QRegularExpression::escape(prefix) +
                                 QStringLiteral("(\\d+)\\.") + tag + QStringLiteral("\\.\\$\\$\\$$"));
    QList<std::pair<int, QString>> orders;
    for (const QString &name : QDir(inbox).entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = own.match(name);
        if (match.hasMatch())
            orders.append({strtointsafe(match.captured(1)), name});
    }
    std::sort(orders.begin(), orders.end());
    const QString namefile = oldlist.isEmpty() ? nametemporary(inbox, tag) : QString();
    QString listname = oldlist;
    if (listname.isEmpty() && !orders.isEmpty()) {
        bool ok = false;
        listname = QFile::decodeName(readfilebytes(namefile, &ok));
        if (!ok || listname.isEmpty()) {
            log(QStringLiteral("Cannot read ") + namefile);
            return false;
        }
    }
    const QString stem = orderstem(inbox, listname);
    int next = 1;
    for (const auto &order : std::as_const(orders)) {
        if (placeundernextfreename(inbox + order.second, stem, ordersuffix, next).isEmpty()) {
            log(QStringLiteral("Cannot write ") + stem + QStringLiteral("<n>.url"));
            return false;
        }
    }
    if (!QFile::remove(inbox + journal))
        log(QStringLiteral("Cannot delete ") + inbox + journal);
    // Left behind, the name goes with the stale temporaries.
    if (!namefile.isEmpty())
        QFile::remove(namefile);
    return true;
}

// Writes a new file whole (never one that exists); false, with nothing left, when that fails. It is not
// synced: its list's commit syncs all of them at once.
bool writenewfile(const QString &path, const QByteArray &bytes)
{
    const int fd = platform::openDescriptor(path, QIODevice::WriteOnly | QIODevice::NewOnly);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool closed = ::close(fd) == 0;
    if (done == bytes.size() && closed)
        return true;
    QFile::remove(path);
    return false;
}

void splitlist(const QString &inbox, int inboxfd, const QString &name,
               const std::function<void(const QString &)> &log)
{
    const QString listpath = inbox + name;
    log(QStringLiteral("Decode URL:") + listpath);
    QStringList lines;
    loadlistfromfile(lines, listpath);
    if (lastfileerror != 0) {
        log(QStringLiteral("Cannot read ") + listpath);
        return;
    }
    lines.removeIf([](const QString &line) { return trimblanksandcontrols(line).isEmpty(); });
    if (lines.isEmpty()) {
        QFile::remove(listpath);
        return;
    }
    // A list whose orders cannot all be named is refused before anything is written: it stays whole.
    if (!ordersfitnames(inbox, name, lines.size())) {
        log(QStringLiteral("Cannot name the %1 orders of ").arg(lines.size()) + listpath +
            QStringLiteral(": the names are too long"));
        return;
    }
    // Every order to a temporary file first, after the list's name: a list cut here stays whole.
    // A tag whose files a split cut before its commit left is not taken again.
    QString tag = splittag();
    while (QFileInfo::exists(nametemporary(inbox, tag)) || QFileInfo::exists(ordertemporary(inbox, 1, tag)))
        tag = splittag();
    const QString namefile = nametemporary(inbox, tag);
    QStringList temporaries;
    bool written = writenewfile(namefile, QFile::encodeName(name));
    if (written)
        temporaries.append(namefile);
    for (int n = 1; written && n <= lines.size(); ++n) {
        const QString temporary = ordertemporary(inbox, n, tag);
        written = writenewfile(temporary, platform::toAnsi(lines.at(n - 1)) + "\r\n");
        if (written)
            temporaries.append(temporary);
    }
    const auto takeout = [&temporaries] {
        for (const QString &file : std::as_const(temporaries))
            QFile::remove(file);
    };
    if (!written) {
        log(QStringLiteral("Cannot write ") + orderstem(inbox, name) + QStringLiteral("<n>.url"));
        takeout();
        return;
    }
    // The commit: the list leaves its name in the step that makes its orders' files count (once they
    // are on the disk). A list that cannot be committed takes its orders' files out again and stays.
    const QString journal = journalname(tag);
    if (::syncfs(inboxfd) != 0 || renamenoreplace(listpath, inbox + journal) != 0) {
        log(QStringLiteral("Cannot write ") + listpath);
        takeout();
        return;
    }
    finishjournal(inbox, journal, tag, QString(), log);
}

} // namespace

void splitscanlists(const QString &inbox, const std::function<void(const QString &line)> &log)
{
    if (!QFileInfo(inbox).isDir())
        return;
    const tfolderlock lock(inbox);
    if (!lock.locked()) {
        log(QStringLiteral("Cannot lock ") + inbox);
        return;
    }
    // What a killed split committed is finished first; what it wrote before its commit is swept.
    bool finished = true;
    for (const QString &name : QDir(inbox).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QRegularExpressionMatch match = journalpattern().match(name);
        if (match.hasMatch() && ownjournal(inbox, match.captured(2), match.captured(1)))
            finished = finishjournal(inbox, name, match.captured(2), match.captured(1), log) && finished;
    }
    if (finished)
        removestaletemporaries(inbox);
    for (const QString &name : filesbyname(inbox, listsuffix))
        splitlist(inbox, lock.descriptor(), name, log);
}

tscanorder takenextscanorder(const QString &inbox)
{
    for (const QString &name : filesbyname(inbox, ordersuffix)) {
        const QString path = inbox + name;
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held by another scanner, or taken and removed between the listing and the lock.
        struct stat held {
        };
        struct stat named {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
            ::stat(native.constData(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        const auto release = [](void *p) {
            int *descriptor = static_cast<int *>(p);
            ::close(*descriptor);
            delete descriptor;
        };
        return {path, std::shared_ptr<void>(static_cast<void *>(new int(fd)), release)};
    }
    return {};
}
