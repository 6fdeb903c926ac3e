// The Lab set up page: lab ids, the file written and read back, accounts, and a laboratory set up on
// the page that then receives a job over loopback FTP and by a LAN copy.

#include "app/pages/labsetup.h"
#include "app/pages/labsetuppage.h"
#include "app/pages/measurements.h"
#include "app/pages/measurementspage.h"

#include "../../foundation/httptestserver.h"
#include "../../labconnect/ftpserver.h"
#include "pagefixture.h"

#include "app/labsettings.h"
#include "app/uploadroutes.h"
#include "app/services/settingslocks.h"
#include "foundation/cipher.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <sys/stat.h>

using namespace pagetest;

TEST(Labid, PunctuationAndBlanksBecomeUnderscores)
{
    const struct {
        const char *name;
        const char *id;
    } cases[] = {
        {"Acme & Co. Ltd", "Acme___Co__Ltd"}, {"A!B*C,D~E", "A_B_C_D_E"}, {"Lab-1", "Lab-1"}, {"", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makelabid(QString::fromLatin1(c.name)), QString::fromLatin1(c.id));
    }
    // Characters above 255 stay.
    EXPECT_EQ(makelabid(QStringLiteral("Labor \u0141\u00f3d\u017a")),
              QStringLiteral("Labor_\u0141\u00f3d\u017a"));
}

TEST(Labsetupfile, WrittenValuesReadBackAndReachTheUploadSettings)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/labs/");
    const QString lanfolder = dir.path() + QStringLiteral("/lan/deep/trace_files");
    tlabsetupdata d;
    d.name = QStringLiteral("Acme & Co. Ltd");
    d.site = QStringLiteral("lan");
    d.username = QStringLiteral("ftpuser");
    d.ftppassword = QStringLiteral("ftp-secret");
    d.tracefolder = lanfolder;
    d.website = QStringLiteral("https://example.invalid");
    d.php = false;
    d.nidek = true;
    d.singlefolder = true;
    d.measurements = true;
    d.controlshape = false;
    d.passive = true;
    d.applycorrection = true;
    d.accounts = QStringLiteral("100:200");
    d.accountpasswords = QStringLiteral("p1:p2");
    d.metal = QStringLiteral("0.40");
    const tlabsetupwrite written = writelabsetup(folder, d);
    ASSERT_TRUE(written.written);
    EXPECT_EQ(written.labid, QStringLiteral("Acme___Co__Ltd"));
    EXPECT_TRUE(written.errors.isEmpty());
    // The site "lan" (case ignored) is a copy into a folder: the folder is made.
    EXPECT_TRUE(QFileInfo(lanfolder).isDir());

    // Secrets are stored as cipher text only.
    const QByteArray file = readbytes(folder + QStringLiteral("Acme___Co__Ltdupload.ini"));
    EXPECT_FALSE(file.contains("ftp-secret"));
    EXPECT_FALSE(file.contains("ftpuser"));

    const tlabsetupdata back = readlabsetup(folder, written.labid);
    EXPECT_EQ(back.name, d.name);
    EXPECT_EQ(back.username, d.username);
    EXPECT_EQ(back.ftppassword, d.ftppassword);
    EXPECT_EQ(back.tracefolder, lanfolder);
    // No measurements folder was given: the trace folder with "trace_files" replaced.
    EXPECT_EQ(back.measurementsfolder, dir.path() + QStringLiteral("/lan/deep/measurements"));
    EXPECT_FALSE(back.php);
    EXPECT_TRUE(back.nidek && back.singlefolder && back.measurements && back.passive && back.applycorrection);
    EXPECT_FALSE(back.controlshape);
    EXPECT_EQ(back.metal, QStringLiteral("0.40"));
    EXPECT_EQ(back.plastic, QString());
    // Full Rim was written empty: read as such, not as Metal's value (its default when absent).
    EXPECT_EQ(back.fullrim, QString());

    // The upload reads the same file: route, user, password and folder are what was typed.
    const tlabsettings route =
        readlabsettings(folder + QStringLiteral("Acme___Co__Ltdupload.ini"), QStringLiteral("100"));
    EXPECT_EQ(route.labname, d.name);
    EXPECT_EQ(route.ftpuser, d.username);
    EXPECT_EQ(route.ftppassword, d.ftppassword);
    EXPECT_EQ(route.Hosttracefolder, lanfolder);
    EXPECT_EQ(route.Useraccountpassword, QStringLiteral("p1"));
    EXPECT_TRUE(route.UseNidek);
    EXPECT_FALSE(route.UsePHP);

    EXPECT_TRUE(deletelabsetup(folder, written.labid));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Acme___Co__Ltdupload.ini")));
}

TEST(Labsetupfile, NoLabIdOrOneLeavingTheFolderWritesNothing)
{
    QTemporaryDir dir;
    tlabsetupdata d;
    EXPECT_FALSE(writelabsetup(dir.path(), d).written);
    d.labid = QStringLiteral("../evil");
    EXPECT_FALSE(writelabsetup(dir.path() + QStringLiteral("/labs"), d).written);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/evilupload.ini")));
}

TEST(Labaccounts, RowsJoinAndCipheredSections)
{
    QList<tlabaccount> rows = splitaccounts(QStringLiteral("100:200"), QStringLiteral("p1"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].account, QStringLiteral("200"));
    EXPECT_EQ(rows[1].password, QString());

    EXPECT_FALSE(updateaccountrow(rows, QStringLiteral("   "), QStringLiteral("x")));
    EXPECT_TRUE(updateaccountrow(rows, QStringLiteral(" 200 "), QStringLiteral("p2")));
    EXPECT_TRUE(updateaccountrow(rows, QStringLiteral("A:B"), QStringLiteral("p:3")));
    ASSERT_EQ(rows.size(), 3);
    QString accounts;
    QString passwords;
    joinaccounts(rows, accounts, passwords);
    EXPECT_EQ(accounts, QStringLiteral("100:200:\"A:B\""));
    EXPECT_EQ(passwords, QStringLiteral("p1:p2:\"p:3\""));
    const QList<tlabaccount> again = splitaccounts(accounts, passwords);
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again[2].account, QStringLiteral("A:B"));
    EXPECT_EQ(again[2].password, QStringLiteral("p:3"));

    QTemporaryDir dir;
    ASSERT_TRUE(writelabaccounts(dir.path(), QStringLiteral("lab"), QStringLiteral("100:200"),
                                 QStringLiteral("p1"), true, false));
    const platform::IniFile ini(dir.path() + QStringLiteral("/labupload.ini"));
    EXPECT_EQ(decryptfromhex(ini.readString(QStringLiteral("100"), QStringLiteral("Password"), {})), "p1");
    EXPECT_TRUE(ini.valueExists(QStringLiteral("200"), QStringLiteral("Password")));
    EXPECT_EQ(ini.readString(QStringLiteral("200"), QStringLiteral("Password"), QStringLiteral("x")),
              QString());
    EXPECT_TRUE(ini.readBool(QStringLiteral("Data"), QStringLiteral("Passive"), false));
}

// Every road that makes or rewrites a laboratory's upload ini leaves it its owner's alone, also a
// laboratory without any password yet (the first password typed never lands in a file others read).
TEST(Labsetupfile, EveryRoadThatMakesAnUploadIniMakesItItsOwnersAlone)
{
    const mode_t keptmask = ::umask(022);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/labs/");
    auto mode = [](const QString &path) {
        struct stat st {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0777u;
    };
    // The maker's file as it is served: no password in it.
    const QString served = dir.path() + QStringLiteral("/served.ini");
    ASSERT_TRUE(writebytes(served, "[Lab]\r\nName=Served Lab\r\n[Data]\r\nSite=LAN\r\n"));
    const struct {
        const char *road;
        QString file;
        std::function<bool()> make;
    } roads[] = {
        {"Lab set up, no password", folder + QStringLiteral("Plain_Labupload.ini"),
         [&] {
             tlabsetupdata d;
             d.name = QStringLiteral("Plain Lab");
             d.site = QStringLiteral("ftp.example.invalid");
             return writelabsetup(folder, d).written;
         }},
        {"account editor", folder + QStringLiteral("accupload.ini"),
         [&] {
             return writelabaccounts(folder, QStringLiteral("acc"), QStringLiteral("100"), QString(), false,
                                     false);
         }},
        {"latest file from the maker's site", folder + QStringLiteral("servedupload.ini"),
         [&] {
             QStringList log;
             const tlabdownload download = [&](const QString &, const QString &target) {
                 return QFile::copy(served, target);
             };
             return getlatestlabconfig(QStringLiteral("https://example.invalid/servedupload.ini"),
                                       dir.path() + QStringLiteral("/workingupload.ini"),
                                       folder + QStringLiteral("servedupload.ini"), download, log);
         }},
    };
    QDir().mkpath(folder);
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_TRUE(road.make());
        EXPECT_EQ(mode(road.file), 0600u);
    }
    EXPECT_EQ(mode(dir.path() + QStringLiteral("/workingupload.ini")), 0600u);
    ::umask(keptmask);
}

// ---- On the page ------------------------------------------------------------------------------------------

