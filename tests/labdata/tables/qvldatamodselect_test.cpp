// The data module's order selections on MariaDB (both stacks) and SQLite: the statement of each
// selection, what it selects from real rows, and the jobs of the loaded orders.

#include "common/testsupport.h"
#include "datamodfixture.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlorder.h"
#include "platform/clock.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace
{

using namespace datamodtest;

// One row of the orders table. The OrderID column has no field here because selecttables derives
// it from account and reference. Dates are text compared character by character, either yyMMdd or
// yyMMddhhmm, so 15 January 2024 is "240115" and half past nine that day "2401150930". An empty
// date means the event has not happened.
struct trow {
    qint64 job;
    QString account;
    QString reference;
    int status;
    QString entered;
    QString received;
    QString tray;
    QString cancelled;
};

// Orders, jobs and tray tables as the selections use them.
void selecttables(tdbconnection &c, bool sqlite, const std::vector<trow> &rows)
{
    // The ASSERT macros below return from this function alone, so a caller has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE or check for failures itself.
    QSqlQuery q(c.database());
    for (const char *table : {"orders", "jobs", "tray"}) {
        // A plain DROP TABLE fails on a missing table, so all three tables must already exist when
        // this runs.
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE ") + QLatin1String(table)));
    }
    // PADSPACE is not one of SQLite's built-in collations, so it has to be registered on the
    // connection passed in, or the CREATE TABLE statements fail.
    const QString collate = sqlite ? QStringLiteral("COLLATE PADSPACE") : QString();
    const QString latin = sqlite ? QString() : QStringLiteral(" CHARACTER SET latin1");
    // The two-argument arg() fills every %1 with the collation and %2 with the character set in
    // one pass; on each server one of them is empty. The nine columns are counted again in
    // LookUpTablesForCustomersAndLongLists, so a new column here changes the number expected
    // there.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE orders (AutoJobnum BIGINT NOT NULL PRIMARY KEY, OrderID "
                                      "VARCHAR(60) %1, AccountNo VARCHAR(10) %1, Reference VARCHAR(30), "
                                      "OrderStatus INT, EnteredDate VARCHAR(12), ReceivedDate VARCHAR(12), "
                                      "JobTray VARCHAR(10), Cancelled VARCHAR(12))%2")
                           .arg(collate, latin)))
        << q.lastError().text().toStdString();
    // Jobs can be reached in two ways, by AutoJobnum and by OrderId, and JobsOfTheLoadedOrders
    // reads them both ways. OrderId has the same type and collation as in orders, so that the two
    // compare alike.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE jobs (AutoJobnum BIGINT NOT NULL PRIMARY KEY, OrderId "
                                      "VARCHAR(60) %1, JobData TEXT, TrackData TEXT, PriceData TEXT, "
                                      "CommentData TEXT)%2")
                           .arg(collate, latin)))
        << q.lastError().text().toStdString();
    // TrayId holds at most eight characters, which "TRAY0005" in DateSelectionsOnRealRows fills
    // exactly.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE tray (TrayId VARCHAR(8) %1 NOT NULL PRIMARY KEY, OrderId "
                                      "VARCHAR(60) %1)%2")
                           .arg(collate, latin)))
        << q.lastError().text().toStdString();
    // A batch of 100 rows binds 900 values, which stays under the limit of 999 parameters that
    // older SQLite builds have by default. 620 rows make seven statements, the last with 20 rows.
    // With no rows the loop does not run, so no INSERT without a value group is sent.
    for (size_t from = 0; from < rows.size(); from += 100) {
        QString sql = QStringLiteral("INSERT INTO orders VALUES ");
        QVariantList values;
        for (size_t i = from; i < std::min(rows.size(), from + 100); ++i) {
            const trow &r = rows[i];
            sql += QStringLiteral("(?,?,?,?,?,?,?,?,?),");
            // The values are bound by position, so they must follow the column order of the CREATE
            // TABLE above, with the derived OrderID second.
            values << r.job << padorderid(r.account, r.reference, false) << r.account << r.reference
                   << r.status << r.entered << r.received << r.tray << r.cancelled;
        }
        // Drops the comma after the last value group, which would be a syntax error.
        sql.chop(1);
        ASSERT_TRUE(q.prepare(sql));
        for (const QVariant &v : values) {
            q.addBindValue(v);
        }
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
}

// Runs one TQVLDataModule against freshly filled tables. A test calls connect() first, then a
// selection, and compares what loaded() and lastsql() give back. The module, its look-up database
// and the connections from own() all work on the same data, but each through its own connection.
class DataModuleSelectTest : public DataModuleStackTest
{
protected:
    void TearDown() override
    {
        // The global is cleared before the module is freed, so that it never points at a dead
        // object. The module goes before the look-up database because its callbacks capture this
        // fixture and hand out that database. The base class comes last, after everything that was
        // opened on its database is closed.
        QVLDataModule = nullptr;
        module.reset();
        lookup.reset();
        DataModuleStackTest::TearDown();
    }

    // Fills the database, then starts the module on it and stops the test if it does not connect.
    // The optional callback runs on the same connection after the three tables exist, so it can
    // add rows that refer to the orders.
    void connect(const std::vector<trow> &rows, const std::function<void(tdbconnection &, bool)> &more = {})
    {
        ASSERT_NO_FATAL_FAILURE(preparedatabase(true, [&](tdbconnection &c, bool lite) {
            // A fatal failure in here ends selecttables but not this lambda; the surrounding
            // ASSERT_NO_FATAL_FAILURE is what stops connect().
            selecttables(c, lite, rows);
            if (more) {
                more(c, lite);
            }
        }));
        module = std::make_unique<TQVLDataModule>();
        // Set before initialisesql, so that code reaching the module through the global finds this
        // one during start-up as well.
        QVLDataModule = module.get();
        module->initialisesql(folder, QString(), nullptr);
        ASSERT_TRUE(module->fDBConnected) << module->sqlerrorlist.join('\n').toStdString();
        // The callback returns a plain pointer while the fixture keeps ownership. The database is
        // opened at the first call, so a test that needs no look-up table never opens it.
        module->Lookupdatabase = [this] { return lookupdb(); };
        // The order reader has a callback of its own and may be absent, hence the check.
        if (module->DBOrder) {
            module->DBOrder->lookupdatabase = [this] { return lookupdb(); };
        }
    }

