/*
 * Checks the answers to a freeform macro's questions against rules read from a small ini file
 * written for each test. use() writes the file and loads the questions, then check() sets the
 * answers and returns the message of checkmacro, where an empty text means that they are accepted.
 * Answers stand in question order and may hold a right and a left part separated by ";". The macro
 * object lives through the whole test, so its eye flags stay as set between checks, and a check
 * can itself rewrite the answers. Further tests cover filling in defaults, the automatic rules and
 * a second macro.
 */
#include "labdata/config/freeformshared.h"

#include "configtestutil.h"
#include "platform/inifile.h"

#include <memory>

namespace
{

// The section of question H is the last thing in this text, so tests can append keys such as
// "Mandatory=1" and they still belong to H.
const char *const numeric = "[QuestionH]\nField=FH\nPrompt=Fitting height\nQuestionType=1\nApplicable=1\n"
                            "MinimumValue=10\nMaximumValue=18\nSteps=0.25\n";

// The base class supplies the folder in which the ini and language files are written.
class MacroCheck : public configtest::FilesFolderTest
{
protected:
    // Message texts are kept globally, so they are reset here; otherwise translated ones would
    // show up in later tests.
    void TearDown() override
    {
        resetmacromessages();
        FilesFolderTest::TearDown();
    }
    // One macro "M" with the given questions; further keys of its section in macrokeys.
    void use(const char *names, const QByteArray &sections, const QByteArray &macrokeys = {})
    {
        const QString name = path(QStringLiteral("macros.ini"));
        // macrokeys are written before the question sections. They extend [Macro0] until they open
        // a section of their own, which is how the second macro gets into the file.
        writefile(name, "[Macro0]\nMacroname=M\nMacroQuestions=" + QByteArray(names) + "\n" + macrokeys +
                            "\n" + sections);
        // The macro is given only a plain pointer. When use() is called again the old file object
        // goes away here, so the new one has to be handed over before the macro is used again.
        ini = std::make_unique<platform::IniFile>(name);
        macro.setQVLMacroIni(ini.get());
        macro.loadmacroquestion(QStringLiteral("M"));
    }
    // The answers replace the earlier ones, but the flags for the entered eyes are kept.
    QString check(const QStringList &answers)
    {
        macro.answerlist = answers;
        return macro.checkmacro();
    }

    // Declared before macro and so destroyed after it, which keeps the pointer inside macro valid
    // for its whole life.
    std::unique_ptr<platform::IniFile> ini;
    tmacrodefn macro;
};

} // namespace

