// The client dataset over both stacks: MariaDB through the dbExpress and the Zeos stack, and SQLite in
// memory through the Zeos stack. Every case runs on all three.

#include "labdata/jar/clientdataset.h"
#include "labdata/jar/testdatabase.h"

#include "platform/clock.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

// Runs a client dataset against a small items table, changes its local copy and checks what
// reaches the server and what stays pending. Before a test body runs, the fixture connects,
// creates and fills the table, and hangs a source dataset under the client dataset. The tests then
// load rows with openitems, edit and post locally, and send the log with applyupdates. Direct SQL
// on the same connection goes around the copy, both to play another user and to read the server's
// state. The parameter picks the database and the stack, so the same bodies run for the three
// values.
enum class tbackend { mariadbdbexpress, mariadbzeos, sqlite };

// Supplies the last part of the test name, which GoogleTest requires to be unique and made of
// plain letters and digits. A new enumerator without its own case would fall to the default and
// collide with "Sqlite".
std::string backendname(const ::testing::TestParamInfo<tbackend> &info)
{
    switch (info.param) {
    case tbackend::mariadbdbexpress:
        return "MariaDbDbExpress";
    case tbackend::mariadbzeos:
        return "MariaDbZeos";
    default:
        return "Sqlite";
    }
}

// GoogleTest builds a new fixture object for each test, so indexes, event handlers and the update
// mode set on cds do not leak from one test to the next.
class ClientDatasetTest : public ::testing::TestWithParam<tbackend>
{
protected:
    void SetUp() override
    {
        // Checked before connecting, and just for the two MariaDB values, so the SQLite run does
        // not depend on a server.
        if (mysql()) {
            REQUIRE_MARIADB();
        }
        conn = testdb::newconnection(!mysql(), GetParam() == tbackend::mariadbzeos ? tdbstack::zeos
                                                                                   : tdbstack::dbexpress);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may
        // take a live connection for granted.
        ASSERT_TRUE(conn->connect()) << conn->lasterror().toStdString();
        // The two dialects must give the same four columns in the same order, because tests
        // address fields by position. PADSPACE is not one of SQLite's built-in collations, so the
        // connection has to supply it before this statement runs. Since it is set on the Code
        // column, the UNIQUE constraint compares with it too.
        exec(mysql() ? "CREATE TABLE items (Id INT AUTO_INCREMENT PRIMARY KEY, Code VARCHAR(20) NOT NULL, "
                       "Name VARCHAR(60) NULL, Price DOUBLE NULL, UNIQUE KEY (Code)) CHARACTER SET latin1"
                     : "CREATE TABLE items (Id INTEGER PRIMARY KEY AUTOINCREMENT, Code VARCHAR(20) NOT NULL "
                       "COLLATE PADSPACE UNIQUE, Name VARCHAR(60) COLLATE PADSPACE, Price DOUBLE)");
        // The rows are chosen so that insertion, code and price order all differ: B200 comes first
        // by insertion, A100 by code and the NULL price by value. The lower-case a150 exposes a
        // sort that goes by raw character codes, and C300 covers NULL handling.
        exec("INSERT INTO items (Code, Name, Price) VALUES ('B200', 'Blue', 2.5), ('A100', 'amber', 1.25), "
             "('C300', 'Cyan', NULL), ('a150', 'Ash', 7)");
        source = std::make_unique<tsourcedataset>(conn.get());
        cds.source = source.get();
    }

    bool mysql() const { return GetParam() != tbackend::sqlite; }

    // Bypasses the client dataset, so a change made here after a load is unknown to the copy, just
    // like another user's change.
    void exec(const char *sql) { testdb::exec(*conn, sql); }

    QString scalar(const QString &sql)
    {
        QSqlQuery q(conn->database());
        if (!q.exec(sql) || !q.next()) {
            return QStringLiteral("<error ") + q.lastError().text() + QLatin1Char('>');
        }
        return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
    }

    // Closes first so that the new SQL is loaded afresh instead of keeping the old copy. The
    // ASSERT returns from this helper alone; after a failed open the calling test still goes on.
    void openitems(const QString &sql = QStringLiteral("SELECT * FROM items"))
    {
        cds.close();
        source->setsql(sql);
        ASSERT_TRUE(cds.open()) << cds.lasterror().toStdString();
    }

