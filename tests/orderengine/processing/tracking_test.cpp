// Tracking files: dates and references read by their layout, the orders of the account updated in the
// orders table (read back with the database's own client), the not-found file, the laboratory's
// queries applied once, the file kept when the database cannot take the changes, the two converted
// layouts, and the jobs-entered list made from a tracking file.

#include "orderengine/exports/jobslist.h"
#include "orderengine/orderstablefixture.h"
#include "orderengine/processing/tracking.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

using namespace orderstabletest;

QByteArray filebytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writebytes(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).path());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(TrackingText, DatesByTheirLayout)
{
    const std::pair<const char *, const char *> cases[] = {
        {"15/03/2024", "240315"},
        {"15/03/24", "240315"},
        {"150324", "240315"},
        {"15032024", "240315"}, // as the converted layouts write it
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(trackdatetoyymmdd(in), QString::fromLatin1(out)) << in;
}

TEST(TrackingText, ReferenceParts)
{
    struct Case {
        const char *R, *M, *S;
        int N1, N2;
    };
    const Case cases[] = {
        {"123456AB", "123456", "AB ", 123456, 0},
        {"123456A", "123456", "A ", 123456, 0}, // seven characters split too
        {"123456", "123456", "", 123456, 0},
        {"123456-7", "123456", "7", 123456, 0},
        {"12345-6;9", "12345-6", "9", 0, 12345},
        {"ABC 12", "ABC", "12", 0, 0},
        {"ABC ", "ABC ", "", 0, 0}, // a blank at the end splits nothing
        {"98765-X1", "98765", "X1", 98765, 0},
        {"123456X7-2", "123456", "X7 2", 123456, 0},
        {"12345-X;2", "12345", "X 2", 12345, 0},
        {"77", "77", "", 77, 0},
    };
    for (const Case &c : cases) {
        const tTrackreference r = splittrackreference(c.R);
        EXPECT_EQ(r.M, QString::fromLatin1(c.M)) << c.R;
        EXPECT_EQ(r.S, QString::fromLatin1(c.S)) << c.R;
        EXPECT_EQ(r.N1, c.N1) << c.R;
        EXPECT_EQ(r.N2, c.N2) << c.R;
    }
}

TEST(TrackingText, WhichOrderAReferenceMeans)
{
    const QStringList lines = {"SMITH;101;2401010900", "123456;102;2401020900", "JONES;103;2401030900",
                               "777;104;2401040900"};
    const std::pair<const char *, int> cases[] = {
        {"smith", 0},     // the reference itself, case ignored
        {"123456AB", 1},  // the main part
        {"JONES-103", 2}, // main part and job number
        {"103-JONES", 2}, // the other way round
        {"0777", 3},      // the same number
        {"102", 1},       // a job number
        {"104-6;x", 3},   // the number before a "-" as a job number
        {"NOBODY", -1},
    };
    for (const auto &[R, expected] : cases) {
        QStringList log;
        EXPECT_EQ(matchtrackreference(R, lines, log), expected) << R;
    }
}

class TrackingTable : public OrdersTableTest
{
protected:
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(connect({{5, "AB", "R100", 0, "2401010900"},
                                         {7, "AB", "123456", 0, "2401020900"},
                                         {9, "AB", "R300", 99, "2401030900", "240105", "old"},
                                         {11, "ZZ", "R100", 0, "2401040900"}}));
        engine->dataobj->filesfolder = folder;
        ASSERT_EQ(engine->makejoblist(QStringLiteral("AB"), -1, false), 3);
    }
    QString file(const char *name) const
    {
        return folder + QStringLiteral("tracking/") + QLatin1String(name);
    }
    std::vector<QStringList> orders()
    {
        return clientrows(
            QStringLiteral("SELECT AutoJobnum, OrderStatus, ReceivedDate, TrackData FROM orders "
                           "ORDER BY AutoJobnum"));
    }
    QString enteredstatus(const QString &job)
    {
        TJobslistobj &list = *engine->JobsEnteredlist;
        for (int i = 0; i < list.itemsinlist(); ++i) {
            list.DecodeItem(i);
            if (list.anum.trimmed() == job)
                return list.astatus.trimmed() + QLatin1Char('/') + list.areceived.trimmed();
        }
        return QStringLiteral("<none>");
    }
};

