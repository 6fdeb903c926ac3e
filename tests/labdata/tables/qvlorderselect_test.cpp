// The orders table object's selections, counts, account lists, attributes and work in progress through
// the data module on MariaDB (both stacks) and SQLite; searches, navigation, indexes and aggregates on a
// copy of its own.

#include "common/testsupport.h"
#include "datamodfixture.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlorder.h"
#include "platform/clock.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace datamodtest;

// The orders with the columns these operations use, and a tray table holding tray ids.
void selectiontables(tdbconnection &c, bool sqlite)
{
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE orders")));
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE tray")));
    // Texts compare as the server's do: trailing blanks do not count.
    QString orders = QStringLiteral(
        "CREATE TABLE orders (AutoJobnum BIGINT NOT NULL PRIMARY KEY, OrderID VARCHAR(60) %1, AccountNo "
        "VARCHAR(10) %1, Reference VARCHAR(30), OrderStatus INT, EnteredDate VARCHAR(12), ReceivedDate "
        "VARCHAR(12), JobTray VARCHAR(10), FrameStatus CHAR(1), Attributes VARCHAR(10), Cancelled "
        "VARCHAR(10), "
        "LastActivity VARCHAR(10))%2");
    QString tray = QStringLiteral("CREATE TABLE tray (TrayId VARCHAR(10) %1 NOT NULL PRIMARY KEY, OrderId "
                                  "VARCHAR(60) %1)%2");
    // PADSPACE is not one of SQLite's built-in collations, so a connection that compares these
    // columns needs it registered. On the server the latin1 character set is named instead and the
    // collation left to its default.
    const QString collate = sqlite ? QStringLiteral("COLLATE PADSPACE") : QString();
    const QString latin = sqlite ? QString() : QStringLiteral(" CHARACTER SET latin1");
    ASSERT_TRUE(q.exec(orders.arg(collate, latin))) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(tray.arg(collate, latin))) << q.lastError().text().toStdString();
}

// One test order. The members follow the order of the columns, leaving out the order id, which
// connect builds from account and reference, and the tray and frame status, which it writes as
// constants.
struct torderrow {
    qint64 job;
    QString account;
    QString reference;
    int status;
    QString entered;
    QString received;
    QString attributes;
    QString cancelled;
    QString lastactivity;
};

class OrderSelectTest : public DataModuleStackTest
{
protected:
    // The global pointer is cleared while the module still exists, since module is destroyed
    // later, with the fixture itself. The look-up connection is closed before the base class tears
    // down the rest.
    void TearDown() override
    {
        QVLDataModule = nullptr;
        lookup.reset();
        DataModuleStackTest::TearDown();
    }

