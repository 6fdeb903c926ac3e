/*
 * Checks the look-ups of tdataobj that fill an item or a list for a given code. Most tests write a
 * product file and call the look-up at once, because it loads its list when first needed; the
 * exclusions must be loaded beforehand. Codes are compared without regard to case, and where
 * several rows share a code each look-up has its own rule for choosing. What a miss leaves in the
 * caller's item also differs: some look-ups leave it untouched, some clear it and the price
 * look-up leaves the last line it read. The tests fill items with marker text beforehand to tell
 * these apart.
 */
#include "productfixture.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/pricedetail.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/catalogue/restrictdetail.h"
#include "labdata/catalogue/treatdetail.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Product files written with the item encoders into a temporary main files folder.
class ProductLookups : public ProductStoreTest
{
protected:
    static QString lensline(const QString &code, const QString &descrip)
    {
        lens_detaildefn lens;
        lens.incode = code;
        lens.indescrip = descrip;
        lens.inrefindex = QStringLiteral("1500");
        return lens.lensencode();
    }
    static QString treatline(const QString &code, const QString &descrip)
    {
        treatdetaildefn treat;
        treat.incode = code;
        treat.indescrip = descrip;
        treat.intype = QStringLiteral("1");
        return treat.treatencode();
    }
    // The largest addition doubles as a label: each row gets its own value, so the tests can tell
    // from it which row was chosen.
    static QString restrictline(const QString &code, const QString &form, const QString &mat,
                                const QString &lenscode, const QString &maxadd)
    {
        restrictdefn r;
        r.d.incode = code;
        r.d.inlensform = form;
        r.d.inlensmat = mat;
        r.d.inlenscode = lenscode;
        // Goes through the setter, which takes text and stores hundredths: "300" is held as 30000.
        r.d.setmaxadd(maxadd);
        return r.restrictencode();
    }
    // Without an OPC the field stays empty. The OPC test needs such a row to show that an empty
    // search text does not match it.
    static QString frameline(const QString &code, const QString &eye, const QString &dbl,
                             const QString &colcode, const QString &descrip, const QString &opc = {})
    {
        framedetaildefn frame;
        frame.incode = code;
        frame.ineye = eye;
        frame.indbl = dbl;
        frame.incolourcode = colcode;
        frame.indescrip = descrip;
        frame.inOPC = opc;
        return frame.frameencode();
    }
    // The actual bridge differs from row to row and serves as the mark by which the shape test
    // knows the row it was given.
    static QString shapeline(const QString &code, const QString &eye, const QString &dbl,
                             const QString &actdbl)
    {
        frameshapedetaildefn shape;
        shape.incode = code;
        shape.ineye = eye;
        shape.indbl = dbl;
        shape.inactdbl = actdbl;
        return shape.frameshapeencode();
    }
};

TEST_F(ProductLookups, LensesByCodeFirstRowCaseIgnoredAndCurrentLensesFirst)
{
    // SV15 stands in rows 1 and 3 with different descriptions, so the description tells which of
    // the two was read.
    put(QStringLiteral("Lenses.1"), {lens_detaildefn::maketitlestring(QLatin1Char(',')),
                                     lensline(QStringLiteral("SV15"), QStringLiteral("First")),
                                     lensline(QStringLiteral("PR16"), QStringLiteral("Progressive")),
                                     lensline(QStringLiteral("SV15"), QStringLiteral("Second"))});
    struct tcase {
        const char *code;
        bool found;
        const char *descrip; // expected description; the item's own when not found
    };
    // "SV1" is the beginning of SV15 and must still miss: the whole code has to match. Both misses
    // leave the item's own description standing.
    for (const tcase c : std::vector<tcase>{{"SV15", true, "First"},
                                            {"sv15", true, "First"},
                                            {"PR16", true, "Progressive"},
                                            {"XX99", false, "untouched"},
                                            {"SV1", false, "untouched"}}) {
        SCOPED_TRACE(c.code);
        lens_detaildefn item;
        item.indescrip = QStringLiteral("untouched");
        EXPECT_EQ(store.Readlensdata(QString::fromLatin1(c.code), item), c.found);
        EXPECT_EQ(item.indescrip, QString::fromLatin1(c.descrip));
    }
    // The look-up loaded the list itself, as the file name it has set shows; the test never called
    // the loader.
    EXPECT_FALSE(store.CurrentLensDatafilename.isEmpty());

    // The current right lens is returned as it stands, even with a code the list does not hold.
    store.RLensData.incode = QStringLiteral("CURRENT");
    store.RLensData.indescrip = QStringLiteral("Right lens of the order");
    lens_detaildefn item;
    ASSERT_TRUE(store.Readlensdata(QStringLiteral("CURRENT"), item));
    EXPECT_EQ(item.indescrip, QStringLiteral("Right lens of the order"));
    // An empty code matches a current lens whose code is empty (the left one here).
    item.clear();
    // The right lens now has a code, but the left one was never filled. True here therefore does
    // not mean that a row of the list was found.
    EXPECT_TRUE(store.Readlensdata(QString(), item));
    EXPECT_TRUE(item.incode.isEmpty());
}

