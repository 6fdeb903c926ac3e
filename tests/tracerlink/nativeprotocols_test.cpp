// The Nidek and Hoya protocol objects on their own: decoding of records, the job records they give, and
// the exchange steps, including damaged and cut-short data.

#include "tracerlink/hoyaobj.h"
#include "tracerlink/nidekobj.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaobj.h"

#include "nativesim.h"
#include "scriptedstream.h"

#include "foundation/fileroutines.h"
#include "platform/clock.h"
#include "platform/serialports.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <memory>
#include <numbers>
#include <string>

namespace
{

// A Nidek record without check bytes: pattern "F", the eye code, start radius 2000, steps all 0
// except those given (position from 1 -> step), circumferences at 1008, 1013 and 1015.
QByteArray nidekrecord(int eyecode, const QList<QPair<int, int>> &steps, int both = 15000, int right = 15000,
                       int left = 15000)
{
    QByteArray data(1016, '\0');
    data[0] = 'F';
    data[1] = static_cast<char>(eyecode);
    data[6] = static_cast<char>(2000 >> 8);
    data[7] = static_cast<char>(2000 & 0xFF);
    for (const auto &[position, step] : steps)
        data[position - 1] = static_cast<char>(static_cast<signed char>(step));
    auto put = [&data](int position, int value) {
        data[position - 1] = static_cast<char>(value >> 8);
        data[position] = static_cast<char>(value & 0xFF);
    };
    put(1008, both);
    put(1013, right);
    put(1015, left);
    return data;
}

class NidekDecode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logs.isValid());
        nidek.logfolder = logs.path();
    }
    void decode(const QByteArray &data)
    {
        nidek.NidekData = data;
        nidek.badtrace.clear();
        nidek.DecodeNidek();
    }
    QTemporaryDir logs;
    platform::FakeClock clock;
    tNidekObj nidek{&clock};
};

TEST_F(NidekDecode, AnOutlineThatDoesNotCloseIsReadAgainWithoutNineBytesAndTheBetterReadingKept)
{
    struct row {
        const char *name;
        QList<QPair<int, int>> steps;
        int totdelta;
        qsizetype length; // of the data kept
    };
    // Positions 129 and 258 are where check bytes would stand; a second reading drops them.
    const row rows[] = {
        {"closed", {{20, 5}, {21, -5}}, 0, 1016},
        {"secondbetter", {{129, 10}, {258, 15}}, 0, 1009},
        {"secondworse", {{13, 25}, {129, -5}}, 20, 1016},
        // The last step closes the outline only when it is out of range; one in range is kept as read.
        {"laststepcloses", {{20, 7}, {1007, 120}}, 0, 1016},
        {"laststepkept", {{20, 5}, {1007, -3}}, 2, 1016},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        decode(nidekrecord(1, r.steps));
        EXPECT_EQ(nidek.TotDelta, r.totdelta);
        EXPECT_EQ(nidek.NidekData.size(), r.length);
        EXPECT_EQ(nidek.rightlist.readcount(), 1000);
        EXPECT_TRUE(nidek.badtrace.isEmpty()) << nidek.badtrace.toStdString();
    }
}

TEST_F(NidekDecode, EyeCodeDecidesWhichEyeWasReadAndWhichIsMirrored)
{
    // Steps that make the outline lopsided, so a mirror differs from the outline.
    QList<QPair<int, int>> steps;
    for (int i = 1; i <= 999; ++i)
        steps << qMakePair(8 + i, i <= 250 ? 2 : (i <= 500 ? -2 : 0));
    for (const int eyecode : {1, 3}) {
        SCOPED_TRACE(eyecode);
        decode(nidekrecord(eyecode, steps));
        const tradiilist &read = eyecode == 1 ? nidek.rightlist : nidek.leftlist;
        const tradiilist &mirror = eyecode == 1 ? nidek.leftlist : nidek.rightlist;
        ASSERT_EQ(read.readcount(), 1000);
        EXPECT_EQ(read.extractradiuselement(250), 2500);
        // The mirror of angle a is 180 - a: index 250 of the outline is index 250 of the mirror too,
        // while index 0 (the outline's 2000) becomes index 500.
        EXPECT_EQ(mirror.extractradiuselement(500), 2000);
        EXPECT_EQ(mirror.extractradiuselement(0), read.extractradiuselement(500));
    }
}