    // The codes in the copy's current order.
    QStringList codes()
    {
        QStringList out;
        // Walks the real cursor and leaves it at the end, so a caller that needs a certain row has
        // to position again afterwards.
        for (cds.first(); !cds.eof(); cds.next()) {
            out << cds.text(QStringLiteral("Code"));
        }
        return out;
    }

    // Members are destroyed in reverse order: the client dataset goes before the source it points
    // to, and the source before the connection it was built on.
    std::unique_ptr<tdbconnection> conn;
    std::unique_ptr<tsourcedataset> source;
    tclientdataset cds;
};

TEST_P(ClientDatasetTest, OpensWithFieldsCursorAndTableName)
{
    // The condition still matches the four rows, three by price and C300 by code. The backquotes
    // check that the table name is found in the SQL and reported without them.
    openitems(QStringLiteral("SELECT * FROM `items` WHERE Price IS NOT NULL OR Code = 'C300'"));
    EXPECT_EQ(cds.updatetable(), QStringLiteral("items"));
    ASSERT_EQ(cds.fieldcount(), 4);
    EXPECT_EQ(cds.fielddefs()[1].name, QStringLiteral("Code"));
    EXPECT_EQ(cds.fielddefs()[1].type, tfieldtype::string);
    EXPECT_TRUE(cds.fielddefs()[0].isnumeric());
    EXPECT_EQ(cds.fielddefs()[3].type, tfieldtype::floating);
    if (mysql()) {
        EXPECT_EQ(cds.fielddefs()[1].size, 20);
        // The data size is one more than the declared length of 20.
        EXPECT_EQ(cds.fielddefs()[1].datasize(), 21);
    }
    EXPECT_EQ(cds.recordcount(), 4);
    // Without the server's order the copy comes sorted on the table's key.
    EXPECT_EQ(codes(), (QStringList{"B200", "A100", "C300", "a150"}));
    cds.first();
    EXPECT_TRUE(cds.bof());
    // Moving back from the first row stays there: the record number, which counts from 1, remains
    // 1.
    cds.prior();
    EXPECT_TRUE(cds.bof());
    EXPECT_EQ(cds.recno(), 1);
    // After last() the end flag is set although the cursor stands on a real row: record 4 is a150,
    // whose price of 7 is not null.
    cds.last();
    EXPECT_TRUE(cds.eof());
    EXPECT_EQ(cds.recno(), 4);
    EXPECT_FALSE(cds.isnull(3));
    // Record 3 is C300, the row with the NULL price. The lower-case "price" also shows that field
    // lookup ignores letter case, and a null reads as empty text.
    cds.setrecno(3);
    EXPECT_TRUE(cds.isnull(cds.fieldindex(QStringLiteral("price"))));
    EXPECT_EQ(cds.text(3), QString());
    // Aggregates skip the NULL: the minimum is 1.25, not null or 0. For text the maximum is C300
    // and not a150, which would win if raw character codes decided.
    EXPECT_EQ(cds.aggregatemax(QStringLiteral("Price")).toDouble(), 7.0);
    EXPECT_EQ(cds.aggregatemin(QStringLiteral("Price")).toDouble(), 1.25);
    EXPECT_EQ(cds.aggregatemax(QStringLiteral("Code")).toString(), QStringLiteral("C300"));

    // A failing statement is reported through open()'s result and lasterror(), so callers must
    // check the result.
    source->setsql(QStringLiteral("SELECT * FROM no_such_table"));
    cds.close();
    EXPECT_FALSE(cds.open());
    EXPECT_FALSE(cds.lasterror().isEmpty());
}

