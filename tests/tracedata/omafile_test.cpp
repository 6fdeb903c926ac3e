// The VCA job file: splitting, records, reading and writing, merging, mirroring and checks.

#include "tracedata/omafile.h"

#include "common/testsupport.h"
#include "foundation/fileroutines.h"
#include "platform/clock.h"
#include "tracedata/drilllist.h"
#include "tracedata/radiilist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace
{

// Gives an empty array both for a file that cannot be opened and for an empty one, so a comparison
// against a fixture's bytes needs its own check that something was read.
QByteArray filebytes(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failed open
// therefore ends this helper only, and the calling test runs on. The bytes are flushed when f is
// closed by its destructor.
void writebytes(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString fixture(const char *name)
{
    return testsupport::dataPath(QStringLiteral("tracedata/") + QLatin1StringView(name));
}

// A job read and split.
struct job {
    tomafileobj oma;
    // EXPECT_TRUE is used since GoogleTest's fatal assertions cannot be used in a constructor.
    // After a failed read the test therefore goes on with whatever the object holds.
    explicit job(const QString &name)
    {
        EXPECT_TRUE(oma.readomafile(name)) << name.toStdString();
        // Reading fills the text but leaves omalist alone, so the split has to follow before any
        // record can be looked up.
        oma.omastrtolist();
    }
};

// Splits by way of the Unicode text in omastr. ansisplitof takes the other route, from the raw
// bytes in omastrasansi, so a test can hold the two splitters against each other.
QStringList splitof(const QString &text)
{
    tomafileobj oma;
    oma.omastr = text;
    oma.omastrtolist();
    return oma.omalist;
}

QStringList ansisplitof(const QByteArray &bytes)
{
    tomafileobj oma;
    oma.omastrasansi = bytes;
    oma.ansiomastrtolist();
    return oma.omalist;
}

// Records of one eye: TRCFMT and R lines of n points.
QStringList eyerecords(QChar eye, int n)
{
    // The header declares n points, and the R lines below must add up to the same number or the
    // trace checks report the eye.
    QStringList lines{QStringLiteral("TRCFMT=1;%1;E;%2;F").arg(n).arg(eye)};
    QStringList values;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * i / n;
        // Whole-number radii around 2300 that stay between 1855 and 2745. For n = 400 the first
        // point is 2300 + 420 = 2720, and point 100, a quarter turn on, is 2300 - 420 - 25 = 1855.
        values << QString::number(2300 +
                                  int(std::nearbyint(420.0 * std::cos(2 * t) + 25.0 * std::sin(3 * t))));
        // Ten radii go on a line, and the test for the last point flushes a shorter remainder. 400
        // points give 40 R lines, so 41 records with the header; tests that replace or drop a line
        // rely on that.
        if (values.size() == 10 || i == n - 1) {
            lines << QStringLiteral("R=") + values.join(QLatin1Char(';'));
            values.clear();
        }
    }
    return lines;
}

// GoogleTest builds a new fixture object for each test, so every test gets its own temporary
// folder, and file names such as source.oma can be reused without one test seeing another's files.
class JobFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

} // namespace

// ---- Splitting and joining ------------------------------------------------------------------------------

TEST(JobFileSplit, SeparatorsAndFraming)
{
    // The space before DO is deliberate: splitting must not trim the records.
    const QStringList expected = {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=12"),
                                  QStringLiteral(" DO=B")};
    const struct {
        const char *name;
        // A hex escape in a literal swallows every hex digit after it. The cases below work
        // because a control code is followed by R, J, a space or another escape; a record starting
        // with A to F would need the literal broken in two.
        QByteArray bytes;
    } cases[] = {
        {"CR LF", QByteArray("REQ=FIL\r\nJOB=12\r\n DO=B\r\n")},
        {"bare LF and blank lines", QByteArray("\n\nREQ=FIL\nJOB=12\n\n\n DO=B\n")},
        {"VCA framing", QByteArray("\x1cREQ=FIL\x1eJOB=12\r\n\x1e DO=B\x1d")},
        {"other controls", QByteArray("\x06REQ=FIL\x11\x13JOB=12\x15\x1a DO=B")},
        {"single line with |", QByteArray("REQ=FIL|JOB=12| DO=B")},
        {"no final line end", QByteArray("REQ=FIL\r\nJOB=12\r\n DO=B")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // fromLatin1 maps each byte to the character of the same code, so both splitters get the
        // same content and must agree on the records.
        EXPECT_EQ(splitof(QString::fromLatin1(c.bytes)), expected);
        EXPECT_EQ(ansisplitof(c.bytes), expected);
    }
    // "|" is no separator in a text of several lines; tabs and characters above 255 are kept.
    EXPECT_EQ(splitof(QStringLiteral("A=1|2\r\nB=\t\u20ac")),
              (QStringList{QStringLiteral("A=1|2"), QStringLiteral("B=\t\u20ac")}));
    // Text made of line ends alone gives no records at all, not a list holding an empty string.
    EXPECT_TRUE(splitof(QStringLiteral("\r\n\r\n")).isEmpty());

    tomafileobj oma;
    // The byte splitter also rewrites its own buffer: the "|" comes back as CR LF, and no line end
    // is added after the last record.
    oma.omastrasansi = "A=1|B=2";
    oma.ansiomastrtolist();
    EXPECT_EQ(oma.omastrasansi, QByteArray("A=1\r\nB=2"));
}

TEST(JobFileSplit, JoinEndsEveryLineWithCrLf)
{
    tomafileobj oma;
    oma.omalist = {QStringLiteral("A=1"), QStringLiteral("B=2")};
    oma.listtoomastr();
    EXPECT_EQ(oma.omastr, QStringLiteral("A=1\r\nB=2\r\n"));
    // An empty list must join to an empty text, not to a lone CR LF.
    oma.omalist.clear();
    oma.listtoomastr();
    EXPECT_TRUE(oma.omastr.isEmpty());
}

// ---- Records --------------------------------------------------------------------------------------------

TEST(JobFileRecords, LookUpSetAndDelete)
{
    tomafileobj oma;
    oma.omalist = {QStringLiteral("JOB=12"), QStringLiteral("DBL=18.00"),         QStringLiteral("NOLABEL"),
                   QStringLiteral("dbl=17"), QStringLiteral("SPH= +1.00;-0.50 "), QStringLiteral("JOBX=1")};
    // Labels match in any letter case but only as a whole, so "job" finds JOB and not JOBX. With
    // DBL present twice, the first record answers.
    EXPECT_EQ(oma.findvalue(QStringLiteral("job")), QStringLiteral("12"));
    // The value comes back with its outer spaces, exactly as it stands after the equals sign.
    EXPECT_EQ(oma.findvalue(QStringLiteral("Sph")), QStringLiteral(" +1.00;-0.50 "));
    // QString compares a null and an empty string as equal, so this shows only that there is no
    // value, not which of the two is returned.
    EXPECT_EQ(oma.findvalue(QStringLiteral("NOLABEL")), QString());
    EXPECT_EQ(oma.findvalue(QStringLiteral("CYL")), QString());

    // A null value deletes just the first record with that label, which lets the later "dbl=17"
    // answer the next look-up.
    oma.setomatag(QStringLiteral("DBL"), QString());
    EXPECT_EQ(oma.findvalue(QStringLiteral("DBL")), QStringLiteral("17"));
    oma.setomatag(QStringLiteral("JOB"), QStringLiteral("99"));
    EXPECT_EQ(oma.omalist.first(), QStringLiteral("JOB=99"));
    oma.setomatag(QStringLiteral("CYL"), QStringLiteral("-0.25"));
    EXPECT_EQ(oma.omalist.last(), QStringLiteral("CYL=-0.25"));
    oma.setomatag(QStringLiteral("AX"), QString()); // absent: nothing happens
    // Six records at the start, less the deleted DBL, plus the appended CYL: still six, which
    // shows that AX added nothing.
    EXPECT_EQ(oma.omalist.size(), 6);

    oma.omalist << QStringLiteral("CRC=1") << QStringLiteral("CRC=2");
    // One call takes out one CRC record, the first; a second one stays.
    oma.removecrc();
    EXPECT_EQ(oma.findvalue(QStringLiteral("CRC")), QStringLiteral("2"));

    EXPECT_FALSE(oma.TraceisApproved());
    oma.SetApproved(QStringLiteral("anna"));
    EXPECT_TRUE(oma.TraceisApproved());
    // A null name withdraws the approval given above.
    oma.SetApproved(QString());
    EXPECT_FALSE(oma.TraceisApproved());
}

TEST(JobFileRecords, TraceFormatQueries)
{
    tomafileobj oma;
    EXPECT_TRUE(oma.traceformat().isNull());
    EXPECT_FALSE(oma.omafileisascii() || oma.omafileiseven() || oma.IsPattern());
    EXPECT_EQ(oma.numberofpoints(), 0);

    // The two records differ in format digit and point count so that a mix-up of TRCFMT and ZFMT
    // would show. In the TRCFMT value, 1 makes the job ASCII, E makes it even and P makes it a
    // pattern.
    oma.omalist = {QStringLiteral("TRCFMT=1;479;E;R;P"), QStringLiteral("ZFMT=3;400;U;R;F")};
    EXPECT_EQ(oma.traceformat(), QLatin1Char('1'));
    EXPECT_EQ(oma.zformat(), QLatin1Char('3'));
    EXPECT_TRUE(oma.omafileisascii());
    EXPECT_TRUE(oma.omafileiseven());
    EXPECT_TRUE(oma.IsPattern());
    // 479 points fall just short for glazing, while the 480 used further down are enough, so the
    // pair pins the limit.
    EXPECT_FALSE(oma.sufficientpointsforglazing());
    ttrcfmtsetting setting;
    oma.gettrcfmt(&setting);
    EXPECT_EQ(setting.points, 479);
    // A null pointer must be accepted without a crash.
    oma.gettrcfmt(nullptr);

    // The count is kept until the next read.
    oma.omalist = {QStringLiteral("TRCFMT=3;480;U;R;F")};
    EXPECT_EQ(oma.numberofpoints(), 479);
    // Clearing the kept format forces the new record to be parsed. Without this step the count
    // would still be 479 and the next check would fail.
    oma.loadedtrcfmt.clear();
    EXPECT_TRUE(oma.sufficientpointsforglazing());
    EXPECT_FALSE(oma.omafileisascii());
    EXPECT_FALSE(oma.omafileiseven());

    // singleeyetraced answers from omastr, not from the list, which still holds the 480 point
    // record here. A text with no trace at all counts as a single eye too.
    oma.omastr = QStringLiteral("REQ=FIL\r\n");
    EXPECT_TRUE(oma.singleeyetraced());
    oma.omastr = QStringLiteral("TRCFMT=1;4;E;R;F\r\n");
    EXPECT_TRUE(oma.singleeyetraced());
    oma.omastr = QStringLiteral("TRCFMT=1;4;E;R;F\r\nTRCFMT=1;4;E;L;F\r\n");
    EXPECT_FALSE(oma.singleeyetraced());
}

TEST(JobFileRecords, DrillLinesMoveInAndOut)
{
    tomafileobj oma;
    oma.omalist = {QStringLiteral("JOB=1"),   QStringLiteral("DRILL=R;1;2;1.4"),    QStringLiteral("SPH=1"),
                   QStringLiteral("drill=x"), QStringLiteral("DRILLE=L;C;1;2;1.4"), QStringLiteral("DBL=18")};
    // The old entry must vanish, because extractdrilllines replaces the content of the list it is
    // given instead of adding to it.
    QStringList lines{QStringLiteral("stale")};
    // Both DRILL and DRILLE records are copied out and stay in the job. The match is
    // case-sensitive, unlike findvalue, so "drill=x" is passed over.
    EXPECT_TRUE(oma.extractdrilllines(lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("DRILL=R;1;2;1.4"), QStringLiteral("DRILLE=L;C;1;2;1.4")}));
    EXPECT_TRUE(oma.HasDrillData());

    // Every old DRILL and DRILLE record goes, and the new lines take the place of the first one,
    // between JOB and SPH. "drill=x" is again not counted as a hole.
    EXPECT_TRUE(oma.loaddrilllines({QStringLiteral("DRILL=B;5;5;2"), QStringLiteral("DRILL=B;6;6;2")}));
    EXPECT_EQ(oma.omalist, (QStringList{QStringLiteral("JOB=1"), QStringLiteral("DRILL=B;5;5;2"),
                                        QStringLiteral("DRILL=B;6;6;2"), QStringLiteral("SPH=1"),
                                        QStringLiteral("drill=x"), QStringLiteral("DBL=18")}));
    EXPECT_TRUE(oma.loaddrilllines({}));
    EXPECT_FALSE(oma.HasDrillData());
    // The empty list loaded before left no drill record to mark a place, so the new line goes to
    // the end.
    EXPECT_TRUE(oma.loaddrilllines({QStringLiteral("DRILL=R;1;1;1")}));
    EXPECT_EQ(oma.omalist.last(), QStringLiteral("DRILL=R;1;1;1"));
}

// ---- Reading and writing --------------------------------------------------------------------------------

TEST_F(JobFile, WritesCrLfRecordsAndLongTexts)
{
    tomafileobj oma;
    oma.omalist = {QStringLiteral("A=1"), QStringLiteral("B=2")};
    oma.listtoomastr();
    ASSERT_TRUE(oma.writeomafile(path(QStringLiteral("ab.oma"))));
    EXPECT_EQ(filebytes(path(QStringLiteral("ab.oma"))), QByteArray("A=1\r\nB=2\r\n"));

    // More than 16384 characters, every code 1-255, and a character above 255 as two bytes.
    QString text;
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i) {
        // Runs through 1 to 255 and starts again, leaving out zero. For codes above 127 the cast
        // to char below keeps the same bit pattern.
        const int code = 1 + i % 255;
        text += QChar(code);
        bytes += char(code);
    }
    text += QChar(0x20AC);
    // The high byte of 0x20AC comes first, so the file ends up one byte longer than the text has
    // characters.
    bytes += "\x20\xAC";
    oma.omastr = text;
    ASSERT_TRUE(oma.writeomafile(path(QStringLiteral("long.oma"))));
    EXPECT_EQ(filebytes(path(QStringLiteral("long.oma"))), bytes);

    // Writing an empty text over the long file must cut it to nothing rather than leave the old
    // content.
    oma.omastr.clear();
    ASSERT_TRUE(oma.writeomafile(path(QStringLiteral("long.oma"))));
    EXPECT_TRUE(filebytes(path(QStringLiteral("long.oma"))).isEmpty());

    // A folder that does not exist: false and a code (the retries' pauses pass on a fake clock).
    platform::FakeClock clock;
    // The override refers to the clock declared before it; locals are destroyed in reverse order,
    // so the override ends while the clock still exists.
    platform::ClockOverride useclock(clock);
    // Set to zero first, so that the code checked below can only come from this failed write.
    lastfileerror = 0;
    EXPECT_FALSE(oma.writeomafile(path(QStringLiteral("no/such/folder/x.oma"))));
    EXPECT_NE(lastfileerror, 0);
}

