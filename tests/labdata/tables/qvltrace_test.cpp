// The trace table on MariaDB (both stacks) and SQLite: a real job's trace stored and read back byte for
// byte, amending, finds among loaded rows, loads by number, date and key lists through a look-up table,
// failures reported, and a killed connection during a list load.

#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldataset.h"
#include "labdata/tables/qvltrace.h"

#include "common/testsupport.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

enum class tbackend { dbexpress, zeos, sqlite };

std::string backendname(const ::testing::TestParamInfo<tbackend> &p)
{
    return p.param == tbackend::dbexpress ? "MariaDbDbExpress"
           : p.param == tbackend::zeos    ? "MariaDbZeos"
                                          : "Sqlite";
}

QByteArray filebytes(const QString &relative)
{
    QFile f(testsupport::dataPath(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TraceTableTest : public ::testing::TestWithParam<tbackend>
{
protected:
    void SetUp() override
    {
        jarerror->clearerror();
        if (server()) {
            REQUIRE_MARIADB();
            conn = testdb::newconnection(false,
                                         GetParam() == tbackend::zeos ? tdbstack::zeos : tdbstack::dbexpress);
        } else {
            ASSERT_TRUE(folder.isValid());
            conn = std::make_unique<tdbconnection>(tdbstack::zeos, tdbdriver::sqlite);
            conn->databasename = folder.filePath(QStringLiteral("lab.db"));
        }
        ASSERT_TRUE(conn->connect()) << conn->lasterror().toStdString();
        exec(server()
                 ? "CREATE TABLE trace (OrderId VARCHAR(42) NOT NULL PRIMARY KEY, Jobnum INT NOT NULL "
                   "DEFAULT 0, Updated VARCHAR(14) NOT NULL DEFAULT '', Tracedata MEDIUMTEXT) CHARACTER SET "
                   "latin1"
                 : "CREATE TABLE trace (OrderId VARCHAR(42) NOT NULL PRIMARY KEY COLLATE PADSPACE, Jobnum "
                   "INT NOT NULL DEFAULT 0, Updated VARCHAR(14) NOT NULL DEFAULT '', Tracedata TEXT)");
        query = std::make_unique<tsourcedataset>(conn.get());
        if (GetParam() == tbackend::dbexpress) {
            w.ASQL = query.get();
        } else {
            w.AZeos = query.get();
        }
        cds.source = query.get();
        ASSERT_EQ(w.RunSQLstr(cds, QStringLiteral("Select * from trace where 1>1")), QString());
        t.setclientdataset(&cds, &w);
        t.lookupdatabase = [this] { return lookupdb(); };
    }

    void TearDown() override
    {
        jardb.reset();
        jarerror->clearerror();
    }

    bool server() const { return GetParam() != tbackend::sqlite; }
    void exec(const char *sql) { testdb::exec(*conn, sql); }
    QString scalar(const QString &sql) { return testdb::scalar(*conn, sql); }
    QString log() const { return t.loglist.join(QLatin1Char('\n')); }

    // The laboratory database as the shared lab tables reach it: a second connection to the same database.
    tMysqlJardatabase *lookupdb()
    {
        if (!jardb) {
            jardb = std::make_unique<tMysqlJardatabase>(conn->databasename);
            if (server()) {
                jardb->socketpath = testdb::server().socket;
                EXPECT_TRUE(jardb->opendatabase(conn->databasename, testdb::username, testdb::password,
                                                QStringLiteral("localhost"), QString(), 3306))
                    << jardb->lasterror.toStdString();
            } else {
                jardb->UsingZeos = true;
                jardb->zeosprotocol = QStringLiteral("sqlite");
                EXPECT_TRUE(
                    jardb->opendatabase(conn->databasename, QString(), QString(), QString(), QString(), 0))
                    << jardb->lasterror.toStdString();
            }
        }
        return jardb.get();
    }

    // Rows straight into the server table: order id, job number, date written.
    void addrows(const std::vector<std::tuple<const char *, int, const char *>> &rows)
    {
        for (const auto &[id, job, updated] : rows) {
            QSqlQuery q(conn->database());
            q.prepare(QStringLiteral("INSERT INTO trace VALUES (?, ?, ?, ?)"));
            q.addBindValue(QString::fromLatin1(id));
            q.addBindValue(job);
            q.addBindValue(QString::fromLatin1(updated));
            q.addBindValue(QStringLiteral("T-") + QString::fromLatin1(id));
            ASSERT_TRUE(q.exec()) << id;
        }
    }

    QStringList loadedids()
    {
        QStringList ids;
        if (!cds.active()) {
            return {QStringLiteral("<closed>")};
        }
        for (cds.first(); !cds.eof(); cds.next()) {
            ids << cds.text(QStringLiteral("OrderId"));
        }
        ids.sort();
        return ids;
    }

    int lookuptablesleft()
    {
        QStringList names;
        lookupdb()->gettablenamelist(names);
        return int(names
                       .filter(QRegularExpression(QStringLiteral("^__TMP"),
                                                  QRegularExpression::CaseInsensitiveOption))
                       .size());
    }

    QTemporaryDir folder;
    std::unique_ptr<tdbconnection> conn;
    std::unique_ptr<tsourcedataset> query;
    QVLDatasetdefn w;
    tclientdataset cds;
    std::unique_ptr<tMysqlJardatabase> jardb;
    TDBTrace t;
};

// A real-size two-eye job (1000 points per eye, packed binary and ASCII) goes in as standard Base64 and
// comes back byte for byte; amending replaces the trace and date and keeps the stored job number.
TEST_P(TraceTableTest, RealJobTraceRoundTripsByteForByte)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 3, 7), QTime(9, 41)));
    platform::ClockOverride over(clock);
    const QByteArray binary = filebytes(QStringLiteral("tracedata/realjob1000bin.oma"));
    const QByteArray ascii = filebytes(QStringLiteral("tracedata/realjob1000.oma"));
    ASSERT_GT(binary.size(), 2000);
    ASSERT_GT(ascii.size(), 10000);
    ASSERT_EQ(binary.count("TRCFMT=3;1000"), 2);

    tomafileobj job;
    job.takefilebytes(binary);
    const QString id = QStringLiteral("ACC1      240307094100");
    EXPECT_EQ(t.writetrace(false, id, 201000, job), QString()) << log().toStdString();
    // Stored as the standard alphabet, padded, no line breaks: what any Base64 decoder reads.
    const QString stored = scalar(QStringLiteral("SELECT Tracedata FROM trace"));
    EXPECT_EQ(stored, QString::fromLatin1(binary.toBase64()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Updated FROM trace")), QStringLiteral("2403070941"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Jobnum FROM trace")), QStringLiteral("201000"));

    auto readback = [&](const QString &orderid) {
        tomafileobj back;
        back.omastrasbase64 = t.gettrace(orderid).toLatin1();
        back.decodebase64();
        return back.filebytes();
    };
    EXPECT_EQ(readback(id), binary);
    EXPECT_TRUE(t.pp);
    // The id is trimmed for the read.
    EXPECT_EQ(readback(QStringLiteral("  ") + id + QStringLiteral(" ")), binary);

    clock.setNow(QDateTime(QDate(2024, 3, 8), QTime(14, 5)));
    tomafileobj other;
    other.takefilebytes(ascii);
    EXPECT_EQ(t.writetrace(true, id, 555, other), QString()) << log().toStdString();
    EXPECT_EQ(readback(id), ascii);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM trace")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Jobnum FROM trace")), QStringLiteral("201000"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Updated FROM trace")), QStringLiteral("2403081405"));

    // Amending an order without a row adds one with the given job number.
    EXPECT_EQ(t.writetrace(true, QStringLiteral("ACC2"), 777, job), QString()) << log().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Jobnum FROM trace WHERE OrderId = 'ACC2'")),
              QStringLiteral("777"));
    EXPECT_EQ(readback(QStringLiteral("ACC2")), binary);
}

