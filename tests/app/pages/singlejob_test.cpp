// The single-job launch: the close-down decision, jobs from an outside folder, and the program started
// for one job with the tracer simulator on a pseudo-terminal, telling its caller over a D-Bus session
// bus of the test's own, or uploading the job to the laboratory given.

#include "app/pages/singlejob.h"
#include "app/tracelistcache.h"

#include "pagefixture.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "foundation/fileroutines.h"
#include "foundation/folderentries.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/callerinform.h"
#include "platform/fileopen.h"
#include "platform/serialports.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pagetest;

TEST(Singlejob, CloseDownFollowsLabThenUploadThenTellsTheCaller)
{
    const struct {
        bool done, lab, upload, anyway;
        tclosedown expected;
    } cases[] = {
        {false, true, true, true, tclosedown::wait},
        {true, true, true, false, tclosedown::uploadtolab},
        {true, false, true, false, tclosedown::upload},
        {true, false, false, true, tclosedown::upload},
        {true, false, false, false, tclosedown::informandclose},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decideclosedown(c.done, c.lab, c.upload, c.anyway), c.expected);
    // The exit status: the job done and, when an upload was asked for, every job of it sent.
    const struct {
        bool singlejob, done, uploadasked, uploadsent;
        int expected;
    } statuses[] = {
        {true, false, false, false, 1}, {true, true, false, false, 0}, {false, false, false, false, 0},
        {true, true, true, true, 0},    {true, true, true, false, 1},  {false, false, true, false, 1},
        {false, false, true, true, 0},
    };
    for (const auto &c : statuses)
        EXPECT_EQ(singlejobexitstatus(c.singlejob, c.done, c.uploadasked, c.uploadsent), c.expected)
            << c.singlejob << c.done << c.uploadasked << c.uploadsent;
}

TEST(Singlejob, ExternalFolderJobsAreCopiedAndNamed)
{
    QTemporaryDir dir;
    const QString ext = dir.path() + QStringLiteral("/ext/");
    const QString traces = dir.path() + QStringLiteral("/traces/");
    QDir().mkpath(traces);
    ASSERT_TRUE(writebytes(ext + QStringLiteral("E1.oma"), jobbytes("E1")));
    ASSERT_TRUE(writebytes(ext + QStringLiteral("E2.OMA"), jobbytes("E2")));
    ASSERT_TRUE(writebytes(ext + QStringLiteral("note.txt"), "x"));
    QStringList names = copyexternaljobs(ext, traces).names;
    names.sort();
    EXPECT_EQ(names, (QStringList{"E1", "E2"}));
    // Taken in as Import takes it: the job's name ends in ".oma".
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("E2.oma")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("E2.OMA")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("note.txt")));
    EXPECT_TRUE(copyexternaljobs(dir.path() + QStringLiteral("/none"), traces).names.isEmpty());

    // A named pipe called like a job is no job: named at once, never waited on.
    const QString ext2 = dir.path() + QStringLiteral("/ext2/");
    QDir().mkpath(ext2);
    testsupport::WaitingPipe pipe(ext2 + QStringLiteral("P1.oma"));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(writebytes(ext2 + QStringLiteral("P2.oma"), jobbytes("P2")));
    const texternalcopy copied = copyexternaljobs(ext2, traces);
    EXPECT_FALSE(pipe.released());
    EXPECT_EQ(copied.names, QStringList{"P2"});
    ASSERT_EQ(copied.failures.size(), 1);
    EXPECT_TRUE(copied.failures.first().startsWith(QStringLiteral("P1.oma (")));
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("P1.oma")));
}

