// Control shapes: the tolerance, the comparison of master and daily shape, the daily name within the
// valid days, the folder shared by every user, the day's check and the shapes uploaded; then a control
// trace from the tracer simulator that becomes master and daily shape instead of a job.

#include "app/pages/controlpage.h"
#include "app/pages/controlshapes.h"

#include "pagefixture.h"

#include "../../foundation/httptestserver.h"
#include "common/smalldisk.h"

#include "app/labsettings.h"
#include "app/uploadroutes.h"
#include "foundation/folders.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pagetest;

namespace
{

// A round job of the given radius for both eyes (16 points).
QByteArray roundjob(int radius)
{
    QByteArray r = "R=";
    for (int i = 0; i < 16; ++i)
        r += (i ? ";" : "") + QByteArray::number(radius);
    return "REQ=FIL\r\nJOB=C\r\nDBL=18.00\r\nTRCFMT=1;16;E;R;F\r\n" + r + "\r\nTRCFMT=1;16;E;L;F\r\n" + r +
           "\r\n";
}

void setage(const QString &path, int days)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

} // namespace

TEST(Controlshapes, ToleranceOutsideItsRangeIsThirtyHundredths)
{
    const struct {
        const char *text;
        int hundredths;
    } cases[] = {{"0.05", 5}, {"0.01", 1}, {"0.30", 30}, {"1.00", 30}, {"0", 30}, {"", 30}, {"abc", 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(controltolerance(QString::fromLatin1(c.text)), c.hundredths);
    }
}

TEST(Controlshapes, CircumferencesDifferLessThanTheToleranceBoxesNoMore)
{
    const tcontrolmeasures master{15123, 15123, 5000, 5000, 3000, 3000};
    const struct {
        const char *name;
        tcontrolmeasures daily;
        bool passed;
        int loglines;
        const char *reason; // what the user is told
    } cases[] = {
        {"difference 4 passes", {15127, 15119, 5000, 5000, 3000, 3000}, true, 4, ""},
        {"difference 5 fails",
         {15128, 15123, 5000, 5000, 3000, 3000},
         false,
         2,
         "Circumference differs: right 0.05 mm, left 0.00 mm (tolerance 0.05 mm)"},
        {"left eye too",
         {15123, 15118, 5000, 5000, 3000, 3000},
         false,
         2,
         "Circumference differs: right 0.00 mm, left -0.05 mm (tolerance 0.05 mm)"},
        {"box width 5 passes", {15123, 15123, 5005, 4995, 3000, 3000}, true, 4, ""},
        {"box width 6 fails",
         {15123, 15123, 5000, 5006, 3000, 3000},
         false,
         3,
         "Box width A differs: right 0.00 mm, left 0.06 mm (tolerance 0.05 mm)"},
        {"box height 6 fails",
         {15123, 15123, 5000, 5000, 3006, 3000},
         false,
         4,
         "Box height B differs: right 0.06 mm, left 0.00 mm (tolerance 0.05 mm)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList log;
        QString reason;
        EXPECT_EQ(comparecontrolmeasures(master, c.daily, 5, QStringLiteral("0.05"), log, &reason), c.passed);
        EXPECT_EQ(log.size(), c.loglines);
        EXPECT_EQ(log.first(), QStringLiteral("Master Control Shape 151.23 151.23 0.05"));
        EXPECT_EQ(reason, QString::fromLatin1(c.reason));
    }
}

TEST(Controlshapes, NewestDailyStandsForTheValidDays)
{
    QTemporaryDir dir;
    const QString f = dir.path() + QLatin1Char('/');
    const QDate today = QDate::currentDate();
    const QString six = controldateid(today.addDays(-6)) + QStringLiteral("_Daily.oma");
    ASSERT_TRUE(writebytes(f + six, roundjob(2500)));
    const QString todayname = f + controldateid(today) + QStringLiteral("_Daily.oma");
    EXPECT_EQ(makedailyshapename(f, controldateid(today), QStringLiteral("7")), f + six);
    EXPECT_EQ(makedailyshapename(f, controldateid(today), QString()), todayname);
    EXPECT_EQ(makedailyshapename(f, controldateid(today), QStringLiteral("6")), todayname);
    EXPECT_EQ(controldatefromid(controldateid(today)), today);
}

TEST(Controlshapes, DayCheckNeedsMasterAndDailyWithinTolerance)
{
    QTemporaryDir dir;
    const QString f = dir.path() + QLatin1Char('/');
    const QDate today = QDate::currentDate();
    tcontrolcheck check = checkcontrolshape(f, QString(), today, QStringLiteral("0.05"));
    EXPECT_FALSE(check.passed);
    EXPECT_EQ(check.note, QStringLiteral("Missing Control Shape."));
    EXPECT_EQ(check.reason, check.note);

    ASSERT_TRUE(writebytes(makemastershapename(f), roundjob(2500)));
    check = checkcontrolshape(f, QString(), today, QStringLiteral("0.05"));
    EXPECT_EQ(check.note, QStringLiteral("There is no Control Shape for today."));

    const QString daily = f + controldateid(today) + QStringLiteral("_Daily.oma");
    ASSERT_TRUE(writebytes(daily, roundjob(2500)));
    check = checkcontrolshape(f, QString(), today, QStringLiteral("0.05"));
    EXPECT_TRUE(check.passed);
    EXPECT_EQ(check.note, QStringLiteral("Control Shape Check passed."));

    ASSERT_TRUE(writebytes(daily, roundjob(2520)));
    check = checkcontrolshape(f, QString(), today, QStringLiteral("0.05"));
    EXPECT_FALSE(check.passed);
    EXPECT_EQ(check.note, QStringLiteral("Control Shape Check failed."));
    EXPECT_TRUE(check.reason.startsWith(QLatin1String("Circumference differs: right ")));
    EXPECT_TRUE(check.reason.endsWith(QLatin1String(" mm (tolerance 0.05 mm)")));
    // Outside the small tolerance, inside the widest one it may not reach.
    EXPECT_FALSE(checkcontrolshape(f, QString(), today, QStringLiteral("0.30")).passed);
}

TEST(Controlshapes, SharedFolderTakesTheLocalShapesOnceOrTheLocalOneStays)
{
    QTemporaryDir dir;
    const QString local = dir.path() + QStringLiteral("/local/");
    const QString common = dir.path() + QStringLiteral("/common/");
    ASSERT_TRUE(writebytes(local + QStringLiteral("Control_Shapes/Master_Shape.oma"), roundjob(2500)));
    ASSERT_TRUE(writebytes(local + QStringLiteral("Control_Shapes/old_Daily.oma"), roundjob(2500)));
    ASSERT_NO_FATAL_FAILURE(setage(local + QStringLiteral("Control_Shapes/old_Daily.oma"), 200));

    EXPECT_EQ(establishcontrolfolder(local, common, QStringLiteral("1")),
              local + QStringLiteral("Control_Shapes/"));
    const QString shared = establishcontrolfolder(local, common, QStringLiteral("0"));
    EXPECT_EQ(shared, common + QStringLiteral("Control_Shapes/"));
    EXPECT_TRUE(QFileInfo::exists(shared + QStringLiteral("Master_Shape.oma")));
    EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral("Control_Shapes/Master_Shape.oma")));
    EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("old_Daily.oma")));

    // A common folder that cannot hold folders: the local one stays.
    ASSERT_TRUE(writebytes(dir.path() + QStringLiteral("/afile"), "x"));
    EXPECT_EQ(establishcontrolfolder(local, dir.path() + QStringLiteral("/afile"), QStringLiteral("0")),
              local + QStringLiteral("Control_Shapes/"));
}

