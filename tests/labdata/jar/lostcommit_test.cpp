// Lost connections around sending changes: a COMMIT whose answer is lost after the server committed
// (or did not), a copy closed by a recovery that failed, and a storm of killed connections during
// thousands of writes. Every row ends on the server exactly once, and no flush says "stored" for a
// write that was refused.

#include "jarfixture.h"

#include "common/testsupport.h"

#include <QRandomGenerator>
#include <QSqlDatabase>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

class LostCommitTest : public JarFixture
{
protected:
    void SetUp() override
    {
        JarFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        exec("CREATE TABLE withkey (Id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, Name VARCHAR(20), Qty INT)");
        exec("CREATE TABLE nokey (Name VARCHAR(20), Qty INT)");
    }
    void TearDown() override
    {
        tclientdataset::setcommithook(nullptr);
        JarFixture::TearDown();
        // The session's log is shared by the whole program: its reconnects are not the next test's.
        if (jarsession)
            jarsession->loglist.clear();
    }

    // Rows and distinct names of a table, as the server has them (asked on a connection no test kills).
    std::pair<QString, QString> counts(const QString &table)
    {
        QSqlQuery q;
        if (!testdb::server().admin(
                QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT Name) FROM `%1`.%2").arg(dbname, table),
                &q) ||
            !q.next())
            return {QStringLiteral("<error>"), testdb::server().error};
        return {q.value(0).toString(), q.value(1).toString()};
    }

    // Adds rows held in the copy (the flush count keeps them from the server until forceflush).
    void addrows(tmysqljartable *t, const QString &prefix, int count)
    {
        for (int i = 0; i < count; ++i) {
            // The fields are known once the copy is open (a write opens a copy a recovery closed).
            ASSERT_TRUE(t->setupdatemode(false));
            const int name = t->FindFieldnamenumber(QStringLiteral("Name"));
            const int qty = t->FindFieldnamenumber(QStringLiteral("Qty"));
            t->putfield(name, prefix + QString::number(i));
            t->putfield(qty, QString::number(i));
            ASSERT_TRUE(t->writerecord());
        }
    }
};

// The COMMIT is lost after the server committed, or before: either way the rows end on the server once,
// nothing stays pending and the flush says what happened.
TEST_F(LostCommitTest, AmbiguousCommitNeverSendsRowsTwice)
{
    platform::FakeClock clock;
    platform::ClockOverride over(clock);
    for (const char *table : {"withkey", "nokey"}) {
        for (const bool servercommits : {true, false}) {
            SCOPED_TRACE(std::string(table) + (servercommits ? " committed" : " not committed"));
            tmysqljartable *t = opentable(QLatin1String(table), 0, -1);
            t->flushcount = 1000;
            const QString prefix = servercommits ? QStringLiteral("c") : QStringLiteral("n");
            addrows(t, prefix, 5);
            int calls = 0;
            tclientdataset::setcommithook([&](QSqlDatabase &conn, QString &error) {
                ++calls;
                if (calls == 1) {
                    if (servercommits)
                        EXPECT_TRUE(conn.commit());
                    else
                        EXPECT_TRUE(conn.rollback());
                    EXPECT_TRUE(testdb::killconnection(db->activeconnection()->connectionid()));
                    error = QStringLiteral("Lost connection to server during query");
                    return false;
                }
                return conn.commit();
            });
            // The change statements of the killed connection go without a note (Qt's driver logged one).
            EXPECT_TRUE(t->forceflush()) << jarerror->errormess.toStdString();
            tclientdataset::setcommithook(nullptr);
            EXPECT_FALSE(t->UpdatesPending());
            EXPECT_FALSE(t->cds->indoubt());
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Name LIKE '%2%'")
                                 .arg(QLatin1String(table), prefix)),
                      QStringLiteral("5"));
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT Name) FROM %1 WHERE Name LIKE '%2%'")
                                 .arg(QLatin1String(table), prefix)),
                      QStringLiteral("5"));
            // The table takes later writes: no duplicate key from rows sent again.
            addrows(t, prefix + QStringLiteral("later"), 2);
            EXPECT_TRUE(t->forceflush()) << jarerror->errormess.toStdString();
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Name LIKE '%2later%'")
                                 .arg(QLatin1String(table), prefix)),
                      QStringLiteral("2"));
            jarerror->clearerror();
        }
    }
    // Settled markers do not pile up.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM __jarcommits")), QStringLiteral("0"));
}