// A file of the outside folder that grows past the size Import takes between its listing and its
// reading (another program still writing it) is refused and named as a file listed that large: the copy
// reads no further than that, never the whole file.
TEST(Singlejob, AnExternalFileThatGrowsAfterItsListingIsReadNoFurtherThanImportTakes)
{
    QTemporaryDir dir;
    const QString ext = dir.path() + QStringLiteral("/ext/");
    const QString traces = dir.path() + QStringLiteral("/traces/");
    QDir().mkpath(traces);
    ASSERT_TRUE(writebytes(ext + QStringLiteral("G.oma"), jobbytes("G")));
    const QString grown = QFileInfo(ext + QStringLiteral("G.oma")).absoluteFilePath();
    // The largest job Import takes is 49999 bytes; the file is one byte more once it is opened.
    platform::setOpenHook([&grown](const QString &path, QIODevice::OpenMode mode) {
        if (path == grown && mode == QIODevice::ReadOnly)
            QFile(path).resize(50000);
        return 0;
    });
    const texternalcopy copied = copyexternaljobs(ext, traces);
    platform::clearOpenFailures();
    EXPECT_TRUE(copied.names.isEmpty());
    EXPECT_EQ(copied.failures, QStringList{QStringLiteral(
                                   "G.oma (The file is too large for a job: 50000 bytes, at most 49999.)")});
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("G.oma")));
}

namespace
{

// Collects the job-done signals seen on the bus.
class jobdonelistener : public QObject
{
    Q_OBJECT
public:
    QList<QVariantList> seen;
public slots:
    void jobdone(const QDBusMessage &message) { seen.append(message.arguments()); }
};

// A session bus of the test's own, its address in DBUS_SESSION_BUS_ADDRESS while it runs. Its socket
// lies in a folder of its own with a short name under /tmp: a socket's path holds at most 107 bytes,
// which the test's temporary folder may take alone.
class sessionbus
{
public:
    sessionbus() : m_folder(QStringLiteral("/tmp/obus-XXXXXX"))
    {
        m_kept = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!m_folder.isValid())
            return;
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:path=") + m_folder.path() + QStringLiteral("/bus")});
        if (!m_daemon.waitForStarted(10000) ||
            !QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000))
            return;
        address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    }
    ~sessionbus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("test-observer"));
        if (m_kept.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_kept);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    sessionbus(const sessionbus &) = delete;
    sessionbus &operator=(const sessionbus &) = delete;

    bool listen(jobdonelistener &listener)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("test-observer"));
        return bus.isConnected() &&
               bus.connect(QString(), platform::callerdbuspath, platform::callerdbusinterface,
                           platform::callerdbusmember, &listener, SLOT(jobdone(QDBusMessage)));
    }

    QString address;

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QByteArray m_kept;
};

using SinglejobE2E = tracerfixture;

} // namespace

TEST_F(SinglejobE2E, TracedJobIsSavedUnderItsReferenceTheCallerToldAndTheProgramCloses)
{
    sessionbus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    jobdonelistener listener;
    ASSERT_TRUE(bus.listen(listener));
    ASSERT_NO_FATAL_FAILURE(startsimulator({QStringLiteral("--job"), QStringLiteral("AB 12")}));
    ASSERT_NO_FATAL_FAILURE(startwithtracer(
        {QStringLiteral("TRACE=AB 12"), QStringLiteral("CALL=Xcaller"), QStringLiteral("DBL=20.00")}));

    ASSERT_TRUE(waitfor([&] { return !w->isVisible(); })) << w->Logmemo->toPlainText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("AB%2012.oma")));
    ASSERT_TRUE(waitfor([&] { return !listener.seen.isEmpty(); }));
    ASSERT_EQ(listener.seen.size(), 1);
    EXPECT_EQ(listener.seen[0], (QVariantList{QStringLiteral("Xcaller"), platform::callerjobdonemessage,
                                              platform::callerjobdonewparam, 0}));
    EXPECT_EQ(w->exitstatus(), 0);
    EXPECT_FALSE(w->MainTimer->isActive());
}

