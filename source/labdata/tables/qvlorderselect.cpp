// The orders table object's selections, counts, searches, navigation, local indexes, aggregates and
// account lists.

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "labdata/jar/clientdataset.h"
#include "labdata/tables/labtables.h"
#include "labdata/tables/lookuplist.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvldataset.h"
#include "labdata/tables/qvlorder.h"

#include "labdata/jar/sqlscript.h"
#include "labdata/tables/qvltrace.h"
#include "platform/clock.h"

namespace
{

// Lists of this many keys or more reach the server through a look-up table.
constexpr int lookuplistsize = 500;
// Lines of the missing-job list before "More...".
constexpr int missinglistsize = 25;

// The condition is never true, so this opens with the orders columns and no rows. It replaces an
// earlier selection that could otherwise be mistaken for the result.
const QString nothingselected = QStringLiteral("select * from orders where 1>1");

} // namespace

// ---- Statement text ------------------------------------------------------------------------------------

bool TDBorder::onsqlite() const
{
    // AZeos is preferred to ASQL. Without a dataset or connection the answer is false, and sqltext
    // then writes MySQL text.
    tsourcedataset *q = sqlds ? (sqlds->AZeos ? sqlds->AZeos : sqlds->ASQL) : nullptr;
    return q && q->connection() && q->connection()->issqlite();
}

// Returns the text with its quotes, so callers add none. On SQLite a quote inside is doubled:
// O'Neil becomes 'O''Neil'.
QString TDBorder::sqltext(const QString &text) const
{
    if (onsqlite()) {
        QString v = text;
        v.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    }
    // MySQL escapes, in the double quotes the statements are written with.
    return sqlliteraltext(text, QLatin1Char('"'));
}

// A lookupdatabase function, when set, goes before the shared tables' database. The result is null
// when there is neither.
tMysqlJardatabase *TDBorder::lookupdb() const
{
    if (lookupdatabase) {
        return lookupdatabase();
    }
    return labtables ? labtables->database : nullptr;
}

// ---- Running a selection -------------------------------------------------------------------------------

bool TDBorder::sendpending(const QString &what)
{
    // With no open dataset or no changes there is nothing to lose, which counts as success.
    if (!cds || !cds->active() || cds->changecount() == 0) {
        return true;
    }
    // Replacing the rows would drop changes held for a later flush.
    const int failures = cds->applyupdates(-1);
    if (failures == 0) {
        return true;
    }
    reporterror(QStringLiteral("Error ") + QString::number(failures) + QStringLiteral(" changes not sent (") +
                cds->lasterror() + QStringLiteral(") before ") + what);
    // Callers must stop on false: the unsent changes are still in the dataset and closing it would
    // drop them.
    seterror(11, cds->lasterror());
    return false;
}

// Held changes go out before the close. If that fails the old rows stay; if the open fails they
// are already gone. suffix ends the reported message, while a non-empty openerror replaces the
// message altogether, the database's reason included.
bool TDBorder::runselection(const QString &sql, const QString &suffix, const QString &openerror)
{
    if (!cds || !sqlds) {
        reporterror(QStringLiteral("Error No client dataset") + suffix);
        return false;
    }
    if (!sendpending(sql)) {
        return false;
    }
    sqlds->closecds(*cds);
    sqlds->setsql(sql);
    reporterror(sqlds->currentsql());
    if (sqlds->opencds(*cds)) {
        return true;
    }
    const QString message = sqlds->opencdserror.isEmpty() ? sqlds->lasterror() : sqlds->opencdserror;
    reporterror(openerror.isEmpty() ? QStringLiteral("Error ") + message + suffix : openerror);
    return false;
}

