/*
 * Selects the rows of a table for a long list of keys by loading the keys into a work table and
 * joining with it; the same kind of table can also hold a small id-to-setting store. The
 * constructor writes a CREATE TABLE script and runs it through worktable, loadvalues fills the
 * table in batches and checks the row count, and the destructor has the database clear its
 * temporary tables. loadwithlist at the end ties these steps together for the three list loaders.
 * The scripts follow the active connection, with separate syntax for SQLite and MySQL.
 */
#include "labdata/jar/mysqltemptable.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/textroutines.h"
#include "labdata/jar/dbconnection.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqljartable.h"
#include "labdata/jar/sqlscript.h"
#include "platform/clock.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>

namespace
{

bool sqlite(tMysqlJardatabase *db)
{
    // Without a database or an active connection the answer is false, so callers then write MySQL
    // syntax.
    return db && db->activeconnection() && db->activeconnection()->issqlite();
}

// The key under which the look-up column sees a value: trailing blanks and letter case do not count
// for text; integers by their value.
QString dedupkey(const QString &value, bool integer)
{
    // As integers "007" and " 7" both give "7"; a value that does not parse is compared by its
    // trimmed text.
    if (integer) {
        bool ok = false;
        const qlonglong n = value.trimmed().toLongLong(&ok);
        return ok ? QString::number(n) : value.trimmed();
    }
    // As text "Ab  " and "AB" both give "ab".
    QString v = value;
    while (v.endsWith(QLatin1Char(' '))) {
        v.chop(1);
    }
    return v.toCaseFolded();
}

// SQLite takes no backslash escapes: a quote is doubled and every other character stands for itself.
QString sqliteliteraltext(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

QString tmysqltemptable::generatedname(const QString &userid)
{
    const QDateTime now = platform::clock().now();
    // The date stands directly after the five-character prefix, where cleartemptables reads it.
    // Milliseconds take four places: 09:05:03.007 gives "0905030007".
    QString name = QStringLiteral("__TMP") + datestampyymmdd(now) + now.toString(QStringLiteral("HHmmss")) +
                   QStringLiteral("%1").arg(now.time().msec(), 4, 10, QLatin1Char('0')) + userid;
    // A user id "jo.k" ends as "jo_k". makesql and loadwithlist put the name into SQL without
    // quotes, so it has to stay this plain.
    for (QChar &c : name) {
        if (!(c.unicode() < 128 && c.isLetterOrNumber())) {
            c = QLatin1Char('_');
        }
    }
    return name;
}

tmysqltemptable::tmysqltemptable(tMysqlJardatabase *db, const QString &userid, bool lookup, bool lookint,
                                 const QString &usetablename)
    : m_db(db), m_lookint(lookint)
{
    // A name passed in is used unchanged, so it must already be fit for unquoted use in SQL and as
    // a file name.
    tablename = usetablename.isEmpty() ? generatedname(userid) : usetablename;
    worktable = std::make_unique<tmysqljartable>();
    worktable->tablename = tablename;
    worktable->temporarytable = true;
    worktable->makecomponents(db, tablename, 0);
    worktable->inuse = true;
    worktable->mysqldb = db;
    const bool lite = sqlite(db);
    // The database's own collation wins. Without one, SQLite gets PADSPACE and MySQL falls back on
    // its default.
    const QString collation = db && !db->collationtouse.isEmpty()
                                  ? QStringLiteral("COLLATE ") + db->collationtouse
                              : lite ? QStringLiteral("COLLATE PADSPACE")
                                     : QString();
    QStringList script;
    if (!lite && db) {
        script << QStringLiteral("USE `") + db->adatabasename + QStringLiteral("`;");
    }
    // UNIQUE indexes its column already; a second index on it would only double the work of every insert.
    QString create;
    // lookint wins over lookup. Both look-up shapes have a single column, which the INSERT in
    // loadvalues relies on because it names no columns; the third shape holds the pairs for findid
    // and setid.
    if (lookint) {
        create = QStringLiteral("CREATE TABLE `") + tablename +
                 QStringLiteral("` (`LookId` INT(10) UNIQUE NOT NULL)");
    } else if (lookup) {
        create = QStringLiteral("CREATE TABLE `") + tablename +
                 QStringLiteral("` (`LookId` VARCHAR(100) UNIQUE NOT NULL ") + collation + QLatin1Char(')');
    } else {
        create = QStringLiteral("CREATE TABLE `") + tablename +
                 QStringLiteral("` (`Id` VARCHAR(50) UNIQUE NOT NULL ") + collation +
                 QStringLiteral(",`Setting` VARCHAR(255) NULL)");
    }
    script << create;
    // The CREATE text above has no semicolon; this line ends it. The ENGINE clause is MySQL syntax
    // that SQLite would reject.
    script << (lite ? QStringLiteral(";") : QStringLiteral("ENGINE=InnoDB;"));
    const QString file = getlocalfolder() + tablename + QStringLiteral(".sql");
    savelisttofile(script, file);
    if (!worktable->dsql && !worktable->Zsql) {
        worktable->makecomponents(db, QStringLiteral("_New") + timehhmmss(false), 0);
    }
    worktable->runsqlfromfile(file, false);
    QFile::remove(file);
    if (db) {
        db->temptablelist << tablename;
    }
}

tmysqltemptable::~tmysqltemptable()
{
    // The work table holds a pointer to the database, so it goes first, before the temporary
    // tables are cleared. The database must outlive this object.
    worktable.reset();
    if (m_db) {
        m_db->cleartemporarytables(QString());
    }
}

// Builds one script of INSERTs, runs it from a file and then counts the rows. The count takes in
// the whole table, so the table has to be empty beforehand; an empty list then passes with 0 rows.
bool tmysqltemptable::loadvalues(const QStringList &valuelist)
{
    const bool lite = sqlite(m_db);
    QStringList script;
    if (!lite) {
        // In MySQL a table lock belongs to the session, so the lock, the inserts and the unlock
        // have to run on one connection.
        script << QStringLiteral("LOCK TABLES `") + tablename + QStringLiteral("` WRITE;");
    }
    // Each value once: one duplicate would otherwise fail its whole INSERT of 100.
    QSet<QString> seen;
    QStringList distinct;
    // The first spelling met is the one sent, in list order: as text, "Ab", "AB " and "c" leave
    // "Ab" and "c".
    for (const QString &v : valuelist) {
        const QString key = dedupkey(v, m_lookint);
        if (!seen.contains(key)) {
            seen.insert(key);
            distinct << v;
        }
    }
    m_distinct = int(distinct.size());
    QString group;
    int ingroup = 0;
    for (const QString &v : distinct) {
        if (ingroup == 0) {
            group = QStringLiteral("INSERT INTO `") + tablename + QStringLiteral("`  VALUES");
        }
        group += QLatin1Char('(') + (lite ? sqliteliteraltext(v) : sqlliteraltext(v)) + QStringLiteral("),");
        // With 250 distinct values two statements of 100 are closed here and one of 50 after the
        // loop. chop takes off the comma behind the last row, which SQL would reject.
        if (++ingroup == 100) {
            group.chop(1);
            script << group + QLatin1Char(';');
            ingroup = 0;
        }
    }
    if (ingroup > 0) {
        group.chop(1);
        script << group + QLatin1Char(';');
    }
    if (!lite) {
        script << QStringLiteral("UNLOCK TABLES;");
    }
    const QString file = getlocalfolder() + QStringLiteral("__TMP") + timehhmmss(false) +
                         QString::number(platform::random(10000)) + QStringLiteral(".sql");
    savelisttofile(script, file);
    const int before = jarerror ? jarerror->errorcode : 0;
    if (jarerror && before == 0) {
        jarerror->clearerror();
    }
    worktable->runsqlfromfile(file, false);
    QFile::remove(file);
    // Every insert is checked: the table must hold every distinct value.
    qint64 count = -1;
    // count stays -1 when there is no connection or the query fails. The number of distinct values
    // is never negative, so that case ends as a failure below.
    if (m_db && m_db->activeconnection() && m_db->activeconnection()->connected()) {
        QSqlQuery q(m_db->activeconnection()->database());
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM `") + tablename + QLatin1Char('`')) && q.next()) {
            count = q.value(0).toLongLong();
        }
    }
    if (count != m_distinct) {
        if (jarerror) {
            jarerror->seterror(jarerrsql, QStringLiteral("SQL Error look-up table ") + tablename +
                                              QStringLiteral(" holds ") + QString::number(count) +
                                              QStringLiteral(" of ") + QString::number(m_distinct) +
                                              QStringLiteral(" values"));
        }
        return false;
    }
    return true;
}

// Only the source table's columns are selected. The look-up column is unique, so the join does not
// repeat a source row.
QString tmysqltemptable::makesql(tmysqljartable *sourcetable, int fieldno) const
{
    const QString source = sourcetable->tablename;
    const QString field = sourcetable->cds ? sourcetable->cds->fielddefs().value(fieldno).name : QString();
    return QStringLiteral("select ") + source + QStringLiteral(".* from  ") + source +
           QStringLiteral(" JOIN ") + tablename + QStringLiteral(" ON ") + source + QLatin1Char('.') + field +
           QStringLiteral(" = ") + tablename + QStringLiteral(".LookID");
}

// The loaded values act as LIKE patterns, so a % in one of them is a wildcard and a row that fits
// two patterns comes back twice. A missing dataset or a field number out of range gives an empty
// text.
QString tmysqltemptable::makelikesql(tmysqljartable *sourcetable, int fieldno) const
{
    if (!sourcetable->cds || fieldno >= sourcetable->cds->fieldcount() || fieldno < 0) {
        return {};
    }
    const QString source = sourcetable->tablename;
    return QStringLiteral("select * from  ") + source + QStringLiteral(" JOIN ") + tablename +
           QStringLiteral(" ON ") + source + QLatin1Char('.') + sourcetable->cds->fielddefs()[fieldno].name +
           QStringLiteral(" LIKE ") + tablename + QStringLiteral(".LookID");
}

QString tmysqltemptable::findid(const QString &aid, const QString &defval)
{
    QString result = defval;
    // The store searches its copy on the id column.
    tmysqljartable &w = *worktable;
    // The first search lists all fields with empty values and makes the first field the key. Later
    // calls skip this as long as indexnames stays filled.
    if (w.cds && w.cds->active() && w.indexnames && w.indexnames->isEmpty() && w.cds->fieldcount() > 0) {
        w.fieldnames->clear();
        w.fieldvalues->clear();
        for (const auto &f : w.cds->fielddefs()) {
            *w.fieldnames << f.name;
            *w.fieldvalues << QString();
        }
        *w.indexnames << w.cds->fielddefs()[0].name;
        w.setkey(0);
    }
    worktable->setkeys(upperstr(aid));
    // The id is compared once more after the search, ignoring case, so landing on a row with
    // another id still gives defval.
    if (worktable->findkey() && worktable->getfield(0).compare(aid, Qt::CaseInsensitive) == 0) {
        result = worktable->getfield(1);
    }
    return result;
}

void tmysqltemptable::setid(const QString &aid, const QString &aval)
{
    static const QString marker = QStringLiteral(":>:<:!!");
    // The marker tells a missing id from one whose setting is empty, and so decides between
    // changing a row and adding one. No real setting may equal it.
    const QString found = findid(upperstr(aid), marker);
    worktable->putfield(0, aid);
    worktable->putfield(1, aval);
    if (worktable->setupdatemode(found != marker)) {
        worktable->writerecord();
    }
    worktable->flush();
}

QString tmysqltemptable::currentlookid()
{
    return worktable->cds ? worktable->cds->text(0) : QString();
}

void tmysqltemptable::cleartemptables(tMysqlJardatabase *db)
{
    if (!db) {
        return;
    }
    const QDateTime now = platform::clock().now();
    // The time is stored at the end of a sweep, so one database object is swept at most once in 12
    // hours.
    if (!(db->lasttmpchecktime < now.addSecs(-12 * 3600))) {
        return;
    }
    const QString yesterday = datetoyymmdd(now.addDays(-1));
    QStringList names;
    db->gettablenamelist(names);
    for (const QString &name : names) {
        // Dates as yymmdd sort as text. On 240310 yesterday is "240309": a table dated 240309 is
        // dropped, while one dated 240310 stays because it may still be in use.
        if (name.left(5).compare(QLatin1String("__TMP"), Qt::CaseInsensitive) == 0 &&
            name.mid(5, 6) <= yesterday) {
            db->Droptable(name);
        }
    }
    db->lasttmpchecktime = now;
}

// ---- List loading of the MySQL table
// ------------------------------------------------------------------------

bool tmysqljartable::loadwithlist(const QString &acolumnname, const QStringList &olist, const QString &user,
                                  const QString &filtersql, bool partial)
{
    // Declared out here because destroying the object clears the look-up table, which must exist
    // until the joined statement has run.
    std::unique_ptr<tmysqltemptable> lookup;
    QString statement;
    bool loaded = true;
    if (!olist.isEmpty()) {
        lookup = std::make_unique<tmysqltemptable>(mysqldb, user, true, false);
        loaded = lookup->loadvalues(olist);
        const QString name = lookup->tablename;
        if (partial) {
            // A listed value matches every row whose column starts with it: "AB" selects "ABC1".
            // filtersql is not applied in this branch.
            statement = QStringLiteral("select ") + tablename + QStringLiteral(".* from ") + tablename +
                        QLatin1Char(',') + name + QStringLiteral(" Where  ") + name +
                        QStringLiteral(".LookID = substr(") + tablename + QLatin1Char('.') + acolumnname +
                        QStringLiteral(",1,length(") + name + QStringLiteral(".LookID))");
        } else {
            statement = QStringLiteral("select ") + tablename + QStringLiteral(".* from ") + tablename +
                        QStringLiteral(" JOIN ") + name + QStringLiteral(" ON ") + tablename +
                        QLatin1Char('.') + acolumnname + QStringLiteral(" = ") + name +
                        QStringLiteral(".LookID");
            if (!filtersql.isEmpty()) {
                // The filter goes in as written, so it must be a complete condition without the
                // word "where".
                statement += QStringLiteral(" where ") + filtersql;
            }
        }
    } else {
        // A condition that is never true yields no rows but still delivers the table's columns.
        statement = QStringLiteral("select * from ") + tablename + QStringLiteral(" where 1>1");
    }
    repeatlastsql = true;
    if (loaded) {
        runsql(statement);
    }
    // The rows have been fetched by now, so the look-up table can go.
    lookup.reset();
    const bool result = loaded && cds && !cds->isempty();
    if (cds && cds->indexfieldnames().isEmpty() && cds->fieldcount() > 0) {
        cds->setindexfieldnames(cds->fielddefs()[0].name);
    }
    // After a failed load or one without rows, the dataset is replaced by an empty one, so no rows
    // of an earlier statement remain.
    if (!result && !olist.isEmpty()) {
        repeatlastsql = true;
        runsql(QStringLiteral("select * from ") + tablename + QStringLiteral(" where 1>1"));
    }
    return result;
}

// Matches whole values. The result is false for an empty list, a failed load and no matching row
// alike.
bool tmysqljartable::loadfromlist(const QString &acolumnname, const QStringList &olist, const QString &user)
{
    return loadwithlist(acolumnname, olist, user, QString(), false);
}

bool tmysqljartable::loadfromlistwithfilter(const QString &acolumnname, const QStringList &olist,
                                            const QString &user, const QString &filtersql)
{
    return loadwithlist(acolumnname, olist, user, filtersql, false);
}

// Matches by leading part. With both "AB" and "ABC" listed, a row "ABC1" is selected twice.
bool tmysqljartable::loadfrompartlist(const QString &acolumnname, const QStringList &olist,
                                      const QString &user)
{
    return loadwithlist(acolumnname, olist, user, QString(), true);
}
