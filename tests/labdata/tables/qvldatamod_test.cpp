// The laboratory data module: initialisation from the laboratory configuration file, connecting on
// MariaDB through either stack and on SQLite, failed connections and their report lines, the daily log.

#include "foundation/cipher.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldatamod.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "datamodfixture.h"

namespace
{

using namespace datamodtest;

// The parameter picks the stack: 0 is dbExpress, 1 and 2 are Zeos, and 2 runs on SQLite. The steps
// build on one another. The second initialisation is refused only because the first succeeded, and
// the restart at the end works only because closesql() comes before it.
TEST_P(DataModuleStackTest, InitialisesConnectsAndOpensTheTables)
{
    // A fatal assertion inside a helper leaves only the helper. The wrapper is what stops the test
    // itself, so that nothing below runs against a half-built database.
    ASSERT_NO_FATAL_FAILURE(preparedatabase());
    EXPECT_EQ(QVLDataModule, nullptr);
    TQVLDataModule m;
    QStringList log;
    m.initialisesql(folder, QStringLiteral("AB"), &log);

    // Stops with the module's own report lines as the message, because the checks below go through
    // datasets and table objects that a failed initialisation would not have set up.
    ASSERT_TRUE(m.sqlinitialised) << m.sqlerrorlist.join('\n').toStdString();
    EXPECT_TRUE(m.fDBConnected);
    EXPECT_EQ(m.UsingZeos, GetParam() != 0);
    EXPECT_EQ(m.UsingSQLite, sqlite());
    EXPECT_TRUE(m.SQLConnected());
    EXPECT_TRUE(m.UseJobsTable && m.UseTrayTable && m.UseTraceTable);
    EXPECT_TRUE(m.cdsJobs->active() && m.cdsTray->active() && m.cdsTrace->active());
    ASSERT_TRUE(m.DBOrder && m.DBSetting && m.DBJobs && m.DBTray && m.DBTrace);
    EXPECT_EQ(m.DBOrder->cds, m.cdsQuarendel.get());
    EXPECT_EQ(m.DBJobs->sqlds, m.QVLJobsds.get());
    // The job-number look-up wrote the connected state again, which clears the reconnect count.
    EXPECT_EQ(m.dbconnecttries, 0);
    // The same limit closes the orders query below as LIMIT 2000.
    EXPECT_EQ(m.Recordlimit, 2000);
    EXPECT_EQ(m.SmallSearchlimit, 200);
    EXPECT_EQ(m.NextNuminc, 1);

    // The account's headers, read again after the job-number look-up; numbers from 99999999 on are not
    // job numbers.
    const QString first = QStringLiteral(
        "SELECT `AutoJobnum`, `OrderID`, `AccountNo`, `Reference`, `OrderStatus`, `EnteredDate`, "
        "`ReceivedDate`, `JobTray` FROM `orders` WHERE `OrderID` LIKE 'AB        %' LIMIT 2000");
    // The account is filled up with blanks to ten characters before the %. "AB" gets eight of
    // them, so an order number that starts with the longer account "ABC" does not match: its third
    // character is a letter, not a blank.
    EXPECT_EQ(m.InitialCommandtext.trimmed(), first);
    EXPECT_TRUE(m.JobHeadersread);
    EXPECT_EQ(m.JobheadersAccount, QStringLiteral("AB"));
    EXPECT_EQ(m.cdsQuarendel->recordcount(), 2);
    EXPECT_EQ(m.DBOrder->Nextjobno, 10);

    // Optional columns as the last orders query (the header columns) found them.
    EXPECT_TRUE(m.DBOrder->jobtrayinsql);
    EXPECT_TRUE(m.DBOrder->Receiveddateinsql);
    EXPECT_FALSE(m.DBOrder->TrackDatainSQL);
    EXPECT_FALSE(m.DBOrder->totalnettinsql);
    EXPECT_TRUE(m.dspQuarendel->retainserverorder && m.dspTrace->retainserverorder);
    if (!sqlite()) {
        EXPECT_TRUE(m.DBOrder->Jobnum64);
    }
    // The unique job number, the key flag and the product version are asserted on dbExpress alone;
    // this test makes no statement about their values on Zeos.
    if (GetParam() == 0) {
        EXPECT_TRUE(m.DBOrder->AutoJobnumisunique);
        EXPECT_TRUE(m.cdsQuarendel->fielddefs()[1].providerflags & pfinkey);
        EXPECT_FALSE(m.DBProductversion.isEmpty());
    }

    // The settings table object reads through its client dataset.
    m.DBSetting->findrecord(QStringLiteral("NextNum"));
    m.DBSetting->readrecord();
    EXPECT_EQ(m.DBSetting->Settingrec.Setting, QStringLiteral("10"));
    // The laboratory's configuration was read from it on connecting.
    EXPECT_EQ(m.LabConfigrec.labname, QStringLiteral("Lens Lab"));
    EXPECT_EQ(m.LabConfigrec.Finishedmess, QStringLiteral("Finished"));

    // A second initialisation only says it is initialised already.
    QStringList again;
    // The list is a new one, so its size counts the lines of this call alone. The single line is
    // compared by its ending, because other text comes before the message.
    m.initialisesql(folder, QStringLiteral("AB"), &again);
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].endsWith(QStringLiteral(" QVLDataMod:SQL Init: TRUE")));

    // After closing, a new initialisation starts over.
    m.closesql();
    // The flag is what turned the second call into a mere message. Closing has to clear it, and it
    // drops the table objects too, so the next initialisation builds them again instead of keeping
    // pointers to the old ones.
    EXPECT_FALSE(m.sqlinitialised);
    EXPECT_FALSE(m.DBOrder || m.DBJobs || m.DBTrace);
    m.initialisesql(folder, QString(), nullptr);
    EXPECT_TRUE(m.fDBConnected);
    EXPECT_EQ(m.cdsQuarendel->recordcount(), 0);
    // Without an account the condition 1>1 is never true: the dataset opens with its columns but
    // without a row, which is why the record count above is 0. The call also shows that a null log
    // list is accepted.
    EXPECT_TRUE(m.InitialCommandtext.trimmed().endsWith(QStringLiteral(" FROM `orders` where 1>1")));
}