class Labsetuppage : public programfixture
{
protected:
    void fill(const QString &name, const QString &site, const QString &folder)
    {
        TLabsetuppage &p = *w->Labsetuppage;
        p.Labidlab->clear();
        p.Labnameed->setText(name);
        p.FTPHosted->setText(site);
        p.FTPUsernameed->setText(QStringLiteral("lab"));
        p.FTPUserpassworded->setText(QStringLiteral("secret-pw"));
        p.Tracefoldered->setText(folder);
        p.PHPChk->setChecked(false);
        p.Labcontrolchk->setChecked(false);
        p.Passivechk->setChecked(true);
        p.Label18Click();
        p.AccountLEdit->setText(QStringLiteral("1234"));
        p.PasswordLedit->setText(QStringLiteral("acc-pw"));
        p.UpdateAccBtnClick();
        p.CloseAccBtnClick();
        p.UpdateftpconfigbtnClick();
    }

    // Lab set up unlocked with today's password and its first laboratory shown.
    TLabsetuppage &showfirstlab()
    {
        w->PageControl->setCurrentWidget(w->ftpsetuptab);
        TLabsetuppage &p = *w->Labsetuppage;
        p.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
        w->labstv->setCurrentItem(w->labstv->topLevelItem(0));
        p.labstvClick();
        return p;
    }
};

TEST_F(Labsetuppage, ALaboratorySetUpOnThePageReceivesAJobOverFtpAndByLanCopy)
{
    testsupport::FtpServer server{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), jobbytes("A1")));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_TRUE(w->Labsetuppage);
    EXPECT_EQ(w->Labcb->count(), 0);

    const QString lan = root + QStringLiteral("lan/traces");
    fill(QStringLiteral("FTP Lab"), server.site(), QStringLiteral("traces"));
    fill(QStringLiteral("Lan Lab"), QStringLiteral("LAN"), lan);
    // Both laboratories are in every list at once.
    EXPECT_EQ(w->labstv->topLevelItemCount(), 2);
    ASSERT_GE(w->Labcb->findText(QStringLiteral("FTP Lab")), 0);
    ASSERT_GE(w->Labcb->findText(QStringLiteral("Lan Lab")), 0);
    EXPECT_TRUE(QFileInfo(lan).isDir());

    {
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab"), {QStringLiteral("A1.oma")}));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload completed"
        w->UploadbtnClick();
        EXPECT_EQ(readbytes(server.path(QStringLiteral("traces/1234/A1.oma"))).left(20),
                  jobbytes("A1").left(20))
            << uploadlog().join(QLatin1Char('\n')).toStdString();
    }
    {
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload completed"
        w->UploadbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Upload completed"));
        EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("/A1.oma")))
            << uploadlog().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_FALSE(uploadlog().join(QLatin1Char('\n')).contains(QLatin1String("secret-pw")));
}

TEST_F(Labsetuppage, ShowingALaboratoryLeavesTheChosenRouteAloneAndDeleteRemovesItEverywhere)
{
    writelab(QStringLiteral("one"),
             {"[Lab]", "Name=One", "[Data]", "Site=LAN", "Hosttracefolder=" + root + "one",
              "UserAccountnumber=1", "[Control]", "Shape=0"});
    writelab(QStringLiteral("two"),
             {"[Lab]", "Name=Two", "[Data]", "Site=127.0.0.1:1", "PHP=0", "Passive=1", "UserAccountnumber=2",
              "[Correction]", "Plastic=0.10", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("One"), {}));
    ASSERT_TRUE(w->UseLan);

    TLabsetuppage &p = *w->Labsetuppage;
    QTreeWidgetItem *two = w->labstv->findItems(QStringLiteral("two"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(two);
    w->labstv->setCurrentItem(two);
    p.labstvClick();
    EXPECT_EQ(p.Labidlab->text(), QStringLiteral("two"));
    EXPECT_EQ(p.FTPHosted->text(), QStringLiteral("127.0.0.1:1"));
    EXPECT_TRUE(p.Passivechk->isChecked());
    EXPECT_FALSE(p.PHPChk->isChecked());
    EXPECT_EQ(p.Plasticed->text(), QStringLiteral("0.10"));
    // The chosen laboratory's route is untouched.
    EXPECT_TRUE(w->UseLan);
    EXPECT_TRUE(w->UsePHP);

    // The change handlers write nothing while a laboratory is shown.
    p.loadingdata = true;
    p.Passivechk->setChecked(false);
    p.updateaccount();
    p.loadingdata = false;
    EXPECT_TRUE(platform::IniFile(labs + QStringLiteral("twoupload.ini"))
                    .readBool(QStringLiteral("Data"), QStringLiteral("Passive"), false));

    {
        // Delete asks first; No keeps the laboratory.
        scripteddialogs dialogs;
        dialogs.answer(mrno);
        p.DeleteftpbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Delete the laboratory \"Two\" (Lab ID two)?"));
        EXPECT_TRUE(QFileInfo::exists(labs + QStringLiteral("twoupload.ini")));
        dialogs.answer(mryes);
        p.DeleteftpbtnClick();
    }
    EXPECT_FALSE(QFileInfo::exists(labs + QStringLiteral("twoupload.ini")));
    EXPECT_EQ(w->labstv->topLevelItemCount(), 1);
    EXPECT_EQ(w->Labcb->findText(QStringLiteral("Two")), -1);
    EXPECT_EQ(w->Weblabcb->findText(QStringLiteral("Two")), -1);
    EXPECT_EQ(w->Measurementlabcb->findText(QStringLiteral("Two")), -1);
}

TEST_F(Labsetuppage, AccountEditorShowsEveryAccountAndWritesTheirSections)
{
    writelab(QStringLiteral("acc"), {"[Lab]", "Name=Acc", "[Data]", "Site=LAN", "UserAccountnumber=100:200",
                                     "UserPassword=p1", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = *w->Labsetuppage;
    p.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
    w->labstv->setCurrentItem(w->labstv->topLevelItem(0));
    p.labstvClick();
    EXPECT_FALSE(p.Accounted->isEnabled());
    p.Label18Click();
    EXPECT_TRUE(p.Accounted->isEnabled());
    EXPECT_TRUE(p.AccountsGB->isVisibleTo(&p));
    ASSERT_EQ(p.AccountsLV->topLevelItemCount(), 2);
    EXPECT_EQ(p.AccountsLV->topLevelItem(1)->text(0), QStringLiteral("200"));
    EXPECT_EQ(p.AccountsLV->topLevelItem(1)->text(1), QString());

    // Picking a row fills the edits; a new password for it, then a third account.
    p.AccountsLV->setCurrentItem(p.AccountsLV->topLevelItem(0));
    p.AccountsLVClick();
    EXPECT_EQ(p.AccountLEdit->text(), QStringLiteral("100"));
    p.PasswordLedit->setText(QStringLiteral("new1"));
    p.UpdateAccBtnClick();
    p.AccountLEdit->setText(QStringLiteral("300"));
    p.PasswordLedit->setText(QStringLiteral("p3"));
    p.UpdateAccBtnClick();
    ASSERT_EQ(p.AccountsLV->topLevelItemCount(), 3);
    p.AccountsLV->topLevelItem(1)->setSelected(true);
    p.RemoveAccBtnClick();
    p.CloseAccBtnClick();
    EXPECT_FALSE(p.AccountsGB->isVisibleTo(&p));
    EXPECT_EQ(p.Accounted->text(), QStringLiteral("100:300"));

    const platform::IniFile ini(labs + QStringLiteral("accupload.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"), {}),
              QStringLiteral("100:300"));
    EXPECT_EQ(decryptfromhex(ini.readString(QStringLiteral("100"), QStringLiteral("Password"), {})),
              QStringLiteral("new1"));
    EXPECT_EQ(decryptfromhex(ini.readString(QStringLiteral("300"), QStringLiteral("Password"), {})),
              QStringLiteral("p3"));
}

TEST_F(Labsetuppage, TodaysDatePasswordOpensTheLockAndShowsTheServerFields)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 3, 7), QTime(23, 59)));
    platform::ClockOverride useclock(clock);
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = *w->Labsetuppage;
    const QList<QWidget *> secret = {p.Secretgrp,      p.PHPChk,        p.MeasurementChk,  p.Nidekchk,
                                     p.UseLanLocalChk, p.ForceAsciiChk, p.Singlefolderchk, p.Corrpnl};
    auto locked = [&] {
        return !p.FTPPasspanel->isHidden() && !p.Labfieldspnl->isEnabled() &&
               std::all_of(secret.begin(), secret.end(), [](QWidget *s) { return s->isHidden(); });
    };
    EXPECT_TRUE(locked());
    // Yesterday's password, a prefix of today's, and today's after midnight passed do not open it.
    for (const char *wrong : {"060324", "07032"}) {
        p.FTPPassed->clear();
        QTest::keyClicks(p.FTPPassed, QString::fromLatin1(wrong));
        EXPECT_TRUE(locked()) << wrong;
    }
    p.FTPPassed->clear();
    clock.setNow(QDateTime(QDate(2024, 3, 8), QTime(0, 0, 1)));
    QTest::keyClicks(p.FTPPassed, QStringLiteral("070324"));
    EXPECT_TRUE(locked());

    p.FTPPassed->clear();
    QTest::keyClicks(p.FTPPassed, QStringLiteral("080324"));
    EXPECT_TRUE(p.FTPPasspanel->isHidden());
    EXPECT_TRUE(p.Labfieldspnl->isEnabled());
    for (QWidget *s : secret)
        EXPECT_FALSE(s->isHidden()) << s->objectName().toStdString();
    // The control-shape box and the site are never hidden.
    EXPECT_FALSE(p.Labcontrolchk->isHidden());
    EXPECT_FALSE(p.FTPHosted->isHidden());
}

