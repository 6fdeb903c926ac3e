/*
 * Reads the question definitions of a lens macro from an ini into parallel lists indexed by
 * question, and converts an order's answer string to and from those lists. loadmacroquestion
 * rebuilds the lists, and addmacroquestion may then append the questions of a second macro.
 * loadmacroanswers fills answerlist by the same index; setvirtual, savemacroanswers and
 * tidymacroanswers then work on it. Loading questions does not touch answerlist, so the answers
 * have to be loaded again afterwards. Renaming to standard tags works on the answer string itself
 * and needs no loaded questions.
 */
#include "labdata/config/freeformshared.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "foundation/ui/langfile.h"
#include "platform/inifile.h"

namespace
{

const QChar bar = QLatin1Char('|');
const QChar semicolon = QLatin1Char(';');
const QChar colon = QLatin1Char(':');
// Cut off in any letter case when answers are loaded; the methods here that write an answer string
// do not put it back.
const QString answerprefix = QStringLiteral("FFData=");
const QString gazemapname = QStringLiteral("Gazemap");
// Inclusive, so findmacrosection tries Macro0 to Macro98.
constexpr int macrosectionlimit = 98;

bool containsnocase(const QString &text, const QString &part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

bool equalsnocase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One answer item: the name before the first "=", the value after it, both trimmed.
struct tansweritem {
    QString name;
    QString value;
    // Set once the item has been given to a question, so that the second pass of loadmacroanswers
    // cannot give it to another one.
    bool used = false;
};

// Only the first "=" separates: "A=b=c" gives the name "A" and the value "b=c". Without "=" the
// whole text is the name and the value stays empty.
tansweritem parseitem(const QString &item)
{
    tansweritem result;
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    if (eq < 0) {
        result.name = item.trimmed();
    } else {
        result.name = item.left(eq).trimmed();
        result.value = item.mid(eq + 1).trimmed();
    }
    return result;
}

// The items of an answer string; an empty string has none.
QStringList splititems(const QString &answers)
{
    // Splitting an empty string yields one empty item, which would otherwise go on as an answer
    // without a name.
    if (answers.isEmpty())
        return {};
    return answers.split(bar);
}

// Item n (from 1) of a ":"-separated text; empty past its end.
QString colonitem(const QString &text, int n)
{
    const QStringList items = text.split(colon);
    // An n of 0 gives an empty text as well; setvirtual relies on that for eye codes it has no
    // option for.
    return n >= 1 && n <= items.size() ? items.at(n - 1) : QString();
}

// The first listed alias that the item's name matches wins.
struct tstdalias {
    const char *alias;
    const char *tag;
};
// Names are compared whole, ignoring case, so numbered forms such as BVD2 need rows of their own.
// No tag in the table is also an alias, so a single renaming step per item is enough.
constexpr tstdalias stdaliases[] = {
    {"BVD2", "BVD"},
    {"CVD", "BVD"},
    {"CVD2", "BVD"},
    {"BOW", "ZTILT"},
    {"WRAP", "ZTILT"},
    {"FWRAP", "ZTILT"},
    {"FFA", "ZTILT"},
    {"FFA2", "ZTILT"},
    {"TILT", "PANTO"},
    {"FTILT", "PANTO"},
    {"PTILT", "PANTO"},
    {"PTILT2", "PANTO"},
    {"PantoscopicAngle", "PANTO"},
    {"CAPEOPT", "CAPE"},
    {"ERCDOPT", "ERCD"},
};

// Replaces an item's name, keeping its value (and "=" when it had one).
QString renameitem(const QString &item, const QString &name)
{
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    // Everything from the first "=" on is kept: "CVD=12;13" renamed to BVD becomes "BVD=12;13".
    return eq < 0 ? name : name + item.mid(eq);
}

// The parts are looked for as substrings, ignoring case, so a short part such as "Tilt" also
// covers longer fields that contain it.
bool anyof(const QString &field, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (containsnocase(field, QLatin1String(part)))
            return true;
    }
    return false;
}

} // namespace

