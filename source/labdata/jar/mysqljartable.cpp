// The MySQL table: components, open and close, navigation, key searches, rows and sending changes.

#include "labdata/jar/mysqljartable.h"

#include "foundation/stringlists.h"
#include "labdata/jar/dbconnection.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

namespace
{

// Names of the live component chains; a name can be carried by one chain at a time.
QSet<QString> &livenames()
{
    // One set serves the whole program and is built on first use. A chain enters its name in
    // makecomponents and gives it back in close(), in the destructor or when the chain is rebuilt.
    static QSet<QString> names;
    return names;
}

} // namespace

tmysqljartable::tmysqljartable()
{
    lastsqltime = platform::clock().now();
}

// An open table goes through close(), which sends its pending changes and takes it off the
// database's list. A table that never opened has no changes to send and only needs to be unlisted.
tmysqljartable::~tmysqljartable()
{
    freelists();
    if (TableOpen) {
        close();
    } else if (mysqldb) {
        // A table whose open failed is still listed by its database.
        mysqldb->tablefree(this);
    }
    if (!componentname.isEmpty()) {
        // close() has already emptied the name, so this catches a chain that was built but whose
        // open failed. Left in the set, the name would stay taken for the rest of the run.
        livenames().remove(componentname);
    }
    // The copy goes first because it holds a plain pointer to the source dataset that Zsql or dsql
    // owns.
    cds.reset();
    Zsql.reset();
    dsql.reset();
    TableOpen = false;
}

// Builds the chain without opening it: a source dataset on the connection in use, and a client
// dataset that reads its rows from there and keeps the local changes. open() opens the copy
// afterwards, so a failure there still leaves the chain standing for a second try.
void tmysqljartable::makecomponents(tMysqlJardatabase *db, const QString &suffix, int indexno)
{
    mysqldb = db;
    usingZeos = db && db->UsingZeos;
    if (!componentname.isEmpty()) {
        // A chain being rebuilt gives up its old name first, otherwise it would collide with
        // itself below.
        livenames().remove(componentname);
    }
    QString name = QStringLiteral("SQL") + tablename + suffix;
    QString extra = suffix;
    // At most two other names are tried, and the random parts add up: "SQLabc_0" may become
    // "SQLabc_0_417" and then "SQLabc_0_417_52".
    for (int attempt = 0; attempt < 2 && livenames().contains(name); ++attempt) {
        if (jarsession) {
            jarsession->log(QStringLiteral("A component named ") + name + QStringLiteral(" already exists ") +
                            name);
        }
        extra += QLatin1Char('_') + QString::number(platform::random(1000));
        name = QStringLiteral("SQL") + tablename + extra;
        if (jarsession) {
            jarsession->log(QStringLiteral("Alternative = ") + name);
        }
    }
    componentname = name;
    livenames().insert(name);

    auto src = std::make_unique<tsourcedataset>(db ? db->activeconnection() : nullptr);
    src->name = name;
    // A statement already in opensql is used as it stands, with no order or limit added. The
    // default SELECT is built only when opensql is empty and there is a table name.
    if (!opensql.isEmpty() || tablename.isEmpty()) {
        src->setsql(opensql);
    } else {
        QString statement = QStringLiteral("SELECT * FROM ") + tablename;
        if (db && db->wantordered1) {
            // ORDER BY counts the columns of the result from 1 while indexno counts from 0, so
            // indexno 2 gives "ORDER BY 3 ASC".
            statement += QStringLiteral(" ORDER BY ") + QString::number(indexno + 1) + QStringLiteral(" ASC");
        }
        // Zero means the default of 5000 rows, which is also stored back in limitcount. A negative
        // count skips the LIMIT and reads the whole table.
        if (limitcount == 0) {
            limitcount = 5000;
        }
        if (limitcount > 0) {
            statement += QStringLiteral(" LIMIT ") + QString::number(limitcount);
        }
        opensql = statement;
        src->setsql(statement);
    }
    // lastsqlrun is what closeandreopen and reopencopy go by to bring back the same rows. At this
    // point it equals opensql, which tells closeandreopen that no other statement has to be
    // repeated.
    lastsqlrun = opensql;
    cds = std::make_unique<tclientdataset>();
    cds->name = QStringLiteral("cds") + name;
    cds->source = src.get();
    cds->retainserverorder = db && db->retainserverorder;
    cds->updatemode = tupdatemode::wherekeyonly;
    // The handlers capture this table, which is sound because the table owns the copy and resets
    // it in its destructor.
    cds->onposterror = [this](tclientdataset &, const QString &m) { PostError(m); };
    cds->onediterror = [this](tclientdataset &, const QString &m) { EditError(m); };
    cds->onreconcileerror = [this](tclientdataset &, const QString &m, int code, tupdatekind kind,
                                   treconcileaction &action) { ReconcileError(m, code, kind, action); };
    // Just one of Zsql and dsql holds the source and the other is null. Moving the unique_ptr does
    // not move the dataset itself, so the pointer stored in cds->source stays valid.
    if (usingZeos) {
        Zsql = std::move(src);
        dsql.reset();
    } else {
        dsql = std::move(src);
        Zsql.reset();
    }
}

