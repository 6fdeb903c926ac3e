// Showing the power-range grid on a table widget, selecting cells by power, moving the focus to a power and
// giving each lens diameter a display colour.

#include "rangegrid.h"

#include "foundation/conversions.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>

namespace
{

// Cells outside the table are dropped without a word, so callers may pass a row of -1 or a column
// past the end. After clear() a cell has no item, so one is made on the first write and handed to
// the table, which then owns it.
void settext(QTableWidget *grid, int row, int col, const QString &text)
{
    if (row < 0 || col < 0 || row >= grid->rowCount() || col >= grid->columnCount())
        return;
    QTableWidgetItem *item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, col, item);
    }
    item->setText(text);
}

// Empties the table and sizes it anew; columns and rows count the heading row and column too.
// Since clear() removes every item, each caller has to write its headings and cells again
// afterwards.
void layout(QTableWidget *grid, int columns, int rows, int defaultwidth)
{
    grid->clear();
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The minimum section size is lowered before any width is set; otherwise the style's own
    // minimum could widen columns meant to be 10 pixels and rows meant to be 16.
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->setColumnCount(columns);
    grid->setRowCount(rows);
    grid->horizontalHeader()->setDefaultSectionSize(defaultwidth);
    grid->verticalHeader()->setDefaultSectionSize(16);
    for (int c = 0; c < columns; ++c)
        grid->setColumnWidth(c, c == 0 ? 30 : defaultwidth);
    for (int r = 0; r < rows; ++r)
        grid->setRowHeight(r, r == 0 ? 20 : 16);
}

// Column width that fits the columns into the grid's width, between 10 and 50 pixels.
int fittedwidth(const QTableWidget *grid, int columns)
{
    if (columns <= 0)
        return 10;
    // The 30 pixels are the heading column set in layout. A grid 630 wide with 20 columns gives
    // 600 / 20 - 2 = 28; with 100 columns the result 4 is raised to 10, as is the negative result
    // of a very narrow grid.
    return std::clamp((grid->width() - 30) / columns - 2, 10, 50);
}

} // namespace

int rangedefn::findgridrowfromsph(int sph) const
{
    // With startgridsph at -3000 and one heading row, sphere 100 lies in row 1 + 3100 / 25 = 125;
    // reversed from an endgridsph of 3000 it lies in row 1 + 2900 / 25 = 117. The result is not
    // bounded, so callers check it against the table.
    return gridfixedrows + (reverserows ? (endgridsph - sph) / 25 : (sph - startgridsph) / 25);
}

int rangedefn::findgridsphfromrow(int row) const
{
    return reverserows ? endgridsph - (row - gridfixedrows) * 25 : startgridsph + (row - gridfixedrows) * 25;
}

int rangedefn::findgridcolfromcyl(int cyl) const
{
    // The sign of the cylinder is ignored, so this fits plus and minus grids alike. A cylinder
    // smaller than startgridcyl by a full step gives a column in the headings or below zero.
    return gridfixedcols + (std::abs(cyl) - startgridcyl) / 25;
}

int rangedefn::findgridcylfromcol(int col) const
{
    const int cyl = (col - gridfixedcols) * 25 + startgridcyl;
    return minuscyl ? -cyl : cyl;
}

void rangedefn::findgridrowcolfromsphcyl(int &gridrow, int &gridcol, int sph, int cyl) const
{
    // A cylinder of the sign the grid doesn't show is transposed first, because the same lens then
    // stands in another sphere row. Both powers are passed by value, so the caller's own are
    // unchanged; a zero cylinder goes through as it is.
    if ((minuscyl && cyl > 0) || (!minuscyl && cyl < 0))
        transpose(sph, cyl);
    gridrow = findgridrowfromsph(sph);
    gridcol = findgridcolfromcyl(cyl);
}

