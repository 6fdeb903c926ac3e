// The prescription, prism, PD and height checks: the exact messages the order-entry screen shows,
// built from its labels and the English message texts, with "." and "," decimal marks.

#include "foundation/conversions.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvlmessages.h"
#include "orderengine/order/inputdefn.h"
#include "platform/formatsettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{

// Builds the English message table on the first call and hands every test the same object
// afterwards. The static lives until the program ends, so the returned reference stays valid
// however long a test keeps it.
const tmessagesdefn::userconstdefn &english()
{
    // The lambda is called on the spot so that the table can be filled while still writable and
    // then be held as const. Only the inpmess part outlives the call.
    static const tmessagesdefn::userconstdefn m = [] {
        tmessagesdefn all;
        readmessagerecord(all, nullptr);
        return all.inpmess;
    }();
    return m;
}

// Sets both marks, so that the decimal and the thousands mark can't end up as the same character.
platform::FormatSettings commasettings()
{
    platform::FormatSettings s;
    s.decimalSeparator = QLatin1Char(',');
    s.thousandSeparator = QLatin1Char('.');
    return s;
}

// A locale with "," as its decimal mark, for the program and the user alike.
class CommaLocale
{
public:
    // m_user is set up before the body runs, so both the user settings and the program's own
    // settings carry the comma once the object exists.
    CommaLocale() : m_user(commasettings()) { initformatsettingsfrom(commasettings()); }

private:
    // Declared first, so it is constructed before m_user and before the constructor body changes
    // the program's settings, and is destroyed last. Keep this order: later tests expect "." again
    // once a CommaLocale has gone.
    FormatGlobalsScope m_globals;
    platform::ScopedUserFormatSettings m_user;
};

// Starting point for most tests: the defaults, then lens form 4 on both eyes. That form accepts an
// add, so a test of single vision or another form has to set rlensform or llensform itself.
tInputdefn freshrecord()
{
    tInputdefn inp;
    inp.setdefaults();
    inp.rlensform = 4; // Varifocal
    inp.llensform = 4;
    return inp;
}

// One call of checkvalue and its message, where an empty expected text means the value passes. The
// limits come in two scales: -3000 to 3000 is reported as -30 and 30, while 0.5 to 10 and 0 to 180
// are reported as they stand. The step is in plain units in every row.
struct ValueCase {
    const char *value;
    double minval, maxval, step;
    const char *expected;
};

// Covers range, step and numeric checks together, because they share one message and a later check
// can decide which text remains.
TEST(RxChecks, CheckValueRangesStepsAndEighths)
{
    // A step of 0.12 means eighths: 2.125 may be typed as 2.12 or 2.13, and 1.375 as 1.38, but
    // 2.20 lies between 2.125 and 2.25 and fails. Text that isn't a number keeps its own message
    // where the range includes 0, as for "abc"; with a minimum of 0.5, "x" is reported as below
    // the minimum instead.
    const ValueCase cases[] = {
        {"2.13", -3000, 3000, 0.12, ""}, // eighths written with two decimals
        {"2.12", -3000, 3000, 0.12, ""},
        {"-1.38", -3000, 3000, 0.12, ""},
        {"0.63", -3000, 3000, 0.12, ""},
        {"2.20", -3000, 3000, 0.12, "R Sphere Has to be in steps of 0.125"},
        {"1.30", -3000, 3000, 0.25, "R Sphere Has to be in steps of 0.25"},
        {"30.00", -3000, 3000, 0.25, ""},
        {"30.25", -3000, 3000, 0.25, "R Sphere Above Maximum value 30"},
        {"-30.25", -3000, 3000, 0.25, "R Sphere Below Minimum value -30"},
        {"abc", -3000, 3000, 0.25, "R Sphere Must be numeric"},
        {"x", 0.5, 10, 0.25, "R Sphere Below Minimum value 0.5"},   // the range test replaces it
        {"64", 2500, 4000, 0.5, "R Sphere Above Maximum value 40"}, // limits in hundredths
        {"181", 0, 180, 1, "R Sphere Above Maximum value 180"},
        {"90.5", 0, 180, 1, "R Sphere Has to be in steps of 1"},
        {"", -3000, 3000, 0.25, ""},
        {"1.37", -3000, 3000, 0, ""}, // no step given: only the range counts
    };
    for (const ValueCase &c : cases) {
        // Must start empty for each case, since checkvalue leaves a message that is already there
        // alone.
        QString err;
        // The label is passed with a blank on each side, and the expected texts show that these
        // are trimmed before the message is built.
        tInputdefn::checkvalue(err, QString::fromLatin1(c.value), c.minval, c.maxval, c.step,
                               QStringLiteral(" R Sphere "), english());
        EXPECT_EQ(err, QString::fromLatin1(c.expected)) << c.value;
    }
    // 99 is far above the maximum of 1, yet the earlier text stands. Callers can therefore run
    // several checks into one string and show the first failure.
    QString first = QStringLiteral("earlier");
    tInputdefn::checkvalue(first, QStringLiteral("99"), 0, 1, 0.25, QStringLiteral("R"), english());
    EXPECT_EQ(first, QStringLiteral("earlier"));
}

