#include "app/services/servicesettings.h"
#include "app/services/updatecheck.h"

#include "../labconnect/fakeservice.h"
#include "app/labsettings.h"
#include "app/programsettings.h"
#include "app/services/bugreport.h"
#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/langeditor.h"
#include "foundation/qvlpost.h"
#include "foundation/ui/scripteddialogs.h"
#include "labconnect/newsoftware.h"
#include "labconnect/versioncheck.h"
#include "platform/clock.h"
#include "platform/qtprint.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{

using testsupport::FakeWebService;

class recordingprogress : public tqvlprogress
{
public:
    void setmaximum(qint64 m) override { maximumvalue = m; }
    qint64 maximum() const override { return maximumvalue; }
    void setposition(qint64 p) override
    {
        positionvalue = p;
        if (p > 0)
            positions << p;
    }
    qint64 position() const override { return positionvalue; }
    qint64 maximumvalue = 0;
    qint64 positionvalue = 0;
    QList<qint64> positions;
};

class UpdateCheck : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        setmakerwebsite(m_site.url(QString()));
        setinstallerservice({m_service.url(), QString(), QString()});
        m_check.stampfile = getlocalfolder() + QStringLiteral("OrbilexUpdatelastchecked.txt");
        m_check.programpath = getlocalfolder() + QStringLiteral("orbilex");
        QFile program(m_check.programpath);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        m_check.progress = &m_progress;
        m_check.setlabel = [this](const QString &text, bool) { m_labels << text; };
    }
    void TearDown() override
    {
        setmakerwebsite(QString());
        setinstallerservice({});
    }
    void answer(int days)
    {
        m_service.setanswer(
            QStringLiteral("doGetFileData"),
            installername + QStringLiteral("=9|") +
                QDateTime::currentDateTime().addDays(days).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    }

    QByteArray m_installer = QByteArray(300000, 'i');
    int m_status = 200;
    httptest::server m_site{[this](const httptest::request &) {
        return m_status == 200 ? httptest::response::text(200, "OK", m_installer)
                               : httptest::response::text(m_status, "Not Found", "no such file");
    }};
    FakeWebService m_service;
    recordingprogress m_progress;
    tupdatecheck m_check;
    QStringList m_labels;
};

TEST_F(UpdateCheck, ManualCheckFindsNewerVersionAndDownloadsItWithProgress)
{
    answer(1);
    scripteddialogs dialogs;
    dialogs.answer(mryes);
    dialogs.answer(mrok);
    EXPECT_TRUE(m_check.run(true));
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Install update"));
    EXPECT_EQ(dialogs.questions()[0].defaultbtn, tmsgdlgbtn::no);
    const QString target = getlocalfolder() + installername;
    EXPECT_EQ(m_check.downloaded, target);
    EXPECT_EQ(dialogs.questions()[1].message, QStringLiteral("The new version was downloaded to ") + target);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), m_installer);
    EXPECT_EQ(m_progress.maximumvalue, m_installer.size());
    EXPECT_FALSE(m_progress.positions.isEmpty());
    EXPECT_EQ(m_labels,
              (QStringList{"Calling Webservice", "Checking Date/Time", "Downloading New Version", ""}));
}

TEST_F(UpdateCheck, CurrentVersionToldOncePerDayAndAutomaticChecksGated)
{
    answer(-3);
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    EXPECT_FALSE(m_check.run(true));
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("The current version is installed"));
    // Same day: asked again by hand, and told again.
    dialogs.answer(mrok);
    EXPECT_FALSE(m_check.run(true));
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("The current version is installed"));
    EXPECT_EQ(m_service.calls().size(), 2);
    // The automatic check behind a closed gate does not call the service.
    answer(1);
    EXPECT_FALSE(m_check.run(false));
    EXPECT_EQ(m_service.calls().size(), 2);
    // A service without the installer: "Update not available".
    m_service.setanswer(QStringLiteral("doGetFileData"), QStringLiteral("nothing"));
    m_labels.clear();
    dialogs.answer(mrok);
    EXPECT_FALSE(m_check.run(true));
    EXPECT_TRUE(m_labels.contains(QStringLiteral("Update not available")));
}

