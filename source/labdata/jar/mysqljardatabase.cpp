/*
 * Manages one MySQL connection for jar tables: it collects the settings, connects, runs ad hoc
 * statements and drops temporary tables. The usual path is opencurrentdatabase, which reads the
 * ini file and calls opendatabase; that runs configure, setdrivers and open in this order, since
 * each uses what the one before stored. Settings for the own dbexpress connection live as
 * name=value lines until open copies them into the connection, while a Zeos connection gets them
 * as fields. Statements go through execdirect or runrows, which refuse a closed connection and
 * leave the reason in lasterror. A connection handed in by the caller is used but neither
 * configured nor disconnected here.
 */
#include "labdata/jar/mysqljardatabase.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/jar/dbconnection.h"
#include "labdata/jar/mysqljartable.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <cerrno>

namespace
{

// Both separators count on any platform, and the later one wins: "C:\data/lab" gives "lab". A path
// ending in a separator gives empty text.
QString filenamepart(const QString &path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut >= 0 ? path.mid(cut + 1) : path;
}

// The separator stays on the result so a file name can be appended directly: "lib/dbxmys.dll"
// gives "lib/", a bare name gives empty text.
QString folderpart(const QString &path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut >= 0 ? path.left(cut + 1) : QString();
}

// An empty folder stays empty; adding a separator would turn a relative name into one at the root.
QString withdelimiter(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) {
        return folder;
    }
    // A backslash is added just for folders written with backslashes alone: "C:\db" becomes
    // "C:\db\", while "db" becomes "db/".
    return folder + (folder.contains(QLatin1Char('\\')) && !folder.contains(QLatin1Char('/'))
                         ? QLatin1Char('\\')
                         : QLatin1Char('/'));
}

// A backtick inside the name is doubled, so it cannot end the identifier early: a`b is sent as
// `a``b`.
QString quotedname(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + q + QLatin1Char('`');
}

} // namespace

// Takes over the caller's connection when it has one of the two stacks; a shared object with
// neither is treated like none, and an own dbexpress connection is made. Nothing connects yet.
tMysqlJardatabase::tMysqlJardatabase(const QString &pdatabasename, tdb_sharedconnection *passconnection,
                                     const QString &portno)
    : tjardatabase(pdatabasename, passconnection, portno)
{
    if (passconnection && (passconnection->UsingSQLConnection() || passconnection->UsingZConnection())) {
        if (passconnection->UsingSQLConnection()) {
            connection = passconnection->sqlconnect;
        }
        if (passconnection->UsingZConnection()) {
            ZConnection = passconnection->ZConnect;
            UsingZeos = true;
        }
        useexternalconnection = true;
    } else {
        m_ownconnection = std::make_unique<tdbconnection>(tdbstack::dbexpress, tdbdriver::mysql);
        connection = m_ownconnection.get();
        drivername = QStringLiteral("MYSQL");
        libraryname = QStringLiteral("dbxmys.dll");
        vendorlib = QStringLiteral("libmysql.dll");
        getdriverfunc = QStringLiteral("getSQLDriverMYSQL");
        connectionparams = {QStringLiteral("drivername=MYSQL"), QStringLiteral("blobsize=-1"),
                            QStringLiteral("localecode=0000"),  QStringLiteral("compressed=false"),
                            QStringLiteral("encrypted=false"),  QStringLiteral("port=") + portno};
        // For "data/lab-1" the name becomes "lab_1_SQLConnection1".
        componentname = filenamepart(pdatabasename).replace(QLatin1Char('-'), QLatin1Char('_')) +
                        QStringLiteral("_SQLConnection1");
    }
    databasename = pdatabasename;
    // Paired with removedatabase in the destructor, so the session does not keep a pointer to a
    // destroyed object.
    if (jarsession) {
        jarsession->adddatabase(this, QLatin1Char('M'));
    }
    // A time far in the past lets the first call of cleartemporarytables through its five-minute
    // gate.
    lasttmpchecktime = platform::clock().now().addDays(-30);
}

