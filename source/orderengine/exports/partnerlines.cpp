// The Universe, Wanxin and Vue order lines: one line for both eyes, right and left values side by side.

#include "orderengine/exports/orderlines.h"

#include "foundation/conversions.h"
#include "labdata/catalogue/lensdetail.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/clock.h"
#include "tracedata/radiilist.h"

using namespace orderlines;

namespace
{

QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// The rule of a column the layout keeps but leaves blank. It must stay in the tables, because a
// missing entry would move each later field one column to the left.
QString none(const tlinecontext &)
{
    return {};
}

// Right or left value of the eye fields: EYE(sph) is rsph for side 0, lsph for side 1.
#define SIDE(f, left) ((left) ? c.inp.l##f : c.inp.r##f)

// Selects the wording in frameword and the depth test in heightfield; the latter is used by the
// Universe and Wanxin tables only, as Vue writes its heights as entered.
enum tpartner { universe, wanxin, vue };

// Gives no word while the shape source reads as 0, whatever the frame type. Only the metal and
// nylon types differ by partner: type 1 is "METAL" for Wanxin and "FULL" for Universe and Vue. An
// unlisted type is "FULL" for all three.
QString frameword(const tlinecontext &c, tpartner p)
{
    if (strtointsafe(c.inp.shapesource) == 0)
        return {};
    switch (c.inp.frametypecode) {
    case 0:
    case 5:
        return S("PLASTIC");
    case 1:
        return p == wanxin ? S("METAL") : S("FULL");
    case 2:
    case 4:
        return p == wanxin ? S("NYLOR") : S("NYLON");
    case 3:
    case 8:
        return S("RIMLESS");
    case 6:
        return S("PLASTIC SAFE");
    case 7:
        return S("METAL SAFE");
    default:
        return S("FULL");
    }
}

// Equal texts are written once, others with the slash even when one is empty: "65" and "65" give
// "65", "65" and "70" give "65/70", an empty right with "70" gives "/70".
QString slashpair(const QString &r, const QString &l)
{
    return r == l ? r : r + QLatin1Char('/') + l;
}

// Writes both sides even when they are equal, so callers compare the eyes first. A blank or "0"
// side becomes "none": "0" and "1600" give "none/1600". Only the exact text "0" counts as zero
// here; "0.00" is kept.
QString nonepair(const QString &r, const QString &l)
{
    const auto side = [](const QString &v) {
        const QString t = v.trimmed();
        return t.isEmpty() || t == S("0") ? S("none") : v;
    };
    return side(r) + QLatin1Char('/') + side(l);
}

// The "No treatment" texts are emptied before the comparison, so that text on the right and "Blue"
// on the left give just "Blue". A single remaining value carries no sign of its eye; two different
// ones give "Grey / Blue". Only makeVuecsv sets notreatmess; with an empty one the first two tests
// change nothing.
QString textpair(const tlinecontext &c, QString r, QString l)
{
    if (r == c.notreatmess)
        r.clear();
    if (l == c.notreatmess)
        l.clear();
    if (r == l || l.isEmpty())
        return r;
    if (r.isEmpty())
        return l;
    return r + S(" / ") + l;
}

// Zero is judged by value and not by text, so "0.00" is dropped as well as "0": "0.00" and "65"
// give "65", and two zeros give an empty field.
QString numberpair(const tlinecontext &c, QString r, QString l)
{
    if (strtohundredths(r) == 0)
        r.clear();
    if (strtohundredths(l) == 0)
        l.clear();
    return textpair(c, r, l);
}

// The eye's fitting height above the lower box line when the frame has a depth, else as entered.
QString heightfield(const tlinecontext &c, bool left, tpartner p)
{
    // A height can only be measured from the lower box line when the box depth is known, so a
    // depth that reads as zero leaves the height as entered. Universe reads the depth through
    // strtoroundedint, the others through strtohundredths.
    const bool depth = p == universe ? strtoroundedint(c.inp.frameb) > 0 : strtohundredths(c.inp.frameb) > 0;
    const QString ht = SIDE(ht, left);
    return depth ? rimheight(ht, SIDE(htdircode, left), c.inp.frameb, c.fs) : ht;
}

// Builds the edge and centre thickness notes, with OD for the right eye and OS for the left. Most
// parts start with a blank as separator, so the tables trim the finished text.
QString notes(const tlinecontext &c)
{
    const tInputdefn &i = c.inp;
    QString s;
    // Edge notes appear only when neither eye has a centre value. With "1.5" for both edges the
    // text is " EDGE:1.5"; with a right edge alone it is " OD_EDGE:1.5".
    if (i.rcent.isEmpty() && i.lcent.isEmpty()) {
        if (!i.redge.isEmpty())
            s += (i.redge == i.ledge ? S(" EDGE:") : S(" OD_EDGE:")) + i.redge;
        else if (!i.ledge.isEmpty())
            s += S(" OS_EDGE:") + i.ledge;
    }
    // The edge block was skipped if either centre is filled, so the text is still empty here and
    // "CENT:" needs no leading blank. Equal centres of "2.0" give "CENT:2.0"; "2.0" and "2.2" give
    // " OD_CENT:2.0 OS_CENT:2.2".
    if (!i.rcent.isEmpty()) {
        if (i.rcent == i.lcent)
            s += S("CENT:") + i.rcent;
        else if (!i.lcent.isEmpty())
            s += S(" OD_CENT:") + i.rcent + S(" OS_CENT:") + i.lcent;
        else
            s += S(" OD_CENT:") + i.rcent;
    } else if (!i.lcent.isEmpty()) {
        s += S(" OS_CENT:") + i.lcent;
    }
    return s;
}

// The tint pair: the right code and typed description, else the left ones.
QString tintpaircode(const tlinecontext &c)
{
    return c.inp.rtintcode.isEmpty() ? c.inp.ltintcode : c.inp.rtintcode;
}
QString tintpairdescrip(const tlinecontext &c)
{
    // Chosen by the right tint code, the same test as in tintpaircode, so code and description
    // come from the same eye. A right description without a right code is passed over for the left
    // one.
    return c.inp.rtintcode.isEmpty() ? c.inp.lusertintdescrip : c.inp.rusertintdescrip;
}

// The eyes are compared by their own descriptions before the lookup under "L-". Two different
// descriptions with the same alternative name are therefore written twice, with a slash between
// them.
QString universelens(const tlinecontext &c)
{
    const QString r = c.inp.rlensdescrip, l = c.inp.llensdescrip;
    return r == l ? c.alt.lookup(S("L"), r) : c.alt.lookup(S("L"), r) + S("/") + c.alt.lookup(S("L"), l);
}

// Coatings are looked up under the "T" prefix, which the tint fields use too, so one "T-" entry in
// the alternative-name list serves both.
QString universecoat(const tlinecontext &c)
{
    const QString r = c.inp.rcoatdescrip, l = c.inp.lcoatdescrip;
    return r == l ? c.alt.lookup(S("T"), r) : c.alt.lookup(S("T"), r) + S("/") + c.alt.lookup(S("T"), l);
}

// A job number that already holds a "-" is taken as complete and gets no tray: tray "12" with job
// "3456" gives "12-3456", while job "12-3456" stays as it is.
QString wanxinjob(const tlinecontext &c)
{
    const tInputdefn &i = c.inp;
    if (i.jobnum.contains(QLatin1Char('-')))
        return i.jobnum;
    return i.jobtray.isEmpty() ? i.jobnum : i.jobtray + S("-") + i.jobnum;
}

QString wanxincoat(const tlinecontext &c)
{
    const QString r = c.inp.rcoatcode, l = c.inp.lcoatcode;
    // Two empty codes are equal as well, so the test for text keeps them out of the lookup and
    // leaves them to the next case, which writes a single "none" instead of "none/none".
    if (r == l && !r.isEmpty())
        return c.alt.lookup(S("T"), r);
    if (r.isEmpty() && l.isEmpty())
        return S("none");
    // Reached only with different codes. An empty one, unless the list has an entry for the bare
    // prefix, comes back empty and is written as "none", as in "MC/none".
    return nonepair(c.alt.lookup(S("T"), r), c.alt.lookup(S("T"), l));
}

// Lists lens, coating, tint and UV as code and description, the right eye before " // " and the
// left after it. The order's own texts are used without alternative names. Separators are written
// for empty values too, so an eye with nothing filled in gives " / / / " and each product keeps
// its place.
QString wanxinsummary(const tlinecontext &c)
{
    const tInputdefn &i = c.inp;
    const auto eye = [](const QString &lc, const QString &ld, const QString &cc, const QString &cd,
                        const QString &tc, const QString &td, const QString &uc, const QString &ud) {
        return lc + S(" ") + ld + S("/") + cc + S(" ") + cd + S("/") + tc + S(" ") + td + S("/") + uc +
               S(" ") + ud;
    };
    return eye(i.rlenscode, i.rlensdescrip, i.rcoatcode, i.rcoatdescrip, i.rtintcode, i.rtintdescrip,
               i.ruvcode, i.ruvdescrip) +
           S(" // ") +
           eye(i.llenscode, i.llensdescrip, i.lcoatcode, i.lcoatdescrip, i.ltintcode, i.ltintdescrip,
               i.luvcode, i.luvdescrip);
}

// Here textpair joins the horizontal and vertical prism of one eye, not the two eyes. Prisms of
// "1.00" and "0.50" give both values with their directions and " / " between them. A prism worth
// zero is left out together with its direction.
QString vueprism(const tlinecontext &c, bool left)
{
    const QString h = SIDE(hprism, left), v = SIDE(vprism, left);
    const QString hs = h + S(" ") + SIDE(hprismdir, left), vs = v + S(" ") + SIDE(vprismdir, left);
    const bool hon = strtohundredths(h) != 0, von = strtohundredths(v) != 0;
    if (hon && von)
        return textpair(c, hs, vs);
    return hon ? hs : von ? vs : QString();
}

// Part 0 is the box width, 1 the depth, 2 the effective diameter and 3 the bridge; the part also
// indexes the typed values, so it must stay within 0 to 3. An order without shape radii uses the
// typed frame sizes.
QString vueshape(const tlinecontext &c, int part)
{
    tradiilist &shape = *c.e.inpshapelist;
    if (shape.radiilist.count() == 0) {
        const QString typed[] = {c.inp.framea, c.inp.frameb, c.inp.frameed, c.inp.framedbl};
        return pointnumberstr(typed[part]);
    }
    // The box is worked out once, for the width, on the engine's own shape and not on a copy. The
    // depth and diameter fields read that result, so field 12 must stay ahead of 13 and 14 in
    // vuefields.
    if (part == 0)
        shape.findabed();
    switch (part) {
    case 0:
        return hundredthsstr(shape.a, c.fs);
    case 1:
        return hundredthsstr(shape.b, c.fs);
    case 2:
        return hundredthsstr(shape.ed, c.fs);
    default:
        // A shape without a bridge falls back to the typed one.
        return shape.dbl == 0 ? pointnumberstr(c.inp.framedbl) : hundredthsstr(shape.dbl, c.fs);
    }
}

// The index is held in thousandths: 1498 becomes 14980, rounds to 150 and prints as "1.50". A
// missing index of 0 prints as a zero value, which numberpair then drops.
QString indexasdecimal(const tlinecontext &c, int refindex)
{
    return hundredthsstr(roundhundredths(refindex * 10), c.fs);
}

} // namespace

