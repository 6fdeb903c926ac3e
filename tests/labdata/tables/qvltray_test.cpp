// The tray table through the data module on MariaDB (both stacks) and SQLite: trays filled, emptied,
// read, rebuilt from the open orders, reloaded and widened; and reading a tray on a copy of its own.

#include "common/testsupport.h"
#include "datamodfixture.h"
#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlorder.h"
#include "labdata/tables/qvltray.h"
#include "platform/clock.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

using namespace datamodtest;

// One row for the orders table. The order id isn't held here: connect() derives it from the
// reference with account "AB", so two rows with the same reference would get the same id.
struct torder {
    qint64 job;
    QString reference;
    int status;
    QString entered;
    QString received;
    QString tray;
};

// Runs each test on the three stacks chosen by the parameter. SetUp does not open the data module;
// a test calls connect() first with its own rows, and until then module and tray are null.
class TrayTableTest : public DataModuleStackTest
{
protected:
    // The global pointer is cleared before the module it points to is destroyed, and the module
    // goes before the base class tears down.
    void TearDown() override
    {
        QVLDataModule = nullptr;
        module.reset();
        DataModuleStackTest::TearDown();
    }

    // Tray rows are given as "tray=order". A failing ASSERT only leaves this function, so callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void connect(const std::vector<torder> &orders, const QStringList &trayrows = {}, int traywidth = 8)
    {
        // The tables are replaced while the database is being prepared, before the module exists,
        // so the module's first load already sees the test's rows.
        ASSERT_NO_FATAL_FAILURE(preparedatabase(true, [&](tdbconnection &c, bool lite) {
            QSqlQuery q(c.database());
            ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE orders")));
            ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE tray")));
            // SQLite has no CHARACTER SET clause on a table, so it is added for MariaDB only.
            const QString latin = lite ? QString() : QStringLiteral(" CHARACTER SET latin1");
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE orders (AutoJobnum BIGINT NOT NULL PRIMARY KEY, "
                                              "OrderID VARCHAR(60), AccountNo VARCHAR(10), Reference "
                                              "VARCHAR(30), OrderStatus INT, EnteredDate VARCHAR(12), "
                                              "ReceivedDate VARCHAR(12), JobTray VARCHAR(10))") +
                               latin))
                << q.lastError().text().toStdString();
            ASSERT_TRUE(
                q.exec(QStringLiteral("CREATE TABLE tray (TrayId VARCHAR(%1) NOT NULL DEFAULT '' PRIMARY "
                                      "KEY, OrderId VARCHAR(60))")
                           .arg(traywidth) +
                       latin))
                << q.lastError().text().toStdString();
            for (const torder &o : orders) {
                ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO orders VALUES (?,?,?,?,?,?,?,?)")));
                // Values are bound by position, so their order must follow the columns of CREATE
                // TABLE orders, from AutoJobnum to JobTray.
                for (const QVariant &v : QVariantList{o.job, padorderid("AB", o.reference, false), "AB",
                                                      o.reference, o.status, o.entered, o.received, o.tray}) {
                    q.addBindValue(v);
                }
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            for (const QString &row : trayrows) {
                ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO tray VALUES (?,?)")));
                // Split at the first '=' only: "A1=X" gives tray "A1" and order "X", and a further
                // '=' would stay in the order.
                q.addBindValue(row.section('=', 0, 0));
                q.addBindValue(row.section('=', 1));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }));
        module = std::make_unique<TQVLDataModule>();
        // The global is set before initialisesql, so code reached from there that looks up the
        // module through it finds this one.
        QVLDataModule = module.get();
        module->initialisesql(folder, QString(), nullptr);
        ASSERT_TRUE(module->fDBConnected) << module->sqlerrorlist.join('\n').toStdString();
        ASSERT_TRUE(module->UseTrayTable && module->DBTray);
        // Borrowed from the module, which owns it; the pointer is not valid after module.reset().
        tray = module->DBTray.get();
    }

    // A connection apart from the module's, so that checks see what has really been written and
    // not changes still pending in the module's copy. On MariaDB it uses the dbExpress stack
    // whichever stack is under test.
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

