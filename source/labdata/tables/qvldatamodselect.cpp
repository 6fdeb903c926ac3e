// The data module's order selections: which orders the orders copy (cdsQuarendel) holds, and the jobs
// and traces of the loaded orders.
//
// Caller text reaches a statement only as a quoted, escaped literal of the connection's dialect (the
// orders object's helper); job numbers are written as numbers. Key lists from 500 keys on are joined
// through a look-up table instead of an IN list.

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/tables/labtables.h"
#include "labdata/tables/lookuplist.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvldataset.h"
#include "platform/clock.h"

#include <QRegularExpression>

#include <algorithm>

#include <exception>

namespace
{

// Lists of this many keys or more reach the server through a look-up table.
constexpr int lookuplistsize = 500;

// Sits between the kind of failure and the selection's tag. The leading blank belongs to it and no
// blank follows, so a line reads "Open Error connecting to the database(read 1st)".
const QString connecting = QStringLiteral(" connecting to the database");

// An order id begins with its account filled up to ten characters. Padding before the wildcard
// keeps accounts apart: SMITH becomes SMITH and five blanks, so its pattern does not match the
// orders of SMITHY.
QString pad10(const QString &account)
{
    return padrightblanks(account, 10);
}

// "YYMMDD" of a date some days before today.
QString daysbeforetoday(int days)
{
    // Today goes through its date stamp and back so that only the day counts. On 10 March 2024, 10
    // days give 240229. Year, month and day stand in this order so that such texts compare like
    // the dates they name.
    return datetoyymmdd(yymmddtodate(datestampyymmdd(platform::clock().now())).addDays(-days));
}

// The date a year back with the start of its day: the oldest entry date a current order may have.
QString yearback()
{
    // The step is a fixed 365 days and not a calendar year: on 10 January 2025 the result is
    // 2401110000, because 2024 had 366 days.
    return datetoyymmdd(platform::clock().now().addDays(-365)) + QStringLiteral("0000");
}

// The LIKE condition's pattern for one account's orders, with its ESCAPE clause when one is needed.
QString accountlike(const TQVLDataModule &m, const QString &account)
{
    // The account is padded and escaped before the percent sign is added, so that sign is the
    // pattern's one wildcard. For account A_1 the underscore gets a backslash and matches only an
    // underscore; seven blanks and the percent sign follow.
    bool special = false;
    const QString pattern = likeescaped(pad10(account), special) + QLatin1Char('%');
    QString sql = m.sqlliteral(pattern);
    if (special) {
        // The backslash goes through sqlliteral like other text, so it is written as the
        // connection's dialect needs it, and the clause names the character likeescaped has put
        // in.
        sql += QStringLiteral(" ESCAPE ") + m.sqlliteral(QStringLiteral("\\"));
    }
    return sql;
}

QString booltext(bool b)
{
    return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString exceptiontext(const std::exception &e)
{
    return QString::fromStdString(e.what());
}

// Every "select *" (letter case ignored) becomes "select `orders`.*", so that a join adds no columns.
QString ordercolumnsonly(QString sql)
{
    // The pattern asks for exactly one blank between the word and the asterisk. Without the
    // rewrite a joined look-up table would add its LookID column to the loaded order rows.
    static const QRegularExpression selectall(QStringLiteral("select \\*"),
                                              QRegularExpression::CaseInsensitiveOption);
    sql.replace(selectall, QStringLiteral("select `orders`.*"));
    return sql;
}

// Tells readrelated which rows to fetch and by which key. The first three kinds read through
// DBJobs, the two trace kinds through DBTrace. The values travel as int, since this type is known
// in this file only.
enum trelated { jobsbyorderid, jobsbyjobnum, jobnumbers, traces, tracestoday };

} // namespace

// How one selection of the common pattern reports and what it sets.
struct TQVLDataModule::tselection {
    QString label;        // written before the statement in the report line
    QString tag;          // follows "the database" in the failure lines
    QString exceptiontag; // when the exception line has a tag of its own
    QString openerror;    // the whole line of a false open, when not the usual one
    // Written either way: a selection that leaves this false clears JobHeadersread when it opens.
    bool headers = false; // JobHeadersread after a successful open
    // Kept apart from the account itself, because an empty account is a value too: Readjobheaders
    // without an account stores the empty text, while other selections leave the remembered
    // account alone.
    bool setaccount = false;
    QString account;
    // A selection that turns this off must call sendpendingorders itself, as
    // ReadCurrentOrdersinatray does, because runselection then skips the sending along with the
    // closing.
    bool closefirst = true; // close the copy and clear JobDetailsread first
    // Turned off where an empty key list leads to a statement that is meant to find no row.
    bool report = true;
    bool alljobs = false; // JobDetailsread cleared after the open (not before)
};

// Puts a backslash before each character that LIKE treats specially, the backslash included, since
// a bare one would take the character after it as escaped: A_1% becomes A\_1\%. The flag is reset
// first, so it describes this text alone. The result is a pattern and not yet a literal; it still
// has to go through sqlliteral.
QString likeescaped(const QString &text, bool &special)
{
    special = false;
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('_') || c == QLatin1Char('%') || c == QLatin1Char('\\')) {
            escaped += QLatin1Char('\\');
            special = true;
        }
        escaped += c;
    }
    return escaped;
}

// Quoting depends on the connection, so the helper object must be bound to QVLOrderds. DBOrder
// serves when it already works on that data set; otherwise a temporary order object without a
// client data set is bound to it just for this text. The quotes are part of the result.
QString TQVLDataModule::sqlliteral(const QString &text) const
{
    if (DBOrder && DBOrder->sqlds == QVLOrderds.get()) {
        return DBOrder->sqltext(text);
    }
    TDBorder scratch;
    scratch.setclientdataset(nullptr, QVLOrderds.get());
    return scratch.sqltext(text);
}

