#pragma once
// Size corrections for glazing per customer or product and frame kind, kept in "Glazing_corrections.txt":
// a header line, then one line per key, "key:plastic:metal:rimless:supra" with the corrections in
// millimetres. Saving keeps ten numbered copies beside the file (".1" the newest); the file under
// its own name is always whole, whenever the program is stopped.

#include "foundation/stringlists.h"

#include <QString>
#include <QStringList>

struct Glazingcorrectionline {
    QString idtype; // one-letter kind of the key; "*" or empty for any kind
    QString id;
    int plastic = 0; // hundredths of a millimetre
    int metal = 0;
    int rimless = 0;
    int supra = 0;

    void clear() { *this = Glazingcorrectionline(); }
    QString key() const;
    QString encode() const;
    void decode(const QString &line);
    // By the VCA frame type (1 plastic, 2 metal, 3 rimless with edge type 2, else supra) and edge type.
    int findcorrection(const QString &ftypstr, const QString &etypstr) const;
};

class tGlazingcorrection
{
public:
    static constexpr int backupcount = 10;

    tGlazingcorrection() = default;

    Glazingcorrectionline d;
    QStringList gdatalist; // line 0 is the header
    tstringlist ghashlist; // key=line number
    int readnum = -1;
    // Set by a load that failed (an unreadable file, or a missing one beside its numbered copies):
    // saving the empty list over the copies would rotate the real data out, so save refuses.
    bool loadfailed = false;

    static QString glazingcorrectionfilename();
    // False (and an empty list) when the file cannot be read, or is missing while numbered copies
    // exist; a missing file without copies is a new, empty list.
    bool load(const QString &filename);
    bool read(const QString &aidtype, const QString &aid, QString &res);
    void update(const Glazingcorrectionline &line);
    // False when the new file could not be written whole; the file and its copies then stay as
    // they were.
    bool save(const QString &filename);
};
