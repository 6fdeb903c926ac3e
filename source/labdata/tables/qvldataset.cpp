/*
 * A statement goes from setsql() into the dbExpress or Zeos query, and from there into a client
 * dataset that the caller reads and edits. Where one query has to be picked, query() prefers Zeos.
 * opencds() opens the query first, retries in stages marked by letter codes in the log, and then
 * opens the copy, whose state decides the result. Failures travel in m_lasterror and opencdserror,
 * while log lines gather in loglist until closecds() writes them out. The two free functions at
 * the top convert between text and UTF-8 bytes kept in an 8-bit column.
 */
#include "labdata/tables/qvldataset.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/systemqueries.h"
#include "foundation/textroutines.h"
#include "platform/clock.h"
#include "platform/codepage.h"

#include <QSqlRecord>
#include <QStringDecoder>

QStringList utffieldserrors;

QString FieldTextFromUTF8(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    // A driver may deliver the column as raw bytes or as a string already widened through the ANSI
    // code page. The string is turned back into its bytes first, because decoding needs the bytes
    // as they were stored.
    const QByteArray bytes = value.metaType().id() == QMetaType::QByteArray
                                 ? value.toByteArray()
                                 : platform::toAnsi(value.toString());
    // Stateless makes a sequence cut off at the end of the data count as an error instead of
    // waiting for more bytes, so a truncated text comes back empty rather than shortened.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return {};
    }
    return text;
}

QString TextToUTF8Field(const QString &text)
{
    // Each UTF-8 byte is passed on as one character of the ANSI code page. Under code page 1252
    // "é" becomes the bytes C3 A9 and is handed over as "Ã©"; FieldTextFromUTF8() reverses this.
    return platform::fromAnsi(text.toUtf8());
}

QVLDatasetdefn::QVLDatasetdefn()
{
    init();
}

void QVLDatasetdefn::init()
{
    // The queries are not owned, so the pointers are dropped without closing anything; a caller
    // sets one of them again before use.
    ASQL = nullptr;
    AZeos = nullptr;
    exename = getexename();
}

void QVLDatasetdefn::setsql(const QString &asqlstr)
{
    // Lastsql keeps the statement as given, before an ORDER BY is added, so that it can be set
    // again later. currentsql() returns the text the query really holds.
    Lastsql = asqlstr;
    if (AZeos) {
        AZeos->setsql(asqlstr);
    }
    if (!ASQL) {
        return;
    }
    QString text = asqlstr;
    // Only a select without an order of its own is extended, and only once Checkindex() has filled
    // in the primary key and found a descending column.
    if (indescending && !primaryindex.isEmpty() &&
        text.contains(QLatin1String("select "), Qt::CaseInsensitive) &&
        !text.contains(QLatin1String("ORDER BY "), Qt::CaseInsensitive)) {
        QString prefix;
        const int from = text.indexOf(QLatin1String(" FROM "), 0, Qt::CaseInsensitive);
        if (from >= 0) {
            // The first table after FROM qualifies the key column, which keeps it unambiguous in a
            // join. With "from jobs, x" the comma is cut off and the prefix becomes "jobs.".
            const QString word = firstword(text.mid(from + 6).trimmed());
            const QString first = word.section(QLatin1Char(','), 0, 0).trimmed();
            if (!first.isEmpty()) {
                prefix = first + QLatin1Char('.');
            }
        }
        const int limit = text.indexOf(QLatin1String(" LIMIT "), 0, Qt::CaseInsensitive);
        if (limit >= 0) {
            // ORDER BY has to stand before LIMIT. With the key OrderId, "select * from jobs LIMIT
            // 5" becomes "select * from jobs ORDER BY jobs.OrderId LIMIT 5"; mid(limit + 1) skips
            // the blank that was already added.
            text = text.left(limit) + QStringLiteral(" ORDER BY ") + prefix + primaryindex +
                   QLatin1Char(' ') + text.mid(limit + 1);
        } else {
            text += QStringLiteral(" ORDER BY ") + prefix + primaryindex;
        }
    }
    ASQL->setsql(text);
}

QString QVLDatasetdefn::currentsql() const
{
    if (ASQL) {
        return ASQL->sql();
    }
    if (AZeos) {
        const QString plain = AZeos->plainsql();
        return plain.contains(QLatin1Char('\n')) ? AZeos->sql() : plain;
    }
    return {};
}