TEST_F(ProductLookups, TreatmentsByCodeAndTheNotWantedCodeClears)
{
    put(QStringLiteral("Treat.1"), {treatdetaildefn::maketitlestring(QLatin1Char(',')),
                                    treatline(QStringLiteral("AR"), QStringLiteral("Anti-glare")),
                                    treatline(QStringLiteral("HC"), QStringLiteral("Hard coat"))});
    struct tcase {
        const char *code;
        bool found;
        const char *descrip;
    };
    // A false result has two meanings for the item: an unknown code such as UV leaves it as it
    // was, while "NONE" or an empty code clears it.
    for (const tcase c : std::vector<tcase>{{"hc", true, "Hard coat"},
                                            {"AR", true, "Anti-glare"},
                                            {"UV", false, "untouched"},
                                            {"NONE", false, ""},
                                            {"", false, ""}}) {
        SCOPED_TRACE(c.code);
        treatdetaildefn item;
        item.indescrip = QStringLiteral("untouched");
        EXPECT_EQ(store.Readtreatdata(QString::fromLatin1(c.code), item), c.found);
        EXPECT_EQ(item.indescrip, QString::fromLatin1(c.descrip));
    }
}

TEST_F(ProductLookups, NotWantedTreatmentLoadsNothing)
{
    treatdetaildefn item;
    // The not-wanted code is recognised in small letters too, and before the list is needed.
    EXPECT_FALSE(store.Readtreatdata(QStringLiteral("none"), item));
    // An empty file name shows that no load was tried, so the common case of no treatment costs no
    // file access.
    EXPECT_TRUE(store.CurrentTreatDatafilename.isEmpty());
}

TEST_F(ProductLookups, TechnicalFileOfOnlyAHeaderFindsNothing)
{
    // With a header and no items there is nothing to index, and the look-up has to end in a plain
    // miss.
    put(QStringLiteral("Technical.1"), {lens_techdefn::maketitlestring(QLatin1Char(','))});
    lens_techdefn item;
    EXPECT_FALSE(store.ReadTechnicaldata(QStringLiteral("SV15"), item));
}

