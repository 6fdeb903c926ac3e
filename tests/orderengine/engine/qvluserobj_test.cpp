// Logins against Users.data: the desktop and web logins as tables of cases, hash tokens across the
// hour, login tokens, accounts made from the white list or the template, the clean-up of old
// accounts, and logs that never hold a secret.

#include "orderengine/engine/qvluserobj.h"

#include "common/testsupport.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "platform/formatsettings.h"

#include "foundation/cipher.h"
#include "foundation/folders.h"
#include "foundation/ui/langfile.h"
#include "orderengine/engine/qvlhash.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace
{

// Used as the key of the partner tokens made by hashtoken and as the value CheckHash hands back in
// place of an accepted token.
const QString trustedpass = "Trusted#77";

// Each test gets its own temporary folder, a clock fixed at 10:11:12 on 7 March 2026 and a small
// Users.data. Members are initialised in the order they are declared, so dir must stay before
// files, clock before clockguard and loglist before users, because each later one is built from
// the earlier.
class UserLogins : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString files = dir.path() + "/prog/files/";
    // Many expected values come from this moment: LastLogin "260307101112", the AutoAccount date
    // "070326" and the token hour "10".
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(10, 11, 12))};
    platform::ClockOverride clockguard{clock};
    QStringList loglist;
    // The object logs into loglist, which is why the tests can read the outcome of a login from
    // loglist.last().
    TQVLUserObj users{loglist};

    // The accounts differ in how they hold their password: anna enciphered with a login count of
    // 4, bob only as StraightPassword, carl enciphered but inactive, dora as a digest. Tests rely
    // on these starting values, so a change here moves expected results further down.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(files));
        platform::setFolderOverride(platform::SpecialFolder::ProgramFolder, dir.path() + "/prog");
        resetfilesfolder();
        // A constant 0 takes chance out of the logins. The test of the occasional clean-up puts in
        // its own source, which gives 1 for a range of 30.
        platform::setRandomSource([](int) { return 0; });
        // This path has no trailing slash while files has one; both name the same folder, so
        // userspath() is the file the logins work on.
        users.fFilesFolder = dir.path() + "/prog/files";
        users.fIPAddress = "127.0.0.1";
        users.fSessionId = "S42";

        set("anna", "Name", "Anna Practice");
        set("anna", "Password", encrypttohex("Secret1"));
        set("anna", "Logins", "4");
        set("bob", "Name", "Bob Staff");
        set("bob", "StraightPassword", "Plain9");
        set("carl", "Name", "Carl Closed");
        set("carl", "Password", encrypttohex("Closed5"));
        set("carl", "Active", "0");
        set("dora", "Name", "Dora Hashed");
        set("dora", "Password", TQVLHash::SHA2("Modern3"));
        // The spaces round the secret are deliberate test data: hashtoken keys with the bare
        // "Trusted#77", so tokens match only if the deciphered value is trimmed before use.
        config("TRUSTEDPASS", encrypttohex("  " + trustedpass + " "));
    }
    // The random source and the folder override are set through free functions and would outlive
    // the fixture, so they are undone here. This also runs after a failed ASSERT in a test body.
    void TearDown() override
    {
        platform::setRandomSource({});
        platform::clearFolderOverrides();
        resetfilesfolder();
        // Every test of this fixture, and of those derived from it, ends with this look through
        // loglist, so a test that logs elsewhere has to copy its lines there first.
        checknosecretlogged();
    }

    QString userspath() const { return files + "Users.data"; }
    // Writes straight to the file, so the next login finds the value. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void set(const QString &user, const QString &key, const QString &value)
    {
        ASSERT_TRUE(platform::IniFile(userspath()).writeString(user, key, value));
    }
    QString get(const QString &user, const QString &key) const
    {
        return platform::IniFile(userspath()).readString(user, key, "<none>");
    }
    // Values are stored as given, so a caller setting TRUSTEDPASS has to encipher it first, while
    // switches such as AUTOCREATEONLOGIN go in plain.
    void config(const QString &key, const QString &value)
    {
        ASSERT_TRUE(platform::IniFile(files + "Labconfig.data").writeString("DATA", key, value));
    }
    // The token a partner computes with the laboratory's trusted password, written out here.
    QString hashtoken(const QString &customer, const QDateTime &when) const
    {
        // For anna at the fixture's time the text is "anna" + "260307" + "10", that is
        // "anna26030710". Minutes are not part of it, so all tokens made within one hour are
        // equal.
        const QByteArray text = (customer + when.toString("yyMMdd") + when.toString("HH")).toUtf8();
        return QString::fromLatin1(
            QMessageAuthenticationCode::hash(text, trustedpass.toUtf8(), QCryptographicHash::Sha256).toHex());
    }
    // The old unkeyed token: anyone who knows the account name can make it.
    static QString unkeyedtoken(const QString &customer, const QDateTime &when)
    {
        // The text is the same as for the keyed token, so the two kinds differ only in the missing
        // key and the hash used.
        return TQVLHash::MD5(customer + when.toString("yyMMdd") + when.toString("HH"));
    }

    // No secret, in any of its stored forms, reaches the log.
    void checknosecretlogged() const
    {
        // Only the secrets listed here are looked for, so a new test that logs in with another
        // password has to add it to be covered.
        for (const QString secret :
             {"Secret1", "Plain9", "Closed5", "Modern3", "Wrong!", "Tok3n", "NewPass1"}) {
            // Hashed() gives the forms derived from the plain value set before it, so one list of
            // plain secrets is enough to look for their digests too.
            TQVLHash forms;
            forms.setPlainValue(secret);
            // Letter case is ignored because hex digits mean the same in upper and lower case.
            for (const QString &line : loglist)
                for (const QString &form : forms.Hashed())
                    EXPECT_FALSE(line.contains(form, Qt::CaseInsensitive)) << line.toStdString();
        }
        // The trusted password is looked for in its plain form only, also without regard to letter
        // case.
        for (const QString &line : loglist)
            EXPECT_FALSE(line.contains(trustedpass, Qt::CaseInsensitive)) << line.toStdString();
    }
};

