/*
 * Keeps the tray table in step with the orders in the trays, through a client dataset whose
 * changes wait in memory until they are applied to the server. The row methods carry data in
 * trayrec and act on the dataset's current row, so a find or a cursor move has to come first.
 * Additions, updates and deletions post locally and then flush, at once while flushcount is 0 and
 * otherwise in batches. Results are left in pp and pperr, which a later step may overwrite, so
 * test them straight after a call.
 */
#include "labdata/tables/qvltray.h"

#include "foundation/textroutines.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvldataset.h"
#include "platform/clock.h"

#include <QHash>

#include <exception>

namespace
{

constexpr int maxloglines = 500;
// Rows readtraydata reads past the first partial match at most.
constexpr int maxtrayscan = 101;

} // namespace

void TDBTray::init()
{
    loglist.clear();
    logging = true;
    refreshonfind = false;
    flushcount = 0;
    lasttrayreloadtime = QDateTime();
}

// The order matters: flushcount goes to 0 first so that flush leaves nothing waiting below the
// threshold, and flush needs the dataset still open and attached. The destructor runs this too, so
// the dataset must outlive the object unless done was called before.
void TDBTray::done()
{
    flushcount = 0;
    flush();
    cleardbtray();
    if (cds) {
        cds->close();
    }
    cds = nullptr;
    pds = nullptr;
    loglist.clear();
}

void TDBTray::setclientdataset(tclientdataset *pcds, QVLDatasetdefn *pSQLDs)
{
    cds = pcds;
    pds = pSQLDs;
}

void TDBTray::seterror(int x)
{
    pperr = x;
    pp = x == 0;
}

void TDBTray::log(const QString &s)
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

void TDBTray::readrecord()
{
    // On failure trayrec keeps its former content, so look at pp before using it.
    clearerror();
    if (!cds || !cds->active() || cds->isempty()) {
        seterror(3);
        return;
    }
    trayrec.TrayID = cds->text(QStringLiteral("TrayId"));
    trayrec.OrderId = cds->text(QStringLiteral("OrderId"));
}

void TDBTray::addrecord()
{
    QStringList ownlist;
    addrecord(ownlist);
}

void TDBTray::addrecord(QStringList &errlist)
{
    clearerror();
    if (!cds) {
        seterror(10);
        errlist << QStringLiteral("10");
        return;
    }
    // A row without a tray id would belong to no tray: nothing is added.
    if (trayrec.TrayID.trimmed().isEmpty()) {
        return;
    }
    cds->insert();
    const bool set = cds->setvalue(QStringLiteral("TrayId"), trayrec.TrayID) &&
                     cds->setvalue(QStringLiteral("OrderId"), trayrec.OrderId);
    // post is tried only when both values were accepted. The message is taken before cancel drops
    // the half-made row.
    if (!set || !cds->post()) {
        const QString message = cds->lasterror().isEmpty() ? QStringLiteral("Post failed") : cds->lasterror();
        log(QStringLiteral("dbtray add error:") + message);
        errlist << message;
        seterror(4);
        cds->cancel();
        return;
    }
    if (flushcount == 0) {
        flush();
        // pp was true up to here, so false means that the flush failed, and its report is the last
        // log line. With an empty log value() gives an empty text.
        if (!pp) {
            errlist << loglist.value(loglist.size() - 1);
        }
    }
}

void TDBTray::updaterecord(QStringList &errlist)
{
    if (!cds) {
        seterror(10);
        errlist << QStringLiteral("Connection error");
        return;
    }
    clearerror();
    // The step number ends the message: 1 when the row could not be put into edit, 4 when setting
    // a value or posting failed.
    int step = 1;
    bool ok = cds->active() && !cds->isempty() && cds->edit();
    if (ok) {
        step = 4;
        ok = cds->setvalue(QStringLiteral("TrayId"), trayrec.TrayID) &&
             cds->setvalue(QStringLiteral("OrderId"), trayrec.OrderId) && cds->post();
    }
    if (!ok) {
        const QString message = cds->lasterror();
        cds->cancel();
        reporterror(QStringLiteral("Error:") + message + QStringLiteral("  ") + QString::number(step));
        errlist << message + QLatin1Char(' ') + QString::number(step);
        seterror(5);
        return;
    }
    if (flushcount == 0) {
        flush();
    }
}