// Base rows and addition columns use one mapping for headings, cells and focus: rows follow the base list
// (from its end when reverserows is set), columns start at startgridadd.
int rangedefn::findgridrowfrombase(int base, const QString &eye) const
{
    // The base and eye must match a list entry exactly as makebase writes it. In a list of five,
    // entry 1 is row 2, or row 1 + 5 - 1 - 1 = 4 when reversed; an entry not listed gives -1,
    // which settext and setsffocus both ignore.
    const int i = int(baselist.indexOf(makebase(base) + eye));
    if (i < 0)
        return -1;
    return gridfixedrows + (reverserows ? int(baselist.size()) - 1 - i : i);
}

int rangedefn::findgridbasefromrow(int row, QString &eye) const
{
    int i = row - gridfixedrows;
    if (reverserows)
        i = int(baselist.size()) - 1 - i;
    // The heading row gives -1, or the list size when reversed, so both ends need the test before
    // at() is called.
    if (i < 0 || i >= baselist.size()) {
        eye.clear();
        return 0;
    }
    int base = 0;
    findbaseeye(baselist.at(i), base, eye);
    return base;
}

int rangedefn::findgridcolfromadd(int add) const
{
    // Unlike the cylinder mapping, the sign counts here. With startgridadd at 75, addition 200 is
    // in column 1 + 125 / 25 = 6.
    return gridfixedcols + (add - startgridadd) / 25;
}

int rangedefn::findgridaddfromcol(int col) const
{
    return (col - gridfixedcols) * 25 + startgridadd;
}

void rangedefn::findgridrowcolfrombaseadd(int &gridrow, int &gridcol, const QString &eye, int add,
                                          int base) const
{
    gridrow = findgridrowfrombase(base, eye);
    gridcol = findgridcolfromadd(add);
}

void rangedefn::drawgrid(QTableWidget *grid, bool areversesph, bool aminuscyl)
{
    // Both flags must be set before any heading or cell is written, since the row and column
    // conversions read them.
    reverserows = areversesph;
    minuscyl = aminuscyl;
    // The whole grid: a window narrowed by drawsetgrid would put cells outside the table.
    startgridsph = -3000;
    endgridsph = 3000;
    startgridcyl = 0;
    endgridcyl = 800;
    // One more than the data in each direction leaves room for the headings: 241 sphere rows from
    // -30.00 to 30.00 and 33 cylinder columns from 0.00 to 8.00.
    layout(grid, cols + 1, rows + 1, 10);
    for (int c = gridfixedcols; c < grid->columnCount(); ++c)
        settext(grid, 0, c, hundredthstostr(findgridcylfromcol(c)));
    for (int r = gridfixedrows; r < grid->rowCount(); ++r)
        settext(grid, r, 0, hundredthstostr(findgridsphfromrow(r)));
    drawpartgrid(grid, -3000, 3000, 0, 800);
}

void rangedefn::drawsetgrid(QTableWidget *grid, bool areversesph, bool aminuscyl)
{
    reverserows = areversesph;
    minuscyl = aminuscyl;
    int sphfrom = -3000, sphto = 3000, cylfrom = 0, cylto = 800;
    // The bounds start crossed, at 9999 and -9999, so this holds only once some rule has set them;
    // until then the whole grid is drawn.
    if (rulesminrowset <= rulesmaxrowset) {
        sphfrom = std::max(findsphfromrow(rulesminrowset) - 100, -3000);
        cylfrom = std::max(findcylfromcol(rulesmincolset), 0);
        const int highcylvalue = findcylfromcol(rulesmaxcolset);
        // The margin of 100 shows four spare rows past the rules. In minus form a plus cell moves
        // up by its cylinder, so the end moves too: rules up to sphere 2.00 and cylinder 4.00 end
        // at 3.00 in plus form but 7.00 in minus form.
        sphto =
            std::min(findsphfromrow(rulesmaxrowset) + 100 + (aminuscyl ? std::abs(highcylvalue) : 0), 3000);
        cylto = std::min(highcylvalue, 800);
    }
    startgridsph = sphfrom;
    endgridsph = sphto;
    startgridcyl = cylfrom;
    endgridcyl = cylto;
    // setselection skips spheres outside minsph and maxsph, so selecting is held to the span drawn
    // here.
    minsph = sphfrom;
    maxsph = sphto;
    // Both ends are shown, hence the extra 1: cylinders 0 to 200 take 8 + 1 columns plus the
    // heading.
    const int columns = (cylto - cylfrom) / 25 + gridfixedcols + 1;
    const int rowcount = (sphto - sphfrom) / 25 + gridfixedrows + 1;
    layout(grid, columns, rowcount, fittedwidth(grid, columns));
    for (int c = gridfixedcols; c < columns; ++c)
        settext(grid, 0, c, hundredthstostr(findgridcylfromcol(c)));
    for (int r = gridfixedrows; r < rowcount; ++r)
        settext(grid, r, 0, hundredthstostr(findgridsphfromrow(r)));
    drawpartgrid(grid, sphfrom, sphto, cylfrom, cylto);
}

