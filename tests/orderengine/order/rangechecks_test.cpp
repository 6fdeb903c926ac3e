// The range check of both eyes and the exclusion checks, on the product fixture.

#include "orderengine/productdata/orderfixture.h"

#include "labdata/catalogue/rangesdetail.h"
#include "platform/fileopen.h"
#include "tracedata/omafile.h"

namespace
{

// Adds two helpers to the product fixture: one fills in the right eye's prescription, the other
// extends the range table. The usual course is clear(), rx(), any settings rx() doesn't cover,
// then checkranges(), which reports refusals in the list passed to it and leaves the chosen
// catalogue diameter in the order record. The left eye stays empty in the checkranges() tests, so
// the expected messages speak of the right eye only.
class RangeChecks : public OrderEngineTest
{
protected:
    // Writes the right eye only and also resets the shape source to "0", so a test that wants a
    // shape must set the source after this call. Lens form and frame type are left to the caller.
    void rx(const QString &lens, const QString &sph, const QString &cyl = {}, const QString &add = {},
            const QString &dia = QStringLiteral("65"))
    {
        tInputdefn &inp = engine->inp;
        inp.rlenscode = lens;
        inp.rsph = sph;
        inp.rcyl = cyl;
        inp.radd = add;
        inp.rphysicaldia = dia;
        inp.shapesource = QStringLiteral("0");
    }
    // Writes the fixture's rows and the new ones together as Ranges.2, so the catalogue lenses
    // keep their ranges beside the added lens. Each call starts again from Ranges.1, so rows from
    // an earlier call are not carried over.
    void addranges(const QStringList &lines)
    {
        QStringList all;
        loadlistfromfile(all, main() + QStringLiteral("Ranges.1"));
        all.append(lines);
        put(QStringLiteral("Ranges.2"), all);
        // Blanks the name of the range file in use, so the next check has to look for the file
        // again and finds the new rows.
        engine->dataobj->CurrentRangeDatafilename.clear();
    }
};

// The order matters because the range check takes the first diameter that covers the power. The
// rows go in as 75, 60, 70 with both range types mixed, and must come out by diameter alone.
TEST_F(RangeChecks, RowsOfALensAreSortedByDiameter)
{
    addranges({range("SORT", 75, "V", "0:0:1:1:B"), range("SORT", 60, "V", "0:0:1:1:B"),
               range("SORT", 70, "F", "0:0:1:1:B")});
    QStringList rows;
    // The code is passed in lower case with spaces round it, so the lookup has to trim it and
    // ignore case to find the SORT rows.
    engine->Makerangedatalist(QStringLiteral(" sort "), rows);
    ASSERT_EQ(rows.size(), 3);
    QStringList dias;
    for (const QString &line : rows) {
        rangesdetaildefn r;
        r.rangesdecode(line);
        dias.append(r.india);
    }
    EXPECT_EQ(dias, QStringList({"60", "70", "75"}));
}

TEST_F(RangeChecks, LensWithoutRowsPassesExceptOutsideTheSafetyLimitsOfASafetyFrame)
{
    struct tcase {
        int frametype;
        const char *sph;
        const char *expected; // empty: no error
        const char *cyl = "";
    };
    // Frame types 6 and 7 have the safety limits, type 0 doesn't: a sphere of 31.00 passes on 0
    // and is refused on 6. A cylinder of -12.00 sits on the limit and passes; -12.25 is one
    // quarter step past it. The message names the cylinder only when one was entered, and its 65
    // is the default diameter of rx().
    for (const tcase c :
         std::vector<tcase>{{0, "31.00", ""},
                            {6, "31.00", "Right Invalid Power (Sph:31.00 Diameter:65)"},
                            {7, "-4.00", ""},
                            // The safety frames' largest cylinder is 12.00 D, itself allowed.
                            {6, "1.00", "", "-12.00"},
                            {7, "1.00", "Right Invalid Power (Sph:1.00 Cyl:-12.25 Diameter:65)", "-12.25"}}) {
        SCOPED_TRACE(std::to_string(c.frametype) + " " + c.sph + " " + c.cyl);
        engine->clear();
        // Emptied for each row, so the entry found below was written by this row's check and not
        // by an earlier one.
        engine->Externalloglist.clear();
        rx(QStringLiteral("NORANGE"), QString::fromLatin1(c.sph), QString::fromLatin1(c.cyl));
        engine->inp.frametypecode = c.frametype;
        QStringList errors;
        engine->checkranges(errors);
        EXPECT_EQ(errors.join('|'), QString::fromLatin1(c.expected));
        // Expected in the refused rows too: a missing range is logged whatever the outcome, so a
        // lens that passes for want of data can still be noticed.
        EXPECT_TRUE(engine->Externalloglist.contains(QStringLiteral("No range data")));
    }
}

// The result is the catalogue diameter, not the needed one: SV15 needing 60 gets 65, and needing
// 70 gets 75. When no row fits, the catalogue diameter stays 0 and the message says which part
// failed: the diameter, the add or the power.
TEST_F(RangeChecks, PicksTheFirstDiameterThatCoversThePower)
{
    struct tcase {
        const char *lens, *sph, *cyl, *add, *dia;
        int catdia;
        const char *error;
    };
    for (const tcase c :
         std::vector<tcase>{{"SV15", "-2.00", "-1.00", "", "60", 65, ""},
                            {"SV15", "-2.00", "", "", "70", 75, ""},
                            {"SV15", "-2.00", "", "", "80", 0,
                             "Right Invalid Power (Sph:-2.00) Diameter 80 Above Maximum value 75"},
                            {"SV16", "-2.00", "", "", "62", 65, ""}, // the finished row
                            {"SV16", "-8.00", "", "", "62", 70, ""}, // outside the finished row: surfaced
                            {"PR15", "1.00", "", "2.00", "65", 70, ""},
                            {"PR15", "1.00", "", "4.00", "65", 0, "Right Invalid Add 4.00"},
                            {"HI17", "5.00", "", "", "65", 0,
                             "Right Invalid Power (Sph:5.00 Diameter Required:65) Diameter Available 0"}}) {
        SCOPED_TRACE(std::string(c.lens) + " " + c.sph + " " + c.dia);
        engine->clear();
        rx(QString::fromLatin1(c.lens), QString::fromLatin1(c.sph), QString::fromLatin1(c.cyl),
           QString::fromLatin1(c.add), QString::fromLatin1(c.dia));
        // rx() doesn't set the lens form, so it is chosen here by the code's first letter: PR15
        // gets form 4, as in the other test with an add, and the single-power lenses get 1.
        engine->inp.rlensform = c.lens[0] == 'P' ? 4 : 1;
        QStringList errors;
        engine->checkranges(errors);
        EXPECT_EQ(engine->inp.rcatdia, c.catdia);
        EXPECT_EQ(errors.join('|').toStdString(), c.error);
    }
}

// The only row is 70 and the order needs 72. A wiggle limit of 2 bridges the gap, since 70 + 2 =
// 72; a limit of 1 reaches only 71, so the order is refused and no catalogue diameter is set.
TEST_F(RangeChecks, ANeededDiameterAboveTheRowOnlyThroughWiggleOrDecentration)
{
    addranges({range("W70", 70, "F", "-6.00:0.00:6.00:2.00:B")});
    struct tcase {
        const char *name;
        int wiggle;
        int catdia;
        bool error;
    };
    for (const tcase c :
         std::vector<tcase>{{"plain", 0, 0, true}, {"wiggle 2", 2, 70, false}, {"wiggle 1", 1, 0, true}}) {
        SCOPED_TRACE(c.name);
        engine->clear();
        rx(QStringLiteral("W70"), QStringLiteral("-1.00"), {}, {}, QStringLiteral("72"));
        // Set in every row because session settings outlive clear(); the limit of one row would
        // otherwise still apply in the next.
        engine->Usersessiondata->FinishedWigglelimit = c.wiggle;
        engine->Usersessiondata->AllowAnyDiaonStk = true; // no note that 72 is not a catalogue diameter
        QStringList errors;
        engine->checkranges(errors);
        EXPECT_EQ(engine->inp.rcatdia, c.catdia);
        EXPECT_EQ(!errors.isEmpty(), c.error) << errors.join('|').toStdString();
    }
}

// A blank of 70 is accepted for a needed 72 when the traced shape and the pupil distance allow the
// rest to be made up by prism, which the check then writes into the order.
TEST_F(RangeChecks, ASmallerBlankWithPrismForDecentration)
{
    addranges({range("D70", 70, "V", "-6.00:0.00:6.00:2.00:B", {}, {}, {}, true)});
    traceshape();
    rx(QStringLiteral("D70"), QStringLiteral("-1.00"), {}, {}, QStringLiteral("72"));
    // Must follow rx(), which has just set the source to "0"; in the other order the shape would
    // not be used.
    engine->inp.shapesource = QStringLiteral("2");
    engine->inp.rpd = QStringLiteral("32.00");
    QStringList errors;
    engine->checkranges(errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(engine->inp.rcatdia, 70);
    // The prism is read in hundredths, so the two bounds below mean more than 0 and at most 10.00.
    const int dec = strtohundredths(engine->inp.rdecbyprism);
    EXPECT_GT(dec, 0);
    EXPECT_LE(dec, 1000);

    // Without the shape the same row is too small.
    engine->clear();
    rx(QStringLiteral("D70"), QStringLiteral("-1.00"), {}, {}, QStringLiteral("72"));
    errors.clear();
    engine->checkranges(errors);
    EXPECT_EQ(errors.size(), 1);
    // A refused order must not be left with a decentration prism.
    EXPECT_TRUE(engine->inp.rdecbyprism.isEmpty());
}

// Only the second add range is filled, from 1.00 to 3.00, which allows 1.00, 1.50, 2.00, 2.50 and
// 3.00. An add of 1.75 lies inside the limits but between two steps, so it is refused, while the
// upper limit itself is accepted.
TEST_F(RangeChecks, SecondAddRangeTakesHalfDioptreSteps)
{
    rangesdetaildefn r;
    r.incode = QStringLiteral("ADD2");
    r.india = QStringLiteral("70");
    r.inrangetype = QStringLiteral("V");
    r.inrangestr = QStringLiteral("-6.00:0.00:6.00:2.00:B");
    r.inlowadd2 = QStringLiteral("1.00");
    r.inuppadd2 = QStringLiteral("3.00");
    addranges({r.rangesencode()});
    for (const auto &[add, ok] :
         std::vector<std::pair<const char *, bool>>{{"2.00", true}, {"1.75", false}, {"3.00", true}}) {
        SCOPED_TRACE(add);
        engine->clear();
        rx(QStringLiteral("ADD2"), QStringLiteral("1.00"), {}, QString::fromLatin1(add));
        engine->inp.rlensform = 4;
        QStringList errors;
        engine->checkranges(errors);
        EXPECT_EQ(errors.isEmpty(), ok) << errors.join('|').toStdString();
    }
}

// The question whether each eye can be supplied finished also records the finished diameter, here
// 65 for a needed 62. It must not touch a decentration prism already in the order; the two eyes
// carry different values, so a mix-up between them would show.
TEST_F(RangeChecks, FinishedRangeKeepsDecentrationByPrism)
{
    rx(QStringLiteral("SV16"), QStringLiteral("-2.00"), {}, {}, QStringLiteral("62"));
    engine->inp.rdecbyprism = QStringLiteral("2.00");
    engine->inp.llenscode = QStringLiteral("SV16");
    engine->inp.lsph = QStringLiteral("-2.00");
    engine->inp.lphysicaldia = QStringLiteral("62");
    engine->inp.ldecbyprism = QStringLiteral("1.50");
    bool right = false, left = false;
    engine->infinishedrange(right, left);
    EXPECT_TRUE(right);
    EXPECT_TRUE(left);
    EXPECT_EQ(engine->inp.rfindia, 65);
    EXPECT_EQ(engine->inp.rdecbyprism, QStringLiteral("2.00"));
    EXPECT_EQ(engine->inp.ldecbyprism, QStringLiteral("1.50"));

    engine->inp.rlabsupplyformcode = 2; // supplied surfaced whatever the range says
    engine->infinishedrange(right, left);
    // The flag was true after the first call, so this also shows that the call writes it each time
    // and doesn't merely leave it alone when the answer is no.
    EXPECT_FALSE(right);
}

// An exclusion text is a list split by semicolons, and one matching entry is enough to exclude. An
// entry can be a keyword, a keyword with a value, or a plain lens code, which is matched without
// regard to case: "pr15" hits PR15. ADD:2.00 excludes an add of 2.25 but not 2.00 itself, and TINT
// excludes only an order that has a tint.
TEST_F(RangeChecks, ExclusionTexts)
{
    engine->inp.rlenscode = engine->inp.llenscode = QStringLiteral("PR15");
    // The DESIGN and INDEX entries are judged by the lens's product data, so that must be loaded
    // from the lens codes before the first question.
    engine->EnsureProductDataloadedforchecking();
    struct tcase {
        const char *text, *radd, *rtint;
        bool excluded;
    };
    for (const tcase c : std::vector<tcase>{{"", "2.25", "GREY", false},
                                            {"ADD:2.00", "2.25", "", true},
                                            {"ADD:2.00", "2.00", "", false},
                                            {"TINT", "", "GREY", true},
                                            {"tint", "", "", false},
                                            {"UV", "", "GREY", false},
                                            {"DESIGN:Pro", "", "", true},
                                            {"INDEX:16", "", "", false},
                                            {"INDEX:15", "", "", true},
                                            {"XX;pr15", "", "", true}}) {
        SCOPED_TRACE(std::string(c.text) + " " + c.radd);
        // There is no clear() in this loop: the lens codes and the loaded product data serve all
        // the rows, and just the add and the tint are overwritten.
        engine->inp.radd = QString::fromLatin1(c.radd);
        engine->inp.rtintcode = QString::fromLatin1(c.rtint);
        EXPECT_EQ(engine->considerexclusions(QString::fromLatin1(c.text)), c.excluded);
    }

    // A record of its own is enough, as check_exclusions() is handed the not-wanted code as an
    // argument. "None" in the record matches "none" in the call, so case is ignored here, unlike
    // in nullcode().
    tInputdefn inp;
    inp.rtintcode = inp.ltintcode = QStringLiteral("None");
    EXPECT_TRUE(
        inp.check_exclusions(QStringLiteral("F"), QStringLiteral("HAS TINT"), QStringLiteral("none")));
    inp.ltintcode.clear(); // an empty code is not the not-wanted code
    EXPECT_FALSE(
        inp.check_exclusions(QStringLiteral("F"), QStringLiteral("HAS TINT"), QStringLiteral("None")));
    // The left tint is still empty, as in the call before, but with an empty first text the answer
    // is true again. The tint condition counts only when that text is filled.
    EXPECT_TRUE(inp.check_exclusions(QString(), QStringLiteral("HAS TINT"), QStringLiteral("None")));
}

// Each eye's coating is tested against that order's other items. HC goes with the bifocal and AR
// doesn't, so just the left coating is reported. The text is built from the descriptions in the
// order, not the codes, and has two spaces before "and".
TEST_F(RangeChecks, ExcludedCombinationsOfEachEyesCoating)
{
    tInputdefn &inp = engine->inp;
    inp.rlenscode = inp.llenscode = QStringLiteral("BF15");
    inp.rlensdescrip = inp.llensdescrip = QStringLiteral("Bifocal");
    inp.rcoatcode = QStringLiteral("HC");
    inp.lcoatcode = QStringLiteral("AR");
    inp.rcoatdescrip = QStringLiteral("Hard coat");
    inp.lcoatdescrip = QStringLiteral("Anti-glare");
    QStringList errors;
    engine->checkexclusioncombos(errors);
    EXPECT_EQ(errors, QStringList({"Incompatiblity between Anti-glare  and Bifocal"}));

    errors.clear();
    // Both eyes now have the mirror coating, but the tint is on the right eye alone, so a single
    // message is expected.
    inp.rcoatcode = inp.lcoatcode = QStringLiteral("MIR");
    inp.rcoatdescrip = QStringLiteral("Mirror");
    inp.rtintcode = QStringLiteral("GREY");
    inp.rtintdescrip = QStringLiteral("Grey tint");
    engine->checkexclusioncombos(errors);
    EXPECT_EQ(errors, QStringList({"Incompatiblity between Mirror  and Grey tint"}));
}

// A frame's sunglass list holds lens and tint codes together, and the order's codes must be found
// in it: SV16 with GREY passes, HI17 doesn't. A package frame limits the lenses in the same way
// through its own data. A frame with no entry in either, such as OTHER, accepts the lens.
TEST_F(RangeChecks, SunglassAndPackageFrames)
{
    tInputdefn &inp = engine->inp;
    struct tcase {
        const char *frame, *lens, *tint;
        const char *sunglass, *package;
    };
    // Taken from the engine's own messages, so the test doesn't depend on their wording. The word
    // "lens" in the table is just a marker for this text.
    const QString lensmess = engine->messdata.inpmess.LensandFramenotcompatiblemess;
    for (const tcase c : std::vector<tcase>{{"SUNFRAME", "SV15", "", "", ""},
                                            {"SUNFRAME", "SV16", "GREY", "", ""},
                                            {"SUNFRAME", "HI17", "", "lens", ""},
                                            {"PKGFRAME", "HI17", "", "", "Not a valid package combo"},
                                            {"PKGFRAME", "PR15", "", "", ""},
                                            {"OTHER", "HI17", "", "", ""}}) {
        SCOPED_TRACE(std::string(c.frame) + " " + c.lens);
        inp.libframecode = QString::fromLatin1(c.frame);
        inp.rlenscode = inp.llenscode = QString::fromLatin1(c.lens);
        inp.rtintcode = inp.ltintcode = QString::fromLatin1(c.tint);
        QStringList errors;
        engine->checksunglass(errors);
        EXPECT_EQ(errors.join('|'),
                  QString::fromLatin1(c.sunglass) == QLatin1String("lens") ? lensmess : QString());
        // Emptied between the two checks because each adds to the list it is given.
        errors.clear();
        engine->checkpackage(errors);
        EXPECT_EQ(errors.join('|'), QString::fromLatin1(c.package));
    }
    // The list of a frame is made once; a frame without an entry is remembered with an empty list.
    inp.libframecode = QStringLiteral("NOSUN");
    engine->loadsunglass();
    EXPECT_EQ(engine->dataobj->Sunglassframecode, QStringLiteral("NOSUN"));
    EXPECT_TRUE(engine->dataobj->SunglassDatalist->isEmpty());
    inp.libframecode = QStringLiteral("SUNFRAME");
    engine->loadsunglass();
    EXPECT_EQ(*engine->dataobj->SunglassDatalist, QStringList({"SV15", "SV16", "GREY"}));
    // The same frame again keeps its list; another frame makes its own.
    engine->dataobj->SunglassDatalist->append(QStringLiteral("KEPT"));
    engine->loadsunglass();
    // Three codes from the file plus KEPT make four; a list made afresh would have three.
    EXPECT_EQ(engine->dataobj->SunglassDatalist->size(), 4);
    inp.libframecode = QStringLiteral("NOSUN");
    engine->loadsunglass();
    EXPECT_TRUE(engine->dataobj->SunglassDatalist->isEmpty());

    inp.libframecode = QStringLiteral("PKGFRAME");
    EXPECT_TRUE(engine->Loadpackagedataforlens(QStringLiteral("SV15")));
    // The second call finds the lens's data already loaded. It must still answer true, and the
    // coating list below must not hold its codes twice.
    EXPECT_TRUE(engine->Loadpackagedataforlens(QStringLiteral("SV15")));
    EXPECT_EQ(*engine->dataobj->PackagedataCoatlist, QStringList({"AR", "HC"}));
}

// The hook returns an error code for the two data files and 0 for other paths, which lets those
// open as usual. A list that could not be read must not be taken for a frame without an entry,
// because that would pass.
TEST_F(RangeChecks, UnreadableSunglassOrPackageDataFailsTheCheck)
{
    // Another program holds the files: the checks must not let the order through unchecked.
    platform::setOpenHook([](const QString &path, QIODevice::OpenMode) {
        return path.contains(QStringLiteral("Sunglass")) || path.contains(QStringLiteral("packages"))
                   ? int(platform::ErrorSharingViolation)
                   : 0;
    });
    tInputdefn &inp = engine->inp;
    inp.libframecode = QStringLiteral("SUNFRAME");
    // HI17 is refused on this frame even with readable data, so the start of the message is
    // checked below and not merely that there is one.
    inp.rlenscode = inp.llenscode = QStringLiteral("HI17");
    QStringList errors;
    engine->checksunglass(errors);
    engine->checkpackage(errors);
    // This check returns its message as text where the other two add to the list, so the read
    // failure has to come through both ways.
    const QString packagetext = engine->checkpackagebylenscode(QStringLiteral("HI17"));
    // The hook applies to the whole program, so it is removed before the ASSERT, which leaves the
    // test on failure and would otherwise keep the files blocked for later tests.
    platform::setOpenHook({});
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("Sunglass data could not be read")));
    EXPECT_TRUE(errors.at(1).startsWith(QStringLiteral("Package data could not be read")));
    EXPECT_TRUE(packagetext.startsWith(QStringLiteral("Package data could not be read")));
}

