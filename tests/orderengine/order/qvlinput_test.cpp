// The engine's order record: what a new engine and a new order start with, and the order questions
// that read the record together with the laboratory's settings.

#include "foundation/fileroutines.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Gives each test its own engine on an empty temporary directory, so no settings or product files
// are there unless the test writes them. A test changes the order record and the session settings
// directly, then asks the engine its questions. Settings last for the whole test, because clear()
// empties the order and leaves them alone.
class QVLInput : public ::testing::Test
{
protected:
    // Declared before the engine, so it is destroyed after it and the directory still exists while
    // the engine shuts down.
    QTemporaryDir dir;
    std::unique_ptr<tQVLDatadefn> engine;

    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, so no test runs with a null engine.
        ASSERT_TRUE(dir.isValid());
        engine = std::make_unique<tQVLDatadefn>(dir.path());
    }
    usersessiondefn &session() { return *engine->Usersessiondata; }
};

TEST_F(QVLInput, ANewEngineHoldsAClearOrderWithTheStandardLimits)
{
    const tInputdefn &inp = engine->inp;
    EXPECT_EQ(inp.Inpdefaults.MaxDBl, 35);
    EXPECT_EQ(inp.Inpdefaults.MaxAdd, 800);
    EXPECT_EQ(inp.MinMinusEdge, -50);
    EXPECT_EQ(inp.frametypecode, -1);
    // With no extra items the answer is -1, not 0, so it can't be used as a plain number of items.
    EXPECT_EQ(inp.extraitemscount(), -1);
    EXPECT_FALSE(engine->rightentered() || engine->leftentered());
}

// The kept rules are given values that differ from a new engine's, such as 28 against 35 and -75
// against -50. A clear that put the standard limits back would therefore fail here, not pass by
// chance.
TEST_F(QVLInput, ClearinputrecKeepsTheEntryRulesAndEmptiesTheOrder)
{
    tInputdefn &inp = engine->inp;
    inp.Inpdefaults.MaxDBl = 28;
    inp.inpallow0axis = true;
    inp.pdstep = 0.5;
    inp.inprxNeedsaSign = true;
    inp.inpcheckformatdecpts = true;
    inp.inpaddisneeded = true;
    inp.inprxminuscyl = true;
    inp.MinMinusEdge = -75;
    inp.Rxstep = 0.25; // not kept
    inp.rsph = "-1.00";
    inp.frametypecode = 2;
    inp.Frameerrlab = "Frame too wide";
    inp.addextraitems("X", "Extra");
    engine->inpshapelist->addradiilist(0, 2500);
    // The test creates this list itself and reads it again after clear(), so clear() has to empty
    // the list and keep the pointer non-null.
    engine->leftshapelist = std::make_unique<tradiilist>();
    engine->leftshapelist->addradiilist(0, 2400);
    engine->inprangedatalist.append("range");
    engine->omafile->omalist.append("JOB=1");
    engine->wholesalelist.append("stock line");
    engine->DelAddress.Town = "Leeds";
    engine->InvAddress.PostCode = "LS1";
    engine->SupraData.IntelligentSupra = true;
    engine->SupraData.RRxcent = 210;

    engine->clear();

    EXPECT_EQ(inp.Inpdefaults.MaxDBl, 28);
    EXPECT_TRUE(inp.inpallow0axis && inp.inprxNeedsaSign && inp.inpcheckformatdecpts && inp.inpaddisneeded &&
                inp.inprxminuscyl);
    EXPECT_EQ(inp.pdstep, 0.5);
    EXPECT_EQ(inp.MinMinusEdge, -75);
    EXPECT_EQ(inp.Rxstep, 0.0);
    EXPECT_TRUE(inp.rsph.isEmpty());
    EXPECT_EQ(inp.frametypecode, -1);
    EXPECT_TRUE(inp.Frameerrlab.isEmpty());
    EXPECT_EQ(inp.extraitemscount(), -1);
    EXPECT_FALSE(inp.OpticalisPhysicalonbifo);
    EXPECT_EQ(engine->inpshapelist->readcount(), 0);
    EXPECT_EQ(engine->leftshapelist->readcount(), 0);
    EXPECT_TRUE(engine->inprangedatalist.isEmpty());
    EXPECT_TRUE(engine->omafile->omalist.isEmpty());
    EXPECT_TRUE(engine->wholesalelist.isEmpty());
    EXPECT_TRUE(engine->DelAddress.Town.isEmpty());
    EXPECT_TRUE(engine->InvAddress.PostCode.isEmpty());
    EXPECT_EQ(engine->SupraData.RRxcent, 0);
    EXPECT_TRUE(engine->SupraData.IntelligentSupra); // the lab's setting, not the order's

    // The clear works this flag out from the session's file format. It was false after the clear
    // at format 0 and must be true after one at format 5, so it is neither kept nor simply reset.
    session().LabEDIFileFormat = 5;
    engine->clearinputrec();
    EXPECT_TRUE(inp.OpticalisPhysicalonbifo);
}

