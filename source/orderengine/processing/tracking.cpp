// Tracking files: the laboratory's progress lines for a customer's orders. UpdateTracking matches each
// line with an order of the account and updates its status, received date and tracking text;
// TrkToEnteredList turns a tracking file into the jobs-entered list; CancelOrder cancels one order.
// Two laboratories' own layouts are converted to the main layout first.

#include "orderengine/processing/tracking.h"

#include "orderengine/engine/qvldatadefn.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/tables/connectionguard.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlorder.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/exports/jobslist.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/clock.h"

#include <QFile>
#include <QHash>
#include <QMap>

#include <optional>

namespace
{

const QChar comma = QLatin1Char(',');

bool alldigits(const QString &s)
{
    for (const QChar c : s) {
        if (!c.isDigit())
            return false;
    }
    return !s.isEmpty();
}

// The tracking folder's file: <files folder>tracking/<name><extension>. Empty for a name that would
// reach another folder (a separator) or hold a control character: an account is never a path.
QString trackingfile(const QString &filesfolder, const QString &name, const QString &extension)
{
    if (name.isEmpty())
        return {};
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127)
            return {};
    }
    return addpathdelimiter(filesfolder) + QStringLiteral("tracking/") + name + extension;
}

// True when no line holds a TAB: the file is in the main layout already (converted by an earlier run
// that could not store its changes, or written so by the laboratory).
bool mainlayout(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\t')))
            return false;
    }
    return true;
}

QString ddmmyyyy(const QDateTime &d)
{
    return d.toString(QStringLiteral("ddMMyyyy"));
}

// The time field: the text without ":", or the current time when that is not six characters.
QString trackingtime(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(':'));
    return t.size() == 6 ? t : platform::clock().now().toString(QStringLiteral("HHmmss"));
}

QStringList converted(const QString &f0, const QString &f1, const QString &f2, const QString &f3,
                      const QString &f4, const QString &f5, const QString &f6)
{
    return {f0, f1, f2, f3, f4, f5, f6, QStringLiteral("N"), QStringLiteral("N")};
}

// The main layout's line: fields joined by the "," the readers split at.
QString joinfields(const QStringList &fields)
{
    QString line;
    for (const QString &f : fields)
        adddelimfield(line, f, comma);
    return line;
}

} // namespace

QString trackdatetoyymmdd(const QString &date)
{
    auto pick = [&date](int a, int b, int c) {
        return date.mid(a - 1, 2) + date.mid(b - 1, 2) + date.mid(c - 1, 2);
    };
    switch (date.size()) {
    case 6: // DDMMYY
        return pick(5, 3, 1);
    case 8: // DDMMYYYY as the converted layouts write it, else DD/MM/YY
        return alldigits(date) ? pick(7, 3, 1) : pick(7, 4, 1);
    default: // DD/MM/YYYY
        return pick(9, 4, 1);
    }
}

tTrackreference splittrackreference(const QString &R)
{
    tTrackreference r;
    int at = int(R.indexOf(QLatin1Char(';')));
    if (at < 0)
        at = int(R.indexOf(QLatin1Char('-')));
    if (at < 0) {
        const int blank = int(R.indexOf(QLatin1Char(' ')));
        if (blank >= 0 && blank < R.size() - 1)
            at = blank;
    }
    if (at >= 0) {
        r.M = R.left(at);
        r.S = R.mid(at + 1);
    } else {
        r.M = R;
    }
    const int dash = int(r.M.indexOf(QLatin1Char('-')));
    if (r.M.size() > 6 && isnumberstr(r.M.left(6)) && !r.M.at(6).isDigit()) {
        r.S = r.M.mid(6) + QLatin1Char(' ') + r.S;
        r.M = r.M.left(6);
    } else if (dash >= 4 && isnumberstr(r.M.left(dash)) && dash + 1 < r.M.size() &&
               !r.M.at(dash + 1).isDigit()) {
        r.S = r.M.mid(dash + 1) + QLatin1Char(' ') + r.S;
        r.M = r.M.left(dash);
    } else {
        r.N2 = dash >= 0 ? strtointsafe(r.M.left(dash)) : 0;
    }
    r.N1 = strtointsafe(r.M);
    return r;
}