TEST_P(DataModuleStackTest, ATableMissingLeavesItsObjectOut)
{
    // With false the database has no jobs table, while tray and trace are there. The module must
    // still connect and leave out only what depends on the missing table.
    ASSERT_NO_FATAL_FAILURE(preparedatabase(false));
    TQVLDataModule m;
    QStringList log;
    m.initialisesql(folder, QString(), &log);
    ASSERT_TRUE(m.fDBConnected) << m.sqlerrorlist.join('\n').toStdString();
    EXPECT_FALSE(m.UseJobsTable);
    EXPECT_EQ(m.DBJobs, nullptr);
    EXPECT_TRUE(m.DBTray && m.DBTrace);
    // The query wrapper of the absent table gets no log file name, while the one for the orders
    // has the module's. An empty name here therefore goes together with DBJobs being null.
    EXPECT_TRUE(m.QVLJobsds->logname.isEmpty());
    EXPECT_EQ(m.QVLOrderds->logname, m.Logfilename);
    // The report must name "Set cds" before "Tray". indexof() gives the position of a line, or -1
    // when there is none, which the next two checks use to tell absent from present.
    EXPECT_LT(indexof(m.sqlerrorlist, QStringLiteral("Set cds")),
              indexof(m.sqlerrorlist, QStringLiteral("Tray")));
    EXPECT_EQ(indexof(m.sqlerrorlist, QStringLiteral("Jobs")), -1);
    EXPECT_NE(indexof(m.sqlerrorlist, QStringLiteral("Close sttcds")), -1);
}

TEST_P(DataModuleStackTest, SimulatedFailureIsReported)
{
    ASSERT_NO_FATAL_FAILURE(preparedatabase());
    TQVLDataModule m;
    // The flag works once. The initialisation that meets it clears it, although it fails, so the
    // same module can connect on its next try. No closesql() is needed in between, because a
    // failed run leaves sqlinitialised false.
    m.Simulatefailure = true;
    QStringList log;
    m.initialisesql(folder, QString(), &log);
    EXPECT_FALSE(m.Simulatefailure);
    EXPECT_FALSE(m.sqlinitialised);
    // The dbExpress stack lets the failure reach initialisation; the Zeos stack catches it itself.
    const QString expected = GetParam() == 0
                                 ? QStringLiteral("Error Connection failure connecting to the database")
                                 : QStringLiteral("Zeos Connection error:Connection failure");
    EXPECT_NE(indexof(m.sqlerrorlist, expected), -1) << m.sqlerrorlist.join('\n').toStdString();
    EXPECT_EQ(m.sqlerrorlist.last(), QStringLiteral("Not Connected"));
    // The next initialisation connects.
    m.initialisesql(folder, QString(), &log);
    EXPECT_TRUE(m.fDBConnected);
}

// Connection only: the Zeos stack opens no client dataset, the dbExpress stack still opens the orders one.
TEST_P(DataModuleStackTest, ConnectionOnly)
{
    ASSERT_NO_FATAL_FAILURE(preparedatabase());
    TQVLDataModule m;
    // This has to be set before initialisesql(), since that call is the one that decides which
    // datasets to open.
    m.setOpenQuarendelTables(false);
    m.initialisesql(folder, QString(), nullptr);
    // SQLConnected() tells of the connection itself, fDBConnected of the module's state after its
    // datasets. Here they part on Zeos: the connection is up, no dataset is open, and fDBConnected
    // stays false.
    EXPECT_TRUE(m.SQLConnected());
    EXPECT_EQ(m.cdsQuarendel->active(), GetParam() == 0);
    // The dbExpress stack opens the settings too, so that module is connected all the same.
    EXPECT_EQ(m.cdsSettings->active(), GetParam() == 0);
    EXPECT_EQ(m.fDBConnected, GetParam() == 0);
    // On Zeos fDBConnected is false by request, not through a failure, so the report must not hold
    // the line that a failed connection writes.
    EXPECT_EQ(m.sqlerrorlist.filter(QStringLiteral("Database is not connected")).size(), 0);
}

