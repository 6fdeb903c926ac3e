// Every value a page shows or uses for a laboratory is that laboratory's own: Lab set up's fields and
// corrections, its account editor, the Traces, Measurements and Web Ordering pages' site and account.
// Two laboratories of each kind (LAN copy, FTP, laboratory script, web service), the page switched from
// the first to the second between steps.

#include "app/labsettings.h"
#include "app/pages/labsetuppage.h"
#include "app/pages/measurements.h"
#include "app/pages/measurementspage.h"

#include "app/recordedopener.h"
#include "pagefixture.h"

#include "app/services/settingslocks.h"
#include "foundation/cipher.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/process.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using namespace pagetest;

namespace
{

enum class labkind { lan, ftp, script, webservice };

struct kinddefn {
    labkind kind;
    const char *id; // lab ids "a<id>" and "b<id>"
};
const kinddefn kinds[] = {
    {labkind::lan, "lan"}, {labkind::ftp, "ftp"}, {labkind::script, "script"}, {labkind::webservice, "ws"}};

class Labvalues : public programfixture
{
protected:
    QString labid(char which, const kinddefn &k) const { return QLatin1Char(which) + QLatin1String(k.id); }
    QString name(char which, const kinddefn &k) const
    {
        return QString(QLatin1Char(which)).toUpper() + QLatin1Char(' ') + QLatin1String(k.id);
    }
    QString inifile(char which, const kinddefn &k) const { return labs + labid(which, k) + "upload.ini"; }
    QString website(char which, const kinddefn &k) const
    {
        return QStringLiteral("https://") + labid(which, k) + QStringLiteral(".example.invalid/order");
    }
    // A LAN laboratory's trace folder: A's holds "trace_files", B's does not.
    QString lanfolder(char which) const
    {
        return which == 'a' ? root + QStringLiteral("labs/alan/trace_files")
                            : root + QStringLiteral("labs/blan");
    }

    // A: account DEMO, [Correction] Fullrim=1.50 and Plastic=0.80, its own [Data] URL. B: account 1234, no
    // corrections, no URL, no measurement folder of its own. Both want the Measurements page.
    void writelabs()
    {
        for (const kinddefn &k : kinds) {
            for (const char which : {'a', 'b'}) {
                const bool a = which == 'a';
                QStringList lines{"[Lab]", "Name=" + name(which, k), "[Data]"};
                switch (k.kind) {
                case labkind::lan:
                    // A's trace folder plain, as older files keep it; B's ciphered.
                    lines << "Site=LAN"
                          << "PHP=0"
                          << (a ? "Hosttracefolder=" + lanfolder(which)
                                : "Hosttracefolder2=" + encrypttohex(lanfolder(which)));
                    break;
                case labkind::ftp:
                    lines << "Site=ftp." + labid(which, k) + ".invalid"
                          << "PHP=0"
                          << "Hosttracefolder=traces";
                    break;
                case labkind::script:
                    lines << "Site=script." + labid(which, k) + ".invalid"
                          << "PHP=1"
                          << "Hosttracefolder=traces";
                    break;
                case labkind::webservice:
                    lines << "Site=ws." + labid(which, k) + ".invalid"
                          << "PHP=0"
                          << "WebserviceUpload=1"
                          << "Hosttracefolder=traces";
                    break;
                }
                const QString account = a ? QStringLiteral("DEMO") : QStringLiteral("1234");
                lines << "Measurements=1"
                      << "UserAccountnumber=" + account << "Website=" + website(which, k);
                if (a)
                    lines << "URL=https://" + labid(which, k) + ".example.invalid/own";
                lines << "[" + account + "]"
                      << "Password=" + encrypttohex(a ? QStringLiteral("pwA") : QStringLiteral("pwB"));
                if (a)
                    lines << "[Correction]"
                          << "Fullrim=1.50"
                          << "Plastic=0.80";
                lines << "[Control]"
                      << "Shape=0";
                writelab(labid(which, k), lines);
            }
        }
        QDir().mkpath(lanfolder('a'));
        QDir().mkpath(lanfolder('b'));
    }