// The one path by which the common selections replace the copy: pending changes are sent, the copy
// is closed, the statement is set and reported, then opened. Failures are reported and neither
// thrown on nor returned, so callers learn the outcome from the copy and the flags. A failed open
// leaves JobHeadersread and JobheadersAccount as they were.
void TQVLDataModule::runselection(const QString &sql, const tselection &how)
{
    if (how.closefirst) {
        // Rows changed but not yet sent would be dropped with the copy.
        if (!sendpendingorders(how.label.trimmed())) {
            // When the changes could not be sent, nothing else happens: the copy, its statement
            // and the flags stay as they are, so the unsent edits survive.
            return;
        }
        closecds();
        if (!how.alljobs) {
            JobDetailsread = false;
        }
    }
    QVLOrderds->setsql(sql);
    if (how.report) {
        reporterror(how.label + sql);
    }
    try {
        if (opencds()) {
            Lastorderreloadtime = platform::clock().now();
            JobHeadersread = how.headers;
            if (how.setaccount) {
                JobheadersAccount = how.account;
            }
            // Runs inside the try block after the flags are set. An exception from here is
            // therefore reported like a failed open, with the reload time and header flag already
            // changed.
            runordersafteropen();
        } else {
            reporterror(how.openerror.isEmpty() ? QStringLiteral("Open Error") + connecting + how.tag
                                                : how.openerror);
        }
        // Reached after a true and a false open alike. Until then JobDetailsread keeps its former
        // value, so whatever runs during closing and opening still sees it.
        if (how.alljobs) {
            JobDetailsread = false;
        }
    } catch (const std::exception &e) {
        reporterror(QStringLiteral("Error ") + exceptiontext(e) + connecting +
                    (how.exceptiontag.isEmpty() ? how.tag : how.exceptiontag));
    }
    // The connection state follows the copy: it counts as connected just when the copy is open
    // after the attempt, whichever way the attempt ended.
    setdbconnected(cdsQuarendel->active());
}

// Builds the table that long key lists are joined through and hands its ownership to the caller,
// who keeps the object until the joined statement has been opened. A null result means the failure
// has been reported already; callers then select no row rather than drop the restriction.
std::unique_ptr<tlookuplist> TQVLDataModule::makeselectionlookup(const QStringList &keys,
                                                                 const QString &userid, bool integers,
                                                                 const QString &tag)
{
    // The Lookupdatabase hook goes first when one is set; otherwise the lab tables' database is
    // used, and without either the look-up list receives a null pointer.
    tMysqlJardatabase *db = Lookupdatabase ? Lookupdatabase() : (labtables ? labtables->database : nullptr);
    auto lookup = std::make_unique<tlookuplist>(db, userid, keys, integers);
    if (!lookup->failure().isEmpty()) {
        reporterror(QStringLiteral("Error ") + lookup->failure() + tag);
        return nullptr;
    }
    return lookup;
}

// ---- Selections of the common pattern --------------------------------------------------------------------

QString TQVLDataModule::ReadAlljobs(int aLimit)
{
    Q_UNUSED(aLimit);
    if (!dbconnected()) {
        return {};
    }
    tselection how;
    how.label = QStringLiteral("Read All Jobs: ");
    how.tag = QStringLiteral("(read ALL 1st)");
    how.headers = true;
    how.alljobs = true;
    runselection(MakeSQLStr(true), how);
    return {};
}

// An empty account adds no condition, so the headers of all accounts are loaded and the empty
// account is remembered. The returned text is empty on each path and says nothing about success.
QString TQVLDataModule::Readjobheaders(const QString &useraccount)
{
    if (!dbconnected()) {
        return {};
    }
    QString sql = MakeSQLStr(true);
    if (!useraccount.isEmpty()) {
        sql += QStringLiteral(" WHERE `OrderID` LIKE ") + accountlike(*this, useraccount);
    }
    tselection how;
    how.label = QStringLiteral("Read Job Headers:");
    how.tag = QStringLiteral("(read 1st)");
    how.headers = true;
    how.setaccount = true;
    how.account = useraccount;
    runselection(sql, how);
    return {};
}

QString TQVLDataModule::Readjobsforaccount(const QString &useraccount)
{
    return Readjobheaders(useraccount);
}

QString TQVLDataModule::Readrecentordersforaccount(const QString &UserAccount, int days, bool selectall)
{
    Q_UNUSED(selectall);
    if (!dbconnected()) {
        return {};
    }
    const QString d = sqlliteral(daysbeforetoday(days));
    // An order counts as recent when it was entered since the day, has no received date yet, or
    // was received since the day. With 7 days on 10 March 2024 the bound is 240303. The outer
    // parentheses matter: without them the account condition added below would bind to the first
    // alternative only and other accounts' orders would come in.
    const QString dates = QStringLiteral("((`EnteredDate` >= ") + d + QLatin1Char(')') +
                          QStringLiteral(" or (`ReceivedDate` = ") + sqlliteral(QString()) +
                          QLatin1Char(')') + QStringLiteral(" or (`ReceivedDate` >= ") + d +
                          QStringLiteral("))");
    QString sql = MakeSQLStr(true);
    if (UserAccount.isEmpty()) {
        // Without an account every account's recent orders are meant.
        sql += QStringLiteral(" WHERE ") + dates;
    } else {
        sql += QStringLiteral(" WHERE `OrderID` LIKE ") + accountlike(*this, UserAccount) +
               QStringLiteral(" AND ") + dates;
    }
    tselection how;
    how.label = QStringLiteral("Read Job Headers(C):");
    how.tag = QStringLiteral("(read recentordersaccount)");
    how.openerror = QStringLiteral("Error") + connecting + how.tag;
    how.headers = true;
    how.setaccount = true;
    how.account = UserAccount;
    runselection(sql, how);
    return {};
}

