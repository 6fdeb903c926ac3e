#pragma once
// Opening files with Windows error codes, and a seam that lets tests make opens fail (a file that
// another program holds, say).

#include <QFile>
#include <QString>

#include <functional>

namespace platform
{

// Windows error codes the program's file routines report.
enum WinError : int {
    ErrorSuccess = 0,
    ErrorFileNotFound = 2,
    ErrorPathNotFound = 3,
    ErrorTooManyOpenFiles = 4,
    ErrorAccessDenied = 5,
    ErrorWriteProtect = 19,
    ErrorGenFailure = 31,
    ErrorSharingViolation = 32,
    ErrorFileExists = 80,
    ErrorInvalidParameter = 87,
    ErrorDiskFull = 112,
    ErrorInvalidName = 123,
    ErrorDirNotEmpty = 145,
    ErrorAlreadyExists = 183,
    ErrorFilenameTooLong = 206,
};

// Opens the file (its fileName()) in the mode, with QFile's meaning of the mode flags. On failure
// returns false and sets *winError to the Windows code of the cause; on success *winError is 0.
// Opening a folder fails with access denied.
bool openFile(QFile &file, QIODevice::OpenMode mode, int *winError = nullptr);

// The Windows code for an errno value.
int winErrorFromErrno(int errnoValue);

// A short text for a Windows code ("File not found", ...), and the text of the last open failure
// of this thread (empty after a success).
QString winErrorText(int winError);
QString lastOsError();

// A hook consulted before every open: it gets the absolute path and the mode and returns 0 to let
// the open go ahead, or the Windows code to fail it with. An empty function removes it.
using OpenHook = std::function<int(const QString &absolutePath, QIODevice::OpenMode mode)>;
void setOpenHook(OpenHook hook);

// Makes the next `count` opens of the path fail with the code (32 by default), before the hook is
// asked. A count of 0 removes the entry.
void failNextOpens(const QString &path, int count, int winError = ErrorSharingViolation);
// Removes the hook and every pending failure.
void clearOpenFailures();

} // namespace platform
