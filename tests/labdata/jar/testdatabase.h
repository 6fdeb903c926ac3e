#pragma once
// The private MariaDB server of one test program: it starts on first use and stops when the program's
// tests end. Each test takes a database of its own.

#include "foundation/folders.h"
#include "labdata/jar/dbconnection.h"
#include "labdata/jar/mariadbserver.h"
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

// A connection, not yet open, to an empty database: SQLite in memory, or a fresh database on the test
// server through the given stack (the caller checks the server is up first).
inline std::unique_ptr<tdbconnection> newconnection(bool sqlite, tdbstack stack)
{
    if (sqlite) {
        auto c = std::make_unique<tdbconnection>(tdbstack::zeos, tdbdriver::sqlite);
        c->databasename = QStringLiteral(":memory:");
        return c;
    }
    auto c = std::make_unique<tdbconnection>(stack, tdbdriver::mysql);
    configure(*c, freshdatabase());
    return c;
}

// Runs one statement on the connection; a failure fails the test.
inline void exec(tdbconnection &c, const char *sql)
{
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString() << " in " << sql;
}

// The first column of the first row a query returns, "<error>" when there is none.
inline QString scalar(tdbconnection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<error>");
}

} // namespace testdb

// Fails the test with the reason when the server could not be started (CI installs it, so it must start).
#define REQUIRE_MARIADB()                                                                                    \
    do {                                                                                                     \
        if (!testdb::server().ok) {                                                                          \
            FAIL() << "MariaDB test server: " << testdb::server().error.toStdString();                       \
        }                                                                                                    \
    } while (0)
