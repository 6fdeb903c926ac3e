// The trace list's rows and their cache, without a window: notes, the cache file, what is read again,
// the filter and the age limit.

#include "app/tracelistcache.h"

#include "capturejobs.h"
#include "platform/qtprint.h"

#include "foundation/namevaluelist.h"
#include "platform/clock.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using capturejobs::jobrecords;
using capturejobs::readlines;

class TraceListCacheTest : public ::testing::Test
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
    void TearDown() override { platform::clearOpenFailures(); }

    // A job file changed `age` seconds before the clock's now.
    void writejob(const QString &name, const QStringList &records, qint64 age)
    {
        const QString path = folder + name;
        ASSERT_TRUE(capturejobs::writejob(path, records));
        settime(name, age);
    }
    void settime(const QString &name, qint64 age)
    {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(clock.now().addSecs(-age), QFileDevice::FileModificationTime));
    }
    tracelisting list(tnamevaluelist &cachestore, tnamevaluelist &dates)
    {
        tracelistcache cache(cachestore, dates);
        return cache.listfolder(options, cachefile);
    }
    tracelisting list() { return list(contents, datemodified); }
    static QStringList names(const tracelisting &listing)
    {
        QStringList out;
        for (const tracelvrow &row : listing.rows)
            out << row.filename;
        return out;
    }

    QTemporaryDir tmp;
    QString folder;
    QString cachefile;
    platform::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0))};
    platform::ClockOverride clockoverride{clock};
    tnamevaluelist contents;
    tnamevaluelist datemodified;
    tracelistoptions options;
};

TEST_F(TraceListCacheTest, NotesOfJobFiles)
{
    struct tcase {
        const char *name;
        QStringList extra;
        const char *dbl; // nullptr: no DBL record
        const char *note;
        const char *uploaded;
    };
    const tcase cases[] = {
        {"dbl", {}, "18.00", "18.00", ""},
        {"zero", {}, "0", "Please enter DBL", ""},
        {"empty", {}, "", "Please enter DBL", ""},
        {"missing", {}, nullptr, "DBL required", ""},
        {"bad", {"BAD=Right:Invalid number of points"}, "18.00", "Error:Right:Invalid number of points", ""},
        {"bad, zero", {"BAD=x|y"}, "0", "Please enter DBL Error:x|y", ""},
        {"uploaded", {"_Uploaded=240229"}, "17.50", "17.50", "240229"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList records = jobrecords(QStringLiteral("1"), c.dbl ? QString::fromUtf8(c.dbl) : QString());
        records << c.extra;
        const QString path = folder + QStringLiteral("job.oma");
        ASSERT_TRUE(capturejobs::writejob(path, records));
        const tracenote note = readtracenote(path, QString(), tracenotetexts());
        EXPECT_EQ(note.note, QString::fromUtf8(c.note));
        EXPECT_EQ(note.uploaded, QString::fromUtf8(c.uploaded));
    }

    // A file that holds no record is no job, whatever its name: random bytes, an empty file, text
    // whose '=' follows no label.
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 131 + 7) % 251)); // every byte value, '=' and line ends among them
    const QByteArray norecord[] = {noise, QByteArray(),
                                   QByteArrayLiteral("just text\r\n=x\r\n\x01\x02=3\r\n")};
    for (const QByteArray &bytes : norecord) {
        QFile file(folder + QStringLiteral("job.oma"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_EQ(readtracenote(file.fileName(), QStringLiteral("18.5"), tracenotetexts()).note,
                  QStringLiteral("Error reading file"));
        EXPECT_EQ(file.size(), bytes.size()); // and it is left as it was
    }

    platform::failNextOpens(QFileInfo(folder + QStringLiteral("job.oma")).absoluteFilePath(), 1);
    EXPECT_EQ(readtracenote(folder + QStringLiteral("job.oma"), QString(), tracenotetexts()).note,
              QStringLiteral("Error reading file"));
    tracenotetexts texts;
    texts.dblnotset = QStringLiteral("DBL fehlt");
    ASSERT_TRUE(capturejobs::writejob(folder + QStringLiteral("job.oma"),
                                      jobrecords(QStringLiteral("1"), QString())));
    EXPECT_EQ(readtracenote(folder + QStringLiteral("job.oma"), QString(), texts).note,
              QStringLiteral("DBL fehlt"));
}

TEST_F(TraceListCacheTest, DefaultDblFillsAZeroDblAndIsWritten)
{
    const QString zero = folder + QStringLiteral("zero.oma");
    const QString missing = folder + QStringLiteral("missing.oma");
    ASSERT_TRUE(capturejobs::writejob(zero, jobrecords(QStringLiteral("1"), QStringLiteral("0.00"))));
    ASSERT_TRUE(capturejobs::writejob(missing, jobrecords(QStringLiteral("2"), QString())));
    const QStringList missingbefore = readlines(missing);

    EXPECT_EQ(readtracenote(zero, QStringLiteral("18.5"), tracenotetexts()).note, QStringLiteral("18.5"));
    EXPECT_TRUE(readlines(zero).contains(QStringLiteral("DBL=18.5")));
    EXPECT_EQ(readtracenote(missing, QStringLiteral("18.5"), tracenotetexts()).note,
              QStringLiteral("DBL required"));
    EXPECT_EQ(readlines(missing), missingbefore);
}

TEST_F(TraceListCacheTest, CacheValuesKeepBothFields)
{
    const tracenote cases[] = {
        {QStringLiteral("18.00"), QStringLiteral("240229")},
        {QStringLiteral("Error:Right:x|Left:y"), QStringLiteral("240229 10:00")},
        {QStringLiteral("DBL required"), QString()},
        {QString(), QStringLiteral("240229")},
    };
    for (const tracenote &c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        const tracenote back = splittracelvvalue(tracelvvalue(c));
        EXPECT_EQ(back.note, c.note);
        EXPECT_EQ(back.uploaded, c.uploaded);
    }
    EXPECT_EQ(tracelvvalue({QStringLiteral("a|b"), QStringLiteral("c")}), QStringLiteral("\"a|b\"|c"));
    EXPECT_EQ(tracelvkey(QStringLiteral("x.oma"), QDateTime(QDate(2024, 2, 29), QTime(9, 5, 7))),
              QStringLiteral("x.oma240229090507"));
}

TEST_F(TraceListCacheTest, ListingReadsOnlyFilesTheCacheDoesNotKnow)
{
    writejob(QStringLiteral("old.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18.00")), 3600);
    writejob(QStringLiteral("mid.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("0")), 1800);
    writejob(QStringLiteral("_240301115900.oma"),
             jobrecords(QString(), QString()) << QStringLiteral("REQ=FIL"), 60);
    ASSERT_TRUE(capturejobs::writejob(folder + QStringLiteral("notes.txt"), {QStringLiteral("x")}));

    tracelisting first = list();
    EXPECT_EQ(first.filesread, 3);
    EXPECT_EQ(names(first), (QStringList{"_240301115900.oma", "mid.oma", "old.oma"}));
    EXPECT_EQ(first.newest, 0);
    EXPECT_EQ(first.rows.at(0).reference, QStringLiteral("No Reference"));
    EXPECT_EQ(first.rows.at(0).note, QStringLiteral("DBL required"));
    EXPECT_EQ(first.rows.at(1).note, QStringLiteral("Please enter DBL"));
    EXPECT_EQ(first.rows.at(2).reference, QStringLiteral("old"));
    EXPECT_EQ(first.rows.at(2).note, QStringLiteral("18.00"));

    const QString oldstamp = tracelvstamp(clock.now().addSecs(-3600));
    EXPECT_EQ(readlines(cachefile),
              (QStringList{"_240301115900.oma" + tracelvstamp(clock.now().addSecs(-60)) + "=DBL required|",
                           "mid.oma" + tracelvstamp(clock.now().addSecs(-1800)) + "=Please enter DBL|",
                           "old.oma" + oldstamp + "=18.00|"}));

    // Unchanged files come from the cache, also after a restart (new, empty stores).
    EXPECT_EQ(list().filesread, 0);
    tnamevaluelist freshcontents;
    tnamevaluelist freshdates;
    const tracelisting restarted = list(freshcontents, freshdates);
    EXPECT_EQ(restarted.filesread, 0);
    EXPECT_EQ(restarted.rows.at(1).note, QStringLiteral("Please enter DBL"));

    // A file written again (new time) and a file renamed outside the program are read again; the
    // renamed file's entry goes.
    writejob(QStringLiteral("mid.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("16.00")), 10);
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("old.oma"), folder + QStringLiteral("renamed.oma")));
    const tracelisting changed = list();
    EXPECT_EQ(changed.filesread, 2);
    EXPECT_EQ(names(changed), (QStringList{"mid.oma", "_240301115900.oma", "renamed.oma"}));
    EXPECT_EQ(changed.rows.at(0).note, QStringLiteral("16.00"));
    const QStringList lines = readlines(cachefile);
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("old.oma")));
    EXPECT_TRUE(lines.contains(QStringLiteral("renamed.oma") + oldstamp + QStringLiteral("=18.00|")));
}

