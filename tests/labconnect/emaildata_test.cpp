/*
 * Runs the mail and tracking clients against loopback HTTP servers and a real child process, and
 * checks the exact text that goes out and the results that come back. In the mail tests the client
 * posts to a fake SOAP service, which records each decoded request and answers with text set
 * beforehand, so a test sets answers, makes the call, then reads the recorded calls. The messenger
 * tests work the same way on a plain HTTP server, with settings and log in a temporary folder. A
 * fake clock held at 7 March 2024 fixes the date fields and the log's name.
 */
#include "labconnect/emaildata.h"
#include "labconnect/smallclients.h"

#include "common/testsupport.h"
#include "fakeservice.h"
#include "foundation/cipher.h"
#include "foundation/settingstable.h"
#include "platform/clock.h"
#include "platform/qtprint.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Failure messages stream texts.
static std::ostream &operator<<(std::ostream &os, const QString &text)
{
    // QString is a global type, so this overload must be global too: argument-dependent lookup
    // then finds it from inside gtest's templates.
    return os << text.toStdString();
}

namespace
{

using testsupport::FakeWebService;

class WebServiceMail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_service.listening());
        // No ProxySettings.ini in this folder: calls go direct.
        platform::setLocalFolderOverride(m_dir.path() + QLatin1Char('/'));
        // The address is given without "/soap" so that the first test can see the client append
        // it, and the password holds "&", the separator of the mail request, to show how each
        // request form carries it.
        m_mail.WSName = m_service.url(QStringLiteral("/cgi-bin/lab/qvlwscgi.exe"));
        m_mail.WSuser = QStringLiteral("shop1");
        m_mail.WSPassword = QStringLiteral("pa&ss");
    }
    void TearDown() override { platform::setLocalFolderOverride(QString()); }

    // Uses EXPECT because ASSERT needs a function returning void. The data is flushed when f is
    // destroyed on return, so the caller can hand the path straight to the client.
    QString file(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }

    QTemporaryDir m_dir;
    FakeWebService m_service;
    QVLEmaildatadefn m_mail;
    // Must stand before the guard built from it, which is then also destroyed first. The date
    // gives "070324" in the requests (day, month, two-digit year).
    platform::FakeClock m_clock{QDateTime(QDate(2024, 3, 7), QTime(9, 0))};
    platform::ClockOverride m_clockguard{m_clock};
};

