#pragma once
// Engraving codes per account, lens supplier and design, kept in the laboratory settings table:
//   "_ENGRAV_<account>-<source>-<design>"   the engraving code
//   "_ALTDES_<account>-<source>-<design>"   the alternative design code
//   "_SUPPREF_<account>-<source>-"          the supplier's reference for the account
// The settings table is the shared lab tables' one; without it look-ups give empty texts and stores fail.

#include "foundation/stringlists.h"

#include <QString>
#include <QStringList>

class zyengraveobj
{
public:
    zyengraveobj();

    // The manufacturers and manufacturer=design pairs of lens catalogue lines (the first line is the
    // header).
    void loadsources(const QStringList &lensdatalist);

    static QString findkey(const QString &account, const QString &source, const QString &design);
    QString getengrave(const QString &account, const QString &source, const QString &design) const;
    QString getaltdesign(const QString &account, const QString &source, const QString &design) const;
    QString getsupprefcode(const QString &account, const QString &source) const;
    bool setengrave(const QString &account, const QString &source, const QString &design,
                    const QString &value);
    bool setaltdesign(const QString &account, const QString &source, const QString &design,
                      const QString &value);
    bool setsupprefcode(const QString &account, const QString &source, const QString &suppref);

    // Supplier reference, engraving code and alternative design as one "|"-joined text.
    QString getdata(const QString &account, const QString &source, const QString &design) const;
    static QString encodedata(const QString &supplierref, const QString &engravecode,
                              const QString &altdesign);
    static void decodedata(const QString &datastr, QString &supplierref, QString &engravecode,
                           QString &altdesign);

    tstringlist sourcelist; // sorted, each once
    tstringlist designlist; // manufacturer=design, sorted, each once
    QString loadedsupplier;
};
