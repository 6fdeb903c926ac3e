/*
 * Opens, closes and identifies one named Qt SQL connection to MySQL or SQLite, and reads a table's
 * index columns back in one shape for both. The constructor registers a Qt connection under its
 * own name, connect() applies the public settings and opens it, and the destructor closes and
 * unregisters it. On SQLite a successful open is followed by registersqlitefunctions(), which
 * hands the callbacks at the top to the new handle. Queries go through database(), which looks the
 * connection up by m_name, so no QSqlDatabase is kept as a member.
 */
#include "labdata/jar/dbconnection.h"

#include "platform/clock.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>

// "connect" also matches inside "connection", so "Lost connection to MySQL server during query"
// counts as lost. Whatever isgoneaway() accepts is accepted here too.
bool islostconnection(const QString &message)
{
    return message.contains(QLatin1String("gone away"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("connect"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("closed "), Qt::CaseInsensitive);
}

bool isgoneaway(const QString &message)
{
    return message.contains(QLatin1String("gone away"), Qt::CaseInsensitive);
}

namespace
{

// Atomic, so connections built at the same moment on different threads still get different Qt
// names.
std::atomic<int> connectionserial{0};

// Letter case and trailing blanks ignored, as MySQL's PAD SPACE collations compare.
int padspacecompare(void *, int len1, const void *p1, int len2, const void *p2)
{
    const auto *a = static_cast<const unsigned char *>(p1);
    const auto *b = static_cast<const unsigned char *>(p2);
    // Lengths are in bytes and the buffers need not end in a zero. Trimming before decoding is
    // sound because byte 0x20 never occurs inside a multi-byte UTF-8 character. "AB  " (4) and
    // "ab" (2) both come down to length 2 and compare as 0.
    while (len1 > 0 && a[len1 - 1] == ' ') {
        --len1;
    }
    while (len2 > 0 && b[len2 - 1] == ' ') {
        --len2;
    }
    const QString sa = QString::fromUtf8(reinterpret_cast<const char *>(a), len1);
    const QString sb = QString::fromUtf8(reinterpret_cast<const char *>(b), len2);
    return sa.compare(sb, Qt::CaseInsensitive);
}

void nowfunction(sqlite3_context *context, int, sqlite3_value **)
{
    const QByteArray text =
        platform::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    // SQLITE_TRANSIENT makes SQLite copy the bytes; text is destroyed when this function returns.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// text REGEXP pattern is called as regexp(pattern, text); MySQL's REGEXP ignores letter case.
void regexpfunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // NULL on either side gives NULL rather than 0, so NOT (x REGEXP y) does not pick up rows with
    // a NULL either.
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
    static thread_local QHash<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end()) {
        // The cache holds at most 65 patterns per thread: a new pattern that finds 65 entries
        // empties it and becomes the first entry again. Clearing comes before the insert, so the
        // iterator used below stays valid.
        if (cache.size() > 64) {
            cache.clear();
        }
        it = cache.insert(pattern, QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    }
    // An invalid pattern is cached like a valid one, so repeating it fails again without another
    // compile. The error makes the calling statement fail.
    if (!it->isValid()) {
        sqlite3_result_error(context, "Invalid regular expression", -1);
        return;
    }
    sqlite3_result_int(context, it->match(text).hasMatch() ? 1 : 0);
}

} // namespace

// Nothing is opened here. fetch_add returns the old count, so the first connection is named
// orbilexjar_1.
tdbconnection::tdbconnection(tdbstack stack, tdbdriver driver)
    : m_stack(stack), m_driver(driver),
      m_name(QStringLiteral("orbilexjar_%1").arg(connectionserial.fetch_add(1) + 1))
{
    // The dbExpress stack reaches MySQL only.
    if (m_stack == tdbstack::dbexpress) {
        m_driver = tdbdriver::mysql;
    }
    QSqlDatabase::addDatabase(
        m_driver == tdbdriver::sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QMYSQL"), m_name);
}

tdbconnection::~tdbconnection()
{
    {
        // The inner scope ends this handle before removeDatabase, since Qt expects no QSqlDatabase
        // copy to be alive when a connection is removed.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

// The false argument stops Qt from opening the connection as a side effect of the lookup. Callers
// should not hold the handle beyond this object's life.
QSqlDatabase tdbconnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

// An open connection returns true at once: changed settings are not applied and connectcount stays
// as it is. To apply them, call disconnect() first.
bool tdbconnection::connect()
{
    QSqlDatabase db = database();
    if (db.isOpen()) {
        return true;
    }
    db.setDatabaseName(databasename);
    if (m_driver == tdbdriver::mysql) {
        db.setHostName(hostname);
        db.setUserName(username);
        db.setPassword(password);
        db.setPort(port > 0 ? port : 3306);
        // Found rows, not changed rows, are reported as affected, so an update that writes the values a
        // row already holds is not mistaken for a row that has gone.
        QString options = QStringLiteral("CLIENT_FOUND_ROWS=1;MYSQL_OPT_CONNECT_TIMEOUT=10");
        if (!socketpath.isEmpty()) {
            options += QStringLiteral(";UNIX_SOCKET=") + socketpath;
        }
        // Qt reads the connect options when it opens the connection, so they must be set before
        // open().
        db.setConnectOptions(options);
    }
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!db.open()) {
        m_lasterror = db.lastError().text();
        return false;
    }
    // SQLite keeps functions and collations per open handle, so they are registered again after
    // each open. If no handle is found, the connection is closed so that connected() cannot report
    // one without them.
    if (m_driver == tdbdriver::sqlite && !registersqlitefunctions()) {
        db.close();
        return false;
    }
    m_lasterror.clear();
    ++m_connectcount;
    return true;
}

void tdbconnection::disconnect()
{
    QSqlDatabase db = database();
    if (db.isOpen()) {
        db.close();
    }
}

bool tdbconnection::connected() const
{
    return database().isOpen();
}

bool tdbconnection::registersqlitefunctions()
{
    const QVariant handle = database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        m_lasterror = QStringLiteral("No SQLite handle");
        return false;
    }
    // The variant stores the pointer itself, so data() is the address of a sqlite3* and needs one
    // more dereference.
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    if (!db) {
        m_lasterror = QStringLiteral("No SQLite handle");
        return false;
    }
    for (const char *name : {"PADSPACE", "latin1_swedish_ci", "latin1_general_ci", "utf8_general_ci",
                             "utf8mb4_general_ci", "utf8mb3_general_ci"}) {
        sqlite3_create_collation(db, name, SQLITE_UTF8, nullptr, padspacecompare);
    }
    sqlite3_create_function(db, "NOW", 0, SQLITE_UTF8, nullptr, nowfunction, nullptr, nullptr);
    // REGEXP depends on its arguments alone and may be marked deterministic; NOW follows the clock
    // and must not be.
    sqlite3_create_function(db, "REGEXP", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, regexpfunction,
                            nullptr, nullptr);
    return true;
}

QString tdbconnection::serverversion() const
{
    if (!connected()) {
        return {};
    }
    QSqlQuery q(database());
    const QString statement = m_driver == tdbdriver::sqlite ? QStringLiteral("SELECT sqlite_version()")
                                                            : QStringLiteral("SELECT VERSION()");
    if (q.exec(statement) && q.next()) {
        return q.value(0).toString();
    }
    return {};
}

qint64 tdbconnection::connectionid() const
{
    if (m_driver != tdbdriver::mysql || !connected()) {
        return -1;
    }
    QSqlQuery q(database());
    if (q.exec(QStringLiteral("SELECT CONNECTION_ID()")) && q.next()) {
        return q.value(0).toLongLong();
    }
    return -1;
}

// The result is also empty when the connection is missing or closed, the name is empty or the
// query fails, so empty does not prove that the table has no index.
std::vector<tserverindexcolumn> serverindexcolumns(tdbconnection *c, const QString &table)
{
    std::vector<tserverindexcolumn> rows;
    if (!c || !c->connected() || table.isEmpty()) {
        return rows;
    }
    QString quoted = table;
    // A backtick inside a quoted name is written twice: a`b becomes a``b.
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    QSqlQuery q(c->database());
    if (!c->issqlite()) {
        if (q.exec(QStringLiteral("SHOW INDEX FROM `") + quoted + QLatin1Char('`'))) {
            const QSqlRecord rec = q.record();
            const int key = rec.indexOf(QStringLiteral("Key_name"));
            const int col = rec.indexOf(QStringLiteral("Column_name"));
            const int order = rec.indexOf(QStringLiteral("Collation"));
            while (q.next()) {
                rows.push_back({q.value(key).toString(), q.value(col).toString(),
                                order >= 0 && q.value(order).toString() == QLatin1String("D")});
            }
        }
        return rows;
    }
    if (q.exec(QStringLiteral("PRAGMA table_info(`") + quoted + QStringLiteral("`)"))) {
        std::vector<std::pair<int, QString>> pk;
        while (q.next()) {
            // Column 5 of table_info is the 1-based place in the primary key, 0 for other columns.
            // For PRIMARY KEY (b, a) with a declared first, the pairs (2, a), (1, b) sort to b, a.
            if (q.value(5).toInt() > 0) {
                pk.emplace_back(q.value(5).toInt(), q.value(1).toString());
            }
        }
        std::sort(pk.begin(), pk.end());
        for (const auto &p : pk) {
            rows.push_back({QStringLiteral("PRIMARY"), p.second, false});
        }
    }
    QStringList indexes;
    if (q.exec(QStringLiteral("PRAGMA index_list(`") + quoted + QStringLiteral("`)"))) {
        while (q.next()) {
            indexes << q.value(1).toString();
        }
    }
    std::reverse(indexes.begin(), indexes.end());
    for (const QString &ix : indexes) {
        QSqlQuery info(c->database());
        if (info.exec(QStringLiteral("PRAGMA index_xinfo(`") + ix + QStringLiteral("`)"))) {
            while (info.next()) {
                // Column 5 of index_xinfo is 1 for key columns and 0 for those SQLite adds itself,
                // such as the rowid; column 3 is 1 for descending.
                if (info.value(5).toInt() == 1) {
                    rows.push_back({ix, info.value(2).toString(), info.value(3).toInt() == 1});
                }
            }
        }
    }
    return rows;
}
