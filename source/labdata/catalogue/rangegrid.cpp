/*
 * Keeps a range of lens powers in two forms, a list of text rules and a grid with one cell for
 * each 0.25 step, and converts between them. rulestodata paints the rules into the grid, with
 * sphere as the row and plus cylinder as the column, and datatorules scans the grid back into
 * rules. For semi-finished lenses sfrulestodata uses the same grid with a baselist index as the
 * row and the add as the column, so baselist has to be filled first, as setbases does. Painting
 * also collects value ids in ValueData and widens the row and column bounds that withinsetrange
 * tests.
 */
#include "rangegrid.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

#include <algorithm>
#include <cstdlib>

using namespace cataloguecodec;

namespace
{
const QChar colon = QLatin1Char(':');

// A power read from a rule; far beyond the grid it only needs to stay beyond it.
int rulepower(const QString &text)
{
    // The limit is 1000.00 either way, which also keeps the sphere and cylinder sums in transpose
    // far from overflow.
    return std::clamp(strtohundredths(text), -100000, 100000);
}

// Base and eye of one base-list line: the base text, then one eye letter.
QString baseline(int base, const QString &eye)
{
    // Lookups compare this text with whole baselist entries, so it has to be built the way
    // setbases builds them.
    return rangedefn::makebase(base) + eye;
}
} // namespace

rangedefn::rangedefn()
{
    init();
}

// Limits are hundredths: spheres run from -30.00 to +30.00 and cylinders from 0.00 to 8.00.
void rangedefn::init()
{
    rules.clear();
    valueforrules.clear();
    baselist.clear();
    addlist.clear();
    outofstocks.clear();
    Colorusedlist.clear();
    Colordialist.clear();
    startgridcyl = 0;
    endgridcyl = 800;
    startgridsph = -3000;
    endgridsph = 3000;
    minsph = -3000;
    maxsph = 3000;
    gridfixedrows = 1;
    gridfixedcols = 1;
    reverserows = false;
    minuscyl = false;
    usecolorlist = false;
    selectmethod = selecttoggle;
    cleardata();
    clearvaluedata();
    CurrentEditbox.clear();
    CurrentEditvalue.clear();
    LastEditKeypress.clear();
    LastEditKeyDown.clear();
    defvalueid.clear();
    cell00.clear();
}

// Empties the lists but leaves the grid, the value texts and the settings; init resets those as
// well.
void rangedefn::done()
{
    rules.clear();
    valueforrules.clear();
    baselist.clear();
    addlist.clear();
    outofstocks.clear();
    Colorusedlist.clear();
    Colordialist.clear();
}

// Cell access goes through this and clampcol, so a power beyond the grid reads or writes the edge
// cell instead of running outside the array.
int rangedefn::clamprow(int row)
{
    return std::clamp(row, minrow, maxrow);
}

int rangedefn::clampcol(int col)
{
    return std::clamp(col, 0, maxcol);
}

int rangedefn::findrowfromsph(int sph) const
{
    // Integer division drops towards zero, so 110 falls in row 4 and -110 in row -4; row 0 is
    // plano.
    return clamprow(sph / 25);
}

int rangedefn::findcolfromcyl(int cyl) const
{
    // In high-cylinder mode column 0 stands for 8.00, so 9.00 is 36 steps less 32, column 4.
    // Smaller cylinders clamp to column 0.
    int col = std::abs(cyl / 25);
    if (highcyl)
        col -= 32;
    return clampcol(col);
}

int rangedefn::findcolfromadd(int add)
{
    return clampcol(std::abs(add / 25));
}

// The zero padding gives bases below 100.00 the same width, as in "04.00".
QString rangedefn::makebase(int base)
{
    return padleftchar(hundredthstostr(base), 5, QLatin1Char('0'));
}

// The last character is the eye and the rest is the base: "04.00R" gives 400 and "R".
void rangedefn::findbaseeye(const QString &text, int &base, QString &eye)
{
    eye = text.right(1);
    base = strtohundredths(text.left(text.size() - 1));
}

