/*
 * Exercises the path an installer takes from the web to its place on disk: the download, its
 * notice mail and log, the numbered backups, the version check and the installer's own update
 * cycle. The code under test talks to HTTP servers started inside the test process, and a fake
 * clock, a fixed host address and a temporary folder tree make its dates, log lines and files
 * predictable. SoftwareDownload holds that setup, and the other two fixtures build on it. Much of
 * it is process-wide state (folder overrides, handlers, service settings), so what SetUp installs
 * has to be undone in TearDown before the fixture's members go. Disk space is faked through a
 * replaceable query or through small mounted disks.
 */
#include "labconnect/emaildata.h"
#include "labconnect/newsoftware.h"
#include "labconnect/soapservices.h"
#include "labconnect/versioncheck.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "fakeservice.h"
#include "foundation/cipher.h"
#include "foundation/folders.h"
#include "foundation/switches.h"
#include "foundation/testfiles.h"
#include "foundation/systemqueries.h"
#include "platform/clock.h"
#include "platform/debugger.h"
#include "platform/process.h"
#include "platform/qtprint.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

// Failure messages stream texts.
static std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << text.toStdString();
}

namespace
{

using testsupport::FakeWebService;

// Records every position the download reports.
class recordingprogress : public tqvlprogress
{
public:
    void setmaximum(qint64 m) override { maximumvalue = m; }
    qint64 maximum() const override { return maximumvalue; }
    void setposition(qint64 p) override
    {
        // The last value alone would not do: a finished download puts the position back to 0, so
        // the list is what still shows that the full size was reached.
        positionvalue = p;
        positions << p;
    }
    qint64 position() const override { return positionvalue; }
    qint64 maximumvalue = 0;
    qint64 positionvalue = 0;
    QList<qint64> positions;
};

// Builds 400000 bytes, about 391 KiB. Because 7 is odd, the pattern runs through all 256 byte
// values before it repeats, so zero bytes and line ends are in it and a download that treated the
// data as text would show up. For example i = 37 gives 259, which is stored as 3.
QByteArray installerbytes()
{
    QByteArray data;
    for (int i = 0; i < 400000; ++i)
        data += static_cast<char>((i * 7) & 0xFF);
    return data;
}

// GoogleTest makes a new fixture object for each test, so the folder, the server and the warnings
// start empty each time. The order of the members matters: the installer bytes are declared before
// the server whose handler returns them, and the clock before the override that refers to it, so
// each outlives its user.
class SoftwareDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The slash at the end is part of the value: the tests append file names straight to
        // getlocalfolder(), as in the path of the log.
        platform::setLocalFolderOverride(m_dir.path() + QStringLiteral("/local/"));
        platform::setFolderOverride(platform::SpecialFolder::ProgramFolder,
                                    m_dir.path() + QStringLiteral("/program"));
        QDir().mkpath(m_dir.path() + QStringLiteral("/program"));
        resetfilesfolder();
        // The fixed address makes the log predictable; the notice test expects it right after the
        // time at the head of the log.
        sethostlookup([] { return QStringLiteral("127.0.0.1"); });
        resetlocalip();
        setmakerwebsite(m_site.url(QString()));
        // The handler holds a pointer to this fixture, so TearDown must replace it before the
        // object is destroyed.
        setsoftwarewarninghandler([this](const QString &text) { m_warnings << text; });
    }
    void TearDown() override
    {
        setsoftwarewarninghandler({});
        setmakerwebsite(QString());
        setinstallerservice({});
        sethostlookup({});
        resetlocalip();
        // The folder overrides are taken off first and the files folder reset after them, the
        // mirror of SetUp, where the reset also follows the change of folders.
        platform::setLocalFolderOverride(QString());
        platform::clearFolderOverrides();
        resetfilesfolder();
    }

    QTemporaryDir m_dir;
    const QByteArray m_installer = installerbytes();
    // Answers one path only, and gives 404 for the sub folder "/missing/", which is how a test
    // asks for a failing download. Every other request to that path gets the same bytes whatever
    // file name it asks for, so a test that cares about the name must look at the recorded
    // request.
    httptest::server m_site{[this](const httptest::request &req) {
        if (req.path() != "/cgi-bin/gf.php" || req.target.contains("sub=/missing/"))
            return httptest::response::text(404, "Not Found");
        httptest::response r = httptest::response::text(200, "OK", m_installer);
        return r;
    }};
    QStringList m_warnings;
    // Expected texts throughout the tests follow from this moment: FDZ=070324 in service requests,
    // 240307090000 in the daily stamp and 07/03/2024 09:00:00 in the log. Changing it means
    // changing those as well.
    platform::FakeClock m_clock{QDateTime(QDate(2024, 3, 7), QTime(9, 0))};
    platform::ClockOverride m_clockguard{m_clock};
};

