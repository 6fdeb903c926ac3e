// The settings table over its client dataset and query wrapper, on MariaDB and on SQLite.

#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldataset.h"
#include "labdata/tables/qvlsetting.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

// 0: MariaDB through the dbExpress stack, 1: MariaDB through the Zeos stack, 2: SQLite.
class SettingsTableTest : public ::testing::TestWithParam<int>
{
protected:
    // Builds the chain from the bottom up: connection, seeded table, query, wrapper, client
    // dataset, then the settings object on top. CREATE TABLE has no IF NOT EXISTS, so each run
    // needs a database without a settings table.
    void SetUp() override
    {
        if (server()) {
            REQUIRE_MARIADB();
        }
        conn = testdb::newconnection(!server(), GetParam() == 1 ? tdbstack::zeos : tdbstack::dbexpress);
        ASSERT_TRUE(conn->connect());
        // PADSPACE is not a collation built into SQLite, so the connection has to register it
        // before this statement runs.
        exec(server() ? "CREATE TABLE settings (ID VARCHAR(40) NOT NULL PRIMARY KEY, Setting VARCHAR(255), "
                        "Comment TEXT) CHARACTER SET latin1"
                      : "CREATE TABLE settings (ID VARCHAR(40) NOT NULL PRIMARY KEY COLLATE PADSPACE, "
                        "Setting VARCHAR(255), Comment TEXT)");
        // Inserted out of key order, so finding Colour first shows that rows come in ID order, not
        // insertion order.
        exec("INSERT INTO settings VALUES ('NextNum', '1000', NULL), ('Colour', 'red', 'c'), ('Zone', 'EU', "
             "NULL)");
        query = std::make_unique<tsourcedataset>(conn.get());
        // Just one of the two wrapper pointers is set. SQLite takes the second branch too,
        // although its connection was opened with tdbstack::dbexpress.
        if (GetParam() == 0) {
            w.ASQL = query.get();
        } else {
            w.AZeos = query.get();
        }
        cds.source = query.get();
        ASSERT_EQ(w.RunSQLstr(cds, QStringLiteral("SELECT * FROM settings")), QString());
        s.setclientdataset(&cds, &w);
        // Needs the open result set, because CommentinSQL depends on the columns the SELECT
        // returned.
        s.checkfields();
    }

    bool server() const { return GetParam() != 2; }

    // exec and scalar go straight to the connection, past the client dataset, so they see local
    // edits only after flush().
    void exec(const char *sql) { testdb::exec(*conn, sql); }

    QString scalar(const QString &sql) { return testdb::scalar(*conn, sql); }

    // Members are destroyed in reverse order, so the objects holding raw pointers to query and
    // conn go first.
    std::unique_ptr<tdbconnection> conn;
    std::unique_ptr<tsourcedataset> query;
    QVLDatasetdefn w;
    tclientdataset cds;
    TDBSetting s;
};

TEST_P(SettingsTableTest, FindsReadsAndMovesByKey)
{
    EXPECT_EQ(settingkeyfield, QStringLiteral("ID"));
    EXPECT_TRUE(s.CommentinSQL);
    // The key matches by prefix and without regard to case: "nextn" finds NextNum.
    s.findrecord(QStringLiteral("nextn"));
    ASSERT_TRUE(s.pp);
    s.readrecord();
    EXPECT_EQ(s.Settingrec.ID, QStringLiteral("NextNum"));
    EXPECT_EQ(s.Settingrec.Setting, QStringLiteral("1000"));
    s.findrecord(QStringLiteral("missing"));
    EXPECT_EQ(s.pperr, 6);
    s.findrecord(QString());
    EXPECT_TRUE(s.pp);

    // The end is reported by the call after the one that reached the last row.
    s.firstrecord();
    // From Colour, two steps reach Zone, a third still succeeds, and the fourth gives 7 and wraps
    // to Colour. Going back from Colour gives 8 at once and wraps to Zone.
    s.nextrecord();
    s.nextrecord();
    s.readrecord();
    EXPECT_EQ(s.Settingrec.ID, QStringLiteral("Zone"));
    s.nextrecord();
    EXPECT_TRUE(s.pp);
    s.nextrecord();
    EXPECT_EQ(s.pperr, 7);
    EXPECT_EQ(s.errmess, QStringLiteral("End of file"));
    s.readrecord();
    EXPECT_EQ(s.Settingrec.ID, QStringLiteral("Colour"));
    s.prevrecord();
    EXPECT_EQ(s.pperr, 8);
    s.readrecord();
    EXPECT_EQ(s.Settingrec.ID, QStringLiteral("Zone"));

    EXPECT_TRUE(s.SetIndex(QStringLiteral("Setting")));
    // Repeating the call must succeed with the index already in place.
    EXPECT_TRUE(s.SetIndex(QStringLiteral("Setting")));
    EXPECT_EQ(cds.indexname(), QStringLiteral("Setting__Idx"));
    // By Setting the order is 1000, EU, red; "f" falls after EU, so the next higher value, red,
    // becomes current.
    s.findnearest(QStringLiteral("f"));
    s.readrecord();
    EXPECT_EQ(s.Settingrec.Setting, QStringLiteral("red"));
    EXPECT_FALSE(s.AddIndex(QString()));

    cds.close();
    EXPECT_EQ(s.numberofrecords(), 0);
    TDBSetting unconnected;
    unconnected.addrecord();
    EXPECT_EQ(unconnected.pperr, 10);
    EXPECT_EQ(unconnected.errmess, QStringLiteral("Not Connected"));
}

