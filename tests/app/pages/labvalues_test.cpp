// Every value a page shows or uses for a laboratory is that laboratory's own: Lab set up's fields and
// corrections, its account editor, the Traces, Measurements and Web Ordering pages' site and account.
// Two laboratories of each kind (LAN copy, FTP, laboratory script, web service), the page switched from
// the first to the second between steps.

#include "app/labsettings.h"
#include "app/pages/labsetuppage.h"
#include "app/pages/measurements.h"
#include "app/pages/measurementspage.h"

#include "app/recordedopener.h"
#include "../../labconnect/ftpserver.h"
#include "pagefixture.h"

#include "app/services/settingslocks.h"
#include "app/pages/labsetup.h"
#include "foundation/cipher.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/process.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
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

    // The two laboratories of a kind differ in every key Lab set up shows, as far as the kind's route
    // allows. A: account DEMO with its password, an FTP user and password, all six corrections, its own
    // [Data] URL, a stored measurement folder (a server's), the Nidek, Single Folder, Force ASCII, Passive
    // and size-correction boxes, the control shape wanted (for more than 98 days: none asked for) and sent
    // today, no Measurements page. B: account 1234, a plain FTP user without password, no corrections, no
    // URL, no measurement folder of its own, every box off, the Measurements page.
    void writelabs()
    {
        for (const kinddefn &k : kinds) {
            for (const char which : {'a', 'b'}) {
                const bool a = which == 'a';
                QStringList lines{"[Lab]", "Name=" + name(which, k), "[Data]"};
                switch (k.kind) {
                case labkind::lan:
                    // A's trace folder plain, as older files keep it; B's ciphered.
                    lines << "Site=LAN" << (a ? "PHP=1" : "PHP=0") << (a ? "UseLocalLAN=1" : "UseLocalLAN=0")
                          << (a ? "Hosttracefolder=" + lanfolder(which)
                                : "Hosttracefolder2=" + encrypttohex(lanfolder(which)));
                    break;
                case labkind::ftp:
                    lines << "Site=ftp." + labid(which, k) + ".invalid"
                          << "PHP=0";
                    break;
                case labkind::script:
                    lines << "Site=script." + labid(which, k) + ".invalid"
                          << "PHP=1";
                    break;
                case labkind::webservice:
                    lines << "Site=ws." + labid(which, k) + ".invalid" << (a ? "PHP=1" : "PHP=0")
                          << "WebserviceUpload=1";
                    break;
                }
                if (k.kind != labkind::lan)
                    lines << (a ? "Hosttracefolder=atraces" : "Hosttracefolder=traces");
                if (a && k.kind != labkind::lan)
                    lines << "HostMeasurementfolder2=" + encrypttohex(QStringLiteral("ameasurements"));
                if (a)
                    lines << "User2=" + encrypttohex(QStringLiteral("userA"))
                          << "Password=" + encrypttohex(QStringLiteral("ftppwA")) << "Nidek=1"
                          << "Singlefolder=1"
                          << "ForceASCII=1"
                          << "Passive=1"
                          << "ApplyCorrection=1"
                          << "UserPassword=pwA"
                          << "ControlUploadDate=" +
                                 QString::number(datetodays(platform::clock().now().date()));
                else
                    lines << "User=userB";
                const QString account = a ? QStringLiteral("DEMO") : QStringLiteral("1234");
                lines << (a ? "Measurements=0" : "Measurements=1")
                      << "UserAccountnumber=" + account << "Website=" + website(which, k);
                if (a)
                    lines << "URL=https://" + labid(which, k) + ".example.invalid/own";
                lines << "[" + account + "]"
                      << "Password=" + encrypttohex(a ? QStringLiteral("pwA") : QStringLiteral("pwB"));
                if (a)
                    lines << "[Correction]"
                          << "Plastic=0.80"
                          << "Metal=0.60"
                          << "Rimless=0.40"
                          << "Supra=0.30"
                          << "Fullrim=1.50"
                          << "Pattern=0.20";
                lines << "[Control]" << (a ? "Shape=1" : "Shape=0");
                if (a)
                    lines << "Days=99";
                writelab(labid(which, k), lines);
            }
        }
        QDir().mkpath(lanfolder('a'));
        QDir().mkpath(lanfolder('b'));
    }

    // What Lab set up shows of the laboratory, every control.
    tlabsetupdata expected(char which, const kinddefn &k) const
    {
        const bool a = which == 'a';
        const bool lan = k.kind == labkind::lan;
        tlabsetupdata d;
        d.labid = labid(which, k);
        d.name = name(which, k);
        switch (k.kind) {
        case labkind::lan:
            d.site = QStringLiteral("LAN");
            break;
        case labkind::ftp:
            d.site = QStringLiteral("ftp.") + labid(which, k) + QStringLiteral(".invalid");
            break;
        case labkind::script:
            d.site = QStringLiteral("script.") + labid(which, k) + QStringLiteral(".invalid");
            break;
        case labkind::webservice:
            d.site = QStringLiteral("ws.") + labid(which, k) + QStringLiteral(".invalid");
            break;
        }
        d.username = a ? QStringLiteral("userA") : QStringLiteral("userB");
        d.ftppassword = a ? QStringLiteral("ftppwA") : QString();
        d.tracefolder = lan ? lanfolder(which) : a ? QStringLiteral("atraces") : QStringLiteral("traces");
        d.measurementsfolder = lan ? (a ? root + QStringLiteral("labs/alan/measurements") : QString())
                               : a ? QStringLiteral("ameasurements")
                                   : QStringLiteral("measurements");
        d.website = website(which, k);
        d.controlshape = a;
        d.php = k.kind == labkind::script || (a && k.kind != labkind::ftp);
        d.nidek = a;
        d.singlefolder = a;
        d.measurements = !a;
        d.forceascii = a;
        d.uselanlocal = a && lan;
        d.passive = a;
        d.applycorrection = a;
        d.accounts = a ? QStringLiteral("DEMO") : QStringLiteral("1234");
        d.accountpasswords = a ? QStringLiteral("pwA") : QString();
        if (a) {
            d.plastic = QStringLiteral("0.80");
            d.metal = QStringLiteral("0.60");
            d.rimless = QStringLiteral("0.40");
            d.supra = QStringLiteral("0.30");
            d.fullrim = QStringLiteral("1.50");
            d.pattern = QStringLiteral("0.20");
        }
        return d;
    }
    // Every field of two laboratories as Lab set up has them, named where they differ.
    static QStringList differences(const tlabsetupdata &got, const tlabsetupdata &want)
    {
        QStringList out;
        const auto text = [&out](const char *field, const QString &g, const QString &e) {
            if (g != e)
                out << QStringLiteral("%1: \"%2\", not \"%3\"").arg(QLatin1String(field), g, e);
        };
        const auto flag = [&out](const char *field, bool g, bool e) {
            if (g != e)
                out << QLatin1String(field) + (g ? QStringLiteral(": on") : QStringLiteral(": off"));
        };
        text("lab id", got.labid, want.labid);
        text("Name", got.name, want.name);
        text("Site", got.site, want.site);
        text("User Name", got.username, want.username);
        text("Password", got.ftppassword, want.ftppassword);
        text("Folder", got.tracefolder, want.tracefolder);
        text("Measurements", got.measurementsfolder, want.measurementsfolder);
        text("Online Site", got.website, want.website);
        flag("Control Shape", got.controlshape, want.controlshape);
        flag("PHP", got.php, want.php);
        flag("Nidek", got.nidek, want.nidek);
        flag("Single Folder", got.singlefolder, want.singlefolder);
        flag("Show Measurement Page", got.measurements, want.measurements);
        flag("Force ASCII", got.forceascii, want.forceascii);
        flag("Local", got.uselanlocal, want.uselanlocal);
        flag("Passive", got.passive, want.passive);
        flag("alter the size", got.applycorrection, want.applycorrection);
        text("Account number", got.accounts, want.accounts);
        text("account Password", got.accountpasswords, want.accountpasswords);
        text("Plastic", got.plastic, want.plastic);
        text("Metal", got.metal, want.metal);
        text("Rimless", got.rimless, want.rimless);
        text("Supra", got.supra, want.supra);
        text("Full Rim", got.fullrim, want.fullrim);
        text("Pattern", got.pattern, want.pattern);
        return out;
    }
    // Lab set up shows the laboratory's own values in every control.
    void expectshown(TLabsetuppage &p, char which, const kinddefn &k)
    {
        EXPECT_EQ(differences(p.shown(), expected(which, k)), QStringList()) << "shown " << labid(which, k).toStdString();
        EXPECT_EQ(p.Labid2lab->text(), labid(which, k));
        EXPECT_EQ(p.Controldatelab->text().isEmpty(), which == 'b');
    }

    // Every file under the data folders (the program's and the laboratories') with its bytes; the logs,
    // which every step writes, aside.
    QMap<QString, QByteArray> datafiles() const
    {
        QMap<QString, QByteArray> files;
        for (const QString &folder : {local, root + QStringLiteral("labs/")}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.contains(QLatin1String("/logs/")) || path.endsWith(QLatin1String(".log")) ||
                    path.endsWith(QLatin1String(".FTPLOG"), Qt::CaseInsensitive))
                    continue;
                files.insert(path, readbytes(path));
            }
        }
        return files;
    }
    // The files that changed, came or went between two looks.
    static QStringList changed(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
    {
        QStringList out;
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!after.contains(it.key()))
                out << QStringLiteral("gone ") + it.key();
            else if (after.value(it.key()) != it.value())
                out << QStringLiteral("changed ") + it.key();
        }
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (!before.contains(it.key()))
                out << QStringLiteral("new ") + it.key();
        }
        return out;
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
        {"Lab set up: every field, then Update without a change",
         [&](const kinddefn &k) {
             TLabsetuppage &p = labsetup();
             clicknode(labid('a', k));
             ASSERT_NO_FATAL_FAILURE(expectshown(p, 'a', k));
             clicknode(labid('b', k));
             ASSERT_NO_FATAL_FAILURE(expectshown(p, 'b', k));
             const QByteArray before = readbytes(inifile('b', k));
             const QMap<QString, QByteArray> others = [&] {
                 QMap<QString, QByteArray> files = datafiles();
                 files.remove(inifile('b', k));
                 return files;
             }();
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
                 } else {
                     EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions().value(0).message.toStdString();
                 }
             }
             // The file holds its own values, the ones shown, and no other file changed.
             EXPECT_EQ(differences(readlabsetup(labs, labid('b', k)), expected('b', k)), QStringList());
             QMap<QString, QByteArray> after = datafiles();
             after.remove(inifile('b', k));
             EXPECT_EQ(changed(others, after), QStringList());
             const tlabsettings route = readlabsettings(inifile('b', k));
             EXPECT_EQ(route.Useraccountnumber, QStringLiteral("1234"));
             EXPECT_EQ(route.Useraccountpassword, QStringLiteral("pwB"));
             EXPECT_EQ(route.ftppassword, QString());
             for (const QString &corr :
                  {route.Plasticcorr, route.Metalcorr, route.Fullrimcorr, route.Patterncorr})
                 EXPECT_EQ(corr, QString());
             const tmeasurementroute measurements = readmeasurementroute(inifile('b', k));
             EXPECT_EQ(measurements.folder,
                       k.kind == labkind::lan ? QString() : QStringLiteral("measurements"));
             EXPECT_FALSE(platform::IniFile(inifile('b', k)).sectionExists(QStringLiteral("DEMO")));
             // And back: the first laboratory shows its own again.
             clicknode(labid('a', k));
             ASSERT_NO_FATAL_FAILURE(expectshown(p, 'a', k));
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
             EXPECT_EQ(w->Useraccountpassword, QStringLiteral("pwB"));
             EXPECT_EQ(w->Labidlbl1->text(), QStringLiteral("1234"));
             const tlabsetupdata b = expected('b', k);
             EXPECT_EQ(w->Hostftpsite, b.site);
             EXPECT_EQ(w->Hosttracefolder, b.tracefolder);
             for (const QString *corr : {&w->Plasticcorr, &w->Metalcorr, &w->Rimlesscorr, &w->Supracorr,
                                         &w->Fullrimcorr, &w->Patterncorr})
                 EXPECT_EQ(*corr, QString());
             EXPECT_EQ(w->UsePHP, b.php);
             EXPECT_FALSE(w->UseNidek);
             EXPECT_FALSE(w->ForceAscii);
             EXPECT_FALSE(w->Singlefolder);
             EXPECT_FALSE(w->ApplyCorrection);
             EXPECT_FALSE(w->UseLANLocal);
             EXPECT_FALSE(w->ControlShapecb->isChecked());
             EXPECT_EQ(w->labcontroldate, 0);
             EXPECT_TRUE(w->PageControl->isTabVisible(w->PageControl->indexOf(w->Measurementstab)));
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
                                           : QStringLiteral("ameasurements"));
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