TEST_F(SoftwareDownload, FetchesIntoANewFolderWithProgress)
{
    tnewsoftware software;
    recordingprogress progress;
    software.AProgressbar = &progress;
    // Neither level of this path exists yet, so the download has to create both before it can
    // place the file.
    const QString folder = m_dir.filePath(QStringLiteral("deep/new"));
    ASSERT_TRUE(software.getnewsoftware(folder, installername)) << software.errorstr;

    QFile file(folder + QLatin1Char('/') + installername);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), m_installer);
    // The bytes go to a temporary file first and are moved to the target afterwards; a file still
    // there would mean the move was really a copy without a clean-up.
    EXPECT_FALSE(QFile::exists(tnewsoftware::tempdownloadfile()));
    const auto requests = m_site.requests();
    ASSERT_EQ(requests.size(), 1);
    // The recorded target is path and query together, so the part after the question mark is cut
    // out and parsed. The sub folder was not passed in the call, which makes the value checked
    // next the default one.
    const QUrlQuery query(QString::fromLatin1(requests[0].target.mid(requests[0].target.indexOf('?') + 1)));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sub")), QStringLiteral("/html/downloads/"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("filename")), installername);
    // Progress ran up to the whole size and was put back to 0.
    EXPECT_EQ(progress.maximumvalue, m_installer.size());
    EXPECT_TRUE(progress.positions.contains(m_installer.size()));
    EXPECT_EQ(progress.positions.last(), 0);
    EXPECT_TRUE(m_warnings.isEmpty());
    // Without a notice address nothing is logged.
    EXPECT_FALSE(QFile::exists(getlocalfolder() + QStringLiteral("QVLInstaller.log")));
}