// The order matters: temporary tables are dropped while the connection is still up, then the
// tables are closed and detached, and the disconnect comes last.
tMysqlJardatabase::~tMysqlJardatabase()
{
    // Loops over a copy because Droptable removes names from temptablelist as it goes.
    const QStringList temps = temptablelist;
    for (const QString &t : temps) {
        Droptable(t);
    }
    releasetables();
    if (!useexternalconnection && activeconnection() && activeconnection()->connected()) {
        activeconnection()->disconnect();
    }
    if (jarsession) {
        jarsession->removedatabase(this);
    }
    temptablelist.clear();
    sharedopeninfolist.clear();
    fulllog.clear();
}

// Reads from the end, so the last of several lines with the same name wins. Names are
// case-sensitive, the value is what follows the first equals sign, and an unknown name gives empty
// text.
QString tMysqlJardatabase::paramvalue(const QString &name) const
{
    for (auto it = connectionparams.crbegin(); it != connectionparams.crend(); ++it) {
        const int eq = it->indexOf(QLatin1Char('='));
        if (eq >= 0 && it->left(eq) == name) {
            return it->mid(eq + 1);
        }
    }
    return {};
}

// Changes the last line of that name, the one paramvalue reads, and appends a line if there is
// none. The spelling must match exactly: "Password" and "password" would be two settings.
void tMysqlJardatabase::setparam(const QString &name, const QString &value)
{
    for (int i = connectionparams.size() - 1; i >= 0; --i) {
        const int eq = connectionparams[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && connectionparams[i].left(eq) == name) {
            connectionparams[i] = name + QLatin1Char('=') + value;
            return;
        }
    }
    connectionparams << name + QLatin1Char('=') + value;
}

// Lines are appended without a check for duplicates; a repeated name overrides the earlier line
// because paramvalue searches backwards.
void tMysqlJardatabase::addconnectionparams(const QStringList &alist)
{
    connectionparams << alist;
}

void tMysqlJardatabase::configure(const QString &pDatabasename, const QString &pusername,
                                  const QString &ppassword, const QString &phostname, int pPortnum)
{
    databasename = pDatabasename;
    if (!useexternalconnection) {
        if (UsingZeos && ZConnection) {
            ZConnection->username = pusername;
            ZConnection->password = ppassword;
            ZConnection->hostname = phostname;
            ZConnection->port = pPortnum;
            ZConnection->databasename = pDatabasename;
        } else {
            setparam(QStringLiteral("drivername"), QStringLiteral("MYSQL"));
            setparam(QStringLiteral("blobsize"), QStringLiteral("-1"));
            setparam(QStringLiteral("localecode"), QStringLiteral("0000"));
            setparam(QStringLiteral("compressed"), QStringLiteral("False"));
            setparam(QStringLiteral("encrypted"), QStringLiteral("False"));
            // The server is given the last part of the name alone: "/data/lab" connects to "lab",
            // while databasename keeps the full text.
            setparam(QStringLiteral("database"), filenamepart(pDatabasename));
            setparam(QStringLiteral("user_Name"), pusername);
            setparam(QStringLiteral("Password"), ppassword);
            setparam(QStringLiteral("hostName"), phostname);
            // 3306 and 0 do not touch the port line, so a port set earlier, such as the one given
            // to the constructor, stays in force.
            if (pPortnum != 3306 && pPortnum != 0) {
                setparam(QStringLiteral("port"), QString::number(pPortnum));
            }
        }
    }
    // These copies are kept in every case because a Zeos connection may not exist yet; setdrivers
    // fills it from them when it creates it.
    ahostname = phostname;
    ausername = pusername;
    apassword = ppassword;
    adatabasename = pDatabasename;
    aport = QString::number(pPortnum);
}

// Looks in the current folder first, then through the folders of path in order, and returns the
// first match. A directory of that name does not count; no match gives empty text.
QString tMysqlJardatabase::searchfilepath(const QString &filename, const QString &path)
{
    QStringList folders{QDir::currentPath()};
    folders << path.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        const QString candidate = withdelimiter(folder) + filename;
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return {};
}

