// Change statements run on the MariaDB client handle: every kind of value lands as Qt's driver lands
// it (read back with the `mariadb` client), failures read the same, a statement of a closed connection
// fails without touching it, and a changed row costs the server one command.

#include "labdata/jar/clientdataset.h"
#include "labdata/jar/mysqlstatement.h"
#include "labdata/jar/testdatabase.h"

#include <QDateTime>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

class MysqlStatement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_MARIADB();
        conn = testdb::newconnection(false, tdbstack::dbexpress);
        ASSERT_TRUE(conn->connect()) << conn->lasterror().toStdString();
        dbname = conn->databasename;
    }

    // The `mariadb` client's output for a statement, or "<failed ...>".
    QByteArray client(const QString &sql)
    {
        QProcess p;
        p.start(QStringLiteral("mariadb"),
                {QStringLiteral("--socket=") + testdb::server().socket, QStringLiteral("--user=root"),
                 QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), dbname,
                 QStringLiteral("-e"), sql});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            return "<failed " + p.readAllStandardError() + ">";
        }
        return p.readAllStandardOutput();
    }

    // Commands the server has been sent so far, by every client.
    qint64 servercommands()
    {
        QSqlQuery q;
        if (!testdb::server().admin(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Queries'"), &q) || !q.next()) {
            ADD_FAILURE() << testdb::server().error.toStdString();
            return -1;
        }
        return q.value(1).toLongLong();
    }

    std::unique_ptr<tdbconnection> conn;
    QString dbname;
};

TEST_F(MysqlStatement, ValuesLandAsTheQtDriverSendsThem)
{
    testdb::exec(*conn, "CREATE TABLE viaqt (Id INT PRIMARY KEY, Txt VARCHAR(40) CHARACTER SET utf8mb4 NULL, "
                        "Lat VARCHAR(40) CHARACTER SET latin1 NULL, Bin VARBINARY(20) NULL, Num BIGINT NULL, "
                        "Uns BIGINT UNSIGNED NULL, Dbl DOUBLE NULL, Day DATE NULL, Tim TIME(3) NULL, "
                        "Stamp DATETIME(3) NULL)");
    testdb::exec(*conn, "CREATE TABLE direct LIKE viaqt");
    const struct {
        const char *column;
        QVariant value;
        const char *landed; // as the client prints the column (HEX for Bin)
    } cases[] = {
        {"Txt", QVariant(), "NULL"},
        {"Txt", QVariant(QString()), "NULL"},
        {"Txt", QString(""), ""},
        {"Txt", QStringLiteral("caf\u00e9 \u20ac \u4e2d 'q'"), "caf\u00e9 \u20ac \u4e2d 'q'"},
        {"Lat", QStringLiteral("\u00c6\u00f8 \u20ac"), "\u00c6\u00f8 \u20ac"},
        {"Bin", QByteArray("\x00\xff\x27", 3), "00FF27"},
        {"Bin", QByteArray(""), ""},
        {"Bin", QByteArray(), "NULL"},
        {"Num", -2147483647 - 1, "-2147483648"},
        {"Num", 4000000000u, "4000000000"},
        {"Num", qint64(-9000000000000000000), "-9000000000000000000"},
        {"Uns", quint64(18446744073709551615ull), "18446744073709551615"},
        {"Num", true, "1"},
        {"Num", short(-7), "-7"},
        {"Num", QStringLiteral("42"), "42"},
        {"Dbl", 2.5, "2.5"},
        // A kind without a wire type goes as its text: a float as the double it widens to.
        {"Dbl", 0.1f, "0.10000000149011612"},
        {"Day", QDate(2026, 12, 12), "2026-12-12"},
        {"Day", QDate(), "NULL"},
        {"Tim", QTime(23, 59, 58, 125), "23:59:58.125"},
        {"Tim", QTime(), "NULL"},
        {"Stamp", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)), "2026-01-02 03:04:05.006"},
        {"Stamp", QDateTime(), "NULL"},
    };
    int id = 0;
    QByteArray expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.column), c.value.toString()).toStdString());
        ++id;
        const QString sql = QStringLiteral("INSERT INTO %1 (Id, %2) VALUES (?, ?)");
        QSqlQuery q(conn->database());
        ASSERT_TRUE(q.prepare(sql.arg(QStringLiteral("viaqt"), QLatin1String(c.column))));
        q.bindValue(0, id);
        q.bindValue(1, c.value);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        tmysqlstatement s;
        ASSERT_TRUE(s.prepare(conn->database(), sql.arg(QStringLiteral("direct"), QLatin1String(c.column))))
            << s.lasterror().toStdString();
        ASSERT_TRUE(s.exec({id, c.value})) << s.lasterror().toStdString();
        EXPECT_EQ(s.numrowsaffected(), 1);
        expected += QByteArray::number(id) + '\t' + c.landed + '\n';
    }
    const QString select = QStringLiteral("SELECT Id, COALESCE(Txt, Lat, HEX(Bin), Num, Uns, Dbl, Day, Tim, "
                                          "Stamp, 'NULL') FROM %1 ORDER BY Id");
    const QByteArray direct = client(select.arg(QStringLiteral("direct")));
    EXPECT_EQ(direct.toStdString(), expected.toStdString());
    // Every column, not only the one a case set.
    const QString whole = QStringLiteral("SELECT Id, Txt, HEX(Lat), HEX(Bin), Num, Uns, Dbl, Day, Tim, Stamp "
                                         "FROM %1 ORDER BY Id");
    EXPECT_EQ(client(whole.arg(QStringLiteral("direct"))), client(whole.arg(QStringLiteral("viaqt"))));
}

