/*
 * Turns the engine's current order into one XFR file. makexfrfile copies the order, splits it into
 * a view per eye, translates the codes by the laboratory's mapping or else by a combination file,
 * and gathers the results in an edidefn. From that it appends records to a byte buffer, each
 * starting with the order number and a record letter, and only then settles the name and writes. A
 * stage mark moves along with the work and ends up in the error text. The unrepresentable flag
 * links the field formatter to the session log entry at the end.
 */
#include "orderfiles/edi/xfrfile.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/namevaluelist.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/treatdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/fileopen.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <exception>

namespace
{

// Set when a text field held a character that Windows-1252 lacks (written as "?").
thread_local bool unrepresentable = false;

// Text field: left-aligned, padded with blanks and cut to its width in the bytes written.
QString pad(const QString &text, int width)
{
    // The test looks at the whole text before it is cut, so a character beyond the width raises
    // the flag too. The flag is only raised here; makexfrfile clears it before the first record
    // and reads it after the last.
    if (!platform::isAnsiRepresentable(text))
        unrepresentable = true;
    return ansifixedfield(text, width);
}

// Number field: right-aligned in at least its width.
QString num(int value, int width)
{
    // rightJustified does not cut, so callers have to keep the value within the width or cut it
    // themselves, as the shape records do with left(4).
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

// A null character stands for not set and becomes a blank, which keeps the one-character column.
QString charfield(QChar c)
{
    return c.isNull() ? QStringLiteral(" ") : QString(c);
}

// nearbyint follows the current rounding mode, by default halves to the even number: 250 gives 2,
// 350 gives 4, 251 gives 3.
int roundhundredths(int hundredths)
{
    return int(std::nearbyint(hundredths / 100.0));
}

// The whole millimetres of a millimetre text.
int roundedmm(const QString &text)
{
    // Going through hundredths lets sizes with decimals be read: 36.00 becomes 3600 and then 36.
    return roundhundredths(strtohundredths(text));
}

// Case and surrounding blanks do not matter. An empty or unknown direction gives a blank, so the
// column is filled either way.
QChar prismdirection(const QString &text)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("IN"))
        return QLatin1Char('I');
    if (t == QLatin1String("OUT"))
        return QLatin1Char('O');
    if (t == QLatin1String("UP"))
        return QLatin1Char('U');
    if (t == QLatin1String("DOWN"))
        return QLatin1Char('D');
    return QLatin1Char(' ');
}

// An unknown code gives two question marks, which keeps the two-character field and also ends up
// in the OWN frame names built from it.
QString frmtypeofcode(int code)
{
    switch (code) {
    case 0:
    case 6:
        return QStringLiteral("PL");
    case 1:
    case 7:
        return QStringLiteral("MT");
    case 2:
        return QStringLiteral("NS");
    case 3:
        return QStringLiteral("RL");
    case 4:
        return QStringLiteral("ND");
    case 5:
        return QStringLiteral("PC");
    case 8:
        return QStringLiteral("AT");
    default:
        return QStringLiteral("??");
    }
}

// What code translation found for one eye.
struct translation {
    // Stays false when no entry matched; filleye then sends the order's own lens code and may
    // still build the coating into it.
    bool translated = false;
    QString lenscode;
    QString lensdescrip; // set by the combination file only
    QString coatcode;    // a coating item given by the mapping
    // The translated lens code already stands for the coating, so filleye writes no separate
    // coating extra.
    bool coatabsorbed = false;
};

// One eye's view of the order.
struct eyeorder {
    // The texts are kept as entered; filleye turns them into numbers.
    bool right = true;
    QString sph, cyl, add, lenscode, lensdescrip, coatcode, coatdescrip, tintcode, tintdescrip, usertint;
    QString uvcode, uvdescrip, hprism, hprismdir, vprism, vprismdir, pd, nearpd, ht, boxht, base, edge, cent,
        ocht, estcentre, physicaldia;
    int axisint = 0, lensform = 0, htdircode = 0, refindex = 0, catdia = 0;
    QChar lensmat;
    bool finished = false;
};

// Lets the rest of the writer handle both eyes with the same code. A new field has to be copied in
// both branches, or one eye silently keeps the default.
eyeorder eyeof(const tInputdefn &o, bool right)
{
    eyeorder e;
    e.right = right;
    if (right) {
        e.sph = o.rsph, e.cyl = o.rcyl, e.add = o.radd, e.lenscode = o.rlenscode,
        e.lensdescrip = o.rlensdescrip;
        e.coatcode = o.rcoatcode, e.coatdescrip = o.rcoatdescrip, e.tintcode = o.rtintcode;
        e.tintdescrip = o.rtintdescrip, e.usertint = o.rusertintdescrip, e.uvcode = o.ruvcode;
        e.uvdescrip = o.ruvdescrip, e.hprism = o.rhprism, e.hprismdir = o.rhprismdir, e.vprism = o.rvprism;
        e.vprismdir = o.rvprismdir, e.pd = o.rpd, e.nearpd = o.rnearpd, e.ht = o.rht, e.boxht = o.rboxht;
        e.base = o.rbase, e.edge = o.redge, e.cent = o.rcent, e.ocht = o.rocht, e.estcentre = o.r_estcentre;
        e.physicaldia = o.rphysicaldia, e.axisint = o.raxisint, e.lensform = o.rlensform;
        e.htdircode = o.rhtdircode, e.refindex = o.rrefindex, e.catdia = o.rcatdia, e.lensmat = o.rlensmat;
        e.finished = o.ravailableonlyinfinished;
    } else {
        e.sph = o.lsph, e.cyl = o.lcyl, e.add = o.ladd, e.lenscode = o.llenscode,
        e.lensdescrip = o.llensdescrip;
        e.coatcode = o.lcoatcode, e.coatdescrip = o.lcoatdescrip, e.tintcode = o.ltintcode;
        e.tintdescrip = o.ltintdescrip, e.usertint = o.lusertintdescrip, e.uvcode = o.luvcode;
        e.uvdescrip = o.luvdescrip, e.hprism = o.lhprism, e.hprismdir = o.lhprismdir, e.vprism = o.lvprism;
        e.vprismdir = o.lvprismdir, e.pd = o.lpd, e.nearpd = o.lnearpd, e.ht = o.lht, e.boxht = o.lboxht;
        e.base = o.lbase, e.edge = o.ledge, e.cent = o.lcent, e.ocht = o.locht, e.estcentre = o.l_estcentre;
        e.physicaldia = o.lphysicaldia, e.axisint = o.laxisint, e.lensform = o.llensform;
        e.htdircode = o.lhtdircode, e.refindex = o.lrefindex, e.catdia = o.lcatdia, e.lensmat = o.llensmat;
        e.finished = o.lavailableonlyinfinished;
    }
    return e;
}

