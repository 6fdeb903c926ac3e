/*
 * Reads one delimited catalogue line into the fields of a lens item, writes the item back as such
 * a line, and answers questions about material, stock and product use from those fields.
 * lensdecode and lensencode go through the same 22 columns by position, so a change of column in
 * one needs the same change in the other. The band tables give Abbe number and density to the two
 * free functions and, when setdefaults is on, to fields the line leaves empty. The membership
 * functions work on plain text: they split the field into entries, change those marked "#" or "!",
 * and join it again; the lens methods hand them inapplication.
 */
#include "lensdetail.h"

#include "cataloguecodec.h"
#include "qvlshared.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "orderengine/codeconstants.h"

#include <algorithm>
#include <cmath>

using namespace cataloguecodec;

// A changeable global that lensdecode, simplelensdecode and lensencode read at each call, so a
// line must be read under the same delimiter it was written with. Copyfrom relies on this too,
// since it passes through a line.
QChar lensdelimiter = QLatin1Char(',');

namespace
{

// Both bounds belong to the band and are in thousandths. The texts are literals, so a view of them
// stays valid for the whole run and needs no copy.
struct band {
    int from, to;
    const char16_t *abbe;
    const char16_t *density;
};

// Whether the text holds the word, letter case ignored as QString::contains ignores it.
bool containsword(const QString &text, QLatin1StringView word)
{
    // The quick comparison below folds only A to Z. One character beyond ASCII hands the whole
    // text to Qt, whose case folding covers the rest.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return text.contains(word, Qt::CaseInsensitive);
    }
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const qsizetype n = word.size();
    // A text shorter than the word never enters the loop and so does not match.
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && lower(text.at(i + k).unicode()) == lower(char16_t(word.at(k).toLatin1())))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// An empty colour counts as clear. The words may stand anywhere in the text, so "Off-White" is
// clear as well.
bool clearcolour(const QString &colour)
{
    return colour.isEmpty() || containsword(colour, QLatin1String("Clear")) ||
           containsword(colour, QLatin1String("White"));
}

bool organic(const QString &organicmineral)
{
    // The first letter in capitals is O or P: only o and p themselves become those.
    if (organicmineral.isEmpty())
        return false;
    const QChar first = organicmineral.at(0);
    return first == QLatin1Char('O') || first == QLatin1Char('o') || first == QLatin1Char('P') ||
           first == QLatin1Char('p');
}

// which: 0 Abbe number, 1 density.
QStringView bandvalue(const QString &organicmineral, const QString &indextext, const QString &colour,
                      int which)
{
    // The bands follow on without gaps from 1400 to 1750, so at most one matches. The texts in the
    // 1536 row are not used, because bandvalue answers for that band before it reaches them.
    static const band organicbands[] = {
        {1400, 1502, u"58", u"1.32"}, {1503, 1535, u"45", u"1.11"}, {1536, 1555, u"", u""},
        {1556, 1575, u"37", u"1.34"}, {1576, 1584, u"43", u"1.21"}, {1585, 1592, u"31", u"1.20"},
        {1593, 1650, u"42", u"1.30"}, {1651, 1690, u"32", u"1.35"}, {1691, 1710, u"36", u"1.41"},
        {1711, 1750, u"33", u"1.46"},
    };
    // These run without gaps from 1400 to 1950, and colour plays no part in them.
    static const band mineralbands[] = {
        {1400, 1580, u"58", u"2.61"}, {1581, 1660, u"41", u"2.63"}, {1661, 1755, u"39", u"2.99"},
        {1756, 1850, u"35", u"3.65"}, {1851, 1950, u"31", u"3.74"},
    };
    // The index must already be in thousandths: organic "1600" falls in 1593 to 1650 and gives 42
    // or 1.30, while a number below 1400 matches nothing.
    const int index = strtointsafe(indextext);
    if (organic(organicmineral)) {
        for (const band &b : organicbands) {
            if (index < b.from || index > b.to)
                continue;
            // Colour decides both values here: index 1550 gives 40 and 1.2 when clear, 47 and 1.21
            // when coloured.
            if (b.from == 1536) {
                const bool clear = clearcolour(colour);
                if (which == 0)
                    return clear ? u"40" : u"47";
                return clear ? u"1.2" : u"1.21";
            }
            // A narrower range inside the band changes the Abbe number alone. Index 1523 in grey
            // gives 52, but 1530 in grey gives the band's 45; the density is 1.11 for both.
            if (b.from == 1503 && which == 0 && index >= 1518 && index <= 1525 && !clearcolour(colour))
                return u"52";
            return which == 0 ? b.abbe : b.density;
        }
        return {};
    }
    for (const band &b : mineralbands) {
        if (index >= b.from && index <= b.to)
            return which == 0 ? b.abbe : b.density;
    }
    return {};
}