// Short lists become an "in (...)" condition and long ones a join on a look-up table; how holds
// the statement pieces for both, so the two forms must select the same orders. integers says that
// the keys are job numbers.
void TDBorder::selectlist(const QStringList &keys, const QString &userid, bool integers,
                          const tlistselection &how, const QString &additionalstr)
{
    // An empty list leaves the current rows as they are; it does not clear them.
    if (keys.isEmpty()) {
        return;
    }
    // additionalstr is statement text, not a value. The brackets keep an "or" inside it from
    // loosening the list condition.
    const QString extra =
        additionalstr.isEmpty() ? QString() : QStringLiteral(" and (") + additionalstr + QLatin1Char(')');
    if (keys.size() < lookuplistsize) {
        // Job numbers are written as numbers and other keys as escaped literals: a key never becomes
        // statement text of its own.
        QStringList items;
        // Keys that are not numbers are dropped without a report when integers is set: " 1200 "
        // becomes 1200 and "12a" is left out.
        for (const QString &key : keys) {
            if (integers) {
                bool ok = false;
                const qint64 n = key.trimmed().toLongLong(&ok);
                if (ok) {
                    items << QString::number(n);
                }
            } else {
                items << sqltext(key);
            }
        }
        // If every key was dropped, "in ()" would be a MySQL syntax error, so an empty selection
        // is run instead.
        runselection(items.isEmpty() ? nothingselected
                                     : how.inlist + items.join(QLatin1Char(',')) + QLatin1Char(')') +
                                           how.inlisttail + extra,
                     how.suffix, how.openerror);
        return;
    }
    // The object stays in scope until the method returns, so it outlives the joined selection that
    // names its table.
    tlookuplist lookup(lookupdb(), userid, keys, integers);
    if (!lookup.failure().isEmpty()) {
        // Empties the rows first, so that a failed look-up does not leave the previous selection
        // looking like the answer.
        runselection(nothingselected, how.suffix, how.openerror);
        reporterror(QStringLiteral("Error ") + lookup.failure() + how.suffix);
        return;
    }
    // arg puts the table name in at every %1. extra begins with " and", so the joined text must
    // end in a condition, be it an ON or a WHERE.
    runselection(how.joined.arg(lookup.tablename()) + extra, how.suffix, how.openerror);
}

void TDBorder::selectordersfromalist(QStringList &jobnumlist, const QString &userid,
                                     const QString &additionalstr)
{
    // The joined form has no WHERE, so additionalstr extends its ON condition; for an inner join
    // the effect is the same.
    selectlist(jobnumlist, userid, true,
               {QStringLiteral("select * from orders where `autojobnum` in ("), QString(),
                QStringLiteral("select orders.* from orders JOIN %1 ON orders.autojobnum = %1.LookID"),
                QStringLiteral(" read_jobs_from a list"), QString()},
               additionalstr);
}

void TDBorder::selectordersfromatraylist(QStringList &traylist, const QString &userid,
                                         const QString &additionalstr)
{
    // The condition linking tray to orders stands in the tail, behind the bracket that closes the
    // list. An order with two trays in the list comes back twice.
    selectlist(traylist, userid, false,
               {QStringLiteral("select orders.* from orders,tray where tray.trayid in ("),
                QStringLiteral(" and (tray.orderid = orders.orderid)"),
                QStringLiteral("select orders.* from orders,tray,%1 where orders.orderid = tray.orderid  and "
                               "tray.trayid = %1.LookID"),
                QStringLiteral(" read_jobs_from a  traylist"), QString()},
               additionalstr);
}

void TDBorder::selectorderidsfromalist(QStringList &orderidlist, const QString &userid)
{
    selectlist(orderidlist, userid, false,
               {QStringLiteral("select * from orders where `orderid` in ("), QString(),
                QStringLiteral("select orders.* from orders JOIN %1 ON orders.orderid = %1.LookID"),
                QStringLiteral(" read_jobs_from a list"), QString()},
               QString());
}

