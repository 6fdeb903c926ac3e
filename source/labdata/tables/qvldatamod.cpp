/*
 * Connects the laboratory's order database and keeps together the datasets, wrappers and table
 * objects that work on it. initialisesql drives the start: it reads the configuration file, picks
 * one of two connection stacks by UsingZeos, builds the first orders query and opens the tables.
 * Once the orders and settings datasets are active, Setcdsetc wires the table objects to them. The
 * after-open handlers record which columns a query returned. The objects are owned here but handed
 * to each other as plain pointers, so DataModuleDestroy releases them in a fixed order.
 */
#include "labdata/tables/qvldatamod.h"

#include "labdata/tables/labtables.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/jar/sqlscript.h"
#include "labdata/tables/dbjar.h"
#include "labdata/tables/qvldatamodtext.h"
#include "platform/clock.h"
#include "platform/filelookup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

TQVLDataModule *QVLDataModule = nullptr;

using namespace qvldatamodtext;

// Copies the provider's present values into the dataset, so a later change to updatemode or
// retainserverorder reaches it only at the next bind. The provider's other switches are not passed
// on here.
void tqvlprovider::bind(tclientdataset &cds) const
{
    cds.source = dataset;
    cds.updatemode = updatemode;
    cds.retainserverorder = retainserverorder;
}

QString tsqlconnectionsettings::param(const QString &name) const
{
    // Searched from the back, so a line added later overrides an earlier one: with "hostname=a"
    // and then "hostname=b" the answer is "b". Only the first equals sign splits the line, so a
    // value may itself contain one.
    for (auto it = params.crbegin(); it != params.crend(); ++it) {
        const int eq = it->indexOf(QLatin1Char('='));
        if (eq >= 0 && it->left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            return it->mid(eq + 1);
        }
    }
    return {};
}

TQVLDataModule::TQVLDataModule()
{
    // The components as the module's resource sets them up; no credentials: those come only from the
    // laboratory's configuration.
    SQLConnection1 = std::make_unique<tdbconnection>(tdbstack::dbexpress, tdbdriver::mysql);
    SQLConnection1settings.drivername = QStringLiteral("MYSQL");
    SQLConnection1settings.params = {
        QStringLiteral("drivername=MYSQL"),     QStringLiteral("blobsize=-1"),
        QStringLiteral("database=quarendeldb"), QStringLiteral("hostname=localhost"),
        QStringLiteral("localecode=0000"),      QStringLiteral("password="),
        QStringLiteral("user_name=root"),       QStringLiteral("compressed=False"),
        QStringLiteral("encrypted=False")};
    ZConnection1 = std::make_unique<tdbconnection>(tdbstack::zeos, tdbdriver::mysql);

    // Each source dataset keeps a plain pointer to its connection, which is why both connections
    // are made before this point and released after the datasets.
    const auto query = [](tdbconnection *c, const char *name, const char *sql) {
        auto q = std::make_unique<tsourcedataset>(c);
        q->name = QString::fromLatin1(name);
        q->setsql(QString::fromLatin1(sql));
        return q;
    };
    // The condition 1>1 is never true, so this statement brings the columns of the orders table
    // without a single row.
    SQLQuarendeldb = query(SQLConnection1.get(), "SQLQuarendeldb", "SELECT * FROM `orders` WHERE 1>1");
    SQLSettingsdb = query(SQLConnection1.get(), "SQLSettingsdb", "SELECT * FROM `settings`");
    SQLJobsdb = query(SQLConnection1.get(), "SQLJobsdb", "SELECT * FROM `jobs`");
    SQLTraydb = query(SQLConnection1.get(), "SQLTraydb", "SELECT * FROM `tray`");
    SQLTracedb = query(SQLConnection1.get(), "SQLTracedb", "SELECT * FROM `trace` LIMIT 1");
    // The second stack's queries start without a statement.
    ZQQuarendeldb = query(ZConnection1.get(), "ZQQuarendeldb", "");
    ZQSettingsdb = query(ZConnection1.get(), "ZQSettingsdb", "");
    ZQJobsdb = query(ZConnection1.get(), "ZQJobsdb", "");
    ZQTraydb = query(ZConnection1.get(), "ZQTraydb", "");
    ZQTraceDb = query(ZConnection1.get(), "ZQTraceDb", "");

    const auto provider = [](const char *name, tsourcedataset *dataset, bool fieldproperties,
                             bool autorefresh) {
        auto p = std::make_unique<tqvlprovider>();
        p->name = QString::fromLatin1(name);
        p->dataset = dataset;
        p->fieldproperties = fieldproperties;
        p->multirecordupdates = true;
        p->autorefresh = autorefresh;
        p->quotecharacter = true;
        return p;
    };
    dspQuarendel = provider("dspQuarendel", SQLQuarendeldb.get(), true, true);
    dspSettings = provider("dspSettings", SQLSettingsdb.get(), false, false);
    dspJobs = provider("dspJobs", SQLJobsdb.get(), false, true);
    dspTray = provider("dspTray", SQLTraydb.get(), false, true);
    dspTrace = provider("dspTrace", SQLTracedb.get(), false, true);

    const auto clientdataset = [](const char *name) {
        auto c = std::make_unique<tclientdataset>();
        c->name = QString::fromLatin1(name);
        return c;
    };
    cdsQuarendel = clientdataset("cdsQuarendel");
    cdsSettings = clientdataset("cdsSettings");
    cdsJobs = clientdataset("cdsJobs");
    cdsTray = clientdataset("cdsTray");
    cdsTrace = clientdataset("cdsTrace");
    // Needs the connections, datasets and providers made above, and comes before DataModuleCreate
    // sets the starting state.
    wireerrorevents();

    DataModuleCreate();
}

