/*
 * Keeps a list of jobs in memory as one text row per job, either split by semicolons or laid out
 * in fixed columns, as delimited() decides. addtolist builds the rows, DecodeItem spreads one over
 * the member fields and encodeitem packs those fields back, so the three must agree on the layout.
 * FindInFields copies matching rows into DisplayList and SortJobsListByField orders that copy, so
 * a filter has to run before the sort. While adding, addtolist also notes jobs past their keeping
 * time, and removeoldjobs later uses those notes to decide whether to delete from the database.
 */
#include "orderengine/exports/jobslist.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvldataset.h"
#include "platform/clock.h"

#include <QCollator>

#include <algorithm>

namespace
{

// The name is kept untranslated; the look-ups in both directions pass it through translatetext.
struct statusname {
    int number;
    const char *name;
};

// The laboratory's production statuses; numbers missing here have no name.
const statusname statusnames[] = {
    {-3, "EDI Queue"},
    {-2, "Wait Queue"},
    {-1, "On Hold"},
    {0, "Entered"},
    {1, "In Production"},
    {2, "Customer Services"},
    {3, "Acknowledged"},
    {4, "Calculated"},
    {5, "Add to Supplier Queue"},
    {6, "Sent to Supplier"},
    {7, "Received from Supplier"},
    {8, "At Supplier"},
    {9, "Sent for Coating"},
    {10, "Failed At Supplier"},
    {11, "Supplier Inbox"},
    {12, "Left Supplier"},
    {13, "Cancelled"},
    {14, "Failed"},
    {15, "Auth."},
    {16, "Hotel"},
    {17, "Checkout"},
    {18, "Not Picked"},
    {19, "Wait for Sending"},
    {20, "Wait for component"},
    {21, "Start Production"},
    {24, "Stockroom"},
    {25, "No stock-lenses"},
    {26, "No stock-frame"},
    {27, "Stock lenses received"},
    {28, "Lenses received"},
    {29, "Frame received"},
    {31, "Picked"},
    {32, "S/F Picked"},
    {33, "Lens Picked"},
    {34, "Frame Picked"},
    {35, "Traced"},
    {36, "Frame repair"},
    {37, "Stamping"},
    {38, "Paused"},
    {41, "In Surfacing"},
    {42, "Surf. QC Pass"},
    {43, "Surf. QC Fail"},
    {44, "Surf-Blocked"},
    {47, "Surf-Generator"},
    {48, "Smoothing"},
    {49, "Polish"},
    {50, "Engrave"},
    {51, "In Glazing"},
    {52, "Marking up"},
    {54, "Glaze-Blocked"},
    {57, "Glaze-Edged"},
    {59, "Glaze-Assembly"},
    {60, "Glazed"},
    {61, "Order Lenses"},
    {62, "Order Frames"},
    {63, "Frame Wait-Patient"},
    {64, "Lenses Returned"},
    {65, "Tinting"},
    {67, "Coating"},
    {68, "Off site Glazing"},
    {71, "QC"},
    {72, "QC - Query"},
    {73, "QC - Fail"},
    {77, "QC - Pass"},
    {78, "Return to Supplier"},
    {80, "Coat Preparation"},
    {81, "Hard Coat"},
    {82, "AR Coat"},
    {85, "Strip Coat"},
    {87, "Accounts"},
    {88, "Price check"},
    {89, "End Production"},
    {91, "Wait for next delivery"},
    {95, "Non-tol"},
    {98, "Part Sent"},
    {99, "Sent"},
    {100, "Shipped"},
    {103, "Packed"},
    {120, "Invoiced(I)"},
    {121, "Invoiced"},
};

// Fixed columns (start counted from 0, length) of the search fields 0-7 and the sort fields 0-6.
struct column {
    int start;
    int length;
};
// Entry 0 spans the row and the rest repeat sortcolumns, so search field n is sort field n - 1:
// the reference at column 6 is search field 2 but sort field 1.
const column searchcolumns[] = {{0, 103}, {0, 6}, {6, 30}, {36, 6}, {42, 10}, {52, 10}, {62, 10}, {72, 30}};
const column sortcolumns[] = {{0, 6}, {6, 30}, {36, 6}, {42, 10}, {52, 10}, {62, 10}, {72, 30}};

// The sort column and direction every job list shares.
column sortcolumn = {0, 6};
bool sortascending = true;

// Upper-cased, padded with blanks or cut to the width.
QString fitupper(const QString &text, int width)
{
    // Upper-casing comes before the cut because it can lengthen a text, as when ß becomes SS.
    return text.toUpper().left(width).leftJustified(width, QLatin1Char(' '));
}

// Pads but never cuts, so a value wider than its column would push all later columns to the right.
QString padonly(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

} // namespace

TJobslistobj::TJobslistobj() = default;

// Rows carry no mark of their layout, so delimited() and usetray must give the same answer when a
// row is read as when it was added here.
void TJobslistobj::addtolist(qint64 pnum, const QString &prefer, const QString &pentered,
                             const QString &preceived, const QString &pcusno, const QString &plabref,
                             const QString &ptray, int pstatus, int ptarget, double ptotlist, double ptotnett,
                             const QString &pAttributes, const QString &ascrap, const QString &aversion)
{
    Q_UNUSED(ptotlist);
    Q_UNUSED(ptotnett);
    Q_UNUSED(ascrap);
    Q_UNUSED(aversion);

    const QDateTime now = platform::clock().now();
    const QDateTime entered = yymmddtodate(pentered.left(6));
    // Jobs with a negative status are never marked as old, and a setting of 10 days or fewer turns
    // the marking off. With 30, a job entered 40 days ago is marked. A marked job still goes into
    // jobslist below.
    if (pstatus >= 0 && ActDaystodelete > 10 && entered < now.addDays(-ActDaystodelete)) {
        oldjobslist.append(fitupper(pcusno, 10) + fitupper(UseEntereddateMode ? pentered : prefer, 30));
        const int num = static_cast<int>(pnum);
        // Zero means that no job is marked yet. Marking jobs 120, 90 and 150 in turn leaves
        // minjobnum at 90 and deletebeforejobnum at 150.
        if (minjobnum == 0 || minjobnum > num) {
            minjobnum = num;
        }
        if (deletebeforejobnum < num) {
            deletebeforejobnum = num;
        }
    }

    QString item;
    if (delimited()) {
        const QChar d = QLatin1Char(';');
        // The order of these ten fields is the index order that DecodeItem reads and encodeitem
        // writes; the attributes come last and are read back as asupplierstatus.
        adddelimfield(item, QString::number(pnum), d);
        adddelimfield(item, pentered, d);
        adddelimfield(item, prefer, d);
        adddelimfield(item, QString::number(pstatus), d);
        adddelimfield(item, preceived, d);
        adddelimfield(item, pcusno, d);
        adddelimfield(item, ptray, d);
        adddelimfield(item, plabref, d);
        adddelimfield(item, QString::number(ptarget), d);
        adddelimfield(item, pAttributes, d);
    } else {
        item = QString::number(pnum).rightJustified(6, QLatin1Char(' ')) + fitupper(prefer, 30) +
               QString::number(pstatus).rightJustified(6, QLatin1Char(' ')) + fitupper(pentered, 10) +
               fitupper(preceived, 10) + fitupper(pcusno, 10);
        if (usetray) {
            item += fitupper(ptray, 6);
        }
        // As the last column, an empty lab reference can be left out: mid() past the end of a row
        // gives an empty text.
        if (!plabref.isEmpty()) {
            item += fitupper(plabref, 30);
        }
    }
    jobslist.append(item);
}

void TJobslistobj::DecodeItem(int x)
{
    DecodeItem(x, jobslist);
}

// All fields are cleared first, so an index outside the list leaves them empty instead of holding
// the previous job. Values from fixed columns keep their padding, and atarget stays empty there
// because that layout has no column for it.
void TJobslistobj::DecodeItem(int x, const QStringList &list)
{
    anum.clear();
    aref.clear();
    astatus.clear();
    aentered.clear();
    areceived.clear();
    acusno.clear();
    aLabRef.clear();
    atray.clear();
    atarget.clear();
    asupplierstatus.clear();
    if (x < 0 || x >= list.size()) {
        return;
    }
    const QString &item = list.at(x);
    if (delimited()) {
        QStringList f;
        strtolist(item, f, QLatin1Char(';'));
        const auto at = [&f](int i) { return i < f.size() ? f.at(i) : QString(); };
        anum = at(0);
        aentered = at(1);
        aref = at(2);
        astatus = at(3);
        areceived = at(4);
        acusno = at(5);
        atray = at(6);
        aLabRef = at(7);
        atarget = at(8);
        asupplierstatus = at(9);
        return;
    }
    anum = item.mid(0, 6);
    aref = item.mid(6, 30);
    astatus = item.mid(36, 6);
    aentered = item.mid(42, 10);
    areceived = item.mid(52, 10);
    acusno = item.mid(62, 10);
    // The columns before this add up to 6 + 30 + 6 + 10 + 10 + 10 = 72; a tray takes six more and
    // moves the lab reference to 78.
    if (usetray) {
        atray = item.mid(72, 6);
        aLabRef = item.mid(78, 30);
    } else {
        aLabRef = item.mid(72, 30);
    }
    asupplierstatus = item.mid(102, 10);
}

// Overwrites row x with whatever the member fields hold, so decode that same row first, change the
// fields, then call this. An index outside the list does nothing.
void TJobslistobj::encodeitem(int x)
{
    if (x < 0 || x >= jobslist.size()) {
        return;
    }
    QString item;
    if (delimited()) {
        item = listtostr(
            {anum, aentered, aref, astatus, areceived, acusno, atray, aLabRef, atarget, asupplierstatus},
            QLatin1Char(';'));
    } else {
        item = padonly(anum, 6) + padonly(aref, 30) + padonly(astatus, 6) + padonly(aentered, 10) +
               padonly(areceived, 10) + padonly(acusno, 10);
        if (usetray) {
            item += padonly(atray, 6);
        }
        item += padonly(aLabRef, 30);
    }
    jobslist[x] = item;
}

// Returns 0 when no job has the reference, 2 when the first match was entered today and 1 when it
// was entered on another day. The search decodes row after row, so it overwrites the member
// fields; after a match they hold the job found.
int TJobslistobj::existingjob(const QString &pref)
{
    // Fixed rows hold the reference padded or cut to 30 characters, so the wanted one gets the
    // same treatment or a short reference would never match.
    const QString ref = delimited() ? pref.toUpper() : fitupper(pref, 30);
    const QString today = datestampyymmdd(platform::clock().now());
    for (int i = 0; i < jobslist.size(); ++i) {
        DecodeItem(i);
        if (aref.compare(ref, Qt::CaseInsensitive) == 0) {
            return aentered.left(6) == today ? 2 : 1;
        }
    }
    return 0;
}

// A number without a name comes back as digits, so 22 gives "22".
QString TJobslistobj::findstatusmess(int pstatus)
{
    for (const auto &s : statusnames) {
        if (s.number == pstatus) {
            return translatetext(QString::fromLatin1(s.name));
        }
    }
    return QString::number(pstatus);
}

// The text must equal the translated name exactly, including case. Text that matches no name gives
// -1, which is also the number of On Hold.
int TJobslistobj::FindStatusNum(const QString &aStatusMess)
{
    for (const auto &s : statusnames) {
        if (translatetext(QString::fromLatin1(s.name)) == aStatusMess) {
            return s.number;
        }
    }
    return -1;
}

void TJobslistobj::SortJobsListByField(int SortField, bool SortAsc)
{
    // An unknown field number keeps the column of the last sort, whichever list object made it,
    // while the direction is always replaced.
    if (SortField >= 0 && SortField < static_cast<int>(std::size(sortcolumns))) {
        sortcolumn = sortcolumns[SortField];
    }
    sortascending = SortAsc;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const column c = sortcolumn;
    const bool asc = sortascending;
    // A stable sort keeps equal rows in their earlier order, so sorting by customer and then by
    // status leaves the customers in order within each status. Descending tests r > 0 rather than
    // negating the ascending test, because equal rows must compare as false both ways.
    std::stable_sort(DisplayList.begin(), DisplayList.end(), [&](const QString &a, const QString &b) {
        const int r = collator.compare(a.mid(c.start, c.length), b.mid(c.start, c.length));
        return asc ? r < 0 : r > 0;
    });
}

// The field must lie between 0 and 7, since it indexes searchcolumns unchecked; FindInFields makes
// sure of that.
QString TJobslistobj::fieldtext(const QString &item, int field) const
{
    if (delimited()) {
        if (field == 0) {
            return item;
        }
        QStringList f;
        strtolist(item, f, QLatin1Char(';'));
        // A short item has no such field and does not match.
        return field - 1 < f.size() ? f.at(field - 1) : QString();
    }
    const column c = searchcolumns[field];
    return item.mid(c.start, c.length);
}

// An empty filter shows every job whatever the field, while a filter with an unknown field leaves
// DisplayList empty. Refilling from jobslist drops any earlier sort.
void TJobslistobj::FindInFields(const QString &Filter, int Field)
{
    DisplayList.clear();
    if (Filter.isEmpty()) {
        DisplayList = jobslist;
        return;
    }
    if (Field < 0 || Field > 7) {
        return;
    }
    for (const QString &item : std::as_const(jobslist)) {
        if (fieldtext(item, Field).contains(Filter, Qt::CaseInsensitive)) {
            DisplayList.append(item);
        }
    }
}

// Counts are kept as text lines of the form CODE=n: adding ab1 twice first appends "AB1=1" and
// then turns that line into "AB1=2".
void TJobslistobj::updateusedlenscodelist(const QString &lenscode)
{
    const QString code = lenscode.toUpper();
    for (QString &line : lenscodeslist) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.left(eq).compare(code, Qt::CaseInsensitive) == 0) {
            line = code + QLatin1Char('=') + QString::number(line.mid(eq + 1).toInt() + 1);
            return;
        }
    }
    lenscodeslist.append(code + QStringLiteral("=1"));
}

