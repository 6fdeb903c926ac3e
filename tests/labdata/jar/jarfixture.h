/*
 * Gives each derived test a new database with three known rows, and helpers that run SQL on the
 * database object's active connection. SetUp clears the shared error object, opens the database
 * and fills the table; opentable refers to that database by dbname, so it needs a completed SetUp.
 * TearDown releases the tables before the database they were opened on.
 */
#pragma once
// A jar database on a fresh MariaDB database of the private test server, registered in the session,
// with a small `items` table.

#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/mysqljartable.h"
#include "labdata/jar/testdatabase.h"

#include "platform/clock.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

class JarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_MARIADB();
        jarerror->clearerror();
        dbname = testdb::freshdatabase();
        db = std::make_unique<tMysqlJardatabase>(dbname);
        db->socketpath = testdb::server().socket;
        // A failed assertion returns from this SetUp only, so a derived SetUp must check
        // HasFatalFailure() before using db.
        ASSERT_TRUE(db->opendatabase(dbname, testdb::username, testdb::password, QStringLiteral("localhost"),
                                     QString(), 3306))
            << db->lasterror.toStdString();
        exec(
            "CREATE TABLE items (Code VARCHAR(20) NOT NULL PRIMARY KEY, Name VARCHAR(60) NULL, Qty INT NULL) "
            "CHARACTER SET latin1");
        exec("INSERT INTO items VALUES ('A100', 'Amber', 1), ('B200', 'Blue', 2), ('C300', 'Cyan', 3)");
    }

    void TearDown() override
    {
        tables.clear();
        db.reset();
        jarerror->clearerror();
    }

    void exec(const QString &sql)
    {
        QSqlQuery q(db->activeconnection()->database());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    }

    // Gives the first column of the first row as text. A failed statement, an empty result and
    // NULL become marker texts, so a comparison shows them instead of stopping.
    QString scalar(const QString &sql)
    {
        QSqlQuery q(db->activeconnection()->database());
        if (!q.exec(sql) || !q.next()) {
            return QStringLiteral("<error ") + q.lastError().text() + QLatin1Char('>');
        }
        return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
    }

    // A table object opened on the fixture's database; owned by the fixture.
    tmysqljartable *opentable(const QString &name, int indexno = 0, int limit = 0)
    {
        auto t = std::make_unique<tmysqljartable>();
        t->limitcount = limit;
        t->open(dbname, name, indexno);
        tables.push_back(std::move(t));
        // The pointer stays valid when the vector grows, because only the unique_ptr moves; it
        // ends with TearDown.
        return tables.back().get();
    }

    QString dbname;
    std::unique_ptr<tMysqlJardatabase> db;
    std::vector<std::unique_ptr<tmysqljartable>> tables;
};