TEST_F(NidekDecode, CircumferencesFallBackToTheSharedOneAndALargerLeftEyeIsEnlarged)
{
    decode(nidekrecord(1, {}, 19000, 9000, 20000));
    EXPECT_EQ(nidek.rcircum, 19000);
    EXPECT_EQ(nidek.lcircum, 19000);

    // A circle of radius 2000 measures about 12566; the left eye is 300 more.
    decode(nidekrecord(1, {}, 0, 12566, 12866));
    const int right = nidek.rightlist.circ();
    const int left = nidek.leftlist.circ();
    EXPECT_NEAR(left - right, 300, 8);
    EXPECT_LT(nidek.leftlist.extractradiuselement(0) - nidek.rightlist.extractradiuselement(0), 60);
}

TEST_F(NidekDecode, JobRecordsOfAFrameTrace)
{
    decode(nidekrecord(1, {}));
    const QStringList job = nidek.jobrecords();
    ASSERT_GE(job.size(), 2);
    EXPECT_EQ(job.mid(0, 2), (QStringList{"JOB=?", "_NIDEK=1"}));
    EXPECT_TRUE(job.contains(QStringLiteral("HBOX=40.00;40.00")));
    EXPECT_TRUE(job.contains(QStringLiteral("CIRC=150.00;150.00")));
    const qsizetype right = job.indexOf(QStringLiteral("TRCFMT=1;1000;E;R;F"));
    const qsizetype left = job.indexOf(QStringLiteral("TRCFMT=1;1000;E;L;F"));
    ASSERT_GE(right, 0);
    ASSERT_EQ(left, right + 126);
    EXPECT_EQ(job.size(), left + 126);
    EXPECT_EQ(job.at(right + 1), QStringLiteral("R=2000;2000;2000;2000;2000;2000;2000;2000"));
    EXPECT_FALSE(job.join(QLatin1Char('\n')).contains(QLatin1String("BAD=")));
}

TEST_F(NidekDecode, ShortOrDamagedDataIsABadTrace)
{
    // Short: no read past the end, fewer radii, and a reason.
    decode(nidekrecord(1, {}).left(500));
    EXPECT_EQ(nidek.rightlist.readcount(), 500 - 8 + 1);
    EXPECT_TRUE(nidek.badtrace.startsWith(QLatin1String("Short Nidek data"))) << nidek.badtrace.toStdString();
    EXPECT_TRUE(nidek.jobrecords().contains(QStringLiteral("BAD=") + nidek.badtrace));
    decode(QByteArray("F"));
    EXPECT_EQ(nidek.rightlist.readcount(), 0);
    EXPECT_FALSE(nidek.badtrace.isEmpty());

    // Nine blocks and their last bytes, however the tracer fills them: the bytes are removed, never
    // judged, and the record is a good trace.
    for (const char *kind : {"sum", "zeros", "random", "xor"}) {
        SCOPED_TRACE(kind);
        nativesimoptions options;
        options.checkbytes = QLatin1String(kind);
        QByteArray blocks;
        for (const QByteArray &block : nativesim::nidekblocks(options))
            blocks += block;
        ASSERT_EQ(blocks.size(), 9 * 129);
        decode(blocks);
        EXPECT_TRUE(nidek.badtrace.isEmpty()) << nidek.badtrace.toStdString();
        const QList<int> expected = nativesim::nidekradii(options);
        ASSERT_EQ(nidek.rightlist.readcount(), 1000);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(nidek.rightlist.extractradiuselement(i), expected.at(i)) << i;
        EXPECT_FALSE(nidek.jobrecords().join(QLatin1Char('\n')).contains(QLatin1String("BAD=")));
    }
}

