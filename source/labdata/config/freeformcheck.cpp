// Defaults, automatic rules and validation of free-form macro answers.

#include "labdata/config/freeformshared.h"

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/ui/langfile.h"

#include <cmath>

namespace
{

const QChar bar = QLatin1Char('|');
const QChar semicolon = QLatin1Char(';');
const QChar colon = QLatin1Char(':');
const QString blank = QStringLiteral(" ");

// Entry i holds the text of message i + 1, so the order of the table must follow the message
// numbers. Entries marked false keep their text and are not looked up in the language file.
struct tmessagedefault {
    const char *text;
    bool translated;
};
constexpr tmessagedefault messagedefaults[macromessagecount] = {
    {"Freeform Data has not been provided", true},
    {"less than minimum", true},
    {"more than maximum", true},
    {"has incorrect step", true},
    {"not specified", true},
    {"needs a value", true},
    {"has to be numeric", true},
    {"is not permitted", false},
    {"Incorrect weighting totals, has to be 99", true},
    {"Designer ID is not set", false},
};

// The program-wide table; its texts go when the program ends.
std::array<QString, macromessagecount> &messagetable()
{
    // Built on first use. One copy serves every macro, so translating or resetting it changes the
    // messages for them all.
    static std::array<QString, macromessagecount> table = [] {
        std::array<QString, macromessagecount> t;
        for (int i = 0; i < macromessagecount; ++i)
            t[size_t(i)] = QLatin1String(messagedefaults[i].text);
        return t;
    }();
    return table;
}

QString bracketed(double value)
{
    return QLatin1Char('(') + floattostr2dp(value) + QLatin1Char(')');
}

bool isone(const QString &text)
{
    return text == QLatin1String("1");
}

// A choice answer may carry its option's text ("B:Office"): the code before the ":" is the answer.
QString choicecode(const QString &part)
{
    // The colon needs something before it and at least two characters after it: "B:Office" gives
    // B, while "B:O" is returned whole.
    const qsizetype c = part.indexOf(colon);
    if (c > 0 && c < part.size() - 2)
        return part.left(c);
    return part;
}

} // namespace

// Message numbers count from 1, and one outside the table gives an empty text.
QString macromessage(int number)
{
    if (number < 1 || number > macromessagecount)
        return {};
    return messagetable()[size_t(number - 1)];
}

// Puts the built-in texts back for the whole program. A macro whose Langread is already set does
// not fetch the translations again in checkmacro.
void resetmacromessages()
{
    for (int i = 0; i < macromessagecount; ++i)
        messagetable()[size_t(i)] = QLatin1String(messagedefaults[i].text);
}

// Fills the shared table and sets Langread, so checkmacro does this only once per macro object.
// init comes before readlangfile, which is given the form name and language code held in Langdata.
void tmacrodefn::readtranslations()
{
    // The messages are kept in the default language whatever language the user has chosen.
    Langdata = std::make_unique<langmessdefn>();
    Langdata->init(nullptr, getfilesfolder(), QLatin1String(macrolangscreen), QStringLiteral("Default"),
                   false);
    Langdata->langrec->readlangfile(Langdata->aformname, Langdata->alangcode);
    for (int i = 0; i < macromessagecount; ++i) {
        if (messagedefaults[i].translated)
            Langdata->readmessage(messagetable()[size_t(i)], QLatin1String(messagedefaults[i].text));
    }
    Langread = true;
}

// Fills unanswered questions that have a numeric default and ignores other defaults. It does not
// lengthen a short answerlist. defaultsapplied tells whether at least one answer was filled.
void tmacrodefn::Applydefaults()
{
    defaultsapplied = false;
    for (int q = 0; q < questioncount() && q < answerlist.size(); ++q) {
        QString def = defaultlist.at(q);
        if (typelist.at(q) == QLatin1String("2"))
            def = def.section(colon, 0, 0);
        if (!isnumberstrnonempty(def))
            continue;
        const QString &answer = answerlist.at(q);
        // A lone semicolon is an answer with both eyes empty, so it counts as unanswered.
        if (!answer.isEmpty() && answer != QLatin1String(";"))
            continue;
        defaultsapplied = true;
        const QString &applicable = applicablelist.at(q);
        // A default of 14 becomes "14;14" when it serves both eyes, "14;" or ";14" when a question
        // marked 2 belongs to a macro that is not common, and plain 14 otherwise.
        if (applicable == QLatin1String("0") || (applicable == QLatin1String("2") && CommonMacro))
            answerlist[q] = def + semicolon + def;
        else if (applicable == QLatin1String("2"))
            answerlist[q] = Additionalright ? def + semicolon : semicolon + def;
        else
            answerlist[q] = def;
    }
}