// Settles which library files are used and logs the search in fulllog. Run configure first: a Zeos
// connection created here takes its login from the values stored there.
void tMysqlJardatabase::setdrivers(const QString &dbxmysdllname, const QString &libmysqldllname)
{
    if (useexternalconnection) {
        return;
    }
    if (UsingZeos) {
        if (!ZConnection) {
            m_ownzconnection = std::make_unique<tdbconnection>(
                tdbstack::zeos, zeosprotocol.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0
                                    ? tdbdriver::sqlite
                                    : tdbdriver::mysql);
            ZConnection = m_ownzconnection.get();
            ZConnection->hostname = ahostname;
            ZConnection->username = ausername;
            ZConnection->password = apassword;
            ZConnection->databasename = adatabasename;
            ZConnection->port = strtointsafe(aport);
        }
        zeoslibrarylocation = libmysqldllname;
    } else {
        libraryname = dbxmysdllname;
        vendorlib = libmysqldllname;
        for (const QString &f : {dbxmysdllname, libmysqldllname}) {
            // A missing file is logged and does not stop the opening, as the search below may
            // still find it by its bare name.
            if (!QFileInfo::exists(f)) {
                fulllog << QStringLiteral("Missing ") + f;
            }
        }
    }
    const QString path = getenvvar(QStringLiteral("PATH"));
    // Must be saved before the folder changes, because opendatabase returns to it after
    // connecting.
    SavedCurrent = QDir::currentPath();
    fulllog << QStringLiteral("Current=") + SavedCurrent;
    // Changing the folder before the searches makes the working folder the first place
    // searchfilepath looks.
    if (!workingfolder.isEmpty() && QFileInfo(workingfolder).isDir()) {
        const bool changed = QDir::setCurrent(workingfolder);
        fulllog << QStringLiteral("Change working folder to ") + workingfolder +
                       QString::number(changed ? 0 : errno) + QLatin1Char(' ') + QDir::currentPath();
    }
    fulllog << QStringLiteral("PATH=") + path;
    const QString client = UsingZeos ? zeoslibrarylocation : filenamepart(vendorlib);
    const QString clientpath = searchfilepath(client, path);
    fulllog << client + QStringLiteral(" exists in ") + clientpath;
    if (!UsingZeos && !clientpath.isEmpty()) {
        vendorlib = clientpath;
    }
    const QString driver = UsingZeos ? filenamepart(zeoslibrarylocation) : filenamepart(libraryname);
    const QString driverpath = searchfilepath(driver, path);
    fulllog << driver + QStringLiteral(" exists in ") + driverpath;
    // When nothing is found the name stays as given.
    if (!driverpath.isEmpty()) {
        if (UsingZeos) {
            zeoslibrarylocation = driverpath;
        } else {
            libraryname = driverpath;
        }
    }
}

bool tMysqlJardatabase::opendatabase(const QString &pDatabasename, const QString &pusername,
                                     const QString &ppassword, const QString &phostname,
                                     const QString &driverfolder, int pPortnum)
{
    configure(pDatabasename, pusername, ppassword, phostname, pPortnum);
    if (connection && !UsingZeos) {
        const QStringList before = connectionparams;
        // An empty driver folder stays empty, so the bare library names are passed on and looked
        // up by search.
        const QString folder = driverfolder.isEmpty() ? QString() : withdelimiter(driverfolder);
        setdrivers(folder + QStringLiteral("dbxmys.dll"), folder + QStringLiteral("libmysql.dll"));
        connectionparams = before;
    } else if (UsingZeos) {
        setdrivers(QString(), QStringLiteral("libmysql.dll"));
    }
    // The result is held rather than returned at once, so the current folder is restored after a
    // failed open as well.
    const bool ok = open();
    logchangesfolder.clear();
    if (!workingfolder.isEmpty() && !SavedCurrent.isEmpty()) {
        const bool changed = QDir::setCurrent(SavedCurrent);
        fulllog << QStringLiteral("Set current dir to ") + SavedCurrent + QLatin1Char(' ') +
                       QString::number(changed ? 0 : errno) + QLatin1Char(' ') + QDir::currentPath();
    }
    return ok;
}