int rangedefn::findrowfrombase(int base, const QString &eye) const
{
    // The first match counts, so a base and eye listed twice share the earlier row.
    const int i = int(baselist.indexOf(baseline(base, eye)));
    return i < 0 ? -1 : clamprow(i);
}

// A row outside the list gives -9999 with eye "B", so callers have to check for that before using
// the base.
int rangedefn::findbasefromrow(int row, QString &eye) const
{
    if (row < 0 || row >= baselist.size()) {
        eye = QStringLiteral("B");
        return -9999;
    }
    int base = 0;
    findbaseeye(baselist.at(row), base, eye);
    return base;
}

bool rangedefn::validbase(int base, const QString &eye) const
{
    return baselist.contains(baseline(base, eye));
}

bool rangedefn::validadd(int add) const
{
    // Compared as text, so addlist entries must be written the way hundredthstostr writes them.
    return addlist.contains(hundredthstostr(add));
}

// Takes the first entry, as maxbase takes the last, without comparing values; the result is the
// smallest base only while the list is in ascending order.
int rangedefn::minbase() const
{
    QString eye;
    return baselist.isEmpty() ? 0 : findbasefromrow(0, eye);
}

int rangedefn::maxbase() const
{
    QString eye;
    return baselist.isEmpty() ? 0 : findbasefromrow(int(baselist.size()) - 1, eye);
}

void rangedefn::swopover(int &a, int &b)
{
    if (b < a)
        std::swap(a, b);
}

// The same lens written with the opposite cylinder sign: 1.00 with -0.50 becomes 0.50 with +0.50.
// The sphere has to change first, while the cylinder still has its old sign.
void rangedefn::transpose(int &sph, int &cyl)
{
    sph += cyl;
    cyl = -cyl;
}

void rangedefn::transposeplus(int &sph, int &cyl)
{
    if (cyl < 0)
        transpose(sph, cyl);
}

std::uint8_t rangedefn::finddata(int row, int col) const
{
    return data[clamprow(row) - minrow][clampcol(col)];
}

void rangedefn::setdata(int row, int col, std::uint8_t value)
{
    data[clamprow(row) - minrow][clampcol(col)] = value;
}

QString rangedefn::findvaluedata(int row, int col) const
{
    return ValueData[clamprow(row) - minrow][clampcol(col)];
}

void rangedefn::SetValueData(int row, int col, const QString &text)
{
    ValueData[clamprow(row) - minrow][clampcol(col)] = text;
}

// Both notations reach the same cell: 1.00/-0.50 is looked up as 0.50/+0.50, row 2 and, outside
// high-cylinder mode, column 2.
std::uint8_t rangedefn::findsphcyldata(int sph, int cyl) const
{
    transposeplus(sph, cyl);
    return finddata(findrowfromsph(sph), findcolfromcyl(cyl));
}

// Tests the rectangle around the painted rules, so a cell cut off by a staircase still counts as
// within. After cleardata the bounds are inverted and nothing is within.
bool rangedefn::withinsetrange(int sph, int cyl) const
{
    transposeplus(sph, cyl);
    const int row = findrowfromsph(sph), col = findcolfromcyl(cyl);
    return row >= rulesminrowset && row <= rulesmaxrowset && col >= rulesmincolset && col <= rulesmaxcolset;
}

// Goes column by column, so the lowest cylinder wins and then the lowest sphere in it. An empty
// grid gives 0/0, the same as a set plano cell.
void rangedefn::findfirst(int &sph, int &cyl) const
{
    for (int col = 0; col <= maxcol; ++col) {
        for (int row = minrow; row <= maxrow; ++row) {
            if (finddata(row, col) != 0) {
                sph = findsphfromrow(row);
                cyl = findcylfromcol(col);
                return;
            }
        }
    }
    sph = 0;
    cyl = 0;
}

