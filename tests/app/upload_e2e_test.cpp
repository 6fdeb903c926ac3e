// End to end: the program starts with laboratories in its config_files, jobs lie in its trace folder,
// and "Upload Highlighted" sends them by each route: a LAN folder (a temporary folder), the
// laboratory script and the web service (loopback HTTP servers), and FTP (the pyftpdlib server).

#include "app/pages/controlshapes.h"
#include "app/pages/labsetup.h"
#include "app/pages/labsetuppage.h"
#include "app/pages/measurementspage.h"
#include "app/pollcontrol.h"
#include "app/programsettings.h"
#include "app/services/settingslocks.h"
#include "app/services/webfm.h"
#include "app/sizecorrfm.h"
#include "app/tracelistcache.h"
#include "app/tracereference.h"
#include "app/tracerfm.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include "../labconnect/ftpserver.h"
#include "app/recordedopener.h"
#include "capturejobs.h"
#include "savedanew.h"
#include "uploadtestservers.h"
#include "windowfixture.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"

#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/qvlpost.h"
#include "foundation/switches.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/listviews.h"
#include "foundation/ui/scripteddialogs.h"
#include "labconnect/qvlftp.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/formatsettings.h"
#include "platform/inifile.h"
#include "platform/process.h"
#include "platform/serialports.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <sys/resource.h>
#include <unistd.h>

[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// A job of more than 10 records; its DBL decides the note of the trace list.
QByteArray jobbytes(const QByteArray &job, bool withdbl = true)
{
    QByteArray bytes = "REQ=FIL\r\nJOB=" + job +
                       "\r\nVEN=SIM\r\nFTYP=2\r\nCIRC=150.00;150.20\r\n"
                       "HBOX=50.00;50.00\r\nVBOX=30.00;30.00\r\n";
    if (withdbl)
        bytes += "DBL=18.00\r\n";
    bytes += "TRCFMT=1;8;E;R;F\r\nR=2500;2500;2500;2500;2500;2500;2500;2500\r\n"
             "TRCFMT=1;8;E;L;F\r\nR=2500;2500;2500;2500;2500;2500;2500;2500\r\n_NOTE=caf\xe9\r\n";
    return bytes;
}

QStringList readlines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QByteArray readbytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UploadE2E : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        traces = local + QStringLiteral("Quarendeltraces/");
        labs = local + QStringLiteral("config_files/");
        lan = root + QStringLiteral("lan/");
        for (const QString &f : {traces, labs, lan})
            QDir().mkpath(f);
    }

    void TearDown() override
    {
        w.reset();
        settransferpump({});
    }

    void writelab(const QString &labid, const QStringList &lines)
    {
        QFile file(labs + labid + QStringLiteral("upload.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // No daily control shape: that check is not what these tests are about.
        const QStringList nocontrol{QStringLiteral("[Control]"), QStringLiteral("Shape=0")};
        for (const QString &line : lines.contains(QStringLiteral("[Control]")) ? lines : lines + nocontrol)
            file.write(line.toLatin1() + "\r\n");
    }

    QString writejob(const QString &name, const QByteArray &bytes)
    {
        QFile file(traces + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return traces + name;
    }

    // Configured, no tracer (or the tracer the given ini lines name); the laboratories are not
    // fetched from the maker's site.
    void startprogram(const QStringList &switches = {},
                      const QByteArray &tracer = "[lasttime]\r\nformat=-1\r\n")
    {
        QFile ini(local + tracerininame);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\r\nSet=1\r\n" + tracer + "[Misc]\r\nNoSSL=1\r\nShapeOnTrace=0\r\n");
        ini.close();
        setcommandlineparams(switches);
        w = std::make_unique<TTracerfm>();
        w->labconfigdownload = [](const QString &, const QString &) { return false; };
        windowfixture::startwindow(*w);
        // The list is refreshed when the tests choose their jobs; a refresh by the start's one-shot
        // timer in the middle of an upload would clear the status line the progress test watches.
        w->RefreshTimer->stop();
        ASSERT_EQ(w->tracefolder, traces);
    }

    // Chooses the laboratory and highlights the jobs with the mouse, as the user does: a click on the
    // first, a Ctrl-click on each other one; the last one clicked is the current row. With current
    // (a job not chosen), that job is clicked first and Ctrl-clicked off at the end: the jobs chosen
    // are highlighted, and the other one is the current row.
    void choose(const QString &lab, const QStringList &files, const QString &current = {})
    {
        const int index = w->Labcb->findText(lab);
        ASSERT_GE(index, 0) << lab.toStdString();
        w->Labcb->setCurrentIndex(index);
        w->RefreshbtnClick();
        w->ListView1->clearSelection();
        QStringList clicks;
        if (!current.isEmpty())
            clicks << current;
        clicks << files;
        if (!current.isEmpty())
            clicks << current;
        for (qsizetype i = 0; i < clicks.size(); ++i) {
            QTreeWidgetItem *row = w->findtracerow(clicks.at(i));
            ASSERT_TRUE(row) << clicks.at(i).toStdString();
            w->ListView1->scrollToItem(row);
            const QRect place = w->ListView1->visualItemRect(row);
            ASSERT_TRUE(place.isValid()) << clicks.at(i).toStdString();
            QTest::mouseClick(w->ListView1->viewport(), Qt::LeftButton,
                              i == 0 ? Qt::NoModifier : Qt::ControlModifier, place.center());
        }
        QStringList highlighted;
        for (const QTreeWidgetItem *row : w->ListView1->selectedItems())
            highlighted << row->text(0);
        highlighted.sort();
        QStringList expected = files;
        expected.sort();
        ASSERT_EQ(highlighted, expected);
        if (!clicks.isEmpty()) {
            ASSERT_TRUE(w->ListView1->currentItem());
            ASSERT_EQ(w->ListView1->currentItem()->text(0), clicks.last());
        }
    }

    QStringList uploadlog() const { return readlines(local + QStringLiteral("logs/Quarendeltracerftp.log")); }
    bool stamped(const QString &path) const
    {
        return !readlines(path).filter(QRegularExpression(QStringLiteral("^_Uploaded=.+"))).isEmpty();
    }

    QString traces, labs, lan;
    std::unique_ptr<TTracerfm> w;
};

// A tracer port that does not open (and is not waited for) leaves the tracer link stopped, the
// failure said on the status line; the jobs a calling program asked for with UPLOADREFS= still go,
// and the run ends with their status.
TEST_F(UploadE2E, RequestedUploadGoesWhenTheTracerPortFailsToOpen)
{
    constexpr int port = 19;
    QDir().mkpath(lan + QStringLiteral("traces"));
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"), {"[Lab]", "Name=LAN Lab", "[Data]", "UserAccountnumber=1234",
                                            "Site=LAN", "Hosttracefolder=" + lan + "traces"}));
    const QByteArray job = jobbytes("A1");
    writejob(QStringLiteral("A1.oma"), job);
    {
        QFile ini(local + tracerininame);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=" +
                  QByteArray::number(port) + "\r\n[Misc]\r\nNoSSL=1\r\nShapeOnTrace=0\r\n");
    }
    // A plain file is no serial port: the open fails at once, and not for a device that is absent.
    const QString notaport = root + QStringLiteral("notaport");
    {
        QFile file(notaport);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    platform::setPortDevice(port, notaport);
    setcommandlineparams({QStringLiteral("UPLOADREFS=A1"), QStringLiteral("LAB=LAN Lab")});
    w = std::make_unique<TTracerfm>();
    w->labconfigdownload = [](const QString &, const QString &) { return false; };
    windowfixture::startwindow(*w);
    w->RefreshTimer->stop();
    EXPECT_FALSE(w->v) << "no session polls a port that is not open";
    EXPECT_TRUE(w->Statuslbl->text().startsWith(QStringLiteral("Port %1 not opened: ").arg(port)))
        << w->Statuslbl->text().toStdString();

    // The program's own tick runs: the requested job is sent and the run ends.
    scripteddialogs dialogs;
    QDeadlineTimer deadline(30000);
    while (w->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    platform::setPortDevice(port, QString());
    EXPECT_FALSE(w->isVisible()) << "the run never ended";
    EXPECT_EQ(readbytes(lan + QStringLiteral("traces/A1.oma")), job);
    EXPECT_EQ(w->exitstatus(), 0);
    EXPECT_TRUE(dialogs.questions().isEmpty());
}

TEST_F(UploadE2E, CopyToALanFolderWithSubFolderNidekCopyAndCorrection)
{
    // The outside converter: it writes its input path plus ".NDK".
    const QString converter = root + QStringLiteral("program/OMA2NDK.exe");
    {
        QFile script(converter);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf 'NIDEK:' > \"$1.NDK\"\ncat \"$1\" >> \"$1.NDK\"\n");
    }
    QFile::setPermissions(converter, QFile::permissions(converter) | QFileDevice::ExeOwner);

    ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("lanlab"),
                                     {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                                      "UserAccountnumber=1234", "Nidek=1", "ApplyCorrection=1",
                                      "[Correction]", "Metal=0.40", "Fullrim=0.50"}));
    const QString job = writejob(QStringLiteral("ACC12-job7.oma"), jobbytes("ACC12-job7"));
    const QString refused = writejob(QStringLiteral("NODBL.oma"), jobbytes("NODBL", false));
    ASSERT_NO_FATAL_FAILURE(startprogram());

    ASSERT_NO_FATAL_FAILURE(
        choose(QStringLiteral("Lan Lab"), {QStringLiteral("ACC12-job7.oma"), QStringLiteral("NODBL.oma")}));

    scripteddialogs dialogs;
    dialogs.answer(mrok); // the refused trace
    dialogs.answer(mrok); // the size-correction window, closed with OK
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();

    ASSERT_EQ(dialogs.questions().size(), 3);
    EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Not Uploaded NODBL\nDBL required"));
    EXPECT_EQ(dialogs.questions()[1].formname, QStringLiteral("VCACorrectionfm"));
    EXPECT_EQ(dialogs.questions()[2].message, QStringLiteral("Upload completed"));
    ASSERT_TRUE(w->Correctionfm);
    EXPECT_EQ(w->Correctionfm->Shapecorr.metalcorr, QStringLiteral("0.40"));
    EXPECT_EQ(w->Correctionfm->Jobname, QStringLiteral("job7"));

    // The job lands in the sub-folder under the rest of its name, then gets the correction records
    // (the full-rim correction for its frame type 2).
    const QString copied = lan + QStringLiteral("ACC12/job7.oma");
    ASSERT_TRUE(QFileInfo::exists(copied)) << uploadlog().join(QLatin1Char('\n')).toStdString();
    const QStringList copy = readlines(copied);
    EXPECT_TRUE(copy.contains(QStringLiteral("_CORRECT=0.50")));
    EXPECT_TRUE(copy.contains(QStringLiteral("_B4CIRC=150.00;150.20")));
    // The job's .nidek twin went, made of the job as it went, with the correction; the refused trace
    // sent nothing, no twin either (none is made of it); the job in the trace folder is stamped.
    EXPECT_TRUE(readbytes(lan + QStringLiteral("ACC12/job7.nidek")).startsWith("NIDEK:"));
    EXPECT_TRUE(
        readlines(lan + QStringLiteral("ACC12/job7.nidek")).contains(QStringLiteral("_CORRECT=0.50")));
    EXPECT_FALSE(QFileInfo::exists(lan + QStringLiteral("NODBL.nidek")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("NODBL.nidek")));
    EXPECT_TRUE(stamped(job));
    EXPECT_FALSE(stamped(refused));
    EXPECT_FALSE(QFileInfo::exists(lan + QStringLiteral("NODBL.oma")));

    const QStringList log = uploadlog();
    EXPECT_EQ(log.filter(QStringLiteral("Copying:")).size(), 2);
    EXPECT_EQ(log.filter(QStringLiteral("Copied:")).size(), 2);
    EXPECT_TRUE(w->Uploadbtn->isVisibleTo(w.get()));
}

TEST_F(UploadE2E, MissingNidekConverterIsLoggedAndTheJobStillGoes)
{
    ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("lanlab"),
                                     {"[Lab]", "Name=Lan Lab", "[Data]", "Site=", "Hosttracefolder=" + lan,
                                      "UserAccountnumber=1234", "Nidek=1"}));
    const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("Upload completed"));
    EXPECT_EQ(readbytes(lan + QStringLiteral("A1.oma")), jobbytes("A1"));
    EXPECT_FALSE(uploadlog().filter(QStringLiteral("Nidek converter not found: ")).isEmpty());
    EXPECT_TRUE(stamped(job));
}

TEST_F(UploadE2E, TheUploadLogKeepsItsLastPartOnceItGrowsTooLarge)
{
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"), {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN",
                                            "Hosttracefolder=" + lan, "UserAccountnumber=1234"}));
    writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    // A log a year of use has grown past its bound.
    const QString logfile = local + QStringLiteral("logs/Quarendeltracerftp.log");
    QDir().mkpath(local + QStringLiteral("logs"));
    {
        QFile file(logfile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; file.size() <= maxlogfilebytes; ++i)
            file.write(QStringLiteral("01/02/2025 10:00:00 Copied:/old/run/%1\r\n")
                           .arg(i, 6, 10, QLatin1Char('0'))
                           .toLatin1());
    }
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();

    const qint64 size = QFileInfo(logfile).size();
    EXPECT_LE(size, keptlogfilebytes + 1000);
    EXPECT_GT(size, keptlogfilebytes / 2);
    // Whole lines, this run's at the end.
    const QStringList lines = uploadlog();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^01/02/2025 10:00:00 Copied:/old/run/\\d{6}$"))
                    .match(lines.first())
                    .hasMatch())
        << lines.first().toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral(" Copied:") + QDir::cleanPath(lan)))
        << lines.last().toStdString();
}

TEST_F(UploadE2E, ACopyToAMissingLaboratoryFolderFailsAndIsNotStamped)
{
    // The laboratory's share is not mounted: nothing may be made on the local disk in its place.
    const QString share = root + QStringLiteral("share/unmounted/");
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"), {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN",
                                            "Hosttracefolder=" + share, "UserAccountnumber=1234"}));
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    const QString b = writejob(QStringLiteral("ACC12-B2.oma"), jobbytes("ACC12-B2"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(
        choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma"), QStringLiteral("ACC12-B2.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload Failed"
    w->UploadbtnClick();

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Upload Failed\n")))
        << dialogs.questions()[0].message.toStdString();
    EXPECT_TRUE(dialogs.questions()[0].message.contains(QStringLiteral("\nA1.oma: Copy error:3 Copy file ")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("share")));
    EXPECT_FALSE(stamped(a));
    EXPECT_FALSE(stamped(b));
    const QStringList log = uploadlog();
    EXPECT_EQ(log.filter(QStringLiteral("Copy error:3 ")).size(), 2);
    EXPECT_TRUE(log.filter(QStringLiteral("Copied:")).isEmpty());
}

// run.sh's demonstration set-up: a laboratory to send to from the first start, which the start
// keeps as it is when the maker's site cannot be reached, and a second set-up changes nothing.
TEST_F(UploadE2E, TheDemoSetUpHasALanLaboratoryThatAJobCanBeSentTo)
{
    const QString demo = root + QStringLiteral("demo/");
    const QString script = QDir::cleanPath(qEnvironmentVariable("ORBILEX_TEST_DATA") +
                                           QStringLiteral("/../../tools/demosetup.sh"));
    auto setup = [&] {
        QProcess bash;
        bash.start(QStringLiteral("bash"), {script, demo});
        return bash.waitForFinished(30000) && bash.exitStatus() == QProcess::NormalExit &&
               bash.exitCode() == 0;
    };
    ASSERT_TRUE(setup()) << script.toStdString();

    // The program ini: configured, an OMA tracer on port 9.
    {
        const platform::IniFile ini(demo + tracerininame);
        EXPECT_EQ(ini.readInteger(QStringLiteral("Config"), QStringLiteral("Set"), 0), 1);
        EXPECT_EQ(ini.readInteger(QStringLiteral("lasttime"), QStringLiteral("format"), -1), 0);
        EXPECT_EQ(ini.readString(QStringLiteral("orbilex"), QStringLiteral("defaultport"), QString()),
                  QStringLiteral("9"));
    }
    const QString labfile = demo + QStringLiteral("data/config_files/demolabupload.ini");
    const QByteArray lab = readbytes(labfile);
    ASSERT_FALSE(lab.isEmpty());
    EXPECT_TRUE(QFileInfo(demo + QStringLiteral("lab")).isDir());

    // The demo's data folder, without a tracer, with the demo's shared control-shape folder; the maker's
    // site is not reached.
    const QString common = platform::IniFile(demo + tracerininame)
                               .readString(QStringLiteral("Control"), QStringLiteral("CommonFolder"), QString());
    {
        QFile ini(local + tracerininame);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=-1\r\n[Misc]\r\nShapeOnTrace=0\r\n[Control]\r\n"
                  "CommonFolder=" +
                  common.toUtf8() + "\r\n");
    }
    setcommandlineparams({QStringLiteral("FOLDER=") + demo + QStringLiteral("data")});
    w = std::make_unique<TTracerfm>();
    int fetched = 0;
    w->labconfigdownload = [&fetched](const QString &, const QString &) {
        ++fetched;
        return false;
    };
    windowfixture::startwindow(*w);
    w->RefreshTimer->stop();
    EXPECT_GE(fetched, 1);
    EXPECT_EQ(readbytes(labfile), lab);
    ASSERT_EQ(w->Labcb->count(), 1);
    EXPECT_EQ(w->Labcb->currentText(), QStringLiteral("Demo Lab"));
    EXPECT_TRUE(w->Labcb->isVisibleTo(w.get()));
    // The shapes go to the demo's Control_Shapes, one level below it.
    w->EstablishControlShapefolder();
    EXPECT_EQ(w->ControlShapefolder, demo + QStringLiteral("Control_Shapes/"));

    traces = w->tracefolder;
    writejob(QStringLiteral("4711.oma"), jobbytes("4711"));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Demo Lab"), {QStringLiteral("4711.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();
    EXPECT_EQ(dialogs.lastquestion().message, QStringLiteral("Upload completed"));
    EXPECT_EQ(readbytes(demo + QStringLiteral("lab/4711.oma")), jobbytes("4711"));
    EXPECT_TRUE(stamped(traces + QStringLiteral("4711.oma")));
    // The list shows the stamp without a "Refresh List", the job still highlighted.
    const QList<QTreeWidgetItem *> rows =
        w->ListView1->findItems(QStringLiteral("4711.oma"), Qt::MatchFixedString, 0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows.first()->text(4).isEmpty()) << "the Uploaded column";
    EXPECT_TRUE(rows.first()->isSelected());
    w.reset();

    // Again: a laboratory file the user changed is kept, a folder removed is made again.
    {
        QFile file(labfile);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("[Correction]\r\nMetal=0.40\r\n");
    }
    const QByteArray changed = readbytes(labfile);
    ASSERT_TRUE(QDir(demo + QStringLiteral("lab")).removeRecursively());
    ASSERT_TRUE(setup());
    EXPECT_EQ(readbytes(labfile), changed);
    EXPECT_TRUE(QFileInfo(demo + QStringLiteral("lab")).isDir());
    EXPECT_EQ(QDir(demo + QStringLiteral("data/config_files")).entryList(QDir::Files),
              QStringList{QStringLiteral("demolabupload.ini")});

    // A set-up an earlier version made named the shapes' folder itself: that line now names the demo
    // folder, the shapes that went one level too deep join the others, and the rest of the file stays.
    const QByteArray older = "[Config]\r\nSet=1\r\n[Control]\r\nCommonFolder=" +
                             QFile::encodeName(demo) + "Control_Shapes\r\nTolerance=7\r\n";
    auto put = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(put(demo + tracerininame, older));
    ASSERT_TRUE(put(demo + QStringLiteral("Control_Shapes/Control_Shapes/Master_Shape.oma"), "shape"));
    ASSERT_TRUE(setup());
    EXPECT_EQ(readbytes(demo + tracerininame),
              "[Config]\r\nSet=1\r\n[Control]\r\nCommonFolder=" + QFile::encodeName(demo.chopped(1)) +
                  "\r\nTolerance=7\r\n");
    EXPECT_EQ(readbytes(demo + QStringLiteral("Control_Shapes/Master_Shape.oma")), "shape");
    EXPECT_FALSE(QFileInfo::exists(demo + QStringLiteral("Control_Shapes/Control_Shapes")));
}

TEST_F(UploadE2E, ACopyThatRunsOutOfSpaceLeavesNoPartOfTheJobInTheLaboratory)
{
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"), {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN",
                                            "Hosttracefolder=" + lan, "UserAccountnumber=1234"}));
    QByteArray big = jobbytes("BIG");
    big += "_PAD=" + QByteArray(20000, 'p') + "\r\n";
    const QString job = writejob(QStringLiteral("BIG.oma"), big);
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("BIG.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload Failed"
    // A file-size limit makes the copy fail part way, as a full share would.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 8000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    w->UploadbtnClick();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldhandler);

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Upload Failed\n")))
        << dialogs.questions()[0].message.toStdString();
    EXPECT_EQ(QDir(lan).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_FALSE(stamped(job));
    EXPECT_EQ(uploadlog().filter(QStringLiteral("Copy error:")).size(), 1);
}

TEST_F(UploadE2E, ACorrectionTypedForAPatternIsKeptForTheLaboratory)
{
    ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("lanlab"),
                                     {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                                      "UserAccountnumber=1234", "ApplyCorrection=1", "[Correction]",
                                      "Fullrim=0.50", "Pattern=0.20"}));
    QByteArray pattern = jobbytes("P1");
    pattern.replace("FTYP=2\r\n", "");
    pattern.replace(";E;R;F", ";E;R;P");
    writejob(QStringLiteral("P1.oma"), pattern);
    ASSERT_NO_FATAL_FAILURE(startprogram());
    QStringList offered;
    w->sizecorrection = [&offered](const QStringList &, QString &correction, tomafileobj &, const QString &) {
        offered << correction;
        correction = QStringLiteral("0.30");
        return mrok;
    };
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("P1.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();

    EXPECT_EQ(offered, QStringList{QStringLiteral("0.20")});
    EXPECT_TRUE(readlines(lan + QStringLiteral("P1.oma")).contains(QStringLiteral("_CORRECT=0.30")));
    const platform::IniFile ini(labs + QStringLiteral("lanlabupload.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("Correction"), QStringLiteral("Pattern"), QString()),
              QStringLiteral("0.30"));
    EXPECT_EQ(ini.readString(QStringLiteral("Correction"), QStringLiteral("Fullrim"), QString()),
              QStringLiteral("0.50"));
}

// A correction typed for a job is kept by the laboratory the job goes to, also when the Traces page
// was switched to another laboratory while the upload went on; the page keeps showing that one's own.
TEST_F(UploadE2E, ACorrectionTypedIsKeptByTheLaboratorySentToWhateverThePageShowsMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"),
                                     {"[Lab]", "Name=Lab A", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                                      "UserAccountnumber=1234", "ApplyCorrection=1", "[Correction]",
                                      "Fullrim=0.20", "Pattern=0.10"}));
    QDir().mkpath(lan + QStringLiteral("b"));
    ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("labb"),
                                     {"[Lab]", "Name=Lab B", "[Data]", "Site=LAN",
                                      "Hosttracefolder=" + lan + "b", "UserAccountnumber=ANX",
                                      "ApplyCorrection=1", "[Correction]", "Fullrim=0.50", "Pattern=0.40"}));
    writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    writejob(QStringLiteral("A2.oma"), jobbytes("A2"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    QStringList offered;
    w->sizecorrection = [&](const QStringList &, QString &correction, tomafileobj &, const QString &name) {
        offered << name + QLatin1Char(' ') + correction;
        if (offered.size() == 1) {
            // The user picks Lab B on the Traces page while the jobs go to Lab A.
            const int b = w->Labcb->findText(QStringLiteral("Lab B"));
            w->Labcb->setCurrentIndex(b);
            Q_EMIT w->Labcb->activated(b);
            correction = QStringLiteral("0.30");
        }
        return mrok;
    };
    ASSERT_NO_FATAL_FAILURE(
        choose(QStringLiteral("Lab A"), {QStringLiteral("A1.oma"), QStringLiteral("A2.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();

    // The second job is offered the correction its laboratory now keeps.
    ASSERT_EQ(offered.size(), 2);
    EXPECT_TRUE(offered[0].endsWith(QStringLiteral(" 0.20"))) << offered[0].toStdString();
    EXPECT_TRUE(offered[1].endsWith(QStringLiteral(" 0.30"))) << offered[1].toStdString();
    auto fullrim = [this](const QString &labid) {
        return platform::IniFile(labs + labid + QStringLiteral("upload.ini"))
            .readString(QStringLiteral("Correction"), QStringLiteral("Fullrim"), QString());
    };
    EXPECT_EQ(fullrim(QStringLiteral("laba")), QStringLiteral("0.30"));
    EXPECT_EQ(fullrim(QStringLiteral("labb")), QStringLiteral("0.50"));
    EXPECT_EQ(w->Labcb->currentText(), QStringLiteral("Lab B"));
    EXPECT_EQ(w->Fullrimcorr, QStringLiteral("0.50"));
    EXPECT_EQ(w->Patterncorr, QStringLiteral("0.40"));
    EXPECT_TRUE(QDir(lan + QStringLiteral("b")).entryList(QDir::Files).isEmpty());
}

TEST_F(UploadE2E, ACancelledCorrectionChangesNeitherTheJobNorTheLaboratory)
{
    ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("lanlab"),
                                     {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                                      "UserAccountnumber=1234", "ApplyCorrection=1", "[Correction]",
                                      "Fullrim=0.50", "Pattern=0.20"}));
    const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    int offered = 0;
    // The user types another correction and then cancels.
    w->sizecorrection = [&offered](const QStringList &, QString &correction, tomafileobj &, const QString &) {
        ++offered;
        correction = QStringLiteral("0.90");
        return mrcancel;
    };
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();

    EXPECT_EQ(offered, 1);
    // The copy went as it was; only the trace folder's job got its upload stamp.
    EXPECT_EQ(readbytes(lan + QStringLiteral("A1.oma")), jobbytes("A1"));
    EXPECT_TRUE(readlines(job).filter(QStringLiteral("_CORR")).isEmpty());
    const platform::IniFile ini(labs + QStringLiteral("lanlabupload.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("Correction"), QStringLiteral("Fullrim"), QString()),
              QStringLiteral("0.50"));
}

// The laboratory "Corr Lab" (account 1234) on each route that sends a corrected copy: copy into lan, the
// script at site, the web service at webservice, FTP at ftpsite (ASCII copies forced or not); each
// corrects full-rim frames by 0.50 and patterns by 0.20.
static QList<QStringList> correctionlabs(const QString &lan, const QString &site, const QString &webservice,
                                  const QString &ftpsite, bool forceascii)
{
    const QStringList correction{"ApplyCorrection=1", "[Correction]", "Fullrim=0.50", "Pattern=0.20"};
    const QStringList head{"[Lab]", "Name=Corr Lab", "[Data]"};
    return {head + QStringList{"Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=1234"} + correction,
            head + QStringList{"Site=" + site, "PHP=1", "Hosttracefolder=traces", "UserAccountnumber=1234"} +
                correction,
            head +
                QStringList{"Site=www.quarendel.com", "PHP=0", "WebserviceUpload=" + webservice,
                            "Hosttracefolder=traces", "UserAccountnumber=1234"} +
                correction + QStringList{"[1234]", "Password=" + encrypttohex(QStringLiteral("secret-pw"))},
            head +
                QStringList{"Site=" + ftpsite, "User=lab", "Apassword=secret-pw", "Passive=1", "PHP=0"} +
                (forceascii ? QStringList{"ForceASCII=1"} : QStringList()) +
                QStringList{"Hosttracefolder=traces", "UserAccountnumber=1234"} + correction};
}

// A correction the user confirmed goes on the copy that is sent, on every route. When the corrected
// copy cannot be written (the disk it lies on is full), the job is not sent as it was, uncorrected:
// nothing reaches the laboratory, the job keeps no stamp and the run fails naming the job.
TEST_F(UploadE2E, ACorrectionThatCannotBeWrittenSendsNothing)
{
    httptest::server server;
    ASSERT_TRUE(server.listening());
    const QString site = QStringLiteral("127.0.0.1:") + QString::number(server.port());
    testsupport::FtpServer ftp{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    ASSERT_TRUE(ftp.started()) << ftp.error().toStdString();
    const QList<QStringList> routes =
        correctionlabs(lan, site, server.url(QStringLiteral("/ws/soap")), ftp.site(), true);
    struct tcase {
        const char *name;
        QStringList lab;
        bool soap;
    };
    const tcase cases[] = {
        {"copy", routes.at(0), false},
        {"script", routes.at(1), false},
        {"web service", routes.at(2), true},
        {"FTP", routes.at(3), false}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(labs).removeRecursively();
        QDir().mkpath(labs);
        QFile::remove(local + QStringLiteral("logs/Quarendeltracerftp.log"));
        QFile::remove(lan + QStringLiteral("C1.oma"));
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("corrlab"), c.lab));
        const QString job = writejob(QStringLiteral("C1.oma"), jobbytes("C1"));
        if (c.soap)
            server.sethandler(uploadtest::soapservice());
        else
            server.sethandler(
                [](const httptest::request &) { return httptest::response::text(200, "OK", "stored"); });
        server.clearrequests();
        ASSERT_NO_FATAL_FAILURE(startprogram());
        int offered = 0;
        w->sizecorrection = [&offered](const QStringList &, QString &typed, tomafileobj &, const QString &) {
            ++offered;
            typed = QStringLiteral("0.30");
            // The disk of the program's temporary folder, where the copy lies, is full from now on.
            platform::setOpenHook([](const QString &path, QIODevice::OpenMode mode) {
                return path.startsWith(gettempproductfolder()) && (mode & QIODevice::WriteOnly)
                           ? int(platform::ErrorDiskFull)
                           : 0;
            });
            return mrok;
        };
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Corr Lab"), {QStringLiteral("C1.oma")}));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload Failed"
        w->UploadbtnClick();
        platform::setOpenHook({});

        EXPECT_EQ(offered, 1);
        EXPECT_EQ(dialogs.questions().size(), 1);
        const QString message = dialogs.questions().isEmpty() ? QString() : dialogs.questions()[0].message;
        EXPECT_TRUE(message.startsWith(QStringLiteral("Upload Failed\nC1.oma: "))) << message.toStdString();
        EXPECT_FALSE(stamped(job));
        EXPECT_FALSE(QFileInfo::exists(lan + QStringLiteral("C1.oma")));
        EXPECT_FALSE(QFileInfo::exists(ftp.path(QStringLiteral("traces/1234/C1.oma"))));
        for (const httptest::request &req : server.requests()) {
            EXPECT_FALSE(req.body.contains("C1.oma")) << req.body.left(200).toStdString();
            EXPECT_FALSE(req.body.contains("doUploadtracefile")) << req.body.left(200).toStdString();
        }
        w.reset();
    }
}

// A correction the user typed is kept in the laboratory's settings file for its next jobs. When that
// file cannot be written (its disk turned read-only), the job still goes corrected and stamped, but the
// correction not kept is said after the run, in the upload log and in a box of its own, on every route;
// the file keeps what it held.
TEST_F(UploadE2E, ACorrectionTheLaboratoryCannotKeepIsSaidOnEveryRoute)
{
    httptest::server server;
    ASSERT_TRUE(server.listening());
    const QString site = QStringLiteral("127.0.0.1:") + QString::number(server.port());
    testsupport::FtpServer ftp{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    ASSERT_TRUE(ftp.started()) << ftp.error().toStdString();
    const QList<QStringList> routes =
        correctionlabs(lan, site, server.url(QStringLiteral("/ws/soap")), ftp.site(), false);
    struct tcase {
        const char *name;
        QStringList lab;
        bool soap;
        QString sent; // where the laboratory keeps the job, when it is a file here
        int boxes;    // "Upload completed" on the routes that show it, and the correction not kept
    };
    const tcase cases[] = {
        {"copy", routes.at(0), false, lan + QStringLiteral("C1.oma"), 2},
        {"script", routes.at(1), false, QString(), 1},
        {"web service", routes.at(2), true, QString(), 1},
        {"FTP", routes.at(3), false, ftp.path(QStringLiteral("traces/1234/C1.oma")), 2}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(local + QStringLiteral("logs/Quarendeltracerftp.log"));
        QFile::remove(lan + QStringLiteral("C1.oma"));
        testsupport::smalldisk disk(QDir::cleanPath(labs), 256);
        ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("corrlab"), c.lab));
        const QString ini = labs + QStringLiteral("corrlabupload.ini");
        const QByteArray before = readbytes(ini);
        const QString job = writejob(QStringLiteral("C1.oma"), jobbytes("C1"));
        if (c.soap)
            server.sethandler(uploadtest::soapservice());
        else
            server.sethandler(
                [](const httptest::request &) { return httptest::response::text(200, "OK", "stored"); });
        server.clearrequests();
        ASSERT_NO_FATAL_FAILURE(startprogram());
        bool readonly = false;
        w->sizecorrection = [&](const QStringList &, QString &typed, tomafileobj &, const QString &) {
            typed = QStringLiteral("0.30");
            readonly = disk.makereadonly();
            return mrok;
        };
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Corr Lab"), {QStringLiteral("C1.oma")}));
        scripteddialogs dialogs;
        for (int i = 0; i < c.boxes; ++i)
            dialogs.answer(mrok);
        w->UploadbtnClick();
        ASSERT_TRUE(readonly) << "the laboratories' disk could not be made read-only";

        const QString said = QStringLiteral("Settings not saved: the settings file ") + ini +
                             QStringLiteral(" could not be written");
        const QStringList messages = dialogs.messages();
        EXPECT_EQ(messages.count(said), 1) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(messages.filter(QStringLiteral("Upload Failed")).isEmpty())
            << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(uploadlog().filter(said).size(), 1) << uploadlog().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(readbytes(ini), before);
        EXPECT_TRUE(stamped(job));
        if (!c.sent.isEmpty()) {
            EXPECT_TRUE(readlines(c.sent).contains(QStringLiteral("_CORRECT=0.30")));
        }
        w.reset();
    }
}

// A full-rim job (FTYP=2) with a round shape of 100 radii: HBOX 48.08 while its radii are 24.04 mm.
QByteArray roundjob(const QByteArray &job, const QByteArray &extra = {})
{
    QByteArray radii = "R=2404";
    for (int i = 1; i < 100; ++i)
        radii += ";2404";
    return "REQ=FIL\r\nJOB=" + job + "\r\nFTYP=2\r\nDBL=18.00\r\n" + extra + "TRCFMT=1;100;E;R;F\r\n" +
           radii + "\r\nTRCFMT=1;100;E;L;F\r\n" + radii +
           "\r\nHBOX=48.08;48.08\r\nVBOX=48.08;48.08\r\nCIRC=151.05;151.05\r\n";
}

// Shows the size-correction window as the user meets it and lets the test work in it; every message
// is answered OK.
class correctiondriver : public dialogprovider
{
public:
    std::function<void(TVCACorrectionfm &)> work;
    int execute(tdialogrequest &) override { return mrok; }
    int showblocked(QWidget *, QDialog *dialog) override
    {
        auto *form = qobject_cast<TVCACorrectionfm *>(dialog);
        dialog->show();
        if (form && work)
            work(*form);
        if (dialog->isVisible())
            dialog->close(); // the close box
        return dialog->result();
    }

private:
    dialogprovideroverride m_install{this};
};

// What the size-correction window refuses never reaches the laboratory: typed past 2.00 mm, OK does
// not end the window, and the copy goes as it was; a correction stored beyond the limits (by the
// laboratory or in a job sent with it) is refused when it is read.
TEST_F(UploadE2E, ACorrectionTheWindowRefusesIsNeverAppliedSavedOrSent)
{
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"),
                 {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                  "UserAccountnumber=1234", "ApplyCorrection=1", "[Correction]", "Fullrim=0.10"}));
    writejob(QStringLiteral("A1.oma"), roundjob("A1"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    auto fullrim = [this] {
        return platform::IniFile(labs + QStringLiteral("lanlabupload.ini"))
            .readString(QStringLiteral("Correction"), QStringLiteral("Fullrim"), QString());
    };
    auto record = [this](const QString &file, const QString &label) {
        return readlines(lan + file).filter(QRegularExpression(QLatin1Char('^') + label + QLatin1Char('=')));
    };

    // 2.01 typed key by key: "2.0" still passed, "2.01" is refused and OK is pressed.
    correctiondriver driver;
    bool refusedshown = false;
    driver.work = [&refusedshown](TVCACorrectionfm &form) {
        form.Adjusted->clear();
        QTest::keyClicks(form.Adjusted, QStringLiteral("2.01"));
        refusedshown = !form.Errlab->isHidden() && form.Errlab->text() == QLatin1String("Invalid Value");
        form.OKbtn->click();
    };
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
    w->UploadbtnClick();
    EXPECT_TRUE(refusedshown);
    EXPECT_EQ(record(QStringLiteral("A1.oma"), QStringLiteral("HBOX")), QStringList{"HBOX=48.08;48.08"});
    EXPECT_EQ(record(QStringLiteral("A1.oma"), QStringLiteral("_CORRECT")), QStringList());
    EXPECT_EQ(fullrim(), QStringLiteral("0.10"));

    // 2.01 stored as the laboratory's correction, and a job sent with _CORRECT=2.01 on radii it never
    // changed: the window shows the stored value refused, and 0.20 then makes the lens 48.48 wide.
    w.reset();
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"),
                 {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                  "UserAccountnumber=1234", "ApplyCorrection=1", "[Correction]", "Fullrim=2.01"}));
    writejob(QStringLiteral("B2.oma"),
             roundjob("B2", "_B4CIRC=151.05;151.05\r\n_B4HBOX=48.08;48.08\r\n_B4VBOX=48.08;48.08\r\n"
                            "_CORRECT=2.01\r\n_CORR=01/02/2026 10:00:00\r\n"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    bool storedrefused = false;
    driver.work = [&storedrefused](TVCACorrectionfm &form) {
        storedrefused = form.Adjusted->text() == QLatin1String("2.01") && !form.Errlab->isHidden() &&
                        !form.OKbtn->isEnabled() && form.Previouscorred->toolTip() == form.Errlab->text();
        form.Adjusted->setText(QStringLiteral("0.20"));
        form.OKbtn->click();
    };
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("B2.oma")}));
    w->UploadbtnClick();
    EXPECT_TRUE(storedrefused);
    EXPECT_EQ(record(QStringLiteral("B2.oma"), QStringLiteral("HBOX")), QStringList{"HBOX=48.48;48.48"});
    EXPECT_EQ(record(QStringLiteral("B2.oma"), QStringLiteral("_CORRECT")), QStringList{"_CORRECT=0.20"});
    EXPECT_EQ(fullrim(), QStringLiteral("0.20"));
}

