// Saving a found trace from the main window: file name and records, the single-job DBL step with its
// shape check, the last-trace files and the merge folder. The session is made by the test and holds
// the job records as the tracer sent them.

#include "app/editors/editorwindows.h"
#include "app/editors/trace2fm.h"
#include "app/programsettings.h"
#include "app/tracerfm.h"
#include "app/tracesummary.h"

#include "capturejobs.h"
#include "common/smalldisk.h"
#include "windowfixture.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/clock.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "tracedata/omafile.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace
{

using capturejobs::jobrecords;
using capturejobs::jobshape;
using capturejobs::readlines;
using capturejobs::viewerrecorder;
using capturejobs::writejob;

class CaptureTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
        // Configured, but no format: the start routine starts no tracer link.
        writejob(local + tracerininame, {QStringLiteral("[Config]"), QStringLiteral("Set=1"),
                                         QStringLiteral("[lasttime]"), QStringLiteral("format=-1")});
    }

    void TearDown() override
    {
        w.reset();
        platform::clearOpenFailures();
    }

    void start(const QStringList &switches = {})
    {
        setcommandlineparams(switches);
        w = std::make_unique<TTracerfm>();
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        w->ShapeOnTracecb->setChecked(false);
        traces = w->tracefolder;
    }

    // The session holds a job as the tracer sent it, with the device's identity records.
    void trace(const QStringList &job)
    {
        w->v = std::make_unique<tvcaobj>();
        w->v->dataobj->configlist = {QStringLiteral("REQ=INI"), QStringLiteral("VEN=SIM"),
                                     QStringLiteral("SN=0001"), QStringLiteral("DEV=TRC")};
        w->v->dataobj->jobdatalist = job;
        w->savetracetolocalfile();
    }

    // A job x0 in the trace folder, listed, highlighted and given the reference name by Set Reference.
    void renamedbysetreference(const QString &name)
    {
        ASSERT_TRUE(writejob(traces + QStringLiteral("x0.oma"),
                             jobrecords(QStringLiteral("x0"), QStringLiteral("18.00"), jobshape{})));
        w->RefreshbtnClick();
        QTreeWidgetItem *row = w->findtracerow(QStringLiteral("x0.oma"));
        ASSERT_NE(row, nullptr);
        w->ListView1->clearSelection();
        row->setSelected(true);
        w->ListView1->setCurrentItem(row);
        w->Nameed->setText(name);
        w->NameedExit();
    }

    QStringList tracefiles() const
    {
        return QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files, QDir::Name);
    }

    QString traces;
    std::unique_ptr<TTracerfm> w;
};

TEST_F(CaptureTest, JobIsSavedUnderItsNumberWithIdentityAndVersion)
{
    start();
    w->MinJobNoLened->setText(QStringLiteral("6"));
    trace(jobrecords(QStringLiteral("123"), QStringLiteral("18.00")));
    ASSERT_EQ(tracefiles(), QStringList{QStringLiteral("000123.oma")});
    const QStringList records = readlines(traces + QStringLiteral("000123.oma"));
    EXPECT_EQ(records.mid(0, 5), (QStringList{"JOB=000123", "VEN=SIM", "SN=0001", "DEV=TRC", "DBL=18.00"}));
    EXPECT_EQ(records.last(), QStringLiteral("_OrbilexVer=2.37"));
    EXPECT_TRUE(w->Logmemo->toPlainText().contains(QStringLiteral("Filename:") + traces +
                                                   QStringLiteral("000123.oma")));
    EXPECT_EQ(w->lastsavedtrace, traces + QStringLiteral("000123.oma"));
    for (const char *name :
         {"lasttrace_right.jpg", "lasttrace_left.jpg", "lasttrace128.txt", "lasttrace128d.txt"})
        EXPECT_TRUE(QFileInfo::exists(traces + QLatin1String(name))) << name;
    EXPECT_EQ(readlines(traces + QStringLiteral("lasttrace128.txt")).at(2), QString()) << "no DBL was asked";
    // Ordinary traces are not checked here and the session's job is left to the session.
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("error.txt")));
}

