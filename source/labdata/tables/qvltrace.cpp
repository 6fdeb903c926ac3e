/*
 * Stores, finds and loads rows of the trace table, with tracerec as the buffer between callers and
 * the client dataset. Loads give a statement to pds through setstatement, open it and leave the
 * rows in cds, where the find and cursor methods work on them. Changes are posted to cds and,
 * while flushcount is 0, sent on at once by flush. Results are left in pp, pperr and
 * m_lastmessage. The private helpers setstatement and loadorder use pds or cds untested, so their
 * callers check the pointers first.
 */
#include "labdata/tables/qvltrace.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/tables/lookuplist.h"
#include "labdata/tables/qvldataset.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"

#include <memory>

namespace
{

constexpr int maxloglines = 500;
// The order id is bound to the placeholder by setstatement and never becomes part of the text.
const QString orderstatement = QStringLiteral("select * from trace where `OrderID` = ?");
// The condition is never true, so this opens an empty result that still has the columns of trace.
const QString nothingstatement = QStringLiteral("select * from trace where 1>1");

} // namespace

void TDBTrace::init()
{
    loglist.clear();
    logging = true;
    refreshonfind = false;
    // 0 makes each add, update and delete flush at once; a higher value lets that many changes
    // wait.
    flushcount = 0;
}

void TDBTrace::done()
{
    // The order matters: a threshold of 0 lets flush send whatever is pending, and that must
    // happen before the dataset is closed and the pointers are dropped. The datasets themselves
    // are not deleted here.
    flushcount = 0;
    flush();
    cleardbtrace();
    if (cds) {
        cds->close();
    }
    cds = nullptr;
    pds = nullptr;
    loglist.clear();
}

void TDBTrace::setclientdataset(tclientdataset *pcds, QVLDatasetdefn *pSQLDs)
{
    cds = pcds;
    pds = pSQLDs;
}

void TDBTrace::seterror(int x)
{
    pperr = x;
    pp = x == 0;
    // Only success clears the message. A non-zero code leaves the old text standing, which is why
    // fail() sets the code and the text together.
    if (pp) {
        m_lastmessage.clear();
    }
}

void TDBTrace::fail(int code, const QString &message)
{
    seterror(code);
    m_lastmessage = message;
}

void TDBTrace::log(const QString &s)
{
    if (!logging) {
        return;
    }
    loglist << s;
    while (loglist.size() > maxloglines) {
        loglist.removeFirst();
    }
}

// ---- Rows ------------------------------------------------------------------------------------------------

void TDBTrace::readrecord()
{
    clearerror();
    // With no current row, tracerec keeps its earlier contents, so pp has to be tested before it
    // is used.
    if (!cds || !cds->active() || cds->isempty()) {
        fail(3, QStringLiteral("No current record"));
        return;
    }
    tracerec.OrderId = cds->text(QStringLiteral("OrderId"));
    tracerec.Jobnum = strtointsafe(cds->text(QStringLiteral("Jobnum")));
    // The record's Added member is held in the column named Updated; the write methods use the
    // same pairing.
    tracerec.Added = cds->text(QStringLiteral("Updated"));
    tracerec.Tracedata = cds->text(QStringLiteral("Tracedata"));
}

// Leaves tracerec.Tracedata alone, which spares copying the trace text. That member may therefore
// still belong to another row, and posting the record with updaterecord would store it here.
void TDBTrace::simplereadrecord()
{
    clearerror();
    if (!cds || !cds->active() || cds->isempty()) {
        fail(3, QStringLiteral("No current record"));
        return;
    }
    tracerec.Jobnum = strtointsafe(cds->text(QStringLiteral("Jobnum")));
    tracerec.OrderId = cds->text(QStringLiteral("OrderId"));
    tracerec.Added = cds->text(QStringLiteral("Updated"));
}

