/*
 * Keeps a query's result as an in-memory copy that can be browsed, sorted, searched and edited,
 * and later writes the changes back row by row. The source dataset runs the SQL and offers a
 * forward-only cursor; loading copies its fields and rows and works out table and key. Edits go to
 * a buffer, and posting moves it into a row whose state and original values form the change log.
 * The cursor is a position mapped through cached sorted views to storage indexes, so views must be
 * updated or invalidated before it is set. On MySQL a marker row sent with a batch settles a
 * commit of unknown outcome later.
 */
#include "labdata/jar/clientdataset.h"

#include "labdata/jar/mysqlstatement.h"

#include "platform/codepage.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

#include <algorithm>
#include <unordered_map>

// ---- Source dataset ---------------------------------------------------------------------------------------

tsourcedataset::tsourcedataset(tdbconnection *connection) : m_connection(connection) {}

void tsourcedataset::setconnection(tdbconnection *connection)
{
    close();
    m_connection = connection;
}

// Without a connection the answer is dbexpress, so the line break handling in setsql() and sql()
// stays off until a Zeos connection is set.
tdbstack tsourcedataset::stack() const
{
    return m_connection ? m_connection->stack() : tdbstack::dbexpress;
}

// New text closes the cursor and drops the prepared flag, so that run() builds a new query instead
// of executing the statement prepared for the old text. Setting the stored text again leaves an
// open cursor alone.
void tsourcedataset::setsql(const QString &sql)
{
    if (sql != m_sql) {
        close();
        m_prepared = false;
    }
    m_sql = sql;
    // A Zeos statement is held as lines: one line break ends it.
    if (stack() == tdbstack::zeos && m_sql.endsWith(QLatin1Char('\n'))) {
        // One break is taken off, in either form: "SELECT 1\r\n" is stored as "SELECT 1", while
        // "SELECT 1\n\n" keeps its first break. sql() puts one back.
        m_sql.chop(1);
        if (m_sql.endsWith(QLatin1Char('\r'))) {
            m_sql.chop(1);
        }
    }
}

QString tsourcedataset::sql() const
{
    // Text set with or without a final line break reads back with one. Empty text stays empty, so
    // a caller can still test for "no statement".
    if (stack() == tdbstack::zeos && !m_sql.isEmpty()) {
        return m_sql + QLatin1Char('\n');
    }
    return m_sql;
}

