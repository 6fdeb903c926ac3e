/*
 * Sends file downloads and uploads through zycommondatadefn to a fake web service and checks both
 * ends: the request text and address that arrive there, and the file and result text that come
 * back. An empty result means success; otherwise it holds the reason. The service is told its
 * answer before a call and keeps a record of calls that the tests read afterwards. The address and
 * login come from EmailData, which SetUp fills in once the service is listening.
 */
#include "labdata/config/zycommon.h"

#include "configfolder.h"
#include "labconnect/emaildata.h"
#include "labconnect/fakeservice.h"

namespace
{

using testsupport::FakeWebService;

class WebServiceFiles : public LocalFolderTest
{
protected:
    void SetUp() override
    {
        LocalFolderTest::SetUp();
        ASSERT_TRUE(m_service.listening());
        // The record is used without init(), so EmailData has to be made here.
        m_config.EmailData = std::make_unique<QVLEmaildatadefn>();
        // The calls go to qvlws_simple_cgi.exe in the same folder, because the main service name
        // at the end is exchanged for it.
        m_config.EmailData->WSName = m_service.url(QStringLiteral("/cgi-bin/QVLWSCGI.exe"));
        m_config.EmailData->WSuser = QStringLiteral("shop1");
        m_config.EmailData->WSPassword = QStringLiteral("pa&ss");
    }

    QString path(const QString &name) const { return m_local + name; }
    QByteArray lastpath()
    {
        const auto requests = m_service.server().requests();
        return requests.isEmpty() ? QByteArray() : requests.last().path();
    }

    FakeWebService m_service;
    zycommondatadefn m_config;
};

TEST_F(WebServiceFiles, DownloadWritesTheAnswerAsBytes)
{
    m_service.setanswer(QStringLiteral("dodownloadtracefile"), QStringLiteral("Hello\r\nW\u00f6rld"));
    const QString target = path(QStringLiteral("got.txt"));
    EXPECT_EQ(m_config.Downloadfileviawebservice(QStringLiteral("{userfiles}a.txt"), target), QString());
    // The answer is written in its 8-bit form: the letter U+00F6 becomes the single byte F6, and
    // the line end stays as sent.
    EXPECT_EQ(readfile(QStringLiteral("got.txt")), QByteArray("Hello\r\nW\xF6rld"));

    const auto calls = m_service.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].operation, QStringLiteral("dodownloadtracefile"));
    // An item holding "&" travels in double quotes.
    EXPECT_EQ(calls[0].request,
              QStringLiteral("private=true&user=shop1&\"password=pa&ss\"&source={userfiles}a.txt"
                             "&target=") +
                  target);
    EXPECT_EQ(lastpath(), QByteArray("/cgi-bin/qvlws_simple_cgi.exe"));
}