TEST_P(TraceTableTest, MissingOrdersAndFailuresAreReported)
{
    addrows({{"AB1", 1, "240101"}});
    EXPECT_EQ(t.gettrace(QStringLiteral("none")), QString());
    EXPECT_EQ(t.pperr, 6);
    EXPECT_EQ(t.gettrace(QStringLiteral("AB1")), QStringLiteral("T-AB1"));
    EXPECT_TRUE(t.pp);
    // The server finds the row in another case; its id is not the key, so nothing is given.
    EXPECT_EQ(t.gettrace(QStringLiteral("ab1")), QString());
    EXPECT_EQ(t.pperr, 6);

    // An order id holding quotes is a value, never SQL.
    const QString odd = QStringLiteral("O\"Br'ien\\\" OR \"1\"=\"1");
    EXPECT_EQ(t.gettrace(odd), QString());
    EXPECT_EQ(t.pperr, 6) << log().toStdString();
    tomafileobj job;
    job.takefilebytes("REQ=FIL\r\nJOB=1\r\n");
    EXPECT_EQ(t.writetrace(true, odd, 9, job), QString()) << log().toStdString();
    EXPECT_EQ(t.gettrace(odd), QString::fromLatin1(QByteArray("REQ=FIL\r\nJOB=1\r\n").toBase64()));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM trace")), QStringLiteral("2"));

    // A second row for an order the server already holds is refused, and the refusal is the report.
    t.gettrace(QStringLiteral("none"));
    const QString report = t.writetrace(false, QStringLiteral("AB1"), 2, job);
    EXPECT_TRUE(report.startsWith(QStringLiteral("Error T "))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral(" writetrace")));
    EXPECT_EQ(t.pperr, 11);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Tracedata FROM trace WHERE OrderId = 'AB1'")),
              QStringLiteral("T-AB1"));

    // No order id: nothing stored, and said so.
    EXPECT_FALSE(t.writetrace(false, QStringLiteral("  "), 3, job).isEmpty());
    EXPECT_EQ(t.pperr, 4);

    // A query that cannot open.
    exec("DROP TABLE trace");
    EXPECT_EQ(t.gettrace(QStringLiteral("AB1")), QString());
    EXPECT_EQ(t.pperr, 3);
    EXPECT_TRUE(t.loglist.last().startsWith(QStringLiteral("Error K ")));
    EXPECT_TRUE(t.loglist.last().endsWith(QStringLiteral(" gettrace")));
    const QString amend = t.writetrace(true, QStringLiteral("AB1"), 1, job);
    EXPECT_TRUE(amend.startsWith(QStringLiteral("Error K "))) << amend.toStdString();
    EXPECT_TRUE(amend.endsWith(QStringLiteral(" writetrace")));
    EXPECT_EQ(t.readtraces(0, 10, 0), -1);
    EXPECT_TRUE(t.loglist.last().endsWith(QStringLiteral(" read_traces"))) << log().toStdString();

    TDBTrace unwired;
    EXPECT_EQ(unwired.gettrace(QStringLiteral("AB1")), QString());
    EXPECT_EQ(unwired.pperr, 10);
    EXPECT_EQ(unwired.numberofrecords(), -1);
    EXPECT_FALSE(unwired.writetrace(false, QStringLiteral("AB1"), 1, job).isEmpty());
}

