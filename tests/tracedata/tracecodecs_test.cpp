/*
 * Checks how trace radii are turned from record bytes into a shape and back into record text, for
 * modes 1, 3, 4 and B, together with the format text that names the mode, point count, spacing,
 * eye and source. The low-level decoders fill a plain list of radii, and decodetracerecord picks
 * one from the format text, takes out the byte stuffing and appends the result to a tradiilist at
 * equal angles. Successive records of one trace therefore have to be fed to the same shape in
 * their order. The writing tests go the other way and then feed the output to the reader, so both
 * directions must agree. Radii are whole hundredths of a millimetre throughout.
 */
#include "tracedata/radiilist.h"
#include "tracedata/tracecodecs.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <climits>
#include <cmath>

namespace
{

// Takes ints so that values from 0x80 up can be listed without a cast each; char(v) keeps the low
// eight bits, so 0xFB is stored as the byte that reads as -5 when signed.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

// Reads the radii back out of the shape's stored entries, so a comparison also covers how
// addradiilist wrote them.
QList<int> radiiof(const tradiilist &shape)
{
    QList<int> out;
    for (int i = 0; i < shape.readcount(); ++i)
        out << shape.extractradiuselement(i);
    return out;
}

// The results are compared exactly, which works because the angles used with it, such as 90 or
// 120, are whole degrees and survive the three decimals of an entry.
QList<double> anglesof(const tradiilist &shape)
{
    QList<double> out;
    for (int i = 0; i < shape.readcount(); ++i)
        out << shape.extractangleelement(i);
    return out;
}

// Spreads the radii evenly from 0 degrees, so four radii land at 0, 90, 180 and 270. Nothing is
// boxed here: a test that needs the outline's measurements calls findabed itself.
tradiilist makeshape(const QList<int> &radii, const QString &trcfmt)
{
    tradiilist shape;
    shape.trcfmtstr = trcfmt;
    for (qsizetype i = 0; i < radii.size(); ++i)
        shape.addradiilist(double(i) * 360.0 / double(radii.size()), radii.at(i));
    return shape;
}

// A frame-like outline with small steps, some of which need stuffing, and (with jumps) steps beyond a
// signed byte.
QList<int> sampleradii(int n, bool jumps = true)
{
    QList<int> radii;
    for (int i = 0; i < n; ++i) {
        const double t = i * 2.0 * M_PI / n;
        // Stays between 1820 and 2980, and at 1000 points neighbours differ by less than 10, so
        // without the jumps each step fits a signed byte.
        int r = 2400 + int(std::lround(500.0 * std::cos(2 * t) + 80.0 * std::sin(7 * t)));
        // Raises a single radius, which gives two big steps, one up and one down again, and so
        // drives the encoders into their absolute form and back.
        if (jumps && i % 97 == 50)
            r += 300;
        radii << r;
    }
    return radii;
}

// Packs radii in format '4' for the tests: 8-bit differences where they fit (switching to 4 bits when
// the increment repeats closely), 16-bit absolutes otherwise.
QByteArray packnibbles(const QList<int> &radii)
{
    // One entry per four bits, high half first. A unit may start in the middle of a byte, so bytes
    // are only put together at the end.
    QList<int> nibbles;
    // The masks turn a negative value into two's complement: -16 becomes the nibbles F and 0.
    auto put8 = [&nibbles](int v) { nibbles << ((v >> 4) & 0xF) << (v & 0xF); };
    auto put16 = [&put8](int v) {
        put8(v & 0xFF);
        put8((v >> 8) & 0xFF);
    };
    // The format opens in 16-bit units, so the first radius has to go out as an absolute value.
    int width = 16;
    int previous = 0;
    int increment = 0;
    int nibblesum = 0;
    for (const int r : radii) {
        const int diff = r - previous;
        // In 4-bit units a nibble changes the increment, not the radius. The increment in force is
        // the last 8-bit difference plus the nibbles since then: after a difference of 5 and a
        // nibble of 1 it is 6, so a next step of 8 needs the nibble 2.
        const int change = diff - increment - nibblesum;
        // The nibble 8 is kept out of the range because it means the switch to 8 bits; 9 to 15
        // stand for -7 to -1.
        if (width == 4 && change >= -7 && change <= 7) {
            nibbles << (change & 0xF);
            nibblesum += change;
        } else if (diff >= -126 && diff <= 127 && previous != 0) {
            // The difference needs 8-bit units, and each width has its own way there: the unit
            // 0x8000 from 16 bits, the nibble 8 from 4 bits. The difference itself stops at -126
            // because 0x80 and 0x81 are switches in this width.
            if (width == 16)
                put16(0x8000);
            else if (width == 4)
                nibbles << 8;
            put8(diff & 0xFF);
            // An 8-bit difference sets a new base increment, so the nibble sum restarts at 0;
            // otherwise later changes would be worked out from an increment the decoder no longer
            // has.
            increment = diff;
            nibblesum = 0;
            width = 8;
            put8(0x80); // on to 4 bits for the next radius
            width = 4;
        } else {
            // There is no direct way from 4 to 16 bits: the nibble 8 leads to 8 bits and 0x81 from
            // there to 16. If the width is 16 already, neither is written and the radius simply
            // follows.
            if (width == 4)
                nibbles << 8;
            if (width != 16)
                put8(0x81);
            put16(r);
            width = 16;
        }
        // Also keeps the `previous != 0` test true from the second radius on, so only a first
        // radius, or one after a radius of 0, is forced to be absolute.
        previous = r;
    }
    if (nibbles.size() % 2)
        nibbles << 8; // a switch to 8 bits fills the last byte
    QByteArray out;
    for (qsizetype i = 0; i < nibbles.size(); i += 2)
        out.append(char((nibbles.at(i) << 4) | nibbles.at(i + 1)));
    return out;
}

// Decodes one record into a fresh shape. A failed decode is reported but does not stop the test,
// so the list comparison of the caller still runs.
QList<int> decoded(const QByteArray &value, const QString &trcfmt)
{
    tradiilist shape;
    EXPECT_TRUE(decodetracerecord(shape, value, trcfmt));
    return radiiof(shape);
}

} // namespace

