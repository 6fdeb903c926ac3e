/*
 * Runs one prepared statement through the C client API on the connection that a Qt database object
 * already holds. prepare() takes the client handle out of the driver, creates the statement and
 * sizes one storage slot per question mark. exec() converts each value into its slot, points the
 * binds at the slots and executes, and it can be called repeatedly after one prepare. The slots
 * are members because the client library reads from them during the execute. Every prepare or exec
 * first clears the outcome of the last run, which numrowsaffected() and lastinsertid() report.
 */
#include "labdata/jar/mysqlstatement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>

#include <mysql.h>

#include <cstring>

namespace
{

// Null means the connection cannot be used here: it is closed, has no driver, or its handle is of
// another database's type. Both available() and prepare() rely on this one test.
MYSQL *clienthandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver()) {
        return nullptr;
    }
    const QVariant handle = db.driver()->handle();
    // The driver registers the handle's type under the structure's name ("st_mysql*" from Qt 6 on).
    const char *type = handle.typeName();
    if (!handle.isValid() || !type || (qstrcmp(type, "st_mysql*") != 0 && qstrcmp(type, "MYSQL*") != 0)) {
        return nullptr;
    }
    // The variant stores the pointer itself, so its data is the address of a MYSQL pointer and one
    // dereference gives the handle. The cast is valid only after the type name test above.
    return *static_cast<MYSQL *const *>(handle.constData());
}

// Null as the driver sees it: besides a null variant, a null text or byte array and an invalid date or time.
bool isnullvalue(const QVariant &v)
{
    if (v.isNull()) {
        return true;
    }
    // From Qt 6 on, a variant holding a null QString is not null itself, so the held value has to
    // be asked. QString() goes out as NULL, while an empty but non-null text goes out as ''.
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isNull();
    case QMetaType::QByteArray:
        return v.toByteArray().isNull();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    case QMetaType::QDate:
        return v.toDate().isNull();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    case QMetaType::QUuid:
        return v.toUuid().isNull();
    default:
        return false;
    }
}

} // namespace

// One bound value and the storage its bind points into.
struct tmysqlstatement::tparam {
    MYSQL_BIND bind;
    // The bind keeps the address of this flag, not its value, so it must live as long as the slot.
    my_bool isnull = 0;
    // A value has a single type, so the numeric forms can share storage; exec() writes and binds
    // the same member.
    union {
        signed char tiny;
        qint32 int32;
        qint64 int64;
        double real;
    } number{};
    MYSQL_TIME time;
    // Owns the text or bytes the bind points at. It must not change between binding and executing.
    QByteArray bytes;
};

bool tmysqlstatement::available(const QSqlDatabase &db)
{
    return clienthandle(db) != nullptr;
}

// Constructor and destructor are defined here because the vector of tparam needs the complete
// type, which the header only declares.
tmysqlstatement::tmysqlstatement() = default;

tmysqlstatement::~tmysqlstatement()
{
    if (m_stmt) {
        mysql_stmt_close(m_stmt);
    }
}

// Reads the message and number from m_stmt, so it must be called before that statement is closed.
void tmysqlstatement::seterror(const char *what)
{
    m_lasterror = QSqlError(QStringLiteral("QMYSQL: ") + QCoreApplication::translate("QMYSQLResult", what),
                            QString::fromLatin1(mysql_stmt_error(m_stmt)), QSqlError::StatementError,
                            QString::number(mysql_stmt_errno(m_stmt)))
                      .text();
}

bool tmysqlstatement::prepare(const QSqlDatabase &db, const QString &sql)
{
    m_ran = false;
    m_affected = -1;
    // An object can be prepared again; the old statement is released first. After a failure below,
    // m_stmt is null and exec() refuses to run.
    if (m_stmt) {
        mysql_stmt_close(m_stmt);
        m_stmt = nullptr;
    }
    MYSQL *mysql = clienthandle(db);
    if (!mysql) {
        m_lasterror = QStringLiteral("QMYSQL: ") +
                      QCoreApplication::translate("QMYSQLResult", "Unable to prepare statement");
        return false;
    }
    m_stmt = mysql_stmt_init(mysql);
    if (!m_stmt) {
        // Without a statement there is nothing to ask for the error, so it comes from the
        // connection.
        m_lasterror =
            QSqlError(QStringLiteral("QMYSQL: ") +
                          QCoreApplication::translate("QMYSQLResult", "Unable to prepare statement"),
                      QString::fromUtf8(mysql_error(mysql)), QSqlError::StatementError,
                      QString::number(mysql_errno(mysql)))
                .text();
        return false;
    }
    const QByteArray text = sql.toUtf8();
    if (mysql_stmt_prepare(m_stmt, text.constData(), text.size()) != 0) {
        seterror("Unable to prepare statement");
        mysql_stmt_close(m_stmt);
        m_stmt = nullptr;
        return false;
    }
    // The size is fixed here and exec() does not change it, so the slots stay in place while binds
    // point at them.
    m_params.resize(mysql_stmt_param_count(m_stmt));
    return true;
}

