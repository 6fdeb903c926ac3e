/*
 * Runs tmacrodefn against a fixture ini and checks the stages that build on one another.
 * loadmacroquestion fills lists that run parallel, one entry per question. loadmacroanswers then
 * puts the items of an answer string into answerlist at the same indexes, and savemacroanswers
 * writes them back in question order. Every Macro test starts with Design A loaded, so a bare
 * number such as index 6 means a position among its questions until another macro is loaded.
 * addmacroquestion merges a second macro into those lists, while loadmacroquestion starts them
 * afresh.
 */
#include "labdata/config/freeformshared.h"

#include "common/testsupport.h"
#include "configtestutil.h"
#include "platform/inifile.h"

namespace
{

class Macro : public configtest::FilesFolderTest
{
protected:
    void SetUp() override
    {
        FilesFolderTest::SetUp();
        // The ini must be set before the first loadmacroquestion, because the questions are read
        // from it.
        macro.setQVLMacroIni(&ini);
        macro.loadmacroquestion(QStringLiteral("Design A"));
    }
    // Runs one full pass, answer string in and saved string out, and leaves the answers in macro
    // for further checks. The copy is needed because loadmacroanswers takes the string by
    // reference and strips its prefix.
    QString load(const QString &answers, const tmacroinpdata &inp = {})
    {
        QString text = answers;
        macro.loadmacroanswers(text, inp);
        QString saved;
        macro.savemacroanswers(saved);
        return saved;
    }
    // Looks the field up by its exact spelling. The marker text keeps a misspelt field from
    // passing as an empty answer, and value() gives an empty string where answerlist is shorter
    // than fieldlist.
    QString answer(const char *field) const
    {
        const int q = int(macro.fieldlist.indexOf(QLatin1String(field)));
        return q >= 0 ? macro.answerlist.value(q) : QStringLiteral("<no such field>");
    }

    // Declared before macro because macro works with its address: members are destroyed in reverse
    // order, so the ini outlives its user.
    platform::IniFile ini{testsupport::dataPath(QStringLiteral("labdata/config/macros.ini"))};
    tmacrodefn macro;
};

} // namespace

TEST_F(Macro, QuestionsOfTheNamedMacro)
{
    EXPECT_EQ(macro.questionlist,
              QStringList({"Height", "Corridor", "Tilt", "Vertex", "Pupil", "Lifestyle", "Note",
                           "Manufacture"})); // a question without a field is skipped
    // Joined with colons in question order, so the names pair with questionlist by position:
    // Height with FittingHeight, Note with Notes.
    EXPECT_EQ(macro.fieldswanted, QStringLiteral("FittingHeight:Corridor:Pantascopic Angle:BackVertex:"
                                                 "PupilDistance:Lifestyle:Notes:ManufactureEye"));
    // These lists share one index per question. A skipped question must leave no entry in any of
    // them, or the later questions would read their neighbour's settings.
    for (const QStringList *list :
         {&macro.fieldlist, &macro.promptlist, &macro.descriptionlist, &macro.defaultlist,
          &macro.permittedlist, &macro.typelist, &macro.disallowedlist, &macro.requiredlist,
          &macro.applicablelist, &macro.mandatorylist, &macro.AllowNulllist, &macro.enabledlist,
          &macro.minvallist, &macro.maxvallist, &macro.steplist, &macro.AutoCalclist})
        EXPECT_EQ(list->size(), 8);
    EXPECT_EQ(macro.enabledlist, QStringList(8, QStringLiteral("1")));
    EXPECT_EQ(macro.defaultlist.at(5), QStringLiteral("A) Driving:B) Office")); // unquoted
    EXPECT_EQ(macro.defaultlist.at(7), QStringLiteral("B:R:L"));                // a choice keeps its options
    EXPECT_EQ(macro.AutoCalclist.at(0), QStringLiteral("6=10|8=12"));
    EXPECT_TRUE(macro.defaultspresent);
    EXPECT_TRUE(macro.shaperequired);
    EXPECT_FALSE(macro.ShapeOptional);
    EXPECT_TRUE(macro.needspd());
    EXPECT_TRUE(macro.NeedsBothRX());
    // A required shape is needed whatever the arguments say. With ShapeOptional, as the office
    // macro shows in the next test, the second argument decides.
    EXPECT_TRUE(macro.needsshape(false, false));
    EXPECT_EQ(macro.GazeMess, QStringLiteral("Pick a designer"));
    EXPECT_EQ(macro.GazeSource, QStringLiteral("designer.example"));
    EXPECT_TRUE(macro.WeightQuestionlist.isEmpty());
    EXPECT_TRUE(macro.MacroOmaList.contains(QStringLiteral("Corridor=CORR")));
    // The lower-case spelling still finds the tag, and Notes comes back unchanged.
    EXPECT_EQ(macro.MacroAnswerToOmaTag(QStringLiteral("backvertex")), QStringLiteral("BVD"));
    EXPECT_EQ(macro.MacroAnswerToOmaTag(QStringLiteral("Notes")), QStringLiteral("Notes"));
}

