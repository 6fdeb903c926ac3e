#include "app/services/sendlogs.h"

#include "app/labsenders.h"

#include "common/smalldisk.h"
#include "common/testsupport.h"
#include "labconnect/ftpserver.h"
#include "labconnect/qvlftp.h"
#include "platform/qtprint.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace
{

tlabsenders::tftpsite logsite(const QString &site, const QString &user, const QString &password,
                              const QString &account = QStringLiteral("ACC1"))
{
    tlabsenders::tftpsite s;
    s.site = site;
    s.user = user;
    s.password = password;
    s.account = account;
    return s;
}

// The logs sent as Send Log sends them, to the site of the laboratory given.
QStringList sendlogs(TQVLFtp &ftp, const tlabsenders::tftpsite &site, const QString &hosttracefolder,
                     const QString &uploadlogfile, const QStringList &sessionlines,
                     const QString &seriallogfile)
{
    return sendlogsbyftp(ftp, site, hosttracefolder, uploadlogfile, sessionlines, seriallogfile);
}

// A progress bar whose first moves run what the events of a transfer would let the user start.
class startsmeanwhile : public tqvlprogress
{
public:
    std::function<void()> meanwhile;
    void setmaximum(qint64 maximum) override { m_maximum = maximum; }
    qint64 maximum() const override { return m_maximum; }
    void setposition(qint64 position) override
    {
        m_position = position;
        if (meanwhile)
            std::exchange(meanwhile, {})();
    }
    qint64 position() const override { return m_position; }

private:
    qint64 m_maximum = 0;
    qint64 m_position = 0;
};

QByteArray readbytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class SendLogs : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foldersvalid());
        ASSERT_TRUE(m_server.started()) << m_server.error().toStdString();
        QDir().mkpath(m_server.path(QStringLiteral("traces/ACC1")));
        m_uploadlog = m_logs.filePath(QStringLiteral("Quarendeltracerftp.log"));
        QFile f(m_uploadlog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("01/03/2024 10:00 Uploaded 1001.oma\r\n");
    }

    testsupport::FtpServer m_server{{{QStringLiteral("lab"), QStringLiteral("secret")}}};
    QTemporaryDir m_logs;
    QString m_uploadlog;
};

TEST_F(SendLogs, BothLogsArriveInTheAccountFolderAndReplaceEarlierOnes)
{
    const QString serial = m_logs.filePath(QStringLiteral("Quarendelserial.log"));
    for (const QString &last : {QStringLiteral("RX 06"), QStringLiteral("RX 15")}) {
        SCOPED_TRACE(last.toStdString());
        TQVLFtp ftp;
        const QStringList result =
            sendlogs(ftp, logsite(m_server.site(), QStringLiteral("lab"), QStringLiteral("secret")),
                     QStringLiteral("traces"), m_uploadlog,
                     {QStringLiteral("Flow None"), QStringLiteral("TX 1B"), last}, serial);
        EXPECT_EQ(result, (QStringList{"Uploaded.", "Uploaded Quarendelserial.log"}));
        EXPECT_EQ(readbytes(m_server.path(QStringLiteral("traces/ACC1/Quarendeltracerftp.log"))),
                  readbytes(m_uploadlog));
        EXPECT_EQ(readbytes(m_server.path(QStringLiteral("traces/ACC1/Quarendelserial.log"))),
                  "Flow None\r\nTX 1B\r\n" + last.toLatin1() + "\r\n");
        EXPECT_FALSE(ftp.connected());
    }
}

TEST_F(SendLogs, FailuresBecomeResultLines)
{
    TQVLFtp refused;
    const QStringList noconnect =
        sendlogs(refused, logsite(m_server.site(), QStringLiteral("lab"), QStringLiteral("wrong")),
                 QStringLiteral("traces"), m_uploadlog, {QStringLiteral("x")},
                 m_logs.filePath(QStringLiteral("s.log")));
    ASSERT_EQ(noconnect.size(), 1);
    EXPECT_TRUE(noconnect[0].startsWith(QStringLiteral("Connection error:"))) << noconnect[0].toStdString();

    // A missing upload log and no session lines: one upload error, no serial line.
    TQVLFtp ftp;
    const QStringList missing =
        sendlogs(ftp, logsite(m_server.site(), QStringLiteral("lab"), QStringLiteral("secret")),
                 QStringLiteral("traces"), m_logs.filePath(QStringLiteral("none.log")), {},
                 m_logs.filePath(QStringLiteral("s.log")));
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].startsWith(QStringLiteral("Upload error:")));
}