    // Opens the look-up database once and returns the same object from then on. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value. After a failed open
    // the object is still kept and returned, so later calls do not try again.
    tMysqlJardatabase *lookupdb()
    {
        if (!lookup) {
            if (sqlite()) {
                lookup = std::make_unique<tMysqlJardatabase>(folder + QStringLiteral("data/lab.db"));
                // The stack and protocol have to be chosen before opendatabase, which connects
                // with them.
                lookup->UsingZeos = true;
                lookup->zeosprotocol = QStringLiteral("sqlite");
                EXPECT_TRUE(lookup->opendatabase(folder + QStringLiteral("data/lab.db"), QString(), QString(),
                                                 QString(), QString(), 0));
            } else {
                lookup = std::make_unique<tMysqlJardatabase>(database);
                // For MySQL clients on Unix, "localhost" means the socket file, so the test
                // server's socket must be set before opening.
                lookup->socketpath = testdb::server().socket;
                EXPECT_TRUE(lookup->opendatabase(database, testdb::username, testdb::password,
                                                 QStringLiteral("localhost"), QString(), 3306));
            }
        }
        return lookup.get();
    }

    // A second connection beside the module's, owned by the caller. Tests use it to change tables
    // behind the module's back and to see what has really reached the server. On MariaDB it is a
    // dbExpress connection, even when the module under test runs on Zeos.
    std::unique_ptr<tdbconnection> own()
    {
        std::unique_ptr<tdbconnection> c;
        if (sqlite()) {
            c = std::make_unique<tdbconnection>(tdbstack::zeos, tdbdriver::sqlite);
            c->databasename = folder + QStringLiteral("data/lab.db");
        } else {
            c = std::make_unique<tdbconnection>(tdbstack::dbexpress, tdbdriver::mysql);
            testdb::configure(*c, database);
        }
        EXPECT_TRUE(c->connect());
        return c;
    }

    // Reads through a fresh connection, so a change that exists only in the module's local copy
    // does not show up here.
    QString onserver(const QString &sql)
    {
        auto c = own();
        return testdb::scalar(*c, sql);
    }

    // The job numbers the orders copy holds, ascending; {-1} when it is closed.
    std::vector<qint64> loaded() const
    {
        // The method is const but moves the cursor of the copy, which stands past the last row
        // afterwards. A caller that wants to edit must call first() again. The closed marker -1
        // keeps a closed copy apart from an open one without rows, which gives an empty list.
        tclientdataset &cds = *module->cdsQuarendel;
        if (!cds.active()) {
            return {-1};
        }
        std::vector<qint64> jobs;
        for (cds.first(); !cds.eof(); cds.next()) {
            jobs.push_back(cds.value(QStringLiteral("AutoJobnum")).toLongLong());
        }
        // Most selections have no ORDER BY, so the row order is up to the server and must not
        // decide a comparison.
        std::sort(jobs.begin(), jobs.end());
        return jobs;
    }

    // A statement as this stack writes it: SQLite takes text literals in single quotes.
    QString dialect(QString sql) const
    {
        // Replaces every double quote, so "xx" becomes 'xx'. An expected statement passed through
        // here must therefore not have a double quote inside a value.
        if (sqlite()) {
            sql.replace(QLatin1Char('"'), QLatin1Char('\''));
        }
        return sql;
    }

    // Holds the last statement given to the dataset even if opening it failed, which
    // ReadjobLeavesTheCopyOpen relies on.
    QString lastsql() const { return module->QVLOrderds->Lastsql; }

    // 15 January 2024, 10:00.
    platform::FakeClock clock{QDateTime(QDate(2024, 1, 15), QTime(10, 0))};
    // Must be declared after the clock: members are destroyed in reverse order, so the override
    // ends before the clock it refers to is gone.
    platform::ClockOverride clockoverride{clock};
    // Left to the destructor, the look-up database would be destroyed before the module, as it is
    // declared later. TearDown resets both explicitly to get the opposite order.
    std::unique_ptr<TQVLDataModule> module;
    std::unique_ptr<tMysqlJardatabase> lookup;
};

// The two blanks before FROM are part of the compared text.
const QString Full = QStringLiteral("SELECT *  FROM `orders`");

// One selection and what it should leave behind. The statement is written with MariaDB's double
// quotes and goes through dialect() before it is compared.
struct tcase {
    const char *name;
    std::function<void(TQVLDataModule &)> run;
    QString sql;
    QString label;               // the report line is label + sql; empty: no report line
    std::optional<bool> headers; // none: left as it was
};

