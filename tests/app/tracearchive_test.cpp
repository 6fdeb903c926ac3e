// Moving jobs into an archive folder: never over an archived job or a twin left there unasked, the
// job's own twin along, and a replaced job's twin gone with it.

#include "app/jobfamily.h"
#include "app/tracearchive.h"

#include "capturejobs.h"

#include "common/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using capturejobs::readlines;
using capturejobs::writejob;

namespace
{

// The start's archiving, in a process of its own: every job of <root>/traces into its Archive folder.
int startarchiver(const QString &root)
{
    const QString folder = root + QStringLiteral("/traces/");
    archivejobsbeside(folder, QDir(folder).entryList({QStringLiteral("*.oma")}, QDir::Files, QDir::Name),
                      folder + QStringLiteral("Archive/"));
    return 0;
}
const bool archiverregistered = testsupport::registerChild("startarchiver", startarchiver);

// The trace folder of a start: job 5002 with its twin and job 5003, the archive holding an earlier
// 5002 with its twin. Each file's single line names it.
const QStringList startfiles{"traces/5002.oma", "traces/5002.nidek", "traces/5003.oma",
                             "traces/Archive/5002.oma", "traces/Archive/5002.nidek"};

void writestart(const QString &root)
{
    QDir().mkpath(root + QStringLiteral("/traces/Archive"));
    for (const QString &file : startfiles)
        ASSERT_TRUE(writejob(root + QLatin1Char('/') + file, {file}));
}

// How often each file's line stands in the files below root.
QMap<QString, int> itemcounts(const QString &root)
{
    QMap<QString, int> counts;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        for (const QString &line : readlines(it.next()))
            ++counts[line];
    return counts;
}

// The archiver under strace, killed at the n-th call; true when it was killed, false when it ended.
bool killedarchiver(const QString &root, const QString &call, int n)
{
    QProcess child;
    testsupport::startChild(child, "startarchiver", root,
                            {QStringLiteral("/usr/bin/env"), QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
                             QStringLiteral("/usr/bin/strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                             QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                             QStringLiteral("trace=") + call, QStringLiteral("-e"),
                             QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call).arg(n)});
    EXPECT_TRUE(child.waitForFinished(60000));
    return !(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0);
}

} // namespace

// Archiving at start killed before any of its file operations, then the next start: every job and
// twin is still in exactly one place, and the job archived before keeps its name and its twin.
TEST(TraceArchive, AStartKilledAtAnyFileOperationLeavesEachJobInOnePlace)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int killed = 0;
    for (const QString &call :
         {QStringLiteral("rename"), QStringLiteral("renameat"), QStringLiteral("renameat2"),
          QStringLiteral("unlink"), QStringLiteral("unlinkat")}) {
        for (int n = 1; n <= 30; ++n) {
            SCOPED_TRACE(QStringLiteral("%1 #%2").arg(call).arg(n).toStdString());
            const QString root = dir.path() + QStringLiteral("/%1-%2").arg(call).arg(n);
            ASSERT_NO_FATAL_FAILURE(writestart(root));
            const bool cut = killedarchiver(root, call, n);
            // The next start finishes the move that was cut, as the program's start does before it
            // archives, then the work.
            finishjobfamilymoves(root + QStringLiteral("/traces/"));
            ASSERT_EQ(startarchiver(root), 0);
            QMap<QString, int> expected;
            for (const QString &file : startfiles)
                expected[file] = 1;
            EXPECT_EQ(itemcounts(root), expected);
            EXPECT_EQ(readlines(root + QStringLiteral("/traces/Archive/5002.oma")),
                      QStringList{"traces/Archive/5002.oma"});
            EXPECT_EQ(readlines(root + QStringLiteral("/traces/Archive/5002.nidek")),
                      QStringList{"traces/Archive/5002.nidek"});
            if (!cut)
                break;
            ++killed;
        }
    }
    EXPECT_GE(killed, 3) << "the archiver was never cut between its moves";
}

TEST(TraceArchive, AJobGoesBesideWhatTheArchiveHoldsUnlessToldToReplaceIt)
{
    const struct {
        const char *label;
        QStringList traces;  // files of the trace folder besides the job B2.oma
        QStringList archive; // files the archive holds before
        bool replace;        // the caller replaces what the name holds
        const char *stem;    // where the job lands
        QStringList after;   // the archive afterwards
    } cases[] = {
        {"free", {}, {}, false, "B2", {"B2.oma"}},
        {"free with twin", {"B2.nidek"}, {}, false, "B2", {"B2.nidek", "B2.oma"}},
        {"archived job",
         {"B2.nidek"},
         {"B2.oma", "B2.nidek"},
         false,
         "B2_2",
         {"B2.nidek", "B2.oma", "B2_2.nidek", "B2_2.oma"}},
        {"a twin left without its job",
         {},
         {"B2.oma", "B2_2.nidek"},
         false,
         "B2_3",
         {"B2.oma", "B2_2.nidek", "B2_3.oma"}},
        // An archived job whose name differs only in letter case is another job: this one goes in
        // under its own name beside it.
        {"letter case", {}, {"b2.oma"}, false, "B2", {"B2.oma", "b2.oma"}},
        {"replaced, without a twin", {}, {"B2.oma", "B2.nidek"}, true, "B2", {"B2.oma"}},
        {"replaced, with its twin", {"B2.nidek"}, {"B2.oma", "B2.nidek"}, true, "B2", {"B2.nidek", "B2.oma"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString traces = dir.path() + QStringLiteral("/traces/");
        const QString archive = dir.path() + QStringLiteral("/archive/");
        QDir().mkpath(traces);
        QDir().mkpath(archive);
        ASSERT_TRUE(writejob(traces + QStringLiteral("B2.oma"), {QStringLiteral("JOB=new")}));
        for (const QString &name : c.traces)
            ASSERT_TRUE(writejob(traces + name, {QStringLiteral("new ") + name}));
        for (const QString &name : c.archive)
            ASSERT_TRUE(writejob(archive + name, {QStringLiteral("old ") + name}));
        const tarchiveplace place = archiveplace(QStringLiteral("B2.oma"), archive);
        EXPECT_EQ(place.taken, c.replace || QString::fromLatin1(c.stem) != QLatin1String("B2"));
        const QString stem = c.replace ? place.stem : (place.taken ? place.freestem : place.stem);
        EXPECT_EQ(stem, QString::fromLatin1(c.stem));
        EXPECT_EQ(archivejob(traces, QStringLiteral("B2.oma"), archive, stem), 0);
        EXPECT_EQ(QDir(archive).entryList(QDir::Files, QDir::Name), c.after);
        EXPECT_TRUE(QDir(traces).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(readlines(archive + stem + QStringLiteral(".oma")), QStringList{"JOB=new"});
        for (const QString &name : c.archive) {
            if (c.after.contains(name) && !name.startsWith(stem + QLatin1Char('.'))) {
                EXPECT_EQ(readlines(archive + name), QStringList{QStringLiteral("old ") + name});
            }
        }
    }
}