// Errors go to pp and m_lastmessage and are also appended to errlist; a caller that passes null
// simply does without the list.
void TDBTrace::addrecord(QStringList *errlist)
{
    QStringList ownlist;
    QStringList &list = errlist ? *errlist : ownlist;
    clearerror();
    if (!cds) {
        fail(10, QStringLiteral("No client dataset"));
        list << QStringLiteral("10");
        return;
    }
    if (tracerec.OrderId.trimmed().isEmpty()) {
        // A trace without an order id would be stored nowhere: say so rather than report success.
        fail(4, QStringLiteral("No order id"));
        log(QStringLiteral("dbtrace add: no order id"));
        list << m_lastmessage;
        return;
    }
    cds->insert();
    // The chain stops at the first field that refuses its value, and post() is then skipped, so a
    // partly filled row is cancelled and not stored.
    const bool set = cds->setvalue(QStringLiteral("Jobnum"), QString::number(tracerec.Jobnum)) &&
                     cds->setvalue(QStringLiteral("OrderId"), tracerec.OrderId) &&
                     cds->setvalue(QStringLiteral("Updated"), tracerec.Added) &&
                     cds->setvalue(QStringLiteral("Tracedata"), tracerec.Tracedata);
    if (!set || !cds->post()) {
        // Read before cancel(), and given a fallback text so that the list and the log never get
        // an empty message.
        const QString message = cds->lasterror().isEmpty() ? QStringLiteral("Post failed") : cds->lasterror();
        log(QStringLiteral("dbtrace add error:") + message);
        list << message;
        fail(4, message);
        cds->cancel();
        return;
    }
    // With a higher flushcount the row is only posted locally at this point, and pp says nothing
    // yet about the server.
    if (flushcount == 0) {
        flush();
        if (!pp) {
            list << m_lastmessage;
        }
    }
}

// Overwrites the current row, so the caller must have positioned cds on it. All four columns are
// written, including Tracedata, so tracerec must be completely filled.
void TDBTrace::updaterecord()
{
    if (!cds) {
        fail(10, QStringLiteral("No client dataset"));
        return;
    }
    clearerror();
    // The number ends the reported text: 1 means that edit() was refused, 4 that a field or the
    // post failed.
    int step = 1;
    bool ok = cds->edit();
    if (ok) {
        step = 4;
        ok = cds->setvalue(QStringLiteral("Jobnum"), tracerec.Jobnum) &&
             cds->setvalue(QStringLiteral("OrderId"), tracerec.OrderId) &&
             cds->setvalue(QStringLiteral("Updated"), tracerec.Added) &&
             cds->setvalue(QStringLiteral("Tracedata"), tracerec.Tracedata) && cds->post();
    }
    if (!ok) {
        const QString message = cds->lasterror();
        cds->cancel();
        reporterror(QStringLiteral("Error:") + message + QStringLiteral("  ") + QString::number(step));
        fail(5, message);
        return;
    }
    if (flushcount == 0) {
        flush();
    }
}

void TDBTrace::deleterecord()
{
    if (!cds) {
        fail(10, QStringLiteral("No client dataset"));
        return;
    }
    clearerror();
    if (!cds->remove()) {
        // fail() has to come first because the report below reads m_lastmessage.
        fail(9, cds->lasterror());
        reporterror(QStringLiteral("dbtrace delete error:") + m_lastmessage);
        return;
    }
    // The deletion reaches the server as additions and updates do.
    if (flushcount == 0) {
        flush();
    }
}

// ---- Finds and cursor ------------------------------------------------------------------------------------

bool TDBTrace::locatekey(const QString &keyval, bool partial)
{
    if (!cds) {
        fail(10, QStringLiteral("No client dataset"));
        return false;
    }
    if (refreshonfind && cds->active()) {
        // A copy whose statement can no longer run (a look-up table swept away) keeps its rows.
        cds->refresh();
    }
    // An empty key goes to the first row and counts as success, without a test that there is a
    // row.
    if (keyval.isEmpty()) {
        cds->first();
        clearerror();
        return true;
    }
    // With partial set, "12" may stop at "123"; callers that need the exact order compare OrderId
    // afterwards or use findexactrecord.
    if (cds->active() && cds->locate(QStringLiteral("Orderid"), {keyval}, true, partial)) {
        clearerror();
        return true;
    }
    fail(6, QStringLiteral("Not found"));
    return false;
}