// All cases run in order on one Users.data, so a case can see what an earlier one changed.
// "byTicket" as the stored password marks an account that logs in by its token, and typing that
// word is refused whether or not the token still lives.
TEST_F(UserLogins, DesktopLoginTable)
{
    // Accounts that log in by their login token.
    set("tina", "Password", encrypttohex("byTicket"));
    set("tina", "Token", "Tok3n");
    set("tina", "TokenExpiry", "2026-03-07 12:00:00");
    set("toby", "StraightPassword", "byTicket");
    set("toby", "Token", "Tok3n");
    set("toby", "TokenExpiry", "2026-03-07 10:00:00");
    set("wren", "Password", encrypttohex("Kürbis7"));
    struct logincase {
        QString user;
        QString password;
        bool accepted;
    };
    // With the clock at 10:11:12, tina's token lives until 12:00 and toby's ended at 10:00. The
    // first toby case clears his token, so the second one checks that "byTicket" is still refused
    // when no token is left.
    const logincase cases[] = {
        {"anna", "Secret1", true},
        {"ANNA", "Secret1", true},  // account names ignore letter case
        {"anna", "sECRET1", false}, // passwords do not
        // A stored form typed in is not the password.
        {"anna", TQVLHash::MD5("Secret1"), false},
        {"anna", TQVLHash::SHA1("Secret1").toLower(), false},
        {"anna", TQVLHash::SHA2("Secret1"), false},
        {"anna", encrypttohex("Secret1"), false},
        {"anna", "Wrong!", false},
        {"anna", "Secret", false},
        {"anna", "", false},
        {"bob", "Plain9", true}, // no Password: the straight password
        {"bob", "plain9", false},
        {"carl", "Closed5", true}, // the desktop login does not look at Active
        {"nobody", "Wrong!", false},
        {"", "Secret1", false},
        {"tina", "Tok3n", true},
        {"tina", "TOK3N", false},
        {"tina", "byTicket", false},
        {"toby", "Tok3n", false}, // expired
        {"toby", "byTicket", false},
        {"guest", "pelvo", false}, // no account is built in
        {"wren", "Kürbis7", true},
        {"wren", "K?rbis7", false},
        {"wren", "Körbis7", false},
    };
    // EXPECT does not stop the loop, so one run shows all failing cases, and the trace names the
    // user and password of each.
    for (const logincase &c : cases) {
        SCOPED_TRACE((c.user + " / " + c.password).toStdString());
        EXPECT_EQ(users.CorrectUser(c.user, c.password), c.accepted);
    }
    // The first field is taken from the line itself, so its content is not checked here; what is
    // checked is that the address and the session id follow it, each closed by a bar.
    EXPECT_TRUE(loglist.last().startsWith(loglist.last().section('|', 0, 0) + "|127.0.0.1|S42|"));
    // Logging in does not use a token up: tina's is still there after an accepted login, while
    // toby's expired one was emptied and its expiry set to "0".
    EXPECT_EQ(get("tina", "Token"), "Tok3n");
    EXPECT_EQ(get("toby", "Token"), "");
    EXPECT_EQ(get("toby", "TokenExpiry"), "0");
}

// The stored count goes from 4 to 5 on the accepted login, and LastLogin is the clock's time as
// yyMMddHHmmss. The refused login afterwards must leave the count at 5.
TEST_F(UserLogins, ALoginCountsAndKeepsTheUsersSettings)
{
    ASSERT_TRUE(users.CorrectUser("anna", "Secret1"));
    EXPECT_EQ(get("anna", "Logins"), "5");
    EXPECT_EQ(get("anna", "LastLogin"), "260307101112");
    // Settings() holds the account's entries as key=value lines, so a caller can use them without
    // reading the file again.
    EXPECT_TRUE(users.Settings().contains("Name=Anna Practice"));
    EXPECT_TRUE(loglist.last().endsWith("|Matched password!"));

    ASSERT_FALSE(users.CorrectUser("anna", "Wrong!"));
    EXPECT_EQ(get("anna", "Logins"), "5");
}

TEST_F(UserLogins, AGuestIsAnOrdinaryAccount)
{
    // The web login takes the password as a variable because it can replace its content, as the
    // hash logins further down show.
    QString password = "pelvo";
    EXPECT_FALSE(users.CorrectWebUser("guest", password, QString()));
    set("guest", "Name", "Guest");
    set("guest", "Password", encrypttohex("Visit2"));
    EXPECT_TRUE(users.CorrectUser("guest", "Visit2"));
    EXPECT_FALSE(users.CorrectUser("guest", "pelvo"));

    // With the file gone, even accounts that were accepted a moment before are refused, so no
    // login is answered from an earlier read. The last refusal also has to log the missing file.
    QFile::remove(userspath());
    EXPECT_FALSE(users.CorrectUser("guest", "pelvo"));
    EXPECT_FALSE(users.CorrectUser("guest", "Visit2"));
    EXPECT_FALSE(users.CorrectUser("anna", "Secret1"));
    EXPECT_TRUE(loglist.last().contains("|Missing Users file:"));
}

TEST_F(UserLogins, DesktopLoginSwitchesToTheUsersLanguage)
{
    set("anna", "Lang", "FR");
    std::unique_ptr<langmessdefn> table = std::make_unique<langmessdefn>();
    table->init(nullptr, files, "Shared", QString(), false);
    // The login gets the address of the owning pointer and may therefore replace the table it
    // holds. That is why the test reads through table again afterwards and first asserts that it
    // is not null. The pointer must outlive each login made through users.
    users.fUserLangMess = &table;
    ASSERT_TRUE(users.CorrectUser("anna", "Secret1"));
    EXPECT_EQ(users.fUserLang, "FR");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->alangcode, "FR");
    // No lang_files folder exists in this test, so the language code and the folder name change
    // even when there is no French file to read.
    EXPECT_EQ(table->langrec->langfoldername, QDir(files + "lang_files").path());
}

