// The MySQL table's schema changes: each writes a small script into the local data folder, runs it
// through the script runner and deletes it.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqljartable.h"
#include "platform/clock.h"

#include <QFile>

namespace
{

// The time stamp sets the scripts of successive changes apart. The file lies in the local folder,
// so that folder must be writable.
QString scriptname()
{
    const QDateTime now = platform::clock().now();
    return getlocalfolder() + QStringLiteral("__tmp") + datestampyymmdd(now) + timehhmmss(false) +
           QStringLiteral(".sql");
}

// Logs the script, runs it from a file of its own and deletes the file again.
bool runschemascript(tmysqljartable &table, const QStringList &script)
{
    if (jarsession) {
        jarsession->log(script.join(QLatin1Char('\n')));
    }
    const QString file = scriptname();
    savelisttofile(script, file);
    // The script file must exist until the runner returns. It is deleted whether the run succeeded
    // or not, so the result is kept first and handed back afterwards.
    const bool result = table.runsqlfromfile(file, true);
    QFile::remove(file);
    return result;
}

} // namespace

// createtext must end with the closing bracket of the column list and carry no semicolon, because
// the engine and row format follow it as further lines of the same statement. No result comes back
// to the caller.
void tmysqljartable::CreateTable(tMysqlJardatabase *db, const QString &createtext)
{
    const QStringList script{createtext, QStringLiteral("ENGINE=InnoDB"),
                             QStringLiteral("ROW_FORMAT=DEFAULT;")};
    const QString file =
        getlocalfolder() + QStringLiteral("__TMP") + timehhmmss(false) + QStringLiteral("table_create.sql");
    savelisttofile(script, file);
    // A table object that was never opened has no source dataset or copy yet, so they are made
    // here, with the time in their name. An existing copy drops its unsent changes instead.
    if (dsql && cds) {
        cds->cancelupdates();
    } else {
        makecomponents(db, QStringLiteral("_New") + timehhmmss(false), 0);
    }
    runsqlfromfile(file, false);
    QFile::remove(file);
}

// Each line pairs a column name with its definition. Columns the copy does not know are added;
// known ones are left alone unless changemode is set and their position differs. The check uses
// the fields of the copy, so the copy must show the table's columns when this is called.
bool tmysqljartable::Addnewfield(const QStringList &fielddatalist, bool changemode)
{
    if (!mysqldb || !cds) {
        return false;
    }
    QStringList script{QStringLiteral("USE `") + mysqldb->databasename + QStringLiteral("`;")};
    const QString table = QLatin1Char('`') + tablename + QLatin1Char('`');
    bool added = false;
    for (const QString &line : fielddatalist) {
        const QString name = namepart(line);
        const QString definition = valuepart(line).trimmed();
        const int field = cds->fieldindex(name);
        if (field < 0) {
            script << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD `") + name +
                          QStringLiteral("` ") + definition + QLatin1Char(';');
            // The neighbour in the copy decides. For a column at index 3 defined as "INT AFTER
            // `b`", nothing happens when index 2 is "b", but a statement is written when index 2
            // is "a". Testing field > 0 keeps the index field - 1 in range.
            added = true;
        } else if (changemode && definition.contains(QLatin1String("AFTER `"), Qt::CaseInsensitive) &&
                   field > 0 && !definition.contains(cds->fielddefs()[field - 1].name, Qt::CaseInsensitive)) {
            // The column is moved behind the one the definition names.
            script << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" CHANGE COLUMN `") + name +
                          QStringLiteral("` `") + name + QStringLiteral("` ") + definition + QLatin1Char(';');
            added = true;
        }
    }
    // The script always holds the USE line, so its size cannot tell whether there is work. False
    // here means that nothing had to change, not that a statement failed.
    if (!added) {
        return false;
    }
    return runschemascript(*this, script);
}

// fieldname is placed inside one pair of backticks, so it names a single column.
bool tmysqljartable::Addnewindex(const QString &Indexname, const QString &fieldname)
{
    if (!mysqldb) {
        return false;
    }
    const QStringList script{QStringLiteral("USE `") + mysqldb->databasename + QStringLiteral("`;"),
                             QStringLiteral("ALTER TABLE `") + tablename + QStringLiteral("` ADD INDEX `") +
                                 Indexname + QStringLiteral("` (`") + fieldname + QStringLiteral("`);")};
    return runschemascript(*this, script);
}

// Unlike Addnewfield, this writes a statement for every line: a column the copy knows is changed
// to the given definition, and an unknown one is added.
bool tmysqljartable::Amendfields(const QStringList &fielddatalist)
{
    if (!mysqldb || !cds || fielddatalist.isEmpty()) {
        return false;
    }
    const bool version8 = mysqldb->ver1 > 7;
    QStringList script{QStringLiteral("USE `") + mysqldb->databasename + QStringLiteral("`;")};
    const QString table = QLatin1Char('`') + tablename + QLatin1Char('`');
    for (const QString &line : fielddatalist) {
        const QString name = namepart(line);
        const QString definition = valuepart(line).trimmed();
        if (cds->fieldindex(name) >= 0) {
            // CHANGE COLUMN takes the old name and then the new one. Repeating the same name keeps
            // it and changes only the definition.
            if (version8) {
                script << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" CHANGE COLUMN `") + name +
                              QStringLiteral("`  `") + name + QStringLiteral("`  ") + definition +
                              QLatin1Char(';');
            } else {
                script << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" CHANGE COLUMN `") + name +
                              QStringLiteral("`  ") + definition + QLatin1Char(';');
            }
        } else {
            script << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD `") + name +
                          QStringLiteral("` ") + definition + QLatin1Char(';');
        }
    }
    return runschemascript(*this, script);
}

bool tmysqljartable::Droptable()
{
    return mysqldb && mysqldb->Droptable(tablename);
}

bool tmysqljartable::TableExists(tMysqlJardatabase *db, const QString &tblname)
{
    return db && db->tableexistsindatabase(tblname);
}

void tmysqljartable::Emptytable()
{
    // The statement and its bound values are copied before TRUNCATE runs, because they are needed
    // to fill the copy again afterwards. A statement with "?" marks could not be run again from
    // its text alone.
    const QString kept = source() ? source()->plainsql() : QString();
    const QVariantList keptvalues = m_lastvalues;
    repeatlastsql = true;
    ExecSQL(QStringLiteral("TRUNCATE TABLE ") + tablename, true);
    // With no earlier statement there is nothing to show again, so the table is only emptied.
    if (!kept.isEmpty()) {
        repeatlastsql = true;
        runsqlbound(kept, keptvalues, true);
    }
}
