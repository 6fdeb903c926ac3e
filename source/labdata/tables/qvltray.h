#pragma once
// The laboratory database's `tray` table: which order occupies each work tray, one row per tray (tray
// id up to 8 characters, the order id). It works on a client dataset and a query wrapper that the data
// module hands over, and reports through pp and pperr; nothing here raises. Reports go to the table's
// own in-memory log (the last 500 lines).

#include "labdata/jar/clientdataset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QVLDatasetdefn;

struct tdbtrayrec {
    QString TrayID;  // "TrayId"
    QString OrderId; // "OrderId"
};

class TDBTray
{
public:
    TDBTray() { init(); }
    ~TDBTray() { done(); }
    TDBTray(const TDBTray &) = delete;
    TDBTray &operator=(const TDBTray &) = delete;

    // Error codes: 3 read failed, 4 post failed, 5 update failed, 6 not found, 7 first failed or next ran
    // off the end, 8 previous at the beginning, 9 delete failed, 10 no client dataset, 11 flush failed,
    // 12 reload failed; 0 success.
    bool pp = true;
    int pperr = 0;
    tclientdataset *cds = nullptr; // not owned
    QVLDatasetdefn *pds = nullptr; // not owned
    tdbtrayrec trayrec;
    bool logging = true;
    QStringList loglist;
    bool refreshonfind = false;
    // Pending changes allowed before a flush on the dbExpress stack writes them.
    int flushcount = 0;
    QDateTime lasttrayreloadtime;

    void init();
    // Writes what is pending, empties the record, closes the client dataset and forgets the log.
    void done();
    void setclientdataset(tclientdataset *pcds, QVLDatasetdefn *pSQLDs);
    void cleardbtray() { trayrec = tdbtrayrec(); }
    void seterror(int x);
    void clearerror() { seterror(0); }
    void log(const QString &s);
    void reporterror(const QString &s) { log(s); }

    void readrecord();
    void addrecord();
    void addrecord(QStringList &errlist);
    void updaterecord(QStringList &errlist);
    void deleterecord();
    // Locate on the tray id, letter case ignored: a leading match, or the whole value.
    void findrecord(const QString &keyval);
    void findexactrecord(const QString &keyval);
    void firstrecord();
    void nextrecord();
    void prevrecord();
    void flush();

    // Puts an order into a tray (a new row for a new tray, else the tray's order id changes).
    void updatetray(const QString &traykey, const QString &orderid, QStringList &errlist);
    void cleartray(const QString &traykey);
    // The order id in a tray; empty when the tray holds none.
    QString readtraydata(const QString &reqkey);
    void Emptytable();
    // Rebuilds the table from the data module's current orders (the first order met per tray).
    void Recreate();
    // Re-reads the table from the database when the data module uses it (code 12 on failure).
    void ReloadActiveTrays();
    // Widens the tray id of an old table from 6 to 8 characters.
    void Altertable();

private:
    void locatekey(const QString &keyval, bool partial);
};
