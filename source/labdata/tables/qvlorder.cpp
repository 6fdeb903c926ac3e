/*
 * Moves one order between the client copy's current row and orderrec, and sends the copy's changes
 * to the server. setclientdataset comes first; readrecord then fills orderrec, while updaterecord
 * and addrecord hand it to writefields, post the row and, with flushcount at 0, flush it. A new
 * row also needs a job number from nextautonum, and duplicatestep rebuilds the row under another
 * number when the first is taken. Flags such as UTFTable and CancelledinSQL say which columns the
 * table has and steer reading and writing alike. Failures end in seterror, so callers test pp
 * after each call.
 */
#include "labdata/tables/qvlorder.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/jar/clientdataset.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvldataset.h"
#include "platform/clock.h"

#include <QSqlQuery>

#include <stdexcept>

namespace
{

// A failed step of a read or a write; caught inside the operation that started it.
class torderfailure : public std::runtime_error
{
public:
    // The text travels inside the standard exception as UTF-8 and message() turns it back, so
    // non-ASCII server messages survive the trip.
    explicit torderfailure(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

QString booltext(bool b)
{
    return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Date followed by time, the form kept in LastActivity. The column script below creates that
// column as VARCHAR(10), so both parts together have to fit ten characters.
QString stampnow()
{
    return datestampyymmdd(platform::clock().now()) + timehhmm(false);
}

// A text a UTF table keeps as UTF-8 bytes. Bytes that are not UTF-8 (written before the table held
// UTF-8) are read as they stand, so writing the record back does not empty the column; when a column
// name is given the read is also noted in the shared UTF error list.
QString utf8text(const QVariant &value, const QString &column, const QString &jobnum)
{
    const QString decoded = FieldTextFromUTF8(value);
    const QString raw = value.isNull() ? QString() : value.toString();
    // An empty result from a non-empty value is the sign that decoding failed. A null or really
    // empty column also returns here, without being noted as an error.
    if (!decoded.isEmpty() || raw.isEmpty()) {
        return decoded;
    }
    // Reference is read with an empty column name and so falls back silently; Jobdata and
    // TrackData pass their names and get a line with the job number.
    if (!column.isEmpty()) {
        utffieldserrors << QStringLiteral("Not UTF-8:") + column + QLatin1Char(' ') + jobnum;
    }
    return raw;
}

// Statuses at which writefields drops the frame flag of an existing order. The ranges have gaps:
// 50 keeps the flag, 51 to 60 clear it, 61 to 88 keep it, and 89 upwards clear it.
bool framestatuscleared(int status)
{
    return status == 34 || status == 35 || (status >= 51 && status <= 60) || status >= 89;
}

// The columns the script adds when the table lacks them, in the order it adds them.
struct tnewfield {
    const char *name;
    // Pasted into the ALTER TABLE statement as it stands, so it must be a complete SQL column
    // type.
    const char *type;
};
const tnewfield newfields[] = {
    {"TargetDays", "SMALLINT(5) UNSIGNED NULL"},
    {"TotalList", "FLOAT UNSIGNED"},
    {"TotalNett", "FLOAT UNSIGNED"},
    {"TotalCost", "FLOAT UNSIGNED"},
    {"Suppliercode", "VARCHAR(8) NULL"},
    {"SupplierStatus", "SMALLINT(5) UNSIGNED NULL"},
    {"TotalPost", "FLOAT UNSIGNED"},
    {"FrameStatus", "CHAR(1) NULL"},
    {"StockPicked", "CHAR(1) NULL"},
    {"SupplierDelivery", "CHAR(6) NULL"},
    {"Attributes", "VARCHAR(10) NULL"},
    {"Cancelled", "VARCHAR(10) NULL"},
    {"Version", "VARCHAR(2) NULL"},
    {"Completed", "VARCHAR(10) NULL"},
    {"LastActivity", "VARCHAR(10) NULL"},
};

} // namespace

// ---- Record --------------------------------------------------------------------------------------------

void tdborderrec::setjobnum(const QString &ajobnum)
{
    // Keeps the low 32 bits and reads them as a signed number, as readrecord does with the column.
    // Numbers above 2147483647 turn negative: 3000000000 is held as -1294967296.
    AutoJobnum = static_cast<qint32>(static_cast<quint32>(strtoint64safe(ajobnum) & 0xFFFFFFFF));
}

bool tdborderrec::cancelledorder() const
{
    // Without status 13 both dates must be present; a cancel date or a scrap date alone does not
    // count.
    return OrderStatus == 13 || (!Cancelleddate.isEmpty() && !ScrapDate.isEmpty());
}

// Builds the fixed-width order key: ten characters of customer, then twelve of key padded with
// zeros (22 in all) or thirty padded with spaces (40 in all). readrecord cuts the entered stamp
// out of the key at position 10, so the customer width must not change on its own.
QString padorderid(const QString &account, const QString &key, bool enteredform)
{
    const QString customer = upperfixedlength(account, 10, QLatin1Char(' '));
    if (enteredform) {
        return customer + upperfixedlength(key, 12, QLatin1Char('0'));
    }
    return customer + upperfixedlength(key, 30, QLatin1Char(' '));
}

// ---- Object --------------------------------------------------------------------------------------------

TDBorder::TDBorder()
{
    logging = true;
}

TDBorder::~TDBorder()
{
    done();
}

bool TDBorder::goneaway() const
{
    // Either this object saw the connection drop during a flush, or the query wrapper it shares
    // noticed it.
    return fgoneaway || (sqlds && sqlds->goneaway);
}

// The dataset stays the caller's; this object closes it in done() but does not delete it. The
// source pds is used only when no wrapper is set yet, so a second call swaps the client dataset
// and keeps the earlier wrapper and its source.
void TDBorder::setclientdataset(tclientdataset *pcds, tsourcedataset *pds)
{
    cds = pcds;
    if (!sqlds) {
        m_ownedsqlds = std::make_unique<QVLDatasetdefn>();
        m_ownedsqlds->ASQL = pds;
        sqlds = m_ownedsqlds.get();
        // Records that the wrapper is owned here, so done() releases it; a wrapper supplied from
        // outside is left alone.
        localsqldscreate = true;
    }
}

void TDBorder::done()
{
    // The destructor calls done() again after an explicit call; the second run must not touch a
    // dataset that may no longer exist.
    if (m_done) {
        return;
    }
    m_done = true;
    // Pending changes go to the server before the object lets go of its dataset.
    if (cds && cds->active()) {
        // With a batch size still set, flush() would hold back a small number of changes; at 0
        // even a single pending change is sent.
        flushcount = 0;
        flush();
    }
    cleardborder();
    if (cds) {
        cds->close();
    }
    loglist.clear();
    lastloadedorderidlist.clear();
    lastloadedjobnumlist.clear();
    // Comes after the flush above, which needs the wrapper to renew a lost connection.
    if (localsqldscreate) {
        sqlds = nullptr;
        m_ownedsqlds.reset();
        localsqldscreate = false;
    }
    LastIndex.clear();
}

// Empties the record but keeps the job number. A readrecord that fails before reaching AutoJobnum
// therefore leaves the previous number beside otherwise empty fields.
void TDBorder::cleardborder()
{
    const qint32 keep = orderrec.AutoJobnum;
    orderrec = tdborderrec();
    orderrec.AutoJobnum = keep;
}

void TDBorder::seterror(int x, const QString &errmess)
{
    // Code 0 means success and is the one value that sets pp to true.
    pperr = x;
    pp = x == 0;
    perrmess = errmess;
    // 4 insert, 5 update, 9 delete: a write the table did not take.
    if (x == 4 || x == 5 || x == 9) {
        // Stays set when a later operation succeeds and overwrites pperr, so one refused write in
        // the middle of a batch still reaches forceflush(). startbatch() and forceflush() reset
        // it.
        fwriterefused = true;
    }
}

void TDBorder::log(const QString &s)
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

void TDBorder::reporterror(const QString &s)
{
    // Kept even while logging is off, so the last message can still be asked for.
    Lasterror = s;
    log(s);
}

// Run at the start of each addrecord, so the count from an earlier insert does not widen the
// number step chosen in duplicatestep.
void TDBorder::ClearDuplicatecount()
{
    duplicatefound = false;
    duplicateprimary = false;
    duplicatecount = 0;
}

// The key comes from the account and either the entered date or the reference, depending on
// UseEnteredasOrderid; both parts must be in orderrec before the call.
QString TDBorder::makeorderid() const
{
    return padorderid(orderrec.Accountno, UseEnteredasOrderid ? orderrec.EnteredDate : orderrec.Reference,
                      UseEnteredasOrderid);
}

QString TDBorder::makecustomerid(const QString &acusno)
{
    // Same width and padding as the front of padorderid, so the result matches the first ten
    // characters of that customer's order ids.
    return upperfixedlength(acusno, 10, QLatin1Char(' '));
}

// ---- Reading -------------------------------------------------------------------------------------------

int TDBorder::readvalueint(const QString &fieldname)
{
    // The connection is resumed before the copy is touched. Without a dataset the result is 0,
    // which a caller cannot tell from a stored 0.
    ResumeConnection();
    return cds ? cds->value(fieldname).toInt() : 0;
}

qint64 TDBorder::readvalueint64(const QString &fieldname)
{
    ResumeConnection();
    return cds ? cds->value(fieldname).toLongLong() : 0;
}

QString TDBorder::readvaluestring(const QString &fieldname)
{
    ResumeConnection();
    return cds ? cds->text(fieldname) : QString();
}

QString TDBorder::getorderid()
{
    return readvaluestring(QStringLiteral("OrderId"));
}

// Fills orderrec from the current row, column by column. A missing required column stops the read
// with error 3 and leaves the fields read so far in place, so the record is only complete when pp
// is true.
void TDBorder::readrecord()
{
    ResumeConnection();
    clearerror();
    cleardborder();
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return;
    }
    tdborderrec &r = orderrec;
    // For columns the table must have: a missing one ends the read. Columns that may be absent are
    // tested with has() or one of the flags instead.
    const auto field = [this](const char *name) {
        const int i = cds->fieldindex(QLatin1String(name));
        if (i < 0) {
            throw torderfailure(QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
        }
        return i;
    };
    const auto text = [this, &field](const char *name) { return cds->text(field(name)); };
    const auto has = [this](const char *name) { return cds->fieldindex(QLatin1String(name)) >= 0; };
    try {
        if (!cds->active()) {
            throw torderfailure(QStringLiteral("Cannot perform this operation on a closed dataset"));
        }
        r.AutoJobnum = static_cast<qint32>(
            static_cast<quint32>(cds->value(field("AutoJobnum")).toLongLong() & 0xFFFFFFFF));
        r.OrderId = text("OrderId");
        r.Accountno = text("AccountNo");
        // Written as UTF-8 in a UTF table, so read back the same way.
        r.Reference =
            UTFTable ? utf8text(cds->value(field("Reference")), QString(), QString()) : text("Reference");
        if (has("OrderStatus")) {
            r.OrderStatus = cds->value(QStringLiteral("OrderStatus")).toInt();
        }
        r.EnteredDate = text("EnteredDate");
        // A ten-character entered date is shorter than the twelve characters used in the order id,
        // so the full stamp is taken from there, just after the ten-character customer part.
        if (UseEnteredasOrderid && r.EnteredDate.size() == 10) {
            r.EnteredDate = r.OrderId.mid(10, 12);
        }
        if (Receiveddateinsql) {
            r.ReceivedDate = text("ReceivedDate");
        }
        // A copy loaded with few columns is read without its long texts instead of failing on
        // them. With seven columns Jobdata is read and TrackData is skipped, as that needs more
        // than seven.
        if (cds->fieldcount() > 6 && JobDatainSQL) {
            if (UTFTable) {
                // The error list is shared, so it is emptied before the decode and again after
                // reporting; otherwise notes from another field would be reported under this read.
                utffieldserrors.clear();
                r.Job_Data = utf8text(cds->value(field("Jobdata")), QStringLiteral("Jobdata"), r.getjobnum());
                for (const QString &line : utffieldserrors) {
                    if (QVLDataModule) {
                        QVLDataModule->reporterror(line);
                    }
                }
                utffieldserrors.clear();
            } else {
                r.Job_Data = text("Jobdata");
            }
        }
        if (cds->fieldcount() > 7 && TrackDatainSQL) {
            if (UTFTable) {
                utffieldserrors.clear();
                r.Track_Data =
                    utf8text(cds->value(field("TrackData")), QStringLiteral("TrackData"), r.getjobnum());
                for (const QString &line : utffieldserrors) {
                    if (QVLDataModule) {
                        QVLDataModule->reporterror(line);
                    }
                }
                utffieldserrors.clear();
            } else {
                r.Track_Data = text("TrackData");
            }
        }
        if (jobtrayinsql) {
            r.JobTray = text("JobTray").toUpper();
        }
        if (targetdaysinsql) {
            r.TargetDays = cds->value(field("TargetDays")).toInt();
        }
        if (supplierstatusinsql) {
            r.SupplierStatus = cds->value(field("SupplierStatus")).toInt();
        }
        if (totallistinsql) {
            const int i = field("TotalList");
            // A null total becomes 0 when converted, so ListisNull is what tells a price never
            // entered from a price of zero.
            ListisNull = cds->isnull(i);
            r.Totallist = cds->value(i).toDouble();
        } else {
            ListisNull = false;
        }
        if (totalnettinsql) {
            r.TotalNett = cds->value(field("TotalNett")).toDouble();
        }
        if (totalcostinsql) {
            r.Totalcost = cds->value(field("TotalCost")).toDouble();
        }
        if (totalpostinsql) {
            r.Totalpost = cds->value(field("TotalPost")).toDouble();
        }
        if (suppliercodeinsql) {
            r.Suppliercode = text("SupplierCode");
        }
        if (SupplierDeliveryinSQL) {
            r.SupplierDelivery = text("SupplierDelivery");
        }
        if (AttributesinSQL) {
            r.Attributes = text("Attributes");
        }
        if (VersioninSQL) {
            r.Version = text("Version");
        }
        if (LastActivityinSQL) {
            r.LastActivity = text("LastActivity");
        }
        if (FrameStatusinsql) {
            // Exactly "T" counts as set; null, empty or any other text reads as false. writefields
            // stores the matching "T" or "F".
            r.FrameStatus = text("FrameStatus") == QLatin1String("T");
        }
        if (StockPickedinSql) {
            r.StockPicked = text("StockPicked") == QLatin1String("T");
        }
        if (CancelledinSQL) {
            const int i = field("Cancelled");
            // A row cancelled without a date in this column may carry it in ReceivedDate, where
            // writefields puts it when there is no Cancelled column. For status 13 the date is
            // moved across, so the order does not also look received.
            if (cds->isnull(i)) {
                r.Cancelleddate.clear();
                if (r.OrderStatus == 13 && Receiveddateinsql) {
                    r.Cancelleddate = r.ReceivedDate;
                    r.ReceivedDate.clear();
                }
            } else {
                r.Cancelleddate = cds->text(i);
            }
        } else if (r.OrderStatus != 13) {
            // Without a Cancelled column the date has to be derived. Status 13 takes the received
            // date and clears it there; if that is empty too, the entered date stands in. Any
            // other status has no cancel date.
            r.Cancelleddate.clear();
        } else if (Receiveddateinsql && !r.ReceivedDate.isEmpty()) {
            r.Cancelleddate = r.ReceivedDate;
            r.ReceivedDate.clear();
        } else {
            r.Cancelleddate = r.EnteredDate;
        }
        if (CompletedinSQL) {
            r.CompletedDate = text("Completed");
            // Older or partly filled rows get their completion from the received date, cut to its
            // first ten characters; writefields applies the same rule before storing.
            if (r.CompletedDate.isEmpty() && Receiveddateinsql && !r.ReceivedDate.isEmpty()) {
                r.CompletedDate = r.ReceivedDate.left(10);
            }
        }
        r.ScrapDate.clear();
        // Cancelled serves two purposes. On an order with a version and a status other than 13 it
        // holds the scrap date: version "02", status 20 and a filled Cancelled column give a
        // ScrapDate and an empty Cancelleddate. writefields reverses this before storing.
        if (!r.Version.isEmpty() && !r.Cancelleddate.isEmpty() && r.OrderStatus != 13) {
            r.ScrapDate = r.Cancelleddate;
            r.Cancelleddate.clear();
        }
    } catch (const torderfailure &e) {
        seterror(3, e.message());
    }
}

// ---- Writing -------------------------------------------------------------------------------------------

void TDBorder::setjobnumcolumn()
{
    // orderrec keeps the low 32 bits whatever the column type, while the column receives the full
    // number when Jobnum64 is set. A refused value throws, so callers run this inside their try
    // block.
    orderrec.AutoJobnum = static_cast<qint32>(static_cast<quint32>(Nextjobno & 0xFFFFFFFF));
    const QVariant value = Jobnum64 ? QVariant(Nextjobno) : QVariant(orderrec.AutoJobnum);
    if (!cds->setvalue(QStringLiteral("AutoJobnum"), value)) {
        throw torderfailure(cds->lasterror());
    }
}

// Copies orderrec into the open row for all three writers; the first column that refuses its value
// throws. It also changes orderrec on the way (dates, attributes, frame flag, last activity), so
// the record afterwards reflects what was stored. Order matters where a later column depends on
// such a change.
void TDBorder::writefields(twriter writer, QStringList *errlist)
{
    tdborderrec &r = orderrec;
    const bool insert = writer == twriter::insert;
    const auto set = [this](const char *name, const QVariant &value) {
        if (!cds->setvalue(QLatin1String(name), value)) {
            throw torderfailure(cds->lasterror() + QStringLiteral(": ") + QLatin1String(name));
        }
    };
    const auto settext = [this, &set](const char *name, const QString &text) {
        set(name, UTFTable ? TextToUTF8Field(text) : text);
    };
    const auto flagtext = [](bool b) { return b ? QStringLiteral("T") : QStringLiteral("F"); };

    // Undoes the split made by readrecord: the scrap date goes back into the field that is stored
    // in Cancelled.
    if (!r.ScrapDate.isEmpty() && r.OrderStatus != 13 && !r.Version.isEmpty()) {
        r.Cancelleddate = r.ScrapDate;
    }
    // On insert the number is already in the row, put there from Nextjobno by setjobnumcolumn.
    if (!insert) {
        set("AutoJobnum", Jobnum64 ? QVariant(qint64(r.AutoJobnum)) : QVariant(r.AutoJobnum));
    }
    set("OrderId", r.OrderId);
    set("AccountNo", r.Accountno);
    if (UTFTable) {
        settext("Reference", r.Reference);
    } else {
        set("Reference", r.Reference);
    }
    // Compares with the status still held in the copy, so it has to run before OrderStatus is
    // overwritten below.
    if (!insert && LastActivityinSQL && cds->value(QStringLiteral("OrderStatus")).toInt() != r.OrderStatus) {
        r.LastActivity = stampnow();
    }
    if (!insert) {
        // With CheckReceived, a received order is stored as 99 while orderrec keeps its own
        // status. Status 20 with a received date is updated as 99; on insert the same order leaves
        // the status column unwritten.
        int status = r.OrderStatus;
        if (CheckReceived && status < 99 && !r.ReceivedDate.isEmpty()) {
            status = 99;
        }
        set("OrderStatus", status);
    } else if (!CheckReceived || r.OrderStatus > 98 || r.ReceivedDate.isEmpty()) {
        set("OrderStatus", r.OrderStatus);
    }
    // Some statuses leave a lasting mark in Attributes, which is written further down, so the mark
    // must be added first. Status 62 adds its mark only on a real update, not when fields are
    // merely loaded.
    if (!insert) {
        if (r.OrderStatus == 38) {
            AddAttribute(QLatin1Char('8'));
        } else if (r.OrderStatus == 47 || r.OrderStatus == 4) {
            AddAttribute(QLatin1Char('9'));
        } else if (r.OrderStatus == 62 && writer == twriter::update) {
            AddAttribute(QLatin1Char('p'));
        }
    }
    set("EnteredDate", r.EnteredDate);
    if (insert || Receiveddateinsql) {
        set("ReceivedDate", r.ReceivedDate);
    }

    if (!insert) {
        if (JobDatainSQL) {
            settext("Jobdata", r.Job_Data);
        }
        if (TrackDatainSQL) {
            settext("TrackData", r.Track_Data);
        }
    } else {
        // A text the table has no column for is lost; the caller's list says so.
        const bool room = cds->fieldcount() >= 8;
        // A copy of fewer than eight columns counts as having no room for either text, even if one
        // of the columns is present. The text then goes to the caller's list with the job number.
        const bool jobcolumn = room && cds->fieldindex(QStringLiteral("Jobdata")) >= 0;
        const bool trackcolumn = room && cds->fieldindex(QStringLiteral("TrackData")) >= 0;
        if (jobcolumn) {
            settext("Jobdata", r.Job_Data);
        } else if (!r.Job_Data.isEmpty() && errlist) {
            errlist->append(QStringLiteral("Error Job data lost:") + QString::number(Nextjobno) +
                            QLatin1Char(' ') + r.Job_Data);
        }
        if (trackcolumn) {
            settext("TrackData", r.Track_Data);
        } else if (!r.Track_Data.isEmpty() && errlist) {
            errlist->append(QStringLiteral("Error Track data lost:") + QString::number(Nextjobno) +
                            QLatin1Char(' ') + r.Track_Data);
        }
    }

    if (jobtrayinsql) {
        set("JobTray", r.JobTray);
    }
    if (targetdaysinsql) {
        set("TargetDays", r.TargetDays);
    }
    if (insert && !totalpostinsql && r.Totalpost != 0) {
        r.Totallist += r.Totalpost;
        r.TotalNett += r.Totalpost;
        r.Totalcost += r.Totalpost;
    }
    if (totallistinsql) {
        set("TotalList", r.Totallist);
    }
    if (totalnettinsql) {
        set("TotalNett", r.TotalNett);
    }
    if (totalcostinsql) {
        set("TotalCost", r.Totalcost);
    }
    if (totalpostinsql) {
        set("TotalPost", r.Totalpost);
    }
    if (suppliercodeinsql) {
        set("SupplierCode", r.Suppliercode);
    }
    if (supplierstatusinsql) {
        if (insert) {
            set("SupplierStatus", r.SupplierStatus);
        } else if (cds->value(QStringLiteral("SupplierStatus")).toInt() != r.SupplierStatus) {
            set("SupplierStatus", r.SupplierStatus);
            // A stamp already in the record, whether read with the row or set above for a changed
            // order status, is kept; only an empty one is filled.
            if (r.LastActivity.isEmpty()) {
                r.LastActivity = stampnow();
            }
        }
    }
    if (FrameStatusinsql) {
        // An existing order that reaches one of these statuses loses the frame flag in the record
        // as well as in the table. A new order keeps what the caller set.
        if (!insert && r.FrameStatus && framestatuscleared(r.OrderStatus)) {
            r.FrameStatus = false;
        }
        set("FrameStatus", flagtext(r.FrameStatus));
    }
    if (StockPickedinSql) {
        set("StockPicked", flagtext(r.StockPicked));
    }
    if (SupplierDeliveryinSQL) {
        set("SupplierDelivery", r.SupplierDelivery);
    }
    if (AttributesinSQL) {
        set("Attributes", r.Attributes);
    }
    // Without this column, the cancel date of a status 13 order is stored in ReceivedDate,
    // replacing the empty value written earlier. It must therefore come after that write;
    // readrecord moves the date back.
    if (CancelledinSQL) {
        set("Cancelled", r.Cancelleddate);
    } else if (r.OrderStatus == 13 && r.ReceivedDate.isEmpty() && !r.Cancelleddate.isEmpty() &&
               (insert || Receiveddateinsql)) {
        set("ReceivedDate", r.Cancelleddate);
    }
    if (VersioninSQL) {
        set("Version", r.Version);
    }
    if (CompletedinSQL) {
        if (r.CompletedDate.isEmpty() && !r.ReceivedDate.isEmpty()) {
            r.CompletedDate = r.ReceivedDate.left(10);
        }
        set("Completed", r.CompletedDate);
    }
    if (LastActivityinSQL) {
        // An update with no stamp leaves the stored one alone. An insert always gets a stamp,
        // while a plain load writes the field even when it is empty.
        if (writer == twriter::update) {
            if (!r.LastActivity.isEmpty()) {
                set("LastActivity", r.LastActivity);
            }
        } else {
            if (insert && r.LastActivity.isEmpty()) {
                r.LastActivity = stampnow();
            }
            set("LastActivity", r.LastActivity);
        }
    }
}

void TDBorder::loadfields(int &debugcode)
{
    Q_UNUSED(debugcode);
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return;
    }
    try {
        // Only sets the fields: neither edit() nor post() is called here, so opening and posting
        // the row is left to the caller.
        writefields(twriter::load, nullptr);
    } catch (const torderfailure &e) {
        seterror(5, e.message());
    }
}

void TDBorder::updaterecord()
{
    ResumeConnection();
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return;
    }
    clearerror();
    try {
        if (!cds->edit()) {
            throw torderfailure(cds->lasterror());
        }
        writefields(twriter::update, nullptr);
        if (!cds->post()) {
            throw torderfailure(cds->lasterror());
        }
        // At 0 each change goes to the server at once; during a batch it waits in the copy for a
        // later flush.
        if (flushcount == 0) {
            flush();
        }
    } catch (const torderfailure &e) {
        const QString message = e.message();
        // Drops the half-written edit, so the row shows its former values and the copy is no
        // longer in edit mode.
        cds->cancel();
        reporterror(QStringLiteral("Error:") + message + QStringLiteral("  0"));
        seterror(5, message);
        if (islostconnection(message) && sqlds) {
            // A copy with unsent changes is not closed: they go with the next flush.
            if (cds->changecount() == 0) {
                // Reopening over the new connection is possible here because nothing is waiting to
                // be sent and closing loses nothing.
                sqlds->closecds(*cds);
                sqlds->resetconnection();
                sqlds->opencds(*cds);
            } else {
                sqlds->resetconnection();
            }
        }
    }
}

// Removes the current row from the copy. Unlike updaterecord it does not call flush() itself, even
// with flushcount at 0.
void TDBorder::deleterecord()
{
    ResumeConnection();
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return;
    }
    clearerror();
    if (!cds->remove()) {
        seterror(9, cds->lasterror());
    }
}