TEST_F(NidekDecode, DataLogIsWrittenAndLoadedBackWithTheLoadSwitch)
{
    const QByteArray data = nidekrecord(1, {{30, 7}, {31, -7}});
    decode(data);
    QStringList lines;
    loadlistfromfile(lines, logs.filePath(QStringLiteral("Nidekdata_240115.log")));
    ASSERT_EQ(lines.size(), data.size() - 1);
    EXPECT_EQ(lines.at(0), QStringLiteral("1,70,17921,17921")); // "F", then 1: 0x4601
    EXPECT_TRUE(QFile::exists(logs.filePath(QStringLiteral("nidekread_240115.log"))));
}

TEST_F(NidekDecode, NidekAndScnFilesImportAsJobRecords)
{
    QByteArray blocks;
    for (const QByteArray &block : nativesim::nidekblocks(nativesimoptions()))
        blocks += block;
    const QString nidekfile = logs.filePath(QStringLiteral("job.nidek"));
    const QString scnfile = logs.filePath(QStringLiteral("job.SCN"));
    ASSERT_TRUE(writebytestofile(blocks, nidekfile));
    ASSERT_TRUE(writebytestofile(QByteArray("xy") + blocks, scnfile));
    QStringList fromnidek;
    QStringList fromscn;
    ASSERT_TRUE(nidekfiletorecords(nidekfile, fromnidek, logs.path()));
    ASSERT_TRUE(nidekfiletorecords(scnfile, fromscn, logs.path()));
    EXPECT_EQ(fromnidek.mid(0, 3), (QStringList{"REQ=FIL", "JOB=?", "_NIDEK=1"}));
    EXPECT_TRUE(fromnidek.contains(QStringLiteral("TRCFMT=1;1000;E;R;F")));
    EXPECT_EQ(fromscn, fromnidek);
    QStringList none;
    EXPECT_FALSE(nidekfiletorecords(logs.filePath(QStringLiteral("missing.nidek")), none, logs.path()));
    EXPECT_TRUE(none.isEmpty());
}

