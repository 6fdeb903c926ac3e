// The MySQL table's SQL scripts: a full export of a table (its definition as the server gives it and
// its rows), import scripts from delimited lines, a copy of the rows the copy holds, and reading
// scripts back statement by statement.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/jar/dbconnection.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqljartable.h"
#include "labdata/jar/sqlscript.h"
#include "platform/clock.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace
{

// Rows per INSERT statement, so no statement outgrows the server's packet size.
constexpr int rowsperstatement = 1001;

// Adds ten lines, of which the last two are the USE line and an empty one. ExportSQL counts back
// from the end to find the USE line, so a change to this tail must be matched there.
// NO_AUTO_VALUE_ON_ZERO makes the server store a 0 in an AUTO_INCREMENT column as 0 instead of
// giving out the next number.
void addheader(QStringList &script, const QString &dbname)
{
    script << QString() << QStringLiteral("-- FenWright Design SQL Export File")
           << QStringLiteral("-- ********************************") << QString()
           << QStringLiteral("-- Database: `") + dbname + QStringLiteral("` ") +
                  userdatetimetext(platform::clock().now())
           << QString() << QStringLiteral("SET SQL_MODE=\"NO_AUTO_VALUE_ON_ZERO\";") << QString()
           << QStringLiteral("USE `") + dbname + QStringLiteral("`;") << QString();
}

void adddatacomment(QStringList &script, const QString &table)
{
    script << QStringLiteral("-- ")
           << QStringLiteral("-- Dumping data for table `") + table + QLatin1Char('`')
           << QStringLiteral("-- ") << QString();
}

// A caller's action replaces the whole "INSERT INTO " text and so must end with a space of its
// own, for example "REPLACE INTO ". The column names are written out, so the values of each row
// must follow the order of fields.
QString statementhead(const QString &action, const QString &table, const QVector<tfielddef> &fields)
{
    QStringList names;
    for (const auto &f : fields) {
        names << QLatin1Char('`') + f.name + QLatin1Char('`');
    }
    return (action.isEmpty() ? QStringLiteral("INSERT INTO ") : action) + QLatin1Char('`') + table +
           QStringLiteral("` (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES");
}

// The last line loses its final "," and ends the statement with ";".
void endstatement(QStringList &script)
{
    if (script.isEmpty()) {
        return;
    }
    QString &last = script.last();
    if (last.endsWith(QLatin1Char(','))) {
        last.chop(1);
    }
    last += QLatin1Char(';');
}

// Rows written as multi-row statements, a new statement after every rowsperstatement rows.
class trowbatches
{
public:
    trowbatches(QStringList &script, const QString &head) : m_script(script), m_head(head) {}

    // The head is written only when a row arrives, so no statement is left without rows. 2500 rows
    // become statements of 1001, 1001 and 498 rows, the last one closed by finish. Nothing else
    // may be appended to the script between add and finish, because endstatement changes whatever
    // line is last.
    void add(const QStringList &values)
    {
        if (m_inrow == 0) {
            m_script << m_head;
        }
        m_script << QLatin1Char('(') + values.join(QLatin1Char(',')) + QStringLiteral("),");
        if (++m_inrow == rowsperstatement) {
            endstatement(m_script);
            m_inrow = 0;
        }
    }

    // Ends the statement still open, if any.
    void finish()
    {
        // After exactly 2002 rows the second statement is already closed and the count is 0.
        // Without this test its last line would get a second semicolon.
        if (m_inrow > 0) {
            endstatement(m_script);
            m_inrow = 0;
        }
    }

private:
    // Held by reference, so the script must outlive this object.
    QStringList &m_script;
    const QString m_head;
    int m_inrow = 0;
};

} // namespace