void rangedefn::findlast(int &sph, int &cyl) const
{
    for (int col = maxcol; col >= 0; --col) {
        for (int row = maxrow; row >= minrow; --row) {
            if (finddata(row, col) != 0) {
                sph = findsphfromrow(row);
                cyl = findcylfromcol(col);
                return;
            }
        }
    }
    sph = 0;
    cyl = 0;
}

// Searches row 0, the first listed base, and no other. With no bases it returns -9999, eye "B" and
// add 0.
void rangedefn::findsffirst(int &base, int &add, QString &eye) const
{
    base = findbasefromrow(0, eye);
    add = 0;
    if (baselist.isEmpty())
        return;
    for (int col = 0; col <= maxcol; ++col) {
        if (finddata(0, col) != 0) {
            add = findaddfromcol(col);
            return;
        }
    }
}

void rangedefn::cleardata()
{
    for (auto &row : data)
        row.fill(0);
    // Inverted on purpose so the first call of widenbounds replaces all four.
    rulesminrowset = 9999;
    rulesmincolset = 9999;
    rulesmaxrowset = -9999;
    rulesmaxcolset = -9999;
}

// Repainting does not do this: cleardata leaves ValueData alone, so ids from earlier painting stay
// until this is called.
void rangedefn::clearvaluedata()
{
    for (auto &row : ValueData)
        for (QString &s : row)
            s.clear();
}

// Both lists go together because valueforrules is matched to rules by index.
void rangedefn::clearrules()
{
    rules.clear();
    valueforrules.clear();
}

QString rangedefn::makerule(int startsph, int endsph, int startcyl, int endcyl, const QString &formcode)
{
    swopover(startsph, endsph);
    swopover(startcyl, endcyl);
    // A staircase moves one column per row, so its sphere span must be at least its cylinder span:
    // spheres 0 to 100 with cylinders 0 to 200 get an end sphere of 200.
    if (formcode != QLatin1String("B") && endsph - startsph < endcyl - startcyl)
        endsph = startsph + (endcyl - startcyl);
    return hundredthstostr(startsph) + colon + hundredthstostr(startcyl) + colon + hundredthstostr(endsph) +
           colon + hundredthstostr(endcyl) + colon + formcode;
}

// Repaints the whole grid from all rules with value 1, so cells set directly with setdata are
// lost.
void rangedefn::addrule(int startsph, int endsph, int startcyl, int endcyl, const QString &formcode)
{
    rules.append(makerule(startsph, endsph, startcyl, endcyl, formcode));
    rulestodata(1);
}

void rangedefn::setworkdata(int row, int col, tgriddata &workdata, std::uint8_t value)
{
    row = clamprow(row);
    col = clampcol(col);
    workdata[row - minrow][col] = value;
    if (value == 0 || defvalueid.isEmpty())
        return;
    // Ids collect in one colon-separated text without repeats: "A" followed by "B" gives "A:B".
    // They go to ValueData even when workdata is a copy, and erasing with 0 leaves them in place.
    QString &ids = ValueData[row - minrow][col];
    if (ids.isEmpty())
        ids = defvalueid;
    else if (!ids.split(colon).contains(defvalueid))
        ids += colon + defvalueid;
}