TEST_F(UploadE2E, ScriptRouteSendsTheJobAndWarnsWhenOneFailed)
{
    httptest::server server([](const httptest::request &req) {
        for (const httptest::formpart &part : httptest::parseform(req)) {
            if (part.name == "file" && part.filename == "B2.oma")
                return httptest::response::text(500, "Internal Server Error");
        }
        return httptest::response::text(200, "OK");
    });
    ASSERT_TRUE(server.listening());
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("scriptlab"),
                 {"[Lab]", "Name=Script Lab", "[Data]", "Site=127.0.0.1:" + QString::number(server.port()),
                  "PHP=1", "Hosttracefolder=private/folder/acme/traces", "UserAccountnumber=1234", "[1234]",
                  "Password=" + QString()}));
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    const QString b = writejob(QStringLiteral("B2.oma"), jobbytes("B2"));
    // The list shows the newest first: A1, then B2.
    QFile older(b);
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        older.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    older.close();
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(
        choose(QStringLiteral("Script Lab"), {QStringLiteral("A1.oma"), QStringLiteral("B2.oma")}));

    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload Failed"
    w->UploadbtnClick();

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Upload Failed\n")))
        << dialogs.questions()[0].message.toStdString();
    EXPECT_TRUE(dialogs.questions()[0].message.endsWith(
        QStringLiteral("\nB2.oma: Failed HTTP/1.1 500 Internal Server Error")));
    const QList<httptest::request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path(), "/cgi-bin/fw.php");
    QByteArray sent;
    QByteArray customer;
    for (const httptest::formpart &part : httptest::parseform(requests[0])) {
        if (part.name == "file")
            sent = part.data;
        if (part.name == "customer")
            customer = part.data;
    }
    EXPECT_EQ(sent, jobbytes("A1"));
    EXPECT_EQ(customer, "acme\\traces\\1234");
    EXPECT_TRUE(stamped(a));
    EXPECT_FALSE(stamped(b));
    EXPECT_EQ(w->TraceSpecified, QStringLiteral("A1"));
    const QStringList log = uploadlog();
    EXPECT_FALSE(
        log.filter(QStringLiteral("Upload via PHP private/folder/acme/traces 1234  2 files")).isEmpty());
    EXPECT_EQ(log.filter(QStringLiteral("Success")).size(), 1);
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral(" Failed$"))).size(), 1);
}

TEST_F(UploadE2E, WebServiceRouteSendsTheJobBase64AndAsksForUserDataOncePerDay)
{
    httptest::server server(uploadtest::soapservice({}, QStringLiteral("Name=WS Lab\r\nControlDays=5")));
    ASSERT_TRUE(server.listening());
    ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("wslab"),
                                     {"[Lab]", "Name=WS Lab", "[Data]", "Site=www.quarendel.com", "PHP=0",
                                      "WebserviceUpload=" + server.url(QStringLiteral("/ws/soap")),
                                      "Hosttracefolder=private/folder/acme/traces", "UserAccountnumber=1234",
                                      "[1234]", "Password=" + encrypttohex(QStringLiteral("secret-pw")),
                                      "[Control]", "Shape=0", "LocalDays=7"}));
    const QString a = writejob(QStringLiteral("A%201.oma"), jobbytes("A 1"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("WS Lab"), {QStringLiteral("A%201.oma")}));
    scripteddialogs dialogs;
    w->UploadbtnClick();

    EXPECT_TRUE(dialogs.questions().isEmpty());
    QList<uploadtest::soapcall> calls;
    for (const httptest::request &req : server.requests())
        calls << uploadtest::readsoapcall(req.body);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].operation, QStringLiteral("doUploadtracefile"));
    EXPECT_EQ(uploadtest::requestvalue(calls[0], QStringLiteral("User")), QStringLiteral("1234"));
    EXPECT_EQ(uploadtest::requestvalue(calls[0], QStringLiteral("Password")), QStringLiteral("secret-pw"));
    EXPECT_EQ(uploadtest::requestvalue(calls[0], QStringLiteral("Job")), QStringLiteral("A 1"));
    EXPECT_EQ(
        QByteArray::fromBase64(uploadtest::requestvalue(calls[0], QStringLiteral("Tracedata")).toLatin1()),
        jobbytes("A 1"));
    EXPECT_EQ(calls[1].operation, QStringLiteral("doGetUser"));
    EXPECT_TRUE(stamped(a));
    EXPECT_EQ(platform::IniFile(labs + QStringLiteral("wslabupload.ini"))
                  .readString(QStringLiteral("Control"), QStringLiteral("LocalDays"), QString()),
              QStringLiteral("5"));

    // The same day again: the job goes, the user data is not asked for again.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("WS Lab"), {QStringLiteral("A%201.oma")}));
    w->UploadbtnClick();
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(uploadtest::readsoapcall(server.requests().last().body).operation,
              QStringLiteral("doUploadtracefile"));
    const QStringList log = uploadlog();
    EXPECT_EQ(log.filter(QStringLiteral("Upload via WS ")).size(), 2);
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("secret-pw")));
    // The user data's reply stays on its timed line, every line of it.
    const QStringList userdata = log.filter(QStringLiteral("WS get user data "));
    ASSERT_EQ(userdata.size(), 1);
    EXPECT_TRUE(userdata.first().endsWith(QStringLiteral(" WS get user data Name=WS Lab; ControlDays=5")))
        << userdata.first().toStdString();
    for (const QString &line : log)
        EXPECT_TRUE(line.isEmpty() || line.at(0).isDigit())
            << "a line without its time: " << line.toStdString();
}

// The jobs sent are the jobs highlighted: an upload stamps its jobs (their file times change), and
// choosing a laboratory again lists the jobs again, newest first, with the highlight still on the
// jobs, so the next upload sends the same jobs. A sort the user chose gives way to newest first at
// the next listing.
TEST_F(UploadE2E, TheHighlightFollowsTheJobsAndTheListStaysNewestFirst)
{
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"), {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN",
                                            "Hosttracefolder=" + lan, "UserAccountnumber=1234"}));
    const QDateTime now = QDateTime::currentDateTime();
    for (int n = 1; n <= 3; ++n) {
        const QString path =
            writejob(QStringLiteral("100%1.oma").arg(n), jobbytes("100" + QByteArray::number(n)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // 1003 is the newest, 1001 the oldest.
        ASSERT_TRUE(file.setFileTime(now.addSecs(-3600 * (4 - n)), QFileDevice::FileModificationTime));
    }
    ASSERT_NO_FATAL_FAILURE(startprogram());
    auto order = [this] {
        QStringList files;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            files << w->ListView1->topLevelItem(i)->text(0);
        return files;
    };
    // The jobs by their file times, the newest first.
    auto newestfirst = [this, &order] {
        QStringList files = order();
        std::stable_sort(files.begin(), files.end(), [this](const QString &a, const QString &b) {
            return QFileInfo(traces + a).lastModified() > QFileInfo(traces + b).lastModified();
        });
        return files;
    };
    auto highlighted = [this] {
        QStringList files;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i) {
            if (w->ListView1->topLevelItem(i)->isSelected())
                files << w->ListView1->topLevelItem(i)->text(0);
        }
        files.sort();
        return files;
    };
    auto chooselab = [this] {
        w->Labcb->setCurrentIndex(w->Labcb->findText(QStringLiteral("Lan Lab")));
        w->LabcbClick();
    };
    chooselab();
    EXPECT_EQ(order(), (QStringList{"1003.oma", "1002.oma", "1001.oma"}));
    for (const QString &file : {QStringLiteral("1001.oma"), QStringLiteral("1002.oma")})
        w->findtracerow(file)->setSelected(true);
    const QStringList chosen = highlighted();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(local + QStringLiteral("logs/Quarendeltracerftp.log"));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload completed"
        w->UploadbtnClick();
        EXPECT_EQ(uploadlog().filter(QStringLiteral("Copying:")).size(), 2);
        for (const QString &file : chosen)
            EXPECT_EQ(uploadlog().filter(QStringLiteral("Copying:") + traces + file).size(), 1);
        EXPECT_TRUE(stamped(traces + QStringLiteral("1001.oma")));
        EXPECT_FALSE(stamped(traces + QStringLiteral("1003.oma")));
        // The stamps keep the jobs' times: the list stays as traced, the jobs sent still highlighted.
        chooselab();
        w->RefreshbtnClick();
        EXPECT_EQ(order(), newestfirst());
        EXPECT_EQ(order(), (QStringList{"1003.oma", "1002.oma", "1001.oma"}));
        EXPECT_EQ(highlighted(), chosen);
    }
    EXPECT_FALSE(QFileInfo::exists(lan + QStringLiteral("1003.oma")));

    // The user sorts oldest first; the next listing stands newest first again, the highlight kept.
    w->ListView1ColumnClick(2);
    ASSERT_EQ(order().first(), QStringLiteral("1001.oma"));
    chooselab();
    EXPECT_EQ(order(), newestfirst());
    EXPECT_EQ(highlighted(), chosen);
}

// A clock for a server that trickles its answer: it moves only when the server sends a byte, by
// tenbytesec per byte, so the transfer's deadline passes after a few bytes whatever the machine's
// speed, and the stall watch (which sees a byte with every step) never fires. The server's thread
// moves it, the client's reads it.
class trickleclock : public platform::Clock
{
public:
    QDateTime now() const override { return m_start.addMSecs(m_ms); }
    qint64 msecsSinceStart() const override { return m_ms; }
    void sleep(int ms) override { m_ms += qMax(ms, 0); }
    void advance(qint64 ms) { m_ms += ms; }

private:
    QDateTime m_start = QDateTime::currentDateTime();
    std::atomic<qint64> m_ms{0};
};

// The laboratory script and the web service answer with headers at once and then a byte at a time:
// each route ends with a failure once its deadline passed (the body would take ten times as long),
// says why on screen, writes the upload-log line and stamps nothing.
TEST_F(UploadE2E, ATricklingServerEndsEachRouteWithAFailureAtItsDeadline)
{
    constexpr qint64 perbyte = 10000;
    const qint64 bodybytes = 10 * transferdeadline / perbyte;
    struct tcase {
        const char *name;
        QStringList lab;
        bool soap;
    };
    trickleclock clock;
    const platform::ClockOverride useclock(clock);
    httptest::server server;
    ASSERT_TRUE(server.listening());
    const QString site = QStringLiteral("127.0.0.1:") + QString::number(server.port());
    const tcase cases[] = {
        {"script",
         {"[Lab]", "Name=Script Lab", "[Data]", "Site=" + site, "PHP=1", "Hosttracefolder=traces",
          "UserAccountnumber=1234"},
         false},
        {"web service",
         {"[Lab]", "Name=WS Lab", "[Data]", "Site=www.quarendel.com", "PHP=0",
          "WebserviceUpload=" + server.url(QStringLiteral("/ws/soap")), "Hosttracefolder=traces",
          "UserAccountnumber=1234", "[1234]", "Password=" + encrypttohex(QStringLiteral("secret-pw"))},
         true}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(labs).removeRecursively();
        QDir().mkpath(labs);
        QFile::remove(local + QStringLiteral("logs/Quarendeltracerftp.log"));
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("trickle"), c.lab));
        const QString job = writejob(QStringLiteral("T1.oma"), jobbytes("T1"));
        const bool soap = c.soap;
        server.sethandler([&clock, soap, bodybytes](const httptest::request &req) {
            httptest::response r =
                soap ? uploadtest::soapservice()(req) : httptest::response::text(200, "OK");
            r.body = r.body.leftJustified(bodybytes, ' ');
            r.trickle = [&clock](qsizetype) { clock.advance(perbyte); };
            return r;
        });
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(choose(c.lab[1].mid(5), {QStringLiteral("T1.oma")}));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload Failed"
        const qint64 started = clock.msecsSinceStart();
        w->UploadbtnClick();

        EXPECT_LT(clock.msecsSinceStart() - started, 2 * transferdeadline);
        ASSERT_EQ(dialogs.questions().size(), 1);
        const QString message = dialogs.questions()[0].message;
        EXPECT_TRUE(message.startsWith(QStringLiteral("Upload Failed\nT1.oma: Failed")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("not finished within 300 s"))) << message.toStdString();
        EXPECT_FALSE(stamped(job));
        EXPECT_FALSE(uploadlog().filter(QStringLiteral("not finished within 300 s")).isEmpty());
        w.reset();
    }
}

class UploadFtpE2E : public UploadE2E
{
protected:
    void SetUp() override
    {
        UploadE2E::SetUp();
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(writelab(
            QStringLiteral("ftplab"),
            {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + server.site(), "User=lab", "Apassword=secret-pw",
             "Passive=1", "PHP=0", "ForceASCII=1", "Hosttracefolder=traces", "UserAccountnumber=1234"}));
    }
    testsupport::FtpServer server{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
};

TEST_F(UploadFtpE2E, JobArrivesInTheAccountFolderAsAsciiAndIsStamped)
{
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab"), {QStringLiteral("A1.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Upload completed"));
    // The ASCII copy of an ASCII job is the job itself; it went byte for byte (CR LF and the 8-bit
    // character kept, so binary) and was erased afterwards; the job itself is stamped.
    const QByteArray arrived = readbytes(server.path(QStringLiteral("traces/1234/A1.oma")));
    EXPECT_EQ(arrived, jobbytes("A1")) << uploadlog().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("temp/A1.oma")));
    EXPECT_TRUE(stamped(a));

    const QStringList log = uploadlog();
    EXPECT_EQ(log.filter(QStringLiteral("Uploaded:") + root + QStringLiteral("temp/A1.oma")).size(), 1);
    // No password in any log: the upload log, the FTP day log, the page.
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("secret-pw")));
    EXPECT_FALSE(readbytes(TQVLFtp::daylogfilename()).contains("secret-pw"));
    EXPECT_FALSE(w->Ftplogmemo->toPlainText().isEmpty());
}

// A laboratory that wants ASCII gets no job whose ASCII copy cannot be written: that job is not sent,
// keeps its bytes unstamped, and the run says "Upload Failed" with the cause; the others go.
TEST_F(UploadFtpE2E, AJobWhoseAsciiCopyCannotBeWrittenIsNotSent)
{
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"), {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "ForceASCII=1",
                                            "Hosttracefolder=" + lan, "UserAccountnumber=1234"}));
    const QString temp = root + QStringLiteral("temp/");
    platform::setOpenHook([temp](const QString &path, QIODevice::OpenMode mode) {
        // The copy (or its temporary name) in the temporary folder itself; the senders' own
        // folders below it are left alone. Judged by the name's start: another job's temporary
        // name ends in random letters that may hold "B2".
        const QFileInfo info(path);
        return info.path() + QLatin1Char('/') == temp && info.fileName().startsWith(QLatin1String("B2.")) &&
                       (mode & QIODevice::WriteOnly)
                   ? int(platform::ErrorDiskFull)
                   : 0;
    });
    struct unhook {
        ~unhook() { platform::clearOpenFailures(); }
    } unhooked;
    for (const QString &lab : {QStringLiteral("FTP Lab"), QStringLiteral("Lan Lab")}) {
        SCOPED_TRACE(lab.toStdString());
        const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        const QString b = writejob(QStringLiteral("B2.oma"), jobbytes("B2"));
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(choose(lab, {QStringLiteral("A1.oma"), QStringLiteral("B2.oma")}));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload Failed"
        w->UploadbtnClick();

        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0].message,
                  QStringLiteral("Upload Failed\nB2.oma: ASCII copy not written: ") +
                      platform::winErrorText(platform::ErrorDiskFull));
        EXPECT_TRUE(stamped(a));
        EXPECT_EQ(readbytes(b), jobbytes("B2"));
        EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("traces/1234/B2.oma"))));
        EXPECT_FALSE(QFileInfo::exists(lan + QStringLiteral("B2.oma")));
        w.reset();
    }
    EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("traces/1234/A1.oma"))));
    EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("A1.oma")));
}

// The dialog layer's stand-in that looks, when "Upload completed" is shown, whether the job sent is
// stamped already.
class stampwatch : public scripteddialogs
{
public:
    explicit stampwatch(std::function<bool()> stamped) : m_stamped(std::move(stamped)) {}
    int execute(tdialogrequest &request) override
    {
        if (request.message == QLatin1String("Upload completed"))
            stampedwhenshown << m_stamped();
        return scripteddialogs::execute(request);
    }
    QList<bool> stampedwhenshown;

private:
    std::function<bool()> m_stamped;
};

// A program closed while "Upload completed" waits leaves no sent job unstamped, to be sent again:
// by FTP and by a copy into a folder, the stamp is written before the box is shown.
TEST_F(UploadFtpE2E, JobsSentAreStampedBeforeUploadCompletedIsShown)
{
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"), {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN",
                                            "Hosttracefolder=" + lan, "UserAccountnumber=1234"}));
    for (const QString &lab : {QStringLiteral("FTP Lab"), QStringLiteral("Lan Lab")}) {
        SCOPED_TRACE(lab.toStdString());
        const QString name = lab.left(3) + QStringLiteral(".oma");
        const QString job = writejob(name, jobbytes(name.toLatin1()));
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(choose(lab, {name}));
        stampwatch dialogs([this, job] { return stamped(job); });
        dialogs.answer(mrok); // "Upload completed"
        w->UploadbtnClick();
        EXPECT_EQ(dialogs.stampedwhenshown, QList<bool>{true});
        EXPECT_TRUE(stamped(job));
        w.reset();
    }
    EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("traces/1234/FTP.oma"))));
    EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("Lan.oma")));
}