// Runs each TEST_P of this fixture three times, including the one further down, since GoogleTest
// joins tests and values by suite name and not by their place in the file. Fixtures derived from
// this one need an instantiation of their own.
INSTANTIATE_TEST_SUITE_P(Stacks, DataModuleStackTest, ::testing::Values(0, 1, 2));

// The first selection of an account's orders: "_" in the account matches only itself.
TEST_P(DataModuleStackTest, TheFirstSelectionTakesAnAccountsLettersAsThemselves)
{
    ASSERT_NO_FATAL_FAILURE(preparedatabase());
    TQVLDataModule m;
    // In a LIKE pattern "_" stands for any one character. Unescaped, "A_" with its eight blanks
    // and the % would also match "AB" with eight blanks, and the two orders of AB would come back
    // instead of none.
    m.initialisesql(folder, QStringLiteral("A_"), nullptr);
    ASSERT_TRUE(m.fDBConnected) << m.sqlerrorlist.join('\n').toStdString();
    EXPECT_EQ(m.cdsQuarendel->recordcount(), 0) << m.InitialCommandtext.toStdString(); // not AB's orders
    EXPECT_TRUE(m.InitialCommandtext.contains(QStringLiteral(" ESCAPE ")))
        << m.InitialCommandtext.toStdString();
}

// Credentials come only from the laboratory's configuration, and a password never switches a mode of
// the dbExpress stack (a refused connection: the parameters are set before connecting).
TEST_F(DataModuleTest, NoBuiltInPasswordAndAPasswordSwitchesNoMode)
{
    {
        // A module that has read no configuration holds no password, so whatever the cases below
        // find there must come from the file they write.
        TQVLDataModule fresh;
        EXPECT_EQ(fresh.SQLConnection1settings.param(QStringLiteral("password")), QString());
    }
    struct modecase {
        const char *password;
        const char *charset; // a [Connection] line's value, or none
        bool utf, sqlite;
    };
    // The first two passwords contain "utf8" and "sqlite" and must still leave both flags off. The
    // third case is the counterpart: a harmless password with ServerCharSet set to utf8, where
    // UsingUTF has to go on.
    const modecase cases[] = {{"myutf8secret", nullptr, false, false},
                              {"sqliteish", nullptr, false, false},
                              {"plain", "utf8", true, false}};
    for (const modecase &c : cases) {
        SCOPED_TRACE(c.password);
        // Each case starts without the file of the case before, so no key can be carried over from
        // it.
        QFile::remove(folder + QStringLiteral("Labconfig.data"));
        tkeys keys = deadkeys();
        keys.push_back({"DATABASE", "ZEOS", "0"});
        // The file holds the password encrypted, and the connection parameters hold it in plain
        // form: "plain" is written as encrypttohex("plain") and must arrive as "plain" again.
        keys.push_back({"DATABASE", "USERPASSWORD", encrypttohex(QString::fromLatin1(c.password))});
        if (c.charset) {
            keys.push_back({"Connection", "ServerCharSet", c.charset});
        }
        writeconfig(keys);
        TQVLDataModule m;
        m.initialisesql(folder, QString(), nullptr);
        EXPECT_FALSE(m.fDBConnected);
        EXPECT_EQ(m.SQLConnection1settings.param(QStringLiteral("password")),
                  QString::fromLatin1(c.password));
        EXPECT_EQ(m.UsingUTF, c.utf);
        EXPECT_EQ(m.UsingSQLite, c.sqlite);
    }
}

// A database whose table names ignore letter case (SQLite here) may list them in any case.
class DataModuleTableCaseTest : public DataModuleStackTest
{
};

