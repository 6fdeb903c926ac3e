// The MySQL table on the private server: opening, navigation, key searches, writing, sending changes,
// statement runs with their de-duplication, scripts, the command-line client, lost connections and logs.

#include "jarfixture.h"

#include "foundation/fileroutines.h"
#include "foundation/folders.h"

#include <QDir>
#include <QFile>

namespace
{

using MysqlTable = JarFixture;

TEST_F(MysqlTable, OpenBuildsTheStatementNamesAndRecord)
{
    tmysqljartable missing;
    EXPECT_FALSE(missing.open(QStringLiteral("nobody"), QStringLiteral("items"), 0));
    EXPECT_EQ(jarerror->errorcode, 7);
    EXPECT_EQ(jarerror->errormess, QStringLiteral("Table is not active Database nobody not opened"));
    jarerror->clearerror();

    tmysqljartable *t = opentable(QStringLiteral("items"));
    EXPECT_TRUE(t->TableOpen);
    EXPECT_EQ(t->opensql, QStringLiteral("SELECT * FROM items LIMIT 5000"));
    EXPECT_EQ(*t->fieldnames, (QStringList{"Code", "Name", "Qty"}));
    EXPECT_EQ(t->indexnames->value(0), QStringLiteral("Code"));
    EXPECT_EQ(t->numberofrecords(), 3);
    EXPECT_EQ(t->FindFieldnamenumber(QStringLiteral("qty")), 2);
    EXPECT_EQ(t->FindFieldSize(QStringLiteral("Name")), 60);
    tmysqljartable *second = opentable(QStringLiteral("items"), 0, -1);
    EXPECT_EQ(second->opensql, QStringLiteral("SELECT * FROM items"));
    EXPECT_NE(second->componentname, t->componentname);
    EXPECT_TRUE(second->componentname.endsWith(QStringLiteral("_1")));
    db->wantordered1 = true;
    tmysqljartable *ordered = opentable(QStringLiteral("items"), 2);
    EXPECT_EQ(ordered->opensql, QStringLiteral("SELECT * FROM items ORDER BY 3 ASC LIMIT 5000"));
    db->wantordered1 = false;

    // Navigation: the end wraps to the first row.
    ASSERT_TRUE(t->gotofirst());
    t->readrecord();
    EXPECT_EQ(*t->fieldvalues, (QStringList{"A100", "Amber", "1"}));
    EXPECT_TRUE(t->gotonext());
    EXPECT_TRUE(t->gotonext());
    EXPECT_FALSE(t->gotonext());
    EXPECT_FALSE(t->gotonext());
    t->readrecord();
    EXPECT_EQ(t->getfield(0), QStringLiteral("A100"));
    EXPECT_FALSE(t->gotoprev());
    t->readrecord();
    EXPECT_EQ(t->getfield(0), QStringLiteral("C300"));
}

TEST_F(MysqlTable, KeySearchesIgnoreLetterCase)
{
    tmysqljartable *t = opentable(QStringLiteral("items"));
    EXPECT_TRUE(t->findkey(0, QStringLiteral("b200")));
    t->readrecord();
    EXPECT_EQ(t->getfield(1), QStringLiteral("Blue"));
    EXPECT_TRUE(jarok());
    EXPECT_FALSE(t->findkey(0, QStringLiteral("B2")));
    // Locating takes a partial key to its row; the key found is then compared whole.
    EXPECT_FALSE(t->locatekey(0, QStringLiteral("c3")));
    t->readrecord();
    EXPECT_EQ(t->getfield(0), QStringLiteral("C300"));
    EXPECT_TRUE(t->locatekey(0, QStringLiteral("c300")));
    EXPECT_TRUE(t->searchkey(0, QStringLiteral("b")));
    EXPECT_EQ(t->indexvalues->value(0), QStringLiteral("B200"));
    EXPECT_TRUE(t->startsearch(QStringLiteral("c")));
    EXPECT_TRUE(t->matchsearch(QStringLiteral("c3")));
    EXPECT_FALSE(t->matchsearch(QStringLiteral("b")));
    // A row added on the server is seen: searches refresh the copy first.
    exec(QStringLiteral("INSERT INTO items VALUES ('D400', 'Dun', 4)"));
    EXPECT_TRUE(t->findkey(QStringLiteral("d400")));
    // Nine key values search nothing and leave the row where it was.
    t->gotofirst();
    t->setkeys(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
               QStringLiteral("x"));
    for (int i = 0; i < 4; ++i) {
        *t->keylist << QStringLiteral("x");
    }
    EXPECT_TRUE(t->searchkey(0));
    t->readrecord();
    EXPECT_EQ(t->getfield(0), QStringLiteral("A100"));
}

TEST_F(MysqlTable, WritingSendsChangesAfterTheFlushCount)
{
    tmysqljartable *t = opentable(QStringLiteral("items"));
    t->refreshonfind = false;
    EXPECT_FALSE(t->writerecord());
    // A new row.
    ASSERT_TRUE(t->setupdatemode(false));
    *t->fieldvalues = QStringList{"E500", "Ecru", ""};
    ASSERT_TRUE(t->writerecord()) << jarerror->errormess.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM items WHERE Code = 'E500'")), QStringLiteral("Ecru"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Qty FROM items WHERE Code = 'E500'")), QStringLiteral("<null>"));
    // Held back until more than five are pending.
    t->flushcount = 5;
    const QStringList codes{"A100", "B200", "C300", "E500"};
    int n = 0;
    for (const QString &code : codes) {
        ASSERT_TRUE(t->findkey(0, code));
        t->readrecord();
        ASSERT_TRUE(t->setupdatemode(true));
        t->putfield(2, QString::number(100 + n++));
        ASSERT_TRUE(t->writerecord());
    }
    EXPECT_TRUE(t->UpdatesPending());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(Qty) FROM items")), QStringLiteral("6"));
    EXPECT_TRUE(t->forceflush());
    EXPECT_FALSE(t->UpdatesPending());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(Qty) FROM items")), QStringLiteral("406"));
    // A key the server already holds is refused when sent, and the failure is reported.
    t->flushcount = 0;
    ASSERT_TRUE(t->setupdatemode(false));
    *t->fieldvalues = QStringList{"A100", "again", "1"};
    EXPECT_FALSE(t->writerecord());
    EXPECT_EQ(jarerror->errorcode, 11);
    EXPECT_EQ(jarerror->errormess, QStringLiteral("Apply updates error 1"));
    jarerror->clearerror();
    t->cancelupdates();
    // Deleting.
    ASSERT_TRUE(t->findkey(0, QStringLiteral("E500")));
    EXPECT_TRUE(t->deleterecord());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM items")), QStringLiteral("3"));
}

