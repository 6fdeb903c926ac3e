/*
 * Makes a temporary key table on the server for one look-up and drops it with the object. load
 * keeps the table's name, which the destructor still needs once the table object is gone.
 */
#include "labdata/tables/lookuplist.h"

#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqltemptable.h"

tlookuplist::tlookuplist(tMysqlJardatabase *db, const QString &userid, bool integers)
    : m_db(db), m_userid(userid), m_integers(integers)
{
}

tlookuplist::~tlookuplist()
{
    if (m_table) {
        m_table.reset();
        if (m_db) {
            m_db->Droptable(m_tablename);
        }
    }
}

bool tlookuplist::load(const QStringList &keys)
{
    m_message.clear();
    if (!m_db) {
        m_message = QStringLiteral("No look-up database");
        return false;
    }
    // An error code left by an earlier failure must not pass as this one's reason, so only a
    // changed code counts.
    const int before = jarerror ? jarerror->errorcode : 0;
    m_table = std::make_unique<tmysqltemptable>(m_db, m_userid, true, m_integers);
    m_tablename = m_table->tablename;
    if (!m_table->loadvalues(keys)) {
        m_message = jarerror && jarerror->errorcode != before ? jarerror->errormess
                                                              : QStringLiteral("Look-up table not loaded");
        return false;
    }
    return true;
}
