// Feeds bytes (as 8-bit text) to the script splitter, and as a value through the literal writer: a
// written literal must come back from the splitter as one whole statement, and close its quotes on
// its line (as the import that mends old scripts reads it); the bytes also go through the script
// decoder and, as a binary value, the hex literal.
// The line-by-line script runner (runsqlfromfile) gets the bytes as a script file, against SQLite in
// memory; then a script made from the bytes' lines, an INSERT per line and a REPLACE of rows under
// its header line, must store every line as it was.

#include "fuzzcheck.h"

#include "foundation/fileroutines.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqljartable.h"
#include "labdata/jar/sqlscript.h"
#include "platform/codepage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{

QString scriptname()
{
    static const QString folder = QDir::tempPath() + QStringLiteral("/fuzz_sqlscript_%1/").arg(::getpid());
    static const bool made = QDir().mkpath(folder);
    (void)made;
    return folder + QStringLiteral("script.sql");
}

struct tlite {
    tMysqlJardatabase *db = nullptr;
    tmysqljartable *table = nullptr;
};

// One SQLite database in memory for the whole run, with the table the scripts fill. They go at exit
// before Qt's own register of connections (made with the first connection) does.
tlite &lite();

void closelite()
{
    delete lite().table;
    lite().table = nullptr;
    delete lite().db;
    lite().db = nullptr;
}

tlite &lite()
{
    static tlite l = [] {
        tlite made;
        made.db = new tMysqlJardatabase(QStringLiteral(":memory:"));
        made.db->UsingZeos = true;
        made.db->zeosprotocol = QStringLiteral("sqlite");
        check(
            made.db->opendatabase(QStringLiteral(":memory:"), QString(), QString(), QString(), QString(), 0));
        check(made.db->execdirect(QStringLiteral("CREATE TABLE lines (n INTEGER PRIMARY KEY, v TEXT)")) >= 0);
        made.table = new tmysqljartable;
        check(made.table->open(made.db->databasename, QStringLiteral("lines"), 0));
        std::atexit(closelite);
        return made;
    }();
    return l;
}

void runscript(const QByteArray &bytes)
{
    QFile f(scriptname());
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    check(lite().table->runsqlfromfile(scriptname(), false));
}

// The table's rows in order of n.
QStringList storedlines()
{
    QStringList out;
    QSqlQuery q(lite().db->activeconnection()->database());
    check(q.exec(QStringLiteral("SELECT v FROM lines ORDER BY n")));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// A text as an SQLite literal: no backslash escapes there, a quote doubled.
QString sqlitetext(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// The lines of the bytes as the code page holds them (a script file is 8-bit text): no line break,
// no NUL (SQLite text stops there).
QStringList valuelines(const QByteArray &bytes)
{
    QStringList out;
    // Some dozen lines show the runner's splitting; each line is a statement of its own, which is slow.
    for (QString line : platform::fromAnsi(bytes).split(QLatin1Char('\n')).mid(0, 24)) {
        line.remove(QLatin1Char('\r'));
        line.remove(QChar(0));
        bool ok = false;
        const QByteArray held = platform::toAnsi(line, &ok);
        if (ok)
            out << platform::fromAnsi(held);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));

    const QStringList statements = splitsqlstatements(text);
    qsizetype total = 0;
    for (const QString &s : statements) {
        check(!s.isEmpty());
        check(s == s.trimmed());
        total += s.size();
    }
    check(total <= text.size());

    const QString statement =
        QStringLiteral("INSERT INTO t VALUES (") + sqlliteraltext(text) + QLatin1Char(')');
    const QStringList one = splitsqlstatements(statement + QStringLiteral(";\n-- done; really\nSELECT 1;"));
    check(one.size() == 2);
    check(one[0] == statement);
    check(one[1] == QStringLiteral("SELECT 1"));
    check(sqlquotesclosed(statement));
    sqlquotesclosed(text);

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    splitsqlstatements(decodesqlscript(bytes));
    const QString hex = sqlliteral(QVariant(bytes));
    check(hex.size() == 3 + 2 * bytes.size() && sqlquotesclosed(hex));

    // The runner over the bytes as they are: whatever they hold, it runs them and says so.
    lite().db->execdirect(QStringLiteral("DELETE FROM lines"));
    runscript(bytes);

    // An INSERT per line, then the same lines again as one REPLACE over rows under its header.
    const QStringList values = valuelines(bytes);
    QString script;
    for (qsizetype i = 0; i < values.size(); ++i)
        script += QStringLiteral("INSERT INTO lines (n, v) VALUES (%1, %2);\r\n")
                      .arg(QString::number(i), sqlitetext(values.at(i)));
    lite().db->execdirect(QStringLiteral("DROP TABLE IF EXISTS lines"));
    lite().db->execdirect(QStringLiteral("CREATE TABLE lines (n INTEGER PRIMARY KEY, v TEXT)"));
    runscript(platform::toAnsi(script));
    check(storedlines() == values);
    if (!values.isEmpty()) {
        script = QStringLiteral("REPLACE INTO lines (n, v) VALUES\r\n");
        for (qsizetype i = 0; i < values.size(); ++i) {
            // One arg() call: a line holding "%1" or "%00" must not be filled in by a later one.
            script += QStringLiteral("(%1, %2)%3\r\n")
                          .arg(QString::number(i), sqlitetext(values.at(i) + QStringLiteral(" again")),
                               i + 1 == values.size() ? QStringLiteral(";") : QStringLiteral(","));
        }
        runscript(platform::toAnsi(script));
        QStringList again;
        for (const QString &v : values)
            again << v + QStringLiteral(" again");
        check(storedlines() == again);
    }
    return 0;
}