// ---- Inserting -----------------------------------------------------------------------------------------

qint64 TDBorder::nextautonum(bool forcemaximum)
{
    // A search function, when set, decides alone; Nextjobno and the table's maximum below are then
    // not consulted.
    if (findnextautonum) {
        return findnextautonum(orderrec.Accountno, orderrec.Reference, forcemaximum);
    }
    qint64 next = Nextjobno;
    if (forcemaximum || next < 1) {
        tsourcedataset *q = sqlds ? (sqlds->AZeos ? sqlds->AZeos : sqlds->ASQL) : nullptr;
        if (q && q->connection() && q->connection()->connected()) {
            QSqlQuery max(q->connection()->database());
            // Numbers from 99999999 upwards are left out, so a row with such a number does not
            // push the sequence up to it.
            if (max.exec(
                    QStringLiteral("SELECT MAX(`AutoJobnum`) FROM `orders` WHERE `AutoJobnum` < 99999999")) &&
                max.next()) {
                // Never goes below the number already reached: with Nextjobno 500, a highest job
                // of 620 gives 621, while 450 leaves 500. An empty table yields null, read as 0,
                // and so suggests 1.
                next = std::max<qint64>(next, max.value(0).toLongLong() + 1);
            }
        }
        if (next < 1) {
            next = 1;
        }
    }
    return next;
}