void TDBTray::deleterecord()
{
    if (!cds) {
        seterror(10);
        return;
    }
    clearerror();
    if (!cds->active() || cds->isempty() || !cds->remove()) {
        reporterror(QStringLiteral("dbtray delete error:") + cds->lasterror());
        seterror(9);
        return;
    }
    // The deletion reaches the server as additions and updates do.
    if (flushcount == 0) {
        flush();
    }
}

// ---- Finds and cursor ------------------------------------------------------------------------------------

void TDBTray::locatekey(const QString &keyval, bool partial)
{
    if (!cds) {
        seterror(10);
        return;
    }
    if (refreshonfind && cds->active()) {
        cds->refresh();
    }
    // An empty key counts as a success on the first row, so callers that change or delete rows
    // must reject a blank key themselves, as updatetray and cleartray do.
    if (keyval.isEmpty()) {
        cds->first();
        clearerror();
        return;
    }
    if (cds->active() && cds->locate(QStringLiteral("Trayid"), {keyval}, true, partial)) {
        clearerror();
        return;
    }
    seterror(6);
}

void TDBTray::findrecord(const QString &keyval)
{
    locatekey(keyval, true);
}

void TDBTray::findexactrecord(const QString &keyval)
{
    locatekey(keyval, false);
}

void TDBTray::firstrecord()
{
    if (!cds) {
        seterror(10);
        return;
    }
    clearerror();
    if (!cds->active() || cds->isempty()) {
        seterror(7);
        return;
    }
    cds->first();
}

// Running past the last row gives code 7 and wraps the cursor to the first row, so a loop must
// stop on pp; testing eof afterwards would send it round again.
void TDBTray::nextrecord()
{
    if (!cds) {
        seterror(10);
        return;
    }
    if (!cds->eof()) {
        cds->next();
    }
    if (cds->eof()) {
        seterror(7);
        cds->first();
    } else {
        clearerror();
    }
}

void TDBTray::prevrecord()
{
    if (!cds) {
        seterror(10);
        return;
    }
    if (cds->bof()) {
        seterror(8);
        cds->last();
        return;
    }
    cds->prior();
    clearerror();
}

// Success does not clear pp: an error set earlier stays visible until a method that calls
// clearerror runs.
void TDBTray::flush()
{
    if (!cds) {
        return;
    }
    try {
        if (!cds->canmodify()) {
            reporterror(QStringLiteral("Cannot modify"));
        }
        const bool zeos = pds && pds->IsZeos();
        const int pending = cds->changecount();
        // With Zeos any pending change is written; otherwise changes wait until they exceed
        // flushcount. At 100, a hundred pending changes stay and the next one sends them all; at 0
        // a single change goes.
        if (zeos ? pending == 0 : pending <= flushcount) {
            return;
        }
        const int failures = cds->applyupdates(-1);
        if (failures > 0) {
            const QString message = cds->lasterror();
            reporterror(QStringLiteral("Apply update error:") + QString::number(failures));
            // The rows the server refused are dropped from the copy, so it shows what the table holds.
            cds->cancelupdates();
            cds->cancel();
            reporterror(QStringLiteral("dbtray flush error:") + message);
            seterror(11);
        }
    } catch (const std::exception &e) {
        seterror(11);
        reporterror(QStringLiteral("dbtray flush error:") + QString::fromStdString(e.what()));
    }
}

// ---- Trays -----------------------------------------------------------------------------------------------

void TDBTray::updatetray(const QString &traykey, const QString &orderid, QStringList &errlist)
{
    findexactrecord(traykey.trimmed());
    // A blank key finds the first row, and without the second test that tray would be given to the
    // order; such a call falls through to addrecord, which adds nothing. readrecord keeps the
    // stored id, so key a12 on row A12 changes only the order id.
    if (pp && !traykey.trimmed().isEmpty()) {
        readrecord();
        trayrec.OrderId = orderid;
        updaterecord(errlist);
        return;
    }
    trayrec.TrayID = traykey;
    trayrec.OrderId = orderid;
    addrecord(errlist);
}

void TDBTray::cleartray(const QString &traykey)
{
    const QString key = traykey.trimmed();
    // An empty key would find the first row, which is no tray of the caller's.
    if (key.isEmpty()) {
        return;
    }
    findexactrecord(key);
    if (pp) {
        deleterecord();
    }
}