TEST_F(MysqlTable, RunsAreSkippedWithinAMinuteUnlessRepeated)
{
    platform::FakeClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    platform::ClockOverride over(clock);
    tmysqljartable *t = opentable(QStringLiteral("items"));
    const QString sql = QStringLiteral("SELECT * FROM items WHERE Qty > 1");
    ASSERT_TRUE(t->runsql(sql));
    EXPECT_EQ(t->numberofrecords(), 2);
    exec(QStringLiteral("INSERT INTO items VALUES ('D400', 'Dun', 4)"));
    ASSERT_TRUE(t->runsql(sql));
    EXPECT_EQ(t->numberofrecords(), 2); // skipped
    t->clearlastsql();
    ASSERT_TRUE(t->runsql(sql));
    EXPECT_EQ(t->numberofrecords(), 3);
    exec(QStringLiteral("INSERT INTO items VALUES ('E500', 'Ecru', 5)"));
    clock.advance(61 * 1000);
    ASSERT_TRUE(t->runsql(sql));
    EXPECT_EQ(t->numberofrecords(), 4);

    // A syntax error gets no retry: error 17, the previous statement back, false.
    EXPECT_FALSE(t->runsql(QStringLiteral("SELEC nonsense")));
    EXPECT_EQ(jarerror->errorcode, 17);
    EXPECT_EQ(t->lastsql(), sql);
    EXPECT_EQ(t->numberofrecords(), 4);
    EXPECT_FALSE(jarsession->loglist.join(QLatin1Char('\n')).contains(QStringLiteral("Reconnected")));
    jarerror->clearerror();

    // The ordered database appends ORDER BY to statements without one.
    db->wantordered1 = true;
    t->clearlastsql();
    ASSERT_TRUE(t->runsql(QStringLiteral("SELECT * FROM items")));
    EXPECT_EQ(t->lastsql(), QStringLiteral("SELECT * FROM items ORDER BY 1"));
    ASSERT_TRUE(t->runsql(QStringLiteral("SELECT * FROM items order by 2")));
    EXPECT_EQ(t->lastsql(), QStringLiteral("SELECT * FROM items order by 2"));
    db->wantordered1 = false;

    EXPECT_TRUE(t->loadmax(QStringLiteral("Qty")));
    EXPECT_EQ(t->numberofrecords(), 1);
    t->gotofirst();
    t->readrecord();
    EXPECT_EQ(t->getfield(0), QStringLiteral("E500"));
    EXPECT_TRUE(t->clearcds());
    EXPECT_EQ(t->numberofrecords(), 0);
}

