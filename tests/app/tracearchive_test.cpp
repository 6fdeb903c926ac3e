// Moving jobs into an archive folder: never over an archived job or a twin left there unasked, the
// job's own twin along, and a replaced job's twin gone with it.

#include "app/tracearchive.h"

#include "capturejobs.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using capturejobs::readlines;
using capturejobs::writejob;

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
        {"letter case", {}, {"b2.oma"}, false, "B2_2", {"B2_2.oma", "b2.oma"}},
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
