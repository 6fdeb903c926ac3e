// The engine's jobs-entered list filled from the laboratory's orders table, a new order row prepared
// from the order being entered, and an order read back from its stored job data text.

#include "orderengine/engine/qvldatadefn.h"

#include "foundation/conversions.h"
#include "labdata/tables/connectionguard.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlorder.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/exports/jobslist.h"

#include <QRegularExpression>

int tQVLDatadefn::makejoblist(const QString &accno, int days, bool selectall)
{
    TQVLDataModule *dm = QVLDataModule;
    if (!dm || !JobsEnteredlist)
        return -1;
    tconnectionguard guard(*dm);
    if (!dm->dbconnected() || !dm->DBOrder)
        return -1;
    TJobslistobj &list = *JobsEnteredlist;
    list.clearlist();
    list.ForceDelimMode = true;
    if (days < 0)
        dm->Readjobheaders(accno);
    else
        dm->Readrecentordersforaccount(accno, days, selectall);
    TDBorder &orders = *dm->DBOrder;
    orders.findrecord(accno);
    if (orders.numberofrecords() <= 0)
        orders.pp = false; // an empty key "finds" the first row of an empty selection too
    int count = 0;
    while (orders.pp && (accno.isEmpty() || orders.matchingorderid(accno))) {
        orders.readrecord();
        const tdborderrec &r = orders.orderrec;
        list.UseEntereddateMode = orders.UseEnteredasOrderid;
        list.addtolist(r.AutoJobnum, r.Reference, r.EnteredDate, r.ReceivedDate, r.Accountno, QString(),
                       r.JobTray, r.OrderStatus, r.TargetDays, r.Totallist, r.TotalNett, r.Attributes,
                       QString(), QString());
        ++count;
        orders.nextrecord();
    }
    return count;
}

int tQVLDatadefn::makewholesalejoblist(const QString &accno)
{
    Q_UNUSED(accno);
    return 0;
}

int tQVLDatadefn::makejoblist(const QStringList &Accountlist)
{
    TQVLDataModule *dm = QVLDataModule;
    if (!dm || !JobsEnteredlist)
        return -1;
    tconnectionguard guard(*dm);
    if (!dm->dbconnected() || !dm->DBOrder)
        return -1;
    TJobslistobj &list = *JobsEnteredlist;
    list.clearlist();
    list.ForceDelimMode = true;
    dm->ReadjobheadersforAccounts(Accountlist);
    TDBorder &orders = *dm->DBOrder;
    // An empty key positions on the first row and reports false; a row is there when the dataset has one.
    orders.findrecord(QString());
    orders.pp = orders.numberofrecords() > 0;
    int count = 0;
    while (orders.pp) {
        orders.readrecord();
        const tdborderrec &r = orders.orderrec;
        list.UseEntereddateMode = orders.UseEnteredasOrderid;
        list.addtolist(r.AutoJobnum, r.Reference, r.EnteredDate, r.ReceivedDate, r.Accountno, QString(),
                       r.JobTray, r.OrderStatus, r.TargetDays, r.Totallist, r.TotalNett, QString(), QString(),
                       QString());
        ++count;
        orders.nextrecord();
    }
    return count;
}

void tQVLDatadefn::makeneworderrec(TDBorder &pdborder, bool fullmode)
{
    tdborderrec &r = pdborder.orderrec;
    r.Accountno = Usersessiondata ? Usersessiondata->UserAccount : QString();
    r.Reference = inp.jobreference;
    r.OrderStatus = 0;
    const QString time = timehhmmss(false);
    r.EnteredDate = datestampyymmdd(QDateTime()) + (pdborder.UseEnteredasOrderid ? time : time.left(4));
    r.OrderId = pdborder.makeorderid();
    // Empty, not null: the selections ask for ReceivedDate = "" (an order not yet received).
    r.ReceivedDate = QStringLiteral("");
    r.JobTray = inp.jobtray;
    if (fullmode) {
        QStringList lines;
        makejobdatalist(lines, false, 128);
        r.Job_Data = lines.join(QLatin1Char('\n'));
    } else {
        r.Job_Data = QStringLiteral("");
    }
    r.Track_Data = QStringLiteral(" ");
    r.TargetDays = 0;
}

void tQVLDatadefn::makenewinprec(const QString &datalist)
{
    inp.jobdatatext = datalist;
    const QStringList lines = datalist.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    readjobdatalist(lines);
    // readjobdatalist resets the record first; the text it was read from stays with it.
    inp.jobdatatext = datalist;
}
