/*
 * Checks how a bug report is made and sent: files are prepared from a window and a session log,
 * packed into a zip archive, uploaded to a fake web service and followed by a mail. The first
 * fixture drives the report form directly with prepared files and a fixed clock; the second mounts
 * a small disk on the local folder to make saving fail, and its longer test goes through the main
 * window. Answers to message boxes are queued before the click that raises them. The mail account
 * settings are shared by the whole process, so they are set before sending and cleared afterwards.
 */
#include "app/programsettings.h"
#include "app/services/bugreport.h"
#include "app/services/traceremailfm.h"
#include "app/tracerfm.h"
#include "foundation/switches.h"

#include "../labconnect/fakeservice.h"
#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "foundation/folders.h"
#include "foundation/ui/scripteddialogs.h"
#include "foundation/ziparchive.h"
#include "platform/clock.h"
#include "platform/qtprint.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

using testsupport::FakeWebService;

// A file that cannot be opened gives an empty array, just as an empty file does, so equal contents
// alone do not prove that a file exists.
QByteArray readbytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds a form ready to send: the picture, the link log and the ini exist before the test body
// runs, and only the contact fields are left to fill. The service is declared first, so it
// outlives the form that talks to it.
class BugReport : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs and
        // clears the settings.
        ASSERT_TRUE(foldersvalid());
        ASSERT_TRUE(m_service.listening());
        setbugreportsettings({m_service.url(QStringLiteral("/cgi-bin/quarendel/qvlwscgi.exe/soap")),
                              QStringLiteral("reports"), QStringLiteral("rp-secret"),
                              QStringLiteral("support@example.test")});
        // The screenshot of a small window and the session log, as the main window writes them.
        m_window.resize(120, 80);
        m_window.show();
        // The call hands back the two paths through its last arguments and returns the files it
        // could not make, so an empty list means that both were saved.
        m_form.unmadefiles = preparebugreportfiles(&m_window, QStringLiteral("TX: 1B\nRX: 06\n"),
                                                   m_form.screenshotfile, m_form.commslogfile);
        ASSERT_EQ(m_form.unmadefiles, QStringList());
        m_form.tracerconfigfile = getlocalfolder() + QStringLiteral("Quarendeltracer.ini");
        // The file is closed when SetUp returns, so its contents are on disk before a test reads
        // or packs it.
        QFile ini(m_form.tracerconfigfile);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Data]\r\nPort=1\r\n");
    }
    void TearDown() override { setbugreportsettings({}); }

    // Only the telephone varies between tests. The problem text has two lines so that the mail
    // check can see what becomes of a line break.
    void fill(const QString &telephone)
    {
        m_form.ContactNameEd->setText(QStringLiteral("Ann Lee"));
        m_form.ContactTelephoneEd->setText(telephone);
        m_form.ContactEmailEd->setText(QStringLiteral("ann@example.test"));
        m_form.TracerTypeEd->setText(QStringLiteral("T-100"));
        m_form.ProblemsMemo->setPlainText(QStringLiteral("No trace\nafter reset"));
    }

    FakeWebService m_service;
    QWidget m_window;
    TTracerEmailFm m_form;
    // The day and the month differ, so a swapped date order would show in the mail: 7 March must
    // read 07/03/2024.
    platform::FakeClock m_clock{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 6))};
    // Declared after the clock it refers to and so destroyed before it, which keeps the override
    // from outliving the clock.
    platform::ClockOverride m_clockguard{m_clock};
};

