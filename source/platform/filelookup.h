#pragma once
// File look-up for paths stored the Windows way: "\" as separator and names whose letter case may
// differ from the names on disk.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace platform
{

// Every "\" becomes "/"; nothing else changes.
QString normalizeSeparators(const QString &path);
// The folder with "/" separators and a trailing "/"; an empty text stays empty.
QString folderWithSlash(const QString &folder);

// The path with separators normalised and each component replaced by the existing entry whose name
// matches it without regard to letter case (an exact match first, else the first in name order).
// From the first component that exists under no spelling on, the rest is kept as given, so a new
// file in an existing folder still lands in that folder. A relative path stays relative.
QString findPath(const QString &path);

// True when a file (not a folder) exists under some spelling of the path.
bool fileExistsNoCase(const QString &path);
// True when a folder exists under some spelling of the path.
bool folderExistsNoCase(const QString &path);

// A plain file of a folder (a link to a plain file counts) and when it was last written, as the
// local time of that moment.
struct FolderFile {
    QString name;
    QDateTime modified;
};
// The folder's plain files, hidden ones left out, in the order the file system gives: what QDir lists
// with its Files filter, with one status call per entry made relative to the open folder. Empty when
// the folder cannot be read.
QList<FolderFile> listFolderFiles(const QString &folder);

// The same files as the file system gives them, for comparing one listing with the next without
// making texts and times of each: the name's bytes, the time of the last write to the nanosecond and
// the size (of the file a link leads to).
struct FolderEntry {
    QByteArray name;
    qint64 modifiedsec = 0;
    int modifiednsec = 0;
    qint64 size = 0;
    bool operator==(const FolderEntry &) const = default;
};
// With links, it tells whether a listed file may be reached through a link (whose file can lie in
// another folder).
QList<FolderEntry> listFolderEntries(const QString &folder, bool *links = nullptr);
// An entry's name as text and its time as listFolderFiles gives them, and that time's milliseconds
// since 1970 UTC.
QString entryName(const FolderEntry &entry);
QDateTime entryModified(const FolderEntry &entry);
qint64 entryMSecs(const FolderEntry &entry);

} // namespace platform