TEST_F(UploadFtpE2E, AFileRefusedByTheServerIsNeitherLoggedAsSentNorStamped)
{
    // The same name already on the server: the upload under a temporary name refuses to replace it.
    QDir().mkpath(server.path(QStringLiteral("traces/1234")));
    QFile existing(server.path(QStringLiteral("traces/1234/B2.oma")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    const QString b = writejob(QStringLiteral("B2.oma"), jobbytes("B2"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(
        choose(QStringLiteral("FTP Lab"), {QStringLiteral("A1.oma"), QStringLiteral("B2.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload Failed", never "Upload completed" before it
    w->UploadbtnClick();

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.questions()[0].message,
              QStringLiteral("Upload Failed\nB2.oma: File already exists B2.oma"));
    EXPECT_TRUE(stamped(a));
    EXPECT_FALSE(stamped(b));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("traces/1234/B2.oma"))), "old");
    const QStringList log = uploadlog();
    EXPECT_EQ(log.filter(QStringLiteral("Uploaded:")).size(), 1);
    EXPECT_TRUE(log.filter(QStringLiteral("Uploaded:")).first().endsWith(QStringLiteral("A1.oma")));
}

// An FTP laboratory on a server whose one user "lab" behaves as the test makes it.
class UploadFtpLabE2E : public UploadE2E
{
protected:
    // What the server keeps of each upload and the pause before each piece is stored (-1: all, none).
    UploadFtpLabE2E(int keptbytes, double storepause)
        : server{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"),
                                       QStringLiteral("elradfmw"), QString(), -1, keptbytes, storepause)}}
    {
    }
    void SetUp() override
    {
        UploadE2E::SetUp();
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(
            writelab(QStringLiteral("ftplab"), {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + server.site(),
                                                "User=lab", "Apassword=secret-pw", "Passive=1", "PHP=0",
                                                "Hosttracefolder=traces", "UserAccountnumber=1234"}));
    }
    testsupport::FtpServer server;
};

// The server keeps 3000 bytes of each upload and still answers 226, as when the data connection
// was cut.
class UploadFtpCutE2E : public UploadFtpLabE2E
{
protected:
    UploadFtpCutE2E() : UploadFtpLabE2E(3000, -1) {}
};

TEST_F(UploadFtpCutE2E, ATransferTheServerCutShortIsNeitherCountedNorStamped)
{
    QByteArray big = jobbytes("BIG");
    big += "_PAD=" + QByteArray(10000, 'p') + "\r\n";
    const QString job = writejob(QStringLiteral("BIG.oma"), big);
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab"), {QStringLiteral("BIG.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload Failed"
    w->UploadbtnClick();

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Upload Failed\n")))
        << dialogs.questions()[0].message.toStdString();
    EXPECT_FALSE(stamped(job));
    EXPECT_TRUE(uploadlog().filter(QStringLiteral("Uploaded:")).isEmpty());
    // The job's name never appears on the server with a part of the job.
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("traces/1234/BIG.oma"))));
}

// The server stores each piece of an upload slowly, so it answers for a finished transfer seconds
// after the last byte left the program.
class UploadFtpSlowE2E : public UploadFtpLabE2E
{
protected:
    UploadFtpSlowE2E() : UploadFtpLabE2E(-1, 0.1) {}
};

TEST_F(UploadFtpSlowE2E, TheWindowAnswersAndShowsTheProgressWhileTheServerTakesItsTime)
{
    QByteArray big = jobbytes("BIG");
    big += "_PAD=" + QByteArray(2 * 1024 * 1024, 'p') + "\r\n";
    const QByteArray small = jobbytes("SMALL");
    // SMALL is the newer job: it goes first, BIG after it.
    for (const auto &[name, age] :
         {std::pair{QStringLiteral("BIG.oma"), 120}, std::pair{QStringLiteral("SMALL.oma"), 60}}) {
        QFile file(writejob(name, name.startsWith(QLatin1String("BIG")) ? big : small));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
    }
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(
        choose(QStringLiteral("FTP Lab"), {QStringLiteral("BIG.oma"), QStringLiteral("SMALL.oma")}));
    // The program's pump.
    settransferpump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });

    // A timer of the window's event loop, and what the progress bar shows when it fires: per job (as
    // the status line names it) the bar's value in hundredths of its range; -1 for a busy bar. A
    // window that answers lets the timer fire all through each transfer, also while the server still
    // stores what it was sent; a window that stood still would see a value or two of a job at most.
    QMap<QString, QList<int>> seen;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (w->Uploadpb->isHidden())
            return;
        const QString status = w->Statuslbl->text();
        if (!status.startsWith(QLatin1String("Upload ")))
            return;
        const int maximum = w->Uploadpb->maximum();
        seen[status] << (maximum > 0 ? int(qint64(w->Uploadpb->value()) * 100 / maximum) : -1);
    });
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    QElapsedTimer took;
    took.start();
    beat.start(10);
    w->UploadbtnClick();
    beat.stop();

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Upload completed"));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("traces/1234/BIG.oma"))), big);
    EXPECT_EQ(readbytes(server.path(QStringLiteral("traces/1234/SMALL.oma"))), small);
    EXPECT_GT(took.elapsed(), 1000) << "the server was not slow";
    // BIG's bar starts empty, although SMALL before it filled it, goes through the values between as
    // the server takes the job, and ends full.
    const QList<int> &values = seen[QStringLiteral("Upload BIG")];
    QStringList text;
    for (const int value : values)
        text << QString::number(value);
    SCOPED_TRACE("BIG: " + text.join(QLatin1Char(' ')).toStdString());
    ASSERT_FALSE(values.isEmpty());
    EXPECT_LT(values.first(), 100);
    EXPECT_GE(std::count_if(values.begin(), values.end(), [](int v) { return v > 0 && v < 100; }), 3);
    EXPECT_EQ(values.last(), 100);
    // The last piece left the program seconds before the server said it had the job.
    EXPECT_GE(std::count(values.begin(), values.end(), 100), 3)
        << "the window stood still while the server stored the job";
    EXPECT_TRUE(w->Uploadpb->isHidden());
}

TEST_F(UploadFtpE2E, RefusedLoginSendsNothingAndWarns)
{
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("ftplab"), {"[Lab]", "Name=FTP Lab", "[Data]", "Site=" + server.site(),
                                            "User=lab", "Apassword=wrong-pw", "Passive=1", "PHP=0",
                                            "Hosttracefolder=traces", "UserAccountnumber=1234"}));
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab"), {QStringLiteral("A1.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload Failed"
    w->UploadbtnClick();

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Upload Failed\n")))
        << dialogs.questions()[0].message.toStdString();
    EXPECT_TRUE(dialogs.questions()[0].message.contains(QStringLiteral("Connection error:530")));
    EXPECT_FALSE(stamped(a));
    const QStringList log = uploadlog();
    EXPECT_EQ(log.filter(QStringLiteral("Not connected:")).size(), 1);
    EXPECT_TRUE(log.filter(QStringLiteral("Uploaded:")).isEmpty());
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("wrong-pw")));
}

TEST_F(UploadFtpE2E, RequestedUploadOfAnAbsentJobSendsNothing)
{
    writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab"), {QStringLiteral("A1.oma")}));
    w->Uploadrefs = QStringLiteral("ZZ9;YY8");
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    dialogs.answer(mrok);
    w->Uploadrequestedtraces();
    // The references that fit no job are named, then nothing is sent.
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("No job is named ZZ9, YY8: not uploaded"));
    EXPECT_EQ(dialogs.questions()[1].message, QStringLiteral("No traces are selected"));
    EXPECT_EQ(w->exitstatus(), 1);
    EXPECT_EQ(server.count(QStringLiteral("LOGIN")), 0);
    EXPECT_TRUE(w->findtracerow(QStringLiteral("A1.oma"))->isSelected() == false);
}

TEST_F(UploadFtpE2E, HundredJobsShowProgressAndKeepTheLogsShort)
{
    QStringList names;
    for (int i = 1; i <= 100; ++i) {
        const QString job = QStringLiteral("J%1").arg(i, 3, 10, QLatin1Char('0'));
        writejob(job + QStringLiteral(".oma"), jobbytes(job.toLatin1()));
        names << job;
    }
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab"), {}));
    w->Uploadrefs = names.join(QLatin1Char(';'));

    // What the window shows while the transfer pumps events, and how much log the client holds.
    QStringList shown;
    qsizetype mostpending = 0;
    // The upload log as it stands when each job's turn comes.
    QList<qsizetype> loggedbefore;
    settransferpump([&] {
        const QString text = w->Statuslbl->text();
        if (shown.isEmpty() || shown.last() != text) {
            shown << text;
            if (text.startsWith(QLatin1String("Upload J")))
                loggedbefore << uploadlog().filter(QStringLiteral("Uploaded:")).size();
        }
        mostpending = qMax(mostpending, w->qvlftp1->loglist.size());
    });
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->Uploadrequestedtraces();

    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("Upload completed"));
    for (const QString &job : std::as_const(names)) {
        SCOPED_TRACE(job.toStdString());
        EXPECT_TRUE(
            QFileInfo::exists(server.path(QStringLiteral("traces/1234/") + job + QStringLiteral(".oma"))));
    }
    // Progress: the status line names each job in turn (in list order, once each).
    QStringList progress = shown.filter(QRegularExpression(QStringLiteral("^Upload J\\d{3}$")));
    EXPECT_EQ(progress.size(), 100);
    progress.sort();
    progress.removeDuplicates();
    EXPECT_EQ(progress.size(), 100);
    // Flat: the client's log goes to disk after every file instead of piling up.
    EXPECT_LT(mostpending, 40);
    EXPECT_TRUE(w->qvlftp1->loglist.isEmpty());
    EXPECT_EQ(uploadlog().filter(QStringLiteral("Uploaded:")).size(), 100);
    // Each job's lines were written when it was done, not at the end of the run.
    ASSERT_EQ(loggedbefore.size(), 100);
    for (qsizetype i = 0; i < loggedbefore.size(); ++i)
        EXPECT_EQ(loggedbefore.at(i), i) << i;
    EXPECT_TRUE(
        QDir(root + QStringLiteral("temp")).entryList({QStringLiteral("*.oma")}, QDir::Files).isEmpty());
}

// Without an account number at the laboratory the upload asks for it, as the ordering site does;
// without an answer the user is told what is missing and nothing goes.
TEST_F(UploadE2E, AnUploadWithoutAnAccountAsksForItOrSaysWhatIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(writelab(
        QStringLiteral("lanlab"), {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan}));
    const QString a = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    for (QPushButton *button : {w->Uploadbtn, w->Uploadbtn2}) {
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
        scripteddialogs dialogs;
        dialogs.answer(mrcancel); // the account asked
        dialogs.answer(mrok);     // what is missing
        button->click();
        ASSERT_EQ(dialogs.questions().size(), 2);
        EXPECT_EQ(dialogs.questions()[0].title, QStringLiteral("Missing Lab Account number for Lan Lab"));
        EXPECT_EQ(dialogs.questions()[1].message,
                  QStringLiteral("Your account number at Lan Lab is missing: nothing was uploaded"));
        EXPECT_FALSE(QFileInfo::exists(lan + QStringLiteral("A1.oma")));
        EXPECT_FALSE(stamped(a));
    }
    // An answer is kept for the laboratory and the job goes under it.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok, QStringLiteral("4711"));
    dialogs.answer(mrok); // "Upload completed"
    w->UploadbtnClick();
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.questions()[1].message, QStringLiteral("Upload completed"));
    EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("A1.oma")));
    EXPECT_EQ(platform::IniFile(labs + QStringLiteral("lanlabupload.ini"))
                  .readString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"), QString()),
              QStringLiteral("4711"));
}

// An FTP laboratory with an ordering site, beside a copy laboratory with another site.
class UploadOrderE2E : public UploadFtpE2E
{
protected:
    void SetUp() override
    {
        UploadFtpE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            writelab(QStringLiteral("orderlab"),
                     {"[Lab]", "Name=Order Lab", "[Data]", "Site=" + server.site(), "User=lab",
                      "Apassword=secret-pw", "Passive=1", "PHP=0", "Hosttracefolder=traces",
                      "UserAccountnumber=1234", "Website=https://order.example.test/shop", "[1234]",
                      "password=" + encrypttohex(QStringLiteral("pw1234"))}));
        ASSERT_NO_FATAL_FAILURE(
            writelab(QStringLiteral("weblab"),
                     {"[Lab]", "Name=Web Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                      "UserAccountnumber=77", "Website=https://web.example.test/order", "[77]",
                      "password=" + encrypttohex(QStringLiteral("wpw"))}));
    }
    void picklab(QComboBox *combo, const QString &lab)
    {
        combo->setCurrentIndex(combo->findText(lab));
        ASSERT_GE(combo->currentIndex(), 0) << lab.toStdString();
    }
};

// "View Web Site" on the Traces page and on the Measurements page opens the ordering site of that
// page's laboratory; "Upload to New Order" carries the reference of a job that went out, and the
// reference goes only to the laboratory the job went to.
TEST_F(UploadOrderE2E, ViewWebSiteOpensItsPagesLaboratoryAndTheReferenceGoesWhereTheJobWent)
{
    writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    writejob(QStringLiteral("B2.oma"), jobbytes("B2"));
    // Newest, so listed and highlighted first: a job without a reference, which is refused.
    QFile older(traces + QStringLiteral("B2.oma"));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        older.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    older.close();
    writejob(QStringLiteral("_261214095959.oma"), jobbytes("X"));
    ASSERT_NO_FATAL_FAILURE(startprogram());
    recordedopener opener;
    const QString ordersite = QStringLiteral("https://order.example.test/shop?user=1234&password=pw1234");
    const QString website = QStringLiteral("https://web.example.test/order?user=77&password=wpw");

    ASSERT_NO_FATAL_FAILURE(picklab(w->Labcb, QStringLiteral("Order Lab")));
    ASSERT_NO_FATAL_FAILURE(picklab(w->Measurementlabcb, QStringLiteral("Web Lab")));
    ASSERT_FALSE(w->TraceWebbtn->isHidden());
    ASSERT_FALSE(w->MeasurementWebbtn->isHidden());
    EXPECT_EQ(w->TraceWebbtn->parentWidget(), w->Filestab);
    EXPECT_TRUE(w->Measurementstab->isAncestorOf(w->MeasurementWebbtn));
    // While an upload hides the upload buttons, the button beside them stays where it was.
    const QRect place = w->TraceWebbtn->geometry();
    w->Uploadbtn->setVisible(false);
    w->Uploadbtn2->setVisible(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->TraceWebbtn->geometry(), place);
    w->Uploadbtn->setVisible(true);
    w->Uploadbtn2->setVisible(true);
    w->TraceWebbtn->click();
    w->MeasurementWebbtn->click();
    EXPECT_EQ(opener.opened, (QStringList{ordersite, website}));

    // "Upload to New Order" with the refused job highlighted first.
    ASSERT_NO_FATAL_FAILURE(
        choose(QStringLiteral("Order Lab"), {QStringLiteral("_261214095959.oma"), QStringLiteral("A1.oma")}));
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "No Reference"
        dialogs.answer(mrok); // "Upload completed"
        w->Uploadbtn2->click();
        ASSERT_EQ(dialogs.questions().size(), 2);
        EXPECT_EQ(dialogs.questions()[0].message, QStringLiteral("No Reference"));
    }
    EXPECT_EQ(opener.opened.last(), ordersite + QStringLiteral("&Refer=A1&TraceID=A1&OT=2&NoValid=1"));

    // A job sent by "Upload Highlighted", then another laboratory chosen: its site gets no reference;
    // the laboratory the job went to still does, once.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Order Lab"), {QStringLiteral("B2.oma")}));
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload completed"
        w->Uploadbtn->click();
    }
    EXPECT_EQ(w->TraceSpecified, QStringLiteral("B2"));
    ASSERT_NO_FATAL_FAILURE(picklab(w->Measurementlabcb, QStringLiteral("Web Lab")));
    w->MeasurementWebbtn->click();
    EXPECT_EQ(opener.opened.last(), website);
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Order Lab"), {QStringLiteral("B2.oma")}));
    {
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload Failed": B2 is on the server already
        w->Uploadbtn->click();
    }
    EXPECT_TRUE(w->TraceSpecified.isEmpty()) << "a job that did not go out carries nothing";

    // Local-only mode hides the buttons with the upload buttons.
    w.reset();
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("LOCAL")}));
    EXPECT_TRUE(w->TraceWebbtn->isHidden());
    EXPECT_TRUE(w->MeasurementWebbtn->isHidden());
}

// The web window ("Run Web", INTERNAL): the reference of the job sent goes with the laboratory it
// was sent to, never with another laboratory picked in the window's combo.
TEST_F(UploadOrderE2E, TheWebWindowCarriesTheReferenceOnlyToTheLaboratoryItWasSentTo)
{
    writejob(QStringLiteral("R&1 x.oma"), jobbytes("R1"));
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("INTERNAL")}));
    QStringList visited;
    class recordingbrowser : public twebbrowser
    {
    public:
        recordingbrowser(QWidget *parent, QStringList &log) : m_widget(new QLabel(parent)), m_log(log) {}
        QWidget *widget() override { return m_widget; }
        void navigate(const QString &address) override { m_log << address; }

    private:
        QLabel *m_widget;
        QStringList &m_log;
    };
    setwebbrowserfactory(
        [&visited](QWidget *parent) { return std::make_unique<recordingbrowser>(parent, visited); });
    // The window is driven as the user would once it is on screen.
    bool driven = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *web = dynamic_cast<TWebfm *>(QApplication::activeModalWidget());
        if (!web || driven)
            return;
        poll.stop();
        // The window goes to the site of the laboratory the job went to on its own.
        QDeadlineTimer deadline(10000);
        while (visited.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        web->Weblabcb->setCurrentIndex(web->Weblabcb->findText(QStringLiteral("Web Lab")));
        web->Webgobtn->click();
        web->Weblabcb->setCurrentIndex(web->Weblabcb->findText(QStringLiteral("Order Lab")));
        web->Webgobtn->click();
        driven = true;
        web->close();
    });
    poll.start();
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Order Lab"), {QStringLiteral("R&1 x.oma")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload completed"
    w->UploadWebbtnClick();
    setwebbrowserfactory({});
    ASSERT_TRUE(driven);
    const QString reference = QStringLiteral("&Refer=R%261%20x&TraceID=R%261%20x&OT=2");
    EXPECT_EQ(visited,
              (QStringList{
                  QStringLiteral("https://order.example.test/shop?User=1234&Password=pw1234") + reference,
                  QStringLiteral("https://web.example.test/order?User=77&Password=wpw"),
                  QStringLiteral("https://order.example.test/shop?User=1234&Password=pw1234") + reference}));
}

// The desktop's opener that fails (it ends with an error, as xdg-open does without a browser, or
// there is none): the user is told the address could not be opened, and the opener's own output,
// which holds the whole address with the password, reaches neither the program's standard error nor
// its logs.
TEST_F(UploadOrderE2E, AnOpenerThatFailsIsReportedAndItsOutputGoesNowhere)
{
    const QString bin = root + QStringLiteral("bin");
    QDir().mkpath(bin);
    {
        QFile script(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\necho \"opening $1\"\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
            "echo \"$1\" > \"" +
            QFile::encodeName(root) + "called.txt\"\nexit 3\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // The program's own road to the desktop's opener, which finds these first.
    platform::setDesktopOpener({});
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Order Lab"), {}));

    // The program's standard error, kept in a file while the opener runs.
    QFile errors(root + QStringLiteral("stderr.txt"));
    ASSERT_TRUE(errors.open(QIODevice::ReadWrite));
    fflush(stderr);
    const int kept = ::dup(2);
    ASSERT_GE(kept, 0);
    ::dup2(errors.handle(), 2);
    QStringList messages;
    for (const QByteArray &searched : {QFile::encodeName(bin) + ':' + path, QFile::encodeName(bin)}) {
        // The failing opener first on the path; then no opener at all.
        qputenv("PATH", searched);
        if (searched == QFile::encodeName(bin))
            QFile::remove(bin + QStringLiteral("/xdg-open"));
        scripteddialogs dialogs;
        dialogs.answer(mrok);
        w->TraceWebbtn->click();
        QDeadlineTimer deadline(20000);
        while (dialogs.questions().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (const tdialogrequest &question : dialogs.questions())
            messages << question.message;
    }
    qputenv("PATH", path);
    fflush(stderr);
    ::dup2(kept, 2);
    ::close(kept);
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("called.txt"))) << "the failing opener ran";
    const QString shown = QStringLiteral("The address could not be opened: https://order.example.test/shop");
    EXPECT_EQ(messages, (QStringList{shown, shown}));
    errors.seek(0);
    const QByteArray written = errors.readAll();
    // What is written and logged names the run's folders, whose path may hold any letters.
    EXPECT_FALSE(testsupport::withoutfolders(QString::fromLocal8Bit(written)).contains(QLatin1String("pw1234")))
        << written.toStdString();
    EXPECT_FALSE(testsupport::withoutfolders(w->Logmemo->toPlainText()).contains(QLatin1String("pw1234")));
    EXPECT_FALSE(testsupport::withoutfolders(uploadlog().join(QLatin1Char('\n'))).contains(QLatin1String("pw1234")));
}

// ---- The rules every upload keeps --------------------------------------------------------------------
// Over every route (a LAN folder, FTP, the laboratory script, the web service), every kind (a job, its
// .nidek twin, a measurement, the logs) and every road that starts it ("Upload Highlighted", "Upload to
// New Order", the single-job caller's UPLOADREFS=, the Measurements page's "Upload Highlighted", "Send
// Log"), with two laboratories and the pages switched from one to the other between the steps:
// - a file goes only to its own kind's place at the laboratory it is sent to, under that laboratory's
//   account, and nothing lands in the program's working folder;
// - what went out went once, is logged once and stamped; a refused job sends nothing, its twin
//   included (no twin is even made);
// - with a laboratory that wants the size correction, nothing of the job is at the laboratory while
//   the correction is asked, and what arrives carries one _CORRECT record, the one applied.

enum class troute { lan, ftp, script, ws };
enum class tkind { job, twin, measurement, control, log };
enum class troad { highlighted, neworder, single, measurements, labchosen, sendlog, controlaftertrace };

const char *routename(troute r)
{
    switch (r) {
    case troute::lan:
        return "LAN";
    case troute::ftp:
        return "FTP";
    case troute::script:
        return "script";
    case troute::ws:
        return "web service";
    }
    return "?";
}

const char *roadname(troad r)
{
    switch (r) {
    case troad::highlighted:
        return "Upload Highlighted";
    case troad::neworder:
        return "Upload to New Order";
    case troad::single:
        return "UPLOADREFS=";
    case troad::measurements:
        return "Measurements page's Upload Highlighted";
    case troad::labchosen:
        return "the laboratory chosen (daily control shapes)";
    case troad::sendlog:
        return "Send Log";
    case troad::controlaftertrace:
        return "the first trace of the day (daily control shapes)";
    }
    return "?";
}

// Every box answered OK, its text kept.
class answerall : public dialogprovider
{
public:
    QStringList messages;
    int execute(tdialogrequest &request) override
    {
        messages << request.title + QLatin1Char('|') + request.message;
        return mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }

private:
    dialogprovideroverride m_install{this};
};

// One file as it arrived at a laboratory: where (its route's own words) and its bytes.
struct tarrival {
    QString place;
    QByteArray bytes;
    bool operator==(const tarrival &) const = default;
    bool operator<(const tarrival &other) const
    {
        return place != other.place ? place < other.place : bytes < other.bytes;
    }
};

[[maybe_unused]] void PrintTo(const tarrival &a, std::ostream *os)
{
    *os << a.place.toStdString() << " (" << a.bytes.size() << " bytes):\n" << a.bytes.toStdString();
}

QList<tarrival> sorted(QList<tarrival> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

class translatedmessages;

class UploadRules : public UploadE2E
{
protected:
    void SetUp() override
    {
        UploadE2E::SetUp();
        ASSERT_TRUE(ftp.started()) << ftp.error().toStdString();
        ASSERT_TRUE(script.listening());
        ASSERT_TRUE(service.listening());
        // The outside converter of .nidek twins: it writes its input path plus ".NDK".
        const QString converter = root + QStringLiteral("program/OMA2NDK.exe");
        QFile file(converter);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf 'NIDEK:' > \"$1.NDK\"\ncat \"$1\" >> \"$1.NDK\"\n");
        file.close();
        QFile::setPermissions(converter, QFile::permissions(converter) | QFileDevice::ExeOwner);
    }

    // The job A1 and its measurement, then the program started on laboratory B showing its text `english`
    // as `shown`: from the language file `language` writes (inrecord false), or as the message record's
    // field `record` holds it.
    void startwithtext(bool inrecord, const QString &english, const QString &shown, QString userconstdefn::*record,
                       std::optional<translatedmessages> &language);

    // A fresh start: no laboratory files, jobs, measurements, logs or arrivals of an earlier case.
    void clean()
    {
        w.reset();
        for (const QString &folder :
             {labs, traces, lan, local + QStringLiteral("Measurements/"), local + QStringLiteral("logs/"),
              local + QLatin1String(controlfoldername), ftp.path(QString())}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        for (const QString &folder : {QStringLiteral("traces"), QStringLiteral("measurements")})
            QDir().mkpath(lan + folder);
        script.clearrequests();
        service.clearrequests();
    }

    // The [Data] lines of a laboratory's route; on a LAN route its folders are the LAN folder's
    // "<lanprefix>traces" and "<lanprefix>measurements".
    QStringList routelines(troute route, const QString &lanprefix = QString()) const
    {
        switch (route) {
        case troute::lan:
            return {"Site=LAN", "Hosttracefolder=" + lan + lanprefix + "traces",
                    "HostMeasurementfolder2=" + encrypttohex(lan + lanprefix + "measurements")};
        case troute::ftp:
            return {"Site=" + ftp.site(),
                    "User=lab",
                    "Apassword=secret-pw",
                    "Passive=1",
                    "PHP=0",
                    "Hosttracefolder=traces",
                    "HostMeasurementfolder2=" + encrypttohex("measurements")};
        case troute::script:
            return {"Site=127.0.0.1:" + QString::number(script.port()), "PHP=1", "Hosttracefolder=traces",
                    "HostMeasurementfolder2=" + encrypttohex("measurements")};
        case troute::ws:
            return {"Site=www.quarendel.com", "PHP=0", "WebserviceUpload=" + service.url("/ws/soap"),
                    "Hosttracefolder=traces", "HostMeasurementfolder2=" + encrypttohex("measurements")};
        }
        return {};
    }

    // Laboratory A takes the route under test (account 1234); laboratory B is an FTP laboratory
    // on the same server with its own account (ANX) and ordering site.
    void writelabs(troute route, bool nidek, bool correction, bool control = false)
    {
        QStringList a{"[Lab]",          "Name=Lab A",
                      "[Data]",         "UserAccountnumber=1234",
                      "Measurements=1", "Website=https://a.example.test/shop"};
        a << routelines(route);
        if (nidek)
            a << "Nidek=1";
        if (correction)
            a << "ApplyCorrection=1"
              << "[Correction]"
              << "Fullrim=0.20";
        a << "[1234]"
          << "Password=" + encrypttohex("pwa");
        if (control)
            a << "[Control]"
              << "Shape=1";
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), a));
        ASSERT_NO_FATAL_FAILURE(
            writelab(QStringLiteral("labb"),
                     {"[Lab]", "Name=Lab B", "[Data]", "Site=" + ftp.site(), "User=lab",
                      "Apassword=secret-pw", "Passive=1", "PHP=0", "Hosttracefolder=traces",
                      "HostMeasurementfolder2=" + encrypttohex("measurements"), "UserAccountnumber=ANX",
                      "Measurements=1", "Website=https://b.example.test/shop", "[ANX]",
                      "Password=" + encrypttohex("pwb")}));
    }

    // Everything that arrived at any laboratory since clean().
    QList<tarrival> arrivals() const
    {
        QList<tarrival> found;
        for (const QString &base : {lan, ftp.path(QString())}) {
            QDirIterator it(base, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                found.append({(base == lan ? QStringLiteral("lan:") : QStringLiteral("ftp:")) +
                                  QDir(base).relativeFilePath(path),
                              readbytes(path)});
            }
        }
        for (const httptest::request &req : script.requests()) {
            QByteArray customer;
            QByteArray name;
            QByteArray data;
            for (const httptest::formpart &part : httptest::parseform(req)) {
                if (part.name == "customer")
                    customer = part.data;
                if (part.name == "file") {
                    name = part.filename;
                    data = part.data;
                }
            }
            found.append({QStringLiteral("post:") + QString::fromLatin1(customer + '/' + name), data});
        }
        for (const httptest::request &req : service.requests()) {
            const uploadtest::soapcall call = uploadtest::readsoapcall(req.body);
            if (call.operation != QLatin1String("doUploadtracefile"))
                continue;
            const QByteArray data = QByteArray::fromBase64(
                uploadtest::requestvalue(call, QStringLiteral("Tracedata")).toLatin1());
            found.append({QStringLiteral("ws:") + uploadtest::requestvalue(call, QStringLiteral("User")) +
                              QLatin1Char('/') + uploadtest::requestvalue(call, QStringLiteral("Job")) +
                              (data.startsWith("NIDEK:") ? QStringLiteral(".nidek") : QStringLiteral(".oma")),
                          data});
        }
        return found;
    }
    QStringList places() const
    {
        QStringList list;
        for (const tarrival &a : arrivals())
            list << a.place;
        list.sort();
        return list;
    }

    // Where a file of laboratory A arrives by the route, for a kind's place ("traces" or
    // "measurements"); another laboratory's with its account and LAN folders' prefix.
    static QString placeof(troute route, const QString &kindplace, const QString &name,
                           const QString &account = QStringLiteral("1234"), const QString &lanprefix = {})
    {
        switch (route) {
        case troute::lan:
            return QStringLiteral("lan:") + lanprefix + kindplace + QLatin1Char('/') + name;
        case troute::ftp:
            return QStringLiteral("ftp:") + kindplace + QLatin1Char('/') + account + QLatin1Char('/') + name;
        case troute::script:
            return QStringLiteral("post:") + kindplace + QLatin1Char('\\') + account + QLatin1Char('/') +
                   name;
        case troute::ws:
            return QStringLiteral("ws:") + account + QLatin1Char('/') + name;
        }
        return {};
    }

    void pick(QComboBox *combo, const QString &lab)
    {
        const int index = combo->findText(lab);
        ASSERT_GE(index, 0) << lab.toStdString();
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }

    // The pages switched between the laboratories as a user does: both on B, the Traces page on A,
    // the Measurements page on A when a measurement is sent (else left on B), then "View Web Site"
    // on the Measurements page.
    void switchpages(bool measurement)
    {
        ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab B")));
        ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab B")));
        ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
        if (measurement) {
            ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab A")));
        }
        w->MeasurementWebbtn->click();
    }

    void runroad(troad road, const QStringList &files, const QString &lab = QStringLiteral("Lab A"))
    {
        switch (road) {
        case troad::highlighted:
        case troad::neworder:
            ASSERT_NO_FATAL_FAILURE(choose(lab, files));
            (road == troad::highlighted ? w->Uploadbtn : w->Uploadbtn2)->click();
            break;
        case troad::single: {
            QStringList refs;
            for (const QString &file : files)
                refs << QFileInfo(file).completeBaseName();
            w->RefreshbtnClick();
            w->Uploadrefs = refs.join(QLatin1Char(';'));
            w->Uploadrequestedtraces();
            w->Uploadrefs.clear();
            break;
        }
        case troad::measurements: {
            TMeasurementspage &p = *w->Measurementspage;
            p.ShowCapturedMeasurements();
            p.MeasurementsCapturedlv->clearSelection();
            for (int i = 0; i < p.MeasurementsCapturedlv->topLevelItemCount(); ++i) {
                QTreeWidgetItem *row = p.MeasurementsCapturedlv->topLevelItem(i);
                row->setSelected(files.contains(row->text(0)));
            }
            ASSERT_EQ(p.MeasurementsCapturedlv->selectedItems().size(), files.size());
            p.DoUploadmeasurementsbtnClick();
            break;
        }
        case troad::labchosen:
            ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, lab));
            break;
        case troad::sendlog:
            w->Sendftplogbtn->click();
            break;
        case troad::controlaftertrace:
            w->controlshapeaftertrace();
            break;
        }
    }

    // The sending lines of the upload log that name a path.
    int loggedsends(const QStringList &log, const QString &path) const
    {
        const QRegularExpression sent(QStringLiteral("(Copying:|Uploaded:|PHP upload |WS upload )") +
                                      QRegularExpression::escape(path) + QLatin1Char('$'));
        return int(log.filter(sent).size());
    }

    testsupport::FtpServer ftp{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"))}};
    httptest::server script{[](const httptest::request &) { return httptest::response::text(200, "OK"); }};
    httptest::server service{uploadtest::soapservice()};
};