TEST_F(ProductLookups, RestrictionsByMaterialFormAndLensCode)
{
    // This header has 14 columns, the last being the lens code. The loader judges by the number of
    // columns whether restrictions go by lens code as well.
    const QString header = QStringLiteral("Model,Min Power,Max Power,Max Cyl,Min Mono,Max Mono,Base,Flexible,"
                                          "Min Height,Max Height,Max Add,Lens Form,Lens Material,Lens Code");
    // An empty form or material in a row fits whatever is asked for. For PC and 4 both the first
    // and the second row fit, which is what separates the first-row rule from the last-row rule
    // below.
    const QStringList rows{restrictline("M1", "4", "PC", "", "100"), restrictline("M1", "4", "", "", "200"),
                           restrictline("M1", "2", "GL", "LC9", "300"),
                           restrictline("M1", "", "CR", "", "400")};
    struct tcase {
        bool bylenscode;
        const char *mat, *form, *lenscode;
        int maxadd;
    };
    // In the "CR+X" case the material becomes CR. The first three rows fail on form 1, and the
    // fourth has an empty form, so its 400 is the answer.
    for (const tcase c : std::vector<tcase>{
             {true, "PC", "4", "LC9", 300}, // the lens code wins whatever its material and form
             {true, "PC", "4", "",
              200}, // no lens code: the last fitting row, not the first with an empty lens code
             {false, "PC", "4", "LC9", 100}, // without lens codes the first fitting row
             {false, "CR+X", "1", "", 400},  // material cut before "+"
             {false, "ZZ", "9", "", 100},    // nothing fits: the first row
             {false, "", "", "", 100}}) {    // no material and form: the first row
        SCOPED_TRACE(std::string(c.mat) + "/" + c.form + "/" + c.lenscode);
        QStringList lines{c.bylenscode ? header : restrictdefn::maketitlestring(QLatin1Char(','))};
        lines << rows;
        // Empties the folder so that nothing a loader may have written beside the data in the
        // previous case is read with the new header.
        QDir(store.filesfolder).removeRecursively();
        QDir().mkpath(store.filesfolder);
        put(QStringLiteral("Restrict.1"), lines);
        // The layout flag and the list stay in the object once loaded, so each case needs its own.
        tdataobj data;
        data.filesfolder = store.filesfolder;
        restrictdatadefn record;
        ASSERT_TRUE(data.ReadRestrictdata(QStringLiteral("m1"), QString::fromLatin1(c.mat),
                                          QString::fromLatin1(c.form), QString::fromLatin1(c.lenscode),
                                          record));
        EXPECT_EQ(data.Restrictbylenscode, c.bylenscode);
        EXPECT_EQ(record.inmaxadd, c.maxadd * 100); // held in hundredths

        restrictdatadefn missing;
        missing.incode = QStringLiteral("stale");
        // Falling back to the first row works within one model only. An unknown model is a miss,
        // and the old content of the record is cleared.
        EXPECT_FALSE(data.ReadRestrictdata(QStringLiteral("M2"), QStringLiteral("PC"), QStringLiteral("4"),
                                           QString(), missing));
        EXPECT_TRUE(missing.incode.isEmpty());
    }
}

TEST_F(ProductLookups, RangesGiveEveryRowOfTheCode)
{
    put(QStringLiteral("Ranges.1"), {QStringLiteral("Code,Dia,Type"), QStringLiteral("R1,65,A"),
                                     QStringLiteral("R2,70,A"), QStringLiteral("R1,70,B")});
    // The old entry shows that the result is replaced and not added to.
    QStringList result{QStringLiteral("old")};
    ASSERT_TRUE(store.ReadRangedata(QStringLiteral("r1"), result));
    // The rows come back as undecoded lines in file order, so the caller has to decode them.
    EXPECT_EQ(result, QStringList({"R1,65,A", "R1,70,B"}));
    EXPECT_FALSE(store.ReadRangedata(QStringLiteral("R3"), result));
    EXPECT_TRUE(result.isEmpty());
}

TEST_F(ProductLookups, ShapesByEyeAndBridge)
{
    put(QStringLiteral("Frameshapes.1"),
        {frameshapedetaildefn::maketitlestring(QLatin1Char(',')), shapeline("F1", "50", "18", "18.5"),
         shapeline("F1", "52", "18", "18.7"), shapeline("F1", "52", "20", "20.1")});
    struct tcase {
        const char *eye, *dbl;
        bool found;
        const char *actdbl;
    };
    // An eye size of "0" or nothing switches the size check off, bridge included: "0" with "20"
    // gives the first F1 row, 18.5, and not the row with bridge 20. With a real eye size both must
    // match, and 54 finds no row.
    for (const tcase c : std::vector<tcase>{{"0", "20", true, "18.5"},
                                            {"", "", true, "18.5"},
                                            {"52", "20", true, "20.1"},
                                            {"52", "18", true, "18.7"},
                                            {"54", "18", false, "-"}}) {
        SCOPED_TRACE(std::string(c.eye) + "/" + c.dbl);
        frameshapedetaildefn shape;
        shape.simpledecode = true;
        // The mark "-" shows that a miss does not write to the caller's shape.
        shape.inactdbl = QStringLiteral("-");
        EXPECT_EQ(store.ReadShapedata(QStringLiteral("f1"), QString::fromLatin1(c.eye),
                                      QString::fromLatin1(c.dbl), shape),
                  c.found);
        EXPECT_EQ(shape.inactdbl, QString::fromLatin1(c.actdbl));
    }
}