TEST_P(DataModuleTableCaseTest, TablesListedInAnotherLetterCaseAreUsed)
{
    ASSERT_TRUE(sqlite());
    // The callback changes the tables before the module sees them. SQLite takes tray and Tray for
    // the same table, so the old one has to be dropped before the new spelling can be created.
    // JOBS needs no drop, because false already left the jobs table out.
    ASSERT_NO_FATAL_FAILURE(preparedatabase(false, [](tdbconnection &c, bool) {
        QSqlQuery q(c.database());
        for (const char *sql :
             {"CREATE TABLE JOBS (AutoJobnum BIGINT NOT NULL PRIMARY KEY, JobData TEXT, SFData TEXT)",
              "DROP TABLE tray",
              "CREATE TABLE Tray (TrayNo VARCHAR(10) NOT NULL PRIMARY KEY, AutoJobnum BIGINT)",
              "DROP TABLE trace",
              "CREATE TABLE TRACE (AutoJobnum BIGINT NOT NULL PRIMARY KEY, TraceData TEXT)"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
    }));
    TQVLDataModule m;
    m.initialisesql(folder, QString(), nullptr);
    ASSERT_TRUE(m.fDBConnected) << m.sqlerrorlist.join('\n').toStdString();
    // The list keeps the spelling of the database, and this contains() minds letter case. The Use
    // flags below can therefore only be true if the module itself compares names without regard to
    // case.
    EXPECT_TRUE(m.TableNameslist.contains(QStringLiteral("JOBS")))
        << m.TableNameslist.join(' ').toStdString();
    EXPECT_TRUE(m.UseJobsTable && m.UseTrayTable && m.UseTraceTable);
    EXPECT_TRUE(m.DBJobs && m.DBTray && m.DBTrace);
}

// Only the SQLite value is given, as the test stops at its first assertion on any other. The
// derived class exists for this: a test on the base fixture would run with all three values.
INSTANTIATE_TEST_SUITE_P(SQLite, DataModuleTableCaseTest, ::testing::Values(2));

} // namespace

namespace
{

// A wrong password (test server) or a socket that is not there: the report lines after the failure,
// exactly, with the password never written.
TEST_F(DataModuleTest, FailedConnectionIsReported)
{
    struct tcase {
        bool zeos;
        bool wrongpassword;
    };
    // Both stacks are run through both causes of failure. The report differs by stack in its
    // layout and by cause in the error text, the database name and the user name.
    for (const tcase c : {tcase{false, true}, tcase{true, true}, tcase{false, false}, tcase{true, false}}) {
        SCOPED_TRACE((c.zeos ? "Zeos " : "dbExpress ") +
                     std::string(c.wrongpassword ? "password" : "socket"));
        const QString secret = QStringLiteral("wrong secret");
        // The name the report must show in the socket cases; the password cases replace it with
        // the database made for them.
        QString database = QStringLiteral("quarendeldb");
        QFile::remove(folder + QStringLiteral("Labconfig.data"));
        if (c.wrongpassword) {
            REQUIRE_MARIADB();
            database = testdb::freshdatabase();
            tkeys keys = serverkeys(database, c.zeos);
            keys.push_back({"DATABASE", "USERPASSWORD", encrypttohex(secret)});
            writeconfig(keys);
        } else {
            tkeys keys = deadkeys();
            keys.push_back({"DATABASE", "ZEOS", c.zeos ? "1" : "0"});
            keys.push_back({"DATABASE", "USERPASSWORD", encrypttohex(secret)});
            writeconfig(keys);
        }
        TQVLDataModule m;
        QStringList log;
        m.initialisesql(folder, QString(), &log);
        EXPECT_FALSE(m.sqlinitialised);
        EXPECT_FALSE(m.fDBConnected);
        // The reconnect count is put far beyond the four attempts that a lost connection gets, so
        // reading the connected flag after a failed start does not begin to connect again.
        EXPECT_EQ(m.dbconnecttries, 99);

        const QStringList &lines = m.sqlerrorlist;
        // Only the first "Connection error:" line is looked for, as the lines before it are not
        // part of this check. It is compared by a fragment because the rest of its text comes from
        // the client library; all that follows it is compared exactly.
        int at = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(QStringLiteral("Connection error:"))) {
                at = i;
                break;
            }
        }
        ASSERT_GE(at, 0) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[at].contains(c.wrongpassword ? QStringLiteral("Access denied")
                                                       : QStringLiteral("Can't connect")))
            << lines[at].toStdString();
        // Built in the order of the report: an opening that depends on the stack, six common
        // lines, the parameters on dbExpress only, and the closing line. That makes 3 + 6 + 1 = 10
        // lines for Zeos and 1 + 6 + 9 + 1 = 17 for dbExpress, so an added, lost or moved line
        // fails the comparison.
        QStringList expected;
        if (c.zeos) {
            expected << QStringLiteral("Zeos Connected=FALSE")
                     << QStringLiteral("Zeos connection version=") + QString::fromLatin1(qVersion())
                     << QStringLiteral("Get table names via Zeos");
        } else {
            expected << QStringLiteral("SQL Connected=FALSE");
        }
        expected << QStringLiteral("Database is not connected ")
                 << QStringLiteral("Database connection/name: ") + database
                 << QStringLiteral("Driver name:MYSQL") << QStringLiteral("Library name:dbxmys.dll")
                 << QStringLiteral("Vendor Library:LIBMYSQL.dll")
                 << QStringLiteral("Config:") + folder + QStringLiteral("Labconfig.data");
        if (!c.zeos) {
            // The parameters are listed as name=value in the order they are held, except for the
            // password, which appears with a colon and a fixed row of asterisks that does not give
            // away its length.
            expected << QStringLiteral("drivername=MYSQL") << QStringLiteral("blobsize=-1")
                     << QStringLiteral("database=") + database << QStringLiteral("hostname=localhost")
                     << QStringLiteral("localecode=0000") << QStringLiteral("password:********")
                     << QStringLiteral("user_name=") +
                            (c.wrongpassword ? testdb::username : QStringLiteral("lab"))
                     << QStringLiteral("compressed=False") << QStringLiteral("encrypted=False");
        }
        expected << QStringLiteral("Not Connected");
        EXPECT_EQ(lines.mid(at + 1), expected);
        // Report lines reach the caller's log list too; the password reaches neither.
        EXPECT_TRUE(log.contains(QStringLiteral("Not Connected")));
        // Both lists are searched, and for both forms of the password, since the encrypted form
        // stands in the configuration that the module has just read.
        for (const QString &line : lines + log) {
            EXPECT_FALSE(line.contains(secret) || line.contains(encrypttohex(secret))) << line.toStdString();
        }
    }
}