TEST_F(UploadRules, EachFileGoesOnceToItsOwnKindsPlaceAtTheLaboratoryItIsSentTo)
{
    struct tcase {
        tkind kind;
        troad road;
    };
    const QList<tcase> roads{
        {tkind::job, troad::highlighted},
        {tkind::job, troad::neworder},
        {tkind::job, troad::single},
        {tkind::twin, troad::highlighted},
        {tkind::twin, troad::neworder},
        {tkind::twin, troad::single},
        {tkind::measurement, troad::measurements},
        {tkind::control, troad::labchosen},
        {tkind::log, troad::sendlog},
    };
    const QString refused = QStringLiteral("_261214044439.oma");
    // The run works in an empty folder of its own: the test programs' shared folder changes as the
    // other programs run beside this one.
    const QString working = root + QStringLiteral("working/");
    ASSERT_TRUE(QDir().mkpath(working));
    const QString keptcurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));
    const auto restore = qScopeGuard([&keptcurrent] { QDir::setCurrent(keptcurrent); });
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (troute route : {troute::lan, troute::ftp, troute::script, troute::ws}) {
        for (const tcase &c : roads) {
            SCOPED_TRACE(std::string(routename(route)) + " / " + roadname(c.road) + " / kind " +
                         std::to_string(int(c.kind)));
            clean();
            // Laboratory A wants a size correction where what is sent is no job: a measurement, a
            // control shape and the logs go as they are.
            const bool notajob = c.kind != tkind::job && c.kind != tkind::twin;
            ASSERT_NO_FATAL_FAILURE(
                writelabs(route, c.kind == tkind::twin, notajob, c.kind == tkind::control));
            // A control shape of today, sent when laboratory A is read for the day.
            const QString controlfolder = local + QLatin1String(controlfoldername) + QLatin1Char('/');
            QDir().mkpath(controlfolder);
            QFile control(controlfolder + QStringLiteral("C1.oma"));
            ASSERT_TRUE(control.open(QIODevice::WriteOnly));
            control.write(jobbytes("C1"));
            control.close();
            const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
            writejob(refused, jobbytes("X"));
            const QString measurement = local + QStringLiteral("Measurements/A1.oma");
            {
                QFile file(measurement);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("JOB=A1\r\nPANTO=8\r\nZTILT=5\r\nBVD=12.00;12.00\r\nIPD=32.00;31.50\r\n"
                           "NPD=30.50;30.00\r\nSEGHT=;\r\nOCHT=;\r\nERCD=;\r\nInset=1.50;1.50\r\n"
                           "INITIALS=AB\r\n");
            }
            const QString logfile = local + QStringLiteral("logs/Quarendeltracerftp.log");
            {
                QFile file(logfile);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("01/03/2024 10:00:00 Uploaded:earlier.oma\r\n");
            }
            recordedopener opener;
            answerall boxes;
            ASSERT_NO_FATAL_FAILURE(startprogram());
            ASSERT_NO_FATAL_FAILURE(switchpages(c.kind == tkind::measurement));
            const QStringList logbefore = uploadlog();
            const QByteArray uploadlogsent = readbytes(logfile);
            const QByteArray measurementsent = readbytes(measurement);
            const QStringList files = c.kind == tkind::twin ? QStringList{refused, QStringLiteral("A1.oma")}
                                                            : QStringList{QStringLiteral("A1.oma")};
            ASSERT_NO_FATAL_FAILURE(runroad(c.road, files));
            const QStringList log = uploadlog().mid(logbefore.size());

            // Where each file arrived and what: the file as the program holds it when it goes. A job
            // whose trace is already ASCII goes unchanged into its .nidek twin's converter, which
            // writes "NIDEK:" and its input.
            QList<tarrival> expected;
            switch (c.kind) {
            case tkind::job:
                expected << tarrival{placeof(route, QStringLiteral("traces"), QStringLiteral("A1.oma")),
                                     jobbytes("A1")};
                break;
            case tkind::twin:
                expected << tarrival{placeof(route, QStringLiteral("traces"), QStringLiteral("A1.oma")),
                                     jobbytes("A1")};
                // The web service files what it gets by job name: it is sent no twin.
                if (route != troute::ws)
                    expected << tarrival{placeof(route, QStringLiteral("traces"), QStringLiteral("A1.nidek")),
                                         "NIDEK:" + jobbytes("A1")};
                break;
            case tkind::measurement:
                // The web service files whatever it is given as a job: a measurement never goes there.
                if (route != troute::ws)
                    expected << tarrival{
                        placeof(route, QStringLiteral("measurements"), QStringLiteral("A1.oma")), measurementsent};
                break;
            case tkind::control:
                // Control shapes go by the laboratory script alone, into the control folder.
                if (route == troute::script)
                    expected << tarrival{QStringLiteral("post:traces\\control_files\\1234/C1.oma"),
                                         jobbytes("C1")};
                break;
            case tkind::log:
                // The logs go by FTP, to the laboratory chosen on the Traces page, under its account:
                // the upload log as it stood, and the session log as the program wrote it to send.
                if (route == troute::ftp)
                    expected << tarrival{QStringLiteral("ftp:traces/1234/Quarendelserial.log"),
                                         readbytes(local + QStringLiteral("logs/Quarendelserial.log"))}
                             << tarrival{QStringLiteral("ftp:traces/1234/Quarendeltracerftp.log"),
                                         uploadlogsent};
                break;
            }
            EXPECT_EQ(sorted(arrivals()), sorted(expected)) << log.join(QLatin1Char('\n')).toStdString();

            // Logged once, stamped; the refused job's twin never made.
            switch (c.kind) {
            case tkind::job:
            case tkind::twin:
                EXPECT_EQ(loggedsends(log, job), 1);
                EXPECT_EQ(readlines(job).filter(QRegularExpression(QStringLiteral("^_Uploaded="))).size(), 1);
                EXPECT_EQ(readlines(local + QStringLiteral("Measurements/A1.oma"))
                              .filter(QStringLiteral("_Uploaded="))
                              .size(),
                          0);
                if (c.kind == tkind::twin) {
                    // The twin is made for the sending, never left in the trace folder.
                    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("A1.nidek")));
                    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral(
                                             "(Copying:|Uploaded:|PHP upload |WS upload ).*A1\\.nidek$")))
                                  .size(),
                              route == troute::ws ? 0 : 1)
                        << log.join(QLatin1Char('\n')).toStdString();
                    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("_261214044439.nidek")));
                    EXPECT_EQ(log.filter(QStringLiteral("_261214044439")).size(), 0);
                    EXPECT_FALSE(stamped(traces + refused));
                }
                break;
            case tkind::measurement:
                if (route == troute::ws) {
                    EXPECT_EQ(loggedsends(log, measurement), 0);
                    EXPECT_EQ(readlines(measurement).filter(QStringLiteral("_Uploaded=")).size(), 0);
                    EXPECT_EQ(boxes.messages.filter(QStringLiteral("|Upload Failed\nLab A takes uploads by its web "
                                                                   "service, which files each one as a job: "
                                                                   "measurements are not sent to it."))
                                  .size(),
                              1)
                        << boxes.messages.join(QLatin1Char('\n')).toStdString();
                } else {
                    EXPECT_EQ(loggedsends(log, measurement), 1);
                    EXPECT_EQ(readlines(measurement).filter(QStringLiteral("_Uploaded=")).size(), 1);
                }
                EXPECT_FALSE(stamped(job));
                break;
            case tkind::control:
                EXPECT_FALSE(stamped(job));
                // Nothing is tried on another route (a post to a host named "LAN", say).
                if (route != troute::script) {
                    EXPECT_EQ(w->Logmemo->toPlainText().count(QStringLiteral("Upload via PHP")) +
                                  log.filter(QStringLiteral("Upload via PHP")).size(),
                              0);
                }
                break;
            case tkind::log:
                EXPECT_FALSE(stamped(job));
                // A laboratory without an FTP route is told of in the log, not sent to elsewhere.
                if (route != troute::ftp) {
                    EXPECT_EQ(
                        log.filter(QStringLiteral("Connection error:Lab A takes no uploads by FTP")).size(),
                        1)
                        << log.join(QLatin1Char('\n')).toStdString();
                }
                break;
            }
            EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before)
                << "nothing resolves against the working folder";
        }
    }
}

// A laboratory whose FTP site names no port is reached on the FTP port, on every road that sets the FTP
// link's site: never on the port of the laboratory sent to before it, whose server would take its
// files. Laboratory C's site is this computer without a port, where no FTP server listens: its files
// go nowhere, and that is said.
TEST_F(UploadRules, ALaboratoryWithoutAPortIsNeverSentToOnThePortOfTheOneBefore)
{
    const QString measurements = local + QStringLiteral("Measurements/");
    for (troad road :
         {troad::highlighted, troad::neworder, troad::single, troad::measurements, troad::sendlog}) {
        SCOPED_TRACE(roadname(road));
        clean();
        ASSERT_NO_FATAL_FAILURE(writelabs(troute::ftp, false, false));
        ASSERT_NO_FATAL_FAILURE(writelab(
            QStringLiteral("labc"), {"[Lab]", "Name=Lab C", "[Data]", "Site=127.0.0.1", "User=lab",
                                     "Apassword=secret-pw", "Passive=1", "PHP=0", "Hosttracefolder=traces",
                                     "HostMeasurementfolder2=" + encrypttohex("measurements"),
                                     "UserAccountnumber=CCC", "Measurements=1"}));
        for (const char *name : {"A1", "C1"}) {
            writejob(QLatin1String(name) + QStringLiteral(".oma"), jobbytes(name));
            QFile file(measurements + QLatin1String(name) + QStringLiteral(".oma"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("JOB=" + QByteArray(name) + "\r\nPANTO=8\r\nBVD=12.00;12.00\r\nIPD=32.00;31.50\r\n");
        }
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        for (const QString &lab : {QStringLiteral("Lab A"), QStringLiteral("Lab C")}) {
            const QString name =
                lab == QLatin1String("Lab A") ? QStringLiteral("A1.oma") : QStringLiteral("C1.oma");
            ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, lab));
            ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, lab));
            boxes.messages.clear();
            ASSERT_NO_FATAL_FAILURE(runroad(road, {name}, lab));
            if (lab == QLatin1String("Lab A")) {
                ASSERT_FALSE(arrivals().isEmpty()) << uploadlog().join(QLatin1Char('\n')).toStdString();
                continue;
            }
            EXPECT_EQ(places().filter(QStringLiteral("/CCC/")), QStringList());
            EXPECT_EQ(places().filter(QStringLiteral("C1.oma")), QStringList());
            EXPECT_TRUE(boxes.messages.join(QLatin1Char('\n')).contains(QLatin1String("Upload Failed")))
                << boxes.messages.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(UploadRules, AJobReachesTheLaboratoryOnlyCorrectedAndCarriesTheOneCorrectionApplied)
{
    for (troute route : {troute::lan, troute::ftp, troute::script, troute::ws}) {
        SCOPED_TRACE(routename(route));
        clean();
        ASSERT_NO_FATAL_FAILURE(writelabs(route, false, true));
        // A job carrying an earlier correction, on radii it never changed.
        QByteArray bytes = jobbytes("A1");
        bytes.replace("TRCFMT=1;8;E;R;F", "_CORRECT=2.01\r\nTRCFMT=1;8;E;R;F");
        writejob(QStringLiteral("A1.oma"), bytes);
        ASSERT_NO_FATAL_FAILURE(startprogram());
        recordedopener opener;
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(switchpages(false));
        QStringList seenwhileasked;
        QStringList offered;
        w->sizecorrection = [&](const QStringList &, QString &correction, tomafileobj &,
                                const QString &name) {
            seenwhileasked << places();
            offered << name + QLatin1Char(' ') + correction;
            correction = QStringLiteral("0.20");
            return mrok;
        };
        ASSERT_NO_FATAL_FAILURE(runroad(troad::highlighted, {QStringLiteral("A1.oma")}));
        EXPECT_EQ(offered, QStringList{QStringLiteral("A1 0.20")});
        EXPECT_EQ(seenwhileasked, QStringList()) << "the job was at the laboratory before the answer";
        const QList<tarrival> arrived = arrivals();
        ASSERT_EQ(arrived.size(), 1);
        EXPECT_EQ(arrived[0].place, placeof(route, QStringLiteral("traces"), QStringLiteral("A1.oma")));
        const QStringList records =
            QString::fromLatin1(arrived[0].bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_EQ(records.filter(QRegularExpression(QStringLiteral("^_CORRECT="))),
                  QStringList{QStringLiteral("_CORRECT=0.20")});
    }
}

// A laboratory's twin is made of the job as it goes, with that laboratory's correction, and only for
// a laboratory that wants it; the web service is sent no twin, and says so; a twin an earlier road
// left beside the job never goes.
TEST_F(UploadRules, ATwinIsMadeOfTheJobAsItGoesAndOnlyForALaboratoryThatWantsIt)
{
    for (troute route : {troute::lan, troute::ftp, troute::script, troute::ws}) {
        for (const bool nidek : {true, false}) {
            SCOPED_TRACE(std::string(routename(route)) + (nidek ? " / Nidek=1" : " / no Nidek"));
            clean();
            ASSERT_NO_FATAL_FAILURE(writelabs(route, nidek, true));
            writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
            // Left by an earlier sending of an older trace of A1.
            writejob(QStringLiteral("A1.nidek"), "NIDEK:stale");
            ASSERT_NO_FATAL_FAILURE(startprogram());
            recordedopener opener;
            answerall boxes;
            ASSERT_NO_FATAL_FAILURE(switchpages(false));
            w->sizecorrection = [&](const QStringList &, QString &correction, tomafileobj &,
                                    const QString &) {
                correction = QStringLiteral("0.20");
                return mrok;
            };
            ASSERT_NO_FATAL_FAILURE(runroad(troad::highlighted, {QStringLiteral("A1.oma")}));
            const QStringList log = uploadlog();
            QByteArray job;
            QByteArray twin;
            for (const tarrival &a : arrivals()) {
                if (a.place == placeof(route, QStringLiteral("traces"), QStringLiteral("A1.oma")))
                    job = a.bytes;
                else if (a.place == placeof(route, QStringLiteral("traces"), QStringLiteral("A1.nidek")))
                    twin = a.bytes;
                else
                    ADD_FAILURE() << a.place.toStdString();
            }
            ASSERT_TRUE(job.contains("_CORRECT=0.20")) << log.join(QLatin1Char('\n')).toStdString();
            if (nidek && route != troute::ws) {
                EXPECT_TRUE(twin.startsWith("NIDEK:")) << twin.toStdString();
                EXPECT_TRUE(twin.contains("_CORRECT=0.20")) << twin.toStdString();
            } else {
                EXPECT_TRUE(twin.isEmpty()) << twin.toStdString();
            }
            if (nidek && route == troute::ws) {
                EXPECT_EQ(
                    log.filter(QStringLiteral("Nidek file not sent: the web service takes jobs only")).size(),
                    1)
                    << log.join(QLatin1Char('\n')).toStdString();
            }
            EXPECT_TRUE(stamped(traces + QStringLiteral("A1.oma")));
            EXPECT_EQ(readbytes(traces + QStringLiteral("A1.nidek")), QByteArray("NIDEK:stale"));
        }
    }
}

// A clock whose date and time stand still, so that the stamps a sending writes are known.
class fixednowclock : public platform::SystemClock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 1, 15), QTime(10, 0)); }
};

// A job with its _Uploaded record put before its first trace record.
QByteArray withstamp(QByteArray job, const QByteArray &stamp)
{
    job.insert(job.indexOf("TRCFMT="), "_Uploaded=" + stamp + "\r\n");
    return job;
}

// roundjob as the size correction by 0.20 mm leaves it, written out from the rules: every radius
// 0.20 mm longer; the trace records written where the first one stood, ten radii to a line, the box
// and circumference records after them; the box 48.48 wide and high; CIRC the recorded 151.05 moved
// by the change of the computed circumference (the sum of the 100 chords between successive radii);
// and before the first TRCFMT the values before the correction, the correction and its date.
QByteArray correctedroundjob(const QByteArray &job, const QByteArray &when)
{
    auto computed = [](double radius) {
        return std::nearbyint(100 * radius * std::sqrt(2 - 2 * std::cos(2 * M_PI / 100)));
    };
    const int circ = 15105 + int(computed(2424) - computed(2404));
    const QByteArray circtext =
        QByteArray::number(circ / 100) + '.' + QByteArray::number(circ % 100).rightJustified(2, '0');
    QByteArray radii;
    for (int line = 0; line < 10; ++line) {
        radii += "R=2424";
        for (int i = 1; i < 10; ++i)
            radii += ";2424";
        radii += "\r\n";
    }
    return "REQ=FIL\r\nJOB=" + job +
           "\r\nFTYP=2\r\nDBL=18.00\r\n_B4CIRC=151.05;151.05\r\n_B4HBOX=48.08;48.08\r\n"
           "_B4VBOX=48.08;48.08\r\n_CORRECT=0.20\r\n_CORR=" +
           when + "\r\nTRCFMT=1;100;E;R;F\r\n" + radii + "TRCFMT=1;100;E;L;F\r\n" + radii +
           "HBOX=48.48;48.48\r\nVBOX=48.48;48.48\r\nCIRC=" + circtext + ';' + circtext + "\r\n";
}

// Sending never changes the job in the trace folder but for its _Uploaded stamp; a size correction
// goes only into the copy sent. Over every route of laboratory A, with and without the correction it
// wants, the same job is then sent to laboratory B, on another route, which keeps a correction but
// does not want it; each through every caller of the upload: "Upload Highlighted", "Upload to New
// Order", and the main timer's requested upload with UPLOADREFS=, a single job's close-down (TRACE=)
// and an outside folder (EXTERNAL=, whose job then goes to B by UPLOADREFS=). The trace folder's job
// and every file each laboratory received are compared whole with what the rules make of the job.
TEST_F(UploadRules, SendingLeavesTheTracedJobAsTracedAndEachLaboratoryGetsItsOwnCorrectionOrNone)
{
    fixednowclock clock;
    platform::ClockOverride clockguard(clock);
    platform::ScopedUserFormatSettings format{platform::FormatSettings()};
    const QByteArray traced = roundjob("A1");
    const QByteArray stampedonce = withstamp(traced, "15/01/2024 10:00:00");
    const QByteArray stampedtwice = withstamp(traced, "15/01/2024");
    const QByteArray corrected = correctedroundjob("A1", "15/01/2024 10:00:00");
    const QString outside = root + QStringLiteral("outside/");

    enum class tcaller { highlighted, neworder, uploadrefs, closedown, external };
    const QList<QPair<tcaller, const char *>> callers{{tcaller::highlighted, "Upload Highlighted"},
                                                      {tcaller::neworder, "Upload to New Order"},
                                                      {tcaller::uploadrefs, "UPLOADREFS="},
                                                      {tcaller::closedown, "TRACE= close-down"},
                                                      {tcaller::external, "EXTERNAL="}};
    const QList<troute> routes{troute::lan, troute::ftp, troute::script, troute::ws};

    // Sends A1 to the laboratory by the caller, as the user or the calling program does.
    auto send = [this, &outside](tcaller caller, const QString &lab) {
        switch (caller) {
        case tcaller::highlighted:
        case tcaller::neworder:
            if (!w) {
                ASSERT_NO_FATAL_FAILURE(startprogram());
            }
            ASSERT_NO_FATAL_FAILURE(choose(lab, {QStringLiteral("A1.oma")}));
            (caller == tcaller::highlighted ? w->Uploadbtn : w->Uploadbtn2)->click();
            return;
        case tcaller::uploadrefs:
        case tcaller::closedown:
        case tcaller::external: {
            w.reset();
            const QString job = caller == tcaller::uploadrefs  ? QStringLiteral("UPLOADREFS=A1")
                                : caller == tcaller::closedown ? QStringLiteral("TRACE=A1")
                                                               : QStringLiteral("EXTERNAL=") + outside;
            ASSERT_NO_FATAL_FAILURE(startprogram({job, QStringLiteral("LAB=") + lab}));
            if (caller == tcaller::closedown) {
                // The job traced and saved: the close-down sends it.
                w->SingleTrace = QStringLiteral("A1");
                w->SingleTraceClosedown = true;
            }
            w->MainTimerTimer();
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(w->exitstatus(), 0);
            w.reset();
            return;
        }
        }
    };

    for (int r = 0; r < routes.size(); ++r) {
        const troute routea = routes[r];
        const troute routeb = routes[(r + 1) % routes.size()];
        for (const bool wanted : {false, true}) {
            for (const auto &[caller, callername] : callers) {
                SCOPED_TRACE(std::string("A on ") + routename(routea) +
                             (wanted ? " wanting" : " not wanting") + " a correction, then B on " +
                             routename(routeb) + " / " + callername);
                clean();
                QDir(outside).removeRecursively();
                QDir().mkpath(outside);
                QDir().mkpath(lan + QStringLiteral("btraces"));
                QStringList a{"[Lab]", "Name=Lab A", "[Data]", "UserAccountnumber=1234"};
                a << routelines(routea);
                if (wanted)
                    a << "ApplyCorrection=1";
                a << "[Correction]"
                  << "Fullrim=0.20"
                  << "[1234]"
                  << "Password=" + encrypttohex("pwa");
                ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), a));
                QStringList b{"[Lab]", "Name=Lab B", "[Data]", "UserAccountnumber=ANX"};
                b << routelines(routeb, QStringLiteral("b")) << "[Correction]"
                  << "Fullrim=0.50"
                  << "[ANX]"
                  << "Password=" + encrypttohex("pwb");
                ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("labb"), b));
                if (caller == tcaller::external) {
                    QFile file(outside + QStringLiteral("A1.oma"));
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    file.write(traced);
                } else {
                    writejob(QStringLiteral("A1.oma"), traced);
                }

                // The size-correction window, as the user meets it: OK on the correction it offers.
                correctiondriver driver;
                QStringList asked;
                driver.work = [&asked](TVCACorrectionfm &form) {
                    asked << form.Jobname + QLatin1Char(' ') + form.Adjusted->text();
                    form.OKbtn->click();
                };
                recordedopener opener;

                ASSERT_NO_FATAL_FAILURE(send(caller, QStringLiteral("Lab A")));
                const tarrival ata{placeof(routea, QStringLiteral("traces"), QStringLiteral("A1.oma")),
                                   wanted ? corrected : traced};
                EXPECT_EQ(asked, wanted ? QStringList{QStringLiteral("A1 0.20")} : QStringList());
                EXPECT_EQ(QDir(traces).entryList(QDir::Files), QStringList{QStringLiteral("A1.oma")});
                EXPECT_EQ(readbytes(traces + QStringLiteral("A1.oma")), stampedonce);
                EXPECT_EQ(sorted(arrivals()), QList<tarrival>{ata});

                ASSERT_NO_FATAL_FAILURE(send(caller == tcaller::external ? tcaller::uploadrefs : caller,
                                             QStringLiteral("Lab B")));
                const tarrival atb{placeof(routeb, QStringLiteral("traces"), QStringLiteral("A1.oma"),
                                           QStringLiteral("ANX"), QStringLiteral("b")),
                                   stampedonce};
                EXPECT_EQ(asked.size(), wanted ? 1 : 0) << "B wants no correction";
                EXPECT_EQ(QDir(traces).entryList(QDir::Files), QStringList{QStringLiteral("A1.oma")});
                EXPECT_EQ(readbytes(traces + QStringLiteral("A1.oma")), stampedtwice);
                EXPECT_EQ(sorted(arrivals()), sorted({ata, atb}));
                EXPECT_EQ(QDir(gettempproductfolder()).entryList({QStringLiteral("send*")}, QDir::AllEntries),
                          QStringList())
                    << "no copy made to send is left";
            }
        }
    }
}

