// Feeds bytes to the power-range grid. Odd first byte: the rest is a list of rules, one a line, read into
// the grid; even: the rest sets grid cells directly (one bit a cell). Either way the grid's rules, read
// back, must give exactly the same cells.

#include "labdata/catalogue/rangegrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    auto grid = std::make_unique<rangedefn>();
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        grid->highcyl = (data[0] & 2) != 0;
        grid->rules = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
        grid->rulestodata(1);
        QStringList blocks;
        grid->rulesasblocks(blocks);
        grid->setbases(grid->rules);
        grid->sfrulestodata(1);
        grid->rules = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
        grid->highcyl = false;
        grid->rulestodata(1);
    } else {
        // Start anywhere on the grid, so the edges (rows -120 and 120, column 32) are reached.
        const int start = (data[0] >> 1) * 64;
        for (qsizetype i = 0; i < bytes.size() * 8; ++i) {
            if ((uint8_t(bytes.at(i / 8)) >> (i % 8)) & 1) {
                const qsizetype cell = (start + i) % (rangedefn::rows * rangedefn::cols);
                grid->setdata(int(cell / rangedefn::cols) + rangedefn::minrow, int(cell % rangedefn::cols),
                              1);
            }
        }
    }
    const rangedefn::tgriddata before = grid->data;
    // Cells hold any non-zero value after a fill with 1; only availability counts.
    auto copy = std::make_unique<rangedefn>();
    for (int r = 0; r < rangedefn::rows; ++r)
        for (int c = 0; c < rangedefn::cols; ++c)
            copy->data[r][c] = before[r][c] != 0 ? 1 : 0;
    copy->datatorules(1);
    copy->rulestodata(1);
    for (int r = 0; r < rangedefn::rows; ++r)
        for (int c = 0; c < rangedefn::cols; ++c)
            if ((copy->data[r][c] != 0) != (before[r][c] != 0))
                std::abort();
    return 0;
}
