#pragma once
// ZIP archives over minizip: making an archive of a set of files and reading an archive's entries
// back. The archive is written to a temporary name and renamed, so a failure leaves the old archive
// as it was.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Makes the archive of the files given that exist, each under its file name without folder, and of
// nothing else: an archive already at that name is replaced whole, none of its entries is kept. Of two
// files of one file name the later is packed. False (reason in *error) when the archive could not be
// written. A file that is missing or cannot be read is left out, not an error: it is named in
// *leftout. level: the deflate level, 0 to 9; -1 for zlib's default.
bool makezip(const QString &archive, const QStringList &files, QString *error = nullptr, int level = -1,
             QStringList *leftout = nullptr);

// The entries of an archive in order, name and bytes; ok is false when it could not be read.
QList<QPair<QString, QByteArray>> readzipentries(const QString &archive, bool *ok = nullptr);