    // A connected module over the given orders; the object makes its look-up tables in the same database.
    void connect(const std::vector<torderrow> &rows)
    {
        ASSERT_NO_FATAL_FAILURE(preparedatabase(true, [&rows](tdbconnection &c, bool lite) {
            selectiontables(c, lite);
            // Rows go in by the hundred, which bounds the number of bound values: ten a row, so at
            // most 1000 in a statement. With 621 rows this makes seven statements, the last with
            // 21 rows.
            for (size_t from = 0; from < rows.size(); from += 100) {
                QSqlQuery q(c.database());
                QString sql = QStringLiteral("INSERT INTO orders VALUES ");
                QVariantList values;
                for (size_t i = from; i < std::min(rows.size(), from + 100); ++i) {
                    const torderrow &r = rows[i];
                    // Twelve values in column order: the two constants are JobTray and
                    // FrameStatus, the ten question marks are bound below. The INSERT names no
                    // columns, so a change to the table must be repeated here.
                    sql += QStringLiteral("(?,?,?,?,?,?,?,'','F',?,?,?),");
                    values << r.job << padorderid(r.account, r.reference, false) << r.account << r.reference
                           << r.status << r.entered << r.received << r.attributes << r.cancelled
                           << r.lastactivity;
                }
                // Takes off the comma after the last row.
                sql.chop(1);
                ASSERT_TRUE(q.prepare(sql));
                for (const QVariant &v : values) {
                    q.addBindValue(v);
                }
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }));
        module = std::make_unique<TQVLDataModule>();
        // The global is set before initialisesql, so code that reaches the module through it
        // during the set-up finds this one.
        QVLDataModule = module.get();
        module->initialisesql(folder, QString(), nullptr);
        ASSERT_TRUE(module->fDBConnected) << module->sqlerrorlist.join('\n').toStdString();
        module->RunSQLRequest(QStringLiteral("SELECT * FROM `orders`"));
        ASSERT_TRUE(module->RunSQLSuccess) << module->sqlerrorlist.join('\n').toStdString();
        // The module owns the orders object; this pointer is valid as long as module is. The
        // look-up database is given as a function, so its connection is opened on the first call
        // and not here.
        order = module->DBOrder.get();
        order->lookupdatabase = [this] { return lookupdb(); };
    }

    // Orders 1 to n of the accounts ABC, ZZ and AB in turn, references R<n>.
    static std::vector<torderrow> numbered(int n)
    {
        std::vector<torderrow> rows;
        const char *accounts[] = {"AB", "ABC", "ZZ"};
        for (int i = 1; i <= n; ++i) {
            // The remainder picks the account, so AB gets the multiples of three: numbered(9)
            // gives ABC orders 1, 4 and 7, ZZ orders 2, 5 and 8, and AB orders 3, 6 and 9. The
            // expected job numbers in the tests rest on this.
            rows.push_back({i, QLatin1String(accounts[i % 3]), QStringLiteral("R%1").arg(i), 1,
                            QStringLiteral("2301011000"), QString(), QString(), QString(), QString()});
        }
        return rows;
    }

    // Opens the look-up connection once and hands out the same one afterwards; the fixture keeps
    // ownership. It must reach the same database as the module, or the join could not see the
    // look-up table. Failures are EXPECTs because ASSERT cannot be used in a function that returns
    // a value.
    tMysqlJardatabase *lookupdb()
    {
        if (!lookup) {
            if (sqlite()) {
                lookup = std::make_unique<tMysqlJardatabase>(folder + QStringLiteral("data/lab.db"));
                lookup->UsingZeos = true;
                lookup->zeosprotocol = QStringLiteral("sqlite");
                EXPECT_TRUE(lookup->opendatabase(folder + QStringLiteral("data/lab.db"), QString(), QString(),
                                                 QString(), QString(), 0))
                    << lookup->lasterror.toStdString();
            } else {
                lookup = std::make_unique<tMysqlJardatabase>(database);
                lookup->socketpath = testdb::server().socket;
                EXPECT_TRUE(lookup->opendatabase(database, testdb::username, testdb::password,
                                                 QStringLiteral("localhost"), QString(), 3306))
                    << lookup->lasterror.toStdString();
            }
        }
        return lookup.get();
    }

    // Counts the look-up tables still in the database, so 0 means that they were dropped. The case
    // is ignored because a MySQL server can be set to store table names in lower case.
    int lookuptablesleft()
    {
        QStringList names;
        lookupdb()->gettablenamelist(names);
        return int(names
                       .filter(QRegularExpression(QStringLiteral("^__TMP"),
                                                  QRegularExpression::CaseInsensitiveOption))
                       .size());
    }

    // A connection apart from the module's, so a test sees what has really reached the database
    // and not what the module still holds in its copy. The caller owns it, and it closes when the
    // pointer goes out of scope.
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

    void exec(const QString &sql)
    {
        auto c = own();
        QSqlQuery q(c->database());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    QString onserver(const QString &sql)
    {
        auto c = own();
        return testdb::scalar(*c, sql);
    }

    // The job numbers of the rows the orders copy holds, in ascending order.
    std::vector<qint64> loaded()
    {
        std::vector<qint64> jobs;
        tclientdataset &cds = *module->cdsQuarendel;
        if (!cds.active()) {
            return {-1};
        }
        for (cds.first(); !cds.eof(); cds.next()) {
            jobs.push_back(cds.value(QStringLiteral("AutoJobnum")).toLongLong());
        }
        std::sort(jobs.begin(), jobs.end());
        return jobs;
    }

    static std::vector<qint64> range(qint64 from, qint64 to)
    {
        std::vector<qint64> v;
        for (qint64 i = from; i <= to; ++i) {
            v.push_back(i);
        }
        return v;
    }

    // The same inclusive run as range, but as texts, because the list selections take their keys
    // as strings.
    static QStringList numbers(qint64 from, qint64 to)
    {
        QStringList list;
        for (qint64 i = from; i <= to; ++i) {
            list << QString::number(i);
        }
        return list;
    }

    QString lastsql() const { return module->QVLOrderds->Lastsql; }

    std::unique_ptr<TQVLDataModule> module;
    TDBorder *order = nullptr;
    std::unique_ptr<tMysqlJardatabase> lookup;
};

// Lists below 500 keys are written into the statement, each key escaped; from 500 keys they are joined
// through a look-up table that is dropped after the open.
TEST_P(OrderSelectTest, ListSelectionsJoinALookUpTableFrom500Keys)
{
    // 620 orders are enough for lists on both sides of the limit of 500. The extra order has a
    // double quote, an apostrophe and a backslash in its reference, so its id needs escaping
    // inside a statement.
    auto rows = numbered(620);
    const QString odd = QStringLiteral("O\"Br'ien\\");
    rows.push_back({700, QStringLiteral("AB"), odd, 2, QStringLiteral("2301011000"), {}, {}, {}, {}});
    ASSERT_NO_FATAL_FAILURE(connect(rows));

    // 499 keys is the longest list that is still written into the statement.
    QStringList jobs = numbers(1, 499);
    order->selectordersfromalist(jobs, QStringLiteral("u1"), QString());
    EXPECT_EQ(loaded(), range(1, 499));
    EXPECT_TRUE(lastsql().startsWith(QStringLiteral("select * from orders where `autojobnum` in (1,2,3,")));
    // Lasterror holds the statement after a selection that worked, so a filled Lasterror alone
    // does not mean failure.
    EXPECT_EQ(order->Lasterror, module->QVLOrderds->currentsql());

    jobs = numbers(1, 500);
    order->selectordersfromalist(jobs, QStringLiteral("u1"), QString());
    EXPECT_EQ(loaded(), range(1, 500));
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^select orders\\.\\* from orders JOIN (__TMP\\w+) ON orders\\.autojobnum = "
                           "\\1\\.LookID$"))
            .match(lastsql())
            .hasMatch())
        << lastsql().toStdString();
    // The table name is the one part of this statement that can hold u1, so the caller's second
    // argument ends up in the name.
    EXPECT_TRUE(lastsql().contains(QStringLiteral("u1")));
    EXPECT_EQ(lookuptablesleft(), 0);

    // The caller's condition narrows both kinds.
    jobs = numbers(1, 600);
    // 600 keys take the join, and the condition leaves 599 and 600. The two keys after that take
    // the written list, where order 5 drops out because its status is 1.
    order->selectordersfromalist(jobs, QStringLiteral("u1"), QStringLiteral("orders.AutoJobnum > 598"));
    EXPECT_EQ(loaded(), range(599, 600));
    jobs = QStringList{QStringLiteral("700"), QStringLiteral("5")};
    order->selectordersfromalist(jobs, QStringLiteral("u1"), QStringLiteral("OrderStatus = 2"));
    EXPECT_EQ(loaded(), std::vector<qint64>{700});

    // An empty list leaves the rows; a key that is no number never reaches the statement.
    jobs.clear();
    order->selectordersfromalist(jobs, QStringLiteral("u1"), QString());
    EXPECT_EQ(loaded(), std::vector<qint64>{700});
    // The second key would select every order if it were copied in as it stands. It is dropped and
    // the valid key 3 still selects its row.
    jobs = QStringList{QStringLiteral("3"), QStringLiteral("1) or (1=1")};
    order->selectordersfromalist(jobs, QStringLiteral("u1"), QString());
    EXPECT_EQ(loaded(), std::vector<qint64>{3});

    // Order ids, an awkward one among them, both ways.
    QStringList ids{padorderid(QStringLiteral("AB"), odd, false),
                    padorderid(QStringLiteral("ZZ"), QStringLiteral("R2"), false),
                    QStringLiteral("\") or (1=1) or (\"")};
    order->selectorderidsfromalist(ids, QStringLiteral("u2"));
    EXPECT_EQ(loaded(), (std::vector<qint64>{2, 700})) << order->Lasterror.toStdString();
    for (int i = 1; i <= 510; ++i) {
        // Repeats the account rule of numbered, so that each id belongs to an order that exists.
        // With the three ids from before the list has 513 entries, enough for the join. The id of
        // order 2 is in it twice, yet the expected rows hold 2 once.
        ids << padorderid(QLatin1String(i % 3 == 0   ? "AB"
                                        : i % 3 == 1 ? "ABC"
                                                     : "ZZ"),
                          QStringLiteral("R%1").arg(i), false);
    }
    order->selectorderidsfromalist(ids, QStringLiteral("u2"));
    std::vector<qint64> expected = range(1, 510);
    expected.push_back(700);
    EXPECT_EQ(loaded(), expected);
    EXPECT_TRUE(lastsql().contains(QStringLiteral(" JOIN __TMP")));
    EXPECT_EQ(lookuptablesleft(), 0);

    // Trays name their orders by id.
    for (int i = 1; i <= 520; ++i) {
        exec(QStringLiteral("INSERT INTO tray VALUES ('T%1', '%2')")
                 .arg(i)
                 .arg(padorderid(QLatin1String(i % 3 == 0   ? "AB"
                                               : i % 3 == 1 ? "ABC"
                                                            : "ZZ"),
                                 QStringLiteral("R%1").arg(i), false)));
    }
    // T999 is in no row of the tray table, and a missing tray simply adds no order.
    QStringList trays{QStringLiteral("T4"), QStringLiteral("T9"), QStringLiteral("T999")};
    order->selectordersfromatraylist(trays, QStringLiteral("u3"), QString());
    EXPECT_EQ(loaded(), (std::vector<qint64>{4, 9}));
    EXPECT_TRUE(
        lastsql().startsWith(QStringLiteral("select orders.* from orders,tray where tray.trayid in (")));
    trays.clear();
    for (int i = 1; i <= 520; ++i) {
        trays << QStringLiteral("T%1").arg(i);
    }
    // 520 trays go through the look-up table, which now joins on the tray id, while the caller's
    // condition still applies to the orders and leaves 1 to 3.
    order->selectordersfromatraylist(trays, QStringLiteral("u3"), QStringLiteral("orders.AutoJobnum <= 3"));
    EXPECT_EQ(loaded(), range(1, 3));
    EXPECT_TRUE(
        lastsql().contains(QStringLiteral("where orders.orderid = tray.orderid  and tray.trayid = __TMP")))
        << lastsql().toStdString();
    EXPECT_EQ(lookuptablesleft(), 0);

    // Without a database for the look-up table the long list selects nothing and says why.
    order->lookupdatabase = [] { return static_cast<tMysqlJardatabase *>(nullptr); };
    order->selectordersfromatraylist(trays, QStringLiteral("u3"), QString());
    // An empty result here means an open copy without rows; a closed copy would give {-1}. The
    // rows of the selection before do not stay behind.
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    EXPECT_EQ(order->Lasterror, QStringLiteral("Error No look-up database read_jobs_from a  traylist"));
}