TEST_F(UserLogins, TheEnginesLoginKeepsTheSettingsAndSwitchesItsTexts)
{
    QDir().mkpath(files + "lang_files");
    QFile fr(files + "lang_files/FR_Shared.lang");
    ASSERT_TRUE(fr.open(QIODevice::WriteOnly));
    // The first three bytes are the UTF-8 byte order mark, which has to be skipped or the first
    // key would not be found. The key is stored with the prefix "message_", while getmess is asked
    // for "None" alone.
    fr.write("\xEF\xBB\xBFmessage_None=Aucun\r\n");
    fr.close();
    set("anna", "Lang", "FR");

    // The engine writes to its own log list, QVLLoglist, and not to the fixture's.
    tQVLDatadefn engine(files);
    EXPECT_EQ(engine.getmess("None"), "None");
    // The refused login comes first to show that UserDetails stays empty until a login has been
    // accepted.
    EXPECT_FALSE(engine.CorrectUser("anna", "Wrong!"));
    EXPECT_TRUE(engine.UserDetails.isEmpty());
    ASSERT_TRUE(engine.CorrectUser("anna", "Secret1"));
    EXPECT_TRUE(engine.UserDetails.contains("Name=Anna Practice"));
    EXPECT_EQ(engine.Userlang, "FR");
    EXPECT_EQ(engine.getmess("None"), "Aucun");
    EXPECT_TRUE(engine.QVLLoglist.last().endsWith("|Matched password!"));
    loglist = engine.QVLLoglist; // checked for secrets with the rest
}

TEST_F(UserLogins, InitUserDataResetsTheUserPart)
{
    platform::FormatSettings formats;
    formats.shortDateFormat = "MM/dd/yyyy";
    // The guard is set before the engine is made and stays for the whole test, so inituserdata
    // finds these formats as the user's own and has to carry them into Localformatsettings.
    platform::ScopedUserFormatSettings formatguard(formats);
    tQVLDatadefn engine(files);
    // This reference is read again after inituserdata, so the test relies on the session object
    // being reset in place and not exchanged for a new one.
    usersessiondefn &u = *engine.Usersessiondata;
    u.UserName = "Anna";
    u.UserAddress3 = "Street";
    u.UserEmail = "a@example.invalid";
    u.GuestUser = u.Adminuser = u.ViewUser = true;
    u.Userlangcode = "FR";
    engine.inituserdata();
    EXPECT_TRUE(u.UserName.isEmpty() && u.UserAddress3.isEmpty() && u.UserEmail.isEmpty());
    EXPECT_FALSE(u.GuestUser || u.Adminuser || u.ViewUser);
    EXPECT_TRUE(u.Userlangcode.isEmpty());
    // The id is "__TMP" followed by the clock's time as yyMMddHHmmss, so two calls within the same
    // second give the same time part.
    EXPECT_EQ(u.UniqueWorkfileid, "__TMP260307101112");
    EXPECT_EQ(u.Localformatsettings.shortDateFormat, "MM/dd/yyyy");
}

// Password may hold plain text, the enciphered form or one of several digests, and the login has
// to tell them apart from the value alone. Length is not enough: hal's sixteen characters encipher
// to 32 hex digits, as long as an MD5, and ida's "4711" consists of hex digits but is plain text.
TEST_F(UserLogins, WebLoginTable)
{
    set("erin", "Password", "Plain9");
    set("ida", "Password", "4711");
    set("finn", "Password", TQVLHash::MD5("Grün4")); // MD5 hashes every non-ASCII letter as "?"
    set("gus", "Password", TQVLHash::SHA1("Ready8").toLower());
    set("hal", "Password", encrypttohex("SixteenCharsLong")); // enciphered: 32 hex digits, like an MD5
    struct webcase {
        QString user;
        QString password;
        bool accepted;
    };
    // The table also holds hash tokens, whose hex digits count in either letter case. The stored
    // values are read with get() while the table is built, before the first login runs.
    const webcase cases[] = {
        {"anna", "Secret1", true},
        // The stored enciphered form keeps the secret's letter case; a plain stored one does not.
        {"anna", "SECRET1", false},
        {"erin", "Plain9", true},
        {"ida", "4711", true}, // a plain password of digits is still plain
        {"erin", "PLAIN9", false},
        {"erin", TQVLHash::MD5("Plain9"), false},
        // A stored form read from the file is not the password.
        {"anna", get("anna", "Password"), false},
        {"dora", get("dora", "Password"), false},
        {"finn", get("finn", "Password"), false},
        // Such a digest stands for "Gr?n4" only: no letter outside 7-bit ASCII matches it.
        {"finn", "Grün4", false},
        {"finn", "Grön4", false},
        {"finn", "Gr?n4", true},
        {"finn", "Grxn4", false},
        {"gus", "Ready8", true},
        {"gus", "READY8", false},
        {"hal", "SixteenCharsLong", true},
        {"hal", "sixteencharslong", false},
        {"anna", "Wrong!", false},
        {"dora", "Modern3", true},  // stored as the SHA-512/256 form
        {"dora", "modern3", false}, // that form keeps the letter case of the secret
        {"carl", "Closed5", false}, // inactive
        {" anna", "Secret1", false},
        {"anna ", "Secret1", false},
        {"", "Secret1", false},
        {"GUEST", "pelvo", false},
        {"anna", hashtoken("anna", clock.now()), true},
        {"anna", hashtoken("anna", clock.now()).toUpper(), true},
        {"anna", hashtoken("bob", clock.now()), false},
        // Made from the account name, date and hour without the laboratory's secret.
        {"anna", unkeyedtoken("anna", clock.now()), false},
    };
    for (const webcase &c : cases) {
        SCOPED_TRACE((c.user + " / " + c.password).toStdString());
        // A copy is needed because the table is const and the login may write the account's own
        // password into its argument.
        QString password = c.password;
        EXPECT_EQ(users.CorrectWebUser(c.user, password, QString()), c.accepted);
    }
}

