#pragma once
// A real FTP server for tests: tests/labconnect/ftpserver.py (Debian's pyftpdlib) on a free loopback
// port, serving a temporary folder to the given users; optionally a web proxy that tunnels to it.
// Header-only so that any test program can use it (#include "labconnect/ftpserver.h").
//
//   testsupport::FtpServer server({{"lab", "secret"}});
//   ASSERT_TRUE(server.started()) << server.error();
//   ftp.SetHost("127.0.0.1:" + QString::number(server.port()), "lab", "secret", true);

#include "common/serverprocess.h"
#include "common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport
{

struct FtpUser {
    FtpUser(const QString &aname, const QString &apassword,
            const QString &aperms = QStringLiteral("elradfmw"), const QString &ahome = QString(),
            qint64 aquota = -1, qint64 acut = -1, double atrickle = -1, const QString &ahide = QString(),
            qint64 alistflood = -1, bool anoconnect = false)
        : name(aname), password(apassword), perms(aperms), home(ahome), quota(aquota), cut(acut),
          trickle(atrickle), hide(ahide), listflood(alistflood), noconnect(anoconnect)
    {
    }
    QString name;
    QString password;
    QString perms;  // "elradfmw" full, "elr" read only
    QString home;   // folder below the root; the root itself when empty
    qint64 quota;   // bytes one upload may write before the disk is "full"; -1 no limit
    qint64 cut;     // bytes one upload keeps before the rest is dropped silently; -1 all
    double trickle; // seconds the server pauses after each piece of an upload it writes; -1 none
    QString hide;     // a name pattern ("*.$$$") the server's listings leave out; empty: none
    qint64 listflood; // bytes of made-up entries each listing sends after the real ones; -1 none
    bool noconnect;   // the server takes an active data connection's address and never connects
};

struct FtpServerOptions {
    bool mlsd = true;   // false: the server answers MLSD as unknown, so clients must use LIST
    bool proxy = false; // also start a web proxy that only tunnels (CONNECT)
    QString proxyauth;  // "user:password" the proxy asks for; empty: no authentication
};

class FtpServer
{
public:
    explicit FtpServer(const QList<FtpUser> &users, const FtpServerOptions &options = {})
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("root"));
        QStringList args{script(), QStringLiteral("--root"), root(), QStringLiteral("--events"),
                         eventsFile()};
        for (const FtpUser &user : users) {
            args << QStringLiteral("--user")
                 << QStringList{user.name,
                                user.password,
                                user.perms,
                                user.home,
                                user.quota >= 0 ? QString::number(user.quota) : QString(),
                                user.cut >= 0 ? QString::number(user.cut) : QString(),
                                user.trickle >= 0 ? QString::number(user.trickle) : QString(),
                                user.hide,
                                user.listflood >= 0 ? QString::number(user.listflood) : QString(),
                                user.noconnect ? QStringLiteral("1") : QString()}
                        .join(QLatin1Char(':'));
        }
        if (!options.mlsd)
            args << QStringLiteral("--no-mlsd");
        if (options.proxy)
            args << QStringLiteral("--proxy");
        if (!options.proxyauth.isEmpty())
            args << QStringLiteral("--proxy-auth") << options.proxyauth;

        const QList<QByteArray> lines =
            startserverprocess(m_process, args, m_dir.filePath(QStringLiteral("server.log")), m_error);
        for (const QByteArray &line : lines) {
            if (line.startsWith("FTP "))
                m_port = line.mid(4).toInt();
            else if (line.startsWith("PROXY "))
                m_proxyport = line.mid(6).toInt();
        }
    }

    ~FtpServer() { stop(); }
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    bool started() const { return m_port > 0 && m_process.state() == QProcess::Running; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    int proxyPort() const { return m_proxyport; }
    // "127.0.0.1:<port>", the site as the program's settings give it.
    QString site() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }

    // The served folder on disk and a path inside it.
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }

    // The lines the server recorded ("LOGIN <user>", "CONNECT <host:port>").
    QStringList events() const
    {
        QFile file(eventsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : events()) {
            if (line.startsWith(prefix))
                ++n;
        }
        return n;
    }

    QString serverLog() const { return readtextfile(m_dir.filePath(QStringLiteral("server.log"))); }

    // Ends the server (its own process only); the port then refuses connections.
    void stop() { stopserverprocess(m_process); }

private:
    static QString script()
    {
        return QDir::cleanPath(testsupport::dataPath(QStringLiteral("../labconnect/ftpserver.py")));
    }
    QString eventsFile() const { return m_dir.filePath(QStringLiteral("events.log")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
    int m_proxyport = 0;
};

} // namespace testsupport