// ---- Trace-format texts ---------------------------------------------------------------------------------

struct TrcfmtCase {
    const char *text;
    char mode;
    int points;
    // A 0 stands for a null QChar, meaning the field was empty or absent.
    char spacing, eye, source;
    const char *encoded;
};

TEST(TraceFormatSetting, DecodesAndEncodes)
{
    // Blanks around fields are dropped and a point count that is no number reads as 0. Mode 0
    // ignores the rest of its text and takes 0 points, E, B and F, while mode B keeps what it read
    // but is written as the bare letter. An empty spacing keeps its place between the semicolons,
    // an absent source leaves no trailing one, and without a mode the text is a single space.
    const TrcfmtCase cases[] = {
        {"1;400;E;R;F", '1', 400, 'E', 'R', 'F', "1;400;E;R;F"},
        {"1;400;E;R", '1', 400, 'E', 'R', 0, "1;400;E;R"},
        {"3;1000;U;L;P", '3', 1000, 'U', 'L', 'P', "3;1000;U;L;P"},
        {" 4 ; 360 ; E ; B ; F ", '4', 360, 'E', 'B', 'F', "4;360;E;B;F"},
        {"0;123;U;L;P", '0', 0, 'E', 'B', 'F', "0"},
        {"0", '0', 0, 'E', 'B', 'F', "0"},
        {"B;1024;E;R;F", 'B', 1024, 'E', 'R', 'F', "B"},
        {"2;400;E;R;F", '2', 400, 'E', 'R', 'F', "2;400;E;R;F"},
        {"1;abc;E;R;F", '1', 0, 'E', 'R', 'F', "1;0;E;R;F"},
        {"1;400;;R", '1', 400, 0, 'R', 0, "1;400;;R"},
        {"", 0, 0, 0, 0, 0, " "},
        {";400;E;R;F", 0, 400, 'E', 'R', 'F', " "},
    };
    for (const TrcfmtCase &c : cases) {
        SCOPED_TRACE(c.text);
        ttrcfmtsetting fmt;
        fmt.decodetrcfmtstr(QString::fromLatin1(c.text));
        EXPECT_EQ(fmt.trcfmtmode, QChar(c.mode));
        EXPECT_EQ(fmt.points, c.points);
        EXPECT_EQ(fmt.spacing, QChar(c.spacing));
        EXPECT_EQ(fmt.eye, QChar(c.eye));
        EXPECT_EQ(fmt.source, QChar(c.source));
        // Starts from other text to show that encoding replaces the string, even when there is no
        // mode to write.
        QString text = QStringLiteral("old text");
        fmt.encodetrcfmtstr(text);
        EXPECT_EQ(text, QString::fromLatin1(c.encoded));
    }
}

// A new setting holds null characters but a cleared one holds spaces, so code that looks for "no
// mode" has to accept both. Either way the encoded text is one space.
TEST(TraceFormatSetting, CreateClearAndCopy)
{
    ttrcfmtsetting fmt;
    EXPECT_EQ(fmt.points, 0);
    EXPECT_TRUE(fmt.trcfmtmode.isNull() && fmt.spacing.isNull() && fmt.eye.isNull() && fmt.source.isNull());

    ttrcfmtsetting other(QStringLiteral("3;360;U;L;P"));
    fmt.copyfrom(other);
    EXPECT_EQ(fmt.encoded(), QStringLiteral("3;360;U;L;P"));

    fmt.clear();
    EXPECT_EQ(fmt.points, 0);
    EXPECT_EQ(fmt.trcfmtmode, QLatin1Char(' '));
    EXPECT_EQ(fmt.source, QLatin1Char(' '));
    EXPECT_EQ(fmt.encoded(), QStringLiteral(" "));
}