TEST_P(OrderSelectTest, OrderStringCustomersOneOrderAndPlainSql)
{
    auto rows = numbered(6);
    // This reference adds a percent sign to the quotes and the backslash.
    const QString odd = QStringLiteral("50%\"x'\\");
    rows.push_back({700, QStringLiteral("A1"), odd, 2, QStringLiteral("2301011000"), {}, {}, {}, {}});
    rows.push_back(
        {701, QStringLiteral("A2"), QStringLiteral("R"), 2, QStringLiteral("2301011000"), {}, {}, {}, {}});
    ASSERT_NO_FATAL_FAILURE(connect(rows));
    const QString oddid = padorderid(QStringLiteral("A1"), odd, false);

    // A ready list of quoted ids; its entries are quoted again, so it adds no condition of its own.
    QString text = QStringLiteral("\"") + padorderid(QStringLiteral("AB"), QStringLiteral("R3"), false) +
                   QStringLiteral("\", 'A2        R'");
    order->selectorderidsfromastr(text, QStringLiteral("u"));
    EXPECT_EQ(loaded(), (std::vector<qint64>{3, 701}));
    // Copied in unchanged, this would close the list and add a condition true for every row.
    // Nothing is selected instead.
    text = QStringLiteral("\"x\") or (1=1");
    order->selectorderidsfromastr(text, QStringLiteral("u"));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    // Unlike an empty key list, which leaves the rows alone, an empty text runs a statement that
    // can match nothing, so the copy ends up open and without rows.
    text.clear();
    order->selectorderidsfromastr(text, QStringLiteral("u"));
    EXPECT_TRUE(module->cdsQuarendel->active());
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    EXPECT_EQ(lastsql(), QStringLiteral("select * from orders where 1>1"));
    text = QStringLiteral("\"open");
    order->selectorderidsfromastr(text, QStringLiteral("u"));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    EXPECT_EQ(order->Lasterror, QStringLiteral("Error Unbalanced quotes read_orders_from order string"));
    // A long ready list goes through a look-up table too.
    text = QStringLiteral("'A2        R', \"") +
           oddid.trimmed()
               .replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
               .replace(QLatin1Char('"'), QStringLiteral("\\\"")) +
           QLatin1Char('"');
    for (int i = 0; i < 510; ++i) {
        text += QStringLiteral(",'none%1'").arg(i);
    }
    order->selectorderidsfromastr(text, QStringLiteral("u"));
    EXPECT_EQ(loaded(), (std::vector<qint64>{700, 701})) << order->Lasterror.toStdString();
    EXPECT_TRUE(lastsql().contains(QStringLiteral(" JOIN __TMP")));
    EXPECT_EQ(lookuptablesleft(), 0);

    // Customers, through the data module.
    order->selectordersforcustomers({QStringLiteral("A1"), QStringLiteral("A2")}, QString());
    EXPECT_EQ(loaded(), (std::vector<qint64>{700, 701}));
    // The exact text is compared on the server stacks alone; for SQLite the rows are the check.
    if (!sqlite()) {
        EXPECT_EQ(
            lastsql(),
            QStringLiteral("Select * from orders where (`AccountNo` = \"A1\") or (`AccountNo` = \"A2\")"));
    }
    order->selectordersforcustomers({QStringLiteral("\") or (1=1) or (\"")}, QString());
    EXPECT_EQ(loaded(), std::vector<qint64>{});

    // One order by id: found, read and current.
    EXPECT_TRUE(order->readOrderdataviaSQL(QStringLiteral("  ") + oddid.trimmed() + QStringLiteral(" ")));
    order->readrecord();
    EXPECT_EQ(order->orderrec.AutoJobnum, 700);
    EXPECT_EQ(order->orderrec.Reference, odd);
    // An id that is not found gives false and pperr 6, the same code as the searches in the copy.
    EXPECT_FALSE(order->readOrderdataviaSQL(QStringLiteral("NOBODY")));
    EXPECT_EQ(order->pperr, 6);

    // Plain statements: rows, or -1 with the failure reported.
    EXPECT_EQ(order->runsql(QStringLiteral("select * from orders where AutoJobnum < 4")), 3);
    EXPECT_EQ(order->runsql(QStringLiteral("select * from no_such_table")), -1);
    EXPECT_TRUE(order->Lasterror.startsWith(QStringLiteral("Error "))) << order->Lasterror.toStdString();
    EXPECT_TRUE(order->Lasterror.endsWith(QStringLiteral(" Run SQL select * from no_such_table")));
    EXPECT_EQ(order->runsql(QStringLiteral("select * from orders where AutoJobnum = 5")), 1);
    EXPECT_TRUE(order->clearcds());
    EXPECT_EQ(order->numberofrecords(), 0);
    // RerunSQL runs whatever statement Lastsql holds. It is replaced here so that the result, 701
    // alone, cannot come from the statement run before.
    order->sqlds->Lastsql = QStringLiteral("select * from orders where AutoJobnum > 700");
    order->RerunSQL();
    EXPECT_EQ(loaded(), std::vector<qint64>{701});
}

