/*
 * Turns order codes into names and back through small fixed tables, and converts heights between
 * reference lines. Names pass through translatetext in both directions, so a displayed name can be
 * matched against the same text when it is read back. Frame types are looked up in the fixed table
 * first and then in the two published lists, where the code minus 100 is the line number. The
 * engine pointer and the session log writer are shared by the whole program, and a log line is
 * written once both are set.
 */
#include "qvlshared.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "orderengine/codeconstants.h"

#include <array>

// Lookups use the lists only when both pointers are set, so they have to be published together,
// with matching line order.
const QStringList *extraframetypenames = nullptr;
const QStringList *extraframetypecodes = nullptr;
tQVLDatadefn *shareddatadefn = nullptr;

namespace
{

// The name is for display and gets translated; the short code is returned as it stands.
struct frametypeentry {
    const char *name;
    const char *shortcode;
};

// Indexed by frame-type code.
constexpr std::array<frametypeentry, 9> frametypes{{
    {"Plastic", "PL"},
    {"Metal", "MT"},
    {"Supra", "NS"},
    {"Rimless", "RL"},
    {"Thick Supra", "ND"},
    {"Plastic Cold", "PC"},
    {"Plastic Safety", "PS"},
    {"Metal Safety", "MS"},
    {"Thick Rimless", "AT"},
}};

// Kept inside a function so it is built on first use, whatever the order in which static objects
// start. Until a writer is installed it tests false.
tsessionlogwriter &logwriter()
{
    static tsessionlogwriter writer;
    return writer;
}

} // namespace

QString translatetext(const QString &text)
{
    return text;
}

QString htdirtostr(int code)
{
    if (code == htdironhcl)
        return translatetext(QStringLiteral("On HCL"));
    if (code == htdirabovehcl)
        return translatetext(QStringLiteral("Above HCL"));
    if (code == htdirbelowhcl)
        return translatetext(QStringLiteral("Below HCL"));
    if (code == htdiraboverim)
        return translatetext(QStringLiteral("Above RIM"));
    if (code == htdirbelowtop)
        return translatetext(QStringLiteral("Below TOP"));
    return QString();
}

int htdirtocode(const QString &name)
{
    if (name == translatetext(QStringLiteral("Above HCL")))
        return htdirabovehcl;
    if (name == translatetext(QStringLiteral("Above SEG")))
        return htdiraboveseg;
    if (name == translatetext(QStringLiteral("Below HCL")))
        return htdirbelowhcl;
    if (name == translatetext(QStringLiteral("Above RIM")))
        return htdiraboverim;
    if (name == translatetext(QStringLiteral("Below TOP")))
        return htdirbelowtop;
    return -1;
}

// With a box depth of 3000 the centre line lies at 1500: 400 above HCL gives 1900, 400 below HCL
// gives 1100, and 1000 below TOP gives 2000. Directions not handled here return the height
// unchanged.
int calcrimheight(int direction, int height, int boxdepth)
{
    const int half = boxdepth / 2;
    // A zero height above the rim yields the centre line instead of the lower edge.
    if (direction == htdiraboverim && height == 0)
        direction = htdironhcl;
    if (direction == htdironhcl)
        return half;
    if (direction == htdirabovehcl)
        return half + height;
    if (direction == htdirbelowhcl)
        return half - height;
    if (direction == htdirbelowtop)
        return boxdepth - height;
    return height;
}

// Positive is above the centre line. With a depth of 3000, 1900 above the rim gives 400, 1000
// below TOP gives 500, and 400 below HCL gives -400.
int calchcloffset(int direction, int height, int boxdepth)
{
    const int half = boxdepth / 2;
    if (direction == htdiraboverim)
        return height - half;
    if (direction == htdirbelowtop)
        return half - height;
    if (direction == htdirbelowhcl)
        return -height;
    return height;
}

// Codes 9 to 99 belong to neither table and give an empty name.
QString frametypetostr(int code)
{
    if (code >= 0 && code < static_cast<int>(frametypes.size()))
        return translatetext(QString::fromLatin1(frametypes[static_cast<size_t>(code)].name));
    if (code >= extraframetypebase && extraframetypenames && extraframetypecodes)
        return listitem(*extraframetypenames, code - extraframetypebase);
    return QString();
}