// Collects the whole script in memory and writes it last. The copy supplies the table definition,
// then the field list, then the matching rows; the values themselves are read by a separate query
// on the same connection. An empty aMatchStr exports every row, otherwise a row must contain the
// text in at least one text field.
void tmysqljartable::ExportSQL(const QString &aMatchStr, const QString &aFileName)
{
    // The file is replaced only by a complete export: a failed statement leaves the last good one.
    auto failed = [this](const QString &what) {
        reporterror(jarerrsql, QStringLiteral("SQL Error export of ") + tablename +
                                   QStringLiteral(" not written: ") + what);
    };
    QStringList script;
    addheader(script, databasename);
    // Index of the USE line: the header has 10 entries, so this is 8. It is taken now because
    // later lines move the end of the script.
    const int useline = int(script.size()) - 2;
    // The definition as the server gives it keeps every key, AUTO_INCREMENT and the character set.
    repeatlastsql = true;
    // The server answers with one row whose second column is the CREATE statement, hence the
    // demand for two fields and a row.
    if (!runsql(QStringLiteral("SHOW CREATE TABLE `") + tablename + QLatin1Char('`')) || !cds ||
        cds->fieldcount() < 2 || cds->isempty()) {
        failed(QStringLiteral("no table definition"));
        return;
    }
    cds->first();
    QString create = cds->text(1);
    // With IF NOT EXISTS the script also runs where the table is already there. The pattern is
    // tied to the start, so the same words in a column comment stay untouched.
    create.replace(
        QRegularExpression(QStringLiteral("^CREATE TABLE "), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("CREATE TABLE IF NOT EXISTS "));
    script << splitlines(create);
    endstatement(script);
    script << QString();
    repeatlastsql = true;
    // The copy still holds the answer to SHOW CREATE TABLE. A condition that is never true brings
    // the table's own fields without any rows, and the search condition below is built from them.
    if (!runsql(QStringLiteral("SELECT * FROM `") + tablename + QStringLiteral("` WHERE 1>1")) || !cds) {
        failed(QStringLiteral("no fields"));
        return;
    }
    QString where;
    QVariantList values;
    if (!aMatchStr.trimmed().isEmpty()) {
        where = QStringLiteral(" WHERE 1>1");
        // Starting from a false condition lets each text field add its own OR. Two text fields a
        // and b give "1>1 OR `a` LIKE ? OR `b` LIKE ?" with the same value bound twice. A table
        // without text fields then matches no row.
        for (const auto &f : cds->fielddefs()) {
            if (f.istext()) {
                where += QStringLiteral(" OR `") + f.name + QStringLiteral("` LIKE ?");
                values << QLatin1Char('%') + aMatchStr + QLatin1Char('%');
            }
        }
    }
    // The copy holds the exported rows afterwards.
    repeatlastsql = true;
    if (!runsqlbound(QStringLiteral("SELECT * FROM `") + tablename + QLatin1Char('`') + where, values)) {
        failed(QStringLiteral("rows not read"));
        return;
    }
    // The script's values are the server's own text of each value (every digit of a DECIMAL, a YEAR
    // 0000, a zero date) and the bytes of binary columns as hex, read in the copy's field order.
    tdbconnection *c = mysqldb ? mysqldb->activeconnection() : nullptr;
    if (!c || !c->connected()) {
        failed(QStringLiteral("Connection closed "));
        return;
    }
    QSqlQuery columns(c->database());
    columns.prepare(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE "
                                   "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION"));
    columns.bindValue(0, tablename);
    if (!columns.exec()) {
        failed(columns.lastError().text());
        return;
    }
    static const QStringList binarytypes{QStringLiteral("binary"),     QStringLiteral("varbinary"),
                                         QStringLiteral("tinyblob"),   QStringLiteral("blob"),
                                         QStringLiteral("mediumblob"), QStringLiteral("longblob"),
                                         QStringLiteral("bit")};
    QStringList selectlist;
    QVector<bool> binary;
    while (columns.next()) {
        // A backtick inside a column name is doubled, which is how MySQL writes it within a quoted
        // name.
        const QString name = QLatin1Char('`') +
                             columns.value(0).toString().replace(QLatin1Char('`'), QStringLiteral("``")) +
                             QLatin1Char('`');
        const bool isbinary = binarytypes.contains(columns.value(1).toString().toLower());
        binary << isbinary;
        selectlist << (isbinary ? QStringLiteral("HEX(") + name + QLatin1Char(')')
                                : QStringLiteral("CAST(") + name +
                                      QStringLiteral(" AS CHAR CHARACTER SET utf8mb4)"));
    }
    // The INSERT head takes its names from the copy, while the values follow the column list just
    // read. Different counts would give rows that do not fit the head, so the export stops.
    if (binary.size() != cds->fieldcount()) {
        failed(QStringLiteral("the columns changed"));
        return;
    }
    QSqlQuery rows(c->database());
    // The rows are read once from front to back, so the query need not keep those already passed.
    // Qt wants this set before the statement is run.
    rows.setForwardOnly(true);
    rows.prepare(QStringLiteral("SELECT ") + selectlist.join(QLatin1Char(',')) + QStringLiteral(" FROM `") +
                 tablename + QLatin1Char('`') + where);
    // The condition is the one used to fill the copy, so its marks take the same values in the
    // same order.
    for (int i = 0; i < values.size(); ++i) {
        rows.bindValue(i, values[i]);
    }
    if (!rows.exec()) {
        failed(rows.lastError().text());
        return;
    }
    adddatacomment(script, tablename);
    trowbatches batches(script, statementhead(QString(), tablename, cds->fielddefs()));
    while (rows.next()) {
        QStringList parts;
        for (int i = 0; i < binary.size(); ++i) {
            const QVariant v = rows.value(i);
            // NULL must be tested first, since as text it would turn into an empty value and the
            // difference would be lost.
            if (v.isNull()) {
                parts << QStringLiteral("NULL");
            } else if (binary[i]) {
                // A hex literal needs an even number of digits. HEX of a BIT column gives the
                // digits of a number, so the bits 101 come as "5" and are written as X'05'. Byte
                // columns give two digits for each byte.
                const QString hex = v.toString();
                parts << QStringLiteral("X'") + (hex.size() % 2 ? QStringLiteral("0") : QString()) + hex +
                             QLatin1Char('\'');
            } else {
                parts << sqlliteraltext(v.toString());
            }
        }
        batches.add(parts);
    }
    // next() returns false at the end of the rows and also when reading fails. Only the error
    // tells the two apart, and without this test a broken read would be saved as a complete
    // export.
    if (rows.lastError().isValid()) {
        failed(rows.lastError().text());
        return;
    }
    batches.finish();
    // Text the 8-bit code page cannot hold makes the script UTF-8, and says so to whoever runs it.
    bool ansi = true;
    platform::toAnsi(script.join(QLatin1Char('\n')), &ansi);
    bool written;
    if (ansi) {
        savelisttofile(script, aFileName);
        // savelisttofile leaves its outcome in lastfileerror, so it must be read before another
        // file routine runs.
        written = lastfileerror == 0;
    } else {
        // Both inserts use the same index, so the later one ends up in front: SET NAMES, an empty
        // line, then USE. The server thus knows the character set before any name or value reaches
        // it.
        script.insert(useline, QString());
        script.insert(useline, QStringLiteral("SET NAMES utf8mb4;"));
        written = writebytestofile((script.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(),
                                   aFileName);
    }
    if (!written) {
        failed(QStringLiteral("the file could not be written"));
    }
}

// The lines must list their values in the field order of the copy. Without a copy there are no
// field names, and the file gets only the header and the data comment.
void tmysqljartable::MakeImportSQL(const QStringList &adatalist, QChar delim, const QString &afilename,
                                   const QString &ActionWord)
{
    QStringList script;
    addheader(script, mysqldb ? mysqldb->databasename : databasename);
    adddatacomment(script, tablename);
    if (!cds) {
        savelisttofile(script, afilename);
        return;
    }
    trowbatches batches(script, statementhead(ActionWord, tablename, cds->fielddefs()));
    for (const QString &line : adatalist) {
        QStringList splitvalues;
        strtolist(line, splitvalues, delim);
        QStringList parts;
        // The loop follows the fields, not the line. On a table of three fields a line with two
        // values passes empty text for the third, and a fourth value would be ignored.
        for (int i = 0; i < cds->fieldcount(); ++i) {
            parts << sqlliteraltext(splitvalues.value(i));
        }
        batches.add(parts);
    }
    batches.finish();
    savelisttofile(script, afilename);
}

// Writes the rows now in the copy, unsent changes included, as one statement however many there
// are. The walk leaves the copy behind its last row.
void tmysqljartable::MakeSyncSQL(const QString &aFileName, const QString &ActionWord)
{
    QStringList script;
    addheader(script, mysqldb ? mysqldb->databasename : databasename);
    adddatacomment(script, tablename);
    if (cds && cds->active()) {
        const QString head = statementhead(ActionWord, tablename, cds->fielddefs());
        bool first = true;
        for (cds->first(); !cds->eof(); cds->next()) {
            // The head waits for the first row, so an empty copy does not leave a VALUES without
            // rows in the script.
            if (first) {
                script << head;
                first = false;
            }
            QStringList parts;
            for (int i = 0; i < cds->fieldcount(); ++i) {
                parts << sqlliteral(cds->value(i));
            }
            script << QLatin1Char('(') + parts.join(QLatin1Char(',')) + QStringLiteral("),");
        }
    }
    // After a row the last line ends with a comma, which becomes the semicolon. Without rows the
    // last line is the empty one from the data comment, and a semicolon is added on a line of its
    // own.
    if (script.last().endsWith(QLatin1Char(','))) {
        endstatement(script);
    } else {
        script << QStringLiteral(";");
    }
    savelisttofile(script, aFileName);
}

// Runs the statements one after another on the connection in use and stops at the first that
// fails. A USE in the script therefore also applies to the statements behind it.
bool tmysqljartable::ImportSQL(const QString &aFilename)
{
    const QStringList statements = splitsqlstatements(decodesqlscript(loadfilebytes(aFilename)));
    tdbconnection *c = mysqldb ? mysqldb->activeconnection() : nullptr;
    if (!c || !c->connected()) {
        reporterror(jarerrsql, QStringLiteral("SQL Error ") + QStringLiteral("Connection closed "));
        return false;
    }
    // The copy and its query are closed first, so neither stays open on a table that the script
    // may drop or change.
    if (cds) {
        cds->close();
    }
    if (source()) {
        source()->close();
    }
    bool ok = true;
    for (const QString &statement : statements) {
        QSqlQuery q(c->database());
        if (!q.exec(statement)) {
            reporterror(jarerrsql, QStringLiteral("SQL Error ") + q.lastError().text());
            ok = false;
            break;
        }
    }
    // Runs after a failure too, so the table shows what the executed statements left behind. It
    // needs an earlier query to open again, and whether that works does not alter the result.
    if (cds && source() && !source()->plainsql().isEmpty()) {
        if (cds->open()) {
            lastreloadtime = platform::clock().now();
        }
    }
    return ok;
}

// Without its USE lines the script works on the database the connection is already in, not on the
// one it was exported from. The remaining lines go through a temporary file to ImportSQL, which
// also reports any failing statement.
bool tmysqljartable::ImportSQLwithoutUses(const QString &aFilename)
{
    bool utf8 = false;
    const QStringList lines = splitlines(decodesqlscript(loadfilebytes(aFilename), &utf8));
    QStringList kept;
    for (const QString &line : lines) {
        // Only a line that also ends with a semicolon is dropped. A line of text that merely
        // begins with the same word stays.
        if (samestart(line, QStringLiteral("Use ")) && line.trimmed().endsWith(QLatin1Char(';'))) {
            continue;
        }
        // Older scripts wrote "\''" for "\'"; a line whose quotes already close ('O\'' for "O'") is
        // read as it stands.
        kept << (sqlquotesclosed(line) ? line
                                       : replaceallcopy(line, QStringLiteral("\\''"), QStringLiteral("\\'")));
    }
    const QString file =
        getlocalfolder() + QStringLiteral("__TMP") + timehhmmss(false) + QStringLiteral(".sql");
    const QString text = kept.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The file is written in the encoding the script was read in, because ImportSQL decodes it
    // anew.
    if (!writebytestofile(utf8 ? text.toUtf8() : platform::toAnsi(text), file)) {
        reporterror(jarerrsql, QStringLiteral("SQL Error ") + file + QStringLiteral(" could not be written"));
        return false;
    }
    // ImportSQL has read the whole file by the time it returns, so it can be deleted whatever the
    // result.
    const bool result = ImportSQL(file);
    QFile::remove(file);
    return result;
}