TEST_F(DataModuleTest, MissingConfigurationOrDatabase)
{
    {
        TQVLDataModule m;
        m.initialisesql(folder, QString(), nullptr);
        // The whole list is compared, so nothing else may be reported when the file is missing.
        // The two blanks in the second line stand around a value that is empty without a
        // configuration.
        EXPECT_EQ(
            m.sqlerrorlist,
            QStringList({QStringLiteral("Missing ") + folder + QStringLiteral("Labconfig.data"),
                         QStringLiteral("Using  to connect to the database"),
                         QStringLiteral("A database is not configured"), QStringLiteral("Not Connected")}));
        EXPECT_FALSE(m.sqlinitialised);
    }
    {
        writeconfig({{"DATABASE", "USERNAME", "lab"}, {"DATABASE", "LIBRARYNAME", "dbxmys.dll"}});
        // An empty file of that name beside the configuration is enough for the library to count
        // as present. Without it a "Missing" line would join the report and the exact comparison
        // below would fail.
        QFile(folder + QStringLiteral("dbxmys.dll")).open(QIODevice::WriteOnly);
        TQVLDataModule m;
        // The folder is passed without its closing separator here, unlike in the other tests; the
        // module has to add it to find Labconfig.data.
        m.initialisesql(folder.chopped(1), QString(), nullptr);
        EXPECT_EQ(m.sqlerrorlist,
                  QStringList({QStringLiteral("There is no Database"), QStringLiteral("Not Connected")}));
        EXPECT_TRUE(m.NoDatabase);
        EXPECT_FALSE(m.sqlinitialised);
    }
}

TEST_F(DataModuleTest, ReadsTheConfigurationKeys)
{
    tkeys keys = deadkeys();
    // The section appears as DATABASE, Database and database, and values from all three spellings
    // have to be found. The list also holds values that must be changed on reading, such as the
    // library name and the blob size with blanks around it.
    keys.insert(keys.end(), {{"DATABASE", "LIBRARYNAME", "DBXMYS30.DLL"},
                             {"database", "lastwins", "1"},
                             {"DATABASE", "ARCHIVEHOST", "archive"},
                             {"orders", "UseEntered", "1"},
                             {"Database", "Limit", "0"},
                             {"Quarendel", "ProviderUpdatemode", "Changed"},
                             {"Quarendel", "Refreshmode", "FALSE"},
                             {"Quarendel", "Resolvetodataset", "true"},
                             {"Quarendel", "Refreshonfind", "TRUE"},
                             {"Quarendel", "SmallSearchlimit", "50"},
                             {"Connection", "blobsize", " 1 "},
                             {"Connection", "ServerCharSet", "utf8"}});
    writeconfig(keys);
    TQVLDataModule m;
    m.ForceUserName = QStringLiteral("forced");
    QStringList log;
    m.initialisesql(folder, QStringLiteral("O'B\\"), &log);

    // The name is replaced and not just put in lower case: DBXMYS30.DLL loses its 30 as well.
    EXPECT_EQ(m.Libraryname, QStringLiteral("dbxmys.dll"));
    EXPECT_TRUE(log.filter(QStringLiteral(" QVLDataMod:Libraryname=dbxmys.dll")).size() == 1);
    EXPECT_TRUE(log.filter(QStringLiteral(" QVLDataMod:portnum=3306")).size() == 1);
    EXPECT_TRUE(m.LastWins);
    EXPECT_EQ(m.ArchiveHost, QStringLiteral("archive"));
    EXPECT_TRUE(m.OrderIdBasedonentereddate);
    EXPECT_TRUE(m.UsingUTF);
    EXPECT_EQ(m.dspQuarendel->updatemode, tupdatemode::wherechanged);
    EXPECT_FALSE(m.dspQuarendel->autorefresh);
    EXPECT_TRUE(m.dspQuarendel->resolvetodataset);
    // This setting is kept as the text of the key, whereas Refreshmode and Resolvetodataset above
    // become flags.
    EXPECT_EQ(m.refreshonfindmode, QStringLiteral("TRUE"));
    EXPECT_EQ(m.SmallSearchlimit, 50);
    // The forced user name was set before the initialisation and takes the place of the one in the
    // configuration; the password still comes from the file.
    EXPECT_EQ(m.DBUsername, QStringLiteral("forced"));
    EXPECT_EQ(m.DBUserpassword, QStringLiteral("pw"));
    EXPECT_TRUE(m.UsingLivedb());
    // Limit 0 drops the LIMIT clause; the account is quoted for the server, its backslash matching only
    // itself.
    EXPECT_TRUE(m.InitialCommandtext.endsWith(
        QStringLiteral("WHERE `OrderID` LIKE 'O\\'B\\\\\\\\      %' ESCAPE '\\\\'")))
        << m.InitialCommandtext.toStdString();
    // Parameters: a name already there is replaced where it stands, a new one appended; port 3306 adds none.
    const QStringList &params = m.SQLConnection1settings.params;
    // blobsize is the second entry of the module's own list, where it stands as -1 by default. The
    // configured " 1 " takes that place with its blanks removed, while ServerCharSet has no entry
    // yet and goes to the end.
    EXPECT_EQ(params[1], QStringLiteral("blobsize=1"));
    EXPECT_EQ(params.last(), QStringLiteral("ServerCharSet=utf8"));
    EXPECT_TRUE(params.filter(QStringLiteral("port=")).isEmpty());
    EXPECT_TRUE(m.sqlerrorlist.contains(QStringLiteral("Using UTF")));

    // Without an account an administrator's query is the first one, and is reported.
    const QString admin = QStringLiteral("SELECT * FROM `orders` WHERE `OrderStatus` = 13");
    writeconfig({{"Database", "AdminSQL", admin}});
    // The same module can be initialised again without closing it, because the refused connection
    // left sqlinitialised false.
    m.initialisesql(folder, QString(), nullptr);
    EXPECT_EQ(m.InitialCommandtext, admin);
    EXPECT_TRUE(m.sqlerrorlist.contains(admin));
}

