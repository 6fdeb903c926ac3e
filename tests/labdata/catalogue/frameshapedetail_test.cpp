/*
 * Follows frame lines through decoding, encoding and decoding again, and checks the file name made
 * for a frame. In the first test the shape comes from the box sizes at first and from the radii
 * written into the line the second time. The second test takes a line too short to give a shape
 * and joins folder, name and extension.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/frameshapedetail.h"

using cataloguetest::CatalogueTest;

TEST_F(CatalogueTest, FrameShapeFromBoxHeaderAndBack)
{
    frameshapedetaildefn s;
    s.frameshapedecode(QStringLiteral("F123,52,18,17.5,,ABED50405418"));
    EXPECT_EQ(s.inradiilist.readcount(), 128);
    EXPECT_EQ(s.inradiilist.dbl, 1800);
    EXPECT_FALSE(s.inradiistr.isEmpty());
    s.inradiilist.findabed();
    // The sides come from the 50 and 40 of the last field, not from the eye size of 52; the shape
    // may miss them by 5 hundredths.
    EXPECT_NEAR(s.inradiilist.a, 5000, 5);
    EXPECT_NEAR(s.inradiilist.b, 4000, 5);

    // Written with its radii; read back, the radii win over the header.
    const QString once = s.frameshapeencode();
    EXPECT_TRUE(once.startsWith(QLatin1String("F123,52,18,17.5,")));
    EXPECT_TRUE(once.endsWith(QLatin1String(",ABED50405418")));
    frameshapedetaildefn again;
    again.frameshapedecode(once);
    EXPECT_EQ(again.inradiilist.readcount(), 128);
    // The first decode gave 18; read from a line with radii, dbl follows the 17.5.
    EXPECT_EQ(again.inradiilist.dbl, 1750);
    EXPECT_EQ(again.frameshapeencode(), once);
    EXPECT_EQ(again.makeuniquekey(), QStringLiteral("F1235218"));

    // A radii text of blanks gives no shape: the header stands in for it.
    frameshapedetaildefn garbage;
    garbage.frameshapedecode(QStringLiteral("F123,52,18,17.5, ,ABED50405418"));
    EXPECT_EQ(garbage.inradiilist.readcount(), 128);

    // Simple mode leaves the shape alone.
    frameshapedetaildefn simple;
    simple.frameshapedecode(once);
    simple.simpledecode = true;
    simple.frameshapedecode(QStringLiteral("F9,50,20,20,") + again.inradiistr);
    EXPECT_EQ(simple.incode, QStringLiteral("F9"));
    EXPECT_EQ(simple.inradiistr, QString());
    EXPECT_EQ(simple.inradiilist.readcount(), 128);
    EXPECT_EQ(simple.inradiilist.dbl, 1750);
}

TEST_F(CatalogueTest, FrameShapeLinesWithoutShapeOrFile)
{
    frameshapedetaildefn s;
    s.frameshapedecode(QStringLiteral(" F1 ,52"));
    EXPECT_EQ(s.incode, QStringLiteral(" F1 "));
    EXPECT_EQ(s.inradiilist.readcount(), 0);
    const QString once = s.frameshapeencode();
    // Encoding trims the blanks that decoding kept, and missing fields are written empty: five
    // fields, four commas.
    EXPECT_EQ(once, QStringLiteral("F1,52,,,"));
    s.clear();
    EXPECT_EQ(s.incode, QString());
    EXPECT_EQ(frameshapedetaildefn::maketitlestring(QLatin1Char(';')),
              QStringLiteral("Code;Eye;DBL;ActDBL;Radii"));

    s.inoma = QStringLiteral("F123");
    EXPECT_EQ(s.makefulloma(QStringLiteral("C:\\Traces"), QStringLiteral(".oma")),
              QStringLiteral("C:\\Traces\\F123.oma"));
    EXPECT_EQ(s.makefulloma(QStringLiteral("/srv/traces/"), QStringLiteral(".oma")),
              QStringLiteral("/srv/traces/F123.oma"));
    s.inoma = QStringLiteral("D:\\Shapes\\F123.oma");
    // A name with a folder of its own is returned unchanged.
    EXPECT_EQ(s.makefulloma(QStringLiteral("C:\\Traces"), QStringLiteral(".oma")), s.inoma);
}
