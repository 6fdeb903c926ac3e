// Shared rules of the partner order lines, and the Anglo and general lines with the features text.

#include "orderengine/exports/orderlines.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/cataloguecodec.h"
#include "labdata/catalogue/csvformatdefn.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/treatdetail.h"
#include "labdata/config/freeformshared.h"
#include "lenscalc/calcsi.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/clock.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <QRegularExpression>

namespace orderlines
{

// ---- Shared rules ---------------------------------------------------------------------------------------

taltnames::taltnames(const QString &filename)
{
    // Without a file name the list stays empty; every lookup then misses and the order's own texts
    // are sent.
    if (!filename.isEmpty())
        readtextfiletohashlist(m_list, filename);
}

bool taltnames::has(const QString &key) const
{
    return m_list.indexofname(key) >= 0;
}

QString taltnames::value(const QString &key) const
{
    // A missing key and an entry with no text both give an empty result, so callers that must tell
    // them apart ask has() first.
    const int i = m_list.indexofname(key);
    return i >= 0 ? m_list.valueat(i) : QString();
}

QString taltnames::lookup(const QString &prefix, const QString &text) const
{
    // Keys in the file are written as prefix, dash and text, so the same word can have different
    // names as a lens ("L-") and as a treatment ("T-"). An entry with an empty value blanks the
    // column; only a missing entry lets the text through.
    const QString key = prefix + QLatin1Char('-') + text;
    return has(key) ? value(key) : text;
}

platform::FormatSettings pointsettings()
{
    // Only the decimal mark is fixed to a point, for partners that need one whatever the user's
    // computer is set to. Everything else, the date format included, stays as the user has it.
    platform::FormatSettings fs = platform::userFormatSettings();
    fs.decimalSeparator = QLatin1Char('.');
    return fs;
}

QString hundredthsstr(int hundredths, const platform::FormatSettings &fs)
{
    // The number is first written with a point and then given the wanted mark: 1250 becomes
    // "12.50", or "12,50" with a comma.
    QString s = hundredthstodotstr(hundredths);
    s.replace(QLatin1Char('.'), fs.decimalSeparator);
    return s;
}

QString twodecimals(const QString &text, const platform::FormatSettings &fs)
{
    // Reading the text into hundredths and writing it back gives every number the same form: "1.5"
    // becomes "1.50". A blank must be caught first, or a value that was never given would be sent
    // as a number.
    if (text.trimmed().isEmpty())
        return {};
    return hundredthsstr(strtohundredths(text), fs);
}

QString nonzerotwodecimals(const QString &text, const platform::FormatSettings &fs)
{
    // For columns where zero means not ordered, such as prism and add: "0.00" is sent as an empty
    // column, not as a number.
    if (text.isEmpty() || strtohundredths(text) == 0)
        return {};
    return twodecimals(text, fs);
}

int roundhundredths(int hundredths)
{
    // The sign is taken off first so that negative values round like positive ones: -5350 gives
    // -54, just as 5350 gives 54.
    const int sign = hundredths < 0 ? -1 : 1;
    const int a = hundredths * sign;
    int q = a / 100;
    const int r = a % 100;
    // An exact half goes to the even number: 5250 has quotient 52, which is even, and stays 52,
    // while 5350 goes up to 54. Anything above the half goes up, so 5251 gives 53.
    if (r > 50 || (r == 50 && (q % 2) == 1))
        ++q;
    return q * sign;
}

QString wholemm(const QString &text)
{
    // The result is always a number and never empty, so a rule that wants a blank column for a
    // missing measurement has to test for that before calling.
    return QString::number(roundhundredths(strtohundredths(text)));
}

int shapeed(const tradiilist &shape)
{
    // A diameter that is already known is trusted and not worked out again. Without radii there is
    // nothing to work from, so the stored value, 0 here, is returned.
    if (shape.ed != 0 || shape.radiilist.count() == 0)
        return shape.ed;
    // findabed stores its result in the shape it works on, so it is run on a copy and the caller's
    // shape stays as it was.
    tradiilist boxed(shape);
    boxed.findabed();
    return boxed.ed;
}

QString rimheight(const QString &height, int dircode, const QString &frameb,
                  const platform::FormatSettings &fs)
{
    // The height and box depth are turned into hundredths for the calculation, and the result goes
    // back to text with the mark of fs.
    return hundredthsstr(calcrimheight(dircode, strtohundredths(height), strtohundredths(frameb)), fs);
}

// Walks through the table in order and lets each rule produce its column from the context. The row
// numbers play no part, so the order of the rows is the partner's column order.
QString buildline(const tlinetable &table, const tlinecontext &c)
{
    QString line;
    for (const tlinefield &f : table)
        if (!f.present || f.present(c))
            cataloguecodec::addfield(line, f.rule(c), QLatin1Char(','));
    // The partner reads its lines one by one: no control character of an order text may break one.
    return blankcontrols(line);
}

int fieldcount(const tlinetable &table, const tlinecontext &c)
{
    int n = 0;
    for (const tlinefield &f : table)
        if (!f.present || f.present(c))
            ++n;
    return n;
}

// Picks one value out of answers such as "BVD=12;x|Tilt=8": asking for "bvd" gives "12". The name
// must match in full, apart from case, and the first match ends the search.
QString answervalue(const QString &answers, const QString &key)
{
    QStringList list;
    strtolist(answers, list, QLatin1Char('|'));
    for (const QString &a : list) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // An entry without an equals sign has no name to compare and is passed over. What follows
        // a semicolon in the value is dropped.
        if (eq >= 0 && a.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
            const QString v = a.mid(eq + 1);
            const qsizetype semi = v.indexOf(QLatin1Char(';'));
            return semi >= 0 ? v.left(semi) : v;
        }
    }
    return {};
}
} // namespace orderlines