// Turns an account's references into full order ids and selects these. The list's length chooses
// the way: none selects no row, 499 go into an IN list, 500 are joined through a look-up table.
QString TQVLDataModule::ReadReferences(const QString &useraccount, const QStringList &referencelist)
{
    if (!dbconnected()) {
        return {};
    }
    tselection how;
    how.label = QStringLiteral("Read Job Headers:");
    how.tag = QStringLiteral("(readreferences)");
    how.headers = true;
    how.setaccount = true;
    how.account = useraccount;
    QStringList ids;
    for (const QString &reference : referencelist) {
        // An order id is the account in 10 places followed by the reference in 30, both filled
        // with blanks, 40 characters in all. The widths have to agree with pad10 and with the
        // stored ids, or nothing matches.
        ids << upperfixedlength(useraccount, 10, QLatin1Char(' ')) +
                   upperfixedlength(reference, 30, QLatin1Char(' '));
    }
    const QString full = MakeSQLStr(true);
    if (ids.isEmpty()) {
        // An empty IN list is no statement: select no row instead.
        runselection(full + QStringLiteral(" where Orderid = ") + sqlliteral(QString()), how);
        return {};
    }
    if (ids.size() >= lookuplistsize) {
        auto lookup = makeselectionlookup(ids, QStringLiteral("References"), false, how.tag);
        if (!lookup) {
            // The selection still runs after a failed look-up, so that the copy does not go on
            // showing the orders of the selection before.
            runselection(full + QStringLiteral(" where Orderid = ") + sqlliteral(QString()), how);
            return {};
        }
        const QString t = lookup->tablename();
        // The look-up object is a local of this block and so outlives the call, which loads the
        // rows before it returns.
        runselection(ordercolumnsonly(full) + QStringLiteral(" JOIN ") + t +
                         QStringLiteral(" ON orders.OrderID = ") + t + QStringLiteral(".LookID"),
                     how);
        return {};
    }
    QStringList quoted;
    for (const QString &id : ids) {
        quoted << sqlliteral(id);
    }
    runselection(full + QStringLiteral(" where `Orderid` in (") + quoted.join(QLatin1Char(',')) +
                     QLatin1Char(')'),
                 how);
    return {};
}

// Matches the account number exactly, one condition for each account, joined with "or". An empty
// list means no restriction here and loads all orders, unlike ReadOrders and ReadReferences, where
// it loads none. Of several accounts just the first is remembered in JobheadersAccount.
QString TQVLDataModule::ReadjobheadersforAccounts(const QStringList &Accountlist)
{
    if (!dbconnected()) {
        return {};
    }
    QString sql = MakeSQLStr(true);
    if (!Accountlist.isEmpty()) {
        QStringList conditions;
        for (const QString &account : Accountlist) {
            conditions << QStringLiteral("( `AccountNo` = ") + sqlliteral(account) + QLatin1Char(')');
        }
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" or "));
    }
    tselection how;
    how.label = QStringLiteral("Read Job Headers:");
    how.tag = QStringLiteral("(read Jobheadersaccount)");
    how.exceptiontag = QStringLiteral("(readjobsheadersaccount)");
    how.headers = true;
    how.setaccount = true;
    how.account = Accountlist.isEmpty() ? QString() : Accountlist.first();
    runselection(sql, how);
    return {};
}

// Takes complete order ids as they are, without padding or change of case. The account remembered
// from an earlier selection is left in place, since the ids may belong to several accounts.
QString TQVLDataModule::ReadOrders(const QStringList &orderidlist)
{
    if (!dbconnected()) {
        return {};
    }
    tselection how;
    how.label = QStringLiteral("Read Orders");
    how.tag = QStringLiteral("(readorders)");
    how.headers = true;
    QStringList ids;
    for (const QString &id : orderidlist) {
        // Empty ids are dropped before counting, so the choice below rests on what remains: 510
        // entries with 20 empty ones leave 490 and still use the IN list.
        if (!id.isEmpty()) {
            ids << id;
        }
    }
    const QString full = MakeSQLStr(true);
    if (ids.isEmpty()) {
        how.report = false;
        // Returning at once would leave the former rows in the copy; this statement replaces them
        // with none.
        runselection(full + QStringLiteral(" where Orderid = ") + sqlliteral(QString()), how);
        return {};
    }
    if (ids.size() >= lookuplistsize) {
        auto lookup = makeselectionlookup(ids, QStringLiteral("Orders"), false, how.tag);
        if (!lookup) {
            runselection(full + QStringLiteral(" where Orderid = ") + sqlliteral(QString()), how);
            return {};
        }
        const QString t = lookup->tablename();
        runselection(ordercolumnsonly(full) + QStringLiteral(" JOIN ") + t +
                         QStringLiteral(" ON orders.OrderID = ") + t + QStringLiteral(".LookID"),
                     how);
        return {};
    }
    QStringList quoted;
    for (const QString &id : ids) {
        quoted << sqlliteral(id);
    }
    runselection(full + QStringLiteral(" where `Orderid` in (") + quoted.join(QLatin1Char(',')) +
                     QLatin1Char(')'),
                 how);
    return {};
}

QString TQVLDataModule::ReadJobnums(const QStringList &Jobnumslist)
{
    if (!dbconnected()) {
        return {};
    }
    tselection how;
    how.label = QStringLiteral("Read Jobnums");
    how.tag = QStringLiteral("(readjobnums)");
    how.headers = true;
    // Only whole numbers are job numbers: other lines would be statement text.
    QStringList numbers;
    for (const QString &line : Jobnumslist) {
        bool ok = false;
        // Blanks around the number are allowed and leading zeros vanish: " 0042 " gives 42. Text
        // such as 12a, and numbers too large for 64 bits, fail here; they are reported and left
        // out while the other lines are still used.
        const qint64 n = line.trimmed().toLongLong(&ok);
        if (ok) {
            // The number is written anew from its parsed value, so nothing of the caller's line
            // goes further than the digits and a possible minus sign.
            numbers << QString::number(n);
        } else if (!line.trimmed().isEmpty()) {
            reporterror(QStringLiteral("Not a job number: ") + line + how.tag);
        }
    }
    const QString full = MakeSQLStr(true);
    if (numbers.isEmpty()) {
        how.report = false;
        runselection(full + QStringLiteral(" where AutoJobnum = ") + sqlliteral(QString()), how);
        return {};
    }
    if (numbers.size() >= lookuplistsize) {
        // The true argument marks the keys as integers, unlike the order ids and accounts, which
        // are passed as text.
        auto lookup = makeselectionlookup(numbers, QStringLiteral("Jobnums"), true, how.tag);
        if (!lookup) {
            runselection(full + QStringLiteral(" where AutoJobnum = ") + sqlliteral(QString()), how);
            return {};
        }
        const QString t = lookup->tablename();
        runselection(ordercolumnsonly(full) + QStringLiteral(" JOIN ") + t +
                         QStringLiteral(" ON orders.AutoJobnum = ") + t + QStringLiteral(".LookID"),
                     how);
        return {};
    }
    QStringList quoted;
    for (const QString &n : numbers) {
        quoted << sqlliteral(n);
    }
    runselection(full + QStringLiteral(" where `AutoJobnum` in (") + quoted.join(QLatin1Char(',')) +
                     QLatin1Char(')'),
                 how);
    return {};
}

