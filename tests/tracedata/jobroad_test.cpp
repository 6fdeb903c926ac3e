// The short cuts of the job-file road: x and y lists that follow the entries when the box is found again,
// resampling for the offset text without a copy of the shape, and trace-format texts read without splitting.

#include "tracedata/radiilist.h"
#include "tracedata/tracecodecs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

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
    tradiilist fresh;
    fresh.radiilist = s.radiilist;
    fresh.findabed();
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

TEST(JobRoad, BoxFoundAgainFollowsEveryChangeOfTheEntries)
{
    struct Case {
        const char *name;
        std::function<void(tradiilist &)> change;
    };
    const Case cases[] = {
        {"nothing", [](tradiilist &) {}},
        {"radius text edited in place",
         [](tradiilist &s) {
             QString text = s.radiilist.at(5);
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
        s.findabed();
        // A copy shares the lists; what is written for the shape must not reach it.
        const tradiilist before(s);
        c.change(s);
        s.findabed();
        expectsameasfresh(s);
        expectsameasfresh(before);
    }
}

TEST(JobRoad, OffsetTextOfOtherPointCountsMatchesAResampledCopy)
{
    tradiilist uneven;
    for (int i = 0; i < 90; ++i)
        uneven.addradiilist(i * 4.0 + (i % 3) * 0.7, i == 20   ? 123456
                                                     : i == 50 ? -20000
                                                               : 2400 + (i % 7) * 30);
    const tradiilist shapes[] = {ellipse(360, 2500, 1800), ellipse(2000, 2700, 1500), uneven};
    for (const tradiilist &shape : shapes) {
        for (int style = 0; style < 3; ++style) {
            SCOPED_TRACE(
                QStringLiteral("%1 points, style %2").arg(shape.readcount()).arg(style).toStdString());
            midwayresample = style == 2;
            straightlineresample = style == 1;
            tradiilist copy(shape);
            copy.convertshape(1024);
            const QByteArray expected = copy.makejtsradiistr();

            tradiilist s(shape);
            straightlineresample = style == 1;
            EXPECT_EQ(s.makejtsradiistr(), expected);
            EXPECT_FALSE(straightlineresample);
            EXPECT_EQ(midwayresample, style == 2);
            EXPECT_EQ(s.radiilist, shape.radiilist);
            EXPECT_TRUE(s.xlist.isEmpty());
        }
    }
    midwayresample = false;
}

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