// The laboratory's code mapping: keys of upper-case codes joined by ":" (trailing ":" dropped), values
// ":"-separated, the lens code first and the coating code second.
class codemapping
{
public:
    // The list is borrowed, not owned, and must outlive this object. A null pointer means that no
    // mapping is loaded, and find then fails for every key.
    explicit codemapping(const tnamevaluelist *nv) : m_nv(nv) {}
    bool loaded() const { return m_nv != nullptr; }
    bool find(const QString &key, QStringList &fields) const
    {
        if (!m_nv || !m_nv->namepresent(key))
            return false;
        fields = m_nv->getvalue(key).split(QLatin1Char(':'));
        // An entry whose lens code is blank counts as not found, so the search goes on to the next
        // key. By then fields has already been overwritten.
        return !fields.isEmpty() && !fields.at(0).trimmed().isEmpty();
    }
    // A tint or UV code through the mapping: the first field of its value.
    QString mapped(const QString &code) const
    {
        // A code without an entry comes back just as it was given, not in upper case.
        QStringList fields;
        return find(code.trimmed().toUpper(), fields) ? fields.at(0) : code;
    }

private:
    const tnamevaluelist *m_nv;
};

// Only empty parts at the end are dropped. ABC, an empty part and 65 give ABC::65, while ABC and
// an empty part give ABC.
QString joinkey(QStringList parts)
{
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts.join(QLatin1Char(':'));
}

// The keys an eye tries, in order: 0 with the base (or the finished high-cylinder key), 1 with the
// diameter, 2 with the coating, 3 the lens alone.
struct mappingkeys {
    QString lens, coat, dia, base;
    // Key 0 stays empty when there is neither a base nor a finished lens with a high cylinder; the
    // searches skip empty keys.
    std::array<QString, 4> keys;
    bool fourkey = false; // key 0 is the finished high-cylinder key
};

mappingkeys keysof(const eyeorder &e)
{
    mappingkeys k;
    k.lens = e.lenscode.trimmed().toUpper();
    k.coat = e.coatcode.trimmed().toUpper();
    // An order that says NONE must find the same entries as one without a coating.
    if (k.coat == QLatin1String("NONE"))
        k.coat.clear();
    k.dia = QString::number(e.catdia);
    if (!e.base.trimmed().isEmpty()) {
        // The base goes into the key in hundredths: lens ABC, coating HC, diameter 65 and base
        // 6.00 give ABC:HC:65:600.
        k.base = QString::number(strtohundredths(e.base));
        k.keys[0] = joinkey({k.lens, k.coat, k.dia, k.base});
    } else if (e.finished && std::abs(strtohundredths(e.cyl)) > 200) {
        // Only a cylinder beyond 2.00 gets here: -2.25 is 225 hundredths and passes, -2.00 does
        // not. The coating part is left empty on purpose, so lens ABC with diameter 65 gives
        // ABC::65:4 whatever its coating.
        k.keys[0] = joinkey({k.lens, QString(), k.dia, QStringLiteral("4")});
        k.fourkey = true;
    }
    k.keys[1] = joinkey({k.lens, k.coat, k.dia});
    k.keys[2] = joinkey({k.lens, k.coat});
    k.keys[3] = k.lens;
    return k;
}

void applymapped(translation &t, const QStringList &fields, const eyeorder &e)
{
    t.translated = true;
    t.lenscode = fields.at(0);
    t.coatcode = fields.size() > 1 ? fields.at(1) : QString();
    // The order has a real coating but the mapping gives none: the mapped lens code is then taken
    // to include it. With a coating code in the mapping, that code goes out as an extra instead.
    t.coatabsorbed = t.coatcode.isEmpty() && !e.coatcode.trimmed().isEmpty() &&
                     e.coatcode.trimmed().toUpper() != QLatin1String("NONE");
}

// Mapping translation of both eyes; returns the key index that gave the right eye its value (-1).
void translatebymapping(const codemapping &map, const eyeorder &R, const eyeorder &L, translation &rt,
                        translation &lt)
{
    // The right eye is settled first, since the left one may take over its result before looking
    // for an entry of its own.
    const mappingkeys rk = keysof(R);
    const mappingkeys lk = keysof(L);
    int found = -1;
    QStringList fields;
    if (!R.lenscode.isEmpty() && !R.sph.isEmpty()) {
        // The keys run from the most specific to the lens alone and the first match wins, so an
        // entry for an exact combination beats a general one.
        for (int i = 0; i < 4 && found < 0; ++i) {
            if (!rk.keys[i].isEmpty() && map.find(rk.keys[i], fields)) {
                found = i;
                applymapped(rt, fields, R);
            }
        }
    }
    // The left eye takes the right one's result where it shares what the key used.
    if (found >= 0 && !(found == 0 && rk.fourkey) && lk.lens == rk.lens) {
        // Only the parts that the matching key contained are compared: the coating for key 2, the
        // diameter as well for key 1, the base as well for key 0. A match on the finished
        // high-cylinder key is not shared, because it depends on the right eye's own cylinder.
        bool same = true;
        if (found <= 2)
            same = same && lk.coat == rk.coat;
        if (found <= 1)
            same = same && lk.dia == rk.dia;
        if (found == 0)
            same = same && lk.base == rk.base;
        // A match on the lens alone says nothing about the coating, so just the lens code is taken
        // over and the left eye's coating still goes out as its own extra.
        if (found == 3) {
            lt.translated = true;
            lt.lenscode = rt.lenscode;
        } else if (same) {
            lt = rt;
            lt.coatabsorbed = rt.coatcode.isEmpty() && !L.coatcode.trimmed().isEmpty() &&
                              L.coatcode.trimmed().toUpper() != QLatin1String("NONE");
        }
    }
    if (!L.lenscode.isEmpty() && !L.sph.isEmpty()) {
        for (int i = 0; i < 4; ++i) {
            // Key 0 is tried even after a shared result, because an entry for the left eye's own
            // base or high cylinder is more specific. The other keys serve only an eye that has no
            // result yet.
            if (i > 0 && lt.translated)
                break;
            if (!lk.keys[i].isEmpty() && map.find(lk.keys[i], fields)) {
                // Starts from an empty result, so nothing shared from the right eye mixes with the
                // left eye's own entry.
                lt = translation();
                applymapped(lt, fields, L);
                break;
            }
        }
    }
}