void TDBorder::selectorderidsfromastr(QString &orderstr, const QString &userid)
{
    const QString suffix = QStringLiteral(" read_orders_from order string");
    const QString openerror = QStringLiteral("Open Error") + suffix;
    // The entries are taken out of the caller's quoting and quoted again, so the text cannot add
    // conditions of its own.
    QStringList entries;
    // A text that cannot be split selects nothing. The error is reported after the empty selection
    // has run.
    if (!TDBTrace::splitorderstr(orderstr, entries)) {
        runselection(nothingselected, suffix, openerror);
        reporterror(QStringLiteral("Error Unbalanced quotes") + suffix);
        return;
    }
    // Unlike selectlist with no keys, an order string without entries clears the rows.
    if (entries.isEmpty()) {
        runselection(nothingselected, suffix, openerror);
        return;
    }
    selectlist(entries, userid, false,
               {QStringLiteral("select * from orders where `orderid` in ("), QString(),
                QStringLiteral("select orders.* from orders JOIN %1 ON orders.orderid = %1.LookID"), suffix,
                openerror},
               QString());
}

void TDBorder::selectordersforcustomers(const QStringList &customerlist, const QString &userid)
{
    Q_UNUSED(userid);
    // Without this the statement would end at "where" and fail.
    if (customerlist.isEmpty()) {
        return;
    }
    QStringList conditions;
    for (const QString &account : customerlist) {
        conditions << QStringLiteral("(`AccountNo` = ") + sqltext(account) + QLatin1Char(')');
    }
    const QString sql =
        QStringLiteral("Select * from orders where ") + conditions.join(QStringLiteral(" or "));
    // With cdsQuarendel the request goes through the data module and this object's own rows stay;
    // otherwise they are replaced.
    if (QVLDataModule && QVLDataModule->cdsQuarendel) {
        QVLDataModule->RunSQLRequest(sql);
    } else {
        runselection(sql, QStringLiteral(" read_orders_for customers"));
    }
}

// Replaces the whole selection with the one order and then moves to it. False means either a
// failed read or an order that was not found.
bool TDBorder::readOrderdataviaSQL(const QString &Reqkey)
{
    const QString key = Reqkey.trimmed();
    const QString sql = QStringLiteral("SELECT * FROM orders WHERE `OrderId` = ") + sqltext(key);
    if (!runselection(sql, QStringLiteral(" read_order_data_from_SQL ") + Reqkey)) {
        return false;
    }
    return findrecord(key);
}

// Returns the number of rows, -2 when the statement was not run (no dataset, or changes that could
// not be sent) and -1 when it failed to open. Callers test for 0 or more.
int TDBorder::runsql(const QString &sqlstr)
{
    if (!cds || !sqlds) {
        reporterror(QStringLiteral("Error No client dataset Run SQL ") + sqlstr);
        return -2;
    }
    if (!sendpending(sqlstr)) {
        return -2;
    }
    sqlds->closecds(*cds);
    sqlds->setsql(sqlstr);
    reporterror(sqlds->currentsql());
    if (!sqlds->opencds(*cds)) {
        reporterror(QStringLiteral("Error ") + sqlds->opencdserror + QStringLiteral(" Run SQL ") + sqlstr);
        return -1;
    }
    return numberofrecords();
}

// False with the old rows still in place is possible, when held changes could not be sent.
bool TDBorder::clearcds()
{
    return runsql(nothingselected) >= 0;
}

void TDBorder::RerunSQL()
{
    if (!sqlds) {
        return;
    }
    // Goes through runselection, so edits not yet sent are written before the rows are read again.
    runselection(sqlds->Lastsql, QStringLiteral(" rerunsql qvlorder"));
}

// ---- Counts and ranges ---------------------------------------------------------------------------------

tclientdataset *TDBorder::runanswer(const QString &sql)
{
    // With cdsQuarendel the answer lands there and the orders rows survive. Without it the answer
    // takes the place of the rows in this object's dataset, so a caller that still needs them must
    // select again. The returned pointer stays owned by its holder.
    tclientdataset *answer = nullptr;
    bool ok = false;
    if (QVLDataModule && QVLDataModule->cdsQuarendel) {
        QVLDataModule->RunSQLRequest(sql);
        ok = QVLDataModule->RunSQLSuccess;
        answer = QVLDataModule->cdsQuarendel.get();
    } else {
        ok = runsql(sql) >= 0;
        answer = cds;
    }
    // An answer without rows counts as no answer, so callers may read the first row unchecked.
    if (!ok || !answer || !answer->active() || answer->recordcount() == 0) {
        reporterror(QStringLiteral("Error no answer to ") + sql);
        return nullptr;
    }
    answer->first();
    return answer;
}

