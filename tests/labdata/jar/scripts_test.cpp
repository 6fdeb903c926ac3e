// Schema changes, SQL export and import scripts, CSV copies and temporary look-up tables.

#include "jarfixture.h"

#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "labdata/jar/mysqltemptable.h"
#include "labdata/jar/sqlscript.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace
{

using JarScripts = JarFixture;

// These checks use plain string functions and no fixture, so they run without a database
// connection. Each script is cut at semicolons that stand outside quotes and comments, and the
// pieces come back trimmed with the empty ones dropped.
TEST(SqlSplit, StatementsSplitOutsideQuotesAndComments)
{
    struct tcase {
        const char *script;
        QStringList statements;
    } cases[] = {
        {"a; b ;;c", {"a", "b", "c"}},
        {"INSERT INTO t VALUES ('x;y', \"p;q\", `c;d`);", {"INSERT INTO t VALUES ('x;y', \"p;q\", `c;d`)"}},
        {"SELECT 'it''s;' ; SELECT 'back\\\\'; SELECT 'esc\\';q'",
         {"SELECT 'it''s;'", "SELECT 'back\\\\'", "SELECT 'esc\\';q'"}},
        {"-- a comment; with a semicolon\nSELECT 1; # another;\nSELECT /* ; */ 2",
         {"SELECT 1", "SELECT   2"}},
        {"-- ****\nUSE `db`;", {"USE `db`"}},
        // Executable comments are statements the server runs.
        {"/*!40101 SET NAMES utf8mb4 */;\n/*M!100100 SET x=1 */; SELECT /* plain */ 1",
         {"/*!40101 SET NAMES utf8mb4 */", "/*M!100100 SET x=1 */", "SELECT   1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(splitsqlstatements(QString::fromUtf8(c.script)), c.statements);
    }
    EXPECT_EQ(sqlliteral(QVariant()), QStringLiteral("NULL"));
    // The length is given because the bytes end in a zero, which would otherwise cut the array
    // short. Binary values are written as a hex literal, so bytes that are not valid text survive
    // in a script.
    EXPECT_EQ(sqlliteral(QVariant(QByteArray("\x80\xFF\x00", 3))), QStringLiteral("X'80FF00'"));
    // A value ending in a quote, as the export writes it, closes on its line; an old script's "\''" does not.
    EXPECT_TRUE(sqlquotesclosed(QStringLiteral("('1','O\\'',NULL),")));
    // Here \' is an escaped quote, the next quote closes the text, and the one after the s opens a
    // new text that is still open at the end of the line.
    EXPECT_FALSE(sqlquotesclosed(QStringLiteral("('1','it\\''s'),")));
    // Quotes, backslash, line feed, carriage return, zero and character 26 each become a
    // two-character escape, and the result carries its own enclosing quotes.
    EXPECT_EQ(sqlliteraltext(QStringLiteral("a'b\"c\\\n\r") + QChar(0) + QChar(26)),
              QStringLiteral("'a\\'b\\\"c\\\\\\n\\r\\0\\Z'"));
}

TEST_F(JarScripts, ExportAndImportGiveTheSameTable)
{
    exec(QStringLiteral("CREATE TABLE roundtrip (Id INT NOT NULL AUTO_INCREMENT, Acct VARCHAR(10) NOT NULL, "
                        "Ref VARCHAR(30) NOT NULL, "
                        "Note VARCHAR(100) NULL, Amount INT NULL, PRIMARY KEY (Id), UNIQUE KEY acctref "
                        "(Acct, Ref), KEY note (Note)) "
                        "ENGINE=InnoDB DEFAULT CHARSET=latin1"));
    QSqlQuery q(db->activeconnection()->database());
    ASSERT_TRUE(
        q.prepare(QStringLiteral("INSERT INTO roundtrip (Acct, Ref, Note, Amount) VALUES (?, ?, ?, ?)")));
    // The rows hold what breaks a naive script writer: both kinds of quote, a backslash right
    // before the closing quote, NULL beside real values, a euro sign, and a line break followed by
    // text that looks like a statement end and a comment.
    const QList<QVariantList> rows = {
        {QStringLiteral("A1"), QStringLiteral("O'Hara"), QStringLiteral("back\\slash\\"), 5},
        {QStringLiteral("A1"), QStringLiteral("quote \"dq\""), QVariant(), QVariant()},
        {QStringLiteral("B2"), QStringLiteral("\u20ac 5 caf\u00e9"),
         QStringLiteral("line\nbreak; -- not a comment"), -3},
        {QStringLiteral("B2"), QStringLiteral("ends\\"), QStringLiteral("'"), 0},
    };
    for (const auto &r : rows) {
        for (int i = 0; i < r.size(); ++i) {
            q.bindValue(i, r[i]);
        }
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // This removes the fourth row but not its used id, so the table's counter stands at 5 while
    // the highest id is 3. An import that restored only the rows would hand out 4 next.
    exec(QStringLiteral("DELETE FROM roundtrip WHERE Amount = 0"));
    // CONCAT_WS skips NULL arguments, so IFNULL puts a visible mark in their place. Without it a
    // lost NULL could not be told from a missing column.
    auto dump = [&]() {
        return scalar(
            QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|', Id, Acct, Ref, IFNULL(Note, '<null>'), "
                           "IFNULL(Amount, '<null>')) ORDER BY Id SEPARATOR '#') FROM roundtrip"));
    };
    QSqlQuery show(db->activeconnection()->database());
    ASSERT_TRUE(show.exec(QStringLiteral("SHOW CREATE TABLE roundtrip")) && show.next());
    // The create text of an InnoDB table also names its next auto-increment value, so comparing it
    // later covers the counter as well as columns, keys and character set.
    const QString create = show.value(1).toString();
    const QString before = dump();

    tmysqljartable *t = opentable(QStringLiteral("roundtrip"));
    const QString file = getlocalfolder() + QStringLiteral("roundtrip.sql");
    // An empty match text exports every row. The export has to come before the DROP, since the
    // table's structure and data are both read from the server.
    t->ExportSQL(QString(), file);
    ASSERT_TRUE(jarok()) << jarerror->errormess.toStdString();
    exec(QStringLiteral("DROP TABLE roundtrip"));
    // The table no longer exists at this point, so the script has to create it before filling it.
    EXPECT_TRUE(t->ImportSQL(file)) << jarerror->errormess.toStdString();
    ASSERT_TRUE(show.exec(QStringLiteral("SHOW CREATE TABLE roundtrip")) && show.next());
    EXPECT_EQ(show.value(1).toString(), create);
    EXPECT_EQ(dump(), before);
    // The next id continues where it did.
    exec(QStringLiteral("INSERT INTO roundtrip (Acct, Ref) VALUES ('C3', 'new')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Id FROM roundtrip WHERE Ref = 'new'")), QStringLiteral("5"));

    // Into another database: the script's USE line is dropped.
    const QString other = testdb::freshdatabase();
    tMysqlJardatabase otherdb(other);
    otherdb.socketpath = testdb::server().socket;
    ASSERT_TRUE(otherdb.opendatabase(other, testdb::username, testdb::password, QStringLiteral("localhost"),
                                     QString(), 0));
    tmysqljartable target;
    // A query that needs no table lets the object open before the import has created anything in
    // this database.
    target.opensql = QStringLiteral("SELECT 1");
    target.open(other, QString(), 0);
    EXPECT_TRUE(target.ImportSQLwithoutUses(file));
    QSqlQuery check(otherdb.activeconnection()->database());
    // The file was written before the 'C3' row was added, so three rows arrive. Their amounts are
    // 5, NULL and -3, and SUM skips the NULL, which gives 2.
    ASSERT_TRUE(check.exec(QStringLiteral("SELECT COUNT(*), SUM(Amount) FROM roundtrip")) && check.next());
    EXPECT_EQ(check.value(0).toInt(), 3);
    EXPECT_EQ(check.value(1).toInt(), 2);
    target.close();
    // A failing statement stops the import and is reported.
    savelisttofile({QStringLiteral("INSERT INTO roundtrip (Acct, Ref) VALUES ('Z', 'z');"),
                    QStringLiteral("INSERT INTO nowhere VALUES (1);"),
                    QStringLiteral("INSERT INTO roundtrip (Acct, Ref) VALUES ('Z', 'y');")},
                   file);
    // The first statement succeeds, the second names a table that does not exist, and the third
    // must not run. One 'Z' row therefore remains: the import stops at the failure but does not
    // take back what ran before it.
    EXPECT_FALSE(t->ImportSQL(file));
    EXPECT_EQ(jarerror->errorcode, 17);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM roundtrip WHERE Acct = 'Z'")), QStringLiteral("1"));
    jarerror->clearerror();

    // With a match text only rows whose text fields hold it.
    t->ExportSQL(QStringLiteral("o'h"), file);
    QStringList lines;
    loadlistfromfile(lines, file);
    // A row line may start with a quoted or a bare number, so both forms are counted, and together
    // they must give exactly one row.
    EXPECT_EQ(lines.filter(QStringLiteral("('")).size() +
                  lines.filter(QRegularExpression(QStringLiteral("^\\(\\d"))).size(),
              1);
    EXPECT_EQ(lines.value(1), QStringLiteral("-- FenWright Design SQL Export File"));
}

TEST_F(JarScripts, ImportAndSyncScriptsSplitTheirRows)
{
    tmysqljartable *t = opentable(QStringLiteral("items"));
    // Each line fills two of the three fields and the last fills only one, so the script writer
    // has to supply the missing values. With the extra line there are 2501 rows.
    QStringList data;
    for (int i = 0; i < 2500; ++i) {
        data << QStringLiteral("K%1,name %1").arg(i);
    }
    data << QStringLiteral("SHORT");
    const QString file = getlocalfolder() + QStringLiteral("import.sql");
    t->MakeImportSQL(data, QLatin1Char(','), file, QStringLiteral("REPLACE INTO "));
    QStringList lines;
    loadlistfromfile(lines, file);
    // The rows are spread over three statements, each with its own heading and its own closing
    // bracket and semicolon. A missing terminator between blocks would run two statements
    // together.
    EXPECT_EQ(lines.filter(QStringLiteral("REPLACE INTO `items` (`Code`,`Name`,`Qty`) VALUES")).size(), 3);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("\\);$"))).size(), 3);
    EXPECT_EQ(lines.last(), QStringLiteral("('SHORT','','');"));
    // The script writes '' for the missing Qty values, so the column is made a text column that
    // accepts them.
    exec(QStringLiteral("ALTER TABLE items MODIFY Qty VARCHAR(5) NULL"));
    EXPECT_TRUE(t->ImportSQL(file)) << jarerror->errormess.toStdString();
    // The 2501 imported rows join the three the table held before, as none of the keys are the
    // same.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM items")), QStringLiteral("2504"));

    // After clearcds the sync script has no row text to write, so it ends with an empty line and a
    // lone semicolon.
    t->clearcds();
    t->MakeSyncSQL(file);
    loadlistfromfile(lines, file);
    EXPECT_EQ(lines.last(), QStringLiteral(";"));
    EXPECT_EQ(lines.value(lines.size() - 2), QString());
}