// A server whose disk fills, or that keeps only a part of what it is sent, takes no log: each failure
// is a result line, and the laboratory keeps the logs it was sent before, whole, with nothing beside them.
TEST_F(SendLogs, ALogThatDoesNotArriveWholeLeavesTheEarlierOneAsItWas)
{
    testsupport::FtpServer server{{testsupport::FtpUser(QStringLiteral("full"), QStringLiteral("pw"),
                                                        QStringLiteral("elradfmw"), QStringLiteral("full"), 20),
                                   testsupport::FtpUser(QStringLiteral("cut"), QStringLiteral("pw"),
                                                        QStringLiteral("elradfmw"), QStringLiteral("cut"), -1, 20)}};
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    for (const QString &user : {QStringLiteral("full"), QStringLiteral("cut")}) {
        SCOPED_TRACE(user.toStdString());
        const QString folder = server.path(user + QStringLiteral("/traces/ACC1/"));
        QDir().mkpath(folder);
        for (const char *name : {"Quarendeltracerftp.log", "Quarendelserial.log"}) {
            QFile f(folder + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("sent before\r\n");
        }
        TQVLFtp ftp;
        const QStringList result =
            sendlogs(ftp, logsite(server.site(), user, QStringLiteral("pw")), QStringLiteral("traces"),
                     m_uploadlog, {QStringLiteral("Flow None"), QStringLiteral("TX 1B RX 06")},
                     m_logs.filePath(QStringLiteral("Quarendelserial.log")));
        ASSERT_EQ(result.size(), 2) << result.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(result[0].startsWith(QStringLiteral("Upload error:"))) << result[0].toStdString();
        EXPECT_TRUE(result[1].startsWith(QStringLiteral("Upload Serial log error:"))) << result[1].toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{QStringLiteral("Quarendelserial.log"), QStringLiteral("Quarendeltracerftp.log")}));
        for (const char *name : {"Quarendeltracerftp.log", "Quarendelserial.log"})
            EXPECT_EQ(readbytes(folder + QLatin1String(name)), "sent before\r\n") << name;
    }
}