// Looks the source up in rules such as "10=A|20=B". A source of 10 gives A, 5 also gives A and 25
// gives B, but 15 leaves aTarget as it was. The entries must run in ascending order, since the
// first and last are taken as the ends.
void tmacrodefn::ApplyAutorules(int Qno, const QString &aSource, QString &aTarget) const
{
    if (Qno < 0 || Qno >= AutoCalclist.size() || AutoCalclist.at(Qno).isEmpty())
        return;
    QStringList sources;
    QStringList targets;
    for (const QString &item : AutoCalclist.at(Qno).split(bar)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        sources.append(eq < 0 ? item : item.left(eq));
        targets.append(eq < 0 ? QString() : item.mid(eq + 1));
    }
    const int exact = indexofnocase(sources, aSource);
    if (exact >= 0) {
        aTarget = targets.at(exact);
        return;
    }
    // Past either end of the rule, the nearest end's target holds.
    if (isnumberstrnonempty(aSource)) {
        // Numbers are compared as hundredths because as text "9" would sort after "10".
        const int value = strtohundredths(aSource);
        if (value < strtohundredths(sources.first()))
            aTarget = targets.first();
        else if (value > strtohundredths(sources.last()))
            aTarget = targets.last();
    } else {
        if (aSource < sources.first())
            aTarget = targets.first();
        else if (aSource > sources.last())
            aTarget = targets.last();
    }
}

// Gives each eye its part: "12;14" is right 12 and left 14, while a single 12 serves both. With
// rewrite, a single answer to a question marked 2 in a common macro is also stored as "12;12", and
// AnswersUpdated records that answerlist changed.
void tmacrodefn::splitanswer(int q, QString &answer, QString &right, QString &left, bool rewrite)
{
    right.clear();
    left.clear();
    if (answer.isEmpty())
        return;
    const QStringList items = answer.split(semicolon);
    if (items.size() >= 2) {
        right = items.at(0);
        left = items.at(1);
        return;
    }
    right = answer;
    left = answer;
    if (rewrite && applicablelist.at(q) == QLatin1String("2") && CommonMacro) {
        answer = answer + semicolon + answer;
        answerlist[q] = answer;
        AnswersUpdated = true;
    }
}

// Returns an empty text when the value passes, otherwise the first failure in the order number,
// minimum, maximum, step.
QString tmacrodefn::numbercheck(int q, const QString &part) const
{
    const QString &field = fieldlist.at(q);
    if (!isnumberstr(part))
        return field + blank + macromessage(mmnotnumber);
    const double value = strtofloatsafe(part);
    const double minimum = strtofloatsafe(minvallist.at(q));
    const double maximum = strtofloatsafe(maxvallist.at(q));
    const double step = strtofloatsafe(steplist.at(q));
    if (value < minimum)
        return field + blank + macromessage(mmbelowmin) + bracketed(minimum);
    if (value > maximum)
        return field + blank + macromessage(mmabovemax) + bracketed(maximum);
    if (step != 0) {
        // Steps are counted from the minimum, not from zero. With minimum 1 and step 0.25, 1.75 is
        // 3 steps and passes, while 1.8 is 3.2 steps and fails. The tolerance absorbs decimals
        // that binary numbers cannot hold exactly.
        const double steps = (value - minimum) / step;
        if (std::fabs(steps - std::nearbyint(steps)) > 0.015)
            return field + blank + part + blank + macromessage(mmbadstep) + bracketed(step);
    }
    return {};
}