bool QVLDatasetdefn::Opendb()
{
    bool ok = true;
    // Both queries are opened when both are set, and a null one is skipped. The first failure ends
    // the loop, leaving a query opened before it open. With no query at all the result is true.
    for (tsourcedataset *q : {AZeos, ASQL}) {
        if (q && !q->open()) {
            m_lasterror = q->lasterror();
            ok = false;
            break;
        }
    }
    if (ok) {
        openedtime = platform::clock().now();
    }
    return ok;
}

void QVLDatasetdefn::Closedb()
{
    if (AZeos) {
        AZeos->close();
    }
    if (ASQL) {
        ASQL->close();
    }
}

void QVLDatasetdefn::closedown()
{
    Closedb();
}

void QVLDatasetdefn::SetActive(bool b)
{
    if (b) {
        Opendb();
    } else {
        Closedb();
    }
}

void QVLDatasetdefn::Cancelupdates()
{
    // Queries hold no cached updates of their own here; the client dataset keeps them.
}

void QVLDatasetdefn::Getfieldnames(QStringList &fldlist)
{
    fldlist.clear();
    tsourcedataset *q = query();
    if (!q) {
        return;
    }
    // A query that is inactive, or whose fetched flag is set, is opened to obtain its record
    // layout, and it stays open afterwards. If that fails the list stays empty, which a caller
    // sees as a table without columns.
    const bool wasactive = q->active() && !q->fetched;
    if (!wasactive && !q->open()) {
        return;
    }
    const QSqlRecord rec = q->query().record();
    for (int i = 0; i < rec.count(); ++i) {
        fldlist << rec.fieldName(i);
    }
}

void QVLDatasetdefn::SetParam(const QString &aParamName, const QString &aParamVal)
{
    if (AZeos) {
        AZeos->setparam(aParamName, aParamVal);
    }
    if (ASQL) {
        ASQL->setparam(aParamName, aParamVal);
    }
}

void QVLDatasetdefn::AddParam(const QString &aParamsName, const QVariant &aValue)
{
    if (AZeos) {
        AZeos->setparam(aParamsName, aValue);
    }
}

bool QVLDatasetdefn::Prepare()
{
    // The queries are closed before they are prepared and opened again afterwards. With both
    // stacks set, the result is that of ASQL, which comes last.
    Closedb();
    bool prepared = false;
    for (tsourcedataset *q : {AZeos, ASQL}) {
        if (q) {
            prepared = q->prepare();
        }
    }
    Opendb();
    return prepared;
}

bool QVLDatasetdefn::Checkindex()
{
    if (!ASQL) {
        return false;
    }
    primaryindex.clear();
    bool result = false;
    // The table name is taken from the statement ASQL holds, so a statement must be set before
    // this call. The order found here takes effect with the next setsql().
    const auto columns =
        serverindexcolumns(ASQL->connection(), tclientdataset::tablefromsql(ASQL->plainsql()));
    QStringList keys, fields;
    for (const auto &c : columns) {
        const int at = keys.indexOf(c.keyname);
        if (at < 0) {
            keys << c.keyname;
            fields << c.column;
        } else {
            // Columns of one key are joined in the order the server lists them, so a key over A
            // and B is kept as "A;B".
            fields[at] += QLatin1Char(';') + c.column;
        }
        if (c.descending) {
            indescending = true;
            result = true;
        }
    }
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i] == QLatin1String("PRIMARY")) {
            primaryindex = fields[i];
        }
    }
    return result;
}

void QVLDatasetdefn::log(const QString &amess)
{
    loglist << exename + QLatin1Char(' ') + userdatetimetext(platform::clock().now()) + QLatin1Char(' ') +
                   getlocalip() + QLatin1Char(' ') + amess;
}

void QVLDatasetdefn::logcode(const QString &code, const QString &message)
{
    log(QStringLiteral("Opencds ") + code + QLatin1Char(' ') + message);
    // A "Reconnected-" line records a success and leaves opencdserror alone. The error that came
    // before it therefore remains, and callers must judge by the result of opencds(), not by this
    // text.
    if (!message.startsWith(QLatin1String("Reconnected-"))) {
        opencdserror = message;
    }
    if (islostconnection(message)) {
        goneaway = true;
    }
}