// Returns false only when the database is not found in the session. When the rows could not be
// opened it still returns true, so a caller must look at TableOpen or TableActive() to learn
// whether there is data.
bool tmysqljartable::open(const QString &adatabasename, const QString &atablename, int indexno)
{
    databasename = adatabasename;
    tablename = atablename;
    if (jarsession) {
        jarsession->log(QStringLiteral("Open ") + adatabasename + QLatin1Char(' ') + atablename);
    }
    tjardatabase *db = jarsession ? jarsession->finddatabase(adatabasename) : nullptr;
    if (!db) {
        if (jarerror) {
            jarerror->seterror(jarerrnotactive, QStringLiteral("Table is not active Database ") +
                                                    adatabasename + QStringLiteral(" not opened"));
        }
        return false;
    }
    // The table is listed before the suffix is made, as the suffix comes from the length of the
    // list: with three tables listed it is "_2", and with connection number 7 it becomes "_7_2".
    db->tableadd(this);
    QString suffix = QLatin1Char('_') + QString::number(int(db->jartableslist.size()) - 1);
    if (auto *mdb = dynamic_cast<tMysqlJardatabase *>(db)) {
        mysqldb = mdb;
        // Under dbExpress a chain that is still standing is used again. Under Zeos dsql stays
        // null, so a new chain is built at each open.
        if (!dsql) {
            if (!mdb->connectionnum.isEmpty()) {
                suffix = QLatin1Char('_') + mdb->connectionnum + suffix;
            }
            makecomponents(mdb, suffix, indexno);
        }
    }
    // There is no copy when the database is of another kind and no chain was built earlier. The
    // table is then listed there, but nothing is opened.
    if (!cds) {
        return true;
    }
    if (cds->open()) {
        lastreloadtime = platform::clock().now();
    } else {
        if (jarerror) {
            jarerror->seterror(jarerrnotactive, QStringLiteral("Table is not active ") + cds->lasterror());
        }
        // The first failure may come from a dead connection, so the connection itself is dropped
        // and made anew after a short pause, and the copy gets one more try. If that fails too,
        // TableOpen stays false.
        if (mysqldb && mysqldb->activeconnection()) {
            mysqldb->activeconnection()->disconnect();
            platform::clock().sleep(250);
            mysqldb->activeconnection()->connect();
        }
        if (cds->open()) {
            lastreloadtime = platform::clock().now();
            if (jarsession) {
                jarsession->log(QStringLiteral("Reopened"));
            }
        } else if (jarerror) {
            jarerror->seterror(jarerrnotactive, QStringLiteral("Table is not active ") + cds->lasterror());
        }
    }
    TableOpen = cds->active();
    if (!TableOpen) {
        return true;
    }
    if (jarsession) {
        jarsession->log(QStringLiteral("Opened ") + adatabasename + QLatin1Char(' ') + atablename);
    }
    if (!fieldnames) {
        createlists();
    }
    fieldnames->clear();
    fieldvalues->clear();
    indexnames->clear();
    indexvalues->clear();
    indexvaluelist->clear();
    keylist->clear();
    inuse = true;
    // fieldvalues gets an empty entry for each field, so that a position in it always matches the
    // same position in fieldnames.
    for (const auto &f : cds->fielddefs()) {
        *fieldnames << f.name;
        *fieldvalues << QString();
    }
    const auto rows = serverindexcolumns(mysqldb ? mysqldb->activeconnection() : nullptr, tablename);
    // The two stacks fill the lists differently. Take key A on column x and key B on columns y and
    // z, reported in that order: Zeos gets the three entries x, y, z with their key names,
    // dbExpress gets "y;z" and then "x" with empty values.
    if (usingZeos) {
        for (const auto &r : rows) {
            *indexnames << r.column;
            *indexvalues << r.keyname;
        }
    } else {
        // Index definitions: one per key, its columns joined by ";", taken from the last to the first.
        QStringList keys, fields;
        for (const auto &r : rows) {
            const int at = keys.indexOf(r.keyname);
            if (at < 0) {
                keys << r.keyname;
                fields << r.column;
            } else {
                fields[at] += QLatin1Char(';') + r.column;
            }
        }
        for (int i = fields.size() - 1; i >= 0; --i) {
            if (!fields[i].isEmpty()) {
                *indexnames << fields[i];
                *indexvalues << QString();
            }
        }
    }
    // Here indexno is a field number: a nonzero one orders the copy by that field. Zero keeps an
    // order that is already set and otherwise takes the first field.
    if (indexno != 0 && indexno < cds->fieldcount()) {
        cds->setindexfieldnames(cds->fielddefs()[indexno].name);
    } else if (indexno == 0 && cds->indexfieldnames().isEmpty() && cds->fieldcount() > 0) {
        const QString first = cds->fielddefs()[0].name;
        cds->setindexfieldnames(first);
        // Entry 0 of indexnames should be the field the copy is now ordered by, since
        // readkeyvalues(0) takes its columns from there. With first field "a", the list "b;c",
        // "d", "a" becomes "a", "d", "b;c".
        if (indexnames->size() > 1 && indexnames->at(0) != first) {
            for (int i = indexnames->size() - 1; i > 0; --i) {
                if (indexnames->at(i) == first) {
                    indexnames->swapItemsAt(0, i);
                    break;
                }
            }
        }
    }
    if (usingZeos && !cds->indexfieldnames().isEmpty()) {
        *indexnames << cds->indexfieldnames();
        *indexvalues << QString();
    }
    indexvaluelist->clear();
    recfields = cds->fieldcount();
    indexnum = indexno;
    return true;
}

