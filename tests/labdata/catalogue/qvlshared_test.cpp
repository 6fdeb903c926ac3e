/*
 * Checks the small lookup functions that translate order codes to names and back, the height
 * calculations for a frame, and the session log. Most of these are plain functions of their
 * arguments. The extra frame types, the shared engine pointer and the log writer are global state,
 * so the tests that set them put them back to null before they end.
 */
#include "labdata/catalogue/qvlshared.h"

#include <gtest/gtest.h>

TEST(OrderCodes, HeightDirectionNamesAndCodes)
{
    // Names and codes are not mirror images: 9 has no name here although "Above SEG" maps to 9,
    // and "On HCL" is the name of 0 yet maps to -1.
    EXPECT_EQ(htdirtostr(9), QString());
    EXPECT_EQ(htdirtostr(3), QStringLiteral("Above RIM"));
    EXPECT_EQ(htdirtostr(0), QStringLiteral("On HCL"));
    EXPECT_EQ(htdirtocode(QStringLiteral("Above SEG")), 9);
    EXPECT_EQ(htdirtocode(QStringLiteral("Below TOP")), 4);
    EXPECT_EQ(htdirtocode(QStringLiteral("On HCL")), -1);
    EXPECT_EQ(htdirtocode(QStringLiteral("above hcl")), -1);
}

TEST(OrderCodes, RimHeightAndCentreLineOffset)
{
    struct row {
        int dir, h, b, rim, hcl;
    };
    // With a box height of 3000 the centre line lies at 1500. Direction 4 measures 700 down from
    // the top, giving 2300 from the bottom and 800 above centre. Direction 2 goes 300 below
    // centre, giving 1200 and -300. A height of 3001 still gives 1500, since half is a whole
    // number.
    const row rows[] = {
        {3, 0, 3000, 1500, -1500}, {3, 700, 3000, 700, -800}, {4, 700, 3000, 2300, 800},
        {0, 300, 3000, 1500, 300}, {0, 300, 3001, 1500, 300}, {2, 300, 3000, 1200, -300},
        {1, 300, 3000, 1800, 300}, {9, 300, 3000, 300, 300},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.dir << " " << r.h << " " << r.b);
        EXPECT_EQ(calcrimheight(r.dir, r.h, r.b), r.rim);
        EXPECT_EQ(calchcloffset(r.dir, r.h, r.b), r.hcl);
    }
}

TEST(OrderCodes, FrameTypesWithAndWithoutExtraLists)
{
    EXPECT_EQ(frametypetocode(QStringLiteral("thick supra")), 4);
    EXPECT_EQ(frametypetocode(QStringLiteral("Nylor")), -1);
    EXPECT_EQ(frametypeshortcode(8), QStringLiteral("AT"));
    EXPECT_EQ(frametypeshortcode(42), QStringLiteral("42"));
    EXPECT_EQ(frametypetostr(4), QStringLiteral("Thick Supra"));
    EXPECT_EQ(frametypeshortcode(100), QStringLiteral("100"));
    EXPECT_EQ(frametypetostr(100), QString());

    const QStringList names{QStringLiteral("Nylor"), QStringLiteral("Wood")};
    const QStringList codes{QStringLiteral("NY"), QStringLiteral("WD")};
    // From 100 upwards a code indexes these lists, so 101 is the second entry. A code past the end
    // gives an empty string, while without lists the short code of 100 was its own number.
    extraframetypenames = &names;
    extraframetypecodes = &codes;
    EXPECT_EQ(frametypetostr(101), QStringLiteral("Wood"));
    EXPECT_EQ(frametypetostr(102), QString());
    EXPECT_EQ(frametypeshortcode(100), QStringLiteral("NY"));
    EXPECT_EQ(frametypeshortcode(102), QString());
    EXPECT_EQ(frametypetocode(QStringLiteral("wood")), 101);
    // The globals point at local lists and would dangle once the test returns.
    extraframetypenames = nullptr;
    extraframetypecodes = nullptr;
}

TEST(OrderCodes, LibraryFrameCodes)
{
    struct row {
        const char *text;
        bool ok;
        int code;
    };
    // Spaces around the text and letter case are ignored. What follows OWN must be a known short
    // code, so the full name METAL fails with or without the prefix.
    const row rows[] = {{" ownmt ", true, 1},   {"OWN METAL", false, -1}, {"METAL", false, -1},
                        {"OWNTSUPRA", true, 4}, {"ownat", true, 8},       {"OWNXX", false, -1}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        // Starts at a value that is not expected in any row, which shows that a failed lookup
        // writes -1 rather than leaving the variable alone.
        int code = 99;
        EXPECT_EQ(frametypefromlibcode(QString::fromLatin1(r.text), code), r.ok);
        EXPECT_EQ(code, r.code);
    }
}

TEST(OrderCodes, BevelCodesAndLensForms)
{
    EXPECT_EQ(bzcodetobevelcode(QStringLiteral("3")), QStringLiteral("5"));
    EXPECT_EQ(bzcodetobevelcode(QStringLiteral("x")), QStringLiteral("7"));
    EXPECT_EQ(bzcodetobevelcode(QStringLiteral("9")), QStringLiteral("0"));
    EXPECT_EQ(bzcodetobevelcode(QString()), QString());
    EXPECT_EQ(lensformstr(0), QStringLiteral("N/K"));
    EXPECT_EQ(lensformstr(4), QStringLiteral("Varifocal"));
}

TEST(OrderCodes, SessionLogGoesToTheProgramWideEngineOnly)
{
    QStringList written;
    setsessionlogwriter([&](tQVLDatadefn *, const QString &text) { written << text; });
    // No shared engine is set yet, so this line must not reach the writer.
    sessionlog(QStringLiteral("nobody"));
    EXPECT_TRUE(written.isEmpty());
    int dummy = 0;
    // Any non-null address will do, because the writer above ignores its first argument.
    shareddatadefn = reinterpret_cast<tQVLDatadefn *>(&dummy);
    EXPECT_EQ(getdatadefn(), globaldatadefn());
    sessionlog(QStringLiteral("line"));
    shareddatadefn = nullptr;
    // The writer captures a local list by reference, so it has to be removed before the test
    // returns.
    setsessionlogwriter(nullptr);
    EXPECT_EQ(written, QStringList{QStringLiteral("line")});
}
