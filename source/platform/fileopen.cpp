#include "platform/fileopen.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <mutex>

namespace platform
{

namespace
{

struct OpenSeam {
    std::mutex mutex;
    OpenHook hook;
    // Absolute path -> {remaining failures, code}.
    QHash<QString, std::pair<int, int>> failures;
};

OpenSeam &seam()
{
    static OpenSeam s;
    return s;
}

thread_local int t_lastError = 0;

int injectedError(const QString &absolutePath, QIODevice::OpenMode mode)
{
    OpenSeam &s = seam();
    std::unique_lock lock(s.mutex);
    const auto it = s.failures.find(absolutePath);
    if (it != s.failures.end()) {
        const int code = it->second;
        if (--it->first <= 0) {
            s.failures.erase(it);
        }
        return code;
    }
    if (!s.hook) {
        return 0;
    }
    const OpenHook hook = s.hook;
    lock.unlock();
    return hook(absolutePath, mode);
}

QString absoluteName(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool fail(int code, int *winError)
{
    t_lastError = code;
    if (winError) {
        *winError = code;
    }
    return false;
}

} // namespace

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

QString winErrorText(int code)
{
    switch (code) {
    case ErrorSuccess:
        return QStringLiteral("Success");
    case ErrorFileNotFound:
        return QStringLiteral("File not found");
    case ErrorPathNotFound:
        return QStringLiteral("Path not found");
    case ErrorTooManyOpenFiles:
        return QStringLiteral("Too many open files");
    case ErrorAccessDenied:
        return QStringLiteral("Access denied");
    case ErrorWriteProtect:
        return QStringLiteral("The medium is write-protected");
    case ErrorSharingViolation:
        return QStringLiteral("The file is in use by another program");
    case ErrorFileExists:
    case ErrorAlreadyExists:
        return QStringLiteral("The file exists");
    case ErrorInvalidParameter:
        return QStringLiteral("Invalid parameter");
    case ErrorDiskFull:
        return QStringLiteral("The disk is full");
    case ErrorInvalidName:
        return QStringLiteral("Invalid file name");
    case ErrorDirNotEmpty:
        return QStringLiteral("The folder is not empty");
    case ErrorFilenameTooLong:
        return QStringLiteral("The file name is too long");
    default:
        return QStringLiteral("System error %1").arg(code);
    }
}

QString lastOsError()
{
    return t_lastError == 0 ? QString() : winErrorText(t_lastError);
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
    const QString absolute = absoluteName(name);
    if (const int injected = injectedError(absolute, mode); injected != 0) {
        return fail(injected, winError);
    }

    // QFile opens the file itself, so its mode flags keep their meaning; the cause of a failure is
    // read from errno at once.
    errno = 0;
    if (!file.open(mode)) {
        const int e = errno;
        if (QFileInfo(absolute).isDir()) {
            return fail(ErrorAccessDenied, winError);
        }
        // Like Windows: a missing folder on the way is "path not found", not "file not found".
        if ((e == ENOENT || e == ENOTDIR) && !QFileInfo(QFileInfo(absolute).path()).isDir()) {
            return fail(ErrorPathNotFound, winError);
        }
        return fail(e != 0 ? winErrorFromErrno(e) : ErrorGenFailure, winError);
    }
    t_lastError = 0;
    if (winError) {
        *winError = 0;
    }
    return true;
}

void setOpenHook(OpenHook hook)
{
    OpenSeam &s = seam();
    std::lock_guard lock(s.mutex);
    s.hook = std::move(hook);
}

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
}

void clearOpenFailures()
{
    OpenSeam &s = seam();
    std::lock_guard lock(s.mutex);
    s.hook = nullptr;
    s.failures.clear();
}

} // namespace platform