TEST_F(BugReport, ArchiveOfTheThreeFilesArrivesAtTheService)
{
    ASSERT_TRUE(QFile::exists(m_form.screenshotfile));
    EXPECT_EQ(readbytes(m_form.commslogfile), QByteArray("TX: 1B\nRX: 06\n"));
    fill(QStringLiteral("0123"));
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    m_form.SendBtn->click();
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.lastquestion().message, QString::fromLatin1(bugreportsentmessage));

    const auto calls = m_service.calls();
    // Must stop the test on failure, because both calls are indexed below: the upload comes first,
    // the mail second.
    ASSERT_EQ(calls.size(), 2);
    const auto upload = FakeWebService::fields(calls[0].request);
    EXPECT_EQ(upload.value("target"), "{userfiles}OrbilexReport.zip");
    EXPECT_EQ(upload.value("user"), "reports");
    // Unpack what arrived and compare it with the originals.
    const QString arrived = getlocalfolder() + QStringLiteral("arrived.zip");
    {
        // The inner block closes the file, so all its bytes are written before the archive is
        // opened for reading.
        QFile f(arrived);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromBase64(upload.value("sourcebase64").toLatin1()));
    }
    bool ok = false;
    const auto entries = readzipentries(arrived, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].first, QStringLiteral("OrbilexSS.bmp"));
    EXPECT_EQ(entries[0].second, readbytes(m_form.screenshotfile));
    // The comparison above would also hold if both sides were empty; the bitmap signature rules
    // that out.
    EXPECT_TRUE(entries[0].second.startsWith("BM"));
    EXPECT_EQ(entries[1].first, QStringLiteral("tracercommslog.log"));
    EXPECT_EQ(entries[1].second, readbytes(m_form.commslogfile));
    EXPECT_EQ(entries[2].first, QStringLiteral("Quarendeltracer.ini"));
    EXPECT_EQ(entries[2].second, readbytes(m_form.tracerconfigfile));

    const auto mail = FakeWebService::fields(calls[1].request);
    EXPECT_EQ(mail.value("Email"), "support@example.test");
    EXPECT_EQ(mail.value("CC"), "ann@example.test");
    EXPECT_EQ(mail.value("Subject"), "Orbilex Bug Report for Ann Lee");
    const QString body = QString::fromLatin1(QByteArray::fromBase64(mail.value("body64").toLatin1()));
    // The whole body is compared, so the fixed clock matters here, and the line break typed in the
    // problem text must arrive as a br tag.
    EXPECT_EQ(body,
              QStringLiteral("<h3>Orbilex logs and configuration for Ann Lee 07/03/2024 09:05:06</h3><br>"
                             "<b>Telephone : </b>0123<br><br><b>Email :</b>ann@example.test<br><br>"
                             "<b>Tracer type :</b>T-100<br><br><b>Problems decription :</b><br><br>"
                             "No trace<br>after reset"));
}

TEST_F(BugReport, MissingContactOrFailedSendingKeepsTheWindowOpenWithTheReason)
{
    // Spaces alone count as a missing telephone, and the form must refuse before it contacts the
    // service.
    fill(QStringLiteral("   "));
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    m_form.SendBtn->click();
    EXPECT_EQ(dialogs.lastquestion().message, m_form.EnterContactInformationMess);
    EXPECT_TRUE(m_service.calls().isEmpty());

    fill(QStringLiteral("0123"));
    // The service answers the upload with an error text. The user sees a general refusal, not the
    // word quota.
    m_service.setanswer(QStringLiteral("doUploadtracefile"), QStringLiteral("Error: quota"));
    dialogs.answer(mrok);
    m_form.SendBtn->click();
    EXPECT_EQ(dialogs.lastquestion().message,
              QStringLiteral("Debug files not sent: the service refused the archive."));
    EXPECT_EQ(dialogs.lastquestion().dlgtype, tmsgdlgtype::warning);

    // No account configured: nothing goes out.
    setbugreportsettings({});
    dialogs.answer(mrok);
    m_form.SendBtn->click();
    EXPECT_TRUE(dialogs.lastquestion().message.contains(QStringLiteral("not configured")));
    // The single call is the refused upload: no mail followed it, and the attempt without an
    // account added nothing.
    EXPECT_EQ(m_service.calls().size(), 1);
}

class BugReportFiles : public ::testing::Test, public windowfixture::windowfolders
{
};