// The first partial match may be a longer id, so the walk goes on to the exact one: for 12, rows
// 120 and 12 are read and the second one's order id is returned. This relies on ids with the same
// start standing together, and the final comparison respects letter case.
QString TDBTray::readtraydata(const QString &reqkey)
{
    if (reqkey.trimmed().isEmpty()) {
        return {};
    }
    cleardbtray();
    findrecord(reqkey);
    if (!pp) {
        return {};
    }
    for (int i = 0; i < maxtrayscan && cds && !cds->eof(); ++i) {
        readrecord();
        if (!pp) {
            break;
        }
        if (trayrec.TrayID == reqkey) {
            return trayrec.OrderId;
        }
        if (!samestart(trayrec.TrayID, reqkey)) {
            break;
        }
        cds->next();
    }
    return {};
}

void TDBTray::Emptytable()
{
    if (!cds || !pds) {
        seterror(10);
        return;
    }
    clearerror();
    // The server's name for the table: names are case-sensitive on a Linux server.
    if (!pds->Empty_table(QStringLiteral("tray"), *cds)) {
        reporterror(pds->errmess);
        seterror(9);
    }
}

void TDBTray::Recreate()
{
    TQVLDataModule *module = QVLDataModule;
    if (!module) {
        reporterror(QStringLiteral("Recreate: no data module"));
        seterror(10);
        return;
    }
    Emptytable();
    flush();
    module->ReadCurrentOrders();
    TDBorder *orders = module->DBOrder.get();
    // The list keeps the sequence in which trays were met, since a hash has none; the hash holds
    // the order ids and stops a tray from being listed twice.
    QStringList trays;
    QHash<QString, QString> orderoftray;
    if (orders && orders->cds && orders->cds->active()) {
        orders->findrecord(QString());
        while (orders->pp) {
            orders->readrecord();
            if (!orders->pp) {
                break;
            }
            const tdborderrec &rec = orders->orderrec;
            // Orders with status 13 or from 99 up are left out. A blank JobTray may be collected
            // once, but addrecord skips it.
            if (rec.OrderStatus < 99 && rec.OrderStatus != 13 && !orderoftray.contains(rec.JobTray)) {
                trays << rec.JobTray;
                orderoftray.insert(rec.JobTray, rec.OrderId);
            }
            orders->nextrecord();
        }
    }
    // The rows go to the server together.
    flushcount = 100;
    // Each addrecord clears the previous error, so failed posts are counted: if the second of
    // three fails and the third succeeds, only the count brings back code 4 at the end.
    int failures = 0;
    for (const QString &tray : trays) {
        trayrec.TrayID = tray;
        trayrec.OrderId = orderoftray.value(tray);
        addrecord();
        failures += pp ? 0 : 1;
        flush();
    }
    flushcount = 0;
    flush();
    if (pp && failures > 0) {
        seterror(4);
    }
}

void TDBTray::ReloadActiveTrays()
{
    TQVLDataModule *module = QVLDataModule;
    if (!module || !module->UseTrayTable) {
        return;
    }
    if (!cds || !pds) {
        seterror(10);
        return;
    }
    clearerror();
    try {
        // The dataset closes before the database and opens after it, and open is not tried when
        // Opendb fails. After a failure lasttrayreloadtime keeps its former value.
        cds->close();
        pds->Closedb();
        if (!pds->Opendb() || !cds->open()) {
            reporterror(QStringLiteral("dbtray reload error:") +
                        (pds->lasterror().isEmpty() ? cds->lasterror() : pds->lasterror()));
            seterror(12);
            return;
        }
        lasttrayreloadtime = platform::clock().now();
    } catch (const std::exception &e) {
        reporterror(QStringLiteral("dbtray reload error:") + QString::fromStdString(e.what()));
        seterror(12);
    }
}

// Acts only when the first field has size 6, so a table already at 8 is left alone. fieldcount is
// tested first because at(0) needs a non-empty list.
void TDBTray::Altertable()
{
    TQVLDataModule *module = QVLDataModule;
    // SQLite keeps texts of any length: only a server table can be too narrow.
    if (!module || module->UsingSQLite || !cds || cds->fieldcount() == 0 ||
        cds->fielddefs().at(0).size != 6) {
        return;
    }
    module->ExecSQLRequest(QStringLiteral("USE ") + QLatin1Char('`') + module->Databasename +
                               QLatin1Char('`') + QLatin1Char(';'),
                           false);
    module->ExecSQLRequest(QStringLiteral("ALTER TABLE `tray` ALTER `TrayId` DROP DEFAULT;"), false);
    module->ExecSQLRequest(
        QStringLiteral("ALTER TABLE `tray` CHANGE COLUMN `TrayId` `TrayId` VARCHAR(8) NOT NULL FIRST;"),
        true);
}