// Drops the first character without looking at it, so callers must pass an entry that begins with
// a marker. Blank ids between delimiters are left out.
QStringList idsof(const QString &entry)
{
    QStringList ids;
    for (const QString &id : splitline(entry.mid(1), iddelimiter)) {
        const QString t = trimunquote(id);
        if (!t.isEmpty())
            ids << t;
    }
    return ids;
}

// Takes every "RE:" out of the family, letter case ignored (as QString::remove does it).
void removeremoteedge(QString &family)
{
    for (const QChar c : std::as_const(family)) {
        if (c.unicode() >= 0x80) {
            family.remove(QLatin1String("RE:"), Qt::CaseInsensitive);
            return;
        }
    }
    const qsizetype n = family.size();
    // data() gives this string its own storage first, so writing in place cannot alter other
    // strings that shared it.
    QChar *p = family.data();
    qsizetype to = 0;
    // Closes the gaps in one pass; the write position never overtakes the read position. "ARE:B"
    // becomes "AB". Text joined by a removal is not looked at again, so "RRE:E:" leaves "RE:".
    for (qsizetype from = 0; from < n;) {
        if (from + 3 <= n && (p[from] == QLatin1Char('R') || p[from] == QLatin1Char('r')) &&
            (p[from + 1] == QLatin1Char('E') || p[from + 1] == QLatin1Char('e')) &&
            p[from + 2] == QLatin1Char(':')) {
            from += 3;
            continue;
        }
        p[to++] = p[from++];
    }
    family.truncate(to);
}

// Index of the last entry that begins with the marker; -1 when none.
qsizetype lastmarked(const QStringList &list, QChar marker)
{
    // Searches from the end, so where a marker occurs twice the later entry is the one read or
    // changed.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).startsWith(marker))
            return i;
    }
    return -1;
}

// An empty id list takes out all entries with the marker. Otherwise the last such entry is
// replaced where it stands, which keeps the order of the others, or a new one goes to the end.
void setmarked(QStringList &list, QChar marker, const QStringList &ids)
{
    const QString joined = joinlist(ids, iddelimiter);
    const qsizetype at = lastmarked(list, marker);
    if (ids.isEmpty()) {
        list.removeIf([marker](const QString &e) { return e.startsWith(marker); });
        return;
    }
    if (at >= 0)
        list[at] = marker + joined;
    else
        list.append(marker + joined);
}

} // namespace

// The index is wanted in thousandths. "G" with "1600" is not organic, so it takes the mineral band
// 1581 to 1660 and gives 41, whatever the colour.
QString defaultabbe(const QString &organicmineral, const QString &index, const QString &colour)
{
    return bandvalue(organicmineral, index, colour, 0).toString();
}

// Follows the same bands as defaultabbe: "G" with "1600" gives 2.63.
QString defaultdensity(const QString &organicmineral, const QString &index, const QString &colour)
{
    return bandvalue(organicmineral, index, colour, 1).toString();
}