// Goes through three ways to fail, each with an "old" file at the target: a 404, a reply without a
// length, and a temporary file that cannot be cleared away. The first two read the target back to
// show that the failed download did not touch it.
TEST_F(SoftwareDownload, FailuresAreReportedAndTheTargetKept)
{
    tnewsoftware software;
    const QString folder = m_dir.filePath(QStringLiteral("target"));
    QDir().mkpath(folder);
    QFile old(folder + QStringLiteral("/tool.bin"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    EXPECT_FALSE(software.getnewsoftware(folder, QStringLiteral("tool.bin"), QStringLiteral("/missing/")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    old.close();

    // A reply that arrived but is not kept gives its reason, not its status line.
    httptest::server nolength([](const httptest::request &) {
        // Without an announced length, a connection that breaks off early looks the same as a
        // complete file. The status is 200 on purpose, so the refusal can only come from the
        // missing length.
        httptest::response r = httptest::response::text(200, "OK", "MZ installer");
        r.nolength = true;
        return r;
    });
    ASSERT_TRUE(nolength.listening());
    setmakerwebsite(nolength.url(QString()));
    EXPECT_FALSE(software.getnewsoftware(folder, QStringLiteral("tool.bin")));
    EXPECT_EQ(software.errorstr, QStringLiteral("The reply gave no length; the download is not kept."));
    EXPECT_EQ(readbytes(old.fileName()), "old");
    setmakerwebsite(m_site.url(QString()));

    // A temporary file that cannot be removed stops the download before it starts.
    m_site.clearrequests();
    // Puts a non-empty directory where the temporary file would go. Removing a file cannot remove
    // a directory, so the deletion fails whatever rights the test runs with. It relies on the
    // earlier failures having left no file of that name, since mkpath() could not build a
    // directory over one.
    QDir().mkpath(tnewsoftware::tempdownloadfile() + QStringLiteral("/busy"));
    EXPECT_FALSE(software.getnewsoftware(folder, QStringLiteral("tool.bin")));
    ASSERT_FALSE(m_warnings.isEmpty());
    EXPECT_TRUE(m_warnings.last().startsWith(QStringLiteral("Cannot delete file:")));
    // The request list was cleared just before, because the 404 case had already reached this
    // server; an empty list now proves that the deletion is tried before anything is asked for.
    EXPECT_TRUE(m_site.requests().isEmpty());
}

// An installer download that floods is stopped once the disk would keep less than its reserve free:
// the partial file goes, the installer in place stays, and the reason is said.
TEST_F(SoftwareDownload, AFloodedInstallerStopsAtTheDisksReserveAndLeavesNoPartialFile)
{
    constexpr qint64 reserve = 64 * 1024 * 1024; // the disk reserve, written out
    httptest::server flooding([](const httptest::request &) {
        httptest::response r = httptest::response::text(200, "OK", "MZ");
        // The announced length is the exact size of the body, the two bytes "MZ" plus the 64 MiB
        // flood, so the reply is consistent and only the disk check can end it early.
        r.announcedlength = 2 + 64 * 1024 * 1024;
        r.flood = 64 * 1024 * 1024;
        return r;
    });
    ASSERT_TRUE(flooding.listening());
    setmakerwebsite(flooding.url(QString()));
    const QString folder = m_dir.filePath(QStringLiteral("target"));
    QDir().mkpath(folder);
    QFile old(folder + QStringLiteral("/tool.bin"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The disk has room for the reserve and 8 MB more.
    setdiskspacequery([&](const QString &) { return reserve + 8 * 1024 * 1024 - flooding.floodsent(); });
    tnewsoftware software;
    EXPECT_FALSE(software.getnewsoftware(folder, QStringLiteral("tool.bin")));
    // The query refers to locals of this test, the server among them, so it is removed straight
    // after the download and ahead of the ASSERT below, which could leave the function early.
    setdiskspacequery({});
    EXPECT_TRUE(software.errorstr.startsWith(
        QStringLiteral("Download stopped: the disk would keep less than %1 bytes free").arg(reserve)))
        << software.errorstr;
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll() == "old");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tool.bin")});
    EXPECT_FALSE(QFile::exists(tnewsoftware::tempdownloadfile()));
    // The server counts bytes when it sends them, and some of those are still in socket buffers
    // when the client stops. The limit is therefore well above the 8 MiB of room, yet only half of
    // the flood.
    EXPECT_LT(flooding.floodsent(), 32 * 1024 * 1024);
}

// The downloaded installer takes its place by a rename on the disk it was downloaded to, so it never
// needs the disk twice; a copy to another disk must leave that disk its reserve. Installing it from
// the "new" folder moves it the same way.
TEST_F(SoftwareDownload, TheInstallerNeedsItsDiskOnceAndAnotherDiskKeepsItsReserve)
{
    constexpr qint64 reserve = 64 * 1024 * 1024; // the disk reserve, written out
    // The disks are small: each is told as if it held the reserve but for 256 KiB, so a small disk
    // stands for one just above its reserve.
    constexpr qint64 margin = 256 * 1024;
    // Adding the reserve and taking off the margin turns the rule "keep 64 MiB free" into "keep
    // 256 KiB really free", which disks of a few hundred KiB can test. The installer of about 391
    // KiB then needs roughly 647 KiB of free space on the disk it is written to.
    setdiskspacequery([](const QString &folder) { return QStorageInfo(folder).bytesAvailable() + reserve - margin; });
    // A guard rather than plain calls at the end, because the ASSERTs in the loop can return
    // early. The local folder has to go back to the fixture's own, as the loop points it at disks
    // that last for one round only.
    const auto restore = qScopeGuard([this] {
        setdiskspacequery({});
        platform::setLocalFolderOverride(m_dir.path() + QStringLiteral("/local/"));
    });
    // Worked through with the margin: 720 KiB less 391 leaves about 329, which is enough, while
    // two copies (782) could not fit at all. On the second disk, 1200 less 391 leaves 809 and
    // passes, but 600 less 391 leaves 209, under the 256 that must stay, so the copy is refused
    // although the bytes themselves would fit.
    const struct {
        const char *name;
        int downloadkb; // the disk of the local data folder, where the download lands
        int targetkb;   // the target's own disk; 0: the download's disk
        bool placed;
    } cases[] = {
        // The installer (391 KiB) fits once, not twice.
        {"on the download's disk, room for it once", 720, 0, true},
        {"on another disk with room", 1200, 1200, true},
        {"on another disk that would keep less than its reserve", 1200, 600, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared ahead of the disks mounted inside it, so that it is destroyed after them and
        // its removal does not run into a folder that is still a mount point.
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        testsupport::smalldisk local(base.filePath(QStringLiteral("local")), c.downloadkb);
        ASSERT_TRUE(local.mounted()) << "cannot mount a small disk: " << local.error().toStdString();
        std::unique_ptr<testsupport::smalldisk> other;
        // With no disk of its own the target lies inside the download's disk, where a rename can
        // place the file without writing it again.
        QString folder = base.filePath(QStringLiteral("local/program"));
        if (c.targetkb > 0) {
            folder = base.filePath(QStringLiteral("target"));
            other = std::make_unique<testsupport::smalldisk>(folder, c.targetkb);
            ASSERT_TRUE(other->mounted()) << "cannot mount a small disk: " << other->error().toStdString();
        }
        platform::setLocalFolderOverride(local.folder() + QLatin1Char('/'));
        QDir().mkpath(folder);
        const QString target = folder + QStringLiteral("/tool.bin");
        writebytes(target, "old");
        tnewsoftware software;
        EXPECT_EQ(software.getnewsoftware(folder, QStringLiteral("tool.bin")), c.placed) << software.errorstr;
        EXPECT_EQ(readbytes(target), c.placed ? m_installer : QByteArray("old"));
        if (!c.placed) {
            // This case downloads in full and fails only when the file is placed, so the message
            // names the target and not the download.
            EXPECT_EQ(software.errorstr, QStringLiteral("Cannot save downloaded file:") + target +
                                             QStringLiteral(": the disk would keep less than %1 bytes free")
                                                 .arg(reserve));
        }
        // Holds for the refused copy too: the temporary file is removed even though it never
        // reached its target.
        EXPECT_FALSE(QFile::exists(tnewsoftware::tempdownloadfile()));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tool.bin")});
        // Only the case with a single disk goes on to the install step, as it is the one where a
        // second copy of the installer would not fit.
        if (c.targetkb > 0)
            continue;
        // Installed from there into a live folder on the same disk, beside the file it replaces.
        const QString live = base.filePath(QStringLiteral("local/live"));
        QDir().mkpath(live);
        writebytes(live + QStringLiteral("/tool.bin"), "live");
        // At this point the disk already holds the installer once, so the install can succeed only
        // by moving it. The live file becomes the .X01 backup by a rename as well, and the
        // downloaded file is gone from its folder afterwards.
        EXPECT_TRUE(software.installnewsoftware(folder, live, QStringLiteral("tool.bin"), QString(), QString(),
                                                QString()));
        EXPECT_EQ(readbytes(live + QStringLiteral("/tool.bin")), m_installer);
        EXPECT_EQ(readbytes(live + QStringLiteral("/tool.bin.X01")), "live");
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(SoftwareDownload, NoticeGoesThroughTheInstallerServiceAndIsLogged)
{
    FakeWebService service;
    service.setanswer(QStringLiteral("doSendEmail"), QStringLiteral("Mail queued"));
    // The settings carry the password encrypted as hex. The service is expected to receive it in
    // plain form, so the code under test must decrypt it just before the call.
    setinstallerservice(
        {service.url(), encrypttohex(QStringLiteral("inst-pw")), QStringLiteral("updates@example.test")});
    tnewsoftware software;
    ASSERT_TRUE(software.getnewsoftware(m_dir.filePath(QStringLiteral("n")), QStringLiteral("tool.bin"),
                                        QString(), QStringLiteral("admin@example.test"),
                                        QStringLiteral("site 4")));
    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 1);
    const auto fields = FakeWebService::fields(calls[0].request);
    EXPECT_EQ(fields.value("user"), "QVLInstaller");
    EXPECT_EQ(fields.value("password"), "inst-pw");
    EXPECT_EQ(fields.value("Email"), "admin@example.test");
    EXPECT_EQ(fields.value("Subject"), "Software Download");
    // The body travels as Base64 and has to be decoded before it can be compared. It consists of
    // the file name, the full path it was placed at and, after an empty line, the note given as
    // the last argument.
    EXPECT_EQ(QString::fromLatin1(QByteArray::fromBase64(fields.value("body64").toLatin1())),
              QStringLiteral("tool.bin was downloaded<br>and placed in ") +
                  m_dir.filePath(QStringLiteral("n/tool.bin")) + QStringLiteral("<br><br>site 4"));
    // The same entry is written to two logs, one in the local data folder and one in the
    // software's own log folder. Both are checked, also for the absence of the password.
    for (const QString &log : {getlocalfolder() + QStringLiteral("QVLInstaller.log"),
                               software.logfolder() + QStringLiteral("QVLInstaller.log")}) {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log;
        const QString text = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(text.startsWith(QStringLiteral("07/03/2024 09:00:00 127.0.0.1"))) << text;
        EXPECT_TRUE(text.contains(QStringLiteral("Result=Mail queued")));
        EXPECT_FALSE(text.contains(QStringLiteral("inst-pw")));
    }
}

// Starts with the full set of ten backups, so that one install must both shift the chain and drop
// its oldest member.
TEST_F(SoftwareDownload, InstallKeepsTenBackups)
{
    const QString live = m_dir.filePath(QStringLiteral("live"));
    const QString download = m_dir.filePath(QStringLiteral("download"));
    QDir().mkpath(live);
    QDir().mkpath(download);
    // An ASSERT in a lambda returns from the lambda only, so a failed write is recorded but the
    // test carries on after it.
    auto write = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QString file = live + QStringLiteral("/tool.bin");
    write(file, "live");
    // Numbers are padded to two digits, .X01 to .X10, and each backup holds its own number, "b1"
    // to "b10", so its later place can be traced.
    for (int n = 1; n <= 10; ++n)
        write(file + QStringLiteral(".X%1").arg(n, 2, 10, QLatin1Char('0')), "b" + QByteArray::number(n));
    write(download + QStringLiteral("/tool.bin"), "new");
    tnewsoftware software;
    ASSERT_TRUE(software.installnewsoftware(download, live, QStringLiteral("tool.bin"), QString(),
                                            QStringLiteral("n"), QString()));
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(read(file + QStringLiteral(".X01")), "live");
    // Every backup moves up by one: .X02 now holds "b1" and .X10 holds "b9". The former .X10,
    // "b10", is dropped and not pushed on to an .X11. The shift has to run from the highest number
    // down, or each rename would hit a file not yet moved.
    for (int n = 2; n <= 10; ++n)
        EXPECT_EQ(read(file + QStringLiteral(".X%1").arg(n, 2, 10, QLatin1Char('0'))),
                  "b" + QByteArray::number(n - 1));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".X11")));
    EXPECT_FALSE(QFile::exists(download + QStringLiteral("/tool.bin")));
    // Nothing downloaded: the live file and its backups stay where they are.
    EXPECT_FALSE(software.installnewsoftware(download, live, QStringLiteral("tool.bin"), QString(),
                                             QStringLiteral("n"), QString()));
    // The second install finds no download and must notice that before it shifts anything.
    // Otherwise the live file would already have become a backup with nothing to take its place.
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(read(file + QStringLiteral(".X01")), "live");
}

// ---- Version check ----

class VersionCheck : public SoftwareDownload
{
};

TEST_F(VersionCheck, NewerVersionFoundOnTheServiceAndDownloaded)
{
    FakeWebService service;
    const QString program = m_dir.filePath(QStringLiteral("program/orbilex"));
    {
        // The program file stays empty, since the check uses only its time of change. That is the
        // real time of the file system and not the fake clock, so the server dates below are
        // worked out from it.
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDateTime programtime = programfiletime(program);
    // The first three answers name the installer and differ in date and form. One day later is
    // newer; two days earlier is not, here in quotes and lower case to show that neither hinders
    // the match; the same earlier date counts as newer once tendays is set. The last is an
    // ordinary answer that does not name the installer, so nothing is available and yet error
    // stays empty.
    struct row {
        QString answer;
        bool tendays;
        bool available;
        bool newer;
    };
    const QString later = programtime.addDays(1).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    const QString earlier = programtime.addDays(-2).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    for (const row &r : {row{installername + QStringLiteral("=1200|") + later, false, true, true},
                         row{QStringLiteral("\"") + installername.toLower() + QStringLiteral("=1200|") +
                                 earlier + QStringLiteral("\""),
                             false, true, false},
                         row{installername + QStringLiteral("=1200|") + earlier, true, true, true},
                         row{QStringLiteral("Error: not found"), false, false, false}}) {
        SCOPED_TRACE(r.answer);
        service.setanswer(QStringLiteral("doGetFileData"), r.answer);
        auto processor = GetIProcessor(false, service.url());
        const tversioncheckresult result = checkversion(processor.get(), program, false, r.tendays);
        EXPECT_TRUE(result.asked);
        EXPECT_TRUE(result.error.isEmpty()) << result.error;
        EXPECT_EQ(result.available, r.available);
        EXPECT_EQ(result.newer, r.newer);
    }
    EXPECT_EQ(service.calls().last().operation, QStringLiteral("doGetFileData"));
    EXPECT_EQ(service.calls().last().request,
              QStringLiteral("FDZ=070324&Folder=..\\..\\downloads\\") + installername);

    // An answer naming the installer with a date that cannot be read: no newer version, and the reason
    // kept, naming what came.
    for (const char *date : {"2030-01-01T10:00:00", "31/02/2030 10:00:00", "tomorrow"}) {
        SCOPED_TRACE(date);
        // The three dates fail in different ways: another notation, the right notation with a day
        // that does not exist, and no date at all. The installer is still named, so available
        // stays true while newer must not be guessed.
        service.setanswer(QStringLiteral("doGetFileData"),
                          installername + QStringLiteral("=1200|") + QString::fromLatin1(date));
        auto processor = GetIProcessor(false, service.url());
        const tversioncheckresult result = checkversion(processor.get(), program, false, false);
        EXPECT_TRUE(result.available);
        EXPECT_FALSE(result.newer);
        EXPECT_TRUE(result.error.contains(QLatin1String(date))) << result.error.toStdString();
    }
    // A failed call: no newer version and the reason kept.
    quint16 closed = 0;
    {
        // The server exists just long enough to be given a free port. Once it is destroyed nothing
        // of this test listens there, so the call fails at the connection.
        httptest::server gone;
        closed = gone.port();
    }
    auto gone = GetIProcessor(false, QStringLiteral("http://127.0.0.1:%1/soap").arg(closed));
    const tversioncheckresult failed = checkversion(gone.get(), program, false, false);
    EXPECT_FALSE(failed.newer);
    EXPECT_FALSE(failed.error.isEmpty());
    // FORCEINSTALL seen at start: newer without asking.
    const tversioncheckresult forced = checkversion(nullptr, program, true, false);
    // The processor passed was null, so the forced answer must be given before the service is
    // used; asked stays false to tell it from an answer that came from the server.
    EXPECT_TRUE(forced.newer);
    EXPECT_FALSE(forced.asked);

    // The installer then comes down into the local data folder.
    tnewsoftware software;
    recordingprogress progress;
    software.AProgressbar = &progress;
    ASSERT_TRUE(software.getnewsoftware(getlocalfolder(), installername));
    EXPECT_EQ(QFileInfo(getlocalfolder() + installername).size(), m_installer.size());
    EXPECT_EQ(progress.maximumvalue, m_installer.size());
}

TEST_F(VersionCheck, DailyGateOpensOnceADay)
{
    const QString stamp = m_dir.filePath(QStringLiteral("OrbilexUpdatelastchecked.txt"));
    // False means that a check is due. The same call also writes the stamp, which is why the file
    // can be read right after it, and why asking twice gives different answers.
    EXPECT_FALSE(checkedtoday(stamp)) << "no stamp yet";
    QFile f(stamp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The stamp is the time as two digits each for year, month, day, hour, minute and second,
    // closed by CR LF.
    EXPECT_EQ(f.readAll(), "240307090000\r\n");
    f.close();
    m_clock.advance(23 * 3600 * 1000LL);
    // Sets the clock outright, one minute short of 24 hours after the stamp. The date has already
    // changed, yet the gate stays shut: what counts is the time passed and not the calendar day.
    m_clock.setNow(QDateTime(QDate(2024, 3, 8), QTime(8, 59)));
    EXPECT_TRUE(checkedtoday(stamp));
    m_clock.setNow(QDateTime(QDate(2024, 3, 8), QTime(9, 0, 1)));
    // One second past 24 hours the gate opens and the stamp is renewed, so the same question asked
    // again at once gives true.
    EXPECT_FALSE(checkedtoday(stamp));
    EXPECT_TRUE(checkedtoday(stamp));
    // A stamp from the future (a clock put back) does not close the gate for good.
    m_clock.setNow(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    // The stamp now reads 8 March while the clock says 1 March. Treating the negative age as "less
    // than a day" would keep the gate shut for a week or more.
    EXPECT_FALSE(checkedtoday(stamp));
}

// ---- A web service that floods its answers ----

// Every caller of the web service, the start's own update check first, stops an answer that never ends
// at the reply bound and says so with that reason; the flood is not read to its end.
TEST_F(VersionCheck, EveryWebServiceCallerStopsAFloodedAnswerAtTheReplyBound)
{
    constexpr qint64 bound = 8 * 1024 * 1024; // the reply bound, written out
    // The same text is expected from every caller, with the bound in bytes, 8388608, so the reason
    // must pass through each layer unchanged.
    const QString reason = QStringLiteral("Reply larger than %1 bytes").arg(bound);
    FakeWebService service;
    service.setflood(64 * 1024 * 1024);
    setinstallerservice({service.url(), QString(), QStringLiteral("updates@example.test")});
    const QString program = m_dir.filePath(QStringLiteral("program/orbilex"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString attachment = m_dir.filePath(QStringLiteral("report.txt"));
    {
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("report");
    }
    auto readlog = [] {
        QFile f(getlocalfolder() + QStringLiteral("QVLInstaller.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    // Each caller reports failure in its own way: a result field, a log line, a return code with a
    // message, a list entry or an exception. Every row strips what its caller puts in front and
    // returns the bare reason, so the loop can apply one check to them all.
    const struct {
        const char *name;
        // Runs the caller; gives what it said.
        std::function<QString()> run;
    } rows[] = {
        {"the start's update check",
         [&] {
             auto processor = GetIProcessor(false, service.url());
             const tversioncheckresult result = checkversion(processor.get(), program, false, false);
             EXPECT_FALSE(result.available);
             EXPECT_FALSE(result.newer);
             return result.error;
         }},
        {"the installer's file dates",
         [&] {
             tnewsoftware software;
             // The program file itself is passed here and not a list of names. There is no label
             // to update, and the call must give false as well as set errorstr.
             EXPECT_FALSE(software.checknewsoftware(program, QString(), {}));
             return software.errorstr.mid(QStringLiteral("Error:").size());
         }},
        {"the installer's notice",
         [&] {
             tnewsoftware software;
             // The download comes from the other server and succeeds; only the notice meets the
             // flood. The call therefore still gives true, and the failure can be read from the
             // log alone.
             EXPECT_TRUE(software.getnewsoftware(m_dir.filePath(QStringLiteral("n")),
                                                 QStringLiteral("tool.bin"), QString(),
                                                 QStringLiteral("admin@example.test")));
             const QString log = readlog();
             // 13 is the length of "Result=Error:". The last occurrence is taken because the log
             // grows by appending.
             return log.mid(log.lastIndexOf(QStringLiteral("Result=Error:")) + 13);
         }},
        {"a mail with an attachment",
         [&] {
             QVLEmaildatadefn mail;
             mail.WSName = service.url();
             mail.WSuser = QStringLiteral("shop1");
             mail.WSPassword = QStringLiteral("pw");
             EXPECT_EQ(mail.sendattachment(attachment, QStringLiteral("s"), QString(), QStringLiteral("a@x")),
                       -3);
             return mail.lastmessage;
         }},
        {"a mail",
         [&] {
             QVLEmaildatadefn mail;
             mail.WSName = service.url();
             mail.WSuser = QStringLiteral("shop1");
             mail.WSPassword = QStringLiteral("pw");
             mail.sendemail(nullptr, QStringLiteral("s"), QStringLiteral("a@x"), QString(),
                            {QStringLiteral("b")});
             // value(0) gives an empty string when the list is empty, so a mail that recorded no
             // result fails the comparison and does not crash the test.
             return mail.resultlist.value(0).mid(QStringLiteral("Error:").size());
         }},
        {"a file from the simple service",
         [&] {
             // The processor is made outside the try block, so the exception has to come from the
             // call. If none comes, the empty string returned at the end fails the check on the
             // reason.
             auto simple = GetISimple_Processor(false, service.url(QStringLiteral("/simple/soap")));
             try {
                 simple->dodownloadtracefile(QStringLiteral("source=a.ini"));
             } catch (const esoapexception &e) {
                 return e.message();
             }
             return QString();
         }},
        {"a service description",
         [&] {
             // Here the flooded reply is the service description, which is read when the first
             // operation is called and not when the processor is made.
             auto described = GetIProcessor(true, service.url(QStringLiteral("/wsdl")));
             try {
                 described->doGetUser(QStringLiteral("user=1"));
             } catch (const esoapexception &e) {
                 return e.message();
             }
             return QString();
         }},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // The server's count runs on through all rows, so each row is measured from where the last
        // one stopped.
        const qint64 before = service.server().floodsent();
        const QString said = r.run();
        EXPECT_TRUE(said.startsWith(reason)) << said;
        EXPECT_GT(service.server().floodsent(), before);
        // Sent bytes run ahead of those read because of socket buffers, hence 16 MiB of slack. The
        // total of 24 MiB is still far below the flood of 64 MiB, so a caller that read to the end
        // would fail.
        EXPECT_LT(service.server().floodsent() - before, bound + 16 * 1024 * 1024);
    }
}

// ---- Installer update cycle ----

// The installer service answers each file's name with its size and date (DD/MM/YYYY HH:NN:SS);
// the labels shown and the diagnostics of the DEBUG switch are recorded.
class InstallerCycle : public SoftwareDownload
{
protected:
    void SetUp() override
    {
        SoftwareDownload::SetUp();
        // Fixed to false so that running the tests under a debugger does not change them: with a
        // debugger attached the check may list files that are not out of date.
        platform::setDebuggerAttachedOverride(false);
        // The empty notice address keeps mails out of the service's list of calls, which the tests
        // count exactly.
        setinstallerservice({m_service.url(), QString(), QString()});
        setsoftwareinfohandler([this](const QString &text) { m_diagnostics << text; });
        m_service.setresponder([this](const FakeWebService::call &c) {
            // Takes what follows the last backslash, so a request ending in \web\tools\older.dll
            // is answered for older.dll. Names in m_failing get a fault, and any other name gets
            // the same size and date.
            const QString name = c.request.section(QLatin1Char('\\'), -1);
            if (m_failing.contains(name))
                return FakeWebService::reply{QString(), QStringLiteral("No such file ") + name};
            return FakeWebService::reply{QStringLiteral("\"") + name + QStringLiteral("=400000|") +
                                             m_serverdate + QStringLiteral("\""),
                                         QString()};
        });
    }
    void TearDown() override
    {
        setcommandlineparams({});
        setsoftwareinfohandler({});
        // The launch test installs an opener that refers to a local of that test, so it must not
        // stay in place afterwards.
        platform::setDesktopOpener({});
        platform::setDebuggerAttachedOverride(std::nullopt);
        SoftwareDownload::TearDown();
    }
    void writefile(const QString &path, const QByteArray &data, const QDateTime &written)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.flush(); // a later flush would move the time again
        // The time is set while the file is open, as Qt requires, and after the data is out, so
        // that writing cannot change it again.
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    FakeWebService m_service;
    // The same moment as m_server, once as the text the service sends and once as a value to work
    // with. The two must be changed together. Day and month are both below 13, so swapping them
    // gives another valid date and not a parse error.
    QString m_serverdate = QStringLiteral("05/03/2024 12:30:45");
    QStringList m_failing;
    QStringList m_labels;
    QStringList m_diagnostics;
    // Empty texts are recorded too, since an empty label is how the code clears the display.
    tsoftwarelabel m_label = [this](const QString &text) { m_labels << text; };
    // The server's date as the local files' times are set around it.
    const QDateTime m_server{QDate(2024, 3, 5), QTime(12, 30, 45)};
};

TEST_F(InstallerCycle, ListedFilesOlderThanTheServersAreKept)
{
    const QString folder = m_dir.filePath(QStringLiteral("prog"));
    // One second either side of the server's date; day and month apart would read the other way.
    writefile(folder + QStringLiteral("/older.dll"), "o", m_server.addSecs(-1));
    writefile(folder + QStringLiteral("/newer.dll"), "n", m_server.addSecs(1));
    // The list has CR LF line ends and an empty line in its middle. The empty line must not be
    // asked for or counted, which is why the labels below say 4 and not 5.
    writefile(folder + QStringLiteral("/set.progstxt"),
              "older.dll\r\nbroken.dll\r\n\r\nnewer.dll\r\nmissing.dll\r\n", m_server);
    m_failing << QStringLiteral("broken.dll");
    const QString line = QStringLiteral("=400000|05/03/2024 12:30:45");
    struct row {
        bool debugger;
        bool debugswitch;
        QStringList listed;
    };
    // In the plain row only the file older than the server's is listed; a file that is newer, or
    // not there at all, is left out. With the debugger and the DEBUG switch both on, each name the
    // service answered is listed whatever its local date, and only the failing one is missing.
    for (const row &r : {row{false, false, {QStringLiteral("older.dll") + line}},
                         row{true,
                             true,
                             {QStringLiteral("older.dll") + line, QStringLiteral("newer.dll") + line,
                              QStringLiteral("missing.dll") + line}}}) {
        SCOPED_TRACE(r.debugger);
        platform::setDebuggerAttachedOverride(r.debugger);
        setcommandlineparams(r.debugswitch ? QStringList{QStringLiteral("DEBUG")} : QStringList{});
        m_labels.clear();
        m_diagnostics.clear();
        const int before = static_cast<int>(m_service.calls().size());
        tnewsoftware software;
        // Left over from an earlier run, as it were: the check must clear it, or the exact
        // comparison of the error text would fail.
        software.errorstr = QStringLiteral("stale");
        // The ending is given in capitals while the file on disk has it in lower case, so the list
        // must be found without regard to case. One failing name does not turn the result to
        // false.
        EXPECT_EQ(software.checknewsoftware(folder + QStringLiteral("/set.PROGSTXT"),
                                            QStringLiteral("\\web\\tools"), m_label),
                  true);
        EXPECT_EQ(software.toinstalllist, r.listed);
        // The failing name is reported and the names after it are still asked.
        EXPECT_EQ(software.errorstr, QStringLiteral("Error:No such file broken.dll"));
        // The service keeps the calls of both rows, so those made before this one are skipped.
        const auto calls = m_service.calls().mid(before);
        ASSERT_EQ(calls.size(), 4);
        QStringList requests;
        for (const auto &c : calls) {
            EXPECT_EQ(c.operation, QStringLiteral("doGetFileData"));
            requests << c.request;
        }
        EXPECT_EQ(requests, (QStringList{QStringLiteral("FDZ=070324&Folder=\\web\\tools\\older.dll"),
                                         QStringLiteral("FDZ=070324&Folder=\\web\\tools\\broken.dll"),
                                         QStringLiteral("FDZ=070324&Folder=\\web\\tools\\newer.dll"),
                                         QStringLiteral("FDZ=070324&Folder=\\web\\tools\\missing.dll")}));
        // Each name gets a counting label before its call and the answer after it. The failing
        // name has no answer label, and the empty text at the end clears the display. Answers are
        // shown even for files that are then not listed.
        EXPECT_EQ(
            m_labels,
            (QStringList{QStringLiteral("Calling Web Service 1 of 4"), QStringLiteral("older.dll") + line,
                         QStringLiteral("Calling Web Service 2 of 4"),
                         QStringLiteral("Calling Web Service 3 of 4"), QStringLiteral("newer.dll") + line,
                         QStringLiteral("Calling Web Service 4 of 4"), QStringLiteral("missing.dll") + line,
                         QString()}));
        if (r.debugswitch) {
            // One diagnostic for each of the three answers; the failed call gives none.
            ASSERT_EQ(m_diagnostics.size(), 3);
            EXPECT_EQ(m_diagnostics[0],
                      QStringLiteral("Folder=") + folder +
                          QStringLiteral("/\nFDZ=070324&Folder=\\web\\tools\\older.dll\ngf=\nolder.dll") +
                          line + QStringLiteral("\n"));
        } else {
            EXPECT_TRUE(m_diagnostics.isEmpty());
        }
    }
}

TEST_F(InstallerCycle, CheckInstallerReplacesAnOlderInstallerOnly)
{
    const QString folder = m_dir.filePath(QStringLiteral("prog"));
    const QString live = folder + QStringLiteral("/QVLInstaller.exe");
    const QString answer = QStringLiteral("QVLInstaller.exe=400000|05/03/2024 12:30:45");
    const QString error = QStringLiteral("Error:No such file QVLInstaller.exe");
    enum class local { older, newer, missing, failing };
    struct row {
        local state;
        bool installed;
        QStringList labels;
    };
    const QString checking = QStringLiteral("Checking Installer...");
    const QString calling = QStringLiteral("Calling Web Service 1 of 1");
    const QString downloading = QStringLiteral("Downloading Installer...");
    const QString installing = QStringLiteral("Installing Installer...");
    // The labels trace the decision. An older installer is asked about, fetched and installed; a
    // newer one stops after the answer; a missing one is fetched without asking the service; a
    // failed call keeps what is there and shows the error after the display was cleared.
    for (const row &r :
         {row{local::older, true, {checking, calling, answer, QString(), downloading, installing, QString()}},
          row{local::newer, false, {checking, calling, answer, QString()}},
          row{local::missing, true, {checking, downloading, installing, QString()}},
          row{local::failing, false, {checking, calling, QString(), error}}}) {
        SCOPED_TRACE(static_cast<int>(r.state));
        // Removes backups and the "new" folder of the round before, which the checks at the end of
        // each round would otherwise trip over.
        QDir(folder).removeRecursively();
        m_failing.clear();
        if (r.state == local::failing)
            m_failing << QStringLiteral("QVLInstaller.exe");
        // The failing case also gets an older file, so it is the failed call and not the date that
        // keeps the installer in place.
        if (r.state != local::missing)
            writefile(live, "old", r.state == local::newer ? m_server.addSecs(1) : m_server.addSecs(-1));
        m_labels.clear();
        m_site.clearrequests();
        const int before = static_cast<int>(m_service.calls().size());

        tnewsoftware software;
        software.CheckInstaller(folder, m_label);
        EXPECT_EQ(m_labels, r.labels);
        EXPECT_EQ(m_service.calls().size() - before, r.state == local::missing ? 0 : 1);
        if (r.state != local::missing) {
            EXPECT_EQ(m_service.calls().last().request,
                      QStringLiteral("FDZ=070324&Folder=\\html\\downloads\\QVLInstaller.exe"));
        }
        if (r.installed) {
            ASSERT_EQ(m_site.requests().size(), 1);
            EXPECT_TRUE(m_site.requests()[0].target.contains("filename=QVLInstaller.exe"));
            EXPECT_EQ(read(live), m_installer);
            // Where no installer was there before, there is nothing to back up, so no .X01 may
            // appear.
            EXPECT_EQ(read(live + QStringLiteral(".X01")), r.state == local::older ? "old" : "<none>");
            EXPECT_TRUE(QDir(folder + QStringLiteral("/new")).isEmpty());
        } else {
            EXPECT_TRUE(m_site.requests().isEmpty());
            EXPECT_EQ(read(live), "old");
            EXPECT_FALSE(QFile::exists(live + QStringLiteral(".X01")));
            // The download folder is not even created when the installer is kept.
            EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/new")));
        }
    }
}

TEST_F(InstallerCycle, LaunchInstallerStartsTheInstallerWithTheProgramsPath)
{
    QStringList opened;
    // Records instead of opening anything. The list must stay empty, which shows that the
    // installer is started as a process and not handed to the desktop.
    platform::setDesktopOpener([&opened](const QString &what, QString *) {
        opened << what;
        return true;
    });
    // The space in the name checks that the program's path reaches the installer as one argument.
    const QString folder = m_dir.filePath(QStringLiteral("my prog"));
    const QString program = folder + QStringLiteral("/orbilex");
    const QString installer = folder + QStringLiteral("/QVLInstaller.exe");
    // Newer than the server's, so it is kept and started as it is.
    writefile(installer, "#!/bin/sh\nprintf '%s' \"$1\" > launched.txt\n", m_server.addSecs(60));
    // The script needs the right to execute before it can be started. Changing permissions leaves
    // the modification time alone, so the installer is still newer than the server's.
    QFile::setPermissions(installer, QFile::permissions(installer) | QFileDevice::ExeOwner);

    tnewsoftware software;
    EXPECT_TRUE(software.LaunchInstaller(program, m_label));
    // The installer runs as a separate process, so its output is polled for up to 10 seconds. The
    // script writes its first argument to launched.txt by a relative name; finding it in this
    // folder shows that the process was started with the folder as its working directory.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return read(folder + QStringLiteral("/launched.txt")) == program.toUtf8(); }, 10000))
        << read(folder + QStringLiteral("/launched.txt")).toStdString();
    EXPECT_EQ(m_labels.first(), QStringLiteral("Checking Installer..."));
    EXPECT_EQ(m_labels.last(), QString());
    EXPECT_TRUE(m_site.requests().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