// The server from a database name written as a network path; further parameters from a file beside
// the configuration.
TEST_F(DataModuleTest, HostFromTheDatabaseNameAndParametersFile)
{
    savetextasbytes(QStringLiteral("charset=latin1\r\n\r\ncharset=utf8mb4\r\n"),
                    folder + QStringLiteral("params.txt"));
    for (const bool zeos : {false, true}) {
        SCOPED_TRACE(zeos ? "Zeos" : "dbExpress");
        // Nothing listens on loopback port 1: the connect is refused at once.
        writeconfig({{"DATABASE", "ZEOS", zeos ? "1" : "0"},
                     {"DATABASE", "DATABASENAME", "\\\\127.0.0.1\\quarendeldb"},
                     {"DATABASE", "PARAMSFILE", "params.txt"},
                     {"DATABASE", "MYSQLPORT", "1"}});
        TQVLDataModule m;
        m.initialisesql(folder, QString(), nullptr);
        EXPECT_EQ(m.DBHost, QStringLiteral("127.0.0.1"));
        if (zeos) {
            // Zeos takes the lines as a plain list, so both charset lines stay, in file order, and
            // only the empty line between them is left out.
            EXPECT_EQ(m.ZConnection1settings.properties,
                      QStringList({QStringLiteral("charset=latin1"), QStringLiteral("charset=utf8mb4")}));
            EXPECT_TRUE(m.sqlerrorlist.contains(QStringLiteral("Property setting:charset=utf8mb4")));
            EXPECT_EQ(m.ZConnection1settings.hostname, QStringLiteral("127.0.0.1"));
            EXPECT_EQ(m.ZConnection1settings.database, QStringLiteral("quarendeldb"));
            EXPECT_EQ(m.ZConnection1settings.protocol, QStringLiteral("mysql"));
            EXPECT_EQ(m.ZConnection1settings.port, 1);
        } else {
            EXPECT_EQ(m.SQLConnection1settings.param(QStringLiteral("hostname")),
                      QStringLiteral("127.0.0.1"));
            EXPECT_EQ(m.SQLConnection1settings.param(QStringLiteral("database")),
                      QStringLiteral("quarendeldb"));
            EXPECT_EQ(m.SQLConnection1settings.param(QStringLiteral("port")), QStringLiteral("1"));
            // The later line of a name replaces the earlier one; a value holding "utf" switches UTF on.
            EXPECT_EQ(m.SQLConnection1settings.params.filter(QStringLiteral("charset=")),
                      QStringList({QStringLiteral("charset=utf8mb4")}));
            EXPECT_TRUE(m.UsingUTF);
        }
        EXPECT_FALSE(m.sqlinitialised);
    }
}

TEST_F(DataModuleTest, ChoosesTheConfigurationFile)
{
    writeconfig(deadkeys());
    // Labconfig.data is there as well, and Tellavarconfig.data must win over it. The socket points
    // at a file that does not exist, so the connection fails without a server while the names have
    // been read by then.
    writeconfig({{"DATABASE", "DATABASENAME", "other"}, {"DATABASE", "SOCKET", folder + "none"}},
                QStringLiteral("Tellavarconfig.data"));
    writeconfig({{"DATABASE", "DATABASENAME", "forced"}, {"DATABASE", "SOCKET", folder + "none"}},
                QStringLiteral("forced.ini"));
    {
        TQVLDataModule m;
        m.initialisesql(folder, QString(), nullptr);
        EXPECT_EQ(m.Configfilename, folder + QStringLiteral("Tellavarconfig.data"));
        EXPECT_EQ(m.Databasename, QStringLiteral("other"));
    }
    {
        TQVLDataModule m;
        // A forced file name goes before both files in the folder.
        m.ForceIniname = folder + QStringLiteral("forced.ini");
        m.initialisesql(folder, QString(), nullptr);
        EXPECT_EQ(m.Databasename, QStringLiteral("forced"));
        // A forced database name replaces the one read; the live name stays the first one read.
        m.ForceDatabasename = QStringLiteral("archive");
        m.initialisesql(folder, QString(), nullptr);
        EXPECT_EQ(m.Databasename, QStringLiteral("archive"));
        EXPECT_EQ(m.LiveDatabasename, QStringLiteral("forced"));
        // The live check compares the name in use with the one first read: "archive" against
        // "forced" gives false.
        EXPECT_FALSE(m.UsingLivedb());
    }
}

