/*
 * Job rows are loaded into a client dataset, copied to and from the record jobsrec, and sent back
 * to the server. Loads pass through load(), which replaces the rows in the copy; finds move its
 * cursor, and readrecord() fills jobsrec from the current row. addrecord() and updaterecord()
 * write jobsrec back and flush() sends the changes, at once or held back according to flushcount.
 * Results are reported in pp, pperr and pperrmess, which later calls overwrite. Comments are kept
 * as stamped entries in one text column, from which createkeypoints() derives the production
 * milestones of a job.
 */
#include "labdata/tables/qvljobs.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/namevaluelist.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/jar/dbconnection.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/sqlscript.h"
#include "labdata/tables/labtables.h"
#include "labdata/tables/lookuplist.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvldataset.h"
#include "labdata/tables/qvltrace.h"
#include "platform/clock.h"

#include <stdexcept>

namespace
{

// The condition is never true, so this opens the copy with the columns of the table but no rows.
// It stands in wherever there is nothing valid to ask for.
const QString emptyquery = QStringLiteral("select * from jobs where 1>1");
constexpr QChar commentdelimiter = QLatin1Char('|');

// The stamp of an entry written now: local date and time as YYMMDDHHMMSS.
QString stampnow()
{
    const QDateTime now = platform::clock().now();
    return datestampyymmdd(now) + now.toString(QStringLiteral("HHmmss"));
}

QString makeentry(const QString &stamp, const QString &user, const QString &comment)
{
    // An entry looks like "240305143000JS=Lens Putaway": twelve characters of stamp, the user, "="
    // and the text. With the stamp in front, entries sort by time as plain text.
    return stamp + user + QLatin1Char('=') + comment;
}

// An entry's stamp (the first 12 characters of its name part) and its text.
QString entrystamp(const QString &entry)
{
    return namepart(entry).left(12);
}

QString entrytext(const QString &entry)
{
    // The first "=" ends the name part, so the text may contain more of them:
    // "240305143000JS=Ref=A1" gives "Ref=A1". Without any "=" the text is empty.
    const int at = int(entry.indexOf(QLatin1Char('=')));
    return at < 0 ? QString() : entry.mid(at + 1).trimmed();
}

QStringList commententries(const QString &commentdata)
{
    QStringList entries;
    strtolist(commentdata, entries, commentdelimiter);
    return entries;
}

// A long text of a UTF table. Bytes that are not UTF-8 (written before the table held UTF-8) are read
// as they stand, so writing the job back does not empty the column.
QString utf8text(const QVariant &value)
{
    const QString decoded = FieldTextFromUTF8(value);
    const QString raw = value.isNull() ? QString() : value.toString();
    // An empty decoding of a non-empty value is the sign of bytes that are not UTF-8, and only
    // then is the raw text used.
    return !decoded.isEmpty() || raw.isEmpty() ? decoded : raw;
}

// An order id as given: a caller may hand it over already quoted (and escaped) for SQL.
QString plainorderid(const QString &id)
{
    if (id.size() >= 2 && id.startsWith(QLatin1Char('"')) && id.endsWith(QLatin1Char('"'))) {
        // Removing the quotes and the escaping here prevents the id from being quoted a second
        // time by literal(): an id passed as "AB1" in double quotes is searched for as AB1.
        return unescapesqlstr(id.mid(1, id.size() - 2));
    }
    return id;
}

bool isnumber(const QString &text)
{
    bool ok = false;
    // Blanks around the number are allowed, while an empty text, other characters or a value
    // beyond 64 bits are refused. Callers print the parsed value again, so " 007 " goes into a
    // statement as 7.
    text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

// ---- Key points ---------------------------------------------------------------------------------------

QString extractdefn::makeextdata()
{
    // Missing points are filled from later or related ones: qc falls back to sent, and sentback to
    // production if the lenses went out. The fields themselves are changed, so the object no
    // longer shows which values were really found.
    if (qc.isEmpty()) {
        qc = sent;
    }
    if (!sentout.isEmpty() && sentback.isEmpty() && !production.isEmpty()) {
        sentback = production;
    }
    QString result;
    // The order of this list is the format of the result, so a field cannot be moved without
    // changing the stored values.
    for (const QString *field :
         {&entered, &supplier, &sentout, &sentback, &framein, &production, &qc, &sent}) {
        adddelimfield(result, *field, QLatin1Char(':'));
    }
    return result;
}

QString extractdefn::makesendoutcode() const
{
    // A job number that is not numeric counts as 0.
    const qint64 number = isnumber(jobnum) ? jobnum.trimmed().toLongLong() : 0;
    if (labtables && labtables->jobkeytable) {
        // The shared key table is used as a workspace, so its previous jobnum and version are
        // overwritten. The local table below serves when there is no shared one.
        labtables->jobkeytable->jobnum = number;
        labtables->jobkeytable->version = version;
        return labtables->jobkeytable->sendoutcode();
    }
    tjobkeyjartable code;
    code.jobnum = number;
    code.version = version;
    return code.sendoutcode();
}

// ---- Object -------------------------------------------------------------------------------------------

void TDBJobs::init()
{
    loglist.clear();
    printdatalist.clear();
    logging = true;
    refreshonfind = false;
    ReadAllmode = false;
    goneaway = false;
    SFdatainsql = true;
    // Zero sends each change right after it is posted; a larger value holds changes back until
    // flush() finds more than that many.
    flushcount = 0;
    logname.clear();
    labconfigrec = tlabconfigrec();
    // labtables is looked up when the function is called, not now, so the tables may be set up
    // after this object.
    lookupdatabase = [] { return labtables ? labtables->database : nullptr; };
}

void TDBJobs::done()
{
    if (m_done) {
        return;
    }
    // The flag is set before the work starts, so a second call does nothing.
    m_done = true;
    // What is pending goes to the server before the copy is let go.
    if (cds && cds->active()) {
        // With a holding count above zero, flush() would leave a few changes in the copy, and they
        // would be lost when it closes.
        flushcount = 0;
        flush();
    }
    cleardbjobs();
    if (cds) {
        cds->close();
    }
    loglist.clear();
    printdatalist.clear();
}

void TDBJobs::setclientdataset(tclientdataset *pcds, QVLDatasetdefn *pSQLDs)
{
    tqvltableobject::setclientdataset(pcds, pSQLDs);
    // SFData exists only in some databases. Reading or writing it without the column would raise
    // an error, so the names the query delivers decide. If they cannot be read, the column is
    // treated as absent.
    SFdatainsql = false;
    if (sqlds) {
        QStringList names;
        sqlds->Getfieldnames(names);
        SFdatainsql = names.contains(QLatin1String("SFData"), Qt::CaseInsensitive);
    }
}

void TDBJobs::seterror(int x, const QString &errmess)
{
    // The codes used here are 3 read, 4 post, 5 update, 6 find, 7 next, 8 previous, 9 delete, 10
    // no connection, 11 sending and 12 loading. pp is true exactly when the code is 0, and it is
    // what callers test.
    pperr = x;
    pp = x == 0;
    pperrmess = errmess;
}

void TDBJobs::clearerror()
{
    seterror(0, QString());
    // seterror() leaves this text alone, so a report made just before or after it survives until
    // the next clearerror().
    ppreporterror.clear();
}

void TDBJobs::log(const QString &s)
{
    if (!logging) {
        return;
    }
    if (sqlds) {
        sqlds->log(s);
    } else {
        sessionlog(s);
    }
}

void TDBJobs::reporterror(const QString &s)
{
    // The text is kept even when logging is off and log() drops the line.
    ppreporterror = s;
    log(s);
}

// ---- Rows ---------------------------------------------------------------------------------------------

QString TDBJobs::readtext(const char *column)
{
    const int i = cds->fieldindex(QLatin1String(column));
    if (i < 0) {
        // The exception carries the column name to readrecord(), which turns it into a log line
        // and error 3.
        throw std::runtime_error(std::string("Field '") + column + "' not found");
    }
    return UTFTable ? utf8text(cds->value(i)) : cds->text(i);
}

void TDBJobs::readrecord()
{
    clearerror();
    // The old record is cleared before the checks, so a failed read does not leave the data of the
    // previous job behind.
    cleardbjobs();
    if (!cds || !cds->active() || cds->isempty() || cds->fieldindex(QStringLiteral("AutoJobnum")) < 0 ||
        cds->fieldindex(QStringLiteral("OrderId")) < 0) {
        seterror(3, QStringLiteral("Read Record error"));
        return;
    }
    try {
        jobsrec.AutoJobnum = cds->value(QStringLiteral("AutoJobnum")).toLongLong();
        jobsrec.OrderId = cds->text(QStringLiteral("OrderId"));
        jobsrec.JobData = readtext("JobData");
        jobsrec.TrackData = readtext("TrackData");
        jobsrec.PriceData = readtext("PriceData");
        jobsrec.CommentData = readtext("CommentData");
        if (SFdatainsql) {
            jobsrec.SFData = readtext("SFData");
        }
    } catch (const std::exception &e) {
        // Fields read before the failure stay filled, so jobsrec may be used only when pp is true.
        log(QStringLiteral("Jobs read:") + QString::fromStdString(e.what()));
        seterror(3, QStringLiteral("Read Record error"));
    }
}

void TDBJobs::readcommentrecord()
{
    clearerror();
    cleardbjobs();
    const int comment = cds ? cds->fieldindex(QStringLiteral("CommentData")) : -1;
    if (!cds || !cds->active() || cds->isempty() || comment < 0) {
        seterror(3, QStringLiteral("Read Record error"));
        return;
    }
    // Only the number, the id and the comments are filled. updaterecord() writes the other texts
    // as well, so a record read this way must not be written back.
    jobsrec.AutoJobnum = cds->value(QStringLiteral("AutoJobnum")).toLongLong();
    jobsrec.OrderId = cds->text(QStringLiteral("OrderId"));
    jobsrec.CommentData = cds->text(comment);
}

void TDBJobs::writefields(bool withjobnum)
{
    // Writing stops at the first refused column, and the exception names it. The caller must have
    // put the dataset into insert or edit mode and must catch the exception.
    const auto set = [this](const char *name, const QVariant &value) {
        if (!cds->setvalue(QLatin1String(name), value)) {
            throw std::runtime_error(
                (cds->lasterror() + QStringLiteral(": ") + QLatin1String(name)).toStdString());
        }
    };
    const auto settext = [this, &set](const char *name, const QString &text) {
        set(name, UTFTable ? TextToUTF8Field(text) : text);
    };
    // An update leaves the job number as it is in the row; a new row needs it.
    if (withjobnum) {
        set("AutoJobnum", jobsrec.AutoJobnum);
    }
    set("OrderId", jobsrec.OrderId);
    settext("JobData", jobsrec.JobData);
    settext("TrackData", jobsrec.TrackData);
    settext("PriceData", jobsrec.PriceData);
    settext("CommentData", jobsrec.CommentData);
    if (SFdatainsql) {
        settext("SFData", jobsrec.SFData);
    }
}

void TDBJobs::loadfields()
{
    if (!cds) {
        seterror(10, QStringLiteral("Connection not set error"));
        return;
    }
    try {
        // The fields are only filled; putting the row into edit mode and posting it are left to
        // the caller.
        writefields(true);
    } catch (const std::exception &e) {
        reporterror(QStringLiteral("Jobs Error:") + QString::fromStdString(e.what()));
        seterror(5, QStringLiteral("Update error"));
    }
}

void TDBJobs::addrecord(qint64 jobnum, QStringList *errlist)
{
    QStringList ownlist;
    // A caller that passes no list gets a local one, so the code below can add messages without
    // testing for null.
    QStringList &errors = errlist ? *errlist : ownlist;
    clearerror();
    if (!cds) {
        seterror(10, QStringLiteral("Connection not set"));
        errors << QStringLiteral("10");
        return;
    }
    jobsrec.AutoJobnum = jobnum;
    // If the insert failed because the copy is closed, the copy is opened with the current
    // statement and the insert is tried once more.
    if (!cds->insert() && !cds->active() && sqlds) {
        sqlds->opencds(*cds);
        cds->insert();
    }
    try {
        // The state is tested instead of the insert result because it covers both attempts above.
        if (cds->state() != tdatasetstate::insert) {
            throw std::runtime_error(
                (cds->lasterror().isEmpty() ? QStringLiteral("Dataset not in insert mode") : cds->lasterror())
                    .toStdString());
        }
        writefields(true);
        if (!cds->post()) {
            throw std::runtime_error(cds->lasterror().toStdString());
        }
    } catch (const std::exception &e) {
        const QString message = QString::fromStdString(e.what());
        log(QStringLiteral("Jobs Post error:") + message);
        errors << message;
        seterror(4, QStringLiteral("Post error"));
        // Cancelling removes the half-filled row, which would otherwise stay pending in the copy.
        cds->cancel();
        return;
    }
    // If this sending is refused, the failure shows in pperr as 11 but is not added to errlist.
    if (flushcount == 0) {
        flush();
    }
}

void TDBJobs::updaterecord()
{
    if (!cds) {
        seterror(10, QStringLiteral("Connection not set error"));
        return;
    }
    clearerror();
    // step goes into the error line to show how far the update got: 1 means the row could not be
    // put into edit mode, 4 that writing the fields or posting failed.
    int step = 1;
    try {
        if (!cds->edit()) {
            throw std::runtime_error(cds->lasterror().toStdString());
        }
        step = 4;
        // jobsrec is written over the row under the cursor without comparing ids, so the cursor
        // must still be on the row that jobsrec was read from.
        writefields(false);
        if (!cds->post()) {
            throw std::runtime_error(cds->lasterror().toStdString());
        }
        step = 7;
    } catch (const std::exception &e) {
        reporterror(QStringLiteral("Jobs Error:") + QString::fromStdString(e.what()) + QStringLiteral("  ") +
                    QString::number(step) + QLatin1Char(' ') + jobsrec.OrderId);
        seterror(5, QStringLiteral("Update error"));
        cds->cancel();
        // This goes beyond the failed row: other changes waiting in the copy are given up as well.
        cds->cancelupdates();
        return;
    }
    if (flushcount == 0) {
        flush();
    }
}

void TDBJobs::deleterecord()
{
    if (!cds) {
        seterror(10, QStringLiteral("Connection not set error"));
        return;
    }
    clearerror();
    // Unlike addrecord() and updaterecord(), a deletion is not sent from here; the caller has to
    // call flush() or forceflush().
    if (!cds->remove()) {
        log(QStringLiteral("Jobs Delete error:") + cds->lasterror());
        seterror(9, QStringLiteral("Delete error"));
    }
}

// ---- Sending ------------------------------------------------------------------------------------------

bool TDBJobs::flush()
{
    if (!cds) {
        seterror(10, QStringLiteral("Connection not set error"));
        return false;
    }
    bool result = true;
    // A copy that cannot be modified is reported and makes the result false, but changes already
    // waiting in it are still sent below.
    if (!cds->canmodify()) {
        reporterror(QStringLiteral("Cannot modify"));
        result = false;
    }
    // With flushcount 5, five changes are held and the sixth causes all to be sent. The second
    // test stops an empty send even if flushcount were negative. addrecord() and updaterecord()
    // call here only when flushcount is 0, so a caller that sets it higher must flush on its own.
    if (cds->changecount() <= flushcount || cds->changecount() == 0) {
        return result;
    }
    int failures = cds->applyupdates(-1);
    QString message = cds->lasterror();
    if (failures == 0) {
        return result;
    }
    if (islostconnection(message)) {
        // The server went away: the changes stay in the copy and are sent once more over a new
        // connection; only when that fails too are they reported as not sent (and still kept).
        reporterror(QStringLiteral("dborder flush:") + message);
        goneaway = true;
        // resetconnection() renews the query and the connection but leaves the copy alone, which
        // is why the same changes can be applied a second time.
        if (sqlds && sqlds->resetconnection()) {
            failures = cds->applyupdates(-1);
            message = cds->lasterror();
            if (failures == 0) {
                return result;
            }
        }
        seterror(11, message);
        return false;
    }
    reporterror(QStringLiteral("Jobs Apply update error:") + QString::number(failures));
    // The server answered but refused the changes, so sending them again would not help. They are
    // dropped from the copy, and the count of failures is found in ppreporterror since pperrmess
    // stays empty.
    cds->cancel();
    cds->cancelupdates();
    seterror(11, QString());
    return false;
}

void TDBJobs::forceflush()
{
    // The holding count stays at 0 afterwards, so later changes go out at once until a caller sets
    // it again.
    flushcount = 0;
    flush();
}

// ---- Finds and cursor ---------------------------------------------------------------------------------

bool TDBJobs::findrecord(const QString &keyval)
{
    if (!cds) {
        seterror(10, QStringLiteral("Connection not set error"));
        return false;
    }
    if (refreshonfind) {
        cds->refresh();
    }
    // An empty key moves to the first row and returns false without an error, so pp alone does not
    // tell that a row was found.
    if (keyval.isEmpty()) {
        cds->first();
        clearerror();
        return false;
    }
    if (cds->locate(QStringLiteral("OrderId"), {keyval}, true, true)) {
        clearerror();
        return true;
    }
    seterror(6, QStringLiteral("Find error"));
    return false;
}

bool TDBJobs::findrecordbykey(const QString &keyval)
{
    if (!cds) {
        seterror(10, QString());
        return false;
    }
    // findkey() searches the active index whatever its column is, so the caller must have set the
    // index on OrderId. Without an index the search falls back to findrecord().
    if (cds->indexname().isEmpty() && cds->indexfieldnames().isEmpty()) {
        return findrecord(keyval);
    }
    if (refreshonfind) {
        cds->refresh();
    }
    if (cds->findkey({keyval})) {
        clearerror();
        return true;
    }
    seterror(6, QString());
    return false;
}

bool TDBJobs::findjobnum(qint64 jobnum)
{
    if (!cds) {
        seterror(10, QStringLiteral("Connection not set error"));
        return false;
    }
    if (refreshonfind) {
        cds->refresh();
    }
    if (cds->locate(QStringLiteral("AutoJobnum"), {jobnum}, false, false)) {
        clearerror();
        return true;
    }
    seterror(6, QStringLiteral("Find error"));
    return false;
}

bool TDBJobs::findjobnumbykey(qint64 jobnum)
{
    if (!cds) {
        seterror(10, QString());
        return false;
    }
    // The same rule as in findrecordbykey() applies, here with an index on AutoJobnum.
    if (cds->indexname().isEmpty() && cds->indexfieldnames().isEmpty()) {
        return findjobnum(jobnum);
    }
    if (refreshonfind) {
        cds->refresh();
    }
    if (cds->findkey({jobnum})) {
        clearerror();
        return true;
    }
    seterror(6, QString());
    return false;
}

bool TDBJobs::matchingorderid(const QString &reqkey)
{
    if (!cds || !cds->active() || cds->isempty()) {
        return false;
    }
    // Both sides are brought to ten upper-case characters, so "ab12" matches a row "AB12". Only
    // the first ten characters of a longer row count: "ABCDEFGHIJ2" matches the key "ABCDEFGHIJ".
    const QString key = upperfixedlength(reqkey, 10, QLatin1Char(' '));
    QString row = cds->text(QStringLiteral("OrderId"));
    if (row.size() < 10) {
        row = upperfixedlength(row, 10, QLatin1Char(' '));
    }
    return row.left(10) == key;
}

void TDBJobs::firstrecord()
{
    clearerror();
    if (!cds || !cds->active()) {
        seterror(7, QStringLiteral("Next record error"));
        return;
    }
    cds->first();
}

void TDBJobs::nextrecord()
{
    if (!cds || !cds->active()) {
        seterror(7, QStringLiteral("Next record error"));
        return;
    }
    if (!cds->eof()) {
        cds->next();
    }
    // Running off the end sets error 7 and wraps to the first row. A loop must stop when pp
    // becomes false, because the cursor then stands on a valid row again and the loop would start
    // over.
    if (cds->eof()) {
        seterror(7, QStringLiteral("Next record error"));
        cds->first();
    } else {
        clearerror();
    }
}

void TDBJobs::prevrecord()
{
    if (!cds || !cds->active()) {
        seterror(8, QStringLiteral("Prev record error"));
        return;
    }
    // The start is tested before moving, whereas nextrecord() tests the end after moving. A call
    // at the start wraps to the last row with error 8.
    if (cds->bof()) {
        seterror(8, QStringLiteral("Prev record error"));
        cds->last();
        return;
    }
    cds->prior();
    clearerror();
}

int TDBJobs::numberofrecords()
{
    return cds && cds->active() ? cds->recordcount() : 0;
}

// ---- Indexes ------------------------------------------------------------------------------------------

bool TDBJobs::AddIndex(const QString &afieldname)
{
    if (!cds) {
        return false;
    }
    if (afieldname.isEmpty()) {
        cds->setindexname(QString());
        return false;
    }
    QString wanted = MakeIndexname(afieldname);
    bool found = false;
    for (const tindexdef &def : cds->indexdefs()) {
        // An index over the same field is reused whatever its name, so repeated calls do not pile
        // up equal indexes.
        if (def.name == wanted || def.fields == afieldname) {
            wanted = def.name;
            found = true;
            break;
        }
    }
    if (!found) {
        cds->addindex(wanted, afieldname, 0);
    }
    // A failure to activate the index is only logged and the result is still true, so SetIndex()
    // looks at the index name itself.
    if (!cds->setindexname(wanted)) {
        log(QStringLiteral("Add Index for Jobs ") + wanted + QLatin1Char(' ') + afieldname +
            QLatin1Char(' ') + cds->lasterror());
    }
    return true;
}

bool TDBJobs::SetIndex(const QString &afieldname)
{
    const bool result = AddIndex(afieldname);
    // The field is remembered only when an index is really active; readloadedjobdata() and
    // readloadedjobnum() choose between key search and plain search by it.
    Indexfieldused = cds && !cds->indexname().isEmpty() ? afieldname : QString();
    return result;
}

void TDBJobs::ClearIndex()
{
    if (cds) {
        // The index named in LastIndex comes back, which is not necessarily the state without an
        // index.
        cds->setindexname(LastIndex);
    }
    LastIndex.clear();
    Indexfieldused.clear();
}

// ---- Loads --------------------------------------------------------------------------------------------

QString TDBJobs::literal(const QString &value) const
{
    tsourcedataset *q = sqlds ? (sqlds->AZeos ? sqlds->AZeos : sqlds->ASQL) : nullptr;
    if (q && q->connection() && q->connection()->issqlite()) {
        // SQLite escapes a quote by doubling it and takes a backslash as an ordinary character:
        // O'Neil becomes 'O''Neil'. Other servers get the form made by sqlliteraltext().
        return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    }
    return sqlliteraltext(value);
}

bool TDBJobs::load(const QString &sql)
{
    if (!cds || !sqlds) {
        seterror(10, QStringLiteral("Connection not set error"));
        return false;
    }
    // Closing the copy discards changes that were not sent, and nothing here flushes them, so a
    // caller that holds changes must flush before any load.
    sqlds->closecds(*cds);
    for (tsourcedataset *q : {sqlds->ASQL, sqlds->AZeos}) {
        if (q) {
            // Parameters of the previous statement are removed before the new text is set, so they
            // cannot be applied to it.
            q->clearparams();
        }
    }
    sqlds->setsql(sql);
    // The statement is logged before the open, so it is on record if the open fails. After a
    // successful open clearerror() takes it out of ppreporterror again.
    reporterror(sqlds->currentsql());
    if (!sqlds->opencds(*cds)) {
        seterror(12, sqlds->opencdserror.isEmpty() ? QStringLiteral("Open failed") : sqlds->opencdserror);
        return false;
    }
    clearerror();
    return true;
}

int TDBJobs::runsql(const QString &sqlstr)
{
    if (!load(sqlstr)) {
        reporterror(QStringLiteral("Error ") + pperrmess + QStringLiteral(" Run SQL ") + sqlstr);
        // -1 marks a failure, because 0 is the valid count of a statement that found no rows.
        return -1;
    }
    return numberofrecords();
}

void TDBJobs::rerunsql()
{
    // Lastsql is the statement as it was first given, so setsql() adds the order again if one is
    // needed.
    if (sqlds && !load(sqlds->Lastsql)) {
        reporterror(QStringLiteral("Error ") + pperrmess + QStringLiteral(" rerunsql qvljobs"));
    }
}

bool TDBJobs::readjobdataviaSQL(const QString &Reqkey)
{
    // The key is trimmed in both modes, so a job reads the same whether all jobs are loaded or not.
    const QString key = Reqkey.trimmed();
    // When all jobs are loaded, the row is looked up in the copy and no statement is sent, which
    // also keeps the loaded rows in place.
    if (ReadAllmode) {
        return readloadedjobdata(key);
    }
    if (!load(QStringLiteral("SELECT * FROM `jobs` WHERE `OrderId` = ") + literal(key))) {
        reporterror(QStringLiteral("Error ") + pperrmess + QStringLiteral(" read_job_data_from_SQL ") + key);
        return false;
    }
    return readloadedjobdata(key);
}

bool TDBJobs::readjobnumviaSQL(qint64 Reqkey)
{
    // This asks the server even in ReadAllmode, and the single row found replaces the rows loaded
    // before.
    if (!load(QStringLiteral("SELECT * FROM `jobs` WHERE `AutoJobnum` = ") + QString::number(Reqkey))) {
        reporterror(QStringLiteral("Error ") + pperrmess + QStringLiteral(" read_job_num_from_SQL ") +
                    QString::number(Reqkey));
        return false;
    }
    if (cds->isempty() || cds->fieldcount() < 2) {
        return false;
    }
    cds->first();
    readrecord();
    // The first column is expected to be the job number and is compared with the key once more, so
    // another row is not taken for the one asked for.
    return pp && cds->value(0).toLongLong() == Reqkey;
}

bool TDBJobs::readloadedjobdata(const QString &reqkey)
{
    cleardbjobs();
    // Both conditions are needed: opencds() clears the active index at each load, while
    // Indexfieldused keeps its old value. After a load this therefore uses findrecord() until the
    // index is set again.
    const bool found = Indexfieldused.compare(QLatin1String("OrderId"), Qt::CaseInsensitive) == 0 && cds &&
                               !cds->indexname().isEmpty()
                           ? findrecordbykey(reqkey)
                           : findrecord(reqkey);
    if (found && pp) {
        readrecord();
        return pp;
    }
    return false;
}

bool TDBJobs::readloadedjobnum(const QString &reqkey)
{
    cleardbjobs();
    bool found = false;
    if (Indexfieldused.compare(QLatin1String("AutoJobnum"), Qt::CaseInsensitive) == 0 && cds &&
        !cds->indexname().isEmpty()) {
        found = findjobnumbykey(strtoint64safe(reqkey));
    } else {
        // Without the job-number index the key is looked for as an order id.
        found = findrecord(reqkey);
    }
    if (found && pp) {
        readrecord();
        return pp;
    }
    return false;
}

int TDBJobs::readjobs(qint64 startno, qint64 endno, qint64 limit)
{
    QString sql = QStringLiteral("SELECT * FROM `jobs` WHERE (`AutoJobnum` >= ") + QString::number(startno) +
                  QStringLiteral(") AND (`AutoJobNum` <= ") + QString::number(endno) +
                  QStringLiteral(") ORDER BY `autojobnum` ASC");
    // A limit of 0 or less means no limit. Both ends of the number range are included.
    if (limit > 0) {
        sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    }
    if (!load(sql)) {
        reporterror(QStringLiteral("Open Error read_jobs"));
    }
    // A failed load is told from an empty range by pp, not by the count.
    return numberofrecords();
}

bool TDBJobs::readjobsforcustomer(const QString &cusno, qint64 startno, qint64 endno, bool ByReference)
{
    // The loaded rows already include those of the customer, so nothing is filtered; the caller
    // gets neither the number range nor the requested order.
    if (ReadAllmode) {
        return true;
    }
    // "_", "%" and "\\" in the customer's account match only themselves.
    bool special = false;
    QString sql = QStringLiteral("SELECT * FROM `jobs` WHERE (`orderid` LIKE ") +
                  literal(likeescaped(cusno, special) + QLatin1Char('%'));
    // The ESCAPE clause is added only when something was escaped. "A_1" is searched as "A\_1%",
    // while plain "A1" needs just "A1%".
    if (special) {
        sql += QStringLiteral(" ESCAPE ") + literal(QStringLiteral("\\"));
    }
    sql += QLatin1Char(')');
    // The range applies only when both ends are non-zero.
    if (startno != 0 && endno != 0) {
        const QString range = QStringLiteral("(`AutoJobnum` >= ") + QString::number(startno) +
                              QStringLiteral(") AND (`AutoJobNum` <= ") + QString::number(endno) +
                              QLatin1Char(')');
        // Without a customer the pattern would be a bare "%", so the statement is rebuilt with the
        // range alone.
        if (cusno.isEmpty()) {
            sql = QStringLiteral("SELECT * FROM `jobs` WHERE") + range;
        } else {
            sql += QStringLiteral(" AND ") + range;
        }
    }
    sql += ByReference ? QStringLiteral(" ORDER BY `orderid` ASC")
                       : QStringLiteral(" ORDER BY `autojobnum` ASC");
    if (!load(sql)) {
        reporterror(QStringLiteral("Open Error read_jobs_for_customer ") + cusno);
        return false;
    }
    return true;
}

bool TDBJobs::loadliterals(const QStringList &literals, bool jobnumbers, const QString &failwords)
{
    // An empty "in ()" is not valid in MySQL, so an empty list loads no rows instead. The entries
    // go into the statement as they are and must already be quoted or plain numbers.
    const QString sql = literals.isEmpty()
                            ? emptyquery
                            : (jobnumbers ? QStringLiteral("select * from jobs where `autojobnum` in (")
                                          : QStringLiteral("select * from jobs where `orderid` in (")) +
                                  literals.join(QLatin1Char(',')) + QLatin1Char(')');
    if (!load(sql)) {
        reporterror(QStringLiteral("Open Error ") + failwords);
        return false;
    }
    return true;
}

bool TDBJobs::loadlist(const QStringList &keys, bool jobnumbers, const QString &userid)
{
    const QString words = jobnumbers ? QStringLiteral(" read_jobs_from a list")
                                     : QStringLiteral(" read_jobs_from orderid list");
    if (!cds || !sqlds) {
        seterror(10, QStringLiteral("Connection not set error"));
        return false;
    }
    // The keys are put into a lookup table that the statement joins to. The object is local and
    // lives until the end of this method, so its table is there while the load runs.
    tlookuplist lookup(lookupdatabase ? lookupdatabase() : nullptr, userid, keys, jobnumbers);
    QString sql = emptyquery;
    // If the lookup table could not be made, the empty query stays in place and clears the old
    // rows from the copy.
    if (lookup.failure().isEmpty()) {
        const QString t = lookup.tablename();
        sql = jobnumbers ? QStringLiteral("select jobs.* from jobs, ") + t + QStringLiteral(" Where ") +
                               QStringLiteral("jobs") + QStringLiteral(".autojobnum  = ") + t +
                               QStringLiteral(".LookID")
                         : QStringLiteral("select jobs.* from jobs, ") + t + QStringLiteral(" where ") +
                               QStringLiteral("jobs") + QStringLiteral(".orderid = ") + t +
                               QStringLiteral(".LookID");
        if (!jobnumbers) {
            reporterror(QStringLiteral("readjoborderidsfromlist ") + sql);
        }
    }
    const bool loaded = load(sql);
    if (!lookup.failure().isEmpty()) {
        // Nothing is loaded rather than rows that were not asked for.
        reporterror((jobnumbers ? QStringLiteral("Error ") : QStringLiteral("Error K ")) + lookup.failure() +
                    words);
        // The error is set after the load because a successful load() calls clearerror() and would
        // wipe it out.
        seterror(12, lookup.failure());
        return false;
    }
    if (!loaded) {
        reporterror((jobnumbers ? QStringLiteral("Open Error") : QStringLiteral("Error K ") + pperrmess) +
                    words);
        return false;
    }
    return true;
}

bool TDBJobs::readjobsfromalist(const QStringList &orderlist, const QString &userid)
{
    QStringList numbers;
    for (const QString &entry : orderlist) {
        if (isnumber(entry)) {
            numbers << QString::number(entry.trimmed().toLongLong());
        } else if (!entry.trimmed().isEmpty()) {
            // An entry that is not a number is logged and skipped while the others are still
            // loaded; readjobnumsfromastr() refuses the whole list in that case.
            reporterror(QStringLiteral("Not a job number: ") + entry);
        }
    }
    // Long lists go through a lookup table to keep the statement short; shorter ones are written
    // straight into it.
    if (numbers.size() >= lookuplimit) {
        return loadlist(numbers, true, userid);
    }
    const QString shown = listtoquotedstr(numbers, QLatin1Char(','), QLatin1Char('"'));
    reporterror(QStringLiteral("read job nums, Small search ") + shown);
    return loadliterals(numbers, true, QStringLiteral("read_jobnums_from order string"));
}

bool TDBJobs::readjobnumsfromastr(const QString &orderstr, const QString &userid)
{
    QStringList entries;
    if (!TDBTrace::splitorderstr(orderstr, entries)) {
        reporterror(QStringLiteral("Error Unbalanced quotes read_jobnums_from order string"));
        // The empty load must come before seterror(), since it resets the error. It also makes
        // sure that no rows of an earlier search remain on view.
        load(emptyquery);
        seterror(12, QStringLiteral("Unbalanced quotes"));
        return false;
    }
    QStringList numbers;
    for (const QString &entry : entries) {
        if (!isnumber(entry)) {
            reporterror(QStringLiteral("Error Not a job number ") + entry +
                        QStringLiteral(" read_jobnums_from order string"));
            load(emptyquery);
            seterror(12, QStringLiteral("Not a job number"));
            return false;
        }
        numbers << QString::number(entry.trimmed().toLongLong());
    }
    if (numbers.size() >= lookuplimit) {
        return loadlist(numbers, true, userid);
    }
    return loadliterals(numbers, true, QStringLiteral("read_jobnums_from order string"));
}

bool TDBJobs::readjoborderidsfromalist(const QStringList &orderlist, const QString &userid)
{
    QStringList ids;
    for (const QString &id : orderlist) {
        // Ids are unquoted first and quoted again by literal() or passed on plain, so both paths
        // get the same keys.
        ids << plainorderid(id);
    }
    if (ids.size() >= lookuplimit) {
        return loadlist(ids, false, userid);
    }
    QStringList literals;
    for (const QString &id : ids) {
        literals << literal(id);
    }
    reporterror(QStringLiteral("read job orderid, Small search ") + literals.join(QLatin1Char(',')));
    return loadliterals(literals, false, QStringLiteral("read_jobs_from order string"));
}

bool TDBJobs::readjoborderidsfromastr(const QString &orderstr, const QString &userid)
{
    QStringList entries;
    if (!TDBTrace::splitorderstr(orderstr, entries)) {
        reporterror(QStringLiteral("Error Unbalanced quotes read_jobs_from order string"));
        load(emptyquery);
        seterror(12, QStringLiteral("Unbalanced quotes"));
        return false;
    }
    if (entries.size() >= lookuplimit) {
        return loadlist(entries, false, userid);
    }
    QStringList literals;
    for (const QString &id : entries) {
        // The string was split into ids above, so they are quoted here directly, without
        // plainorderid().
        literals << literal(id);
    }
    return loadliterals(literals, false, QStringLiteral("read_jobs_from order string"));
}

// ---- Column script ------------------------------------------------------------------------------------

void TDBJobs::MakeNewfieldsql(const QString &folder, const QString &filename)
{
    QStringList script;
    // A backtick inside the database name is doubled, as MySQL requires within a backtick-quoted
    // name.
    script << QStringLiteral("USE `") + QString(databasename).replace(QLatin1Char('`'), QLatin1String("``")) +
                  QStringLiteral("`;");
    // The column is added only if the copy does not show it. Without a copy it counts as missing,
    // so a table should be loaded before this is called.
    if (!cds || cds->fieldindex(QStringLiteral("SFData")) < 0) {
        script << QStringLiteral("ALTER TABLE `jobs` ADD `SFData` LONGTEXT NULL;");
    }
    const QString file = filename.isEmpty() ? addpathdelimiter(folder) + QStringLiteral("jobs") +
                                                  QStringLiteral("_Newfields.SQL")
                                            : filename;
    savelisttofile(script, file);
    if (showmessage) {
        showmessage(file);
    }
    if (QVLDataModule) {
        QVLDataModule->ExecSQLRequest(script.join(QLatin1Char('\n')), true);
    }
}

// ---- Comments -----------------------------------------------------------------------------------------

void TDBJobs::AddtoCommentStr(const QString &User, const QString &Comment)
{
    // Only jobsrec changes here; the caller has to save the row, as AddComment() does.
    adddelimfield(jobsrec.CommentData, makeentry(stampnow(), User, Comment), commentdelimiter);
}

void TDBJobs::AddComment(const QString &User, const QString &Comment)
{
    AddtoCommentStr(User, Comment);
    updaterecord();
    // With flushcount 0 updaterecord() has already sent the change and this finds nothing to do.
    // With a larger count it is the call that sends once enough changes have gathered.
    flush();
}

void TDBJobs::AddCommentTime(const QString &User, const QString &Comment, const QString &Timeyymmddhhmmss)
{
    // The given time must have twelve characters, because entrystamp() cuts the stamp at that
    // length. The entry goes to the end whatever its time; AddAutoComment() sorts instead.
    adddelimfield(jobsrec.CommentData, makeentry(Timeyymmddhhmmss, User, Comment), commentdelimiter);
    updaterecord();
    flush();
}

void TDBJobs::AddOnceperdayComment(const QString &User, const QString &Comment)
{
    const QString today = datestampyymmdd(platform::clock().now());
    const QStringList entries = commententries(jobsrec.CommentData);
    // The scan runs back from the newest entry and stops at the first one not from today, which
    // relies on entries being in order of time. The user is not compared, so the same text from
    // someone else today also counts.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (!entries[i].startsWith(today)) {
            break;
        }
        if (entrytext(entries[i]) == Comment) {
            return;
        }
    }
    AddComment(User, Comment);
}

