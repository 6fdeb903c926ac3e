// Feeds bytes to the CSV import into a table (LoadfromCSV) as the file it is given, on a table of
// SQLite in memory (which has no bulk loader: the statement fails there, as it may on a server). The
// statement must be two whole statements whose quotes close, and when the import tidies the file
// (blank lines out), the rows the bulk loader reads from it, as its statement describes them, stay
// the same apart from blank rows.

#include "fuzzcheck.h"

#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqljartable.h"
#include "labdata/jar/sqlscript.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{

QString filename()
{
    static const QString folder = QDir::tempPath() + QStringLiteral("/fuzz_csvload_%1/").arg(::getpid());
    static const bool made = QDir().mkpath(folder);
    (void)made;
    return folder + QStringLiteral("load.csv");
}

// The database and table stay for the whole run; they go at exit before Qt's own register of
// connections (made with the first connection) does.
tMysqlJardatabase *litedb = nullptr;
tmysqljartable *litetable = nullptr;

void closetable()
{
    delete litetable;
    litetable = nullptr;
    delete litedb;
    litedb = nullptr;
}

tmysqljartable &table()
{
    if (!litetable) {
        litedb = new tMysqlJardatabase(QStringLiteral(":memory:"));
        litedb->UsingZeos = true;
        litedb->zeosprotocol = QStringLiteral("sqlite");
        check(
            litedb->opendatabase(QStringLiteral(":memory:"), QString(), QString(), QString(), QString(), 0));
        check(litedb->execdirect(
                  QStringLiteral("CREATE TABLE items (Code TEXT PRIMARY KEY, Name TEXT, Qty INT)")) >= 0);
        litetable = new tmysqljartable;
        check(litetable->open(litedb->databasename, QStringLiteral("items"), 0));
        std::atexit(closetable);
    }
    return *litetable;
}

// The text between the quotes after a clause of the statement, with its backslash escapes undone.
QByteArray clause(const QString &statement, const QString &name)
{
    const qsizetype at = statement.indexOf(name + QStringLiteral(" '"));
    check(at >= 0);
    QByteArray out;
    for (qsizetype i = at + name.size() + 2; i < statement.size() && statement.at(i) != QLatin1Char('\'');
         ++i) {
        QChar c = statement.at(i);
        if (c == QLatin1Char('\\') && i + 1 < statement.size()) {
            c = statement.at(++i);
            c = c == QLatin1Char('r') ? QLatin1Char('\r') : c == QLatin1Char('n') ? QLatin1Char('\n') : c;
        }
        out += char(c.unicode());
    }
    return out;
}

// The rows as the bulk loader reads them: fields end at the delimiter; a field that starts with a
// double quote runs to a quote followed by the delimiter, the line end or the end of the file, a
// doubled quote inside giving one. Rows that are a bare line end are left out, except the first.
QList<QByteArrayList> rows(const QByteArray &bytes, const QByteArray &delimiter, const QByteArray &terminator)
{
    QList<QByteArrayList> out;
    QByteArrayList row;
    QByteArray field;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    auto at = [&](qsizetype p, const QByteArray &what) {
        return !what.isEmpty() && QByteArrayView(bytes).sliced(p).startsWith(what);
    };
    auto endrow = [&] {
        row << field;
        field.clear();
        if (out.isEmpty() || row.size() > 1 || !row.first().isEmpty())
            out << row;
        row.clear();
    };
    while (i < n) {
        if (field.isEmpty() && bytes.at(i) == '"') {
            ++i;
            while (i < n) {
                if (bytes.at(i) == '"' && i + 1 < n && bytes.at(i + 1) == '"') {
                    field += '"';
                    i += 2;
                } else if (bytes.at(i) == '"' &&
                           (i + 1 == n || at(i + 1, delimiter) || at(i + 1, terminator))) {
                    ++i;
                    break;
                } else {
                    field += bytes.at(i++);
                }
            }
            continue;
        }
        if (at(i, delimiter)) {
            row << field;
            field.clear();
            i += delimiter.size();
        } else if (at(i, terminator)) {
            endrow();
            i += terminator.size();
        } else {
            field += bytes.at(i++);
        }
    }
    if (!row.isEmpty() || !field.isEmpty())
        endrow();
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
    const QByteArray before(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(filename());
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
    }
    tmysqljartable &t = table();
    t.lastloadstatement.clear();
    t.LoadfromCSV(filename(), size > 0 ? QLatin1Char(char(data[0])) : QLatin1Char('I'));
    jarerror->clearerror();
    if (t.lastloadstatement.isEmpty())
        return 0;

    const QStringList statements = splitsqlstatements(t.lastloadstatement);
    check(statements.size() == 2 && sqlquotesclosed(t.lastloadstatement));
    check(statements.at(1).endsWith(QStringLiteral(" IGNORE 1 ROWS")));
    const QByteArray delimiter = clause(t.lastloadstatement, QStringLiteral("FIELDS TERMINATED BY"));
    const QByteArray terminator = clause(t.lastloadstatement, QStringLiteral("LINES TERMINATED BY"));

    QFile f(filename());
    check(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    check(rows(after, delimiter, terminator) == rows(before, delimiter, terminator));
    return 0;
}
