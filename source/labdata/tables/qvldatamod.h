#pragma once
// The laboratory database's data module: the connection to the laboratory's MySQL/MariaDB (or SQLite)
// database through either database stack, the queries, providers and client datasets of the `orders`,
// `settings`, `jobs`, `tray` and `trace` tables, their query wrappers and the table objects that read
// and write them. The hosting application creates it once and keeps it in QVLDataModule.
//
// initialisesql turns a fresh module into a connected one from the laboratory configuration file
// ("Labconfig.data" in the files folder). Nothing here raises to the caller: failures become report
// lines (reporterror: session log and sqlerrorlist, and the caller's log list) and state. Only the test
// switch Simulatefailure raises tdatabaseerror from connectcdsQuarendel.

#include "labdata/jar/clientdataset.h"
#include "labdata/jar/dbconnection.h"
#include "labdata/tables/labconfigrec.h"
#include "labdata/tables/qvldataset.h"
#include "labdata/tables/qvlsetting.h"
#include "labdata/tables/tableobjects.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class tMysqlJardatabase;
class tlookuplist;

// A database error raised to the caller (only the simulated connection failure).
class tdatabaseerror : public std::runtime_error
{
public:
    explicit tdatabaseerror(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A provider: the query a client dataset loads from and how its changes are resolved.
struct tqvlprovider {
    QString name;
    tsourcedataset *dataset = nullptr;
    tupdatemode updatemode = tupdatemode::wherekeyonly;
    bool fieldproperties = false;
    bool multirecordupdates = false;
    bool autorefresh = false;
    bool quotecharacter = false;
    bool resolvetodataset = false;
    bool retainserverorder = false;
    // Hands dataset and resolving settings to the client dataset it feeds.
    void bind(tclientdataset &cds) const;
};

// The dbExpress connection's settings: a named connection or parameter lines "name=value".
struct tsqlconnectionsettings {
    QString connectionname;
    QString drivername;
    QString libraryname;
    QString vendorlib;
    bool loginprompt = false;
    bool keepconnection = false;
    QStringList params;
    // The value of the last line of that name (letter case ignored, as the driver reads them); empty when
    // there is none.
    QString param(const QString &name) const;
};

// The Zeos connection's settings.
struct tzeosconnectionsettings {
    QString hostname;
    int port = 0;
    QString database;
    QString user;
    QString password;
    QString protocol;
    QString librarylocation;
    QStringList properties;
};

class tQVLDatadefn; // the order engine

// One row of the `jobs` table as the job lists and the import read and write it.
struct tjoblistrec {
    qint64 AutoJobnum = 0;
    QString OrderId;
    QString JobData;
    QString TrackData;
    QString PriceData;
    QString CommentData;
    QString SFData;
};

// What the job lists and the import need of the jobs table: its current record, reading one order's
// job, adding and updating it and sending the changes. The module makes one over its jobs copy when it
// is given none.
class tjoblistjobs
{
public:
    virtual ~tjoblistjobs() = default;
    tjoblistrec jobsrec;
    void cleardbjobs() { jobsrec = tjoblistrec(); }
    // Loads the job of one order and reads it into jobsrec; false when the order has none.
    virtual bool readjobdataviaSQL(const QString &orderid) = 0;
    // Inserts jobsrec under the number.
    virtual void addrecord(qint64 jobnum) = 0;
    // Writes jobsrec into the job last read.
    virtual void updaterecord() = 0;
    // Sends the pending changes; false when the server refused any (they are then dropped).
    virtual bool flush() = 0;
};

class TQVLDataModule
{
public:
    TQVLDataModule();
    ~TQVLDataModule();
    TQVLDataModule(const TQVLDataModule &) = delete;
    TQVLDataModule &operator=(const TQVLDataModule &) = delete;

    // ---- Components ---------------------------------------------------------------------------------
    std::unique_ptr<tdbconnection> SQLConnection1;
    tsqlconnectionsettings SQLConnection1settings;
    std::unique_ptr<tdbconnection> ZConnection1;
    tzeosconnectionsettings ZConnection1settings;
    std::unique_ptr<tsourcedataset> SQLQuarendeldb, SQLSettingsdb, SQLJobsdb, SQLTraydb, SQLTracedb;
    std::unique_ptr<tsourcedataset> ZQQuarendeldb, ZQSettingsdb, ZQJobsdb, ZQTraydb, ZQTraceDb;
    std::unique_ptr<tqvlprovider> dspQuarendel, dspSettings, dspJobs, dspTray, dspTrace;
    std::unique_ptr<tclientdataset> cdsQuarendel, cdsSettings, cdsJobs, cdsTray, cdsTrace;

    // ---- Fields -------------------------------------------------------------------------------------
    QString InitialCommandtext;
    bool Alljobsmode = false;
    QString refreshonfindmode;
    int dbconnecttries = 0;
    bool closingdown = false;
    bool Simulatefailure = false;
    bool UsingUTF = false;
    QString Drivername, Libraryname, vendorlib, DatabaseConnection;
    int Portnum = 0;
    bool fConnectionOnly = false;
    bool NoDatabase = false;
    bool fDBConnected = false;
    std::unique_ptr<TDBorder> DBOrder;
    std::unique_ptr<TDBJobs> DBJobs;
    std::unique_ptr<TDBTray> DBTray;
    std::unique_ptr<TDBSetting> DBSetting;
    std::unique_ptr<TDBTrace> DBTrace;
    std::unique_ptr<QVLDatasetdefn> QVLOrderds, QVLJobsds, QVLTrayds, QVLSettingds, QVLTraceds;
    int Recordlimit = 0;
    QString AdminSql;
    QString ForceDatabasename, ForceHostName, ForceUserName, ForceUserPassword, ForceIniname;
    QString ArchiveName;
    QString LiveDatabasename;
    QString ArchiveHost;
    QString Databasename, DBHost, DBUsername, DBUserpassword;
    // A socket file used instead of host and port ([DATABASE] SOCKET, as the jar layer reads it).
    QString DBSocket;
    QString DBProductversion, DBProductname;
    int ver1 = 0, ver2 = 0;
    QStringList sqlerrorlist;
    bool sqlinitialised = false;
    QStringList TableNameslist;
    bool UseJobsTable = false, UseTrayTable = false, UseTraceTable = false;
    // The laboratory's identity and invoicing settings, read from the settings table on connecting.
    tlabconfigrec LabConfigrec;
    bool JobDetailsread = false, JobHeadersread = false;
    QString JobheadersAccount;
    QString ResetSQLFilesfolder, ResetSQLUserAccount;
    bool OrderIdBasedonentereddate = false;
    bool UsingZeos = false, UsingSQLite = false, SQLiteMemory = false;
    QDateTime DBTime;
    QString DBPath;
    QString Orderstablename;
    QString RestoreSQL;
    int SmallSearchlimit = 0;
    int NextNuminc = 0;
    QDateTime Lastorderreloadtime, Lastjobsreloadtime;
    bool Uselogging = true;
    bool LastWins = false;
    bool RunSQLSuccess = false;
    bool Suppliersfound = false;
    std::unique_ptr<QStringList> Suppliersused;
    // The configuration file the last initialisation read, and the daily log file it chose.
    QString Configfilename;
    QString Logfilename;

    // ---- Properties ---------------------------------------------------------------------------------
    // Reading makes a bounded reconnect attempt while the stored flag is false.
    bool dbconnected();
    void setdbconnected(bool value);
    bool OpenQuarendelTables() const { return !fConnectionOnly; }
    void setOpenQuarendelTables(bool value) { fConnectionOnly = !value; }

    // ---- Creation and initialisation ----------------------------------------------------------------
    void DataModuleCreate();
    void DataModuleDestroy();
    void initialisesql(const QString &pFilesfolder, const QString &useraccount, QStringList *loglist);
    void Setcdsetc(QStringList *loglist);
    bool UsingLivedb() const;
    // The orders query: RestoreSQL when set, else every column (fullmode) or the header columns.
    QString MakeSQLStr(bool fullmode) const;

    // ---- After-open handlers ------------------------------------------------------------------------
    void SQLQuarendeldbAfterOpen(tsourcedataset &dataset);
    void ZQQuarendeldbAfterOpen(tsourcedataset &dataset);
    void SQLJobsdbAfterOpen(tsourcedataset &dataset);
    void SQLSettingsdbAfterOpen(tsourcedataset &dataset);

    // ---- Stack connection ---------------------------------------------------------------------------
    bool connectcdsQuarendel(QStringList *loglist);
    bool connectcdsSettings();

    // ---- Connection state, restore, SQL runs --------------------------------------------------------
    void reporterror(const QString &S);
    bool OpenSQLConnection();
    void CloseSQLConnection();
    bool SQLConnected() const;
    void closesql();
    // dbconnected, or fewer than 5 reconnect attempts counted so far.
    bool canconnect();
    void Checkconnection();
    void ResetSQL();
    // Up to three re-initialisations when the connection is down; true when connected afterwards.
    bool RestoreConnection();
    bool DropConnection();
    void closecds();
    bool opencds();
    void Reload();
    // Opens a SELECT as the orders client dataset; the elapsed seconds.
    double RunSQLRequest(const QString &SQL);
    // Runs statements separated by ";" (no rows); the elapsed seconds.
    double ExecSQLRequest(const QString &SQL, bool RestoreSQLAfterwards);
    // The server's time; raises tdatabaseerror when the query fails.
    QDateTime GetDBTime();
    // Sets the computer's clock from DBTime (plus a tenth of a day) through setlocaltime.
    void Synctime();

    // ---- Job numbers, job lists and import ----------------------------------------------------------
    // The next job number, kept as the setting "NextNum"; rebuilt from the highest number in `orders`
    // when the setting is missing or forcemaximum is set (1 when there is none).
    qint64 findnextautonum(const QString &puserAccount, const QString &pJobReference, bool forcemaximum);
    // Stores x as "NextNum"; always true.
    bool Updatenextautonum(int x);
    // The highest job number + 1 (0 on failure), the number itself stored as "NextNum"; the orders copy
    // is left on the maximum's query. days and bound do not change the query.
    qint64 GetMax(int days, qint64 bound);
    // The first job number entered on the first day and the last one on the last day ("DDMMYY"); 0 for
    // a day without orders. The result text is empty.
    QString FindOrdernumberrange(const QString &fromddmmyy, const QString &toddmmyy, int &startno,
                                 int &endno);
    // Fills Suppliersused with the supplier codes in use ("Not Specified" for none), once.
    void findsuppliers();
    // Appends the current order's and job's block to a job list.
    void Addcurrentjobtojoblist(QStringList &joblist);
    // Reads a job list's blocks into the current order and job records (the last block stays).
    void ReadImportfile(QStringList &joblist);
    // Adds the jobs of a job-list file to the orders and jobs tables; orders and jobs that exist are
    // updated only when allowupdate.
    void ReadfromImportfile(const QString &Importfilename, bool allowupdate);
    bool AddEnteredIndex() { return false; }
    // The jobs access of the job lists: the one given, else one over the module's jobs copy.
    tjoblistjobs &joblistjobs();
    std::unique_ptr<tjoblistjobs> Joblistjobs;

    // ---- Order selections -----------------------------------------------------------------------------
    // Each replaces the rows of cdsQuarendel (the related-row readers those of the jobs or trace copy)
    // and sets the flags below; nothing is raised. Caller text reaches the statement only as quoted,
    // escaped literals (numbers as numbers); long key lists go through a look-up table. Selections with
    // a text result return an empty text.
    QString ReadAlljobs(int aLimit);
    QString Readjobheaders(const QString &useraccount);
    QString Readjobsforaccount(const QString &useraccount);
    QString Readrecentordersforaccount(const QString &UserAccount, int days, bool selectall);
    QString ReadReferences(const QString &useraccount, const QStringList &referencelist);
    QString ReadjobheadersforAccounts(const QStringList &Accountlist);
    QString ReadOrders(const QStringList &orderidlist);
    QString ReadJobnums(const QStringList &Jobnumslist);
    QString ReadCurrentOrders();
    QString ReadCurrentOrdersPastStatus(int JobStatus);
    QString ReadCurrentOrderstatus();
    QString ReadCurrentOrdersinatray(int Maxlength);
    QString ReadRecentOrders(int days);
    QString ReadOrdersenteredonaday(const QString &addmmyy, int alimit);
    QString ReadCompletedOrders(bool fullmode, const QString &enddate, int xdays,
                                const QStringList &cusnolist, const QString &filterstr);
    QString ReadCancelledOrders(bool fullmode, const QString &enddate, int xdays,
                                const QStringList &cusnolist);
    void ReadFirstJob();
    void Readfirstjob(const QString &useraccount);
    void Readfirstjob(const QString &useraccount, int alimit);
    void Readfirstjob(const QString &useraccount, const QString &afterdate);
    void Readfirstjobafter(const QString &useraccount, qint64 firstjobnum);
    bool Readjob(const QString &Jobid, const QString &asource);
    bool ReadJobnum(const QString &Jobnum);
    QString readordersinatray();
    QString ReadOrdersandJobs(const QString &sqlstr, const QString &userstr);
    QString Readrelevantorders(const QString &fromyymmdd, const QString &toyymmdd, const QString &UserAccount,
                               const QString &Userstr);
    QString ReadCompletedordersandjobs(const QString &ayymmdd, const QString &UserAccount,
                                       const QString &CurrentOrderId, const QString &Userstr);
    bool ReadOrdersandJobsfromalist(QStringList &olist, const QString &userstr);
    bool ReadOrdersandJobsByJobNumFromalist(QStringList &olist, const QString &userstr);
    bool ReadOrderIDsandJobsfromalist(QStringList &olist, const QString &userstr);
    QString Readjobsforloadedorders(const QString &userstr, bool usejobnum);
    QString Readjobnumbersforloadedorders(const QString &userstr);
    QString Readtracesforloadedorders(const QString &userstr);
    QString Readtracesfortoday(const QString &userstr);
    // A text as a quoted literal of the connection's dialect (escaped for MySQL).
    QString sqlliteral(const QString &text) const;
    // Where the selections make their look-up tables (dropped again once the rows are loaded); unset:
    // the shared lab tables' database.
    std::function<tMysqlJardatabase *()> Lookupdatabase;

private:
    struct tselection;
    void runselection(const QString &sql, const tselection &how);
    void firstjobselection(const QString &sql, bool anyopen);
    // The look-up table for keys; null (reported with the tag) when it could not be made.
    std::unique_ptr<tlookuplist> makeselectionlookup(const QStringList &keys, const QString &userid,
                                                     bool integers, const QString &tag);
    QString readrelated(const QString &userstr, int kind);

public:
    // ---- Error events of the client datasets and the orders provider ---------------------------------
    // A refused post, edit or delete fails in any case (the copy stays as it was).
    void cdsJobsPostError(tclientdataset &dataset, const QString &message);
    void cdsQuarendelDeleteError(tclientdataset &dataset, const QString &message);
    void cdsQuarendelEditError(tclientdataset &dataset, const QString &message);
    void cdsQuarendelPostError(tclientdataset &dataset, const QString &message);
    void cdsQuarendelNewRecord(tclientdataset &dataset);
    void cdsJobsReconcileError(tclientdataset &dataset, const QString &message, int code, tupdatekind kind,
                               treconcileaction &action);
    void cdsQuarendelReconcileError(tclientdataset &dataset, const QString &message, int code,
                                    tupdatekind kind, treconcileaction &action);
    void dspQuarendelUpdateError(tclientdataset &dataset, const QString &message, int code, tupdatekind kind);
    // Cancels the orders copy's pending updates when a reconcile error asked for it while they were
    // being sent (they cannot be cancelled from inside the send).
    void cancelrefusedorderupdates();

    // The user's choice of action for a change the server refused; without one the action stays.
    std::function<treconcileaction(const QString &message, tupdatekind kind, treconcileaction action)>
        reconcilechoice;
    // Sets the computer's local clock; false when the system refused. Not set: nothing is changed.
    std::function<bool(const QDateTime &local)> setlocaltime;
    // The row the last counted duplicate post error was about (job number and order id).
    bool cdsQuarendel_Datasetinerror = false;
    QString DatasetinerrorJobnum, DatasetinerrorOrderid;

private:
    void report(QStringList *loglist, const QString &text);
    void logline(QStringList *loglist, const QString &text) const;
    QString chooseconfigfile(const QString &folder) const;
    void readconfiguration(const QString &filename, const QString &folder, QStringList *loglist);
    void applyprovidersettings();
    QString firstordersquery(const QString &useraccount, QStringList *loglist);
    void connectandopen(QStringList *loglist);
    void opentable(tclientdataset &cds, tqvlprovider &provider);
    void lookupnextjobnumber();
    void wireerrorevents();
    // Sends the orders copy's pending changes before it is closed; false (reported) when they stay.
    bool sendpendingorders(const QString &what);
    void connecttables();
    bool reinitialise();

    // Stack set-up and connection.
    void preparelibrarypath(const QString &filesfolder, QStringList *loglist);
    QString hostfromdatabasename() const;
    void setupzeos(QStringList *loglist);
    void setupdbexpress(QStringList *loglist);
    void setconnectionparam(const QString &name, const QString &value, QStringList *loglist);
    void bindwrappers(bool zeos);
    bool zeosconnect(QStringList &tablenames, QStringList *loglist);
    bool dbexpressconnect(QStringList &tablenames, QStringList *loglist);
    bool connectsqlconnection();
    void reportconnectionparams(QStringList *loglist);
    void runordersafteropen();
    QStringList readparamsfile() const;

    // Settings read from the configuration file for the stack set-up.
    QString m_paramsfile;
    QStringList m_connectionsection;
    QString m_providerupdatemode, m_refreshmode, m_resolvetodataset;
    // The after-open handler the stack set-up attached to the orders query.
    std::function<void(tsourcedataset &)> m_ordersafteropen;
    QString m_zeoslasterror;
    bool m_cancelorderupdates = false;
};

// The module of the hosting application; null until it creates one.
extern TQVLDataModule *QVLDataModule;

// A text for a LIKE pattern in which "_", "%" and "\\" match only themselves: each is escaped by "\\".
// special is set when anything was escaped: the condition then needs an ESCAPE clause naming "\\".
QString likeescaped(const QString &text, bool &special);

// The module's own order engine; null until makemoduledatadefn makes it. It lives until the program
// ends.
extern tQVLDatadefn *moduledatadefn;
// Makes the order engine with its product data's files and log folders and prepares it (user and
// laboratory data, the laboratory configuration, a clear order). The order engine installs it.
using tmoduledatadefnmaker =
    std::function<tQVLDatadefn *(const QString &filesfolder, const QString &logfolder)>;
void setmoduledatadefnmaker(tmoduledatadefnmaker maker);
// Makes moduledatadefn once: the program's files folder, and its "logs" folder (made when missing, the
// files folder itself when it cannot be).
void makemoduledatadefn();
