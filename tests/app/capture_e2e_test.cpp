// End to end: the program starts with its tracer on a pseudo-terminal, played by the tracer simulator
// (tools/tracersim) in a child process, and the traced jobs arrive as job files in the trace folder.

#include "app/programsettings.h"
#include "app/tracerfm.h"

#include "capturejobs.h"
#include "windowfixture.h"

#include "foundation/conversions.h"
#include "foundation/switches.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/inifile.h"
#include "platform/serialports.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{

using capturejobs::readlines;
using capturejobs::viewerrecorder;
using windowfixture::tracersimpath;

constexpr int simport = 17; // the port number the settings name; it points at the simulator's terminal
constexpr int waitmsecs = 30000;

class CaptureE2E : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        QDir().mkpath(local);
    }

    void TearDown() override
    {
        w.reset();
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(5000);
        }
        platform::setPortDevice(simport, QString());
    }

    // Starts the simulator on a new pseudo-terminal and points the port number at it.
    void startsimulator(const QStringList &arguments)
    {
        const QString program = tracersimpath();
        ASSERT_TRUE(QFileInfo(program).isExecutable())
            << "build the tracersim tool: " << program.toStdString();
        sim.setProgram(program);
        sim.setArguments(arguments + QStringList{QStringLiteral("--quiet"), QStringLiteral("--timeout"),
                                                 QStringLiteral("120"), QStringLiteral("--job-interval"),
                                                 QStringLiteral("100")});
        sim.setProcessChannelMode(QProcess::SeparateChannels);
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return sim.canReadLine(); }, 10000));
        const QString first = QString::fromLocal8Bit(sim.readLine()).trimmed();
        ASSERT_TRUE(first.startsWith(QStringLiteral("PTY "))) << first.toStdString();
        platform::setPortDevice(simport, first.mid(4));
    }

    // The program configured for the tracer on the simulator's port, then started; with showshape,
    // each job saved is shown in the (recorded) trace viewer. The laboratories are not fetched.
    void startprogram(const QStringList &switches = {}, bool showshape = false)
    {
        writeini({QStringLiteral("[Config]"), QStringLiteral("Set=1"), QStringLiteral("[lasttime]"),
                  QStringLiteral("format=0"), QStringLiteral("[orbilex]"),
                  QStringLiteral("defaultport=") + QString::number(simport), QStringLiteral("[Misc]"),
                  QStringLiteral("MinJobNoLen=6"),
                  QStringLiteral("ShapeOnTrace=") + QLatin1Char(showshape ? '1' : '0'),
                  QStringLiteral("[vcastr") + QString::number(simport) + QLatin1Char(']'),
                  QStringLiteral("CRC=1")});
        setcommandlineparams(switches);
        w = std::make_unique<TTracerfm>();
        w->labconfigdownload = [](const QString &, const QString &) { return false; };
        w->Editorwindows = &viewer;
        windowfixture::startwindow(*w);
        traces = w->tracefolder;
        ASSERT_TRUE(w->v) << log().toStdString();
        ASSERT_TRUE(w->MainTimer->isActive());
    }

    void writeini(const QStringList &lines)
    {
        QFile file(local + tracerininame);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines)
            file.write(line.toLatin1() + "\r\n");
    }

    bool waitfor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, waitmsecs); }

    QString log() const { return w ? w->Logmemo->toPlainText() : QString(); }

    QString traces;
    QProcess sim;
    viewerrecorder viewer;
    std::unique_ptr<TTracerfm> w;
};