TEST(NidekHex, EncodeHexGivesTwoUpperCaseDigitsPerByte)
{
    struct row {
        const char *name;
        QByteArray data;
        QByteArray hex;
    };
    const row rows[] = {
        {"empty", {}, {}},
        {"every nibble", QByteArray("\x00\x0f\x10\xab\xcd\xef\xff", 7), "000F10ABCDEFFF"},
        {"record start", QByteArray("F\x01\x00\x14\x17\x70", 6), "460100141770"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        tNidekObj nidek;
        nidek.NidekData = r.data;
        nidek.encodehex();
        EXPECT_EQ(nidek.NidekData, r.hex);
    }
}

TEST(NidekHex, DecodeHexReversesTheCopy)
{
    struct row {
        const char *name;
        QByteArray hex;
        QByteArray data;
    };
    const row rows[] = {
        {"empty", {}, {}},
        {"upper case", "000F10ABCDEFFF", QByteArray("\x00\x0f\x10\xab\xcd\xef\xff", 7)},
        {"lower case", "abff", QByteArray("\xab\xff", 2)},
        {"odd last digit dropped", "4601A", QByteArray("F\x01", 2)},
        {"other characters count 0", "G1zZ", QByteArray("\x01\x00", 2)},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        tNidekObj nidek;
        nidek.NidekData = r.hex;
        nidek.decodehex();
        EXPECT_EQ(nidek.NidekData, r.data);
    }
    // A whole record, bytes of every value included, comes back as it was.
    QByteArray record;
    for (const QByteArray &block : nativesim::nidekblocks(nativesimoptions()))
        record += block;
    for (int b = 0; b < 256; ++b)
        record += static_cast<char>(b);
    tNidekObj nidek;
    nidek.NidekData = record;
    nidek.encodehex();
    EXPECT_EQ(nidek.NidekData.size(), record.size() * 2);
    nidek.decodehex();
    EXPECT_EQ(nidek.NidekData, record);
}

TEST(NidekHex, InHexFormatLooksAtTheFirst500Characters)
{
    const QByteArray hex500 = QByteArray("0123456789ABCDEF").repeated(32).left(500);
    QByteArray record;
    for (const QByteArray &block : nativesim::nidekblocks(nativesimoptions()))
        record += block;
    tNidekObj encoded;
    encoded.NidekData = record;
    encoded.encodehex();
    struct row {
        const char *name;
        QByteArray data;
        bool hex;
    };
    const row rows[] = {
        {"500 digits", hex500, true},
        {"binary after the first 500", hex500 + QByteArray("\x01\xff zz", 5), true},
        {"a record's copy", encoded.NidekData, true},
        {"499 digits", hex500.left(499), false},
        {"empty", {}, false},
        {"lower-case digit", hex500.left(499) + "a", false},
        {"letter past F first", "G" + hex500.mid(1), false},
        {"blank in the middle", hex500.left(250) + " " + hex500.mid(251), false},
        {"the record itself", record, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        tNidekObj nidek;
        nidek.NidekData = r.data;
        EXPECT_EQ(nidek.inhexformat(), r.hex);
    }
}

TEST_F(NidekDecode, LoadRadiiListRebuildsTheRadiusStepsTheDecoderReads)
{
    // A closed outline of 1000 radii with steps in both directions.
    tradiilist shape;
    for (int i = 0; i < 1000; ++i) {
        const double angle = i * 0.36;
        shape.addradiilist(angle, 2400 + static_cast<int>(std::nearbyint(
                                             300 * std::cos(2 * angle * std::numbers::pi / 180))));
    }
    ASSERT_EQ(shape.readcount(), 1000);

    const QByteArray plain = nidekrecord(1, {{20, 5}, {21, -5}});
    // The same record as nine blocks, each ended by a check byte of 0xEE.
    QByteArray blocks;
    for (int k = 0; k < 9; ++k)
        blocks += plain.mid(k * 128, 128).leftJustified(128, '\0') + '\xee';
    struct row {
        const char *name;
        QByteArray data;
        qsizetype length;      // of the data afterwards
        QList<qsizetype> kept; // indices whose bytes stay as they were
        bool leftread;         // eye code 0: the outline read is the left one
    };
    const row rows[] = {
        {"plain record", plain, 1016, {0, 1, 3, 4, 5, 1007, 1012, 1013, 1014, 1015}, false},
        {"check bytes in", blocks, 1161, {0, 1, 128, 257, 386, 515, 644, 773, 902, 1031, 1160}, false},
        {"two bytes late", QByteArray("\x02\x03", 2) + plain, 1018, {0, 1, 2, 3, 1009, 1014, 1017}, false},
        {"no data yet", {}, 1016, {}, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        nidek.NidekData = r.data;
        ASSERT_TRUE(nidek.loadradiilist(shape));
        const QByteArray loaded = nidek.NidekData;
        EXPECT_EQ(loaded.size(), r.length);
        for (const qsizetype i : r.kept)
            EXPECT_EQ(loaded.at(i), r.data.at(i)) << "byte " << i;
        decode(loaded);
        const tradiilist &read = r.leftread ? nidek.leftlist : nidek.rightlist;
        ASSERT_EQ(read.readcount(), 1000);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(read.extractradiuselement(i), shape.extractradiuselement(i)) << i;
        EXPECT_EQ(nidek.TotDelta, shape.extractradiuselement(999) - shape.extractradiuselement(0));
    }

    // Shapes the record cannot hold leave the data as it was.
    tradiilist short999;
    tradiilist bigstep;
    for (int i = 0; i < 1000; ++i) {
        if (i < 999)
            short999.addradiilist(i * 0.36, 2000);
        bigstep.addradiilist(i * 0.36, i == 500 ? 2101 : 2000);
    }
    for (const tradiilist *bad : {&short999, &bigstep}) {
        nidek.NidekData = plain;
        EXPECT_FALSE(nidek.loadradiilist(*bad));
        EXPECT_EQ(nidek.NidekData, plain);
    }
}

TEST(NidekHandshake, StepsThroughTheExchangeBlockByBlock)
{
    platform::FakeClock clock;
    tNidekObj nidek(&clock);
    nidek.NidekStatus = tNidekObj::start;
    bool decode = false;
    // What the host sends at each state, and the block that moves it on.
    EXPECT_EQ(nidek.handshake({}, decode), QByteArray(1, 5));
    nidek.addinput(QByteArray(1, 6));
    EXPECT_EQ(nidek.handshake(nidek.takeblock(false), decode), QByteArray("R\0\0\x09[", 5));
    nidek.addinput(QByteArray(1, 6));
    EXPECT_EQ(nidek.handshake(nidek.takeblock(false), decode), QByteArray(1, 4));
    nidek.addinput(QByteArray(1, 5));
    EXPECT_EQ(nidek.handshake(nidek.takeblock(false), decode), QByteArray(1, 6));
    // The header and a first block arrive together: one block a poll, the header first.
    QByteArray blocks;
    for (const QByteArray &block : nativesim::nidekblocks(nativesimoptions()))
        blocks += block;
    nidek.addinput(QByteArray("LT900") + blocks.left(200));
    EXPECT_EQ(nidek.takeblock(false), QByteArray("LT900"));
    nidek.handshake("LT900", decode);
    EXPECT_EQ(nidek.takeblock(false), blocks.left(129));
    // A stalled rest is taken whole once two seconds passed without growth.
    EXPECT_TRUE(nidek.takeblock(false).isEmpty());
    EXPECT_FALSE(nidek.addinput({}));
    clock.advance(2001);
    EXPECT_TRUE(nidek.addinput({}));
    EXPECT_EQ(nidek.takeblock(true), blocks.mid(129, 71));
    EXPECT_FALSE(decode);
}

// ---- Hoya
// ---------------------------------------------------------------------------------------------------

class HoyaObj : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logs.isValid());
        hoya.logfolder = logs.path();
        hoya.clear();
    }
    // Feeds one input and gathers what the host queues.
    QList<QByteArray> feed(const QByteArray &input, bool *taken = nullptr)
    {
        bool t = false;
        const QList<QByteArray> out = hoya.step(input, t);
        if (taken)
            *taken = t;
        return out;
    }
    // Drives the exchange up to the data.
    void uptodata()
    {
        EXPECT_EQ(feed({}), QList<QByteArray>{"C"});
        EXPECT_EQ(feed(QByteArray(1, 6)), QList<QByteArray>{"I"});
        EXPECT_TRUE(feed("HEADER").isEmpty());
        EXPECT_EQ(feed("RT"), QList<QByteArray>{"TS"});
    }
    QTemporaryDir logs;
    platform::FakeClock clock;
    tHoyaObj hoya{&clock};
    nativesimoptions sim;
};

