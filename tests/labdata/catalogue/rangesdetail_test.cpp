/*
 * Checks that a catalogue range line can be read into a rangesdetaildefn, written out and read
 * again, and that each power range inside it does the same through rangeitemdefn. The tables pair
 * a raw line with its fields and with the exact text written back, which may be tidier than the
 * input. The later tests change a decoded object step by step, so their checks depend on the calls
 * before them. Adds and powers held as integers are in hundredths, 325 for 3.25.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/rangesdetail.h"
#include "orderengine/codeconstants.h"

using cataloguetest::CatalogueTest;
using cataloguetest::ScopedFormats;

namespace
{
// Follows the column order of a range line, so an expected list can be compared with its line
// position by position.
QStringList fieldsof(const rangesdetaildefn &r)
{
    return {r.incode,
            r.india,
            r.inrangetype,
            r.inlowadd1,
            r.inuppadd1,
            r.inlowadd2,
            r.inuppadd2,
            r.infitth,
            r.infittv,
            r.ininset,
            r.inprism,
            r.inrangestr,
            r.inprismfordecentrationstr,
            r.insupplier,
            r.inpowerstep,
            r.inMOQ};
}
} // namespace

TEST_F(CatalogueTest, RangeItemsKeepTheirOrder)
{
    struct row {
        const char *text;
        int ssph, scyl, esph, ecyl;
        const char *encoded;
    };
    // Ranges are stored from the lower to the higher sphere, and each cylinder moves with its own
    // sphere: 4:-2:-6:0 starts at -600 with cylinder 0 and ends at 400 with -200. Missing parts
    // count as zero, so 1:0 becomes 0 to 100.
    const row rows[] = {
        {"4:-2:-6:0:S", -600, 0, 400, -200, "-6:0:4:-2:S"},
        {"-6:0:4:-2:S", -600, 0, 400, -200, "-6:0:4:-2:S"},
        {"-2.25:0.5:1,75:1:B", -225, 50, 175, 100, "-2.25:0.5:1.75:1:B"},
        {"1:0", 0, 0, 100, 0, "0:0:1:0:"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        rangeitemdefn item;
        item.rangeitemdecode(QString::fromLatin1(r.text));
        EXPECT_EQ(item.instartsph, r.ssph);
        EXPECT_EQ(item.instartcyl, r.scyl);
        EXPECT_EQ(item.inendsph, r.esph);
        EXPECT_EQ(item.inendcyl, r.ecyl);
        EXPECT_EQ(item.rangeitemencode(), QString::fromLatin1(r.encoded));
        EXPECT_FALSE(item.different(QString::fromLatin1(r.encoded)));
    }
    rangeitemdefn item;
    item.rangeitemdecode(QStringLiteral("-6:0:4:-2:S"));
    EXPECT_TRUE(item.different(QStringLiteral("-6:0:4:-2:B")));
    // The match is one-sided: a null first text matches x, while a null second text does not match
    // A.
    EXPECT_TRUE(sametextornull(QString(), QStringLiteral("x")));
    EXPECT_TRUE(sametextornull(QStringLiteral("AbC"), QStringLiteral("abc")));
    EXPECT_FALSE(sametextornull(QStringLiteral("A"), QString()));
}

TEST_F(CatalogueTest, RangeLinesDecodeAndEncode)
{
    struct row {
        const char *line;
        QStringList fields;
        const char *encoded;
    };
    const row rows[] = {
        {"SV15, 70 ,F,1.00,3.00,,,2.5,2,1,3,-6:0:4:-2:S|-8:0:-6:-2:S,1, SUP ,4,10",
         {"SV15", "70", "F", "1.00", "3.00", "", "", "2.5", "2", "1", "3", "-6:0:4:-2:S|-8:0:-6:-2:S", "1",
          " SUP ", "4", "10"},
         "SV15,70,F,1.00,3.00,,,2.5,2,1,3,-6:0:4:-2:S|-8:0:-6:-2:S,1,SUP,4,10"},
        // Old add form: the lower bound of the first range stands in the second upper add.
        {"P1,65,F,0,3.00,,1.00",
         {"P1", "65", "F", "1.00", "3.00", "", "", "", "", "", "", "", "", "", "", ""},
         "P1,65,F,1.00,3.00,,,,,,,,0,,,"},
        // Reversed adds are put in order and written with two decimals.
        {"P2,65,F,3.5,1",
         {"P2", "65", "F", "1.00", "3.50", "", "", "", "", "", "", "", "", "", "", ""},
         "P2,65,F,1.00,3.50,,,,,,,,0,,,"},
        // A second upper add with no lower bound, beside a first range from 0.00, would read back as the old form.
        {"P3,65,F,3.00,,,2.5", {"P3", "65", "F", "0.00", "3.00", "", "", "", "", "", "", "", "", "", "", ""},
         "P3,65,F,0.00,3.00,,,,,,,,0,,,"},
        {"D1,70,F,,,,,,,,,,2",
         {"D1", "70", "F", "", "", "", "", "", "", "", "", "", "2", "", "", ""},
         "D1,70,F,,,,,,,,,,2,,,"},
        // On a semi-finished range the flag means both eyes only.
        {"S1,70,S,,,,,,,,,4|6,2",
         {"S1", "70", "S", "", "", "", "", "", "", "", "", "4|6", "2", "", "", ""},
         "S1,70,S,,,,,,,,,4|6,0,,,"},
        {"S2,70,S,,,,,,,,,4|6,1",
         {"S2", "70", "S", "", "", "", "", "", "", "", "", "4|6", "1", "", "", ""},
         "S2,70,S,,,,,,,,,4|6,1,,,"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        rangesdetaildefn g;
        g.rangesdecode(QString::fromLatin1(r.line));
        // Decoding trims the diameter but keeps the blanks around the supplier, which go only on
        // writing. S1 likewise still holds flag 2 here and gets its 0 in the encoded text.
        EXPECT_EQ(fieldsof(g), r.fields);
        const QString once = g.rangesencode();
        EXPECT_EQ(once, QString::fromLatin1(r.encoded));
        rangesdetaildefn again;
        again.rangesdecode(once);
        EXPECT_EQ(again.rangesencode(), once);
    }
    rangesdetaildefn g;
    // The rows are picked by position, SV15 with flag 1 here and D1 with flag 2 below, so a row
    // inserted ahead of them breaks these checks.
    g.rangesdecode(QString::fromLatin1(rows[0].line));
    EXPECT_EQ(g.rangelist, QStringList({"-6:0:4:-2:S", "-8:0:-6:-2:S"}));
    EXPECT_TRUE(g.inprismfordecentration && g.inbotheyes && !g.indesigndecentre);
    EXPECT_TRUE(g.finishedrange());
    g.rangesdecode(QString::fromLatin1(rows[4].line));
    EXPECT_TRUE(g.indesigndecentre);
}

TEST_F(CatalogueTest, RangeLinesWithCommaDecimalMark)
{
    ScopedFormats comma(QLatin1Char(','), QLatin1Char(';'));
    rangesdetaildefn g;
    // The columns stay separated by commas although the decimal mark is now a comma too, so a
    // written value such as 1,00 has to be quoted or it would read back as two columns.
    g.rangesdecode(QStringLiteral("P2,65,F,3.5,1,,,,,,,\"-6:0:4:-2,5:S\""));
    EXPECT_EQ(g.inlowadd1, QStringLiteral("1,00"));
    EXPECT_EQ(g.inuppadd1, QStringLiteral("3,50"));
    const QString once = g.rangesencode();
    EXPECT_EQ(once, QStringLiteral("P2,65,F,\"1,00\",\"3,50\",,,,,,,\"-6:0:4:-2,5:S\",0,,,"));
    rangesdetaildefn again;
    again.rangesdecode(once);
    EXPECT_EQ(again.rangesencode(), once);
    g.fixrangedata();
    EXPECT_EQ(g.inrangestr, QStringLiteral("-6:0:4:-2,5:S"));
}

TEST_F(CatalogueTest, RangeAddsBasesAndSteps)
{
    rangesdetaildefn g;
    g.rangesdecode(QStringLiteral("P,70,F,1.00,3.00,,,2.5,,,,4:-2:-6:0:S|-8:0:-7:-4:S"));
    // An add one 0.25 step past the first range extends it, 3.00 to 3.25. The next, 3.75, lies two
    // steps away and opens the second range as 3.75-3.75, which leaves 3.50 in the gap and out of
    // range.
    g.setadd(325);
    EXPECT_EQ(g.inuppadd1 + QLatin1Char('/') + g.inlowadd2, QStringLiteral("3.25/"));
    g.setadd(375);
    EXPECT_EQ(g.inlowadd2 + QLatin1Char('-') + g.inuppadd2, QStringLiteral("3.75-3.75"));
    g.setadd(200); // inside the first range
    EXPECT_EQ(g.inlowadd1 + QLatin1Char('-') + g.inuppadd1, QStringLiteral("1.00-3.25"));
    EXPECT_TRUE(g.Addinrange(375));
    EXPECT_FALSE(g.Addinrange(350));
    // The second figure is the diameter plus twice the 2.5 held in infitth: 70 + 5 = 75.
    EXPECT_EQ(g.cataloguediameter(lfvarifocal), QStringLiteral("70/75"));
    EXPECT_EQ(g.cataloguediameter(lfsinglevision), QStringLiteral("70"));

    int mn = 0, mx = 0, lo = 0, hi = 0, cyl = 0, m1 = 7, m2 = 7;
    // The limits span both add ranges and both power ranges: adds 1.00 to 3.75, spheres -8.00 to
    // 4.00, and the strongest minus cylinder, -4.00.
    EXPECT_TRUE(g.extractrangedata2(mn, mx, lo, hi, cyl, m1, m2));
    EXPECT_EQ(QList<int>({mn, mx, lo, hi, cyl}), QList<int>({100, 375, -800, 400, -400}));

    rangesdetaildefn adds;
    adds.rangesdecode(QStringLiteral("P,70,F,1.00,2.00,2.50,2.75,,,,,4|6"));
    QStringList bases, addlist;
    // Each add range is listed in 0.25 steps with both ends included, so 2.25, between the two
    // ranges, does not appear.
    adds.findbaseadd(bases, addlist);
    EXPECT_EQ(addlist, QStringList({"1.00", "1.25", "1.50", "1.75", "2.00", "2.50", "2.75"}));
    EXPECT_EQ(bases, QStringList({"4", "6"}));
    adds.setbase(QStringLiteral("10"));
    EXPECT_EQ(adds.inrangestr, QStringLiteral("4.00|6.00|10.00"));
    // Bases compare by value, so 6 is found in 6.00 and not added twice.
    adds.setbase(QStringLiteral("6"));
    EXPECT_EQ(adds.inrangestr, QStringLiteral("4.00|6.00|10.00"));

    struct step {
        const char *held, *clean;
    };
    // The field holds steps per dioptre: 8 gives 1/8 = 0.125, shown as 0.12. Zero or empty gives
    // no step.
    for (const step &s : {step{"8", "0.12"}, step{"4", "0.25"}, step{"0", ""}, step{"", ""}}) {
        g.inpowerstep = QString::fromLatin1(s.held);
        EXPECT_EQ(g.cleanpowerstep(), QString::fromLatin1(s.clean)) << s.held;
    }
    g.makepowerstep(QStringLiteral("0.25"));
    EXPECT_EQ(g.inpowerstep, QStringLiteral("4"));
    g.makepowerstep(QStringLiteral("abc"));
    EXPECT_EQ(g.inpowerstep, QString());

    rangesdetaildefn none;
    EXPECT_FALSE(none.extractpowerranges(lo, hi, cyl, m1, m2));
}
