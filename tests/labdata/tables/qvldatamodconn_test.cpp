// The data module's connection: reconnect attempts, dropping and restoring, statement runs on the
// orders query, the server time, pending changes kept across runs and a killed connection, and the
// lines and actions of the datasets' error events.

#include "common/testsupport.h"
#include "datamodfixture.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldatamod.h"
#include "platform/clock.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

using namespace datamodtest;

// Holds one connected module for the steps of a test. connect() has to be called first, as the
// other helpers and the tests go through the module pointer. Waits run on a replaced clock, so
// they cost no time and can be counted.
class ConnectionTest : public DataModuleStackTest
{
protected:
    // The global pointer is set before the initialisation, so code that reaches the module through
    // it finds it during that call as well. An assertion that fails here leaves only this method,
    // which is why the tests wrap the call.
    void connect()
    {
        ASSERT_NO_FATAL_FAILURE(preparedatabase());
        module = std::make_unique<TQVLDataModule>();
        QVLDataModule = module.get();
        module->initialisesql(folder, QStringLiteral("AB"), nullptr);
        ASSERT_TRUE(module->fDBConnected) << module->sqlerrorlist.join('\n').toStdString();
    }
    void TearDown() override
    {
        // The module outlives this method, being destroyed with the fixture, so the global pointer
        // is cleared now and not left to be found during the clean-up.
        QVLDataModule = nullptr;
        DataModuleStackTest::TearDown();
    }

    tdbconnection &connection()
    {
        return module->UsingZeos ? *module->ZConnection1 : *module->SQLConnection1;
    }

    // Reads through a separate connection, so it sees only what has really reached the database
    // and not what the module still holds in its client dataset. It does not use the module and
    // works after that is gone.
    QString onserver(const QString &sql)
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
        return testdb::scalar(*c, sql);
    }

    // The argument is the size of the list noted earlier: with 12 lines at that time, mid(12)
    // gives exactly those added since.
    QStringList linessince(int from) const { return module->sqlerrorlist.mid(from); }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // module closes while the override is still in force, and the override ends before its clock
    // goes.
    platform::FakeClock clock;
    platform::ClockOverride overrideclock{clock};
    std::unique_ptr<TQVLDataModule> module;
};

// The first four reads of a lost flag each close and open the connection; later reads say false at once.
TEST_P(ConnectionTest, ReadingTheConnectedFlagMakesFourAttempts)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // Only the flag is lost; the connection itself is still open. This is the state in which
    // reading the flag makes the module reconnect.
    module->setdbconnected(false);
    const int connects = connection().connectcount();
    for (int read = 1; read <= 6; ++read) {
        SCOPED_TRACE(read);
        // A successful reconnect answers true but does not set fDBConnected again, so each read
        // makes another attempt until four are used up. Reads 1 to 4 raise the connect count by
        // one each; reads 5 and 6 leave it at plus four and give false.
        EXPECT_EQ(module->dbconnected(), read <= 4);
        EXPECT_EQ(connection().connectcount(), connects + std::min(read, 4));
    }
    EXPECT_FALSE(module->fDBConnected);
    EXPECT_FALSE(module->canconnect());
    // The check resets and initialises again.
    module->Checkconnection();
    EXPECT_TRUE(module->fDBConnected);
    EXPECT_TRUE(module->canconnect());
    ASSERT_TRUE(module->DBOrder);
    EXPECT_EQ(module->cdsQuarendel->recordcount(), 2);
}

TEST_P(ConnectionTest, DropAndRestore)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // Connected: nothing to do, nothing said.
    const int before = int(module->sqlerrorlist.size());
    EXPECT_TRUE(module->RestoreConnection());
    EXPECT_EQ(module->sqlerrorlist.size(), before);

    // Dropping clears the initialised flag together with the table objects. RestoreConnection()
    // depends on that, as it gets the module back through a new initialisation.
    EXPECT_TRUE(module->DropConnection());
    EXPECT_FALSE(module->SQLConnected());
    EXPECT_FALSE(module->sqlinitialised || module->fDBConnected);
    EXPECT_FALSE(module->DBOrder || module->DBSetting || module->DBJobs);

    const int dropped = int(module->sqlerrorlist.size());
    EXPECT_TRUE(module->RestoreConnection());
    EXPECT_TRUE(module->fDBConnected && module->sqlinitialised);
    ASSERT_TRUE(module->DBOrder);
    EXPECT_EQ(module->DBOrder->cds, module->cdsQuarendel.get());
    EXPECT_EQ(module->cdsQuarendel->recordcount(), 2);
    const QStringList lines = linessince(dropped);
    ASSERT_FALSE(lines.isEmpty());
    // Folder and account are those of the first initialisation, which the module has kept; the
    // restore call is given neither.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Restore") + folder + QStringLiteral(" AB ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Restore try")).isEmpty());
}

