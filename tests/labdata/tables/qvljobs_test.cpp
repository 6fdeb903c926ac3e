// The jobs table object: its rows on a copy of its own (reading, writing, finds, cursor and index,
// comments and key points), and loads by number, order id, customer and lists, writing back and a
// killed connection through the data module on MariaDB (both stacks) and SQLite.

#include "common/testsupport.h"
#include "datamodfixture.h"
#include "foundation/namevaluelist.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljardatabase.h"
#include "labdata/jar/testdatabase.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvljobs.h"
#include "platform/clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace
{

using namespace datamodtest;

// ---- A copy of its own -----------------------------------------------------------------------------

class JobsCopyTest : public ::testing::Test
{
protected:
    // Builds the copy from field definitions instead of a query, so these tests need no database.
    // The wrapper gets no dataset; it is there because the jobs object takes one along with the
    // copy.
    void SetUp() override
    {
        QVector<tfielddef> fields;
        for (const char *name :
             {"AutoJobnum", "OrderId", "JobData", "TrackData", "PriceData", "CommentData", "SFData"}) {
            tfielddef f;
            f.name = QLatin1String(name);
            // The job number is a 64-bit integer and each other column is a memo.
            f.type = f.name == QLatin1String("AutoJobnum") ? tfieldtype::largeint : tfieldtype::memo;
            fields << f;
        }
        cds.createdataset(fields);
        jobs.setclientdataset(&cds, &wrapper);
        // Set by hand, as there is no table here in which the SFData column could be looked up.
        jobs.SFdatainsql = true;
        // Sent only when asked: the copy has no server.
        jobs.flushcount = 1000;
    }

    // Starts from an empty record so that nothing from an earlier row gets in. The assertion ends
    // only this helper: a failure is recorded, but the calling test runs on.
    void addrow(qint64 jobnum, const QString &orderid, const QString &comments = QString())
    {
        jobs.jobsrec = tdbjobsrec();
        jobs.jobsrec.OrderId = orderid;
        jobs.jobsrec.CommentData = comments;
        jobs.addrecord(jobnum);
        ASSERT_TRUE(jobs.pp) << jobs.pperrmess.toStdString();
    }

    QString log() const { return wrapper.loglist.join(QLatin1Char('\n')); }

    // Comment stamps are written as year, month, day, hour, minute and second with two digits
    // each, so this time gives 240305140709.
    platform::FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
    // Must come after the clock in the class: it is built from it and has to be destroyed before
    // it.
    platform::ClockOverride overrideclock{clock};
    tclientdataset cds;
    QVLDatasetdefn wrapper;
    TDBJobs jobs;
};

TEST_F(JobsCopyTest, RowsAreWrittenAndReadBackUTF8WhereTheTableHoldsIt)
{
    jobs.jobsrec.OrderId = QStringLiteral("AB        R1");
    jobs.jobsrec.JobData = QStringLiteral("Größe");
    jobs.jobsrec.TrackData = QStringLiteral("track");
    jobs.jobsrec.PriceData = QStringLiteral("price");
    jobs.jobsrec.SFData = QStringLiteral("sf €");
    // Has to be set before the row is added, because it decides whether the text is stored as
    // UTF-8.
    jobs.UTFTable = true;
    jobs.addrecord(12);
    ASSERT_TRUE(jobs.pp);
    EXPECT_EQ(cds.value(QStringLiteral("AutoJobnum")).toLongLong(), 12);
    EXPECT_EQ(cds.text(QStringLiteral("JobData")), TextToUTF8Field(QStringLiteral("Größe")));
    // Emptying the record first makes sure that the values checked below come from the copy and
    // are not left over from the write.
    jobs.cleardbjobs();
    jobs.readrecord();
    ASSERT_TRUE(jobs.pp);
    EXPECT_EQ(jobs.jobsrec.AutoJobnum, 12);
    EXPECT_EQ(jobs.jobsrec.JobData, QStringLiteral("Größe"));
    EXPECT_EQ(jobs.jobsrec.SFData, QStringLiteral("sf €"));
    EXPECT_EQ(jobs.jobsrec.PriceData, QStringLiteral("price"));

    // Text stored before the table held UTF-8 reads as it stands and survives a save.
    cds.edit();
    // Stored without TextToUTF8Field, as an older row would be. Decoding fails on such text, and
    // readrecord then has to return the raw text instead of an empty string.
    cds.setvalue(QStringLiteral("JobData"), QStringLiteral("Stärke"));
    cds.post();
    jobs.readrecord();
    EXPECT_EQ(jobs.jobsrec.JobData, QStringLiteral("Stärke"));
    jobs.updaterecord();
    ASSERT_TRUE(jobs.pp);
    // FieldTextFromUTF8 gives empty text for anything it cannot decode, so getting the word back
    // shows that the save has turned the old text into UTF-8.
    EXPECT_EQ(FieldTextFromUTF8(cds.value(QStringLiteral("JobData"))), QStringLiteral("Stärke"));

    // The comment read takes the comments as plain text.
    jobs.readcommentrecord();
    EXPECT_EQ(jobs.jobsrec.AutoJobnum, 12);
    // The comment read fills only part of the record and leaves JobData empty, so a record read
    // this way does not hold the whole row.
    EXPECT_TRUE(jobs.jobsrec.JobData.isEmpty());

    // Without the further column it is neither read nor written.
    jobs.SFdatainsql = false;
    jobs.readrecord();
    // The copy still has the column with its text; the flag alone keeps it out of the record.
    EXPECT_TRUE(jobs.jobsrec.SFData.isEmpty());
}

TEST_F(JobsCopyTest, WithoutACopyEveryOperationSaysSo)
{
    // setclientdataset is never called on this object. Each operation has to report that through
    // its codes and return values instead of using the missing copy.
    TDBJobs bare;
    QStringList errors;
    bare.addrecord(1, &errors);
    EXPECT_EQ(bare.pperr, 10);
    EXPECT_EQ(bare.pperrmess, QStringLiteral("Connection not set"));
    // The error code is also added as text to the caller's list, when one is passed.
    EXPECT_EQ(errors, QStringList{QStringLiteral("10")});
    bare.updaterecord();
    EXPECT_EQ(bare.pperrmess, QStringLiteral("Connection not set error"));
    bare.deleterecord();
    EXPECT_EQ(bare.pperr, 10);
    EXPECT_FALSE(bare.findrecord(QStringLiteral("x")));
    EXPECT_EQ(bare.pperr, 10);
    EXPECT_FALSE(bare.findjobnumbykey(3));
    EXPECT_EQ(bare.pperr, 10);
    // findjobnumbykey sets a code but no message, so callers have to look at pperr and not at the
    // text.
    EXPECT_TRUE(bare.pperrmess.isEmpty());
    EXPECT_EQ(bare.readjobs(1, 5, 0), 0);
    EXPECT_EQ(bare.pperr, 10);
    bare.readrecord();
    // readrecord is the exception: a missing copy gives its own read error 3 instead of 10.
    EXPECT_EQ(bare.pperr, 3);
    EXPECT_EQ(bare.pperrmess, QStringLiteral("Read Record error"));
}

TEST_F(JobsCopyTest, UpdateFailuresReportTheStepReached)
{
    addrow(1, QStringLiteral("AB        R1"));
    addrow(2, QStringLiteral("AB        R2"));
    // The unique index makes the copy itself refuse a second row with the same order id, so the
    // failure needs no server.
    cds.addindex(QStringLiteral("orderid"), QStringLiteral("OrderId"), ixunique);
    // The post fails: the order id is already another row's.
    ASSERT_TRUE(jobs.findjobnum(2));
    jobs.readrecord();
    // Job 2 is given the order id of job 1, so the edit and the field values go through and only
    // the post breaks the index.
    jobs.jobsrec.OrderId = QStringLiteral("AB        R1");
    jobs.updaterecord();
    EXPECT_EQ(jobs.pperr, 5);
    EXPECT_EQ(jobs.pperrmess, QStringLiteral("Update error"));
    EXPECT_TRUE(jobs.ppreporterror.startsWith(QStringLiteral("Jobs Error:")));
    // The report ends with the step reached and the order id of the record. Step 4 is the post;
    // pperr is 5 whichever step fails, so this digit is what tells the failures apart.
    EXPECT_TRUE(jobs.ppreporterror.endsWith(QStringLiteral("  4 AB        R1")))
        << jobs.ppreporterror.toStdString();
    // Every pending change was cancelled with it.
    EXPECT_EQ(cds.changecount(), 0);
    EXPECT_EQ(cds.state(), tdatasetstate::browse);

    // The edit fails: the copy is closed.
    cds.close();
    // With the copy closed the update stops at step 1, again with code 5. The record still holds
    // the order id set above, which is why it shows up in this report too.
    jobs.updaterecord();
    EXPECT_EQ(jobs.pperr, 5);
    EXPECT_TRUE(jobs.ppreporterror.endsWith(QStringLiteral("  1 AB        R1")))
        << jobs.ppreporterror.toStdString();
}

TEST_F(JobsCopyTest, FindsCursorAndIndexes)
{
    addrow(5, QStringLiteral("AB        R1"));
    addrow(7, QStringLiteral("ab12"));
    addrow(9, QStringLiteral("XY        R3"));

    // An empty key goes to the first row, reports nothing and finds nothing.
    cds.last();
    EXPECT_FALSE(jobs.findrecord(QString()));
    // The result is false although the code is 0, so a caller has to tell an empty key from a
    // failed search by pperr.
    EXPECT_EQ(jobs.pperr, 0);
    EXPECT_EQ(cds.recno(), 1);
    // Order ids: letter case ignored, a leading part is enough.
    EXPECT_TRUE(jobs.findrecord(QStringLiteral("xy")));
    EXPECT_EQ(cds.value(0).toLongLong(), 9);
    EXPECT_FALSE(jobs.findrecord(QStringLiteral("ZZ")));
    EXPECT_EQ(jobs.pperr, 6);
    EXPECT_EQ(jobs.pperrmess, QStringLiteral("Find error"));
    EXPECT_TRUE(jobs.findjobnum(7));
    EXPECT_FALSE(jobs.findjobnum(8));

    // Through an index: exact keys.
    EXPECT_TRUE(jobs.SetJobnumIndex());
    EXPECT_EQ(jobs.Indexfieldused, QStringLiteral("AutoJobnum"));
    // Takes the number as text, moves to the row through the index and reads it into the record in
    // one call.
    EXPECT_TRUE(jobs.readloadedjobnum(QStringLiteral("9")));
    EXPECT_EQ(jobs.jobsrec.OrderId, QStringLiteral("XY        R3"));
    EXPECT_FALSE(jobs.findjobnumbykey(8));
    EXPECT_EQ(jobs.pperr, 6);
    EXPECT_TRUE(jobs.pperrmess.isEmpty());
    EXPECT_TRUE(jobs.SetOrderIdIndex());
    // The index made for a field is named after it with __Idx on the end.
    EXPECT_EQ(cds.indexname(), QStringLiteral("OrderId__Idx"));
    EXPECT_TRUE(jobs.readloadedjobdata(QStringLiteral("AB        R1")));
    EXPECT_EQ(jobs.jobsrec.AutoJobnum, 5);
    // "AB" begins the order id of job 5 but is not all of it. The search through the index wants
    // the whole key, unlike findrecord above.
    EXPECT_FALSE(jobs.readloadedjobdata(QStringLiteral("AB")));
    // An index on the same field under another name is taken as it is.
    cds.addindex(QStringLiteral("byorder"), QStringLiteral("TrackData"));
    // SetIndex looks for an index by its field, not its name, so it uses this one and makes no
    // second.
    EXPECT_TRUE(jobs.SetIndex(QStringLiteral("TrackData")));
    EXPECT_EQ(cds.indexname(), QStringLiteral("byorder"));
    jobs.ClearIndex();
    EXPECT_TRUE(cds.indexname().isEmpty());
    EXPECT_TRUE(jobs.Indexfieldused.isEmpty());
    // An empty field name is refused.
    EXPECT_FALSE(jobs.AddIndex(QString()));

    // Cursor moves wrap with their codes.
    jobs.firstrecord();
    jobs.nextrecord();
    jobs.nextrecord();
    EXPECT_EQ(jobs.pperr, 0);
    jobs.nextrecord();
    EXPECT_EQ(jobs.pperr, 7);
    EXPECT_EQ(cds.recno(), 1);
    jobs.prevrecord();
    EXPECT_EQ(jobs.pperr, 8);
    EXPECT_EQ(cds.recno(), 3);
    jobs.prevrecord();
    EXPECT_EQ(jobs.pperr, 0);
    EXPECT_EQ(jobs.numberofrecords(), 3);
}

// With every job loaded, reads by order id search the loaded rows and customer loads change nothing.
TEST_F(JobsCopyTest, AllJobsModeReadsTheLoadedRows)
{
    addrow(5, QStringLiteral("AB        R1"));
    addrow(7, QStringLiteral("CD        R2"));
    // From here on reads search the copy, which is all there is: the wrapper has no dataset to
    // send a query to.
    jobs.ReadAllmode = true;
    // The spaces around the order id are trimmed before the search.
    EXPECT_TRUE(jobs.readjobdataviaSQL(QStringLiteral(" CD        R2 ")));
    EXPECT_EQ(jobs.jobsrec.AutoJobnum, 7);
    EXPECT_FALSE(jobs.readjobdataviaSQL(QStringLiteral("EF")));
    // Answers true and leaves both rows loaded, the CD row included. In this mode the caller must
    // not take the loaded rows for one customer's jobs.
    EXPECT_TRUE(jobs.readjobsforcustomer(QStringLiteral("AB"), 0, 0, false));
    EXPECT_EQ(jobs.numberofrecords(), 2);
}

TEST_F(JobsCopyTest, MatchingOrderIdComparesTheFirstTenCharacters)
{
    // All rows are compared with "ab12". The upper-case form matches bare, padded to ten
    // characters, and with an order number after the tenth. The lower-case form matches only bare,
    // not padded. "AB123" fails because its fifth character lies within the ten that count.
    const std::pair<QString, bool> rows[] = {
        {QStringLiteral("AB12"), true},        {QStringLiteral("ab12"), true},
        {QStringLiteral("AB12      "), true},  {QStringLiteral("AB12      000001"), true},
        {QStringLiteral("ab12      "), false}, {QStringLiteral("AB123"), false},
    };
    qint64 n = 0;
    for (const auto &[orderid, match] : rows) {
        SCOPED_TRACE(orderid.toStdString());
        // Each row gets a job number of its own, so that findjobnum can put the cursor on exactly
        // this row.
        addrow(++n, orderid);
        ASSERT_TRUE(jobs.findjobnum(n));
        EXPECT_EQ(jobs.matchingorderid(QStringLiteral("ab12")), match);
    }
}

TEST_F(JobsCopyTest, CommentsAreStampedAndAddedOncePerDay)
{
    addrow(1, QStringLiteral("AB        R1"));
    jobs.AddComment(QStringLiteral("anna"), QStringLiteral("Entered"));
    // An entry is the stamp, the user, an equals sign and the text; entries are separated by "|".
    EXPECT_EQ(jobs.jobsrec.CommentData, QStringLiteral("240305140709anna=Entered"));
    // A text holding the delimiter is quoted and splits back as one entry.
    clock.advance(1000);
    jobs.AddComment(QStringLiteral("anna"), QStringLiteral("left | right"));
    // The whole second entry is put in double quotes because its text holds the separator. The
    // stamp has moved on by the second the clock was advanced.
    EXPECT_EQ(cds.text(QStringLiteral("CommentData")),
              QStringLiteral("240305140709anna=Entered|\"240305140710anna=left | right\""));
    QString want, reject, reason;
    jobs.readrecord();
    // The same text was entered today by another user, so nothing is added: the check goes by day
    // and text, not by user. Counting the equals signs counts the entries, and there are still
    // two.
    jobs.AddOnceperdayComment(QStringLiteral("bob"), QStringLiteral("left | right"));
    EXPECT_EQ(jobs.jobsrec.CommentData.count(QLatin1Char('=')), 2);

    // Entered today: not again. Entered yesterday: once more today.
    jobs.AddOnceperdayComment(QStringLiteral("bob"), QStringLiteral("Entered"));
    EXPECT_EQ(jobs.jobsrec.CommentData.count(QStringLiteral("=Entered")), 1);
    // One full day further is 6 March, 14:07:10, hence the stamp 240306140710. The entry of the
    // day before no longer stops a new one, but the new one stops the call after it.
    clock.advance(24 * 3600 * 1000);
    jobs.AddOnceperdayComment(QStringLiteral("bob"), QStringLiteral("Entered"));
    EXPECT_TRUE(jobs.jobsrec.CommentData.endsWith(QStringLiteral("|240306140710bob=Entered")));
    jobs.AddOnceperdayComment(QStringLiteral("bob"), QStringLiteral("Entered"));
    EXPECT_EQ(jobs.jobsrec.CommentData.count(QStringLiteral("=Entered")), 2);
    EXPECT_EQ(cds.text(QStringLiteral("CommentData")), jobs.jobsrec.CommentData);

    // AddtoCommentStr changes only the record.
    jobs.AddtoCommentStr(QStringLiteral("c"), QStringLiteral("note"));
    EXPECT_NE(cds.text(QStringLiteral("CommentData")), jobs.jobsrec.CommentData);
    jobs.AddCommentTime(QStringLiteral("d"), QStringLiteral("given"), QStringLiteral("230101000000"));
    // Takes the stamp from the caller and writes to the copy. The entry goes to the end although
    // its stamp is the oldest, so this call does not sort.
    EXPECT_TRUE(cds.text(QStringLiteral("CommentData")).endsWith(QStringLiteral("|230101000000d=given")));
}

TEST_F(JobsCopyTest, AutomaticCommentsAppendOrSortByStamp)
{
    // Two entries already in order of their stamps; the sorted insertion below depends on this.
    addrow(1, QStringLiteral("AB        R1"), QStringLiteral("240301100000anna=Entered|240302100000--=VCA"));
    jobs.readrecord();
    // Append mode: now, user "--".
    EXPECT_TRUE(jobs.AddAutoComment(QStringLiteral("Calculated")));
    EXPECT_TRUE(jobs.jobsrec.CommentData.endsWith(QStringLiteral("|240305140709--=Calculated")));
    // A given stamp: the same entry again adds nothing and keeps the order.
    const QString before = jobs.jobsrec.CommentData;
    // False means that nothing was added, not that the call failed: an entry with this stamp and
    // text is already there.
    EXPECT_FALSE(jobs.AddAutoComment(QStringLiteral("VCA"), QStringLiteral("240302100000")));
    EXPECT_EQ(jobs.jobsrec.CommentData, before);
    // Another letter case is another text.
    EXPECT_TRUE(jobs.AddAutoComment(QStringLiteral("vca"), QStringLiteral("240302100000")));
    // Both entries now stand under the same stamp, so a stamp alone does not identify an entry.
    EXPECT_EQ(jobs.jobsrec.CommentData.count(QStringLiteral("240302100000--=")), 2);
    // An older stamp goes first.
    EXPECT_TRUE(
        jobs.AddAutoComment(QStringLiteral("Old"), QStringLiteral("240101000000"), QStringLiteral("x")));
    EXPECT_TRUE(
        jobs.jobsrec.CommentData.startsWith(QStringLiteral("240101000000x=Old|240301100000anna=Entered")));
    EXPECT_EQ(cds.text(QStringLiteral("CommentData")), jobs.jobsrec.CommentData);
}

TEST_F(JobsCopyTest, WantedAndRejectionDates)
{
    // The wanted date is one name=value line among others in the job data, with a carriage return
    // between lines.
    jobs.jobsrec.JobData = QStringLiteral("A=1\rwant=240320\rB=2");
    jobs.jobsrec.CommentData = QStringLiteral(
        "240301100000a=RJCT_Scratched lens|240302100000b=Completed|240303100000c=rjct_ Wrong axis");
    QString want, reject, reason;
    jobs.findwant_rejectdates(want, reject, reason);
    EXPECT_EQ(want, QStringLiteral("240320"));
    // Of the two rejections the last counts, the one of 3 March. The completed entry between them
    // is passed over, the marker is found in either letter case, and the space after it is not
    // part of the reason.
    EXPECT_EQ(reject, QStringLiteral("240303100000"));
    EXPECT_EQ(reason, QStringLiteral("Wrong axis"));
    jobs.jobsrec = tdbjobsrec();
    // The three results still hold the values from the first call, so this also checks that they
    // are emptied when the record has nothing to offer.
    jobs.findwant_rejectdates(want, reject, reason);
    EXPECT_TRUE(want.isEmpty() && reject.isEmpty() && reason.isEmpty());
}

TEST_F(JobsCopyTest, KeyPointsOneSetPerRejectionAndOneMore)
{
    struct tcase {
        const char *comments;
        std::vector<std::pair<const char *, const char *>> sets; // send-out code, value
    };
    // A value has eight parts separated by colons: entered, supplier, sent to supplier, lenses
    // back, frame received, production or VCA, checked, and finished. A missing part stays empty,
    // except the first, which becomes a single space. The seventh takes a QC pass or a rejection,
    // the eighth the shipping, and "Completed" alone fills both, as in the first case. The order
    // of the parts is fixed, so readers can go by position.
    const tcase cases[] = {
        {"240301090000anna=Entered|240301100000--=Sent to Supplier ACME1234 today|240302110000--=Lenses "
         "Received|240303120000--=Completed",
         {{"0000000000004201",
           "240301090000:ACME1234:240301100000:240302110000:::240303120000:240303120000"}}},
        {"240301090000anna=Entered|240301100000--=VCA|240301110000b=Reject chipped|240301120000--=QC - "
         "pass|240301130000--=Shipped",
         {{"0000000000004201", "240301090000:::::240301100000:240301110000:"},
          {"0000000000004202", " ::::::240301120000:240301130000"}}},
        // Sent out with production and no lenses back: production stands for their return.
        {"240301100000--=Add to Supplier       SUPPLIER TWO |240301110000--=Sent to Supplier "
         "XYZ|240301120000--="
         "Start Production|240301130000--=Frame Received",
         {{"0000000000004201", " :SUPPLIER TWO:240301110000:240301120000:240301130000:240301120000::"}}},
        {"", {{"0000000000004201", " :::::::"}}},
    };
    // In the second case the rejection at 11:00 closes set 01 in the seventh part, and the QC and
    // shipping entries after it go into set 02, which has no entered time. In the third the
    // supplier comes from the "Add to Supplier" entry and not from the later "XYZ", and the
    // production time 12:00 appears twice, as the lenses' return and as itself.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comments);
        // The code is the job number filled with zeros to fourteen digits, followed by the
        // two-digit number of the set: job 42 gives 0000000000004201 and 0000000000004202.
        jobs.jobsrec.AutoJobnum = 42;
        jobs.jobsrec.CommentData = QLatin1String(c.comments);
        tnamevaluelist keypoints;
        QStringList codes;
        jobs.createkeypoints(keypoints, codes);
        // Stops this case when the number of sets differs, because the loop below indexes codes by
        // the expected sets.
        ASSERT_EQ(codes.size(), qsizetype(c.sets.size())) << codes.join(' ').toStdString();
        for (size_t i = 0; i < c.sets.size(); ++i) {
            EXPECT_EQ(codes[qsizetype(i)], QLatin1String(c.sets[i].first));
            EXPECT_EQ(keypoints.getvalue(QLatin1String(c.sets[i].first)), QLatin1String(c.sets[i].second));
        }
    }
}