// Paints one shape. For columns 0 to 2 from the top row down, '1' covers 0-2, 1-2, 2; '2' covers
// 0-2, 0-1, 0; '3' covers 0, 0-1, 0-2; and '4' covers 2, 1-2, 0-2. 'B' is a full block, and 'C' is
// a block whose last rows taper from the right.
void rangedefn::setelements(QChar ruletype, int atop, int aleft, int abottom, int aright, tgriddata &workdata,
                            std::uint8_t value)
{
    // Rows beyond the grid are clamped cell by cell, so a bound far outside costs no more than the grid.
    const int r1 = std::max(atop, minrow - 1), r2 = std::min(abottom, maxrow + 1);
    const int c1 = aleft, c2 = aright;
    const int d = c2 - c1;
    auto fill = [&](int row, int from, int to) {
        for (int col = std::max(from, -1); col <= std::min(to, maxcol + 1); ++col)
            setworkdata(row, col, workdata, value);
    };
    for (int r = r1; r <= r2; ++r) {
        // Counted from the true top, not the clipped one, so a staircase that starts above the
        // grid keeps its slope.
        const int k = r - atop;
        switch (ruletype.unicode()) {
        case 'B':
            fill(r, c1, c2);
            break;
        case 'C':
            // The last d rows each lose one more column: with rows 0 to 4 and columns 0 to 2, rows
            // 0 to 2 are full, row 3 covers 0-1 and row 4 covers 0.
            if (r <= abottom - d)
                fill(r, c1, c2);
            else
                fill(r, c1, c2 - (r - (abottom - d)));
            break;
        case '1':
            fill(r, c1 + k, c2);
            break;
        case '2':
            fill(r, c1, c2 - k);
            break;
        case '3':
            fill(r, c1, c1 + k);
            break;
        case '4':
            fill(r, c2 - k, c2);
            break;
        // Other letters paint nothing.
        default:
            return;
        }
    }
}

void rangedefn::widenbounds(int r1, int r2, int c1, int c2)
{
    rulesminrowset = std::min({rulesminrowset, r1, r2});
    rulesmaxrowset = std::max({rulesmaxrowset, r1, r2});
    rulesmincolset = std::min({rulesmincolset, c1, c2});
    rulesmaxcolset = std::max({rulesmaxcolset, c1, c2});
}

// Clears the grid and repaints it from the rules. Outside high-cylinder mode
// "0.00:0.00:1.00:0.50:B" gives rows 0 to 4 and columns 0 to 2, fifteen cells. Rules with fewer
// than five parts are skipped.
void rangedefn::rulestodata(std::uint8_t value)
{
    cleardata();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        // The added blank keeps the shape part from being empty when a rule ends in a colon.
        const QStringList items = splitline(rules.at(i) + QLatin1Char(' '), colon);
        if (items.size() < 5)
            continue;
        int s1 = rulepower(items.at(0)), c1 = rulepower(items.at(1));
        int s2 = rulepower(items.at(2)), c2 = rulepower(items.at(3));
        swopover(s1, s2);
        // Cylinders are ordered by size, not sign, because columns count magnitudes: -2.00 and
        // -0.50 become -0.50 and -2.00.
        if (std::abs(c2) < std::abs(c1))
            std::swap(c1, c2);
        const QChar shape = strfirstchar(items.at(4));
        transposeplus(s1, c1);
        transposeplus(s2, c2);
        const int r1 = s1 / 25, r2 = s2 / 25;
        int col1, col2;
        if (highcyl) {
            col1 = findcolfromcyl(c1);
            col2 = findcolfromcyl(c2);
            if (col1 > col2)
                col1 = 0;
        } else {
            // Left unclamped so a staircase that runs past the grid keeps its true width;
            // setelements does the clipping.
            col1 = std::abs(c1) / 25;
            col2 = std::abs(c2) / 25;
        }
        // A rule without an id of its own goes on using the id set last.
        if (i < valueforrules.size() && !valueforrules.at(i).isEmpty())
            defvalueid = valueforrules.at(i);
        setelements(shape, r1, col1, r2, col2, data, value);
        if (value != 0)
            widenbounds(r1, r2, col1, col2);
    }
}

// Here a rule reads base, first add, an unused part, last add and eye. "4.00:1.00:4.00:3.00:R"
// paints columns 4 to 12 in the row of "04.00R". The adds are not reordered, so the first must not
// exceed the last.
void rangedefn::sfrulestodata(std::uint8_t value)
{
    cleardata();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const QStringList items = splitline(rules.at(i) + QLatin1Char(' '), colon);
        if (items.size() <= 4)
            continue;
        const int base = rulepower(items.at(0));
        const int from = rulepower(items.at(1)), to = rulepower(items.at(3));
        const QString eye = QString(strfirstchar(items.at(4)));
        const int row = findrowfrombase(base, eye);
        if (row < 0)
            continue; // a base that is not listed has no row
        const int c1 = findcolfromadd(from), c2 = findcolfromadd(to);
        if (i < valueforrules.size() && !valueforrules.at(i).isEmpty())
            defvalueid = valueforrules.at(i);
        setelements(QLatin1Char('B'), row, c1, row, c2, data, value);
        if (value != 0)
            widenbounds(row, row, c1, c2);
    }
}