// The version stamp is the program's own, whatever the language file applied at the start says for the
// version label: translated, or made by an older version; also when the local set-up asks for the
// language once more after the start showed the version.
TEST_F(CaptureTest, TheVersionStampIsTheProgramsWhateverTheLanguageFileSays)
{
    const QString langs = root + QStringLiteral("program/lang_files/");
    ASSERT_TRUE(QDir().mkpath(langs));
    ASSERT_TRUE(writebytestofile("\xEF\xBB\xBFlabel_Versionlbl=ZZ2.37\r\nbutton_Refreshbtn=ZZ Refresh\r\n",
                                 langs + QStringLiteral("zz_orbilex.lang")));
    ASSERT_TRUE(writebytestofile("\xEF\xBB\xBFlabel_Versionlbl=2.30\r\n", langs + QStringLiteral("yy_orbilex.lang")));
    const struct {
        const char *name;
        const char *language;
        bool localsetup; // the local set-up file asks for the same language once
    } rows[] = {
        {"a translated file", "zz", false},
        {"a translated file, asked for again by the local set-up", "zz", true},
        {"a file made by an older version, asked for again by the local set-up", "yy", true},
    };
    int job = 100100;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        w.reset();
        writejob(local + tracerininame,
                 {QStringLiteral("[Config]"), QStringLiteral("Set=1"),
                  QStringLiteral("Language=") + QLatin1String(row.language), QStringLiteral("[lasttime]"),
                  QStringLiteral("format=-1")});
        QFile::remove(local + localsetupininame);
        if (row.localsetup)
            writejob(local + localsetupininame,
                     {QStringLiteral("[Initial]"), QStringLiteral("Language=") + QLatin1String(row.language)});
        start();
        ASSERT_FALSE(w->closedbylanguage);
        trace(jobrecords(QString::number(++job), QStringLiteral("18.00")));
        ASSERT_FALSE(w->lastsavedtrace.isEmpty());
        const QStringList records = readlines(w->lastsavedtrace);
        ASSERT_FALSE(records.isEmpty());
        EXPECT_EQ(records.last(), QStringLiteral("_OrbilexVer=2.37"));
        EXPECT_EQ(w->Versionlbl->text(), QStringLiteral("2.37"));
    }
}

TEST_F(CaptureTest, ShortOrQuestionableNumbersGetTheDateTimeName)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    platform::ClockOverride useclock(clock);
    start();
    trace(jobrecords(QStringLiteral("123"), QStringLiteral("18.00")));
    EXPECT_EQ(tracefiles(), QStringList{QStringLiteral("_240506070809.oma")});
    EXPECT_EQ(readlines(traces + QStringLiteral("_240506070809.oma")).first(), QStringLiteral("JOB=123"));

    clock.advance(1000);
    trace(jobrecords(QStringLiteral("AB/12 X"), QStringLiteral("18.00")));
    EXPECT_TRUE(tracefiles().contains(QStringLiteral("AB%2F12%20X.oma")));
}

TEST_F(CaptureTest, JobsWithoutNumberInOneSecondAreAllKept)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    platform::ClockOverride useclock(clock);
    start();
    trace(jobrecords(QStringLiteral("1"), QStringLiteral("18.00")));
    trace(jobrecords(QStringLiteral("2"), QStringLiteral("18.00")));
    trace(jobrecords(QStringLiteral("3"), QStringLiteral("18.00")));
    ASSERT_EQ(tracefiles(), (QStringList{"_240506070809.oma", "_240506070809_2.oma", "_240506070809_3.oma"}));
    EXPECT_EQ(readlines(traces + QStringLiteral("_240506070809.oma")).first(), QStringLiteral("JOB=1"));
    EXPECT_EQ(readlines(traces + QStringLiteral("_240506070809_3.oma")).first(), QStringLiteral("JOB=3"));
}

TEST_F(CaptureTest, ALongJobNumberIsSavedAtOnceUnderANameThatFits)
{
    platform::FakeClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    platform::ClockOverride useclock(clock);
    start();
    const QString job = QStringLiteral("ORDER/") + QString(120, QLatin1Char('#'));
    trace(jobrecords(job, QStringLiteral("18.00")));
    const QStringList files = tracefiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("ORDER%2F%23")));
    EXPECT_LE(files.first().toUtf8().size(), 255);
    EXPECT_EQ(readlines(traces + files.first()).first(), QStringLiteral("JOB=") + job);
    EXPECT_EQ(clock.sleepCalls(), 0) << "no pause to retry an open that cannot succeed";
    EXPECT_EQ(w->lastsavedtrace, traces + files.first());
}

