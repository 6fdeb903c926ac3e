// The MySQL table: statements run into the copy with the reconnect ladder, statements without rows,
// script files, the command-line client and the search statements.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/systemqueries.h"
#include "foundation/textroutines.h"
#include "labdata/jar/dbconnection.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqljartable.h"
#include "platform/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace
{

// A backtick inside the name is doubled, so it cannot end the quoting early: a`b becomes `a``b`.
QString quoteident(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + q + QLatin1Char('`');
}

// A value in a client option file: between double quotes, backslash and quote escaped.
QString optionvalue(const QString &value)
{
    // The backslash has to be doubled first. Done later, it would also double the backslashes
    // added for quotes and line ends. A value a"b\c comes out as "a\"b\\c".
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('"'), QLatin1String("\\\""));
    v.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    v.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

} // namespace

QString tmysqljartable::lastsql()
{
    return source() ? source()->sql() : QString();
}

QString tmysqljartable::lasterrmess()
{
    return jarerror ? jarerror->errormess : QString();
}

// The log line is written in every case. The error number and text are kept for callers only when
// a jarerror object exists.
void tmysqljartable::reporterror(int enumber, const QString &estr)
{
    updatelogging(QString::number(enumber) + QStringLiteral("  ") + estr);
    if (jarerror) {
        jarerror->seterror(enumber, estr);
    }
}

// The window in which runprepared may skip a repeated statement: under 60 000 ms since
// lastsqltime, so a gap of exactly one minute already counts as outside.
bool tmysqljartable::withinlastsqltime()
{
    return lastsqltime.msecsTo(platform::clock().now()) < 60 * 1000;
}

bool tmysqljartable::runsql(const QString &sqltext, bool restoreonerror)
{
    return runsqlbound(sqltext, {}, restoreonerror);
}

// This is the guard for runprepared, which uses source() and cds without testing them, so new
// callers should come in through here.
bool tmysqljartable::runsqlbound(const QString &sqltext, const QVariantList &values, bool restoreonerror)
{
    if (!source() || !cds) {
        reporterror(jarerrsql, tablename + QStringLiteral(" SQL Error no dataset"));
        return false;
    }
    return runprepared(sqltext, values, restoreonerror);
}

// Sends pending edits, decides whether the run can be skipped, then closes the copy and its
// source, sets the new statement and opens source and copy again. A failed open goes to
// openwithladder, which either gets the statement running or puts the previous one back.
bool tmysqljartable::runprepared(const QString &sqltext, const QVariantList &values, bool restoreonerror)
{
    updatelogging(sqltext);
    // The flush comes before the test, so that edits which can still be sent do not block the new
    // statement.
    flushpending();
    if (UpdatesPending()) {
        // Changes the server has not taken are never thrown away by running another statement.
        reporterror(jarerrapplyupdates, tablename + QStringLiteral(" changes pending, statement not run"));
        return false;
    }
    // Statement and values are read before setsql replaces them. They serve the repeat test below
    // and are what the ladder returns to after a failure.
    const QString previous = source()->sql();
    const QVariantList previousvalues = m_lastvalues;
    // The same text with the same values inside the 60 second window counts as already answered:
    // the copy keeps its rows and the server is not asked. Callers that need fresh rows set
    // repeatlastsql first.
    if (previous == sqltext && previousvalues == values && !repeatlastsql && withinlastsqltime()) {
        return true;
    }
    QString statement = sqltext;
    // Sorts by column position, which SQL counts from 1: indexnum 0 gives ORDER BY 1, indexnum 2
    // gives ORDER BY 3. An ORDER BY anywhere in the text, in either letter case, leaves the
    // statement as it came.
    if (mysqldb && mysqldb->wantordered1 &&
        !statement.contains(QLatin1String("ORDER BY "), Qt::CaseInsensitive)) {
        statement += QStringLiteral(" ORDER BY ") + QString::number(indexnum + 1);
    }
    if (cds->active()) {
        cds->cancelupdates();
        cds->close();
    }
    source()->close();
    source()->setsql(statement);
    source()->positional = values;
    // Text and values are recorded before the open, because openwithladder takes the statement to
    // retry from these two members.
    lastsqlrun = statement;
    m_lastvalues = values;
    lastsqltime = platform::clock().now();
    bool result = source()->open();
    if (!result) {
        result = openwithladder(previous, previousvalues, restoreonerror);
        if (!result) {
            if (keylist) {
                keylist->clear();
            }
            repeatlastsql = false;
            return false;
        }
    }
    // After a recovery the copy may already be open through the table reopen, so it is opened here
    // only when it is not active. An empty statement leaves it closed.
    if (!source()->plainsql().isEmpty() && !cds->active()) {
        if (cds->open()) {
            lastreloadtime = platform::clock().now();
        } else {
            reporterror(jarerrsql, QStringLiteral("SQL Error ") + cds->lasterror());
            result = false;
        }
    }
    if (!keylist) {
        keylist = std::make_unique<QStringList>();
    }
    // Whatever the list held belongs to the earlier rows, so a run that gets this far leaves an
    // existing but empty list, even when the copy failed to open.
    keylist->clear();
    // The flag is good for one run. Leaving it set would switch off the repeat test for the next
    // statement as well.
    repeatlastsql = false;
    return result;
}

