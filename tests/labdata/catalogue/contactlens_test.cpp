/*
 * Exercises the contact lens catalogue entry: reading a delimited line into fields, writing it
 * back in a normalised form, filtering, and deriving the lens form and the add wording. The
 * fixture puts a dot decimal mark and a comma list separator in force before each test, and one
 * test lays a comma decimal mark over them. Encoded text is compared literally, so a change in
 * number format or quoting shows up here.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/contactlens.h"
#include "orderengine/codeconstants.h"

using cataloguetest::CatalogueTest;
using cataloguetest::ScopedFormats;

TEST_F(CatalogueTest, ContactLensLinesDecodeAndEncode)
{
    struct row {
        const char *line;
        QChar delimiter;
        const char *colourcode, *colourdescrip;
        double cost;
        int days;
        const char *encoded;
    };
    // The colour text splits only when both brackets are there: "Blue [BL2]" gives "Blue " and
    // BL2, while "Blue [BL2" and "Blue BL2]" stay whole as the description. Unreadable numbers
    // become 0, a flag of "yes" is written back as 0, and "7,25" is accepted as 7.25 although the
    // decimal mark is a dot.
    const row rows[] = {
        {"Monthly,GA,GB,Multifocal,P1,Soft,Hydro,Lumina Labs,Lumina,\"Lumina, daily\",R1,6,8.6,14.2,Blue "
         "[BL2],"
         "20.00,12.5,S1,W1,3,1,0",
         QLatin1Char(','), "BL2", "Blue ", 12.5, 3,
         "Monthly,GA,GB,Multifocal,P1,Soft,Hydro,Lumina Labs,Lumina,\"Lumina, daily\",R1,6,8.6,14.2,Blue "
         "[BL2],"
         "20.00,12.50,S1,W1,3,1,0"},
        {"Daily;;;;;;;;;;;;;;Blue [BL2;;x;;;abc;yes;1", QLatin1Char(';'), "", "Blue [BL2", 0, 0,
         "Daily;;;;;;;;;;;;;;Blue [BL2;;0.00;;;0;0;1"},
        {"\t;;;;;;;;;;;;;;Blue BL2];;7,25", QLatin1Char(';'), "", "Blue BL2]", 7.25, 0,
         "\t;;;;;;;;;;;;;;Blue BL2];;7.25;;;0;0;0"},
        {"", QLatin1Char(','), "", "", 0, 0, " ,,,,,,,,,,,,,,,,0.00,,,0,0,0"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        contactlensdefn c;
        c.contactlensdelim = r.delimiter;
        c.contactlensdecode(QString::fromLatin1(r.line));
        EXPECT_EQ(c.Colourcode, QString::fromLatin1(r.colourcode));
        EXPECT_EQ(c.ColourDescrip, QString::fromLatin1(r.colourdescrip));
        EXPECT_DOUBLE_EQ(c.Cost, r.cost);
        EXPECT_EQ(c.DeliveryDays, r.days);
        const QString once = c.contactlensencode();
        EXPECT_EQ(once, QString::fromLatin1(r.encoded));
        contactlensdefn again;
        // The delimiter is set by hand, so the comparison does not depend on copydata carrying it
        // over.
        again.contactlensdelim = r.delimiter;
        again.copydata(c);
        EXPECT_EQ(again.contactlensencode(), once);
    }
    contactlensdefn c;
    c.contactlensdecode(QString::fromLatin1(rows[0].line));
    EXPECT_EQ(c.Description, QStringLiteral("Lumina, daily"));
    // The first row ends in the flags 1 and 0, and both of these must read as true from them.
    EXPECT_TRUE(c.TextAdd);
    EXPECT_TRUE(c.ActiveItem());
    EXPECT_EQ(c.lensform(), lfvarifocal);
    // 21 commas make 22 titles, one for each field of an encoded line.
    EXPECT_EQ(c.maketitlestring().count(QLatin1Char(',')), 21);
}

TEST_F(CatalogueTest, ContactLensCostWithCommaDecimalMark)
{
    ScopedFormats comma(QLatin1Char(','), QLatin1Char(';'));
    contactlensdefn c;
    // The entry still splits on commas although the list separator is now a semicolon. A cost of
    // 12,50 therefore holds the delimiter and has to be quoted, or it would read back as two
    // fields.
    c.contactlensdecode(QStringLiteral(",,,,,,,,,,,,,,,,12.5"));
    EXPECT_DOUBLE_EQ(c.Cost, 12.5);
    const QString once = c.contactlensencode();
    EXPECT_TRUE(once.contains(QLatin1String(",\"12,50\","))) << qPrintable(once);
    contactlensdefn again;
    again.contactlensdecode(once);
    EXPECT_DOUBLE_EQ(again.Cost, 12.5);
}

TEST_F(CatalogueTest, ContactLensFiltersFormsAndAdds)
{
    contactlensdefn c;
    c.ProductBrand = QStringLiteral("Lumina");
    c.Manufacturer = QStringLiteral("Acme");
    // Filters ignore letter case, an empty one accepts everything, and those given must all match:
    // the right brand does not make up for the wrong manufacturer.
    EXPECT_TRUE(c.matchfilter(QString(), QString(), QString(), QString(), QStringLiteral("lumina")));
    EXPECT_FALSE(
        c.matchfilter(QStringLiteral("Other"), QString(), QString(), QString(), QStringLiteral("lumina")));
    EXPECT_TRUE(c.matchfilter(QStringLiteral("ACME"), QString(), QString(), QString(), QString()));
    // With both words present multifocal wins over bifocal, and a text with neither counts as
    // single vision.
    c.Visiontype = QStringLiteral("Multifocal Bifocal");
    EXPECT_EQ(c.lensform(), lfvarifocal);
    c.Visiontype = QStringLiteral("bifocal");
    EXPECT_EQ(c.lensform(), lfbifocal);
    c.Visiontype = QStringLiteral("Sphere");
    EXPECT_EQ(c.lensform(), lfsinglevision);

    EXPECT_EQ(c.convertadd(QStringLiteral("+2.00")), QStringLiteral("+2.00"));
    // With TextAdd set, 1, 2 and 3 become Low, Medium and High however the number is written. An
    // add between them, such as 2.50, has no word and passes through unchanged.
    c.TextAdd = true;
    EXPECT_EQ(c.convertadd(QStringLiteral("+2.00")), QStringLiteral("Medium"));
    EXPECT_EQ(c.convertadd(QStringLiteral("1")), QStringLiteral("Low"));
    EXPECT_EQ(c.convertadd(QStringLiteral("3.00")), QStringLiteral("High"));
    EXPECT_EQ(c.convertadd(QStringLiteral("2.50")), QStringLiteral("2.50"));
}