// An open connection is returned as it is, without reading the settings again; changed settings
// need a close first.
bool tMysqlJardatabase::opencurrentdatabase()
{
    if (opened()) {
        return true;
    }
    platform::IniFile ini(getfilesfolder() + QStringLiteral("labconfig.data"));
    const QString section = QStringLiteral("DATABASE");
    ini.readString(section, QStringLiteral("CONNECTION"), QString());
    ini.readString(section, QStringLiteral("DRIVERNAME"), QStringLiteral("MYSQL"));
    const QString library =
        ini.readString(section, QStringLiteral("LIBRARYNAME"), QStringLiteral("dbxmys.dll"));
    const QString user = ini.readString(section, QStringLiteral("USERNAME"), QString());
    // The password is stored as encrypted hex text and must be decrypted before use.
    const QString password =
        decryptfromhex(ini.readString(section, QStringLiteral("USERPASSWORD"), QString()));
    const QString dbname = ini.readString(section, QStringLiteral("DATABASENAME"), QString());
    const int port = strtointsafe(ini.readString(section, QStringLiteral("PORT"), QStringLiteral("3306")));
    const QString socket = ini.readString(section, QStringLiteral("SOCKET"), QString());
    // An empty entry leaves a socket path set earlier in place.
    if (!socket.isEmpty()) {
        socketpath = socket;
    }
    // Just the folder of the library setting is used, as opendatabase adds its own file names. The
    // host is fixed to localhost.
    return opendatabase(dbname, user, password, QStringLiteral("localhost"), folderpart(library), port);
}

bool tMysqlJardatabase::open()
{
    tdbconnection *c = activeconnection();
    if (!c) {
        lasterror = QStringLiteral("No connection");
        return false;
    }
    // The own dbexpress connection gets its settings here, at the last moment, so lines added
    // after configure still count. Zeos connections were filled by configure or setdrivers.
    if (!useexternalconnection && !UsingZeos) {
        c->databasename = paramvalue(QStringLiteral("database"));
        c->username = paramvalue(QStringLiteral("user_Name"));
        c->password = paramvalue(QStringLiteral("Password"));
        const QString host = paramvalue(QStringLiteral("hostName"));
        c->hostname = host.isEmpty() ? QStringLiteral("localhost") : host;
        c->port = strtointsafe(paramvalue(QStringLiteral("port")));
    }
    if (!useexternalconnection && !socketpath.isEmpty()) {
        c->socketpath = socketpath;
    }
    // A connection that is already up is kept, and its version is simply read again.
    if (!c->connected() && !c->connect()) {
        lasterror = c->lasterror();
        return false;
    }
    dbproductversion = c->serverversion();
    dbproductname = QStringLiteral("MySQL");
    // A version such as "10.6.12" gives ver1 = 10 and ver2 = 6; a missing part gives 0.
    const QStringList parts = dbproductversion.split(QLatin1Char('.'));
    ver1 = parts.size() > 0 ? strtointsafe(parts[0]) : 0;
    ver2 = parts.size() > 1 ? strtointsafe(parts[1]) : 0;
    return true;
}

// An external connection stays open, since others may be using it.
void tMysqlJardatabase::close()
{
    if (useexternalconnection) {
        return;
    }
    if (activeconnection() && activeconnection()->connected()) {
        activeconnection()->disconnect();
    }
}

bool tMysqlJardatabase::opened()
{
    return activeconnection() && activeconnection()->connected();
}

// Replaces the list with the tables followed by the views. On a closed connection the list is left
// untouched.
bool tMysqlJardatabase::gettablenamelist(QStringList &tablenamelist)
{
    if (!opened()) {
        return false;
    }
    tablenamelist = activeconnection()->database().tables(QSql::Tables);
    tablenamelist << activeconnection()->database().tables(QSql::Views);
    return true;
}

// Ignores case. A closed connection also gives false, so false alone does not prove that the table
// is absent.
bool tMysqlJardatabase::tableexistsindatabase(const QString &tablename)
{
    QStringList names;
    if (!gettablenamelist(names)) {
        return false;
    }
    return names.contains(tablename, Qt::CaseInsensitive);
}

qint64 tMysqlJardatabase::execdirect(const QString &sql)
{
    if (!opened()) {
        lasterror = QStringLiteral("Connection closed ");
        return -1;
    }
    QSqlQuery q(activeconnection()->database());
    if (!q.exec(sql)) {
        lasterror = q.lastError().text();
        return -1;
    }
    // The driver reports -1 when it has no row count; raising that to 0 keeps -1 as the sign of
    // failure for callers such as Droptable.
    return std::max<qint64>(0, q.numRowsAffected());
}