void TDBTrace::findrecord(const QString &keyval)
{
    locatekey(keyval, true);
}

void TDBTrace::findexactrecord(const QString &keyval)
{
    locatekey(keyval, false);
}

void TDBTrace::firstrecord()
{
    if (!cds) {
        fail(10, QStringLiteral("No client dataset"));
        return;
    }
    clearerror();
    if (!cds->active()) {
        fail(7, QStringLiteral("Next record error"));
        return;
    }
    cds->first();
}

void TDBTrace::lastrecord()
{
    if (!cds) {
        fail(10, QStringLiteral("No client dataset"));
        return;
    }
    clearerror();
    if (!cds->active()) {
        fail(7, QStringLiteral("Next record error"));
        return;
    }
    cds->last();
}

void TDBTrace::nextrecord()
{
    if (!cds) {
        fail(10, QStringLiteral("No client dataset"));
        return;
    }
    if (!cds->eof()) {
        cds->next();
    }
    // Tested after the move, so stepping past the last row is reported at once. With three rows,
    // starting on the first, the third call gives code 7 and returns to the first row. A loop that
    // runs while pp is true thus ends by itself.
    if (cds->eof()) {
        fail(7, QStringLiteral("Next record error"));
        cds->first();
    } else {
        clearerror();
    }
}

void TDBTrace::prevrecord()
{
    if (!cds) {
        fail(10, QStringLiteral("No client dataset"));
        return;
    }
    // Unlike nextrecord, this tests before moving: a prior() that reaches the start still
    // succeeds, and the next call gives code 8 and jumps to the last row.
    if (cds->bof()) {
        fail(8, QStringLiteral("Prev record error"));
        cds->last();
        return;
    }
    cds->prior();
    clearerror();
}

int TDBTrace::numberofrecords()
{
    // -1 stands for a missing or closed dataset, so that 0 can mean an open one without rows. The
    // load methods pass this value on.
    return cds && cds->active() ? cds->recordcount() : -1;
}

void TDBTrace::flush()
{
    if (!cds) {
        return;
    }
    if (!cds->canmodify()) {
        reporterror(QStringLiteral("Cannot modify"));
    }
    const bool zeos = pds && pds->IsZeos();
    const int pending = cds->changecount();
    // Under Zeos any pending change is sent and flushcount is ignored. Otherwise the number must
    // exceed it: with flushcount 5, five changes wait and six are sent.
    if (zeos ? pending == 0 : pending <= flushcount) {
        return;
    }
    const int failures = cds->applyupdates(-1);
    if (failures > 0) {
        // Taken before the cancel calls below so that they cannot alter it.
        const QString message = cds->lasterror();
        reporterror(QStringLiteral("Apply update error:") + QString::number(failures));
        // Outside Zeos all changes still pending are dropped, not just the refused one, so a
        // rejected change does not go out again with the next write.
        if (!zeos) {
            cds->cancelupdates();
        }
        cds->cancel();
        // A change the server did not take is a failure of the write that asked for it.
        reporterror(QStringLiteral("dbtrace flush error:") + message);
        fail(11, message.isEmpty() ? QString::number(failures) + QStringLiteral(" changes not applied")
                                   : message);
    }
}

void TDBTrace::Emptytable()
{
    if (!cds || !pds) {
        fail(10, QStringLiteral("No client dataset"));
        return;
    }
    clearerror();
    // The server's name for the table: names are case-sensitive on a Linux server.
    if (!pds->Empty_table(QStringLiteral("trace"), *cds)) {
        reporterror(pds->errmess);
        fail(9, pds->errmess);
    }
}

// ---- Traces of orders ------------------------------------------------------------------------------------