// The order matters: pending changes are sent while the copy, its source and the connection are
// still there, then the chain is freed, then the table is unlisted. mysqldb is cleared last
// because the earlier steps use it.
void tmysqljartable::close()
{
    m_lostcopy = false;
    if (logging) {
        closelogging();
    }
    if (cds) {
        const bool sweep = temporarytable || tablename.startsWith(QLatin1String("__TMP"));
        if (cds->active()) {
            // flushcount is the number of changes that may wait unsent. With zero, flush() sends
            // even a single one, and whatever it could not send is gone once the copy is closed.
            flushcount = 0;
            flush();
            cds->close();
        }
        cds.reset();
        Zsql.reset();
        dsql.reset();
        if (!componentname.isEmpty()) {
            livenames().remove(componentname);
            componentname.clear();
        }
        if (mysqldb) {
            mysqldb->tablefree(this);
        }
        // The sweep waits until this table's own copy is closed and the table is off the
        // database's list.
        if (sweep && mysqldb) {
            mysqldb->cleartemporarytables(QString());
        }
    } else if (mysqldb) {
        mysqldb->tablefree(this);
    }
    // Opening looks the database up again by its name.
    mysqldb = nullptr;
    TableOpen = false;
    tjartable::close();
}

bool tmysqljartable::closeandreopen()
{
    // close() and open() overwrite these members, so the state to return to is kept in locals
    // first.
    const QString keptsql = lastsqlrun;
    const QVariantList keptvalues = m_lastvalues;
    const QString keptdb = databasename;
    const QString kepttable = tablename;
    const int keptindex = indexnum;
    close();
    createlists();
    const bool result = open(keptdb, kepttable, keptindex);
    // Opening brings back only the opening statement. If the table last ran something else, say a
    // SELECT with a WHERE and one bound value, that statement is run again with its values so the
    // same rows return.
    if (!keptsql.isEmpty() && keptsql != opensql && inuse) {
        repeatlastsql = true;
        runsqlbound(keptsql, keptvalues, true);
    }
    // A copy that could not be opened again (the server still away) is opened by the next write.
    m_lostcopy = !(inuse && cds && cds->active());
    // The failed open has put its own statement into lastsqlrun. The kept one goes back, so that a
    // later reopencopy() restores the rows the caller was working with.
    if (m_lostcopy) {
        lastsqlrun = keptsql;
        m_lastvalues = keptvalues;
    }
    return result;
}