// Every selection's statement, its report line and the header flag, each run on the server.
TEST_P(DataModuleSelectTest, EverySelectionWritesItsStatement)
{
    // The single row is there to give the statements a table to run on. This test compares their
    // text and whether they open, not the rows they return.
    ASSERT_NO_FATAL_FAILURE(connect({{5, "AB", "r1", 1, "240101", "", "T1", ""}}));
    // The account is padded to ten characters before the wildcard, here "AB" and eight blanks, so
    // that an account "ABC" does not match. A name longer than ten characters gets no padding.
    const QString ab = QStringLiteral("AB        %");
    // Expected dates follow from the fixed clock or the date passed in. Ten recent days before 15
    // January 2024 start at 240105, and orders not yet received go back a further year to 230105.
    // A completed range of 7 days up to 240115 runs from 2401080000 to 2401152359. The order of
    // the cases matters: ReadReferences must stay the last one that sets JobheadersAccount, which
    // is checked after the loop and keeps the account uncut and in lower case.
    const std::vector<tcase> cases = {
        {"ReadAlljobs", [](TQVLDataModule &m) { m.ReadAlljobs(5); }, Full, "Read All Jobs: ", true},
        {"Readjobheaders", [](TQVLDataModule &m) { m.Readjobheaders("AB"); },
         Full + " WHERE `OrderID` LIKE \"" + ab + "\"", "Read Job Headers:", true},
        {"Readjobheaders long account kept whole",
         [](TQVLDataModule &m) { m.Readjobheaders("ABCDEFGHIJKL"); },
         Full + " WHERE `OrderID` LIKE \"ABCDEFGHIJKL%\"", "Read Job Headers:", true},
        {"Readjobsforaccount", [](TQVLDataModule &m) { m.Readjobsforaccount(QString()); }, Full,
         "Read Job Headers:", true},
        {"ReadjobheadersforAccounts",
         [](TQVLDataModule &m) {
             // Accounts given as a list are compared with AccountNo by equality, so they are
             // neither padded nor given a wildcard.
             m.ReadjobheadersforAccounts({"A", "B"});
         },
         Full + " WHERE ( `AccountNo` = \"A\") or ( `AccountNo` = \"B\")", "Read Job Headers:", true},
        {"ReadOrders empty", [](TQVLDataModule &m) { m.ReadOrders({}); }, Full + " where Orderid = \"\"", "",
         true},
        {"ReadOrders",
         [](TQVLDataModule &m) {
             // Empty entries are dropped from a list. A list with no entries at all becomes a
             // comparison with "" instead, because "in ()" is a syntax error on MariaDB.
             m.ReadOrders({"X", "", "Y"});
         },
         Full + " where `Orderid` in (\"X\",\"Y\")", "Read Orders", true},
        {"ReadJobnums",
         [](TQVLDataModule &m) {
             // Blanks around a job number are trimmed, so " 7" is sent as "7".
             m.ReadJobnums({"5", " 7"});
         },
         Full + " where `AutoJobnum` in (\"5\",\"7\")", "Read Jobnums", true},
        {"ReadJobnums empty", [](TQVLDataModule &m) { m.ReadJobnums({}); }, Full + " where AutoJobnum = \"\"",
         "", true},
        {"ReadCurrentOrders", [](TQVLDataModule &m) { m.ReadCurrentOrders(); },
         Full + " where ((`ReceivedDate` = \"\") and (`OrderStatus` <> 13) and (`EnteredDate` > "
                "\"2301150000\") )",
         "Read Current:", false},
        {"ReadCurrentOrdersPastStatus", [](TQVLDataModule &m) { m.ReadCurrentOrdersPastStatus(40); },
         Full + " where ((`OrderStatus` < 89) and (`OrderStatus` <> 13) and (`OrderStatus` > 40) and "
                "(`EnteredDate` > \"2301150000\") )",
         "Read Current:", false},
        {"ReadCurrentOrderstatus", [](TQVLDataModule &m) { m.ReadCurrentOrderstatus(); },
         Full + " where ((`OrderStatus` < 99) and (`OrderStatus` <> 13))", "Read Current:", false},
        {"ReadCurrentOrdersinatray", [](TQVLDataModule &m) { m.ReadCurrentOrdersinatray(6); },
         "select orders.* from orders, tray where tray.orderid = orders.orderid and length(tray.trayid) <= 6",
         "Read Current:", false},
        {"ReadRecentOrders", [](TQVLDataModule &m) { m.ReadRecentOrders(10); },
         Full + " where (`EnteredDate` >= \"240105\") or ((`ReceivedDate` = \"\") and (`EnteredDate` "
                ">=\"230105\")) or (`ReceivedDate` >= \"240105\")",
         "Read Recent:", false},
        {"Readrecentordersforaccount",
         [](TQVLDataModule &m) { m.Readrecentordersforaccount("AB", 10, true); },
         Full + " WHERE `OrderID` LIKE \"" + ab +
             "\" AND ((`EnteredDate` >= \"240105\") or (`ReceivedDate` = \"\") or (`ReceivedDate` >= "
             "\"240105\"))",
         "Read Job Headers(C):", true},
        {"ReadReferences account cut and upper-cased",
         [](TQVLDataModule &m) { m.ReadReferences("abcdefghijkl", {"r1"}); },
         Full + " where `Orderid` in (\"ABCDEFGHIJR1" + QString(28, ' ') + "\")", "Read Job Headers:", true},
        // A negative limit (the last day of a job-number range) takes the whole day.
        {"ReadOrdersenteredonaday", [](TQVLDataModule &m) { m.ReadOrdersenteredonaday("150124", -1); },
         Full + " where ((`Entereddate` > \"240115000000\") and (`EnteredDate` < \"240115235959\")) or "
                "((`Entereddate` >= \"240115\") and (`EnteredDate` <= \"240115\")) Order by `AutoJobNum` ASC",
         "Read Completed:", false},
        {"ReadOrdersenteredonaday limited",
         [](TQVLDataModule &m) { m.ReadOrdersenteredonaday("150124", 10); },
         Full + " where ((`Entereddate` > \"240115000000\") and (`EnteredDate` < \"240115235959\")) or "
                "((`Entereddate` >= \"240115\") and (`EnteredDate` <= \"240115\")) Order by `AutoJobNum` ASC "
                "LIMIT 100",
         "Read Completed:", false},
        {"ReadCompletedOrders", [](TQVLDataModule &m) { m.ReadCompletedOrders(true, "240115", 7, {}, ""); },
         Full + " where (`ReceivedDate` >= \"2401080000\") and (`ReceivedDate` <=\"2401152359\") and "
                "(`OrderStatus` <> 13)",
         "Read Completed:", false},
        {"ReadCompletedOrders filtered",
         [](TQVLDataModule &m) { m.ReadCompletedOrders(false, "240115", 7, {}, "`JobTray` <> ''"); },
         Full + " where (`ReceivedDate` >= \"2401080000\") and (`ReceivedDate` <=\"2401152359\") and "
                "(`OrderStatus` <> 13) and (`JobTray` <> '')",
         "Read Completed:", false},
        {"ReadCancelledOrders", [](TQVLDataModule &m) { m.ReadCancelledOrders(true, "240115", 7, {}); },
         Full +
             " where (`Cancelled` >= \"2401080000\") and (`Cancelled` <=\"2401152359\") and (`OrderStatus` = "
             "13)",
         "Read Completed:", false},
        {"ReadFirstJob", [](TQVLDataModule &m) { m.ReadFirstJob(); }, "SELECT * FROM `orders` LIMIT 10",
         "Read First Job: ", std::nullopt},
        {"Readfirstjob account", [](TQVLDataModule &m) { m.Readfirstjob("AB"); },
         "SELECT * FROM `orders` WHERE `OrderID` LIKE '" + ab + "' LIMIT 1",
         "Read First Job: ", std::nullopt},
        {"Readfirstjob after a date",
         [](TQVLDataModule &m) { m.Readfirstjob("AB", QStringLiteral("240101")); },
         "SELECT * FROM `orders` WHERE `OrderID` LIKE \"" + ab + "\"and (`EnteredDate` >= \"240101\")",
         "Read First Job: ", std::nullopt},
        {"Readfirstjobafter", [](TQVLDataModule &m) { m.Readfirstjobafter("AB", 7); },
         "SELECT * FROM `orders` WHERE (`OrderID` LIKE \"" + ab + "\")and (`Autojobnum` >= 7)",
         "Read First Job: ", std::nullopt},
        {"Readjob", [](TQVLDataModule &m) { EXPECT_TRUE(m.Readjob(" ID ", "Src")); },
         "Select * from `orders` where OrderID = \"ID\"", "Src Read Job: ", false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the flag at the opposite of the expected value, so a selection that forgets to
        // set it fails. Cases without an expectation start at true and must still be true
        // afterwards.
        module->JobHeadersread = !c.headers.value_or(false);
        // Cleared for each case, so that entry 0 below is this selection's own report line.
        module->sqlerrorlist.clear();
        c.run(*module);
        const QString expected = dialect(c.sql);
        EXPECT_EQ(lastsql().toStdString(), expected.toStdString());
        if (QLatin1String(c.name) != QLatin1String("Readjob")) {
            EXPECT_EQ(module->JobHeadersread, c.headers.value_or(true));
        }
        // value(0) gives an empty string for an empty list instead of reading out of range. Later
        // lines are not compared, as some selections report their completion after the statement.
        const QString firstline = module->sqlerrorlist.value(0);
        if (c.label.isEmpty()) {
            // The two selections with an empty list must not report anything.
            EXPECT_TRUE(module->sqlerrorlist.isEmpty()) << module->sqlerrorlist.join('\n').toStdString();
        } else {
            // The report shows the statement as it was sent, so on SQLite it has single quotes
            // too.
            EXPECT_EQ(firstline.toStdString(), (c.label + expected).toStdString());
        }
        // Each statement runs on the server.
        EXPECT_TRUE(module->cdsQuarendel->active()) << module->sqlerrorlist.join('\n').toStdString();
        // A module that counts as disconnected skips its selections, so a lost connection would
        // spoil all the cases that follow.
        EXPECT_TRUE(module->fDBConnected);
    }
    // The last header list named its account.
    EXPECT_EQ(module->JobheadersAccount, QStringLiteral("abcdefghijkl"));
}

// Caller text is escaped: a quote in an account or order id selects by that text and nothing else.
TEST_P(DataModuleSelectTest, CallerTextCannotAddConditions)
{
    const QString odd = QStringLiteral("O\"B'\\");
    ASSERT_NO_FATAL_FAILURE(connect({{5, "AB", "r1", 1, "240101", "", "", ""},
                                     {6, odd, "r2", 1, "240101", "", "", ""},
                                     {7, "CD", "r3", 1, "240101", "", "", ""}}));
    // Pasted in unescaped between double quotes, this text would give LIKE "" OR 1=1 OR "%" and
    // select all three orders.
    module->Readjobheaders(QStringLiteral("\" OR 1=1 OR \""));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    module->ReadjobheadersforAccounts({odd});
    EXPECT_EQ(loaded(), std::vector<qint64>{6});
    // The first entry is the real id of job 6. The second would close the list and add a condition
    // that holds for every row, so jobs 5 and 7 would appear as well.
    module->ReadOrders({padorderid(odd, "r2", false), QStringLiteral("x\") or (1=1")});
    EXPECT_EQ(loaded(), std::vector<qint64>{6});
    // Lines that are no job numbers are left out (and reported).
    module->ReadJobnums({QStringLiteral("5"), QStringLiteral("7) or (1=1")});
    EXPECT_EQ(loaded(), std::vector<qint64>{5});
    // Readjob returns true although no order matches: the result says that the copy was opened,
    // not that a row was found.
    EXPECT_TRUE(module->Readjob(QStringLiteral("\" or \"\"=\""), QStringLiteral("t")));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
}

// What the date selections take from real rows (today is 15 January 2024).
TEST_P(DataModuleSelectTest, DateSelectionsOnRealRows)
{
    ASSERT_NO_FATAL_FAILURE(connect({
        {1, "AB", "cur", 1, "2401101200", "", "T1", ""},          // current
        {2, "AB", "old", 1, "2212011200", "", "", ""},            // entered over a year ago
        {3, "AB", "rec", 1, "2401101200", "2401121000", "", ""},  // received on the 12th
        {4, "CD", "can", 13, "2401101200", "", "", "2401131000"}, // cancelled on the 13th
        {5, "CD", "day", 50, "240115", "", "T2", ""},             // entered today, date alone
        {6, "CD", "tim", 50, "2401150930", "2401150945", "", ""}, // entered today with a time
        {7, "EF", "rec", 1, "2401011200", "2401141000", "", ""},  // received on the 14th
    }));
    // Job 2 was entered before 2301150000, jobs 3, 6 and 7 have been received and job 4 has status
    // 13. Job 5 has a date without a time, but as text "240115" still sorts after "2301150000".
    module->ReadCurrentOrders();
    EXPECT_EQ(loaded(), (std::vector<qint64>{1, 5}));
    // This selection goes by status and does not look at ReceivedDate, so job 6 is included
    // although it has been received.
    module->ReadCurrentOrdersPastStatus(40);
    EXPECT_EQ(loaded(), (std::vector<qint64>{5, 6}));
    // The day is passed as ddMMyy. Job 6 falls between 240115000000 and 240115235959. Job 5 holds
    // just "240115", which as text sorts before 240115000000, so it is found through the second
    // pair of conditions.
    module->ReadOrdersenteredonaday(QStringLiteral("150124"), 10);
    EXPECT_EQ(loaded(), (std::vector<qint64>{5, 6}));
    // The 7 days run from 2401080000 to 2401152359 on ReceivedDate, whatever the entry date: job 7
    // was entered on the 1st but received on the 14th.
    module->ReadCompletedOrders(true, QStringLiteral("240115"), 7, {}, QString());
    EXPECT_EQ(loaded(), (std::vector<qint64>{3, 6, 7}));
    // Takes the same range on the Cancelled column, together with status 13.
    module->ReadCancelledOrders(true, QStringLiteral("240115"), 7, {});
    EXPECT_EQ(loaded(), std::vector<qint64>{4});
    // Three days back is 240112. Jobs 1 and 2 were entered earlier but have not been received, and
    // this selection sets no age limit for those. Job 3 qualifies through its receipt on the 12th.
    module->Readrecentordersforaccount(QStringLiteral("AB"), 3, false);
    EXPECT_EQ(loaded(), (std::vector<qint64>{1, 2, 3}));
    // The given number is included: job 5 is in the result, while job 4 of the same account is
    // below it.
    module->Readfirstjobafter(QStringLiteral("CD"), 5);
    EXPECT_EQ(loaded(), (std::vector<qint64>{5, 6}));
    EXPECT_TRUE(module->JobDetailsread);
    // Orders in trays with short ids.
    {
        // The inner block closes this connection before the module reads the tray table.
        auto c = own();
        QSqlQuery q(c->database());
        for (const auto &[trayid, job] : {std::pair{"T1", 1}, std::pair{"T2", 5}, std::pair{"TRAY0005", 3}}) {
            // The order id is copied from the orders row, so the join on it finds exactly the
            // stored, padded text.
            ASSERT_TRUE(
                q.prepare(QStringLiteral("INSERT INTO tray VALUES (?, (SELECT OrderID FROM orders WHERE "
                                         "AutoJobnum = ?))")));
            q.addBindValue(QLatin1String(trayid));
            q.addBindValue(job);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    // Tray ids of up to two characters qualify. T1 and T2 lead to jobs 1 and 5, while TRAY0005
    // leaves job 3 out. The selection uses the tray table, not the JobTray column.
    module->ReadCurrentOrdersinatray(2);
    EXPECT_EQ(loaded(), (std::vector<qint64>{1, 5}));
    // Unlike Readjob, ReadJobnum tells whether the job was found.
    EXPECT_TRUE(module->ReadJobnum(QStringLiteral("3")));
    EXPECT_FALSE(module->ReadJobnum(QStringLiteral("99")));

    // An impossible day selects nothing new and says so.
    module->sqlerrorlist.clear();
    // Read as ddMMyy this would be the 32nd of February 2024.
    module->ReadOrdersenteredonaday(QStringLiteral("320224"), 0);
    EXPECT_TRUE(module->sqlerrorlist.value(0).startsWith(QStringLiteral("Error not a date")));
}

// Customer lists and long key lists are joined through a look-up table; only order columns are listed.
TEST_P(DataModuleSelectTest, LookUpTablesForCustomersAndLongLists)
{
    std::vector<trow> rows;
    // Odd jobs belong to AB and even ones to CD, and jobs 1 to 3 alone are received. 620 rows
    // leave enough to build lists on both sides of the 500 limit.
    for (int i = 1; i <= 620; ++i) {
        rows.push_back({i, i % 2 ? "AB" : "CD", QStringLiteral("R%1").arg(i), 1, "2401011000",
                        i <= 3 ? "2401141000" : "", "", ""});
    }
    ASSERT_NO_FATAL_FAILURE(connect(rows));
    const int columns = 9;

    // Jobs 1 to 3 are in the date range, and job 2 is the one among them that belongs to CD.
    module->ReadCompletedOrders(true, QStringLiteral("240115"), 7, {QStringLiteral("CD")}, QString());
    EXPECT_EQ(loaded(), std::vector<qint64>{2});
    // A tenth field would mean that the key column of the look-up table had come along with the
    // order columns.
    EXPECT_EQ(module->cdsQuarendel->fieldcount(), columns);
    // The table name differs from run to run, so a pattern is used. The back reference requires
    // the ON clause to name the same table as the JOIN.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^select `orders`\\.\\*  FROM `orders` JOIN (__TMP\\w+) ON "
                                                  "orders\\.AccountNo = \\1\\.LookID where "))
                    .match(lastsql())
                    .hasMatch())
        << lastsql().toStdString();

    QStringList ids;
    QStringList jobs;
    // The order ids stand for jobs 1 to 550 and the job numbers for 11 to 560. The shift makes the
    // two results differ, so rows left over from ReadOrders cannot pass for those of ReadJobnums.
    for (int i = 1; i <= 550; ++i) {
        ids << padorderid(i % 2 ? "AB" : "CD", QStringLiteral("R%1").arg(i), false);
        jobs << QString::number(i + 10);
    }
    // Lists from exactly 500 references on go through a look-up table; shorter ones are listed inline.
    const struct {
        int count;
        bool joined;
    } sizes[] = {{499, false}, {500, true}};
    for (const auto &c : sizes) {
        SCOPED_TRACE(c.count);
        // With 499 ids the list is written into the statement, with 500 it is joined. Both ways
        // must load each order once.
        module->ReadOrders(ids.mid(0, c.count));
        EXPECT_EQ(loaded().size(), size_t(c.count));
        EXPECT_EQ(lastsql().contains(QStringLiteral(" JOIN __TMP")), c.joined) << lastsql().toStdString();
    }
    module->ReadOrders(ids);
    EXPECT_EQ(loaded().size(), 550u);
    EXPECT_EQ(module->cdsQuarendel->fieldcount(), columns);
    module->ReadJobnums(jobs);
    EXPECT_EQ(loaded().front(), 11);
    EXPECT_EQ(loaded().size(), 550u);
    // The look-up tables are gone once the rows are loaded.
    QStringList names;
    // The names are read through the same look-up connection that the module was given. The search
    // ignores case because a server may store table names in lower case.
    lookupdb()->gettablenamelist(names);
    EXPECT_TRUE(
        names.filter(QRegularExpression(QStringLiteral("^__TMP"), QRegularExpression::CaseInsensitiveOption))
            .isEmpty())
        << names.join(' ').toStdString();
}

