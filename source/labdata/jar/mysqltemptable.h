#pragma once
// A temporary look-up table on the server ("__TMP" + date, time and user), joined with a table to
// select its rows for a long list of keys; also a small id-to-setting store.

#include <QString>
#include <QStringList>

#include <memory>

class tMysqlJardatabase;
class tmysqljartable;

class tmysqltemptable
{
public:
    tmysqltemptable(tMysqlJardatabase *db, const QString &userid, bool lookup, bool lookint,
                    const QString &usetablename = QString());
    ~tmysqltemptable();
    tmysqltemptable(const tmysqltemptable &) = delete;
    tmysqltemptable &operator=(const tmysqltemptable &) = delete;

    std::unique_ptr<tmysqljartable> worktable;
    QString tablename;

    // Loads the values, each once (letter case and trailing blanks ignored, as the look-up column
    // compares); true when every distinct value is in the table afterwards.
    bool loadvalues(const QStringList &valuelist);
    // The number of distinct values the last load sent.
    int distinctcount() const { return m_distinct; }
    QString makesql(tmysqljartable *sourcetable, int fieldno) const;
    QString makelikesql(tmysqljartable *sourcetable, int fieldno) const;
    QString findid(const QString &aid, const QString &defval);
    void setid(const QString &aid, const QString &aval);
    QString currentlookid();
    static void cleartemptables(tMysqlJardatabase *db);

    // The generated name for a user id at the current time.
    static QString generatedname(const QString &userid);

private:
    tMysqlJardatabase *m_db;
    bool m_lookint;
    int m_distinct = 0;
};