TEST_P(TrackingTable, LinesUpdateTheOrdersOfTheAccount)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QByteArray z = "R100,L1,Z,15/03/2024,Despatched,150324,101500,N,N";
    const QByteArray p = "123456AB,L2,P,14/03/24,In production";
    const QByteArray c = "R300,L3,X,13032024,Cancelled by the lab";
    writebytes(file("AB.TRK"), z + "\r\n" + p + "\r\nNOPE,L9,P,15/03/2024,x\r\nshort,line\r\n" + c + "\r\n");
    engine->UpdateTracking(QStringLiteral("AB"), QStringLiteral(" "));

    const auto rows = orders();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], QStringList({"5", "99", "240315", QString::fromLatin1(z)}));
    EXPECT_EQ(rows[1], QStringList({"7", "1", "240314", QString::fromLatin1(p)}));
    EXPECT_EQ(rows[2], QStringList({"9", "13", "240313", QString::fromLatin1(c)}));
    EXPECT_EQ(rows[3], QStringList({"11", "0", "", ""})); // another account's order of the same reference
    EXPECT_EQ(enteredstatus("5"), QStringLiteral("99/240315"));
    EXPECT_EQ(enteredstatus("9"), QStringLiteral("13/240313"));
    // A single unmatched line is kept; the tracking file is consumed.
    EXPECT_EQ(filebytes(file("AB.NFT")), QByteArray("NOPE,L9,P,15/03/2024,x\r\n"));
    EXPECT_FALSE(QFile::exists(file("AB.TRK")));
    EXPECT_TRUE(engine->QVLLoglist.filter(QStringLiteral("Find list of jobs")).size() == 1);

    // A later in-production line sets a sent order back to 1; all lines matched: no not-found file.
    writebytes(file("AB.TRK"), "R100,L1,P,16/03/2024,Back in\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0], QStringList({"5", "1", "240316", "R100,L1,P,16/03/2024,Back in"}));
    EXPECT_FALSE(QFile::exists(file("AB.NFT")));

    // A failed job ("?") gets status 14.
    writebytes(file("AB.TRK"), "R100,L1,?,17/03/2024,Failed\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0], QStringList({"5", "14", "240317", "R100,L1,?,17/03/2024,Failed"}));
}

TEST_P(TrackingTable, QueriesAreAppliedOnce)
{
    ASSERT_NO_FATAL_FAILURE(start());
    engine->setmess(QStringLiteral("Query"), QStringLiteral("Query"));
    writebytes(file("AB.TRK"), "R300,L3,Z,15/03/2024,Sent\r\n");
    writebytes(file("AB.err"), "\"R100\",150324,\"Which tint, please?\"\r\nbroken\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0],
              QStringList({"5", "1", "240315", "R100,,0,150324,Query,150324,\"Which tint, please?\",N,N"}));
    EXPECT_FALSE(QFile::exists(file("AB.err")));

    // The order is sent; the next tracking file does not bring the old query back.
    auto own = [this] {
        tdbconnection c(sqlite() ? tdbstack::zeos : tdbstack::dbexpress,
                        sqlite() ? tdbdriver::sqlite : tdbdriver::mysql);
        if (sqlite())
            c.databasename = folder + QStringLiteral("data/lab.db");
        else
            testdb::configure(c, database);
        EXPECT_TRUE(c.connect());
        QSqlQuery q(c.database());
        EXPECT_TRUE(q.exec(QStringLiteral("UPDATE orders SET OrderStatus = 99 WHERE AutoJobnum = 5")));
    };
    own();
    writebytes(file("AB.TRK"), "R300,L3,Z,16/03/2024,Sent\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0].value(1), QStringLiteral("99"));
    EXPECT_EQ(orders()[2].value(2), QStringLiteral("240316"));
}

// The orders table refuses the changes: the tracking file stays, so the next run applies it again.
TEST_P(TrackingTable, ARefusedUpdateKeepsTheTrackingFile)
{
    ASSERT_NO_FATAL_FAILURE(start());
    {
        tdbconnection c(sqlite() ? tdbstack::zeos : tdbstack::dbexpress,
                        sqlite() ? tdbdriver::sqlite : tdbdriver::mysql);
        if (sqlite())
            c.databasename = folder + QStringLiteral("data/lab.db");
        else
            testdb::configure(c, database);
        ASSERT_TRUE(c.connect());
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec(sqlite()
                               ? QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON orders BEGIN SELECT "
                                                "RAISE(ABORT, 'refused'); END")
                               : QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON orders FOR EACH ROW "
                                                "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'")))
            << q.lastError().text().toStdString();
    }
    const QByteArray trk = "R100,L1,Z,15/03/2024,Despatched\r\nNOPE,L9,P,15/03/2024,x\r\n";
    writebytes(file("AB.TRK"), trk);
    writebytes(file("AB.err"), "R100,150324,Q\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(filebytes(file("AB.TRK")), trk);
    EXPECT_TRUE(QFile::exists(file("AB.err")));
    EXPECT_FALSE(QFile::exists(file("AB.NFT")));
    EXPECT_EQ(orders()[0], QStringList({"5", "0", "", ""}));
    EXPECT_FALSE(engine->QVLLoglist.filter(QStringLiteral("Tracking file kept")).isEmpty());
}