// ---- Navigation ------------------------------------------------------------------------------------------

bool tmysqljartable::gotofirst()
{
    // An empty copy is a failure here, whereas gotolast returns true for it.
    if (!checkopen() || !cds || !cds->active() || cds->isempty()) {
        return false;
    }
    cds->first();
    return true;
}

bool tmysqljartable::gotolast()
{
    if (!checkopen() || !cds || !cds->active()) {
        return false;
    }
    cds->last();
    return true;
}

bool tmysqljartable::gotonext()
{
    if (!checkopen() || !cds || !cds->active()) {
        return false;
    }
    // The move that runs past the last row returns false, and the call after that wraps to the
    // first row and also returns false. A loop that runs while the result is true therefore stops
    // at the end and does not start over.
    if (!cds->eof()) {
        cds->next();
        return !cds->eof();
    }
    cds->first();
    return false;
}

bool tmysqljartable::gotoprev()
{
    if (!checkopen() || !cds || !cds->active()) {
        return false;
    }
    // Unlike gotonext, the result tells only that the cursor was not at the beginning before the
    // move. A call made at the beginning wraps to the last row and returns false.
    if (!cds->bof()) {
        cds->prior();
        return true;
    }
    cds->last();
    return false;
}

int tmysqljartable::numberoffields()
{
    return cds && cds->active() ? cds->fieldcount() : 0;
}

// Counts the rows of the local copy, not of the server table: with the default statement there are
// never more than limitcount when it was opened.
int tmysqljartable::numberofrecords()
{
    return cds && cds->active() ? cds->recordcount() : 0;
}

bool tmysqljartable::TableActive()
{
    return cds && cds->active();
}

// ---- Keys ------------------------------------------------------------------------------------------------

bool tmysqljartable::setkey(int indexno)
{
    if (!cds) {
        return false;
    }
    // Follows the same rule as open(): a nonzero number picks the field to order by, and zero
    // keeps an order already set. A number past the last field leaves the order as it is, yet is
    // still stored in indexnum.
    if (indexno != 0 && indexno < cds->fieldcount()) {
        cds->setindexfieldnames(cds->fielddefs()[indexno].name);
    } else if (indexno == 0 && cds->indexfieldnames().isEmpty() && cds->fieldcount() > 0) {
        cds->setindexfieldnames(cds->fielddefs()[0].name);
    }
    if (usingZeos && !cds->indexfieldnames().isEmpty() && indexnames) {
        *indexnames << cds->indexfieldnames();
        *indexvalues << QString();
    }
    if (indexvaluelist) {
        indexvaluelist->clear();
    }
    recfields = cds->fieldcount();
    indexnum = indexno;
    return true;
}

// Moves the copy to the place where the keys in keylist belong. True means that the search could
// be carried out, not that a row matched; the findkey methods compare the values afterwards.
bool tmysqljartable::searchkey(int indexno)
{
    if (!checkopen() || !cds) {
        return false;
    }
    if (refreshonfind) {
        // Pending changes are sent before the refresh. If some could not be sent, the refresh is
        // left out so that the search does not put them at risk.
        if (cds->changecount() > 0) {
            forceflush();
        }
        if (cds->changecount() == 0) {
            cds->refresh();
        }
    }
    bool result = true;
    const QString first = keylist && !keylist->isEmpty() ? keylist->at(0) : QString();
    // Without a first key there is nothing to look for: the cursor goes to the first row, the
    // error is cleared, and the result only says whether the copy has rows.
    if (first.isEmpty()) {
        cds->first();
        if (jarerror) {
            jarerror->clearerror();
        }
        return !cds->isempty();
    }
    const QString keyfields =
        indexno >= 0 && indexno < indexnames->size() ? indexnames->at(indexno) : QString();
    // A locate works on one field, so of an index such as "y;z" only y is used, with the first
    // key. The other way passes the whole key list and follows the copy's current order, whatever
    // indexno says.
    if (uselocate) {
        const QString field = keyfields.section(QLatin1Char(';'), 0, 0);
        if (cds->fieldindex(field) < 0) {
            result = false;
        } else {
            cds->locate(field, {first}, true, true);
        }
    } else if (keylist->size() <= 8) {
        QVariantList values;
        for (const QString &k : *keylist) {
            values << k;
        }
        cds->findnearest(values);
    }
    if (!result) {
        if (discarderrors) {
            cds->cancelupdates();
        }
        if (jarerror) {
            jarerror->seterror(jarerrreadrecord, QStringLiteral("Read record error ") +
                                                     QStringLiteral("Field '") + keyfields +
                                                     QStringLiteral("' not found"));
        }
        return false;
    }
    if (jarerror) {
        jarerror->clearerror();
    }
    return true;
}