// A new laboratory made from the one shown: while the Name differs from the shown laboratory's, no
// control writes a file (the account editor, leaving Account number or Password, the Passive and size
// boxes); "Update" then writes the new laboratory's file alone.
TEST_F(Labvalues, ANewNameWritesNothingUntilUpdateAndThenOnlyTheNewFile)
{
    writelabs();
    ASSERT_NO_FATAL_FAILURE(startprogram());
    for (const kinddefn &k : kinds) {
        SCOPED_TRACE(k.id);
        writelabs();
        TLabsetuppage &p = labsetup();
        clicknode(labid('a', k));
        const QMap<QString, QByteArray> before = datafiles();
        const QString newname = QStringLiteral("North ") + QLatin1String(k.id);
        p.Labnameed->setText(newname);
        QTest::mouseClick(p.Label18, Qt::LeftButton);
        ASSERT_EQ(p.AccountsLV->topLevelItemCount(), 1);
        p.AccountsLV->topLevelItem(0)->setSelected(true);
        p.RemoveAccBtn->click();
        p.AccountLEdit->setText(QStringLiteral("7777"));
        p.PasswordLedit->setText(QStringLiteral("pw7"));
        p.UpdateAccBtn->click();
        p.CloseAccBtn->click();
        EXPECT_EQ(p.Accounted->text(), QStringLiteral("7777"));
        emit p.Accounted->editingFinished();
        emit p.Passworded->editingFinished();
        p.Passivechk->click();
        p.SuppAlterchk->click();
        // The new laboratory wants no control shape (it would ask for a master first).
        p.Labcontrolchk->click();
        // A copy laboratory takes a Folder of its own: the shown one's is that laboratory's.
        const QString ownfolder = root + QStringLiteral("labs/north/trace_files");
        if (k.kind == labkind::lan)
            p.Tracefoldered->setText(ownfolder);
        EXPECT_EQ(changed(before, datafiles()), QStringList()) << "nothing is written before Update";

        {
            scripteddialogs dialogs;
            p.Updateftpconfigbtn->click();
            EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions().value(0).message.toStdString();
        }
        const QString made = labs + makelabid(newname) + QStringLiteral("upload.ini");
        EXPECT_EQ(changed(before, datafiles()), QStringList{QStringLiteral("new ") + made});
        tlabsetupdata want = expected('a', k);
        want.labid = makelabid(newname);
        want.name = newname;
        want.accounts = QStringLiteral("7777");
        want.accountpasswords = QStringLiteral("pw7");
        want.passive = false;
        want.applycorrection = false;
        want.controlshape = false;
        // Its own measurement folder, worked out.
        if (k.kind != labkind::lan) {
            want.measurementsfolder = QStringLiteral("measurements");
        } else {
            want.tracefolder = ownfolder;
            want.measurementsfolder = root + QStringLiteral("labs/north/measurements");
        }
        EXPECT_EQ(differences(readlabsetup(labs, makelabid(newname)), want), QStringList());
        EXPECT_EQ(decryptfromhex(platform::IniFile(made).readString(QStringLiteral("7777"),
                                                                     QStringLiteral("Password"), QString())),
                  QStringLiteral("pw7"));
        QFile::remove(made);
    }
}

