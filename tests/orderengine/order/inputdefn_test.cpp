// The order input record on its own: clearing and defaults, the order-kind queries, the display and
// per-eye texts, routing, and the error texts gathered into one coded list.

#include "orderengine/order/inputdefn.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// Exercises tInputdefn as a plain record, without a store or an engine: a test fills public
// fields, calls a method and reads back fields or a returned text. Derived values such as the
// whole-number axis follow their source text when the method that computes them is called, not by
// themselves. Error texts wait in a field for each screen area until extracterrors gathers them,
// appending to the caller's list and setting the caller's code from the first area that has one.
// The extra items have a life of their own, since their lists can be absent, empty or filled.
TEST(Inputdefn, ClearEmptiesEveryKindOfFieldAndTheExtraItems)
{
    tInputdefn inp;
    inp.cusno = "C1";
    inp.rsph = "-2.25";
    inp.raxisint = 90;
    inp.frametypecode = 3;
    inp.rlensmat = QLatin1Char('P');
    inp.pdstep = 0.5;
    inp.NoSendOrder = true;
    // A later element is filled, because clearing just the first one of an array would otherwise
    // go unnoticed. The nested records below are there for the same reason.
    inp.fcase[2] = "CASE";
    inp.casesbin[1] = "B7";
    inp.Rcalc.cent = "2.1";
    inp.Rcalc.catresults.Catdia[4] = 7;
    inp.Finsubs.rfin = true;
    inp.LpretintConv.lens = "L1";
    inp.Inpdefaults.MaxDBl = 40;
    inp.Notwantedcode = "Nada";
    inp.MinMinusEdge = -50;
    inp.Frameerrlab = "Frame too big";
    inp.addextraitems("X1", "Extra one");

    inp.clear();

    EXPECT_TRUE(inp.cusno.isEmpty());
    EXPECT_TRUE(inp.rsph.isEmpty());
    EXPECT_EQ(inp.raxisint, 0);
    EXPECT_EQ(inp.frametypecode, 0);
    EXPECT_TRUE(inp.rlensmat.isNull());
    EXPECT_EQ(inp.pdstep, 0.0);
    EXPECT_FALSE(inp.NoSendOrder);
    EXPECT_TRUE(inp.fcase[2].isEmpty());
    EXPECT_TRUE(inp.casesbin[1].isEmpty());
    EXPECT_TRUE(inp.Rcalc.cent.isEmpty());
    EXPECT_EQ(inp.Rcalc.catresults.Catdia[4], 0);
    EXPECT_FALSE(inp.Finsubs.rfin);
    EXPECT_TRUE(inp.LpretintConv.lens.isEmpty());
    EXPECT_EQ(inp.Inpdefaults.MaxDBl, 0);
    EXPECT_TRUE(inp.Notwantedcode.isEmpty());
    // Zero, not the standard -50: clear does not load defaults, so a cleared record needs
    // setdefaults before its limits mean anything.
    EXPECT_EQ(inp.MinMinusEdge, 0);
    EXPECT_TRUE(inp.Frameerrlab.isEmpty());
    // -1 says that the lists do not exist, while 0 would be lists without items.
    EXPECT_EQ(inp.extraitemscount(), -1);
}