TEST_F(SinglejobE2E, WithALabTheJobIsUploadedAndTheProgramClosesWithoutTellingTheCaller)
{
    sessionbus bus;
    jobdonelistener listener;
    ASSERT_TRUE(bus.listen(listener));
    const QString lan = root + QStringLiteral("lan/");
    // The laboratory's folder exists; a missing one is a copy error.
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    writelab(QStringLiteral("other"),
             {"[Lab]", "Name=Other", "[Data]", "Site=LAN", "Hosttracefolder=" + root + "other/",
              "UserAccountnumber=1", "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startsimulator({QStringLiteral("--job"), QStringLiteral("J7")}));
    ASSERT_NO_FATAL_FAILURE(startwithtracer({QStringLiteral("TRACE=J7"), QStringLiteral("CALL=Xcaller"),
                                             QStringLiteral("LAB=Lan Lab"), QStringLiteral("DBL=20.00")}));

    ASSERT_TRUE(waitfor([&] { return !w->isVisible(); })) << w->Logmemo->toPlainText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("J7.oma")))
        << uploadlog().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("other/J7.oma")));
    EXPECT_EQ(w->exitstatus(), 0);
    // The bus has had time for a signal that was sent before the close.
    QDBusConnection::connectToBus(bus.address, QStringLiteral("test-observer"))
        .call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.seen.isEmpty());
}

// The job traced but its upload failing (the laboratory's folder is missing): the program says so,
// closes, tells no one that the job is done, and ends with failure.
TEST_F(SinglejobE2E, WithALabAFailedUploadEndsWithFailure)
{
    sessionbus bus;
    jobdonelistener listener;
    ASSERT_TRUE(bus.listen(listener));
    const QString lan = root + QStringLiteral("lan/");
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    ASSERT_NO_FATAL_FAILURE(startsimulator({QStringLiteral("--job"), QStringLiteral("J8")}));
    scripteddialogs dialogs;
    dialogs.answer(mrok); // "Upload Failed"
    ASSERT_NO_FATAL_FAILURE(startwithtracer({QStringLiteral("TRACE=J8"), QStringLiteral("CALL=Xcaller"),
                                             QStringLiteral("LAB=Lan Lab"), QStringLiteral("DBL=20.00")}));

    ASSERT_TRUE(waitfor([&] { return !w->isVisible(); })) << w->Logmemo->toPlainText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(traces + QStringLiteral("J8.oma")));
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.questions()[0].message.startsWith(QStringLiteral("Upload Failed")));
    EXPECT_TRUE(dialogs.questions()[0].message.contains(QStringLiteral("Copy error:3")))
        << dialogs.questions()[0].message.toStdString();
    EXPECT_EQ(w->exitstatus(), 1);
    QDBusConnection::connectToBus(bus.address, QStringLiteral("test-observer"))
        .call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.seen.isEmpty());
}

TEST_F(programfixture, ExternalFolderJobsAreUploadedOnTheFirstTickOrTheProgramStaysOpen)
{
    const QString lan = root + QStringLiteral("lan/");
    // The laboratory's folder exists; a missing one is a copy error.
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    const QString empty = root + QStringLiteral("empty");
    QDir().mkpath(empty);
    ASSERT_NO_FATAL_FAILURE(
        startprogram({QStringLiteral("EXTERNAL=") + empty, QStringLiteral("LAB=Lan Lab")}));
    w->MainTimerTimer();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Uploadrefs.isEmpty());
    w.reset();

    const QString ext = root + QStringLiteral("ext/");
    ASSERT_TRUE(writebytes(ext + QStringLiteral("E1.oma"), jobbytes("E1")));
    ASSERT_TRUE(writebytes(ext + QStringLiteral("E2.oma"), jobbytes("E2")));
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("EXTERNAL=") + ext, QStringLiteral("LAB=Lan Lab")}));
    w->MainTimerTimer();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("E1.oma")));
    EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("E2.oma")));
}