bool TDBJobs::AddAutoComment(const QString &Comment, const QString &pCommentTime, const QString &pUser)
{
    const bool sortedmode = !pCommentTime.isEmpty();
    const QString entry = makeentry(sortedmode ? pCommentTime : stampnow(),
                                    pUser.isEmpty() ? QStringLiteral("--") : pUser, Comment);
    bool result = true;
    if (sortedmode) {
        tstringlist list;
        // With a time given, the same entry may arrive more than once. Stamp, user and text must
        // all be equal for it to be ignored; the result is then false.
        list.setduplicates(tstringlist::tduplicates::ignore);
        // An entry that differs only in letter case is another entry, not a duplicate.
        list.setcasesensitive(true);
        list.setsorted(true);
        for (const QString &e : commententries(jobsrec.CommentData)) {
            list.add(e);
        }
        const int before = list.count();
        list.add(entry);
        result = list.count() > before;
        if (result) {
            // The column is rebuilt in sorted order, so an entry with an earlier stamp moves in
            // front of later ones: "240305..." comes before "240306...".
            jobsrec.CommentData = listtostr(list.strings(), commentdelimiter);
        }
    } else {
        adddelimfield(jobsrec.CommentData, entry, commentdelimiter);
    }
    // The row is saved even if the entry was a duplicate. The result tells only whether an entry
    // was added; whether it was saved is shown by pp.
    updaterecord();
    flush();
    return result;
}