// Tries in rising order of cost: open the same source again, reopen the connection, then reopen
// the whole table. The result is true only when the wanted statement itself runs. Going back to
// the previous statement still returns false, so the caller learns that its own statement failed.
bool tmysqljartable::openwithladder(const QString &previous, const QVariantList &previousvalues,
                                    bool restoreonerror)
{
    // Local copies are needed because closeandreopen can run other statements through runprepared,
    // which overwrites both members.
    const QString statement = lastsqlrun;
    const QVariantList values = m_lastvalues;
    // The first failure's text is kept, since later attempts can replace lasterror(). The tests
    // below that choose a recovery step all look at this text.
    const QString message = source()->lasterror();
    reporterror(jarerrsql, tablename + QStringLiteral(" SQL Error ") + message);
    if (jarsession) {
        jarsession->log(tablename + QStringLiteral(" SQL Error ") + message);
    }
    bool ok = false;
    // A recovery never starts another recovery: the table reopen below runs the statement again.
    if (!m_inrecovery) {
        if (message.contains(QLatin1String("connect"), Qt::CaseInsensitive) ||
            message.contains(QLatin1String("closed "), Qt::CaseInsensitive)) {
            // The lightest step: after a random pause the source is opened again with its
            // statement and values unchanged, and the connection is left alone.
            platform::clock().sleep(platform::random(2000));
            ok = source()->open();
            if (ok) {
                if (jarsession) {
                    jarsession->log(QStringLiteral("Reconnected-1"));
                }
            } else {
                reporterror(jarerrsql, QStringLiteral("Retry:SQL Error ") + source()->lasterror());
            }
        }
        if (islostconnection(message)) {
            // Set before the reopen, because closeandreopen can come back into this method. The
            // inner call then skips the retries and only puts its previous statement back. The
            // block has no return before the flag is cleared; keep it so, or later failures would
            // get no recovery.
            m_inrecovery = true;
            if (isgoneaway(message) && mysqldb) {
                mysqldb->close();
                if (mysqldb->open()) {
                    if (jarsession) {
                        jarsession->log(QStringLiteral("Reconnected-2"));
                    }
                } else {
                    reporterror(jarerrsql, QStringLiteral("DB Reopen:SQL Error ") + mysqldb->lasterror);
                }
            }
            closeandreopen();
            // Both are tested again because the reopen may have left the table without a source or
            // a copy.
            if (source() && cds) {
                // If the reopen has already run exactly this statement with these values, its rows
                // are used as they are. Otherwise the reopen ran something else, so the wanted
                // statement is set again and opened.
                if (cds->active() && lastsqlrun == statement && m_lastvalues == values) {
                    ok = true;
                } else {
                    source()->close();
                    source()->setsql(statement);
                    source()->positional = values;
                    lastsqlrun = statement;
                    m_lastvalues = values;
                    ok = source()->open();
                }
                if (ok) {
                    if (jarsession) {
                        jarsession->log(QStringLiteral("Reconnected-3"));
                    }
                } else {
                    reporterror(jarerrsql, QStringLiteral("Retry2:SQL Error ") + source()->lasterror());
                }
            }
            m_inrecovery = false;
        }
    }
    // Source text, bound values and the two recorded members are put back together. If one were
    // left out, a later rerun could pair the old text with the failed statement's values.
    if (!ok && source() && cds) {
        // The copy goes back to the previous statement.
        if (cds->active()) {
            cds->close();
        }
        source()->close();
        source()->setsql(previous);
        source()->positional = previousvalues;
        lastsqlrun = source()->plainsql();
        m_lastvalues = previousvalues;
        // Without restoreonerror the previous statement is only set, and the copy stays closed. A
        // blank previous statement has nothing to open.
        if (restoreonerror && !previous.trimmed().isEmpty()) {
            if (cds->open()) {
                lastreloadtime = platform::clock().now();
            }
        }
    }
    return ok;
}