TEST_F(CaptureTest, TemporaryFilesOfKilledWritesAreRemovedAtStart)
{
    // The trace folder, and the working folder beside the trace list's cache.
    const QString tracefolder = local + QStringLiteral("Quarendeltraces/");
    const QString working = platform::folderWithSlash(getcachefolder());
    for (const QString &folder : {tracefolder, working}) {
        SCOPED_TRACE(folder.toStdString());
        QDir().mkpath(folder);
        for (const char *name :
             {"A1.oma.k3j2h1g0.$$$", "B2.oma.a1b2c3d4.$$$", "TraceLVContents.txt.x9y8z7w6.$$$"}) {
            QFile file(folder + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("JOB=A1\r\nTRC");
            file.flush();
            if (name[0] != 'B') {
                ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                             QFileDevice::FileModificationTime));
            }
        }
    }
    // What a settings save killed at its rename leaves beside the program's ini and a laboratory's (one
    // of a save under way stays), and the user's own files beside them, which are no temporaries.
    const QString config = local + QStringLiteral("config_files/");
    QDir().mkpath(config);
    const struct {
        QString path;
        bool stale;
        bool goes;
    } saves[] = {{local + QStringLiteral("Quarendeltracer.ini.ab3def90.$$$"), true, true},
                 {config + QStringLiteral("laba.ini.xy12zw34.$$$"), true, true},
                 {config + QStringLiteral("labb.ini.qw12er56.$$$"), false, false},
                 {config + QStringLiteral("demolabupload.ini.backup"), true, false},
                 {config + QStringLiteral("laba.ini.orig01"), true, false},
                 {config + QStringLiteral("laba.ini.201912"), true, false},
                 {local + QStringLiteral("Quarendeltracer.ini.before"), true, false},
                 {config + QStringLiteral("laba.ini.Xy12Zw"), true, false},
                 // A user's own files ending in ".$$$", in every folder the start clears.
                 {local + QStringLiteral("notes.$$$"), true, false},
                 {config + QStringLiteral("notes.$$$"), true, false},
                 {tracefolder + QStringLiteral("notes.$$$"), true, false},
                 {working + QStringLiteral("notes.$$$"), true, false},
                 {tracefolder + QStringLiteral("A1.oma.$$$"), true, false},
                 // Names a little short of the program's or a little past them, all small letters.
                 {local + QStringLiteral("notes.backup.$$$"), true, false},
                 {config + QStringLiteral("plan.draft1.$$$"), true, false},
                 {config + QStringLiteral("laba.ini.backup1.$$$"), true, false},
                 {tracefolder + QStringLiteral("notes.backup.$$$"), true, false},
                 {tracefolder + QStringLiteral("A1.oma.k3j2h1g0x.$$$"), true, false},
                 {working + QStringLiteral("plan.draft1.$$$"), true, false}};
    for (const auto &save : saves) {
        QFile file(save.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Data]\r\n");
        file.flush();
        if (save.stale) {
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                         QFileDevice::FileModificationTime));
        }
    }
    start();
    EXPECT_EQ(w->WorkingFolder, working);
    for (const QString &folder : {tracefolder, working}) {
        QStringList left = QDir(folder).entryList({QStringLiteral("*.$$$")}, QDir::Files);
        left.removeAll(QStringLiteral("notes.$$$"));
        left.removeAll(QStringLiteral("A1.oma.$$$"));
        left.removeAll(QStringLiteral("notes.backup.$$$"));
        left.removeAll(QStringLiteral("plan.draft1.$$$"));
        left.removeAll(QStringLiteral("A1.oma.k3j2h1g0x.$$$"));
        EXPECT_EQ(left, QStringList{QStringLiteral("B2.oma.a1b2c3d4.$$$")}) << folder.toStdString();
    }
    for (const auto &save : saves)
        EXPECT_NE(QFile::exists(save.path), save.goes) << save.path.toStdString();
}

TEST_F(CaptureTest, ThePageShowsTheSelectedJobOrNothing)
{
    start();
    trace(jobrecords(QStringLiteral("1001"), QStringLiteral("18.00"), {true, true, 5000, 3400}));
    QCoreApplication::processEvents();
    // The user looks at 1001.
    QTreeWidgetItem *row = w->findtracerow(QStringLiteral("1001.oma"));
    ASSERT_TRUE(row);
    w->ListView1->clearSelection();
    row->setSelected(true);
    w->ListView1Click();
    ASSERT_EQ(w->Nameed->text(), QStringLiteral("1001"));
    const QImage first = w->RightImage->pixmap().toImage();

    // A trace of another frame arrives: the highlight moves to it, and so does everything shown.
    trace(jobrecords(QStringLiteral("2002"), QStringLiteral("19.00"), {true, true, 4000, 2000}));
    QCoreApplication::processEvents();
    ASSERT_EQ(w->selectedtracepath(), traces + QStringLiteral("2002.oma"));
    EXPECT_EQ(w->Nameed->text(), QStringLiteral("2002"));
    EXPECT_EQ(w->DBLed->text(), QStringLiteral("19.00"));
    EXPECT_NE(w->RightImage->pixmap().toImage(), first);

    // A re-list keeps the highlighted job and shows it again.
    w->RefreshbtnClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->selectedtracepath(), traces + QStringLiteral("2002.oma"));
    EXPECT_EQ(w->Nameed->text(), QStringLiteral("2002"));
    EXPECT_EQ(w->DBLed->text(), QStringLiteral("19.00"));

    // With nothing highlighted a re-list shows nothing: nothing of the old job stays.
    w->ListView1->clearSelection();
    w->RefreshbtnClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->selectedtracepath().isEmpty());
    EXPECT_TRUE(w->Nameed->text().isEmpty());
    EXPECT_TRUE(w->DBLed->text().isEmpty());
    EXPECT_TRUE(w->RightImage->pixmap().isNull());
    EXPECT_TRUE(w->LeftImage->pixmap().isNull());
    EXPECT_FALSE(w->Deletebtn->isVisibleTo(w.get()));
}