// With steps of 0.25 the answer 12.5 fits and 12.6 does not. A deviation of 0.002 is tolerated,
// one of 0.01 is not. Of two parts it is enough that one fails: "12.5;9" is refused for the left
// eye.
TEST_F(MacroCheck, NumberLimitsAndSteps)
{
    use("H", numeric);
    const struct {
        const char *answer, *message;
    } cases[] = {
        {"12.5", ""},
        {"12.6", "FH 12.6 has incorrect step(0.25)"},
        {"9", "FH less than minimum(10.00)"},
        {"18.5", "FH more than maximum(18.00)"},
        {"1x", "FH has to be numeric"},
        {"", "FH less than minimum(10.00)"},       // an empty part counts as 0
        {"12.5;9", "FH less than minimum(10.00)"}, // each eye is checked
        {"12.5;12.75", ""},
        {"12.502", ""}, // within the step tolerance
        {"12.51", "FH 12.51 has incorrect step(0.25)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(check({QLatin1String(c.answer)}), QLatin1String(c.message));
    }

    // Only the left eye entered: the right part is not looked at.
    macro.rightentered = false;
    EXPECT_EQ(check({QStringLiteral("9;12.5")}), QString());
    // The flag keeps its value between checks, so the right eye is switched on again before the
    // left is switched off.
    macro.rightentered = true;
    macro.leftentered = false;
    EXPECT_EQ(check({QStringLiteral("12.5;9")}), QString());
}

TEST_F(MacroCheck, NumbersWithACommaDecimalMark)
{
    // The comma applies to typed answers and to the numbers in messages. The limits in the ini
    // file keep their point: Steps=0.25 is shown as 0,25.
    const configtest::ScopedFormats comma(QLatin1Char(','));
    use("H", numeric);
    EXPECT_EQ(check({QStringLiteral("12,6")}), QStringLiteral("FH 12,6 has incorrect step(0,25)"));
    EXPECT_EQ(check({QStringLiteral("9")}), QStringLiteral("FH less than minimum(10,00)"));
    EXPECT_EQ(check({QStringLiteral("12,5")}), QString());
}

TEST_F(MacroCheck, BothEyesSameAnswerAndDefaults)
{
    use("H;C", QByteArray(numeric).replace("Applicable=1", "Applicable=0") +
                   "[QuestionC]\nField=Corr\nPrompt=Corridor\nQuestionType=1\nApplicable=1\nDefault=14\n"
                   "MinimumValue=9\nMaximumValue=20\nSteps=1\n");
    // Equal parts of a question for both eyes are checked once; a default fills an empty part.
    EXPECT_EQ(check({QStringLiteral("12.6;12.6"), QString()}),
              QStringLiteral("FH 12.6 has incorrect step(0.25)"));
    EXPECT_EQ(check({QStringLiteral("12;12"), QString()}), QString());
    // The empty right part takes the default 14, which is within the limits, so the message is
    // about 21 on the left. Counted as 0, the right part would have been reported first as too
    // small.
    EXPECT_EQ(check({QStringLiteral("12;12"), QStringLiteral(";21")}),
              QStringLiteral("Corr more than maximum(20.00)"));
}

TEST_F(MacroCheck, MandatoryAllowNullAndRuledOut)
{
    // The first key after the shared text makes H mandatory. N has a minimum of 1, yet its empty
    // answer passes because AllowNull is set, where an empty number would otherwise count as 0.
    use("H;N;D", QByteArray(numeric) +
                     "Mandatory=1\n"
                     "[QuestionN]\nField=Nullable\nPrompt=May be empty\nQuestionType=1\nAllowNull=1\n"
                     "MinimumValue=1\nMaximumValue=2\n"
                     "[QuestionD]\nField=Dist\nPrompt=Distance\nQuestionType=0\nApplicable=1\n");
    EXPECT_EQ(check({QString(), QString(), QString()}), QStringLiteral("Fitting height needs a value"));
    // One eye's part missing is missing too.
    EXPECT_EQ(check({QStringLiteral("12;"), QString(), QString()}),
              QStringLiteral("Fitting height needs a value"));
    // A single answer without ";" is enough here, whereas "12;" names both eyes and leaves one
    // empty.
    EXPECT_EQ(check({QStringLiteral("12"), QString(), QString()}), QString());

    // A question another question rules out as a whole needs no value.
    use("H;D", QByteArray(numeric) + "Mandatory=1\n" +
                   "[QuestionD]\nField=Dist\nPrompt=Distance\nQuestionType=0\nDisallowed=fh\n");
    // D names H by its field name in another letter case. The empty H is then excused from being
    // mandatory and from the minimum of 10 alike.
    EXPECT_EQ(check({QString(), QString()}), QString());
}

TEST_F(MacroCheck, TextLengthAndPermittedAnswers)
{
    // For text questions the minimum and maximum limit the number of characters, for each part on
    // its own: in "abc;a" the second part has one character where two are needed.
    use("T;P;Z", "[QuestionT]\nField=Notes\nPrompt=Notes\nQuestionType=0\nApplicable=1\nMinimumValue="
                 "2\nMaximumValue=6\n"
                 "[QuestionP]\nField=Pick\nPrompt=Yes or no\nQuestionType=0\nApplicable=0\nDefault=Yes:No\n"
                 "[QuestionZ]\nField=Free\nPrompt=Free "
                 "text\nQuestionType=0\nMandatory=1\nMinimumValue=0\nMaximumValue=0\n");
    // On a text question a Default with ":" lists the permitted answers and is not used to fill in
    // a value.
    EXPECT_EQ(macro.permittedlist.at(1), QStringLiteral("Yes:No"));
    EXPECT_TRUE(macro.defaultlist.at(1).isEmpty());
    const struct {
        const char *notes, *pick, *free, *message;
    } cases[] = {
        {"abc", "Yes", "a very long free text", ""}, // minimum 0 and maximum 0: never length-checked
        {"a", "", "x", "Notes less than minimum(2.00)"},
        {"abcdefg", "", "x", "Notes more than maximum(6.00)"},
        {"abc;a", "", "x", "Notes less than minimum(2.00)"},
        {"abc", "Maybe", "x", "Maybe is not permitted"},
        {"abc", "no", "x", ""},
        {"abc", "Yes;No", "x", ""}, // an answer for both eyes: each part is one of the options
        {"abc", "Yes;Maybe", "x", "Yes;Maybe is not permitted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.notes) + "|" + c.pick);
        EXPECT_EQ(check({QLatin1String(c.notes), QLatin1String(c.pick), QLatin1String(c.free)}),
                  QLatin1String(c.message));
    }
}

// A question with Applicable=2 takes one answer for both eyes. The check writes "Yes" back as
// "Yes;Yes", so the options must be compared part by part.
TEST_F(MacroCheck, PermittedAnswerWrittenOutForBothEyes)
{
    use("P", "[QuestionP]\nField=Pick\nPrompt=Yes or no\nQuestionType=0\nApplicable=2\nDefault=Yes:No\n");
    // The check writes the single answer out for both eyes and still accepts it.
    EXPECT_EQ(check({QStringLiteral("Yes")}), QString());
    EXPECT_EQ(macro.answerlist.at(0), QStringLiteral("Yes;Yes"));
    EXPECT_TRUE(macro.AnswersUpdated);
    // The message quotes the answer after it was written out, hence the doubled text.
    EXPECT_EQ(check({QStringLiteral("Nope")}), QStringLiteral("Nope;Nope is not permitted"));
}

TEST_F(MacroCheck, ChoiceOptions)
{
    // Options are separated by "|" and may carry a text after ":". Without any "|", as in "B:R:L",
    // the parts between the colons are themselves the options.
    use("L;E", "[QuestionL]\nField=Life\nPrompt=Main "
               "use\nQuestionType=2\nApplicable=1\nDefault=A:Anti-fatigue|B:Office\n"
               "[QuestionE]\nField=Eye\nPrompt=Eye\nQuestionType=2\nApplicable=1\nDefault=B:R:L\n");
    // An answer is cut at its ":" before comparing, so "B:Office" counts as B. Letter case is
    // ignored, and in "a;B" each part is looked up by itself.
    const struct {
        const char *life, *eye, *message;
    } cases[] = {
        {"A", "", ""},
        {"B:Office", "R", ""},
        {"A:Anti-fatigue", "l", ""},
        {"a;B", "B", ""},
        {"C", "", "Main use  not specified"},
        {"A", "X", "Eye  not specified"},
        {"A", "R:", "Eye  not specified"}, // a ":" among the last two characters does not cut
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.life) + "|" + c.eye);
        EXPECT_EQ(check({QLatin1String(c.life), QLatin1String(c.eye)}), QLatin1String(c.message));
    }
}