// The comma has to work in both directions: in the typed value and in the limit or step quoted in
// the message.
TEST(RxChecks, CheckValueWithCommaDecimalMark)
{
    // Has to stay in scope to the end of the test, as the settings last only as long as this
    // object.
    CommaLocale comma;
    QString err;
    tInputdefn::checkvalue(err, QStringLiteral("2,20"), -3000, 3000, 0.12, QStringLiteral("R Sphere"),
                           english());
    EXPECT_EQ(err, QStringLiteral("R Sphere Has to be in steps of 0,125"));
    // Without this the step message from the first call would stay and hide the result of the next
    // one.
    err.clear();
    tInputdefn::checkvalue(err, QStringLiteral("0,25"), 0.5, 10, 0.25, QStringLiteral("R Add"), english());
    EXPECT_EQ(err, QStringLiteral("R Add Below Minimum value 0,5"));
    err.clear();
    // 2,13 is the two-decimal form of 2.125, so it passes the eighths step just as "2.13" does
    // with a point.
    tInputdefn::checkvalue(err, QStringLiteral("2,13"), -3000, 3000, 0.12, QStringLiteral("R Sphere"),
                           english());
    EXPECT_EQ(err, QString());
}

// A named change to a valid record and the message expected for each eye, empty for none. The
// prism test uses the same type; the name is printed when an expectation fails.
struct RxCase {
    const char *name;
    std::function<void(tInputdefn &)> setup;
    const char *right;
    const char *left;
};

