// The MySQL table's statement log (the database's log file), its change log (the table's ".log" in
// the logs folder) and the quick log (the day of the month + "MySQL.log").

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/systemqueries.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqljartable.h"
#include "platform/clock.h"

namespace
{

QString filepart(const QString &name)
{
    // lastIndexOf gives -1 for a separator that does not occur, so the larger result is the last
    // separator of either kind. "lab/data\results" gives "results", and a name without a separator
    // comes back whole.
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return cut >= 0 ? name.mid(cut + 1) : name;
}

QString slashed(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))
               ? folder
               : folder + QLatin1Char('/');
}

} // namespace

void tmysqljartable::setlogging(const QString &auser, const QString &afunc)
{
    log_user = auser;
    log_func = afunc;
    setforlogging();
}

// Keeps a list that already exists, so calling it again loses no change lines still waiting to be
// written.
void tmysqljartable::setforlogging()
{
    if (logging) {
        return;
    }
    if (!changeloglist) {
        changeloglist = std::make_unique<QStringList>();
    }
    logging = true;
}

// Both logs get the same line. A change waits in changeloglist until savelogging writes it, while
// other text goes straight to the database's log file. With logging off nothing is written.
void tmysqljartable::updatelogging(const QString &s, bool achange)
{
    const QString line = userdatetimetext(platform::clock().now()) + QLatin1Char(' ') +
                         (mysqldb ? mysqldb->exename : QString()) + QLatin1Char(' ') +
                         (mysqldb ? mysqldb->gotip : QString()) + QLatin1Char(' ') + tablename +
                         QLatin1Char(' ') + s;
    if (achange && logging && changeloglist) {
        *changeloglist << line;
        // The test comes after the append: with the default limit of 100, the 101st line triggers
        // the write, so no more than 100 lines wait between calls.
        if (changeloglist->size() > changeloglistflushsize) {
            savelogging();
            changeloglist->clear();
        }
    } else if (logging && mysqldb && !mysqldb->logname.isEmpty()) {
        appendlisttofile({line}, mysqldb->logname);
    }
}

void tmysqljartable::savelogging()
{
    if (!logging || !changeloglist || changeloglist->isEmpty()) {
        return;
    }
    if (mysqldb && mysqldb->logchangesfolder.isEmpty()) {
        mysqldb->setlogchangesfolder();
    }
    if (mysqldb && !mysqldb->logchangesfolder.isEmpty()) {
        appendlisttofile(*changeloglist,
                         slashed(mysqldb->logchangesfolder) + filepart(tablename) + QStringLiteral(".log"));
    }
    changeloglist->clear();
}

// The waiting lines exist only in memory, so they must be saved before the list is released.
void tmysqljartable::closelogging()
{
    savelogging();
    if (logging) {
        changeloglist.reset();
    }
}

void tmysqljartable::Quicklog(const QString &s)
{
    const QString line = userdatetimetext(platform::clock().now()) + QLatin1Char(' ') + getlocalip() +
                         QLatin1Char(' ') + tablename + QLatin1Char(' ') + s;
    Quickloglist({line});
}

// Does not look at the logging flag, so quick lines are written even when setlogging was never
// called. Without a database or a logs folder they are dropped silently.
void tmysqljartable::Quickloglist(const QStringList &t)
{
    if (!mysqldb) {
        return;
    }
    if (mysqldb->logchangesfolder.isEmpty()) {
        mysqldb->setlogchangesfolder();
    }
    if (mysqldb->logchangesfolder.isEmpty()) {
        return;
    }
    // Only the day goes into the name, as two digits: the 5th of every month uses "05MySQL.log".
    const QString day = platform::clock().now().toString(QStringLiteral("dd"));
    appendlisttofile(t, slashed(mysqldb->logchangesfolder) + day + QStringLiteral("MySQL.log"));
}
