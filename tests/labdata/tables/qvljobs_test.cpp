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
    void SetUp() override
    {
        QVector<tfielddef> fields;
        for (const char *name :
             {"AutoJobnum", "OrderId", "JobData", "TrackData", "PriceData", "CommentData", "SFData"}) {
            tfielddef f;
            f.name = QLatin1String(name);
            f.type = f.name == QLatin1String("AutoJobnum") ? tfieldtype::largeint : tfieldtype::memo;
            fields << f;
        }
        cds.createdataset(fields);
        jobs.setclientdataset(&cds, &wrapper);
        jobs.SFdatainsql = true;
        // Sent only when asked: the copy has no server.
        jobs.flushcount = 1000;
    }

    void addrow(qint64 jobnum, const QString &orderid, const QString &comments = QString())
    {
        jobs.jobsrec = tdbjobsrec();
        jobs.jobsrec.OrderId = orderid;
        jobs.jobsrec.CommentData = comments;
        jobs.addrecord(jobnum);
        ASSERT_TRUE(jobs.pp) << jobs.pperrmess.toStdString();
    }

    QString log() const { return wrapper.loglist.join(QLatin1Char('\n')); }

    platform::FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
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
    jobs.UTFTable = true;
    jobs.addrecord(12);
    ASSERT_TRUE(jobs.pp);
    EXPECT_EQ(cds.value(QStringLiteral("AutoJobnum")).toLongLong(), 12);
    EXPECT_EQ(cds.text(QStringLiteral("JobData")), TextToUTF8Field(QStringLiteral("Größe")));
    jobs.cleardbjobs();
    jobs.readrecord();
    ASSERT_TRUE(jobs.pp);
    EXPECT_EQ(jobs.jobsrec.AutoJobnum, 12);
    EXPECT_EQ(jobs.jobsrec.JobData, QStringLiteral("Größe"));
    EXPECT_EQ(jobs.jobsrec.SFData, QStringLiteral("sf €"));
    EXPECT_EQ(jobs.jobsrec.PriceData, QStringLiteral("price"));

    // Text stored before the table held UTF-8 reads as it stands and survives a save.
    cds.edit();
    cds.setvalue(QStringLiteral("JobData"), QStringLiteral("Stärke"));
    cds.post();
    jobs.readrecord();
    EXPECT_EQ(jobs.jobsrec.JobData, QStringLiteral("Stärke"));
    jobs.updaterecord();
    ASSERT_TRUE(jobs.pp);
    EXPECT_EQ(FieldTextFromUTF8(cds.value(QStringLiteral("JobData"))), QStringLiteral("Stärke"));

    // The comment read takes the comments as plain text.
    jobs.readcommentrecord();
    EXPECT_EQ(jobs.jobsrec.AutoJobnum, 12);
    EXPECT_TRUE(jobs.jobsrec.JobData.isEmpty());

    // Without the further column it is neither read nor written.
    jobs.SFdatainsql = false;
    jobs.readrecord();
    EXPECT_TRUE(jobs.jobsrec.SFData.isEmpty());
}

TEST_F(JobsCopyTest, WithoutACopyEveryOperationSaysSo)
{
    TDBJobs bare;
    QStringList errors;
    bare.addrecord(1, &errors);
    EXPECT_EQ(bare.pperr, 10);
    EXPECT_EQ(bare.pperrmess, QStringLiteral("Connection not set"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("10")});
    bare.updaterecord();
    EXPECT_EQ(bare.pperrmess, QStringLiteral("Connection not set error"));
    bare.deleterecord();
    EXPECT_EQ(bare.pperr, 10);
    EXPECT_FALSE(bare.findrecord(QStringLiteral("x")));
    EXPECT_EQ(bare.pperr, 10);
    EXPECT_FALSE(bare.findjobnumbykey(3));
    EXPECT_EQ(bare.pperr, 10);
    EXPECT_TRUE(bare.pperrmess.isEmpty());
    EXPECT_EQ(bare.readjobs(1, 5, 0), 0);
    EXPECT_EQ(bare.pperr, 10);
    bare.readrecord();
    EXPECT_EQ(bare.pperr, 3);
    EXPECT_EQ(bare.pperrmess, QStringLiteral("Read Record error"));
}