TEST(TraceFormatSetting, ShapeFlagsAndChange)
{
    struct FlagCase {
        const char *text;
        bool uneven, supported, binary, pattern;
    };
    // The last row says U and P yet is neither uneven nor a pattern, because decoding mode 0 puts
    // E and F in their place. Modes B and 0 count as binary without being supported, and an empty
    // text sets no flag at all.
    const FlagCase cases[] = {
        {"", false, false, false, false},
        {"1;400;E;R;F", false, true, false, false},
        {"1;400;U;R;P", true, true, false, true},
        {"3;400;E;L;F", false, true, true, false},
        {"4;400;U;L", true, true, true, false},
        {"2;400;E;L;F", false, true, true, false},
        {"B;1024;E;R;F", false, false, true, false},
        {"0;0;U;R;P", false, false, true, false},
    };
    for (const FlagCase &c : cases) {
        SCOPED_TRACE(c.text);
        tradiilist shape;
        shape.trcfmtstr = QString::fromLatin1(c.text);
        EXPECT_EQ(shape.unevenfmt(), c.uneven);
        EXPECT_EQ(shape.supportedTrcFrmt(), c.supported);
        EXPECT_EQ(shape.supportedZFrmt(), c.supported);
        EXPECT_EQ(shape.binaryformat(), c.binary);
        EXPECT_EQ(shape.patterntrace(), c.pattern);
    }

    tradiilist shape;
    // With no format text there is nothing to change, so the text stays empty instead of being
    // made up from the new count.
    shape.changetrcfmt(360, true);
    EXPECT_TRUE(shape.trcfmtstr.isEmpty());
    shape.trcfmtstr = QStringLiteral("1;400;U;L;P");
    // The flag chooses the mode, 3 for true and 1 for false, and the count is replaced; spacing,
    // eye and source are carried over, and an absent source stays absent.
    shape.changetrcfmt(360, true);
    EXPECT_EQ(shape.trcfmtstr, QStringLiteral("3;360;U;L;P"));
    shape.trcfmtstr = QStringLiteral("B;1024;E;R");
    shape.changetrcfmt(1024, false);
    EXPECT_EQ(shape.trcfmtstr, QStringLiteral("1;1024;E;R"));
}

// ---- Stuffing -------------------------------------------------------------------------------------------

TEST(TraceStuffing, Table)
{
    struct StuffCase {
        QByteArray plain;
        QByteArray stuffed;
    };
    // A reserved byte becomes ESC (27) followed by the byte with its top bit set: 13, or 0x0D,
    // gives 27, 0x8D. ESC is itself reserved, since a plain one would make the reader alter the
    // byte after it.
    const StuffCase cases[] = {
        {bytes({6}), bytes({27, 0x86})},
        {bytes({10}), bytes({27, 0x8A})},
        {bytes({13}), bytes({27, 0x8D})},
        {bytes({17}), bytes({27, 0x91})},
        {bytes({19}), bytes({27, 0x93})},
        {bytes({21}), bytes({27, 0x95})},
        {bytes({26}), bytes({27, 0x9A})},
        {bytes({27}), bytes({27, 0x9B})},
        {bytes({28}), bytes({27, 0x9C})},
        {bytes({29}), bytes({27, 0x9D})},
        {bytes({30}), bytes({27, 0x9E})},
        {bytes({0, 5, 7, 31, 0x80, 0xFF}), bytes({0, 5, 7, 31, 0x80, 0xFF})},
        {bytes({0x41, 13, 10, 0x42}), bytes({0x41, 27, 0x8D, 27, 0x8A, 0x42})},
    };
    for (const StuffCase &c : cases) {
        SCOPED_TRACE(c.plain.toHex().toStdString());
        EXPECT_EQ(stufftracebytes(c.plain), c.stuffed);
        EXPECT_EQ(unstufftracebytes(c.stuffed), c.plain);
    }

    // Reading keeps the low seven bits of whatever follows ESC, and drops an ESC at the very end.
    const StuffCase reads[] = {
        {bytes({0x1D}), bytes({27, 0x9D})}, {bytes({0x41}), bytes({27, 0x41})},
        {bytes({0x7F}), bytes({27, 0xFF})}, {bytes({27}), bytes({27, 27})},
        {bytes({0x41}), bytes({0x41, 27})}, {QByteArray(), bytes({27})},
    };
    // Checked in the reading direction only, because several of these forms are never written: 27,
    // 0x41 reads as 0x41, but stuffing 0x41 leaves it a single byte.
    for (const StuffCase &c : reads) {
        SCOPED_TRACE(c.stuffed.toHex().toStdString());
        EXPECT_EQ(unstufftracebytes(c.stuffed), c.plain);
    }

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QByteArray stuffed = stufftracebytes(all);
    // Eleven of the 256 values are reserved and each grows by one byte, giving 267.
    EXPECT_EQ(stuffed.size(), 256 + 11);
    for (const char c : stuffed)
        EXPECT_FALSE(c == 10 || c == 13 || c == 29 || c == 21 || c == 6);
    EXPECT_EQ(unstufftracebytes(stuffed), all);
}