// Current means here: no received date, entered within the past year, and not status 13, the
// status by which ReadCancelledOrders finds its orders. Since the header flag stays unset, a
// successful open clears JobHeadersread.
QString TQVLDataModule::ReadCurrentOrders()
{
    if (!dbconnected()) {
        return {};
    }
    tselection how;
    how.label = QStringLiteral("Read Current:");
    how.tag = QStringLiteral("(read currentorders)");
    runselection(MakeSQLStr(true) + QStringLiteral(" where ((`ReceivedDate` = ") + sqlliteral(QString()) +
                     QStringLiteral(") and (`OrderStatus` <> 13)") +
                     QStringLiteral(" and (`EnteredDate` > ") + sqlliteral(yearback()) +
                     QStringLiteral(") )"),
                 how);
    return {};
}

// Both status bounds are exclusive and 13 is left out: a JobStatus of 10 selects 11, 12 and 14 to
// 88, and one of 88 or more selects nothing. The received date plays no part. Failure lines carry
// the same tag as ReadCurrentOrders, so the reported statement is what tells the two apart.
QString TQVLDataModule::ReadCurrentOrdersPastStatus(int JobStatus)
{
    if (!dbconnected()) {
        return {};
    }
    tselection how;
    how.label = QStringLiteral("Read Current:");
    how.tag = QStringLiteral("(read currentorders)");
    runselection(MakeSQLStr(true) + QStringLiteral(" where ((`OrderStatus` < 89)") +
                     QStringLiteral(" and (`OrderStatus` <> 13)") + QStringLiteral(" and (`OrderStatus` > ") +
                     QString::number(JobStatus) + QLatin1Char(')') +
                     QStringLiteral(" and (`EnteredDate` > ") + sqlliteral(yearback()) +
                     QStringLiteral(") )"),
                 how);
    return {};
}

// Goes by status alone: there is no date bound, so old orders below 99 are loaded as well, and
// statuses from 89 to 98 count here although ReadCurrentOrdersPastStatus leaves them out.
QString TQVLDataModule::ReadCurrentOrderstatus()
{
    if (!dbconnected()) {
        return {};
    }
    tselection how;
    how.label = QStringLiteral("Read Current:");
    how.tag = QStringLiteral("(read currentorderstatus)");
    runselection(MakeSQLStr(true) + QStringLiteral(" where ((`OrderStatus` < 99) and (`OrderStatus` <> 13))"),
                 how);
    return {};
}

QString TQVLDataModule::ReadCurrentOrdersinatray(int Maxlength)
{
    if (!dbconnected()) {
        return {};
    }
    tselection how;
    how.label = QStringLiteral("Read Current:");
    how.tag = QStringLiteral("(read currentorders)");
    how.closefirst = false;
    // The copy is replaced even so: changes held in it go to the server first.
    if (!sendpendingorders(how.label)) {
        return {};
    }
    // Just the columns of orders are selected, so the tray's own do not reach the copy. An order
    // with two matching tray rows appears twice. JobDetailsread keeps its value, because
    // runselection clears it only when it closes the copy.
    runselection(QStringLiteral("select orders.* from orders, tray where tray.orderid = orders.orderid and "
                                "length(tray.trayid) <= ") +
                     QString::number(Maxlength),
                 how);
    return {};
}

QString TQVLDataModule::ReadRecentOrders(int days)
{
    if (!dbconnected()) {
        return {};
    }
    const QString d1 = datetoyymmdd(yymmddtodate(datestampyymmdd(platform::clock().now())).addDays(-days));
    // Unreceived orders count only if entered in the 365 days before the first bound. On 10 March
    // 2024 with 10 days, d1 is 240229 and d2 is 230301. Both are bare days, which sort before the
    // same day with a time added, so the whole first day is included.
    const QString d2 = datetoyymmdd(yymmddtodate(d1).addDays(-365));
    tselection how;
    how.label = QStringLiteral("Read Recent:");
    how.tag = QStringLiteral("(read recent)");
    runselection(MakeSQLStr(true) + QStringLiteral(" where (`EnteredDate` >= ") + sqlliteral(d1) +
                     QLatin1Char(')') + QStringLiteral(" or ((`ReceivedDate` = ") + sqlliteral(QString()) +
                     QStringLiteral(") and (`EnteredDate` >=") + sqlliteral(d2) + QStringLiteral("))") +
                     QStringLiteral(" or (`ReceivedDate` >= ") + sqlliteral(d1) + QLatin1Char(')'),
                 how);
    return {};
}

// The date is checked before the connection, so a wrong one is reported even when there is no
// connection, and the copy is left untouched in that case.
QString TQVLDataModule::ReadOrdersenteredonaday(const QString &addmmyy, int alimit)
{
    const QDateTime day = ddmmyytodate(addmmyy);
    tselection how;
    how.label = QStringLiteral("Read Completed:");
    how.tag = QStringLiteral("(read completed)");
    how.openerror = QStringLiteral("Error") + connecting + how.tag;
    if (!day.isValid()) {
        // An impossible date would become a date of the year 2000.
        reporterror(QStringLiteral("Error not a date: ") + addmmyy + how.tag);
        return {};
    }
    const QString d = datetoyymmdd(day);
    // Entry dates occur with and without a time. For 10 March 2024 the first pair finds values
    // between 240310000000 and 240310235959, and the second finds the bare 240310, which sorts
    // before the first pair's lower bound and would be missed by it.
    const QString where = QStringLiteral(" where ") + QStringLiteral("((`Entereddate` > ") +
                          sqlliteral(d + QStringLiteral("000000")) +
                          QStringLiteral(") and (`EnteredDate` < ") +
                          sqlliteral(d + QStringLiteral("235959")) + QStringLiteral("))") +
                          QStringLiteral(" or ") + QStringLiteral("((`Entereddate` >= ") + sqlliteral(d) +
                          QStringLiteral(") and (`EnteredDate` <= ") + sqlliteral(d) + QStringLiteral("))");
    if (!dbconnected()) {
        return {};
    }
    QString sql = MakeSQLStr(true) + where + QStringLiteral(" Order by `AutoJobNum` ASC");
    // The first rows of a day are enough for its first number; its last number (a negative limit)
    // needs them all.
    if (alimit > 0) {
        sql += QStringLiteral(" LIMIT 100");
    }
    runselection(sql, how);
    return {};
}

