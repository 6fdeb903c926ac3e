/*
 * Tests the frame catalogue entry, which is read from a line of 38 positional fields and written
 * back to one. Decoding also derives values, such as a readable frame type, a brand and default
 * flags, and encoding has to turn these back into their stored form without altering the object.
 * Many cases therefore encode, decode and encode again and expect the same text. The remaining
 * tests cover descriptions, status texts, product codes with quotes, and the catalogue membership
 * string.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/qvlshared.h"

using cataloguetest::CatalogueTest;

namespace
{
// A frame line from its fields by position; missing positions are empty.
QString frameline(std::initializer_list<std::pair<int, const char *>> set)
{
    // Positions run from 0 to 37, and a larger one would be out of range. The fields are joined
    // without quoting, so a text with a comma in it would shift everything after it. Texts are
    // taken as UTF-8 because one frame type below contains a long s.
    QStringList f(38);
    for (const auto &[pos, text] : set)
        f[pos] = QString::fromUtf8(text);
    return f.join(QLatin1Char(','));
}
} // namespace

TEST_F(CatalogueTest, FrameLinesDecodeFieldByField)
{
    // Fills nearly every position. The type is "mt" in small letters and the brand at position 15
    // is blank, so the readable type and the brand have to be derived.
    const QString full = QStringLiteral(
        "F1,Nova Classic,52,18,C1,Black,mt,OVAL,38,1,0,FAM,140,SUP,O,,GRP,6,\"OPC,9\",CASE,COM,Acetate,"
        "89.00,MKT,F,1,1,0,PMS1,Adult,Cl,Cn,8,5,LP1,1,#C1;C2:T,SPC77");
    framedetaildefn f;
    f.framedecode(full);
    const QStringList texts{f.incode,      f.indescrip,        f.ineye,
                            f.indbl,       f.incolourcode,     f.incolourdescrip,
                            f.inframetype, f.inorigframetype,  f.inbrand,
                            f.instdshape,  f.indepth,          f.infamily,
                            f.inside,      f.insupplier,       f.instatus,
                            f.insetbrand,  f.ingroup,          f.inOPC,
                            f.infcase,     f.incommercialtype, f.inmaterial,
                            f.inretail,    f.inmarketing,      f.ingender,
                            f.inPMSCode,   f.intarget,         f.incloth,
                            f.inclean,     f.inpanto,          f.inwrap,
                            f.inlenspl,    f.incatalogues,     f.insupplierproductcode};
    // Same order as the list above. The type appears twice, as the readable "Metal" and as the
    // original "mt", and the brand "Nova" comes from the first word of the description.
    const QStringList expected{"F1",   "Nova Classic", "52",   "18",  "C1",      "Black", "Metal", "mt",
                               "Nova", "OVAL",         "38",   "FAM", "140",     "SUP",   "O",     "",
                               "GRP",  "OPC,9",        "CASE", "COM", "Acetate", "89.00", "MKT",   "F",
                               "PMS1", "Adult",        "Cl",   "Cn",  "8",       "5",     "LP1",   "#C1;C2:T",
                               "SPC77"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(f.inpackqty, 6);
    EXPECT_TRUE(f.insupplied);
    EXPECT_FALSE(f.inremoteedged);
    EXPECT_TRUE(f.insunglasses);
    EXPECT_TRUE(f.intobetraced);
    EXPECT_FALSE(f.inglazeable);
    EXPECT_TRUE(f.insupplyglazed);
    EXPECT_EQ(f.statusmess(), QStringLiteral("Out of Stock"));
    // Written back with the type as its code and the product code in its own quotes.
    EXPECT_EQ(f.frameencode(), QString(full).replace(QLatin1String(",mt,"), QLatin1String(",MT,")));
}

TEST_F(CatalogueTest, FrameTypesFlagsAndNormalisedLines)
{
    struct row {
        const char *type, *field10;
        const char *name;
        bool remoteedged;
        const char *typewritten;
    };
    // A blank field 10 leaves the remote edging flag to the type: off for RL, on for the other
    // types listed. An explicit 0 or 1 overrides that. Old numeric types are written as letters,
    // so 5 becomes PC and 8 becomes AT, and an unknown name is kept in capitals.
    const row rows[] = {
        {"", "", "Plastic", true, "PL"},
        {"rl", "", "Rimless", false, "RL"},
        {"MT", "", "Metal", true, "MT"},
        {"MT", "0", "Metal", false, "MT"},
        {"RL", "1", "Rimless", true, "RL"},
        {"nd", "", "Thick Supra", true, "ND"},
        {"mS", "", "Metal Safety", true, "MS"},
        // Letter case as the library folds it: a long s stands for an s.
        {"p\u017f", "", "Plastic Safety", true, "PS"},
        {"5", "", "Plastic Cold", true, "PC"},
        {"8", "", "Thick Rimless", true, "AT"},
        {"wood", "", "WOOD", true, "WOOD"},
        // An extra type whose names are not loaded keeps its number rather than losing it.
        {"101", "", "101", true, "101"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.type);
        framedetaildefn f;
        f.framedecode(frameline({{0, "F1"}, {6, r.type}, {10, r.field10}}));
        EXPECT_EQ(f.inframetype, QString::fromLatin1(r.name));
        EXPECT_EQ(f.inremoteedged, r.remoteedged);
        const QString once = f.frameencode();
        EXPECT_EQ(f.inframetype, QString::fromLatin1(r.name)); // encoding leaves the item as it was
        EXPECT_EQ(once.split(QLatin1Char(',')).at(6), QString::fromLatin1(r.typewritten));
        // Writing what was just read must give the same line, or entries would drift with each
        // save.
        framedetaildefn again;
        again.framedecode(once);
        EXPECT_EQ(again.frameencode(), once);
    }

    framedetaildefn empty;
    // An empty line still gives a complete entry: plastic, supplied, glazeable and remote edged,
    // with the other flags off.
    empty.framedecode(QString());
    EXPECT_EQ(empty.inframetype, QStringLiteral("Plastic"));
    EXPECT_TRUE(empty.insupplied && empty.inglazeable && empty.inremoteedged);
    EXPECT_FALSE(empty.insunglasses || empty.insupplyglazed || empty.intobetraced);
    EXPECT_EQ(empty.inpackqty, 0);
    EXPECT_EQ(empty.inbrand, QStringLiteral("N/A"));
    // The missing code is written as a single blank, so the line does not start with a delimiter.
    EXPECT_EQ(empty.frameencode(), QStringLiteral(" ,,,,,,PL,,,1,1,,,,,,,0,,,,,,,,0,0,1,,,,,,,,0,,"));

    // Fields far longer than a usual line, one with the delimiter and quotes in it: written whole.
    framedetaildefn longer;
    longer.incode = QStringLiteral("F9");
    longer.indescrip = QString(700, QLatin1Char('d')) + QStringLiteral(", \"q\" end");
    longer.insupplierproductcode = QString(900, QLatin1Char('s'));
    const QString written = longer.frameencode();
    // The comma forces quotes around the description, and the quotes inside it are doubled.
    EXPECT_TRUE(written.startsWith(QStringLiteral("F9,\"") + QString(700, QLatin1Char('d')) +
                                   QStringLiteral(", \"\"q\"\" end\",")));
    EXPECT_TRUE(written.endsWith(QLatin1Char(',') + QString(900, QLatin1Char('s'))));
    framedetaildefn back;
    back.framedecode(written);
    EXPECT_EQ(back.indescrip, longer.indescrip);
    EXPECT_EQ(back.insupplierproductcode, longer.insupplierproductcode);
    EXPECT_EQ(back.frameencode(), written);
}

TEST_F(CatalogueTest, FrameDescriptionsBrandsAndStatuses)
{
    framedetaildefn f;
    f.framedecode(frameline({{0, "F1"}, {1, "Nova Classic"}, {2, "52"}, {3, "18"}, {4, "C1"}, {5, "Black"}}));
    EXPECT_EQ(f.inbrand, QStringLiteral("Nova"));
    // Joins code, eye size, bridge and colour code, so two sizes or colours of one frame differ.
    EXPECT_EQ(f.exactcode(), QStringLiteral("F1_52_18_C1"));
    EXPECT_EQ(f.makedetaildescrip(), QStringLiteral("52 18 [C1] Black"));
    EXPECT_EQ(f.makesubdescrip(), QStringLiteral("52x18 Black"));
    QString eye, colour, dbl;
    // The outputs come back as eye, colour, bridge, which is not their order in "52x18 Black";
    // swapping the last two arguments would still compile.
    framedetaildefn::readsubdescrip(f.makesubdescrip(), eye, colour, dbl);
    EXPECT_EQ(eye + QLatin1Char('|') + dbl + QLatin1Char('|') + colour, QStringLiteral("52|18|Black"));
    // The same object is decoded again, so the earlier brand must not survive. A description of
    // one word gives no brand, hence N/A.
    f.framedecode(frameline({{1, "Classic"}}));
    EXPECT_EQ(f.inbrand, QStringLiteral("N/A"));
    // A brand set at position 15 is trimmed and used in place of one from the description.
    f.framedecode(frameline({{1, "Classic"}, {15, " Set "}}));
    EXPECT_EQ(f.inbrand, QStringLiteral("Set"));

    // Live is stored as an empty code, and a text that is no known status is kept as its own code.
    EXPECT_EQ(framedetaildefn::statusmesstocode(QStringLiteral("Out of Stock")), QStringLiteral("O"));
    EXPECT_EQ(framedetaildefn::statusmesstocode(QStringLiteral("Live")), QString());
    EXPECT_EQ(framedetaildefn::statusmesstocode(QStringLiteral("Special")), QStringLiteral("Special"));
    // "Xyz" reads as Deleted, whereas "Q" comes back as it is.
    EXPECT_EQ(framedetaildefn::statuscodetomess(QStringLiteral("Xyz")), QStringLiteral("Deleted"));
    EXPECT_EQ(framedetaildefn::statuscodetomess(QStringLiteral("Q")), QStringLiteral("Q"));
    // A frame ordered as entered still counts as live; a deleted one does not.
    f.setstatusorderasentered();
    EXPECT_TRUE(f.status_live());
    f.setstatusdeleted();
    EXPECT_FALSE(f.status_live());
}

TEST_F(CatalogueTest, FrameProductCodeAndBasicDecode)
{
    framedetaildefn f;
    f.inOPC = QStringLiteral("12,34");
    const QString line = f.frameencode();
    // The product code holds the delimiter and must be quoted to stay one field.
    EXPECT_TRUE(line.contains(QLatin1String(",\"12,34\",")));
    framedetaildefn back;
    back.framedecode(line);
    EXPECT_EQ(back.inOPC, QStringLiteral("12,34"));
    // Codes with quotes of their own survive, a code in quotes of its own included (the reader takes one
    // pair off, so it must not lose a pair at every save); blanks and control characters around a code
    // are trimmed the same way on reading and writing.
    for (const QString &code : {QStringLiteral("5\" x"), QStringLiteral("\"Q1\""),
                                QStringLiteral("\"\" a \"\"\""), QStringLiteral("\"")}) {
        // The same two objects serve every code, so each pass also shows that nothing of the
        // previous code remains.
        f.inOPC = code;
        back.framedecode(f.frameencode());
        EXPECT_EQ(back.inOPC, code) << code.toStdString();
    }
    // The backspace and the trailing blank are trimmed and the pair of quotes is taken off,
    // leaving Q2.
    back.framedecode(frameline({{18, "\b\"Q2\" "}}));
    EXPECT_EQ(back.inOPC, QStringLiteral("Q2"));

    // The basic decode fills only some of the fields. The line has another supplier at position
    // 13, yet the value set here must survive.
    back.insupplier = QStringLiteral("kept");
    back.basicframedecode(frameline({{0, "B1"}, {5, "Red"}, {13, "other"}, {36, "#C9"}}));
    EXPECT_EQ(back.incode, QStringLiteral("B1"));
    EXPECT_EQ(back.incolourdescrip, QStringLiteral("Red"));
    EXPECT_EQ(back.incatalogues, QStringLiteral("#C9"));
    EXPECT_EQ(back.insupplier, QStringLiteral("kept"));
}

TEST_F(CatalogueTest, FrameCatalogueMembership)
{
    framedetaildefn f;
    EXPECT_TRUE(f.catalogueset(QStringLiteral("C1"))); // no entries: every catalogue
    EXPECT_TRUE(f.useinQuarendel());
    // Groups are joined by colons: # starts the catalogues the frame is in, ! those it is left out
    // of, and T marks it as local only. Codes within a group are separated by semicolons. Once
    // catalogues are named, an unlisted one such as C4 no longer matches.
    f.incatalogues = QStringLiteral("#C1;C2:!C3:T");
    EXPECT_TRUE(f.catalogueset(QStringLiteral("C2")));
    EXPECT_FALSE(f.catalogueset(QStringLiteral("C3")));
    EXPECT_FALSE(f.catalogueset(QStringLiteral("C4")));
    // Entries are ":"-joined, so a local-only frame with catalogues is not for the laboratory.
    EXPECT_FALSE(f.useinQuarendel());
    QStringList in, out;
    bool local = false;
    f.getcatalogues(in, out, local);
    EXPECT_EQ(in, QStringList({"C1", "C2"}));
    EXPECT_EQ(out, QStringList({"C3"}));
    EXPECT_TRUE(local);
    // Replaces the whole string, so the earlier exclusion and the local mark are gone.
    f.setcatalogues({"C5"}, {}, false);
    EXPECT_EQ(f.incatalogues, QStringLiteral("#C5"));
    EXPECT_TRUE(f.useinQuarendel());
    f.setcatalogues({"C5"}, {"C6"}, true);
    EXPECT_EQ(f.incatalogues, QStringLiteral("#C5:!C6:T"));
    // Added before C5 is removed, which leaves C7 as the one catalogue the frame is in.
    f.addcatalogue(QStringLiteral("C7"));
    f.removecatalogue(QStringLiteral("C5"));
    EXPECT_EQ(f.getcatalogue(), QStringLiteral("C7"));
    // Clearing drops both lists but keeps the local mark, so the frame stays out of
    // useinQuarendel.
    f.clearcatalogue();
    EXPECT_EQ(f.incatalogues, QStringLiteral("T"));
    EXPECT_FALSE(f.useinQuarendel());
}