int matchtrackreference(const QString &R, const QStringList &referencelines, QStringList &worklog)
{
    // The exact reference first.
    for (int i = 0; i < referencelines.size(); ++i) {
        if (referencelines.at(i).section(QLatin1Char(';'), 0, 0).compare(R, Qt::CaseInsensitive) == 0)
            return i;
    }
    const tTrackreference p = splittrackreference(R);
    auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    std::optional<QString> lastmatched;
    auto same2 = [&](const QString &a, const QString &b) {
        if (same(a, b))
            return true;
        if (lastmatched && same(a, *lastmatched))
            return false;
        return isnumberstr(a) && isnumberstr(b) && strtointsafe(a) == strtointsafe(b);
    };
    int strong = -1, reference = -1, byn1 = -1, byn2 = -1;
    const QString blank(QLatin1Char(' '));
    for (int i = 0; i < referencelines.size() && strong < 0; ++i) {
        const QStringList f = referencelines.at(i).split(QLatin1Char(';'));
        const QString F0 = f.value(0);
        const QString F1 = f.value(1);
        if (same(R, F0)) {
            worklog << QStringLiteral("0 ") + R + blank + F0;
            strong = i;
        } else if (same(p.M, F0) && same(p.S, F1)) {
            worklog << QStringLiteral("1 ") + p.M + blank + F0 + blank + p.S + blank + F1;
            strong = i;
        } else if (same(p.S, F0) && same(p.M, F1)) {
            worklog << QStringLiteral("2 ") + p.S + blank + F0 + blank + p.M + blank + F1;
            strong = i;
        }
        if (strong >= 0)
            break;
        if (same2(p.M, F0)) {
            worklog << QStringLiteral("3 ") + p.M + blank + F0;
            reference = i;
            lastmatched = F0;
        } else if (same2(p.S, F0)) {
            worklog << QStringLiteral("4 ") + p.S + blank + F0;
            reference = i;
            lastmatched = F0;
        }
        const int jobnum = strtointsafe(F1);
        if (p.N1 != 0 && jobnum == p.N1)
            byn1 = i;
        if (p.N2 != 0 && jobnum == p.N2 && byn1 < 1 && byn2 < 1)
            byn2 = i;
    }
    for (int m : {strong, reference, byn1, byn2}) {
        if (m >= 0)
            return m;
    }
    return -1;
}

bool tQVLDatadefn::converttracking(const QString &filename, const QString &account)
{
    const QString labname = Usersessiondata ? Usersessiondata->Labname : QString();
    const bool omega = labname.contains(QLatin1String("Omega"), Qt::CaseInsensitive);
    const bool rhein = !omega && labname.contains(QLatin1String("Rhein"), Qt::CaseInsensitive);
    if (!omega && !rhein) {
        addsessionlog(QStringLiteral("Tracking file = ") + filename);
        return true;
    }
    QStringList in;
    loadlistfromfile(in, filename);
    if (lastfileerror == 0 && !in.isEmpty() && mainlayout(in)) {
        addsessionlog(QStringLiteral("Tracking file = ") + filename);
        return true;
    }
    QStringList out;
    const QDateTime now = platform::clock().now();
    // Field 7 and 8 of the first layout: a date after one leading character, YYYYMMDD.
    auto omegadate = [&now](const QString &field) {
        const QString d = field.mid(1);
        if (d.size() == 8) {
            const QDateTime t(QDate::fromString(d, QStringLiteral("yyyyMMdd")), QTime(0, 0));
            return t.isValid() ? t : yymmddtodate(d);
        }
        return now;
    };
    for (qsizetype i = rhein ? 2 : 0; i < in.size(); ++i) {
        const QStringList f = in.at(i).split(QLatin1Char('\t'));
        if (omega) {
            // The lines of the account being updated, whoever is logged in.
            if (f.size() < 4 || f.at(3) != account)
                continue;
            const QString s = f.value(6).left(1);
            QString status = s.isEmpty() ? QStringLiteral("P") : s;
            if (s == QLatin1String("S"))
                status = QStringLiteral("Z");
            else if (s == QLatin1String("X"))
                status = QStringLiteral("!");
            out << joinfields(converted(f.value(4), f.value(1), status, ddmmyyyy(omegadate(f.value(7))),
                                        TJobslistobj::findstatusmess(strtointsafe(f.value(2))),
                                        omegadate(f.value(8)).toString(QStringLiteral("ddMMyy")),
                                        trackingtime(f.value(9))));
        } else {
            if (f.size() < 8)
                continue;
            const QString state = f.at(4);
            QString status = QStringLiteral("P");
            if (state == QLatin1String("Order shipped"))
                status = QStringLiteral("Z");
            else if (state == QLatin1String("Order cancelled"))
                status = QStringLiteral("!");
            const QString d = f.at(7);
            const QDate date(d.mid(0, 4).toInt(), d.mid(5, 2).toInt(), d.mid(8, 2).toInt());
            const QString dstr = date.isValid() ? date.toString(QStringLiteral("ddMMyyyy")) : ddmmyyyy(now);
            out << joinfields(converted(f.at(3), f.at(1), status, dstr, state, dstr, trackingtime(f.at(6))));
        }
    }
    const QString which = omega ? QStringLiteral("Omega") : QStringLiteral("Rhein");
    if (out.isEmpty()) {
        addsessionlog(QStringLiteral("Failed to convert ") + which + QStringLiteral(" track = ") + filename);
        return false;
    }
    savelisttofile(out, filename);
    if (lastfileerror != 0) {
        addsessionlog(QStringLiteral("Failed to convert ") + which + QStringLiteral(" track = ") + filename +
                      QStringLiteral(" (cannot write, error ") + QString::number(lastfileerror) +
                      QLatin1Char(')'));
        return false;
    }
    addsessionlog(which + QStringLiteral(" tracking file = ") + filename);
    return true;
}