// The tests up to "Corr" run in order, and the first one whose text occurs in the name decides
// alone, so their order matters. The parameters are not interchangeable: the name "Bow" matches
// the field "Wrap" through the pairs, but the name "Wrap" does not match the field "Bow".
bool matchmacrofield(const QString &name, const QString &field)
{
    if (containsnocase(name, QStringLiteral("Panto")))
        return anyof(field, {"TiltD", "FTilt", "Pantascopic Angle", "PTilt", "Tilt", "Panto"});
    if (containsnocase(name, QStringLiteral("ZTILT")))
        return anyof(field, {"FWrap", "Wrap", "FFA", "FaceFormAngle"});
    if (containsnocase(name, QStringLiteral("BVD")))
        return anyof(field, {"BackVertex", "Vertex", "CVD", "Back Vertex Distance", "BVD"});
    if (containsnocase(name, QStringLiteral("WRAP"))) {
        if (anyof(field, {"ZTILT", "TILT"}))
            return true;
        // Only the exact name FWRAP can match a Wrap field here. Other names containing WRAP are
        // refused, and the return keeps them from reaching the pairs below.
        return equalsnocase(name, QStringLiteral("FWRAP")) && containsnocase(field, QStringLiteral("Wrap"));
    }
    if (containsnocase(name, QStringLiteral("Corr")))
        return anyof(field, {"Corridor", "Progression"}) || samestart(field, QStringLiteral("Corr"));
    static const std::pair<const char *, const char *> pairs[] = {
        {"Bow", "Wrap"}, {"FTilt", "Panto"},          {"FFA", "FFA"},     {"Design", "COD"},
        {"CVD", "BVD"},  {"Progress", "Progression"}, {"Inset", "Inset"}, {"Dominant", "Dominant"},
    };
    // Unlike the tests above, a name that fits a pair whose field does not fit goes on to the next
    // pair.
    for (const auto &[n, f] : pairs) {
        if (containsnocase(name, QLatin1String(n)) && containsnocase(field, QLatin1String(f)))
            return true;
    }
    return false;
}

tmacrodefn::tmacrodefn()
{
    Init();
}

// The destructor is defined in this file because destroying the unique_ptr needs the complete
// langmessdefn, which the header only forward-declares.
tmacrodefn::~tmacrodefn()
{
    Done();
}

void tmacrodefn::Init()
{
    rightentered = true;
    leftentered = true;
    CommonMacro = true;
    Langread = false;
}

// Empties the lists and the language data, but keeps the flags, the gaze texts and the ini
// pointer. MacroOmaList is refilled only by setting the ini again.
void tmacrodefn::Done()
{
    clearquestions();
    answerlist.clear();
    MacroOmaList.clear();
    Langdata.reset();
    Langread = false;
}

// The pointer is kept for later loads, so the ini has to stay alive while it is set here.
// MacroOmaList is a snapshot taken now, whereas StdTagsToMacroAnswers reads the ini afresh on each
// call.
void tmacrodefn::setQVLMacroIni(platform::IniFile *ini)
{
    pQVLMacroIni = ini;
    MacroOmaList.clear();
    if (!ini)
        return;
    // Any section counts that has both a Field and an OMATag, whatever its name.
    for (const QString &section : ini->readSections()) {
        const QString field = ini->readString(section, QStringLiteral("Field"), QString());
        const QString tag = ini->readString(section, QStringLiteral("OMATag"), QString());
        if (!field.isEmpty() && !tag.isEmpty())
            MacroOmaList.append(field + QLatin1Char('=') + tag);
    }
}

// Each list that addquestion appends to must be cleared here; a list left out would keep old lines
// and its indices would no longer agree with the others.
void tmacrodefn::clearquestions()
{
    for (QStringList *list : {&questionlist,
                              &fieldlist,
                              &promptlist,
                              &descriptionlist,
                              &defaultlist,
                              &permittedlist,
                              &typelist,
                              &disallowedlist,
                              &requiredlist,
                              &applicablelist,
                              &mandatorylist,
                              &AllowNulllist,
                              &enabledlist,
                              &minvallist,
                              &maxvallist,
                              &steplist,
                              &WeightQuestionlist,
                              &Additionalquestionslist,
                              &Commonquestionslist,
                              &AutoCalclist})
        list->clear();
}