QString TQVLDataModule::ReadCompletedOrders(bool fullmode, const QString &enddate, int xdays,
                                            const QStringList &cusnolist, const QString &filterstr)
{
    Q_UNUSED(fullmode);
    const QString e = enddate + QStringLiteral("2359");
    // The period runs from the start of its first day to the last minute of the end date, so both
    // end days count in full: 240310 with 7 days gives 2403030000 to 2403102359, eight calendar
    // days.
    const QString s = datetoyymmdd(yymmddtodate(e).addDays(-xdays)) + QStringLiteral("0000");
    QString where = QStringLiteral(" where (`ReceivedDate` >= ") + sqlliteral(s) +
                    QStringLiteral(") and (`ReceivedDate` <=") + sqlliteral(e) + QLatin1Char(')') +
                    QStringLiteral(" and (`OrderStatus` <> 13)");
    // The filter is a condition the caller writes as statement text.
    if (!filterstr.isEmpty()) {
        where += QStringLiteral(" and (") + filterstr + QLatin1Char(')');
    }
    tselection how;
    how.label = QStringLiteral("Read Completed:");
    how.tag = QStringLiteral("(read completed)");
    QString join;
    // The customers' look-up table lives until the rows are loaded.
    std::unique_ptr<tlookuplist> lookup;
    if (!cusnolist.isEmpty()) {
        // Customers go through a look-up table whatever their number, even a single one; the 500
        // key limit does not apply here.
        lookup = makeselectionlookup(cusnolist, QStringLiteral("Completed"), false, how.tag);
        if (!lookup) {
            // Without the customers' table no row may be selected, rather than every customer's.
            where += QStringLiteral(" and (1>1)");
        } else {
            const QString t = lookup->tablename();
            join = QStringLiteral(" JOIN ") + t + QStringLiteral(" ON orders.AccountNo = ") + t +
                   QStringLiteral(".LookID");
        }
    }
    if (!canconnect()) {
        return {};
    }
    QString sql = MakeSQLStr(true);
    if (!join.isEmpty()) {
        // The rewrite takes place before the condition is appended, so a "select *" inside the
        // caller's filter keeps its own columns.
        sql = ordercolumnsonly(sql + join);
    }
    runselection(sql + where, how);
    return {};
}

// Works like ReadCompletedOrders, with the Cancelled date and status 13 in place of the received
// date and without a caller's filter. Its report and failure lines read "Completed" as well, so
// the statement in the report shows which of the two ran.
QString TQVLDataModule::ReadCancelledOrders(bool fullmode, const QString &enddate, int xdays,
                                            const QStringList &cusnolist)
{
    Q_UNUSED(fullmode);
    const QString e = enddate + QStringLiteral("2359");
    const QString s = datetoyymmdd(yymmddtodate(e).addDays(-xdays)) + QStringLiteral("0000");
    QString where = QStringLiteral(" where (`Cancelled` >= ") + sqlliteral(s) +
                    QStringLiteral(") and (`Cancelled` <=") + sqlliteral(e) + QLatin1Char(')') +
                    QStringLiteral(" and (`OrderStatus` = 13)");
    tselection how;
    how.label = QStringLiteral("Read Completed:");
    how.tag = QStringLiteral("(read completed)");
    QString join;
    // The customers' look-up table lives until the rows are loaded.
    std::unique_ptr<tlookuplist> lookup;
    if (!cusnolist.isEmpty()) {
        lookup = makeselectionlookup(cusnolist, QStringLiteral("Completed"), false, how.tag);
        if (!lookup) {
            where += QStringLiteral(" and (1>1)");
        } else {
            const QString t = lookup->tablename();
            join = QStringLiteral(" JOIN ") + t + QStringLiteral(" ON orders.AccountNo = ") + t +
                   QStringLiteral(".LookID");
        }
    }
    if (!canconnect()) {
        return {};
    }
    QString sql = MakeSQLStr(true);
    if (!join.isEmpty()) {
        sql = ordercolumnsonly(sql + join);
    }
    runselection(sql + where, how);
    return {};
}

// ---- First jobs ------------------------------------------------------------------------------------------

void TQVLDataModule::firstjobselection(const QString &sql, bool anyopen)
{
    // The shared way of the first job selections. It differs from runselection in that it first
    // flushes the order object, sets JobDetailsread on success instead of clearing it, and tries
    // the open up to four times. With anyopen a false open ends the tries at once, without an
    // error line and without runordersafteropen.
    if (!dbconnected()) {
        return;
    }
    if (DBOrder) {
        // The count is zero just for this flush; the kept value goes back afterwards, so the order
        // object's later behaviour is unchanged.
        const int keep = DBOrder->flushcount;
        DBOrder->flushcount = 0;
        DBOrder->flush();
        DBOrder->flushcount = keep;
    }
    if (!sendpendingorders(QStringLiteral("Read First Job"))) {
        return;
    }
    closecds();
    QVLOrderds->setsql(sql);
    reporterror(QStringLiteral("Read First Job: ") + QVLOrderds->currentsql());
    const QString tag = QStringLiteral("(read first)");
    for (int attempt = 1; attempt <= 4; ++attempt) {
        try {
            const bool opened = opencds();
            if (opened || anyopen) {
                JobDetailsread = true;
                Lastorderreloadtime = platform::clock().now();
                if (opened) {
                    runordersafteropen();
                }
                break;
            }
            reporterror(QStringLiteral("Open Error") + connecting + tag + inttostrpad6(attempt));
        } catch (const std::exception &e) {
            reporterror(QStringLiteral("Error ") + exceptiontext(e) + connecting + tag +
                        inttostrpad6(attempt));
            // Only an exception brings a pause, of random length so that several clients do not
            // all try again at the same moment. A plain false open is tried again directly.
            platform::clock().sleep(platform::random(500));
        }
    }
    // Stands after the loop so that the state, and the TRUE or FALSE in the closing line, reflect
    // the last attempt.
    setdbconnected(cdsQuarendel->active());
    reporterror(QStringLiteral("Read First completed ") + booltext(fDBConnected));
}

