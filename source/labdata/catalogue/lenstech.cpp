/*
 * Converts the technical data of a lens between a delimited line and its members by one table,
 * whose rows stand in line order. techdecode, techencode and maketitlestring all walk that table,
 * and the type of each member pointer selects the conversion. A new field is therefore mainly a
 * new row, while a new kind of member needs a branch in both decoder and encoder.
 * calculatecorridor works from the fitting texts in the members and turns them into numbers at
 * each call.
 */
#include "lenstech.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"

#include <cmath>
#include <variant>

using namespace cataloguecodec;

namespace
{

// How a field is read: flags set by "1" only, or by anything but "0".
enum class flagrule { one, notzero };

// Two rules share the type bool, so the member pointer alone could not tell them apart. The rule
// matters on reading only; writing treats both alike.
struct flagfield {
    bool lens_techdata::*member;
    flagrule rule;
};
using fieldref =
    std::variant<QString lens_techdata::*, flagfield, QChar lens_techdata::*, int lens_techdata::*>;

// A row without a title is still read and written as a field.
struct column {
    fieldref ref;
    const char *title; // null: no title
};

// Expands just as CHAR does; the type of the named member picks the alternative in the variant.
#define TEXT(m, t)                                                                                           \
    column                                                                                                   \
    {                                                                                                        \
        &lens_techdata::m, t                                                                                 \
    }
// Any text other than "1" leaves the flag off.
#define FLAG(m, t)                                                                                           \
    column                                                                                                   \
    {                                                                                                        \
        flagfield{&lens_techdata::m, flagrule::one}, t                                                       \
    }
// For flags that are on unless the line says "0", in keeping with the values clear gives them.
#define FLAGNZ(m, t)                                                                                         \
    column                                                                                                   \
    {                                                                                                        \
        flagfield{&lens_techdata::m, flagrule::notzero}, t                                                   \
    }
#define CHAR(m, t)                                                                                           \
    column                                                                                                   \
    {                                                                                                        \
        &lens_techdata::m, t                                                                                 \
    }

// In line order.
const column columns[] = {
    TEXT(incode, "Code"),
    FLAG(infreeform, "Freeform"),
    TEXT(infreeformdesign, "Freeformdesign"),
    FLAG(inaspheric, "Aspheric"),
    CHAR(inbifocalform, "Bifocal type"),
    FLAG(inlenticular, "Lenticular"),
    FLAG(inpolarised, "Polarised"),
    FLAG(inreactive, "Reactive"),
    TEXT(instdcolour, "Stdcolour"),
    FLAG(insport, "Sport"),
    FLAG(inwork, "Work"),
    FLAG(inarincluded, "Arincluded"),
    FLAG(inhardincluded, "Hardincluded"),
    FLAG(intintincluded, "Tintincluded"),
    FLAG(ininsetwanted, "Insetwanted"),
    FLAG(inAddBase, "Addbase"),
    FLAGNZ(inCanTintWhenStock, "Cantintwhenstock"),
    FLAGNZ(inBaseAllowed, "BaseAllowed"),
    TEXT(inMinFittht, "MinFittht"),
    TEXT(inMaxFittht, "MaxFittht"),
    TEXT(inFitthtstep, "Fitthtstep"),
    TEXT(inMultiplier, "Multiplier"),
    TEXT(inBCERIN, "BCERIN"),
    TEXT(inBCERUP, "BCERUP"),
    TEXT(infitthtOffset, "FittHtoffset"),
    FLAG(inEngrave, "Engrave"),
    TEXT(inocaboveseg, "OCAboveseg"),
    TEXT(inswidth, "Swidth"),
    TEXT(insdepth, "Sdepth"),
    TEXT(inERDRIN, "ERDRIN"),
    TEXT(inERDRUP, "ERDRUP"),
    TEXT(inERNRIN, "ERNRIN"),
    TEXT(inERNRUP, "ERNRUP"),
    column{&lens_techdata::inOffice, "Office"},
    TEXT(inGlazeAllow, "Allow"),
    FLAG(invirtuallens, "Virtual"),
    FLAG(inpretinted, "Pretint"),
    TEXT(inlippc, "Lip%"),
    TEXT(inbasesel, "Base Selection"),
    TEXT(inlifestyle, "Lifestyle"),
    FLAG(inbaseneeded, "Base Needed"),
    FLAG(inprecalincluded, "Precal included"),
    TEXT(inPMSCode, "Prod.Mess"),
    TEXT(inCalculationEngine, "Calc.Engine"),
    FLAG(inCanCancelPrismthin, "Can Cancel PT"),
    TEXT(intraffic, "Traffic"),
    TEXT(inOECode, "OE Mess"),
    TEXT(inERSGIN, "ERSGIN"),
    TEXT(inERSGUP, "ERSGUP"),
    FLAG(inBlueProtect, "BlueProtect"),
    TEXT(infrontlens, "Front"),
    TEXT(inrearlens, "Rear"),
    TEXT(inProglengthchange, "Prog.Len.Change"),
    CHAR(inHtPosition, "Ht.Position Check"),
    FLAG(inFlexi, "Flexi"),
    FLAG(inHtRequired, "Ht.Required"),
    TEXT(inMaxht, "Max. Ht."),
    TEXT(inLtype, "LTYPE"),
    TEXT(inboost, "Boost"),
    FLAG(inUVincluded, nullptr),
};

#undef TEXT
#undef FLAG
#undef FLAGNZ
#undef CHAR

constexpr int fieldcount = static_cast<int>(sizeof(columns) / sizeof(columns[0]));
// Stops the build when a row is added or dropped without changing the number. Position is all that
// identifies a field, so a new row belongs at the end; placed elsewhere, it would shift the fields
// of lines already written.
static_assert(fieldcount == 60);

} // namespace

