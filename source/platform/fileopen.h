#pragma once
// Opening files with Windows error codes, and a seam that lets tests make opens fail (a file that
// another program holds, say).

#include <QFile>
#include <QSaveFile>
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

// The same open as a POSIX descriptor (close-on-exec), for callers that read or write a whole file
// at once: the seam, the codes and lastOsError() as for openFile. Returns the descriptor, or -1 with
// *winError set. A folder cannot be opened (access denied). The caller closes the descriptor.
int openDescriptor(const QString &path, QIODevice::OpenMode mode, int *winError = nullptr);

// A file opened for reading by openReadable.
struct ReadableFile {
    int fd = -1;          // the descriptor (the caller closes it), or -1
    int winError = 0;     // why it failed, as openFile gives it
    bool missing = false; // nothing, or only a folder, exists under any spelling of the path
    qint64 size = 0;      // its size when it was opened
    bool regular = false; // a plain file, whose size is known
};

// Opens a file for reading as a descriptor: the path as given first (with "\" read as "/") and,
// only when nothing exists there, the spelling findPath gives. The seam is asked once, for the path
// opened or tried last, as openFile would ask it after findPath. With askSeamWhenMissing false, a
// missing file or a folder fails (missing set, code 2, 3 or 5) without asking the seam. A file that
// is no plain file (a named pipe, a socket, a device) is found but fails with code 5, at once.
// With exactName the path is opened as it is, and only so: a name a folder's listing gave, whose "\"
// is part of the name (a file from another system), never a separator.
ReadableFile openReadable(const QString &path, bool askSeamWhenMissing = true, bool exactName = false);

// The Windows code for an errno value.
int winErrorFromErrno(int errnoValue);

// A short text for a Windows code ("File not found", ...), in the program's language, and the text of
// the last open failure of this thread (empty after a success).
QString winErrorText(int winError);

// The system's reason for a failed call (an errno value) in the program's language: the reasons the
// file routines know say what winErrorText says, the reasons a device or a link gives are the C
// library's English words through the translator; any other reason stays the C library's own text.
QString errnoText(int errnoValue);

// The program's language for the reasons of failures made below the program (the texts above, the file
// routines' copy failures): each English text goes through the translator the program sets, a "%1" in
// it filled in afterwards. With no translator set a text stays as it is.
using TextTranslator = std::function<QString(const QString &english)>;
void setTextTranslator(TextTranslator translator);
QString translatedText(const QString &english);
QString lastOsError();

// Commits a file saved through a temporary name only when every byte written reached the disk: what
// still waits in memory is written out first, and when that fails (a full disk) the save is cancelled
// and the old file stays as it was. QSaveFile's own commit puts the temporary file in place even then.
// Every QSaveFile of the program is committed through this.
bool commitSaveFile(QSaveFile &file);

// A temporary name beside the target of a kind only the program's own saves make:
// "<name>.<8 letters or digits>.$$$", or ".~<8 letters or digits>.$$$" in the target's folder when the
// longer name would pass the file system's limit on a name (255 bytes). The start clears stale ones.
QString ownTemporaryPath(const QString &target);

// Saves the bytes as the file at path through a temporary file of ownTemporaryPath that is renamed
// over it once every byte is on the disk, so the file is the old one or the whole new one, also when
// the program is killed part way. A link is followed: the file it names is saved. The file keeps its
// permissions (new: read and write for all, as the umask allows; ownerOnly: for its owner alone, set
// before any byte is written). False, with nothing changed, for a file that cannot be written (a
// read-only file or folder, a full disk, a folder of that name).
bool saveFileThroughTemporary(const QString &path, const QByteArray &bytes, bool ownerOnly = false);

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