// With "Show Shape on completion" each capture redraws the viewer left open: a job of another shape
// shows its own shapes and numbers, not the last job's under the new job's name.
TEST_F(CaptureTest, EachCaptureRedrawsTheViewerLeftOpen)
{
    start();
    teditorwindows editors(w.get());
    w->Editorwindows = &editors;
    w->ShapeOnTracecb->setChecked(true);
    trace(jobrecords(QStringLiteral("5002"), QStringLiteral("18.00"))
          << QStringLiteral("CIRC=128.08;128.60"));
    QCoreApplication::processEvents();
    TTrace2Fm *viewer = editors.viewer();
    ASSERT_TRUE(viewer->isVisible());
    ASSERT_EQ(viewer->rcirclab->text(), QStringLiteral("128.08"));

    trace(jobrecords(QStringLiteral("5003"), QStringLiteral("19.00"), {true, true, 4400, 2800})
          << QStringLiteral("CIRC=139.77;139.80"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("5003"));
    EXPECT_EQ(viewer->rcirclab->text(), QStringLiteral("139.77"));
    EXPECT_EQ(viewer->lcirclab->text(), QStringLiteral("139.80"));
    EXPECT_EQ(viewer->RAlab->text(), QStringLiteral("44.00"));
    EXPECT_EQ(viewer->RBlab->text(), QStringLiteral("28.00"));
    EXPECT_EQ(viewer->DBLLab->text(), QStringLiteral("19.00"));
    viewer->close();
    w->Editorwindows = nullptr;
}

// A job traced while the filter holds text it does not match arrives like any other: listed,
// highlighted, shown on the page and in the viewer.
TEST_F(CaptureTest, AJobTracedWhileTheFilterHoldsOtherTextIsListedHighlightedAndShown)
{
    start();
    viewerrecorder viewer;
    w->Editorwindows = &viewer;
    w->ShapeOnTracecb->setChecked(true);
    trace(jobrecords(QStringLiteral("1001"), QStringLiteral("18.00")));
    QCoreApplication::processEvents();
    w->Filtered->setText(QStringLiteral("1001"));
    ASSERT_TRUE(w->findtracerow(QStringLiteral("1001.oma")));

    trace(jobrecords(QStringLiteral("2002"), QStringLiteral("19.00"), {true, true, 4000, 2000}));
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->findtracerow(QStringLiteral("2002.oma")));
    EXPECT_EQ(w->selectedtracepath(), traces + QStringLiteral("2002.oma"));
    EXPECT_EQ(w->Nameed->text(), QStringLiteral("2002"));
    EXPECT_EQ(w->DBLed->text(), QStringLiteral("19.00"));
    EXPECT_EQ(viewer.shown.value(viewer.shown.size() - 1), QStringLiteral("2002.oma"));
    EXPECT_EQ(viewer.captions.value(viewer.captions.size() - 1), QStringLiteral("2002"));
    // The filter gave way; the job it held is listed too.
    EXPECT_TRUE(w->findtracerow(QStringLiteral("1001.oma")));
    w->Editorwindows = nullptr;
}

TEST_F(CaptureTest, JobWithoutTraceFormatIsNotSaved)
{
    start();
    trace({QStringLiteral("JOB=4711"), QStringLiteral("DBL=18")});
    EXPECT_TRUE(tracefiles().isEmpty());
    EXPECT_TRUE(w->lastsavedtrace.isEmpty());
}

TEST_F(CaptureTest, SingleJobWithTracerDblIsDoneWhenItsShapeIsGood)
{
    start({QStringLiteral("TRACE=AB 12")});
    trace(jobrecords(QStringLiteral("99999"), QStringLiteral("18.00")));
    EXPECT_EQ(tracefiles(), QStringList{QStringLiteral("AB%2012.oma")});
    EXPECT_EQ(w->SingleTrace, QStringLiteral("AB%2012"));
    EXPECT_TRUE(w->SingleTraceClosedown);
}

TEST_F(CaptureTest, SingleJobWithABadShapeIsDeletedAndStaysOpen)
{
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    start({QStringLiteral("TRACE=AB 12")});
    jobshape wide;
    wide.boxwidth = 9800;
    trace(jobrecords(QStringLiteral("1"), QStringLiteral("18.00"), wide));
    EXPECT_TRUE(tracefiles().isEmpty());
    EXPECT_FALSE(w->SingleTraceClosedown) << "a deleted file never finishes the job";
    EXPECT_EQ(readlines(traces + QStringLiteral("error.txt")),
              (QStringList{"Suspect radii found in the trace", "Suspect radii found in the trace"}));
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.lastquestion().message.startsWith(QStringLiteral("Warning:Suspect radii")));
    EXPECT_TRUE(dialogs.lastquestion().message.endsWith(QStringLiteral(", please retrace")));
    EXPECT_EQ(dialogs.lastquestion().dlgtype, tmsgdlgtype::warning);
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("lasttrace128.txt")));

    // The retrace is saved under the same name (not encoded twice); a good one removes error.txt.
    trace(jobrecords(QStringLiteral("1"), QStringLiteral("18.00")));
    EXPECT_EQ(tracefiles(), QStringList{QStringLiteral("AB%2012.oma")});
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("error.txt")));
    EXPECT_TRUE(w->SingleTraceClosedown);
}