void TDBTrace::updatetrace(const QString &orderid, int jobnum, const QString &tracedata)
{
    // Searches only the rows now loaded in cds. An order that is on the server but not loaded
    // counts as not found and leads to addrecord.
    findexactrecord(orderid.trimmed());
    if (pp) {
        readrecord();
        // An identical trace is not written again, so its stored date also stays as it was.
        if (tracerec.OrderId == orderid && tracerec.Jobnum == jobnum && tracerec.Tracedata == tracedata) {
            return;
        }
        tracerec.OrderId = orderid;
        tracerec.Jobnum = jobnum;
        tracerec.Added = datestampyymmdd(platform::clock().now());
        tracerec.Tracedata = tracedata;
        updaterecord();
        return;
    }
    // Code 10 means there is no dataset, so adding is pointless. Other codes from the search mean
    // that no row was found and a new one is due.
    if (pperr == 10) {
        return;
    }
    tracerec.OrderId = orderid;
    tracerec.Jobnum = jobnum;
    tracerec.Added = datestampyymmdd(platform::clock().now());
    tracerec.Tracedata = tracedata;
    addrecord();
}

void TDBTrace::cleartrace(const QString &tracekey)
{
    // The exact search keeps a key such as "12" from deleting the row of "123".
    findexactrecord(tracekey.trimmed());
    if (pp) {
        deleterecord();
    }
}

// Works on the rows already loaded, whereas gettrace asks the server. The partial find gives a
// starting row and the loop walks on to the exact id, so ids with the same start need to stand
// next to each other.
QString TDBTrace::readtracedata(const QString &reqkey)
{
    cleardbtrace();
    findrecord(reqkey);
    if (!pp || reqkey.isEmpty()) {
        return {};
    }
    // At most 101 rows are read, which bounds the walk when many ids share the same start.
    for (int i = 0; i < 101 && !cds->eof(); ++i) {
        readrecord();
        if (!pp) {
            break;
        }
        if (tracerec.OrderId == reqkey) {
            return tracerec.Tracedata;
        }
        if (!samestart(tracerec.OrderId, reqkey)) {
            break;
        }
        cds->next();
    }
    // Empties the buffer so that the last row passed over is not taken for the order asked for.
    cleardbtrace();
    return {};
}

// Gives the statement to pds and its values to whichever of the two sources exist. Old parameters
// are cleared before the new text is set, and the values follow it, in the order of the question
// marks.
void TDBTrace::setstatement(const QString &sql, const QVariantList &values)
{
    for (tsourcedataset *q : {pds->ASQL, pds->AZeos}) {
        if (q) {
            q->clearparams();
        }
    }
    pds->setsql(sql);
    for (tsourcedataset *q : {pds->ASQL, pds->AZeos}) {
        if (q) {
            q->positional = values;
        }
    }
}

// Queries the server for one order and replaces the rows in cds. letter records the last step
// reached, for the caller's error text: a failed Opendb() shows K, a failed cds open shows L. True
// means only that the query ran; cds may still be empty.
bool TDBTrace::loadorder(const QString &key, QString &letter, QString &message)
{
    cds->close();
    letter = QStringLiteral("G");
    pds->Closedb();
    letter = QStringLiteral("H");
    setstatement(orderstatement, {key});
    letter = QStringLiteral("I");
    reporterror(pds->currentsql());
    letter = QStringLiteral("J");
    letter = QStringLiteral("K");
    if (!pds->Opendb()) {
        message = pds->lasterror();
        return false;
    }
    letter = QStringLiteral("L");
    if (!cds->open()) {
        message = cds->lasterror();
        return false;
    }
    letter = QStringLiteral("M");
    return true;
}