// Every laboratory key that chooses where a job goes, with and without a correction wanted: the job
// in the trace folder stays as traced (but for its stamp), and the laboratory gets the job as traced
// with its own correction or none. A job an older version corrected in place (radii grown by
// _CORRECT, the sizes before it in _B4...) reaches every laboratory as traced, the recorded correction
// taken off its radii. A laboratory whose copy folder is the trace folder gets nothing: a copy onto the
// job itself is refused and named, and the job stays as it was.
TEST_F(UploadRules, EveryLaboratoryKeyLeavesTheTracedJobAsTracedAndSendsItsOwnCorrection)
{
    enum class tkey { bylan, byftplocal, byftp, byftpsingle, byscript, byws, intolanhome, intoftplocalhome };
    const QList<QPair<tkey, const char *>> keys{
        {tkey::bylan, "LAN"},
        {tkey::byftplocal, "FTP with UseLocalLAN"},
        {tkey::byftp, "FTP"},
        {tkey::byftpsingle, "FTP with Singlefolder"},
        {tkey::byscript, "script"},
        {tkey::byws, "web service"},
        {tkey::intolanhome, "LAN into the trace folder"},
        {tkey::intoftplocalhome, "FTP with UseLocalLAN into the trace folder"}};
    // The job as traced, written as a correction rewrites its records (ten radii to a line, the boxes
    // and circumference after them), with every radius grown by the amount.
    auto rewritten = [](int grown) {
        QByteArray bytes = correctedroundjob("A1", "15/01/2024 10:00:00");
        QByteArray kept;
        for (const QByteArray &line : bytes.split('\n')) {
            if (line.isEmpty() || line.startsWith("_B4") || line.startsWith("_CORR"))
                continue;
            kept += line + '\n';
        }
        kept.replace("R=2424", "R=" + QByteArray::number(2404 + grown));
        kept.replace(";2424", ";" + QByteArray::number(2404 + grown));
        kept.replace("HBOX=48.48;48.48", "HBOX=48.08;48.08");
        kept.replace("VBOX=48.48;48.48", "VBOX=48.08;48.08");
        const qsizetype circ = kept.indexOf("CIRC=");
        return kept.left(circ) + "CIRC=151.05;151.05\r\n";
    };
    const QByteArray traced = roundjob("A1");
    const QByteArray carried = correctedroundjob("A1", "01/02/2019 09:00:00");
    for (const auto &[key, keyname] : keys) {
        for (const bool oldcorrected : {false, true}) {
            for (const bool wanted : {false, true}) {
                SCOPED_TRACE(std::string(keyname) + (oldcorrected ? " / a job corrected in place" : "") +
                             (wanted ? " / a correction of 0.25 wanted" : " / no correction wanted"));
                clean();
                const bool home = key == tkey::intolanhome || key == tkey::intoftplocalhome;
                QStringList lab{"[Lab]", "Name=Lab A", "[Data]", "UserAccountnumber=1234"};
                switch (key) {
                case tkey::bylan:
                case tkey::intolanhome:
                    lab << routelines(troute::lan);
                    break;
                case tkey::byftplocal:
                case tkey::intoftplocalhome:
                    lab << routelines(troute::ftp) << "UseLocalLAN=1";
                    lab.replaceInStrings(QRegularExpression(QStringLiteral("^Hosttracefolder=.*")),
                                         "Hosttracefolder=" + lan + "traces");
                    break;
                case tkey::byftp:
                    lab << routelines(troute::ftp);
                    break;
                case tkey::byftpsingle:
                    lab << routelines(troute::ftp) << "Singlefolder=1";
                    break;
                case tkey::byscript:
                    lab << routelines(troute::script);
                    break;
                case tkey::byws:
                    lab << routelines(troute::ws);
                    break;
                }
                if (home)
                    lab.replaceInStrings(QRegularExpression(QStringLiteral("^Hosttracefolder=.*")),
                                         "Hosttracefolder=" + traces);
                if (wanted)
                    lab << "ApplyCorrection=1";
                lab << "[Correction]"
                    << "Fullrim=0.25"
                    << "[1234]"
                    << "Password=" + encrypttohex("pwa");
                ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), lab));
                const QByteArray before = oldcorrected ? carried : traced;
                const QString job = writejob(QStringLiteral("A1.oma"), before);
                ASSERT_NO_FATAL_FAILURE(startprogram());
                answerall boxes;
                // The size-correction window, as the user meets it: OK on the laboratory's 0.25.
                std::optional<correctiondriver> window;
                QStringList asked;
                if (!home) {
                    window.emplace();
                    window->work = [&asked](TVCACorrectionfm &form) {
                        asked << form.Adjusted->text();
                        form.OKbtn->click();
                    };
                }
                ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lab A"), {QStringLiteral("A1.oma")}));
                w->Uploadbtn->click();

                const QList<tarrival> got = arrivals();
                if (home) {
                    EXPECT_EQ(got, QList<tarrival>());
                    EXPECT_EQ(readbytes(job), before) << "the job itself is neither corrected nor stamped";
                    EXPECT_EQ(QDir(traces).entryList(QDir::Files), QStringList{QStringLiteral("A1.oma")});
                    const QString said = boxes.messages.join(QLatin1Char('\n'));
                    EXPECT_TRUE(
                        said.contains(QStringLiteral("A1.oma would be copied onto the job itself in ")))
                        << said.toStdString();
                    w.reset();
                    continue;
                }
                ASSERT_EQ(got.size(), 1) << boxes.messages.join(QLatin1Char('\n')).toStdString();
                QString place;
                switch (key) {
                case tkey::bylan:
                case tkey::byftplocal:
                    place = placeof(troute::lan, QStringLiteral("traces"), QStringLiteral("A1.oma"));
                    break;
                case tkey::byftp:
                    place = placeof(troute::ftp, QStringLiteral("traces"), QStringLiteral("A1.oma"));
                    break;
                case tkey::byftpsingle:
                    place = QStringLiteral("ftp:traces/1234_A1.oma");
                    break;
                case tkey::byscript:
                    place = placeof(troute::script, QStringLiteral("traces"), QStringLiteral("A1.oma"));
                    break;
                default:
                    place = placeof(troute::ws, QStringLiteral("traces"), QStringLiteral("A1.oma"));
                    break;
                }
                EXPECT_EQ(got[0].place, place);
                EXPECT_EQ(asked, wanted ? QStringList{QStringLiteral("0.25")} : QStringList());
                if (wanted) {
                    // The laboratory's correction on the radii as traced, and the one correction recorded.
                    const QStringList records =
                        QString::fromLatin1(got[0].bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
                    EXPECT_EQ(records.filter(QRegularExpression(QStringLiteral("^R="))).size(), 20);
                    EXPECT_EQ(records.filter(QRegularExpression(QStringLiteral("^R=(2429;){9}2429$"))).size(),
                              20);
                    EXPECT_EQ(records.filter(QRegularExpression(QStringLiteral("^_CORRECT="))),
                              QStringList{QStringLiteral("_CORRECT=0.25")});
                    EXPECT_EQ(records.filter(QRegularExpression(QStringLiteral("^_B4HBOX="))),
                              QStringList{QStringLiteral("_B4HBOX=48.08;48.08")});
                } else {
                    EXPECT_EQ(got[0].bytes, oldcorrected ? rewritten(0) : traced);
                }
                // The trace folder's job as it was, but for the stamp.
                QByteArray unstamped;
                for (const QString &line : readlines(job)) {
                    if (!line.startsWith(QLatin1String("_Uploaded=")))
                        unstamped += line.toLatin1() + "\r\n";
                }
                EXPECT_EQ(unstamped, before);
                EXPECT_TRUE(stamped(job));
                w.reset();
            }
        }
    }
}

// The copy that would carry a size correction cannot be made (the disk is full): by every route the
// job is not sent, the user is told why, and the job in the trace folder stays as it was, unstamped.
TEST_F(UploadRules, AJobWhoseCopyToSendCannotBeMadeIsNotSentAndStaysAsItWas)
{
    QByteArray big = roundjob("BIG");
    big += "_PAD=" + QByteArray(20000, 'p') + "\r\n";
    for (troute route : {troute::lan, troute::ftp, troute::script, troute::ws}) {
        SCOPED_TRACE(routename(route));
        clean();
        ASSERT_NO_FATAL_FAILURE(writelabs(route, false, true));
        const QString job = writejob(QStringLiteral("BIG.oma"), big);
        ASSERT_NO_FATAL_FAILURE(startprogram());
        int offered = 0;
        w->sizecorrection = [&offered](const QStringList &, QString &, tomafileobj &, const QString &) {
            ++offered;
            return mrok;
        };
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lab A"), {QStringLiteral("BIG.oma")}));
        scripteddialogs dialogs;
        dialogs.answer(mrok); // "Upload Failed"
        // A file-size limit makes every copy of the job fail part way, as a full disk would.
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = 8000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        w->UploadbtnClick();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldhandler);

        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Upload Failed\nBIG.oma: ")))
            << dialogs.questions()[0].message.toStdString();
        EXPECT_EQ(offered, 0);
        EXPECT_EQ(arrivals(), QList<tarrival>());
        EXPECT_EQ(readbytes(job), big);
        EXPECT_EQ(QDir(traces).entryList(QDir::Files), QStringList{QStringLiteral("BIG.oma")});
    }
}

// A laboratory without an account: every question names the laboratory (the Traces page's, the
// Measurements page's), an answer on an FTP laboratory sends the job into the typed account's
// folder, and a question left unanswered says that nothing was uploaded.
TEST_F(UploadRules, TheAccountAskedForIsTheLaboratorysAndTheJobGoesUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("laba"),
                 {"[Lab]", "Name=Lab A", "[Data]", "Site=" + ftp.site(), "User=lab", "Apassword=secret-pw",
                  "Passive=1", "PHP=0", "Hosttracefolder=traces", "Measurements=1",
                  "HostMeasurementfolder2=" + encrypttohex("measurements")}));
    writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    QFile measurement(local + QStringLiteral("Measurements/M1.oma"));
    ASSERT_TRUE(QDir().mkpath(local + QStringLiteral("Measurements")));
    ASSERT_TRUE(measurement.open(QIODevice::WriteOnly));
    measurement.write("JOB=M1\r\nIPD=32.00;31.50\r\n");
    measurement.close();
    ASSERT_NO_FATAL_FAILURE(startprogram());
    const QString title = QStringLiteral("Missing Lab Account number for Lab A");
    const QString prompt = QStringLiteral("Your Account number at Lab A");
    const QString missing = QStringLiteral("Your account number at Lab A is missing: nothing was uploaded");

    // The Traces page: the combo asks (Cancel), the upload asks again and takes the answer.
    {
        scripteddialogs dialogs;
        dialogs.answer(mrcancel);
        ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
        dialogs.answer(mrok, QStringLiteral("4711"));
        dialogs.answer(mrok); // "Upload completed"
        ASSERT_NO_FATAL_FAILURE(runroad(troad::highlighted, {QStringLiteral("A1.oma")}));
        ASSERT_EQ(dialogs.questions().size(), 3);
        for (int i : {0, 1}) {
            EXPECT_EQ(dialogs.questions()[i].title, title);
            EXPECT_EQ(dialogs.questions()[i].message, prompt);
        }
        EXPECT_EQ(dialogs.questions()[2].message, QStringLiteral("Upload completed"));
    }
    EXPECT_EQ(readbytes(ftp.path(QStringLiteral("traces/4711/A1.oma"))), jobbytes("A1"));

    // The Measurements page, the account gone again: the combo asks, the upload asks and says why
    // nothing went.
    platform::IniFile(labs + QStringLiteral("labaupload.ini"))
        .writeString(QStringLiteral("Data"), QStringLiteral("UserAccountnumber"), QString());
    {
        scripteddialogs dialogs;
        dialogs.answer(mrcancel);
        ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab A")));
        dialogs.answer(mrcancel);
        dialogs.answer(mrok); // what is missing
        ASSERT_NO_FATAL_FAILURE(runroad(troad::measurements, {QStringLiteral("M1.oma")}));
        ASSERT_EQ(dialogs.questions().size(), 3);
        for (int i : {0, 1}) {
            EXPECT_EQ(dialogs.questions()[i].title, title);
            EXPECT_EQ(dialogs.questions()[i].message, prompt);
        }
        EXPECT_EQ(dialogs.questions()[2].message, missing);
    }
    EXPECT_FALSE(QFileInfo::exists(ftp.path(QStringLiteral("measurements"))));
    EXPECT_FALSE(stamped(local + QStringLiteral("Measurements/M1.oma")));
}

// What the tracer link could not do (a port that does not open) stays on the status line after every
// road that shows its progress there: the Traces page's uploads, a measurement, the daily control
// shape of the laboratory chosen, the upload log sent.
TEST_F(UploadRules, APortThatDidNotOpenStaysSaidAfterEveryUploadRoad)
{
    constexpr int port = 19;
    const QString notaport = root + QStringLiteral("notaport");
    {
        QFile file(notaport);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    platform::setPortDevice(port, notaport);
    // The logs go by FTP only; the rest by the laboratory's script.
    const struct {
        troad road;
        troute route;
    } rows[] = {{troad::highlighted, troute::script}, {troad::neworder, troute::script},
                {troad::single, troute::script},      {troad::measurements, troute::script},
                {troad::labchosen, troute::script},   {troad::sendlog, troute::ftp}};
    for (const auto &row : rows) {
        SCOPED_TRACE(roadname(row.road));
        clean();
        ASSERT_NO_FATAL_FAILURE(writelabs(row.route, false, false, row.road == troad::labchosen));
        const QString controlfolder = local + QLatin1String(controlfoldername) + QLatin1Char('/');
        QDir().mkpath(controlfolder);
        QFile control(controlfolder + QStringLiteral("C1.oma"));
        ASSERT_TRUE(control.open(QIODevice::WriteOnly));
        control.write(jobbytes("C1"));
        control.close();
        writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        QFile measurement(local + QStringLiteral("Measurements/A1.oma"));
        ASSERT_TRUE(measurement.open(QIODevice::WriteOnly));
        measurement.write("JOB=A1\r\nIPD=32.00;31.50\r\n");
        measurement.close();
        answerall boxes;
        // The program starts on laboratory B: A's daily control shape goes when A is chosen.
        ASSERT_NO_FATAL_FAILURE(startprogram({}, "[lasttime]\r\nformat=0\r\nupload=Lab B\r\n[orbilex]\r\n"
                                                 "defaultport=" +
                                                     QByteArray::number(port) + "\r\n"));
        const QString said = w->Statuslbl->text();
        ASSERT_TRUE(said.startsWith(QStringLiteral("Port %1 not opened: ").arg(port))) << said.toStdString();
        if (row.road != troad::labchosen) {
            ASSERT_NO_FATAL_FAILURE(switchpages(row.road == troad::measurements));
        }
        const qsizetype sentbefore = arrivals().size();
        ASSERT_NO_FATAL_FAILURE(runroad(row.road, {QStringLiteral("A1.oma")}));
        // The road ran: something went to the laboratory.
        EXPECT_GT(arrivals().size(), sentbefore);
        EXPECT_EQ(w->Statuslbl->text(), said);
    }
    platform::setPortDevice(port, QString());
}

// A language file of the test's own that translates the texts given, by their built-in English text;
// the program's message table goes back to its built-in texts when the test is done.
class translatedmessages
{
public:
    translatedmessages(const QString &langfolder, const QList<QPair<QString, QString>> &texts)
    {
        QByteArray file = "\xEF\xBB\xBF";
        for (const auto &[english, translated] : texts)
            file += "message_" + langmessagekey(english).toUtf8() + '=' + translated.toUtf8() + "\r\n";
        QDir().mkpath(langfolder);
        QFile lang(langfolder + QStringLiteral("xx_orbilex.lang"));
        m_written = lang.open(QIODevice::WriteOnly) && lang.write(file) == file.size();
    }
    ~translatedmessages()
    {
        langmessdefn none;
        userconstdefn defaults;
        defaults.readmessages(none);
    }
    translatedmessages(const translatedmessages &) = delete;
    translatedmessages &operator=(const translatedmessages &) = delete;
    bool written() const { return m_written; }

private:
    bool m_written = false;
};

void UploadRules::startwithtext(bool inrecord, const QString &english, const QString &shown,
                                QString userconstdefn::*record, std::optional<translatedmessages> &language)
{
    language.reset();
    if (!inrecord) {
        language.emplace(root + QStringLiteral("program/lang_files/"), QList<QPair<QString, QString>>{{english, shown}});
        ASSERT_TRUE(language->written());
    }
    writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    {
        QFile measurement(local + QStringLiteral("Measurements/A1.oma"));
        ASSERT_TRUE(measurement.open(QIODevice::WriteOnly));
        measurement.write("JOB=A1\r\nIPD=32.00;31.50\r\n");
    }
    ASSERT_NO_FATAL_FAILURE(startprogram(inrecord ? QStringList() : QStringList{QStringLiteral("LANG=xx")},
                                         "[lasttime]\r\nformat=-1\r\nupload=Lab B\r\n"));
    if (inrecord)
        w->mess.*record = shown;
}

// Send Log says what did not go, in the program's language: a laboratory that takes no FTP uploads, and
// none set up at all, are said in the language file's words; logs that both went say nothing.
TEST_F(UploadRules, SendLogSaysOnlyALogThatDidNotGoAndInTheProgramsLanguage)
{
    translatedmessages language(
        root + QStringLiteral("program/lang_files/"),
        {{QStringLiteral("Upload Failed"), QStringLiteral("xx not sent")},
         {QStringLiteral("%1 takes no uploads by FTP"), QStringLiteral("xx %1 has no FTP")},
         {QStringLiteral("Lab upload details are not discovered"), QStringLiteral("xx laboratory unknown")}});
    ASSERT_TRUE(language.written());
    const struct {
        const char *name;
        troute route;
        bool nolab;       // no laboratory is set up
        const char *said; // the box; empty: none
    } rows[] = {
        {"both logs went", troute::ftp, false, ""},
        {"no FTP route", troute::lan, false, "xx not sent\nConnection error:xx Lab A has no FTP"},
        {"no laboratory", troute::ftp, true, "xx not sent\nConnection error:xx laboratory unknown"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        clean();
        if (!row.nolab) {
            ASSERT_NO_FATAL_FAILURE(writelabs(row.route, false, false));
        }
        {
            QFile log(local + QStringLiteral("logs/Quarendeltracerftp.log"));
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            log.write("01/03/2024 10:00:00 Uploaded:earlier.oma\r\n");
        }
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("LANG=xx")}));
        if (!row.nolab) {
            ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
        }
        boxes.messages.clear();
        ASSERT_NO_FATAL_FAILURE(runroad(troad::sendlog, {}));
        if (*row.said) {
            ASSERT_EQ(boxes.messages.size(), 1) << boxes.messages.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(boxes.messages[0].section(QLatin1Char('|'), 1), QString::fromUtf8(row.said));
            EXPECT_TRUE(places().isEmpty());
        } else {
            EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(places(), (QStringList{"ftp:traces/1234/Quarendelserial.log",
                                             "ftp:traces/1234/Quarendeltracerftp.log"}));
        }
    }
}

// Every road's failure box opens with the program's one failure text: the language file's, or the
// text the program's message record holds, never "Upload Failed" written in by the road. Each caller
// fails its own way: the jobs' copy into a laboratory folder that is not there, a measurement for a
// web service, the daily control shapes refused by the laboratory's script, the logs for a laboratory
// without FTP.
TEST_F(UploadRules, EveryUploadFailureOpensWithTheProgramsOwnFailureText)
{
    httptest::server refusing{
        [](const httptest::request &) { return httptest::response::text(500, "Internal Server Error"); }};
    ASSERT_TRUE(refusing.listening());
    const QString controlshapes = getcommondatafolder() + QStringLiteral("Control_Shapes/");
    const struct {
        troad road;
        troute route;
    } rows[] = {{troad::highlighted, troute::lan},
                {troad::measurements, troute::ws},
                {troad::labchosen, troute::script},
                {troad::sendlog, troute::lan}};
    for (const bool inrecord : {false, true}) {
        const QString failed =
            inrecord ? QStringLiteral("yy as the record has it") : QStringLiteral("xx not sent");
        std::optional<translatedmessages> language;
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(roadname(row.road)) +
                         (inrecord ? " / the record's text" : " / translated"));
            clean();
            ASSERT_NO_FATAL_FAILURE(writelabs(row.route, false, false, row.road == troad::labchosen));
            if (row.road == troad::labchosen) {
                // Laboratory A's script refuses the shapes.
                QStringList a{"[Lab]",
                              "Name=Lab A",
                              "[Data]",
                              "UserAccountnumber=1234",
                              "Site=127.0.0.1:" + QString::number(refusing.port()),
                              "PHP=1",
                              "Hosttracefolder=traces",
                              "[1234]",
                              "Password=" + encrypttohex("pwa"),
                              "[Control]",
                              "Shape=1"};
                ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), a));
                // Today's shape and the master it is checked against.
                QDir(controlshapes).removeRecursively();
                QDir().mkpath(controlshapes);
                for (const QString &shape :
                     {makemastershapename(controlshapes),
                      controlshapes + controldateid(QDate::currentDate()) + QStringLiteral("_Daily.oma")}) {
                    QFile control(shape);
                    ASSERT_TRUE(control.open(QIODevice::WriteOnly));
                    control.write(jobbytes("C1"));
                }
            }
            if (row.road == troad::highlighted)
                QDir(lan + QStringLiteral("traces")).removeRecursively();
            answerall boxes;
            // The program starts on laboratory B: A's daily control shapes go when A is chosen.
            ASSERT_NO_FATAL_FAILURE(startwithtext(inrecord, QStringLiteral("Upload Failed"), failed,
                                                  &userconstdefn::gUploadFailedmess, language));
            if (row.road != troad::labchosen) {
                ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
                ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab A")));
            }
            boxes.messages.clear();
            ASSERT_NO_FATAL_FAILURE(runroad(row.road, {QStringLiteral("A1.oma")}));
            // A box the road left waiting for the event loop is shown.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            const QString said = boxes.messages.join(QLatin1Char('\n'));
            EXPECT_EQ(boxes.messages.filter(QStringLiteral("|") + failed + QLatin1Char('\n')).size(), 1)
                << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("Upload Failed"))) << said.toStdString();
        }
    }
}

// Every road that confirms a run that went says so with the program's own text, from the language file
// or as the message record holds it: the trace upload and the Measurements page, by FTP and by copy.
TEST_F(UploadRules, EveryRunThatWentIsConfirmedWithTheProgramsOwnCompletedText)
{
    const struct {
        troad road;
        troute route;
    } rows[] = {{troad::highlighted, troute::ftp},
                {troad::measurements, troute::ftp},
                {troad::highlighted, troute::lan},
                {troad::measurements, troute::lan}};
    for (const bool inrecord : {false, true}) {
        const QString completed =
            inrecord ? QStringLiteral("yy as the record has it") : QStringLiteral("xx all went");
        std::optional<translatedmessages> language;
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(roadname(row.road)) + " / " + routename(row.route) +
                         (inrecord ? " / the record's text" : " / translated"));
            clean();
            ASSERT_NO_FATAL_FAILURE(writelabs(row.route, false, false));
            answerall boxes;
            ASSERT_NO_FATAL_FAILURE(startwithtext(inrecord, QStringLiteral("Upload completed"), completed,
                                                  &userconstdefn::gUploadcompletemess, language));
            ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
            ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab A")));
            boxes.messages.clear();
            ASSERT_NO_FATAL_FAILURE(runroad(row.road, {QStringLiteral("A1.oma")}));
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            const QString said = boxes.messages.join(QLatin1Char('\n'));
            EXPECT_EQ(boxes.messages.filter(QStringLiteral("|") + completed).size(), 1) << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("Upload completed"))) << said.toStdString();
        }
    }
}

// Files under a path of the server's folder, by their path there.
QStringList serverfiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The FTP roads (a job, a measurement) go into the account's folder unless the laboratory's folder
// has a folder of the account's whole name; a transfer that the server's full disk stops leaves
// nothing on the server, is said, and stamps nothing.
TEST_F(UploadRules, FtpRoadsTakeTheAccountsWholeFolderAndLeaveNothingOfAFailedTransfer)
{
    testsupport::FtpServer full{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"),
                                                      QStringLiteral("elradfmw"), QString(), 0)}};
    ASSERT_TRUE(full.started()) << full.error().toStdString();
    const struct {
        const char *folder; // the laboratory's trace folder; its measurement folder is worked out from it
        bool fulldisk;
        troad road;
        const char *place; // where the file lands on the server; empty: nowhere
        const char *account = "1234";
    } rows[] = {
        {"lab1234/trace_files", false, troad::highlighted, "lab1234/trace_files/1234/A1.oma"},
        {"lab1234/trace_files", false, troad::measurements, "lab1234/measurements/1234/A1.oma"},
        {"labs/1234/trace_files", false, troad::highlighted, "labs/1234/trace_files/A1.oma"},
        {"labs/1234/trace_files", false, troad::measurements, "labs/1234/measurements/A1.oma"},
        // The account's folder written in another letter case is still its folder.
        {"labs/ACC9/trace_files", false, troad::highlighted, "labs/ACC9/trace_files/A1.oma", "acc9"},
        {"labs/acc9/trace_files", false, troad::measurements, "labs/acc9/measurements/A1.oma", "Acc9"},
        {"traces", true, troad::highlighted, ""},
        {"traces", true, troad::measurements, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.folder) + " / " + row.account + " / " + roadname(row.road) +
                     (row.fulldisk ? " / full disk" : ""));
        clean();
        QDir(full.root()).removeRecursively();
        QDir().mkpath(full.root());
        const testsupport::FtpServer &server = row.fulldisk ? full : ftp;
        ASSERT_NO_FATAL_FAILURE(writelab(
            QStringLiteral("laba"),
            {"[Lab]", "Name=Lab A", "[Data]", "Site=" + server.site(), "User=lab", "Apassword=secret-pw",
             "Passive=1", "PHP=0", "Hosttracefolder=" + QString::fromLatin1(row.folder), "Measurements=1",
             "UserAccountnumber=" + QString::fromLatin1(row.account), "[Control]", "Shape=0"}));
        const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        const QString measurement = local + QStringLiteral("Measurements/A1.oma");
        {
            QFile file(measurement);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("JOB=A1\r\nIPD=32.00;31.50\r\n");
        }
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab A")));
        ASSERT_NO_FATAL_FAILURE(runroad(row.road, {QStringLiteral("A1.oma")}));
        const QString sent = row.road == troad::measurements ? measurement : job;
        const QString said = boxes.messages.join(QLatin1Char('\n'));
        if (row.fulldisk) {
            EXPECT_EQ(serverfiles(server.root()), QStringList());
            EXPECT_FALSE(stamped(sent));
            EXPECT_TRUE(said.contains(QStringLiteral("|Upload Failed\n"))) << said.toStdString();
        } else {
            EXPECT_EQ(serverfiles(server.root()), QStringList{QString::fromLatin1(row.place)})
                << uploadlog().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(stamped(sent));
            EXPECT_FALSE(said.contains(QStringLiteral("Upload Failed"))) << said.toStdString();
        }
    }
}

// An account is one folder name at the laboratory: one that holds "/", "\\" or ".." (an older
// laboratory's file may hold one) would send the job into another folder of the server (the FTP routes
// change into it, the script files the post under it). Every road that sends under an account sends
// nothing, stamps nothing and names the account; the account asked at an upload is refused and never
// stored.
TEST_F(UploadRules, AnAccountThatWouldBeAServerPathSendsNothingOnAnyRoad)
{
    const struct {
        troute route;
        troad road;
        const char *account;      // the laboratory file's accounts
        const char *entry = "";   // the pages' entry, when the file holds several accounts
        const char *said = "";    // what names the refusal, when not the account
    } rows[] = {
        {troute::ftp, troad::highlighted, "../measurements"},
        {troute::ftp, troad::single, "1234/../5678"},
        {troute::ftp, troad::measurements, "../traces"},
        {troute::ftp, troad::sendlog, "../5678"},
        {troute::ftp, troad::highlighted, "..\\5678"},
        {troute::script, troad::highlighted, "../5678"},
        {troute::script, troad::measurements, "5678\\.."},
        {troute::script, troad::labchosen, "../5678"},
        {troute::script, troad::controlaftertrace, "5678\\..\\1234"},
        // A server drops a folder name's closing dots and blanks: account 5678's folder, or the trace
        // folder itself.
        {troute::ftp, troad::highlighted, "5678."},
        {troute::ftp, troad::measurements, "5678 :1234", "Lab A:5678 "},
        {troute::ftp, troad::sendlog, "."},
        {troute::ftp, troad::sendlog, "5678 :1234", "Lab A:5678 "},
        {troute::script, troad::highlighted, "5678 :1234", "Lab A:5678 "},
        {troute::script, troad::labchosen, "5678."},
        // No account at all: the logs would land in the trace folder itself.
        {troute::ftp, troad::sendlog, "", "", "No account is set"},
        // A laboratory that takes no uploads by FTP gets no logs.
        {troute::lan, troad::sendlog, "1234", "", "Lab A takes no uploads by FTP"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(routename(row.route)) + " / " + roadname(row.road) + " / " + row.account);
        clean();
        const QString entry = *row.entry ? QString::fromLatin1(row.entry) : QStringLiteral("Lab A");
        const QString account = *row.entry ? entry.mid(entry.indexOf(QLatin1Char(':')) + 1)
                                           : QString::fromLatin1(row.account);
        QStringList lines{"[Lab]", "Name=Lab A", "[Data]", "UserAccountnumber=" + QString::fromLatin1(row.account),
                          "Measurements=1"};
        lines << routelines(row.route);
        // The daily control shapes go by the script to a laboratory that wants them.
        const bool control = row.road == troad::labchosen || row.road == troad::controlaftertrace;
        lines << "[Control]" << (control ? "Shape=1" : "Shape=0");
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), lines));
        const QString controlfolder = local + QLatin1String(controlfoldername) + QLatin1Char('/');
        QDir().mkpath(controlfolder);
        {
            QFile shape(controlfolder + QStringLiteral("C1.oma"));
            ASSERT_TRUE(shape.open(QIODevice::WriteOnly));
            shape.write(jobbytes("C1"));
        }
        const QByteArray labbefore = readbytes(labs + QStringLiteral("labaupload.ini"));
        const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        const QString measurement = local + QStringLiteral("Measurements/A1.oma");
        {
            QFile file(measurement);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("JOB=A1\r\nIPD=32.00;31.50\r\n");
        }
        {
            QFile file(local + QStringLiteral("logs/Quarendeltracerftp.log"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("01/03/2024 10:00:00 Uploaded:earlier.oma\r\n");
        }
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        if (row.road != troad::labchosen) {
            ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, entry));
        }
        ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, entry));
        const QString named =
            *row.said ? QString::fromLatin1(row.said) : QStringLiteral("The account \"%1\"").arg(account);
        // The start may have tried the daily control shapes already: the road itself refuses once more.
        const auto logged = [&] {
            return (uploadlog() + QStringList{w->Logmemo->toPlainText()}).join(QLatin1Char('\n'));
        };
        const qsizetype namedbefore = logged().count(named);
        ASSERT_NO_FATAL_FAILURE(runroad(row.road, {QStringLiteral("A1.oma")}, entry));
        const QString log = logged();
        const QString said = boxes.messages.join(QLatin1Char('\n'));
        EXPECT_EQ(serverfiles(ftp.path(QString())), QStringList()) << log.toStdString();
        EXPECT_EQ(script.requests().size(), 0U) << log.toStdString();
        EXPECT_FALSE(stamped(job));
        EXPECT_FALSE(stamped(measurement));
        EXPECT_GT(log.count(named), namedbefore) << log.toStdString();
        // Every road says it where an upload's failures are said, Send Log and the daily control
        // shapes too.
        EXPECT_TRUE(said.contains(named) && said.contains(QStringLiteral("Upload Failed")))
            << said.toStdString();
        if (control) {
            EXPECT_TRUE(log.contains(QStringLiteral("Upload via PHP"))) << "the control shapes were tried";
        }
        EXPECT_EQ(readbytes(labs + QStringLiteral("labaupload.ini")), labbefore);
    }

    // The account asked as the Traces page's laboratory is chosen, or at an upload (Traces page,
    // Measurements page), is refused, said and not stored: a path, and in a folder the accounts share,
    // an account holding "_".
    const struct {
        troad road; // labchosen: the Traces page's question as the laboratory is chosen
        const char *account;
        bool single;
    } questions[] = {{troad::labchosen, "../measurements", false}, {troad::highlighted, "../measurements", false},
                     {troad::measurements, "../measurements", false}, {troad::labchosen, "12_3", true},
                     {troad::highlighted, "12_3", true},           {troad::measurements, "12_3", true}};
    for (const auto &question : questions) {
        const troad road = question.road;
        const QString account = QString::fromLatin1(question.account);
        SCOPED_TRACE(std::string(roadname(road)) + " / " + question.account);
        clean();
        QStringList lines{"[Lab]", "Name=Lab A", "[Data]", "Measurements=1"};
        lines << routelines(troute::ftp);
        if (question.single)
            lines << "Singlefolder=1";
        lines << "[Control]" << "Shape=0";
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), lines));
        const QByteArray labbefore = readbytes(labs + QStringLiteral("labaupload.ini"));
        writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        {
            QFile file(local + QStringLiteral("Measurements/A1.oma"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("JOB=A1\r\nIPD=32.00;31.50\r\n");
        }
        ASSERT_NO_FATAL_FAILURE(startprogram());
        scripteddialogs dialogs;
        if (road == troad::measurements) {
            dialogs.answer(mrcancel);
            ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab A")));
        } else if (road != troad::labchosen) {
            dialogs.answer(mrcancel);
            ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
        }
        dialogs.answer(mrok, account);
        dialogs.answer(mrok); // the account refused
        if (road != troad::labchosen)
            dialogs.answer(mrok); // nothing uploaded
        ASSERT_NO_FATAL_FAILURE(runroad(road, {QStringLiteral("A1.oma")}));
        QStringList said;
        for (const auto &asked : dialogs.questions())
            said << asked.message;
        EXPECT_TRUE(said.join(QLatin1Char('\n')).contains(QStringLiteral("The account \"%1\"").arg(account)))
            << said.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(readbytes(labs + QStringLiteral("labaupload.ini")), labbefore);
        EXPECT_EQ(serverfiles(ftp.path(QString())), QStringList());
    }
}