// A module still marked initialised is not initialised again: three tries, nothing changes.
TEST_P(ConnectionTest, RestoreOnAModuleStillInitialisedChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // This closes the connection but leaves sqlinitialised true, unlike DropConnection(). Every
    // try of the restore then meets a module that claims to be initialised already, and nothing is
    // opened.
    module->CloseSQLConnection();
    const int from = int(module->sqlerrorlist.size());
    EXPECT_FALSE(module->RestoreConnection());
    const QString who = folder + QStringLiteral(" AB");
    EXPECT_EQ(linessince(from),
              (QStringList{QStringLiteral("Restore") + who + QStringLiteral(" TRUE"),
                           QStringLiteral("Restore try2") + who, QStringLiteral("Restore try3") + who}));
    // Three tries have two waits between them, each shorter than a second on the replaced clock.
    EXPECT_EQ(clock.sleepCalls(), 2);
    EXPECT_LT(clock.totalSlept(), 2000);
}

TEST_P(ConnectionTest, ClosingANotConnectedModuleOnlyClearsItsState)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    module->setdbconnected(false);
    // With the count at 99 a read of the flag makes no attempt to reconnect. With a lower count
    // closesql() could find itself connected again and take the path for a connected module.
    module->dbconnecttries = 99;
    module->Suppliersused = std::make_unique<QStringList>(QStringList{QStringLiteral("SUP")});
    module->closesql();
    EXPECT_FALSE(module->sqlinitialised);
    EXPECT_FALSE(module->SQLConnected());
    EXPECT_FALSE(module->Suppliersused);
    // The table objects were not touched.
    EXPECT_TRUE(module->DBOrder);
}

TEST_P(ConnectionTest, ExecRunsEachStatement)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const QString query = module->QVLOrderds->Lastsql;
    int from = int(module->sqlerrorlist.size());
    // Two statements and a final ";"; the line break inside a statement runs as one blank.
    module->ExecSQLRequest(
        QStringLiteral("CREATE TABLE t1 (a VARCHAR(10));\r\nINSERT INTO t1\r\nVALUES ('x\r\ny');"), true);
    // No line at all means that the final ";" did not start a third statement, unlike the empty
    // one between two ";" further down.
    EXPECT_EQ(linessince(from), QStringList());
    EXPECT_EQ(onserver(QStringLiteral("SELECT a FROM t1")), QStringLiteral("x y"));
    // The orders query is open again.
    EXPECT_TRUE(module->cdsQuarendel->active());
    EXPECT_EQ(module->cdsQuarendel->recordcount(), 2);
    EXPECT_EQ(module->QVLOrderds->Lastsql, query);
    EXPECT_TRUE(module->fDBConnected);

    // Two ";" in a row give an empty statement whose error is reported; the rest still run.
    from = int(module->sqlerrorlist.size());
    // Four pieces are run: two good inserts, an empty one and one into an unknown table. Only the
    // middle two are reported, and with the row from before the table ends up with x, a and b,
    // hence the count of 3. The empty statement shows as a report line that ends right after "run
    // ".
    module->ExecSQLRequest(QStringLiteral("INSERT INTO t1 VALUES ('a');;INSERT INTO nosuch VALUES (1);"
                                          "INSERT INTO t1 VALUES ('b')"),
                           false);
    const QStringList lines = linessince(from);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error ")) &&
                lines[0].endsWith(QStringLiteral(" trying to run ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" trying to run INSERT INTO nosuch VALUES (1)")));
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM t1")), QStringLiteral("3"));
    // Not restored: the orders copy stays closed.
    EXPECT_FALSE(module->cdsQuarendel->active());
    // The wrapper still remembers the orders query although its dataset is closed; the statements
    // run here must not replace it.
    EXPECT_EQ(module->QVLOrderds->Lastsql, query);
}

TEST_P(ConnectionTest, RunAndReload)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // A blank statement changes nothing.
    const int from = int(module->sqlerrorlist.size());
    EXPECT_LT(module->RunSQLRequest(QStringLiteral("   ")), 1.0);
    EXPECT_TRUE(module->RunSQLSuccess);
    EXPECT_EQ(module->cdsQuarendel->recordcount(), 2);
    EXPECT_EQ(module->sqlerrorlist.size(), from);

    module->RunSQLRequest(QStringLiteral("SELECT * FROM `orders` WHERE `AccountNo` = 'ABC'"));
    EXPECT_TRUE(module->RunSQLSuccess);
    EXPECT_EQ(module->cdsQuarendel->recordcount(), 1);

    // A query that cannot be opened also takes the module's connected flag down, although the
    // server is still there.
    module->RunSQLRequest(QStringLiteral("SELECT * FROM nosuchtable"));
    EXPECT_FALSE(module->RunSQLSuccess);
    EXPECT_FALSE(module->fDBConnected);
    EXPECT_TRUE(module->sqlerrorlist.last().startsWith(
        QStringLiteral("Open Error trying to run SELECT * FROM nosuchtable ")))
        << module->sqlerrorlist.last().toStdString();

    // Reload goes back to the first query of the initialisation, not to the last one run, so AB's
    // two orders return and not the single one of ABC.
    module->Reload();
    EXPECT_TRUE(module->fDBConnected);
    EXPECT_EQ(module->cdsQuarendel->recordcount(), 2);
    EXPECT_EQ(module->sqlerrorlist.filter(QStringLiteral("Reload: ")).last(),
              QStringLiteral("Reload: ") + module->InitialCommandtext);
}