TEST_F(JarScripts, SchemaChangesWriteTheirStatements)
{
    tmysqljartable *t = opentable(QStringLiteral("items"));
    // The statements are checked through the session's log, so it is emptied first to keep earlier
    // entries out of the search.
    jarsession->loglist.clear();
    // Name already exists and the request gives no position, so nothing is changed and the call
    // returns false, even though the type differs.
    EXPECT_FALSE(t->Addnewfield({QStringLiteral("Name=VARCHAR(60)")}, true));
    // Two outcomes in one call: Notes is missing and gets an ADD, while Qty exists but carries an
    // AFTER clause and is moved with CHANGE COLUMN.
    EXPECT_TRUE(t->Addnewfield(
        {QStringLiteral("Notes=VARCHAR(20) NULL"), QStringLiteral("Qty=INT NULL AFTER `Code`")}, true));
    const QString script = jarsession->loglist.filter(QStringLiteral("ALTER TABLE")).join(QLatin1Char('\n'));
    EXPECT_TRUE(script.contains(QStringLiteral("ALTER TABLE `items` ADD `Notes` VARCHAR(20) NULL;")));
    EXPECT_TRUE(script.contains(
        QStringLiteral("ALTER TABLE `items` CHANGE COLUMN `Qty` `Qty` INT NULL AFTER `Code`;")));
    t->clearlastsql();
    t->runsql(QStringLiteral("SELECT * FROM items"));
    // Reading the table again shows the order the server now holds: Qty directly after Code, and
    // the added Notes at the end.
    EXPECT_EQ(t->cds->fielddefs()[1].name, QStringLiteral("Qty"));
    EXPECT_EQ(t->cds->fielddefs().last().name, QStringLiteral("Notes"));

    jarsession->loglist.clear();
    // ver1 decides who writes the column's new name. At 8 the method puts the quoted name in
    // itself and the text gives only the type; at 5 the text after the equals sign must repeat the
    // name, as in "Notes=Notes VARCHAR(50) NULL". The differing lengths, 40 and 50, keep the two
    // checks apart in the same log.
    db->ver1 = 8;
    EXPECT_TRUE(t->Amendfields({QStringLiteral("Notes=VARCHAR(40) NULL")}));
    EXPECT_TRUE(jarsession->loglist.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("CHANGE COLUMN `Notes`  `Notes`  VARCHAR(40) NULL;")));
    db->ver1 = 5;
    EXPECT_TRUE(t->Amendfields({QStringLiteral("Notes=Notes VARCHAR(50) NULL")}));
    EXPECT_TRUE(jarsession->loglist.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("CHANGE COLUMN `Notes`  Notes VARCHAR(50) NULL;")));
    EXPECT_FALSE(t->Amendfields({}));
    // The server's own catalogue confirms that the last change was run and not only logged.
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE "
                  "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'items' AND COLUMN_NAME = 'Notes'")),
              QStringLiteral("50"));
    EXPECT_TRUE(t->Addnewindex(QStringLiteral("ByName"), QStringLiteral("Name")));
    // STATISTICS holds one row for each column of an index, so a count of 1 means the index exists
    // and covers a single column.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                    "DATABASE() AND INDEX_NAME = 'ByName'")),
              QStringLiteral("1"));
    // Whatever scripts the schema changes wrote under this name pattern must be gone from the
    // local folder afterwards.
    EXPECT_TRUE(QDir(getlocalfolder()).entryList({QStringLiteral("__tmp*.sql")}).isEmpty());

    // A new table from its create text.
    tmysqljartable fresh;
    // The create text names no engine, yet the table must end up as InnoDB.
    fresh.tablename = QStringLiteral("created");
    fresh.CreateTable(
        db.get(), QStringLiteral("CREATE TABLE `created` (Id INT NOT NULL PRIMARY KEY, Name VARCHAR(10))"));
    EXPECT_TRUE(db->tableexistsindatabase(QStringLiteral("created")));
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                  "TABLE_NAME = 'created'")),
              QStringLiteral("InnoDB"));

    // Both sides are checked: the server's table is empty, and so are the records the object holds
    // in memory.
    t->Emptytable();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM items")), QStringLiteral("0"));
    EXPECT_EQ(t->numberofrecords(), 0);
    EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
}