// On a disk that fills up the window's picture is saved whole or not at all: no part of one is left to be
// sent in the report as if it were the picture.
TEST_F(BugReportFiles, AFullDiskLeavesNoPartOfTheWindowsPicture)
{
    ASSERT_TRUE(foldersvalid());
    // Mounted on the local folder itself, so the files prepared below land on the full disk.
    testsupport::smalldisk disk(QDir::cleanPath(local), 128);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    ASSERT_TRUE(disk.fill()) << "the small disk could not be filled";
    QWidget window;
    window.resize(120, 80);
    window.show();
    QString screenshotfile;
    QString commslogfile;
    const QStringList unmade =
        preparebugreportfiles(&window, QStringLiteral("TX: 1B\n"), screenshotfile, commslogfile);
    // Without this check, a path outside the small disk could make the missing picture below prove
    // nothing.
    ASSERT_TRUE(screenshotfile.startsWith(local)) << screenshotfile.toStdString();
    // The picture is listed before the log. The extra parentheses keep the macro from splitting
    // the braced list at its comma.
    EXPECT_EQ(unmade, (QStringList{screenshotfile, commslogfile}));
    EXPECT_FALSE(QFileInfo::exists(commslogfile));
    EXPECT_FALSE(QFileInfo::exists(screenshotfile))
        << "a picture of " << QFileInfo(screenshotfile).size() << " bytes was left";
}

