/*
 * Checks how a range grid is shown in a QTableWidget and how powers are matched to its rows and
 * columns. Drawing sets the window of spheres and cylinders, and the findgrid functions then
 * translate between table positions and powers using that window, so a draw has to come first. Row
 * 0 and column 0 hold the headings. The tests also cover selecting by power, moving the focus, the
 * base and add table, and the colours given to diameters.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/rangegrid.h"

#include <QTableWidget>

#include <memory>

using cataloguetest::CatalogueTest;

namespace
{
// QTableWidget returns null where no item was set; the marker text keeps such a place apart from a
// cell with empty text.
QString cell(const QTableWidget &t, int row, int col)
{
    const QTableWidgetItem *item = t.item(row, col);
    return item ? item->text() : QStringLiteral("<none>");
}

// Paints the rules with 1, so a covered cell shows "1" in the table. The unnamed namespace keeps
// this helper local to its source file.
std::unique_ptr<rangedefn> gridwith(const QStringList &rules)
{
    auto g = std::make_unique<rangedefn>();
    g->rules = rules;
    g->rulestodata(1);
    return g;
}
} // namespace

TEST_F(CatalogueTest, CoveredGridWindowAndHeadings)
{
    QTableWidget table;
    // The size matters because the column widths checked below are worked out from it.
    table.resize(600, 400);
    auto g = gridwith({QStringLiteral("-2.00:0.50:1.00:2.00:B")});
    g->setdata(-4, 2, 0); // one hole to see in the cells
    g->drawsetgrid(&table, false, false);
    // Cylinders 0.50 to 2.00 make 7 columns, plus the heading. Spheres get a margin of 1.00 on
    // both sides, so -3.00 to 2.00 makes 21 rows, plus the heading.
    EXPECT_EQ(table.columnCount(), 8);
    EXPECT_EQ(table.rowCount(), 22);
    EXPECT_EQ(QList<int>({g->startgridsph, g->endgridsph, g->startgridcyl, g->endgridcyl}),
              QList<int>({-300, 200, 50, 200}));
    EXPECT_EQ(cell(table, 0, 1), QStringLiteral("0.50"));
    EXPECT_EQ(cell(table, 0, 7), QStringLiteral("2.00"));
    EXPECT_EQ(cell(table, 1, 0), QStringLiteral("-3.00"));
    EXPECT_EQ(cell(table, 21, 0), QStringLiteral("2.00"));
    // Every cell shows the data of its own sphere and cylinder.
    for (int r = 1; r < table.rowCount(); ++r) {
        for (int c = 1; c < table.columnCount(); ++c) {
            // The position is turned into a power and the power looked up in the data, so a shift
            // between the drawing and the mapping shows up in some cell.
            const int sph = g->findgridsphfromrow(r), cyl = g->findgridcylfromcol(c);
            ASSERT_EQ(cell(table, r, c), QString::number(g->findsphcyldata(sph, cyl))) << r << "," << c;
        }
    }
    EXPECT_EQ(cell(table, 5, 2), QStringLiteral("1")); // -2.00 / 0.75
    EXPECT_EQ(cell(table, 4, 2), QStringLiteral("0")); // -2.25, below the rule
    EXPECT_EQ(cell(table, 5, 1), QStringLiteral("1"));
    EXPECT_EQ(cell(table, g->findgridrowfromsph(-100), g->findgridcolfromcyl(50)),
              QStringLiteral("0")); // the hole
    EXPECT_EQ(table.columnWidth(0), 30);
    EXPECT_EQ(table.rowHeight(0), 20);
    EXPECT_EQ(table.columnWidth(1), 50); // (600 - 30) / 8 - 2 = 69, at most 50

    // Minus cylinders: the window reaches the transposed spheres and the headings are negative.
    g->drawsetgrid(&table, false, true);
    // Sphere 1.00 with cylinder 2.00 is the same lens as 3.00 with -2.00, and the margin of 1.00
    // takes the window to 4.00.
    EXPECT_EQ(g->endgridsph, 400);
    EXPECT_EQ(cell(table, 0, 1), QStringLiteral("-0.50"));
    EXPECT_EQ(cell(table, 0, 2), QStringLiteral("-0.75"));
    for (int r = 1; r < table.rowCount(); ++r) {
        for (int c = 1; c < table.columnCount(); ++c) {
            const int sph = g->findgridsphfromrow(r), cyl = g->findgridcylfromcol(c);
            ASSERT_EQ(cell(table, r, c), QString::number(g->findsphcyldata(sph, cyl))) << r << "," << c;
        }
    }

    // Reversed rows run from the high sphere down.
    g->drawsetgrid(&table, true, false);
    EXPECT_EQ(cell(table, 1, 0), QStringLiteral("2.00"));
    // The mapping has to follow the reversed order too: the highest sphere is now in the first row
    // below the headings.
    EXPECT_EQ(g->findgridrowfromsph(200), 1);

    auto low = gridwith({QStringLiteral("-29.50:0.00:-29.00:8.00:B")});
    table.resize(300, 400);
    low->drawsetgrid(&table, false, false);
    // The margin would reach -30.50 but is cut at the end of the grid, -30.00.
    EXPECT_EQ(low->startgridsph, -3000);
    EXPECT_EQ(table.columnCount(), 34);
    // (300 - 30) / 34 - 2 would be about 5, so the minimum width of 10 applies.
    EXPECT_EQ(table.columnWidth(1), 10);

    // Nothing covered: the whole grid rather than a window from the empty bounds.
    rangedefn empty;
    empty.drawsetgrid(&table, false, false);
    // 241 spheres from -30.00 to 30.00, plus the heading row.
    EXPECT_EQ(table.rowCount(), 242);
}

TEST_F(CatalogueTest, WholeGridAfterANarrowWindow)
{
    QTableWidget table;
    auto g = gridwith({QStringLiteral("-2.00:0.50:1.00:2.00:B")});
    // Leaves a small window behind on purpose. The full drawing must reset it, or the lookups at
    // the end would count from -3.00 and 0.50.
    g->drawsetgrid(&table, false, false);
    g->drawgrid(&table, false, false);
    EXPECT_EQ(table.rowCount(), 242);
    EXPECT_EQ(table.columnCount(), 34);
    EXPECT_EQ(cell(table, 1, 0), QStringLiteral("-30.00"));
    EXPECT_EQ(cell(table, 241, 0), QStringLiteral("30.00"));
    EXPECT_EQ(cell(table, 0, 33), QStringLiteral("8.00"));
    EXPECT_EQ(cell(table, g->findgridrowfromsph(-200), g->findgridcolfromcyl(50)), QStringLiteral("1"));
    EXPECT_EQ(cell(table, g->findgridrowfromsph(-225), g->findgridcolfromcyl(50)), QStringLiteral("0"));
}

TEST_F(CatalogueTest, SelectingAndFocusingByPower)
{
    rangedefn g;
    g.selectmethod = rangedefn::selecttoggle;
    g.setselection(-100, 100, 0, 50);
    const auto before = g.data;
    // With toggling, the second call clears the cells and the third sets them again. This matches
    // the saved data if swapped corners select the same area.
    g.setselection(100, -100, 50, 0);
    g.setselection(-100, 100, 0, 50);
    EXPECT_EQ(g.data, before);
    g.cleardata();
    // -2.00 / -1.00 is transposed before it is marked, so the cell set is -3.00 / +1.00.
    g.setselection(-200, -200, -100, -100);
    EXPECT_EQ(g.finddata(g.findrowfromsph(-300), g.findcolfromcyl(100)), 1);
    g.markselection(-300, -300, 100, 100, false);
    EXPECT_EQ(g.finddata(-12, 4), 0);
    g.selectmethod = rangedefn::selectset;
    g.setselection(0, 25, 0, 0);
    // In this mode a repeated selection leaves the cells set, where toggling would have cleared
    // them.
    g.setselection(0, 25, 0, 0);
    EXPECT_EQ(g.finddata(1, 0), 1);
    g.minsph = 0;
    g.maxsph = 0;
    g.setselection(-25, -25, 0, 0); // outside the limits
    EXPECT_EQ(g.finddata(-1, 0), 0);

    QTableWidget table;
    // Opens the limits again, which were narrowed to sphere 0 for the check above.
    g.minsph = -3000;
    g.maxsph = 3000;
    g.drawsetgrid(&table, false, true);
    // Starts false, so the first call has to set the flag when it finds a cell to focus.
    bool moving = false;
    g.setfocus(&table, moving, -25, 0);
    EXPECT_TRUE(moving);
    EXPECT_EQ(table.currentRow(), g.findgridrowfromsph(-25));
    // A plus cylinder on a minus-cylinder display is transposed to the cell that shows it.
    g.setfocus(&table, moving, -200, 100);
    int row = 0, col = 0;
    // -2.00 plus 1.00 gives sphere -1.00 with cylinder -1.00, the cell expected to have the focus.
    g.findgridrowcolfromsphcyl(row, col, -100, -100);
    EXPECT_EQ(QList<int>({table.currentRow(), table.currentColumn()}), QList<int>({row, col}));
    EXPECT_EQ(cell(table, 0, col), QStringLiteral("-1.00"));
    g.setfocus(&table, moving, 3000, 800);
    // Transposed, this power is 38.00 / -8.00; no row goes beyond 30.00, so the flag is cleared.
    EXPECT_FALSE(moving);
}

TEST_F(CatalogueTest, BaseAddGridUsesOneMappingForHeadingsCellsAndFocus)
{
    rangedefn g;
    g.setbases({QStringLiteral("4.00:1.00::2.00:R"), QStringLiteral("6.00:1.50::2.50:R"),
                QStringLiteral("8.00:2.00::2.00:L")});
    g.sfrulestodata(1);
    // The same checks run in both row orders, because the headings, the cells and the focus must
    // all turn round together.
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        QTableWidget table;
        g.drawsetsfgrid(&table, reverse);
        // Adds from the lowest covered one, 1.00, to the highest, 2.50.
        EXPECT_EQ(table.columnCount(), 8);
        EXPECT_EQ(table.rowCount(), 4);
        EXPECT_EQ(cell(table, 0, 1), QStringLiteral("1.00"));
        EXPECT_EQ(cell(table, 0, 7), QStringLiteral("2.50"));
        for (int r = 1; r < table.rowCount(); ++r) {
            QString eye;
            const int base = g.findgridbasefromrow(r, eye);
            EXPECT_EQ(cell(table, r, 0), rangedefn::makebase(base) + eye);
            // Going from row to base and back must return the same row; the eye is needed as well,
            // since it is part of what identifies a base.
            EXPECT_EQ(g.findgridrowfrombase(base, eye), r);
            for (int c = 1; c < table.columnCount(); ++c) {
                const int add = g.findgridaddfromcol(c);
                EXPECT_EQ(cell(table, 0, c), QString::number(add / 100.0, 'f', 2));
                EXPECT_EQ(cell(table, r, c), QString::number(g.finddata(g.findrowfrombase(base, eye),
                                                                        rangedefn::findcolfromadd(add))));
            }
        }
        bool moving = false;
        // The eye may be given as a word: "Right" finds the base listed with R.
        g.setsffocus(&table, moving, QStringLiteral("Right"), 250, 600);
        EXPECT_TRUE(moving);
        EXPECT_EQ(cell(table, table.currentRow(), 0), QStringLiteral("06.00R"));
        EXPECT_EQ(cell(table, 0, table.currentColumn()), QStringLiteral("2.50"));
        EXPECT_EQ(cell(table, table.currentRow(), table.currentColumn()), QStringLiteral("1"));
        g.setsffocus(&table, moving, QStringLiteral("L"), 250, 600); // no such base and eye
        EXPECT_FALSE(moving);
    }
}

TEST_F(CatalogueTest, DiameterColours)
{
    rangedefn g;
    // At the same index 9 the labels "65" and "6.5" get different colours, so the label takes part
    // in the choice. Indexes 47 and 57 share a colour, so the palette repeats.
    EXPECT_EQ(rangedefn::nextpalettecolor(9, QStringLiteral("65")), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(rangedefn::nextpalettecolor(9, QStringLiteral("6.5")), QColor(0x64, 0x95, 0xED));
    EXPECT_EQ(rangedefn::nextpalettecolor(47, QStringLiteral("x")), QColor(0x87, 0xCE, 0xEB));
    EXPECT_EQ(rangedefn::nextpalettecolor(57, QStringLiteral("x")), QColor(0x87, 0xCE, 0xEB));

    // White stands for a cell that has no colour yet.
    const QColor none(Qt::white);
    const QColor c65 = g.assignnextcolor(none, QStringLiteral("65"));
    EXPECT_EQ(c65, QColor(0xFF, 0xFF, 0x00));
    // A second diameter on a cell coloured for 65 gets one colour for the pair, reused later.
    const QColor pair = g.assignnextcolor(c65, QStringLiteral("70"));
    EXPECT_EQ(g.Colordialist.last(), QStringLiteral("65/70"));
    // The index is 1 because the list already held one entry, for 65, when the pair was added.
    EXPECT_EQ(pair, rangedefn::nextpalettecolor(1, QStringLiteral("65/70")));
    EXPECT_EQ(g.assignnextcolor(c65, QStringLiteral("70")), pair);
    // The repeated request found the pair in the list and added nothing, so 65 and 65/70 remain
    // the two entries.
    EXPECT_EQ(g.Colordialist.size(), 2);
    QString dia;
    // Looks the other way, from a colour to its label; a colour that was not handed out gives
    // false.
    EXPECT_TRUE(g.colorassigned(pair, dia));
    EXPECT_EQ(dia, QStringLiteral("65/70"));
    EXPECT_FALSE(g.colorassigned(QColor(1, 2, 3), dia));
}