// "_", "%" and "\\" in an account name match only themselves, so no other account's orders come along.
TEST_P(DataModuleSelectTest, AnAccountsWildcardLettersMatchOnlyThemselves)
{
    // The accounts are chosen to collide if the special letters kept their meaning in LIKE: "A_"
    // would also bring AB and AC, and "A%" would bring AC and A%X too.
    std::vector<trow> rows;
    int job = 0;
    for (const char *account : {"A_", "AB", "A%", "A%X", "A\\", "A\\B", "AC"}) {
        // Jobs are numbered from 1 in the order of the list, and the cases below rely on it: "A\"
        // is the fifth account and so has job 5.
        ++job;
        rows.push_back(
            {job, QString::fromLatin1(account), QStringLiteral("R%1").arg(job), 1, "2401141000", "", "", ""});
    }
    ASSERT_NO_FATAL_FAILURE(connect(rows));
    const struct {
        const char *account;
        qint64 job;
    } cases[] = {{"A_", 1}, {"AB", 2}, {"A%", 3}, {"A\\", 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.account);
        module->Readjobheaders(QString::fromLatin1(c.account));
        EXPECT_EQ(loaded(), std::vector<qint64>{c.job}) << lastsql().toStdString();
        // The rows were entered on 14 January, well inside the 30 days, so the account condition
        // alone decides the result.
        module->Readrecentordersforaccount(QString::fromLatin1(c.account), 30, false);
        EXPECT_EQ(loaded(), std::vector<qint64>{c.job}) << lastsql().toStdString();
    }
}

