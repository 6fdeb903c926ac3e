// The orders table object: order ids, the row codec on a copy of its own, and reading, adding,
// updating, deleting and sending orders through the data module on MariaDB (both stacks) and SQLite,
// with duplicate job numbers and a connection killed on the server.

#include "common/testsupport.h"
#include "datamodfixture.h"
#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlorder.h"
#include "platform/clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

using namespace datamodtest;

// An order id is the account padded to 10 characters followed by either the reference padded to 30
// or, with the last argument true, a 12-digit entry stamp, so it is 40 or 22 characters long. Both
// parts are upper-cased. A stamp without seconds is filled up with zeros: 2401151030 becomes
// 240115103000.
TEST(OrderId, PaddedAccountThenReferenceOrEntryStamp)
{
    struct tcase {
        const char *account;
        QString key;
        bool entered;
        QString expected;
    };
    const tcase cases[] = {
        {"ab12", "x1", false, QStringLiteral("AB12      X1") + QString(28, QLatin1Char(' '))},
        {"ab12", "2401151030", true, QStringLiteral("AB12      240115103000")},
        {"ab12", "240115103045", true, QStringLiteral("AB12      240115103045")},
        // Both parts are cut to their width.
        {"account-too-long", "1234567890123456", true, QStringLiteral("ACCOUNT-TO123456789012")},
        {"a", "r", false, QStringLiteral("A         R") + QString(29, QLatin1Char(' '))},
        {"", "", false, QString(40, QLatin1Char(' '))},
        {"ab", QString(35, QLatin1Char('x')), false,
         QStringLiteral("AB        ") + QString(30, QLatin1Char('X'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.account) + "/" + c.key.toStdString());
        const QString id = padorderid(QLatin1String(c.account), c.key, c.entered);
        EXPECT_EQ(id, c.expected);
        EXPECT_EQ(id.size(), c.entered ? 22 : 40);
    }

    // The record's own id goes through the same rule as padorderid. UseEnteredasOrderid decides
    // which field supplies the second part, so the same record gives two different ids before and
    // after the switch.
    TDBorder o;
    o.orderrec.Accountno = QStringLiteral("ab12");
    o.orderrec.Reference = QStringLiteral("x1");
    o.orderrec.EnteredDate = QStringLiteral("2401151030");
    EXPECT_EQ(o.makeorderid(), padorderid(QStringLiteral("ab12"), QStringLiteral("x1"), false));
    o.UseEnteredasOrderid = true;
    EXPECT_EQ(o.makeorderid(), QStringLiteral("AB12      240115103000"));
    EXPECT_EQ(TDBorder::makecustomerid(QStringLiteral("ab12")), QStringLiteral("AB12      "));
}

TEST(OrderRecord, JobNumberTextAndCancelled)
{
    // The text is cut down to 32 bits, not clamped: 4294967297 is 2^32 + 1 and comes out as 1, and
    // 2147483648 is 2^31 and wraps to the lowest qint32. That lowest value is written as
    // -2147483647 - 1 because 2147483648 does not fit an int literal. Text that is no number gives
    // 0.
    const std::pair<const char *, qint32> numbers[] = {
        {"12", 12}, {"abc", 0}, {"", 0}, {"-5", -5}, {"4294967297", 1}, {"2147483648", -2147483647 - 1}};
    for (const auto &[text, value] : numbers) {
        SCOPED_TRACE(text);
        tdborderrec r;
        r.setjobnum(QLatin1String(text));
        EXPECT_EQ(r.AutoJobnum, value);
        EXPECT_EQ(r.jobnumasint64(), qint64(value));
    }
    // A cancelled date alone does not make an order cancelled. It takes a scrap date beside it, or
    // status 13, which is enough without either date.
    tdborderrec r;
    EXPECT_FALSE(r.cancelledorder());
    r.Cancelleddate = QStringLiteral("240101");
    EXPECT_FALSE(r.cancelledorder());
    r.ScrapDate = QStringLiteral("240102");
    EXPECT_TRUE(r.cancelledorder());
    r = tdborderrec();
    r.OrderStatus = 13;
    EXPECT_TRUE(r.cancelledorder());
}

// ---- The row codec on a copy of its own --------------------------------------------------------------

class OrderCodecTest : public ::testing::Test
{
protected:
    // A copy with the given columns and one row of values.
    void makecopy(const QStringList &columns, const QVariantList &row)
    {
        // Values are set by position further down, so the row must list its values in the order of
        // the columns. An empty row leaves an open copy without records, which the insert test
        // starts from.
        QVector<tfielddef> fields;
        for (const QString &c : columns) {
            tfielddef f;
            f.name = c;
            // The type follows from the column's name: four named columns are integers, names
            // starting with Total are floating, and the rest are strings, dates and T/F flags
            // included. A new numeric column has to be added here or it is stored as text.
            f.type = c == QLatin1String("AutoJobnum") || c == QLatin1String("OrderStatus") ||
                             c == QLatin1String("TargetDays") || c == QLatin1String("SupplierStatus")
                         ? tfieldtype::integer
                     : c.startsWith(QLatin1String("Total")) ? tfieldtype::floating
                                                            : tfieldtype::string;
            fields << f;
        }
        cds.createdataset(fields);
        if (!row.isEmpty()) {
            ASSERT_TRUE(cds.insert());
            for (int i = 0; i < row.size(); ++i) {
                cds.setvalue(i, row[i]);
            }
            ASSERT_TRUE(cds.post());
        }
        order.setclientdataset(&cds, &wrapper);
        // The codec consults these flags to know which optional columns exist. Each flag is
        // assigned both ways, so a second makecopy in the same test does not inherit columns from
        // the first. Other settings on the order, such as UseEnteredasOrderid or the record
        // itself, do carry over.
        for (const auto &[column, flag] : flags()) {
            order.*flag = columns.contains(QLatin1String(column), Qt::CaseInsensitive);
        }
        // Sent only when asked: the copy has no server.
        order.flushcount = 1000;
    }

    static std::vector<std::pair<const char *, bool TDBorder::*>> flags()
    {
        // Each optional column is paired with the member that records its presence, so one loop
        // can set them all. Columns are matched without regard to case.
        return {{"ReceivedDate", &TDBorder::Receiveddateinsql},
                {"Jobdata", &TDBorder::JobDatainSQL},
                {"TrackData", &TDBorder::TrackDatainSQL},
                {"JobTray", &TDBorder::jobtrayinsql},
                {"TotalList", &TDBorder::totallistinsql},
                {"TotalPost", &TDBorder::totalpostinsql},
                {"FrameStatus", &TDBorder::FrameStatusinsql},
                {"StockPicked", &TDBorder::StockPickedinSql},
                {"Attributes", &TDBorder::AttributesinSQL},
                {"Cancelled", &TDBorder::CancelledinSQL},
                {"Version", &TDBorder::VersioninSQL},
                {"Completed", &TDBorder::CompletedinSQL},
                {"LastActivity", &TDBorder::LastActivityinSQL},
                {"SupplierStatus", &TDBorder::supplierstatusinsql}};
    }

    static QStringList basecolumns()
    {
        // These seven columns are present in every copy the codec tests build, and rows rely on
        // this order: job number, id, account, reference, status, entry date, received date. Tests
        // append their optional columns behind them.
        return {"AutoJobnum",  "OrderId",     "AccountNo",   "Reference",
                "OrderStatus", "EnteredDate", "ReceivedDate"};
    }

    // The clock stands at 5 March 2024, 14:07, which the codec writes as 2403051407. Members are
    // destroyed in reverse order, so the clock outlives its override, and the copy and wrapper
    // outlive the order that was given pointers to them.
    platform::FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7))};
    platform::ClockOverride overrideclock{clock};
    tclientdataset cds;
    QVLDatasetdefn wrapper;
    TDBorder order;
};