TEST_F(Macro, MacroRulesAndWeightingQuestions)
{
    macro.loadmacroquestion(QStringLiteral("office")); // names compare without regard to case
    // Only two questions are left of the eight loaded in SetUp: a load replaces the lists and does
    // not append to them.
    EXPECT_EQ(macro.questionlist, QStringList({"Distance", "Lifestyle"}));
    EXPECT_FALSE(macro.shaperequired);
    EXPECT_TRUE(macro.ShapeOptional);
    EXPECT_FALSE(macro.needsshape(true, false));
    EXPECT_TRUE(macro.needsshape(false, true));
    EXPECT_FALSE(macro.needspd());
    EXPECT_TRUE(macro.GazeMess.isEmpty());
    // The prompt, not the field, marks a percentage.
    EXPECT_TRUE(macro.WeightQuestionlist.isEmpty());

    macro.loadmacroquestion(QStringLiteral("Weights"));
    EXPECT_EQ(macro.WeightQuestionlist, QStringList({"0", "1"}));

    // Set by hand so that its survival shows. A failed lookup empties the question lists but
    // leaves this rule alone, so a caller can't take it as belonging to the name just asked for.
    macro.BothRXRequired = true;
    macro.loadmacroquestion(QStringLiteral("No such macro"));
    EXPECT_TRUE(macro.questionlist.isEmpty());
    EXPECT_TRUE(macro.fieldswanted.isEmpty());
    EXPECT_TRUE(macro.BothRXRequired); // kept until a macro is found
    macro.loadmacroquestion(QString());
    EXPECT_TRUE(macro.questionlist.isEmpty());
}

