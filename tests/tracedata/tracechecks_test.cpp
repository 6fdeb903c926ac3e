// The radius checks of a received trace: every radius from 5.00 to 45.00 mm and no step between
// neighbours above 2.00 mm (0.50 mm for Z data). Traces are decoded the way every received job is,
// in blocks, and the result is compared with adding the same radii one by one.

#include "tracedata/radiilist.h"
#include "tracedata/tracecodecs.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace
{

struct checkcase {
    const char *name;
    QList<int> radii;
    int splitat; // the trace comes in two records, the second from this index (0: one record)
    bool zdata;
    bool invalid;
};

QList<int> flat(int n, int radius = 2500)
{
    return QList<int>(n, radius);
}

QList<int> with(QList<int> radii, int index, int radius)
{
    radii[index] = radius;
    return radii;
}

// A gentle rise to the given step at index, then flat.
QList<int> stepat(int n, int index, int step)
{
    QList<int> radii = flat(n);
    for (int i = index; i < n; ++i)
        radii[i] = 2500 + step;
    return radii;
}

QByteArray record(const QList<int> &radii, int from, int to)
{
    QByteArray out;
    for (int i = from; i < to; ++i) {
        if (i > from)
            out += ';';
        out += QByteArray::number(radii.at(i));
    }
    return out;
}

// The trace decoded from its records, as a received job's shape.
tradiilist decoded(const checkcase &c)
{
    tradiilist shape;
    shape.Zdata = c.zdata;
    const QString trcfmt = QStringLiteral("1;%1;E;R;F").arg(c.radii.size());
    const int split = c.splitat > 0 ? c.splitat : int(c.radii.size());
    EXPECT_TRUE(decodetracerecord(shape, record(c.radii, 0, split), trcfmt));
    if (split < c.radii.size()) {
        EXPECT_TRUE(decodetracerecord(shape, record(c.radii, split, int(c.radii.size())), trcfmt));
    }
    return shape;
}

// The same radii added one at a time.
tradiilist onebyone(const checkcase &c)
{
    tradiilist shape;
    shape.Zdata = c.zdata;
    for (int i = 0; i < c.radii.size(); ++i)
        shape.addradiilist(360.0 * i / c.radii.size(), c.radii.at(i));
    return shape;
}

} // namespace

TEST(ReceivedTraceChecks, RadiusRangeAndStepLimits)
{
    const checkcase cases[] = {
        {"good", flat(400), 0, false, false},
        {"radius 4.99 mm", with(flat(400), 123, 499), 0, false, true},
        {"radius 5.00 mm", with(with(flat(400, 600), 123, 500), 124, 600), 0, false, false},
        {"radius 45.00 mm", with(flat(400, 4400), 7, 4500), 0, false, false},
        {"radius 45.01 mm", with(flat(400, 4400), 7, 4501), 0, false, true},
        {"first radius low", with(flat(400, 600), 0, 499), 0, false, true},
        {"last radius high", with(flat(400, 4400), 399, 4501), 0, false, true},
        {"step 2.00 mm", stepat(400, 200, 200), 0, false, false},
        {"step 2.01 mm", stepat(400, 200, 201), 0, false, true},
        {"step 2.01 mm down", stepat(400, 200, -201), 0, false, true},
        // Blocks of 256 values: a step right across the boundary of two blocks.
        {"step across blocks", stepat(400, 256, 201), 0, false, true},
        {"step 2.00 across blocks", stepat(400, 256, 200), 0, false, false},
        // A step between the last radius of one record and the first of the next.
        {"step across records", stepat(400, 180, 201), 180, false, true},
        {"low radius in the second record", with(flat(400), 390, 499), 180, false, true},
        // Z data: no range, steps up to 0.50 mm.
        {"z good", flat(400, 100), 0, true, false},
        {"z step 0.50 mm", stepat(400, 300, 50), 0, true, false},
        {"z step 0.51 mm", stepat(400, 300, 51), 0, true, true},
    };
    for (const checkcase &c : cases) {
        SCOPED_TRACE(c.name);
        const tradiilist shape = decoded(c);
        const tradiilist reference = onebyone(c);
        ASSERT_EQ(shape.readcount(), c.radii.size());
        if (c.zdata) {
            EXPECT_EQ(shape.invalidzfound, c.invalid);
            EXPECT_EQ(reference.invalidzfound, c.invalid);
        } else {
            EXPECT_EQ(shape.invalidradiifound, c.invalid);
            EXPECT_EQ(reference.invalidradiifound, c.invalid);
        }
        EXPECT_EQ(shape.maxradiusdiff, reference.maxradiusdiff);
    }
}