// A recovery that cannot reconnect closes the copy: writes are refused (and forceflush says so) until
// the server is back, then the copy opens again by itself and takes them.
TEST_F(LostCommitTest, CopyClosedByAFailedRecoveryOpensAgain)
{
    platform::FakeClock clock;
    platform::ClockOverride over(clock);
    tmysqljartable *t = opentable(QStringLiteral("withkey"), 0, -1);
    t->flushcount = 0;
    ASSERT_TRUE(t->runsql(QStringLiteral("SELECT * FROM withkey WHERE Qty >= 0")));
    tdbconnection *c = db->activeconnection();
    const QString socket = c->socketpath;
    db->socketpath = c->socketpath = QStringLiteral("/nonexistent/orbilex.sock");
    ASSERT_TRUE(testdb::killconnection(c->connectionid()));
    t->clearlastsql();
    {
        EXPECT_FALSE(t->runsql(QStringLiteral("SELECT * FROM withkey WHERE Qty >= 1")));
        EXPECT_FALSE(t->setupdatemode(false));
        EXPECT_FALSE(t->writerecord());
        EXPECT_FALSE(t->forceflush()) << "a refused write is reported by the next flush";
    }
    jarerror->clearerror();
    db->socketpath = c->socketpath = socket;
    addrows(t, QStringLiteral("back"), 3);
    EXPECT_TRUE(t->forceflush()) << jarerror->errormess.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM withkey WHERE Name LIKE 'back%'")),
              QStringLiteral("3"));
}

// Kills every connection of the table's database (but the test's own) at random moments.
class killer
{
public:
    killer(const QString &database, std::chrono::milliseconds lasting)
    {
        m_thread = std::thread([this, database, lasting] {
            const QString name = QStringLiteral("killer");
            {
                QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
                admin.setUserName(testdb::username);
                admin.setPassword(testdb::password);
                admin.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + testdb::server().socket);
                if (!admin.open()) {
                    m_failed = true;
                    m_done = true;
                    return;
                }
                QRandomGenerator random(1212);
                const auto end = std::chrono::steady_clock::now() + lasting;
                while (std::chrono::steady_clock::now() < end && !m_stop) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(100, 1000)));
                    QSqlQuery q(admin);
                    q.prepare(
                        QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = ? AND ID <> "
                                       "CONNECTION_ID() AND ID <> ?"));
                    q.bindValue(0, database);
                    q.bindValue(1, m_spare.load());
                    if (!q.exec())
                        continue;
                    while (q.next()) {
                        QSqlQuery kill(admin);
                        if (kill.exec(QStringLiteral("KILL ") + q.value(0).toString()))
                            ++m_kills;
                    }
                }
                admin.close();
            }
            QSqlDatabase::removeDatabase(name);
            m_done = true;
        });
    }
    ~killer() { stop(); }
    void spare(qint64 id) { m_spare = id; }
    bool done() const { return m_done; }
    bool failed() const { return m_failed; }
    int kills() const { return m_kills; }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_done{false}, m_failed{false};
    std::atomic<qint64> m_spare{-1};
    std::atomic<int> m_kills{0};
};

TEST_F(LostCommitTest, ConnectionStormLosesNoRowAndDoublesNone)
{
    platform::FakeClock clock;
    platform::ClockOverride over(clock);
    tmysqljartable *t = opentable(QStringLiteral("nokey"), 0, -1);
    t->flushcount = 25;
    const int name = t->FindFieldnamenumber(QStringLiteral("Name"));
    const int qty = t->FindFieldnamenumber(QStringLiteral("Qty"));
    // Qt notes the statements of a killed connection; how often depends on where the kills land.
    testsupport::ExpectLog note(QStringLiteral("unable to free statement handle"));
    note.m_seen = true;
    // The writes go on until the storm has landed its kills, however fast the machine writes; the
    // storm's own limit only ends a run whose kills never land.
    constexpr int mustland = 5;
    killer storm(dbname, std::chrono::milliseconds(120000));
    int written = 0;
    int refused = 0;
    int flushes = 0;
    while (!storm.done() && storm.kills() < mustland) {
        // A write is either held or stored (then it is never written again), or refused (then again).
        bool taken = false;
        for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
            if (t->setupdatemode(false)) {
                t->putfield(name, QStringLiteral("row%1").arg(written));
                t->putfield(qty, QString::number(written));
                // Held in the copy when the flush after it failed: it goes with the next one.
                taken = t->writerecord() ||
                        (t->cds && t->cds->active() &&
                         t->cds->locate(QStringLiteral("Name"), {QStringLiteral("row%1").arg(written)}, false,
                                        false));
            }
            refused += taken ? 0 : 1;
        }
        ASSERT_TRUE(taken) << "row " << written << " refused 20 times: " << jarerror->errormess.toStdString();
        ++written;
        if (written % 200 == 0) {
            // A statement between the writes, as the program runs them; it may fail in the storm.
            t->clearlastsql();
            t->runsql(QStringLiteral("SELECT * FROM nokey WHERE Qty < 0"));
            if (t->forceflush())
                ++flushes;
        }
    }
    storm.stop();
    ASSERT_FALSE(storm.failed()) << "the killing connection did not open";
    EXPECT_GE(storm.kills(), mustland) << "the storm ended before its kills landed";
    bool flushed = false;
    for (int i = 0; i < 5 && !flushed; ++i)
        flushed = t->forceflush();
    ASSERT_TRUE(flushed) << jarerror->errormess.toStdString();
    EXPECT_EQ(counts(QStringLiteral("nokey")),
              std::make_pair(QString::number(written), QString::number(written)))
        << written << " written, " << refused << " refusals, " << flushes << " flushes";
    // Statements prepared on a killed connection go here, while their note is expected.
    t->close();
}

} // namespace