void TDBJobs::findwant_rejectdates(QString &awant, QString &areject, QString &areason) const
{
    awant.clear();
    areject.clear();
    areason.clear();
    const int at = int(jobsrec.JobData.indexOf(QLatin1String("WANT="), 0, Qt::CaseInsensitive));
    if (at >= 0) {
        // "WANT=" has five characters and the date after it six, so "WANT=240315" gives "240315".
        // Without the mark the date stays empty.
        awant = jobsrec.JobData.mid(at + 5, 6);
    }
    for (const QString &entry : commententries(jobsrec.CommentData)) {
        const QString text = entrytext(entry);
        if (samestart(text, QStringLiteral("RJCT_"))) {
            // Later entries overwrite earlier ones, so the last rejection in the list is returned,
            // with its full twelve-character stamp.
            areject = entrystamp(entry);
            areason = text.mid(6, 30);
        }
    }
}

void TDBJobs::createkeypoints(tnamevaluelist &keypointsnv, QStringList &jobnumlist) const
{
    extractdefn set;
    const QString jobnum = QString::number(jobsrec.AutoJobnum);
    int counter = 1;
    set.jobnum = jobnum;
    set.version = twodigits(counter);
    // makeextdata() fills gaps in the set, and the send-out code with the version becomes the name
    // it is stored under. The name is also added to jobnumlist, which is not cleared here.
    const auto emitset = [&] {
        const QString value = set.makeextdata();
        const QString name = set.makesendoutcode();
        keypointsnv.setnamevalue(name, value);
        jobnumlist << name;
    };
    const auto starts = [](const QString &text, const char *start) {
        return samestart(text, QLatin1String(start));
    };
    for (const QString &entry : commententries(jobsrec.CommentData)) {
        const QString s = entrystamp(entry);
        const QString t = entrytext(entry);
        // "Entered" and "Sent to Supplier" take the stamp of their latest entry. The points
        // guarded by isEmpty() keep the first one in the set.
        if (starts(t, "Entered")) {
            set.entered = s;
        }
        if (set.supplier.isEmpty() && t.contains(QLatin1String("Add to Supplier"), Qt::CaseInsensitive)) {
            set.supplier = t.mid(22, 30).trimmed();
        }
        const int sentat = int(t.indexOf(QLatin1String("Sent to Supplier"), 0, Qt::CaseInsensitive));
        if (sentat >= 0) {
            set.sentout = s;
            if (set.supplier.isEmpty()) {
                // The supplier follows the 16 characters of "Sent to Supplier" and a blank, hence
                // 17: "Sent to Supplier ABC" gives "ABC", with at most eight characters taken.
                set.supplier = t.mid(sentat + 17, 8);
            }
        }
        if (set.sentback.isEmpty() && (starts(t, "Lens Putaway") || starts(t, "Lenses Received"))) {
            set.sentback = s;
        }
        if (set.framein.isEmpty() && (starts(t, "Frame Received") || starts(t, "Frame Putaway"))) {
            set.framein = s;
        }
        if (set.production.isEmpty() &&
            (starts(t, "VCA") || starts(t, "Start Production") || starts(t, "Calculated") ||
             starts(t, "Picked:") || starts(t, "Connected"))) {
            set.production = s;
        }
        if (set.sent.isEmpty() && (starts(t, "Completed") || starts(t, "Shipped") || starts(t, "*Cancel"))) {
            set.sent = s;
        }
        // A rejection counts as a quality check too, so qc is stamped before the set is closed
        // below.
        const bool rejection = starts(t, "Reject") || starts(t, "RJCT_");
        if (set.qc.isEmpty() &&
            (starts(t, "^M^") || rejection || t == QLatin1String("QC") || starts(t, "QC - "))) {
            set.qc = s;
        }
        if (rejection) {
            // A rejection ends the current set, and work after it is collected under the next
            // version. A job rejected once yields version 01 up to the rejection and 02 for the
            // rest; nothing is carried over except the job number.
            emitset();
            set.clear();
            set.jobnum = jobnum;
            ++counter;
            set.version = twodigits(counter);
        }
    }
    // The last set is written even if it is empty, so a job without comments still gets version
    // 01.
    emitset();
}
