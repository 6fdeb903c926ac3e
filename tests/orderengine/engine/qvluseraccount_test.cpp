// The logged-in user's account read from Users.data: settings as a table of cases, sub-user lists,
// the user's folders in the product data store (and their following a change of user), and
// per-user preferences written and read back.

#include "orderengine/engine/qvldatadefn.h"

#include "foundation/cipher.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcsi.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/inifile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{

using keys = std::vector<std::pair<QString, QString>>;

// The store gets its files folder before a login, since the login derives the user's folders from
// it. Accounts are sections of one Users.data file, which a test fills with write before it calls
// login.
class UserAccount : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The word "folder" in this path matters: the shared folder is cut from it, up to
    // "labfolder7".
    QString files = dir.path() + "/labfolder7/files/";
    std::unique_ptr<tQVLDatadefn> engine;
    // A login writes the edge values of the session into the global defstdedge, so the array is
    // copied before a test starts and put back in TearDown. Without that, one test's values would
    // reach the next.
    std::array<int, 9> savededges = defstdedge;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(files));
        engine = std::make_unique<tQVLDatadefn>(files);
        // The engine does not make its product data store yet; the test gives it one.
        engine->dataobj = std::make_shared<tdataobj>();
        engine->dataobj->filesfolder = files;
    }
    void TearDown() override { defstdedge = savededges; }

    // Looks the session up on each call, because the table test replaces the object; a reference
    // kept across cases would dangle.
    usersessiondefn &session() { return *engine->Usersessiondata; }
    QString userspath() const { return files + "Users.data"; }
    // Adds to what the file already holds, so several calls build up several accounts. A failed
    // ASSERT leaves just this helper, and the test itself runs on.
    void write(const QString &account, const keys &values)
    {
        platform::IniFile users(userspath());
        for (const auto &[key, value] : values)
            ASSERT_TRUE(users.writeString(account, key, value));
    }
    // An empty account is allowed here; the engine turns it into "guest".
    void login(const QString &account)
    {
        session().UserAccount = account;
        engine->finduserdetails();
    }
};

// One row of the table. The values go into the section "acct", lab stands for settings that are
// there before the login and may be null, and check looks at the session afterwards.
struct accountcase {
    const char *name;
    keys values;
    std::function<void(usersessiondefn &)> lab; // laboratory settings before the read
    std::function<void(const usersessiondefn &)> check;
};