// Gives a refused new row another number and refills it from orderrec. Setting insertdone to false
// makes addrecord's loop post once more; this method does not post itself.
void TDBorder::duplicatestep(bool &insertdone, QStringList &errlist)
{
    errlist << QStringLiteral("Duplicate found");
    // Not retried under a new number: insertdone keeps its value and addrecord's loop ends.
    if (duplicateprimary) {
        return;
    }
    try {
        insertdone = false;
        if (cds->state() == tdatasetstate::insert || cds->state() == tdatasetstate::edit) {
            cds->cancel();
        }
        if (!cds->insert()) {
            throw torderfailure(cds->lasterror());
        }
        clearerror();
        // The step doubles for every ten duplicates so that a crowded range is left quickly: a
        // count up to 10 steps by 1, 11 by 2, 25 by 4, and above 80 by 256. The data module
        // receives the step, and addrecord sets it back to 1 at the end.
        int inc = 1;
        for (int step = 10, value = 2; step <= 80; step += 10, value *= 2) {
            if (duplicatecount > step) {
                inc = value;
            }
        }
        if (QVLDataModule) {
            QVLDataModule->NextNuminc = inc;
        }
        errlist << inttostrpad6(duplicatecount) + inttostrpad6(inc);
        // On the second duplicate the sequence is evidently behind the table, so the maximum is
        // asked for. The owner's record is saved and put back in case the search changes it, and
        // the row is opened afresh afterwards.
        if (duplicatecount == 2) {
            TDBorder *owner = QVLDataModule && QVLDataModule->DBOrder ? QVLDataModule->DBOrder.get() : this;
            const tdborderrec kept = owner->orderrec;
            Nextjobno = nextautonum(true);
            cds->cancel();
            if (!cds->insert()) {
                throw torderfailure(cds->lasterror());
            }
            clearerror();
            owner->orderrec = kept;
        } else {
            Nextjobno = nextautonum(false);
        }
        errlist << QStringLiteral("Nexjobno=") + QString::number(Nextjobno);
        setjobnumcolumn();
        errlist << QStringLiteral("Repeat:") + QString::number(Nextjobno);
        duplicatefound = false;
        duplicateprimary = false;
        // The new row is empty after cancel and insert, so every field is written again, not just
        // the number.
        writefields(twriter::insert, &errlist);
    } catch (const torderfailure &e) {
        errlist << QStringLiteral("Handle duplicate:") + e.message();
        // insertdone is already false here, so addrecord posts once more and the result of that
        // post decides.
        duplicatefound = false;
        duplicateprimary = false;
    }
}

