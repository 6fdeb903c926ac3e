/*
 * Tests the HTTP client TQVLPost over real sockets against an httptest::server on the same
 * machine. A handler decides each reply, and a test then compares the requests the server recorded
 * with the client's result, ResponseCode, ResponseText, ReportError and pending log. The callback
 * given to settransferpump runs during a transfer, which lets tests re-enter the client, announce
 * the program's close or move a fake clock forward so that time-outs need no waiting. Pump,
 * download handler, CA file and local folder are shared by the whole process, so the fixture
 * resets them after each test.
 */
#include "foundation/qvlpost.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "httptestserver.h"
#include "platform/clock.h"
#include "platform/formatsettings.h"
#include "platform/qtprint.h"
#include "platform/specialfolders.h"
#include "testfiles.h"
#include "tlsfront.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using httptest::response;

// GoogleTest builds a new fixture object for each test, so the folder and the recorded requests
// start empty every time.
class QVLPost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.listening());
        // The day log lies under the local folder, so this keeps it inside the temporary
        // directory. The slash is needed because the log test joins getlocalfolder() and the rest
        // of the name directly.
        platform::setLocalFolderOverride(m_dir.path() + QLatin1Char('/'));
    }
    // Runs even when a test stops early at a failed ASSERT. That matters for the pump above all:
    // the tests' lambdas hold references to their own local variables, which are gone by the time
    // the next test transfers anything.
    void TearDown() override
    {
        settransferpump({});
        setdownloadhandler({});
        sethttpcafile(QString());
        platform::setLocalFolderOverride(QString());
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void put(const QString &name, const QByteArray &bytes) const { writebytes(path(name), bytes); }
    QByteArray content(const QString &name) const { return readbytes(path(name)); }
    QStringList filesin(const QString &folder) const
    {
        // Hidden files are listed too, so a temporary or partial file left beside a target shows
        // up in the comparison.
        return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The pending log as one text, for "contains" checks.
    static QString logtext(const TQVLPost &post) { return post.pendinglog().join(QLatin1Char('\n')); }

    QTemporaryDir m_dir;
    httptest::server m_server;
};

// Every byte value, CR LF and a line that looks like a multipart delimiter.
QByteArray jobbytes(char tag)
{
    // The tag is the one byte in which two jobs differ; both are 299 bytes long, so a mix-up shows
    // in the content and not in the size.
    QByteArray bytes = "JOB=" + QByteArray(1, tag) + "\r\nTRCFMT=1;400;E;R;F\r\n--boundary\r\n";
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    // Ends like the beginning of a delimiter, CR LF and two dashes, so a form that is cut apart
    // carelessly would lose the job's last bytes.
    return bytes + "\r\n--";
}

TEST_F(QVLPost, TwoJobsPostedInARowEachSendOnlyTheirOwnForm)
{
    m_server.sethandler([](const httptest::request &) { return response::text(200, "OK", "Saved"); });
    put("traces/1001.oma", jobbytes('1'));
    put("traces/1002.oma", jobbytes('2'));

    // One client sends both jobs on purpose: a field kept from the first post would turn up in the
    // second request.
    TQVLPost post;
    post.SetSite(m_server.url("/cgi-bin/fw.php"));
    // SetName gives the form name of the file part, checked as parts[1].name below.
    post.SetName("file");
    ASSERT_TRUE(post.PostFile(path("traces/1001.oma"), "acme\\4711"));
    EXPECT_EQ(post.ResponseCode, 200);
    EXPECT_EQ(post.ResponseText, "HTTP/1.1 200 OK");
    ASSERT_TRUE(post.PostFile(path("traces/1002.oma"), "acme\\4712"));

    const QList<httptest::request> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2);
    // The file name is sent without its folder, and the customer text must arrive with its
    // backslash unchanged.
    const struct {
        QByteArray customer;
        QByteArray filename;
        QByteArray data;
    } expected[] = {{"acme\\4711", "1001.oma", jobbytes('1')}, {"acme\\4712", "1002.oma", jobbytes('2')}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].path(), "/cgi-bin/fw.php");
        const QList<httptest::formpart> parts = httptest::parseform(requests[i]);
        // Exactly two parts, customer and file. It is an ASSERT because the lines below index into
        // the list.
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0].name, "customer");
        EXPECT_FALSE(parts[0].hasfilename);
        EXPECT_EQ(parts[0].data, expected[i].customer);
        EXPECT_EQ(parts[1].name, "file");
        EXPECT_EQ(parts[1].filename, expected[i].filename);
        EXPECT_EQ(parts[1].contenttype, "application/octet-stream");
        EXPECT_EQ(parts[1].data.size(), expected[i].data.size());
        EXPECT_EQ(parts[1].data, expected[i].data);
    }
    EXPECT_TRUE(logtext(post).contains("Got: HTTP/1.1 200 OK with " + path("traces/1002.oma")));
}