TEST_F(RangeChecks, MirrorNeedsATintOrPolarisedLens)
{
    lens_detaildefn plain;
    lens_techdefn tech;
    EXPECT_FALSE(engine->docheckmirror(plain, tech, QString()));
    EXPECT_TRUE(engine->docheckmirror(plain, tech, QStringLiteral("GREY")));
    tech.d.inpolarised = true;
    EXPECT_TRUE(engine->docheckmirror(plain, tech, QString()));

    // Which eyes are tested: the right with a lens code; the left with a lens code when any of its
    // codes differs from the right's. Neither eye is tinted, so an eye passes only on a polarised lens.
    struct tcase {
        const char *name, *rlens, *llens, *lcoat, *luv;
        bool rpolarised, lpolarised, expected;
    };
    // In the coating row the polarised right lens passes, but AR differs from the right eye's
    // empty code, so the plain left lens is tested and fails. In the first row that same plain
    // left lens is skipped because the codes agree. With no lens codes nothing is tested and the
    // answer is true.
    const tcase cases[] = {
        {"the same codes: the left eye is not tested", "SV15", "SV15", "", "", true, false, true},
        {"another left coating", "SV15", "SV15", "AR", "", true, false, false},
        {"another left UV", "SV15", "SV15", "", "UVX", true, false, false},
        {"another left lens", "SV15", "SV16", "", "", true, false, false},
        {"another left lens, polarised", "SV15", "SV16", "", "", true, true, true},
        {"no left lens code", "SV15", "", "AR", "", true, false, true},
        {"no right lens code: the right eye is not tested", "", "SV16", "", "", false, true, true},
        {"no right lens code, a plain left lens", "", "SV16", "", "", false, false, false},
        {"a plain right lens", "SV15", "SV16", "", "", false, true, false},
        {"no lens codes", "", "", "", "", false, false, true},
    };
    tdataobj &d = *engine->dataobj;
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        engine->clear();
        tInputdefn &inp = engine->inp;
        inp.rlenscode = QString::fromLatin1(c.rlens);
        inp.llenscode = QString::fromLatin1(c.llens);
        inp.lcoatcode = QString::fromLatin1(c.lcoat);
        inp.luvcode = QString::fromLatin1(c.luv);
        // Filled in after clear(), so every row starts from known items. checkmirror() has to use
        // them as they stand; if it loaded them again from the lens codes, the polarised marks set
        // below would be lost.
        d.RLensData = plain;
        d.LLensdata = plain;
        d.RTechdata = lens_techdefn();
        d.LTechdata = lens_techdefn();
        d.RTechdata.d.inpolarised = c.rpolarised;
        d.LTechdata.d.inpolarised = c.lpolarised;
        EXPECT_EQ(engine->checkmirror(), c.expected);
    }
}