namespace
{

// A column of the answer row as a 32-bit integer; -1 (reported by the caller) when it is missing.
bool answervalue(tclientdataset *answer, const QString &column, int &value)
{
    if (!answer || answer->fieldindex(column) < 0) {
        return false;
    }
    // toInt gives 0 for what it cannot convert, so the NULL that MIN or MAX yields when no order
    // matches reads as 0, not as -1.
    value = answer->value(column).toInt();
    return true;
}

} // namespace

// wherestr is put in as it stands, so it must be a complete condition and not empty. The result is
// -1 when there is no answer, which keeps a failure apart from a count of 0.
int TDBorder::countrecords(const QString &wherestr)
{
    int value = -1;
    tclientdataset *answer = runanswer(
        QStringLiteral("SELECT COUNT(`autojobnum`) AS `FoundCount` FROM `orders` WHERE ") + wherestr);
    if (answer && !answervalue(answer, QStringLiteral("FoundCount"), value)) {
        value = -1;
    }
    return value;
}

// -1 means that the query gave no answer. When no order matches, the query still returns a row.
int TDBorder::minjobnumber(const QString &wherestr)
{
    int value = -1;
    tclientdataset *answer =
        runanswer(QStringLiteral("SELECT MIN(`autojobnum`) AS `MinJobnum` FROM `orders` WHERE ") + wherestr);
    if (answer && !answervalue(answer, QStringLiteral("MinJobnum"), value)) {
        value = -1;
    }
    return value;
}

int TDBorder::maxjobnumber(const QString &wherestr)
{
    int value = -1;
    tclientdataset *answer =
        runanswer(QStringLiteral("SELECT MAX(`autojobnum`) AS `MaxJobnum` FROM `orders` WHERE ") + wherestr);
    if (answer && !answervalue(answer, QStringLiteral("MaxJobnum"), value)) {
        value = -1;
    }
    return value;
}

// Asks for all three figures in one statement, so they describe the same moment. Returns the
// number of orders, or -1.
int TDBorder::findjobnumberrange(const QString &wherestr, qint64 &minnum, qint64 &maxnum)
{
    tclientdataset *answer =
        runanswer(QStringLiteral("SELECT MAX(`autojobnum`) AS `MaxJobnum`, MIN(`autojobnum`) "
                                 "AS `MinJobnum`, COUNT(`autojobnum`) AS `JobCount` FROM "
                                 "`orders` WHERE ") +
                  wherestr);
    int low = 0, high = 0, count = 0;
    // answervalue accepts a null answer, so one test covers a failed query and a missing column.
    // minnum and maxnum are written only after all three are read, and keep the caller's values on
    // failure.
    if (!answervalue(answer, QStringLiteral("MinJobnum"), low) ||
        !answervalue(answer, QStringLiteral("MaxJobnum"), high) ||
        !answervalue(answer, QStringLiteral("JobCount"), count)) {
        return -1;
    }
    minnum = low;
    maxnum = high;
    return count;
}

// ---- Searches ------------------------------------------------------------------------------------------

void TDBorder::refreshforfind()
{
    if (refreshonfind) {
        x_refresh();
    }
}

// An empty key moves to the first row and returns false with the error cleared, so that case can
// be told from a key not found, which sets error 6.
bool TDBorder::findrecord(const QString &keyval)
{
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return false;
    }
    refreshforfind();
    if (keyval.isEmpty()) {
        cds->first();
        clearerror();
        return false;
    }
    if (cds->locate(QStringLiteral("OrderId"), {keyval}, true, true)) {
        clearerror();
        return true;
    }
    seterror(6, cds->lasterror());
    return false;
}

// Needs an index on the order id and makes it if missing. The rows stay sorted by it afterwards;
// ClearIndex goes back to the index noted in LastIndex.
bool TDBorder::findrecordbykey(const QString &keyval)
{
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return false;
    }
    refreshforfind();
    if (keyval.isEmpty()) {
        cds->first();
        clearerror();
        return false;
    }
    // Without the index a key search is not possible, so the slower locate takes over.
    if (!SetIndex(QStringLiteral("OrderId"))) {
        return findrecord(keyval);
    }
    if (cds->findkey({keyval})) {
        clearerror();
        return true;
    }
    seterror(6, cds->lasterror());
    return false;
}