// After any change on Lab set up (an Update of another laboratory, a rename, a delete) the Traces and
// Measurements pages hold what their laboratory's own file says, read afresh: its account, its
// password and its "Control Shape"; a renamed laboratory stays chosen; a deleted one leaves none chosen
// and nothing is sent to another laboratory in its place.
TEST_F(Labvalues, EveryPageReadsItsLaboratoryAfreshAfterLabSetUpChangesOne)
{
    enum class change { update, rename, remove };
    const struct {
        const char *name;
        change what;
    } changes[] = {{"Update of another laboratory", change::update},
                   {"the chosen laboratory renamed", change::rename},
                   {"the chosen laboratory deleted", change::remove}};
    const kinddefn &ftp = kinds[1];
    const kinddefn &script = kinds[2];
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        writelabs();
        ASSERT_NO_FATAL_FAILURE(startprogram());
        pick(w->Labcb, name('b', ftp));
        TMeasurementspage &m = *w->Measurementspage;
        pick(m.Uploadmeasurementstocb, name('b', script));
        pick(w->Weblabcb, name('b', ftp));
        // Behind the program's back, as the maker's merge or another program would: the pages must
        // show what the files hold after the change.
        platform::IniFile(inifile('b', ftp)).writeString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"),
                                                       QStringLiteral("4321"));
        platform::IniFile(inifile('b', ftp)).writeString(QStringLiteral("4321"), QStringLiteral("Password"),
                                                       encrypttohex(QStringLiteral("pw4321")));
        platform::IniFile(inifile('b', script))
            .writeString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"), QStringLiteral("8765"));

        TLabsetuppage &p = labsetup();
        QString ftpentry = name('b', ftp);
        QString scriptentry = name('b', script);
        switch (c.what) {
        case change::update:
            clicknode(labid('a', ftp));
            p.Updateftpconfigbtn->click();
            break;
        case change::rename:
            // A name whose lab id is the laboratory's own renames it.
            for (const kinddefn *k : {&ftp, &script}) {
                clicknode(labid('b', *k));
                p.Labnameed->setText(labid('b', *k));
                p.Updateftpconfigbtn->click();
            }
            ftpentry = labid('b', ftp);
            scriptentry = labid('b', script);
            break;
        case change::remove:
            for (const kinddefn *k : {&ftp, &script}) {
                clicknode(labid('b', *k));
                scripteddialogs dialogs;
                dialogs.answer(mryes);
                p.Deleteftpbtn->click();
                ASSERT_EQ(dialogs.questions().size(), 1);
            }
            break;
        }
        if (c.what == change::remove) {
            EXPECT_EQ(w->Labcb->currentIndex(), -1) << w->Labcb->currentText().toStdString();
            EXPECT_EQ(m.Uploadmeasurementstocb->currentIndex(), -1)
                << m.Uploadmeasurementstocb->currentText().toStdString();
            EXPECT_EQ(w->Weblabcb->currentIndex(), -1) << w->Weblabcb->currentText().toStdString();
            EXPECT_EQ(w->Labidlbl1->text(), QString());
            EXPECT_EQ(w->Measureuploadlbl1->text(), QString());
            // An upload names no laboratory and sends nothing.
            ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), jobbytes("A1")));
            w->RefreshbtnClick();
            w->ListView1->selectAll();
            const QMap<QString, QByteArray> before = datafiles();
            scripteddialogs dialogs;
            dialogs.answer(mrok);
            w->UploadbtnClick();
            ASSERT_EQ(dialogs.questions().size(), 1);
            EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QLatin1String("Please select")))
                << dialogs.questions()[0].message.toStdString();
            EXPECT_EQ(changed(before, datafiles()), QStringList());
        } else {
            EXPECT_EQ(w->Labcb->currentText(), ftpentry);
            EXPECT_EQ(w->Weblabcb->currentText(), ftpentry);
            EXPECT_EQ(w->Useraccountnumber, QStringLiteral("4321"));
            EXPECT_EQ(w->Useraccountpassword, QStringLiteral("pw4321"));
            EXPECT_EQ(w->Labidlbl1->text(), QStringLiteral("4321"));
            EXPECT_TRUE(w->LiveIniname.endsWith(labid('b', ftp) + QStringLiteral("upload.ini")))
                << w->LiveIniname.toStdString();
            EXPECT_FALSE(w->ControlShapecb->isChecked()) << "the laboratory's own Control Shape";
            EXPECT_EQ(w->Hostftpsite, expected('b', ftp).site);
            EXPECT_EQ(m.Uploadmeasurementstocb->currentText(), scriptentry);
            EXPECT_EQ(m.route.account, QStringLiteral("8765"));
            EXPECT_EQ(w->Measureuploadlbl1->text(), QStringLiteral("8765"));
            EXPECT_TRUE(m.route.inipath.endsWith(labid('b', script) + QStringLiteral("upload.ini")));
        }
        w.reset();
    }
}