QString TDBTrace::gettrace(const QString &pOrderID)
{
    if (!cds || !pds) {
        fail(10, QStringLiteral("No client dataset"));
        return {};
    }
    const QString key = pOrderID.trimmed();
    QString letter, message;
    if (!loadorder(key, letter, message)) {
        reporterror(QStringLiteral("Error ") + letter + QLatin1Char(' ') + message +
                    QStringLiteral(" gettrace"));
        // Code 3 tells the caller that the query failed, code 6 below that it ran but gave no such
        // order.
        fail(3, message);
        return {};
    }
    if (cds->isempty()) {
        fail(6, QStringLiteral("Not found"));
        return {};
    }
    cds->first();
    readrecord();
    if (!pp) {
        return {};
    }
    // MySQL may compare text without regard to case, depending on the collation, so the row
    // returned for "ab1" could be "AB1". This comparison accepts only the exact id.
    if (tracerec.OrderId != key) {
        fail(6, QStringLiteral("Not found"));
        return {};
    }
    return tracerec.Tracedata;
}

// Returns an empty string on success and the error text otherwise. In amend mode the order's
// existing row is updated and a row is added only if there is none; without it a row is added with
// no look-up first.
QString TDBTrace::writetrace(bool amendmode, const QString &pOrderID, int pjobnum, tomafileobj &Oma)
{
    QString report;
    if (!cds || !pds) {
        fail(10, QStringLiteral("No client dataset"));
        report = QStringLiteral("Error S No client dataset writetrace");
        reporterror(report);
        return report;
    }
    // Must run before omastrasbase64 is read, and it changes the caller's object.
    Oma.encodebase64();
    const QString tracetext = ansitotext(Oma.omastrasbase64);
    const QDateTime now = platform::clock().now();
    // Hours and minutes have two digits each, so 9:05 appends "0905" to the date.
    const QString stamp = datestampyymmdd(now) + now.toString(QStringLiteral("HHmm"));
    QString letter, message;
    bool updated = false;
    if (amendmode) {
        if (!loadorder(pOrderID, letter, message)) {
            // Without knowing whether the row exists a second row is never added.
            report = QStringLiteral("Error ") + letter + QLatin1Char(' ') + message +
                     QStringLiteral(" writetrace");
            reporterror(report);
            fail(3, message);
            return report;
        }
        if (!cds->isempty()) {
            letter = QStringLiteral("N");
            cds->first();
            letter = QStringLiteral("O");
            readrecord();
            letter = QStringLiteral("P");
            if (pp && tracerec.OrderId == pOrderID) {
                // Only the trace and its stamp change. Jobnum is written back as read from the
                // row, and pjobnum is used for new rows alone.
                tracerec.Tracedata = tracetext;
                tracerec.Added = stamp;
                letter = QStringLiteral("Q");
                updaterecord();
                // With flushcount 0 this also covers a refusal by the server, since updaterecord
                // flushes before it returns.
                if (!pp) {
                    report = QStringLiteral("Error Q ") + m_lastmessage + QStringLiteral(" writetrace");
                    reporterror(report);
                    return report;
                }
                letter = QStringLiteral("R");
                updated = true;
            }
        }
    }
    if (!updated) {
        letter = QStringLiteral("S");
        tracerec.Tracedata = tracetext;
        tracerec.Added = stamp;
        tracerec.OrderId = pOrderID;
        tracerec.Jobnum = pjobnum;
        letter = QStringLiteral("T");
        addrecord();
        if (!pp) {
            report = QStringLiteral("Error T ") + m_lastmessage + QStringLiteral(" writetrace");
            reporterror(report);
            return report;
        }
        letter = QStringLiteral("U");
    }
    return report;
}

// ---- Loads -----------------------------------------------------------------------------------------------

int TDBTrace::loadstatement(const QString &sql, const QVariantList &values, const QString &reportwords)
{
    if (!cds || !pds) {
        fail(10, QStringLiteral("No client dataset"));
        return -1;
    }
    clearerror();
    // The client dataset is closed before its source, and both before the statement is replaced.
    cds->close();
    pds->Closedb();
    setstatement(sql, values);
    reporterror(pds->currentsql());
    if (!pds->Opendb()) {
        fail(3, pds->lasterror());
    } else if (!cds->open()) {
        fail(3, cds->lasterror());
    }
    if (!pp) {
        reporterror(QStringLiteral("Error ") + m_lastmessage + reportwords);
    }
    // cds was closed above, so a failed open normally leaves it inactive and the result is -1.
    return numberofrecords();
}