// A session log the local disk takes only part of is not sent as the log: the laboratory keeps the
// one it was sent before, and the result says why this one did not go.
TEST_F(SendLogs, ASessionLogTheDiskCutShortIsNotSent)
{
    const QString folder = m_server.path(QStringLiteral("traces/ACC1/"));
    {
        QFile f(folder + QStringLiteral("Quarendelserial.log"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sent before\r\n");
    }
    const QString small = m_logs.filePath(QStringLiteral("small"));
    testsupport::smalldisk disk(small, 128);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.error().toStdString();
    QStringList session;
    for (qsizetype size = 0; size < 400000; size += session.last().size() + 2)
        session << QStringLiteral("RX %1: 06 15 1B 2E 30 31 32 33 34 35 36 37 38 39 40 41 42 43").arg(size);
    TQVLFtp ftp;
    const QStringList result = sendlogs(
        ftp, logsite(m_server.site(), QStringLiteral("lab"), QStringLiteral("secret")),
        QStringLiteral("traces"), m_uploadlog, session, small + QStringLiteral("/Quarendelserial.log"));
    ASSERT_EQ(result.size(), 2) << result.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result[0], QStringLiteral("Uploaded."));
    EXPECT_EQ(result[1],
              QStringLiteral("Upload Serial log error:the disk took only part of Quarendelserial.log"));
    EXPECT_EQ(sendlogfailures(result), QStringList{result[1]});
    EXPECT_EQ(readbytes(folder + QStringLiteral("Quarendelserial.log")), "sent before\r\n");
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "a part of the log was left";
}

// What Send Log says is judged by what was sent: a log that did not go is a failure with its reason; a
// disconnection that fails once both logs went (the client's last word) is none. The logs are sent to
// the server for real; the disconnection's line is the one the sending adds when the client refuses to
// disconnect.
TEST_F(SendLogs, OnlyALogThatDidNotGoIsAFailure)
{
    const QString disconnection = QStringLiteral("Disconnection error:The FTP client is busy");
    const QString serial = m_logs.filePath(QStringLiteral("Quarendelserial.log"));
    const struct {
        const char *name;
        const char *password;
        bool uploadlog; // the upload log is there to send
        int failures;   // lines of the result that say a log did not go
    } rows[] = {
        {"both logs went", "secret", true, 0},
        {"the upload log missing", "secret", false, 1},
        {"no connection", "wrong", true, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TQVLFtp ftp;
        const QStringList sent =
            sendlogs(ftp, logsite(m_server.site(), QStringLiteral("lab"), QString::fromLatin1(row.password)),
                     QStringLiteral("traces"),
                     row.uploadlog ? m_uploadlog : m_logs.filePath(QStringLiteral("none.log")),
                     {QStringLiteral("TX 1B")}, serial);
        QStringList notsent;
        for (const QString &line : sent) {
            if (!line.startsWith(QLatin1String("Uploaded")))
                notsent << line;
        }
        ASSERT_EQ(notsent.size(), row.failures) << sent.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(sendlogfailures(sent), notsent);
        EXPECT_EQ(sendlogfailures(sent + QStringList{disconnection}), notsent);
    }
}

// The logs hold the link for their whole send, as an upload run holds it: an upload started from the
// events their transfer lets through is refused, and a laboratory picked meanwhile does not turn the
// link to its site; both logs arrive where they were sent, nothing at the other site, and the link is
// free again once the logs went.
TEST_F(SendLogs, AnUploadStartedWhileTheLogsGoIsRefusedAndTheLogsKeepToTheirSite)
{
    testsupport::FtpServer other{{testsupport::FtpUser(QStringLiteral("other"), QStringLiteral("pw"))}};
    ASSERT_TRUE(other.started()) << other.error().toStdString();
    QDir().mkpath(other.path(QStringLiteral("traces/ACC1")));
    const QString serial = m_logs.filePath(QStringLiteral("Quarendelserial.log"));
    startsmeanwhile progress;
    TQVLFtp ftp(&progress);
    ftp.savelogallowed = false;
    bool uploadbegun = true;
    bool hostchanged = true;
    progress.meanwhile = [&] {
        uploadbegun = ftp.beginrun(other.site(), QStringLiteral("other"), QStringLiteral("pw"), true);
        hostchanged = ftp.SetHost(other.site(), QStringLiteral("other"), QStringLiteral("pw"), true);
    };
    const QStringList result =
        sendlogs(ftp, logsite(m_server.site(), QStringLiteral("lab"), QStringLiteral("secret")),
                 QStringLiteral("traces"), m_uploadlog, {QStringLiteral("TX 1B")}, serial);
    EXPECT_FALSE(progress.meanwhile) << "no transfer let events through";
    EXPECT_FALSE(uploadbegun);
    EXPECT_FALSE(hostchanged);
    EXPECT_EQ(result, (QStringList{"Uploaded.", "Uploaded Quarendelserial.log"}));
    EXPECT_EQ(readbytes(m_server.path(QStringLiteral("traces/ACC1/Quarendeltracerftp.log"))),
              readbytes(m_uploadlog));
    EXPECT_EQ(readbytes(m_server.path(QStringLiteral("traces/ACC1/Quarendelserial.log"))), "TX 1B\r\n");
    EXPECT_TRUE(QDir(other.path(QStringLiteral("traces/ACC1"))).isEmpty());
    EXPECT_FALSE(ftp.inrun());

    // While an upload holds the link, the logs wait for it and say so.
    ASSERT_TRUE(ftp.beginrun(other.site(), QStringLiteral("other"), QStringLiteral("pw"), true));
    const QStringList waited =
        sendlogs(ftp, logsite(m_server.site(), QStringLiteral("lab"), QStringLiteral("secret")),
                 QStringLiteral("traces"), m_uploadlog, {}, serial);
    ASSERT_EQ(waited.size(), 1);
    EXPECT_TRUE(waited[0].contains(QLatin1String("still running"))) << waited[0].toStdString();
    EXPECT_TRUE(ftp.inrun());
    ftp.endrun();
}

} // namespace