void lens_techdata::clear()
{
    *this = lens_techdata();
    inbifocalform = QChar(0);
    // These permissions start on, so a cleared item allows them until a decoded line says
    // otherwise.
    inCanTintWhenStock = true;
    inBaseAllowed = true;
    inCanCancelPrismthin = true;
    // A cleared item holds a space here, while techdecode gives a null character for an empty
    // field.
    inHtPosition = QLatin1Char(' ');
}

// Compares a height in hundredths with limits in whole units. A non-zero multiplier scales the
// part above the minimum; otherwise the corridor is the highest step the height reaches.
int lens_techdata::calculatecorridor(int height) const
{
    const int mn = strtointsafe(inMinFittht);
    const int mx = strtointsafe(inMaxFittht);
    const int m = strtohundredths(inMultiplier);
    const int off = strtointsafe(infitthtOffset);
    // With a limit missing or no height there is nothing to work out, and the height is returned
    // as it came.
    if (mn == 0 || mx == 0 || height == 0)
        return height;
    if (m != 0) {
        // With minimum 14, maximum 18, multiplier 0.50 and height 2000, the 600 above the minimum
        // become 300, which is 3 whole units, and the result is 17. A started unit is cut off and
        // the maximum caps the sum; the offset is not used on this path.
        const double e = std::nearbyint(static_cast<double>(m) * (height - mn * 100.0) / 100.0);
        const int f = static_cast<int>(std::trunc(e / 100.0));
        return std::min(mn + f, mx);
    }
    int step = strtoroundedint(inFitthtstep);
    // A step of 0 or less would never move on.
    if (step <= 0)
        step = 1;
    // A height below the minimum never enters the loop and gives the minimum without the offset.
    int result = mn;
    // With minimum 14, maximum 18, step 2, offset 1 and height 1750, the steps 14 and 16 fit and
    // 18 does not, so the result is 16 + 1 = 17. The 64-bit counter keeps v * 100 and the last
    // addition from overflowing.
    for (qint64 v = mn; v * 100 <= height && v <= mx; v += step)
        result = off + static_cast<int>(v);
    return result;
}

void lens_techdefn::techdecode(const QString &line)
{
    QStringList f = splitline(line, QLatin1Char(','));
    // A line with semicolons may hold commas in its texts, so up to three comma parts still count
    // as one.
    if (f.size() < 4 && line.contains(QLatin1Char(';')))
        f = splitline(line, QLatin1Char(';'));
    // Runs over the table and not over the line, so a short line still sets every column and
    // leaves no value from an earlier one.
    for (int i = 0; i < fieldcount; ++i) {
        const QString text = field(f, i);
        std::visit(
            [&](auto &&ref) {
                using T = std::decay_t<decltype(ref)>;
                if constexpr (std::is_same_v<T, QString lens_techdata::*>)
                    d.*ref = text;
                else if constexpr (std::is_same_v<T, flagfield>)
                    d.*(ref.member) = ref.rule == flagrule::one ? flagisone(text) : flagnotzero(text);
                else if constexpr (std::is_same_v<T, QChar lens_techdata::*>)
                    d.*ref = text.isEmpty() ? QChar(0) : text.at(0);
                else
                    d.*ref = strtointsafe(text);
            },
            columns[i].ref);
    }
    // A base that is needed must also be allowed. This waits until after the loop because the
    // needed flag comes later in the line and the allowed flag would be read first.
    if (d.inbaseneeded)
        d.inBaseAllowed = true;
}

QString lens_techdefn::techencode() const
{
    // A null usedelim stands for the comma.
    const QChar delim = usedelim.isNull() ? QLatin1Char(',') : usedelim;
    QString line;
    for (const column &c : columns) {
        QString text;
        std::visit(
            [&](auto &&ref) {
                using T = std::decay_t<decltype(ref)>;
                if constexpr (std::is_same_v<T, QString lens_techdata::*>)
                    text = d.*ref;
                else if constexpr (std::is_same_v<T, flagfield>)
                    text = flagtext(d.*(ref.member));
                else if constexpr (std::is_same_v<T, QChar lens_techdata::*>)
                    text = (d.*ref).isNull() ? QString() : QString(d.*ref);
                else
                    text = inttostrsafe(d.*ref);
            },
            c.ref);
        // Called for every row, empty text included, so that the positions match those techdecode
        // reads.
        addfield(line, text, delim);
    }
    return line;
}

QString lens_techdefn::maketitlestring(QChar delimiter)
{
    QString line;
    for (const column &c : columns) {
        // The only row without a title is the last, so the 59 titles still line up with their
        // fields; one missing further up would shift those after it.
        if (c.title)
            addfield(line, QString::fromLatin1(c.title), delimiter);
    }
    return line;
}
