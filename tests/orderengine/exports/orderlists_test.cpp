// The engine's job lists built from the orders table and new order rows made from the order, on
// MariaDB through both stacks and on SQLite; rows are read back with the database's own client.

#include "orderengine/exports/jobslist.h"
#include "orderengine/orderstablefixture.h"

#include <QTemporaryDir>

#include <algorithm>

namespace
{

using namespace orderstabletest;

class OrderRows : public OrdersTableTest
{
protected:
    static void expectrow(const QStringList &got, const QStringList &expected)
    {
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_EQ(got.at(i), expected.at(i)) << "field " << i;
    }

    // The job numbers of the jobs-entered list, ascending.
    std::vector<int> listed()
    {
        std::vector<int> jobs;
        TJobslistobj &list = *engine->JobsEnteredlist;
        for (int i = 0; i < list.itemsinlist(); ++i) {
            list.DecodeItem(i);
            jobs.push_back(list.anum.trimmed().toInt());
        }
        std::sort(jobs.begin(), jobs.end());
        return jobs;
    }
};

TEST_P(OrderRows, NewOrderRowsReadBackFieldForField)
{
    ASSERT_NO_FATAL_FAILURE(connect({}));
    tQVLDatadefn &e = *engine;
    TDBorder &orders = *module->DBOrder;
    e.inp.jobreference = QStringLiteral("Ref 1");
    e.inp.jobtray = QStringLiteral("T9");
    e.inp.rsph = QStringLiteral("1.25");
    e.inp.lsph = QStringLiteral("-0.50");
    e.inp.rlenscode = QStringLiteral("SV15");

    // The order's row is looked for first, which opens the orders with every column.
    module->Readjob(padorderid("AB", "Ref 1", false), QStringLiteral("New"));
    e.makeneworderrec(orders, true);
    orders.addrecord();
    ASSERT_TRUE(orders.flush()) << orders.perrmess.toStdString();
    QStringList jobdata;
    e.makejobdatalist(jobdata, false, 128);
    ASSERT_TRUE(jobdata.contains(QStringLiteral("Sph=1.25;-0.50"))) << jobdata.join('|').toStdString();

    // Orders identified by entered date, without the job data.
    orders.UseEnteredasOrderid = true;
    e.inp.jobreference = QStringLiteral("Ref 2");
    e.makeneworderrec(orders, false);
    orders.addrecord();
    ASSERT_TRUE(orders.flush()) << orders.perrmess.toStdString();

    const auto rows =
        clientrows(QStringLiteral("SELECT AutoJobnum, OrderID, AccountNo, Reference, OrderStatus, "
                                  "EnteredDate, ReceivedDate, JobData, TrackData, JobTray, TargetDays "
                                  "FROM orders ORDER BY AutoJobnum"));
    ASSERT_EQ(rows.size(), 2u);
    expectrow(rows[0], QStringList({"11", "AB        REF 1" + QString(25, ' '), "AB", "Ref 1", "0",
                                    "2403150941", "", jobdata.join('\n'), " ", "T9", "0"}));
    expectrow(rows[1], QStringList({"12", "AB        240315094127", "AB", "Ref 2", "0", "240315094127", "",
                                    "", " ", "T9", "0"}));
}

TEST_P(OrderRows, JobListsForAnAccountAndForAccounts)
{
    ASSERT_NO_FATAL_FAILURE(connect({{5, "AB", "r1", 1, "2401010900"},
                                     {7, "AB", "r2", 99, "2401020900", "240110"},
                                     {9, "ABD", "r3", 1, "2401030900"},
                                     {11, "ZZ", "r4", 0, "2403100900"},
                                     {13, "AB", "r5", 1, "2403140900", "240314"}}));
    tQVLDatadefn &e = *engine;
    EXPECT_EQ(e.makejoblist(QStringLiteral("AB"), -1, false), 3);
    EXPECT_EQ(listed(), std::vector<int>({5, 7, 13}));
    EXPECT_TRUE(e.JobsEnteredlist->delimited());
    // One item read back: the fields of row 7.
    TJobslistobj &list = *e.JobsEnteredlist;
    for (int i = 0; i < list.itemsinlist(); ++i) {
        list.DecodeItem(i);
        if (list.anum.trimmed() == QLatin1String("7")) {
            EXPECT_EQ(list.aref.trimmed(), QStringLiteral("r2"));
            EXPECT_EQ(list.astatus.trimmed(), QStringLiteral("99"));
            EXPECT_EQ(list.aentered.trimmed(), QStringLiteral("2401020900"));
            EXPECT_EQ(list.areceived.trimmed(), QStringLiteral("240110"));
            EXPECT_EQ(list.acusno.trimmed(), QStringLiteral("AB"));
        }
    }
    // The last 30 days: entered or received since, or not received at all.
    EXPECT_EQ(e.makejoblist(QStringLiteral("AB"), 30, false), 2);
    EXPECT_EQ(listed(), std::vector<int>({5, 13}));
    EXPECT_EQ(e.makejoblist(QString(), -1, false), 5);
    EXPECT_EQ(e.makejoblist(QStringList({"AB", "ZZ"})), 4);
    EXPECT_EQ(listed(), std::vector<int>({5, 7, 11, 13}));
    EXPECT_EQ(e.makejoblist(QStringLiteral("QQ"), -1, false), 0);
    EXPECT_EQ(list.itemsinlist(), 0);

    // Without a database the list stays as it was.
    EXPECT_EQ(e.makejoblist(QStringLiteral("AB"), -1, false), 3);
    QVLDataModule = nullptr;
    EXPECT_EQ(e.makejoblist(QStringLiteral("AB"), -1, false), -1);
    EXPECT_EQ(e.makejoblist(QStringList({"AB"})), -1);
    EXPECT_EQ(list.itemsinlist(), 3);
    // Wholesale orders are not listed.
    EXPECT_EQ(e.makewholesalejoblist(QStringLiteral("AB")), 0);
    EXPECT_EQ(list.itemsinlist(), 3);
}

// An empty selection lists nothing, even without an account to filter by.
TEST_P(OrderRows, AnEmptyTableListsNothing)
{
    ASSERT_NO_FATAL_FAILURE(connect({}));
    EXPECT_EQ(engine->makejoblist(QString(), -1, false), 0);
    EXPECT_EQ(engine->makejoblist(QStringList({"AB"})), 0);
    EXPECT_EQ(engine->JobsEnteredlist->itemsinlist(), 0);
}

// A connection the job list restored for itself is dropped again.
TEST_P(OrderRows, ARestoredConnectionIsDroppedAgain)
{
    ASSERT_NO_FATAL_FAILURE(connect({{5, "AB", "r1", 1, "2401010900"}}));
    module->DropConnection();
    ASSERT_FALSE(module->SQLConnected());
    EXPECT_EQ(engine->makejoblist(QStringLiteral("AB"), -1, false), 1);
    EXPECT_FALSE(module->SQLConnected());
}

INSTANTIATE_TEST_SUITE_P(Stacks, OrderRows, ::testing::Values(0, 1, 2));

TEST(OrderText, AnOrderReadsBackFromItsJobDataText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    tQVLDatadefn e(dir.path());
    e.inp.jobreference = QStringLiteral("R7");
    e.inp.rsph = QStringLiteral("2.00");
    e.inp.lcyl = QStringLiteral("-0.75");
    QStringList lines;
    e.makejobdatalist(lines, false, 0);
    const QString text = lines.join(QStringLiteral("\r\n"));
    e.clearinputrec();
    e.makenewinprec(text);
    EXPECT_EQ(e.inp.jobreference, QStringLiteral("R7"));
    EXPECT_EQ(e.inp.rsph, QStringLiteral("2.00"));
    EXPECT_EQ(e.inp.lcyl, QStringLiteral("-0.75"));
    EXPECT_EQ(e.inp.jobdatatext, text);
}

} // namespace