// EXTERNAL= copies what Import takes: of two files that give one job ("A1.oma" and "A1.OMA") the one
// named exactly so goes in, the other is refused and named, and the run ends with failure though the
// jobs that came in were sent. When no file can be copied (the trace folder is full) the run ends with
// the failure said, not left waiting.
TEST_F(programfixture, ExternalFolderRunsEndAndFailWhenAFileIsRefusedOrNoneCanBeCopied)
{
    const QString lan = root + QStringLiteral("lan/");
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    const QString ext = root + QStringLiteral("ext/");
    ASSERT_TRUE(writebytes(ext + QStringLiteral("A1.OMA"), jobbytes("upper")));
    ASSERT_TRUE(writebytes(ext + QStringLiteral("A1.oma"), jobbytes("lower")));
    ASSERT_TRUE(writebytes(ext + QStringLiteral("B2.oma"), jobbytes("B2")));
    {
        boxrecorder boxes;
        ASSERT_NO_FATAL_FAILURE(
            startprogram({QStringLiteral("EXTERNAL=") + ext, QStringLiteral("LAB=Lan Lab")}));
        w->MainTimerTimer();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->exitstatus(), 1);
        const QStringList refusal = boxes.messages.filter(QStringLiteral("Not copied into the trace folder"));
        ASSERT_EQ(refusal.size(), 1) << boxes.said().toStdString();
        EXPECT_TRUE(refusal[0].startsWith(QLatin1String("Not copied into the trace folder:\nA1.OMA (")))
            << refusal[0].toStdString();
        EXPECT_TRUE(refusal[0].contains(QLatin1String("gave the job A1 already"))) << refusal[0].toStdString();
        EXPECT_TRUE(readbytes(traces + QStringLiteral("A1.oma")).contains("JOB=lower\r\n"));
        EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("A1.OMA")));
        EXPECT_TRUE(readbytes(lan + QStringLiteral("A1.oma")).contains("JOB=lower\r\n"));
        EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("B2.oma")));
        w.reset();
    }
    QFile::remove(ext + QStringLiteral("A1.OMA"));
    QDir(traces).removeRecursively();
    testsupport::smalldisk disk(traces.chopped(1), 64);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    boxrecorder boxes;
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("EXTERNAL=") + ext, QStringLiteral("LAB=Lan Lab")}));
    ASSERT_TRUE(disk.fill());
    w->MainTimerTimer();
    ASSERT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
    EXPECT_TRUE(boxes.messages[0].contains(QLatin1String("A1.oma (The disk is full)")))
        << boxes.messages[0].toStdString();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->MainTimer->isActive());
    EXPECT_EQ(w->exitstatus(), 1);
}

// A file whose name is not valid text (Latin-1 from a FAT stick) is no job the run can take: it is
// named as it is, the other files go, and the run ends with failure.
TEST_F(programfixture, AnExternalFileWhoseNameIsNoTextIsNamedAndTheRunFails)
{
    const QString lan = root + QStringLiteral("lan/");
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    const QString ext = root + QStringLiteral("ext/");
    ASSERT_TRUE(writebytes(ext + QStringLiteral("ok1.oma"), jobbytes("ok1")));
    const rawnamedfile latin1(QFile::encodeName(ext) + "caf\xE9.oma", jobbytes("cafe"));
    ASSERT_TRUE(latin1.made);
    boxrecorder boxes;
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("EXTERNAL=") + ext, QStringLiteral("LAB=Lan Lab")}));
    w->MainTimerTimer();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->exitstatus(), 1);
    EXPECT_TRUE(boxes.said().contains(
        QStringLiteral("Not copied into the trace folder:\ncaf\\xE9.oma (its name is not valid text)")))
        << boxes.said().toStdString();
    EXPECT_TRUE(readbytes(lan + QStringLiteral("ok1.oma")).contains("JOB=ok1\r\n"));
    for (const tfolderentry &entry : listfolderentries(traces, true, true))
        EXPECT_FALSE(entry.relative.contains("caf")) << entry.name.toStdString();
}

// EXTERNAL= naming a folder that is not there (a typing error, a share not mounted) is no empty
// folder: the run names the folder and ends with failure, not left waiting in silence.
TEST_F(programfixture, ExternalFolderThatIsNotThereIsSaidAndFails)
{
    const QString lan = root + QStringLiteral("lan/");
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    ASSERT_TRUE(writebytes(root + QStringLiteral("afile"), "x"));
    for (const QString &folder : {root + QStringLiteral("missing"), root + QStringLiteral("afile")}) {
        SCOPED_TRACE(folder.toStdString());
        boxrecorder boxes;
        ASSERT_NO_FATAL_FAILURE(
            startprogram({QStringLiteral("EXTERNAL=") + folder, QStringLiteral("LAB=Lan Lab")}));
        w->MainTimerTimer();
        ASSERT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
        EXPECT_TRUE(boxes.messages[0].contains(folder + QStringLiteral(" (Path not found)")))
            << boxes.messages[0].toStdString();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->exitstatus(), 1);
        EXPECT_TRUE(QDir(lan).isEmpty());
        EXPECT_TRUE(QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files).isEmpty());
        w.reset();
    }
}

