/*
 * Reads and writes the laboratory's settings, working days, job keys and customers through tables
 * that have one cursor and one current record each. A look-up moves the cursor to the first row at
 * or after a key, reads that row into the table's members and compares it with the key before
 * using it, so a look-up also replaces what an earlier one left there. Writes choose add or update
 * mode, fill the fields and then write the record; settings are flushed as well. The tables are
 * reached through the shared labtables pointer, which has to be set before the accessors are
 * called.
 */
#include "labdata/tables/labtables.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/systemqueries.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "platform/clock.h"

// Nothing in the functions below creates or frees the set; they only read this pointer, and
// labtablesopen tells whether it is set.
tlabtables *labtables = nullptr;
tMysqlJardatabase *labjardatabase = nullptr;

const std::array<QString, 8> postagemethodnames = {
    QStringLiteral("No Postage"),          QStringLiteral("Postage per Day"),
    QStringLiteral("Postage per Job"),     QStringLiteral("Postage on First Job"),
    QStringLiteral("Postage per Box"),     QStringLiteral("Postage at Entry"),
    QStringLiteral("Postage per Invoice"), QStringLiteral("Postage Weekly")};
const std::array<QString, 6> purchaseorderstatenames = {
    QStringLiteral("Open"),  QStringLiteral("Printed"), QStringLiteral("Ordered"),
    QStringLiteral("Part."), QStringLiteral("Closed"),  QStringLiteral("For Approval")};
const std::array<QString, 7> productgroupnames = {QStringLiteral("Frames"),
                                                  QStringLiteral("Semi Finished Lenses"),
                                                  QStringLiteral("Finished Lenses"),
                                                  QStringLiteral("Contact Lenses"),
                                                  QStringLiteral("Solutions"),
                                                  QStringLiteral("Miscellaneous"),
                                                  QString()};

