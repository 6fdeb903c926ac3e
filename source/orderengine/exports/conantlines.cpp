// The Conant order lines (two versions, one line for both eyes) and the text parsers that turn the
// laboratory's lens, coating and tint texts into Conant's words.

#include "orderengine/exports/orderlines.h"

#include "foundation/conversions.h"
#include "labdata/catalogue/csvformatdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

using namespace orderlines;

namespace
{

// The literal is read as Latin-1, one character per byte, so a word given to S must not hold UTF-8
// sequences.
QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// Matches a piece of text anywhere, not a whole word, and ignores case: "Asp" is found in
// "Aspheric" and "x28" in "7X28". A short word added to a rule can therefore match inside longer
// ones.
bool holds(const QString &text, const char *word)
{
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// The case-keeping twin of holds: "Trans" is found in "Transitions" but not in "transparent".
bool holdsexact(const QString &text, const char *word)
{
    return text.contains(QLatin1String(word), Qt::CaseSensitive);
}

// Rule for columns that carry no text. They still need a row in the table, since buildline gives
// each column its place by row order and dropping one would shift everything after it.
QString none(const tlinecontext &)
{
    return {};
}

// Turns the frame type code into the word for the asked line version. Codes 3 and 8, and codes
// outside the list, give the same word in both versions; for the others the version decides, so
// code 2 is "rimless" in the first and "Nylor" in the second.
QString frameword(const tlinecontext &c, bool version2)
{
    // Without a shape source the frame type is not sent, so the frame columns stay empty instead
    // of falling through to the default "metal".
    if (strtointsafe(c.inp.shapesource) == 0)
        return {};
    switch (c.inp.frametypecode) {
    case 0:
    case 5:
    case 6:
        return version2 ? S("Plastic") : S("zyl");
    case 1:
    case 7:
        return version2 ? S("Metal") : S("metal");
    case 2:
        return version2 ? S("Nylor") : S("rimless");
    case 3:
    case 8:
        return S("Drill rimless");
    case 4:
        return version2 ? S("Rimless") : S("rimless");
    default:
        return S("metal");
    }
}

// A table rule takes only the context, so this and frameword2 fix the version flag for the two
// tables.
QString frameword1(const tlinecontext &c)
{
    return frameword(c, false);
}

QString frameword2(const tlinecontext &c)
{
    return frameword(c, true);
}

// The tray number goes first, and the job number stands in only when the tray is empty. Both
// tables use this for column 2.
QString trayorjob(const tlinecontext &c)
{
    return c.inp.jobtray.isEmpty() ? c.inp.jobnum : c.inp.jobtray;
}

// Blank text stays blank, so a power that was not ordered is not sent as a zero. Other text is
// rewritten with two decimals and the decimal mark of c.fs.
QString twodp(const tlinecontext &c, const QString &text)
{
    return twodecimals(text, c.fs);
}

// The converted fitting heights: single-vision columns when the eye has no add, else the add columns.
QString heightcolumn(const tlinecontext &c, bool left, bool addcolumn)
{
    // Each eye has two height columns, and this rule is called once for each. With an add of
    // "2.00" hasadd is true, so the call with addcolumn false gives an empty text and the call
    // with addcolumn true gives the height. An add of "0.00" counts as no add, so the height is
    // sent in one of the two columns and never in both.
    const QString add = left ? c.inp.ladd : c.inp.radd;
    const bool hasadd = strtohundredths(add) != 0;
    return hasadd == addcolumn ? (left ? c.lht : c.rht) : QString();
}

// One line serves both eyes while several columns hold just one text, so whatever differs for the
// left lens has to be told here. Each part is added with a leading space and its own label, in a
// fixed order.
QString comment1(const tlinecontext &c)
{
    const tInputdefn &i = c.inp;
    QString s;
    // conantprepare puts the right description in the lens column when there is one, so a
    // different left lens would be lost without this. The same lens on both eyes, or an order for
    // one eye, adds nothing.
    if (!i.rlensdescrip.isEmpty() && !i.llensdescrip.isEmpty() && i.rlensdescrip != i.llensdescrip)
        s += S(" OS_LENS:") + i.llensdescrip;
    // Applies only when there is no shape source, as the lens is then made to a diameter. The
    // diameter column prefers the right eye, which is why the left one is named here.
    if (strtointsafe(i.shapesource) == 0 && !i.rphysicaldia.isEmpty() && !i.lphysicaldia.isEmpty() &&
        i.rphysicaldia != i.lphysicaldia)
        s += S(" OS_DIA:") + i.lphysicaldia;
    // Edge thickness is mentioned only when neither eye gives a centre thickness; one centre
    // value, on either eye, keeps all edge text out.
    if (i.rcent.isEmpty() && i.lcent.isEmpty()) {
        if (!i.redge.isEmpty())
            s += (i.redge == i.ledge ? S(" EDGE:") : S(" OD_EDGE:")) + i.redge;
        else if (!i.ledge.isEmpty())
            s += S(" OS_EDGE:") + i.ledge;
    }
    if (!i.rcent.isEmpty()) {
        // The thicknesses are compared as texts, so "2" and "2.0" count as different. Equal texts
        // are written once as "CENT:2.0"; a right "2.0" and a left "2.5" give "OD_CENT:2.0
        // OS_CENT:2.5".
        if (i.rcent == i.lcent)
            s += S(" CENT:") + i.rcent;
        else if (!i.lcent.isEmpty())
            s += S(" OD_CENT:") + i.rcent + S(" OS_CENT:") + i.lcent;
        else
            s += S(" OD_CENT:") + i.rcent;
    } else if (!i.lcent.isEmpty()) {
        s += S(" OS_CENT:") + i.lcent;
    }
    if (!i.rbase.isEmpty()) {
        // Equal bases are written once without an eye, as "BASE:4". The eye is named as soon as
        // the texts differ or only one eye has a base.
        if (i.rbase == i.lbase) {
            s += S(" BASE:") + i.rbase;
        } else {
            s += S(" OD_BASE:") + i.rbase;
            // Differing bases: the left one goes too, else the partner makes both on the right base.
            if (!i.lbase.isEmpty())
                s += S(" OS_BASE:") + i.lbase;
        }
    } else if (!i.lbase.isEmpty()) {
        s += S(" OS_BASE:") + i.lbase;
    }
    if (i.Knifeedge)
        s += S(" KNIFE");
    if (!i.freeformanswerstr.isEmpty())
        s += S(" ") + i.freeformanswerstr;
    if (!i.specins.isEmpty())
        s += S(" SPECINS:") + i.specins;
    // Every part starts with a space, so the first one would leave a blank at the front; the trim
    // removes it and leaves an empty comment empty.
    return s.trimmed();
}

// A mirror is held in the UV description, not in the coating code, so it is tested first and takes
// the place of the coating. Otherwise the code is looked up under "T-" and the code, "T-HMC" for
// example, and sent unchanged when the partner's list has no such name.
QString coating1(const tlinecontext &c)
{
    const QString uv = c.uvdescrip;
    if (!uv.isEmpty() && uv != S("None") && holds(uv, "Mirror"))
        return uv + S(" W/ BHMC");
    return c.alt.lookup(S("T"), c.coatcode);
}

// A lens code on both eyes makes a pair, sent as "1"; a single eye is sent by its name. The right
// code decides between the two names, so an order without a right code gives "OS".
QString pairfield(const tlinecontext &c)
{
    if (!c.inp.rlenscode.isEmpty() && !c.inp.llenscode.isEmpty())
        return S("1");
    return c.inp.rlenscode.isEmpty() ? S("OS") : S("OD");
}

// With a box width the lens is sized from the box, unless the caller asks for the diameter through
// senddia. In the diameter case the right eye's value is used when its whole-number reading is not
// zero, else the left eye's.
QString diameter1(const tlinecontext &c)
{
    if (strtohundredths(c.inp.framea) != 0 && !c.senddia)
        return S("Use Box Measurements");
    return strtointsafe(c.inp.rphysicaldia) != 0 ? c.inp.rphysicaldia : c.inp.lphysicaldia;
}

QString precalname(const tlinecontext &c)
{
    QString name = c.e.csvformat->PrecalName;
    // Both kinds of slash are looked for, so a path from either system is cut down to its file
    // name. With no slash both searches give -1 and mid(0) returns the whole name.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(slash + 1);
}

bool remoteorder(const tlinecontext &c)
{
    // The OMA file pointer may be null, so it is tested before its text is read. An order of type
    // 11 without OMA text does not count as remote here.
    return c.e.omafile && !c.e.omafile->omastr.isEmpty() && strtointsafe(c.inp.ordertypecode) == 11;
}

} // namespace

namespace orderlines
{

// Finds material, colour and design by looking for words in the lens text. In each group the rules
// run from general to special and a later match overwrites an earlier one, so moving a rule
// changes results. The fitting height is in hundredths of a millimetre, with 0 for none; it
// matters only to the "Foreview" designs. All three outputs are always set.
void parselenstext(const QString &text, int fittingheight, QString &material, QString &colour,
                   QString &design)
{
    material = S("CR39");
    // "1.5" is also found in "1.56" and "1.59", and "1.6" in "1.67", so the shorter numbers must
    // be tested first. A text with "1.67" is set to "1.60" and then to "1.67"; in the reverse
    // order it would end as "1.60".
    if (holdsexact(text, "1.5"))
        material = S("CR39");
    if (holdsexact(text, "1.56"))
        material = S("1.56");
    if (holdsexact(text, "1.6"))
        material = S("1.60");
    if (holdsexact(text, "1.67"))
        material = S("1.67");
    if (holds(text, "Poly"))
        material = S("Polycarbonate");
    if (holdsexact(text, "1.59"))
        material = S("Polycarbonate");
    if (holdsexact(text, "1.74"))
        material = S("1.74");

    colour = S("Clear lens");
    // Case is ignored for these two words, while most of the product words below need their exact
    // case. When a text holds both, brown wins, since it is asked first in each choice.
    const bool grey = holds(text, "Grey"), brown = holds(text, "Brown");
    // Polarised lenses have a third colour: with neither brown nor grey in the text they become
    // G-15. The photochromic families below fall back to grey.
    if (holdsexact(text, "Polar"))
        colour = brown ? S("Polarized(Brown)") : grey ? S("Polarized(Grey)") : S("Polarized(G-15)");
    if (holdsexact(text, "Photo"))
        colour = brown ? S("Photochromic(Brown)") : S("Photochromic(Grey)");
    if (holdsexact(text, "optiChromic"))
        colour = brown ? S("Sunsensor(Brown)") : S("Sunsensor(Gray)");
    if (holdsexact(text, "Trans"))
        colour = brown ? S("Transition (Brown)") : S("Transition (Grey)");
    // Any "Vantage" text that gets here has matched the plain "Trans" rule already, so this one
    // must follow it to put the fuller name in place.
    if (holdsexact(text, "Trans") && holdsexact(text, "Vantage"))
        colour = brown ? S("Transition Vantage (Brown)") : S("Transition Vantage (Grey)");
    if (holds(text, "XtraActive"))
        colour = S("Transitions Xtractive");

    design = S("SV");
    // Cuts the design name out of the text: the first five characters are dropped and the rest is
    // kept up to the word "freeform". "1.67 Alpha Freeform" has that word at position 11, so six
    // characters from position 5 are taken, "Alpha " with its closing blank. If the word stands at
    // position 5 or earlier, or is missing, the result is empty.
    const auto beforefreeform = [&]() {
        const qsizetype at = text.indexOf(QLatin1String("freeform"), 0, Qt::CaseInsensitive);
        return at > 5 ? text.mid(5, at - 5) : QString();
    };
    // The single-vision rules come before the segment and progressive ones, so a text that also
    // names one of those ends with the later design.
    if (holds(text, "SV Aspheric") || (holds(text, "Single Vision") && holds(text, "Asp")))
        design = S("Asph. SV");
    if (holds(text, "SV Freeform"))
        design = S("Free Form SV");
    if (holds(text, "Round 38") || holds(text, "R38"))
        design = S("Round 38");
    if (holds(text, "C28"))
        design = S("Curve 28");
    if (holds(text, "Round 24") || holds(text, "R24"))
        design = S("Round 24");
    if (holds(text, "x28"))
        design = S("TriFocal 7X28");
    if (holds(text, "x35"))
        design = S("TriFocal 8X35");
    if (holds(text, "ft28") || holds(text, "D28"))
        design = S("FT 28");
    if (holds(text, "ft35") || holds(text, "D35"))
        design = S("FT 35");
    // A varifocal or Alpha freeform lens has no fixed partner word; its own name from the text is
    // sent instead.
    if (holds(text, "freeform") && holds(text, "varifocal"))
        design = beforefreeform();
    if (holds(text, "freeform") && holds(text, "Alpha"))
        design = beforefreeform();
    if (holds(text, "Sporthin") && holds(text, "SV"))
        design = S("Sporthin SV");
    if (holds(text, "Foreview")) {
        design = S("Free Form-MD");
        int corridor = 0;
        // Looks for the corridor written in brackets, from "(8mm)" to "(20mm)". The loop does not
        // stop at a hit, so the longest corridor named in the text counts. "(14mm)" gives "Free
        // Form-MD14"; no corridor leaves "Free Form-MD".
        for (int mm = 8; mm <= 20; ++mm)
            if (text.contains(QStringLiteral("(%1mm)").arg(mm), Qt::CaseInsensitive))
                corridor = mm;
        if (corridor > 0)
            design += QString::number(corridor);
        // A fitting height below 12 mm leaves too little room for the corridor.
        if (fittingheight != 0 && fittingheight < 1200)
            design = S("Free Form-Ultra Short");
    }
    // Tested last, so it replaces every design found above, "Foreview" names included.
    if (holds(text, "Budget"))
        design = holds(text, "short") ? S("Prog/Short 12") : S("Prog/Regular 14");
}

QString parsecoating(const QString &coatcode)
{
    // Stays in force when no rule below matches, so an empty or unknown coating code is sent as
    // uncoated.
    QString coating = S("UNC");
    static const std::pair<const char *, const char *> rules[] = {
        {"HMC", "HMC"}, {" MAR", "HMC"},       {"MAR", "HMC"},   {"(MAR", "HMC"},
        {"HC", "HC"},   {"SHMC", "SUPER HMC"}, {"BHMC", "BHMC"}, {"OPTCL", "HMC"}};
    // There is no break: the last matching rule wins, and the table order depends on that. "SHMC"
    // first matches "HMC" and then its own rule, ending as "SUPER HMC"; "BHMC" works the same way.
    // Stopping at the first match would turn both into "HMC".
    for (const auto &[word, result] : rules)
        if (holds(coatcode, word))
            coating = S(result);
    return coating;
}

// uvcode is both input and output: a UV code already on the order outranks what the description
// says. For "Solid Grey 50% +UV" with no UV code, the results are "Y", "Solid" and "Grey 50% +UV".
void parsetint(const QString &descrip, QString &uvcode, QString &tintcode, QString &tintdescrip)
{
    if (holds(uvcode, "None"))
        uvcode.clear();
    // Kept aside because uvcode is overwritten by the "+UV" test next; the last step puts it back
    // if it was filled. "None" has been cleared by then and so does not count as a code.
    const QString remembered = uvcode;
    uvcode = holds(descrip, "+UV") ? S("Y") : QString();
    if (descrip == S("No treatment")) {
        tintcode = S("None");
        tintdescrip.clear();
    } else {
        tintcode = holds(descrip, "Solid") ? S("Solid") : S("None");
        // Comes after the "Solid" test, so a text with both words is sent as a gradient.
        if (holds(descrip, "Grad"))
            tintcode = S("Gradient");
        tintdescrip = S("Other");
        // The order of this list decides, not the order in the text: "Brown to Grey" is found by
        // "Grey". The tint text starts at the colour word and runs for at most 30 characters, so a
        // percentage after it is kept while words in front are lost.
        for (const char *word : {"Grey", "Brown", "G-15", "Blue", "Pink", "Purple", "Yellow"}) {
            const qsizetype at = descrip.indexOf(QLatin1String(word), 0, Qt::CaseInsensitive);
            if (at >= 0) {
                tintdescrip = descrip.mid(at, 30);
                break;
            }
        }
    }
    if (!remembered.isEmpty())
        uvcode = remembered;
}

// buildline writes these rows from top to bottom for the partner's first line version, so a row's
// place is its column. The last row has a second function that decides whether it is there at all:
// the line has 49 columns with a precal file and 48 without.
const tlinetable conant1fields = {
    {1, "account and reference",
     [](const tlinecontext &c) {
         // The dash is written only between two filled texts: "A12" and "77" give "A12-77", and
         // "A12" alone stays "A12". Blanks count as empty for this test but are not cut from the
         // text that is sent.
         const bool both = !c.inp.cusno.trimmed().isEmpty() && !c.inp.jobreference.trimmed().isEmpty();
         return c.inp.cusno + (both ? S("-") : QString()) + c.inp.jobreference;
     }},
    {2, "tray or job number", trayorjob},
    {3, "empty", none},
    {4, "frame material", frameword1},
    {5, "frame material", frameword1},
    {6, "pattern type", [](const tlinecontext &c) { return c.patterntype; }},
    {7, "box width", [](const tlinecontext &c) { return wholemm(c.inp.framea); }},
    {8, "box depth", [](const tlinecontext &c) { return wholemm(c.inp.frameb); }},
    {9, "effective diameter", [](const tlinecontext &c) { return wholemm(c.inp.frameed); }},
    {10, "bridge", [](const tlinecontext &c) { return wholemm(c.inp.framedbl); }},
    {11, "empty", none},
    {12, "empty", none},
    {13, "lens", [](const tlinecontext &c) { return c.alt.lookup(S("L"), c.lenstext); }},
    {14, "coating", coating1},
    {15, "UV",
     [](const tlinecontext &c) { return c.uvcode.isEmpty() || holds(c.uvcode, "None") ? S("N") : S("Y"); }},
    {16, "tint code", [](const tlinecontext &c) { return c.alt.lookup(S("T"), c.tintcode); }},
    {17, "tint", [](const tlinecontext &c) { return c.alt.lookup(S("T"), c.tintdescrip); }},
    {18, "eyes", pairfield},
    {19, "diameter", diameter1},
    {20, "empty", none},
    {21, "right sphere", [](const tlinecontext &c) { return twodp(c, c.inp.rsph); }},
    {22, "left sphere", [](const tlinecontext &c) { return twodp(c, c.inp.lsph); }},
    {23, "right cylinder", [](const tlinecontext &c) { return twodp(c, c.inp.rcyl); }},
    {24, "left cylinder", [](const tlinecontext &c) { return twodp(c, c.inp.lcyl); }},
    {25, "right axis", [](const tlinecontext &c) { return c.inp.raxis; }},
    {26, "left axis", [](const tlinecontext &c) { return c.inp.laxis; }},
    {27, "right add", [](const tlinecontext &c) { return twodp(c, c.inp.radd); }},
    {28, "left add", [](const tlinecontext &c) { return twodp(c, c.inp.ladd); }},
    {29, "right PD", [](const tlinecontext &c) { return twodp(c, c.inp.rpd); }},
    {30, "left PD", [](const tlinecontext &c) { return twodp(c, c.inp.lpd); }},
    {31, "right near PD",
     [](const tlinecontext &c) { return c.inp.rpd.isEmpty() ? QString() : twodp(c, c.inp.rnearpd); }},
    {32, "left near PD",
     [](const tlinecontext &c) { return c.inp.lpd.isEmpty() ? QString() : twodp(c, c.inp.lnearpd); }},
    {33, "right height without add", [](const tlinecontext &c) { return heightcolumn(c, false, false); }},
    {34, "left height without add", [](const tlinecontext &c) { return heightcolumn(c, true, false); }},
    {35, "right height with add", [](const tlinecontext &c) { return heightcolumn(c, false, true); }},
    {36, "left height with add", [](const tlinecontext &c) { return heightcolumn(c, true, true); }},
    {37, "right horizontal prism", [](const tlinecontext &c) { return c.inp.rhprism; }},
    {38, "left horizontal prism", [](const tlinecontext &c) { return c.inp.lhprism; }},
    {39, "right horizontal base", [](const tlinecontext &c) { return c.inp.rhprismdir; }},
    {40, "left horizontal base", [](const tlinecontext &c) { return c.inp.lhprismdir; }},
    {41, "right vertical prism", [](const tlinecontext &c) { return c.inp.rvprism; }},
    {42, "left vertical prism", [](const tlinecontext &c) { return c.inp.lvprism; }},
    {43, "right vertical base", [](const tlinecontext &c) { return c.inp.rvprismdir; }},
    {44, "left vertical base", [](const tlinecontext &c) { return c.inp.lvprismdir; }},
    {45, "right base", [](const tlinecontext &c) { return c.inp.rbase; }},
    {46, "left base", [](const tlinecontext &c) { return c.inp.lbase; }},
    {47, "flag", [](const tlinecontext &) { return S("N"); }},
    {48, "comment", comment1},
    {49, "precal file", precalname,
     [](const tlinecontext &c) { return !c.e.csvformat->PrecalName.isEmpty(); }},
};

// The second version has no optional rows, so the line always has 66 columns. Unlike the first
// version it has columns of its own for thickness, edge and special instructions, and so needs no
// joined comment. If the material is empty, the colour is left out too and the design column
// carries the whole lens text.
const tlinetable conant2fields = {
    {1, "reference", [](const tlinecontext &c) { return c.inp.jobreference; }},
    {2, "tray or job number", trayorjob},
    {3, "empty", none},
    {4, "frame style",
     [](const tlinecontext &c) {
         // A shape name set in the CSV format replaces the frame word in this column only; the
         // frame material column after it still gets the word.
         return c.e.csvformat->FrameStyleShape ? c.e.csvformat->FramestyleShapeName : frameword2(c);
     }},
    {5, "frame material", frameword2},
    {6, "pattern type", [](const tlinecontext &c) { return remoteorder(c) ? S("Remote") : c.patterntype; }},
    {7, "remote", [](const tlinecontext &c) { return remoteorder(c) ? S("Yes") : S("No"); }},
    {8, "box width", [](const tlinecontext &c) { return wholemm(c.inp.framea); }},
    {9, "box depth", [](const tlinecontext &c) { return wholemm(c.inp.frameb); }},
    {10, "effective diameter", [](const tlinecontext &c) { return wholemm(c.inp.frameed); }},
    {11, "bridge", [](const tlinecontext &c) { return wholemm(c.inp.framedbl); }},
    {12, "empty", none},
    {13, "empty", none},
    {14, "BVD", [](const tlinecontext &c) { return answervalue(c.inp.freeformanswerstr, S("BVD")); }},
    {15, "Tilt", [](const tlinecontext &c) { return answervalue(c.inp.freeformanswerstr, S("Tilt")); }},
    {16, "Wrap", [](const tlinecontext &c) { return answervalue(c.inp.freeformanswerstr, S("Wrap")); }},
    {17, "right sphere", [](const tlinecontext &c) { return twodp(c, c.inp.rsph); }},
    {18, "left sphere", [](const tlinecontext &c) { return twodp(c, c.inp.lsph); }},
    {19, "right cylinder", [](const tlinecontext &c) { return twodp(c, c.inp.rcyl); }},
    {20, "left cylinder", [](const tlinecontext &c) { return twodp(c, c.inp.lcyl); }},
    {21, "right axis", [](const tlinecontext &c) { return c.inp.raxis; }},
    {22, "left axis", [](const tlinecontext &c) { return c.inp.laxis; }},
    {23, "right add", [](const tlinecontext &c) { return twodp(c, c.inp.radd); }},
    {24, "left add", [](const tlinecontext &c) { return twodp(c, c.inp.ladd); }},
    {25, "right PD", [](const tlinecontext &c) { return twodp(c, c.inp.rpd); }},
    {26, "left PD", [](const tlinecontext &c) { return twodp(c, c.inp.lpd); }},
    {27, "right near PD",
     [](const tlinecontext &c) { return c.inp.rpd.isEmpty() ? QString() : twodp(c, c.inp.rnearpd); }},
    {28, "left near PD",
     [](const tlinecontext &c) { return c.inp.lpd.isEmpty() ? QString() : twodp(c, c.inp.lnearpd); }},
    {29, "right height without add", [](const tlinecontext &c) { return heightcolumn(c, false, false); }},
    {30, "left height without add", [](const tlinecontext &c) { return heightcolumn(c, true, false); }},
    {31, "right height with add", [](const tlinecontext &c) { return heightcolumn(c, false, true); }},
    {32, "left height with add", [](const tlinecontext &c) { return heightcolumn(c, true, true); }},
    {33, "right horizontal prism", [](const tlinecontext &c) { return c.inp.rhprism; }},
    {34, "left horizontal prism", [](const tlinecontext &c) { return c.inp.lhprism; }},
    {35, "right horizontal base", [](const tlinecontext &c) { return c.inp.rhprismdir; }},
    {36, "left horizontal base", [](const tlinecontext &c) { return c.inp.lhprismdir; }},
    {37, "right vertical prism", [](const tlinecontext &c) { return c.inp.rvprism; }},
    {38, "left vertical prism", [](const tlinecontext &c) { return c.inp.lvprism; }},
    {39, "right vertical base", [](const tlinecontext &c) { return c.inp.rvprismdir; }},
    {40, "left vertical base", [](const tlinecontext &c) { return c.inp.lvprismdir; }},
    {41, "right base", [](const tlinecontext &c) { return c.inp.rbase; }},
    {42, "left base", [](const tlinecontext &c) { return c.inp.lbase; }},
    {43, "right centre", [](const tlinecontext &c) { return c.inp.rcent; }},
    {44, "left centre", [](const tlinecontext &c) { return c.inp.lcent; }},
    {45, "right edge", [](const tlinecontext &c) { return c.inp.redge; }},
    {46, "left edge", [](const tlinecontext &c) { return c.inp.ledge; }},
    {47, "right decentration by prism", [](const tlinecontext &c) { return c.inp.rdecbyprism; }},
    {48, "left decentration by prism", [](const tlinecontext &c) { return c.inp.ldecbyprism; }},
    {49, "empty", none},
    {50, "empty", none},
    {51, "empty", none},
    {52, "empty", none},
    {53, "empty", none},
    {54, "empty", none},
    {55, "material", [](const tlinecontext &c) { return c.material; }},
    {56, "colour", [](const tlinecontext &c) { return c.material.isEmpty() ? QString() : c.colour; }},
    {57, "design", [](const tlinecontext &c) { return c.material.isEmpty() ? c.lenstext : c.design; }},
    {58, "coating", [](const tlinecontext &c) { return c.coating; }},
    {59, "tint code", [](const tlinecontext &c) { return c.tintcode; }},
    {60, "tint", [](const tlinecontext &c) { return c.tintdescrip; }},
    {61, "empty", none},
    {62, "freeform answers", [](const tlinecontext &c) { return c.inp.freeformanswerstr; }},
    {63, "flag", [](const tlinecontext &) { return S("N"); }},
    {64, "special instructions", [](const tlinecontext &c) { return c.inp.specins; }},
    {65, "pair",
     [](const tlinecontext &c) {
         // Counted as a share of a pair: "1" for two lenses and "0.5" otherwise, where the first
         // version names the eye.
         return !c.inp.rlenscode.isEmpty() && !c.inp.llenscode.isEmpty() ? S("1") : S("0.5");
     }},
    {66, "UV",
     [](const tlinecontext &c) { return c.uvcode.isEmpty() || c.uvcode == S("None") ? S("N") : S("Y"); }},
};

} // namespace orderlines

namespace
{

// The eye texts and converted heights both versions share.
void conantprepare(tlinecontext &c)
{
    // Must run before buildline, as the table rules read the texts set here. It only reads the
    // order and writes to the context.
    const tInputdefn &i = c.inp;
    // An empty height is kept empty, as the conversion would turn it into a number. Others become
    // heights in the partner's measure, using the direction code and the box depth.
    c.rht = i.rht.isEmpty() ? QString() : rimheight(i.rht, i.rhtdircode, i.frameb, c.fs);
    c.lht = i.lht.isEmpty() ? QString() : rimheight(i.lht, i.lhtdircode, i.frameb, c.fs);
    c.lenstext = i.rlensdescrip.isEmpty() ? i.llensdescrip : i.rlensdescrip;
    c.coatcode = i.rcoatcode.isEmpty() ? i.lcoatcode : i.rcoatcode;
    // These two steps run after the code has been picked and replace it. An inclusive coating
    // counts only when the right eye has no code of its own; a hard coat on the right eye comes
    // last and overrides both.
    if (i.rcoatcode.isEmpty() && i.rinclusivearcoat)
        c.coatcode = S("HMC");
    if (i.rhardcoat)
        c.coatcode = S("HC");
    // The code decides which eye is used, and the description is taken from that same eye, so the
    // two belong together. The tint below is chosen in the same way, on its own, and may come from
    // the other eye.
    const bool right = !i.ruvcode.isEmpty();
    c.uvcode = right ? i.ruvcode : i.luvcode;
    c.uvdescrip = right ? i.ruvdescrip : i.luvdescrip;
    const bool righttint = !i.rtintcode.isEmpty();
    c.tintcode = righttint ? i.rtintcode : i.ltintcode;
    c.tintdescrip = righttint ? i.rusertintdescrip : i.lusertintdescrip;
}

} // namespace

void tQVLDatadefn::makeconantcsv(QString &csvstr, const QString &suppacc, const QString &altname,
                                 const QString &frameed, const QString &patterntype, bool senddia)
{
    Q_UNUSED(suppacc);
    Q_UNUSED(frameed);
    csvstr.clear();
    const platform::FormatSettings fs = pointsettings();
    const taltnames alt(altname);
    tlinecontext c{*this, inp, fs, alt};
    c.patterntype = patterntype;
    c.senddia = senddia;
    conantprepare(c);
    // The effective diameter column reads inp.frameed, so a missing one is worked out from the
    // shape before the line is built. It is done only for a known box, and the value stays in the
    // order after the call. A shape of 5432 hundredths is stored as "54.32" and sent as "54".
    if (!inp.framea.isEmpty() && !inp.frameb.isEmpty() && inp.frameed.isEmpty())
        inp.frameed = hundredthsstr(shapeed(*inpshapelist), fs);
    csvstr = buildline(conant1fields, c);
}

void tQVLDatadefn::makeconant2csv(QString &csvstr, const QString &suppacc, const QString &altname,
                                  const QString &frameed, const QString &patterntype, bool senddia)
{
    Q_UNUSED(suppacc);
    Q_UNUSED(frameed);
    Q_UNUSED(senddia);
    csvstr.clear();
    const platform::FormatSettings fs = pointsettings();
    const taltnames alt(altname);
    tlinecontext c{*this, inp, fs, alt};
    c.patterntype = patterntype;
    conantprepare(c);
    QStringList parts;
    // Here the partner's list is asked for the whole lens text without a prefix, and the entry
    // holds "material,colour,design". A part missing from the entry becomes empty. Only without an
    // entry is the text searched for known words.
    if (alt.has(c.lenstext)) {
        strtolist(alt.value(c.lenstext), parts, QLatin1Char(','));
        c.material = parts.value(0);
        c.colour = parts.value(1);
        c.design = parts.value(2);
    } else {
        // The right height is used when it is not zero, else the left. The converted heights are
        // read, so conantprepare must have run first.
        const int rh = strtohundredths(c.rht);
        parselenstext(c.lenstext, rh != 0 ? rh : strtohundredths(c.lht), c.material, c.colour, c.design);
    }
    if (alt.has(c.coatcode)) {
        strtolist(alt.value(c.coatcode), parts, QLatin1Char(','));
        c.coating = parts.value(0);
    } else {
        c.coating = parsecoating(c.coatcode);
    }
    if (alt.has(c.tintdescrip)) {
        strtolist(alt.value(c.tintdescrip), parts, QLatin1Char(','));
        // An entry for the tint holds "UV,tint code,tint" and replaces the UV code of the order as
        // well, whereas parsetint would let that code stand.
        c.uvcode = parts.value(0);
        c.tintcode = parts.value(1);
        c.tintdescrip = parts.value(2);
    } else {
        // The copy is needed: parsetint takes the description by reference and writes its tint
        // result before it has finished reading. Passing c.tintdescrip for both would make it
        // search its own "Other" for the colour.
        const QString descrip = c.tintdescrip;
        parsetint(descrip, c.uvcode, c.tintcode, c.tintdescrip);
    }
    csvstr = buildline(conant2fields, c);
}
