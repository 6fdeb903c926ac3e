// The lens and treatment checks against product files written with the item encoders: lens codes and
// their route, treatment codes, required and allowed treatments, and the two eyes' lenses together.

#include "labdata/config/freeformshared.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/productfixture.h"
#include "platform/inifile.h"

#include <QFile>

#include <memory>

namespace
{

// Rows are brace-initialised by position and each member is a plain string pointer, so two swapped
// values still compile. The order to keep is code, manufacturer, AR families, hard coat, tint,
// required-coat flag, colour, design, description.
struct tlens {
    const char *code, *manuf, *ar, *hard, *tint, *req, *colour, *design, *descrip;
};

// Gets a product line from the item's own lensencode(), so that the column order stays in step
// with maketitlestring(). UV, style and refractive index are the same for each lens here; a test
// that depends on one of them needs a new member in tlens.
QString encode(const tlens &l)
{
    lens_detaildefn item;
    item.incode = l.code;
    item.inmanuf = l.manuf;
    item.inarcoat = l.ar;
    item.inhardcoat = l.hard;
    item.intint = l.tint;
    item.inuv = QStringLiteral("U");
    item.incoatreqd = l.req;
    item.incolour = l.colour;
    item.indesign = l.design;
    item.instyle = QStringLiteral("Style");
    item.indescrip = l.descrip;
    item.inrefindex = QStringLiteral("1500");
    return item.lensencode();
}

// The description is made from the code, "T " in front of it, so TG is described as "T TG". The
// extended colour test expects exactly that text.
QString treat(const char *code, const char *type, const char *brand)
{
    treatdetaildefn t;
    t.incode = code;
    t.indescrip = QStringLiteral("T ") + t.incode;
    t.intype = type;
    t.inbrand = brand;
    return t.treatencode();
}

// GoogleTest builds a new fixture for each test, so the product files and the engine start fresh.
// Within one test the table rows share the engine's input record, and what a row leaves there is
// seen by the next one.
class LensProducts : public ProductStoreTest
{
protected:
    // The base fixture is set up first, then the product files are put, and the engine is built
    // last on the folder that main() names.
    void SetUp() override
    {
        ProductStoreTest::SetUp();
        // The lenses differ just where a test needs it. SV15 requires a coat and takes the AR
        // families A and B, NOAR has "0" for AR, and OTHER and HALT come from other manufacturers
        // than ACME. The PR lenses share one design and vary in colour, in the corridor named in
        // the description, and in the treatment after the slash.
        put(QStringLiteral("Lenses.1"),
            {lens_detaildefn::maketitlestring(QLatin1Char(',')),
             encode({"SV15", "ACME", "A:B", "H", "T", "1", "Clear", "D1", "Single vision"}),
             encode({"OTHER", "ELSE", "A", "H", "T", "0", "Clear", "D1", "Other"}),
             encode({"HALT", "STOP", "A", "H", "T", "0", "Clear", "D1", "Stopped"}),
             encode({"NOAR", "ACME", "0", "H", "T", "0", "Clear", "D1", "No coats"}),
             encode({"PR14", "ACME", "A", "H", "T", "0", "White", "Prog", "Prog 14mm"}),
             encode({"PR16", "ACME", "A", "H", "T", "0", "Clear", "Prog", "Prog 16mm"}),
             encode({"PR14S", "ACME", "A", "H", "T", "0", "Clear", "Prog", "Prog 14mm Short"}),
             encode({"PR14G", "ACME", "A", "H", "T", "0", "Grey", "Prog", "Prog 14mm"}),
             encode({"PR14/AR", "ACME", "A", "H", "T", "0", "Clear", "Prog", "Prog 14mm"}),
             encode({"PR14/HC", "ACME", "A", "H", "T", "0", "Clear", "Prog", "Prog 14mm"})});
        // AR and AR2 are of the same type but of brands B and Z, so SV15 with its families A:B
        // takes the first and refuses the second. TG has no brand, and the family message then
        // shows it as 1.
        put(QStringLiteral("Treat.1"),
            {treatdetaildefn::maketitlestring(QLatin1Char(',')), treat("AR", "0", "B"),
             treat("AR2", "0", "Z"), treat("HC", "1", "H"), treat("TG", "2", "")});
        engine = std::make_unique<tQVLDatadefn>(main());
        engine->dataobj->filesfolder = main();
        // A sphere in both eyes makes this an order for two lenses. The free-form test empties the
        // left one to get the message that both prescriptions are needed.
        engine->inp.rsph = QStringLiteral("1.00");
        engine->inp.lsph = QStringLiteral("1.00");
    }
    std::unique_ptr<tQVLDatadefn> engine;
};

// The rows do not clear the error labels, so inpchecklens() has to reset them itself: the left
// lens is wrong in the third row and must have an empty label in the fourth.
TEST_F(LensProducts, LensCodesRoutesAndTreatmentCodes)
{
    tInputdefn &inp = engine->inp;
    struct Case {
        const char *name, *rlens, *rdescrip, *llens, *route, *coat, *tint;
        const char *rerr, *lerr, *coaterr, *tinterr;
        bool nosend;
    };
    // With the route ACME, OTHER is refused because its manufacturer is ELSE. HALT has the
    // manufacturer STOP and is accepted under the same route, but it sets NoSendOrder. A typed
    // description without any code makes both eyes invalid, even though the left eye has nothing
    // typed.
    const Case cases[] = {
        {"both known", "SV15", "", "SV15", "", "AR", "None", "", "", "", "", false},
        {"left unknown", "SV15", "", "NOPE", "", "", "", "", "Invalid Lens", "", "", false},
        {"a description without code", "", "Typed", "", "", "", "", "Invalid Lens", "Invalid Lens", "", "",
         false},
        {"another laboratory's lens", "OTHER", "", "SV15", "ACME", "", "", "Invalid Lens", "", "", "", false},
        {"a stopped lens is valid, not sent", "HALT", "", "SV15", "ACME", "", "", "", "", "", "", true},
        {"an unknown coat and tint", "SV15", "", "SV15", "", "XX", "YY", "", "", "Invalid Coat",
         "Invalid Tint", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset by hand for each row, because the HALT row turns it on and the row after it
        // expects it off.
        inp.NoSendOrder = false;
        inp.rlenscode = c.rlens;
        inp.rlensdescrip = c.rdescrip;
        inp.llenscode = c.llens;
        // Both eyes get the coat but just the right eye gets the tint; there is one error label
        // for each kind of treatment, not one for each eye.
        inp.rcoatcode = inp.lcoatcode = c.coat;
        inp.rtintcode = c.tint;
        engine->Usersessiondata->LabLensRoute = c.route;
        engine->inpchecklens();
        EXPECT_EQ(inp.rlenserrlab, QString::fromLatin1(c.rerr));
        EXPECT_EQ(inp.llenserrlab, QString::fromLatin1(c.lerr));
        EXPECT_EQ(inp.coaterrlab, QString::fromLatin1(c.coaterr));
        EXPECT_EQ(inp.tinterrlab, QString::fromLatin1(c.tinterr));
        EXPECT_EQ(inp.uverrlab, QString());
        EXPECT_EQ(inp.NoSendOrder, c.nosend);
    }
}

TEST_F(LensProducts, TreatmentsAgainstTheLens)
{
    tInputdefn &inp = engine->inp;
    // No lens code is set yet, so the check fails. It also has to accept a null list, for a caller
    // that wants the result without the messages.
    EXPECT_FALSE(engine->checkvalidtreatments(nullptr, false));
    struct Case {
        const char *name, *lens, *coat, *tint;
        QStringList expected;
    };
    // SV15 is the lens that requires a coat, so leaving the coat empty gives "Coat Wanted". The
    // family messages name the lens's families first and the treatment's brand second: A:B against
    // Z for AR2, T against 1 for the brandless TG.
    const Case cases[] = {
        {"a family the lens takes", "SV15", "AR", "", {}},
        {"a required coat missing", "SV15", "", "", {"Coat Wanted"}},
        {"another family", "SV15", "AR2", "", {"Invalid AR Coating (Different Family A:B v Z)"}},
        {"the lens takes no AR coat", "NOAR", "AR", "", {"AR Coating Not allowed"}},
        {"a tint without brand", "OTHER", "", "TG", {"Invalid Tinting (Different Family T v 1)"}},
        {"an unknown lens", "NOPE", "", "", {"Invalid Lens"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inp.rlenscode = inp.llenscode = c.lens;
        inp.rcoatcode = inp.lcoatcode = c.coat;
        inp.rtintcode = inp.ltintcode = c.tint;
        QStringList errors;
        // The result and the list must agree: true exactly when the row expects no message.
        EXPECT_EQ(engine->checkvalidtreatments(&errors, false), c.expected.isEmpty());
        EXPECT_EQ(errors, c.expected); // the left eye, the same as the right, is not told twice
    }
    // A left eye with its own lens is tested too.
    inp.rlenscode = QStringLiteral("SV15");
    // The right eye is a pair that passed in the first row, and the left coat and both tints are
    // still empty from the last row. The single message can therefore come only from the left
    // eye's unknown lens.
    inp.rcoatcode = QStringLiteral("AR");
    inp.llenscode = QStringLiteral("NOPE");
    QStringList errors;
    EXPECT_FALSE(engine->checkvalidtreatments(&errors, false));
    EXPECT_EQ(errors, QStringList({"Invalid Lens"}));
}

// Each mismatch is reported on one eye, so the rows pin down which label gets the message as well
// as the message itself.
TEST_F(LensProducts, TheTwoEyesLensesTogether)
{
    tInputdefn &inp = engine->inp;
    const auto &m = engine->messdata.inpmess;
    struct Case {
        const char *name, *rlens, *llens;
        bool inclusive;
        QString rerr, lerr;
    };
    // PR14 is White in the product file and PR14/AR is Clear, and the two count as one colour;
    // Grey against White does not. For corridors, 14 against 16 is told on the right eye, while
    // "Short" is told on the eye whose description lacks it. The last two rows pass inclusive as
    // true, which brings in the code part after the slash: AR against HC differs.
    const Case cases[] = {
        {"white and clear are alike", "PR14", "PR14/AR", false, "", ""},
        {"grey and clear", "PR14G", "PR14", false, "", m.Oddcoloursmess},
        {"different corridors", "PR14", "PR16", false, m.Oddcorridorsmess, ""},
        {"Short in the right description only", "PR14S", "PR14", false, "", m.Oddcorridorsmess},
        {"Short in the left description only", "PR14", "PR14S", false, m.Oddcorridorsmess, ""},
        {"treatments in the codes differ", "PR14/AR", "PR14/HC", true, m.Oddtreatmess, ""},
        {"the same treatment in the codes", "PR14/AR", "PR14/AR", true, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Labels are cleared before the call, so whatever they hold afterwards was written by this
        // row.
        inp.clearerrors();
        inp.rlenscode = c.rlens;
        inp.llenscode = c.llens;
        inp.rmanuf = inp.lmanuf = QStringLiteral("ACME");
        // Lens form 4 keeps the corridor comparison between the eyes switched on; with form 1, as
        // in the extended test, it is skipped.
        inp.rlensform = inp.llensform = 4;
        // Empty corridors make the check read them from the descriptions, 14 from "Prog 14mm" and
        // 16 from "Prog 16mm".
        inp.rcorridor.clear();
        inp.lcorridor.clear();
        engine->InpCheckColours(m, c.inclusive);
        EXPECT_EQ(inp.rlenserrlab, c.rerr);
        EXPECT_EQ(inp.llenserrlab, c.lerr);
    }
    // Typed corridors win over the descriptions.
    inp.clearerrors();
    inp.rlenscode = QStringLiteral("PR14");
    inp.llenscode = QStringLiteral("PR16");
    // The descriptions still say 14 and 16, which gave an error above; 18 typed for both eyes
    // removes it.
    inp.rcorridor = inp.lcorridor = QStringLiteral("18");
    engine->InpCheckColours(m, false);
    EXPECT_EQ(inp.rlenserrlab, QString());
}

// The extended list: each lens's colour codes and corridors ("colours|corridors|corridor codes").
TEST_F(LensProducts, ExtendedColoursAndCorridors)
{
    // Corridor codes pair with corridors by position: in "14:16|S:L", S stands for 14 and L for
    // 16. PR16 has a lone colour and no corridors, PR14/AR has corridors without codes, and
    // PR14/HC is left out on purpose to test a lens without an entry.
    put(QStringLiteral("Extended.1"), {"Code,Name,Colours,Corridors", "PR14,Prog,GR:BR,14:16|S:L",
                                       "PR16,Prog,TG,", "PR14/AR,Prog,,14:16", "OTHER,x,A,B"});
    tInputdefn &inp = engine->inp;
    const auto &m = engine->messdata.inpmess;
    const QString nocolour = QStringLiteral("Colour is not specified");
    const QString nocorridor = QStringLiteral("Corridor is not specified");
    // The "after" members are needed because the check also rewrites its input: it can fill or
    // replace a colour code and turn a corridor code into its corridor.
    struct Case {
        const char *name, *rlens, *llens, *rcolour, *lcolour, *rcorr, *lcorr;
        QString rcolourerr, lcolourerr, rcorrerr, lcorrerr;
        const char *rcolourafter, *lcolourafter, *rcorrafter, *lcorrafter;
    };
    // Colours match in any letter case and stay as typed, so "gr" is found as GR and not changed.
    // L for both eyes becomes 16 on the right and stays L on the left, without an error. S becomes
    // 14 for PR14 but is an error for PR14/AR, which lists no codes. PR16's lone colour TG is also
    // a treatment code, so it is filled in for both eyes.
    const Case cases[] = {
        {"listed colour and corridor", "PR14", "PR14", "gr", "gr", "14", "14", "", "", "", "", "gr", "gr",
         "14", "14"},
        {"unlisted colour, missing corridor", "PR14", "PR14", "XX", "XX", "", "", nocolour, nocolour,
         nocorridor, nocorridor, "XX", "XX", "", ""},
        {"no colour code at all", "PR14", "PR14", "", "", "16", "16", nocolour, nocolour, "", "", "", "",
         "16", "16"},
        {"a corridor code stands for its corridor", "PR14", "PR14", "BR", "BR", "L", "L", "", "", "", "",
         "BR", "BR", "16", "L"},
        {"neither corridor nor code", "PR14", "PR14", "BR", "BR", "15", "15", "", "", nocorridor, nocorridor,
         "BR", "BR", "15", "15"},
        {"the left colour follows the right on the same lens", "PR14", "PR14", "GR", "BR", "14", "14", "", "",
         "", "", "GR", "GR", "14", "14"},
        {"a lone colour that is a treatment fills the code", "PR16", "PR16", "", "", "", "", "", "", "", "",
         "TG", "TG", "", ""},
        {"corridors only, no codes", "PR14/AR", "PR14/AR", "", "", "S", "S", "", "", nocorridor, nocorridor,
         "", "", "S", "S"},
        {"each lens against its own entry", "PR14", "PR14/AR", "GR", "", "S", "20", "", "", "", nocorridor,
         "GR", "", "14", "20"},
        {"a lens without an entry passes", "PR14/HC", "PR14/HC", "", "", "", "", "", "", "", "", "", "", "",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inp.clearerrors();
        inp.rlenscode = c.rlens;
        inp.llenscode = c.llens;
        inp.rmanuf = inp.lmanuf = QStringLiteral("ACME");
        inp.rlensform = inp.llensform = 1; // single vision: no corridor test between the eyes
        inp.RExtendedColourcode = c.rcolour;
        inp.LExtendedColourcode = c.lcolour;
        inp.RExtendedColour = inp.LExtendedColour = QString();
        inp.rcorridor = c.rcorr;
        inp.lcorridor = c.lcorr;
        engine->InpCheckColours(m, false);
        // Both lens labels have to stay empty, because a lens error ends the check before colours
        // and corridors are looked at, and the expectations below would then mean nothing.
        EXPECT_EQ(inp.rlenserrlab, QString());
        EXPECT_EQ(inp.llenserrlab, QString());
        EXPECT_EQ(inp.rcolourerrlab, c.rcolourerr);
        EXPECT_EQ(inp.lcolourerrlab, c.lcolourerr);
        EXPECT_EQ(inp.rcorrerrlab, c.rcorrerr);
        EXPECT_EQ(inp.lcorrerrlab, c.lcorrerr);
        EXPECT_EQ(inp.RExtendedColourcode, c.rcolourafter);
        EXPECT_EQ(inp.LExtendedColourcode, c.lcolourafter);
        EXPECT_EQ(inp.rcorridor, c.rcorrafter);
        EXPECT_EQ(inp.lcorridor, c.lcorrafter);
    }
    // The treatment's description becomes the colour.
    inp.clearerrors();
    // The rows above covered the code that PR16 fills in; here it is the colour text, taken from
    // the description of treatment TG.
    inp.rlenscode = inp.llenscode = QStringLiteral("PR16");
    inp.RExtendedColourcode.clear();
    engine->InpCheckColours(m, false);
    EXPECT_EQ(inp.RExtendedColour, QStringLiteral("T TG"));
    EXPECT_EQ(inp.LExtendedColour, QStringLiteral("T TG"));
    // A lens error stops the extended check.
    inp.clearerrors();
    inp.rlenscode = QStringLiteral("PR14");
    inp.llenscode = QStringLiteral("PR16");
    // XX is not among PR14's colours and would give a colour error if the check got that far. Form
    // 4 and empty corridors bring back the 14 against 16 mismatch, which stops it first.
    inp.RExtendedColourcode = QStringLiteral("XX");
    inp.rlensform = inp.llensform = 4;
    inp.rcorridor.clear();
    inp.lcorridor.clear();
    engine->InpCheckColours(m, false);
    EXPECT_EQ(inp.rlenserrlab, m.Oddcorridorsmess);
    EXPECT_EQ(inp.rcolourerrlab, QString());
}

} // namespace

namespace
{

// The free-form macro of the ordered lenses, from the laboratory's macro file.
TEST_F(LensProducts, FreeformMacroRequirements)
{
    const QString name = path("macros.ini");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // [Lenses] leads from a lens code to a macro name, and the macro's flags say what the order
    // must have: a PD, a shape or both prescriptions. All three ask question H, whose answer FH
    // may run from 10 to 18. The FF codes are not in Lenses.1, yet their macros are found.
    f.write("[Lenses]\nFFPD=MPD\nFFSHAPE=MSHAPE\nFFBOTH=MBOTH\n"
            "[Macro0]\nMacroname=MPD\nMacroQuestions=H\nMacroPD=1\n"
            "[Macro1]\nMacroname=MSHAPE\nMacroQuestions=H\nMacroShape=1\n"
            "[Macro2]\nMacroname=MBOTH\nMacroQuestions=H\nMacroBothRX=1\nMacroPD=1\n"
            "[QuestionH]\nField=FH\nPrompt=Fitting height\nQuestionType=1\nApplicable=1\n"
            "MinimumValue=10\nMaximumValue=18\nSteps=0.25\n");
    // Closing writes out the buffered text, which has to be on disk before the IniFile below is
    // made from the same path.
    f.close();
    engine->dataobj->Macroini = std::make_unique<platform::IniFile>(name);
    tmacrodefn macro;
    // The macro gets a plain pointer while dataobj keeps ownership, so Macroini must not be
    // replaced as long as this macro is in use.
    macro.setQVLMacroIni(engine->dataobj->Macroini.get());
    tInputdefn &inp = engine->inp;
    const auto &m = engine->messdata.inpmess;
    struct Case {
        const char *name, *lens, *pd, *shapesource, *lsph, *answers;
        QString expected;
        bool checked; // the macro's own check ran (an error of its own)
    };
    // Order matters between the messages. FFBOTH needs a PD as well and has none, but the missing
    // left prescription is what gets told. FFPD with a PD of 32 and shape source 0 still gives the
    // PD message. FH=20 is over the maximum of 18, so there the macro's own check speaks.
    const Case cases[] = {
        {"no macro", "SV15", "32", "2", "1.00", "FH=14;14", "", false},
        {"a PD needed", "FFPD", "", "2", "1.00", "FH=14;14", m.NeedsPDmess, false},
        {"a PD needs a shape too", "FFPD", "32", "0", "1.00", "FH=14;14", m.NeedsPDmess, false},
        {"a shape needed", "FFSHAPE", "", "0", "1.00", "FH=14;14", m.NeedsShapemess, false},
        {"both prescriptions needed", "FFBOTH", "", "2", "", "FH=14;14", m.NeedsBothRXMess, false},
        {"all there", "FFPD", "32", "2", "1.00", "FH=14;14", "", false},
        {"an answer out of range", "FFPD", "32", "2", "1.00", "FH=20;20", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inp.rlenscode = inp.llenscode = c.lens;
        inp.rpd = c.pd;
        inp.shapesource = c.shapesource;
        inp.lsph = c.lsph;
        inp.freeformanswerstr = c.answers;
        // A leftover text shows that the check rewrites the label even when it finds nothing
        // wrong.
        inp.Freeformerrlab = QStringLiteral("stale");
        engine->InpCheckFreeform(macro, m);
        // For an error from the macro itself the test asks just that there is one, and leaves its
        // wording open.
        if (c.checked)
            EXPECT_FALSE(inp.Freeformerrlab.isEmpty());
        else
            EXPECT_EQ(inp.Freeformerrlab, c.expected);
        // Without a macro the code and the answers are emptied, but the typed answers survive in
        // the macro's OriginalAnswer.
        if (QLatin1String(c.lens) == QLatin1String("SV15")) {
            EXPECT_EQ(inp.freeformcode, QString());
            EXPECT_EQ(inp.freeformanswerstr, QString());
            EXPECT_EQ(macro.OriginalAnswer, QStringLiteral("FH=14;14"));
        } else {
            // The macro code is set in the failing rows too, so a filled freeformcode does not
            // mean that the requirements were met.
            EXPECT_FALSE(inp.freeformcode.isEmpty());
        }
    }
}

} // namespace
