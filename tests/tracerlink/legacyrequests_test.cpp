// Legacy job requests through the session (Loh, Gerber, IQ, barcode) and the Gerber and IQ replies
// built from a job's records.

#include "tracerlink/legacyrequests.h"
#include "tracerlink/vcaobj.h"

#include "scriptedstream.h"

#include "foundation/fileroutines.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracerlink/vcadata.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Drives the old one-line job requests through a tvcaobj session and checks the Gerber and IQ
// replies built from a job's records. LegacySession feeds raw bytes into a scripted stream, runs
// the session's process(), and reads back the job number, eye flags and answered bytes.
// LegacyReply skips the session: it points a tlegacycommsdefn at its own job object, loads
// records, passes a job number to extractjobnumber() and then builds the reply. That order
// matters, because a trailing + or - on the number decides which eye the reply covers.
class LegacySession : public ::testing::Test
{
protected:
    LegacySession() : session(&clock)
    {
        // The session takes ownership of the stream, so the raw pointer is saved before the move.
        // It is good only while the session keeps this stream.
        auto s = std::make_unique<scriptedstream>();
        stream = s.get();
        session.setstream(std::move(s));
    }
    void poll(const QByteArray &input)
    {
        stream->chunks << input;
        session.process();
    }
    // Declared before the session, which is given its address: members are built in this order and
    // destroyed in reverse, so the clock outlives the session.
    platform::FakeClock clock;
    tvcaobj session;
    scriptedstream *stream = nullptr;
};

TEST_F(LegacySession, RequestsGiveTheJobNumberAndTheEyes)
{
    struct row {
        const char *name;
        int mode; // 0 Loh, 1 Gerber, 3 IQ, 9 barcode
        QList<QByteArray> inputs;
        QString jobno;
        bool rightonly;
        bool leftonly;
        QByteArray sent; // what the host answered
    };
    QByteArray iq(30, ' ');
    // The replacement is exactly 10 characters for 10, so the blank part stays 30 bytes, with "12"
    // at offsets 15 and 16, and the end byte makes 31. The expected "**12" shows the field's two
    // leading blanks returned as asterisks and its trailing blanks gone.
    iq.replace(13, 10, "  12      ");
    iq += '\x03';
    const row rows[] = {
        {"lohleft", 0, {"1234-\r\n"}, "1234", false, true, {}},
        // The right-eye flag is set at the start of the handling and stays.
        {"lohplain", 0, {"1234\r\n"}, "1234", true, false, {}},
        {"gerberright", 1, {"SG1\r\n", "5678+\r\n"}, "5678", true, false, QByteArray(1, 6)},
        {"gerberopen", 1, {"BL1\r\n"}, "", false, false, QByteArray(1, 6)},
        {"iq", 3, {iq}, "**12", false, false, {}},
        {"barcode", 9, {"AB12\r"}, "AB12\r", false, false, {}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh session for each row, so eye flags and modes set by one request cannot reach the
        // next.
        tvcaobj s(&clock);
        auto link = std::make_unique<scriptedstream>();
        scriptedstream *l = link.get();
        s.setstream(std::move(link));
        s.SetLoh(r.mode == 0);
        s.SetLegacy1(r.mode == 1);
        s.SetLegacy2(r.mode);
        s.SetBarcode(r.mode == 9);
        for (const QByteArray &input : r.inputs) {
            l->chunks << input;
            s.process();
        }
        EXPECT_EQ(s.dataobj->d.jobno, r.jobno);
        EXPECT_EQ(s.dataobj->righteyeonly, r.rightonly);
        EXPECT_EQ(s.dataobj->lefteyeonly, r.leftonly);
        // Read once after all inputs of the row: gerberright sends two lines yet expects a single
        // byte of value 6, while the Loh, IQ and barcode rows expect no answer.
        EXPECT_EQ(l->take(), r.sent);
        EXPECT_TRUE(s.selectedconfigurationsent);
        EXPECT_FALSE(s.tracefound);
    }
}

TEST_F(LegacySession, TheReplyComesFromTheSessionsJob)
{
    session.SetLegacy1(true);
    poll("SG1\r\n");
    poll("77\r\n");
    // The records go in after both requests, so the reply must read the session's job when it is
    // made, not when the number arrived. Paired values are right;left: GAX=5;6 ends the reply as
    // AXIS 5 6.
    session.omafileobj->omalist = QStringList{"JOB=77", "SPH=1;1", "LTYP=SV;SV", "GAX=5;6"};
    const QString reply = QString::fromLatin1(session.MakeLegacyOutput());
    EXPECT_TRUE(reply.startsWith(QStringLiteral("JOB 77\r\n"))) << reply.toStdString();
    EXPECT_TRUE(reply.contains(QStringLiteral("\r\nSV 1 1\r\n")));
    EXPECT_TRUE(reply.endsWith(QStringLiteral("AXIS 5 6\r\n")));
}

TEST_F(LegacySession, MarkersFollowTheSessionAndSettingsReachTheIqObject)
{
    session.LabSettings.IQMatchfront = true;
    session.LabSettings.IQRingHt = QStringLiteral("12.00");
    session.SetLegacy2(4);
    // Stops the test here if SetLegacy2 left no object, since the following lines dereference it.
    ASSERT_TRUE(session.Legacydata);
    EXPECT_EQ(session.Legacydata->legacyid, QStringLiteral("I"));
    EXPECT_TRUE(session.Legacydata->IQMatchbase);
    EXPECT_EQ(session.Legacydata->IQringht, QStringLiteral("12.00"));
    EXPECT_TRUE(session.Legacy2bmode);
    session.Setrightleftmarker(false);
    EXPECT_EQ(session.Legacydata->righteyemarker, QLatin1Char('-'));
    session.SetLegacy2(0);
    EXPECT_FALSE(session.Legacy2mode);
}

// ---- Replies
// ------------------------------------------------------------------------------------------------

class LegacyReply : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Only the address is stored. The job is declared before legacy and so is destroyed after
        // it.
        legacy.oma = &job;
        legacy.debugfolder = folder.path();
        legacy.IQringht = QStringLiteral("11.80");
        legacy.IQringdia = QStringLiteral("60");
    }
    void setjob(const QStringList &records)
    {
        job.omalist = records;
        job.listtoomastr();
    }
    QTemporaryDir folder;
    tomafileobj job;
    tlegacycommsdefn legacy;
};