TEST_F(UserAccount, SettingsOfTheAccountAreReadByTheirRules)
{
    const std::vector<accountcase> cases = {
        {"texts and deciphered secrets",
         {{"Name", "Anna Practice"},
          {"Password", encrypttohex("Secret1")},
          {"WS_PASS", encrypttohex("WsPass2")},
          {"Address1", "1 High St"},
          {"Lang", "DE"},
          {"UserTandCAcceptanceRecord", "2026-01-02"},
          {"SalesManager", "Sam"},
          {"UserShortDateForm", "yyyy-MM-dd"}},
         nullptr,
         [](const usersessiondefn &u) {
             EXPECT_EQ(u.UserName, "Anna Practice");
             EXPECT_EQ(u.UserPassword, "Secret1");
             EXPECT_EQ(u.UserWSPass, "WsPass2");
             EXPECT_EQ(u.UserAddress1, "1 High St");
             EXPECT_EQ(u.Userlangcode, "DE");
             EXPECT_EQ(u.UserAcceptedTandCrecord, "2026-01-02");
             // One key, UserTandCAcceptanceRecord, fills both this field and the record above.
             EXPECT_EQ(u.UserTandCAccepted, "2026-01-02");
             EXPECT_EQ(u.UserSalesman, "Sam");
             EXPECT_EQ(u.Localformatsettings.shortDateFormat, "yyyy-MM-dd");
             // None of the role words occurs in "Anna Practice", so the name gives no role.
             EXPECT_FALSE(u.GuestUser || u.Adminuser || u.ViewUser || u.MaintenanceUser);
         }},
        {"defaults of a bare account",
         {{"Name", "Bare"}},
         [](usersessiondefn &u) {
             u.LabDefaultOrderType = 11;
             u.LabShortDate = "dd.MM.yy";
             u.LabLockMemory = true;
         },
         [](const usersessiondefn &u) {
             // These flags are on when their key is missing; the group after them is off.
             EXPECT_TRUE(u.Activeuser && u.LiveUser && u.AllowNoTreatment && u.UncutAllowed &&
                         u.SendinGlazedAllowed && u.SupplyGlazedAllowed && u.RemoteEdgeAllowed &&
                         u.RimlessRemoteAllowed);
             EXPECT_FALSE(u.ShowStats || u.UserMappedTints || u.ControlAccount || u.AutoAccount ||
                          u.PolishonAll);
             // -1 stands for no allowance given. The check of the optical diameter stays off,
             // unlike in the "OP" case, which has the same -1.
             EXPECT_EQ(u.UserGlazeAllow, -1);
             EXPECT_FALSE(u.UserCheckOpticalDia);
             // Without a DefOrdType key the order type comes from the laboratory, as do the memory
             // lock and the short date below.
             EXPECT_EQ(u.DefaultOrdertype, 11);
             EXPECT_EQ(u.UserKbdWanted, -1);
             EXPECT_EQ(u.UserShapeSources, "0,1,2,3,4,5");
             EXPECT_TRUE(u.UserLockMemory);
             EXPECT_FALSE(u.UserManualOnly);
             EXPECT_EQ(u.Localformatsettings.shortDateFormat, "dd.MM.yy");
         }},
        {"flags are true only for 1, not-0 keys only false for 0",
         {{"MappedTints", "yes"},
          {"BudgetUser", "1"},
          {"NoTreatment", "0"},
          {"Active", "0"},
          {"Live", "x"},
          {"ShowStats", "2"}},
         nullptr,
         [](const usersessiondefn &u) {
             // "yes" is not "1", so a flag of the first kind stays false.
             EXPECT_FALSE(u.UserMappedTints);
             EXPECT_TRUE(u.BudgetUser);
             EXPECT_FALSE(u.AllowNoTreatment);
             EXPECT_FALSE(u.Activeuser);
             // "x" is not "0", so a key of the second kind counts as true.
             EXPECT_TRUE(u.LiveUser);
             // ShowStats follows the not-0 rule when the key is there, so "2" turns it on, yet a
             // bare account has it off.
             EXPECT_TRUE(u.ShowStats);
         }},
        {"glaze allowance OP",
         {{"GlazeAllow", "OP"}},
         nullptr,
         [](const usersessiondefn &u) {
             EXPECT_EQ(u.UserGlazeAllow, -1);
             EXPECT_TRUE(u.UserCheckOpticalDia);
         }},
        {"glaze allowance in hundredths, order type of its own, memory use 3",
         {{"GlazeAllow", "1.5"}, {"DefOrdType", "21"}, {"Memoryuse", "3"}},
         [](usersessiondefn &u) { u.LabLockMemory = true; },
         [](const usersessiondefn &u) {
             // The text is in whole units and the field in hundredths: 1.5 becomes 150.
             EXPECT_EQ(u.UserGlazeAllow, 150);
             EXPECT_FALSE(u.UserCheckOpticalDia);
             EXPECT_EQ(u.DefaultOrdertype, 21);
             EXPECT_TRUE(u.UserLockMemory);
             // Memory use 3 sets manual-only on top of the lock; a bare account with the same
             // laboratory lock has manual-only off.
             EXPECT_TRUE(u.UserManualOnly);
         }},
        {"order type -1 takes the laboratory's; memory use 2 unlocks",
         {{"DefOrdType", "-1"}, {"Memoryuse", "2"}},
         [](usersessiondefn &u) {
             u.LabDefaultOrderType = 31;
             u.LabLockMemory = true;
         },
         [](const usersessiondefn &u) {
             // -1 counts like a missing key, so the laboratory's 31 is used.
             EXPECT_EQ(u.DefaultOrdertype, 31);
             // Here the user's 2 wins over the laboratory's lock, which was on.
             EXPECT_FALSE(u.UserLockMemory);
         }},
        {"names give the roles",
         {{"Name", "Shop_View_Admin Maint."}},
         nullptr,
         [](const usersessiondefn &u) { EXPECT_TRUE(u.ViewUser && u.Adminuser && u.MaintenanceUser); }},
        {"roles compare letter case exactly; guest by name ignores it",
         {{"Name", "GUEST"}, {"Group", "admins"}},
         nullptr,
         [](const usersessiondefn &u) {
             // The group "admins" in small letters does not make an administrator.
             EXPECT_FALSE(u.Adminuser || u.ViewUser);
             // The account is "acct", so the role can only come from the name "GUEST", whatever
             // its letter case.
             EXPECT_TRUE(u.GuestUser);
         }},
        {"library frames only from the user",
         {{"LibraryFrameOnly", "1"}},
         nullptr,
         [](const usersessiondefn &u) { EXPECT_EQ(u.UserShapeSources, "3"); }},
        {"library frames only from the laboratory, own shape sources win",
         {{"ShapeSources", "1,2"}},
         [](usersessiondefn &u) { u.LabLibraryFrameOnly = true; },
         [](const usersessiondefn &u) { EXPECT_EQ(u.UserShapeSources, "1,2"); }},
        {"library frames only from the laboratory",
         {{"Name", "X"}},
         [](usersessiondefn &u) { u.LabLibraryFrameOnly = true; },
         [](const usersessiondefn &u) { EXPECT_EQ(u.UserShapeSources, "3"); }},
        {"tracer corrections only with the laboratory's switch",
         {{"PlasticCorr", "0.25"}, {"RimlessCorr", "-0.5"}},
         [](usersessiondefn &u) { u.LabTracerCorr = true; },
         [](const usersessiondefn &u) {
             // Corrections are hundredths too: 0.25 becomes 25 and -0.5 becomes -50. A key that is
             // missing gives 0.
             EXPECT_EQ(u.UserPlasticCorr, 25);
             EXPECT_EQ(u.UserRimlessCorr, -50);
             EXPECT_EQ(u.UserMetalCorr, 0);
         }},
        {"tracer corrections off",
         {{"PlasticCorr", "0.25"}},
         [](usersessiondefn &u) { u.UserPlasticCorr = 99; },
         [](const usersessiondefn &u) { EXPECT_EQ(u.UserPlasticCorr, 0); }},
        {"laboratory overrides and defaults",
         {{"Integrated", "0"},
          {"AllowOutside", "1"},
          {"Polish", "0"},
          {"ExtendedWarranty", "EW1"},
          {"UserSecondSupplierAccount", "S2"},
          {"PDHt", "1"}},
         [](usersessiondefn &u) {
             u.LabIntegratedcoating = true;
             u.LabDisableOrdering = true;
             u.LabPolishonAll = true;
             u.LabAllowMultipleSessions = true;
         },
         [](const usersessiondefn &u) {
             // The user's "0" overwrites the laboratory's field within this session; there is no
             // separate user field in this check.
             EXPECT_FALSE(u.LabIntegratedcoating);
             // The account has no key for this one, so the laboratory's value comes through the
             // login unchanged.
             EXPECT_TRUE(u.LabDisableOrdering);
             EXPECT_TRUE(u.AllowOutsiderange);
             // The laboratory's switch wins here: the user's "0" for Polish does not turn it off.
             EXPECT_TRUE(u.PolishonAll);
             // No key in the account, so the laboratory's setting becomes the user's.
             EXPECT_TRUE(u.UserAllowMultipleSessions);
             EXPECT_EQ(u.ExtendedWarrantyCodes, "EW1");
             EXPECT_TRUE(u.ExtendedWarrantyConfigured);
             // The file does hold "S2", but the value is left out because this session has no
             // second supplier.
             EXPECT_TRUE(u.UserSecondSupplierAccount.isEmpty()); // no second supplier
             EXPECT_TRUE(u.UserPDhtmethod);
         }},
        {"high edge changes only the high edge",
         {{"NSHIGH", "2.4"}, {"RLSTD", "2.6"}},
         [](usersessiondefn &u) {
             u.NSStdEdge = 180;
             u.NSHighEdge = 200;
             u.ATStdedge = 230;
         },
         [](const usersessiondefn &u) {
             // 2.4 becomes 240 in the high edge, while the standard edge beside it keeps the
             // laboratory's 180.
             EXPECT_EQ(u.NSHighEdge, 240);
             EXPECT_EQ(u.NSStdEdge, 180);
             // 2.6 becomes 260, and the same number must reach the global array at index 3 below.
             EXPECT_EQ(u.RLStdEdge, 260);
             EXPECT_EQ(u.ATStdedge, 230);
             EXPECT_EQ(defstdedge[3], 260); // rimless
             EXPECT_EQ(defstdedge[2], 180); // supra, from the laboratory's value
             EXPECT_EQ(defstdedge[8], 230); // thick rimless
         }},
    };
    for (const accountcase &c : cases) {
        SCOPED_TRACE(c.name);
        // write merges into an existing file, so keys of the case before would remain and hide the
        // defaults that this case expects.
        QFile::remove(userspath());
        // A fresh session and the saved edges complete the clean start. They must come before lab,
        // which puts its settings into the new session.
        engine->Usersessiondata = std::make_unique<usersessiondefn>();
        defstdedge = savededges;
        // Calling an empty std::function throws, and several cases have no laboratory settings.
        if (c.lab)
            c.lab(session());
        write("acct", c.values);
        login("acct");
        c.check(session());
    }
}