TEST_F(JobFile, ReadingKeepsEveryByteAndAFailedReadChangesNothing)
{
    QByteArray bytes("REQ=FIL\r\nFRAM=f\xfcr \x80\x81\xff\r\nR=");
    // The explicit length is needed because a literal taken as a plain C string would end at the
    // zero byte. It proves that binary radii with zeros survive reading.
    bytes += QByteArray("\x00\x01\x1b\x8d", 4);
    const QString name = path(QStringLiteral("Job.OMA"));
    writebytes(name, bytes);

    tomafileobj oma;
    // A leftover count that a successful read must reset to zero; otherwise the previous job's
    // point number would be used for the new one.
    oma.loadedtrcfmt.points = 400;
    ASSERT_TRUE(oma.readomafile(name));
    EXPECT_EQ(oma.omastrasansi, bytes);
    ASSERT_EQ(oma.omastr.size(), bytes.size());
    // The cast to unsigned char matters where char is signed: 0xFC would otherwise be -4 and never
    // equal the character code 252.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(oma.omastr.at(i).unicode(), static_cast<unsigned char>(bytes.at(i)));
    EXPECT_EQ(oma.omadatafilename, name);
    EXPECT_EQ(oma.loadedtrcfmt.points, 0);
    EXPECT_TRUE(oma.omalist.isEmpty()); // reading does not touch the list

    // The name is found in any letter case.
    EXPECT_TRUE(oma.readomafile(path(QStringLiteral("JOB.oma"))));

    // A missing file, an empty name and a folder are all refused, and the bytes of the last good
    // read stay in place.
    EXPECT_FALSE(oma.readomafile(path(QStringLiteral("missing.oma"))));
    EXPECT_FALSE(oma.readomafile(QString()));
    EXPECT_FALSE(oma.readomafile(dir.path()));
    EXPECT_EQ(oma.omastrasansi, bytes);

    oma.clear();
    EXPECT_TRUE(oma.omastr.isEmpty() && oma.omastrasansi.isEmpty() && oma.omadatafilename.isEmpty());
}

