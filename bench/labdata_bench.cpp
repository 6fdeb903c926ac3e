// The laboratory database layer at real size: 10,000 changed rows applied to MariaDB in one
// transaction, beside the `mariadb` client applying the same changes; locate and nearest-key searches on a
// 100,000-row client dataset; 100,000 keys loaded into a temporary look-up table. MariaDB runs privately in a
// temporary folder for the run.

#include "../tests/labdata/jar/mariadbserver.h"

#include "foundation/folders.h"
#include "labdata/jar/clientdataset.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqltemptable.h"
#include "platform/specialfolders.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cstdio>
#include <ctime>

namespace
{

// One server is shared by the whole run and started on the first call. Callers must look at ok
// before using it, because a failed start is only printed here.
testdb::tserver &server()
{
    static testdb::tserver s;
    static bool started = false;
    if (!started) {
        // Set before the start, so a server that fails is not started again by each later call.
        started = true;
        s.start();
        if (!s.ok) {
            std::fprintf(stderr, "MariaDB: %s\n", qPrintable(s.error));
        }
    }
    return s;
}

// Dropping first gives each call an empty database, whatever an earlier call left under that name.
// The name goes into the statement as it stands, so it must not contain a backtick.
QString freshdatabase(const QString &name)
{
    server().admin(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    server().admin(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1").arg(name));
    return name;
}

// The fields are filled before connect(). The caller owns the connection and must keep it alive
// longer than any dataset that was given its pointer.
std::unique_ptr<tdbconnection> connectto(const QString &database)
{
    auto c = std::make_unique<tdbconnection>(tdbstack::dbexpress, tdbdriver::mysql);
    c->databasename = database;
    c->username = testdb::username;
    c->password = testdb::password;
    c->socketpath = server().socket;
    c->connect();
    return c;
}

// Makes distinct codes: 7 shares no factor with 1000003, so no two numbers below 1000003 collide.
// The benchmarks stay below 100,000, where the modulus never takes effect: 1 gives JOB0000007 and
// 99,999 gives JOB0699993.
QString code(int i)
{
    return QStringLiteral("JOB%1").arg(i * 7 % 1000003, 7, 10, QLatin1Char('0'));
}

// Server commands so far, by every client (the admin session's own reading included).
qint64 servercommands()
{
    QSqlQuery q;
    // The status row is a name and a value, so the count is in column 1. A failed reading gives
    // -1.
    return server().admin(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Queries'"), &q) && q.next()
               ? q.value(1).toLongLong()
               : -1;
}

// CPU time of this thread, in seconds.
double threadcpu()
{
    // A thread blocked on the server uses no CPU time, so this clock shows the client side's own
    // work apart from the waiting.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall time of the `mariadb` client running a script on the database, in seconds (-1 on failure).
double clienttime(const QString &database, const QByteArray &script)
{
    QTemporaryFile file;
    // The flush matters because another process reads the file by name; bytes still in this
    // object's buffer would be missing from the script.
    if (!file.open() || file.write(script) != script.size() || !file.flush()) {
        return -1;
    }
    QProcess p;
    p.setStandardInputFile(file.fileName());
    QElapsedTimer timer;
    // Started before the process, so launching the client and connecting are part of the time.
    timer.start();
    p.start(QStringLiteral("mariadb"),
            {QStringLiteral("--socket=") + server().socket, QStringLiteral("--user=root"), database});
    // Waits two minutes at most. The exit code means something only after a normal exit, so the
    // exit status is tested first.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "mariadb: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// 10,000 changed rows applied in one transaction (wall time: the server's answers are waited for). In
// the same round, on the same rows: the `mariadb` client's bulk load of the same changes (one
// multi-row statement), the client sending them row by row, and Qt's driver running one prepared
// statement per row.
void BM_ApplyTenThousandChanges(benchmark::State &state)
{
    if (!server().ok) {
        state.SkipWithError("no MariaDB");
        return;
    }
    const QString name = freshdatabase(QStringLiteral("bench_apply"));
    auto c = connectto(name);
    QSqlQuery q(c->database());
    q.exec(
        QStringLiteral("CREATE TABLE jobs (AutoJobnum INT NOT NULL PRIMARY KEY, Acct VARCHAR(10), "
                       "Status VARCHAR(20), Qty INT, Note VARCHAR(100)) ENGINE=InnoDB CHARACTER SET latin1"));
    // One transaction for the 10,000 inserts avoids a commit for each row. None of this
    // preparation is in the reported time.
    c->database().transaction();
    q.prepare(QStringLiteral("INSERT INTO jobs VALUES (?, ?, 'OPEN', 1, 'note')"));
    for (int i = 0; i < 10000; ++i) {
        q.bindValue(0, i + 1);
        q.bindValue(1, QStringLiteral("A%1").arg(i % 50));
        q.exec();
    }
    c->database().commit();
    // Declared after the connection it points to, so it is destroyed before it.
    tsourcedataset src(c.get());
    src.setsql(QStringLiteral("SELECT * FROM jobs"));
    // Goes up before each of the four ways of writing, so no writer meets its own values already
    // in the table. The first iteration writes 1 through the dataset, 2 in bulk, 3 row by row and
    // 4 prepared; the fifth ends at 20.
    int round = 0;
    double applied = 0, cpu = 0, bulk = 0, rowbyrow = 0, qtdriver = 0;
    qint64 commands = 0;
    auto status = [&](int r) { return QStringLiteral("DONE%1").arg(r); };
    for (auto _ : state) {
        // A new copy in each iteration reads the rows as the previous round's last writer left
        // them.
        tclientdataset cds;
        cds.source = &src;
        cds.open();
        ++round;
        // Only the local copy changes here, before the clock starts. Columns 2 and 3 are Status
        // and Qty, in the order of the CREATE TABLE that SELECT * follows.
        for (cds.first(); !cds.eof(); cds.next()) {
            cds.edit();
            cds.setvalue(2, status(round));
            cds.setvalue(3, round);
            cds.post();
        }
        // Taken outside the timed stretch, as is the second reading, so asking the server for its
        // count does not lengthen the result.
        const qint64 before = servercommands();
        QElapsedTimer timer;
        timer.start();
        const double cpustart = threadcpu();
        const int failures = cds.applyupdates(-1);
        cpu += threadcpu() - cpustart;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // The second reading counts itself, hence the 1 taken off: 500 before and 10,503 after
        // mean 10,002 commands for the update.
        commands += servercommands() - before - 1;
        if (failures != 0) {
            state.SkipWithError(qPrintable(cds.lasterror()));
            break;
        }
        // Only this stretch is handed over as the iteration's time; the edits above and the
        // comparisons below are left out of it.
        state.SetIterationTime(seconds);
        applied += seconds;

        // The anchors write the next round's values, so each of them changes every row as well.
        ++round;
        // Rows 1 to 10,000 exist already, so each inserted row meets its primary key and turns
        // into an update of Status and Qty. Acct and Note keep their values.
        QByteArray script = "START TRANSACTION;\nINSERT INTO jobs (AutoJobnum, Status, Qty) VALUES ";
        for (int i = 1; i <= 10000; ++i) {
            script += (i > 1 ? "," : "") +
                      QStringLiteral("(%1,'%2',%3)").arg(i).arg(status(round)).arg(round).toLatin1();
        }
        script += "\nON DUPLICATE KEY UPDATE Status = VALUES(Status), Qty = VALUES(Qty);\nCOMMIT;\n";
        bulk += clienttime(name, script);
        ++round;
        script = "START TRANSACTION;\n";
        for (int i = 1; i <= 10000; ++i) {
            // With round 3 the first line sets Status = 'DONE3' and Qty = 3 where AutoJobnum = 1.
            script += QStringLiteral("UPDATE jobs SET Status = '%1', Qty = %2 WHERE AutoJobnum = %3;\n")
                          .arg(status(round))
                          .arg(round)
                          .arg(i)
                          .toLatin1();
        }
        script += "COMMIT;\n";
        rowbyrow += clienttime(name, script);
        ++round;
        // Runs from opening the transaction to the end of the commit, with the prepare included.
        timer.restart();
        c->database().transaction();
        QSqlQuery update(c->database());
        update.prepare(QStringLiteral("UPDATE jobs SET Status = ?, Qty = ? WHERE AutoJobnum = ?"));
        for (int i = 1; i <= 10000; ++i) {
            update.bindValue(0, status(round));
            update.bindValue(1, round);
            update.bindValue(2, i);
            update.exec();
        }
        c->database().commit();
        qtdriver += double(timer.nsecsElapsed()) / 1e9;
    }
    // At least 1, so the averages below never divide by zero.
    const double n = double(std::max(1, int(state.iterations())));
    state.counters["rows"] = 10000;
    state.counters["applycpu_ms"] = cpu / n * 1000;
    // Averaged over rounds and then rows: 1 means a command for each row, and a smaller figure
    // means that commands carried several rows.
    state.counters["commands/row"] = double(commands) / n / 10000;
    state.counters["clientbulk_ms"] = bulk / n * 1000;
    state.counters["clientrows_ms"] = rowbyrow / n * 1000;
    state.counters["qtprepared_ms"] = qtdriver / n * 1000;
    // Total time of the dataset over total time of the bulk load; 2 means the dataset took twice
    // as long.
    state.counters["x_clientbulk"] = bulk > 0 ? applied / bulk : 0;
}
// UseManualTime makes the report use the value given to SetIterationTime. The five iterations work
// on one table, filled once before the loop.
BENCHMARK(BM_ApplyTenThousandChanges)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// 100,000 rows in SQLite memory, loaded into the copy once.
tclientdataset &bigcopy()
{
    // The three statics refer to one another in this order and are destroyed in reverse at exit.
    // An in-memory SQLite database lasts only as long as its connection, so the connection has to
    // stay open while the source may be read.
    static tdbconnection c(tdbstack::zeos, tdbdriver::sqlite);
    static tsourcedataset src(&c);
    static tclientdataset cds;
    // An active copy is already loaded, so the second benchmark to ask gets the same rows without
    // the set-up.
    if (!cds.active()) {
        c.databasename = QStringLiteral(":memory:");
        c.connect();
        QSqlQuery q(c.database());
        q.exec(
            QStringLiteral("CREATE TABLE orders (Id INTEGER PRIMARY KEY, Code VARCHAR(20), Acct VARCHAR(10), "
                           "Ref VARCHAR(30), Amount INTEGER)"));
        c.database().transaction();
        q.prepare(QStringLiteral("INSERT INTO orders VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < 100000; ++i) {
            q.bindValue(0, i + 1);
            q.bindValue(1, code(i));
            q.bindValue(2, QStringLiteral("ACC%1").arg(i % 997));
            q.bindValue(3, QStringLiteral("REF%1").arg(i));
            q.bindValue(4, i % 5000);
            q.exec();
        }
        c.database().commit();
        src.setsql(QStringLiteral("SELECT * FROM orders"));
        cds.source = &src;
        cds.open();
        // The order that the nearest-key search works on; its two values are given in this
        // sequence.
        cds.setindexfieldnames(QStringLiteral("Acct;Amount"));
    }
    return cds;
}

void BM_LocateOnOneHundredThousandRows(benchmark::State &state)
{
    tclientdataset &cds = bigcopy();
    QStringList keys;
    for (int i = 0; i < 1000; ++i) {
        // The stored codes are in upper case, so a lower-case key is found only if the search
        // ignores case. Every number drawn is below 100,000 and so belongs to a row.
        keys << code(int(QRandomGenerator::global()->bounded(100000))).toLower();
    }
    cds.locate(QStringLiteral("Code"), {keys[0]}, true, true); // the sorted copy is made once
    size_t n = 0;
    int found = 0;
    for (auto _ : state) {
        // Goes round the 1,000 prepared keys, so making a key is not timed.
        found += cds.locate(QStringLiteral("Code"), {keys[int(n++ % 1000)]}, true, true);
    }
    // Each timed search must have succeeded; the untimed one before the loop is not in either
    // count.
    if (found != int(n)) {
        state.SkipWithError("a key was not found");
    }
}
BENCHMARK(BM_LocateOnOneHundredThousandRows)->Unit(benchmark::kMicrosecond);

void BM_NearestKeyOnOneHundredThousandRows(benchmark::State &state)
{
    tclientdataset &cds = bigcopy();
    // An untimed first search, so any work done only once falls outside the loop.
    cds.findnearest({QStringLiteral("ACC1"), 0});
    size_t n = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 100,000, so the steps visit all the rows before repeating, in
        // scattered order. Row 7919 gives ACC940 and 2919, the same remainders that filled the
        // row, so the exact key exists.
        const int i = int(n++ * 7919 % 100000);
        cds.findnearest({QStringLiteral("ACC%1").arg(i % 997), i % 5000});
        benchmark::DoNotOptimize(cds.recno());
    }
}
BENCHMARK(BM_NearestKeyOnOneHundredThousandRows)->Unit(benchmark::kMicrosecond);

void BM_LoadOneHundredThousandKeysIntoALookupTable(benchmark::State &state)
{
    if (!server().ok) {
        state.SkipWithError("no MariaDB");
        return;
    }
    const QString name = freshdatabase(QStringLiteral("bench_lookup"));
    // Opened once before the loop; the timed part begins with the look-up table.
    tMysqlJardatabase db(name);
    db.socketpath = server().socket;
    db.opendatabase(name, testdb::username, testdb::password, QStringLiteral("localhost"), QString(), 0);
    QStringList keys;
    for (int i = 0; i < 100000; ++i) {
        // The codes are distinct already, and the suffix only lengthens them: 14 gives
        // JOB0000098-1.
        keys << code(i) + QStringLiteral("-") + QString::number(i % 13);
    }
    int round = 0;
    for (auto _ : state) {
        // Each round has a table name of its own. The object lives for one pass of the loop, so
        // creating and destroying it are timed along with the load.
        tmysqltemptable lookup(&db, QStringLiteral("bench%1").arg(++round), true, false);
        if (!lookup.loadvalues(keys)) {
            state.SkipWithError("keys missing from the look-up table");
            break;
        }
    }
}
BENCHMARK(BM_LoadOneHundredThousandKeysIntoALookupTable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // Points the program's folders at the temporary one before any benchmark runs, so the run does
    // not touch the user's own.
    for (auto kind : {platform::SpecialFolder::Documents, platform::SpecialFolder::PublicDocuments,
                      platform::SpecialFolder::AppDataRoaming, platform::SpecialFolder::AppDataLocal,
                      platform::SpecialFolder::Temp, platform::SpecialFolder::ProgramFolder,
                      platform::SpecialFolder::Home}) {
        platform::setFolderOverride(kind, home.path());
    }
    // Child processes inherit this, so the mariadb client does not pick up options from the user's
    // own ~/.my.cnf.
    qputenv("HOME", home.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stopped here by hand, while the application object and the temporary folder still exist; the
    // static itself is destroyed only after main returns.
    server().stop();
    return 0;
}