// Sending a job or a measurement writes its upload stamp and leaves its file time as it was: the
// Traces list keeps its Date/Time, shows the stamp at once and after a restart, and DAYSOLD= still
// archives a job traced long ago whenever it was sent.
TEST_F(UploadRules, TheUploadStampLeavesTheFileTimeOnEveryRoute)
{
    const struct {
        troute route;
        troad road;
    } rows[] = {{troute::lan, troad::highlighted},    {troute::ftp, troad::highlighted},
                {troute::script, troad::highlighted}, {troute::ws, troad::highlighted},
                {troute::lan, troad::single},         {troute::ftp, troad::neworder},
                {troute::lan, troad::measurements},   {troute::ftp, troad::measurements}};
    const QDateTime traced = QDateTime::currentDateTime().addDays(-40);
    auto settime = [&traced](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(traced, QFileDevice::FileModificationTime);
    };
    auto sametime = [&traced](const QString &path) {
        return QFileInfo(path).lastModified().secsTo(traced) == 0;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(routename(row.route)) + " / " + roadname(row.road));
        clean();
        ASSERT_NO_FATAL_FAILURE(writelabs(row.route, false, false));
        const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        const QString measurement = local + QStringLiteral("Measurements/A1.oma");
        {
            QFile file(measurement);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("JOB=A1\r\nIPD=32.00;31.50\r\n");
        }
        const bool measuring = row.road == troad::measurements;
        const QString sent = measuring ? measurement : job;
        ASSERT_TRUE(settime(job));
        ASSERT_TRUE(settime(measurement));
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        w->RefreshbtnClick();
        const QTreeWidgetItem *before = w->findtracerow(QStringLiteral("A1.oma"));
        ASSERT_TRUE(before);
        const QString listedtime = before->text(2);
        if (measuring) {
            ASSERT_NO_FATAL_FAILURE(switchpages(true));
        }
        ASSERT_NO_FATAL_FAILURE(runroad(row.road, {QStringLiteral("A1.oma")}));
        ASSERT_TRUE(stamped(sent));
        EXPECT_TRUE(sametime(sent)) << QFileInfo(sent).lastModified().toString(Qt::ISODate).toStdString();
        if (measuring)
            continue;
        const QTreeWidgetItem *after = w->findtracerow(QStringLiteral("A1.oma"));
        ASSERT_TRUE(after);
        EXPECT_EQ(after->text(2), listedtime);
        EXPECT_FALSE(after->text(4).isEmpty());
        // The next start shows the stamp too, though the job's time is the one the list knew.
        w.reset();
        ASSERT_NO_FATAL_FAILURE(startprogram());
        w->RefreshbtnClick();
        const QTreeWidgetItem *restarted = w->findtracerow(QStringLiteral("A1.oma"));
        ASSERT_TRUE(restarted);
        EXPECT_EQ(restarted->text(2), listedtime);
        EXPECT_FALSE(restarted->text(4).isEmpty());
        // A job traced 40 days ago is archived by DAYSOLD=30, whenever it was sent.
        w.reset();
        ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("DAYSOLD=30"), QStringLiteral("ARCHIVEOLD")}));
        EXPECT_FALSE(QFileInfo::exists(job));
        EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("Archive/A1.oma")));
        w.reset();
        setcommandlineparams({});
    }
}

// With "Single Folder" the accounts share one server folder and a job's name there is the account,
// "_" and the file name; the laboratory reads the account up to the first "_". Laboratory A (account
// 12) sends job 3_J1, laboratory B (account 12_3) sends job J1: both names would be 12_3_J1.oma, and
// the laboratory would read B's job as A's job "3_J1". Whatever the order and the road, the laboratory
// (which takes each file away as it arrives) reads every file as the job of the account that sent it:
// A's job keeps the name the laboratory knows, and B's account, which the shared folder cannot tell
// from A's, sends nothing, is named, and its job is not stamped. B in a folder of its own is sent as
// before.
TEST_F(UploadRules, ASharedFoldersNamesAreReadAsTheAccountThatSentThem)
{
    enum class tfirst { a, b };
    const struct {
        troad road;       // Upload Highlighted, UPLOADREFS= or the Measurements page, for both
        tfirst first;     // which laboratory sends first
        bool bsingle;     // B shares the folder too
    } rows[] = {
        {troad::highlighted, tfirst::a, true},  {troad::highlighted, tfirst::b, true},
        {troad::single, tfirst::b, true},       {troad::measurements, tfirst::a, true},
        {troad::measurements, tfirst::b, true}, {troad::highlighted, tfirst::a, false},
        {troad::measurements, tfirst::b, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(roadname(row.road)) + (row.first == tfirst::a ? " / A first" : " / B first") +
                     (row.bsingle ? " / B shares the folder" : " / B in its own folder"));
        clean();
        const auto labfile = [&](const QString &name, const QString &account, bool single) {
            QStringList lines{"[Lab]", "Name=" + name, "[Data]", "UserAccountnumber=" + account, "Measurements=1"};
            lines << routelines(troute::ftp);
            if (single)
                lines << "Singlefolder=1";
            return lines;
        };
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), labfile(QStringLiteral("Lab A"), QStringLiteral("12"), true)));
        ASSERT_NO_FATAL_FAILURE(
            writelab(QStringLiteral("labb"), labfile(QStringLiteral("Lab B"), QStringLiteral("12_3"), row.bsingle)));
        const bool measurement = row.road == troad::measurements;
        const QString folder = measurement ? local + QStringLiteral("Measurements/") : traces;
        const auto write = [&](const QString &name, const QByteArray &job) {
            QFile file(folder + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(measurement ? "JOB=" + job + "\r\nIPD=32.00;31.50\r\n" : jobbytes(job));
            return folder + name;
        };
        const QString ajob = write(QStringLiteral("3_J1.oma"), "3_J1");
        const QString bjob = write(QStringLiteral("J1.oma"), "J1");
        const QByteArray abytes = readbytes(ajob);
        const QByteArray bbytes = readbytes(bjob);

        // The laboratory takes every file away as it arrives: a file in the shared folder is the
        // account before its first "_" and the job after it; a file in an account's folder is that
        // account's.
        QList<tarrival> read;
        const QString shared = ftp.path(measurement ? QStringLiteral("measurements") : QStringLiteral("traces"));
        const auto labreads = [&] {
            QDirIterator it(shared, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString relative = QDir(shared).relativeFilePath(path);
                const qsizetype slash = relative.indexOf(QLatin1Char('/'));
                const qsizetype cut = slash >= 0 ? slash : relative.indexOf(QLatin1Char('_'));
                read.append({relative.left(cut) + QStringLiteral(" | ") + relative.mid(cut + 1), readbytes(path)});
                QFile::remove(path);
            }
        };

        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        const auto send = [&](const QString &lab, const QString &file) {
            ASSERT_NO_FATAL_FAILURE(pick(measurement ? w->Measurementlabcb : w->Labcb, lab));
            if (row.road == troad::highlighted) {
                ASSERT_NO_FATAL_FAILURE(choose(lab, {file}));
                w->Uploadbtn->click();
            } else {
                ASSERT_NO_FATAL_FAILURE(runroad(row.road, {file}));
            }
            labreads();
        };
        if (row.first == tfirst::a) {
            ASSERT_NO_FATAL_FAILURE(send(QStringLiteral("Lab A"), QStringLiteral("3_J1.oma")));
            ASSERT_NO_FATAL_FAILURE(send(QStringLiteral("Lab B"), QStringLiteral("J1.oma")));
        } else {
            ASSERT_NO_FATAL_FAILURE(send(QStringLiteral("Lab B"), QStringLiteral("J1.oma")));
            ASSERT_NO_FATAL_FAILURE(send(QStringLiteral("Lab A"), QStringLiteral("3_J1.oma")));
        }
        const QString log = uploadlog().join(QLatin1Char('\n'));
        const QString said = boxes.messages.join(QLatin1Char('\n'));

        QList<tarrival> expected{{QStringLiteral("12 | 3_J1.oma"), abytes}};
        if (!row.bsingle)
            expected << tarrival{QStringLiteral("12_3 | J1.oma"), bbytes};
        EXPECT_EQ(sorted(read), sorted(expected)) << log.toStdString();
        EXPECT_TRUE(stamped(ajob));
        EXPECT_EQ(stamped(bjob), !row.bsingle);
        const QString named = QStringLiteral("The account \"12_3\" holds \"_\"");
        if (row.bsingle) {
            EXPECT_TRUE(log.contains(named)) << log.toStdString();
            if (row.road != troad::single) {
                EXPECT_TRUE(said.contains(named) && said.contains(QStringLiteral("Upload Failed"))) << said.toStdString();
            }
        } else {
            EXPECT_FALSE(said.contains(QStringLiteral("Upload Failed"))) << said.toStdString();
        }
    }
}

// Each route sends the password of the laboratory it sends to, whichever laboratory the other page
// shows: FTP logs in as that laboratory's user, every call of the web service (the upload and the
// daily user data) carries its account's password, the script is given none, and a measurement is
// never given to the web service.
TEST_F(UploadRules, EachRouteSendsThePasswordOfTheLaboratoryItSendsTo)
{
    testsupport::FtpServer two{{testsupport::FtpUser(QStringLiteral("usera"), QStringLiteral("ftp-pwa")),
                                testsupport::FtpUser(QStringLiteral("userb"), QStringLiteral("ftp-pwb"))}};
    ASSERT_TRUE(two.started()) << two.error().toStdString();
    const auto labfile = [&](const QString &name, const QString &ftpuser, const QString &ftppassword,
                             const QString &account, const QString &password, troute route) {
        QStringList lines{"[Lab]",
                          "Name=" + name,
                          "[Data]",
                          "UserAccountnumber=" + account,
                          "Measurements=1",
                          "Passive=1",
                          "Hosttracefolder=traces",
                          "HostMeasurementfolder2=" + encrypttohex("measurements")};
        switch (route) {
        case troute::ftp:
            lines << "Site=" + two.site() << "User=" + ftpuser << "Password=" + encrypttohex(ftppassword)
                  << "PHP=0";
            break;
        case troute::ws:
            lines << "Site=www.quarendel.com"
                  << "PHP=0"
                  << "WebserviceUpload=" + service.url("/ws/soap");
            break;
        case troute::script:
            lines << "Site=127.0.0.1:" + QString::number(script.port()) << "PHP=1";
            break;
        case troute::lan:
            break;
        }
        lines << "[Control]"
              << "Shape=0"
              << "LocalDays=5"
              << "[" + account + "]"
              << "Password=" + encrypttohex(password);
        return lines;
    };
    const struct {
        troute route;
        troad road;
    } rows[] = {
        {troute::ftp, troad::highlighted}, {troute::ftp, troad::single},      {troute::ftp, troad::measurements},
        {troute::ftp, troad::sendlog},     {troute::ws, troad::highlighted},  {troute::ws, troad::single},
        {troute::ws, troad::measurements}, {troute::script, troad::highlighted}, {troute::script, troad::measurements},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(routename(row.route)) + " / " + roadname(row.road));
        clean();
        QDir(two.root()).removeRecursively();
        QDir().mkpath(two.root());
        const QStringList loginsbefore = two.events().filter(QStringLiteral("LOGIN"));
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"),
                                         labfile(QStringLiteral("Lab A"), QStringLiteral("usera"),
                                                 QStringLiteral("ftp-pwa"), QStringLiteral("1234"),
                                                 QStringLiteral("pwa"), row.route)));
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("labb"),
                                         labfile(QStringLiteral("Lab B"), QStringLiteral("userb"),
                                                 QStringLiteral("ftp-pwb"), QStringLiteral("ANX"),
                                                 QStringLiteral("pwb"), row.route)));
        writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        {
            QFile file(local + QStringLiteral("Measurements/A1.oma"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("JOB=A1\r\nIPD=32.00;31.50\r\n");
        }
        {
            QFile file(local + QStringLiteral("logs/Quarendeltracerftp.log"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("01/03/2024 10:00:00 Uploaded:earlier.oma\r\n");
        }
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        // The page that sends shows A, the other page B.
        const bool measurement = row.road == troad::measurements;
        ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, measurement ? QStringLiteral("Lab B") : QStringLiteral("Lab A")));
        ASSERT_NO_FATAL_FAILURE(
            pick(w->Measurementlabcb, measurement ? QStringLiteral("Lab A") : QStringLiteral("Lab B")));
        ASSERT_NO_FATAL_FAILURE(runroad(row.road, {QStringLiteral("A1.oma")}));
        const QString log = uploadlog().join(QLatin1Char('\n'));

        // FTP: logged in as A's user alone (a wrong password is refused by the server).
        const QStringList logins = two.events().filter(QStringLiteral("LOGIN")).mid(loginsbefore.size());
        if (row.route == troute::ftp) {
            EXPECT_FALSE(logins.isEmpty()) << log.toStdString();
            EXPECT_EQ(logins.filter(QStringLiteral("LOGIN usera")).size(), logins.size()) << logins.join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(serverfiles(two.root()).isEmpty()) << log.toStdString();
        }
        // The web service: every call carries A's account and its password; a measurement is never given.
        QStringList passwords;
        for (const httptest::request &req : service.requests()) {
            const uploadtest::soapcall call = uploadtest::readsoapcall(req.body);
            passwords << uploadtest::requestvalue(call, QStringLiteral("User")) + QLatin1Char(':') +
                             uploadtest::requestvalue(call, QStringLiteral("Password"));
        }
        if (row.route == troute::ws && !measurement) {
            EXPECT_GE(passwords.size(), 2) << "the upload and the day's user data";
            EXPECT_EQ(passwords.filter(QStringLiteral("1234:pwa")).size(), passwords.size())
                << passwords.join(QLatin1Char(' ')).toStdString();
        } else {
            EXPECT_EQ(passwords, QStringList());
        }
        // The script: no password in any post.
        for (const httptest::request &req : script.requests()) {
            EXPECT_FALSE(req.body.contains("pwa") || req.body.contains("pwb"));
        }
        if (row.route == troute::script) {
            EXPECT_EQ(script.requests().size(), 1) << log.toStdString();
        }
    }
}

// Laboratories whose names hold ":" or differ only in letter case. Every road that reads a page's
// laboratory entry reaches the laboratory the entry names whole; LAB= and the start's own choice take
// the entry of that very name; a name that only looks like two laboratories chooses neither.
TEST_F(UploadRules, EveryRoadReachesTheLaboratoryItsWholeNameNames)
{
    struct tlab {
        const char *id, *name, *prefix, *account;
    };
    const tlab lanlabs[] = {{"north", "Acme: North", "north/", "22"},
                            {"demo", "Demo Lab", "demo/", "33"},
                            {"shout", "DEMO LAB", "shout/", "44"}};
    auto writenamedlabs = [&] {
        // "Acme" goes by FTP, the others by a copy into their own folders.
        QStringList acme{"[Lab]",          "Name=Acme",
                         "[Data]",         "UserAccountnumber=11",
                         "Measurements=1", "URL=https://acme.example.test/"};
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("acme"), acme + routelines(troute::ftp)));
        for (const tlab &l : lanlabs) {
            const QString prefix = QString::fromLatin1(l.prefix);
            // "DEMO LAB" takes no measurements: the start's Measurements page tells which laboratory
            // it chose.
            const bool measures = QLatin1String(l.id) != QLatin1String("shout");
            QStringList lines{"[Lab]",
                              "Name=" + QString::fromLatin1(l.name),
                              "[Data]",
                              "UserAccountnumber=" + QString::fromLatin1(l.account),
                              measures ? "Measurements=1" : "Measurements=0",
                              "URL=https://" + QString::fromLatin1(l.id) + ".example.test/"};
            ASSERT_NO_FATAL_FAILURE(
                writelab(QString::fromLatin1(l.id), lines + routelines(troute::lan, prefix)));
            for (const char *kind : {"traces", "measurements"})
                QDir().mkpath(lan + prefix + QLatin1String(kind));
        }
    };
    auto writemeasurement = [this] {
        QFile file(local + QStringLiteral("Measurements/A1.oma"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("JOB=A1\r\nPANTO=8\r\nZTILT=5\r\nBVD=12.00;12.00\r\nIPD=32.00;31.50\r\n"
                   "NPD=30.50;30.00\r\nSEGHT=;\r\nOCHT=;\r\nERCD=;\r\nInset=1.50;1.50\r\n"
                   "INITIALS=AB\r\n");
    };

    // The pages' roads, each with the entry the user picks.
    enum class tpageroad { highlighted, measurements, website };
    const struct {
        const char *entry;
        tpageroad road;
        const char *place; // where the file arrives, or the address opened
        const char *account;
    } pagerows[] = {
        {"Acme: North", tpageroad::highlighted, "lan:north/traces/A1.oma", "22"},
        {"Acme: North", tpageroad::measurements, "lan:north/measurements/A1.oma", "22"},
        {"Acme: North", tpageroad::website, "https://north.example.test/", "22"},
        {"DEMO LAB", tpageroad::highlighted, "lan:shout/traces/A1.oma", "44"},
        {"Demo Lab", tpageroad::measurements, "lan:demo/measurements/A1.oma", "33"},
        {"Acme", tpageroad::website, "https://acme.example.test/", "11"},
    };
    for (const auto &row : pagerows) {
        SCOPED_TRACE(std::string(row.entry) + " / road " + std::to_string(int(row.road)));
        clean();
        ASSERT_NO_FATAL_FAILURE(writenamedlabs());
        writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        ASSERT_NO_FATAL_FAILURE(writemeasurement());
        recordedopener opener;
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        const QString entry = QString::fromLatin1(row.entry);
        switch (row.road) {
        case tpageroad::highlighted:
            ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, entry));
            EXPECT_EQ(w->Labidlbl1->text(), QString::fromLatin1(row.account));
            ASSERT_NO_FATAL_FAILURE(choose(entry, {QStringLiteral("A1.oma")}));
            w->Uploadbtn->click();
            break;
        case tpageroad::measurements:
            ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, entry));
            ASSERT_NO_FATAL_FAILURE(runroad(troad::measurements, {QStringLiteral("A1.oma")}));
            break;
        case tpageroad::website:
            ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, entry));
            EXPECT_EQ(w->Labidlbl1->text(), QString::fromLatin1(row.account));
            w->TraceWebbtn->click();
            EXPECT_EQ(opener.opened, QStringList{QString::fromLatin1(row.place)});
            break;
        }
        EXPECT_EQ(places(), row.road == tpageroad::website ? QStringList() : QStringList{row.place})
            << boxes.messages.join(QLatin1Char('\n')).toStdString();
    }

    // The single-job caller's LAB= and the laboratory chosen last time, through the program's own tick.
    const struct {
        const char *lab; // LAB=, empty for none
        const char *lastupload;
        const char *shown; // the Traces page's entry after the start
        const char *place; // where A1 arrives; empty for nowhere
        int exitstatus;
        bool measurements; // the start shows the Measurements page (the laboratory it chose takes them)
    } startrows[] = {
        {"Acme: North", "", "Acme: North", "lan:north/traces/A1.oma", 0, true},
        {"Demo Lab", "", "Demo Lab", "lan:demo/traces/A1.oma", 0, true},
        {"DEMO LAB", "", "DEMO LAB", "lan:shout/traces/A1.oma", 0, false},
        {"demo lab", "", nullptr, "", 1, true},
        {"", "Demo Lab", "Demo Lab", "", 0, true},
        {"", "DEMO LAB", "DEMO LAB", "", 0, false},
        {"", "Acme: North", "Acme: North", "", 0, true},
    };
    for (const auto &row : startrows) {
        SCOPED_TRACE(std::string("LAB=") + row.lab + " last " + row.lastupload);
        clean();
        ASSERT_NO_FATAL_FAILURE(writenamedlabs());
        writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        const bool requested = *row.lab != 0;
        {
            // A tracer port that fails to open: the main tick runs and serves the requested upload.
            QFile ini(local + tracerininame);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QByteArray("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=") + (requested ? "0" : "-1") +
                      "\r\nupload=" + row.lastupload +
                      "\r\n[orbilex]\r\ndefaultport=19\r\n[Misc]\r\nNoSSL=1\r\nShapeOnTrace=0\r\n");
        }
        const QString notaport = root + QStringLiteral("notaport");
        {
            QFile file(notaport);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        platform::setPortDevice(19, notaport);
        setcommandlineparams(requested ? QStringList{QStringLiteral("UPLOADREFS=A1"),
                                                     QStringLiteral("LAB=") + QString::fromUtf8(row.lab)}
                                       : QStringList());
        answerall boxes;
        w = std::make_unique<TTracerfm>();
        w->labconfigdownload = [](const QString &, const QString &) { return false; };
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        if (row.shown) {
            EXPECT_EQ(w->Labcb->currentText(), QString::fromLatin1(row.shown));
        }
        // The start's own choice of the Measurements page, and of its laboratory for a name given.
        EXPECT_EQ(w->PageControl->isTabVisible(w->PageControl->indexOf(w->Measurementstab)),
                  row.measurements);
        if (requested && row.shown && row.measurements) {
            EXPECT_EQ(w->Measurementlabcb->currentText(), QString::fromLatin1(row.shown));
        }
        if (requested) {
            QDeadlineTimer deadline(30000);
            while (w->isVisible() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            EXPECT_FALSE(w->isVisible()) << "the run never ended";
            EXPECT_EQ(w->exitstatus(), row.exitstatus);
        }
        platform::setPortDevice(19, QString());
        EXPECT_EQ(places(), *row.place ? QStringList{row.place} : QStringList())
            << boxes.messages.join(QLatin1Char('\n')).toStdString();
        if (row.exitstatus != 0) {
            // Both laboratories the name fits are named.
            EXPECT_EQ(
                boxes.messages.filter(QStringLiteral("Demo Lab")).filter(QStringLiteral("DEMO LAB")).size(),
                1)
                << boxes.messages.join(QLatin1Char('\n')).toStdString();
        }
        w.reset();
    }

    // The single job's own steps choose the pages' laboratory again, each through its own road: the
    // step that takes in the jobs of EXTERNAL=, and the close-down once the TRACE= job is saved. The
    // pages were switched to "Acme" meanwhile, as a user may while the caller waits.
    enum class tsingleroad { external, traced };
    const struct {
        tsingleroad road;
        const char *lab;
        const char *shown; // both pages' entry after the step; nullptr: none chosen
        const char *account;
        const char *place;
        int exitstatus;
    } steprows[] = {
        {tsingleroad::external, "Acme: North", "Acme: North", "22", "lan:north/traces/A1.oma", 0},
        {tsingleroad::external, "Demo Lab", "Demo Lab", "33", "lan:demo/traces/A1.oma", 0},
        {tsingleroad::external, "DEMO LAB", "DEMO LAB", "44", "lan:shout/traces/A1.oma", 0},
        {tsingleroad::external, "demo lab", nullptr, nullptr, "", 1},
        {tsingleroad::traced, "Acme: North", "Acme: North", "22", "lan:north/traces/A1.oma", 0},
        {tsingleroad::traced, "Demo Lab", "Demo Lab", "33", "lan:demo/traces/A1.oma", 0},
        {tsingleroad::traced, "DEMO LAB", "DEMO LAB", "44", "lan:shout/traces/A1.oma", 0},
        {tsingleroad::traced, "demo lab", nullptr, nullptr, "", 1},
    };
    for (const auto &row : steprows) {
        const bool external = row.road == tsingleroad::external;
        SCOPED_TRACE(std::string(external ? "EXTERNAL=" : "TRACE=") + " LAB=" + row.lab);
        clean();
        ASSERT_NO_FATAL_FAILURE(writenamedlabs());
        const QString outside = root + QStringLiteral("outside/");
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
        if (external) {
            QFile file(outside + QStringLiteral("A1.oma"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(jobbytes("A1"));
        } else {
            writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        }
        {
            QFile ini(local + tracerininame);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\nupload=Acme\r\n[orbilex]\r\n"
                      "defaultport=19\r\n[Misc]\r\nNoSSL=1\r\nShapeOnTrace=0\r\n");
        }
        const QString notaport = root + QStringLiteral("notaport");
        {
            QFile file(notaport);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        platform::setPortDevice(19, notaport);
        setcommandlineparams({external ? QStringLiteral("EXTERNAL=") + outside : QStringLiteral("TRACE=A1"),
                              QStringLiteral("LAB=") + QString::fromUtf8(row.lab)});
        answerall boxes;
        w = std::make_unique<TTracerfm>();
        w->labconfigdownload = [](const QString &, const QString &) { return false; };
        // The step is held until the pages are switched: a tick inside the start's or a pick's own
        // event processing would otherwise take it before the switch.
        std::function<void()> step = std::move(w->singlejobtick);
        w->singlejobtick = nullptr;
        windowfixture::startwindow(*w);
        w->RefreshTimer->stop();
        ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Acme")));
        ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Acme")));
        EXPECT_TRUE(places().isEmpty()) << "the step ran before the pages were switched";
        w->singlejobtick = std::move(step);
        if (!external) {
            // The job traced and saved, as a capture leaves it.
            w->SingleTrace = QStringLiteral("A1");
            w->SingleTraceClosedown = true;
        }
        QDeadlineTimer deadline(30000);
        while (w->isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        platform::setPortDevice(19, QString());
        EXPECT_FALSE(w->isVisible()) << "the run never ended";
        const QString said = boxes.messages.join(QLatin1Char('\n'));
        if (row.shown) {
            EXPECT_EQ(w->Labcb->currentText(), QString::fromLatin1(row.shown)) << said.toStdString();
            EXPECT_EQ(w->Labidlbl1->text(), QString::fromLatin1(row.account)) << said.toStdString();
            // "DEMO LAB" takes no measurements: its page keeps what it showed.
            if (QLatin1String(row.shown) != QLatin1String("DEMO LAB")) {
                EXPECT_EQ(w->Measurementlabcb->currentText(), QString::fromLatin1(row.shown));
            }
        } else {
            EXPECT_EQ(boxes.messages.filter(QStringLiteral("Demo Lab")).filter(QStringLiteral("DEMO LAB")).size(), 1)
                << said.toStdString();
        }
        EXPECT_EQ(w->exitstatus(), row.exitstatus) << said.toStdString();
        EXPECT_EQ(places(), *row.place ? QStringList{row.place} : QStringList()) << said.toStdString();
        w.reset();
    }
}

// A copy laboratory files "ACC-R2" as R2 in the customer folder ACC. A name with no customer before
// its "-" is refused, never filed as another job's name, and a file that would land where an earlier
// file of the same upload landed is refused: neither is stamped, and the run says it failed.
TEST_F(UploadRules, ACopyNeverLandsOnAnotherJobOfTheSameUpload)
{
    clean();
    ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"),
                                     QStringList{"[Lab]", "Name=Lab A", "[Data]", "UserAccountnumber=1234"} +
                                         routelines(troute::lan)));
    const QStringList names{QStringLiteral("-R1.oma"), QStringLiteral("R1.oma"), QStringLiteral("ACC-R2.oma"),
                            QStringLiteral("acc-R2.oma")};
    for (const QString &name : names)
        writejob(name, jobbytes(QFileInfo(name).completeBaseName().toLatin1()));
    answerall boxes;
    ASSERT_NO_FATAL_FAILURE(startprogram());
    ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
    ASSERT_NO_FATAL_FAILURE(runroad(troad::single, names));
    const QList<tarrival> got = arrivals();
    // R1 as itself; one of the two customer files, the other refused.
    ASSERT_EQ(got.size(), 2) << boxes.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(got.contains(tarrival{QStringLiteral("lan:traces/R1.oma"), jobbytes("R1")}));
    QStringList stampedones;
    for (const QString &name : names) {
        if (stamped(traces + name))
            stampedones << name;
    }
    EXPECT_FALSE(stampedones.contains(QStringLiteral("-R1.oma")));
    EXPECT_TRUE(stampedones.contains(QStringLiteral("R1.oma")));
    EXPECT_EQ(stampedones.size(), 2) << stampedones.join(QLatin1Char(' ')).toStdString();
    for (const tarrival &a : got) {
        if (a.place == QLatin1String("lan:traces/R1.oma"))
            continue;
        const QString sent = stampedones.contains(QStringLiteral("ACC-R2.oma")) ? QStringLiteral("ACC-R2")
                                                                                : QStringLiteral("acc-R2");
        EXPECT_EQ(a.bytes, jobbytes(sent.toLatin1()));
        EXPECT_EQ(a.place.toLower(), QStringLiteral("lan:traces/acc/r2.oma"));
    }
    EXPECT_EQ(w->exitstatus(), 1) << "the run says it failed";
    const QString said = boxes.messages.join(QLatin1Char('\n'));
    EXPECT_TRUE(said.contains(QStringLiteral("Upload Failed"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("-R1.oma"))) << said.toStdString();
}

// A laboratory's folder is found in any letter case, as every stored path is: a LAN laboratory whose
// folder is written "LAN/Traces" while the disk holds "lan/traces", or a job for the customer "ACC"
// whose folder there is "acc", sends into the folder that is there. A second folder made as written
// would take the job where the laboratory never reads it (on the local disk, for a share's folder),
// the job stamped as sent. Each road that makes a laboratory's folder or copies into it is a row: Lab
// set up's Update makes a new laboratory's folder only where none is found.
TEST_F(UploadRules, ACopyGoesIntoTheLaboratorysFolderWhateverTheLetterCaseItIsWrittenIn)
{
    struct tcase {
        const char *what;
        troad road;
        QString traces;       // the laboratory's Folder as its file writes it, below the LAN folder's parent
        QString measurements; // its measurement folder, likewise
        QString job;          // the job (or the measurement) sent
        bool nidek;
        QStringList places; // where it arrives
        QString typed;      // the Folder typed into Lab set up and written by Update, before the road
        QString typedmeasurements; // and the Measurements typed there
    };
    const QString lanname = QDir(lan).dirName();
    const QString other = lanname.toUpper();
    ASSERT_NE(other, lanname);
    const QList<tcase> cases{
        {"Upload Highlighted, the folder in capitals",
         troad::highlighted,
         other + "/TRACES",
         other + "/MEASUREMENTS",
         "A1.oma",
         false,
         {"lan:traces/A1.oma"},
         {},
         {}},
        {"Upload Highlighted, the job and its twin",
         troad::highlighted,
         other + "/Traces",
         other + "/Measurements",
         "A1.oma",
         true,
         {"lan:traces/A1.nidek", "lan:traces/A1.oma"},
         {},
         {}},
        {"UPLOADREFS=, the customer's folder in small letters",
         troad::single,
         lanname + "/traces",
         lanname + "/measurements",
         "ACC-A1.oma",
         false,
         {"lan:traces/acc/A1.oma"},
         {},
         {}},
        {"the Measurements page, its folder in capitals",
         troad::measurements,
         other + "/TRACES",
         other + "/MEASUREMENTS",
         "A1.oma",
         false,
         {"lan:measurements/A1.oma"},
         {},
         {}},
        {"Lab set up's Update, then Upload Highlighted",
         troad::highlighted,
         lanname + "/traces",
         lanname + "/measurements",
         "A1.oma",
         false,
         {"lan:traces/A1.oma"},
         other + "/TRACES",
         {}},
        {"Lab set up's Update with both folders in capitals, then the Measurements page",
         troad::measurements,
         lanname + "/traces",
         lanname + "/measurements",
         "A1.oma",
         false,
         {"lan:measurements/A1.oma"},
         other + "/TRACES",
         other + "/MEASUREMENTS"},
    };
    const QString parent = QFileInfo(QDir::cleanPath(lan)).path() + QLatin1Char('/');
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        // A folder an earlier row made as written would be found as it is.
        QDir(parent + other).removeRecursively();
        QDir().mkpath(lan + QStringLiteral("traces/acc"));
        QStringList lines{"[Lab]",
                          "Name=Lab A",
                          "[Data]",
                          "UserAccountnumber=1234",
                          "Measurements=1",
                          "Site=LAN",
                          "Hosttracefolder=" + parent + c.traces,
                          "HostMeasurementfolder2=" + encrypttohex(parent + c.measurements)};
        if (c.nidek)
            lines << "Nidek=1";
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), lines));
        const QString job = writejob(c.job, jobbytes(QFileInfo(c.job).completeBaseName().toLatin1()));
        const QString measurement = local + QStringLiteral("Measurements/") + c.job;
        {
            QFile file(measurement);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                "JOB=A1\r\nPANTO=8\r\nZTILT=5\r\nBVD=12.00;12.00\r\nIPD=32.00;31.50\r\n"
                "NPD=30.50;30.00\r\nSEGHT=;\r\nOCHT=;\r\nERCD=;\r\nInset=1.50;1.50\r\nINITIALS=AB\r\n");
        }
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
        ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab A")));
        if (!c.typed.isEmpty()) {
            // Lab set up shows laboratory A and writes it again with the Folder typed.
            w->PageControl->setCurrentWidget(w->ftpsetuptab);
            TLabsetuppage &p = *w->Labsetuppage;
            p.FTPPassed->setText(labsetuppassword(platform::clock().now().date()));
            w->labstv->setCurrentItem(
                w->labstv->findItems(QStringLiteral("laba"), Qt::MatchExactly).value(0));
            p.labstvClick();
            p.Tracefoldered->setText(parent + c.typed);
            if (!c.typedmeasurements.isEmpty())
                p.Measurementsfoldered->setText(parent + c.typedmeasurements);
            p.UpdateftpconfigbtnClick();
            ASSERT_EQ(readlabsetup(labs, QStringLiteral("laba")).tracefolder, parent + c.typed)
                << boxes.messages.join(QLatin1Char('\n')).toStdString();
            if (!c.typedmeasurements.isEmpty()) {
                ASSERT_EQ(readlabsetup(labs, QStringLiteral("laba")).measurementsfolder,
                          parent + c.typedmeasurements);
            }
        }
        ASSERT_NO_FATAL_FAILURE(runroad(c.road, {c.job}));

        QStringList expected = c.places;
        expected.sort();
        EXPECT_EQ(places(), expected) << uploadlog().join(QLatin1Char('\n')).toStdString();
        // No folder was made beside the laboratory's.
        EXPECT_FALSE(QFileInfo::exists(parent + other));
        EXPECT_EQ(QDir(lan).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("measurements"), QStringLiteral("traces")}));
        EXPECT_EQ(QDir(lan + QStringLiteral("traces")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("acc")});
        // What went is stamped, and the run said nothing failed.
        EXPECT_TRUE(stamped(c.road == troad::measurements ? measurement : job));
        EXPECT_TRUE(boxes.messages.filter(QStringLiteral("Upload Failed")).isEmpty())
            << boxes.messages.join(QLatin1Char('\n')).toStdString();
    }
}