// The query inactive, its connection dropped, 250 ms, connected again and the query active.
bool QVLDatasetdefn::reconnectquery(const QString &errorcode)
{
    tsourcedataset *q = query();
    if (!q || !q->connection()) {
        return false;
    }
    q->close();
    q->connection()->disconnect();
    // Both queries are reset, although only the one chosen by query() is opened here; opencds()
    // calls Opendb() afterwards to open the other as well.
    if (AZeos) {
        AZeos->reset();
    }
    if (ASQL) {
        ASQL->reset();
    }
    platform::clock().sleep(250);
    if (!q->connection()->connect()) {
        logcode(errorcode, q->connection()->lasterror());
        return false;
    }
    if (!q->open()) {
        logcode(errorcode, q->lasterror());
        return false;
    }
    return true;
}

bool QVLDatasetdefn::opencds(tclientdataset &cds)
{
    bool result = false;
    cds.setindexname(QString());
    opencdserror.clear();
    if (Opendb()) {
        result = true;
    } else {
        // The first message is kept because each retry may overwrite m_lasterror, while the later
        // branches still choose their action by the original failure.
        const QString first = m_lasterror;
        logcode(QStringLiteral("A"), first);
        if (first.contains(QLatin1String("connect"), Qt::CaseInsensitive) ||
            first.contains(QLatin1String("closed "), Qt::CaseInsensitive)) {
            // The random wait of up to about two seconds spreads out the retries of several
            // clients that lost the same server at once.
            platform::clock().sleep(platform::random(2000));
            if (Opendb()) {
                result = true;
                logcode(QStringLiteral("B"), QStringLiteral("Reconnected-1"));
            } else {
                logcode(QStringLiteral("C"), m_lasterror);
            }
        }
        if (islostconnection(first)) {
            if (isgoneaway(first)) {
                Closedb();
                if (Opendb()) {
                    result = true;
                    logcode(QStringLiteral("D"), QStringLiteral("Reconnected-2"));
                } else {
                    logcode(QStringLiteral("E"), m_lasterror);
                }
            }
            // The full reconnect is tried only if the lighter attempts failed, since it drops the
            // connection itself.
            if (!result && reconnectquery(QStringLiteral("K"))) {
                if (Opendb()) {
                    result = true;
                    logcode(QStringLiteral("F"), QStringLiteral("Reconnected-3"));
                } else {
                    logcode(QStringLiteral("G"), m_lasterror);
                }
            }
        }
    }
    if (result) {
        cds.close();
        // An open query does not guarantee an open copy, so the copy gets its own recovery: a
        // wait, a reconnect and one more try. Codes ending in 1 stand for Zeos, those ending in 2
        // for dbExpress.
        if (!cds.open()) {
            logcode(QStringLiteral("H"), cds.lasterror());
            platform::clock().sleep(platform::random(2000));
            Closedb();
            const bool zeos = IsZeos();
            if (reconnectquery(zeos ? QStringLiteral("K1") : QStringLiteral("K2"))) {
                if (Opendb()) {
                    logcode(zeos ? QStringLiteral("F1") : QStringLiteral("F2"),
                            QStringLiteral("Reconnected-3"));
                } else {
                    logcode(zeos ? QStringLiteral("G1") : QStringLiteral("G2"), m_lasterror);
                }
            }
            if (!cds.open()) {
                logcode(QStringLiteral("M"), cds.lasterror());
            }
        }
        // Whatever happened to the query, the caller gets true only when the copy is really open.
        result = cds.active();
    }
    return result;
}

void QVLDatasetdefn::closecds(tclientdataset &cds)
{
    if (!loglist.isEmpty() && !logname.isEmpty()) {
        appendlisttofile(loglist, logname);
    }
    // The lines are cleared even when no logname is set, so the list does not grow from one close
    // to the next.
    loglist.clear();
    cds.close();
    Closedb();
}

QString QVLDatasetdefn::RunSQLstr(tclientdataset &cds, const QString &asqlstr)
{
    if (asqlstr.isEmpty()) {
        return {};
    }
    // closecds() writes and clears the old log, so it has to run before the new statement is
    // logged.
    closecds(cds);
    log(asqlstr);
    setsql(asqlstr);
    if (!opencds(cds)) {
        return opencdserror.isEmpty() ? QStringLiteral("Open failed") : opencdserror;
    }
    return {};
}

