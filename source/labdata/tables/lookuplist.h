#pragma once
// A list of keys on the server for one load: a temporary look-up table ("__TMP...") made on the lab
// tables' database and filled with the keys, to be joined with a table on its `LookID` column. The
// server table is dropped when the object goes.

#include <QString>
#include <QStringList>

#include <memory>

class tMysqlJardatabase;
class tmysqltemptable;

class tlookuplist
{
public:
    // Without a database (nil) nothing is made and failure() says so.
    tlookuplist(tMysqlJardatabase *db, const QString &userid, const QStringList &keys, bool integerkeys);
    ~tlookuplist();
    tlookuplist(const tlookuplist &) = delete;
    tlookuplist &operator=(const tlookuplist &) = delete;

    // Empty when the table holds every key.
    QString failure() const { return m_failure; }
    QString tablename() const;

private:
    tMysqlJardatabase *m_db;
    std::unique_ptr<tmysqltemptable> m_table;
    QString m_failure;
};