// Text and values go through runprepared like any other statement, so the pending-changes test
// holds here too. A failure does not reopen the copy.
bool tmysqljartable::rerun()
{
    return source() ? runsqlbound(source()->plainsql(), m_lastvalues, false) : false;
}

bool tmysqljartable::reload()
{
    // A table that was opened by a statement runs that statement again, with the flag set so that
    // the repeat test cannot skip it. Otherwise the table is closed and opened anew by name.
    if (!opensql.isEmpty()) {
        repeatlastsql = true;
        return runsql(opensql);
    }
    // Copied first, so that the reopen does not depend on what close() leaves in these members.
    const QString db = databasename;
    const QString table = tablename;
    const int index = indexnum;
    close();
    createlists();
    return open(db, table, index);
}

// The result tells whether the edits are settled: the flush worked, or no changes are left in the
// copy. The copy fetches rows again only when its change count is zero, so edits still waiting are
// not overwritten. Setting repeatlastsql makes the next statement go to the server even if it is
// the same one.
bool tmysqljartable::refresh()
{
    flushcount = 0;
    const bool result = flush() || (cds && cds->changecount() == 0);
    repeatlastsql = true;
    if (cds && cds->active() && cds->changecount() == 0) {
        cds->refresh();
    }
    return result;
}

// The condition 1>1 holds for no row, so the copy opens with the table's columns and no rows.
bool tmysqljartable::clearcds()
{
    return runsql(QStringLiteral("select * from ") + tablename + QStringLiteral(" where 1>1"));
}

// Loads the rows whose column equals its largest value, which can be more than one row. In an
// empty table max() is null and "in" matches nothing, so the result is false. The return value
// reports rows in the copy, not the result of the run.
bool tmysqljartable::loadmax(const QString &acolumname)
{
    repeatlastsql = true;
    runsql(QStringLiteral("select * from ") + tablename + QStringLiteral(" where ") + quoteident(acolumname) +
           QStringLiteral(" in (select max(") + quoteident(acolumname) + QStringLiteral(")  from ") +
           tablename + QLatin1Char(')'));
    return cds && !cds->isempty();
}

// Like loadmax, but only values made wholly of digits take part in the maximum: '12' counts, while
// 'A12' and an empty text do not.
bool tmysqljartable::loadmaxint(const QString &acolumname)
{
    repeatlastsql = true;
    runsql(QStringLiteral("select * from ") + tablename + QStringLiteral(" where ") + quoteident(acolumname) +
           QStringLiteral(" in (select max(") + quoteident(acolumname) + QStringLiteral(")  from ") +
           tablename + QStringLiteral(" where ") + quoteident(acolumname) +
           QStringLiteral(" REGEXP '^[0-9]+$')"));
    return cds && !cds->isempty();
}

// ---- Search statements: field names quoted, the caller's texts bound
// ---------------------------------------

bool tmysqljartable::runfindsql(int fieldno, const QString &keystr)
{
    // Without a field name list, or with a number outside it, the name is empty and the statement
    // asks for an empty column name.
    const QString field = quoteident(fieldnames ? fieldnames->value(fieldno) : QString());
    // A percent sign in the key selects a pattern search: "AB%" uses like, "AB" uses =. The key is
    // bound in both cases, so quotes in it need no treatment.
    const QString op = keystr.contains(QLatin1Char('%')) ? QStringLiteral(" like ") : QStringLiteral(" = ");
    repeatlastsql = true;
    return runsqlbound(QStringLiteral("Select * from ") + tablename + QStringLiteral(" where ") + field + op +
                           QLatin1Char('?'),
                       {keystr});
}

