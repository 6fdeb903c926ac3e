/*
 * Keeps the process-wide session of the jar layer: its list of databases, its log, its error
 * object and the settings read for the legacy network directory. A static object at the end calls
 * jarstartup() at load and jarshutdown() at exit. The session's constructor puts its own error
 * object into the global jarerror and its destructor puts the earlier one back. Errors set through
 * that object are also written to the session log, so the log has to outlive the closing of
 * databases and tables.
 */
#include "labdata/jar/jarsession.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "labdata/jar/jartable.h"
#include "labdata/jar/mysqljardatabase.h"
#include "platform/clock.h"

#include <QFileInfo>

tjarsession *jarsession = nullptr;
tjarerror *jarerror = nullptr;

bool jarok()
{
    return !jarerror || jarerror->pp();
}

// ---- Error object -----------------------------------------------------------------------------------------

void tjarerror::clearerror()
{
    // lasterrormess is left alone, so lasterror() still returns the latest text after a clear.
    errorcode = 0;
    errormess.clear();
}

void tjarerror::seterror(int aerrorcode, const QString &aerrormess)
{
    // Code and first message are latched separately. After seterror(17, "A") and seterror(18, "B")
    // the code is 17, errormess is "A" and lasterrormess is "B"; the second log line reads "17 B".
    if (errorcode == 0) {
        errorcode = aerrorcode;
    }
    if (errormess.isEmpty()) {
        errormess = aerrormess;
    }
    // Running a statement without rows through a dataset says this; it must not hide the real error.
    if (!aerrormess.contains(QLatin1String("Cursor not returned from query"), Qt::CaseInsensitive)) {
        lasterrormess = aerrormess;
    }
    if (session) {
        session->log(QString::number(errorcode) + QLatin1Char(' ') + aerrormess);
    }
}

// ---- Database base ----------------------------------------------------------------------------------------

tjardatabase::tjardatabase(const QString &, tdb_sharedconnection *, const QString &) {}

tjardatabase::~tjardatabase()
{
    // Legacy tables belong to their database; MySQL tables to their users.
    for (auto it = jartableslist.rbegin(); it != jartableslist.rend(); ++it) {
        if (auto *legacy = dynamic_cast<tdrsjartable *>(it->second)) {
            // The entry and the owner are cleared before the delete because the table's destructor
            // may call close(), which would otherwise erase from this list through tablefree()
            // while the loop walks it.
            it->second = nullptr;
            legacy->owner = nullptr;
            delete legacy;
        }
    }
    jartableslist.clear();
}

// Tables are matched by pointer, not by name: adding the same table again just refreshes its name,
// while two tables of one name get two entries.
void tjardatabase::tableadd(tjartable *t)
{
    for (auto &entry : jartableslist) {
        if (entry.second == t) {
            entry.first = t->tablename;
            return;
        }
    }
    jartableslist.emplace_back(t->tablename, t);
}

void tjardatabase::tablefree(tjartable *t)
{
    for (auto it = jartableslist.begin(); it != jartableslist.end(); ++it) {
        if (it->second == t) {
            jartableslist.erase(it);
            return;
        }
    }
}

// ---- Session ----------------------------------------------------------------------------------------------

tjarsession::tjarsession()
    : jarerror(new tjarerror),
      jardatabaselist(std::make_unique<std::vector<std::pair<QString, tjardatabase *>>>())
{
    jarerror->session = this;
    m_publishederror = ::jarerror;
    ::jarerror = jarerror;
}

// Databases are closed first, while the error object and the log they may report to still exist.
// The global error pointer is restored if it still points to this session's object.
tjarsession::~tjarsession()
{
    if (bdeactive) {
        closebdesession();
    }
    closeactivedatabases();
    jardatabaselist.reset();
    if (::jarerror == jarerror) {
        ::jarerror = m_publishederror;
    }
    delete jarerror;
    jarerror = nullptr;
    if (writetolog) {
        closelogfile();
    }
}

// The name is copied now, so a later change of databasename is not seen by finddatabase().
// Duplicates are allowed; the search runs from the end, so the newest wins.
void tjarsession::adddatabase(tjardatabase *db, QChar)
{
    if (jardatabaselist && db) {
        jardatabaselist->emplace_back(db->databasename, db);
    }
}

tjardatabase *tjarsession::finddatabase(const QString &pdatabasename) const
{
    if (!jardatabaselist) {
        return nullptr;
    }
    for (auto it = jardatabaselist->rbegin(); it != jardatabaselist->rend(); ++it) {
        if (it->second && it->first == pdatabasename) {
            return it->second;
        }
    }
    return nullptr;
}