// EXTERNAL= naming the trace folder itself (by its name, or through a link) would copy every job onto
// itself and send them all, those already sent included: it is refused and named, nothing is sent,
// no job changes, and the run ends with failure.
TEST_F(programfixture, ExternalFolderThatIsTheTraceFolderIsRefused)
{
    const QString lan = root + QStringLiteral("lan/");
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    ASSERT_TRUE(writebytes(traces + QStringLiteral("T1.oma"), jobbytes("T1")));
    QByteArray sent = jobbytes("T2");
    sent += "_Uploaded=01/02/2024 10:00 Lan Lab\r\n";
    ASSERT_TRUE(writebytes(traces + QStringLiteral("T2.oma"), sent));
    ASSERT_TRUE(QFile::link(traces, root + QStringLiteral("tracelink")));
    QString bare = traces;
    bare.chop(1);
    for (const QString &folder : {traces, bare, root + QStringLiteral("tracelink")}) {
        SCOPED_TRACE(folder.toStdString());
        const QByteArray t1 = readfilebytes(traces + QStringLiteral("T1.oma"));
        const QByteArray t2 = readfilebytes(traces + QStringLiteral("T2.oma"));
        boxrecorder boxes;
        ASSERT_NO_FATAL_FAILURE(
            startprogram({QStringLiteral("EXTERNAL=") + folder, QStringLiteral("LAB=Lan Lab")}));
        w->MainTimerTimer();
        ASSERT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
        EXPECT_TRUE(boxes.messages[0].contains(folder + QStringLiteral(" (it is the trace folder itself)")))
            << boxes.messages[0].toStdString();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->exitstatus(), 1);
        EXPECT_TRUE(QDir(lan).isEmpty()) << QDir(lan).entryList().join(' ').toStdString();
        EXPECT_EQ(QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files),
                  (QStringList{QStringLiteral("T1.oma"), QStringLiteral("T2.oma")}));
        EXPECT_EQ(readfilebytes(traces + QStringLiteral("T1.oma")), t1);
        EXPECT_EQ(readfilebytes(traces + QStringLiteral("T2.oma")), t2);
        w.reset();
    }
}

// A file of the EXTERNAL= folder larger than any job Import takes is refused unread and named; the
// jobs beside it go, and the run ends with failure.
TEST_F(programfixture, ExternalFileLargerThanAJobIsRefusedUnread)
{
    const QString lan = root + QStringLiteral("lan/");
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    const QString ext = root + QStringLiteral("ext/");
    ASSERT_TRUE(writebytes(ext + QStringLiteral("G1.oma"), jobbytes("G1")));
    QByteArray padded = jobbytes("BIG");
    padded += QByteArray(60000 - padded.size(), 'x');
    ASSERT_TRUE(writebytes(ext + QStringLiteral("BIG.oma"), padded));
    {
        // A file of 64 MB, most of it a hole on the disk.
        QFile huge(ext + QStringLiteral("HUGE.oma"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(qint64(64) << 20));
    }
    boxrecorder boxes;
    ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("EXTERNAL=") + ext, QStringLiteral("LAB=Lan Lab")}));
    w->MainTimerTimer();
    const QStringList refusal = boxes.messages.filter(QStringLiteral("Not copied into the trace folder"));
    ASSERT_EQ(refusal.size(), 1) << boxes.said().toStdString();
    EXPECT_TRUE(refusal[0].contains(QLatin1String("BIG.oma (The file is too large for a job: 60000 bytes")))
        << refusal[0].toStdString();
    EXPECT_TRUE(
        refusal[0].contains(QLatin1String("HUGE.oma (The file is too large for a job: 67108864 bytes")))
        << refusal[0].toStdString();
    EXPECT_EQ(QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files), QStringList{"G1.oma"});
    EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("G1.oma")));
    EXPECT_FALSE(QFileInfo::exists(lan + QStringLiteral("BIG.oma")));
    EXPECT_FALSE(QFileInfo::exists(lan + QStringLiteral("HUGE.oma")));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->exitstatus(), 1);
}