TEST_P(SettingsTableTest, AddingAnExistingKeyUpdatesThatRow)
{
    // A unique local index on the key turns a second row with the same key into a key violation.
    cds.addindex(QStringLiteral("ById"), QStringLiteral("ID"), ixunique | ixcaseinsensitive);
    // Makes a different row current, so the later check on Zone can show that the update went to
    // the row with the matching key.
    s.findrecord(QStringLiteral("Zone"));
    s.Settingrec = {QStringLiteral("nextnum"), QStringLiteral("2000"), QStringLiteral("bumped")};
    s.addrecord();
    // The code reports the collision even though the new values are kept and reach the table on
    // flush().
    EXPECT_EQ(s.pperr, 1);
    EXPECT_EQ(s.errmess, QStringLiteral("Key violation. detected"));
    s.flush();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Setting FROM settings WHERE ID = 'NextNum'")),
              QStringLiteral("2000"));
    // The row that was current is untouched.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Setting FROM settings WHERE ID = 'Zone'")), QStringLiteral("EU"));

    s.Settingrec = {QStringLiteral("New"), QStringLiteral("v"), QString()};
    s.addrecord();
    EXPECT_TRUE(s.pp);
    s.flush();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Setting FROM settings WHERE ID = 'New'")), QStringLiteral("v"));

    // A row gone from the server: the update is refused without an error code and reported.
    s.findrecord(QStringLiteral("Colour"));
    // Deletes behind the client dataset, whose local copy still has the row; reading and updating
    // therefore succeed, and only flush() notices.
    exec("DELETE FROM settings WHERE ID = 'Colour'");
    s.readrecord();
    s.Settingrec.Setting = QStringLiteral("blue");
    s.updaterecord();
    EXPECT_TRUE(s.pp);
    s.flush();
    EXPECT_EQ(s.pperr, 11);
}

TEST_P(SettingsTableTest, UtfCommentsAndTablesWithoutComments)
{
    s.UTFTable = true;
    s.findrecord(QStringLiteral("Zone"));
    s.readrecord();
    // The last character has no latin1 code, so on MariaDB it survives only if the column holds an
    // encoded form.
    s.Settingrec.Comment = QStringLiteral("\u20ac Z\u00fcrich \u4e2d");
    s.updaterecord();
    s.flush();
    ASSERT_TRUE(s.pp) << s.errmess.toStdString();
    // Rereads from the database, so the comparison isn't made against the locally edited copy.
    s.refresh();
    s.findrecord(QStringLiteral("Zone"));
    s.readrecord();
    EXPECT_EQ(s.Settingrec.Comment, QStringLiteral("\u20ac Z\u00fcrich \u4e2d"));

    ASSERT_TRUE(s.Runsql(QStringLiteral("SELECT ID, Setting FROM settings")));
    // Must follow the new SELECT, or CommentinSQL would still describe the old column list.
    s.checkfields();
    EXPECT_FALSE(s.CommentinSQL);
    s.findrecord(QStringLiteral("Zone"));
    s.readrecord();
    // Settingrec held the Zürich text until now, so readrecord() has to clear Comment when the
    // column is absent.
    EXPECT_EQ(s.Settingrec.Comment, QString());
    s.Settingrec.Setting = QStringLiteral("UK");
    s.updaterecord();
    s.flush();
    EXPECT_TRUE(s.pp) << s.errmess.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Setting FROM settings WHERE ID = 'Zone'")), QStringLiteral("UK"));
}

// A new value needs its own branches: 3 would count as a server, open with dbexpress, use AZeos
// and be named Sqlite.
INSTANTIATE_TEST_SUITE_P(
    Backends, SettingsTableTest, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int> &p) {
        return std::string(p.param == 0 ? "MariaDbDbExpress" : p.param == 1 ? "MariaDbZeos" : "Sqlite");
    });

} // namespace