// A second laboratory is added on the page by showing the first and typing a new name: the new name
// gets a file of its own and the first keeps its settings (its user and password included); every
// file holding a password is its owner's alone, also one that was readable by others before; the
// Traces page keeps the laboratory the user had chosen.
TEST_F(Labsetuppage, ANewNameAddsALaboratoryAndLeavesTheShownOneIntact)
{
    const QString first = labs + QStringLiteral("ftplabupload.ini");
    writelab(QStringLiteral("ftplab"),
             {"[Lab]", "Name=FTP Lab", "[Data]", "Site=ftp.one.example", "PHP=0",
              "User2=" + encrypttohex(QStringLiteral("one-user")),
              "Password=" + encrypttohex(QStringLiteral("one-pw")), "UserAccountnumber=1",
              "UserPassword=acc-one", "[Control]", "Shape=0"});
    writelab(QStringLiteral("Other_Lab"), {"[Lab]", "Name=Other Lab", "[Data]", "Site=LAN",
                                           "UserAccountnumber=9", "[Control]", "Shape=0"});
    ASSERT_TRUE(QFile::setPermissions(first, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Other Lab"), {}));
    TLabsetuppage &p = *w->Labsetuppage;
    QTreeWidgetItem *node = w->labstv->findItems(QStringLiteral("ftplab"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(node);
    w->labstv->setCurrentItem(node);
    p.labstvClick();
    ASSERT_EQ(p.FTPUsernameed->text(), QStringLiteral("one-user"));

    p.Labnameed->setText(QStringLiteral("Secret Lab"));
    p.FTPHosted->setText(QStringLiteral("ftp.two.example"));
    p.FTPUsernameed->setText(QStringLiteral("two-user"));
    p.FTPUserpassworded->setText(QStringLiteral("two-pw"));
    p.Accounted->setText(QStringLiteral("2"));
    p.Passworded->setText(QStringLiteral("acc-two"));
    {
        scripteddialogs dialogs;
        p.UpdateftpconfigbtnClick();
        EXPECT_TRUE(dialogs.questions().isEmpty());
    }
    EXPECT_EQ(p.Labidlab->text(), QStringLiteral("Secret_Lab"));
    const QString second = labs + QStringLiteral("Secret_Labupload.ini");
    const platform::IniFile one(first);
    EXPECT_EQ(one.readString(QStringLiteral("Lab"), QStringLiteral("Name"), {}), QStringLiteral("FTP Lab"));
    EXPECT_EQ(one.readString(QStringLiteral("Data"), QStringLiteral("Site"), {}),
              QStringLiteral("ftp.one.example"));
    EXPECT_EQ(decryptfromhex(one.readString(QStringLiteral("Data"), QStringLiteral("User2"), {})),
              "one-user");
    EXPECT_EQ(decryptfromhex(one.readString(QStringLiteral("Data"), QStringLiteral("Password"), {})),
              "one-pw");
    EXPECT_EQ(one.readString(QStringLiteral("Data"), QStringLiteral("UserPassword"), {}),
              QStringLiteral("acc-one"));
    const platform::IniFile two(second);
    EXPECT_EQ(two.readString(QStringLiteral("Lab"), QStringLiteral("Name"), {}),
              QStringLiteral("Secret Lab"));
    EXPECT_EQ(decryptfromhex(two.readString(QStringLiteral("Data"), QStringLiteral("Password"), {})),
              "two-pw");
    EXPECT_EQ(two.readString(QStringLiteral("Data"), QStringLiteral("UserPassword"), {}),
              QStringLiteral("acc-two"));
    ASSERT_GE(w->Labcb->findText(QStringLiteral("Secret Lab")), 0);
    ASSERT_GE(w->Labcb->findText(QStringLiteral("FTP Lab")), 0);
    EXPECT_EQ(w->Labcb->currentText(), QStringLiteral("Other Lab"));
    EXPECT_EQ(w->labstv->currentItem() ? w->labstv->currentItem()->text(0) : QString(),
              QStringLiteral("Secret_Lab"));

    // The shown laboratory written again keeps its id; the first file is rewritten owner-only too.
    p.SuppAlterchk->setChecked(true);
    p.UpdateftpconfigbtnClick();
    w->labstv->setCurrentItem(w->labstv->findItems(QStringLiteral("ftplab"), Qt::MatchExactly).value(0));
    p.labstvClick();
    p.Websiteed->setText(QStringLiteral("www.one.example"));
    p.UpdateftpconfigbtnClick();
    EXPECT_EQ(w->labstv->topLevelItemCount(), 3);
    for (const QString &file : {first, second}) {
        SCOPED_TRACE(file.toStdString());
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    // A new name that is another laboratory's is written over it only when the user says so.
    p.Labnameed->setText(QStringLiteral("Other Lab"));
    p.Labidlab->setText(QStringLiteral("ftplab"));
    scripteddialogs dialogs;
    dialogs.answer(mrno);
    p.UpdateftpconfigbtnClick();
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(platform::IniFile(labs + QStringLiteral("Other_Labupload.ini"))
                  .readString(QStringLiteral("Data"), QStringLiteral("Site"), {}),
              QStringLiteral("LAN"));
}

TEST_F(Labsetuppage, ALaboratoryAddedOnThePageCanBeChosenOnTheTracesPageAtOnce)
{
    ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), jobbytes("A1")));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    w->PageControl->setCurrentWidget(w->Filestab);
    EXPECT_FALSE(w->Uploadlbl->isVisible());
    EXPECT_FALSE(w->Labcb->isVisible());

    fill(QStringLiteral("Lan Lab"), QStringLiteral("LAN"), root + QStringLiteral("lan/traces"));
    EXPECT_TRUE(w->Uploadlbl->isVisible());
    ASSERT_TRUE(w->Labcb->isVisible());
    EXPECT_EQ(w->Labcb->currentText(), QStringLiteral("Lan Lab"));
    // Chosen on the Traces page, with a job highlighted, the upload buttons are there.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
    w->ListView1Click();
    EXPECT_TRUE(w->Uploadbtn->isVisible());

    // The last laboratory deleted takes the list and the buttons away again.
    w->labstv->setCurrentItem(w->labstv->topLevelItem(0));
    scripteddialogs dialogs;
    dialogs.answer(mryes);
    w->Labsetuppage->DeleteftpbtnClick();
    EXPECT_EQ(w->Labcb->count(), 0);
    EXPECT_FALSE(w->Uploadlbl->isVisible());
    EXPECT_FALSE(w->Labcb->isVisible());
    EXPECT_FALSE(w->Uploadbtn->isVisible());
    EXPECT_FALSE(w->Uploadbtn2->isVisible());
}

TEST_F(Labsetuppage, OpeningTheAccountEditorMovesNoField)
{
    writelab(QStringLiteral("acc"), {"[Lab]", "Name=Acc", "[Data]", "Site=LAN", "UserAccountnumber=100:200",
                                     "UserPassword=p1", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = showfirstlab();
    QCoreApplication::processEvents();

    const QList<QWidget *> fields{w->labstv,       p.Labnameed,          p.FTPHosted,   p.FTPUsernameed,
                                  p.Tracefoldered, p.Accounted,          p.Passworded,  p.Passivechk,
                                  p.Plasticed,     p.Updateftpconfigbtn, p.Deleteftpbtn};
    auto places = [&] {
        QList<QRect> rects;
        for (const QWidget *field : fields)
            rects << QRect(field->mapTo(w.get(), QPoint(0, 0)), field->size());
        return rects;
    };
    const QList<QRect> before = places();
    p.Label18Click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(p.AccountsGB->isVisible());
    const QList<QRect> after = places();
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << fields[i]->objectName().toStdString();
    // The editor opens over the fields at the left edge, at the height of the account number as far as
    // the page reaches.
    EXPECT_EQ(p.AccountsGB->x(), 2);
    EXPECT_EQ(p.AccountsGB->y(),
              qMax(0, qMin(p.Accounted->mapTo(&p, QPoint(0, 0)).y(), p.height() - p.AccountsGB->height())));
    EXPECT_LE(p.AccountsGB->geometry().bottom(), p.rect().bottom());
}

// A laboratory's name is one laboratory's (the lists are keyed by it): a name another laboratory has,
// whatever its lab id, blanks or letter case, is written only after asking, and then over that
// laboratory, so the trace combo never lists a name twice.
TEST_F(Labsetuppage, ANameAnotherLaboratoryHasIsAskedAboutAndNeverListedTwice)
{
    writelab(QStringLiteral("meas1"),
             {"[Lab]", "Name=Meas Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + root + "one",
              "UserAccountnumber=1", "[Control]", "Shape=0"});
    writelab(QStringLiteral("other"),
             {"[Lab]", "Name=Other Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + root + "other",
              "UserAccountnumber=2", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = *w->Labsetuppage;
    auto show = [&](const QString &labid) {
        w->labstv->setCurrentItem(w->labstv->findItems(labid, Qt::MatchExactly).value(0));
        p.labstvClick();
    };
    auto listed = [&](const QString &name) {
        int n = 0;
        for (int i = 0; i < w->Labcb->count(); ++i)
            n += w->Labcb->itemText(i).compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
        return n;
    };
    const QStringList files{QStringLiteral("meas1upload.ini"), QStringLiteral("otherupload.ini")};

    for (const QString &typed : {QStringLiteral("Meas Lab"), QStringLiteral(" meas lab ")}) {
        SCOPED_TRACE(typed.toStdString());
        show(QStringLiteral("other"));
        p.Labnameed->setText(typed);
        p.FTPHosted->setText(QStringLiteral("ftp.new.example"));
        scripteddialogs dialogs;
        dialogs.answer(mrno);
        p.UpdateftpconfigbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message,
                  QStringLiteral("A laboratory named \"") + typed.trimmed() +
                      QStringLiteral("\" exists already (Lab ID meas1). Replace its settings?"));
        EXPECT_EQ(QDir(labs).entryList(QDir::Files, QDir::Name), files);
        EXPECT_EQ(listed(QStringLiteral("Meas Lab")), 1);
    }

    // Yes writes the shown values over the laboratory of that name; no second file, no second entry.
    show(QStringLiteral("other"));
    p.Labnameed->setText(QStringLiteral("Meas Lab"));
    p.FTPHosted->setText(QStringLiteral("ftp.new.example"));
    {
        scripteddialogs dialogs;
        dialogs.answer(mryes);
        p.UpdateftpconfigbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
    }
    EXPECT_EQ(QDir(labs).entryList(QDir::Files, QDir::Name), files);
    EXPECT_EQ(
        platform::IniFile(labs + files[0]).readString(QStringLiteral("Data"), QStringLiteral("Site"), {}),
        QStringLiteral("ftp.new.example"));
    EXPECT_EQ(
        platform::IniFile(labs + files[1]).readString(QStringLiteral("Lab"), QStringLiteral("Name"), {}),
        QStringLiteral("Other Lab"));
    EXPECT_EQ(p.Labidlab->text(), QStringLiteral("meas1"));
    EXPECT_EQ(listed(QStringLiteral("Meas Lab")), 1);
    EXPECT_EQ(listed(QStringLiteral("Other Lab")), 1);

    // The laboratory written again under its own name is not asked about.
    show(QStringLiteral("meas1"));
    p.Websiteed->setText(QStringLiteral("www.meas.example"));
    scripteddialogs dialogs;
    p.UpdateftpconfigbtnClick();
    EXPECT_TRUE(dialogs.questions().isEmpty());
    EXPECT_EQ(
        platform::IniFile(labs + files[0]).readString(QStringLiteral("Data"), QStringLiteral("Website"), {}),
        QStringLiteral("www.meas.example"));
}

// A laboratory made from the one shown, its measurement folder left as shown, gets its own, worked out
// from its own trace folder, whether the shown folder was worked out or stored (every laboratory the
// page has written stores one), and the folder is made for a copy route; a measurement folder typed is
// kept. The shown laboratories keep theirs. The new file is its owner's alone though it holds no password.
TEST_F(Labsetuppage, ALaboratoryMadeFromTheShownOneTakesItsOwnMeasurementFolder)
{
    const mode_t keptmask = ::umask(022);
    writelab(QStringLiteral("lab1"),
             {"[Lab]", "Name=Lab One", "[Data]", "Site=LAN",
              "Hosttracefolder2=" + encrypttohex(root + QStringLiteral("lab1/trace_files")),
              "UserAccountnumber=1", "[Control]", "Shape=0"});
    writelab(QStringLiteral("Branch_Lab"),
             {"[Lab]", "Name=Branch Lab", "[Data]", "Site=LAN",
              "Hosttracefolder2=" + encrypttohex(root + QStringLiteral("branch/trace_files")),
              "UserAccountnumber=2", "[Control]", "Shape=0"});
    // A folder stored that is not the one worked out from the trace folder.
    writelab(QStringLiteral("depot"),
             {"[Lab]", "Name=Depot", "[Data]", "Site=LAN",
              "Hosttracefolder2=" + encrypttohex(root + QStringLiteral("depot/trace_files")),
              "HostMeasurementfolder2=" + encrypttohex(root + QStringLiteral("depotmeasures")),
              "UserAccountnumber=3", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = *w->Labsetuppage;
    auto show = [&](const QString &labid) {
        w->labstv->setCurrentItem(w->labstv->findItems(labid, Qt::MatchExactly).value(0));
        p.labstvClick();
    };
    show(QStringLiteral("lab1"));
    ASSERT_EQ(p.Measurementsfoldered->text(), root + QStringLiteral("lab1/measurements"));
    // Branch Lab written once on the page: its measurement folder is stored from then on.
    show(QStringLiteral("Branch_Lab"));
    p.UpdateftpconfigbtnClick();
    ASSERT_EQ(readmeasurementroute(labs + QStringLiteral("Branch_Labupload.ini")).folder,
              root + QStringLiteral("branch/measurements"));
    ASSERT_FALSE(platform::IniFile(labs + QStringLiteral("Branch_Labupload.ini"))
                     .readString(QStringLiteral("Data"), QStringLiteral("HostMeasurementfolder2"), {})
                     .isEmpty());

    const struct {
        const char *from;
        const char *name;
        const char *labid;
        QString tracefolder;
        QString typedmeasurements; // empty: left as shown
        QString expected;
    } cases[] = {
        {"lab1", "Lab Two", "Lab_Two", root + QStringLiteral("lab2/trace_files"), QString(),
         root + QStringLiteral("lab2/measurements")},
        {"lab1", "Lab Three", "Lab_Three", root + QStringLiteral("lab3/trace_files"),
         root + QStringLiteral("m3"), root + QStringLiteral("m3")},
        {"Branch_Lab", "Annex Lab", "Annex_Lab", root + QStringLiteral("annex/trace_files"), QString(),
         root + QStringLiteral("annex/measurements")},
        {"Branch_Lab", "Annex Two", "Annex_Two", root + QStringLiteral("annex2/trace_files"),
         root + QStringLiteral("m4"), root + QStringLiteral("m4")},
        {"depot", "Depot Annex", "Depot_Annex", root + QStringLiteral("depot2/trace_files"), QString(),
         root + QStringLiteral("depot2/measurements")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        show(QString::fromLatin1(c.from));
        p.Labnameed->setText(QString::fromLatin1(c.name));
        p.Tracefoldered->setText(c.tracefolder);
        if (!c.typedmeasurements.isEmpty())
            p.Measurementsfoldered->setText(c.typedmeasurements);
        scripteddialogs dialogs;
        p.UpdateftpconfigbtnClick();
        EXPECT_TRUE(dialogs.questions().isEmpty());
        const QString file = labs + QString::fromLatin1(c.labid) + QStringLiteral("upload.ini");
        EXPECT_EQ(readmeasurementroute(file).folder, c.expected);
        EXPECT_TRUE(QFileInfo(c.expected).isDir());
        EXPECT_EQ(p.Measurementsfoldered->text(), c.expected);
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The shown laboratories keep their own folders.
    EXPECT_EQ(readmeasurementroute(labs + QStringLiteral("lab1upload.ini")).folder,
              root + QStringLiteral("lab1/measurements"));
    EXPECT_EQ(readmeasurementroute(labs + QStringLiteral("Branch_Labupload.ini")).folder,
              root + QStringLiteral("branch/measurements"));
    EXPECT_EQ(readmeasurementroute(labs + QStringLiteral("depotupload.ini")).folder,
              root + QStringLiteral("depotmeasures"));

    // A measurement sent to Annex Lab lands in Annex Lab's folder, not in Branch Lab's.
    ASSERT_TRUE(writebytes(local + QStringLiteral("Measurements/M1.oma"), jobbytes("M1")));
    TMeasurementspage &m = *w->Measurementspage;
    m.Uploadmeasurementstocb->setCurrentIndex(
        m.Uploadmeasurementstocb->findText(QStringLiteral("Annex Lab")));
    ASSERT_TRUE(m.UploadmeasurementstocbClick());
    m.ShowCapturedMeasurements();
    ASSERT_EQ(m.MeasurementsCapturedlv->topLevelItemCount(), 1);
    m.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload completed"
        m.DoUploadmeasurementsbtnClick();
    }
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("annex/measurements/M1.oma")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("branch/measurements/M1.oma")));
    ::umask(keptmask);
}

// A Measurements folder that is the trace folder is refused as that, not as an empty field, whether it
// was typed or left as shown (worked out from the trace folder, which was then changed to that folder);
// nothing is written.
TEST_F(Labsetuppage, AMeasurementFolderThatIsTheTraceFolderIsRefusedAsSuch)
{
    writelab(QStringLiteral("lab1"),
             {"[Lab]", "Name=Lab One", "[Data]", "Site=LAN", "Measurements=1",
              "Hosttracefolder2=" + encrypttohex(root + QStringLiteral("lab1/trace_files")),
              "UserAccountnumber=1", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = showfirstlab();
    const QByteArray before = readbytes(labs + QStringLiteral("lab1upload.ini"));
    const struct {
        const char *name;
        QString tracefolder;
        QString typed; // empty: Measurements left as shown
    } rows[] = {
        {"typed", root + QStringLiteral("lab1/x"), root + QStringLiteral("lab1/x/")},
        {"left as shown", root + QStringLiteral("lab1/measurements"), QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        w->labstv->setCurrentItem(w->labstv->findItems(QStringLiteral("lab1"), Qt::MatchExactly).value(0));
        p.labstvClick();
        ASSERT_EQ(p.Measurementsfoldered->text(), root + QStringLiteral("lab1/measurements"));
        p.Tracefoldered->setText(row.tracefolder);
        if (!row.typed.isEmpty())
            p.Measurementsfoldered->setText(row.typed);
        p.MeasurementChk->setChecked(true);
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        p.UpdateftpconfigbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message,
                  QStringLiteral("The measurement folder is the trace folder: measurements would replace the "
                                 "laboratory's jobs. Please give Measurements a folder of its own."));
        EXPECT_EQ(readbytes(labs + QStringLiteral("lab1upload.ini")), before);
    }
}

// A laboratory whose measurement folder is kept in the plain Hostmeasurementfolder key (an older file's)
// shows it, and Update keeps it as shown, stored with the rest, for a copy route by "LAN" or by "Local"
// and for a server: the folder is the laboratory's own, never taken for one to be worked out from the
// trace folder (which holds none), and the Measurements page sends there. An older file's relative
// default ("measurements") is judged only where the laboratory takes measurements: a copy laboratory
// without them keeps it and its file is written by Update, while one with them (by "LAN" or by "Local")
// is told it is no full path, nothing written, and the Measurements page refuses it when used.
TEST_F(Labsetuppage, AMeasurementFolderInThePlainKeyIsShownAndKeptByUpdate)
{
    const QString notfull =
        QStringLiteral("The measurement folder is not a full path: please give Measurements the whole path "
                       "of the laboratory's folder.");
    const struct {
        const char *name;
        QStringList route;
        QString folder;
        bool measurements;
        QString said; // Update's refusal; empty when it writes
    } rows[] = {
        {"LAN", {"Site=LAN"}, root + QStringLiteral("plain/meas"), true, {}},
        {"Local",
         {"Site=ftp.plain.example", "UseLocalLAN=1", "PHP=0"},
         root + QStringLiteral("plain/local"),
         true,
         {}},
        {"a server", {"Site=ftp.plain.example", "PHP=0"}, QStringLiteral("oldmeasures"), true, {}},
        {"LAN, the relative default, no measurements",
         {"Site=LAN"},
         QStringLiteral("measurements"),
         false,
         {}},
        {"Local, the relative default, no measurements",
         {"Site=ftp.plain.example", "UseLocalLAN=1", "PHP=0"},
         QStringLiteral("measurements"),
         false,
         {}},
        {"LAN, the relative default, with measurements",
         {"Site=LAN"},
         QStringLiteral("measurements"),
         true,
         notfull},
        // Copied by its local flag beside a server's site: a copy route all the same.
        {"Local, the relative default, with measurements",
         {"Site=ftp.plain.example", "UseLocalLAN=1", "PHP=0"},
         QStringLiteral("measurements"),
         true,
         notfull},
    };
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("plain/jobs")));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        w.reset();
        writelab(QStringLiteral("plain"),
                 QStringList{"[Lab]", "Name=Plain Lab", "[Data]",
                             row.measurements ? "Measurements=1" : "Measurements=0",
                             "Hosttracefolder2=" + encrypttohex(root + QStringLiteral("plain/jobs")),
                             "Hostmeasurementfolder=" + row.folder, "UserAccountnumber=5"} +
                     row.route + QStringList{"[Control]", "Shape=0"});
        const QString file = labs + QStringLiteral("plainupload.ini");
        const QByteArray before = readbytes(file);
        ASSERT_NO_FATAL_FAILURE(startprogram());
        TLabsetuppage &p = showfirstlab();
        ASSERT_EQ(p.Labnameed->text(), QStringLiteral("Plain Lab"));
        EXPECT_EQ(p.Measurementsfoldered->text(), row.folder);
        ASSERT_EQ(p.MeasurementChk->isChecked(), row.measurements);
        scripteddialogs dialogs;
        if (!row.said.isEmpty())
            dialogs.answer(mrok);
        p.UpdateftpconfigbtnClick();
        if (!row.said.isEmpty()) {
            ASSERT_EQ(dialogs.questions().size(), 1);
            EXPECT_EQ(dialogs.questions()[0].message, row.said);
            EXPECT_EQ(readbytes(file), before);
            // The file kept as it was, the Measurements page refuses the folder too.
            EXPECT_TRUE(measurementfolderproblem(readmeasurementroute(file))
                            .contains(QLatin1String("not a full path")));
            continue;
        }
        EXPECT_TRUE(dialogs.questions().isEmpty());
        EXPECT_EQ(decryptfromhex(platform::IniFile(file).readString(
                      QStringLiteral("Data"), QStringLiteral("HostMeasurementfolder2"), {})),
                  row.folder);
        EXPECT_EQ(readmeasurementroute(file).folder, row.folder);
        EXPECT_EQ(p.Measurementsfoldered->text(), row.folder);
        // The Measurements page still refuses a copy laboratory's relative folder when it is used.
        if (row.folder == QLatin1String("measurements")) {
            EXPECT_TRUE(measurementfolderproblem(readmeasurementroute(file))
                            .contains(QLatin1String("not a full path")));
        }
    }
}

// "Latest" fetches the maker's file, merges it, and the page shows the merged laboratory, so "Update"
// pressed next keeps the new route and control-shape demand; the page says whether the fetch went
// through, a laboratory the site does not know (404) included, and then shows what it showed.
TEST_F(Labsetuppage, LatestShowsTheMergedLaboratoryAndSaysWhetherItWasFetched)
{
    const QByteArray served = "[Lab]\r\nName=Acme\r\n[Data]\r\nSite=ftp.new.example\r\nPHP=0\r\n"
                              "[Required]\r\nControl=1\r\nControlDays=99\r\n";
    httptest::server server([&served](const httptest::request &req) {
        if (req.target.endsWith("filename=acmeupload.ini"))
            return httptest::response::text(200, "OK", served);
        return httptest::response::text(404, "Not Found", "<html>missing</html>");
    });
    ASSERT_TRUE(server.listening());
    for (const char *id : {"acme", "beta"})
        writelab(QString::fromLatin1(id),
                 {"[Lab]", QStringLiteral("Name=") + QString::fromLatin1(id), "[Data]", "Site=LAN", "PHP=1",
                  "UserAccountnumber=1", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    w->labconfigdownload = {};
    w->FHttpOrHttps = QStringLiteral("http://");
    w->Makerwebhost = QStringLiteral("127.0.0.1:") + QString::number(server.port());
    TLabsetuppage &p = *w->Labsetuppage;
    auto show = [&](const QString &labid) {
        w->labstv->setCurrentItem(w->labstv->findItems(labid, Qt::MatchExactly).value(0));
        p.labstvClick();
    };

    show(QStringLiteral("acme"));
    {
        scripteddialogs dialogs;
        p.LatestbtnClick();
        EXPECT_TRUE(dialogs.questions().isEmpty());
    }
    EXPECT_EQ(p.Labnameed->text(), QStringLiteral("Acme"));
    EXPECT_EQ(p.FTPHosted->text(), QStringLiteral("ftp.new.example"));
    EXPECT_FALSE(p.PHPChk->isChecked());
    EXPECT_TRUE(p.Labcontrolchk->isChecked());
    EXPECT_EQ(p.Latestlbl->text(), QStringLiteral("The latest settings of acme were fetched and are shown."));
    {
        scripteddialogs dialogs;
        p.UpdateftpconfigbtnClick();
    }
    const platform::IniFile acme(labs + QStringLiteral("acmeupload.ini"));
    EXPECT_EQ(acme.readString(QStringLiteral("Data"), QStringLiteral("Site"), {}),
              QStringLiteral("ftp.new.example"));
    EXPECT_FALSE(acme.readBool(QStringLiteral("Data"), QStringLiteral("PHP"), true));
    EXPECT_TRUE(acme.readBool(QStringLiteral("Control"), QStringLiteral("Shape"), false));

    // Not known to the site: nothing merged, the page says so and shows what it showed.
    show(QStringLiteral("beta"));
    p.Websiteed->setText(QStringLiteral("www.typed.example"));
    const QByteArray before = readbytes(labs + QStringLiteral("betaupload.ini"));
    p.LatestbtnClick();
    EXPECT_EQ(readbytes(labs + QStringLiteral("betaupload.ini")), before);
    EXPECT_EQ(p.FTPHosted->text(), QStringLiteral("LAN"));
    EXPECT_EQ(p.Websiteed->text(), QStringLiteral("www.typed.example"));
    EXPECT_TRUE(
        p.Latestlbl->text().startsWith(QStringLiteral("The latest settings of beta could not be fetched")))
        << p.Latestlbl->text().toStdString();
    // The reason is judged without the server's address, whose port is any number.
    EXPECT_TRUE(QString(p.Latestlbl->text()).remove(w->Makerwebhost).contains(QStringLiteral("404")))
        << p.Latestlbl->text().toStdString();
    EXPECT_EQ(server.requests().size(), 2);
}

// Tab walks the page's fields in the order they stand, top to bottom and, within a row, left to right.
TEST_F(Labsetuppage, TabFollowsTheFieldsFromTopToBottom)
{
    writelab(QStringLiteral("tab"), {"[Lab]", "Name=Tab", "[Data]", "Site=LAN"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = showfirstlab();
    p.Label18Click();
    p.CloseAccBtnClick();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->labstv->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w->labstv);

    QList<QWidget *> order{w->labstv};
    for (int i = 0; i < 200 && order.last() != p.Latestbtn; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (w->ftpsetuptab->isAncestorOf(focus) && !order.contains(focus))
            order << focus;
    }
    ASSERT_EQ(order.last(), p.Latestbtn);
    auto place = [&](const QWidget *field) {
        return QRect(field->mapTo(w->ftpsetuptab, QPoint(0, 0)), field->size());
    };
    for (int i = 1; i < order.size(); ++i) {
        const QRect a = place(order.at(i - 1));
        const QRect b = place(order.at(i));
        const bool samerow = std::abs(a.center().y() - b.center().y()) <= a.height() / 2;
        EXPECT_TRUE(samerow ? b.x() > a.x() : b.center().y() > a.center().y())
            << order.at(i - 1)->objectName().toStdString() << " then "
            << order.at(i)->objectName().toStdString();
    }
    for (QWidget *field : {static_cast<QWidget *>(p.Labnameed), static_cast<QWidget *>(p.Websiteed),
                           static_cast<QWidget *>(p.FTPHosted), static_cast<QWidget *>(p.FTPUsernameed),
                           static_cast<QWidget *>(p.UseLanLocalChk), static_cast<QWidget *>(p.Accounted),
                           static_cast<QWidget *>(p.Patterned)})
        EXPECT_TRUE(order.contains(field)) << field->objectName().toStdString();
}

// ---- A laboratory's folder for the copy route ------------------------------------------------------------

namespace
{
// The test's working folder for a while: a relative folder would be one of it.
struct workingfolder {
    explicit workingfolder(const QString &folder) { ok = QDir::setCurrent(folder); }
    ~workingfolder() { QDir::setCurrent(kept); }
    QString kept = QDir::currentPath();
    bool ok = false;
};

// Every file below an FTP server's root, as relative paths.
QStringList serverfiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}
} // namespace

// A folder is judged with its separators turned, as the copy takes it: a share or a drive written with
// backslashes is a full path; an empty or relative folder never is (it would be the working folder's).
TEST(Labfolders, AFolderIsJudgedWithItsSeparatorsTurned)
{
    const struct {
        const char *folder;
        bool full;
    } cases[] = {
        {"/srv/lab", true},           {"\\\\server\\lab\\trace_files", true},
        {"//server/lab", true},       {"C:\\lab", true},
        {"c:/lab/trace_files", true}, {"  /srv/lab  ", true},
        {"", false},                  {"   ", false},
        {"traces", false},            {"lab\\trace_files", false},
        {"..\\lab", false},           {"C:lab", false},
        {"1:\\lab", false},           {"./lab", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(isfullfolderpath(QString::fromLatin1(c.folder)), c.full);
        // Lab set up's check and the copy route's agree.
        tlabsetupdata lan;
        lan.site = QStringLiteral("LAN");
        lan.tracefolder = QString::fromLatin1(c.folder);
        EXPECT_EQ(labsetupfolderproblem(lan).isEmpty(), c.full) << labsetupfolderproblem(lan).toStdString();
        EXPECT_EQ(lanfolderproblem(QString::fromLatin1(c.folder)).isEmpty(),
                  c.full && !QByteArray(c.folder).contains(':'))
            << lanfolderproblem(QString::fromLatin1(c.folder)).toStdString();
        // "Local" makes an FTP laboratory a copy route; without it the folder is the server's.
        tlabsetupdata ftp = lan;
        ftp.site = QStringLiteral("ftp.example");
        EXPECT_TRUE(labsetupfolderproblem(ftp).isEmpty());
        ftp.uselanlocal = true;
        EXPECT_EQ(labsetupfolderproblem(ftp).isEmpty(), c.full);
    }
}

// A folder written with backslashes (a share, as the laboratory's server names it) is taken by "Update"
// and by both copy roads, traces and measurements. A drive's folder is taken by "Update"; a copy into it
// says it is not found, and nothing lands in the working folder.
TEST_F(Labsetuppage, AFolderWrittenWithBackslashesIsTakenByUpdateAndByBothCopyRoads)
{
    QString share = root + QStringLiteral("share/lab/");
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("trace_files")));
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("measurements")));
    // "\\" and the folder's path with backslashes: "//<root>/share/lab/trace_files" once turned.
    const QString backslashed = QLatin1Char('\\') + QString(share).replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString drive = QStringLiteral("C:\\lab\\trace_files");
    writelab(QStringLiteral("share"), {"[Lab]", "Name=Share Lab", "[Data]", "Site=LAN", "Measurements=1",
                                       "Hosttracefolder=" + backslashed + "trace_files", "UserAccountnumber=1",
                                       "[Control]", "Shape=0"});
    writelab(QStringLiteral("drive"), {"[Lab]", "Name=Drive Lab", "[Data]", "Site=LAN", "Measurements=1",
                                       "Hosttracefolder=" + drive, "UserAccountnumber=2", "[Control]",
                                       "Shape=0"});
    ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), jobbytes("A1")));
    const QByteArray measurement = "JOB=M1.oma\r\nBVD=12;12\r\nIPD=32.00;31.50\r\nNPD=30.50;30.00\r\n";
    ASSERT_TRUE(writebytes(local + QStringLiteral("Measurements/M1.oma"), measurement));
    const workingfolder cwd(root);
    ASSERT_TRUE(cwd.ok);
    ASSERT_NO_FATAL_FAILURE(startprogram());

    for (const QString &labid : {QStringLiteral("share"), QStringLiteral("drive")}) {
        SCOPED_TRACE(labid.toStdString());
        const bool isshare = labid == QLatin1String("share");
        const QString name = isshare ? QStringLiteral("Share Lab") : QStringLiteral("Drive Lab");
        // Update: no question, and the folders as typed, the measurement folder worked out beside it.
        TLabsetuppage &p = *w->Labsetuppage;
        w->PageControl->setCurrentWidget(w->ftpsetuptab);
        p.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
        w->labstv->setCurrentItem(w->labstv->findItems(labid, Qt::MatchExactly).value(0));
        p.labstvClick();
        {
            scripteddialogs dialogs;
            p.UpdateftpconfigbtnClick();
            EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions().value(0).message.toStdString();
        }
        const tlabsetupdata written = readlabsetup(labs, labid);
        EXPECT_EQ(written.tracefolder, isshare ? backslashed + QStringLiteral("trace_files") : drive);
        EXPECT_EQ(written.measurementsfolder, isshare ? backslashed + QStringLiteral("measurements")
                                                      : QStringLiteral("C:\\lab\\measurements"));

        // The trace copy.
        ASSERT_NO_FATAL_FAILURE(choose(name, {QStringLiteral("A1.oma")}));
        {
            scripteddialogs dialogs;
            dialogs.answer(mrok);
            w->UploadbtnClick();
            ASSERT_EQ(dialogs.questions().size(), 1);
            if (isshare) {
                EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Upload completed"));
            } else {
                EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QLatin1String("Upload Failed")));
                EXPECT_TRUE(dialogs.questions()[0].message.contains(QLatin1String("not found")))
                    << dialogs.questions()[0].message.toStdString();
            }
        }
        EXPECT_EQ(readbytes(share + QStringLiteral("trace_files/A1.oma")).left(20),
                  isshare ? jobbytes("A1").left(20) : QByteArray());
        QFile::remove(share + QStringLiteral("trace_files/A1.oma"));

        // The measurement copy.
        TMeasurementspage &m = *w->Measurementspage;
        m.Uploadmeasurementstocb->setCurrentIndex(m.Uploadmeasurementstocb->findText(name));
        ASSERT_TRUE(m.UploadmeasurementstocbClick());
        m.ShowCapturedMeasurements();
        m.MeasurementsCapturedlv->clearSelection();
        ASSERT_EQ(m.MeasurementsCapturedlv->topLevelItemCount(), 1);
        m.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
        {
            scripteddialogs dialogs;
            dialogs.answer(mrok);
            m.DoUploadmeasurementsbtnClick();
            ASSERT_EQ(dialogs.questions().size(), 1);
            EXPECT_FALSE(dialogs.questions()[0].message.contains(QLatin1String("full path")))
                << dialogs.questions()[0].message.toStdString();
            EXPECT_EQ(dialogs.questions()[0].message.startsWith(QLatin1String("Upload completed")), isshare)
                << dialogs.questions()[0].message.toStdString();
        }
        EXPECT_EQ(readbytes(share + QStringLiteral("measurements/M1.oma")).left(10),
                  isshare ? measurement.left(10) : QByteArray());
        QFile::remove(share + QStringLiteral("measurements/M1.oma"));
    }
    // Nothing was made in the working folder.
    const QStringList made = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_FALSE(made.contains(QStringLiteral("C:"))) << made.join(QLatin1Char(' ')).toStdString();
}