TEST_F(HoyaObj, TheRecordIsTakenExactlyOnceAndDecodedIntoBothEyes)
{
    sim.protocol = QStringLiteral("hoya");
    uptodata();
    const QByteArray data = QByteArray("T") + nativesim::hoyarecord(sim);
    bool taken = false;
    // In pieces, one of them a lone byte: all of it is data.
    feed(data.left(1000), &taken);
    EXPECT_FALSE(taken);
    feed(data.mid(1000, 1), &taken);
    EXPECT_FALSE(taken);
    feed(data.mid(1001) + "junk", &taken);
    ASSERT_TRUE(taken);
    EXPECT_EQ(hoya.HoyaDatastr, data.mid(1));
    EXPECT_TRUE(hoya.InputBufferString.isEmpty());
    EXPECT_TRUE(hoya.badtrace.isEmpty()) << hoya.badtrace.toStdString();
    // More bytes after the record start nothing: no second report.
    feed(data.left(2000) + data, &taken);
    EXPECT_FALSE(taken);

    hoya.DecodeHoyaData();
    EXPECT_EQ(hoya.rradiilist.readcount(), 1500);
    EXPECT_EQ(hoya.lradiilist.readcount(), 1500);
    EXPECT_EQ(hoya.rframecurve, 450);
    EXPECT_EQ(hoya.ltilt, 260);
    const QStringList job = hoya.jobrecords();
    const qsizetype right = job.indexOf(QStringLiteral("TRCFMT=1;1500;E;R;F"));
    const qsizetype left = job.indexOf(QStringLiteral("TRCFMT=1;1500;E;L;F"));
    ASSERT_GE(right, 0);
    ASSERT_EQ(left, right + 189);
    EXPECT_EQ(job.at(left - 1).count(QLatin1Char(';')), 3); // the last line holds four radii
    EXPECT_TRUE(job.contains(QStringLiteral("FCRV=4.50;4.60")));
    EXPECT_TRUE(job.contains(QStringLiteral("ZTILT=2.50;2.60")));

    // A new ACK starts over; the old header stays and the new one is added.
    EXPECT_EQ(feed(QByteArray(1, 6)), QList<QByteArray>{"I"});
    feed("SECOND");
    EXPECT_EQ(hoya.HoyaHeaderstr, QByteArray("HEADERSECOND"));
}