TEST_F(Macro, AnswerStringsReadWriteRead)
{
    // inp carries the order's values: two pupil distances, then two corridor lengths. A single
    // value for a field held per eye is doubled, so Corridor=14 saves as 14;14, while the
    // Pantascopic Angle stays 8 and a given pair such as 12;13 is kept. Without an item or order
    // values, PupilDistance saves as ";" but Corridor saves as empty.
    const struct {
        const char *in;
        tmacroinpdata inp;
        const char *saved;
    } cases[] = {
        {"FFData=FittingHeight=12|Corridor=14|Pantascopic Angle=8|BackVertex=12;13|PupilDistance=31;32|"
         "Lifestyle=A) Driving|Notes=abc|ManufactureEye=R",
         {},
         "FittingHeight=12;12|Corridor=14;14|Pantascopic Angle=8|BackVertex=12;13|PupilDistance=31;32|"
         "Lifestyle=A) Driving|Notes=abc|ManufactureEye=R"},
        // Tilt names pair with the pantoscopic question; the pupil distances come from the order.
        {"ffdata=Corridor=14|Panto=8",
         {"31", "32", "", ""},
         "FittingHeight=|Corridor=14;14|Pantascopic Angle=8|BackVertex=|PupilDistance=31;32|Lifestyle=|"
         "Notes=|ManufactureEye="},
        // ";" is no answer; a vertex alias fills the vertex question for both eyes.
        {"FittingHeight=;|BVD=13| Notes = x y ",
         {},
         "FittingHeight=|Corridor=|Pantascopic Angle=|BackVertex=13;13|PupilDistance=;|Lifestyle=|"
         "Notes=x y|ManufactureEye="},
        // Without a corridor item the order's corridor lengths serve.
        {"Fitting=11",
         {"", "", "13", "15"},
         "FittingHeight=11;11|Corridor=13;15|Pantascopic "
         "Angle=|BackVertex=|PupilDistance=;|Lifestyle=|Notes=|"
         "ManufactureEye="},
        {"",
         {},
         "FittingHeight=|Corridor=|Pantascopic Angle=|BackVertex=|PupilDistance=;|Lifestyle=|Notes=|"
         "ManufactureEye="},
        // Unknown items and items without "=" are dropped.
        {"Colour=red|Corridor|=5",
         {},
         "FittingHeight=|Corridor=|Pantascopic Angle=|BackVertex=|PupilDistance=;|Lifestyle=|Notes=|"
         "ManufactureEye="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        const QString first = load(QString::fromLatin1(c.in), c.inp);
        EXPECT_EQ(first, QString::fromLatin1(c.saved));
        // Saved text must be stable when loaded again with the same order values: 14;14 is already
        // a pair and must not be doubled, and an empty item must stay empty.
        EXPECT_EQ(load(first, c.inp), first);
    }
}

TEST_F(Macro, SemicolonAloneIsNoAnswerInEitherPass)
{
    // Matched by name: the order's pupil distances do not step in either.
    load(QStringLiteral("Pupil=;|Fitting=;"), {"31", "32", "", ""});
    // Comparing with QString() accepts a null and an empty string alike, so this checks only that
    // no text was stored.
    EXPECT_EQ(answer("PupilDistance"), QString());
    EXPECT_EQ(answer("FittingHeight"), QString());
    load(QStringLiteral("Fitting=12"), {"31", "32", "", ""});
    // With no pupil item at all the order's distances do step in, and the empty answer of the load
    // before does not linger.
    EXPECT_EQ(answer("PupilDistance"), QStringLiteral("31;32"));
}

TEST_F(Macro, LoadingKeepsTheFirstAnswerAndStripsThePrefix)
{
    QString text = QStringLiteral("FFData=Corridor=14");
    macro.loadmacroanswers(text, {});
    // The caller's own string loses the prefix, so code that needs the full text must copy it
    // before the call.
    EXPECT_EQ(text, QStringLiteral("Corridor=14"));
    EXPECT_EQ(macro.OriginalAnswer, QStringLiteral("Corridor=14"));
    QString other = QStringLiteral("Corridor=15");
    macro.loadmacroanswers(other, {});
    // OriginalAnswer stays with the first load while answerlist follows the latest one, so the two
    // may differ from here on.
    EXPECT_EQ(macro.OriginalAnswer, QStringLiteral("Corridor=14"));
    EXPECT_EQ(answer("Corridor"), QStringLiteral("15;15"));
}

TEST_F(Macro, ManualFormOfAFieldKeepsBothEyes)
{
    QString text = QStringLiteral("Fitting=11");
    // A field spelt with "Man" takes the item of its plain name in the first pass, ";" included.
    macro.fieldlist[0] = QStringLiteral("FittingMan");
    text = QStringLiteral("Fitting=;12");
    macro.loadmacroanswers(text, {});
    // The empty half is kept as it is: ";12" becomes neither "12" nor "12;12".
    EXPECT_EQ(macro.answerlist.at(0), QStringLiteral(";12"));
    text = QStringLiteral("Fitting=;");
    macro.loadmacroanswers(text, {});
    EXPECT_EQ(macro.answerlist.at(0), QStringLiteral(";"));
}

TEST_F(Macro, AnsweredQuestionSwitchesOffWhatItRulesOut)
{
    load(QStringLiteral("Lifestyle=A) Driving"));
    // Index 6 is Note. The answer A) Driving to Lifestyle, at index 5, switches it off.
    EXPECT_EQ(macro.enabledlist.at(6), QStringLiteral("0"));
    load(QStringLiteral("Lifestyle=A) Driving|Notes=ab"));
    // With an answer of its own Note stays on, although Lifestyle still says A) Driving.
    EXPECT_EQ(macro.enabledlist.at(6), QStringLiteral("1"));
    // Answers loaded again without the ruling answer bring the question back.
    load(QStringLiteral("Lifestyle=A) Driving"));
    load(QStringLiteral("Corridor=14"));
    EXPECT_EQ(macro.enabledlist.at(6), QStringLiteral("1"));
}

TEST(MacroFields, MatchTable)
{
    // Names match by family and without regard to case. ZTILT belongs with the wrap names, so it
    // matches FaceFormAngle but not Vertex, while FTilt goes with Panto. A shared ending is not
    // enough: Height does not match FittingHeight, nor BOWWRAP FrameWrap. Two empty names do not
    // match either, so a blank item can't claim a question without a field.
    const struct {
        const char *name;
        const char *field;
        bool match;
    } cases[] = {
        {"Panto", "Pantascopic Angle", true},
        {"PANTO", "FTilt", true},
        {"Panto", "Wrap", false},
        {"ZTILT", "FaceFormAngle", true},
        {"ZTilt", "Vertex", false},
        {"BVD", "Back Vertex Distance", true},
        {"BVD2", "CVD", true},
        {"BVD", "Tilt", false},
        {"WRAP", "ZTILT", true},
        {"FWRAP", "FrameWrap", true},
        {"BOWWRAP", "FrameWrap", false},
        {"Corr", "Progression", true},
        {"CorrLen", "Corrid", true},
        {"Corr", "Height", false},
        {"Bow", "Wrap", true},
        {"FTilt", "Panto", true},
        {"Design", "COD", true},
        {"CVD", "BVD", true},
        {"Progress", "Progression", true},
        {"Inset", "inset", true},
        {"Dominant", "DominantEye", true},
        {"Height", "FittingHeight", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.field);
        EXPECT_EQ(matchmacrofield(QLatin1String(c.name), QLatin1String(c.field)), c.match);
    }
}

TEST_F(Macro, StandardTagsReplaceFieldsAndAliases)
{
    // Only the text before the first "=" of an item is replaced, so Notes=a=b keeps its value
    // whole. Different names may end in the same tag, and both items stay: bow=4|FFA2=5 gives
    // ZTILT=4|ZTILT=5. An item without "=" is translated too.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"Corridor=14|BackVertex=12|Notes=a=b", "CORR=14|BVD=12|Notes=a=b"},
        {"CVD2=13|bow=4|FFA2=5|PTilt2=7|PantoscopicAngle=8|CAPEOPT=1|ERCDOPT=2|INSET=2|HE=1|ST=3",
         "BVD=13|ZTILT=4|ZTILT=5|PANTO=7|PANTO=8|CAPE=1|ERCD=2|INSET=2|HE=1|ST=3"},
        {"Corridor", "CORR"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        QString text = QString::fromLatin1(c.in);
        macro.StdTagsToMacroAnswers(text);
        EXPECT_EQ(text, QString::fromLatin1(c.out));
    }
    // Without an ini only the aliases apply.
    tmacrodefn bare;
    QString text = QStringLiteral("Corridor=14|WRAP=3");
    bare.StdTagsToMacroAnswers(text);
    // Corridor keeps its name because its tag CORR comes from the ini's list, while WRAP to ZTILT
    // is built in.
    EXPECT_EQ(text, QStringLiteral("Corridor=14|ZTILT=3"));
}

TEST_F(Macro, TidyKeepsTheWantedAnsweredFields)
{
    load(QStringLiteral("Corridor=14|Notes=abc"));
    // The text passed in is thrown away here: the result is built from the loaded answers. Unlike
    // savemacroanswers it leaves out empty ones, but PupilDistance stays because its ";" is not
    // empty.
    QString text = QStringLiteral("anything");
    macro.tidymacroanswers(text);
    EXPECT_EQ(text, QStringLiteral("Corridor=14;14|PupilDistance=;|Notes=abc"));

    // With no wanted fields the text passed in does count: items whose name begins with gazemap,
    // in either case, come through and the rest are dropped.
    macro.loadmacroquestion(QStringLiteral("No such macro"));
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"Gazemap=X7|Corridor=14|gazemapold=1", "Gazemap=X7|gazemapold=1"},
        {"Corridor=14", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        QString t = QString::fromLatin1(c.in);
        macro.tidymacroanswers(t);
        EXPECT_EQ(t, QString::fromLatin1(c.out));
    }
}