// ---- Through the data module, on the server ----------------------------------------------------------

const char *const jobrows[][3] = {
    {"5", "AB        000001", "240301100000anna=Entered"},
    {"7", "AB        000002", ""},
    {"9", "ABC       000003", ""},
    {"11", "QU        O'Neil \"x\" \\", ""},
    {"100000000", "ZZ        000005", ""},
};

// The jobs table with every column (or without the further one) and the rows above.
void jobstable(tdbconnection &c, bool sqlite, bool withsf)
{
    // The rows go in directly, without the jobs object, so that the reads under test do not depend
    // on its own writing. A failed assertion here only leaves this function; connect() passes it
    // on.
    QSqlQuery q(c.database());
    const QString create =
        QStringLiteral("CREATE TABLE jobs (AutoJobnum BIGINT NOT NULL PRIMARY KEY, OrderId "
                       "VARCHAR(60), JobData TEXT, TrackData TEXT, PriceData TEXT, "
                       "CommentData TEXT") +
        (withsf ? QStringLiteral(", SFData LONGTEXT)") : QStringLiteral(")")) +
        (sqlite ? QString() : QStringLiteral(" CHARACTER SET latin1"));
    ASSERT_TRUE(q.exec(create)) << q.lastError().text().toStdString();
    // The first ten characters of an order id hold the account. "ABC" begins with "AB" and so
    // turns up in loads for "AB". One id holds both kinds of quotes and a backslash, to try out
    // the quoting of values.
    for (const auto &row : jobrows) {
        // Bound values put the id with the quotes and the backslash into the table exactly as
        // written.
        q.prepare(QStringLiteral("INSERT INTO jobs (AutoJobnum, OrderId, JobData, TrackData, PriceData, "
                                 "CommentData) VALUES (?, ?, ?, '', '', ?)"));
        q.addBindValue(QString::fromLatin1(row[0]).toLongLong());
        q.addBindValue(QString::fromLatin1(row[1]));
        q.addBindValue(QStringLiteral("job ") + QLatin1String(row[0]));
        q.addBindValue(QString::fromLatin1(row[2]));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
}

// Three ways lead to the database: the module's own connection, which is under test, the one
// behind lookupdb() for the look-up tables, and a new one for each onserver() call.
class JobsTableTest : public DataModuleStackTest
{
protected:
    // Call it through ASSERT_NO_FATAL_FAILURE: an assertion in here returns only from this
    // function, and the test would go on with jobs still null.
    void connect(bool withsf = true)
    {
        ASSERT_NO_FATAL_FAILURE(
            preparedatabase(false, [withsf](tdbconnection &c, bool lite) { jobstable(c, lite, withsf); }));
        module = std::make_unique<TQVLDataModule>();
        // The global pointer is set before initialisesql runs and has to be cleared in TearDown,
        // as the module belongs to this test.
        QVLDataModule = module.get();
        module->initialisesql(folder, QString(), nullptr);
        ASSERT_TRUE(module->fDBConnected) << module->sqlerrorlist.join('\n').toStdString();
        ASSERT_TRUE(module->DBJobs);
        jobs = module->DBJobs.get();
        // Long lists get the database for their look-up table through this callback. It is called
        // only when needed, so the second connection is not opened by tests that load no long
        // list.
        jobs->lookupdatabase = [this] { return lookupdb(); };
        // The wrapper's log goes to this file at each close.
        module->QVLJobsds->logname = folder + QStringLiteral("jobs.log");
    }

    void TearDown() override
    {
        // The module goes first, since its jobs object holds a callback into this fixture, and the
        // look-up connection goes next. Both are gone before the base class cleans up. The jar
        // error is shared between tests, so one left behind would show in the next.
        module.reset();
        QVLDataModule = nullptr;
        jardb.reset();
        jarerror->clearerror();
        DataModuleStackTest::TearDown();
    }

    // The database as the shared lab tables reach it: a connection of its own.
    tMysqlJardatabase *lookupdb()
    {
        // Opened at the first call and kept until TearDown, so later calls get the same
        // connection.
        if (!jardb) {
            if (sqlite()) {
                jardb = std::make_unique<tMysqlJardatabase>(folder + QStringLiteral("data/lab.db"));
                jardb->UsingZeos = true;
                jardb->zeosprotocol = QStringLiteral("sqlite");
                EXPECT_TRUE(jardb->opendatabase(folder + QStringLiteral("data/lab.db"), QString(), QString(),
                                                QString(), QString(), 0))
                    << jardb->lasterror.toStdString();
            } else {
                jardb = std::make_unique<tMysqlJardatabase>(database);
                // Has to be set before opendatabase, which makes the connection.
                jardb->socketpath = testdb::server().socket;
                EXPECT_TRUE(jardb->opendatabase(database, testdb::username, testdb::password,
                                                QStringLiteral("localhost"), QString(), 3306))
                    << jardb->lasterror.toStdString();
            }
        }
        return jardb.get();
    }

    QString onserver(const QString &sql)
    {
        // A new connection sees only what has reached the database. A change still held in the
        // module's copy does not show here, which is what makes this a check of the writing.
        std::unique_ptr<tdbconnection> c;
        if (sqlite()) {
            c = std::make_unique<tdbconnection>(tdbstack::zeos, tdbdriver::sqlite);
            c->databasename = folder + QStringLiteral("data/lab.db");
        } else {
            c = std::make_unique<tdbconnection>(tdbstack::dbexpress, tdbdriver::mysql);
            testdb::configure(*c, database);
        }
        EXPECT_TRUE(c->connect());
        return testdb::scalar(*c, sql);
    }

    // The job numbers loaded, in the copy's order.
    std::vector<qint64> loaded()
    {
        std::vector<qint64> numbers;
        tclientdataset &c = *module->cdsJobs;
        if (!c.active()) {
            // No job has the number -1, so a closed copy differs from an open one without rows,
            // which gives an empty list.
            return {-1};
        }
        // Leaves the copy's cursor at the end; read a job again before changing one.
        for (c.first(); !c.eof(); c.next()) {
            numbers.push_back(c.value(QStringLiteral("AutoJobnum")).toLongLong());
        }
        return numbers;
    }

    // For loads whose statement promises no order of rows, so that only the set of jobs is
    // compared.
    std::vector<qint64> sorted(std::vector<qint64> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    int lookuptablesleft()
    {
        QStringList names;
        lookupdb()->gettablenamelist(names);
        // Letter case is ignored because a server may store table names in lower case.
        return int(names
                       .filter(QRegularExpression(QStringLiteral("^__TMP"),
                                                  QRegularExpression::CaseInsensitiveOption))
                       .size());
    }

    QString lastsql() const { return module->QVLJobsds->Lastsql; }
    QString log() const
    {
        // Closing the copy moves the entries from the list to the file, so both have to be read to
        // see all of them, in the order they were written.
        QFile f(module->QVLJobsds->logname);
        const QString written = f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
        return written + module->QVLJobsds->loglist.join('\n');
    }

    std::unique_ptr<TQVLDataModule> module;
    std::unique_ptr<tMysqlJardatabase> jardb;
    // Belongs to the module and is no longer valid once TearDown has destroyed it.
    TDBJobs *jobs = nullptr;
};

TEST_P(JobsTableTest, ReadsByNumberOrderIdAndCustomerAndWritesBack)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    platform::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    platform::ClockOverride overrideclock(clock);
    // Nothing in this test sets the flag: it was found from the table, which here has the SFData
    // column.
    EXPECT_TRUE(jobs->SFdatainsql);

    // By number.
    ASSERT_TRUE(jobs->readjobnumviaSQL(100000000));
    EXPECT_EQ(jobs->jobsrec.OrderId, QStringLiteral("ZZ        000005"));
    EXPECT_EQ(jobs->jobsrec.JobData, QStringLiteral("job 100000000"));
    EXPECT_FALSE(jobs->readjobnumviaSQL(6));
    // A job that does not exist leaves an open, empty copy, not the row of the read before it.
    EXPECT_EQ(loaded(), std::vector<qint64>{});

    // By order id (trimmed); caller text stays a value, whatever it holds.
    ASSERT_TRUE(jobs->readjobdataviaSQL(QStringLiteral(" AB        000002 ")));
    EXPECT_EQ(jobs->jobsrec.AutoJobnum, 7);
    ASSERT_TRUE(jobs->readjobdataviaSQL(QString::fromLatin1(jobrows[3][1])));
    EXPECT_EQ(jobs->jobsrec.AutoJobnum, 11);
    // One text each for a single quote, a double quote and a backslash before a quote, which
    // MariaDB reads as an escape. Taken as plain values they match no order id, so the search ends
    // with the ordinary not-found code 6.
    for (const char *hostile : {"x' OR '1'='1", "x\" OR \"1\"=\"1", "x\\' OR 1=1 -- "}) {
        SCOPED_TRACE(hostile);
        EXPECT_FALSE(jobs->readjobdataviaSQL(QLatin1String(hostile)));
        EXPECT_EQ(loaded(), std::vector<qint64>{});
        EXPECT_EQ(jobs->pperr, 6);
    }

    // By customer and range.
    EXPECT_TRUE(jobs->readjobsforcustomer(QStringLiteral("AB"), 0, 0, false));
    EXPECT_EQ(loaded(), (std::vector<qint64>{5, 7, 9}));
    // Both limits count as part of the range. Job 5 falls below 6, so 7 and 9 remain.
    EXPECT_TRUE(jobs->readjobsforcustomer(QStringLiteral("AB"), 6, 20, false));
    EXPECT_EQ(loaded(), (std::vector<qint64>{7, 9}));
    // Without a customer the range alone selects.
    EXPECT_TRUE(jobs->readjobsforcustomer(QString(), 6, 20, false));
    EXPECT_EQ(lastsql(),
              QStringLiteral("SELECT * FROM `jobs` WHERE(`AutoJobnum` >= 6) AND (`AutoJobNum` <= 20) "
                             "ORDER BY `autojobnum` ASC"));
    EXPECT_EQ(loaded(), (std::vector<qint64>{7, 9, 11}));
    EXPECT_TRUE(jobs->readjobsforcustomer(QString(), 0, 0, true));
    EXPECT_EQ(loaded(), (std::vector<qint64>{5, 7, 9, 11, 100000000}));
    // The last argument gives all jobs only when no customer is named; with a name that matches
    // nothing it still loads nothing.
    EXPECT_TRUE(jobs->readjobsforcustomer(QStringLiteral("x' OR '1'='1"), 0, 0, true));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    // "_", "%" and "\\" in an account match only themselves: no other customer's jobs.
    for (const char *account : {"A_", "Q%", "%", "_B", "AB\\"}) {
        SCOPED_TRACE(account);
        // Read as patterns, "A_" and "_B" would match the AB jobs, "Q%" job 11 and "%" all of
        // them.
        EXPECT_TRUE(jobs->readjobsforcustomer(QLatin1String(account), 0, 0, false));
        EXPECT_EQ(loaded(), std::vector<qint64>{}) << lastsql().toStdString();
    }

    // By range.
    EXPECT_EQ(jobs->readjobs(1, 50, 0), 4);
    EXPECT_FALSE(lastsql().contains(QStringLiteral("LIMIT")));
    EXPECT_EQ(jobs->readjobs(1, 50, 2), 2);
    EXPECT_TRUE(lastsql().endsWith(QStringLiteral(" LIMIT 2")));
    EXPECT_EQ(loaded(), (std::vector<qint64>{5, 7}));
    EXPECT_TRUE(log().contains(lastsql()));

    // Written back.
    ASSERT_TRUE(jobs->readjobnumviaSQL(7));
    jobs->jobsrec.JobData = QStringLiteral("changed");
    jobs->jobsrec.SFData = QStringLiteral("sf data");
    // With the flushcount the object starts with, a single change is sent at once, so it can be
    // read on the server without a flush.
    jobs->updaterecord();
    ASSERT_TRUE(jobs->pp) << jobs->pperrmess.toStdString();
    EXPECT_EQ(onserver(QStringLiteral("SELECT JobData FROM jobs WHERE AutoJobnum = 7")),
              QStringLiteral("changed"));
    EXPECT_EQ(onserver(QStringLiteral("SELECT SFData FROM jobs WHERE AutoJobnum = 7")),
              QStringLiteral("sf data"));
    jobs->jobsrec = tdbjobsrec();
    jobs->jobsrec.OrderId = QStringLiteral("NEW       000009");
    jobs->jobsrec.PriceData = QStringLiteral("12.50");
    jobs->addrecord(20);
    ASSERT_TRUE(jobs->pp) << jobs->pperrmess.toStdString();
    EXPECT_EQ(onserver(QStringLiteral("SELECT PriceData FROM jobs WHERE OrderId = 'NEW       000009'")),
              QStringLiteral("12.50"));
    // A number in use is refused by the server: reported, and nothing is left pending.
    jobs->addrecord(20);
    EXPECT_FALSE(jobs->pp);
    EXPECT_EQ(jobs->pperr, 11);
    // Were the refused row to stay pending, it would be sent and refused again with each later
    // save.
    EXPECT_EQ(module->cdsJobs->changecount(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("Jobs Apply update error:1"))) << log().toStdString();
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM jobs WHERE AutoJobnum = 20")),
              QStringLiteral("1"));

    // Comments recorded.
    ASSERT_TRUE(jobs->readjobnumviaSQL(5));
    jobs->AddComment(QStringLiteral("bob"), QStringLiteral("Start Production"));
    // The stamp lies after the clock's time of 5 March, so in order of time the entry also goes
    // last.
    jobs->AddAutoComment(QStringLiteral("Completed"), QStringLiteral("240306080000"));
    ASSERT_TRUE(jobs->pp) << jobs->pperrmess.toStdString();
    EXPECT_EQ(
        onserver(QStringLiteral("SELECT CommentData FROM jobs WHERE AutoJobnum = 5")),
        QStringLiteral("240301100000anna=Entered|240305140709bob=Start Production|240306080000--=Completed"));
    // Read again, so that the key points come from the comments the server holds and not from the
    // record just changed.
    ASSERT_TRUE(jobs->readjobnumviaSQL(5));
    tnamevaluelist keypoints;
    QStringList codes;
    jobs->createkeypoints(keypoints, codes);
    // Job 5, set 01. The production time fills the sixth part, and "Completed" the seventh and
    // eighth. The job was never sent to a supplier, so production does not stand for returned
    // lenses and the fourth part stays empty.
    EXPECT_EQ(keypoints.getvalue(QStringLiteral("0000000000000501")),
              QStringLiteral("240301100000:::::240305140709:240306080000:240306080000"));

    // Deleted with the next flush.
    ASSERT_TRUE(jobs->readjobnumviaSQL(9));
    jobs->deleterecord();
    // deleterecord only marks the deletion in the copy; the row leaves the server with this call.
    EXPECT_TRUE(jobs->flush());
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM jobs WHERE AutoJobnum = 9")),
              QStringLiteral("0"));
}