TQVLDataModule::~TQVLDataModule()
{
    DataModuleDestroy();
    // Another module may have taken over the global pointer by now; it is cleared only when it
    // still points here.
    if (QVLDataModule == this) {
        QVLDataModule = nullptr;
    }
}

// Puts every state field back to its start value and makes five fresh wrappers. The table objects
// are not made here: initialisesql and Setcdsetc make them once they know the configuration and
// which tables exist.
void TQVLDataModule::DataModuleCreate()
{
    sqlerrorlist.clear();
    TableNameslist.clear();
    Drivername.clear();
    Libraryname.clear();
    vendorlib.clear();
    DatabaseConnection.clear();
    Databasename.clear();
    DBUsername.clear();
    DBUserpassword.clear();
    DBHost.clear();
    RestoreSQL.clear();
    ForceDatabasename.clear();
    ForceHostName.clear();
    ForceUserName.clear();
    ForceUserPassword.clear();
    ForceIniname.clear();
    ArchiveName.clear();
    setdbconnected(false);
    sqlinitialised = false;
    UseJobsTable = false;
    UseTrayTable = false;
    UseTraceTable = false;
    OrderIdBasedonentereddate = false;
    UsingUTF = false;
    Simulatefailure = false;
    closingdown = false;
    fConnectionOnly = false;
    Uselogging = true;
    QVLOrderds = std::make_unique<QVLDatasetdefn>();
    QVLSettingds = std::make_unique<QVLDatasetdefn>();
    QVLJobsds = std::make_unique<QVLDatasetdefn>();
    QVLTrayds = std::make_unique<QVLDatasetdefn>();
    QVLTraceds = std::make_unique<QVLDatasetdefn>();
}

// Can be called more than once: closingdown lets only the first call do the work. It also runs
// from the destructor, where an exception that got out would end the program, hence the catch for
// everything.
void TQVLDataModule::DataModuleDestroy()
{
    if (closingdown) {
        return;
    }
    // Set before dbconnected is asked below. With the flag up that method only returns its stored
    // state, where it would otherwise try to open a connection in the middle of the shut-down.
    closingdown = true;
    try {
        if (dbconnected()) {
            closesql();
        }
        // A connection left open by a failed initialisation goes too.
        CloseSQLConnection();
        // The table objects go before the wrappers and copies they work through (their own shut-down
        // still sends what they hold).
        DBOrder.reset();
        DBSetting.reset();
        DBJobs.reset();
        DBTray.reset();
        DBTrace.reset();
        Joblistjobs.reset();
        QVLOrderds.reset();
        QVLSettingds.reset();
        QVLJobsds.reset();
        QVLTrayds.reset();
        QVLTraceds.reset();
        // The client datasets go before the providers, and these before the source datasets,
        // because bind and the constructor gave each of them a plain pointer to the next one down.
        for (auto *c : {&cdsQuarendel, &cdsSettings, &cdsJobs, &cdsTray, &cdsTrace}) {
            c->reset();
        }
        for (auto *p : {&dspQuarendel, &dspSettings, &dspJobs, &dspTray, &dspTrace}) {
            p->reset();
        }
        for (auto *q : {&SQLQuarendeldb, &SQLSettingsdb, &SQLJobsdb, &SQLTraydb, &SQLTracedb, &ZQQuarendeldb,
                        &ZQSettingsdb, &ZQJobsdb, &ZQTraydb, &ZQTraceDb}) {
            q->reset();
        }
        // Last of all, since the source datasets released just above were built on these
        // connections.
        SQLConnection1.reset();
        ZConnection1.reset();
    } catch (...) {
        // Closing down goes on whatever failed.
    }
    LastWins = false;
}

// ---- Connection state --------------------------------------------------------------------------------

bool TQVLDataModule::dbconnected()
{
    // While unconnected, asking for the state also tries to connect. Each such call counts, and
    // only the first four after a reset open a connection; from the fifth on the answer is simply
    // false, so a dead server does not hold up every caller. A successful open returns true but
    // leaves fDBConnected to setdbconnected.
    if (fDBConnected || closingdown) {
        return fDBConnected;
    }
    ++dbconnecttries;
    if (dbconnecttries < 5) {
        CloseSQLConnection();
        if (OpenSQLConnection()) {
            return true;
        }
    }
    return false;
}

void TQVLDataModule::setdbconnected(bool value)
{
    fDBConnected = value;
    // A good connection gives the retry allowance back; setting false leaves the count as it is,
    // so repeated failures still run into the limit.
    if (value) {
        dbconnecttries = 0;
    }
}

bool TQVLDataModule::OpenSQLConnection()
{
    tdbconnection *c = UsingZeos ? ZConnection1.get() : SQLConnection1.get();
    if (!c) {
        return false;
    }
    // Both ways leave their error text on the connection object c, so one log line serves either
    // stack.
    const bool ok = UsingZeos ? c->connect() : connectsqlconnection();
    if (!ok) {
        sessionlog(QStringLiteral("Cannot open SQL connection:") + c->lasterror());
    }
    return ok;
}

void TQVLDataModule::CloseSQLConnection()
{
    // Closes both stacks whatever UsingZeos says, because that switch may have changed since a
    // connection was opened.
    for (tdbconnection *c : {SQLConnection1.get(), ZConnection1.get()}) {
        if (c && c->connected()) {
            c->disconnect();
        }
    }
}