    TLabsetuppage &labsetup()
    {
        w->PageControl->setCurrentWidget(w->ftpsetuptab);
        TLabsetuppage &p = *w->Labsetuppage;
        p.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
        return p;
    }
    // A click on the laboratory's node of Lab set up's tree.
    void clicknode(const QString &id)
    {
        for (int i = 0; i < w->labstv->topLevelItemCount(); ++i) {
            QTreeWidgetItem *node = w->labstv->topLevelItem(i);
            if (node->text(0) == id) {
                w->labstv->setCurrentItem(node);
                emit w->labstv->itemClicked(node, 0);
                return;
            }
        }
        ADD_FAILURE() << "no node " << id.toStdString();
    }
    // A laboratory picked in a combo as the user picks it.
    static void pick(QComboBox *combo, const QString &text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    QString readdata(const QString &file, const char *key) const
    {
        return platform::IniFile(file).readString(QStringLiteral("Data"), QLatin1String(key), QString());
    }
};

TEST_F(Labvalues, EveryPageShowsAndUsesTheLaboratorysOwnValuesAfterAnotherOne)
{
    writelabs();
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_TRUE(w->Labsetuppage && w->Measurementspage);

    struct road {
        const char *name;
        std::function<void(const kinddefn &)> walk;
    };
    const road roads[] = {
        {"Lab set up: fields and corrections, then Update without a change",
         [&](const kinddefn &k) {
             TLabsetuppage &p = labsetup();
             clicknode(labid('a', k));
             ASSERT_EQ(p.Fullrimed->text(), QStringLiteral("1.50"));
             clicknode(labid('b', k));
             EXPECT_EQ(p.Labnameed->text(), name('b', k));
             EXPECT_EQ(p.Accounted->text(), QStringLiteral("1234"));
             EXPECT_EQ(p.Websiteed->text(), website('b', k));
             for (QLineEdit *edit :
                  {p.Plasticed, p.Metaled, p.Rimlessed, p.Supraed, p.Fullrimed, p.Patterned})
                 EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
             // No measurement folder of its own: the copy route has none, a server its default folder;
             // never the trace folder.
             EXPECT_EQ(p.Measurementsfoldered->text(),
                       k.kind == labkind::lan ? QString() : QStringLiteral("measurements"));
             const QByteArray before = readbytes(inifile('b', k));
             {
                 scripteddialogs dialogs;
                 if (k.kind == labkind::lan)
                     dialogs.answer(mrok); // Lab set up asks for a measurement folder
                 p.Updateftpconfigbtn->click();
                 if (k.kind == labkind::lan) {
                     ASSERT_EQ(dialogs.questions().size(), 1);
                     EXPECT_TRUE(dialogs.questions()[0].message.contains(QLatin1String("measurement folder")))
                         << dialogs.questions()[0].message.toStdString();
                     EXPECT_EQ(readbytes(inifile('b', k)), before) << "nothing is written";
                 }
             }
             const tlabsettings route = readlabsettings(inifile('b', k));
             EXPECT_EQ(route.Useraccountnumber, QStringLiteral("1234"));
             EXPECT_EQ(route.Useraccountpassword, QStringLiteral("pwB"));
             for (const QString &corr :
                  {route.Plasticcorr, route.Metalcorr, route.Fullrimcorr, route.Patterncorr})
                 EXPECT_EQ(corr, QString());
             const tmeasurementroute measurements = readmeasurementroute(inifile('b', k));
             EXPECT_EQ(measurements.folder,
                       k.kind == labkind::lan ? QString() : QStringLiteral("measurements"));
             EXPECT_FALSE(platform::IniFile(inifile('b', k)).sectionExists(QStringLiteral("DEMO")));
             // And back: the first laboratory shows its own again.
             clicknode(labid('a', k));
             EXPECT_EQ(p.Fullrimed->text(), QStringLiteral("1.50"));
             EXPECT_EQ(p.Plasticed->text(), QStringLiteral("0.80"));
             EXPECT_EQ(p.Accounted->text(), QStringLiteral("DEMO"));
         }},
        {"Lab set up: the account editor left open while another laboratory is picked, then Close",
         [&](const kinddefn &k) {
             TLabsetuppage &p = labsetup();
             clicknode(labid('a', k));
             QTest::mouseClick(p.Label18, Qt::LeftButton);
             ASSERT_EQ(p.AccountsLV->topLevelItemCount(), 1);
             EXPECT_EQ(p.AccountsLV->topLevelItem(0)->text(0), QStringLiteral("DEMO"));
             clicknode(labid('b', k));
             p.CloseAccBtn->click();
             EXPECT_EQ(p.Accounted->text(), QStringLiteral("1234"));
             EXPECT_EQ(readdata(inifile('b', k), "UserAccountnumber"), QStringLiteral("1234"));
             EXPECT_FALSE(platform::IniFile(inifile('b', k)).sectionExists(QStringLiteral("DEMO")));
             EXPECT_EQ(readdata(inifile('a', k), "UserAccountnumber"), QStringLiteral("DEMO"));
             tlabsettings first;
             ASSERT_TRUE(w->readlabroute(name('a', k), first));
             EXPECT_EQ(first.Useraccountpassword, QStringLiteral("pwA"))
                 << "the shown one keeps its password";
             tlabsettings route;
             ASSERT_TRUE(w->readlabroute(name('b', k), route));
             EXPECT_EQ(route.Useraccountnumber, QStringLiteral("1234"));
             EXPECT_EQ(route.Useraccountpassword, QStringLiteral("pwB"));
         }},
        {"Traces page: the laboratory's account, corrections and site",
         [&](const kinddefn &k) {
             recordedopener opener;
             pick(w->Labcb, name('a', k));
             pick(w->Labcb, name('b', k));
             EXPECT_EQ(w->Useraccountnumber, QStringLiteral("1234"));
             EXPECT_EQ(w->Fullrimcorr, QString());
             EXPECT_EQ(w->Plasticcorr, QString());
             w->TraceWebbtn->click();
             EXPECT_EQ(opener.opened,
                       QStringList{website('b', k) + QStringLiteral("?user=1234&password=pwB")});
         }},
        {"Measurements page: the laboratory's account, measurement folder and site",
         [&](const kinddefn &k) {
             recordedopener opener;
             // The Traces page's laboratory has an address of its own; the Measurements page's does not.
             pick(w->Labcb, name('a', k));
             TMeasurementspage &m = *w->Measurementspage;
             pick(m.Uploadmeasurementstocb, name('a', k));
             // Never a folder of the program's working folder: A's is worked out from its trace folder.
             EXPECT_EQ(m.route.folder, k.kind == labkind::lan
                                           ? root + QStringLiteral("labs/alan/measurements")
                                           : QStringLiteral("measurements"));
             pick(m.Uploadmeasurementstocb, name('b', k));
             EXPECT_EQ(w->Measureuploadlbl1->text(), QStringLiteral("1234"));
             EXPECT_EQ(m.route.account, QStringLiteral("1234"));
             EXPECT_EQ(m.route.accountpassword, QStringLiteral("pwB"));
             EXPECT_EQ(m.route.folder, k.kind == labkind::lan ? QString() : QStringLiteral("measurements"));
             w->MeasurementWebbtn->click();
             EXPECT_EQ(opener.opened,
                       QStringList{website('b', k) + QStringLiteral("?user=1234&password=pwB")});
             if (k.kind != labkind::lan)
                 return;
             // A measurement sent to the LAN laboratory without a measurement folder never lands among
             // its jobs: the upload says so and sends nothing.
             const QString job = lanfolder('b') + QStringLiteral("/1001.oma");
             ASSERT_TRUE(writebytes(job, jobbytes("1001")));
             ASSERT_TRUE(writebytes(local + QStringLiteral("Measurements/1001.oma"),
                                    "JOB=1001.oma\r\nBVD=12;12\r\nSEGHT=;\r\nOCHT=;\r\nERCD=;\r\n"
                                    "IPD=32.00;31.50\r\nNPD=30.50;30.00\r\nInset=1.50;1.50\r\n"));
             m.ShowCapturedMeasurements();
             m.MeasurementsCapturedlv->clearSelection();
             for (int i = 0; i < m.MeasurementsCapturedlv->topLevelItemCount(); ++i) {
                 QTreeWidgetItem *row = m.MeasurementsCapturedlv->topLevelItem(i);
                 row->setSelected(row->text(1) == QLatin1String("1001"));
             }
             ASSERT_EQ(m.MeasurementsCapturedlv->selectedItems().size(), 1);
             scripteddialogs dialogs;
             dialogs.answer(mrok);
             m.DoUploadmeasurementsbtnClick();
             EXPECT_EQ(readbytes(job), jobbytes("1001")) << "the laboratory's job is kept";
             ASSERT_EQ(dialogs.questions().size(), 1);
             EXPECT_TRUE(dialogs.questions()[0].message.contains(QLatin1String("no measurement folder")))
                 << dialogs.questions()[0].message.toStdString();
             QFile::remove(local + QStringLiteral("Measurements/1001.oma"));
         }},
        {"Web Ordering page: the trace combo, site, account and password follow its laboratory combo",
         [&](const kinddefn &k) {
             recordedopener opener;
             pick(w->Weblabcb, name('a', k));
             EXPECT_EQ(w->Labcb->currentText(), name('a', k));
             pick(w->Weblabcb, name('b', k));
             EXPECT_EQ(w->Labcb->currentText(), name('b', k));
             EXPECT_EQ(w->labwebsite, website('b', k));
             EXPECT_EQ(w->Useraccountnumber, QStringLiteral("1234"));
             EXPECT_EQ(w->Useraccountpassword, QStringLiteral("pwB"));
             EXPECT_EQ(w->Fullrimcorr, QString());
             w->Webgobtn->click();
             EXPECT_EQ(opener.opened,
                       QStringList{website('b', k) + QStringLiteral("?User=1234&Password=pwB")});
         }},
    };
    for (const road &r : roads) {
        for (const kinddefn &k : kinds) {
            SCOPED_TRACE(std::string(r.name) + " / " + k.id);
            writelabs();
            r.walk(k);
            QTest::qWait(0); // the opener's answers
        }
    }
}

// The Web Ordering page asks for a missing account and password with its own questions, stores them
// in the laboratory's file (the password ciphered) and uses them.
TEST_F(Labvalues, WebOrderingPageAsksForAMissingAccountAndPassword)
{
    writelab(QStringLiteral("shop"), {"[Lab]", "Name=Shop", "[Data]", "Site=LAN",
                                      "Website=https://shop.invalid/o", "[Control]", "Shape=0"});
    writelab(QStringLiteral("other"),
             {"[Lab]", "Name=Other", "[Data]", "Site=LAN", "UserAccountnumber=9",
              "Website=https://other.invalid/o", "[9]", "Password=" + encrypttohex(QStringLiteral("pw9")),
              "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    pick(w->Weblabcb, QStringLiteral("Other"));
    recordedopener opener;
    scripteddialogs dialogs;
    dialogs.answer(mrcancel);                   // the Traces combo's account question
    dialogs.answer(mrok, QStringLiteral("77")); // the page's account question
    dialogs.answer(mrok, QStringLiteral("s3cret"));
    pick(w->Weblabcb, QStringLiteral("Shop"));
    QStringList asked;
    for (const tdialogrequest &q : dialogs.questions())
        asked << q.title + QLatin1Char('|') + q.message;
    ASSERT_EQ(asked.size(), 3) << asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(asked[1], QStringLiteral("Missing Lab Account number for Shop|Your Account number at Shop"));
    EXPECT_EQ(asked[2],
              QStringLiteral("Missing Lab Account password for Shop|Your account password at Shop"));
    EXPECT_EQ(w->Labcb->currentText(), QStringLiteral("Shop"));
    EXPECT_EQ(w->Useraccountnumber, QStringLiteral("77"));
    EXPECT_EQ(w->Useraccountpassword, QStringLiteral("s3cret"));
    const platform::IniFile ini(labs + QStringLiteral("shopupload.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"), QString()),
              QStringLiteral("77"));
    EXPECT_EQ(decryptfromhex(ini.readString(QStringLiteral("77"), QStringLiteral("password"), QString())),
              QStringLiteral("s3cret"));
    w->Webgobtn->click();
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("https://shop.invalid/o?User=77&Password=s3cret")});
    QTest::qWait(0);
}

} // namespace
