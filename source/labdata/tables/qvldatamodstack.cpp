// The data module's two database stacks: the search path for the client library, each stack's
// connection values and bindings, connecting, listing the tables and opening the orders and settings
// client datasets, and the lines written after a failed connection.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/textroutines.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvldatamodtext.h"
#include "platform/clock.h"
#include "platform/filelookup.h"

#include <QDir>
#include <QSqlDatabase>

using namespace qvldatamodtext;

namespace
{

// Matches by prefix, ignoring case: "sqlite-3" gives sqlite, "MariaDB-10" gives mysql. Anything
// else, such as "postgresql", also returns mysql but with *known false, so a caller must look at
// known before relying on the driver. The pointer is written without a test and must not be null.
tdbdriver driverofprotocol(const QString &protocol, bool *known)
{
    *known = true;
    if (protocol.startsWith(QLatin1String("sqlite"), Qt::CaseInsensitive)) {
        return tdbdriver::sqlite;
    }
    *known = protocol.startsWith(QLatin1String("mysql"), Qt::CaseInsensitive) ||
             protocol.startsWith(QLatin1String("mariadb"), Qt::CaseInsensitive);
    return tdbdriver::mysql;
}

} // namespace

// ---- Library search path -------------------------------------------------------------------------------

void TQVLDataModule::preparelibrarypath(const QString &filesfolder, QStringList *loglist)
{
    // The process search path uses this platform's list separator.
    const QString sep(QDir::listSeparator());
    const QString path = getenvvar(QStringLiteral("PATH"));
    const QString libraryfolder = folderpart(Libraryname);
    if (!libraryfolder.isEmpty()) {
        const QString d = removepathdelimiter(libraryfolder);
        // The separator is part of the search text so that a longer folder name does not count as
        // a match: "C:\lib;" is not found in "C:\lib2;".
        if (path.contains(d + sep)) {
            report(loglist,
                   QStringLiteral("Librarypath ") + libraryfolder + QStringLiteral(" in path:") + path);
        } else {
            report(loglist, QStringLiteral("Librarypath=") + d);
            report(loglist, path);
            // Put in front, so this folder is searched before the entries already there.
            setenvvar(QStringLiteral("PATH"), d + sep + path);
        }
        report(loglist, (platform::fileExistsNoCase(Libraryname) ? QStringLiteral("Detected ")
                                                                 : QStringLiteral("Missing ")) +
                            Libraryname);
        // A library name with its own folder settles the matter; filesfolder and the program's
        // folder are looked at only for a bare file name.
        return;
    }
    // The name is joined on directly, so filesfolder has to arrive with its trailing delimiter.
    // The program's folder is the fallback and is taken without a test; the check at the end
    // reports when the library is not there either.
    const QString folder = platform::fileExistsNoCase(filesfolder + Libraryname)
                               ? filesfolder
                               : withfolderdelimiter(getexefolder());
    // Looked for as an entry of the path, so a second initialisation does not add it again.
    const QString entry = removepathdelimiter(folder);
    // Two tests, both ignoring case: one for a whole entry without its delimiter, one for the
    // folder as written anywhere in the path, which also finds an entry that kept its trailing
    // delimiter.
    if (!path.split(sep).contains(entry, Qt::CaseInsensitive) &&
        !path.contains(folder, Qt::CaseInsensitive)) {
        setenvvar(QStringLiteral("PATH"), entry + sep + path);
    }
    if (!platform::fileExistsNoCase(folder + Libraryname)) {
        report(loglist, QStringLiteral("Missing ") + folder + Libraryname);
    }
}

// ---- Set-up ------------------------------------------------------------------------------------------