// A laboratory of several accounts: the Measurements page offers each account as the Traces page does
// and sends under the one chosen; LAB= names the laboratory with its account, and a name alone names
// no account: the run says which entries there are, sends nothing and fails.
TEST_F(Labvalues, ALaboratoryOfSeveralAccountsSendsUnderTheAccountChosen)
{
    testsupport::FtpServer server{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    writelab(QStringLiteral("multi"),
             {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + server.site(), "User=lab", "Apassword=secret-pw",
              "PHP=0", "Measurements=1", "UserAccountnumber=1234:5678", "[1234]",
              "Password=" + encrypttohex(QStringLiteral("pw1234")), "[5678]",
              "Password=" + encrypttohex(QStringLiteral("pw5678")), "[Control]", "Shape=0"});
    writelab(QStringLiteral("other"), {"[Lab]", "Name=Other", "[Data]", "Site=" + server.site(), "User=lab",
                                       "Apassword=secret-pw", "PHP=0", "UserAccountnumber=ANX", "[Control]",
                                       "Shape=0"});
    const QString ini = labs + QStringLiteral("multiupload.ini");
    ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), jobbytes("A1")));
    ASSERT_TRUE(writebytes(local + QStringLiteral("Measurements/M1.oma"),
                           "JOB=M1.oma\r\nBVD=12;12\r\nIPD=32.00;31.50\r\nNPD=30.50;30.00\r\n"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    TMeasurementspage &m = *w->Measurementspage;
    QStringList offered;
    for (int i = 0; i < m.Uploadmeasurementstocb->count(); ++i)
        offered << m.Uploadmeasurementstocb->itemText(i);
    EXPECT_EQ(offered, (QStringList{"FTP Lab:1234", "FTP Lab:5678", "Other"}));
    // The Traces page shows another laboratory: the measurement goes under its own laboratory's account.
    pick(w->Labcb, QStringLiteral("Other"));
    pick(m.Uploadmeasurementstocb, QStringLiteral("FTP Lab:5678"));
    EXPECT_EQ(m.route.account, QStringLiteral("5678"));
    EXPECT_EQ(m.route.accountpassword, QStringLiteral("pw5678"));
    EXPECT_EQ(w->Measureuploadlbl1->text(), QStringLiteral("5678"));
    m.ShowCapturedMeasurements();
    ASSERT_EQ(m.MeasurementsCapturedlv->topLevelItemCount(), 1);
    m.MeasurementsCapturedlv->topLevelItem(0)->setSelected(true);
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        m.DoUploadmeasurementsbtnClick();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Upload completed"));
    }
    EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("measurements/5678/M1.oma"))));
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("measurements/1234:5678"))));
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("measurements/ANX"))));
    EXPECT_FALSE(platform::IniFile(ini).sectionExists(QStringLiteral("1234:5678")));
    w.reset();

    // LAB= with the name alone, then with the account.
    for (const QString &lab : {QStringLiteral("FTP Lab"), QStringLiteral("FTP Lab:5678")}) {
        SCOPED_TRACE(lab.toStdString());
        const bool named = lab.contains(QLatin1Char(':'));
        ASSERT_NO_FATAL_FAILURE(startprogram(
            {QStringLiteral("SUPER"), QStringLiteral("UPLOADREFS=A1"), QStringLiteral("LAB=") + lab}));
        if (named) {
            EXPECT_EQ(w->Labcb->currentText(), lab);
            EXPECT_EQ(w->Measurementlabcb->currentText(), lab);
        }
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        w->Uploadrequestedtraces();
        ASSERT_EQ(dialogs.questions().size(), 1);
        const QString said = dialogs.questions()[0].message;
        if (named) {
            EXPECT_EQ(w->exitstatus(), 0) << said.toStdString();
            EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("traces/5678/A1.oma"))));
        } else {
            EXPECT_EQ(w->exitstatus(), 1);
            EXPECT_TRUE(said.contains(QLatin1String("FTP Lab:1234")) && said.contains(QLatin1String("FTP Lab:5678")))
                << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("traces"))));
        }
        EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("traces/1234"))));
        EXPECT_FALSE(platform::IniFile(ini).sectionExists(QStringLiteral("1234:5678")));
        w.reset();
    }
}