TEST_F(QVLPost, PostResultsFollowTheStatusAndAFailureLeavesNoFieldsBehind)
{
    put("job.oma", "JOB=1\r\n");
    // Of these statuses only 200 counts as success: 201 makes PostFile return false although the
    // reply arrived, and ResponseCode still gives the real number.
    const struct {
        const char *name;
        int status;
        QByteArray reason;
        bool ok;
        int code;
        QString responsetext;
    } cases[] = {
        {"ok", 200, "OK", true, 200, "HTTP/1.1 200 OK"},
        {"created", 201, "Created", false, 201, "HTTP/1.1 201 Created"},
        {"not found", 404, "Not Found", false, 404, "HTTP/1.1 404 Not Found"},
        {"server error", 500, "Internal Server Error", false, 500, "HTTP/1.1 500 Internal Server Error"},
    };
    // The client is shared by all cases. If a failed post kept its fields, the case after it would
    // send more than the three parts checked below.
    TQVLPost post;
    post.SetSite(m_server.url("/fw.php"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearrequests();
        m_server.sethandler(
            [&c](const httptest::request &) { return response::text(c.status, c.reason, "x"); });
        // Has to be added again for every post, as a post uses up its fields whether it succeeds
        // or fails.
        post.AddExtraField("base", "orders");
        EXPECT_EQ(post.PostFile(path("job.oma"), "4711"), c.ok);
        EXPECT_EQ(post.ResponseCode, c.code);
        EXPECT_EQ(post.ResponseText, c.responsetext);
        // After an answered but failed post, ReportError gives the same status line as
        // ResponseText.
        if (!c.ok) {
            EXPECT_EQ(post.ReportError(), c.responsetext);
        }
        const auto requests = m_server.requests();
        ASSERT_EQ(requests.size(), 1);
        const auto parts = httptest::parseform(requests[0]);
        ASSERT_EQ(parts.size(), 3);
        // Extra fields come first, then the customer, and the file is last.
        EXPECT_EQ(parts[0].name, "base");
        EXPECT_EQ(parts[1].name, "customer");
        EXPECT_EQ(parts[2].name, "file");
    }
    const QString log = logtext(post);
    EXPECT_TRUE(log.contains("HTTP/1.1 500 Internal Server Error\n"));
    EXPECT_TRUE(log.contains("Site = " + m_server.url("/fw.php")));
    EXPECT_TRUE(log.contains("Filename = " + path("job.oma")));
    // SetName was not called here, so "file" is the name the client uses by itself.
    EXPECT_TRUE(log.contains("Name = file"));
}

TEST_F(QVLPost, PostRefusedBeforeSendingOrByTheNetworkIsFalse)
{
    m_server.sethandler([](const httptest::request &) { return response::text(200, "OK"); });
    put("job.oma", "JOB=1\r\n");
    {
        TQVLPost post;
        // Without SetSite there is no address, so the post stops before the file matters.
        EXPECT_FALSE(post.PostFile(path("job.oma")));
        EXPECT_TRUE(logtext(post).contains("Website not set."));
    }
    {
        TQVLPost post;
        post.SetSite(m_server.url("/fw.php"));
        EXPECT_FALSE(post.PostFile(path("missing.oma"), "4711"));
        EXPECT_TRUE(logtext(post).contains("Missing file:" + path("missing.oma")));
        // The refused post's field does not travel with the next one.
        ASSERT_TRUE(post.PostFile(path("job.oma")));
        // One request in total: the post with the missing file never reached the server.
        ASSERT_EQ(m_server.requests().size(), 1);
        // The file is the only part, since this post was given no customer and the "4711" of the
        // refused one was dropped.
        EXPECT_EQ(httptest::parseform(m_server.requests()[0]).size(), 1);
    }
    {
        // A port where nobody listens.
        quint16 closedport = 0;
        {
            // Starting a server gives a free port number; when the block ends the server is gone
            // and a connection to that port is refused.
            httptest::server gone;
            closedport = gone.port();
        }
        TQVLPost post;
        post.SetSite(QStringLiteral("http://127.0.0.1:%1/fw.php").arg(closedport));
        EXPECT_FALSE(post.PostFile(path("job.oma")));
        // No reply came, so there is no status. The code is 0 and ResponseText carries the network
        // error instead of a status line.
        EXPECT_EQ(post.ResponseCode, 0);
        EXPECT_FALSE(post.ResponseText.isEmpty());
        EXPECT_EQ(post.ResponseText, post.ReportError());
    }
}

TEST_F(QVLPost, FromAnHttpsAddressOnlyHttpsRedirectsAreFollowed)
{
    testsupport::TestCertificate certificate;
    ASSERT_TRUE(certificate.ok()) << certificate.error().toStdString();
    // Has to come before the first HTTPS connection, because the test certificate is not one the
    // system knows.
    sethttpcafile(certificate.certificate());
    // The TLS front passes its connections on to m_server, which is why the HTTPS requests are
    // counted there.
    testsupport::TlsFront https(certificate, m_server.port());
    ASSERT_TRUE(https.started()) << https.error().toStdString();
    // Where a redirect to plain HTTP points: a server that must see nothing.
    httptest::server plain([](const httptest::request &) { return response::text(200, "OK", "Saved"); });
    ASSERT_TRUE(plain.listening());
    m_server.sethandler([&](const httptest::request &req) {
        if (req.path() == "/landed")
            return response::text(200, "OK", "Saved");
        // A 307 tells the client to repeat the same method and body, so a followed upload must
        // send its form a second time.
        response r = response::text(307, "Temporary Redirect");
        const QString to = req.path() == "/to-plain" ? plain.url("/landed") : https.url("/landed");
        r.headers.append({"Location", to.toUtf8()});
        return r;
    });
    put("traces/1001.oma", jobbytes('1'));

    const struct {
        const char *path;
        bool followed;
    } cases[] = {{"/to-plain", false}, {"/to-https", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        m_server.clearrequests();
        // The upload form, re-posted by a 307, and a download.
        TQVLPost post;
        post.SetSite(https.url(c.path));
        EXPECT_EQ(post.PostFile(path("traces/1001.oma"), "acme\\4711"), c.followed)
            << logtext(post).toStdString();
        EXPECT_EQ(post.GetFile(https.url(c.path), path("lab.ini")), c.followed);
        const QList<httptest::request> requests = m_server.requests();
        // Each address is used for one post and one download. When the redirect is followed, both
        // also ask for "/landed", which makes 4 requests; when it is refused only the first two
        // remain.
        ASSERT_EQ(requests.size(), c.followed ? 4 : 2);
        if (c.followed) {
            EXPECT_EQ(requests[1].path(), "/landed");
            // The repeated post still carries both the customer and the file, not an empty body.
            EXPECT_EQ(httptest::parseform(requests[1]).size(), 2);
        }
    }
    EXPECT_TRUE(plain.requests().isEmpty());
}

TEST_F(QVLPost, DownloadKeepsTheOldFileUnlessTheWholeNewOneArrived)
{
    const QByteArray body = "[Lab]\r\nName=Acme\r\n";
    // Success needs a complete reply whose length was announced. The body has 18 bytes: announcing
    // 118 makes the transfer fail when the connection ends early. With no length, a cut-off reply
    // looks the same as a finished one, so it is refused although it arrived, as is a 204 without
    // content.
    const struct {
        const char *name;
        response reply;
        bool existed;
        bool ok;
        bool refused = false; // it arrived and was not kept
    } cases[] = {
        {"complete over old", response::text(200, "OK", body), true, true},
        {"complete new", response::text(200, "OK", body), false, true},
        {"404 over old", response::text(404, "Not Found", "missing"), true, false},
        {"404 new", response::text(404, "Not Found", "missing"), false, false},
        {"500 over old", response::text(500, "Internal Server Error"), true, false},
        {"no content over old", response::text(204, "No Content"), true, false, true},
        {"short body over old",
         [&] {
             response r = response::text(200, "OK", body);
             r.announcedlength = body.size() + 100;
             return r;
         }(),
         true, false},
        {"short body new",
         [&] {
             response r = response::text(200, "OK", body);
             r.announcedlength = body.size() + 100;
             return r;
         }(),
         false, false},
        {"no length over old",
         [&] {
             response r = response::text(200, "OK", body);
             r.nolength = true;
             return r;
         }(),
         true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for every case, so the listing at the end shows what this one download
        // left.
        QDir(path("dl")).removeRecursively();
        QDir().mkpath(path("dl"));
        if (c.existed)
            put("dl/upload.ini", "old content");
        m_server.sethandler([&c](const httptest::request &) { return c.reply; });

        TQVLPost post;
        EXPECT_EQ(post.GetFile(m_server.url("/latest/upload.ini"), path("dl/upload.ini")), c.ok);
        if (c.ok) {
            EXPECT_EQ(content("dl/upload.ini"), body);
            EXPECT_TRUE(post.ReportError().isEmpty());
        } else {
            EXPECT_FALSE(post.ReportError().isEmpty());
            // A reply that arrived and was refused gives its reason, not its status line; a failed
            // transfer has its reason in ResponseText.
            EXPECT_EQ(post.ErrorStr, c.refused ? post.ReportError() : QString());
            if (!c.refused) {
                EXPECT_EQ(post.ResponseText, post.ReportError());
            }
            // A failed download leaves the old content as it was, or no file at all; readbytes
            // gives "<missing>" for a file that does not exist.
            EXPECT_EQ(content("dl/upload.ini"),
                      c.existed ? QByteArray("old content") : QByteArray("<missing>"));
        }
        // Nothing else is left beside the target.
        EXPECT_EQ(filesin("dl"), (c.ok || c.existed) ? QStringList{"upload.ini"} : QStringList{});
    }
}

TEST_F(QVLPost, DownloadLogsAndFailsWhenTheTargetCannotBeMadeOrTheServerIsGone)
{
    m_server.sethandler([](const httptest::request &) { return response::text(200, "OK", "data"); });
    TQVLPost post;
    // The folder does not exist. The target is opened before anything is requested, which is why
    // the server sees no request, and this kind of failure fills ErrorStr.
    EXPECT_FALSE(post.GetFile(m_server.url("/a.ini"), path("no/such/folder/a.ini")));
    EXPECT_FALSE(post.ErrorStr.isEmpty());
    EXPECT_TRUE(logtext(post).contains("Exception message:"));
    EXPECT_TRUE(m_server.requests().isEmpty());

    put("keep.ini", "old");
    quint16 closedport = 0;
    {
        httptest::server gone;
        closedport = gone.port();
    }
    const QString address = QStringLiteral("http://127.0.0.1:%1/a.ini").arg(closedport);
    EXPECT_FALSE(post.GetFile(address, path("keep.ini")));
    EXPECT_EQ(content("keep.ini"), "old");
    // A network failure is told by ReportError; ErrorStr is empty, so it does not keep the text of
    // the earlier failed call either.
    EXPECT_TRUE(post.ErrorStr.isEmpty());
    EXPECT_TRUE(logtext(post).contains("Exception:" + post.ReportError() + " " + address));

    // The same client works again after two failures, and now the old file is replaced.
    ASSERT_TRUE(post.GetFile(m_server.url("/a.ini"), path("keep.ini")));
    EXPECT_TRUE(logtext(post).contains("Asking for: " + m_server.url("/a.ini")));
    EXPECT_TRUE(logtext(post).contains("Reply: 200: HTTP/1.1 200 OK"));
}

TEST_F(QVLPost, ProgressFollowsTheDownloadAndThePumpRunsWithoutReentry)
{
    const QByteArray body(300000, 'r');
    m_server.sethandler([&](const httptest::request &) { return response::text(200, "OK", body); });
    tqvlhiddenprogress progress;
    TQVLPost post(&progress);
    int pumps = 0;
    int refused = 0;
    settransferpump([&] {
        ++pumps;
        // Events handled here may reach the same client; it refuses instead of breaking the transfer.
        if (!post.GetFile(m_server.url("/again"), path("other.bin")))
            ++refused;
    });
    ASSERT_TRUE(post.GetFile(m_server.url("/big.bin"), path("big.bin")));
    EXPECT_EQ(content("big.bin"), body);
    // The reply announces its length, so the maximum is the full 300000 bytes and the position
    // ends on it.
    EXPECT_EQ(progress.maximum(), body.size());
    EXPECT_EQ(progress.position(), body.size());
    EXPECT_GT(pumps, 0);
    // Every nested call was turned down, and the single request checked next shows that none of
    // them reached the server.
    EXPECT_EQ(refused, pumps);
    EXPECT_EQ(m_server.requests().size(), 1);
}

TEST_F(QVLPost, DownloadGivesUpWhenTheServerStallsForTheTimeout)
{
    m_server.sethandler([](const httptest::request &) {
        // Seven of 1000 announced bytes are sent, then the connection stays open without data, so
        // the transfer can end only by the time-out.
        response r = response::text(200, "OK", "partial");
        r.announcedlength = 1000;
        r.stall = true;
        return r;
    });
    put("stall.ini", "old");
    platform::FakeClock clock;
    // Put in place before the client exists, so that all its time measurements use the fake clock.
    platform::ClockOverride use(clock);
    // Each progress event moves the clock on, so the time-out comes without waiting for it.
    settransferpump([&] { clock.advance(2000); });
    TQVLPost post;
    // At 2000 ms for each pump call, the third call without new data brings the clock to 6000 ms,
    // past this limit of 5000.
    post.SetTimeout(5000);
    EXPECT_FALSE(post.GetFile(m_server.url("/stall.ini"), path("stall.ini")));
    EXPECT_EQ(post.ReportError(), "Read timed out.");
    EXPECT_EQ(content("stall.ini"), "old");
}

// As the program closes, a question's own transfer ends at once; a job sent by a click its pump handled
// goes on to its end, as does any transfer outside a question, before the close or after the
// question has gone.
TEST_F(QVLPost, OnlyAQuestionsOwnTransferEndsAsTheProgramCloses)
{
    // This server takes the request and never answers, so nothing but the announced close can end
    // the transfer.
    httptest::server stalled{[](const httptest::request &) {
        response r;
        r.silent = true;
        return r;
    }};
    m_server.sethandler([](const httptest::request &) { return response::text(200, "OK", "Saved"); });
    put("1001.oma", jobbytes('1'));
    endquestiontransfers(); // no question open: nothing to end, nothing kept for later
    // A second client is needed, because the one that is transferring refuses calls made from its
    // own pump.
    TQVLPost job;
    job.SetSite(m_server.url("/cgi-bin/fw.php"));
    bool jobsent = false;
    bool closed = false;
    settransferpump([&] {
        // Waits until the request has arrived, so the close hits a transfer that is under way. The
        // flag is set before the post because that post runs the pump again, and without it the
        // pump would call itself over and over.
        if (!closed && !stalled.requests().isEmpty()) {
            closed = true;
            endquestiontransfers();
            // Sent while the question's transfer is still on the stack and already told to end;
            // this post must complete all the same.
            jobsent = job.PostFile(path("1001.oma"), "acme\\4711");
        }
    });
    {
        // While this object lives, transfers count as belonging to a question. It is declared
        // before the client so that it covers the whole call.
        const tquestiontransfers question;
        TQVLPost asked;
        EXPECT_FALSE(asked.OpenURL(stalled.url("/version")));
        EXPECT_EQ(asked.ReportError(), "Stopped as the program closes.");
        EXPECT_TRUE(question.ended());
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(jobsent) << job.ReportError().toStdString();
    settransferpump({});
    // A question opened after the close begins as not ended, so its transfer below runs normally.
    const tquestiontransfers later;
    EXPECT_FALSE(later.ended());
    TQVLPost again;
    EXPECT_TRUE(again.OpenURL(m_server.url("/after")));
}

// As the program closes, an upload's post ends at once, and every later post of the upload fails without
// reaching the server; a post outside an upload, or after it, goes as before.
TEST_F(QVLPost, AnUploadsPostsEndAsTheProgramCloses)
{
    // Never answers, so the first post can return only because the upload was ended.
    httptest::server stalled{[](const httptest::request &) {
        response r;
        r.silent = true;
        return r;
    }};
    put("1001.oma", jobbytes('1'));
    enduploadtransfers(); // no upload running: nothing to end, nothing kept for later
    EXPECT_FALSE(uploadtransfersended());
    // Ends the upload once the server has the request, which makes the first post one that was
    // already on its way.
    settransferpump([&] {
        if (!stalled.requests().isEmpty())
            enduploadtransfers();
    });
    {
        const tuploadtransfers upload;
        TQVLPost post;
        post.SetSite(stalled.url("/cgi-bin/fw.php"));
        EXPECT_FALSE(post.PostFile(path("1001.oma"), "acme\\4711"));
        EXPECT_EQ(post.ReportError(), uploadclosedtext());
        EXPECT_TRUE(upload.ended());
        // This second post fails at once with the same text. The request count stays at 1, so it
        // was stopped before connecting.
        EXPECT_FALSE(post.PostFile(path("1001.oma"), "acme\\4711"));
        EXPECT_EQ(post.ReportError(), uploadclosedtext());
        EXPECT_EQ(stalled.requests().size(), 1);
    }
    // The stalled server keeps its recorded request, so a pump left in place would end the later
    // upload too.
    settransferpump({});
    // The ended state goes away with the upload object and does not carry over to the next one.
    EXPECT_FALSE(uploadtransfersended());
    m_server.sethandler([](const httptest::request &) { return response::text(200, "OK", "Saved"); });
    const tuploadtransfers later;
    TQVLPost again;
    again.SetSite(m_server.url("/cgi-bin/fw.php"));
    EXPECT_TRUE(again.PostFile(path("1001.oma"), "acme\\4711")) << again.ReportError().toStdString();
}

TEST_F(QVLPost, FileRoutinesDownloadThroughTheClient)
{
    m_server.sethandler(
        [](const httptest::request &) { return response::text(200, "OK", "one\r\ntwo\r\n"); });
    // Makes the file routines download through TQVLPost; the fixture takes the handler away again.
    installqvlpostdownloads();
    QStringList list;
    downloadtolist(list, m_server.url("/list.txt"));
    // The CR LF at the end closes the second line and does not add an empty third entry.
    EXPECT_EQ(list, (QStringList{"one", "two"}));
}

TEST_F(QVLPost, OpenURLFillsReplyAndHeaders)
{
    m_server.sethandler([](const httptest::request &req) {
        if (req.path() != "/page")
            return response::text(404, "Not Found", "none");
        // The bytes C3 A9 are one accented letter in UTF-8, so ReplyStr must be decoded text and
        // not one character per byte.
        response r = response::text(200, "OK", "caf\xc3\xa9");
        r.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"X-Version", "2:1"}};
        return r;
    });
    TQVLPost post;
    ASSERT_TRUE(post.OpenURL(m_server.url("/page")));
    EXPECT_EQ(post.ReplyStr, QString::fromUtf8("caf\xc3\xa9"));
    // Each colon of a header line becomes "=", the one inside the value as well: "X-Version: 2:1"
    // is listed as "X-Version= 2=1".
    EXPECT_TRUE(post.Headers.contains("X-Version= 2=1"));
    EXPECT_TRUE(post.Headers.contains("Content-Type= text/html; charset=utf-8"));

    EXPECT_FALSE(post.OpenURL(m_server.url("/other")));
    EXPECT_EQ(post.ResponseCode, 404);
    // Neither the page from the call before nor the body of the 404 is left in ReplyStr.
    EXPECT_TRUE(post.ReplyStr.isEmpty());
    EXPECT_TRUE(logtext(post).contains("Tried: " + m_server.url("/other") + " but failed."));
    EXPECT_TRUE(logtext(post).contains("Failed: 404: HTTP/1.1 404 Not Found"));
}

TEST_F(QVLPost, ProxyFileIsReadWithItsDefaults)
{
    // A host of blanks counts as no proxy, and then the port in the file is ignored too: 8080 is
    // given but 3128 comes back. Section and key names match in either letter case, and values are
    // trimmed, the password after it has been decrypted.
    const struct {
        const char *name;
        QByteArray ini;
        bool set;
        QString host;
        int port;
        QString user;
        QString password;
    } cases[] = {
        {"no file", QByteArray(), false, "", 3128, "", ""},
        {"blank host", "[PROXY]\r\nHOST=   \r\nPORT=8080\r\n", false, "", 3128, "", ""},
        {"host only", "[PROXY]\r\nHOST= proxy.lan \r\n", true, "proxy.lan", 3128, "", ""},
        {"all keys",
         "[proxy]\r\nhost=10.0.0.5\r\nport=8080\r\nuser= bob \r\npass=" +
             encrypttohex(" s3cret ").toLatin1() + "\r\n",
         true, "10.0.0.5", 8080, "bob", "s3cret"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, so that "no file" means just that. A null ini text,
        // unlike an empty one, writes nothing.
        QFile::remove(proxysettingsfilename());
        if (!c.ini.isNull())
            put(QDir(m_dir.path()).relativeFilePath(proxysettingsfilename()), c.ini);
        tproxysettings settings;
        // An old host must be overwritten even when the function returns false; otherwise a caller
        // would go on using it.
        settings.host = "stale";
        EXPECT_EQ(readproxysettings(proxysettingsfilename(), settings), c.set);
        EXPECT_EQ(settings.host, c.host);
        EXPECT_EQ(settings.port, c.port);
        EXPECT_EQ(settings.user, c.user);
        EXPECT_EQ(settings.password, c.password);
    }
}

TEST_F(QVLPost, ProxyCarriesTheRequestAndNoPasswordReachesTheLog)
{
    // The test server stands in for the proxy: it gets the full address and the proxy credentials.
    m_server.sethandler([](const httptest::request &) { return response::text(200, "OK", "via proxy"); });
    // Kept in a variable because the log is later searched for the encrypted form as well as for
    // the plain one.
    const QString cipher = encrypttohex("s3cret");
    QFile ini(proxysettingsfilename());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[PROXY]\r\nHOST=127.0.0.1\r\nPORT=%1\r\nUSER=proxyuser\r\nPASS=%2\r\n")
                  .arg(m_server.port())
                  .arg(cipher)
                  .toLatin1());
    ini.close();

    QString logfile;
    {
        TQVLPost post;
        // The value of a field named "password" must appear in the log as "****", not as the text
        // given here.
        post.AddExtraField("password", "fieldsecret");
        // Names ending in .invalid never resolve, so this download can succeed only through the
        // proxy.
        ASSERT_TRUE(post.GetFile("http://lab.invalid/cfg/upload.ini", path("upload.ini")));
        EXPECT_EQ(post.ProxyINI(), proxysettingsfilename());
        EXPECT_EQ(post.proxy().password, "s3cret");
        const QString log = logtext(post);
        EXPECT_TRUE(log.contains("Proxy Info:\n"));
        EXPECT_TRUE(log.contains(QStringLiteral(" %1\n").arg(m_server.port())));
        EXPECT_TRUE(log.contains(" proxyuser\n"));
        EXPECT_TRUE(log.contains("Set field password = ****"));
        logfile = post.logfilename();
    }
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1);
    // A proxy is given the full address in the request line, where a web server would get just the
    // path.
    EXPECT_EQ(requests[0].target, "http://lab.invalid/cfg/upload.ini");
    // Basic authentication is the Base64 form of user, colon and password, here with the password
    // already decrypted.
    EXPECT_EQ(requests[0].header("Proxy-Authorization"),
              "Basic " + QByteArray("proxyuser:s3cret").toBase64());
    EXPECT_EQ(content("upload.ini"), "via proxy");

    QFile written(logfile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("Proxy Info:"));
    // The password must be missing from the file in both its plain and its encrypted form, as must
    // the value of the extra field.
    EXPECT_FALSE(text.contains("s3cret"));
    EXPECT_FALSE(text.contains(cipher.toLatin1()));
    EXPECT_FALSE(text.contains("fieldsecret"));
}

TEST_F(QVLPost, DayLogReplacesLastMonthsFileAndAppendsToTodays)
{
    // The log name holds only the day of the month, "03" here, so the same file comes round again
    // each month. That is why its age decides between replacing and appending.
    platform::FakeClock clock(QDateTime(QDate(2024, 3, 3), QTime(10, 0, 0)));
    platform::ClockOverride use(clock);
    // Fixed format settings keep the date in the log line the same on every machine.
    platform::ScopedUserFormatSettings format{platform::FormatSettings()};
    const QString logfile = getlocalfolder() + "QVLPost/03.qvlpost.log";
    ASSERT_EQ(TQVLPost().logfilename(), logfile);

    // February 2024 has 29 days, so 29 days before 3 March is 3 February, the last time this file
    // name was in use.
    const struct {
        const char *name;
        QDateTime written;
        bool kept;
    } cases[] = {
        {"a month old", clock.now().addDays(-29), false},
        {"earlier today", clock.now().addSecs(-3600), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(QFileInfo(logfile).absolutePath());
        {
            QFile f(logfile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier line\r\n");
            // The text must be on disk before the time is set; a write left for closing would give
            // the file the real present time again.
            f.flush();
            ASSERT_TRUE(f.setFileTime(c.written, QFileDevice::FileModificationTime));
        }
        {
            // The client lives for this block only, so its line is in the file when it is read
            // below.
            TQVLPost post;
            post.AddExtraField("customer", "4711");
        }
        QFile f(logfile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(c.kept ? "earlier line\r\n" : "") +
                                   "03/03/2024 10:00:00 Set field customer = 4711\r\n");
    }
}

TEST_F(QVLPost, HashesAndComparesFiles)
{
    put("a.txt", "abc");
    put("b.txt", "abc");
    put("c.oma", "abd");
    TQVLPost post;
    QString digest;
    post.HashFile(path("a.txt"), digest);
    // The MD5 of "abc", written as upper-case hex.
    EXPECT_EQ(digest, "900150983CD24FB0D6963F7D28E17F72");
    post.HashFile(path("none.txt"), digest);
    // A missing file gives this text in place of a digest, so callers must not take every result
    // for a hash.
    EXPECT_EQ(digest, "No File");
    EXPECT_TRUE(post.CompareFiles(path("a.txt"), path("b.txt")));
    EXPECT_FALSE(post.CompareFiles(path("a.txt"), path("c.oma")));
    EXPECT_FALSE(post.CompareFiles(path("a.txt"), path("none.txt")));
    // Two missing files compare as equal, in line with both giving "No File"; a caller to whom
    // this matters must check that they exist.
    EXPECT_TRUE(post.CompareFiles(path("none1.txt"), path("none2.txt")));
    // The digest goes into a file beside the source, with the extension replaced: c.oma gives
    // c.md5, one line ending in CR LF.
    post.md5File(path("c.oma"));
    EXPECT_EQ(content("c.md5"), "4911E516E5AA21D327512E0C8B197616\r\n");
}

} // namespace

// A server that answers without end: every road that keeps a reply in memory, or reads one to drop it,
// stops at the reply bound and says so, the bound itself still arrives whole, and the flood is not read
// to its end.
TEST_F(QVLPost, ARepliesKeptInMemoryStopAtTheirBoundAndSaySo)
{
    // 8388608 bytes. As the number is not taken from the client, a change of the client's bound
    // makes this test fail until both agree.
    constexpr qint64 bound = 8 * 1024 * 1024; // the reply bound, written out
    constexpr qint64 flood = 96 * 1024 * 1024;
    const QString reason = QStringLiteral("Reply larger than %1 bytes").arg(bound);
    put("job.xml", "<job/>");
    // One way of getting a reply. Each returns its error through the second argument, so the loop
    // below can treat them alike although some report in reply.error and others in ReportError or
    // ResponseText.
    struct road {
        const char *name;
        // Runs the road; gives whether it succeeded, and the error it said.
        std::function<bool(TQVLPost &, QString &)> run;
        // What the road says, when not the reply bound's reason: a post drops its answer unread.
        QString said = {};
    };
    const road roads[] = {
        {"SendRequest POST",
         [&](TQVLPost &post, QString &error) {
             tqvlrequest request;
             request.url = m_server.url("/soap");
             request.body = "<Envelope/>";
             const tqvlreply reply = post.SendRequest(request);
             error = reply.error;
             // A reply that was stopped is handed over empty, not cut off at the bound.
             EXPECT_TRUE(reply.body.isEmpty());
             return reply.transferred;
         }},
        {"SendRequest GET",
         [&](TQVLPost &post, QString &error) {
             tqvlrequest request;
             request.url = m_server.url("/wsdl");
             request.method = "GET";
             const tqvlreply reply = post.SendRequest(request);
             error = reply.error;
             return reply.transferred;
         }},
        {"PostXML",
         [&](TQVLPost &post, QString &error) {
             QString result;
             const bool ok = post.PostXML(m_server.url("/xml"), path("job.xml"), result);
             error = post.ReportError();
             EXPECT_TRUE(result.isEmpty());
             return ok;
         }},
        {"OpenURL",
         [&](TQVLPost &post, QString &error) {
             const bool ok = post.OpenURL(m_server.url("/page"));
             error = post.ReportError();
             EXPECT_TRUE(post.ReplyStr.isEmpty());
             EXPECT_EQ(post.ResponseText, error);
             EXPECT_TRUE(logtext(post).contains("but failed."));
             return ok;
         }},
        {"NetCheck",
         [&](TQVLPost &post, QString &error) {
             const bool ok = post.NetCheck(m_server.url("/check"));
             error = post.ReportError();
             return ok;
         }},
        {"PostFile",
         [&](TQVLPost &post, QString &error) {
             // The server's status is 200, yet the post fails because its answer does not end, and
             // ResponseText then holds the reason in place of the status line.
             post.SetSite(m_server.url("/upload.php"));
             const bool ok = post.PostFile(path("job.xml"), QStringLiteral("folder/4321"));
             error = post.ResponseText;
             EXPECT_EQ(post.ReportError(), error);
             return ok;
         },
         QStringLiteral("answer too long")},
        {"PostNoFile",
         [&](TQVLPost &post, QString &error) {
             post.SetSite(m_server.url("/upload.php"));
             post.AddExtraField(QStringLiteral("customer"), QStringLiteral("folder/4321"));
             const bool ok = post.PostNoFile();
             error = post.ResponseText;
             return ok;
         },
         QStringLiteral("answer too long")},
    };
    // An announced length can be judged before the body is read, while without one the bytes have
    // to be counted as they come; both must end in the same error.
    const struct {
        const char *name;
        bool announced; // Content-Length gives the whole flood
    } floods[] = {{"no length", false}, {"length announced", true}};
    for (const auto &f : floods) {
        for (const auto &r : roads) {
            SCOPED_TRACE(std::string(r.name) + ", " + f.name);
            m_server.sethandler([&](const httptest::request &) {
                response answer = response::text(200, "OK", "<a>");
                answer.flood = flood;
                if (f.announced)
                    answer.announcedlength = answer.body.size() + flood;
                else
                    answer.nolength = true;
                return answer;
            });
            // floodsent() keeps counting over all runs, so each run is measured from its own
            // starting value.
            const qint64 before = m_server.floodsent();
            TQVLPost post;
            QString error;
            EXPECT_FALSE(r.run(post, error));
            EXPECT_TRUE(error.startsWith(r.said.isEmpty() ? reason : r.said)) << qPrintable(error);
            // Stopped near the bound: socket buffers hold a few megabytes at most.
            EXPECT_LT(m_server.floodsent() - before, bound + 16 * 1024 * 1024);
        }
    }
    // A reply of exactly the bound is taken whole.
    const QByteArray whole(static_cast<qsizetype>(bound), 'w');
    m_server.sethandler([&](const httptest::request &) { return response::text(200, "OK", whole); });
    TQVLPost post;
    tqvlrequest request;
    request.url = m_server.url("/soap");
    const tqvlreply reply = post.SendRequest(request);
    EXPECT_TRUE(reply.transferred) << qPrintable(reply.error);
    // The check is for more than the bound, so a reply of exactly 8388608 bytes passes.
    EXPECT_EQ(reply.body.size(), bound);
    ASSERT_TRUE(post.OpenURL(m_server.url("/page")));
    // The body is plain ASCII, so the number of characters equals the number of bytes.
    EXPECT_EQ(post.ReplyStr.size(), bound);
}

// The room a download leaves is asked of the disk its folder lies on, also when that folder is a
// disk of its own mounted on a folder of another.
TEST_F(QVLPost, ADownloadJudgesTheDiskItsFolderIsOn)
{
    constexpr qint64 reserve = 64 * 1024 * 1024; // the disk reserve, written out
    // At most 1 MB is free on this disk, far below the 64 MB reserve, so even the 12 bytes of this
    // reply are refused.
    testsupport::smalldisk disk(path("dl"), 1024);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    // The folder itself, and a file in it that does not exist yet.
    EXPECT_LE(diskspacefor(path("dl")), 1024 * 1024);
    // For a file that does not exist yet, the answer must still come from the disk of its folder
    // and not from the disk the mount point lies on.
    EXPECT_LE(diskspacefor(path("dl/setup.bin")), 1024 * 1024);
    m_server.sethandler([](const httptest::request &) { return response::text(200, "OK", "MZ installer"); });
    TQVLPost post;
    EXPECT_FALSE(post.GetFile(m_server.url("/setup.bin"), path("dl/setup.bin")));
    EXPECT_TRUE(post.ReportError().startsWith(
        QStringLiteral("Download stopped: the disk would keep less than %1 bytes free").arg(reserve)))
        << post.ReportError().toStdString();
    EXPECT_EQ(filesin("dl"), QStringList{});
}

// A download that floods is stopped at its size bound, at the disk's reserve or at its deadline; the
// partial file is removed, an older file stays, and the reason is said.
TEST_F(QVLPost, ADownloadStopsAtItsBoundsAndLeavesNoPartialFile)
{
    constexpr qint64 reserve = 64 * 1024 * 1024; // the disk reserve, written out
    constexpr qint64 flood = 64 * 1024 * 1024;
    // This clock stands still unless a pump moves it, so only the deadline case can run out of
    // time.
    platform::FakeClock clock;
    platform::ClockOverride use(clock);
    // The disk cases begin with 66 MB free. Without a length the download stops after about 2 MB,
    // when only the 64 MB reserve is left; with the length announced, 64 MB of data plainly cannot
    // fit.
    const struct {
        const char *name;
        bool announced;
        qint64 maxdownload; // 0: the client's own
        int deadline;       // 0: the client's own
        qint64 freeatstart; // what the disk query says before the flood; -1: the system's
        QString reason;
    } cases[] = {
        {"over the size bound, no length", false, 1024 * 1024, 0, -1, "Download larger than 1048576 bytes"},
        {"over the size bound, length announced", true, 1024 * 1024, 0, -1,
         "Download larger than 1048576 bytes"},
        {"the disk's reserve reached", false, 0, 0, reserve + 2 * 1024 * 1024,
         QStringLiteral("Download stopped: the disk would keep less than %1 bytes free").arg(reserve)},
        {"the disk's reserve announced", true, 0, 0, reserve + 2 * 1024 * 1024,
         QStringLiteral("Download stopped: the disk would keep less than %1 bytes free").arg(reserve)},
        {"past its deadline", false, 0, 10000, -1, "Transfer not finished within 10 s."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("dl")).removeRecursively();
        QDir().mkpath(path("dl"));
        put("dl/setup.bin", "old installer");
        m_server.sethandler([&](const httptest::request &) {
            response answer = response::text(200, "OK", "MZ");
            answer.flood = flood;
            if (c.announced)
                answer.announcedlength = answer.body.size() + flood;
            else
                answer.nolength = true;
            return answer;
        });
        const qint64 before = m_server.floodsent();
        // The query answers with the starting figure less what the server has sent since, as if
        // the flood were filling the disk.
        if (c.freeatstart >= 0)
            setdiskspacequery(
                [&](const QString &) { return c.freeatstart - (m_server.floodsent() - before); });
        TQVLPost post;
        if (c.maxdownload > 0)
            post.SetMaxDownload(c.maxdownload);
        if (c.deadline > 0) {
            post.SetDownloadDeadline(c.deadline);
            // Each progress event moves the clock on a second; only the deadline may end it.
            settransferpump([&] { clock.advance(1000); });
            // An hour without data is allowed, so the 10 s deadline, reached after about ten pump
            // calls, is what ends the transfer.
            post.SetTimeout(3600 * 1000);
        }
        EXPECT_FALSE(post.GetFile(m_server.url("/setup.bin"), path("dl/setup.bin")));
        // Both callbacks refer to variables of this pass of the loop and must go before it ends;
        // the fixture does not reset the disk query.
        setdiskspacequery({});
        settransferpump({});
        EXPECT_TRUE(post.ReportError().startsWith(c.reason)) << post.ReportError().toStdString();
        EXPECT_TRUE(logtext(post).contains(c.reason));
        // Compared inside EXPECT_TRUE, so a failure does not print what could be megabytes of
        // data.
        EXPECT_TRUE(content("dl/setup.bin") == "old installer");
        EXPECT_EQ(filesin("dl"), QStringList{"setup.bin"});
        // Less than half of the 64 MB flood was sent, so the client cut the transfer and did not
        // read it through and discard it.
        EXPECT_LT(m_server.floodsent() - before, 32 * 1024 * 1024);
    }
}