TEST_F(MacroCheck, FewerAnswersThanQuestionsComesFirst)
{
    // The extra key belongs to the macro and not to a question; with it the macro also asks for a
    // designer ID.
    use("H", numeric, "\nGazemess=Pick");
    // The designer ID is missing as well at this point, but the missing answers are reported
    // first.
    EXPECT_EQ(check({}), QStringLiteral("Freeform Data has not been provided"));
    EXPECT_EQ(check({QStringLiteral("12")}), QStringLiteral("Designer ID is not set"));
    macro.GazeMapselected = QStringLiteral("X7");
    EXPECT_EQ(check({QStringLiteral("12")}), QString());
}

// Near and far have to add up to 99 for each entered eye. 50 + 49 passes; "50;50" with "49;50" is
// right for the right eye but gives 100 for the left, and passes once the left eye is not entered.
TEST_F(MacroCheck, WeightingTotals)
{
    use("N;F", "[QuestionN]\nField=Near\nPrompt=Near "
               "%\nQuestionType=1\nApplicable=0\nMinimumValue=0\nMaximumValue=100\n"
               "[QuestionF]\nField=Far\nPrompt=Far "
               "%\nQuestionType=1\nApplicable=0\nMinimumValue=0\nMaximumValue=100\n");
    EXPECT_EQ(check({QStringLiteral("50;50"), QStringLiteral("49;49")}), QString());
    EXPECT_EQ(check({QStringLiteral("50;50"), QStringLiteral("50;50")}),
              QStringLiteral("Incorrect weighting totals, has to be 99"));
    EXPECT_EQ(check({QStringLiteral("50;50"), QStringLiteral("49;50")}),
              QStringLiteral("Incorrect weighting totals, has to be 99"));
    macro.leftentered = false;
    EXPECT_EQ(check({QStringLiteral("50;50"), QStringLiteral("49;50")}), QString());
}

