/*
 * Fills the table from the caller's rows, opens it as a tsettingsjartable and points the global
 * labtables at the fixture's own set, a pointer the destructor clears again. The fixture must
 * outlive any code that reads labtables. Two of them must not overlap, since they share that one
 * pointer. If the database does not open, ok stays false and labtables is left as it was.
 */
#pragma once
// A laboratory settings table on an SQLite database in memory, published as the program-wide lab-table
// set for the life of the fixture.

#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/tables/labtables.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

class LabSettings
{
public:
    // Rows of (id, value).
    explicit LabSettings(const std::vector<std::pair<QString, QString>> &rows)
    {
        db = std::make_unique<tMysqlJardatabase>(QStringLiteral(":memory:"));
        db->UsingZeos = true;
        db->zeosprotocol = QStringLiteral("sqlite");
        ok = db->opendatabase(QStringLiteral(":memory:"), QString(), QString(), QString(), QString(), 0);
        EXPECT_TRUE(ok) << db->lasterror.toStdString();
        if (!ok)
            return;
        EXPECT_GE(
            db->execdirect(QStringLiteral("CREATE TABLE settings (ID VARCHAR(40) NOT NULL PRIMARY KEY "
                                          "COLLATE PADSPACE, Setting VARCHAR(200), Comment VARCHAR(40))")),
            0)
            << db->lasterror.toStdString();
        for (const auto &[id, value] : rows) {
            QString v = value;
            // Doubling keeps a quote inside the SQL literal: O'Neil is sent as O''Neil. The id
            // goes in as given.
            v.replace(QLatin1Char('\''), QStringLiteral("''"));
            EXPECT_GE(
                db->execdirect(QStringLiteral("INSERT INTO settings VALUES ('%1', '%2', NULL)").arg(id, v)),
                0)
                << db->lasterror.toStdString();
        }
        settings = std::make_unique<tsettingsjartable>();
        settings->limitcount = -1;
        settings->open(db->databasename, QStringLiteral("settings"), 0);
        EXPECT_TRUE(settings->TableOpen) << jarerror->errormess.toStdString();
        set.database = db.get();
        set.settingstable = settings.get();
        labtables = &set;
    }
    ~LabSettings()
    {
        // The global is cleared before the objects its set points to are freed, and the table goes
        // before its database.
        labtables = nullptr;
        settings.reset();
        db.reset();
    }
    LabSettings(const LabSettings &) = delete;
    LabSettings &operator=(const LabSettings &) = delete;

    bool ok = false;
    std::unique_ptr<tMysqlJardatabase> db;
    std::unique_ptr<tsettingsjartable> settings;
    tlabtables set;
};