// Adds orderrec as a new row: choose a number, open the row, fill it, then post until it is
// accepted or given up. Ends with error 4 when the row cannot be written or posted; a failed send
// is reported by flush().
void TDBorder::addrecord(QStringList *errlist)
{
    ResumeConnection();
    QStringList ownlist;
    QStringList &errors = errlist ? *errlist : ownlist;
    clearerror();
    ClearDuplicatecount();
    int retries = 0;
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        errors << QStringLiteral("10");
        return;
    }
    // Kept to notice whether the work below replaces the selection the copy was loaded with.
    const QString remembered = sqlds ? sqlds->Lastsql : QString();
    if (KeepJobNo && orderrec.AutoJobnum > 0) {
        errors << QStringLiteral("Retain Job No:") + orderrec.getjobnum() + QLatin1Char(' ') +
                      orderrec.Accountno + QLatin1Char(' ') + orderrec.Reference;
        Nextjobno = orderrec.AutoJobnum;
    } else {
        Nextjobno = nextautonum(false);
        errors << QStringLiteral("Job:") + QString::number(Nextjobno);
    }
    // A closed copy cannot take a new row, so it is opened once and the insert repeated; the state
    // check below catches a second failure.
    if (!cds->insert() && !cds->active() && sqlds) {
        sqlds->opencds(*cds);
        cds->insert();
    }
    // Holds for one insert only, so the next order does not reuse this job number.
    KeepJobNo = false;
    try {
        if (cds->state() != tdatasetstate::insert) {
            throw torderfailure(cds->lasterror().isEmpty() ? QStringLiteral("Dataset not in insert mode")
                                                           : cds->lasterror());
        }
        setjobnumcolumn();
        writefields(twriter::insert, &errors);
    } catch (const torderfailure &e) {
        // The row cannot be written at all: nothing is posted.
        log(QStringLiteral("Error:") + e.message() + QStringLiteral("   ") + booltext(cds->active()));
        cds->cancel();
        seterror(4, e.message());
        for (const QString &line : errors) {
            log(line);
        }
        return;
    }
    // Advanced before the post, so a retry starts from the next number: if 500 is refused as
    // taken, 501 is tried.
    ++Nextjobno;

    bool insertdone = true;
    do {
        insertdone = true;
        if (cds->post()) {
            if (flushcount == 0) {
                flush();
            }
            // A row the copy accepted can still turn out to be a duplicate when it is sent;
            // duplicatefound signals this and the row is built again.
            if (duplicatefound) {
                duplicatestep(insertdone, errors);
            }
        } else {
            const QString message = cds->lasterror();
            bool handled = false;
            if (message == QLatin1String("Key violation.") && AutoJobnumisunique) {
                ++retries;
                // Two clashes in the copy are answered with a new number; the third is treated
                // like any other failure and ends with error 4. Without AutoJobnumisunique even
                // the first one does.
                if (retries < 3) {
                    duplicatefound = true;
                    duplicatestep(insertdone, errors);
                    handled = true;
                }
            }
            if (!handled) {
                log(QStringLiteral("Error:") + message + QStringLiteral("   ") + booltext(cds->active()));
                seterror(4, message);
                cds->cancel();
            }
        }
        for (const QString &line : errors) {
            log(line);
        }
        // The lines are in the log now; emptying the list keeps another round from logging them
        // twice.
        errors.clear();
    } while (!insertdone);

    if (QVLDataModule) {
        QVLDataModule->NextNuminc = 1;
    }
    // If finding a number or reopening changed the current statement, the one from before the
    // insert is run again to bring back the caller's selection.
    if (sqlds && sqlds->Lastsql != remembered) {
        log(QStringLiteral("SQL difference:") + sqlds->Lastsql + QStringLiteral("   ") + remembered);
        if (QVLDataModule) {
            QVLDataModule->RunSQLRequest(remembered);
        }
    }
}

