/*
 * Splits a delimited line describing one lens range into text fields, writes it back, and answers
 * questions about its additions, powers and bases. Bounds stay as text and are turned into
 * hundredths only while they are compared or changed. The range items are held twice, joined by
 * bars in inrangestr, which is what gets written, and split in rangelist, which the power search
 * reads; rangesdecode, fixrangedata and setbase set both together. In a semi-finished range these
 * items are base curves; otherwise each is a power block handled by rangeitemdefn.
 */
#include "rangesdetail.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "orderengine/codeconstants.h"

#include <algorithm>
#include <cmath>

using namespace cataloguecodec;

// This is a variable read at each call, so a line has to be decoded with the same delimiter it was
// encoded with.
QChar rangesdelimiter = QLatin1Char(',');

namespace
{
const QChar bar = QLatin1Char('|');

QString trimmed(const QString &text)
{
    return trimblanksandcontrols(text);
}
} // namespace

// Reads start sphere, start cylinder, end sphere, end cylinder and form; short text is padded to
// five fields so that each index exists. Ends written the wrong way round are swapped, so later
// code can rely on their order.
void rangeitemdefn::rangeitemdecode(const QString &text)
{
    QStringList f = splitline(text, QLatin1Char(':'));
    padfields(f, 5);
    instartsph = strtohundredths(f.at(0));
    instartcyl = strtohundredths(f.at(1));
    inendsph = strtohundredths(f.at(2));
    inendcyl = strtohundredths(f.at(3));
    inform = f.at(4);
    if (inendsph < instartsph)
        std::swap(instartsph, inendsph);
    // Cylinders are ordered by size with their signs kept, so -4.00 to -1.00 becomes -1.00 to
    // -4.00. The 64-bit step is needed because the absolute value of the lowest int doesn't fit in
    // an int.
    if (std::abs(qint64(inendcyl)) < std::abs(qint64(instartcyl)))
        std::swap(instartcyl, inendcyl);
}

QString rangeitemdefn::rangeitemencode() const
{
    QString out;
    // The order of this list must match the field order in rangeitemdecode.
    for (int v : {instartsph, instartcyl, inendsph, inendcyl})
        out += striptrailingzeros(hundredthstostr(v)) + QLatin1Char(':');
    return out + inform;
}

bool rangeitemdefn::different(const QString &text) const
{
    // The text is decoded before comparing, so swapped ends or another way of writing the same
    // number make no difference. The form must match exactly, including case.
    rangeitemdefn other;
    other.rangeitemdecode(text);
    return !(other.instartsph == instartsph && other.instartcyl == instartcyl && other.inendsph == inendsph &&
             other.inendcyl == inendcyl && other.inform == inform);
}

bool sametextornull(const QString &first, const QString &second)
{
    // The test is one-sided: an empty first text matches anything, but an empty second text
    // matches only an empty first.
    return first.isEmpty() || first.compare(second, Qt::CaseInsensitive) == 0;
}

void rangesdetaildefn::clear()
{
    for (QString *s :
         {&incode, &india, &inlowadd1, &inuppadd1, &inlowadd2, &inuppadd2, &infitth, &infittv, &ininset,
          &inprism, &inrangetype, &inrangestr, &inprismfordecentrationstr, &insupplier, &inpowerstep, &inMOQ})
        s->clear();
    inprismfordecentration = false;
    inbotheyes = false;
    indesigndecentre = false;
}

void rangesdetaildefn::clearranges()
{
    rangelist.clear();
    inrangestr.clear();
}