TEST_F(WebServiceMail, AttachmentIsUploadedThenMailedWithCopies)
{
    // Four bytes: the upload keeps its padding, the body of one byte loses it.
    const QString attachment = file(QStringLiteral("debug.zip"), QByteArray("PK\x03\x04", 4));
    const QStringList body{QStringLiteral("A")};
    // No answers are set, so the fake replies "OK" to both operations, which counts as success.
    // The recipient list is split at its first ";": one@x becomes Email, the other two become CC.
    ASSERT_EQ(m_mail.sendattachment(attachment, QStringLiteral("Bug report"),
                                    QStringLiteral("shop@example.test"),
                                    QStringLiteral("one@x;two@x;three@x"), &body),
              0)
        << m_mail.lastmessage;
    EXPECT_TRUE(m_mail.WSName.endsWith(QStringLiteral("/soap")));

    const auto calls = m_service.calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].operation, QStringLiteral("doUploadtracefile"));
    auto upload = FakeWebService::fields(calls[0].request);
    EXPECT_EQ(upload.value("private"), "true");
    EXPECT_EQ(upload.value("FDZ"), "070324");
    EXPECT_EQ(upload.value("user"), "shop1");
    // The value comes through whole only because the upload sends its fields as CR LF lines;
    // fields() would cut a request joined by "&" after "pa".
    EXPECT_EQ(upload.value("password"), "pa&ss");
    EXPECT_EQ(upload.value("target"), "{userfiles}debug.zip");
    // The bytes 50 4B 03 04 encode to this. The padding survives fields() because a part is split
    // at its first "=" only.
    EXPECT_EQ(upload.value("sourcebase64"), "UEsDBA==");

    EXPECT_EQ(calls[1].operation, QStringLiteral("doSendEmail"));
    const QString mail = calls[1].request;
    // Compared as raw text, since the "&" in the password would mislead fields(). The mail form
    // puts quotes around the whole password pair instead.
    EXPECT_TRUE(
        mail.startsWith(QStringLiteral("FDZ=070324&user=shop1&\"password=pa&ss\"&Email=one@x&Subject=Bug "
                                       "report&CC=two@x;three@x&From=shop@example.test&Attach={userfiles}"
                                       "debug.zip&body64=")))
        << mail;
    EXPECT_EQ(mail.section(QStringLiteral("&body64="), 1), QStringLiteral("QQ"));

    // The address already ends in /soap: used as it is.
    m_service.server().clearrequests();
    // Without a body list the client writes its own text naming the file, checked below. A single
    // recipient gives no CC field at all, while an empty sender still leaves an empty From field.
    ASSERT_EQ(m_mail.sendattachment(attachment, QStringLiteral("s"), QString(), QStringLiteral("one@x")), 0);
    const auto requests = m_service.server().requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0].path(), "/cgi-bin/lab/qvlwscgi.exe/soap");
    // clearrequests() empties the HTTP server's list, not the fake's own list of calls, so the
    // newest call has to be taken from the end.
    const QString second = m_service.calls().last().request;
    EXPECT_FALSE(second.contains(QStringLiteral("CC="))) << second;
    EXPECT_TRUE(second.contains(QStringLiteral("&From=&"))) << second;
    EXPECT_EQ(QByteArray::fromBase64(second.section(QStringLiteral("&body64="), 1).toLatin1()),
              QByteArray("Please find attached report debug.zip"));
}

TEST_F(WebServiceMail, BodyLinesJoinedByBreaks)
{
    const QString attachment = file(QStringLiteral("a.txt"), "x");
    const QStringList body{QStringLiteral("A"), QStringLiteral("B\xe9")};
    ASSERT_EQ(
        m_mail.sendattachment(attachment, QStringLiteral("s"), QString(), QStringLiteral("one@x"), &body), 0);
    const QString sent = m_service.calls().last().request.section(QStringLiteral("&body64="), 1);
    EXPECT_FALSE(sent.endsWith(QLatin1Char('=')));
    // The text is seven bytes, with \xe9 as one byte rather than the two of UTF-8. Seven bytes
    // would normally end in "==", so the check for no "=" above does test the stripping.
    EXPECT_EQ(QByteArray::fromBase64(sent.toLatin1()), QByteArray("A<br>B\xe9"));
}

TEST_F(WebServiceMail, RefusalsAndFailuresGiveTheirResults)
{
    const QString attachment = file(QStringLiteral("a.txt"), "x");
    struct row {
        const char *upload;
        const char *mail;
        int expected;
        int calls;
    };
    // An answer counts as a failure when "error" appears in either case, on a later line or in
    // mid-line. A failed upload gives -4 and stops there, so one call is seen; a failed mail gives
    // -6 after both calls.
    for (const row &r :
         {row{"Saved", "Mail sent", 0, 2}, row{"Saved\r\nerror: no space", "", -4, 1},
          row{"ERROR: refused", "", -4, 1}, row{"Saved", "Queued. Error: bad address", -6, 2}}) {
        SCOPED_TRACE(r.upload);
        // A new service for each row starts the count of calls at zero. It has its own port, so
        // WSName is set again each time.
        FakeWebService service;
        service.setanswer(QStringLiteral("doUploadtracefile"), QString::fromLatin1(r.upload));
        service.setanswer(QStringLiteral("doSendEmail"), QString::fromLatin1(r.mail));
        m_mail.WSName = service.url();
        EXPECT_EQ(m_mail.sendattachment(attachment, QStringLiteral("s"), QString(), QStringLiteral("one@x")),
                  r.expected);
        EXPECT_EQ(service.calls().size(), r.calls);
    }

    // No account: nothing is sent.
    const int before = static_cast<int>(m_service.calls().size());
    QVLEmaildatadefn empty;
    EXPECT_FALSE(empty.OKtoemail());
    EXPECT_EQ(empty.sendattachment(attachment, QStringLiteral("s"), QString(), QStringLiteral("x@y")), -1);
    EXPECT_EQ(m_service.calls().size(), before);

    // A missing file and a service that is gone are exceptions.
    m_mail.WSName = m_service.url();
    EXPECT_EQ(m_mail.sendattachment(m_dir.filePath(QStringLiteral("none.zip")), QStringLiteral("s"),
                                    QString(), QStringLiteral("x@y")),
              -3);
    EXPECT_FALSE(m_mail.lastmessage.isEmpty());
    quint16 closed = 0;
    {
        // The server lives only in this block: its port is noted while it listens, and connecting
        // there afterwards fails.
        httptest::server gone;
        closed = gone.port();
    }
    m_mail.WSName = QStringLiteral("http://127.0.0.1:%1/soap").arg(closed);
    EXPECT_EQ(m_mail.sendattachment(attachment, QStringLiteral("s"), QString(), QStringLiteral("x@y")), -3);
    // The failure text may be shown or logged, so it must not carry the password.
    EXPECT_FALSE(m_mail.lastmessage.contains(QStringLiteral("pa&ss")));
}