// Without an account the statement has no condition, so up to ten orders of any account are
// loaded.
void TQVLDataModule::ReadFirstJob()
{
    Readfirstjob(QString(), 10);
}

void TQVLDataModule::Readfirstjob(const QString &useraccount)
{
    Readfirstjob(useraccount, 1);
}

// A limit of zero or less writes no LIMIT clause and loads all matching orders. An empty account
// leaves out the condition but keeps the limit.
void TQVLDataModule::Readfirstjob(const QString &useraccount, int alimit)
{
    const QString limit = alimit > 0 ? QStringLiteral(" LIMIT ") + QString::number(alimit) : QString();
    QString sql = QStringLiteral("SELECT * FROM ") + Orderstablename;
    if (!useraccount.isEmpty()) {
        // This form writes its pattern in single quotes.
        const auto singlequoted = [this](const QString &text) {
            const QString literal = sqlliteral(text);
            // Drops the first and last character of the literal and sets single quotes instead.
            // This relies on sqlliteral returning exactly one quote character at each end.
            return QLatin1Char('\'') + literal.mid(1, literal.size() - 2) + QLatin1Char('\'');
        };
        bool special = false;
        const QString pattern = likeescaped(pad10(useraccount), special) + QLatin1Char('%');
        sql += QStringLiteral(" WHERE `OrderID` LIKE ") + singlequoted(pattern);
        if (special) {
            sql += QStringLiteral(" ESCAPE ") + singlequoted(QStringLiteral("\\"));
        }
    }
    firstjobselection(sql + limit, false);
}

// The bound is inclusive, and the account condition is written even for an empty account, whose
// pattern is then ten blanks. The final true means that a false open is accepted at the first try.
void TQVLDataModule::Readfirstjob(const QString &useraccount, const QString &afterdate)
{
    firstjobselection(QStringLiteral("SELECT * FROM ") + Orderstablename +
                          QStringLiteral(" WHERE `OrderID` LIKE ") + accountlike(*this, useraccount) +
                          QStringLiteral("and (`EnteredDate` >= ") + sqlliteral(afterdate) + QLatin1Char(')'),
                      true);
}

// The given number belongs to the selection: 100 finds job 100 and those after it. A false open is
// tried again here, up to four times.
void TQVLDataModule::Readfirstjobafter(const QString &useraccount, qint64 firstjobnum)
{
    firstjobselection(QStringLiteral("SELECT * FROM ") + Orderstablename +
                          QStringLiteral(" WHERE (`OrderID` LIKE ") + accountlike(*this, useraccount) +
                          QLatin1Char(')') + QStringLiteral("and (`Autojobnum` >= ") +
                          QString::number(firstjobnum) + QLatin1Char(')'),
                      false);
}

// ---- One order -------------------------------------------------------------------------------------------

bool TQVLDataModule::Readjob(const QString &Jobid, const QString &asource)
{
    // Loads a single order into the copy. The result tells whether the statement opened; the
    // number of rows is not looked at, so callers that need the order itself must check the copy.
    // When pending changes cannot be sent, the copy stays as it was.
    if (!dbconnected()) {
        return false;
    }
    if (!sendpendingorders(asource + QStringLiteral(" Read Job"))) {
        return false;
    }
    closecds();
    QVLOrderds->setsql(QStringLiteral("Select * from ") + Orderstablename +
                       QStringLiteral(" where OrderID = ") + sqlliteral(Jobid.trimmed()));
    reporterror(asource + QStringLiteral(" Read Job: ") + QVLOrderds->currentsql());
    const QString tag = QStringLiteral("(read job)");
    bool result = false;
    try {
        if (opencds()) {
            Lastorderreloadtime = platform::clock().now();
            JobDetailsread = true;
            runordersafteropen();
            result = true;
        } else {
            reporterror(QStringLiteral("Open Error") + connecting + tag);
        }
    } catch (const std::exception &e) {
        reporterror(QStringLiteral("Error ") + exceptiontext(e) + connecting + tag);
    }
    // Reached with a closed copy after a false open or an exception. This second open does not
    // alter the result, which stays false even when it succeeds.
    if (!cdsQuarendel->active()) {
        // The caller reads the copy afterwards: it is left open and empty.
        QVLOrderds->setsql(QStringLiteral("Select * from ") + Orderstablename +
                           QStringLiteral(" where OrderID = ") + sqlliteral(QStringLiteral("xx")));
        try {
            opencds();
        } catch (const std::exception &e) {
            reporterror(QStringLiteral("Error ") + exceptiontext(e) + connecting + tag);
        }
    }
    setdbconnected(cdsQuarendel->active());
    // The copy no longer holds a list of headers, whether the order was found or not, so the next
    // reader of headers must load them again.
    JobHeadersread = false;
    return result;
}

// Reads into the order object's own data set and not into the copy, so pending edits there are not
// touched and the Job flags keep their values. True needs both an error-free statement and at
// least one record. The reload time is stamped even after an error.
bool TQVLDataModule::ReadJobnum(const QString &Jobnum)
{
    if (!DBOrder || !DBOrder->cds || !DBOrder->sqlds) {
        return false;
    }
    const QString error = DBOrder->sqlds->RunSQLstr(
        *DBOrder->cds, QStringLiteral("select * from orders where ") + QStringLiteral("`AutoJobNum`=") +
                           sqlliteral(Jobnum.trimmed()));
    if (!error.isEmpty()) {
        DBOrder->reporterror(error);
    }
    Lastorderreloadtime = platform::clock().now();
    return error.isEmpty() && DBOrder->numberofrecords() > 0;
}