bool TQVLDataModule::SQLConnected() const
{
    const tdbconnection *c = UsingZeos ? ZConnection1.get() : SQLConnection1.get();
    return c && c->connected();
}

void TQVLDataModule::reporterror(const QString &S)
{
    sessionlog(S);
    sqlerrorlist << S;
}

// ---- Message lines -----------------------------------------------------------------------------------

void TQVLDataModule::report(QStringList *loglist, const QString &text)
{
    // Goes to three places: the session log and sqlerrorlist through reporterror, and the caller's
    // list when there is one. Plain progress messages are reported this way too, so an entry in
    // sqlerrorlist does not by itself mean a failure.
    reporterror(text);
    if (loglist) {
        loglist->append(text);
    }
}

void TQVLDataModule::logline(QStringList *loglist, const QString &text) const
{
    // Writes to the caller's list alone, with the time in front; without a list the line is
    // dropped.
    if (loglist) {
        loglist->append(userdatetimetext(platform::clock().now()) + QStringLiteral(" QVLDataMod:") + text);
    }
}

// ---- Initialisation ----------------------------------------------------------------------------------

QString TQVLDataModule::MakeSQLStr(bool fullmode) const
{
    // RestoreSQL replaces the whole statement and may already have its own conditions, so a caller
    // that wants to add a WHERE has to check for it first, as firstordersquery does for an
    // account.
    if (!RestoreSQL.isEmpty()) {
        return RestoreSQL;
    }
    if (fullmode) {
        return QStringLiteral("SELECT * ") + QStringLiteral(" FROM ") + Orderstablename;
    }
    return QStringLiteral("SELECT `AutoJobnum`, `OrderID`, `AccountNo`, `Reference`, `OrderStatus`") +
           QStringLiteral(", `EnteredDate`, `ReceivedDate`, `JobTray`") + QStringLiteral(" FROM ") +
           Orderstablename;
}

bool TQVLDataModule::UsingLivedb() const
{
    // An empty name counts as live. LiveDatabasename comes from the configuration before any
    // forced name is applied, so forcing a different database makes this false.
    return Databasename.isEmpty() || Databasename.compare(LiveDatabasename, Qt::CaseInsensitive) == 0;
}

QString TQVLDataModule::chooseconfigfile(const QString &folder) const
{
    // A forced file wins and is taken as it stands, without the folder. A program whose name
    // contains QVLLAB always uses Labconfig.data; others prefer Tellavarconfig.data, but only when
    // it exists.
    if (!ForceIniname.isEmpty()) {
        return ForceIniname;
    }
    if (getexename().contains(QLatin1String("QVLLAB"), Qt::CaseInsensitive)) {
        return folder + QStringLiteral("Labconfig.data");
    }
    const QString alternative = folder + QStringLiteral("Tellavarconfig.data");
    if (platform::fileExistsNoCase(alternative)) {
        return alternative;
    }
    return folder + QStringLiteral("Labconfig.data");
}