TEST_F(ProductLookups, FramesByCodeExactlyAndByOPC)
{
    // The rows differ in eye size or colour, and the second has its colour code in small letters.
    // The third has no OPC.
    put(QStringLiteral("Frames.1"),
        {QStringLiteral("Code,Description,Eye,DBL"), frameline("FR1", "50", "18", "BLK", "Black 50", "OPC50"),
         frameline("FR1", "52", "18", "blk", "Black 52", "OPC52"),
         frameline("FR1", "52", "18", "RED", "Red 52")});
    framedetaildefn frame;
    // The search by code alone gives the first of the three rows.
    ASSERT_TRUE(store.Readframedata(QStringLiteral("fr1"), frame));
    EXPECT_EQ(frame.indescrip, QStringLiteral("Black 50"));
    EXPECT_FALSE(store.Readframedata(QStringLiteral("FR2"), frame));
    // The miss has left the frame found before in place, so a caller has to go by the result and
    // not by the content.
    EXPECT_EQ(frame.indescrip, QStringLiteral("Black 50"));

    // The first row fails on the eye size, and the second matches since "blk" equals "BLK" when
    // case is ignored.
    ASSERT_TRUE(store.ReadFramedataExact(QStringLiteral("FR1"), QStringLiteral("52"), QStringLiteral("18"),
                                         QStringLiteral("BLK"), frame));
    EXPECT_EQ(frame.indescrip, QStringLiteral("Black 52"));
    ASSERT_TRUE(store.ReadFramedataExact(QStringLiteral("FR1"), QStringLiteral("52"), QStringLiteral("18"),
                                         QStringLiteral("red"), frame));
    EXPECT_EQ(frame.indescrip, QStringLiteral("Red 52"));
    // Size and colour exist but not with bridge 20. There is no falling back to the nearest row,
    // unlike in the restrictions.
    EXPECT_FALSE(store.ReadFramedataExact(QStringLiteral("FR1"), QStringLiteral("52"), QStringLiteral("20"),
                                          QStringLiteral("BLK"), frame));

    ASSERT_TRUE(store.ReadframedataviaOPC(QStringLiteral("opc52"), frame));
    EXPECT_EQ(frame.indescrip, QStringLiteral("Black 52"));
    EXPECT_FALSE(store.ReadframedataviaOPC(QStringLiteral("OPC99"), frame));
    // The red frame has an empty OPC and would match an empty search text, so the look-up has to
    // refuse that text.
    EXPECT_FALSE(store.ReadframedataviaOPC(QString(), frame));
}

TEST_F(ProductLookups, PricesByProductIdBehindItsFirstCharacter)
{
    const auto priceline = [](const QString &id, const QString &price) {
        pricedetaildefn p;
        p.incustomerid = QStringLiteral("C1");
        p.inproductid = id;
        p.inprices = price;
        return p.priceencode();
    };
    put(QStringLiteral("Prices.1"),
        {priceline("Product", "0"), priceline("LABC", "1250"), priceline("TXYZ", "300")});
    pricedetaildefn price;
    // The stored id is compared without its first character, so "abc" finds LABC.
    ASSERT_TRUE(store.ReadSimplePriceData(QStringLiteral("abc"), price));
    EXPECT_EQ(price.inprices, QStringLiteral("1250"));
    // The full id misses for the same reason: "LABC" is compared with "ABC" and "XYZ".
    EXPECT_FALSE(store.ReadSimplePriceData(QStringLiteral("LABC"), price));
    // The caller's item is used for decoding while searching, so after a miss it holds the price
    // of some other product. The result must be checked before the price is used.
    EXPECT_EQ(price.inproductid, QStringLiteral("TXYZ")); // the last line examined
}

