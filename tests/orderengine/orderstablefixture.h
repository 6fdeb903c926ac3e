#pragma once
// The laboratory's orders table for the order engine's tests: a database on the private MariaDB server
// (either stack) or in an SQLite file, the data module connected to it, an order engine, and the rows
// read back with the database's own command-line client (mariadb, sqlite3), never through our reader.

#include "labdata/tables/datamodfixture.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlorder.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "platform/clock.h"
#include "platform/qtprint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orderstabletest
{

struct tordersrow {
    qint64 job;
    QString account;
    QString reference;
    int status;
    QString entered;
    QString received = QString();
    QString track = QString();
};

class OrdersTableTest : public datamodtest::DataModuleStackTest
{
protected:
    void TearDown() override
    {
        setglobalorderengine(nullptr);
        engine.reset();
        QVLDataModule = nullptr;
        module.reset();
        DataModuleStackTest::TearDown();
    }

    // The orders table with the rows (order ids from account and reference), the module connected to it
    // and an engine whose user is account AB.
    void connect(const std::vector<tordersrow> &rows)
    {
        ASSERT_NO_FATAL_FAILURE(preparedatabase(true, [&](tdbconnection &c, bool lite) {
            QSqlQuery q(c.database());
            ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE orders")));
            const QString latin = lite ? QString() : QStringLiteral(" CHARACTER SET latin1");
            ASSERT_TRUE(q.exec(
                QStringLiteral("CREATE TABLE orders (AutoJobnum BIGINT NOT NULL PRIMARY KEY, OrderID "
                               "VARCHAR(60), AccountNo VARCHAR(10), Reference VARCHAR(30), OrderStatus "
                               "INT, EnteredDate VARCHAR(12), ReceivedDate VARCHAR(12), JobData TEXT, "
                               "TrackData TEXT, JobTray VARCHAR(10), TargetDays INT, TotalList DOUBLE, "
                               "TotalNett DOUBLE, Attributes VARCHAR(40))") +
                latin))
                << q.lastError().text().toStdString();
            for (const tordersrow &r : rows) {
                ASSERT_TRUE(
                    q.prepare(QStringLiteral("INSERT INTO orders (AutoJobnum, OrderID, AccountNo, Reference, "
                                             "OrderStatus, EnteredDate, ReceivedDate, TrackData, JobTray) "
                                             "VALUES (?,?,?,?,?,?,COALESCE(?,''),COALESCE(?,''),'')")));
                for (const QVariant &v :
                     {QVariant(r.job), QVariant(padorderid(r.account, r.reference, false)),
                      QVariant(r.account), QVariant(r.reference), QVariant(r.status), QVariant(r.entered),
                      QVariant(r.received), QVariant(r.track)}) {
                    q.addBindValue(v);
                }
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
        }));
        module = std::make_unique<TQVLDataModule>();
        QVLDataModule = module.get();
        module->initialisesql(folder, QString(), nullptr);
        ASSERT_TRUE(module->fDBConnected) << module->sqlerrorlist.join('\n').toStdString();
        engine = std::make_unique<tQVLDatadefn>(folder);
        setglobalorderengine(engine.get());
        engine->Usersessiondata->UserAccount = QStringLiteral("AB");
    }

    // The rows of a query as the database's own client prints them, one list of fields per row.
    std::vector<QStringList> clientrows(const QString &sql)
    {
        QProcess p;
        if (sqlite()) {
            p.start(QStringLiteral("sqlite3"),
                    {QStringLiteral("-json"), folder + QStringLiteral("data/lab.db"), sql});
        } else {
            p.start(QStringLiteral("mariadb"),
                    {QStringLiteral("--socket=") + testdb::server().socket, QStringLiteral("-uroot"),
                     QStringLiteral("-N"), QStringLiteral("-B"), database, QStringLiteral("-e"), sql});
        }
        std::vector<QStringList> rows;
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            ADD_FAILURE() << "client failed: " << p.readAllStandardError().toStdString();
            return rows;
        }
        const QByteArray out = p.readAllStandardOutput();
        if (sqlite()) {
            for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
                QStringList fields;
                const QJsonObject o = row.toObject();
                for (const QString &key : sqlitecolumns(sql)) {
                    const QJsonValue v = o.value(key);
                    fields << (v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString());
                }
                rows.push_back(fields);
            }
            return rows;
        }
        for (const QByteArray &line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList fields;
            for (const QByteArray &field : line.split('\t')) {
                // Batch mode writes a line break, a tab and a backslash inside a value escaped.
                QString f = QString::fromLatin1(field);
                f.replace(QLatin1String("\\n"), QLatin1String("\n"))
                    .replace(QLatin1String("\\t"), QLatin1String("\t"))
                    .replace(QLatin1String("\\\\"), QLatin1String("\\"));
                fields << f;
            }
            rows.push_back(fields);
        }
        return rows;
    }

    // The column names of "SELECT a, b, c FROM ...", in order (the JSON output keys its values by name).
    static QStringList sqlitecolumns(const QString &sql)
    {
        const QString list = sql.section(QStringLiteral("SELECT "), 1).section(QStringLiteral(" FROM"), 0, 0);
        QStringList names;
        for (const QString &n : list.split(QLatin1Char(',')))
            names << n.trimmed();
        return names;
    }

    platform::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 41, 27))};
    platform::ClockOverride clockoverride{clock};
    std::unique_ptr<TQVLDataModule> module;
    std::unique_ptr<tQVLDatadefn> engine;
};

} // namespace orderstabletest