TEST(Controlshapes, OnlyRecentShapesGoUp)
{
    QTemporaryDir dir;
    const QString f = dir.path() + QLatin1Char('/');
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &[name, age] :
         {std::pair{"new.oma", 0}, std::pair{"three.oma", 3}, std::pair{"eight.oma", 8}}) {
        ASSERT_TRUE(writebytes(f + QLatin1String(name), roundjob(2500)));
        ASSERT_NO_FATAL_FAILURE(setage(f + QLatin1String(name), age));
    }
    auto names = [](QStringList files) {
        for (QString &file : files)
            file = QFileInfo(file).fileName();
        files.sort();
        return files;
    };
    // Uploaded long ago: the last seven days only.
    EXPECT_EQ(names(controlshapestoupload(f, datetodays(now.date().addDays(-100)), now)),
              (QStringList{"new.oma", "three.oma"}));
    // Uploaded yesterday: from the day before.
    EXPECT_EQ(names(controlshapestoupload(f, datetodays(now.date().addDays(-1)), now)),
              (QStringList{"new.oma"}));
}

TEST_F(tracerfixture, AControlTraceBecomesMasterAndDailyShapeNeverAJob)
{
    writelab(QStringLiteral("ctl"),
             {"[Lab]", "Name=Control Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + root + "lan",
              "UserAccountnumber=5", "PHP=0", "[Control]", "Shape=1", "Days=7"});
    ASSERT_NO_FATAL_FAILURE(startsimulator({QStringLiteral("--job"), QStringLiteral("4242")}));
    ASSERT_NO_FATAL_FAILURE(startwithtracer({QStringLiteral("SUPER")}));
    {
        // The first activation after the start reports the failed check.
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        w->FormActivate();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions()[0].message.endsWith(QStringLiteral("Missing Control Shape.")))
            << dialogs.questions()[0].message.toStdString();
    }
    EXPECT_TRUE(w->PageControl->isTabVisible(w->PageControl->indexOf(w->Controltab)));
    EXPECT_FALSE(w->ValidControlShape);
    // The failed check keeps the next trace a control trace.
    EXPECT_TRUE(w->ControlTracecb->isChecked());
    EXPECT_FALSE(w->ControlTracecb->isEnabled());

    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Control Shape Check passed."
    ASSERT_TRUE(waitfor([&] { return w->ValidControlShape; })) << w->Logmemo->toPlainText().toStdString();
    // The shared folder of every user (the public folder, in the test's own folders).
    const QString folder = w->ControlShapefolder;
    EXPECT_TRUE(folder.startsWith(root + QStringLiteral("public/"))) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(makemastershapename(folder)));
    EXPECT_TRUE(
        QFileInfo::exists(folder + controldateid(QDate::currentDate()) + QStringLiteral("_Daily.oma")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("004242.oma")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("4242.oma")));
    EXPECT_FALSE(w->ControlTracecb->isChecked());
    EXPECT_TRUE(w->ControlTracecb->isEnabled());
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Control Shape Check passed."));

    // The page shows the master and today's shape.
    w->Controlpage->ShowControlShapes(false);
    EXPECT_FALSE(w->Controlpage->Masterdatelbl->text().isEmpty());
    EXPECT_EQ(w->Controlpage->DailyShapelb->count(), 1);
    EXPECT_FALSE(w->Controlpage->MasterRightCirclbl->text().isEmpty());
}

