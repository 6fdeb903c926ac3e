/*
 * Opens files and reports each failed open as a Windows error code, which is also kept per thread
 * for lastOsError(). The three open functions check their arguments, ask a process-wide seam for
 * an injected failure and translate errno; fail() and succeed() record the outcome. setOpenHook()
 * and failNextOpens() fill that seam under its mutex. Other functions turn codes and errno values
 * into text through a replaceable translator, and save files by writing a temporary one and
 * renaming it over the target.
 */
#include "platform/fileopen.h"

#include "platform/filelookup.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// The injected failures, shared by all threads. The mutex guards hook and failures, while armed is
// read without it, so a change to either must be followed by rearm() before the mutex is released.
struct OpenSeam {
    std::mutex mutex;
    OpenHook hook;
    // Absolute path -> {remaining failures, code}.
    QHash<QString, std::pair<int, int>> failures;
    // True while a hook or a failure is pending, so that an open without either costs one load.
    std::atomic<bool> armed{false};

    // Called with the mutex held.
    void rearm() { armed.store(bool(hook) || !failures.isEmpty(), std::memory_order_release); }
};

OpenSeam &seam()
{
    static OpenSeam s;
    return s;
}

// Kept per thread, so an open on one thread does not overwrite the code another is about to read.
thread_local int t_lastError = 0;

// Makes the key for the failures table. "a/../b" and "b" give the same key, but symbolic links are
// not resolved, so a link and its target have different ones.
QString absoluteName(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The code the seam fails an open of the path with, or 0.
int injectedError(const QString &path, QIODevice::OpenMode mode)
{
    OpenSeam &s = seam();
    if (!s.armed.load(std::memory_order_acquire)) {
        return 0;
    }
    const QString absolutePath = absoluteName(path);
    std::unique_lock lock(s.mutex);
    const auto it = s.failures.find(absolutePath);
    if (it != s.failures.end()) {
        const int code = it->second;
        // A count of 2 fails two opens: the first leaves 1, the second reaches 0 and removes the
        // entry. The hook is not asked for an open that uses up a count.
        if (--it->first <= 0) {
            s.failures.erase(it);
            s.rearm();
        }
        return code;
    }
    if (!s.hook) {
        return 0;
    }
    // The hook runs on a copy with the mutex free, so it may open files or change the seam itself
    // without a deadlock.
    const OpenHook hook = s.hook;
    lock.unlock();
    return hook(absolutePath, mode);
}

// The code for an open of the path that failed with errno value e.
int failureCode(const QString &path, int e)
{
    const QString absolute = absoluteName(path);
    // A folder under the name decides the code whatever errno says.
    if (QFileInfo(absolute).isDir()) {
        return ErrorAccessDenied;
    }
    // Like Windows: a missing folder on the way is "path not found", not "file not found".
    if ((e == ENOENT || e == ENOTDIR) && !QFileInfo(QFileInfo(absolute).path()).isDir()) {
        return ErrorPathNotFound;
    }
    // An errno of 0 would translate to success, so a failure without a known cause becomes the
    // general one.
    return e != 0 ? winErrorFromErrno(e) : ErrorGenFailure;
}

bool isMissing(int e)
{
    return e == ENOENT || e == ENOTDIR;
}

// Returns false so that a caller can record the code and leave in one statement.
bool fail(int code, int *winError)
{
    t_lastError = code;
    if (winError) {
        *winError = code;
    }
    return false;
}

void succeed(int *winError)
{
    t_lastError = 0;
    if (winError) {
        *winError = 0;
    }
}

bool validMode(QIODevice::OpenMode mode)
{
    // ReadWrite consists of the ReadOnly and WriteOnly bits, so either one alone passes. A mode
    // with only Text or Truncate does not.
    return (mode & (QIODevice::ReadWrite | QIODevice::Append | QIODevice::NewOnly)) != 0;
}

// open(2) flags with QFile's meaning of the mode: Append implies writing, and writing alone truncates.
int openFlags(QIODevice::OpenMode mode)
{
    if (mode & QIODevice::Append) {
        mode |= QIODevice::WriteOnly;
    }
    // WriteOnly alone ends as O_WRONLY, O_CREAT and O_TRUNC, while ReadWrite or an added Append
    // keeps the old content.
    if ((mode & QIODevice::WriteOnly) &&
        !(mode & (QIODevice::ReadOnly | QIODevice::Append | QIODevice::NewOnly))) {
        mode |= QIODevice::Truncate;
    }
    int flags = O_CLOEXEC;
    // Both bits must be compared, since a plain test of the mask would also be true for one of
    // them.
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite) {
        flags |= O_RDWR;
    } else if (mode & QIODevice::WriteOnly) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    if ((mode & QIODevice::WriteOnly) && !(mode & QIODevice::ExistingOnly)) {
        flags |= O_CREAT;
    }
    if (mode & QIODevice::Truncate) {
        flags |= O_TRUNC;
    }
    if (mode & QIODevice::Append) {
        flags |= O_APPEND;
    }
    if (mode & QIODevice::NewOnly) {
        flags |= O_EXCL;
    }
    return flags;
}