// Combination-file translation. The frame and tint replacements stay in the record (the order's own
// codes are not touched).
void translatebycombinations(const QString &combifile, const QString &nocoat, const eyeorder &R,
                             const eyeorder &L, translation &rt, translation &lt, QString &framecode,
                             QString &rtint, QString &ltint)
{
    // One pass over the file serves both eyes, the frame and the two tints, with a done mark for
    // each.
    QStringList lines;
    loadlistfromfile(lines, combifile);
    const eyeorder *eyes[2] = {&R, &L};
    translation *results[2] = {&rt, &lt};
    bool matched[2] = {false, false};
    // Fallback code per eye, from a line that names the lens without a coating; it is used after
    // the loop when no line matched lens and coating together.
    QString lensonly[2];
    // An empty code has nothing to look for and counts as done from the start, or the early end of
    // the loop could never be reached.
    bool framedone = framecode.isEmpty();
    bool rtintdone = rtint.isEmpty();
    bool ltintdone = ltint.isEmpty();
    for (const QString &line : std::as_const(lines)) {
        combidetaildefn c;
        c.combidecode(line);
        const QString clens = c.incombilens.trimmed().toUpper();
        const QString ccoat = c.incombicoat.trimmed().toUpper();
        for (int i = 0; i < 2; ++i) {
            if (matched[i])
                continue;
            const QString lens = eyes[i]->lenscode.trimmed().toUpper();
            const QString coat = eyes[i]->coatcode.trimmed().toUpper();
            if (lens.isEmpty() || clens != lens)
                continue;
            // nocoat is the program's own word for none in upper case, so an order holding that
            // word is treated like one with an empty coating.
            const bool nocoating = coat.isEmpty() || coat == nocoat;
            if (ccoat == coat || (nocoating && ccoat.isEmpty())) {
                matched[i] = true;
                results[i]->translated = true;
                results[i]->lenscode = c.incode;
                results[i]->lensdescrip = c.indescrip;
                // The line's code covers lens and coating together, so the coating must not go out
                // a second time as an extra.
                results[i]->coatabsorbed = true;
            } else if (ccoat.isEmpty() || ccoat == QLatin1String("NONE")) {
                // The search goes on, because a later line may still match the coating. When
                // several such lines exist the last one read is kept.
                lensonly[i] = c.incode;
            }
        }
        // The done mark does more than save time: the replaced code might itself appear on a later
        // line and would then be translated a second time.
        if (!framedone && c.incombilens == framecode) {
            framecode = c.incode;
            framedone = true;
        }
        if (!rtintdone && c.incombilens == rtint) {
            rtint = c.incode;
            rtintdone = true;
        }
        if (!ltintdone && c.incombilens == ltint) {
            ltint = c.incode;
            ltintdone = true;
        }
        if (matched[0] && matched[1] && framedone && rtintdone && ltintdone)
            break;
    }
    for (int i = 0; i < 2; ++i) {
        // The coating is not marked as absorbed here, so it still goes out beside the lens code.
        if (!matched[i] && !lensonly[i].isEmpty()) {
            results[i]->translated = true;
            results[i]->lenscode = lensonly[i];
        }
    }
}

// The tidy-up of the extras before a lens line is written.
void tidyextras(std::array<ediextdefn, 5> &x, bool tintinextra2)
{
    // Moves an entry that has a description but no code one place forward when the place before it
    // is empty. Each entry moves at most one place.
    for (int i = 0; i < 4; ++i) {
        if (x[i].extra.isEmpty() && x[i].descrip.isEmpty() && x[i + 1].extra.isEmpty() &&
            !x[i + 1].descrip.isEmpty()) {
            x[i].descrip = x[i + 1].descrip;
            x[i].chgtype = x[i + 1].chgtype;
            x[i + 1] = ediextdefn();
        }
    }
    // After this pass code and description are either both filled or both empty: a missing code
    // becomes two question marks, a missing description repeats the code. The steps below can
    // therefore tell a free place by its code alone.
    for (ediextdefn &e : x) {
        if (e.extra.isEmpty() && !e.descrip.isEmpty())
            e.extra = QStringLiteral("??");
        else if (!e.extra.isEmpty() && e.descrip.isEmpty())
            e.descrip = e.extra;
    }
    // The first two places are meant for coating (C) and tint (T). An extra of another type moves
    // to the first free place from the third on, and stays where it is when none is free.
    for (int i = 0; i < 2; ++i) {
        const QChar t = x[i].chgtype;
        if (x[i].extra.isEmpty() || t.isNull() || t == QLatin1Char('C') || t == QLatin1Char('T'))
            continue;
        for (int j = 2; j < 5; ++j) {
            if (x[j].extra.isEmpty()) {
                x[j] = x[i];
                x[i] = ediextdefn();
                break;
            }
        }
    }
    // A lone extra in the second place moves to the first, unless the laboratory wants the tint to
    // stay in the second.
    if (x[0].extra.isEmpty() && !x[1].extra.isEmpty() && !tintinextra2) {
        x[0] = x[1];
        x[1] = ediextdefn();
    }
    // This comes last, because an emptied code in the first place would otherwise be filled with
    // question marks or taken for a free place.
    if (x[0].extra == QLatin1String("*&*&*"))
        x[0].extra.clear();
}

// The lens data come by value, since tidying moves the extras about and the caller's record must
// stay as filled.
QString lensline(const QString &prefix, edirxdefn r, bool asda, bool tintinextra2)
{
    if (r.centresmode != QLatin1Char('N'))
        r.centresmode = QLatin1Char('E');
    tidyextras(r.extras, tintinextra2);
    const auto &x = r.extras;
    // With every number within its width the record is 204 characters long: 7 of prefix and 197
    // added here. The first two extras go out with code and description, the last three with the
    // code alone. Changing a width shifts all the fields behind it.
    return prefix + QStringLiteral("  1") + pad(r.lenscode, 5) + pad(r.lensdescrip, 20) + num(r.orddia, 2) +
           pad(x[0].extra, 6) + pad(x[0].descrip, 29) + pad(x[1].extra, 6) + pad(x[1].descrip, 29) +
           num(r.distpd, 6) + charfield(r.centresmode) + num(r.sph, 6) + num(r.cyl, 6) + num(r.axis, 3) +
           num(r.prism1, 6) + charfield(r.psmdir1) + num(r.prism2, 6) + charfield(r.psmdir2) + num(r.add, 6) +
           num(r.seght, 6) + num(r.segins, 6) + num(r.ordvdec, 6) + num(0, 6) + num(0, 6) +
           (asda ? QStringLiteral("B") : QStringLiteral(" ")) + QStringLiteral("     ") +
           charfield(r.seghtdir) + pad(x[2].extra, 6) + pad(x[3].extra, 6) + pad(x[4].extra, 6);
}

QString qline(const QString &prefix, const edirxdefn &r)
{
    // O goes out as P and M as G; another material letter passes unchanged, and a missing one
    // becomes a blank.
    QChar mat = r.MaterialCode;
    if (mat == QLatin1Char('O'))
        mat = QLatin1Char('P');
    else if (mat == QLatin1Char('M'))
        mat = QLatin1Char('G');
    return prefix + pad(r.LongerDesc, 30) + charfield(mat) + charfield(r.LensForm) + num(r.RefIndex, 4) +
           num(r.InputHt, 6);
}

// " EDGE=2.50", " EDGE=2.50/3.00", " EDGE=2.50/" (left 0).
QString pairinstruction(const QString &label, int right, int left)
{
    // Both values 0 means that there is nothing to say. Otherwise equal values are written once,
    // and the leading blank lets the results be strung together.
    if (right == 0 && left == 0)
        return QString();
    QString text = QLatin1Char(' ') + label + hundredthstodotstr(right);
    if (right != left)
        text += QLatin1Char('/') + (left == 0 ? QString() : hundredthstodotstr(left));
    return text;
}

// The whole-word test of the laboratory checks.
bool wordin(const QString &text, const QString &word)
{
    // The word boundaries make LAB match in My-Lab 2 but not in Labs. Escaping keeps characters
    // with a meaning in patterns literal.
    const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

// Thrown by the writer itself so that a missing precondition takes the same way out as other
// exceptions, with the stage in the message.
struct xfrfailure : std::exception {
    const char *what() const noexcept override { return "failure"; }
};

} // namespace