// Uses the ini without checking it, so callers make sure that one is set. Gaps in the numbering
// are skipped, the lowest number wins when a name occurs twice, and an empty result means that no
// macro was found.
QString tmacrodefn::findmacrosection(const QString &macroname) const
{
    for (int n = 0; n <= macrosectionlimit; ++n) {
        const QString section = QStringLiteral("Macro%1").arg(n);
        // A missing section has no name; it must not match an empty macro name.
        if (!pQVLMacroIni->sectionExists(section))
            continue;
        if (equalsnocase(pQVLMacroIni->readString(section, QStringLiteral("Macroname"), QString()),
                         macroname))
            return section;
    }
    return {};
}

// Overwrites the flags instead of combining them, so once addmacroquestion has found its macro
// they are those of the second macro. A MacroShape other than 1 or 2 leaves both shape flags
// false.
void tmacrodefn::readmacrorules(const QString &section)
{
    const int shape = pQVLMacroIni->readInteger(section, QStringLiteral("MacroShape"), 0);
    shaperequired = shape == 1;
    ShapeOptional = shape == 2;
    PDRequired = pQVLMacroIni->readBool(section, QStringLiteral("MacroPD"), false);
    BothRXRequired = pQVLMacroIni->readBool(section, QStringLiteral("MacroBothRX"), false);
}

// Appends exactly one line to each parallel list, even when a key is absent, so that one index
// means the same question in all of them.
void tmacrodefn::addquestion(const QString &name, const QString &section)
{
    const auto read = [&](const char *key) {
        return pQVLMacroIni->readString(section, QLatin1String(key), QString());
    };
    const QString type = read("QuestionType");
    const QString def = trimunquote(read("Default"));
    questionlist.append(name);
    fieldlist.append(read("Field"));
    promptlist.append(read("Prompt"));
    descriptionlist.append(read("Description"));
    typelist.append(type);
    applicablelist.append(read("Applicable"));
    // A list of options outside a choice question is the set of permitted answers, not a default.
    if (def.contains(colon) && type != QLatin1String("2")) {
        // For example "10:12:14" on a question of type "1" becomes the permitted list with an
        // empty default, while on type "2" it stays in defaultlist, where setvirtual and
        // savemacroanswers read the options.
        permittedlist.append(def);
        defaultlist.append(QString());
    } else {
        defaultlist.append(def);
        permittedlist.append(QString());
    }
    minvallist.append(read("MinimumValue"));
    maxvallist.append(read("MaximumValue"));
    steplist.append(read("Steps"));
    mandatorylist.append(read("Mandatory"));
    disallowedlist.append(read("Disallowed"));
    requiredlist.append(read("Required"));
    AllowNulllist.append(read("AllowNull"));
    AutoCalclist.append(read("Auto"));
    enabledlist.append(QStringLiteral("1"));
}

// The option list of a choice question stays in defaultlist and so counts as a default here; a
// list moved to permittedlist does not.
void tmacrodefn::recomputedefaultspresent()
{
    defaultspresent = false;
    for (const QString &d : std::as_const(defaultlist)) {
        if (!d.isEmpty())
            defaultspresent = true;
    }
}