TEST_F(CaptureTest, SingleJobDblIsAskedWithinItsRange)
{
    scripteddialogs dialogs;
    start({QStringLiteral("TRACE=J1")});
    // 30.00 mm is refused: the job stays open and keeps its file without a DBL.
    dialogs.answer(mrok, QStringLiteral("30.00"));
    trace(jobrecords(QStringLiteral("1"), QString()));
    EXPECT_FALSE(w->SingleTraceClosedown);
    EXPECT_TRUE(readlines(traces + QStringLiteral("J1.oma")).filter(QStringLiteral("DBL=")).isEmpty());
    EXPECT_EQ(dialogs.lastquestion().title, QStringLiteral("DBL"));
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("DBL"));

    // Cancel leaves it open too.
    dialogs.answer(mrcancel, QStringLiteral("20"));
    trace(jobrecords(QStringLiteral("1"), QStringLiteral("0")));
    EXPECT_FALSE(w->SingleTraceClosedown);

    // 29,99 mm is written before the TRCFMT record and finishes the job; the summary shows it.
    dialogs.answer(mrok, QStringLiteral("29,99"));
    trace(jobrecords(QStringLiteral("1"), QString()));
    EXPECT_TRUE(w->SingleTraceClosedown);
    const QStringList records = readlines(traces + QStringLiteral("J1.oma"));
    const qsizetype dbl = records.indexOf(QStringLiteral("DBL=29.99"));
    ASSERT_GE(dbl, 0);
    EXPECT_TRUE(records.at(dbl + 1).startsWith(QStringLiteral("TRCFMT=")));
    EXPECT_EQ(readlines(traces + QStringLiteral("lasttrace128.txt")).at(2), QStringLiteral("29.99"));
    EXPECT_EQ(dialogs.pending(), 0);
}

// An empty CALL= names no program to tell: the job is traced and saved all the same, no program is
// told, and the run ends well.
TEST_F(CaptureTest, AnEmptyCallTracesTheJobAndTellsNoProgram)
{
    start({QStringLiteral("TRACE=777"), QStringLiteral("CALL=")});
    EXPECT_TRUE(w->Logmemo->toPlainText().contains(QStringLiteral("CALL= names no program")));
    trace(jobrecords(QStringLiteral("1"), QStringLiteral("18.00")));
    EXPECT_TRUE(w->SingleTraceClosedown);
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("777.oma")));
    w->MainTimerTimer();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->exitstatus(), 0);
    EXPECT_FALSE(w->Logmemo->toPlainText().contains(QStringLiteral("Calling program")));
}

TEST_F(CaptureTest, SingleJobZeroDblTakesTheDefault)
{
    start({QStringLiteral("TRACE=J2"), QStringLiteral("DBL=17.5")});
    trace(jobrecords(QStringLiteral("1"), QStringLiteral("0.00")));
    EXPECT_TRUE(w->SingleTraceClosedown);
    EXPECT_TRUE(readlines(traces + QStringLiteral("J2.oma")).contains(QStringLiteral("DBL=17.50")));
}

// The command line's DBL goes only into the job the run traces: a job there before the trace, of the
// reference's name or of one that differs from it only in letter case, keeps its own DBL and its sent
// stamp through every listing, and the trace is saved under the reference with the DBL given.
TEST_F(CaptureTest, TheSingleJobsDblGoesOnlyIntoTheJobTheRunTraces)
{
    const struct {
        const char *reference;
        const char *before; // the job there before the trace
    } rows[] = {{"c9", "C9.oma"}, {"C9", "C9.oma"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.reference);
        const QString reference = QLatin1String(row.reference);
        start({QStringLiteral("TRACE=") + reference, QStringLiteral("CALL=cx"), QStringLiteral("DBL=20")});
        QDir(traces).removeRecursively();
        QDir().mkpath(traces);
        QStringList old = jobrecords(QStringLiteral("C9"), QStringLiteral("0.00"));
        old.insert(1, QStringLiteral("_Uploaded=02/01/2026 10:00"));
        const QString before = traces + QLatin1String(row.before);
        ASSERT_TRUE(writejob(before, old));
        const QStringList oldlines = readlines(before);
        w->RefreshbtnClick();
        w->RefreshbtnClick();
        EXPECT_EQ(readlines(before), oldlines) << "written before any trace arrived";
        trace(jobrecords(reference, QStringLiteral("0.00")));
        EXPECT_TRUE(w->SingleTraceClosedown);
        EXPECT_TRUE(
            readlines(traces + reference + QStringLiteral(".oma")).contains(QStringLiteral("DBL=20.00")));
        if (reference + QStringLiteral(".oma") != QLatin1String(row.before)) {
            EXPECT_EQ(readlines(before), oldlines);
        }
        w.reset();
    }
}