// Each case changes a valid prescription as little as it can, and both eyes are compared, so a
// message that lands on the wrong eye fails too.
TEST(RxChecks, PrescriptionMessagesPerEye)
{
    const RxCase cases[] = {
        {"plain", [](tInputdefn &) {}, "", ""},
        {"eighths sphere", [](tInputdefn &i) { i.rsph = "-1.38"; }, "", ""},
        {"zero cyl with axis",
         [](tInputdefn &i) {
             // The cylinder is typed but zero, which counts like a missing one: an axis beside it
             // draws the warning.
             i.rcyl = "0";
             i.raxis = "90";
         },
         "Cylinder Warning, Axis but zero cyl!", ""},
        {"cyl without axis",
         [](tInputdefn &i) {
             i.rcyl = "-1.00";
             i.raxis.clear();
         },
         "Axis required", ""},
        {"zero axis",
         [](tInputdefn &i) {
             i.lcyl = "-1.00";
             i.laxis = "0";
         },
         "", "Zero is axis not allowed"},
        {"zero axis allowed",
         [](tInputdefn &i) {
             // The same input as the case before; only inpallow0axis differs, and it turns the
             // error into a pass.
             i.lcyl = "-1.00";
             i.laxis = "0";
             i.inpallow0axis = true;
         },
         "", ""},
        {"axis too big",
         [](tInputdefn &i) {
             i.rcyl = "-1.00";
             i.raxis = "181";
         },
         "Right Axis Above Maximum value 180", ""},
        {"axis off step",
         [](tInputdefn &i) {
             i.rcyl = "-1.00";
             i.raxis = "90.5";
         },
         "Right Axis Has to be in steps of 1", ""},
        {"cyl too big", [](tInputdefn &i) { i.rcyl = "-10.25"; }, "Right Cylinder Below Minimum value -10",
         ""},
        {"sum of powers",
         [](tInputdefn &i) {
             // Each power is within its own range, the sphere down to -30 and the cylinder down to
             // -10, but -25.00 + -6.00 = -31.00 is below -30. Only the check of the sum can catch
             // this.
             i.rsph = "-25.00";
             i.rcyl = "-6.00";
         },
         "Right Sphere+Cylinder Below Minimum value -30", ""},
        {"cyl without sphere", [](tInputdefn &i) { i.rsph.clear(); }, "Please enter sphere", ""},
        {"no sphere at all",
         [](tInputdefn &i) {
             // With both eyes blank the request for a sphere appears once, on the right.
             i.rsph.clear();
             i.lsph.clear();
             i.rcyl.clear();
             i.lcyl.clear();
             i.raxis.clear();
             i.laxis.clear();
         },
         "Please enter sphere", ""},
        {"axis without cyl right",
         [](tInputdefn &i) {
             i.rcyl.clear();
             i.raxis = "0.4";
         },
         "Cylinder Warning, Axis but zero cyl!", ""},
        {"axis below half without cyl left",
         [](tInputdefn &i) {
             // The left eye lets an axis of 0.4 without a cylinder pass, while the right eye warns
             // about the same value in the case above.
             i.lcyl.clear();
             i.laxis = "0.4";
         },
         "", ""},
        {"axis without cyl left",
         [](tInputdefn &i) {
             i.lcyl.clear();
             i.laxis = "5";
         },
         "", "Cylinder Warning, Axis but zero cyl!"},
        {"small add", [](tInputdefn &i) { i.radd = "0.25"; }, "Right Add Below Minimum value", ""},
        {"add too big", [](tInputdefn &i) { i.ladd = "8.25"; }, "", "Left Add Above Maximum value 8"},
        {"add in the description",
         [](tInputdefn &i) {
             // 8.25 is over the maximum of 8, as the case above shows, but it passes when the lens
             // description contains the same figure.
             i.ladd = "8.25";
             i.llensdescrip = "Office 8.25";
         },
         "", ""},
        {"add on single vision",
         [](tInputdefn &i) {
             // Lens form 1 is single vision, where an add of any normal size is refused unless
             // Allow_AddonSV is set, as in the next case.
             i.rlensform = 1;
             i.radd = "2.00";
         },
         "Right Invalid Add", ""},
        {"add on single vision allowed",
         [](tInputdefn &i) {
             i.rlensform = 1;
             i.radd = "2.00";
             i.Allow_AddonSV = true;
         },
         "", ""},
        {"negative add degressive",
         [](tInputdefn &i) {
             // Lens form 5 takes a negative add, so -1.00 isn't reported as below a minimum.
             i.rlensform = 5;
             i.radd = "-1.00";
         },
         "", ""},
        {"add needed",
         [](tInputdefn &i) {
             // MinAdd is in hundredths, so 75 means 0.75. The right add of 2.00 satisfies it; the
             // left add was never filled in, so only the left eye is told that one is required.
             i.inpaddisneeded = true;
             i.Inpdefaults.MinAdd = 75;
             i.radd = "2.00";
         },
         "", "Add required"},
        {"add below needed minimum",
         [](tInputdefn &i) {
             // 0.50 is below the needed 0.75 and 1.00 is above it. The message names the limit
             // here, unlike the plain "small add" case, where no MinAdd applies.
             i.inpaddisneeded = true;
             i.Inpdefaults.MinAdd = 75;
             i.radd = "0.50";
             i.ladd = "1.00";
         },
         "Right Add Below Minimum value 0.75", ""},
        {"two decimals",
         [](tInputdefn &i) {
             // With this flag on, 2.5 is refused and 2.50 accepted although the number is the
             // same. The axis is exempt: the record's "90" raises no message.
             i.inpcheckformatdecpts = true;
             i.rsph = "2.5";
         },
         "Right Sphere Is not in correct format", ""},
        {"two decimals pass",
         [](tInputdefn &i) {
             i.inpcheckformatdecpts = true;
             i.rsph = "2.50";
         },
         "", ""},
        {"needs a sign",
         [](tInputdefn &i) {
             // An unsigned 2.00 could be meant as plus or minus, so the sign has to be typed. Zero
             // is the exception, as the next case shows.
             i.inprxNeedsaSign = true;
             i.lsph = "2.00";
         },
         "", "Left Sphere needs a sign"},
        {"zero needs no sign",
         [](tInputdefn &i) {
             i.inprxNeedsaSign = true;
             i.lsph = "0.00";
         },
         "", ""},
        {"minus cyl",
         [](tInputdefn &i) {
             // +1.00 is within the cylinder range; only the minus-cylinder rule refuses it.
             i.inprxminuscyl = true;
             i.rcyl = "+1.00";
         },
         "Right Cylinder has to be in minus cyl", ""},
        {"not numeric", [](tInputdefn &i) { i.rsph = "2.x"; }, "Right Sphere Must be numeric", ""},
        {"absurd powers",
         [](tInputdefn &i) {
             // Twenty digits don't fit a 64-bit integer. The value must still be reported as above
             // 30, not wrap round into the valid range, and the sum with the cylinder mustn't
             // replace that message.
             i.rsph = "99999999999999999999";
             i.rcyl = "-1.00";
         },
         "Right Sphere Above Maximum value 30", ""},
    };
    for (const RxCase &c : cases) {
        // A new record for each case, so that flags such as inpallow0axis don't leak into the next
        // one.
        tInputdefn inp = freshrecord();
        // A valid prescription for both eyes. It is filled in before setup runs, so that a case
        // can overwrite or clear single fields.
        inp.rsph = "-2.00";
        inp.rcyl = "-0.50";
        inp.raxis = "90";
        inp.lsph = "-1.75";
        inp.lcyl = "-0.75";
        inp.laxis = "85";
        c.setup(inp);
        // The last argument is the power step, and 0 switches that check off, which lets -1.38
        // through. The axis keeps its own step of 1 regardless.
        inp.inpcheckrx("Right", "Left", "Sphere", "Cylinder", "Axis", "Add", english(), 0);
        EXPECT_EQ(inp.rrxerrlab, QString::fromLatin1(c.right)) << c.name;
        EXPECT_EQ(inp.lrxerrlab, QString::fromLatin1(c.left)) << c.name;
    }
}

