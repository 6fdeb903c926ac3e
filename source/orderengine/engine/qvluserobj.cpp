/*
 * Checks logins against the account sections of Users.data and keeps those sections up to date.
 * CorrectUser takes a typed password, while CorrectWebUser also takes a login token or a
 * time-based hash that CheckHash verifies; both end a match in countlogin. CheckWhiteList and
 * CheckNoList add automatic accounts or switch accounts on and off, and cleanaccounts removes
 * those unused for too long. The public methods that touch the files set fDataFolder first,
 * because userspath() builds on it. Changes to Users.data go through an IniUpdate that is closed
 * with finish(), and outcomes are appended to the caller's log list.
 */
#include "orderengine/engine/qvluserobj.h"

#include "foundation/backups.h"
#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/textroutines.h"
#include "foundation/ui/langfile.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/engine/qvlhash.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"

#include <QFile>
#include <QFileInfo>

namespace
{

const QString usersfile = QStringLiteral("Users.data");
const QString labconfigfile = QStringLiteral("Labconfig.data");
const QString externalfile = QStringLiteral("External.data");
const QString externalhashfile = QStringLiteral("External.hash");
const QString datasection = QStringLiteral("DATA");

bool fileexists(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool sametext(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Token expiry times are kept as "yyyy-MM-dd HH:mm:ss" (local time); "0" means none. A value that
// cannot be read counts as already past.
const QString expiryformat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QDateTime readexpiry(const QString &text)
{
    // A stored "0" fits neither format, so the result is invalid and tokenlive treats the token as
    // dead.
    const QString t = text.trimmed();
    QDateTime when = QDateTime::fromString(t, expiryformat);
    if (!when.isValid())
        when = QDateTime::fromString(t, Qt::ISODate);
    return when;
}

// The date of a YYMMDD… stamp at midnight; invalid when the first six characters are no date.
QDateTime stampdate(const QString &stamp)
{
    const QString s = stamp.trimmed().left(6);
    if (s.size() != 6)
        return {};
    // toInt would take a sign, so without this check "24+315" would pass as 15 March 2024.
    for (const QChar c : s)
        if (!c.isDigit())
            return {};
    // Two-digit years are placed in 2000 to 2099: "240315" becomes 15 March 2024, while "240231"
    // gives an invalid date and so an empty result.
    const QDate d(2000 + s.left(2).toInt(), s.mid(2, 2).toInt(), s.mid(4, 2).toInt());
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// Gives an empty list when the file cannot be opened, so callers simply find no entries. Text is
// read as UTF-8 only when it starts with the byte order mark, otherwise in the ANSI code page.
// Both LF and CRLF line ends are handled.
QStringList textlines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    const QString text =
        bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : platform::fromAnsi(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

// Keys a new account never inherits from the template: another account's secrets.
bool templatesecret(const QString &key)
{
    // Password is not listed because CheckNoList overwrites it after the copy. Any other key that
    // holds a secret has to be added here, or new accounts would share the template's value.
    return sametext(key, QStringLiteral("StraightPassword")) || sametext(key, QStringLiteral("Token")) ||
           sametext(key, QStringLiteral("TokenExpiry"));
}

// The account's token (empty when it has none) and whether it still lives.
bool tokenlive(const platform::IniFile &users, const QString &account, QString &token)
{
    token = users.readString(account, QStringLiteral("Token"), QString());
    // An account without a token counts as live so that livetoken returns the empty token at once
    // and does not rewrite the file.
    if (token.isEmpty())
        return true;
    const QDateTime expiry = readexpiry(users.readString(account, QStringLiteral("TokenExpiry"), QString()));
    // The expiry second itself still counts as live. A token with a missing or unreadable expiry
    // is not live.
    return expiry.isValid() && platform::clock().now() <= expiry;
}

// The account's login token while it lives; an expired one is cleared from the file.
QString livetoken(platform::IniFile &users, const QString &account)
{
    QString token;
    if (tokenlive(users, account, token))
        return token;
    // Cleared in one rewrite under the file's lock, so that nothing another process saved meanwhile
    // is put back; a token renewed meanwhile stays.
    platform::IniUpdate update(users);
    // Asked again now that the lock is held, since the first answer may be out of date. Nothing
    // has been written at this point, so leaving without finish() loses no change.
    if (tokenlive(users, account, token))
        return token;
    users.writeString(account, QStringLiteral("Token"), QString());
    users.writeString(account, QStringLiteral("TokenExpiry"), QStringLiteral("0"));
    update.finish();
    return {};
}

} // namespace

// Tells whether a name is kept for privileged accounts. Three of the tests match anywhere in the
// name, so "labadmin2" is reserved, while reservedadminname must match the whole trimmed name. The
// callers test both the section name and its Name entry, refuse to create such accounts
// automatically, and leave them out of the cleanup.
bool reservedaccountname(const QString &name)
{
    const QString n = name.trimmed();
    return n.contains(QStringLiteral("Admin"), Qt::CaseInsensitive) ||
           n.contains(QStringLiteral("_View_"), Qt::CaseInsensitive) ||
           n.contains(QStringLiteral("Maint."), Qt::CaseInsensitive) ||
           sametext(n, QLatin1String(reservedadminname));
}

// Only the address of the list is kept, so the caller's list must outlive this object.
TQVLUserObj::TQVLUserObj(QStringList &aLogList) : fLogList(&aLogList) {}

// Appends one entry of four fields split by "|": time, IP address, session id and text. The text
// comes last because it is not escaped and may itself contain the separator.
void TQVLUserObj::log(const QString &text)
{
    fLogList->append(userdatetimetext(platform::clock().now()) + QLatin1Char('|') + fIPAddress +
                     QLatin1Char('|') + fSessionId + QLatin1Char('|') + text);
}

// Valid only after fDataFolder has been set. The parts are joined as they are, so the folder must
// already end in a path delimiter.
QString TQVLUserObj::userspath() const
{
    return fDataFolder + usersfile;
}

void TQVLUserObj::countlogin(const QString &aUserName, const QString &failtext)
{
    platform::IniFile users(userspath());
    // One rewrite under the file's lock: accounts another process made meanwhile stay.
    platform::IniUpdate update(users);
    // Read before the counters are written, so fSettings holds the Logins and LastLogin values
    // from before this login.
    fSettings = users.readSectionValues(aUserName);
    const int logins = users.readInteger(aUserName, QStringLiteral("Logins"), 0);
    // An account another process removed meanwhile is not brought back as a section of counters.
    bool ok = !users.sectionExists(aUserName) ||
              (users.writeInteger(aUserName, QStringLiteral("Logins"), logins + 1) &&
               users.writeString(aUserName, QStringLiteral("LastLogin"),
                                 datetimetoyymmddhhnnss(platform::clock().now())));
    // finish() stands first so that it runs even when a write has failed; with the operands
    // swapped, the short circuit would skip it.
    ok = update.finish() && ok;
    if (!ok)
        log(failtext + QStringLiteral("the file could not be written"));
}

// Replaces the language table that fUserLangMess points to. It does nothing when there is no table
// or when the code differs only in letter case, which avoids reloading the same texts.
void TQVLUserObj::switchlanguage(const QString &langcode)
{
    if (!fUserLangMess || !*fUserLangMess)
        return;
    langmessdefn &old = **fUserLangMess;
    if (sametext(old.alangcode, langcode))
        return;
    // The folder must be taken from the old table before done() is called on it. A trailing
    // "lang_files" is cut off, so "/srv/lab/lang_files" becomes "/srv/lab/".
    QString folder = old.langrec ? old.langrec->langfoldername : QString();
    if (folder.endsWith(QStringLiteral("lang_files")))
        folder.chop(QStringLiteral("lang_files").size());
    const QString shared = QStringLiteral("Shared");
    auto fresh = std::make_unique<langmessdefn>();
    fresh->init(nullptr, folder, shared, langcode, langwritemode);
    fresh->langrec->readlangfile(shared, langcode);
    // The new table is fully loaded before the old one is closed. The assignment that follows
    // destroys the old table, so the reference must not be used after it.
    old.done();
    *fUserLangMess = std::move(fresh);
    // Has to come after the swap, so that the engine takes its messages from the new table.
    if (fQVLDataDefn)
        fQVLDataDefn->readmessages(**fUserLangMess);
}

// Desktop login: looks up the stored secret, compares it, counts a successful login and then
// applies the account's language. It takes its folder from getfilesfolder(), unlike the web
// methods, which use fFilesFolder.
bool TQVLUserObj::CorrectUser(const QString &aUserName, const QString &aPassword)
{
    bool result = false;
    fDataFolder = addpathdelimiter(getfilesfolder());
    if (!fileexists(userspath())) {
        log(QStringLiteral("Missing Users file:") + fDataFolder + usersfile + QStringLiteral("   ") +
            fFilesFolder);
    } else {
        platform::IniFile users(userspath());
        QString stored;
        if (aUserName.isEmpty()) {
            log(QStringLiteral("User name not specified"));
        } else {
            const QString enc = users.readString(aUserName, QStringLiteral("Password"), QString());
            // StraightPassword is consulted only when the Password entry is empty; otherwise the
            // decrypted Password decides.
            stored = enc.isEmpty()
                         ? users.readString(aUserName, QStringLiteral("StraightPassword"), QString())
                         : decryptfromhex(enc);
            // An account whose password is the word "byTicket" logs in by its live login token.
            if (stored == QLatin1String("byTicket"))
                stored = livetoken(users, aUserName);
        }
        // The typed password must be the stored secret itself, letter case exact.
        if (aPassword.isEmpty()) {
            log(QStringLiteral("Blank password"));
        } else if (stored.isEmpty() || !secretequal(stored, aPassword)) {
            // An empty stored secret never matches. That covers an empty user name, an unknown
            // account and a "byTicket" account whose token is missing or has expired.
            log(QStringLiteral("Password not matched for user ") + aUserName);
        } else {
            log(QStringLiteral("Matched password!"));
            result = true;
            countlogin(aUserName, QStringLiteral("Error updating ") + userspath() + QLatin1Char(' '));
        }
        // This runs whether or not the password matched, so a failed login under a known name also
        // switches the language. Lang takes precedence over Language.
        if (!aUserName.isEmpty()) {
            QString lang = users.readString(aUserName, QStringLiteral("Lang"), QString());
            if (lang.isEmpty())
                lang = users.readString(aUserName, QStringLiteral("Language"), QString());
            if (!lang.isEmpty()) {
                fUserLang = lang;
                switchlanguage(lang);
            }
        }
    }
    return result;
}

// Web login by password, login token or hash. aPassword is both input and output: a matching hash
// replaces it with the trusted password, and with fUpdatePass set it then becomes the account's
// own decrypted password.
bool TQVLUserObj::CorrectWebUser(const QString &aUserName, QString &aPassword, const QString &aGroup)
{
    // The group went only to accounts that a hash token made, and a token makes none.
    Q_UNUSED(aGroup);
    // Names with surrounding blanks are turned away before anything is logged.
    if (aUserName != aUserName.trimmed())
        return false;
    log(QStringLiteral("Files folder:") + fFilesFolder + QLatin1Char(' ') + aUserName);
    fDataFolder = addpathdelimiter(fFilesFolder);
    if (!fileexists(userspath())) {
        log(QStringLiteral("Missing Users file:") + fDataFolder + usersfile + QStringLiteral("   ") +
            fFilesFolder);
        return false;
    }
    if (aUserName.isEmpty()) {
        log(QStringLiteral("User name not specified"));
        return false;
    }

    platform::IniFile users(userspath());
    const bool hashed = CheckHash(aUserName, aPassword, fPassedCredentials);
    if (hashed && fUpdatePass) {
        // A token vouches for an account the laboratory has; it never makes one.
        if (!users.sectionExists(aUserName)) {
            log(QStringLiteral("No account for hash login ") + aUserName);
            return false;
        }
        // With the account's own password filled in, the ordinary stored-password comparison below
        // succeeds for a login that the hash has already vouched for.
        aPassword = decryptfromhex(users.readString(aUserName, QStringLiteral("Password"), QString()));
    }

    // A login token stands in for the password until it expires.
    const QString token = livetoken(users, aUserName);

    bool result = false;
    bool matched = false;
    // While a token lives, a login without a hash is compared with the token alone and the stored
    // password is not tried. Once the token has expired, livetoken returns an empty string and the
    // password applies again.
    if (!token.isEmpty() && !hashed) {
        // The given password must be the live token, or a digest of it.
        matched = secretformmatches(token, aPassword);
    } else {
        matched = storedpasswordmatches(users.readString(aUserName, QStringLiteral("Password"), QString()),
                                        aPassword);
    }
    if (!matched) {
        log(QStringLiteral("Password not matched for user ") + aUserName);
    } else {
        log(QStringLiteral("Matched password"));
        result = true;
        countlogin(aUserName, QStringLiteral("Ini file update failed:") + aUserName + QLatin1Char(' '));
        // Checked after countlogin, so a refused login of an inactive account is still counted.
        // Only the exact value "0" blocks; a missing or empty Active entry lets the user in.
        if (users.readString(aUserName, QStringLiteral("Active"), QString()) == QLatin1String("0")) {
            result = false;
            log(QStringLiteral("Inactive User"));
        }
    }
    return result;
}

// Checks a token built from the customer name, the date, the hour and a trusted password. On a
// match aHash is overwritten with that trusted password, so a caller that still needs the token
// must copy it first. On failure aHash is left unchanged.
bool TQVLUserObj::CheckHash(const QString &aCustomer, QString &aHash, bool aForceTrusted)
{
    fDataFolder = addpathdelimiter(fFilesFolder);
    const QString labconfig = fDataFolder + labconfigfile;
    const bool haveconfig = fileexists(labconfig);
    QString trusted;
    if (!aForceTrusted) {
        if (!haveconfig)
            return false;
        trusted = decryptfromhex(platform::IniFile(labconfig).readString(
                                     datasection, QStringLiteral("TRUSTEDPASS"), QString()))
                      .trimmed();
    } else {
        trusted = aHash;
    }
    // An empty trusted password would make the token depend on public values alone, so it ends the
    // check here.
    if (trusted.isEmpty() || aHash.isEmpty())
        return false;
    const bool unkeyed = haveconfig && platform::IniFile(labconfig).readInteger(
                                           datasection, QLatin1String(unkeyedhashtokenkey), 0) == 1;

    const QDateTime now = platform::clock().now();
    const QString stem = aCustomer + datetoyymmdd(now);
    const int hour = now.time().hour();
    bool matched = false;
    // The hours on either side are accepted too, which allows for clocks that differ and for
    // requests that cross an hour. At 9 o'clock the stem is tried with "08", "09" and "10".
    for (int h = hour - 1; h <= hour + 1; ++h) {
        const QString text = stem + QString::number(h).rightJustified(2, QLatin1Char('0'));
        // The comparison stands left of the "||" so that it is carried out for each hour, even
        // after a match has been found.
        matched = secretequalnocase(hashtokenform(trusted, text), aHash) || matched;
        if (unkeyed)
            matched = secretequalnocase(TQVLHash::MD5(text), aHash) || matched;
    }
    if (!matched)
        return false;
    // The cleanup rides on an occasional successful login instead of running at each one. A
    // missing AUTODAYS gives 0, for which cleanaccounts removes nothing.
    if (!aForceTrusted && platform::random(30) == 1)
        CleanAutoAccounts(
            platform::IniFile(labconfig).readInteger(datasection, QStringLiteral("AUTODAYS"), 0));
    log(QStringLiteral("Authed Hash matched"));
    aHash = trusted;
    return true;
}

// Brings one account into line with the external list. A listed name without a section is copied
// from External.data, an existing account that is no longer listed is set inactive, and a listed
// one is set active again.
void TQVLUserObj::CheckWhiteList(const QString &aUserName, const QString &aPassword)
{
    Q_UNUSED(aPassword);
    fDataFolder = addpathdelimiter(fFilesFolder);
    const QString externalpath = fDataFolder + externalfile;
    const QString hashpath = fDataFolder + externalhashfile;
    // All three files must be there. Without this test a missing External.hash would look like an
    // empty list and deactivate the account.
    if (!fileexists(userspath()) || !fileexists(externalpath) || !fileexists(hashpath))
        return;
    platform::IniFile users(userspath());
    // Every change to the account is one rewrite of the file, under its lock.
    platform::IniUpdate update(users);
    platform::IniFile external(externalpath);
    const QString name = users.readString(aUserName, QStringLiteral("Name"), QString()).trimmed();
    // Reserved and guest accounts are left exactly as they are, so a missing list entry cannot
    // lock them out.
    if (reservedaccountname(aUserName) || reservedaccountname(name) ||
        name.contains(QStringLiteral("guest"), Qt::CaseInsensitive))
        return;

    bool whitelisted = false;
    for (const QString &line : textlines(hashpath)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the part before the first "=" is compared, so "smith = a=b" lists the account
        // "smith".
        if (eq >= 0 && sametext(line.left(eq).trimmed(), aUserName))
            whitelisted = true;
    }
    const QStringList externalkeys = whitelisted ? external.readSection(aUserName) : QStringList();

    // Copies an account's section from the external file, unless Users.data has it already.
    auto copyexternal = [&](const QString &account) {
        if (users.sectionExists(account))
            return;
        for (const QString &key : external.readSection(account))
            users.writeString(account, key, external.readString(account, key, QString()));
    };
    // An account whose name would give it rights is never made from the external list.
    auto reservedexternal = [&](const QString &account) {
        return reservedaccountname(account) ||
               reservedaccountname(external.readString(account, QStringLiteral("Name"), QString()));
    };

    // Noted before any copying, so that an account created just below is not then handled as an
    // existing one.
    const bool hadsection = users.sectionExists(aUserName);
    if (!hadsection && whitelisted && !externalkeys.isEmpty() && reservedexternal(aUserName)) {
        log(QStringLiteral("Reserved name refused for an automatic account: ") + aUserName);
    } else if (!hadsection && whitelisted && !externalkeys.isEmpty()) {
        copyexternal(aUserName);
        const QString today = todayddmmyy();
        // The copied section may bring counters with it, so they are blanked. An empty LastLogin
        // also keeps the new account out of the cleanup until its first login.
        users.writeString(aUserName, QStringLiteral("Logins"), QString());
        users.writeString(aUserName, QStringLiteral("LastLogin"), QString());
        users.writeString(aUserName, QStringLiteral("Logouts"), QString());
        users.writeString(aUserName, QStringLiteral("Active"), QStringLiteral("1"));
        // This mark is what makes the account eligible for CleanOnlyAutoAccounts.
        users.writeString(aUserName, QStringLiteral("AutoAccount"), today);
        // ShipTo names further accounts split by colons. For the user A100, the value "A100:
        // B200::B200" brings in B200 once: A100 is the user itself, the blank part is skipped, and
        // the second B200 already has a section.
        const QStringList shipto =
            users.readString(aUserName, QStringLiteral("ShipTo"), QString()).split(QLatin1Char(':'));
        for (const QString &raw : shipto) {
            const QString other = raw.trimmed();
            if (other.isEmpty() || sametext(other, aUserName) || users.sectionExists(other) ||
                !external.sectionExists(other) || reservedexternal(other))
                continue;
            copyexternal(other);
            users.writeString(other, QStringLiteral("AutoAccount"), today);
        }
    }
    if (hadsection && !whitelisted) {
        users.writeString(aUserName, QStringLiteral("Active"), QStringLiteral("0"));
    } else if (hadsection && whitelisted) {
        // A missing Active entry is read as "1", so an account that is already active causes no
        // write.
        if (users.readString(aUserName, QStringLiteral("Active"), QStringLiteral("1")) != QLatin1String("1"))
            users.writeString(aUserName, QStringLiteral("Active"), QStringLiteral("1"));
    }
    if (!update.finish())
        log(QStringLiteral("Users.data not saved for ") + aUserName);
}

// Creates an account on first login by copying a template section, if Labconfig.data allows it.
// The return value is the AUTOCREATEONLOGIN setting, not a sign that an account was made; it is
// false for a reserved name.
bool TQVLUserObj::CheckNoList(const QString &aUserName, const QString &aPassword)
{
    bool autocreate = false;
    fDataFolder = addpathdelimiter(fFilesFolder);
    if (reservedaccountname(aUserName)) {
        log(QStringLiteral("Reserved name refused for an automatic account: ") + aUserName);
    } else {
        const QString labconfig = fDataFolder + labconfigfile;
        QString templatename;
        if (fileexists(labconfig)) {
            const platform::IniFile config(labconfig);
            autocreate = config.readInteger(datasection, QStringLiteral("AUTOCREATEONLOGIN"), 0) != 0;
            templatename = config.readString(datasection, QStringLiteral("TEMPLATE_ACCOUNT"), QString());
        }
        platform::IniFile users(userspath());
        // The new account is one rewrite of the file, under its lock: whole or not there.
        platform::IniUpdate update(users);
        // Only a name with no section at all is made: a section without a Name is still an account,
        // whose password must not be replaced by whoever logs in under its name.
        const QString madename =
            users.readString(templatename, QStringLiteral("Name"), QString()) + QLatin1Char('_') + aUserName;
        if (autocreate && !templatename.isEmpty() && !aUserName.trimmed().isEmpty() &&
            !users.sectionExists(aUserName) && users.sectionExists(templatename)) {
            bool ok = false;
            const QString enc = encrypttohex(aPassword, &ok);
            // The combined name is tested as well, because the template's part can make it
            // reserved: a template named "Admin" and the user "smith" give "Admin_smith".
            if (reservedaccountname(madename)) {
                log(QStringLiteral("Reserved name refused for an automatic account: ") + aUserName);
            } else if (!ok) {
                log(QStringLiteral("Password cannot be stored for ") + aUserName);
            } else {
                for (const QString &key : users.readSection(templatename))
                    if (!templatesecret(key))
                        users.writeString(aUserName, key, users.readString(templatename, key, QString()));
                // These writes must follow the copy loop, since they replace the template's own
                // name, password and counters.
                users.writeString(aUserName, QStringLiteral("Name"), madename);
                users.writeString(aUserName, QStringLiteral("Password"), enc);
                users.writeString(aUserName, QStringLiteral("Logins"), QString());
                users.writeString(aUserName, QStringLiteral("LastLogin"), QString());
                users.writeString(aUserName, QStringLiteral("Logouts"), QString());
                users.writeString(aUserName, QStringLiteral("AutoAccount"), todayddmmyy());
            }
        }
        if (!update.finish())
            log(QStringLiteral("Users.data not saved for ") + aUserName);
    }
    // Placed after the block so that the update above has gone out of scope before cleanaccounts
    // starts its own on the same file.
    CleanOnlyAutoAccounts(62);
    return autocreate;
}

// Considers accounts whether or not they carry the AutoAccount mark.
int TQVLUserObj::CleanAutoAccounts(int aDays)
{
    return cleanaccounts(aDays, false);
}

int TQVLUserObj::CleanOnlyAutoAccounts(int aDays)
{
    return cleanaccounts(aDays, true);
}

// Removes accounts whose last login is at least aDays days ago and returns how many went. It
// returns -1 when nothing was removed: aDays is not positive, the file is missing, no account is
// old enough, or the save failed.
int TQVLUserObj::cleanaccounts(int aDays, bool onlyauto)
{
    fDataFolder = addpathdelimiter(fFilesFolder);
    if (aDays <= 0 || !fileexists(userspath()))
        return -1;
    // Last logins count from midnight of their day. With 30 days at 10:00 on 31 March 2024 the
    // cutoff is 10:00 on 1 March, so "240301" is removed and "240302" stays.
    const QDateTime cutoff = platform::clock().now().addDays(-aDays);
    QStringList doomed;
    // A LastLogin that is no date keeps its account: nothing says it is old.
    auto judge = [&](const QString &section, const QString &name, const QString &lastlogin,
                     const QString &autoaccount) {
        // The section is empty when the first header is reached in the text walk below, as nothing
        // has been collected yet.
        if (section.isEmpty() || (onlyauto && autoaccount.trimmed().isEmpty()))
            return;
        // An account that has never logged in has no LastLogin and is kept, however old it is.
        if (reservedaccountname(section) || reservedaccountname(name) || lastlogin.trimmed().isEmpty())
            return;
        const QDateTime last = stampdate(lastlogin);
        if (last.isValid() && last <= cutoff)
            doomed.append(section);
    };

    platform::IniFile users(userspath());
    // Judged and removed under the file's lock: an account that logs in meanwhile is judged by that login.
    platform::IniUpdate update(users);
    if (!onlyauto) {
        for (const QString &section : users.readSections())
            judge(section, users.readString(section, QStringLiteral("Name"), QString()),
                  users.readString(section, QStringLiteral("LastLogin"), QString()), QString());
    } else {
        // These hold the values of the section being read. A section is complete only when the
        // next header appears, so each header first judges the section before it and then resets
        // them.
        QString section, name, lastlogin, autoaccount;
        for (const QString &raw : textlines(userspath())) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                judge(section, name, lastlogin, autoaccount);
                const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
                // "[A100]" has its closing bracket at index 5, so four characters are taken from
                // index 1. Without a closing bracket the rest of the line is the name.
                section = line.mid(1, close < 0 ? -1 : close - 1);
                name.clear();
                lastlogin.clear();
                autoaccount.clear();
                continue;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString key = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1).trimmed();
            if (sametext(key, QStringLiteral("Name")))
                name = value;
            else if (sametext(key, QStringLiteral("LastLogin")))
                lastlogin = value;
            else if (sametext(key, QStringLiteral("AutoAccount")))
                autoaccount = value;
        }
        // No header follows the last section, so it has to be judged here.
        judge(section, name, lastlogin, autoaccount);
    }
    if (doomed.isEmpty())
        return -1;

    // Taken before the first erase, and only when something is about to be removed.
    TQVLBackup(userspath()).Backup();
    for (const QString &section : doomed)
        users.eraseSection(section);
    if (!update.finish()) {
        log(QStringLiteral("Users.data not saved after removing old accounts"));
        return -1;
    }
    log(QStringLiteral("Removed ") + QString::number(doomed.size()) +
        (onlyauto ? QStringLiteral(" auto accounts which were older than ")
                  : QStringLiteral(" accounts which were older than ")) +
        QString::number(aDays) + QStringLiteral(" days."));
    return static_cast<int>(doomed.size());
}