// An FTP upload keeps to the laboratory it began with: the Traces page's laboratory picked while the
// transfer lets events through, or Send Log pressed then, never takes the rest of its files to another
// site (the second laboratory here has the same folders).
TEST_F(Labvalues, AnFtpUploadKeepsToItsLaboratoryWhateverIsPickedMeanwhile)
{
    // Lab A's server takes its time over each piece of a file: the window answers meanwhile.
    testsupport::FtpServer servera{{testsupport::FtpUser(QStringLiteral("laba"), QStringLiteral("pwa"),
                                                         QStringLiteral("elradfmw"), QString(), -1, -1, 0.3)}};
    testsupport::FtpServer serverb{{testsupport::FtpUser(QStringLiteral("labb"), QStringLiteral("pwb"))}};
    ASSERT_TRUE(servera.started()) << servera.error().toStdString();
    ASSERT_TRUE(serverb.started()) << serverb.error().toStdString();
    enum class troad { pickedlab, sendlog };
    const struct {
        troad road;
        const char *name;
    } roads[] = {{troad::pickedlab, "the Traces page's laboratory picked"},
                 {troad::sendlog, "Send Log pressed after Lab B was picked"}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        for (testsupport::FtpServer *server : {&servera, &serverb}) {
            QDir(server->path(QStringLiteral("traces"))).removeRecursively();
            QDir().mkpath(server->path(QStringLiteral("traces/1234")));
        }
        writelab(QStringLiteral("laba"), {"[Lab]", "Name=Lab A", "[Data]", "Site=" + servera.site(), "User=laba",
                                          "Apassword=pwa", "PHP=0", "Hosttracefolder=traces",
                                          "UserAccountnumber=1234", "[Control]", "Shape=0"});
        writelab(QStringLiteral("labb"), {"[Lab]", "Name=Lab B", "[Data]", "Site=" + serverb.site(), "User=labb",
                                          "Apassword=pwb", "PHP=0", "Hosttracefolder=traces",
                                          "UserAccountnumber=1234", "[Control]", "Shape=0"});
        for (const char *job : {"J1", "J2", "J3"})
            ASSERT_TRUE(writebytes(traces + QLatin1String(job) + QStringLiteral(".oma"), jobbytes(job)));
        ASSERT_NO_FATAL_FAILURE(startprogram());
        pick(w->Labcb, QStringLiteral("Lab A"));
        w->RefreshbtnClick();
        w->ListView1->selectAll();
        // While the first job goes.
        QTimer::singleShot(200, w.get(), [this, &road] {
            pick(w->Labcb, QStringLiteral("Lab B"));
            if (road.road == troad::sendlog)
                w->SendftplogbtnClick();
        });
        scripteddialogs dialogs;
        for (int i = 0; i < 4; ++i)
            dialogs.answer(mrok);
        w->UploadbtnClick();
        QStringList said;
        for (const tdialogrequest &q : dialogs.questions())
            said << q.message;
        for (const char *job : {"J1", "J2", "J3"}) {
            SCOPED_TRACE(job);
            const QString name = QStringLiteral("traces/1234/") + QLatin1String(job) + QStringLiteral(".oma");
            EXPECT_TRUE(QFileInfo::exists(servera.path(name))) << said.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(QFileInfo::exists(serverb.path(name)));
        }
        EXPECT_TRUE(said.contains(QStringLiteral("Upload completed"))) << said.join(QLatin1Char('\n')).toStdString();
        while (dialogs.pending() > 0)
            dialogs.clear();
        w.reset();
    }
}