TEST_F(Macro, LifestyleLettersFromChoiceAnswers)
{
    // Reads its argument, not the loaded answers, and returns the part before the bracket: "B)
    // Office" gives "B". A missing item and an empty one both give an empty string.
    EXPECT_EQ(macro.getlifestyle(QStringLiteral("Lifestyle=B) Office|Notes=x")), QStringLiteral("B"));
    EXPECT_EQ(macro.getlifestyle(QStringLiteral("Notes=x")), QString());
    EXPECT_EQ(macro.getlifestyle(QStringLiteral("Lifestyle=")), QString());
}

TEST_F(Macro, ManufacturingEye)
{
    // manufeye is 0 for R, 1 for L and 2 for both, and a blank answer counts as both. The eye that
    // is not made gets quantity "0"; an eye that is made gets an empty quantity.
    const struct {
        const char *answer;
        int manufeye;
        const char *rqty;
        const char *lqty;
    } cases[] = {{"R", 0, "", "0"}, {"L", 1, "0", ""}, {"B", 2, "", ""}, {"", 2, "", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        load(QStringLiteral("ManufactureEye=") + QLatin1String(c.answer));
        QString saved;
        macro.savemacroanswers(saved);
        EXPECT_TRUE(macro.virtualset);
        EXPECT_EQ(macro.manufeye, c.manufeye);
        // Both start at "1" so that an empty result proves applyvirtual cleared the quantity and
        // did not just leave it.
        QString rqty = QStringLiteral("1");
        QString lqty = QStringLiteral("1");
        macro.applyvirtual(rqty, lqty);
        EXPECT_EQ(rqty, QLatin1String(c.rqty));
        EXPECT_EQ(lqty, QLatin1String(c.lqty));
    }
    // The way back: setvirtual turns the eye code into the letter stored as the answer.
    for (const auto &[eyecode, expected] : {std::pair{0, "R"}, std::pair{1, "L"}, std::pair{2, "B"}}) {
        macro.setvirtual(eyecode);
        EXPECT_EQ(answer("ManufactureEye"), QLatin1String(expected)) << eyecode;
    }
    macro.setvirtual(7); // no such item: the answer stays
    EXPECT_EQ(answer("ManufactureEye"), QStringLiteral("B"));
}

TEST_F(Macro, DesignerId)
{
    load(QStringLiteral("Corridor=14"));
    EXPECT_TRUE(macro.GazeMapselected.isEmpty());

    macro.loadmacroquestion(QStringLiteral("No such macro"));
    // With no questions loaded, a lone gazemap item in any case sets the designer id, and
    // savegazeanswer writes it back with a capital G.
    load(QStringLiteral("gazemap=X7"));
    EXPECT_EQ(macro.GazeMapselected, QStringLiteral("X7"));
    QString text;
    macro.savegazeanswer(text);
    EXPECT_EQ(text, QStringLiteral("Gazemap=X7"));
    load(QStringLiteral("Gazemap=X7|Other=1"));
    // A second item beside the id means no id is taken, and the X7 of the load before is cleared
    // as well.
    EXPECT_TRUE(macro.GazeMapselected.isEmpty());
}

TEST_F(Macro, SecondMacroForOneEye)
{
    macro.addmacroquestion(QStringLiteral("Right extra"), true, false);
    EXPECT_FALSE(macro.CommonMacro);
    EXPECT_TRUE(macro.Additionalright);
    EXPECT_FALSE(macro.Additionalleft);
    // Height is in both macros, so it is listed as common and not added twice; Inset is new. That
    // makes 8 + 1 = 9 questions, with the parallel lists grown to match.
    EXPECT_EQ(macro.Commonquestionslist, QStringList({"Height"}));
    EXPECT_EQ(macro.Additionalquestionslist, QStringList({"Inset"}));
    EXPECT_EQ(macro.additionalfieldswanted, QStringLiteral("Inset"));
    EXPECT_EQ(macro.questionlist.size(), 9);
    EXPECT_EQ(macro.enabledlist.size(), 9);
    EXPECT_FALSE(macro.shaperequired); // the second macro's rules replace the first's
    EXPECT_FALSE(macro.needspd());

    // A question of the second macro serves one eye: its answer is not doubled.
    load(QStringLiteral("Inset=2|FittingHeight=12"));
    EXPECT_EQ(answer("Inset"), QStringLiteral("2"));
    EXPECT_EQ(answer("FittingHeight"), QStringLiteral("12;12"));
}

TEST_F(Macro, SecondMacroWithNothingNew)
{
    // Every question of the second macro is in the first: the first's other questions serve one eye.
    const struct {
        bool addforright;
        bool othereye;
        bool right;
        bool left;
    } cases[] = {{true, false, true, false},
                 {false, false, false, true},
                 {true, true, false, true},
                 {false, true, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.addforright) + std::to_string(c.othereye));
        // Loaded afresh for each case, since addmacroquestion changes the lists and the next case
        // would otherwise build on the merged state.
        macro.loadmacroquestion(QStringLiteral("Design A"));
        macro.addmacroquestion(QStringLiteral("Height only"), c.addforright, c.othereye);
        EXPECT_FALSE(macro.CommonMacro);
        EXPECT_TRUE(macro.needspd());
        EXPECT_EQ(macro.Commonquestionslist, QStringList({"Height"}));
        // The additional questions come from the first macro here, not the second. Nothing is
        // added, so the total stays 1 common + 7 additional = 8.
        EXPECT_EQ(macro.Additionalquestionslist,
                  QStringList({"Corridor", "Tilt", "Vertex", "Pupil", "Lifestyle", "Note", "Manufacture"}));
        EXPECT_EQ(macro.questionlist.size(), 8);
        EXPECT_EQ(macro.Additionalright, c.right);
        EXPECT_EQ(macro.Additionalleft, c.left);
    }
}
