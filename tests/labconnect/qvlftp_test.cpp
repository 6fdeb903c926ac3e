// TQVLFtp against a real FTP server (pyftpdlib) on loopback, plus its listing parsers.

#include "labconnect/qvlftp.h"

#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/conversions.h"
#include "foundation/qvlpost.h"
#include "foundation/testfiles.h"
#include "labconnect/ftpserver.h"
#include "platform/clock.h"
#include "platform/formatsettings.h"
#include "platform/inifile.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QTimeZone>
#include <algorithm>
#include <curl/curl.h>

#include <gtest/gtest.h>

#include <utime.h>

#include <functional>

namespace
{

using testsupport::FtpServer;
using testsupport::FtpServerOptions;
using testsupport::FtpUser;

// Both the "lab" account in users() and the default argument of connect() use this one value, so
// the two cannot drift apart. The log checks search for it as plain text, so it must not be a word
// that a log line could hold for another reason.
const QString labpassword = QStringLiteral("secretpw");

// Users of every server: a full account, a read-only view of the same tree and one on a full disk.
QList<FtpUser> users()
{
    // The fields are name, password, permission letters, home folder below the server's root, a
    // disk limit in bytes and the number of bytes kept of an upload; -1 sets no limit. The letters
    // are pyftpdlib's: "elr" lets "ro" enter, list and read but not write. A 4000-byte file thus
    // breaks off at 64 bytes for "full", and is cut to 100 bytes for "cut".
    return {{QStringLiteral("lab"), labpassword},
            {QStringLiteral("ro"), QStringLiteral("readonly"), QStringLiteral("elr")},
            {QStringLiteral("full"), QStringLiteral("fullpass"), QStringLiteral("elradfmw"),
             QStringLiteral("full"), 64},
            {QStringLiteral("cut"), QStringLiteral("cutpass"), QStringLiteral("elradfmw"), QStringLiteral("cut"),
             -1, 100}};
}

// Remembers the last maximum and position it was given and counts the calls of setposition(), so
// that a test can see both where the progress ended and that it moved on the way there.
class RecordingProgress : public tqvlprogress
{
public:
    void setmaximum(qint64 maximum) override { m_maximum = maximum; }
    qint64 maximum() const override { return m_maximum; }
    void setposition(qint64 position) override
    {
        m_position = position;
        ++steps;
    }
    qint64 position() const override { return m_position; }
    int steps = 0;

private:
    qint64 m_maximum = 0;
    qint64 m_position = 0;
};

// Opens the file for writing in order to set its time, so it does not work on a folder; a test
// that has to age a folder calls utime() itself. A failed ASSERT leaves this helper but not the
// test that called it.
void setmtime(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// A job file as tracers write them: text with CR LF line ends.
const QByteArray jobbytes = "REQ=FIL\r\nJOB=1234\r\nDBL=18.00\r\nTRCFMT=1;400;E;R;F\r\n";

// Gives every test a fresh local folder, in which the day log and the proxy settings are looked
// up, and a clock that stands still. Log names, time stamps and file ages can therefore be
// compared with fixed values, and no test sees another one's log.
class QVLFtpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_local.isValid());
        platform::setLocalFolderOverride(m_local.path() + QLatin1Char('/'));
    }
    // Runs before the members are destroyed, so the override is gone before the temporary folder
    // it points to is removed.
    void TearDown() override { platform::setLocalFolderOverride(QString()); }

    // Puts the file into "work", apart from the "Quarendel" folder that holds the logs and the
    // proxy settings, and returns its full path for use as an upload source or a download target.
    QString localfile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_local.filePath(QStringLiteral("work/") + name);
        writebytes(path, bytes);
        return path;
    }

    // Reads the log back from disk, not from loglist, so lines still pending in a client do not
    // show here. Empty parts are skipped because the line end after the last entry would otherwise
    // add an empty string, and constLast() would not be the last entry.
    static QStringList daylog()
    {
        return QString::fromLatin1(readbytes(TQVLFtp::daylogfilename()))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // Log lines without their time stamps.
    static QStringList texts(const QStringList &lines)
    {
        // Fields are counted from 0 and split at single blanks, so the date and the time go and
        // the rest stays as it is: "15/01/2024 10:00:00 Put file 1234.$$$" becomes "Put file
        // 1234.$$$".
        QStringList out;
        for (const QString &line : lines)
            out << line.section(QLatin1Char(' '), 2);
        return out;
    }

    // Checks that the wanted texts occur in this order, with other lines allowed between them. The
    // position never moves back, so a text found only before the previous match counts as missing.
    // It stays on the matched line, so the same text wanted twice in a row is met by one line.
    static void expectinorder(const QStringList &lines, const QStringList &wanted)
    {
        qsizetype at = 0;
        for (const QString &text : wanted) {
            while (at < lines.size() && lines.at(at) != text)
                ++at;
            ASSERT_LT(at, lines.size()) << "missing, or out of order: " << text.toStdString() << "\nlog:\n"
                                        << lines.join(QLatin1Char('\n')).toStdString();
        }
    }

    // Looks for the secret in clear and in its encrypttohex() form, as the settings file stores
    // it. Only what has reached the disk is searched, so pending lines must be saved before this
    // is called.
    static void expectnosecret(const QString &secret)
    {
        const QString log = daylog().join(QLatin1Char('\n'));
        EXPECT_FALSE(log.contains(secret)) << log.toStdString();
        EXPECT_FALSE(log.contains(encrypttohex(secret))) << log.toStdString();
    }

    // Logs in with the last argument of SetHost true, which selects passive data connections. The
    // site text from the server carries its port. An ASSERT that fails here ends the helper only,
    // and the calling test runs on with a client that is not connected.
    static void connect(TQVLFtp &ftp, const FtpServer &server, const QString &user = QStringLiteral("lab"),
                        const QString &password = labpassword)
    {
        ftp.SetHost(server.site(), user, password, true);
        ASSERT_TRUE(ftp.makeconnection()) << ftp.errmessage.toStdString();
    }

    QTemporaryDir m_local;
    // All ages and names in the tests follow from this moment: the day log is 150124.FTPLOG, and a
    // listing date without a year is judged against the same day where the parser test sets its
    // own copy of it.
    platform::FakeClock m_clock{QDateTime(QDate(2024, 1, 15), QTime(10, 0))};
    // Declared after the clock it installs, so it is destroyed first and the override never points
    // to a clock that is gone.
    platform::ClockOverride m_clockguard{m_clock};
    // Log lines start "15/01/2024 10:00:00 ".
    platform::ScopedUserFormatSettings m_format{platform::FormatSettings()};
};