TEST_F(HoyaObj, CommandsNakAndRtInsideTheHeader)
{
    EXPECT_EQ(feed({}), QList<QByteArray>{"C"});
    EXPECT_TRUE(feed({}).isEmpty()); // "C" goes once
    // A first NAK before any header asks again, a second one not.
    EXPECT_EQ(feed(QByteArray(1, 21)), QList<QByteArray>{"I"});
    EXPECT_TRUE(feed(QByteArray(1, 21)).isEmpty());
    EXPECT_EQ(hoya.LastHoya, 'I');
    // "RT" inside a longer input is header.
    EXPECT_TRUE(feed("xxRTxx").isEmpty());
    EXPECT_EQ(hoya.HoyaHeaderstr, QByteArray("xxRTxx"));
    // A lone "T" is a command too.
    EXPECT_EQ(feed("T"), QList<QByteArray>{"TS"});
    EXPECT_EQ(hoya.LastHoya, 'T');
}

TEST_F(HoyaObj, StalledShortAndShiftedDataAreBadTraces)
{
    sim.protocol = QStringLiteral("hoya");
    const QByteArray data = QByteArray("T") + nativesim::hoyarecord(sim);
    bool taken = false;

    uptodata();
    feed(data.left(1600), &taken);
    EXPECT_FALSE(taken);
    clock.advance(2000);
    feed({}, &taken);
    EXPECT_FALSE(taken);
    clock.advance(1);
    feed({}, &taken);
    ASSERT_TRUE(taken);
    EXPECT_EQ(hoya.badtrace, QStringLiteral("Short Hoya data: 1599 of 3058 bytes"));
    hoya.DecodeHoyaData();
    // The right eye's steps are all in; the left eye's are not.
    EXPECT_EQ(hoya.rradiilist.readcount(), 1500);
    EXPECT_EQ(hoya.lradiilist.readcount(), 0);
    const QStringList job = hoya.jobrecords();
    EXPECT_TRUE(job.contains(QStringLiteral("BAD=") + hoya.badtrace));
    // A short record is no job: it carries no trace records, so nothing is saved from it.
    EXPECT_TRUE(job.filter(QRegularExpression(QStringLiteral("^(TRCFMT|R)="))).isEmpty());
    // The left eye is not valid: its values are empty and both DBL shares are the right one.
    const QString hbox = job.filter(QRegularExpression(QStringLiteral("^HBOX="))).value(0);
    EXPECT_TRUE(hbox.endsWith(QLatin1Char(';'))) << hbox.toStdString();
    EXPECT_TRUE(job.contains(QStringLiteral("DBL=18.00")));
    EXPECT_TRUE(job.contains(QStringLiteral("_LDBL2=9.00")));

    // A stray byte in the data moves the record out of step.
    EXPECT_EQ(feed(QByteArray(1, 6)), QList<QByteArray>{"I"});
    EXPECT_EQ(feed("RT"), QList<QByteArray>{"TS"});
    feed(data.left(500) + 'x' + data.mid(500), &taken);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(hoya.badtrace.contains(QLatin1String("out of step"))) << hoya.badtrace.toStdString();
}