namespace
{

using namespace orderstabletest;

class DuplicateOrders : public OrdersTableTest
{
};

// The reference check asks the orders table whether the account already has the order.
TEST_P(DuplicateOrders, AReferenceAlreadyOnFile)
{
    ASSERT_NO_FATAL_FAILURE(connect({{5, "AB", "JOB1", 0, "2401010900"},
                                     {7, "AB", "JOB2", 0, "2403150800"},
                                     {9, "ZZ", "JOB3", 0, "2401010900"}}));
    module->Readjobheaders(QString());
    const auto &m = engine->messdata.inpmess;
    struct Case {
        const char *reference;
        bool viewmode, creditmode, testorder;
        QString allowed;
        QString expected;
    };
    const Case cases[] = {
        {"JOB1", false, false, false, "", m.orderonfilemess},
        {"job2", false, false, false, "", m.orderenteredtodaymess},
        {"JOB3", false, false, false, "", ""}, // another account's
        {"JOB", false, false, false, "", ""},  // only the start of a reference on file
        {"JOB1", true, false, false, "", ""},
        {"JOB1", false, false, true, "", ""},
        {"JOB1", false, false, false, "AB        JOB1", ""}, // the order being amended
        {"JOB1", false, true, false, "AB        JOB1", m.orderonfilemess},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        engine->inp.clear();
        engine->inp.jobreference = c.reference;
        engine->inp.ordertypecode = "0";
        engine->inp.shapesource = "0";
        engine->inp.IsaTestOrder = c.testorder;
        engine->inpcheckreference(c.viewmode, c.creditmode, "Ref", "OT", "Source", c.allowed, m);
        EXPECT_EQ(engine->inp.refererrlab, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Stacks, DuplicateOrders, ::testing::Values(0, 1, 2));

} // namespace
