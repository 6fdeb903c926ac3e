// The data module's job numbers (the "NextNum" setting, rebuilt from the orders table), two modules
// handing out numbers from one database in turn, the job-number range of a period, the suppliers in
// use, and job lists copied from one database into another (MariaDB, either stack, or SQLite).

#include "common/testsupport.h"
#include "datamodfixture.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldatamod.h"

#include <QDir>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <set>

namespace
{

using namespace datamodtest;

// Orders and jobs with every column the job lists carry; the settings row "NextNum" stays at 10.
void fulltables(tdbconnection &c, bool sqlite, bool withjobs = true)
{
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE orders")));
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE IF EXISTS jobs")));
    const QString latin = sqlite ? QString() : QStringLiteral(" CHARACTER SET latin1");
    ASSERT_TRUE(q.exec(
        QStringLiteral(
            "CREATE TABLE orders (AutoJobnum BIGINT NOT NULL PRIMARY KEY, OrderID VARCHAR(60) NOT NULL, "
            "AccountNo VARCHAR(10), Reference VARCHAR(30), OrderStatus INT, EnteredDate VARCHAR(12), "
            "ReceivedDate VARCHAR(12), Jobdata TEXT, TrackData TEXT, JobTray VARCHAR(10), "
            "TargetDays SMALLINT, TotalList FLOAT, TotalNett FLOAT, TotalCost FLOAT, TotalPost FLOAT, "
            "SupplierCode VARCHAR(8), SupplierStatus SMALLINT, FrameStatus CHAR(1), StockPicked CHAR(1), "
            "SupplierDelivery CHAR(6), Attributes VARCHAR(10), Cancelled VARCHAR(10), Version VARCHAR(2), "
            "Completed VARCHAR(10), LastActivity VARCHAR(10))") +
        latin))
        << q.lastError().text().toStdString();
    if (!withjobs) {
        return;
    }
    ASSERT_TRUE(
        q.exec(QStringLiteral("CREATE TABLE jobs (AutoJobnum BIGINT NOT NULL PRIMARY KEY, OrderId "
                              "VARCHAR(60), JobData TEXT, TrackData TEXT, PriceData TEXT, CommentData "
                              "TEXT, SFData TEXT)") +
               latin))
        << q.lastError().text().toStdString();
}

QString orderid(const QString &account, const QString &reference)
{
    return padorderid(account, reference, false);
}

// An order row of the full orders table: number, account, reference, entry stamp, supplier.
QString orderrow(qint64 jobnum, const QString &account, const QString &reference, const QString &entered,
                 const QString &supplier = QString())
{
    return QStringLiteral(
               "INSERT INTO orders (AutoJobnum, OrderID, AccountNo, Reference, OrderStatus, "
               "EnteredDate, ReceivedDate, SupplierCode) VALUES (%1, '%2', '%3', '%4', 1, '%5', '', "
               "'%6')")
        .arg(jobnum)
        .arg(orderid(account, reference), account, reference, entered, supplier);
}

class JobNumbersTest : public DataModuleStackTest
{
protected:
    // A database with the full tables, changed further by the given statements.
    void prepare(const QStringList &statements = {}, bool withjobs = true)
    {
        ASSERT_NO_FATAL_FAILURE(preparedatabase(withjobs, [&statements, withjobs](tdbconnection &c,
                                                                                  bool sqlite) {
            fulltables(c, sqlite, withjobs);
            QSqlQuery q(c.database());
            for (const QString &sql : statements) {
                ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
            }
        }));
    }

    std::unique_ptr<TQVLDataModule> newmodule()
    {
        auto m = std::make_unique<TQVLDataModule>();
        QVLDataModule = m.get();
        m->initialisesql(folder, QString(), nullptr);
        EXPECT_TRUE(m->fDBConnected) << m->sqlerrorlist.join('\n').toStdString();
        return m;
    }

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

    QString onserver(const QString &sql)
    {
        auto c = own();
        return testdb::scalar(*c, sql);
    }

    QString nextnum()
    {
        return onserver(QStringLiteral("SELECT Setting FROM settings WHERE ID = 'NextNum'"));
    }

    static int count(const QStringList &lines, const QString &line) { return int(lines.count(line)); }

