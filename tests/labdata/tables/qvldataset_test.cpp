// The query wrapper on MariaDB (both stacks) and SQLite: statement rules, reconnection after a killed
// connection, statements without rows, emptying tables, logs and UTF-8 fields.

#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldataset.h"

#include "foundation/fileroutines.h"
#include "platform/clock.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Only one of the wrapper's two dataset pointers is set, and that decides the rules: text set
// through ASQL is rewritten before it reaches the dataset, while text set through AZeos passes
// unchanged. Lastsql keeps the caller's text either way, so it can differ from what the dataset
// holds. No connection is opened, since only the text is compared.
TEST(QueryWrapper, DescendingIndexAddsThePrimaryKeyOrderOnTheDbExpressStackOnly)
{
    tsourcedataset dsql;
    QVLDatasetdefn w;
    w.ASQL = &dsql;
    w.indescending = true;
    w.primaryindex = QStringLiteral("AutoJobnum");
    // The order goes in before LIMIT because SQL wants ORDER BY first, and with two tables the
    // first one qualifies the key. A select that already has an order, in lower case here, and a
    // statement that is no select stay as they are.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"select * FROM jobs WHERE x LIMIT 10",
         "select * FROM jobs WHERE x ORDER BY jobs.AutoJobnum LIMIT 10"},
        {"select * FROM jobs, tray WHERE y", "select * FROM jobs, tray WHERE y ORDER BY jobs.AutoJobnum"},
        {"select * from jobs order by x", "select * from jobs order by x"},
        {"update jobs set x = 1", "update jobs set x = 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        w.setsql(QString::fromLatin1(c.in));
        EXPECT_EQ(dsql.sql(), QString::fromLatin1(c.out));
        EXPECT_EQ(w.Lastsql, QString::fromLatin1(c.in));
    }
    tdbconnection zeosconnection(tdbstack::zeos, tdbdriver::sqlite);
    tsourcedataset zsql(&zeosconnection);
    QVLDatasetdefn z;
    z.AZeos = &zsql;
    z.indescending = true;
    z.primaryindex = QStringLiteral("AutoJobnum");
    z.setsql(QString::fromLatin1(cases[0].in));
    EXPECT_EQ(zsql.plainsql(), QString::fromLatin1(cases[0].in));
    EXPECT_EQ(z.currentsql(), QString::fromLatin1(cases[0].in));
    // On this stack sql() ends the text with a line feed; comparisons with the caller's text need
    // plainsql() or currentsql().
    EXPECT_EQ(zsql.sql(), QString::fromLatin1(cases[0].in) + QLatin1Char('\n'));
    // Setting indescending by hand does not make Checkindex answer true.
    EXPECT_FALSE(z.Checkindex());
}

TEST(QueryWrapper, Utf8FieldsDecodeOrGiveEmptyText)
{
    const QString text = QStringLiteral("\u20ac caf\u00e9 \u4e2d");
    EXPECT_EQ(FieldTextFromUTF8(TextToUTF8Field(text)), text);
    EXPECT_EQ(FieldTextFromUTF8(QVariant(QByteArray("\xe2\x82\xac"))), QStringLiteral("\u20ac"));
    // The byte FF cannot occur in UTF-8, so decoding fails, and the result is empty text rather
    // than replacement characters. A caller cannot tell this from a null field by the result
    // alone.
    EXPECT_EQ(FieldTextFromUTF8(QVariant(QByteArray("\xff\xfe"))), QString());
    EXPECT_EQ(FieldTextFromUTF8(QVariant()), QString());
}

enum class tbackend { dbexpress, zeos, sqlite };

// The text becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores, and it must differ for each backend.
std::string stackname(const ::testing::TestParamInfo<tbackend> &p)
{
    return p.param == tbackend::dbexpress ? "MariaDbDbExpress"
           : p.param == tbackend::zeos    ? "MariaDbZeos"
                                          : "Sqlite";
}

class QueryWrapperTest : public ::testing::TestWithParam<tbackend>
{
protected:
    void SetUp() override
    {
        // Only the two MariaDB backends need a server; SQLite goes on without one.
        if (mysql()) {
            REQUIRE_MARIADB();
        }
        conn = testdb::newconnection(!mysql(),
                                     GetParam() == tbackend::zeos ? tdbstack::zeos : tdbstack::dbexpress);
        ASSERT_TRUE(conn->connect()) << conn->lasterror().toStdString();
        // The key is declared DESC so that Checkindex has a descending key to find. Acct must
        // compare without regard to letter case and trailing spaces on each backend: MariaDB's
        // usual latin1 collation does so, while SQLite needs PADSPACE, which is not built in and
        // has to be registered on the connection.
        exec(mysql() ? "CREATE TABLE jobs (AutoJobnum INT NOT NULL, Acct VARCHAR(10), Note TEXT, "
                       "PRIMARY KEY (AutoJobnum DESC)) CHARACTER SET latin1"
                     : "CREATE TABLE jobs (AutoJobnum INTEGER NOT NULL, Acct VARCHAR(10) COLLATE PADSPACE, "
                       "Note TEXT, "
                       "PRIMARY KEY (AutoJobnum DESC))");
        // Acct comes from the remainder by 2: jobs 1, 3 and 5 get A1, jobs 2, 4 and 6 get A0. The
        // row counts expected in the tests rest on this split of three and three.
        for (int i = 1; i <= 6; ++i) {
            exec(QStringLiteral("INSERT INTO jobs VALUES (%1, 'A%2', NULL)")
                     .arg(i)
                     .arg(i % 2)
                     .toUtf8()
                     .constData());
        }
        query = std::make_unique<tsourcedataset>(conn.get());
        // Zeos and SQLite both go through AZeos, so wherever a test branches on dbexpress, its
        // other branch has to hold for these two.
        if (GetParam() == tbackend::dbexpress) {
            w.ASQL = query.get();
        } else {
            w.AZeos = query.get();
        }
        cds.source = query.get();
    }

