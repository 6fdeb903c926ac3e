/*
 * Runs a mail server as a child process for the life of one object and reads back from disk what
 * it accepted. For TLS a certificate object is made first and handed over by pointer in the
 * options. The server's constructor turns the options into script arguments, starts the process
 * and takes the port from its output. A test then checks started(), connects to server() and reads
 * messages(). Log and mail lie in a temporary folder that goes with the object, so read them
 * before it leaves scope.
 */
#pragma once
// A real SMTP server for tests: tests/foundation/smtpserver.py (Debian's aiosmtpd) on a free loopback
// port, writing every accepted message into a temporary folder; optionally with STARTTLS or implicit
// TLS over a certificate made at test time, a log-in, or refusing every message.

#include "common/serverprocess.h"
#include "common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport
{

// A self-signed certificate for 127.0.0.1 and localhost, made with openssl in its own folder.
class TestCertificate
{
public:
    // Blocks until openssl ends. key() and certificate() can be used here because m_dir is built
    // before the body runs.
    TestCertificate()
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                       QStringLiteral("-keyout"), key(), QStringLiteral("-out"), certificate()});
        // A program that cannot start, runs past 60 seconds or exits with another code leaves ok()
        // false; error() then holds whatever it printed.
        m_ok = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
        if (!m_ok)
            m_error = QString::fromUtf8(openssl.readAll());
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString certificate() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return m_dir.filePath(QStringLiteral("key.pem")); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};

struct SmtpServerOptions {
    enum Tls { none, starttls, implicit } tls = none;
    // Not owned. The server's constructor takes only the two file paths from it, and the files are
    // deleted with the certificate object.
    const TestCertificate *certificate = nullptr;
    QString auth; // "user:password"
    bool refuse = false;
};

class SmtpServer
{
public:
    explicit SmtpServer(const SmtpServerOptions &options = {})
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("mail"));
        QStringList args{script(), QStringLiteral("--folder"), m_dir.filePath(QStringLiteral("mail"))};
        // Both a mode and a certificate are needed: with a null certificate the mode is dropped
        // and no TLS argument is passed.
        if (options.tls != SmtpServerOptions::none && options.certificate)
            args << (options.tls == SmtpServerOptions::starttls ? QStringLiteral("--starttls")
                                                                : QStringLiteral("--tls"))
                 << options.certificate->certificate() << options.certificate->key();
        if (!options.auth.isEmpty())
            args << QStringLiteral("--auth") << options.auth;
        if (options.refuse)
            args << QStringLiteral("--refuse");
        const QList<QByteArray> lines =
            startserverprocess(m_process, args, m_dir.filePath(QStringLiteral("server.log")), m_error);
        // "SMTP 40123" gives port 40123. Without such a line m_port stays 0, which started()
        // reports as false.
        for (const QByteArray &line : lines) {
            if (line.startsWith("SMTP "))
                m_port = line.mid(5).toInt();
        }
    }
    ~SmtpServer() { stop(); }
    SmtpServer(const SmtpServer &) = delete;
    SmtpServer &operator=(const SmtpServer &) = delete;

    bool started() const { return m_port > 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    QString server() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }

    // The accepted messages in order of arrival, each as written by the server.
    QList<QByteArray> messages() const
    {
        QList<QByteArray> result;
        // Files are numbered from 1 without gaps; the first one that cannot be opened ends the
        // list.
        for (int n = 1;; ++n) {
            QFile file(m_dir.filePath(QStringLiteral("mail/%1.eml").arg(n)));
            if (!file.open(QIODevice::ReadOnly))
                return result;
            result << file.readAll();
        }
    }
    QString serverLog() const { return readtextfile(m_dir.filePath(QStringLiteral("server.log"))); }
    void stop() { stopserverprocess(m_process); }

private:
    static QString script()
    {
        return QDir::cleanPath(testsupport::dataPath(QStringLiteral("../foundation/smtpserver.py")));
    }
    // Declared before m_process, so the folder is removed after the process object is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

} // namespace testsupport