bool tmysqljartable::searchkey(int indexno, const QString &searchval)
{
    // Success is judged by the error state and not by searchkey's result. The values of the row
    // reached are then read in the copy's current order, which is what -1 asks for.
    setkeys(searchval);
    searchkey(indexno);
    return jarok() ? readkeyvalues(-1) : false;
}

bool tmysqljartable::startsearch(const QString &keystr)
{
    matchsearchstr = keystr;
    return searchkey(indexnum, keystr);
}

bool tmysqljartable::findkey()
{
    if (!cds || cds->isempty()) {
        return false;
    }
    searchkey(indexnum);
    if (!jarok()) {
        return false;
    }
    readkeyvalues(indexnum);
    // The search stops at the nearest row, so each key part is compared, ignoring case. Fewer keys
    // than index columns are enough: "A" matches a row with "a" and "3", but "A" and "3" do not
    // match a row that yields only "a".
    for (int i = 0; i < keylist->size(); ++i) {
        if (i >= indexvaluelist->size() ||
            keylist->at(i).compare(indexvaluelist->at(i), Qt::CaseInsensitive) != 0) {
            return false;
        }
    }
    return true;
}

bool tmysqljartable::findkey(int indexno, const QString &keystr)
{
    setkeys(keystr);
    searchkey(indexno);
    if (!jarok()) {
        return false;
    }
    readkeyvalues(indexno);
    // Here the whole key is compared with the joined value. For a two-column index the caller must
    // pass both parts, as in "smith;john"; "smith" alone finds the place but returns false.
    return !indexvalues->isEmpty() && indexvalues->at(0).compare(keystr, Qt::CaseInsensitive) == 0;
}

bool tmysqljartable::findkey(const QString &keystr)
{
    setkeys(keystr);
    searchkey(indexnum);
    if (!jarok()) {
        return false;
    }
    readkeyvalues(-1);
    return !indexvalues->isEmpty() && indexvalues->at(0).compare(keystr, Qt::CaseInsensitive) == 0;
}

bool tmysqljartable::locatekey(int indexno, const QString &keystr)
{
    // The flag makes searchkey use locate for this one call and is taken back at once, so that
    // later searches follow the copy's order again.
    uselocate = true;
    const bool result = findkey(indexno, keystr);
    uselocate = false;
    return result;
}

bool tmysqljartable::findkeys()
{
    if (!findkey()) {
        return false;
    }
    readkeyvalues(-1);
    return true;
}

bool tmysqljartable::matchsearch(const QString &keystr)
{
    readkeyvalues(-1);
    if (!indexvalues || indexnum >= indexvalues->size() || indexnum < 0) {
        return false;
    }
    // Compares only as many characters as keystr has, ignoring case: "sm" matches "Smith", and an
    // empty keystr matches any value.
    return indexvalues->at(indexnum).left(keystr.size()).compare(keystr, Qt::CaseInsensitive) == 0;
}

// ---- Rows ------------------------------------------------------------------------------------------------