    bool mysql() const { return GetParam() != tbackend::sqlite; }

    void exec(const char *sql) { testdb::exec(*conn, sql); }

    QString scalar(const QString &sql) { return testdb::scalar(*conn, sql); }

    // Members are destroyed in reverse order, so the connection outlives the query made on it, and
    // the query outlives the wrapper and the copy, which hold plain pointers to it.
    std::unique_ptr<tdbconnection> conn;
    std::unique_ptr<tsourcedataset> query;
    QVLDatasetdefn w;
    tclientdataset cds;
};

TEST_P(QueryWrapperTest, RunsSelectsAndStatementsKeepingTheCopyOpen)
{
    // 'a1 ' has to find the A1 rows, 1, 3 and 5, although its letter case and trailing space
    // differ.
    EXPECT_EQ(w.RunSQLstr(cds, QStringLiteral("SELECT * FROM jobs WHERE Acct = 'a1 '")), QString());
    EXPECT_EQ(cds.recordcount(), 3);
    // An empty statement is no error and leaves the three loaded rows in place.
    EXPECT_EQ(w.RunSQLstr(cds, QString()), QString());
    EXPECT_EQ(cds.recordcount(), 3);
    QStringList names;
    w.Getfieldnames(names);
    EXPECT_EQ(names, (QStringList{"AutoJobnum", "Acct", "Note"}));

    // Jobs 5 and 6 are above 4, hence two rows affected. Only the dbExpress stack reports the
    // count; the other gives just a success text.
    const QString report =
        w.ExecSQLstr(cds, QStringLiteral("UPDATE jobs SET Note = 'x' WHERE AutoJobnum > 4"));
    if (GetParam() == tbackend::dbexpress) {
        EXPECT_TRUE(report.startsWith(QStringLiteral("2 rows affected "))) << report.toStdString();
    } else {
        EXPECT_TRUE(report.startsWith(QStringLiteral("Success "))) << report.toStdString();
    }
    // A statement without rows must not cost the caller the loaded rows: afterwards the copy is
    // open with its three rows, and currentsql is the select again.
    EXPECT_TRUE(cds.active());
    EXPECT_EQ(cds.recordcount(), 3);
    EXPECT_TRUE(w.currentsql().contains(QStringLiteral("Acct = 'a1 '")));
    // A failing statement comes back as text starting with the error words, and the copy stays
    // open as well.
    EXPECT_TRUE(w.ExecSQLstr(cds, QStringLiteral("UPDATE nowhere SET x = 1"))
                    .startsWith(QStringLiteral("Error in ExecSql")));
    EXPECT_TRUE(cds.active());

    // A change the server refuses without an error code stops the statement and stays pending.
    cds.first();
    cds.edit();
    cds.setvalue(QStringLiteral("Note"), QStringLiteral("mine"));
    cds.post();
    // The edit above is now waiting for a row that no longer exists. This counts on first() having
    // stood on job 1; an edit to another row could be applied, and the update would then run.
    exec("DELETE FROM jobs WHERE AutoJobnum = 1");
    const QString refused = w.ExecSQLstr(cds, QStringLiteral("UPDATE jobs SET Note = 'y'"));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Error in ExecSql1 changes not applied")))
        << refused.toStdString();
    // ExecSQLstr deals with the pending change before its own statement. As that fails, the update
    // never runs, so no row holds 'y' and the change is still there.
    EXPECT_EQ(cds.changecount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM jobs WHERE Note = 'y'")), QStringLiteral("0"));
    // Drops the change that cannot be applied, so that it does not get in the way of the next
    // call.
    cds.cancelupdates();

    // Emptying deletes every row on the server, also those the copy never loaded.
    EXPECT_TRUE(w.Empty_table(QStringLiteral("jobs"), cds));
    // The copy held only A1 rows. Had just the loaded rows been deleted, jobs 2, 4 and 6 would
    // still be counted here.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM jobs")), QStringLiteral("0"));
    EXPECT_TRUE(cds.active());
    EXPECT_EQ(cds.recordcount(), 0);
}

TEST_P(QueryWrapperTest, ParametersArePreparedAndBound)
{
    // The order is statement, parameter values, Prepare, then opening. A new value later needs
    // neither setsql nor Prepare, only closing and opening again.
    w.setsql(QStringLiteral("SELECT * FROM jobs WHERE Acct = :acct"));
    w.SetParam(QStringLiteral("acct"), QStringLiteral("A1"));
    EXPECT_TRUE(w.Prepare());
    w.closecds(cds);
    ASSERT_TRUE(w.opencds(cds)) << w.opencdserror.toStdString();
    EXPECT_EQ(cds.recordcount(), 3);
    // Bound as a value, this is one odd account that no row has, hence zero rows. Pasted into the
    // statement it would read Acct = 'A0' OR 'x'='x' and match all six.
    w.SetParam(QStringLiteral("acct"), QStringLiteral("A0' OR 'x'='x"));
    w.closecds(cds);
    ASSERT_TRUE(w.opencds(cds));
    EXPECT_EQ(cds.recordcount(), 0);
    EXPECT_TRUE(w.openedtime.isValid());
    w.closedown();
}

TEST_P(QueryWrapperTest, LogsAreWrittenAtCloseOnlyWithAName)
{
    QTemporaryDir dir;
    w.exename = QStringLiteral("orbilex");
    // With logname still empty the entry is discarded, not kept for later: the file read below has
    // one line, and it is the select.
    w.log(QStringLiteral("dropped"));
    w.closecds(cds);
    EXPECT_TRUE(w.loglist.isEmpty());
    w.logname = dir.filePath(QStringLiteral("jobs.log"));
    w.RunSQLstr(cds, QStringLiteral("SELECT * FROM jobs"));
    w.closecds(cds);
    QStringList lines;
    loadlistfromfile(lines, w.logname);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("orbilex ")));
    // Each line starts with exename and ends with the statement, with other text between, so only
    // the two ends are compared.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" SELECT * FROM jobs")));
    // An error without the lost-connection words gets no retry.
    EXPECT_FALSE(w.RunSQLstr(cds, QStringLiteral("SELECT * FROM nowhere")).isEmpty());
    EXPECT_FALSE(w.opencdserror.isEmpty());
    // Only a lost connection may lead to a reconnect; a missing table would fail the same way on a
    // new connection.
    EXPECT_EQ(w.loglist.filter(QStringLiteral("Reconnected")).size(), 0);
    EXPECT_FALSE(w.goneaway);
}