void rangedefn::drawpartgrid(QTableWidget *grid, int startsph, int endsph, int startcyl, int endcyl)
{
    // Rows are looked up first and put in order afterwards, because with reverserows the higher
    // sphere has the smaller row number. The bounds that follow keep the headings from being
    // overwritten and the loop inside the table.
    int r1 = findgridrowfromsph(startsph), r2 = findgridrowfromsph(endsph);
    int c1 = findgridcolfromcyl(startcyl), c2 = findgridcolfromcyl(endcyl);
    swopover(r1, r2);
    swopover(c1, c2);
    r1 = std::max(r1, gridfixedrows);
    c1 = std::max(c1, gridfixedcols);
    r2 = std::min(r2, grid->rowCount() - 1);
    c2 = std::min(c2, grid->columnCount() - 1);
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            int sph = findgridsphfromrow(r), cyl = findgridcylfromcol(c);
            // Cells are looked up in plus cylinder form, so each displayed power is transposed to
            // it first: the cell shown as 3.00 with -1.00 reads the code stored for 2.00 with
            // +1.00.
            transposeplus(sph, cyl);
            settext(grid, r, c, QString::number(finddata(findrowfromsph(sph), findcolfromcyl(cyl))));
        }
    }
}

void rangedefn::drawsetsfgrid(QTableWidget *grid, bool areverserows)
{
    reverserows = areverserows;
    startgridbase = minbase();
    endgridbase = maxbase();
    // Crossed bounds mean no rule has set a column, and the additions then run from 0.00 to 8.00.
    // Otherwise the first and last set columns are the window, without a margin.
    if (rulesmincolset <= rulesmaxcolset) {
        startgridadd = findaddfromcol(rulesmincolset);
        endgridadd = findaddfromcol(rulesmaxcolset);
    } else {
        startgridadd = 0;
        endgridadd = 800;
    }
    const int columns = (endgridadd - startgridadd) / 25 + gridfixedcols + 1;
    // There is one row for each entry of baselist, so the list has to be filled before this is
    // called.
    const int rowcount = int(baselist.size()) + gridfixedrows;
    layout(grid, columns, rowcount, fittedwidth(grid, columns));
    for (int c = gridfixedcols; c < columns; ++c)
        settext(grid, 0, c, hundredthstostr(findgridaddfromcol(c)));
    for (int r = gridfixedrows; r < rowcount; ++r) {
        int i = r - gridfixedrows;
        if (reverserows)
            i = int(baselist.size()) - 1 - i;
        settext(grid, r, 0, baselist.at(i));
    }
    drawpartsfgrid(grid, startgridadd, endgridadd);
}

// Redraws the cells between two additions for all bases; only the columns are limited. The base,
// eye and data row are the same across a row, so they are worked out once before its cells.
void rangedefn::drawpartsfgrid(QTableWidget *grid, int startadd, int endadd)
{
    int c1 = findgridcolfromadd(startadd), c2 = findgridcolfromadd(endadd);
    swopover(c1, c2);
    c1 = std::max(c1, gridfixedcols);
    c2 = std::min(c2, grid->columnCount() - 1);
    for (int r = gridfixedrows; r < grid->rowCount(); ++r) {
        QString eye;
        const int base = findgridbasefromrow(r, eye);
        const int datarow = findrowfrombase(base, eye);
        for (int c = c1; c <= c2; ++c)
            settext(grid, r, c, QString::number(finddata(datarow, findcolfromadd(findgridaddfromcol(c)))));
    }
}

