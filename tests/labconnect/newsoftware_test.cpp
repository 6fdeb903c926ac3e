#include "labconnect/newsoftware.h"
#include "labconnect/soapservices.h"
#include "labconnect/versioncheck.h"

#include "common/testsupport.h"
#include "fakeservice.h"
#include "foundation/cipher.h"
#include "foundation/folders.h"
#include "foundation/systemqueries.h"
#include "platform/clock.h"
#include "platform/qtprint.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
        positionvalue = p;
        positions << p;
    }
    qint64 position() const override { return positionvalue; }
    qint64 maximumvalue = 0;
    qint64 positionvalue = 0;
    QList<qint64> positions;
};

QByteArray installerbytes()
{
    QByteArray data;
    for (int i = 0; i < 400000; ++i)
        data += static_cast<char>((i * 7) & 0xFF);
    return data;
}

class SoftwareDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::setLocalFolderOverride(m_dir.path() + QStringLiteral("/local/"));
        platform::setFolderOverride(platform::SpecialFolder::ProgramFolder,
                                    m_dir.path() + QStringLiteral("/program"));
        QDir().mkpath(m_dir.path() + QStringLiteral("/program"));
        resetfilesfolder();
        sethostlookup([] { return QStringLiteral("127.0.0.1"); });
        resetlocalip();
        setmakerwebsite(m_site.url(QString()));
        setsoftwarewarninghandler([this](const QString &text) { m_warnings << text; });
    }
    void TearDown() override
    {
        setsoftwarewarninghandler({});
        setmakerwebsite(QString());
        setinstallerservice({});
        sethostlookup({});
        resetlocalip();
        platform::setLocalFolderOverride(QString());
        platform::clearFolderOverrides();
        resetfilesfolder();
    }

    QTemporaryDir m_dir;
    const QByteArray m_installer = installerbytes();
    httptest::server m_site{[this](const httptest::request &req) {
        if (req.path() != "/cgi-bin/gf.php" || req.target.contains("sub=/missing/"))
            return httptest::response::text(404, "Not Found");
        httptest::response r = httptest::response::text(200, "OK", m_installer);
        return r;
    }};
    QStringList m_warnings;
    platform::FakeClock m_clock{QDateTime(QDate(2024, 3, 7), QTime(9, 0))};
    platform::ClockOverride m_clockguard{m_clock};
};

TEST_F(SoftwareDownload, FetchesIntoANewFolderWithProgress)
{
    tnewsoftware software;
    recordingprogress progress;
    software.AProgressbar = &progress;
    const QString folder = m_dir.filePath(QStringLiteral("deep/new"));
    ASSERT_TRUE(software.getnewsoftware(folder, installername)) << software.errorstr;

    QFile file(folder + QLatin1Char('/') + installername);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), m_installer);
    EXPECT_FALSE(QFile::exists(tnewsoftware::tempdownloadfile()));
    const auto requests = m_site.requests();
    ASSERT_EQ(requests.size(), 1);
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

    // A temporary file that cannot be removed stops the download before it starts.
    m_site.clearrequests();
    QDir().mkpath(tnewsoftware::tempdownloadfile() + QStringLiteral("/busy"));
    EXPECT_FALSE(software.getnewsoftware(folder, QStringLiteral("tool.bin")));
    ASSERT_FALSE(m_warnings.isEmpty());
    EXPECT_TRUE(m_warnings.last().startsWith(QStringLiteral("Cannot delete file:")));
    EXPECT_TRUE(m_site.requests().isEmpty());
}

TEST_F(SoftwareDownload, NoticeGoesThroughTheInstallerServiceAndIsLogged)
{
    FakeWebService service;
    service.setanswer(QStringLiteral("doSendEmail"), QStringLiteral("Mail queued"));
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
    EXPECT_EQ(QString::fromLatin1(QByteArray::fromBase64(fields.value("body64").toLatin1())),
              QStringLiteral("tool.bin was downloaded<br>and placed in ") +
                  m_dir.filePath(QStringLiteral("n/tool.bin")) + QStringLiteral("<br><br>site 4"));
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

TEST_F(SoftwareDownload, InstallKeepsTenBackups)
{
    const QString live = m_dir.filePath(QStringLiteral("live"));
    const QString download = m_dir.filePath(QStringLiteral("download"));
    QDir().mkpath(live);
    QDir().mkpath(download);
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
    for (int n = 1; n <= 10; ++n)
        write(file + QStringLiteral(".X%1").arg(n, 2, 10, QLatin1Char('0')), "b" + QByteArray::number(n));
    write(download + QStringLiteral("/tool.bin"), "new");
    tnewsoftware software;
    ASSERT_TRUE(software.installnewsoftware(download, live, QStringLiteral("tool.bin"), QString(),
                                            QStringLiteral("n"), QString()));
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(read(file + QStringLiteral(".X01")), "live");
    for (int n = 2; n <= 10; ++n)
        EXPECT_EQ(read(file + QStringLiteral(".X%1").arg(n, 2, 10, QLatin1Char('0'))),
                  "b" + QByteArray::number(n - 1));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".X11")));
    EXPECT_FALSE(QFile::exists(download + QStringLiteral("/tool.bin")));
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
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDateTime programtime = programfiletime(program);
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

    // A failed call: no newer version and the reason kept.
    quint16 closed = 0;
    {
        httptest::server gone;
        closed = gone.port();
    }
    auto gone = GetIProcessor(false, QStringLiteral("http://127.0.0.1:%1/soap").arg(closed));
    const tversioncheckresult failed = checkversion(gone.get(), program, false, false);
    EXPECT_FALSE(failed.newer);
    EXPECT_FALSE(failed.error.isEmpty());
    // FORCEINSTALL seen at start: newer without asking.
    const tversioncheckresult forced = checkversion(nullptr, program, true, false);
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
    EXPECT_FALSE(checkedtoday(stamp)) << "no stamp yet";
    QFile f(stamp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "240307090000\r\n");
    f.close();
    m_clock.advance(23 * 3600 * 1000LL);
    m_clock.setNow(QDateTime(QDate(2024, 3, 8), QTime(8, 59)));
    EXPECT_TRUE(checkedtoday(stamp));
    m_clock.setNow(QDateTime(QDate(2024, 3, 8), QTime(9, 0, 1)));
    EXPECT_FALSE(checkedtoday(stamp));
    EXPECT_TRUE(checkedtoday(stamp));
    // A stamp from the future (a clock put back) does not close the gate for good.
    m_clock.setNow(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    EXPECT_FALSE(checkedtoday(stamp));
}

} // namespace
