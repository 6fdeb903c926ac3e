/*
 * Runs a throwaway MariaDB server and gives its callers a root connection to it. start() builds
 * the data directory with the installer, launches the daemon with the same folder options, polls
 * its log and then creates the test account through admin(). A step that fails leaves its reason
 * in error and returns with ok still false, so callers check ok before they use socket. stop()
 * ends the process before it deletes the folder, because the daemon keeps its data, socket and log
 * there.
 */
#pragma once
// A private MariaDB server in a temporary folder: mariadb-install-db, then mariadbd on a socket there
// (no network, no system service; as root it runs with --user=root). Used by the tests and the
// benchmarks; it has no test framework of its own.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>
#include <unistd.h>

#include <memory>

namespace testdb
{

// The account the library connects with; the password holds a blank and a quote on purpose.
inline const QString username = QStringLiteral("orbilex");
inline const QString password = QStringLiteral("se cret'pw\"1");

class tserver
{
public:
    // Set as the last act of start(), after the account and its rights exist.
    bool ok = false;
    QString error;
    QString socket;
    QString folder;

    void start()
    {
        QString base = QDir::tempPath();
        // A Unix socket path has room for only about a hundred bytes. The folder name adds 23
        // characters and "/sock" 5, so a base of 60 gives 88, while a longer one is replaced by
        // /tmp.
        if (base.size() > 60) {
            base = QStringLiteral("/tmp");
        }
        m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/orbilex-mariadb-XXXXXX"));
        if (!m_dir->isValid()) {
            error = QStringLiteral("no temporary folder");
            return;
        }
        folder = m_dir->path();
        socket = folder + QStringLiteral("/sock");
        const QStringList paths = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                   QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin")};
        const QString installer = QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db"), paths);
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("mariadbd"), paths);
        if (installer.isEmpty() || daemon.isEmpty()) {
            error = QStringLiteral("mariadb-install-db or mariadbd not found");
            return;
        }
        const bool root = ::geteuid() == 0;
        // Temporary files stay in the server's own folder too: two servers bootstrapping side by side
        // in one shared /tmp trip over each other's files.
        QDir().mkpath(folder + QStringLiteral("/tmp"));
        // MariaDB programs accept --no-defaults only as the first argument, so the shared list
        // begins with it and further options are appended.
        QStringList common = {QStringLiteral("--no-defaults"),
                              QStringLiteral("--datadir=") + folder + "/data",
                              QStringLiteral("--tmpdir=") + folder + QStringLiteral("/tmp")};
        // mariadbd refuses to run as root unless that user is named explicitly.
        if (root) {
            common << QStringLiteral("--user=root");
        }
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(installer, QStringList(common)
                                     << QStringLiteral("--auth-root-authentication-method=normal")
                                     << QStringLiteral("--skip-test-db"));
        // A missed two-minute limit and a non-zero exit code both end here; the merged channels
        // put the installer's error output into the message.
        if (!install.waitForFinished(120000) || install.exitCode() != 0) {
            error = QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(install.readAll());
            return;
        }
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        // Without networking the socket is the one way in, so several servers can run at once
        // without competing for a port.
        m_process->start(daemon, QStringList(common)
                                     << QStringLiteral("--socket=") + socket
                                     << QStringLiteral("--pid-file=") + folder + "/mariadbd.pid"
                                     << QStringLiteral("--skip-networking")
                                     << QStringLiteral("--skip-log-bin")
                                     << QStringLiteral("--innodb-buffer-pool-size=64M")
                                     << QStringLiteral("--innodb-flush-log-at-trx-commit=2")
                                     << QStringLiteral("--local-infile=1")
                                     << QStringLiteral("--log-error=") + folder + "/error.log");
        if (!m_process->waitForStarted(30000)) {
            error = QStringLiteral("mariadbd did not start");
            return;
        }
        // The server says it is ready in its error log.
        QFile log(folder + QStringLiteral("/error.log"));
        // waitForFinished() is both the pause between looks and the check for an early exit. 600
        // rounds of 100 ms give about a minute; if the ready line has not appeared by then, the
        // loop just ends and the connection attempt in admin() decides.
        for (int i = 0; i < 600; ++i) {
            if (m_process->waitForFinished(100)) {
                error = QStringLiteral("mariadbd stopped: ") + QString::fromLocal8Bit(m_process->readAll());
                return;
            }
            if (log.open(QIODevice::ReadOnly)) {
                const bool ready = log.readAll().contains("ready for connections");
                log.close();
                if (ready) {
                    break;
                }
            }
        }
        // Quotes and backslashes are doubled for the SQL literal, on a copy since password is
        // const. Both values go into one arg() call, so a percent sign and digit inside the first
        // could not be taken for a placeholder.
        if (!admin(QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'localhost' IDENTIFIED BY '%2'")
                       .arg(username, QString(password).replace("'", "''").replace("\\", "\\\\"))) ||
            !admin(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO '%1'@'localhost'").arg(username))) {
            return;
        }
        ok = true;
    }

    void stop()
    {
        // After a start() that failed early there is no process, and the rest of the clean-up
        // still runs.
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(60000)) {
                m_process->kill();
                m_process->waitForFinished(10000);
            }
        }
        // The connection is registered under a global name and would otherwise outlive this
        // server, still tied to its socket. Queries obtained through admin() should be gone by
        // now, or Qt warns that the connection is in use.
        QSqlDatabase::removeDatabase(QStringLiteral("testdb_admin"));
        m_process.reset();
        m_dir.reset();
    }

    // A statement run as the server's root user on a connection of its own.
    bool admin(const QString &sql, QSqlQuery *result = nullptr)
    {
        // The first call registers the connection and later ones find it by name. The false keeps
        // Qt from opening it before the user and socket are set below.
        QSqlDatabase db =
            QSqlDatabase::contains(QStringLiteral("testdb_admin"))
                ? QSqlDatabase::database(QStringLiteral("testdb_admin"), false)
                : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("testdb_admin"));
        if (!db.isOpen()) {
            db.setUserName(QStringLiteral("root"));
            db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socket);
            if (!db.open()) {
                error = db.lastError().text();
                return false;
            }
        }
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            error = q.lastError().text();
            return false;
        }
        // The caller's query is replaced only on success, so after a failure it still holds what
        // it had.
        if (result) {
            *result = std::move(q);
        }
        return true;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so it is destroyed first and the daemon is gone before its folder is
    // removed.
    std::unique_ptr<QProcess> m_process;
};

} // namespace testdb
