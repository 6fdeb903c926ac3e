/*
 * Checks two kinds of catalogue line: restrictions, whose limits are kept as integers in
 * hundredths, and glazing settings, which end in a variable number of tags. Both are decoded,
 * compared field by field and encoded again, with short input lines padded out to their fixed
 * columns. The last test sets single fields of a glazing setting directly and asks whether a lens,
 * power or frame matches it.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/restrictdetail.h"

using cataloguetest::CatalogueTest;

TEST_F(CatalogueTest, RestrictionLinesDecodeAndEncode)
{
    struct row {
        const char *line;
        QList<int> limits; // min/max power, max cyl, min/max mono, min/max height, max add
        const char *encoded;
        bool present;
    };
    const int u = 9999;
    // A limit left out holds 9999, which keeps it apart from a real limit of zero: R5 gives 0 and
    // counts as data, R2 gives none. R4 shows that a column outside the eight limits also counts
    // as data.
    const row rows[] = {
        {"R1,-4", {-400, u, u, u, u, u, u, u}, "R1,-4.00,,,,,,,,,,,,", true},
        {"R2", {u, u, u, u, u, u, u, u}, "R2,,,,,,,,,,,,,", false},
        {"R3,-6,6.00,4,28,36.5,Y,1,14,30,3,4,P1.6,\"SV,15\"",
         {-600, 600, 400, 2800, 3650, 1400, 3000, 300},
         "R3,-6.00,6.00,4.00,28.00,36.50,Y,1,14.00,30.00,3.00,4,P1.6,\"SV,15\"",
         true},
        {"R4,,,,,,,,,,,4", {u, u, u, u, u, u, u, u}, "R4,,,,,,,,,,,4,,", true},
        {"R5,0", {0, u, u, u, u, u, u, u}, "R5,0.00,,,,,,,,,,,,", true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        restrictdefn x;
        x.restrictdecode(QString::fromLatin1(r.line));
        const restrictdatadefn &d = x.d;
        EXPECT_EQ(QList<int>({d.inminpower, d.inmaxpower, d.inmaxcyl, d.inminmono, d.inmaxmono, d.inminheight,
                              d.inmaxheight, d.inmaxadd}),
                  r.limits);
        EXPECT_EQ(d.datapresent(), r.present);
        const QString once = x.restrictencode();
        EXPECT_EQ(once, QString::fromLatin1(r.encoded));
        // The copy has to carry the columns that are not limits as well, since its encoded text is
        // compared with the whole line.
        restrictdefn again;
        again.copyover(x);
        EXPECT_EQ(again.restrictencode(), once);
    }
    restrictdefn x;
    x.d.setmaxadd(QStringLiteral("2.5"));
    EXPECT_EQ(x.d.getmaxadd(), QStringLiteral("2.50"));
    x.d.setmaxadd(QString());
    EXPECT_TRUE(x.d.isnull(x.d.inmaxadd));
    EXPECT_EQ(restrictdefn::maketitlestring(QLatin1Char(',')).count(QLatin1Char(',')), 12);
}

TEST_F(CatalogueTest, GlazingSettingLinesKeepTheirTags)
{
    glazesettingdefn g;
    // With 5 here, column indexes 0 to 5 are fixed and the tags start at index 6, where UV stands.
    // It is set before decoding, and the second object further down needs the same value.
    g.tagscol = 5;
    const QString line = QStringLiteral("F1,Metal,I:1600,-4,4,,UV,BLUE");
    g.glazesettingdecode(line);
    EXPECT_EQ(g.d.inframeid, QStringLiteral("F1"));
    EXPECT_EQ(g.d.inlensid, QStringLiteral("I:1600"));
    EXPECT_EQ(g.d.intags, QStringLiteral("UV|BLUE"));
    EXPECT_EQ(g.glazesettingencode(), line);

    struct row {
        const char *line, *tags, *encoded;
    };
    // A blank first tag is held as one space, keeping its place ahead of X, and is written back as
    // an empty column. Semicolons are accepted as separators but commas are written. The object is
    // reused, so F4 also shows that the tags of F3 are dropped.
    const row rows[] = {
        {"F2;;D:Nova;;;;;X", " |X", "F2,,D:Nova,,,,,X"},
        {",Plastic,,,,,,TAG", " |TAG", "\"\",Plastic,,,,,,TAG"},
        {"F3,,,,,,\"A,B\",C", "A,B|C", "F3,,,,,,\"A,B\",C"},
        {"F4", "", "F4,,,,,"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        g.glazesettingdecode(QString::fromLatin1(r.line));
        EXPECT_EQ(g.d.intags, QString::fromLatin1(r.tags));
        const QString once = g.glazesettingencode();
        EXPECT_EQ(once, QString::fromLatin1(r.encoded));
        glazesettingdefn again;
        again.tagscol = g.tagscol;
        again.glazesettingdecode(once);
        EXPECT_EQ(again.glazesettingencode(), once);
    }
    QStringList tags;
    glazesettingdata::tagsstrtolist(QStringLiteral("A|B"), tags);
    EXPECT_EQ(tags, QStringList({"A", "B"}));
}

TEST_F(CatalogueTest, GlazingSettingMatches)
{
    glazesettingdefn g;
    g.d.inlensid = QStringLiteral("I:1600");
    // An I: entry compares refractive index with some tolerance, so 1598 matches 1600, while
    // neither 1670 nor 1500 is near enough. A D: entry compares the design name without regard to
    // case, and the prefix X matches nothing here.
    EXPECT_TRUE(g.matchlensid(1598, 0, QString(), QString()));
    EXPECT_FALSE(g.matchlensid(1670, 1500, QString(), QString()));
    g.d.inlensid = QStringLiteral("d:Nova");
    EXPECT_TRUE(g.matchlensid(0, 0, QString(), QStringLiteral("NOVA")));
    g.d.inlensid = QStringLiteral("X:1");
    EXPECT_FALSE(g.matchlensid(0, 0, QString(), QString()));

    g.d.inminpower = QStringLiteral("-2.00");
    g.d.inmaxpower = QStringLiteral("2.00");
    EXPECT_FALSE(g.matchpower(QStringLiteral("-4.00"), QStringLiteral("-1.00"), QString(), QString()));
    // One eye within the limits is enough: the first is still too strong, but the second, 1.00
    // with -0.50, fits.
    EXPECT_TRUE(g.matchpower(QStringLiteral("-4.00"), QStringLiteral("-1.00"), QStringLiteral("1.00"),
                             QStringLiteral("-0.50")));
    EXPECT_TRUE(g.matchpower(QStringLiteral("-3.00"), QStringLiteral("-1.00"), QString(), QString()));
    EXPECT_FALSE(g.matchpower(QStringLiteral("4.00"), QStringLiteral("-1.00"), QString(), QString()));

    g.d.intype = QStringLiteral("metal");
    EXPECT_TRUE(g.matchframetype(1, QString()));
    g.d.intype = QStringLiteral("Rimless");
    g.d.inframeid = QStringLiteral("f1");
    // A matching frame id is enough although type 1 does not match Rimless.
    EXPECT_TRUE(g.matchframetype(1, QStringLiteral("F1")));
    EXPECT_FALSE(g.matchframetype(1, QStringLiteral("F2")));
    EXPECT_FALSE(g.matchframetype(1, QString()));
}