TEST_F(LegacyReply, GerberLinesFromTheJob)
{
    struct row {
        const char *name;
        QStringList records;
        QString jobnumber;
        QStringList lines;
    };
    // Row 1 has no marker, but its empty left SPH makes it right only, so left values become 0;
    // BCSGUP 2.5 turns into SEGDN -2.50. Row 2 has data for both eyes, and the "-" in "5-" zeroes
    // the right; its SEGDN -5.00 comes from SBSGUP 5, not BCSGUP 9. In row 3 the missing DIA,
    // IFRNT and GAX leave blanks, while the missing heights give 0.00.
    const row rows[] = {
        {"rightonlyjob",
         {"JOB=\"77\"", "SPH=-1.00;", "DIA=70;70", "LTYP=SV;SV", "IFRNT=4.00;4.25", "SBSGIN=1;2",
          "BCSGUP=2.5;3", "GAX=90;80"},
         "77",
         {"JOB 77", "DIAM 70 0", "NAME  Right only Job ", "SV 1 0", "FRNT 4.00 0", "SEGIN 1 0",
          "SEGDN -2.50 0", "AXIS 90 0"}},
        {"progressiveleftasked",
         {"JOB=5", "SPH=1;2", "DIA=65;70", "LTYP=PR;PR", "ADD=2.00;2.25", "SBSGUP=4;5", "BCSGUP=9;9",
          "GAX=1;2"},
         "5-",
         {"JOB 5", "DIAM 0 70", "NAME Left Only requested ", "PAL 0 2.25", "FRNT 0 ", "SEGIN 0 ",
          "SEGDN 0 -5.00", "AXIS 0 2"}},
        {"differentlenses",
         {"JOB=9", "SPH=1;1", "LTYP=BI RD;SV", "SWIDTH=28;25", "ADD=2;2"},
         "9",
         {"JOB 9", "DIAM  ", "NAME DIFFERENT LENSES  ", "ROUND 28 0", "FRNT  ", "SEGIN  ", "SEGDN 0.00 0.00",
          "AXIS  "}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        setjob(r.records);
        // One legacy object serves all rows, so this call must also clear the left-only choice of
        // "5-" before "9" is handled.
        legacy.extractjobnumber(r.jobnumber);
        const QString reply = legacy.makegerberreply();
        ASSERT_TRUE(reply.endsWith(QStringLiteral("\r\n")));
        // Without dropping the final line break, split would add an empty last item.
        EXPECT_EQ(reply.chopped(2).split(QStringLiteral("\r\n")), r.lines);
    }
}

TEST_F(LegacyReply, IqRecordHoldsBothEyesInFixedFields)
{
    setjob({"JOB=123456789012", "LNAM=A;B", "GTHK=2.1;2.2", "GBASE=4.25;4.5", "KPRVM=-1.5;0", "KPRVA=90;270",
            "DIA=70;65", "LIND=1.5;1.6", "BETHK=3.25;3"});
    legacy.extractjobnumber(QStringLiteral("123456789012"));
    const QByteArray reply = legacy.makeiqreply(3);
    // 500 record bytes between a start byte 0x02 and an end byte 0x03.
    ASSERT_EQ(reply.size(), 502);
    EXPECT_EQ(reply.front(), '\x02');
    EXPECT_EQ(reply.back(), '\x03');
    const QByteArray record = reply.mid(1, 500);
    // The 12-digit job number is cut to 10, so the eye letter stays at offset 10, here B for both.
    EXPECT_EQ(record.left(16), QByteArray("1234567890B01.50"));
    EXPECT_EQ(record.mid(16, 84), QByteArray(84, '\x16'));
    struct field {
        int offset;
        QByteArray right;
        QByteArray left;
    };
    // Offsets count from the start of an eye's 200-byte block: right at 100, left at 300. Widths
    // are fixed, so a minus sign takes a digit's place (-1.5 gives -01.50), and 3.25 with one
    // decimal gives 003.2. Values the job lacks are zeros, except the ring height and diameter,
    // which come from SetUp.
    const field fields[] = {
        {0, "004.25", "004.50"},  {12, "002.10", "002.20"}, {18, "000.00", "000.00"},
        {24, "-01.50", "000.00"}, {30, "0090", "0270"},     {42, "000.0", "000.0"},
        {64, "70.0", "65.0"},     {68, "003.2", "003.0"},   {73, "01.500", "01.600"},
        {91, "011.80", "011.80"}, {97, "60.0", "60.0"},     {101, "0", "0"},
        {114, "0.000", "0.000"},  {120, "0.00", "0.00"},
    };
    for (const field &f : fields) {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ(record.mid(100 + f.offset, f.right.size()), f.right);
        EXPECT_EQ(record.mid(300 + f.offset, f.left.size()), f.left);
    }
    // Fields end at 128, and 128 + 72 fills the 200-byte block with 0x16.
    EXPECT_EQ(record.mid(100 + 128, 72), QByteArray(72, '\x16'));

    QStringList listing;
    loadlistfromfile(listing, folder.filePath(QStringLiteral("iqdbg.txt")));
    ASSERT_EQ(listing.size(), 1 + 63 + 1);
    EXPECT_TRUE(listing.at(1).startsWith(QStringLiteral("  0 1    ")));
}

TEST_F(LegacyReply, IqRecordWithOneEye)
{
    // Only the left eye has lens data: its block moves to the first place.
    setjob({"JOB=1", "LNAM=;B", "GTHK=;2.2", "GBASE=1;6"});
    // GBASE has a right value too, so that alone does not make the right eye count; LNAM and GTHK
    // are empty there.
    legacy.extractjobnumber(QStringLiteral("1"));
    QByteArray record = legacy.makeiqreply(3).mid(1, 500);
    EXPECT_EQ(record.at(10), 'L');
    EXPECT_EQ(record.mid(100, 6), QByteArray("006.00"));
    EXPECT_EQ(record.mid(300, 200), QByteArray(200, '\x16'));

    // Only the right eye asked for.
    setjob({"JOB=1", "LNAM=A;B", "GTHK=1;2", "GBASE=1;6", "RNGH=9;9", "RNGD=55;55"});
    // Both eyes have data this time, so only the "+" removes the left one.
    legacy.extractjobnumber(QStringLiteral("1+"));
    record = legacy.makeiqreply(4).mid(1, 500);
    EXPECT_EQ(record.at(10), 'R');
    EXPECT_EQ(record.mid(100, 6), QByteArray("001.00"));
    // RNGH=9 replaces the 11.80 of SetUp, which the variant 3 record carried.
    EXPECT_EQ(record.mid(100 + 91, 6), QByteArray("009.00")) << "variant 4 takes the ring height";
    EXPECT_EQ(record.mid(100 + 97, 4), QByteArray("55.0"));
    EXPECT_EQ(record.mid(300, 200), QByteArray(200, '\x16'));
}

} // namespace