// Without a look-up database a customer list selects no row rather than every customer's.
TEST_P(DataModuleSelectTest, CustomerListWithoutLookUpDatabaseSelectsNothing)
{
    // The order was received inside the range asked for below, so it would be loaded if the
    // customer condition were simply dropped.
    ASSERT_NO_FATAL_FAILURE(connect({{1, "AB", "r", 1, "2401011000", "2401141000", "", ""}}));
    // Replaces the callback that connect() installed, as if no look-up database could be opened.
    module->Lookupdatabase = [] { return nullptr; };
    module->ReadCompletedOrders(true, QStringLiteral("240115"), 7, {QStringLiteral("ZZ")}, QString());
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    EXPECT_TRUE(module->sqlerrorlist.filter(QStringLiteral("(read completed)")).size() >= 1);
}

// Readjob leaves the copy open: empty for an unknown order, on the "xx" selection after a failed open.
TEST_P(DataModuleSelectTest, ReadjobLeavesTheCopyOpen)
{
    ASSERT_NO_FATAL_FAILURE(connect({{1, "AB", "r", 1, "2401011000", "", "", ""}}));
    // An unknown order still counts as a successful read, with the copy open and empty.
    EXPECT_TRUE(module->Readjob(QStringLiteral("nope"), QStringLiteral("t")));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    EXPECT_TRUE(module->JobDetailsread);
    EXPECT_FALSE(module->JobHeadersread);

    EXPECT_TRUE(module->Readjob(padorderid("AB", "r", false), QStringLiteral("t")));
    EXPECT_EQ(loaded(), std::vector<qint64>{1});

    // The orders table goes away: the open fails and the copy is opened on the "xx" selection, which
    // fails as well on this server, so the module says it is no longer connected.
    auto c = own();
    QSqlQuery q(c->database());
    // Renamed through the second connection, so the module does not notice until its next open.
    ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE orders RENAME TO orders_gone")));
    module->sqlerrorlist.clear();
    // False here stands for an open that failed, as opposed to an order that was not found.
    EXPECT_FALSE(module->Readjob(padorderid("AB", "r", false), QStringLiteral("t")));
    EXPECT_TRUE(
        module->sqlerrorlist.contains(QStringLiteral("Open Error connecting to the database(read job)")))
        << module->sqlerrorlist.join('\n').toStdString();
    EXPECT_EQ(lastsql(), dialect(QStringLiteral("Select * from `orders` where OrderID = \"xx\"")));
}