// Clears the error wherever the search ends up, so a caller that needs an exact match must check
// the row itself.
void TDBorder::findnearest(const QString &keyval)
{
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return;
    }
    refreshforfind();
    if (!keyval.isEmpty()) {
        cds->findnearest({keyval});
    } else {
        cds->first();
    }
    clearerror();
}

// Uses locate, which names its field and so does not depend on the current index.
bool TDBorder::findjobnum(qint64 jobnum)
{
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return false;
    }
    refreshforfind();
    if (cds->locate(QStringLiteral("AutoJobnum"), {jobnum}, false, false)) {
        clearerror();
        return true;
    }
    seterror(6, cds->lasterror());
    return false;
}

bool TDBorder::findjobnumbykey(qint64 jobnum)
{
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return false;
    }
    refreshforfind();
    // Sets an index only when none is in use, so an order of rows chosen by a caller is not
    // changed.
    if (cds->indexname().isEmpty() && cds->indexfieldnames().isEmpty()) {
        SetIndex(QStringLiteral("AutoJobnum"));
    }
    // A key search on an index over another field (the order-id index left by findrecordbykey) would
    // compare the number with that field: such a search goes through the plain locate instead.
    if (cds->currentindexfields().compare(QLatin1String("AutoJobnum"), Qt::CaseInsensitive) != 0) {
        return findjobnum(jobnum);
    }
    if (cds->findkey({jobnum})) {
        clearerror();
        return true;
    }
    seterror(6, cds->lasterror());
    return false;
}

// The first ten characters of an order id are the account, padded with spaces. Comparing all ten
// keeps "AB1" from matching an order of "AB12". reqkey is put in upper case, while an id of ten or
// more characters is compared as stored.
bool TDBorder::matchingorderid(const QString &reqkey)
{
    const QString account = upperfixedlength(reqkey, 10, QLatin1Char(' '));
    QString id = cds && cds->active() ? cds->text(QStringLiteral("OrderId")) : QString();
    if (id.size() < 10) {
        id = upperfixedlength(id, 10, QLatin1Char(' '));
    }
    return id.left(10) == account;
}

// ---- Navigation ----------------------------------------------------------------------------------------

void TDBorder::firstrecord()
{
    clearerror();
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return;
    }
    if (numberofrecords() == 0) {
        seterror(7, QString());
        return;
    }
    cds->first();
}

void TDBorder::lastrecord()
{
    clearerror();
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return;
    }
    if (numberofrecords() == 0) {
        seterror(7, QString());
        return;
    }
    cds->last();
}

// Stepping past the last row sets error 7 and goes back to the first row. A loop must therefore
// stop on the error, or it would run through the same rows again.
void TDBorder::nextrecord()
{
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return;
    }
    if (!cds->eof()) {
        cds->next();
    }
    if (cds->eof()) {
        seterror(7, QString());
        cds->first();
        return;
    }
    clearerror();
}

// bof is tested before the move and not after it, so the wrap to the last row, with error 8, comes
// on the call that already finds bof set.
void TDBorder::prevrecord()
{
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return;
    }
    if (cds->bof()) {
        seterror(8, QString());
        cds->last();
        return;
    }
    cds->prior();
    clearerror();
}

// A missing or closed dataset counts as empty, so firstrecord and lastrecord report it with error
// 7.
int TDBorder::numberofrecords()
{
    return cds && cds->active() ? cds->recordcount() : 0;
}

// ---- Local indexes -------------------------------------------------------------------------------------

QString TDBorder::MakeIndexname(const QString &afieldname)
{
    return afieldname + QStringLiteral("__Idx");
}