// The check tries the hour before, the current hour and the hour after, all with today's date. A
// token for hour 09 is therefore accepted from 8:00:00, where 09 is the hour after, until
// 10:59:59, where it is the hour before.
TEST_F(UserLogins, AHashTokenCountsForTheHourBeforeAndAfter)
{
    const QDateTime made(QDate(2026, 3, 7), QTime(9, 59));
    const QString token = hashtoken("anna", made);
    struct hourcase {
        QDateTime at;
        bool accepted;
    };
    const hourcase cases[] = {
        {made, true},
        {QDateTime(QDate(2026, 3, 7), QTime(8, 0)), true},
        {QDateTime(QDate(2026, 3, 7), QTime(10, 59, 59)), true},
        {QDateTime(QDate(2026, 3, 7), QTime(11, 0)), false},
        {QDateTime(QDate(2026, 3, 7), QTime(7, 59)), false},
        {QDateTime(QDate(2026, 3, 8), QTime(9, 59)), false}, // never on another day
    };
    for (const hourcase &c : cases) {
        SCOPED_TRACE(c.at.toString().toStdString());
        clock.setNow(c.at);
        // Each round starts from a fresh copy, since an accepted token is overwritten with the
        // trusted password while a refused one is left as it was.
        QString hash = token;
        EXPECT_EQ(users.CheckHash("anna", hash, false), c.accepted);
        EXPECT_EQ(hash, c.accepted ? trustedpass : token);
    }

    // Midnight and the last hour of the day give "-1" and "24" for the hours beside them.
    clock.setNow(QDateTime(QDate(2026, 3, 7), QTime(0, 30)));
    // At 0:30 the hour before is counted as 0 - 1 and written "-1" beside today's date, so the
    // text is "anna260307-1" and not yesterday's date with hour 23. A token made late in the
    // evening thus ends at midnight.
    QString early = hashtokenform(trustedpass, "anna260307-1");
    EXPECT_TRUE(users.CheckHash("anna", early, false));
    clock.setNow(QDateTime(QDate(2026, 3, 7), QTime(23, 30)));
    // At 23:30 the hour after is 23 + 1, written "24" with the same date, not hour 00 of the next
    // day.
    QString late = hashtokenform(trustedpass, "anna26030724");
    EXPECT_TRUE(users.CheckHash("anna", late, false));
}

TEST_F(UserLogins, AHashTokenNeedsTheTrustedPassword)
{
    const QString token = hashtoken("anna", clock.now());
    QString hash = token;
    // An empty setting counts as no trusted password, so a token made with the right key is
    // refused, just as it is below when the configuration file is missing altogether.
    config("TRUSTEDPASS", "");
    EXPECT_FALSE(users.CheckHash("anna", hash, false));
    QFile::remove(files + "Labconfig.data");
    EXPECT_FALSE(users.CheckHash("anna", hash, false));
    // Trusted by the caller, a token has no secret to be keyed with.
    EXPECT_FALSE(users.CheckHash("anna", hash, true));
    // With the configuration file gone, the switch for unkeyed tokens is absent too, and absent
    // means off, even for a caller that passes true.
    QString unkeyed = unkeyedtoken("anna", clock.now());
    EXPECT_FALSE(users.CheckHash("anna", unkeyed, true));
}

TEST_F(UserLogins, TheUnkeyedTokenCountsOnlyBehindTheLaboratorysSwitch)
{
    struct switchcase {
        QString value;
        bool accepted;
    };
    // Only the exact value "1" turns the switch on; "yes" does not.
    const switchcase cases[] = {{"", false}, {"0", false}, {"yes", false}, {"1", true}};
    for (const switchcase &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        config(unkeyedhashtokenkey, c.value);
        QString hash = unkeyedtoken("anna", clock.now());
        EXPECT_EQ(users.CheckHash("anna", hash, false), c.accepted);
        // A new token is made for each call because an accepted one is replaced by CheckHash.
        // Passing true as the third argument does not get round the switch.
        QString forced = unkeyedtoken("anna", clock.now());
        EXPECT_EQ(users.CheckHash("anna", forced, true), c.accepted);
        QString keyed = hashtoken("anna", clock.now());
        EXPECT_TRUE(users.CheckHash("anna", keyed, false)); // the keyed token always counts
    }
}

// The token for "newshop" is correctly keyed, so what refuses it is the lack of an account. This
// holds with fUpdatePass on and off, and no section may appear in Users.data either time.
TEST_F(UserLogins, AHashLoginNeverMakesAnAccount)
{
    QString password = hashtoken("newshop", clock.now());
    EXPECT_FALSE(users.CorrectWebUser("newshop", password, "North"));
    EXPECT_FALSE(platform::IniFile(userspath()).sectionExists("newshop"));
    users.fUpdatePass = false;
    password = hashtoken("newshop", clock.now());
    EXPECT_FALSE(users.CorrectWebUser("newshop", password, "North"));
    EXPECT_FALSE(platform::IniFile(userspath()).sectionExists("newshop"));
    users.fUpdatePass = true;

    // An existing account hands back its own password.
    password = hashtoken("anna", clock.now());
    ASSERT_TRUE(users.CorrectWebUser("anna", password, "North"));
    // CheckHash puts the trusted password in place of the token; with fUpdatePass on, the login
    // then replaces that with the password stored for the account. The caller ends up with
    // "Secret1", not "Trusted#77".
    EXPECT_EQ(password, "Secret1");
    EXPECT_EQ(get("anna", "Group"), "<none>");

    // Without UpdatePass the account's password must be the trusted one.
    users.fUpdatePass = false;
    // Now "Trusted#77" itself is compared with anna's "Secret1", which differs, so the same kind
    // of token is refused.
    password = hashtoken("anna", clock.now());
    EXPECT_FALSE(users.CorrectWebUser("anna", password, QString()));
}