// Caller text is bound, never spliced into the statement.
TEST_F(MysqlTable, SearchStatementsBindTheCallersText)
{
    exec(QStringLiteral("INSERT INTO items VALUES ('O\\'Hara', 'Quote \\\" and \\\\', 9)"));
    tmysqljartable *t = opentable(QStringLiteral("items"));
    EXPECT_TRUE(t->runfindsql(0, QStringLiteral("O'Hara")));
    EXPECT_EQ(t->numberofrecords(), 1);
    EXPECT_TRUE(t->runfindsql(1, QStringLiteral("%\" and \\")));
    EXPECT_EQ(t->numberofrecords(), 1);
    EXPECT_TRUE(t->runfindsql(0, QStringLiteral("x' OR '1'='1")));
    EXPECT_EQ(t->numberofrecords(), 0);
    EXPECT_TRUE(t->runfindsql2(0, 2, QStringLiteral("b200"), QStringLiteral("2")));
    EXPECT_EQ(t->numberofrecords(), 1);
    EXPECT_TRUE(
        t->runfindsql3(0, 1, 2, QStringLiteral("A100"), QStringLiteral("Amber"), QStringLiteral("1")));
    EXPECT_EQ(t->numberofrecords(), 1);
    EXPECT_TRUE(t->runfindsqlor(0, 1, QStringLiteral("A%"), QStringLiteral("Cy%")));
    EXPECT_EQ(t->numberofrecords(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM items")), QStringLiteral("4"));
}

TEST_F(MysqlTable, ScriptFilesRunInChunksAndTheClientGetsNoPasswordOnItsCommandLine)
{
    exec(QStringLiteral("CREATE TABLE notes (Code VARCHAR(20) PRIMARY KEY, Body TEXT, Qty INT)"));
    tmysqljartable *t = opentable(QStringLiteral("items"), 0, -1);
    const QString file = getlocalfolder() + QStringLiteral("script.sql");
    // A REPLACE of 250 rows of about 500 characters: cut at the 200th line, the header starting again.
    QStringList lines{QStringLiteral("REPLACE INTO notes (Code, Body, Qty) VALUES")};
    for (int i = 0; i < 249; ++i) {
        lines << QStringLiteral("('R%1', '%2', %1)%3")
                     .arg(i)
                     .arg(QString(450, QLatin1Char('x')))
                     .arg(i == 248 ? ";" : ",");
    }
    savelisttofile(lines, file);
    jarsession->loglist.clear();
    EXPECT_TRUE(t->runsqlfromfile(file, false));
    EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM notes")), QStringLiteral("249"));
    EXPECT_TRUE(t->runsqlfromfile(getlocalfolder() + QStringLiteral("missing.sql"), false));

    // The command-line client with the password in an option file that is gone afterwards.
    savelisttofile({QStringLiteral("USE `") + dbname + QStringLiteral("`;"),
                    QStringLiteral("INSERT INTO items VALUES ('CLI', 'from the client', 7);")},
                   file);
    EXPECT_TRUE(t->runsqlfromcommand(file)) << jarerror->errormess.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM items WHERE Code = 'CLI'")),
              QStringLiteral("from the client"));
    const QString out = getlocalfolder() + QStringLiteral("out.txt");
    savelisttofile({QStringLiteral("SELECT Name FROM items WHERE Code = 'CLI';")}, file);
    EXPECT_TRUE(t->runsqlfromcommand2(QStringLiteral("mariadb"), file, out));
    EXPECT_TRUE(QString::fromLatin1(loadfilebytes(out)).contains(QStringLiteral("from the client")));
    EXPECT_TRUE(QDir(getlocalfolder()).entryList({QStringLiteral("*.cnf")}, QDir::Files).isEmpty());
    // A wrong password makes the run fail, reported.
    const QString right = db->apassword;
    db->apassword = QStringLiteral("wrong");
    EXPECT_FALSE(t->runsqlfromcommand(file));
    EXPECT_EQ(jarerror->errorcode, 17);
    EXPECT_FALSE(jarerror->errormess.contains(QStringLiteral("wrong")) &&
                 jarerror->errormess.contains(QStringLiteral("password=")));
    db->apassword = right;
    jarerror->clearerror();
}

// The connection is killed from an admin session in the middle of reads, writes and flushes; the
// reconnect ladder recovers and no change is lost.
TEST_F(MysqlTable, LostConnectionsRecoverWithNothingLost)
{
    platform::FakeClock clock;
    platform::ClockOverride over(clock);
    tmysqljartable *t = opentable(QStringLiteral("items"), 0, -1);
    t->refreshonfind = false;

    // Reading.
    ASSERT_TRUE(testdb::killconnection(db->activeconnection()->connectionid()));
    jarsession->loglist.clear();
    EXPECT_TRUE(t->runsql(QStringLiteral("SELECT * FROM items WHERE Qty >= 2")));
    EXPECT_EQ(t->numberofrecords(), 2);
    EXPECT_TRUE(jarsession->loglist.join(QLatin1Char('\n')).contains(QStringLiteral("Reconnected-")));
    jarerror->clearerror();

    // Writing: the change is sent at once and survives the kill.
    ASSERT_TRUE(t->findkey(0, QStringLiteral("B200")));
    t->readrecord();
    ASSERT_TRUE(t->setupdatemode(true));
    t->putfield(1, QStringLiteral("written after a kill"));
    ASSERT_TRUE(testdb::killconnection(db->activeconnection()->connectionid()));
    EXPECT_TRUE(t->writerecord()) << jarerror->errormess.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM items WHERE Code = 'B200'")),
              QStringLiteral("written after a kill"));
    EXPECT_TRUE(jarok());

    // Flushing many held changes.
    t->clearlastsql();
    ASSERT_TRUE(t->runsql(QStringLiteral("SELECT * FROM items")));
    t->flushcount = 100;
    for (bool more = t->gotofirst(); more; more = t->gotonext()) {
        t->readrecord();
        t->setupdatemode(true);
        t->putfield(2, QStringLiteral("77"));
        t->writerecord();
    }
    EXPECT_EQ(t->cds->changecount(), 3);
    ASSERT_TRUE(testdb::killconnection(db->activeconnection()->connectionid()));
    EXPECT_TRUE(t->forceflush()) << jarerror->errormess.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE Qty = 77")), QStringLiteral("3"));
    EXPECT_FALSE(t->UpdatesPending());
    EXPECT_FALSE(t->goneaway && !jarok());
}