TEST_P(ClientDatasetTest, ChangesAreLoggedAppliedAndCancelled)
{
    openitems();
    int posted = 0, newrecords = 0;
    cds.afterpost = [&](tclientdataset &) { ++posted; };
    // Runs during insert(), before the caller sets its own fields. The test leaves Price alone for
    // D400, so the 9.5 set here must travel through the log to the server.
    cds.onnewrecord = [&](tclientdataset &d) {
        ++newrecords;
        d.setvalue(QStringLiteral("Price"), 9.5);
    };
    // The third argument ignores letter case, so "b200" finds B200; the fourth would allow a
    // partial match.
    ASSERT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("b200")}, true, false));
    ASSERT_TRUE(cds.edit());
    cds.setvalue(QStringLiteral("Name"), QStringLiteral("Navy"));
    ASSERT_TRUE(cds.post());
    ASSERT_TRUE(cds.insert());
    cds.setvalue(QStringLiteral("Code"), QStringLiteral("D400"));
    cds.setvalue(QStringLiteral("Name"), QStringLiteral("Dun"));
    ASSERT_TRUE(cds.post());
    ASSERT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("C300")}, false, false));
    ASSERT_TRUE(cds.remove());
    // The edit and the insert are posts, the removal is not. The log still holds three changes,
    // and the row count is 4 + 1 - 1 = 4.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(newrecords, 1);
    EXPECT_EQ(cds.changecount(), 3);
    EXPECT_EQ(cds.recordcount(), 4);
    // Nothing reached the server yet.
    EXPECT_EQ(scalar("SELECT Name FROM items WHERE Code = 'B200'"), QStringLiteral("Blue"));

    // A limit of -1 lets the run go on past failures; the result is the number of changes that
    // failed.
    EXPECT_EQ(cds.applyupdates(-1), 0) << cds.lasterror().toStdString();
    EXPECT_EQ(cds.changecount(), 0);
    EXPECT_EQ(scalar("SELECT Name FROM items WHERE Code = 'B200'"), QStringLiteral("Navy"));
    EXPECT_EQ(scalar("SELECT Price FROM items WHERE Code = 'D400'").toDouble(), 9.5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM items WHERE Code = 'C300'"), QStringLiteral("0"));
    // The new row carries the id the server gave it.
    ASSERT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("D400")}, false, false));
    EXPECT_EQ(cds.text(QStringLiteral("Id")), scalar("SELECT Id FROM items WHERE Code = 'D400'"));

    // Cancelled changes put the copy back as loaded.
    ASSERT_TRUE(cds.edit());
    cds.setvalue(QStringLiteral("Name"), QStringLiteral("Gone"));
    cds.post();
    cds.insert();
    cds.setvalue(QStringLiteral("Code"), QStringLiteral("E500"));
    cds.post();
    cds.first();
    cds.remove();
    EXPECT_EQ(cds.changecount(), 3);
    // The state restored is the one after the last successful apply, not the first load: D400
    // survives with the name Dun, while the edit, E500 and the removal are undone.
    cds.cancelupdates();
    EXPECT_EQ(cds.changecount(), 0);
    EXPECT_EQ(cds.recordcount(), 4);
    ASSERT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("D400")}, false, false));
    EXPECT_EQ(cds.text(QStringLiteral("Name")), QStringLiteral("Dun"));
    // With an empty log there is nothing to send, and that counts as zero failures.
    EXPECT_EQ(cds.applyupdates(-1), 0);

    // Edit, then cancel: nothing logged.
    cds.edit();
    cds.setvalue(QStringLiteral("Name"), QStringLiteral("x"));
    cds.cancel();
    EXPECT_EQ(cds.changecount(), 0);
    EXPECT_EQ(cds.text(QStringLiteral("Name")), QStringLiteral("Dun"));
}