// Delete acts on the laboratory shown, whichever row the keyboard moved to in the tree, and its
// question names it.
TEST_F(Labvalues, DeleteActsOnTheLaboratoryShownAndNamesIt)
{
    writelabs();
    ASSERT_NO_FATAL_FAILURE(startprogram());
    const kinddefn &ftp = kinds[1];
    TLabsetuppage &p = labsetup();
    clicknode(labid('a', ftp));
    // The keyboard moves the tree's current row to the next laboratory; nothing is shown by it.
    w->labstv->setFocus();
    QTest::keyClick(w->labstv, Qt::Key_Down);
    ASSERT_NE(w->labstv->currentItem()->text(0), labid('a', ftp));
    ASSERT_EQ(p.Labidlab->text(), labid('a', ftp));
    const QStringList others = QDir(labs).entryList(QDir::Files);
    {
        scripteddialogs dialogs;
        dialogs.answer(mrno);
        p.Deleteftpbtn->click();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message,
                  QStringLiteral("Delete the laboratory \"A ftp\" (Lab ID aftp)?"));
        EXPECT_EQ(QDir(labs).entryList(QDir::Files), others);
    }
    scripteddialogs dialogs;
    dialogs.answer(mryes);
    p.Deleteftpbtn->click();
    QStringList left = others;
    left.removeAll(QStringLiteral("aftpupload.ini"));
    EXPECT_EQ(QDir(labs).entryList(QDir::Files), left);
    EXPECT_EQ(w->Labcb->findText(name('a', ftp)), -1);
}

} // namespace

