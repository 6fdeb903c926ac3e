#pragma once
// The laboratory's `orders` table: one order header in memory (tdborderrec), read from and written to
// the current row of the orders client dataset, inserted under a new job number (retrying on a
// duplicate key), deleted, and sent to the server by flush, which gets a lost connection back once
// without losing the pending changes.
//
// Nothing raised below leaves an operation: each ends in seterror (pp true on success, pperr the
// code, perrmess the message) and writes its failures as log lines.

#include "labdata/tables/tableobjects.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class tsourcedataset;
class tMysqlJardatabase;

// One order header.
struct tdborderrec {
    qint32 AutoJobnum = 0;
    QString OrderId;
    QString Accountno;
    QString Reference;
    qint32 OrderStatus = 0; // 13 cancelled; 99 and above sent
    QString EnteredDate;    // YYMMDDHHMM digits (10 or 12 characters)
    QString ReceivedDate;
    QString Job_Data;
    QString Track_Data;
    QString JobTray; // upper-case
    qint32 TargetDays = 0;
    double Totallist = 0;
    double TotalNett = 0;
    double Totalcost = 0;
    double Totalpost = 0;
    QString Suppliercode;
    qint32 SupplierStatus = 0;
    bool FrameStatus = false;
    bool StockPicked = false;
    QString SupplierDelivery;
    QString Attributes;
    QString Cancelleddate;
    QString Version; // empty for the first version
    QString CompletedDate;
    QString LastActivity; // YYMMDD and local HHMM of the last status change
    QString ScrapDate;    // kept in the `Cancelled` column for an order that has a version

    QString getjobnum() const { return QString::number(AutoJobnum); }
    // Keeps the low 32 bits of the number; 0 for text that is no number.
    void setjobnum(const QString &ajobnum);
    qint64 jobnumasint64() const { return AutoJobnum; }
    bool cancelledorder() const;
};

// The order id: the account upper-cased and blank-padded to 10 characters, then the entry stamp
// padded with "0" to 12 characters (enteredform) or the reference upper-cased and blank-padded to 30.
QString padorderid(const QString &account, const QString &key, bool enteredform);

class TDBorder : public tqvltableobject
{
public:
    TDBorder();
    ~TDBorder() override;
    TDBorder(const TDBorder &) = delete;
    TDBorder &operator=(const TDBorder &) = delete;

    bool pp = true;
    int pperr = 0;
    QString perrmess;
    bool localsqldscreate = false;
    tdborderrec orderrec;
    qint64 Nextjobno = -1000;
    QStringList loglist;
    int duplicatecount = 0;
    bool duplicatefound = false;
    bool duplicateprimary = false;
    bool KeepJobNo = false;
    bool Paused = false;
    int flushcount = 0;
    // The first orders column is `AutoJobnum` holding 64-bit integers.
    bool Jobnum64 = false;

    // Optional columns of the `orders` table, found when its query opens.
    bool Receiveddateinsql = false;
    bool JobDatainSQL = false;
    bool TrackDatainSQL = false;
    bool jobtrayinsql = false;
    bool targetdaysinsql = false;
    bool totalnettinsql = false;
    bool totallistinsql = false;
    bool totalcostinsql = false;
    bool totalpostinsql = false;
    bool suppliercodeinsql = false;
    bool supplierstatusinsql = false;
    bool FrameStatusinsql = false;
    bool SupplierDeliveryinSQL = false;
    bool StockPickedinSql = false;
    bool AttributesinSQL = false;
    bool CancelledinSQL = false;
    bool VersioninSQL = false;
    bool CompletedinSQL = false;
    bool LastActivityinSQL = false;

    bool ListisNull = false;
    bool UseEnteredasOrderid = false;
    bool AutoJobnumisunique = false;
    QStringList lastloadedorderidlist, lastloadedjobnumlist;
    QString LastIndex;
    bool CheckReceived = false;
    bool fgoneaway = false;
    bool fwriterefused = false; // an insert, update or delete refused since the last forceflush
    QString Lasterror;
    bool TRkLabmanmode = false;