// Runs the same input under both decimal marks, with commas and a point mixed in one record,
// because the typed mark need not match the locale.
TEST(RxChecks, PrescriptionTakesEitherDecimalMark)
{
    for (bool comma : {false, true}) {
        // Holds the comma settings for the second pass only. The optional is destroyed at the end
        // of each pass, so the first runs with the normal settings.
        std::optional<CommaLocale> guard;
        if (comma)
            guard.emplace();
        tInputdefn inp = freshrecord();
        inp.rsph = "-1,25";
        inp.rcyl = "-0,50";
        inp.raxis = "180";
        inp.radd = "2,00";
        inp.lsph = "+0.75";
        inp.inpcheckrx("Right", "Left", "Sphere", "Cylinder", "Axis", "Add", english(), 0.25);
        EXPECT_EQ(inp.rrxerrlab, QString()) << comma;
        // The check rewrites the text with a point under either locale and also fills the numeric
        // fields, so later code can read rsphr, raddr and raxisint without parsing again.
        EXPECT_EQ(inp.rsph, QStringLiteral("-1.25"));
        EXPECT_DOUBLE_EQ(inp.rsphr, -1.25);
        EXPECT_DOUBLE_EQ(inp.raddr, 2.0);
        EXPECT_EQ(inp.raxisint, 180);
    }
    // The sum check with commas: -25,00 and -6,00 make -31, so the comma values were read in full
    // and not cut off at the mark.
    CommaLocale guard;
    tInputdefn inp = freshrecord();
    inp.rsph = "-25,00";
    inp.rcyl = "-6,00";
    inp.raxis = "10";
    inp.inpcheckrx("Right", "Left", "Sphere", "Cylinder", "Axis", "Add", english(), 0.25);
    EXPECT_EQ(inp.rrxerrlab, QStringLiteral("Right Sphere+Cylinder Below Minimum value -30"));
}

// Uses the same table scheme as the prescription test, with directions filled in beforehand, so a
// case clears a direction to make it missing.
TEST(RxChecks, PrismMessagesPerEye)
{
    const RxCase cases[] = {
        {"directions given",
         [](tInputdefn &i) {
             i.rhprism = "2";
             i.lvprism = "1.5";
         },
         "", ""},
        {"horizontal direction",
         [](tInputdefn &i) {
             i.rhprism = "2";
             i.rhprismdir.clear();
         },
         "Horizontal Prism direction needed", ""},
        {"vertical direction wins",
         [](tInputdefn &i) {
             // Both directions are missing on the left eye, but there is one label per eye; the
             // vertical message is the one that shows.
             i.lhprism = "1";
             i.lvprism = "1";
             i.lhprismdir.clear();
             i.lvprismdir.clear();
         },
         "", "Vertical Prism direction needed"},
        {"too large", [](tInputdefn &i) { i.rhprism = "10.25"; }, "Right Horizontal Above Maximum value 10",
         ""},
        {"quarter steps alone", [](tInputdefn &i) { i.rhprism = "1.1"; },
         "Right Horizontal Has to be in steps of 0.25", ""},
        {"fine steps in pairs",
         [](tInputdefn &i) {
             // The 1.1 refused on its own in the case above passes here: with a horizontal and a
             // vertical amount together, the quarter step no longer applies to either part.
             i.rhprism = "1.1";
             i.rvprism = "0.37";
         },
         "", ""},
        {"comma", [](tInputdefn &i) { i.lvprism = "1,5"; }, "", ""},
        {"resultant", [](tInputdefn &i) { i.lsprism = "11"; }, "", "Left Above Maximum value 10"},
        {"base angle",
         [](tInputdefn &i) {
             // The base is an angle in degrees with 360 as its largest value, so 361 is the first
             // whole degree refused.
             i.rsprism = "2";
             i.rsprismbase = "361";
         },
         "Right Above Maximum value 360", ""},
        {"decentration", [](tInputdefn &i) { i.rdecbyprism = "1.2"; },
         "Right Decentration Has to be in steps of 0.5", ""},
        {"negative decentration", [](tInputdefn &i) { i.ldecbyprism = "-2.5"; }, "", ""},
        {"negative prism", [](tInputdefn &i) { i.rvprism = "-1"; }, "Right Vertical Below Minimum value 0",
         ""},
    };
    for (const RxCase &c : cases) {
        tInputdefn inp = freshrecord();
        inp.rhprismdir = "IN";
        inp.rvprismdir = "UP";
        inp.lhprismdir = "OUT";
        inp.lvprismdir = "DOWN";
        c.setup(inp);
        // The four flags say whether each direction is present. They are worked out after setup,
        // so a case that clears a direction also turns its flag off.
        inp.inpcheckprism("Right", "Left", "Horizontal", "Vertical", "Decentration",
                          !inp.rhprismdir.isEmpty(), !inp.rvprismdir.isEmpty(), !inp.lhprismdir.isEmpty(),
                          !inp.lvprismdir.isEmpty(), english());
        EXPECT_EQ(inp.rprismerrlab, QString::fromLatin1(c.right)) << c.name;
        EXPECT_EQ(inp.lprismerrlab, QString::fromLatin1(c.left)) << c.name;
    }
}