int TDBTrace::readtraces(qint64 startjobnum, qint64 endjobnum, qint64 limit)
{
    // Both bounds are inclusive, and numbers can be put into the text without quoting. With 100,
    // 200 and a limit of 10, the ten lowest job numbers from 100 to 200 are loaded; a limit of 0
    // or less loads them all.
    QString sql = QStringLiteral("SELECT * FROM `trace` WHERE (`Jobnum` >= ") + QString::number(startjobnum) +
                  QStringLiteral(") AND (`JobNum` <= ") + QString::number(endjobnum) +
                  QStringLiteral(") ORDER BY `jobnum` ASC");
    if (limit > 0) {
        sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    }
    return loadstatement(sql, {}, QStringLiteral(" read_traces"));
}

int TDBTrace::readtracessince(const QString &ayymmdd, int limitval, qint64 startnum, QString &ressql)
{
    // Cuts or zero-fills the date to ten characters and adds four zeros in the place where
    // writetrace puts HHmm: "2024-03-05T09" becomes "2024-03-050000".
    const QString since = ayymmdd.left(10).leftJustified(10, QLatin1Char('0')) + QStringLiteral("0000");
    QString sql = QStringLiteral("select * from trace where `Updated` >= ?");
    QString tail;
    if (startnum > 0) {
        tail += QStringLiteral(" AND `Jobnum` > ") + QString::number(startnum);
    }
    if (limitval > 0) {
        tail += QStringLiteral(" LIMIT ") + QString::number(limitval);
    }
    // The caller's date is bound; the returned text shows it as a quoted literal.
    QString shown = since;
    // Backslashes are doubled first. The other way round, the backslash added before each quote
    // would itself be doubled and the quote would end the literal.
    shown.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    ressql = QStringLiteral("select * from trace where `Updated` >= \"") + shown + QLatin1Char('"') + tail;
    return loadstatement(sql + tail, {since}, QStringLiteral(" read_tracesince"));
}

// Puts the keys into a look-up table and joins trace to it, which avoids a long list inside the
// statement. column goes into the text unchanged, so it must be a column name fixed in the code,
// as the callers here pass. On false, fail() has set code 3 or 10.
bool TDBTrace::loadlist(const QStringList &keys, const QString &column, const QString &userid,
                        const QString &reportwords, bool fromstring)
{
    if (!cds || !pds) {
        fail(10, QStringLiteral("No client dataset"));
        return false;
    }
    clearerror();
    std::unique_ptr<tlookuplist> lookup;
    // Stays in force for an empty key list, which therefore succeeds with no rows.
    QString sql = nothingstatement;
    QString failure;
    if (!keys.isEmpty()) {
        lookup = std::make_unique<tlookuplist>(lookupdatabase ? lookupdatabase() : nullptr, userid, false);
        if (!lookup->load(keys)) {
            failure = lookup->message();
        } else {
            const QString t = lookup->tablename();
            sql = QStringLiteral("select trace.* from trace JOIN ") + t + QStringLiteral(" ON ") +
                  QStringLiteral("trace") + QLatin1Char('.') + column + QStringLiteral(" = ") + t +
                  QStringLiteral(".LookID");
        }
    }
    pds->closecds(*cds);
    // If the look-up table could not be filled, cds is still opened, but empty, so rows of an
    // earlier load are not mistaken for this one's.
    setstatement(failure.isEmpty() ? sql : nothingstatement);
    reporterror(pds->currentsql());
    const bool opened = pds->opencds(*cds);
    // The joined statement reads the look-up table, so the object has to live until opencds() has
    // finished.
    lookup.reset();
    // An error from the look-up table takes precedence, being the earlier cause.
    if (failure.isEmpty() && !opened) {
        failure = pds->opencdserror.isEmpty() ? QStringLiteral("Open failed") : pds->opencdserror;
    }
    if (!failure.isEmpty()) {
        reporterror(fromstring ? (opened ? QStringLiteral("Error ") + failure + reportwords
                                         : QStringLiteral("Open Error") + reportwords)
                               : QStringLiteral("Error K ") + failure + reportwords);
        fail(3, failure);
        return false;
    }
    return true;
}