TEST_F(QVLInput, EnteredEyesAndWantedCodes)
{
    // A lens code, a sphere or a cylinder makes an eye entered, but only a sphere or a cylinder
    // gives it a power. The L1 row is thus entered without power, while a cylinder of -0.50 alone
    // answers yes to both.
    const struct {
        const char *lenscode, *sph, *cyl;
        bool entered, power;
    } cases[] = {
        {"", "", "", false, false},
        {"L1", "", "", true, false},
        {"", "+0.25", "", true, true},
        {"", "", "-0.50", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.lenscode) + "/" + c.sph + "/" + c.cyl);
        engine->clear();
        engine->inp.rlenscode = c.lenscode;
        engine->inp.rsph = c.sph;
        engine->inp.rcyl = c.cyl;
        EXPECT_EQ(engine->rightentered(), c.entered);
        EXPECT_EQ(engine->rightpowerspecified(), c.power);
        // Asked before the left fields are filled, so it shows that the right eye's entries don't
        // count for the left.
        EXPECT_FALSE(engine->leftentered());
        engine->inp.llenscode = c.lenscode;
        engine->inp.lsph = c.sph;
        engine->inp.lcyl = c.cyl;
        EXPECT_EQ(engine->leftentered(), c.entered);
        EXPECT_EQ(engine->leftpowerspecified(), c.power);
    }

    EXPECT_EQ(engine->genNotWantedCode, "None");
    EXPECT_TRUE(engine->nullcode(""));
    EXPECT_TRUE(engine->nullcode("None"));
    // The comparison is case-sensitive: "None" and an empty code mean nothing is wanted, while
    // "NONE" passes for a real code.
    EXPECT_FALSE(engine->nullcode("NONE"));
    EXPECT_FALSE(engine->nullcode("AR1"));
}

// The trial frame needs both format 12 and a prism on either eye. Each step changes one of the two
// and asks again, so the answer has to come from the current values and not from an earlier call.
TEST_F(QVLInput, TrialFrameAndOnFileQuestions)
{
    tInputdefn &inp = engine->inp;
    inp.rhprism = "1";
    EXPECT_FALSE(engine->trialframeneeded()); // format 0
    session().LabEDIFileFormat = 12;
    EXPECT_TRUE(engine->trialframeneeded());
    inp.rhprism.clear();
    EXPECT_FALSE(engine->trialframeneeded());
    inp.lvprism = "0.5";
    EXPECT_TRUE(engine->trialframeneeded());
    // The left prism of 0.5 is still there, so the change of format alone turns the answer to no.
    session().LabEDIFileFormat = 11;
    EXPECT_FALSE(engine->trialframeneeded());

    EXPECT_FALSE(engine->ignoreonfile());
    // Flag 107 decides, and it is found in second place in the comma-separated list. With
    // "101,108" the answer is no, so 101 has no part in it.
    inp.ignoreflags = "101,107";
    EXPECT_TRUE(engine->ignoreonfile());
    inp.ignoreflags = "101,108";
    EXPECT_FALSE(engine->ignoreonfile());
}