// A switch of the single job that names something (the job, the laboratory, the jobs to upload, the
// folder to take in), given with nothing, is refused and said at the start, as a typed value is: the run
// takes in, traces and sends nothing, and ends with failure at its first tick.
TEST_F(programfixture, ASingleJobSwitchThatNamesNothingIsRefusedAndTheRunFails)
{
    const QString lan = root + QStringLiteral("lan/");
    const QString ext = root + QStringLiteral("ext/");
    const struct {
        const char *refused; // the switch said to be refused
        QStringList switches;
    } rows[] = {
        {"TRACE", {QStringLiteral("TRACE=")}},
        {"TRACE", {QStringLiteral("TRACE= "), QStringLiteral("LAB=Lan Lab")}},
        {"TRACE", {QStringLiteral("TRACE="), QStringLiteral("UPLOADREFS=A1"), QStringLiteral("LAB=Lan Lab")}},
        {"LAB", {QStringLiteral("TRACE=A1"), QStringLiteral("LAB=")}},
        {"LAB", {QStringLiteral("UPLOADREFS=A1"), QStringLiteral("LAB= ")}},
        {"LAB", {QStringLiteral("EXTERNAL=") + ext, QStringLiteral("LAB=")}},
        {"UPLOADREFS", {QStringLiteral("UPLOADREFS="), QStringLiteral("LAB=Lan Lab")}},
        {"EXTERNAL", {QStringLiteral("EXTERNAL="), QStringLiteral("LAB=Lan Lab")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.switches.join(QLatin1Char(' ')).toStdString());
        for (const QString &folder : {lan, ext, traces}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        writelab(QStringLiteral("lanlab"),
                 {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                  "UserAccountnumber=77", "[Control]", "Shape=0"});
        ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), jobbytes("A1")));
        ASSERT_TRUE(writebytes(ext + QStringLiteral("E1.oma"), jobbytes("E1")));
        boxrecorder boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram(row.switches));
        const QString refusal = QLatin1String(row.refused) + QStringLiteral("= is refused: it names no ");
        EXPECT_EQ(boxes.messages.filter(refusal).size(), 1) << boxes.said().toStdString();
        w->MainTimerTimer();
        EXPECT_FALSE(w->isVisible()) << "the run goes on";
        EXPECT_EQ(w->exitstatus(), 1);
        EXPECT_EQ(boxes.messages.size(), 1) << boxes.said().toStdString();
        EXPECT_TRUE(QDir(lan).isEmpty());
        EXPECT_EQ(QDir(traces).entryList({QStringLiteral("*.oma")}, QDir::Files), QStringList{"A1.oma"});
        EXPECT_EQ(QDir(ext).entryList(QDir::Files), QStringList{"E1.oma"});
        w.reset();
    }
}