TEST_F(QVLFtpTest, UploadGoesUpUnderTemporaryNameAndIsRenamedOnlyAfterTheCheck)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    // This is the name the upload below will send under. If the client did not clear it first, the
    // remains of the earlier attempt would be in its way.
    writebytes(server.path(QStringLiteral("jobs/1234.$$$")), "left over from a broken upload");
    // CR LF text and bytes above 127 must both arrive unchanged.
    const QByteArray bytes = jobbytes + "NOTE=Caf\xe9\r\n";
    const QString source = localfile(QStringLiteral("1234.oma"), bytes);

    TQVLFtp ftp;
    connect(ftp, server);
    ASSERT_TRUE(ftp.ftpcd(QStringLiteral("jobs")));
    // The empty second argument means the current folder, here "jobs". The last two arguments are
    // the deletion of the local source afterwards and the replacement of an existing file on the
    // server; both are off, so the source must still exist below.
    ASSERT_TRUE(ftp.uploadfile(source, QString(), QStringLiteral("1234.oma"), bytes.size(), false, false));

    EXPECT_EQ(readbytes(server.path(QStringLiteral("jobs/1234.oma"))), bytes);
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("jobs/1234.$$$"))));
    EXPECT_TRUE(QFileInfo::exists(source));
    // The order is what matters: the sending name is cleared before the put, and the final name
    // appears only after "Uploaded". Someone polling the folder for "*.oma" therefore never picks
    // up half a job.
    expectinorder(
        texts(ftp.loglist),
        {QStringLiteral("Upload file ") + source + QStringLiteral(" Size=") + QString::number(bytes.size()),
         QStringLiteral("Delete file 1234.$$$"), QStringLiteral("Put file 1234.$$$"),
         QStringLiteral("Uploaded"), QStringLiteral("Rename file from 1234.$$$ 1234.oma")});

    // The job's text lines go up in binary mode as well, whatever the server's line ends.
    const QString second = localfile(QStringLiteral("5678.oma"), jobbytes);
    // Here the fifth argument is true, so the local source is removed after the successful upload,
    // where the first call left its source in place.
    ASSERT_TRUE(ftp.uploadfile(second, QString(), QStringLiteral("5678.oma"), -1, true, false));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("jobs/5678.oma"))), jobbytes);
    EXPECT_FALSE(QFileInfo::exists(second)) << "deleteafter";
}

TEST_F(QVLFtpTest, ExistingTargetRefusesTheUploadAndNothingIsSent)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    writebytes(server.path(QStringLiteral("1234.oma")), "the lab's copy");
    const QString source = localfile(QStringLiteral("1234.oma"), jobbytes);

    TQVLFtp ftp;
    connect(ftp, server);
    // The server holds "1234.oma" and the upload asks for "1234.OMA", so the refusal shows that
    // the look for an existing target ignores case. The refusal comes before the put, which is why
    // neither the log nor the folder may show "1234.$$$".
    EXPECT_FALSE(ftp.uploadfile(source, QString(), QStringLiteral("1234.OMA"), -1, false, false));
    EXPECT_TRUE(texts(ftp.loglist).contains(QStringLiteral("File already exists 1234.OMA")));
    EXPECT_FALSE(texts(ftp.loglist).contains(QStringLiteral("Put file 1234.$$$")));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("1234.oma"))), "the lab's copy");
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("1234.$$$"))));

    // Without the temporary name, deleteremote replaces the server's file.
    ftp.putviarename = false;
    // loglist still holds the lines of the first refusal. The two roads word it differently, "File
    // already exists" with the temporary name and "File exists" without, so the check after this
    // call cannot be met by the earlier line.
    EXPECT_FALSE(ftp.uploadfile(source, QString(), QStringLiteral("1234.oma"), -1, false, false));
    EXPECT_TRUE(texts(ftp.loglist).contains(QStringLiteral("File exists 1234.oma")));
    // Source and target are the same as in the refused call; only the last argument changed, so it
    // alone decides whether the server's copy is replaced.
    EXPECT_TRUE(ftp.uploadfile(source, QString(), QStringLiteral("1234.oma"), -1, false, true));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("1234.oma"))), jobbytes);
}

TEST_F(QVLFtpTest, MissingFoldersAreCreatedAndEntered)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TQVLFtp ftp;
    connect(ftp, server);

    // The trailing slash is part of the case: ftpcddir keeps the text as it was asked for,
    // "jobs/", while currentworkingdirectory holds the server's own form, "/jobs".
    ASSERT_TRUE(ftp.ftpcd(QStringLiteral("jobs/")));
    EXPECT_TRUE(QFileInfo(server.path(QStringLiteral("jobs"))).isDir());
    EXPECT_EQ(ftp.currentworkingdirectory, QStringLiteral("/jobs"));
    EXPECT_EQ(ftp.ftpcddir, QStringLiteral("jobs/"));
    // The folder is made only after a first change into it has failed, and the change is then
    // tried again. An existing folder thus needs no permission to make one.
    expectinorder(texts(ftp.loglist),
                  {QStringLiteral("Change directory jobs/"), QStringLiteral("Make directory"),
                   QStringLiteral("Change again"), QStringLiteral("Current directory is /jobs")});

    // Nested below the current folder, then back up and in again without making anything.
    ASSERT_TRUE(ftp.ftpcd(QStringLiteral("1234")));
    EXPECT_EQ(ftp.getcurrentworkingdirectory(), QStringLiteral("/jobs/1234"));
    // Clears the lines of the two changes above, which did make folders; otherwise the check for
    // "Make directory" would find those.
    ftp.loglist.clear();
    ASSERT_TRUE(ftp.ftpcd(QStringLiteral("..")));
    ASSERT_TRUE(ftp.ftpcd(QStringLiteral("1234")));
    EXPECT_FALSE(texts(ftp.loglist).contains(QStringLiteral("Make directory")));
    EXPECT_EQ(ftp.currentworkingdirectory, QStringLiteral("/jobs/1234"));

    // A file sent now lands in that folder.
    const QString source = localfile(QStringLiteral("a.oma"), jobbytes);
    ASSERT_TRUE(ftp.uploadfile(source, QString(), QStringLiteral("a.oma"), -1, false, false));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("jobs/1234/a.oma"))), jobbytes);

    // With automatic creation off, a folder that is not there gives 119. The number differs from
    // 120, which the failure table expects when the client tried to make the folder and the server
    // refused.
    ftp.Automakedir = false;
    EXPECT_FALSE(ftp.ftpcd(QStringLiteral("/nothere")));
    EXPECT_EQ(ftp.errcode, 119);
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("nothere"))));
}

TEST_F(QVLFtpTest, UploadThroughTheTempSubFolder)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString source = localfile(QStringLiteral("9.oma"), jobbytes);
    TQVLFtp ftp;
    connect(ftp, server);
    ftp.putviasub = true;
    // "jobs" does not exist yet, so this call has to make it as well as the "temp" folder below
    // it. The file is sent into jobs/temp and ends up in "jobs".
    ASSERT_TRUE(ftp.uploadfile(source, QStringLiteral("jobs"), QStringLiteral("9.oma"), jobbytes.size(),
                               false, false));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("jobs/9.oma"))), jobbytes);
    // Nothing may stay behind in the sub folder. QDir also reports a folder that does not exist as
    // empty, so the check holds whether the client leaves the emptied folder or removes it.
    EXPECT_TRUE(QDir(server.path(QStringLiteral("jobs/temp"))).isEmpty());
    // The client must step back out of jobs/temp, or the next upload without a folder of its own
    // would land one level too deep.
    EXPECT_EQ(ftp.currentworkingdirectory, QStringLiteral("/jobs"));
}

