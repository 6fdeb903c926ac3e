/*
 * Checks that price lines survive decoding and encoding, and that the price table inside a
 * pricedetaildefn is collapsed, raised and extended correctly. Powers are held as integers in
 * hundredths, while the grid axes and prices stay text: a bar separates the sphere axis from the
 * cylinder axis, or one row of prices from the next, and colons separate the entries. The grid
 * tests change one object in successive steps, so later expectations depend on the earlier calls.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/pricedetail.h"

using cataloguetest::CatalogueTest;
using cataloguetest::ScopedFormats;

namespace
{
// Lists the members in the order of the text line, with powers as plain integers, so that one
// comparison covers a whole decoded line and shows hundredths directly.
QStringList fieldsof(const pricedetaildefn &p)
{
    return {p.incustomerid,
            p.inproductid,
            p.inproductsize,
            p.indateid,
            p.indaterange,
            p.inpricegrid,
            p.inprices,
            p.indiscounts,
            QString::number(p.inminpower),
            QString::number(p.inmaxpower),
            QString::number(p.inmaxcyl),
            QString::number(p.inminadd),
            QString::number(p.inmaxadd),
            QString::number(p.inprism),
            p.inextrasprefix,
            p.inpricedescrip};
}
} // namespace

TEST_F(CatalogueTest, PriceLinesDecodeAndEncode)
{
    struct row {
        const char *line;
        QStringList fields;
        const char *encoded;
    };
    // In the first row the product loses its spaces on decoding, but the description keeps them
    // until it is encoded. The power -4 becomes -400 and is written as -4.00. An add of 30000 is
    // brought down to 300, whereas 99.75 stays 9975.
    const row rows[] = {
        {"L1, SV15 ,70,D1,2401-2412,2.00:4.00|0.00:2.00,10.00:12.00|14.00:16.00,5,-4,6,2,1,3.00,0.5,EX, "
         "Single ",
         {"L1", "SV15", "70", "D1", "2401-2412", "2.00:4.00|0.00:2.00", "10.00:12.00|14.00:16.00", "5",
          "-400", "600", "200", "100", "300", "50", "EX", " Single "},
         "L1,SV15,70,D1,2401-2412,2.00:4.00|0.00:2.00,10.00:12.00|14.00:16.00,5,-4.00,6.00,2.00,1.00,3.00,0."
         "50,EX,"
         "Single"},
        // An add written without decimals: "300" and "100" are 3.00 and 1.00, never 300 or 100 dioptres.
        {"L2;P;;;;;45.00;;;;;;300",
         {"L2", "P", "", "", "", "", "45.00", "", "0", "0", "0", "0", "300", "0", "", ""},
         "L2,P,,,,,45.00,,0.00,0.00,0.00,0.00,3.00,0.00,,"},
        {"L3,P,,,,,45.00,,,,,,100",
         {"L3", "P", "", "", "", "", "45.00", "", "0", "0", "0", "0", "100", "0", "", ""},
         "L3,P,,,,,45.00,,0.00,0.00,0.00,0.00,1.00,0.00,,"},
        {"L6,P,,,,,45.00,,,,,,30000", {"L6", "P", "", "", "", "", "45.00", "", "0", "0", "0", "0", "300", "0", "", ""},
         "L6,P,,,,,45.00,,0.00,0.00,0.00,0.00,3.00,0.00,,"},
        {"L4,P,,,,,45.00,,,,,,99.75",
         {"L4", "P", "", "", "", "", "45.00", "", "0", "0", "0", "0", "9975", "0", "", ""},
         "L4,P,,,,,45.00,,0.00,0.00,0.00,0.00,99.75,0.00,,"},
        {"\"L,5\",P,,,,,1,,,,,,,,,\"Desc, x\"",
         {"L,5", "P", "", "", "", "", "1", "", "0", "0", "0", "0", "0", "0", "", "Desc, x"},
         "\"L,5\",P,,,,,1,,0.00,0.00,0.00,0.00,0.00,0.00,,\"Desc, x\""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        pricedetaildefn p;
        p.pricedecode(QString::fromLatin1(r.line));
        EXPECT_EQ(fieldsof(p), r.fields);
        // Encoding gives a normal form that can differ from the input line, so stability is
        // checked from this text on: decoding and encoding it again must change nothing.
        const QString once = p.priceencode();
        EXPECT_EQ(once, QString::fromLatin1(r.encoded));
        pricedetaildefn again;
        again.pricedecode(once);
        EXPECT_EQ(again.priceencode(), once);
    }
    pricedetaildefn p;
    QStringList fields;
    // The simple decoder keeps the spaces that pricedecode strips from the product, and also hands
    // back the split fields.
    p.simplepricedecode(QString::fromLatin1(rows[0].line), fields);
    EXPECT_EQ(p.inproductid, QStringLiteral(" SV15 "));
    EXPECT_EQ(p.inpricedescrip, QStringLiteral(" Single "));
    EXPECT_EQ(fields.size(), 16);
}

TEST_F(CatalogueTest, PriceLimitsWithCommaDecimalMark)
{
    ScopedFormats comma(QLatin1Char(','), QLatin1Char(';'));
    pricedetaildefn p;
    // A point is still accepted while the comma is the decimal mark. A number written with a comma
    // needs quotes, because the comma also separates the fields; the encoder adds them for the
    // same reason.
    p.pricedecode(QStringLiteral("L1,P,,,,,45.00,,-4.5,\"6,25\""));
    EXPECT_EQ(p.inminpower, -450);
    EXPECT_EQ(p.inmaxpower, 625);
    const QString once = p.priceencode();
    EXPECT_EQ(once,
              QStringLiteral("L1,P,,,,,45.00,,\"-4,50\",\"6,25\",\"0,00\",\"0,00\",\"0,00\",\"0,00\",,"));
    pricedetaildefn again;
    again.pricedecode(once);
    EXPECT_EQ(again.priceencode(), once);
}

TEST_F(CatalogueTest, PriceGridsCollapseRiseAndGrow)
{
    pricedetaildefn p;
    p.inpricegrid = QStringLiteral("2.00|1.00");
    p.inprices = QStringLiteral("45.00:45.00|45.00:45.00");
    // A discount keeps the table from collapsing even though its four prices are equal.
    p.indiscounts = QStringLiteral("D");
    p.checksingleprice();
    EXPECT_EQ(p.inprices, QStringLiteral("45.00:45.00|45.00:45.00"));
    p.indiscounts.clear();
    p.checksingleprice();
    EXPECT_EQ(p.inprices, QStringLiteral("45.00"));
    EXPECT_EQ(p.inpricegrid, QString());
    p.inprices = QStringLiteral("45.00:46.00");
    p.checksingleprice();
    EXPECT_EQ(p.inprices, QStringLiteral("45.00:46.00"));

    p.inprices = QStringLiteral("42.00:10.10|20");
    // 42.00 raised by a tenth is 46.20, which rounds to 46.00 in steps of 0.50; 10.10 becomes
    // 11.11 and then 11.00.
    p.increaseprices(0.1, false, 0.5);
    EXPECT_EQ(p.inprices, QStringLiteral("46.00:11.00|22.00"));
    p.inprices = QStringLiteral("42.00");
    // With true the first argument is an amount to add rather than a fraction, and a step of 0
    // leaves the sum unrounded.
    p.increaseprices(2.5, true, 0);
    EXPECT_EQ(p.inprices, QStringLiteral("44.50"));

    pricedetaildefn g;
    g.inpricegrid = QStringLiteral("2.00:6.00|0.00:2.00");
    // The 4 is taken as 4.00 and inserted in order between 2.00 and 6.00. The 200 is 2.00, which
    // the second axis already holds, so that axis stays as it is.
    g.updategrid(4, 200);
    EXPECT_EQ(g.inpricegrid, QStringLiteral("2.00:4.00:6.00|0.00:2.00"));
    g.updategrid(1000, 150);
    EXPECT_EQ(g.inpricegrid, QStringLiteral("2.00:4.00:6.00:10.00|0.00:1.50:2.00"));
    g.updategrid(50, 0); // below 1.00: whole dioptres
    EXPECT_EQ(g.inpricegrid, QStringLiteral("2.00:4.00:6.00:10.00:50.00|0.00:1.50:2.00"));

    pricedetaildefn u;
    u.inpricegrid = QStringLiteral("2.00:4.00|0.00:2.00");
    // The single price stands for the first cell of a two by two table. Pricing 4.00 / 2.00 then
    // gives 15.00 to the other three cells, not just to the one addressed.
    u.inprices = QStringLiteral("10.00");
    // A minus sphere finds its magnitude on the axis.
    u.updateprice(-4, 2, 1500);
    EXPECT_EQ(u.inprices, QStringLiteral("10.00:15.00|15.00:15.00"));
    u.updateprice(400, 200, 9900); // the cell is priced already
    EXPECT_EQ(u.inprices, QStringLiteral("10.00:15.00|15.00:15.00"));
    // The sign is dropped just for finding the axis entry; the lower power limit keeps it, so -4
    // is stored as -400.
    EXPECT_EQ(u.inminpower, -400);
    EXPECT_EQ(u.inmaxcyl, 200);
    u.updateprice(300, 0, 100); // not on the axes
    EXPECT_EQ(u.inprices, QStringLiteral("10.00:15.00|15.00:15.00"));
    // Limits are widened and not replaced: a cylinder of 100 leaves the earlier maximum of 200 in
    // place.
    u.updaterange(-600, 800, 100, 0, 250);
    EXPECT_EQ(QList<int>({u.inminpower, u.inmaxpower, u.inmaxcyl, u.inmaxadd}),
              QList<int>({-600, 800, 200, 250}));
}
