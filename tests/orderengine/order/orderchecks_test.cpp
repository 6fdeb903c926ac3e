// The frame, shape, diameter, family and remote-edge checks, the special instructions and the job
// reference: the exact messages the order-entry screen shows, built from its labels and the English
// message texts.

#include "labdata/catalogue/qvlshared.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/order/inputdefn.h"
#include "tracedata/omafile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace
{

// The texts are read once, on the first call, and kept until the program ends, so the returned
// reference can be held safely by a test. The lambda returns inpmess by value, since the full
// record it comes from is gone when the lambda ends.
const tmessagesdefn::userconstdefn &english()
{
    static const tmessagesdefn::userconstdefn m = [] {
        tmessagesdefn all;
        readmessagerecord(all, nullptr);
        return all.inpmess;
    }();
    return m;
}

// Builds an order that passes the frame check when given sensible sizes, so that a row needs to
// change just the value it is about. No PD is set, and the PD comparisons start when a row adds
// one.
tInputdefn framerecord(const char *a, const char *b, const char *dbl)
{
    tInputdefn inp;
    // Defaults go in first, so the fields set below stand whatever setdefaults() writes.
    inp.setdefaults();
    inp.ordertypecode = QStringLiteral("1");
    inp.shapesource = QStringLiteral("2");
    inp.frametype = QStringLiteral("Metal");
    inp.framea = QString::fromLatin1(a);
    inp.frameb = QString::fromLatin1(b);
    inp.framedbl = QString::fromLatin1(dbl);
    return inp;
}

// The change is applied to a fresh record for each row, and expected is the complete text of
// Frameerrlab, empty when the frame passes.
struct FrameCase {
    const char *name;
    std::function<void(tInputdefn &)> change;
    const char *expected;
};

// A frame of width a and bridge dbl under a PD of 50.
void wideframe(tInputdefn &inp, const char *a, const char *dbl)
{
    inp.framea = QString::fromLatin1(a);
    inp.framedbl = QString::fromLatin1(dbl);
    inp.rpd = inp.lpd = QStringLiteral("25.00");
}

TEST(FrameChecks, SizesFrameTypeAndFramePd)
{
    // The starting frame is A 50, B 40 and DBL 20, which gives a frame PD of 50 + 20 = 70. Rows
    // come in pairs on either side of a limit where they can, so a limit that moves, or a
    // comparison that changes from "above" to "at least", breaks one of them.
    const std::vector<FrameCase> cases = {
        {"a plain frame passes", [](tInputdefn &) {}, ""},
        {"B above A + 12",
         [](tInputdefn &i) {
             // The largest B is the smaller of A + 12 and the laboratory's depth. Here that is 50
             // + 12 = 62 once the depth is raised to 80; with the depth left alone the limit is
             // 60, as the row with 61 shows.
             i.Inpdefaults.MaxFrameDepth = 80;
             i.frameb = "62.1";
         },
         "B Above Maximum value 62"},
        {"B up to A + 12",
         [](tInputdefn &i) {
             i.Inpdefaults.MaxFrameDepth = 80;
             i.frameb = "62";
         },
         ""},
        {"the laboratory's largest depth is smaller", [](tInputdefn &i) { i.frameb = "61"; },
         "B Above Maximum value 60"},
        {"B below 15", [](tInputdefn &i) { i.frameb = "14.9"; }, "B Below Minimum value 15"},
        {"remote edging has the laboratory's least depth",
         [](tInputdefn &i) {
             // A B of 17 is above the general minimum of 15, but order type 11 uses the least
             // depth of 18 that the loop passes to InpCheckFrame().
             i.ordertypecode = "11";
             i.frameb = "17";
         },
         "B Below Minimum value 18"},
        {"B in tenths", [](tInputdefn &i) { i.frameb = "30.05"; }, "B Has to be in steps of 0.1"},
        {"A below the least width", [](tInputdefn &i) { i.framea = "29"; }, "A Below Minimum value 30"},
        {"DBL above the largest", [](tInputdefn &i) { i.framedbl = "36"; }, "DBL Above Maximum value 35"},
        {"a missing DBL", [](tInputdefn &i) { i.framedbl.clear(); }, "Missing DBL"},
        {"order type 41 has no size checks",
         [](tInputdefn &i) {
             // An A of 5 is far below the minimum of 30, so the empty result shows that the size
             // checks were skipped for this order type.
             i.ordertypecode = "41";
             i.framea = "5";
         },
         ""},
        {"no shape: no size checks",
         [](tInputdefn &i) {
             i.shapesource = "0";
             i.framea = "5";
         },
         ""},
        {"a frame type that is none", [](tInputdefn &i) { i.frametype = "Wood"; },
         "Frame type needs a selection"},
        {"a standard shape needs a frame name", [](tInputdefn &i) { i.shapesource = "1"; }, "Select Shape"},
        {"small depth, width and bridge",
         [](tInputdefn &i) {
             // Small sizes are notes in labels of their own, not errors, so the frame still
             // passes. A DBL of 12 counts as small and 12.1 in the next row does not.
             i.framea = "34.9";
             i.frameb = "19.9";
             i.framedbl = "12";
         },
         ""},
        {"DBL 12.1 is not small", [](tInputdefn &i) { i.framedbl = "12.1"; }, ""},
        {"frame PD 70 under a PD of 80",
         [](tInputdefn &i) {
             // The two PDs add up to 80, which is 10 more than the frame PD of 70 and too wide.
             // The later row with 40 for the right eye alone gives the same error, because a
             // single PD is doubled.
             i.rpd = "40";
             i.lpd = "40";
         },
         "Shape size below PD"},
        {"frame PD 70 takes a PD of 78",
         [](tInputdefn &i) {
             // 39 + 39 = 78 is 8 more than the frame PD of 70 and is still accepted.
             i.rpd = "39";
             i.lpd = "39";
         },
         ""},
        {"one PD counts twice", [](tInputdefn &i) { i.rpd = "40"; }, "Shape size below PD"},
        // Frame PD 65 allows 7.00 mm: a PD of 72.50 is too wide, 72.00 is not.
        {"frame PD 65 under a PD of 72.50",
         [](tInputdefn &i) {
             // With A 45 the frame PD is 45 + 20 = 65, and 36.25 + 36.25 = 72.50 lies 7.50 above
             // it.
             i.framea = "45";
             i.rpd = "36.25";
             i.lpd = "36.25";
         },
         "Shape size below PD"},
        {"frame PD 65 takes a PD of 72",
         [](tInputdefn &i) {
             i.framea = "45";
             i.rpd = "36";
             i.lpd = "36";
         },
         ""},
        // A wide frame (A over 60 whole millimetres, whatever its decimals) allows 35.00 mm between the
        // frame PD and the PD: frame PD 81 over a PD of 50 is 31.00 mm apart.
        {"wide frame A 61", [](tInputdefn &i) { wideframe(i, "61", "20"); }, ""},
        {"wide frame A 61.00", [](tInputdefn &i) { wideframe(i, "61.00", "20"); }, ""},
        {"wide frame A 61.40", [](tInputdefn &i) { wideframe(i, "61.40", "20"); }, ""},
        {"A 60.90 is 60 whole millimetres", [](tInputdefn &i) { wideframe(i, "60.90", "21"); }, "Invalid PD"},
        {"A 60", [](tInputdefn &i) { wideframe(i, "60", "21"); }, "Invalid PD"},
        {"unusual values passed",
         [](tInputdefn &i) {
             // The same PD of 80 gave an error above; PassUnusualvalues is the one difference, and
             // it lets the order through.
             i.rpd = "40";
             i.lpd = "40";
             i.PassUnusualvalues = true;
         },
         ""},
        {"a PD far below the frame",
         [](tInputdefn &i) {
             // The PD of 40 is 30 below the frame PD of 70. A is 50 here, so the larger allowance
             // for wide frames does not apply.
             i.rpd = "20";
             i.lpd = "20";
         },
         "Invalid PD"},
        {"frame PD 100",
         [](tInputdefn &i) {
             // The frame PD is 68 + 32 = 100 and the single PD of 32 doubles to 64, so they are 36
             // apart, more than even a wide frame allows. The message is nevertheless about A and
             // DBL, not about the PD.
             i.framea = "68";
             i.framedbl = "32";
             i.rpd = "32";
         },
         "Invalid A/DBL"},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        tInputdefn inp = framerecord("50", "40", "20");
        c.change(inp);
        // The row's name decides which labels are tested: one that starts with "small" must give
        // all three notes. Renaming that row would quietly move it to the other branch.
        const bool small = QString::fromLatin1(c.name).startsWith(QLatin1String("small"));
        inp.InpCheckFrame(true, true, true, true, QStringLiteral("18"), true, QStringLiteral("A"),
                          QStringLiteral("B"), QStringLiteral("DBL"), english());
        EXPECT_EQ(inp.Frameerrlab, QString::fromLatin1(c.expected));
        if (small) {
            EXPECT_EQ(inp.Smalldepthlab, english().Smalldepthmess);
            EXPECT_EQ(inp.SmallWidthlab, english().Smallwidthmess);
            EXPECT_EQ(inp.Smalldbllab, english().Smalldblmess);
        } else {
            EXPECT_EQ(inp.Smalldbllab, QString());
        }
    }
    // With the checks switched off and no least depth given, the call still turns the frame type
    // name "Metal" into its code 1.
    tInputdefn inp = framerecord("50", "40", "20");
    inp.InpCheckFrame(false, false, false, false, QString(), false, "A", "B", "DBL", english());
    EXPECT_EQ(inp.frametypecode, 1);
    // A library frame without box sizes takes its frame PD from the eye size and bridge (50 + 20).
    for (const char *pd : {"40", "39"}) {
        SCOPED_TRACE(pd);
        // The box sizes stay empty on purpose, so the frame PD has to come from the library
        // frame's eye size and bridge.
        tInputdefn lib = framerecord("", "", "");
        lib.shapesource = QStringLiteral("3");
        lib.libframecode = QStringLiteral("LIB1");
        lib.libframeeye = QStringLiteral("50");
        lib.libframedbl = QStringLiteral("20");
        lib.rpd = lib.lpd = QString::fromLatin1(pd);
        lib.InpCheckFrame(false, false, false, false, QString(), false, "A", "B", "DBL", english());
        // The limits are those of a typed frame: 40 + 40 = 80 is too wide for 70, and 39 + 39 = 78
        // passes.
        EXPECT_EQ(lib.Frameerrlab, QByteArray(pd) == "40" ? english().Shapebelowpdmess : QString());
    }
}

TEST(FrameChecks, OrderTypeAndShapeSource)
{
    struct Case {
        const char *ot, *ss;
        bool needsshape, omaloaded;
        const char *libframe;
        bool expected;
    };
    // Order type 11 without a shape source passes only when a trace is loaded. Type 21 with source
    // 1 needs a library frame code, with source 2 it is refused even with one, and with source 3
    // it passes without. Type 1 without a shape fails only when a shape is needed, while type 0
    // passes even then.
    const Case cases[] = {
        {"11", "0", false, false, "", false}, {"11", "0", false, true, "", true},
        {"11", "2", false, false, "", true},  {"21", "1", false, false, "LF1", true},
        {"21", "1", false, false, "", false}, {"21", "2", false, false, "LF1", false},
        {"21", "3", false, false, "", true},  {"1", "0", true, false, "", false},
        {"1", "0", false, false, "", true},   {"0", "0", true, false, "", true},
    };
    for (const Case &c : cases) {
        tInputdefn inp;
        inp.ordertypecode = c.ot;
        inp.shapesource = c.ss;
        inp.libframecode = c.libframe;
        EXPECT_EQ(inp.CheckOTandShapeSource(c.needsshape, c.omaloaded), c.expected) << c.ot << "/" << c.ss;
    }
}

TEST(FrameChecks, ShapeSourceForTheOrderType)
{
    const auto &m = english();
    tInputdefn inp;
    // The flag alone is enough for the message; no order type or shape source is set on this
    // record.
    inp.Traceismissing = true;
    inp.InpCheckShapeSource("Order type", "Source", m);
    EXPECT_EQ(inp.ShapeSourceerrlab, m.Missingtracemess);

    // A new record drops the missing-trace flag, which would otherwise affect the checks that
    // follow.
    inp = tInputdefn();
    inp.ordertypecode = "21";
    // CheckOTandShapeSource() accepts this pair without a library frame, so it is up to this check
    // to ask for one. Once LF1 is set, the same call has to empty the label again.
    inp.shapesource = "3";
    inp.InpCheckShapeSource("Order type", "Source", m);
    EXPECT_EQ(inp.ShapeSourceerrlab, m.Selectframemess);
    inp.libframecode = "LF1";
    inp.InpCheckShapeSource("Order type", "Source", m);
    EXPECT_EQ(inp.ShapeSourceerrlab, QString());

    // A library-frame order without shape needs finished lenses.
    inp.shapesource = "0";
    // A sphere makes the right eye part of the order, and the pair stays incompatible until
    // finright says that its lens is finished. This error goes to the order type's label, not to
    // the shape source's.
    inp.rsph = "1.00";
    inp.InpCheckShapeSource("Order type", "Source", m);
    EXPECT_EQ(inp.oterrlab, "Order type / Source " + m.notcompatiblemess);
    inp.finright = true;
    inp.InpCheckShapeSource("Order type", "Source", m);
    EXPECT_EQ(inp.oterrlab, QString());

    // A source that cannot be used here gives a request to select one, built from the message text
    // and the caller's label.
    inp.shapesource = "6";
    inp.InpCheckShapeSource("Order type", "Source", m);
    EXPECT_EQ(inp.ShapeSourceerrlab, m.Selectmess + " Source");
}

// Diameters run from 45 to 85 in whole steps, with 85 itself allowed. The two flags say which eyes
// are to be checked, so an empty left diameter is no error when left is false. Errors of both eyes
// go into one label, right before left, with a space between them.
TEST(FrameChecks, Diameters)
{
    struct Case {
        const char *r, *l, *ss;
        bool right, left;
        const char *expected;
    };
    const Case cases[] = {
        {"65", "70", "0", true, true, ""},
        {"90", "70", "0", true, true, "R Dia Above Maximum value 85"},
        {"44", "", "0", true, false, "R Dia Below Minimum value 45"},
        {"", "70", "0", true, true, "R Missing Dia"},
        {"65", "", "0", true, true, "L Missing Dia"},
        {"65", "86", "0", true, true, "L Dia Above Maximum value 85"},
        {"65", "44", "0", true, true, "L Dia Below Minimum value 45"},
        {"65", "85", "0", false, true, ""},
        {"90", "", "0", true, true, "R Dia Above Maximum value 85 L Missing Dia"},
        {"65.5", "70", "0", true, true, "R Dia Has to be in steps of 1"},
        {"90", "90", "2", true, true, ""}, // a shaped order has no diameter to check
    };
    for (const Case &c : cases) {
        tInputdefn inp;
        inp.rphysicaldia = c.r;
        inp.lphysicaldia = c.l;
        inp.shapesource = c.ss;
        // The prefixes and the word "Dia" come from the caller, and the expected texts above are
        // put together from them.
        inp.InpCheckDia("R", "L", "Dia", c.right, c.left, english());
        EXPECT_EQ(inp.Diaerrlab, QString::fromLatin1(c.expected)) << c.r << "/" << c.l;
    }
}

TEST(FrameChecks, LensAndFrameFamiliesAndMaterialBans)
{
    const QString MSG = english().LensandFramenotcompatiblemess;
    struct Case {
        const char *name;
        bool strict;
        const char *rfam, *lfam, *frame;
        int frametype;
        char rmat, lmat;
        const char *rimlessban, *supraban;
        int lines;
        const char *first;
    };
    // A ban entry is the material letter followed by the index, in any letter case: P with 1600 is
    // caught by "p1600". Frame types 3 and 8 use the rimless list, types 2 and 4 the supra list,
    // and type 0 neither. On a supra frame, glass and the M material give messages although the
    // list "x" names neither of them, and M gives two.
    const Case cases[] = {
        {"family among the lens's", false, "A:B", "A:B", "b", 0, 'P', 'P', "", "", 0, ""},
        {"family not among them", false, "A:B", "A:B", "C", 0, 'P', 'P', "", "", 1, ""},
        {"a different left family tested too", false, "A", "C", "C", 0, 'P', 'P', "", "", 1, ""},
        {"strict: an eye without family", true, "", "", "C", 0, 'P', 'P', "", "", 1, "C "},
        {"strict without frame family", true, "AB", "", "", 0, 'P', 'P', "", "", 1, ""},
        {"rimless ban", false, "", "", "", 3, 'P', 'P', "p1600", "", 1, ""},
        {"rimless ban, left differs", false, "", "", "", 8, 'P', 'C', "p1600:c1600", "", 2, ""},
        {"supra with glass", false, "", "", "", 2, 'G', 'P', "", "x", 1, ""},
        {"supra with the M material twice", false, "", "", "", 4, 'P', 'M', "", "x", 2, ""},
        {"supra ban", false, "", "", "", 2, 'P', 'P', "", "P1600", 1, ""},
        {"no ban on a plastic frame", false, "", "", "", 0, 'P', 'P', "P1600", "P1600", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tInputdefn inp;
        inp.Inpdefaults.Strictfamilycheck = c.strict;
        // Each eye has a sphere, so both take part; equal families are still told once, while a
        // left family that differs is tested on its own.
        inp.rsph = "1.00";
        inp.lsph = "1.00";
        inp.frametypecode = c.frametype;
        inp.rlensmat = QLatin1Char(c.rmat);
        inp.llensmat = QLatin1Char(c.lmat);
        inp.rrefindex = 1600;
        inp.lrefindex = 1600;
        // An entry already in the list shows that the check appends and does not clear what
        // earlier checks found. Hence the expected size of lines + 1 and the loop that starts at
        // 1.
        QStringList errors{"earlier"};
        inp.inpchecklensframefamily(c.rfam, c.lfam, c.frame, errors, english(), c.rimlessban, c.supraban,
                                    false);
        ASSERT_EQ(errors.size(), c.lines + 1) << errors.join('|').toStdString();
        // Only the first new message can carry a prefix, such as the frame family "C " for a lens
        // without family under the strict check; the rest must be the bare text.
        for (int i = 1; i < errors.size(); ++i)
            EXPECT_EQ(errors.at(i), QString::fromLatin1(i == 1 ? c.first : "") + MSG);
    }
}

TEST(FrameChecks, RemoteEdgeLenses)
{
    const auto &m = english();
    tInputdefn inp;
    inp.rlenscode = "SV1";
    inp.llenscode = "SV2";
    QStringList errors;
    inp.ordertypecode = "11";
    // The first list holds lenses that may not be remote edged, the second those allowed for
    // remote edging only. Order type 11 looks at the first list, so both eyes are refused, and SV1
    // standing in the second list too does not help it.
    inp.inpcheckremoteedge({"SV1", "SV2"}, {"SV1"}, m, errors);
    EXPECT_EQ(errors,
              QStringList({m.RemoteEdgenotallowedforthisLensmess, m.RemoteEdgenotallowedforthisLensmess}));
    errors.clear();
    inp.ordertypecode = "1";
    // With order type 1 the second list counts instead: SV1 is on it and gives one message, and
    // SV2 is not.
    inp.inpcheckremoteedge({"SV1", "SV2"}, {"SV1"}, m, errors);
    EXPECT_EQ(errors, QStringList({m.RemoteEdgeOnlyallowedforthisLensmess}));
    errors.clear();
    inp.llenscode = "SV1"; // the same lens is named once
    inp.inpcheckremoteedge({}, {"SV1"}, m, errors);
    EXPECT_EQ(errors.size(), 1);
}

// The special instructions read the laboratory's standard edges from the program-wide engine.
class SpecialInstructions : public ::testing::Test
{
protected:
    // The engine must be registered as the global one before a check runs, because the record's
    // checks get the standard edges from there and not through an argument.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine = std::make_unique<tQVLDatadefn>(dir.path());
        setglobalorderengine(engine.get());
        usersessiondefn &u = *engine->Usersessiondata;
        // The edges are in hundredths of a millimetre: 300 for RLStdEdge is the 3.00 mm behind the
        // rimless rows of the thickness test.
        u.PLStdEdge = 200;
        u.MTStdEdge = 150;
        u.NSStdEdge = 250;
        u.RLStdEdge = 300;
        u.PSStdEdge = 250;
        u.MSStdEdge = 220;
    }
    // Runs before the fixture's members are destroyed, so the global pointer is emptied while the
    // engine still exists and does not dangle into the next test.
    void TearDown() override { setglobalorderengine(nullptr); }
    // Declared before the engine on purpose: members are destroyed in reverse order, so the engine
    // is gone before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<tQVLDatadefn> engine;
};

TEST_F(SpecialInstructions, ThicknessesAndBases)
{
    const QString inapp = english().Inappropriatemess;
    struct Case {
        const char *name;
        std::function<void(tInputdefn &)> change;
        QString expected;
    };
    // Each row starts from +1.00 in both eyes, a plastic frame (type 0) and a shaped order. The
    // expected text is the whole result, so a row also proves that no second complaint was added.
    const std::vector<Case> cases = {
        {"nothing asked", [](tInputdefn &) {}, ""},
        {"centre out of range", [](tInputdefn &i) { i.rcent = "11"; }, "R Centre Above Maximum value 10"},
        {"base step", [](tInputdefn &i) { i.lbase = "4.02"; }, "L Base Has to be in steps of 0.05"},
        {"centre and edge",
         [](tInputdefn &i) {
             // Either value is fine alone, but a lens cannot be ordered by centre and edge
             // thickness together. The right eye's message says "Centre and Edge", the left one's
             // "Centre & Edge".
             i.rcent = "3";
             i.redge = "2";
         },
         "Centre and Edge " + english().Centreandedgebothcannotbesetmess},
        {"left centre and edge",
         [](tInputdefn &i) {
             i.lcent = "3";
             i.ledge = "2";
         },
         "Centre & Edge " + english().Centreandedgebothcannotbesetmess},
        // Plus lens in a rimless frame: at least 3.00 - 0.30 mm at the edge.
        {"plus edge too thin",
         [](tInputdefn &i) {
             // The limit is 3.00 - 0.30 = 2.70, so 2.6 is refused and 2.7 in the next row is just
             // accepted.
             i.frametypecode = 3;
             i.redge = "2.6";
         },
         "Edge " + inapp},
        {"plus edge thick enough",
         [](tInputdefn &i) {
             i.frametypecode = 3;
             i.redge = "2.7";
         },
         ""},
        // Minus lens in a plastic frame: the metal edge, at least 2.00 mm.
        {"minus edge too thin",
         [](tInputdefn &i) {
             // The negative sphere is what makes this a minus lens and selects the other edge
             // limit; 1.9 is below 2.00, and exactly 2 passes.
             i.rsph = "-2.00";
             i.redge = "1.9";
         },
         "Edge " + inapp},
        {"minus edge",
         [](tInputdefn &i) {
             i.rsph = "-2.00";
             i.redge = "2";
         },
         ""},
        {"centre of a low index", [](tInputdefn &i) { i.rcent = "1.9"; }, "Centre " + inapp + "(1.9)"},
        {"centre of a high index",
         [](tInputdefn &i) {
             // The same centre of 1.9 was refused without an index of 1600, so the least centre
             // thickness depends on the index.
             i.rcent = "1.9";
             i.rrefindex = 1600;
         },
         ""},
        {"centre of index 1509",
         [](tInputdefn &i) {
             // The next two rows fix the border: 1509 still counts as a low index and 1510 as a
             // high one.
             i.rcent = "1.9";
             i.rrefindex = 1509;
         },
         "Centre " + inapp + "(1.9)"},
        {"centre of index 1510",
         [](tInputdefn &i) {
             i.rcent = "1.9";
             i.rrefindex = 1510;
         },
         ""},
        {"centre in a safety frame",
         [](tInputdefn &i) {
             // A safety frame asks for a thicker centre whatever the index gains: 2.4 is refused
             // at 1600, where 1.9 was enough in a plastic frame.
             i.frametypecode = 6;
             i.rcent = "2.4";
             i.rrefindex = 1600;
         },
         "Centre " + inapp + "(2.4)"},
        {"left thickness skipped with a least edge",
         [](tInputdefn &i) {
             // A centre of 1.5 would be too thin otherwise; with LabUsesMinEdge on, the left
             // thickness is not judged.
             i.lcent = "1.5";
             i.Inpdefaults.LabUsesMinEdge = true;
         },
         ""},
        {"flat base on a plus lens",
         [](tInputdefn &i) {
             // A base of 5 is too flat for a sphere of +6.00. The message repeats the base as it
             // was typed, which is why it reads "(5)" and not "(5.00)".
             i.rsph = "6.00";
             i.rbase = "5";
         },
         "R Base(5) " + inapp},
        // +1.00 D has the standard front curve 6.00 D: a base up to 4.00 D away from it is fine.
        {"base 4.00 D above the standard curve", [](tInputdefn &i) { i.rbase = "10"; }, ""},
        {"base 4.25 D above the standard curve", [](tInputdefn &i) { i.rbase = "10.25"; },
         "R Base(10.25) " + inapp},
        {"base 4.50 D above the standard curve", [](tInputdefn &i) { i.rbase = "10.5"; },
         "R Base(10.5) " + inapp},
        {"base 4.00 D below the standard curve", [](tInputdefn &i) { i.rbase = "2"; }, ""},
        {"base 4.25 D below the standard curve", [](tInputdefn &i) { i.lbase = "1.75"; },
         "L Base(1.75) " + inapp},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tInputdefn inp;
        inp.setdefaults();
        inp.shapesource = "2";
        inp.frametypecode = 0;
        inp.rsph = "1.00";
        inp.lsph = "1.00";
        c.change(inp);
        // The text is returned and also stored in the record, and the two must be the same. The
        // last argument is false for the full check and true for the relaxed one.
        const QString got = inp.Inpcheckspecins(true, "R", "L", "Centre", "Edge", "Base", english(), false);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(inp.Specinserrlab, c.expected);
    }
    // Relaxed: only the ranges.
    tInputdefn inp;
    // A centre of 1.9 is refused by the full check at a low index, but it lies within the
    // permitted range, as does the base of 5, so the relaxed call returns nothing.
    inp.setdefaults();
    inp.rcent = "1.9";
    inp.rsph = "6.00";
    inp.lbase = "5";
    EXPECT_EQ(inp.Inpcheckspecins(true, "R", "L", "Centre", "Edge", "Base", english(), true), QString());
}

} // namespace

