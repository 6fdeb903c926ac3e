#pragma once
// The laboratory's `jobs` table: one row per production job, keyed by its job number, with the order
// it belongs to and the job's long texts (job, tracking and price data, the comments and a further
// block). It reads and writes through the client dataset and query wrapper the data module hands over,
// loads jobs by number, order id, customer and lists (long lists through a look-up table on the
// server), and keeps a job's comment history and the key production dates drawn from it.
//
// Nothing here raises: failures end in seterror (pp, pperr, pperrmess) and report lines. Values from
// callers reach SQL only as quoted literals of the connection's dialect.

#include "labdata/tables/labconfigrec.h"
#include "labdata/tables/tableobjects.h"

#include <QString>
#include <QStringList>

#include <functional>

class tMysqlJardatabase;
class tnamevaluelist;

struct tdbjobsrec {
    qint64 AutoJobnum = 0;
    QString OrderId;
    QString JobData;
    QString TrackData;
    QString PriceData;
    QString CommentData; // entries "YYMMDDHHMMSS" + user + "=" + text, separated by "|"
    QString SFData;
};

// The key production dates of one job version, each a 12-character stamp or empty.
struct extractdefn {
    QString jobnum, version, supplier, sentout, sentback, entered, framein, production, qc, sent;

    void clear() { *this = extractdefn(); }
    // The eight dates and the supplier joined with ":" (after filling qc and sentback from later steps).
    QString makeextdata();
    // The job number as 14 digits and the version as two, through the shared job-key table when set.
    QString makesendoutcode() const;
};

class TDBJobs : public tqvltableobject
{
public:
    TDBJobs() { init(); }
    ~TDBJobs() override { done(); }
    TDBJobs(const TDBJobs &) = delete;
    TDBJobs &operator=(const TDBJobs &) = delete;

    // Error codes: 3 read failed, 4 post failed, 5 update failed, 6 not found, 7 first/next failed or
    // past the end, 8 previous at the beginning, 9 delete failed, 10 no client dataset, 11 flush failed,
    // 12 a load failed; 0 success.
    bool pp = true;
    int pperr = 0;
    QString pperrmess;
    QString ppreporterror;
    tdbjobsrec jobsrec;
    tlabconfigrec labconfigrec;
    QStringList loglist;
    QString logname;
    bool ReadAllmode = false;
    int flushcount = 0;
    bool SFdatainsql = true;
    QStringList printdatalist;
    QString Indexfieldused;
    QString LastIndex;
    bool goneaway = false;

    // The database the list loads make their look-up tables in; the shared lab tables' by default.
    std::function<tMysqlJardatabase *()> lookupdatabase;
    // Shows a message to the user (the column script's file name); nothing when not set.
    std::function<void(const QString &)> showmessage;

    void init();
    void done();
    void setclientdataset(tclientdataset *pcds, QVLDatasetdefn *pSQLDs);
    void cleardbjobs() { jobsrec = tdbjobsrec(); }
    void seterror(int x, const QString &errmess);
    void clearerror();
    void log(const QString &s);
    void reporterror(const QString &s);

    void readrecord();
    void readcommentrecord();
    void addrecord(qint64 jobnum, QStringList *errlist = nullptr);
    void loadfields();
    void updaterecord();
    void deleterecord();
    bool flush();
    void forceflush();

    bool findrecord(const QString &keyval);
    bool findrecordbykey(const QString &keyval);
    bool findjobnum(qint64 jobnum);
    bool findjobnumbykey(qint64 jobnum);
    bool matchingorderid(const QString &reqkey);
    void firstrecord();
    void nextrecord();
    void prevrecord();
    int numberofrecords();

    static QString MakeIndexname(const QString &afieldname) { return afieldname + QStringLiteral("__Idx"); }
    bool AddIndex(const QString &afieldname);
    bool SetIndex(const QString &afieldname);
    bool SetJobnumIndex() { return SetIndex(QStringLiteral("AutoJobnum")); }
    bool SetOrderIdIndex() { return SetIndex(QStringLiteral("OrderId")); }
    void ClearIndex();

    bool readjobdataviaSQL(const QString &Reqkey);
    bool readjobnumviaSQL(qint64 Reqkey);
    bool readloadedjobdata(const QString &reqkey);
    bool readloadedjobnum(const QString &reqkey);
    int readjobs(qint64 startno, qint64 endno, qint64 limit);
    bool readjobsforcustomer(const QString &cusno, qint64 startno, qint64 endno, bool ByReference);
    bool readjobsfromalist(const QStringList &orderlist, const QString &userid);
    bool readjobnumsfromastr(const QString &orderstr, const QString &userid);
    bool readjoborderidsfromalist(const QStringList &orderlist, const QString &userid);
    bool readjoborderidsfromastr(const QString &orderstr, const QString &userid);
    // The number of rows loaded; -1 when the statement could not be opened.
    int runsql(const QString &sqlstr);
    void rerunsql();
    bool clearcds() { return runsql(QStringLiteral("select * from jobs where 1>1")) >= 0; }
    void MakeNewfieldsql(const QString &folder, const QString &filename);

    // ---- Comments and key points ---------------------------------------------------------------------
    void AddComment(const QString &User, const QString &Comment);
    void AddCommentTime(const QString &User, const QString &Comment, const QString &Timeyymmddhhmmss);
    void AddtoCommentStr(const QString &User, const QString &Comment);
    void AddOnceperdayComment(const QString &User, const QString &Comment);
    bool AddAutoComment(const QString &Comment, const QString &pCommentTime = QString(),
                        const QString &pUser = QString());
    void findwant_rejectdates(QString &awant, QString &areject, QString &areason) const;
    void createkeypoints(tnamevaluelist &keypointsnv, QStringList &jobnumlist) const;

    // Lists of keys from this many entries go through a look-up table.
    static constexpr int lookuplimit = 400;

private:
    // Loads a statement; false (with pperr 12) when the copy could not be opened.
    bool load(const QString &sql);
    // A value as a string literal of the connection's dialect.
    QString literal(const QString &value) const;
    bool loadlist(const QStringList &keys, bool jobnumbers, const QString &userid);
    bool loadliterals(const QStringList &literals, bool jobnumbers, const QString &failwords);
    QString readtext(const char *column);
    void writefields(bool withjobnum);
    void applyandkeep(bool &result);

    bool m_done = false;
};