// A change the server refuses or that finds no row is a failure, with or without an error code.
TEST_P(ClientDatasetTest, RefusedChangesReconcileAndStayPending)
{
    openitems();
    QStringList seen;
    cds.onreconcileerror = [&](tclientdataset &, const QString &message, int, tupdatekind kind,
                               treconcileaction &action) {
        seen << QString::number(int(kind)) + QLatin1Char(':') + message;
        // Skip keeps the failed change in the log, which is why two changes are still pending
        // after the run below.
        action = treconcileaction::skip;
    };
    // Somebody else deletes A100; we change it: the update finds no row.
    exec("DELETE FROM items WHERE Code = 'A100'");
    ASSERT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("A100")}, false, false));
    cds.edit();
    cds.setvalue(QStringLiteral("Name"), QStringLiteral("changed"));
    cds.post();
    // And a duplicate code the server's unique key refuses.
    cds.insert();
    // This valid insert sits between the two changes that fail, so its arrival on the server shows
    // that an earlier failure does not block later changes.
    cds.setvalue(QStringLiteral("Code"), QStringLiteral("A100x"));
    cds.post();
    cds.insert();
    cds.setvalue(QStringLiteral("Code"), QStringLiteral("B200"));
    // The local copy has no unique index on Code, so this posts and the server refuses it.
    ASSERT_TRUE(cds.post());
    EXPECT_EQ(cds.applyupdates(-1), 2);
    // The handler is called once for each failed change, and not for the insert that succeeded.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.join(QLatin1Char('|')).contains(QStringLiteral("Record not found")));
    // The good insert went through; the failed ones stay pending.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM items WHERE Code = 'A100x'"), QStringLiteral("1"));
    EXPECT_EQ(cds.changecount(), 2);

    // With a limit of 0 errors nothing is applied at all.
    ASSERT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("C300")}, false, false));
    cds.edit();
    cds.setvalue(QStringLiteral("Name"), QStringLiteral("teal"));
    cds.post();
    // The result is 1 although both the A100 update and the B200 insert would fail: the run ends
    // at the first failure beyond the limit. The valid C300 edit therefore stays pending as well,
    // making three.
    EXPECT_EQ(cds.applyupdates(0), 1);
    EXPECT_EQ(scalar("SELECT Name FROM items WHERE Code = 'C300'"), QStringLiteral("Cyan"));
    EXPECT_EQ(cds.changecount(), 3);

    // Cancel as the reconcile action drops the refused changes.
    seen.clear();
    cds.onreconcileerror = [&](tclientdataset &, const QString &, int, tupdatekind,
                               treconcileaction &action) { action = treconcileaction::cancel; };
    // The same two changes fail again, but cancelling takes them out of the log, while the C300
    // edit now reaches the server. The log ends empty.
    EXPECT_EQ(cds.applyupdates(-1), 2);
    EXPECT_EQ(cds.changecount(), 0);
    EXPECT_EQ(scalar("SELECT Name FROM items WHERE Code = 'C300'"), QStringLiteral("teal"));
    // The four rows as loaded and A100x; the refused duplicate is gone.
    EXPECT_EQ(cds.recordcount(), 5);
    // Cancelling restores the local row, it does not reload it: A100 is back with its old name
    // although the server no longer has it.
    EXPECT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("A100")}, false, false));
    EXPECT_EQ(cds.text(QStringLiteral("Name")), QStringLiteral("amber"));
}

TEST_P(ClientDatasetTest, UpdateModesChooseTheWhereFields)
{
    // The copy holds Blue and 2.5 when the other user writes. With the key alone in the WHERE,
    // neither change is noticed. With whereall, the old price 2.5 no longer matches 3, so no row
    // is found. With wherechanged only the edited Name is compared: a new price passes, but Other
    // in place of Blue makes the update fail.
    struct tcase {
        tupdatemode mode;
        bool otherchangesname; // the concurrent change hits the column we change
        int failures;
    } cases[] = {
        {tupdatemode::wherekeyonly, false, 0}, {tupdatemode::wherekeyonly, true, 0},
        {tupdatemode::whereall, false, 1},     {tupdatemode::wherechanged, false, 0},
        {tupdatemode::wherechanged, true, 1},
    };
    for (const auto &c : cases) {
        // Labels a failure with one number: the last digit tells whether Name was the column hit,
        // the digits before it give the mode.
        SCOPED_TRACE(int(c.mode) * 10 + c.otherchangesname);
        // Undoes the previous round, and has to come before openitems so that the copy loads Blue
        // and 2.5 as its old values.
        exec("UPDATE items SET Name = 'Blue', Price = 2.5 WHERE Code = 'B200'");
        cds.updatemode = c.mode;
        openitems();
        exec(c.otherchangesname ? "UPDATE items SET Name = 'Other' WHERE Code = 'B200'"
                                : "UPDATE items SET Price = 3 WHERE Code = 'B200'");
        ASSERT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("B200")}, false, false));
        cds.edit();
        cds.setvalue(QStringLiteral("Name"), QStringLiteral("Mine"));
        cds.post();
        EXPECT_EQ(cds.applyupdates(-1), c.failures);
        // A refused update leaves the other user's state: Other if Name was hit, otherwise the
        // untouched Blue. In the key-only case with Name hit, Mine overwrites Other without a
        // failure.
        EXPECT_EQ(scalar("SELECT Name FROM items WHERE Code = 'B200'"),
                  c.failures ? (c.otherchangesname ? QStringLiteral("Other") : QStringLiteral("Blue"))
                             : QStringLiteral("Mine"));
        // Drops the change that a refused round leaves pending, so the next round starts with an
        // empty log.
        cds.cancelupdates();
    }
    // A field without the update flag is never written.
    exec("UPDATE items SET Name = 'Blue' WHERE Code = 'B200'");
    cds.updatemode = tupdatemode::wherekeyonly;
    openitems();
    // Assigns the flags instead of adding to them, so the field loses its update flag. The edit
    // below changes Name and Price, and the apply succeeds with Price alone written.
    cds.fielddef(cds.fieldindex(QStringLiteral("Name"))).providerflags = pfinwhere;
    cds.locate(QStringLiteral("Code"), {QStringLiteral("B200")}, false, false);
    cds.edit();
    cds.setvalue(QStringLiteral("Name"), QStringLiteral("Mine"));
    cds.setvalue(QStringLiteral("Price"), 4.0);
    cds.post();
    EXPECT_EQ(cds.applyupdates(-1), 0);
    EXPECT_EQ(scalar("SELECT Name FROM items WHERE Code = 'B200'"), QStringLiteral("Blue"));
    EXPECT_EQ(scalar("SELECT Price FROM items WHERE Code = 'B200'").toDouble(), 4.0);
}