TEST_F(programfixture, ResetMasterNeedsTheMasterDateAsPassword)
{
    writelab(QStringLiteral("ctl"), {"[Lab]", "Name=Control Lab", "[Data]", "Site=LAN", "UserAccountnumber=5",
                                     "[Control]", "Shape=1", "ResetAllowed=0"});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    w->EstablishControlShapefolder();
    const QString folder = w->ControlShapefolder;
    ASSERT_TRUE(writebytes(makemastershapename(folder), roundjob(2500)));
    ASSERT_TRUE(writebytes(folder + controldateid(QDate::currentDate()) + QStringLiteral("_Daily.oma"),
                           roundjob(2500)));
    w->ResetControlShapeAllowed = false;
    TControlpage &page = *w->Controlpage;
    page.ShowControlShapes(false);
    ASSERT_FALSE(page.Masterdatelbl->text().isEmpty());
    EXPECT_TRUE(page.ResetMasterbtn->isVisibleTo(&page));
    EXPECT_FALSE(page.ResetMasterbtn->isEnabled());
    EXPECT_EQ(page.DailyShapelb->count(), 1);
    EXPECT_FALSE(page.DailyRightCirclbl->text().isEmpty());

    page.ControlPassworded->setText(QStringLiteral("wrong"));
    EXPECT_FALSE(page.ResetMasterbtn->isEnabled());
    page.ControlPassworded->setText(page.Masterdatelbl->text().left(10).toUpper());
    EXPECT_TRUE(page.ResetMasterbtn->isEnabled());
    EXPECT_FALSE(page.ControlPasswordpnl->isVisibleTo(&page));

    scripteddialogs dialogs;
    dialogs.answer(mrok); // the check fails without a master
    page.ResetMasterbtnClick();
    EXPECT_FALSE(QFileInfo::exists(makemastershapename(folder)));
    ASSERT_EQ(dialogs.questions().size(), 1);
    // The failure says why.
    EXPECT_EQ(dialogs.questions()[0].message,
              QStringLiteral("Control Shape Check failed\nMissing Control Shape."));
    EXPECT_TRUE(w->ControlTracecb->isChecked());

    // The tolerance is kept only inside its range; one outside it is refused with the field named.
    w->ControlToleranceEd->setText(QStringLiteral("0.12"));
    page.ControlToleranceedExit();
    const qsizetype asked = dialogs.questions().size();
    dialogs.answer(mrok);
    w->ControlToleranceEd->setText(QStringLiteral("0.50"));
    page.ControlToleranceedExit();
    ASSERT_EQ(dialogs.questions().size(), asked + 1);
    EXPECT_TRUE(dialogs.questions().last().message.startsWith(QLatin1String("Tolerance: ")))
        << dialogs.questions().last().message.toStdString();
    EXPECT_EQ(platform::IniFile(local + tracerininame)
                  .readInteger(QStringLiteral("Control"), QStringLiteral("Tolerance"), 0),
              12);
}

