// A listing compared with the one before it: the rows stay only when nothing a listing shows could
// differ, and whatever changed in the folder, with the time or in the stores, the rows are those a
// listing without any cache gives.

#include "app/tracelistcache.h"

#include "capturejobs.h"
#include "platform/qtprint.h"

#include "foundation/namevaluelist.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace
{

using capturejobs::jobrecords;

class TraceListSeenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        folder = tmp.path() + QStringLiteral("/traces/");
        cachefile = tmp.path() + QStringLiteral("/work/") + tracelvcachename;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("/work")));
        options.folder = folder;
    }

    // A file written with the time `age` seconds and `msecs` milliseconds before the clock's now.
    static void write(const QString &path, const QStringList &records, const QDateTime &time)
    {
        ASSERT_TRUE(capturejobs::writejob(path, records));
        settime(path, time);
    }
    static void settime(const QString &path, const QDateTime &time)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    QDateTime ago(qint64 secs, int msecs = 0) const { return clock.now().addSecs(-secs).addMSecs(msecs); }

    static QStringList rows(const tracelisting &listing)
    {
        QStringList out;
        for (const tracelvrow &row : listing.rows)
            out << QStringLiteral("%1 %2 %3 %4|%5")
                       .arg(row.filename, row.reference, QString::number(row.modified.toMSecsSinceEpoch()),
                            row.note, row.uploaded);
        return out;
    }
    // The rows of a listing with no cache and nothing seen before.
    QStringList fresh()
    {
        tnamevaluelist nocache;
        tnamevaluelist dates;
        tracelistcache cache(nocache, dates);
        return rows(
            cache.listfolder(options, tmp.filePath(QStringLiteral("fresh%1.txt").arg(++freshlistings))));
    }
    tracelisting list()
    {
        tracelistcache cache(contents, datemodified);
        return cache.listfolder(options, cachefile, &seen);
    }

    QTemporaryDir tmp;
    QString folder;
    QString cachefile;
    int freshlistings = 0;
    platform::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0))};
    platform::ClockOverride clockoverride{clock};
    tnamevaluelist contents;
    tnamevaluelist datemodified;
    tracelistoptions options;
    tracelistseen seen;

    void rowsstayonlywhennothingchanged(bool withlink);
};

// Run with a link among the jobs (its file lies outside the folder, where the folder's watch does not
// reach) and without one (where the watch alone tells whether anything changed).
void TraceListSeenTest::rowsstayonlywhennothingchanged(bool withlink)
{
    const QString target = tmp.filePath(QStringLiteral("linked.job"));
    write(folder + QStringLiteral("a.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18.00")),
          ago(3600, 100));
    write(folder + QStringLiteral("b.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("0")), ago(1800));
    write(folder + QStringLiteral("c.oma"), jobrecords(QStringLiteral("3"), QString()), ago(900));
    write(target, jobrecords(QStringLiteral("4"), QStringLiteral("15.00")), ago(600, 100));
    if (withlink) {
        ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("l.oma")));
    }
    ASSERT_TRUE(capturejobs::writejob(folder + QStringLiteral("notes.txt"), {QStringLiteral("x")}));

    const tracelisting first = list();
    ASSERT_EQ(first.filesread, withlink ? 4 : 3);
    ASSERT_FALSE(first.unchanged);
    QStringList shown = rows(first);
    ASSERT_EQ(shown, fresh());

    struct change {
        const char *what;
        std::function<void()> apply;
        bool unchanged;
    };
    const QList<change> changes = {
        // The store was filled by reading the jobs; the cache file the listing wrote is loaded once.
        {"nothing but the cache file loaded", [] {}, false},
        {"nothing", [] {}, true},
        {"a file that is no job",
         [&] {
             ASSERT_TRUE(capturejobs::writejob(folder + QStringLiteral("notes.txt"), {QStringLiteral("yz")}));
         },
         true},
        // The same size and the same second as the cache entry's time stamp.
        {"a job written again within its second",
         [&] {
             write(folder + QStringLiteral("a.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("17.00")),
                   ago(3600, 600));
         },
         false},
        {"the job behind a link written again within its second",
         [&] { write(target, jobrecords(QStringLiteral("4"), QStringLiteral("16.00")), ago(600, 700)); },
         !withlink},
        {"a job's time alone", [&] { settime(folder + QStringLiteral("b.oma"), ago(1700)); }, false},
        {"a job added",
         [&] {
             write(folder + QStringLiteral("d.oma"), jobrecords(QStringLiteral("5"), QStringLiteral("19.00")),
                   ago(30));
         },
         false},
        {"a job deleted", [&] { ASSERT_TRUE(QFile::remove(folder + QStringLiteral("c.oma"))); }, false},
        {"a job renamed",
         [&] {
             ASSERT_TRUE(QFile::rename(folder + QStringLiteral("b.oma"), folder + QStringLiteral("e.oma")));
         },
         false},
        {"nothing again", [] {}, true},
        {"the age limit set", [&] { options.daysold = 1; }, false},
        {"nothing within the age limit", [] {}, true},
        // a.oma, an hour old, passes the day's limit.
        {"time moved past the age limit", [&] { clock.advance(qint64(23) * 3600 * 1000 + 60 * 1000); },
         false},
        {"the filter", [&] { options.filter = QStringLiteral("e"); }, false},
        {"nothing with the filter", [] {}, true},
        {"the stores emptied, as at a start",
         [&] {
             contents.clear();
             datemodified.clear();
         },
         false},
        {"the cache file of another folder",
         [&] { cachefile = tmp.path() + QStringLiteral("/other") + tracelvcachename; }, false},
    };
    for (const change &c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        // An unchanged cache is not written again.
        const QDateTime written = QFileInfo(cachefile).lastModified();
        const tracelisting listing = list();
        EXPECT_EQ(listing.unchanged, c.unchanged);
        if (listing.unchanged) {
            EXPECT_TRUE(listing.rows.isEmpty());
            EXPECT_EQ(listing.filesread, 0);
            EXPECT_EQ(QFileInfo(cachefile).lastModified(), written);
        } else {
            shown = rows(listing);
        }
        EXPECT_EQ(shown, fresh());
    }
}

TEST_F(TraceListSeenTest, RowsStayOnlyWhenNothingChangedWithALink)
{
    rowsstayonlywhennothingchanged(true);
}

TEST_F(TraceListSeenTest, RowsStayOnlyWhenNothingChangedInAWatchedFolder)
{
    rowsstayonlywhennothingchanged(false);
}

} // namespace