bool TDBTrace::readtraceorderidsfromalist(const QStringList &orderlist, const QString &userid)
{
    return loadlist(orderlist, QStringLiteral("orderid"), userid,
                    QStringLiteral(" read_trace_from orderid list"));
}

bool TDBTrace::readtracesromalist(const QStringList &jobnumlist, const QString &userid)
{
    return loadlist(jobnumlist, QStringLiteral("jobnum"), userid,
                    QStringLiteral(" read_trace_from orderid list"));
}

bool TDBTrace::readtraceorderidsfromastr(const QString &orderstr, const QString &userid)
{
    QStringList entries;
    if (!splitorderstr(orderstr, entries)) {
        // Tested here as well because closecds() below needs both pointers before loadlist gets to
        // make its own check.
        if (!cds || !pds) {
            fail(10, QStringLiteral("No client dataset"));
            return false;
        }
        reporterror(QStringLiteral("Error Unbalanced quotes read_trace_from order string"));
        // Closing the dataset keeps the rows of an earlier load from passing as the answer.
        pds->closecds(*cds);
        fail(3, QStringLiteral("Unbalanced quotes"));
        return false;
    }
    return loadlist(entries, QStringLiteral("orderid"), userid,
                    QStringLiteral(" read_trace_from order string"), true);
}

// Splits a comma-separated list whose entries may be quoted: A1, "B,2" gives A1 and B,2. Returns
// false with an empty list if a quote is left open, so a caller never works with half a list.
bool TDBTrace::splitorderstr(const QString &orderstr, QStringList &entries)
{
    entries.clear();
    QString current;
    bool inentry = false;
    // Null while outside quotes, otherwise the character that must close the entry.
    QChar quote;
    bool quoted = false;
    for (qsizetype i = 0; i < orderstr.size(); ++i) {
        const QChar c = orderstr.at(i);
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\') && i + 1 < orderstr.size()) {
                // Both characters are kept for unescapesqlstr to resolve later; taking them as a
                // pair stops an escaped quote from closing the entry.
                current += c;
                current += orderstr.at(++i);
            } else if (c == quote && i + 1 < orderstr.size() && orderstr.at(i + 1) == quote) {
                // A doubled quote stands for one: 'C''3' collects C'3.
                current += c;
                ++i;
            } else if (c == quote) {
                quote = QChar();
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            // Nothing between two commas adds no entry, so a,,b gives two. A quoted "" does add
            // one, because the opening quote sets inentry.
            if (inentry) {
                entries << (quoted ? unescapesqlstr(current) : current.trimmed());
            }
            current.clear();
            inentry = false;
            quoted = false;
        } else if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && current.trimmed().isEmpty()) {
            // A quote opens an entry only when nothing but blanks came before it, so the
            // apostrophe in 5'6 is an ordinary character.
            quote = c;
            quoted = true;
            inentry = true;
            current.clear();
        } else if (quoted ? !c.isSpace() : (!c.isSpace() || inentry)) {
            // Blanks before an entry and after a closing quote are skipped; those inside an
            // unquoted entry are kept, and trimmed() removes the trailing ones.
            current += c;
            inentry = true;
        }
    }
    if (!quote.isNull()) {
        entries.clear();
        return false;
    }
    // The last entry has no comma after it to store it.
    if (inentry) {
        entries << (quoted ? unescapesqlstr(current) : current.trimmed());
    }
    return true;
}
