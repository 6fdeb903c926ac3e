// The main window's laboratories: the lists built at start, reading the chosen laboratory (full and
// control-days reads, accounts, the copy route, the trace folder), the account question, and the
// latest upload ini fetched at start and by the main timer, merged into the laboratory folder in use.
// Offscreen, in temporary folders; the maker's site is a fake download.

#include "app/labsettings.h"
#include "app/pages/labsetuppage.h"
#include "app/programsettings.h"
#include "app/services/settingslocks.h"
#include "app/tracerfm.h"

#include "windowfixture.h"

#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/scripteddialogs.h"
#include "labconnect/qvlftp.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <ostream>

[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

QStringList comboitems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList treeitems(const QTreeWidget *tree)
{
    QStringList items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        items << tree->topLevelItem(i)->text(0);
    return items;
}

QString filetext(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

class TracerfmLabsTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        labs = local + QStringLiteral("config_files/");
        QDir().mkpath(labs);
    }

    void TearDown() override { w.reset(); }

    void writelab(const QString &folder, const QString &labid, const QStringList &lines)
    {
        QDir().mkpath(folder);
        QFile file(folder + labid + QStringLiteral("upload.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines)
            file.write(line.toLatin1() + "\r\n");
    }

    // Acme: FTP with two accounts, control days 7 (3 for account 200). Lan Lab: a site, but copies to
    // a folder (UseLocalLAN), with its own trace folder, no control shape (99 days).
    void writestandardlabs()
    {
        writelab(labs, QStringLiteral("acme"),
                 {QStringLiteral("[Lab]"), QStringLiteral("Name=Acme"), QStringLiteral("[Data]"),
                  QStringLiteral("Site=ftp.acme.example"), QStringLiteral("PHP=0"),
                  QStringLiteral("User=ftpuser"), QStringLiteral("Apassword=ftppass"),
                  QStringLiteral("UserAccountnumber=100:200"), QStringLiteral("[Control]"),
                  QStringLiteral("Days=7"), QStringLiteral("List=200:3"), QStringLiteral("[200]"),
                  QStringLiteral("Password=") + encrypttohex(QStringLiteral("secret200"))});
        writelab(labs, QStringLiteral("lanlab"),
                 {QStringLiteral("[Lab]"), QStringLiteral("Name=Lan Lab"), QStringLiteral("[Data]"),
                  QStringLiteral("Site=ftp.lan.example"), QStringLiteral("UseLocalLAN=1"),
                  QStringLiteral("UserAccountnumber=55"), QStringLiteral("Measurements=1"),
                  QStringLiteral("TraceFolder=") + root + QStringLiteral("lantraces"),
                  QStringLiteral("[Control]"), QStringLiteral("Days=99")});
        writelab(labs, QStringLiteral("acme.ini"), {QStringLiteral("[Lab]"), QStringLiteral("Name=Copy")});
    }

    // Configured, no tracer. The maker's site is the given download (none: every fetch fails).
    void start(const QStringList &switches = {},
               std::function<bool(const QString &, const QString &)> download = {})
    {
        QFile ini(local + tracerininame);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n[Misc]\r\nNoSSL=1\r\nShapeOnTrace=0\r\n");
        ini.close();
        setcommandlineparams(switches);
        w = std::make_unique<TTracerfm>();
        w->Makerwebhost = QStringLiteral("maker.test");
        if (!download)
            download = [this](const QString &url, const QString &) {
                fetched << url;
                return false;
            };
        w->labconfigdownload = download;
        windowfixture::startwindow(*w);
    }

    bool tabvisible(QWidget *page) const
    {
        return w->PageControl->isTabVisible(w->PageControl->indexOf(page));
    }

    QString labs;
    QStringList fetched;
    std::unique_ptr<TTracerfm> w;
};

TEST_F(TracerfmLabsTest, StartListsTheLaboratoriesAndDecidesTheControlShape)
{
    writestandardlabs();
    start();
    ASSERT_EQ(fetched.size(), 2);
    EXPECT_EQ(fetched.at(0),
              latestconfigurl(w->FHttpOrHttps, QStringLiteral("maker.test"), QStringLiteral("acme")));
    EXPECT_TRUE(fetched.at(1).endsWith(QStringLiteral("filename=lanlabupload.ini")));

    EXPECT_EQ(comboitems(w->Labcb), (QStringList{QStringLiteral("Acme:100"), QStringLiteral("Acme:200"),
                                                 QStringLiteral("Lan Lab")}));
    // The Measurements page offers each account as the Traces page does; the Web Ordering page the
    // laboratory once.
    EXPECT_EQ(comboitems(w->Measurementlabcb), comboitems(w->Labcb));
    EXPECT_EQ(comboitems(w->Weblabcb), (QStringList{QStringLiteral("Acme"), QStringLiteral("Lan Lab")}));
    EXPECT_EQ(treeitems(w->labstv), (QStringList{QStringLiteral("acme"), QStringLiteral("lanlab")}));
    EXPECT_EQ(w->labinilist->strings(), (QStringList{QStringLiteral("Acme=acmeupload.ini"),
                                                     QStringLiteral("Lan Lab=lanlabupload.ini")}));
    EXPECT_TRUE(w->ConfigsChecked);

    EXPECT_TRUE(w->ControlShapeWanted);
    EXPECT_TRUE(tabvisible(w->Controltab));
    const QString log = w->Logmemo->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Control Shape needed for Acme  7")));
    EXPECT_FALSE(log.contains(QStringLiteral("Control Shape needed for Lan Lab")));

    // NOCONTROL withdraws the requirement; LOCAL fetches nothing.
    w.reset();
    fetched.clear();
    start({QStringLiteral("NOCONTROL"), QStringLiteral("LOCAL")});
    EXPECT_FALSE(w->ControlShapeWanted);
    EXPECT_FALSE(tabvisible(w->Controltab));
    EXPECT_TRUE(fetched.isEmpty());
    EXPECT_TRUE(w->Labcb->isHidden());
}

// Laboratories whose names begin alike are told apart in the Traces page's picker: on the window as it
// opens, the combo's text field holds each whole name.
TEST_F(TracerfmLabsTest, ThePickerOnTheTracesPageShowsEachWholeName)
{
    const QStringList names{QStringLiteral("Demo Laboratory North"),
                            QStringLiteral("Demo Laboratory South West"), QStringLiteral("Scratch Lab")};
    for (const QString &name : names)
        writelab(labs, name.left(7).remove(QLatin1Char(' ')) + QString::number(name.size()),
                 {QStringLiteral("[Lab]"), QStringLiteral("Name=") + name, QStringLiteral("[Data]"),
                  QStringLiteral("Site=LAN"), QStringLiteral("UserAccountnumber=7"),
                  QStringLiteral("[Control]"), QStringLiteral("Shape=0")});
    start();
    w->PageControl->setCurrentWidget(w->Filestab);
    QCoreApplication::processEvents();
    ASSERT_EQ(comboitems(w->Labcb).size(), names.size());
    ASSERT_TRUE(w->Labcb->isVisible());
    const QFontMetrics metrics = w->Labcb->fontMetrics();
    for (int i = 0; i < w->Labcb->count(); ++i) {
        w->Labcb->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString text = w->Labcb->currentText();
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(names.contains(text));
        QStyleOptionComboBox option;
        option.initFrom(w->Labcb);
        option.currentText = text;
        const QRect field = w->Labcb->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, w->Labcb);
        EXPECT_GE(field.width(), metrics.horizontalAdvance(text));
        EXPECT_TRUE(w->rect().contains(QRect(w->Labcb->mapTo(w.get(), QPoint(0, 0)), w->Labcb->size())));
    }
}

TEST_F(TracerfmLabsTest, ReadingALaboratoryForAnAccountAndTheCopyRoute)
{
    writestandardlabs();
    start();
    const QString deftraces = w->tracefolder;

    w->GetLabinfo(QStringLiteral("Acme:200"), false);
    EXPECT_EQ(w->LiveIniname, labs + QStringLiteral("acmeupload.ini"));
    EXPECT_EQ(w->Useraccountnumber, QStringLiteral("200"));
    EXPECT_EQ(w->Useraccountpassword, QStringLiteral("secret200"));
    EXPECT_EQ(w->Controldays, QStringLiteral("3"));
    EXPECT_FALSE(w->UseLan);
    EXPECT_FALSE(w->UsePHP);
    EXPECT_EQ(w->Labidlbl1->text(), QStringLiteral("200"));
    EXPECT_FALSE(w->Logmemo->toPlainText().contains(QStringLiteral("secret200")));

    // A control-days read takes the account and days, and leaves the route alone.
    w->GetLabinfo(QStringLiteral("Lan Lab"), true);
    EXPECT_EQ(w->Useraccountnumber, QStringLiteral("55"));
    EXPECT_EQ(w->Controldays, QStringLiteral("99"));
    EXPECT_FALSE(w->UseLan);
    EXPECT_EQ(w->tracefolder, deftraces);

    // Lan Lab copies because of its own UseLocalLAN, into its own trace folder ...
    w->GetLabinfo(QStringLiteral("Lan Lab"), false);
    EXPECT_TRUE(w->UseLan);
    EXPECT_TRUE(tabvisible(w->Measurementstab));
    EXPECT_EQ(w->tracefolder, root + QStringLiteral("lantraces/"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("lantraces")).isDir());
    EXPECT_TRUE(w->Logmemo->toPlainText().contains(QStringLiteral("Lan Lab trace folder: ") + root +
                                                   QStringLiteral("lantraces/")));
    // ... and its flag does not carry over to the next laboratory.
    w->GetLabinfo(QStringLiteral("Acme:100"), false);
    EXPECT_FALSE(w->UseLan);
    EXPECT_FALSE(tabvisible(w->Measurementstab));
    EXPECT_EQ(w->tracefolder, deftraces);

    // The upload reads its route fresh, without touching the window's state.
    tlabsettings route;
    ASSERT_TRUE(w->readlabroute(QStringLiteral("Lan Lab"), route));
    EXPECT_TRUE(route.UseLan);
    EXPECT_FALSE(w->UseLan);

    // An unknown laboratory: the message, and the state of the last read stays.
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        w->GetLabinfo(QStringLiteral("Nobody"), false);
        EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("Lab upload details are not discovered"));
    }
    EXPECT_EQ(w->Useraccountnumber, QStringLiteral("100"));

    // The smallest control days over every entry; then the chosen entry is read again.
    w->Labcb->setCurrentIndex(0);
    EXPECT_EQ(w->FindMinimumControlDays(), QStringLiteral("3"));
    EXPECT_EQ(w->Useraccountnumber, QStringLiteral("100"));
    EXPECT_EQ(w->Controldays, QStringLiteral("3"));
}