// The fixed names are searched first, so an extra type that repeats one of them resolves to the
// fixed code.
int frametypetocode(const QString &name)
{
    for (size_t i = 0; i < frametypes.size(); ++i) {
        if (name.compare(translatetext(QString::fromLatin1(frametypes[i].name)), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    if (extraframetypenames && extraframetypecodes) {
        const int i = indexofnocase(*extraframetypenames, name);
        if (i >= 0)
            return extraframetypebase + i;
    }
    return -1;
}

QString frametypeshortcode(int code)
{
    const QString decimal = inttostrsafe(code);
    QString result = decimal;
    if (code >= 0 && code < static_cast<int>(frametypes.size()))
        result = QString::fromLatin1(frametypes[static_cast<size_t>(code)].shortcode);
    if (result == decimal && code >= extraframetypebase && extraframetypenames && extraframetypecodes)
        result = listitem(*extraframetypecodes, code - extraframetypebase);
    return result;
}

// Blanks around the text and letter case do not matter, but the whole rest after the prefix must
// match a word: "ownmt" gives 1, while "OWN MT" leaves " MT" and fails.
bool frametypefromlibcode(const QString &text, int &code)
{
    code = -1;
    const QString t = upperstr(trimblanksandcontrols(text));
    if (!t.startsWith(QLatin1String("OWN")))
        return false;
    const QString rest = t.mid(3);
    struct libword {
        const char *word;
        int code;
    };
    // These numbers are indexes into frametypes and have to change with it.
    static const libword words[] = {{"METAL", 1}, {"MT", 1},      {"PLASTIC", 0}, {"PL", 0},     {"SUPRA", 2},
                                    {"NS", 2},    {"RIMLESS", 3}, {"RL", 3},      {"TSUPRA", 4}, {"ND", 4},
                                    {"PC", 5},    {"AT", 8},      {"PS", 6},      {"MS", 7}};
    for (const libword &w : words) {
        if (rest == QLatin1String(w.word)) {
            code = w.code;
            break;
        }
    }
    return code >= 0;
}

QString lensformstr(int code)
{
    if (code == lfsinglevision)
        return translatetext(QStringLiteral("Single Vision"));
    if (code == lfbifocal)
        return translatetext(QStringLiteral("Bifocal"));
    if (code == lfexec)
        return translatetext(QStringLiteral("Exec"));
    if (code == lfvarifocal)
        return translatetext(QStringLiteral("Varifocal"));
    if (code == lfdegressive)
        return translatetext(QStringLiteral("Degressive"));
    return translatetext(QStringLiteral("N/K"));
}

// Codes 0, 3 and 5 change to 7, 5 and 3; 1, 2 and 4 stay, and other numbers give 0.
QString bzcodetobevelcode(const QString &text)
{
    // An empty text has to stop here to remain distinct from code 0, which gives "7".
    if (text.isEmpty())
        return QString();
    int bevel = 0;
    switch (strtointsafe(text)) {
    case 0:
        bevel = 7;
        break;
    case 1:
        bevel = 1;
        break;
    case 2:
        bevel = 2;
        break;
    case 3:
        bevel = 5;
        break;
    case 4:
        bevel = 4;
        break;
    case 5:
        bevel = 3;
        break;
    default:
        bevel = 0;
        break;
    }
    return inttostrsafe(bevel);
}

tQVLDatadefn *globaldatadefn()
{
    return shareddatadefn;
}

tQVLDatadefn *getdatadefn()
{
    return shareddatadefn;
}

// Replaces the previous writer; passing an empty function switches logging off.
void setsessionlogwriter(tsessionlogwriter writer)
{
    logwriter() = std::move(writer);
}

void sessionlog(const QString &text)
{
    // Calling an empty std::function throws, so the writer is tested along with the engine.
    if (shareddatadefn && logwriter())
        logwriter()(shareddatadefn, text);
}