bool labnamehasword(const QString &labname, const QString &word)
{
    return wordin(labname, word);
}

// On entry edifilename gives the folder, the extension and, without a name template, the base
// name; once a name has been settled it returns the one really used. A false result comes with a
// filled errormessage, and the catch at the end turns standard exceptions into one as well.
bool makexfrfile(const QString &ordno, QString &edifilename, tQVLDatadefn &engine,
                 const QString &combifilename, QString &errormessage, const QString &versionstr)
{
    QString stage = QStringLiteral("A");
    errormessage.clear();
    try {
        if (!engine.Usersessiondata || !engine.dataobj)
            throw xfrfailure();
        const usersessiondefn &us = *engine.Usersessiondata;
        tdataobj &data = *engine.dataobj;
        // The order is read from a copy: nothing the writer works out goes back into it.
        tInputdefn o = engine.inp;
        // Has to run before the eye views are made, since they copy raxisint and laxisint.
        o.SetAxisint();
        const QString labname = us.Labname;
        const bool gkbasda =
            wordin(labname, QStringLiteral("GKB")) || wordin(labname, QStringLiteral("ASDA"));
        const bool seiko = wordin(labname, QStringLiteral("SEIKO"));
        const bool asda = wordin(labname, QStringLiteral("Asda"));
        const bool gkb = wordin(labname, QStringLiteral("GKB"));
        const eyeorder R = eyeof(o, true);
        const eyeorder L = eyeof(o, false);
        // Any one of lens code, sphere or cylinder marks an eye as entered. This only serves the
        // stock test; whether an eye is written is decided in filleye.
        const bool rentered = !R.lenscode.isEmpty() || !R.sph.isEmpty() || !R.cyl.isEmpty();
        const bool lentered = !L.lenscode.isEmpty() || !L.sph.isEmpty() || !L.cyl.isEmpty();
        const auto stockdesc = [](const QString &d) { return posignorecase(QStringLiteral("Stock"), d) > 0; };
        // Every entered eye must have Stock in its description, and an eye without data does not
        // count against it. An order without any eye is no stock order.
        const bool stock = (rentered || lentered) && (!rentered || stockdesc(R.lensdescrip)) &&
                           (!lentered || stockdesc(L.lensdescrip));
        const int ordertype = strtointsafe(o.ordertypecode);
        const int shapesource = strtointsafe(o.shapesource);

        edidefn E;
        E.cusno = o.cusno;
        if (!us.UserLabreference.trimmed().isEmpty())
            E.cusno = us.UserLabreference;
        E.ordno = ordno;
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        // The order number field holds six characters. A longer number made up of digits keeps its
        // last six, so 12345678 becomes 345678; other long numbers are cut from the right when the
        // field is written.
        if (ordno.size() > 6 && digits.match(ordno).hasMatch())
            E.ordno = ordno.right(6);
        E.refer = o.jobreference;
        // Works with the order number as shortened above. In the second form reference AB1 and
        // order 123 give S000AB1;000123.
        if (us.Usergroup.compare(QLatin1String("SEIKO_D28"), Qt::CaseInsensitive) == 0)
            E.refer = E.refer + QLatin1Char(':') + E.ordno;
        else if (us.Usergroup.compare(QLatin1String("SIGHTCARE"), Qt::CaseInsensitive) == 0)
            E.refer = QStringLiteral("S000") + E.refer + QLatin1Char(';') + padleftzeros(E.ordno, 6);
        // This letter also decides the flag of the frame record further on.
        E.ordtype = (ordertype == 0 || ordertype == 11) ? QLatin1Char('U') : QLatin1Char('G');
        E.specins = o.specins;
        if (data.filesfolder.contains(QLatin1String("asda_"), Qt::CaseInsensitive)) {
            // The job data list is made on the engine's own order; it is put back afterwards.
            const tInputdefn keep = engine.inp;
            QStringList jobdata;
            engine.makejobdatalist(jobdata, false, 0);
            engine.inp = keep;
            QString rtl;
            if (findnamevalue(jobdata, QStringLiteral("RTL"), rtl) && !rtl.isEmpty())
                E.Comment = QStringLiteral("asd:RPRC=") + rtl + QStringLiteral("|PTNT=") + o.jobreference;
        }
        E.polishededges = o.polish == QLatin1String("1");
        stage = QStringLiteral("B");
        // Whole millimetres, such as 50 + 18 = 68 for a library frame; later steps multiply by 100
        // where they need hundredths and treat 0 as not known.
        if (shapesource == 1 || shapesource == 2)
            E.framepd = engine.calcframepd();
        else if (shapesource == 3)
            E.framepd = roundedmm(o.libframeeye) + roundedmm(o.libframedbl);

        // Code translation.
        translation rt;
        translation lt;
        // Working copies that the translation may replace. The order's own frame code stays in o,
        // where the supplier lookup needs it.
        QString framecode = o.libframecode;
        QString rtint = o.rtintcode;
        QString ltint = o.ltintcode;
        const codemapping map(data.Mappingloaded && data.Mappingnv ? data.Mappingnv.get() : nullptr);
        // A loaded mapping rules out the combination file altogether. With a mapping the tints are
        // translated later, in filleye; the combination file replaces them right here.
        if (map.loaded()) {
            translatebymapping(map, R, L, rt, lt);
            // Mapping keys are in upper case, so the frame code has to be as well; without an
            // entry it goes out in that form.
            framecode = o.libframecode.trimmed().toUpper();
            QStringList fields;
            if (!framecode.isEmpty() && map.find(framecode, fields))
                framecode = fields.at(0);
        } else if (!combifilename.isEmpty() && QFileInfo::exists(combifilename)) {
            framecode = o.libframecode.trimmed().toUpper();
            translatebycombinations(combifilename, engine.getmess(QStringLiteral("None")).toUpper(), R, L, rt,
                                    lt, framecode, rtint, ltint);
        }

        const int B = strtohundredths(o.frameb);
        const auto filleye = [&](const eyeorder &e, const translation &t, const QString &tintcode,
                                 edirxdefn &r, bool &written, const QString &stages) {
            written = false;
            // Without a sphere the eye is treated as having no lens, even when a lens code was
            // chosen.
            QString lenscode = e.sph.isEmpty() ? QString() : (t.translated ? t.lenscode : e.lenscode);
            if (lenscode.isEmpty() || lenscode == translatetext(QStringLiteral("None")))
                return;
            written = true;
            bool coatincluded = false;
            const QString coat = e.coatcode;
            // Builds the coating into a four-character lens code: lens ABC with coating ABC2 or
            // XYZ2 becomes ABC2, and without a coating ABC0. coatincluded then keeps the coating
            // out of the extras. A translated code is left alone, since it is already the
            // laboratory's own.
            if (us.LabIntegratedcoating && !t.translated) {
                if (coat.size() == 4 && coat.left(3) == lenscode.left(3)) {
                    lenscode = coat;
                    coatincluded = true;
                } else if (lenscode.size() == 3) {
                    if (coat.isEmpty() || coat == engine.genNotWantedCode ||
                        coat.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
                        lenscode += QLatin1Char('0');
                    } else if (coat.size() == 4) {
                        lenscode += coat.at(3);
                        coatincluded = true;
                    }
                }
            }
            r.lenscode = lenscode;
            stage = stages.mid(0, 1);
            r.lensdescrip = t.lensdescrip.isEmpty() ? e.lensdescrip : t.lensdescrip;
            // The code field of the lens record is five characters wide, so for this format a
            // longer code is also put in front of the description, in six characters.
            if (us.LabEDIFileFormat == 6 && lenscode.size() > 4)
                r.lensdescrip = pad(lenscode, 6) + r.lensdescrip;
            // The catalogue diameter is for stock orders where the laboratory wants it; otherwise
            // the physical diameter goes out in whole millimetres.
            if ((seiko && stock) || (us.LabAllowReduceddia && stock && e.catdia > 0))
                r.orddia = e.catdia;
            else
                r.orddia = roundedmm(e.physicaldia);
            // From here powers, prisms and distances are whole hundredths: -1.25 becomes -125.
            r.sph = strtohundredths(e.sph);
            r.cyl = strtohundredths(e.cyl);
            r.prism1 = strtohundredths(e.hprism);
            r.prism2 = strtohundredths(e.vprism);
            r.add = strtohundredths(e.add);
            r.axis = e.axisint;
            r.psmdir1 = prismdirection(e.hprismdir);
            r.psmdir2 = prismdirection(e.vprismdir);
            stage = stages.mid(1, 1);
            r.distpd = strtohundredths(e.pd);
            // An order that holds just a near distance still sends a distance value.
            if (r.distpd == 0)
                r.distpd = strtohundredths(e.nearpd);
            // With the user's box method the box height is used in ht, while h stays the plain
            // height. The offset calculation and InputHt work with ht, the directly copied heights
            // with h.
            const QString httext = (us.UserPDhtmethod && !e.boxht.isEmpty()) ? e.boxht : e.ht;
            const int h = strtohundredths(e.ht);
            const int ht = strtohundredths(httext);
            // Form 1 puts its height in ordvdec, the other forms in seght with the opposite sign.
            // A height of 3.00 with direction 2 gives -300 in ordvdec but 300 in seght; with
            // direction 1 it is the other way round.
            if (e.lensform == 1) {
                if (e.htdircode == 3)
                    r.ordvdec = asda ? h : calchcloffset(e.htdircode, ht, B);
                else if (e.htdircode == 2)
                    r.ordvdec = -h;
                else
                    r.ordvdec = h;
            } else {
                if (e.htdircode == 3)
                    r.seght = asda ? h : -calchcloffset(e.htdircode, ht, B);
                else if (e.htdircode == 2)
                    r.seght = h;
                else
                    r.seght = -h;
            }
            // Without a near distance an inset of 200, that is 2.00, is sent. With a known frame
            // distance it is the difference between the near and the far decentration; the factor
            // 100 brings the frame distance to hundredths, 68 to 6800. Without one the near
            // distance itself goes out.
            if (e.lensform == 2) {
                if (e.nearpd.isEmpty()) {
                    r.segins = 200;
                } else {
                    r.segins = strtohundredths(e.nearpd);
                    if (E.framepd != 0)
                        r.segins = pdtodecentration(strtohundredths(e.nearpd), E.framepd * 100) -
                                   pdtodecentration(strtohundredths(e.pd), E.framepd * 100);
                }
            }
            stage = stages.mid(2, 1);
            r.seghtdir = QString::number(e.htdircode).at(0);
            r.centresmode = QLatin1Char('E');
            r.basecurve = strtohundredths(e.base);
            r.edgesubs = strtohundredths(e.edge);
            r.centsubs = strtohundredths(e.cent);
            const int sph = strtohundredths(e.sph);
            // The estimate steps in only for an empty centre value and when one of the two powers
            // is positive: sphere -1.00 with cylinder +2.00 gives 100 and passes, with +0.50 it
            // gives -50 and does not.
            if (e.cent.isEmpty() && !e.estcentre.isEmpty() && us.AutoCalcCentSubs &&
                (sph > 0 || sph + strtohundredths(e.cyl) > 0)) {
                r.centsubs = strtohundredths(e.estcentre);
                // A position of 0 means that the word is not there yet; without this test two
                // estimated eyes would add it twice.
                if (posignorecase(QStringLiteral("CalcCent"), E.specins) == 0)
                    E.specins += QStringLiteral(" CalcCent");
            }
            r.ocht = strtohundredths(e.ocht);
            // Set apart from lensdescrip, which may carry the code in front; the Q and K records
            // get the plain description.
            r.LongerDesc = t.lensdescrip.isEmpty() ? e.lensdescrip : t.lensdescrip;
            r.MaterialCode = e.lensmat;
            const QString formname = lensformstr(e.lensform);
            r.LensForm = formname.isEmpty() ? QChar() : formname.at(0);
            r.RefIndex = e.refindex;
            stage = stages.mid(3, 1);
            r.InputHt = ht;
            const bool multifocal = e.lensform == 2 || e.lensform == 3 || e.lensform == 4;
            // The direction that turns the sign depends on the form: 1 for forms 2 to 4, 2 for the
            // others. Form 2 with direction 1 and height 4.00 gives -400.
            if ((multifocal && e.htdircode == 1) || (!multifocal && e.htdircode == 2))
                r.InputHt = -ht;
            stage = stages.mid(4, 1);
            // slot is the next free place among the five extras: coating first, then tint, UV and
            // polish.
            int slot = 0;
            if (!t.coatcode.isEmpty() && !coatincluded) {
                r.extras[slot++] = {t.coatcode, QLatin1Char('C'), e.coatdescrip};
            } else if (!coat.isEmpty() && !engine.nullcode(coat) &&
                       coat.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0 && !coatincluded &&
                       !t.coatabsorbed) {
                r.extras[slot++] = {coat, QLatin1Char('C'), e.coatdescrip};
            } else if (us.LabTintinXFRExtra2) {
                // Keeps the first place empty when there is no coating, so that the tint lands in
                // the second as this laboratory wants; tidyextras gets the same setting and leaves
                // it there.
                slot = 1;
            }
            const auto notnone = [&](const QString &c) {
                return !c.isEmpty() && !engine.nullcode(c) &&
                       c.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0;
            };
            // The user's own tint text goes before the catalogue description. The code is mapped
            // only with a loaded mapping; one from the combination file has already been replaced.
            if (notnone(tintcode))
                r.extras[slot++] = {map.loaded() ? map.mapped(tintcode) : tintcode, QLatin1Char('T'),
                                    e.usertint.isEmpty() ? e.tintdescrip : e.usertint};
            stage = stages.mid(5, 1);
            if (notnone(e.uvcode) && slot < 5)
                r.extras[slot++] = {map.loaded() ? map.mapped(e.uvcode) : e.uvcode, QLatin1Char('T'),
                                    e.uvdescrip};
            if (E.polishededges) {
                // Polish never takes the first two places, even when they are empty. After
                // coating, tint and UV it comes fourth.
                slot = std::max(slot, 2);
                if (slot < 5)
                    r.extras[slot] = {engine.messdata.inpmess.Polishcodemess, QLatin1Char('G'),
                                      engine.messdata.inpmess.Polishdescripmess};
            }
        };
        bool rightwritten = false;
        bool leftwritten = false;
        filleye(R, rt, rtint, E.rightedi, rightwritten, QStringLiteral("CDEFGH"));
        filleye(L, lt, ltint, E.leftedi, leftwritten, QStringLiteral("IJKLMN"));

        // The frame.
        const int ftcode = frametypetocode(o.frametype);
        E.frmtype = frmtypeofcode(ftcode);
        const bool noradii = seiko && stock; // a SEIKO stock order goes without its shape
        // Source 0 has no shape, 1 is a standard shape, 2 a traced frame and 3 a library frame;
        // each case picks the frame's name and sizes to match.
        switch (shapesource) {
        case 0:
            if (ordertype == 1 || ordertype == 21 || ordertype == 41) {
                // A library frame needs both its code and its description; otherwise the frame
                // goes out as the customer's own, with the text entered for it.
                if (!o.libframecode.isEmpty() && !o.libframedescrip.isEmpty()) {
                    E.frame = framecode;
                    E.framedescrip = o.libframedescrip;
                } else {
                    E.frame = QStringLiteral("OWN") + E.frmtype;
                    E.framedescrip = o.sendinframe;
                }
                E.eyesize = roundedmm(o.framea);
                E.shapea = E.eyesize;
                E.dbl = roundedmm(o.framedbl);
                E.depth = roundedmm(o.frameb);
                if (strtohundredths(o.framea) == 0) {
                    if (o.frametype.isEmpty()) {
                        E.frame = QStringLiteral("OWNMT");
                        E.frmtype = QStringLiteral("MT");
                    }
                    E.eyesize = 50;
                    E.shapea = 50;
                    E.depth = 20;
                    E.dbl = 20;
                }
            }
            break;
        case 1:
            E.frame = QStringLiteral("OWN") + E.frmtype;
            E.framedescrip = E.frame + QStringLiteral(" Standard") + QString::number(o.Shapeselected);
            E.eyesize = roundedmm(o.framea);
            E.dbl = roundedmm(o.framedbl);
            E.depth = roundedmm(o.frameb);
            E.shapea = strtointsafe(o.framea);
            // Order type 21 takes name, eye size and bridge from the library frame, while depth
            // and shape width stay those of the order.
            if (ordertype == 21) {
                E.frame = framecode;
                E.framedescrip = o.libframedescrip;
                E.eyesize = roundedmm(o.libframeeye);
                E.dbl = roundedmm(o.libframedbl);
            }
            break;
        case 2:
            E.frame = QStringLiteral("OWN") + E.frmtype;
            E.framedescrip = QStringLiteral("TRACED FRAME");
            E.eyesize = roundedmm(o.framea);
            E.dbl = roundedmm(o.framedbl);
            E.depth = roundedmm(o.frameb);
            E.shapea = strtointsafe(o.framea);
            break;
        case 3:
            E.frame = framecode;
            E.framedescrip = o.libframedescrip;
            // The sizes are millimetre texts that may carry decimals (B "36.00" from a frame shape);
            // read as plain whole numbers they would send a depth of 0 (or drop the frame record).
            E.eyesize = roundedmm(o.libframeeye);
            E.dbl = roundedmm(o.libframedbl);
            E.depth = roundedmm(o.frameb);
            E.shapea = roundedmm(o.framea);
            break;
        default:
            break;
        }
        E.frame_case = o.fcase[0];
        E.shf = ordertype == 1 ? QLatin1Char('F') : (ordertype == 21 ? QLatin1Char('S') : QLatin1Char('U'));
        if (ordertype == 21) {
            E.colourid = o.libframecolourcode.isEmpty() ? QChar() : o.libframecolourcode.at(0);
            E.colstr = o.libframecolourdescrip;
            E.coldesc = o.libframecolourdescrip;
        }
        E.remotebevelstr = o.bevelcode;
        E.Sourcecodestr = QStringLiteral("QVL");
        bool tracerecords = false;
        if ((ordertype == 1 || ordertype == 11) && engine.omafile) {
            // The trace records without LTYPE, from a copy of the record list.
            tomafileobj &oma = *engine.omafile;
            // The record object belongs to the engine, so list and text are both kept here and put
            // back once the shortened text has been taken.
            const QStringList keeplist = oma.omalist;
            const QString keepstr = oma.omastr;
            oma.omastrtolist();
            // Runs backwards, so that removing an entry does not shift the ones still to be looked
            // at.
            for (qsizetype i = oma.omalist.size() - 1; i >= 0; --i)
                if (oma.omalist.at(i)
                        .section(QLatin1Char('='), 0, 0)
                        .trimmed()
                        .compare(QLatin1String("LTYPE"), Qt::CaseInsensitive) == 0)
                    oma.omalist.removeAt(i);
            tracerecords = !oma.omalist.isEmpty();
            oma.listtoomastr();
            // Byte for byte: the record text holds the file's bytes one character each.
            E.remoteedgestr = oma.omastr.toLatin1();
            oma.omalist = keeplist;
            oma.omastr = keepstr;
        }
        stage = QStringLiteral("P");

        // The file name.
        if (E.cusno.isEmpty()) {
            // The S record carries the account, so without one no file is made.
            stage = QStringLiteral("X1");
            errormessage = QStringLiteral("xfr file not created ") + edifilename + QLatin1Char(' ') + stage;
            return false;
        }
        stage = QStringLiteral("X1");
        const QFileInfo given(edifilename);
        const QString folder = edifilename.left(edifilename.lastIndexOf(QLatin1Char('/')) + 1);
        // The extension of the given name is kept; .xfr serves when it has none.
        QString extension =
            given.suffix().isEmpty() ? QStringLiteral(".xfr") : QLatin1Char('.') + given.suffix();
        const QString account =
            makesafename(us.UserLabreference.isEmpty() ? o.cusno : us.UserLabreference, false);
        const QString saferef = makesafename(E.refer, false);
        // The last six characters of the reference: AB1234567 gives 234567.
        const QString ref6 = saferef.size() > 6 ? saferef.right(6) : saferef;
        QString name;
        const QString nametemplate = us.LabEDIFileName;
        if (nametemplate.isEmpty()) {
            name = given.completeBaseName();
        } else {
            // {CUST}-{REF6} with account 1234 and the six characters 234567 gives 1234-234567.
            // {TIME} is left in place here and filled in at each attempt to write, since each may
            // need a new time.
            name = nametemplate;
            name.replace(QLatin1String("{CUST}"), account.trimmed(), Qt::CaseInsensitive);
            name.replace(QLatin1String("{ORDNO}"), makesafename(E.ordno.trimmed(), false),
                         Qt::CaseInsensitive);
            name.replace(QLatin1String("{REF6}"), ref6, Qt::CaseInsensitive);
            name.replace(QLatin1String("{REF}"), saferef.trimmed(), Qt::CaseInsensitive);
        }
        // Must come after the name is built, so that {ORDNO} still gives the real order number.
        // From here on the records start with the reference's last characters, or with six blanks
        // when there is no template.
        if (us.LabEDIUseRefAsOrdNo)
            E.ordno = nametemplate.isEmpty() ? QStringLiteral("      ") : pad(ref6, 6).leftJustified(6);

        // Special instructions.
        const edirxdefn &r = E.rightedi;
        const edirxdefn &l = E.leftedi;
        QString extra;
        extra += pairinstruction(QStringLiteral("EDGE="), r.edgesubs, l.edgesubs);
        extra += pairinstruction(QStringLiteral("CENT="), r.centsubs, l.centsubs);
        extra += pairinstruction(QStringLiteral("ELLH="), r.ellh, l.ellh);
        extra += pairinstruction(QStringLiteral("BASE="), r.basecurve, l.basecurve);
        extra += pairinstruction(QStringLiteral("OCHT="), r.ocht, l.ocht);
        // The S record takes the first 60 characters of this text, so what is added first is the
        // least likely to be cut off.
        E.specins += extra;
        // Format 6 wants an equals sign here, the other formats a colon.
        if (o.labsupplyformcode == QLatin1String("1"))
            E.specins += us.LabEDIFileFormat == 6 ? QStringLiteral(" USEFIN=Y") : QStringLiteral(" USEFIN:Y");
        if (o.withoutprismthinning)
            E.specins += QStringLiteral(" THIN=0");
        if (o.Knifeedge)
            E.specins += QStringLiteral(" THINNER EDGE");
        if (!o.Authorisation.isEmpty())
            E.specins += QStringLiteral(" AUTH=") + o.Authorisation;
        if ((ordertype == 1 || ordertype == 11) && tracerecords)
            E.specins += QStringLiteral(" BEVEL:") + o.bevelcode;
        // The bar separates the instructions from what follows, and is there even when no marking
        // comes after it.
        if (!E.specins.isEmpty())
            E.specins += QLatin1Char('|');
        if (!o.Markingstr.isEmpty())
            E.specins += QStringLiteral("Mk:") + o.Markingstr;
        if (gkb) {
            // A description with a bracket is repeated in the instructions, the right eye's first;
            // the left one serves when the right has none.
            if (r.lensdescrip.contains(QLatin1Char('(')))
                E.specins += r.lensdescrip;
            else if (l.lensdescrip.contains(QLatin1Char('(')))
                E.specins += l.lensdescrip;
            if (!o.freeformanswerstr.isEmpty())
                E.specins += QStringLiteral(" FF");
        }

        // The records.
        stage = QStringLiteral("X3");
        const QString p = pad(E.ordno, 6);
        QByteArray out;
        // The reference needs its own test: it is turned into Windows-1252 and back before its
        // record is built, so add would find nothing left to report in it.
        bool representable = platform::isAnsiRepresentable(E.refer);
        unrepresentable = false;
        // No control character of an order text reaches the file: each would break or shift a record.
        const auto add = [&](const QString &line) {
            bool ok = true;
            // The records gather in memory and reach the disk in one go at the end, so an
            // exception on the way leaves no partial file.
            out += platform::toAnsi(blankcontrols(line), &ok) + "\r\n";
            representable = representable && ok;
        };
        const QString version = padleftzeros(versionstr, 4);
        // The reference's two halves are counted in the bytes written.
        const QString referbytes = platform::fromAnsi(platform::toAnsi(blankcontrols(E.refer)));
        // The version field takes the first, third and fourth character of the padded text: 123 is
        // padded to 0123 and gives 023. The reference goes out in two pieces of 20 characters with
        // the instructions between them, and anything beyond 40 is dropped.
        add(p + QStringLiteral("S") + datetoddmmyy(platform::clock().now()) + pad(E.cusno, 6) +
            QLatin1Char('C') + pad(E.Sourcecodestr.toUpper(), 3) + version.left(1) + version.mid(2, 2) +
            QStringLiteral("NL") + charfield(E.ordtype) + pad(referbytes.left(20), 20) +
            pad(E.specins.trimmed(), 60) + pad(referbytes.mid(20, 20), 20) + QStringLiteral("NNN "));
        stage = QStringLiteral("X4");
        if (!us.UserName.isEmpty() || !us.UserAddress1.isEmpty()) {
            add(p + QStringLiteral("C") + pad(us.UserName, 30) + pad(us.UserAddress1, 30) +
                pad(us.UserAddress2, 30) + pad(us.UserAddress3 + QLatin1Char(' ') + us.UserAddress4, 30) +
                pad(us.UserTelephone, 20));
            // The 90 blanks and the name make up 120 characters, so the telephone number starts in
            // the same column as in the C record.
            add(p + QStringLiteral("D") + pad(us.Labname, 30) + QString(90, QLatin1Char(' ')) +
                pad(us.Labtele, 20) + pad(E.cusno, 6));
        }
        stage = QStringLiteral("X5");
        if (gkb && (!o.Carecard.isEmpty() || !o.Markingstr.isEmpty()))
            add(p + QStringLiteral("E") + pad(o.Carecard.trimmed(), 50) + pad(o.Markingstr.trimmed(), 30));
        if (!E.Comment.isEmpty())
            add(p + QStringLiteral("I") + E.Comment);
        stage = QStringLiteral("X6");
        if (E.eyesize != 0 && (!E.frame.trimmed().isEmpty() || !E.framedescrip.trimmed().isEmpty())) {
            int eyesize = E.eyesize;
            int dbl = E.dbl;
            int depth = E.depth;
            int framepd = E.framepd;
            // Sizes above 100 are taken as hundredths and brought to millimetres: 5200 becomes 52.
            // For the bridge the exact value is kept in dblint first.
            if (eyesize > 100)
                eyesize = roundhundredths(eyesize);
            if (dbl > 100) {
                E.dblint = dbl;
                dbl = roundhundredths(dbl);
            }
            if (E.dblint == 0)
                E.dblint = dbl * 100;
            // Depth goes the other way, from 36 to 3600, so that the rounding in the record below
            // works for both kinds of input.
            if (depth < 100)
                depth *= 100;
            // A missing frame distance is made from the sizes: 52 + 18 = 70, then 7000 to fill the
            // four characters in hundredths. This has to follow the steps that bring both sizes to
            // millimetres.
            if (framepd == 0)
                framepd = eyesize + dbl;
            if (framepd < 100)
                framepd *= 100;
            // The flag is 1, except for an order of type U whose instructions do not contain CEF.
            int flag = 1;
            if (E.ordtype == QLatin1Char('U'))
                flag = posignorecase(QStringLiteral("CEF"), E.specins) > 0 ? 1 : 0;
            QString supplier;
            // Looked up by the code as ordered, not the translated one. When the frame is not
            // found the supplier field stays blank.
            if (!o.libframecode.isEmpty()) {
                framedetaildefn framedetail;
                if (data.Readframedata(o.libframecode, framedetail))
                    supplier = framedetail.insupplier;
            }
            add(p + QStringLiteral("F") + num(flag, 3) + pad(E.frame, 12) + pad(E.framedescrip, 30) +
                num(eyesize, 2) + num(dbl, 2) + charfield(E.colourid) + pad(E.coldesc, 20) +
                num(roundhundredths(depth), 3) + charfield(E.shf) + pad(E.frmtype, 2) + num(framepd, 4) +
                platform::fromAnsi(platform::toAnsi(blankcontrols(E.frame_case)))
                    .rightJustified(6, QLatin1Char(' ')) +
                QString(26, QLatin1Char(' ')) + pad(supplier, 20));
        }
        stage = QStringLiteral("X7");
        // This also decides further on whether the trace records may be sent: they go out only
        // beside a shape.
        const bool hasradii =
            !noradii && engine.inpshapelist && engine.inpshapelist->readcount() > 0 && shapesource != 0;
        if (hasradii) {
            // Works on a copy, so that reducing the shape to 128 points and centring it leave the
            // engine's own list alone.
            tradiilist shape(*engine.inpshapelist);
            shape.findabed();
            shape.convertshape(128);
            shape.centreshape();
            // Four records of 32 radii with four characters each; point 40 is the ninth in record
            // U. Points beyond the list go out as 0, and cutting to four characters keeps the
            // columns in place.
            for (int rec = 0; rec < 4; ++rec) {
                QString line = p + QChar(QLatin1Char("TUVW"[rec]));
                for (int k = 0; k < 32; ++k) {
                    const int i = rec * 32 + k;
                    line += num(i < shape.readcount() ? shape.extractradiuselement(i) : 0, 4).left(4);
                }
                add(line);
            }
        }
        stage = QStringLiteral("X8");
        // The only limit on this record's length is its content: the answers and further entries
        // are joined by bars without padding.
        if (!o.freeformanswerstr.isEmpty() || !E.additionallist.isEmpty()) {
            QStringList parts;
            if (!o.freeformanswerstr.isEmpty())
                parts << o.freeformanswerstr;
            parts << E.additionallist;
            add(p + QStringLiteral("A") + parts.join(QLatin1Char('|')));
        }
        stage = QStringLiteral("X9");
        if (rightwritten) {
            // For these laboratories the Q and K records are left out and only the lens records
            // go.
            if (!gkbasda)
                add(qline(p + QStringLiteral("Q"), E.rightedi));
            add(lensline(p + QStringLiteral("R"), E.rightedi, asda, us.LabTintinXFRExtra2));
        }
        stage = QStringLiteral("X10");
        if (leftwritten) {
            if (!gkbasda)
                add(qline(p + QStringLiteral("K"), E.leftedi));
            add(lensline(p + QStringLiteral("L"), E.leftedi, asda, us.LabTintinXFRExtra2));
        }
        stage = QStringLiteral("X11");
        if (ordertype == 11 && hasradii && !E.remoteedgestr.isEmpty()) {
            // Polish has to stand in the fifth character, so the text is padded or cut to four
            // before it: bevel 2 gives STM2P, and no bevel gives ST, two blanks and P.
            QString text = QStringLiteral("ST");
            if (!E.remotebevelstr.isEmpty())
                text += QLatin1Char('M') + E.remotebevelstr;
            if (E.polishededges)
                text = pad(text, 4) + QLatin1Char('P');
            add(p + QStringLiteral("Y") + pad(QStringLiteral("OMA "), 4) + pad(text, 10));
            // Does not go through add, which would blank the line ends inside the trace data. The
            // length counts the trace bytes alone, without the closing CR LF.
            out += platform::toAnsi(p + QStringLiteral("Z") + pad(QStringLiteral("OMA "), 4) +
                                    num(int(E.remoteedgestr.size()), 6));
            out += E.remoteedgestr + "\r\n";
        }
        // A warning only: the file still goes out with the replaced characters.
        if (!representable || unrepresentable)
            engine.addsessionlog(QStringLiteral("XFR file: characters outside Windows-1252 written as ?"));

        // Choose the name: a {TIME} name that exists waits a second for the next one. A template name
        // without a time never replaces another order's file: a different file gets the time added.
        // A template name is taken in one step that fails when the name exists, so a file another
        // process wrote under it between the look and the write is never replaced either.
        stage = QStringLiteral("X12");
        // Reads the clock at each call, so a later attempt gets a later name; at 14:05:09 the
        // placeholder becomes 140509.
        const auto timed = [&](const QString &n) {
            QString t = n;
            t.replace(QLatin1String("{TIME}"), platform::clock().now().toString(QStringLiteral("HHmmss")),
                      Qt::CaseInsensitive);
            return folder + t + extension;
        };
        QString filename = timed(name);
        bool written = false;
        int code = 0;
        // Without a template the given name is used as it is, with no look at what is already
        // there.
        if (nametemplate.isEmpty()) {
            written = writebytestofile(out, filename);
            code = lastfileerror;
        } else {
            QString base = name;
            // With a wait of a second for each {TIME} name that is taken, these attempts last
            // about a day. After that the loop ends with written still false and the order is
            // reported as failed.
            for (int tries = 0; tries < 86400; ++tries) {
                filename = timed(base);
                bool found = false;
                const QByteArray existing = readexistingfilebytes(filename, nullptr, &found);
                if (found) {
                    if (base.contains(QLatin1String("{TIME}"), Qt::CaseInsensitive)) {
                        platform::clock().sleep(1000);
                    } else if (existing == out) {
                        written = true; // the same order again: its file is already there
                        break;
                    } else {
                        // When the name is held by a different file the next round tries it with
                        // the time added, such as order_140509, and from then on the waiting
                        // branch above applies.
                        base = name + QStringLiteral("_{TIME}");
                    }
                    continue;
                }
                // The bytes go to a temporary file first and the rename gives it its name, so
                // nobody finds a half-written file under the final name.
                const QString temp = temporaryfilename(filename);
                if (!writebytestofile(out, temp)) {
                    code = lastfileerror;
                    break;
                }
                code = renamenoreplace(temp, filename);
                if (code == 0) {
                    written = true;
                    break;
                }
                // The temporary file has to go whether the loop ends or tries again, or each lost
                // race would leave one behind.
                erasediskfile(temp);
                // Only a name taken in the meantime is worth another round, where the new file is
                // looked at like any other; the code is cleared so that it does not count as the
                // final error.
                if (code != platform::ErrorAlreadyExists)
                    break;
                code = 0;
            }
        }
        edifilename = filename;
        stage = QStringLiteral("X2 ") + filename;

        // The .savedxfr copy is an extra beside the order file: whether it succeeds does not
        // change the result.
        if (!written)
            stage = QStringLiteral("xfr open failed ") + QString::number(code);
        else
            copyfilereplacing(filename,
                              folder + QFileInfo(filename).completeBaseName() + QStringLiteral(".savedxfr"));
        // Looks on the disk once more, so that success is reported only for a file that is really
        // there.
        if (!written || !QFileInfo::exists(filename)) {
            errormessage = QStringLiteral("xfr file not created ") + edifilename + QLatin1Char(' ') + stage;
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        errormessage = QStringLiteral("xfr error ") + QString::fromUtf8(e.what()) + QLatin1Char(' ') + stage;
        return false;
    }
}