// A held change is sent before a selection replaces the rows it lives in.
TEST_P(OrderSelectTest, HeldChangesAreSentBeforeTheRowsAreReplaced)
{
    ASSERT_NO_FATAL_FAILURE(connect(numbered(5)));
    // With flushcount at 10 a single update stays in the copy. The check through the separate
    // connection shows that the database still has R2.
    order->flushcount = 10;
    ASSERT_TRUE(order->findjobnum(2));
    order->readrecord();
    order->orderrec.Reference = QStringLiteral("changed");
    order->updaterecord();
    ASSERT_TRUE(order->pp);
    ASSERT_EQ(onserver(QStringLiteral("SELECT Reference FROM orders WHERE AutoJobnum = 2")),
              QStringLiteral("R2"));
    // Order 2 is not among the new rows, so its change would be lost with the old ones if the
    // selection did not send it first.
    QStringList jobs{QStringLiteral("4")};
    order->selectordersfromalist(jobs, QStringLiteral("u"), QString());
    EXPECT_EQ(loaded(), std::vector<qint64>{4});
    EXPECT_EQ(onserver(QStringLiteral("SELECT Reference FROM orders WHERE AutoJobnum = 2")),
              QStringLiteral("changed"));
}

TEST_P(OrderSelectTest, CountsAndJobNumberRanges)
{
    ASSERT_NO_FATAL_FAILURE(connect(numbered(30)));
    // Among 30 orders AB has the multiples of three, ten of them from 3 up. ABC has 1, 4 and so on
    // up to 28.
    EXPECT_EQ(order->countrecords(QStringLiteral("AccountNo = 'AB'")), 10);
    EXPECT_EQ(order->minjobnumber(QStringLiteral("AccountNo = 'AB'")), 3);
    EXPECT_EQ(order->maxjobnumber(QStringLiteral("AccountNo = 'ABC'")), 28);
    qint64 low = 0, high = 0;
    // One call gives the count as its result and the lowest and highest job number through its
    // references: 7 to 12 makes six.
    EXPECT_EQ(order->findjobnumberrange(QStringLiteral("AutoJobnum BETWEEN 7 AND 12"), low, high), 6);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 12);
    EXPECT_EQ(order->countrecords(QStringLiteral("AccountNo = 'none'")), 0);
    // A failed query gives -1 and leaves the range as it was.
    EXPECT_EQ(order->countrecords(QStringLiteral("no_such_column = 1")), -1);
    EXPECT_EQ(order->findjobnumberrange(QStringLiteral("no_such_column = 1"), low, high), -1);
    EXPECT_EQ(low, 7);
    EXPECT_TRUE(order->Lasterror.startsWith(QStringLiteral("Error no answer to SELECT MAX(")));
}

