#pragma once
// The laboratory database's `trace` table: one row per order holding the order's frame trace (the job's
// VCA record text as 8-bit text, Base64-encoded), its job number and when it was last written. It works
// on a client dataset and a query wrapper that its owner hands over, and reports through pp and pperr;
// nothing here raises. Reports go to the table's own in-memory log (the last 500 lines).
//
// Caller text never becomes SQL text: order ids and dates are bound, and lists of keys (order ids or job
// numbers, also a ready list of quoted order ids) reach the server through a temporary look-up table
// joined with the table.

#include "labdata/jar/clientdataset.h"

#include <QString>
#include <QStringList>

#include <functional>

class QVLDatasetdefn;
class tMysqlJardatabase;
class tomafileobj;

struct tdbtracerec {
    QString OrderId;   // "OrderId", the key
    qint32 Jobnum = 0; // "Jobnum"
    QString Added;     // "Updated": YYMMDDHHMM from writetrace, YYMMDD from updatetrace
    QString Tracedata; // "Tracedata": the job's record text as Base64
};

class TDBTrace
{
public:
    TDBTrace() { init(); }
    ~TDBTrace() { done(); }
    TDBTrace(const TDBTrace &) = delete;
    TDBTrace &operator=(const TDBTrace &) = delete;

    // Error codes: 3 read failed, 4 post failed, 5 update failed, 6 not found, 7 first/last failed or next
    // ran off the end, 8 previous at the beginning, 9 delete failed, 10 no client dataset, 11 flush
    // failed; 0 success.
    bool pp = true;
    int pperr = 0;
    tclientdataset *cds = nullptr; // not owned
    QVLDatasetdefn *pds = nullptr; // not owned
    tdbtracerec tracerec;
    bool logging = true;
    QStringList loglist;
    bool refreshonfind = false;
    int flushcount = 0;
    // The database of the shared lab-table set, where the list loads make their look-up tables; wired
    // by the owner. Without it (or when it gives nil) a list load fails with a report.
    std::function<tMysqlJardatabase *()> lookupdatabase;

    void init();
    // Writes what is pending, empties the record, closes the client dataset and forgets the log.
    void done();
    void setclientdataset(tclientdataset *pcds, QVLDatasetdefn *pSQLDs);
    void cleardbtrace() { tracerec = tdbtracerec(); }
    void seterror(int x);
    void clearerror() { seterror(0); }
    void log(const QString &s);
    void reporterror(const QString &s) { log(s); }
    // The message of the last failure (for the caller's report); the codes stand on their own.
    QString lastmessage() const { return m_lastmessage; }

    void readrecord();
    void simplereadrecord();
    void addrecord(QStringList *errlist = nullptr);
    void updaterecord();
    void deleterecord();
    void findrecord(const QString &keyval);
    void findexactrecord(const QString &keyval);
    void firstrecord();
    void lastrecord();
    void nextrecord();
    void prevrecord();
    // -1 without an open client dataset.
    int numberofrecords();
    void flush();
    void Emptytable();
    void Altertable() {}

    // Stores a trace text for an order; nothing is written when the row already holds the same.
    void updatetrace(const QString &orderid, int jobnum, const QString &tracedata);
    void cleartrace(const QString &tracekey);
    // An order's trace text among the loaded rows; empty when none.
    QString readtracedata(const QString &reqkey);
    // Loads and returns an order's trace text (empty when missing or on failure: pperr 6 or 3).
    QString gettrace(const QString &pOrderID);
    // Stores a job's trace; the result is the error report, empty on success. In amend mode an existing
    // row takes the new trace and date and keeps its job number.
    QString writetrace(bool amendmode, const QString &pOrderID, int pjobnum, tomafileobj &Oma);

    // Loads by job-number range or by date written; the number of rows, -1 when the load failed.
    int readtraces(qint64 startjobnum, qint64 endjobnum, qint64 limit);
    int readtracessince(const QString &ayymmdd, int limitval, qint64 startnum, QString &ressql);
    // Loads the traces of the listed orders (or job numbers); false, with a report, when it failed.
    bool readtraceorderidsfromalist(const QStringList &orderlist, const QString &userid);
    bool readtracesromalist(const QStringList &jobnumlist, const QString &userid);
    // The same for a ready list of order ids, each in double or single quotes (or bare) and separated by
    // ","; backslash escapes inside quotes are undone.
    bool readtraceorderidsfromastr(const QString &orderstr, const QString &userid);

    // The entries of such a ready list; false when a quote is left open.
    static bool splitorderstr(const QString &orderstr, QStringList &entries);

private:
    void fail(int code, const QString &message);
    void setstatement(const QString &sql, const QVariantList &values = {});
    bool locatekey(const QString &keyval, bool partial);
    // Loads the rows of one order (statement and letters of gettrace); false with the letter reached and
    // the message.
    bool loadorder(const QString &key, QString &letter, QString &message);
    int loadstatement(const QString &sql, const QVariantList &values, const QString &reportwords);
    bool loadlist(const QStringList &keys, const QString &column, const QString &userid,
                  const QString &reportwords, bool fromstring = false);

    QString m_lastmessage;
};