TEST_P(ClientDatasetTest, LocalIndexesSearchesAndKeyViolation)
{
    openitems();
    cds.addindex(QStringLiteral("ByCode"), QStringLiteral("Code"), ixunique | ixcaseinsensitive);
    cds.addindex(QStringLiteral("ByPriceDesc"), QStringLiteral("Price"), ixdescending);
    ASSERT_TRUE(cds.setindexname(QStringLiteral("ByCode")));
    EXPECT_EQ(codes(), (QStringList{"A100", "a150", "B200", "C300"}));
    ASSERT_TRUE(cds.setindexname(QStringLiteral("ByPriceDesc")));
    // Descending prices run 7, 2.5, 1.25 and then the NULL, so a null sorts below the numbers.
    EXPECT_EQ(codes(), (QStringList{"a150", "B200", "A100", "C300"}));
    EXPECT_FALSE(cds.setindexname(QStringLiteral("NoSuchIndex")));

    // A unique local index refuses a duplicate, letter case ignored.
    cds.insert();
    cds.setvalue(QStringLiteral("Code"), QStringLiteral("b200"));
    // Uniqueness is checked at post() even though ByCode is not the order selected last. The
    // refused row is still being edited, so cancel() is needed to drop it, and nothing enters the
    // log.
    EXPECT_FALSE(cds.post());
    EXPECT_EQ(cds.lasterror(), QStringLiteral("Key violation."));
    cds.cancel();
    EXPECT_EQ(cds.changecount(), 0);

    // Field-name order: the desktop's text order, letter case deciding last.
    ASSERT_TRUE(cds.setindexfieldnames(QStringLiteral("Code")));
    EXPECT_EQ(codes(), (QStringList{"A100", "a150", "B200", "C300"}));
    EXPECT_TRUE(cds.findkey({QStringLiteral("B200")}));
    EXPECT_EQ(cds.text(QStringLiteral("Name")), QStringLiteral("Blue"));
    // findkey wants the whole value; "B2" is merely the start of B200 and does not count.
    EXPECT_FALSE(cds.findkey({QStringLiteral("B2")}));
    // Lands on the first row at or after the key: "a2" sorts after A100 and a150, so B200 is next.
    // A key beyond the last row, such as "Z", stays on that last row with the end flag set.
    cds.findnearest({QStringLiteral("a2")});
    EXPECT_EQ(cds.text(QStringLiteral("Code")), QStringLiteral("B200"));
    cds.findnearest({QStringLiteral("Z")});
    EXPECT_EQ(cds.text(QStringLiteral("Code")), QStringLiteral("C300"));
    EXPECT_TRUE(cds.eof());

    // Two fields; a second value narrows the search.
    ASSERT_TRUE(cds.setindexfieldnames(QStringLiteral("Name;Price")));
    // The names run amber, Ash, Blue, Cyan. Blue with 2.5 sorts before Blue with 3, so the nearest
    // row is Cyan, code C300.
    cds.findnearest({QStringLiteral("Blue"), 3});
    EXPECT_EQ(cds.text(QStringLiteral("Code")), QStringLiteral("C300"));
    EXPECT_TRUE(cds.findkey({QStringLiteral("Blue"), 2.5}));
    // More key values than the order has fields must give a plain "not found".
    QVariantList nine(9, QStringLiteral("x"));
    EXPECT_FALSE(cds.findkey(nine));

    // Locate: letter case ignored and partial; the first match in the current order.
    ASSERT_TRUE(cds.setindexfieldnames(QStringLiteral("Price")));
    // Both A100 and a150 start with "a1" when case is ignored. By rising price A100 at 1.25 comes
    // before a150 at 7; under the descending index the same search gives a150.
    EXPECT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("a1")}, true, true));
    EXPECT_EQ(cds.text(QStringLiteral("Code")), QStringLiteral("A100"));
    ASSERT_TRUE(cds.setindexname(QStringLiteral("ByPriceDesc")));
    EXPECT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("a1")}, true, true));
    EXPECT_EQ(cds.text(QStringLiteral("Code")), QStringLiteral("a150"));
    // Without the partial option "a1" would have to be the whole code. With it and case respected,
    // a150 is the one match.
    EXPECT_FALSE(cds.locate(QStringLiteral("Code"), {QStringLiteral("a1")}, false, false));
    EXPECT_TRUE(cds.locate(QStringLiteral("Code"), {QStringLiteral("a1")}, false, true));
    EXPECT_EQ(cds.text(QStringLiteral("Code")), QStringLiteral("a150"));
    EXPECT_TRUE(cds.locate(QStringLiteral("Name;Price"), {QStringLiteral("AMBER"), 1.25}, true, false));
    EXPECT_EQ(cds.text(QStringLiteral("Code")), QStringLiteral("A100"));
    // An unknown field name gives false and leaves the cursor on A100, which the edit below relies
    // on: it turns amber into Zinc, so the last search for amber must fail.
    EXPECT_FALSE(cds.locate(QStringLiteral("Nope"), {1}, true, false));
    // Searches see posted changes.
    cds.edit();
    cds.setvalue(QStringLiteral("Name"), QStringLiteral("Zinc"));
    cds.post();
    EXPECT_TRUE(cds.locate(QStringLiteral("Name"), {QStringLiteral("zin")}, true, true));
    EXPECT_FALSE(cds.locate(QStringLiteral("Name"), {QStringLiteral("amber")}, true, false));
}