TEST_F(JarScripts, CsvCopiesAndRecordText)
{
    // One value holds the separator, the quote character, an apostrophe and a line break, so a
    // single row tests all the quoting rules.
    exec(QStringLiteral("INSERT INTO items VALUES ('Q;1', 'say \"hi\"; it''s\nthere', 42)"));
    tmysqljartable *t = opentable(QStringLiteral("items"));
    const QString file = getlocalfolder() + QStringLiteral("items.csv");
    ASSERT_TRUE(t->SaveToCsv(file, QLatin1Char('"'), QLatin1Char(';'), true));
    const QByteArray csv = loadfilebytes(file);
    // Texts are quoted and numbers are not, and rows end in CR LF.
    EXPECT_TRUE(csv.startsWith("\"Code\";\"Name\";\"Qty\"\r\n\"A100\";\"Amber\";1\r\n"));
    // A quote inside a value is doubled, while the line break inside it stays a bare line feed and
    // is not turned into the row ending.
    EXPECT_TRUE(csv.contains("\"Q;1\";\"say \"\"hi\"\"; it's\nthere\";42\r\n"));
    ASSERT_TRUE(t->SaveToCsv(file, QLatin1Char('\''), QLatin1Char(';'), false));
    EXPECT_TRUE(loadfilebytes(file).startsWith("'A100';'Amber';1\r\n"));

    // The bulk loader: the delimiter found in the first line, REPLACE before INTO TABLE.
    savelisttofile({QStringLiteral("Code;Name;Qty"), QStringLiteral("A100;\"Replaced\";5"), QString(),
                    QStringLiteral("Z900;Zinc;9")},
                   file);
    jarerror->clearerror();
    // The R selects REPLACE: A100 already exists and must take the new name, and Z900 is added.
    // The heading line is skipped through IGNORE 1 ROWS.
    t->LoadfromCSV(file, QLatin1Char('R'));
    EXPECT_TRUE(t->lastloadstatement.contains(
        QStringLiteral("' REPLACE INTO TABLE `items` CHARACTER SET latin1 FIELDS TERMINATED BY ';'")));
    EXPECT_TRUE(t->lastloadstatement.contains(QStringLiteral("LINES TERMINATED BY '\\r\\n' IGNORE 1 ROWS")));
    EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM items WHERE Code = 'A100'")),
              QStringLiteral("Replaced"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Qty FROM items WHERE Code = 'Z900'")), QStringLiteral("9"));
    jarerror->clearerror();
    QStringList lines;
    loadlistfromfile(lines, file);
    // The load rewrites its input file: four lines went in, and the heading and two records are
    // left once the blank one is out.
    EXPECT_EQ(lines.size(), 3);

    // A copy written by SaveToCsv loads back whole: separators, quotes, line breaks, backslashes, euro.
    exec(QStringLiteral("CREATE TABLE copied LIKE items"));
    // After C++ and SQL unescaping, the key is K\2 and the name ends in a backslash. Written
    // carelessly, that backslash would escape the closing quote and swallow the next field.
    exec(QStringLiteral("INSERT INTO items VALUES ('K\\\\2', 'back\\\\slash \u20ac\\\\', 7)"));
    t->clearlastsql();
    t->runsql(QStringLiteral("SELECT * FROM items"));
    ASSERT_TRUE(t->SaveToCsv(file, QLatin1Char('"'), QLatin1Char(','), true));
    tmysqljartable *copied = opentable(QStringLiteral("copied"));
    copied->LoadfromCSV(file, QLatin1Char('G'));
    EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
    // BINARY compares byte by byte, so a change in letter case or trailing blanks counts as a
    // difference. Six joined rows and six rows in all together prove that nothing was lost,
    // altered or added.
    const QString same =
        QStringLiteral("SELECT COUNT(*) FROM copied c JOIN items i ON BINARY c.Code = BINARY i.Code "
                       "AND BINARY c.Name = BINARY i.Name AND c.Qty = i.Qty");
    EXPECT_EQ(scalar(same), QStringLiteral("6"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM copied")), QStringLiteral("6"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM copied WHERE Code = 'K\\\\2'")),
              QStringLiteral("back\\slash \u20ac\\"));

    // Unlike sqlliteraltext, this escapes the content without adding enclosing quotes.
    EXPECT_EQ(mysqlescape(QStringLiteral("a\r\n\"'\\b") + QChar(26)),
              QStringLiteral("a\\r\\n\\\"\\'\\\\b\\Z"));
    exec(QStringLiteral("UPDATE items SET Name = 'O''Hara', Qty = 1 WHERE Code = 'B200'"));
    ASSERT_TRUE(
        t->runsqlbound(QStringLiteral("SELECT Qty AS a, Name AS b, '' AS c FROM items WHERE Code = ?"),
                       {QStringLiteral("B200")}))
        << jarerror->errormess.toStdString();
    ASSERT_EQ(t->numberofrecords(), 1);
    // The number is quoted like a text here, and the apostrophe is escaped with a backslash, in
    // contrast to the CSV output.
    EXPECT_EQ(t->Dataasstr(), QStringLiteral("\"1\",\"O\\'Hara\",\"\""));
    EXPECT_EQ(t->FieldNamesasstr(), QStringLiteral("`a`,`b`,`c`"));
}