TEST_P(JobsTableTest, ListsBelowFourHundredAreLiteralFromFourHundredALookUpTable)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const auto numbers = [](int n) {
        QStringList list;
        for (int i = 1; i <= n; ++i) {
            // Gives the odd numbers from 3 to 2n + 1, 799 for 399 entries. They include 5, 7, 9
            // and 11, while 100000000 is even and is not found.
            list << QString::number(i * 2 + 1);
        }
        return list;
    };
    struct tcase {
        int count;
        bool lookup;
    };
    // 399 and 400 lie on either side of the limit. The same four jobs have to come back whichever
    // way is taken.
    for (const tcase c : {tcase{399, false}, tcase{400, true}, tcase{1000, true}}) {
        SCOPED_TRACE(c.count);
        ASSERT_TRUE(jobs->readjobsfromalist(numbers(c.count), QStringLiteral("u1")));
        EXPECT_EQ(sorted(loaded()), (std::vector<qint64>{5, 7, 9, 11}));
        EXPECT_EQ(lastsql().contains(QStringLiteral("__TMP")), c.lookup) << lastsql().left(200).toStdString();
        EXPECT_EQ(lastsql().contains(QStringLiteral(".autojobnum  = ")), c.lookup);
        // The look-up table is made on one connection and read on another, so it has to be an
        // ordinary table, which no server removes by itself; the load must drop it.
        EXPECT_EQ(lookuptablesleft(), 0);
    }
    EXPECT_TRUE(log().contains(QStringLiteral("read job nums, Small search \"3\",\"5\"")));

    // Order ids: the ids of four jobs, one holding quotes and a backslash, among others.
    const auto ids = [](int n) {
        QStringList list;
        for (int i = 0; i < 4; ++i) {
            // Starts at the second row, so the ids belong to jobs 7, 9, 11 and 100000000, and job
            // 5 must not be loaded.
            list << QString::fromLatin1(jobrows[i + 1][1]);
        }
        // One handed over quoted and escaped for SQL already.
        list[0] = QLatin1Char('"') + list[0] + QLatin1Char('"');
        for (int i = int(list.size()); i < n; ++i) {
            // Fills the list up to the wanted length with ids that no job has.
            list << QStringLiteral("XX        %1").arg(i);
        }
        return list;
    };
    for (const tcase c : {tcase{4, false}, tcase{399, false}, tcase{400, true}}) {
        SCOPED_TRACE(c.count);
        ASSERT_TRUE(jobs->readjoborderidsfromalist(ids(c.count), QStringLiteral("u1")));
        EXPECT_EQ(sorted(loaded()), (std::vector<qint64>{7, 9, 11, 100000000}));
        EXPECT_EQ(lastsql().contains(QStringLiteral("__TMP")), c.lookup);
        EXPECT_EQ(lookuptablesleft(), 0);
    }

    // Empty lists load nothing.
    EXPECT_TRUE(jobs->readjobsfromalist({}, QStringLiteral("u1")));
    // A condition that is never true opens the copy with its columns and no rows. An empty IN list
    // would be a syntax error on MariaDB.
    EXPECT_EQ(lastsql(), QStringLiteral("select * from jobs where 1>1"));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    EXPECT_TRUE(jobs->readjoborderidsfromalist({}, QStringLiteral("u1")));
    EXPECT_EQ(loaded(), std::vector<qint64>{});

    // Ready lists: quoted or bare entries are values; anything else is refused.
    EXPECT_TRUE(jobs->readjobnumsfromastr(QStringLiteral("5,\"7\",'9'"), QStringLiteral("u1")));
    EXPECT_EQ(sorted(loaded()), (std::vector<qint64>{5, 7, 9}));
    EXPECT_FALSE(jobs->readjobnumsfromastr(QStringLiteral("5) OR (1=1"), QStringLiteral("u1")));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    // A refused list also empties the copy, so that the rows of the load before are not taken for
    // its result.
    EXPECT_EQ(jobs->pperr, 12);
    EXPECT_TRUE(jobs->readjoborderidsfromastr(QStringLiteral("'AB        000001', \"ZZ        000005\""),
                                              QStringLiteral("u1")));
    EXPECT_EQ(sorted(loaded()), (std::vector<qint64>{5, 100000000}));
    // Accepted, unlike the number list above, because order ids may hold such characters. It
    // counts as text to look for and finds nothing.
    EXPECT_TRUE(jobs->readjoborderidsfromastr(QStringLiteral("'x') OR ('1'='1'"), QStringLiteral("u1")));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    // A quote that is never closed is refused.
    EXPECT_FALSE(jobs->readjoborderidsfromastr(QStringLiteral("'open"), QStringLiteral("u1")));

    // Without a look-up database a long list loads nothing and says so.
    jobs->lookupdatabase = [] { return static_cast<tMysqlJardatabase *>(nullptr); };
    // 400 entries is the shortest list that needs the look-up table. The load fails with code 12
    // rather than falling back to one long statement.
    EXPECT_FALSE(jobs->readjobsfromalist(numbers(400), QStringLiteral("u1")));
    EXPECT_EQ(loaded(), std::vector<qint64>{});
    EXPECT_EQ(jobs->pperr, 12);
    EXPECT_TRUE(log().contains(QStringLiteral("Error No look-up database read_jobs_from a list")));

    // Any statement, and the last one again.
    EXPECT_EQ(jobs->runsql(QStringLiteral("SELECT * FROM jobs WHERE AutoJobnum > 8")), 3);
    EXPECT_TRUE(jobs->clearcds());
    EXPECT_EQ(jobs->numberofrecords(), 0);
    EXPECT_EQ(jobs->runsql(QStringLiteral("SELECT * FROM nosuchtable")), -1);
    EXPECT_TRUE(jobs->ppreporterror.startsWith(QStringLiteral("Error ")))
        << jobs->ppreporterror.toStdString();
}