using namespace orderlines;

namespace
{

// The eye's field of a per-eye line: EYE(sph) is rsph or lsph.
#define EYE(f) (c.left ? c.inp.l##f : c.inp.r##f)

// Keeps the place of an empty column, as in the Conant tables.
QString none(const tlinecontext &)
{
    return {};
}

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// ---- Anglo ------------------------------------------------------------------------------------------------

// The Anglo lookups trim the text for the key and give the untrimmed text back on a miss.
QString anglolookup(const tlinecontext &c, const QString &prefix, const QString &text)
{
    // Blanks around the order's text would make the key miss, so " Grey " is looked up as
    // "T-Grey".
    const QString key = prefix + QLatin1Char('-') + text.trimmed();
    return c.alt.has(key) ? c.alt.value(key) : text;
}

QString descripdiameter(const QString &descrip)
{
    // Takes the two characters before the first "mm": in "SV 65mm" it stands at position 5, so the
    // result is "65mm". The limit of 3 asks for at least one character in front of the two digits;
    // a shorter text, or one without "mm", gives an empty column.
    const qsizetype at = descrip.indexOf(S("mm"));
    return at >= 3 ? descrip.mid(at - 2, 2) + S("mm") : QString();
}

bool angloframe(const tlinecontext &c)
{
    // Governs all the frame columns of the Anglo line together: they are filled only for shape
    // source 1 and stay empty for the Lenspro account.
    return strtointsafe(c.inp.shapesource) == 1 && !c.lenspro;
}

QString angloed(const tlinecontext &c)
{
    // A reference and not a copy: the diameter worked out for the right line is stored in the
    // engine's shape, and the left line finds it ready.
    tradiilist &shape = *c.e.inpshapelist;
    if (shape.ed == 0 && shape.radiilist.count() > 0)
        shape.findabed();
    return QString::number(roundhundredths(shape.ed));
}

// Gathers what has no column of its own. EYE puts l or r in front of the field name according to
// c.left, so EYE(cent) is inp.lcent or inp.rcent; it works only where the context is called c.
QString anglocomment(const tlinecontext &c)
{
    QString s = c.inp.specins;
    auto add = [&](const QString &t) { s += QLatin1Char(' ') + t; };
    if (!EYE(cent).isEmpty())
        add(S("Centre:") + EYE(cent));
    else if (strtohundredths(EYE(_estcentre)) > 200)
        add(S("Centre Subs:") + EYE(_estcentre));
    if (!EYE(edge).isEmpty())
        add(S("Edge:") + EYE(edge));
    if (!EYE(base).isEmpty())
        add(S("Front:") + EYE(base));
    if (!c.inp.freeformanswerstr.isEmpty())
        add(c.inp.freeformanswerstr);
    if (!c.inp.Authorisation.isEmpty())
        add(c.left ? c.inp.Authorisation : S("Auth:") + c.inp.Authorisation);
    return s;
}

QString angloprism(const tlinecontext &c)
{
    // The two prisms share one column, each as amount and direction. With no horizontal prism only
    // blanks stand in front of the vertical one, and the trim takes them away.
    return (twodecimals(EYE(hprism), c.fs) + S(" ") + EYE(hprismdir) + S(" ") +
            twodecimals(EYE(vprism), c.fs) + S(" ") + EYE(vprismdir))
        .trimmed();
}

// ---- General ----------------------------------------------------------------------------------------------

QString generaldiameter(const tlinecontext &c)
{
    // With a shape but no estimated centre thickness the diameter is left out.
    if (strtointsafe(c.inp.shapesource) != 0 && EYE(_estcentre).isEmpty())
        return {};
    const QString phys = EYE(physicaldia), opt = EYE(opticaldia);
    // The optical diameter is added behind a slash, as in "70/65", only when the CSV format asks
    // for it and it is a number whose text differs from the physical one.
    if (strtointsafe(opt) != 0 && opt != phys && c.e.csvformat->includeopticaldia)
        return phys + QLatin1Char('/') + opt;
    return phys;
}

// Which of the three coating columns (0 uncoated, 1 hard coat, 2 other) and its text.
int coatcolumn(const tlinecontext &c, QString &text)
{
    // Returns the column and puts the text in the second argument, so both come from one decision.
    // The hard coat flags must be right by then; makegeneralcsv sets them from the treatment list
    // before it builds a line.
    const QString code = EYE(coatcode);
    // The word for "None" is compared in the user's language, as fetched by makegeneralcsv. Both
    // cases are sent as "UC", or as the partner's name under "COAT-UC".
    if (code.isEmpty() || code == c.nonemess) {
        text = c.alt.lookup(S("COAT"), S("UC"));
        return 0;
    }
    text = c.alt.lookup(S("COAT"), code);
    return EYE(hardcoat) ? 1 : 2;
}

QString coatfield(const tlinecontext &c, int column)
{
    QString text;
    // The three coating columns each call this with their own number; the lens has one coating, so
    // exactly one of them matches and the other two stay empty.
    return coatcolumn(c, text) == column ? text : QString();
}

QString generaltint(const tlinecontext &c)
{
    const QString descrip = EYE(usertintdescrip), code = EYE(tintcode);
    QString t = c.alt.lookup(S("T"), descrip);
    // An unchanged text means that the description has no partner name, so the code is tried next.
    // If that has no name either, the description itself is kept.
    if (t == descrip) {
        const QString bycode = c.alt.lookup(S("T"), code);
        if (bycode != code)
            t = bycode;
    }
    // Untinted lenses use this column for the UV description. The "No treatment" text is cleared
    // first, or it would count as a tint and hide the UV.
    if (t.compare(c.notreatmess, Qt::CaseInsensitive) == 0)
        t.clear();
    if (t.isEmpty())
        t = EYE(uvdescrip);
    return t;
}

QString tintpercent(const tlinecontext &c)
{
    const QString code = EYE(tintcode);
    // No tint and a tint that cannot be read from the treatment data both leave the percentage
    // empty.
    if (c.e.nullcode(code))
        return {};
    treatdetaildefn item;
    if (!c.e.dataobj->Readtreatdata(code, item))
        return {};
    return item.intintpercent;
}

// Sphere, cylinder and axis in minus-cylinder form; part 0, 1 or 2.
QString minuscyl(const tlinecontext &c, int part)
{
    // All three values are transposed together because they depend on each other: sphere 1.00,
    // cylinder 2.00, axis 90 becomes 3.00, -2.00, 180. Each of the three columns repeats the whole
    // step and takes its part, so they always agree.
    int sph = strtohundredths(EYE(sph)), cyl = strtohundredths(EYE(cyl)), axis = strtoroundedint(EYE(axis));
    transposecyl(sph, cyl, axis, '-');
    return part == 0   ? hundredthsstr(sph, c.fs)
           : part == 1 ? hundredthsstr(cyl, c.fs)
                       : QString::number(axis);
}

bool boxgiven(const tlinecontext &c)
{
    // Box columns need both a width and a shape source. The test stands in front of wholemm, which
    // would otherwise write a number for a missing box.
    return !c.inp.framea.isEmpty() && strtointsafe(c.inp.shapesource) != 0;
}

QString generalheight(const tlinecontext &c)
{
    const QString ht = EYE(ht);
    if (ht.isEmpty())
        return {};
    const int dir = EYE(htdircode);
    // The format decides between a height converted to the lower box line and the height as
    // ordered with its direction in words. The conversion takes the direction as a digit
    // character, so code 1 is passed as '1'; that holds for codes 0 to 9.
    if (c.e.csvformat->drophtdirection)
        return hundredthsstr(
            htfromlowerbox(strtohundredths(ht), static_cast<char>('0' + dir), strtohundredths(c.inp.frameb)),
            c.fs);
    return ht + QLatin1Char(' ') + htdirtostr(dir);
}

QString generalradii(const tlinecontext &c)
{
    // A copy, because convertshape changes the shape it works on and the caller's list must keep
    // its own points.
    tradiilist shape = c.left ? *c.leftlist : *c.rightlist;
    // No shape, or no number of points to resample to: the radii as they are.
    if (shape.radiilist.count() > 0 && c.xpoints > 0)
        shape.convertshape(c.xpoints);
    return shape.makeradiistr(false);
}

QString framecode(const tlinecontext &c, int column)
{
    // One frame type fills two columns that differ for some codes: types 1 and 7 give "2" and "1",
    // types 3 and 8 give "3" and "2". The other listed types give the same figure in both, and
    // unknown types give "0".
    switch (c.inp.frametypecode) {
    case 0:
    case 5:
    case 6:
        return S("1");
    case 1:
    case 7:
        return column == 0 ? S("2") : S("1");
    case 2:
    case 4:
        return S("3");
    case 3:
    case 8:
        return column == 0 ? S("3") : S("2");
    default:
        return S("0");
    }
}

QString measurement(const tlinecontext &c, const QString &key)
{
    QStringList answers;
    strtolist(c.inp.freeformanswerstr, answers, QLatin1Char('|'));
    QString value;
    // The search runs to the end, so the last matching answer wins, where answervalue stops at the
    // first. Names are also matched more loosely here, by their start or by a macro field.
    for (const QString &a : answers) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QString name = eq >= 0 ? a.left(eq) : a;
        if (samestart(name, key) || matchmacrofield(name, key))
            value = eq >= 0 ? a.mid(eq + 1) : QString();
    }
    QString r, l;
    // One answer can hold values for both eyes, so it is split and the line's own eye is taken.
    splitrightleft(value, r, l);
    return c.left ? l : r;
}