TEST_F(MacroCheck, RequiredFields)
{
    // Required lists field names separated by "|" and matched without regard to letter case. No
    // question has the field "Other", and that name raises no message.
    use("A;B", "[QuestionA]\nField=Asks\nPrompt=Asks\nQuestionType=0\nApplicable=1\nRequired=Other|Bval\n"
               "[QuestionB]\nField=BVal\nPrompt=B value\nQuestionType=0\nApplicable=1\n");
    EXPECT_EQ(check({QStringLiteral("x"), QString()}), QStringLiteral("B value needs a value"));
    // A lone ";" holds two empty parts and counts as no answer.
    EXPECT_EQ(check({QStringLiteral("x"), QStringLiteral(";")}), QStringLiteral("B value needs a value"));
    // The demand applies only when question A itself is answered.
    EXPECT_EQ(check({QString(), QString()}), QString());
    EXPECT_EQ(check({QStringLiteral("x"), QStringLiteral("y")}), QString());
}

TEST_F(MacroCheck, OneAnswerForBothEyesIsWrittenOut)
{
    use("H", QByteArray(numeric).replace("Applicable=1", "Applicable=2"));
    EXPECT_EQ(check({QStringLiteral("12")}), QString());
    EXPECT_TRUE(macro.AnswersUpdated);
    EXPECT_EQ(macro.answerlist.at(0), QStringLiteral("12;12"));
    EXPECT_EQ(check({QStringLiteral("12;12")}), QString());
    // The flag reports on the latest check only: nothing had to be written out this time, so it is
    // false again.
    EXPECT_FALSE(macro.AnswersUpdated);
}

TEST_F(MacroCheck, MessagesComeFromTheDefaultLanguageFile)
{
    ASSERT_TRUE(QDir().mkpath(filespath(QStringLiteral("lang_files"))));
    // The file starts with a byte order mark, which must not become part of the first key, and its
    // lines end in CR LF. It is written before the macro is loaded so that its texts are there
    // when messages are needed.
    writefile(filespath(QStringLiteral("lang_files/Default_Freeform_Shared.lang")),
              "\xEF\xBB\xBFmessage_less_than_minimum=unter Minimum\r\n"
              "message_is_not_permitted=nicht erlaubt\r\n");
    use("H;P",
        QByteArray(numeric) + "[QuestionP]\nField=Pick\nPrompt=Pick\nQuestionType=0\nDefault=Yes:No\n");
    EXPECT_EQ(check({QStringLiteral("9"), QString()}), QStringLiteral("FH unter Minimum(10.00)"));
    // That message is never translated.
    EXPECT_EQ(check({QStringLiteral("12"), QStringLiteral("Maybe")}),
              QStringLiteral("Maybe is not permitted"));
    EXPECT_EQ(macromessage(mmbelowmin), QStringLiteral("unter Minimum"));
    resetmacromessages();
    // The file is still in place, so a reset returns to the built-in texts without reading it
    // again.
    EXPECT_EQ(macromessage(mmbelowmin), QStringLiteral("less than minimum"));
}

TEST_F(MacroCheck, DefaultsFillMissingAnswers)
{
    // The questions differ in how a default is written. Applicable 0 and 2 give both eyes the
    // value, 1 gives a single one, and a choice takes the part before the first ":". The default
    // of E is no number, so E stays empty.
    use("A;B;C;D;E", "[QuestionA]\nField=A\nQuestionType=1\nApplicable=0\nDefault=12\n"
                     "[QuestionB]\nField=B\nQuestionType=1\nApplicable=1\nDefault=1.5\n"
                     "[QuestionC]\nField=C\nQuestionType=1\nApplicable=2\nDefault=3\n"
                     "[QuestionD]\nField=D\nQuestionType=2\nApplicable=1\nDefault=7:Seven:Eight\n"
                     "[QuestionE]\nField=E\nQuestionType=1\nApplicable=1\nDefault=x\n");
    macro.answerlist = QStringList({QString(), QStringLiteral(";"), QString(), QString(), QString()});
    macro.Applydefaults();
    EXPECT_TRUE(macro.defaultsapplied);
    EXPECT_EQ(macro.answerlist, QStringList({"12;12", "1.5", "3;3", "7", ""}));

    macro.answerlist = QStringList(
        {QStringLiteral("9"), QStringLiteral("2"), QStringLiteral("4;4"), QStringLiteral("8"), QString()});
    macro.Applydefaults();
    // The flag tells whether this call filled anything in. E is still empty, but its unusable
    // default does not count.
    EXPECT_FALSE(macro.defaultsapplied);
    EXPECT_EQ(macro.answerlist, QStringList({"9", "2", "4;4", "8", ""}));

    // A question for one eye of a second macro: the default goes to that eye.
    macro.CommonMacro = false;
    // Additionalright picks the eye that the second macro serves: true gives "3;" and false gives
    // ";3".
    for (const auto &[right, expected] : {std::pair{true, "3;"}, std::pair{false, ";3"}}) {
        macro.Additionalright = right;
        macro.answerlist[2].clear();
        macro.Applydefaults();
        EXPECT_EQ(macro.answerlist.at(2), QLatin1String(expected));
    }
}