TEST_F(UserAccount, TheLogNamesTheUserAndHoldsNoSecret)
{
    // Both secrets are stored enciphered, so the plain texts searched for below could reach the
    // log only after the login has deciphered them.
    write(
        "anna",
        {{"Name", "Anna Practice"}, {"Password", encrypttohex("Secret1")}, {"WS_PASS", encrypttohex("Ws2")}});
    login("anna");
    // Shows that the login did log something; with an empty list the loop below would pass without
    // checking a line.
    EXPECT_TRUE(engine->QVLLoglist.join('\n').contains("Anna Practice"));
    for (const QString &line : engine->QVLLoglist)
        EXPECT_FALSE(line.contains("Secret1") || line.contains("Ws2")) << line.toStdString();
}

TEST_F(UserAccount, NoAccountFileMakesAGuestAndStillMakesTheFolders)
{
    // Leftovers of an earlier user, which the login has to clear. No Users.data exists in this
    // test.
    session().UserName = "Someone";
    session().Adminuser = true;
    login(QString());
    EXPECT_EQ(session().UserAccount, "guest");
    EXPECT_TRUE(session().GuestUser);
    EXPECT_FALSE(session().Adminuser);
    EXPECT_TRUE(session().UserName.isEmpty());
    EXPECT_EQ(engine->dataobj->Userfilesfolder, files + "User_files/guest/");
    EXPECT_TRUE(QFileInfo(files + "User_files/guest").isDir());
    // The work folder is made beside the user's folder under the same name.
    EXPECT_TRUE(QFileInfo(files + "Work_files/guest").isDir());
    // Without a group the path stays empty and does not become the bare User_files folder.
    EXPECT_TRUE(engine->dataobj->UserGroupfilesfolder.isEmpty());
}