// The orders of one account, in order-id order, even where a longer account with the same beginning comes
// first; and recent orders without a job row.
TEST_P(OrderSelectTest, AccountListsAndMissingJobRows)
{
    platform::FakeClock fake(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
    platform::ClockOverride clock(fake);
    // These nine orders date from January 2023 and so fall outside the 30 days looked at below.
    // The N orders were entered on 5 March 2024, five days before the fixed clock, and order 56
    // has the cancelled status.
    auto rows = numbered(9);
    for (int i = 10; i <= 56; ++i) {
        rows.push_back({i,
                        QStringLiteral("N"),
                        QStringLiteral("N%1").arg(i),
                        i == 56 ? 13 : 20,
                        QStringLiteral("2403051000"),
                        {},
                        {},
                        {},
                        {}});
    }
    ASSERT_NO_FATAL_FAILURE(connect(rows));
    // The account lists are read from the rows in the copy, so the nine orders are loaded first.
    QStringList jobs = numbers(1, 9);
    order->selectordersfromalist(jobs, QStringLiteral("u"), QString());
    QStringList lines;
    // The account is given in lower case and still finds AB, while the ABC orders stay out
    // although they begin with the same letters. Each line is the order id and the job number.
    order->findlistofjobsforaccount(QStringLiteral("ab"), lines);
    EXPECT_EQ(
        lines,
        (QStringList{padorderid(QStringLiteral("AB"), QStringLiteral("R3"), false) + QStringLiteral(";3"),
                     padorderid(QStringLiteral("AB"), QStringLiteral("R6"), false) + QStringLiteral(";6"),
                     padorderid(QStringLiteral("AB"), QStringLiteral("R9"), false) + QStringLiteral(";9")}));
    // The same walk with other columns: reference, job number and entry date. Lines from the call
    // before are replaced.
    order->findlistofreferencesforaccount(QStringLiteral("ABC"), lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("R1;1;2301011000"), QStringLiteral("R4;4;2301011000"),
                                  QStringLiteral("R7;7;2301011000")}));
    order->findlistofjobsforaccount(QStringLiteral("NONE"), lines);
    EXPECT_TRUE(lines.isEmpty());
    // The order in force before is back.
    EXPECT_EQ(module->cdsQuarendel->indexname(), QString());

    // 47 recent orders, one cancelled, six with a job row: 40 missing.
    for (int i = 50; i <= 55; ++i) {
        exec(QStringLiteral("INSERT INTO jobs VALUES (%1, '', '')").arg(i));
    }
    // The old entry shows that the list is emptied first. The copy still holds orders 1 to 9, so
    // the missing numbers, 10 to 49, come from the database.
    QStringList missing{QStringLiteral("old")};
    order->findmissingjobnumbers(missing, 30);
    ASSERT_EQ(missing.size(), 26);
    // At most 25 numbers are listed, and the closing line gives the full count of 40, not the 15
    // left out. That makes 26 entries.
    EXPECT_EQ(missing.last(), QStringLiteral("More...40"));
    QStringList listed = missing.mid(0, 25);
    for (const QString &n : listed) {
        EXPECT_TRUE(n.toInt() >= 10 && n.toInt() <= 49) << n.toStdString();
    }
    listed.removeDuplicates();
    EXPECT_EQ(listed.size(), 25);
    // Only orders entered after the day counted back are looked at.
    order->findmissingjobnumbers(missing, 4);
    EXPECT_TRUE(missing.isEmpty());
}