// Edits, inserts and deletes keep the current order and the search orders right without re-sorting.
TEST_P(ClientDatasetTest, OrdersFollowEveryChange)
{
    openitems();
    cds.addindex(QStringLiteral("ByName"), QStringLiteral("Name"), ixcaseinsensitive);
    ASSERT_TRUE(cds.setindexname(QStringLiteral("ByName")));
    cds.locate(QStringLiteral("Code"), {QStringLiteral("a100")}, true, false); // a second order, kept too
    // Verifies both orders. The first pass checks the row count and that names do not fall; the
    // second looks up each code in lower case and expects to land on the same record. That works
    // because the codes stay distinct without letter case, and a correct lookup leaves the loop's
    // cursor where it was.
    auto check = [&](int rows) {
        QStringList names;
        for (cds.first(); !cds.eof(); cds.next()) {
            names << cds.text(QStringLiteral("Name"));
        }
        ASSERT_EQ(names.size(), rows);
        for (int i = 1; i < names.size(); ++i) {
            EXPECT_LE(names[i - 1].compare(names[i], Qt::CaseInsensitive), 0)
                << names.join(',').toStdString();
        }
        for (cds.first(); !cds.eof(); cds.next()) {
            const QString code = cds.text(QStringLiteral("Code"));
            const int at = cds.recno();
            ASSERT_TRUE(cds.locate(QStringLiteral("Code"), {code.toLower()}, true, false))
                << code.toStdString();
            EXPECT_EQ(cds.recno(), at);
        }
    };
    int rows = 4;
    for (int i = 0; i < 30; ++i) {
        cds.insert();
        cds.setvalue(QStringLiteral("Code"), QStringLiteral("N%1").arg(i));
        // Scatters the inserts over the order instead of appending: the numbers run 0, 17, 11, 5
        // and so on. From i = 23 they repeat, which brings in equal names.
        cds.setvalue(QStringLiteral("Name"), QStringLiteral("name %1").arg((i * 17) % 23));
        ASSERT_TRUE(cds.post());
        ++rows;
        if (i % 3 == 0) {
            // The modulo keeps the record number within 1 to rows. At i = 3 there are 8 rows, so
            // 21 % 8 = 5 picks record 6.
            cds.setrecno(1 + (i * 7) % rows);
            cds.edit();
            cds.setvalue(QStringLiteral("Name"), QStringLiteral("Edited %1").arg(i));
            cds.post();
        }
        if (i % 5 == 4) {
            cds.setrecno(1 + (i * 11) % rows);
            ASSERT_TRUE(cds.remove());
            --rows;
        }
    }
    // Six of the thirty rounds remove a row, so 4 + 30 - 6 = 28 rows are expected here, and 23
    // after the five removals that follow.
    check(rows);
    // Removals followed by edits, with no insert to start a fresh sort.
    for (int i = 0; i < 5; ++i) {
        cds.setrecno(1 + (i * 13) % rows);
        ASSERT_TRUE(cds.remove());
        // The count must drop before the next record number is computed, or it could point past
        // the last row.
        --rows;
        cds.setrecno(1 + (i * 5) % rows);
        cds.edit();
        // The numbers run 0, 3, 2, 1, 0, so two edits aim at the same name and test a tie.
        cds.setvalue(QStringLiteral("Name"), QStringLiteral("again %1").arg(i * 3 % 4));
        cds.post();
    }
    check(rows);
}