// Every failure gives its number, its message and an error line that is on disk at once.
// A site without a port of its own is reached on the FTP port (21, unless the options give another),
// never on the port of the site set before it, by either road that sets a site: one laboratory's files
// never go to the server of the laboratory before it.
TEST_F(QVLFtpTest, ASiteWithoutAPortIsReachedOnTheFtpPortNotOnThePortOfTheSiteBefore)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    int optionport = 0;
    {
        // Listening on port 0 lets the system pick a free port, and the probe closes at the end of
        // this block. Nothing then answers on that number, so a connection to it is refused at
        // once instead of waiting for a time-out.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        optionport = probe.serverPort();
    }
    const QString first = localfile(QStringLiteral("first.oma"), jobbytes);
    const QString second = localfile(QStringLiteral("second.oma"), jobbytes);
    const struct {
        const char *name;
        bool run;   // beginrun and endrun, as an upload run sets its site; else SetHost
        int option; // the port the options give before the first site; 0 none
    } roads[] = {{"SetHost", false, 0},
                 {"beginrun", true, 0},
                 {"SetHost, a port in the options", false, optionport},
                 {"beginrun, a port in the options", true, optionport}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        // The target names are the same for all four roads, and an upload refuses a name that is
        // already on the server. Without this clearing the second road would fail on the first
        // road's file.
        for (const char *name : {"first.oma", "second.oma"})
            QFile::remove(server.path(QLatin1String(name)));
        TQVLFtp ftp;
        // Set before the first site, whose own port must still win: the first upload has to reach
        // the test server although the options name another port.
        if (road.option)
            ftp.SetOptions(road.option, false);
        // Both calls take the same four arguments and return a bool, so the rest of the loop is
        // the same for either road.
        const auto sethost = [&](const QString &site) {
            return road.run ? ftp.beginrun(site, QStringLiteral("lab"), labpassword, true)
                            : ftp.SetHost(site, QStringLiteral("lab"), labpassword, true);
        };
        ASSERT_TRUE(sethost(server.site()));
        ASSERT_TRUE(ftp.makeconnection()) << ftp.errmessage.toStdString();
        EXPECT_TRUE(ftp.uploadfile(first, QString(), QStringLiteral("first.oma"), -1, false, false));
        EXPECT_EQ(readbytes(server.path(QStringLiteral("first.oma"))), jobbytes);
        ftp.disconnect();
        if (road.run)
            ftp.endrun();

        // The host is the test server's own address and only the port is left out. If the client
        // kept the port of the first site, this upload would arrive, and second.oma would give it
        // away.
        ASSERT_TRUE(sethost(QStringLiteral("127.0.0.1")));
        // The upload is tried only if the connection succeeds, so on the expected path errmessage
        // still holds the text of the failed connection, which the port check below reads.
        const bool sent = ftp.makeconnection() &&
                          ftp.uploadfile(second, QString(), QStringLiteral("second.oma"), -1, false, false);
        EXPECT_FALSE(sent);
        EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("second.oma"))));
        const QString port = QString::number(road.option ? road.option : 21);
        // The blanks on both sides keep a longer number from matching: " port 21 " is not found in
        // a message that names port 2121.
        EXPECT_TRUE(ftp.errmessage.contains(QStringLiteral(" port ") + port + QLatin1Char(' ')))
            << ftp.errmessage.toStdString();
        if (road.run)
            ftp.endrun();
    }
}