void rangedefn::readgrid(QTableWidget * /*grid*/)
{
    // The table is only a display: the rules come from the codes held in data, where setselection
    // puts its changes, so text typed into a cell has no effect here.
    datatorules(1);
}

void rangedefn::setselection(int startsph, int endsph, int startcyl, int endcyl)
{
    swopover(startsph, endsph);
    swopover(startcyl, endcyl);
    // Powers beyond the grid only reach its edge cells; the bounds keep the walk short.
    startcyl = std::max(startcyl, -1700);
    endcyl = std::min(endcyl, 1700);
    startsph = std::max(startsph, -5000);
    endsph = std::min(endsph, 5000);
    for (int s = startsph; s <= endsph; s += 25) {
        for (int c = startcyl; c <= endcyl; c += 25) {
            int sph = s, cyl = c;
            // The test against minsph and maxsph follows the transposition, so it applies to the
            // plus form: 1.00 with -2.00 is tested as sphere -1.00. Any code other than 0 toggles
            // to 0, and an unknown selectmethod leaves the cells alone.
            transposeplus(sph, cyl);
            if (sph < minsph || sph > maxsph)
                continue;
            const int row = findrowfromsph(sph), col = findcolfromcyl(cyl);
            switch (selectmethod) {
            case selecttoggle:
                setdata(row, col, finddata(row, col) == 0 ? 1 : 0);
                break;
            case selectset:
                setdata(row, col, 1);
                break;
            case selectclear:
                setdata(row, col, 0);
                break;
            default:
                break;
            }
        }
    }
}

void rangedefn::markselection(int startsph, int endsph, int startcyl, int endcyl, bool tobeset)
{
    // setselection takes its mode from the member, so the current mode is saved and put back,
    // leaving later selections as they were.
    const int method = selectmethod;
    selectmethod = tobeset ? selectset : selectclear;
    setselection(startsph, endsph, startcyl, endcyl);
    selectmethod = method;
}

void rangedefn::setfocus(QTableWidget *grid, bool &movingfocusflag, int sph, int cyl)
{
    int row = 0, col = 0;
    findgridrowcolfromsphcyl(row, col, sph, cyl);
    // The flag goes up before setCurrentCell because the table signals the change during that
    // call, and a handler can then tell this move from one by the user. It stays up on return
    // after a move and is lowered here only if the power lies outside the table.
    movingfocusflag = true;
    if (row < 0 || col < 0 || row >= grid->rowCount() || col >= grid->columnCount()) {
        movingfocusflag = false;
        return;
    }
    grid->setCurrentCell(row, col);
}

void rangedefn::setsffocus(QTableWidget *grid, bool &movingfocusflag, const QString &eye, int add, int base)
{
    int row = 0, col = 0;
    // Only the first character of eye is used to find the list entry. A base that isn't listed
    // gives row -1 and ends below without a move.
    findgridrowcolfrombaseadd(row, col, eye.left(1), add, base);
    movingfocusflag = true;
    if (row < 0 || col < 0 || row >= grid->rowCount() || col >= grid->columnCount()) {
        movingfocusflag = false;
        return;
    }
    grid->setCurrentCell(row, col);
}

namespace
{
QString colourtext(const QColor &colour)
{
    // The key drops the alpha byte and is decimal, so pure blue is "255". assignnextcolor turns it
    // back with toUInt, so both must keep the same form.
    return QString::number(colour.rgb() & 0xFFFFFF);
}
} // namespace