TEST_F(UserAccount, EmptyAccountReadsAsGuestFromTheFile)
{
    write("guest", {{"Name", "Visitor"}});
    login(QString());
    EXPECT_EQ(session().UserName, "Visitor");
    // The name "Visitor" says nothing of a guest, so the role comes from the account, which was
    // empty and was read as "guest".
    EXPECT_TRUE(session().GuestUser);
}

TEST_F(UserAccount, FoldersOfTheUserGroupAndFrameGroup)
{
    // The slash in the account would make a nested folder, so the folder name becomes "a_b", while
    // the section in the file keeps the name "a/b".
    write("a/b", {{"Group", "North"}, {"FrameGroup", "Frames1"}});
    login("a/b");
    const tdataobj &d = *engine->dataobj;
    EXPECT_EQ(d.Userfilesfolder, files + "User_files/a_b/");
    EXPECT_EQ(d.UserGroupfilesfolder, files + "User_files/North/");
    EXPECT_EQ(d.UserFrameGroupfilesfolder, files + "User_files/Frames1/");
    for (const QString &folder :
         {d.Userfilesfolder, d.UserGroupfilesfolder, d.UserFrameGroupfilesfolder, files + "Work_files/a_b/"})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    // The files folder holds "folder": the shared folder is its text up to the character after it.
    EXPECT_EQ(d.Sharedfolder, dir.path() + "/labfolder7");
}