// Each report is sent with its own files alone, through the main window's "Email Bug Report": a window
// picture or link log that could not be made for a report (a full disk) is not in its archive, the
// earlier report's never stands in for it, and the box after sending names what the report lacks; so
// does it a program ini that could not be read.
TEST_F(BugReportFiles, EachReportHoldsItsOwnFilesAndSaysThoseItLacks)
{
    ASSERT_TRUE(foldersvalid());
    FakeWebService service;
    ASSERT_TRUE(service.listening());
    // This fixture has no TearDown, so a destructor clears the settings on every way out,
    // including the early return of a failed ASSERT.
    struct settingsback {
        ~settingsback() { setbugreportsettings({}); }
    } const back;
    testsupport::smalldisk disk(QDir::cleanPath(local), 8192);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    {
        // The ini has to be written and closed before the main window is created, since the window
        // reads it as it starts.
        QFile ini(local + tracerininame);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n");
    }
    setcommandlineparams({});
    auto w = std::make_unique<TTracerfm>();
    windowfixture::startwindow(*w);
    w->RefreshTimer->stop();
    // The mail account as configured (the start reads the program's own).
    setbugreportsettings({service.url(QStringLiteral("/cgi-bin/quarendel/qvlwscgi.exe/soap")),
                          QStringLiteral("reports"), QStringLiteral("rp-secret"),
                          QStringLiteral("support@example.test")});
    const QString ini = w->tracerinifile();
    ASSERT_TRUE(QFileInfo::exists(ini)) << ini.toStdString();
    scripteddialogs dialogs;

    // One report through the window: the session's log as it stands, then `whileopen` while the report
    // window is open, then the contact and Send. Answers the archive that arrived.
    const auto report = [&](const QString &session, const std::function<void()> &whileopen) {
        w->Logmemo->setPlainText(session);
        // Calls pile up over the reports, so the count beforehand marks where this one begins:
        // with 2 earlier calls, the upload is at index 2 and the total must reach 4.
        const qsizetype calls = service.calls().size();
        bool seen = false;
        // Queued before the click handler because that handler stays in the modal window's event
        // loop until the window closes; the timer fires inside that loop.
        QTimer::singleShot(0, [&] {
            auto *form = dynamic_cast<TTracerEmailFm *>(QApplication::activeModalWidget());
            if (!form)
                return;
            seen = true;
            whileopen();
            form->ContactNameEd->setText(QStringLiteral("Ann Lee"));
            form->ContactTelephoneEd->setText(QStringLiteral("0123"));
            form->ContactEmailEd->setText(QStringLiteral("ann@example.test"));
            form->ProblemsMemo->setPlainText(QStringLiteral("No trace"));
            dialogs.answer(mrok);
            form->SendBtn->click();
            // After a failed send the window stays open. Rejecting it ends the modal loop, so the
            // test reports a failure instead of hanging.
            if (form->isVisible())
                form->reject();
        });
        w->SendLogImgClick();
        EXPECT_TRUE(seen) << "the report window was not shown";
        QList<QPair<QString, QByteArray>> entries;
        const auto all = service.calls();
        if (all.size() != calls + 2) {
            // ASSERT macros return without a value and cannot be used in this lambda, so the
            // failure is recorded and an empty list returned.
            ADD_FAILURE() << "the report was not sent: " << dialogs.lastquestion().message.toStdString();
            return entries;
        }
        const auto upload = FakeWebService::fields(all.at(calls).request);
        // Kept under root and not in the local folder, where the small disk is mounted. Each
        // report overwrites the archive of the one before.
        const QString arrived = root + QStringLiteral("arrived.zip");
        QFile f(arrived);
        if (!f.open(QIODevice::WriteOnly))
            return entries;
        f.write(QByteArray::fromBase64(upload.value("sourcebase64").toLatin1()));
        // The file object is still in scope, so it is closed by hand to flush the bytes before the
        // archive is read.
        f.close();
        bool ok = false;
        entries = readzipentries(arrived, &ok);
        EXPECT_TRUE(ok);
        return entries;
    };
    const auto names = [](const QList<QPair<QString, QByteArray>> &entries) {
        QStringList out;
        for (const auto &e : entries)
            out << e.first;
        return out;
    };
    const QString sent = QString::fromLatin1(bugreportsentmessage);

    w->resize(200, 150);
    auto entries = report(QStringLiteral("TX: first\n"), [] {});
    EXPECT_EQ(names(entries), (QStringList{"OrbilexSS.bmp", "tracercommslog.log", "Quarendeltracer.ini"}));
    // value() gives an empty pair for an index out of range, so a report that did not arrive fails
    // the check without a crash.
    EXPECT_TRUE(entries.value(0).second.startsWith("BM"));
    EXPECT_TRUE(entries.value(1).second.startsWith("TX: first")) << entries.value(1).second.toStdString();
    EXPECT_EQ(dialogs.lastquestion().message, sent);

    // The disk full as the window's picture and the link log are saved (each larger than the room the
    // earlier report's files leave), room again by Send.
    w->resize(700, 500);
    QString longlog = QStringLiteral("TX: second\n");
    // Each added line has 46 characters, so starting from 11 the loop stops after 6522 lines, at
    // 300023.
    while (longlog.size() < 300000)
        longlog += QStringLiteral("RX: 06 15 1B 2E 30 31 32 33 34 35 36 37 38 39\n");
    ASSERT_TRUE(disk.fill()) << "the small disk could not be filled";
    // The filler goes once the report window is open, after both saves have failed, so there is
    // room to build the archive when Send is clicked.
    entries =
        report(longlog, [&] { ASSERT_TRUE(QFile::remove(disk.folder() + QStringLiteral("/.filler"))); });
    EXPECT_EQ(names(entries), QStringList{"Quarendeltracer.ini"});
    EXPECT_EQ(dialogs.lastquestion().message,
              sent + QStringLiteral("\nOrbilexSS.bmp could not be made: it is not in the report."
                                    "\ntracercommslog.log could not be made: it is not in the report."));

    // An ini that cannot be read: the report goes with the picture and this report's log.
    ASSERT_TRUE(QFile::rename(ini, ini + QStringLiteral(".away")));
    entries = report(QStringLiteral("TX: third\n"), [] {});
    QFile::rename(ini + QStringLiteral(".away"), ini);
    // With the filler gone the picture and the log can be saved again, so only the ini is absent.
    EXPECT_EQ(names(entries), (QStringList{"OrbilexSS.bmp", "tracercommslog.log"}));
    EXPECT_TRUE(entries.value(1).second.startsWith("TX: third")) << entries.value(1).second.toStdString();
    EXPECT_EQ(dialogs.lastquestion().message,
              sent + QStringLiteral("\nQuarendeltracer.ini could not be read: it is not in the report."));
    // The window was created before the scripted dialogs and would otherwise outlive them; it is
    // destroyed here while they, the disk and the service still exist.
    w.reset();
}

} // namespace
