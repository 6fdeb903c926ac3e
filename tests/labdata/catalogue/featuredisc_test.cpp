/*
 * Tests feature discounts and excluded combinations, two small catalogue records kept as delimited
 * lines. Lines are written with the list separator in force, so each case sets its own formats
 * before it creates a record. The keys built from the fields are checked too, since how many
 * fields they include depends on the manufacturer field.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/featuredisc.h"

using cataloguetest::CatalogueTest;
using cataloguetest::ScopedFormats;

TEST_F(CatalogueTest, FeatureDiscountsFollowTheListSeparator)
{
    struct row {
        QChar list;
        const char *line;
        QStringList fields;
        const char *encoded;
    };
    // Reading accepts commas or semicolons whichever separator is in force, while writing uses the
    // one in force, so "ACME,ID,,,,G1" comes out with semicolons. Missing trailing fields become
    // blanks, and a field holding the separator is quoted.
    const row rows[] = {
        {QLatin1Char(';'), "ACME,ID,,,,G1", {"ACME", "ID", "", "", "", "G1"}, "ACME;ID;;;;G1"},
        {QLatin1Char(';'),
         "ACME;ID;X;P;Clear;G2",
         {"ACME", "ID", "X", "P", "Clear", "G2"},
         "ACME;ID;X;P;Clear;G2"},
        {QLatin1Char(','), "ACME;ID;;;;G3", {"ACME", "ID", "", "", "", "G3"}, "ACME,ID,,,,G3"},
        {QLatin1Char(','), "\"A,B\",ID", {"A,B", "ID", "", "", "", ""}, "\"A,B\",ID,,,,"},
        {QLatin1Char(';'), "ACME;\"I;D\"", {"ACME", "I;D", "", "", "", ""}, "ACME;\"I;D\";;;;"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        // Lasts for one pass of the loop, after which the fixture's marks apply again.
        ScopedFormats formats(QLatin1Char('.'), r.list);
        featurediscdefn f;
        f.decode(QString::fromLatin1(r.line));
        EXPECT_EQ(QStringList({f.inmanuf, f.instyle, f.indesign, f.inmaterial, f.incolour, f.indiscgroup}),
                  r.fields);
        const QString once = f.encode();
        EXPECT_EQ(once, QString::fromLatin1(r.encoded));
        featurediscdefn again;
        again.decode(once);
        EXPECT_EQ(again.encode(), once);
        EXPECT_TRUE(featurediscdefn::maketitle().startsWith(QStringLiteral("SOURCE") + r.list));
    }
}

TEST_F(CatalogueTest, FeatureDiscountKeysAndExclusions)
{
    featurediscdefn f;
    f.inmanuf = QStringLiteral("Treat");
    f.instyle = QStringLiteral("AR");
    f.indesign = QStringLiteral("X");
    f.inmaterial = QStringLiteral("P");
    f.incolour = QStringLiteral("Clear");
    // The key gets longer with the manufacturer field: two parts for Treat, three for EXTRA, and
    // all five for any other name tried here.
    EXPECT_EQ(f.makekey(), QStringLiteral("Treat|AR"));
    f.inmanuf = QStringLiteral("EXTRA");
    EXPECT_EQ(f.makekey(), QStringLiteral("EXTRA|AR|X"));
    f.inmanuf = QStringLiteral("ACME");
    EXPECT_EQ(f.makekey(), QStringLiteral("ACME|AR|X|P|Clear"));

    ScopedFormats formats(QLatin1Char(','), QLatin1Char(';'));
    excludecombodefn e;
    e.decode(QStringLiteral("SV15;HMC"));
    EXPECT_EQ(e.delim, QLatin1Char(';'));
    EXPECT_EQ(e.code1 + QLatin1Char('/') + e.code2, QStringLiteral("SV15/HMC"));
    // The key is the first code alone, so exclusions for the same code share it.
    EXPECT_EQ(e.makekey(), QStringLiteral("SV15"));
    EXPECT_EQ(e.encode(), QStringLiteral("SV15;HMC"));
    EXPECT_EQ(e.maketitle(), QStringLiteral("Code;Incompatible"));
    // Clearing empties the codes but must leave a usable delimiter behind.
    e.clear();
    EXPECT_EQ(e.delim, QLatin1Char(';'));
    EXPECT_EQ(e.code1, QString());
    rxproductdefn rx{QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("C"), QStringLiteral("T"),
                     QStringLiteral("U")};
    rx.clear();
    EXPECT_EQ(rx.lens, QString());
}