TEST_F(HoyaObj, SixteenBitFieldsAreUnsignedAndTheDumpHasEveryRecordByte)
{
    hoya.HoyaHeaderstr = "HDR";
    QByteArray record(100, '\0');
    hoya.HoyaDatastr = record;
    hoya.DecodeHoyaData();
    EXPECT_EQ(hoya.rNose, 0);
    QByteArray full(tHoyaObj::recordsize, '\0');
    full[1524] = 0x10;
    full[1525] = static_cast<char>(0xFF);
    hoya.HoyaDatastr = full;
    hoya.DecodeHoyaData();
    EXPECT_EQ(hoya.rNose, 65296);

    hoya.HoyaDatastr = record;
    hoya.DecodeHoyaData();
    hoya.dump();
    QStringList lines;
    loadlistfromfile(lines, logs.filePath(QStringLiteral("hoyadebug.txt")));
    ASSERT_EQ(lines.size(), 1 + 3 + 1 + 3058);
    EXPECT_EQ(lines.at(0), QStringLiteral("Header"));
    EXPECT_EQ(lines.at(4), QStringLiteral("Data"));
}

} // namespace

TEST_F(HoyaObj, AnswersThatShareOneReadAreEachTaken)
{
    const QByteArray ack(1, 6);
    const QByteArray nak(1, 21);
    const struct {
        const char *name;
        QByteArray read;
        QList<QByteArray> sent;
        QByteArray header;
    } rows[] = {
        {"two ACKs", ack + ack, {"I", "I"}, {}},
        {"an ACK and the header with its RT", ack + "HDR1RT", {"I", "TS"}, "HDR1"},
        {"a NAK and the header", nak + "HDR2", {"I"}, "HDR2"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        tHoyaObj fresh(&clock);
        fresh.clear();
        bool taken = false;
        EXPECT_EQ(fresh.step({}, taken), QList<QByteArray>{"C"});
        EXPECT_EQ(fresh.step(r.read, taken), r.sent);
        EXPECT_EQ(fresh.HoyaHeaderstr, r.header);
    }
}

// A run of ACKs in one read is walked in place: the step runs on a thread with a small stack, so a
// step that went deeper per answer would overflow it. At most eight "I" go out per read; every other
// ACK is dropped and counted, and the exchange goes on with the header that follows.
TEST_F(HoyaObj, ARunOfAcksIsWalkedInPlaceWithItsAnswersBounded)
{
    constexpr qsizetype acks = 300000;
    constexpr qsizetype answered = 8; // the bound of "I" answers per read, written out
    EXPECT_EQ(feed({}), QList<QByteArray>{"C"});
    QList<QByteArray> out;
    qsizetype dropped = 0;
    QThread *runner = QThread::create([&] {
        bool taken = false;
        out = hoya.step(QByteArray(acks, 6) + "HDRRT", taken);
        dropped = hoya.takedropped();
    });
    runner->setStackSize(256 * 1024);
    runner->start();
    ASSERT_TRUE(runner->wait(60000));
    delete runner;
    QList<QByteArray> expected(answered, QByteArray("I"));
    expected << QByteArray("TS");
    EXPECT_EQ(out, expected);
    EXPECT_EQ(dropped, acks - answered);
    EXPECT_EQ(hoya.HoyaHeaderstr, "HDR");
    // The next read has its own bound.
    bool taken = false;
    EXPECT_EQ(hoya.step(QByteArray(3, 6), taken), (QList<QByteArray>{"I", "I", "I"}));
}

// A Hoya tracer whose port opens only after the session started (switched on late, or plugged in
// again) gets its "C" once the port is open, every time it opens.
TEST(HoyaLatePort, EveryOpenOfThePortSendsTheStart)
{
    constexpr int hoyaport = 15;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("hoya"));
    platform::setPortDevice(hoyaport, link);
    platform::FakeClock clock;
    tvcaobj session(&clock);
    session.portsettings.setportsettings(hoyaport, 9600, 8, 0, 1, 0);
    session.SetHoya(true);
    session.Hoya->logfolder = dir.path();
    session.openport();
    ASSERT_FALSE(session.vcacom->Opened());
    ASSERT_TRUE(session.vcacom->Waiting());
    for (int poll = 0; poll < 5; ++poll)
        session.process(); // the "C" of these polls goes nowhere

    // The tracer's side of a line: "C" must reach it; its two ACKs in one read bring "I" twice.
    const auto served = [&](int &master) {
        int slave = -1;
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), link));
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        clock.advance(tvcaobj::portretrymsecs);
        QByteArray got;
        const auto readmaster = [&] {
            char buf[64];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                got += QByteArray(buf, n);
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                session.process();
                readmaster();
                return got.contains('C');
            },
            5000))
            << session.loggingtext.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(session.vcacom->Opened());
        got.clear();
        ASSERT_EQ(::write(master, "\x06\x06", 2), 2);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                session.process();
                readmaster();
                return got.count('I') == 2;
            },
            5000))
            << got.toStdString();
    };
    int first = -1;
    ASSERT_NO_FATAL_FAILURE(served(first));
    // Unplugged and plugged in again: the line hangs up, the tracer makes its link anew.
    ::close(first);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            session.process();
            return session.vcacom->Lost();
        },
        5000));
    int second = -1;
    ASSERT_NO_FATAL_FAILURE(served(second));
    ::close(second);
    session.closeport();
    platform::setPortDevice(hoyaport, {});
}