// ---- Decoders -------------------------------------------------------------------------------------------

TEST(TraceDecoders, AsciiFields)
{
    struct AsciiCase {
        const char *value;
        QList<int> radii;
    };
    // A field that is no whole int, such as x, 3.5 or 2147483648, becomes 0 and is not skipped, so
    // the radii after it keep their positions and with them their angles. A semicolon at the end
    // adds no further field, yet a lone one still gives a single 0.
    const AsciiCase cases[] = {
        {"2512;2514;2519", {2512, 2514, 2519}},
        {" 2512 ; 2514;", {2512, 2514}},
        {"1;;x;3.5;-4", {1, 0, 0, 0, -4}},
        {";", {0}},
        {"+5;-2147483648;2147483648;2147483647;\t7\r;1 2;0x10", {5, INT_MIN, 0, INT_MAX, 7, 0, 0}},
        // Double quotes group as in every ';' list of the program.
        {"\"12;13\";14;\"15\"", {0, 14, 15}},
        {"", {}},
    };
    for (const AsciiCase &c : cases) {
        SCOPED_TRACE(c.value);
        QList<int> values;
        decodeasciiradii(QByteArray(c.value), values);
        EXPECT_EQ(values, c.radii);
    }
}

TEST(TraceDecoders, ByteDifferences)
{
    QList<int> values;
    // The first two bytes are the absolute radius, low byte first: D0 07 is 0x07D0, or 2000.
    // Signed differences follow, 05 for +5 and FB for -5, until 80 announces another absolute
    // radius, here 10 08 for 2064.
    decodebytediffradii(bytes({0xD0, 0x07, 0x05, 0xFB, 0x80, 0x10, 0x08}), 100, values);
    EXPECT_EQ(values, (QList<int>{2000, 2005, 2000, 2064}));

    // The limit stops the reading, but the first radius is always given.
    values.clear();
    decodebytediffradii(bytes({0xD0, 0x07, 0x05, 0xFB}), 2, values);
    EXPECT_EQ(values, (QList<int>{2000, 2005}));
    values.clear();
    decodebytediffradii(bytes({0xD0, 0x07, 0x05}), 0, values);
    EXPECT_EQ(values, (QList<int>{2000}));

    // Short data: nothing, or the absolute radius cut off by the end is dropped.
    values.clear();
    decodebytediffradii(bytes({0xD0}), 100, values);
    EXPECT_TRUE(values.isEmpty());
    decodebytediffradii(bytes({0xD0, 0x07, 0x01, 0x80, 0x10}), 100, values);
    EXPECT_EQ(values, (QList<int>{2000, 2001}));

    // Sums stay within signed 16 bits.
    values.clear();
    // FF 7F is 32767, and one more wraps round to -32768; the sum is not held at the upper end.
    decodebytediffradii(bytes({0xFF, 0x7F, 0x01}), 100, values);
    EXPECT_EQ(values, (QList<int>{32767, -32768}));
}

TEST(TraceDecoders, PackedNibbles)
{
    struct PackedCase {
        const char *name;
        QByteArray data;
        QList<int> radii;
    };
    // In the worked example the 8-bit +5 gives 2005 and sets the increment to 5. Nibble 1 makes it
    // 6 for 2011, nibble 2 makes it 8 for 2019. In "negative nibbles" the increment 10 is lowered
    // by F to 9 and by E to 7, giving 2019 and 2026. A unit cut off by the end of the data is
    // dropped.
    const PackedCase cases[] = {
        // 16 bits, switch to 8, +5, switch to 4, nibbles 1 and 2, nibble 8 mid-byte, then F0 = -16.
        {"worked example",
         bytes({0xD0, 0x07, 0x00, 0x80, 0x05, 0x80, 0x12, 0x8F, 0x00}),
         {2000, 2005, 2011, 2019, 2003}},
        // Units in the final byte are read too.
        {"last byte", bytes({0xD0, 0x07, 0x00, 0x80, 0x05, 0x80, 0x12}), {2000, 2005, 2011, 2019}},
        {"last nibble", bytes({0xD0, 0x07, 0x00, 0x80, 0x05, 0x80, 0x38}), {2000, 2005, 2013}},
        // 4 bits: 9..15 are -7..-1 and change the increment.
        {"negative nibbles", bytes({0xD0, 0x07, 0x00, 0x80, 0x0A, 0x80, 0xFE}), {2000, 2010, 2019, 2026}},
        // -127 returns to 16 bits; a 16-bit unit in mid-byte takes its low byte first.
        {"mid-byte 16 bits",
         bytes({0xD0, 0x07, 0x00, 0x80, 0x80, 0x11, 0x88, 0x13, 0x40, 0x80}),
         {2000, 2001, 2003, 2100}},
        {"8 bits back to 16", bytes({0xD0, 0x07, 0x00, 0x80, 0x81, 0x34, 0x08}), {2000, 2100}},
        {"incomplete unit", bytes({0xD0}), {}},
        {"empty", QByteArray(), {}},
    };
    for (const PackedCase &c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> values;
        decodepackedradii(c.data, values);
        EXPECT_EQ(values, c.radii);
    }

    // Only the first 50000 bytes are read.
    QByteArray big;
    // Makes 60000 bytes of absolute radii, two bytes each, so without the limit 30000 values would
    // come back instead of 25000.
    for (int i = 0; i < 30000; ++i)
        big += bytes({0xD0, 0x07});
    QList<int> values;
    decodepackedradii(big, values);
    EXPECT_EQ(values.size(), packedradiimaxbytes / 2);
}