TEST_F(JarScripts, CsvImportTakesOnlyBlankRowsOutOfTheFile)
{
    // Blank rows between records go; a blank line inside a quoted value, the file's own line ends
    // and its other bytes stay. The file's first line end is the one the bulk loader is told.
    const struct {
        // The raw bytes before the load, the bytes the same file must hold afterwards, and the
        // line terminator as it is spelled inside the load statement.
        QByteArray file;
        QByteArray tidied;
        QString terminator;
    } cases[] = {
        {"Code;Name;Qty\r\nN1;\"note\r\n\r\nwith a blank line\";1\r\n\r\nN2;x;2\r\n",
         "Code;Name;Qty\r\nN1;\"note\r\n\r\nwith a blank line\";1\r\nN2;x;2\r\n", "\\r\\n"},
        {"Code\tName\tQty\nN1\t\"two\n\nparts\"\t1\n\nN2\t\x80 euro\t2\n\n",
         "Code\tName\tQty\nN1\t\"two\n\nparts\"\t1\nN2\t\x80 euro\t2\n", "\\n"},
    };
    tmysqljartable *t = opentable(QStringLiteral("items"));
    const QString file = getlocalfolder() + QStringLiteral("import.csv");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Both cases use the keys N1 and N2, so the table is emptied to keep the first case's rows
        // out of the second's count.
        exec(QStringLiteral("DELETE FROM items"));
        // The file is written as raw bytes, because a text writer could change the line ends or
        // the \x80 byte under test.
        ASSERT_TRUE(writebytestofile(c.file, file));
        jarerror->clearerror();
        t->LoadfromCSV(file, QLatin1Char('R'));
        EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
        EXPECT_EQ(loadfilebytes(file), c.tidied);
        EXPECT_TRUE(t->lastloadstatement.contains(QStringLiteral("LINES TERMINATED BY '") + c.terminator +
                                                  QStringLiteral("' IGNORE 1 ROWS")))
            << t->lastloadstatement.toStdString();
        // Two records mean that the blank line inside the quoted value did not split N1 in two.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM items")), QStringLiteral("2"));
        const QString name = scalar(QStringLiteral("SELECT Name FROM items WHERE Code = 'N1'"));
        EXPECT_TRUE(name == QStringLiteral("note\r\n\r\nwith a blank line") ||
                    name == QStringLiteral("two\n\nparts"))
            << name.toStdString();
    }
    // The second case ran last, so N2 holds its value. Its byte \x80 is the euro sign in the
    // server's latin1, the character set the load statement names.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM items WHERE Code = 'N2'")),
              QStringLiteral("\u20ac euro"));
}

