#include "app/services/sendlogs.h"

#include "common/testsupport.h"
#include "labconnect/ftpserver.h"
#include "labconnect/qvlftp.h"
#include "platform/qtprint.h"
#include "windowfixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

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
        ftp.SetHost(m_server.site(), QStringLiteral("lab"), QStringLiteral("secret"), true);
        const QStringList result =
            sendlogsbyftp(ftp, QStringLiteral("traces"), QStringLiteral("ACC1"), m_uploadlog,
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
    refused.SetHost(m_server.site(), QStringLiteral("lab"), QStringLiteral("wrong"), true);
    const QStringList noconnect =
        sendlogsbyftp(refused, QStringLiteral("traces"), QStringLiteral("ACC1"), m_uploadlog,
                      {QStringLiteral("x")}, m_logs.filePath(QStringLiteral("s.log")));
    ASSERT_EQ(noconnect.size(), 1);
    EXPECT_TRUE(noconnect[0].startsWith(QStringLiteral("Connection error:"))) << noconnect[0].toStdString();

    // A missing upload log and no session lines: one upload error, no serial line.
    TQVLFtp ftp;
    ftp.SetHost(m_server.site(), QStringLiteral("lab"), QStringLiteral("secret"), true);
    const QStringList missing = sendlogsbyftp(ftp, QStringLiteral("traces"), QStringLiteral("ACC1"),
                                              m_logs.filePath(QStringLiteral("none.log")), {},
                                              m_logs.filePath(QStringLiteral("s.log")));
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].startsWith(QStringLiteral("Upload error:")));
}

} // namespace