// updatetrace writes only what changed; cleartrace deletes on the server.
TEST_P(TraceTableTest, UpdateAndClearTrace)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 5, 2), QTime(8, 0)));
    platform::ClockOverride over(clock);
    addrows({{"K1", 10, "2401010101"}, {"K2", 20, "2401010101"}});
    ASSERT_GE(t.readtraces(0, 100, 0), 2);
    t.refreshonfind = true;

    t.updatetrace(QStringLiteral("K1"), 10, QStringLiteral("T-K1"));
    EXPECT_TRUE(t.pp);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Updated FROM trace WHERE OrderId = 'K1'")),
              QStringLiteral("2401010101"));

    t.updatetrace(QStringLiteral("K1"), 11, QStringLiteral("T-K1"));
    EXPECT_TRUE(t.pp) << log().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Jobnum FROM trace WHERE OrderId = 'K1'")), QStringLiteral("11"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Updated FROM trace WHERE OrderId = 'K1'")),
              QStringLiteral("240502"));

    t.updatetrace(QStringLiteral("K3"), 30, QStringLiteral("new"));
    EXPECT_TRUE(t.pp) << log().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Tracedata FROM trace WHERE OrderId = 'K3'")),
              QStringLiteral("new"));

    t.cleartrace(QStringLiteral(" K2 "));
    EXPECT_TRUE(t.pp) << log().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM trace WHERE OrderId = 'K2'")), QStringLiteral("0"));
    t.cleartrace(QStringLiteral("K2"));
    EXPECT_EQ(t.pperr, 6);
}