// A copy-route laboratory whose folder is empty or relative: "Update" refuses the folder and writes
// nothing; an upload to such a laboratory (its file written elsewhere) sends nothing, says why, and
// stamps nothing; nothing lands in the working folder.
TEST_F(Labsetuppage, ACopyRouteWithoutAFullFolderIsRefusedAndSentNothing)
{
    const struct {
        const char *labid;
        const char *name;
        QStringList data;
    } cases[] = {
        {"nofolder", "No Folder", {"Site=LAN"}},
        {"nosite", "No Site", {"Site=", "Hosttracefolder=lab/traces"}},
        {"localftp", "Local FTP", {"Site=ftp.example.invalid", "UseLocalLAN=1", "Hosttracefolder=traces"}},
    };
    for (const auto &c : cases) {
        QStringList lines{"[Lab]", QStringLiteral("Name=") + QLatin1String(c.name), "[Data]"};
        lines << c.data << "PHP=0" << "UserAccountnumber=1" << "[Control]" << "Shape=0";
        writelab(QLatin1String(c.labid), lines);
    }
    const QByteArray job = jobbytes("A1");
    ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), job));
    // The working folder holds the folders a relative one would name.
    const workingfolder cwd(root);
    ASSERT_TRUE(cwd.ok);
    for (const char *folder : {"traces", "lab/traces", "Quarendeltraces"})
        ASSERT_TRUE(QDir(root).mkpath(QLatin1String(folder)));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = *w->Labsetuppage;
    w->PageControl->setCurrentWidget(w->ftpsetuptab);
    p.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = labs + QLatin1String(c.labid) + QStringLiteral("upload.ini");
        const QByteArray before = readbytes(file);
        w->labstv->setCurrentItem(w->labstv->findItems(QLatin1String(c.labid), Qt::MatchExactly).value(0));
        p.labstvClick();
        // As shown, then with the folder emptied.
        for (const bool emptied : {false, true}) {
            if (emptied)
                p.Tracefoldered->clear();
            scripteddialogs dialogs;
            dialogs.answer(mrok);
            p.UpdateftpconfigbtnClick();
            ASSERT_EQ(dialogs.questions().size(), 1);
            const QString said = dialogs.questions()[0].message;
            EXPECT_TRUE(said.contains(QLatin1String("Folder")) &&
                        said.contains(emptied ? QLatin1String("empty") : QLatin1String("not a full path")))
                << said.toStdString();
            EXPECT_EQ(readbytes(file), before) << "nothing is written";
        }

        ASSERT_NO_FATAL_FAILURE(choose(QLatin1String(c.name), {QStringLiteral("A1.oma")}));
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        w->UploadbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QLatin1String("Upload Failed")) &&
                    dialogs.questions()[0].message.contains(QLatin1String("not a full path")))
            << dialogs.questions()[0].message.toStdString();
        EXPECT_EQ(readbytes(traces + QStringLiteral("A1.oma")), job) << "not stamped";
    }
    for (const char *folder : {"traces", "lab/traces"})
        EXPECT_TRUE(QDir(root + QLatin1String(folder)).isEmpty()) << folder;
    EXPECT_EQ(QDir(root + QStringLiteral("Quarendeltraces")).entryList(QDir::Files), QStringList());
}