TEST_F(QVLFtpTest, FailuresGiveTheirNumberedErrors)
{
    // Besides: a user who may not rename, and one who may not delete (and keeps 100 bytes of an upload).
    FtpServer server(users() + QList<FtpUser>{{QStringLiteral("norename"), QStringLiteral("norenamepass"),
                                               QStringLiteral("elradmw"), QStringLiteral("norename")},
                                              {QStringLiteral("nodelete"), QStringLiteral("nodeletepass"),
                                               QStringLiteral("elrafmw"), QStringLiteral("nodelete"), -1, 100},
                                              // Its listings never show a name ending ".$$$".
                                              {QStringLiteral("hider"), QStringLiteral("hiderpass"),
                                               QStringLiteral("elradfmw"), QStringLiteral("hider"), -1, -1, -1,
                                               QStringLiteral("*.$$$")},
                                              // It never connects to an active data connection.
                                              {QStringLiteral("stall"), QStringLiteral("stallpass"),
                                               QStringLiteral("elradfmw"), QStringLiteral("stall"), -1, -1, -1,
                                               QString(), -1, true}});
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    const QString small = localfile(QStringLiteral("small.oma"), jobbytes);
    // Larger than both limits in use, the 64 bytes of disk and the 100 bytes kept. The 50 bytes of
    // jobbytes would pass under either of them and the rows would not fail.
    const QString large = localfile(QStringLiteral("large.oma"), QByteArray(4000, 'x'));
    int downport = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        downport = probe.serverPort();
    }

    // One failure to provoke. The action runs only after a successful login and returns true for
    // success, so every row must end in false. An empty notonserver skips that check; message may
    // hold several alternatives, of which one has to occur.
    struct Case {
        const char *name;
        QString user;
        QString password;
        std::function<bool(TQVLFtp &)> action;
        int code;
        const char *message;
        QString notonserver;
        QString left = {}; // the sending name a failed upload could not delete, and says it left
    };
    const QList<Case> cases = {
        {"refused login",
         QStringLiteral("lab"),
         QStringLiteral("wrongpass"),
         [](TQVLFtp &) { return true; },
         201,
         "530",
         {}},
        {"server down",
         QStringLiteral("lab"),
         labpassword,
         [&](TQVLFtp &ftp) {
             // The client is connected already and its site carries a port. Options set after the
             // site take over, so makeconnection() has to leave the running session and try the
             // dead port. In the port test above they are set before the site, and there the
             // site's port wins.
             ftp.SetOptions(downport, false);
             return ftp.makeconnection();
         },
         201,
         "onnect",
         {}},
        {"server silent",
         QStringLiteral("lab"),
         labpassword,
         [&](TQVLFtp &ftp) {
             // Connections wait in the listen queue and never get a greeting.
             QTcpServer silent;
             // True counts as an unexpected success in the loop, so a probe that cannot listen
             // makes the row fail instead of passing without a test.
             if (!silent.listen(QHostAddress::LocalHost))
                 return true;
             ftp.SetOptions(silent.serverPort(), false);
             // One second keeps the row short. The system accepts the TCP connection on behalf of
             // the listening socket, so the connection itself succeeds and what runs out is the
             // wait for the server's first line.
             ftp.timeoutval = 1;
             return ftp.makeconnection();
         },
         201,
         "imeout|timed out",
         {}},
        {"read-only folder", QStringLiteral("ro"), QStringLiteral("readonly"),
         [&](TQVLFtp &ftp) {
             return ftp.uploadfile(small, QString(), QStringLiteral("small.oma"), -1, false, false);
         },
         151, "550", QStringLiteral("small.oma")},
        {"full disk", QStringLiteral("full"), QStringLiteral("fullpass"),
         [&](TQVLFtp &ftp) {
             return ftp.uploadfile(large, QString(), QStringLiteral("large.oma"), -1, false, false);
         },
         151, "426", QStringLiteral("full/large.oma")},
        {"transfer cut short", QStringLiteral("cut"), QStringLiteral("cutpass"),
         [&](TQVLFtp &ftp) {
             // The server reports this transfer as complete, unlike the full disk. The shortfall
             // is found by comparing sizes afterwards, 100 held against 4000 sent, hence 155 and
             // not 151, and it is found before the rename.
             return ftp.uploadfile(large, QString(), QStringLiteral("large.oma"), 4000, false, false);
         },
         155, "The server holds 100 of the 4000 bytes sent", QStringLiteral("cut/large.oma")},
        {"rename refused", QStringLiteral("norename"), QStringLiteral("norenamepass"),
         [&](TQVLFtp &ftp) {
             return ftp.uploadfile(small, QString(), QStringLiteral("small.oma"), -1, false, false);
         },
         154, "550", QStringLiteral("norename/small.oma")},
        {"cut short where nothing may be deleted", QStringLiteral("nodelete"), QStringLiteral("nodeletepass"),
         [&](TQVLFtp &ftp) {
             // Cut short like the row above, but the clean-up is refused as well. The message must
             // then name the file that stays, and the leftover check expects exactly that one.
             return ftp.uploadfile(large, QString(), QStringLiteral("large.oma"), 4000, false, false);
         },
         155, "The server holds 100 of the 4000 bytes sent; large.$$$ is left on the server",
         QStringLiteral("nodelete/large.oma"), QStringLiteral("nodelete/large.$$$")},
        {"a server that never opens the active data connection", QStringLiteral("stall"),
         QStringLiteral("stallpass"),
         [&](TQVLFtp &ftp) {
             // Setting the site again with the last argument false switches to active data
             // connections, which this account never serves. The login still works; the listing is
             // what runs into the one-second limit.
             ftp.SetHost(server.site(), QStringLiteral("stall"), QStringLiteral("stallpass"), false);
             ftp.timeoutval = 1;
             QStringList files;
             ftp.scandirectory(QStringLiteral(".oma"), &files, nullptr, nullptr, true);
             // scandirectory() is not used for a return value here; whether the listing worked is
             // read from errcode.
             return ftp.errcode == 0;
         },
         110, "imeout|timed out", {}},
        {"a send the listing does not show", QStringLiteral("hider"), QStringLiteral("hiderpass"),
         [&](TQVLFtp &ftp) {
             // The file does arrive under small.$$$, but this account's listing hides such names.
             // An upload that cannot be confirmed counts as failed with 152, is not renamed, and
             // its hidden remainder must still be deleted.
             return ftp.uploadfile(small, QString(), QStringLiteral("small.oma"), -1, false, false);
         },
         152, "small.$$$ is not in the server's listing after the upload", QStringLiteral("hider/small.oma")},
        {"folder cannot be made", QStringLiteral("ro"), QStringLiteral("readonly"),
         [](TQVLFtp &ftp) { return ftp.ftpcd(QStringLiteral("newfolder")); }, 120, "550",
         QStringLiteral("newfolder")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row with no log, so the last line read further down was written by this row
        // and not by the one before.
        QFile::remove(TQVLFtp::daylogfilename());
        TQVLFtp ftp;
        ftp.SetHost(server.site(), c.user, c.password, true);
        const bool connected = ftp.makeconnection();
        const bool ok = connected && c.action(ftp);
        EXPECT_FALSE(ok);
        EXPECT_EQ(ftp.errcode, c.code);
        // Alternatives are separated by "|" (curl words a time-out differently depending on where it hit).
        const QStringList expected = QString::fromLatin1(c.message).split(QLatin1Char('|'));
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const QString &m) {
            return ftp.errmessage.contains(m);
        })) << ftp.errmessage.toStdString();
        // The client is still alive here, so nothing in this log was written by its destructor. A
        // line that had merely been queued in loglist would be absent.
        const QStringList log = daylog();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.constLast().endsWith(QStringLiteral(" Error ") +
                                             padleftchar(QString::number(c.code), 6, QLatin1Char(' ')) +
                                             QLatin1Char(' ') + ftp.errmessage))
            << log.constLast().toStdString();
        if (!c.notonserver.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(server.path(c.notonserver)));
        }
        // Nothing of a failed transfer stays on the server, not even under its sending name, unless the
        // server refused to delete it (and the failure says so). Each row's leftovers go, so that the
        // next row is judged alone.
        QStringList left;
        QDirIterator it(server.root(), {QStringLiteral("*.$$$")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << QDir(server.root()).relativeFilePath(it.next());
        // The default is an empty list: most failures must clean up after themselves. Only the row
        // whose account may not delete names a file here.
        EXPECT_EQ(left, c.left.isEmpty() ? QStringList() : QStringList{c.left});
        for (const QString &file : std::as_const(left))
            QFile::remove(server.path(file));
        // Every row checks its own password, the wrong one of the refused login included.
        expectnosecret(c.password);
    }
    // The day log's error line reads "Error", the code in six characters and the message.
    EXPECT_TRUE(daylog().join(QLatin1Char('\n')).contains(QStringLiteral("Error    120 550")));
}

// A server whose listing never ends: the client stops taking it in at its bound (64 MiB, written out)
// and says why, whichever listing command the server speaks.
TEST_F(QVLFtpTest, AListingIsTakenInOnlyUpToItsBound)
{
    constexpr qint64 bound = 64 * 1024 * 1024;
    // Must lie well above the bound plus the slack allowed at the end, 80 MiB together. Otherwise
    // a client that read everything would pass the upper limit too.
    constexpr qint64 flood = 160 * 1024 * 1024;
    for (const bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        FtpServerOptions options;
        options.mlsd = mlsd;
        FtpServer server({{QStringLiteral("lab"), labpassword, QStringLiteral("elradfmw"), QString(), -1, -1, -1,
                           QString(), flood}},
                         options);
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        // A real file that matches the scan. The list must stay empty all the same, since a
        // listing that was cut off may not be handed out as if it were complete.
        writebytes(server.path(QStringLiteral("a.oma")), "12345");
        TQVLFtp ftp;
        connect(ftp, server);
        QStringList files;
        ftp.scandirectory(QStringLiteral(".OMA"), &files, nullptr, nullptr, true);
        EXPECT_TRUE(files.isEmpty());
        EXPECT_EQ(ftp.errcode, 110);
        EXPECT_EQ(ftp.errmessage, QStringLiteral("Listing larger than %1 bytes: stopped.").arg(bound));
        // Ends the session before the server's events are read, so that the count covers all the
        // server managed to send.
        ftp.disconnect();
        // What the server got out before the client let go: the bound and what socket buffers hold.
        qint64 listed = 0;
        for (const QString &line : server.events()) {
            // Skips the seven characters of "LISTED " and takes the largest number, so several
            // such events do not matter.
            if (line.startsWith(QLatin1String("LISTED ")))
                listed = std::max(listed, line.mid(7).toLongLong());
        }
        EXPECT_GT(listed, 0) << "the server sent no flood";
        // The server can get rid of more than the client accepted, because buffers on both sides
        // fill up first. 16 MiB are allowed for that, so the limit is 83886080 bytes against a
        // flood of 167772160.
        EXPECT_LT(listed, bound + 16 * 1024 * 1024);
    }
}

