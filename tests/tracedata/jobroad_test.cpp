// The short cuts of the job-file road: x and y lists that follow the entries when the box is found again,
// resampling for the offset text without a copy of the shape, trace-format texts read without splitting,
// records decoded in blocks, the order of the entries and the circumference kept while nothing changes,
// and binary lines written in one go.

#include "tracedata/radiilist.h"
#include "tracedata/shapemath.h"
#include "tracedata/tracecodecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace
{

// The polar equation of an ellipse, ha * hb / sqrt((hb cos t)^2 + (ha sin t)^2), gives ha at 0
// degrees and hb at 90. With n = 150 the angles run from 0 to 357.6 in steps of 2.4. Radii are
// rounded to whole numbers before they are added, and findabed() is left to the caller, so the
// shape returned has no x and y texts yet.
tradiilist ellipse(int n, int ha, int hb)
{
    tradiilist s;
    for (int i = 0; i < n; ++i) {
        const double t = i * 360.0 / n;
        const double c = std::cos(t * M_PI / 180), sn = std::sin(t * M_PI / 180);
        s.addradiilist(t, int(std::nearbyint(ha * hb / std::sqrt(hb * hb * c * c + ha * ha * sn * sn))));
    }
    return s;
}

// The box data and x and y texts of a shape made afresh from the same entries.
void expectsameasfresh(const tradiilist &s)
{
    // Only the entries are handed over. Whatever the fresh shape reports after findabed() is
    // therefore derived from them alone, which makes it the yardstick for a shape that carries
    // results over from an earlier call.
    tradiilist fresh;
    fresh.radiilist = s.radiilist;
    fresh.findabed();
    // The entries are compared too, after both shapes have been through findabed(), because
    // finding the box may put them in order. A difference here would also explain differences in
    // the lists below.
    EXPECT_EQ(s.radiilist, fresh.radiilist);
    EXPECT_EQ(s.xlist, fresh.xlist);
    EXPECT_EQ(s.ylist, fresh.ylist);
    EXPECT_EQ(s.a, fresh.a);
    EXPECT_EQ(s.b, fresh.b);
    EXPECT_EQ(s.ed, fresh.ed);
    EXPECT_EQ(s.maxradius, fresh.maxradius);
    EXPECT_EQ(s.getmina(), fresh.getmina());
    EXPECT_EQ(s.getmaxb(), fresh.getmaxb());
}

} // namespace

