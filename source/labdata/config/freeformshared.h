#pragma once
// Free-form lens macros: the extra measurements a free-form design asks of the practice.
//
// The laboratory describes its macros in an ini file:
//   [Macro<n>]  n from 0 to 98, searched in order: Macroname, MacroQuestions (names joined by ";"),
//               MacroShape (1 shape required, 2 optional), MacroPD, MacroBothRX, Gazemess, Gazesource
//   [Question<name>]  Field, Prompt, Description, QuestionType ("0" text, "1" number, "2" choice),
//               Applicable, Default, MinimumValue, MaximumValue, Steps, Mandatory, Disallowed and
//               Required (field names joined by "|"), AllowNull, Auto, OMATag
// An order carries its answers as one string: optionally "FFData=" in front, then field=answer items
// joined by "|"; an answer for both eyes is right;left. The designer id travels as "Gazemap=<id>".
//
// tmacrodefn holds the questions of one macro (and optionally of a second macro for one eye) in
// parallel lists, one line per question, and the order's answers beside them.

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace platform
{
class IniFile;
}
class langmessdefn;

// What the answers take from the order itself: the pupil distances and corridor lengths per eye.
struct tmacroinpdata {
    QString rpd;
    QString lpd;
    QString rcorr;
    QString lcorr;
};

// The validation messages, by number from 1. Those marked translated are replaced by their
// translation on the first check of each macro object.
enum tmacromessage {
    mmnodata = 1,     // "Freeform Data has not been provided"
    mmbelowmin = 2,   // "less than minimum"
    mmabovemax = 3,   // "more than maximum"
    mmbadstep = 4,    // "has incorrect step"
    mmnotoption = 5,  // "not specified"
    mmneedsvalue = 6, // "needs a value"
    mmnotnumber = 7,  // "has to be numeric"
    mmnotpermitted = 8,
    mmweighting = 9, // "Incorrect weighting totals, has to be 99"
    mmnodesigner = 10,
};
constexpr int macromessagecount = 10;
// The program-wide message table; the defaults until a check reads the translations.
QString macromessage(int number);
// Puts the default texts back (unit shut-down, and tests).
void resetmacromessages();
// The screen whose language file holds the translations (language code "Default", files folder).
inline constexpr char macrolangscreen[] = "Freeform_Shared";

// Whether an answer item's name and a question's field denote the same measurement.
bool matchmacrofield(const QString &name, const QString &field);

class tmacrodefn
{
public:
    tmacrodefn();
    ~tmacrodefn();
    tmacrodefn(const tmacrodefn &) = delete;
    tmacrodefn &operator=(const tmacrodefn &) = delete;

    // The macro ini (not owned); setting it fills MacroOmaList.
    platform::IniFile *QVLMacroIni() const { return pQVLMacroIni; }
    void setQVLMacroIni(platform::IniFile *ini);

    QString macrocode;
    QStringList questionlist;
    QStringList fieldlist, promptlist, descriptionlist, defaultlist, permittedlist, typelist, disallowedlist,
        requiredlist, applicablelist, mandatorylist, AllowNulllist, enabledlist, minvallist, maxvallist,
        steplist;
    QStringList answerlist;
    QStringList AutoCalclist;
    QStringList MacroOmaList; // field=OMA tag
    bool rightentered = true;
    bool leftentered = true;
    bool defaultspresent = false;
    bool PDRequired = false;
    bool shaperequired = false;
    bool ShapeOptional = false;
    bool BothRXRequired = false;
    bool AnswersUpdated = false;
    QStringList Commonquestionslist;
    QStringList Additionalquestionslist;
    QStringList WeightQuestionlist; // question numbers from 0, as text
    bool Additionalright = false;
    bool Additionalleft = false;
    bool CommonMacro = true;
    bool Langread = false;
    std::unique_ptr<langmessdefn> Langdata;
    QString fieldswanted;           // fields of the first macro joined by ":"
    QString additionalfieldswanted; // fields of the second macro joined by ":"
    bool defaultsapplied = false;
    bool virtualset = false;
    int manufeye = 0; // 0 right, 1 left, 2 both
    QString GazeMess;
    QString GazeSource;
    QString GazeMapselected;
    QString OriginalAnswer;

    void Init();
    void Done();

    void loadmacroquestion(const QString &macroname);
    void addmacroquestion(const QString &macroname, bool addforright, bool addingforothereye);
    void loadmacroanswers(QString &answerstr, const tmacroinpdata &inpdata);
    void savemacroanswers(QString &answerstr);
    void tidymacroanswers(QString &answerstr);
    void StdTagsToMacroAnswers(QString &AnswerStr) const;
    QString MacroAnswerToOmaTag(const QString &aMacroStr) const;
    void setvirtual(int eyecode);
    void applyvirtual(QString &rqty, QString &lqty) const;
    QString getlifestyle(const QString &answer) const;
    bool needsshape(bool Diarequested, bool Freeformentered) const;
    bool NeedsBothRX() const { return BothRXRequired; }
    bool needspd() const { return PDRequired; }
    void savegazeanswer(QString &answerstr) const;

    // Defaults, automatic rules and validation.
    void Applydefaults();
    void ApplyAutorules(int Qno, const QString &aSource, QString &aTarget) const;
    // The first problem found as a message for the user; empty when the answers are acceptable.
    QString checkmacro();

private:
    platform::IniFile *pQVLMacroIni = nullptr;

    QString findmacrosection(const QString &macroname) const;
    void readmacrorules(const QString &section);
    void addquestion(const QString &name, const QString &section);
    void clearquestions();
    int questioncount() const { return int(questionlist.size()); }
    int fieldindex(const QString &field) const;
    bool isadditional(const QString &question) const;
    QString doubledanswer(int q, const QString &value) const;
    bool hasanswer(int q) const;
    void recomputedefaultspresent();
    void readtranslations();
    void splitanswer(int q, QString &answer, QString &right, QString &left, bool rewrite);
    QString numbercheck(int q, const QString &part) const;
};