// Closes and unlists a MySQL database without deleting it; for other kinds the call does nothing.
void tjarsession::removedatabase(tjardatabase *db)
{
    if (!jardatabaselist || !db || !db->ismysql()) {
        return;
    }
    for (auto it = jardatabaselist->rbegin(); it != jardatabaselist->rend(); ++it) {
        if (it->second == db) {
            if (db->opened()) {
                db->close();
            }
            // A reverse iterator's base() is one element further on. With three entries and it at
            // the last, it.base() is the end and next(it).base() is index 2, the entry meant.
            jardatabaselist->erase(std::next(it).base());
            return;
        }
    }
}

void tjarsession::closeactivedatabases()
{
    if (!jardatabaselist) {
        return;
    }
    // Each database leaves the list while it is freed: take them one at a time from the end.
    while (jardatabaselist && !jardatabaselist->empty()) {
        tjardatabase *db = jardatabaselist->back().second;
        if (db && db->ismysql() && db->opened()) {
            // If the destructor has already unlisted the database, the size has dropped and a
            // further pop would lose its neighbour unclosed. Entries that are not open MySQL
            // databases are dropped from the list without being deleted.
            const size_t before = jardatabaselist->size();
            delete db;
            if (jardatabaselist->size() == before) {
                jardatabaselist->pop_back();
            }
        } else {
            jardatabaselist->pop_back();
        }
    }
    jardatabaselist.reset();
}

// Lines are kept in loglist whether or not a file is open. The flush after each line keeps the
// file current if the program ends abruptly.
void tjarsession::log(const QString &s)
{
    loglist << s;
    if (writetolog && logfile && logfile->isopen()) {
        logfile->writeln(userdatetimetext(platform::clock().now()) + QLatin1Char(' ') + s);
        logfile->file().flush();
    }
}

bool tjarsession::openlogfileat(const QString &filename)
{
    logfile = std::make_unique<ttextfile>();
    if (!opentextfileappend(*logfile, filename)) {
        logfile.reset();
        return false;
    }
    writetolog = true;
    return true;
}

void tjarsession::closelogfile()
{
    writetolog = false;
    if (logfile) {
        closetextfile(*logfile);
        logfile.reset();
    }
}

void tjarsession::createbdesession()
{
    if (bdeactive) {
        return;
    }
    paradoxjardatabase = std::make_unique<tjardatabase>();
    QString netdir = QStringLiteral("c:\\");
    const QString fromenv = getenvvar(QString::fromLatin1(jarnetdirvariable));
    if (!fromenv.isEmpty()) {
        netdir = fromenv;
    }
    pdoxusername = QStringLiteral("Default");
    pdoxlockpath = QStringLiteral("c:\\");
    netstateonpath = netdir;
    QString withdelimiter = netdir;
    // The separator follows the style of the path: "/srv/net" gives "/srv/net/netstate.on", while
    // "c:\" already ends in one and stays as it is.
    if (!withdelimiter.endsWith(QLatin1Char('/')) && !withdelimiter.endsWith(QLatin1Char('\\'))) {
        withdelimiter += netdir.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    }
    const QString netstate = withdelimiter + QStringLiteral("netstate.on");
    if (QFileInfo::exists(netstate)) {
        QStringList lines;
        loadlistfromfile(lines, netstate);
        // Padding makes lines[1] (lock path) and lines[2] (user name) readable in a shorter file.
        // Blank lines there still replace the defaults set above.
        while (lines.size() < 5) {
            lines << QString();
        }
        pdoxlockpath = lines[1];
        if (!pdoxlockpath.endsWith(QLatin1Char('/')) && !pdoxlockpath.endsWith(QLatin1Char('\\'))) {
            pdoxlockpath += pdoxlockpath.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
        }
        pdoxusername = lines[2];
    }
    bdeactive = true;
    log(QStringLiteral("bde active ") + netdir);
}

void tjarsession::closebdesession()
{
    paradoxjardatabase.reset();
    bdeactive = false;
    log(QStringLiteral("bde closed"));
}

void jarstartup()
{
    if (!jarsession) {
        jarsession = new tjarsession;
    }
}

void jarshutdown()
{
    if (!jarsession) {
        return;
    }
    tjarsession *s = jarsession;
    if (s->bdeactive) {
        s->closebdesession();
    }
    // Databases are closed while the global jarsession is still set, because tables log through it
    // as they close. It is cleared before the delete so that nothing reaches a half-destroyed
    // session.
    s->closeactivedatabases();
    jarsession = nullptr;
    delete s;
}

namespace
{
// jarsession starts as a constant null before constructors of static objects run, so the test in
// jarstartup() is reliable even this early.
struct tjarunit {
    tjarunit() { jarstartup(); }
    ~tjarunit() { jarshutdown(); }
} jarunit;
} // namespace