// An empty CALL= names no program to tell: none is told, the log says so, and the run is what it is
// without it. An empty LAB= on a start that asks for no single job is said, and says no more than that:
// the program runs, sends what the user sends, and ends with the status of its own work.
TEST_F(programfixture, AnEmptySwitchThatEndsNoRunIsSaidAsItIsAndTheRunKeepsItsStatus)
{
    const QString lan = root + QStringLiteral("lan/");
    const struct {
        QStringList switches;
        const char *said; // the one box, none when null
        const char *logged;
    } rows[] = {
        {{QStringLiteral("CALL=")}, nullptr, "CALL= names no program: no program is told."},
        {{QStringLiteral("CALL= "), QStringLiteral("SUPER")}, nullptr, "CALL= names no program"},
        {{QStringLiteral("LAB=")}, "LAB= is refused: it names no laboratory.", "LAB= is refused"},
        {{QStringLiteral("LAB="), QStringLiteral("CALL=")},
         "LAB= is refused: it names no laboratory.",
         "CALL= names no program"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.switches.join(QLatin1Char(' ')).toStdString());
        QDir(lan).removeRecursively();
        QDir().mkpath(lan);
        writelab(QStringLiteral("lanlab"),
                 {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                  "UserAccountnumber=77", "[Control]", "Shape=0"});
        ASSERT_TRUE(writebytes(traces + QStringLiteral("A1.oma"), jobbytes("A1")));
        boxrecorder boxes;
        ASSERT_NO_FATAL_FAILURE(startprogram(row.switches));
        EXPECT_EQ(boxes.messages, row.said ? QStringList{QLatin1String(row.said)} : QStringList())
            << boxes.said().toStdString();
        EXPECT_TRUE(w->Logmemo->toPlainText().contains(QLatin1String(row.logged)))
            << w->Logmemo->toPlainText().toStdString();
        EXPECT_TRUE(w->Callingprogram.isEmpty());
        w->MainTimerTimer();
        EXPECT_TRUE(w->isVisible()) << "the run was ended";
        // The user sends a job: it goes, and the run ends well.
        w->Labcb->setCurrentIndex(w->Labcb->findText(QStringLiteral("Lan Lab")));
        w->LabcbClick();
        w->RefreshbtnClick();
        QTreeWidgetItem *job = w->findtracerow(QStringLiteral("A1.oma"));
        ASSERT_TRUE(job);
        w->ListView1->clearSelection();
        job->setSelected(true);
        w->UploadbtnClick();
        EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("A1.oma")));
        w->close();
        EXPECT_EQ(w->exitstatus(), 0);
        w.reset();
    }
}

// The requested jobs go, and the run ends, whatever became of the tracer's link: its steps run on the
// main tick, which runs also when the start opened no port (one that names no port, from the command
// line or from the ini) or when no tracer format is chosen.
TEST_F(programfixture, RequestedJobsGoWhenTheStartOpenedNoLink)
{
    const QString lan = root + QStringLiteral("lan/");
    const struct {
        const char *name;
        QStringList switches;
        QByteArray ini;
        int format;
    } rows[] = {{"PORT= names no port", {QStringLiteral("PORT=../x")}, {}, 0},
                {"defaultport names no port", {}, "[orbilex]\r\ndefaultport=abc\r\n", 0},
                {"no tracer format", {}, {}, -1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(lan).removeRecursively();
        QDir().mkpath(lan);
        writelab(QStringLiteral("lanlab"),
                 {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan,
                  "UserAccountnumber=77", "[Control]", "Shape=0"});
        ASSERT_TRUE(writebytes(traces + QStringLiteral("Z0.oma"), jobbytes("Z0")));
        ASSERT_NO_FATAL_FAILURE(startprogram(
            QStringList{QStringLiteral("UPLOADREFS=Z0"), QStringLiteral("LAB=Lan Lab")} + row.switches,
            row.ini, row.format));
        EXPECT_EQ(w->v, nullptr) << "a link was started";
        EXPECT_TRUE(w->MainTimer->isActive());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w->isVisible(); }, 30000)) << "the run waits";
        EXPECT_TRUE(QFileInfo::exists(lan + QStringLiteral("Z0.oma")));
        EXPECT_EQ(w->exitstatus(), 0);
        w.reset();
    }
}

#include "singlejob_test.moc"