// Both comparisons are exact, so a percent sign is an ordinary character here. The repeat flag is
// not set, so the same search within a minute can be answered from the rows already loaded. The
// field name list must exist.
bool tmysqljartable::runfindsql2(int fieldno1, int fieldno2, const QString &keystr1, const QString &keystr2)
{
    const QString sql = QStringLiteral("Select * from ") + tablename + QStringLiteral(" where ") +
                        quoteident(fieldnames->value(fieldno1)) + QStringLiteral(" = ? and ") +
                        quoteident(fieldnames->value(fieldno2)) + QStringLiteral(" = ?");
    return runsqlbound(sql, {keystr1, keystr2});
}

// Follows the rules of runfindsql2 with a third condition. The order of the values must match the
// order of the question marks.
bool tmysqljartable::runfindsql3(int fieldno1, int fieldno2, int fieldno3, const QString &keystr1,
                                 const QString &keystr2, const QString &keystr3)
{
    const QString sql = QStringLiteral("Select * from ") + tablename + QStringLiteral(" where ") +
                        quoteident(fieldnames->value(fieldno1)) + QStringLiteral(" = ? and ") +
                        quoteident(fieldnames->value(fieldno2)) + QStringLiteral(" = ? and ") +
                        quoteident(fieldnames->value(fieldno3)) + QStringLiteral(" = ?");
    return runsqlbound(sql, {keystr1, keystr2, keystr3});
}

bool tmysqljartable::runfindsqlor(int fieldno1, int fieldno2, const QString &keystr1, const QString &keystr2)
{
    // One percent sign in either key switches both comparisons: with "A%" and "B" the second also
    // becomes like, which for "B" without a wildcard still looks for that text.
    const bool like = keystr1.contains(QLatin1Char('%')) || keystr2.contains(QLatin1Char('%'));
    const QString op = like ? QStringLiteral(" like ") : QStringLiteral(" = ");
    const QString sql = QStringLiteral("Select * from ") + tablename + QStringLiteral(" where ") +
                        quoteident(fieldnames->value(fieldno1)) + op + QStringLiteral("? or ") +
                        quoteident(fieldnames->value(fieldno2)) + op + QLatin1Char('?');
    repeatlastsql = true;
    return runsqlbound(sql, {keystr1, keystr2});
}

// ---- Statements without rows -----------------------------------------------------------------------------

void tmysqljartable::ExecSQL(const QString &SQLText, bool RestoreOnError)
{
    updatelogging(SQLText);
    tsourcedataset *src = source();
    if (!src) {
        reporterror(jarerrsql, QStringLiteral("SQL Error no dataset"));
        return;
    }
    // The statement borrows the copy's own source, so text and values are set aside and put back
    // right after the run. The copy and the record of its last statement are not touched by this.
    const QString kept = src->plainsql();
    const QVariantList keptvalues = src->positional;
    src->setsql(SQLText);
    src->positional.clear();
    const qint64 affected = src->execute();
    // Read before setsql, so that the message still belongs to the statement just run.
    const QString message = src->lasterror();
    src->setsql(kept);
    src->positional = keptvalues;
    // Only a negative count means failure. Zero is a success that changed no rows.
    if (affected < 0) {
        if (jarerror) {
            jarerror->seterror(jarerrsql, QStringLiteral("SQL Error ") + message);
        }
        updatelogging(QStringLiteral("SQL Error ") + message);
        // By now the source holds the copy's own statement again, so opening the copy loads its
        // former rows. A copy that is still open is left alone.
        if (RestoreOnError && cds && !cds->active() && !kept.isEmpty()) {
            if (cds->open()) {
                lastreloadtime = platform::clock().now();
            } else if (jarerror) {
                jarerror->seterror(jarerrsql, QStringLiteral("SQL Error ") + cds->lasterror());
            }
        }
    }
    // Done after failures too, unlike the early return above for a missing source.
    if (keylist) {
        keylist->clear();
    }
}