TEST_F(JarScripts, CsvImportSweepsTheTemporariesAKilledTidyUpLeftOfItsFile)
{
    tmysqljartable *t = opentable(QStringLiteral("items"));
    const QString folder = getlocalfolder();
    const QString file = folder + QStringLiteral("import.csv");
    // The blank row gives the tidy-up something to remove, so the file really is rewritten in this
    // run.
    ASSERT_TRUE(writebytestofile("Code;Name;Qty\r\n\r\nN1;x;1\r\n", file));
    // A leftover goes only if its name is the imported file's name, a dot, eight characters and
    // .$$$, and it is old enough. The others miss by one point each: too recent, another file's
    // name, no middle part, or a middle part of six, seven or nine characters.
    const struct {
        const char *name;
        int agehours;
        bool stays;
    } cases[] = {{"import.csv.k3j2h1g0.$$$", 2, false}, {"import.csv.a1b2c3d4.$$$", 0, true},
                 {"other.csv.k3j2h1g0.$$$", 2, true},   {"REPORT.$$$", 2, true},
                 {"import.csv.$$$", 2, true},           {"import.csv.backup.$$$", 2, true},
                 {"import.csv.k3j2h1g.$$$", 2, true},   {"import.csv.k3j2h1g0x.$$$", 2, true}};
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &c : cases) {
        QFile temp(folder + QLatin1String(c.name));
        ASSERT_TRUE(temp.open(QIODevice::WriteOnly)) << c.name;
        temp.write("Code;Na");
        // The data is flushed before the time is set, as a later write to disk would move the
        // modification time back to now.
        ASSERT_TRUE(temp.flush());
        // The extra minute puts the ages at 60 and 7260 seconds. The recent one stands for a
        // temporary that another import may still be using.
        ASSERT_TRUE(
            temp.setFileTime(now.addSecs(-3600 * c.agehours - 60), QFileDevice::FileModificationTime));
    }
    jarerror->clearerror();
    t->LoadfromCSV(file, QLatin1Char('R'));
    EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
    for (const auto &c : cases)
        EXPECT_EQ(QFile::exists(folder + QLatin1String(c.name)), c.stays) << c.name;
    EXPECT_EQ(loadfilebytes(file), QByteArray("Code;Name;Qty\r\nN1;x;1\r\n"));
}