TEST_F(OrderCodecTest, EntryStampComesFromTheOrderIdWhenOrderIdsAreBuiltFromIt)
{
    // The id carries the stamp with seconds (240115103045) while the entry date column holds only
    // ten digits (2401151030). The two differ so that the checks can tell which one was read.
    makecopy(basecolumns(), {5, "AB        240115103045", "AB", "", 1, "2401151030", ""});
    order.UseEnteredasOrderid = true;
    order.readrecord();
    ASSERT_TRUE(order.pp) << order.perrmess.toStdString();
    EXPECT_EQ(order.orderrec.EnteredDate, QStringLiteral("240115103045"));
    order.UseEnteredasOrderid = false;
    order.readrecord();
    EXPECT_EQ(order.orderrec.EnteredDate, QStringLiteral("2401151030"));
}

TEST_F(OrderCodecTest, CancelledOrderWithoutCancelledColumnKeepsItsDateInTheReceivedColumn)
{
    // There is no Cancelled column here, so for status 13 the received date column doubles as the
    // place for the cancellation date. Reading moves 2401201200 into Cancelleddate and leaves
    // ReceivedDate empty.
    makecopy(basecolumns(), {5, "AB        r1", "AB", "r1", 13, "2401151030", "2401201200"});
    order.readrecord();
    EXPECT_EQ(order.orderrec.Cancelleddate, QStringLiteral("2401201200"));
    EXPECT_TRUE(order.orderrec.ReceivedDate.isEmpty());
    EXPECT_TRUE(order.orderrec.cancelledorder());
    // Writing must reverse that move. If the empty ReceivedDate were written as it stands, the
    // cancellation date would be wiped from the row.
    order.updaterecord();
    ASSERT_TRUE(order.pp) << order.perrmess.toStdString();
    EXPECT_EQ(cds.text(QStringLiteral("ReceivedDate")), QStringLiteral("2401201200"));

    // Without a received date the entry date stands for the cancellation.
    makecopy(basecolumns(), {6, "AB        r2", "AB", "r2", 13, "2401151030", ""});
    order.readrecord();
    EXPECT_EQ(order.orderrec.Cancelleddate, QStringLiteral("2401151030"));
}

TEST_F(OrderCodecTest, RemadeOrderReadsItsCancelledColumnAsScrapDate)
{
    QStringList columns = basecolumns();
    columns << "Cancelled"
            << "Version";
    // With version 2 the Cancelled column has two meanings, and the status tells them apart:
    // status 20 reads 240118 as the scrap date, while status 13 further down reads the same column
    // as the cancellation date.
    makecopy(columns, {5, "AB        r1", "AB", "r1", 20, "2401151030", "", "240118", "2"});
    order.readrecord();
    EXPECT_EQ(order.orderrec.ScrapDate, QStringLiteral("240118"));
    EXPECT_TRUE(order.orderrec.Cancelleddate.isEmpty());
    EXPECT_FALSE(order.orderrec.cancelledorder());
    // Written back, the scrap date goes into the same column.
    cds.edit();
    cds.setvalue(QStringLiteral("Cancelled"), QString());
    cds.post();
    order.updaterecord();
    EXPECT_EQ(cds.text(QStringLiteral("Cancelled")), QStringLiteral("240118"));

    // A cancelled remade order keeps a cancellation date.
    makecopy(columns, {6, "AB        r2", "AB", "r2", 13, "2401151030", "", "240119", "2"});
    order.readrecord();
    EXPECT_EQ(order.orderrec.Cancelleddate, QStringLiteral("240119"));
    EXPECT_TRUE(order.orderrec.ScrapDate.isEmpty());
}