void rangesdetaildefn::rangesdecode(const QString &line)
{
    QStringList f = splitline(line, rangesdelimiter);
    // Padding to 16 makes every index below valid, so shorter lines can still be read.
    padfields(f, 16);
    incode = trimmed(f.at(0));
    india = trimmed(f.at(1));
    inrangetype = trimmed(f.at(2));
    inlowadd1 = trimmed(f.at(3));
    inuppadd1 = trimmed(f.at(4));
    inlowadd2 = trimmed(f.at(5));
    inuppadd2 = trimmed(f.at(6));

    // Old form: a zero first lower add with the lower bound carried in the second upper add.
    if ((inlowadd1 == QLatin1String("0.00") || inlowadd1 == QLatin1String("0")) && inlowadd2.isEmpty() &&
        !inuppadd1.isEmpty() && !inuppadd2.isEmpty()) {
        // Fields 0.00, 2.00, empty and 1.00 thus become a first range of 1.00 to 2.00 with no
        // second range.
        inlowadd1 = inuppadd2;
        inuppadd2.clear();
    }
    // The pairs hold pointers, so a swap writes into the members themselves. This must come after
    // the old form is resolved, which moves a bound from one pair to the other. Bounds already in
    // order keep their text as written.
    for (auto [low, upp] : {std::pair{&inlowadd1, &inuppadd1}, std::pair{&inlowadd2, &inuppadd2}}) {
        if (low->isEmpty() && upp->isEmpty())
            continue;
        const int l = strtohundredths(*low), u = strtohundredths(*upp);
        if (u < l) {
            *low = hundredthstostr(u);
            *upp = hundredthstostr(l);
        }
    }

    // A lone second upper add beside a first range from 0.00 reads as the old form the next time the line
    // is read; without its lower bound it is no range, so it goes now.
    if ((inlowadd1 == QLatin1String("0.00") || inlowadd1 == QLatin1String("0")) && inlowadd2.isEmpty() &&
        !inuppadd1.isEmpty())
        inuppadd2.clear();

    infitth = trimmed(f.at(7));
    infittv = trimmed(f.at(8));
    ininset = trimmed(f.at(9));
    inprism = trimmed(f.at(10));
    inrangestr = trimmed(f.at(11));
    rangelist = splitline(inrangestr, bar);
    inprismfordecentrationstr = f.at(12);
    // One field carries three flags: "1" sets both inprismfordecentration and inbotheyes, "2" sets
    // indesigndecentre, and any other text sets none.
    inprismfordecentration = f.at(12) == QLatin1String("1");
    inbotheyes = inprismfordecentration;
    indesigndecentre = f.at(12) == QLatin1String("2");
    insupplier = f.at(13);
    inpowerstep = f.at(14);
    inMOQ = f.at(15);
}

QString rangesdetaildefn::rangesencode() const
{
    QString line;
    const QChar d = rangesdelimiter;
    for (const QString *v : {&incode, &india, &inrangetype, &inlowadd1, &inuppadd1, &inlowadd2, &inuppadd2,
                             &infitth, &infittv, &ininset, &inprism, &inrangestr})
        addfield(line, trimmed(*v), d);
    QString flags;
    // The flag field is rebuilt from the booleans, so changing inprismfordecentrationstr alone has
    // no effect on the line. The range type decides which boolean counts, and for other than
    // semi-finished ranges indesigndecentre wins over inprismfordecentration.
    if (semifinishedrange())
        flags = flagtext(inbotheyes);
    else
        flags = indesigndecentre ? QStringLiteral("2") : flagtext(inprismfordecentration);
    addfield(line, flags, d);
    addfield(line, trimmed(insupplier), d);
    addfield(line, inpowerstep, d);
    addfield(line, inMOQ, d);
    return line;
}

// Reads only code, diameter, type and supplier, for callers that need no more. All other members,
// rangelist included, keep what they held before, so additions and powers must not be taken from
// the object after this.
void rangesdetaildefn::simplerangesdecode(const QString &line)
{
    const QStringList f = splitline(line, rangesdelimiter);
    incode = trimmed(field(f, 0));
    india = trimmed(field(f, 1));
    inrangetype = trimmed(field(f, 2));
    insupplier = trimmed(field(f, 13));
}

QString rangesdetaildefn::maketitlestring(QChar delimiter)
{
    QString line;
    // The titles stand in the field order of rangesencode, and the two have to change together.
    for (const char *t : {"Code", "Dia", "Type", "LowAdd1", "UppAdd1", "LowAdd2", "UppAdd2", "HDec", "VDec",
                          "Inset", "Prism", "Ranges", "PfD", "Supplier", "Power Step", "MOQ"})
        addfield(line, QString::fromLatin1(t), delimiter);
    return line;
}

bool rangesdetaildefn::Addinrange(int add) const
{
    // Both bounds belong to the range, and an empty lower bound means there is none. With 0.75 to
    // 2.00 and 2.50 to 3.00, addition 225 falls in the gap and fails while 250 passes.
    auto within = [add](const QString &low, const QString &upp) {
        return !low.isEmpty() && add >= strtohundredths(low) && add <= strtohundredths(upp);
    };
    return within(inlowadd1, inuppadd1) || within(inlowadd2, inuppadd2);
}