// Collects the lines of a script into statements and runs each through ExecSQL. The result is true
// on every path, also for a file that is missing or cannot be opened. A failing statement does not
// stop the script and shows in jarerror and the log.
bool tmysqljartable::runsqlfromfile(const QString &sqlfilename, bool restoreonerror)
{
    // Statements of a script run without putting the copy's statement back; the copy stays as it is.
    Q_UNUSED(restoreonerror)
    const int limit = indebugger() ? 2048 : 100000;
    if (!QFileInfo::exists(sqlfilename)) {
        return true;
    }
    ttextfile f;
    bool opened = false;
    // Up to four tries with a random pause after each failed one, which gets past a file that is
    // briefly held by another program.
    for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
        opened = opentextfileread(f, sqlfilename);
        if (!opened) {
            platform::clock().sleep(platform::random(1000));
        }
    }
    if (!opened) {
        return true;
    }
    QString buffer;
    QString header;
    bool unquote = false;
    int lines = 0;
    QString line;
    while (f.readln(line)) {
        // The latest REPLACE line is remembered as the header, because a long statement may be cut
        // and continued under it. Its single quotes become backticks, so names quoted as texts
        // turn into identifiers.
        if (samestart(line, QStringLiteral("REPLACE "))) {
            header = line;
            if (header.contains(QLatin1String("''"))) {
                unquote = true;
            }
            if (header.contains(QLatin1Char('\''))) {
                header.replace(QLatin1Char('\''), QLatin1Char('`'));
            }
            line = header;
        }
        // Once a header with doubled quotes has been seen, this applies to every line up to the
        // end of the file; the flag is not reset by later headers.
        if (unquote) {
            line.replace(QLatin1String("''"), QLatin1String("'"));
        }
        // The blank keeps the last word of one line apart from the first word of the next, since
        // the line ends are gone.
        buffer += QLatin1Char(' ') + line;
        ++lines;
        bool cut = false;
        if (lines % 100 == 0 && buffer.size() > limit && !header.isEmpty() &&
            buffer.endsWith(QLatin1Char(','))) {
            buffer[buffer.size() - 1] = QLatin1Char(';');
            cut = true;
        }
        // A statement ends only where a semicolon is the last character of a line. One in the
        // middle of a line does not split it.
        if (cut || buffer.endsWith(QLatin1Char(';'))) {
            ExecSQL(buffer, false);
            buffer.clear();
            if (cut) {
                // The next part starts with the header again, so the header line must hold
                // everything that comes before the rows.
                buffer = header + QLatin1Char(' ');
            }
        }
    }
    // A last statement without a closing semicolon still runs.
    if (!buffer.trimmed().isEmpty()) {
        ExecSQL(buffer, false);
    }
    closetextfile(f);
    return true;
}

// ---- The command-line client -----------------------------------------------------------------------------