TEST_F(QVLFtpTest, DayLogIsAppendedAndKeptForThirtyDays)
{
    const QString folder = m_local.path() + QStringLiteral("/Quarendel/QVLFTP/");
    writebytes(folder + QStringLiteral("011123.FTPLOG"), "old\r\n");
    setmtime(folder + QStringLiteral("011123.FTPLOG"), m_clock.now().addDays(-40));
    writebytes(folder + QStringLiteral("101223.FTPLOG"), "recent\r\n");
    // The age comes from the file's time and not from its name: 101223 stands for 10 December, 36
    // days before the test's today, yet the file was written 20 days ago and must be kept.
    setmtime(folder + QStringLiteral("101223.FTPLOG"), m_clock.now().addDays(-20));
    // Just as old as the log that goes, but with another ending. Clearing old logs must leave
    // other files in the folder alone.
    writebytes(folder + QStringLiteral("notes.txt"), "not a log\r\n");
    setmtime(folder + QStringLiteral("notes.txt"), m_clock.now().addDays(-40));

    {
        TQVLFtp ftp;
        ftp.SetHost(QStringLiteral("ftp.example.com"), QStringLiteral("lab"), labpassword, false);
        ftp.savelog();
        // Saving moves the lines to disk and empties the list, so the next save adds only what
        // came since and no line is written twice.
        EXPECT_TRUE(ftp.loglist.isEmpty());
        EXPECT_EQ(ftp.logname, folder + QStringLiteral("150124.FTPLOG"));
        ftp.addlog(QStringLiteral("second line"));
    } // the rest is saved when the client goes

    EXPECT_EQ(TQVLFtp::daylogfilename(), folder + QStringLiteral("150124.FTPLOG"));
    // Two separate saves, one by savelog() and one by the destructor, end up in one file in order.
    // The password's place holds four stars, and FALSE is the last argument of SetHost.
    EXPECT_EQ(texts(daylog()), (QStringList{QStringLiteral("Host:ftp.example.com  lab  **** FALSE"),
                                            QStringLiteral("second line")}));
    EXPECT_TRUE(daylog().constFirst().startsWith(QStringLiteral("15/01/2024 10:00:00 Host:")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("011123.FTPLOG")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("101223.FTPLOG")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("notes.txt")));
    expectnosecret(labpassword);

    TQVLFtp quiet;
    // With saving switched off, savelog() must keep the line instead of dropping it, so the list
    // still has its one entry. It is also never added to the day log.
    quiet.savelogallowed = false;
    quiet.addlog(QStringLiteral("kept in memory"));
    quiet.savelog();
    EXPECT_EQ(quiet.loglist.size(), 1);
}

// The same scans over an MLSD listing and over a plain LIST.
class QVLFtpScanTest : public QVLFtpTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(QVLFtpScanTest, ScansParseTheListing)
{
    FtpServerOptions options;
    options.mlsd = GetParam();
    FtpServer server(users(), options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    writebytes(server.path(QStringLiteral("a.oma")), "12345");
    writebytes(server.path(QStringLiteral("b.OMA")), "1234567");
    writebytes(server.path(QStringLiteral("c.txt")), "1");
    writebytes(server.path(QStringLiteral("with blank.oma")), "12");
    // A folder whose name matches the mask for job files. It must not turn up in any of the file
    // scans, nor count as a file by name, while the folder searches have to find it.
    QDir().mkpath(server.path(QStringLiteral("sub.oma")));
    setmtime(server.path(QStringLiteral("a.oma")), m_clock.now().addDays(-40));
    setmtime(server.path(QStringLiteral("c.txt")), m_clock.now().addDays(-40));
    setmtime(server.path(QStringLiteral("b.OMA")), m_clock.now().addDays(-1));
    setmtime(server.path(QStringLiteral("with blank.oma")), m_clock.now().addDays(-1));

    TQVLFtp ftp;
    connect(ftp, server);

    QStringList files, sizes, times;
    ftp.scandirectory(QStringLiteral(".OMA"), &files, &sizes, &times, true);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("a.oma"), QStringLiteral("b.OMA"),
                                  QStringLiteral("with blank.oma")}));
    EXPECT_EQ(times.size(), 3);
    EXPECT_TRUE(texts(ftp.loglist).contains(QStringLiteral("3 files found")));
    ftp.scandirectory(QStringLiteral("*.T*"), &files, nullptr, nullptr, false);
    EXPECT_EQ(files.size(), 4);

    // This scan replaces the list it is given: it comes in with four names and goes out with one.
    ftp.ScanDirectoryForFiles(QStringLiteral("*.txt"), files, false);
    EXPECT_EQ(files, QStringList{QStringLiteral("c.txt")});
    // The last argument turns the mask round, so the result is the three files that are not
    // "*.txt". The folder sub.oma does not match the mask either, but is still left out.
    ftp.ScanDirectoryForFiles(QStringLiteral("*.txt"), files, true);
    EXPECT_EQ(files.size(), 3);

    files.clear();
    sizes.clear();
    times.clear();
    // Compares the name without its ending and without regard to case, so "A" finds a.oma. The
    // size comes as text padded on the left to six characters, five blanks and the 5.
    ftp.scandirectoryformatchfilename(QStringLiteral("A"), files, sizes, times);
    EXPECT_EQ(files, QStringList{QStringLiteral("a.oma")});
    EXPECT_EQ(sizes, QStringList{QStringLiteral("     5")});

    qint64 size = 0;
    EXPECT_TRUE(ftp.fileexists(QStringLiteral("B.oma"), true, size));
    EXPECT_EQ(size, 7);
    // The same name with case respected is not found, and size must then be reset to -1 so that
    // the 7 of the previous call does not stay in it.
    EXPECT_FALSE(ftp.fileexists(QStringLiteral("B.oma"), false, size));
    EXPECT_EQ(size, -1);
    EXPECT_FALSE(ftp.fileexists(QStringLiteral("sub.oma"), true, size)) << "a folder is no file";
    EXPECT_TRUE(ftp.folderexists(QStringLiteral("SUB.oma"), true));
    QStringList folders;
    ftp.findsubfolders(folders);
    folders.sort();
    // "cut" and "full" are the home folders of those two accounts, which the server keeps below
    // the same root.
    EXPECT_EQ(folders, (QStringList{QStringLiteral("cut"), QStringLiteral("full"), QStringLiteral("sub.oma")}));

    QStringList old;
    ftp.findoldfiles(QStringLiteral(".oma"), 30, &old);
    // Only a.oma passes both tests: c.txt is as old, 40 days, but ends differently, and b.OMA is
    // one day old.
    EXPECT_EQ(old, QStringList{QStringLiteral("a.oma")});
    ftp.deleteoldfiles(QStringLiteral(".OMA"), 30);
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("a.oma"))));
    EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("b.OMA"))));
    EXPECT_TRUE(QFileInfo::exists(server.path(QStringLiteral("c.txt"))));
    EXPECT_TRUE(texts(ftp.loglist).contains(QStringLiteral("Deleted a.oma")));
    EXPECT_EQ(ftp.errcode, 0);
}