// Starts again when a signal interrupts the open, and leaves errno set for the caller on failure.
// The 0666 matters only for a file being created and is narrowed by the umask.
int openNative(const QByteArray &native, int flags)
{
    int fd;
    do {
        fd = ::open(native.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

// Several errno values share a code, so the way back is not unique. Values not listed become the
// general failure, which errnoText() takes as the sign to choose a text by errno itself.
int winErrorFromErrno(int e)
{
    switch (e) {
    case 0:
        return ErrorSuccess;
    case ENOENT:
        return ErrorFileNotFound;
    case ENOTDIR:
        return ErrorPathNotFound;
    case EMFILE:
    case ENFILE:
        return ErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ErrorAccessDenied;
    case EROFS:
        return ErrorWriteProtect;
    case EBUSY:
    case ETXTBSY:
        return ErrorSharingViolation;
    case EEXIST:
        return ErrorFileExists;
    case EINVAL:
        return ErrorInvalidParameter;
    case ENOSPC:
    case EDQUOT:
        return ErrorDiskFull;
    case ELOOP:
        return ErrorInvalidName;
    case ENOTEMPTY:
        return ErrorDirNotEmpty;
    case ENAMETOOLONG:
        return ErrorFilenameTooLong;
    default:
        return ErrorGenFailure;
    }
}

namespace
{

std::mutex translatormutex;
// Built on first use, so it exists however early a translator is set. Callers hold
// translatormutex.
TextTranslator &translator()
{
    static TextTranslator t;
    return t;
}

} // namespace

void setTextTranslator(TextTranslator function)
{
    const std::lock_guard lock(translatormutex);
    translator() = std::move(function);
}

QString translatedText(const QString &english)
{
    // Copied under the lock and called outside it, so a translator may call setTextTranslator()
    // and a slow one holds up no other thread.
    TextTranslator t;
    {
        const std::lock_guard lock(translatormutex);
        t = translator();
    }
    return t ? t(english) : english;
}

QString winErrorText(int code)
{
    switch (code) {
    case ErrorSuccess:
        return translatedText(QStringLiteral("Success"));
    case ErrorFileNotFound:
        return translatedText(QStringLiteral("File not found"));
    case ErrorPathNotFound:
        return translatedText(QStringLiteral("Path not found"));
    case ErrorTooManyOpenFiles:
        return translatedText(QStringLiteral("Too many open files"));
    case ErrorAccessDenied:
        return translatedText(QStringLiteral("Access denied"));
    case ErrorWriteProtect:
        return translatedText(QStringLiteral("The medium is write-protected"));
    case ErrorSharingViolation:
        return translatedText(QStringLiteral("The file is in use by another program"));
    case ErrorFileExists:
    case ErrorAlreadyExists:
        return translatedText(QStringLiteral("The file exists"));
    case ErrorInvalidParameter:
        return translatedText(QStringLiteral("Invalid parameter"));
    case ErrorDiskFull:
        return translatedText(QStringLiteral("The disk is full"));
    case ErrorInvalidName:
        return translatedText(QStringLiteral("Invalid file name"));
    case ErrorDirNotEmpty:
        return translatedText(QStringLiteral("The folder is not empty"));
    case ErrorFilenameTooLong:
        return translatedText(QStringLiteral("The file name is too long"));
    // The file routines' run-time codes for a read or write that failed after the open.
    case 100:
        return translatedText(QStringLiteral("The file could not be read"));
    case 101:
        return translatedText(QStringLiteral("The file could not be written"));
    default:
        // The number is filled in after the translation, so a translated text has to keep the %1.
        return translatedText(QStringLiteral("System error %1")).arg(code);
    }
}

QString errnoText(int e)
{
    const int code = winErrorFromErrno(e);
    // ENOENT gets the text of its code here. EIO has only the general code, whose text would be a
    // bare system error number, so it goes on to the switch below.
    if (code != ErrorGenFailure)
        return winErrorText(code);
    switch (e) {
    case EIO:
        return translatedText(QStringLiteral("Input/output error"));
    case ENXIO:
        return translatedText(QStringLiteral("No such device or address"));
    case ENODEV:
        return translatedText(QStringLiteral("No such device"));
    case ENOTTY:
        return translatedText(QStringLiteral("Inappropriate ioctl for device"));
    case EAGAIN:
        return translatedText(QStringLiteral("Resource temporarily unavailable"));
    case EINTR:
        return translatedText(QStringLiteral("Interrupted system call"));
    case ENOMEM:
        return translatedText(QStringLiteral("Cannot allocate memory"));
    case EPIPE:
        return translatedText(QStringLiteral("Broken pipe"));
    case EOVERFLOW:
        return translatedText(QStringLiteral("Value too large for defined data type"));
    case ENOSYS:
    case EOPNOTSUPP:
        return translatedText(QStringLiteral("Operation not supported"));
    case ETIMEDOUT:
        return translatedText(QStringLiteral("Connection timed out"));
    case ECONNREFUSED:
        return translatedText(QStringLiteral("Connection refused"));
    case ECONNRESET:
        return translatedText(QStringLiteral("Connection reset by peer"));
    case EHOSTUNREACH:
        return translatedText(QStringLiteral("No route to host"));
    case ENETUNREACH:
        return translatedText(QStringLiteral("Network is unreachable"));
    default:
        // This text comes from the C library and does not pass through the translator.
        return QString::fromLocal8Bit(std::strerror(e));
    }
}

QString lastOsError()
{
    // Empty when this thread's last recorded open succeeded or when it has recorded none.
    return t_lastError == 0 ? QString() : winErrorText(t_lastError);
}

bool commitSaveFile(QSaveFile &file)
{
    if (!file.isOpen())
        return false;
    // Flushing first brings a full disk to light while the save can still be cancelled, which
    // leaves the old file in place. The error is checked as well, because an earlier write may
    // have failed.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString ownTemporaryPath(const QString &target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 8; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::system()->bounded(36)]);
    // Without a slash the index is -1, so the name is the whole target and the folder part is
    // empty.
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString name = target.mid(slash + 1);
    const QString suffix = QLatin1Char('.') + tag + QStringLiteral(".$$$");
    // The limit is in bytes of the encoded name, not characters. The suffix takes 1 + 8 + 4 = 13,
    // so a name of up to 242 bytes is kept in front of it. A longer one is replaced by a short
    // name of 14 characters in the same folder.
    if (QFile::encodeName(name).size() + suffix.size() <= 255)
        return target + suffix;
    return target.left(slash + 1) + QStringLiteral(".~") + tag + QStringLiteral(".$$$");
}

// Writes the bytes to a new file beside the target and renames it over the target, so a reader
// finds either the old content or all of the new. When a step fails, the old file is left as it
// was and the temporary one is removed.
bool saveFileThroughTemporary(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    QString target = path;
    const QFileInfo link(path);
    // The rename would replace the link itself with a plain file, so the file it points to becomes
    // the target.
    if (link.isSymLink())
        target = link.symLinkTarget();
    const QByteArray targetname = QFile::encodeName(target);
    struct stat old = {};
    const bool exists = ::stat(targetname.constData(), &old) == 0;
    // A rename needs rights on the folder, not on the file, so without this test a write-protected
    // file would be replaced.
    if (exists && (S_ISDIR(old.st_mode) || ::access(targetname.constData(), W_OK) != 0))
        return false;
    const QByteArray temp = QFile::encodeName(ownTemporaryPath(target));
    // O_EXCL refuses a name that is already taken. When the target exists, the temporary file
    // starts as 0600, so its content is not open to others before the old mode is applied.
    const int fd =
        ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly || exists ? 0600 : 0666);
    if (fd < 0)
        return false;
    // With ownerOnly the mode stays 0600, even if the old file allowed more.
    bool good = !exists || ownerOnly || ::fchmod(fd, old.st_mode & 07777) == 0;
    for (qsizetype done = 0; good && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // One write may take only part of the bytes, and the loop goes on from there. A result of
        // 0 counts as a failure, since it would otherwise repeat without end.
        good = n > 0;
        done += n > 0 ? n : 0;
    }
    // The content has to reach the disk before the rename, or a crash could leave the target's
    // name on an incomplete file.
    good = good && ::fsync(fd) == 0;
    // close() stands first so that it runs even after a failure; the other order would leak the
    // descriptor.
    good = ::close(fd) == 0 && good;
    good = good && ::rename(temp.constData(), targetname.constData()) == 0;
    if (!good)
        ::unlink(temp.constData());
    return good;
}

bool openFile(QFile &file, QIODevice::OpenMode mode, int *winError)
{
    if (file.isOpen() || !(mode & (QIODevice::ReadWrite | QIODevice::Append | QIODevice::NewOnly))) {
        return fail(ErrorInvalidParameter, winError);
    }
    const QString name = file.fileName();
    if (name.isEmpty()) {
        return fail(ErrorPathNotFound, winError);
    }
    // Asked before the open, because an open for writing could already create or empty the file
    // that is meant to fail.
    if (const int injected = injectedError(name, mode); injected != 0) {
        return fail(injected, winError);
    }

    // QFile opens the file itself, so its mode flags keep their meaning; the cause of a failure is
    // read from errno at once.
    errno = 0;
    if (!file.open(mode)) {
        return fail(failureCode(name, errno), winError);
    }
    succeed(winError);
    return true;
}

// Returns a descriptor that the caller must close, or -1. The path is used as given, with no
// change of separators and no look-up by letter case.
int openDescriptor(const QString &path, QIODevice::OpenMode mode, int *winError)
{
    if (!validMode(mode)) {
        fail(ErrorInvalidParameter, winError);
        return -1;
    }
    if (path.isEmpty()) {
        fail(ErrorPathNotFound, winError);
        return -1;
    }
    if (const int injected = injectedError(path, mode); injected != 0) {
        fail(injected, winError);
        return -1;
    }
    const int fd = openNative(QFile::encodeName(path), openFlags(mode));
    if (fd < 0) {
        fail(failureCode(path, errno), winError);
        return -1;
    }
    // Only a read-only open of a folder succeeds at the system level.
    if (!(mode & QIODevice::WriteOnly)) {
        struct stat st = {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            // If fstat() failed, st is still all zero and not a folder, so errno is used. It is
            // read before close(), which may change it.
            const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd);
            fail(winErrorFromErrno(e), winError);
            return -1;
        }
    }
    succeed(winError);
    return fd;
}

// Tries the name as it stands, then another letter case unless exactName is set. On success the
// caller owns the descriptor in the result. The missing flag tells a path that leads to no file
// from one that was found but could not be opened.
ReadableFile openReadable(const QString &path, bool askSeamWhenMissing, bool exactName)
{
    ReadableFile result;
    // Returns a copy of the result, so missing has to be set before this is called.
    auto failWith = [&result](int code) {
        fail(code, &result.winError);
        return result;
    };
    QString tried = exactName ? path : normalizeSeparators(path);
    if (tried.isEmpty()) {
        result.missing = true;
        return failWith(ErrorPathNotFound);
    }
    // Opening for reading has no side effect, so the seam can be asked afterwards, for the path that
    // findPath would have given: the exact one when it exists, else the case-insensitive match.
    // Without waiting: a named pipe under a file's name would hold the open until a writer comes.
    int fd = openNative(QFile::encodeName(tried), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int e = fd < 0 ? errno : 0;
    if (fd < 0 && isMissing(e) && !exactName) {
        // The look-up may have to read whole folders, so it waits until the direct open has
        // failed. An unchanged path means no other spelling was found, and a second open would be
        // pointless.
        const QString found = findPath(tried);
        if (found != tried) {
            tried = found;
            fd = openNative(QFile::encodeName(tried), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            e = fd < 0 ? errno : 0;
        }
    }
    struct stat st = {};
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        e = errno;
        ::close(fd);
        fd = -1;
    }
    const bool folder = fd >= 0 && S_ISDIR(st.st_mode);
    if (folder) {
        ::close(fd);
        fd = -1;
    }
    // A folder counts as missing here, although the code returned for it is access denied.
    result.missing = folder || (fd < 0 && isMissing(e));
    // Unless the caller asks for it, a missing path neither uses up a counted failure nor reaches
    // the hook. Otherwise an injected code replaces the real outcome, even a good one, so an open
    // descriptor is closed first.
    if (!result.missing || askSeamWhenMissing) {
        if (const int injected = injectedError(tried, QIODevice::ReadOnly); injected != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            return failWith(injected);
        }
    }
    if (folder) {
        return failWith(ErrorAccessDenied);
    }
    if (fd < 0) {
        return failWith(failureCode(tried, e));
    }
    // A file read whole is a plain file: a pipe, socket or device under a file's name is found but
    // never read (a stream without end, or a wait for ever).
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failWith(ErrorAccessDenied);
    }
    succeed(&result.winError);
    result.fd = fd;
    result.regular = S_ISREG(st.st_mode);
    result.size = result.regular ? qint64(st.st_size) : 0;
    return result;
}

// An empty hook removes the current one; counted failures stay, and the seam remains armed while
// there are some.
void setOpenHook(OpenHook hook)
{
    OpenSeam &s = seam();
    std::lock_guard lock(s.mutex);
    s.hook = std::move(hook);
    s.rearm();
}

// A later call for the same path replaces the count and does not add to it: 3 and then 1 leaves
// one failure. A count of 0 or less removes the entry.
void failNextOpens(const QString &path, int count, int winError)
{
    OpenSeam &s = seam();
    const QString absolute = absoluteName(path);
    std::lock_guard lock(s.mutex);
    if (count <= 0) {
        s.failures.remove(absolute);
    } else {
        s.failures.insert(absolute, {count, winError});
    }
    s.rearm();
}

// Drops the hook as well as the counted failures, after which opens pass the seam on the single
// load of armed.
void clearOpenFailures()
{
    OpenSeam &s = seam();
    std::lock_guard lock(s.mutex);
    s.hook = nullptr;
    s.failures.clear();
    s.rearm();
}

} // namespace platform
