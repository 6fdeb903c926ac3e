#pragma once
// The saved line-number index of a product data file (its hash file): one line per key, the key,
// "=", and the numbers of the data lines that carry it (line 0, the header, never), joined by the
// index row separator (":" or ";"). A saved index is read back only when it still fits its data
// file; otherwise it is built again from the data and saved over the old one.

#include "foundation/stringlists.h"

#include <QChar>
#include <QString>
#include <QStringList>

// The sound lines of a saved index for a data list of datacount lines, empty lines dropped. False
// when any line is unsound: no "=", an empty key, a row that is not a plain number, or a row
// outside 1 .. datacount-1 (an index of some other or older file).
bool parseproductindex(const QStringList &lines, int datacount, QStringList &indexlines);

// True when a few index lines (first, middle, last) name rows whose field at column holds their key
// (letter case ignored); the data's delimiter is detected as the index builder detects it.
bool productindexagrees(const tstringlist &index, const QStringList &data, int column);

enum class tproductindexsource {
    none,    // no hash file name: no index
    read,    // read back from the hash file
    rebuilt, // built from the data (the hash file was missing, older than the data, unsound or stale)
};

// The index of data on a column. The hash file is read when it exists, is not older than the data
// file, parses soundly and agrees with the data; otherwise the index is built with rowseparator
// joining rows and saved to the hash file (never over the data file itself). The program-wide row
// separator is restored afterwards.
tproductindexsource loadorbuildproductindex(const QStringList &data, const QString &datafile,
                                            const QString &hashfile, int column, QChar rowseparator,
                                            tstringlist &index);