// Attribute letters reach the row; the work in progress of a day.
TEST_P(OrderSelectTest, AttributesAndWorkInProgress)
{
    platform::FakeClock fake(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
    platform::ClockOverride clock(fake);
    const QString in = QStringLiteral("2403051000");
    // Each row differs in what keeps it in or out of a day: order 2 was received on the 10th,
    // order 4 was entered in November, order 7 has status 95, and orders 5, 6 and 8 were cancelled
    // on the 8th.
    ASSERT_NO_FATAL_FAILURE(connect({
        {1, "AB", "r1", 20, in, "", "8XD", "", "2403091000"},
        {2, "AB", "r2", 20, in, "2403101500", "", "", ""},
        {3, "ZZ", "r3", 20, in, "", "U", "", "2403011000"},
        {4, "AB", "r4", 20, "2311011000", "", "", "", ""},
        {5, "AB", "r5", 13, in, "", "", "2403081000", ""},
        {6, "AB", "r6", 13, "2403011000", "2403020900", "", "2403081000", ""},
        {7, "AB", "r7", 95, in, "", "", "", ""},
        {8, "ZZ", "r8", 13, "2403011000", "2403020900", "", "2403081000", ""},
    }));
    ASSERT_TRUE(order->AttributesinSQL);

    ASSERT_TRUE(order->findjobnum(1));
    order->readrecord();
    // Starting from "8XD", p is appended. The text "8Q" then adds just the Q, since 8 is already
    // there, and X changes nothing, which gives "8XDpQ". The value is read through the separate
    // connection, so it must have been sent.
    order->SetAttribute(QLatin1Char('p'), true);
    EXPECT_TRUE(order->pp) << order->perrmess.toStdString();
    order->SetAttribute(QStringLiteral("8Q"));
    order->SetAttribute(QLatin1Char('X'), true);
    EXPECT_EQ(onserver(QStringLiteral("SELECT Attributes FROM orders WHERE AutoJobnum = 1")),
              QStringLiteral("8XDpQ"));

    struct tcase {
        const char *name;
        QString day;
        QString account;
        QStringList customers;
        QString attributes;
        QString lastactivity;
        std::vector<qint64> jobs;
    };
    // On the 10th, order 2 is out because it was received that day, and "!INOUT" brings it back.
    // Seen from the 7th it was still in work, and orders 5, 6 and 8 were not yet cancelled, so all
    // four count. Order 7 stays out on both days.
    const tcase cases[] = {
        {"today", "240310", "", {}, "", "", {1, 3}},
        {"today in and out", "240310", "", {}, "!INOUT", "", {1, 2, 3}},
        {"earlier day", "240307", "", {}, "", "", {1, 2, 3, 5, 6, 8}},
        // The account holds for the cancelled orders too.
        {"earlier day, one account", "240307", "AB", {}, "", "", {1, 2, 5, 6}},
        {"letters", "240310", "", {}, "XD", "", {1}},
        {"customers", "240310", "", {"ZZ", "QQ"}, "", "", {3}},
        {"last activity", "240310", "", {}, "", "2403050000", {1}},
        {"quoted account", "240307", "AB\") or (\"1\"=\"1", {}, "", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList customers = c.customers;
        // Moves the clock before each read, so the reload time checked below has to be set by this
        // read and cannot be left from the case before.
        fake.advance(1000);
        EXPECT_TRUE(
            order->ReadWIP(c.day, c.account, QStringLiteral("wip"), customers, c.attributes, c.lastactivity));
        EXPECT_EQ(loaded(), c.jobs) << order->Lasterror.toStdString();
        EXPECT_EQ(module->Lastorderreloadtime, fake.now());
        EXPECT_FALSE(module->JobHeadersread);
        EXPECT_TRUE(module->sqlerrorlist.last().startsWith(QStringLiteral("Read WIP Completed:Select ")));
    }
    EXPECT_EQ(lookuptablesleft(), 0);
    if (!sqlite()) {
        QStringList none;
        order->ReadWIP(QStringLiteral("240310"), QString(), QStringLiteral("wip"), none, QString(),
                       QString());
        // The day 240310 becomes the upper bound 2403102359, its last minute. The lower bound
        // 2311110000 lies 120 days earlier, which is why order 4, entered on 1 November, is not
        // found. An order with no received date, or one received after the day, is still in work.
        EXPECT_EQ(
            order->Lasterror,
            QStringLiteral("Read WIP:Select * from orders  where (((`Entereddate` <= \"2403102359\") and "
                           "(`Entereddate` >= \"2311110000\")) and ((`Receiveddate` >= \"2403102359\") or "
                           "(`Receiveddate` = \"\")))and ( `orderstatus` < 95 and `orderstatus` <> 13)"));
    }
}

// The parameter picks the stack: 0 and 1 are the two client stacks on the server, 2 is SQLite. The
// function turns it into a test name, which must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Stacks, OrderSelectTest, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int> &p) {
        return std::string(p.param == 0 ? "DbExpress" : p.param == 1 ? "Zeos" : "Sqlite");
    });