bool withuv(const tlinecontext &c)
{
    // Shared by the rows after the UV column: with stopatuv set they all drop out together and the
    // line ends at UV.
    return !c.e.csvformat->stopatuv;
}

} // namespace

namespace orderlines
{

// Used once for each eye; c.left picks the eye's fields through EYE. No row is optional, so the
// line always has 25 columns.
const tlinetable anglofields = {
    {1, "date",
     [](const tlinecontext &c) { return platform::clock().now().date().toString(c.fs.shortDateFormat); }},
    {2, "job number", [](const tlinecontext &c) { return c.pjobnum; }},
    {3, "lens",
     [](const tlinecontext &c) {
         return c.left ? c.inp.llensdescrip : anglolookup(c, S("L"), c.inp.rlensdescrip);
     }},
    {4, "lens diameter from the description",
     [](const tlinecontext &c) { return descripdiameter(EYE(lensdescrip)); }},
    {5, "coating", [](const tlinecontext &c) { return anglolookup(c, S("T"), EYE(coatdescrip)); }},
    {6, "tint", [](const tlinecontext &c) { return anglolookup(c, S("T"), EYE(usertintdescrip)); }},
    {7, "diameter",
     [](const tlinecontext &c) {
         // With a box width the partner sizes the lens to the frame, so the words take the place
         // of the diameter.
         return c.inp.framea.isEmpty() ? EYE(physicaldia) : S("Optimise to shape");
     }},
    {8, "eye", [](const tlinecontext &c) { return c.left ? S("L") : S("R"); }},
    {9, "sphere", [](const tlinecontext &c) { return twodecimals(EYE(sph), c.fs); }},
    {10, "cylinder", [](const tlinecontext &c) { return twodecimals(EYE(cyl), c.fs); }},
    {11, "axis", [](const tlinecontext &c) { return EYE(axis); }},
    {12, "add", [](const tlinecontext &c) { return twodecimals(EYE(add), c.fs); }},
    {13, "prism", angloprism},
    {14, "quantity", [](const tlinecontext &) { return S("1"); }},
    {15, "frame type", [](const tlinecontext &c) { return angloframe(c) ? c.inp.frametype : QString(); }},
    {16, "box width", [](const tlinecontext &c) { return angloframe(c) ? c.inp.framea : QString(); }},
    {17, "box depth", [](const tlinecontext &c) { return angloframe(c) ? c.inp.frameb : QString(); }},
    {18, "effective diameter", [](const tlinecontext &c) { return angloframe(c) ? angloed(c) : QString(); }},
    {19, "bridge", [](const tlinecontext &c) { return angloframe(c) ? c.inp.framedbl : QString(); }},
    {20, "PD", [](const tlinecontext &c) { return angloframe(c) ? EYE(pd) : QString(); }},
    {21, "height above the lower box line",
     [](const tlinecontext &c) {
         return angloframe(c) ? rimheight(EYE(ht), EYE(htdircode), c.inp.frameb, c.fs) : QString();
     }},
    {22, "frame type and comment",
     [](const tlinecontext &c) {
         const QString comment = anglocomment(c);
         return c.inp.frametype + S(" ") + (c.left ? comment : comment.trimmed());
     }},
    {23, "reference",
     [](const tlinecontext &c) {
         // For Lenspro the account has a column of its own at the end of the line, so the
         // reference goes alone; other accounts get it joined to the customer's account, as in
         // "A1-55".
         return c.lenspro ? c.inp.CustReference.trimmed()
                          : (c.inp.CustAccount + S("-") + c.inp.CustReference).trimmed();
     }},
    {24, "country", [](const tlinecontext &) { return S("UK"); }},
    {25, "account", [](const tlinecontext &c) { return c.lenspro ? c.suppacc : c.inp.cusno; }},
};

// The row numbers are labels and not always positions. With every optional row the line has 61
// columns, as the second order number slips in unnumbered before 48; without that row it has 60,
// and with stopatuv set as well it has 52.
const tlinetable generalfields = {
    {1, "supplier account", [](const tlinecontext &c) { return c.suppacc; }},
    {2, "supplier account", [](const tlinecontext &c) { return c.suppacc; }},
    {3, "empty", none},
    {4, "customer reference", [](const tlinecontext &c) { return c.inp.CustReference; }},
    {5, "job number", [](const tlinecontext &c) { return c.inp.jobnum; }},
    {6, "eye", [](const tlinecontext &c) { return c.left ? S("L") : S("R"); }},
    {7, "material",
     [](const tlinecontext &c) { return EYE(lensmat).isNull() ? QString() : QString(EYE(lensmat)); }},
    {8, "lens code",
     [](const tlinecontext &c) {
         // A partner name for a lens code may hold the mark "<xx>", which is filled with the eye's
         // corridor: "AB<xx>" with corridor 14 is sent as "AB14". A code without an entry goes out
         // as it is.
         const QString key = S("LENS-") + EYE(lenscode);
         if (!c.alt.has(key))
             return EYE(lenscode);
         QString v = c.alt.value(key);
         v.replace(S("<xx>"), EYE(corridor), Qt::CaseInsensitive);
         return v;
     }},
    {9, "lens", [](const tlinecontext &c) { return c.alt.lookup(S("L"), EYE(lensdescrip)); }},
    {10, "quantity", [](const tlinecontext &) { return S("1"); }},
    {11, "diameter", generaldiameter},
    {12, "uncoated", [](const tlinecontext &c) { return coatfield(c, 0); }},
    {13, "hard coat", [](const tlinecontext &c) { return coatfield(c, 1); }},
    {14, "other coat", [](const tlinecontext &c) { return coatfield(c, 2); }},
    {15, "tint", generaltint},
    {16, "tint percentage", tintpercent},
    {17, "graduated tint",
     [](const tlinecontext &c) { return EYE(gradtint) ? c.alt.lookup(S("X"), EYE(tintcode)) : QString(); }},
    {18, "sphere", [](const tlinecontext &c) { return minuscyl(c, 0); }},
    {19, "cylinder", [](const tlinecontext &c) { return minuscyl(c, 1); }},
    {20, "axis", [](const tlinecontext &c) { return minuscyl(c, 2); }},
    {21, "add", [](const tlinecontext &c) { return nonzerotwodecimals(EYE(add), c.fs); }},
    {22, "empty", none},
    {23, "empty", none},
    {24, "horizontal prism", [](const tlinecontext &c) { return nonzerotwodecimals(EYE(hprism), c.fs); }},
    {25, "horizontal base",
     [](const tlinecontext &c) {
         // A direction without an amount would make no sense to the reader, so it is left out when
         // the prism column is empty. The vertical prism follows the same rule.
         return nonzerotwodecimals(EYE(hprism), c.fs).isEmpty() ? QString() : EYE(hprismdir);
     }},
    {26, "vertical prism", [](const tlinecontext &c) { return nonzerotwodecimals(EYE(vprism), c.fs); }},
    {27, "vertical base",
     [](const tlinecontext &c) {
         return nonzerotwodecimals(EYE(vprism), c.fs).isEmpty() ? QString() : EYE(vprismdir);
     }},
    {28, "centre thickness",
     [](const tlinecontext &c) { return EYE(_estcentre).isEmpty() ? EYE(cent) : EYE(_estcentre); }},
    {29, "edge", [](const tlinecontext &c) { return EYE(edge).isEmpty() ? c.stdedge : EYE(edge); }},
    {30, "vertex distance", [](const tlinecontext &c) { return EYE(vertdia); }},
    {31, "empty", none},
    {32, "frame type", [](const tlinecontext &c) { return c.alt.lookup(S("G"), c.inp.frametype); }},
    {33, "box width", [](const tlinecontext &c) { return boxgiven(c) ? wholemm(c.inp.framea) : QString(); }},
    {34, "box depth", [](const tlinecontext &c) { return boxgiven(c) ? wholemm(c.inp.frameb) : QString(); }},
    {35, "effective diameter",
     [](const tlinecontext &c) { return boxgiven(c) ? wholemm(c.shapeed) : QString(); }},
    {36, "bridge", [](const tlinecontext &c) { return boxgiven(c) ? wholemm(c.inp.framedbl) : QString(); }},
    {37, "PD",
     [](const tlinecontext &c) { return strtointsafe(c.inp.shapesource) != 0 ? EYE(pd) : QString(); }},
    {38, "near PD",
     [](const tlinecontext &c) { return strtointsafe(c.inp.shapesource) != 0 ? EYE(nearpd) : QString(); }},
    {39, "height", generalheight},
    {40, "radii", generalradii},
    {41, "remote edging",
     [](const tlinecontext &c) { return strtointsafe(c.inp.ordertypecode) == 11 ? S("Y") : QString(); }},
    {42, "polish", [](const tlinecontext &c) { return c.inp.polish == S("1") ? S("Y") : QString(); }},
    {43, "empty", none},
    {44, "comments",
     [](const tlinecontext &c) { return c.e.csvformat->includecomments ? c.inp.specins : QString(); }},
    {45, "empty", none},
    {46, "empty", none},
    {47, "empty", none},
    {0, "second order number", none, [](const tlinecontext &c) { return c.e.csvformat->ordno2required; }},
    {48, "account", [](const tlinecontext &c) { return S("A/C=") + c.inp.cusno; }},
    {49, "freeform answers", [](const tlinecontext &c) { return c.inp.freeformanswerstr; }},
    {50, "prism thinning",
     [](const tlinecontext &c) { return c.inp.withoutprismthinning ? S("0") : S("1"); }},
    {51, "base", [](const tlinecontext &c) { return EYE(base); }},
    {52, "UV", [](const tlinecontext &c) { return c.alt.lookup(S("T"), EYE(uvdescrip)); }},
    {53, "frame code", [](const tlinecontext &c) { return framecode(c, 0); }, withuv},
    {54, "frame rim code", [](const tlinecontext &c) { return framecode(c, 1); }, withuv},
    {55, "Design", [](const tlinecontext &c) { return measurement(c, S("Design")); }, withuv},
    {56, "Corr", [](const tlinecontext &c) { return measurement(c, S("Corr")); }, withuv},
    {57, "BVD", [](const tlinecontext &c) { return measurement(c, S("BVD")); }, withuv},
    {58, "Panto", [](const tlinecontext &c) { return measurement(c, S("Panto")); }, withuv},
    {59, "Wrap", [](const tlinecontext &c) { return measurement(c, S("Wrap")); }, withuv},
    {60, "WKD", [](const tlinecontext &c) { return measurement(c, S("WKD")); }, withuv},
};

} // namespace orderlines