QString TQVLDataModule::readordersinatray()
{
    // Orders in a tray are looked for among those entered in the last 90 days; the added zeros put
    // the bound at the start of that day. The rows land in DBOrder, and the returned text is empty
    // even after an error.
    const QString d = datetoyymmdd(platform::clock().now().addDays(-90)) + QStringLiteral("0000");
    if (!dbconnected() || !DBOrder || !DBOrder->cds || !DBOrder->sqlds) {
        return {};
    }
    const QString error = DBOrder->sqlds->RunSQLstr(
        *DBOrder->cds, QStringLiteral("select * from orders where `jobtray` <> ") + sqlliteral(QString()) +
                           QStringLiteral(" and `orderstatus` < ") + QStringLiteral("95") +
                           QStringLiteral(" and `entereddate` > ") + sqlliteral(d));
    if (!error.isEmpty()) {
        DBOrder->reporterror(error);
    }
    return {};
}

// ---- Orders with their jobs ------------------------------------------------------------------------------

QString TQVLDataModule::ReadOrdersandJobs(const QString &sqlstr, const QString &userstr)
{
    // Two steps: the statement fills DBOrder, then the jobs of exactly these orders are read into
    // DBJobs by order id. The statement is run as given, so callers must have quoted their values.
    // When no order is loaded, DBJobs is not touched.
    if (!DBOrder || !DBOrder->cds || !DBOrder->sqlds) {
        return {};
    }
    const QString error = DBOrder->sqlds->RunSQLstr(*DBOrder->cds, sqlstr);
    if (!error.isEmpty()) {
        DBOrder->reporterror(error);
    }
    if (DBOrder->numberofrecords() > 0) {
        Readjobsforloadedorders(userstr, false);
    }
    return {};
}

QString TQVLDataModule::Readrelevantorders(const QString &fromyymmdd, const QString &toyymmdd,
                                           const QString &UserAccount, const QString &Userstr)
{
    const QString from = sqlliteral(fromyymmdd);
    const QString to = sqlliteral(toyymmdd);
    // Three ways make an order relevant: entered within the period, received within it, or entered
    // by its start and still not received. For 240301 to 240331, an order entered 240215 counts if
    // it was received 240310 or not at all, but not if it was received 240405.
    const QString e = QStringLiteral("((`Entereddate` >= ") + from + QStringLiteral(") and (") +
                      QStringLiteral("`Entereddate` <= ") + to + QStringLiteral("))");
    const QString r = QStringLiteral("((`Receiveddate` >= ") + from + QStringLiteral(") and (") +
                      QStringLiteral("`Receiveddate` <= ") + to + QStringLiteral("))");
    const QString p = QStringLiteral("((`Entereddate` <= ") + from + QStringLiteral(") and (") +
                      QStringLiteral("`Receiveddate` = ") + sqlliteral(QString()) + QStringLiteral("))");
    QString sql = QStringLiteral("Select * from orders where ");
    if (!UserAccount.isEmpty()) {
        sql += QStringLiteral("(`Accountno` = ") + sqlliteral(UserAccount) + QLatin1Char(')') +
               QStringLiteral(" and ");
    }
    // The parentheses around the three alternatives keep the account condition in force for each
    // of them.
    sql += QLatin1Char('(') + e + QStringLiteral(" or ") + r + QStringLiteral(" or ") + p + QLatin1Char(')');
    return ReadOrdersandJobs(sql, Userstr);
}

QString TQVLDataModule::ReadCompletedordersandjobs(const QString &ayymmdd, const QString &UserAccount,
                                                   const QString &CurrentOrderId, const QString &Userstr)
{
    const QString a = UserAccount.isEmpty()
                          ? QString()
                          : QStringLiteral("(`Accountno` = ") + sqlliteral(UserAccount) + QLatin1Char(')');
    // An empty day asks for orders not yet received. Otherwise the whole day is covered: 240310
    // becomes 2403100000 to 2403102359.
    const QString d = ayymmdd.isEmpty()
                          ? QStringLiteral("(`Receiveddate` = ") + sqlliteral(QString()) + QLatin1Char(')')
                          : QStringLiteral("((`Receiveddate` >= ") +
                                sqlliteral(ayymmdd + QStringLiteral("0000")) + QStringLiteral(") and (") +
                                QStringLiteral("`Receiveddate` <= ") +
                                sqlliteral(ayymmdd + QStringLiteral("2359")) + QStringLiteral("))");
    const QString l =
        QStringLiteral("(`OrderId` like ") + sqlliteral(UserAccount + QLatin1Char('%')) + QLatin1Char(')');
    const QString c =
        CurrentOrderId.isEmpty() ? QString() : QStringLiteral("`OrderId` = ") + sqlliteral(CurrentOrderId);
    QString sql = QStringLiteral("Select * from orders where ");
    // The current order is an alternative to everything else: it is loaded whatever its date or
    // account, and the other conditions are bracketed together behind the "or". Without a current
    // order neither bracket is written, so this test and the closing one below must stay alike.
    if (!c.isEmpty()) {
        sql += QStringLiteral(" (") + c + QStringLiteral(") or (");
    }
    if (!a.isEmpty()) {
        sql += a + QStringLiteral(" and ");
    }
    sql += QLatin1Char('(') + d + QStringLiteral(") and ") + l;
    if (!c.isEmpty()) {
        sql += QLatin1Char(')');
    }
    return ReadOrdersandJobs(sql, Userstr);
}

// True means that jobs were found. Orders without a single job give false although DBOrder holds
// them, so false does not mean that no order was loaded.
bool TQVLDataModule::ReadOrdersandJobsfromalist(QStringList &olist, const QString &userstr)
{
    if (!DBOrder) {
        return false;
    }
    DBOrder->selectordersfromalist(olist, userstr, QString());
    if (DBOrder->numberofrecords() <= 0) {
        return false;
    }
    Readjobsforloadedorders(userstr, false);
    return DBJobs && DBJobs->numberofrecords() > 0;
}