QString rangesdetaildefn::cataloguediameter(int lensform) const
{
    if (lensform != lfvarifocal)
        return india;
    // Dividing hundredths by 50 adds twice the value of infitth: diameter 65 with 2.5 gives 65 +
    // 250 / 50 = 70, shown as "65/70".
    const qint64 wide = qint64(strtointsafe(india)) + qint64(std::nearbyint(strtohundredths(infitth) / 50.0));
    return india + QLatin1Char('/') + QString::number(wide);
}

QString rangesdetaildefn::cleanpowerstep() const
{
    const int step = strtointsafe(inpowerstep);
    if (step == 0)
        return QString();
    // inpowerstep counts steps in one dioptre, so 4 means 0.25. A count of 8 is exactly 0.125,
    // which two decimals can't hold, so its text is fixed as 0.12.
    if (step == 8)
        return QStringLiteral("0.12");
    return floattostr2dp(1.0 / step);
}

void rangesdetaildefn::makepowerstep(const QString &step)
{
    const double s = strtofloatsafe(step);
    if (step.isEmpty() || !isnumberstr(step) || s == 0) {
        inpowerstep.clear();
        return;
    }
    const double per = 1.0 / s;
    // Rounding makes this the reverse of cleanpowerstep: 0.12 gives 8.33 and is stored as 8. The
    // limit is tested before the cast because converting a double too large for an int is
    // undefined.
    inpowerstep = std::fabs(per) < 1e9 ? inttostrsafe(static_cast<int>(std::nearbyint(per))) : QString();
}

void rangesdetaildefn::fixrangedata()
{
    // A semi-finished range holds base curves, which are no range items.
    if (semifinishedrange())
        return;
    QStringList items = splitline(inrangestr, bar);
    for (QString &item : items) {
        // Decoding and encoding each item puts its ends in order and its numbers in one style.
        rangeitemdefn r;
        r.rangeitemdecode(item);
        item = r.rangeitemencode();
    }
    inrangestr = items.join(bar);
    rangelist = items;
}

// Finds the lowest and highest sphere and the largest cylinder over the items of rangelist. If
// there are no items it returns false and leaves the results untouched, so callers must give them
// a value first.
bool rangesdetaildefn::extractpowerranges(int &minpower, int &maxpower, int &maxcyl, int & /*minpowerm*/,
                                          int & /*maxpowerm*/) const
{
    bool any = false;
    int lo = 0, hi = 0, cyl = 0;
    for (const QString &item : rangelist) {
        if (trimmed(item).isEmpty())
            continue;
        rangeitemdefn r;
        r.rangeitemdecode(item);
        // The any flag lets the first item set the value; starting from 0 alone would report a
        // lowest power of 0 for ranges that are all positive.
        if (!any || r.instartsph < lo)
            lo = r.instartsph;
        if (!any || r.inendsph > hi)
            hi = r.inendsph;
        // Cylinders are compared by size, whichever sign a range is written in.
        if (!any || std::abs(qint64(r.inendcyl)) > std::abs(qint64(cyl)))
            cyl = r.inendcyl;
        any = true;
    }
    if (any) {
        minpower = lo;
        maxpower = hi;
        maxcyl = cyl;
    }
    return any;
}

// The result says whether the first addition range has both bounds, not whether powers were found.
// Everything is zeroed at the start, since the power search may write nothing.
bool rangesdetaildefn::extractrangedata2(int &minadd, int &maxadd, int &minpower, int &maxpower, int &maxcyl,
                                         int &minpowerm, int &maxpowerm) const
{
    minadd = maxadd = minpower = maxpower = maxcyl = minpowerm = maxpowerm = 0;
    const bool first = !inlowadd1.isEmpty() && !inuppadd1.isEmpty();
    if (first) {
        int mn = strtohundredths(inlowadd1), mx = strtohundredths(inuppadd1);
        if (!inlowadd2.isEmpty() && !inuppadd2.isEmpty()) {
            const int l2 = strtohundredths(inlowadd2), u2 = strtohundredths(inuppadd2);
            // The second range only widens the first, and a zero bound in it is ignored: 1.00 to
            // 2.00 with 2.50 to 3.00 gives 100 and 300, and the gap is lost.
            if (l2 != 0 && l2 < mn)
                mn = l2;
            if (u2 != 0 && u2 > mx)
                mx = u2;
        }
        if (mn > mx)
            std::swap(mn, mx);
        minadd = mn;
        maxadd = mx;
    }
    extractpowerranges(minpower, maxpower, maxcyl, minpowerm, maxpowerm);
    return first;
}