// A table that is not found counts as dropped, and its name leaves temptablelist.
bool tMysqlJardatabase::Droptable(const QString &atablename)
{
    if (!tableexistsindatabase(atablename)) {
        // Runs backwards so that removing an entry does not shift those still to be checked.
        for (int i = temptablelist.size() - 1; i >= 0; --i) {
            if (temptablelist[i].compare(atablename, Qt::CaseInsensitive) == 0) {
                temptablelist.removeAt(i);
            }
        }
        return true;
    }
    if (execdirect(QStringLiteral("DROP TABLE IF EXISTS ") + quotedname(atablename)) < 0) {
        // A drop that failed is reported, never taken for done.
        if (jarerror) {
            jarerror->seterror(jarerrsql, QStringLiteral("SQL Error ") + lasterror);
        }
        return false;
    }
    // The table list is read again after the drop; a name still present stays in temptablelist and
    // the result is false.
    const bool gone = !tableexistsindatabase(atablename);
    if (gone) {
        for (int i = temptablelist.size() - 1; i >= 0; --i) {
            if (temptablelist[i].compare(atablename, Qt::CaseInsensitive) == 0) {
                temptablelist.removeAt(i);
            }
        }
    }
    return gone;
}

// Sweeps leftover temporary tables, at most once in five minutes. A twelve-digit stamp after the
// prefix decides first, then a six-digit date further on, and the match id only for names with
// neither.
void tMysqlJardatabase::cleartemporarytables(const QString &matchid)
{
    const QDateTime now = platform::clock().now();
    if (lasttmpchecktime > now.addSecs(-300)) {
        return;
    }
    // Set before the list is read, so a failed listing also waits five minutes for its next try.
    lasttmpchecktime = now;
    const QString fiveminutes = datetimetoyymmddhhnnss(now.addSecs(-300));
    const QString oneday = datetimetoyymmddhhnnss(now.addDays(-1));
    QStringList names;
    if (!gettablenamelist(names)) {
        return;
    }
    for (const QString &name : names) {
        // Only "__TMP" tables are ever swept; a match id narrows them, it never widens the sweep to an
        // ordinary table that shares a prefix.
        if (!name.left(5).startsWith(QLatin1String("__TMP"), Qt::CaseInsensitive)) {
            continue;
        }
        const bool matching = !matchid.isEmpty() && samestart(name, matchid);
        const QString stamp = name.mid(5, 12);
        if (stamp.size() == 12 && isnumberstrnonempty(stamp) && !stamp.contains(QLatin1Char(',')) &&
            !stamp.contains(QLatin1Char('.'))) {
            // Both texts run from year to second at fixed width, so text order is time order: at
            // 14:10:00 on 5 March 2026 the limit is "260305140500", and a stamp of "260305140400"
            // is dropped.
            if (stamp <= fiveminutes) {
                Droptable(name);
            }
            // A stamped table that is still too young is kept even if it fits the match id.
            continue;
        }
        const QString date = name.mid(13, 6);
        if (date.size() == 6 && isnumberstrnonempty(date)) {
            // Six digits are compared with twelve, and a shorter text that is a prefix sorts
            // first: "260304" is below "260304141000", so a table dated yesterday goes whatever
            // its hour, while today's stays.
            if (date <= oneday) {
                Droptable(name);
            }
            continue;
        }
        if (matching) {
            Droptable(name);
        }
    }
}

// Copies the whole result into memory as text. Rows are cleared first, so a failure leaves them
// empty, and a NULL becomes a null string.
bool tMysqlJardatabase::runrows(const QString &sql, std::vector<QStringList> &rows)
{
    rows.clear();
    if (!opened()) {
        lasterror = QStringLiteral("Connection closed ");
        return false;
    }
    QSqlQuery q(activeconnection()->database());
    // The rows are read once from first to last, so the driver need not keep earlier ones for
    // going back.
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        lasterror = q.lastError().text();
        return false;
    }
    const int n = q.record().count();
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < n; ++i) {
            row << (q.value(i).isNull() ? QString() : q.value(i).toString());
        }
        rows.push_back(row);
    }
    return true;
}