// A control-shape upload that fails keeps the laboratory's upload date, so the shapes are tried again
// at the next chance (after the next trace) and the date moves once they went out. The shapes go by the
// laboratory script to a laboratory that has it on, whether its jobs go by the script or by the web
// service.
TEST_F(programfixture, AFailedControlUploadIsTriedAgainAndOnlyASentOneMovesTheDate)
{
    for (const bool webservice : {false, true}) {
        SCOPED_TRACE(webservice ? "jobs by the web service" : "jobs by the script");
        std::atomic<bool> refuse{true};
        httptest::server server([&refuse](const httptest::request &) {
            return refuse ? httptest::response::text(500, "Internal Server Error")
                          : httptest::response::text(200, "OK");
        });
        ASSERT_TRUE(server.listening());
        const int longago = datetodays(QDate::currentDate().addDays(-30));
        QStringList lab{"[Lab]",
                        "Name=Control Lab",
                        "[Data]",
                        "Site=127.0.0.1:" + QString::number(server.port()),
                        "PHP=1",
                        "Hosttracefolder=traces",
                        "UserAccountnumber=5",
                        "ControlUploadDate=" + QString::number(longago)};
        if (webservice)
            lab << "WebserviceUpload=1";
        lab << "[Control]"
            << "Shape=1"
            << "Days=7";
        writelab(QStringLiteral("ctl"), lab);
        const QString folder = getcommondatafolder() + QStringLiteral("Control_Shapes/");
        QDir().mkpath(folder);
        ASSERT_TRUE(writebytes(makemastershapename(folder), roundjob(2500)));
        ASSERT_TRUE(writebytes(folder + controldateid(QDate::currentDate()) + QStringLiteral("_Daily.oma"),
                               roundjob(2500)));
        auto storeddate = [this] {
            return platform::IniFile(labs + QStringLiteral("ctlupload.ini"))
                .readInteger(QStringLiteral("Data"), QStringLiteral("ControlUploadDate"), 0);
        };

        // The laboratory read at the start sends the shapes; the script refuses them, and that is said
        // where an upload's failures are said.
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Upload Failed")) &&
                    dialogs.questions()[0].message.contains(QStringLiteral("control shapes were not sent")))
            << dialogs.questions()[0].message.toStdString();
        ASSERT_EQ(w->ControlShapefolder, folder);
        const qsizetype tried = server.requests().size();
        EXPECT_EQ(tried, 2);
        for (const httptest::request &request : server.requests())
            EXPECT_EQ(request.path(), QByteArray("/cgi-bin/fw.php"));
        EXPECT_EQ(storeddate(), longago);
        EXPECT_EQ(w->labcontroldate, longago);

        // A trace saved inside a tick of the main timer tries them again; the failure's box waits for
        // the tick's end, so the tracer link is not held while it is open.
        const qsizetype said = dialogs.questions().size();
        dialogs.answer(mrok);
        w->m_inmaintick = true;
        w->controlshapeaftertrace();
        EXPECT_EQ(server.requests().size(), tried * 2);
        EXPECT_EQ(dialogs.questions().size(), said) << "a box was opened inside the tick";
        w->m_inmaintick = false;
        w->showqueuedwarnings();
        ASSERT_EQ(dialogs.questions().size(), said + 1);
        EXPECT_TRUE(
            dialogs.questions().last().message.contains(QStringLiteral("control shapes were not sent")));
        EXPECT_EQ(storeddate(), longago);
        const qsizetype triedagain = server.requests().size();

        // After the next trace they are tried again and, sent, the day moves.
        refuse = false;
        w->controlshapeaftertrace();
        EXPECT_EQ(server.requests().size(), triedagain + 2);
        const int today = datetodays(QDate::currentDate());
        EXPECT_EQ(storeddate(), today);
        EXPECT_EQ(w->labcontroldate, today);
        // Once a day.
        w->controlshapeaftertrace();
        EXPECT_EQ(server.requests().size(), triedagain + 2);
        w.reset();
    }
}