// Returns one message, or an empty text when no problem is found, and may rewrite single answers
// through splitanswer on the way. Required fields, weighting totals and the designer are tested
// after the loop, because they depend on more than one question.
QString tmacrodefn::checkmacro()
{
    if (!Langread)
        readtranslations();
    AnswersUpdated = false;
    const int n = questioncount();
    // The loop below indexes answerlist by question, so a short list must stop here.
    if (answerlist.size() < n)
        return macromessage(mmnodata);

    QString mess;
    const bool weighted = WeightQuestionlist.size() > 1;
    int righttotal = 0;
    int lefttotal = 0;
    QStringList requiredfields;
    const bool secondmacro = !Additionalquestionslist.isEmpty();

    for (int q = 0; q < n; ++q) {
        // Once a message is set, later questions only add their weights, and those totals are not
        // tested while a message stands.
        if (mess.isEmpty()) {
            const QString &question = questionlist.at(q);
            const QString &field = fieldlist.at(q);
            const QString &type = typelist.at(q);
            const bool additional = isadditional(question);
            const bool enabled = enabledlist.at(q) != QLatin1String("0");

            // A question of the second macro serves that macro's eye; the first macro's own questions
            // then serve the other eye.
            bool checkright = rightentered;
            bool checkleft = leftentered;
            // Questions common to both macros keep both eyes. If only Additionalright is set, a
            // question of the second macro is checked for the right eye and the first macro's own
            // questions for the left.
            if (secondmacro && indexofnocase(Commonquestionslist, question) < 0) {
                if (additional) {
                    checkright = checkright && Additionalright;
                    checkleft = checkleft && Additionalleft;
                } else {
                    checkright = checkright && !Additionalright;
                    checkleft = checkleft && !Additionalleft;
                }
            }

            QString answer = answerlist.at(q);
            bool missing = answer.isEmpty();
            // With both eyes checked, "14;" is missing its left part; with only the right eye
            // checked it is complete.
            if (!missing && answer.contains(semicolon)) {
                QString r;
                QString l;
                splitrightleft(answer, r, l);
                missing =
                    (checkright && rightentered && r.isEmpty()) || (checkleft && leftentered && l.isEmpty());
            }
            bool disallowed = false;
            if (isone(mandatorylist.at(q)) && missing && isone(enabledlist.at(q))) {
                // A missing mandatory answer is excused when another question's disallowed entry
                // names this field. The entry is compared as one name, not as a list.
                for (int other = 0; other < n && !disallowed; ++other) {
                    if (other != q &&
                        disallowedlist.at(other).trimmed().compare(field, Qt::CaseInsensitive) == 0)
                        disallowed = true;
                }
                if (!disallowed)
                    mess = promptlist.at(q) + blank + macromessage(mmneedsvalue);
            }

            if (answer == QLatin1String(";"))
                answer.clear();
            const bool answered = !answer.isEmpty();
            // Only answered questions demand others. The names are tested after the loop, since a
            // field may belong to a later question.
            if (answered)
                requiredfields.append(requiredlist.at(q).split(bar, Qt::SkipEmptyParts));
            const double minimum = strtofloatsafe(minvallist.at(q));
            const double maximum = strtofloatsafe(maxvallist.at(q));

            QString right;
            QString left;
            if (type == QLatin1String("0")) {
                if ((mandatorylist.at(q) != QLatin1String("0") || answered) && !disallowed && enabled) {
                    splitanswer(q, answer, right, left, true);
                    const auto lengthcheck = [&](const QString &part) {
                        // For text the limits apply to the length, and only when the minimum is
                        // not negative and the maximum is above zero.
                        if (!(minimum >= 0 && maximum > 0))
                            return;
                        if (part.size() < minimum)
                            mess = field + blank + macromessage(mmbelowmin) + bracketed(minimum);
                        if (part.size() > maximum)
                            mess = field + blank + macromessage(mmabovemax) + bracketed(maximum);
                    };
                    if (checkright && mess.isEmpty())
                        lengthcheck(right);
                    if (checkleft && mess.isEmpty())
                        lengthcheck(left);
                    const QString &permitted = permittedlist.at(q);
                    if (mess.isEmpty() && !permitted.isEmpty()) {
                        const QStringList options = permitted.split(colon);
                        // An answer for both eyes passes when each eye's part is permitted.
                        const bool whole = indexofnocase(options, answer) >= 0;
                        // With "A:B" permitted, "A;B" passes eye by eye and "A;C" fails. An empty
                        // part is let through here.
                        const bool parts = answer.contains(semicolon) &&
                                           (right.isEmpty() || indexofnocase(options, right) >= 0) &&
                                           (left.isEmpty() || indexofnocase(options, left) >= 0);
                        if (!whole && !parts)
                            mess = answer + blank + macromessage(mmnotpermitted);
                    }
                }
            } else if (type == QLatin1String("1")) {
                splitanswer(q, answer, right, left, true);
                const bool secondmacroquestion = !CommonMacro && additional;
                if ((!isone(AllowNulllist.at(q)) || answered) && !disallowed && enabled &&
                    !secondmacroquestion) {
                    const QString &def = defaultlist.at(q);
                    // The default stands in for an empty part during this check only; answerlist
                    // is not changed.
                    if (isnumberstrnonempty(def)) {
                        if (right.isEmpty())
                            right = def;
                        if (left.isEmpty())
                            left = def;
                    }
                    if (checkright) {
                        // A value missing for a mandatory question is the first problem; its range comes
                        // after.
                        if (mess.isEmpty())
                            mess = numbercheck(q, right);
                    } else {
                        mess.clear();
                    }
                    if (mess.isEmpty() && checkleft && !(left == right && !isone(applicablelist.at(q))))
                        mess = numbercheck(q, left);
                }
            } else if (type == QLatin1String("2")) {
                splitanswer(q, answer, right, left, true);
                const QString &def = defaultlist.at(q);
                // Choices come as "A|B|C" or as "A:B:C"; the colon is tried only when there is no
                // bar.
                QStringList options = def.split(bar);
                if (options.size() == 1)
                    options = def.split(colon);
                for (const QString &whole : {right, left}) {
                    const QString part = choicecode(whole);
                    if (part.isEmpty() || indexofnocase(options, part) >= 0)
                        continue;
                    // Accepts a lone code from options that carry text: with "B:Office|C:Home" the
                    // answer B matches no whole option, but "B:" is found in the default.
                    if (part.size() == 1 && def.contains(part + colon, Qt::CaseInsensitive))
                        continue;
                    mess = promptlist.at(q) + QStringLiteral("  ") + macromessage(mmnotoption);
                    break;
                }
            }
        }

        // WeightQuestionlist names questions by position, counted from 0. splitanswer gets false
        // below, so summing does not rewrite answers.
        if (weighted && WeightQuestionlist.contains(QString::number(q))) {
            QString answer = answerlist.at(q);
            if (answer == QLatin1String(";"))
                answer.clear();
            QString right;
            QString left;
            splitanswer(q, answer, right, left, false);
            righttotal += strtoroundedint(right);
            lefttotal += strtoroundedint(left);
        }
    }

    if (mess.isEmpty()) {
        // Names that match no field are passed over. If several required answers are missing, the
        // message names the last.
        for (const QString &name : std::as_const(requiredfields)) {
            const int q = indexofnocase(fieldlist, name.trimmed());
            if (q >= 0 && !hasanswer(q))
                mess = promptlist.at(q) + blank + macromessage(mmneedsvalue);
        }
    }
    // Each entered eye must total 99 by itself, as 33, 33 and 33 do; an eye not entered is not
    // tested.
    if (mess.isEmpty() && weighted &&
        ((rightentered && righttotal != 99) || (leftentered && lefttotal != 99)))
        mess = macromessage(mmweighting);
    // Applies only when GazeMess has text, and comes last, so it shows only when no other problem
    // was found.
    if (mess.isEmpty() && !GazeMess.isEmpty() && GazeMapselected.isEmpty())
        mess = macromessage(mmnodesigner);
    return mess;
}
