// The shared laboratory tables on the private MariaDB server and on SQLite: settings look-ups and writes,
// the working-day calendar, send-out codes, customer rows, and the program-wide values of their units.

#include "labdata/jar/jarfixture.h"

#include "labdata/catalogue/qvlshared.h"
#include "labdata/jar/jartable.h"
#include "labdata/tables/labdrstable.h"
#include "labdata/tables/labtables.h"
#include "labdata/tables/printposettings.h"
#include "platform/clock.h"

#include <QSqlQuery>

namespace
{

// Each test runs its cases on the fixture's MariaDB database and on an SQLite database in memory.
class LabTables : public JarFixture
{
protected:
    void SetUp() override
    {
        JarFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here; otherwise the SQLite half would be set up after a server that
        // never came up.
        if (HasFatalFailure()) {
            return;
        }
        lite = std::make_unique<tMysqlJardatabase>(QStringLiteral(":memory:"));
        // Both fields are set before opendatabase, so the connection is opened as SQLite.
        // zeosprotocol is also what issqlite reads later to choose the SQL dialect. An SQLite
        // database in memory lives only as long as its connection, so a test starts with no tables
        // and can create them without dropping any.
        lite->UsingZeos = true;
        lite->zeosprotocol = QStringLiteral("sqlite");
        ASSERT_TRUE(
            lite->opendatabase(QStringLiteral(":memory:"), QString(), QString(), QString(), QString(), 0))
            << lite->lasterror.toStdString();
    }

    void TearDown() override
    {
        // The SQLite connection goes first and the base fixture last, the reverse of SetUp.
        lite.reset();
        JarFixture::TearDown();
    }

    // The pointers are borrowed from the fixture and hold until TearDown. The MariaDB database
    // comes first, so a fatal assertion in a test's own loop body on that pass ends the test
    // before SQLite is tried.
    std::vector<tMysqlJardatabase *> databases() { return {db.get(), lite.get()}; }

    static bool issqlite(tMysqlJardatabase *d) { return d->zeosprotocol == QLatin1String("sqlite"); }

    // A key column: case-blind with trailing blanks ignored on both back ends.
    static QString keycolumn(tMysqlJardatabase *d, const char *name, int size)
    {
        // For "ID" and 40 this gives "ID VARCHAR(40) NOT NULL PRIMARY KEY", with " COLLATE
        // PADSPACE" added on SQLite. That collation is not built into SQLite, so the connection
        // has to have registered it before a table uses it. MariaDB gets no clause and relies on
        // its default collation.
        return QStringLiteral("%1 VARCHAR(%2) NOT NULL PRIMARY KEY%3")
            .arg(QLatin1String(name))
            .arg(size)
            .arg(issqlite(d) ? QStringLiteral(" COLLATE PADSPACE") : QString());
    }

    // Literals are written for MariaDB; SQLite takes a backslash as it stands.
    static void run(tMysqlJardatabase *d, QString sql)
    {
        // In the SQL itself the pattern is two backslashes and the replacement one. MariaDB reads
        // '{files}\\edi' as {files}\edi, while SQLite would keep both backslashes, so the pair is
        // halved here and both databases store the same text.
        if (issqlite(d)) {
            sql.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        }
        // A negative result means failure. The assertion returns from this helper only: the
        // calling test is marked as failed but carries on with its next statement.
        ASSERT_GE(d->execdirect(sql), 0) << d->lasterror.toStdString() << " in " << sql.toStdString();
    }

    static QString value(tMysqlJardatabase *d, const QString &sql)
    {
        // Only the first value of the result is handed back. A failed query and an empty result
        // get marker texts of their own, so neither can pass for an empty column in a comparison
        // with QString().
        QStringList out;
        if (!d->OneoffQuery(sql, out)) {
            return QStringLiteral("<error>");
        }
        return out.value(0, QStringLiteral("<none>"));
    }