bool TQVLDataModule::ReadOrdersandJobsByJobNumFromalist(QStringList &olist, const QString &userstr)
{
    if (!DBOrder) {
        return false;
    }
    DBOrder->selectordersfromalist(olist, userstr, QString());
    if (DBOrder->numberofrecords() <= 0) {
        return false;
    }
    // The jobs are fetched by the orders' job numbers here, not by their order ids as in
    // ReadOrdersandJobsfromalist.
    Readjobnumbersforloadedorders(userstr);
    return DBJobs && DBJobs->numberofrecords() > 0;
}

bool TQVLDataModule::ReadOrderIDsandJobsfromalist(QStringList &olist, const QString &userstr)
{
    if (!DBOrder) {
        return false;
    }
    DBOrder->selectorderidsfromalist(olist, userstr);
    if (DBOrder->numberofrecords() <= 0) {
        return false;
    }
    Readjobsforloadedorders(userstr, false);
    return DBJobs && DBJobs->numberofrecords() > 0;
}

// ---- Related rows of the loaded orders -------------------------------------------------------------------

QString TQVLDataModule::readrelated(const QString &userstr, int kind)
{
    // Walks through the loaded orders once, gathers their keys, and hands them to the jobs or
    // trace table. The lists of ids and job numbers stay in DBOrder afterwards. With no order
    // loaded, the reader is still called, with an empty list.
    if (!DBOrder) {
        return {};
    }
    const bool forjobs = kind == jobsbyorderid || kind == jobsbyjobnum || kind == jobnumbers;
    if (forjobs ? !DBJobs : !DBTrace) {
        reporterror(forjobs ? QStringLiteral("Error No jobs table for the loaded orders")
                            : QStringLiteral("Error No trace table for the loaded orders"));
        return {};
    }
    DBOrder->lastloadedorderidlist.clear();
    DBOrder->lastloadedjobnumlist.clear();
    const int n = std::max(0, DBOrder->numberofrecords());
    if (n > 0 && (kind == jobsbyorderid || kind == jobsbyjobnum)) {
        DBOrder->log(QStringLiteral("Loaded orders") + QString::number(n));
    }
    const QString today = datestampyymmdd(platform::clock().now());
    // The list readers put the ids into a look-up table as they stand: they get them unescaped.
    QStringList plainids;
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            DBOrder->firstrecord();
        } else {
            DBOrder->nextrecord();
        }
        // Tested after the move and again after the read, since either may leave the order object
        // without a current record; the keys gathered so far are still used.
        if (!DBOrder->pp) {
            break;
        }
        DBOrder->readrecord();
        if (!DBOrder->pp) {
            break;
        }
        const tdborderrec &rec = DBOrder->orderrec;
        if (rec.OrderId.trimmed().isEmpty()) {
            continue;
        }
        // Compares just the beginning, so that an entry date with a time such as 2403100815 counts
        // for the day 240310.
        if (kind == tracestoday && !samestart(rec.EnteredDate, today)) {
            continue;
        }
        // These ids are later set between double quotes in a statement and are escaped for that.
        // For the job number kind they are only kept for reference and stay as they were read.
        DBOrder->lastloadedorderidlist
            << (kind == jobnumbers ? rec.OrderId : escapesqlstr(rec.OrderId, false));
        DBOrder->lastloadedjobnumlist << QString::number(rec.AutoJobnum);
        plainids << rec.OrderId;
    }
    // Decided by the number of loaded orders, not of gathered keys: if many orders are loaded but
    // only three were entered today, the list reader is still used for the three.
    const bool small = n < SmallSearchlimit;
    switch (kind) {
    case jobsbyorderid:
        if (small) {
            const QString ids =
                listtoquotedstr(DBOrder->lastloadedorderidlist, QLatin1Char(','), QLatin1Char('"'));
            DBOrder->log(ids);
            DBJobs->readjoborderidsfromastr(ids, userstr);
        } else {
            DBJobs->readjoborderidsfromalist(plainids, userstr);
        }
        break;
    case jobsbyjobnum:
        if (small) {
            const QString numbers =
                listtoquotedstr(DBOrder->lastloadedjobnumlist, QLatin1Char(','), QLatin1Char('"'));
            DBOrder->log(numbers);
            DBJobs->readjobnumsfromastr(numbers, userstr);
        } else {
            DBJobs->readjobsfromalist(DBOrder->lastloadedjobnumlist, userstr);
        }
        break;
    case jobnumbers:
        if (small) {
            // Differs from the kind before only in form: the numbers are written bare, as 101,102,
            // where the other writes "101","102".
            DBJobs->readjobnumsfromastr(listtostr(DBOrder->lastloadedjobnumlist, QLatin1Char(',')), userstr);
        } else {
            DBJobs->readjobsfromalist(DBOrder->lastloadedjobnumlist, userstr);
        }
        break;
    // Both trace kinds end here; they differ only in the orders the loop has let through.
    default:
        if (small) {
            DBTrace->readtraceorderidsfromastr(
                listtoquotedstr(DBOrder->lastloadedorderidlist, QLatin1Char(','), QLatin1Char('"')), userstr);
        } else {
            DBTrace->readtraceorderidsfromalist(plainids, userstr);
        }
        break;
    }
    return {};
}

QString TQVLDataModule::Readjobsforloadedorders(const QString &userstr, bool usejobnum)
{
    return readrelated(userstr, usejobnum ? jobsbyjobnum : jobsbyorderid);
}

QString TQVLDataModule::Readjobnumbersforloadedorders(const QString &userstr)
{
    return readrelated(userstr, jobnumbers);
}

QString TQVLDataModule::Readtracesforloadedorders(const QString &userstr)
{
    return readrelated(userstr, traces);
}

// Today refers to the order's entry date, not to the date of a trace: traces made today for an
// older order are not read.
QString TQVLDataModule::Readtracesfortoday(const QString &userstr)
{
    return readrelated(userstr, tracestoday);
}