TEST_F(MysqlTable, LogsGoWhereTheyAreAskedTo)
{
    platform::FakeClock clock(QDateTime(QDate(2026, 7, 3), QTime(8, 0)));
    platform::ClockOverride over(clock);
    const QString statements = getlocalfolder() + QStringLiteral("statements.log");
    db->logname = statements;
    db->exename = QStringLiteral("orbilex");
    db->gotip = QStringLiteral("127.0.0.1");
    tmysqljartable *t = opentable(QStringLiteral("items"));
    // Logging off: nothing, whatever the log name.
    t->runsql(QStringLiteral("SELECT * FROM items WHERE Qty = 1"));
    EXPECT_FALSE(QFile::exists(statements));
    t->setlogging(QStringLiteral("anne"), QStringLiteral("test"));
    t->runsql(QStringLiteral("SELECT * FROM items WHERE Qty = 2"));
    QStringList lines;
    loadlistfromfile(lines, statements);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines[0].endsWith(QStringLiteral(" orbilex 127.0.0.1 items SELECT * FROM items WHERE Qty = 2")));
    // Change lines are kept and written out together once more than the flush size are held.
    db->logchangesfolder = getlocalfolder() + QStringLiteral("logs/");
    QDir().mkpath(db->logchangesfolder);
    t->changeloglistflushsize = 100;
    for (int i = 0; i < 100; ++i) {
        t->updatelogging(QStringLiteral("change %1").arg(i), true);
    }
    EXPECT_FALSE(QFile::exists(db->logchangesfolder + QStringLiteral("items.log")));
    t->updatelogging(QStringLiteral("change 100"), true);
    loadlistfromfile(lines, db->logchangesfolder + QStringLiteral("items.log"));
    EXPECT_EQ(lines.size(), 101);
    EXPECT_TRUE(t->changeloglist->isEmpty());
    t->Quicklog(QStringLiteral("quick"));
    loadlistfromfile(lines, db->logchangesfolder + QStringLiteral("03MySQL.log"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" items quick")));
}

} // namespace

