/*
 * Reads a price line into sixteen positional fields, writes it back in the same order, and edits
 * the price grid held as text in two of them. A value's position on the axes in inpricegrid picks
 * the row and column in inprices, so the two texts have to stay in step. Powers, cylinders, adds
 * and prism are kept as hundredths, while prices stay text until a calculation needs numbers. For
 * a new band updategrid has to run before updateprice, which gives up when an axis lacks the
 * value.
 */
#include "pricedetail.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace cataloguecodec;

// Used for reading and writing alike, so changing it between the two makes earlier lines split
// wrongly.
QChar pricedelimiter = QLatin1Char(',');

namespace
{
const QChar bar = QLatin1Char('|');
const QChar colon = QLatin1Char(':');

QString trimmed(const QString &text)
{
    return trimblanksandcontrols(text);
}

// Inverse of joinrows: "10.00:12.00|11.00:13.00" gives two rows of two cells, the row following
// the sphere axis and the cell the cylinder axis.
QList<QStringList> rowsof(const QString &prices)
{
    QList<QStringList> rows;
    for (const QString &row : splitline(prices, bar))
        rows.append(splitline(row, colon));
    return rows;
}

QString joinrows(const QList<QStringList> &rows)
{
    QStringList out;
    for (const QStringList &row : rows)
        out.append(row.join(colon));
    return out.join(bar);
}

// Grid axis values are magnitudes; below 1.00 a value is taken as whole dioptres.
int gridvalue(int v)
{
    return std::abs(qint64(v)) < 100 ? v * 100 : v;
}

// Sizes of powers that came from outside, kept inside the integer range.
int magnitude(int v)
{
    // Taken in 64 bits because the smallest int has no positive counterpart; it comes out as
    // 2147483647, which can be negated again without overflow.
    return int(std::min<qint64>(std::abs(qint64(v)), std::numeric_limits<int>::max()));
}
} // namespace

void pricedetaildefn::clear()
{
    *this = pricedetaildefn();
}

void pricedetaildefn::pricedecode(const QString &line)
{
    QStringList f = splitline(line, pricedelimiter);
    // A single field means the delimiter did not occur, so the line is tried again with
    // semicolons.
    if (f.size() == 1)
        f = splitline(f.at(0), QLatin1Char(';'));
    // Guarantees positions 0 to 15, so a short line leaves its last fields empty instead of being
    // indexed past its end.
    padfields(f, 16);
    incustomerid = trimmed(f.at(0));
    inproductid = trimmed(f.at(1));
    inproductsize = trimmed(f.at(2));
    indateid = trimmed(f.at(3));
    indaterange = trimmed(f.at(4));
    inpricegrid = trimmed(f.at(5));
    inprices = trimmed(f.at(6));
    indiscounts = trimmed(f.at(7));
    inminpower = strtohundredths(f.at(8));
    inmaxpower = strtohundredths(f.at(9));
    inmaxcyl = strtohundredths(f.at(10));
    inminadd = strtohundredths(f.at(11));
    inmaxadd = strtohundredths(f.at(12));
    // An add written without its decimals ("300") means 3.00; no add reaches 100.00.
    while (inmaxadd >= 10000)
        inmaxadd /= 100;
    inprism = strtohundredths(f.at(13));
    inextrasprefix = trimmed(f.at(14));
    inpricedescrip = f.at(15);
}

QString pricedetaildefn::priceencode() const
{
    QString line;
    const QChar d = pricedelimiter;
    // Fields are known by position alone, so this order has to match the indexes in pricedecode.
    for (const QString *v : {&incustomerid, &inproductid, &inproductsize, &indateid, &indaterange,
                             &inpricegrid, &inprices, &indiscounts})
        addfield(line, trimmed(*v), d);
    for (int v : {inminpower, inmaxpower, inmaxcyl, inminadd, inmaxadd, inprism})
        addfield(line, hundredthstostr(v), d);
    addfield(line, trimmed(inextrasprefix), d);
    addfield(line, trimmed(inpricedescrip), d);
    return line;
}

// Fills four members and hands the split fields back to the caller. The other members keep their
// earlier values, and there is no second try with semicolons.
void pricedetaildefn::simplepricedecode(const QString &line, QStringList &fields)
{
    fields = splitline(line, pricedelimiter);
    incustomerid = field(fields, 0);
    inproductid = field(fields, 1);
    inprices = field(fields, 6);
    inpricedescrip = field(fields, 15);
}

QString pricedetaildefn::maketitlestr(QChar delimiter)
{
    QString line;
    for (const char *t :
         {"Pricelist", "Product", "Size", "Dateid", "Date range", "Grid", "Price", "Discount", "Min.Pow.",
          "Max.Pow.", "Max.Cyl", "Min.Add", "Max.Add", "Prism(FOC)", "Prefix", "Price descrip"})
        addfield(line, QString::fromLatin1(t), delimiter);
    return line;
}