// Shows that the prism limit isn't fixed at 10: a source can lower it, and the message then quotes
// the lower figure.
TEST(RxChecks, LargestPrismComesFromTheLaboratory)
{
    // The first field is the largest prism. 5 would pass the usual limit of 10 but fails at 4. The
    // source is shared by the whole program, so it must be taken out again.
    setrxchecklimitsource([] { return tRxchecklimits{4, 0, 1.0}; });
    tInputdefn inp = freshrecord();
    inp.rhprism = "5";
    inp.inpcheckprism("R", "L", "H", "V", "Dec", true, true, true, true, english());
    // Put back before the expectation, so that other tests get the usual limits whether or not
    // this one passes.
    setrxchecklimitsource({});
    EXPECT_EQ(inp.rprismerrlab, QStringLiteral("R H Above Maximum value 4"));
}

// Directions may be typed as base angles. The calls replace them with words and fill in the other
// part and the resultant.
TEST(RxChecks, SinglePrismTurnsBaseAnglesIntoDirections)
{
    for (int eye : {0, 1}) {
        tInputdefn inp;
        // References into the record let one body check either eye; the results are read back
        // through the same names.
        QString &h = eye == 0 ? inp.rhprism : inp.lhprism;
        QString &hdir = eye == 0 ? inp.rhprismdir : inp.lhprismdir;
        h = "2";
        hdir = "0";
        // Besides rewriting the fields, the call returns the resultant in hundredths: 2.00 gives
        // 200.
        const int resultant = inp.findorderedprism(eye);
        // Angle 0 points the same way for both eyes, which is towards the nose on the right eye
        // and away from it on the left, hence IN and OUT.
        EXPECT_EQ(hdir, eye == 0 ? QStringLiteral("IN") : QStringLiteral("OUT"));
        EXPECT_EQ(h, QStringLiteral("2.00"));
        EXPECT_EQ(eye == 0 ? inp.rvprism : inp.lvprism, QStringLiteral("0.00"));
        EXPECT_EQ(eye == 0 ? inp.rvprismdir : inp.lvprismdir, QStringLiteral("UP"));
        EXPECT_EQ(eye == 0 ? inp.rsprism : inp.lsprism, QStringLiteral("2.00"));
        EXPECT_EQ(resultant, 200);
    }
    // A base angle of 90 typed as the horizontal direction makes it a vertical prism.
    tInputdefn inp;
    inp.rhprism = "3";
    inp.rhprismdir = "90";
    inp.checksingleprism();
    EXPECT_EQ(inp.rvprism, QStringLiteral("3.00"));
    EXPECT_EQ(inp.rvprismdir, QStringLiteral("UP"));
    // The amount has moved to the vertical part, and the horizontal one becomes 0.00 rather than
    // blank.
    EXPECT_EQ(inp.rhprism, QStringLiteral("0.00"));
    EXPECT_EQ(inp.rsprism, QStringLiteral("3.00"));
    EXPECT_EQ(inp.rsprismbase, QStringLiteral("90"));

    // 270 typed as the left horizontal direction: a prism base down.
    tInputdefn down;
    down.lhprism = "1.5";
    down.lhprismdir = "270";
    down.checksingleprism();
    EXPECT_EQ(down.lvprism, QStringLiteral("1.50"));
    EXPECT_EQ(down.lvprismdir, QStringLiteral("DOWN"));
    EXPECT_EQ(down.lsprismbase, QStringLiteral("270"));
}

// Works in both directions: the right eye has only a resultant, which is split into parts, while
// the left eye has its parts and a slightly different resultant.
TEST(RxChecks, SinglePrismResolvesAResultantAndKeepsMatchingParts)
{
    tInputdefn inp;
    inp.rsprism = "2";
    inp.rsprismbase = "270";
    // Differs from the 3.04 given below as the horizontal part. The parts take precedence, so this
    // 3 is replaced by 3.04.
    inp.lsprism = "3";
    inp.lsprismbase = "0";
    inp.lhprism = "3.04";
    inp.lhprismdir = "OUT";
    inp.lvprism = "0";
    inp.lvprismdir = "UP";
    inp.checksingleprism();
    // 2 at 270 degrees points straight down, so all of it becomes vertical and the horizontal part
    // is 0.00.
    EXPECT_EQ(inp.rvprism, QStringLiteral("2.00"));
    EXPECT_EQ(inp.rvprismdir, QStringLiteral("DOWN"));
    EXPECT_EQ(inp.rhprism, QStringLiteral("0.00"));
    // Both parts given with their directions: they stand and the resultant follows them.
    EXPECT_EQ(inp.lhprism, QStringLiteral("3.04"));
    EXPECT_EQ(inp.lhprismdir, QStringLiteral("OUT"));
    EXPECT_EQ(inp.lsprism, QStringLiteral("3.04"));
    EXPECT_EQ(inp.lsprismbase, QStringLiteral("0"));

    tInputdefn plain;
    plain.rhprism = "1.5";
    plain.rhprismdir = "IN";
    plain.rvprismdir = "UP"; // no amount: the direction goes
    plain.checksingleprism();
    EXPECT_EQ(plain.rvprismdir, QString());
    EXPECT_EQ(plain.rsprism, QStringLiteral("1.50"));
    EXPECT_EQ(plain.rsprismbase, QStringLiteral("0"));
    // An eye without any prism gives 0 and its resultant stays empty instead of turning into 0.00.
    EXPECT_EQ(plain.findorderedprism(1), 0);
    EXPECT_EQ(plain.lsprism, QString());
}