namespace
{

// An error that merely mentions a connection starts the ladder; the table reopen inside it runs the
// statement again, and that run does not start another recovery.
TEST_F(MysqlTable, RecoveryNeverRecoversFromInsideARecovery)
{
    platform::FakeClock clock;
    platform::ClockOverride over(clock);
    tmysqljartable *t = opentable(QStringLiteral("items"), 0, -1);
    ASSERT_TRUE(t->runsql(QStringLiteral("SELECT * FROM items WHERE Qty > 1")));
    jarsession->loglist.clear();
    EXPECT_FALSE(t->runsql(QStringLiteral("SELECT * FROM connect_missing")));
    EXPECT_EQ(jarerror->errorcode, 17);
    EXPECT_EQ(jarsession->loglist.filter(QStringLiteral("Retry2:SQL Error")).size(), 1);
    EXPECT_EQ(jarsession->loglist.filter(QStringLiteral("Retry:SQL Error")).size(), 1);
    // The copy shows the previous statement's rows again.
    EXPECT_EQ(t->lastsql(), QStringLiteral("SELECT * FROM items WHERE Qty > 1"));
    EXPECT_EQ(t->numberofrecords(), 2);
    jarerror->clearerror();
}

// The Zeos stack keeps statements as lines, so a repeated statement is never taken for the last one.
TEST_F(MysqlTable, ZeosStackRunsEveryStatementAndWorksTheSameWay)
{
    tMysqlJardatabase zeos(dbname + QStringLiteral("_zeos"));
    zeos.UsingZeos = true;
    zeos.socketpath = testdb::server().socket;
    ASSERT_TRUE(zeos.opendatabase(dbname, testdb::username, testdb::password, QStringLiteral("localhost"),
                                  QString(), 0))
        << zeos.lasterror.toStdString();
    ASSERT_NE(zeos.ZConnection, nullptr);
    tmysqljartable t;
    // Registered under the name it was made with.
    ASSERT_TRUE(t.open(dbname + QStringLiteral("_zeos"), QStringLiteral("items"), 0));
    EXPECT_TRUE(t.usingZeos);
    // Zeos lists every index column with its key name, then the copy's index field.
    EXPECT_EQ(t.indexnames->value(0), QStringLiteral("Code"));
    EXPECT_EQ(t.indexvalues->value(0), QStringLiteral("PRIMARY"));
    const QString sql = QStringLiteral("SELECT * FROM items WHERE Qty > 1");
    ASSERT_TRUE(t.runsql(sql));
    EXPECT_EQ(t.lastsql(), sql + QLatin1Char('\n'));
    exec(QStringLiteral("INSERT INTO items VALUES ('D400', 'Dun', 4)"));
    ASSERT_TRUE(t.runsql(sql));
    EXPECT_EQ(t.numberofrecords(), 3);
    EXPECT_TRUE(t.findkey(0, QStringLiteral("d400")));
    t.readrecord();
    ASSERT_TRUE(t.setupdatemode(true));
    t.putfield(1, QStringLiteral("Dunn"));
    EXPECT_TRUE(t.writerecord());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM items WHERE Code = 'D400'")), QStringLiteral("Dunn"));
    t.close();
}

// The Zeos stack on SQLite: tables, writes and look-up tables without a server.
TEST(SqliteJar, TablesAndLookupTablesOnSqlite)
{
    jarerror->clearerror();
    tMysqlJardatabase lite(QStringLiteral(":memory:"));
    lite.UsingZeos = true;
    lite.zeosprotocol = QStringLiteral("sqlite");
    ASSERT_TRUE(lite.opendatabase(QStringLiteral(":memory:"), QString(), QString(), QString(), QString(), 0))
        << lite.lasterror.toStdString();
    ASSERT_TRUE(lite.activeconnection()->issqlite());
    ASSERT_GE(lite.execdirect(QStringLiteral(
                  "CREATE TABLE jobs (JobNo VARCHAR(20) PRIMARY KEY COLLATE PADSPACE, Acct VARCHAR(10))")),
              0);
    for (int i = 0; i < 300; ++i) {
        lite.execdirect(QStringLiteral("INSERT INTO jobs VALUES ('J%1', 'A%2')").arg(i).arg(i % 3));
    }
    tmysqljartable t;
    ASSERT_TRUE(t.open(lite.databasename, QStringLiteral("jobs"), 0));
    EXPECT_EQ(t.numberofrecords(), 300);
    EXPECT_EQ(t.indexnames->value(0), QStringLiteral("JobNo"));
    EXPECT_TRUE(t.findkey(0, QStringLiteral("j17")));
    EXPECT_TRUE(t.loadfromlist(
        QStringLiteral("JobNo"),
        {QStringLiteral("j1"), QStringLiteral("J2  "), QStringLiteral("J2"), QStringLiteral("nope")},
        QStringLiteral("u")));
    EXPECT_EQ(t.numberofrecords(), 2);
    EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
    t.close();
}

} // namespace