// Collects the first column. A query without rows leaves outputlist as it was, and the result
// tells whether that list holds anything, so pass an empty list to learn whether rows came.
bool tMysqlJardatabase::OneoffQuery(const QString &sqlstr, QStringList &outputlist)
{
    std::vector<QStringList> rows;
    if (!runrows(sqlstr, rows)) {
        return false;
    }
    if (!rows.empty()) {
        outputlist.clear();
        for (const auto &r : rows) {
            outputlist << r.value(0);
        }
    }
    return !outputlist.isEmpty();
}

// Gives "name=value" lines from the first two columns; a replacement query should supply them in
// that order. A missing second column gives an empty value, and a failure leaves the list empty.
bool tMysqlJardatabase::ShowVariables(const QString &sqlstr, QStringList &outputlist)
{
    std::vector<QStringList> rows;
    const bool ok = runrows(sqlstr.isEmpty() ? QStringLiteral("Show Variables") : sqlstr, rows);
    outputlist.clear();
    if (!ok) {
        return false;
    }
    for (const auto &r : rows) {
        outputlist << r.value(0) + QLatin1Char('=') + r.value(1);
    }
    return !outputlist.isEmpty();
}

// Name and value are joined as they stand, so a text value must bring its own quotes. The result
// is true either way; a failed statement shows in lasterror.
bool tMysqlJardatabase::SetVariable(const QString &varname, const QString &varvalue)
{
    execdirect(QStringLiteral("SET ") + varname + QLatin1Char('=') + varvalue);
    return true;
}

// Returns the number of lines, which is 0 both for a failed query and for one without rows.
int tMysqlJardatabase::RowsAsDelimitedList(const QString &aSQL, QStringList &aResult, QChar aDelim)
{
    aResult.clear();
    std::vector<QStringList> rows;
    if (!runrows(aSQL, rows)) {
        return 0;
    }
    for (const auto &r : rows) {
        QString line;
        for (const QString &v : r) {
            adddelimfield(line, v, aDelim);
        }
        aResult << line;
    }
    return int(aResult.size());
}

void tMysqlJardatabase::setlogchangesfolder()
{
    if (logchangesfolder.isEmpty()) {
        logchangesfolder = getfilesfolder() + QStringLiteral("logs");
        if (!QDir().mkpath(logchangesfolder)) {
            // Emptied when the folder cannot be made, so the next call tries again instead of
            // using a missing path.
            logchangesfolder.clear();
        }
    }
    if (!logchangesfolder.isEmpty()) {
        logchangesfolder = withdelimiter(logchangesfolder);
    }
}

void tMysqlJardatabase::closeactivetables()
{
    for (int i = int(jartableslist.size()) - 1; i >= 0; --i) {
        // Closing a table can shorten the list, so the index is checked against the current size
        // before use.
        if (i >= int(jartableslist.size())) {
            continue;
        }
        // The table object itself belongs to its user; closing takes it off the list.
        auto *t = dynamic_cast<tmysqljartable *>(jartableslist[i].second);
        if (t && t->TableOpen) {
            t->close();
        }
    }
}

// Detaches the tables from this database. The pointers are gathered before closing, because a
// closed table leaves the list and its mysqldb could no longer be reached from there.
void tMysqlJardatabase::releasetables()
{
    std::vector<tmysqljartable *> tables;
    for (const auto &entry : jartableslist) {
        if (auto *t = dynamic_cast<tmysqljartable *>(entry.second)) {
            tables.push_back(t);
        }
    }
    closeactivetables();
    // Tables that outlive the database no longer point at it.
    for (tmysqljartable *t : tables) {
        t->mysqldb = nullptr;
    }
    // Tables that were not open were never closed above and are still listed; they are removed
    // here, while entries of other table classes stay.
    jartableslist.erase(
        std::remove_if(jartableslist.begin(), jartableslist.end(),
                       [](const auto &e) { return dynamic_cast<tmysqljartable *>(e.second); }),
        jartableslist.end());
}