// Control shapes that went out move the laboratory's day in its file; when the file cannot keep it (its
// disk turned read-only while the script answered) the run is no failure (the shapes went, and go again
// at the next start), but it is said in the upload log and in a box of its own, on every road that sends
// them: the start, a trace, the laboratory picked on the Traces page.
TEST_F(programfixture, AControlDayTheLaboratoryCannotKeepIsSaidOnEveryRoad)
{
    enum class troad { start, trace, picked };
    const struct {
        const char *name;
        troad road;
    } roads[] = {
        {"the start", troad::start}, {"a trace", troad::trace}, {"the laboratory picked", troad::picked}};
    const int longago = datetodays(QDate::currentDate().addDays(-30));
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        testsupport::smalldisk disk(QDir::cleanPath(labs), 256);
        ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
        std::atomic<bool> refuse{road.road != troad::start};
        std::atomic<bool> readonly{false};
        httptest::server server([&](const httptest::request &) {
            if (refuse)
                return httptest::response::text(500, "Internal Server Error");
            if (!readonly.exchange(true) && !disk.makereadonly())
                return httptest::response::text(507, "Insufficient Storage");
            return httptest::response::text(200, "OK");
        });
        ASSERT_TRUE(server.listening());
        writelab(QStringLiteral("ctl"),
                 {"[Lab]", "Name=Control Lab", "[Data]", "Site=127.0.0.1:" + QString::number(server.port()),
                  "PHP=1", "Hosttracefolder=traces", "UserAccountnumber=5",
                  "ControlUploadDate=" + QString::number(longago), "[Control]", "Shape=1", "Days=7"});
        writelab(QStringLiteral("oth"),
                 {"[Lab]", "Name=Other Lab", "[Data]", "Site=LAN", "PHP=0",
                  "Hosttracefolder=" + root + "other", "UserAccountnumber=6", "[Control]", "Shape=0"});
        const QString ini = labs + QStringLiteral("ctlupload.ini");
        const QByteArray before = readbytes(ini);
        const QString folder = getcommondatafolder() + QStringLiteral("Control_Shapes/");
        QDir().mkpath(folder);
        ASSERT_TRUE(writebytes(makemastershapename(folder), roundjob(2500)));
        ASSERT_TRUE(writebytes(folder + controldateid(QDate::currentDate()) + QStringLiteral("_Daily.oma"),
                               roundjob(2500)));
        QFile::remove(local + QStringLiteral("logs/") + uploadlogname);

        scripteddialogs dialogs;
        dialogs.answer(mrok); // the day not kept
        if (road.road != troad::start)
            dialogs.answer(mrok); // the start's refused upload
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_EQ(w->Labcb->currentText(), QStringLiteral("Control Lab"));
        if (road.road == troad::trace) {
            refuse = false;
            w->controlshapeaftertrace();
        } else if (road.road == troad::picked) {
            for (const char *lab : {"Other Lab", "Control Lab"}) {
                if (QLatin1String(lab) == QLatin1String("Control Lab"))
                    refuse = false;
                const int index = w->Labcb->findText(QLatin1String(lab));
                ASSERT_GE(index, 0);
                w->Labcb->setCurrentIndex(index);
                w->LabcbClick();
            }
        }
        w->showqueuedwarnings();
        ASSERT_TRUE(readonly) << "the script was not asked";
        const QString said = QStringLiteral("Settings not saved: the settings file ") + ini +
                             QStringLiteral(" could not be written");
        const QStringList messages = dialogs.messages();
        EXPECT_EQ(messages.filter(QStringLiteral("Settings not saved")), QStringList{said})
            << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(messages.filter(QStringLiteral("Upload Failed")).size(), road.road == troad::start ? 0 : 1)
            << messages.join(QLatin1Char('\n')).toStdString();
        QFile log(local + QStringLiteral("logs/") + uploadlogname);
        const QString logtext =
            log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
        EXPECT_EQ(logtext.count(said), 1) << logtext.toStdString();
        EXPECT_EQ(readbytes(ini), before);
        w.reset();
    }
}