void TQVLDataModule::readconfiguration(const QString &filename, const QString &folder, QStringList *loglist)
{
    tdbjar jar;
    jar.open(QLatin1Char('A'), platform::findPath(filename));
    // indexset starts a new key with the section and indexadd appends the name, so the two calls
    // must stay in this order before each read.
    const auto key = [&jar](const QString &section, const QString &name, const QString &defvalue) {
        jar.indexset(section);
        jar.indexadd(name);
        return jar.readdata(defvalue);
    };
    const QString db = QStringLiteral("DATABASE");
    UsingZeos = key(db, QStringLiteral("ZEOS"), QStringLiteral("0")) == QLatin1String("1");
    DBPath = key(db, QStringLiteral("DATABASEPATH"), QString());
    SQLiteMemory = key(db, QStringLiteral("SQLITEMEMORY"), QStringLiteral("0")) == QLatin1String("1");
    Drivername = key(db, QStringLiteral("DRIVERNAME"), QStringLiteral("MYSQL"));
    DatabaseConnection = key(db, QStringLiteral("CONNECTION"), SQLConnection1settings.connectionname);
    Libraryname = key(db, QStringLiteral("LIBRARYNAME"), QStringLiteral("dbxmys.dll"));
    // The older name is 12 characters long and only that part is exchanged, so a folder in front
    // survives: "lib/dbxmys30.dll" becomes "lib/dbxmys.dll".
    const int old = Libraryname.indexOf(QLatin1String("dbxmys30.dll"), 0, Qt::CaseInsensitive);
    if (old >= 0) {
        Libraryname.replace(old, 12, QStringLiteral("dbxmys.dll"));
    }
    logline(loglist, QStringLiteral("Libraryname=") + Libraryname);
    vendorlib = key(db, QStringLiteral("VENDORLIB"), QStringLiteral("LIBMYSQL.dll"));
    logline(loglist, QStringLiteral("VendorLib=") + vendorlib);
    Portnum = strtointsafe(key(db, QStringLiteral("MYSQLPORT"), QStringLiteral("3306")));
    logline(loglist, QStringLiteral("portnum=") + QString::number(Portnum));
    preparelibrarypath(folder, loglist);

    Databasename = key(db, QStringLiteral("DATABASENAME"), QString());
    // Filled once and before ForceDatabasename is looked at. A later initialisation keeps the
    // first name, which is what UsingLivedb compares with.
    if (LiveDatabasename.isEmpty()) {
        LiveDatabasename = Databasename;
    }
    // The same rule holds for database, host, user and password: a Force value that is not empty
    // beats the configuration file.
    if (!ForceDatabasename.isEmpty()) {
        Databasename = ForceDatabasename;
    }
    DBHost = key(db, QStringLiteral("HOSTNAME"), QString());
    if (!ForceHostName.isEmpty()) {
        DBHost = ForceHostName;
    }
    DBUsername = key(db, QStringLiteral("USERNAME"), QString());
    if (!ForceUserName.isEmpty()) {
        DBUsername = ForceUserName;
    }
    m_paramsfile = key(db, QStringLiteral("PARAMSFILE"), QString());
    // A bare file name is taken to lie beside the configuration file; a name with either kind of
    // slash is left alone.
    if (!m_paramsfile.isEmpty() && !m_paramsfile.contains(QLatin1Char('/')) &&
        !m_paramsfile.contains(QLatin1Char('\\'))) {
        m_paramsfile =
            QFileInfo(platform::findPath(filename)).absolutePath() + QLatin1Char('/') + m_paramsfile;
    }
    DBUserpassword =
        resolveserverpassword(decryptfromhex(key(db, QStringLiteral("USERPASSWORD"), QString())));
    if (!ForceUserPassword.isEmpty()) {
        DBUserpassword = ForceUserPassword;
    }
    ArchiveHost = key(db, QStringLiteral("ARCHIVEHOST"), QString());
    // Only the exact text "1" turns this on; a missing entry reads as empty and leaves it off.
    LastWins = key(db, QStringLiteral("LASTWINS"), QString()) == QLatin1String("1");
    DBSocket = key(db, QStringLiteral("SOCKET"), QString());

    const QString q = QStringLiteral("Quarendel");
    m_providerupdatemode = key(q, QStringLiteral("ProviderUpdatemode"), QString());
    m_refreshmode = key(q, QStringLiteral("Refreshmode"), QStringLiteral("Auto"));
    m_resolvetodataset = key(q, QStringLiteral("Resolvetodataset"), QStringLiteral("Auto"));
    refreshonfindmode = key(q, QStringLiteral("Refreshonfind"), QStringLiteral("Auto"));
    SmallSearchlimit = strtointsafe(key(q, QStringLiteral("SmallSearchlimit"), QStringLiteral("200")));
    AdminSql = key(QStringLiteral("Database"), QStringLiteral("AdminSQL"), QString());
    Recordlimit =
        strtointsafe(key(QStringLiteral("Database"), QStringLiteral("Limit"), QStringLiteral("2000")));
    // One entry sets both flags: any number other than 0 bases order ids on the entered date and
    // also switches the tables to UTF.
    if (strtointsafe(key(QStringLiteral("orders"), QStringLiteral("UseEntered"), QStringLiteral("0"))) != 0) {
        OrderIdBasedonentereddate = true;
        UsingUTF = true;
    }
    m_connectionsection.clear();
    jar.readsection(QStringLiteral("Connection"), m_connectionsection);

    // These replace the constructor's statements, two of which would read their whole table. With
    // 1>1 an open brings the columns only.
    SQLJobsdb->setsql(QStringLiteral("Select * from jobs where 1>1"));
    SQLTraydb->setsql(QStringLiteral("Select * from tray where 1>1"));
    SQLTracedb->setsql(QStringLiteral("Select * from trace where 1>1"));
    jar.close();
}

// Turns the texts kept by readconfiguration into provider settings. It has to run before the
// orders dataset is bound, since bind copies updatemode. The update mode texts must match in
// letter case, while the true and false texts need not.
void TQVLDataModule::applyprovidersettings()
{
    if (m_providerupdatemode == QLatin1String("All")) {
        dspQuarendel->updatemode = tupdatemode::whereall;
    } else if (m_providerupdatemode == QLatin1String("Changed")) {
        dspQuarendel->updatemode = tupdatemode::wherechanged;
    } else {
        // Any other text, an empty one included, falls back to finding the row by its key alone.
        dspQuarendel->updatemode = tupdatemode::wherekeyonly;
    }
    if (m_refreshmode.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        dspQuarendel->autorefresh = true;
    } else if (m_refreshmode.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        dspQuarendel->autorefresh = false;
    } else {
        // "Auto" and unknown texts mean on here, but off for resolvetodataset below.
        dspQuarendel->autorefresh = true;
    }
    if (m_resolvetodataset.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        dspQuarendel->resolvetodataset = true;
    } else if (m_resolvetodataset.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        dspQuarendel->resolvetodataset = false;
    } else {
        dspQuarendel->resolvetodataset = false;
    }
}

