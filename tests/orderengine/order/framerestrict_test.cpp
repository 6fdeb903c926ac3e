// The laboratory's frame restriction table against the order's powers, PD, add and lens material, and
// the lens-lip check of lenticular lenses against the calculated shape sizes.

#include "labdata/catalogue/lenstech.h"
#include "lenscalc/calcsi.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/productfixture.h"
#include "tracedata/optics.h"

#include <cmath>
#include <memory>

namespace
{

// Builds small lens, restriction and technical tables and checks the errors that the order engine
// draws from them. The two helpers encode one record each into a table line, and the fixture
// stores these lines under a title line before it makes an engine on the same folder. Each test
// then fills engine->inp, calls one check and compares the list of errors it appended. The engine
// lives through a whole test, so a loop has to set again whatever an earlier case may have
// changed.
QString lensline(const char *code, const char *index, const char *mineral, const char *descrip)
{
    lens_detaildefn item;
    item.incode = code;
    item.inrefindex = index;
    item.inorganicmineral = mineral;
    item.indescrip = descrip;
    item.inlensform = QStringLiteral("1");
    return item.lensencode();
}

// One restriction row in short form. The members are filled by position, so their order must match
// the braces in SetUp. Limits are texts as a user would type them, and an empty one sets no limit.
struct tlimits {
    const char *code, *minpower, *maxpower, *maxcyl, *minmono, *maxmono, *maxadd, *base;
    bool flexible;
    const char *material;
};

QString restrictline(const tlimits &l)
{
    // The numeric limits go through setters that take text, while the code, base, flexible mark
    // and material are assigned directly.
    restrictdefn r;
    r.d.incode = l.code;
    r.d.setminpower(l.minpower);
    r.d.setmaxpower(l.maxpower);
    r.d.setmaxcyl(l.maxcyl);
    r.d.setminmono(l.minmono);
    r.d.setmaxmono(l.maxmono);
    r.d.setmaxadd(l.maxadd);
    r.d.inbaseneeded = l.base;
    r.d.inwantflexiblelens = l.flexible;
    r.d.inlensmat = l.material;
    return r.restrictencode();
}

class FrameRestrict : public ProductStoreTest
{
protected:
    void SetUp() override
    {
        ProductStoreTest::SetUp();
        // Two lenses that differ in material: CR fails the wish for a flexible lens and PC meets
        // it.
        put(QStringLiteral("Lenses.1"),
            {lens_detaildefn::maketitlestring(QLatin1Char(',')), lensline("CR", "1500", "O", "Plastic"),
             lensline("PC", "1590", "O", "Polycarbonate")});
        // A row's code is F, the frame code, the eye size and the DBL, so IM with 50 and 20 is
        // found as FIM5020. A lens code at the end, as in FIM5020PC, makes a row for that lens
        // alone, here with wider powers than the plain one.
        put(QStringLiteral("Restrict.1"),
            {restrictdefn::maketitlestring(QLatin1Char(',')),
             restrictline({"FIM5020", "-4.00", "4.00", "2.00", "28.00", "36.00", "3.00", "", false, ""}),
             restrictline({"FIM5020PC", "-6.00", "6.00", "", "", "", "", "", false, ""}),
             restrictline({"FBASE5020", "", "", "", "", "", "", "6.00", false, ""}),
             restrictline({"FFLEX5020", "", "", "", "", "", "", "", true, ""}),
             restrictline({"FGLASS5020", "-4.00", "4.00", "", "", "", "", "", false, "glass"})});
        engine = std::make_unique<tQVLDatadefn>(main());
        engine->dataobj->filesfolder = main();
        tInputdefn &inp = engine->inp;
        // Eye size and DBL complete the row code. They stay the same in the restriction cases,
        // which change the frame code alone to pick another row.
        inp.libframeeye = QStringLiteral("50");
        inp.libframedbl = QStringLiteral("20");
        inp.frametype = QStringLiteral("Metal");
        inp.rlenscode = inp.llenscode = QStringLiteral("CR");
        inp.rsph = inp.lsph = QStringLiteral("1.00");
        inp.rpd = inp.lpd = QStringLiteral("32.00");
    }
    std::unique_ptr<tQVLDatadefn> engine;
};

TEST_F(FrameRestrict, PowersPdAddMaterialAndBase)
{
    // The bracket names the value that failed. For the right eye, sphere, cylinder and add all
    // come out as Power.
    const QString power = QStringLiteral("Power or PD is outside the range for this frame[Power]");
    const QString pd = QStringLiteral("Power or PD is outside the range for this frame[PD]");
    // The left cylinder and add carry the calculation's own label, so the expected text is built
    // with the same calclangtext call and holds in whatever language that returns.
    const QString leftcyl = QStringLiteral("Power or PD is outside the range for this frame[") +
                            calclangtext(QStringLiteral("Cyl")) + QLatin1Char(']');
    const QString leftadd = QStringLiteral("Power or PD is outside the range for this frame[") +
                            calclangtext(QStringLiteral("Add")) + QLatin1Char(']');
    struct Case {
        const char *name, *frame, *rsph, *rcyl, *radd, *rpd, *lsph, *lcyl, *ladd, *lpd, *lens;
        QStringList expected;
        const char *rbase;
    };
    // Limits are inclusive: 4.00, -4.00, 28.00 and 36.00 pass. Sphere and cylinder are also tested
    // as a sum, so -3.00 with -1.25 makes -4.25 and falls below -4.00. With lens PC a sphere of
    // 5.00 passes its own row up to 6.00 but is refused by the plain row up to 4.00, while 6.25
    // already fails the first. One error is reported at most: a left PD of 37.00 hides the left
    // add of 3.25.
    const Case cases[] = {
        {"inside every limit", "IM", "4.00", "", "3.00", "36.00", "-4.00", "", "", "28.00", "CR", {}, ""},
        {"right sphere above the largest power",
         "IM",
         "4.25",
         "",
         "",
         "32.00",
         "1.00",
         "",
         "",
         "32.00",
         "CR",
         {power},
         ""},
        {"sphere and cylinder together below the least",
         "IM",
         "-3.00",
         "-1.25",
         "",
         "32.00",
         "1.00",
         "",
         "",
         "32.00",
         "CR",
         {power},
         ""},
        {"right cylinder beyond the largest",
         "IM",
         "1.00",
         "2.25",
         "",
         "32.00",
         "1.00",
         "",
         "",
         "32.00",
         "CR",
         {power},
         ""},
        {"right add above the largest",
         "IM",
         "1.00",
         "",
         "3.25",
         "32.00",
         "1.00",
         "",
         "",
         "32.00",
         "CR",
         {power},
         ""},
        {"right monocular PD below the least",
         "IM",
         "1.00",
         "",
         "",
         "27.50",
         "1.00",
         "",
         "",
         "32.00",
         "CR",
         {pd},
         ""},
        {"left cylinder by the calculation's label",
         "IM",
         "1.00",
         "",
         "",
         "32.00",
         "1.00",
         "-2.25",
         "",
         "32.00",
         "CR",
         {leftcyl},
         ""},
        {"left PD comes before the left add",
         "IM",
         "1.00",
         "",
         "",
         "32.00",
         "1.00",
         "",
         "3.25",
         "37.00",
         "CR",
         {pd},
         ""},
        {"left add by the calculation's label",
         "IM",
         "1.00",
         "",
         "",
         "32.00",
         "1.00",
         "",
         "3.25",
         "32.00",
         "CR",
         {leftadd},
         ""},
        {"the row with the lens code first, then the plain row",
         "IM",
         "5.00",
         "",
         "",
         "32.00",
         "1.00",
         "",
         "",
         "32.00",
         "PC",
         {power},
         ""},
        {"the lens code's row finds the error",
         "IM",
         "6.25",
         "",
         "",
         "32.00",
         "1.00",
         "",
         "",
         "32.00",
         "PC",
         {QStringLiteral("Power or PD is outside the range for this frame[Power]")},
         ""},
        {"a frame without a row passes",
         "NONE",
         "20.00",
         "",
         "",
         "32.00",
         "1.00",
         "",
         "",
         "32.00",
         "CR",
         {},
         ""},
        {"a base the row names", "BASE", "1.00", "", "", "32.00", "1.00", "", "", "32.00", "CR", {}, "6.00"},
        {"a flexible lens is wanted",
         "FLEX",
         "1.00",
         "",
         "",
         "32.00",
         "1.00",
         "",
         "",
         "32.00",
         "CR",
         {QStringLiteral("This frame needs a flexible lens material")},
         ""},
        {"polycarbonate is flexible", "FLEX", "1.00", "", "", "32.00", "1.00", "", "", "32.00", "PC", {}, ""},
        {"glass rows refuse the frame",
         "GLASS",
         "1.00",
         "",
         "",
         "32.00",
         "1.00",
         "",
         "",
         "32.00",
         "CR",
         {QStringLiteral("The frame is not suitable for Glass lenses")},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tInputdefn &inp = engine->inp;
        inp.libframecode = c.frame;
        inp.rsph = c.rsph;
        inp.rcyl = c.rcyl;
        inp.radd = c.radd;
        inp.rpd = c.rpd;
        inp.lsph = c.lsph;
        inp.lcyl = c.lcyl;
        inp.ladd = c.ladd;
        inp.lpd = c.lpd;
        inp.rlenscode = inp.llenscode = c.lens;
        // The BASE row fills an empty base and leaves a filled one, so a value from an earlier
        // case must not remain.
        inp.rbase.clear();
        QStringList errors;
        engine->checkframerestrict(errors);
        EXPECT_EQ(errors, c.expected);
        EXPECT_EQ(inp.rbase, QString::fromLatin1(c.rbase));
    }
    // A list that holds a line already skips the table; a typed base is kept.
    engine->inp.libframecode = QStringLiteral("IM");
    // Far above the 4.00 of the IM row, so an empty list would have gained an error here.
    engine->inp.rsph = QStringLiteral("9.00");
    QStringList errors{QStringLiteral("earlier")};
    engine->checkframerestrict(errors);
    EXPECT_EQ(errors, QStringList({"earlier"}));
    engine->inp.libframecode = QStringLiteral("BASE");
    engine->inp.rsph = QStringLiteral("1.00");
    // Differs from the 6.00 of the BASE row, so overwriting it would show.
    engine->inp.rbase = QStringLiteral("4.00");
    errors.clear();
    engine->checkframerestrict(errors);
    EXPECT_EQ(engine->inp.rbase, QStringLiteral("4.00"));
}

// One radius for every degree, as the calculation writes its minimum-size results.
QString sameradius(int hundredths)
{
    // The list has 360 entries separated by commas, one for each whole degree from 0 to 359.
    QStringList parts;
    for (int k = 0; k < 360; ++k)
        parts << QString::number(hundredths);
    return parts.join(QLatin1Char(','));
}

TEST_F(FrameRestrict, TheShapeAgainstTheLensLip)
{
    // LENTI is the one lens with a technical line. CR has none and so has no lip to cut into.
    lens_techdefn tech;
    tech.usedelim = QLatin1Char(',');
    tech.d.incode = QStringLiteral("LENTI");
    tech.d.inlippc = QStringLiteral("100");
    put(QStringLiteral("Technical.1"), {lens_techdefn::maketitlestring(QLatin1Char(',')), tech.techencode()});
    tInputdefn &inp = engine->inp;
    // Both eyes get the same index, catalogue diameter and front curve, so one limit serves both
    // and the cases differ just in lens code and shape size.
    inp.rrefindex = inp.lrefindex = 1500;
    inp.rcatdia = inp.lcatdia = 70;
    inp.Rcalc.front = inp.LCalc.front = 400;
    // The usable diameter is least at 270 degrees, where the add weighs fully.
    const int add = 300;
    // The add is scaled first: 300 * 498 / 500 is 298.8, rounded to 299. The result is in whole
    // millimetres, and times 100 it has the unit of the shape sizes.
    const int at270 =
        maxdiaatangle(70, 400, static_cast<int>(std::lround(add * 498.0 / 500)), 100, 270) * 100;
    // 7000 is the full 70 mm. If the add did not narrow the lens at 270 degrees, the sizes derived
    // below would not test the lower half, so the test stops here.
    ASSERT_LT(at270, 7000); // the add narrows the lower half
    struct Case {
        const char *name, *rlens, *llens;
        int rradius, lradius;
        QStringList expected;
    };
    // Half a millimetre above the limit is an error and one millimetre below it passes. Both eyes
    // get the same size, so an error can name just the side that has LENTI. In the last case 90 mm
    // is more than the whole lens, yet CR reports nothing.
    const Case cases[] = {
        {"far from the lip", "LENTI", "LENTI", at270 - 900, at270 - 900, {}},
        {"near the lip, inside it", "LENTI", "LENTI", at270 - 100, at270 - 100, {}},
        {"the right shape cuts into the lip",
         "LENTI",
         "CR",
         at270 + 50,
         at270 + 50,
         {"Right Cuts into lens lip"}},
        {"the left shape cuts into the lip",
         "CR",
         "LENTI",
         at270 + 50,
         at270 + 50,
         {"Left Cuts into lens lip"}},
        {"a lens without a lip value passes", "CR", "CR", 9000, 9000, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inp.rlenscode = c.rlens;
        inp.llenscode = c.llens;
        // The same add as the 300 hundredths used for the limit; the two must change together.
        inp.radd = inp.ladd = QStringLiteral("3.00");
        inp.Rcalc.msuresults = sameradius(c.rradius);
        inp.LCalc.msuresults = sameradius(c.lradius);
        QStringList errors;
        engine->checkeffectivediameter(errors);
        EXPECT_EQ(errors, c.expected);
    }
    // Without a calculation there is nothing to measure.
    inp.rlenscode = QStringLiteral("LENTI");
    // The left eye still has CR and its 90 mm sizes from the last case, which give no error, so an
    // error here could come from the right eye alone.
    inp.Rcalc.msuresults.clear();
    QStringList errors;
    engine->checkeffectivediameter(errors);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