// Held changes: the Zeos stack writes whatever flushcount says, the dbExpress stack waits for more
// pending changes than flushcount; done writes what is left; emptying clears the server table.
TEST_P(TraceTableTest, FlushCountDoneAndEmptyTable)
{
    ASSERT_EQ(t.readtraces(0, 100, 0), 0);
    t.flushcount = 100;
    t.updatetrace(QStringLiteral("F1"), 1, QStringLiteral("x"));
    EXPECT_TRUE(t.pp) << log().toStdString();
    t.flush();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM trace")),
              GetParam() == tbackend::dbexpress ? QStringLiteral("0") : QStringLiteral("1"));
    t.done();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM trace")), QStringLiteral("1"));
    EXPECT_EQ(t.cds, nullptr);

    t.setclientdataset(&cds, &w);
    addrows({{"F2", 2, "240101"}});
    ASSERT_EQ(t.readtraces(0, 100, 0), 2);
    t.Emptytable();
    EXPECT_TRUE(t.pp) << log().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM trace")), QStringLiteral("0"));
}

// Among the loaded rows the search starts at the first row beginning with the key and reads past rows
// that only share its start.
TEST_P(TraceTableTest, ReadTraceDataAndCursorMoves)
{
    addrows({{"A10", 1, "2401010000"},
             {"A11", 2, "2401010000"},
             {"A1", 3, "2401010000"},
             {"B7", 4, "2401010000"}});
    cds.retainserverorder = true;
    ASSERT_EQ(t.readtraces(0, 100, 0), 4);
    EXPECT_EQ(t.readtracedata(QStringLiteral("A1")), QStringLiteral("T-A1"));
    EXPECT_EQ(t.readtracedata(QStringLiteral("A2")), QString());
    EXPECT_EQ(t.readtracedata(QStringLiteral("a11")), QString());
    EXPECT_EQ(t.readtracedata(QStringLiteral("B7")), QStringLiteral("T-B7"));

    t.cleardbtrace();
    t.firstrecord();
    t.simplereadrecord();
    EXPECT_EQ(t.tracerec.OrderId, QStringLiteral("A10"));
    EXPECT_EQ(t.tracerec.Tracedata, QString());
    t.lastrecord();
    t.readrecord();
    EXPECT_EQ(t.tracerec.Jobnum, 4);
    t.nextrecord();
    EXPECT_EQ(t.pperr, 7);
    t.readrecord();
    EXPECT_EQ(t.tracerec.OrderId, QStringLiteral("A10"));
    t.prevrecord();
    EXPECT_EQ(t.pperr, 8);
    t.readrecord();
    EXPECT_EQ(t.tracerec.OrderId, QStringLiteral("B7"));
    t.findrecord(QString());
    EXPECT_TRUE(t.pp);

    for (int i = 0; i < 600; ++i) {
        t.log(QString::number(i));
    }
    EXPECT_EQ(t.loglist.size(), 500);
    EXPECT_EQ(t.loglist.first(), QStringLiteral("100"));
}