// Every manual check says what happened: a download refused by the site, an installer that cannot be
// put in place, a check by hand after the day's check. An installer left from before never counts as
// downloaded, and no temporary download is left.
TEST_F(UpdateCheck, EveryManualCheckSaysWhatHappened)
{
    const QString target = getlocalfolder() + installername;
    const struct {
        const char *name;
        int days;           // the service's installer against the program's time
        int status;         // the site's answer to the download
        bool oldinstaller;  // an older installer lies where the new one goes
        bool folderinplace; // a folder has the installer's name
        bool checkedbefore; // the day's check was made already
        QString message;    // the last message shown (a prefix of it)
        bool downloaded;
    } cases[] = {
        {"404, nothing there", 1, 404, false, false, false,
         QStringLiteral("The new version could not be downloaded: HTTP/1.1 404"), false},
        {"404, an older installer there", 1, 404, true, false, false,
         QStringLiteral("The new version could not be downloaded: HTTP/1.1 404"), false},
        {"downloaded, a folder in its place", 1, 200, false, true, false,
         QStringLiteral(
             "The new version was downloaded but could not be saved: Cannot save downloaded file:") +
             target + QStringLiteral(": a folder has this name"),
         false},
        {"downloaded over an older installer", 1, 200, true, false, false,
         QStringLiteral("The new version was downloaded to ") + target, true},
        {"no newer version, gate open", -3, 200, false, false, false,
         QStringLiteral("The current version is installed"), false},
        {"no newer version, after the day's check", -3, 200, false, false, true,
         QStringLiteral("The current version is installed"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        QDir(target).removeRecursively();
        QFile::remove(m_check.stampfile);
        if (c.checkedbefore) {
            EXPECT_FALSE(m_check.run(false));
        }
        if (c.oldinstaller) {
            ASSERT_TRUE(writebytestofile("old installer", target));
        }
        if (c.folderinplace) {
            ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside")));
        }
        answer(c.days);
        m_status = c.status;
        scripteddialogs dialogs;
        if (c.days > 0)
            dialogs.answer(mryes);
        dialogs.answer(mrok);
        EXPECT_EQ(m_check.run(true), c.days > 0);
        ASSERT_EQ(dialogs.questions().size(), c.days > 0 ? 2 : 1);
        EXPECT_TRUE(dialogs.lastquestion().message.startsWith(c.message))
            << dialogs.lastquestion().message.toStdString();
        EXPECT_EQ(m_check.downloaded, c.downloaded ? target : QString());
        EXPECT_FALSE(QFile::exists(tnewsoftware::tempdownloadfile()));
        if (c.downloaded) {
            EXPECT_EQ(loadfilebytes(target), m_installer);
        } else if (c.oldinstaller) {
            EXPECT_EQ(loadfilebytes(target), QByteArray("old installer"));
        } else if (c.folderinplace) {
            EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/inside")));
        }
    }
}

TEST_F(UpdateCheck, ServiceSettingsComeFromTheirOwnFile)
{
    const QString ini = servicesettingsfile();
    QDir().mkpath(QFileInfo(ini).path());
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[ServerPasswords]\r\n{web.example}=" + encrypttohex(QStringLiteral("pw1")).toLatin1() +
            "\r\n[Services]\r\nWebSite=http://127.0.0.1:9\r\nTranslationSite=http://"
            "127.0.0.1:8\r\nInstallerService=http://127.0.0.1:9/soap\r\n"
            "[BugReport]\r\nWSAddress=http://127.0.0.1:9/soap\r\nWSUser=rep\r\nWSPassword=" +
            encrypttohex(QStringLiteral("rp")).toLatin1() +
            "\r\nSupport=help@example.test\r\n[Support]\r\nProgram=helper\r\n");
    f.close();
    EXPECT_EQ(loadservicesettings(ini), 1);
    EXPECT_EQ(resolveserverpassword(QStringLiteral("{WEB.example}")), QStringLiteral("pw1"));
    EXPECT_EQ(makerwebsite(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(installerservice().address, QStringLiteral("http://127.0.0.1:9/soap"));
    EXPECT_EQ(bugreportsettings().wspassword, QStringLiteral("rp"));
    EXPECT_EQ(bugreportsettings().supportaddress, QStringLiteral("help@example.test"));
    EXPECT_EQ(remotesupportprogram(), QStringLiteral("helper"));
    EXPECT_EQ(translationsite(), QStringLiteral("http://127.0.0.1:8"));
    // A missing file leaves everything unconfigured.
    EXPECT_EQ(loadservicesettings(ini + QStringLiteral(".none")), 0);
    EXPECT_EQ(resolveserverpassword(QStringLiteral("{web.example}")), QStringLiteral("{web.example}"));
    EXPECT_TRUE(bugreportsettings().wsaddress.isEmpty());
    EXPECT_TRUE(remotesupportprogram().isEmpty());
}

// The maker's services file is put in by hand in config_files of the local data folder (the
// laboratories' folder only when no other data folder is named). It is found whatever the letter case of the
// folder and of the file, also when another spelling of the folder exists beside it (the program makes
// config_files for the laboratories).
TEST_F(UpdateCheck, TheServicesFileIsFoundInConfigFilesWhateverTheCase)
{
    const QString data = getlocalfolder();
    const struct {
        const char *file;
        const char *alsomade; // another spelling of the folder, empty
    } cases[] = {{"config_files/services.ini", ""},
                 {"Config_files/services.ini", ""},
                 {"Config_files/services.ini", "config_files"},
                 {"config_files/Services.INI", "Config_files"},
                 {"CONFIG_FILES/services.ini", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        for (const QString &folder : QDir(data).entryList({QStringLiteral("config_files")}, QDir::Dirs))
            ASSERT_TRUE(QDir(data + folder).removeRecursively());
        if (*c.alsomade)
            QDir().mkpath(data + QLatin1String(c.alsomade));
        const QString path = data + QLatin1String(c.file);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[BugReport]\r\nWSAddress=http://127.0.0.1:9/soap\r\n");
        f.close();
        EXPECT_EQ(servicesettingsfile(), path);
        loadservicesettings(servicesettingsfile());
        EXPECT_EQ(bugreportsettings().wsaddress, QStringLiteral("http://127.0.0.1:9/soap"));
        loadservicesettings(data + QStringLiteral("none.ini"));
    }
    // Without a file the name is the one in the laboratories' folder.
    for (const QString &folder : QDir(data).entryList({QStringLiteral("config_files")}, QDir::Dirs))
        ASSERT_TRUE(QDir(data + folder).removeRecursively());
    EXPECT_EQ(servicesettingsfile(), data + QStringLiteral("config_files/services.ini"));
}

// A question the program asks for itself (a newer version of the program, a newer copy of a
// laboratory's file) ends as the window closes: a server that stalls keeps no closed program alive,
// and nothing of the question is said afterwards. A row for each road that asks a server; the clock
// moves on by half a minute at each progress event, so a question that went on waiting would reach
// its stall time-out a few events after the close.
TEST_F(UpdateCheck, AWindowClosedWhileAServerStallsWaitsForNoQuestion)
{
    httptest::server stalled{[](const httptest::request &) {
        httptest::response r;
        r.silent = true;
        return r;
    }};
    enum class road { startcheck, manualcheck, labfile };
    const struct {
        const char *name;
        road way;
    } rows[] = {{"the check at start", road::startcheck},
                {"a check by hand", road::manualcheck},
                {"a laboratory's file at the first tick", road::labfile}};
    const QString services = getlocalfolder() + QStringLiteral("config_files/services.ini");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        stalled.clearrequests();
        QFile::remove(m_check.stampfile);
        QFile::remove(getlocalfolder() + QStringLiteral("OrbilexUpdatelastchecked.txt"));
        QDir(getlocalfolder() + QStringLiteral("config_files")).removeRecursively();
        QDir().mkpath(getlocalfolder() + QStringLiteral("config_files"));
        if (row.way == road::startcheck) {
            ASSERT_TRUE(writebytestofile(
                "[Services]\r\nInstallerService=" + stalled.url("/soap").toLatin1() + "\r\n", services));
        }
        if (row.way == road::labfile) {
            ASSERT_TRUE(writebytestofile("[Lab]\r\nName=Acme\r\n[Data]\r\nSite=LAN\r\nUserAccountnumber=7\r\n",
                                         getlocalfolder() + QStringLiteral("config_files/acmeupload.ini")));
        }
        ASSERT_TRUE(writebytestofile("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n[Misc]\r\nNoSSL=1\r\n",
                                     getlocalfolder() + tracerininame));

        platform::FakeClock clock;
        platform::ClockOverride use(clock);
        scripteddialogs dialogs;
        TTracerfm w;
        w.Makerwebhost = stalled.url().mid(7).chopped(1); // "127.0.0.1:<port>"
        w.FHttpOrHttps = QStringLiteral("http://");
        if (row.way == road::labfile)
            w.labconfigdownload = httplabdownload();
        else
            w.labconfigdownload = [](const QString &, const QString &) { return false; };
        int afterclose = -1;
        settransferpump([&] {
            QCoreApplication::processEvents();
            if (afterclose >= 0) {
                ++afterclose;
                clock.advance(30000);
            } else if (!stalled.requests().isEmpty() && w.isVisible()) {
                afterclose = 0;
                w.close();
            }
        });
        windowfixture::startwindow(w);
        if (row.way == road::manualcheck) {
            ASSERT_EQ(afterclose, -1);
            setinstallerservice({stalled.url("/soap"), QString(), QString()});
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w.CheckForUpdateLab, &release);
        }
        settransferpump({});
        EXPECT_FALSE(stalled.requests().isEmpty());
        EXPECT_EQ(afterclose, 0) << "the question went on after the window closed";
        EXPECT_TRUE(dialogs.questions().isEmpty())
            << dialogs.questions().value(0).message.toStdString();
        EXPECT_FALSE(w.isVisible());
    }
}

// An answer that names the installer with a date that cannot be read tells nothing of its age: the check
// says that it failed and why, never that the current version is installed. A row for each road that
// asks: the check at start (in the window's log; no box at start) and the check by hand (in a box).
TEST_F(UpdateCheck, AnAnswerWhoseDateCannotBeReadIsSaidAsAFailedCheck)
{
    const struct {
        const char *date; // the answer's second field
        const char *said; // what the failure names
    } answers[] = {{"2030-01-01T10:00:00", "\"2030-01-01T10:00:00\""},
                   {"31/02/2030 10:00:00", "\"31/02/2030 10:00:00\""},
                   {"", "without its date"}};
    const QString services = getlocalfolder() + QStringLiteral("config_files/services.ini");
    for (const bool manual : {false, true}) {
        for (const auto &a : answers) {
            SCOPED_TRACE(std::string(manual ? "by hand / " : "at start / ") + a.date);
            // By hand, the day's check was made already: only the click asks.
            // The window keeps its stamp in its working folder, the user's cache folder.
            const QString stamp =
                QDir(getcachefolder()).filePath(QStringLiteral("OrbilexUpdatelastchecked.txt"));
            QFile::remove(stamp);
            if (manual) {
                ASSERT_TRUE(writebytestofile(
                    QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmss")).toLatin1() + "\r\n",
                    stamp));
            }
            QDir().mkpath(getlocalfolder() + QStringLiteral("config_files"));
            ASSERT_TRUE(writebytestofile(
                "[Services]\r\nInstallerService=" + m_service.url().toLatin1() + "\r\n", services));
            ASSERT_TRUE(
                writebytestofile("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n[Misc]\r\nNoSSL=1\r\n",
                                 getlocalfolder() + tracerininame));
            m_service.setanswer(QStringLiteral("doGetFileData"),
                                installername + QStringLiteral("=9|") + QString::fromLatin1(a.date));
            const qsizetype asked = m_service.calls().size();
            scripteddialogs dialogs;
            TTracerfm w;
            w.labconfigdownload = [](const QString &, const QString &) { return false; };
            windowfixture::startwindow(w);
            if (manual) {
                dialogs.answer(mrok);
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(w.CheckForUpdateLab, &release);
            }
            EXPECT_EQ(m_service.calls().size(), asked + 1);
            const QString failed = QStringLiteral("The update check failed: ");
            QStringList messages;
            for (const auto &question : dialogs.questions())
                messages << question.message;
            const QString logged = w.Logmemo->toPlainText();
            if (manual) {
                ASSERT_EQ(messages.size(), 1);
                EXPECT_TRUE(messages[0].startsWith(failed)) << messages[0].toStdString();
                EXPECT_TRUE(messages[0].contains(QLatin1String(a.said))) << messages[0].toStdString();
            } else {
                EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
                EXPECT_TRUE(logged.contains(failed)) << logged.toStdString();
                EXPECT_TRUE(logged.contains(QLatin1String(a.said))) << logged.toStdString();
            }
            EXPECT_FALSE(messages.join(QLatin1Char('\n')).contains(QLatin1String("current version")));
            EXPECT_FALSE(w.NewVersionLbl->isVisible());
        }
    }
}

} // namespace
