// The MySQL database object on the private server: settings file, parameters, version, one-off
// queries, drops and the sweep of temporary tables.

#include "jarfixture.h"

#include "foundation/cipher.h"
#include "foundation/folders.h"
#include "platform/inifile.h"

#include <QFile>

namespace
{

using MysqlDatabase = JarFixture;

// The object is made under a name ending in "_file", while the settings file names the real
// database. Finding the fixture's table therefore shows that the name in the file decides what is
// opened.
TEST_F(MysqlDatabase, OpensFromTheSettingsFileWithAnEncipheredPassword)
{
    const QString path = getfilesfolder() + QStringLiteral("labconfig.data");
    // A file left by an earlier run could bring in keys that this test does not write.
    QFile::remove(path);
    {
        // The inner scope ends the writer before the database object reads the same path.
        platform::IniFile ini(path);
        ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("DATABASENAME"), dbname);
        ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("USERNAME"), testdb::username);
        ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("USERPASSWORD"),
                        encrypttohex(testdb::password));
        ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("SOCKET"), testdb::server().socket);
    }
    tMysqlJardatabase fromfile(dbname + QStringLiteral("_file"));
    ASSERT_TRUE(fromfile.opencurrentdatabase()) << fromfile.lasterror.toStdString();
    EXPECT_TRUE(fromfile.opened());
    // No port was written to the file, so this is the default.
    EXPECT_EQ(fromfile.aport, QStringLiteral("3306"));
    EXPECT_EQ(fromfile.apassword, testdb::password);
    // The fixture's table is called items, so the look-up has to ignore letter case.
    EXPECT_TRUE(fromfile.tableexistsindatabase(QStringLiteral("ITEMS")));
    // 10.11.x-MariaDB gives 10 and 11.
    EXPECT_EQ(fromfile.ver1, fromfile.dbproductversion.section(QLatin1Char('.'), 0, 0).toInt());
    EXPECT_EQ(fromfile.ver2, fromfile.dbproductversion.section(QLatin1Char('.'), 1, 1).toInt());
    EXPECT_GE(fromfile.ver1, 10);
    // Nothing secret in the set-up log.
    EXPECT_FALSE(fromfile.fulllog.join(QLatin1Char('\n')).contains(testdb::password));
    QFile::remove(path);
}

TEST(MysqlDatabaseParams, ConfigureReplacesParametersAndKeepsThePortRule)
{
    // The component name is built from the last path part, with the dash turned into an
    // underscore: folder/lab-data gives lab_data and then the suffix. The database parameter
    // checked below keeps its dash.
    tMysqlJardatabase db(QStringLiteral("folder/lab-data"), nullptr, QStringLiteral("3307"));
    EXPECT_EQ(db.componentname, QStringLiteral("lab_data_SQLConnection1"));
    // Neither port 0 here nor 3306 in the next call displaces the 3307 given to the constructor; a
    // different port such as 3310 does, as the last call shows.
    db.configure(QStringLiteral("folder/lab-data"), QStringLiteral("anne"), QStringLiteral("pw"),
                 QStringLiteral("localhost"), 0);
    db.configure(QStringLiteral("folder/lab-data"), QStringLiteral("bob"), QStringLiteral("pw"),
                 QStringLiteral("localhost"), 3306);
    // The filter returns every matching entry, so a single one proves that the second call
    // replaced the first user instead of adding another.
    EXPECT_EQ(db.connectionparams.filter(QStringLiteral("user_Name=")), QStringList{"user_Name=bob"});
    EXPECT_EQ(db.paramvalue(QStringLiteral("port")), QStringLiteral("3307"));
    EXPECT_EQ(db.paramvalue(QStringLiteral("database")), QStringLiteral("lab-data"));
    db.configure(QStringLiteral("x"), QStringLiteral("bob"), QString(), QStringLiteral("h"), 0);
    // aport takes the number as passed, even when it is 0.
    EXPECT_EQ(db.aport, QStringLiteral("0"));
    db.configure(QStringLiteral("x"), QStringLiteral("bob"), QString(), QStringLiteral("h"), 3310);
    EXPECT_EQ(db.paramvalue(QStringLiteral("port")), QStringLiteral("3310"));
}