// A write refused to an earlier writer of the orders table (the copy closed under it, as a server
// restart leaves it) was that writer's failure: a later run whose changes are all stored consumes its file.
TEST_P(TrackingTable, ARunIsJudgedByItsOwnBatch)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(module->SQLConnected());
    TDBorder &held = *module->DBOrder;
    tclientdataset &copy = *module->cdsQuarendel;
    ASSERT_TRUE(held.findrecord(padorderid(QStringLiteral("AB"), QStringLiteral("R300"), false)));
    held.readrecord();
    held.orderrec.OrderStatus = 45;
    copy.close();
    held.updaterecord();
    ASSERT_EQ(held.pperr, 5) << "the earlier write was not refused";
    if (!copy.active()) {
        ASSERT_TRUE(module->QVLOrderds->opencds(copy));
    }

    writebytes(file("AB.TRK"), "R100,L1,Z,15/03/2024,Despatched\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0], QStringList({"5", "99", "240315", "R100,L1,Z,15/03/2024,Despatched"}));
    EXPECT_EQ(orders()[2].value(1), QStringLiteral("99")); // the refused write stayed refused
    EXPECT_FALSE(QFile::exists(file("AB.TRK")));
    EXPECT_TRUE(engine->QVLLoglist.filter(QStringLiteral("Tracking file kept")).isEmpty());
}

TEST_P(TrackingTable, CancelAnOrderAndNoTrackingFile)
{
    ASSERT_NO_FATAL_FAILURE(start());
    engine->CancelOrder(QStringLiteral("AB"), QStringLiteral("  "));
    engine->CancelOrder(QStringLiteral("ab"), QStringLiteral("r100"));
    const auto rows = orders();
    EXPECT_EQ(rows[0].value(1), QStringLiteral("13"));
    EXPECT_EQ(rows[1].value(1), QStringLiteral("0"));
    EXPECT_EQ(rows[3].value(1), QStringLiteral("0")); // the same reference of another account

    engine->QVLLoglist.clear();
    engine->UpdateTracking(QStringLiteral("AB"));
    ASSERT_EQ(engine->QVLLoglist.size(), 1);
    EXPECT_TRUE(engine->QVLLoglist.at(0).endsWith(QStringLiteral(" Find list of jobs")));
    EXPECT_EQ(orders(), rows);
}

