#pragma once
// A private MariaDB server for the tests of one test program: mariadb-install-db into a temporary
// folder, then mariadbd on a socket in that folder (no network, no system service). It starts on first
// use and stops when the program's tests end. Each test takes a database of its own.

#include "foundation/folders.h"
#include "labdata/jar/dbconnection.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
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
    bool ok = false;
    QString error;
    QString socket;
    QString folder;

    void start()
    {
        QString base = QDir::tempPath();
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
        QStringList common = {QStringLiteral("--no-defaults"),
                              QStringLiteral("--datadir=") + folder + "/data"};
        if (root) {
            common << QStringLiteral("--user=root");
        }
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(installer, QStringList(common)
                                     << QStringLiteral("--auth-root-authentication-method=normal")
                                     << QStringLiteral("--skip-test-db"));
        if (!install.waitForFinished(120000) || install.exitCode() != 0) {
            error = QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(install.readAll());
            return;
        }
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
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
        if (!admin(QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'localhost' IDENTIFIED BY '%2'")
                       .arg(username, QString(password).replace("'", "''").replace("\\", "\\\\"))) ||
            !admin(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO '%1'@'localhost'").arg(username))) {
            return;
        }
        ok = true;
    }

    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(60000)) {
                m_process->kill();
                m_process->waitForFinished(10000);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("testdb_admin"));
        m_process.reset();
        m_dir.reset();
    }

    // A statement run as the server's root user on a connection of its own.
    bool admin(const QString &sql, QSqlQuery *result = nullptr)
    {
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
        if (result) {
            *result = std::move(q);
        }
        return true;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
};

inline tserver &server()
{
    static tserver instance;
    static bool started = false;
    if (!started) {
        started = true;
        instance.start();
    }
    return instance;
}

// Every folder the program uses (home, XDG, documents, program files) lies in one temporary folder of
// this test program.
class tenvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        const QString home = m_home->path();
        qputenv("HOME", home.toLocal8Bit());
        for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = home + QLatin1Char('/') + QString::fromLatin1(v).toLower();
            QDir().mkpath(folder);
            qputenv(v, folder.toLocal8Bit());
        }
        const QString runtime = home + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        using platform::SpecialFolder;
        for (auto [kind, name] : {std::pair{SpecialFolder::Documents, "docs"},
                                  {SpecialFolder::PublicDocuments, "public"},
                                  {SpecialFolder::AppDataRoaming, "roaming"},
                                  {SpecialFolder::AppDataLocal, "local"},
                                  {SpecialFolder::Temp, "tmp"},
                                  {SpecialFolder::ProgramFolder, "prog"},
                                  {SpecialFolder::Home, "home"}}) {
            QDir().mkpath(home + QLatin1Char('/') + QLatin1String(name));
            platform::setFolderOverride(kind, home + QLatin1Char('/') + QLatin1String(name));
        }
        QDir().mkpath(home + QStringLiteral("/prog/files"));
        resetfilesfolder();
    }
    void TearDown() override
    {
        server().stop();
        platform::clearFolderOverrides();
        resetfilesfolder();
        m_home.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

inline const bool environmentregistered = (::testing::AddGlobalTestEnvironment(new tenvironment), true);

// A fresh database for one test, named from the test and the process so programs running side by side
// never meet.
inline QString freshdatabase()
{
    static int counter = 0;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QStringLiteral("t%1_%2_%3")
                       .arg(::getpid())
                       .arg(++counter)
                       .arg(info ? QString::fromLatin1(info->name()).left(30) : QStringLiteral("x"));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    server().admin(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    server().admin(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET latin1").arg(name));
    return name;
}

// Kills the server-side connection with this id from the admin session (a lost connection for real).
inline bool killconnection(qint64 id)
{
    return server().admin(QStringLiteral("KILL %1").arg(id));
}

inline void configure(tdbconnection &c, const QString &database)
{
    c.databasename = database;
    c.username = username;
    c.password = password;
    c.socketpath = server().socket;
}

} // namespace testdb

// Fails the test with the reason when the server could not be started (CI installs it, so it must start).
#define REQUIRE_MARIADB()                                                                                    \
    do {                                                                                                     \
        if (!testdb::server().ok) {                                                                          \
            FAIL() << "MariaDB test server: " << testdb::server().error.toStdString();                       \
        }                                                                                                    \
    } while (0)