// Chooses the statement that first fills the orders dataset. With an account it is RestoreSQL or a
// search on the start of the order id; without one it is AdminSql when configured, else a
// statement with an impossible condition. The text is only returned; initialisesql hands it to the
// wrapper.
QString TQVLDataModule::firstordersquery(const QString &useraccount, QStringList *loglist)
{
    if (!useraccount.isEmpty()) {
        // MakeSQLStr would return RestoreSQL as well, but the WHERE added below could then follow
        // a statement that already has one.
        if (!RestoreSQL.isEmpty()) {
            return RestoreSQL;
        }
        // The account comes from outside: quoted for the database in use.
        const bool sqlite = UsingSQLite || ZConnection1settings.protocol.startsWith(QLatin1String("sqlite"),
                                                                                    Qt::CaseInsensitive);
        bool special = false;
        // The account is padded to ten places before the wildcard is added, so "ABC" is searched
        // as ABC, seven blanks and a percent sign, and does not pick up orders of "ABCD". The
        // wildcard goes on after the escaping, or it would be escaped too and match only itself.
        const QString pattern = likeescaped(padrightblanks(useraccount, 10), special) + QLatin1Char('%');
        // SQLite reads a backslash inside a literal as an ordinary character while MySQL normally
        // reads it as an escape, so each needs its own way of quoting.
        const auto quoted = [&](const QString &text) {
            return sqlite && UsingZeos ? QLatin1Char('\'') + sqlquotes(text) + QLatin1Char('\'')
                                       : sqlliteraltext(text, QLatin1Char('\''));
        };
        QString sql = MakeSQLStr(false) + QStringLiteral(" WHERE `OrderID` LIKE ") + quoted(pattern);
        // The ESCAPE clause is needed only when likeescaped reports that it had to mark a
        // character.
        if (special) {
            sql += QStringLiteral(" ESCAPE ") + quoted(QStringLiteral("\\"));
        }
        // A limit of 0 means no limit at all.
        if (Recordlimit != 0) {
            sql += QStringLiteral(" LIMIT ") + QString::number(Recordlimit);
        }
        return sql;
    }
    if (!AdminSql.isEmpty()) {
        // The administrator's statement is used unchanged, without Recordlimit, and is written to
        // the logs first.
        report(loglist, AdminSql);
        return AdminSql;
    }
    return MakeSQLStr(false) + QStringLiteral(" where 1>1");
}

// Closes before binding, so the source and update mode change while the dataset is shut. A
// database error is not caught here; both callers in this class make the call inside a try.
void TQVLDataModule::opentable(tclientdataset &cds, tqvlprovider &provider)
{
    cds.close();
    provider.bind(cds);
    cds.open();
}

// Connects with the chosen stack and opens the tables. The connect step receives TableNameslist,
// which then decides whether the jobs, tray and trace tables are used. A database error is
// reported and not passed on, so the caller has to look at the datasets' active state to learn the
// outcome.
void TQVLDataModule::connectandopen(QStringList *loglist)
{
    try {
        const bool ok =
            UsingZeos ? zeosconnect(TableNameslist, loglist) : dbexpressconnect(TableNameslist, loglist);
        if (ok && OpenQuarendelTables() && DBOrder) {
            // Job numbers count as 64-bit only when AutoJobnum is the very first column and has
            // the large integer type; in any other layout the flag is false.
            const auto &fields = cdsQuarendel->fielddefs();
            DBOrder->Jobnum64 =
                !fields.isEmpty() &&
                fields[0].name.compare(QLatin1String("AutoJobnum"), Qt::CaseInsensitive) == 0 &&
                fields[0].type == tfieldtype::largeint;
        }
        // These three tables are optional in a laboratory's database, so each is opened only when
        // the list names it.
        UseJobsTable = TableNameslist.contains(QLatin1String("jobs"), Qt::CaseInsensitive);
        UseTrayTable = TableNameslist.contains(QLatin1String("tray"), Qt::CaseInsensitive);
        UseTraceTable = TableNameslist.contains(QLatin1String("trace"), Qt::CaseInsensitive);
        // The bare numbers in the log mark the step reached: the last one written shows how far a
        // failed start got. initialisesql goes on with 5 and then 20 to 26.
        logline(loglist, QStringLiteral("2"));
        if (UseJobsTable) {
            // Asks for a single job number, so that opening the table at the start does not fetch
            // all jobs.
            QVLJobsds->setsql(QStringLiteral("SELECT * FROM `jobs` WHERE `AutoJobnum` = '1'"));
            opentable(*cdsJobs, *dspJobs);
            if (cdsJobs->active() && !UsingZeos) {
                SQLJobsdbAfterOpen(*SQLJobsdb);
            }
            Lastjobsreloadtime = platform::clock().now();
        }
        logline(loglist, QStringLiteral("3"));
        QVLTrayds->setsql(QStringLiteral("SELECT * FROM `tray`"));
        if (UseTrayTable) {
            opentable(*cdsTray, *dspTray);
        }
        logline(loglist, QStringLiteral("4"));
        if (UseTraceTable) {
            opentable(*cdsTrace, *dspTrace);
        }
    } catch (const tdatabaseerror &e) {
        report(loglist,
               QStringLiteral("Error ") + e.message() + QStringLiteral(" connecting to the database"));
    }
}

// Borrows the orders dataset for the query, so the statement it held is remembered first and run
// again at the end. Without that last step the dataset would be left with a single NextNum column
// instead of orders.
void TQVLDataModule::lookupnextjobnumber()
{
    const QString remembered = QVLOrderds->currentsql();
    // Numbers from 99999999 upwards are left out of the maximum, so one of them cannot push the
    // next number beyond that range.
    RunSQLRequest(
        QStringLiteral("SELECT MAX(`Autojobnum`) AS `NextNum` FROM `orders` WHERE `autojobnum` < 99999999"));
    const int field = cdsQuarendel->active() ? cdsQuarendel->fieldindex(QStringLiteral("NextNum")) : -1;
    // A highest number of 4711 gives 4712, and an empty table gives 1. If the query failed, the
    // column is not found and Nextjobno keeps its value.
    if (field >= 0 && DBOrder) {
        // An empty table gives no maximum, read as 0.
        DBOrder->Nextjobno = cdsQuarendel->value(field).toLongLong() + 1;
    }
    RunSQLRequest(remembered);
}