namespace cataloguemembership
{

// The first marked entry that names the id decides: "#5:!5" is true and "!5:#5" is false. Unmarked
// entries, such as product letters, are passed over, and an id named nowhere is not a member. Ids
// compare with letter case.
bool isset(const QString &field, const QString &id)
{
    const QString wanted = trimunquote(id);
    for (const QString &e : entries(field)) {
        const bool included = e.startsWith(QLatin1Char('#'));
        if (!included && !e.startsWith(QLatin1Char('!')))
            continue;
        if (idsof(e).contains(wanted))
            return included;
    }
    return false;
}

// Returns the ids as one text, just as they stand after the marker, neither split nor trimmed;
// getall does both.
QString get(const QString &field)
{
    const QStringList list = entries(field);
    const qsizetype at = lastmarked(list, QLatin1Char('#'));
    return at >= 0 ? list.at(at).mid(1) : QString();
}

void getall(const QString &field, QStringList &included, QStringList &excluded)
{
    // Both lists are emptied first, so a marker that is absent gives an empty list and not the
    // caller's old ids.
    included.clear();
    excluded.clear();
    const QStringList list = entries(field);
    const qsizetype in = lastmarked(list, QLatin1Char('#'));
    const qsizetype out = lastmarked(list, QLatin1Char('!'));
    if (in >= 0)
        included = idsof(list.at(in));
    if (out >= 0)
        excluded = idsof(list.at(out));
}

// Replaces both kinds at once and leaves unmarked entries alone. An empty list removes its kind
// from the field. When neither kind was there, "#" is appended before "!".
void setall(QString &field, const QStringList &included, const QStringList &excluded)
{
    QStringList list = entries(field);
    setmarked(list, QLatin1Char('#'), included);
    setmarked(list, QLatin1Char('!'), excluded);
    field = joinentries(list);
}

// Takes one or more ids in a single text. The check runs against the growing list, so an id
// repeated within the argument is added once. Entries marked "!" are not touched.
void add(QString &field, const QString &ids)
{
    QStringList list = entries(field);
    const qsizetype at = lastmarked(list, QLatin1Char('#'));
    QStringList current = at >= 0 ? idsof(list.at(at)) : QStringList();
    bool changed = false;
    for (const QString &raw : splitline(ids, iddelimiter)) {
        const QString id = trimunquote(raw);
        if (id.isEmpty() || current.contains(id))
            continue;
        current << id;
        changed = true;
    }
    // Without a new id the field is not rejoined and keeps its exact text.
    if (!changed)
        return;
    setmarked(list, QLatin1Char('#'), current);
    field = joinentries(list);
}

void remove(QString &field, const QString &id)
{
    QStringList list = entries(field);
    const qsizetype at = lastmarked(list, QLatin1Char('#'));
    if (at < 0)
        return;
    QStringList current = idsof(list.at(at));
    const QString wanted = trimunquote(id);
    if (current.removeAll(wanted) == 0)
        return;
    // Taking out the last id removes the whole entry, since a bare "#" would otherwise stay behind
    // in the field.
    if (current.isEmpty())
        list.removeAt(at);
    else
        list[at] = QLatin1Char('#') + joinlist(current, iddelimiter);
    field = joinentries(list);
}

// Removes inclusions and exclusions but keeps the product letters; the text is rejoined only if
// something was removed.
void clear(QString &field)
{
    QStringList list = entries(field);
    const qsizetype removed = list.removeIf(
        [](const QString &e) { return e.startsWith(QLatin1Char('#')) || e.startsWith(QLatin1Char('!')); });
    if (removed > 0)
        field = joinentries(list);
}

} // namespace cataloguemembership

void lens_detaildefn::clear()
{
    // Every field, so nothing of one line leaks into the next decoded into the same item.
    const bool keepdefaults = setdefaults;
    *this = lens_detaildefn();
    // setdefaults is a choice of the caller and not data of a line, so it outlives the reset.
    setdefaults = keepdefaults;
    // Unlike a newly constructed item, a cleared one has the remote edge on, so encoding it writes
    // "1" in the frame column. lensdecode sets the flag afresh from its line.
    inremoteedge = true;
}

