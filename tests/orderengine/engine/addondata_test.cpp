// The laboratory's add-on data: layout definitions and a trace handed over as Base64 text.

#include "orderengine/productdata/orderfixture.h"

#include "tracedata/omafile.h"

namespace
{

using AddonData = OrderEngineTest;

TEST_F(AddonData, LayoutFileGivenOrInTheFilesFolder)
{
    // A name that is given is used as it stands, and the log must show the full path that was
    // tried.
    EXPECT_FALSE(engine->loadlayoutfile(main() + QStringLiteral("missing.layoutdefs")));
    EXPECT_TRUE(engine->QVLLoglist.last().contains(QStringLiteral("Layout Definition file:") + main() +
                                                   QStringLiteral("missing.layoutdefs")));

    // Nowhere: the local folder's name is the one logged.
    EXPECT_FALSE(engine->loadlayoutfile(QString()));
    EXPECT_TRUE(engine->QVLLoglist.last().contains(QStringLiteral("printorder.layoutdefs")));
    EXPECT_FALSE(engine->QVLLoglist.last().contains(main()));

    put(QStringLiteral("printorder.layoutdefs"), {"[Layout]", "Item1=Text"});
    EXPECT_TRUE(engine->loadlayoutfile(QString()));
    EXPECT_EQ(engine->layoutdefnlist, QStringList({"[Layout]", "Item1=Text"}));
    // The misspelt word is the log's own text and must match it; 2 counts the lines read, the
    // section heading included.
    EXPECT_TRUE(engine->QVLLoglist.last().contains(QStringLiteral("Defintions:2")));
}

TEST_F(AddonData, PhotochromicLensesLoadOnce)
{
    put(QStringLiteral("Photolens.1"), {QStringLiteral("SV15=Brown"), QStringLiteral("SV16=Grey")});
    engine->loadphotolens();
    // Stops the test here if loading failed, because the lines below read through Photolensnv.
    ASSERT_TRUE(engine->dataobj->Photolensloaded);
    EXPECT_TRUE(engine->dataobj->Photolensexists);
    EXPECT_EQ(engine->dataobj->Photolensnv->getvalue(QStringLiteral("SV16")), QStringLiteral("Grey"));
    // Loaded: a newer file is not read again.
    put(QStringLiteral("Photolens.2"), {QStringLiteral("SV15=Green"), QStringLiteral("SV16=Blue")});
    engine->loadphotolens();
    EXPECT_EQ(engine->dataobj->Photolensnv->getvalue(QStringLiteral("SV16")), QStringLiteral("Grey"));
    EXPECT_EQ(engine->dataobj->CurrentPhotolensDatafilename, main() + QStringLiteral("Photolens.1"));
}

// A radius of 2625 gives a box of 5250, or 52.5, and expects 52; 2675 gives 53.5 and expects 54.
// Rounding halves up would give 53 and 54, and cutting off would give 52 and 53, so neither passes
// both cases.
TEST_F(AddonData, TraceTextSetsTheFrameSizesRoundedToEven)
{
    struct tcase {
        int halfa;
        const char *framea;
    };
    for (const tcase c : std::vector<tcase>{{2625, "52"}, {2675, "54"}}) {
        SCOPED_TRACE(c.framea);
        // A round shape: its box is exactly twice the radius.
        tradiilist shape;
        shape.init();
        for (int k = 0; k < 360; ++k)
            shape.addradiilist(k, c.halfa);
        shape.makexylists();
        QStringList records{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=7")};
        // Adds the shape to the two header records, using the same shape for both sides.
        ASSERT_TRUE(tradiilist::passradiilisttoomalist2(records, &shape, &shape, true));
        tomafileobj oma;
        oma.init();
        oma.omalist = records;
        // The list is first joined into one text, which is what encodebase64 then encodes; the
        // order cannot be swapped.
        oma.listtoomastr();
        oma.encodebase64();
        engine->LoadTraceData(QString::fromLatin1(oma.omastrasbase64));
        EXPECT_GT(engine->inpshapelist->readcount(), 100);
        EXPECT_EQ(engine->inp.framea, QString::fromLatin1(c.framea)) << engine->inpshapelist->a;
        EXPECT_EQ(engine->inp.frameb, QString::fromLatin1(c.framea));
    }

    // A known size is set first, to show that a trace without a shape leaves the frame size alone.
    engine->inp.framea = QStringLiteral("50");
    engine->LoadTraceData(QStringLiteral("Sk9CPTcNCg==")); // "JOB=7" only
    EXPECT_EQ(engine->QVLLoglist.last().right(8), QStringLiteral("No shape"));
    EXPECT_EQ(engine->inp.framea, QStringLiteral("50"));
}

} // namespace