// Runs the whole start once. It may be called again after a failure, because both the unconnected
// ending and the catch at the end take sqlinitialised back. Nothing is returned: callers learn the
// result from the connection state and the message list.
void TQVLDataModule::initialisesql(const QString &pFilesfolder, const QString &useraccount,
                                   QStringList *loglist)
{
    logline(loglist, QStringLiteral("SQL Init: ") + booltext(sqlinitialised));
    if (sqlinitialised) {
        return;
    }
    const QString folder = withfolderdelimiter(pFilesfolder);
    try {
        Logfilename.clear();
        const QString logs = folder + QStringLiteral("logs");
        // The file is named after the day of the month, for example db07.log on the 7th, so a name
        // comes round again the next month. If the folder cannot be made the name stays empty, and
        // the logging set-up further down is skipped.
        if (QDir().mkpath(platform::findPath(logs))) {
            Logfilename = platform::findPath(logs) + QStringLiteral("/db") + todayddmmyy().left(2) +
                          QStringLiteral(".log");
        }

        // Raised before the work starts, so that a nested call returns at the check above instead
        // of starting a second initialisation.
        sqlinitialised = true;
        UsingZeos = false;
        Orderstablename = QStringLiteral("`orders`");
        // Existing order and settings objects are kept on a repeated start, so pointers to them
        // stay valid; connectandopen already needs DBOrder for the width of the job number.
        if (!DBOrder) {
            DBOrder = std::make_unique<TDBorder>();
        }
        if (!DBSetting) {
            DBSetting = std::make_unique<TDBSetting>();
            DBSetting->init();
        }
        // The arguments are kept as given, without the added folder delimiter.
        ResetSQLFilesfolder = pFilesfolder;
        ResetSQLUserAccount = useraccount;
        setdbconnected(false);
        Alljobsmode = false;
        OrderIdBasedonentereddate = false;

        Configfilename = chooseconfigfile(folder);
        if (platform::fileExistsNoCase(Configfilename)) {
            readconfiguration(Configfilename, folder, loglist);
            NextNuminc = 1;
            logline(loglist, DatabaseConnection + QLatin1Char(':') + Databasename);
            NoDatabase = false;
            // Either a named connection or a database name is enough to try; only when both are
            // empty is there no database.
            if (!DatabaseConnection.isEmpty() || !Databasename.isEmpty()) {
                if (UsingZeos) {
                    setupzeos(loglist);
                } else {
                    setupdbexpress(loglist);
                }
                applyprovidersettings();
                logline(loglist, QStringLiteral("User=") + useraccount);
                // Must come before connectandopen, which opens the orders table with the statement
                // set here.
                QVLOrderds->setsql(firstordersquery(useraccount, loglist));
                JobHeadersread = true;
                JobheadersAccount = useraccount;
                JobDetailsread = false;
                InitialCommandtext = QVLOrderds->currentsql();
                connectandopen(loglist);
                // Connected means more than an open connection: the orders and the settings
                // datasets must both be active. The optional tables do not count.
                setdbconnected(cdsQuarendel->active() && cdsSettings->active());
                // Lies above the limit of 5, so dbconnected no longer opens connections by itself
                // after the start. It has to follow setdbconnected, which puts the count to 0 on
                // success.
                dbconnecttries = 99;
                logline(loglist, QStringLiteral("5"));
                if (!fDBConnected && OpenQuarendelTables()) {
                    report(loglist, QStringLiteral("Database is not connected ") + DatabaseConnection);
                    report(loglist, QStringLiteral("Database connection/name:") + DatabaseConnection +
                                        QLatin1Char(' ') + Databasename);
                    report(loglist, QStringLiteral("Driver name:") + Drivername);
                    report(loglist, QStringLiteral("Library name:") + Libraryname);
                    report(loglist, QStringLiteral("Vendor Library:") + vendorlib);
                    report(loglist, QStringLiteral("Config:") + Configfilename);
                    if (!UsingZeos) {
                        reportconnectionparams(loglist);
                    }
                }
            } else {
                setdbconnected(false);
                NoDatabase = true;
                report(loglist, QStringLiteral("There is no Database"));
            }
        } else {
            report(loglist, QStringLiteral("Missing ") + folder + QStringLiteral("Labconfig.data"));
            report(loglist, QStringLiteral("Using ") + SQLConnection1settings.connectionname +
                                QStringLiteral(" to connect to the database"));
            if (!SQLConnection1settings.connectionname.isEmpty()) {
                try {
                    opentable(*cdsQuarendel, *dspQuarendel);
                    opentable(*cdsSettings, *dspSettings);
                    UseJobsTable = TableNameslist.contains(QLatin1String("jobs"), Qt::CaseInsensitive);
                    UseTrayTable = TableNameslist.contains(QLatin1String("tray"), Qt::CaseInsensitive);
                    UseTraceTable = TableNameslist.contains(QLatin1String("trace"), Qt::CaseInsensitive);
                    if (UseJobsTable) {
                        opentable(*cdsJobs, *dspJobs);
                    }
                    if (UseTrayTable) {
                        opentable(*cdsTray, *dspTray);
                    }
                    if (UseTraceTable) {
                        opentable(*cdsTrace, *dspTrace);
                    }
                } catch (const tdatabaseerror &e) {
                    report(loglist, QStringLiteral("Error ") + e.message() +
                                        QStringLiteral(" connecting to the database"));
                }
            } else {
                report(loglist, QStringLiteral("A database is not configured"));
            }
        }

        logline(loglist, QStringLiteral("20"));
        if (fDBConnected) {
            Setcdsetc(loglist);
            if (!Logfilename.isEmpty()) {
                logline(loglist, QStringLiteral("21"));
                QVLOrderds->logname = Logfilename;
                // Setcdsetc switched order logging off while it wired the object; the configured
                // choice is applied only now, when the log file is known.
                DBOrder->logging = Uselogging;
                if (UseJobsTable) {
                    logline(loglist, QStringLiteral("22"));
                    QVLJobsds->logname = Logfilename;
                    if (DBJobs) {
                        DBJobs->logging = Uselogging;
                    }
                }
                logline(loglist, QStringLiteral("23"));
            }
        } else {
            report(loglist, QStringLiteral("Not Connected"));
            // Clears the early mark so that the next call tries again.
            sqlinitialised = false;
        }
        logline(loglist, QStringLiteral("24"));
        if (!UsingZeos) {
            SQLConnection1settings.keepconnection = true;
        }
        if (fDBConnected) {
            // Comes after Setcdsetc, since by then DBOrder, which receives the number, is tied to
            // the orders dataset.
            lookupnextjobnumber();
        }
        logline(loglist, QStringLiteral("25"));
        if (DBSetting) {
            DBSetting->pauseconnection();
        }
        logline(loglist, QStringLiteral("26"));
    } catch (const std::exception &e) {
        logline(loglist, QStringLiteral("Error in Initialise SQL:") + QString::fromStdString(e.what()));
        sqlinitialised = false;
    }
    Suppliersfound = false;
}

