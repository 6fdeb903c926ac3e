#pragma once
// tnamevaluelist: a keyed store of texts, loaded from and saved to name=value text files or CSV
// files, with switches for case folding, for refusing or accepting updates and for collecting
// several values under one name.

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

class tnamevaluelist
{
public:
    tnamevaluelist() = default;
    explicit tnamevaluelist(const QStringList &list); // empty store, then importlist(list)

    QHash<QString, QString> dict;       // one value per name; no order
    bool allowupdate = false;           // setnamevalue may change a held name's value
    bool allowlater = false;            // a change replaces only with a value that sorts after it
    bool sortexport = true;             // the export routines sort what they produce
    bool saveaslist = false;            // a change appends to the held value (a delimited list)
    std::uint8_t updstatus = 0;         // last add or change: 0 nothing, 1 name added, 2 value changed
    bool upcasename = false;            // names upper-cased before every store and look-up
    bool upcasevalues = false;          // importlist upper-cases the values it reads
    QString fileloaded;                 // file (or address) last loaded by loadfromfile
    QChar listdelim = QLatin1Char(';'); // delimiter of saveaslist values
    QString Notpresentcode;             // what getvalue gives for a name not held

    void clear();
    int count() const;
    bool namepresent(const QString &aname) const;
    QString getvalue(const QString &aname) const;
    // The value held under the name (as namepresent finds it), null when there is none.
    const QString *findvalue(const QString &aname) const;
    int getvaluelist(const QString &aname, QStringList &alist);
    QStringList getvaluelist(const QString &aname);
    int setnamevalue(const QString &aname, const QString &avalue);
    int updatenamevalue(const QString &aname, const QString &avalue);
    int addnamevalue(const QString &aname, int toadd);
    bool removename(const QString &aname);
    void importlist(const QStringList &alist);
    void importcsvlist(const QStringList &alist);
    void loadfromfile(const QString &aname);
    void exportlist(QStringList &alist) const;
    void exportnames(QStringList &alist, bool aClear) const;
    void exportvalues(QStringList &alist, bool aClear) const;
    void savetofile(const QString &aname) const;
    void savetocsv(const QString &aname) const;

private:
    QString storename(const QString &aname) const;
    int storevalue(const QString &aname, const QString &avalue, bool force);
    void importwith(const QStringList &alist, QChar separator);
};