TEST_F(OrderCodecTest, UpdateRules)
{
    QStringList columns = basecolumns();
    columns << "FrameStatus"
            << "StockPicked"
            << "Attributes"
            << "LastActivity"
            << "Completed"
            << "TotalList"
            << "SupplierStatus";
    // The values after the first seven follow the order in which the columns were appended. The
    // QVariant() is a null TotalList, which has to be told from a zero total: reading it sets
    // ListisNull.
    makecopy(columns, {5, "AB        r1", "AB", "r1", 40, "2401151030", "2401201200", "T", "", "", "", "",
                       QVariant(), 0});
    order.readrecord();
    EXPECT_TRUE(order.orderrec.FrameStatus);
    EXPECT_FALSE(order.orderrec.StockPicked);
    EXPECT_TRUE(order.ListisNull);
    // The Completed column is empty in this row, yet the record gets a completion date: for this
    // received order at status 40 it is taken from the received date.
    EXPECT_EQ(order.orderrec.CompletedDate, QStringLiteral("2401201200"));

    // With received orders checked, a received order is sent with status 99; the record keeps 40.
    order.CheckReceived = true;
    order.updaterecord();
    ASSERT_TRUE(order.pp);
    EXPECT_EQ(cds.value(QStringLiteral("OrderStatus")).toInt(), 99);
    EXPECT_EQ(order.orderrec.OrderStatus, 40);
    // The status did not change: no last activity.
    EXPECT_EQ(cds.text(QStringLiteral("LastActivity")), QString());

    // Statuses add their attribute letters once; a frame wait ends at status 55.
    struct tcase {
        int status;
        const char *attributes;
        bool frame;
    };
    order.CheckReceived = false;
    // The cases build on one another, because the record is not read again between them: 38 adds
    // 8, 47 adds 9 and 62 adds p, giving 89p, which later statuses leave alone. Reordering them
    // changes the expected letters. The frame flag does not simply follow the size of the status:
    // 62 keeps it while 34 drops it.
    for (const tcase c :
         {tcase{38, "8", true}, tcase{47, "89", true}, tcase{4, "89", true}, tcase{62, "89p", true},
          tcase{34, "89p", false}, tcase{55, "89p", false}, tcase{89, "89p", false}}) {
        SCOPED_TRACE(c.status);
        order.orderrec.OrderStatus = c.status;
        // Set again in every round, because an earlier status may have ended the wait. Each status
        // is then judged from the same starting point.
        order.orderrec.FrameStatus = true;
        order.updaterecord();
        EXPECT_EQ(cds.text(QStringLiteral("Attributes")), QLatin1String(c.attributes));
        EXPECT_EQ(cds.text(QStringLiteral("FrameStatus")), QLatin1String(c.frame ? "T" : "F"));
    }
    // The status changed on the row, so the last activity is stamped with the clock's date and time.
    EXPECT_EQ(cds.text(QStringLiteral("LastActivity")), QStringLiteral("2403051407"));
    // A supplier status change stamps an empty last activity.
    order.orderrec.LastActivity.clear();
    // One minute (60000 ms) takes the clock from 14:07 to 14:08, so a stamp ending in 1408 can
    // only come from this update and not from the loop above. The order status is left as it was,
    // which leaves the supplier status as the cause.
    clock.advance(60000);
    order.orderrec.SupplierStatus = 3;
    order.updaterecord();
    EXPECT_EQ(order.orderrec.LastActivity, QStringLiteral("2403051408"));
    EXPECT_EQ(cds.value(QStringLiteral("SupplierStatus")).toInt(), 3);
}

TEST_F(OrderCodecTest, UTFTableStoresLongTextsAsUTF8)
{
    QStringList columns = basecolumns();
    columns << "Jobdata"
            << "TrackData";
    makecopy(columns, {5, "AB        r1", "AB", "r1", 1, "2401151030", "", "", ""});
    // With this flag the codec encodes texts on writing and decodes them on reading. The record
    // holds plain text throughout, and only the columns hold the encoded form.
    order.UTFTable = true;
    order.readrecord();
    order.orderrec.Reference = QStringLiteral("Größe");
    order.orderrec.Job_Data = QStringLiteral("Äpfel € ok");
    order.updaterecord();
    ASSERT_TRUE(order.pp);
    // The columns are compared with the encoded form, since a read-back through the same codec
    // would also pass if neither direction converted anything.
    EXPECT_EQ(cds.text(QStringLiteral("Jobdata")), TextToUTF8Field(QStringLiteral("Äpfel € ok")));
    EXPECT_EQ(cds.text(QStringLiteral("Reference")), TextToUTF8Field(QStringLiteral("Größe")));
    order.readrecord();
    EXPECT_EQ(order.orderrec.Job_Data, QStringLiteral("Äpfel € ok"));
    // The reference comes back as it was written, however often the order is saved.
    EXPECT_EQ(order.orderrec.Reference, QStringLiteral("Größe"));
    // A second round of saving and reading shows that encoding does not pile up. If a read
    // returned the encoded text, each save would encode it once more and the reference would grow.
    order.updaterecord();
    order.readrecord();
    EXPECT_EQ(order.orderrec.Reference, QStringLiteral("Größe"));

    // Texts stored before the table held UTF-8 are read as they stand and survive a save; the job
    // text's read is reported.
    TQVLDataModule module;
    // The read reports undecodable job text to the global module, so one has to be registered. The
    // pointer is taken back right after the read because the module is a local object, and a
    // pointer left behind would dangle once the test ends.
    QVLDataModule = &module;
    cds.edit();
    cds.setvalue(QStringLiteral("Jobdata"), QStringLiteral("Stärke"));
    cds.setvalue(QStringLiteral("Reference"), QStringLiteral("Maß"));
    cds.post();
    order.readrecord();
    QVLDataModule = nullptr;
    EXPECT_EQ(order.orderrec.Job_Data, QStringLiteral("Stärke"));
    EXPECT_EQ(order.orderrec.Reference, QStringLiteral("Maß"));
    // The entry names the column and the job number of the row, 5. The list holds just this one
    // entry, although the reference was not UTF-8 either.
    EXPECT_EQ(module.sqlerrorlist, QStringList{QStringLiteral("Not UTF-8:Jobdata 5")});
    // Saving converts the old text: the column now decodes to the same word, so the row has moved
    // to UTF-8 without losing its umlaut.
    order.updaterecord();
    EXPECT_EQ(FieldTextFromUTF8(cds.value(QStringLiteral("Jobdata"))), QStringLiteral("Stärke"));
}