    void TearDown() override
    {
        QVLDataModule = nullptr;
        DataModuleStackTest::TearDown();
    }
};

// The setting counts on; without it (or when asked) the number is rebuilt from the highest job number.
TEST_P(JobNumbersTest, NextNumberFromTheSettingOrTheHighestJobNumber)
{
    struct tcase {
        const char *name;
        QStringList statements;
        qint64 current; // the current order's number
        bool forcemaximum;
        qint64 expected;
        const char *stored; // "NextNum" afterwards
        int getmaxcalls;
    };
    const QString nosetting = QStringLiteral("DELETE FROM settings WHERE ID = 'NextNum'");
    const QString highest =
        orderrow(5000, QStringLiteral("AB"), QStringLiteral("r5000"), QStringLiteral("240101"));
    const std::vector<tcase> cases = {
        {"setting counts on",
         {QStringLiteral("UPDATE settings SET Setting = '1041' WHERE ID = 'NextNum'")},
         0,
         false,
         1042,
         "1042",
         0},
        {"no setting: highest + 1", {nosetting, highest}, 0, false, 5001, "5001", 1},
        {"no setting, current order above the highest", {nosetting, highest}, 6000, false, 5001, "5001", 3},
        {"forced rebuild ignores the setting", {highest}, 0, true, 5001, "5001", 1},
        {"no setting, no orders", {nosetting}, 0, false, 1, "<error>", 3},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder + QStringLiteral("data")).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(prepare(c.statements));
        auto module = newmodule();
        ASSERT_TRUE(module->DBOrder);
        module->RunSQLRequest(QStringLiteral("SELECT * FROM `orders`"));
        module->DBOrder->orderrec.AutoJobnum = qint32(c.current);
        const int before = int(module->sqlerrorlist.size());
        EXPECT_EQ(module->findnextautonum(QStringLiteral("ab"), QStringLiteral("ref"), c.forcemaximum),
                  c.expected);
        const QStringList lines = module->sqlerrorlist.mid(before);
        EXPECT_EQ(lines.value(0), QStringLiteral("Order:AB        REF                           "));
        EXPECT_EQ(nextnum(), QLatin1String(c.stored));
        EXPECT_EQ(count(lines, QStringLiteral(
                                   "SELECT `AutoJobNum` FROM `orders` ORDER BY `AutoJobNum` DESC LIMIT 1")),
                  c.getmaxcalls);
        if (c.expected == 1) {
            EXPECT_TRUE(lines.contains(QStringLiteral("New Max=0  "))) << lines.join('\n').toStdString();
        }
        // The orders copy is back on the query it held.
        EXPECT_EQ(module->QVLOrderds->Lastsql, QStringLiteral("SELECT * FROM `orders`"));
        module.reset();
        QVLDataModule = nullptr;
    }
}

// Two programs on one database asking in turn never get the same number, and the orders they add
// under those numbers are all kept.
TEST_P(JobNumbersTest, TwoModulesAskingInTurnNeverShareANumber)
{
    ASSERT_NO_FATAL_FAILURE(prepare());
    auto first = newmodule();
    auto second = newmodule();
    std::set<qint64> numbers;
    for (int round = 0; round < 5; ++round) {
        for (TQVLDataModule *m : {first.get(), second.get()}) {
            QVLDataModule = m;
            const qint64 n = m->findnextautonum(QStringLiteral("AB"), QString(), false);
            EXPECT_TRUE(numbers.insert(n).second) << n;
        }
    }
    EXPECT_EQ(*numbers.begin(), 11);
    EXPECT_EQ(*numbers.rbegin(), 20);
    EXPECT_EQ(nextnum(), QStringLiteral("20"));

    // New orders through the orders table of each module in turn.
    int added = 0;
    for (TQVLDataModule *m : {first.get(), second.get(), first.get(), second.get()}) {
        QVLDataModule = m;
        m->RunSQLRequest(QStringLiteral("SELECT * FROM `orders`"));
        TDBorder &order = *m->DBOrder;
        order.orderrec = tdborderrec();
        order.orderrec.Accountno = QStringLiteral("AB");
        order.orderrec.Reference = QStringLiteral("new%1").arg(++added);
        order.orderrec.OrderId = order.makeorderid();
        order.orderrec.EnteredDate = QStringLiteral("2403051000");
        order.addrecord();
        EXPECT_TRUE(order.pp) << order.perrmess.toStdString();
        order.flush();
    }
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders")), QStringLiteral("4"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(DISTINCT AutoJobnum) FROM orders")), QStringLiteral("4"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT MIN(AutoJobnum) FROM orders")), QStringLiteral("21"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT MAX(AutoJobnum) FROM orders")), QStringLiteral("24"));
}