TEST_F(MysqlDatabase, OneOffQueriesAndVariables)
{
    // An empty result leaves the list as it was.
    QStringList out{"kept"};
    EXPECT_TRUE(db->OneoffQuery(QStringLiteral("SELECT Code FROM items WHERE 1>1"), out));
    EXPECT_EQ(out, QStringList{"kept"});
    out.clear();
    // The same query now returns false: with no rows, the result follows whether the list holds
    // anything, not whether the statement ran.
    EXPECT_FALSE(db->OneoffQuery(QStringLiteral("SELECT Code FROM items WHERE 1>1"), out));
    EXPECT_TRUE(db->OneoffQuery(QStringLiteral("SELECT Code FROM items ORDER BY Code"), out));
    EXPECT_EQ(out, (QStringList{"A100", "B200", "C300"}));
    // The list still holds the three codes from the previous query, so the exact match below also
    // shows that it is replaced, not extended. Two columns are joined as Code=Name.
    EXPECT_TRUE(db->ShowVariables(QStringLiteral("SELECT Code, Name FROM items ORDER BY Code"), out));
    EXPECT_EQ(out, (QStringList{"A100=Amber", "B200=Blue", "C300=Cyan"}));
    // An empty statement is accepted too, and the size check rules out the three rows of items as
    // the source.
    EXPECT_TRUE(db->ShowVariables(QString(), out));
    EXPECT_GT(out.size(), 50);
    // A MySQL @variable belongs to one session, so reading 42 back works only on the connection
    // that set it.
    EXPECT_TRUE(db->SetVariable(QStringLiteral("@marker"), QStringLiteral("42")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT @marker")), QStringLiteral("42"));
    // The return value is the number of rows, and each row becomes one line: code A100 with
    // quantity 1 gives A100;1.
    EXPECT_EQ(db->RowsAsDelimitedList(QStringLiteral("SELECT Code, Qty FROM items ORDER BY Code"), out,
                                      QLatin1Char(';')),
              3);
    EXPECT_EQ(out.first(), QStringLiteral("A100;1"));
}

TEST_F(MysqlDatabase, DropReportsFailureAndNeverSendsForAMissingTable)
{
    // A table that is not there counts as dropped, with no error raised.
    EXPECT_TRUE(db->Droptable(QStringLiteral("no_such_table")));
    EXPECT_TRUE(jarok());
    // A parent table that a foreign key still needs cannot be dropped: that is reported, not hidden.
    exec(QStringLiteral("CREATE TABLE parent (Id INT PRIMARY KEY) ENGINE=InnoDB"));
    exec(QStringLiteral(
        "CREATE TABLE child (Id INT PRIMARY KEY, P INT, FOREIGN KEY (P) REFERENCES parent(Id)) "
        "ENGINE=InnoDB"));
    // Listed by hand to show that a refused drop keeps the entry and a successful one removes it.
    db->temptablelist << QStringLiteral("parent");
    EXPECT_FALSE(db->Droptable(QStringLiteral("parent")));
    EXPECT_EQ(jarerror->errorcode, 17);
    EXPECT_TRUE(db->tableexistsindatabase(QStringLiteral("parent")));
    EXPECT_TRUE(db->temptablelist.contains(QStringLiteral("parent")));
    jarerror->clearerror();
    // Dropping the child removes the foreign key, after which the same drop of the parent
    // succeeds.
    EXPECT_TRUE(db->Droptable(QStringLiteral("child"))) << jarerror->errormess.toStdString();
    EXPECT_TRUE(db->Droptable(QStringLiteral("parent")));
    EXPECT_TRUE(db->temptablelist.isEmpty());
}

TEST_F(MysqlDatabase, SweepDropsOnlyOldTemporaryTables)
{
    // The stamps below are read against this noon: 260520115400000 is 20 May 2026, 11:54:00.000.
    // The override is declared after the clock it refers to, so it is destroyed first.
    platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(12, 0, 0)));
    platform::ClockOverride over(clock);
    // Puts the last sweep far enough back that the first call is not skipped by the five-minute
    // pause.
    db->lasttmpchecktime = clock.now().addDays(-30);
    const QStringList names = {
        QStringLiteral("__TMP260520115400000user"), // six minutes old: dropped
        QStringLiteral("__TMP260520115600000user"), // four minutes old: stays
        QStringLiteral("__tmpuser_abc260518"),      // dated the day before yesterday: dropped
        QStringLiteral("__TMPjobs"),                // no stamp, matches the id: dropped
        QStringLiteral("__TMPorders"),              // no stamp, no match: stays
        QStringLiteral("jobs_archive"),             // an ordinary table sharing the id's start: stays
    };
    for (const QString &n : names) {
        exec(QStringLiteral("CREATE TABLE `%1` (x INT)").arg(n));
    }
    // The id is a whole table name, which is why __TMPjobs goes although it has no stamp to judge
    // its age by.
    db->cleartemporarytables(QStringLiteral("__TMPjobs"));
    QStringList left;
    db->gettablenamelist(left);
    // Sorting makes the comparison independent of the order in which the server lists its tables.
    left.sort();
    EXPECT_EQ(left, (QStringList{"__TMP260520115600000user", "__TMPorders", "items", "jobs_archive"}));
    // Within five minutes nothing is swept again.
    clock.advance(4 * 60 * 1000);
    // Stamped 11:00 and so more than an hour old at 12:04; only the pause since the sweep at 12:00
    // keeps it.
    exec(QStringLiteral("CREATE TABLE `__TMP260520110000000u` (x INT)"));
    db->cleartemporarytables(QString());
    EXPECT_TRUE(db->tableexistsindatabase(QStringLiteral("__TMP260520110000000u")));
    // Now 12:06, six minutes after the real sweep. The skipped call at 12:04 must not have
    // restarted the pause, or this one would be skipped as well. The 11:56 table is ten minutes
    // old by now and goes too.
    clock.advance(2 * 60 * 1000);
    db->cleartemporarytables(QString());
    EXPECT_FALSE(db->tableexistsindatabase(QStringLiteral("__TMP260520110000000u")));
    EXPECT_FALSE(db->tableexistsindatabase(QStringLiteral("__TMP260520115600000user")));
}

} // namespace