// Ties each table object to its client dataset and wrapper and hands it the configured modes.
// Order and settings objects are reused when they exist, while the jobs, tray and trace objects
// are made anew on each call, so pointers to the old ones must not be kept. initialisesql calls it
// only once connected.
void TQVLDataModule::Setcdsetc(QStringList *loglist)
{
    report(loglist, QStringLiteral("Set cds"));
    // Every table object, the trace table's included, takes the configured refresh-on-find mode.
    const auto refreshonfind = [this](auto &object) {
        if (refreshonfindmode.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            object.refreshonfind = true;
        } else if (refreshonfindmode.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            object.refreshonfind = false;
        }
    };
    if (!DBOrder) {
        DBOrder = std::make_unique<TDBorder>();
    }
    DBOrder->UTFTable = UsingUTF;
    DBOrder->UseEnteredasOrderid = OrderIdBasedonentereddate;
    refreshonfind(*DBOrder);
    report(loglist, QStringLiteral("Orderidbasedonentereddate=") + booltext(OrderIdBasedonentereddate));
    report(loglist, QStringLiteral("UTF=") + booltext(UsingUTF));
    DBOrder->logging = false;
    DBOrder->setclientdataset(cdsQuarendel.get(), QVLOrderds.get());
    DBOrder->databasename = Databasename;
    // New orders take their numbers from the settings table.
    DBOrder->findnextautonum = [this](const QString &account, const QString &reference, bool forcemaximum) {
        return findnextautonum(account, reference, forcemaximum);
    };
    DBOrder->PauseConnection();

    if (!DBSetting) {
        DBSetting = std::make_unique<TDBSetting>();
    }
    DBSetting->UTFTable = UsingUTF;
    DBSetting->setclientdataset(cdsSettings.get(), QVLSettingds.get());
    DBSetting->checkfields();
    // The laboratory settings are read through DBSetting, so it needs its dataset attached and its
    // fields checked beforehand.
    LabConfigrec.readsetting(DBSetting.get());

    if (UseJobsTable) {
        report(loglist, QStringLiteral("Jobs"));
        DBJobs = std::make_unique<TDBJobs>();
        DBJobs->UTFTable = UsingUTF;
        DBJobs->ReadAllmode = Alljobsmode;
        DBJobs->databasename = Databasename;
        refreshonfind(*DBJobs);
        DBJobs->setclientdataset(cdsJobs.get(), QVLJobsds.get());
    }
    if (UseTrayTable) {
        report(loglist, QStringLiteral("Tray"));
        DBTray = std::make_unique<TDBTray>();
        refreshonfind(*DBTray);
        DBTray->setclientdataset(cdsTray.get(), QVLTrayds.get());
    }
    if (UseTraceTable) {
        report(loglist, QStringLiteral("Trace"));
        DBTrace = std::make_unique<TDBTrace>();
        refreshonfind(*DBTrace);
        DBTrace->setclientdataset(cdsTrace.get(), QVLTraceds.get());
        // Its list loads make their look-up tables in the shared lab tables' database.
        DBTrace->lookupdatabase = [] { return labtables ? labtables->database : nullptr; };
    }
    report(loglist, QStringLiteral("Close sttcds"));
}

// ---- After-open handlers -----------------------------------------------------------------------------