TEST(TraceDecoders, OffsetBytes)
{
    QList<int> values;
    // The first radius is decimal text up to the comma; each byte after it is a step plus 127, so
    // 132 is +5, 122 is -5 and 127 repeats the radius.
    decodeoffsetradii(QByteArray("2000,") + bytes({127 + 5, 127 - 5, 127}), 100, values);
    EXPECT_EQ(values, (QList<int>{2000, 2005, 2000, 2000}));

    values.clear();
    // The limit counts the first radius too, so 2 leaves room for a single step.
    decodeoffsetradii(QByteArray("2000,") + bytes({127 + 5, 127 - 5, 127}), 2, values);
    EXPECT_EQ(values, (QList<int>{2000, 2005}));

    values.clear();
    // Without a comma the whole text is taken as the first radius and there are no steps.
    decodeoffsetradii(QByteArray("2500"), 100, values);
    EXPECT_EQ(values, (QList<int>{2500}));

    values.clear();
    decodeoffsetradii(QByteArray(), 100, values);
    EXPECT_TRUE(values.isEmpty());
}

// ---- Data records ---------------------------------------------------------------------------------------

TEST(TraceRecords, DecodesIntoShapeAtEqualAngles)
{
    tradiilist shape;
    ASSERT_TRUE(decodetracerecord(shape, "2500;2510", QStringLiteral("1;4;E;R;F")));
    ASSERT_TRUE(decodetracerecord(shape, "2520;2530", QStringLiteral("1;4;E;R;F")));
    EXPECT_EQ(radiiof(shape), (QList<int>{2500, 2510, 2520, 2530}));
    // The angle step comes from the count in the format text, 360 / 4, and not from the record's
    // length; the second record carries on at 180 because two points are already stored.
    EXPECT_EQ(anglesof(shape), (QList<double>{0, 90, 180, 270}));

    // Full: further records are skipped, unless the trace is being checked for its count.
    EXPECT_TRUE(decodetracerecord(shape, "2540", QStringLiteral("1;4;E;R;F")));
    EXPECT_EQ(shape.readcount(), 4);
    // With this flag set the surplus radii are stored, so the count of 6 against the announced 4
    // can reveal a bad trace.
    shape.checkinggoodtrace = true;
    EXPECT_TRUE(decodetracerecord(shape, "2540;2550", QStringLiteral("1;4;E;R;F")));
    EXPECT_EQ(shape.readcount(), 6);
}

TEST(TraceRecords, BinaryModesStopAtPointCount)
{
    const QByteArray mode3 = bytes({0xD0, 0x07, 0x05, 0xFB, 0x80, 0x10, 0x08});
    EXPECT_EQ(decoded(mode3, QStringLiteral("3;2;E;R;F")), (QList<int>{2000, 2005}));
    EXPECT_EQ(decoded(mode3, QStringLiteral("3;400;E;R;F")), (QList<int>{2000, 2005, 2000, 2064}));

    // The record is unstuffed first: ESC 0x85 is the difference 5.
    EXPECT_EQ(decoded(bytes({0xD0, 0x07, 27, 0x85}), QStringLiteral("3;400;E;R;F")),
              (QList<int>{2000, 2005}));

    // Format '4' ignores the count.
    const QByteArray mode4 = bytes({0xD0, 0x07, 0x00, 0x80, 0x05, 0x80, 0x12, 0x8F, 0x00});
    // All five radii arrive although the format text announces two, so a caller cannot rely on the
    // count as an upper bound in this mode.
    EXPECT_EQ(decoded(mode4, QStringLiteral("4;2;E;R;F")).size(), 5);

    const QByteArray modeB = QByteArray("2000,") + bytes({132, 122});
    EXPECT_EQ(decoded(modeB, QStringLiteral("B;2;E;R;F")), (QList<int>{2000, 2005}));

    // With the shape full and the count being checked, one surplus radius is enough to show it.
    tradiilist shape;
    // The first record fills the shape with its two radii and the second adds just its first one.
    // The ASCII mode differs here: it takes all surplus radii of the record.
    shape.checkinggoodtrace = true;
    ASSERT_TRUE(decodetracerecord(shape, mode3, QStringLiteral("3;2;E;R;F")));
    ASSERT_TRUE(decodetracerecord(shape, mode3, QStringLiteral("3;2;E;R;F")));
    EXPECT_EQ(radiiof(shape), (QList<int>{2000, 2005, 2000}));
}