    void makesettings(tMysqlJardatabase *d)
    {
        // Setting holds 20 characters; the test of failed writes depends on that limit.
        run(d, QStringLiteral("CREATE TABLE settings (") + keycolumn(d, "ID", 40) +
                   QStringLiteral(", Setting VARCHAR(20), Comment VARCHAR(40))"));
        // The rows are picked for their neighbours and blanks: EDA and EDJ sort just outside the
        // EDI prefix, EDI2 holds a single blank, FLAGON has blanks around its 1, and NEXTNUM has a
        // comment that a new row beside it could wrongly pick up.
        run(d, QStringLiteral("INSERT INTO settings VALUES ('EDI1', 'a', NULL), ('EDI2', ' ', NULL), "
                              "('EDIX', 'c', NULL), ('EDA', 'before', NULL), ('EDJ', 'after', 'kept'), "
                              "('FLAGON', ' 1 ', NULL), ('FLAGTEXT', 'TRUE', NULL), "
                              "('FOLDER', '{files}\\\\edi', NULL), ('NEXTNUM', '1000', 'counter')"));
    }

    std::unique_ptr<tsettingsjartable> opensettings(tMysqlJardatabase *d)
    {
        // The table is given the database's name, not its pointer. On SQLite the rows exist only
        // in the connection that lite holds, so the name has to lead back to that connection.
        auto t = std::make_unique<tsettingsjartable>();
        t->limitcount = -1;
        t->open(d->databasename, QStringLiteral("settings"), 0);
        // This is not a fatal check, so the caller gets a table object even when opening failed.
        EXPECT_TRUE(t->TableOpen) << jarerror->errormess.toStdString();
        return t;
    }