// The server drops the module's connection: reads reconnect, and a write still arrives.
TEST_P(JobsTableTest, LostConnectionLosesNothing)
{
    if (sqlite()) {
        GTEST_SKIP() << "an SQLite file has no connection to lose";
    }
    ASSERT_NO_FATAL_FAILURE(connect());
    platform::FakeClock clock;
    platform::ClockOverride overrideclock(clock);
    // The same connection the module uses on the chosen stack; its id has to be read anew before
    // each kill, because a reconnect gives it another.
    tdbconnection *c = module->UsingZeos ? module->ZConnection1.get() : module->SQLConnection1.get();

    ASSERT_TRUE(jobs->readjobnumviaSQL(7));
    ASSERT_TRUE(testdb::killconnection(c->connectionid()));
    // The row is already in the copy, so it can be changed while the connection is gone. The loss
    // is first met when updaterecord sends the change.
    jobs->jobsrec.JobData = QStringLiteral("after kill");
    jobs->updaterecord();
    EXPECT_TRUE(jobs->pp) << jobs->pperrmess.toStdString();
    EXPECT_TRUE(jobs->goneaway);
    EXPECT_EQ(onserver(QStringLiteral("SELECT JobData FROM jobs WHERE AutoJobnum = 7")),
              QStringLiteral("after kill"));
    EXPECT_TRUE(log().contains(QStringLiteral("dborder flush:")));

    // A load after a kill reconnects.
    ASSERT_TRUE(testdb::killconnection(c->connectionid()));
    EXPECT_TRUE(jobs->readjobnumviaSQL(5));
    EXPECT_EQ(jobs->jobsrec.OrderId, QStringLiteral("AB        000001"));

    // Held changes survive a kill and go with the closing flush.
    jobs->flushcount = 10;
    jobs->AddComment(QStringLiteral("anna"), QStringLiteral("held"));
    jobs->jobsrec = tdbjobsrec();
    jobs->jobsrec.OrderId = QStringLiteral("HELD      000001");
    jobs->addrecord(30);
    // One change is the comment on job 5, the other the new job 30. Both have to be in the copy
    // before the kill, or the test would not show that held changes survive it.
    ASSERT_EQ(module->cdsJobs->changecount(), 2);
    ASSERT_TRUE(testdb::killconnection(c->connectionid()));
    // Sends what is held although the count of 10 has not been reached. An edited and a new row
    // both have to arrive over the new connection.
    jobs->forceflush();
    EXPECT_TRUE(jobs->pp) << jobs->pperrmess.toStdString();
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(*) FROM jobs WHERE AutoJobnum = 30")),
              QStringLiteral("1"));
    EXPECT_TRUE(onserver(QStringLiteral("SELECT CommentData FROM jobs WHERE AutoJobnum = 5"))
                    .endsWith(QStringLiteral("anna=held")));
}