TEST_P(TraceTableTest, LoadsByNumberAndDate)
{
    addrows({{"D1", 5, "2401150930"},
             {"D2", 6, "240115"},
             {"D3", 7, "2401160000"},
             {"D4", 8, "2401141200"},
             {"D5", 9, "24011509"}});
    EXPECT_EQ(t.readtraces(6, 8, 0), 3);
    EXPECT_EQ(t.readtraces(6, 8, 2), 2);
    cds.first();
    EXPECT_EQ(cds.text(QStringLiteral("OrderId")), QStringLiteral("D2"));

    struct tcase {
        const char *date;
        int limit;
        qint64 start;
        QStringList ids;
        const char *sql;
    };
    const tcase cases[] = {
        // A 6-character date is padded to 10 and "0000" follows: "240115" alone sorts before it.
        {"240115", 0, 0, {"D1", "D3", "D5"}, "select * from trace where `Updated` >= \"24011500000000\""},
        // A 10-character stamp is used as it is: rows written in that very minute sort before it.
        {"2401150930", 0, 0, {"D3"}, "select * from trace where `Updated` >= \"24011509300000\""},
        {"24011509301234",
         0,
         6,
         {"D3"},
         "select * from trace where `Updated` >= \"24011509300000\" AND `Jobnum` > 6"},
        {"240115", 1, 0, {"D1"}, "select * from trace where `Updated` >= \"24011500000000\" LIMIT 1"},
        // The caller's text is a value: a quote sorts below the digits, so every row follows it.
        {"2401\" OR \"1",
         0,
         0,
         {"D1", "D2", "D3", "D4", "D5"},
         "select * from trace where `Updated` >= \"2401\\\" OR \\\"0000\""},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.date);
        QString sql;
        const int n = t.readtracessince(QString::fromLatin1(c.date), c.limit, c.start, sql);
        EXPECT_EQ(sql, QString::fromLatin1(c.sql));
        EXPECT_TRUE(t.pp) << log().toStdString();
        if (c.ids.isEmpty()) {
            EXPECT_EQ(n, 0);
        } else if (c.limit > 0) {
            EXPECT_EQ(n, c.limit);
        } else {
            EXPECT_EQ(loadedids(), c.ids);
        }
    }
}