TEST_F(ProductLookups, PretintFirstFittingLineWithTheNotWantedCodeAsEmpty)
{
    // The first four columns are compared with the request, the fifth is the action and the last
    // four are the replacements.
    put(QStringLiteral("Pretint.1"),
        {QStringLiteral("Lens,Coat,Tint,UV,Action,NewLens,NewCoat,NewTint,NewUV"),
         QStringLiteral("L1,,,,A1,L1P,,,"), QStringLiteral("L1,HC,,,A2,L1Q,HCX,,"),
         QStringLiteral("L2,HC,G15,,A3,L2P,HCY,NONE,")});
    struct tcase {
        const char *lens, *coat, *tint;
        const char *action, *newlens, *newcoat;
    };
    // An empty column in the file fits any request. That is why "hc" gets A1 and not A2: the row
    // without a coating comes first. L2 without a tint misses because its row asks for G15.
    for (const tcase c : std::vector<tcase>{{"L1", "None", "", "A1", "L1P", "keep"},
                                            {"l1", "hc", "", "A1", "L1P", "keep"},
                                            {"L2", "HC", "g15", "A3", "L2P", "HCY"},
                                            {"L2", "HC", "", "", "keep", "keep"},
                                            {"L3", "", "", "", "keep", "keep"}}) {
        SCOPED_TRACE(std::string(c.lens) + "/" + c.coat + "/" + c.tint);
        rxproductdefn alt;
        // The marks show that an empty replacement column leaves the field alone: A1 changes the
        // lens to L1P and the coating stays "keep".
        alt.lens = alt.coat = QStringLiteral("keep");
        // The fifth argument names the not-wanted code. The coating "None" equals it when case is
        // ignored and so counts as empty.
        EXPECT_EQ(store.ReadPretintdata(QString::fromLatin1(c.lens), QString::fromLatin1(c.coat),
                                        QString::fromLatin1(c.tint), QString(), QStringLiteral("NONE"), alt),
                  QString::fromLatin1(c.action));
        EXPECT_EQ(alt.actioncode, QString::fromLatin1(c.action));
        EXPECT_EQ(alt.lens, QString::fromLatin1(c.newlens));
        EXPECT_EQ(alt.coat, QString::fromLatin1(c.newcoat));
    }
}

TEST_F(ProductLookups, SunglassFrameGivesItsAllowedLenses)
{
    // A frame's value names further lines of the same file, parted by ":", so the answer takes two
    // steps: FR1 leads to L1, and L1 to "X:Y".
    put(QStringLiteral("Sunglass.1"), {QStringLiteral("FR1=L1:S2"), QStringLiteral("L1=X:Y"),
                                       QStringLiteral("S2=Z"), QStringLiteral("FR2=S2")});
    QStringList allowed{QStringLiteral("old")};
    ASSERT_TRUE(store.ReadSunglassCheck(QStringLiteral("FR1"), allowed));
    // S2 is not followed although it has a line of its own, so Z is missing here.
    EXPECT_EQ(allowed, QStringList({"X", "Y"}));
    // FR2 names nothing but S2, so no lenses remain. That counts as a miss, and the list is
    // emptied.
    EXPECT_FALSE(store.ReadSunglassCheck(QStringLiteral("FR2"), allowed));
    EXPECT_TRUE(allowed.isEmpty());
    // A frame code of blanks alone is a miss as well.
    EXPECT_FALSE(store.ReadSunglassCheck(QStringLiteral("  "), allowed));
}

TEST_F(ProductLookups, TechnicalDataByCodeAndTheHeldItemAsItStands)
{
    lens_techdefn tech;
    // The separator belongs to the item here and is not among the program-wide ones the fixture
    // sets. It must be set before encoding to agree with the header.
    tech.usedelim = QLatin1Char(',');
    tech.d.incode = QStringLiteral("SV15");
    tech.d.infreeform = true;
    put(QStringLiteral("Technical.1"), {lens_techdefn::maketitlestring(QLatin1Char(',')), tech.techencode()});
    lens_techdefn item;
    ASSERT_TRUE(store.ReadTechnicaldata(QStringLiteral("sv15"), item));
    EXPECT_TRUE(item.d.infreeform);
    // The item already holding the code is kept as it is.
    item.d.incode = QStringLiteral("HELD");
    EXPECT_TRUE(store.ReadTechnicaldata(QStringLiteral("HELD"), item));
    EXPECT_TRUE(item.d.infreeform);
    EXPECT_FALSE(store.ReadTechnicaldata(QStringLiteral("PR16"), item));
    // A miss clears the item, which also removes the held code, so the next call cannot match it
    // by mistake.
    EXPECT_TRUE(item.d.incode.isEmpty());
}