TEST_F(OrderCodecTest, InsertIntoSevenColumnsLosesJobAndTrackTextsAndSaysSo)
{
    makecopy(basecolumns(), {});
    order.Nextjobno = 41;
    // Stands in for the look-up of the next job number, which would otherwise need a server. It
    // agrees with Nextjobno, and after the insert Nextjobno has moved on to 42.
    order.findnextautonum = [](const QString &, const QString &, bool) { return qint64(41); };
    order.orderrec.Accountno = QStringLiteral("AB");
    order.orderrec.Reference = QStringLiteral("r9");
    // The id is built from the account and reference, so both have to be set before this call.
    order.orderrec.OrderId = order.makeorderid();
    order.orderrec.Job_Data = QStringLiteral("job text");
    order.orderrec.Track_Data = QStringLiteral("track text");
    order.orderrec.Totalpost = 2.5;
    order.orderrec.Totallist = 10;
    QStringList errors;
    order.logging = true;
    order.addrecord(&errors);
    ASSERT_TRUE(order.pp) << order.perrmess.toStdString();
    EXPECT_EQ(cds.recordcount(), 1);
    EXPECT_EQ(cds.value(QStringLiteral("AutoJobnum")).toInt(), 41);
    EXPECT_EQ(order.orderrec.AutoJobnum, 41);
    EXPECT_EQ(order.Nextjobno, 42);
    // Without a postage column the postage goes into the totals.
    EXPECT_EQ(order.orderrec.Totallist, 12.5);
    // The lost texts are written out in full in the dataset wrapper's log, together with the job
    // number, so they can be recovered from there. The insert still counts as a success, which is
    // why the caller's error list stays empty.
    const QString log = wrapper.loglist.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("Job:41")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error Job data lost:41 job text")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error Track data lost:41 track text")));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(OrderCodecTest, WithoutACopyEveryOperationSaysSo)
{
    // An order that was never given a copy answers each operation with error 10 instead of
    // touching a dataset. addrecord also puts the number into the caller's list as text, and flush
    // has only its return value to say so.
    TDBorder bare;
    bare.readrecord();
    EXPECT_EQ(bare.pperr, 10);
    bare.updaterecord();
    EXPECT_EQ(bare.pperr, 10);
    QStringList errors;
    bare.addrecord(&errors);
    EXPECT_EQ(bare.pperr, 10);
    EXPECT_EQ(errors, QStringList{QStringLiteral("10")});
    bare.deleterecord();
    EXPECT_EQ(bare.pperr, 10);
    EXPECT_FALSE(bare.flush());
    // A closed copy cannot be read.
    makecopy(basecolumns(), {});
    // Having a copy that is closed is a different case from having none, and reading it gives
    // error 3 rather than 10.
    cds.close();
    order.readrecord();
    EXPECT_EQ(order.pperr, 3);
    EXPECT_FALSE(order.pp);
}

// ---- Through the data module, on the server ----------------------------------------------------------