TEST_F(TracerfmLabsTest, MissingAccountIsAskedOnlyAfterStartUp)
{
    writelab(labs, QStringLiteral("beta"),
             {QStringLiteral("[Lab]"), QStringLiteral("Name=Beta"), QStringLiteral("[Data]"),
              QStringLiteral("Site=LAN"), QStringLiteral("[Control]"), QStringLiteral("Shape=0")});
    start(); // reads Beta during start-up: no question (none is queued)
    EXPECT_TRUE(w->Useraccountnumber.isEmpty());

    scripteddialogs dialogs;
    dialogs.answer(mrok, QStringLiteral("555"));
    w->LabcbClick();
    ASSERT_EQ(dialogs.questions().size(), 1);
    // The question names the laboratory, not its file.
    EXPECT_EQ(dialogs.lastquestion().title, QStringLiteral("Missing Lab Account number for Beta"));
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("Your Account number at Beta"));
    EXPECT_EQ(w->Useraccountnumber, QStringLiteral("555"));
    EXPECT_EQ(platform::IniFile(labs + QStringLiteral("betaupload.ini"))
                  .readString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"), {}),
              QStringLiteral("555"));
}

TEST_F(TracerfmLabsTest, LatestConfigIsMergedIntoTheLaboratoryFolderInUse)
{
    // FOLDER= moves the laboratory folder away from the local data folder.
    const QString altlabs = root + QStringLiteral("alt/config_files/");
    for (const char *id : {"acme", "beta", "gamma"})
        writelab(altlabs, QString::fromLatin1(id),
                 {QStringLiteral("[Lab]"), QStringLiteral("Name=") + QString::fromLatin1(id),
                  QStringLiteral("[Data]"), QStringLiteral("Site=LAN"), QStringLiteral("UserAccountnumber=9"),
                  QStringLiteral("[Control]"), QStringLiteral("Shape=0")});
    const QString reply = testsupport::dataPath(QStringLiteral("app/labs/latest_acmeupload.ini"));
    bool betafails = false;
    auto download = [&](const QString &url, const QString &file) {
        fetched << url;
        if (url.endsWith(QStringLiteral("betaupload.ini")) && betafails)
            return false;
        // Each laboratory's reply names it alone: the lists offer no Name two laboratories share.
        QFile in(reply);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = in.readAll();
        if (!url.endsWith(QStringLiteral("acmeupload.ini")))
            bytes.replace("Name=Acme Optical Ltd", "Name=" + url.section(QLatin1Char('='), -1).toLatin1());
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    // The fetched file lets the laboratory product launch the program: its first read asks once.
    scripteddialogs dialogs;
    dialogs.answer(mrno);
    start({QStringLiteral("FOLDER=") + root + QStringLiteral("alt")}, download);
    ASSERT_EQ(w->Labinifolder, altlabs);
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("Allow launch from Quarendel?"));
    EXPECT_EQ(fetched.size(), 3);
    EXPECT_EQ(platform::IniFile(altlabs + QStringLiteral("acmeupload.ini"))
                  .readString(QStringLiteral("Lab"), QStringLiteral("Name"), {}),
              QStringLiteral("Acme Optical Ltd"));
    EXPECT_FALSE(QFileInfo::exists(labs + QStringLiteral("acmeupload.ini")));
    const QString daylog = filetext(TQVLFtp::daylogfilename());
    EXPECT_TRUE(daylog.contains(fetched.at(0)));
    EXPECT_TRUE(daylog.contains(QStringLiteral("Updated Lab Name > Acme Optical Ltd")));
    EXPECT_TRUE(w->Ftplogmemo->toPlainText().contains(QStringLiteral("Updated Lab Name > Acme Optical Ltd")));

    // No lab id: nothing is fetched.
    fetched.clear();
    EXPECT_FALSE(w->GetLatestconfig(QString()));
    EXPECT_TRUE(fetched.isEmpty());

    // The main timer's fetch of every laboratory stops at the first failure and then reads nothing.
    betafails = true;
    w->Useraccountnumber = QStringLiteral("marker");
    w->getlatestconfigs();
    EXPECT_EQ(fetched.size(), 2);
    EXPECT_EQ(w->Useraccountnumber, QStringLiteral("marker"));
    // All fetched: the chosen laboratory is read again.
    betafails = false;
    fetched.clear();
    w->getlatestconfigs();
    EXPECT_EQ(fetched.size(), 3);
    EXPECT_EQ(w->Useraccountnumber, QStringLiteral("9"));
}

