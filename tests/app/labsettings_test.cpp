// The laboratories' upload ini files: listing, reading one laboratory for an account, per-account
// values, laboratory families, and the merge of the latest file from the maker's site (through the
// program's HTTP client against a loopback server).

#include "app/labsettings.h"
#include "app/namematch.h"

#include "../foundation/httptestserver.h"

#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/stringlists.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

#include <ostream>

// Checks the laboratory settings code from the outside: small ini files go into a temporary
// folder, the functions under test read or change them, and the results or the bytes left on disk
// are compared. The fixture class owns that folder, and its helpers hand back full paths that go
// straight into the calls being tested. Tests of pure text rules, such as names, lists and account
// values, use no folder and run from tables of rows. The two download tests start a loopback
// server first, because its port becomes part of the URL. PrintTo lets a failed comparison show a
// QString as quoted text.
[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Compares content rather than layout: CRLF becomes LF and blank lines are dropped, so two files
// match when their non-empty lines are the same and in the same order. A file that cannot be
// opened gives an empty list, just as an empty file does.
QStringList filelines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps each byte to one character, so no byte is lost or replaced in decoding,
    // whatever the file holds.
    QString text = QString::fromLatin1(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads without text translation, so line ends and blank lines count too. The tests that expect an
// untouched file need this stricter comparison; filelines() would miss a file rewritten with other
// line ends.
QByteArray filebytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LabSettingsTest : public ::testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running, so no test writes to a folder that
    // was not created. The slash is added because the tests join folder and file name directly.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.path() + QStringLiteral("/");
    }

    // Writes the lines with CRLF ends and returns the full path. Opening with WriteOnly truncates,
    // so a second call with the same name replaces the file, which the table tests rely on for
    // each row. The file is closed when the function returns, so the caller can read it at once.
    // Text must fit Latin-1.
    QString write(const QString &name, const QStringList &lines)
    {
        QFile file(folder + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines)
            file.write(line.toLatin1() + "\r\n");
        return folder + name;
    }

    QString copyfixture(const QString &fixture, const QString &name)
    {
        // QFile::copy refuses to overwrite an existing file, so an earlier one of that name has to
        // go first.
        QFile::remove(folder + name);
        EXPECT_TRUE(QFile::copy(testsupport::dataPath(QStringLiteral("app/labs/") + fixture), folder + name));
        // The copy takes over the permissions of its source. If the fixtures are checked out
        // read-only, the merge could not write to the copy without this.
        QFile(folder + name).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return folder + name;
    }

    // The folder and its content are deleted with this object. GoogleTest builds a new fixture
    // object for each test, so files of one test are not seen by the next.
    QTemporaryDir tmp;
    QString folder;
};

TEST(FindAccountValue, FirstMatchingAccountElseTheDefault)
{
    // The list is "account:value" items parted by "|". "AB:2|ab:5" asked for "ab" gives 2: letter
    // case is ignored and the first match ends the search. "100|100:4" gives an empty text,
    // because the first item matches and has no value; neither the default 0 nor the later 4 is
    // used. In "|200:1" the empty first item is passed over.
    struct row {
        const char *def, *account, *list, *expected;
    } const rows[] = {
        {"7", "200", "100:3|200:9", "9"}, {"7", "300", "100:3|200:9", "7"},
        {"7", "ab", "AB:2|ab:5", "2"},    {"7", "", "", "7"},
        {"0", "100", "100|100:4", ""},    {"7", "200", "|200:1", "1"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.account) + " in " + r.list);
        EXPECT_EQ(findaccountvalue(QString::fromLatin1(r.def), QString::fromLatin1(r.account),
                                   QString::fromLatin1(r.list)),
                  QString::fromLatin1(r.expected));
    }
}