// Every optional column; the primary key is the order id, job numbers are a unique key of their own.
void fullorders(tdbconnection &c, bool sqlite)
{
    // Matches the signature preparedatabase expects for filling in a table. It replaces the orders
    // table the fixture made, and its assertions only leave this function, so the caller has to
    // check for fatal failures.
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE orders")));
    // The rows below are inserted without a column list, so their 25 values must follow this
    // order. Adding or moving a column means changing each row as well.
    const QString sql = QStringLiteral(
        "CREATE TABLE orders (AutoJobnum BIGINT NOT NULL, OrderID VARCHAR(60) NOT NULL PRIMARY KEY, "
        "AccountNo VARCHAR(10), Reference VARCHAR(30), OrderStatus INT, EnteredDate VARCHAR(12), "
        "ReceivedDate VARCHAR(12), Jobdata TEXT, TrackData TEXT, JobTray VARCHAR(10), "
        "TargetDays SMALLINT, TotalList FLOAT, TotalNett FLOAT, TotalCost FLOAT, TotalPost FLOAT, "
        "SupplierCode VARCHAR(8), SupplierStatus SMALLINT, FrameStatus CHAR(1), StockPicked CHAR(1), "
        "SupplierDelivery CHAR(6), Attributes VARCHAR(10), Cancelled VARCHAR(10), Version VARCHAR(2), "
        "Completed VARCHAR(10), LastActivity VARCHAR(10), UNIQUE KEY jobnum (AutoJobnum))");
    QString create = sql;
    if (sqlite) {
        // SQLite does not accept MySQL's named UNIQUE KEY inside CREATE TABLE. The text searched
        // for must match the end of the statement above exactly, or nothing is replaced and the
        // creation fails.
        create.replace(QStringLiteral(", UNIQUE KEY jobnum (AutoJobnum))"),
                       QStringLiteral(", UNIQUE (AutoJobnum))"));
    } else {
        create += QStringLiteral(" CHARACTER SET latin1");
    }
    ASSERT_TRUE(q.exec(create)) << q.lastError().text().toStdString();
    // Job numbers 5, 7 and 9 are taken, with gaps between them. The tests count on this: the next
    // free number is 10, and 5, 7 and 9 serve as duplicates. Job 5 has nearly all its columns
    // filled for the reading test, while job 7 has a null total.
    for (const char *row :
         {"(5, 'AB        R1', 'AB', 'r1', 20, '2401011000', '', 'job 5', 'track 5', 't1', 3, "
          "12.5, 10, 4, 0, 'SUP', 2, 'T', 'F', 'D1', 'x', NULL, '', '', '2401011000')",
          "(7, 'AB        R2', 'AB', 'r2', 1, '2401021000', '', '', '', '', 0, NULL, 0, 0, 0, "
          "'', 0, NULL, NULL, '', '', NULL, '', '', '')",
          "(9, 'ABC       R3', 'ABC', 'r3', 1, '2401031000', '', '', '', '', 0, 0, 0, 0, 0, "
          "'', 0, NULL, NULL, '', '', NULL, '', '', '')"}) {
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO orders VALUES ") + QLatin1String(row)))
            << q.lastError().text().toStdString();
    }
}

class OrdersTableTest : public DataModuleStackTest
{
protected:
    // A connected module whose orders copy holds every order with every column.
    void connect(bool full = true)
    {
        // With full set to false no table function is passed, and the fixture's own orders table
        // with fewer columns stays in place.
        ASSERT_NO_FATAL_FAILURE(preparedatabase(true, full ? fullorders : nullptr));
        module = std::make_unique<TQVLDataModule>();
        // The global pointer is set before the module is initialised and is cleared again in
        // TearDown.
        QVLDataModule = module.get();
        module->initialisesql(folder, QString(), nullptr);
        ASSERT_TRUE(module->fDBConnected) << module->sqlerrorlist.join('\n').toStdString();
        // Running this query fills the orders copy and sets the flags for the columns found, so
        // the order can be used only after it has succeeded.
        module->RunSQLRequest(QStringLiteral("SELECT * FROM `orders`"));
        ASSERT_TRUE(module->RunSQLSuccess) << module->sqlerrorlist.join('\n').toStdString();
        // A plain pointer into the module, which keeps the ownership. It is valid only as long as
        // the module is.
        order = module->DBOrder.get();
        order->logging = true;
        // The job numbers of this test's database are unique.
        order->AutoJobnumisunique = true;
        // The table counts on by itself here; the module's numbering from the settings table is tested
        // with the module.
        order->findnextautonum = nullptr;
    }

    // A connection of the test's own to the same database.
    std::unique_ptr<tdbconnection> own()
    {
        // Checks through this connection see what has reached the database, not what is still
        // pending in the module's copy. It also keeps working after a test has killed the module's
        // connection.
        std::unique_ptr<tdbconnection> c;
        if (sqlite()) {
            c = std::make_unique<tdbconnection>(tdbstack::zeos, tdbdriver::sqlite);
            c->databasename = folder + QStringLiteral("data/lab.db");
        } else {
            c = std::make_unique<tdbconnection>(tdbstack::dbexpress, tdbdriver::mysql);
            testdb::configure(*c, database);
        }
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(c->connect());
        return c;
    }

    QString onserver(const QString &sql)
    {
        auto c = own();
        return testdb::scalar(*c, sql);
    }

    bool find(const QString &orderid)
    {
        // Moves the copy's cursor to the order. Reading, updating and deleting all work on the
        // current row, so a test calls this first.
        return module->cdsQuarendel->locate(QStringLiteral("OrderId"), {orderid}, false, false);
    }

    void neworder(const QString &reference)
    {
        // Starting from a fresh record keeps the job number and texts of the previous order out of
        // the new one. Only the record is filled here; nothing enters the copy until addrecord is
        // called.
        order->orderrec = tdborderrec();
        order->orderrec.Accountno = QStringLiteral("AB");
        order->orderrec.Reference = reference;
        order->orderrec.OrderId = order->makeorderid();
        order->orderrec.OrderStatus = 1;
        order->orderrec.EnteredDate = QStringLiteral("2403051000");
        order->orderrec.Job_Data = QStringLiteral("new job");
    }

    void TearDown() override
    {
        // The global pointer must not outlive the module. The module itself is a member and goes
        // only when the fixture object is destroyed, after this function.
        QVLDataModule = nullptr;
        DataModuleStackTest::TearDown();
    }

    std::unique_ptr<TQVLDataModule> module;
    TDBorder *order = nullptr;
};