namespace
{

// Counts the times a job file of a folder is written: closed after a write under its name, or given its
// name by a rename from a name that is no job's (a temporary of the atomic save). A job renamed from
// another job's name is not written.
class jobwrites
{
public:
    jobwrites(const QString &folder, const QString &name)
        : watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), jobname(name)
    {
        ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE | IN_MOVE);
    }
    ~jobwrites() { ::close(watch); }
    jobwrites(const jobwrites &) = delete;
    jobwrites &operator=(const jobwrites &) = delete;
    bool valid() const { return watch >= 0; }
    int count()
    {
        alignas(inotify_event) char buf[65536];
        ssize_t n = 0;
        while ((n = ::read(watch, buf, sizeof buf)) > 0) {
            for (char *p = buf; p < buf + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                const QString name = event->len > 0 ? QString::fromLocal8Bit(event->name) : QString();
                if (event->mask & IN_MOVED_FROM)
                    movedfrom.insert(event->cookie, name);
                else if ((event->mask & IN_CLOSE_WRITE) && name == jobname)
                    ++writes;
                else if ((event->mask & IN_MOVED_TO) && name == jobname &&
                         !movedfrom.value(event->cookie).endsWith(QLatin1String(".oma"), Qt::CaseInsensitive))
                    ++writes;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return writes;
    }

private:
    int watch;
    QString jobname;
    QMap<quint32, QString> movedfrom;
    int writes = 0;
};

} // namespace

// A single job traced with a DBL of 0 takes the command line's DBL: the job is written once, with it,
// and not written again in a row by the listing and by the capture after it.
TEST_F(CaptureTest, ASingleJobGivenTheCommandLinesDblIsWrittenOnce)
{
    start({QStringLiteral("TRACE=J2"), QStringLiteral("DBL=17.5")});
    jobwrites writes(traces, QStringLiteral("J2.oma"));
    ASSERT_TRUE(writes.valid());
    trace(jobrecords(QStringLiteral("1"), QStringLiteral("0.00")));
    EXPECT_TRUE(w->SingleTraceClosedown);
    EXPECT_TRUE(readlines(traces + QStringLiteral("J2.oma")).contains(QStringLiteral("DBL=17.50")));
    EXPECT_EQ(writes.count(), 1);
}

TEST_F(CaptureTest, SavedJobIsMergedIntoTheLaboratoryFile)
{
    const QString merge = root + QStringLiteral("merge/");
    QDir().mkpath(merge);
    ASSERT_TRUE(
        writejob(merge + QStringLiteral("123.oma"),
                 {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=123"), QStringLiteral("LNAM=Lab lens")}));
    start({QStringLiteral("MERGE=") + merge});
    w->MinJobNoLened->setText(QStringLiteral("6"));
    trace(jobrecords(QStringLiteral("123"), QStringLiteral("18.00")));
    const QStringList merged = readlines(merge + QStringLiteral("123.oma"));
    EXPECT_TRUE(merged.contains(QStringLiteral("LNAM=Lab lens")));
    EXPECT_TRUE(merged.contains(QStringLiteral("TRCFMT=1;400;E;R;F")));
    EXPECT_FALSE(QFileInfo::exists(merge + QStringLiteral("000123.oma")));

    // No file of that number in the merge folder: nothing is made there.
    trace(jobrecords(QStringLiteral("4567"), QStringLiteral("18.00")));
    EXPECT_EQ(QDir(merge).entryList(QDir::Files), QStringList{QStringLiteral("123.oma")});
}

// The laboratory's file a job is merged into bears the job's name exactly, on each road that merges
// (a capture, Set Reference): a file whose name differs only in letter case is left as it is, and two
// such files are named.
TEST_F(CaptureTest, OnlyTheLaboratoryFileOfTheJobsExactNameIsMerged)
{
    enum class troad { capture, setreference };
    const struct {
        const char *name;
        troad road;
    } roads[] = {{"capture", troad::capture}, {"Set Reference", troad::setreference}};
    const struct {
        const char *name;
        QStringList files;
        QString merged; // the file merged into, or none
        bool twinsnamed;
    } cases[] = {{"the exact name beside a case twin", {"case.oma", "CASE.oma"}, "case.oma", false},
                 {"only a case twin", {"CASE.oma"}, QString(), false},
                 {"two case twins", {"Case.oma", "CASE.oma"}, QString(), true}};
    for (const auto &road : roads) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(road.name) + ", " + c.name);
            const QString merge = root + QStringLiteral("merge/");
            QDir(merge).removeRecursively();
            QDir().mkpath(merge);
            QMap<QString, QByteArray> before;
            for (const QString &file : c.files) {
                ASSERT_TRUE(writejob(merge + file, {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=") + file,
                                                    QStringLiteral("LNAM=Lab lens")}));
                before[file] = readfilebytes(merge + file);
            }
            start({QStringLiteral("MERGE=") + merge});
            QDir(traces).removeRecursively();
            QDir().mkpath(traces);
            if (road.road == troad::capture) {
                trace(jobrecords(QStringLiteral("case"), QStringLiteral("18.00")));
                ASSERT_TRUE(QFileInfo::exists(traces + QStringLiteral("case.oma")));
            } else {
                ASSERT_NO_FATAL_FAILURE(renamedbysetreference(QStringLiteral("case")));
                ASSERT_TRUE(QFileInfo::exists(traces + QStringLiteral("case.oma")));
            }
            EXPECT_EQ(QDir(merge).entryList(QDir::Files | QDir::Hidden, QDir::Name).size(), c.files.size());
            for (const QString &file : c.files) {
                const QByteArray after = readfilebytes(merge + file);
                if (file == c.merged)
                    EXPECT_TRUE(after.contains("TRCFMT=")) << file.toStdString() << " is merged";
                else
                    EXPECT_EQ(after, before.value(file)) << file.toStdString() << " is left as it was";
            }
            const QString log = w->Logmemo->toPlainText();
            if (c.twinsnamed) {
                EXPECT_TRUE(log.contains(QStringLiteral("Case.oma")) &&
                            log.contains(QStringLiteral("CASE.oma")))
                    << log.toStdString();
            }
            w.reset();
        }
    }
}