void tQVLDatadefn::UpdateTracking(const QString &Account)
{
    UpdateTracking(Account, Account);
}

void tQVLDatadefn::UpdateTracking(const QString &Account, const QString &TrackName)
{
    addsessionlog(QStringLiteral("Find list of jobs"));
    const QString name = TrackName.trimmed().isEmpty() ? Account : TrackName.trimmed();
    const QString folder = dataobj ? dataobj->filesfolder : m_filesfolder;
    const QString trkname = trackingfile(folder, name, QStringLiteral(".TRK"));
    if (trkname.isEmpty()) {
        addsessionlog(QStringLiteral("Invalid tracking name ") + name);
        return;
    }
    if (!QFile::exists(trkname))
        return;
    TQVLDataModule *dm = QVLDataModule;
    if (!dm) {
        addsessionlog(QStringLiteral("Tracking file kept, no database: ") + trkname);
        return;
    }
    // A connection this run restores is dropped again at the end; one the caller had open stays, with
    // the orders object the caller may hold.
    tconnectionguard guard(*dm);
    if (!dm->dbconnected() || !dm->DBOrder) {
        // Nothing can be matched: the file stays for the next run.
        addsessionlog(QStringLiteral("Tracking file kept, no database: ") + trkname);
        return;
    }
    TDBorder &orders = *dm->DBOrder;
    dm->Readfirstjob(Account, -1);
    if (!dm->dbconnected()) {
        // The account's orders could not be read: every line would count as not found.
        addsessionlog(QStringLiteral("Tracking file kept, no database: ") + trkname);
        return;
    }
    QStringList referencelines;
    orders.findlistofreferencesforaccount(Account, referencelines);
    QHash<QString, int> enteredjobs;
    if (JobsEnteredlist) {
        for (int i = 0; i < JobsEnteredlist->itemsinlist(); ++i) {
            JobsEnteredlist->DecodeItem(i);
            enteredjobs.insert(JobsEnteredlist->anum.trimmed(), i);
        }
    }

    if (!converttracking(trkname, Account)) {
        // Raw lines of another layout match nothing: the file stays as the laboratory sent it.
        addsessionlog(QStringLiteral("Tracking file kept, not converted: ") + trkname);
        return;
    }
    QStringList lines;
    loadlistfromfile(lines, trkname);
    // The laboratory's queries are read with the tracking lines; the ".err" file is removed with the
    // tracking file once they are stored, so a query is applied once.
    const QString errname = trackingfile(folder, name, QStringLiteral(".err"));
    if (QFile::exists(errname)) {
        QStringList queries;
        loadlistfromfile(queries, errname);
        const QString query = getmess(QStringLiteral("Query"));
        for (const QString &q : queries) {
            QStringList item;
            delimitedtolist(comma, q, item);
            if (item.size() < 3)
                continue;
            lines << joinfields({item.at(0), QString(), QStringLiteral("0"), item.at(1), query, item.at(1),
                                 item.at(2), QStringLiteral("N"), QStringLiteral("N")});
        }
    }
    // The run is judged by its own batch: a lost connection or a refused write an earlier run saw is
    // no failure of this one.
    orders.startbatch(100);
    addsessionlog(QString::number(lines.size()) + QStringLiteral(" records in tracking"));

    QStringList worklog, notfound;
    const QString blank(QLatin1Char(' '));
    for (const QString &line : lines) {
        const QStringList f = line.split(comma);
        if (f.size() <= 3)
            continue;
        worklog << blank << line;
        const int k = matchtrackreference(f.at(0), referencelines, worklog);
        if (k < 0) {
            notfound << line;
            continue;
        }
        const QStringList ref = referencelines.at(k).split(QLatin1Char(';'));
        worklog << referencelines.at(k) + blank + line;
        const QString received = trackdatetoyymmdd(f.at(3));
        const QString id = Account.toUpper().leftJustified(10, QLatin1Char(' '), true) +
                           (orders.UseEnteredasOrderid ? ref.value(2) : ref.value(0).toUpper());
        bool found = orders.findrecord(id);
        if (found) {
            orders.readrecord();
            if (orders.orderrec.OrderId.trimmed() != id.trimmed()) {
                addsessionlog(QStringLiteral("Incorrect orderid found ") + id + QStringLiteral("  ") +
                              orders.orderrec.OrderId + QStringLiteral(" AutoJobno: ") +
                              orders.orderrec.getjobnum());
                found = false;
            }
        } else {
            addsessionlog(QStringLiteral("Not found ") + id);
        }
        if (!found) {
            notfound << line;
            continue;
        }
        tdborderrec &r = orders.orderrec;
        worklog << r.getjobnum() + blank + id;
        int status;
        if (f.at(2) == QLatin1String("Z"))
            status = 99;
        else if (f.at(2) == QLatin1String("!") ||
                 f.value(4).contains(QLatin1String("CANCELLED"), Qt::CaseInsensitive))
            status = 13;
        else if (f.at(2) == QLatin1String("?"))
            status = 14;
        else
            status = (r.OrderStatus == 0 || r.OrderStatus == 99) ? 1 : r.OrderStatus;
        bool changed = false;
        if (status != r.OrderStatus) {
            r.OrderStatus = status;
            worklog << QStringLiteral("A");
            changed = true;
        }
        if (line != r.Track_Data) {
            r.Track_Data = line;
            worklog << QStringLiteral("B");
            changed = true;
        }
        if (received != r.ReceivedDate) {
            r.ReceivedDate = received;
            worklog << QStringLiteral("C");
            changed = true;
        }
        if (!changed)
            continue;
        worklog << QStringLiteral("Update record ") + r.OrderId + blank + QString::number(r.OrderStatus) +
                       blank + r.ReceivedDate + blank + r.Track_Data;
        orders.updaterecord();
        const auto item = enteredjobs.constFind(r.getjobnum());
        if (JobsEnteredlist && item != enteredjobs.constEnd()) {
            JobsEnteredlist->DecodeItem(*item);
            JobsEnteredlist->astatus = QString::number(r.OrderStatus);
            JobsEnteredlist->areceived = r.ReceivedDate;
            JobsEnteredlist->encodeitem(*item);
        }
    }
    addsessionloglist(worklog);
    // Every change of the batch reached the table, also over a connection made again on the way.
    const bool stored = orders.forceflush();
    if (!stored) {
        // The tracking file (and the queries) stay, so the next run applies them again.
        addsessionlog(QStringLiteral("Tracking file kept, the orders were not updated: ") + trkname);
        return;
    }
    const QString nftname = trackingfile(folder, name, QStringLiteral(".NFT"));
    QFile::remove(nftname);
    if (!notfound.isEmpty())
        savelisttofile(notfound, nftname);
    QFile::remove(trkname);
    QFile::remove(errname);
}