TEST_P(OrdersTableTest, ReadsUpdatesAddsAndDeletesOrders)
{
    // An assertion that fails inside connect only ends connect. The wrapper stops the test as
    // well, before it uses an order pointer that is still null.
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(order->totalpostinsql && order->LastActivityinSQL && order->FrameStatusinsql);
    // The Zeos stack's after-open handler leaves the completion column out.
    EXPECT_EQ(order->CompletedinSQL, GetParam() == 0);

    // Reading.
    ASSERT_TRUE(find(QStringLiteral("AB        R1")));
    order->readrecord();
    ASSERT_TRUE(order->pp) << order->perrmess.toStdString();
    const tdborderrec &r = order->orderrec;
    EXPECT_EQ(r.AutoJobnum, 5);
    EXPECT_EQ(r.Accountno, QStringLiteral("AB"));
    EXPECT_EQ(r.OrderStatus, 20);
    EXPECT_EQ(r.Job_Data, QStringLiteral("job 5"));
    EXPECT_EQ(r.Track_Data, QStringLiteral("track 5"));
    // The row holds t1 in lower case; reading turns the tray into upper case.
    EXPECT_EQ(r.JobTray, QStringLiteral("T1"));
    EXPECT_EQ(r.TargetDays, 3);
    EXPECT_DOUBLE_EQ(r.Totallist, 12.5);
    EXPECT_EQ(r.Suppliercode, QStringLiteral("SUP"));
    EXPECT_EQ(r.SupplierStatus, 2);
    EXPECT_TRUE(r.FrameStatus);
    EXPECT_FALSE(r.StockPicked);
    EXPECT_EQ(r.SupplierDelivery, QStringLiteral("D1"));
    EXPECT_EQ(r.Attributes, QStringLiteral("x"));
    EXPECT_FALSE(order->ListisNull);
    EXPECT_EQ(order->getorderid(), QStringLiteral("AB        R1"));
    EXPECT_EQ(order->readvalueint(QStringLiteral("TargetDays")), 3);
    EXPECT_EQ(order->readvaluestring(QStringLiteral("Cancelled")), QString());

    // Updating sends at once.
    order->orderrec.OrderStatus = 38;
    order->orderrec.JobTray = QStringLiteral("T9");
    order->orderrec.StockPicked = true;
    order->updaterecord();
    ASSERT_TRUE(order->pp) << order->perrmess.toStdString();
    // Asks the database for one column of job 5 over a new connection, so each check proves the
    // update was sent and not merely stored in the copy.
    const auto column = [this](const char *name) {
        return onserver(
            QStringLiteral("SELECT %1 FROM orders WHERE AutoJobnum = 5").arg(QLatin1String(name)));
    };
    EXPECT_EQ(column("OrderStatus"), QStringLiteral("38"));
    EXPECT_EQ(column("JobTray"), QStringLiteral("T9"));
    EXPECT_EQ(column("StockPicked"), QStringLiteral("T"));
    // The row already had the attribute x; status 38 appends its 8 to it and does not replace it.
    EXPECT_EQ(column("Attributes"), QStringLiteral("x8"));

    // Adding under the next job number (the table's highest below 99999999, plus one).
    neworder(QStringLiteral("r10"));
    QStringList errors;
    order->addrecord(&errors);
    ASSERT_TRUE(order->pp) << order->perrmess.toStdString();
    // The highest job number in the table is 9, so the order gets 10 and the counter stands at 11
    // for the one after it.
    EXPECT_EQ(order->orderrec.AutoJobnum, 10);
    EXPECT_EQ(order->Nextjobno, 11);
    EXPECT_EQ(onserver(QStringLiteral("SELECT Jobdata FROM orders WHERE AutoJobnum = 10")),
              QStringLiteral("new job"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT OrderID FROM orders WHERE AutoJobnum = 10")),
              padorderid(QStringLiteral("AB"), QStringLiteral("r10"), false));
    // A kept job number is used once.
    neworder(QStringLiteral("r40"));
    order->orderrec.AutoJobnum = 40;
    // Makes addrecord take the number from the record instead of the next one. addrecord switches
    // it off again, since otherwise the following order would try to keep its number too.
    order->KeepJobNo = true;
    order->addrecord(&errors);
    ASSERT_TRUE(order->pp);
    EXPECT_FALSE(order->KeepJobNo);
    EXPECT_EQ(onserver(QStringLiteral("SELECT Reference FROM orders WHERE AutoJobnum = 40")),
              QStringLiteral("r40"));
    EXPECT_TRUE(order->loglist.isEmpty());
    EXPECT_TRUE(module->QVLOrderds->loglist.join('\n').contains(QStringLiteral("Retain Job No:40 AB r40")));

    // Deleting waits for the next flush.
    ASSERT_TRUE(find(QStringLiteral("AB        R2")));
    order->deleterecord();
    ASSERT_TRUE(order->pp);
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders WHERE AutoJobnum = 7")),
              QStringLiteral("1"));
    EXPECT_TRUE(order->flush());
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders WHERE AutoJobnum = 7")),
              QStringLiteral("0"));
    // Three orders at the start, two added and one deleted leave four.
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders")), QStringLiteral("4"));
}

TEST_P(OrdersTableTest, BulkChangesWaitForTheFlushCountOnTheDbExpressStack)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    order->flushcount = 5;
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        neworder(QStringLiteral("bulk%1").arg(i));
        order->addrecord();
        ASSERT_TRUE(order->pp) << order->perrmess.toStdString();
        // flush reports success even when it only holds the changes back, so its result does not
        // say that anything was sent. That is why the rows are counted on the server.
        EXPECT_TRUE(order->flush());
        const QString sent =
            onserver(QStringLiteral("SELECT COUNT(*) FROM orders WHERE Reference LIKE 'bulk%'"));
        // The Zeos stack sends every change; dbExpress keeps five and sends with the sixth.
        EXPECT_EQ(sent, QString::number(GetParam() == 0 ? (i < 6 ? 0 : 6) : i));
    }
    neworder(QStringLiteral("bulk7"));
    order->addrecord();
    // On dbExpress the seventh order is still waiting at this point. forceflush sends it whatever
    // the count says and sets the count back to 0, so later changes are no longer held.
    order->forceflush();
    EXPECT_EQ(order->flushcount, 0);
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders WHERE Reference LIKE 'bulk%'")),
              QStringLiteral("7"));
}