TEST_F(MacroCheck, AutomaticRules)
{
    // A rule reads "bound=value". For H, 5 and 6 take 10 from the first rule and 9 takes 12 from
    // the last. The 7 between the bounds and 8.00 on the upper bound change nothing.
    use("H;T", QByteArray(numeric) + "Auto=6=10|8=12\n[QuestionT]\nField=T\nAuto=b=Bee|d=Dee\n");
    const struct {
        int q;
        const char *source;
        const char *target;
    } cases[] = {
        {0, "5", "10"},
        {0, "9", "12"},
        {0, "7", "unchanged"},
        {0, "6", "10"},
        {0, "8.00", "unchanged"},
        {0, "5,5", "10"},
        {0, "", "10"}, // no number: compared as text {1,
                       // "B", "Bee"}, {1, "a", "Bee"}, {1,
                       // "e", "Dee"},
        {1, "c", "unchanged"},
        {1, "A", "Bee"},
        {1, "Z", "Bee"}, // capitals sort before small
                         // letters
        {2, "5", "unchanged"},
        {-1, "5", "unchanged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.q) + " " + c.source);
        // The target is passed by reference and keeps its text when no rule applies, as also
        // happens for a question number outside the list, such as 2 or -1.
        QString target = QStringLiteral("unchanged");
        macro.ApplyAutorules(c.q, QLatin1String(c.source), target);
        EXPECT_EQ(target, QLatin1String(c.target));
    }
}

TEST_F(MacroCheck, SecondMacroQuestionsServeTheirEye)
{
    // The third argument ends [Macro0] by opening [Macro1], so macro R and its question X stand in
    // sections of their own.
    use("H;T",
        QByteArray(numeric) + "[QuestionT]\nField=T\nPrompt=Text\nQuestionType=0\nApplicable=1\n"
                              "MinimumValue=2\nMaximumValue=4\n",
        "[Macro1]\nMacroname=R\nMacroQuestions=X;T\n"
        "[QuestionX]\nField=X\nPrompt=Extra\nQuestionType=0\nApplicable=1\nMinimumValue=1\nMaximumValue=2\n"
        "Mandatory=1\n");
    macro.addmacroquestion(QStringLiteral("R"), true, false);
    ASSERT_TRUE(macro.Additionalright);
    // T is already among the first macro's questions, so only X is added, and the answers come in
    // the order H, T, X.
    ASSERT_EQ(macro.Additionalquestionslist, QStringList({"X"}));
    // The first macro's own questions serve the left eye, the second macro's the right eye; a common
    // question serves both.
    const struct {
        const char *h, *t, *x, *message;
    } cases[] = {
        {"9;12", "ab", "a", ""},
        {"12;9", "ab", "a", "FH less than minimum(10.00)"},
        {"12", "abcde;ab", "a", "T more than maximum(4.00)"},
        {"12", "ab;abcde", "a", "T more than maximum(4.00)"},
        {"12", "ab", "abc", "X more than maximum(2.00)"},
        {"12", "ab", "ab;abc", ""},
        {"12", "ab", ";ab", "Extra needs a value"},
        {"12", "ab", "", "Extra needs a value"},
    };
    // "9;12" passes for H because only its left part counts, and "12;9" fails for the same reason.
    // X is the reverse: "ab;abc" passes, while ";ab" lacks the right part and so the mandatory
    // value. T is checked on both sides.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.h) + "|" + c.t + "|" + c.x);
        EXPECT_EQ(check({QLatin1String(c.h), QLatin1String(c.t), QLatin1String(c.x)}),
                  QLatin1String(c.message));
    }
}
