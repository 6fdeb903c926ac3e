// The jobs-entered list: production status numbers and names, items in both layouts, searching,
// sorting, matching references, lens-code counts, and old orders noted and purged from an orders table.

#include "orderengine/exports/jobslist.h"

#include "common/testsupport.h"
#include "labdata/jar/dbconnection.h"
#include "labdata/tables/qvldatamod.h"
#include "orderengine/engine/qvldatadefn.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Every status the laboratory names.
const std::pair<int, const char *> statuses[] = {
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

// The table must be one to one for this to pass. Two rows with the same name and different numbers
// would fail one way, and two rows with the same number the other, so a new status needs a number
// and a name not used yet.
TEST(JobStatuses, EveryNumberAndNameBothWays)
{
    // The count is checked before the loop, so a row dropped from the table fails here instead of
    // going untested. A new row means changing this number too.
    ASSERT_EQ(std::size(statuses), 80u);
    for (const auto &[number, name] : statuses) {
        EXPECT_EQ(TJobslistobj::findstatusmess(number), QString::fromLatin1(name)) << number;
        EXPECT_EQ(TJobslistobj::FindStatusNum(QString::fromLatin1(name)), number) << name;
    }
    // Numbers without a name read as themselves; texts that are no name (case counts) give -1.
    for (int gap : {-4, 22, 23, 30, 39, 40, 122}) {
        // -4 and 122 lie just outside the table's range of -3 to 121, the others in gaps inside
        // it. Status 23 reads as "23", so a job with an unnamed status still shows something.
        EXPECT_EQ(TJobslistobj::findstatusmess(gap), QString::number(gap));
    }
    // The -1 for an unknown text is also the number of "On Hold", so a caller cannot tell the two
    // apart from the result alone.
    EXPECT_EQ(TJobslistobj::FindStatusNum(QStringLiteral("stamping")), -1);
    EXPECT_EQ(TJobslistobj::FindStatusNum(QStringLiteral("Stamping ")), -1);
    EXPECT_EQ(TJobslistobj::FindStatusNum(QString()), -1);
}

// Member order matters: the clock is built first, then put in force, and the list comes last, so
// the list's whole life falls under 15 January 2024, 10:00. Destruction runs the other way, which
// takes the override away before the clock it refers to.
class JobsListTest : public ::testing::Test
{
protected:
    platform::FakeClock clock{QDateTime(QDate(2024, 1, 15), QTime(10, 0))};
    platform::ClockOverride overrideclock{clock};
    TJobslistobj list;

    // Adds one job and spells out just what the tests vary. The fixed values come back in the
    // delimited test: the received time as areceived, the 3 as atarget and "attrs" as
    // asupplierstatus.
    void add(qint64 num, const QString &ref, const QString &entered, int status = 1,
             const QString &labref = QString(), const QString &tray = QString(),
             const QString &account = "AB1")
    {
        list.addtolist(num, ref, entered, QStringLiteral("2401151200"), account, labref, tray, status, 3,
                       12.5, 10.0, QStringLiteral("attrs"), QStringLiteral("scrap"), QStringLiteral("v1"));
    }
};

// Offsets in mid() count from 0. The columns are number 6, reference 30, status 6, entered 10,
// received 10 and account 10, which makes the 72 characters of an item without tray or laboratory
// reference. Numbers stand at the right of their column, texts at the left and in upper case.
TEST_F(JobsListTest, FixedWidthItemColumns)
{
    add(123, QStringLiteral("ab12"), QStringLiteral("2401151000"), 6);
    ASSERT_EQ(list.Count(), 1);
    const QString item = list.jobslist[0];
    EXPECT_EQ(item.mid(0, 6), QStringLiteral("   123"));
    EXPECT_EQ(item.mid(6, 30), QStringLiteral("AB12") + QString(26, ' '));
    EXPECT_EQ(item.mid(36, 6), QStringLiteral("     6"));
    EXPECT_EQ(item.mid(42, 10), QStringLiteral("2401151000"));
    EXPECT_EQ(item.mid(52, 10), QStringLiteral("2401151200"));
    EXPECT_EQ(item.mid(62, 10), QStringLiteral("AB1       "));
    EXPECT_EQ(item.size(), 72); // no laboratory reference: left out

    // With a tray column the laboratory reference starts at 79.
    list.usetray = true;
    // The tray column takes the 6 characters from offset 72 and pushes the laboratory reference to
    // offset 78, so the item ends at 72 + 6 + 30 = 108. Items already in the list keep the layout
    // they were written with.
    add(123, QStringLiteral("ab12"), QStringLiteral("2401151000"), 6, QStringLiteral("lab9"),
        QStringLiteral("t7"));
    const QString tray = list.jobslist[1];
    EXPECT_EQ(tray.mid(72, 6), QStringLiteral("T7    "));
    EXPECT_EQ(tray.mid(78, 30), QStringLiteral("LAB9") + QString(26, ' '));
    EXPECT_EQ(tray.size(), 108);

    // Long references are cut; a seven-digit job number lengthens the item.
    list.usetray = false;
    // The number column grows instead of cutting the number, since a cut number would name another
    // job. Every column after it moves one place to the right, hence 7 as the start of the
    // reference and 72 + 1 = 73 as the length.
    add(1234567, QString(40, 'x'), QStringLiteral("2401151000"));
    EXPECT_EQ(list.jobslist[2].mid(0, 7), QStringLiteral("1234567"));
    EXPECT_EQ(list.jobslist[2].mid(7, 30), QString(30, 'X'));
    EXPECT_EQ(list.jobslist[2].size(), 73);
}

TEST_F(JobsListTest, FixedWidthDecodeAndEncode)
{
    list.usetray = true;
    // The item is 108 characters long, and the laboratory reference fills offsets 78 to 107 with
    // "LAB" and 27 blanks. The ten characters read from offset 102 are therefore its last six
    // blanks and the first four letters of the text appended below.
    add(42, QStringLiteral("ref"), QStringLiteral("2401151000"), 99, QStringLiteral("lab"),
        QStringLiteral("t1"));
    // The supplier status is read from positions 103-112 even with a tray column, where the
    // laboratory reference still runs to 108.
    list.jobslist[0] += QStringLiteral("SUPPLIER");
    // DecodeItem spreads one item over the list's own a... members, so they hold a single item at
    // a time and the next call replaces them. In this layout the values keep their padding, and
    // callers have to trim before comparing.
    list.DecodeItem(0);
    EXPECT_EQ(list.anum, QStringLiteral("    42"));
    EXPECT_EQ(list.aref, QStringLiteral("REF").leftJustified(30));
    EXPECT_EQ(list.astatus, QStringLiteral("    99"));
    EXPECT_EQ(list.aentered, QStringLiteral("2401151000"));
    EXPECT_EQ(list.acusno, QStringLiteral("AB1").leftJustified(10));
    EXPECT_EQ(list.atray, QStringLiteral("T1    "));
    EXPECT_EQ(list.aLabRef.left(3), QStringLiteral("LAB"));
    EXPECT_EQ(list.asupplierstatus, QStringLiteral("      SUPP"));
    // The fixed-width layout has no column for the target, so the 3 passed to addtolist is lost
    // here, while the delimited layout keeps it.
    EXPECT_TRUE(list.atarget.isEmpty());

    // Written back with a new status, decoded again.
    list.astatus = QStringLiteral("13");
    list.encodeitem(0);
    // Decoding again shows that the stored text changed and not just the members.
    list.DecodeItem(0);
    EXPECT_EQ(list.astatus, QStringLiteral("13    "));
    EXPECT_EQ(list.aref, QStringLiteral("REF").leftJustified(30));
    EXPECT_EQ(list.atray, QStringLiteral("T1    "));

    // A short item leaves the missing columns empty; an index past the end leaves everything empty.
    list.jobslist.append(QStringLiteral("    77SHORT"));
    // Six characters of number and five of reference: the reference comes back as "SHORT" without
    // padding, because the item ends inside that column.
    list.DecodeItem(1);
    EXPECT_EQ(list.anum, QStringLiteral("    77"));
    EXPECT_EQ(list.aref, QStringLiteral("SHORT"));
    EXPECT_TRUE(list.astatus.isEmpty());
    // The members must be emptied for a bad index. Otherwise a caller would go on with the values
    // of the item decoded before, here job 77.
    list.DecodeItem(5);
    EXPECT_TRUE(list.anum.isEmpty());
    EXPECT_TRUE(list.aref.isEmpty());
    list.DecodeItem(-1);
    EXPECT_TRUE(list.anum.isEmpty());
    list.encodeitem(5); // nothing to replace
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(JobsListTest, DelimitedItems)
{
    // The mode has to be set before adding, because addtolist writes the item in the layout in
    // force at that moment.
    list.ForceDelimMode = true;
    add(7, QStringLiteral("ref;one"), QStringLiteral("2401151000"), 2, QStringLiteral("lab"),
        QStringLiteral("T3"));
    list.DecodeItem(0);
    // Unlike the fixed-width layout, this one neither pads nor changes case: "7" stays one
    // character long and the laboratory reference stays "lab".
    EXPECT_EQ(list.anum, QStringLiteral("7"));
    EXPECT_EQ(list.aentered, QStringLiteral("2401151000"));
    EXPECT_EQ(list.aref, QStringLiteral("ref;one")); // the delimiter inside a field survives
    EXPECT_EQ(list.astatus, QStringLiteral("2"));
    EXPECT_EQ(list.areceived, QStringLiteral("2401151200"));
    EXPECT_EQ(list.acusno, QStringLiteral("AB1"));
    EXPECT_EQ(list.atray, QStringLiteral("T3"));
    EXPECT_EQ(list.aLabRef, QStringLiteral("lab"));
    EXPECT_EQ(list.atarget, QStringLiteral("3"));
    EXPECT_EQ(list.asupplierstatus, QStringLiteral("attrs"));

    list.astatus = QStringLiteral("99");
    // The reference has to be protected again on writing. If its ";" went out bare, "one" would be
    // read as the status and the fields behind it would move by one.
    list.encodeitem(0);
    list.DecodeItem(0);
    EXPECT_EQ(list.astatus, QStringLiteral("99"));
    EXPECT_EQ(list.aref, QStringLiteral("ref;one"));
    EXPECT_EQ(list.asupplierstatus, QStringLiteral("attrs"));

    // Missing fields decode as empty.
    list.jobslist.append(QStringLiteral("8;2401151000"));
    list.DecodeItem(1);
    EXPECT_EQ(list.anum, QStringLiteral("8"));
    EXPECT_TRUE(list.aref.isEmpty());
    EXPECT_TRUE(list.asupplierstatus.isEmpty());
}

// existingjob returns 0 for an unknown reference, 2 when the matching job was entered on the
// clock's current day and 1 when it was entered on an earlier one. Case is ignored in both
// layouts, although the delimited one stores the reference as typed.
TEST_F(JobsListTest, ExistingJobByReference)
{
    for (bool delim : {false, true}) {
        SCOPED_TRACE(delim);
        list.ForceDelimMode = delim;
        // The list is emptied because the two layouts cannot be mixed, and because a match left
        // from the first pass would come before the new items.
        list.clearlist();
        add(1, QStringLiteral("today1"), QStringLiteral("2401151000"));
        add(2, QStringLiteral("yesterday"), QStringLiteral("2401141000"));
        add(3, QStringLiteral("today1"), QStringLiteral("2401141000")); // the first match decides
        // Jobs 1 and 3 share the reference. Job 1 comes first and was entered on the 15th, so the
        // answer is 2; job 3, entered on the 14th, would have given 1.
        EXPECT_EQ(list.existingjob(QStringLiteral("TODAY1")), 2);
        EXPECT_EQ(list.existingjob(QStringLiteral("Yesterday")), 1);
        EXPECT_EQ(list.existingjob(QStringLiteral("other")), 0);
        EXPECT_EQ(list.existingjob(QStringLiteral("today")), 0); // whole references only
    }
    // The next day the same order was entered yesterday.
    clock.setNow(QDateTime(QDate(2024, 1, 16), QTime(9, 0)));
    // Nothing in the list has changed since the loop. The answer falls from 2 to 1 because the
    // entered date is compared with the clock at the time of the call.
    EXPECT_EQ(list.existingjob(QStringLiteral("today1")), 1);
}

TEST_F(JobsListTest, SearchFields)
{
    add(123, QStringLiteral("ab12"), QStringLiteral("2401151000"), 6);
    add(124, QStringLiteral("cd34"), QStringLiteral("2401141000"), 99, QStringLiteral("labab"));
    // FindInFields rebuilds DisplayList from jobslist and looks in the one column named, counted
    // from 1. Both jobs hold "AB" in the account, and job 124 in its laboratory reference as well,
    // but just job 123 has it in the reference.
    list.FindInFields(QStringLiteral("ab"), 2);
    ASSERT_EQ(list.DisplayList.size(), 1);
    EXPECT_TRUE(list.DisplayList[0].startsWith(QStringLiteral("   123")));
    list.FindInFields(QStringLiteral("ab"), 7); // laboratory reference column
    ASSERT_EQ(list.DisplayList.size(), 1);
    EXPECT_TRUE(list.DisplayList[0].startsWith(QStringLiteral("   124")));
    list.FindInAllFields(QStringLiteral("ab"));
    EXPECT_EQ(list.DisplayList.size(), 2);
    // With a text to look for, neither column 8 nor -1 finds anything here, and the result of the
    // search before must not stay on display.
    list.FindInFields(QStringLiteral("ab"), 8);
    EXPECT_TRUE(list.DisplayList.isEmpty());
    list.FindInFields(QStringLiteral("ab"), -1);
    EXPECT_TRUE(list.DisplayList.isEmpty());
    list.FindInFields(QString(), 8); // an empty filter shows everything
    EXPECT_EQ(list.DisplayList, list.jobslist);

    TJobslistobj delim;
    delim.ForceDelimMode = true;
    delim.addtolist(123, QStringLiteral("ab12"), QStringLiteral("2401151000"), QString(),
                    QStringLiteral("AB1"), QString(), QString(), 6, 0, 0, 0, QString(), QString(), QString());
    // Column numbers belong to the layout: the reference is field 3 in delimited items and column
    // 2 in fixed-width ones. A caller that switches layout has to switch the number too.
    delim.FindInFields(QStringLiteral("ab"), 3);
    EXPECT_EQ(delim.DisplayList.size(), 1);
    delim.FindInFields(QStringLiteral("ab"), 2); // the entered date
    EXPECT_TRUE(delim.DisplayList.isEmpty());
    delim.FindInFields(QStringLiteral("ab1"), 6);
    EXPECT_EQ(delim.DisplayList.size(), 1);
    delim.jobslist.append(QStringLiteral("9;2401151000")); // too short for field 6: no match
    delim.FindInFields(QStringLiteral("ab1"), 6);
    EXPECT_EQ(delim.DisplayList.size(), 1);
}

// Sort columns count from 0, unlike the search columns: 0 is the number, 1 the reference and 3 the
// entered date.
TEST_F(JobsListTest, SortByColumn)
{
    add(3, QStringLiteral("bravo"), QStringLiteral("2401131000"));
    add(1, QStringLiteral("Charlie"), QStringLiteral("2401151000"));
    add(2, QStringLiteral("alpha"), QStringLiteral("2401141000"));
    list.FindInAllFields(QString());
    // Reads the sort result as a short text. Offset 5 is the last digit of the right-aligned
    // number column, which is enough while the job numbers here have one digit.
    const auto order = [this] {
        QString nums;
        for (const QString &item : std::as_const(list.DisplayList)) {
            nums += item.mid(5, 1);
        }
        return nums;
    };
    list.SortJobsListByField(0, true);
    EXPECT_EQ(order(), QStringLiteral("123"));
    // Descending by reference gives CHARLIE, BRAVO, ALPHA, which are jobs 1, 3 and 2.
    list.SortJobsListByField(1, false);
    EXPECT_EQ(order(), QStringLiteral("132"));
    list.SortJobsListByField(3, true);
    EXPECT_EQ(order(), QStringLiteral("321"));
    // An unknown column keeps the last one; the direction still changes.
    list.SortJobsListByField(7, false);
    // The column is still the entered date from the call before, now descending: the 15th, 14th
    // and 13th, so jobs 1, 2 and 3.
    EXPECT_EQ(order(), QStringLiteral("123"));
    list.SortJobsListByField(1, true); // leave the shared setting as it started
}

// Each job counts one lens code at most: the first one that isn't empty on its first LENS line.
// Job one has an empty first code and gives XYZ, its second LENS line is passed over, and job two
// gives xyz but not QQQ. Key and code ignore case, so XYZ ends at 2.
TEST_F(JobsListTest, LensCodeCounts)
{
    list.addjobdata(QStringLiteral("REF=a\r\nlens=;XYZ\r\nLENS=ABC;DEF\r\n"));
    list.addjobdata(QStringLiteral("Lens=xyz;QQQ\n"));
    list.addjobdata(QStringLiteral("REF=no lens\n"));
    EXPECT_EQ(list.lenscodecount(QStringLiteral("xyz")), 2);
    EXPECT_EQ(list.lenscodecount(QStringLiteral("ABC")), 0);
    EXPECT_EQ(list.lenscodeslist, QStringList{QStringLiteral("XYZ=2")});
}

// addtolist notes old jobs as they are added. On 15 January the November and October orders count
// as old and the one of 1 January does not.
TEST_F(JobsListTest, OldJobsNoted)
{
    add(50, QStringLiteral("old1"), QStringLiteral("2311011000"));
    add(40, QStringLiteral("old2"), QStringLiteral("2310011000"));
    add(60, QStringLiteral("new"), QStringLiteral("2401011000"));
    add(30, QStringLiteral("hold"), QStringLiteral("2301011000"), -1); // on hold: never old
    EXPECT_EQ(list.oldjobslist, (QStringList{QStringLiteral("AB1       OLD1                          "),
                                             QStringLiteral("AB1       OLD2                          ")}));
    // The two numbers span the old jobs noted: 40 is the lowest and 50 the highest. Job 30 is
    // lower still but on hold, so it must not widen the span.
    EXPECT_EQ(list.minjobnum, 40);
    EXPECT_EQ(list.deletebeforejobnum, 50);

    // Entered-date mode notes the entered text.
    TJobslistobj dated;
    dated.UseEntereddateMode = true;
    dated.addtolist(5, QStringLiteral("r"), QStringLiteral("2311011000"), QString(), QStringLiteral("ab"),
                    QString(), QString(), 0, 0, 0, 0, QString(), QString(), QString());
    EXPECT_EQ(dated.oldjobslist, QStringList{QStringLiteral("AB        2311011000                    ")});

    // Ten days or fewer never make a job old.
    TJobslistobj recent;
    // Set before adding, because age is judged during addtolist. The order is dated 1 January 2010
    // and would be old by far under a longer limit.
    recent.ActDaystodelete = 10;
    recent.addtolist(5, QStringLiteral("r"), QStringLiteral("1001011000"), QString(), QStringLiteral("ab"),
                     QString(), QString(), 0, 0, 0, 0, QString(), QString(), QString());
    EXPECT_TRUE(recent.oldjobslist.isEmpty());
    EXPECT_EQ(recent.deletebeforejobnum, 0);
}

// Without a data module the purge reports -1 and keeps its numbers, so the noted jobs can still be
// purged once a database is there.
TEST_F(JobsListTest, PurgeWithoutDatabase)
{
    QVLDataModule = nullptr;
    add(50, QStringLiteral("old1"), QStringLiteral("2311011000"));
    EXPECT_EQ(list.removeoldjobs(QString(), false, 30), -1);
    EXPECT_EQ(list.deletebeforejobnum, 50); // unchanged
}

TEST(JobsEnteredList, EngineMakesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tQVLDatadefn engine(dir.path());
    ASSERT_TRUE(engine.JobsEnteredlist);
    EXPECT_EQ(engine.JobsEnteredlist->ActDaystodelete, 62);
    EXPECT_EQ(engine.JobsEnteredlist->Count(), 0);
}

// Old orders purged from an orders table in an SQLite file reached through the data module.
TEST(JobsPurge, DeletesOrdersBeforeTheCutoff)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    const QString dbfolder = folder + QStringLiteral("data");
    // SQLite creates a missing database file but not a missing folder.
    QDir().mkpath(dbfolder);
    {
        // The block closes this connection before the data module opens the same file.
        tdbconnection c(tdbstack::zeos, tdbdriver::sqlite);
        c.databasename = dbfolder + QStringLiteral("/lab.db");
        ASSERT_TRUE(c.connect());
        QSqlQuery q(c.database());
        for (const char *sql :
             {"CREATE TABLE orders (AutoJobnum BIGINT NOT NULL PRIMARY KEY, OrderID VARCHAR(60), AccountNo "
              "VARCHAR(10), Reference VARCHAR(30), OrderStatus INT, EnteredDate VARCHAR(12), ReceivedDate "
              "VARCHAR(12), JobTray VARCHAR(10), TrackData TEXT, Cancelled VARCHAR(12))",
              "CREATE TABLE settings (ID VARCHAR(40) NOT NULL PRIMARY KEY, Setting VARCHAR(255), Comment "
              "TEXT)",
              "CREATE TABLE jobs (AutoJobnum BIGINT NOT NULL PRIMARY KEY, JobData TEXT, SFData TEXT)",
              "CREATE TABLE tray (TrayNo VARCHAR(10) NOT NULL PRIMARY KEY, AutoJobnum BIGINT)",
              "CREATE TABLE trace (AutoJobnum BIGINT NOT NULL PRIMARY KEY, TraceData TEXT)",
              "INSERT INTO settings VALUES ('NextNum', '10', NULL)",
              "INSERT INTO orders VALUES (5, 'AB        1', 'AB', 'old', 1, '2311011000', '', '', '', '')",
              "INSERT INTO orders VALUES (7, 'AB        2', 'AB', 'new', 1, '2401101000', '', '', '', '')"}) {
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
        }
        c.disconnect();
    }
    {
        platform::IniFile ini(folder + QStringLiteral("Labconfig.data"));
        ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("ZEOS"), QStringLiteral("1"));
        ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("DATABASEPATH"), dbfolder);
        ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("DRIVERNAME"), QStringLiteral("sqlite-3"));
        ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("DATABASENAME"), QStringLiteral("lab.db"));
    }
    const QByteArray savedpath = qgetenv("PATH");

    // With the clock at 15 January 2024, a purge of 30 days has its cutoff at 16 December 2023.
    // Order 5 of 1 November falls before it and order 7 of 10 January after it.
    platform::FakeClock clock{QDateTime(QDate(2024, 1, 15), QTime(10, 0))};
    platform::ClockOverride overrideclock{clock};
    tQVLDatadefn engine(folder);
    // The engine is made known before the data module is created, and the end of the test undoes
    // this in reverse: module first, engine pointer last.
    setglobalorderengine(&engine);
    installorderengine();
    auto module = std::make_unique<TQVLDataModule>();
    QVLDataModule = module.get();
    module->initialisesql(folder, QString(), nullptr);
    ASSERT_TRUE(module->fDBConnected) << module->sqlerrorlist.join('\n').toStdString();

    TJobslistobj list;
    // Nothing old noted: nothing runs.
    EXPECT_EQ(list.removeoldjobs(QString(), false, 30), 0);
    list.addtolist(5, QStringLiteral("old"), QStringLiteral("2311011000"), QString(), QStringLiteral("AB"),
                   QString(), QString(), 1, 0, 0, 0, QString(), QString(), QString());
    ASSERT_EQ(list.deletebeforejobnum, 5);
    // The three results so far: -1 without a data module, 0 with nothing noted, and -2 here,
    // together with the log line about making the job list anew.
    EXPECT_EQ(list.removeoldjobs(QStringLiteral("AB"), true, 30), -2);
    // A purge resets both numbers but leaves the noted texts. The second call below returns 0 with
    // one text still in oldjobslist, so the texts alone do not start a purge.
    EXPECT_EQ(list.deletebeforejobnum, 0);
    EXPECT_EQ(list.minjobnum, 0);
    EXPECT_EQ(list.oldjobslist.size(), 1);
    const QString log = engine.QVLLoglist.join('\n');
    // Dates are stored as yyMMddhhmm text, so comparing them as text puts them in date order:
    // "2311011000" is below "2312160000" and "2401101000" above it.
    EXPECT_TRUE(
        log.contains(QStringLiteral("DELETE FROM `orders` WHERE (`EnteredDate` < \"2312160000\")   ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Set to recreat job list")));
    // Purged already: the next call does nothing.
    EXPECT_EQ(list.removeoldjobs(QString(), false, 30), 0);

    // The global pointer is cleared before the module is destroyed, so that nothing can reach a
    // destroyed object through it.
    QVLDataModule = nullptr;
    module.reset();
    setglobalorderengine(nullptr);
    qputenv("PATH", savedpath);

    // A new connection after the module is gone reads what really stands in the file, not what the
    // module's own connection might show.
    tdbconnection c(tdbstack::zeos, tdbdriver::sqlite);
    c.databasename = dbfolder + QStringLiteral("/lab.db");
    ASSERT_TRUE(c.connect());
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Reference FROM orders ORDER BY AutoJobnum")));
    QStringList left;
    while (q.next()) {
        left << q.value(0).toString();
    }
    EXPECT_EQ(left, QStringList{QStringLiteral("new")});
}

} // namespace