// The client library's folder goes on the search path once.
TEST_F(DataModuleTest, LibrarySearchPath)
{
    const QString sep(QDir::listSeparator());
    const QString drivers = folder + QStringLiteral("drivers");
    QDir().mkpath(drivers);
    // The file only has to exist for the "Detected" line; it is never loaded as a library here,
    // having no content.
    QFile(drivers + QStringLiteral("/dbxmys.dll")).open(QIODevice::WriteOnly);
    tkeys keys = deadkeys();
    keys.push_back({"DATABASE", "LIBRARYNAME", drivers + "/dbxmys.dll"});
    writeconfig(keys);
    const QString before = QString::fromLocal8Bit(savedpath);
    {
        TQVLDataModule m;
        m.initialisesql(folder, QString(), nullptr);
        EXPECT_EQ(getenvvar(QStringLiteral("PATH")), drivers + sep + before);
        EXPECT_EQ(m.sqlerrorlist.mid(0, 3),
                  QStringList({QStringLiteral("Librarypath=") + drivers, before,
                               QStringLiteral("Detected ") + drivers + "/dbxmys.dll"}));
        // Emptied so that first() below is the opening line of the second run. That run finds the
        // folder already in the path, says so, and must leave PATH as it is.
        m.sqlerrorlist.clear();
        m.initialisesql(folder, QString(), nullptr);
        EXPECT_EQ(getenvvar(QStringLiteral("PATH")), drivers + sep + before);
        EXPECT_EQ(m.sqlerrorlist.first(), QStringLiteral("Librarypath ") + drivers +
                                              QStringLiteral("/ in path:") + drivers + sep + before);
    }
    // The path is put back first. Otherwise the drivers folder would still lead it, and the
    // expected value of the second half, the program folder followed by the original path, could
    // not match.
    qputenv("PATH", savedpath);
    // A library name without a folder puts the program's own folder on the path. Two runs in a row
    // must again add it only once, and the path is extended although the library is missing there.
    writeconfig({{"DATABASE", "LIBRARYNAME", "dbxmys.dll"}});
    {
        TQVLDataModule m;
        m.initialisesql(folder, QString(), nullptr);
        m.initialisesql(folder, QString(), nullptr);
        const QString exefolder = QDir::cleanPath(getexefolder());
        EXPECT_EQ(getenvvar(QStringLiteral("PATH")), exefolder + sep + before);
        EXPECT_TRUE(
            m.sqlerrorlist.contains(QStringLiteral("Missing ") + exefolder + QStringLiteral("/dbxmys.dll")));
    }
}

// The daily log: "db" and the day of the month in the logs folder, written by the query wrappers.
TEST_F(DataModuleTest, DailyLogFile)
{
    // The 7th of the month gives the file name db07.log, with the day in two digits. The override
    // is declared before the module, so it is still in force when the module is destroyed.
    platform::FakeClock fake(QDateTime(QDate(2026, 12, 7), QTime(9, 30)));
    platform::ClockOverride useclock(fake);
    const QString dbfolder = folder + QStringLiteral("data/");
    QDir().mkpath(dbfolder);
    {
        // The inner block closes this connection before the module opens the same database file.
        tdbconnection c(tdbstack::zeos, tdbdriver::sqlite);
        c.databasename = dbfolder + QStringLiteral("lab.db");
        ASSERT_TRUE(c.connect());
        ASSERT_NO_FATAL_FAILURE(createtables(c, true, true));
    }
    writeconfig({{"DATABASE", "ZEOS", "1"},
                 {"DATABASE", "DATABASEPATH", dbfolder},
                 {"DATABASE", "DRIVERNAME", "sqlite"},
                 {"DATABASE", "DATABASENAME", "lab.db"}});
    TQVLDataModule m;
    m.initialisesql(folder, QString(), nullptr);
    ASSERT_TRUE(m.fDBConnected) << m.sqlerrorlist.join('\n').toStdString();
    EXPECT_EQ(m.Logfilename, folder + QStringLiteral("logs/db07.log"));
    EXPECT_EQ(m.QVLOrderds->logname, m.Logfilename);
    EXPECT_EQ(m.QVLJobsds->logname, m.Logfilename);
    EXPECT_TRUE(m.DBOrder->logging);
    EXPECT_TRUE(m.DBJobs->logging);

    const QString sql = QStringLiteral("SELECT * FROM `orders` WHERE `AutoJobnum` = 7");
    // An empty string means that the statement ran. Both statements succeed, but only the one with
    // the WHERE clause leaves a line in the log, and nothing run during the initialisation has
    // left one either.
    ASSERT_EQ(m.QVLOrderds->RunSQLstr(*m.cdsQuarendel, sql), QString());
    ASSERT_EQ(m.QVLOrderds->RunSQLstr(*m.cdsQuarendel, QStringLiteral("SELECT * FROM `orders`")), QString());
    QStringList lines;
    readtextfiletolist(lines, m.Logfilename);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(sql)) << lines[0].toStdString();
}

