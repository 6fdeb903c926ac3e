/*
 * Checks the range grid, which marks the available powers as cells and can be filled from text
 * rules or turned back into them. Rows are spheres and columns cylinders in steps of 0.25; in the
 * base and add grid, rows are entries of baselist and columns are adds. Rules go in through rules
 * and rulestodata, and datatorules writes the same member from data. Most conversions are judged
 * by painting the resulting rules again and comparing cells, since different rules can describe
 * the same area.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/rangegrid.h"

#include <memory>
#include <random>

using cataloguetest::CatalogueTest;

namespace
{
// Builds a grid by painting the given rules with 1, the value that the lookups in the tests
// expect; the caller owns the result.
std::unique_ptr<rangedefn> gridwith(const QStringList &rules)
{
    auto g = std::make_unique<rangedefn>();
    g->rules = rules;
    g->rulestodata(1);
    return g;
}

// Grid to rules, then the rules back into a fresh grid: the cells must be exactly the same.
void expectexactroundtrip(const rangedefn &g)
{
    rangedefn copy;
    // Just the cells are copied, so the rules have to be worked out from them alone.
    copy.data = g.data;
    copy.datatorules(1);
    const QStringList rules = copy.rules;
    // Painting drops the previous fill first, so the cells compared below come from the rules and
    // not from the copy made above.
    copy.rulestodata(1);
    for (int r = rangedefn::minrow; r <= rangedefn::maxrow; ++r) {
        for (int c = 0; c <= rangedefn::maxcol; ++c) {
            // Compares set against unset, not the stored values. The assertion leaves this helper
            // at the first difference, which keeps a bad grid from printing thousands of lines.
            ASSERT_EQ(copy.finddata(r, c) != 0, g.finddata(r, c) != 0)
                << "row " << r << " column " << c << " rules " << rules.join(QLatin1Char(' ')).toStdString();
        }
    }
}
} // namespace

TEST_F(CatalogueTest, RangeGridConversions)
{
    rangedefn g;
    // Rows are 25 hundredths apart and end at 120 on either side, so 3025 is held at 120 (30.00)
    // and -9000 at -120. For cylinders the sign is dropped: -125 is column 5, and 5000 stops at
    // column 32 (8.00).
    EXPECT_EQ(g.findrowfromsph(-10), 0);
    EXPECT_EQ(g.findrowfromsph(3025), 120);
    EXPECT_EQ(g.findrowfromsph(-9000), -120);
    EXPECT_EQ(g.findcolfromcyl(-125), 5);
    EXPECT_EQ(g.findcolfromcyl(5000), 32);
    // The high cylinder grid starts at 8.00, so 10.00 is column (1000 - 800) / 25 = 8 and 4.00
    // falls back to column 0.
    g.highcyl = true;
    EXPECT_EQ(g.findcolfromcyl(-1000), 8);
    EXPECT_EQ(g.findcolfromcyl(400), 0);
    EXPECT_EQ(rangedefn::makebase(425), QStringLiteral("04.25"));
    EXPECT_EQ(rangedefn::makebase(-50), QStringLiteral("-0.50"));
    EXPECT_EQ(rangedefn::makebase(1000), QStringLiteral("10.00"));

    // A prescription of -2.00 / -1.00 is looked up at -3.00 / +1.00.
    auto h = gridwith({QStringLiteral("-3.00:1.00:-3.00:1.00:B")});
    EXPECT_EQ(h->findsphcyldata(-200, -100), 1);
    EXPECT_EQ(h->findsphcyldata(-300, 100), 1);
    // A plus cylinder is taken as it stands, so the same sphere now addresses a different cell.
    EXPECT_EQ(h->findsphcyldata(-200, 100), 0);
    int sph = 9, cyl = 9;
    h->findfirst(sph, cyl);
    EXPECT_EQ(QList<int>({sph, cyl}), QList<int>({-300, 100}));
    h->findlast(sph, cyl);
    EXPECT_EQ(QList<int>({sph, cyl}), QList<int>({-300, 100}));
}

TEST_F(CatalogueTest, RangeGridRulesFillTheirShapes)
{
    struct row {
        const char *rule;
        QList<QPair<int, int>> set; // rows and columns that must be set (others near them must not)
        int count;                  // number of set cells
    };
    // Block B covers rows -2 to 0 and columns 1 to 3, 9 cells. Shape C holds the cells whose row
    // and column add up to at most 3, so 4 + 3 + 2 + 1 = 10. Shapes 1 to 4 each take 6 of the 9
    // cells of a square. An unknown, empty or absent shape paints nothing.
    const row rows[] = {
        {"-0.50:0.25:0.00:0.75:B", {{-2, 1}, {-2, 3}, {0, 1}, {0, 3}}, 9},
        {"0.00:0.00:0.75:0.75:C", {{0, 0}, {0, 3}, {1, 2}, {2, 1}, {3, 0}}, 10},
        {"0.00:0.00:0.50:0.50:1", {{0, 0}, {1, 1}, {2, 2}}, 6},
        {"0.00:0.00:0.50:0.50:2", {{0, 2}, {1, 1}, {2, 0}}, 6},
        {"0.00:0.00:0.50:0.50:3", {{0, 0}, {1, 1}, {2, 2}, {2, 0}}, 6},
        {"0.00:0.00:0.50:0.50:4", {{0, 2}, {1, 1}, {2, 0}, {2, 2}}, 6},
        {"0.00:0.00:0.50:0.50:Z", {}, 0},
        // A minus cylinder is transposed first: -1.00 / -0.50 becomes -1.50 / +0.50.
        {"-1.00:-0.50:-1.00:-0.50:B", {{-6, 2}}, 1},
        {"1.00:0.00:2.00:1.00:", {}, 0},
        {"1.00:0.00:2.00", {}, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.rule);
        auto g = gridwith({QString::fromLatin1(r.rule)});
        // Counting over the whole grid also catches cells painted outside the intended shape,
        // which the list of expected cells cannot show.
        int count = 0;
        for (int row = rangedefn::minrow; row <= rangedefn::maxrow; ++row)
            for (int c = 0; c <= rangedefn::maxcol; ++c)
                count += g->finddata(row, c) != 0;
        EXPECT_EQ(count, r.count);
        for (const auto &cell : r.set)
            EXPECT_EQ(g->finddata(cell.first, cell.second), 1) << cell.first << "," << cell.second;
        expectexactroundtrip(*g);
    }
}

TEST_F(CatalogueTest, RangeGridBoundsFollowTheLastFill)
{
    rangedefn g;
    g.rules = {QStringLiteral("-4.00:0.00:-2.00:1.00:B")};
    g.rulestodata(1);
    EXPECT_TRUE(g.withinsetrange(-300, 50));
    // The second fill must replace the bounds rather than widen them, or -3.00 would still count
    // as inside.
    g.rules = {QStringLiteral("1.00:0.00:2.00:0.50:B")};
    g.rulestodata(1);
    EXPECT_FALSE(g.withinsetrange(-300, 50));
    EXPECT_TRUE(g.withinsetrange(150, 25));
    EXPECT_EQ(g.finddata(-12, 2), 0); // the first range is gone
    // Makerule widens a staircase to its cylinder span.
    EXPECT_EQ(rangedefn::makerule(0, 25, 100, 0, QStringLiteral("1")),
              QStringLiteral("0.00:0.00:1.00:1.00:1"));
    EXPECT_EQ(rangedefn::makerule(0, 25, 100, 0, QStringLiteral("B")),
              QStringLiteral("0.00:0.00:0.25:1.00:B"));
}

TEST_F(CatalogueTest, GridToRulesFindsTheLargestShapes)
{
    struct row {
        QList<QPair<int, int>> cells;
        QStringList rules;
    };
    // A rule reads sphere from, cylinder from, sphere to, cylinder to, shape; the cell at row 4,
    // column 3 is 1.00 and 0.75. The cases at rows 119 and 120 make the search stop at the last
    // row. Three cells of a two by two square must come out as one triangle, with the shape
    // telling which corner is absent.
    const row rows[] = {
        {{{4, 3}}, {"1.00:0.75:1.00:0.75:B"}},
        {{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}, {"0.00:0.00:0.50:0.50:B"}},
        {{{0, 0}, {0, 1}, {1, 0}}, {"0.00:0.00:0.25:0.25:C"}},
        {{{120, 0}, {120, 1}}, {"30.00:0.00:30.00:0.25:B"}},
        {{{119, 0}, {119, 1}, {120, 0}, {120, 1}}, {"29.75:0.00:30.00:0.25:B"}},
        {{{0, 0}, {1, 0}, {1, 1}}, {"0.00:0.00:0.25:0.25:3"}},
        {{{0, 1}, {1, 0}, {1, 1}}, {"0.00:0.00:0.25:0.25:4"}},
        {{{0, 0}, {0, 1}, {1, 1}}, {"0.00:0.00:0.25:0.25:1"}},
    };
    for (const row &r : rows) {
        rangedefn g;
        for (const auto &cell : r.cells)
            g.setdata(cell.first, cell.second, 1);
        g.datatorules(1);
        EXPECT_EQ(g.rules, r.rules);
        expectexactroundtrip(g);
    }
}

TEST_F(CatalogueTest, GridToRulesCoversACutStaircase)
{
    // Row 0 holds columns 0-3, row 1 columns 1-3, row 2 column 3: the staircase found from the first cell
    // is cut to its right-hand triangle and must not lose the cells to its left.
    rangedefn g;
    for (int c = 0; c <= 3; ++c)
        g.setdata(0, c, 1);
    for (int c = 1; c <= 3; ++c)
        g.setdata(1, c, 1);
    g.setdata(2, 3, 1);
    g.datatorules(1);
    expectexactroundtrip(g);
    // Paints the rules once more to name the two cells at the left of the first row that a cut
    // could drop.
    rangedefn back;
    back.rules = g.rules;
    back.rulestodata(1);
    EXPECT_EQ(back.finddata(0, 0), 1);
    EXPECT_EQ(back.finddata(0, 1), 1);
}

TEST_F(CatalogueTest, GridToRulesIsExactOnRandomGrids)
{
    // The fixed seed gives the same grids on every run, so a failing round can be repeated.
    std::mt19937 random(17);
    for (int round = 0; round < 200; ++round) {
        rangedefn g;
        // Densities run from 20 to 89 percent, from scattered cells to nearly solid areas where
        // large shapes overlap.
        const int density = 20 + round % 70;
        const int rowfrom = int(random() % 241) - 120;
        // A band has at most 40 rows and is cut at the last row, so some bands touch the edge of
        // the grid.
        const int rowto = std::min(120, rowfrom + int(random() % 40));
        for (int r = rowfrom; r <= rowto; ++r)
            for (int c = 0; c <= rangedefn::maxcol; ++c)
                if (int(random() % 100) < density)
                    g.setdata(r, c, 1);
        SCOPED_TRACE(round);
        expectexactroundtrip(g);
    }
}

TEST_F(CatalogueTest, GridRulesAsBlocksAndValueIds)
{
    rangedefn g;
    g.rules = {QStringLiteral("-2.00:0.00:-1.00:0.50:B"), QStringLiteral("0.00:0.00:0.50:0.50:C"),
               QStringLiteral("1.00:0.00:1.50:0.50:3")};
    g.valueforrules = {QStringLiteral("A"), QString(), QStringLiteral("B")};
    g.rulestodata(1);
    // The block rule stays one block, while the two triangles are split into one block per row, as
    // their width changes: 1 + 3 + 3 = 7. A block lists both spheres first and then both
    // cylinders.
    QStringList blocks;
    g.rulesasblocks(blocks);
    EXPECT_EQ(blocks,
              QStringList({" -2.00 -1.00  0.00  0.50", "  0.00  0.00  0.00  0.50", "  0.25  0.25  0.00  0.25",
                           "  0.50  0.50  0.00  0.00", "  1.00  1.00  0.00  0.00", "  1.25  1.25  0.00  0.25",
                           "  1.50  1.50  0.00  0.50"}));
    // Value ids: the first rule's id carries over to the second, whose line is empty.
    EXPECT_EQ(g.findvaluedata(-8, 0), QStringLiteral("A"));
    EXPECT_EQ(g.findvaluedata(0, 0), QStringLiteral("A"));
    EXPECT_EQ(g.findvaluedata(4, 0), QStringLiteral("B"));
    g.rulestodata(1);
    EXPECT_EQ(g.findvaluedata(4, 0), QStringLiteral("B")); // not listed twice
    g.clearvaluedata();
    EXPECT_EQ(g.findvaluedata(4, 0), QString());
}

TEST_F(CatalogueTest, BaseAndAddGrid)
{
    rangedefn g;
    // An entry gives base, lowest add, highest add and eye. Its place in the list becomes its row,
    // and "8" is padded to 08.00.
    g.setbases({QStringLiteral("4.25:1.00::2.00:R"), QStringLiteral("6.00:1.50::1.75:L"),
                QStringLiteral("8:2.00::1.00:R")});
    EXPECT_EQ(g.baselist, QStringList({"04.25R", "06.00L", "08.00R"}));
    g.sfrulestodata(1);
    // Columns are adds in steps of 0.25, so 1.00 to 2.00 covers columns 4 to 8.
    EXPECT_EQ(g.finddata(0, 4), 1);
    EXPECT_EQ(g.finddata(0, 8), 1);
    EXPECT_EQ(g.finddata(0, 9), 0);
    EXPECT_EQ(g.finddata(1, 6), 1);
    EXPECT_EQ(g.finddata(1, 7), 1);
    EXPECT_EQ(g.finddata(2, 4), 0); // from above to sets nothing
    // Base and eye are matched together: 6.00 exists for the left eye alone, so asking for the
    // right gives -1.
    EXPECT_EQ(g.findrowfrombase(600, QStringLiteral("L")), 1);
    EXPECT_EQ(g.findrowfrombase(600, QStringLiteral("R")), -1);
    QString eye;
    EXPECT_EQ(g.findbasefromrow(2, eye), 800);
    EXPECT_EQ(eye, QStringLiteral("R"));
    // Past the last base the result is -9999 and the eye is set to B, so the R from the call
    // before does not linger.
    EXPECT_EQ(g.findbasefromrow(3, eye), -9999);
    EXPECT_EQ(eye, QStringLiteral("B"));
    EXPECT_EQ(g.minbase(), 425);
    EXPECT_EQ(g.maxbase(), 800);
    EXPECT_TRUE(g.validbase(425, QStringLiteral("R")));
    g.addlist = {QStringLiteral("1.00")};
    EXPECT_TRUE(g.validadd(100));
    EXPECT_FALSE(g.validadd(125));
    int base = 0, add = 0;
    // Finds the first covered cell, row 0 and column 4, and reports it as powers in hundredths.
    g.findsffirst(base, add, eye);
    EXPECT_EQ(QList<int>({base, add}), QList<int>({425, 100}));
}