// Assigns every field except setdefaults, so no clear is needed between lines. The order matters
// in places: index, material class and colour must be in before the Abbe and density defaults are
// looked up.
void lens_detaildefn::lensdecode(const QString &line)
{
    // Read straight from the line into the fields, reusing their storage: catalogues run to many
    // thousands of lines read into one item.
    fieldspans spans;
    splitspans(line, lensdelimiter, spans);
    QStringView source = line;
    QString resplit;
    QString scratch;
    if (spans.size() == 1) {
        // A line with no delimiter in it may be one written with semicolons.
        resplit = fieldview(line, spans, 0, scratch).toString();
        // From here source is a view of resplit, so resplit must stay unchanged and alive until
        // the last field is read.
        splitspans(resplit, QLatin1Char(';'), spans);
        source = resplit;
    }
    // Missing fields read as empty. A lone NUL is written as an empty field, so it reads as one: the
    // defaults an empty field takes (source, Abbe number, density) must not depend on whether the
    // line was written yet. A view holds until the next one is taken.
    auto view = [&](int i) {
        const QStringView v = fieldview(source, spans, i, scratch);
        return v.size() == 1 && v.at(0) == QChar(0) ? QStringView() : v;
    };
    auto set = [&](QString &target, int i) { assignview(target, view(i)); };

    set(incode, 0);
    // These four are trimmed on reading, while lensencode trims the code and the description on
    // writing.
    assignview(inmaterial, trimview(view(1)));
    assignview(incolour, trimview(view(2)));
    assignview(instyle, trimview(view(3)));
    assignview(indesign, trimview(view(4)));
    set(indescrip, 5);
    set(inarcoat, 6);
    set(inhardcoat, 7);
    set(intint, 8);
    set(inuv, 9);
    set(inrefindex, 10);
    // An index given as a decimal (1.6) is kept in thousandths. A field of digits alone is a decimal
    // below 2 only when it is 1, so the others need no decimal parse.
    const qsizetype length = inrefindex.size();
    // Leading zeros are skipped so that "001" still counts as the index 1.
    qsizetype leadingzeros = 0;
    while (leadingzeros < length && inrefindex.at(leadingzeros) == QLatin1Char('0'))
        ++leadingzeros;
    bool digitsonly = true;
    for (QChar c : inrefindex)
        digitsonly = digitsonly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // An empty text has no digits left after the zeros, so the first test fails and the last
    // character is not asked for.
    const bool one = length - leadingzeros == 1 && inrefindex.at(length - 1) == QLatin1Char('1');
    if (!digitsonly || one) {
        const double index = strtofloatsafe(inrefindex);
        // "1.6" becomes "1600" and "1" becomes "1000"; zero, negative values and anything from 2
        // up stay as written. Rounding is needed because the product of a decimal fraction may
        // fall just short of the whole number.
        if (index > 0 && index < 2)
            inrefindex = inttostrsafe(static_cast<int>(std::nearbyint(index * 1000.0)));
    }
    set(inlensform, 11);
    set(inorganicmineral, 12);
    if (trimview(view(13)) == QLatin1String("0"))
        incoatreqd.clear();
    else
        set(incoatreqd, 13);
    // The default source becomes part of the item, so a line read with an empty source is written
    // back with "General".
    const QStringView manuf = view(14);
    if (manuf.isEmpty())
        inmanuf = QStringLiteral("General");
    else
        assignview(inmanuf, manuf);
    // Only an item with a code gets a design filled in. Either the word "Single" in the style,
    // with that capital, or the single-vision form chooses "Regular".
    if (indesign.isEmpty() && !trimview(incode).isEmpty()) {
        static const QString singlevision = inttostrsafe(lfsinglevision);
        const bool single = QStringView(instyle).indexOf(u"Single") >= 0 || inlensform == singlevision;
        indesign = translatetext(single ? QStringLiteral("Regular") : QStringLiteral("Other"));
    }

    // "18M:-22:B30" gives height 18 with multi-corridor on, "-22" from the top and frame depth 30.
    // A part may be missing, so all three are emptied first. The items are views, so view must not
    // be called again inside the loop.
    inminfittht.clear();
    infitthtfromtop.clear();
    inminframeb.clear();
    for (const QStringView item : view(15).tokenize(QLatin1Char(':'))) {
        if (item.startsWith(QLatin1Char('-')))
            assignview(infitthtfromtop, item);
        else if (item.startsWith(QLatin1Char('B')))
            assignview(inminframeb, item.mid(1, 2));
        else
            assignview(inminfittht, item);
    }
    // The "M" is cut off only after the loop, when the height is final; lensencode adds it again
    // from the flag.
    inmulticorridor = inminfittht.endsWith(QLatin1Char('M'));
    if (inmulticorridor)
        inminfittht.chop(1);

    set(inabbe, 16);
    set(indensity, 17);
    // A value in the line wins over the band, and outside the bands the field stays empty. The
    // lookup relies on the index having been turned into thousandths above.
    if (setdefaults && inabbe.isEmpty())
        assignview(inabbe, bandvalue(inorganicmineral, inrefindex, incolour, 0));
    if (setdefaults && indensity.isEmpty())
        assignview(indensity, bandvalue(inorganicmineral, inrefindex, incolour, 1));

    // Both flags start off because the branches below only ever switch them on.
    inremoteedge = false;
    inremoteedgeonly = false;
    set(inframefamily, 18);
    if (isnumberstrnonempty(inframefamily)) {
        // A number other than 1 or 2 is no remote-edge setting and no family either.
        if (inframefamily == QLatin1String("1")) {
            inremoteedge = true;
        } else if (inframefamily == QLatin1String("2")) {
            inremoteedge = true;
            inremoteedgeonly = true;
        }
        inframefamily.clear();
    } else if (QStringView(inframefamily).indexOf(u"RE:") >= 0) {
        // "RE:X" sets the flag and leaves the family "X", and "RE:" alone leaves no family. The
        // test wants capitals, but once it passes, other letter cases of the mark are removed too.
        inremoteedge = true;
        removeremoteedge(inframefamily);
    }

    set(inapplication, 19);
    // In memory a non-empty field ends in the delimiter; lensencode takes it off again, so the
    // written line does not carry it.
    if (!inapplication.isEmpty() && !inapplication.endsWith(entrydelimiter))
        inapplication += entrydelimiter;
    set(indays, 20);
    set(incolourcode, 21);
}