TEST(TraceRecords, BadTraceFormatTextsFailWithoutDecoding)
{
    struct RecordCase {
        const char *trcfmt;
        bool ok;
    };
    // A missing mode fails, and so does a count that is zero, negative or unreadable in modes 1,
    // 3, 4 and B. An empty text or a mode without a decoder returns true but adds nothing, so true
    // alone does not mean that radii were read.
    const RecordCase cases[] = {
        {"1;0;E;R;F", false},  {"3;abc;E;R;F", false}, {"4;;E;R;F", false}, {"B;-5;E;R;F", false},
        {";400;E;R;F", false}, {" ;400;E;R;F", false}, {"", true},          {"2;400;E;R;F", true},
        {"0;0;E;B;F", true},   {"X;400;E;R;F", true},
    };
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.trcfmt);
        tradiilist shape;
        EXPECT_EQ(decodetracerecord(shape, "2500;2510", QString::fromLatin1(c.trcfmt)), c.ok);
        EXPECT_EQ(shape.readcount(), 0);
        QList<int> angles;
        EXPECT_EQ(decodeanglerecord(angles, "0;9000", QString::fromLatin1(c.trcfmt)), c.ok);
        EXPECT_TRUE(angles.isEmpty());
    }
}

TEST(TraceRecords, AngleRecords)
{
    // Angles are in hundredths of a degree, 9000 for 90 degrees, and pile up over several records
    // like radii. The list is full after the third record, so the last one is skipped and still
    // reported as a success.
    QList<int> angles;
    ASSERT_TRUE(decodeanglerecord(angles, "0;9000;18000", QStringLiteral("1;4;U;R;F")));
    ASSERT_TRUE(decodeanglerecord(angles, "27000", QStringLiteral("1;4;U;R;F")));
    ASSERT_TRUE(decodeanglerecord(angles, "1", QStringLiteral("1;4;U;R;F")));
    EXPECT_EQ(angles, (QList<int>{0, 9000, 18000, 27000}));
}

// ---- Writing --------------------------------------------------------------------------------------------

TEST(TraceWriting, AsciiLinesTenToALine)
{
    QList<int> radii;
    for (int i = 0; i < 25; ++i)
        radii << 2000 + i;
    tradiilist shape = makeshape(radii, QStringLiteral("1;25;E;R;F"));
    // The old entry must be gone afterwards: the lines replace the list's contents. 25 radii give
    // lines of 10, 10 and 5.
    QStringList lines{QStringLiteral("stale")};
    ASSERT_TRUE(shape.makeasciiradiilist(lines, true));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("R=2000;2001;2002;2003;2004;2005;2006;2007;2008;2009"));
    EXPECT_EQ(lines.at(2), QStringLiteral("R=2020;2021;2022;2023;2024"));

    tradiilist big = makeshape(sampleradii(400), QStringLiteral("1;400;E;R;F"));
    // The flag picks the record label, R for true and Z for false; the radii are written alike.
    big.makeasciiradiilist(lines, false);
    EXPECT_EQ(lines.size(), 40);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Z=")));
}

TEST(TraceWriting, AsciiAngleLinesForUnevenSpacing)
{
    tradiilist shape;
    shape.trcfmtstr = QStringLiteral("1;3;U;L;F");
    // 0.125 and 0.375 degrees are 12.5 and 37.5 hundredths, two exact halves that go to the even
    // neighbour, 12 and 38. Rounding halves up would give 13 for the first.
    shape.addradiilist(0.125, 2000);
    shape.addradiilist(0.375, 2001);
    shape.addradiilist(200.5, 2002);
    QStringList lines;
    shape.makeasciiradiilist(lines, true);
    EXPECT_EQ(lines, (QStringList{"R=2000;2001;2002", "A=12;38;20050"}));
    shape.makeasciiradiilist(lines, false);
    EXPECT_EQ(lines, (QStringList{"Z=2000;2001;2002", "ZA=12;38;20050"}));
}