// Starts afresh with the first macro. Without an ini, or when the macro is not found, it returns
// with empty question lists, and the methods that loop over the questions then do nothing.
void tmacrodefn::loadmacroquestion(const QString &macroname)
{
    CommonMacro = true;
    clearquestions();
    Additionalright = false;
    Additionalleft = false;
    defaultspresent = false;
    fieldswanted.clear();
    additionalfieldswanted.clear();
    if (!pQVLMacroIni)
        return;

    // Emptied so that the next loadmacroanswers records its string as the original one.
    OriginalAnswer.clear();
    GazeMess.clear();
    GazeSource.clear();
    shaperequired = false;
    ShapeOptional = false;
    PDRequired = false;
    const QString macro = findmacrosection(macroname);
    if (macro.isEmpty())
        return;
    const QString questions = pQVLMacroIni->readString(macro, QStringLiteral("MacroQuestions"), QString());
    readmacrorules(macro);
    GazeMess = pQVLMacroIni->readString(macro, QStringLiteral("Gazemess"), QString());
    if (!GazeMess.isEmpty())
        GazeSource = pQVLMacroIni->readString(macro, QStringLiteral("Gazesource"), QString());

    for (const QString &item : questions.split(semicolon)) {
        const QString name = item.trimmed();
        const QString section = QStringLiteral("Question") + name;
        const QString field = pQVLMacroIni->readString(section, QStringLiteral("Field"), QString());
        // Skips the empty piece that split gives for an empty list or a trailing ";", and
        // questions without a Field, since answers are matched by field.
        if (name.isEmpty() || field.isEmpty())
            continue;
        if (!fieldswanted.isEmpty())
            fieldswanted += colon;
        fieldswanted += field;
        addquestion(name, section);
        // addquestion has just appended, so the new question is the last one; its index is what
        // WeightQuestionlist stores.
        const int q = questioncount() - 1;
        // A percentage from 0 to 100 is one share of a weighting that must add up per eye.
        if (promptlist.at(q).endsWith(QLatin1Char('%')) && strtoroundedint(minvallist.at(q)) == 0 &&
            strtoroundedint(maxvallist.at(q)) == 100)
            WeightQuestionlist.append(QString::number(q));
    }
    defaultsapplied = false;
    recomputedefaultspresent();
}

// Has to follow loadmacroquestion, which fills the first macro's questions and sets CommonMacro to
// true; this method only ever turns it false. Questions that both macros share are listed as
// common and not added again.
void tmacrodefn::addmacroquestion(const QString &macroname, bool addforright, bool addingforothereye)
{
    defaultspresent = false;
    Additionalright = false;
    Additionalleft = false;
    Additionalquestionslist.clear();
    Commonquestionslist.clear();
    shaperequired = false;
    PDRequired = false;
    ShapeOptional = false;
    if (!pQVLMacroIni)
        return;

    const QString macro = findmacrosection(macroname);
    QString questions;
    if (!macro.isEmpty()) {
        questions = pQVLMacroIni->readString(macro, QStringLiteral("MacroQuestions"), QString());
        readmacrorules(macro);
    }
    // New questions are appended behind this position, so the first macro's indices stay valid.
    const int firstcount = questioncount();
    for (const QString &item : questions.split(semicolon)) {
        const QString name = item.trimmed();
        const QString section = QStringLiteral("Question") + name;
        const QString field = pQVLMacroIni->readString(section, QStringLiteral("Field"), QString());
        if (name.isEmpty() || field.isEmpty())
            continue;
        if (indexofnocase(questionlist, name) >= 0) {
            Commonquestionslist.append(name);
            continue;
        }
        addquestion(name, section);
        if (!additionalfieldswanted.isEmpty())
            additionalfieldswanted += colon;
        additionalfieldswanted += field;
        Additionalquestionslist.append(name);
        // The first question that only the second macro has settles the eye. With CommonMacro
        // false, doubledanswer leaves single answers to additional questions as they are.
        if (CommonMacro) {
            CommonMacro = false;
            if (addforright)
                Additionalright = true;
            else
                Additionalleft = true;
        }
    }
    // The second macro adds nothing of its own: the first macro's questions it lacks then serve the
    // other eye only.
    if (CommonMacro) {
        // With A;B;C in the first macro and A;B in the second, C becomes the additional question.
        // With equal sets CommonMacro stays true and neither eye flag is set. A second macro that
        // is not found has no questions, so all of the first macro's become additional.
        for (int q = 0; q < firstcount; ++q) {
            const QString &name = questionlist.at(q);
            if (indexofnocase(Commonquestionslist, name) >= 0)
                continue;
            if (CommonMacro) {
                // Left when the two parameters are equal, right when they differ.
                if ((addingforothereye && addforright) || (!addingforothereye && !addforright))
                    Additionalleft = true;
                else
                    Additionalright = true;
            }
            CommonMacro = false;
            Additionalquestionslist.append(name);
        }
    }
    recomputedefaultspresent();
}

int tmacrodefn::fieldindex(const QString &field) const
{
    return indexofnocase(fieldlist, field);
}

bool tmacrodefn::isadditional(const QString &question) const
{
    return indexofnocase(Additionalquestionslist, question) >= 0;
}