    // Status texts of the tracking line, reloaded from the tracking ini by readtrackmessages.
    QString HerewithframeMessage = QStringLiteral("HEREWITH");
    QString SupplyFrameMessage = QStringLiteral("SUPPLY");
    QString RightMessage = QStringLiteral("Right");
    QString LeftMessage = QStringLiteral("Left");
    QString SentMessage = QStringLiteral("Sent");
    QString CancelledMessage = QStringLiteral("Cancelled");
    QString OnOrderMessage = QStringLiteral("On Order");
    QString InProductionMessage = QStringLiteral("In production");
    QString PreProductionMessage = QStringLiteral("Pre-production");
    QString CustomerServicesMessage = QStringLiteral("Customer services");
    QString FramepickedMessage = QStringLiteral("Frame Picked");
    QString LensesReceivedMessage = QStringLiteral("Lenses Received");
    QString WaitingForFrameMessage = QStringLiteral("Lenses ready - waiting for frame");
    QString FrameWaitmessage = QStringLiteral("Pending");
    QString Coatingmessage = QStringLiteral("Coating");
    QString Tintingmessage = QStringLiteral("Tinting");
    QString QCmessage = QStringLiteral("QC");
    QString JobFailedmessage = QStringLiteral("Problem");
    QString EndProductionmessage = QStringLiteral("Ready");

    // The database where list selections make their temporary look-up tables; without one the shared
    // lab tables' database is used.
    std::function<tMysqlJardatabase *()> lookupdatabase;

    // The next job number for an insert (account, reference, whether to rebuild it from the table's
    // highest number). The data module installs its own; without one the object counts on from
    // Nextjobno and takes the table's highest number + 1 when asked to or when it has none yet.
    std::function<qint64(const QString &account, const QString &reference, bool forcemaximum)>
        findnextautonum;
    // Shows a message to the user (the column script's file name); nothing when not set.
    std::function<void(const QString &)> showmessage;

    // A lost connection was seen by flush, or by the query wrapper.
    bool goneaway() const;
    void setgoneaway(bool value) { fgoneaway = value; }

    using tqvltableobject::setclientdataset;
    // Keeps the client dataset; makes a wrapper of its own over the query when none is held yet.
    void setclientdataset(tclientdataset *pcds, tsourcedataset *pds);

    void done();
    void cleardborder();
    void readrecord();
    int readvalueint(const QString &fieldname);
    qint64 readvalueint64(const QString &fieldname);
    QString readvaluestring(const QString &fieldname);
    QString getorderid();
    void updaterecord();
    void loadfields(int &debugcode);
    void addrecord(QStringList *errlist = nullptr);
    void deleterecord();
    bool flush();
    // Sends every pending change; false when one was not taken, or when a write (an insert, an update
    // or a delete) was refused since the last forceflush or startbatch: the batch was not stored whole.
    bool forceflush();
    // Starts a batch of changes sent together (flushcount := count); writes refused before it belong
    // to their own callers, who were told, and do not count against the batch.
    void startbatch(int count);
    void x_refresh();
    void seterror(int x, const QString &errmess);
    void clearerror() { seterror(0, QString()); }
    void reporterror(const QString &s);
    void log(const QString &s);
    QString makeorderid() const;
    static QString makecustomerid(const QString &acusno);
    void MakeNewfieldSQL(const QString &folder, QString &filename);
    void ClearDuplicatecount();
    void PauseConnection() {}
    void ResumeConnection() {}

    // ---- Selections (each replaces the rows of the copy) --------------------------------------------
    // Lists of 500 keys or more are joined through a temporary look-up table; shorter ones are written
    // into the statement, each key escaped. additionalstr is a condition the caller built and escaped.
    void selectordersfromalist(QStringList &jobnumlist, const QString &userid, const QString &additionalstr);
    void selectordersfromatraylist(QStringList &traylist, const QString &userid,
                                   const QString &additionalstr);
    void selectorderidsfromalist(QStringList &orderidlist, const QString &userid);
    // A ready list of quoted order ids separated by ","; its entries are split out and quoted again.
    void selectorderidsfromastr(QString &orderstr, const QString &userid);
    void selectordersforcustomers(const QStringList &customerlist, const QString &userid);
    bool readOrderdataviaSQL(const QString &Reqkey);
    // Rows selected; -1 when the copy did not open, -2 when pending changes could not be sent first.
    int runsql(const QString &sqlstr);
    bool clearcds();
    void RerunSQL();