// A value the laboratory's file cannot hold (a character without a code in its code page, a line
// break): "Update" and the account fields write nothing and name the field; no file changes.
TEST_F(Labsetuppage, AValueTheFileCannotHoldWritesNothingAndIsNamed)
{
    writelab(QStringLiteral("one"), {"[Lab]", "Name=One", "[Data]", "Site=ftp.one.example", "PHP=0",
                                     "UserAccountnumber=1", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = showfirstlab();
    ASSERT_EQ(p.Labidlab->text(), QStringLiteral("one"));
    const QByteArray before = readbytes(labs + QStringLiteral("oneupload.ini"));
    // A copy route's Folder that the cipher cannot hold makes no folder either.
    const QString lanfolder = root + QStringLiteral("lan\u03a9/traces");
    const struct {
        const char *field;
        QLineEdit *edit;
        QString text;
        bool lan = false;
        bool single = false; // "Single Folder" ticked
    } cases[] = {
        {"Name", p.Labnameed, QStringLiteral("Λab Ω")},
        {"Name", p.Labnameed, QStringLiteral("One\nTwo")},
        // The laboratory list keeps "name=file" and splits it at the first "=".
        {"Name", p.Labnameed, QStringLiteral("A=B")},
        {"Online Site", p.Websiteed, QStringLiteral("www.one.example/\u0394")},
        {"Folder", p.Tracefoldered, QStringLiteral("traces/\u03a9")},
        {"Folder", p.Tracefoldered, lanfolder, true},
        {"User Name", p.FTPUsernameed, QStringLiteral("lab\u03a9")},
        {"Password", p.FTPUserpassworded, QStringLiteral("pw\u20ac")},
        {"Measurements", p.Measurementsfoldered, QStringLiteral("meas\u03a9")},
        {"Account password", p.Passworded, QStringLiteral("pw\u20ac")},
        // An account's section would be the FTP password's.
        {"Account number", p.Accounted, QStringLiteral("1:data")},
        {"Account number", p.Accounted, QStringLiteral("[x]")},
        // An account is one folder name at the laboratory, never a path of its server.
        {"Account number", p.Accounted, QStringLiteral("../5678")},
        {"Account number", p.Accounted, QStringLiteral("1:12/34")},
        {"Account number", p.Accounted, QStringLiteral("12\\34")},
        {"Account number", p.Accounted, QStringLiteral("..")},
        // Two accounts of one letter-case would share one password section.
        {"Account number", p.Accounted, QStringLiteral("ab:AB")},
        {"Account number", p.Accounted, QStringLiteral("1:1")},
        // In a folder the accounts share, a job's name begins with its account and "_": the laboratory
        // would read account "12_3"'s job J1 as account 12's job "3_J1".
        {"Account number", p.Accounted, QStringLiteral("12_3"), false, true},
        {"Account number", p.Accounted, QStringLiteral("1:12_3"), false, true},
        // A server drops a folder name's closing dots and blanks: another account's folder.
        {"Account number", p.Accounted, QStringLiteral("5678.")},
        {"Account number", p.Accounted, QStringLiteral("5678 :1")},
        {"Account number", p.Accounted, QStringLiteral(".")},
        // The lists split the accounts at each ":": an account holding ":" (quoted, as the account
        // editor joins it) or a double quote would be read as other accounts.
        {"Account number", p.Accounted, QStringLiteral("1:\"77:88\"")},
        {"Account number", p.Accounted, QStringLiteral("7\"8")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        p.labstvClick();
        if (c.lan)
            p.FTPHosted->setText(QStringLiteral("LAN"));
        p.Singlefolderchk->setChecked(c.single);
        c.edit->setText(c.text);
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        p.UpdateftpconfigbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions()[0].message.contains(QLatin1String(c.field)) &&
                    dialogs.questions()[0].message.contains(QLatin1String("Nothing was written")))
            << dialogs.questions()[0].message.toStdString();
        EXPECT_EQ(readbytes(labs + QStringLiteral("oneupload.ini")), before);
        EXPECT_EQ(QDir(labs).entryList(QDir::Files), QStringList{QStringLiteral("oneupload.ini")});
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("lan\u03a9")));
    }
    // The account fields, written as they are left.
    const struct {
        QString account;
        bool single;
    } accounts[] = {{QStringLiteral("Ωmega"), false},
                    {QStringLiteral("12_3"), true},
                    {QStringLiteral("5678."), false},
                    {QStringLiteral("77:88"), false},
                    {QStringLiteral("77\"88"), false}};
    for (const auto &a : accounts) {
        SCOPED_TRACE(a.account.toStdString());
        p.labstvClick();
        p.Singlefolderchk->setChecked(a.single);
        p.Label18Click();
        p.AccountLEdit->setText(a.account);
        p.UpdateAccBtnClick();
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        p.CloseAccBtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions()[0].message.contains(QLatin1String("Account number")))
            << dialogs.questions()[0].message.toStdString();
        EXPECT_EQ(readbytes(labs + QStringLiteral("oneupload.ini")), before);
    }
}