QString TQVLDataModule::hostfromdatabasename() const
{
    // An explicit host wins over the one in the database name. Both set-up methods store the
    // result in DBHost, so later calls end here.
    if (!DBHost.isEmpty()) {
        return DBHost;
    }
    QString host = folderpart(Databasename);
    // For "\\labsrv\orders", folderpart gives "\\labsrv\"; dropping the two leading backslashes
    // and the last one leaves "labsrv". A bare "orders" has no folder part and ends as localhost.
    if (host.startsWith(QLatin1String("\\\\"))) {
        host = host.mid(2);
    }
    if (host.endsWith(QLatin1Char('\\'))) {
        host.chop(1);
    }
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

// Returns the parameter lines in file order, without the blank ones. No file name or no such file
// gives an empty list, so callers can loop over the result without a test. The lines themselves
// are not trimmed.
QStringList TQVLDataModule::readparamsfile() const
{
    QStringList lines;
    if (m_paramsfile.isEmpty() || !platform::fileExistsNoCase(m_paramsfile)) {
        return lines;
    }
    readtextfiletolist(lines, platform::findPath(m_paramsfile));
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    return lines;
}

// Fills the Zeos settings, points the five providers at the Zeos queries, and makes a new
// connection object if the protocol calls for another driver. Nothing is connected here;
// zeosconnect does that later from the settings. The property list is emptied first so that a
// repeated set-up does not double its lines.
void TQVLDataModule::setupzeos(QStringList *loglist)
{
    tzeosconnectionsettings &z = ZConnection1settings;
    z.properties.clear();
    z.hostname = DBHost;
    z.port = Portnum;
    z.user = DBUsername;
    z.password = DBUserpassword;
    z.database = Databasename;
    dspQuarendel->dataset = ZQQuarendeldb.get();
    dspSettings->dataset = ZQSettingsdb.get();
    dspJobs->dataset = ZQJobsdb.get();
    dspTray->dataset = ZQTraydb.get();
    dspTrace->dataset = ZQTraceDb.get();
    if (DatabaseConnection.isEmpty()) {
        // The host is taken while the name still holds its server folder.
        DBHost = hostfromdatabasename();
        Databasename = filenamepart(Databasename);
        QString path = DBPath.isEmpty() ? QString() : withfolderdelimiter(DBPath);
        // DBPath survives only if the database file exists under it, and from here on that decides
        // the kind of database. With DBPath "data" and name "lab.db", an existing data/lab.db
        // becomes the database and Drivername the protocol; without that file the bare "lab.db"
        // goes to a mysql server.
        if (!platform::fileExistsNoCase(path + Databasename)) {
            DBPath.clear();
            path.clear();
        }
        z.database = path.isEmpty() ? Databasename : platform::findPath(path + Databasename);
        if (!DBPath.isEmpty()) {
            z.protocol = Drivername;
        } else {
            z.protocol = QStringLiteral("mysql");
            if (!vendorlib.isEmpty()) {
                z.librarylocation = vendorlib;
            }
        }
        if (!vendorlib.trimmed().isEmpty()) {
            z.librarylocation = vendorlib;
        }
        z.user = DBUsername;
        z.password = DBUserpassword;
        z.hostname = DBHost;
        if (Portnum != 3306 && Portnum != 0) {
            z.port = Portnum;
        }
        for (const QString &line : readparamsfile()) {
            z.properties << line;
            report(loglist, QStringLiteral("Property setting:") + line);
        }
    }
    bool known = false;
    const tdbdriver driver = driverofprotocol(z.protocol, &known);
    // An unknown protocol comes back as mysql, so it counts as not SQLite here; zeosconnect is
    // where it is refused.
    UsingSQLite = known && driver == tdbdriver::sqlite;
    // The connection is made for the protocol; its queries follow it.
    if (ZConnection1->driver() != driver) {
        // The queries are closed and reset while their old connection still exists, because the
        // assignment to ZConnection1 below destroys it. They hold only a plain pointer, so each
        // must be given the new connection before it is used again.
        for (auto *q :
             {ZQQuarendeldb.get(), ZQSettingsdb.get(), ZQJobsdb.get(), ZQTraydb.get(), ZQTraceDb.get()}) {
            q->close();
            q->reset();
        }
        ZConnection1->disconnect();
        ZConnection1 = std::make_unique<tdbconnection>(tdbstack::zeos, driver);
        for (auto *q :
             {ZQQuarendeldb.get(), ZQSettingsdb.get(), ZQJobsdb.get(), ZQTraydb.get(), ZQTraceDb.get()}) {
            q->setconnection(ZConnection1.get());
        }
    }
    bindwrappers(true);
}

// Keeps one entry per name: an existing "name=value" is replaced in place, otherwise a new one is
// added at the end. This lets later calls override earlier ones. Names are compared with case, so
// "Port" does not replace "port" but is added beside it. The mode flags are only ever switched on
// here.
void TQVLDataModule::setconnectionparam(const QString &name, const QString &value, QStringList *loglist)
{
    // A character set or driver named in a parameter switches the modes; a credential never does,
    // whatever letters it holds.
    const bool credential = name.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 ||
                            name.compare(QLatin1String("user_name"), Qt::CaseInsensitive) == 0;
    if (!credential && value.contains(QLatin1String("UTF"), Qt::CaseInsensitive)) {
        UsingUTF = true;
        report(loglist, QStringLiteral("Using UTF"));
    }
    if (!credential && value.contains(QLatin1String("sqlite"), Qt::CaseInsensitive)) {
        UsingUTF = true;
        UsingSQLite = true;
        report(loglist, QStringLiteral("Using UTF and SQLite"));
    }
    QStringList &params = SQLConnection1settings.params;
    for (int i = params.size() - 1; i >= 0; --i) {
        const int eq = params[i].indexOf(QLatin1Char('='));
        // An entry without "=" is compared as a whole, since it consists of a name only.
        if ((eq >= 0 ? params[i].left(eq) : params[i]) == name) {
            params[i] = name + QLatin1Char('=') + value;
            return;
        }
    }
    params << name + QLatin1Char('=') + value;
}

// Counterpart of setupzeos for the dbExpress stack. The order gives the precedence: the module's
// own values first, then the parameters file, then m_connectionsection, each replacing equal names
// set before it.
void TQVLDataModule::setupdbexpress(QStringList *loglist)
{
    dspQuarendel->dataset = SQLQuarendeldb.get();
    dspSettings->dataset = SQLSettingsdb.get();
    dspJobs->dataset = SQLJobsdb.get();
    dspTray->dataset = SQLTraydb.get();
    dspTrace->dataset = SQLTracedb.get();
    if (!DatabaseConnection.isEmpty()) {
        SQLConnection1settings.connectionname = DatabaseConnection;
    } else {
        SQLConnection1settings.connectionname.clear();
        setconnectionparam(QStringLiteral("database"), filenamepart(Databasename), loglist);
        setconnectionparam(QStringLiteral("user_name"), DBUsername, loglist);
        setconnectionparam(QStringLiteral("password"), DBUserpassword, loglist);
        // Databasename keeps its folder in this method, only the file name was passed on above, so
        // the host can still be read from it.
        DBHost = hostfromdatabasename();
        setconnectionparam(QStringLiteral("hostname"), DBHost, loglist);
        // The default port is not written as a parameter; connectsqlconnection falls back to 3306
        // by itself.
        if (Portnum != 3306 && Portnum != 0) {
            setconnectionparam(QStringLiteral("port"), QString::number(Portnum), loglist);
        }
        QStringList lines = readparamsfile();
        lines << m_connectionsection;
        for (const QString &line : lines) {
            // Split at the first "=" only, so a value may contain more of them: "init=a=b" gives
            // the name "init" and the value "a=b".
            const int eq = line.indexOf(QLatin1Char('='));
            setconnectionparam(eq >= 0 ? line.left(eq) : line,
                               eq >= 0 ? line.mid(eq + 1).trimmed() : QString(), loglist);
        }
    }
    bindwrappers(false);
}

// Switches all five wrappers to one stack. Exactly one of ASQL and AZeos is set in each, the other
// is null. The SQL text comes from the dbExpress query in both cases, so that query holds the text
// for the Zeos stack too.
void TQVLDataModule::bindwrappers(bool zeos)
{
    const std::pair<QVLDatasetdefn *, std::pair<tsourcedataset *, tsourcedataset *>> bindings[] = {
        {QVLOrderds.get(), {SQLQuarendeldb.get(), ZQQuarendeldb.get()}},
        {QVLSettingds.get(), {SQLSettingsdb.get(), ZQSettingsdb.get()}},
        {QVLJobsds.get(), {SQLJobsdb.get(), ZQJobsdb.get()}},
        {QVLTrayds.get(), {SQLTraydb.get(), ZQTraydb.get()}},
        {QVLTraceds.get(), {SQLTracedb.get(), ZQTraceDb.get()}},
    };
    for (const auto &[wrapper, queries] : bindings) {
        wrapper->ASQL = zeos ? nullptr : queries.first;
        wrapper->AZeos = zeos ? queries.second : nullptr;
        wrapper->setsql(queries.first->plainsql());
    }
    if (zeos) {
        m_ordersafteropen = [this](tsourcedataset &d) { ZQQuarendeldbAfterOpen(d); };
    } else {
        m_ordersafteropen = [this](tsourcedataset &d) { SQLQuarendeldbAfterOpen(d); };
    }
}

// ---- Connecting --------------------------------------------------------------------------------------

bool TQVLDataModule::connectsqlconnection()
{
    tdbconnection &c = *SQLConnection1;
    // An open connection is kept as it is; changed settings take effect only after a disconnect.
    if (c.connected()) {
        return true;
    }
    const tsqlconnectionsettings &s = SQLConnection1settings;
    c.databasename = s.param(QStringLiteral("database"));
    c.username = s.param(QStringLiteral("user_name"));
    c.password = s.param(QStringLiteral("password"));
    const QString host = s.param(QStringLiteral("hostname"));
    c.hostname = host.isEmpty() ? QStringLiteral("localhost") : host;
    const int port = strtointsafe(s.param(QStringLiteral("port")));
    c.port = port > 0 ? port : 3306;
    c.socketpath = DBSocket;
    return c.connect();
}

// The result depends on the connection and on the orders dataset. Settings that fail to open are
// logged but do not turn it false. The table list is cleared first, so a failed connection leaves
// it empty.
bool TQVLDataModule::dbexpressconnect(QStringList &tablenames, QStringList *loglist)
{
    SQLConnection1settings.drivername = Drivername;
    SQLConnection1settings.libraryname = Libraryname;
    SQLConnection1settings.vendorlib = vendorlib;
    logline(loglist, QStringLiteral("Drivername = ") + Drivername);
    logline(loglist, QStringLiteral("Libraryname = ") + Libraryname);
    logline(loglist, QStringLiteral("VendorLib = ") + vendorlib);
    tablenames.clear();
    const bool ok = connectsqlconnection();
    if (!ok) {
        report(loglist, QStringLiteral("Connection error:") + SQLConnection1->lasterror());
    }
    report(loglist, QStringLiteral("SQL Connected=") + booltext(SQLConnection1->connected()));
    if (!ok) {
        return false;
    }
    tablenames = SQLConnection1->database().tables(QSql::Tables);
    report(loglist, SQLQuarendeldb->sql());
    bool result = true;
    if (!connectcdsQuarendel(loglist)) {
        report(loglist, QStringLiteral("Quarendel not connected"));
        result = false;
    }
    report(loglist, QStringLiteral("Set Settings"));
    if (!connectcdsSettings()) {
        // TRUE in this line means there is no settings dataset object at all, FALSE that it exists
        // but did not open.
        report(loglist, QStringLiteral("Settings not connected ") + booltext(!cdsSettings));
    }
    return result;
}

// The result covers the protocol, the connection and exceptions caught below. Unlike in
// dbexpressconnect, the return values of the dataset opening are not part of it.
bool TQVLDataModule::zeosconnect(QStringList &tablenames, QStringList *loglist)
{
    const tzeosconnectionsettings &z = ZConnection1settings;
    tdbconnection &c = *ZConnection1;
    tablenames.clear();
    bool result = true;
    bool known = false;
    driverofprotocol(z.protocol, &known);
    if (!known) {
        report(loglist, QStringLiteral("Connection error:Unknown protocol ") + z.protocol);
        result = false;
    } else if (!c.connected()) {
        c.hostname = z.hostname.isEmpty() ? QStringLiteral("localhost") : z.hostname;
        c.port = z.port > 0 ? z.port : 3306;
        c.username = z.user;
        c.password = z.password;
        c.databasename = z.database;
        c.socketpath = DBSocket;
        if (!c.connect()) {
            report(loglist, QStringLiteral("Connection error:") + c.lasterror());
            result = false;
        }
    }
    report(loglist, QStringLiteral("Zeos Connected=") + booltext(c.connected()));
    report(loglist, QStringLiteral("Zeos connection version=") + QString::fromLatin1(qVersion()));
    report(loglist, QStringLiteral("Get table names via Zeos"));
    if (!c.connected()) {
        return result;
    }
    try {
        dspQuarendel->dataset = ZQQuarendeldb.get();
        report(loglist, QStringLiteral("Get table names"));
        tablenames = c.database().tables(QSql::Tables);
        report(loglist, ZQQuarendeldb->sql());
        report(loglist, tablenames.join(QLatin1Char('\n')));
        if (OpenQuarendelTables()) {
            report(loglist, QStringLiteral("Try ConnectcdsQuarendel"));
            connectcdsQuarendel(loglist);
            report(loglist, QStringLiteral("Set Settings"));
            QVLSettingds->setsql(SQLSettingsdb->plainsql());
            connectcdsSettings();
        }
    } catch (const std::exception &e) {
        report(loglist, QStringLiteral("Zeos Connection error:") + QString::fromStdString(e.what()));
        report(loglist, loglist ? loglist->join(QLatin1Char('\n')) : QString());
        result = false;
    }
    return result;
}

bool TQVLDataModule::connectcdsQuarendel(QStringList *loglist)
{
    // The flag is cleared before the throw, so only one call fails. The throw stands outside the
    // try block, so it reaches the caller instead of being turned into a false result below.
    if (Simulatefailure) {
        Simulatefailure = false;
        throw tdatabaseerror(QStringLiteral("Connection failure"));
    }
    try {
        if (loglist) {
            loglist->append(QStringLiteral("Try A"));
            loglist->append(booltext(cdsQuarendel->active()));
        }
        // At most three tries, with a random pause after each failed one. A dataset that is
        // already active skips the loop, so the after-open step is not run a second time. An
        // exception ends the tries at once.
        for (int tries = 0; tries < 3 && !cdsQuarendel->active(); ++tries) {
            dspQuarendel->bind(*cdsQuarendel);
            if (cdsQuarendel->open()) {
                runordersafteropen();
            } else {
                reporterror(QStringLiteral("CDS Quarendel did not connect"));
                platform::clock().sleep(platform::random(500));
            }
        }
    } catch (const std::exception &e) {
        const QString message = QString::fromStdString(e.what());
        reporterror(QStringLiteral("DB failed connecting cdsQuarendel ") + message);
        if (loglist) {
            loglist->append(QStringLiteral("connectcdsquarendel:") + message);
        }
    }
    return cdsQuarendel->active();
}

// Same retry pattern as for the orders, but without a handler: an exception from binding or
// opening goes on to the caller.
bool TQVLDataModule::connectcdsSettings()
{
    if (!cdsSettings) {
        return false;
    }
    for (int tries = 0; tries < 3 && !cdsSettings->active(); ++tries) {
        dspSettings->bind(*cdsSettings);
        if (!cdsSettings->open()) {
            reporterror(QStringLiteral("CDS Settings did not connect"));
            platform::clock().sleep(platform::random(500));
        }
    }
    // Set whether or not the dataset opened; only a missing cdsSettings leaves the old time in
    // place.
    Lastorderreloadtime = platform::clock().now();
    return cdsSettings->active();
}

void TQVLDataModule::reportconnectionparams(QStringList *loglist)
{
    // The value is all text after the first "=", so a password containing "=" is masked whole. The
    // mask has a fixed width and does not show the length; an empty password gives just
    // "password:".
    for (const QString &line : SQLConnection1settings.params) {
        // Any spelling of the key ("password", "Password", "PASSWORD").
        if (line.section(QLatin1Char('='), 0, 0).contains(QLatin1String("password"), Qt::CaseInsensitive)) {
            // The password is only said to be there or not, never written out, not even enciphered.
            report(loglist, QStringLiteral("password:") + (line.section(QLatin1Char('='), 1).isEmpty()
                                                               ? QString()
                                                               : QStringLiteral("********")));
        } else {
            report(loglist, line);
        }
    }
}