int TJobslistobj::lenscodecount(const QString &lenscode) const
{
    for (const QString &line : lenscodeslist) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.left(eq).compare(lenscode, Qt::CaseInsensitive) == 0) {
            return line.mid(eq + 1).toInt();
        }
    }
    return 0;
}

// Only the first LENS line counts, and it adds one use of a single code: "LENS=ab1;cd2" counts AB1
// alone. The second part is used when the first is empty.
void TJobslistobj::addjobdata(const QString &jobdata)
{
    const QStringList lines = splitlines(jobdata);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).compare(QStringLiteral("LENS"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        QStringList parts;
        strtolist(line.mid(eq + 1), parts, QLatin1Char(';'));
        const QString right = parts.value(0);
        updateusedlenscodelist(right.isEmpty() ? parts.value(1) : right);
        return;
    }
}

// Returns -1 without a database connection, -2 when a deletion was attempted and oldjobslist has
// entries, and otherwise 0. The -1 exit keeps the marks, so a later call can still act on them.
int TJobslistobj::removeoldjobs(const QString &Account, bool Adminuser, int LabCutoffdays)
{
    Q_UNUSED(Account);
    Q_UNUSED(Adminuser);
    if (!QVLDataModule || !QVLDataModule->dbconnected()) {
        return -1;
    }
    int result = 0;
    // The marked number only tells that there is something to delete; which orders go is decided
    // by date, using LabCutoffdays and not the day count addtolist used.
    if (deletebeforejobnum != 0) {
        // With 30 days on 15 March 2024 the cutoff is 2402140000.
        const QString cutoff =
            datetoyymmdd(platform::clock().now().addDays(-LabCutoffdays)) + QStringLiteral("0000");
        const QString sql =
            QStringLiteral("DELETE FROM `orders` WHERE (`EnteredDate` < \"") + cutoff + QStringLiteral("\")");
        QString answer;
        if (QVLDataModule->QVLOrderds && QVLDataModule->cdsQuarendel) {
            answer = QVLDataModule->QVLOrderds->ExecSQLstr(*QVLDataModule->cdsQuarendel, sql);
        }
        sessionlog(sql + QStringLiteral("   ") + answer);
        if (!oldjobslist.isEmpty()) {
            sessionlog(QStringLiteral("Set to recreat job list"));
            result = -2;
        }
    }
    // Clearing both numbers makes further calls skip the deletion until addtolist marks another
    // old job.
    deletebeforejobnum = 0;
    minjobnum = 0;
    return result;
}