TEST_F(LabSettingsTest, ListsOnlyLaboratoryFilesInNameOrder)
{
    // BetaUPLOAD.ini shows that the ending matches in any letter case. acme.iniupload.ini also
    // ends in upload.ini and is still left out, so the ending alone does not make a laboratory
    // file.
    for (const char *name :
         {"zetaupload.ini", "BetaUPLOAD.ini", "acme.iniupload.ini", "notes.txt", "acmeupload.ini.bak"})
        write(QString::fromLatin1(name), {QStringLiteral("[Lab]")});
    EXPECT_EQ(labinifilenames(folder),
              (QStringList{QStringLiteral("BetaUPLOAD.ini"), QStringLiteral("zetaupload.ini")}));
    // The ID is what stands before the ending, with its letter case kept. With nothing before the
    // ending the ID is empty.
    EXPECT_EQ(labidfromfilename(QStringLiteral("BetaUPLOAD.ini")), QStringLiteral("Beta"));
    EXPECT_EQ(labidfromfilename(QStringLiteral("upload.ini")), QString());
}

TEST(LabIniList, LastExactNameWins)
{
    // Lines have the form "name=file". The second "Acme" line replaces the first as the answer,
    // while "acme" is a different name. "ACME" and the shorter "Acm" find nothing and give an
    // empty text.
    tstringlist list;
    for (const char *line :
         {"Acme=a1upload.ini", "acme=lowerupload.ini", "Acme=a2upload.ini", "Beta=bupload.ini"})
        list.add(QString::fromLatin1(line));
    EXPECT_EQ(labinifilefor(list, QStringLiteral("Acme")), QStringLiteral("a2upload.ini"));
    EXPECT_EQ(labinifilefor(list, QStringLiteral("ACME")), QString());
    EXPECT_EQ(labinifilefor(list, QStringLiteral("Acm")), QString());

    // Only the colon after the laboratory's name separates; later ones belong to the account.
    // "Acme:200:x" therefore gives account "200:x", and the file comes from the last "Acme" line.
    const tlabentryname entry = readlabentryname(list, QStringLiteral("Acme:200:x"));
    EXPECT_EQ(entry.name, QStringLiteral("Acme"));
    EXPECT_EQ(entry.account, QStringLiteral("200:x"));
    EXPECT_EQ(entry.file, QStringLiteral("a2upload.ini"));
}