namespace orderlines
{

// Fields 17 to 27 of the Universe line for one eye (28 to 38 for the left).
#define UNIVERSE_EYE(L, B0)                                                                                  \
    {B0, "sphere", [](const tlinecontext &c) { return SIDE(sph, L); }},                                      \
        {B0 + 1, "cylinder", [](const tlinecontext &c) { return SIDE(cyl, L); }},                            \
        {B0 + 2, "axis", [](const tlinecontext &c) { return SIDE(axis, L); }},                               \
        {B0 + 3, "add", [](const tlinecontext &c) { return SIDE(add, L); }},                                 \
        {B0 + 4, "prisms",                                                                                   \
         [](const tlinecontext &c) { return SIDE(hprism, L) + S("/") + SIDE(vprism, L); }},                  \
        {B0 + 5, "bases",                                                                                    \
         [](const tlinecontext &c) { return SIDE(hprismdir, L) + S("/") + SIDE(vprismdir, L); }},            \
        {B0 + 6, "base curve", [](const tlinecontext &c) { return SIDE(base, L); }},                         \
        {B0 + 7, "decentration by prism", [](const tlinecontext &c) { return SIDE(decbyprism, L); }},        \
        {B0 + 8, "PD", [](const tlinecontext &c) { return SIDE(pd, L); }},                                   \
        {B0 + 9, "fitting height", [](const tlinecontext &c) { return heightfield(c, L, universe); }},       \
    {                                                                                                        \
        B0 + 10, "index given",                                                                              \
            [](const tlinecontext &c) { return SIDE(refindex, L) > 0 ? S("1") : S("0"); }                    \
    }

// buildline appends the entries in the order they stand here, so each number must agree with its
// place. UNIVERSE_EYE expands to eleven entries, 17 to 27 and 28 to 38; a field added to it moves
// the left eye, the tint and the notes.
const tlinetable universefields = {
    {1, "date", [](const tlinecontext &) { return todayddmmyyyy(); }},
    {2, "account", [](const tlinecontext &c) { return c.inp.CustAccount; }},
    {3, "reference", [](const tlinecontext &c) { return c.inp.jobreference; }},
    {4, "job number", [](const tlinecontext &c) { return c.inp.jobnum; }},
    {5, "frame material", [](const tlinecontext &c) { return frameword(c, universe); }},
    {6, "frame", [](const tlinecontext &c) { return c.alt.lookup(S("F"), c.inp.framename); }},
    {7, "empty", none},
    {8, "eye size, bridge and diameter",
     [](const tlinecontext &c) {
         return pointnumberstr(c.inp.framea) + S("-") + pointnumberstr(c.inp.framedbl) + S("/") +
                pointnumberstr(c.inp.frameed);
     }},
    {9, "box depth", [](const tlinecontext &c) { return pointnumberstr(c.inp.frameb); }},
    {10, "index",
     [](const tlinecontext &c) {
         // The stored whole numbers are written, so 1600 and 1498 give "1600/1498", and a missing
         // index shows as "0".
         return slashpair(QString::number(c.inp.rrefindex), QString::number(c.inp.lrefindex));
     }},
    {11, "HR", [](const tlinecontext &) { return S("HR"); }},
    {12, "diameter",
     [](const tlinecontext &c) {
         // The lens diameter is given only when no effective diameter was typed for the frame;
         // otherwise the column stays empty and field 8 carries the frame's diameter.
         return c.inp.frameed.isEmpty() ? slashpair(c.inp.rphysicaldia, c.inp.lphysicaldia) : QString();
     }},
    {13, "lens codes", [](const tlinecontext &c) { return slashpair(c.inp.rlenscode, c.inp.llenscode); }},
    {14, "lenses", universelens},
    {15, "coating codes", [](const tlinecontext &c) { return slashpair(c.inp.rcoatcode, c.inp.lcoatcode); }},
    {16, "coatings", universecoat},
    UNIVERSE_EYE(false, 17),
    UNIVERSE_EYE(true, 28),
    {39, "tint", [](const tlinecontext &c) { return c.alt.lookup(S("T"), tintpairdescrip(c)); }},
    {40, "notes", [](const tlinecontext &c) { return notes(c).trimmed(); }},
};

// Fields 15 to 27 of the Wanxin line for one eye (28 to 40 for the left).
#define WANXIN_EYE(L, B0)                                                                                    \
    {B0, "sphere", [](const tlinecontext &c) { return SIDE(sph, L); }},                                      \
        {B0 + 1, "cylinder", [](const tlinecontext &c) { return SIDE(cyl, L); }},                            \
        {B0 + 2, "axis", [](const tlinecontext &c) { return SIDE(axis, L); }},                               \
        {B0 + 3, "add", [](const tlinecontext &c) { return SIDE(add, L); }},                                 \
        {B0 + 4, "prisms",                                                                                   \
         [](const tlinecontext &c) {                                                                         \
             return SIDE(hprism, L).isEmpty() && SIDE(vprism, L).isEmpty()                                   \
                        ? QString()                                                                          \
                        : SIDE(hprism, L) + S("/") + SIDE(vprism, L);                                        \
         }},                                                                                                 \
        {B0 + 5, "bases",                                                                                    \
         [](const tlinecontext &c) {                                                                         \
             return SIDE(hprismdir, L).isEmpty() && SIDE(vprismdir, L).isEmpty()                             \
                        ? QString()                                                                          \
                        : SIDE(hprismdir, L) + S("/") + SIDE(vprismdir, L);                                  \
         }},                                                                                                 \
        {B0 + 6, "base curve", [](const tlinecontext &c) { return SIDE(base, L); }},                         \
        {B0 + 7, "decentration by prism", [](const tlinecontext &c) { return SIDE(decbyprism, L); }},        \
        {B0 + 8, "centre", [](const tlinecontext &c) { return SIDE(cent, L); }},                             \
        {B0 + 9, "edge", [](const tlinecontext &c) { return SIDE(edge, L); }},                               \
        {B0 + 10, "PD", [](const tlinecontext &c) { return SIDE(pd, L); }},                                  \
        {B0 + 11, "fitting height", [](const tlinecontext &c) {                                              \
             return SIDE(refindex, L) < 1 ? QString() : heightfield(c, L, wanxin);                           \
         }},                                                                                                 \
    {                                                                                                        \
        B0 + 12, "index given",                                                                              \
            [](const tlinecontext &c) { return SIDE(refindex, L) >= 1 ? S("1") : S("0"); }                   \
    }

// WANXIN_EYE expands to thirteen entries, 15 to 27 and 28 to 40. The index, the fitting heights
// and the "index given" flags read the refractive indexes, which makeWanxincsv may fill in first;
// an eye whose index is still 0 gets no fitting height and the flag "0".
const tlinetable wanxinfields = {
    {1, "date", [](const tlinecontext &) { return todayddmmyyyy(); }},
    {2, "reference",
     [](const tlinecontext &c) {
         return c.inp.CustReference.isEmpty() ? c.inp.jobreference : c.inp.CustReference;
     }},
    {3, "supplier account", [](const tlinecontext &c) { return c.suppacc; }},
    {4, "job", wanxinjob},
    {5, "frame material", [](const tlinecontext &c) { return frameword(c, wanxin); }},
    {6, "empty", none},
    {7, "empty", none},
    {8, "eye size and bridge",
     [](const tlinecontext &c) {
         // The typed effective diameter decides for fields 8 and 9 together: without it both are
         // blank, even if the other sizes are known, and field 12 gives the lens diameter instead.
         return c.inp.frameed.isEmpty()
                    ? QString()
                    : pointnumberstr(c.inp.framea) + S("-") + pointnumberstr(c.inp.framedbl);
     }},
    {9, "depth and diameter",
     [](const tlinecontext &c) {
         return c.inp.frameed.isEmpty()
                    ? QString()
                    : pointnumberstr(c.inp.frameb) + S("-") + pointnumberstr(c.inp.frameed);
     }},
    {10, "index",
     [](const tlinecontext &c) {
         // Equal indexes are written once, so two missing ones give "0"; if only the right is
         // missing the result is like "none/1600".
         return c.inp.rrefindex == c.inp.lrefindex
                    ? QString::number(c.inp.rrefindex)
                    : nonepair(QString::number(c.inp.rrefindex), QString::number(c.inp.lrefindex));
     }},
    {11, "lens colour", [](const tlinecontext &c) { return c.colour; }},
    {12, "diameter",
     [](const tlinecontext &c) {
         // The reverse of the test in fields 8 and 9, so a line carries either the frame sizes or
         // the lens diameters. Diameters "65" and empty give "65/none".
         if (!c.inp.frameed.isEmpty())
             return QString();
         return c.inp.rphysicaldia == c.inp.lphysicaldia ? c.inp.rphysicaldia
                                                         : nonepair(c.inp.rphysicaldia, c.inp.lphysicaldia);
     }},
    {13, "lens",
     [](const tlinecontext &c) {
         // The codes are compared before the lookup, so equal codes need one lookup and are
         // written once.
         return c.inp.rlenscode == c.inp.llenscode
                    ? c.alt.lookup(S("L"), c.inp.rlenscode)
                    : nonepair(c.alt.lookup(S("L"), c.inp.rlenscode), c.alt.lookup(S("L"), c.inp.llenscode));
     }},
    {14, "coating", wanxincoat},
    WANXIN_EYE(false, 15),
    WANXIN_EYE(true, 28),
    {41, "tint",
     [](const tlinecontext &c) {
         // The code decides whether there is a tint, but the text written is the typed description
         // of the same eye.
         return tintpaircode(c).isEmpty() ? S("none") : c.alt.lookup(S("T"), tintpairdescrip(c));
     }},
    {42, "UV",
     [](const tlinecontext &c) {
         // One eye with a UV code is enough. The engine's nullcode decides what counts as no code,
         // so an empty-text test is not a substitute.
         return !c.e.nullcode(c.inp.ruvcode) || !c.e.nullcode(c.inp.luvcode) ? S("YES") : QString();
     }},
    {43, "BVD", [](const tlinecontext &c) { return answervalue(c.inp.freeformanswerstr, S("BVD")); }},
    {44, "Panto", [](const tlinecontext &c) { return answervalue(c.inp.freeformanswerstr, S("Panto")); }},
    {45, "Ztilt", [](const tlinecontext &c) { return answervalue(c.inp.freeformanswerstr, S("Ztilt")); }},
    {46, "notes",
     [](const tlinecontext &c) {
         // The closing word makes this field never empty: order type 11 is "EDGED" and each other
         // type "UNCUT". The trim removes the leading blank, so equal edges of "1.5" on an edged
         // order give "EDGE:1.5 EDGED".
         return (notes(c) + (strtointsafe(c.inp.ordertypecode) == 11 ? S(" EDGED") : S(" UNCUT"))).trimmed();
     }},
    {47, "products", wanxinsummary},
};

// Fields 17 to 23 of the Vue line for one eye (25 to 31 for the left).
#define VUE_EYE(L, B0)                                                                                       \
    {B0, "sphere", [](const tlinecontext &c) { return SIDE(sph, L); }},                                      \
        {B0 + 1, "cylinder", [](const tlinecontext &c) { return SIDE(cyl, L); }},                            \
        {B0 + 2, "axis", [](const tlinecontext &c) { return SIDE(axis, L); }},                               \
        {B0 + 3, "add", [](const tlinecontext &c) { return SIDE(add, L); }},                                 \
        {B0 + 4, "PD", [](const tlinecontext &c) { return SIDE(pd, L); }},                                   \
        {B0 + 5, "eye entered",                                                                              \
         [](const tlinecontext &c) {                                                                         \
             return (L ? c.inp.leftentered() : c.inp.rightentered()) ? S("1") : QString();                   \
         }},                                                                                                 \
        {B0 + 6, "prism", [](const tlinecontext &c) { return vueprism(c, L); }},                             \
    {                                                                                                        \
        B0 + 7, "empty", none                                                                                \
    }

// VUE_EYE expands to eight entries, 17 to 24 and 25 to 32, each block ending in an empty column.
// Most other fields merge both eyes into one text through textpair or numberpair.
const tlinetable vuefields = {
    {1, "date",
     [](const tlinecontext &) { return platform::clock().now().date().toString(S("yyyy/MM/dd")); }},
    {2, "job number", [](const tlinecontext &c) { return c.pjobnum; }},
    {3, "customer reference", [](const tlinecontext &c) { return c.inp.CustReference; }},
    {4, "frame material", [](const tlinecontext &c) { return frameword(c, vue); }},
    {5, "empty", none},
    {6, "index",
     [](const tlinecontext &c) {
         // Both indexes are turned into decimals before pairing, so two that round to the same two
         // decimals are written once.
         return numberpair(c, indexasdecimal(c, c.inp.rrefindex), indexasdecimal(c, c.inp.lrefindex));
     }},
    {7, "lens colour", [](const tlinecontext &c) { return textpair(c, c.rcolour, c.lcolour); }},
    {8, "lens design", [](const tlinecontext &c) { return textpair(c, c.rdesign, c.ldesign); }},
    {9, "coating", [](const tlinecontext &c) { return textpair(c, c.inp.rcoatdescrip, c.inp.lcoatdescrip); }},
    {10, "empty", none},
    {11, "diameter",
     [](const tlinecontext &c) { return numberpair(c, c.inp.rphysicaldia, c.inp.lphysicaldia); }},
    {12, "box width", [](const tlinecontext &c) { return vueshape(c, 0); }},
    {13, "box depth", [](const tlinecontext &c) { return vueshape(c, 1); }},
    {14, "effective diameter", [](const tlinecontext &c) { return vueshape(c, 2); }},
    {15, "bridge", [](const tlinecontext &c) { return vueshape(c, 3); }},
    {16, "fitting height", [](const tlinecontext &c) { return numberpair(c, c.inp.rht, c.inp.lht); }},
    VUE_EYE(false, 17),
    VUE_EYE(true, 25),
    {33, "tint",
     [](const tlinecontext &c) { return textpair(c, c.inp.rusertintdescrip, c.inp.lusertintdescrip); }},
};

} // namespace orderlines