    // The tray table on the server as "tray=order" lines in tray order.
    QStringList onserver()
    {
        auto c = own();
        // Declared after the connection, so the query is destroyed before the connection it runs
        // on.
        QSqlQuery q(c->database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT TrayId, OrderId FROM tray ORDER BY TrayId")));
        QStringList rows;
        while (q.next()) {
            // Only the order id is trimmed, which drops any padding and makes it comparable with
            // id(); blanks in a tray id would show up.
            rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString().trimmed();
        }
        return rows;
    }

    // The order id that connect() stores for a reference, trimmed the same way as in onserver().
    static QString id(const char *reference)
    {
        return padorderid("AB", QLatin1String(reference), false).trimmed();
    }

    // Declared before the override that refers to it and before the module, so the clock outlives
    // both.
    platform::FakeClock clock{QDateTime(QDate(2024, 1, 15), QTime(10, 0))};
    platform::ClockOverride clockoverride{clock};
    std::unique_ptr<TQVLDataModule> module;
    TDBTray *tray = nullptr;
};

TEST_P(TrayTableTest, TraysAreFilledChangedAndEmptied)
{
    ASSERT_NO_FATAL_FAILURE(connect({}, {"A1=X"}));
    QStringList errors;
    tray->updatetray(QStringLiteral("B2"), QStringLiteral("O1"), errors);
    EXPECT_TRUE(tray->pp) << errors.join('\n').toStdString();
    // The blanks and the lower case must still lead to A1; otherwise a third row would appear
    // below.
    tray->updatetray(QStringLiteral(" a1 "), QStringLiteral("O2"), errors);
    EXPECT_TRUE(tray->pp) << errors.join('\n').toStdString();
    // The existing tray keeps its id and takes the new order.
    EXPECT_EQ(onserver(), (QStringList{"A1=O2", "B2=O1"}));
    EXPECT_EQ(tray->readtraydata(QStringLiteral("B2")), QStringLiteral("O1"));
    EXPECT_EQ(tray->readtraydata(QStringLiteral("C")), QString());
    EXPECT_EQ(tray->readtraydata(QStringLiteral("  ")), QString());

    tray->cleartray(QStringLiteral("a1"));
    EXPECT_TRUE(tray->pp);
    // A tray without a row gives code 6, but adds nothing to errors, which is checked as empty
    // further down.
    tray->cleartray(QStringLiteral("Z9"));
    EXPECT_EQ(tray->pperr, 6);
    // An empty key names no tray: nothing goes.
    tray->cleartray(QString());
    EXPECT_EQ(onserver(), QStringList{"B2=O1"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A row whose tray id is blanks only belongs to no tray: none is added.
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        tray->trayrec.TrayID = blank;
        tray->trayrec.OrderId = QStringLiteral("O3");
        tray->addrecord(errors);
    }
    EXPECT_EQ(onserver(), QStringList{"B2=O1"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Rebuilt from the open orders: the first order met per tray, none that is cancelled or sent, and no
// row left from before.
TEST_P(TrayTableTest, RecreateTakesTheFirstOpenOrderPerTray)
{
    // Jobs 1 and 2 compete for T1. Jobs 3 and 4 drop out by status 13 and 99, job 6 has a received
    // date, and job 7 was entered two years before the test clock. That leaves T1 and T4, and OLD
    // must be gone.
    ASSERT_NO_FATAL_FAILURE(connect({{1, "r1", 1, "2401101200", "", "T1"},
                                     {2, "r2", 1, "2401101200", "", "T1"},
                                     {3, "r3", 13, "2401101200", "", "T2"},
                                     {4, "r4", 99, "2401101200", "", "T3"},
                                     {5, "r5", 50, "2401101200", "", "T4"},
                                     {6, "r6", 1, "2401101200", "2401111200", "T5"},
                                     {7, "r7", 1, "2201101200", "", "T6"}},
                                    {"OLD=x"}));
    tray->Recreate();
    EXPECT_TRUE(tray->pp) << tray->loglist.join('\n').toStdString();
    const QStringList rows = onserver();
    // Fatal, because rows[0] and rows[1] are read next.
    ASSERT_EQ(rows.size(), 2) << rows.join(' ').toStdString();
    // Which of the two orders of T1 comes first is the order of the rows read.
    EXPECT_TRUE(rows[0] == "T1=" + id("r1") || rows[0] == "T1=" + id("r2")) << rows[0].toStdString();
    EXPECT_EQ(rows[1], "T4=" + id("r5"));
    // With a count of 0, one pending change is already enough for the next flush to write on the
    // dbExpress stack.
    EXPECT_EQ(tray->flushcount, 0);
}

TEST_P(TrayTableTest, ReloadSeesOtherWritersAndWideningIsOnce)
{
    ASSERT_NO_FATAL_FAILURE(connect({}, {"A1=X"}, 6));
    {
        // Another writer adds B1 behind the module's back; the block closes that connection before
        // the reload.
        auto c = own();
        QSqlQuery q(c->database());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO tray VALUES ('B1', 'Y')")));
    }
    // Moves the time on from the one at connect(), so a reload time equal to now can only come
    // from ReloadActiveTrays.
    clock.advance(60000);
    tray->ReloadActiveTrays();
    EXPECT_TRUE(tray->pp);
    EXPECT_EQ(tray->lasttrayreloadtime, clock.now());
    EXPECT_EQ(tray->readtraydata(QStringLiteral("B1")), QStringLiteral("Y"));

    // The width check reads information_schema, which SQLite does not have.
    if (sqlite()) {
        return;
    }
    // Confirms that the module starts from the narrow column, so the 8 found afterwards is the
    // work of Altertable.
    ASSERT_EQ(module->cdsTray->fielddefs().at(0).size, 6);
    tray->Altertable();
    auto c = own();
    EXPECT_EQ(
        testdb::scalar(*c, QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                                          "WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = 'tray' AND "
                                          "COLUMN_NAME = 'TrayId'")
                               .arg(database)),
        QStringLiteral("8"));
    // The orders copy is back after the statements.
    EXPECT_TRUE(module->cdsQuarendel->active());
}

// On the Zeos stack every flush writes; on the dbExpress stack only past flushcount pending changes.
TEST_P(TrayTableTest, FlushCountHoldsChangesOnlyOnDbExpress)
{
    // One change is pending. With flushcount 100 the dbExpress stack holds it, as 1 is not more
    // than 100, while the other two write it. With flushcount 0 it goes out there too, and the
    // second flush must not add a duplicate on the others.
    ASSERT_NO_FATAL_FAILURE(connect({}));
    tray->flushcount = 100;
    tray->trayrec = {QStringLiteral("C1"), QStringLiteral("Z")};
    tray->addrecord();
    tray->flush();
    EXPECT_EQ(onserver().size(), GetParam() == 0 ? 0 : 1);
    tray->flushcount = 0;
    tray->flush();
    EXPECT_EQ(onserver(), QStringList{"C1=Z"});
}

// The numbers are the stacks as the fixture reads them; FlushCountHoldsChangesOnlyOnDbExpress
// compares with 0 directly, so renumbering would break it.
INSTANTIATE_TEST_SUITE_P(
    Stacks, TrayTableTest, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int> &p) {
        return std::string(p.param == 0 ? "DbExpress" : p.param == 1 ? "Zeos" : "Sqlite");
    });

// ---- On a copy of its own
// ----------------------------------------------------------------------------------

class TrayCopyTest : public ::testing::Test
{
protected:
    // The dataset is built in memory and no query wrapper is given, so these tests need no server.
    void SetUp() override
    {
        QVector<tfielddef> fields;
        for (const char *name : {"TrayId", "OrderId"}) {
            tfielddef f;
            f.name = QLatin1String(name);
            f.type = tfieldtype::string;
            f.size = 8;
            fields << f;
        }
        cds.createdataset(fields);
        tray.setclientdataset(&cds, nullptr);
    }

    void row(const QString &trayid, const QString &order)
    {
        ASSERT_TRUE(cds.insert());
        ASSERT_TRUE(cds.setvalue(QStringLiteral("TrayId"), trayid));
        ASSERT_TRUE(cds.setvalue(QStringLiteral("OrderId"), order));
        ASSERT_TRUE(cds.post());
    }

    // Declared before tray, which works on it, so it is destroyed after tray.
    tclientdataset cds;
    TDBTray tray;
};

// A tray's row is found past the rows whose ids begin with its id; the case of the id counts there.
TEST_F(TrayCopyTest, ReadingATrayPassesLongerIdsWithTheSameStart)
{
    // The longer ids go in first, so a search that stopped at the first row starting with "A1"
    // would give "o10".
    row("A10", "o10");
    row("A11", "o11");
    row("A1", "o1");
    row("B1", "b1");
    EXPECT_EQ(tray.readtraydata(QStringLiteral("A1")), QStringLiteral("o1"));
    EXPECT_EQ(tray.readtraydata(QStringLiteral("A11")), QStringLiteral("o11"));
    // Unlike updatetray and cleartray in the database tests, where "a1" reaches A1, this read
    // finds nothing.
    EXPECT_EQ(tray.readtraydata(QStringLiteral("a1")), QString());
    EXPECT_EQ(tray.readtraydata(QStringLiteral("C")), QString());
    EXPECT_EQ(tray.pperr, 6);
}

TEST_F(TrayCopyTest, CursorWrapsAndLogKeepsTheLast500Lines)
{
    row("A", "1");
    row("B", "2");
    tray.firstrecord();
    // Stepping back from the first row lands on the last with code 8; stepping on from there
    // returns to the first with code 7. The codes report the wrap, and the record read afterwards
    // is still valid.
    tray.prevrecord();
    EXPECT_EQ(tray.pperr, 8);
    tray.readrecord();
    EXPECT_EQ(tray.trayrec.TrayID, QStringLiteral("B"));
    tray.nextrecord();
    EXPECT_EQ(tray.pperr, 7);
    tray.readrecord();
    EXPECT_EQ(tray.trayrec.TrayID, QStringLiteral("A"));

    // One line more than the log holds, so "1" is dropped and "2" becomes the oldest.
    for (int i = 1; i <= 501; ++i) {
        tray.log(QString::number(i));
    }
    EXPECT_EQ(tray.loglist.size(), 500);
    EXPECT_EQ(tray.loglist.first(), QStringLiteral("2"));

    // Without a dataset both calls must report instead of touching a null pointer: addrecord puts
    // its code in the list as text, updaterecord a message.
    TDBTray unwired;
    QStringList errors;
    unwired.addrecord(errors);
    EXPECT_EQ(unwired.pperr, 10);
    EXPECT_EQ(errors, QStringList{"10"});
    unwired.updaterecord(errors);
    EXPECT_EQ(errors.last(), QStringLiteral("Connection error"));
}

} // namespace