// Changes held back for bulk work are sent before the orders copy is replaced, even after the server
// dropped the connection.
TEST_P(ConnectionTest, PendingOrderChangesSurviveARunAndAKill)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    TDBorder &order = *module->DBOrder;
    module->RunSQLRequest(QStringLiteral("SELECT * FROM `orders`"));
    // One change is fewer than ten, so updaterecord() leaves it in the client dataset, where the
    // change count shows it, and does not send it yet.
    order.flushcount = 10;
    ASSERT_TRUE(module->cdsQuarendel->locate(QStringLiteral("AutoJobnum"), {7}, false, false));
    // readrecord() has to stand between locate() and the assignment: it fills orderrec from the
    // row just found and would overwrite the new tray if it came later.
    order.readrecord();
    order.orderrec.JobTray = QStringLiteral("HELD");
    order.updaterecord();
    ASSERT_TRUE(order.pp);
    EXPECT_EQ(module->cdsQuarendel->changecount(), 1);
    // SQLite has no server connection that could be killed, so there the run tests only the
    // sending of the held change; the last check of the test expects goneaway() to differ in the
    // same way.
    if (!sqlite()) {
        ASSERT_TRUE(testdb::killconnection(connection().connectionid()));
    }
    module->RunSQLRequest(QStringLiteral("SELECT * FROM `orders` WHERE `AutoJobnum` = 7"));
    EXPECT_TRUE(module->RunSQLSuccess) << module->sqlerrorlist.join('\n').toStdString();
    EXPECT_EQ(onserver(QStringLiteral("SELECT JobTray FROM orders WHERE AutoJobnum = 7")),
              QStringLiteral("HELD"));
    // The rows just fetched hold the new tray as well, which is only possible if the change was
    // sent before the SELECT ran.
    EXPECT_EQ(module->cdsQuarendel->text(QStringLiteral("JobTray")), QStringLiteral("HELD"));
    EXPECT_EQ(order.goneaway(), !sqlite());
}

// Closing the connection, or the module, sends what the orders object still holds.
TEST_P(ConnectionTest, ClosingSendsHeldOrderChanges)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // Dropping has to come before destroying, as there is no module left to restore afterwards.
    // The second pass begins disconnected and connects again first.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "dropped");
        if (!module->fDBConnected) {
            ASSERT_TRUE(module->RestoreConnection());
        }
        // Fetched anew in each pass, because the drop destroyed the old orders object and the
        // restore made another.
        TDBorder &order = *module->DBOrder;
        order.flushcount = 10;
        ASSERT_TRUE(module->cdsQuarendel->locate(QStringLiteral("AutoJobnum"), {5}, false, false));
        order.readrecord();
        order.orderrec.JobTray = destroy ? QStringLiteral("GONE") : QStringLiteral("DROP");
        order.updaterecord();
        ASSERT_EQ(module->cdsQuarendel->changecount(), 1);
        if (destroy) {
            // The global pointer is cleared before the module is destroyed; the destructor then
            // has to send the held change by itself.
            QVLDataModule = nullptr;
            module.reset();
        } else {
            EXPECT_TRUE(module->DropConnection());
        }
        EXPECT_EQ(onserver(QStringLiteral("SELECT JobTray FROM orders WHERE AutoJobnum = 5")),
                  destroy ? QStringLiteral("GONE") : QStringLiteral("DROP"));
    }
}