// The first-job selections try four times and then say the module is no longer connected.
TEST_P(DataModuleSelectTest, FirstJobTriesFourTimes)
{
    ASSERT_NO_FATAL_FAILURE(connect({{1, "AB", "r", 1, "2401011000", "", "", ""}}));
    module->Readfirstjob(QStringLiteral("AB"), 0);
    EXPECT_EQ(loaded(), std::vector<qint64>{1});
    // The completion line comes after all other reports of a first-job read, so it is the last
    // entry.
    EXPECT_EQ(module->sqlerrorlist.last(), QStringLiteral("Read First completed TRUE"));

    auto c = own();
    QSqlQuery q(c->database());
    ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE orders RENAME TO orders_gone")));
    module->sqlerrorlist.clear();
    // Cleared by hand so that the check at the end shows that a failed read does not set it.
    module->JobDetailsread = false;
    module->ReadFirstJob();
    // Keeps just the lines of failed opens, in order. The number at the end of each line is the
    // attempt, so four lines prove that it stops after the fourth.
    const QStringList errors = module->sqlerrorlist.filter(QStringLiteral("Open Error"));
    EXPECT_EQ(errors, (QStringList{"Open Error connecting to the database(read first)     1",
                                   "Open Error connecting to the database(read first)     2",
                                   "Open Error connecting to the database(read first)     3",
                                   "Open Error connecting to the database(read first)     4"}));
    EXPECT_EQ(module->sqlerrorlist.last(), QStringLiteral("Read First completed FALSE"));
    // From here on the module counts as disconnected, and further selections would do nothing.
    EXPECT_FALSE(module->fDBConnected);
    EXPECT_FALSE(module->JobDetailsread);
}