void rangesdetaildefn::extractrangedata(int &minadd, int &maxadd, int &minpower, int &maxpower,
                                        int &maxcyl) const
{
    int m1 = 0, m2 = 0;
    extractrangedata2(minadd, maxadd, minpower, maxpower, maxcyl, m1, m2);
}

bool rangesdetaildefn::extractrangedataadds(int &minadd1, int &maxadd1, int &minadd2, int &maxadd2,
                                            int &minpower, int &maxpower, int &maxcyl, int &minpowerm,
                                            int &maxpowerm) const
{
    minadd1 = strtohundredths(inlowadd1);
    maxadd1 = strtohundredths(inuppadd1);
    minadd2 = strtohundredths(inlowadd2);
    maxadd2 = strtohundredths(inuppadd2);
    // Here the result does say whether powers were found, unlike extractrangedata2. The power
    // results aren't zeroed first, so the caller has to set them.
    return extractpowerranges(minpower, maxpower, maxcyl, minpowerm, maxpowerm);
}

// Additions are appended to addlist, which keeps its earlier entries, while baselist is replaced.
void rangesdetaildefn::findbaseadd(QStringList &baselist, QStringList &addlist) const
{
    // No add range spans more than 20.00: a bound beyond that is a damaged line, not thousands of adds.
    constexpr qint64 widest = 2000;
    if (!inlowadd1.isEmpty()) {
        const qint64 lo = strtohundredths(inlowadd1);
        // The sum is taken in 64 bits so that a huge lower bound can't overflow. An upper bound
        // below the lower one adds nothing.
        const qint64 hi = std::min<qint64>(strtohundredths(inuppadd1), lo + widest);
        for (qint64 a = lo; a <= hi; a += 25)
            addlist.append(hundredthstostr(int(a)));
    }
    if (!inlowadd2.isEmpty()) {
        const qint64 lo = strtohundredths(inlowadd2);
        const qint64 hi = std::min<qint64>(strtohundredths(inuppadd2), lo + widest);
        // The second range goes in steps of 0.50, so 2.50 to 3.50 gives 2.50, 3.00 and 3.50. A
        // range just 0.25 wide would lose its upper end that way, so both ends are listed.
        if (hi - lo == 25) {
            addlist.append(hundredthstostr(int(lo)));
            addlist.append(hundredthstostr(int(hi)));
        } else {
            for (qint64 a = lo; a <= hi; a += 50)
                addlist.append(hundredthstostr(int(a)));
        }
    }
    baselist = splitline(inrangestr, bar);
}

// Widens the ranges to take in one addition, with a zero lower bound meaning not yet set. From
// 1.00 to 2.00, 75 lowers the start to 0.75 and 225, one step on, raises the end to 2.25. An
// addition of 250 leaves a gap, so it opens a second range of 2.50 to 2.50.
void rangesdetaildefn::setadd(int add)
{
    int l1 = strtohundredths(inlowadd1), u1 = strtohundredths(inuppadd1);
    int l2 = strtohundredths(inlowadd2), u2 = strtohundredths(inuppadd2);
    if (add < l1 || l1 == 0) {
        l1 = add;
        if (u1 < add)
            u1 = add;
    } else if (add > u1) {
        if (qint64(add) == qint64(u1) + 25) {
            u1 = add;
        } else {
            if (add < l2 || l2 == 0)
                l2 = add;
            if (u2 < add)
                u2 = add;
        }
    }
    inlowadd1 = hundredthstostr(l1);
    inuppadd1 = hundredthstostr(u1);
    // A second range with both bounds zero doesn't exist and is written as empty text, because the
    // other methods test for emptiness.
    if (l2 != 0 || u2 != 0) {
        inlowadd2 = hundredthstostr(l2);
        inuppadd2 = hundredthstostr(u2);
    } else {
        inlowadd2.clear();
        inuppadd2.clear();
    }
}

void rangesdetaildefn::setbase(const QString &base)
{
    QList<int> bases;
    QStringList items = splitline(inrangestr, bar);
    items.append(base);
    for (const QString &item : items) {
        if (!trimmed(item).isEmpty())
            bases.append(strtohundredths(item));
    }
    // Sorting is by number, so 10.00 follows 4.00, and it must come before unique, which removes
    // only neighbouring duplicates. Adding 4.00 to "6.00|4.00" gives "4.00|6.00".
    std::sort(bases.begin(), bases.end());
    bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
    QStringList out;
    for (int b : bases)
        out.append(hundredthstostr(b));
    inrangestr = out.join(bar);
    rangelist = out;
}