// Lists of keys reach the server through a look-up table that is dropped after the load.
TEST_P(TraceTableTest, ListLoadsGoThroughALookUpTable)
{
    const QString odd = QStringLiteral("O\"Br'ien\\");
    addrows({{"L1", 100, "2401010000"},
             {"L2", 200, "2401010000"},
             {"O\"Br'ien\\", 300, "2401010000"},
             {"L4", 400, "2401010000"}});
    EXPECT_TRUE(t.readtraceorderidsfromalist({QStringLiteral("L1"), odd, QStringLiteral("none")},
                                             QStringLiteral("u.1")))
        << log().toStdString();
    EXPECT_EQ(loadedids(), (QStringList{QStringLiteral("L1"), odd}));
    EXPECT_TRUE(t.loglist.filter(QStringLiteral(" JOIN __TMP")).size() == 1) << log().toStdString();
    EXPECT_EQ(lookuptablesleft(), 0);
    // The loaded rows are the table's own: a find and an update work on them.
    t.refreshonfind = true;
    t.updatetrace(QStringLiteral("L1"), 101, QStringLiteral("T-L1"));
    EXPECT_TRUE(t.pp) << log().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Jobnum FROM trace WHERE OrderId = 'L1'")), QStringLiteral("101"));

    EXPECT_TRUE(t.readtracesromalist({QStringLiteral("200"), QStringLiteral("400"), QStringLiteral("999")},
                                     QStringLiteral("u")));
    EXPECT_EQ(loadedids(), (QStringList{QStringLiteral("L2"), QStringLiteral("L4")}));
    EXPECT_EQ(lookuptablesleft(), 0);

    // A ready list of quoted ids is split into its keys rather than pasted into SQL.
    EXPECT_TRUE(t.readtraceorderidsfromastr(QStringLiteral("\"L2\",\"O\\\"Br\\'ien\\\\\", 'L4'"),
                                            QStringLiteral("u")))
        << log().toStdString();
    EXPECT_EQ(loadedids(), (QStringList{QStringLiteral("L2"), QStringLiteral("L4"), odd}));
    EXPECT_TRUE(t.readtraceorderidsfromastr(QStringLiteral("\"x\") OR (1=1"), QStringLiteral("u")));
    EXPECT_EQ(loadedids(), QStringList());

    // Empty lists load nothing (not the rows of a key "1" or a job number 0).
    addrows({{"1", 0, "2401010000"}});
    EXPECT_TRUE(t.readtraceorderidsfromalist({}, QStringLiteral("u")));
    EXPECT_EQ(t.numberofrecords(), 0);
    EXPECT_TRUE(t.readtracesromalist({}, QStringLiteral("u")));
    EXPECT_EQ(t.numberofrecords(), 0);
    EXPECT_TRUE(t.readtraceorderidsfromastr(QString(), QStringLiteral("u")));
    EXPECT_EQ(t.numberofrecords(), 0);

    EXPECT_FALSE(t.readtraceorderidsfromastr(QStringLiteral("\"L1"), QStringLiteral("u")));
    EXPECT_EQ(t.pperr, 3);

    // Without the lab tables' database the load fails with a report.
    t.lookupdatabase = nullptr;
    EXPECT_FALSE(t.readtraceorderidsfromalist({QStringLiteral("L1")}, QStringLiteral("u")));
    EXPECT_EQ(t.pperr, 3);
    EXPECT_EQ(t.loglist.last(), QStringLiteral("Error K No look-up database read_trace_from orderid list"));
    EXPECT_EQ(t.numberofrecords(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, TraceTableTest,
                         ::testing::Values(tbackend::dbexpress, tbackend::zeos, tbackend::sqlite),
                         backendname);

class TraceTableServerTest : public TraceTableTest
{
};

// A list load after the server dropped the table's connection reconnects through the query wrapper.
TEST_P(TraceTableServerTest, ListLoadRecoversFromAKilledConnection)
{
    platform::FakeClock clock;
    platform::ClockOverride over(clock);
    addrows({{"R1", 1, "2401010000"}, {"R2", 2, "2401010000"}});
    ASSERT_TRUE(testdb::killconnection(conn->connectionid()));
    EXPECT_TRUE(t.readtraceorderidsfromalist({QStringLiteral("R2")}, QStringLiteral("u")))
        << log().toStdString();
    EXPECT_EQ(loadedids(), QStringList{QStringLiteral("R2")});
    EXPECT_EQ(w.loglist.filter(QStringLiteral("Reconnected-")).size(), 1)
        << w.loglist.join(QLatin1Char('\n')).toStdString();
    // Reading and writing go on over the new connection.
    EXPECT_EQ(t.gettrace(QStringLiteral("R1")), QStringLiteral("T-R1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, TraceTableServerTest,
                         ::testing::Values(tbackend::dbexpress, tbackend::zeos), backendname);

TEST(TraceOrderString, SplitsQuotedAndBareEntries)
{
    struct tcase {
        QString text;
        bool ok;
        QStringList entries;
    };
    const tcase cases[] = {
        {QString(), true, {}},
        {QStringLiteral("\"A\",\"B\""), true, {QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral(" 'A' , B ,\"C D\""),
         true,
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C D")}},
        {QStringLiteral("\"a,b\",\"O\\\"B\\\\\""), true, {QStringLiteral("a,b"), QStringLiteral("O\"B\\")}},
        {QStringLiteral("'it''s'"), true, {QStringLiteral("it's")}},
        {QStringLiteral("\"A\",\"B"), false, {}},
        {QStringLiteral("\"  \""), true, {QStringLiteral("  ")}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList entries;
        EXPECT_EQ(TDBTrace::splitorderstr(c.text, entries), c.ok);
        EXPECT_EQ(entries, c.entries);
    }
}

} // namespace