// A laboratory's name may hold ":": an entry that names a laboratory whole is that laboratory, and
// an entry of a laboratory and one of its accounts keeps the longest name that is a laboratory's.
TEST(LabIniList, AnEntryIsReadAsTheLaboratoryItNamesWhole)
{
    tstringlist list;
    for (const char *line : {"Acme=acmeupload.ini", "Acme: North=northupload.ini", "Demo Lab=demoupload.ini",
                             "DEMO LAB=shoutupload.ini"})
        list.add(QString::fromLatin1(line));
    // "Acme: North:12" could be "Acme" with account " North:12", but "Acme: North" is the longer
    // known name, so the account is 12. "acme: north" matches no name exactly, is split at its
    // first colon and keeps the space in " north"; its file stays empty. "Demo lab" has no colon,
    // so the whole text is the name even though no laboratory has it.
    const struct {
        const char *entry, *name, *account, *file;
    } rows[] = {
        {"Acme: North", "Acme: North", "", "northupload.ini"},
        {"Acme: North:12", "Acme: North", "12", "northupload.ini"},
        {"Acme:12", "Acme", "12", "acmeupload.ini"},
        {"Acme", "Acme", "", "acmeupload.ini"},
        {"acme: north", "acme", " north", ""},
        {"Demo Lab", "Demo Lab", "", "demoupload.ini"},
        {"DEMO LAB", "DEMO LAB", "", "shoutupload.ini"},
        {"Demo lab", "Demo lab", "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.entry);
        const tlabentryname entry = readlabentryname(list, QString::fromLatin1(row.entry));
        EXPECT_EQ(entry.name, QString::fromLatin1(row.name));
        EXPECT_EQ(entry.account, QString::fromLatin1(row.account));
        EXPECT_EQ(entry.file, QString::fromLatin1(row.file));
        // An empty file means that the entry named no known laboratory, so the round trip below is
        // asked only of entries that were resolved.
        if (entry.file.isEmpty())
            continue;
        // The lists show the entry read back as it was made.
        EXPECT_EQ(labentrytext(entry.name, entry.account), QString::fromLatin1(row.entry));
    }
}

// A name chooses the entry equal to it, else the one entry that differs only in letter case or
// Unicode normalisation; two such entries choose none and are both named.
TEST(LabIniList, ANameChoosesItsOwnEntryAndRefusesTwoLookAlikes)
{
    // Both texts look the same on screen, but one holds é as a single code point and the other as
    // e followed by a combining accent. A plain == calls them different, so they test the
    // normalising step.
    const QString nfc = QStringLiteral("Caf\u00e9");
    const QString nfd = QStringLiteral("Cafe\u0301");
    const QStringList entries{QStringLiteral("Demo Lab"), QStringLiteral("DEMO LAB"), nfc,
                              QStringLiteral("Acme")};
    // An index of -1 has two meanings, and twins tells them apart: "demo lab" fits entries 0 and 1
    // equally and returns both in list order, while "Acm" fits none and returns no twins. "DEMO
    // LAB" has the same two look-alikes, but the exact match is taken first and gives 1. The
    // lower-case "cafe" row differs in both letter case and normalisation and still finds entry 2.
    const struct {
        QString name;
        int index;
        QStringList twins;
    } rows[] = {
        {QStringLiteral("DEMO LAB"), 1, {}},
        {QStringLiteral("Demo Lab"), 0, {}},
        {QStringLiteral("demo lab"), -1, {QStringLiteral("Demo Lab"), QStringLiteral("DEMO LAB")}},
        {QStringLiteral("ACME"), 3, {}},
        {nfd, 2, {}},
        {QStringLiteral("cafe\u0301"), 2, {}},
        {QStringLiteral("Acm"), -1, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const tnamematch match = matchname(entries, row.name);
        EXPECT_EQ(match.index, row.index);
        EXPECT_EQ(match.twins, row.twins);
    }
    const QString text = nametwinsmessage(QStringLiteral("demo lab"),
                                          {QStringLiteral("Demo Lab"), QStringLiteral("DEMO LAB")});
    EXPECT_TRUE(text.contains(QStringLiteral("Demo Lab")) && text.contains(QStringLiteral("DEMO LAB")))
        << text.toStdString();
}

// A text two laboratories give (one's Name, the other's "name:account" entry, or one Name twice) is
// offered by neither list and said once naming both, whichever laboratory's file is read first; the
// entries nobody else gives are offered.
TEST(LabLists, ATextTwoLaboratoriesGiveIsLeftOutWhicheverIsReadFirst)
{
    // Fills in just the fields these rows need, without any ini file, so the order in which the
    // laboratories are read is the order in the row.
    const auto lab = [](const char *labid, const char *name, const QStringList &accounts) {
        tlabentry entry;
        entry.labid = QString::fromLatin1(labid);
        entry.filename = entry.labid + QStringLiteral("upload.ini");
        entry.name = QString::fromUtf8(name);
        entry.accounts = accounts;
        return entry;
    };
    // A laboratory with accounts offers one entry per account, here "North Lab:4321" and "North
    // Lab:5555". The Name of the twin is the same text as the first of these, so that text is
    // refused and only "North Lab:5555" remains as an entry, with "North Lab" as a name.
    const tlabentry north = lab("north", "North Lab", {QStringLiteral("4321"), QStringLiteral("5555")});
    const tlabentry twin = lab("twin", "North Lab:4321", {});
    // Here the Name itself is shared, so the account entries made from it are refused as well.
    // "Same:3" and "Same:4" go although only one of the two laboratories has those accounts, and
    // both lists end up empty.
    const tlabentry same1 = lab("same1", "Same", {QStringLiteral("3"), QStringLiteral("4")});
    const tlabentry same2 = lab("same2", "Same", {});
    const struct {
        const char *name;
        QList<tlabentry> labs;
        QStringList entries, names, refused;
    } rows[] = {
        {"the laboratory with accounts first",
         {north, twin},
         {"North Lab:5555"},
         {"North Lab"},
         {"North Lab:4321"}},
        {"the laboratory named like its entry first",
         {twin, north},
         {"North Lab:5555"},
         {"North Lab"},
         {"North Lab:4321"}},
        {"one Name twice, the one with accounts first", {same1, same2}, {}, {}, {"Same", "Same:3", "Same:4"}},
        {"one Name twice, the one without first", {same2, same1}, {}, {}, {"Same", "Same:3", "Same:4"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const tlablists lists = buildlablists(row.labs);
        EXPECT_EQ(lists.entries, row.entries);
        EXPECT_EQ(lists.names, row.names);
        // The refusals may come in a different order when the laboratories are read the other way
        // round, so a sorted copy is compared. The lists themselves are const.
        QStringList refused = lists.refusedentries;
        refused.sort();
        EXPECT_EQ(refused, row.refused);
        // Each refused entry has one message, so the two lists keep the same length. value(0)
        // gives an empty text if there is no message, which makes the check fail instead of
        // reading past the end.
        EXPECT_EQ(lists.refusals.size(), lists.refusedentries.size());
        const QString first = lists.refusals.value(0);
        EXPECT_TRUE(first.contains(QStringLiteral("Lab ID ") + row.labs[0].labid) &&
                    first.contains(QStringLiteral("Lab ID ") + row.labs[1].labid))
            << first.toStdString();
    }
}

TEST_F(LabSettingsTest, RouteFlagsComeFromTheLaboratorysOwnFile)
{
    // In each row exactly one of the two routes is on. An empty Site or "LAN" means the local
    // network, and so does UseLocalLAN=1 beside a real site. WebserviceUpload=1 turns the web
    // service on even with Site=lan, but gives no address; a URL turns it on and is the address
    // too. "0" and "abc" do not turn it on.
    struct row {
        const char *site;
        const char *locallan;
        const char *webservice;
        bool uselan, usewebservice;
        const char *address;
    } const rows[] = {
        {"", "0", "", true, false, ""},
        {"LAN", "0", "0", true, false, ""},
        {"lan", "0", "1", false, true, ""},
        {"ftp.lab.example", "1", "abc", true, false, ""},
        {"ftp.lab.example", "0", "https://svc.example/soap", false, true, "https://svc.example/soap"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string("site ") + r.site + " webservice " + r.webservice);
        const QString path =
            write(QStringLiteral("labupload.ini"),
                  {QStringLiteral("[Data]"), QStringLiteral("Site=") + QString::fromLatin1(r.site),
                   QStringLiteral("UseLocalLAN=") + QString::fromLatin1(r.locallan),
                   QStringLiteral("WebserviceUpload=") + QString::fromLatin1(r.webservice)});
        const tlabsettings s = readlabsettings(path);
        EXPECT_EQ(s.UseLan, r.uselan);
        EXPECT_EQ(s.UseWebService, r.usewebservice);
        EXPECT_EQ(s.Labwebservice, QString::fromLatin1(r.address));
    }
}

TEST_F(LabSettingsTest, AccountPasswordsFoldersAndCorrections)
{
    // The file holds competing values on purpose: a user name in encrypted and in plain form, two
    // general day counts beside a list per account, and an account text that differs from the
    // account asked for. The expectations below show which one wins.
    const QString path = write(QStringLiteral("acmeupload.ini"),
                               {QStringLiteral("[Lab]"),
                                QStringLiteral("Name=Acme"),
                                QStringLiteral("[Data]"),
                                QStringLiteral("Site=ftp.acme.example"),
                                QStringLiteral("User2=") + encrypttohex(QStringLiteral("hexuser")),
                                QStringLiteral("User=plainuser"),
                                QStringLiteral("Apassword=plainpass"),
                                QStringLiteral("UserAccountnumber=100:200"),
                                QStringLiteral("ControlUploadDate=45000"),
                                QStringLiteral("[Correction]"),
                                QStringLiteral("Metal=0.20"),
                                QStringLiteral("Supra=0.30"),
                                QStringLiteral("Pattern=0.10"),
                                QStringLiteral("[Control]"),
                                QStringLiteral("LocalDays=5"),
                                QStringLiteral("Days=7"),
                                QStringLiteral("List=100:3|200:9"),
                                QStringLiteral("[ControlFolder]"),
                                QStringLiteral("List=200:1"),
                                QStringLiteral("[200]"),
                                QStringLiteral("Password=") + encrypttohex(QStringLiteral("secret200"))});

    tlabsettings s = readlabsettings(path, QStringLiteral("200"));
    EXPECT_EQ(s.labname, QStringLiteral("Acme"));
    // The encrypted User2 is decrypted and goes before the plain User. The password is given only
    // as plain Apassword, which is then used as it stands.
    EXPECT_EQ(s.ftpuser, QStringLiteral("hexuser"));
    EXPECT_EQ(s.ftppassword, QStringLiteral("plainpass"));
    // The file has no Hosttracefolder, so this is the default. UsePHP below is also a default, as
    // no PHP key is written.
    EXPECT_EQ(s.Hosttracefolder, QStringLiteral("traces"));
    // The account passed in replaces the "100:200" of the file, and it also picks the section
    // [200] from which the password is decrypted.
    EXPECT_EQ(s.Useraccountnumber, QStringLiteral("200"));
    EXPECT_EQ(s.Useraccountpassword, QStringLiteral("secret200"));
    // The list item "200:9" goes before both LocalDays=5 and Days=7. ControlFolder is taken from
    // its own list in the same way.
    EXPECT_EQ(s.Controldays, QStringLiteral("9"));
    EXPECT_EQ(s.ControlFolder, QStringLiteral("1"));
    EXPECT_EQ(s.Fullrimcorr, QStringLiteral("0.20"));
    EXPECT_EQ(s.Patterncorr, QStringLiteral("0.10"));
    EXPECT_TRUE(s.UsePHP);
    EXPECT_EQ(s.labcontroldate, 45000);
    // The date is stored as a count of days in which day 0 is 30 December 1899, so 45000 is 15
    // March 2023. Both directions are checked, since a shift by one day in both would cancel out
    // in a round trip.
    EXPECT_EQ(daystodate(s.labcontroldate), QDate(2023, 3, 15));
    EXPECT_EQ(datetodays(QDate(2023, 3, 15)), 45000);

    // Another account: the general days, the shared control folder, no password of its own.
    s = readlabsettings(path, QStringLiteral("300"));
    // Account 300 is in neither list. The days fall back to LocalDays=5, which goes before Days=7,
    // and the control folder falls back to "0".
    EXPECT_EQ(s.Controldays, QStringLiteral("5"));
    EXPECT_EQ(s.ControlFolder, QStringLiteral("0"));
    EXPECT_TRUE(s.Useraccountpassword.isEmpty());
    // Without an account the file's own account text counts.
    EXPECT_EQ(readlabsettings(path).Useraccountnumber, QStringLiteral("100:200"));
}

TEST_F(LabSettingsTest, RouteIsReadFreshForTheLaboratoryNamed)
{
    // Acme has a real Site, so its local route comes from UseLocalLAN=1 alone. Beta has no such
    // key and sets PHP=0, so the two files differ in each flag that is checked.
    write(QStringLiteral("acmeupload.ini"),
          {QStringLiteral("[Data]"), QStringLiteral("Site=ftp.acme.example"), QStringLiteral("UseLocalLAN=1"),
           QStringLiteral("Hosttracefolder=/lan/acme")});
    write(QStringLiteral("betaupload.ini"),
          {QStringLiteral("[Data]"), QStringLiteral("Site=ftp.beta.example"), QStringLiteral("PHP=0"),
           QStringLiteral("Hosttracefolder=betatraces")});
    tstringlist list;
    list.add(QStringLiteral("Acme=acmeupload.ini"));
    list.add(QStringLiteral("Beta=betaupload.ini"));

    // One object is used for both calls on purpose. After Acme it holds UseLan true and account
    // 17; the call for Beta has to overwrite what it finds, or Beta would be sent over Acme's
    // route.
    tlabsettings route;
    ASSERT_TRUE(readlabroute(list, folder, QStringLiteral("Acme:17"), route));
    EXPECT_TRUE(route.UseLan);
    EXPECT_EQ(route.Useraccountnumber, QStringLiteral("17"));
    ASSERT_TRUE(readlabroute(list, folder, QStringLiteral("Beta"), route));
    EXPECT_FALSE(route.UseLan);
    EXPECT_FALSE(route.UsePHP);
    EXPECT_EQ(route.Hosttracefolder, QStringLiteral("betatraces"));
    // A name that is not in the list makes the call return false, so callers must test the result
    // before they use the route.
    EXPECT_FALSE(readlabroute(list, folder, QStringLiteral("Gamma"), route));
}

TEST_F(LabSettingsTest, ControlShapeWishAndFamilySites)
{
    // The shape is wanted only with Shape=1, a device present and a day count other than 99.
    // LocalDays is used when it is filled in, otherwise Days: "99" over "5" gives no, "5" over
    // "99" gives yes, and an empty LocalDays with Days 98 gives yes.
    struct row {
        const char *shape, *localdays, *days;
        bool nodevice, wanted;
    } const rows[] = {{"1", "", "98", false, true},   {"1", "", "99", false, false},
                      {"1", "99", "5", false, false}, {"1", "5", "99", false, true},
                      {"0", "", "5", false, false},   {"1", "", "5", true, false}};
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.shape) + "/" + r.localdays + "/" + r.days);
        write(QStringLiteral("labupload.ini"),
              {QStringLiteral("[Control]"), QStringLiteral("Shape=") + QString::fromLatin1(r.shape),
               QStringLiteral("LocalDays=") + QString::fromLatin1(r.localdays),
               QStringLiteral("Days=") + QString::fromLatin1(r.days)});
        EXPECT_EQ(labwantscontrolshape(readlabentry(folder, QStringLiteral("labupload.ini")), r.nodevice),
                  r.wanted);
    }
    // The listing further down takes in each laboratory file in the folder, so the one left from
    // the table has to go first.
    QFile::remove(folder + QStringLiteral("labupload.ini"));

    // The base's site and web site go to every member of its family, and to nobody else.
    write(QStringLiteral("SEIKOupload.ini"),
          {QStringLiteral("[Data]"), QStringLiteral("Site=ftp.base.example"),
           QStringLiteral("Website=www.base.example")});
    // SeikoUK and sei belong to the family although their letter case differs from that of the
    // base file, and sei is shorter than the base's ID. Acme is the outsider. All start with their
    // own Site and no Website, so a changed value can only come from the base.
    for (const char *id : {"SeikoUK", "sei", "Acme"})
        write(QString::fromLatin1(id) + QStringLiteral("upload.ini"),
              {QStringLiteral("[Data]"), QStringLiteral("Site=own")});
    QList<tlabentry> entries;
    for (const QString &file : labinifilenames(folder))
        entries.append(readlabentry(folder, file));
    // The entries are read before this call, and the result is checked by opening the files again,
    // so the test proves that the shared values reached the disk and not just the entries in
    // memory.
    sharefamilysite(folder, entries);
    for (const char *id : {"SeikoUK", "sei"}) {
        const platform::IniFile ini(folder + QString::fromLatin1(id) + QStringLiteral("upload.ini"));
        EXPECT_EQ(ini.readString(QStringLiteral("Data"), QStringLiteral("Site"), {}),
                  QStringLiteral("ftp.base.example"))
            << id;
        EXPECT_EQ(ini.readString(QStringLiteral("Data"), QStringLiteral("Website"), {}),
                  QStringLiteral("www.base.example"));
    }
    EXPECT_EQ(platform::IniFile(folder + QStringLiteral("Acmeupload.ini"))
                  .readString(QStringLiteral("Data"), QStringLiteral("Site"), {}),
              QStringLiteral("own"));
}

TEST_F(LabSettingsTest, MergeWritesTheTableIntoTheLocalFileAndKeepsPasswordsOutOfTheLog)
{
    const QString local = copyfixture(QStringLiteral("acmeupload.ini"), QStringLiteral("acmeupload.ini"));
    // The reply is a separate working file. The merge reads from it and writes into the local
    // file, so the order of these two arguments matters.
    const QString reply = copyfixture(QStringLiteral("latest_acmeupload.ini"), QStringLiteral("working.ini"));
    QStringList log;
    ASSERT_TRUE(mergelabconfig(reply, local, log));
    EXPECT_EQ(filelines(local),
              filelines(testsupport::dataPath(QStringLiteral("app/labs/merged_acmeupload.ini"))));
    // The log opens with the two paths, reply first, and then has one "Updated section key >
    // value" line for a value that was written.
    EXPECT_EQ(log.mid(0, 2), (QStringList{reply, local}));
    EXPECT_TRUE(log.contains(QStringLiteral("Updated Data Site > ftp2.acme.example")));
    // The reply has no password: the local one is emptied, and an empty value is no secret.
    EXPECT_TRUE(log.contains(QStringLiteral("Updated Data Password > ")));

    // A reply with a password: written, never logged.
    write(QStringLiteral("working.ini"),
          {QStringLiteral("[Lab]"), QStringLiteral("[Data]"), QStringLiteral("Password=C0FFEE"),
           QStringLiteral("Hosttracefolder2=9999")});
    // Switched on before the second merge, as the merge looks at the local file's own flag to
    // decide whether the trace folder may be replaced. 3C4D staying in place below, and not 9999,
    // shows that it did.
    platform::IniFile(local).writeBool(QStringLiteral("Data"), QStringLiteral("UseLocalLAN"), true);
    // Emptied so that the checks below see only the second merge; the lines of the first would
    // otherwise still be there.
    log.clear();
    ASSERT_TRUE(mergelabconfig(reply, local, log));
    const platform::IniFile merged(local);
    EXPECT_EQ(merged.readString(QStringLiteral("Data"), QStringLiteral("Password"), {}),
              QStringLiteral("C0FFEE"));
    // The log names the files merged, whose folder may hold any letters.
    EXPECT_FALSE(testsupport::withoutfolders(log.join(QLatin1Char('\n'))).contains(QStringLiteral("C0FFEE")));
    EXPECT_TRUE(log.contains(QStringLiteral("Updated Data Password > *****")));
    // Without a [Lab] Name the local name stays; with UseLocalLAN the local folder stays; ForceAscii
    // is only ever switched on.
    EXPECT_EQ(merged.readString(QStringLiteral("Lab"), QStringLiteral("Name"), {}),
              QStringLiteral("Acme Optical Ltd"));
    EXPECT_EQ(merged.readString(QStringLiteral("Data"), QStringLiteral("Hosttracefolder2"), {}),
              QStringLiteral("3C4D"));
    // The second reply does not mention ForceAscii, and its absence does not switch the flag off.
    EXPECT_TRUE(merged.readBool(QStringLiteral("Data"), QStringLiteral("ForceAscii"), false));
}

TEST_F(LabSettingsTest, ReplyThatIsNotAnUploadIniChangesNothing)
{
    const QString local = copyfixture(QStringLiteral("acmeupload.ini"), QStringLiteral("acmeupload.ini"));
    const QByteArray before = filebytes(local);
    // A reply needs both sections. The four cases are a web page, a file without [Lab], a file
    // without [Data], and an empty file.
    const QList<QStringList> replies{
        {QStringLiteral("<html><body>Not Found</body></html>")},
        {QStringLiteral("[Data]"), QStringLiteral("Site=x")},
        {QStringLiteral("[Lab]"), QStringLiteral("Name=x")},
        {},
    };
    for (const QStringList &reply : replies) {
        SCOPED_TRACE(reply.join(QLatin1Char('|')).toStdString());
        // A page that is no ini file at all is logged as a file without a section.
        std::unique_ptr<testsupport::ExpectLog> nosection;
        if (reply.value(0).startsWith(QLatin1Char('<')))
            nosection = std::make_unique<testsupport::ExpectLog>(QStringLiteral("holds no section"));
        QStringList log;
        EXPECT_FALSE(mergelabconfig(write(QStringLiteral("working.ini"), reply), local, log));
        // The bytes were read once before the loop. Each pass is compared with that same state, so
        // a change made by any reply would show up.
        EXPECT_EQ(filebytes(local), before);
    }
}

TEST_F(LabSettingsTest, LatestFileIsFetchedOverHttpAndMerged)
{
    const QByteArray reply =
        filebytes(testsupport::dataPath(QStringLiteral("app/labs/latest_acmeupload.ini")));
    // The handler refers to the reply bytes, so they are declared before the server and outlive
    // it. It answers only when path, file name and folder all match; anything else gets a 404 with
    // an HTML body, which also serves as the laboratory that is not known below.
    httptest::server server([&reply](const httptest::request &req) {
        const QUrlQuery query(QUrl(QString::fromLatin1(req.target)).query());
        if (req.path() == "/cgi-bin/gf.php" &&
            query.queryItemValue(QStringLiteral("filename")) == QStringLiteral("acmeupload.ini") &&
            query.queryItemValue(QStringLiteral("sub")) == QStringLiteral("/private/fenwright/config_files/"))
            return httptest::response::text(200, "OK", reply);
        return httptest::response::text(404, "Not Found", "<html>missing</html>");
    });
    ASSERT_TRUE(server.listening());
    const QString host = QStringLiteral("127.0.0.1:") + QString::number(server.port());
    const QString url = latestconfigurl(QStringLiteral("http://"), host, QStringLiteral("acme"));
    EXPECT_EQ(url, QStringLiteral("http://") + host +
                       QStringLiteral(
                           "/cgi-bin/gf.php?sub=/private/fenwright/config_files/&filename=acmeupload.ini"));

    const QString local = copyfixture(QStringLiteral("acmeupload.ini"), QStringLiteral("acmeupload.ini"));
    const QString working = folder + QStringLiteral("workingupload.ini");
    // An old working file is left in place on purpose. The download has to replace its content,
    // since "stale" has no section and could not be merged.
    write(QStringLiteral("workingupload.ini"), {QStringLiteral("stale")});
    QStringList log;
    ASSERT_TRUE(getlatestlabconfig(url, working, local, httplabdownload(), log));
    EXPECT_EQ(log.value(0), url);
    EXPECT_EQ(filelines(local),
              filelines(testsupport::dataPath(QStringLiteral("app/labs/merged_acmeupload.ini"))));

    // A laboratory the site does not know: the download fails and the local file stays.
    const QString other = copyfixture(QStringLiteral("acmeupload.ini"), QStringLiteral("betaupload.ini"));
    const QByteArray before = filebytes(other);
    log.clear();
    EXPECT_FALSE(getlatestlabconfig(latestconfigurl(QStringLiteral("http://"), host, QStringLiteral("beta")),
                                    working, other, httplabdownload(), log));
    EXPECT_EQ(filebytes(other), before);
    // One request for each of the two calls: the 404 is not tried a second time.
    EXPECT_EQ(server.requests().size(), 2);
}

// A site that floods its answer to the laboratory's settings file: the download stops at the bound of a
// settings file, the partial file goes, the laboratory's file stays, and the reason is logged.
TEST_F(LabSettingsTest, AFloodedSettingsFileStopsAtItsBoundAndIsSaid)
{
    // 8388608 bytes. The log check below puts this number into the expected message, so a change
    // of the limit in the program makes this test fail.
    constexpr qint64 bound = 8 * 1024 * 1024; // what a settings file may be, written out
    httptest::server server([](const httptest::request &) {
        httptest::response r = httptest::response::text(200, "OK", "[Lab]\r\nName=Acme\r\n");
        // Without an announced length the client cannot refuse the answer in advance; it has to
        // count the bytes as they arrive. The body starts like a proper settings file, so its
        // first bytes give no reason to stop either.
        r.nolength = true;
        r.flood = 64 * 1024 * 1024;
        return r;
    });
    ASSERT_TRUE(server.listening());
    const QString host = QStringLiteral("127.0.0.1:") + QString::number(server.port());
    const QString url = latestconfigurl(QStringLiteral("http://"), host, QStringLiteral("acme"));
    const QString local = copyfixture(QStringLiteral("acmeupload.ini"), QStringLiteral("acmeupload.ini"));
    const QByteArray before = filebytes(local);
    const QString working = folder + QStringLiteral("workingupload.ini");
    QStringList log;
    QString why;
    // The download argument is left empty here, and the call still goes to the server, as the size
    // message in the log shows.
    EXPECT_FALSE(getlatestlabconfig(url, working, local, {}, log, &why));
    EXPECT_EQ(filebytes(local), before);
    EXPECT_FALSE(QFileInfo::exists(working));
    EXPECT_TRUE(
        log.join(QLatin1Char('\n')).contains(QStringLiteral("Download larger than %1 bytes").arg(bound)))
        << log.join(QLatin1Char('\n')).toStdString();
    // The server may send more than the client accepts, because data waits in buffers until the
    // connection closes. The 16 MiB of slack puts the limit at 24 MiB, well below the 64 MiB on
    // offer, so passing means that the transfer was cut off and not read to its end.
    EXPECT_LT(server.floodsent(), bound + 16 * 1024 * 1024);
}

} // namespace
