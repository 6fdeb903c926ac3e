#pragma once
// Size corrections for glazing per customer or product and frame kind, kept in "Glazing_corrections.txt":
// a header line, then one line per key, "key:plastic:metal:rimless:supra" with the corrections in
// millimetres. Saving keeps ten numbered copies beside the file (".1" the newest).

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

    static QString glazingcorrectionfilename();
    void load(const QString &filename);
    bool read(const QString &aidtype, const QString &aid, QString &res);
    void update(const Glazingcorrectionline &line);
    void save(const QString &filename);
};