// A shared folder: another client's temporary may be an upload still running, however old it looks.
// Only the temporary of the file being stored goes, under exactly its own name ("job1.$$$" is another
// client's upload of "job1.oma", not this upload's of "JOB1.oma").
TEST_P(QVLFtpScanTest, AnUploadRemovesOnlyItsOwnTemporary)
{
    FtpServerOptions options;
    options.mlsd = GetParam();
    FtpServer server(users(), options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    // A file in the shared folder, its age in seconds, and whether it must survive. Ages run from
    // ten minutes to three days on purpose, because age must not decide; 1234.$$$ is the one name
    // that goes, as the upload of 1234.oma sends under it.
    const struct {
        const char *name;
        qint64 agesecs;
        bool stays;
    } cases[] = {
        {"4711.$$$", 2 * 3600, true},  {"4712.$$$", 3 * 86400, true},      {"4713.$$$", 600, true},
        {"note.txt", 3 * 86400, true}, {"4714.$$$.keep", 3 * 86400, true}, {"1234.$$$", 3 * 86400, false},
        {"job1.$$$", 600, true}};
    for (const auto &c : cases) {
        writebytes(server.path(QStringLiteral("jobs/") + QLatin1String(c.name)), "half a job");
        setmtime(server.path(QStringLiteral("jobs/") + QLatin1String(c.name)),
                 m_clock.now().addSecs(-c.agesecs));
    }
    QDir().mkpath(server.path(QStringLiteral("jobs/old.$$$")));
    const qint64 old = m_clock.now().addDays(-3).toSecsSinceEpoch();
    const utimbuf times{old, old};
    // setmtime() opens its file for writing, which a folder does not allow, hence the direct call.
    // Like the files, the folder is aged against the test's clock and not against the real one.
    ASSERT_EQ(::utime(QFile::encodeName(server.path(QStringLiteral("jobs/old.$$$"))).constData(), &times), 0);

    TQVLFtp ftp;
    connect(ftp, server);
    ASSERT_TRUE(ftp.ftpcd(QStringLiteral("jobs")));
    const QString source = localfile(QStringLiteral("1234.oma"), jobbytes);
    ASSERT_TRUE(ftp.uploadfile(source, QString(), QStringLiteral("1234.oma"), jobbytes.size(), false, false));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("jobs/1234.oma"))), jobbytes);
    const QString upper = localfile(QStringLiteral("JOB1.oma"), jobbytes);
    // Sends under JOB1.$$$, which must be told apart from the job1.$$$ already there. This needs a
    // file system that respects case under the server's root.
    ASSERT_TRUE(ftp.uploadfile(upper, QString(), QStringLiteral("JOB1.oma"), jobbytes.size(), false, false));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("jobs/JOB1.oma"))), jobbytes);
    EXPECT_EQ(readbytes(server.path(QStringLiteral("jobs/job1.$$$"))), QByteArray("half a job"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(server.path(QStringLiteral("jobs/") + QLatin1String(c.name))), c.stays);
        // "Deleted <name>" is the line deleteoldfiles() writes, as the scan test shows. Its
        // absence means no sweep by age took place; the upload's own clean-up is logged as "Delete
        // file 1234.$$$" instead.
        EXPECT_FALSE(texts(ftp.loglist).contains(QStringLiteral("Deleted ") + QLatin1String(c.name)));
    }
    EXPECT_TRUE(texts(ftp.loglist).contains(QStringLiteral("Delete file 1234.$$$")));
    EXPECT_TRUE(QFileInfo(server.path(QStringLiteral("jobs/old.$$$"))).isDir());
}

// Runs each scan test twice, with and without MLSD on the server. The names end in Mlsd and List,
// since GoogleTest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Listings, QVLFtpScanTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &param) {
                             return std::string(param.param ? "Mlsd" : "List");
                         });

TEST(QVLFtpListing, ParsersReadTheCommonForms)
{
    // LIST gives recent dates without a year, so the parser needs a "now" to choose one. 10
    // January has passed this year and becomes 2024; 20 December would still lie ahead and becomes
    // 2023.
    const QDateTime now(QDate(2024, 1, 15), QTime(10, 0));
    const QList<tftplistitem> unixdos =
        parseftplist("total 12\r\n"
                     "drwxr-xr-x   2 lab      lab          4096 Jan 10 09:30 .\r\n"
                     "-rw-r--r--   1 lab      lab          1234 Jan 10 09:30 1234.oma\r\n"
                     "-rw-r--r--   1 lab         99 Dec 20 23:59 no group.oma\r\n"
                     "drwxr-xr-x   2 lab      lab          4096 Mar  3  2021 archive\r\n"
                     "lrwxrwxrwx   1 lab      lab             9 Jan  1 00:00 link -> 1234.oma\r\n"
                     "01-15-24  10:05AM                  512 dos.oma\r\n"
                     "12-31-2023  11:59PM       <DIR>          DOS Folder\r\n"
                     "garbage line\r\n",
                     now);
    struct Want {
        QString name;
        qint64 size;
        QDateTime modified;
        bool folder;
    };
    // Nine lines give six items: the total, the "." entry and the garbage line are dropped. The
    // line without a group column still yields its size and a name with a blank, the link loses
    // its target, a date with a year gets midnight, and a DOS folder has size -1 because its line
    // gives none.
    const QList<Want> wants = {
        {QStringLiteral("1234.oma"), 1234, QDateTime(QDate(2024, 1, 10), QTime(9, 30)), false},
        {QStringLiteral("no group.oma"), 99, QDateTime(QDate(2023, 12, 20), QTime(23, 59)), false},
        {QStringLiteral("archive"), 4096, QDateTime(QDate(2021, 3, 3), QTime(0, 0)), true},
        {QStringLiteral("link"), 9, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), false},
        {QStringLiteral("dos.oma"), 512, QDateTime(QDate(2024, 1, 15), QTime(10, 5)), false},
        {QStringLiteral("DOS Folder"), -1, QDateTime(QDate(2023, 12, 31), QTime(23, 59)), true},
    };
    // Must be an ASSERT: the loop below uses one index for both lists and would run past the end
    // of the shorter one.
    ASSERT_EQ(unixdos.size(), wants.size());
    for (qsizetype k = 0; k < wants.size(); ++k) {
        SCOPED_TRACE(wants.at(k).name.toStdString());
        EXPECT_EQ(unixdos.at(k).name, wants.at(k).name);
        EXPECT_EQ(unixdos.at(k).size, wants.at(k).size);
        EXPECT_EQ(unixdos.at(k).modified, wants.at(k).modified);
        EXPECT_EQ(unixdos.at(k).isfolder, wants.at(k).folder);
    }

    const QList<tftplistitem> mlsd =
        parseftpmlsd("type=cdir;modify=20240110093000; .\r\n"
                     "type=pdir;modify=20240110093000; ..\r\n"
                     "Type=file;Size=1234;Modify=20240110093000.123; job 1.oma\r\n"
                     "type=dir;modify=20240110093000;size=4096; jobs\r\n"
                     "broken\r\n"
                     "type=file;size=-24; negative.oma\r\n");
    // Six lines give three items. The entries for the folder itself and its parent are left out by
    // their type, and "broken" has no facts at all.
    ASSERT_EQ(mlsd.size(), 3);
    EXPECT_EQ(mlsd.at(2).size, -1) << "a negative size is no size";
    EXPECT_EQ(mlsd.at(0).name, QStringLiteral("job 1.oma"));
    EXPECT_EQ(mlsd.at(0).size, 1234);
    // The facts are read without regard to the case of their names, and the fraction .123 is
    // dropped. MLSD times are in UTC, unlike those of LIST, so the expected value names its zone;
    // read as local time it would differ on a machine set to another zone.
    EXPECT_EQ(mlsd.at(0).modified, QDateTime(QDate(2024, 1, 10), QTime(9, 30), QTimeZone::utc()));
    EXPECT_FALSE(mlsd.at(0).isfolder);
    EXPECT_TRUE(mlsd.at(1).isfolder);
    // The line does carry size=4096, but a folder's size is not taken over from MLSD, whereas the
    // Unix listing above keeps it.
    EXPECT_EQ(mlsd.at(1).size, -1);
}