// Reuses an index with the expected name or one over the same field, and creates one only if
// neither exists. True means that the index is now in use.
bool TDBorder::AddIndex(const QString &afieldname)
{
    if (!cds) {
        return false;
    }
    // An empty name takes the index off, yet returns false because no index is in use afterwards.
    if (afieldname.isEmpty()) {
        cds->setindexname(QString());
        return false;
    }
    QString wanted = MakeIndexname(afieldname);
    bool found = false;
    for (const tindexdef &d : cds->indexdefs()) {
        if (d.name.compare(wanted, Qt::CaseInsensitive) == 0) {
            found = true;
        } else if (d.fields.compare(afieldname, Qt::CaseInsensitive) == 0) {
            found = true;
            // An index over the same field may have another name; taking that name avoids a second
            // index on the field.
            wanted = d.name;
        }
    }
    if (found) {
        return cds->setindexname(wanted);
    }
    if (cds->fieldindex(afieldname) < 0) {
        return false;
    }
    const qsizetype before = cds->indexdefs().size();
    cds->addindex(wanted, afieldname, 0);
    // The number of definitions shows whether the index was really made.
    if (cds->indexdefs().size() <= before) {
        return false;
    }
    return cds->setindexname(wanted);
}

// Notes the index in use so that ClearIndex can go back to it. Only one step is kept: after two
// calls in a row the index of the first is the one restored.
bool TDBorder::SetIndex(const QString &afieldname)
{
    if (cds && LastIndex != cds->indexname()) {
        LastIndex = cds->indexname();
    }
    return AddIndex(afieldname);
}

// An empty LastIndex takes the index off. As it is emptied here, a second call in a row leaves the
// rows without an index.
void TDBorder::ClearIndex()
{
    if (!cds) {
        return;
    }
    cds->setindexname(LastIndex);
    LastIndex.clear();
}

// ---- Aggregates ----------------------------------------------------------------------------------------

void TDBorder::MakeAggregates()
{
    // A repeated call must not add the pair again. The order of the two matters: maxvalue reads
    // the first entry and minvalue the second.
    if (!aggregates.empty()) {
        return;
    }
    aggregates.push_back(
        {QStringLiteral("MaxJobNumber"), QStringLiteral("Max(Autojobnum)"), aggregatesactive});
    aggregates.push_back(
        {QStringLiteral("MinJobNumber"), QStringLiteral("Min(Autojobnum)"), aggregatesactive});
}

// The flag is stored as well as passed on, so it also holds for aggregates that MakeAggregates
// creates later.
void TDBorder::SetAggregates(bool b)
{
    aggregatesactive = b;
    for (taggregate &a : aggregates) {
        a.active = b;
    }
}

namespace
{

// The value of an aggregate "Max(field)" or "Min(field)" over the rows; -1 when it has none.
int aggregatevalue(tclientdataset *cds, const TDBorder::taggregate &a)
{
    if (!cds || !cds->active() || !a.active) {
        return -1;
    }
    // "Max(Autojobnum)" has its brackets at 3 and 14, which gives the function "Max" and the ten
    // characters from 4, "Autojobnum".
    const int open = int(a.expression.indexOf(QLatin1Char('(')));
    const int close = int(a.expression.lastIndexOf(QLatin1Char(')')));
    if (open < 0 || close < open) {
        return -1;
    }
    const QString function = a.expression.left(open).trimmed();
    const QString field = a.expression.mid(open + 1, close - open - 1).trimmed();
    if (cds->fieldindex(field) < 0) {
        return -1;
    }
    QVariant v;
    if (function.compare(QLatin1String("Max"), Qt::CaseInsensitive) == 0) {
        v = cds->aggregatemax(field);
    } else if (function.compare(QLatin1String("Min"), Qt::CaseInsensitive) == 0) {
        v = cds->aggregatemin(field);
    } else {
        return -1;
    }
    return strtointsafe(v.toString());
}

} // namespace

// Gives -1 until MakeAggregates has run and whenever the aggregates are switched off.
int TDBorder::maxvalue()
{
    return aggregates.size() < 2 ? -1 : aggregatevalue(cds, aggregates[0]);
}

int TDBorder::minvalue()
{
    return aggregates.size() < 2 ? -1 : aggregatevalue(cds, aggregates[1]);
}