TEST(Inputdefn, SetdefaultsLoadsTheStandardLimits)
{
    tInputdefn inp;
    inp.setdefaults();
    const tDefaultsdefn &d = inp.Inpdefaults;
    // The table copies the values when it is built, so setdefaults has to run before it.
    // MinMinusEdge is read from the order itself, as it is not part of Inpdefaults.
    const struct {
        const char *name;
        int value;
        int expected;
    } cases[] = {
        {"defMaxInset", d.defMaxInset, 10},
        {"BifocalChangepoint", d.BifocalChangepoint, 1000},
        {"MaxDBl", d.MaxDBl, 35},
        {"MaxFrameWidth", d.MaxFrameWidth, 70},
        {"MinFrameWidth", d.MinFrameWidth, 30},
        {"MaxFrameDepth", d.MaxFrameDepth, 60},
        {"MinFrameDepth", d.MinFrameDepth, 15},
        {"MinPower", d.MinPower, -3000},
        {"MaxPower", d.MaxPower, 3000},
        {"MaxPrism", d.MaxPrism, 0},
        {"Minsph", d.Minsph, -3000},
        {"Maxsph", d.Maxsph, 3000},
        {"Maxcyl", d.Maxcyl, 1000},
        {"MinAdd", d.MinAdd, 0},
        {"MaxAdd", d.MaxAdd, 800},
        {"MaxMonopd", d.MaxMonopd, 0},
        {"MinAboveRim", d.MinAboveRim, 700},
        {"LabCorridorAllowance", d.LabCorridorAllowance, 0},
        {"LargeSphDiff", d.LargeSphDiff, 8},
        {"LargeCyldiff", d.LargeCyldiff, 8},
        {"MinMinusEdge", inp.MinMinusEdge, -50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
    // The flags are tested together, so a failure does not tell which of them is set.
    EXPECT_FALSE(d.ForceMono || d.AllowInsetonNearpd || d.PDismono || d.LabUsesMinEdge ||
                 d.Strictfamilycheck);
}

TEST(Inputdefn, ClearerrorsEmptiesAllErrorAndWarningTexts)
{
    tInputdefn inp;
    // Pointers to the fields let one loop fill them. An error field added to the record must be
    // added here too, or nothing checks that clearerrors empties it.
    for (QString *s : {&inp.rcolourerrlab,    &inp.lcolourerrlab, &inp.rcorrerrlab,    &inp.lcorrerrlab,
                       &inp.rlenserrlab,      &inp.llenserrlab,   &inp.coaterrlab,     &inp.tinterrlab,
                       &inp.uverrlab,         &inp.oterrlab,      &inp.refererrlab,    &inp.trayerrlab,
                       &inp.rrxerrlab,        &inp.lrxerrlab,     &inp.rprismerrlab,   &inp.lprismerrlab,
                       &inp.rpderrlab,        &inp.lpderrlab,     &inp.Freeformerrlab, &inp.Frameerrlab,
                       &inp.Smalldepthlab,    &inp.SmallWidthlab, &inp.Smallheightlab, &inp.Smalldbllab,
                       &inp.Shapepdlab,       &inp.Diaerrlab,     &inp.Specinserrlab,  &inp.Traceerrlab,
                       &inp.ShapeSourceerrlab})
        *s = "problem";
    inp.inperror = 21209;
    inp.cusno = "C1";

    inp.clearerrors();

    QStringList t;
    int code = 0;
    // extracterrors serves as the probe for what is left. It is asked with true, because with
    // false a remaining small-height text would not be listed.
    inp.extracterrors(t, true, code);
    EXPECT_TRUE(t.isEmpty()) << t.join('|').toStdString();
    EXPECT_TRUE(inp.ShapeSourceerrlab.isEmpty()); // hidden behind Traceerrlab in the list
    EXPECT_EQ(inp.inperror, 0);
    // Order data stays; just the error state is reset.
    EXPECT_EQ(inp.cusno, "C1");
}

TEST(Inputdefn, OrderKindQueriesByOrderType)
{
    // Type 11 is both glazed and uncut, so neither query can be replaced by the opposite of the
    // other. Types 31, 51 and 61 answer no to all four. Text that is not a number, such as x1,
    // behaves like 0.
    const struct {
        const char *type;
        bool glazed, hasframe, uncut, rx;
    } cases[] = {
        {"0", false, false, true, true},    {"1", true, true, false, true},
        {"11", true, false, true, true},    {"21", true, true, false, true},
        {"31", false, false, false, false}, {"41", true, true, false, true},
        {"51", false, false, false, false}, {"61", false, false, false, false},
        {"", false, false, true, true}, // empty text converts to 0: an uncut order
        {"x1", false, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        tInputdefn inp;
        inp.ordertypecode = c.type;
        EXPECT_EQ(inp.Glazedorder(), c.glazed);
        EXPECT_EQ(inp.OrderhasFrame(), c.hasframe);
        EXPECT_EQ(inp.UncutOrder(), c.uncut);
        EXPECT_EQ(inp.RxOrder(), c.rx);
    }
}

TEST(Inputdefn, FinishedUncutNeedsAnUncutOrderWithEveryEnteredEyeFinished)
{
    // The right eye is entered by its sphere and the left by its cylinder, so either power is
    // enough. The mark of an eye that was not entered is ignored: with a right sphere alone,
    // finleft may be false. Type 11 gives false even with both eyes finished, although UncutOrder
    // accepts it, so the two methods do not select the same orders.
    const struct {
        const char *type;
        const char *rsph, *lcyl;
        bool finright, finleft, expected;
    } cases[] = {
        {"0", "", "", true, true, false}, // neither eye entered
        {"0", "-1.00", "", true, false, true},
        {"0", "-1.00", "", false, true, false},
        {"0", "", "-0.50", false, true, true},
        {"0", "", "-0.50", false, false, false},
        {"0", "-1.00", "-0.50", true, false, false},
        {"0", "-1.00", "-0.50", true, true, true},
        {"11", "-1.00", "-0.50", true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.rsph + "/" + c.lcyl);
        tInputdefn inp;
        inp.ordertypecode = c.type;
        inp.rsph = c.rsph;
        inp.lcyl = c.lcyl;
        inp.finright = c.finright;
        inp.finleft = c.finleft;
        EXPECT_EQ(inp.FinishedUncut(), c.expected);
    }
}

TEST(Inputdefn, SmallConversionsAndPresence)
{
    QString s = "1,25,5";
    // The text is changed in place and just the first comma becomes a point, so the second one
    // stays.
    tInputdefn::checkcomma(s);
    EXPECT_EQ(s, "1.25,5");

    tInputdefn inp;
    inp.raxis = "90.6";
    inp.laxis = "-12.9";
    inp.SetAxisint();
    EXPECT_EQ(inp.raxisint, 90);
    EXPECT_EQ(inp.laxisint, -12); // towards zero
    inp.raxis.clear();
    // raxisint keeps its old 90 until this call; after any change of the axis text it has to be
    // computed again. Empty text gives 0.
    inp.SetAxisint();
    EXPECT_EQ(inp.raxisint, 0);

    EXPECT_FALSE(inp.rightentered());
    inp.rcyl = "-0.25";
    EXPECT_TRUE(inp.rightentered());
    // The left axis still holds -12.9 from above, so an axis without a power does not make an eye
    // entered.
    EXPECT_FALSE(inp.leftentered());

    // Leading spaces and letter case do not matter, but the two letters OW are too short to count.
    inp.libframecode = "  own frame";
    EXPECT_TRUE(inp.Ownframerequested());
    inp.libframecode = "OW";
    EXPECT_FALSE(inp.Ownframerequested());

    EXPECT_FALSE(inp.FCasePresent());
    // One filled element is enough, wherever it stands in the array.
    inp.fcase[2] = "C9";
    EXPECT_TRUE(inp.FCasePresent());

    EXPECT_FALSE(inp.Boxhtsupplied());
    // Kitting is a list separated by upright bars. Its items are compared whole and without regard
    // to case, so the longer EyeRulers below does not match.
    inp.Kitting = "Cloth|eyeruler";
    EXPECT_TRUE(inp.Boxhtsupplied());
    inp.Kitting = "EyeRulers|Case";
    EXPECT_FALSE(inp.Boxhtsupplied());

    EXPECT_FALSE(inp.dummyframe("DUM1,DUM2")); // no lens code yet
    // The lens code is looked up in the comma-separated list, so the same order is a dummy frame
    // for one list and not for another.
    inp.rlenscode = "DUM2";
    EXPECT_TRUE(inp.dummyframe("DUM1,DUM2"));
    EXPECT_FALSE(inp.dummyframe("DUM1"));

    for (int code : {0, 1, 2})
        EXPECT_TRUE(tInputdefn::HtIsHCL(code)) << code;
    // Codes outside 0 to 2 are refused, negative ones included.
    for (int code : {3, 4, 9, -1})
        EXPECT_FALSE(tInputdefn::HtIsHCL(code)) << code;
}

TEST(Inputdefn, ExtraItemsKeepCodesAndDescriptionsInStep)
{
    tInputdefn inp;
    EXPECT_EQ(inp.extraitemscount(), -1);
    // A lookup without lists gives empty text, so callers need not ask for the count first.
    EXPECT_TRUE(inp.findextraitemscode(0).isEmpty());
    inp.initextraitems();
    EXPECT_EQ(inp.extraitemscount(), 0);
    inp.addextraitems("A", "Alpha");
    inp.addextraitems("B", "Beta");
    EXPECT_EQ(inp.extraitemscount(), 2);
    EXPECT_EQ(inp.findextraitemscode(1), "B");
    EXPECT_EQ(inp.findextraitemsdescrip(0), "Alpha");
    // Positions past the end or below zero give empty text as well.
    EXPECT_TRUE(inp.findextraitemscode(2).isEmpty());
    EXPECT_TRUE(inp.findextraitemsdescrip(-1).isEmpty());
    inp.doneextraitems();
    EXPECT_EQ(inp.extraitemscount(), -1);
    inp.addextraitems("C", "Gamma"); // makes the lists again
    // One item, not three: doneextraitems dropped A and B for good.
    EXPECT_EQ(inp.extraitemscount(), 1);
    EXPECT_EQ(inp.findextraitemsdescrip(0), "Gamma");
}

TEST(Inputdefn, NotWantedCodeIsNoneUntilTheOrderSetsItsOwn)
{
    tInputdefn inp;
    EXPECT_TRUE(inp.inpnullcode("None"));
    EXPECT_EQ(inp.Notwantedcode, "None");
    // The comparison respects letter case.
    EXPECT_FALSE(inp.inpnullcode("none"));
    // Empty text means not wanted whatever code the order uses.
    EXPECT_TRUE(inp.inpnullcode(""));
    inp.Notwantedcode = "NONE";
    // The order's own code replaces None instead of being accepted beside it.
    EXPECT_FALSE(inp.inpnullcode("None"));
    EXPECT_TRUE(inp.inpnullcode("NONE"));
}

TEST(Inputdefn, DisplayTexts)
{
    EXPECT_EQ(tInputdefn::Makehtstr("22", 3), "22 Above RIM");
    EXPECT_EQ(tInputdefn::Makehtstr("22", 0), "22 On HCL");
    // An unknown height code still shows the height, with the separating space at its end.
    EXPECT_EQ(tInputdefn::Makehtstr("22", 9), "22 ");
    // Without a height there is no label either.
    EXPECT_TRUE(tInputdefn::Makehtstr("", 1).isEmpty());

    EXPECT_EQ(tInputdefn::Makeprismstr("1.50", "IN"), "1.50 IN");
    EXPECT_EQ(tInputdefn::Makeprismstr("0.01", "UP"), "0.01 UP");
    // A prism of zero or less, or an empty one, gives no text, so a direction never stands alone.
    // 0.01 is enough to be shown.
    EXPECT_TRUE(tInputdefn::Makeprismstr("0.00", "UP").isEmpty());
    EXPECT_TRUE(tInputdefn::Makeprismstr("-1", "UP").isEmpty());
    EXPECT_TRUE(tInputdefn::Makeprismstr("", "UP").isEmpty());

    tInputdefn inp;
    inp.rtintdescrip = "Brown 50%";
    inp.ltintdescrip = "Grey 50%";
    // The user's own wording goes before the left tint description. The right eye has none and
    // falls back to rtintdescrip.
    inp.lusertintdescrip = "Grey as sample";
    EXPECT_EQ(inp.gettintdescrip(0), "Brown 50%");
    EXPECT_EQ(inp.gettintdescrip(1), "Grey as sample");
    // An unknown eye code gives empty text here, whereas findfreeform answers it with the right
    // value.
    EXPECT_TRUE(inp.gettintdescrip(2).isEmpty());
}

TEST(Inputdefn, FreeformAnswersArePerEyeTexts)
{
    // Answers are separated by upright bars, the name ends at the first equals sign and a
    // semicolon parts right from left. In Note=a=b;c the name is therefore Note and the right
    // value a=b. A name without an equals sign, or one that is not there, gives empty text.
    const struct {
        const char *answers, *field;
        int eye;
        const char *expected;
    } cases[] = {
        {"Corridor=14;~", "Corridor", 1, "14"}, // "~" repeats the right value
        {"Corridor=14;~", "Corridor", 0, "14"},
        {"Wrap=5;6|Corridor=14;16", "Corridor", 1, "16"},
        {"Wrap=5;6|Corridor=14;16", "Corridor", 2, "14"}, // any other eye code reads the right part
        {"Wrap=5;6|Corridor=14;16", "Wrap", 1, "6"},
        {"Wrap=5", "Wrap", 1, "5"}, // one value serves both eyes
        {"Note=a=b;c", "Note", 0, "a=b"},
        {"Corridor", "Corridor", 0, ""},
        {"Wrap=5;6", "Corridor", 0, ""},
        {"", "Corridor", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.answers) + " " + c.field + " " + std::to_string(c.eye));
        tInputdefn inp;
        inp.freeformanswerstr = c.answers;
        EXPECT_EQ(inp.findfreeform(c.field, c.eye), c.expected);
    }
}

TEST(Inputdefn, CorridorsComeFromTheFreeformAnswerOnlyWhenBothAreEmpty)
{
    tInputdefn inp;
    // The leading letter of each value is dropped, so S14 is stored as 14 and S16 as 16.
    inp.freeformanswerstr = "Wrap=5;5|Corridor=S14;S16";
    inp.extractcorridordata();
    EXPECT_EQ(inp.rcorridor, "14");
    EXPECT_EQ(inp.lcorridor, "16");

    inp.rcorridor.clear();
    // One typed corridor blocks the whole step: the right one stays empty although the answer
    // holds a value for it.
    inp.lcorridor = "11";
    inp.extractcorridordata();
    EXPECT_TRUE(inp.rcorridor.isEmpty());
    EXPECT_EQ(inp.lcorridor, "11");

    inp.lcorridor.clear();
    // Values without a letter are taken as they are, and the tilde copies the right one to the
    // left.
    inp.freeformanswerstr = "Corridor=12;~";
    inp.extractcorridordata();
    EXPECT_EQ(inp.rcorridor, "12");
    EXPECT_EQ(inp.lcorridor, "12");
}

TEST(Inputdefn, RoutesFromLensCodesOrSemiFinishedLines)
{
    tInputdefn inp;
    QChar r;
    QChar l;
    inp.rlenscode = "F123";
    inp.llenscode = "X9";
    // With true as last argument the routes come from the lens codes: F123 gives F and X9 gives S.
    inp.DetermineRoute(r, l, QString(), true);
    EXPECT_EQ(r, QLatin1Char('F'));
    EXPECT_EQ(l, QLatin1Char('S'));
    inp.rlenscode.clear();
    inp.llenscode = "f1";
    // The empty right code gives B, and so does the left f1 in lower case.
    inp.DetermineRoute(r, l, QString(), true);
    EXPECT_EQ(r, QLatin1Char('B'));
    EXPECT_EQ(l, QLatin1Char('B'));

    // manufacturer, code, diameter, base, add, eye
    const QString sfdata = "M1,SF1,70,4,,L|M1,SF2,70,4,,X";
    // With false the lines decide and the lens codes are not used: the left still holds f1 but now
    // gives S, because its line ends in L. The line marked X serves neither eye, which leaves the
    // right at B.
    inp.DetermineRoute(r, l, sfdata, false);
    EXPECT_EQ(r, QLatin1Char('B'));
    EXPECT_EQ(l, QLatin1Char('S'));
    inp.finleft = true;
    // The finished mark goes before the line: the left has a line of its own and still gives F.
    inp.DetermineRoute(r, l, "M1,SF1,70,4,,R|M1,SF2,70,4,,L", false);
    EXPECT_EQ(r, QLatin1Char('S'));
    EXPECT_EQ(l, QLatin1Char('F'));
    inp.finright = true;
    // Here the left has no line at all, and the mark alone gives F.
    inp.DetermineRoute(r, l, "M1,SF1,70,4,,R", false);
    EXPECT_EQ(r, QLatin1Char('F'));
    EXPECT_EQ(l, QLatin1Char('F'));
}

TEST(Inputdefn, LensRouteStopsSendingOnlyForAStopManufacturer)
{
    tInputdefn inp;
    EXPECT_TRUE(inp.CheckLensRoute("L1", "ACME", ""));
    // An empty route accepts every lens line tried here; otherwise the manufacturer must equal the
    // route, letter case aside.
    EXPECT_TRUE(inp.CheckLensRoute("L1", "acme", "ACME"));
    EXPECT_FALSE(inp.NoSendOrder);
    EXPECT_FALSE(inp.CheckLensRoute("L1", "ACME", "OTHER"));
    // A refused manufacturer is reported by the return value alone and leaves the order free to be
    // sent.
    EXPECT_FALSE(inp.NoSendOrder);
    // Stop differs from the route OTHER and would be refused like ACME, but it is accepted and
    // marks the order as not to be sent.
    EXPECT_TRUE(inp.CheckLensRoute("L1", "Stop", "OTHER"));
    EXPECT_TRUE(inp.NoSendOrder);
    EXPECT_TRUE(inp.CheckLensRoute("L1", "ACME", "OTHER")); // once set, every route passes
}

// ---- Error texts --------------------------------------------------------------------------------------

TEST(Inputdefn, EachScreenAreaGivesItsOwnCode)
{
    // Pointers to members let one loop try each field on a fresh order. Right and left share a
    // code, and so do some areas: colour and tint both give 21203, trace and shape source both
    // 21215.
    const struct {
        QString tInputdefn::*field;
        int code;
    } cases[] = {
        {&tInputdefn::rlenserrlab, 21201},       {&tInputdefn::llenserrlab, 21201},
        {&tInputdefn::rcorrerrlab, 21225},       {&tInputdefn::lcorrerrlab, 21225},
        {&tInputdefn::rcolourerrlab, 21203},     {&tInputdefn::lcolourerrlab, 21203},
        {&tInputdefn::coaterrlab, 21202},        {&tInputdefn::tinterrlab, 21203},
        {&tInputdefn::uverrlab, 21204},          {&tInputdefn::Freeformerrlab, 21205},
        {&tInputdefn::oterrlab, 21206},          {&tInputdefn::refererrlab, 21207},
        {&tInputdefn::trayerrlab, 21208},        {&tInputdefn::rrxerrlab, 21209},
        {&tInputdefn::lrxerrlab, 21209},         {&tInputdefn::rprismerrlab, 21210},
        {&tInputdefn::lprismerrlab, 21210},      {&tInputdefn::rpderrlab, 21211},
        {&tInputdefn::lpderrlab, 21211},         {&tInputdefn::Frameerrlab, 21212},
        {&tInputdefn::Smalldepthlab, 21114},     {&tInputdefn::SmallWidthlab, 21113},
        {&tInputdefn::Smallheightlab, 21116},    {&tInputdefn::Smalldbllab, 21115},
        {&tInputdefn::Shapepdlab, 21120},        {&tInputdefn::Diaerrlab, 21213},
        {&tInputdefn::Specinserrlab, 21214},     {&tInputdefn::Traceerrlab, 21215},
        {&tInputdefn::ShapeSourceerrlab, 21215},
    };
    int i = 0;
    for (const auto &c : cases) {
        // A pointer to a member has no name to print, so the row number identifies a failing case.
        SCOPED_TRACE(i++);
        tInputdefn inp;
        inp.*c.field = "Right Problem";
        // The list starts with a line to show that texts are appended and the caller's own lines
        // stay in front.
        QStringList t{"earlier line"};
        int code = 0;
        inp.extracterrors(t, true, code);
        EXPECT_EQ(t, QStringList({"earlier line", "Right Problem"}));
        EXPECT_EQ(code, c.code);
    }
}

TEST(Inputdefn, ErrorsComeInScreenOrderAndTheFirstCodeStands)
{
    tInputdefn inp;
    // The frame text is set before the power text, yet it comes out after it: the order of the
    // areas counts, not that of the assignments.
    inp.Frameerrlab = "Frame: too wide";
    inp.rrxerrlab = "Right Sph: out of range";
    inp.Diaerrlab = "Diameter too small";
    inp.rlenserrlab.clear();
    QStringList t;
    int code = 0;
    inp.extracterrors(t, true, code);
    EXPECT_EQ(t, QStringList({"Right Sph: out of range", "Frame: too wide", "Diameter too small"}));
    // The power area comes first of the three filled ones. Frame would have given 21212 and
    // diameter 21213.
    EXPECT_EQ(code, 21209);

    // A caller that already holds a code keeps it.
    t.clear();
    // Just a code of 0 is replaced; the three texts are still added to the list.
    code = 17;
    inp.extracterrors(t, true, code);
    EXPECT_EQ(t.size(), 3);
    EXPECT_EQ(code, 17);

    // Every area filled: the whole fixed order, the trace text standing for the shape source.
    tInputdefn all;
    // The rows stand in the order in which extracterrors must list them, so moving a row changes
    // what the test demands.
    const std::pair<QString *, const char *> order[] = {
        {&all.rlenserrlab, "rlens"},   {&all.llenserrlab, "llens"},     {&all.rcorrerrlab, "rcorr"},
        {&all.lcorrerrlab, "lcorr"},   {&all.rcolourerrlab, "rcol"},    {&all.lcolourerrlab, "lcol"},
        {&all.coaterrlab, "coat"},     {&all.tinterrlab, "tint"},       {&all.uverrlab, "uv"},
        {&all.Freeformerrlab, "ff"},   {&all.oterrlab, "ot"},           {&all.refererrlab, "ref"},
        {&all.trayerrlab, "tray"},     {&all.rrxerrlab, "rrx"},         {&all.lrxerrlab, "lrx"},
        {&all.rprismerrlab, "rprism"}, {&all.lprismerrlab, "lprism"},   {&all.rpderrlab, "rpd"},
        {&all.lpderrlab, "lpd"},       {&all.Frameerrlab, "frame"},     {&all.Smalldepthlab, "depth"},
        {&all.SmallWidthlab, "width"}, {&all.Smallheightlab, "height"}, {&all.Smalldbllab, "dbl"},
        {&all.Shapepdlab, "shapepd"},  {&all.Diaerrlab, "dia"},         {&all.Specinserrlab, "specins"},
        {&all.Traceerrlab, "trace"},
    };
    QStringList expected;
    // Fills the field and notes its text in one pass, which keeps the order under test and the
    // expected list in step.
    for (const auto &[field, text] : order) {
        *field = text;
        expected.append(text);
    }
    // Left out of the expected list on purpose: while a trace text is present, the shape source
    // text is not listed.
    all.ShapeSourceerrlab = "shapesource";
    t.clear();
    code = 0;
    all.extracterrors(t, true, code);
    EXPECT_EQ(t, expected);
    EXPECT_EQ(code, 21201);
}

TEST(Inputdefn, WithoutAScreenWarningsBecomeRequestsForConfirmation)
{
    tInputdefn inp;
    inp.Smalldepthlab = "Depth 12 is small";
    inp.SmallWidthlab = "Width 28 is small";
    inp.Smallheightlab = "Height 10 is small";
    inp.Smalldbllab = "DBL 12 is small";
    inp.Shapepdlab = "Shape and PD disagree";
    inp.Specinserrlab = "Centre too thin";

    QStringList t;
    int code = 0;
    // The false stands for an order without a screen. The small-size and shape texts are then
    // replaced by fixed requests, so the measured numbers are lost, while a real error such as the
    // centre thickness passes unchanged.
    inp.extracterrors(t, false, code);
    EXPECT_EQ(t, QStringList({"Please confirm small depth", "Please confirm small width",
                              "Please confirm small DBL", "Please confirm Shape/PD", "Centre too thin"}));
    // The code of the small depth, the first area listed; turning a warning into a request does
    // not change its code.
    EXPECT_EQ(code, 21114);

    // A small height alone asks nothing; the next area's code is the first.
    tInputdefn heightonly;
    heightonly.Smallheightlab = "Height 10 is small";
    heightonly.ShapeSourceerrlab = "No shape";
    t.clear();
    code = 0;
    heightonly.extracterrors(t, false, code);
    EXPECT_EQ(t, QStringList({"No shape"}));
    // Had the small height counted, the code would be its own 21116.
    EXPECT_EQ(code, 21215);
}

} // namespace
