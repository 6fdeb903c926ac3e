// The data module's connection: closing, dropping and restoring it, reloading and running statements
// on the orders query, the server's time, and what the client datasets' and the orders provider's
// error events do.

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvldatamodtext.h"
#include "platform/clock.h"

#include <QElapsedTimer>

using namespace qvldatamodtext;

namespace
{

// Opens and tears down the module's tables together with the SQL connection, and swaps the
// statement behind the orders copy cdsQuarendel. Unsent order changes live in that copy, so the
// methods that run a statement on it go through sendpendingorders first and leave the copy alone
// when it returns false. Closing goes from the table objects down to the connection; restoring
// goes the other way, initialisesql and then connecttables, with a pause or a closesql between
// tries. Refused rows travel back through the error events, which log them, mark duplicates on
// DBOrder and choose a reconcile action.
QString kindtext(tupdatekind kind)
{
    switch (kind) {
    case tupdatekind::modify:
        return QStringLiteral("Modify");
    case tupdatekind::insert:
        return QStringLiteral("Insert");
    case tupdatekind::remove:
        break;
    }
    return QStringLiteral("Delete");
}

// Works from nanoseconds, so a statement of 250,000,000 ns gives 0.25 and a short one does not
// round down to 0.
double elapsedseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

// ---- Connection state --------------------------------------------------------------------------------

bool TQVLDataModule::canconnect()
{
    // A standing connection passes whatever the count says. Without one, dbconnecttries of 4 still
    // passes and 5 does not.
    return dbconnected() || dbconnecttries < 5;
}

// Acts only when canconnect gives false, that is with no connection and the tries used up; a lost
// connection with tries left is not touched here.
void TQVLDataModule::Checkconnection()
{
    if (!canconnect()) {
        ResetSQL();
    }
}

// Takes the old tables down before initialisesql makes a new connection from the kept files folder
// and user account. Nothing is returned, so a caller has to ask SQLConnected for the outcome.
void TQVLDataModule::ResetSQL()
{
    closesql();
    sqlinitialised = false;
    QStringList list{QStringLiteral("Reset SQL connection")};
    initialisesql(ResetSQLFilesfolder, ResetSQLUserAccount, &list);
}

// Can be called in any state: the table steps run only while dbconnected holds, and the part after
// them runs each time. The steps share one try block, with marker naming the step in progress, so
// the first exception skips the remaining table steps and its log line tells how far the closing
// came.
void TQVLDataModule::closesql()
{
    if (dbconnected()) {
        const bool engine = globaldatadefn() != nullptr;
        if (engine) {
            reporterror(QStringLiteral("Close SQL"));
        }
        QString marker;
        const auto step = [&marker](const char *m) { marker = QLatin1String(m); };
        try {
            step("A");
            // The orders object finishes and is released while its copy is still open; the copy
            // and then the wrapper are closed after it.
            if (DBOrder) {
                DBOrder->done();
            }
            step("B");
            DBOrder.reset();
            step("C");
            cdsQuarendel->close();
            step("D");
            QVLOrderds->closecds(*cdsQuarendel);
            step("E");
            QVLOrderds->Closedb();
            step("F");
            // A paused settings object is not flushed, though its copy, object and wrapper are
            // closed like the others.
            if (DBSetting && !DBSetting->paused) {
                DBSetting->flush();
            }
            step("G");
            cdsSettings->close();
            step("H");
            DBSetting.reset();
            step("J");
            QVLSettingds->Closedb();
            // Closes one optional table. The flush has to come before cds.close(), because changes
            // not yet sent would go with the copy. The five markers match the five steps: an
            // exception in DBTray->done() is logged with "V", the third entry of tray. Without a
            // table object nothing is done here, and that wrapper gets only its closedown below.
            const auto closetable = [&step](auto &object, tclientdataset &cds, QVLDatasetdefn &wrapper,
                                            const char *markers[5]) {
                if (!object) {
                    return;
                }
                step(markers[0]);
                object->flush();
                step(markers[1]);
                cds.close();
                step(markers[2]);
                object->done();
                step(markers[3]);
                object.reset();
                step(markers[4]);
                wrapper.Closedb();
            };
            const char *jobs[5] = {"N", "O", "P", "Q", "R"};
            const char *tray[5] = {"T", "U", "V", "W", "X"};
            const char *trace[5] = {"T1", "U1", "V1", "W1", "X1"};
            closetable(DBJobs, *cdsJobs, *QVLJobsds, jobs);
            closetable(DBTray, *cdsTray, *QVLTrayds, tray);
            closetable(DBTrace, *cdsTrace, *QVLTraceds, trace);
            step("Y");
            setdbconnected(false);
            const char *closedown[5] = {"1", "2", "3", "4", "5"};
            // The counter walks closedown in step with the wrapper list, so a sixth wrapper needs
            // a sixth marker, or i would read past the end of the array.
            int i = 0;
            for (auto *w :
                 {QVLOrderds.get(), QVLSettingds.get(), QVLJobsds.get(), QVLTrayds.get(), QVLTraceds.get()}) {
                step(closedown[i++]);
                w->closedown();
            }
        } catch (const std::exception &e) {
            // The exception ends here and is not passed on, so callers of closesql still reach the
            // disconnect below. It is logged only if a data definition existed at the start.
            if (engine) {
                reporterror(marker + QStringLiteral(" Close SQL error:") + QString::fromStdString(e.what()));
            }
        }
    }
    // Reached after a full run, after a caught exception and when the tables were not connected at
    // all, so the flags and the SQL connection are dealt with in each of these cases.
    sqlinitialised = false;
    setdbconnected(false);
    if (SQLConnected()) {
        CloseSQLConnection();
    }
    Suppliersused.reset();
}

// The answer comes from the connection itself, not from closesql, which swallows its table errors:
// true means that no SQL connection is left.
bool TQVLDataModule::DropConnection()
{
    closesql();
    return !SQLConnected();
}

// Unlike ResetSQL this closes nothing first; RestoreConnection calls closesql itself where a
// half-made connection has to go.
bool TQVLDataModule::reinitialise()
{
    QStringList list;
    initialisesql(ResetSQLFilesfolder, ResetSQLUserAccount, &list);
    return SQLConnected();
}

// Opens whichever of the two main copies is not active yet, so a second call after a partial
// success tries only the missing one. It does nothing without an SQL connection or when the tables
// already count as connected.
void TQVLDataModule::connecttables()
{
    if (!SQLConnected() || fDBConnected) {
        return;
    }
    reporterror(QStringLiteral("Connect tables"));
    if (!cdsQuarendel->active()) {
        reporterror(QStringLiteral("Connect Quarendel"));
        try {
            // A database error here is logged and the settings are still tried, so that the log
            // shows the state of both tables.
            connectcdsQuarendel(nullptr);
        } catch (const tdatabaseerror &e) {
            reporterror(QStringLiteral("Error ") + e.message() +
                        QStringLiteral(" connecting to the database"));
        }
    }
    if (!cdsSettings->active()) {
        reporterror(QStringLiteral("Connect Settings"));
        connectcdsSettings();
    }
    // Both copies are needed: orders active with settings closed still counts as not connected,
    // and Setcdsetc is then not called.
    setdbconnected(cdsQuarendel->active() && cdsSettings->active());
    reporterror(booltext(fDBConnected));
    if (fDBConnected) {
        reporterror(QStringLiteral("Set cds"));
        Setcdsetc(nullptr);
    } else {
        reporterror(QStringLiteral("Table not connected") + booltext(cdsQuarendel->active()) +
                    booltext(cdsSettings->active()));
    }
}

// True only when the SQL connection and the tables are both up, except that a standing SQL
// connection returns true at once, without a look at the tables. A first try that got the
// connection but not the tables is closed and repeated once; a first try without a connection is
// followed by up to two more.
bool TQVLDataModule::RestoreConnection()
{
    if (SQLConnected()) {
        return true;
    }
    const QString who = ResetSQLFilesfolder + QLatin1Char(' ') + ResetSQLUserAccount;
    reporterror(QStringLiteral("Restore") + who + QLatin1Char(' ') + booltext(dbconnected()));
    // One try: connect, then open the tables unless initialisesql has already left them marked as
    // connected.
    const auto attempt = [this] {
        if (reinitialise() && !fDBConnected) {
            connecttables();
        }
    };
    attempt();
    if (SQLConnected()) {
        if (!fDBConnected) {
            reporterror(QStringLiteral("Restore partial success, closing to try again"));
            // The half-made connection is closed first, so the second try builds both the
            // connection and the tables from the start.
            closesql();
            attempt();
            if (!SQLConnected() || !fDBConnected) {
                reporterror(QStringLiteral("Connection failed:") + booltext(SQLConnected()) +
                            QLatin1Char(' ') + booltext(fDBConnected));
                // Leaves no connection standing without its tables; the SQLConnected test at the
                // top would otherwise answer true on the next call.
                closesql();
            }
        }
    } else {
        // The random length keeps several programs that lost the same server from all coming back
        // at the same moment.
        platform::clock().sleep(platform::random(1000));
        reporterror(QStringLiteral("Restore try2") + who);
        attempt();
        if (!SQLConnected()) {
            platform::clock().sleep(platform::random(1000));
            reporterror(QStringLiteral("Restore try3") + who);
            attempt();
        }
    }
    return SQLConnected() && fDBConnected;
}

// ---- The orders query --------------------------------------------------------------------------------

void TQVLDataModule::closecds()
{
    QVLOrderds->closecds(*cdsQuarendel);
}

// Binds the provider to the copy ahead of each open. Callers set the statement with setsql first
// and read the outcome from the result; opencdserror holds the wrapper's text.
bool TQVLDataModule::opencds()
{
    dspQuarendel->bind(*cdsQuarendel);
    return QVLOrderds->opencds(*cdsQuarendel);
}

// Called before the orders copy is closed or refilled. True means that nothing is waiting, also
// when the copy is not open; false means that changes are still in the copy and the caller must
// leave it as it is. The parameter what is used only in the log line.
bool TQVLDataModule::sendpendingorders(const QString &what)
{
    if (!cdsQuarendel->active() || cdsQuarendel->changecount() == 0) {
        return true;
    }
    // The orders object sends them when it works on this copy (it gets a lost connection back).
    if (DBOrder && DBOrder->cds == cdsQuarendel.get()) {
        // The flush runs with flushcount at 0, as the last flush of an import does, and the count
        // of the orders object is put back afterwards.
        const int keep = DBOrder->flushcount;
        DBOrder->flushcount = 0;
        DBOrder->flush();
        DBOrder->flushcount = keep;
    } else {
        cdsQuarendel->applyupdates(-1);
    }
    // Success is judged by what is still waiting, not by the result of the sending: if one of
    // three changes stays in the copy, failures is 1 and the caller is held back.
    const int failures = cdsQuarendel->changecount();
    if (failures == 0) {
        return true;
    }
    reporterror(QStringLiteral("Error ") + QString::number(failures) +
                QStringLiteral(" order changes not sent: ") + cdsQuarendel->lasterror() +
                QStringLiteral(" before ") + what);
    return false;
}

// Goes back to InitialCommandtext, whatever statement the copy shows now. When waiting changes
// cannot be sent, it returns with the old rows still open and the connected flag as it was.
void TQVLDataModule::Reload()
{
    if (!sendpendingorders(InitialCommandtext)) {
        return;
    }
    closecds();
    // The job details belong to the rows just closed, so they count as unread for the new ones.
    JobDetailsread = false;
    QVLOrderds->setsql(InitialCommandtext);
    reporterror(QStringLiteral("Reload: ") + InitialCommandtext);
    if (opencds()) {
        Lastorderreloadtime = platform::clock().now();
        runordersafteropen();
    } else {
        reporterror(QStringLiteral("Open Error connecting to the database (reload)"));
    }
    setdbconnected(cdsQuarendel->active());
}

// Returns the seconds taken, never a sign of failure: that is in RunSQLSuccess, which is set
// afresh on each call and has to be read before the next one. On success the copy holds the new
// rows, and a caller that borrowed it must run the earlier statement again.
double TQVLDataModule::RunSQLRequest(const QString &SQL)
{
    RunSQLSuccess = true;
    QElapsedTimer timer;
    timer.start();
    const QString sql = SQL.trimmed();
    // An empty statement counts as a success and leaves the copy with the rows it had.
    if (sql.isEmpty()) {
        return elapsedseconds(timer);
    }
    // Changes not yet sent would go with the copy.
    if (!sendpendingorders(sql)) {
        RunSQLSuccess = false;
        return elapsedseconds(timer);
    }
    closecds();
    QVLOrderds->setsql(sql);
    if (opencds()) {
        Lastorderreloadtime = platform::clock().now();
        runordersafteropen();
    } else {
        reporterror(QStringLiteral("Open Error trying to run ") + QVLOrderds->currentsql() +
                    QLatin1Char(' ') + QVLOrderds->opencdserror);
        RunSQLSuccess = false;
    }
    setdbconnected(cdsQuarendel->active());
    return elapsedseconds(timer);
}

// Runs statements that bring no rows back, parted by semicolons, and puts the orders statement
// back behind the copy. Failures go to the log only: neither the returned seconds nor
// RunSQLSuccess shows them.
double TQVLDataModule::ExecSQLRequest(const QString &SQL, bool RestoreSQLAfterwards)
{
    QElapsedTimer timer;
    timer.start();
    QString sql = SQL.trimmed();
    if (sql.isEmpty()) {
        return elapsedseconds(timer);
    }
    if (!sendpendingorders(sql)) {
        return elapsedseconds(timer);
    }
    cdsQuarendel->close();
    QVLOrderds->Closedb();
    // Has to be read before the loop, where each piece goes through setsql in its turn.
    const QString remembered = QVLOrderds->Lastsql;
    // Line breaks become spaces before the split, so a statement written over several lines
    // reaches the query as one line.
    sql.replace(QLatin1String("\r\n"), QLatin1String(" "));
    QStringList pieces;
    strtolist(sql, pieces, QLatin1Char(';'));
    // The statements run on the query of the stack in use.
    tsourcedataset *query = QVLOrderds->AZeos ? QVLOrderds->AZeos : QVLOrderds->ASQL;
    for (const QString &piece : pieces) {
        QVLOrderds->setsql(piece);
        if (!query) {
            reporterror(QStringLiteral("Error No query trying to run ") + piece);
            continue;
        }
        // A negative result is a failure. The loop goes on after it, so with three statements and
        // an error in the second, the third still runs.
        if (query->execute() < 0) {
            reporterror(QStringLiteral("Error ") + query->lasterror() + QStringLiteral(" trying to run ") +
                        piece);
        }
    }
    QVLOrderds->setsql(remembered);
    // Without this the copy stays closed, though its statement is set again; the caller then has
    // to open it before using any rows.
    if (RestoreSQLAfterwards) {
        if (opencds()) {
            runordersafteropen();
        }
        Lastorderreloadtime = platform::clock().now();
        setdbconnected(cdsQuarendel->active());
    }
    return elapsedseconds(timer);
}

// Borrows the orders copy for a one-row query and gives it back before returning or throwing. The
// result can be an invalid time when the value fits neither way of reading it.
QDateTime TQVLDataModule::GetDBTime()
{
    const QString before = QVLOrderds->Lastsql;
    QString error;
    if (sendpendingorders(QStringLiteral("reading the time"))) {
        error = QVLOrderds->RunSQLstr(*cdsQuarendel, QStringLiteral("SELECT NOW() AS `Time`"));
    } else {
        // With changes still waiting the query is not run, so the rows stay, and the dataset's
        // last error goes into the exception text if no Time field is found.
        error = cdsQuarendel->lasterror();
    }
    // A closed copy and a copy without such a column both give -1, the single sign of failure used
    // below.
    const int field = cdsQuarendel->active() ? cdsQuarendel->fieldindex(QStringLiteral("Time")) : -1;
    QDateTime time;
    if (field >= 0) {
        const QVariant v = cdsQuarendel->value(field);
        time = v.toDateTime();
        // Some drivers hand the time over as text that Qt does not convert by itself; it is then
        // read by the fixed pattern.
        if (!time.isValid()) {
            time = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
    }
    // Nothing is restored if there was no statement before or if it is still the current one, as
    // when the time query was not run.
    if (!before.trimmed().isEmpty() && before != QVLOrderds->Lastsql) {
        QVLOrderds->RunSQLstr(*cdsQuarendel, before);
        if (cdsQuarendel->active()) {
            runordersafteropen();
        }
    }
    // Thrown only after the orders are back, so a caller that catches it finds its rows again.
    if (field < 0) {
        throw tdatabaseerror(QStringLiteral("Field 'Time' not found") +
                             (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    }
    return time;
}

void TQVLDataModule::Synctime()
{
    try {
        // The assignment happens only when GetDBTime returns, so after an error DBTime keeps its
        // earlier value and the clock is not set.
        DBTime = GetDBTime();
    } catch (const tdatabaseerror &e) {
        reporterror(QStringLiteral("Error ") + e.message() + QStringLiteral(" reading the server time"));
        return;
    }
    // A tenth of a day: 2 hours 24 minutes.
    const QDateTime local = DBTime.addSecs(8640);
    if (setlocaltime) {
        setlocaltime(local);
        setlocaltime(local);
    }
    reporterror(QStringLiteral("Now=") + userdatetimetext(platform::clock().now()));
}

// ---- Error events ------------------------------------------------------------------------------------

void TQVLDataModule::wireerrorevents()
{
    // The handlers capture this, so the module must outlive every use of the two datasets. Wiring
    // again replaces the handlers and does not add to them.
    cdsJobs->onposterror = [this](tclientdataset &d, const QString &m) { cdsJobsPostError(d, m); };
    cdsQuarendel->ondeleteerror = [this](tclientdataset &d, const QString &m) {
        cdsQuarendelDeleteError(d, m);
    };
    cdsQuarendel->onediterror = [this](tclientdataset &d, const QString &m) { cdsQuarendelEditError(d, m); };
    cdsQuarendel->onposterror = [this](tclientdataset &d, const QString &m) { cdsQuarendelPostError(d, m); };
    cdsQuarendel->onnewrecord = [this](tclientdataset &d) { cdsQuarendelNewRecord(d); };
    cdsJobs->onreconcileerror = [this](tclientdataset &d, const QString &m, int code, tupdatekind kind,
                                       treconcileaction &action) {
        cdsJobsReconcileError(d, m, code, kind, action);
    };
    cdsQuarendel->onreconcileerror = [this](tclientdataset &d, const QString &m, int code, tupdatekind kind,
                                            treconcileaction &action) {
        // The provider hears of the refused change first, then the copy decides what to do with it.
        dspQuarendelUpdateError(d, m, code, kind);
        cdsQuarendelReconcileError(d, m, code, kind, action);
    };
}

void TQVLDataModule::cdsJobsPostError(tclientdataset &, const QString &message)
{
    sessionlog(QStringLiteral("Post error:") + message);
}

void TQVLDataModule::cdsQuarendelDeleteError(tclientdataset &, const QString &message)
{
    sessionlog(QStringLiteral("Delete error:") + message);
}

void TQVLDataModule::cdsQuarendelEditError(tclientdataset &, const QString &message)
{
    sessionlog(QStringLiteral("Edit error:") + message);
}

void TQVLDataModule::cdsQuarendelNewRecord(tclientdataset &)
{
    sessionlog(QStringLiteral("New Record"));
}

// Counts a post refused for its key as a duplicate, but only if the orders object demands unique
// job numbers and the text is exactly "Key violation."; other messages are just logged.
void TQVLDataModule::cdsQuarendelPostError(tclientdataset &dataset, const QString &message)
{
    sessionlog(QStringLiteral("Post error:") + message);
    if (!DBOrder || !DBOrder->AutoJobnumisunique || message != QLatin1String("Key violation.")) {
        return;
    }
    // The same row refused again is counted once.
    const QString jobnum = dataset.text(QStringLiteral("AutoJobnum"));
    const QString orderid = dataset.text(QStringLiteral("OrderId"));
    if (cdsQuarendel_Datasetinerror && DatasetinerrorJobnum == jobnum && DatasetinerrorOrderid == orderid) {
        return;
    }
    DBOrder->duplicatefound = true;
    ++DBOrder->duplicatecount;
    // The pair of job number and order id is kept for the test above. If the same row is refused
    // three times running, duplicatecount rises by 1, not by 3.
    cdsQuarendel_Datasetinerror = true;
    DatasetinerrorJobnum = jobnum;
    DatasetinerrorOrderid = orderid;
    // Drops all the changes waiting in the copy, not only the refused row.
    cdsQuarendel->cancelupdates();
}

void TQVLDataModule::dspQuarendelUpdateError(tclientdataset &dataset, const QString &message, int code,
                                             tupdatekind kind)
{
    sessionlog(QStringLiteral("Order Update error ") + kindtext(kind) + QLatin1Char(' ') +
               QString::number(code) + QLatin1Char(' ') + message + QLatin1Char(' ') + dataset.name);
}

void TQVLDataModule::cdsJobsReconcileError(tclientdataset &dataset, const QString &message, int code,
                                           tupdatekind kind, treconcileaction &action)
{
    sessionlog(QStringLiteral("Jobs Reconcile error ") + kindtext(kind) + QLatin1Char(' ') +
               QString::number(code) + QLatin1Char(' ') + message + QLatin1Char(' ') + dataset.name);
    // Cancel drops the refused change; the copy is in the middle of sending, so the others are left.
    action = treconcileaction::cancel;
}

// Decides what becomes of one refused order change. A duplicate insert is cancelled, a modify
// under LastWins is corrected, and the rest is left to reconcilechoice; without that callback the
// action stays as it came in.
void TQVLDataModule::cdsQuarendelReconcileError(tclientdataset &dataset, const QString &message, int code,
                                                tupdatekind kind, treconcileaction &action)
{
    sessionlog(QStringLiteral("Reconcile error ") + kindtext(kind) + QLatin1Char(' ') +
               QString::number(code) + QLatin1Char(' ') + message + QLatin1Char(' ') + dataset.name);
    // The resolver words some refused duplicates this way.
    QString shown = message;
    // Matters for the tests below: "SQL not supported" becomes "Duplicate found", so duplicate is
    // true and primary false. The callback still gets the original message.
    if (shown.contains(QLatin1String("SQL not supported"), Qt::CaseInsensitive)) {
        shown = QStringLiteral("Duplicate found");
    }
    if (DBOrder) {
        const tdborderrec &r = DBOrder->orderrec;
        sessionlog(r.getjobnum());
        sessionlog(r.OrderId);
        sessionlog(r.Accountno);
        sessionlog(r.Reference);
        sessionlog(QString::number(r.OrderStatus) + QLatin1Char(' ') + r.EnteredDate + QLatin1Char(' ') +
                   r.ReceivedDate);
    }
    const bool duplicate = shown.contains(QLatin1String("Duplicate"), Qt::CaseInsensitive);
    const bool primary = shown.contains(QLatin1String("PRIMARY"), Qt::CaseInsensitive) ||
                         shown.contains(QLatin1String("Key 1"), Qt::CaseInsensitive);
    // Passes the current action in, so the callback can return it unchanged to accept what was
    // already chosen.
    const auto choice = [this, &message, kind, &action] {
        if (reconcilechoice) {
            action = reconcilechoice(message, kind, action);
        }
    };
    if (kind == tupdatekind::insert && duplicate) {
        action = treconcileaction::cancel;
        if (DBOrder) {
            DBOrder->duplicatefound = true;
            DBOrder->duplicateprimary = primary;
            ++DBOrder->duplicatecount;
            // The first 100 duplicates are cancelled without asking; from number 101 on the
            // callback may choose another action. The count is not set back here.
            if (DBOrder->duplicatecount > 100) {
                choice();
            }
        }
    } else {
        // Marks the duplicate but leaves duplicatecount alone, which in this method counts inserts
        // only.
        if (kind == tupdatekind::modify && duplicate && DBOrder) {
            DBOrder->duplicatefound = true;
            DBOrder->duplicateprimary = primary;
        }
        // LastWins comes before the callback, so a modify is corrected without a question even if
        // it was just marked as a duplicate.
        if (kind == tupdatekind::modify && LastWins) {
            action = treconcileaction::correct;
        } else {
            choice();
        }
    }
    // Only noted here, since the copy is in the middle of sending; cancelrefusedorderupdates does
    // the cancelling once that is over.
    if (action == treconcileaction::abort || action == treconcileaction::cancel) {
        m_cancelorderupdates = true;
    }
}

// To be called after the sending has ended. It does nothing unless a reconcile ended in cancel or
// abort, so it can follow each send.
void TQVLDataModule::cancelrefusedorderupdates()
{
    if (m_cancelorderupdates) {
        // Cleared before cancelupdates, so one refusal leads to one cancelling.
        m_cancelorderupdates = false;
        cdsQuarendel->cancelupdates();
    }
}