// ---- Account lists -------------------------------------------------------------------------------------

namespace
{

// Every order of an account among the rows, in order-id order, as lines made by the given step.
void accountlines(TDBorder *self, const QString &account, QStringList &joblist,
                  QString (*line)(const tdborderrec &))
{
    // Cleared before the connection test, so a caller without a connection gets an empty list and
    // not an old one.
    joblist.clear();
    if (!QVLDataModule || !QVLDataModule->dbconnected()) {
        return;
    }
    // The data module's order object is walked when there is one, so its current row and record
    // move, not those of the object that was called.
    TDBorder *o = QVLDataModule->DBOrder ? QVLDataModule->DBOrder.get() : self;
    // The rows of one account are read in order-id order, and found by the whole padded account: a
    // longer account that begins with the same letters does not stop the list.
    const QString noted = o->LastIndex;
    const bool indexed = o->SetIndex(QStringLiteral("OrderId"));
    o->findrecord(TDBorder::makecustomerid(account));
    // Sorted by order id, an account's orders stand together, so the first row of another account
    // ends the list. The sort must be set before the search.
    while (o->pp && o->matchingorderid(account)) {
        // Fills orderrec from the current row; the line is made from that record, so this has to
        // come first.
        o->readrecord();
        if (!o->pp) {
            break;
        }
        joblist << line(o->orderrec);
        o->nextrecord();
    }
    if (indexed) {
        o->ClearIndex();
    }
    // SetIndex and ClearIndex both change LastIndex. Putting the noted value back lets a caller
    // that is between its own two calls still return to its index.
    o->LastIndex = noted;
}

} // namespace

void TDBorder::findlistofjobsforaccount(const QString &account, QStringList &joblist)
{
    // Each line is the order id and the job number. The step is a plain function pointer, so the
    // lambda cannot capture anything.
    accountlines(this, account, joblist,
                 [](const tdborderrec &r) { return r.OrderId + QLatin1Char(';') + r.getjobnum(); });
}

void TDBorder::findlistofreferencesforaccount(const QString &account, QStringList &joblist)
{
    accountlines(this, account, joblist, [](const tdborderrec &r) {
        return r.Reference.trimmed() + QLatin1Char(';') + r.getjobnum() + QLatin1Char(';') + r.EnteredDate;
    });
}

void TDBorder::findmissingjobnumbers(QStringList &alist, int daysback)
{
    // The start of the day daysback days ago: on 240310 with 7 days this is "2403030000". The
    // comparison is strict, so an order stamped exactly then is left out.
    const QString d = datetoyymmdd(platform::clock().now().addDays(-daysback)) + QStringLiteral("0000");
    // Finds orders, cancelled ones aside, that have no row in jobs. The inner query has the same
    // date limit, which keeps its list short without losing a match.
    const QString sql = QStringLiteral("SELECT * from orders where (entereddate > \"") + d +
                        QStringLiteral("\") AND orders.orderstatus <> 13 AND autojobnum NOT IN (") +
                        QStringLiteral("SELECT jobs.autojobnum FROM jobs,orders WHERE (jobs.autojobnum = "
                                       "orders.autojobnum AND orders.entereddate > \"") +
                        d + QStringLiteral("\")") + QLatin1Char(')');
    clearcds();
    // Replaces this object's selection, so the caller's earlier rows are gone afterwards.
    const int found = runsql(sql);
    alist.clear();
    // A failed query, below 0, and one that finds nothing both leave the list empty.
    if (found <= 0) {
        return;
    }
    firstrecord();
    // The size test stops a long result at the limit; the other one matters for a short result,
    // because nextrecord wraps to the first row at the end.
    while (pp && alist.size() < missinglistsize) {
        readrecord();
        if (!pp) {
            break;
        }
        alist << orderrec.getjobnum();
        nextrecord();
    }
    // The figure is the total and not the remainder: 40 missing orders give 25 job numbers and
    // then "More...40".
    if (found > missinglistsize) {
        alist << QStringLiteral("More...") + QString::number(found);
    }
}