TEST_F(ProductLookups, TintFamiliesByName)
{
    const auto familyline = [](const QString &family, const QString &colours) {
        tintfamilydefn f;
        f.infamily = family;
        f.incolours = colours;
        return f.tintfamilyencode();
    };
    put(QStringLiteral("TintFamily.1"), {QStringLiteral("Family,Form,Colour,Min %,Max %"),
                                         familyline("Fashion", "Blue"), familyline("Solid", "Grey")});
    tintfamilydefn family;
    // The name is compared without case, and Solid is the second row, so the search goes past the
    // first.
    ASSERT_TRUE(store.Readtintfamilydata(QStringLiteral("solid"), family));
    EXPECT_EQ(family.incolours, QStringLiteral("Grey"));
    EXPECT_FALSE(store.Readtintfamilydata(QStringLiteral("Gradient"), family));
    // The earlier family stays after the miss, unlike in the technical data.
    EXPECT_EQ(family.incolours, QStringLiteral("Grey"));
}

TEST_F(ProductLookups, ContactLensesByWarehouseCodeThenRetailCode)
{
    // The title line is asked of an object here, which is the one purpose of this otherwise empty
    // item.
    contactlensdefn header;
    const auto clline = [](const QString &warehouse, const QString &retail, const QString &bc,
                           const QString &dia, const QString &colour) {
        contactlensdefn cl;
        cl.WarehouseCode = warehouse;
        cl.RetailCode = retail;
        cl.BaseCurve = bc;
        cl.Diameter = dia;
        cl.Colour = colour;
        // Code, base curve and colour together make each description different, so one comparison
        // identifies the row.
        cl.Description = warehouse + QLatin1Char('/') + bc + QLatin1Char('/') + colour;
        return cl.contactlensencode();
    };
    put(QStringLiteral("ContactLens.1"),
        {header.maketitlestring(), clline("W1", "R1", "8.6", "14.2", "Blue [B1]"),
         clline("W1", "R1", "8.9", "14.0", "Blue [B1]"), clline("W1", "R1", "8.9", "14.2", "Green [G1]"),
         clline("W2", "R2", "8.4", "14.0", "")});
    struct tcase {
        const char *code, *bc, *tint, *dia;
        bool found;
        const char *descrip;
    };
    // Base curve and diameter are compared as numbers: "8.60" fits 8.6 and "14" fits 14.0. The
    // tint may be the colour name or the code in square brackets. By warehouse code an empty tint
    // is left out of the comparison; by retail code it is not, so R1 with 8.9 and 14.2 misses
    // although a green lens has those values.
    for (const tcase c : std::vector<tcase>{{"W2", "", "", "", true, "W2/8.4/"},
                                            {"w1", "8.60", "", "14.2", true, "W1/8.6/Blue [B1]"},
                                            {"W1", "8.9", "green", "", true, "W1/8.9/Green [G1]"},
                                            {"W1", "8.9", "", "14", true, "W1/8.9/Blue [B1]"},
                                            {"R1", "8.9", "g1", "14.2", true, "W1/8.9/Green [G1]"},
                                            {"R1", "8.9", "", "14.2", false, ""},
                                            {"W3", "8.6", "Blue", "14.2", false, ""},
                                            {"", "", "", "", false, ""}}) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.bc + "/" + c.tint + "/" + c.dia);
        contactlensdefn item;
        EXPECT_EQ(store.ReadContactLensdata(QString::fromLatin1(c.code), QString::fromLatin1(c.bc),
                                            QString::fromLatin1(c.tint), QString::fromLatin1(c.dia), item),
                  c.found);
        // The description is checked for hits alone; the test says nothing about what a miss
        // leaves in the item.
        if (c.found) {
            EXPECT_EQ(item.Description, QString::fromLatin1(c.descrip));
        }
    }
}