// The orders object a caller holds on its open connection outlives a tracking run; a connection the
// run had to restore is dropped again.
TEST_P(TrackingTable, ACallersConnectionAndOrdersObjectStay)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(module->SQLConnected());
    ASSERT_NE(module->DBOrder, nullptr);
    TDBorder &held = *module->DBOrder;
    writebytes(file("AB.TRK"), "R100,L1,Z,15/03/2024,Despatched\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0].value(1), QStringLiteral("99"));
    // The held object is used as a caller would (freed under it, this is a use after free).
    ASSERT_TRUE(held.findrecord(padorderid(QStringLiteral("AB"), QStringLiteral("R100"), false)));
    held.readrecord();
    EXPECT_EQ(held.orderrec.OrderStatus, 99);
    EXPECT_TRUE(module->SQLConnected());
    EXPECT_EQ(module->DBOrder.get(), &held);

    // Without a connection the run restores one and drops it afterwards.
    ASSERT_TRUE(module->DropConnection());
    writebytes(file("AB.TRK"), "R100,L1,P,16/03/2024,Back in\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0].value(1), QStringLiteral("1"));
    EXPECT_FALSE(module->SQLConnected());
    EXPECT_EQ(module->DBOrder, nullptr);
}

// The first laboratory layout holds the lines of the account updated, whoever is logged in (AB here);
// a conversion that cannot be written keeps the file as the laboratory sent it.
TEST_P(TrackingTable, OmegaLinesOfTheAccountUpdated)
{
    ASSERT_NO_FATAL_FAILURE(start());
    engine->Usersessiondata->Labname = QStringLiteral("Omega Optical");
    const QByteArray zz = "x\tL1\t99\tZZ\tR100\tx\tS\tD20240312\tD20240314\t10:15:00\tx\tx\r\n";
    writebytes(file("ZZ.TRK"), zz + "x\tL2\t1\tAB\tR100\tx\tP\tD20240312\tD20240314\t10:15:00\tx\tx\r\n");
    engine->UpdateTracking(QStringLiteral("ZZ"));
    const auto rows = orders();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3], QStringList({"11", "99", "240312", "R100,L1,Z,12032024,Sent,140324,101500,N,N"}));
    EXPECT_EQ(rows[0], QStringList({"5", "0", "", ""})); // the logged-in account's line is not applied
    EXPECT_FALSE(QFile::exists(file("ZZ.TRK")));
    EXPECT_FALSE(QFile::exists(file("ZZ.NFT")));

    // The converted file cannot be written: nothing is read as main-layout lines, the file stays.
    const QString trk = file("AB.TRK");
    const QByteArray ab = "x\tL2\t1\tAB\tR100\tx\tS\tD20240312\tD20240314\t10:15:00\tx\tx\r\n";
    writebytes(trk, ab);
    platform::setOpenHook([&](const QString &path, QIODevice::OpenMode mode) {
        return path.startsWith(trk) && (mode & QIODevice::WriteOnly) ? int(platform::ErrorAccessDenied) : 0;
    });
    engine->UpdateTracking(QStringLiteral("AB"));
    platform::setOpenHook({});
    EXPECT_EQ(filebytes(trk), ab);
    EXPECT_EQ(orders()[0], QStringList({"5", "0", "", ""}));
    EXPECT_FALSE(
        engine->QVLLoglist.filter(QStringLiteral("Failed to convert Omega track = ") + trk).isEmpty());
    EXPECT_FALSE(engine->QVLLoglist.filter(QStringLiteral("Tracking file kept")).isEmpty());

    // Written at the next run; a converted file kept by a run that could not store is read as it is.
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0].value(1), QStringLiteral("99"));
    EXPECT_FALSE(QFile::exists(trk));
    writebytes(trk, "R100,L2,P,16032024,In production,160324,101500,N,N\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0].value(1), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(trk));
}