TEST_F(TraceListCacheTest, FilterAgeLimitAndNewestRow)
{
    writejob(QStringLiteral("A1234.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18")), 29 * 86400);
    writejob(QStringLiteral("ab12.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("18")), 31 * 86400);
    writejob(QStringLiteral("x9.oma"), jobrecords(QStringLiteral("3"), QStringLiteral("18")), 100);

    options.filter = QStringLiteral("12");
    EXPECT_EQ(names(list()), (QStringList{"A1234.oma", "ab12.oma"}));
    options.filter = QStringLiteral("AB");
    EXPECT_EQ(names(list()), (QStringList{"ab12.oma"}));
    // Entries of files left out by the filter go with the save.
    EXPECT_EQ(readlines(cachefile).size(), 1);

    options.filter.clear();
    options.daysold = 30;
    EXPECT_EQ(names(list()), (QStringList{"x9.oma", "A1234.oma"}));
    const QDateTime cutoff = oldtracecutoff(30, clock.now());
    EXPECT_EQ(oldtracefiles(folder, cutoff), QStringList{"ab12.oma"});
    EXPECT_FALSE(oldtracecutoff(0, clock.now()).isValid());
    EXPECT_TRUE(oldtracefiles(folder, QDateTime()).isEmpty());

    // Only files of the last 1000 days count as newest.
    options.daysold = 0;
    QFile::remove(folder + QStringLiteral("x9.oma"));
    settime(QStringLiteral("A1234.oma"), 1001LL * 86400);
    settime(QStringLiteral("ab12.oma"), 1002LL * 86400);
    const tracelisting ancient = list();
    EXPECT_EQ(ancient.rows.size(), 2);
    EXPECT_EQ(ancient.newest, -1);
}

TEST_F(TraceListCacheTest, DaysOldSwitchValues)
{
    struct tcase {
        const char *text;
        int days;
    };
    const tcase cases[] = {{"30", 30}, {" 7 ", 7}, {"", 0}, {"0", 0}, {"-5", 0}, {"2.5", 0}, {"abc", 0}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(daysoldlimit(QString::fromUtf8(c.text)), c.days);
    }
}

} // namespace
