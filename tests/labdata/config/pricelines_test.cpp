// Price lines: their colon-separated text both ways, under either decimal mark, and the nett amount.

#include "configtestutil.h"

#include "foundation/conversions.h"
#include "labdata/config/pricelinedefn.h"

namespace
{

pricelinedefn makeline(const char *code, const char *descrip, int quant, double list, int disc, double nett,
                       int pricelist, char eye, double cost)
{
    pricelinedefn p;
    p.acode = QString::fromUtf8(code);
    p.adescrip = QString::fromUtf8(descrip);
    p.aquant = quant;
    p.alist = list;
    p.adisc = disc;
    p.anett = nett;
    p.apricelist = pricelist;
    p.eyechar = eye ? QChar(QLatin1Char(eye)) : QChar();
    p.acost = cost;
    return p;
}

void expectsame(const pricelinedefn &a, const pricelinedefn &b)
{
    EXPECT_EQ(a.acode, b.acode);
    EXPECT_EQ(a.adescrip, b.adescrip);
    EXPECT_EQ(a.aquant, b.aquant);
    EXPECT_DOUBLE_EQ(a.alist, b.alist);
    EXPECT_EQ(a.adisc, b.adisc);
    EXPECT_DOUBLE_EQ(a.anett, b.anett);
    EXPECT_EQ(a.apricelist, b.apricelist);
    EXPECT_EQ(a.eyechar, b.eyechar);
    EXPECT_DOUBLE_EQ(a.acost, b.acost);
}

TEST(PriceLines, EncodeAndDecodeEachWay)
{
    const struct {
        char mark;
        pricelinedefn line;
        const char *text;
    } cases[] = {
        {'.', makeline("SV150", "Single vision", 2, 12.5, 1250, 21.88, 3, 'R', 4.1),
         "SV150:Single vision:2:12.50:12.50:21.88:3:R:4.10"},
        // Zero list price, discount and nett are "0"; no price list, eye or cost leaves the field empty.
        {'.', makeline("AR", "Coat", 1, 0, 0, 0, 0, 0, 0), "AR:Coat:1:0:0:0:::"},
        // An empty code keeps its place with a blank.
        {'.', makeline("", "Carriage", 1, 3.5, 0, 3.5, 0, 0, 0), " :Carriage:1:3.50:0:3.50:::"},
        // A description holding the delimiter is quoted; inner quotes are doubled only then.
        {'.', makeline("F1", "Frame: 52\" metal", 1, 40, 0, 40, 0, 'B', 0),
         "F1:\"Frame: 52\"\" metal\":1:40.00:0:40.00::B:"},
        {'.', makeline("F2", "\"Premium\" case", 1, 1, 0, 1, 0, 0, 0),
         "F2:\"\"\"Premium\"\" case\":1:1.00:0:1.00:::"},
        // A credit line.
        {'.', makeline("SV150", "Credit", -1, 12.5, 0, -12.5, 0, 'L', 0),
         "SV150:Credit:-1:12.50:0:-12.50::L:"},
        {',', makeline("SV150", "Single vision", 2, 12.5, 1250, 21.88, 3, 'R', 4.1),
         "SV150:Single vision:2:12,50:12,50:21,88:3:R:4,10"},
        // Amounts in whole cents, halves to the even cent; less than half a cent is a zero.
        {'.', makeline("X", "", 1, 0.125, 5, 0.375, 0, 0, 0.004), "X::1:0.12:0.05:0.38:::"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        configtest::ScopedFormats formats{QLatin1Char(c.mark)};
        EXPECT_EQ(c.line.pricelineencode(), QLatin1String(c.text));
        pricelinedefn back;
        back.pricelinedecode(QString::fromUtf8(c.text));
        // What is read back is what was written, to the cent.
        EXPECT_EQ(back.pricelineencode(), QLatin1String(c.text));
        // Every field but the rounded amounts of the last case reads back as it was set.
        if (c.line.alist != 0.125) {
            expectsame(back, c.line);
        }
    }
}

TEST(PriceLines, DecodesShortAndMalformedText)
{
    configtest::ScopedFormats formats{QLatin1Char('.')};
    const struct {
        const char *text;
        pricelinedefn expected;
    } cases[] = {
        {"", makeline("", "", 0, 0, 0, 0, 0, 0, 0)},
        {"SV150", makeline("SV150", "", 0, 0, 0, 0, 0, 0, 0)},
        {"SV150:Lens:3", makeline("SV150", "Lens", 3, 0, 0, 0, 0, 0, 0)},
        // Bad numbers read as 0; the eye is the field's first character.
        {"A:B:x:1.2.3:ten:-:p:RL:?", makeline("A", "B", 0, 0, 0, 0, 0, 'R', 0)},
        // Either decimal mark reads; the discount is taken to the hundredth, halves to even.
        {"A:B:1:9,99:12.345:9,99:2::1,5", makeline("A", "B", 1, 9.99, 1234, 9.99, 2, 0, 1.5)},
        // A quote that is never closed leaves the rest of the line as the field.
        {"A:\"open:1:2", makeline("A", "\"open:1:2", 0, 0, 0, 0, 0, 0, 0)},
        {"A:B:1:2:3:4:5:L:6:extra:fields", makeline("A", "B", 1, 2, 300, 4, 5, 'L', 6)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        pricelinedefn p = makeline("OLD", "old", 9, 9, 9, 9, 9, 'X', 9);
        p.pricelinedecode(QString::fromUtf8(c.text));
        expectsame(p, c.expected);
    }
}

TEST(PriceLines, ClearCopyAndNett)
{
    configtest::ScopedFormats formats{QLatin1Char('.')};
    pricelinedefn source = makeline("", "Tint: grey", 3, 10, 1250, 0, 4, 'R', 2.5);
    source.calcnett();
    EXPECT_DOUBLE_EQ(source.anett, 26.25);

    pricelinedefn copy = makeline("OLD", "old", 9, 9, 9, 9, 9, 'X', 9);
    copy.copyover(source);
    expectsame(copy, source);
    // Copying again changes nothing: the blank that stands for the empty code never becomes the code.
    pricelinedefn again;
    again.copyover(copy);
    EXPECT_TRUE(again.acode.isEmpty());

    copy.clear();
    expectsame(copy, pricelinedefn());

    // The nett amount keeps the sign of quantity times price; a discount above 100 % is read in hundredths
    // of its value. The library's rounding adds a thousandth before the cents are taken.
    const struct {
        int quant;
        double list;
        int disc;
        double nett;
    } netts[] = {
        {3, 10.0, 1250, 26.25}, {-1, 10.05, 5000, -5.03}, {2, 7.5, 150000, 12.75},
        {1, 0.25, 5000, 0.13},  {0, 99.0, 0, 0},          {4, 2.5, 10000, 0},
    };
    for (const auto &n : netts) {
        SCOPED_TRACE(n.quant * 1000 + n.disc);
        pricelinedefn p;
        p.aquant = n.quant;
        p.alist = n.list;
        p.adisc = n.disc;
        p.calcnett();
        EXPECT_NEAR(p.anett, n.nett, 1e-9);
    }
}

} // namespace
