/*
 * Checks how a lens_techdefn reads a delimited line into its data and writes it back, and how
 * lens_techdata picks a corridor from a fitting height. Decoding fills the public member d, which
 * the tests read directly, and encoding writes 60 fields using the delimiter held in usedelim. The
 * corridor cases give the limits as text and the height in hundredths.
 */
#include "labdata/catalogue/cataloguecodec.h"
#include "labdata/catalogue/lenstech.h"

#include <gtest/gtest.h>

TEST(LensTech, EmptyLineAndFreshItem)
{
    lens_techdefn t;
    t.techdecode(QString());
    EXPECT_EQ(t.d.incode, QString());
    EXPECT_FALSE(t.d.infreeform);
    EXPECT_FALSE(t.d.inUVincluded);
    EXPECT_TRUE(t.d.inCanTintWhenStock);
    EXPECT_TRUE(t.d.inBaseAllowed);
    EXPECT_TRUE(t.d.inbifocalform.isNull());
    EXPECT_TRUE(t.d.inHtPosition.isNull());

    lens_techdefn fresh;
    const QString line = fresh.techencode();
    EXPECT_EQ(line.count(QLatin1Char(',')), 59);
    fresh.clear();
    // The split uses a second encoding, made after clear, so the defaults below are those of a
    // cleared item: 60 fields for 59 delimiters.
    const QStringList f = line.isEmpty() ? QStringList() : fresh.techencode().split(QLatin1Char(','));
    ASSERT_EQ(f.size(), 60);
    EXPECT_EQ(f[16], QStringLiteral("1"));
    EXPECT_EQ(f[17], QStringLiteral("1"));
    EXPECT_EQ(f[44], QStringLiteral("1"));
    EXPECT_EQ(f[53], QStringLiteral(" "));
    EXPECT_EQ(lens_techdefn::maketitlestring(QLatin1Char(',')).split(QLatin1Char(',')).size(), 59);
}

TEST(LensTech, FieldPositionsSemicolonsAndBaseNeeded)
{
    // Sixty empty strings, so a value read from the wrong position shows up as missing.
    QStringList f(60);
    f[0] = "T1";
    f[4] = "K";
    f[17] = "0";
    f[26] = "OC";
    f[27] = "W";
    f[28] = "D";
    f[33] = "12";
    f[40] = "1";
    f[47] = "SG";
    f[59] = "1";
    lens_techdefn t;
    t.techdecode(f.join(QLatin1Char(',')));
    EXPECT_EQ(t.d.inbifocalform, QLatin1Char('K'));
    EXPECT_EQ(t.d.inswidth, QStringLiteral("W"));
    EXPECT_EQ(t.d.insdepth, QStringLiteral("D"));
    EXPECT_EQ(t.d.inOffice, 12);
    EXPECT_TRUE(t.d.inBaseAllowed);
    EXPECT_EQ(t.d.inERSGIN, QStringLiteral("SG"));
    EXPECT_TRUE(t.d.inUVincluded);
    lens_techdefn back;
    back.techdecode(t.techencode());
    EXPECT_EQ(back.techencode(), t.techencode());

    lens_techdefn s;
    s.techdecode(QStringLiteral("T2;1;Design;1"));
    EXPECT_EQ(s.d.incode, QStringLiteral("T2"));
    EXPECT_TRUE(s.d.infreeform);
    EXPECT_EQ(s.d.infreeformdesign, QStringLiteral("Design"));
    // The delimiter for writing is set explicitly here; the four fields that were read are padded
    // out to 60.
    s.usedelim = QLatin1Char(';');
    EXPECT_EQ(s.techencode().count(QLatin1Char(';')), 59);
}

TEST(LensTech, CorridorByStepsAndByMultiplier)
{
    struct row {
        const char *mn, *mx, *step, *mult, *off;
        int height, corridor;
    };
    // With steps of 2 from 14, a height of 17.50 falls back to 16, 25.00 is held at 20 and 13.00
    // is lifted to 14. The multiplier may use a point or a comma. A step of 0 or -3 gives 17, and
    // a minimum of 0 returns the height unchanged.
    const row rows[] = {
        {"14", "20", "2", "", "0", 1750, 16},   {"14", "20", "2", "", "0", 2500, 20},
        {"14", "20", "2", "", "0", 1300, 14},   {"14", "18", "", "0.5", "0", 1850, 16},
        {"14", "18", "", "0,5", "0", 1850, 16}, {"14", "20", "2", "", "1", 1750, 17},
        {"14", "20", "0", "", "0", 1750, 17},   {"14", "20", "-3", "", "0", 1750, 17},
        {"0", "20", "2", "", "0", 1750, 1750},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.step << "/" << r.mult << " " << r.height);
        lens_techdata d;
        d.inMinFittht = QString::fromLatin1(r.mn);
        d.inMaxFittht = QString::fromLatin1(r.mx);
        d.inFitthtstep = QString::fromLatin1(r.step);
        d.inMultiplier = QString::fromLatin1(r.mult);
        d.infitthtOffset = QString::fromLatin1(r.off);
        EXPECT_EQ(d.calculatecorridor(r.height), r.corridor);
    }
}