// Each case finds the box once, changes the entries or the derived texts, and finds it again. The
// second result has to equal that of a shape which had no earlier result to lean on.
TEST(JobRoad, BoxFoundAgainFollowsEveryChangeOfTheEntries)
{
    struct Case {
        const char *name;
        std::function<void(tradiilist &)> change;
    };
    // The changes cover different ways in which kept results can go stale: a new radius at the
    // same angle, a new angle, a shifted index, and derived texts altered from outside. The
    // replaced entry 7 moves from 16.8 to 25.2 degrees, between entries 10 (24.0) and 11 (26.4),
    // so it also breaks the order of the list.
    const Case cases[] = {
        {"nothing", [](tradiilist &) {}},
        {"radius text edited in place",
         [](tradiilist &s) {
             QString text = s.radiilist.at(5);
             // In the layout of "100.500 2222" the angle fills indexes 0 to 6 and a four-digit
             // radius starts at index 8, so index 9 is its hundreds digit. Entry 5 lies at 12
             // degrees with radius 2528, which becomes 2928 while the angle stays the same.
             text[9] = QLatin1Char('9');
             s.radiilist.settext(5, text);
         }},
        {"entry replaced",
         [](tradiilist &s) { s.radiilist.settext(7, tradiilist::combineangleradius(25.2, 3100)); }},
        {"entry removed", [](tradiilist &s) { s.radiilist.removeAt(3); }},
        {"entry added out of order",
         [](tradiilist &s) { s.radiilist.prepend(QStringLiteral("100.500 2222")); }},
        {"x text changed by a caller",
         [](tradiilist &s) { s.xlist.settext(3, QStringLiteral("  3.000    1")); }},
        {"y texts cleared", [](tradiilist &s) { s.ylist.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tradiilist s = ellipse(150, 2600, 1700);
        // This first call has to come before the copy and the change. Without it there would be no
        // earlier box data to reuse, and the second call would test nothing but a first
        // calculation.
        s.findabed();
        // A copy shares the lists; what is written for the shape must not reach it.
        const tradiilist before(s);
        c.change(s);
        s.findabed();
        expectsameasfresh(s);
        // The copy is checked last, after the changed shape has written its new lists, so that a
        // write through shared data would show up here.
        expectsameasfresh(before);
    }
}

// The reference is made the long way: a copy is converted to 1024 points and then written. The
// direct call on an unconverted shape must give the same bytes and leave its entries alone.
TEST(JobRoad, OffsetTextOfOtherPointCountsMatchesAResampledCopy)
{
    // Angles advance by 4.7, 4.7 and 2.6 degrees in turn (0, 4.7, 9.4, 12, ...), ending at 357.4.
    // The radii 123456 and -20000 lie far outside the usual range, so that resampling between an
    // extreme and an ordinary neighbour is compared as well.
    tradiilist uneven;
    for (int i = 0; i < 90; ++i)
        uneven.addradiilist(i * 4.0 + (i % 3) * 0.7, i == 20   ? 123456
                                                     : i == 50 ? -20000
                                                               : 2400 + (i % 7) * 30);
    // The point counts are 360, 2000 and 90, so the text has to be resampled both up and down to
    // reach 1024 points.
    const tradiilist shapes[] = {ellipse(360, 2500, 1800), ellipse(2000, 2700, 1500), uneven};
    for (const tradiilist &shape : shapes) {
        for (int style = 0; style < 3; ++style) {
            SCOPED_TRACE(
                QStringLiteral("%1 points, style %2").arg(shape.readcount()).arg(style).toStdString());
            // The way of resampling is chosen by two global flags: style 0 sets neither, style 1
            // the straight line and style 2 the midway one. Both are assigned on every pass, so
            // that nothing is left over from the pass before.
            midwayresample = style == 2;
            straightlineresample = style == 1;
            tradiilist copy(shape);
            copy.convertshape(1024);
            const QByteArray expected = copy.makejtsradiistr();

            tradiilist s(shape);
            // Set again because making the reference may already have used up the flag. The direct
            // call must start from the same setting as the copy did, or style 1 would compare two
            // different ways of resampling.
            straightlineresample = style == 1;
            EXPECT_EQ(s.makejtsradiistr(), expected);
            // The straight-line flag holds for one text and is false after the call, whereas the
            // midway flag keeps the value it was given.
            EXPECT_FALSE(straightlineresample);
            EXPECT_EQ(midwayresample, style == 2);
            EXPECT_EQ(s.radiilist, shape.radiilist);
            // The x texts were empty before the call, so finding them empty afterwards shows that
            // the shape itself was not boxed on the way.
            EXPECT_TRUE(s.xlist.isEmpty());
        }
    }
    // The flag is global and the last pass leaves it true, so it is put back for the tests that
    // run later in the same process.
    midwayresample = false;
}

// Each format is given twice, bare and with some fields in quotes, and both spellings must give
// the same five settings. Blanks around a field and anything after the fifth field make no
// difference.
TEST(JobRoad, TraceFormatTextsReadTheSameWithQuotedFields)
{
    struct Case {
        const char *plain;
        const char *quoted;
        char mode;
        int points;
        char spacing;
        char eye;
        char source;
    };
    // A count that is no number (4x0) or is one too large for an int (2147483648) reads as 0,
    // while the smallest int is still accepted. Fields that are absent or blank give a null
    // character. Mode 0 ignores the rest of its text and gives 0 points with E, B and F.
    const Case cases[] = {
        {"1;400;E;R;F", "\"1\";\"400\";E;R;F", '1', 400, 'E', 'R', 'F'},
        {"\t3 ;+1000; U;L;P;more", "\"\t3 \";+1000; U;L;\"P\";more", '3', 1000, 'U', 'L', 'P'},
        {"1;400;E;R;", "1;\" 400 \";E;R;", '1', 400, 'E', 'R', 0},
        {"1;2147483648;E", "1;\"2147483648\";E", '1', 0, 'E', 0, 0},
        {"4;-2147483648", "\"4\";-2147483648", '4', -2147483647 - 1, 0, 0, 0},
        {"1;4x0;E;R;F", "1;\"4x0\";E;R;F", '1', 0, 'E', 'R', 'F'},
        {" ;;;;", "\" \";;;;", 0, 0, 0, 0, 0},
        {"0;99;U;L;P", "\"0\";99;U;L;P", '0', 0, 'E', 'B', 'F'},
    };
    for (const Case &c : cases) {
        for (const char *text : {c.plain, c.quoted}) {
            SCOPED_TRACE(text);
            const ttrcfmtsetting fmt(QString::fromLatin1(text));
            EXPECT_EQ(fmt.trcfmtmode, QChar(c.mode));
            EXPECT_EQ(fmt.points, c.points);
            EXPECT_EQ(fmt.spacing, QChar(c.spacing));
            EXPECT_EQ(fmt.eye, QChar(c.eye));
            EXPECT_EQ(fmt.source, QChar(c.source));
        }
    }
}

namespace
{

// The state that adding radii leaves in a shape besides its entries, gathered in one value so that
// a single comparison covers it and a failure prints it whole.
struct Flags {
    int count;
    bool invalidradii;
    bool invalidz;
    int maxdiff;
    int last;
    bool operator==(const Flags &) const = default;
};

Flags flagsof(const tradiilist &s)
{
    // The values are matched to the members of Flags by position. The two bools, and the ints,
    // could be swapped here without a complaint from the compiler, so the order must follow the
    // declaration.
    return {s.readcount(), s.invalidradiifound, s.invalidzfound, s.maxradiusdiff, s.getlastradiusadded()};
}

// GoogleTest finds this function through the type of its argument. Without it a failed comparison
// would print the raw bytes of the struct.
void PrintTo(const Flags &f, std::ostream *os)
{
    *os << f.count << " points, invalid " << f.invalidradii << "/" << f.invalidz << ", step " << f.maxdiff
        << ", last " << f.last;
}

// A ';' record of the values.
QByteArray asciirecord(std::initializer_list<int> values)
{
    // Every value is followed by a semicolon, the last one included: {2500, 2510} gives
    // "2500;2510;". The decoder thus also has to cope with a separator at the very end.
    QByteArray out;
    for (const int v : values)
        out += QByteArray::number(v) + ';';
    return out;
}

} // namespace

// The same records go two ways: through decodetracerecord(), and value by value through
// addradiilist(). Entries, their texts, the flags and the known order must come out the same.
TEST(JobRoad, RecordsDecodeAsRadiiAddedOneByOne)
{
    // Long binary records pass the shape more radii than one block holds.
    QList<int> long3;
    // A slow wave starting at 2700, with one spike. At i = 300 the radius is 2934 after 2682, a
    // step of 252 that does not fit in a signed byte, so the binary encoding needs more than a
    // one-byte step there.
    for (int i = 0; i < 700; ++i)
        long3 << 2300 + int(std::lround(400 * std::cos(i * 0.02))) + (i == 300 ? 250 : 0);
    const QByteArray binary = stufftracebytes(encodebytediffradii(long3));

    struct Case {
        const char *name;
        QString trcfmt;
        QList<QByteArray> records;
        bool checking;
        bool heights;
        QString before; // an entry the shape holds already
    };
    const QString none;
    const Case cases[] = {
        {"binary, one record", QStringLiteral("3;700;E;R;F"), {binary}, false, false, none},
        {"binary, count below the record", QStringLiteral("3;500;E;R;F"), {binary}, false, false, none},
        {"binary, checked beyond the count",
         QStringLiteral("3;600;E;R;F"),
         {binary, binary},
         true,
         false,
         none},
        {"ascii, values outside the entry columns and at or below 0",
         QStringLiteral("1;12;E;R;F"),
         {asciirecord({2500, 123456, 2510, -20000, 0, 2400}),
          asciirecord({-5, 2600, 99999, 100000, -9999, 2})},
         false,
         false,
         none},
        {"ascii, the largest step between records",
         QStringLiteral("1;6;E;R;F"),
         {asciirecord({2500, 2510, 2520}), asciirecord({2900, 2905, 2910})},
         false,
         false,
         none},
        {"ascii heights",
         QStringLiteral("1;8;E;R;F"),
         {asciirecord({10, 70, 65, 0, 200, 190, 185, 3})},
         false,
         true,
         none},
        {"ascii, more points than are tabled",
         QStringLiteral("1;70000;E;R;F"),
         {asciirecord({2500, 2600, 2200}), asciirecord({2210})},
         false,
         false,
         none},
        // 8 / 1024 x 360 is 2.8125 degrees: its entry text decides the thousandths.
        {"ascii, angles on a half thousandth",
         QStringLiteral("1;1024;E;R;F"),
         {asciirecord({2500, 2501, 2502, 2503, 2504, 2505, 2506, 2507, 2508, 2509, 2510, 2511, 2512, 2513,
                       2514, 2515, 2516, 2517})},
         false,
         false,
         none},
        {"ascii after an entry kept as text",
         QStringLiteral("1;5;E;R;F"),
         {asciirecord({2500, 2400, 2300, 2200, 2100})},
         false,
         false,
         QStringLiteral("  1.5  2000 ")},
        {"ascii, checked with a full shape",
         QStringLiteral("1;3;E;R;F"),
         {asciirecord({2500, 2400, 2300}), asciirecord({2350, 2340})},
         true,
         false,
         none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ttrcfmtsetting fmt(c.trcfmt);
        const int n = fmt.points;
        tradiilist decoded;
        tradiilist expected;
        // Both shapes get the same switches and the same earlier entry before any radius arrives,
        // so a difference at the end can only come from the way the radii were added.
        for (tradiilist *s : {&decoded, &expected}) {
            s->checkinggoodtrace = c.checking;
            s->Zdata = c.heights;
            if (!c.before.isEmpty())
                s->radiilist.append(c.before);
        }
        for (const QByteArray &record : c.records) {
            ASSERT_TRUE(decodetracerecord(decoded, record, c.trcfmt));
            // A shape that already holds the announced number of points takes no further radii
            // unless it is being checked. When checked it goes on counting: with 3 points
            // announced, the fourth and fifth radius land at 360 and 480 degrees.
            const int held = expected.readcount();
            if (held >= n && !c.checking)
                continue;
            QList<int> values;
            // The limit passed to the binary decoder is the number of points still wanted, but at
            // least 1. A checked shape that is already full would otherwise pass 0 or a negative
            // number.
            if (fmt.trcfmtmode == QLatin1Char('3'))
                decodebytediffradii(unstufftracebytes(record), std::max(1, n - held), values);
            else
                decodeasciiradii(record, values);
            // Counting starts at the entries already held, so that angles run on across records.
            // With 5 points announced and one entry held, the first new radius gets 1 / 5 x 360 =
            // 72 degrees.
            qint64 count = held;
            for (const int v : values)
                expected.addradiilist(double(count++) / n * 360.0, v);
        }
        EXPECT_EQ(decoded.radiilist, expected.radiilist);
        EXPECT_EQ(decoded.radiilist.texts(), expected.radiilist.texts());
        EXPECT_EQ(flagsof(decoded), flagsof(expected));
        const QStringList texts = decoded.radiilist.texts();
        // The list's own answer is held against its texts, since text order is what sorting goes
        // by. An answer of "sorted" that is not true would let a later sort be skipped.
        EXPECT_EQ(decoded.radiilist.issorted(), std::is_sorted(texts.begin(), texts.end()));
    }
}

// Starting from 36 entries at 0 to 350 degrees, all with value 2300, each change either keeps or
// breaks the order. The list must know which, and sorting must give the same texts as std::sort.
TEST(JobRoad, OrderIsKnownAfterEveryChangeOfTheEntries)
{
    struct Case {
        const char *name;
        std::function<void(tentrylist &)> change;
    };
    const Case cases[] = {
        {"nothing", [](tentrylist &) {}},
        {"appended in order", [](tentrylist &l) { l.add(359.5, 2000); }},
        {"appended out of order", [](tentrylist &l) { l.add(10.0, 2000); }},
        {"same angle, smaller value", [](tentrylist &l) { l.add(350.0, 2299); }},
        {"same angle, larger value", [](tentrylist &l) { l.add(350.0, 2301); }},
        {"negative value appended", [](tentrylist &l) { l.add(355.0, -5); }},
        {"value lowered below an entry of the same angle",
         [](tentrylist &l) {
             // Adding 350 / 2400 after 350 / 2300 keeps the order. Lowering it to 2100 breaks it,
             // because entries of equal angle are ordered by their value.
             l.add(350.0, 2400);
             l.setvalue(l.size() - 1, 2100);
         }},
        {"value raised", [](tentrylist &l) { l.setvalue(3, 2999); }},
        {"text edited", [](tentrylist &l) { l.settext(2, QStringLiteral("300.000 2000")); }},
        {"text kept as given", [](tentrylist &l) { l.settext(1, QStringLiteral("odd entry")); }},
        {"prepended after", [](tentrylist &l) { l.prepend(QStringLiteral("355.000 2000")); }},
        {"prepended before", [](tentrylist &l) { l.prepend(QStringLiteral("  0.000 1000")); }},
        {"removed", [](tentrylist &l) { l.removeAt(4); }},
        {"cleared and appended",
         [](tentrylist &l) {
             // Clearing has to forget the last entry as well: 20 degrees on an empty list is in
             // order although 350 came before it, and only the 10 degrees that follow break the
             // order.
             l.clear();
             l.add(20.0, 5);
             l.add(10.0, 5);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tentrylist list;
        for (int i = 0; i < 36; ++i)
            list.add(i * 10.0, 2300);
        c.change(list);
        QStringList texts = list.texts();
        EXPECT_EQ(list.issorted(), std::is_sorted(texts.begin(), texts.end()));
        // Sorting is done on a copy, whose texts are then compared with those sorted
        // independently. The sorted copy must also report itself as sorted, whatever the list said
        // before.
        tentrylist copy = list;
        copy.sort();
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(copy.texts(), texts);
        EXPECT_TRUE(copy.issorted());
    }
}

TEST(JobRoad, CircumferenceFollowsEveryChangeOfTheEntries)
{
    // Declared before the cases because one of the changes captures it by reference, so it has to
    // outlive them.
    const tradiilist other = ellipse(120, 2400, 1500);
    struct Case {
        const char *name;
        std::function<void(tradiilist &)> change;
    };
    const Case cases[] = {
        {"nothing", [](tradiilist &) {}},
        {"value changed", [](tradiilist &s) { s.radiilist.setvalue(5, 3000); }},
        {"text edited", [](tradiilist &s) { s.radiilist.settext(9, QStringLiteral(" 21.600 2700")); }},
        {"entry removed", [](tradiilist &s) { s.radiilist.removeAt(0); }},
        {"entry added", [](tradiilist &s) { s.addradiilist(359.9, 2000); }},
        {"entries of another shape", [&other](tradiilist &s) { s.radiilist = other.radiilist; }},
        {"grown", [](tradiilist &s) { s.explode(40); }},
        {"made again with other radii",
         [](tradiilist &s) {
             // The rebuilt list has the same number of entries at the same angles and differs only
             // in radii that are 10 larger. Comparing sizes or angles would therefore not be
             // enough to notice the change.
             const tentrylist old = s.radiilist;
             s.radiilist.clear();
             for (qsizetype i = 0; i < old.size(); ++i)
                 s.radiilist.add(old.angle(i), old.value(i) + 10);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tradiilist s = ellipse(150, 2600, 1700);
        // The first call gives the shape a circumference to keep. The copy taken next carries that
        // value along, and the change then happens to the original only.
        s.findcirc();
        const tradiilist before(s);
        const int beforecirc = before.fcirc;
        c.change(s);
        s.findcirc();
        tradiilist fresh;
        // The fresh list is built from texts, not assigned, so it shares no data or kept result
        // with the list under test.
        fresh.radiilist = tentrylist(s.radiilist.texts());
        fresh.findcirc();
        EXPECT_EQ(s.fcirc, fresh.fcirc);
        EXPECT_EQ(s.circ(), fresh.fcirc);
        // The copy made before keeps its own.
        tradiilist copy(before);
        // Zeroing the result shows that findcirc() fills it in again even though the entries have
        // not changed since it was last found.
        copy.fcirc = 0;
        copy.findcirc();
        EXPECT_EQ(copy.fcirc, beforecirc);
    }
}

TEST(JobRoad, BoxOfEntriesOutsideTheColumns)
{
    // Points at x 5000 or more are left out of the box; radii beyond the entry columns are kept as
    // text, and so are x and y entries that do not fit.
    tradiilist s = ellipse(72, 2500, 1800);
    // At 0 and 5 degrees the large radii give x far above 5000, so both points are left out. Entry
    // 20 lies at 100 degrees, where radius 20000 gives x = -3473 and y = 19696: it counts, because
    // the limit applies to x alone.
    s.radiilist.setvalue(0, 6000);
    s.radiilist.setvalue(1, 123456);
    s.radiilist.setvalue(20, 20000);
    s.radiilist.setvalue(40, -300);
    s.radiilist.setvalue(50, 0);
    s.findabed();

    const int n = s.readcount();
    ASSERT_EQ(s.xlist.size(), n);
    ASSERT_EQ(s.ylist.size(), n);
    // The extremes start at 0, so the expected box always includes the origin, even if no point
    // lay on one side of it.
    int mina = 0, maxa = 0, minb = 0, maxb = 0, maxradius = 0;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const double t = s.radiilist.angle(i) * shapemath::degtorad;
        const int r = s.radiilist.value(i);
        const int x = shapemath::roundint(std::cos(t) * r);
        const int y = shapemath::roundint(std::sin(t) * r);
        EXPECT_EQ(s.xlist.value(i), x);
        EXPECT_EQ(s.ylist.value(i), y);
        // The first seven characters hold the angle. Points left out of the box still have their x
        // and y entries, so index i means the same point in all three lists.
        EXPECT_EQ(s.xlist.at(i).left(7), s.radiilist.at(i).left(7));
        if (x >= 5000)
            continue;
        mina = std::min(mina, x);
        maxa = std::max(maxa, x);
        minb = std::min(minb, y);
        maxb = std::max(maxb, y);
        maxradius = std::max(maxradius, r);
    }
    EXPECT_EQ(s.getmina(), mina);
    EXPECT_EQ(s.getmaxa(), maxa);
    EXPECT_EQ(s.getminb(), minb);
    EXPECT_EQ(s.getmaxb(), maxb);
    EXPECT_EQ(s.maxradius, maxradius);
    EXPECT_EQ(s.maxradius, 20000);
    // The angle of the largest radius is held in hundredths of a degree: entry 20 of 72 lies at
    // 100 degrees, hence 10000.
    EXPECT_EQ(s.maxradiusangle, 10000);
    EXPECT_EQ(s.a, maxa - mina);
    // The pointers are indexes into the x and y lists, not values, so they must lead back to the
    // extremes found above.
    EXPECT_EQ(s.xlist.value(s.minaptr), mina);
    EXPECT_EQ(s.ylist.value(s.maxbptr), maxb);
}

TEST(JobRoad, BinaryLineIsTheStuffedEncoding)
{
    // Radii whose bytes need stuffing (0x0A0D), steps of exactly 127 and 128, negative radii and a
    // radius beyond the entry columns.
    const QList<int> radii = {2573, 2700, 2828, 2573, 10, 6, -300, 123456, 2000, 2000, 1990, 0x1B1B};
    tradiilist shape;
    for (qsizetype i = 0; i < radii.size(); ++i)
        shape.addradiilist(i * 30.0, radii.at(i));
    // The radii are read back from the shape rather than taken from the input, so the expected
    // bytes rest on what the shape holds. The flag then only decides whether the line starts with
    // "R=" or "Z=".
    QList<int> held;
    for (int i = 0; i < shape.readcount(); ++i)
        held << shape.extractradiuselement(i);
    for (const bool trcfmt : {true, false}) {
        QByteArray line;
        ASSERT_TRUE(shape.makebinaryradiilist(line, trcfmt));
        EXPECT_EQ(line, QByteArray(trcfmt ? "R=" : "Z=") + stufftracebytes(encodebytediffradii(held)));
    }
    // Data with nothing to stuff comes back as it was.
    const QByteArray plain("2000,abc");
    EXPECT_EQ(stufftracebytes(plain), plain);
    EXPECT_EQ(unstufftracebytes(plain), plain);
}

// An eye read from plain ASCII records is written back with those very records while its entries stay as
// read; whatever the records or the change, what is written is what encoding the shape gives.
TEST(JobRoad, WrittenBackRecordsAreTheEncodingOfTheShapeAsItIsNow)
{
    // Builds one right eye: a format line announcing n points, then "R=" lines of perline values
    // each. The radii follow a wave with two periods per turn, between 1900 and 2700. A line is
    // closed when it is full or at the last point, so 365 points at 10 a line give 36 full lines
    // and one of 5.
    auto records = [](int n, int perline, const std::function<QString(int, int)> &text) {
        QStringList lines{QStringLiteral("TRCFMT=1;%1;E;R;F").arg(n)};
        QString line;
        for (int i = 0; i < n; ++i) {
            const int radius = 2300 + int(std::nearbyint(400 * std::cos(4 * M_PI * i / n)));
            line += (line.isEmpty() ? QStringLiteral("R=") : QStringLiteral(";")) + text(i, radius);
            if ((i + 1) % perline == 0 || i == n - 1) {
                lines << line;
                line.clear();
            }
        }
        return lines;
    };
    auto plain = [](int, int r) { return QString::number(r); };
    const struct {
        const char *name;
        QStringList eye;
    } inputs[] = {
        {"plain", records(360, 10, plain)},
        {"plain, short last record", records(365, 10, plain)},
        {"eight a record", records(360, 8, plain)},
        {"twelve a record", records(360, 12, plain)},
        {"leading zero", records(360, 10,
                                 [](int i, int r) {
                                     // The number is the same with or without the zero, but the
                                     // text is not what the encoder writes. Handing the record
                                     // back unchanged would therefore differ from the encoding;
                                     // the plus sign tests the same.
                                     return i == 7 ? QStringLiteral("0") + QString::number(r)
                                                   : QString::number(r);
                                 })},
        {"plus sign", records(360, 10,
                              [](int i, int r) {
                                  return i == 55 ? QStringLiteral("+") + QString::number(r)
                                                 : QString::number(r);
                              })},
        {"negative and zero", records(360, 10,
                                      [](int i, int r) {
                                          return i == 3   ? QStringLiteral("-12")
                                                 : i == 4 ? QStringLiteral("0")
                                                          : QString::number(r);
                                      })},
        {"out of the columns",
         records(360, 10,
                 [](int i, int r) { return i == 9 ? QStringLiteral("123456") : QString::number(r); })},
        {"fewer than announced", records(360, 10, plain).mid(0, 30)},
        {"more than announced", records(360, 10, plain) + QStringList{QStringLiteral("R=2500;2500")}},
        {"uneven",
         records(360, 10, plain).replaceInStrings(QStringLiteral(";E;R;"), QStringLiteral(";U;R;"))},
    };
    const struct {
        const char *name;
        std::function<void(tradiilist &)> change;
    } changes[] = {
        {"unchanged", [](tradiilist &) {}},
        {"one radius", [](tradiilist &s) { s.radiilist.setvalue(17, s.radiilist.value(17) + 3); }},
        {"grown", [](tradiilist &s) { s.explode(50); }},
        {"rotated", [](tradiilist &s) { s.rotateshape(2.0); }},
        {"resampled", [](tradiilist &s) { s.convertshape(400); }},
        {"made uneven",
         [](tradiilist &s) { s.trcfmtstr.replace(QStringLiteral(";E;"), QStringLiteral(";U;")); }},
        {"entries of another shape", [](tradiilist &s) { s.radiilist = ellipse(360, 2500, 1900).radiilist; }},
    };
    // Every input meets every change, with and without checking. Reusing records is right only
    // where both the input has the encoder's own form and the entries are untouched, and the
    // combinations show whether that is recognised.
    for (const auto &input : inputs) {
        for (const auto &change : changes) {
            for (const bool checking : {false, true}) {
                SCOPED_TRACE(std::string(input.name) + " / " + change.name + (checking ? " / checking" : ""));
                QStringList list =
                    QStringList{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=1")} + input.eye;
                tradiilist shape;
                shape.checkinggoodtrace = checking;
                tradiilist right;
                tradiilist left;
                shape.extractradiilistfromomalist2(list, &right, &left, true);
                ASSERT_GT(right.readcount(), 10);
                // The eye holds what decoding its records one by one gives.
                tradiilist onebyone;
                onebyone.checkinggoodtrace = checking;
                // The first line is the format; mid(7) drops "TRCFMT=" from it and mid(2) drops
                // "R=" from each record.
                for (const QString &line : input.eye.mid(1))
                    decodetracerecord(onebyone, line.mid(2).toLatin1(), input.eye.first().mid(7));
                EXPECT_EQ(right.radiilist, onebyone.radiilist);
                change.change(right);
                // Encoded as the entries stand when they are written (the box found afterwards sorts them).
                QStringList expected;
                // A temporary copy does the encoding, so that making the expected lines cannot
                // disturb the shape before it is written back.
                tradiilist(right).makeasciiradiilist(expected, true);
                tradiilist::passradiilisttoomalist2(list, &right, nullptr, true);
                const qsizetype at = list.indexOf(QStringLiteral("TRCFMT=") + right.trcfmtstr);
                ASSERT_GE(at, 0);
                EXPECT_EQ(list.mid(at + 1, expected.size()).join(QLatin1Char('\n')).toStdString(),
                          expected.join(QLatin1Char('\n')).toStdString());
                // A changed shape may need fewer lines than the list held before. A radius line
                // right after the expected ones would be a leftover that a reader would add to the
                // trace.
                EXPECT_FALSE(list.value(at + 1 + expected.size()).startsWith(QLatin1StringView("R=")));
            }
        }
    }
}