namespace
{

// A text no setting holds: tells a new setting from an existing one.
const QString nosetting = QStringLiteral(":>:<:!!");

// A static inside the function is built on first use, so a source can be set even while other
// files' global objects are still being constructed.
std::function<QString()> &usernamesource()
{
    static std::function<QString()> source;
    return source;
}

// Empty when there is no error object; savesetting then puts its own text in the log.
QString jarmessage()
{
    return jarerror ? jarerror->lasterror() : QString();
}

// A line for the settings table's change list: local date and time, address and the line.
QString changeline(const QString &line)
{
    return userdatetimetext(platform::clock().now()) + QLatin1Char(' ') + getlocalip() + QLatin1Char(' ') +
           line;
}

// Values of settings that hold secrets never reach a log.
bool secretsetting(const QString &id)
{
    // The word may stand anywhere in the id and in either case, so "MailPassword" and "smtp_pwd"
    // both count as secret.
    for (const char *word : {"PASS", "PWD", "TOKEN", "SECRET"}) {
        if (id.contains(QLatin1String(word), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// The mask has a fixed length, so the log does not show how long the value is; the id itself stays
// readable.
QString loggedvalue(const QString &id, const QString &value)
{
    return secretsetting(id) ? QStringLiteral("***") : value;
}

// With logchanges on, the line is collected in the table's change list together with time and
// address; otherwise the bare line goes to the session log.
void logsettingchange(tsettingsjartable *table, const QString &line)
{
    if (table->logchanges) {
        table->changelist << changeline(line);
    } else {
        sessionlog(line);
    }
}

// The row under the cursor, unless a search ran past the last row.
bool onrow(tmysqljartable *table)
{
    return table->TableActive() && table->numberofrecords() > 0 && !table->cds->eof();
}

// Positions the table on the first row at or after the key (current index); false when there is none.
bool positionat(tmysqljartable *table, const QString &key)
{
    if (!table->TableActive()) {
        return false;
    }
    // The search uses the index the table was opened with, so the same call finds a date in a
    // working day table opened by date and a day number in one opened by index.
    table->setkeys(key);
    table->searchkey(table->indexnum);
    return jarok() && onrow(table);
}

} // namespace

// ---- Settings
// ----------------------------------------------------------------------------------------------

void setcurrentusernamesource(std::function<QString()> source)
{
    usernamesource() = std::move(source);
}

// The source is asked on each call, so a change of user shows at once; without a source the name
// is empty.
QString labcurrentusername()
{
    return usernamesource() ? usernamesource()() : QString();
}

// The result says only that a table was given. The caller has to place the cursor first and
// compare the id afterwards.
bool readsettingrecord(tsettingsjartable *table)
{
    if (!table) {
        return false;
    }
    table->readrecord();
    table->id = table->getfield(0);
    table->value = table->getfield(1);
    return true;
}

// The key is searched in upper case, the form in which savesetting adds ids, and the row found is
// compared without regard to case. A row with an empty value gives empty text; the default is for
// a missing row or an inactive table.
QString findsettingvalue(tsettingsjartable *table, const QString &id, const QString &defaultvalue)
{
    QString result = defaultvalue;
    if (!table || !table->TableActive()) {
        return result;
    }
    if (table->findkey(upperstr(id))) {
        readsettingrecord(table);
        if (table->id.compare(id, Qt::CaseInsensitive) == 0) {
            result = table->value;
        }
    }
    return result;
}

// Unlike findsettingvalue, this tells a missing setting (no value) from one that is stored empty
// (an empty text).
std::optional<QString> tsettingsjartable::findvalue(const QString &settingid) const
{
    // A look-up moves the table's cursor and record; the rows themselves stay as they are.
    auto *table = const_cast<tsettingsjartable *>(this);
    if (!table->TableActive() || !table->findkey(upperstr(settingid))) {
        return std::nullopt;
    }
    readsettingrecord(table);
    if (table->id.compare(settingid, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return table->value;
}

bool findsettingflag(tsettingsjartable *table, const QString &id, bool defaultvalue)
{
    if (!table || !table->TableActive() || !table->findkey(upperstr(id))) {
        return defaultvalue;
    }
    readsettingrecord(table);
    if (table->id.compare(id, Qt::CaseInsensitive) != 0) {
        return defaultvalue;
    }
    // Only "1", with or without blanks around it, is on. A stored "0", "true" or empty text is off
    // even when the default is on.
    return table->value.trimmed() == QLatin1String("1");
}

QString findsettingfolder(tsettingsjartable *table, const QString &id, const QString &defaultvalue,
                          const QString &filesfolder)
{
    // The default goes through the same replacement as a stored value, so it may hold the
    // placeholder too.
    QString v = findsettingvalue(table, id, defaultvalue);
    // A folder that ends in a separator takes the separator written after the placeholder with it.
    if (filesfolder.endsWith(QLatin1Char('\\')) || filesfolder.endsWith(QLatin1Char('/'))) {
        // With the files folder "C:\lab\", the value "{files}\letters" becomes "C:\lab\letters";
        // replacing the placeholder alone would leave two separators in a row.
        v = replaceallcopy(v, QStringLiteral("{files}\\"), filesfolder);
        v = replaceallcopy(v, QStringLiteral("{files}/"), filesfolder);
    }
    return replaceallcopy(v, QStringLiteral("{files}"), filesfolder);
}

namespace
{

// Calls each(name, value) for every row from the prefix on whose id agrees with the prefix.
template <typename F> void eachwithprefix(tsettingsjartable *table, const QString &prefix, F each)
{
    // The loop depends on rows sorted by id: rows with the prefix lie together, and the first one
    // without it ends the walk.
    if (!positionat(table, prefix)) {
        return;
    }
    // Never more rows than the copy holds, whatever the cursor does at the end.
    for (int guard = table->numberofrecords(); guard > 0; --guard) {
        readsettingrecord(table);
        if (!samestart(table->id, prefix)) {
            break;
        }
        // The name is passed without the prefix: for the prefix "MAIL" the row "MAILHOST" arrives
        // as "HOST". The callback must not move this table's cursor, because the next step goes on
        // from it.
        each(table->id.mid(prefix.size()), table->value);
        if (!table->gotonext()) {
            break;
        }
    }
}

} // namespace

// The two lists run in parallel, with the value of names[i] at values[i]. They are emptied before
// the search, so an inactive table leaves them empty rather than with old contents.
void loadsettingsbyprefix(tsettingsjartable *table, const QString &prefix, QStringList *names,
                          QStringList *values)
{
    if (!table || !names || !values) {
        return;
    }
    names->clear();
    values->clear();
    eachwithprefix(table, prefix, [&](const QString &name, const QString &value) {
        // A blank value leaves out the name as well, which keeps the positions in both lists
        // equal.
        if (!value.trimmed().isEmpty()) {
            *names << name;
            *values << value;
        }
    });
}

// Gives each row in both directions: the name HOST with the value mail1 yields "HOST=mail1" and
// "mail1=HOST". Rows with a blank value are included here, unlike in loadsettingsbyprefix.
void loadsettingpairsbyprefix(tsettingsjartable *table, const QString &prefix, QStringList *pairs,
                              QStringList *reversed)
{
    if (!table || !pairs || !reversed) {
        return;
    }
    pairs->clear();
    reversed->clear();
    eachwithprefix(table, prefix, [&](const QString &name, const QString &value) {
        *pairs << name + QLatin1Char('=') + value;
        *reversed << value + QLatin1Char('=') + name;
    });
}

// Adds the setting, updates it, or writes nothing when the stored value is already the same. The
// flush runs in all three cases, so success also means that waiting changes went through.
bool savesetting(tsettingsjartable *table, const QString &id, const QString &value)
{
    if (!table) {
        return false;
    }
    const QString key = upperstr(id);
    bool ok = table->TableActive();
    if (ok) {
        // The marker comes back only when no row has this id, so a setting stored as empty text is
        // updated and not added a second time.
        const QString old = findsettingvalue(table, key, nosetting);
        if (old == nosetting) {
            table->id = key;
            table->value = value;
            // The change is logged before it is written, so the line is there even if the write
            // fails; the failure then adds a line of its own.
            logsettingchange(table, labcurrentusername() + QStringLiteral(" Add setting ") + key +
                                        QStringLiteral(" as ") + loggedvalue(key, value));
            // A new row starts empty: the row read by the look-up must not lend it its other columns.
            for (QString &f : *table->fieldvalues) {
                f.clear();
            }
            // False selects adding a row, true changing the current one. The chain stops at the
            // first step that fails, so a partly filled record is not written.
            ok = table->setupdatemode(false) && table->putfield(0, key) && table->putfield(1, value) &&
                 table->writerecord();
        } else if (old != value) {
            logsettingchange(table, labcurrentusername() + QStringLiteral(" Update setting ") + key +
                                        QStringLiteral(" from ") + loggedvalue(key, old) +
                                        QStringLiteral(" to ") + loggedvalue(key, value));
            table->id = key;
            table->value = value;
            // The stored id matched ignoring case and stays as it is: only the value changes.
            ok = table->setupdatemode(true) && table->putfield(1, value) && table->writerecord();
        }
        // The flush stands first in the condition because it has to run even when the write has
        // failed.
        ok = table->forceflush() && ok;
    }
    if (!ok) {
        QString message = jarmessage();
        if (message.isEmpty()) {
            message = QStringLiteral("Table is not active");
        }
        const QString line = QStringLiteral("Set id ") + message;
        table->Quicklog(line);
        if (table->logchanges) {
            table->changelist << changeline(line);
        }
    }
    return ok;
}

// Replaces the whole group: every row with the prefix is deleted, then the given names are stored.
// A setting missing from the list is therefore gone afterwards, and an empty list removes the
// group.
bool savesettingsbyprefix(tsettingsjartable *table, const QString &prefix, const QStringList *names,
                          const QStringList *values)
{
    if (!table || !names || !values || !table->TableActive()) {
        return false;
    }
    bool ok = true;
    // Deletions are held back and sent together.
    table->flushcount = int(names->size());
    // Each round searches from the prefix again instead of stepping on from the deleted row. The
    // row count at the start limits the rounds should a deletion not show in the table.
    for (int guard = table->numberofrecords(); guard > 0 && positionat(table, prefix); --guard) {
        readsettingrecord(table);
        if (!samestart(table->id, prefix)) {
            break;
        }
        if (!table->deleterecord()) {
            ok = false;
            break;
        }
    }
    ok = table->forceflush() && ok;
    // Nothing is written over a failed deletion: the old settings stay as the server has them.
    if (ok) {
        for (int i = 0; i < names->size(); ++i) {
            // savesetting comes first in the condition, so the remaining names are still tried
            // after one has failed. If there are fewer values than names, the surplus names get an
            // empty value.
            ok = savesetting(table, upperstr(prefix + names->at(i)), values->value(i)) && ok;
        }
    }
    // Holding back ends here, also after a failure; whatever is still waiting is sent by the next
    // line.
    table->flushcount = 0;
    ok = (!table->UpdatesPending() || table->flush()) && ok;
    return ok;
}

// ---- Working days
// ------------------------------------------------------------------------------------------

QString workdaykey(int n)
{
    // Six digits with leading zeros make the order of the texts that of the numbers: 42 becomes
    // "000042" and sorts before "000100". findworkdaydate compares stored day numbers with this
    // form.
    return padleftzeros(QString::number(n), 6);
}

bool tworkdayjartable::openworkdaysbydate(const QString &adatabasename)
{
    // A dataset can be left although the table does not count as open, so either one leads to a
    // close and fresh lists before the new opening.
    if (TableOpen || cds) {
        close();
        createlists();
    }
    limitcount = -1;
    // The statement follows the row limit in force now, not the one of an earlier opening.
    opensql.clear();
    open(adatabasename, QStringLiteral("workingday"), 0);
    openedbydate = true;
    // Numbers cached from an earlier opening, perhaps of another database, must not answer for
    // this one.
    cache.clear();
    return TableOpen;
}

// The date cache is kept here, so findworkdayindex can still answer known dates from it without
// switching the table back.
bool tworkdayjartable::openworkdaysbyindex(const QString &adatabasename)
{
    if (TableOpen || cds) {
        close();
        createlists();
    }
    opensql.clear();
    open(adatabasename, QStringLiteral("workingday"), 1);
    openedbydate = false;
    return TableOpen;
}

// A date without a number is stored as "date=" with nothing behind it. findworkdayindex does not
// accept such a line as an answer and searches the table again.
void tworkdayjartable::cacheday(const QString &adate, const QString &number)
{
    // One line per date: a date asked for again replaces its line instead of adding another.
    const int at = findnameindex(cache, adate);
    const QString line = adate + QLatin1Char('=') + number;
    if (at < 0) {
        cache << line;
    } else if (cache.at(at) != line) {
        cache[at] = line;
    }
}

// Answers from the cache if it can; otherwise it searches the table by date, caches the answer and
// loads the dates around it. A date that has no row gives an empty text.
QString tworkdayjartable::findworkdayindex(const QString &adate)
{
    const int at = findnameindex(cache, adate);
    if (at >= 0 && !valuepart(cache.at(at)).isEmpty()) {
        return valuepart(cache.at(at));
    }
    // This comes after the cache test because reopening empties the cache and changes the index of
    // the table.
    if (!openedbydate) {
        openworkdaysbydate(databasename);
    }
    QString result;
    if (positionat(this, adate)) {
        readrecord();
        date = getfield(0);
        dayindex = getfield(1);
        // The search may stop at a later date when the one asked for has no row, and that row's
        // number must not be returned.
        if (date == adate) {
            result = dayindex;
        }
    }
    cacheday(adate, result);
    // Nearby dates are asked for next: take the rows from 30 days before into the cache.
    const QString from = datetoyymmdd(yymmddtodate(adate).addDays(-30));
    if (positionat(this, from)) {
        // Where the table has a row for each calendar day, 50 rows reach from 30 days before the
        // date to 19 days after it.
        for (int i = 0; i < 50; ++i) {
            readrecord();
            date = getfield(0);
            dayindex = getfield(1);
            // Dates already in the cache keep their line, so the preload adds no duplicates.
            if (!date.isEmpty() && findnameindex(cache, date) < 0) {
                cache << date + QLatin1Char('=') + dayindex;
            }
            if (!gotonext()) {
                break;
            }
        }
    }
    // The answer was kept in a local variable because the preload overwrites date and dayindex;
    // after the call these members may belong to another day.
    return result;
}

// Finds the latest date that carries the day number, since several dates may share one. Without a
// row for the number the result is empty.
QString tworkdayjartable::findworkdaydate(int n)
{
    // A table opened by date is sorted the wrong way for this search, so it is reopened by day
    // number first.
    if (openedbydate || !TableOpen) {
        openworkdaysbyindex(databasename);
    }
    QString result;
    const QString key = workdaykey(n);
    if (!positionat(this, key)) {
        return result;
    }
    for (int guard = numberofrecords(); guard > 0; --guard) {
        readrecord();
        date = getfield(0);
        dayindex = getfield(1);
        // Rows with the same number lie together in this index, so the first different number ends
        // the search. It also catches a search that stopped at a higher number.
        if (dayindex != key) {
            break;
        }
        // Dates are compared as text, and the empty starting value sorts before all of them.
        if (date > result) {
            result = date;
        }
        if (!gotonext()) {
            break;
        }
    }
    return result;
}

// ---- Job key
// -----------------------------------------------------------------------------------------------

QString tjobkeyjartable::sendoutcode() const
{
    // The code is 14 digits of job number and two of version: job 123456 with version "2" gives
    // "0000000012345602", and with no version it ends in "01".
    const QString number = padleftzeros(int64tostrsafe(jobnum), 14);
    return number + (version.isEmpty() ? QStringLiteral("01") : twodigits(strtointsafe(version)));
}

// ---- Customers
// ---------------------------------------------------------------------------------------------

namespace
{

// An option is stored at the position of its letter in customeroptionletters; a letter that is not
// in the list gives -1, which callers must not use as an index.
int optionindex(QChar letter)
{
    for (int i = 0; i < customeroptioncount; ++i) {
        if (QLatin1Char(customeroptionletters[i]) == letter) {
            return i;
        }
    }
    return -1;
}

// A null character becomes an empty text; converted directly it would be a text of length one.
QString chartext(QChar c)
{
    return c.isNull() ? QString() : QString(c);
}

} // namespace

bool tcustomerrec::option(QChar letter) const
{
    const int i = optionindex(letter);
    return i >= 0 && options[i];
}

void tcustomerrec::setoption(QChar letter, bool on)
{
    const int i = optionindex(letter);
    if (i >= 0) {
        options[i] = on;
    }
}

// Settles conflicting options before writing them: "8" wins over "7" and "H" over "O", and the
// loser is switched off in the record too. Letters come out in the order of customeroptionletters,
// not in the order they were read.
QString tcustomerrec::optiontext()
{
    if (option(QLatin1Char('7')) && option(QLatin1Char('8'))) {
        setoption(QLatin1Char('7'), false);
    }
    if (option(QLatin1Char('H')) && option(QLatin1Char('O'))) {
        setoption(QLatin1Char('O'), false);
    }
    QString text;
    for (int i = 0; i < customeroptioncount; ++i) {
        const QChar letter = QLatin1Char(customeroptionletters[i]);
        // "6" only stands in for a missing "5".
        if (letter == QLatin1Char('6') && option(QLatin1Char('5'))) {
            // Here "6" is only left out of the text; unlike "7" and "O" it stays set in the
            // record.
            continue;
        }
        if (options[i]) {
            text += letter;
        }
    }
    return text;
}

// Replaces all options: a letter missing from the text is switched off, and an unknown letter is
// ignored. The pairs 7/8 and H/O may both remain set until optiontext is called.
void tcustomerrec::setoptiontext(const QString &text)
{
    for (int i = 0; i < customeroptioncount; ++i) {
        options[i] = text.contains(QLatin1Char(customeroptionletters[i]));
    }
    if (text.contains(QLatin1Char('5'))) {
        setoption(QLatin1Char('6'), false);
    }
}

tcustomerjartable::tcustomerjartable()
{
    for (int i = 0; i < int(N.size()); ++i) {
        // Default places of the movable columns, directly after the fixed columns 0 to 52: N[0] is
        // 53 and N[38] is 91.
        N[i] = 53 + i;
    }
}

// Copies the current row's fields into the customer record. Column numbers must match those in
// putcustomerfields, or a read followed by a write would move values to other columns.
void getcustomerfields(tcustomerjartable *table)
{
    if (!table) {
        return;
    }
    tjartable &t = *table;
    tcustomerrec &c = table->customer;
    const auto text = [&](int col) { return t.getfield(col); };
    // Reverses the escaping that putcustomerfields applies to the same columns; a column changed
    // in one function has to be changed in the other.
    const auto plain = [&](int col) { return unescapesqlstr(t.getfield(col)); };
    // Counts from 1 while the array counts from 0, so n(1) is N[0], column 53 by default.
    const auto n = [&](int i) { return table->N[i - 1]; };

    c.account = text(0);
    c.kind = t.getfieldaschar(1);
    c.name = plain(2);
    for (int i = 0; i < 4; ++i) {
        c.address[i] = plain(3 + i);
    }
    c.postcode = text(7);
    c.telephone = text(8);
    c.text9 = text(9);
    c.email = text(10);
    c.text11 = text(11);
    for (int i = 0; i < 3; ++i) {
        c.linkedaccounts[i] = text(12 + i);
        c.texts15[i] = text(15 + i);
    }
    // Columns 18 to 21 go to the group the selector names; the other group keeps what it held
    // before.
    auto &group = table->groupselector ? c.group1 : c.group2;
    for (int i = 0; i < 4; ++i) {
        group[i] = text(18 + i);
    }
    for (int i = 0; i < 5; ++i) {
        c.texts22[i] = text(22 + i);
    }
    // One column holds two values: "A123" gives the character "A" and the code "123".
    const QString coded = text(27);
    c.codechar = coded.isEmpty() ? QChar() : coded.at(0);
    c.code = coded.mid(1, 3);
    c.char28 = t.getfieldaschar(28);
    c.notes29 = {plain(29), plain(30)};
    for (int i = 0; i < 9; ++i) {
        c.texts31[i] = text(31 + i);
    }
    c.ints40 = {t.getfieldasint(40), t.getfieldasint(41)};
    c.char42 = t.getfieldaschar(42);
    c.texts43 = {text(43), text(44)};
    c.setoptiontext(text(45));
    c.notes46 = {plain(46), plain(47)};
    c.password = decryptfromhex(text(48));
    c.note49 = plain(49);
    // A null Boolean column is a flag never set.
    c.flag50 = t.getfieldassetbool(50);
    c.texts51 = {text(51), text(52)};

    c.currentamount = t.getfieldasreal(n(1));
    c.expiringflag = t.getfieldassetbool(n(2));
    // Each line takes four columns in a row, for example n(3) to n(6); the single fields below use
    // the numbers in between.
    for (int i = 0; i < 4; ++i) {
        c.textsN3[i] = text(n(3 + i));
        c.textsN8[i] = text(n(8 + i));
        c.textsN14[i] = text(n(14 + i));
        c.textsN23[i] = text(n(23 + i));
        c.textsN33[i] = text(n(33 + i));
    }
    c.intN7 = t.getfieldasint(n(7));
    c.pendingamount = t.getfieldasreal(n(12));
    c.pendingreference = text(n(13));
    c.realN18 = t.getfieldasreal(n(18));
    c.expirydate = text(n(19));
    c.textN20 = text(n(20));
    c.customsarea = text(n(21));
    c.customsbox = text(n(22));
    c.intsN27 = {t.getfieldasint(n(27)), t.getfieldasint(n(28))};
    for (int i = 0; i < 3; ++i) {
        c.textsN29[i] = text(n(29 + i));
    }
    c.charN32 = t.getfieldaschar(n(32));
    c.charN37 = t.getfieldaschar(n(37));
    c.textN38 = text(n(38));
    c.intN39 = t.getfieldasintnull(n(39), -1);

    // An expiry date that sorts before the date stamp is dropped along with its flag, but only in
    // the record. The row changes when the record is next written.
    if (!c.expirydate.isEmpty() && c.expirydate < datestampyymmdd(QDateTime())) {
        c.expiringflag = false;
        c.expirydate.clear();
    }
}

// Only fills the fields. The caller selects the update mode before and writes the record
// afterwards, as updatecustomerrecord does.
void putcustomerfields(tcustomerjartable *table)
{
    if (!table) {
        return;
    }
    tjartable &t = *table;
    tcustomerrec &c = table->customer;
    const int width = table->accountwidth;
    const auto padded = [&](const QString &s) {
        // With a width of 6 the account "123" becomes "000123"; a width outside 1 to 9 leaves
        // accounts as they are.
        return width >= 1 && width <= 9 ? padleftzeros(s, width) : s;
    };
    const auto put = [&](int col, const QString &s) { t.putfield(col, s); };
    const auto putescaped = [&](int col, const QString &s) { t.putfield(col, escapesqlstr(s, true)); };
    const auto n = [&](int i) { return table->N[i - 1]; };

    put(0, padded(c.account));
    put(1, chartext(c.kind));
    putescaped(2, c.name);
    for (int i = 0; i < 4; ++i) {
        putescaped(3 + i, c.address[i]);
    }
    put(7, c.postcode);
    put(8, c.telephone);
    put(9, c.text9);
    put(10, c.email);
    put(11, c.text11);
    for (int i = 0; i < 3; ++i) {
        // An empty link has to stay empty, since padding would turn it into an account made of
        // zeros.
        put(12 + i, c.linkedaccounts[i].isEmpty() ? QString() : padded(c.linkedaccounts[i]));
        put(15 + i, c.texts15[i]);
    }
    const auto &group = table->groupselector ? c.group1 : c.group2;
    for (int i = 0; i < 4; ++i) {
        put(18 + i, group[i]);
    }
    for (int i = 0; i < 5; ++i) {
        put(22 + i, c.texts22[i]);
    }
    // A code without its character keeps its place behind a blank.
    const QString code = c.code.left(3);
    // With no character and the code "123" the column holds " 123", so that reading does not take
    // the "1" for the character.
    put(27, c.codechar.isNull() && code.isEmpty()
                ? QString()
                : (c.codechar.isNull() ? QStringLiteral(" ") : QString(c.codechar)) + code);
    put(28, chartext(c.char28));
    putescaped(29, c.notes29[0]);
    putescaped(30, c.notes29[1]);
    for (int i = 0; i < 9; ++i) {
        put(31 + i, c.texts31[i]);
    }
    t.putfieldasint(40, c.ints40[0]);
    t.putfieldasint(41, c.ints40[1]);
    put(42, chartext(c.char42));
    put(43, c.texts43[0]);
    put(44, c.texts43[1]);
    put(45, c.optiontext());
    putescaped(46, c.notes46[0]);
    putescaped(47, c.notes46[1]);
    // A password the cipher refuses leaves the stored one in place.
    bool enciphered = false;
    const QString hex = encrypttohex(c.password, &enciphered);
    if (enciphered) {
        put(48, hex);
    }
    putescaped(49, c.note49);
    t.putfieldasbool(50, c.flag50);
    put(51, c.texts51[0]);
    put(52, c.texts51[1]);

    t.putfieldasreal(n(1), c.currentamount);
    t.putfieldasbool(n(2), c.expiringflag);
    for (int i = 0; i < 4; ++i) {
        put(n(3 + i), c.textsN3[i]);
        put(n(8 + i), c.textsN8[i]);
        put(n(14 + i), c.textsN14[i]);
        put(n(23 + i), c.textsN23[i]);
        put(n(33 + i), c.textsN33[i]);
    }
    t.putfieldasint(n(7), c.intN7);
    t.putfieldasreal(n(12), c.pendingamount);
    put(n(13), c.pendingreference);
    t.putfieldasreal(n(18), c.realN18);
    put(n(19), c.expirydate);
    put(n(20), c.textN20);
    put(n(21), c.customsarea);
    put(n(22), c.customsbox);
    t.putfieldasint(n(27), c.intsN27[0]);
    t.putfieldasint(n(28), c.intsN27[1]);
    for (int i = 0; i < 3; ++i) {
        put(n(29 + i), c.textsN29[i]);
    }
    put(n(32), chartext(c.charN32));
    put(n(37), chartext(c.charN37));
    put(n(38), c.textN38);
    // -1 is how a null reads; it goes back as null.
    put(n(39), c.intN39 == -1 ? QString() : QString::number(c.intN39));
}

bool updatecustomerrecord(tcustomerjartable *table)
{
    if (!table || !table->setupdatemode(true)) {
        return false;
    }
    putcustomerfields(table);
    return table->writerecord();
}

// Reading can also write. If an amount is pending and the table's reference differs from the
// row's, the amount becomes current and the row is saved.
bool readcustomerrecord(tcustomerjartable *table)
{
    if (!table) {
        return false;
    }
    table->readrecord();
    getcustomerfields(table);
    tcustomerrec &c = table->customer;
    if (c.pendingamount != 0 && !table->pendingreference.isEmpty() &&
        table->pendingreference != c.pendingreference) {
        c.currentamount = c.pendingamount;
        // Taking over the reference makes this happen once: with 12.5 pending, row reference "A"
        // and table reference "B", the row is saved with 12.5 and "B", and the next read finds
        // equal references.
        c.pendingreference = table->pendingreference;
        updatecustomerrecord(table);
    }
    return true;
}

bool findcustomerrecord(tcustomerjartable *table, const QString &account)
{
    if (!table) {
        return false;
    }
    // The customer already loaded is used without a search, so later changes to the row are not
    // seen. The name must be filled so that a blank record does not pass for an empty account.
    if (table->customer.account == account && !table->customer.name.isEmpty()) {
        return true;
    }
    table->searchkey(0, account);
    if (!jarok() || !onrow(table)) {
        return false;
    }
    readcustomerrecord(table);
    // The search may stop at the next higher account, whose data is then in the record although
    // the result is false. The account has to be given as stored, with its leading zeros.
    return table->customer.account == account;
}

// ---- The set
// -----------------------------------------------------------------------------------------------

bool labtablesopen()
{
    return labtables != nullptr;
}

// This accessor and the three below read through labtables without testing it, so they may be
// called only while labtablesopen returns true.
tcustomerjartable *customerjartable()
{
    return labtables->customertable;
}

tsettingsjartable *settingsjartable()
{
    return labtables->settingstable;
}

tworkdayjartable *workdayjartable()
{
    return labtables->workdaytable;
}

tjobkeyjartable *jobkeyjartable()
{
    return labtables->jobkeytable;
}

// The function handed over reads labtables each time it is called, so it can be registered before
// the set exists and returns null until then.
void labtablesstartup()
{
    labjardatabase = nullptr;
    // The mail and service settings of the layers below come from this set's settings table.
    setsharedsettingstable(
        []() -> settingstablesource * { return labtables ? labtables->settingstable : nullptr; });
}

void labtablesshutdown()
{
    // The source is withdrawn first, so that the layers below no longer reach for this set's
    // settings table.
    setsharedsettingstable({});
    // Once the jar layer has shut down it has freed its open databases itself.
    if (labjardatabase && jarsession && jarsession->jardatabaselist) {
        delete labjardatabase;
    }
    labjardatabase = nullptr;
}

namespace
{
// The global object runs the start-up while the program loads and the shut-down when it ends.
// Standing last, it is built after the global objects above it and destroyed before them.
struct tlabtablesunit {
    tlabtablesunit() { labtablesstartup(); }
    ~tlabtablesunit() { labtablesshutdown(); }
} labtablesunit;
} // namespace