// Names match without regard to letter case, and a second call for a name replaces the value in
// place. The spelling of the first call is kept, and run() binds with that spelling.
void tsourcedataset::setparam(const QString &paramname, const QVariant &value)
{
    for (auto &p : m_params) {
        if (p.first.compare(paramname, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_params.emplace_back(paramname, value);
}

QStringList tsourcedataset::paramnames() const
{
    QStringList names;
    for (const auto &p : m_params) {
        names << p.first;
    }
    return names;
}

// Prepares ahead of time on a new query object. Parameter values are not needed yet: run() binds
// them at execution and reuses this query as long as m_prepared holds.
bool tsourcedataset::prepare()
{
    close();
    if (!m_connection || !m_connection->connected()) {
        m_lasterror = QStringLiteral("Connection closed ");
        return false;
    }
    m_query = std::make_unique<QSqlQuery>(m_connection->database());
    m_prepared = m_query->prepare(m_sql);
    if (!m_prepared) {
        m_lasterror = m_query->lastError().text();
    }
    return m_prepared;
}

// Executes in one of three ways: positional values go first and prepare the text on each run;
// named parameters or an earlier prepare() use a prepared statement; plain text is executed
// directly. With forrows the statement must yield a result set, and success makes the dataset
// active. Each failure leaves its text in m_lasterror and the dataset inactive.
bool tsourcedataset::run(bool forrows)
{
    m_active = false;
    if (!m_connection) {
        m_lasterror = QStringLiteral("No connection");
        return false;
    }
    if (!m_connection->connected()) {
        m_lasterror = QStringLiteral("Connection closed ");
        return false;
    }
    if (m_sql.trimmed().isEmpty()) {
        m_lasterror = QStringLiteral("No SQL statement");
        return false;
    }
    // A query made by prepare() is kept because it carries the prepared statement; otherwise a run
    // starts on a new object.
    if (!m_query || !m_prepared) {
        m_query = std::make_unique<QSqlQuery>(m_connection->database());
    }
    // Forward-only results can be read through once and are not cached by Qt. That is enough here,
    // as loadfromsource() copies the rows.
    m_query->setForwardOnly(true);
    bool ok;
    // Marks the coming result as unread. loadfromsource() sets the flag after reading, which tells
    // the next load that the cursor is used up.
    fetched = false;
    if (!positional.isEmpty()) {
        ok = m_query->prepare(m_sql);
        // ok guards the loop as well as the exec, so a failed prepare falls through to the common
        // error handling below with its message intact.
        for (int i = 0; ok && i < positional.size(); ++i) {
            m_query->bindValue(i, positional[i]);
        }
        ok = ok && m_query->exec();
    } else if (!m_params.empty() || m_prepared) {
        if (!m_prepared && !m_query->prepare(m_sql)) {
            m_lasterror = m_query->lastError().text();
            return false;
        }
        for (const auto &p : m_params) {
            m_query->bindValue(QLatin1Char(':') + p.first, p.second);
        }
        ok = m_query->exec();
    } else {
        ok = m_query->exec(m_sql);
    }
    if (!ok) {
        m_lasterror = m_query->lastError().text();
        // A driver may report failure with blank text. The fallback makes sure that a caller who
        // shows m_lasterror has something to show.
        if (m_lasterror.trimmed().isEmpty()) {
            m_lasterror = QStringLiteral("SQL error");
        }
        return false;
    }
    // Whether there is a result set is known after execution. Opening a statement such as an
    // UPDATE therefore ends in this error after the statement has run.
    if (forrows && !m_query->isSelect()) {
        m_lasterror = QStringLiteral("Cursor not returned from query");
        return false;
    }
    m_lasterror.clear();
    m_active = forrows;
    return true;
}

bool tsourcedataset::open()
{
    if (m_active) {
        return true;
    }
    return run(true);
}

// Releases the result but keeps the query object, so a prepared statement can run again. reset()
// is the way to drop the statement too.
void tsourcedataset::close()
{
    m_active = false;
    if (m_query) {
        m_query->finish();
    }
}

// Destroys the query and with it the prepared statement. The SQL text and the parameters stay, so
// the next run prepares afresh from them.
void tsourcedataset::reset()
{
    m_active = false;
    m_prepared = false;
    m_query.reset();
}

// Returns -1 on failure and otherwise the number of affected rows. Qt reports -1 when a driver
// doesn't know the number; that becomes 0 here, so that it can't be mistaken for a failure.
qint64 tsourcedataset::execute()
{
    close();
    if (!run(false)) {
        return -1;
    }
    // Read before finish(), which ends the result the count belongs to.
    const qint64 affected = m_query->numRowsAffected();
    m_query->finish();
    return affected < 0 ? 0 : affected;
}

// ---- Fields -----------------------------------------------------------------------------------------------

bool tfielddef::isnumeric() const
{
    switch (type) {
    case tfieldtype::smallint:
    case tfieldtype::integer:
    case tfieldtype::largeint:
    case tfieldtype::floating:
    case tfieldtype::boolean:
        return true;
    default:
        return false;
    }
}

// A string takes one more than its declared size, so size 10 gives 11. Memo, blob and unknown
// fields have no fixed size and give 0.
int tfielddef::datasize() const
{
    switch (type) {
    case tfieldtype::string:
        return size + 1;
    case tfieldtype::smallint:
        return 2;
    case tfieldtype::integer:
    case tfieldtype::date:
    case tfieldtype::time:
        return 4;
    case tfieldtype::boolean:
        return 2;
    case tfieldtype::largeint:
    case tfieldtype::floating:
    case tfieldtype::datetime:
        return 8;
    default:
        return 0;
    }
}

namespace
{

tfieldtype typeofvalue(const QSqlField &f, bool mysql)
{
    switch (f.metaType().id()) {
    case QMetaType::QString: {
        // MySQL reports text columns in bytes of the connection's character set (4 per character); a
        // column of 16384 characters or more is a memo.
        const qsizetype chars = mysql && f.length() > 0 ? f.length() / 4 : f.length();
        // A MySQL length of 65532 gives 16383 characters and is still a string; 65536 gives 16384
        // and is a memo. An unknown length, zero or less, counts as a string.
        return chars >= 16384 ? tfieldtype::memo : tfieldtype::string;
    }
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return tfieldtype::smallint;
    case QMetaType::Int:
    case QMetaType::UInt:
        return tfieldtype::integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return tfieldtype::largeint;
    case QMetaType::Bool:
        return tfieldtype::boolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return tfieldtype::floating;
    case QMetaType::QDate:
        return tfieldtype::date;
    case QMetaType::QTime:
        return tfieldtype::time;
    case QMetaType::QDateTime:
        return tfieldtype::datetime;
    case QMetaType::QByteArray:
        return tfieldtype::blob;
    default:
        return tfieldtype::unknown;
    }
}

// The common text form for display, for comparing values and for text keys. Null gives empty text.
// Date-times are cut to whole seconds, so two that differ in milliseconds have the same text.
// Floating values use 15 significant digits, which hides rounding noise: 0.1 + 0.2 reads as 0.3.
QString valuetext(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        return {};
    }
    switch (v.metaType().id()) {
    case QMetaType::QByteArray:
        return platform::fromAnsi(v.toByteArray());
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

// Decides whether an edit really changed a field. Values of different types are compared by text,
// so the integer 5 and the string "5" are the same; if either side is a byte array, the bytes are
// compared.
bool samevalue(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull();
    const bool nb = !b.isValid() || b.isNull();
    if (na || nb) {
        // Null equals only null: replacing a null with an empty string counts as a change and is
        // sent to the server.
        return na == nb;
    }
    if (a.metaType().id() == QMetaType::QByteArray || b.metaType().id() == QMetaType::QByteArray) {
        return a.toByteArray() == b.toByteArray();
    }
    return valuetext(a) == valuetext(b);
}

// A backtick inside the name is doubled, otherwise it would end the quoted name early. MySQL and
// SQLite both accept this form of quoting.
QString quotename(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + q + QLatin1Char('`');
}

// One key part of a row, ready for comparing.
struct tkeypart {
    // The numbering is also an order: comparepart() relies on null being the lowest kind.
    int kind = 0; // 0 null, 1 number, 2 text
    double number = 0;
    QString text;
};

// Converts a value once, so that sorting compares ready numbers or texts. In a numeric field "12"
// becomes the number 12, while "abc" can't be converted and becomes a text key instead of being
// lost.
tkeypart makekeypart(const QVariant &v, bool numeric)
{
    tkeypart k;
    if (!v.isValid() || v.isNull()) {
        return k;
    }
    if (numeric) {
        bool ok = false;
        k.number = v.toDouble(&ok);
        if (ok) {
            k.kind = 1;
            return k;
        }
    }
    k.kind = 2;
    k.text = valuetext(v);
    return k;
}

// The key parts of searched values, one for each of the view's leading fields.
std::vector<tkeypart> searchkey(const QVector<tfielddef> &fielddefs, const QVector<int> &viewfields,
                                const QVariantList &values)
{
    // Fewer values than view fields give a shorter key, and the comparison stops at the shorter
    // one; that is what makes a search on leading fields work. Values beyond the view's fields are
    // ignored.
    std::vector<tkeypart> search;
    for (int i = 0; i < values.size() && i < viewfields.size(); ++i) {
        search.push_back(makekeypart(values[i], fielddefs[viewfields[i]].isnumeric()));
    }
    return search;
}

// Text order as the desktop sorts it: letter case only decides between otherwise equal texts, lower
// case first; with caseinsensitive it decides nothing. partial: a key that begins with the search
// text counts as equal.
int comparetext(const QString &key, const QString &search, bool caseinsensitive, bool partial)
{
    // For a partial search the key is cut to the length of the search text: "Smithson" against
    // "Smith" is compared as "Smith". A key shorter than the search text isn't cut and so can't
    // match.
    const QStringView k =
        partial && key.size() > search.size() ? QStringView(key).left(search.size()) : QStringView(key);
    const int r = k.compare(search, Qt::CaseInsensitive);
    if (r != 0 || caseinsensitive) {
        return r;
    }
    // By code, 'A' (65) comes before 'a' (97). The negated result turns that round and puts lower
    // case first.
    return -k.compare(search, Qt::CaseSensitive);
}

// Null sorts before any value and equals another null. Two numbers compare by value, so 9 is
// before 10. A number against a text is compared as text, so 10 is before "9" there.
int comparepart(const tkeypart &a, const tkeypart &b, bool caseinsensitive, bool partial)
{
    if (a.kind != b.kind) {
        if (a.kind == 0 || b.kind == 0) {
            return a.kind < b.kind ? -1 : 1;
        }
        // A number against a text: compare as text.
        const QString ta = a.kind == 1 ? QString::number(a.number, 'g', 15) : a.text;
        const QString tb = b.kind == 1 ? QString::number(b.number, 'g', 15) : b.text;
        return comparetext(ta, tb, caseinsensitive, partial);
    }
    if (a.kind == 1) {
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    }
    if (a.kind == 2) {
        return comparetext(a.text, b.text, caseinsensitive, partial);
    }
    return 0;
}

} // namespace

// One stored row. It is held by pointer, so its address stays the same while the vectors around it
// grow, shrink or are sorted.
struct tclientdataset::trow {
    QVector<QVariant> values;
    // The values as last known from the server, filled while state is modified. UPDATE and DELETE
    // statements use them to find the row.
    QVector<QVariant> original;
    trowstate state = trowstate::unmodified;
    // Identifies the row while a batch's outcome is pending, when storage indexes may shift.
    // mergeoutcomes() also uses -1 as the mark for a row to be removed.
    int serial = 0;
};

// The rows sorted on some fields; rebuilt after any change of the rows.
struct tclientdataset::tsortedview {
    QVector<int> fields;
    int options = 0;
    // While this is true, keys has one entry per row in m_rows, and order and positionof are each
    // other's inverse: order[positionof[x]] == x.
    bool valid = false;
    std::vector<int> order;                  // storage indexes in sorted order
    std::vector<int> positionof;             // storage index -> position
    std::vector<std::vector<tkeypart>> keys; // per storage index

    // Compares as many parts as both keys have. In a view on two fields, a search key with one
    // value thus equals the keys that start with that value. Descending order flips the sign here,
    // so that sorting and binary searches use the same order.
    int compare(const std::vector<tkeypart> &a, const std::vector<tkeypart> &b, bool partial) const
    {
        const size_t n = std::min(a.size(), b.size());
        const bool ci = (options & ixcaseinsensitive) != 0;
        for (size_t i = 0; i < n; ++i) {
            int r = comparepart(a[i], b[i], ci, partial);
            if (r != 0) {
                return (options & ixdescending) ? -r : r;
            }
        }
        return 0;
    }
};

// On MariaDB/MySQL a change statement runs on the client handle (one round trip a run); elsewhere
// through a Qt query.
struct tclientdataset::tstatement {
    // Exactly one of the two is used, chosen in prepare(). native being set is what the other
    // methods go by.
    std::unique_ptr<tmysqlstatement> native;
    std::unique_ptr<QSqlQuery> query;

    // A failure on the client handle is reported as it is; there is no second try through Qt.
    bool prepare(const QSqlDatabase &db, const QString &sql, QString &message)
    {
        if (tmysqlstatement::available(db)) {
            native = std::make_unique<tmysqlstatement>();
            if (!native->prepare(db, sql)) {
                message = native->lasterror();
                return false;
            }
            return true;
        }
        query = std::make_unique<QSqlQuery>(db);
        if (!query->prepare(sql)) {
            message = query->lastError().text();
            return false;
        }
        return true;
    }
    // Binds by position, so the values must stand in the order of the question marks in the SQL.
    // On failure the message is never blank, since applyupdates() shows it and tests it for a lost
    // connection.
    bool exec(const QVector<QVariant> &binds, QString &message)
    {
        bool ok = false;
        if (native) {
            ok = native->exec(binds);
            message = ok ? QString() : native->lasterror();
        } else {
            for (int i = 0; i < binds.size(); ++i) {
                query->bindValue(i, binds[i]);
            }
            ok = query->exec();
            message = ok ? QString() : query->lastError().text();
        }
        if (!ok && message.trimmed().isEmpty()) {
            message = QStringLiteral("SQL error");
        }
        return ok;
    }
    qint64 numrowsaffected() const { return native ? native->numrowsaffected() : query->numRowsAffected(); }
    QVariant lastinsertid() const { return native ? native->lastinsertid() : query->lastInsertId(); }
    void finish()
    {
        if (query) {
            query->finish();
        }
    }
};

// Constructor and destructor are defined here, after trow, tsortedview and tstatement, because a
// unique_ptr needs the complete type to destroy what it holds.
tclientdataset::tclientdataset() = default;
tclientdataset::~tclientdataset() = default;

// Takes the name after the first FROM that is followed by one, without schema and quotes: "FROM
// shop.orders o" gives "orders". Joined tables after it are not looked at. An empty result means
// that applyupdates() has no table to write to.
QString tclientdataset::tablefromsql(const QString &sql)
{
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+([`\\w.$]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(sql);
    if (!m.hasMatch()) {
        return {};
    }
    QString name = m.captured(1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        name = name.mid(dot + 1);
    }
    name.remove(QLatin1Char('`'));
    return name;
}

void tclientdataset::setloaderror(const QString &message)
{
    m_lasterror = message.trimmed().isEmpty() ? QStringLiteral("Open error") : message;
}

// An active dataset is left as it is, pending changes included. refresh() is the way to read the
// rows again.
bool tclientdataset::open()
{
    if (active()) {
        return true;
    }
    if (!source) {
        setloaderror(QStringLiteral("Missing data provider or data packet"));
        return false;
    }
    return loadfromsource();
}

// Reads the source's cursor to its end into new rows, then finds the table and its primary key
// and, unless the server's order is wanted, sorts the copy on the key. It returns with the cursor
// on the first row, or with m_lasterror set.
bool tclientdataset::loadfromsource()
{
    // The provider runs the statement afresh for every load, unless its result is fresh and unread.
    if (!source->active() || source->fetched) {
        // A result that the caller has opened but not read is taken as it is, which saves running
        // the statement twice. A result already read is closed, so that open() executes again.
        source->close();
    }
    if (!source->open()) {
        setloaderror(source->lasterror());
        return false;
    }
    QSqlQuery &q = source->query();
    const QSqlRecord rec = q.record();
    const bool mysql = source->connection() && !source->connection()->issqlite();
    QVector<tfielddef> fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        tfielddef def;
        def.name = f.name();
        def.type = typeofvalue(f, mysql);
        if (def.type == tfieldtype::string) {
            // A MySQL length of 160 bytes becomes a size of 40 characters; SQLite's length is
            // taken unchanged. Where no length is known, 255 is used.
            def.size = f.length() > 0 ? int(mysql ? f.length() / 4 : f.length()) : 255;
        }
        def.autoincrement = f.isAutoValue();
        // Keep the flags a caller gave a field of the same name before a reload.
        for (const auto &old : m_fields) {
            if (old.name.compare(def.name, Qt::CaseInsensitive) == 0) {
                def.providerflags = old.providerflags;
            }
        }
        fields << def;
    }
    // The old copy is replaced from here on. An open that failed above has left the former fields
    // and rows in place.
    m_fields = fields;
    m_rows.clear();
    m_deleted.clear();
    const int n = rec.count();
    while (q.next()) {
        auto row = std::make_unique<trow>();
        // Each row holds one value per field, even when null. Views, checkunique() and applyone()
        // index values by field number without checking the size.
        row->values.resize(n);
        for (int i = 0; i < n; ++i) {
            row->values[i] = q.value(i);
        }
        // The counter goes on across reloads, so a serial remembered from an earlier load doesn't
        // match a row of this one.
        row->serial = ++m_rowserial;
        m_rows.push_back(std::move(row));
    }
    source->fetched = true;
    // next() returns false at the end of the rows and on an error alike; lastError() tells them
    // apart. A half-read copy is thrown away so it can't pass for the full result.
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError) {
        const QString message = q.lastError().text();
        m_rows.clear();
        source->close();
        setloaderror(message);
        return false;
    }
    m_table = providertable.isEmpty() ? tablefromsql(source->plainsql()) : providertable;
    m_serverkey.clear();
    if (!m_table.isEmpty() && source->connection()) {
        const QSqlIndex pk = source->connection()->database().primaryIndex(m_table);
        for (int i = 0; i < pk.count(); ++i) {
            m_serverkey << pk.fieldName(i);
        }
    }
    if (!mysql && m_serverkey.size() == 1) {
        // SQLite: a single INTEGER key is the row id, given by the server on insert.
        const int f = fieldindex(m_serverkey.first());
        if (f >= 0 && (m_fields[f].type == tfieldtype::largeint || m_fields[f].type == tfieldtype::integer)) {
            // applyone() writes the id of a new row into a field with this mark if it was left
            // null.
            m_fields[f].autoincrement = true;
        }
    }
    if (!retainserverorder) {
        // Without the server's order the copy comes sorted on its key fields.
        const QVector<int> key = keyfields();
        if (!key.isEmpty()) {
            // Keys are built once per row before sorting. They have to be complete before the rows
            // are moved out of m_rows further down.
            std::vector<std::vector<tkeypart>> keys;
            std::vector<int> order(m_rows.size());
            for (size_t r = 0; r < m_rows.size(); ++r) {
                order[r] = int(r);
            }
            auto keyof = [&](int r) {
                std::vector<tkeypart> k;
                for (int f : key) {
                    k.push_back(makekeypart(m_rows[r]->values[f], m_fields[f].isnumeric()));
                }
                return k;
            };
            for (size_t r = 0; r < m_rows.size(); ++r) {
                keys.push_back(keyof(int(r)));
            }
            // Stable, so rows with equal keys stay in the order the server sent them.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                for (size_t i = 0; i < keys[a].size(); ++i) {
                    const int c = comparepart(keys[a][i], keys[b][i], false, false);
                    if (c != 0) {
                        return c < 0;
                    }
                }
                return false;
            });
            std::vector<std::unique_ptr<trow>> sorted;
            sorted.reserve(m_rows.size());
            for (int r : order) {
                sorted.push_back(std::move(m_rows[r]));
            }
            m_rows = std::move(sorted);
        }
    }
    m_state = tdatasetstate::browse;
    // The views hold indexes into the former rows. They are marked invalid before the cursor is
    // placed, and viewfor() sorts anew on demand.
    invalidateviews();
    resetcursor();
    clearerror();
    return true;
}

// Makes an open, empty dataset that needs no source: rows come in through insert() and post().
// What was held before, pending changes included, is dropped by close().
void tclientdataset::createdataset(const QVector<tfielddef> &fields)
{
    close();
    m_fields = fields;
    m_state = tdatasetstate::browse;
    invalidateviews();
    resetcursor();
}

// Empties the copy and its change log. The rows are not logged as deleted, so applyupdates() sends
// no deletes for them.
void tclientdataset::emptydataset()
{
    if (!active()) {
        return;
    }
    m_rows.clear();
    m_deleted.clear();
    m_state = tdatasetstate::browse;
    invalidateviews();
    resetcursor();
}

// Throws away the rows, pending changes, an unfinished edit and the memory of a batch in doubt.
// Field and index definitions stay, and thanks to the former a later load can carry over the
// provider flags.
void tclientdataset::close()
{
    m_doubt = {};
    m_rows.clear();
    m_deleted.clear();
    m_views.clear();
    m_statements.clear();
    m_buffer.clear();
    m_state = tdatasetstate::inactive;
    m_position = -1;
    m_bof = m_eof = true;
}

bool tclientdataset::refresh()
{
    if (!active()) {
        m_lasterror = QStringLiteral("Cannot perform this operation on a closed dataset");
        return false;
    }
    // Loading replaces all rows, so posted changes that haven't been applied would be lost.
    if (changecount() > 0) {
        m_lasterror = QStringLiteral("Must apply updates before refreshing data");
        return false;
    }
    // A dataset filled by hand has nothing to read again, which counts as success.
    if (!source) {
        return true;
    }
    // The cursor is kept by number, not by row: from record 12 it goes to record 9 if 9 rows are
    // left.
    const int keep = recno();
    // Closing first forces a new run even if the source has an unread result.
    source->close();
    const bool ok = loadfromsource();
    if (ok && keep > 0) {
        setrecno(std::min(keep, recordcount()));
    }
    return ok;
}

// Letter case is ignored, and the first of several fields with the same name wins. Returns -1 if
// there is none, which value() and setvalue() accept as an invalid field.
int tclientdataset::fieldindex(const QString &fieldname) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(fieldname, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// During an edit or insert the buffer answers, so callers see what they have just set. Otherwise
// the value comes from the row at the cursor. A bad field number or an empty dataset gives an
// invalid variant.
QVariant tclientdataset::value(int field) const
{
    if (field < 0 || field >= m_fields.size()) {
        return {};
    }
    if (m_state == tdatasetstate::edit || m_state == tdatasetstate::insert) {
        return m_buffer.value(field);
    }
    const int r = rowat(m_position);
    return r < 0 ? QVariant() : m_rows[r]->values.value(field);
}

QString tclientdataset::text(int field) const
{
    return valuetext(value(field));
}

bool tclientdataset::isnull(int field) const
{
    const QVariant v = value(field);
    return !v.isValid() || v.isNull();
}

// The value as the server is believed to hold it, whatever is in the edit buffer. A new row has
// none; an unmodified row's current values are its old ones.
QVariant tclientdataset::oldvalue(int field) const
{
    const int r = rowat(m_position);
    if (r < 0 || field < 0 || field >= m_fields.size()) {
        return {};
    }
    const trow &row = *m_rows[r];
    if (row.state == trowstate::inserted) {
        return {};
    }
    return row.state == trowstate::modified ? row.original.value(field) : row.values.value(field);
}

// Writes to the buffer alone. The stored row and the sorted views change in post(), so cancel()
// has nothing to undo but the buffer.
bool tclientdataset::setvalue(int field, const QVariant &v)
{
    if (m_state != tdatasetstate::edit && m_state != tdatasetstate::insert) {
        m_lasterror = QStringLiteral("Dataset not in edit or insert mode");
        return false;
    }
    if (field < 0 || field >= m_fields.size()) {
        m_lasterror = QStringLiteral("Field not found");
        return false;
    }
    m_buffer[field] = v;
    return true;
}

// ---- Orders and cursor ------------------------------------------------------------------------------------

void tclientdataset::invalidateviews()
{
    // Sorting is put off until viewfor() is asked for a view, so several changes in a row cost one
    // sort.
    for (auto &v : m_views) {
        v.second->valid = false;
    }
}

// Moves one row to its place in each valid view, which is cheaper than sorting again. The row must
// already be in m_rows with its new values, and the call must come before settorow(), which reads
// positionof.
void tclientdataset::viewsrowposted(int storageindex, bool inserted)
{
    for (auto &entry : m_views) {
        tsortedview *v = entry.second.get();
        if (!v->valid) {
            continue;
        }
        std::vector<tkeypart> key;
        for (int fi : v->fields) {
            key.push_back(makekeypart(m_rows[storageindex]->values[fi], m_fields[fi].isnumeric()));
        }
        if (inserted) {
            // A new row has to be the next one in storage. If the view has lost step with the
            // rows, it is left for a full rebuild.
            if (storageindex != int(v->keys.size())) {
                v->valid = false;
                continue;
            }
            v->keys.push_back(key);
        } else {
            bool same = key.size() == v->keys[storageindex].size();
            for (size_t i = 0; same && i < key.size(); ++i) {
                // The kind is checked too, because comparepart() finds the number 5 and the text
                // "5" equal although they sort differently among other keys.
                same = key[i].kind == v->keys[storageindex][i].kind &&
                       comparepart(key[i], v->keys[storageindex][i], false, false) == 0;
            }
            if (same) {
                continue;
            }
            // Taken out while positionof still gives the old place, and before the key changes:
            // the binary search below needs the remaining order to be sorted.
            v->order.erase(v->order.begin() + v->positionof[storageindex]);
            v->keys[storageindex] = key;
        }
        // Its place among equal keys is by storage, as a full sort puts it.
        auto at = std::lower_bound(v->order.begin(), v->order.end(), storageindex, [v](int x, int row) {
            const int c = v->compare(v->keys[x], v->keys[row], false);
            // Among equal keys the storage index decides: if rows 2, 5 and 9 share a key, row 5
            // goes between the other two.
            return c < 0 || (c == 0 && x < row);
        });
        v->order.insert(at, storageindex);
        v->positionof.resize(v->order.size());
        for (size_t p = 0; p < v->order.size(); ++p) {
            v->positionof[v->order[p]] = int(p);
        }
    }
}

// Takes the storage index the row had, and expects that m_rows has closed the gap already.
void tclientdataset::viewsrowremoved(int storageindex)
{
    for (auto &entry : m_views) {
        tsortedview *v = entry.second.get();
        if (!v->valid) {
            continue;
        }
        if (storageindex >= int(v->keys.size())) {
            v->valid = false;
            continue;
        }
        v->order.erase(v->order.begin() + v->positionof[storageindex]);
        for (int &x : v->order) {
            // The rows stored behind the removed one have moved down by one: after removing index
            // 3, the former 4 is now 3.
            if (x > storageindex) {
                --x;
            }
        }
        v->keys.erase(v->keys.begin() + storageindex);
        v->positionof.resize(v->order.size());
        for (size_t p = 0; p < v->order.size(); ++p) {
            v->positionof[v->order[p]] = int(p);
        }
    }
}

// Splits a list such as "city; name" into field numbers. One unknown name makes the whole result
// empty, so callers can't end up with an order or key on part of the fields.
QVector<int> tclientdataset::parsefields(const QString &fields) const
{
    QVector<int> result;
    for (const QString &part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int f = fieldindex(part.trimmed());
        if (f < 0) {
            return {};
        }
        result << f;
    }
    return result;
}

// Returns the sorted view for these fields, building or rebuilding it if needed, or null if a
// field is unknown. The dataset owns the view; the pointer holds until m_views is cleared.
tclientdataset::tsortedview *tclientdataset::viewfor(const QString &fields, int options) const
{
    const QVector<int> f = parsefields(fields);
    if (f.isEmpty()) {
        return nullptr;
    }
    // The lookup key is made of the options that affect order and the field numbers, such as
    // "0;2;5" for fields 2 and 5 with neither option. Uniqueness doesn't affect order, so indexes
    // that differ in it share a view.
    QString key = QString::number(options & (ixdescending | ixcaseinsensitive));
    for (int i : f) {
        key += QLatin1Char(';') + QString::number(i);
    }
    auto &slot = m_views[key];
    if (!slot) {
        slot = std::make_unique<tsortedview>();
        slot->fields = f;
        slot->options = options & (ixdescending | ixcaseinsensitive);
    }
    tsortedview *v = slot.get();
    if (!v->valid) {
        const size_t n = m_rows.size();
        v->keys.assign(n, {});
        v->order.resize(n);
        for (size_t r = 0; r < n; ++r) {
            v->order[r] = int(r);
            auto &k = v->keys[r];
            k.reserve(f.size());
            for (int fi : f) {
                k.push_back(makekeypart(m_rows[r]->values[fi], m_fields[fi].isnumeric()));
            }
        }
        // The sort starts from storage order and is stable, which gives equal keys the same places
        // as viewsrowposted() does.
        std::stable_sort(v->order.begin(), v->order.end(),
                         [v](int a, int b) { return v->compare(v->keys[a], v->keys[b], false) < 0; });
        v->positionof.assign(n, 0);
        for (size_t p = 0; p < n; ++p) {
            v->positionof[v->order[p]] = int(p);
        }
        v->valid = true;
    }
    return v;
}

QString tclientdataset::currentindexfields() const
{
    if (!m_indexname.isEmpty()) {
        for (const auto &d : m_indexdefs) {
            if (d.name.compare(m_indexname, Qt::CaseInsensitive) == 0) {
                return d.fields;
            }
        }
    }
    return m_indexfieldnames;
}

// A named index goes before a plain field list. Null means that rows are shown in storage order,
// and callers then take a position as a storage index.
tclientdataset::tsortedview *tclientdataset::currentview() const
{
    if (!m_indexname.isEmpty()) {
        for (const auto &d : m_indexdefs) {
            if (d.name.compare(m_indexname, Qt::CaseInsensitive) == 0) {
                return viewfor(d.fields, d.options);
            }
        }
    }
    if (!m_indexfieldnames.isEmpty()) {
        return viewfor(m_indexfieldnames, 0);
    }
    return nullptr;
}

// Translates a cursor position into an index of m_rows, or -1 outside the rows. It may sort a view
// on the way, if the rows have changed since the last use.
int tclientdataset::rowat(int position) const
{
    if (position < 0 || position >= int(m_rows.size())) {
        return -1;
    }
    const tsortedview *v = currentview();
    return v ? v->order[position] : position;
}

// The inverse of rowat(): puts the cursor on a stored row wherever the current order has it. The
// index must be valid, as it isn't checked here.
void tclientdataset::settorow(int storageindex)
{
    const tsortedview *v = currentview();
    m_position = v ? v->positionof[storageindex] : storageindex;
    m_bof = m_eof = false;
}

void tclientdataset::resetcursor()
{
    // An empty dataset has position -1 with both end flags set, so a loop that runs until the end
    // doesn't start.
    m_position = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

int tclientdataset::recordcount() const
{
    return active() ? int(m_rows.size()) : 0;
}

// Counts from 1. A row being inserted has no place yet and gives 0, as does an empty dataset.
int tclientdataset::recno() const
{
    if (m_state == tdatasetstate::insert) {
        return 0;
    }
    return m_position < 0 ? 0 : m_position + 1;
}

bool tclientdataset::setrecno(int recno)
{
    // autopost() goes first on purpose: posting a new row adds to m_rows, and the range check has
    // to see the new size.
    if (!autopost() || recno < 1 || recno > int(m_rows.size())) {
        return false;
    }
    m_position = recno - 1;
    m_bof = m_eof = false;
    return true;
}

// Cursor moves and searches go through here, so an unfinished edit is posted before the row
// changes. False means that the post failed or the dataset is closed; the caller then stays where
// it is, with the edit still open.
bool tclientdataset::autopost()
{
    if (m_state == tdatasetstate::edit || m_state == tdatasetstate::insert) {
        return post();
    }
    return active();
}

void tclientdataset::first()
{
    if (!autopost()) {
        return;
    }
    resetcursor();
}

void tclientdataset::last()
{
    if (!autopost()) {
        return;
    }
    m_position = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
}

// The end flag is set by trying to go past the last row, not by reaching it. With three rows, the
// call at position 2 stays there and sets the flag, so a loop until the end sees the last row too.
void tclientdataset::next()
{
    if (!autopost()) {
        return;
    }
    m_bof = false;
    if (m_position + 1 < int(m_rows.size())) {
        ++m_position;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

// Mirrors next(): the begin flag is set by a call on the first row, which stays current.
void tclientdataset::prior()
{
    if (!autopost()) {
        return;
    }
    m_eof = false;
    if (m_position > 0) {
        --m_position;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

// ---- Changes ----------------------------------------------------------------------------------------------

bool tclientdataset::edit()
{
    if (m_state == tdatasetstate::edit || m_state == tdatasetstate::insert) {
        return true;
    }
    if (!canmodify()) {
        m_lasterror = active() ? QStringLiteral("Dataset is read-only")
                               : QStringLiteral("Cannot perform this operation on a closed dataset");
        if (onediterror) {
            onediterror(*this, m_lasterror);
        }
        return false;
    }
    if (m_rows.empty()) {
        // With no row to edit, editing starts a new one.
        return insert();
    }
    if (beforeedit) {
        beforeedit(*this);
    }
    // A working copy. The row itself stays untouched until post(), which compares the two to see
    // whether something changed.
    m_buffer = m_rows[rowat(m_position)]->values;
    m_state = tdatasetstate::edit;
    m_bof = m_eof = false;
    return true;
}

bool tclientdataset::insert()
{
    // A pending edit or insert is posted first. If that fails, its buffer is kept and no new row
    // is begun.
    if (!autopost()) {
        return false;
    }
    if (!canmodify()) {
        m_lasterror = QStringLiteral("Dataset is read-only");
        return false;
    }
    // Fields start as invalid variants, which count as null. m_position isn't touched, so cancel()
    // returns to the row that was current.
    m_buffer = QVector<QVariant>(m_fields.size());
    m_state = tdatasetstate::insert;
    // Called with the insert state set, so that the handler can fill in defaults through
    // setvalue().
    if (onnewrecord) {
        onnewrecord(*this);
    }
    return true;
}

// Tests the values against the other rows for each unique or primary index. skiprow is the storage
// index of the row being edited, which would otherwise clash with itself; -1 skips none. Two nulls
// count as equal here, unlike in a UNIQUE constraint in SQL. It looks at the local copy alone, so
// the server may still refuse the row.
bool tclientdataset::checkunique(const QVector<QVariant> &values, int skiprow)
{
    for (const auto &d : m_indexdefs) {
        if (!(d.options & (ixunique | ixprimary))) {
            continue;
        }
        const QVector<int> f = parsefields(d.fields);
        // An index that names an unknown field can't be checked and is passed over.
        if (f.isEmpty()) {
            continue;
        }
        const bool ci = (d.options & ixcaseinsensitive) != 0;
        std::vector<tkeypart> mine;
        for (int fi : f) {
            mine.push_back(makekeypart(values[fi], m_fields[fi].isnumeric()));
        }
        for (size_t r = 0; r < m_rows.size(); ++r) {
            if (int(r) == skiprow) {
                continue;
            }
            bool same = true;
            for (int i = 0; i < f.size() && same; ++i) {
                const tkeypart other = makekeypart(m_rows[r]->values[f[i]], m_fields[f[i]].isnumeric());
                same = comparepart(other, mine[i], ci, false) == 0;
            }
            if (same) {
                return false;
            }
        }
    }
    return true;
}

// Moves the buffer into the rows and logs the change; nothing is sent to the server. If the key
// check fails, state and buffer stay, so the caller can correct the values and post again, or
// cancel.
bool tclientdataset::post()
{
    if (m_state != tdatasetstate::edit && m_state != tdatasetstate::insert) {
        return active();
    }
    if (beforepost) {
        // Runs before the key check, so values set by the handler are checked and stored as well.
        beforepost(*this);
    }
    const bool inserting = m_state == tdatasetstate::insert;
    const int current = inserting ? -1 : rowat(m_position);
    if (!checkunique(m_buffer, current)) {
        m_lasterror = QStringLiteral("Key violation.");
        if (onposterror) {
            onposterror(*this, m_lasterror);
        }
        return false;
    }
    int storage;
    if (inserting) {
        auto row = std::make_unique<trow>();
        row->values = m_buffer;
        row->state = trowstate::inserted;
        row->serial = ++m_rowserial;
        m_rows.push_back(std::move(row));
        storage = int(m_rows.size()) - 1;
    } else {
        trow &row = *m_rows[current];
        // The original is taken at the first real change and kept through later ones, since the
        // server still holds it. A new row stays inserted however often it is edited and goes out
        // as one INSERT.
        if (row.state == trowstate::unmodified) {
            bool changed = false;
            for (int i = 0; i < m_buffer.size() && !changed; ++i) {
                changed = !samevalue(m_buffer[i], row.values[i]);
            }
            // Posting without a real change keeps the row out of the change log.
            if (changed) {
                row.original = row.values;
                row.state = trowstate::modified;
            }
        }
        row.values = m_buffer;
        storage = current;
    }
    m_buffer.clear();
    m_state = tdatasetstate::browse;
    // The views come first: settorow() looks up the row's new position in them.
    viewsrowposted(storage, inserting);
    settorow(storage);
    clearerror();
    if (afterpost) {
        afterpost(*this);
    }
    return true;
}

void tclientdataset::cancel()
{
    if (m_state == tdatasetstate::edit || m_state == tdatasetstate::insert) {
        m_buffer.clear();
        m_state = tdatasetstate::browse;
        if (m_position >= int(m_rows.size())) {
            m_position = int(m_rows.size()) - 1;
        }
    }
}

bool tclientdataset::remove()
{
    // The new row exists in the buffer alone, so dropping the buffer is the whole deletion.
    if (m_state == tdatasetstate::insert) {
        cancel();
        return true;
    }
    if (m_state == tdatasetstate::edit) {
        cancel();
    }
    if (!canmodify() || m_rows.empty() || m_position < 0) {
        m_lasterror = m_rows.empty() ? QStringLiteral("Cannot perform this operation on an empty dataset")
                                     : QStringLiteral("Dataset is read-only");
        if (ondeleteerror) {
            ondeleteerror(*this, m_lasterror);
        }
        return false;
    }
    if (beforedelete) {
        beforedelete(*this);
    }
    const int r = rowat(m_position);
    // The row is taken out before its slot is erased, because it may have to live on in m_deleted.
    std::unique_ptr<trow> row = std::move(m_rows[r]);
    m_rows.erase(m_rows.begin() + r);
    const bool sentindoubt = std::any_of(m_doubt.outcomes.begin(), m_doubt.outcomes.end(),
                                         [&](const toutcome &o) { return o.serial == row->serial; });
    // A new row that was never sent just vanishes. If its batch is in doubt it may be on the
    // server, so it is kept: resolvedoubt() then turns it into a real delete or drops it.
    if (row->state != trowstate::inserted || sentindoubt) {
        if (row->state == trowstate::modified) {
            // The delete has to look for what the server holds, not for the unsent edit.
            row->values = row->original;
        }
        m_deleted.push_back(std::move(row));
    }
    viewsrowremoved(r);
    // The cursor keeps its number and so lands on the following row; after removing the last row
    // it steps back by one.
    if (m_position >= int(m_rows.size())) {
        m_position = int(m_rows.size()) - 1;
    }
    m_bof = m_position <= 0;
    m_eof = m_rows.empty();
    return true;
}

// Counts rows, not edits: a row changed three times is one change, and a new row that was removed
// before it was sent is none.
int tclientdataset::changecount() const
{
    int n = int(m_deleted.size());
    for (const auto &r : m_rows) {
        if (r->state != trowstate::unmodified) {
            ++n;
        }
    }
    // A row being inserted enters the log when it is posted.
    return n;
}

// Goes back to the state before the changes: new rows are dropped and changed rows get their
// originals. An unfinished edit is given up first.
void tclientdataset::cancelupdates()
{
    cancel();
    std::vector<std::unique_ptr<trow>> kept;
    for (auto &r : m_rows) {
        if (r->state == trowstate::inserted) {
            continue;
        }
        if (r->state == trowstate::modified) {
            r->values = r->original;
            r->state = trowstate::unmodified;
        }
        kept.push_back(std::move(r));
    }
    for (auto &r : m_deleted) {
        // Deleted rows are added at the end of storage, not at their old places, so storage order
        // can differ from before.
        kept.push_back(std::move(r));
    }
    m_deleted.clear();
    m_rows = std::move(kept);
    invalidateviews();
    if (m_position >= int(m_rows.size())) {
        m_position = int(m_rows.size()) - 1;
    }
    m_eof = m_rows.empty();
}

// Undoes the current row alone. A new row disappears, since it has nothing to go back to; an
// unmodified row is left as it is.
void tclientdataset::revertrecord()
{
    cancel();
    const int r = rowat(m_position);
    if (r < 0) {
        return;
    }
    trow &row = *m_rows[r];
    if (row.state == trowstate::modified) {
        row.values = row.original;
        row.state = trowstate::unmodified;
        invalidateviews();
    } else if (row.state == trowstate::inserted) {
        m_rows.erase(m_rows.begin() + r);
        invalidateviews();
        if (m_position >= int(m_rows.size())) {
            m_position = int(m_rows.size()) - 1;
        }
    }
}

// Fields flagged as key by the caller replace the server's primary key rather than add to it. The
// result may be empty; loading then doesn't sort, and applyone() finds rows by their values.
QVector<int> tclientdataset::keyfields() const
{
    QVector<int> keys;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].providerflags & pfinkey) {
            keys << i;
        }
    }
    if (keys.isEmpty()) {
        for (const QString &k : m_serverkey) {
            const int f = fieldindex(k);
            if (f >= 0) {
                keys << f;
            }
        }
    }
    return keys;
}

// Builds and runs the statement for one row. Statement and values are built together, so the binds
// follow the order of the question marks. It changes the row in one case: a new row gets its
// generated id.
bool tclientdataset::applyone(trow &row, tupdatekind kind, QString &message)
{
    // The values by which the server's row is found. For a modified row these are the originals,
    // because the server doesn't know the new ones yet.
    const QVector<QVariant> &old = kind == tupdatekind::insert
                                       ? row.values
                                       : (row.state == trowstate::modified ? row.original : row.values);
    QStringList sets;
    QVector<QVariant> binds;
    QString sql;
    // Adds the old values to binds as it writes the conditions. For an UPDATE it must therefore be
    // called after the SET values have been added.
    auto whereclause = [&](const QVector<int> &changed) {
        QVector<int> wherefields;
        const QVector<int> key = keyfields();
        // Without a key the row can be recognised by its contents alone, so the fields flagged for
        // the WHERE are compared, except blobs and memos.
        if (updatemode == tupdatemode::whereall || key.isEmpty()) {
            for (int i = 0; i < m_fields.size(); ++i) {
                if ((m_fields[i].providerflags & pfinwhere) && m_fields[i].type != tfieldtype::blob &&
                    m_fields[i].type != tfieldtype::memo) {
                    wherefields << i;
                }
            }
        } else {
            wherefields = key;
            // Adding the old values of the changed fields lets the statement miss if someone else
            // has changed one of them. Changes to other fields go unnoticed in this mode.
            if (updatemode == tupdatemode::wherechanged) {
                for (int c : changed) {
                    if (!wherefields.contains(c)) {
                        wherefields << c;
                    }
                }
            }
        }
        QStringList parts;
        for (int i : wherefields) {
            // In SQL a comparison with NULL is never true, so a null needs IS NULL, which takes no
            // bind value.
            if (old[i].isNull() || !old[i].isValid()) {
                parts << quotename(m_fields[i].name) + QLatin1String(" IS NULL");
            } else {
                parts << quotename(m_fields[i].name) + QLatin1String(" = ?");
                binds << old[i];
            }
        }
        return parts.join(QLatin1String(" AND "));
    };
    if (kind == tupdatekind::modify) {
        QVector<int> changed;
        for (int i = 0; i < m_fields.size(); ++i) {
            if ((m_fields[i].providerflags & pfinupdate) && !samevalue(row.values[i], old[i])) {
                changed << i;
            }
        }
        // A row edited back to its original values has nothing to send. It counts as applied, and
        // the merge clears its modified state.
        if (changed.isEmpty()) {
            return true;
        }
        // Changing qty to 5 in the row with id 17 gives SET qty = ? WHERE id = ? when the key
        // alone is used, with the binds 5 and 17.
        for (int i : changed) {
            sets << quotename(m_fields[i].name) + QLatin1String(" = ?");
            binds << row.values[i];
        }
        sql = QLatin1String("UPDATE ") + quotename(m_table) + QLatin1String(" SET ") +
              sets.join(QLatin1String(", ")) + QLatin1String(" WHERE ") + whereclause(changed);
    } else if (kind == tupdatekind::insert) {
        QStringList names, marks;
        for (int i = 0; i < m_fields.size(); ++i) {
            // Null fields are left out, so that the server can fill in its defaults and generated
            // ids.
            if ((m_fields[i].providerflags & pfinupdate) && row.values[i].isValid() &&
                !row.values[i].isNull()) {
                names << quotename(m_fields[i].name);
                marks << QStringLiteral("?");
                binds << row.values[i];
            }
        }
        sql = QLatin1String("INSERT INTO ") + quotename(m_table) + QLatin1String(" (") +
              names.join(QLatin1Char(',')) + QLatin1String(") VALUES (") + marks.join(QLatin1Char(',')) +
              QLatin1Char(')');
    } else {
        sql = QLatin1String("DELETE FROM ") + quotename(m_table) + QLatin1String(" WHERE ") + whereclause({});
    }
    tstatement *stmt = runstatement(sql, binds, message);
    if (!stmt) {
        return false;
    }
    // The statement ran, but no row matched the old values. An unknown count of -1 isn't treated
    // as a miss.
    if (stmt->numrowsaffected() == 0) {
        message = QStringLiteral("Record not found or changed by another user");
        return false;
    }
    if (kind == tupdatekind::insert) {
        const QVariant id = stmt->lastinsertid();
        for (int i = 0; i < m_fields.size(); ++i) {
            // Only a generated field that was left null takes the id, so a value given by the
            // caller stays.
            if (m_fields[i].autoincrement && (row.values[i].isNull() || !row.values[i].isValid()) &&
                id.isValid()) {
                row.values[i] = id;
            }
        }
    }
    stmt->finish();
    return true;
}

// Keeps prepared statements by their SQL text, so rows that change the same fields share one. The
// returned pointer belongs to m_statements and ends when that is cleared. Null means failure, with
// the reason in message.
tclientdataset::tstatement *tclientdataset::runstatement(const QString &sql, const QVector<QVariant> &binds,
                                                         QString &message)
{
    auto &stmt = m_statements[sql];
    if (!stmt) {
        stmt = std::make_unique<tstatement>();
        if (!stmt->prepare(source->connection()->database(), sql, message)) {
            // A statement that couldn't be prepared must not stay in the cache, or the next row
            // would try to execute it. The reference stmt is dead after this line.
            m_statements.erase(sql);
            return nullptr;
        }
    }
    return stmt->exec(binds, message) ? stmt.get() : nullptr;
}

namespace
{
tclientdataset::tcommithook &commithook()
{
    // One hook for the whole program, shared by all datasets and created at first use.
    static tclientdataset::tcommithook hook;
    return hook;
}
} // namespace

// The hook takes the place of db.commit() in applyupdates() and reports its own error text. An
// empty hook brings the plain commit back.
void tclientdataset::setcommithook(tcommithook hook)
{
    commithook() = std::move(hook);
}

// The rows of the copy and the deleted rows by their serial, looked up once for a whole batch.
std::unordered_map<int, std::pair<tclientdataset::trow *, bool>> tclientdataset::rowsbyserial()
{
    // The flag is true for a row from m_deleted. The pointers lead to the rows themselves, so they
    // survive moves between the vectors but not the deletion of a row.
    std::unordered_map<int, std::pair<trow *, bool>> rows;
    rows.reserve(m_rows.size() + m_deleted.size());
    for (auto &r : m_rows) {
        if (r) {
            rows.emplace(r->serial, std::pair{r.get(), false});
        }
    }
    for (auto &r : m_deleted) {
        if (r) {
            rows.emplace(r->serial, std::pair{r.get(), true});
        }
    }
    return rows;
}

// Rows that were given ids by a batch the server did not keep lose them again.
void tclientdataset::forgetinsertids(const std::vector<toutcome> &outcomes)
{
    const auto rows = rowsbyserial();
    for (const toutcome &o : outcomes) {
        const auto found = rows.find(o.serial);
        trow *row = found == rows.end() ? nullptr : found->second.first;
        // Ids were given to inserts that succeeded within the batch; other outcomes have nothing
        // to take back.
        if (!row || o.kind != tupdatekind::insert || o.action != treconcileaction::merge) {
            continue;
        }
        for (int i = 0; i < m_fields.size(); ++i) {
            // A field that was changed after the batch was sent differs from the sent value and is
            // left alone.
            if (m_fields[i].autoincrement && i < o.sent.size() && row->values.value(i) == o.sent[i]) {
                row->values[i] = QVariant();
            }
        }
    }
    // A new row removed while its batch was in doubt never reached the server.
    m_deleted.erase(
        std::remove_if(m_deleted.begin(), m_deleted.end(),
                       [](const std::unique_ptr<trow> &p) { return p->state == trowstate::inserted; }),
        m_deleted.end());
}

// Merges what the server took; cancels what the reconcile handler gave up. A row changed again after
// its batch was sent stays pending with the sent values as the server's.
void tclientdataset::mergeoutcomes(const std::vector<toutcome> &outcomes)
{
    // Rows are collected here and erased after the loop, because erasing them at once would leave
    // dead pointers in the map.
    std::vector<trow *> dropdeleted;
    const auto rows = rowsbyserial();
    for (const toutcome &o : outcomes) {
        const auto found = rows.find(o.serial);
        // A row may have gone from the copy since its batch was sent; there is nothing left to
        // settle for it.
        if (found == rows.end()) {
            continue;
        }
        trow &row = *found->second.first;
        const bool deleted = found->second.second;
        switch (o.action) {
        case treconcileaction::merge:
            if (o.kind == tupdatekind::remove) {
                dropdeleted.push_back(&row);
            } else if (deleted) {
                // Removed while in doubt: now a delete of a stored row.
                row.values = o.sent;
                row.state = trowstate::unmodified;
                row.original.clear();
            } else if (row.values == o.sent) {
                row.state = trowstate::unmodified;
                row.original.clear();
            } else {
                // The sent values are what the server now holds. As the new original they make the
                // next UPDATE look for them and send just the later differences.
                row.state = trowstate::modified;
                row.original = o.sent;
            }
            break;
        case treconcileaction::cancel:
        // Both actions restore the values held in the copy; nothing is read from the server for a
        // refresh.
        case treconcileaction::refresh:
            if (o.kind == tupdatekind::remove) {
                row.state = trowstate::unmodified;
                dropdeleted.push_back(&row);
                // The row comes back into the copy.
                for (auto it = m_deleted.begin(); it != m_deleted.end(); ++it) {
                    if (it->get() == &row) {
                        // The move leaves an empty slot in m_deleted, which the erase after the
                        // loop removes with the merged deletes.
                        m_rows.push_back(std::move(*it));
                        break;
                    }
                }
            } else if (o.kind == tupdatekind::modify) {
                row.values = row.original;
                row.state = trowstate::unmodified;
            } else {
                row.state = trowstate::inserted;
                row.serial = -1; // removed below
            }
            break;
        // With the other actions the row keeps its state and goes out again with the next batch.
        default:
            break;
        }
    }
    m_deleted.erase(std::remove_if(m_deleted.begin(), m_deleted.end(),
                                   [&](const std::unique_ptr<trow> &p) {
                                       return !p || std::find(dropdeleted.begin(), dropdeleted.end(),
                                                              p.get()) != dropdeleted.end();
                                   }),
                    m_deleted.end());
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [](const std::unique_ptr<trow> &p) { return p->serial == -1; }),
                 m_rows.end());
    invalidateviews();
    if (m_position >= int(m_rows.size())) {
        m_position = int(m_rows.size()) - 1;
    }
}

// The marker table is made once per connection (outside any transaction: CREATE commits); markers of
// batches that were settled long ago go with it.
bool tclientdataset::preparemarkers(QSqlDatabase &db)
{
    // The connection count tells one connection from the next, so after a reconnect the table is
    // checked again.
    if (m_markersconnection == source->connection()->connectcount()) {
        return true;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (marker CHAR(32) NOT NULL PRIMARY KEY, "
                               "made DATETIME NOT NULL) ENGINE=InnoDB")
                    .arg(quotename(markertable())))) {
        return false;
    }
    // The result is ignored on purpose: old markers left behind don't affect the new batch.
    q.exec(
        QStringLiteral("DELETE FROM %1 WHERE made < NOW() - INTERVAL 7 DAY").arg(quotename(markertable())));
    m_markersconnection = source->connection()->connectcount();
    return true;
}

// The marker was inserted in the same transaction as the batch, so it exists exactly if the batch
// was committed. If found, the outcomes are merged late; if not, the rows stay pending and lose
// their ids. If the question itself fails, the doubt remains and false keeps applyupdates() from
// sending.
bool tclientdataset::resolvedoubt(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE marker = ?").arg(quotename(markertable())));
    q.bindValue(0, m_doubt.marker);
    if (!q.exec() || !q.next()) {
        m_lasterror = q.lastError().text();
        return false;
    }
    const bool committed = q.value(0).toInt() > 0;
    if (committed) {
        mergeoutcomes(m_doubt.outcomes);
        QSqlQuery done(db);
        done.prepare(QStringLiteral("DELETE FROM %1 WHERE marker = ?").arg(quotename(markertable())));
        done.bindValue(0, m_doubt.marker);
        done.exec();
    } else {
        forgetinsertids(m_doubt.outcomes);
    }
    // Cleared last, as the marker and outcomes are needed up to here.
    m_doubt = {};
    return true;
}

// Sends the pending changes and returns the number of errors, 0 when everything is settled.
// maxerrors is the number tolerated before the batch is rolled back; a negative value sets no
// limit. The steps are: post the open edit, settle a batch in doubt, send the rows, write the
// marker, commit, and only then mark the rows as stored.
int tclientdataset::applyupdates(int maxerrors)
{
    if (!autopost()) {
        return 1;
    }
    if (changecount() == 0 && !indoubt()) {
        return 0;
    }
    if (!source || !source->connection() || m_table.isEmpty()) {
        m_lasterror = QStringLiteral("Unable to find table name");
        // At least 1, since a doubt may be open while no change is pending, and 0 would mean
        // success.
        return std::max(changecount(), 1);
    }
    if (!source->connection()->connected()) {
        m_lasterror = QStringLiteral("Connection closed ");
        return std::max(changecount(), 1);
    }
    // Statements prepared on an earlier connection are gone with it.
    if (m_statementsconnection != source->connection()->connectcount()) {
        m_statements.clear();
        m_statementsconnection = source->connection()->connectcount();
    }
    QSqlDatabase db = source->connection()->database();
    // Nothing may be sent while the last batch is in doubt: if the server did keep it, its new
    // rows would be inserted a second time.
    if (indoubt() && !resolvedoubt(db)) {
        m_statements.clear();
        return std::max(changecount(), 1);
    }
    // Counted after the doubt is settled, because merging the earlier batch may have left nothing
    // to send.
    const int total = changecount();
    if (total == 0) {
        clearerror();
        return 0;
    }
    const bool mysql = source->connection()->driver() == tdbdriver::mysql;
    const bool markers = mysql && preparemarkers(db);
    const bool transaction = db.transaction();
    // With the connection gone the rows aren't even tried; all of them stay pending.
    if (!transaction && islostconnection(db.lastError().text())) {
        m_lasterror = db.lastError().text();
        m_statements.clear();
        return total;
    }

    std::vector<toutcome> outcomes;
    int errors = 0;
    bool abort = false;
    bool lost = false;
    auto handle = [&](trow &row, tupdatekind kind) {
        QString message;
        if (applyone(row, kind, message)) {
            // The values are recorded after the statement, with the generated id. mergeoutcomes()
            // compares them with the row later to see whether it was edited in between.
            outcomes.push_back({row.serial, kind, treconcileaction::merge, row.values});
            return;
        }
        ++errors;
        m_lasterror = message;
        treconcileaction action = treconcileaction::skip;
        if (islostconnection(message)) {
            lost = true;
        }
        // A lost connection says nothing about this row, so the handler isn't asked to judge it.
        if (onreconcileerror && !lost) {
            onreconcileerror(*this, message, 0, kind, action);
        }
        // With maxerrors 0 the first error stops the batch (1 > 0); with 2 the third does; with -1
        // the batch goes on despite errors.
        if (lost || action == treconcileaction::abort || (maxerrors >= 0 && errors > maxerrors)) {
            abort = true;
        }
        // A corrected row is recorded as skipped, so it stays pending and goes out with the next
        // call.
        outcomes.push_back({row.serial, kind,
                            action == treconcileaction::correct ? treconcileaction::skip : action,
                            row.values});
    };
    // Deletes go first, so a key they free can be taken by a changed or new row of the same batch.
    for (auto &r : m_deleted) {
        if (abort) {
            break;
        }
        handle(*r, tupdatekind::remove);
    }
    for (auto &r : m_rows) {
        if (abort) {
            break;
        }
        if (r->state == trowstate::modified) {
            handle(*r, tupdatekind::modify);
        } else if (r->state == trowstate::inserted) {
            handle(*r, tupdatekind::insert);
        }
    }
    // The batch's marker goes in with its rows: whether the server kept them can be asked later.
    QString marker;
    if (!lost && !abort && transaction && markers) {
        // Two 64-bit random numbers in hex, each padded to 16 digits: the marker has exactly the
        // 32 characters of its column.
        marker = QString::number(QRandomGenerator::system()->generate64(), 16)
                     .rightJustified(16, QLatin1Char('0')) +
                 QString::number(QRandomGenerator::system()->generate64(), 16)
                     .rightJustified(16, QLatin1Char('0'));
        QString message;
        if (!runstatement(QStringLiteral("INSERT INTO %1 (marker, made) VALUES (?, NOW())")
                              .arg(quotename(markertable())),
                          {marker}, message)) {
            if (islostconnection(message)) {
                m_lasterror = message;
                lost = true;
                errors = std::max(errors, 1);
            }
            // An empty marker tells the code below that this batch has none to ask for or delete.
            marker.clear();
        }
    }
    // An abort by the handler isn't in itself a rollback. If the errors are within the limit, the
    // rows sent before it are committed.
    const bool rollback = lost || (maxerrors >= 0 && errors > maxerrors);
    if (rollback) {
        if (transaction) {
            db.rollback();
        }
        m_statements.clear();
        // Nothing reached the server: every change stays pending (rows given new ids lose them again).
        forgetinsertids(outcomes);
        // After a lost connection the whole batch counts as failed, even if just one statement
        // reported it.
        return lost ? std::max(errors, total) : errors;
    }
    if (transaction) {
        QString error;
        // The hook, if set, has to do the commit itself; db.commit() isn't called as well.
        const bool committed = commithook() ? commithook()(db, error) : db.commit();
        if (!committed) {
            m_lasterror = commithook() ? error : db.lastError().text();
            db.rollback();
            m_statements.clear();
            if (!marker.isEmpty()) {
                // Whether the server kept the batch is asked before anything is sent again.
                m_doubt.marker = marker;
                // The outcomes are kept with the marker. Until resolvedoubt() has asked the
                // server, the rows stay pending and new ones keep their ids.
                m_doubt.outcomes = std::move(outcomes);
            } else {
                forgetinsertids(outcomes);
            }
            return total;
        }
    }
    // Rows are marked as stored after the commit, since before it a failure would still have
    // undone them on the server.
    mergeoutcomes(outcomes);
    if (!marker.isEmpty()) {
        QString ignored;
        // The outcome is known, so the marker has served its purpose. If this fails, the cleanup
        // in preparemarkers() removes it later.
        runstatement(QStringLiteral("DELETE FROM %1 WHERE marker = ?").arg(quotename(markertable())),
                     {marker}, ignored);
    }
    // After a partial success m_lasterror keeps the message of the last failed row.
    if (errors == 0) {
        clearerror();
    }
    return errors;
}

// ---- Indexes and searches ---------------------------------------------------------------------------------

void tclientdataset::addindex(const QString &indexname, const QString &fields, int options)
{
    // An index of the same name is replaced, whatever its letter case. Only the definition is
    // stored: sorting waits until the index is used, and uniqueness is checked when a row is
    // posted, not for rows already there.
    deleteindex(indexname);
    m_indexdefs.push_back({indexname, fields, options});
}

void tclientdataset::deleteindex(const QString &indexname)
{
    m_indexdefs.erase(std::remove_if(m_indexdefs.begin(), m_indexdefs.end(),
                                     [&](const tindexdef &d) {
                                         return d.name.compare(indexname, Qt::CaseInsensitive) == 0;
                                     }),
                      m_indexdefs.end());
}

// Changes the order but keeps the same row current. An unknown name leaves the order as it was; an
// empty one returns to storage order.
bool tclientdataset::setindexname(const QString &indexname)
{
    autopost();
    // The storage index is read under the old order, because m_position means another row as soon
    // as the order changes.
    const int keep = rowat(m_position);
    if (!indexname.isEmpty()) {
        bool found = false;
        for (const auto &d : m_indexdefs) {
            found = found || d.name.compare(indexname, Qt::CaseInsensitive) == 0;
        }
        if (!found) {
            m_lasterror = QStringLiteral("Index '%1' not found").arg(indexname);
            return false;
        }
    }
    m_indexname = indexname;
    // The two ways of choosing an order exclude each other, so setting one clears the other.
    m_indexfieldnames.clear();
    if (keep >= 0) {
        settorow(keep);
    }
    return true;
}

// Orders by a field list without a named index, ascending and with letter case deciding ties. An
// unknown field leaves the former order in place.
bool tclientdataset::setindexfieldnames(const QString &fields)
{
    autopost();
    if (!fields.isEmpty() && parsefields(fields).isEmpty()) {
        m_lasterror = QStringLiteral("Field '%1' not found").arg(fields);
        return false;
    }
    const int keep = rowat(m_position);
    m_indexfieldnames = fields;
    m_indexname.clear();
    if (keep >= 0) {
        settorow(keep);
    }
    return true;
}

// Moves to the first matching row in the current order, or leaves the cursor where it is and
// returns false. Partial searches with exact letter case scan the rows; the others use binary
// search in a view on the searched fields, which is kept for the next call. The displayed order
// isn't changed.
bool tclientdataset::locate(const QString &fields, const QVariantList &values, bool caseinsensitive,
                            bool partial)
{
    if (!autopost() || m_rows.empty()) {
        return false;
    }
    if (partial && !caseinsensitive) {
        // Rows sharing a prefix of exact letter case need not lie together in any order: scan.
        const QVector<int> f = parsefields(fields);
        if (f.isEmpty() || f.size() != values.size()) {
            m_lasterror = QStringLiteral("Field '%1' not found").arg(fields);
            return false;
        }
        // Going by position rather than storage makes the first hit the first one the user sees.
        for (int pos = 0; pos < int(m_rows.size()); ++pos) {
            const trow &row = *m_rows[rowat(pos)];
            bool same = true;
            for (int i = 0; i < f.size() && same; ++i) {
                const tkeypart k = makekeypart(row.values[f[i]], m_fields[f[i]].isnumeric());
                const tkeypart s = makekeypart(values[i], m_fields[f[i]].isnumeric());
                // Two texts match by prefix with exact case: "Smith" matches "Sm" but not "sm".
                // Numbers and nulls have to be equal as a whole.
                same = k.kind == 2 && s.kind == 2 ? k.text.startsWith(s.text)
                                                  : comparepart(k, s, false, false) == 0;
            }
            if (same) {
                m_position = pos;
                m_bof = m_eof = false;
                return true;
            }
        }
        return false;
    }
    tsortedview *v = viewfor(fields, caseinsensitive ? ixcaseinsensitive : 0);
    if (!v || v->fields.size() != values.size()) {
        m_lasterror = QStringLiteral("Field '%1' not found").arg(fields);
        return false;
    }
    const std::vector<tkeypart> search = searchkey(m_fields, v->fields, values);
    // Exact match unless partial: the comparison treats a longer key with the search text at its
    // start as equal only for a partial search.
    auto lower = std::lower_bound(v->order.begin(), v->order.end(), 0,
                                  [&](int r, int) { return v->compare(v->keys[r], search, partial) < 0; });
    // lower_bound() gives the first key that isn't before the search key, which needn't be equal
    // to it.
    if (lower == v->order.end() || v->compare(v->keys[*lower], search, partial) != 0) {
        return false;
    }
    auto upper = std::upper_bound(lower, v->order.end(), 0,
                                  [&](int, int r) { return v->compare(v->keys[r], search, partial) > 0; });
    // The first match in the current order.
    const tsortedview *cur = currentview();
    int best = *lower;
    // Equal rows lie together in the search view but may be scattered in the current order. If
    // storage rows 4 and 9 match at positions 7 and 2, row 9 wins. When both views are the same,
    // the first match is already the right one.
    if (cur != v && upper - lower > 1) {
        int bestpos = cur ? cur->positionof[best] : best;
        for (auto it = lower; it != upper; ++it) {
            const int pos = cur ? cur->positionof[*it] : *it;
            if (pos < bestpos) {
                bestpos = pos;
                best = *it;
            }
        }
    }
    settorow(best);
    return true;
}

// Searches the current order and therefore needs an active index. Fewer values than index fields
// match on the leading ones; more are refused. The cursor moves only on an exact match.
bool tclientdataset::findkey(const QVariantList &values)
{
    if (!autopost() || m_rows.empty() || values.isEmpty() || values.size() > 8) {
        return false;
    }
    tsortedview *v = currentview();
    if (!v || values.size() > v->fields.size()) {
        m_lasterror = QStringLiteral("No index currently active");
        return false;
    }
    const std::vector<tkeypart> search = searchkey(m_fields, v->fields, values);
    auto it = std::lower_bound(v->order.begin(), v->order.end(), 0,
                               [&](int r, int) { return v->compare(v->keys[r], search, false) < 0; });
    if (it == v->order.end() || v->compare(v->keys[*it], search, false) != 0) {
        return false;
    }
    // The place found in order is the cursor position itself, as the search ran in the current
    // view.
    m_position = int(it - v->order.begin());
    m_bof = m_eof = false;
    return true;
}

// Goes to the first row that isn't before the values in the current order, so with keys 10, 20 and
// 30 a search for 15 lands on 20. Without an index nothing happens.
void tclientdataset::findnearest(const QVariantList &values)
{
    if (!autopost() || m_rows.empty() || values.isEmpty() || values.size() > 8) {
        return;
    }
    tsortedview *v = currentview();
    if (!v) {
        return;
    }
    const std::vector<tkeypart> search = searchkey(m_fields, v->fields, values);
    auto it = std::lower_bound(v->order.begin(), v->order.end(), 0,
                               [&](int r, int) { return v->compare(v->keys[r], search, false) < 0; });
    if (it == v->order.end()) {
        // Everything sorts before the values: the cursor goes to the last row, and the end flag
        // shows that nothing was found at or after them.
        m_position = int(m_rows.size()) - 1;
        m_eof = true;
        m_bof = false;
        return;
    }
    m_position = int(it - v->order.begin());
    m_bof = m_eof = false;
}

// Looks at the stored rows, so an edit counts once it is posted. Nulls are skipped, and with no
// value at all the result is an invalid variant. It returns the field's own value, not the
// converted key.
QVariant tclientdataset::aggregatemax(const QString &field) const
{
    const int f = fieldindex(field);
    if (f < 0) {
        return {};
    }
    QVariant best;
    tkeypart bestkey;
    for (const auto &r : m_rows) {
        const tkeypart k = makekeypart(r->values[f], m_fields[f].isnumeric());
        if (k.kind != 0 && (bestkey.kind == 0 || comparepart(k, bestkey, false, false) > 0)) {
            bestkey = k;
            best = r->values[f];
        }
    }
    return best;
}

QVariant tclientdataset::aggregatemin(const QString &field) const
{
    const int f = fieldindex(field);
    if (f < 0) {
        return {};
    }
    QVariant best;
    tkeypart bestkey;
    for (const auto &r : m_rows) {
        const tkeypart k = makekeypart(r->values[f], m_fields[f].isnumeric());
        // The null test matters here: null sorts lowest and would otherwise win over every real
        // value. A bestkey of kind 0 means that none has been found yet.
        if (k.kind != 0 && (bestkey.kind == 0 || comparepart(k, bestkey, false, false) < 0)) {
            bestkey = k;
            best = r->values[f];
        }
    }
    return best;
}
