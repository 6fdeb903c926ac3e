#pragma once
// A folder's entries as the file system names them. A name is bytes: one that is not valid UTF-8
// (Latin-1 from a FAT stick) cannot be a QString path, and Qt's own listings leave it out without a
// word. These listings keep it, so that a caller can name it as a file it did not take.

#include <QByteArray>
#include <QList>
#include <QString>

struct tfolderentry {
    QByteArray relative;  // the entry's path below the folder listed, "/" between folder names
    QString name;         // relative as text; when not valid, relative as shown (foldernameshown)
    bool valid = true;    // relative is valid UTF-8 text, so name reaches the entry
    bool regular = false; // a regular file (a link followed); else a folder, a pipe, a device, a broken link
};

// The entries of the folder other than folders, in no particular order: with subfolders, those of the
// whole tree below it (links to folders are not followed); without hidden, no entry whose name (or
// whose folder's name) begins with ".". Empty when the folder cannot be listed.
QList<tfolderentry> listfolderentries(const QString &folder, bool subfolders, bool hidden);

// A name's bytes as text: valid UTF-8 characters as they are, each other byte as "\x" and two
// upper-case hex digits ("caf\xE9.oma").
QString foldernameshown(const QByteArray &name);

// True when the bytes are valid UTF-8 text that QString gives back unchanged.
bool isvalidnametext(const QByteArray &name);

// At most maxbytes + 1 bytes of the regular file folder/relative, reached by its bytes; ok false when
// it cannot be opened or is no regular file (a pipe is never waited on).
QByteArray readfolderentry(const QString &folder, const QByteArray &relative, qint64 maxbytes, bool *ok);