// Not const: it turns a decimal index into thousandths and strips closing delimiters from
// inapplication in the item itself. Callers that must keep the item unchanged need to encode a
// copy, as Copyfrom does.
QString lens_detaildefn::lensencode()
{
    if (holdsdecimalmark(inrefindex))
        inrefindex = inttostrsafe(decimaltothousandths(inrefindex));
    while (inapplication.endsWith(entrydelimiter))
        inapplication.chop(1);

    // The fitting field: minimum height ("M" when multi-corridor), ":" height from the top, ":B" minimum
    // frame depth.
    QVarLengthArray<char16_t, 64> fitting;
    const auto append = [&fitting](QStringView text) { fitting.append(text.utf16(), text.size()); };
    append(inminfittht);
    if (inmulticorridor)
        fitting.append(u'M');
    // The text already carries its "-", by which lensdecode tells it from the minimum height.
    if (!infitthtfromtop.isEmpty()) {
        fitting.append(u':');
        append(infitthtfromtop);
    }
    // The "B" is not kept in the field, so it is put back here for lensdecode to recognise.
    if (!inminframeb.isEmpty()) {
        append(u":B");
        append(inminframeb);
    }

    linewriter line(lensdelimiter);
    // The calls must stay in the order of the column numbers in lensdecode, with one call per
    // column even when the field is empty, or all later columns shift.
    line.add(trimview(incode));
    line.add(inmaterial);
    line.add(incolour);
    line.add(instyle);
    line.add(indesign);
    line.add(trimview(indescrip));
    line.add(inarcoat);
    line.add(inhardcoat);
    line.add(intint);
    line.add(inuv);
    line.add(inrefindex);
    line.add(inlensform);
    line.add(inorganicmineral);
    line.add(incoatreqd);
    line.add(inmanuf);
    line.add(QStringView(fitting.data(), fitting.size()));
    line.add(inabbe);
    line.add(indensity);
    // Without remote edge the family stands alone; with it the family follows "RE:", or with no
    // family "1" or "2" is written. inremoteedgeonly therefore reaches the line only when the
    // family is empty.
    if (!inremoteedge) {
        line.add(inframefamily);
    } else if (!inframefamily.isEmpty()) {
        QVarLengthArray<char16_t, 64> edge;
        edge.append(u"RE:", 3);
        edge.append(QStringView(inframefamily).utf16(), inframefamily.size());
        line.add(QStringView(edge.data(), edge.size()));
    } else {
        line.add(inremoteedgeonly ? QStringView(u"2") : QStringView(u"1"));
    }
    line.add(inapplication);
    line.add(indays);
    line.add(incolourcode);
    return line.text();
}