bool tmysqljartable::readkeyvalues(int pIndexno)
{
    if (!checkopen() || !cds) {
        return false;
    }
    indexvalues->clear();
    indexvaluelist->clear();
    QString keyfields;
    // Zero asks for the first entry of indexnames. Any other number, -1 included, means the order
    // the copy has now, with the first entry as a fallback.
    if (pIndexno == 0) {
        keyfields = indexnames->value(0);
    } else {
        keyfields = !cds->indexfieldnames().isEmpty() ? cds->indexfieldnames() : indexnames->value(0);
    }
    if (keyfields.isEmpty()) {
        if (jarerror) {
            jarerror->seterror(jarerrnoindex, QStringLiteral("No Index"));
        }
        return false;
    }
    // With an order set, the parts go one by one into indexvaluelist and joined into a single
    // entry of indexvalues. For columns "y;z" holding 5 and 8 that gives "5" and "8" in the one,
    // "5;8" in the other.
    if (!cds->indexfieldnames().isEmpty()) {
        QString joined;
        for (const QString &f : keyfields.split(QLatin1Char(';'))) {
            const QString v = cds->text(f);
            *indexvaluelist << v;
            adddelimfield(joined, v, QLatin1Char(';'));
        }
        *indexvalues << joined;
        return true;
    }
    // Without an order there is one value for each entry of indexnames, and an empty entry adds an
    // empty value so that the positions keep matching.
    for (int i = 0; i < indexnames->size(); ++i) {
        const QString line = indexnames->at(i);
        QString value;
        if (line.contains(QLatin1Char(';'))) {
            indexvaluelist->clear();
            for (const QString &f : line.split(QLatin1Char(';'))) {
                const QString v = cds->text(f);
                *indexvaluelist << v;
                adddelimfield(value, v, QLatin1Char(';'));
            }
        } else if (!line.isEmpty()) {
            value = cds->text(line);
            if (i == 0) {
                *indexvaluelist << value;
            }
        }
        *indexvalues << value;
    }
    return true;
}

bool tmysqljartable::readrecord()
{
    if (!checkopen() || !cds) {
        return false;
    }
    fieldvalues->clear();
    for (int i = 0; i < fieldnames->size(); ++i) {
        *fieldvalues << cds->text(i);
    }
    return true;
}

bool tmysqljartable::readcontents(QStringList &contentslist)
{
    if (!checkopen() || !cds) {
        return false;
    }
    // Fills the caller's list from the copy and leaves fieldvalues alone, so values prepared for
    // writerecord are not disturbed.
    contentslist.clear();
    for (int i = 0; i < cds->fieldcount(); ++i) {
        contentslist << cds->text(i);
    }
    return true;
}

// A copy closed by a recovery that failed takes no writes: it is opened again with its statement once
// the connection is back.
bool tmysqljartable::reopencopy()
{
    if (!inuse && m_lostcopy && !m_inrecovery && !databasename.isEmpty()) {
        // closeandreopen can come back into flush() or this method. The flag keeps those from
        // starting a second recovery inside the first.
        m_inrecovery = true;
        closeandreopen();
        m_inrecovery = false;
        if (!m_lostcopy && jarsession) {
            jarsession->log(tablename + QStringLiteral(" copy reopened"));
        }
        return !m_lostcopy;
    }
    // An active copy needs nothing and returns true at once. From here on the chain still exists
    // but its copy is closed, so only the statement has to be run again.
    if (!cds || !source() || cds->active() || m_inrecovery) {
        return cds && cds->active();
    }
    tdbconnection *c = mysqldb ? mysqldb->activeconnection() : nullptr;
    if (c && !c->connected() && !reopenconnection()) {
        return false;
    }
    // The statement run last goes before the opening one, so that the copy returns with the rows
    // it had.
    const QString statement = lastsqlrun.isEmpty() ? opensql : lastsqlrun;
    if (statement.trimmed().isEmpty()) {
        return false;
    }
    source()->close();
    source()->setsql(statement);
    source()->positional = m_lastvalues;
    if (!cds->open()) {
        // The connection may have gone since: one more try on a new one.
        if (!islostconnection(cds->lasterror()) || !reopenconnection()) {
            return false;
        }
        // reopenconnection has reset the source dataset, so statement and values are set once more
        // before the second try.
        source()->close();
        source()->setsql(statement);
        source()->positional = m_lastvalues;
        if (!cds->open()) {
            return false;
        }
    }
    lastreloadtime = platform::clock().now();
    if (jarsession) {
        jarsession->log(tablename + QStringLiteral(" copy reopened"));
    }
    return true;
}