TEST_F(ProductLookups, ExcludedCombinationsGatherEveryRowOfTheCode)
{
    put(QStringLiteral("ExcludeCombo.1"), {QStringLiteral("Code1,Code2"), QStringLiteral("L1,A:B"),
                                           QStringLiteral("L2,C"), QStringLiteral("l1,D")});
    // Not looked for yet: the look-up cannot say nothing is excluded.
    QStringList unread{QStringLiteral("old")};
    // False means that the question cannot be answered yet, so a caller must not read the empty
    // list as permission.
    EXPECT_FALSE(store.ReadExcludeCombodata(QStringLiteral("L1"), unread));
    EXPECT_TRUE(unread.isEmpty());
    ASSERT_TRUE(store.LoadExcludeCombolist());
    QStringList excluded{QStringLiteral("old")};
    EXPECT_TRUE(store.ReadExcludeCombodata(QStringLiteral("L1"), excluded));
    // Rows 1 and 3 both count, as "l1" equals "L1" when case is ignored. "A:B" is split at ":" and
    // D is added behind.
    EXPECT_EQ(excluded, QStringList({"A", "B", "D"}));
    // A code without a row is a real answer: true with an empty list, meaning that nothing is
    // excluded.
    EXPECT_TRUE(store.ReadExcludeCombodata(QStringLiteral("L9"), excluded));
    EXPECT_TRUE(excluded.isEmpty());

    // An index out of step with its list (a row it names is gone) fails the look-up.
    store.ExcludeComboDatalist.removeLast();
    // The index still names rows 1 and 3 for L1, but row 3 is gone. A and B from row 1 are not
    // handed out either, since half a list would look complete.
    EXPECT_FALSE(store.ReadExcludeCombodata(QStringLiteral("L1"), excluded));
    EXPECT_TRUE(excluded.isEmpty());
    // L2 depends on row 2 alone, which still exists, so the failure stays with the codes that are
    // affected.
    EXPECT_TRUE(store.ReadExcludeCombodata(QStringLiteral("L2"), excluded));
    EXPECT_EQ(excluded, QStringList({"C"}));
}

TEST_F(ProductLookups, WithoutAnExclusionFileNothingIsExcluded)
{
    // The result is left unused: what counts is that the search has been made. After it, a missing
    // file is known to mean no exclusions.
    store.LoadExcludeCombolist();
    QStringList excluded{QStringLiteral("old")};
    EXPECT_TRUE(store.ReadExcludeCombodata(QStringLiteral("L1"), excluded));
    EXPECT_TRUE(excluded.isEmpty());
}

TEST_F(ProductLookups, GlazingSettingsByFrameAndClearedWhenMissing)
{
    // Rows 1 and 3 have the same frame in different case. The type tells them apart, and the first
    // one is expected.
    put(QStringLiteral("GlazingSettings.1"),
        {QStringLiteral("Frame,Type,Lens,Min,Max,Tags,Edge"), QStringLiteral("FR1,Metal,,,,,E1"),
         QStringLiteral("FR2,Rimless,I:1600,,,,E2"), QStringLiteral("fr1,Plastic,,,,,E3")});
    glazesettingdefn setting;
    ASSERT_TRUE(store.ReadGlazesettingdata(QStringLiteral("Fr1"), setting));
    EXPECT_EQ(setting.d.intype, QStringLiteral("Metal"));
    ASSERT_TRUE(store.ReadGlazesettingdata(QStringLiteral("FR2"), setting));
    // The ":" inside the field comes through whole, since the columns are cut at "," alone.
    EXPECT_EQ(setting.d.inlensid, QStringLiteral("I:1600"));
    EXPECT_FALSE(store.ReadGlazesettingdata(QStringLiteral("FR3"), setting));
    // The setting still held FR2 before this call. It is cleared on a miss, so the values of
    // another frame cannot be used.
    EXPECT_TRUE(setting.d.inframeid.isEmpty());
}

} // namespace