// Only altname and the order itself affect the line; the other parameters are ignored. The
// matching context members keep their defaults, so a rule added to universefields cannot rely on
// suppacc or senddia.
void tQVLDatadefn::makeUniversecsv(QString &csvstr, const QString &suppacc, const QString &altname,
                                   const QString &frameed, const QString &patterntype, bool senddia)
{
    Q_UNUSED(suppacc);
    Q_UNUSED(frameed);
    Q_UNUSED(patterntype);
    Q_UNUSED(senddia);
    csvstr.clear();
    const platform::FormatSettings fs = pointsettings();
    const taltnames alt(altname);
    // The context keeps references to fs and alt, so both must be locals that outlive it; a
    // temporary passed here would dangle.
    const tlinecontext c{*this, inp, fs, alt};
    csvstr = buildline(universefields, c);
}

// Besides building the line this can change the order: a missing refractive index is filled from
// the lens data and stays in inp afterwards.
void tQVLDatadefn::makeWanxincsv(QString &csvstr, const QString &suppacc, const QString &altname,
                                 const QString &frameed, const QString &patterntype, bool senddia)
{
    Q_UNUSED(frameed);
    Q_UNUSED(patterntype);
    Q_UNUSED(senddia);
    csvstr.clear();
    const platform::FormatSettings fs = pointsettings();
    const taltnames alt(altname);
    tlinecontext c{*this, inp, fs, alt};
    c.suppacc = suppacc;

    // The lens colour, which also fills a missing refractive index from the lens data.
    if (dataobj->Lensdatalist.isEmpty())
        dataobj->Loadlenslist();
    // Returns the lens colour, with "PC " in front for a polylens item, and fills refindex through
    // the reference only when it is 0, so an entered index wins. The data goes into a local item,
    // not into the lens records that dataobj keeps for the two eyes.
    const auto part = [&](const QString &code, int &refindex) {
        lens_detaildefn item;
        dataobj->Readlensdata(code, item);
        if (refindex == 0)
            refindex = strtointsafe(item.inrefindex);
        return (item.polylens() ? S("PC ") : QString()) + item.incolour;
    };
    if (inp.rlenscode != inp.llenscode) {
        // With different codes each eye fills its own index. An eye without a lens code is not
        // looked up: its colour is "none" and its index stays as it was, giving for example
        // "Grey/none".
        const QString r = inp.rlenscode.isEmpty() ? S("none") : part(inp.rlenscode, inp.rrefindex);
        const QString l = inp.llenscode.isEmpty() ? S("none") : part(inp.llenscode, inp.lrefindex);
        c.colour = r + S("/") + l;
    } else {
        // With one code for both eyes a single read serves both. It works on a copy, so the right
        // index can still be tested for 0 below: 0 with lens data of 1600 sets both eyes to 1600,
        // while an entered right index leaves both as they are.
        int index = inp.rrefindex;
        c.colour = part(inp.rlenscode, index);
        if (inp.rrefindex == 0) {
            inp.rrefindex = index;
            inp.lrefindex = index;
        }
    }
    // Must follow the colour step, since the table reads both c.colour and the indexes filled in
    // there.
    csvstr = buildline(wanxinfields, c);
}