// The copy's unique index refuses a job number in use: tried again with fresh numbers; the third
// refusal ends the insert with error 4 and nothing posted.
TEST_P(OrdersTableTest, KeyViolationIsRetriedTwice)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    // With the index on the copy, a duplicate is refused when the row is posted locally, before
    // the server is asked. This keeps the test apart from the one for server refusals.
    module->cdsQuarendel->addindex(QStringLiteral("jobnum"), QStringLiteral("AutoJobnum"), ixunique);
    struct tcase {
        std::vector<qint64> numbers; // what the job-number look-up hands out
        bool added;
        qint64 jobnum;
    };
    // 5, 7 and 9 are in the table. {5, 12} succeeds at the second attempt and {5, 7, 20} at the
    // third. In the last case 5, 7 and 9 are all refused, so 21 is never asked for and the insert
    // gives up.
    const tcase cases[] = {{{5, 12}, true, 12}, {{5, 7, 20}, true, 20}, {{5, 7, 9, 21}, false, 0}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        size_t next = 0;
        std::vector<bool> forced;
        // The function holds references to variables of this round, so it must be replaced before
        // an order is added in another round. If more numbers are asked for than listed, the last
        // one is repeated and the index stays within range.
        order->findnextautonum = [&](const QString &, const QString &, bool forcemaximum) {
            forced.push_back(forcemaximum);
            return c.numbers[std::min(next++, c.numbers.size() - 1)];
        };
        // An error left by the previous case must not influence this one.
        module->cdsQuarendel_Datasetinerror = false;
        neworder(QStringLiteral("dup%1").arg(n++));
        const int before = module->cdsQuarendel->recordcount();
        order->addrecord();
        EXPECT_EQ(order->pp, c.added) << order->perrmess.toStdString();
        if (c.added) {
            EXPECT_EQ(order->orderrec.AutoJobnum, c.jobnum);
            EXPECT_EQ(
                onserver(QStringLiteral("SELECT Reference FROM orders WHERE AutoJobnum = %1").arg(c.jobnum)),
                order->orderrec.Reference);
        } else {
            EXPECT_EQ(order->pperr, 4);
            EXPECT_EQ(order->perrmess, QStringLiteral("Key violation."));
            // A failed insert has to take its row back and leave edit mode, or the half-made row
            // would be posted with the next operation on the copy.
            EXPECT_EQ(module->cdsQuarendel->recordcount(), before);
            EXPECT_EQ(module->cdsQuarendel->state(), tdatasetstate::browse);
        }
        // The second duplicate rebuilds the number from the table's highest.
        if (forced.size() > 2) {
            EXPECT_TRUE(forced[2]);
        }
    }
    EXPECT_EQ(module->NextNuminc, 1);
}

// The server refuses the job number (a unique key): the order goes in under the next one. A duplicate
// order id (the primary key) is not retried and the failure is reported.
TEST_P(OrdersTableTest, ServerDuplicatesOnInsert)
{
    if (sqlite()) {
        GTEST_SKIP() << "SQLite words its refusals without \"Duplicate\"";
    }
    ASSERT_NO_FATAL_FAILURE(connect());
    neworder(QStringLiteral("dupserver"));
    // Number 9 is taken on the server, while the order id is new. Only the unique key on the job
    // number can refuse this row, and that is the kind of duplicate that is retried.
    order->orderrec.AutoJobnum = 9;
    order->KeepJobNo = true;
    QStringList errors;
    order->addrecord(&errors);
    ASSERT_TRUE(order->pp) << order->perrmess.toStdString();
    EXPECT_EQ(order->orderrec.AutoJobnum, 10);
    EXPECT_EQ(onserver(QStringLiteral("SELECT AutoJobnum FROM orders WHERE Reference = 'dupserver'")),
              QStringLiteral("10"));
    EXPECT_EQ(order->duplicatecount, 1);
    EXPECT_FALSE(order->duplicateprimary);
    const QString log = module->QVLOrderds->loglist.join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Duplicate found"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Repeat:10")));
    // No pending change may remain after the retry, or the next flush would send the row again.
    EXPECT_EQ(module->cdsQuarendel->changecount(), 0);

    // The same order id again.
    neworder(QStringLiteral("dupserver"));
    order->addrecord(&errors);
    EXPECT_FALSE(order->pp);
    EXPECT_EQ(order->pperr, 11);
    EXPECT_TRUE(order->duplicateprimary);
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders WHERE Reference = 'dupserver'")),
              QStringLiteral("1"));
    EXPECT_EQ(module->cdsQuarendel->changecount(), 0);
}

