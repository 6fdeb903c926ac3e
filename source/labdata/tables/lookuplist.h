#pragma once
// A list of keys sent to the server as a temporary look-up table in the shared lab tables' database, for
// a statement to join by its name ("... JOIN <tablename> ON <column> = <tablename>.LookID"). The table
// carries the caller's user id in its name and is dropped when the object goes.

#include <QString>
#include <QStringList>

#include <memory>

class tMysqlJardatabase;
class tmysqltemptable;

class tlookuplist
{
public:
    // integers: the look-up column holds whole numbers (job numbers), else text.
    tlookuplist(tMysqlJardatabase *db, const QString &userid, bool integers);
    ~tlookuplist();
    tlookuplist(const tlookuplist &) = delete;
    tlookuplist &operator=(const tlookuplist &) = delete;

    // Creates the table and loads the keys; false with the reason in message().
    bool load(const QStringList &keys);
    QString tablename() const { return m_tablename; }
    QString message() const { return m_message; }

private:
    tMysqlJardatabase *m_db;
    QString m_userid;
    bool m_integers;
    std::unique_ptr<tmysqltemptable> m_table;
    QString m_tablename;
    QString m_message;
};