// An answer for both eyes given once stands for both, except for a question of a second macro, which
// serves one eye only.
QString tmacrodefn::doubledanswer(int q, const QString &value) const
{
    // "12" becomes "12;12", while "12;13" already has a value per eye and stays. Questions whose
    // Applicable is "1" keep a single value.
    if (value.isEmpty() || value.contains(semicolon) || applicablelist.at(q) == QLatin1String("1"))
        return value;
    if (!CommonMacro && isadditional(questionlist.at(q)))
        return value;
    return value + semicolon + value;
}

// The range check covers an answerlist shorter than the question list, as it is before answers are
// loaded. A lone ";" is two empty halves and counts as unanswered.
bool tmacrodefn::hasanswer(int q) const
{
    if (q < 0 || q >= answerlist.size())
        return false;
    const QString &a = answerlist.at(q);
    return !a.isEmpty() && a != QLatin1String(";");
}

// Needs the questions loaded first, and changes answerstr by cutting the prefix. Exact field names
// are served before looser matches, so that a loose match cannot take an item that names another
// question. Only questions that no item matched fall back on the order's own data.
void tmacrodefn::loadmacroanswers(QString &answerstr, const tmacroinpdata &inpdata)
{
    AnswersUpdated = false;
    if (answerstr.startsWith(answerprefix, Qt::CaseInsensitive))
        answerstr.remove(0, answerprefix.size());
    // Only the first non-empty string after loadmacroquestion is kept; later loads with edited
    // answers do not replace it.
    if (OriginalAnswer.isEmpty())
        OriginalAnswer = answerstr;

    const int n = questioncount();
    answerlist.clear();
    // One line per question, because the passes below assign by index.
    for (int q = 0; q < n; ++q)
        answerlist.append(QString());
    // Which questions are ruled out follows from these answers alone, not from answers loaded before.
    enabledlist = QStringList(n, QStringLiteral("1"));
    QList<tansweritem> items;
    for (const QString &text : splititems(answerstr))
        items.append(parseitem(text));

    // Items named by a field, or by a field's manual form (field + "Man").
    for (tansweritem &item : items) {
        int q = fieldindex(item.name);
        QString value = item.value;
        if (q >= 0) {
            if (value == QLatin1String(";"))
                value.clear();
        } else {
            // Lets an item "Tilt" answer a question whose field is "TiltMan".
            q = fieldindex(item.name + QStringLiteral("Man"));
        }
        if (q < 0)
            continue;
        // When several items name the same question the last one wins, even with an empty value.
        answerlist[q] = doubledanswer(q, value);
        // Marked even if the value is empty: the item is spent, but its question stays open for
        // the second pass.
        item.used = true;
    }

    // Questions still open take items whose names are a measurement of the same kind.
    for (int q = 0; q < n; ++q) {
        if (!answerlist.at(q).isEmpty())
            continue;
        const QString &field = fieldlist.at(q);
        bool matched = false;
        for (tansweritem &item : items) {
            if (item.used || !(samestart(item.name, field) || matchmacrofield(item.name, field)))
                continue;
            // As in the first pass, ";" alone is no answer.
            answerlist[q] = item.value == QLatin1String(";") ? QString() : doubledanswer(q, item.value);
            // The loop goes on after a match, so this question uses up all matching items and
            // keeps the value of the last one.
            item.used = true;
            matched = true;
        }
        // A matched item keeps the order's own data out even when its value was empty.
        if (matched)
            continue;
        if (containsnocase(field, QStringLiteral("Pupil"))) {
            // Without any distances this gives ";", which hasanswer treats as no answer.
            answerlist[q] = inpdata.rpd + semicolon + inpdata.lpd;
        } else if (containsnocase(field, QStringLiteral("Progress")) ||
                   containsnocase(field, QStringLiteral("Corrid"))) {
            const QString corr = inpdata.rcorr + semicolon + inpdata.lcorr;
            answerlist[q] = corr == QLatin1String(";") ? QString() : corr;
        }
    }

    // An answered question switches off the unanswered questions it rules out.
    for (int q = 0; q < n; ++q) {
        if (!hasanswer(q) || enabledlist.at(q) != QLatin1String("1"))
            continue;
        // The list holds field names, and those no question has are ignored. Answered questions
        // are never switched off, so two answered ones that exclude each other both stay enabled.
        for (const QString &name : disallowedlist.at(q).split(bar, Qt::SkipEmptyParts)) {
            const int other = fieldindex(name.trimmed());
            if (other >= 0 && !hasanswer(other))
                enabledlist[other] = QStringLiteral("0");
        }
    }

    GazeMapselected.clear();
    // The selection comes from a lone Gazemap item when the macro has no questions, or from the
    // answer when Gazemap is the only question; otherwise it stays empty.
    if (n == 0) {
        if (items.size() == 1 && equalsnocase(items.at(0).name, gazemapname))
            GazeMapselected = items.at(0).value;
    } else if (n == 1 && equalsnocase(fieldlist.at(0), gazemapname)) {
        GazeMapselected = answerlist.at(0);
    }
}