TEST_F(MysqlStatement, FailuresReadAsTheQtDriverReportsThem)
{
    testdb::exec(*conn, "CREATE TABLE items (Id INT AUTO_INCREMENT PRIMARY KEY, Code VARCHAR(4) NOT NULL, "
                        "UNIQUE KEY (Code))");
    testdb::exec(*conn, "SET SESSION sql_mode = 'STRICT_ALL_TABLES'");
    testdb::exec(*conn, "INSERT INTO items (Code) VALUES ('A1')");
    const struct {
        const char *sql;
        QVector<QVariant> values;
        const char *fragment;
    } cases[] = {
        {"INSERT INTO items (Code) VALUES (?)", {QStringLiteral("A1")}, "Duplicate entry 'A1'"},
        {"INSERT INTO items (Code) VALUES (?)", {QVariant()}, "cannot be null"},
        {"INSERT INTO items (Code) VALUES (?)", {QStringLiteral("TOO LONG")}, "Data too long"},
        {"UPDATE nosuchtable SET Code = ?", {QStringLiteral("x")}, "doesn't exist"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        QSqlQuery q(conn->database());
        QString viaqt;
        if (!q.prepare(QLatin1String(c.sql))) {
            viaqt = q.lastError().text();
        } else {
            for (int i = 0; i < c.values.size(); ++i) {
                q.bindValue(i, c.values[i]);
            }
            EXPECT_FALSE(q.exec());
            viaqt = q.lastError().text();
        }
        tmysqlstatement s;
        const bool prepared = s.prepare(conn->database(), QLatin1String(c.sql));
        EXPECT_FALSE(prepared && s.exec(c.values));
        EXPECT_EQ(s.lasterror(), viaqt);
        EXPECT_TRUE(s.lasterror().contains(QLatin1String(c.fragment))) << s.lasterror().toStdString();
        EXPECT_EQ(s.numrowsaffected(), -1);
        EXPECT_FALSE(s.lastinsertid().isValid());
    }
    // The statement runs again after a failure, and gives the id it made as Qt does.
    tmysqlstatement s;
    ASSERT_TRUE(s.prepare(conn->database(), QStringLiteral("INSERT INTO items (Code) VALUES (?)")));
    EXPECT_FALSE(s.exec({QStringLiteral("A1")}));
    ASSERT_TRUE(s.exec({QStringLiteral("B2")})) << s.lasterror().toStdString();
    EXPECT_EQ(s.lastinsertid(),
              QVariant(quint64(testdb::scalar(*conn, "SELECT MAX(Id) FROM items").toULongLong())));
    EXPECT_EQ(s.lastinsertid().typeId(), QMetaType::ULongLong);
    // Values that do not match the statement's marks are refused, never sent.
    EXPECT_FALSE(s.exec({QStringLiteral("C3"), 1}));
    EXPECT_EQ(client(QStringLiteral("SELECT COUNT(*) FROM items WHERE Code = 'C3'")), "0\n");

    // The connection closes under the statement (a reconnect): a run fails as a lost connection.
    conn->disconnect();
    EXPECT_FALSE(s.exec({QStringLiteral("D4")}));
    EXPECT_TRUE(islostconnection(s.lasterror())) << s.lasterror().toStdString();
    ASSERT_TRUE(conn->connect());
    EXPECT_FALSE(s.exec({QStringLiteral("D4")}));
    EXPECT_TRUE(s.prepare(conn->database(), QStringLiteral("INSERT INTO items (Code) VALUES (?)")));
    EXPECT_TRUE(s.exec({QStringLiteral("D4")})) << s.lasterror().toStdString();
    EXPECT_EQ(client(QStringLiteral("SELECT Code FROM items ORDER BY Id")), "A1\nB2\nD4\n");

    // Not a MariaDB connection: the caller keeps Qt's own query.
    tdbconnection lite(tdbstack::zeos, tdbdriver::sqlite);
    lite.databasename = QStringLiteral(":memory:");
    ASSERT_TRUE(lite.connect());
    EXPECT_FALSE(tmysqlstatement::available(lite.database()));
    EXPECT_TRUE(tmysqlstatement::available(conn->database()));
}

// Applying changed rows costs the server one command a row, whatever the batch; the batch's own
// commands (transaction, marker, commit) do not grow with it.
TEST_F(MysqlStatement, OneServerCommandPerChangedRow)
{
    testdb::exec(*conn, "CREATE TABLE jobs (Id INT PRIMARY KEY, Status VARCHAR(20), Qty INT) ENGINE=InnoDB");
    QString values;
    for (int i = 1; i <= 300; ++i) {
        values += QStringLiteral("%1(%2, 'OPEN', 0)").arg(i > 1 ? QStringLiteral(",") : QString()).arg(i);
    }
    testdb::exec(*conn, ("INSERT INTO jobs VALUES " + values).toUtf8().constData());
    tsourcedataset source(conn.get());
    source.setsql(QStringLiteral("SELECT * FROM jobs"));
    tclientdataset cds;
    cds.source = &source;
    ASSERT_TRUE(cds.open()) << cds.lasterror().toStdString();
    int row = 0;
    // Changes n rows (updates, with an insert and a delete among them) and returns the server's
    // commands for applying them.
    auto apply = [&](int n, const QString &status) -> qint64 {
        for (int i = 0; i < n - 2; ++i) {
            cds.setrecno(1 + row++ % 250);
            cds.edit();
            cds.setvalue(1, status);
            cds.setvalue(2, i);
            cds.post();
        }
        cds.insert();
        cds.setvalue(0, 1000 + row++);
        cds.setvalue(1, status);
        cds.post();
        EXPECT_TRUE(cds.locate(QStringLiteral("Id"), {300 - row++ % 50}, false, false));
        cds.remove();
        EXPECT_EQ(cds.changecount(), n);
        const qint64 before = servercommands();
        EXPECT_EQ(cds.applyupdates(-1), 0) << cds.lasterror().toStdString();
        return servercommands() - before;
    };
    apply(5, QStringLiteral("warm")); // statements are prepared once per connection
    const qint64 small = apply(10, QStringLiteral("small"));
    const qint64 large = apply(110, QStringLiteral("large"));
    EXPECT_EQ(large - small, 100);
    EXPECT_LE(small, 10 + 5);
    EXPECT_EQ(client(QStringLiteral("SELECT COUNT(*) FROM jobs WHERE Status = 'large'")), "109\n");
    EXPECT_EQ(cds.changecount(), 0);
}

} // namespace