TEST_F(QVLFtpTest, ProxyCarriesTheSessionAndItsPasswordStaysOutOfTheLog)
{
    FtpServerOptions options;
    options.proxy = true;
    options.proxyauth = QStringLiteral("puser:proxypass9");
    FtpServer server(users(), options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    QDir().mkpath(m_local.path() + QStringLiteral("/Quarendel"));
    platform::IniFile ini(m_local.path() + QStringLiteral("/Quarendel/ProxySettings.ini"));
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("PROXY"), QStringLiteral("HOST"), QStringLiteral(" 127.0.0.1 ")));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("PROXY"), QStringLiteral("PORT"), server.proxyPort()));
    ASSERT_TRUE(ini.writeString(QStringLiteral("PROXY"), QStringLiteral("USER"), QStringLiteral("puser")));
    // The password is stored in its encrypttohex() form and must be turned back before it is sent,
    // since the proxy asks for "proxypass9" in clear.
    ASSERT_TRUE(ini.writeString(QStringLiteral("PROXY"), QStringLiteral("PASS"),
                                encrypttohex(QStringLiteral("proxypass9"))));
    const QString source = localfile(QStringLiteral("p.oma"), jobbytes);

    TQVLFtp ftp;
    connect(ftp, server);
    EXPECT_EQ(ftp.GetProxyINI(), ini.fileName());
    ASSERT_TRUE(ftp.uploadfile(source, QStringLiteral("viaproxy"), QStringLiteral("p.oma"), -1, false, false))
        << ftp.errmessage.toStdString();
    EXPECT_EQ(readbytes(server.path(QStringLiteral("viaproxy/p.oma"))), jobbytes);
    // Shows that the session really ran through the proxy. The proxy and the server are on the
    // same machine, so a client that ignored the settings would deliver the file just as well.
    EXPECT_TRUE(
        server.events().contains(QStringLiteral("CONNECT 127.0.0.1:") + QString::number(server.port())));
    expectinorder(texts(ftp.loglist), {QStringLiteral("Proxy Info:"), QStringLiteral("127.0.0.1"),
                                       QString::number(server.proxyPort()), QStringLiteral("puser"),
                                       QStringLiteral("Make connection"), QStringLiteral("Connected")});
    // The proxy lines are still in memory at this point. Without saving them first, the two checks
    // below would search a day log that does not hold them.
    ftp.savelog();
    expectnosecret(QStringLiteral("proxypass9"));
    expectnosecret(labpassword);
}

TEST_F(QVLFtpTest, HundredUploadsShareOneConnection)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    RecordingProgress progress;
    TQVLFtp ftp(&progress);
    connect(ftp, server);
    ASSERT_TRUE(ftp.ftpcd(QStringLiteral("bulk")));
    // jobbytes is 50 bytes long, so each upload carries 10000.
    const QByteArray bytes = jobbytes.repeated(200);
    const QString source = localfile(QStringLiteral("job.oma"), bytes);
    for (int k = 0; k < 100; ++k) {
        // Pads the number to three digits, job000.oma to job099.oma, so all hundred names differ
        // and none is refused as already present.
        const QString name = QStringLiteral("job%1.oma").arg(k, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(ftp.uploadfile(source, QString(), name, bytes.size(), false, false))
            << k << ": " << ftp.errmessage.toStdString();
        ftp.savelog();
        ASSERT_TRUE(ftp.loglist.isEmpty());
    }
    EXPECT_EQ(QDir(server.path(QStringLiteral("bulk"))).entryList(QDir::Files).size(), 100);
    EXPECT_EQ(readbytes(server.path(QStringLiteral("bulk/job099.oma"))), bytes);
    EXPECT_EQ(server.count(QStringLiteral("LOGIN")), 1) << "the connection is reused";
    EXPECT_EQ(progress.maximum(), bytes.size());
    EXPECT_EQ(progress.position(), bytes.size());
    // A hundred uploads with at least two reports each on average: the position has to be reported
    // more than once per file, not just at its end.
    EXPECT_GE(progress.steps, 200);

    // A new connection after disconnecting logs in again.
    EXPECT_TRUE(ftp.disconnect());
    EXPECT_FALSE(ftp.connected());
    connect(ftp, server);
    EXPECT_EQ(server.count(QStringLiteral("LOGIN")), 2);
}

TEST_F(QVLFtpTest, ScriptSiteNeverConnectsAndRunsItsScript)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TQVLFtp ftp;
    // The number 7 cannot be confused with the 1 that RunExternalScript() returns when it does not
    // run a script, so it proves that the script's own exit code is passed on.
    const QString script = localfile(QStringLiteral("send.sh"), "#!/bin/sh\nexit 7\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ftp.RunExternalScript(script), 1) << "not in external-script mode";

    ftp.SetHost(QStringLiteral("!SCRIPT"), QStringLiteral("lab"), labpassword, true);
    // A false result with errcode 0 is what tells this mode from a failed connection: there is
    // nothing to connect to, and that is no error.
    EXPECT_FALSE(ftp.makeconnection());
    EXPECT_EQ(ftp.errcode, 0);
    EXPECT_EQ(ftp.RunExternalScript(script), 7);
    EXPECT_EQ(ftp.RunExternalScript(script + QStringLiteral(".missing")), 1);

    // Switching to a real site connects again.
    ftp.SetHost(server.site(), QStringLiteral("lab"), labpassword, true);
    EXPECT_TRUE(ftp.makeconnection());
    EXPECT_EQ(server.count(QStringLiteral("LOGIN")), 1);
}

TEST_F(QVLFtpTest, DownloadReplacesTheTargetOnlyAfterAFullFetch)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    writebytes(server.path(QStringLiteral("in/order.txt")), "new order");
    const QString target = localfile(QStringLiteral("order.txt"), "previous");
    const QString folder = QFileInfo(target).absolutePath();
    TQVLFtp ftp;
    connect(ftp, server);
    ASSERT_TRUE(ftp.ftpcd(QStringLiteral("in")));

    // downloadfile() returns a number, not a bool: 0 for success, otherwise the error code. Here
    // 101 is the failed fetch and 104, below, the wrong size.
    EXPECT_EQ(ftp.downloadfile(QStringLiteral("missing.txt"), folder, QStringLiteral("order.txt"), -1, false),
              101);
    EXPECT_EQ(readbytes(target), "previous");
    // The file has nine bytes and three are expected. It is fetched under the local name order.$$$
    // first, so the mismatch is noticed while order.txt still holds the previous text, and the
    // temporary copy is then removed.
    EXPECT_EQ(ftp.downloadfile(QStringLiteral("order.txt"), folder, QStringLiteral("order.txt"), 3, false),
              104);
    EXPECT_EQ(readbytes(target), "previous");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/order.$$$")));

    // With the right size the target is replaced, and the last argument true removes the server's
    // copy. The two failed calls above must have left that copy in place, or this one would find
    // nothing to fetch.
    EXPECT_EQ(ftp.downloadfile(QStringLiteral("order.txt"), folder, QStringLiteral("order.txt"), 9, true), 0);
    EXPECT_EQ(readbytes(target), "new order");
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("in/order.txt"))));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/order.$$$")));
}