// The last trace's picture that cannot be written under its name (something else holds the name) is
// said on the trace's road as a job not saved is: a box while the link goes on, or for a single job a
// box and a run that ends with a failure. No picture is left under another name.
TEST_F(CaptureTest, ALastTracePictureThatCannotBeWrittenIsSaidAndLeftNowhereElse)
{
    const struct {
        const char *name;
        QStringList switches;
    } roads[] = {{"a trace while the link goes on", {}}, {"a single job", {QStringLiteral("TRACE=PICT1")}}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        start(road.switches);
        QDir(traces).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(traces + lasttracerightname));
        const QString said = QStringLiteral("Not saved: ") + traces + lasttracerightname;
        trace(jobrecords(QStringLiteral("PICT1"), QStringLiteral("18.00")));
        QCoreApplication::processEvents();
        ASSERT_TRUE(QFileInfo::exists(traces + QStringLiteral("PICT1.oma")));
        const QStringList messages = dialogs.messages();
        EXPECT_EQ(messages, QStringList{said});
        EXPECT_EQ(QDir(traces).entryList({QStringLiteral("__TMP*")}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
        EXPECT_TRUE(QFileInfo::exists(traces + lasttraceleftname));
        if (!road.switches.isEmpty()) {
            EXPECT_EQ(w->exitstatus(), 1);
        }
        w.reset();
    }
}

// A job merged into the laboratory's file in the merge folder, on each road that merges (a trace while
// the link goes on, a single job, Set Reference): when that file cannot be written (the merge folder's
// disk is full or read-only), or cannot be read (another program holds it), it is said as the road says
// a job not saved, never as merged, and the laboratory's file keeps its bytes: a file not read is never
// replaced by the job without the laboratory's records.
TEST_F(CaptureTest, AMergeThatCannotBeWrittenIsSaidOnEveryRoad)
{
    enum class troad { capture, single, setreference };
    const struct {
        const char *name;
        troad road;
    } roads[] = {{"a trace while the link goes on", troad::capture},
                 {"a single job", troad::single},
                 {"Set Reference", troad::setreference}};
    enum class tblock { full, readonly, held };
    const struct {
        const char *name;
        tblock block;
    } disks[] = {{"full", tblock::full},
                 {"read-only", tblock::readonly},
                 {"the laboratory's file held by another program", tblock::held}};
    const QString merge = root + QStringLiteral("merge");
    for (const auto &road : roads) {
        for (const auto &d : disks) {
            SCOPED_TRACE(std::string(road.name) + ", " + d.name);
            testsupport::smalldisk disk(merge, 64);
            ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
            const QString labfile = merge + QStringLiteral("/MRG12.oma");
            ASSERT_TRUE(writejob(labfile, {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=MRG12"),
                                           QStringLiteral("LNAM=Lab lens")}));
            const QByteArray before = readfilebytes(labfile);
            if (d.block == tblock::held) {
                // Its reads fail; a write would still reach it.
                platform::setOpenHook([labfile](const QString &path, QIODevice::OpenMode mode) {
                    return QDir::cleanPath(path) == QDir::cleanPath(labfile) && !(mode & QIODevice::WriteOnly)
                               ? int(platform::ErrorSharingViolation)
                               : 0;
                });
            } else {
                ASSERT_TRUE(d.block == tblock::readonly ? disk.makereadonly() : disk.fill());
            }
            scripteddialogs dialogs;
            dialogs.answer(mrok);
            start(road.road == troad::single
                      ? QStringList{QStringLiteral("MERGE=") + merge, QStringLiteral("TRACE=MRG12")}
                      : QStringList{QStringLiteral("MERGE=") + merge});
            QDir(traces).removeRecursively();
            QDir().mkpath(traces);
            if (road.road == troad::setreference) {
                ASSERT_NO_FATAL_FAILURE(renamedbysetreference(QStringLiteral("MRG12")));
            } else {
                trace(jobrecords(QStringLiteral("MRG12"), QStringLiteral("18.00")));
                QCoreApplication::processEvents();
            }
            ASSERT_TRUE(QFileInfo::exists(traces + QStringLiteral("MRG12.oma")));
            platform::clearOpenFailures();
            const QStringList messages = dialogs.messages();
            EXPECT_EQ(messages.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
            const QString said = messages.value(0);
            EXPECT_TRUE(said.startsWith(QStringLiteral("The job ") + labfile +
                                        QStringLiteral(" could not be saved:")))
                << said.toStdString();
            if (d.block == tblock::held) {
                EXPECT_TRUE(said.endsWith(platform::winErrorText(platform::ErrorSharingViolation)))
                    << said.toStdString();
            }
            EXPECT_FALSE(w->Logmemo->toPlainText().contains(QStringLiteral("Merged:")));
            EXPECT_EQ(readfilebytes(labfile), before);
            if (road.road == troad::single) {
                EXPECT_EQ(w->exitstatus(), 1);
            }
            w.reset();
        }
    }
}

// A bad trace is marked in its job and named in error.txt beside it, on each road that captures one (a
// trace while the link goes on, a single job's shape check). A mark or an error.txt that cannot be
// written (another program holds the job a moment, a folder stands at error.txt's name) is said as the
// road says any other write of the capture: "Not saved: <file>", a box while the link goes on, a box
// and a failed run for a single job.
TEST_F(CaptureTest, ABadMarkOrErrorFileThatCannotBeWrittenIsSaidOnEveryRoad)
{
    enum class tblock { mark, errorfile };
    const struct {
        const char *name;
        QStringList switches;
        tblock block;
    } rows[] = {{"a trace while the link goes on, its mark", {}, tblock::mark},
                {"a trace while the link goes on, error.txt", {}, tblock::errorfile},
                {"a single job, error.txt", {QStringLiteral("TRACE=BADM")}, tblock::errorfile}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        dialogs.answer(mrok);
        start(row.switches);
        QDir(traces).removeRecursively();
        QDir().mkpath(traces);
        const QString job = traces + QStringLiteral("BADM.oma");
        const QString errorfile = traces + QStringLiteral("error.txt");
        QString file = errorfile;
        if (row.block == tblock::errorfile) {
            ASSERT_TRUE(QDir().mkpath(errorfile));
        } else {
            file = job;
            platform::failNextOpens(job, 1);
        }
        QStringList records = jobrecords(QStringLiteral("BADM"), QStringLiteral("18.00"));
        if (row.switches.isEmpty()) {
            // An eye code no decoder knows: the trace cannot be read.
            records.replace(records.indexOf(QStringLiteral("TRCFMT=1;400;E;R;F")),
                            QStringLiteral("TRCFMT=1;400;E;X;F"));
            trace(records);
        } else {
            jobshape wide;
            wide.boxwidth = 9800;
            trace(jobrecords(QStringLiteral("1"), QStringLiteral("18.00"), wide));
        }
        QCoreApplication::processEvents();
        platform::clearOpenFailures();
        const QStringList messages = dialogs.messages();
        EXPECT_EQ(messages.filter(QStringLiteral("please retrace")).size(), 1)
            << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(messages.filter(QStringLiteral("Not saved:")),
                  QStringList{QStringLiteral("Not saved: ") + file})
            << messages.join(QLatin1Char('\n')).toStdString();
        if (!row.switches.isEmpty()) {
            EXPECT_EQ(w->exitstatus(), 1);
        }
        w.reset();
    }
}

TEST_F(CaptureTest, BadMarkIsSetReplacedAndRemoved)
{
    start();
    trace(jobrecords(QStringLiteral("5555"), QStringLiteral("18.00")));
    const QString path = traces + QStringLiteral("5555.oma");
    w->setbadmark(QStringLiteral("Suspect radii found in the trace"), path);
    EXPECT_TRUE(readlines(path).contains(QStringLiteral("BAD=Suspect radii found in the trace")));
    ASSERT_TRUE(w->Omafileobj->readomafile(path));
    w->setbadmark(QStringLiteral("Invalid number of points"));
    EXPECT_EQ(readlines(path).filter(QStringLiteral("BAD=")),
              QStringList{QStringLiteral("BAD=Invalid number of points")});
    EXPECT_TRUE(w->Omafileobj->omastr.contains(QStringLiteral("BAD=Invalid number of points")));
    w->setbadmark(QString());
    EXPECT_TRUE(readlines(path).filter(QStringLiteral("BAD=")).isEmpty());
}

} // namespace