// Has to succeed before each writerecord. updatemode then holds "1" for editing the current row or
// "2" for a new one; "0" means no write is prepared, and writerecord refuses it.
bool tmysqljartable::setupdatemode(bool editmode)
{
    QString message;
    bool ok = false;
    if (!inuse && m_lostcopy) {
        reopencopy();
    }
    if (checkopen() && cds) {
        updatemode = QLatin1Char('0');
        if (!cds->active() && !reopencopy()) {
            message = cds->lasterror().isEmpty() ? QStringLiteral("Connection closed ") : cds->lasterror();
        } else if (editmode ? cds->edit() : cds->insert()) {
            updatemode = editmode ? QLatin1Char('1') : QLatin1Char('2');
            ok = true;
        } else {
            message = cds->lasterror();
        }
    }
    if (!ok) {
        updatemode = QLatin1Char('0');
        // The refusal is remembered because nothing is pending after it. Without the mark, the
        // next forceflush would report success although this write was never stored.
        m_writerefused = true;
        if (jarerror) {
            jarerror->seterror(jarerrupdatemode, QStringLiteral("Error in set update mode ") + message);
        }
    }
    return ok;
}

void tmysqljartable::applyfieldtext(int field, const QString &text)
{
    const tfielddef &def = cds->fielddefs()[field];
    // An emptied number or date field becomes null, since an empty text is no value for it. In a
    // text field the empty text itself is stored.
    if (text.isEmpty() && !def.istext()) {
        cds->setvalue(field, QVariant());
    } else {
        cds->setvalue(field, text);
    }
}

bool tmysqljartable::writerecord()
{
    if (!checkopen() || !cds || updatemode == QLatin1Char('0')) {
        // Without an update mode there is nothing to write; a refused update mode was counted.
        updatemode = QLatin1Char('0');
        return false;
    }
    // Only fields whose text differs are set, so the change holds no untouched fields. If
    // fieldvalues is shorter than the row, the remaining fields keep their values.
    for (int i = 0; i < cds->fieldcount() && i < fieldvalues->size(); ++i) {
        if (cds->text(i) != fieldvalues->at(i) || (cds->isnull(i) && !fieldvalues->at(i).isEmpty())) {
            applyfieldtext(i, fieldvalues->at(i));
        }
    }
    bool result;
    if (cds->post()) {
        // True does not yet mean stored on the server: up to flushcount changes may stay in the
        // copy until a later flush.
        result = flush();
    } else {
        const QString message = cds->lasterror();
        if (jarerror) {
            jarerror->seterror(jarerrupdatemode, QStringLiteral("Write record error ") + message);
        }
        cds->cancel();
        m_writerefused = true;
        // cancel() drops just the row being written. These two cases go further and discard the
        // other unsent changes of the copy as well.
        if (discarderrors || message == QLatin1String("Key violation.")) {
            cds->cancelupdates();
        }
        result = false;
    }
    // The mode is used up whether the write succeeded or not, so the next write needs its own
    // setupdatemode.
    updatemode = QLatin1Char('0');
    return result;
}

bool tmysqljartable::deleterecord()
{
    bool result = false;
    if (cds && cds->remove()) {
        result = true;
    } else {
        m_writerefused = true;
        if (jarerror) {
            jarerror->seterror(jarerrdelete,
                               QStringLiteral("Delete record error ") + (cds ? cds->lasterror() : QString()));
        }
    }
    // The result only says whether the row left the copy. A failure to send the deletion to the
    // server shows in jarerror, not in the returned value.
    flush();
    return result;
}

// Replaces the connection but leaves the copy alone, so changes waiting in it survive and can be
// sent again. The source dataset is reset while the connection is down.
bool tmysqljartable::reopenconnection()
{
    tdbconnection *c = mysqldb ? mysqldb->activeconnection() : nullptr;
    if (!c) {
        return false;
    }
    c->disconnect();
    if (source()) {
        source()->reset();
    }
    platform::clock().sleep(250);
    return c->connect();
}