QString QVLDatasetdefn::ExecSQLstr(tclientdataset &cds, const QString &asqlstr)
{
    // The running statement is remembered because the query is borrowed for asqlstr and then set
    // back and reopened, provided there was one.
    const QString kept = currentsql();
    const QString keptplain = Lastsql;
    // Changes the server refused, with or without an error code, stop the run: closing the copy would
    // lose them.
    if (cds.active() && cds.changecount() > 0) {
        const int failures = cds.applyupdates(-1);
        if (failures > 0) {
            return QStringLiteral("Error in ExecSql") + QString::number(failures) +
                   QStringLiteral(" changes not applied: ") + cds.lasterror() +
                   QStringLiteral(" trying to run ") + kept;
        }
    }
    cds.close();
    Closedb();
    setsql(asqlstr);
    QString result;
    tsourcedataset *q = query();
    const qint64 affected = q ? q->execute() : -1;
    // A negative count means failure; zero rows is a success. Failure reports begin with "Error",
    // and Empty_table() relies on that.
    if (affected < 0) {
        result = QStringLiteral("Error in ExecSql") + (q ? q->lasterror() : QStringLiteral("no query")) +
                 QStringLiteral(" trying to run ") + asqlstr;
    } else if (IsZeos()) {
        result = QStringLiteral("Success ") + asqlstr;
    } else {
        result = QString::number(affected) + QStringLiteral(" rows affected ") + asqlstr;
    }
    setsql(keptplain.isEmpty() ? kept : keptplain);
    if (!kept.trimmed().isEmpty()) {
        if (!Opendb() || !cds.open()) {
            if (!IsZeos()) {
                result = QStringLiteral("Error  in ExecSql") +
                         (m_lasterror.isEmpty() ? cds.lasterror() : m_lasterror) +
                         QStringLiteral("  running ") + kept;
            }
        }
    }
    return result;
}

bool QVLDatasetdefn::Empty_table(const QString &tablename, tclientdataset &cds)
{
    // Every row goes on the server, on both stacks, not only the rows the copy holds.
    errmess.clear();
    tsourcedataset *q = query();
    // SQLite has no TRUNCATE statement, so all rows are deleted there instead.
    const bool sqlite = q && q->connection() && q->connection()->issqlite();
    const QString statement =
        (sqlite ? QStringLiteral("DELETE FROM `") : QStringLiteral("TRUNCATE TABLE `")) + tablename +
        QLatin1Char('`');
    const QString report = ExecSQLstr(cds, statement);
    if (report.startsWith(QLatin1String("Error"))) {
        errmess = report;
        return false;
    }
    return true;
}

bool QVLDatasetdefn::resetconnection()
{
    tsourcedataset *q = query();
    if (!q || !q->connection()) {
        return false;
    }
    // The client dataset is not touched, so its unsent changes survive and TDBJobs::flush() can
    // send them again over the new connection.
    q->close();
    q->connection()->disconnect();
    q->reset();
    platform::clock().sleep(250);
    if (!q->connection()->connect() || !q->open()) {
        log(QStringLiteral("reset connection K ") +
            (q->connection()->lasterror().isEmpty() ? q->lasterror() : q->connection()->lasterror()));
        return false;
    }
    if (!Opendb()) {
        log(QStringLiteral("reset connection G ") + m_lasterror);
        return false;
    }
    log(QStringLiteral("reset connection F Reconnected-3"));
    return true;
}

QString QVLDatasetdefn::dataasstr(tclientdataset &cds)
{
    QString line;
    // One line is built from the row the cursor stands on, in field order, with quotes inside a
    // value escaped before the value itself is quoted.
    for (int i = 0; i < cds.fieldcount(); ++i) {
        addquotedfield(line, escapesqlstr(cds.text(i), false), QLatin1Char(','));
    }
    return line;
}

QString QVLDatasetdefn::fieldnamesasstr(tclientdataset &cds)
{
    QString line;
    for (const auto &f : cds.fielddefs()) {
        adddelimfield(line, QLatin1Char('`') + f.name + QLatin1Char('`'), QLatin1Char(','));
    }
    return line;
}
