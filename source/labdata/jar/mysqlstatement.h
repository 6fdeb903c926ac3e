#pragma once
// A prepared statement run straight on the MariaDB/MySQL client handle under a Qt connection. Qt's
// driver resets a prepared statement on the server before every execute, a second round trip for each
// run; this one binds the values and executes, one round trip a run. Values go out with the wire types
// the driver gives them, and a failure reads as the driver's own text ("<server's message> QMYSQL:
// Unable to execute statement"), so a caller sees the same values and messages either way.
// The statement belongs to the connection it was prepared on: once the driver closes that connection
// (a reconnect, the connection removed) the client library detaches it, and a run fails with a lost
// connection; it never touches a closed handle.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

#include <vector>

struct st_mysql_stmt;

class tmysqlstatement
{
public:
    // True for an open connection of the MariaDB/MySQL driver whose client handle can be reached.
    static bool available(const QSqlDatabase &db);

    tmysqlstatement();
    ~tmysqlstatement();
    tmysqlstatement(const tmysqlstatement &) = delete;
    tmysqlstatement &operator=(const tmysqlstatement &) = delete;

    // Prepares on the connection's client handle; false with the message in lasterror().
    bool prepare(const QSqlDatabase &db, const QString &sql);
    // Runs with the values of the statement's "?" marks, in order; false with the message in lasterror().
    bool exec(const QVector<QVariant> &values);
    // Rows the last run changed (-1 after a failure).
    qint64 numrowsaffected() const { return m_affected; }
    // The id the last run's insert made (an unsigned 64-bit value), or invalid when it made none.
    QVariant lastinsertid() const;
    QString lasterror() const { return m_lasterror; }

private:
    struct tparam;
    void seterror(const char *what);

    st_mysql_stmt *m_stmt = nullptr;
    std::vector<tparam> m_params;
    qint64 m_affected = -1;
    bool m_ran = false;
    QString m_lasterror;
};