TEST_F(CaptureE2E, TracedJobsArriveAsNamedJobFiles)
{
    ASSERT_NO_FATAL_FAILURE(startsimulator({QStringLiteral("--job"), QStringLiteral("1001"),
                                            QStringLiteral("--job"), QStringLiteral("AB/7 X")}));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    EXPECT_TRUE(log().contains(QStringLiteral("Port opened. ") + QString::number(simport)));
    EXPECT_TRUE(platform::IniFile(local + tracerininame)
                    .readBool(QStringLiteral("Config"), QStringLiteral("Set"), false));

    const QString first = traces + QStringLiteral("001001.oma");
    const QString second = traces + QStringLiteral("AB%2F7%20X.oma");
    ASSERT_TRUE(waitfor([&] { return QFileInfo::exists(first) && QFileInfo::exists(second); }))
        << log().toStdString();

    // Identity records in front of the first record after JOB, in the order VEN, MNAME, SN, DEV,
    // MODEL, MID; the version stamp at the end.
    const QStringList records = readlines(first);
    ASSERT_GE(records.size(), 10);
    EXPECT_EQ(records.mid(0, 7), (QStringList{"JOB=001001", "VEN=SIM", "MNAME=Tracer Simulator", "SN=0001",
                                              "DEV=TRC", "MODEL=TS-1", "MID=SIM1"}));
    EXPECT_TRUE(records.contains(QStringLiteral("DBL=18.00")));
    EXPECT_TRUE(records.contains(QStringLiteral("TRCFMT=1;400;E;R;F")));
    EXPECT_TRUE(records.contains(QStringLiteral("TRCFMT=1;400;E;L;F")));
    EXPECT_EQ(records.last(), QStringLiteral("_OrbilexVer=2.37"));
    EXPECT_TRUE(readlines(second).contains(QStringLiteral("JOB=AB/7 X")));

    // The last trace's pictures and summaries.
    EXPECT_EQ(QImage(traces + QStringLiteral("lasttrace_right.jpg")).size(), QSize(200, 200));
    EXPECT_EQ(QImage(traces + QStringLiteral("lasttrace_left.jpg")).size(), QSize(200, 200));
    const QStringList summary = readlines(traces + QStringLiteral("lasttrace128.txt"));
    ASSERT_EQ(summary.size(), 134);
    EXPECT_EQ(summary.mid(2, 4), (QStringList{"", "128", "Inside", "Right"}));
    EXPECT_EQ(readlines(traces + QStringLiteral("lasttrace128d.txt")).size(), 7);

    EXPECT_TRUE(log().contains(QStringLiteral("Trace found")));
    EXPECT_TRUE(log().contains(QStringLiteral("Filename:") + first));
    // Both jobs are rows of the trace list, the newest first.
    ASSERT_TRUE(w->findtracerow(QStringLiteral("001001.oma")));
    ASSERT_TRUE(w->findtracerow(QStringLiteral("AB%2F7%20X.oma")));
    EXPECT_EQ(w->findtracerow(QStringLiteral("AB%2F7%20X.oma"))->text(1), QStringLiteral("AB/7 X"));

    w->StopbtnClick();
    EXPECT_FALSE(w->v);
    EXPECT_FALSE(w->MainTimer->isActive());
    EXPECT_TRUE(w->Startbtn->isEnabled());
}

TEST_F(CaptureE2E, BadTraceIsMarkedAndWarnedWhenItsRowIsChosen)
{
    scripteddialogs dialogs;
    // Radii below 5.00 mm: the shape check fails.
    ASSERT_NO_FATAL_FAILURE(startsimulator({QStringLiteral("--job"), QStringLiteral("7777"),
                                            QStringLiteral("--box"), QStringLiteral("1000,3400")}));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    const QString job = traces + QStringLiteral("007777.oma");
    ASSERT_TRUE(waitfor([&] { return QFileInfo::exists(job); })) << log().toStdString();
    ASSERT_TRUE(waitfor([&] { return w->findtracerow(QStringLiteral("007777.oma")) != nullptr; }));

    // The user chooses the row: the job is checked, marked bad and the user asked to retrace.
    dialogs.answer(mrok);
    QTreeWidgetItem *row = w->findtracerow(QStringLiteral("007777.oma"));
    w->ListView1->clearSelection();
    row->setSelected(true);
    w->ListView1Click();
    // The warning waits for the event loop, so that it never holds up the tracer link.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }, 5000));
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.lastquestion().message.contains(QStringLiteral("Please retrace")));
    EXPECT_TRUE(readlines(job).contains(QStringLiteral("BAD=Right:Suspect radii found in the trace")));
    EXPECT_TRUE(row->text(3).contains(QStringLiteral("Suspect radii found in the trace")));
}

TEST_F(CaptureE2E, BadSingleJobIsWarnedDeletedAndStaysOpen)
{
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    dialogs.answer(mrok);
    ASSERT_NO_FATAL_FAILURE(
        startsimulator({QStringLiteral("--job"), QStringLiteral("5"), QStringLiteral("--job"),
                        QStringLiteral("6"), QStringLiteral("--box"), QStringLiteral("1000,3400")}));
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("TRACE=Q 1")}));
    const QString errorfile = traces + QStringLiteral("error.txt");
    // Both traces are checked, warned about and deleted; the job is never done.
    ASSERT_TRUE(waitfor([&] {
        return dialogs.pending() == 0 && log().count(QStringLiteral("Deleted:")) == 2;
    })) << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("Q%201.oma")));
    EXPECT_EQ(readlines(errorfile).first(), QStringLiteral("Suspect radii found in the trace"));
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_TRUE(dialogs.lastquestion().message.endsWith(QStringLiteral(", please retrace")));
    EXPECT_EQ(w->SingleTrace, QStringLiteral("Q%201"));
    EXPECT_FALSE(w->SingleTraceClosedown);
    EXPECT_TRUE(w->MainTimer->isActive()) << "the job stays open for the retrace";
}