// Every box answered, a question about replacing a job with the answer given.
class replyto : public dialogprovider
{
public:
    explicit replyto(int answer) : m_answer(answer) {}
    QStringList messages;
    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        return request.message.endsWith(QLatin1String("Replace it?")) ? m_answer : mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }

private:
    int m_answer;
    dialogprovideroverride m_install{this};
};

// Copy mode (COPY TRACE=<name>): the one job highlighted is copied under the single job's name and
// that copy is sent. The copy is named as the single job would be (its reference encoded: "a b" is
// "a%20b.oma"); beside a job whose name differs from it only in letter case or in the form of its
// letters ("Case.oma" for "case", "%E9.oma" for "e" and a combining accent) it is refused, both named;
// a job of that name is replaced only when the user says so; a copy that fails sends nothing (never
// the older job of that name). What the boxes say, the exit status says.
TEST_F(UploadRules, CopyModeSendsTheCopyItMadeOrNothing)
{
    const struct {
        const char *single;
        bool older;          // a job of the single name lies in the trace folder already
        int answer;          // to "Replace it?"
        bool fails;          // the copy's write fails (a full disk)
        const char *arrives; // the name at the laboratory, holding X's bytes; empty: nothing arrives
        const char *said;    // a text the boxes show
        int exitstatus;
        bool blocked; // X has a picture, and a folder stands at the name the copy's picture takes
    } rows[] = {
        {"REF", false, mryes, false, "REF.oma", "Upload completed", 0, false},
        {"J72", true, mrno, false, "", "Nothing was uploaded.", 1, false},
        {"J72", true, mryes, false, "J72.oma", "Upload completed", 0, false},
        {"case", false, mrno, false, "", "Reference already in use: case would be a twin of the job Case,", 1,
         false},
        {"e\xcc\x81", false, mrno, false, "", "in use: e\xcc\x81 would be a twin of the job \xc3\xa9,", 1,
         false},
        {"a b", false, mryes, false, "a%20b.oma", "Upload completed", 0, false},
        {"a b", true, mryes, false, "a%20b.oma", "Upload completed", 0, false},
        {"REF", true, mryes, true, "", "Nothing was uploaded.", 1, false},
        {"REF", false, mryes, true, "", "Nothing was uploaded.", 1, false},
        {"REF", false, mryes, false, "", "Nothing was uploaded.", 1, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.single) + (row.older ? " older" : "") + (row.fails ? " fails" : "") +
                     (row.blocked ? " picture blocked" : "") + " answer " + std::to_string(row.answer));
        clean();
        ASSERT_NO_FATAL_FAILURE(writelab(
            QStringLiteral("laba"), QStringList{"[Lab]", "Name=Lab A", "[Data]", "UserAccountnumber=1234"} +
                                        routelines(troute::lan)));
        const QString single = QString::fromUtf8(row.single);
        writejob(QStringLiteral("X.oma"), jobbytes("X"));
        // Jobs whose names differ from the single job's only in letter case or in the form of a letter.
        writejob(QStringLiteral("Case.oma"), jobbytes("Case"));
        writejob(QStringLiteral("%E9.oma"), jobbytes("E9"));
        if (row.older)
            writejob(encodejobname(single) + QStringLiteral(".oma"), jobbytes(row.single));
        if (row.blocked) {
            writejob(QStringLiteral("X.jpg"), "picture of X");
            ASSERT_TRUE(QDir().mkpath(traces + single + QStringLiteral(".jpg/inside")));
        }
        QMap<QString, QByteArray> before;
        for (const QString &name : QDir(traces).entryList(QDir::Files))
            before[name] = readbytes(traces + name);
        replyto boxes(row.answer);
        ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("COPY"), QStringLiteral("TRACE=") + single}));
        if (row.fails) {
            const QString target = traces + encodejobname(single) + QStringLiteral(".oma");
            platform::setOpenHook([target](const QString &path, QIODevice::OpenMode mode) {
                return path.startsWith(target) && (mode & QIODevice::WriteOnly) ? int(platform::ErrorDiskFull)
                                                                                : 0;
            });
        }
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lab A"), {QStringLiteral("X.oma")}));
        w->Uploadbtn->click();
        platform::setOpenHook({});
        const QString said = boxes.messages.join(QLatin1Char('\n'));
        EXPECT_TRUE(said.contains(QString::fromUtf8(row.said))) << said.toStdString();
        EXPECT_EQ(boxes.messages.filter(QStringLiteral("Replace it?")).size(), row.older ? 1 : 0)
            << said.toStdString();
        EXPECT_EQ(w->exitstatus(), row.exitstatus);
        const QList<tarrival> expected =
            *row.arrives ? QList<tarrival>{{QStringLiteral("lan:traces/") + QString::fromLatin1(row.arrives),
                                            jobbytes("X")}}
                         : QList<tarrival>();
        EXPECT_EQ(arrivals(), expected) << said.toStdString();
        // The trace folder: the copy where one was made and sent, every other job as it was.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (*row.arrives && it.key() == QLatin1String(row.arrives))
                continue;
            EXPECT_EQ(readbytes(traces + it.key()), it.value()) << it.key().toStdString();
        }
        if (*row.arrives) {
            const QString copy = traces + QString::fromLatin1(row.arrives);
            EXPECT_TRUE(stamped(copy));
            QByteArray unstamped;
            for (const QString &line : readlines(copy)) {
                if (!line.startsWith(QLatin1String("_Uploaded=")))
                    unstamped += line.toLatin1() + "\r\n";
            }
            EXPECT_EQ(unstamped, jobbytes("X"));
        } else {
            EXPECT_EQ(QDir(traces).entryList(QDir::Files).size(), before.size());
        }
        w.reset();
    }
}

// Every box answered; while the box of the road's wait is open (found by a text it shows) the
// middle runs once.
class middleof : public dialogprovider
{
public:
    explicit middleof(QString waitfor, std::function<void()> middle = {}, int answer = mryes,
                      QVariant value = QStringLiteral("pw-typed"))
        : m_waitfor(std::move(waitfor)), m_middle(std::move(middle)), m_answer(answer),
          m_value(std::move(value))
    {
    }
    QStringList messages;
    int ran = 0;
    int execute(tdialogrequest &request) override
    {
        messages << request.title + QLatin1Char('|') + request.message;
        if (m_waitfor.isEmpty() || !(request.title + QLatin1Char('|') + request.message).contains(m_waitfor))
            return mrok;
        if (m_middle) {
            ++ran;
            m_middle();
        }
        request.value = m_value;
        return m_answer;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }

private:
    QString m_waitfor;
    std::function<void()> m_middle;
    int m_answer;
    QVariant m_value;
    dialogprovideroverride m_install{this};
};

// A road that asks a question, opens a window or lets events run holds the jobs the user chose by
// their file names and contents, never by their list rows: a job the tracer sends meanwhile is saved,
// lists the folder anew (the rows are made again) and is highlighted. The road then acts on the jobs
// chosen, and never on the job that came. Every such road of the Traces page: Copy Highlighted's
// question, Archive's folder choice and its "Replace the archived job?", the upload's question for the
// laboratory account and the events it lets run while its status is shown.
TEST_F(UploadE2E, AJobCapturedWhileARoadWaitsLeavesTheRoadOnTheJobsChosen)
{
    enum class troadwait { copyquestion, archivefolder, archivereplaced, accountquestion, uploadstatus };
    const struct {
        troadwait wait;
        const char *name;
    } roads[] = {{troadwait::copyquestion, "Copy Highlighted's question"},
                 {troadwait::archivefolder, "Archive's folder choice"},
                 {troadwait::archivereplaced, "Archive's Replace the archived job?"},
                 {troadwait::accountquestion, "the upload's laboratory account question"},
                 {troadwait::uploadstatus, "the events of the upload's status line"}};
    const QString archive = root + QStringLiteral("archived/");
    const QString labfolder = lan + QStringLiteral("traces/");
    for (const auto &row : roads) {
        SCOPED_TRACE(row.name);
        w.reset();
        for (const QString &folder : {traces, archive, labfolder, labs}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        QStringList lab{"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + labfolder};
        if (row.wait != troadwait::accountquestion)
            lab << "UserAccountnumber=77";
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("lanlab"), lab));
        const QByteArray j7100 = jobbytes("7100");
        const QByteArray j7200 = jobbytes("7200");
        writejob(QStringLiteral("7100.oma"), j7100);
        writejob(QStringLiteral("7200.oma"), j7200);
        // Both chosen jobs were archived before: Archive asks about each.
        for (const char *job : {"7100", "7200"}) {
            QFile file(archive + QLatin1String(job) + QStringLiteral(".oma"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("JOB=earlier\r\n");
        }
        ASSERT_NO_FATAL_FAILURE(startprogram());

        // The tracer's job 7300, saved as the capture saves it.
        QByteArray captured;
        auto capture = [this, &captured] {
            if (!captured.isEmpty())
                return;
            auto link = std::move(w->v);
            w->v = std::make_unique<tvcaobj>();
            w->v->dataobj->jobdatalist =
                capturejobs::jobrecords(QStringLiteral("7300"), QStringLiteral("18.00"));
            w->savetracetolocalfile();
            w->v = std::move(link);
            captured = readbytes(traces + QStringLiteral("7300.oma"));
            ASSERT_FALSE(captured.isEmpty());
            ASSERT_TRUE(w->findtracerow(QStringLiteral("7300.oma"))) << "the list was made anew";
        };
        const QStringList chosen =
            row.wait == troadwait::archivereplaced || row.wait == troadwait::uploadstatus
                ? QStringList{QStringLiteral("7100.oma"), QStringLiteral("7200.oma")}
                : QStringList{QStringLiteral("7200.oma")};
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), chosen));
        std::unique_ptr<middleof> boxes;
        switch (row.wait) {
        case troadwait::copyquestion:
            boxes = std::make_unique<middleof>(QStringLiteral("Copy Highlighted"), capture, mrok,
                                               QStringLiteral("7201"));
            w->CopyBtnClick();
            break;
        case troadwait::archivefolder:
        case troadwait::archivereplaced:
            // Each archived job is replaced; the job comes while the first question is open.
            boxes = std::make_unique<middleof>(QStringLiteral("Replace the archived job?"),
                                               row.wait == troadwait::archivereplaced
                                                   ? std::function<void()>(capture)
                                                   : std::function<void()>());
            setfolderpicker([&](QWidget *, const QString &, const QString &, QString &folder) {
                if (row.wait == troadwait::archivefolder)
                    capture();
                folder = archive;
                return true;
            });
            w->ArchivebtnClick();
            setfolderpicker({});
            break;
        case troadwait::accountquestion:
            boxes = std::make_unique<middleof>(QStringLiteral("Missing Lab Account number"), capture, mrok,
                                               QStringLiteral("77"));
            w->Uploadbtn->click();
            break;
        case troadwait::uploadstatus:
            boxes = std::make_unique<middleof>(QString());
            // The job comes with the first events the upload lets run.
            QTimer::singleShot(0, w.get(), capture);
            w->Uploadbtn->click();
            break;
        }
        ASSERT_FALSE(captured.isEmpty()) << "the road never waited";
        const QString said = boxes->messages.join(QLatin1Char('\n'));

        // The job that came is left as it came: not copied, archived, sent or stamped.
        EXPECT_EQ(readbytes(traces + QStringLiteral("7300.oma")), captured);
        EXPECT_FALSE(QFileInfo::exists(archive + QStringLiteral("7300.oma")));
        EXPECT_FALSE(QFileInfo::exists(labfolder + QStringLiteral("7300.oma")));
        switch (row.wait) {
        case troadwait::copyquestion:
            EXPECT_EQ(readbytes(traces + QStringLiteral("7201.oma")), j7200) << said.toStdString();
            EXPECT_EQ(readbytes(traces + QStringLiteral("7200.oma")), j7200);
            break;
        case troadwait::archivefolder:
        case troadwait::archivereplaced:
            for (const QString &job : chosen) {
                EXPECT_FALSE(QFileInfo::exists(traces + job)) << job.toStdString() << said.toStdString();
                EXPECT_EQ(readbytes(archive + job), job.startsWith(QLatin1String("7100")) ? j7100 : j7200)
                    << job.toStdString();
            }
            break;
        case troadwait::accountquestion:
        case troadwait::uploadstatus:
            for (const QString &job : chosen) {
                EXPECT_EQ(readbytes(labfolder + job), job.startsWith(QLatin1String("7100")) ? j7100 : j7200)
                    << job.toStdString() << said.toStdString();
                EXPECT_TRUE(stamped(traces + job)) << job.toStdString();
            }
            break;
        }
        w.reset();
    }
}

// A road that keeps a job across a window or a question acts on the job the user chose, or on the
// job the question named. A job saved anew under that name in the middle is named; it is not sent,
// stamped, copied over, replaced or archived as the job chosen. Every road of the main window that
// waits so: the size-correction window of an upload, the laboratory's password question, copy
// mode's "Replace it?" (for the job copied and for the job replaced), Archive's folder choice and
// its "Replace the archived job?", Copy Highlighted's question.
TEST_F(UploadRules, AJobSavedAnewWhileARoadWaitsIsNamedAndNotTakenForTheJobChosen)
{
    enum class troadwait {
        correction,
        password,
        copyofchosen,
        copyreplaced,
        archivefolder,
        archivereplaced,
        copyhighlighted
    };
    const struct {
        troadwait wait;
        troute route;
        bool ascii; // the laboratory wants ASCII copies
        const char *name;
    } roads[] = {{troadwait::correction, troute::lan, false, "Adjust Trace Size, LAN"},
                 {troadwait::correction, troute::lan, true, "Adjust Trace Size, LAN, ASCII copies"},
                 {troadwait::correction, troute::ftp, false, "Adjust Trace Size, FTP"},
                 {troadwait::correction, troute::script, false, "Adjust Trace Size, script"},
                 {troadwait::correction, troute::ws, false, "Adjust Trace Size, web service"},
                 {troadwait::password, troute::ws, false, "the laboratory's password question"},
                 {troadwait::copyofchosen, troute::lan, false, "copy mode's Replace it?, the job copied"},
                 {troadwait::copyreplaced, troute::lan, false, "copy mode's Replace it?, the job replaced"},
                 {troadwait::archivefolder, troute::lan, false, "Archive's folder choice"},
                 {troadwait::archivereplaced, troute::lan, false, "Archive's Replace the archived job?"},
                 {troadwait::copyhighlighted, troute::lan, false, "Copy Highlighted's question"}};
    const QString archive = root + QStringLiteral("archived/");
    for (const auto &row : roads) {
        const troadwait road = row.wait;
        for (const tsavedanew how : {tsavedanew::retrace, tsavedanew::otherprogram}) {
            SCOPED_TRACE(std::string(row.name) + " / " + savedanewname(how));
            clean();
            QDir(archive).removeRecursively();
            QDir().mkpath(archive);
            QStringList lab{"[Lab]", "Name=Lab A", "[Data]", "UserAccountnumber=1234"};
            lab << routelines(row.route);
            if (row.ascii)
                lab << "ForceAscii=1";
            if (road == troadwait::correction)
                lab << "ApplyCorrection=1"
                    << "[Correction]"
                    << "Fullrim=0.20";
            // Control days ask for the user data after the upload, and with no password kept, for
            // the password first.
            if (road == troadwait::password)
                lab << "[Control]"
                    << "Shape=0"
                    << "LocalDays=7";
            else
                lab << "[1234]"
                    << "Password=" + encrypttohex("pwa");
            ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), lab));
            const QByteArray a1 = jobbytes("A1");
            const QString job = writejob(QStringLiteral("A1.oma"), a1);
            const QString j72 = writejob(QStringLiteral("J72.oma"), jobbytes("J72"));
            const QString archived = archive + QStringLiteral("A1.oma");
            {
                QFile file(archived);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(jobbytes("A1"));
            }
            QMap<QString, QByteArray> expected; // every file of the trace and archive folders
            for (const QString &path : {job, j72, archived})
                expected[path] = readbytes(path);
            QString saved;
            QByteArray savedbytes;
            auto middle = [&saved, &savedbytes, how] {
                ASSERT_TRUE(savedbytes.isEmpty()) << "saved twice";
                savedbytes = saveanew(saved, how);
            };
            const bool copymode = road == troadwait::copyofchosen || road == troadwait::copyreplaced;
            ASSERT_NO_FATAL_FAILURE(startprogram(
                copymode ? QStringList{QStringLiteral("COPY"), QStringLiteral("TRACE=J72")} : QStringList()));
            std::unique_ptr<middleof> boxes;
            switch (road) {
            case troadwait::correction:
                saved = job;
                boxes = std::make_unique<middleof>(QString());
                w->sizecorrection = [&middle](const QStringList &, QString &correction, tomafileobj &,
                                              const QString &) {
                    middle();
                    correction = QStringLiteral("0.20");
                    return mrok;
                };
                break;
            case troadwait::password:
                saved = job;
                boxes = std::make_unique<middleof>(QStringLiteral("Missing Lab Account password"), middle);
                break;
            case troadwait::copyofchosen:
            case troadwait::copyreplaced:
                saved = road == troadwait::copyofchosen ? job : j72;
                boxes = std::make_unique<middleof>(QStringLiteral("Replace it?"), middle);
                break;
            case troadwait::archivefolder:
                saved = job;
                boxes = std::make_unique<middleof>(QStringLiteral("Replace the archived job?"));
                setfolderpicker([&](QWidget *, const QString &, const QString &, QString &folder) {
                    middle();
                    folder = archive;
                    return true;
                });
                break;
            case troadwait::archivereplaced:
                saved = archived;
                boxes = std::make_unique<middleof>(QStringLiteral("Replace the archived job?"), middle);
                setfolderpicker([&](QWidget *, const QString &, const QString &, QString &folder) {
                    folder = archive;
                    return true;
                });
                break;
            case troadwait::copyhighlighted:
                saved = job;
                boxes = std::make_unique<middleof>(QStringLiteral("Copy Highlighted"), middle, mrok,
                                                   QStringLiteral("A2"));
                break;
            }
            ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lab A"), {QStringLiteral("A1.oma")}));
            if (road == troadwait::archivefolder || road == troadwait::archivereplaced)
                w->ArchivebtnClick();
            else if (road == troadwait::copyhighlighted)
                w->CopyBtnClick();
            else
                w->Uploadbtn->click();
            setfolderpicker({});
            ASSERT_FALSE(savedbytes.isEmpty()) << "the road never waited";
            expected[saved] = savedbytes;

            const QString said = boxes->messages.join(QLatin1Char('\n'));
            EXPECT_TRUE(said.contains(QFileInfo(saved).fileName() +
                                      QStringLiteral(" changed on disk after it was chosen")))
                << said.toStdString();
            // What reached the laboratory: the job as the user chose it, or nothing.
            const QList<tarrival> got = arrivals();
            switch (road) {
            case troadwait::correction:
            case troadwait::password:
                ASSERT_EQ(got.size(), 1);
                EXPECT_TRUE(got[0].bytes.contains("VEN=SIM\r\n")) << got[0].bytes.toStdString();
                EXPECT_TRUE(got[0].bytes.contains("_NOTE=caf\xe9\r\n")) << got[0].bytes.toStdString();
                if (road == troadwait::password) {
                    EXPECT_EQ(got[0].bytes, a1);
                }
                break;
            default:
                EXPECT_EQ(got, QList<tarrival>());
                break;
            }
            if (copymode) {
                EXPECT_TRUE(said.contains(QStringLiteral("Nothing was uploaded."))) << said.toStdString();
                EXPECT_EQ(w->exitstatus(), 1);
            }
            // The trace and archive folders: the file saved anew as it was saved, unstamped; every
            // other file as it was.
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                EXPECT_EQ(readbytes(it.key()), it.value()) << it.key().toStdString();
            EXPECT_EQ(QDir(traces).entryList(QDir::Files).size(), 2);
            EXPECT_EQ(QDir(archive).entryList(QDir::Files), QStringList{QStringLiteral("A1.oma")});
            w.reset();
        }
    }
}