// Writes unanswered questions too, as "field=" with nothing behind it; tidymacroanswers is the one
// that drops them. On the way it sets virtualset and manufeye for applyvirtual.
void tmacrodefn::savemacroanswers(QString &answerstr)
{
    virtualset = false;
    QStringList items;
    for (int q = 0; q < questioncount(); ++q) {
        const QString &field = fieldlist.at(q);
        if (field.isEmpty())
            continue;
        const QString answer = q < answerlist.size() ? answerlist.at(q) : QString();
        items.append(field + QLatin1Char('=') + answer);
        if (typelist.at(q) == QLatin1String("2") && containsnocase(field, QStringLiteral("Manufac"))) {
            // The manufacturing-eye choice: options 2 and 3 of its default are right and left.
            virtualset = true;
            const QStringList options = defaultlist.at(q).split(colon);
            // Both eyes unless the answer equals one of the two options: with the default
            // "Both:Right:Left", the answer "Right" gives 0 and "Left" gives 1.
            manufeye = 2;
            if (options.size() >= 2 && answer == options.at(1))
                manufeye = 0;
            else if (options.size() >= 3 && answer == options.at(2))
                manufeye = 1;
        }
    }
    answerstr = items.join(bar);
}

void tmacrodefn::setvirtual(int eyecode)
{
    // The reverse of the mapping in savemacroanswers: with the default "Both:Right:Left", code 0
    // picks "Right", 1 "Left" and 2 "Both". Other codes give item 0, which is empty, so the
    // answers stay unchanged.
    const int item = eyecode == 0 ? 2 : eyecode == 1 ? 3 : eyecode == 2 ? 1 : 0;
    for (int q = 0; q < questioncount(); ++q) {
        if (typelist.at(q) != QLatin1String("2") ||
            !containsnocase(fieldlist.at(q), QStringLiteral("Manufact")))
            continue;
        const QString choice = colonitem(defaultlist.at(q), item);
        if (!choice.isEmpty() && q < answerlist.size())
            answerlist[q] = choice;
    }
}

// Works from manufeye, so savemacroanswers has to run first. The chosen eye's quantity is emptied
// and the other eye's becomes "0"; for both eyes both are emptied. virtualset tells a caller
// whether manufeye comes from a real question; it is not consulted here.
void tmacrodefn::applyvirtual(QString &rqty, QString &lqty) const
{
    switch (manufeye) {
    case 0:
        rqty.clear();
        lqty = QStringLiteral("0");
        break;
    case 1:
        rqty = QStringLiteral("0");
        lqty.clear();
        break;
    case 2:
        rqty.clear();
        lqty.clear();
        break;
    default:
        break;
    }
}