// The server drops the connection (KILL from an admin session); the next read reconnects.
class QueryWrapperServerTest : public QueryWrapperTest
{
};

TEST_P(QueryWrapperServerTest, KilledConnectionReconnects)
{
    platform::FakeClock clock;
    // Declared after the clock, so that the override ends before the clock it refers to is
    // destroyed.
    platform::ClockOverride over(clock);
    ASSERT_EQ(w.RunSQLstr(cds, QStringLiteral("SELECT * FROM jobs")), QString());
    // Checkindex leaves the column of the descending key in primaryindex, from which the ORDER BY
    // checked further down is built.
    if (GetParam() == tbackend::dbexpress) {
        EXPECT_TRUE(w.Checkindex());
        EXPECT_EQ(w.primaryindex, QStringLiteral("AutoJobnum"));
    }
    ASSERT_TRUE(testdb::killconnection(conn->connectionid()));
    // The caller sees no error, since the wrapper reconnects and runs the select again within this
    // one call. Jobs 3 to 6 match, which makes four rows.
    EXPECT_EQ(w.RunSQLstr(cds, QStringLiteral("SELECT * FROM jobs WHERE AutoJobnum > 2")), QString())
        << w.loglist.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cds.recordcount(), 4);
    EXPECT_EQ(w.loglist.filter(QStringLiteral("Reconnected-")).size(), 1)
        << w.loglist.join(QLatin1Char('\n')).toStdString();
    // The flag stays set after a successful reconnect, so it says that a connection was lost, not
    // that it is down now.
    EXPECT_TRUE(w.goneaway);
    if (GetParam() == tbackend::dbexpress) {
        // The descending primary key orders the rows.
        EXPECT_TRUE(w.currentsql().endsWith(QStringLiteral("ORDER BY jobs.AutoJobnum")));
    }
    // And through an explicit reset.
    ASSERT_TRUE(testdb::killconnection(conn->connectionid()));
    EXPECT_TRUE(w.resetconnection());
    // The last four words of the log line are compared; what stands before them is left out.
    EXPECT_EQ(w.loglist.last().section(QLatin1Char(' '), -4),
              QStringLiteral("reset connection F Reconnected-3"));
}

INSTANTIATE_TEST_SUITE_P(Stacks, QueryWrapperTest,
                         ::testing::Values(tbackend::dbexpress, tbackend::zeos, tbackend::sqlite), stackname);
// SQLite is left out because a file has no server session that could be killed, which is why these
// tests have a suite of their own.
INSTANTIATE_TEST_SUITE_P(Stacks, QueryWrapperServerTest,
                         ::testing::Values(tbackend::dbexpress, tbackend::zeos), stackname);

} // namespace