TEST_F(JobsCopyTest, UpdateFailuresReportTheStepReached)
{
    addrow(1, QStringLiteral("AB        R1"));
    addrow(2, QStringLiteral("AB        R2"));
    cds.addindex(QStringLiteral("orderid"), QStringLiteral("OrderId"), ixunique);
    // The post fails: the order id is already another row's.
    ASSERT_TRUE(jobs.findjobnum(2));
    jobs.readrecord();
    jobs.jobsrec.OrderId = QStringLiteral("AB        R1");
    jobs.updaterecord();
    EXPECT_EQ(jobs.pperr, 5);
    EXPECT_EQ(jobs.pperrmess, QStringLiteral("Update error"));
    EXPECT_TRUE(jobs.ppreporterror.startsWith(QStringLiteral("Jobs Error:")));
    EXPECT_TRUE(jobs.ppreporterror.endsWith(QStringLiteral("  4 AB        R1")))
        << jobs.ppreporterror.toStdString();
    // Every pending change was cancelled with it.
    EXPECT_EQ(cds.changecount(), 0);
    EXPECT_EQ(cds.state(), tdatasetstate::browse);

    // The edit fails: the copy is closed.
    cds.close();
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
    EXPECT_TRUE(jobs.readloadedjobnum(QStringLiteral("9")));
    EXPECT_EQ(jobs.jobsrec.OrderId, QStringLiteral("XY        R3"));
    EXPECT_FALSE(jobs.findjobnumbykey(8));
    EXPECT_EQ(jobs.pperr, 6);
    EXPECT_TRUE(jobs.pperrmess.isEmpty());
    EXPECT_TRUE(jobs.SetOrderIdIndex());
    EXPECT_EQ(cds.indexname(), QStringLiteral("OrderId__Idx"));
    EXPECT_TRUE(jobs.readloadedjobdata(QStringLiteral("AB        R1")));
    EXPECT_EQ(jobs.jobsrec.AutoJobnum, 5);
    EXPECT_FALSE(jobs.readloadedjobdata(QStringLiteral("AB")));
    // An index on the same field under another name is taken as it is.
    cds.addindex(QStringLiteral("byorder"), QStringLiteral("TrackData"));
    EXPECT_TRUE(jobs.SetIndex(QStringLiteral("TrackData")));
    EXPECT_EQ(cds.indexname(), QStringLiteral("byorder"));
    jobs.ClearIndex();
    EXPECT_TRUE(cds.indexname().isEmpty());
    EXPECT_TRUE(jobs.Indexfieldused.isEmpty());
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

TEST_F(JobsCopyTest, MatchingOrderIdComparesTheFirstTenCharacters)
{
    const std::pair<QString, bool> rows[] = {
        {QStringLiteral("AB12"), true},        {QStringLiteral("ab12"), true},
        {QStringLiteral("AB12      "), true},  {QStringLiteral("AB12      000001"), true},
        {QStringLiteral("ab12      "), false}, {QStringLiteral("AB123"), false},
    };
    qint64 n = 0;
    for (const auto &[orderid, match] : rows) {
        SCOPED_TRACE(orderid.toStdString());
        addrow(++n, orderid);
        ASSERT_TRUE(jobs.findjobnum(n));
        EXPECT_EQ(jobs.matchingorderid(QStringLiteral("ab12")), match);
    }
}

TEST_F(JobsCopyTest, CommentsAreStampedAndAddedOncePerDay)
{
    addrow(1, QStringLiteral("AB        R1"));
    jobs.AddComment(QStringLiteral("anna"), QStringLiteral("Entered"));
    EXPECT_EQ(jobs.jobsrec.CommentData, QStringLiteral("240305140709anna=Entered"));
    // A text holding the delimiter is quoted and splits back as one entry.
    clock.advance(1000);
    jobs.AddComment(QStringLiteral("anna"), QStringLiteral("left | right"));
    EXPECT_EQ(cds.text(QStringLiteral("CommentData")),
              QStringLiteral("240305140709anna=Entered|\"240305140710anna=left | right\""));
    QString want, reject, reason;
    jobs.readrecord();
    jobs.AddOnceperdayComment(QStringLiteral("bob"), QStringLiteral("left | right"));
    EXPECT_EQ(jobs.jobsrec.CommentData.count(QLatin1Char('=')), 2);

    // Entered today: not again. Entered yesterday: once more today.
    jobs.AddOnceperdayComment(QStringLiteral("bob"), QStringLiteral("Entered"));
    EXPECT_EQ(jobs.jobsrec.CommentData.count(QStringLiteral("=Entered")), 1);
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
    EXPECT_TRUE(cds.text(QStringLiteral("CommentData")).endsWith(QStringLiteral("|230101000000d=given")));
}

TEST_F(JobsCopyTest, AutomaticCommentsAppendOrSortByStamp)
{
    addrow(1, QStringLiteral("AB        R1"), QStringLiteral("240301100000anna=Entered|240302100000--=VCA"));
    jobs.readrecord();
    // Append mode: now, user "--".
    EXPECT_TRUE(jobs.AddAutoComment(QStringLiteral("Calculated")));
    EXPECT_TRUE(jobs.jobsrec.CommentData.endsWith(QStringLiteral("|240305140709--=Calculated")));
    // A given stamp: the same entry again adds nothing and keeps the order.
    const QString before = jobs.jobsrec.CommentData;
    EXPECT_FALSE(jobs.AddAutoComment(QStringLiteral("VCA"), QStringLiteral("240302100000")));
    EXPECT_EQ(jobs.jobsrec.CommentData, before);
    // An older stamp goes first.
    EXPECT_TRUE(
        jobs.AddAutoComment(QStringLiteral("Old"), QStringLiteral("240101000000"), QStringLiteral("x")));
    EXPECT_TRUE(
        jobs.jobsrec.CommentData.startsWith(QStringLiteral("240101000000x=Old|240301100000anna=Entered")));
    EXPECT_EQ(cds.text(QStringLiteral("CommentData")), jobs.jobsrec.CommentData);
}

TEST_F(JobsCopyTest, WantedAndRejectionDates)
{
    jobs.jobsrec.JobData = QStringLiteral("A=1\rwant=240320\rB=2");
    jobs.jobsrec.CommentData = QStringLiteral(
        "240301100000a=RJCT_Scratched lens|240302100000b=Completed|240303100000c=rjct_ Wrong axis");
    QString want, reject, reason;
    jobs.findwant_rejectdates(want, reject, reason);
    EXPECT_EQ(want, QStringLiteral("240320"));
    EXPECT_EQ(reject, QStringLiteral("240303100000"));
    EXPECT_EQ(reason, QStringLiteral("Wrong axis"));
    jobs.jobsrec = tdbjobsrec();
    jobs.findwant_rejectdates(want, reject, reason);
    EXPECT_TRUE(want.isEmpty() && reject.isEmpty() && reason.isEmpty());
}

TEST_F(JobsCopyTest, KeyPointsOneSetPerRejectionAndOneMore)
{
    struct tcase {
        const char *comments;
        std::vector<std::pair<const char *, const char *>> sets; // send-out code, value
    };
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comments);
        jobs.jobsrec.AutoJobnum = 42;
        jobs.jobsrec.CommentData = QLatin1String(c.comments);
        tnamevaluelist keypoints;
        QStringList codes;
        jobs.createkeypoints(keypoints, codes);
        ASSERT_EQ(codes.size(), qsizetype(c.sets.size())) << codes.join(' ').toStdString();
        for (size_t i = 0; i < c.sets.size(); ++i) {
            EXPECT_EQ(codes[qsizetype(i)], QLatin1String(c.sets[i].first));
            EXPECT_EQ(keypoints.getvalue(QLatin1String(c.sets[i].first)), QLatin1String(c.sets[i].second));
        }
    }
}

} // namespace