// Reads eight columns only and leaves the other fields as they were, so an item used before keeps
// its old values there. The frame column is taken as plain text, without working out the
// remote-edge flags.
void lens_detaildefn::simplelensdecode(const QString &line)
{
    QStringList f;
    delimitedtolist(lensdelimiter, line, f);
    if (f.size() == 1)
        f = splitline(f.at(0), QLatin1Char(';'));
    auto at = [&f](int i) { return trimunquote(field(f, i)); };
    incode = at(0);
    inmaterial = at(1);
    incolour = at(2);
    instyle = at(3);
    indesign = at(4);
    indescrip = at(5);
    inmanuf = at(14);
    if (isemptyfield(inmanuf))
        inmanuf = QStringLiteral("General");
    inframefamily = at(18);
}

QString lens_detaildefn::maketitlestring(QChar delimiter)
{
    // The last two columns, days and colour code, have no title, so the title line is two shorter
    // than a lens line.
    static const char *titles[] = {"Code",        "Material", "Colour",  "Style",      "Design",
                                   "Description", "AR",       "Hard",    "Tint",       "UV",
                                   "Index",       "Form",     "O/M",     "Coat Reqd.", "Source",
                                   "Min.Ht.",     "Abbe",     "Density", "Frame",      "Apps"};
    QString line;
    for (const char *t : titles)
        addfield(line, QString::fromLatin1(t), delimiter);
    return line;
}

void lens_detaildefn::Copyfrom(const lens_detaildefn &other)
{
    // lensencode changes the item it works on, so a copy protects the const argument. Going
    // through a line gives this item normalised fields, and its own setdefaults decides whether
    // empty values are filled.
    lens_detaildefn source = other;
    lensdecode(source.lensencode());
}

QString lens_detaildefn::basematerial() const
{
    return inorganicmineral + inrefindex;
}

QString lens_detaildefn::indexto2dp() const
{
    int i = strtointsafe(inrefindex);
    // A number under ten cannot be an index in thousandths, so the text is read again as a
    // decimal.
    if (i < 10)
        i = decimaltothousandths(inrefindex);
    // Thousandths become hundredths: 1523 gives 152. An exact half goes to the even neighbour in
    // the default rounding mode, so 1525 gives 152 and 1535 gives 154.
    return hundredthstostr(static_cast<int>(std::nearbyint(i / 10.0)));
}

// Rounding lets near indices share one key: 1598 and 1602 both come to 160 hundredths, where
// basematerial keeps them apart.
QString lens_detaildefn::basematerialrounded() const
{
    return inorganicmineral + indexto2dp();
}

int lens_detaildefn::refindexasint() const
{
    const int i = strtointsafe(inrefindex);
    // Zero means that no whole number was read, so the text is tried as a decimal.
    return i != 0 ? i : decimaltothousandths(inrefindex);
}

// Only a capital G or M at the start counts; any other text, an empty one included, makes
// plasticlens true.
bool lens_detaildefn::glasslens() const
{
    return inorganicmineral.startsWith(QLatin1Char('G')) || inorganicmineral.startsWith(QLatin1Char('M'));
}

bool lens_detaildefn::plasticlens() const
{
    return !glasslens();
}

bool lens_detaildefn::polylens() const
{
    // Accepts 1585 to 1595, both ends included.
    return plasticlens() && std::abs(refindexasint() - 1590) <= 5;
}