// calcmaxht gives two results: whole millimetres as the return value and hundredths through b.
// 35.5 becomes 35 and 3550. Without a frame depth the height limit falls back to 40, and b is 0 to
// show that no depth is known.
TEST(RxChecks, FrameDepthForHeights)
{
    tInputdefn inp;
    // Starts at a value that no expectation uses, so the first check proves that the call wrote b.
    int b = -1;
    inp.frameb = "35.5";
    EXPECT_EQ(inp.calcmaxht(b), 35);
    EXPECT_EQ(b, 3550);
    inp.frameb.clear();
    EXPECT_EQ(inp.calcmaxht(b), 40);
    EXPECT_EQ(b, 0);
}

// Same layout as RxCase, for the PD and height checks.
struct PdCase {
    const char *name;
    std::function<void(tInputdefn &)> setup;
    const char *right;
    const char *left;
};

// Starts from PD 32, near PD 30 and height 2 with direction 1 on both eyes, a combination that
// raises no message.
TEST(RxChecks, PdAndHeightMessagesPerEye)
{
    const PdCase cases[] = {
        {"plain", [](tInputdefn &) {}, "", ""},
        {"pd too big", [](tInputdefn &i) { i.rpd = "81"; }, "Right PD Above Maximum value 80", ""},
        {"absurd pd", [](tInputdefn &i) { i.lpd = "99999999999999999999"; }, "",
         "Left PD Above Maximum value 80"},
        {"near pd above pd", [](tInputdefn &i) { i.rnearpd = "33"; }, "Right Near PD Above Maximum value 32",
         ""},
        {"near pd too small", [](tInputdefn &i) { i.lnearpd = "21"; }, "",
         "Left Near PD Below Minimum value 22"},
        {"near pd as inset",
         [](tInputdefn &i) {
             // 2.5 would be far below the near PD minimum of 22; with this setting it is taken as
             // an inset and passes.
             i.Inpdefaults.AllowInsetonNearpd = true;
             i.rnearpd = "2.5";
         },
         "", ""},
        {"one pd on single vision",
         [](tInputdefn &i) {
             i.rlensform = 1;
             i.rnearpd = "30";
         },
         "Right Only one PD on Single Vision", ""},
        {"bifocal near pd",
         [](tInputdefn &i) {
             i.llensform = 2;
             i.lnearpd.clear();
         },
         "", "Left Invalid Near PD"},
        {"needs pd",
         [](tInputdefn &i) {
             // Shape source 2 makes a PD necessary. With the near PD cleared too there is nothing
             // to use, whereas the next case shows that a near PD alone is enough.
             i.shapesource = "2";
             i.rpd.clear();
             i.rnearpd.clear();
         },
         "Right Needs PD", ""},
        {"near pd stands in",
         [](tInputdefn &i) {
             i.shapesource = "2";
             i.rpd.clear();
             i.rnearpd = "30";
         },
         "", ""},
        {"height above depth",
         [](tInputdefn &i) {
             // The frame depth of 30 becomes the height limit, so 31 is refused although it is
             // below the fallback of 40.
             i.frameb = "30";
             i.rht = "31";
         },
         "Right Height Above Maximum value 30", ""},
        {"height on hcl",
         [](tInputdefn &i) {
             i.rhtdircode = 0;
             i.rht = "4";
         },
         "Right Height and direction are not compatible", ""},
        {"height far above hcl",
         [](tInputdefn &i) {
             i.lhtdircode = 1;
             i.lht = "14.5";
         },
         "", "Left Height and direction are not compatible"},
        {"height missing",
         [](tInputdefn &i) {
             i.rht.clear();
             i.rhtdircode = 1;
         },
         "Right Height needs a value", ""},
        {"zero height typed",
         [](tInputdefn &i) {
             // A typed 0 isn't the same as a blank: blank gives "needs a value" in the case above,
             // while 0 is read as a height that contradicts the direction.
             i.rht = "0";
             i.rhtdircode = 1;
         },
         "Right Height and direction are not compatible", ""},
        {"no direction", [](tInputdefn &i) { i.lhtdircode = -1; }, "", "Left Invalid Height direction"},
        {"low above rim",
         [](tInputdefn &i) {
             // Code 3 measures from the rim, so 6.5 is too low for it; the fitting height test
             // uses the same code with 15, which is accepted.
             i.rhtdircode = 3;
             i.rht = "6.5";
         },
         "Right Height and direction are not compatible", ""},
        {"directions differ", [](tInputdefn &i) { i.lhtdircode = 2; }, "",
         "Height and direction are not compatible"},
        {"comma pd", [](tInputdefn &i) { i.rpd = "32,5"; }, "", ""},
    };
    for (const PdCase &c : cases) {
        tInputdefn inp = freshrecord();
        inp.shapesource = "0";
        inp.rsph = "-1.00";
        inp.lsph = "-1.00";
        inp.rpd = "32";
        inp.lpd = "32";
        inp.rnearpd = "30";
        inp.lnearpd = "30";
        inp.rht = "2";
        inp.lht = "2";
        inp.rhtdircode = 1;
        inp.lhtdircode = 1;
        c.setup(inp);
        inp.InpCheckPD("Right", "Left", "PD", "Near PD", "Height", "Height direction", 0.5, english());
        EXPECT_EQ(inp.rpderrlab, QString::fromLatin1(c.right)) << c.name;
        EXPECT_EQ(inp.lpderrlab, QString::fromLatin1(c.left)) << c.name;
    }
}