// The orders table missing: three tries to open it, each reported, with a short random wait between.
TEST_F(DataModuleTest, OrdersTableThatDoesNotOpen)
{
    // The replaced clock counts the waits and lets them pass without real time.
    platform::FakeClock fake;
    platform::ClockOverride useclock(fake);
    const QString dbfolder = folder + QStringLiteral("data/");
    QDir().mkpath(dbfolder);
    {
        tdbconnection c(tdbstack::zeos, tdbdriver::sqlite);
        c.databasename = dbfolder + QStringLiteral("lab.db");
        ASSERT_TRUE(c.connect());
        ASSERT_NO_FATAL_FAILURE(createtables(c, true, false));
        ASSERT_TRUE(QSqlQuery(c.database()).exec(QStringLiteral("DROP TABLE orders")));
    }
    // The same file is written twice, with the memory setting first 0 and then 1. The module is
    // created after the loop and so sees the second state only, which SQLiteMemory confirms below.
    for (const char *memory : {"0", "1"}) {
        writeconfig({{"DATABASE", "ZEOS", "1"},
                     {"DATABASE", "DATABASEPATH", dbfolder},
                     {"DATABASE", "DRIVERNAME", "sqlite"},
                     {"DATABASE", "SQLITEMEMORY", memory},
                     {"DATABASE", "DATABASENAME", "lab.db"}});
    }
    TQVLDataModule m;
    QStringList log;
    m.initialisesql(folder, QString(), &log);
    EXPECT_EQ(m.sqlerrorlist.filter(QStringLiteral("CDS Quarendel did not connect")).size(), 3);
    // There are as many waits as tries, each shorter than 500 ms, so the total stays under 1500 ms
    // whatever the random lengths are.
    EXPECT_EQ(fake.sleepCalls(), 3);
    EXPECT_LT(fake.totalSlept(), 3 * 500);
    EXPECT_TRUE(m.SQLiteMemory);
    // The settings table opens even though the orders failed. The missing orders dataset alone is
    // enough to keep fDBConnected false.
    EXPECT_TRUE(m.cdsSettings->active());
    EXPECT_FALSE(m.fDBConnected);
    EXPECT_EQ(m.sqlerrorlist.last(), QStringLiteral("Not Connected"));
    EXPECT_EQ(log.mid(log.indexOf(QStringLiteral("Try A")), 2), QStringList({"Try A", "FALSE"}));
}

TEST_F(DataModuleTest, GlobalModuleBelongsToItsHost)
{
    EXPECT_EQ(QVLDataModule, nullptr);
    // Created with new because the test needs to choose the moment of destruction. The host sets
    // the global pointer itself; the destructor is what sets it back to null, so nobody is left
    // holding a deleted module.
    auto *m = new TQVLDataModule;
    QVLDataModule = m;
    EXPECT_TRUE(m->Uselogging);
    EXPECT_FALSE(m->sqlinitialised || m->fDBConnected || m->closingdown);
    EXPECT_TRUE(m->OpenQuarendelTables());
    // The property is the reverse of fConnectionOnly: switching the tables off turns that flag on.
    m->setOpenQuarendelTables(false);
    EXPECT_TRUE(m->fConnectionOnly);
    delete m;
    EXPECT_EQ(QVLDataModule, nullptr);
}

} // namespace

// A password given in the parameters file under any spelling of its key stays out of the report.
TEST_F(DataModuleTest, ReportedParametersMaskEverySpellingOfThePassword)
{
    savetextasbytes(QStringLiteral("Password=capital secret\r\nPASSWORD=upper secret\r\n"),
                    folder + QStringLiteral("params.txt"));
    // The dbExpress stack is chosen because its failure report is the one that lists the
    // parameters; the connection has to fail for that list to be written.
    tkeys keys = deadkeys();
    keys.push_back({"DATABASE", "ZEOS", "0"});
    keys.push_back({"DATABASE", "PARAMSFILE", "params.txt"});
    writeconfig(keys);
    TQVLDataModule m;
    QStringList log;
    m.initialisesql(folder, QString(), &log);
    EXPECT_TRUE(m.sqlerrorlist.contains(QStringLiteral("password:********")))
        << m.sqlerrorlist.join('\n').toStdString();
    // Both values contain the word "secret", so one search covers either spelling of the key, in
    // the module's report and in the caller's list.
    for (const QString &line : m.sqlerrorlist + log)
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
}