// ---- Engine methods -----------------------------------------------------------------------------------

void tQVLDatadefn::makeanglocsv(QString &rightstr, QString &leftstr, const QString &pjobnum,
                                const QString &altname, const QString &suppacc)
{
    rightstr.clear();
    leftstr.clear();
    const taltnames alt(altname);
    // Anglo writes numbers with the mark in force for the user.
    const platform::FormatSettings fs = platform::userFormatSettings();
    // The fallback is written to the order itself and stays there after the call.
    if (inp.CustReference.trimmed().isEmpty())
        inp.CustReference = inp.jobreference;
    tlinecontext c{*this, inp, fs, alt};
    c.pjobnum = pjobnum;
    c.suppacc = suppacc;
    c.lenspro = suppacc.compare(QStringLiteral("Lenspro"), Qt::CaseInsensitive) == 0;
    // An eye without a lens description gets no line, and its string stays empty as cleared at the
    // start.
    if (!inp.rlensdescrip.isEmpty())
        rightstr = buildline(anglofields, c);
    // One context serves both lines, so the switch to the left eye must come after the right line
    // is built.
    c.left = true;
    if (!inp.llensdescrip.isEmpty())
        leftstr = buildline(anglofields, c);
}

void tQVLDatadefn::makegeneralcsv(QString &rightstr, QString &leftstr, const QString &suppacc,
                                  const tradiilist &rightlist, const tradiilist &leftlist,
                                  const QString &altname, int xpoints)
{
    rightstr.clear();
    leftstr.clear();
    const platform::FormatSettings fs = pointsettings();
    const taltnames alt(altname);
    tlinecontext c{*this, inp, fs, alt};
    c.suppacc = suppacc;
    // The context holds only pointers to the caller's shapes and is used within this call.
    c.rightlist = &rightlist;
    c.leftlist = &leftlist;
    c.xpoints = xpoints;
    // Fetched once in the user's language, since the order's texts are compared with these words
    // below and in the column rules.
    c.nonemess = getmess(QStringLiteral("None"));
    c.notreatmess = getmess(QStringLiteral("No treatment"));

    // Which coatings are hard coats.
    if (!inp.rcoatcode.isEmpty() || !inp.lcoatcode.isEmpty()) {
        // With a coating code on either eye the flags are worked out afresh, so a value left from
        // earlier cannot put a lens in the wrong coating column. With no code at all the flags
        // stay as they are.
        inp.rhardcoat = false;
        inp.lhardcoat = false;
        // The treatment list is read from this folder, so it must be set before LoadTreatlist.
        if (dataobj->filesfolder.isEmpty())
            dataobj->filesfolder = getfilesfolder();
        dataobj->LoadTreatlist();
        // Both eyes are checked against each entry, as they may share a code. A treatment of type
        // "1" is a hard coat. The loop ends early only when both eyes are hard coated.
        for (const QString &line : std::as_const(dataobj->TreatDatalist)) {
            treatdetaildefn item;
            item.treatdecode(line);
            if (item.incode == inp.rcoatcode)
                inp.rhardcoat = item.intype == QStringLiteral("1");
            if (item.incode == inp.lcoatcode)
                inp.lhardcoat = item.intype == QStringLiteral("1");
            if (inp.rhardcoat && inp.lhardcoat)
                break;
        }
    }
    // Done after the search above, so the inclusive "HMC" is not itself looked up in the treatment
    // list.
    if (inp.rcoatcode.isEmpty() && inp.rinclusivearcoat)
        inp.rcoatcode = QStringLiteral("HMC");
    if (inp.lcoatcode.isEmpty() && inp.linclusivearcoat)
        inp.lcoatcode = QStringLiteral("HMC");

    // The standard edge of the frame types that need one.
    switch (inp.frametypecode) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
        // The listed cases keep the index to 2-4 and 6-8. Other frame types leave the standard
        // edge empty, so their edge column shows only an edge given on the order.
        c.stdedge = hundredthsstr(defstdedge[static_cast<size_t>(inp.frametypecode)], fs);
        break;
    default:
        break;
    }

    // Must come before the account is put in front, so that the joined text is built on the job
    // reference when the customer gave none.
    if (inp.CustReference.trimmed().isEmpty())
        inp.CustReference = inp.jobreference;
    // With account "A1" and reference "55" the order now holds "A1-55", and later readers of inp
    // see the joined text.
    if (csvformat->getcustomerreference())
        inp.CustReference = inp.CustAccount + QLatin1Char('-') + inp.CustReference;
    if (inp.cusno.trimmed().isEmpty())
        inp.cusno = inp.CustAccount;
    if (inp.frametype.isEmpty())
        inp.frametype = frametypetostr(inp.frametypecode);
    // Cleared so that neither the UV column nor the tint column, which falls back on this text,
    // says that there is no treatment.
    if (inp.ruvdescrip.compare(c.notreatmess, Qt::CaseInsensitive) == 0)
        inp.ruvdescrip.clear();
    if (inp.luvdescrip.compare(c.notreatmess, Qt::CaseInsensitive) == 0)
        inp.luvdescrip.clear();
    // Both lines carry the same diameter: the right shape's, or the left one's when the right
    // gives 0. If both give 0 the text stays empty.
    if (const int red = shapeed(rightlist); red != 0)
        c.shapeed = hundredthsstr(red, fs);
    else if (const int led = shapeed(leftlist); led != 0)
        c.shapeed = hundredthsstr(led, fs);

    if (!inp.rlensdescrip.isEmpty() || !inp.rlenscode.isEmpty())
        rightstr = buildline(generalfields, c);
    // From here on every EYE field means the left eye; the strings, shapes and numbers prepared
    // above are shared.
    c.left = true;
    if (!inp.llensdescrip.isEmpty())
        leftstr = buildline(generalfields, c);
}

QString tQVLDatadefn::makefeatures()
{
    // The right lens and coating always take a place in the list, even when empty. A left one is
    // added only when its code differs, so a matching pair is named once.
    QStringList parts{inp.rlensdescrip};
    if (inp.llenscode != inp.rlenscode)
        parts << inp.llensdescrip;
    parts << inp.rcoatdescrip;
    if (inp.lcoatcode != inp.rcoatcode)
        parts << inp.lcoatdescrip;
    // One mark covers both eyes: a tint on either lens is enough, and it does not say which. UV is
    // treated the same way, so a tinted pair without UV reads as lens, coating and "HAS TINT"
    // joined by colons.
    if (!nullcode(inp.rtintcode) || !nullcode(inp.ltintcode))
        parts << QStringLiteral("HAS TINT");
    if (!nullcode(inp.ruvcode) || !nullcode(inp.luvcode))
        parts << QStringLiteral("HAS UV");
    return listtostr(parts, QLatin1Char(':'));
}