TEST_P(JobsTableTest, ColumnScriptAddsTheFurtherColumn)
{
    ASSERT_NO_FATAL_FAILURE(connect(false));
    // The missing column is noticed when connecting. Jobs can still be loaded without it, as the
    // next line shows.
    EXPECT_FALSE(jobs->SFdatainsql);
    ASSERT_TRUE(jobs->readjobnumviaSQL(5));
    QString shown;
    // Stands in for the message to the user and catches its text, which is the path of the script.
    jobs->showmessage = [&](const QString &text) { shown = text; };
    jobs->MakeNewfieldsql(folder, QString());
    const QString filename = folder + QStringLiteral("jobs_Newfields.SQL");
    EXPECT_EQ(shown, filename);
    QFile f(filename);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Accepts either kind of line ending, and empty lines do not count.
    const QStringList lines = QString::fromLatin1(f.readAll())
                                  .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("USE `") + module->Databasename + QStringLiteral("`;"),
                                  QStringLiteral("ALTER TABLE `jobs` ADD `SFData` LONGTEXT NULL;")}));
    // COUNT over a column leaves out NULLs, so 0 with five rows in the table means that the column
    // exists and the old rows hold nothing in it. The call has thus changed the table as well as
    // written the script.
    EXPECT_EQ(onserver(QStringLiteral("SELECT COUNT(SFData) FROM jobs")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Stacks, JobsTableTest, ::testing::Values(0, 1, 2));

} // namespace