// A selection sends the changes the copy holds before it replaces the rows.
TEST_P(DataModuleSelectTest, HeldChangesAreSentBeforeASelection)
{
    ASSERT_NO_FATAL_FAILURE(connect({{1, "AB", "r", 1, "2401101200", "", "", ""}}));
    module->ReadCurrentOrders();
    ASSERT_EQ(loaded(), std::vector<qint64>{1});
    tclientdataset &cds = *module->cdsQuarendel;
    // loaded() has left the cursor past the last row, so it must go back before edit().
    cds.first();
    ASSERT_TRUE(cds.edit());
    ASSERT_TRUE(cds.setvalue(QStringLiteral("JobTray"), QStringLiteral("T9")));
    ASSERT_TRUE(cds.post());
    // post() stores the change in the local copy, where it waits as one pending change. Without
    // this check the test could pass on a change that had already been sent.
    ASSERT_EQ(cds.changecount(), 1);
    // This selection replaces the rows of the copy, so a change not sent by then would be lost.
    module->ReadCurrentOrderstatus();
    EXPECT_EQ(onserver(QStringLiteral("SELECT JobTray FROM orders WHERE AutoJobnum = 1")),
              QStringLiteral("T9"));
}

// The jobs of the loaded orders, by order id and by job number, below and from the small-search limit.
TEST_P(DataModuleSelectTest, JobsOfTheLoadedOrders)
{
    // The second reference contains a double quote, so the order ids also have to be escaped when
    // the jobs are looked up.
    ASSERT_NO_FATAL_FAILURE(connect(
        {{1, "AB", "r1", 1, "2401101200", "", "", ""},
         {2, "AB", "r\"2", 1, "2401101200", "", "", ""},
         {3, "CD", "r3", 1, "2401101200", "", "", ""}},
        [](tdbconnection &c, bool) {
            QSqlQuery q(c.database());
            for (int i = 1; i <= 3; ++i) {
                ASSERT_TRUE(q.prepare(
                    QStringLiteral("INSERT INTO jobs (AutoJobnum, OrderId, JobData) VALUES (?,?,?)")));
                // Each job has the number and the order id of its order, so both ways of searching
                // must lead to the same rows.
                q.addBindValue(i);
                q.addBindValue(
                    padorderid(i == 3 ? "CD" : "AB", i == 2 ? "r\"2" : QStringLiteral("r%1").arg(i), false));
                q.addBindValue(QStringLiteral("job%1").arg(i));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }));
    // A missing job reader ends the test here rather than in the calls below.
    ASSERT_TRUE(module->DBJobs);
    // Unlike loaded(), this gives an empty list for a closed copy. The expectations below all name
    // rows, so a closed copy still fails them.
    const auto jobrows = [this] {
        std::vector<qint64> v;
        tclientdataset &cds = *module->cdsJobs;
        for (cds.first(); cds.active() && !cds.eof(); cds.next()) {
            v.push_back(cds.value(QStringLiteral("AutoJobnum")).toLongLong());
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    // The lists below have two entries: with a limit of 200 they count as small, with 2 they have
    // reached the limit. Both settings must give the same jobs.
    for (int limit : {200, 2}) {
        SCOPED_TRACE(limit);
        module->SmallSearchlimit = limit;
        QStringList ab{padorderid("AB", "r1", false), padorderid("AB", "r\"2", false)};
        EXPECT_TRUE(module->ReadOrderIDsandJobsfromalist(ab, QStringLiteral("t")));
        EXPECT_EQ(jobrows(), (std::vector<qint64>{1, 2}));
        QStringList nums{QStringLiteral("2"), QStringLiteral("3")};
        EXPECT_TRUE(module->ReadOrdersandJobsByJobNumFromalist(nums, QStringLiteral("t")));
        EXPECT_EQ(jobrows(), (std::vector<qint64>{2, 3}));
        EXPECT_EQ(module->DBOrder->lastloadedjobnumlist, (QStringList{"2", "3"}));
        // All three orders were entered on 10 January, within the 30 days, so this loads every
        // order before their jobs are read.
        module->ReadRecentOrders(30);
        module->Readjobsforloadedorders(QStringLiteral("t"), true);
        EXPECT_EQ(jobrows(), (std::vector<qint64>{1, 2, 3}));
    }
    // All three orders fall within January, so the account is what narrows the result down to job
    // 3.
    module->Readrelevantorders(QStringLiteral("240101"), QStringLiteral("240131"), QStringLiteral("CD"),
                               QStringLiteral("t"));
    EXPECT_EQ(jobrows(), std::vector<qint64>{3});
    // The account and the order id add up instead of narrowing each other: AB brings jobs 1 and 2,
    // the id brings job 3.
    module->ReadCompletedordersandjobs(QString(), QStringLiteral("AB"), padorderid("CD", "r3", false),
                                       QStringLiteral("t"));
    EXPECT_EQ(loaded(), (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(jobrows(), (std::vector<qint64>{1, 2, 3}));
}

// The traces of the loaded orders, and of those among them entered today.
TEST_P(DataModuleSelectTest, TracesOfTheLoadedOrders)
{
    // Orders 1 and 3 were entered on the clock's today, order 2 five days earlier.
    ASSERT_NO_FATAL_FAILURE(connect(
        {{1, "AB", "r1", 1, "2401150800", "", "", ""},
         {2, "AB", "r2", 1, "2401101200", "", "", ""},
         {3, "CD", "r3", 1, "2401150900", "", "", ""}},
        [](tdbconnection &c, bool) {
            QSqlQuery q(c.database());
            // The table must already exist, as a plain DROP would fail otherwise. It is built
            // again with known columns.
            ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE trace")));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE trace (OrderId VARCHAR(60) NOT NULL PRIMARY KEY, "
                                              "Jobnum INT, Updated VARCHAR(12), Tracedata TEXT)")));
            for (int i = 1; i <= 3; ++i) {
                ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO trace VALUES (?,?,?,?)")));
                q.addBindValue(padorderid(i == 3 ? "CD" : "AB", QStringLiteral("r%1").arg(i), false));
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("240115"));
                q.addBindValue(QStringLiteral("dA=="));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }));
    ASSERT_TRUE(module->DBTrace);
    // The trace reader joins its keys through a look-up table.
    module->DBTrace->lookupdatabase = [this] { return lookupdb(); };
    // Trace rows have their order id as key, so the Jobnum column is what ties them to the
    // expected orders. A closed copy gives an empty list.
    const auto tracerows = [this] {
        std::vector<qint64> v;
        tclientdataset &cds = *module->cdsTrace;
        for (cds.first(); cds.active() && !cds.eof(); cds.next()) {
            v.push_back(cds.value(QStringLiteral("Jobnum")).toLongLong());
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    // The traces follow the orders loaded last, so these two calls belong together: AB loads
    // orders 1 and 2 and thereby their traces.
    module->Readjobheaders(QStringLiteral("AB"));
    module->Readtracesforloadedorders(QStringLiteral("t"));
    EXPECT_EQ(tracerows(), (std::vector<qint64>{1, 2}));
    // Loads all three orders first, so that the day alone leaves out the trace of order 2.
    module->ReadRecentOrders(30);
    module->Readtracesfortoday(QStringLiteral("t"));
    EXPECT_EQ(tracerows(), (std::vector<qint64>{1, 3}));
}

// The suffixes become part of the test names, so they must be unique and may hold letters, digits
// and underscores alone.
INSTANTIATE_TEST_SUITE_P(
    Stacks, DataModuleSelectTest, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int> &p) {
        return std::string(p.param == 0 ? "DbExpress" : p.param == 1 ? "Zeos" : "Sqlite");
    });

// Without a connection the selections do nothing: no statement, no report line.
TEST_F(DataModuleTest, SelectionsDoNothingWithoutAConnection)
{
    // The configuration must be written before initialisesql, which reads it from the folder.
    writeconfig(deadkeys());
    TQVLDataModule m;
    m.initialisesql(folder, QString(), nullptr);
    ASSERT_FALSE(m.fDBConnected);
    // Drops whatever the failed start reported, so that any line found at the end comes from a
    // selection.
    m.sqlerrorlist.clear();
    // The start may already have set a statement, so the check compares with this value rather
    // than with an empty one.
    const QString before = m.QVLOrderds->Lastsql;
    m.Readjobheaders(QStringLiteral("AB"));
    m.ReadCurrentOrders();
    m.ReadOrders({QStringLiteral("X")});
    m.ReadOrdersenteredonaday(QStringLiteral("150124"), 1);
    m.ReadFirstJob();
    // The two reads with a result return false here, whereas Readjob on a live connection returns
    // true even for an unknown order.
    EXPECT_FALSE(m.Readjob(QStringLiteral("X"), QStringLiteral("t")));
    EXPECT_FALSE(m.ReadJobnum(QStringLiteral("1")));
    EXPECT_EQ(m.QVLOrderds->Lastsql, before);
    EXPECT_TRUE(m.sqlerrorlist.isEmpty()) << m.sqlerrorlist.join('\n').toStdString();
    EXPECT_FALSE(m.cdsQuarendel->active());
}

} // namespace