bool lens_detaildefn::trivexlens() const
{
    // Accepts 1525 to 1535, both ends included.
    return plasticlens() && std::abs(refindexasint() - 1530) <= 5;
}

bool lens_detaildefn::transitionlens() const
{
    return indescrip.contains(QLatin1String("Trans"), Qt::CaseInsensitive);
}

bool lens_detaildefn::polarisedlens() const
{
    // The spaces around "Pol" keep it from matching inside longer words such as "Polycarbonate".
    for (const char *word : {"Polar", " Pol ", "Drivew", "Xperio"}) {
        if (indescrip.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool lens_detaildefn::flexiblematerial() const
{
    return transitionlens() || polylens() || trivexlens();
}

bool lens_detaildefn::IsStock() const
{
    if (indescrip.contains(QLatin1String("(ST)"), Qt::CaseInsensitive))
        return true;
    // Positions count from 1. At the start, "Stock 1.5" passes because position 6 is a space,
    // while "Stocked" does not. Further on the space must come before the word, so "1.5 stock"
    // passes and "Restock" fails.
    const int p = posignorecase(QStringLiteral("STOCK"), indescrip);
    if (p == 1)
        return charat(indescrip, 6) == QLatin1Char(' ');
    if (p > 1)
        return charat(indescrip, p - 1) == QLatin1Char(' ');
    return false;
}

// Appends one digit to the base number: "12" with a varifocal form gives 12 * 10 + 4 = 124. The
// form is tested before stock, so a stock bifocal gets 3 and a stock single-vision lens 1. A lens
// that fits no case gets 0.
QString lens_detaildefn::findextdiscount(const QString &basediscountid, const lens_detaildefn &lens)
{
    int k = 0;
    const QString form = lens.inlensform;
    if (form == inttostrsafe(lfvarifocal) || form == inttostrsafe(lfdegressive))
        k = 4;
    else if (form == inttostrsafe(lfbifocal) || form == inttostrsafe(lfexec))
        k = 3;
    else if (form == inttostrsafe(lfsinglevision) && !lens.IsStock())
        k = 2;
    else if (lens.IsStock())
        k = 1;
    return inttostrsafe(strtointsafe(basediscountid) * 10 + k);
}

// No entries at all means use everywhere. Catalogue entries count as entries, so a field holding
// only "#" ids does not pass without the letter.
bool lens_detaildefn::UseinQuarendel() const
{
    return entries(inapplication).isEmpty() || hasentry(inapplication, QStringLiteral("Q"));
}

bool lens_detaildefn::UseinTellavar() const
{
    return entries(inapplication).isEmpty() || hasentry(inapplication, QStringLiteral("T"));
}

bool lens_detaildefn::UseinBramwyn() const
{
    return entries(inapplication).isEmpty() || hasentry(inapplication, QStringLiteral("B"));
}

// Asks for the same letter as UseinBramwyn, but here an empty field means no.
bool lens_detaildefn::UseinInventory() const
{
    return hasentry(inapplication, QStringLiteral("B"));
}

bool lens_detaildefn::Discontinued() const
{
    return hasentry(inapplication, QStringLiteral("D"));
}

void lens_detaildefn::addcatalogue(const QString &ids)
{
    cataloguemembership::add(inapplication, ids);
}

void lens_detaildefn::removecatalogue(const QString &id)
{
    cataloguemembership::remove(inapplication, id);
}

void lens_detaildefn::clearcatalogue()
{
    cataloguemembership::clear(inapplication);
}

QString lens_detaildefn::getcatalogue() const
{
    return cataloguemembership::get(inapplication);
}

void lens_detaildefn::getcatalogues(QStringList &included, QStringList &excluded) const
{
    cataloguemembership::getall(inapplication, included, excluded);
}

// Product letters in the field survive; two empty lists leave the lens without any catalogue
// entry.
void lens_detaildefn::setcatalogues(const QStringList &included, const QStringList &excluded)
{
    cataloguemembership::setall(inapplication, included, excluded);
}

bool lens_detaildefn::catalogueset(const QString &id) const
{
    return cataloguemembership::isset(inapplication, id);
}