bool rangedefn::colorassigned(QColor acolor, QString &assigneddia) const
{
    const qsizetype i = Colorusedlist.indexOf(colourtext(acolor));
    if (i < 0)
        return false;
    // The two lists are paired by index; a colour with no diameter beside it still counts as
    // assigned and gives an empty text.
    assigneddia = i < Colordialist.size() ? Colordialist.at(i) : QString();
    return true;
}

// Chooses the colour for a cell already shown in currcolor that diameter adia also covers. If the
// current colour belongs to 65 and adia is 70, the label becomes "65/70" and takes its earlier
// colour or a new one. An unowned current colour gives adia a new entry of its own.
QColor rangedefn::assignnextcolor(QColor currcolor, const QString &adia)
{
    QString owner;
    bool found = false;
    const QString current = colourtext(currcolor);
    for (qsizetype i = 0; i < Colordialist.size() && i < Colorusedlist.size(); ++i) {
        if (Colordialist.at(i) == adia)
            return currcolor;
        if (Colorusedlist.at(i) == current) {
            owner = Colordialist.at(i);
            found = true;
            break;
        }
    }
    QString dia = adia;
    if (found) {
        dia = owner + QLatin1Char('/') + adia;
        const qsizetype at = Colordialist.indexOf(dia);
        if (at >= 0 && at < Colorusedlist.size())
            return QColor::fromRgb(QRgb(Colorusedlist.at(at).toUInt()));
    }
    // The count of colours handed out so far is the palette index, so it must be read before the
    // append. Both lists then grow together to keep their pairing.
    const QColor colour = nextpalettecolor(int(Colorusedlist.size()), dia);
    Colorusedlist.append(colourtext(colour));
    Colordialist.append(dia);
    return colour;
}

QColor rangedefn::nextpalettecolor(int index, const QString &diameter)
{
    static const QRgb defaultcolour = 0x87CEEB;
    // Only two-character diameters can have a fixed colour, such as yellow for 65. A joined label
    // like "65/70", or a size not listed, takes the palette entry at index.
    if (diameter.size() == 2) {
        static const std::pair<int, QRgb> standard[] = {{55, 0x808080}, {60, 0x4169E1}, {65, 0xFFFF00},
                                                        {70, 0x008000}, {72, 0x191970}, {75, 0xFF0000},
                                                        {80, 0x808000}};
        const int value = strtointsafe(diameter);
        for (const auto &[dia, rgb] : standard) {
            if (dia == value)
                return QColor::fromRgb(rgb);
        }
    }
    static const QRgb palette[] = {
        0xDEB887,      0x20B2AA, 0xEEE8AA,      0x8B008B, 0xA9A9A9, 0xFF8C00, 0x808000, 0x87CEFA, 0xFF0000,
        0x6495ED,      0x800000, 0xBA55D3,      0xFAF0E6, 0xFA8072, 0x228B22, 0x800080, 0xDCDCDC, 0x00008B,
        0xF0FFFF,      0xADFF2F, 0x4B0082,      0x2F4F4F, 0xFFD700, 0xDDA0DD, 0xF5FFFA, 0x2E8B57, 0xA52A2A,
        0xF5FFFA,      0xF0FFF0, 0xD8BFD8,      0xD2B48C, 0x556B2F, 0xBC8F8F, 0xB0C4DE, 0xFF69B4, 0x0000FF,
        0xF0F8FF,      0xE6E6FA, 0xFFE4B5,      0xDEB887, 0x008080, 0xFF00FF, 0xC0C0C0, 0x800000, 0x00FFFF,
        0xB0E0E6,      0xF8F8FF, defaultcolour, 0xFFF5EE, 0xFFEFD5, 0x4169E1, 0xFFDEAD, 0x0000CD, 0xFFE4B5,
        defaultcolour, 0xF5DEB3, 0xF0FFFF,
    };
    // An index past the end of the palette gets the default colour, so running out of entries
    // isn't an error.
    if (index < 0 || index >= int(std::size(palette)))
        return QColor::fromRgb(defaultcolour);
    return QColor::fromRgb(palette[index]);
}
