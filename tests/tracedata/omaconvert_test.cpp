// Conversions of a job's records: ASCII and even copies against golden files, Base64 and hexadecimal
// copies, XML import, record groups, size changes and record repairs.

#include "tracedata/omafile.h"

#include "common/testsupport.h"
#include "platform/clock.h"
#include "platform/formatsettings.h"
#include "tracedata/radiilist.h"
#include "tracedata/tracecodecs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <ostream>

// GoogleTest picks this up by the argument type, so a failed comparison shows readable text. It
// has to be declared before the tests that use it, and the attribute keeps compilers from warning
// about a static function without a direct caller.
[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

QString convertfixture(const QString &name)
{
    return testsupport::dataPath(QStringLiteral("tracedata/omaconvert/") + name);
}

// A file that cannot be opened gives the same empty result as an empty file, so a test comparing
// with expected content fails in either case.
QByteArray bytesof(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writefile(const QString &name, const QByteArray &bytes)
{
    // The file is opened without text mode, so line ends and 8-bit characters reach the disk
    // exactly as given. The assertion leaves only this helper; the calling test carries on.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The records of a file, split as the job file splits them.
QStringList recordsof(const QString &name)
{
    // Reading fills the text and ansiomastrtolist() splits it into records, so the two calls
    // belong together in this order. Golden files pass through the same reader as the jobs they
    // are compared with.
    tomafileobj oma;
    EXPECT_TRUE(oma.readomafile(name)) << name.toStdString();
    oma.ansiomastrtolist();
    return oma.omalist;
}

QStringList valuesof(const QStringList &list, const QString &label)
{
    QStringList values;
    for (const QString &line : list) {
        // The equals sign is part of the match, so that CIRC does not pick up CIRC3D, nor A the
        // _ASASCII stamp. The comparison is case-sensitive, and the values keep the order of the
        // records.
        if (line.startsWith(label + QLatin1Char('=')))
            values << line.mid(label.size() + 1);
    }
    return values;
}

QString valueof(const QStringList &list, const QString &label)
{
    const QStringList values = valuesof(list, label);
    // A missing record and a record with an empty value both come back as an empty string. Where
    // the difference matters, the tests look at valuesof() instead.
    return values.isEmpty() ? QString() : values.first();
}

QList<int> radiiof(const tradiilist &shape)
{
    QList<int> radii;
    for (int i = 0; i < shape.readcount(); ++i)
        radii << shape.extractradiuselement(i);
    return radii;
}

// Right and left radii of a record list.
void decodeeyes(const QStringList &list, tradiilist &right, tradiilist &left, bool trcfmt = true)
{
    // The shape the method is called on serves as a helper here; the results go into the two
    // shapes passed by pointer. With trcfmt false the height records are read instead of the
    // radii.
    tradiilist called;
    called.extractradiilistfromomalist2(list, &right, &left, trcfmt);
}

// A fixed clock and "dd/MM/yyyy" dates, so that stamps are "QVL;15/01/2024 10:00:00".
class ConvertTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse: the override needs the clock to
    // exist first, and it is gone again before the clock is.
    platform::FakeClock clock{QDateTime(QDate(2024, 1, 15), QTime(10, 0))};
    platform::ClockOverride clockguard{clock};
    platform::ScopedUserFormatSettings formats{platform::FormatSettings()};
    QTemporaryDir temp;

    const QString stamp = QStringLiteral("QVL;15/01/2024 10:00:00");

    // A fixture copied to the temporary folder and read, so that its file name is a real file.
    void load(tomafileobj &oma, const QString &name)
    {
        const QString copy = temp.filePath(name);
        // QFile::copy() does not overwrite, so an earlier copy of the same name must go first.
        // Working on a copy also lets a test rewrite the job's file without touching the fixture.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(convertfixture(name), copy));
        ASSERT_TRUE(oma.readomafile(copy));
        oma.ansiomastrtolist();
    }

    // The target compared whole with a golden file.
    void expectgolden(const QStringList &actual, const QString &golden)
    {
        EXPECT_EQ(actual, recordsof(convertfixture(golden))) << "golden " << golden.toStdString();
    }
};

// ---- ASCII copy ---------------------------------------------------------------------------------------

TEST_F(ConvertTest, AsciiCopyRefusesMissingOrOwnTarget)
{
    // The arguments after the target are mirroring, the size change in hundredths of a millimetre
    // and the even flag. The job's own list is refused as target, since the copy would be written
    // into the records it is read from, and a refused call must leave the job as it was.
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_binary.oma"));
    const QStringList before = oma.omalist;
    EXPECT_FALSE(oma.omafileasascii(nullptr, false, 0, false));
    EXPECT_FALSE(oma.omafileasascii(&oma.omalist, false, 0, false));
    EXPECT_FALSE(oma.evenformat(nullptr));
    EXPECT_FALSE(oma.evenformat(&oma.omalist));
    EXPECT_EQ(oma.omalist, before);
}

// Binary traces become ASCII after the other records, in their order; the line that starts with a blank is
// dropped, the box records given are kept and the copy ends with its stamp. The job itself is unchanged.
TEST_F(ConvertTest, BinaryJobGivesGoldenAsciiCopy)
{
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_binary.oma"));
    const QStringList before = oma.omalist;
    // The earlier record checks that the target is emptied first: the next test starts from an
    // empty target and expects the very same golden file.
    QStringList target{QStringLiteral("OLD=1")};
    ASSERT_TRUE(oma.omafileasascii(&target, false, 0, false));
    expectgolden(target, QStringLiteral("twoeye_binary.ascii.oma"));
    EXPECT_EQ(oma.omalist, before);

    // The ASCII radii are those of the binary trace.
    tradiilist r1, l1, r2, l2;
    decodeeyes(before, r1, l1);
    decodeeyes(target, r2, l2);
    // The point count is asserted before the radii are compared, because two traces that both
    // failed to decode would be equal as empty lists.
    ASSERT_EQ(r1.readcount(), 40);
    EXPECT_EQ(radiiof(r1), radiiof(r2));
    EXPECT_EQ(radiiof(l1), radiiof(l2));
}

// The same copy from a job held only as text (no file behind it).
TEST_F(ConvertTest, AsciiCopySplitsTextWhenListIsEmpty)
{
    tomafileobj source;
    load(source, QStringLiteral("twoeye_binary.oma"));
    tomafileobj oma;
    // Only the text is handed over, so this job has neither a record list nor a file name. The
    // conversion has to split the text itself before it can find a trace.
    oma.omastr = source.omastr;
    QStringList target;
    ASSERT_TRUE(oma.omafileasascii(&target, false, 0, false));
    expectgolden(target, QStringLiteral("twoeye_binary.ascii.oma"));
}

// A job that is already ASCII with even steps takes a shortcut: its records are copied as they
// stand, without a stamp. Asking for even steps does not change that, as there is nothing to
// resample.
TEST_F(ConvertTest, AsciiEvenJobIsCopiedUnchangedWithoutStamp)
{
    tomafileobj oma;
    oma.omalist = recordsof(convertfixture(QStringLiteral("twoeye_binary.ascii.oma")));
    oma.omalist.removeLast(); // the stamp
    // The full conversion drops a line that starts with a blank. Its survival in the target
    // therefore tells the two ways apart.
    oma.omalist << QStringLiteral(" BLANK=kept by the shortcut");
    QStringList target;
    ASSERT_TRUE(oma.omafileasascii(&target, false, 0, false));
    EXPECT_EQ(target, oma.omalist);
    // The target still holds the result of the first call. Equality after the second shows that it
    // is replaced and not added to.
    ASSERT_TRUE(oma.omafileasascii(&target, false, 0, true));
    EXPECT_EQ(target, oma.omalist);
}

// A size change of 0.50 mm: every radius grows by 50, CIRC, HBOX and VBOX are rewritten, CIRC3D goes, and
// the job is marked as resized.
TEST_F(ConvertTest, SizeChangeGivesGoldenCopy)
{
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_binary.oma"));
    QStringList target;
    ASSERT_TRUE(oma.omafileasascii(&target, false, 50, false));
    expectgolden(target, QStringLiteral("twoeye_binary.resize50.oma"));
    EXPECT_EQ(valueof(target, QStringLiteral("_RESIZE")), QStringLiteral("QVL;0.50"));
    EXPECT_EQ(valueof(target, QStringLiteral("_RESIZED")), stamp);
    EXPECT_TRUE(valuesof(target, QStringLiteral("CIRC3D")).isEmpty());

    tradiilist r1, l1, r2, l2;
    decodeeyes(oma.omalist, r1, l1);
    decodeeyes(target, r2, l2);
    // The expected radii come from the binary job itself, 50 hundredths added to each, so this
    // check does not depend on the golden file.
    QList<int> grown = radiiof(r1);
    for (int &r : grown)
        r += 50;
    EXPECT_EQ(radiiof(r2), grown);
    // The box width is worked out anew from the decoded radii and compared with the first half of
    // HBOX. Widths are held in hundredths, so a width of 5100 would be written as 51.00.
    r2.findabed();
    EXPECT_EQ(valueof(target, QStringLiteral("HBOX")).section(QLatin1Char(';'), 0, 0),
              QString::number(r2.a / 100.0, 'f', 2));
}

// A job that was resized once is not resized again: the copy is the plain ASCII copy.
TEST_F(ConvertTest, ResizedJobIsNotResizedAgain)
{
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_binary.oma"));
    // The mark alone stops the size change. The call still succeeds, and the result equals the
    // copy made with a change of 0, without a _RESIZE record.
    oma.omalist << QStringLiteral("_RESIZED=QVL;01/01/2024 09:00:00");
    QStringList plain;
    ASSERT_TRUE(oma.omafileasascii(&plain, false, 0, false));
    QStringList resized;
    ASSERT_TRUE(oma.omafileasascii(&resized, false, 50, false));
    EXPECT_EQ(resized, plain);
    EXPECT_TRUE(valueof(resized, QStringLiteral("_RESIZE")).isEmpty());
}

// An uneven trace keeps its angle lines after its radii and its height angles after its heights, once each.
TEST_F(ConvertTest, UnevenJobKeepsAngleLinesOnce)
{
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_uneven.oma"));
    QStringList target;
    ASSERT_TRUE(oma.omafileasascii(&target, false, 50, false));
    expectgolden(target, QStringLiteral("twoeye_uneven.resize50.oma"));
    // 24 angles per eye: three A lines and three ZA lines for each eye.
    EXPECT_EQ(valuesof(target, QStringLiteral("A")).size(), 6);
    EXPECT_EQ(valuesof(target, QStringLiteral("ZA")).size(), 6);

    tradiilist r1, l1, r2, l2;
    decodeeyes(oma.omalist, r1, l1);
    decodeeyes(target, r2, l2);
    // The loop below reads 24 entries from both shapes, so the count is asserted first.
    ASSERT_EQ(r2.readcount(), 24);
    for (int i = 0; i < 24; ++i) {
        // Growing must touch only the radius. An uneven trace whose angles moved as well would
        // have a different form, not just a different size.
        EXPECT_EQ(r2.angleelement(i), r1.angleelement(i));
        EXPECT_EQ(r2.extractradiuselement(i), r1.extractradiuselement(i) + 50);
    }
    // Heights are not resized.
    tradiilist rz1, lz1, rz2, lz2;
    decodeeyes(oma.omalist, rz1, lz1, false);
    decodeeyes(target, rz2, lz2, false);
    EXPECT_EQ(radiiof(rz2), radiiof(rz1));
}

// With the even flag an uneven trace is resampled to equal steps and its old angles are not carried along.
TEST_F(ConvertTest, EvenFlagDropsStaleAngles)
{
    // After resampling, 24 points lie 360 / 24 = 15 degrees apart. Angle lines of the uneven trace
    // would contradict that spacing, so A and ZA records must both be gone and the format must say
    // E.
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_uneven.oma"));
    QStringList target;
    ASSERT_TRUE(oma.omafileasascii(&target, false, 0, true));
    EXPECT_EQ(valuesof(target, QStringLiteral("TRCFMT")),
              QStringList({QStringLiteral("1;24;E;R;F"), QStringLiteral("1;24;E;L;F")}));
    EXPECT_TRUE(valuesof(target, QStringLiteral("A")).isEmpty());
    EXPECT_TRUE(valuesof(target, QStringLiteral("ZA")).isEmpty());
    EXPECT_EQ(target.last(), QStringLiteral("_ASASCII=") + stamp);
}

// Mirroring makes the missing left eye, fills the unknown left halves, rewrites the boxes and stamps it.
TEST_F(ConvertTest, MirroringMakesMissingEye)
{
    tomafileobj oma;
    load(oma, QStringLiteral("righteye_binary.oma"));
    QStringList target;
    ASSERT_TRUE(oma.omafileasascii(&target, true, 0, false));
    expectgolden(target, QStringLiteral("righteye_binary.mirror.oma"));
    // The value known for the right eye is copied to the left. Where there is nothing to copy, as
    // with CYL here, both halves stay a question mark.
    EXPECT_EQ(valueof(target, QStringLiteral("SPH")), QStringLiteral("+1.00;+1.00"));
    EXPECT_EQ(valueof(target, QStringLiteral("CYL")), QStringLiteral("?;?"));
    EXPECT_EQ(valueof(target, QStringLiteral("_MIRRORED")), stamp);

    tradiilist right, left;
    decodeeyes(target, right, left);
    ASSERT_EQ(left.readcount(), 40);
    // The expected left eye is built directly with mirrorshape() from the right eye in the target.
    // The widths of an eye and its mirror image are equal, so both halves of HBOX must agree.
    tradiilist mirror;
    mirror.mirrorshape(right);
    EXPECT_EQ(radiiof(left), radiiof(mirror));
    const QString hbox = valueof(target, QStringLiteral("HBOX"));
    EXPECT_EQ(hbox.section(QLatin1Char(';'), 0, 0), hbox.section(QLatin1Char(';'), 1, 1));
}

// Mirroring asked for a job that has both eyes changes nothing and stamps nothing.
TEST_F(ConvertTest, MirroringWithBothEyesIsPlainCopy)
{
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_binary.oma"));
    QStringList target;
    ASSERT_TRUE(oma.omafileasascii(&target, true, 0, false));
    expectgolden(target, QStringLiteral("twoeye_binary.ascii.oma"));

    // An ASCII job with both eyes takes the shortcut even with mirroring asked for.
    tomafileobj ascii;
    // The source now ends with the stamp of its first conversion. Getting exactly the same list
    // back also shows that no second stamp is added.
    ascii.omalist = target;
    QStringList again;
    ASSERT_TRUE(ascii.omafileasascii(&again, true, 0, false));
    EXPECT_EQ(again, target);
}

// The record list is used when the job's file no longer holds a trace.
TEST_F(ConvertTest, TraceIsReReadFromListWhenFileHasNone)
{
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_binary.oma"));
    // The record list was filled by load() and still holds the trace, while the file under the
    // same name now has two plain records. A conversion relying on the file alone would lose both
    // eyes.
    writefile(oma.omadatafilename, "REQ=FIL\r\nJOB=1234\r\n");
    QStringList target;
    ASSERT_TRUE(oma.omafileasascii(&target, false, 0, false));
    expectgolden(target, QStringLiteral("twoeye_binary.ascii.oma"));
}

TEST_F(ConvertTest, JobWithoutTraceGetsBoxesAndStamp)
{
    tomafileobj oma;
    // Without a trace there is nothing to measure, so the box records are written as 0.00 for both
    // eyes. The copy still succeeds and carries its stamp.
    oma.omalist = {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=1"), QStringLiteral("SPH=1.00;1.00")};
    QStringList target;
    ASSERT_TRUE(oma.omafileasascii(&target, false, 0, false));
    EXPECT_EQ(target, QStringList({QStringLiteral("REQ=FIL"), QStringLiteral("JOB=1"),
                                   QStringLiteral("SPH=1.00;1.00"), QStringLiteral("HBOX=0.00;0.00"),
                                   QStringLiteral("VBOX=0.00;0.00"), QStringLiteral("_ASASCII=") + stamp}));
}

// ---- Even copy ----------------------------------------------------------------------------------------

TEST_F(ConvertTest, EvenCopyGivesGoldenOutput)
{
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_uneven.oma"));
    QStringList target;
    ASSERT_TRUE(oma.evenformat(&target));
    expectgolden(target, QStringLiteral("twoeye_uneven.even.oma"));
    EXPECT_TRUE(valuesof(target, QStringLiteral("A")).isEmpty());

    // A binary job's even copy is written in ASCII and says so in its header.
    tomafileobj binary;
    // The target still holds the first even copy. The two format lines expected below are those of
    // this job alone, so the earlier records must have been cleared.
    load(binary, QStringLiteral("twoeye_binary.oma"));
    ASSERT_TRUE(binary.evenformat(&target));
    EXPECT_EQ(valuesof(target, QStringLiteral("TRCFMT")),
              QStringList({QStringLiteral("1;40;E;R;F"), QStringLiteral("1;40;E;L;F")}));
    tradiilist right, left;
    decodeeyes(target, right, left);
    EXPECT_EQ(right.readcount(), 40);
    EXPECT_EQ(left.readcount(), 40);
    EXPECT_EQ(target.last(), QStringLiteral("_EVENFORMAT=") + stamp);
}

// ---- Base64 and hexadecimal ---------------------------------------------------------------------------

TEST(OmaConvert, Base64AndHexRoundTripEveryByte)
{
    // One character for each value from 0 to 255, so that null, line ends and the upper half all
    // have to survive. Hexadecimal takes two digits a byte, hence 512 characters from 000102 to
    // FDFEFF.
    QString text;
    for (int c = 0; c < 256; ++c)
        text += QChar(c);
    tomafileobj oma;
    oma.omastr = text;
    oma.encodebase64();
    // The encoding has to be one unbroken line. 256 bytes are 85 groups of three and one byte
    // over, which makes 86 x 4 = 344 characters with two padding signs at the end.
    EXPECT_FALSE(oma.omastrasbase64.contains('\n'));
    EXPECT_TRUE(oma.omastrasbase64.endsWith('=') || oma.omastrasbase64.size() % 4 == 0);
    oma.encodehex();
    EXPECT_EQ(oma.omastrashex.size(), 512);
    EXPECT_TRUE(oma.omastrashex.startsWith("000102"));
    EXPECT_TRUE(oma.omastrashex.endsWith("FDFEFF"));

    // The text is cleared before each decoding, so that a decoder that did nothing could not pass
    // on the text left from before.
    oma.omastr.clear();
    oma.decodebase64();
    EXPECT_EQ(oma.omastr, text);
    oma.omastr.clear();
    oma.decodehex();
    EXPECT_EQ(oma.omastr, text);
    EXPECT_EQ(oma.omastrasansi.size(), 256);

    tomafileobj small;
    small.omastr = QStringLiteral("A=1\r\n");
    small.encodebase64();
    // Five bytes make one full group of three and one of two: eight characters, the last of them
    // padding.
    EXPECT_EQ(small.omastrasbase64, QByteArray("QT0xDQo="));
}

TEST(OmaConvert, HexDecodingSkipsLeadAndReadsOtherCharactersAsZero)
{
    // Decoding starts at the first hexadecimal digit and then takes characters in pairs. In "41g2"
    // the second pair is 0 and 2, giving byte 2, so one bad character spoils its own byte and
    // leaves the pairing intact.
    const struct {
        const char *hex;
        QByteArray bytes;
    } cases[] = {
        {"4142", "AB"},
        {"  xx\r\n4142", "AB"},           // everything up to the first digit is skipped
        {"41g2", QByteArray("A\x02", 2)}, // "g" counts as 0
        {"414", "A"},                     // a last unpaired digit is ignored
        {"6a6B", "jk"},                   // digits of either case
        {"zz", QByteArray()},             // no digit at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        tomafileobj oma;
        oma.omastrashex = c.hex;
        oma.decodehex();
        EXPECT_EQ(oma.omastrasansi, c.bytes);
        EXPECT_EQ(oma.omastr, QString::fromLatin1(c.bytes));
    }
    // A character above 255 keeps its low 8 bits in the hexadecimal copy.
    tomafileobj wide;
    // The low byte of 0x20AC is AC, so two digits are written for the character and not four.
    wide.omastr = QString(QChar(0x20AC));
    wide.encodehex();
    EXPECT_EQ(wide.omastrashex, QByteArray("AC"));
}

// ---- XML import ---------------------------------------------------------------------------------------

TEST_F(ConvertTest, XmlImportTakesVcaLinesUpToClosingTag)
{
    // Only the last suffix is replaced, so order.v1.xml becomes order.v1.oma next to it.
    const QString xml = temp.filePath(QStringLiteral("order.v1.xml"));
    // The records are taken from REQ on, which leaves out the Lab line before it, and they stop
    // where the Vca element closes, which leaves out SPH. The two UTF-8 bytes c3 a9 become the
    // single byte e9, &amp; becomes a plain ampersand, and lines end in CR LF in the job file.
    writefile(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<Order>\n"
                   "  <Header>Lab=Smith &amp; Co</Header>\n"
                   "  <Vca>\n"
                   "REQ=FIL\n"
                   "JOB=4711\n"
                   "FRAM=Caf\xc3\xa9 &amp; Bar\n"
                   "DO=B\n"
                   "  </Vca>\n"
                   "  <Note>SPH=1.00</Note>\n"
                   "</Order>\n");
    tomafileobj oma;
    QString jobname;
    ASSERT_TRUE(oma.readxmlfile(xml, jobname));
    EXPECT_EQ(jobname, temp.filePath(QStringLiteral("order.v1.oma")));
    EXPECT_EQ(bytesof(jobname), QByteArray("REQ=FIL\r\nJOB=4711\r\nFRAM=Caf\xe9 & Bar\r\nDO=B\r\n"));
}

TEST_F(ConvertTest, XmlImportCases)
{
    // Input and expected job are byte arrays, so each case fixes the exact encoding and line ends.
    // In the windows-1252 case byte 80 is read through the declared code page and has to come out
    // as the same byte in the job.
    const struct {
        const char *name;
        QByteArray xml;
        QByteArray job;
    } cases[] = {
        // Without a REQ record the lines from an ANS record on are taken and REQ=FIL comes first.
        {"ans", "<a><b>ANS=OK\nJOB=1\n</b></a>", "REQ=FIL\r\nANS=OK\r\nJOB=1\r\n"},
        // A line without "=" ends the lines taken.
        {"noequals", "<a>REQ=FIL\nJOB=2\nend\nDO=R\n</a>", "REQ=FIL\r\nJOB=2\r\n"},
        // Undeclared 8-bit text is read byte for byte.
        {"ansi", "<a>\nREQ=FIL\nFRAM=Caf\xe9\n</a>", "REQ=FIL\r\nFRAM=Caf\xe9\r\n"},
        // A declared code page is honoured.
        {"declared", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>REQ=FIL\nFRAM=\x80</a>",
         "REQ=FIL\r\nFRAM=\x80\r\n"},
        // An XML file without VCA lines gives a job of REQ=FIL alone.
        {"none", "<a>nothing here</a>", "REQ=FIL\r\n"},
        // Lines in a CDATA section are taken as they are.
        {"cdata", "<a><![CDATA[REQ=FIL\r\nNOTE=<b>\r\n]]></a>", "REQ=FIL\r\nNOTE=<b>\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString xml = temp.filePath(QLatin1String(c.name) + QStringLiteral(".xml"));
        writefile(xml, c.xml);
        tomafileobj oma;
        QString jobname;
        ASSERT_TRUE(oma.readxmlfile(xml, jobname));
        EXPECT_EQ(bytesof(jobname), c.job);
    }
}

TEST_F(ConvertTest, UnreadableXmlWritesNothing)
{
    const struct {
        const char *name;
        // The remaining rows fail as XML: no markup at all, a bare ampersand, and an element that
        // is not closed. Each of them holds usable-looking records, which still must not lead to a
        // job file.
        QByteArray xml; // empty: no file
    } cases[] = {
        {"missing", QByteArray()},
        {"notxml", "REQ=FIL\nJOB=1\n"},
        {"broken", "<a>REQ=FIL\nJOB=1 & 2\n</a>"},
        {"unclosed", "<a>REQ=FIL\nJOB=1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString xml = temp.filePath(QLatin1String(c.name) + QStringLiteral(".xml"));
        if (!c.xml.isEmpty())
            writefile(xml, c.xml);
        tomafileobj oma;
        QString jobname;
        EXPECT_FALSE(oma.readxmlfile(xml, jobname));
        // Besides the return value the folder is checked, since a partly written job could be
        // picked up as a real one.
        EXPECT_FALSE(QFile::exists(temp.filePath(QLatin1String(c.name) + QStringLiteral(".oma"))));
    }
}

// ---- Record groups ------------------------------------------------------------------------------------

QStringList groupjob()
{
    // A job with records from several groups, including near misses: a label in lower case with a
    // leading underscore, a "drill" record whose value is no drill line, and NOTE without an
    // equals sign. The tests below name the lines that must go, and the rest must stay.
    return {QStringLiteral("REQ=FIL"),
            QStringLiteral("JOB=9"),
            QStringLiteral("DO=B"),
            QStringLiteral("VEN=VisionCo"),
            QStringLiteral("SPH=1.00;1.00"),
            QStringLiteral("FTYP=1"),
            QStringLiteral("ETYP=1"),
            QStringLiteral("DBL=18.00"),
            QStringLiteral("HBOX=50.00;50.00"),
            QStringLiteral("TRCFMT=1;400;E;R;F"),
            QStringLiteral("R=2500"),
            QStringLiteral("A=0"),
            QStringLiteral("ZFMT=1;400;E;R;F"),
            QStringLiteral("Z=100"),
            QStringLiteral("ZA=0"),
            QStringLiteral("DRILL=R;20.00;3.00;1.40"),
            QStringLiteral("_DRILLREF=x"),
            QStringLiteral("DRILLE=L;C;-20.00;3.00;1.40"),
            QStringLiteral("_drilllnk=y"),
            QStringLiteral("drill=not a drill line"),
            QStringLiteral("NOTE")};
}

TEST(OmaConvert, RemovingRecordGroups)
{
    const struct {
        const char *name;
        // A plain function pointer is enough because the lambdas capture nothing. Each of them
        // also checks the return value where the method has one.
        void (*run)(tomafileobj &);
        QStringList removed;
    } cases[] = {
        {"drill",
         [](tomafileobj &o) { EXPECT_TRUE(o.removedrilldata()); },
         {"DRILL=R;20.00;3.00;1.40", "_DRILLREF=x", "DRILLE=L;C;-20.00;3.00;1.40", "_drilllnk=y"}},
        {"z", [](tomafileobj &o) { EXPECT_TRUE(o.removezdata()); }, {"ZFMT=1;400;E;R;F", "Z=100", "ZA=0"}},
        {"trace",
         [](tomafileobj &o) { EXPECT_TRUE(o.removetracedata(false)); },
         {"DBL=18.00", "HBOX=50.00;50.00", "TRCFMT=1;400;E;R;F", "R=2500", "A=0", "ZFMT=1;400;E;R;F", "Z=100",
          "ZA=0"}},
        {"fulltrace",
         [](tomafileobj &o) { EXPECT_TRUE(o.removetracedata(true)); },
         {"VEN=VisionCo", "DBL=18.00", "HBOX=50.00;50.00", "TRCFMT=1;400;E;R;F", "R=2500", "A=0",
          "ZFMT=1;400;E;R;F", "Z=100", "ZA=0"}},
        {"keep",
         [](tomafileobj &o) { o.keeptracedata(false); },
         {"REQ=FIL", "JOB=9", "SPH=1.00;1.00", "FTYP=1", "ETYP=1", "_DRILLREF=x", "_drilllnk=y", "NOTE"}},
        {"keepjob",
         [](tomafileobj &o) { o.keeptracedata(true); },
         {"SPH=1.00;1.00", "FTYP=1", "ETYP=1", "_DRILLREF=x", "_drilllnk=y", "NOTE"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tomafileobj oma;
        oma.omalist = groupjob();
        c.run(oma);
        QStringList expected = groupjob();
        // The expected list is the full job less the named lines. removeOne() fails when a line is
        // not in the job, so a misspelt row in the table is reported instead of quietly expecting
        // too much.
        for (const QString &line : c.removed)
            EXPECT_TRUE(expected.removeOne(line)) << line.toStdString();
        // Whole lists are compared, so a method that removed the right records but reordered the
        // others would fail too.
        EXPECT_EQ(oma.omalist, expected);
    }
}

TEST(OmaConvert, KeepTraceDataKeepsLargeFrameTypes)
{
    tomafileobj oma;
    // With FTYP=1 the group test above loses both FTYP and ETYP. With FTYP=12 both stay, even
    // though ETYP has the same value as there, so the size of the frame type decides for the pair.
    oma.omalist = {QStringLiteral("FTYP=12"), QStringLiteral("ETYP=1"), QStringLiteral("SPH=1")};
    oma.keeptracedata(false);
    EXPECT_EQ(oma.omalist, QStringList({QStringLiteral("FTYP=12"), QStringLiteral("ETYP=1")}));
}

// Labels are matched without regard to case. The second argument widens the set by the job's own
// labels, JOB and REQ; SPH belongs to neither set.
TEST(OmaConvert, TraceTags)
{
    EXPECT_TRUE(tomafileobj::tracetag(QStringLiteral("trcfmt"), false));
    EXPECT_TRUE(tomafileobj::tracetag(QStringLiteral("_Retrace"), false));
    EXPECT_TRUE(tomafileobj::tracetag(QStringLiteral("BEVC"), false));
    EXPECT_FALSE(tomafileobj::tracetag(QStringLiteral("SPH"), true));
    EXPECT_FALSE(tomafileobj::tracetag(QStringLiteral("JOB"), false));
    EXPECT_TRUE(tomafileobj::tracetag(QStringLiteral("job"), true));
    EXPECT_TRUE(tomafileobj::tracetag(QStringLiteral("REQ"), true));
}

// ---- Size and circumference changes --------------------------------------------------------------------

class ShapeChangeTest : public ConvertTest
{
protected:
    tomafileobj oma;
    // The radii of both eyes as loaded, before any change. expectgrowth() measures from these, not
    // from the previous step.
    QList<int> right0;
    QList<int> left0;

    void SetUp() override
    {
        load(oma, QStringLiteral("twoeye_binary.oma"));
        tradiilist r, l;
        decodeeyes(oma.omalist, r, l);
        right0 = radiiof(r);
        left0 = radiiof(l);
    }

    // delta is the total change since loading. After upsize(100) followed by upsize(50) the
    // expected value is 50, not 150.
    void expectgrowth(int delta)
    {
        tradiilist r, l;
        decodeeyes(oma.omalist, r, l);
        QList<int> right = right0;
        QList<int> left = left0;
        for (int &v : right)
            v += delta;
        for (int &v : left)
            v += delta;
        EXPECT_EQ(radiiof(r), right);
        EXPECT_EQ(radiiof(l), left);
    }
};

// The size given is the total wanted, and the record _Explode remembers what has been applied.
// Repeating 100 changes nothing, going from 100 to 50 takes 50 off each radius, and 0 leaves the
// shape at 50 instead of undoing the change.
TEST_F(ShapeChangeTest, UpsizeSetsTotalChange)
{
    oma.upsize(100);
    expectgrowth(100);
    EXPECT_EQ(oma.findvalue(QStringLiteral("_Explode")), QStringLiteral("1.00"));
    // The whole text is kept for comparison, so the repeated call may not rewrite any record, not
    // even with an equal value.
    const QString text = oma.omastr;
    oma.upsize(100);
    EXPECT_EQ(oma.omastr, text);
    expectgrowth(100);
    oma.upsize(50);
    expectgrowth(50);
    EXPECT_EQ(oma.findvalue(QStringLiteral("_Explode")), QStringLiteral("0.50"));
    oma.upsize(0);
    expectgrowth(50);

    // Binary traces stay binary, the text follows the list, and the boxes fit the new radii.
    EXPECT_EQ(oma.findvalue(QStringLiteral("TRCFMT")), QStringLiteral("3;40;E;R;F"));
    EXPECT_TRUE(oma.findvalue(QStringLiteral("CIRC3D")).isEmpty());
    // The text is split again in a second object, which proves that text and record list were both
    // updated and still describe the same job.
    tomafileobj copy;
    copy.omastr = oma.omastr;
    copy.omastrtolist();
    EXPECT_EQ(copy.omalist, oma.omalist);
    tradiilist r, l;
    decodeeyes(oma.omalist, r, l);
    r.findabed();
    l.findabed();
    EXPECT_EQ(oma.findvalue(QStringLiteral("HBOX")),
              QString::number(r.a / 100.0, 'f', 2) + QLatin1Char(';') + QString::number(l.a / 100.0, 'f', 2));
}

TEST_F(ShapeChangeTest, UpsizeUnderOwnLabelAndWithoutTrace)
{
    // Under a label of its own the change is recorded there and _Explode is not written. Negative
    // sizes shrink: -30 takes 30 off each radius and is stored as -0.30.
    oma.upsize(-30, QStringLiteral("_CORR"));
    expectgrowth(-30);
    EXPECT_EQ(oma.findvalue(QStringLiteral("_CORR")), QStringLiteral("-0.30"));
    EXPECT_TRUE(oma.findvalue(QStringLiteral("_Explode")).isEmpty());

    // Without a trace there is nothing to resize, so neither the boxes nor a size record may be
    // written, in the list or in the text.
    tomafileobj notrace;
    notrace.omalist = {QStringLiteral("REQ=FIL"), QStringLiteral("HBOX=50.00;50.00")};
    notrace.omastr = QStringLiteral("REQ=FIL\r\nHBOX=50.00;50.00\r\n");
    notrace.upsize(100);
    EXPECT_EQ(notrace.omalist, QStringList({QStringLiteral("REQ=FIL"), QStringLiteral("HBOX=50.00;50.00")}));
    EXPECT_EQ(notrace.omastr, QStringLiteral("REQ=FIL\r\nHBOX=50.00;50.00\r\n"));
}

TEST_F(ShapeChangeTest, AdjustCircMovesCircumference)
{
    const QString circ0 = oma.findvalue(QStringLiteral("CIRC"));
    ASSERT_EQ(circ0, QStringLiteral("160.00;160.00"));
    // The change is in hundredths of a millimetre, so 300 moves 160.00 to about 163.00. Radii are
    // whole hundredths, and on a circle one such step alters the circumference by about 0.06, so
    // an exact hit cannot be expected.
    oma.adjustcirc(300, QStringLiteral("_CALCCIRC"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("_CALCCIRC")), QStringLiteral("3.00"));
    // The given circumference moves with the change.
    QString right, left;
    right = oma.findvalue(QStringLiteral("CIRC")).section(QLatin1Char(';'), 0, 0);
    left = oma.findvalue(QStringLiteral("CIRC")).section(QLatin1Char(';'), 1, 1);
    EXPECT_NEAR(right.toDouble(), 163.0, 0.05);
    EXPECT_NEAR(left.toDouble(), 163.0, 0.05);
}

TEST(OmaConvert, RecalcBoxAndCircAndBoxes)
{
    tomafileobj maker;
    // The first size is written in millimetres and the second in hundredths, which gives circles
    // of 50 and 40 mm. Their circumferences are 50 x pi = 157.08 and 40 x pi = 125.66.
    maker.addcircle(QStringLiteral("50"), QStringLiteral("4000"), QStringLiteral("1;400;E;R;F"));
    QStringList list = maker.omalist;
    // The records to be calculated are taken out first, so that the values found afterwards must
    // have been written by the call.
    list.removeIf([](const QString &l) {
        return l.startsWith(QLatin1String("HBOX")) || l.startsWith(QLatin1String("VBOX")) ||
               l.startsWith(QLatin1String("CIRC"));
    });
    maker.RecalcBoxAndCirc(list);
    const QString circ = valueof(list, QStringLiteral("CIRC"));
    EXPECT_EQ(valueof(list, QStringLiteral("HBOX")), QStringLiteral("50.00;40.00"));
    EXPECT_EQ(valueof(list, QStringLiteral("VBOX")), QStringLiteral("50.00;40.00"));
    EXPECT_NEAR(circ.section(QLatin1Char(';'), 0, 0).toDouble(), 157.08, 0.05);
    EXPECT_NEAR(circ.section(QLatin1Char(';'), 1, 1).toDouble(), 125.66, 0.05);

    // Only the right eye: an empty half for the left.
    QStringList rightonly = list;
    // Cutting the list at the left eye's format line leaves the right trace only. The separator
    // stays in the result, so that the empty half still stands for the left eye.
    rightonly = rightonly.mid(0, rightonly.indexOf(QStringLiteral("TRCFMT=1;400;E;L;F")));
    rightonly.removeIf([](const QString &l) { return l.startsWith(QLatin1String("CIRC")); });
    maker.RecalcBoxAndCirc(rightonly);
    EXPECT_EQ(valueof(rightonly, QStringLiteral("HBOX")), QStringLiteral("50.00;"));

    tomafileobj job;
    job.omalist = maker.omalist;
    // Deliberately wrong boxes are set first, since addcircle() has already supplied correct ones
    // and a call without effect would otherwise pass.
    job.setomatag(QStringLiteral("HBOX"), QStringLiteral("1.00;1.00"));
    job.setomatag(QStringLiteral("VBOX"), QStringLiteral("1.00;1.00"));
    job.docalchboxvbox();
    EXPECT_EQ(job.findvalue(QStringLiteral("HBOX")), QStringLiteral("50.00;40.00"));
    EXPECT_EQ(job.findvalue(QStringLiteral("VBOX")), QStringLiteral("50.00;40.00"));

    tomafileobj notrace;
    // With no trace to measure, the box that came with the job is better than a calculated zero
    // and has to stay.
    notrace.omalist = {QStringLiteral("HBOX=51.00;52.00")};
    notrace.docalchboxvbox();
    EXPECT_EQ(notrace.omalist, QStringList({QStringLiteral("HBOX=51.00;52.00")}));
}

TEST(OmaConvert, AddCircleWritesTwoCircles)
{
    tomafileobj oma;
    oma.omalist = {QStringLiteral("OLD=1")};
    // Earlier records are replaced and only the list is filled; the text stays empty until
    // something builds it. The format is given for the right eye, and the left eye gets the same
    // one with L in its place.
    oma.addcircle(QStringLiteral("50"), QStringLiteral("4800"), QStringLiteral("1;100;E;R;F"));
    EXPECT_EQ(valuesof(oma.omalist, QStringLiteral("TRCFMT")),
              QStringList({QStringLiteral("1;100;E;R;F"), QStringLiteral("1;100;E;L;F")}));
    EXPECT_FALSE(oma.omalist.contains(QStringLiteral("OLD=1")));
    EXPECT_TRUE(oma.omastr.isEmpty());
    tradiilist right, left;
    decodeeyes(oma.omalist, right, left);
    ASSERT_EQ(right.readcount(), 100);
    ASSERT_EQ(left.readcount(), 100);
    // Radii are half the sizes in hundredths: 50 mm gives 2500 and 4800 gives 2400. With 100
    // points a step is 3.6 degrees, so index 25 lies at 90.
    EXPECT_EQ(right.extractradiuselement(37), 2500);
    EXPECT_EQ(left.extractradiuselement(99), 2400);
    EXPECT_DOUBLE_EQ(right.extractangleelement(25), 90.0);

    // A format without points gives no trace at all.
    tomafileobj none;
    none.addcircle(QStringLiteral("50"), QStringLiteral("50"), QStringLiteral("1;0;E;R;F"));
    EXPECT_TRUE(valuesof(none.omalist, QStringLiteral("TRCFMT")).isEmpty());
}

TEST_F(ConvertTest, AlterTrcfmtResamplesBothEyes)
{
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_uneven.oma"));
    // Both radii and heights get 60 points in the binary mode, 3, while the spacing stays uneven.
    // The result is read back from the text, so the angles written for the new points have to
    // match the new count too.
    oma.altertrcfmt(60, true);
    EXPECT_EQ(oma.findvalue(QStringLiteral("TRCFMT")), QStringLiteral("3;60;U;R;F"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("ZFMT")), QStringLiteral("3;60;U;R;F"));
    tomafileobj reread;
    reread.omastr = oma.omastr;
    reread.omastrtolist();
    tradiilist right, left, rightz, leftz;
    decodeeyes(reread.omalist, right, left);
    decodeeyes(reread.omalist, rightz, leftz, false);
    EXPECT_EQ(right.readcount(), 60);
    EXPECT_EQ(left.readcount(), 60);
    EXPECT_EQ(rightz.readcount(), 60);
    EXPECT_EQ(leftz.readcount(), 60);
    EXPECT_FALSE(right.invalidnumberofpoints);

    const QString before = oma.omastr;
    // A count of 0 is no usable format and leaves the job text as it is.
    oma.altertrcfmt(0, false);
    EXPECT_EQ(oma.omastr, before);
}

// ---- Record repairs -----------------------------------------------------------------------------------

TEST(OmaConvert, ValidateSeparatorsOnNumericLabelsOnly)
{
    tomafileobj oma;
    // Commas become points in the numeric labels, in either case and in both halves of a value.
    // The name in FRAM keeps its comma, and so does the second SPH record, which repeats a label
    // seen before.
    oma.omalist = {QStringLiteral("SPH=+1,00;-0,50"), QStringLiteral("FRAM=Smith,Co"),
                   QStringLiteral("sdepth=1,5"), QStringLiteral("SPH=2,00"), QStringLiteral("IPD=32,0;31,5")};
    oma.ValidateSeparators();
    EXPECT_EQ(oma.omalist, QStringList({QStringLiteral("SPH=+1.00;-0.50"), QStringLiteral("FRAM=Smith,Co"),
                                        QStringLiteral("sdepth=1.5"), QStringLiteral("SPH=2,00"),
                                        QStringLiteral("IPD=32.0;31.5")}));
}

TEST(OmaConvert, CheckFormatRepairsDrillLinesAndPolish)
{
    tomafileobj oma;
    // The first drill line is incomplete: its numbers get two decimals and its start point is
    // repeated as its end. Once one line has to be repaired, the drill lines move to the end of
    // the list in their old order and the _DRILLREF record goes, while POLISH is mended where it
    // stands.
    oma.omalist = {
        QStringLiteral("REQ=FIL"),       QStringLiteral("DRILL=R;-22.5;3;1.4"),
        QStringLiteral("_DRILLREF=1"),   QStringLiteral("DRILLE=L;ET;2.50;-1.00;1.20;;;0.80;H;A;5;-3"),
        QStringLiteral("DRILL=R;1;2;3"), QStringLiteral("POLISH=;2"),
        QStringLiteral("JOB=5")};
    QStringList changes;
    oma.CheckOMAfileformatcorrect(changes);
    // Each change is reported as old and new text. DRILL=R;1;2;3 is moved along with the others
    // but its text stays the same, so it is not reported.
    EXPECT_EQ(changes,
              QStringList({QStringLiteral("DRILL=R;-22.5;3;1.4 > DRILL=R;-22.50;3.00;1.40;-22.50;3.00"),
                           QStringLiteral("POLISH Value ;2 > 2")}));
    EXPECT_EQ(oma.omalist,
              QStringList({QStringLiteral("REQ=FIL"), QStringLiteral("POLISH=2"), QStringLiteral("JOB=5"),
                           QStringLiteral("DRILL=R;-22.50;3.00;1.40;-22.50;3.00"),
                           QStringLiteral("DRILLE=L;ET;2.50;-1.00;1.20;;;0.80;H;A;5;-3"),
                           QStringLiteral("DRILL=R;1;2;3")}));

    // Lines that are already right are left where they are, and so are their companions.
    changes.clear();
    tomafileobj good;
    good.omalist = {QStringLiteral("DRILL=R;-22.50;3.00;1.40;-22.50;3.00"), QStringLiteral("_DRILLREF=1"),
                    QStringLiteral("POLISH=1;1")};
    good.CheckOMAfileformatcorrect(changes);
    EXPECT_EQ(changes, QStringList({QStringLiteral("POLISH Value 1;1 > 1")}));
    EXPECT_EQ(good.omalist.first(), QStringLiteral("DRILL=R;-22.50;3.00;1.40;-22.50;3.00"));
    EXPECT_EQ(good.omalist.at(1), QStringLiteral("_DRILLREF=1"));
}

TEST(OmaConvert, ToDrillERewritesInPlace)
{
    tomafileobj oma;
    oma.omalist = {QStringLiteral("REQ=FIL"), QStringLiteral("DRILL=R;-22.5;3;1.4"), QStringLiteral("JOB=1"),
                   QStringLiteral("DRILLE=L;C;2.50;1.00;1.20"), QStringLiteral("DRILL=R;1;2;3")};
    // A converted line keeps its place in the list, and an existing DRILLE line is left alone.
    // DRILL=R;1;2;3 is not converted either, so the second call finds nothing to do and returns
    // false although a DRILL line remains.
    EXPECT_TRUE(oma.todrille());
    EXPECT_EQ(oma.omalist,
              QStringList({QStringLiteral("REQ=FIL"), QStringLiteral("DRILLE=R;C;-22.50;3.00;1.40;;;;0"),
                           QStringLiteral("JOB=1"), QStringLiteral("DRILLE=L;C;2.50;1.00;1.20"),
                           QStringLiteral("DRILL=R;1;2;3")}));
    EXPECT_FALSE(oma.todrille());
}

TEST(OmaConvert, DeduceFrameType)
{
    // One filled half is enough: ";1" with ";1" gives the same type as "1;1" with "1;1". A pair
    // without a known type, empty values and a value that is no number all give an empty type.
    const struct {
        const char *ftyp;
        const char *etyp;
        const char *type;
    } cases[] = {
        {"2;2", "1;1", "MT"}, {"1;1", "1;1", "PL"}, {";1", ";1", "PL"}, {"3", "2", "RL"},
        {"3;3", "3;3", "NS"}, {"1", "4", ""},       {"", "", ""},       {"1", "x", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ftyp) + " / " + c.etyp);
        tomafileobj oma;
        oma.setomatag(QStringLiteral("FTYP"), QLatin1String(c.ftyp));
        oma.setomatag(QStringLiteral("ETYP"), QLatin1String(c.etyp));
        // The earlier content makes sure that the type is also cleared when none can be deduced,
        // instead of keeping what the caller had in it.
        QString type = QStringLiteral("old");
        oma.deduceframetype(type);
        EXPECT_EQ(type, QLatin1String(c.type));
    }
}

TEST(OmaConvert, VisualListShowsControlAndHighCharacters)
{
    tomafileobj oma;
    EXPECT_FALSE(oma.makevisuallist(nullptr));
    // Each control or high character is shown by its number and ends its row. CR therefore closes
    // the row of its record, LF gets a row to itself, and the character 233 splits the second
    // record in two. The old row in the list is replaced.
    oma.omastr = QStringLiteral("A=1\r\nB=\u00e9x\r\nC");
    QStringList list{QStringLiteral("old")};
    ASSERT_TRUE(oma.makevisuallist(&list));
    EXPECT_EQ(list,
              QStringList({QStringLiteral("A=1<#13>"), QStringLiteral("<#10>"), QStringLiteral("B=<#233>"),
                           QStringLiteral("x<#13>"), QStringLiteral("<#10>"), QStringLiteral("C")}));
}

TEST_F(ConvertTest, PicturesOfTheJobShape)
{
    tomafileobj oma;
    load(oma, QStringLiteral("twoeye_binary.oma"));
    // The pictures folder does not exist yet, so makejpeg() has to create it before it can save.
    const QString jpeg = temp.filePath(QStringLiteral("pictures/job.jpg"));
    const QString png = temp.filePath(QStringLiteral("job.png"));
    ASSERT_TRUE(oma.makejpeg(160, 120, jpeg));
    ASSERT_TRUE(oma.makepng(200, 100, png));
    // The files are loaded again to read their size. A picture that is missing or cannot be
    // decoded loads as a null image of size 0 x 0, so this also proves that something readable was
    // saved.
    EXPECT_EQ(QImage(jpeg).size(), QSize(160, 120));
    EXPECT_EQ(QImage(png).size(), QSize(200, 100));
}

} // namespace