namespace
{

// Pairs a column name with a pointer to the flag member it controls, so one loop can set every
// flag.
struct tordercolumn {
    const char *column;
    bool TDBorder::*flag;
};

// A new optional column needs its flag in TDBorder and a row here; setordercolumns then handles it
// without further change.
const tordercolumn ordercolumns[] = {
    {"JobTray", &TDBorder::jobtrayinsql},
    {"TrackData", &TDBorder::TrackDatainSQL},
    {"JobData", &TDBorder::JobDatainSQL},
    {"ReceivedDate", &TDBorder::Receiveddateinsql},
    {"TargetDays", &TDBorder::targetdaysinsql},
    {"TotalNett", &TDBorder::totalnettinsql},
    {"TotalList", &TDBorder::totallistinsql},
    {"TotalCost", &TDBorder::totalcostinsql},
    {"TotalPost", &TDBorder::totalpostinsql},
    {"SupplierCode", &TDBorder::suppliercodeinsql},
    {"SupplierStatus", &TDBorder::supplierstatusinsql},
    {"FrameStatus", &TDBorder::FrameStatusinsql},
    {"SupplierDelivery", &TDBorder::SupplierDeliveryinSQL},
    {"StockPicked", &TDBorder::StockPickedinSql},
    {"Attributes", &TDBorder::AttributesinSQL},
    {"Cancelled", &TDBorder::CancelledinSQL},
    {"Version", &TDBorder::VersioninSQL},
    {"Completed", &TDBorder::CompletedinSQL},
    {"LastActivity", &TDBorder::LastActivityinSQL},
};

// The columns of a query: from the client dataset it fed when that is open, else from the query.
QStringList columnsof(tclientdataset &cds, QVLDatasetdefn &wrapper)
{
    QStringList names;
    if (cds.active()) {
        for (const auto &f : cds.fielddefs()) {
            names << f.name;
        }
    } else {
        wrapper.Getfieldnames(names);
    }
    return names;
}

// Sets each flag to whether its column is in the list, so a narrower query also clears flags left
// by a wider one. The short column list of MakeSQLStr, for instance, leaves only JobTray and
// ReceivedDate true.
void setordercolumns(TDBorder &order, const QStringList &names, bool withcompleted)
{
    for (const auto &c : ordercolumns) {
        // The column is skipped, not cleared: its flag keeps the value it had before.
        if (!withcompleted && c.flag == &TDBorder::CompletedinSQL) {
            continue;
        }
        order.*c.flag = names.contains(QLatin1String(c.column), Qt::CaseInsensitive);
    }
}

} // namespace

void TQVLDataModule::runordersafteropen()
{
    // Passes the source dataset of the stack in use; without an installed handler nothing happens.
    if (m_ordersafteropen) {
        m_ordersafteropen(UsingZeos ? *ZQQuarendeldb : *SQLQuarendeldb);
    }
}

// Runs for the first stack after the orders query opens: it reads the server version, notes the
// columns present and finds out whether job numbers are unique. Without a DBOrder there is nowhere
// to keep the results, so it leaves at once.
void TQVLDataModule::SQLQuarendeldbAfterOpen(tsourcedataset &dataset)
{
    if (!DBOrder) {
        return;
    }
    DBProductversion = SQLConnection1->serverversion();
    DBProductname = QStringLiteral("MySQL");
    const QStringList parts = DBProductversion.split(QLatin1Char('.'));
    // A missing part counts as 0: "8.0.36" gives 8 and 0, and "5" gives 5 and 0.
    ver1 = parts.size() > 0 ? strtointsafe(parts[0]) : 0;
    ver2 = parts.size() > 1 ? strtointsafe(parts[1]) : 0;
    if (DBProductname.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0 &&
        (ver1 > 5 || (ver1 == 5 && ver2 > 0))) {
        for (auto *p :
             {dspQuarendel.get(), dspSettings.get(), dspJobs.get(), dspTray.get(), dspTrace.get()}) {
            p->retainserverorder = true;
        }
    }
    QVLOrderds->Checkindex();
    setordercolumns(*DBOrder, columnsof(*cdsQuarendel, *QVLOrderds), true);
    // The second column becomes part of the key used to find and update a row. The count keeps out
    // small results such as the single NextNum column, which has no second field to mark.
    if (cdsQuarendel->active() && cdsQuarendel->fieldcount() > 2) {
        cdsQuarendel->fielddef(1).providerflags |= pfinupdate | pfinwhere | pfinkey;
    }
    // The first index of the table, in the server's order, decides whether job numbers are unique.
    DBOrder->AutoJobnumisunique = false;
    tdbconnection *c = dataset.connection();
    const QString table = tclientdataset::tablefromsql(dataset.plainsql());
    if (c && c->connected() && !c->issqlite() && !table.isEmpty()) {
        QSqlQuery q(c->database());
        // A backtick inside the table name is doubled, as MySQL requires within a quoted name.
        // Only the first row of the answer is read, and Non_unique is 0 there for a unique index.
        if (q.exec(QStringLiteral("SHOW INDEX FROM `") +
                   QString(table).replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`')) &&
            q.next()) {
            DBOrder->AutoJobnumisunique = q.value(QStringLiteral("Non_unique")).toInt() == 0;
        }
    }
}

// The counterpart for the second stack. It keeps the server's order without asking for a version,
// and leaves both the Completed flag and AutoJobnumisunique as they were.
void TQVLDataModule::ZQQuarendeldbAfterOpen(tsourcedataset &)
{
    if (!DBOrder) {
        return;
    }
    for (auto *p : {dspQuarendel.get(), dspSettings.get(), dspJobs.get(), dspTray.get(), dspTrace.get()}) {
        p->retainserverorder = true;
    }
    setordercolumns(*DBOrder, columnsof(*cdsQuarendel, *QVLOrderds), false);
}

// Notes whether the jobs query returned the SFData column; it does nothing until Setcdsetc has
// made DBJobs.
void TQVLDataModule::SQLJobsdbAfterOpen(tsourcedataset &)
{
    if (!DBJobs) {
        return;
    }
    QVLJobsds->Checkindex();
    DBJobs->SFdatainsql =
        columnsof(*cdsJobs, *QVLJobsds).contains(QLatin1String("SFData"), Qt::CaseInsensitive);
}

// Does the same for the Comment column of the settings table, and needs DBSetting to exist.
void TQVLDataModule::SQLSettingsdbAfterOpen(tsourcedataset &)
{
    if (!DBSetting) {
        return;
    }
    QVLSettingds->Checkindex();
    DBSetting->CommentinSQL =
        columnsof(*cdsSettings, *QVLSettingds).contains(QLatin1String("Comment"), Qt::CaseInsensitive);
}
