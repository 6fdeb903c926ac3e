#pragma once
// ZIP archives over minizip: adding files to an archive (made when missing; an entry of the same
// name is replaced) and reading an archive's entries back. The archive is written to a temporary
// name and renamed, so a failure leaves the old archive as it was.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Adds the files that exist, each under its file name without folder. False (reason in *error)
// when the archive could not be read or written; missing files are skipped, not errors. level: the
// deflate level, 0 to 9; -1 for zlib's default.
bool addfilestozip(const QString &archive, const QStringList &files, QString *error = nullptr,
                   int level = -1);

// The entries of an archive in order, name and bytes; ok is false when it could not be read.
QList<QPair<QString, QByteArray>> readzipentries(const QString &archive, bool *ok = nullptr);