// A lost connection (the server kills it; on SQLite the flag it leaves) belongs to the run that met it:
// every later run whose changes are all stored consumes its file.
TEST_P(TrackingTable, ARunAfterALostConnectionConsumesItsFile)
{
    ASSERT_NO_FATAL_FAILURE(start());
    if (sqlite()) {
        module->DBOrder->setgoneaway(true);
        module->QVLOrderds->goneaway = true;
    } else {
        tdbconnection *c = module->UsingZeos ? module->ZConnection1.get() : module->SQLConnection1.get();
        ASSERT_TRUE(testdb::killconnection(c->connectionid()));
    }
    writebytes(file("AB.TRK"), "R100,L1,Z,15/03/2024,Despatched\r\n");
    writebytes(file("AB.err"), "R300,150324,Q\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_EQ(orders()[0], QStringList({"5", "99", "240315", "R100,L1,Z,15/03/2024,Despatched"}));
    EXPECT_FALSE(QFile::exists(file("AB.TRK")));
    EXPECT_FALSE(QFile::exists(file("AB.err")));

    // The next run's query is not applied twice: the order sent stays sent.
    writebytes(file("AB.TRK"), "R300,L3,Z,16/03/2024,Sent\r\n");
    engine->UpdateTracking(QStringLiteral("AB"));
    EXPECT_FALSE(QFile::exists(file("AB.TRK")));
    EXPECT_EQ(orders()[0].value(1), QStringLiteral("99"));
    EXPECT_EQ(orders()[2].value(2), QStringLiteral("240316"));
    EXPECT_TRUE(engine->QVLLoglist.filter(QStringLiteral("Tracking file kept")).isEmpty());
}

// A tracking name never reaches outside the tracking folder.
TEST_P(TrackingTable, TrackingNamesStayInTheTrackingFolder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QByteArray line = "R100,L1,Z,15/03/2024,Despatched\r\n";
    writebytes(folder + QStringLiteral("AB.TRK"), line);
    engine->UpdateTracking(QStringLiteral("AB"), QStringLiteral("../AB"));
    engine->UpdateTracking(QStringLiteral("../AB"));
    engine->UpdateTracking(QStringLiteral("..\\AB"));
    engine->TrkToEnteredList(QStringLiteral("../AB"));
    EXPECT_EQ(filebytes(folder + QStringLiteral("AB.TRK")), line);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("AB.NFT")));
    EXPECT_EQ(orders()[0], QStringList({"5", "0", "", ""}));
    EXPECT_EQ(engine->JobsEnteredlist->itemsinlist(), 3);
    EXPECT_EQ(engine->QVLLoglist.filter(QStringLiteral("Invalid tracking name")).size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Stacks, TrackingTable, ::testing::Values(0, 1, 2));

// Without a database nothing can be matched: the tracking file and the queries stay for the next run.
class TrackingNoDatabase : public datamodtest::DataModuleTest
{
};

TEST_F(TrackingNoDatabase, TheTrackingFileIsKept)
{
    platform::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    platform::ClockOverride over{clock};
    writeconfig(deadkeys());
    TQVLDataModule module;
    QVLDataModule = &module;
    module.initialisesql(folder, QString(), nullptr);
    ASSERT_FALSE(module.fDBConnected);
    tQVLDatadefn engine(folder);
    engine.dataobj->filesfolder = folder;
    const QString trk = folder + QStringLiteral("tracking/AB.TRK");
    writebytes(trk, "R100,L1,Z,15/03/2024,Despatched\r\n");
    writebytes(folder + QStringLiteral("tracking/AB.err"), "R100,150324,Q\r\n");
    engine.UpdateTracking(QStringLiteral("AB"));
    QVLDataModule = nullptr;
    EXPECT_EQ(filebytes(trk), QByteArray("R100,L1,Z,15/03/2024,Despatched\r\n"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("tracking/AB.err")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("tracking/AB.NFT")));
}