TEST_F(WebServiceFiles, DownloadAnswers)
{
    // Case does not matter, and a short answer counts as an error when it is a beginning of the
    // word: E and Err do, while Errand boy departs from it at the fourth letter. An empty answer
    // is no error and leaves an empty file.
    struct {
        const char *answer;
        bool error;
    } const cases[] = {
        {"Error: no such file", true}, {"ERROR:x", true}, {"Err", true},    {"E", true},
        {"Errand boy", false},         {"", false},       {"plain", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // The earlier content shows whether the target was touched: an error must leave it, and a
        // good answer must replace it whole.
        writefile(QStringLiteral("t.txt"), "before");
        m_service.setanswer(QStringLiteral("dodownloadtracefile"), QString::fromLatin1(c.answer));
        const QString result =
            m_config.Downloadfileviawebservice(QStringLiteral("a"), path(QStringLiteral("t.txt")));
        if (c.error) {
            EXPECT_EQ(result, QString::fromLatin1(c.answer) + QStringLiteral("\r\n"));
            EXPECT_EQ(readfile(QStringLiteral("t.txt")), QByteArray("before"));
        } else {
            EXPECT_EQ(result, QString());
            EXPECT_TRUE(exists(QStringLiteral("t.txt")));
            EXPECT_EQ(readfile(QStringLiteral("t.txt")), QByteArray(c.answer));
        }
    }
}

// A service that floods its answer: both file moves stop at the reply bound and give its reason as
// their result; the target stays as it was.
TEST_F(WebServiceFiles, AFloodedAnswerStopsAtTheReplyBoundAndIsTheResult)
{
    constexpr qint64 bound = 8 * 1024 * 1024; // the reply bound, written out
    const QString reason = QStringLiteral("Reply larger than %1 bytes").arg(bound);
    m_service.setflood(64 * 1024 * 1024);
    writefile(QStringLiteral("t.txt"), "before");
    writefile(QStringLiteral("up.txt"), "line");
    qint64 before = m_service.server().floodsent();
    EXPECT_TRUE(m_config.Downloadfileviawebservice(QStringLiteral("a"), path(QStringLiteral("t.txt")))
                    .startsWith(reason));
    EXPECT_EQ(readfile(QStringLiteral("t.txt")), QByteArray("before"));
    // The service may have sent more than was read, since data waits in buffers on the way. The
    // slack allows 24 MiB in total, still far below the 64 MiB flood, so a call that read to the
    // end would fail here.
    EXPECT_LT(m_service.server().floodsent() - before, bound + 16 * 1024 * 1024);
    // floodsent() is a running total, so the upload needs a new starting value.
    before = m_service.server().floodsent();
    EXPECT_TRUE(
        m_config.Uploadfileviawebservice(path(QStringLiteral("up.txt")), QStringLiteral("{userfiles}up.txt"))
            .startsWith(reason));
    EXPECT_LT(m_service.server().floodsent() - before, bound + 16 * 1024 * 1024);
}

TEST_F(WebServiceFiles, DownloadFailuresBecomeResultLines)
{
    m_service.setresponder([](const FakeWebService::call &) {
        return FakeWebService::reply{{}, "Store offline"};
    });
    const QString address = m_service.url(QStringLiteral("/cgi-bin/qvlws_simple_cgi.exe"));
    // A failed download gives the fault text and then the address used, on a line of its own.
    EXPECT_EQ(m_config.Downloadfileviawebservice(QStringLiteral("a"), path(QStringLiteral("t.txt"))),
              QStringLiteral("Store offline\r\nWS=") + address + QStringLiteral("\r\n"));
    EXPECT_FALSE(exists(QStringLiteral("t.txt")));

    // A target that cannot be written is an error, not a success.
    m_service.setresponder({});
    // With the responder taken away the service answers normally again, so the failure can come
    // only from the folder that does not exist.
    const QString result =
        m_config.Downloadfileviawebservice(QStringLiteral("a"), path(QStringLiteral("nofolder/t.txt")));
    EXPECT_TRUE(result.startsWith(QLatin1String("Cannot write"))) << result;
}

TEST_F(WebServiceFiles, UploadSendsTheTextInClearOrInBase64)
{
    // Line ends go out as CR LF and the last one is dropped. A&B, LF and E9 therefore become the
    // six bytes 41 26 42 0D 0A E9, which give the eight characters QSZCDQrp.
    struct {
        const char *file;
        const char *tail; // what follows "renamemethod=1&"
    } const cases[] = {
        {"R=2500;2510\nDBL=18\n", "source=R=2500;2510\r\nDBL=18"},
        // "&" in the content: its 8-bit bytes in Base64.
        {"A&B\n\xE9", "sourcebase64=QSZCDQrp"},
        {"", "source="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        writefile(QStringLiteral("job.oma"), c.file);
        EXPECT_EQ(
            m_config.Uploadfileviawebservice(path(QStringLiteral("job.oma")), QStringLiteral("in/job.oma")),
            QString());
        const auto calls = m_service.calls();
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls.last().operation, QStringLiteral("doUploadtracefile"));
        EXPECT_EQ(
            calls.last().request,
            QStringLiteral("private=true&user=shop1&\"password=pa&ss\"&target=in/job.oma&renamemethod=1&") +
                QString::fromLatin1(c.tail));
        EXPECT_EQ(lastpath(), QByteArray("/cgi-bin/qvlws_simple_cgi.exe"));
    }
}

TEST_F(WebServiceFiles, UploadFailures)
{
    writefile(QStringLiteral("job.oma"), "DBL=18\n");
    const QString source = path(QStringLiteral("job.oma"));

    m_service.setanswer(QStringLiteral("doUploadtracefile"), QStringLiteral("error: store full"));
    EXPECT_EQ(m_config.Uploadfileviawebservice(source, QStringLiteral("x")),
              QStringLiteral("error: store full\r\n"));

    m_service.setresponder([](const FakeWebService::call &) { return FakeWebService::reply{{}, "Refused"}; });
    // Unlike a failed download, a failed upload does not add the address line.
    EXPECT_EQ(m_config.Uploadfileviawebservice(source, QStringLiteral("x")), QStringLiteral("Refused\r\n"));
    m_service.setresponder({});

    // A file that is not there is not sent as an empty one.
    const int before = int(m_service.calls().size());
    const QString result =
        m_config.Uploadfileviawebservice(path(QStringLiteral("missing.oma")), QStringLiteral("x"));
    EXPECT_TRUE(result.startsWith(QLatin1String("File not found"))) << result;
    // An unchanged count shows that the missing file was noticed before a call was made.
    EXPECT_EQ(m_service.calls().size(), before);
}

TEST_F(WebServiceFiles, AnAddressWithoutTheMainServiceNameIsUsedAsItIs)
{
    // This address does not hold the main service name, so neither call has anything to exchange.
    m_config.EmailData->WSName = m_service.url(QStringLiteral("/soap/files"));
    writefile(QStringLiteral("job.oma"), "DBL=18\n");
    EXPECT_EQ(m_config.Uploadfileviawebservice(path(QStringLiteral("job.oma")), QStringLiteral("x")),
              QString());
    EXPECT_EQ(lastpath(), QByteArray("/soap/files"));
    EXPECT_EQ(m_config.Downloadfileviawebservice(QStringLiteral("a"), path(QStringLiteral("t.txt"))),
              QString());
    EXPECT_EQ(lastpath(), QByteArray("/soap/files"));
    // Only the download replaces the name without ".exe".
    m_config.EmailData->WSName = m_service.url(QStringLiteral("/qvlwscgi/up"));
    EXPECT_EQ(m_config.Uploadfileviawebservice(path(QStringLiteral("job.oma")), QStringLiteral("x")),
              QString());
    EXPECT_EQ(lastpath(), QByteArray("/qvlwscgi/up"));
    EXPECT_EQ(m_config.Downloadfileviawebservice(QStringLiteral("a"), path(QStringLiteral("t.txt"))),
              QString());
    EXPECT_EQ(lastpath(), QByteArray("/qvlws_simple_cgi/up"));
}

} // namespace