// Every write of the page reaches every page at once, as Update does: the Traces page's account label
// and route, and the Measurements page's route, read the laboratory's file again; the next job goes
// where the label says.
TEST_F(Labsetuppage, EveryWriteOfThePageIsReadAgainByEveryPage)
{
    testsupport::FtpServer server{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), jobbytes("A1")));
    writelab(QStringLiteral("ftplab"),
             {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + server.site(), "User=lab", "Apassword=secret-pw",
              "PHP=0", "Passive=0", "Hosttracefolder=traces", "Measurements=1", "UserAccountnumber=1234",
              "[1234]", "Password=" + encrypttohex(QStringLiteral("pw1")), "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = showfirstlab();
    ASSERT_TRUE(w->Measurementspage);
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab"), {}));
    ASSERT_EQ(w->Labidlbl1->text(), QStringLiteral("1234"));
    const QString ini = labs + QStringLiteral("ftplabupload.ini");
    const auto stored = [&ini](const char *section, const char *key) {
        return platform::IniFile(ini).readString(QLatin1String(section), QLatin1String(key), QString());
    };

    const struct {
        const char *write;
        std::function<void()> act;
        std::function<void()> check;
    } rows[] = {
        {"the account editor's Close",
         [&] {
             p.Label18Click();
             p.AccountsLV->topLevelItem(0)->setSelected(true);
             p.RemoveAccBtnClick();
             p.AccountLEdit->setText(QStringLiteral("4321"));
             p.PasswordLedit->setText(QStringLiteral("pw4"));
             p.UpdateAccBtnClick();
             p.CloseAccBtnClick();
         },
         [&] {
             EXPECT_EQ(stored("Data", "UserAccountnumber"), QStringLiteral("4321"));
             EXPECT_EQ(w->Labidlbl1->text(), QStringLiteral("4321"));
             EXPECT_EQ(w->Useraccountpassword, QStringLiteral("pw4"));
             EXPECT_EQ(w->Measurementspage->route.account, QStringLiteral("4321"));
         }},
        {"another click in the tree with the account editor open",
         [&] {
             p.Label18Click();
             p.AccountsLV->topLevelItem(0)->setSelected(true);
             p.RemoveAccBtnClick();
             p.AccountLEdit->setText(QStringLiteral("6666"));
             p.PasswordLedit->setText(QStringLiteral("pw6"));
             p.UpdateAccBtnClick();
             p.labstvClick();
         },
         [&] {
             EXPECT_EQ(stored("Data", "UserAccountnumber"), QStringLiteral("6666"));
             EXPECT_EQ(w->Labidlbl1->text(), QStringLiteral("6666"));
             EXPECT_EQ(w->Useraccountpassword, QStringLiteral("pw6"));
             EXPECT_EQ(w->Measurementspage->route.account, QStringLiteral("6666"));
         }},
        {"leaving Account number",
         [&] {
             p.Label18Click();
             p.CloseAccBtnClick();
             p.Accounted->setText(QStringLiteral("5555"));
             Q_EMIT p.Accounted->editingFinished();
         },
         [&] {
             EXPECT_EQ(stored("Data", "UserAccountnumber"), QStringLiteral("5555"));
             EXPECT_EQ(w->Labidlbl1->text(), QStringLiteral("5555"));
             EXPECT_EQ(w->Measurementspage->Measurementaccountlbl->text(), QStringLiteral("5555"));
         }},
        {"leaving Password",
         [&] {
             p.Passworded->setText(QStringLiteral("pw5"));
             Q_EMIT p.Passworded->editingFinished();
         },
         [&] {
             EXPECT_EQ(w->Useraccountpassword, QStringLiteral("pw5"));
             EXPECT_EQ(w->Measurementspage->route.accountpassword, QStringLiteral("pw5"));
         }},
        {"the Passive box", [&] { p.Passivechk->click(); },
         [&] {
             EXPECT_EQ(stored("Data", "Passive"), QStringLiteral("1"));
             EXPECT_TRUE(w->Measurementspage->route.passive);
         }},
        {"the size-alteration box", [&] { p.SuppAlterchk->click(); },
         [&] {
             EXPECT_EQ(stored("Data", "ApplyCorrection"), QStringLiteral("1"));
             EXPECT_TRUE(w->ApplyCorrection);
         }},
        {"Update",
         [&] {
             p.PHPChk->setChecked(true);
             p.UpdateftpconfigbtnClick();
         },
         [&] {
             EXPECT_TRUE(w->UsePHP);
             EXPECT_TRUE(w->Measurementspage->route.php);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.write);
        boxrecorder boxes;
        row.act();
        EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.said().toStdString();
        row.check();
        // The laboratory stays shown and chosen in the tree.
        EXPECT_EQ(p.Labidlab->text(), QStringLiteral("ftplab"));
        ASSERT_TRUE(w->labstv->currentItem());
        EXPECT_EQ(w->labstv->currentItem()->text(0), QStringLiteral("ftplab"));
    }

    // The account shown is the account the next job goes under (the size asked for by nobody), also
    // when the account was last written by leaving its field.
    p.SuppAlterchk->click();
    p.PHPChk->setChecked(false);
    p.UpdateftpconfigbtnClick();
    p.Accounted->setText(QStringLiteral("7777"));
    Q_EMIT p.Accounted->editingFinished();
    EXPECT_EQ(w->Labidlbl1->text(), QStringLiteral("7777"));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab"), {QStringLiteral("A1.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();
    EXPECT_EQ(w->Labidlbl1->text(), QStringLiteral("7777"));
    EXPECT_EQ(serverfiles(server.root()), QStringList{QStringLiteral("traces/7777/A1.oma")})
        << uploadlog().join(QLatin1Char('\n')).toStdString();
}

// An FTP password an older file keeps plain is shown, kept ciphered by Update, and cleared with the field;
// a laboratory made from the shown one takes it.
TEST_F(Labsetuppage, APlainFtpPasswordIsShownKeptCipheredAndClearedWithItsField)
{
    writelab(QStringLiteral("old"), {"[Lab]", "Name=Old", "[Data]", "Site=ftp.old.example", "User=lab",
                                     "Apassword=plain-pw", "PHP=0", "UserAccountnumber=1", "[Control]",
                                     "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = showfirstlab();
    ASSERT_EQ(p.Labidlab->text(), QStringLiteral("old"));
    EXPECT_EQ(p.FTPUserpassworded->text(), QStringLiteral("plain-pw"));

    // Another laboratory made from the one shown.
    p.Labnameed->setText(QStringLiteral("New"));
    p.UpdateftpconfigbtnClick();
    EXPECT_EQ(readlabsettings(labs + QStringLiteral("Newupload.ini")).ftppassword, QStringLiteral("plain-pw"));

    // The shown one, written: ciphered; then cleared.
    w->labstv->setCurrentItem(w->labstv->findItems(QStringLiteral("old"), Qt::MatchExactly).value(0));
    p.labstvClick();
    ASSERT_EQ(p.Labidlab->text(), QStringLiteral("old"));
    p.UpdateftpconfigbtnClick();
    const QString ini = labs + QStringLiteral("oldupload.ini");
    EXPECT_EQ(readlabsettings(ini).ftppassword, QStringLiteral("plain-pw"));
    EXPECT_FALSE(readbytes(ini).contains("plain-pw"));
    p.FTPUserpassworded->clear();
    p.UpdateftpconfigbtnClick();
    EXPECT_EQ(readlabsettings(ini).ftppassword, QString());
    p.labstvClick();
    EXPECT_EQ(p.FTPUserpassworded->text(), QString());
}

// Each entry of the laboratory lists names one laboratory: Update refuses a Name alike to another
// laboratory's "name:account" entry (letter case, Unicode normalisation and blanks around it aside, as a
// name chooses an entry and the file gives it back), and Update, the account editor and the Account
// number field refuse an account whose entry is another laboratory's Name; each names the other
// laboratory and writes nothing, and the editor and the field then show the accounts the file holds.
TEST_F(Labsetuppage, ANameOrAnAccountThatMakesAnotherLaboratorysEntryIsRefused)
{
    writelab(QStringLiteral("north"),
             {"[Lab]", "Name=Nörth Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + root + "north",
              "UserAccountnumber=4321:5555", "[Control]", "Shape=0"});
    writelab(QStringLiteral("other"),
             {"[Lab]", "Name=Other Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + root + "other",
              "UserAccountnumber=1:2", "[Control]", "Shape=0"});
    writelab(QStringLiteral("plain"),
             {"[Lab]", "Name=Other Lab:Q3", "[Data]", "Site=LAN", "Hosttracefolder=" + root + "plain",
              "UserAccountnumber=8", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TLabsetuppage &p = showfirstlab();
    const auto show = [&](const QString &labid) {
        w->labstv->setCurrentItem(w->labstv->findItems(labid, Qt::MatchExactly).value(0));
        p.labstvClick();
    };
    const QStringList files{QStringLiteral("northupload.ini"), QStringLiteral("otherupload.ini"),
                            QStringLiteral("plainupload.ini")};
    QList<QByteArray> before;
    for (const QString &file : files)
        before << readbytes(labs + file);
    enum class troad { update, editor, field };
    const struct {
        const char *row;
        troad road;
        QString name;     // typed into Name (Update only)
        QString accounts; // the accounts left in the fields
        QString named;    // the other laboratory, as the message names it
    } rows[] = {
        {"a Name that is another laboratory's entry",
         troad::update,
         QStringLiteral("Nörth Lab:4321"),
         {},
         QStringLiteral("north")},
        {"the same in other letters",
         troad::update,
         QStringLiteral("NÖRTH LAB:4321"),
         {},
         QStringLiteral("north")},
        {"the same with a blank in front, as the file gives it back without",
         troad::update,
         QStringLiteral(" Nörth Lab:4321"),
         {},
         QStringLiteral("north")},
        {"the same with blanks after it",
         troad::update,
         QStringLiteral("Nörth Lab:4321  "),
         {},
         QStringLiteral("north")},
        {"an account on Update", troad::update, {}, QStringLiteral("1:2:Q3"), QStringLiteral("plain")},
        {"an account in the editor", troad::editor, {}, QStringLiteral("Q3"), QStringLiteral("plain")},
        {"an account in the field, in other letters",
         troad::field,
         {},
         QStringLiteral("1:2:q3"),
         QStringLiteral("plain")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        show(QStringLiteral("other"));
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        switch (r.road) {
        case troad::update:
            if (!r.name.isEmpty())
                p.Labnameed->setText(r.name);
            if (!r.accounts.isEmpty())
                p.Accounted->setText(r.accounts);
            p.UpdateftpconfigbtnClick();
            break;
        case troad::editor:
            p.Label18Click();
            p.AccountLEdit->setText(r.accounts);
            p.UpdateAccBtnClick();
            p.CloseAccBtnClick();
            break;
        case troad::field:
            p.Accounted->setText(r.accounts);
            emit p.Accounted->editingFinished();
            break;
        }
        ASSERT_EQ(dialogs.questions().size(), 1);
        const QString said = dialogs.questions()[0].message;
        EXPECT_TRUE(said.contains(QStringLiteral("Lab ID ") + r.named) &&
                    said.contains(QStringLiteral("Nothing was written")))
            << said.toStdString();
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_EQ(readbytes(labs + files[i]), before[i]) << files[i].toStdString();
        EXPECT_EQ(QDir(labs).entryList(QDir::Files, QDir::Name), files);
        // Accounts the editor or the field could not write are not shown as the laboratory's.
        if (r.road != troad::update) {
            EXPECT_EQ(p.Accounted->text(), QStringLiteral("1:2"));
        }
    }
    // A Name and an account that make no other laboratory's entry are written.
    show(QStringLiteral("other"));
    scripteddialogs dialogs;
    p.Accounted->setText(QStringLiteral("1:2:4"));
    p.UpdateftpconfigbtnClick();
    EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions().value(0).message.toStdString();
    EXPECT_EQ(platform::IniFile(labs + files[1])
                  .readString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"), {}),
              QStringLiteral("1:2:4"));
}