// Turns a grid whose cells all hold the same text into a single price: "12.50:12.50|12.50:12.50"
// becomes "12.50" and the axes are dropped. Text is compared, so "12.5" beside "12.50" keeps the
// grid.
void pricedetaildefn::checksingleprice()
{
    const QList<QStringList> rows = rowsof(inprices);
    if (rows.isEmpty() || rows.first().isEmpty())
        return;
    const QString reference = rows.first().first();
    for (const QStringList &row : rows) {
        for (const QString &cell : row) {
            if (cell != reference)
                return;
        }
    }
    if (reference.isEmpty() || !indiscounts.isEmpty())
        return;
    inpricegrid.clear();
    inprices = reference;
}

// The increase is an amount when fixed, otherwise a fraction: 0.05 turns 10.30 into 10.815, which
// a step of 0.05 rounds to 10.80. Fixed amounts skip the step.
void pricedetaildefn::increaseprices(double increase, bool fixed, double roundingstep)
{
    // A step of zero would divide by zero below, so it stands for 0.01.
    const double r = roundingstep == 0 ? 0.01 : roundingstep;
    QList<QStringList> rows = rowsof(inprices);
    for (QStringList &row : rows) {
        for (QString &cell : row) {
            const double p = strtofloatsafe(cell);
            double q;
            if (fixed) {
                q = p + increase;
            } else {
                q = p + increase * p;
                // By default nearbyint sends halves to the even neighbour; the small addition
                // pushes them up, so 10.125 with a step of 0.25 gives 10.25 and not 10.00.
                q = std::nearbyint((q + 0.0001) / r) * r;
            }
            cell = floattostr2dp10(q);
        }
    }
    inprices = joinrows(rows);
}

void pricedetaildefn::updategrid(int sph, int cyl)
{
    const int s = gridvalue(sph), c = gridvalue(cyl);
    QStringList axes = splitline(inpricegrid, bar);
    padfields(axes, 2);
    QStringList out;
    for (int k = 0; k < 2; ++k) {
        QStringList values;
        for (const QString &v : splitline(axes.at(k), colon)) {
            if (!trimmed(v).isEmpty())
                values.append(fourdigits(strtohundredths(v)));
        }
        const QString added = fourdigits(k == 0 ? s : c);
        if (!values.contains(added))
            values.append(added);
        // This sorts text, which agrees with numeric order because the values were brought to four
        // digits first; unpadded, "1000" would come before "200".
        std::sort(values.begin(), values.end());
        QStringList written;
        for (const QString &v : values)
            written.append(hundredthstostr(strtointsafe(v)));
        out.append(written.join(colon));
    }
    inpricegrid = out.join(bar);
}

void pricedetaildefn::updateprice(int sph, int cyl, int price)
{
    const int s = gridvalue(sph), c = gridvalue(cyl);
    QStringList axes = splitline(inpricegrid, bar);
    padfields(axes, 2);
    auto indexin = [](const QString &axis, int value) {
        const QStringList values = splitline(axis, colon);
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (strtohundredths(values.at(i)) == value)
                return i;
        }
        return qsizetype(-1);
    };
    // The axes hold magnitudes; a minus sphere or cylinder is found by its size.
    const qsizetype a = indexin(axes.at(0), magnitude(s)), b = indexin(axes.at(1), magnitude(c));
    // A value missing from either axis leaves both the prices and the limits untouched.
    if (a < 0 || b < 0)
        return;
    const QString p = hundredthstostr(price);
    QList<QStringList> rows = rowsof(inprices);
    while (rows.size() <= a)
        rows.append(QStringList());
    for (QStringList &row : rows) {
        while (row.size() <= b)
            row.append(p);
    }
    inprices = joinrows(rows);

    if (-magnitude(s) < inminpower)
        inminpower = -magnitude(s);
    if (magnitude(s) > inmaxpower && (inminpower == inmaxpower || inminpower >= 0))
        inmaxpower = magnitude(s);
    if (magnitude(c) > inmaxcyl)
        inmaxcyl = magnitude(c);
}

// Limits only widen: -200 to 400 combined with -600 to 200 gives -600 to 400. Arguments are
// hundredths, like the members.
void pricedetaildefn::updaterange(int minpower, int maxpower, int cyl, int minadd, int maxadd)
{
    inminpower = std::min(inminpower, minpower);
    inminadd = std::min(inminadd, minadd);
    inmaxpower = std::max(inmaxpower, maxpower);
    inmaxcyl = std::max(inmaxcyl, cyl);
    inmaxadd = std::max(inmaxadd, maxadd);
}