// 8-bit text in a latin1 table survives a write and a read, and SQLite gets MySQL's comparisons.
TEST_P(ClientDatasetTest, TextAndMySqlComparisons)
{
    openitems();
    const QString accented = QStringLiteral("Caf\u00e9 \u20ac 5 \u00c6\u00f8");
    cds.insert();
    cds.setvalue(QStringLiteral("Code"), QStringLiteral("E1"));
    cds.setvalue(QStringLiteral("Name"), accented);
    cds.post();
    ASSERT_EQ(cds.applyupdates(-1), 0) << cds.lasterror().toStdString();
    // Loads the row again from the server; without this the check would just read back the local
    // copy.
    openitems(QStringLiteral("SELECT * FROM items WHERE Code = 'E1'"));
    EXPECT_EQ(cds.text(QStringLiteral("Name")), accented);
    if (mysql()) {
        // One byte per character in the latin1 column, the euro sign as 0x80.
        EXPECT_EQ(scalar("SELECT HEX(Name) FROM items WHERE Code = 'E1'"),
                  QStringLiteral("436166E92080203520C6F8"));
    }
    // Letter case and trailing blanks are ignored in comparisons; REGEXP and NOW() exist.
    EXPECT_EQ(scalar("SELECT Code FROM items WHERE Code = 'b200  '"), QStringLiteral("B200"));
    // The upper-case codes match [a-c] only because REGEXP ignores letter case here. The new E1
    // row falls outside the range, leaving four of the five rows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM items WHERE Code REGEXP '^[a-c][0-9]+$'"), QStringLiteral("4"));
    // The fake clock is declared before the override that uses it, so it is destroyed after it.
    platform::FakeClock clock(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
    platform::ClockOverride over(clock);
    if (!mysql()) {
        // On SQLite NOW() follows the program's clock, so the faked time can be compared exactly.
        // The MariaDB server reads its own clock, which the override cannot reach, so there just
        // the start of the year is checked.
        EXPECT_EQ(scalar("SELECT NOW()"), QStringLiteral("2025-03-04 05:06:07"));
    } else {
        EXPECT_TRUE(scalar("SELECT NOW()").startsWith(QStringLiteral("20")));
    }
}

// A backend runs only if it is listed here; adding an enumerator alone does not create its tests.
INSTANTIATE_TEST_SUITE_P(Stacks, ClientDatasetTest,
                         ::testing::Values(tbackend::mariadbdbexpress, tbackend::mariadbzeos,
                                           tbackend::sqlite),
                         backendname);

} // namespace
