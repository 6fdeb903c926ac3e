/*
 * Tests how additional frame definitions are looked up: from a code or description to a frame type
 * number, and from a description back to its code. The test fills the parallel code and
 * description lists first and then calls the lookups, since the first lookup builds the combined
 * lists that the later ones read.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/addframedefn.h"

using cataloguetest::CatalogueTest;

TEST_F(CatalogueTest, AddFrameTypeLookups)
{
    // Code and description pair up by position within a frame kind. X9 and "Shared" appear under
    // both metal and supra to show which kind wins.
    tAddframedefn a;
    a.AddPlasticFramecodes = {QStringLiteral("P1"), QStringLiteral("P2")};
    a.AddPlasticFrameDescrips = {QStringLiteral("Plastic one")}; // one short: no plastic description pairs
    a.AddMetalFrameCodes = {QStringLiteral("M1"), QStringLiteral("X9")};
    a.AddMetalFrameDescrips = {QStringLiteral("Metal one"), QStringLiteral("Shared")};
    a.AddRimlessFrameCodes = {QStringLiteral("R1")};
    a.AddRimlessFrameDescrips = {QStringLiteral("Rimless one")};
    a.AddSupraFrameCodes = {QStringLiteral("X9"), QStringLiteral("S1")};
    a.AddSupraFrameDescrips = {QStringLiteral("Shared"), QStringLiteral("Supra one")};
    a.AddThickSupraFramecodes = {QStringLiteral("TS")};
    a.AddThickSupraFrameDescrips = {QStringLiteral("Thick supra")};
    a.AddThickRimlessFrameCodes = {QStringLiteral("TR")};
    a.AddThickRimlessFrameDescrips = {QStringLiteral("Thick rimless")};

    struct row {
        const char *code;
        int type;
    };
    // Codes and descriptions share one lookup that ignores case. Only whole entries match, so "P"
    // finds nothing, and an unknown or empty text gives -1.
    const row rows[] = {
        {"P1", 0},     {"p2", 0},          {"M1", 1},
        {"X9", 1}, // metal is listed before supra
        {"R1", 3},     {"S1", 2},          {"TS", 4},
        {"TR", 8},     {"Plastic one", 0}, {"METAL ONE", 1},
        {"Shared", 1}, {"Supra one", 2},   {"Thick rimless", 8},
        {"XX", -1},    {"", -1},           {"P", -1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(a.findaddframetypecode(QString::fromLatin1(r.code)), r.type);
    }

    // The type lookup above finds "Plastic one", but with two codes and one description the
    // plastic lists form no pairs, so there is no code to return.
    EXPECT_EQ(a.findaddframecodefromdescrip(QStringLiteral("Plastic one")), QString());
    EXPECT_EQ(a.findaddframecodefromdescrip(QStringLiteral("metal one")), QStringLiteral("M1"));
    EXPECT_EQ(a.findaddframecodefromdescrip(QStringLiteral("Shared")), QStringLiteral("X9"));
    EXPECT_EQ(a.findaddframecodefromdescrip(QStringLiteral("Thick supra")), QStringLiteral("TS"));
    EXPECT_EQ(a.findaddframecodefromdescrip(QStringLiteral("Nothing")), QString());
    EXPECT_TRUE(a.Addframedescripslist.contains(QStringLiteral("R1=Rimless one")));
    EXPECT_FALSE(a.Addframedescripslist.contains(QStringLiteral("P1=Plastic one")));
    // Codes first (plastic, metal, rimless, supra, thick supra, thick rimless), then descriptions.
    EXPECT_EQ(a.AddFrameLookuplist.mid(0, 6),
              QStringList({QStringLiteral("P1=0"), QStringLiteral("P2=0"), QStringLiteral("M1=1"),
                           QStringLiteral("X9=1"), QStringLiteral("R1=3"), QStringLiteral("X9=2")}));
    // Nine codes and eight descriptions. Duplicates are kept, so X9 and "Shared" count twice, and
    // the unpaired "Plastic one" counts too.
    EXPECT_EQ(a.AddFrameLookuplist.size(), 9 + 8);

    // The lists are built once: later entries are not seen.
    a.AddPlasticFramecodes.append(QStringLiteral("P3"));
    // Even an explicit load leaves lists that are already built as they are, so P3 stays unknown.
    a.loadaddframedata();
    EXPECT_EQ(a.findaddframetypecode(QStringLiteral("P3")), -1);
}