void tQVLDatadefn::makeVuecsv(QString &csvstr, const QString &suppacc, const QString &altname,
                              const QString &frameed, const QString &pjobnum)
{
    Q_UNUSED(suppacc);
    Q_UNUSED(frameed);
    csvstr.clear();
    const platform::FormatSettings fs = pointsettings();
    const taltnames alt(altname);
    tlinecontext c{*this, inp, fs, alt};
    c.pjobnum = pjobnum;
    // Fetched through getmess so that textpair compares with the same wording the program shows;
    // an eye with this text then counts as having no coating, tint, colour or design.
    c.notreatmess = getmess(QStringLiteral("No treatment"));

    tdataobj &d = *dataobj;
    // The lens record kept in dataobj is read again only when it belongs to another code than the
    // order's right lens.
    if (d.RLensData.incode != inp.rlenscode)
        d.Readlensdata(inp.rlenscode, d.RLensData);
    if (d.LLensdata.incode != inp.llenscode) {
        // The right record is up to date by now, so the usual case of one lens for both eyes is
        // copied instead of read a second time. The right eye must therefore be handled first.
        if (d.RLensData.incode == inp.llenscode)
            d.LLensdata.Copyfrom(d.RLensData);
        else
            d.Readlensdata(inp.llenscode, d.LLensdata);
    }
    // Kept per eye, unlike the single colour text of the Wanxin line, because fields 7 and 8 join
    // the eyes with textpair.
    c.rcolour = d.RLensData.incolour;
    c.lcolour = d.LLensdata.incolour;
    c.rdesign = d.RLensData.indesign;
    c.ldesign = d.LLensdata.indesign;
    csvstr = buildline(vuefields, c);
}