TEST_F(QVLFtpTest, RenameAndNoop)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    writebytes(server.path(QStringLiteral("a.oma")), "abc");
    writebytes(server.path(QStringLiteral("empty.oma")), "");
    TQVLFtp ftp;
    connect(ftp, server);
    EXPECT_TRUE(ftp.Rename(QStringLiteral("a.oma"), QStringLiteral("b.oma")));
    EXPECT_EQ(readbytes(server.path(QStringLiteral("b.oma"))), "abc");
    // The file exists but is empty, and Rename() refuses it just as it refuses a name that is not
    // there.
    EXPECT_FALSE(ftp.Rename(QStringLiteral("empty.oma"), QStringLiteral("e.oma"))) << "size 0 on the server";
    EXPECT_FALSE(ftp.Rename(QStringLiteral("none.oma"), QStringLiteral("x.oma")));
    EXPECT_TRUE(ftp.deletefile(QStringLiteral("b.oma")));
    EXPECT_FALSE(ftp.deletefile(QStringLiteral("b.oma")));
    EXPECT_TRUE(ftp.sendnoop());
    // The client still believes it is connected; the next no-op is what finds out, and reports it
    // as 160.
    server.stop();
    EXPECT_FALSE(ftp.sendnoop());
    EXPECT_EQ(ftp.errcode, 160);
}

TEST(QVLFtpFiles, IsBinaryLooksAtTheFirstThousandBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *name;
        QByteArray bytes;
        bool binary;
    };
    // The two rows around the limit differ by one byte: after 999 letters the high byte is the
    // 1000th and counts, after 1000 letters it is the 1001st and is not looked at.
    const QList<Case> cases = {
        {"text", jobbytes, false},
        {"high byte at 1000", QByteArray(999, 'a') + '\xc8', true},
        {"high byte at 1001", QByteArray(1000, 'a') + '\xc8', false},
        {"empty", QByteArray(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writebytes(path, c.bytes);
        EXPECT_EQ(TQVLFtp::IsBinary(path), c.binary);
    }
    // A file that cannot be read counts as binary, while an empty one counts as text.
    EXPECT_TRUE(TQVLFtp::IsBinary(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(QVLFtpTest, TransferTypeAndDisplayedLog)
{
    TQVLFtp ftp;
    EXPECT_TRUE(ftp.gettransfertype());
    ftp.SetTransferType(false);
    EXPECT_FALSE(ftp.gettransfertype());
    ftp.ForceBinary = true;
    // False is asked for, but ForceBinary wins. The log shows the type in force and not the one
    // asked for, so the second line reads TRUE.
    ftp.SetTransferType(false);
    EXPECT_TRUE(ftp.gettransfertype());
    EXPECT_EQ(texts(ftp.loglist),
              (QStringList{QStringLiteral("Set Binary FALSE"), QStringLiteral("Set Binary TRUE")}));

    struct Viewer : tftplogviewer {
        // Reads the file during the call and keeps its bytes, because displaylog() removes
        // ftpdisplay.log again before it returns.
        void showlogfile(const QString &filename) override { shown = readbytes(filename); }
        void showwarning(const QString &text) override { warning = text; }
        QByteArray shown;
        QString warning;
    } viewer;
    setftplogviewer(&viewer);
    ftp.displaylog();
    // The viewer is a local object. It has to be taken back before the test ends, or later calls
    // would reach an object that is gone.
    setftplogviewer(nullptr);
    EXPECT_TRUE(viewer.shown.contains("Set Binary TRUE"));
    EXPECT_TRUE(viewer.warning.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_local.path() + QStringLiteral("/Quarendel/ftpdisplay.log")));
    EXPECT_EQ(ftp.loglist.size(), 2) << "the pending log stays pending";
}

} // namespace

namespace
{

// A steady clock that moves ten seconds each time it is read, so a transfer's deadline passes after
// a few dozen looks whatever the machine's speed; the server's pauses keep the upload creeping.
class creepingclock : public platform::FakeClock
{
public:
    qint64 msecsSinceStart() const override { return m_ms += 10000; }

private:
    mutable qint64 m_ms = 0;
};

} // namespace

// An upload the server takes a piece at a time ends with a failure at the transfer's deadline, says
// so, and leaves nothing under the final name.
TEST_F(QVLFtpTest, CreepingUploadEndsAtItsDeadline)
{
    FtpServer server(
        {{QStringLiteral("slow"), labpassword, QStringLiteral("elradfmw"), QString(), -1, -1, 0.05}});
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    // Large enough not to disappear into the socket buffers at once. The upload has to be still
    // running when the deadline comes.
    const QByteArray bytes(16 * 1024 * 1024, 'x');
    const QString source = localfile(QStringLiteral("big.oma"), bytes);
    TQVLFtp ftp;
    connect(ftp, server, QStringLiteral("slow"));
    // Installed after the login, so the jumps in time fall on the upload and not on the
    // connection. The clock is declared before its override, which therefore ends first.
    creepingclock clock;
    const platform::ClockOverride useclock(clock);
    const qint64 started = clock.msecsSinceStart();
    EXPECT_FALSE(ftp.uploadfile(source, QString(), QStringLiteral("big.oma"), bytes.size(), false, false));
    EXPECT_TRUE(ftp.errmessage.contains(QStringLiteral("not finished within 300 s")))
        << ftp.errmessage.toStdString();
    // Each look costs ten seconds on this clock, this one included, so the bound leaves room for a
    // clean-up after the deadline but not for a client that keeps on waiting.
    EXPECT_LT(clock.msecsSinceStart() - started, 3 * transferdeadline);
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("big.oma"))));
    EXPECT_TRUE(QFileInfo::exists(source));
}

// A client handed in takes the place of the object's own: the old one's connection is closed and the
// old client freed (the leak check sees one that is not), and the next connection runs on the new one.
TEST_F(QVLFtpTest, GivenClientTakesThePlaceOfTheOldOne)
{
    FtpServer server(users());
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    TQVLFtp ftp;
    // The return value tells whether an older client was replaced. The new object has made none so
    // far, so the answer is false, yet the handed-in client is taken over and used by the next
    // connection.
    EXPECT_FALSE(ftp.setidftp(curl_easy_init())) << "no client was made yet";
    connect(ftp, server);
    EXPECT_EQ(server.count(QStringLiteral("LOGIN")), 1);

    // The handle passes to the object, which must free the one it held; the test frees neither.
    // The session belonged to the old handle, so connected() turns false without a call to
    // disconnect().
    EXPECT_TRUE(ftp.setidftp(curl_easy_init()));
    EXPECT_FALSE(ftp.connected());
    connect(ftp, server);
    EXPECT_EQ(server.count(QStringLiteral("LOGIN")), 2) << "the new client logs in afresh";
    const QString source = localfile(QStringLiteral("1234.oma"), jobbytes);
    ASSERT_TRUE(ftp.uploadfile(source, QString(), QStringLiteral("1234.oma"), jobbytes.size(), false, false))
        << ftp.errmessage.toStdString();
    EXPECT_EQ(readbytes(server.path(QStringLiteral("1234.oma"))), jobbytes);

    // No client: the next request makes one of its own.
    EXPECT_TRUE(ftp.setidftp(nullptr));
    connect(ftp, server);
    EXPECT_EQ(server.count(QStringLiteral("LOGIN")), 3);
}