TEST_F(WebServiceMail, PlainFormAndSettingsFromTheTable)
{
    m_service.setanswer(QStringLiteral("doSendEmail"), QStringLiteral("Sent\nid 4"));
    m_mail.WSName = m_service.url();
    // Here -1 comes back although the request was sent and its answer kept in resultlist, unlike
    // the -1 of sendattachment, which means nothing was sent.
    EXPECT_EQ(m_mail.sendemail(nullptr, QStringLiteral("Subj"), QStringLiteral("to@x"), QString(),
                               {QStringLiteral("L1"), QStringLiteral("L2")}),
              -1);
    EXPECT_EQ(m_mail.resultlist, (QStringList{"Sent", "id 4"}));
    const QString sent = m_service.calls().last().request;
    // This form differs from the attachment mail: lower-case email and subject, no quotes around
    // the password, and each body line followed by "|" instead of joined by "<br>".
    EXPECT_TRUE(sent.startsWith(
        QStringLiteral("FDZ=070324&user=shop1&password=pa&ss&email=to@x&subject=Subj&body64=")))
        << sent;
    EXPECT_EQ(QByteArray::fromBase64(sent.section(QStringLiteral("&body64="), 1).toLatin1()),
              QByteArray("L1|L2|"));

    struct table : settingstablesource {
        std::optional<QString> findvalue(const QString &id) const override
        {
            if (id.compare(QStringLiteral("WSAddress"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("http://127.0.0.1:1/soap");
            if (id.compare(QStringLiteral("WSUser"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("u");
            // The table holds the password encrypted as hex; findwsdetails() has to decrypt it to
            // give "secret" below.
            if (id.compare(QStringLiteral("WSPassword"), Qt::CaseInsensitive) == 0)
                return encrypttohex(QStringLiteral("secret"));
            return std::nullopt;
        }
    } settings;
    setsharedsettingstable([&settings]() -> settingstablesource * { return &settings; });
    QVLEmaildatadefn fromtable;
    fromtable.findwsdetails();
    // The lambda refers to the local settings object, so it is taken out again before that object
    // goes out of scope.
    setsharedsettingstable({});
    EXPECT_EQ(fromtable.WSName, QStringLiteral("http://127.0.0.1:1/soap"));
    EXPECT_EQ(fromtable.WSuser, QStringLiteral("u"));
    EXPECT_EQ(fromtable.WSPassword, QStringLiteral("secret"));
}

// ---- Small clients ----

class TrackingMessenger : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void writesettings(const QByteArray &ini)
    {
        // Opening for writing truncates, so a second call replaces the earlier settings.
        QFile f(m_dir.filePath(QStringLiteral("tracking.data")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    QTemporaryDir m_dir;
    platform::FakeClock m_clock{QDateTime(QDate(2024, 3, 7), QTime(9, 0))};
    platform::ClockOverride m_clockguard{m_clock};
};

TEST_F(TrackingMessenger, PostsJsonWithTokenAndLogsTheDay)
{
    httptest::server server(
        [](const httptest::request &) { return httptest::response::text(200, "OK", "{\"ok\":true}"); });
    writesettings("[Message]\r\nHost=" + server.url(QStringLiteral("/track")).toUtf8() +
                  "\r\nToken=tok123\r\n[Tracking]\r\nMode=1\r\n");
    texternalmessobj messenger(m_dir.path());
    messenger.Messtype = 2;
    // Too large for 32 bits, so a narrowed job number would show in the body, where it is sent as
    // a quoted string.
    messenger.Jobnum = 1234567890123;
    messenger.Messagedata = QStringLiteral("Tray \"7\"\xe9");
    messenger.Userid = QStringLiteral("ann");
    ASSERT_TRUE(messenger.sendexternalmessage());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok123");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(
        requests[0].body,
        "{\"RefernceId\":\"1234567890123\",\"AssignTray\":\"Tray \\\"7\\\"\\u00e9\",\"UserId\":\"ann\"}");
    // The name starts with the day of the month from the fake clock, 07.
    QFile log(m_dir.filePath(QStringLiteral("logs/07ExternalMessaging.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.startsWith("Instru message")) << logged.constData();
    EXPECT_TRUE(logged.contains("Response:200"));
    EXPECT_FALSE(logged.contains("tok123"));
}

TEST_F(TrackingMessenger, SendsNothingWhenOffOrUnknownAndReadsSettingsOnce)
{
    httptest::server server([](const httptest::request &) { return httptest::response::text(200, "OK"); });
    writesettings("[Message]\r\nHost=" + server.url().toUtf8() + "\r\n[Tracking]\r\nMode=0\r\n");
    texternalmessobj off(m_dir.path());
    off.Messtype = 1;
    EXPECT_FALSE(off.sendexternalmessage());
    // A later change is seen by a new messenger only.
    writesettings("[Message]\r\nHost=" + server.url().toUtf8() + "\r\n[Tracking]\r\nMode=1\r\n");
    EXPECT_FALSE(off.sendexternalmessage());
    texternalmessobj on(m_dir.path());
    on.Messtype = 3;
    // Tracking is on here, so it is the unknown type 3 that stops the message. The same object
    // sends once its type is 1, so a refusal does not disable it.
    EXPECT_FALSE(on.sendexternalmessage());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("logs/07ExternalMessaging.log"))));
    on.Messtype = 1;
    EXPECT_TRUE(on.sendexternalmessage());
    ASSERT_EQ(server.requests().size(), 1);
    // These settings have no Token line, and the header is then left out.
    EXPECT_TRUE(server.requests()[0].header("Authorization").isEmpty());
    EXPECT_TRUE(server.requests()[0].body.contains("\"LockedMessage\""));
}

TEST(ChaseLauncher, StartsOnceAndClosesItsOwnProcess)
{
    tChaseObj chase;
    EXPECT_TRUE(chase.CloseDown()) << "never launched";
    // The shell runs the script named by the first argument, "CHASE", from the current folder.
    chase.program = QStringLiteral("/bin/sh");
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("CHASE"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // With exec, sleep takes over the shell's process, so the process CloseDown() ends is the
        // sleep itself and no child is left behind. Thirty seconds keeps it running through the
        // checks.
        f.write("exec sleep 30\n");
    }
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const bool launched = chase.LaunchChase(QStringLiteral("ann"));
    // The folder is restored before the ASSERT, so a failed launch cannot leave later tests in a
    // temporary folder that is being removed.
    QDir::setCurrent(before);
    ASSERT_TRUE(launched);
    EXPECT_FALSE(chase.LaunchChase(QStringLiteral("ann")));
    EXPECT_TRUE(chase.IsRunning());
    EXPECT_TRUE(chase.CloseDown());
    EXPECT_FALSE(chase.IsRunning());
}

} // namespace
