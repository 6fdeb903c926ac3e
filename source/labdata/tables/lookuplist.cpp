#include "labdata/tables/lookuplist.h"

#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqltemptable.h"

tlookuplist::tlookuplist(tMysqlJardatabase *db, const QString &userid, const QStringList &keys,
                         bool integerkeys)
    : m_db(db)
{
    if (!db) {
        m_failure = QStringLiteral("No look-up database");
        return;
    }
    const int before = jarerror ? jarerror->errorcode : 0;
    m_table = std::make_unique<tmysqltemptable>(db, userid, true, integerkeys);
    if (!m_table->loadvalues(keys)) {
        m_failure = jarerror && jarerror->errorcode != before ? jarerror->errormess
                                                              : QStringLiteral("Look-up table not loaded");
    }
}

tlookuplist::~tlookuplist()
{
    if (!m_table) {
        return;
    }
    const QString name = m_table->tablename;
    m_table.reset();
    m_db->Droptable(name);
}

QString tlookuplist::tablename() const
{
    return m_table ? m_table->tablename : QString();
}