    // ---- Counts and ranges (wherestr is built and escaped by the caller) ----------------------------
    int countrecords(const QString &wherestr);
    int minjobnumber(const QString &wherestr);
    int maxjobnumber(const QString &wherestr);
    int findjobnumberrange(const QString &wherestr, qint64 &minnum, qint64 &maxnum);

    // ---- Searches and navigation --------------------------------------------------------------------
    bool findrecord(const QString &keyval);
    bool findrecordbykey(const QString &keyval);
    void findnearest(const QString &keyval);
    bool findjobnum(qint64 jobnum);
    bool findjobnumbykey(qint64 jobnum);
    bool matchingorderid(const QString &reqkey);
    void firstrecord();
    void lastrecord();
    void nextrecord();
    void prevrecord();
    int numberofrecords();
    static QString MakeIndexname(const QString &afieldname);
    bool AddIndex(const QString &afieldname);
    bool SetIndex(const QString &afieldname);
    void ClearIndex();
    void MakeAggregates();
    void SetAggregates(bool b);
    int maxvalue();
    int minvalue();

    // ---- Account lists -------------------------------------------------------------------------------
    void findlistofjobsforaccount(const QString &account, QStringList &joblist);
    void findlistofreferencesforaccount(const QString &account, QStringList &joblist);
    void findmissingjobnumbers(QStringList &alist, int daysback);

    // ---- Attributes, tracking and work in progress ---------------------------------------------------
    void AddAttribute(QChar ach);
    void RemoveAttribute(QChar ach);
    void RemoveAttributes(const QString &astr);
    void SetAttribute(QChar ach, bool useflush);
    void SetAttribute(const QString &astr);
    void SetAttributes(int OTInt, int Frametypecode);
    bool getAttribute(QChar ach) const;
    bool getWholesaleattribute() const;
    QString getordertypefromattribute() const;
    bool livejob() const;
    void readtrackmessages();
    QString maketrkstr(const QString &forceref, const QString &forceest);
    bool ReadWIP(const QString &ayymmdd, const QString &UserAccount, const QString &Userstr,
                 QStringList &cusnolist, const QString &attributes, const QString &lastactivity);

    // Aggregates over the copy: name and expression ("Max(Autojobnum)").
    struct taggregate {
        QString name;
        QString expression;
        bool active = false;
    };
    std::vector<taggregate> aggregates;
    bool aggregatesactive = false;

    // A text as a string literal of the statement (double quotes on MySQL, escaped; single quotes on
    // SQLite).
    QString sqltext(const QString &text) const;

private:
    bool onsqlite() const;
    // Sends pending changes before the copy is replaced; false (reported) when they could not be sent.
    bool sendpending(const QString &what);
    tMysqlJardatabase *lookupdb() const;
    // Replaces the rows by those of a statement; a failed open is reported as "Error " + the message +
    // suffix, or as openerror when one is given.
    bool runselection(const QString &sql, const QString &suffix, const QString &openerror = QString());
    // How a list of keys is selected: below 500 keys in an IN list (inlist + the keys + ")" + inlisttail),
    // else joined through a look-up table (joined holds "%1" for its name); a failed open is reported as
    // runselection says.
    struct tlistselection {
        QString inlist, inlisttail, joined, suffix, openerror;
    };
    void selectlist(const QStringList &keys, const QString &userid, bool integers, const tlistselection &how,
                    const QString &additionalstr);
    // Runs a query for one answer row; the dataset holding it, or null (reported) when it failed.
    tclientdataset *runanswer(const QString &sql);
    void refreshforfind();

    enum class twriter { update, load, insert };
    void writefields(twriter writer, QStringList *errlist);
    void setjobnumcolumn();
    void duplicatestep(bool &insertdone, QStringList &errlist);
    qint64 nextautonum(bool forcemaximum);
    bool applypending(QString &message, int &failures);
    void cancelpending();

    std::unique_ptr<QVLDatasetdefn> m_ownedsqlds;
    bool m_done = false;
};