TEST_F(JarScripts, LookupTablesLoadEveryDistinctKey)
{
    exec(QStringLiteral("CREATE TABLE jobs (JobNo VARCHAR(20) PRIMARY KEY, Acct VARCHAR(10))"));
    QStringList keys;
    QSqlQuery q(db->activeconnection()->database());
    exec(QStringLiteral("START TRANSACTION"));
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO jobs VALUES (?, ?)")));
    for (int i = 0; i < 10000; ++i) {
        // The keys look like J00042\x", so each one carries a backslash and a quote that must
        // survive being written into the look-up table.
        const QString key = QStringLiteral("J%1\\x\"").arg(i, 5, 10, QLatin1Char('0'));
        keys << key;
        q.bindValue(0, key);
        q.bindValue(1, QStringLiteral("ACC%1").arg(i % 7));
        ASSERT_TRUE(q.exec());
    }
    exec(QStringLiteral("COMMIT"));
    // Duplicates, also by letter case and trailing blanks.
    QStringList withduplicates = keys;
    // Every tenth key is added twice more, in lower case and with trailing blanks. That makes
    // 12000 values, of which 10000 are distinct by the rule the look-up table uses.
    for (int i = 0; i < 10000; i += 10) {
        withduplicates << keys[i].toLower() << keys[i] + QStringLiteral("  ");
    }
    tmysqltemptable lookup(db.get(), QStringLiteral("ab.c"), true, false);
    // The dot in the given name becomes an underscore, since a dot in a table name would otherwise
    // separate a database from its table.
    EXPECT_TRUE(lookup.tablename.endsWith(QStringLiteral("ab_c")));
    EXPECT_TRUE(lookup.tablename.startsWith(QStringLiteral("__TMP")));
    EXPECT_TRUE(lookup.loadvalues(withduplicates)) << jarerror->errormess.toStdString();
    EXPECT_EQ(lookup.distinctcount(), 10000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(lookup.tablename)),
              QStringLiteral("10000"));

    tmysqljartable *jobs = opentable(QStringLiteral("jobs"), 0, -1);
    // Three keys are repeated, yet 500 records come back and not 503: a duplicate in the list must
    // not double its row in the join.
    EXPECT_TRUE(
        jobs->loadfromlist(QStringLiteral("JobNo"), keys.mid(0, 500) + keys.mid(0, 3), QStringLiteral("u1")));
    EXPECT_EQ(jobs->numberofrecords(), 500);
    // Accounts repeat every seven rows, so among the first 70 keys ACC0 belongs to numbers 0, 7,
    // 14 and so on up to 63, which makes ten.
    EXPECT_TRUE(jobs->loadfromlistwithfilter(QStringLiteral("JobNo"), keys.mid(0, 70), QStringLiteral("u1"),
                                             QStringLiteral("Acct = 'ACC0'")));
    EXPECT_EQ(jobs->numberofrecords(), 10);
    // Here the list holds the beginnings of keys: J0001 matches J00010 to J00019.
    EXPECT_TRUE(
        jobs->loadfrompartlist(QStringLiteral("JobNo"), {QStringLiteral("J0001")}, QStringLiteral("u1")));
    EXPECT_EQ(jobs->numberofrecords(), 10);
    // An empty list gives no records, not the whole table, and the ten from the previous call must
    // be gone as well. A key that matches nothing gives the same result.
    EXPECT_FALSE(jobs->loadfromlist(QStringLiteral("JobNo"), {}, QStringLiteral("u1")));
    EXPECT_EQ(jobs->numberofrecords(), 0);
    EXPECT_FALSE(jobs->loadfromlist(QStringLiteral("JobNo"), {QStringLiteral("none")}, QStringLiteral("u1")));
    EXPECT_EQ(jobs->numberofrecords(), 0);
    // The field is chosen by its index. The table jobs has only fields 0 and 1, so index 2 yields
    // no statement, while index 0 joins on JobNo.
    EXPECT_EQ(lookup.makelikesql(jobs, 2), QString());
    EXPECT_EQ(lookup.makesql(jobs, 0), QStringLiteral("select jobs.* from  jobs JOIN ") + lookup.tablename +
                                           QStringLiteral(" ON jobs.JobNo = ") + lookup.tablename +
                                           QStringLiteral(".LookID"));

    // The id-to-setting store.
    tmysqltemptable store(db.get(), QStringLiteral("s"), false, false);
    store.worktable->runsql(QStringLiteral("SELECT * FROM `") + store.tablename + QLatin1Char('`'));
    // An unknown id returns the caller's default. After that, setting the same id twice changes
    // the one row instead of adding a second, and the search ignores letter case.
    EXPECT_EQ(store.findid(QStringLiteral("colour"), QStringLiteral("none")), QStringLiteral("none"));
    store.setid(QStringLiteral("COLOUR"), QStringLiteral("red"));
    store.setid(QStringLiteral("COLOUR"), QStringLiteral("blue"));
    EXPECT_EQ(store.findid(QStringLiteral("colour"), QStringLiteral("none")), QStringLiteral("blue"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(store.tablename)), QStringLiteral("1"));
    EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();
}

} // namespace

