// Blocks other than the traces (a lens thickness, a crib outline) carry R and A records of their own: they
// are never read as a trace and are kept whole wherever the traces are rewritten.

#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include "common/testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace
{

// The job of the fixture: two 100-point ASCII eyes, then HBOX, DBL and a 72-value thickness block.
void readthicknessjob(tomafileobj &oma)
{
    EXPECT_TRUE(oma.readomafile(testsupport::dataPath(QStringLiteral("tracedata/thickness.oma"))));
    oma.omastrtolist();
}

// The thickness block: its format record and the data records after it.
QStringList thicknessblock(const QStringList &list)
{
    const qsizetype at = list.indexOf(QStringLiteral("STHKFMT=1;72;E;B;F"));
    if (at < 0)
        return {};
    QStringList block{list.at(at)};
    for (qsizetype i = at + 1; i < list.size() && list.at(i).startsWith(QLatin1StringView("R=")); ++i)
        block << list.at(i);
    return block;
}

// Both eyes decode with 100 points and nothing flagged.
void expectcleaneyes(const QStringList &list)
{
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    ASSERT_TRUE(shape.extractradiilistfromomalist2(list, &right, &left, true));
    EXPECT_EQ(right.readcount(), 100);
    EXPECT_EQ(left.readcount(), 100);
    EXPECT_FALSE(right.invalidnumberofpoints);
    EXPECT_FALSE(left.invalidnumberofpoints);
    EXPECT_TRUE(right.goodtrace()) << right.traceerrormessage.toStdString();
    EXPECT_TRUE(left.goodtrace()) << left.traceerrormessage.toStdString();
    EXPECT_EQ(left.trcfmtstr, QStringLiteral("1;100;E;L;F"));
}

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QLatin1StringView(t);
    return out;
}

} // namespace

TEST(OtherBlocks, ThicknessAfterTheTraceIsReadAsNoTraceAndSurvivesWritingBack)
{
    tomafileobj oma;
    readthicknessjob(oma);
    const QStringList block = thicknessblock(oma.omalist);
    ASSERT_EQ(block.size(), 9);
    expectcleaneyes(oma.omalist);
    EXPECT_EQ(oma.checkvalidtrace(), 0);
    QString message;
    EXPECT_TRUE(oma.goodtrace(true, message)) << message.toStdString();

    // Written back (both passes), saved and read again: the block is still there, whole and in place
    // after the traces, and the eyes still read the same.
    tradiilist shape, right, left, zshape, rightz, leftz;
    shape.extractradiilistfromomalist2(oma.omalist, &right, &left, true);
    tradiilist::passradiilisttoomalist2(oma.omalist, &right, &left, true);
    zshape.extractradiilistfromomalist2(oma.omalist, &rightz, &leftz, false);
    tradiilist::passradiilisttoomalist2(oma.omalist, &rightz, &leftz, false);
    oma.listtoomastr();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("job.oma"));
    ASSERT_TRUE(oma.writeomafile(name));
    tomafileobj again;
    ASSERT_TRUE(again.readomafile(name));
    again.omastrtolist();
    EXPECT_EQ(thicknessblock(again.omalist), block);
    EXPECT_GT(again.omalist.indexOf(block.first()),
              again.omalist.indexOf(QStringLiteral("TRCFMT=1;100;E;L;F")));
    expectcleaneyes(again.omalist);
    tradiilist shape2, right2, left2;
    shape2.extractradiilistfromomalist2(again.omalist, &right2, &left2, true);
    EXPECT_EQ(right2.radiilist, right.radiilist);
    EXPECT_EQ(left2.radiilist, left.radiilist);

    // The job operations that rebuild the traces keep the block too.
    tomafileobj mirrorjob;
    readthicknessjob(mirrorjob);
    mirrorjob.omalist.removeIf(
        [](const QString &l) { return l.startsWith(QLatin1StringView("TRCFMT=1;100;E;L")); });
    mirrorjob.MakeMirror();
    EXPECT_EQ(thicknessblock(mirrorjob.omalist), block);
    expectcleaneyes(mirrorjob.omalist);

    tomafileobj copyjob;
    readthicknessjob(copyjob);
    QStringList ascii;
    ASSERT_TRUE(copyjob.omafileasascii(&ascii, false, 50, false));
    EXPECT_EQ(thicknessblock(ascii), block);

    tomafileobj removed;
    readthicknessjob(removed);
    removed.removetracedata(false);
    removed.removezdata();
    EXPECT_EQ(thicknessblock(removed.omalist), block);
    EXPECT_EQ(removed.omalist.filter(QStringLiteral("R=")).size(), 8);

    // Keeping the trace records only drops the block whole: no data record is left to join a trace.
    tomafileobj kept;
    readthicknessjob(kept);
    kept.keeptracedata(true);
    EXPECT_TRUE(thicknessblock(kept.omalist).isEmpty());
    EXPECT_EQ(kept.omalist.filter(QStringLiteral("R=")).size(), 20);
}

TEST(OtherBlocks, NewTraceRecordsNeverLandInsideAnotherBlock)
{
    tomafileobj source;
    readthicknessjob(source);
    tradiilist shape, right, left;
    shape.extractradiilistfromomalist2(source.omalist, &right, &left, true);

    const QStringList block =
        lines({"STHKFMT=1;20;E;B;F", "R=1200;1210;1220;1230;1240;1250;1260;1270;1280;1290",
               "R=1300;1310;1320;1330;1340;1350;1360;1370;1380;1390", "A=0;1800"});
    const QStringList crib = lines({"CRIBFMT=1;3;E;R;F", "R=2000;2010;2020"});
    const struct {
        const char *name;
        QStringList list;
        QStringList keptwhole;
    } cases[] = {
        // The block opens at line 2, so the usual insertion point (the fourth line) is inside it.
        {"no trace yet", lines({"REQ=FIL", "JOB=1"}) + block + lines({"LIND=1.5"}), block},
        // The block comes first and the old trace after it.
        {"block before the trace",
         lines({"REQ=FIL", "JOB=1", "DO=B"}) + block + lines({"TRCFMT=1;12;E;R;F", "R=1;2;3"}), block},
        // A crib outline keeps its records as well.
        {"crib", lines({"REQ=FIL", "JOB=1"}) + crib + lines({"DO=B"}), crib},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList list = c.list;
        tradiilist::passradiilisttoomalist2(list, &right, &left, true);
        const qsizetype at = list.indexOf(c.keptwhole.first());
        ASSERT_GE(at, 0);
        EXPECT_EQ(list.mid(at, c.keptwhole.size()), c.keptwhole);
        expectcleaneyes(list);
        // The angle records of the block are no trace angles.
        QStringList rightangles, leftangles;
        EXPECT_FALSE(tradiilist::extractanglelistfromomalist2(list, rightangles, leftangles, true));
    }
}

TEST(OtherBlocks, TraceMergeLeavesAnotherBlocksRecordsOut)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("source.oma"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("REQ=LAB\r\nJOB=55\r\nTRCFMT=1;4;E;R;F\r\nR=1;2;3;4\r\nSTHKFMT=1;2;E;B;F\r\nR=9;9\r\n");
    }
    tomafileobj oma;
    oma.omalist = lines({"JOB=55", "DO=B"});
    oma.mergeomatracefile(name);
    EXPECT_EQ(oma.omalist, lines({"REQ=FIL", "JOB=55", "DO=B", "TRCFMT=1;4;E;R;F", "R=1;2;3;4"}));
}