bool tmysqlstatement::exec(const QVector<QVariant> &values)
{
    m_ran = false;
    m_affected = -1;
    if (!m_stmt) {
        m_lasterror = QStringLiteral("QMYSQL: ") +
                      QCoreApplication::translate("QMYSQLResult", "Unable to execute statement");
        return false;
    }
    // The count must match exactly. With fewer values the loop below would read past the end of
    // the list.
    if (values.size() != qsizetype(m_params.size())) {
        m_lasterror =
            QStringLiteral("QMYSQL: ") + QCoreApplication::translate("QMYSQLResult", "Unable to bind value");
        return false;
    }
    std::vector<MYSQL_BIND> binds(m_params.size());
    for (size_t i = 0; i < m_params.size(); ++i) {
        const QVariant &v = values[qsizetype(i)];
        tparam &p = m_params[i];
        MYSQL_BIND &b = binds[i];
        // Zeroed, because the cases below fill only the fields their type needs.
        std::memset(&b, 0, sizeof b);
        // A null value still gets a type and a buffer from the switch, but with this flag set the
        // server receives NULL and the buffer's content does not matter.
        p.isnull = isnullvalue(v) ? 1 : 0;
        b.is_null = &p.isnull;
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            p.bytes = v.toByteArray();
            b.buffer_type = MYSQL_TYPE_BLOB;
            b.buffer = const_cast<char *>(p.bytes.constData());
            b.buffer_length = p.bytes.size();
            break;
        case QMetaType::QTime:
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            // Clears the parts a plain date or plain time does not set, including values left from
            // the previous run.
            std::memset(&p.time, 0, sizeof p.time);
            const int type = v.typeId();
            if (type != QMetaType::QDate) {
                const QTime t = v.toTime();
                p.time.hour = t.hour();
                p.time.minute = t.minute();
                p.time.second = t.second();
                // The field counts microseconds: 250 ms becomes 250 000.
                p.time.second_part = t.msec() * 1000;
            }
            if (type != QMetaType::QTime) {
                const QDate d = v.toDate();
                p.time.year = d.year();
                p.time.month = d.month();
                p.time.day = d.day();
            }
            p.time.time_type = type == QMetaType::QTime   ? MYSQL_TIMESTAMP_TIME
                               : type == QMetaType::QDate ? MYSQL_TIMESTAMP_DATE
                                                          : MYSQL_TIMESTAMP_DATETIME;
            b.buffer_type = type == QMetaType::QTime   ? MYSQL_TYPE_TIME
                            : type == QMetaType::QDate ? MYSQL_TYPE_DATE
                                                       : MYSQL_TYPE_DATETIME;
            b.buffer = &p.time;
            b.buffer_length = sizeof p.time;
            break;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
            // An unsigned value keeps its bits in the signed field, and is_unsigned tells how to
            // read them: 4294967295 is stored as -1 and still arrives as 4294967295. The 64-bit
            // case below works the same way.
            p.number.int32 = v.typeId() == QMetaType::Int ? v.toInt() : qint32(v.toUInt());
            b.buffer_type = MYSQL_TYPE_LONG;
            b.buffer = &p.number.int32;
            b.buffer_length = sizeof p.number.int32;
            b.is_unsigned = v.typeId() == QMetaType::UInt;
            break;
        case QMetaType::Bool:
            p.number.tiny = v.toBool() ? 1 : 0;
            b.buffer_type = MYSQL_TYPE_TINY;
            b.buffer = &p.number.tiny;
            b.buffer_length = sizeof p.number.tiny;
            break;
        case QMetaType::Double:
            p.number.real = v.toDouble();
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &p.number.real;
            b.buffer_length = sizeof p.number.real;
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            p.number.int64 = v.typeId() == QMetaType::LongLong ? v.toLongLong() : qint64(v.toULongLong());
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &p.number.int64;
            b.buffer_length = sizeof p.number.int64;
            b.is_unsigned = v.typeId() == QMetaType::ULongLong;
            break;
        default:
            // Text, and every other kind as its text.
            p.bytes = v.toString().toUtf8();
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = const_cast<char *>(p.bytes.constData());
            b.buffer_length = p.bytes.size();
            break;
        }
    }
    // A statement without question marks has no binds, so the call is left out.
    if (!binds.empty() && mysql_stmt_bind_param(m_stmt, binds.data()) != 0) {
        seterror("Unable to bind value");
        return false;
    }
    if (mysql_stmt_execute(m_stmt) != 0) {
        seterror("Unable to execute statement");
        return false;
    }
    // A statement that returns rows is read to its end, so the connection is free for the next one.
    if (mysql_stmt_field_count(m_stmt) > 0) {
        mysql_stmt_store_result(m_stmt);
        mysql_stmt_free_result(m_stmt);
    }
    m_affected = qint64(mysql_stmt_affected_rows(m_stmt));
    // Set only after a complete run, so lastinsertid() gives nothing after a failed one.
    m_ran = true;
    return true;
}

QVariant tmysqlstatement::lastinsertid() const
{
    if (!m_ran || !m_stmt) {
        return {};
    }
    const quint64 id = mysql_stmt_insert_id(m_stmt);
    // The client library reports 0 when no id was generated, which becomes an invalid variant. The
    // unsigned type keeps ids beyond the signed 64-bit range intact.
    return id ? QVariant(id) : QVariant();
}