// The Hoya tracer's bytes may come split over the reads at any point: the tracer's answers to the host
// (its ACK, its header with "RT", its "T" and record) are cut at one split point each and delivered one
// piece a poll through a scripted link, two jobs in a row. Every split gives the host's same commands,
// the same header and the same two jobs as the record itself decodes to.
TEST(HoyaSplitReads, AnySplitOfTheTracersBytesGivesTheSameExchangeAndJobs)
{
    nativesimoptions sim;
    sim.protocol = QStringLiteral("hoya");
    sim.jobs = 2;
    const QByteArray header("GT-SIM HEADER 01");
    QList<QStringList> expected;
    for (int job = 1; job <= 2; ++job) {
        tHoyaObj reference;
        reference.HoyaDatastr = nativesim::hoyarecord(sim, job);
        reference.DecodeHoyaData();
        expected << reference.jobrecords();
    }
    const qsizetype datasize = 1 + tHoyaObj::recordsize;
    // 0: each answer in one read. Then every split of the header and its "RT", and the data cut
    // after its leading "T", inside the left eye and before its last byte.
    QList<qsizetype> splits;
    for (qsizetype k = 0; k <= header.size() + 2; ++k)
        splits << k;
    splits << 1600 << datasize - 1;

    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    for (const qsizetype split : std::as_const(splits)) {
        SCOPED_TRACE("split at " + std::to_string(split));
        nativesim tracer(sim);
        platform::FakeClock clock;
        tvcaobj session(&clock);
        auto owned = std::make_unique<scriptedstream>();
        scriptedstream *stream = owned.get();
        session.setstream(std::move(owned));
        session.portsettings.vcaport = 1;
        session.SetHoya(true);
        session.Hoya->logfolder = logs.path();

        QList<QByteArray> reads; // what the tracer sent, one piece a read
        QByteArray hostsent;
        QList<QStringList> jobs;
        for (int poll = 0; poll < 100 && jobs.size() < 2; ++poll) {
            if (!reads.isEmpty())
                stream->chunks << reads.takeFirst();
            session.process();
            const QByteArray out = stream->take();
            hostsent += out;
            if (out.isEmpty())
                continue;
            QByteArray answer;
            for (const simchunk &chunk : tracer.receive(out))
                answer += chunk.bytes;
            if (split > 0 && answer.size() > split)
                reads << answer.left(split) << answer.mid(split);
            else if (!answer.isEmpty())
                reads << answer;
            if (session.tracefound) {
                jobs << session.dataobj->jobdatalist;
                session.tracefound = false;
            }
        }
        // A split that fails leaves the others to run.
        EXPECT_EQ(jobs.size(), 2) << session.loggingtext.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(hostsent, QByteArray("CITSFITSF"));
        EXPECT_EQ(session.Hoya->HoyaHeaderstr, header + header);
        EXPECT_EQ(jobs, expected);
        EXPECT_TRUE(session.Hoya->badtrace.isEmpty()) << session.Hoya->badtrace.toStdString();
    }
}