// Replaces the rules and makes one baselist entry per rule, repeats included. The add list is left
// empty and the grid is not repainted, so sfrulestodata has to follow.
void rangedefn::setbases(const QStringList &aruleslist)
{
    rules = aruleslist;
    baselist.clear();
    addlist.clear();
    for (const QString &rule : aruleslist) {
        const QStringList items = splitline(rule + QLatin1Char(' '), colon);
        baselist.append(makebase(strtohundredths(field(items, 0))) + trimblanksandcontrols(field(items, 4)));
    }
}

// An empty span or one outside the grid counts as no match, which is what ends the searching loops
// in datatorules.
bool rangedefn::rowmatches(const tgriddata &work, int row, int a, int b, std::uint8_t value) const
{
    if (a < 0 || a > b || b > maxcol || row < minrow || row > maxrow)
        return false;
    for (int col = a; col <= b; ++col) {
        if (work[row - minrow][col] != value)
            return false;
    }
    return true;
}

// Scans row by row and, at each cell still set, finds a shape starting there, writes its rule and
// erases it from the copy, so covered cells are not reported again. A value of 0 returns before
// the old rules are cleared. The new rules carry no value ids.
void rangedefn::datatorules(std::uint8_t value)
{
    tgriddata work = data;
    if (value == 0)
        return;
    clearrules();
    for (int row = minrow; row <= maxrow; ++row) {
        for (int col = 0; col <= maxcol; ++col) {
            if (work[row - minrow][col] != value)
                continue;
            int r1 = row, c1 = col, c2 = col, r2 = row;
            // Grows to the right first and then down at that full width.
            while (c2 < maxcol && work[row - minrow][c2 + 1] == value)
                ++c2;
            while (r2 < maxrow && rowmatches(work, r2 + 1, c1, c2, value))
                ++r2;
            QChar shape = QLatin1Char('B');
            // Looks for a taper below the block, and accepts it only if it narrows all the way to
            // one column. Full rows 0 to 2 over columns 0 to 2, then 0-1 and 0, give two tested
            // rows and a 'C' ending at row 4, as setelements paints it.
            if (r2 < maxrow && c2 > c1) {
                bool failed = false;
                int tested = 0;
                for (int k = 1; !failed; ++k) {
                    ++tested;
                    if (!rowmatches(work, r2 + k, c1, c2 - k, value))
                        failed = true;
                    else if (c2 - k <= c1)
                        break;
                }
                if (!failed) {
                    shape = QLatin1Char('C');
                    r2 += tested;
                }
            }
            // Counts how many rows directly below r1 match bounds that move by one column per row.
            auto countrows = [&](auto bounds) {
                int count = 0;
                for (int k = 1;; ++k) {
                    const auto [a, b] = bounds(k);
                    if (!rowmatches(work, r1 + k, a, b, value))
                        return count;
                    ++count;
                }
            };
            // A single column may be the tip of a triangle that widens downwards, to the right as
            // '3' or to the left as '4'. Column 5 followed by 5-6 and 5-7 gives n = 2 and columns
            // 5 to 7.
            if (c1 == c2) {
                int n = countrows([&](int k) { return std::pair{c1, c2 + k}; });
                if (n > 0) {
                    shape = QLatin1Char('3');
                    c2 = c1 + n;
                    r2 = r1 + n;
                } else if ((n = countrows([&](int k) { return std::pair{c1 - k, c2}; })) > 0) {
                    shape = QLatin1Char('4');
                    c1 -= n;
                    r2 = r1 + n;
                }
            } else if (r1 == r2 && shape == QLatin1Char('B')) {
                int n = countrows([&](int k) { return std::pair{c1 + k, c2}; });
                if (n > 0) {
                    shape = QLatin1Char('1');
                    r2 = r1 + n;
                    // Trims the triangle to the rows found: a row 0-4 followed by 1-4 and 2-4
                    // gives n = 2 and columns 2 to 4, leaving columns 0 and 1 for another rule.
                    c1 = c2 - n;
                } else if ((n = countrows([&](int k) { return std::pair{c1, c2 - k}; })) > 0) {
                    shape = QLatin1Char('2');
                    r2 = r1 + n;
                    c2 = c1 + n;
                }
            }
            rules.append(hundredthstostr(findsphfromrow(r1)) + colon + hundredthstostr(findcylfromcol(c1)) +
                         colon + hundredthstostr(findsphfromrow(r2)) + colon +
                         hundredthstostr(findcylfromcol(c2)) + colon + shape);
            setelements(shape, r1, c1, r2, c2, work, 0);
            // A staircase cut to its complete triangle can leave the scanned cell outside the rule: look at
            // the same cell again, so every set cell ends up in a rule.
            if (work[row - minrow][col] == value)
                --col;
        }
    }
}

