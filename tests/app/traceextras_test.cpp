// Frame curve and drill editor choice of a listed job.

#include "app/traceextras.h"

#include "tracedata/omafile.h"

#include <gtest/gtest.h>

namespace
{

// Checks how a job's records become a frame curve and a choice of drill editor. Curve text is read
// into hundredths for each eye; readtraceextras collects the records and counts the drills, and
// choosedrilleditor decides from those counts, the trace format and a setting.
TEST(TraceExtras, FrameCurveOfBothEyes)
{
    struct tcase {
        const char *fcrv;
        int right, left, average;
        bool differ;
    };
    // A single usable value serves both eyes: 5.25;~ gives 525 twice. Only a gap above 50 counts
    // as a difference, so 500 and 450 do not differ while 400 and 451 do.
    const tcase cases[] = {
        {"5.25;4.50", 525, 450, 488, true}, // 487.5 to the even neighbour
        {"5.25;~", 525, 525, 525, false},
        {"5.25", 525, 525, 525, false},
        {"5.25;", 525, 525, 525, false},
        {"5.00;4.50", 500, 450, 475, false}, // exactly 0.50 apart
        {"4.00;4.51", 400, 451, 426, true},  // 425.5 to the even neighbour
        {"x;y", 0, 0, 0, false},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.fcrv);
        const framecurve curve = readframecurve(QString::fromUtf8(c.fcrv));
        EXPECT_EQ(curve.right, c.right);
        EXPECT_EQ(curve.left, c.left);
        EXPECT_EQ(curve.average, c.average);
        EXPECT_EQ(curve.differ, c.differ);
    }
}

TEST(TraceExtras, RecordsAndTheDrillEditor)
{
    tomafileobj job;
    job.omalist = {QStringLiteral("JOB=1"),
                   QStringLiteral("FCRV=5.25;4.50"),
                   QStringLiteral("TRCFMT=1;400;E;R;P"),
                   QStringLiteral("R=1"),
                   QStringLiteral("TRCFMT=1;400;E;L;F"),
                   QStringLiteral("DRILL=R;1;2;1"),
                   QStringLiteral("drill=L;1;2;1"),
                   QStringLiteral("DRILLE=R;C;1;2;1")};
    const traceextras extras = readtraceextras(job);
    EXPECT_TRUE(extras.hasfcrv);
    EXPECT_EQ(extras.fcrv, QStringLiteral("5.25;4.50"));
    EXPECT_EQ(extras.trcfmt, QStringLiteral("1;400;E;R;P"));
    // DRILL and the lower-case drill both count; DRILLE starts the same but is counted apart.
    EXPECT_EQ(extras.drillcount, 2);
    EXPECT_EQ(extras.drillecount, 1);

    struct tcase {
        const char *name;
        const char *trcfmt;
        int drill, drille;
        bool drilledit;
        bool offered, drilleeditor;
    };
    // With drilledit set, a trace format ending in p or the presence of drill records gets editing
    // offered. The drille flag is false only for DRILL records without DRILLE: counts 2 and 0 give
    // false, 2 and 1 give true.
    const tcase cases[] = {
        {"drill editing off", "1;400;E;R;P", 1, 1, false, false, true},
        {"plain trace", "1;400;E;R;F", 0, 0, true, false, true},
        {"pattern trace", "1;400;E;R;p", 0, 0, true, true, true},
        {"DRILLE records", "1;400;E;R;F", 0, 2, true, true, true},
        {"DRILL records only", "1;400;E;R;F", 2, 0, true, true, false},
        {"both kinds", "1;400;E;R;F", 2, 1, true, true, true},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        traceextras e;
        e.trcfmt = QString::fromUtf8(c.trcfmt);
        e.drillcount = c.drill;
        e.drillecount = c.drille;
        const drillchoice choice = choosedrilleditor(e, c.drilledit);
        EXPECT_EQ(choice.editdrill, c.offered);
        EXPECT_EQ(choice.drille, c.drilleeditor);
    }
}

} // namespace