// The laboratories' own layouts become main-layout lines the reader splits at ",", with dates that read
// back as the day they name; the jobs-entered list is made from them.
TEST(TrackingLayouts, ConvertedAndReadIntoTheEnteredList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(9, 41, 27))};
    platform::ClockOverride over{clock};
    const QString folder = dir.path() + QLatin1Char('/');
    tQVLDatadefn engine(folder);
    engine.dataobj->filesfolder = folder;
    engine.Usersessiondata->UserAccount = QStringLiteral("AB");
    const QString trk = folder + QStringLiteral("tracking/AB.TRK");

    // Fields: 1 lab job, 2 status number, 3 account, 4 reference, 6 state, 7 and 8 dates, 9 time.
    engine.Usersessiondata->Labname = QStringLiteral("The omega lab");
    writebytes(trk, "x\tL77\t99\tAB\tR100\tx\tShipped\tD20240312\tD20240314\t10:15:00\tx\tx\r\n"
                    "x\tL78\t1\tZZ\tR900\tx\tS\tD20240312\tD20240314\t10:15:00\tx\tx\r\n"
                    "x\tL79\t13\tAB\tR101\tx\tX\t\t\t1015\tx\tx\r\n");
    EXPECT_TRUE(engine.converttracking(trk, QStringLiteral("AB")));
    EXPECT_EQ(filebytes(trk), QByteArray("R100,L77,Z,12032024,Sent,140324,101500,N,N\r\n"
                                         "R101,L79,!,15032024,Cancelled,150324,094127,N,N\r\n"));
    EXPECT_TRUE(engine.QVLLoglist.last().endsWith(QStringLiteral("Omega tracking file = ") + trk));
    // Already converted (a run that could not store its changes kept it): read as it is.
    const QByteArray converted = filebytes(trk);
    EXPECT_TRUE(engine.converttracking(trk, QStringLiteral("AB")));
    EXPECT_EQ(filebytes(trk), converted);

    engine.TrkToEnteredList(QStringLiteral("AB"));
    TJobslistobj &list = *engine.JobsEnteredlist;
    ASSERT_EQ(list.itemsinlist(), 2);
    list.DecodeItem(0);
    EXPECT_EQ(list.aref.trimmed(), QStringLiteral("R100"));
    EXPECT_EQ(list.aentered.trimmed(), QStringLiteral("240312"));
    EXPECT_EQ(list.areceived.trimmed(), QStringLiteral("240314"));
    EXPECT_EQ(list.astatus.trimmed(), QStringLiteral("99"));
    EXPECT_EQ(list.aLabRef.trimmed(), QStringLiteral("L77"));
    EXPECT_EQ(list.DisplayList, list.jobslist);

    // Two heading lines, then: 1 lab job, 3 reference, 4 state, 6 time, 7 date as YYYY-MM-DD.
    engine.Usersessiondata->Labname = QStringLiteral("Rhein Optik");
    writebytes(trk, "head\r\nhead\r\nx\tL88\tx\tR200\tOrder shipped\tx\t11:30:00\t2024-03-13\r\n"
                    "x\tL89\tx\tR201\tOrder cancelled\tx\t11:30\t2024-03-14\r\nx\tshort\r\n");
    EXPECT_TRUE(engine.converttracking(trk, QStringLiteral("AB")));
    EXPECT_EQ(filebytes(trk), QByteArray("R200,L88,Z,13032024,Order shipped,13032024,113000,N,N\r\n"
                                         "R201,L89,!,14032024,Order cancelled,14032024,094127,N,N\r\n"));
    engine.TrkToEnteredList(QStringLiteral("AB"));
    list.DecodeItem(1);
    EXPECT_EQ(list.aentered.trimmed(), QStringLiteral("240314"));
    EXPECT_EQ(list.areceived.trimmed(), QStringLiteral("240314"));
    EXPECT_EQ(list.astatus.trimmed(), QStringLiteral("1"));
}

TEST(TrackingLayouts, EnteredListFromMainLayout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    tQVLDatadefn engine(folder);
    engine.dataobj->filesfolder = folder;
    writebytes(folder + QStringLiteral("tracking/AB.TRK"), "S000R1,L1,a,01/02/2024,x,030224\r\n"
                                                           "R2,L2,Z,01/02/2024,x,030224\r\n"
                                                           "R3,L3,,01/02/2024,x,030224\r\n"
                                                           "R4,L4,A,01/02/2024\r\n"
                                                           "R5,L5,P,01/02/2024,x,030224\r\n");
    engine.TrkToEnteredList(QStringLiteral("AB"));
    TJobslistobj &list = *engine.JobsEnteredlist;
    ASSERT_EQ(list.itemsinlist(), 3);
    const std::pair<const char *, const char *> expected[] = {{"R1", "0"}, {"R2", "99"}, {"R5", "1"}};
    for (int i = 0; i < 3; ++i) {
        list.DecodeItem(i);
        EXPECT_EQ(list.aref.trimmed(), QString::fromLatin1(expected[i].first));
        EXPECT_EQ(list.astatus.trimmed(), QString::fromLatin1(expected[i].second));
        EXPECT_EQ(list.aentered.trimmed(), QStringLiteral("240201"));
        EXPECT_EQ(list.areceived.trimmed(), QStringLiteral("240203"));
        EXPECT_EQ(list.acusno.trimmed(), QStringLiteral("AB"));
    }
}

} // namespace