// ---- Searches, navigation, indexes and aggregates on a copy of its own --------------------------------

class OrderCursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QVector<tfielddef> fields;
        for (const auto &[name, type] :
             {std::pair{"AutoJobnum", tfieldtype::integer}, std::pair{"OrderId", tfieldtype::string},
              std::pair{"AccountNo", tfieldtype::string}}) {
            tfielddef f;
            f.name = QLatin1String(name);
            f.type = type;
            fields << f;
        }
        // The fields are created in the order AutoJobnum, OrderId, AccountNo, and the setvalue
        // calls below address them by that position.
        cds.createdataset(fields);
        // Loaded out of order-id order: the longer account first.
        for (const auto &[job, account, key] : {std::tuple{40, "ABC", "R1"}, std::tuple{10, "AB", "R2"},
                                                std::tuple{30, "AB", "R3"}, std::tuple{20, "ZZ", "R4"}}) {
            cds.insert();
            cds.setvalue(0, job);
            cds.setvalue(1, padorderid(QLatin1String(account), QLatin1String(key), false));
            cds.setvalue(2, QLatin1String(account));
            cds.post();
        }
        // The object works on the dataset of the fixture and gets no dataset definition. As cds is
        // declared before order, it is also destroyed after it.
        order.setclientdataset(&cds, static_cast<QVLDatasetdefn *>(nullptr));
    }

    int current() const { return cds.value(0).toInt(); }

    tclientdataset cds;
    TDBorder order;
};

TEST_F(OrderCursorTest, SearchesByOrderIdAndJobNumber)
{
    // The search ignores case, and a beginning is enough, as ZZ shows. An empty text gives false
    // but leaves pp true and goes to the first row, so the result and pp have to be read
    // separately.
    EXPECT_TRUE(order.findrecord(QStringLiteral("ab        r3")));
    EXPECT_EQ(current(), 30);
    EXPECT_TRUE(order.pp);
    EXPECT_TRUE(order.findrecord(QStringLiteral("ZZ")));
    EXPECT_EQ(current(), 20);
    EXPECT_FALSE(order.findrecord(QStringLiteral("QQ")));
    EXPECT_EQ(order.pperr, 6);
    EXPECT_FALSE(order.findrecord(QString()));
    EXPECT_TRUE(order.pp);
    EXPECT_EQ(current(), 40);

    EXPECT_TRUE(order.findjobnum(10));
    EXPECT_EQ(current(), 10);
    EXPECT_FALSE(order.findjobnum(11));
    EXPECT_EQ(order.pperr, 6);

    // By key: the order-id index is made and left current.
    EXPECT_TRUE(order.findrecordbykey(padorderid(QStringLiteral("AB"), QStringLiteral("R3"), false)));
    EXPECT_EQ(current(), 30);
    EXPECT_EQ(cds.indexname(), QStringLiteral("OrderId__Idx"));
    // Unlike findrecord, the search by key wants the whole id, so the account alone is not found.
    EXPECT_FALSE(order.findrecordbykey(QStringLiteral("AB")));
    EXPECT_EQ(order.pperr, 6);
    // A job number is not compared with the order ids of the index in force.
    EXPECT_TRUE(order.findjobnumbykey(20));
    EXPECT_EQ(current(), 20);
    // Each SetIndex notes the index in force before it: the second search noted the order-id index.
    order.ClearIndex();
    EXPECT_EQ(cds.indexname(), QStringLiteral("OrderId__Idx"));
    order.ClearIndex();
    EXPECT_EQ(cds.indexname(), QString());
    EXPECT_TRUE(order.findjobnumbykey(30));
    EXPECT_EQ(current(), 30);
    EXPECT_EQ(cds.indexname(), QStringLiteral("AutoJobnum__Idx"));
    EXPECT_FALSE(order.findjobnumbykey(31));
    EXPECT_EQ(order.pperr, 6);

    order.findnearest(QStringLiteral("AC"));
    EXPECT_TRUE(order.pp);
    // The nearest search runs on the index in force (job numbers here): back to the order-id index.
    order.SetIndex(QStringLiteral("OrderId"));
    // In order-id order the rows are AB R2, AB R3, ABC R1 and ZZ R4. AC comes after ABC, so the
    // nearest row at or above it is ZZ, job 20.
    order.findnearest(QStringLiteral("AC"));
    EXPECT_EQ(current(), 20);

    // Without a copy.
    TDBorder none;
    EXPECT_FALSE(none.findrecord(QStringLiteral("x")));
    EXPECT_EQ(none.pperr, 10);
    EXPECT_FALSE(none.findjobnumbykey(1));
    EXPECT_EQ(none.pperr, 10);
    EXPECT_EQ(none.numberofrecords(), 0);
}