// Breaks the rules into plain rectangles, with staircases becoming one block per row. Unlike
// rulestodata it does not reorder the corners, so it relies on rules written from low to high, as
// datatorules writes them.
void rangedefn::rulesasblocks(QStringList &blocklist) const
{
    blocklist.clear();
    // Both spheres come first and then both cylinders, unlike the alternating order in a rule, and
    // without separators.
    auto block = [&blocklist](int s1, int s2, int c1, int c2) {
        blocklist.append(hundredthstostrpad6(s1) + hundredthstostrpad6(s2) + hundredthstostrpad6(c1) +
                         hundredthstostrpad6(c2));
    };
    for (const QString &rule : rules) {
        const QStringList items = splitline(rule + QLatin1Char(' '), colon);
        if (items.size() <= 4)
            continue;
        int s1 = rulepower(items.at(0)), c1 = rulepower(items.at(1));
        int s2 = rulepower(items.at(2)), c2 = rulepower(items.at(3));
        transposeplus(s1, c1);
        transposeplus(s2, c2);
        const QChar shape = strfirstchar(items.at(4));
        // Staircases are bounded by their cylinders; the cap keeps a rule with absurd numbers finite.
        const int steps = std::clamp((c2 - c1) / 25, 0, 2 * maxcol + 2);
        switch (shape.unicode()) {
        case 'C': {
            // The last sphere of the full-width part. For "0.00:0.00:1.00:0.50:C" that is 0.50,
            // followed by single rows at 0.75 with cylinders to 0.25 and at 1.00 with cylinder
            // 0.00.
            const int top = s2 - (c2 - c1);
            block(s1, top, c1, c2);
            for (int k = 1; k <= steps; ++k)
                block(top + 25 * k, top + 25 * k, c1, c2 - 25 * k);
            break;
        }
        case '1':
        case '2':
        case '3':
        case '4':
            // One row per step, at least one row.
            for (int k = 0; k == 0 || k <= steps; ++k) {
                // The end sphere is not used; the cylinder span sets the number of rows. A '3'
                // from sphere 0.00 with cylinders 0.00 to 0.50 gives three rows, ending at 0.00,
                // 0.25 and 0.50.
                const int sph = s1 + 25 * k;
                if (shape == QLatin1Char('1'))
                    block(sph, sph, c1 + 25 * k, c2);
                else if (shape == QLatin1Char('2'))
                    block(sph, sph, c1, c2 - 25 * k);
                else if (shape == QLatin1Char('3'))
                    block(sph, sph, c1, c1 + 25 * k);
                else
                    block(sph, sph, c2 - 25 * k, c2);
            }
            break;
        default:
            block(s1, s2, c1, c2);
            break;
        }
    }
}