// The server drops the module's connection: the update still arrives, the lost connection is noted.
TEST_P(OrdersTableTest, LostConnectionLosesNothing)
{
    if (sqlite()) {
        GTEST_SKIP() << "an SQLite file has no connection to lose";
    }
    ASSERT_NO_FATAL_FAILURE(connect());
    platform::FakeClock clock;
    platform::ClockOverride overrideclock(clock);
    // Only one of the two connections is in use, depending on the stack. Its connect count is
    // taken beforehand, so the check below can show that the loss led to exactly one new
    // connection.
    tdbconnection *c = module->UsingZeos ? module->ZConnection1.get() : module->SQLConnection1.get();
    const int connects = c->connectcount();
    ASSERT_TRUE(testdb::killconnection(c->connectionid()));

    // The order is found and read in the local copy, so the dead connection is first noticed when
    // the update is sent.
    ASSERT_TRUE(find(QStringLiteral("AB        R2")));
    order->readrecord();
    order->orderrec.OrderStatus = 45;
    order->updaterecord();
    EXPECT_TRUE(order->pp) << order->perrmess.toStdString();
    EXPECT_TRUE(order->goneaway());
    EXPECT_EQ(c->connectcount(), connects + 1);
    EXPECT_EQ(onserver(QStringLiteral("SELECT OrderStatus FROM orders WHERE AutoJobnum = 7")),
              QStringLiteral("45"));
    EXPECT_TRUE(module->QVLOrderds->loglist.join('\n').contains(QStringLiteral("dborder flush error:")));

    // Pending bulk changes survive a kill as well and go with the closing flush.
    order->flushcount = 10;
    neworder(QStringLiteral("afterkill"));
    order->addrecord();
    ASSERT_TRUE(testdb::killconnection(c->connectionid()));
    order->forceflush();
    EXPECT_TRUE(order->pp) << order->perrmess.toStdString();
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders WHERE Reference = 'afterkill'")),
              QStringLiteral("1"));
}

// A write refused in the middle of a batch (the copy closed under it, as a server restart leaves it)
// fails the batch's closing flush, though everything still pending was sent; the next batch is judged
// on its own.
TEST_P(OrdersTableTest, ARefusedWriteFailsItsBatch)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    tclientdataset &copy = *module->cdsQuarendel;
    order->flushcount = 10;
    ASSERT_TRUE(find(QStringLiteral("AB        R2")));
    order->readrecord();
    order->orderrec.OrderStatus = 45;
    // Closing the copy after the read makes the update fail with error 5, with the changed status
    // only in the record.
    copy.close();
    order->updaterecord();
    EXPECT_FALSE(order->pp);
    EXPECT_EQ(order->pperr, 5);
    // The copy is opened again only if the failed update has not already done so, since the batch
    // needs it for the next insert.
    if (!copy.active()) {
        ASSERT_TRUE(module->QVLOrderds->opencds(copy));
    }
    neworder(QStringLiteral("inbatch"));
    order->addrecord();
    ASSERT_TRUE(order->pp) << order->perrmess.toStdString();
    order->forceflush();
    // The closing flush reports 11 for the batch although the later order arrived. A caller that
    // looks only at the end of a batch thus still learns that a write in the middle was refused.
    EXPECT_FALSE(order->pp);
    EXPECT_EQ(order->pperr, 11);
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders WHERE Reference = 'inbatch'")),
              QStringLiteral("1"));

    // forceflush has set the count to 0, so it must be set again to start a new batch. The earlier
    // failure must not carry over into it.
    order->flushcount = 10;
    neworder(QStringLiteral("nextbatch"));
    order->addrecord();
    order->forceflush();
    EXPECT_TRUE(order->pp) << order->perrmess.toStdString();
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM orders WHERE Reference = 'nextbatch'")),
              QStringLiteral("1"));
}

TEST_P(OrdersTableTest, ColumnScriptAddsTheMissingColumns)
{
    ASSERT_NO_FATAL_FAILURE(connect(false));
    EXPECT_FALSE(order->totallistinsql);
    QString shown;
    // Catches the message in a variable, so the test can check that the user is told the name of
    // the script.
    order->showmessage = [&](const QString &text) { shown = text; };
    QString filename;
    order->MakeNewfieldSQL(folder, filename);
    EXPECT_EQ(filename, folder + QStringLiteral("Orders_Newfields.SQL"));
    EXPECT_EQ(shown, filename);
    QStringList lines;
    QFile f(filename);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Accepts both line endings and skips the empty piece after the last one, so the count below
    // is a count of statements.
    lines = QString::fromLatin1(f.readAll())
                .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // The fixture's table already has a Cancelled column.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], QStringLiteral("USE `") + order->databasename + QStringLiteral("`;"));
    EXPECT_EQ(lines[1], QStringLiteral("ALTER TABLE `orders` ADD `TargetDays` SMALLINT(5) UNSIGNED NULL;"));
    EXPECT_EQ(lines[8], QStringLiteral("ALTER TABLE `orders` ADD `FrameStatus` CHAR(1) NULL;"));
    EXPECT_EQ(lines[9], QStringLiteral("ALTER TABLE `orders` ADD `StockPicked` CHAR(1) NULL;"));
    EXPECT_EQ(lines[14], QStringLiteral("ALTER TABLE `orders` ADD `LastActivity` VARCHAR(10) NULL;"));
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("`Cancelled`")));

    // Run at once; the orders query opens again with the new columns.
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(TotalList) + COUNT(LastActivity) FROM orders")),
              QStringLiteral("0"));
    EXPECT_TRUE(module->cdsQuarendel->active());
    EXPECT_TRUE(order->totallistinsql && order->LastActivityinSQL);
    // SQLite has no USE: that statement's error is reported and the others run.
    EXPECT_EQ(module->sqlerrorlist.filter(QStringLiteral(" trying to run USE")).size(), sqlite() ? 1 : 0)
        << module->sqlerrorlist.join('\n').toStdString();
}

// Each test runs once per value. 0 is the dbExpress stack, which the expectations above compare
// GetParam() with; the other two values behave as the Zeos stack.
INSTANTIATE_TEST_SUITE_P(Stacks, OrdersTableTest, ::testing::Values(0, 1, 2));

} // namespace