TEST_F(OrderCursorTest, NavigationWrapsAndAccountMatches)
{
    order.firstrecord();
    EXPECT_TRUE(order.pp);
    std::vector<int> seen;
    // The loop ends because the step past the last row clears pp. That step also wraps to the
    // first row, so a loop that watched the row instead would not end.
    while (order.pp) {
        seen.push_back(current());
        order.nextrecord();
    }
    EXPECT_EQ(seen, (std::vector<int>{40, 10, 30, 20}));
    EXPECT_EQ(order.pperr, 7);
    EXPECT_EQ(current(), 40);

    order.lastrecord();
    order.prevrecord();
    EXPECT_TRUE(order.pp);
    EXPECT_EQ(current(), 30);
    order.firstrecord();
    order.prevrecord();
    // Stepping back from the first row is the mirror case: pperr 8 rather than 7, and the cursor
    // wraps to the last row.
    EXPECT_EQ(order.pperr, 8);
    EXPECT_EQ(current(), 20);

    // The first row, job 40, belongs to ABC and also begins with AB. The id made by makecustomerid
    // has to pass over it to reach job 10, as the two checks below show.
    ASSERT_TRUE(order.findrecord(TDBorder::makecustomerid(QStringLiteral("ab"))));
    EXPECT_TRUE(order.matchingorderid(QStringLiteral("ab")));
    EXPECT_FALSE(order.matchingorderid(QStringLiteral("abc")));
    order.nextrecord();
    // Jobs 10 and 30 are neighbours of the same account and job 20 belongs to ZZ, so
    // matchingorderid turning false marks the end of the account.
    EXPECT_TRUE(order.matchingorderid(QStringLiteral("AB")));
    order.nextrecord();
    EXPECT_FALSE(order.matchingorderid(QStringLiteral("AB")));

    // Without rows firstrecord reports pperr 7, so a loop on pp does not start.
    cds.emptydataset();
    order.firstrecord();
    EXPECT_EQ(order.pperr, 7);
}

TEST_F(OrderCursorTest, IndexesAndAggregates)
{
    EXPECT_EQ(TDBorder::MakeIndexname(QStringLiteral("OrderId")), QStringLiteral("OrderId__Idx"));
    cds.addindex(QStringLiteral("byaccount"), QStringLiteral("AccountNo"));
    // An index chosen directly on the dataset is in force before SetIndex, and ClearIndex has to
    // return to it rather than to no index.
    ASSERT_TRUE(cds.setindexname(QStringLiteral("byaccount")));
    EXPECT_TRUE(order.SetIndex(QStringLiteral("OrderId")));
    EXPECT_EQ(cds.indexname(), QStringLiteral("OrderId__Idx"));
    order.ClearIndex();
    EXPECT_EQ(cds.indexname(), QStringLiteral("byaccount"));
    // An index over the same field under another name is used, not doubled.
    const auto count = cds.indexdefs().size();
    // The field is matched without regard to case, so accountno finds the existing byaccount
    // index, which becomes current while the number of definitions stays the same.
    EXPECT_TRUE(order.AddIndex(QStringLiteral("accountno")));
    EXPECT_EQ(cds.indexname(), QStringLiteral("byaccount"));
    EXPECT_EQ(cds.indexdefs().size(), count);
    // An unknown or empty field gives false, and afterwards no index is in force: byaccount is not
    // kept.
    EXPECT_FALSE(order.AddIndex(QStringLiteral("NoSuchField")));
    EXPECT_FALSE(order.AddIndex(QString()));
    EXPECT_EQ(cds.indexname(), QString());

    EXPECT_EQ(order.maxvalue(), -1);
    // The second call adds nothing, so making the aggregates twice still leaves two. They are made
    // switched off, and the maximum stays -1 until SetAggregates turns them on.
    order.MakeAggregates();
    order.MakeAggregates();
    ASSERT_EQ(order.aggregates.size(), 2u);
    EXPECT_EQ(order.aggregates[0].name, QStringLiteral("MaxJobNumber"));
    EXPECT_EQ(order.maxvalue(), -1);
    order.SetAggregates(true);
    EXPECT_EQ(order.maxvalue(), 40);
    EXPECT_EQ(order.minvalue(), 10);
    // Switched off again they give -1, so -1 means that no value is at hand and is not a job
    // number.
    order.SetAggregates(false);
    EXPECT_EQ(order.minvalue(), -1);
}

} // namespace