namespace
{

// A table that outlives its database is closed with it and can still be closed and freed safely.
TEST_F(MysqlTable, TablesOutliveTheirDatabaseSafely)
{
    tmysqljartable *t = opentable(QStringLiteral("items"));
    tmysqljartable *second = opentable(QStringLiteral("items"));
    second->close();
    db.reset();
    EXPECT_FALSE(t->TableOpen);
    EXPECT_EQ(t->mysqldb, nullptr);
    t->close();
    EXPECT_FALSE(t->gotofirst());
    jarerror->clearerror();
}

} // namespace

namespace
{

// Running another statement never throws away changes the server has not taken.
TEST_F(MysqlTable, UnsentChangesAreNotDroppedByTheNextStatement)
{
    tmysqljartable *t = opentable(QStringLiteral("items"), 0, -1);
    t->refreshonfind = false;
    t->flushcount = 10;
    ASSERT_TRUE(t->findkey(0, QStringLiteral("C300")));
    t->readrecord();
    ASSERT_TRUE(t->setupdatemode(true));
    t->putfield(1, QStringLiteral("held"));
    ASSERT_TRUE(t->writerecord());
    exec(QStringLiteral("DELETE FROM items WHERE Code = 'C300'"));
    EXPECT_FALSE(t->runsql(QStringLiteral("SELECT * FROM items WHERE Qty = 1")));
    EXPECT_EQ(jarerror->errorcode, 11);
    EXPECT_TRUE(t->UpdatesPending());
    EXPECT_EQ(t->numberofrecords(), 3);
    jarerror->clearerror();
    // Given up on purpose, the copy moves on.
    EXPECT_TRUE(t->cancelupdates());
    EXPECT_TRUE(t->runsql(QStringLiteral("SELECT * FROM items WHERE Qty = 1")));
    EXPECT_EQ(t->numberofrecords(), 1);
}

} // namespace