// The maker's file holds a value the laboratory's file cannot hold (its code page has no Greek letters),
// after values it can: on every road that fetches it the laboratory's file stays byte for byte as it
// was (its route never half the new one), nothing is logged as updated, and the value is named.
TEST_F(TracerfmLabsTest, AMergeTheLaboratoryFileCannotHoldLeavesItWholeAndIsSaid)
{
    const QString greek =
        QStringLiteral("https://\u03b5\u03c1\u03b3\u03b1\u03c3\u03c4\u03ae\u03c1\u03b9\u03bf.example");
    const QByteArray reply =
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("[Lab]\r\nName=Acme\r\n[Data]\r\nSite=ftp.new.example\r\n"
                                                    "User2=ABCD\r\nWebsite=%1\r\nUploadAnyway=1\r\n")
                                         .arg(greek)
                                         .toUtf8();
    bool serving = false;
    auto download = [&](const QString &url, const QString &file) {
        fetched << url;
        QFile out(file);
        return serving && out.open(QIODevice::WriteOnly) && out.write(reply) == reply.size();
    };
    const QString labfile = labs + QStringLiteral("acmeupload.ini");
    const struct {
        const char *road;
        bool atstart; // the start itself fetches
        std::function<void()> fetch;
    } roads[] = {
        {"the start", true, [] {}},
        {"the main timer's fetch of every laboratory", false, [&] { w->getlatestconfigs(); }},
        {"Latest on Lab set up", false,
         [&] {
             w->PageControl->setCurrentWidget(w->ftpsetuptab);
             TLabsetuppage &p = *w->Labsetuppage;
             p.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
             w->labstv->setCurrentItem(w->labstv->topLevelItem(0));
             p.labstvClick();
             ASSERT_EQ(p.Labidlab->text(), QStringLiteral("acme"));
             p.LatestbtnClick();
             EXPECT_TRUE(p.Latestlbl->text().contains(QStringLiteral("could not be fetched")))
                 << p.Latestlbl->text().toStdString();
             EXPECT_TRUE(p.Latestlbl->text().contains(greek)) << p.Latestlbl->text().toStdString();
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        w.reset();
        QFile::remove(TQVLFtp::daylogfilename());
        fetched.clear();
        writelab(
            labs, QStringLiteral("acme"),
            {QStringLiteral("[Lab]"), QStringLiteral("Name=Acme"), QStringLiteral("[Data]"),
             QStringLiteral("Site=LAN"), QStringLiteral("Hosttracefolder=") + root + QStringLiteral("lab/"),
             QStringLiteral("UserAccountnumber=9"), QStringLiteral("[Control]"), QStringLiteral("Shape=0")});
        QFile in(labfile);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray before = in.readAll();
        in.close();
        serving = road.atstart;
        start({}, download);
        serving = true;
        road.fetch();
        EXPECT_FALSE(fetched.isEmpty());
        QFile after(labfile);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
        const QString daylog = filetext(TQVLFtp::daylogfilename());
        for (const QString &said : {daylog, w->Ftplogmemo->toPlainText()}) {
            EXPECT_FALSE(said.contains(QStringLiteral("Updated"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("Nothing merged"))) << said.toStdString();
        }
        // The log file is 8-bit text: the value is named, its letters as the file can hold them.
        EXPECT_TRUE(w->Ftplogmemo->toPlainText().contains(QStringLiteral("cannot hold \"https://")))
            << w->Ftplogmemo->toPlainText().toStdString();
        // The laboratory is read as its file holds it: still the copy route.
        tlabsettings route;
        ASSERT_TRUE(w->readlabroute(QStringLiteral("Acme"), route));
        EXPECT_TRUE(route.UseLan);
    }
}

// The Measurements page shows while the laboratory chosen asks for it, and never when there is no
// laboratory at all: at start, and once the last laboratory is gone.
TEST_F(TracerfmLabsTest, TheMeasurementsPageNeedsALaboratoryThatAsksForIt)
{
    start();
    EXPECT_FALSE(tabvisible(w->Measurementstab));

    writelab(labs, QStringLiteral("meas"),
             {QStringLiteral("[Lab]"), QStringLiteral("Name=Meas Lab"), QStringLiteral("[Data]"),
              QStringLiteral("Site=LAN"), QStringLiteral("Measurements=1"),
              QStringLiteral("UserAccountnumber=1"), QStringLiteral("[Control]"), QStringLiteral("Shape=0")});
    w->setlabcb(false);
    ASSERT_EQ(comboitems(w->Labcb), QStringList{QStringLiteral("Meas Lab")});
    w->Labcb->setCurrentIndex(0);
    w->LabcbClick();
    EXPECT_TRUE(tabvisible(w->Measurementstab));

    ASSERT_TRUE(QFile::remove(labs + QStringLiteral("measupload.ini")));
    w->setlabcb(false);
    EXPECT_FALSE(tabvisible(w->Measurementstab));
}

} // namespace