TEST_P(ConnectionTest, ServerTime)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const QString query = module->QVLOrderds->Lastsql;
    const QDateTime time = module->GetDBTime();
    ASSERT_TRUE(time.isValid());
    if (sqlite()) {
        // SQLite's NOW() is the program clock.
        EXPECT_EQ(time.toString(Qt::ISODate), clock.now().toString(Qt::ISODate));
    } else {
        // The server runs on the real clock and not on the replaced one, so its time is compared
        // with the machine's, with two minutes of slack.
        EXPECT_LT(std::abs(time.secsTo(QDateTime::currentDateTime())), 120);
    }
    // The orders query is back.
    EXPECT_EQ(module->QVLOrderds->Lastsql, query);
    EXPECT_EQ(module->cdsQuarendel->recordcount(), 2);

    std::vector<QDateTime> set;
    // Takes the place of setting the machine's clock: the times are only collected, and true
    // reports success.
    module->setlocaltime = [&](const QDateTime &local) {
        set.push_back(local);
        return true;
    };
    module->Synctime();
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0], set[1]);
    // 8640 seconds are a tenth of a day, 86400 / 10, or 2 hours 24 minutes. The time handed over
    // lies that far after the server time the module has stored.
    EXPECT_EQ(module->DBTime.secsTo(set[0]), 8640);
    EXPECT_TRUE(module->sqlerrorlist.last().startsWith(QStringLiteral("Now=")));
}

INSTANTIATE_TEST_SUITE_P(Stacks, ConnectionTest, ::testing::Values(0, 1, 2));

// ---- Error events ------------------------------------------------------------------------------------

class ErrorEventsTest : public ::testing::Test
{
protected:
    // No database is involved: the tests call the event handlers directly, and the lines for the
    // session log are collected in the list. The values in orderrec are the ones the handlers
    // write out for the refused row.
    void SetUp() override
    {
        setsessionlogwriter([this](tQVLDatadefn *, const QString &text) { written << text; });
        // Only a pointer that is not null is needed. It points at an int and not at an engine, so
        // nothing may read through it; the writer above ignores its first argument.
        shareddatadefn = reinterpret_cast<tQVLDatadefn *>(&engine);
        module.DBOrder = std::make_unique<TDBorder>();
        module.DBOrder->AutoJobnumisunique = true;
        module.DBOrder->orderrec.AutoJobnum = 12;
        module.DBOrder->orderrec.OrderId = QStringLiteral("AB        R1");
        module.DBOrder->orderrec.Accountno = QStringLiteral("AB");
        module.DBOrder->orderrec.Reference = QStringLiteral("r1");
        module.DBOrder->orderrec.OrderStatus = 1;
        module.DBOrder->orderrec.EnteredDate = QStringLiteral("2401011000");
        // The module has no connection, and with the count at 99 reading the flag does not try to
        // make one.
        module.dbconnecttries = 99;
    }
    void TearDown() override
    {
        // The writer holds a pointer to this fixture, so it must be removed before the fixture
        // goes.
        shareddatadefn = nullptr;
        setsessionlogwriter(nullptr);
    }

    treconcileaction reconcile(const QString &message, tupdatekind kind)
    {
        // Starts as skip, so that a handler which decides nothing can be told from one that
        // answers cancel, correct or abort.
        treconcileaction action = treconcileaction::skip;
        module.cdsQuarendelReconcileError(*module.cdsQuarendel, message, 0, kind, action);
        return action;
    }

    int engine = 0;
    QStringList written;
    TQVLDataModule module;
};

TEST_F(ErrorEventsTest, ReconcileErrorsOnInsertCountDuplicates)
{
    TDBorder &order = *module.DBOrder;
    EXPECT_EQ(reconcile(QStringLiteral("Duplicate entry '12' for key 'PRIMARY'"), tupdatekind::insert),
              treconcileaction::cancel);
    EXPECT_TRUE(order.duplicatefound && order.duplicateprimary);
    EXPECT_EQ(order.duplicatecount, 1);
    EXPECT_EQ(written,
              (QStringList{QStringLiteral("Reconcile error Insert 0 Duplicate entry '12' for key 'PRIMARY' "
                                          "cdsQuarendel"),
                           QStringLiteral("12"), QStringLiteral("AB        R1"), QStringLiteral("AB"),
                           QStringLiteral("r1"), QStringLiteral("1 2401011000 ")}));

    // A refusal worded "SQL not supported" is a duplicate too; not on the primary key.
    EXPECT_EQ(reconcile(QStringLiteral("SQL not supported"), tupdatekind::insert), treconcileaction::cancel);
    // The key named in the message decides, and each error sets the flag afresh: the earlier
    // PRIMARY duplicate must not linger.
    EXPECT_FALSE(order.duplicateprimary);
    EXPECT_EQ(order.duplicatecount, 2);

    // Past 100 duplicates the user chooses.
    int asked = 0;
    module.reconcilechoice = [&](const QString &, tupdatekind, treconcileaction) {
        ++asked;
        return treconcileaction::skip;
    };
    // The next duplicate makes 100 and is still cancelled without asking. The one after makes 101,
    // which is past the limit, and the answer of the user, skip, is handed back.
    order.duplicatecount = 99;
    EXPECT_EQ(reconcile(QStringLiteral("Duplicate entry 'x' for key 'Key 1'"), tupdatekind::insert),
              treconcileaction::cancel);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(reconcile(QStringLiteral("Duplicate entry 'y' for key 'jobnum'"), tupdatekind::insert),
              treconcileaction::skip);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(order.duplicatecount, 101);
}