TEST_F(UserLogins, ALiveLoginTokenStandsInForThePassword)
{
    set("anna", "Token", "Tok3n");
    set("anna", "TokenExpiry", "2026-03-07 12:00:00");
    struct tokencase {
        QString password;
        bool accepted;
    };
    // While the token lives it takes the place of the password, also as its MD5, and the account's
    // real password is refused. Letter case counts for the plain token.
    const tokencase cases[] = {
        {"Tok3n", true},    {"tok3n", false}, {TQVLHash::MD5("Tok3n"), true},
        {"Secret1", false}, // the token, not the password, while it lives
        {"Wrong!", false},
    };
    for (const tokencase &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        QString password = c.password;
        EXPECT_EQ(users.CorrectWebUser("anna", password, QString()), c.accepted);
    }
    // The accepted logins have not consumed the token; it stays valid until its expiry.
    EXPECT_EQ(get("anna", "Token"), "Tok3n");
}

// The expiry is one second before the clock's time. The refused login itself clears the token,
// which is what lets the normal password work on the next call.
TEST_F(UserLogins, AnExpiredTokenIsClearedAndThePasswordCountsAgain)
{
    set("anna", "Token", "Tok3n");
    set("anna", "TokenExpiry", "2026-03-07 10:11:11");
    QString password = "Tok3n";
    EXPECT_FALSE(users.CorrectWebUser("anna", password, QString()));
    EXPECT_EQ(get("anna", "Token"), "");
    EXPECT_EQ(get("anna", "TokenExpiry"), "0");
    password = "Secret1";
    EXPECT_TRUE(users.CorrectWebUser("anna", password, QString()));

    // An expiry that is no date counts as past.
    set("bob", "Token", "Tok3n");
    set("bob", "TokenExpiry", "someday");
    // An unreadable expiry is thus treated as past and the token cleared, so a damaged entry
    // cannot keep a token alive for good.
    password = "Tok3n";
    EXPECT_FALSE(users.CorrectWebUser("bob", password, QString()));
    EXPECT_EQ(get("bob", "Token"), "");
}

TEST_F(UserLogins, WebLoginWithoutAUsersFile)
{
    QFile::remove(userspath());
    QString password = "pelvo";
    EXPECT_FALSE(users.CorrectWebUser("guest", password, QString()));
    EXPECT_TRUE(loglist.last().contains("|Missing Users file:"));
}

