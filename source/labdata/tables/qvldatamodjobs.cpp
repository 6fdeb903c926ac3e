// The data module's job numbers ("NextNum" in the settings table, rebuilt from the orders table's
// highest number), the job-number range of a period, the supplier codes in use, and the job-list text
// with which orders and their jobs are copied between databases.

#include "labdata/tables/qvldatamod.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/tables/qvldatamodtext.h"
#include "platform/clock.h"

#include <QDir>

#include <cmath>
#include <exception>

using namespace qvldatamodtext;

// Hands out job numbers from a settings row and carries orders with their jobs to and from a
// line-based text. The number queries and the import borrow the orders copy through RunSQLRequest,
// so its rows change under the caller; the number and supplier methods run the remembered
// statement again at the end. The text has a fixed order of lines that the writer and both readers
// share, and a change in one must be made in all three. Job records pass through a single
// joblistjobs object, which copies them to the jobs table if there is one.
tQVLDatadefn *moduledatadefn = nullptr;

namespace
{

const QString nextnumid = QStringLiteral("NextNum");
const QString newjobline = QStringLiteral("<NEWJOB>");
const QString blockend = QStringLiteral("-)(-");

// The static inside the function is built on first use, so setmoduledatadefnmaker also works when
// it is called during the start of the program.
tmoduledatadefnmaker &moduledatadefnmaker()
{
    static tmoduledatadefnmaker maker;
    return maker;
}

// A text as a string literal of the module's database.
QString quotedliteral(const TQVLDataModule &module, const QString &text)
{
    // SQLite takes single quotes with inner ones doubled: A'1 becomes 'A''1'. For the other
    // databases the text is escaped and put in double quotes.
    if (module.UsingSQLite) {
        QString doubled = text;
        doubled.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + doubled + QLatin1Char('\'');
    }
    return QLatin1Char('"') + escapesqlstr(text, false) + QLatin1Char('"');
}

// Loads the "NextNum" row alone into the settings copy and finds it; false when it is missing.
bool loadnextnum(TQVLDataModule &module)
{
    TDBSetting &setting = *module.DBSetting;
    // Without a query or a copy the load is skipped, and the find works on whatever the settings
    // object already holds.
    if (setting.sqlds && setting.cds) {
        setting.sqlds->RunSQLstr(*setting.cds, QStringLiteral("select * from settings where `") +
                                                   settingkeyfield + QStringLiteral("` = ") +
                                                   quotedliteral(module, nextnumid));
    }
    // The load leaves the settings copy with this row alone or empty, so other settings have to be
    // read again by whoever needs them.
    setting.findrecord(nextnumid);
    // The find accepts a leading match: only the row of that very name counts.
    const bool found = setting.pp && setting.cds && !setting.cds->isempty() &&
                       setting.cds->text(settingkeyfield).compare(nextnumid, Qt::CaseInsensitive) == 0;
    if (!found) {
        // Whatever setting was read last is no job number.
        setting.cleardbSetting();
    }
    return found;
}

// Writes the settings record as the "NextNum" row: an update of the row the copy holds, or a new row
// when the setting does not exist yet.
void storenextnum(TQVLDataModule &module, bool exists)
{
    // Must follow a loadnextnum whose result is passed as exists, because updaterecord writes to
    // the row that this load left in the copy. The caller fills Settingrec.Setting; the ID is set
    // here.
    TDBSetting &setting = *module.DBSetting;
    setting.Settingrec.ID = nextnumid;
    if (exists) {
        setting.updaterecord();
    } else {
        setting.addrecord();
    }
}

// NextNuminc of 0 or -3 counts as 1, while 5 stays 5.
int increment(const TQVLDataModule &module)
{
    // An increment below 1 would hand the same number out again.
    return std::max(1, module.NextNuminc);
}

// The next job line of a block; empty past the end of the list.
QString lineat(const QStringList &list, int index)
{
    // The readers let their index run past the end, so a list cut short gives empty texts and not
    // an access outside it.
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

// A text block ended by "-)(-": its lines, each followed by CR LF. Reading stops at the end of the list.
QString readblock(const QStringList &list, int &index)
{
    // Leaves index on the line after the end mark. From index 4 with the lines "a", "b", "-)(-" it
    // returns both lines and index 7.
    QString text;
    while (index < list.size() && list.at(index) != blockend) {
        text += list.at(index) + QLatin1String("\r\n");
        ++index;
    }
    // Also done when the list ended without a mark; index is then size + 1, which lineat and the
    // loops of the readers accept.
    ++index; // the end line
    return text;
}

// A field written as one line: a line break in it would move every later line of the block.
QString oneline(const QString &text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// The counterpart of readblock. The end mark is written for an empty text too, since the readers
// expect four blocks for each job.
void addblock(QStringList &list, const QString &text)
{
    list << splitlines(text);
    list << blockend;
}

// The order totals worked out from the job's price lines.
struct tpricetotals {
    // The sum of quantity times unit price, before any discount in the nett amounts.
    double list = 0;
    double nett = 0;
    double cost = 0;
    // The nett amounts of postage lines, which are part of nett as well.
    double post = 0;
};

// Adds up price lines parted by "|", with fields parted by ":". A line of quantity 2, unit 10,
// nett 15 and cost 8, then a postage line of quantity 1, unit 5, nett 4 and cost 3, give list 25,
// nett 19, cost 8 and post 4.
tpricetotals totalsfrompricedata(const QString &pricedata)
{
    tpricetotals totals;
    QStringList lines;
    strtolist(pricedata, lines, QLatin1Char('|'));
    for (const QString &line : lines) {
        QStringList fields;
        strtolist(line, fields, QLatin1Char(':'));
        // An empty piece, as an empty price text may give, has no fields to add.
        if (fields.size() <= 1) {
            continue;
        }
        const auto field = [&fields](int i) { return lineat(fields, i); };
        // The sign is dropped here, so list first grows as a positive sum, even for a credit, and
        // gets its sign after the loop.
        const int quantity = std::abs(strtointsafe(field(2)));
        const double unit = strtofloatsafe(field(3));
        const double nett = strtofloatsafe(field(5));
        const double cost = strtofloatsafe(field(8));
        QString code = field(7);
        // A line without a code counts as postage if its second field contains "Post" in any case;
        // a code that is present is not overruled.
        if (code.isEmpty() && field(1).contains(QLatin1String("Post"), Qt::CaseInsensitive)) {
            code = QStringLiteral("P");
        }
        totals.list += quantity * unit;
        totals.nett += nett;
        if (code == QLatin1String("P")) {
            // The cost of a postage line goes into no total.
            totals.post += nett;
        } else {
            totals.cost += cost;
        }
    }
    // A credit carries a negative list total.
    if (totals.nett < 0 && totals.list > 0) {
        // With quantity -2, unit 10 and nett -15 the loop gives list 20, which becomes -20 to
        // match the nett.
        totals.list = -totals.list;
    }
    return totals;
}

// The job lists' access to the jobs table: the module's jobs table object, when the database has a
// `jobs` table; without one, no jobs are kept.
class tmodulejobs : public tjoblistjobs
{
public:
    // Keeps a reference only, so the object must not outlive the module, which owns it through
    // Joblistjobs.
    explicit tmodulejobs(TQVLDataModule &module) : m_module(module) {}

    // Clears its own record first, so after a false result nothing of the job read before is left
    // in it.
    bool readjobdataviaSQL(const QString &orderid) override
    {
        cleardbjobs();
        TDBJobs *jobs = m_module.DBJobs.get();
        if (!jobs || !jobs->readjobdataviaSQL(orderid)) {
            return false;
        }
        const tdbjobsrec &r = jobs->jobsrec;
        // Filled by position: the order here must be that of the fields of tjoblistrec.
        jobsrec = {r.AutoJobnum, r.OrderId, r.JobData, r.TrackData, r.PriceData, r.CommentData, r.SFData};
        return true;
    }

    void addrecord(qint64 jobnum) override
    {
        // Set even without a jobs table, so the record carries its number in either case.
        jobsrec.AutoJobnum = jobnum;
        if (TDBJobs *jobs = handover()) {
            jobs->addrecord(jobnum);
        }
    }

    void updaterecord() override
    {
        if (TDBJobs *jobs = handover()) {
            jobs->updaterecord();
        }
    }

    bool flush() override
    {
        TDBJobs *jobs = m_module.DBJobs.get();
        // Having no jobs table counts as success, because there is nothing to send.
        return !jobs || jobs->flush();
    }

private:
    // The table object with this record in its own.
    TDBJobs *handover()
    {
        // The table object is asked for on each call and not kept, since closesql releases DBJobs
        // and a later connection may make another.
        TDBJobs *jobs = m_module.DBJobs.get();
        if (jobs) {
            // All seven fields are overwritten, so an update writes the whole record; a caller
            // that wants to keep some values must have read them before.
            tdbjobsrec &r = jobs->jobsrec;
            r.AutoJobnum = jobsrec.AutoJobnum;
            r.OrderId = jobsrec.OrderId;
            r.JobData = jobsrec.JobData;
            r.TrackData = jobsrec.TrackData;
            r.PriceData = jobsrec.PriceData;
            r.CommentData = jobsrec.CommentData;
            r.SFData = jobsrec.SFData;
        }
        return jobs;
    }

    TQVLDataModule &m_module;
};

} // namespace

void setmoduledatadefnmaker(tmoduledatadefnmaker maker)
{
    moduledatadefnmaker() = std::move(maker);
}

void makemoduledatadefn()
{
    // Makes the definition once. A later call returns at once, and without a maker the pointer
    // stays null, which callers have to expect.
    if (moduledatadefn || !moduledatadefnmaker()) {
        return;
    }
    const QString files = withfolderdelimiter(getfilesfolder());
    QString logs = files + QStringLiteral("logs");
    QDir().mkpath(logs);
    // If the logs folder could not be made, the logs go into the files folder itself.
    if (!QDir(logs).exists()) {
        logs = files;
    }
    moduledatadefn = moduledatadefnmaker()(files, logs);
}

// Made on first use and then shared, so the record a caller fills through it is the one
// Addcurrentjobtojoblist writes.
tjoblistjobs &TQVLDataModule::joblistjobs()
{
    if (!Joblistjobs) {
        Joblistjobs = std::make_unique<tmodulejobs>(*this);
    }
    return *Joblistjobs;
}

// ---- Job numbers ---------------------------------------------------------------------------------------

qint64 TQVLDataModule::findnextautonum(const QString &puserAccount, const QString &pJobReference,
                                       bool forcemaximum)
{
    reporterror(QStringLiteral("Order:") + upperfixedlength(puserAccount, 10, QLatin1Char(' ')) +
                upperfixedlength(pJobReference, 30, QLatin1Char(' ')));
    // Without the settings or the orders wrapper there is no stored number to count from, and 1 is
    // returned with nothing written.
    if (!DBSetting || !QVLOrderds) {
        return 1;
    }
    TDBSetting &setting = *DBSetting;
    const bool exists = loadnextnum(*this);
    // The usual way: the stored number plus the increment is written back and returned. A missing
    // row, or forcemaximum, leads to the slower way over the orders table below.
    if (exists && !forcemaximum) {
        for (int tries = 0; tries < 4; ++tries) {
            try {
                // Read again on each try, so the increment is added to the stored value: 1000 with
                // an increment of 1 becomes 1001.
                setting.readrecord();
                setting.Settingrec.ID = nextnumid;
                setting.Settingrec.Setting =
                    QString::number(strtointsafe(setting.Settingrec.Setting) + increment(*this));
                setting.updaterecord();
                setting.flush();
                // The settings object still being positioned after the flush ends the tries;
                // otherwise, or after an exception, the next one starts, up to four in all.
                if (setting.pp) {
                    break;
                }
            } catch (const std::exception &e) {
                reporterror(QString::fromStdString(e.what()) + QStringLiteral(" setting next num"));
            }
        }
        return strtointsafe(setting.Settingrec.Setting);
    }

    qint64 result = 1;
    reporterror(exists ? QStringLiteral("Nextnum - get maximum") : QStringLiteral("NextNum not found"));
    // Must be taken before GetMax, which puts its own query into Lastsql.
    const QString remembered = QVLOrderds->Lastsql;
    const qint64 current = DBOrder ? DBOrder->orderrec.AutoJobnum : 0;
    // 0 means that GetMax read no number, and one below that of the current order cannot lie above
    // all the orders; either leads to another call.
    const auto unusable = [current](qint64 m, qint64 bound) { return m < current || m == 0 || m == bound; };
    qint64 m = GetMax(31, 9999999);
    if (unusable(m, 9999999)) {
        m = GetMax(31, 99999999);
        if (unusable(m, 99999999)) {
            m = GetMax(7300, 999999999);
        }
    }
    // Nothing is written in this case and the result stays 1.
    if (m == 0) {
        reporterror(QStringLiteral("New Max=0  ") + setting.Settingrec.Setting);
    } else {
        // GetMax has stored the maximum: the row exists now when it could be written.
        const bool stored = loadnextnum(*this);
        if (stored) {
            setting.readrecord();
        }
        setting.Settingrec.ID = nextnumid;
        // Starts from the maximum that GetMax stored, not from m. With 5000 as the highest order,
        // GetMax stores 5000 and returns 5001; this adds the increment to 5000, giving 5001 for 1
        // and 5005 for 5.
        setting.Settingrec.Setting =
            QString::number(strtointsafe(setting.Settingrec.Setting) + increment(*this));
        result = strtoint64safe(setting.Settingrec.Setting);
        reporterror(QStringLiteral("Set to ") + setting.Settingrec.Setting);
        storenextnum(*this, stored);
        setting.flush();
    }
    // Loads the row just written back into the settings copy, so the object stands on the current
    // number.
    loadnextnum(*this);
    reporterror(QStringLiteral("Settings reset"));
    // GetMax left the orders copy on a single column; the earlier statement brings the order rows
    // back.
    RunSQLRequest(remembered);
    return result;
}

// Returns the highest job number plus 1 and stores the highest itself as the last number used. An
// empty table, an empty value and an exception all give 0. The orders copy stays on this query, so
// the caller has to restore it.
qint64 TQVLDataModule::GetMax(int days, qint64 bound)
{
    (void)days;
    (void)bound;
    const QString q = QStringLiteral("SELECT `AutoJobNum` FROM `orders` ORDER BY `AutoJobNum` DESC LIMIT 1");
    try {
        if (cdsQuarendel->active()) {
            // Drops order changes not yet sent, so RunSQLRequest finds none to send first. Changes
            // that matter must be sent before a call.
            cdsQuarendel->cancelupdates();
        }
        reporterror(q);
        RunSQLRequest(q);
        QVLOrderds->Lastsql = q;
        if (!cdsQuarendel->active() || cdsQuarendel->isempty()) {
            reporterror(QStringLiteral("GetMax not found ") + q);
            return 0;
        }
        cdsQuarendel->first();
        const QString v = cdsQuarendel->text(0);
        if (v.isEmpty()) {
            return 0;
        }
        const qint64 result = strtoint64safe(v) + 1;
        reporterror(QStringLiteral("GetMax:") + v);
        if (DBSetting) {
            const bool exists = loadnextnum(*this);
            if (exists) {
                // Reads the stored row first, so its other fields are written back unchanged with
                // the new number.
                DBSetting->readrecord();
            }
            // For a highest number of 5000 the row gets 5000 while the method returns 5001; the
            // row means the last number given out, not the next.
            DBSetting->Settingrec.Setting = v;
            storenextnum(*this, exists);
            reporterror(QStringLiteral("Updated"));
            DBSetting->flush();
            reporterror(QStringLiteral("Flushed"));
        }
        return result;
    } catch (const std::exception &e) {
        reporterror(QStringLiteral("GetMax:") + QString::fromStdString(e.what()) + QLatin1Char(' ') + q);
        return 0;
    }
}

// Sets the last number given out, not the next one: after 700 with an increment of 1,
// findnextautonum returns 701. True is also returned without a settings object, when nothing is
// stored.
bool TQVLDataModule::Updatenextautonum(int x)
{
    if (!DBSetting) {
        return true;
    }
    TDBSetting &setting = *DBSetting;
    const bool found = loadnextnum(*this);
    if (found) {
        setting.readrecord();
    }
    setting.Settingrec.Setting = QString::number(x);
    storenextnum(*this, found);
    setting.flush();
    return true;
}

// ---- Job-number range and suppliers --------------------------------------------------------------------

QString TQVLDataModule::FindOrdernumberrange(const QString &fromddmmyy, const QString &toddmmyy, int &startno,
                                             int &endno)
{
    // Takes the number from the first or last row as the copy is sorted. It gives 0 when there is
    // no orders object or no row, so 0 marks an end of the range that was not found.
    const auto number = [this](bool last) {
        if (!DBOrder || !cdsQuarendel->active() || cdsQuarendel->isempty()) {
            return 0;
        }
        last ? cdsQuarendel->last() : cdsQuarendel->first();
        // Moving in the copy does not fill orderrec; readrecord brings the row over.
        DBOrder->readrecord();
        return int(DBOrder->orderrec.AutoJobnum);
    };
    // Each number must be taken before the next read replaces the rows. Afterwards the copy holds
    // the rows of the second read and is not set back here.
    ReadOrdersenteredonaday(fromddmmyy, 10);
    startno = number(false);
    ReadOrdersenteredonaday(toddmmyy, -1);
    endno = number(true);
    return {};
}

// Runs its query only until it has succeeded once. After a failure Suppliersfound stays false and
// the next call tries again.
void TQVLDataModule::findsuppliers()
{
    if (Suppliersfound) {
        return;
    }
    if (!Suppliersused) {
        Suppliersused = std::make_unique<QStringList>();
    }
    const QString remembered = QVLOrderds->Lastsql;
    RunSQLRequest(QStringLiteral("select distinct(suppliercode) from orders"));
    Suppliersused->clear();
    if (RunSQLSuccess && cdsQuarendel->active()) {
        for (cdsQuarendel->first(); !cdsQuarendel->eof(); cdsQuarendel->next()) {
            // Read by position, as the query has a single column. An empty code is listed as "Not
            // Specified", so orders without a supplier can be chosen as well.
            const QString code = cdsQuarendel->text(0);
            *Suppliersused << (code.isEmpty() ? QStringLiteral("Not Specified") : code);
        }
        Suppliersfound = true;
    }
    RunSQLRequest(remembered);
}

// ---- Job lists -----------------------------------------------------------------------------------------

void TQVLDataModule::Addcurrentjobtojoblist(QStringList &joblist)
{
    // Without an orders object an empty record is written, which keeps the number of lines right.
    const tdborderrec order = DBOrder ? DBOrder->orderrec : tdborderrec();
    // The job must already be in joblistjobs; it is not read here, nor checked against the order.
    const tjoblistrec &job = joblistjobs().jobsrec;
    // The head is the mark and eight lines. Numbers and one-line texts take exactly one line each,
    // because the readers count lines and know no names.
    joblist << newjobline << QString::number(order.AutoJobnum) << oneline(order.OrderId)
            << oneline(order.Accountno) << oneline(order.Reference) << QString::number(order.OrderStatus)
            << oneline(order.EnteredDate) << oneline(order.ReceivedDate) << oneline(order.JobTray);
    addblock(joblist, job.JobData);
    addblock(joblist, job.TrackData);
    addblock(joblist, job.PriceData);
    addblock(joblist, job.CommentData);
    // Fifteen lines follow the four blocks. ReadfromImportfile picks them by position, with the
    // target days at 0, the supplier code at 4 and SFData at 6, so a new line belongs at the end.
    joblist << QString::number(order.TargetDays) << floattostr2dp(order.Totallist)
            << floattostr2dp(order.TotalNett) << floattostr2dp(order.Totalcost) << oneline(order.Suppliercode)
            << QString::number(order.SupplierStatus) << oneline(job.SFData) << booltotext(order.FrameStatus)
            << booltotext(order.StockPicked) << oneline(order.SupplierDelivery) << oneline(order.Attributes)
            << oneline(order.Version) << oneline(order.CompletedDate) << oneline(order.LastActivity)
            << oneline(order.Cancelleddate);
}

// Reads a job list into the order and job records only and writes nothing to the database. Each
// job overwrites the one before, so after a list of several jobs the last one is left.
void TQVLDataModule::ReadImportfile(QStringList &joblist)
{
    if (!DBOrder) {
        DBOrder = std::make_unique<TDBorder>();
    }
    tdborderrec &order = DBOrder->orderrec;
    tjoblistjobs &jobs = joblistjobs();
    int i = 0;
    while (i < joblist.size()) {
        if (joblist.at(i) != newjobline) {
            ++i;
            continue;
        }
        ++i;
        // Each call uses up one line, so the statements below must stay in the order in which
        // Addcurrentjobtojoblist writes the lines.
        const auto next = [&joblist, &i] { return lineat(joblist, i++); };
        order.AutoJobnum = qint32(strtoint64safe(next()));
        order.OrderId = next();
        order.Accountno = next();
        order.Reference = next();
        order.OrderStatus = strtointsafe(next());
        order.EnteredDate = next();
        order.ReceivedDate = next();
        order.JobTray = next();
        jobs.cleardbjobs();
        // Each readblock moves i past its end mark, which is what lets the single lines after the
        // fourth block be read by next again.
        jobs.jobsrec.JobData = readblock(joblist, i);
        jobs.jobsrec.TrackData = readblock(joblist, i);
        jobs.jobsrec.PriceData = readblock(joblist, i);
        jobs.jobsrec.CommentData = readblock(joblist, i);
        // The job has no number or id of its own in the text; it takes those of its order.
        jobs.jobsrec.AutoJobnum = order.AutoJobnum;
        jobs.jobsrec.OrderId = order.OrderId;
        order.TargetDays = strtointsafe(next());
        order.Totallist = strtofloatsafe(next());
        order.TotalNett = strtofloatsafe(next());
        order.Totalcost = strtofloatsafe(next());
        order.Suppliercode = next();
        order.SupplierStatus = strtointsafe(next());
        jobs.jobsrec.SFData = next();
        order.FrameStatus = next().startsWith(QLatin1Char('T'));
        order.StockPicked = next().startsWith(QLatin1Char('T'));
        order.SupplierDelivery = next();
        order.Attributes = next();
        order.Version = next();
        order.CompletedDate = next();
        order.LastActivity = next();
        order.Cancelleddate = next();
    }
}

// Adds the orders and jobs of a file that the database lacks. Those that exist are changed only
// with allowupdate; otherwise they are read but left as they are. The orders copy is left on the
// imported ids, not on the earlier statement.
void TQVLDataModule::ReadfromImportfile(const QString &Importfilename, bool allowupdate)
{
    if (!DBOrder) {
        reporterror(QStringLiteral("Import: no orders table"));
        return;
    }
    QStringList list;
    loadlistfromfile(list, Importfilename);

    // The orders that exist already, loaded by their ids.
    QStringList ids;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) == newjobline) {
            // The id stands two lines below the mark, after the job number.
            const QString id = lineat(list, i + 2);
            if (!id.isEmpty()) {
                ids << quotedliteral(*this, id);
            }
        }
    }
    // Without ids the condition is never true, which still opens the copy with its columns but no
    // rows.
    RunSQLRequest(MakeSQLStr(true) + (ids.isEmpty() ? QStringLiteral(" where 1>1")
                                                    : QStringLiteral(" where `OrderId` in (") +
                                                          ids.join(QLatin1Char(',')) + QLatin1Char(')')));
    // If the existing orders are not known, each one would be taken for new and added again.
    if (!RunSQLSuccess) {
        reporterror(QStringLiteral("Import: the orders could not be read ") + Importfilename);
        return;
    }

    TDBorder &orders = *DBOrder;
    tjoblistjobs &jobs = joblistjobs();
    int i = 0;
    while (i < list.size()) {
        if (list.at(i) != newjobline) {
            ++i;
            continue;
        }
        ++i;
        const auto next = [&list, &i] { return lineat(list, i++); };
        const QString jobnum = next();
        const QString orderid = next();

        // Clears what the job before left, so a new order starts empty. An existing order is read
        // over it, and fields not set from the file keep their stored values in an update.
        orders.cleardborder();
        const bool orderexists = cdsQuarendel->active() &&
                                 cdsQuarendel->locate(QStringLiteral("OrderId"), {orderid}, false, false);
        if (orderexists) {
            orders.readrecord();
        }
        tdborderrec &order = orders.orderrec;
        order.AutoJobnum = qint32(strtoint64safe(jobnum));
        order.OrderId = orderid;
        order.Accountno = next();
        order.Reference = next();
        order.OrderStatus = strtointsafe(next());
        order.EnteredDate = next();
        order.ReceivedDate = next();
        order.JobTray = next();

        jobs.cleardbjobs();
        const QString jobdata = readblock(list, i);
        const QString trackdata = readblock(list, i);
        const QString pricedata = readblock(list, i);
        const QString commentdata = readblock(list, i);
        // Collects the rest up to the next mark, so a job with fewer or more closing lines does
        // not shift the one after it; lines that are missing read as empty.
        QStringList tail;
        while (i < list.size() && list.at(i) != newjobline) {
            if (list.at(i) != blockend) {
                tail << list.at(i);
            }
            ++i;
        }

        // Must come before the assignments, since the read replaces the record. That is why the
        // four blocks were kept in local texts.
        const bool jobexists = jobs.readjobdataviaSQL(orderid);
        jobs.jobsrec.AutoJobnum = order.AutoJobnum;
        jobs.jobsrec.OrderId = orderid;
        jobs.jobsrec.JobData = jobdata;
        jobs.jobsrec.TrackData = trackdata;
        jobs.jobsrec.PriceData = pricedata;
        jobs.jobsrec.CommentData = commentdata;
        jobs.jobsrec.SFData = lineat(tail, 6);
        // Order and job are judged separately: an order that exists without a job still gets its
        // job added, even without allowupdate.
        if (!jobexists) {
            jobs.addrecord(order.AutoJobnum);
        } else if (allowupdate) {
            jobs.updaterecord();
        }
        jobs.flush();

        const tpricetotals totals = totalsfrompricedata(pricedata);
        order.Totallist = totals.list;
        order.TotalNett = totals.nett;
        order.Totalcost = totals.cost;
        order.Totalpost = totals.post;
        order.TargetDays = strtointsafe(lineat(tail, 0));
        order.Suppliercode = lineat(tail, 4);
        order.SupplierStatus = strtointsafe(lineat(tail, 5));
        order.FrameStatus = texttobool(lineat(tail, 7));
        order.StockPicked = texttobool(lineat(tail, 8));
        order.SupplierDelivery = lineat(tail, 9);
        order.Attributes = lineat(tail, 10);
        order.Version = lineat(tail, 11);
        if (!orderexists) {
            // The order keeps the number it had.
            orders.KeepJobNo = true;
            orders.addrecord();
        } else if (allowupdate) {
            orders.updaterecord();
        }
        // Set back at once, so an order added later by other code is not bound to the number in
        // its record.
        orders.KeepJobNo = false;
        orders.flush();
    }
    // A count of 0, as in sendpendingorders, for the last flush, so that orders held back by the
    // flushes in the loop are sent too.
    orders.flushcount = 0;
    orders.flush();
}