// A job number traced again: its job is the one highlighted and shown after the capture, the list
// stays newest first, and "Upload Highlighted" sends that job.
TEST_F(CaptureE2E, AJobTracedAgainIsTheOneHighlightedShownAndSent)
{
    const QString labs = local + QStringLiteral("config_files/");
    const QString lan = root + QStringLiteral("lan/");
    QDir().mkpath(labs);
    QDir().mkpath(lan);
    {
        QFile lab(labs + QStringLiteral("lanlabupload.ini"));
        ASSERT_TRUE(lab.open(QIODevice::WriteOnly));
        lab.write("[Lab]\r\nName=Lan Lab\r\n[Data]\r\nSite=LAN\r\nHosttracefolder=" + lan.toLocal8Bit() +
                  "\r\nUserAccountnumber=1234\r\n[Control]\r\nShape=0\r\n");
    }
    ASSERT_NO_FATAL_FAILURE(
        startsimulator({QStringLiteral("--job"), QStringLiteral("1001"), QStringLiteral("--job"),
                        QStringLiteral("1002"), QStringLiteral("--job"), QStringLiteral("1001")}));
    ASSERT_NO_FATAL_FAILURE(startprogram({}, true));
    // Each capture ends by showing its job in the viewer.
    ASSERT_TRUE(waitfor([&] { return viewer.shown.size() == 3; })) << log().toStdString();
    EXPECT_EQ(viewer.shown, (QStringList{"001001.oma", "001002.oma", "001001.oma"}));
    EXPECT_EQ(log().count(QStringLiteral("Filename:")), 3);

    QStringList rows;
    QStringList highlighted;
    for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = w->ListView1->topLevelItem(i);
        rows << row->text(0);
        if (row->isSelected())
            highlighted << row->text(0);
    }
    EXPECT_EQ(rows, (QStringList{"001001.oma", "001002.oma"}));
    EXPECT_EQ(highlighted, QStringList{"001001.oma"});

    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->Labcb->setCurrentIndex(w->Labcb->findText(QStringLiteral("Lan Lab")));
    ASSERT_GE(w->Labcb->currentIndex(), 0);
    w->UploadbtnClick();
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Upload completed"));
    EXPECT_EQ(QDir(lan).entryList(QDir::Files), QStringList{"001001.oma"});
}

// The tracer's line hangs up during the run (its pseudo-terminal closed after the configuration, before
// any job): the trace folder stays as it was, and the status line says the link was lost and why it is
// not opened again, through the trace list's refresh; the log and the link log name the lost link too.
TEST_F(CaptureE2E, ALineThatHangsUpIsSaidOnTheStatusLine)
{
    ASSERT_NO_FATAL_FAILURE(startsimulator({QStringLiteral("--job"), QStringLiteral("1001"),
                                            QStringLiteral("--hangup-after"), QStringLiteral("2")}));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    const QString lost = QStringLiteral("The tracer link on port %1 was lost: ").arg(simport);
    ASSERT_TRUE(waitfor([&] { return w->Statuslbl->text().startsWith(lost); }))
        << w->Statuslbl->text().toStdString() << "\n"
        << log().toStdString();
    // The newest reason: the closed pseudo-terminal is not opened again.
    ASSERT_TRUE(waitfor([&] { return w->Statuslbl->text().contains(QStringLiteral("not opened again")); }))
        << w->Statuslbl->text().toStdString();
    w->RefreshTimer->stop();
    w->RefreshbtnClick();
    EXPECT_TRUE(w->Statuslbl->text().startsWith(lost)) << w->Statuslbl->text().toStdString();
    EXPECT_EQ(QDir(traces).entryList(QDir::Files), QStringList{});
    // The log and the link log name the lost link too, once for each reason.
    EXPECT_EQ(log().count(lost), 2) << log().toStdString();
    QFile linklog(w->Logfolder + QStringLiteral("Quarendeltracerlink.log"));
    ASSERT_TRUE(linklog.open(QIODevice::ReadOnly)) << linklog.fileName().toStdString();
    const QString linklines = QString::fromLatin1(linklog.readAll());
    EXPECT_EQ(linklines.count(lost), 2) << linklines.toStdString();
    EXPECT_TRUE(linklines.contains(QStringLiteral("not opened again"))) << linklines.toStdString();
}

} // namespace