    // Owned by the fixture. Tables opened on it are locals of the tests and are gone before
    // TearDown releases it.
    std::unique_ptr<tMysqlJardatabase> lite;
};

TEST_F(LabTables, SettingsLookUps)
{
    for (tMysqlJardatabase *d : databases()) {
        SCOPED_TRACE(d->databasename.toStdString());
        makesettings(d);
        auto t = opensettings(d);
        // The id is asked for in small letters and stored in capitals; the look-up has to match
        // regardless of case.
        EXPECT_EQ(findsettingvalue(t.get(), QStringLiteral("nextnum"), QStringLiteral("x")),
                  QStringLiteral("1000"));
        // No row is called EDI, but EDI1 sorts directly after it. A search that stops at the
        // nearest row must still compare the whole id before it takes the value.
        EXPECT_EQ(findsettingvalue(t.get(), QStringLiteral("EDI"), QStringLiteral("none")),
                  QStringLiteral("none"));
        EXPECT_EQ(findsettingvalue(static_cast<tsettingsjartable *>(nullptr), QStringLiteral("EDI1"),
                                   QStringLiteral("d")),
                  QStringLiteral("d"));

        // A row that exists decides the flag whatever the fallback says: " 1 " counts as true with
        // its blanks ignored, while TRUE and a give false even with a fallback of true. The
        // fallback counts only when the id has no row.
        const struct {
            const char *id;
            bool fallback, expected;
        } flags[] = {{"FLAGON", false, true},
                     {"flagon", false, true},
                     {"FLAGTEXT", true, false},
                     {"EDI1", true, false},
                     {"MISSING", true, true},
                     {"MISSING", false, false},
                     // The row found next to a missing id is another setting's: the default stands.
                     {"FLAG", false, false},
                     {"FLAGO", false, false}};
        for (const auto &f : flags) {
            SCOPED_TRACE(f.id);
            EXPECT_EQ(findsettingflag(t.get(), QLatin1String(f.id), f.fallback), f.expected);
        }
        EXPECT_TRUE(findsettingflag(nullptr, QStringLiteral("FLAGON"), true));

        const struct {
            const char *id, *fallback, *folder, *expected;
        } folders[] = {
            {"FOLDER", "", "c:\\lab\\", "c:\\lab\\edi"},
            {"FOLDER", "", "c:\\lab", "c:\\lab\\edi"},
            {"MISSING", "{FILES}/out", "/srv/lab/", "/srv/lab/out"},
            {"MISSING", "{files}x{files}", "/srv", "/srvx/srv"},
        };
        for (const auto &f : folders) {
            SCOPED_TRACE(f.expected);
            EXPECT_EQ(findsettingfolder(t.get(), QLatin1String(f.id), QLatin1String(f.fallback),
                                        QLatin1String(f.folder)),
                      QLatin1String(f.expected));
        }
        // Missing ids and null tables are ordinary answers and must leave no error behind.
        EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
    }
}

TEST_F(LabTables, SettingsByPrefix)
{
    for (tMysqlJardatabase *d : databases()) {
        SCOPED_TRACE(d->databasename.toStdString());
        makesettings(d);
        auto t = opensettings(d);
        // The lists start with old entries to show that loading replaces their contents and does
        // not append.
        QStringList names{"stale"}, values{"stale"};
        loadsettingsbyprefix(t.get(), QStringLiteral("edi"), &names, &values);
        // The blank value is left out; rows before and after the prefix are not taken.
        EXPECT_EQ(names, (QStringList{"1", "X"}));
        EXPECT_EQ(values, (QStringList{"a", "c"}));
        QStringList pairs, reversed;
        // Names come back without the prefix, as EDI1 becomes 1. Unlike the two-list form, the
        // pairs keep the blank value of EDI2, and the second list holds the same pairs as
        // value=name.
        loadsettingpairsbyprefix(t.get(), QStringLiteral("EDI"), &pairs, &reversed);
        EXPECT_EQ(pairs, (QStringList{"1=a", "2= ", "X=c"}));
        EXPECT_EQ(reversed, (QStringList{"a=1", " =2", "c=X"}));
        // A prefix past every row, and one that no row has.
        loadsettingsbyprefix(t.get(), QStringLiteral("ZZZ"), &names, &values);
        EXPECT_TRUE(names.isEmpty());
        loadsettingpairsbyprefix(t.get(), QStringLiteral("EDIQ"), &pairs, &reversed);
        EXPECT_TRUE(pairs.isEmpty());
        // A missing list changes nothing.
        names = {"kept"};
        loadsettingsbyprefix(t.get(), QStringLiteral("EDI"), &names, nullptr);
        EXPECT_EQ(names, QStringList{"kept"});

        // Replacing the prefix's rows leaves every other row alone.
        const QStringList newnames{"b", "1"}, newvalues{"two", "one"};
        // The two lists are matched by position and the prefix is put before each name: b with two
        // becomes EDIB, 1 with one becomes EDI1. The old EDI2 and EDIX must go, which leaves the
        // two rows counted below.
        EXPECT_TRUE(savesettingsbyprefix(t.get(), QStringLiteral("EDI"), &newnames, &newvalues))
            << jarerror->errormess.toStdString();
        EXPECT_EQ(value(d, QStringLiteral("SELECT COUNT(*) FROM settings WHERE ID LIKE 'EDI%'")),
                  QStringLiteral("2"));
        EXPECT_EQ(value(d, QStringLiteral("SELECT Setting FROM settings WHERE ID = 'EDI1'")),
                  QStringLiteral("one"));
        EXPECT_EQ(value(d, QStringLiteral("SELECT COUNT(*) FROM settings WHERE ID IN ('EDA', 'EDJ')")),
                  QStringLiteral("2"));
        EXPECT_EQ(value(d, QStringLiteral("SELECT Setting FROM settings WHERE ID = 'EDIB'")),
                  QStringLiteral("two"));
        EXPECT_EQ(value(d, QStringLiteral("SELECT Comment FROM settings WHERE ID = 'EDJ'")),
                  QStringLiteral("kept"));
        EXPECT_EQ(t->flushcount, 0);
        // Without both lists and a table there is nothing to pair or write, so the call reports
        // failure.
        EXPECT_FALSE(savesettingsbyprefix(t.get(), QStringLiteral("EDI"), &newnames, nullptr));
        EXPECT_FALSE(savesettingsbyprefix(nullptr, QStringLiteral("EDI"), &newnames, &newvalues));
    }
}

TEST_F(LabTables, SavingASettingAddsUpdatesOrLeavesItAndLogsTheChange)
{
    int sessionlines = 0;
    QStringList sessionlog;
    // The writer captures two locals by reference, so it has to be taken out again before this
    // test returns.
    setsessionlogwriter([&](tQVLDatadefn *, const QString &s) {
        ++sessionlines;
        sessionlog << s;
    });
    int engine = 0;
    // The pointer only needs to be non-null here. It holds the address of an int, so nothing may
    // read through it; the writer above ignores that argument.
    shareddatadefn = reinterpret_cast<tQVLDatadefn *>(&engine);
    setcurrentusernamesource([] { return QStringLiteral("ann"); });
    for (tMysqlJardatabase *d : databases()) {
        SCOPED_TRACE(d->databasename.toStdString());
        makesettings(d);
        auto t = opensettings(d);
        t->logchanges = true;
        // New, next to a row with a comment: the new row takes none of it.
        EXPECT_TRUE(savesetting(t.get(), QStringLiteral("nextnum2"), QStringLiteral("5")));
        EXPECT_EQ(value(d, QStringLiteral("SELECT Setting FROM settings WHERE ID = 'NEXTNUM2'")),
                  QStringLiteral("5"));
        // The search for NEXTNUM2 can stop at NEXTNUM, whose comment is "counter". The new row
        // must start from empty fields, or it would inherit that comment.
        EXPECT_EQ(
            value(d, QStringLiteral("SELECT COUNT(*) FROM settings WHERE ID = 'NEXTNUM2' AND Comment IS "
                                    "NULL")),
            QStringLiteral("1"));
        // The size is asserted fatally because at(0) on an empty list is out of range. Only the
        // end of the line is compared, as other text stands before the user name.
        ASSERT_EQ(t->changelist.size(), 1);
        EXPECT_TRUE(t->changelist.at(0).endsWith(QStringLiteral(" ann Add setting NEXTNUM2 as 5")))
            << t->changelist.at(0).toStdString();
        // Changed.
        EXPECT_TRUE(savesetting(t.get(), QStringLiteral("NEXTNUM"), QStringLiteral("1001")))
            << jarerror->errormess.toStdString() << t->changelist.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(value(d, QStringLiteral("SELECT Setting FROM settings WHERE ID = 'NEXTNUM'")),
                  QStringLiteral("1001"));
        ASSERT_EQ(t->changelist.size(), 2);
        EXPECT_TRUE(
            t->changelist.at(1).endsWith(QStringLiteral(" ann Update setting NEXTNUM from 1000 to 1001")));
        // Equal: nothing written and nothing logged.
        EXPECT_TRUE(savesetting(t.get(), QStringLiteral("nextnum"), QStringLiteral("1001")));
        EXPECT_EQ(t->changelist.size(), 2);
        // Without change logging the lines go to the session log.
        t->logchanges = false;
        // The counter runs on from one database to the next, so the check compares with the count
        // just before the write, not with a fixed number.
        const int before = sessionlines;
        EXPECT_TRUE(savesetting(t.get(), QStringLiteral("colour"), QStringLiteral("red")));
        EXPECT_EQ(sessionlines, before + 1);
        EXPECT_EQ(sessionlog.last(), QStringLiteral("ann Add setting COLOUR as red"));
        EXPECT_EQ(findsettingvalue(t.get(), QStringLiteral("Colour"), QString()), QStringLiteral("red"));
        // A secret's value never reaches a log.
        EXPECT_TRUE(savesetting(t.get(), QStringLiteral("SmtpPassword"), QStringLiteral("hush")));
        EXPECT_TRUE(savesetting(t.get(), QStringLiteral("SmtpPassword"), QStringLiteral("hush2")));
        // The first save adds the row and the second changes it, so both log forms are covered,
        // and the old value has to be masked as well as the new one.
        EXPECT_EQ(sessionlog.mid(sessionlog.size() - 2),
                  (QStringList{"ann Add setting SMTPPASSWORD as ***",
                               "ann Update setting SMTPPASSWORD from *** to ***"}));
        // Only the log is masked; the table keeps the real value.
        EXPECT_EQ(findsettingvalue(t.get(), QStringLiteral("SMTPPASSWORD"), QString()),
                  QStringLiteral("hush2"));
        EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
    }
    // These settings are program-wide and would outlast the test. The log writer in particular
    // would keep references to locals that no longer exist.
    setcurrentusernamesource({});
    shareddatadefn = nullptr;
    setsessionlogwriter({});
}

TEST_F(LabTables, AFailedSettingWriteIsReported)
{
    // Only MariaDB takes part, because SQLite does not enforce the length given in VARCHAR.
    makesettings(db.get());
    auto t = opensettings(db.get());
    // The server refuses a value longer than its column.
    exec(QStringLiteral("SET SESSION sql_mode = 'STRICT_ALL_TABLES'"));
    // With change logging on, the failure is noted in the table's own changelist, where it is
    // looked for below.
    t->logchanges = true;
    t->refreshonfind = false;
    // Sixty characters go into a column of twenty, so strict mode turns the write into an error
    // where the server might otherwise cut the value short.
    EXPECT_FALSE(savesetting(t.get(), QStringLiteral("LONG"), QString(60, QLatin1Char('x'))));
    EXPECT_FALSE(jarok());
    ASSERT_FALSE(t->changelist.isEmpty());
    EXPECT_TRUE(t->changelist.last().contains(QStringLiteral(" Set id ")))
        << t->changelist.last().toStdString();
    // The error and the unsaved row would otherwise carry over into the next case and make it fail
    // for the wrong reason.
    jarerror->clearerror();
    t->cancelupdates();
    // A whole prefix is not reported as saved when one of its settings failed.
    const QStringList names{"ok", "long"}, values{"fine", QString(60, QLatin1Char('y'))};
    // The first setting fits its column and the second does not; one failure is enough to make the
    // result false.
    EXPECT_FALSE(savesettingsbyprefix(t.get(), QStringLiteral("EDI"), &names, &values));
    jarerror->clearerror();
    t->cancelupdates();
    // A table that is not open saves nothing.
    tsettingsjartable closed;
    EXPECT_FALSE(savesetting(&closed, QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_FALSE(savesetting(nullptr, QStringLiteral("A"), QStringLiteral("1")));
    jarerror->clearerror();
}

TEST_F(LabTables, WorkingDaysBothWays)
{
    for (tMysqlJardatabase *d : databases()) {
        SCOPED_TRACE(d->databasename.toStdString());
        // Dates are text in the form yyMMdd, which sorts in date order within a century. Day
        // numbers are text too, padded with zeros to six digits so that they sort like numbers.
        run(d, QStringLiteral("CREATE TABLE workingday (") + keycolumn(d, "WDate", 6) +
                   QStringLiteral(", DayIndex VARCHAR(6))"));
        // January 2024 from Monday the 1st, weekends left out; the 31st carries day 22 twice over.
        QStringList rows;
        // n is the next number to give out. The first 30 days of January 2024 hold 22 weekdays, so
        // n ends at 23 and n - 1 is 22, the number that the 31st then repeats.
        int n = 1;
        for (int day = 1; day <= 30; ++day) {
            const QDate date(2024, 1, day);
            if (date.dayOfWeek() <= 5) {
                rows << QStringLiteral("('%1', '%2')")
                            .arg(date.toString(QStringLiteral("yyMMdd")), workdaykey(n++));
            }
        }
        rows << QStringLiteral("('240131', '%1')").arg(workdaykey(n - 1));
        run(d, QStringLiteral("INSERT INTO workingday VALUES ") + rows.join(QLatin1Char(',')));

        tworkdayjartable t;
        ASSERT_TRUE(t.openworkdaysbydate(d->databasename));
        EXPECT_EQ(t.findworkdayindex(QStringLiteral("240105")), QStringLiteral("000005"));
        // The rows around the asked date came along into the cache.
        EXPECT_GE(t.cache.size(), 20);
        // Cache entries have the form date=number. The 10th is the eighth weekday: 1 to 5 are
        // numbers 1 to 5, and the 8th, 9th and 10th are 6, 7 and 8.
        EXPECT_EQ(t.cache.indexOf(QStringLiteral("240110=000008")) >= 0, true);
        // Saturday is not in the calendar: an empty answer, cached once.
        EXPECT_EQ(t.findworkdayindex(QStringLiteral("240106")), QString());
        EXPECT_EQ(t.findworkdayindex(QStringLiteral("240106")), QString());
        // A day off is stored with nothing after the equals sign, and asking a second time must
        // not add another entry.
        EXPECT_EQ(t.cache.filter(QStringLiteral("240106=")).size(), 1);
        EXPECT_EQ(t.findworkdayindex(QStringLiteral("240301")), QString());

        EXPECT_EQ(t.findworkdaydate(5), QStringLiteral("240105"));
        // Looking up a date by its number needs the other sort order, so the call above has
        // switched the table from date order to number order by itself.
        EXPECT_FALSE(t.openedbydate);
        // Two dates share the last number: the later one.
        EXPECT_EQ(t.findworkdaydate(n - 1), QStringLiteral("240131"));
        EXPECT_EQ(t.findworkdaydate(99), QString());
        EXPECT_EQ(t.findworkdaydate(0), QString());
        // A cached day needs no table; an uncached one goes back to the date order with a fresh cache.
        EXPECT_EQ(t.findworkdayindex(QStringLiteral("240102")), QStringLiteral("000002"));
        // The table is still in number order, which shows that the answer came from the cache and
        // no reopening took place.
        EXPECT_FALSE(t.openedbydate);
        EXPECT_EQ(t.findworkdayindex(QStringLiteral("240106")), QString());
        EXPECT_TRUE(t.openedbydate);
        // Nothing is left from the earlier question about 1 March, so the entries collected before
        // the switch were dropped, and 6 January was entered anew.
        EXPECT_EQ(t.cache.filter(QStringLiteral("240301=")).size(), 0);
        EXPECT_EQ(t.cache.filter(QStringLiteral("240106=")).size(), 1);
        EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
        t.close();
        // Opened by number first, the date order still reads the whole calendar.
        tworkdayjartable fresh;
        // The same table object is opened twice on purpose: a row limit set for the number order
        // must not stay in the query for the date order.
        ASSERT_TRUE(fresh.openworkdaysbyindex(d->databasename));
        ASSERT_TRUE(fresh.openworkdaysbydate(d->databasename));
        EXPECT_FALSE(fresh.opensql.contains(QStringLiteral("LIMIT"))) << fresh.opensql.toStdString();
        fresh.close();
    }
}

TEST(SendOutCode, JobNumberAndVersion)
{
    // The code is the job number padded to 14 digits, then two digits of version: 1234 and 3 give
    // 00000000001234 and 03. An empty version counts as 1, a longer one keeps its last two digits
    // (123 gives 23), and one that is no number gives 00. A job number of 15 digits is not cut, so
    // that code is 17 characters long.
    const struct {
        qint64 job;
        const char *version, *expected;
    } cases[] = {{1234, "3", "0000000000123403"}, {1234, "", "0000000000123401"},
                 {77, "12", "0000000000007712"},  {77, "123", "0000000000007723"},
                 {77, "x", "0000000000007700"},   {123456789012345, "1", "12345678901234501"}};
    tjobkeyjartable t;
    for (const auto &c : cases) {
        t.jobnum = c.job;
        t.version = QLatin1String(c.version);
        EXPECT_EQ(t.sendoutcode(), QLatin1String(c.expected));
    }
}

TEST(CustomerOptions, LettersExcludeEachOther)
{
    // Letters come out in a fixed order, whatever order they were read in. In 78HO the 8 drops
    // both 7 and O, although 7 and O may stand together, as O7 shows. A 5 drops 6, and X drops K,
    // P, U, V and W; the last two rows test order alone.
    const struct {
        const char *read, *written;
    } cases[] = {{"78HO", "8H"},
                 {"56", "5"},
                 {"6", "6"},
                 {"O7", "7O"},
                 {"XKPUVW", "X"},
                 {"", ""},
                 {":>.@!+=*^<ZYX", "XYZ<^*=+!@.>:"},
                 {"FEDCBA", "ABCDFE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read);
        tcustomerrec r;
        r.setoptiontext(QLatin1String(c.read));
        EXPECT_EQ(r.optiontext(), QLatin1String(c.written));
    }
    tcustomerrec r;
    r.setoptiontext(QStringLiteral("78HO"));
    // The text is not needed here. The call is made so that the checks below see the record after
    // writing, when the dropped letters must be gone from the record as well as from the text.
    r.optiontext();
    EXPECT_FALSE(r.option(QLatin1Char('7')));
    EXPECT_FALSE(r.option(QLatin1Char('O')));
    EXPECT_TRUE(r.option(QLatin1Char('H')));
    r.setoptiontext(QStringLiteral("5"));
    EXPECT_FALSE(r.option(QLatin1Char('6')));
    r.setoptiontext(QStringLiteral("1X"));
    EXPECT_TRUE(r.testcustomer());
}

TEST_F(LabTables, CustomerRowsReadAndWriteWithTheirRules)
{
    // Expiry is judged against today, so the date is fixed at 15 June 2024: 240614 has expired and
    // 240615 has not. The clock is declared before its override and so outlives it.
    platform::FakeClock clock(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
    platform::ClockOverride useclock(clock);
    for (tMysqlJardatabase *d : databases()) {
        SCOPED_TRACE(d->databasename.toStdString());
        QStringList columns{keycolumn(d, "C0", 12)};
        // The table has 92 columns, C0 to C91. The first 53 end at C52, so the column of a
        // numbered N field is 52 plus its number: N12 is C64 and N39 is C91.
        for (int i = 1; i < 53 + 39; ++i) {
            columns << QStringLiteral("C%1 VARCHAR(40)").arg(i);
        }
        run(d,
            QStringLiteral("CREATE TABLE customers (") + columns.join(QLatin1Char(',')) + QLatin1Char(')'));
        // N1 current amount (53), N2 flag (54), N12 pending amount (64), N13 its reference (65),
        // N19 expiry (71), N39 (91) left null.
        run(d, QStringLiteral(
                   "INSERT INTO customers (C0, C2, C3, C18, C27, C45, C53, C54, C64, C65, C71) VALUES "
                   "('000042', 'O\\\\''Neil', 'Line\\\\n2', 'g', 'Rabc', '78HO', '10.00', '1', "
                   "'25.50', 'R1', '240614'), "
                   "('000043', 'Second', '', '', '', 'X', '0', '1', '0', '', '240615')"));
        tcustomerjartable t;
        t.limitcount = -1;
        // Account numbers are padded with zeros to this width, which is how 43 finds the row
        // 000043 further down.
        t.accountwidth = 6;
        t.open(d->databasename, QStringLiteral("customers"), 0);
        ASSERT_TRUE(t.TableOpen);
        // The row for 000042 carries R1, and this different reference is what makes its pending
        // amount due. The 25.50 replaces the current 10.00 and is not added to it. The row then
        // carries R2, so the same amount is not taken again at the next read.
        t.pendingreference = QStringLiteral("R2");

        EXPECT_FALSE(findcustomerrecord(&t, QStringLiteral("000099")));
        ASSERT_TRUE(findcustomerrecord(&t, QStringLiteral("000042")));
        // This refers to the table's own record, not to a copy, so the next search changes what it
        // shows.
        const tcustomerrec &c = t.customer;
        // The column holds O\'Neil with its backslash. Reading undoes such escapes, and likewise
        // turns a backslash and n into a line break in the address.
        EXPECT_EQ(c.name, QStringLiteral("O'Neil"));
        EXPECT_EQ(c.address[0], QStringLiteral("Line\n2"));
        EXPECT_EQ(c.group2[0], QStringLiteral("g"));
        EXPECT_TRUE(c.group1[0].isEmpty());
        // C27 holds two fields in one: its first character is codechar and the rest is code.
        EXPECT_EQ(c.codechar, QLatin1Char('R'));
        EXPECT_EQ(c.code, QStringLiteral("abc"));
        // A null number reads as -1, which keeps it apart from a stored 0.
        EXPECT_EQ(c.intN39, -1);
        // Expired yesterday: the flag is cleared in the record only.
        EXPECT_FALSE(c.expiringflag);
        EXPECT_TRUE(c.expirydate.isEmpty());
        // The pending amount is applied once and written back.
        EXPECT_DOUBLE_EQ(c.currentamount, 25.5);
        EXPECT_EQ(c.pendingreference, QStringLiteral("R2"));
        EXPECT_EQ(value(d, QStringLiteral("SELECT C65 FROM customers WHERE C0 = '000042'")),
                  QStringLiteral("R2"));
        // Writing back the pending amount saves other fields too, so the options reach the row in
        // their reduced form.
        EXPECT_EQ(value(d, QStringLiteral("SELECT C45 FROM customers WHERE C0 = '000042'")),
                  QStringLiteral("8H"));
        EXPECT_EQ(value(d, QStringLiteral("SELECT C71 FROM customers WHERE C0 = '000042'")), QString());
        // The name is escaped again on the way out, so the column holds the same text as before
        // the read.
        EXPECT_EQ(value(d, QStringLiteral("SELECT C2 FROM customers WHERE C0 = '000042'")),
                  QStringLiteral("O\\'Neil"));
        // Expiring today is not expired.
        ASSERT_TRUE(findcustomerrecord(&t, QStringLiteral("000043")));
        EXPECT_TRUE(t.customer.expiringflag);
        EXPECT_TRUE(t.customer.testcustomer());

        // Written back: the account and linked accounts padded, the password enciphered.
        t.customer.account = QStringLiteral("43");
        t.customer.linkedaccounts = {QStringLiteral("7"), QString(), QStringLiteral("12")};
        t.customer.password = QStringLiteral("pw");
        // An empty codechar is written as a blank so that code keeps its place behind it. The code
        // is cut to three characters, so "long" is stored as " lon".
        t.customer.codechar = QChar();
        t.customer.code = QStringLiteral("long");
        t.customer.intN39 = 5;
        ASSERT_TRUE(updatecustomerrecord(&t)) << jarerror->errormess.toStdString();
        EXPECT_EQ(value(d, QStringLiteral("SELECT C12 FROM customers WHERE C0 = '000043'")),
                  QStringLiteral("000007"));
        // An empty linked account stays empty and is not padded to 000000.
        EXPECT_EQ(value(d, QStringLiteral("SELECT C13 FROM customers WHERE C0 = '000043'")), QString());
        EXPECT_EQ(value(d, QStringLiteral("SELECT C27 FROM customers WHERE C0 = '000043'")),
                  QStringLiteral(" lon"));
        EXPECT_NE(value(d, QStringLiteral("SELECT C48 FROM customers WHERE C0 = '000043'")),
                  QStringLiteral("pw"));
        EXPECT_EQ(value(d, QStringLiteral("SELECT C91 FROM customers WHERE C0 = '000043'")),
                  QStringLiteral("5"));
        // The record is emptied first. If it still held account and name, the search would answer
        // from memory, and the checks below would prove nothing about the stored row.
        t.customer = tcustomerrec();
        ASSERT_TRUE(findcustomerrecord(&t, QStringLiteral("000043")));
        EXPECT_EQ(t.customer.password, QStringLiteral("pw"));
        EXPECT_EQ(t.customer.linkedaccounts[2], QStringLiteral("000012"));
        EXPECT_EQ(t.customer.intN39, 5);
        // The record already holding the account with a name answers without a search.
        EXPECT_TRUE(findcustomerrecord(&t, QStringLiteral("000043")));
        EXPECT_FALSE(findcustomerrecord(nullptr, QStringLiteral("000043")));
        EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
        t.close();
    }
}

TEST(LabTableUnits, ProgramWideValues)
{
    EXPECT_FALSE(labtablesopen());
    EXPECT_EQ(labjardatabase, nullptr);
    EXPECT_EQ(labdrsjartable, nullptr);
    // Dates and positions in the name lists are pinned by value, since the lists are read by
    // number and a shifted entry would put the wrong name to a number.
    EXPECT_EQ(basedate, QDate(1986, 12, 31));
    EXPECT_EQ(postagemethodnames[7], QStringLiteral("Postage Weekly"));
    EXPECT_EQ(purchaseorderstatenames[3], QStringLiteral("Part."));
    EXPECT_TRUE(productgroupnames[6].isEmpty());
    tlabtables set;
    tsettingsjartable settings;
    set.settingstable = &settings;
    // The global now points to objects on the stack; it owns neither the set nor the settings
    // table.
    labtables = &set;
    EXPECT_TRUE(labtablesopen());
    EXPECT_EQ(settingsjartable(), &settings);
    // The layers below the lab tables (web-service mail settings) see the same table.
    EXPECT_EQ(sharedsettingstable(), static_cast<settingstablesource *>(&settings));
    // The set exists but has no customer table, so the accessor passes on a null pointer, which
    // callers have to expect.
    EXPECT_EQ(customerjartable(), nullptr);
    // Cleared while the set is still alive and before the shut-down calls below, so that they do
    // not meet a pointer to stack objects.
    labtables = nullptr;
    printposettings.forcepdf = true;
    printposettings.pdffilename = QStringLiteral("po.pdf");
    printposettings.clear();
    EXPECT_FALSE(printposettings.forcepdf);
    EXPECT_TRUE(printposettings.pdffilename.isEmpty());

    // Shut-down frees what was set and leaves nil behind; run twice it frees nothing twice.
    labjardatabase = new tMysqlJardatabase(QStringLiteral("unopened"));
    // Both objects are made with new because the shut-down functions take over and delete them.
    // Neither has been opened, so freeing must also work for an unused object.
    labdrsjartable = new tdrsjartable;
    labtablesshutdown();
    labdrsshutdown();
    EXPECT_EQ(labjardatabase, nullptr);
    EXPECT_EQ(labdrsjartable, nullptr);
    labtablesshutdown();
    labdrsshutdown();
}

} // namespace