// With ForceMono set, a value too large for one eye is taken as the PD of both eyes and split.
TEST(RxChecks, ForcedMonocularPdSplitsTheBinocularPd)
{
    tInputdefn inp = freshrecord();
    inp.Inpdefaults.ForceMono = true;
    inp.rsph = "-1.00";
    inp.lsph = "-1.00";
    inp.rpd = "63.5";
    inp.lpd = "63.5";
    inp.rhtdircode = inp.lhtdircode = 0;
    inp.InpCheckPD("Right", "Left", "PD", "Near PD", "Height", "Height direction", 0.5, english());
    // Half of 63.5 is 31.75, which isn't on the 0.5 step, so the right eye gets 31.50 and the left
    // the remaining 32.00. The two still add up to 63.5.
    EXPECT_EQ(inp.rpd, QStringLiteral("31.50"));
    EXPECT_EQ(inp.lpd, QStringLiteral("32.00")); // what the right half leaves of 63.5
    EXPECT_EQ(inp.rpderrlab, QString());

    // Only the right value is binocular here. It is halved to 32.00, and the left 31 keeps its
    // value and is just written with two decimals.
    inp.rpd = "64";
    inp.lpd = "31";
    inp.InpCheckPD("Right", "Left", "PD", "Near PD", "Height", "Height direction", 0.5, english());
    EXPECT_EQ(inp.rpd, QStringLiteral("32.00"));
    EXPECT_EQ(inp.lpd, QStringLiteral("31.00"));
}

// Follows one order through the steps of a too-small height: refused, confirmed, then accepted
// once the laboratory allows for it. The calls share one record, so their order matters.
TEST(RxChecks, MinimumFittingHeightAgainstTheFrame)
{
    tInputdefn inp = freshrecord();
    inp.shapesource = "2";
    inp.frameb = "30";
    inp.rsph = "-1.00";
    inp.rpd = "32";
    inp.rht = "15";
    inp.rhtdircode = 3; // above the rim
    inp.rminfittht = "18";
    inp.InpCheckPD("Right", "Left", "PD", "Near PD", "Height", "Height direction", 0.5, english());
    EXPECT_EQ(inp.rpderrlab, QStringLiteral("Right Height below minimum(18)"));
    EXPECT_EQ(inp.Smallheightlab, english().Smallheightmess);

    // Confirming removes the question but not the error, because the usual limits don't cover a
    // height 3 mm short.
    inp.smallheightconfirmed = true;
    inp.InpCheckPD("Right", "Left", "PD", "Near PD", "Height", "Height direction", 0.5, english());
    EXPECT_EQ(inp.rpderrlab, QStringLiteral("Right Height below minimum(18)"));
    EXPECT_EQ(inp.Smallheightlab, QString());

    // The second field is the allowance in hundredths of a millimetre: 400 is 4 mm, so the minimum
    // drops from 18 to 14.
    setrxchecklimitsource([] { return tRxchecklimits{10, 400, 1.0}; });
    inp.InpCheckPD("Right", "Left", "PD", "Near PD", "Height", "Height direction", 0.5, english());
    setrxchecklimitsource({});
    EXPECT_EQ(inp.rpderrlab, QString()); // 15 is within the 4 mm allowance once confirmed

    inp.smallheightconfirmed = false;
    inp.rht = "26";
    // The fitting point must stay 6 mm below the top. With a depth of 30 the highest allowed
    // height is 24, and 26 leaves only 4 mm. The minimum of 18 is met, so this is the only fault
    // reported.
    inp.rfittfromtop = "-6";
    inp.InpCheckPD("Right", "Left", "PD", "Near PD", "Height", "Height direction", 0.5, english());
    EXPECT_EQ(
        inp.rpderrlab,
        QStringLiteral("Right Height is too near the top of the frame for this lens(6)[Frame Depth=30]"));
}

TEST(RxChecks, OpticalCentreHeightsPerSelectedEye)
{
    tInputdefn inp;
    inp.rocht = "45";
    inp.locht = "20,5";
    // A leftover text that shows the label of a checked eye is cleared when its height is in
    // order.
    inp.lpderrlab = "old";
    inp.InpCheckOCHT(true, true, "Right", "Left", "OC Height", 0.5, english());
    EXPECT_EQ(inp.rpderrlab, QStringLiteral("Right OC Height Above Maximum value 40"));
    EXPECT_EQ(inp.lpderrlab, QString());
    EXPECT_EQ(inp.locht, QStringLiteral("20.5"));
    // The right eye isn't selected this time, so its label isn't touched and still holds the
    // message from the previous call.
    inp.InpCheckOCHT(false, true, "Right", "Left", "OC Height", 0.5, english());
    EXPECT_EQ(inp.rpderrlab, QStringLiteral("Right OC Height Above Maximum value 40"));
}