TEST_F(tracerfixture, TheProgramItselfTellsItsCallerAndExitsWithSuccess)
{
    const QString program =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/orbilex"));
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "build the program: " << program.toStdString();
    sessionbus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    jobdonelistener listener;
    ASSERT_TRUE(bus.listen(listener));
    ASSERT_NO_FATAL_FAILURE(startsimulator({QStringLiteral("--job"), QStringLiteral("P 9")}));
    const QString port = QString::number(simport);
    const QString base = root + QStringLiteral("proc/");
    ASSERT_TRUE(writebytes(base + QStringLiteral("Quarendel/") + tracerininame,
                           ("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n[orbilex]\r\ndefaultport=" +
                            port + "\r\n[vcastr" + port + "]\r\nCRC=1\r\n[Misc]\r\nShapeOnTrace=0\r\n")
                               .toLatin1()));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("cache"));
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("temp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    env.insert(QStringLiteral("ORBILEX_PORTS"), port + QLatin1Char('=') + platform::portDevice(simport));
    run.setProcessEnvironment(env);
    run.start(program, {QStringLiteral("LOCALFOLDER=") + base, QStringLiteral("TRACE=P 9"),
                        QStringLiteral("CALL=Xcaller")});
    ASSERT_TRUE(run.waitForStarted(10000));
    ASSERT_TRUE(waitfor([&run] { return run.state() == QProcess::NotRunning; }))
        << run.readAllStandardError().toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("Quarendel/Quarendeltraces/P%209.oma")));
    ASSERT_TRUE(waitfor([&] { return !listener.seen.isEmpty(); }));
    EXPECT_EQ(listener.seen[0].value(0).toString(), QStringLiteral("Xcaller"));
}

// DBL= goes to the job a requested upload picks, as that upload picks it: a job the trace list's cache
// knew from an earlier run, one named in another letter case, and one never listed take the DBL given
// and go; a job the references do not pick keeps its own.
TEST_F(programfixture, DblOfTheCommandLineReachesTheJobTheReferencePicks)
{
    const QString lan = root + QStringLiteral("lan/");
    QDir().mkpath(lan);
    writelab(QStringLiteral("lanlab"),
             {"[Lab]", "Name=Lan Lab", "[Data]", "Site=LAN", "Hosttracefolder=" + lan, "UserAccountnumber=77",
              "[Control]", "Shape=0"});
    QByteArray zero = jobbytes("Z0");
    zero.replace("DBL=18.00", "DBL=0.00");
    QByteArray other = jobbytes("OTHER");
    other.replace("DBL=18.00", "DBL=0.00");
    const struct {
        const char *name;
        const char *reference;
        bool cached; // listed by an earlier run, so the list's cache holds the job
    } rows[] = {{"a job the list's cache holds", "Z0", true},
                {"a reference in another letter case", "z0", false},
                {"a job never listed", "Z0", false}};
    // Where the program keeps the list's cache.
    ASSERT_NO_FATAL_FAILURE(startprogram());
    const QString cache = QDir(w->WorkingFolder).filePath(tracelvcachename);
    w.reset();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(lan).removeRecursively();
        QDir().mkpath(lan);
        QDir(traces).removeRecursively();
        QDir().mkpath(traces);
        QFile::remove(cache);
        ASSERT_TRUE(writebytes(traces + QStringLiteral("Z0.oma"), zero));
        ASSERT_TRUE(writebytes(traces + QStringLiteral("OTHER.oma"), other));
        if (row.cached) {
            ASSERT_NO_FATAL_FAILURE(startprogram());
            w->RefreshbtnClick();
            w.reset();
            ASSERT_TRUE(readfilebytes(cache).contains("Z0.oma"));
        }
        scripteddialogs dialogs;
        ASSERT_NO_FATAL_FAILURE(startprogram({QStringLiteral("UPLOADREFS=") + QLatin1String(row.reference),
                                              QStringLiteral("DBL=18.50"), QStringLiteral("LAB=Lan Lab")}));
        w->MainTimerTimer();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->exitstatus(), 0);
        EXPECT_TRUE(dialogs.questions().isEmpty())
            << (dialogs.questions().isEmpty() ? std::string() : dialogs.questions()[0].message.toStdString());
        const QByteArray sent = readfilebytes(lan + QStringLiteral("Z0.oma"));
        EXPECT_TRUE(sent.contains("\r\nDBL=18.50\r\n")) << sent.toStdString();
        EXPECT_TRUE(readfilebytes(traces + QStringLiteral("Z0.oma")).contains("\r\nDBL=18.50\r\n"));
        EXPECT_EQ(readfilebytes(traces + QStringLiteral("OTHER.oma")), other);
        EXPECT_FALSE(QFileInfo::exists(lan + QStringLiteral("OTHER.oma")));
        w.reset();
    }
}