// A login clears what killed saves left in every folder the library keeps files in, once it is stale;
// a user's own copies there (a settings file's backup, a dated copy) are no temporaries and stay.
TEST_F(UserAccount, ALoginClearsStaleTemporariesAndLeavesTheUsersOwnFiles)
{
    // The account needs both groups, so that the login has their folders to clean as well.
    write("a/b", {{"Group", "North"}, {"FrameGroup", "Frames1"}});
    const QStringList folders{files, files + "User_files/a_b/", files + "User_files/North/",
                              files + "User_files/Frames1/", files + "Work_files/a_b/"};
    // What decides among these names is the part before ".$$$": with eight characters, as in
    // "k3j2h1g0", the file goes. Parts of six, seven or nine characters stay, as does
    // "prefs.ini.$$$", whose part is "ini". The names without ".$$$" at the end stay too.
    const struct {
        const char *name;
        bool goes;
    } names[] = {{"Users.data.k3j2h1g0.$$$", true},
                 {"prefs.ini.a1b2c3d4.$$$", true},
                 {"prefs.ini.backup", false},
                 {"prefs.ini.orig01", false},
                 {"Users.data.201912", false},
                 {"prefs.ini.before", false},
                 {"notes.$$$", false},
                 {"prefs.ini.$$$", false},
                 {"notes.backup.$$$", false},
                 {"plan.draft1.$$$", false},
                 {"prefs.ini.k3j2h1g.$$$", false},
                 {"prefs.ini.k3j2h1g0x.$$$", false}};
    // Every file gets the same age of one day, so that the name alone makes the difference between
    // those that go and those that stay.
    const QDateTime stale = QDateTime::currentDateTime().addDays(-1);
    for (const QString &folder : folders) {
        // The folders are made ahead of the login, since the stale files must already lie in them
        // when it runs.
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const auto &n : names) {
            QFile file(folder + QLatin1String(n.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            // The buffered byte has to be written out before the time is set; a write at close
            // would give the file a fresh modification time again.
            file.flush();
            ASSERT_TRUE(file.setFileTime(stale, QFileDevice::FileModificationTime));
        }
    }
    login("a/b");
    // A file must exist exactly when its row does not say that it goes, hence the comparison for
    // unequal.
    for (const QString &folder : folders) {
        for (const auto &n : names)
            EXPECT_NE(QFileInfo::exists(folder + QLatin1String(n.name)), n.goes)
                << (folder + QLatin1String(n.name)).toStdString();
    }
}

TEST_F(UserAccount, AnAccountOfDotsStaysBelowTheUserFiles)
{
    // Taken as it is, ".." would lead from User_files back up to the files folder. Each dot
    // becomes an underscore, which gives "__".
    write("..", {{"Name", "Dots"}});
    login("..");
    EXPECT_EQ(engine->dataobj->Userfilesfolder, files + "User_files/__/");
    EXPECT_TRUE(QFileInfo(files + "Work_files/__").isDir());
}

TEST_F(UserAccount, SharedFolderWithoutTheWordInTheFilesFolder)
{
    // This path lacks the word "folder", so there is nothing to cut the shared folder from and a
    // fixed text takes its place.
    const QString plain = dir.path() + "/plain/";
    ASSERT_TRUE(QDir().mkpath(plain));
    engine->dataobj->filesfolder = plain;
    login("anna");
    EXPECT_EQ(engine->dataobj->Sharedfolder, "private\\folder");
    // No Users.data was written here, yet an account with a name keeps that name for its folder;
    // it is the empty one that becomes "guest".
    EXPECT_EQ(engine->dataobj->Userfilesfolder, plain + "User_files/anna/");
}

TEST_F(UserAccount, SubUsersOfControlAndViewAccounts)
{
    // With no Group key, the account's own name serves as its group, so "boss" is what the other
    // sections are compared with.
    write("boss", {{"Name", "Boss"}, {"ControlAccount", "1"}, {"SalesManager", "Sam"}});
    write("shop1", {{"Name", "Shop One"}, {"Group", "BOSS"}});
    // Both the key "Salesmanager" and the value "sam" differ in letter case from the entry of
    // boss, and still match.
    write("shop2", {{"Name", "Shop Two"}, {"Group", "other"}, {"Salesmanager", "sam"}});
    write("shop3", {{"Name", "Shop Three"}, {"Group", "other"}});
    login("boss");
    EXPECT_EQ(session().Usergroup, "boss");
    // Its own section matches its sales manager; shop1 by group (any case), shop2 by sales manager.
    EXPECT_EQ(session().SubUserlist, QStringList({"boss", "shop1", "shop2"}));
    // The names run parallel to the accounts: the same index in both lists means the same
    // sub-user.
    EXPECT_EQ(session().SubUsernamelist, QStringList({"Boss", "Shop One", "Shop Two"}));

    // A view-only account without a group matches no section's group: accounts whose names start
    // like its group (its own name) are its sub-users.
    QFile::remove(userspath());
    // "_View_" in the name makes the account view-only; no ControlAccount key is needed for it to
    // get sub-users.
    write("chain", {{"Name", "Chain _View_"}});
    write("chain-north-1", {{"Name", "N1"}});
    write("zeta", {{"Name", "Z"}});
    login("chain");
    EXPECT_TRUE(session().ViewUser);
    EXPECT_EQ(session().Usergroup, "chain");
    // "chain" and "chain-north-1" start with "chain", and "zeta" does not.
    EXPECT_EQ(session().SubUserlist, QStringList({"chain", "chain-north-1"}));

    // An ordinary account gets no lists.
    write("plain", {{"Name", "P"}});
    // The session is the one used for chain, so its list is emptied first; what the check then
    // shows is that this login adds nothing.
    session().SubUserlist.clear();
    login("plain");
    EXPECT_TRUE(session().SubUserlist.isEmpty());
}

TEST_F(UserAccount, ProductDataFollowsAChangeOfUser)
{
    write("anna", {{"Group", "North"}});
    write("bob", {{"Name", "Bob Staff"}});
    login("anna");
    QStringList seen;
    // Starts from a default set of loaders, so that the one set below is the test's own.
    engine->dataobj->Loaders = tdataobj::tloaders{};
    // Notes the folders as they are at the moment of loading, which makes the order of the steps
    // inside ResetUser visible.
    engine->dataobj->Loaders.Loadlenslist = [&](tdataobj &d) {
        seen.append(d.Userfilesfolder + "|" + d.UserGroupfilesfolder);
        return true;
    };
    // Stands for a lens file loaded for the user before; ResetUser has to forget it, or the old
    // data would seem current.
    engine->dataobj->CurrentLensDatafilename = files + "Lenses.3";

    // Set by hand, because nothing in the section of bob would give these two flags.
    session().Adminuser = true;
    session().ControlAccount = true;
    session().UserAccount = "bob";
    engine->ResetUser();
    EXPECT_EQ(session().UserName, "Bob Staff");
    EXPECT_EQ(engine->dataobj->Userfilesfolder, files + "User_files/bob/");
    EXPECT_TRUE(engine->dataobj->UserGroupfilesfolder.isEmpty());
    // One load, and it already saw the folder of bob with an empty group after the bar. The
    // folders must therefore change before the data is loaded again.
    EXPECT_EQ(seen, QStringList{files + "User_files/bob/|"});
    EXPECT_TRUE(engine->dataobj->CurrentLensDatafilename.isEmpty());
    // The flags of the session survive the re-read.
    EXPECT_TRUE(session().Adminuser);
    EXPECT_TRUE(session().ControlAccount);
}

TEST_F(UserAccount, ResetUserWithoutAStoreStillReadsTheUser)
{
    // With the pointer empty, ResetUser has no folders to set and no data to reload in the store,
    // but it must still read the account and make the user's folder.
    engine->dataobj.reset();
    write("bob", {{"Name", "Bob Staff"}});
    session().UserAccount = "bob";
    engine->ResetUser();
    EXPECT_EQ(session().UserName, "Bob Staff");
    EXPECT_TRUE(QFileInfo(files + "User_files/bob").isDir());
}

TEST_F(UserAccount, PreferencesAreWrittenAndReadBack)
{
    write("anna", {{"Name", "Anna"}});
    // Just the account is set, without a login: the preference calls use it directly to find the
    // section in the file.
    session().UserAccount = "anna";
    // The key is not in the file yet, so the caller's default comes back.
    EXPECT_EQ(engine->finduserpreference("Columns", "3"), "3");
    engine->setuserpreference("Columns", "7");
    // Keys are found in any letter case; "7" and not the default "3" shows that the stored value
    // was found.
    EXPECT_EQ(engine->finduserpreference("columns", "3"), "7");
    EXPECT_EQ(platform::IniFile(userspath()).readString("anna", "Columns", ""), "7");
    // Writing a preference leaves the other keys of the section in place.
    EXPECT_EQ(platform::IniFile(userspath()).readString("anna", "Name", ""), "Anna");

    // A value the file cannot hold is refused and logged, never reported as stored.
    engine->setuserpreference("Columns", "8\n[admin]");
    EXPECT_EQ(engine->finduserpreference("Columns", "3"), "7");
    EXPECT_TRUE(engine->QVLLoglist.join('\n').contains("Ini file updated failed:anna "));
    EXPECT_FALSE(platform::IniFile(userspath()).sectionExists("admin"));
}

TEST_F(UserAccount, PreferencesWithoutAccountOrFileLeaveTheFileAlone)
{
    // For preferences an empty account does not turn into "guest" as it does at a login: nothing
    // is stored and the default is returned.
    session().UserAccount.clear();
    engine->setuserpreference("Columns", "7");
    EXPECT_EQ(engine->finduserpreference("Columns", "3"), "3");
    EXPECT_FALSE(QFileInfo::exists(userspath()));

    // A named account is not enough either. The file must exist already, because setting a
    // preference does not create it.
    session().UserAccount = "anna";
    engine->setuserpreference("Columns", "7");
    EXPECT_EQ(engine->finduserpreference("Columns", "3"), "3");
    EXPECT_FALSE(QFileInfo::exists(userspath()));
}

TEST_F(UserAccount, AnUnreadableAccountFileIsLoggedAndGivesTheDefault)
{
    // Something does exist at the path but cannot be read as a file, which sets this apart from
    // the missing file in the test above.
    ASSERT_TRUE(QDir().mkpath(userspath())); // a folder where the file should be
    session().UserAccount = "anna";
    EXPECT_EQ(engine->finduserpreference("Columns", "3"), "3");
    // The caller gets just the default, so the log line with the account name is what tells a
    // failed read from a key that is not there.
    EXPECT_TRUE(engine->QVLLoglist.join('\n').contains("Ini file read failed:anna "));
    engine->setuserpreference("Columns", "7");
    EXPECT_TRUE(engine->QVLLoglist.join('\n').contains("Ini file updated failed:anna "));
}

} // namespace