// The setting, the order type and the lens codes are put in place first, so that the frame type
// and then the trace's file name decide the answer.
TEST_F(RangeChecks, BothEyesTracedOnlyForFullRimRemoteEdging)
{
    tInputdefn &inp = engine->inp;
    engine->Usersessiondata->LabTraceBothFullRim = true;
    inp.ordertypecode = QStringLiteral("11");
    inp.rlenscode = inp.llenscode = QStringLiteral("SV15");
    // The trace format record is for the right eye only, so the left eye has no trace of its own.
    engine->omafile->omalist = QStringList{"JOB=1", "TRCFMT=1;360;E;R;F", "R=2500;2500"};
    inp.frametypecode = 3; // rimless: always fine
    EXPECT_TRUE(engine->CheckForBothEyes());
    inp.frametypecode = 0;
    // A full-rim frame with one traced eye is refused, where the rimless frame passed with the
    // same data.
    EXPECT_FALSE(engine->CheckForBothEyes());
    // A trace from the Library_Traces folder is accepted with one eye, even for the full rim.
    inp.tracefilename = QStringLiteral("/x/Library_Traces/a.oma");
    EXPECT_TRUE(engine->CheckForBothEyes());
}

// The items are looked up from the order's codes at each call, so the call must be repeated after
// a code changes. A not-wanted coating gives an empty item, not a search for "None".
TEST_F(RangeChecks, ProductItemsFollowTheOrder)
{
    tInputdefn &inp = engine->inp;
    inp.rlenscode = inp.llenscode = QStringLiteral("PR15");
    inp.rcoatcode = QStringLiteral("AR");
    inp.lcoatcode = QStringLiteral("None");
    engine->EnsureProductDataloadedforchecking();
    tdataobj &d = *engine->dataobj;
    EXPECT_EQ(d.RLensData.incode, QStringLiteral("PR15"));
    EXPECT_EQ(d.LLensdata.indescrip, QStringLiteral("Progressive 1.5"));
    EXPECT_EQ(d.RCoatData.indescrip, QStringLiteral("Anti-glare"));
    EXPECT_TRUE(d.LCoatdata.incode.isEmpty());
    inp.llenscode.clear();
    engine->EnsureProductDataloadedforchecking();
    // Clearing the code must empty the item at the next call; otherwise later checks would judge
    // the left eye by a lens that is no longer ordered.
    EXPECT_TRUE(d.LLensdata.incode.isEmpty());
}

} // namespace
