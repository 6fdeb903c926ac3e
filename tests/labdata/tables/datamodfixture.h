#pragma once
// The data module tests' files folder and laboratory tables: a "Labconfig.data" written from keys, and
// a database holding the laboratory tables on MariaDB (either stack) or in an SQLite file.

#include "foundation/cipher.h"
#include "labdata/jar/testdatabase.h"
#include "platform/inifile.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace datamodtest
{

using tkeys = std::vector<std::tuple<QString, QString, QString>>;

// A files folder of its own with a "Labconfig.data" written from keys; PATH is put back afterwards
// (the module adds the client library's folder to it).
class DataModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        folder = files.path() + QLatin1Char('/');
        savedpath = qgetenv("PATH");
    }
    void TearDown() override { qputenv("PATH", savedpath); }

    void writeconfig(const tkeys &keys, const QString &name = QStringLiteral("Labconfig.data"))
    {
        platform::IniFile ini(folder + name);
        for (const auto &[section, key, value] : keys) {
            ini.writeString(section, key, value);
        }
    }

    // The keys that reach the test server's database through the given stack.
    static tkeys serverkeys(const QString &database, bool zeos)
    {
        return {{"DATABASE", "ZEOS", zeos ? "1" : "0"},
                {"DATABASE", "DATABASENAME", database},
                {"DATABASE", "USERNAME", testdb::username},
                {"DATABASE", "USERPASSWORD", encrypttohex(testdb::password)},
                {"DATABASE", "SOCKET", testdb::server().socket}};
    }

    // A database whose socket does not exist: every connect fails at once, without a server.
    tkeys deadkeys() const
    {
        return {{"DATABASE", "DATABASENAME", "quarendeldb"},
                {"DATABASE", "USERNAME", "lab"},
                {"DATABASE", "USERPASSWORD", encrypttohex(QStringLiteral("pw"))},
                {"DATABASE", "SOCKET", folder + QStringLiteral("no-such-socket")}};
    }

    static int indexof(const QStringList &lines, const QString &line) { return int(lines.indexOf(line)); }

    QTemporaryDir files;
    QString folder;
    QByteArray savedpath;
};

// The laboratory tables with a few orders; without the jobs table when asked.
inline void createtables(tdbconnection &c, bool sqlite, bool withjobs)
{
    const char *latin = sqlite ? "" : " CHARACTER SET latin1";
    QSqlQuery q(c.database());
    const QString orders =
        QStringLiteral(
            "CREATE TABLE orders (AutoJobnum BIGINT NOT NULL PRIMARY KEY, OrderID VARCHAR(60), "
            "AccountNo VARCHAR(10), Reference VARCHAR(30), OrderStatus INT, EnteredDate VARCHAR(12), "
            "ReceivedDate VARCHAR(12), JobTray VARCHAR(10), TrackData TEXT, Cancelled VARCHAR(12))") +
        QLatin1String(latin);
    ASSERT_TRUE(q.exec(orders)) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE settings (ID VARCHAR(40) NOT NULL PRIMARY KEY, Setting "
                                      "VARCHAR(255), Comment TEXT)") +
                       QLatin1String(latin)));
    if (withjobs) {
        ASSERT_TRUE(
            q.exec(QStringLiteral("CREATE TABLE jobs (AutoJobnum BIGINT NOT NULL PRIMARY KEY, JobData "
                                  "TEXT, SFData TEXT)") +
                   QLatin1String(latin)));
    }
    ASSERT_TRUE(
        q.exec(QStringLiteral("CREATE TABLE tray (TrayNo VARCHAR(10) NOT NULL PRIMARY KEY, AutoJobnum "
                              "BIGINT)") +
               QLatin1String(latin)));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE trace (AutoJobnum BIGINT NOT NULL PRIMARY KEY, TraceData "
                                      "TEXT)") +
                       QLatin1String(latin)));
    for (const char *row : {"(5, 'AB        000001', 'AB', 'r1', 1, '240101', '', 'T1', '', '')",
                            "(7, 'AB        000002', 'AB', 'r2', 1, '240102', '', 'T2', '', '')",
                            "(9, 'ABC       000003', 'ABC', 'r3', 1, '240103', '', '', '', '')",
                            "(100000000, 'ZZ        000004', 'ZZ', 'r4', 1, '240104', '', '', '', '')"}) {
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO orders VALUES ") + QLatin1String(row)))
            << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO settings VALUES ('NextNum', '10', NULL)")));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO settings VALUES ('Labname', 'Lens Lab', NULL)")));
}

// 0: MariaDB through the dbExpress stack, 1: MariaDB through the Zeos stack, 2: an SQLite file through
// the Zeos stack.
class DataModuleStackTest : public DataModuleTest, public ::testing::WithParamInterface<int>
{
protected:
    bool sqlite() const { return GetParam() == 2; }

    // Writes the configuration for a fresh database holding the laboratory tables; more is changed in
    // that database by the given step (on the open connection, told whether it is SQLite).
    void preparedatabase(bool withjobs = true, const std::function<void(tdbconnection &, bool)> &more = {})
    {
        if (sqlite()) {
            const QString dbfolder = folder + QStringLiteral("data");
            QDir().mkpath(dbfolder);
            tdbconnection c(tdbstack::zeos, tdbdriver::sqlite);
            c.databasename = dbfolder + QStringLiteral("/lab.db");
            ASSERT_TRUE(c.connect());
            createtables(c, true, withjobs);
            if (more) {
                more(c, true);
            }
            c.disconnect();
            writeconfig({{"DATABASE", "ZEOS", "1"},
                         {"DATABASE", "DATABASEPATH", dbfolder},
                         {"DATABASE", "DRIVERNAME", "sqlite-3"},
                         {"DATABASE", "DATABASENAME", "lab.db"}});
            return;
        }
        REQUIRE_MARIADB();
        database = testdb::freshdatabase();
        tdbconnection c(tdbstack::dbexpress, tdbdriver::mysql);
        testdb::configure(c, database);
        ASSERT_TRUE(c.connect());
        createtables(c, false, withjobs);
        if (more) {
            more(c, false);
        }
        c.disconnect();
        writeconfig(serverkeys(database, GetParam() == 1));
    }

    QString database;
};

} // namespace datamodtest