// Two jobs highlighted with the mouse and another one the current row, as a user leaves them: a
// retrace of one of the two, saved while the size-correction window is open for it, is named and not
// marked as sent; the other job goes and is marked; the current row's job is neither sent nor touched.
// The retraced job is named by its reference, or by a file name that differs from its reference ("AB 12"
// kept as "AB%2012.oma").
TEST_F(UploadRules, ARetraceWhileTheCorrectionWindowIsOpenIsNotMarkedWhicheverRowIsCurrent)
{
    const struct {
        const char *file;
        const char *reference;
    } retracedjobs[] = {{"A1.oma", "A1"}, {"AB%2012.oma", "AB 12"}};
    const struct {
        troute route;
        bool ascii;
        const char *name;
    } routes[] = {{troute::lan, false, "LAN"},
                  {troute::lan, true, "LAN, ASCII copies"},
                  {troute::ftp, false, "FTP"},
                  {troute::script, false, "script"},
                  {troute::ws, false, "web service"}};
    for (const auto &retracedjob : retracedjobs)
        for (const auto &row : routes) {
            SCOPED_TRACE(std::string(row.name) + ", " + retracedjob.file);
            const QString retracedfile = QString::fromLatin1(retracedjob.file);
            clean();
            QStringList lab{"[Lab]", "Name=Lab A", "[Data]", "UserAccountnumber=1234"};
            lab << routelines(row.route);
            if (row.ascii)
                lab << "ForceAscii=1";
            lab << "ApplyCorrection=1"
                << "[Correction]"
                << "Fullrim=0.20"
                << "[1234]"
                << "Password=" + encrypttohex("pwa");
            ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), lab));
            const QString a1 = writejob(retracedfile, jobbytes(retracedjob.reference));
            const QString b2 = writejob(QStringLiteral("B2.oma"), jobbytes("B2"));
            const QByteArray j72 = jobbytes("J72");
            const QString current = writejob(QStringLiteral("J72.oma"), j72);
            ASSERT_NO_FATAL_FAILURE(startprogram());
            QByteArray retraced;
            w->sizecorrection = [&](const QStringList &, QString &correction, tomafileobj &,
                                    const QString &job) {
                if (job != QLatin1String("B2") && retraced.isEmpty())
                    retraced = saveanew(a1, tsavedanew::retrace);
                correction = QStringLiteral("0.20");
                return mrok;
            };
            middleof boxes{QString()};
            ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lab A"), {retracedfile, QStringLiteral("B2.oma")},
                                           QStringLiteral("J72.oma")));
            w->Uploadbtn->click();
            ASSERT_FALSE(retraced.isEmpty()) << "the correction window never opened for " << retracedjob.file;
            const QString said = boxes.messages.join(QLatin1Char('\n'));
            // The job named by its own name, wherever the message stands in the box.
            EXPECT_TRUE(said.contains(
                QRegularExpression(QStringLiteral("(^|[\\n|])") + QRegularExpression::escape(retracedfile) +
                                   QStringLiteral(" changed on disk after it was chosen"))))
                << said.toStdString();
            EXPECT_EQ(readbytes(a1), retraced) << "the retrace is not marked as sent";
            EXPECT_TRUE(stamped(b2));
            EXPECT_EQ(readbytes(current), j72);
            QStringList sent;
            for (const tarrival &arrival : arrivals())
                sent << QFileInfo(arrival.place).completeBaseName();
            EXPECT_FALSE(sent.contains(QStringLiteral("J72"))) << sent.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(sent.contains(QStringLiteral("B2"))) << sent.join(QLatin1Char(' ')).toStdString();
            w.reset();
        }
}

// A box the single-job caller's user must read stays until it is answered: the main timer ticks on
// while it is open and ends nothing; once it is answered the run ends as the box said.
class readslowly : public dialogprovider
{
public:
    explicit readslowly(QTimer *&timer) : m_timer(timer) {}
    QStringList messages;
    QList<bool> shownwhileopen; // the window still shown once the timer ticked while the box was open
    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        int ticks = 0;
        QMetaObject::Connection counted = QObject::connect(m_timer, &QTimer::timeout, [&ticks] { ++ticks; });
        QDeadlineTimer deadline(10000);
        while (ticks < 5 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QObject::disconnect(counted);
        shownwhileopen << (ticks >= 5 && mainform() && mainform()->isVisible());
        return mrok;
    }
    int showblocked(QWidget *, QDialog *) override { return mrok; }

private:
    QTimer *&m_timer;
    dialogprovideroverride m_install{this};
};

TEST_F(UploadE2E, ARefusalOfTheSingleJobStaysUntilItIsAnswered)
{
    {
        QFile ini(local + tracerininame);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=19\r\n"
                  "[Misc]\r\nNoSSL=1\r\nShapeOnTrace=0\r\n");
    }
    const QString notaport = root + QStringLiteral("notaport");
    {
        QFile file(notaport);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    platform::setPortDevice(19, notaport);
    // 42 Greek letters: too long for a job's name.
    setcommandlineparams({QStringLiteral("TRACE=") + QString(42, QChar(0x03a9))});
    QTimer *timer = nullptr;
    readslowly boxes(timer);
    w = std::make_unique<TTracerfm>();
    timer = w->MainTimer;
    w->labconfigdownload = [](const QString &, const QString &) { return false; };
    windowfixture::startwindow(*w);
    w->RefreshTimer->stop();
    QDeadlineTimer deadline(30000);
    while (w->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    platform::setPortDevice(19, QString());
    EXPECT_FALSE(w->isVisible()) << "the run never ended";
    ASSERT_FALSE(boxes.messages.isEmpty());
    EXPECT_TRUE(boxes.messages.first().contains(QStringLiteral("too long")))
        << boxes.messages.first().toStdString();
    EXPECT_EQ(boxes.shownwhileopen.first(), true) << "the window went while its box was open";
    EXPECT_EQ(w->exitstatus(), 1);
}

} // namespace

// A job goes to a laboratory that wants twins with its twin, or not at all: when the twin cannot follow
// (the server's disk fills after the job, a folder stands at the twin's name, the script refuses it),
// the job just sent is taken off again where the route can (FTP, LAN), and where it cannot (a post) the
// failure says that the job is at the laboratory without its twin. Nothing is stamped.
// A twin the outside converter does not give is named with the file that failed and why, after
// "Nidek file not created: <twin>", on every route that sends a twin, and the job does not go without
// it: nothing sent, nothing stamped. The converter's output is read as a file from outside is: one
// larger than a Nidek record (3000 bytes, the most Import reads of a Nidek file) is no twin of the job.
TEST_F(UploadRules, ATwinNotMadeIsNamedWithWhyAndItsJobStays)
{
    const QString ascii = getlocalfolder() + QStringLiteral("__ASCII.OMA");
    enum class tfault { toolarge, nooutput, asciiblocked };
    const struct {
        const char *name;
        tfault fault;
        QByteArray converter;
        QString why; // after the file's name in the box
    } faults[] = {
        {"an output larger than a Nidek record", tfault::toolarge,
         "#!/bin/sh\nhead -c 3001 /dev/zero > \"$1.NDK\"\n",
         ascii + QStringLiteral(".NDK: The file is too large for a Nidek record: 3001 bytes, at most 3000.")},
        {"no output", tfault::nooutput, "#!/bin/sh\nexit 0\n",
         ascii + QStringLiteral(".NDK: ") + platform::winErrorText(platform::ErrorFileNotFound)},
        {"a folder where the converter's input goes", tfault::asciiblocked,
         "#!/bin/sh\nhead -c 100 /dev/zero > \"$1.NDK\"\n",
         ascii + QStringLiteral(": ") + platform::winErrorText(platform::ErrorAccessDenied)}};
    for (const auto &fault : faults) {
        {
            QFile file(root + QStringLiteral("program/OMA2NDK.exe"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(fault.converter);
        }
        for (troute route : {troute::lan, troute::ftp, troute::script}) {
            SCOPED_TRACE(std::string(fault.name) + ", " + routename(route));
            clean();
            ASSERT_NO_FATAL_FAILURE(writelabs(route, true, false));
            QFile::remove(ascii);
            QDir(ascii).removeRecursively();
            if (fault.fault == tfault::asciiblocked) {
                ASSERT_TRUE(QDir().mkpath(ascii));
            }
            const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
            answerall boxes;
            ASSERT_NO_FATAL_FAILURE(startprogram());
            ASSERT_NO_FATAL_FAILURE(runroad(troad::highlighted, {QStringLiteral("A1.oma")}));
            const QString said = boxes.messages.join(QLatin1Char('\n'));
            EXPECT_EQ(arrivals(), QList<tarrival>());
            EXPECT_FALSE(stamped(job));
            EXPECT_TRUE(said.contains(QStringLiteral("|Upload Failed\n"))) << said.toStdString();
            const QStringList named =
                said.split(QLatin1Char('\n')).filter(QStringLiteral("Nidek file not created: A1.nidek"));
            EXPECT_EQ(named, QStringList{QStringLiteral("A1.oma: Nidek file not created: A1.nidek (") +
                                         fault.why + QLatin1Char(')')})
                << said.toStdString();
            w.reset();
        }
    }
    QDir(ascii).removeRecursively();
}

TEST_F(UploadRules, AJobGoesWithItsTwinOrNotAtAll)
{
    // The job (237 bytes) fits a single upload, its twin (243 bytes) does not.
    testsupport::FtpServer quota{{testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"),
                                                       QStringLiteral("elradfmw"), QString(), 240)}};
    ASSERT_TRUE(quota.started()) << quota.error().toStdString();
    httptest::server refusing{[](const httptest::request &req) {
        return req.body.contains(".nidek\"") ? httptest::response::text(500, "disk full")
                                             : httptest::response::text(200, "OK");
    }};
    ASSERT_TRUE(refusing.listening());
    enum class tblock { fulldisk, folder, refused };
    const struct {
        troute route;
        tblock block;
        const char *said; // besides "Upload Failed"
    } rows[] = {{troute::ftp, tblock::fulldisk, ""},
                {troute::ftp, tblock::folder, ""},
                {troute::lan, tblock::folder, ""},
                {troute::script, tblock::refused, "A1.oma is at the laboratory without its twin"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(routename(row.route)) + " / " + std::to_string(int(row.block)));
        clean();
        QDir(quota.root()).removeRecursively();
        QDir().mkpath(quota.root());
        QStringList lines{"[Lab]", "Name=Lab A", "[Data]", "UserAccountnumber=1234", "Nidek=1"};
        QString server; // the laboratory's files
        switch (row.route) {
        case troute::ftp: {
            const testsupport::FtpServer &s = row.block == tblock::fulldisk ? quota : ftp;
            lines << "Site=" + s.site() << "User=lab" << "Apassword=secret-pw" << "Passive=1" << "PHP=0"
                  << "Hosttracefolder=traces";
            server = s.root();
            break;
        }
        case troute::lan:
            lines << routelines(troute::lan);
            server = lan;
            break;
        default:
            lines << "Site=127.0.0.1:" + QString::number(refusing.port()) << "PHP=1" << "Hosttracefolder=traces";
            break;
        }
        if (row.block == tblock::folder) {
            ASSERT_TRUE(QDir().mkpath(server + (row.route == troute::lan ? QStringLiteral("/traces/A1.nidek")
                                                                        : QStringLiteral("/traces/1234/A1.nidek"))));
        }
        ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("laba"), lines));
        const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(runroad(troad::highlighted, {QStringLiteral("A1.oma")}));
        const QString said = boxes.messages.join(QLatin1Char('\n'));
        const QString log = uploadlog().join(QLatin1Char('\n'));
        if (!server.isEmpty()) {
            EXPECT_EQ(serverfiles(server), QStringList()) << log.toStdString();
        } else {
            QStringList posts;
            for (const httptest::request &req : refusing.requests()) {
                for (const httptest::formpart &part : httptest::parseform(req)) {
                    if (part.name == "file")
                        posts << QString::fromLatin1(part.filename);
                }
            }
            EXPECT_EQ(posts, (QStringList{QStringLiteral("A1.oma"), QStringLiteral("A1.nidek")}));
        }
        EXPECT_FALSE(stamped(job));
        EXPECT_TRUE(said.contains(QStringLiteral("|Upload Failed\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(row.said))) << said.toStdString();
        refusing.clearrequests();
    }
}

// The web service's machine writes its date and time in its own form before its word: a job it kept is
// stamped and its run says no failure, a refusal is said and stamps nothing, on every road that sends a
// job by the web service. The Measurements page sends nothing to the service.
TEST_F(UploadRules, AWebServiceReplyIsReadWhateverFormItsDateAndTimeTake)
{
    const struct {
        const char *reply; // the job's name follows a reply that keeps it
        bool saved;
        bool utf8 = false; // escaped as UTF-8 bytes, else in the program's own escape
    } replies[] = {{"15.12.2026 10:00:00Saved: ", true},
                   {"2024-01-15 10:00:00Saved: ", true},
                   {"12/15/2026 02:30:00 PMSaved: ", true},
                   {"15.12.2026 10.00.00Saved: ", true},
                   {"2026-12-15 \xec\x98\xa4\xec\xa0\x84 10:00:00Saved: ", true},
                   {"2026-12-15 \xec\x98\xa4\xec\xa0\x84 10:00:00Saved: ", true, true},
                   {"2026\xe5\xb9\xb4"
                    "12\xe6\x9c\x88"
                    "15\xe6\x97\xa5 14:30:00Saved: ",
                    true},
                   {"2026\xe5\xb9\xb4"
                    "12\xe6\x9c\x88"
                    "15\xe6\x97\xa5 14:30:00Saved: ",
                    true, true},
                   {"Dec 15, 2026 2:30:00 PMSaved: ", true},
                   {"Tue, 15 Dec 2026 14:30:00 GMTSaved: ", true},
                   {"2024-01-15 10:00:00 +01:00Saved: ", true},
                   {"15.12.2026 10:00:00Not saved: disk full", false},
                   {"2024-01-15 10:00:00Job A1 could not be Saved: locked", false},
                   {"Tue, 15 Dec 2026 14:30:00 GMTNot saved: disk full", false},
                   {"Dec 15, 2026 2:30:00 PMJob A1 could not be Saved: locked", false}};
    for (const troad road : {troad::highlighted, troad::neworder, troad::single, troad::measurements}) {
        for (const auto &r : replies) {
            if (road == troad::measurements && !r.saved)
                continue;
            SCOPED_TRACE(std::string(roadname(road)) + " / " + r.reply + (r.utf8 ? " (UTF-8)" : ""));
            clean();
            const QString reply = QString::fromUtf8(r.reply);
            const bool saved = r.saved;
            service.sethandler(uploadtest::soapservice(
                [reply, saved](const QString &job) { return saved ? reply + job : reply; }, QString(),
                r.utf8));
            ASSERT_NO_FATAL_FAILURE(writelabs(troute::ws, false, false));
            const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
            const QString measurement = local + QStringLiteral("Measurements/A1.oma");
            QFile file(measurement);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("JOB=A1\r\nIPD=32.00;31.50\r\n");
            file.close();
            answerall boxes;
            ASSERT_NO_FATAL_FAILURE(startprogram());
            ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
            ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab A")));
            boxes.messages.clear();
            ASSERT_NO_FATAL_FAILURE(runroad(road, {QStringLiteral("A1.oma")}));
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            const QString said = boxes.messages.join(QLatin1Char('\n'));
            if (road == troad::measurements) {
                EXPECT_TRUE(service.requests().isEmpty());
                EXPECT_FALSE(stamped(measurement));
                EXPECT_TRUE(said.contains(QStringLiteral("measurements are not sent to it")))
                    << said.toStdString();
                continue;
            }
            EXPECT_EQ(places(), QStringList{QStringLiteral("ws:1234/A1.oma")});
            EXPECT_EQ(stamped(job), saved) << said.toStdString();
            EXPECT_EQ(said.contains(QStringLiteral("|Upload Failed\n")), !saved) << said.toStdString();
            EXPECT_EQ(uploadlog().filter(QStringLiteral("Success")).size(), saved ? 1 : 0);
        }
    }
}

// Closing the window while a laboratory's server stalls ends the upload at once on every sender (the
// script, the web service, FTP; jobs and measurements alike): the window hides, the job stays unstamped,
// and the upload log and the box say that it was not sent. The clock moves on by half a minute at each
// progress event after the close, so an upload that went on waiting would reach its stall time-out or
// deadline within a few events and say that instead.
TEST_F(UploadRules, ClosingTheWindowEndsAStalledUploadOnEverySender)
{
    httptest::server silent{[](const httptest::request &) {
        httptest::response r;
        r.silent = true;
        return r;
    }};
    ASSERT_TRUE(silent.listening());
    const struct {
        troad road;
        troute route;
    } rows[] = {{troad::highlighted, troute::script},  {troad::highlighted, troute::ws},
                {troad::highlighted, troute::ftp},     {troad::single, troute::script},
                {troad::measurements, troute::script}, {troad::measurements, troute::ftp}};
    const QString closed = QStringLiteral("Stopped as the program closed: not sent.");
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(roadname(row.road)) + " / " + routename(row.route));
        clean();
        // An FTP server that takes the first piece of a file and then stands still, one for each row.
        std::optional<testsupport::FtpServer> stalledftp;
        stalledftp.emplace(QList<testsupport::FtpUser>{
            testsupport::FtpUser(QStringLiteral("lab"), QStringLiteral("secret-pw"),
                                 QStringLiteral("elradfmw"), QString(), -1, -1, 3600)});
        ASSERT_TRUE(stalledftp->started()) << stalledftp->error().toStdString();
        ASSERT_NO_FATAL_FAILURE(writelabs(row.route, false, false));
        platform::IniFile ini(labs + QStringLiteral("labaupload.ini"));
        if (row.route == troute::script)
            ini.writeString(QStringLiteral("Data"), QStringLiteral("Site"),
                            QStringLiteral("127.0.0.1:") + QString::number(silent.port()));
        if (row.route == troute::ws)
            ini.writeString(QStringLiteral("Data"), QStringLiteral("WebserviceUpload"),
                            silent.url(QStringLiteral("/ws/soap")));
        if (row.route == troute::ftp)
            ini.writeString(QStringLiteral("Data"), QStringLiteral("Site"), stalledftp->site());
        silent.clearrequests();
        const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
        const QString measurement = local + QStringLiteral("Measurements/A1.oma");
        QFile file(measurement);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("JOB=A1\r\nIPD=32.00;31.50\r\n");
        file.close();
        const QString sent = row.road == troad::measurements ? measurement : job;

        platform::FakeClock clock;
        const platform::ClockOverride useclock(clock);
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(pick(w->Labcb, QStringLiteral("Lab A")));
        ASSERT_NO_FATAL_FAILURE(pick(w->Measurementlabcb, QStringLiteral("Lab A")));
        boxes.messages.clear();
        // The window is closed once the server holds the file (or its request).
        int afterclose = -1;
        settransferpump([&] {
            QCoreApplication::processEvents();
            if (afterclose >= 0) {
                ++afterclose;
                clock.advance(30000);
            } else if (w->isVisible() &&
                       (!silent.requests().isEmpty() || !serverfiles(stalledftp->root()).isEmpty())) {
                afterclose = 0;
                w->Closebtn->click();
            }
        });
        QElapsedTimer took;
        took.start();
        ASSERT_NO_FATAL_FAILURE(runroad(row.road, {QStringLiteral("A1.oma")}));
        // No server's time-out was waited for.
        EXPECT_LT(took.elapsed(), 10000);
        settransferpump({});
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QString said = boxes.messages.join(QLatin1Char('\n'));
        // The log lines written after the close may let events through; the transfers wait no more.
        EXPECT_LT(afterclose, 4) << "the upload went on after the window closed";
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(stamped(sent));
        EXPECT_TRUE(said.contains(QStringLiteral("|Upload Failed\n"))) << said.toStdString();
        EXPECT_TRUE(said.contains(closed)) << said.toStdString();
        EXPECT_EQ(uploadlog().filter(closed).size(), 1) << uploadlog().join(QLatin1Char('\n')).toStdString();
    }
}

// The references of UPLOADREFS= name a dotted job by its whole name, in any letter case: the first part
// of a job's name, or all but its last part, names no job and sends nothing; a job of that short name
// is the one it sends.
TEST_F(UploadFtpE2E, RequestedReferencesNameADottedJobWhole)
{
    const struct {
        const char *refs;
        QStringList jobs; // in the trace folder
        QStringList sent;
        const char *missing; // the references said to name no job
    } rows[] = {
        {"a", {"A.B.oma"}, {}, "a"},
        {"a.b", {"A.B.oma"}, {"A.B.oma"}, nullptr},
        {"a", {"A.B.oma", "A.oma"}, {"A.oma"}, nullptr},
        {"c.d;f", {"C.D.E.oma", "F.oma"}, {"F.oma"}, "c.d"},
        {"c.d.e", {"C.D.E.oma", "C.D.oma"}, {"C.D.E.oma"}, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.refs);
        w.reset();
        QDir(traces).removeRecursively();
        QDir().mkpath(traces);
        QDir(server.path(QStringLiteral("traces"))).removeRecursively();
        for (const QString &job : row.jobs)
            writejob(job, jobbytes(QFileInfo(job).completeBaseName().toLatin1()));
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("FTP Lab"), {}));
        w->Uploadrefs = QString::fromLatin1(row.refs);
        answerall boxes;
        w->Uploadrequestedtraces();
        const QString said = boxes.messages.join(QLatin1Char('\n'));
        QStringList arrived;
        for (const QString &job : row.jobs) {
            if (QFileInfo::exists(server.path(QStringLiteral("traces/1234/") + job)))
                arrived << job;
            EXPECT_EQ(stamped(traces + job), row.sent.contains(job)) << job.toStdString();
        }
        EXPECT_EQ(arrived, row.sent) << said.toStdString();
        if (row.missing) {
            EXPECT_TRUE(said.contains(
                QStringLiteral("No job is named %1: not uploaded").arg(QLatin1String(row.missing))))
                << said.toStdString();
            EXPECT_EQ(w->exitstatus(), 1);
        } else {
            EXPECT_FALSE(said.contains(QStringLiteral("No job is named"))) << said.toStdString();
        }
    }
}

// Every road of the trace upload judges a job by its file as it goes, whatever the list showed of it:
// a job written again without its DBL record within the second it was listed in, while the program
// was closed, or after the list showed it, is refused and named, sends nothing and stays unstamped;
// UPLOADREFS= ends with exit status 1.
TEST_F(UploadE2E, AJobWrittenAgainWithoutItsDblIsRefusedWhateverTheListShowedOfIt)
{
    ASSERT_NO_FATAL_FAILURE(
        writelab(QStringLiteral("lanlab"), {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN",
                                            "Hosttracefolder=" + lan, "UserAccountnumber=1234"}));
    const QByteArray without = jobbytes("A1", false);
    // The job's time, to the second; the job written again within that second.
    const QDateTime traced = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 300);
    auto write = [this](const QByteArray &bytes, const QDateTime &time) {
        const QString path = writejob(QStringLiteral("A1.oma"), bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    enum class troad { highlighted, neworder, uploadrefs };
    enum class twhen { whileclosed, afterlisted };
    const struct {
        troad road;
        const char *roadname;
    } roads[] = {{troad::highlighted, "Upload Highlighted"},
                 {troad::neworder, "Upload to New Order"},
                 {troad::uploadrefs, "UPLOADREFS="}};
    // Where the program keeps the list's cache.
    ASSERT_NO_FATAL_FAILURE(startprogram());
    const QString cache = QDir(w->WorkingFolder).filePath(tracelvcachename);
    for (const auto &road : roads) {
        for (const twhen when : {twhen::whileclosed, twhen::afterlisted}) {
            SCOPED_TRACE(std::string(road.roadname) + (when == twhen::whileclosed
                                                           ? ", written again while the program was closed"
                                                           : ", written again after it was listed"));
            w.reset();
            for (const QString &folder : {traces, lan}) {
                QDir(folder).removeRecursively();
                QDir().mkpath(folder);
            }
            QFile::remove(cache);
            ASSERT_NO_FATAL_FAILURE(write(jobbytes("A1"), traced));
            const QStringList switches =
                road.road == troad::uploadrefs
                    ? QStringList{QStringLiteral("UPLOADREFS=A1"), QStringLiteral("LAB=Lan Lab")}
                    : QStringList();
            if (when == twhen::whileclosed) {
                // The last run listed the job with its DBL.
                ASSERT_NO_FATAL_FAILURE(startprogram());
                w->RefreshbtnClick();
                ASSERT_TRUE(w->findtracerow(QStringLiteral("A1.oma")));
                ASSERT_EQ(w->findtracerow(QStringLiteral("A1.oma"))->text(3), QStringLiteral("18.00"));
                w.reset();
                ASSERT_NO_FATAL_FAILURE(write(without, traced.addMSecs(400)));
                ASSERT_NO_FATAL_FAILURE(startprogram(switches));
            } else if (road.road == troad::uploadrefs) {
                // The start listed the job; its upload comes at the main timer's tick.
                ASSERT_NO_FATAL_FAILURE(startprogram(switches));
                ASSERT_TRUE(w->findtracerow(QStringLiteral("A1.oma")));
                ASSERT_NO_FATAL_FAILURE(write(without, traced));
            } else {
                ASSERT_NO_FATAL_FAILURE(startprogram(switches));
                w->tracelistinghook = [&, done = false]() mutable {
                    if (!done)
                        write(without, traced);
                    done = true;
                };
            }
            answerall boxes;
            if (road.road == troad::uploadrefs) {
                w->MainTimerTimer();
                EXPECT_FALSE(w->isVisible());
                EXPECT_EQ(w->exitstatus(), 1);
            } else {
                ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
                (road.road == troad::highlighted ? w->Uploadbtn : w->Uploadbtn2)->click();
            }
            const QString said = boxes.messages.join(QLatin1Char('\n'));
            EXPECT_TRUE(said.contains(QStringLiteral("Not Uploaded A1\nDBL required"))) << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("Upload completed"))) << said.toStdString();
            EXPECT_EQ(QDir(lan).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
            EXPECT_EQ(readbytes(traces + QStringLiteral("A1.oma")), without);
        }
    }
    w.reset();
}

// The system clock with the date and time of a day of the test's choosing.
class dayclock : public platform::SystemClock
{
public:
    QDateTime day;
    QDateTime now() const override { return day; }
};

// A job sent on three days: each stamp (the first with its time, then the date alone, the last two of
// one length, written with the job's time kept) is what the list shows after the upload and after a
// restart, never the stamp the list's cache held of the job before.
TEST_F(UploadE2E, AJobSentOnThreeDaysShowsEachStampAfterTheUploadAndAfterARestart)
{
    dayclock clock;
    platform::ClockOverride clockguard(clock);
    platform::ScopedUserFormatSettings format{platform::FormatSettings()};
    ASSERT_NO_FATAL_FAILURE(writelab(QStringLiteral("lanlab"),
                                     {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                                      "UserAccountnumber=1234"}));
    const QString job = writejob(QStringLiteral("A1.oma"), jobbytes("A1"));
    {
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    auto stamp = [&job] {
        const QStringList records = readlines(job).filter(QRegularExpression(QStringLiteral("^_Uploaded=")));
        return records.size() == 1 ? records.first().mid(10) : QString();
    };
    for (const int day : {15, 16, 17}) {
        SCOPED_TRACE(day);
        clock.day = QDateTime(QDate(2024, 1, day), QTime(10, 0));
        answerall boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram());
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Lan Lab"), {QStringLiteral("A1.oma")}));
        w->Uploadbtn->click();
        EXPECT_TRUE(boxes.messages.join(QLatin1Char('\n')).contains(QStringLiteral("Upload completed")))
            << boxes.messages.join(QLatin1Char('\n')).toStdString();
        const QString got = stamp();
        EXPECT_EQ(got, day == 15 ? QStringLiteral("15/01/2024 10:00:00")
                                     : QStringLiteral("%1/01/2024").arg(day));
        w->RefreshbtnClick();
        ASSERT_TRUE(w->findtracerow(QStringLiteral("A1.oma")));
        EXPECT_EQ(w->findtracerow(QStringLiteral("A1.oma"))->text(4), got);
        w.reset();
        ASSERT_NO_FATAL_FAILURE(startprogram());
        w->RefreshbtnClick();
        ASSERT_TRUE(w->findtracerow(QStringLiteral("A1.oma")));
        EXPECT_EQ(w->findtracerow(QStringLiteral("A1.oma"))->text(4), got);
        w.reset();
    }
}