// Every entry the laboratory lists offer names one laboratory and one account, as the files were
// edited by hand: a laboratory named like another laboratory's "name:account" entry, two laboratories
// of one Name, a Name holding "=" and an account holding ":" (in the quotes the account editor writes)
// are each left out of every list and said once, naming the laboratories; each entry offered reads its
// own laboratory and account. LAB= naming a text left out sends nothing and says why; an entry offered
// sends to its own laboratory's folder.
TEST_F(Labvalues, EveryEntryTheListsOfferNamesOneLaboratoryAndOneAccount)
{
    const auto lanlab = [this](const QString &labid, const QString &name, const QString &accounts) {
        QStringList lines{"[Lab]",    "Name=" + name,   "[Data]",
                          "Site=LAN", "Measurements=1", "Hosttracefolder=" + root + "lab/" + labid};
        if (!accounts.isEmpty())
            lines << "UserAccountnumber=" + accounts;
        lines << "[Control]"
              << "Shape=0";
        QDir().mkpath(root + "lab/" + labid);
        writelab(labid, lines);
    };
    lanlab(QStringLiteral("north"), QStringLiteral("North Lab"), QStringLiteral("4321:5555"));
    lanlab(QStringLiteral("twin"), QStringLiteral("North Lab:4321"), QString());
    lanlab(QStringLiteral("quoted"), QStringLiteral("FTP Lab"), QStringLiteral("4321:\"77:88\""));
    lanlab(QStringLiteral("eq"), QStringLiteral("A=B"), QStringLiteral("1"));
    lanlab(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("2"));
    lanlab(QStringLiteral("same1"), QStringLiteral("Same"), QStringLiteral("3"));
    lanlab(QStringLiteral("same2"), QStringLiteral("Same"), QStringLiteral("4"));
    ASSERT_TRUE(writebytes(traces + QStringLiteral("J71.oma"), jobbytes("J71")));
    const auto received = [this](const QString &labid) {
        QStringList files;
        QDirIterator it(root + "lab/" + labid, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(root.size() + 4);
        return files;
    };
    {
        scripteddialogs dialogs;
        for (int i = 0; i < 4; ++i)
            dialogs.answer(mrok);
        ASSERT_NO_FATAL_FAILURE(startprogram());
        QStringList said;
        for (const tdialogrequest &q : dialogs.questions())
            said << q.message;
        ASSERT_EQ(said.size(), 4) << said.join(QLatin1Char('\n')).toStdString();
        // Each refusal names what it refuses and both laboratories where two give one text.
        const QList<QStringList> named{
            {QStringLiteral("\"North Lab:4321\""), QStringLiteral("Lab ID north"),
             QStringLiteral("Lab ID twin")},
            {QStringLiteral("\"Same\""), QStringLiteral("Lab ID same1"), QStringLiteral("Lab ID same2")},
            {QStringLiteral("\"A=B\""), QStringLiteral("Lab ID eq"), QStringLiteral("\"=\"")},
            {QStringLiteral("\"77:88\""), QStringLiteral("Lab ID quoted")}};
        for (const QStringList &parts : named) {
            const bool found = std::any_of(said.cbegin(), said.cend(), [&parts](const QString &text) {
                return std::all_of(parts.cbegin(), parts.cend(),
                                   [&text](const QString &part) { return text.contains(part); });
            });
            EXPECT_TRUE(found) << parts.join(QLatin1Char(' ')).toStdString() << " in\n"
                               << said.join(QLatin1Char('\n')).toStdString();
        }
    }
    const QStringList offered{QStringLiteral("A"), QStringLiteral("North Lab:5555"),
                              QStringLiteral("FTP Lab:4321")};
    QStringList traceslist, measurementslist, weblist;
    for (int i = 0; i < w->Labcb->count(); ++i)
        traceslist << w->Labcb->itemText(i);
    for (int i = 0; i < w->Measurementlabcb->count(); ++i)
        measurementslist << w->Measurementlabcb->itemText(i);
    for (int i = 0; i < w->Weblabcb->count(); ++i)
        weblist << w->Weblabcb->itemText(i);
    EXPECT_EQ(traceslist, offered);
    EXPECT_EQ(measurementslist, offered);
    EXPECT_EQ(weblist, (QStringList{"A", "North Lab", "FTP Lab"}));
    // Every laboratory can still be set up (and renamed).
    EXPECT_EQ(w->labstv->topLevelItemCount(), 7);
    // Each entry offered reads its own laboratory's file with its own account.
    const struct {
        const char *entry, *file, *account;
    } reads[] = {{"A", "aupload.ini", "2"},
                 {"North Lab:5555", "northupload.ini", "5555"},
                 {"FTP Lab:4321", "quotedupload.ini", "4321"}};
    for (const auto &r : reads) {
        SCOPED_TRACE(r.entry);
        tlabsettings route;
        ASSERT_TRUE(w->readlabroute(QString::fromLatin1(r.entry), route));
        EXPECT_EQ(QFileInfo(route.LiveIniname).fileName(), QString::fromLatin1(r.file));
        EXPECT_EQ(route.Useraccountnumber, QString::fromLatin1(r.account));
    }
    // Building the lists again says nothing new.
    {
        scripteddialogs dialogs;
        w->relistlabs(false);
        EXPECT_TRUE(dialogs.questions().isEmpty()) << dialogs.questions().value(0).message.toStdString();
    }
    w.reset();

    // The single-job road: a text left out sends nothing and names both laboratories; an entry
    // offered sends to its own laboratory alone.
    const struct {
        const char *lab;
        const char *gets; // the laboratory folder the job lands in; none: refused
        QStringList named;
    } singles[] = {{"LAB=North Lab:4321", nullptr, {"Lab ID north", "Lab ID twin"}},
                   {"LAB=north lab:4321", nullptr, {"Lab ID north", "Lab ID twin"}},
                   {"LAB=Same", nullptr, {"Lab ID same1", "Lab ID same2"}},
                   {"LAB=FTP Lab:77:88", nullptr, {"\"77:88\"", "Lab ID quoted"}},
                   {"LAB=North Lab:5555", "north", {}}};
    for (const auto &s : singles) {
        SCOPED_TRACE(s.lab);
        for (const char *labid : {"north", "twin", "quoted", "same1", "same2"}) {
            QDir(root + "lab/" + labid).removeRecursively();
            QDir().mkpath(root + "lab/" + labid);
        }
        scripteddialogs dialogs;
        for (int i = 0; i < 5; ++i)
            dialogs.answer(mrok);
        ASSERT_NO_FATAL_FAILURE(startprogram(
            {QStringLiteral("SUPER"), QStringLiteral("UPLOADREFS=J71"), QString::fromLatin1(s.lab)}));
        const qsizetype before = dialogs.questions().size();
        w->Uploadrequestedtraces();
        // A copy asked for by a calling program is done without a word.
        const QString last =
            dialogs.questions().size() > before ? dialogs.questions().last().message : QString();
        if (s.gets) {
            EXPECT_EQ(w->exitstatus(), 0) << last.toStdString();
        } else {
            EXPECT_EQ(w->exitstatus(), 1);
            for (const QString &part : s.named)
                EXPECT_TRUE(last.contains(part)) << last.toStdString();
        }
        for (const char *labid : {"north", "twin", "quoted", "same1", "same2"}) {
            const bool gets = s.gets && qstrcmp(s.gets, labid) == 0;
            EXPECT_EQ(received(QString::fromLatin1(labid)).isEmpty(), !gets) << labid;
        }
        while (dialogs.pending() > 0)
            dialogs.clear();
        w.reset();
    }
}

// Every question for a missing account (the Traces page's, the Measurements page's, the Web Ordering
// page's) refuses an account the lists would split, one that is a section the laboratory's file keeps
// for itself (its password would be written over the FTP password), and one the file's code page
// cannot hold; it says so, and stores nothing.
TEST_F(Labvalues, EveryQuestionForAMissingAccountRefusesOneTheFileCannotKeep)
{
    // Written again for each answer: a row that stored its answer must not spare the next its question.
    const auto writeshops = [&] {
        writelab(QStringLiteral("shop"),
                 {"[Lab]", "Name=Shop", "[Data]", "Site=LAN", "Measurements=1",
                  "Hosttracefolder=" + root + "shop", "Website=https://shop.invalid/o", "[Control]", "Shape=0"});
        writelab(QStringLiteral("other"),
                 {"[Lab]", "Name=Other", "[Data]", "Site=LAN", "UserAccountnumber=9", "Measurements=1",
                  "Hosttracefolder=" + root + "other", "Website=https://other.invalid/o", "[9]",
                  "Password=" + encrypttohex(QStringLiteral("pw9")), "[Control]", "Shape=0"});
    };
    const QString ini = labs + QStringLiteral("shopupload.ini");
    enum class troad { tracespage, measurements, web };
    const struct {
        troad road;
        const char *name;
    } roads[] = {{troad::tracespage, "Traces page"},
                 {troad::measurements, "Measurements page"},
                 {troad::web, "Web Ordering page"}};
    for (const auto &road : roads) {
        const struct {
            QString answer;
            QString said;
        } answers[] = {{QStringLiteral("77:88"), QStringLiteral("holds \":\" or a double quote")},
                       {QStringLiteral("77\"88"), QStringLiteral("holds \":\" or a double quote")},
                       {QStringLiteral("Data"), QStringLiteral("a section of the laboratory's file")},
                       {QStringLiteral("control"), QStringLiteral("a section of the laboratory's file")},
                       {QStringLiteral("7]7"), QStringLiteral("a section of the laboratory's file")},
                       {QStringLiteral("77\u03a9"), QStringLiteral("cannot hold")}};
        for (const auto &[answer, said] : answers) {
            SCOPED_TRACE(std::string(road.name) + " " + answer.toStdString());
            writeshops();
            ASSERT_NO_FATAL_FAILURE(startprogram());
            pick(w->Labcb, QStringLiteral("Other"));
            pick(w->Measurementlabcb, QStringLiteral("Other"));
            pick(w->Weblabcb, QStringLiteral("Other"));
            scripteddialogs dialogs;
            if (road.road == troad::web)
                dialogs.answer(mrcancel); // the Traces combo's own question comes first
            dialogs.answer(mrok, answer);
            dialogs.answer(mrok); // the refusal
            pick(road.road == troad::tracespage     ? w->Labcb
                 : road.road == troad::measurements ? w->Measurementlabcb
                                                    : w->Weblabcb,
                 QStringLiteral("Shop"));
            QStringList asked;
            for (const tdialogrequest &q : dialogs.questions())
                asked << q.title + QLatin1Char('|') + q.message;
            EXPECT_GE(asked.size(), 2) << asked.join(QLatin1Char('\n')).toStdString();
            if (asked.size() >= 2) {
                EXPECT_EQ(asked.at(asked.size() - 2),
                          QStringLiteral("Missing Lab Account number for Shop|Your Account number at Shop"));
                EXPECT_TRUE(asked.last().contains(said)) << asked.join(QLatin1Char('\n')).toStdString();
            }
            EXPECT_EQ(readdata(ini, "UserAccountnumber"), QString());
            while (dialogs.pending() > 0)
                dialogs.clear();
            w.reset();
        }
    }
}