// Rebuilds the string from answerlist, keeping answered fields of the first macro, each once. The
// passed string matters only when nothing is left to write.
void tmacrodefn::tidymacroanswers(QString &answerstr)
{
    const QStringList wanted = fieldswanted.split(colon, Qt::SkipEmptyParts);
    QStringList seen;
    QStringList items;
    for (int q = 0; q < questioncount() && q < answerlist.size(); ++q) {
        const QString &field = fieldlist.at(q);
        if (indexofnocase(seen, field) >= 0)
            continue;
        // Recorded before the test for an answer, so an unanswered first question also shuts out a
        // later one with the same field.
        seen.append(field);
        if (answerlist.at(q).isEmpty() || indexofnocase(wanted, field) < 0)
            continue;
        items.append(field + QLatin1Char('=') + answerlist.at(q));
    }
    if (!items.isEmpty()) {
        answerstr = items.join(bar);
        return;
    }
    if (answerstr.isEmpty())
        return;
    // With no answers to write, only the Gazemap items of the passed string survive; without any,
    // it becomes empty.
    QStringList kept;
    for (const QString &item : answerstr.split(bar)) {
        if (item.startsWith(gazemapname, Qt::CaseInsensitive))
            kept.append(item);
    }
    answerstr = kept.join(bar);
}

// The ini's tags are applied first and the fixed aliases to their result: if the ini gives the
// field Wrap the tag FFA, "Wrap=5" becomes "FFA=5" and then "ZTILT=5". A leading "FFData=" must
// already be gone, as it would be read as the name of the first item.
void tmacrodefn::StdTagsToMacroAnswers(QString &AnswerStr) const
{
    if (AnswerStr.isEmpty())
        return;
    QStringList items = AnswerStr.split(bar);
    if (pQVLMacroIni) {
        for (const QString &section : pQVLMacroIni->readSections()) {
            const QString field = pQVLMacroIni->readString(section, QStringLiteral("Field"), QString());
            const QString tag = pQVLMacroIni->readString(section, QStringLiteral("OMATag"), QString());
            if (field.isEmpty() || tag.isEmpty())
                continue;
            for (QString &item : items) {
                if (equalsnocase(parseitem(item).name, field))
                    item = renameitem(item, tag);
            }
        }
    }
    for (QString &item : items) {
        const QString name = parseitem(item).name;
        for (const tstdalias &a : stdaliases) {
            if (equalsnocase(name, QLatin1String(a.alias)) && !equalsnocase(name, QLatin1String(a.tag))) {
                item = renameitem(item, QLatin1String(a.tag));
                break;
            }
        }
    }
    AnswerStr = items.join(bar);
}

// Looks the field up in the list made by setQVLMacroIni. The first entry for the field decides; a
// field with no entry, or with a blank tag, comes back unchanged.
QString tmacrodefn::MacroAnswerToOmaTag(const QString &aMacroStr) const
{
    for (const QString &line : MacroOmaList) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || !equalsnocase(line.left(eq), aMacroStr))
            continue;
        const QString tag = line.mid(eq + 1);
        return tag.trimmed().isEmpty() ? aMacroStr : tag;
    }
    return aMacroStr;
}

// Collects one character per lifestyle question, in question order and not in the order of the
// answer string. Unanswered questions add nothing, so a position in the result does not identify a
// question.
QString tmacrodefn::getlifestyle(const QString &answer) const
{
    QList<tansweritem> items;
    for (const QString &text : splititems(answer))
        items.append(parseitem(text));
    QString result;
    for (int q = 0; q < questioncount(); ++q) {
        // Picks questions whose default begins with one character and ") ", such as "A) Office:B)
        // Driving"; the answer "B) Driving" then adds "B".
        if (defaultlist.at(q).mid(1, 2) != QLatin1String(") "))
            continue;
        for (const tansweritem &item : std::as_const(items)) {
            if (equalsnocase(item.name, fieldlist.at(q))) {
                if (!item.value.isEmpty())
                    result += item.value.at(0);
                // Only the first item with this name counts, even when its value is empty.
                break;
            }
        }
    }
    return result;
}

// An optional shape becomes necessary once free-form data has been entered; Diarequested has no
// influence.
bool tmacrodefn::needsshape(bool Diarequested, bool Freeformentered) const
{
    Q_UNUSED(Diarequested)
    return shaperequired || (ShapeOptional && Freeformentered);
}

// Replaces the whole string, and writes "Gazemap=" even when nothing is selected. loadmacroanswers
// reads this form back for a macro without questions.
void tmacrodefn::savegazeanswer(QString &answerstr) const
{
    answerstr = gazemapname + QLatin1Char('=') + GazeMapselected;
}