namespace
{

TEST_F(SpecialInstructions, ReferenceAndOrderType)
{
    // The row setups capture the session by reference, so they change the very settings that
    // inpcheckreference() reads from the engine.
    const auto &m = english();
    usersessiondefn &u = *engine->Usersessiondata;
    struct Case {
        const char *name;
        std::function<void()> setup;
        const char *reference, *ordertype;
        QString referr, oterr;
        const char *after;
    };
    // The last member is the reference after the call, since the check may rewrite it. A closing
    // slash is removed even when it is also reported, whereas a comma, a full stop or a quote is
    // reported and stays. Order types 1, 31, 51 and 61 are accepted, and 2, 5, 71 and text are
    // not. Type 11 is a known type, but with source 0 and no trace it is incompatible.
    const std::vector<Case> cases = {
        {"a plain reference", [] {}, "JOB1", "1", "", "", "JOB1"},
        {"blank", [] {}, "   ", "1", "Ref " + m.Blankjobreferencemess, "", "   "},
        {"too long, an error",
         [&] {
             // JOB123 has six characters against a limit of 4. With the error flag it is reported
             // and left whole.
             u.LabMaxReferLength = 4;
             u.LabErrorOnReferenceLength = true;
         },
         "JOB123", "1", "Ref " + m.JobReferenceLengthMess, "", "JOB123"},
        {"too long, shortened",
         [&] {
             // With the shortening flag the same reference is cut to its first four characters,
             // JOB1, and no error is given.
             u.LabMaxReferLength = 4;
             u.LabShortenReference = true;
         },
         "JOB123", "1", "", "", "JOB1"},
        {"a comma", [] {}, "JOB,1", "1", m.Invalidcharinreferencemess, "", "JOB,1"},
        {"a full stop", [] {}, "JOB.1", "1", m.Invalidcharinreferencemess, "", "JOB.1"},
        {"any character: a full stop", [&] { u.LabAllowanycharinreference = true; }, "JOB.1", "1", "", "",
         "JOB.1"},
        {"a last slash is invalid and removed", [] {}, "JOB1/", "1", m.Invalidcharinreferencemess, "",
         "JOB1"},
        {"any character: a last slash is removed", [&] { u.LabAllowanycharinreference = true; }, "JOB1/", "1",
         "", "", "JOB1"},
        {"any character but a quote", [&] { u.LabAllowanycharinreference = true; }, "J\"1", "1",
         m.Invalidcharinreferencemess, "", "J\"1"},
        {"order type 31", [] {}, "JOB1", "31", "", "", "JOB1"},
        {"order type 2", [] {}, "JOB1", "2", "", "OT " + m.InvalidOrdertypemess, "JOB1"},
        {"order type 51", [] {}, "JOB1", "51", "", "", "JOB1"},
        {"order type 61", [] {}, "JOB1", "61", "", "", "JOB1"},
        {"order type 71", [] {}, "JOB1", "71", "", "OT " + m.InvalidOrdertypemess, "JOB1"},
        {"order type 5", [] {}, "JOB1", "5", "", "OT " + m.InvalidOrdertypemess, "JOB1"},
        {"order type text", [] {}, "JOB1", "x", "", "OT " + m.InvalidOrdertypemess, "JOB1"},
        {"remote edge without a trace", [] {}, "JOB1", "11", "", "OT + Source " + m.notcompatiblemess,
         "JOB1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The session outlives the rows, so each one first returns these settings to a known
        // state. This has to come before setup(), which would otherwise be undone.
        u.LabMaxReferLength = 0;
        u.LabErrorOnReferenceLength = u.LabShortenReference = u.LabAllowanycharinreference = false;
        c.setup();
        // The engine's record is reused, and clearing it keeps one row's reference and labels out
        // of the next.
        engine->inp.clear();
        engine->inp.jobreference = c.reference;
        engine->inp.ordertypecode = c.ordertype;
        engine->inp.shapesource = "0";
        // A leftover text proves that a valid order type empties the label and does not merely
        // leave it alone.
        engine->inp.oterrlab = "stale";
        engine->inpcheckreference(false, false, "Ref", "OT", "Source", QString(), m);
        EXPECT_EQ(engine->inp.refererrlab, c.referr);
        EXPECT_EQ(engine->inp.oterrlab, c.oterr);
        EXPECT_EQ(engine->inp.jobreference, QString::fromLatin1(c.after));
    }
}

TEST_F(SpecialInstructions, PolishByFrameType)
{
    usersessiondefn &u = *engine->Usersessiondata;
    u.DefPolishRimless = true;
    u.DefPolishMetal = true;
    // The index is the frame type code. With the rimless and metal defaults on, types 1, 3, 7 and
    // 8 are polished; 1 is "Metal", and 3 and 8 are the types that the rimless ban applies to.
    const bool expected[] = {false, true, false, true, false, false, false, true, true};
    // The loop covers the nine entries of the array above, so a new frame type needs a new entry
    // as well as a higher bound.
    for (int t = 0; t <= 8; ++t) {
        engine->inp.frametypecode = t;
        EXPECT_EQ(engine->CheckPolish(), expected[t]) << t;
    }
    // Type 0 was not polished in the loop, so a true result here can come only from
    // LabPolishonAll, which overrides the frame type.
    engine->inp.frametypecode = 0;
    u.LabPolishonAll = true;
    EXPECT_TRUE(engine->CheckPolish());
}

} // namespace