TEST_F(JobFile, RealWorldJobsReadAndRoundTripByteForByte)
{
    const struct {
        const char *name;
        int points;
    } cases[] = {{"ascii360.oma", 360},  {"ascii1000.oma", 1000}, {"ascii400.oma", 400},
                 {"binary400.oma", 400}, {"rimless400.oma", 400}, {"mergejob.oma", 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = filebytes(fixture(c.name));
        // Without this, a fixture that cannot be read would give empty bytes and could match an
        // empty output.
        ASSERT_FALSE(original.isEmpty());
        // The round trip runs once per splitter. In the second pass the constructor has already
        // filled the list, so ansiomastrtolist must replace it; appending would write the job
        // twice.
        for (const bool ansi : {false, true}) {
            job j(fixture(c.name));
            if (ansi)
                j.oma.ansiomastrtolist();
            j.oma.listtoomastr();
            const QString out = path(QStringLiteral("out.oma"));
            ASSERT_TRUE(j.oma.writeomafile(out));
            EXPECT_EQ(filebytes(out), original);
        }

        job j(fixture(c.name));
        EXPECT_EQ(j.oma.numberofpoints(), c.points);
        tradiilist shape;
        tradiilist right;
        tradiilist left;
        ASSERT_TRUE(shape.extractradiilistfromomalist2(j.oma.omalist, &right, &left, true));
        EXPECT_EQ(right.readcount(), c.points);
        EXPECT_EQ(left.readcount(), c.points);
        // With both eyes present, the shape itself carries the right eye's radii.
        EXPECT_EQ(shape.radiilist, right.radiilist);
        EXPECT_FALSE(j.oma.singleeyetraced());
        EXPECT_EQ(j.oma.checkvalidtrace(), 0);
        QString message;
        EXPECT_TRUE(j.oma.goodtrace(true, message));
        EXPECT_TRUE(message.isEmpty());
        EXPECT_FALSE(j.oma.HasBeenMirrored());
    }

    // The binary job carries the same radii as the ASCII one.
    job ascii(fixture("ascii400.oma"));
    job binary(fixture("binary400.oma"));
    tradiilist a, ar, al, b, br, bl;
    a.extractradiilistfromomalist2(ascii.oma.omalist, &ar, &al, true);
    b.extractradiilistfromomalist2(binary.oma.omalist, &br, &bl, true);
    EXPECT_EQ(br.radiilist, ar.radiilist);
    EXPECT_EQ(bl.radiilist, al.radiilist);
    EXPECT_EQ(b.dbl, 1800);

    // Records the program has no rule for, private ones and Windows-1252 bytes are carried through.
    job rimless(fixture("rimless400.oma"));
    EXPECT_EQ(rimless.oma.findvalue(QStringLiteral("XYZZY")), QStringLiteral("kept as it is"));
    EXPECT_EQ(rimless.oma.findvalue(QStringLiteral("_QUIRK")), QStringLiteral("private;value;with;fields"));
    // The bytes were read one to one, so 0x96, a dash in Windows-1252, is held as character code
    // 0x96, and toLatin1 turns it back into the same byte.
    EXPECT_EQ(rimless.oma.findvalue(QStringLiteral("FRAMNOTE")).toLatin1(),
              QByteArray("Gestell f\xfcr \xe9tui \x96 90\xb0"));
    QStringList drills;
    EXPECT_TRUE(rimless.oma.extractdrilllines(drills));
    EXPECT_EQ(drills.size(), 4);
}

TEST_F(JobFile, ShapesFromAFile)
{
    tradiilist shape;
    // A value the file does not have, so that 1800 afterwards can only have come from the file.
    shape.dbl = 500;
    ASSERT_TRUE(shape.extractradiilistfromomafile(fixture("ascii360.oma"), true));
    EXPECT_EQ(shape.readcount(), 360);
    EXPECT_EQ(shape.dbl, 1800);
    EXPECT_EQ(shape.fcrv, 525);

    tradiilist right;
    tradiilist left;
    ASSERT_TRUE(shape.extractradiilistfromomafile2(fixture("rimless400.oma"), &right, &left, true));
    EXPECT_EQ(left.readcount(), 400);
    EXPECT_EQ(shape.framename, QStringLiteral("MODEL 7 BLACK"));
    EXPECT_EQ(shape.framebridge, 18);
    EXPECT_EQ(shape.frameeye, 52);
    EXPECT_EQ(shape.frameqvltype, 1);
    EXPECT_EQ(right.drawdrilllist.size(), 4);

    EXPECT_FALSE(shape.extractradiilistfromomafile(path(QStringLiteral("none.oma")), true));
    EXPECT_FALSE(shape.extractradiilistfromomafile2(path(QStringLiteral("none.oma")), &right, &left, true));
    // The name loaded from the rimless job must not outlive the failed loads.
    EXPECT_TRUE(shape.framename.isEmpty());
}

// ---- Merging --------------------------------------------------------------------------------------------

TEST_F(JobFile, MergeMatchesTheWorkedOutJob)
{
    job j(fixture("mergejob.oma"));
    j.oma.mergeomafile(fixture("mergesource.oma"));
    // No listtoomastr is needed before writing, since the merge leaves omastr rebuilt from the
    // merged list.
    ASSERT_TRUE(j.oma.writeomafile(path(QStringLiteral("merged.oma"))));
    EXPECT_EQ(QString::fromLatin1(filebytes(path(QStringLiteral("merged.oma")))),
              QString::fromLatin1(filebytes(fixture("mergejob.expected.oma"))));
}

TEST_F(JobFile, MergeRules)
{
    struct Case {
        const char *name;
        QStringList jobrecords;
        QStringList sourcerecords;
        // Leaves out the leading REQ=FIL, which every merged job gets and the comparison adds.
        QStringList expected;
    };
    // A replaced record normally leaves its place and the new one joins the end in source order.
    // In the first case "?" keeps the job's +0.50, the source gives -1.00, and SPH moves behind X.
    // JOB is the exception and keeps its position. In the control case the source's REQ, ANS and
    // CRC are not taken, the job's ANS goes, and only the first REQ and CRC are removed.
    const Case cases[] = {
        {"? takes the job's eye", {"SPH=+0.50;+0.25", "X=1"}, {"SPH=?;-1.00"}, {"X=1", "SPH=+0.50;-1.00"}},
        {"pair into a job without it", {"X=1"}, {"SPH=?;-1.00"}, {"X=1", "SPH=?;-1.00"}},
        {"pair refused by a single value", {"SPH=+0.50"}, {"SPH=?;-1.00"}, {"SPH=+0.50"}},
        {"? never overwrites", {"AX=90"}, {"AX=?"}, {"AX=90"}},
        {"? replaces ?", {"AX=?"}, {"AX=?1"}, {"AX=?1"}},
        {"JOB ? is replaced in place", {"JOB=?", "X=1"}, {"JOB=1234"}, {"JOB=1234", "X=1"}},
        {"known JOB stays", {"JOB=1234"}, {"JOB=999"}, {"JOB=1234"}},
        {"missing DO is appended", {"X=1"}, {"DO=R"}, {"X=1", "DO=R"}},
        {"FTYP -1 refused", {"FTYP=2"}, {"FTYP=-1", "ETYP=-2"}, {"FTYP=2"}},
        {"repeated labels follow their first",
         {"R=1", "X=1", "R=2"},
         {"R=7", "R=8", "Y=2", "R=9"},
         {"X=1", "R=7", "R=8", "Y=2", "R=9"}},
        {"any-case label replaces", {"sph=1;1"}, {"SPH=2;2"}, {"SPH=2;2"}},
        {"control records",
         {"REQ=OLD", "CRC=1", "ANS=x", "REQ=TWO", "CRC=2"},
         {"REQ=LAB", "ANS=y", "CRC=3"},
         {"REQ=TWO", "CRC=2"}},
        {"line without =", {"X=1"}, {"NOTE"}, {"X=1", "NOTE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = path(QStringLiteral("source.oma"));
        writebytes(source,
                   (c.sourcerecords.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        tomafileobj oma;
        // Only the text is set, so the merge has to split it into records itself.
        oma.omastr = c.jobrecords.join(QStringLiteral("\r\n"));
        oma.mergeomafile(source);
        EXPECT_EQ(oma.omalist, QStringList{QStringLiteral("REQ=FIL")} + c.expected);
        EXPECT_EQ(oma.omastr, oma.omalist.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    // No name or no file: nothing happens.
    tomafileobj oma;
    oma.omalist = {QStringLiteral("X=1")};
    oma.mergeomafile(QString());
    oma.mergeomafile(path(QStringLiteral("none.oma")));
    EXPECT_EQ(oma.omalist, QStringList{QStringLiteral("X=1")});
}

TEST_F(JobFile, TraceMergeTakesTraceRecordsOnly)
{
    const QString source = path(QStringLiteral("source.oma"));
    // The source mixes records that a trace merge takes with some it must leave, here REQ, JOB and
    // SPH. FTYP=-1 is taken although the full merge refuses it, and of the two retrace labels,
    // which differ only in case, the first wins.
    writebytes(source,
               "REQ=LAB\r\nJOB=55\r\nDO=R\r\nSPH=1\r\nFTYP=-1\r\nTRCFMT=1;4;E;R;F\r\nR=1;2;3\r\nR=4;5;6\r\n"
               "_Retrace=1\r\n_RETRACE=2\r\nDBL=?;17\r\n");
    tomafileobj oma;
    oma.omalist = {QStringLiteral("JOB=?"), QStringLiteral("DO=B"),      QStringLiteral("TRCFMT=old"),
                   QStringLiteral("R=0"),   QStringLiteral("DBL=18;18"), QStringLiteral("FTYP=2")};
    // The job is given as a list with no text, and the merge works on that list. Its old TRCFMT
    // and R lines make way for the source's, and DBL=?;17 over 18;18 becomes 18;17.
    oma.mergeomatracefile(source);
    EXPECT_EQ(
        oma.omalist,
        (QStringList{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=?"), QStringLiteral("DO=R"),
                     QStringLiteral("FTYP=-1"), QStringLiteral("TRCFMT=1;4;E;R;F"), QStringLiteral("R=1;2;3"),
                     QStringLiteral("R=4;5;6"), QStringLiteral("_Retrace=1"), QStringLiteral("DBL=18;17")}));
}

// ---- Mirroring ------------------------------------------------------------------------------------------

TEST(JobFileMirror, MissingLeftEyeIsMadeFromTheRight)
{
    tomafileobj oma;
    oma.omalist = QStringList{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=7"), QStringLiteral("DO=B")} +
                  eyerecords(QLatin1Char('R'), 400) +
                  QStringList{QStringLiteral("FED=54.40;0.00"), QStringLiteral("FCRV=5.25"),
                              QStringLiteral("ZTILT=4.00;"), QStringLiteral("SPH=1;2")};
    // HBOX as the shape's own box, CIRC as given.
    tradiilist probe;
    tradiilist pr;
    probe.extractradiilistfromomalist2(oma.omalist, &pr, nullptr, true);
    // The box has to be worked out from the radii before a can be read.
    pr.findabed();
    // The size is kept in hundredths: 5210 becomes "52.10", and the two-digit padding keeps 505
    // from turning into "5.5".
    const QString hbox = QString::asprintf("%d.%02d", pr.a / 100, pr.a % 100);
    oma.omalist << QStringLiteral("HBOX=") + hbox + QStringLiteral(";0.00")
                << QStringLiteral("CIRC=150.00;0.00");

    // The records cover three ways for the left value to be missing: 0.00 in FED, HBOX and CIRC,
    // no second field in FCRV, and an empty one in ZTILT. Each must be filled with the right eye's
    // value.
    oma.MakeMirror();
    EXPECT_EQ(oma.findvalue(QStringLiteral("HBOX")), hbox + QLatin1Char(';') + hbox);
    EXPECT_EQ(oma.findvalue(QStringLiteral("CIRC")), QStringLiteral("150.00;150.00"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("FED")), QStringLiteral("54.40;54.40"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("FCRV")), QStringLiteral("5.25;5.25"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("ZTILT")), QStringLiteral("4.00;4.00"));
    EXPECT_EQ(oma.omalist.filter(QStringLiteral("TRCFMT=")),
              (QStringList{QStringLiteral("TRCFMT=1;400;E;R;F"), QStringLiteral("TRCFMT=1;400;E;L;F")}));

    tradiilist shape;
    tradiilist right;
    tradiilist left;
    ASSERT_TRUE(shape.extractradiilistfromomalist2(oma.omalist, &right, &left, true));
    tradiilist expected;
    expected.mirrorshape(right);
    EXPECT_EQ(left.radiilist, expected.radiilist);
    // The text is rebuilt from the list so that both forms hold the mirrored job before it is
    // queried.
    oma.listtoomastr();
    EXPECT_TRUE(oma.HasBeenMirrored());
    EXPECT_EQ(oma.checkvalidtrace(), 0);
}

TEST(JobFileMirror, OnlyEyesWithFewerThanTenPointsAreMissing)
{
    // Ten points are already enough for an eye to count as present, so neither job may change, not
    // even the 0.00 in HBOX.
    for (const int leftpoints : {10, 400}) {
        SCOPED_TRACE(leftpoints);
        tomafileobj oma;
        oma.omalist = eyerecords(QLatin1Char('R'), 400) + eyerecords(QLatin1Char('L'), leftpoints) +
                      QStringList{QStringLiteral("HBOX=52.10;0.00")};
        const QStringList before = oma.omalist;
        oma.MakeMirror();
        EXPECT_EQ(oma.omalist, before);
    }
    // A right eye of 10 points is neither traced nor missing.
    tomafileobj oma;
    // There is no left eye at all here, yet it is not made, because a right eye of ten points is
    // too short to serve as its source.
    oma.omalist = eyerecords(QLatin1Char('R'), 10) + QStringList{QStringLiteral("HBOX=52.10;0.00")};
    const QStringList before = oma.omalist;
    oma.MakeMirror();
    EXPECT_EQ(oma.omalist, before);
}

TEST(JobFileMirror, DrillHolesFollowOnlyTheMirroredEye)
{
    const QStringList rightholes = {QStringLiteral("DRILL=R;-22.50;3.00;1.40"),
                                    QStringLiteral("DRILLE=R;C;21.00;2.50;1.40;;;;0;F;0;0"),
                                    QStringLiteral("DRILLE=R;EN;3.00;2.00;1.40;;;;0")};
    const QStringList leftholes = {QStringLiteral("DRILL=L;20.00;1.00;1.20")};

    // Both eyes traced: every hole stays as it is.
    tomafileobj both;
    both.omalist =
        eyerecords(QLatin1Char('R'), 400) + eyerecords(QLatin1Char('L'), 400) + rightholes + leftholes;
    const QStringList before = both.omalist;
    both.MakeMirror();
    EXPECT_EQ(both.omalist, before);

    // Left made by mirroring: it gets the right eye's holes mirrored; a stray left hole goes.
    tomafileobj single;
    single.omalist = eyerecords(QLatin1Char('R'), 400) + rightholes + leftholes;
    single.MakeMirror();
    QStringList holes;
    ASSERT_TRUE(single.extractdrilllines(holes));
    QStringList expected = rightholes;
    // Right holes come first and unchanged, then their mirrored copies in the same order, so
    // entries 3 to 5 belong to entries 0 to 2.
    for (const QString &line : rightholes) {
        drilllinedefn hole;
        hole.decodedrill(line);
        hole.mirror();
        expected << hole.encodedrill();
    }
    EXPECT_EQ(holes, expected);
    drilllinedefn made;
    made.decodedrill(holes.at(3));
    EXPECT_EQ(made.eyecode, QLatin1Char('L'));
    // Positions are in hundredths and the sign flips: -22.50 on the right becomes 2250 on the
    // left.
    EXPECT_EQ(made.startx, 2250);
    // A hole measured from the nasal edge stays as far from the left eye's nasal edge.
    made.decodedrill(holes.at(5));
    EXPECT_EQ(made.eyecode, QLatin1Char('L'));
    EXPECT_EQ(made.reflocation, QStringLiteral("EN"));
    EXPECT_EQ(made.startx, 300);

    // Right made from the left.
    tomafileobj leftonly;
    leftonly.omalist = eyerecords(QLatin1Char('L'), 400) + leftholes;
    leftonly.MakeMirror();
    ASSERT_TRUE(leftonly.extractdrilllines(holes));
    // The original left hole plus one made for the right eye, whose 20.00 turns into -2000.
    ASSERT_EQ(holes.size(), 2);
    EXPECT_EQ(holes.first(), leftholes.first());
    made.decodedrill(holes.at(1));
    EXPECT_EQ(made.eyecode, QLatin1Char('R'));
    EXPECT_EQ(made.startx, -2000);
}

TEST(JobFileMirror, SimpleJob)
{
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(eyerecords(QLatin1Char('R'), 100) + eyerecords(QLatin1Char('L'), 100),
                                       &right, &left, true);
    tomafileobj oma;
    // An old record that must give way: the finished list has to begin with REQ=FIL.
    oma.omalist = {QStringLiteral("OLD=1")};
    ASSERT_TRUE(
        oma.MakesimpleOMA(&right, &left, QLatin1Char('B'), QStringLiteral("18.00"), QStringLiteral("42")));
    // REQ, JOB and DO plus a header and ten R lines per eye, at ten radii a line, make 25 records,
    // so there must be something beyond the bare trace.
    ASSERT_GT(oma.omalist.size(), 25);
    EXPECT_EQ(oma.omalist.mid(0, 4),
              (QStringList{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=42"), QStringLiteral("DO=B"),
                           QStringLiteral("TRCFMT=1;100;E;R;F")}));
    EXPECT_EQ(oma.findvalue(QStringLiteral("DBL")), QStringLiteral("18.00"));
    EXPECT_TRUE(oma.omastr.startsWith(QStringLiteral("REQ=FIL\r\nJOB=42\r\n")));

    // The shape has a distance of its own, but an empty argument must leave DBL without a value
    // instead of falling back on it.
    right.dbl = 1750;
    oma.MakesimpleOMA(&right, &left, QLatin1Char('R'), QString(), QStringLiteral("42"));
    EXPECT_TRUE(oma.findvalue(QStringLiteral("DBL")).isEmpty());
}

// ---- Checks ---------------------------------------------------------------------------------------------

TEST(JobFileCheck, SuspectRadiiPassOnlyWhenApproved)
{
    QStringList right = eyerecords(QLatin1Char('R'), 400);
    // Index 0 is the TRCFMT header, so this is the fifth R line, points 40 to 49. It still holds
    // ten values, which keeps the count at 400 and leaves the jump to 4900 as the only fault.
    right[5] = QStringLiteral("R=2300;2300;2300;2300;2300;4900;2300;2300;2300;2300"); // a spike
    tomafileobj oma;
    oma.omalist = right + eyerecords(QLatin1Char('L'), 400);

    QString message;
    EXPECT_FALSE(oma.goodtrace(false, message));
    EXPECT_EQ(message, QStringLiteral("Suspect radii found in the trace\n"));
    EXPECT_EQ(oma.checkvalidtrace(), 2);
    oma.lastvalidtracemess(message);
    EXPECT_EQ(message, QStringLiteral("Invalid Radii"));

    // The spike stays in the list; the approval, together with true as the first argument, is what
    // lets the trace pass and empties the message.
    oma.SetApproved(QStringLiteral("anna"));
    EXPECT_TRUE(oma.goodtrace(true, message));
    EXPECT_TRUE(message.isEmpty());
}

TEST(JobFileCheck, FlagsAndMessages)
{
    struct Case {
        const char *name;
        QStringList records;
        int flags;
        const char *lastmessage;
        const char *goodmessage;
    };
    const QStringList r400 = eyerecords(QLatin1Char('R'), 400);
    const QStringList l400 = eyerecords(QLatin1Char('L'), 400);
    QStringList shortleft = eyerecords(QLatin1Char('L'), 400);
    // Drops the last R line and its ten radii, leaving 390 points under a header that declares
    // 400.
    shortleft.removeLast();
    // The two checks do not cover the same ground: a zero byte in a record leaves checkvalidtrace
    // at 0, while goodtrace refuses the job and names the tag.
    const Case cases[] = {
        {"good", r400 + l400, 0, "", ""},
        {"left short", r400 + shortleft, 128, "There are multiple formats in the trace",
         "Invalid number of points\n"},
        {"right twice", r400 + r400 + l400, 1, "Invalid number of points", "Multiple radii formats\n"},
        {"zero byte in a record", r400 + l400 + QStringList{QStringLiteral("MESG=a") + QChar(0)}, 0, "",
         "Corrupt binary data with tag MESG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tomafileobj oma;
        oma.omalist = c.records;
        // Must run before lastvalidtracemess, which words the result of the latest check, kept in
        // lastvalidresult.
        EXPECT_EQ(oma.checkvalidtrace(), c.flags);
        EXPECT_EQ(oma.lastvalidresult, c.flags);
        QString message;
        oma.lastvalidtracemess(message);
        EXPECT_EQ(message, QLatin1StringView(c.lastmessage));
        // An empty expected message stands for a good trace, so goodtrace must return true exactly
        // in those cases.
        EXPECT_EQ(oma.goodtrace(false, message), *c.goodmessage == 0);
        EXPECT_EQ(message, QLatin1StringView(c.goodmessage));
    }

    tomafileobj oma;
    oma.omalist = r400 + shortleft;
    oma.checkvalidtrace();
    ASSERT_EQ(oma.errorslist.count(), 1);
    // The entry gives the header's value and then the number of radii found, padded to six places,
    // so 390 has three spaces before it.
    EXPECT_EQ(oma.errorslist.item(0), QStringLiteral("1;400;E;L;F Points=   390"));
}