// A difference of -128 would be the byte 0x80, which announces an absolute radius. That is why 872
// after 1000 goes out as 80 68 03, while -127 still fits as 81.
TEST(TraceWriting, ByteDifferencesLine)
{
    // 28 must be stuffed; the step of 300 takes the escape byte and an absolute radius.
    tradiilist shape = makeshape({2000, 2028, 2328, 2327}, QStringLiteral("3;4;U;R;F"));
    QByteArray line;
    ASSERT_TRUE(shape.makebinaryradiilist(line, true));
    // 2000 is D0 07, +28 is 1C and is stuffed to 27, 9C, then 80 18 09 carries 2328 whole, and FF
    // is -1. The stuffing applies to the value only, not to the R= in front.
    EXPECT_EQ(line, QByteArray("R=") + bytes({0xD0, 0x07, 27, 0x9C, 0x80, 0x18, 0x09, 0xFF}));
    shape.makebinaryradiilist(line, false);
    EXPECT_TRUE(line.startsWith("Z="));

    // Differences of exactly +-127 stay single bytes; +-128 do not.
    EXPECT_EQ(encodebytediffradii({1000, 1127, 1000, 872}),
              bytes({0xE8, 0x03, 0x7F, 0x81, 0x80, 0x68, 0x03}));

    tradiilist empty;
    empty.makebinaryradiilist(line, true);
    EXPECT_EQ(line, QByteArray("R="));
}

TEST(TraceWriting, EveryModeRoundTrips)
{
    const QList<int> radii = sampleradii(1000);
    const tradiilist shape = makeshape(radii, QStringLiteral("1;1000;E;R;F"));

    {
        SCOPED_TRACE("mode 1");
        tradiilist writer(shape);
        // Each mode writes from its own copy, so the shape used for comparison stays as it was
        // built.
        QStringList lines;
        writer.makeasciiradiilist(lines, true);
        tradiilist reader;
        // 1000 radii make 100 lines, and mid(2) takes off the "R=", since the decoder expects the
        // bare value. All lines go to one reader so that the angles run on from line to line.
        for (const QString &line : lines)
            ASSERT_TRUE(decodetracerecord(reader, line.mid(2).toLatin1(), QStringLiteral("1;1000;E;R;F")));
        EXPECT_EQ(radiiof(reader), radii);
        // Compares the stored entries as text, which covers the angles as well as the radii.
        EXPECT_EQ(reader.radiilist, shape.radiilist);
    }
    {
        SCOPED_TRACE("mode 3");
        tradiilist writer(shape);
        QByteArray line;
        writer.makebinaryradiilist(line, true);
        // A raw CR or LF among the data would end the record's line early, so the stuffed line
        // must not contain one.
        for (const char c : line)
            ASSERT_FALSE(c == 10 || c == 13 || c == 29);
        EXPECT_EQ(decoded(line.mid(2), QStringLiteral("3;1000;E;R;F")), radii);
    }
    {
        SCOPED_TRACE("mode 4");
        // The packer gives plain bytes, but decodetracerecord unstuffs first, so they have to be
        // stuffed or a data byte of 27 would be lost.
        const QByteArray value = stufftracebytes(packnibbles(radii));
        EXPECT_EQ(decoded(value, QStringLiteral("4;1000;E;R;F")), radii);
    }
    {
        SCOPED_TRACE("mode B");
        // Without jumps, because this mode has a single byte per step and no escape to an absolute
        // radius: a step of 300 could not be read back.
        const QList<int> radii1024 = sampleradii(1024, false);
        tradiilist writer = makeshape(radii1024, QStringLiteral("1;1024;E;R;F"));
        const QByteArray text = writer.makejtsradiistr();
        EXPECT_EQ(decoded(stufftracebytes(text), QStringLiteral("B;1024;E;R;F")), radii1024);
    }
}

// ---- One-line radius texts ------------------------------------------------------------------------------

TEST(RadiiText, MakeRadiiStr)
{
    tradiilist shape = makeshape({2500, 2505, 2502}, QStringLiteral("1;3;E;R;F"));
    EXPECT_EQ(shape.makeradiistr(false), QStringLiteral("2500;2505;2502"));
    // Every radius after the first is written as a signed step from the one before it, the sign
    // doubling as separator.
    EXPECT_EQ(shape.makeradiistr(true), QStringLiteral("2500+5-3"));

    tradiilist small = makeshape({480, 490}, QStringLiteral("1;2;E;R;F"));
    // With a first radius as small as 480 the step form holds that radius alone; the semicolon
    // form still has both.
    EXPECT_EQ(small.makeradiistr(true), QStringLiteral("480"));
    EXPECT_EQ(small.makeradiistr(false), QStringLiteral("480;490"));

    tradiilist empty;
    EXPECT_EQ(empty.makeradiistr(false), QString());

    // Entries taken whole from a line whose radius text is no number: the first radius is written as the
    // number it reads as, so the text reads back as the same shape.
    tradiilist whole;
    whole.loadfromradiistr(QStringLiteral("040Adul|,C#C1;1,Adult,xC1;,\"<0810<040=4181"));
    ASSERT_EQ(whole.readcount(), 3);
    const QString once = whole.makeradiistr(true);
    EXPECT_EQ(once, QString::number(whole.extractradiuselement(0)));
    tradiilist back;
    back.loadfromradiistr(once);
    EXPECT_EQ(back.makeradiistr(true), once);
}