// ---- Sending -------------------------------------------------------------------------------------------

bool TDBorder::applypending(QString &message, int &failures)
{
    // Success depends on the count of failed rows alone; the message is fetched straight after,
    // while it still belongs to this attempt.
    failures = cds->applyupdates(-1);
    message = cds->lasterror();
    return failures == 0;
}

// Ends any open edit first, then discards the changes not yet sent. flush() does not use this.
void TDBorder::cancelpending()
{
    cds->cancel();
    cds->cancelupdates();
}

bool TDBorder::flush()
{
    if (!cds) {
        seterror(10, QStringLiteral("No client dataset"));
        return false;
    }
    bool result = true;
    // The error is recorded but the method goes on, so pending changes are still offered to the
    // server; the result stays false even if they are accepted.
    if (!cds->canmodify()) {
        reporterror(QStringLiteral("Cannot modify"));
        seterror(11, QString());
        result = false;
    }
    const bool zeos = sqlds && sqlds->IsZeos();
    // With flushcount 10, ten waiting changes stay in the copy and the eleventh lets all of them
    // go. A Zeos connection ignores this limit.
    if (!zeos && cds->changecount() <= flushcount) {
        return result;
    }
    if (cds->changecount() == 0) {
        return result;
    }
    QString message;
    int failures = 0;
    if (applypending(message, failures)) {
        return result;
    }
    if (islostconnection(message)) {
        // The server went away: the changes stay in the copy and are sent once more over a new
        // connection; only when that fails too are they reported as not sent (and still kept).
        reporterror(QStringLiteral("dborder flush error:") + message);
        setgoneaway(true);
        // The second attempt runs only over a renewed connection and overwrites message, so the
        // error below gives the latest reason.
        if (sqlds && sqlds->resetconnection() && applypending(message, failures)) {
            return result;
        }
        seterror(11, message);
        return false;
    }
    reporterror(QStringLiteral("Apply update error:") + QString::number(failures));
    // Here the server answered but refused rows, so sending again would not help. When this is the
    // data module's own order dataset, the module also cancels the refused updates.
    cds->cancel();
    if (QVLDataModule && QVLDataModule->cdsQuarendel.get() == cds) {
        QVLDataModule->cancelrefusedorderupdates();
    }
    seterror(11, message);
    return false;
}