// An ordered PD is copied over as typed and its eye's decentration is cleared. The left eye has no
// ordered PD, so both of its values stay.
TEST(RxChecks, OrderedPdReplacesThePd)
{
    tInputdefn inp;
    inp.rpd = "32";
    inp.rdecbyprism = "1";
    inp.rorderpd = "31.5";
    inp.lpd = "30";
    inp.ldecbyprism = "2";
    inp.CheckOrderPD();
    EXPECT_EQ(inp.rpd, QStringLiteral("31.5"));
    EXPECT_EQ(inp.rdecbyprism, QString());
    EXPECT_EQ(inp.lpd, QStringLiteral("30"));
    EXPECT_EQ(inp.ldecbyprism, QStringLiteral("2"));
}

// The frame type calls for a minimum edge, and each eye is decided on its own from its power,
// index and requested edge.
TEST(RxChecks, StandardEdgeForFrameTypes)
{
    usersessiondefn s;
    // Both edges are in hundredths: index 1500 gets 200, written as 2.00, and index 1600 gets 160,
    // written as 1.60.
    s.NSStdEdge = 200;
    s.NSHighEdge = 160;
    tInputdefn inp = freshrecord();
    inp.frametypecode = 2; // supra
    inp.rrefindex = inp.lrefindex = 1500;
    inp.rsph = "+1.00";
    inp.lsph = "-2.00";
    QString re, le;
    bool setr = false, setl = false;
    inp.setreqedges(re, le, setr, setl, s, false);
    EXPECT_TRUE(setr);
    EXPECT_FALSE(setl); // a minus lens has its edge already
    EXPECT_EQ(re, QStringLiteral("2.00"));
    EXPECT_EQ(inp.redge, QStringLiteral("2.00"));
    EXPECT_EQ(le, QString());

    // -0.25 with 0.50 added is +0.25, so the lens counts as one with a thin edge, whereas -2.00
    // stays minus at -1.50.
    inp.lsph = "-0.25"; // needs the edge once 0.50 D more is allowed
    inp.lrefindex = 1600;
    re.clear();
    inp.setreqedges(re, le, setr, setl, s, false);
    EXPECT_TRUE(setl);
    EXPECT_EQ(le, QStringLiteral("1.60"));

    // 1.80 is accepted although the standard edge is 2.00, so a request need not reach the
    // standard in full.
    inp.rreqedge = "1.80"; // the requested edge is thick enough
    inp.lsph = "-2.00";
    re.clear();
    le.clear();
    inp.lrefindex = 1500;
    // setr and setl still hold true from the call before, so the expectations below also prove
    // that the call resets them.
    inp.setreqedges(re, le, setr, setl, s, false);
    EXPECT_FALSE(setr);
    EXPECT_FALSE(setl);
}

} // namespace

TEST(RxChecks, AnAddBelowHalfADioptreAndACorridorWithTheLabsAllowance)
{
    // Steps of 0.01: an add from 0.01 to 0.48 is too small for any lens form that takes one.
    struct addcase {
        const char *add;
        int lensform;
        const char *right;
    };
    const addcase adds[] = {
        {"0.48", 4, "Right Add Below Minimum value"},
        {"0.01", 2, "Right Add Below Minimum value"},
        {"0.49", 4, ""},
        {"0.50", 3, ""},
        {"-0.25", 5, ""},
    };
    for (const addcase &c : adds) {
        SCOPED_TRACE(c.add);
        tInputdefn inp = freshrecord();
        inp.rsph = "-2.00";
        inp.rlensform = c.lensform;
        inp.radd = c.add;
        // The fine step of 0.01 lets 0.48 and 0.49 through the step check, so only the minimum
        // separates them.
        inp.inpcheckrx("Right", "Left", "Sphere", "Cylinder", "Axis", "Add", english(), 0.01);
        EXPECT_EQ(inp.rrxerrlab, QString::fromLatin1(c.right));
    }

    // Without a minimum fitting height, the corridor plus the laboratory's allowance is the minimum.
    struct corridorcase {
        int allowance;
        const char *right;
    };
    // The allowance is in hundredths and is added to the corridor of 14: 100 gives 15.00, which
    // the height of 15 just meets, and 300 gives 17.00, which it misses.
    const corridorcase corridors[] = {{0, ""}, {100, ""}, {300, "Right Height below minimum(17.00)"}};
    for (const corridorcase &c : corridors) {
        SCOPED_TRACE(c.allowance);
        tInputdefn inp = freshrecord();
        inp.shapesource = "2";
        inp.frameb = "30";
        inp.rsph = "-1.00";
        inp.rpd = "32";
        inp.rht = "15";
        inp.rhtdircode = 3;
        inp.rcorridor = "14";
        inp.Inpdefaults.LabCorridorAllowance = c.allowance;
        inp.InpCheckPD("Right", "Left", "PD", "Near PD", "Height", "Height direction", 0.5, english());
        EXPECT_EQ(inp.rpderrlab, QString::fromLatin1(c.right));
    }
}