namespace
{

// Runs the MariaDB command-line client (or the dump tool) as the server's root user; its standard
// output, or "<failed ...>" with its error text.
QByteArray runclient(const QString &program, QStringList arguments, const QString &input = QString())
{
    QProcess p;
    // The options are put in front because the caller's list may contain the database name and an
    // -e statement, and the connection options should precede them.
    arguments.prepend(QStringLiteral("--user=root"));
    arguments.prepend(QStringLiteral("--socket=") + testdb::server().socket);
    // A given input file becomes the program's standard input, which has to be set before the
    // start.
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "<failed " + p.readAllStandardError() + ">";
    return p.readAllStandardOutput();
}

} // namespace

// The laboratory's own data survives its own export and import, the command-line client reading the
// export, and the import of the dump tool's script: every value compared as the client prints it.
TEST_F(JarScripts, SqlScriptsRoundTripEveryKindOfValue)
{
    exec(QStringLiteral(
        "CREATE TABLE kinds (Id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, Txt VARCHAR(40) NULL, "
        "Bin VARBINARY(8) NULL, Amount DECIMAL(30,10) NULL, Flags BIT(8) NULL, Yr YEAR NULL, "
        "Day DATE NULL, Stamp DATETIME NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    // Without this mode the server would replace id 0 with the next automatic number. The
    // assignment also replaces the session's whole mode, so strict date checks are off and the
    // zero dates below are accepted.
    exec(QStringLiteral("SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO'"));
    // The decimals have more digits than a double can hold, so a detour through floating point
    // would show. The empty X'' beside NULL checks that the two stay distinct, and the last row is
    // NULL in every column but its id.
    exec(QStringLiteral("INSERT INTO kinds VALUES (0, 'id zero', NULL, NULL, NULL, NULL, NULL, NULL), "
                        "(1, 'O''', X'80FF00', 12345678901234567890.0123456789, b'10000001', 0, "
                        "'0000-00-00', '0000-00-00 00:00:00'), "
                        "(2, 'back\\\\slash\\\\', X'', -0.0000000001, b'11111111', 2026, '2026-12-12', "
                        "'2026-12-12 16:00:00'), "
                        "(3, 'quotes '' and \" ; -- no comment', NULL, 0, b'0', 1901, NULL, NULL), "
                        "(4, '\u20ac caf\u00e9 \u0142\u00f3d\u017a \u4e2d', X'27', "
                        "99999999999999999999.9999999999, NULL, NULL, NULL, NULL), "
                        "(5, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    // The client's own reading of every row, binary values in hex.
    const QStringList query{
        QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), dbname, QStringLiteral("-e"),
        QStringLiteral("SELECT Id, Txt, HEX(Bin), Amount, HEX(Flags), Yr, Day, Stamp FROM kinds "
                       "ORDER BY Id")};
    const QByteArray before = runclient(QStringLiteral("mariadb"), query);
    ASSERT_FALSE(before.startsWith("<failed")) << before.toStdString();
    // No value contains a line break, so six line ends stand for six rows.
    ASSERT_EQ(before.count('\n'), 6) << before.toStdString();

    tmysqljartable *t = opentable(QStringLiteral("kinds"));
    const QString exported = getlocalfolder() + QStringLiteral("kinds.sql");
    t->ExportSQL(QString(), exported);
    ASSERT_TRUE(jarok()) << jarerror->errormess.toStdString();
    const QByteArray script = loadfilebytes(exported);
    // Some letters of row 4 do not fit an 8-bit code page, so the script has to be written as
    // UTF-8 and announce that to whoever reads it.
    EXPECT_TRUE(script.contains("\r\nSET NAMES utf8mb4;\r\n")) << "text outside the 8-bit code page";
    EXPECT_TRUE(script.contains("X'80FF00'"));

    // Project export, project import.
    exec(QStringLiteral("DROP TABLE kinds"));
    EXPECT_TRUE(t->ImportSQL(exported)) << jarerror->errormess.toStdString();
    EXPECT_EQ(runclient(QStringLiteral("mariadb"), query), before) << "export, then import";

    // Project export, read by the command-line client.
    exec(QStringLiteral("DROP TABLE kinds"));
    // The client opens its own session, so the mode set above does not help it. What id 0 and the
    // zero dates need must come from the script or the server's defaults.
    const QByteArray client = runclient(QStringLiteral("mariadb"), {dbname}, exported);
    EXPECT_FALSE(client.startsWith("<failed")) << client.toStdString();
    EXPECT_EQ(runclient(QStringLiteral("mariadb"), query), before) << "export, then the client";

    // Project export into another database through the import that drops the USE line.
    const QString other = testdb::freshdatabase();
    {
        tMysqlJardatabase otherdb(other);
        otherdb.socketpath = testdb::server().socket;
        ASSERT_TRUE(otherdb.opendatabase(other, testdb::username, testdb::password,
                                         QStringLiteral("localhost"), QString(), 0));
        tmysqljartable target;
        target.opensql = QStringLiteral("SELECT 1");
        target.open(other, QString(), 0);
        EXPECT_TRUE(target.ImportSQLwithoutUses(exported)) << jarerror->errormess.toStdString();
        target.close();
    }
    QStringList otherquery = query;
    // Index 2 is the database name in the argument list; everything else about the query stays the
    // same.
    otherquery[2] = other;
    EXPECT_EQ(runclient(QStringLiteral("mariadb"), otherquery), before) << "export, then import elsewhere";

    // The dump tool's script (executable comments set the mode that keeps id 0), read by the project.
    const QString dumped = getlocalfolder() + QStringLiteral("dumped.sql");
    // With --hex-blob the binary column is dumped as hex digits, which keeps raw bytes out of the
    // script text.
    const QByteArray dump = runclient(QStringLiteral("mariadb-dump"),
                                      {QStringLiteral("--hex-blob"), dbname, QStringLiteral("kinds")});
    ASSERT_FALSE(dump.startsWith("<failed")) << dump.toStdString();
    ASSERT_TRUE(writebytestofile(dump, dumped));
    exec(QStringLiteral("DROP TABLE kinds"));
    // The session now lacks the mode that keeps id 0. The row survives only if the import really
    // runs the dump's executable comments and does not drop them as plain ones.
    exec(QStringLiteral("SET SESSION sql_mode = 'STRICT_TRANS_TABLES'"));
    EXPECT_TRUE(t->ImportSQL(dumped)) << jarerror->errormess.toStdString();
    EXPECT_EQ(runclient(QStringLiteral("mariadb"), query), before) << "the dump tool, then import";
    jarerror->clearerror();
}

// An export that fails part way (the connection lost while the rows are read) leaves the last good
// export as it was.
TEST_F(JarScripts, FailedExportKeepsThePreviousFile)
{
    tmysqljartable *t = opentable(QStringLiteral("items"));
    const QString file = getlocalfolder() + QStringLiteral("items.sql");
    t->ExportSQL(QString(), file);
    ASSERT_TRUE(jarok()) << jarerror->errormess.toStdString();
    const QByteArray good = loadfilebytes(file);
    // C300 is one of the table's starting rows, so finding it shows that the first export wrote
    // data and is worth keeping.
    ASSERT_TRUE(good.contains("'C300'"));
    exec(QStringLiteral("DROP TABLE items"));
    // With the table gone, this second export to the same path has to fail.
    t->ExportSQL(QString(), file);
    EXPECT_FALSE(jarok());
    // The bytes must be unchanged, so the target may be replaced only once the new export is
    // complete. A writer that emptied the file at the start would fail here.
    EXPECT_EQ(loadfilebytes(file), good);
    jarerror->clearerror();
}