// The control shapes go to the laboratory the page showed when they were sent, and its file alone keeps
// their day: another laboratory picked while the script still answers neither gives its day to the
// first one nor takes the first one's.
TEST_F(programfixture, TheControlDayGoesToTheLaboratoryTheShapesWentTo)
{
    std::atomic<bool> refuse{true};
    httptest::server server([&refuse](const httptest::request &) {
        if (refuse)
            return httptest::response::text(500, "Internal Server Error");
        // The script takes its time: the window answers meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return httptest::response::text(200, "OK");
    });
    ASSERT_TRUE(server.listening());
    const int longago = datetodays(QDate::currentDate().addDays(-30));
    const int otherday = datetodays(QDate::currentDate().addDays(-60));
    writelab(QStringLiteral("ctl"),
             {"[Lab]", "Name=Control Lab", "[Data]", "Site=127.0.0.1:" + QString::number(server.port()), "PHP=1",
              "Hosttracefolder=traces", "UserAccountnumber=5", "ControlUploadDate=" + QString::number(longago),
              "[Control]", "Shape=1", "Days=7"});
    writelab(QStringLiteral("oth"),
             {"[Lab]", "Name=Other Lab", "[Data]", "Site=LAN", "PHP=0", "Hosttracefolder=" + root + "other",
              "UserAccountnumber=6", "ControlUploadDate=" + QString::number(otherday), "[Control]", "Shape=0"});
    const QString folder = getcommondatafolder() + QStringLiteral("Control_Shapes/");
    QDir().mkpath(folder);
    ASSERT_TRUE(writebytes(makemastershapename(folder), roundjob(2500)));
    ASSERT_TRUE(writebytes(folder + controldateid(QDate::currentDate()) + QStringLiteral("_Daily.oma"),
                           roundjob(2500)));
    auto storeddate = [this](const char *labid) {
        return platform::IniFile(labs + QLatin1String(labid) + QStringLiteral("upload.ini"))
            .readInteger(QStringLiteral("Data"), QStringLiteral("ControlUploadDate"), 0);
    };
    scripteddialogs dialogs;
    dialogs.answer(mrok); // the start's refused upload
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_EQ(w->Labcb->currentText(), QStringLiteral("Control Lab"));
    ASSERT_EQ(dialogs.questions().size(), 1);
    ASSERT_EQ(storeddate("ctl"), longago);

    // The next chance sends them; Other Lab is picked while the script has not answered yet.
    refuse = false;
    QTimer::singleShot(0, w.get(), [this] {
        const int index = w->Labcb->findText(QStringLiteral("Other Lab"));
        w->Labcb->setCurrentIndex(index);
        emit w->Labcb->activated(index);
    });
    w->controlshapeaftertrace();
    ASSERT_EQ(w->Labcb->currentText(), QStringLiteral("Other Lab"));
    EXPECT_EQ(storeddate("ctl"), datetodays(QDate::currentDate()));
    EXPECT_EQ(storeddate("oth"), otherday);
    EXPECT_EQ(w->labcontroldate, otherday);

    // Refused, the shapes keep the first laboratory's day for the next chance; the page shown keeps its own.
    writelab(QStringLiteral("ctl"),
             {"[Lab]", "Name=Control Lab", "[Data]", "Site=127.0.0.1:" + QString::number(server.port()), "PHP=1",
              "Hosttracefolder=traces", "UserAccountnumber=5", "ControlUploadDate=" + QString::number(longago),
              "[Control]", "Shape=1", "Days=7"});
    w.reset();
    dialogs.clear();
    refuse = true;
    dialogs.answer(mrok);
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_EQ(w->Labcb->currentText(), QStringLiteral("Control Lab"));
    QTimer::singleShot(0, w.get(), [this] {
        const int index = w->Labcb->findText(QStringLiteral("Other Lab"));
        w->Labcb->setCurrentIndex(index);
        emit w->Labcb->activated(index);
    });
    dialogs.answer(mrok); // the refusal of the next chance
    w->controlshapeaftertrace();
    // A trace's tick says the refusal when it ends.
    w->showqueuedwarnings();
    EXPECT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(storeddate("ctl"), longago);
    EXPECT_EQ(storeddate("oth"), otherday);
    EXPECT_EQ(w->labcontroldate, otherday);
    w.reset();
}