void tQVLDatadefn::CancelOrder(const QString &aAccount, const QString &aReference)
{
    if (aReference.trimmed().isEmpty())
        return;
    TQVLDataModule *dm = QVLDataModule;
    if (!dm)
        return;
    dm->RestoreConnection();
    if (!dm->dbconnected() || !dm->DBOrder)
        return;
    const QString id = padorderid(aAccount, aReference, false);
    dm->Readjob(id, QStringLiteral("Cancel"));
    TDBorder &orders = *dm->DBOrder;
    if (!orders.findrecord(id))
        return;
    orders.readrecord();
    orders.orderrec.OrderStatus = 13;
    orders.updaterecord();
    orders.flush();
}

void tQVLDatadefn::TrkToEnteredList(const QString &Account)
{
    const QString folder = dataobj ? dataobj->filesfolder : m_filesfolder;
    const QString trkname = trackingfile(folder, Account, QStringLiteral(".TRK"));
    if (!JobsEnteredlist || trkname.isEmpty() || !QFile::exists(trkname))
        return;
    QStringList lines;
    loadlistfromfile(lines, trkname);
    TJobslistobj &list = *JobsEnteredlist;
    list.clearlist();
    for (const QString &line : lines) {
        const QStringList f = line.split(comma);
        // A line without the received date is no progress line.
        if (f.size() < 6 || f.at(2).isEmpty())
            continue;
        const QString code = f.at(2).toUpper();
        const int status = code.startsWith(QLatin1Char('A')) ? 0 : code.startsWith(QLatin1Char('Z')) ? 99 : 1;
        QString reference = f.at(0);
        if (reference.startsWith(QLatin1String("S000")))
            reference.remove(0, 4);
        list.addtolist(0, reference, trackdatetoyymmdd(f.at(3)), trackdatetoyymmdd(f.at(5)), Account, f.at(1),
                       QString(), status, 0, 0, 0, QString(), QString(), QString());
    }
    list.DisplayList = list.jobslist;
}