// Ends a batch: sends whatever is waiting and returns true only if that worked and no write was
// refused since the last reset. flushcount stays at 0, so later changes are sent one by one again.
bool TDBorder::forceflush()
{
    flushcount = 0;
    const bool refused = fwriterefused;
    fwriterefused = false;
    const bool sent = flush();
    if (refused) {
        reporterror(QStringLiteral("A write was refused since the last flush"));
        // A failure of the flush itself keeps its own, more precise message.
        if (pp) {
            seterror(11, QStringLiteral("A write was refused since the last flush"));
        }
        return false;
    }
    return sent;
}

// Begins a batch: with a count above 0, updaterecord and addrecord stop sending after each row.
// Finish with forceflush(), which sends the rest and reports refused writes.
void TDBorder::startbatch(int count)
{
    fwriterefused = false;
    flushcount = count;
}

void TDBorder::x_refresh()
{
    flush();
    // Refreshing is skipped while changes are still waiting, held back by a batch or a failed
    // send, so that reloaded rows do not replace them.
    if (cds && cds->changecount() == 0) {
        cds->refresh();
    }
}

// ---- Column script -------------------------------------------------------------------------------------

void TDBorder::MakeNewfieldSQL(const QString &folder, QString &filename)
{
    QStringList script;
    // A backquote in the database name is doubled, so the name stays a single quoted identifier.
    script << QStringLiteral("USE `") + QString(databasename).replace(QLatin1Char('`'), QLatin1String("``")) +
                  QStringLiteral("`;");
    for (const auto &f : newfields) {
        // Judged by the columns of the loaded copy, so it should hold a full selection of the
        // table; a narrower one makes existing columns look missing. Without a copy every column
        // is scripted.
        if (cds && cds->fieldindex(QLatin1String(f.name)) >= 0) {
            continue;
        }
        script << QStringLiteral("ALTER TABLE `orders` ADD `") + QLatin1String(f.name) +
                      QStringLiteral("` ") + QLatin1String(f.type) + QLatin1Char(';');
    }
    // An empty name is replaced by the default and handed back to the caller through the
    // reference.
    if (filename.isEmpty()) {
        filename = addpathdelimiter(folder) + QStringLiteral("Orders_Newfields.SQL");
    }
    savelisttofile(script, filename);
    if (showmessage) {
        showmessage(filename);
    }
    // The script is not just saved: the data module is also asked to run it, after the file is
    // written and the user has been shown its name.
    if (QVLDataModule) {
        QVLDataModule->ExecSQLRequest(script.join(QLatin1Char('\n')), true);
    }
}