TEST_F(ErrorEventsTest, ReconcileErrorsOnModifyAndDelete)
{
    TDBorder &order = *module.DBOrder;
    std::vector<treconcileaction> offered;
    module.reconcilechoice = [&](const QString &, tupdatekind, treconcileaction action) {
        offered.push_back(action);
        return treconcileaction::abort;
    };
    EXPECT_EQ(reconcile(QStringLiteral("Duplicate entry 'x' for key 'PRIMARY'"), tupdatekind::modify),
              treconcileaction::abort);
    EXPECT_TRUE(order.duplicatefound && order.duplicateprimary);
    // A duplicate met while modifying sets the two flags but is not counted, since counting
    // belongs to inserts, and the user is asked at once.
    EXPECT_EQ(order.duplicatecount, 0);
    EXPECT_EQ(reconcile(QStringLiteral("Record changed by another user"), tupdatekind::remove),
              treconcileaction::abort);
    EXPECT_EQ(offered.size(), 2u);
    // With last-wins a modify is applied again.
    module.LastWins = true;
    EXPECT_EQ(reconcile(QStringLiteral("Record changed by another user"), tupdatekind::modify),
              treconcileaction::correct);
    // Still two: last-wins decides the modify without asking, so the choice function is not called
    // a third time.
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_TRUE(written.contains(
        QStringLiteral("Reconcile error Delete 0 Record changed by another user cdsQuarendel")));
}

TEST_F(ErrorEventsTest, LinesOfTheOtherEvents)
{
    TDBorder &order = *module.DBOrder;
    module.dspQuarendelUpdateError(*module.cdsQuarendel, QStringLiteral("refused"), 1062,
                                   tupdatekind::modify);
    module.cdsQuarendelDeleteError(*module.cdsQuarendel, QStringLiteral("no row"));
    module.cdsQuarendelEditError(*module.cdsQuarendel, QStringLiteral("read only"));
    module.cdsQuarendelNewRecord(*module.cdsQuarendel);
    module.cdsJobsPostError(*module.cdsJobs, QStringLiteral("bad"));
    treconcileaction action = treconcileaction::skip;
    module.cdsJobsReconcileError(*module.cdsJobs, QStringLiteral("gone"), 5, tupdatekind::insert, action);
    // A failed insert into the jobs is cancelled straight away, without a choice being offered.
    EXPECT_EQ(action, treconcileaction::cancel);
    // A key violation on a table whose job numbers are not unique is only written down.
    order.AutoJobnumisunique = false;
    module.cdsQuarendelPostError(*module.cdsQuarendel, QStringLiteral("Key violation."));
    EXPECT_FALSE(order.duplicatefound);
    // The list is compared whole, so the lines must come in the order of the calls above, one for
    // each. The two calls further down are made after this comparison, and only their effect on
    // the duplicate count is checked.
    EXPECT_EQ(written,
              (QStringList{QStringLiteral("Order Update error Modify 1062 refused cdsQuarendel"),
                           QStringLiteral("Delete error:no row"), QStringLiteral("Edit error:read only"),
                           QStringLiteral("New Record"), QStringLiteral("Post error:bad"),
                           QStringLiteral("Jobs Reconcile error Insert 5 gone cdsJobs"),
                           QStringLiteral("Post error:Key violation.")}));
    // On a unique job number it counts once per row.
    order.AutoJobnumisunique = true;
    module.cdsQuarendelPostError(*module.cdsQuarendel, QStringLiteral("Key violation."));
    module.cdsQuarendelPostError(*module.cdsQuarendel, QStringLiteral("Key violation."));
    EXPECT_TRUE(order.duplicatefound);
    EXPECT_EQ(order.duplicatecount, 1);
}

} // namespace
