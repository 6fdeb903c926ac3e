#pragma once
// HTTPS for the tests' own HTTP server: tests/foundation/tlsfront.py takes TLS connections on a free
// loopback port with a certificate made at test time and passes each one to the plain server, which
// answers as it always does (its handler and its record of requests serve both).

#include "common/serverprocess.h"
#include "common/testsupport.h"
#include "smtpserver.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport
{

class TlsFront
{
public:
    TlsFront(const TestCertificate &certificate, quint16 backendport)
    {
        const QString script =
            QDir::cleanPath(testsupport::dataPath(QStringLiteral("../foundation/tlsfront.py")));
        const QList<QByteArray> lines = startserverprocess(
            m_process, {script, certificate.certificate(), certificate.key(), QString::number(backendport)},
            m_dir.filePath(QStringLiteral("tlsfront.log")), m_error);
        for (const QByteArray &line : lines) {
            if (line.startsWith("HTTPS "))
                m_port = line.mid(6).toInt();
        }
    }
    ~TlsFront() { stopserverprocess(m_process); }
    TlsFront(const TlsFront &) = delete;
    TlsFront &operator=(const TlsFront &) = delete;

    bool started() const { return m_port > 0; }
    QString error() const { return m_error; }
    // "https://127.0.0.1:<port>" followed by the path.
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

} // namespace testsupport