// "NextNum" is set outright, made when missing, and a setting whose name only begins alike is left.
TEST_P(JobNumbersTest, UpdateNextNumberSetsOrMakesTheSetting)
{
    ASSERT_NO_FATAL_FAILURE(
        prepare({QStringLiteral("DELETE FROM settings WHERE ID = 'NextNum'"),
                 QStringLiteral("INSERT INTO settings VALUES ('NextNumber', 'keep', NULL)")}));
    auto module = newmodule();
    EXPECT_TRUE(module->Updatenextautonum(300));
    EXPECT_EQ(nextnum(), QStringLiteral("300"));
    EXPECT_TRUE(module->Updatenextautonum(301));
    EXPECT_EQ(nextnum(), QStringLiteral("301"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT Setting FROM settings WHERE ID = 'NextNumber'")),
              QStringLiteral("keep"));
    EXPECT_EQ(module->findnextautonum(QString(), QString(), false), 302);
    // An increment never set still hands out a new number each time.
    module->NextNuminc = 0;
    EXPECT_EQ(module->findnextautonum(QString(), QString(), false), 303);
    EXPECT_EQ(module->findnextautonum(QString(), QString(), false), 304);
}

// The first number of the first day and the last of the last day, with or without the time in the entry
// stamp; a busy last day still ends at its last order.
TEST_P(JobNumbersTest, OrderNumberRangeOfAPeriod)
{
    QStringList rows = {orderrow(40, "AB", "before", "2403040900"), orderrow(41, "AB", "a", "2403051000"),
                        orderrow(42, "AB", "b", "240305"), orderrow(43, "AB", "c", "2403061000")};
    for (int i = 0; i < 120; ++i) {
        rows << orderrow(100 + i, "AB", QStringLiteral("busy%1").arg(i), QStringLiteral("2403071200"));
    }
    rows << orderrow(900, "AB", "after", "2403081000");
    ASSERT_NO_FATAL_FAILURE(prepare(rows));
    auto module = newmodule();
    int start = -1, end = -1;
    EXPECT_TRUE(module->FindOrdernumberrange(QStringLiteral("050324"), QStringLiteral("060324"), start, end)
                    .isEmpty());
    EXPECT_EQ(start, 41);
    EXPECT_EQ(end, 43);
    module->FindOrdernumberrange(QStringLiteral("050324"), QStringLiteral("070324"), start, end);
    EXPECT_EQ(end, 219);
    // A day without orders gives 0.
    module->FindOrdernumberrange(QStringLiteral("010124"), QStringLiteral("010124"), start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST_P(JobNumbersTest, SuppliersInUseAreFoundOnce)
{
    ASSERT_NO_FATAL_FAILURE(
        prepare({orderrow(1, "AB", "a", "240101", "SUP1"), orderrow(2, "AB", "b", "240101", "SUP2"),
                 orderrow(3, "AB", "c", "240101", "SUP1"), orderrow(4, "AB", "d", "240101")}));
    auto module = newmodule();
    module->RunSQLRequest(QStringLiteral("SELECT * FROM `orders` WHERE AutoJobnum = 2"));
    module->findsuppliers();
    ASSERT_TRUE(module->Suppliersused);
    QStringList found = *module->Suppliersused;
    found.sort();
    EXPECT_EQ(found, (QStringList{"Not Specified", "SUP1", "SUP2"}));
    EXPECT_TRUE(module->Suppliersfound);
    // The orders copy is back on its query.
    EXPECT_EQ(module->cdsQuarendel->recordcount(), 1);
    // Asked again, nothing is read.
    module->Suppliersused->clear();
    module->findsuppliers();
    EXPECT_TRUE(module->Suppliersused->isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stacks, JobNumbersTest, ::testing::Values(0, 1, 2));

// ---- Job lists ------------------------------------------------------------------------------------------

// A job list of two blocks, as a list of lines.
QStringList twoblocks()
{
    return {"<NEWJOB>",
            "41",
            "AB        R1",
            "AB",
            "r1",
            "20",
            "2403051000",
            "2403061000",
            "T1",
            "A=1",
            "B=2",
            "-)(-",
            "-)(-",
            "1:Lens:2:10.50:0:21.00:0::8.25",
            "-)(-",
            "note",
            "-)(-",
            "3",
            "24.50",
            "24.50",
            "8.25",
            "SUP",
            "2",
            "SF1",
            "TRUE",
            "FALSE",
            "D1",
            "x",
            "",
            "",
            "2403061000",
            "",
            "<NEWJOB>",
            "42",
            "AB        R2",
            "AB",
            "r2",
            "1",
            "2403071000",
            "",
            "",
            "-)(-",
            "-)(-",
            "-)(-",
            "-)(-",
            "0",
            "0.00",
            "0.00",
            "0.00",
            "",
            "0",
            "",
            "FALSE",
            "TRUE",
            "",
            "",
            "",
            "",
            "",
            ""};
}

TEST(JobList, ReadingLeavesTheLastBlockInTheRecords)
{
    TQVLDataModule module;
    QStringList list = twoblocks();
    module.ReadImportfile(list);
    const tdborderrec &order = module.DBOrder->orderrec;
    EXPECT_EQ(order.AutoJobnum, 42);
    EXPECT_EQ(order.OrderId, QStringLiteral("AB        R2"));
    EXPECT_TRUE(order.StockPicked);
    EXPECT_FALSE(order.FrameStatus);
    const tjoblistrec &job = module.joblistjobs().jobsrec;
    // Empty text blocks read back as empty texts.
    for (const QString &text : {job.JobData, job.TrackData, job.PriceData, job.CommentData}) {
        EXPECT_TRUE(text.isEmpty());
    }
    EXPECT_EQ(job.AutoJobnum, 42);

    // The first block alone: texts joined with CR LF after each line, the numbers and flags.
    QStringList first = twoblocks().mid(0, 32);
    module.ReadImportfile(first);
    EXPECT_EQ(order.AutoJobnum, 41);
    EXPECT_EQ(order.OrderStatus, 20);
    EXPECT_EQ(order.JobTray, QStringLiteral("T1"));
    EXPECT_EQ(job.JobData, QStringLiteral("A=1\r\nB=2\r\n"));
    EXPECT_EQ(job.TrackData, QString());
    EXPECT_EQ(job.CommentData, QStringLiteral("note\r\n"));
    EXPECT_EQ(job.SFData, QStringLiteral("SF1"));
    EXPECT_DOUBLE_EQ(order.Totallist, 24.5);
    EXPECT_DOUBLE_EQ(order.Totalcost, 8.25);
    EXPECT_TRUE(order.FrameStatus);
    EXPECT_EQ(order.LastActivity, QStringLiteral("2403061000"));

    // Written back, the block is the same lines.
    QStringList again;
    module.Addcurrentjobtojoblist(again);
    EXPECT_EQ(again, first);
}

// Line breaks in a one-line field would move every later line: they become blanks.
TEST(JobList, OneLineFieldsStayOneLine)
{
    TQVLDataModule module;
    QStringList list = twoblocks().mid(0, 32);
    module.ReadImportfile(list);
    module.DBOrder->orderrec.Reference = QStringLiteral("two\r\nlines");
    module.joblistjobs().jobsrec.SFData = QStringLiteral("a\nb\rc");
    QStringList written;
    module.Addcurrentjobtojoblist(written);
    // Through a file, as lists travel.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    savelisttofile(written, dir.path() + QStringLiteral("/jobs.txt"));
    QStringList read;
    loadlistfromfile(read, dir.path() + QStringLiteral("/jobs.txt"));
    EXPECT_EQ(read.size(), 32);
    module.ReadImportfile(read);
    EXPECT_EQ(module.DBOrder->orderrec.Reference, QStringLiteral("two lines"));
    EXPECT_EQ(module.joblistjobs().jobsrec.SFData, QStringLiteral("a b c"));
    EXPECT_TRUE(module.DBOrder->orderrec.FrameStatus);
    EXPECT_EQ(module.DBOrder->orderrec.LastActivity, QStringLiteral("2403061000"));
}

// A laboratory database of its own in a folder of its own: MariaDB through the dbExpress stack.
class JobListCopyTest : public JobNumbersTest
{
protected:
    void makesource(const QStringList &statements)
    {
        REQUIRE_MARIADB();
        ASSERT_TRUE(sourcefiles.isValid());
        sourcedatabase = testdb::freshdatabase();
        tdbconnection c(tdbstack::dbexpress, tdbdriver::mysql);
        testdb::configure(c, sourcedatabase);
        ASSERT_TRUE(c.connect());
        ASSERT_NO_FATAL_FAILURE(createtables(c, false, true));
        ASSERT_NO_FATAL_FAILURE(fulltables(c, false));
        QSqlQuery q(c.database());
        for (const QString &sql : statements) {
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        platform::IniFile ini(sourcefiles.path() + QStringLiteral("/Labconfig.data"));
        for (const auto &[section, key, value] : serverkeys(sourcedatabase, false)) {
            ini.writeString(section, key, value);
        }
    }

    QTemporaryDir sourcefiles;
    QString sourcedatabase;
};

// Orders and their jobs written as a job list by one database and read into another; the totals come
// from the price lines, existing rows change only when updates are allowed.
TEST_P(JobListCopyTest, JobsCopiedBetweenDatabases)
{
    const QString price41 = QStringLiteral("1:Lens:2:10.50:0:21.00:0::8.25|2:Postage:1:3.50:0:3.50");
    const QString price42 = QStringLiteral("1:Credit:-1:10:0:-10:0:C:0");
    ASSERT_NO_FATAL_FAILURE(makesource(
        {orderrow(41, "AB", "R1", "2403051000", "SUP"), orderrow(42, "AB", "R2", "2403071000"),
         QStringLiteral(
             "UPDATE orders SET JobTray = 'T1', TargetDays = 3, SupplierStatus = 2, FrameStatus = 'T', "
             "Attributes = 'x', Version = '' WHERE AutoJobnum = 41"),
         QStringLiteral(
             "INSERT INTO jobs VALUES (41, '%1', 'A=1\\r\\nB=2\\r\\n', '', '%2', 'note\\r\\n', 'SF1')")
             .arg(orderid("AB", "R1"), price41),
         QStringLiteral("INSERT INTO jobs VALUES (42, '%1', '', 'track', '%2', '', '')")
             .arg(orderid("AB", "R2"), price42)}));

    // The source writes both jobs to a file.
    QStringList list;
    {
        TQVLDataModule source;
        QVLDataModule = &source;
        source.initialisesql(sourcefiles.path(), QString(), nullptr);
        ASSERT_TRUE(source.fDBConnected) << source.sqlerrorlist.join('\n').toStdString();
        for (const int n : {41, 42}) {
            source.RunSQLRequest(QStringLiteral("SELECT * FROM `orders` WHERE AutoJobnum = %1").arg(n));
            source.DBOrder->readrecord();
            ASSERT_TRUE(source.joblistjobs().readjobdataviaSQL(source.DBOrder->orderrec.OrderId));
            source.Addcurrentjobtojoblist(list);
        }
        QVLDataModule = nullptr;
    }
    const QString file = sourcefiles.path() + QStringLiteral("/jobs.txt");
    savelisttofile(list, file);

    // The target (the test's stack) has order 41 already, under another reference.
    ASSERT_NO_FATAL_FAILURE(
        prepare({orderrow(41, "AB", "R1", "2401010000"),
                 QStringLiteral("UPDATE orders SET Reference = 'old' WHERE AutoJobnum = 41")}));
    auto target = newmodule();
    target->ReadfromImportfile(file, false);

    EXPECT_EQ(onserver(QStringLiteral("SELECT Reference FROM orders WHERE AutoJobnum = 41")),
              QStringLiteral("old"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT OrderID FROM orders WHERE AutoJobnum = 42")),
              orderid("AB", "R2"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT EnteredDate FROM orders WHERE AutoJobnum = 42")),
              QStringLiteral("2403071000"));
    // A credit carries a negative list total.
    EXPECT_EQ(onserver(QStringLiteral("SELECT TotalList FROM orders WHERE AutoJobnum = 42")),
              QStringLiteral("-10"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT TotalNett FROM orders WHERE AutoJobnum = 42")),
              QStringLiteral("-10"));
    // Both jobs are added, the one of the existing order too.
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM jobs")), QStringLiteral("2"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT TrackData FROM jobs WHERE AutoJobnum = 42")),
              QStringLiteral("track\r\n"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT JobData FROM jobs WHERE AutoJobnum = 41")),
              QStringLiteral("A=1\r\nB=2\r\n"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT SFData FROM jobs WHERE AutoJobnum = 41")),
              QStringLiteral("SF1"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders")), QStringLiteral("2"));

    // Allowed to update, the existing order takes the file's values and totals.
    target->ReadfromImportfile(file, true);
    EXPECT_EQ(onserver(QStringLiteral("SELECT Reference FROM orders WHERE AutoJobnum = 41")),
              QStringLiteral("R1"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT JobTray FROM orders WHERE AutoJobnum = 41")),
              QStringLiteral("T1"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT TargetDays FROM orders WHERE AutoJobnum = 41")),
              QStringLiteral("3"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT SupplierCode FROM orders WHERE AutoJobnum = 41")),
              QStringLiteral("SUP"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT TotalList FROM orders WHERE AutoJobnum = 41")),
              QStringLiteral("24.5"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT TotalNett FROM orders WHERE AutoJobnum = 41")),
              QStringLiteral("24.5"));
    // The postage line adds to the postage, never to the cost.
    EXPECT_EQ(onserver(QStringLiteral("SELECT TotalCost FROM orders WHERE AutoJobnum = 41")),
              QStringLiteral("8.25"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT TotalPost FROM orders WHERE AutoJobnum = 41")),
              QStringLiteral("3.5"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders")), QStringLiteral("2"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM jobs")), QStringLiteral("2"));
    // Numbers kept: the next new number is still the setting's.
    EXPECT_EQ(nextnum(), QStringLiteral("10"));
}

// A database without a jobs table takes the orders of a job list and no jobs.
TEST_P(JobListCopyTest, ImportIntoADatabaseWithoutJobs)
{
    const QString file = folder + QStringLiteral("jobs.txt");
    savelisttofile(twoblocks(), file);
    ASSERT_NO_FATAL_FAILURE(prepare({}, false));
    auto module = newmodule();
    ASSERT_FALSE(module->UseJobsTable);
    const int before = int(module->sqlerrorlist.size());
    module->ReadfromImportfile(file, false);
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders")), QStringLiteral("2"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT OrderID FROM orders WHERE AutoJobnum = 42")),
              QStringLiteral("AB        R2"));
    // No job errors either.
    for (const QString &line : module->sqlerrorlist.mid(before)) {
        EXPECT_FALSE(line.startsWith(QLatin1String("Jobs"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QLatin1String("Error"))) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, JobListCopyTest, ::testing::Values(0, 1, 2));

TEST(ModuleOrderEngine, MadeOnceWithItsFilesAndLogFolders)
{
    int made = 0;
    char marker = 0;
    QString files, logs;
    setmoduledatadefnmaker([&](const QString &f, const QString &l) {
        ++made;
        files = f;
        logs = l;
        return reinterpret_cast<tQVLDatadefn *>(&marker);
    });
    makemoduledatadefn();
    makemoduledatadefn();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(moduledatadefn, reinterpret_cast<tQVLDatadefn *>(&marker));
    EXPECT_EQ(files, getfilesfolder().endsWith('/') ? getfilesfolder() : getfilesfolder() + '/');
    EXPECT_EQ(logs, files + QStringLiteral("logs"));
    EXPECT_TRUE(QDir(logs).exists());
    moduledatadefn = nullptr;
    setmoduledatadefnmaker(nullptr);
}

} // namespace