TEST_F(QVLInput, MatchingPairByLaboratory)
{
    // True also comes back when nothing is compared: with the setting off, or when one eye has no
    // power. Otherwise lens and add must both agree. Adds are compared as numbers, so "2.00"
    // equals "2" but not "2.25". The named-lab rows expect true despite a different add or lens,
    // and one of them has the name inside a longer one.
    const struct {
        const char *name;
        bool make2;
        const char *labname;
        const char *rsph, *lsph, *rlens, *llens, *radd, *ladd;
        bool expected;
    } cases[] = {
        {"setting off", false, "Lab", "-1", "-1", "A", "B", "1", "2", true},
        {"left eye without power", true, "Lab", "-1", "", "A", "B", "1", "2", true},
        {"right eye without power", true, "Lab", "", "-1", "A", "B", "1", "2", true},
        {"same lens and add", true, "Lab", "-1", "-2", "A", "A", "2.00", "2", true},
        {"adds differ", true, "Lab", "-1", "-2", "A", "A", "2.00", "2.25", false},
        {"lenses differ", true, "Lab", "-1", "-2", "A", "B", "2", "2", false},
        {"named lab, adds differ", true, "North HOYA lab", "-1", "-2", "A", "A", "1", "2", true},
        {"named lab, lenses differ", true, "zeiss", "-1", "-2", "A", "B", "2", "2", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        engine->clear();
        session().LabMake2Orderswheredifferent = c.make2;
        session().Labname = c.labname;
        tInputdefn &inp = engine->inp;
        inp.rsph = c.rsph;
        inp.lsph = c.lsph;
        inp.rlenscode = c.rlens;
        inp.llenscode = c.llens;
        inp.radd = c.radd;
        inp.ladd = c.ladd;
        EXPECT_EQ(engine->MatchingPair(), c.expected);
    }
}

// At format 21 the add plays no part in these rows; coatings, lenses and the stock-only marks do.
// The directory holds no lens file, so the lenses can be judged only by their codes: "AB100" and
// "XY100" share the ending 100 and match, "AB100" and "AB200" don't.
TEST_F(QVLInput, MatchingPairOnLensPairFormatComparesCoatingsAndStock)
{
    session().LabMake2Orderswheredifferent = true;
    session().LabEDIFileFormat = 21;
    const struct {
        const char *name;
        const char *rlens, *llens, *rcoat, *lcoat;
        bool rstock, lstock, expected;
    } cases[] = {
        {"same everything", "AB100", "CD100", "AR", "AR", false, false, true},
        {"coatings differ", "AB100", "AB100", "AR", "HC", false, false, false},
        {"no coatings, lens ends differ", "AB100", "AB200", "None", "None", false, false, false},
        {"no coatings, lens ends equal", "AB100", "XY100", "None", "None", false, false, true},
        {"one eye stock only", "AB100", "AB100", "AR", "AR", true, false, false},
        {"both eyes stock only", "AB100", "AB100", "AR", "AR", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        engine->clear();
        tInputdefn &inp = engine->inp;
        // A sphere on one eye and a cylinder on the other give both eyes a power. Without that
        // MatchingPair() would answer true before comparing anything, and the rows that expect
        // false would fail.
        inp.rsph = "-1";
        inp.lcyl = "-0.5";
        inp.rlenscode = c.rlens;
        inp.llenscode = c.llens;
        inp.rcoatcode = c.rcoat;
        inp.lcoatcode = c.lcoat;
        // The marks only have to agree: one eye stock only breaks the pair, both eyes stock only
        // keeps it.
        inp.ravailableonlyinfinished = c.rstock;
        inp.lavailableonlyinfinished = c.lstock;
        EXPECT_EQ(engine->MatchingPair(), c.expected);
    }
}

// With a lens file present, refractive index and design decide. A150 and B150 are both 1500 and
// D1, so they match; C160 differs in index. D150 ends in 150 just like A150 but has design D2, so
// a comparison of the code endings would wrongly pass it.
TEST_F(QVLInput, MatchingPairOnLensPairFormatReadsTheLensesFromTheProductData)
{
    auto line = [](const char *code, const char *index, const char *design) {
        lens_detaildefn lens;
        lens.incode = code;
        lens.inrefindex = index;
        lens.indesign = design;
        lens.indescrip = "Lens";
        return lens.lensencode();
    };
    // The file goes into the directory the engine was built on, title row first, before the first
    // question that needs it.
    savelisttofile({lens_detaildefn::maketitlestring(QLatin1Char(',')), line("A150", "1500", "D1"),
                    line("B150", "1500", "D1"), line("C160", "1600", "D1"), line("D150", "1500", "D2")},
                   dir.path() + "/Lenses.2");
    session().LabMake2Orderswheredifferent = true;
    session().LabEDIFileFormat = 21;
    const struct {
        const char *rlens, *llens;
        bool expected;
    } cases[] = {{"A150", "B150", true}, {"A150", "C160", false}, {"A150", "D150", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rlens) + "/" + c.llens);
        engine->clear();
        tInputdefn &inp = engine->inp;
        inp.rsph = "-1";
        inp.lcyl = "-0.5";
        inp.rlenscode = c.rlens;
        inp.llenscode = c.llens;
        // Equal coatings on both eyes leave the lenses as the only possible cause of a false
        // answer.
        inp.rcoatcode = inp.lcoatcode = "AR";
        EXPECT_EQ(engine->MatchingPair(), c.expected);
    }
}

// Items left from the previous order would otherwise be read as belonging to the next one.
TEST_F(QVLInput, ClearinputrecEmptiesTheProductDatasCurrentItems)
{
    // This reference is taken before the clear and used after it, so the engine must empty the
    // object in place and not replace it.
    tdataobj &data = *engine->dataobj;
    data.RLensData.incode = "A";
    data.LLensdata.incode = "B";
    data.RCoatData.incode = "AR";
    data.LUVData.incode = "UV";
    data.Framedata.incode = "F1";
    data.RCLData.Description = "CL";
    engine->clearinputrec();
    EXPECT_TRUE(data.RLensData.incode.isEmpty());
    EXPECT_TRUE(data.LLensdata.incode.isEmpty());
    EXPECT_TRUE(data.RCoatData.incode.isEmpty());
    EXPECT_TRUE(data.LUVData.incode.isEmpty());
    EXPECT_TRUE(data.Framedata.incode.isEmpty());
    EXPECT_TRUE(data.RCLData.Description.isEmpty());
}

} // namespace