TEST(RadiiText, UnevenShapeIsLeftAsItWas)
{
    tradiilist shape;
    shape.trcfmtstr = QStringLiteral("1;4;U;R;F");
    shape.addradiilist(0, 2000);
    shape.addradiilist(80, 2100);
    shape.addradiilist(180, 2000);
    shape.addradiilist(260, 2100);
    // convertshape sets this to 0 and converttoeven rewrites the U of the format text to E, so
    // resampling done on the shape itself would show in the checks below.
    shape.omacirc = 12345;
    shape.findabed();
    const tradiilist before(shape);

    const QString text = shape.makeradiistr(false);
    EXPECT_EQ(text.count(QLatin1Char(';')), 3);
    EXPECT_EQ(shape.radiilist, before.radiilist);
    EXPECT_EQ(shape.xlist, before.xlist);
    EXPECT_EQ(shape.trcfmtstr, before.trcfmtstr);
    EXPECT_EQ(shape.omacirc, 12345);
    EXPECT_EQ(shape.a, before.a);
}

TEST(RadiiText, LoadFromRadiiStr)
{
    struct LoadCase {
        const char *text;
        QList<int> radii;
        QList<double> angles;
    };
    // A text that opens with a sign has no first radius of its own, so the first is 0 and the
    // steps run from there: -5+3 gives 0, -5, -2. The angles follow from how many radii were
    // found, 120 degrees apart for three.
    const LoadCase cases[] = {
        {"2500+5-3", {2500, 2505, 2502}, {0, 120, 240}},
        {"-5+3", {0, -5, -2}, {0, 120, 240}},
        {"2500;2510;2520;2530", {2500, 2510, 2520, 2530}, {0, 90, 180, 270}},
        {"2500;x;2520;", {2500, 0, 2520}, {0, 120, 240}},
        {"2500", {2500}, {0}},
        {"", {}, {}},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with two points of its own to show that loading replaces them, and that an empty
        // text leaves the shape empty.
        tradiilist shape = makeshape({1000, 1000}, QStringLiteral("1;2;E;R;F"));
        shape.loadfromradiistr(QString::fromLatin1(c.text));
        EXPECT_EQ(radiiof(shape), c.radii);
        EXPECT_EQ(anglesof(shape), c.angles);
        EXPECT_EQ(shape.xlist.size(), c.radii.size());
    }

    // Whole entries are taken as they are, short ones padded to twelve characters.
    tradiilist shape;
    shape.loadfromradiistr(QStringLiteral("  0.000 2500;90.000 2600;180.000 2700;270.000 2800"));
    EXPECT_EQ(shape.radiilist, (QStringList{"  0.000 2500", " 90.000 2600", "180.000 2700", "270.000 2800"}));
    EXPECT_EQ(radiiof(shape), (QList<int>{2500, 2600, 2700, 2800}));
    EXPECT_GT(shape.a, 0);
}

TEST(RadiiText, JtsOffsetText)
{
    tradiilist empty;
    const QByteArray none = empty.makejtsradiistr();
    // An empty shape still gives a text of full length: radius 0 in four digits and 1023 steps of
    // zero, each written as 127.
    EXPECT_EQ(none, QByteArray("0000,") + QByteArray(1023, char(127)));

    QList<int> radii(1024, 480);
    radii[1] = 490;
    radii[2] = 2000; // a step that does not fit: only its low eight bits are kept
    tradiilist shape = makeshape(radii, QStringLiteral("1;1024;E;R;F"));
    const QByteArray text = shape.makejtsradiistr();
    // Four digits and the comma, then one byte for each of the other 1023 points. A radius of 480
    // is padded to 0480 to keep that length.
    ASSERT_EQ(text.size(), 5 + 1023);
    EXPECT_TRUE(text.startsWith("0480,"));
    EXPECT_EQ(quint8(text.at(5)), 137);
    // The step of 1510 plus 127 is 1637, or 0x665, of which the byte keeps 0x65.
    EXPECT_EQ(quint8(text.at(6)), (1510 + 127) & 0xFF);

    // Other point counts are resampled to 1024 (here without changing the shape itself).
    tradiilist circle = makeshape(QList<int>(360, 2500), QStringLiteral("1;360;E;R;F"));
    const QByteArray resampled = circle.makejtsradiistr();
    // Points resampled on a circle keep its radius, so each step is zero and the expected text is
    // known exactly.
    EXPECT_EQ(resampled, QByteArray("2500,") + QByteArray(1023, char(127)));
    EXPECT_EQ(circle.readcount(), 360);
}