bool tmysqljartable::runclient(const QString &program, const QString &sqlfilename,
                               const QString &outputfilename, bool withdatabase)
{
    if (!mysqldb) {
        return false;
    }
    // The program is looked up on the search path. Only the name "mysql" has a second choice,
    // mariadb, for systems that install the client under that name.
    QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty() && program == QLatin1String("mysql")) {
        exe = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    }
    if (exe.isEmpty()) {
        reporterror(jarerrsql, QStringLiteral("SQL Error client program not found: ") + program);
        return false;
    }
    // The password goes to the client in an option file only its user can read, removed after the run.
    const QDateTime now = platform::clock().now();
    const QString optionfile = getlocalfolder() + QStringLiteral("__TMP") + datestampyymmdd(now) +
                               timehhmmss(false) + fourdigits(platform::random(9999)) +
                               QStringLiteral(".cnf");
    QFile options(optionfile);
    if (!options.open(QIODevice::WriteOnly | QIODevice::Truncate,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        reporterror(jarerrsql, QStringLiteral("SQL Error cannot write the client option file"));
        return false;
    }
    // The permissions given to open() apply only when it creates the file, so they are set again
    // before the password is written.
    options.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QStringList lines{QStringLiteral("[client]"), QStringLiteral("user=") + optionvalue(mysqldb->ausername),
                      QStringLiteral("password=") + optionvalue(mysqldb->apassword),
                      QStringLiteral("host=") + optionvalue(mysqldb->ahostname)};
    // A socket path wins over a port. The port is written only when it reads as a number above
    // zero; with "0" or an empty text the client uses its own default.
    if (!mysqldb->socketpath.isEmpty()) {
        lines << QStringLiteral("socket=") + optionvalue(mysqldb->socketpath);
    } else if (strtointsafe(mysqldb->aport) > 0) {
        lines << QStringLiteral("port=") + mysqldb->aport;
    }
    options.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    options.close();

    // The client accepts this option only as its first argument, so other arguments must be added
    // after it.
    QStringList args{QStringLiteral("--defaults-extra-file=") + optionfile};
    if (withdatabase && !mysqldb->adatabasename.isEmpty()) {
        args << mysqldb->adatabasename;
    }
    QProcess p;
    // The script reaches the client as standard input, so its path is not part of the command
    // line.
    p.setStandardInputFile(sqlfilename);
    if (!outputfilename.isEmpty()) {
        p.setStandardOutputFile(outputfilename);
    } else {
        p.setStandardOutputFile(QProcess::nullDevice());
    }
    p.start(exe, args);
    // The start may take 30 seconds, but the run itself has no time limit, and the calling thread
    // waits until the client ends.
    const bool finished = p.waitForStarted(30000) && p.waitForFinished(-1);
    const QString errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // Removed before the result is looked at, so a failed start or run also leaves no option file
    // behind.
    QFile::remove(optionfile);
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        reporterror(jarerrsql, QStringLiteral("SQL Error client run failed: ") + errors);
        return false;
    }
    return true;
}

// No database is passed, so the script has to choose its own. Whatever the client prints is
// discarded.
bool tmysqljartable::runsqlfromcommand(const QString &sqlfilename)
{
    return runclient(QStringLiteral("mysql"), sqlfilename, QString(), false);
}

bool tmysqljartable::runsqlfromcommand2(const QString &mysqlexe, const QString &sqlfilename,
                                        const QString &outputfilename)
{
    return runclient(mysqlexe, sqlfilename, outputfilename, true);
}

// ---- Source-dataset operations
// -----------------------------------------------------------------------------

void tmysqljartable::SetActive(bool b, const QString &sqltorun)
{
    // Works on dsql alone; with usingZeos set, the call does nothing.
    if (usingZeos || !dsql || !cds) {
        return;
    }
    if (b) {
        // A new statement arrives without values, so those of the earlier one are dropped. An
        // empty text opens the statement already set, with its values.
        if (!sqltorun.isEmpty()) {
            dsql->setsql(sqltorun);
            dsql->positional.clear();
        }
        // The copy is opened only after its source has opened. If the source has no message, the
        // copy's is reported.
        if (!dsql->open() || !cds->open()) {
            const QString message = dsql->lasterror().isEmpty() ? cds->lasterror() : dsql->lasterror();
            if (jarerror) {
                jarerror->seterror(jarerrsetactive, QStringLiteral("Set Active error ") + message);
            }
        }
    } else {
        cds->close();
        dsql->close();
    }
}

// The source is closed before its text changes and stays closed; opendataset has to follow. The
// recorded last statement and its values are not updated here.
void tmysqljartable::Setcommandtext(const QString &asql)
{
    closedataset();
    if (source()) {
        source()->setsql(asql);
        source()->positional.clear();
    }
}

// Opens the source only. The copy is not filled, and a failure is reported through reporterror,
// not returned.
void tmysqljartable::opendataset()
{
    if (source() && !source()->open()) {
        reporterror(jarerrsql, tablename +
                                   (usingZeos ? QStringLiteral(" open zsql") : QStringLiteral(" open dsql")) +
                                   QStringLiteral("SQL Error ") + source()->lasterror());
    }
}

void tmysqljartable::closedataset()
{
    if (source() && source()->active()) {
        source()->close();
    }
}