TEST_F(UserLogins, CleanAutoAccountsRemovesAccountsNotSeenForTheDays)
{
    // Now is 7 March 2026 10:11:12; 30 days back is 5 February 10:11:12.
    set("anna", "LastLogin", "260205235959"); // that day counts as old
    set("bob", "LastLogin", "260206000000");
    set("carl", "LastLogin", "250101120000");
    set("dora", "LastLogin", "");
    set("eve", "Name", " Shop ADMIN ");
    set("eve", "LastLogin", "200101120000");
    set("fay", "LastLogin", "notadate");

    // Zero or negative days end the call with -1 before anything is touched, as the missing copy
    // Users.001 shows.
    EXPECT_EQ(users.CleanAutoAccounts(0), -1);
    EXPECT_EQ(users.CleanAutoAccounts(-3), -1);
    EXPECT_FALSE(QFile::exists(files + "Users.001"));

    // LastLogin is read as it is stored, whatever the user's date format.
    platform::FormatSettings formats;
    // The stored "260205235959" begins with the year. Read by the user's month-first format it
    // would give another date, so both this format and the default locale are set to values that
    // would mislead such a reading.
    formats.shortDateFormat = "MM/dd/yy";
    formats.dateSeparator = '/';
    platform::ScopedUserFormatSettings formatguard(formats);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The comparison goes by whole days: anna on 5 February is removed in spite of 23:59:59, bob
    // on the 6th stays. With carl that makes two. An empty or unreadable LastLogin keeps an
    // account, and eve stays because "admin" is found in her Name in any letter case.
    EXPECT_EQ(users.CleanAutoAccounts(30), 2);
    // The default locale belongs to the whole process and has to be set back. The check above is
    // an EXPECT and not an ASSERT, so this line is reached even when it fails.
    QLocale::setDefault(QLocale::c());
    const QStringList left = platform::IniFile(userspath()).readSections();
    EXPECT_EQ(left, QStringList({"bob", "dora", "eve", "fay"}));
    EXPECT_TRUE(QFile::exists(files + "Users.001"));
    // The copy holds every enciphered password: it is as private as the file.
    EXPECT_EQ(QFile::permissions(files + "Users.001"), QFile::permissions(userspath()));
    // Neither the group nor others may read Users.data after the clean-up has rewritten it.
    EXPECT_EQ(QFile::permissions(userspath()) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_TRUE(loglist.last().endsWith("|Removed 2 accounts which were older than 30 days."));
    // A run that finds nothing to remove returns -1 and not 0, the same as for days that are out
    // of range.
    EXPECT_EQ(users.CleanAutoAccounts(30), -1);
}

TEST_F(UserLogins, CleanOnlyAutoAccountsLeavesOrdinaryAccounts)
{
    set("anna", "LastLogin", "250101120000");
    set("bob", "LastLogin", "250101120000");
    set("bob", "AutoAccount", "010125");
    set("eve", "Name", "Autoadmin");
    set("eve", "LastLogin", "250101120000");
    set("eve", "AutoAccount", "010125");
    set("fay", "AutoAccount", "010125");
    // An account goes only if it has an AutoAccount entry and an old LastLogin. The limit of 62
    // days lies at 4 January 2026: anna is old but has no AutoAccount, fay has no LastLogin, eve's
    // Name contains "admin", so just bob is removed.
    EXPECT_EQ(users.CleanOnlyAutoAccounts(62), 1);
    EXPECT_EQ(platform::IniFile(userspath()).readSections(),
              QStringList({"anna", "carl", "dora", "eve", "fay"}));
    EXPECT_TRUE(loglist.last().endsWith("|Removed 1 auto accounts which were older than 62 days."));
}

TEST_F(UserLogins, HashLoginsNowAndThenCleanUpWithTheLabsDays)
{
    config("AUTODAYS", "30");
    set("carl", "LastLogin", "250101120000");
    // Giving 1 when asked for a range of 30 makes this hash login start the clean-up, and AUTODAYS
    // supplies the number of days.
    platform::setRandomSource([](int range) { return range == 30 ? 1 : 0; });
    QString hash = hashtoken("anna", clock.now());
    ASSERT_TRUE(users.CheckHash("anna", hash, false));
    // Carl has no AutoAccount entry, so this is the clean-up of all old accounts and not the one
    // limited to automatic ones.
    EXPECT_EQ(get("carl", "Name"), "<none>");
}

TEST_F(UserLogins, CheckNoListMakesAnAccountFromTheTemplate)
{
    set("Template", "Name", "Web");
    set("Template", "Group", "Retail");
    set("Template", "StraightPassword", "Plain9");
    set("Template", "Token", "Tok3n");
    set("Template", "Logins", "99");
    config("AUTOCREATEONLOGIN", "1");
    config("TEMPLATE_ACCOUNT", "Template");

    EXPECT_TRUE(users.CheckNoList("shop7", "NewPass1"));
    // The new Name is the template's Name, an underscore and the account name: "Web" and "shop7"
    // give "Web_shop7".
    EXPECT_EQ(get("shop7", "Name"), "Web_shop7");
    EXPECT_EQ(get("shop7", "Group"), "Retail");
    EXPECT_EQ(decryptfromhex(get("shop7", "Password")), "NewPass1");
    EXPECT_EQ(get("shop7", "Logins"), "");
    // AutoAccount holds the day of creation as ddMMyy, unlike LastLogin, which begins with the
    // year. The template's count of 99 was emptied above, not copied.
    EXPECT_EQ(get("shop7", "AutoAccount"), "070326");
    // The template's own secrets stay with it.
    EXPECT_EQ(get("shop7", "StraightPassword"), "<none>");
    EXPECT_EQ(get("shop7", "Token"), "<none>");

    // The new account has to work in a normal web login with the password it was made with.
    QString password = "NewPass1";
    EXPECT_TRUE(users.CorrectWebUser("shop7", password, QString()));

    // An account that exists is left alone; administrators are never made.
    EXPECT_TRUE(users.CheckNoList("anna", "NewPass1"));
    EXPECT_EQ(decryptfromhex(get("anna", "Password")), "Secret1");
    EXPECT_FALSE(users.CheckNoList("ADMIN", "NewPass1"));
    EXPECT_FALSE(users.CheckNoList(reservedadminname, "NewPass1"));
    EXPECT_EQ(get("ADMIN", "Name"), "<none>");

    // Any value such as "no" leaves the creation of accounts off, even with a template configured.
    config("AUTOCREATEONLOGIN", "no");
    EXPECT_FALSE(users.CheckNoList("shop8", "NewPass1"));
    EXPECT_EQ(get("shop8", "Name"), "<none>");
}

TEST_F(UserLogins, NamesThatGiveRightsAreNeverMadeOrRemovedOnTheFly)
{
    set("Template", "Name", "Web");
    config("AUTOCREATEONLOGIN", "1");
    config("TEMPLATE_ACCOUNT", "Template");
    // The parts that give rights are found anywhere in the account name and in any letter case,
    // for example "admin" within "administrator" and "_view_" within "shop_view_2".
    for (const QString name :
         {"xAdmin", "ADMINshop", "shop_View_", "shop_view_2", "Maint.7", "administrator"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(users.CheckNoList(name, "NewPass1"));
        EXPECT_FALSE(platform::IniFile(userspath()).sectionExists(name));
    }
    // A template whose name gives rights makes no account either.
    set("Template", "Name", "Admin");
    // The call returns true although no account was made, so a caller cannot take the result as
    // proof that the account exists.
    EXPECT_TRUE(users.CheckNoList("shop9", "NewPass1"));
    EXPECT_FALSE(platform::IniFile(userspath()).sectionExists("shop9"));
    // An account without a Name is still an account: its password stays.
    set("Template", "Name", "Web");
    set("nameless", "Password", encrypttohex("Keep4"));
    EXPECT_TRUE(users.CheckNoList("nameless", "NewPass1"));
    EXPECT_EQ(decryptfromhex(get("nameless", "Password")), "Keep4");
    EXPECT_EQ(get("nameless", "Name"), "<none>");

    // The clean-up keeps every account whose name gives rights.
    for (const QString name : {"Shop_View_", "Maint. North", "Head admin", "Plain"}) {
        // The section name is the Name without its spaces, so "Maint. North" is kept in section
        // "Maint.North".
        const QString section = QString(name).remove(' ');
        set(section, "Name", name);
        set(section, "LastLogin", "200101120000");
        set(section, "AutoAccount", "010120");
    }
    set("Admin", "LastLogin", "200101120000");
    set("Admin", "AutoAccount", "010120");
    // Of the accounts with an old LastLogin and an AutoAccount entry only "Plain" may go. "Admin"
    // has no Name here and is kept because its section name counts as well.
    EXPECT_EQ(users.CleanOnlyAutoAccounts(30), 1);
    EXPECT_EQ(get("Plain", "Name"), "<none>");
    for (const QString section : {"Shop_View_", "Maint.North", "Headadmin", "Admin"})
        EXPECT_TRUE(platform::IniFile(userspath()).sectionExists(section)) << section.toStdString();
}

TEST_F(UserLogins, CheckNoListCleansOldAutoAccounts)
{
    set("bob", "AutoAccount", "010125");
    set("bob", "LastLogin", "250101120000");
    // The result is false because automatic creation is not switched on, yet the clean-up has run.
    // AUTODAYS is not set either, so the number of days comes from a default.
    EXPECT_FALSE(users.CheckNoList("shop7", "NewPass1"));
    EXPECT_EQ(get("bob", "Name"), "<none>");
}

// A process of its own that works on Users.data while others do. "<files folder>|make|<prefix>|<count>"
// makes that many accounts from the template; "<files folder>|login|<stop file>" logs anna in until the
// stop file exists and prints how many times it did; "<files folder>|logins|<count>" says "ready", waits
// for a line on its input and logs anna in that many times.
int accountworker(const QString &argument)
{
    // The bar separates the fields, so the folder must not contain one. value() gives an empty
    // string for a field that is not there.
    const QStringList parts = argument.split('|');
    QStringList log;
    TQVLUserObj users(log);
    users.fFilesFolder = parts.value(0);
    if (parts.value(1) == "make") {
        // For "make|m0_|120" the accounts are m0_0 to m0_119. The results are not looked at here,
        // because the parent counts the sections afterwards.
        for (int i = 0; i < parts.value(3).toInt(); ++i) {
            users.CheckNoList(parts.value(2) + QString::number(i), "NewPass1");
            log.clear();
        }
        return 0;
    }
    if (parts.value(1) == "logins") {
        std::printf("ready\n");
        // Output to a pipe is buffered, so without the flush "ready" would stay in this process
        // while the parent waits for it and this process waits for the parent.
        std::fflush(stdout);
        char go[8];
        // fgets blocks until the parent's line arrives and returns null if the input is closed
        // first, which ends the worker with an error code.
        if (!std::fgets(go, sizeof go, stdin))
            return 1;
        for (int i = 0; i < parts.value(2).toInt(); ++i) {
            // Set anew for each login because CorrectWebUser may change its argument.
            QString password = "Secret1";
            if (!users.CorrectWebUser("anna", password, QString()))
                return 1;
            log.clear();
        }
        return 0;
    }
    int logins = 0;
    // The stop file is looked for between logins only, so a login that has begun is finished and
    // counted before the number is printed.
    while (!QFile::exists(parts.value(2))) {
        QString password = "Secret1";
        if (!users.CorrectWebUser("anna", password, QString()))
            return 1;
        log.clear();
        ++logins;
    }
    // The parent turns the whole output into a number, so nothing else may be printed in this
    // mode.
    std::printf("%d\n", logins);
    return 0;
}

// The variable exists so that its initialiser runs before main and makes the worker known. The
// name has to be the one the tests pass to startChild.
const bool workerregistered = testsupport::registerChild("accountworker", accountworker);

TEST_F(UserLogins, ThreeProcessesMakingAccountsAndLoggingInLoseNone)
{
    set("Template", "Name", "Web");
    config("AUTOCREATEONLOGIN", "1");
    config("TEMPLATE_ACCOUNT", "Template");
    const QString folder = dir.path() + "/prog/files";
    const QString stop = dir.path() + "/stop";
    constexpr int each = 120;

    QProcess login;
    // The worker's errors go to the test's own error output, which leaves its standard output
    // holding just the count.
    login.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testsupport::startChild(login, "accountworker", folder + "|login|" + stop);
    ASSERT_TRUE(login.waitForStarted(10000));
    // The makers start once the logins run.
    for (int i = 0; i < 200 && get("anna", "Logins") == "4"; ++i)
        login.waitForFinished(50);
    // The loop above waits up to 200 times 50 ms, about ten seconds. A count still at 4 would mean
    // that the makers ran without logins beside them and the test proved nothing.
    ASSERT_NE(get("anna", "Logins"), "4") << "the logins did not start";
    QProcess makers[2];
    // Both makers are started before either is waited for, so all three processes write to the
    // file during the same time. The prefixes m0_ and m1_ keep their accounts apart.
    for (int m = 0; m < 2; ++m) {
        makers[m].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        testsupport::startChild(makers[m], "accountworker",
                                folder + "|make|" + QString("m%1_").arg(m) + "|" + QString::number(each));
    }
    for (QProcess &maker : makers) {
        ASSERT_TRUE(maker.waitForFinished(300000));
        EXPECT_EQ(maker.exitCode(), 0);
    }
    // Opening the file for writing creates it, and its mere existence tells the login process to
    // stop.
    QFile(stop).open(QIODevice::WriteOnly);
    ASSERT_TRUE(login.waitForFinished(60000));
    ASSERT_EQ(login.exitCode(), 0);
    const int logins = login.readAllStandardOutput().trimmed().toInt();

    const platform::IniFile made(userspath());
    int missing = 0;
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < each; ++i)
            missing += made.sectionExists(QString("m%1_%2").arg(m).arg(i)) ? 0 : 1;
    EXPECT_EQ(missing, 0);
    // Every login counted, none undone by a maker's save.
    EXPECT_GT(logins, 0);
    // The file has to show the starting 4 plus every login the worker reported; a lower count
    // would mean that one process saved over another's change.
    EXPECT_EQ(made.readInteger("anna", "Logins", 0), 4 + logins);
}

// Two processes log one account in at the same moment: each login reads and writes the count under the
// file's lock, so none is lost.
TEST_F(UserLogins, TwoProcessesLoggingOneAccountInCountEveryLogin)
{
    const QString folder = dir.path() + "/prog/files";
    constexpr int each = 300;
    QProcess logins[2];
    for (QProcess &login : logins) {
        login.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        testsupport::startChild(login, "accountworker", folder + "|logins|" + QString::number(each));
    }
    // Both are ready before either starts, so their logins overlap.
    for (QProcess &login : logins) {
        // Loops until a whole line is there, since a single read may deliver just part of "ready".
        while (!login.canReadLine())
            ASSERT_TRUE(login.waitForReadyRead(60000)) << "a login process did not start";
        ASSERT_EQ(login.readLine().trimmed(), QByteArray("ready"));
    }
    for (QProcess &login : logins) {
        login.write("go\n");
        ASSERT_TRUE(login.waitForBytesWritten(10000));
    }
    for (QProcess &login : logins) {
        ASSERT_TRUE(login.waitForFinished(300000));
        // Checked as well as the exit code, because after a crash the exit code is not valid.
        EXPECT_EQ(login.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(login.exitCode(), 0);
    }
    // With 300 logins from each of the two processes the count has to be exactly 4 + 600 = 604.
    EXPECT_EQ(platform::IniFile(userspath()).readInteger("anna", "Logins", 0), 4 + 2 * each);
}

// Adds the two files of the white list to the accounts of UserLogins: External.data with the
// account details and External.hash with the names that are listed.
class WhiteList : public UserLogins
{
protected:
    void SetUp() override
    {
        // Has to come first, as it creates the folder the external files are written to.
        UserLogins::SetUp();
        platform::IniFile external(files + "External.data");
        external.writeString("ext1", "Name", "Outside One");
        external.writeString("ext1", "Password", encrypttohex("NewPass1"));
        // The names are separated by colons and cover four cases: the account itself, one that can
        // be made, one that exists already, and "ghost", which has no section in External.data.
        external.writeString("ext1", "ShipTo", "ext1:ext2:anna:ghost");
        external.writeString("ext1", "Logins", "12");
        external.writeString("ext2", "Name", "Outside Two");
        external.writeString("anna", "Name", "Not Anna");
        writehash({"ext1=1", "carl=1"});
    }
    // The file is truncated on each call, so the given lines are the whole list; to take a user
    // off, write the list again without that name.
    void writehash(const QStringList &lines)
    {
        QFile f(files + "External.hash");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join("\r\n").toLatin1());
    }
};

TEST_F(WhiteList, AListedUserGetsAnAccountWithItsShipToAccounts)
{
    // The account ext1 is copied from External.data with its count of 12 emptied, Active set to
    // "1" and the day noted in AutoAccount. Then the ShipTo names follow: ext2 is made although it
    // is not listed itself, and ghost is passed over.
    users.CheckWhiteList("ext1", QString());
    EXPECT_EQ(get("ext1", "Name"), "Outside One");
    EXPECT_EQ(get("ext1", "Logins"), "");
    EXPECT_EQ(get("ext1", "Active"), "1");
    EXPECT_EQ(get("ext1", "AutoAccount"), "070326");
    EXPECT_EQ(get("ext2", "Name"), "Outside Two");
    EXPECT_EQ(get("ext2", "AutoAccount"), "070326");
    EXPECT_EQ(get("anna", "Name"), "Anna Practice"); // an account that exists is not overwritten
    EXPECT_EQ(get("ghost", "Name"), "<none>");
    QString password = "NewPass1";
    EXPECT_TRUE(users.CorrectWebUser("ext1", password, QString()));

    users.CheckWhiteList("ext9", QString()); // not listed: nothing made
    EXPECT_EQ(get("ext9", "Name"), "<none>");
}

TEST_F(WhiteList, ListingEnablesAndUnlistingDisables)
{
    // The list decides in both directions: carl starts with Active "0" and is switched on, while
    // anna, who has no Active entry and is not listed, gets "0".
    users.CheckWhiteList("carl", QString());
    EXPECT_EQ(get("carl", "Active"), "1");
    users.CheckWhiteList("anna", QString());
    EXPECT_EQ(get("anna", "Active"), "0");

    writehash({"ext1=1"});
    users.CheckWhiteList("carl", QString());
    EXPECT_EQ(get("carl", "Active"), "0");

    // Administrators and guests are left as they are.
    set("eve", "Name", "Shop Admin");
    // Eve is not listed, but her Name contains "Admin", so not even an Active entry is written.
    users.CheckWhiteList("eve", QString());
    EXPECT_EQ(get("eve", "Active"), "<none>");
}

TEST_F(WhiteList, AnExternalNameThatGivesRightsMakesNoAccount)
{
    platform::IniFile external(files + "External.data");
    external.writeString("ext3", "Name", "Outside Admin");
    external.writeString("ext3", "ShipTo", "ext4");
    external.writeString("ext1", "ShipTo", "ext5");
    external.writeString("ext4", "Name", "Four");
    external.writeString("ext5", "Name", "Five_View_");
    external.writeString("xAdmin", "Name", "Plain");
    // All three are listed, so only the names can hold an account back. Ext3 is refused for its
    // Name and takes its ShipTo account ext4 with it, and xAdmin is refused for its section name
    // although its Name is "Plain". Ext1 is made, but its ShipTo account ext5 is not, because of
    // "_View_".
    writehash({"ext1=1", "ext3=1", "xAdmin=1"});
    users.CheckWhiteList("ext3", QString());
    users.CheckWhiteList("xAdmin", QString());
    users.CheckWhiteList("ext1", QString());
    const platform::IniFile made(userspath());
    EXPECT_FALSE(made.sectionExists("ext3"));
    EXPECT_FALSE(made.sectionExists("ext4"));
    EXPECT_FALSE(made.sectionExists("xAdmin"));
    EXPECT_TRUE(made.sectionExists("ext1"));
    EXPECT_FALSE(made.sectionExists("ext5"));
}

TEST_F(WhiteList, NothingHappensWithoutAllThreeFiles)
{
    // Without the list nobody may be treated as unlisted. Otherwise anna would get Active "0"
    // here, and a lost file would shut out the ordinary accounts.
    QFile::remove(files + "External.hash");
    users.CheckWhiteList("ext1", QString());
    users.CheckWhiteList("anna", QString());
    EXPECT_EQ(get("ext1", "Name"), "<none>");
    EXPECT_EQ(get("anna", "Active"), "<none>");
}

} // namespace