bool tmysqljartable::flush()
{
    if (!inuse || !cds || !cds->canmodify()) {
        return false;
    }
    // With flushcount 5, five waiting changes count as success and stay in the copy; the sixth
    // makes all six go out together.
    if (cds->changecount() <= flushcount) {
        return true;
    }
    int failures = cds->applyupdates(-1);
    // The resend happens once and only for a lost connection. During a recovery it is left out, as
    // that recovery is already dealing with the connection.
    if (failures > 0 && islostconnection(cds->lasterror()) && !m_inrecovery) {
        // The changes are still pending: reconnect once and send them again, so none is lost.
        goneaway = goneaway || isgoneaway(cds->lasterror());
        updatelogging(QStringLiteral("Flush error:") + cds->lasterror());
        if (reopenconnection()) {
            if (jarsession) {
                jarsession->log(QStringLiteral("Reconnected-2"));
            }
            failures = cds->applyupdates(-1);
        }
    }
    if (failures > 0) {
        const QString message = cds->lasterror();
        updatelogging(QStringLiteral("Error"));
        if (jarerror) {
            jarerror->seterror(jarerrapplyupdates,
                               QStringLiteral("Apply updates error ") + QString::number(failures));
        }
        if (isgoneaway(message)) {
            goneaway = true;
        }
        // Without discarderrors the failed changes are not cancelled here, so a later flush can
        // try them again.
        if (discarderrors) {
            cds->cancelupdates();
        }
        return false;
    }
    return true;
}

bool tmysqljartable::forceflush()
{
    // A write refused since the last forceflush is a failure of this one too: nothing pending does not
    // mean that everything was stored.
    const bool refused = m_writerefused;
    // The mark is cleared first, so a refused write is reported by one forceflush only. The
    // changes still waiting are sent even when the result is going to be false.
    m_writerefused = false;
    const bool sent = flushpending();
    if (refused) {
        if (jarerror) {
            jarerror->seterror(jarerrapplyupdates,
                               tablename + QStringLiteral(" a write was refused since the last flush"));
        }
        return false;
    }
    return sent;
}

bool tmysqljartable::flushpending()
{
    if (!UpdatesPending()) {
        return true;
    }
    const int kept = flushcount;
    // A threshold of zero lets flush() send even one change. The caller's value is put back
    // afterwards, so ordinary writes are still gathered as before.
    flushcount = 0;
    const bool result = flush();
    flushcount = kept;
    return result;
}

bool tmysqljartable::cancelupdates()
{
    if (!cds) {
        if (jarerror) {
            jarerror->seterror(jarerrsql, QStringLiteral("SQL Error no client dataset"));
        }
        return false;
    }
    cds->cancelupdates();
    return true;
}

bool tmysqljartable::UpdatesPending()
{
    return cds && cds->active() && (cds->changecount() > 0 || cds->indoubt());
}

int tmysqljartable::FindFieldnamenumber(const QString &afieldname)
{
    return cds ? cds->fieldindex(afieldname) : -1;
}

int tmysqljartable::FindFieldSize(const QString &afieldname)
{
    const int f = FindFieldnamenumber(afieldname);
    // Returns -1 for an unknown field, otherwise one less than the data size: 21 gives 20.
    return f < 0 ? -1 : cds->fielddefs()[f].datasize() - 1;
}

// ---- Events of the copy ----------------------------------------------------------------------------------

void tmysqljartable::PostError(const QString &message)
{
    if (!SuppressPostError && showmessage) {
        showmessage(QStringLiteral("Post error:") + message);
    }
}

void tmysqljartable::EditError(const QString &message)
{
    updatelogging(message);
    if (!SuppressPostError && showmessage) {
        showmessage(QStringLiteral("Edit error:") + message);
    }
}

// Called by the copy while it applies updates, so it runs inside flush(). action belongs to the
// caller: it is set to skip when messages are wanted, and with SuppressPostError it keeps the
// value it came with. The log line is written in both cases.
void tmysqljartable::ReconcileError(const QString &message, int code, tupdatekind kind,
                                    treconcileaction &action)
{
    const QString kindtext = kind == tupdatekind::modify   ? QStringLiteral("Modify")
                             : kind == tupdatekind::insert ? QStringLiteral("Insert")
                                                           : QStringLiteral("Delete");
    const QString line = QStringLiteral("Reconcile error: ") + kindtext + QLatin1Char(' ') +
                         QString::number(code) + QLatin1Char(' ') + message + QLatin1Char(' ') +
                         (cds ? cds->name : QString());
    updatelogging(line);
    if (!SuppressPostError) {
        if (showmessage) {
            showmessage(line);
        }
        action = treconcileaction::skip;
    }
}
