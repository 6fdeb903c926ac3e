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
#include <QMap>
#include <QTemporaryDir>

#include <tuple>
#include <utility>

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
    // The cache key of a job file of the folder as it stands now.
    QString key(const QString &name) const
    {
        const QString listed = platform::folderWithSlash(platform::findPath(folder));
        for (const platform::FolderEntry &entry : platform::listFolderEntries(listed)) {
            if (platform::entryName(entry) == name)
                return tracelvkey(listed, entry);
        }
        ADD_FAILURE() << "no file " << name.toStdString();
        return QString();
    }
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

    // Records as a job file may hold them: labels in any case and with blanks, the first of two
    // records answering, a record without "=", other separators, and a job on one line split at "|".
    struct rawcase {
        const char *name;
        QByteArray bytes;
        const char *note;
        const char *uploaded;
    };
    const rawcase raws[] = {
        {"label case and blanks", "REQ=FIL\r\n dbl = 17.50 \r\nbad=x\r\n_UPLOADED= 250101 \r\n", "Error:x",
         "250101"},
        {"first record answers", "REQ=FIL\r\nDBL=15\r\nDBL=0\r\nBAD=\r\nBAD=y\r\n", "15", ""},
        {"record without =", "REQ=FIL\r\nDBL\r\n", "Please enter DBL", ""},
        {"other separators",
         "\x06REQ=FIL\x1e\x1e"
         "DBL=14.5\x15_Uploaded=x\x1a",
         "14.5", "x"},
        {"one line split at |", "REQ=FIL|DBL=16.00|BAD=Left:x|_Uploaded=250102", "Error:Left:x", "250102"},
        {"| in a job of lines", "REQ=FIL|x\r\nDBL=16.00\r\nBAD=a|b\r\n", "Error:a|b", ""},
        {"no label before =", "=x\r\nDBL=18\r\n", "18", ""},
    };
    for (const rawcase &c : raws) {
        SCOPED_TRACE(c.name);
        QFile file(folder + QStringLiteral("job.oma"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const tracenote note = readtracenote(file.fileName(), QString(), tracenotetexts());
        EXPECT_EQ(note.note, QString::fromLatin1(c.note));
        EXPECT_EQ(note.uploaded, QString::fromLatin1(c.uploaded));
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

// A cache value keeps what the note is made of, so that it reads back whole and in the texts of the
// listing; a value of another form (the note's text and the upload stamp) is no entry.
TEST_F(TraceListCacheTest, CacheValuesKeepEveryFieldAndNoOtherFormIsRead)
{
    tracenotetexts french;
    french.dbliszero = QStringLiteral("Entrer le DBL");
    french.dblnotset = QStringLiteral("DBL requis");
    french.errorreading = QStringLiteral("Erreur de lecture");
    const struct {
        tracenote note;
        const char *english;
        const char *french;
    } cases[] = {
        {{tracenotekind::dbl, QStringLiteral("18.00"), QString(), QStringLiteral("240229"), QString()}, "18.00", "18.00"},
        {{tracenotekind::dbl, QStringLiteral("18.00"), QStringLiteral("Right:x|Left:y"), QStringLiteral("240229 10:00"), QString()},
         "Error:Right:x|Left:y", "Error:Right:x|Left:y"},
        {{tracenotekind::dblnotset, QString(), QString(), QString(), QString()}, "DBL required", "DBL requis"},
        {{tracenotekind::dbliszero, QStringLiteral("0"), QStringLiteral("a\"b"), QString(), QString()},
         "Please enter DBL Error:a\"b", "Entrer le DBL Error:a\"b"},
        {{tracenotekind::errorreading, QString(), QString(), QString(), QString()}, "Error reading file", "Erreur de lecture"},
        {{tracenotekind::dbl, QString(), QString(), QStringLiteral("240229"), QString()}, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.english);
        const QString value = tracelvvalue(c.note);
        for (const auto &[texts, shown] : {std::pair{tracenotetexts(), c.english}, std::pair{french, c.french}}) {
            tracenote back;
            ASSERT_TRUE(splittracelvvalue(value, texts, back)) << value.toStdString();
            EXPECT_EQ(back.kind, c.note.kind);
            EXPECT_EQ(back.dbl, c.note.dbl);
            EXPECT_EQ(back.bad, c.note.bad);
            EXPECT_EQ(back.uploaded, c.note.uploaded);
            EXPECT_EQ(back.note, QString::fromUtf8(shown));
        }
    }
    EXPECT_EQ(tracelvvalue({tracenotekind::dblnotset, QString(), QString(), QStringLiteral("240229"), QString()}),
              QStringLiteral("\"\"||240229|none"));
    // Values as earlier versions wrote them, in any language, and values of no form at all.
    for (const char *value : {"18.00|", "18.00|240229", "DBL requis|", "\"a|b\"|c", "Please enter DBL", "",
                              "dbl", "18.00|||dbl|x", "18.00|||other", "\"\"\"|\"18.00\"|\"\"|\"\"|\"DBL\""}) {
        SCOPED_TRACE(value);
        tracenote back;
        EXPECT_FALSE(splittracelvvalue(QString::fromUtf8(value), french, back));
    }
    // A key names the file, its time to the nanosecond, its size and its folder; the name is read
    // back from it whatever it holds, and a key of another form names no file.
    const QString key = tracelvkey(QStringLiteral("/t/"), {QByteArrayLiteral("x.oma"), 1709197507, 5, 1234});
    EXPECT_TRUE(key.startsWith(QStringLiteral("x.oma|1709197507.000000005|1234|"))) << key.toStdString();
    EXPECT_NE(key, tracelvkey(QStringLiteral("/u/"), {QByteArrayLiteral("x.oma"), 1709197507, 5, 1234}));
    for (const char *name : {"x.oma", "a|b.oma", "1|2.000000000|3|.oma", "\u00e9.oma"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tracelvkeyname(tracelvkey(QStringLiteral("/t/"), {QByteArray(name), -5, 999999999, 0})),
                  QString::fromUtf8(name));
    }
    for (const char *other : {"x.oma240229090507", "", "|1.000000000|1|0123456789abcdef",
                              "x.oma|1.00000000|1|0123456789abcdef", "x.oma|1.000000000|1|0123456789abcdeg",
                              "x.oma|1.000000000||0123456789abcdef", "x.oma|1.000000000|1|0123456789abcde"}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(tracelvkeyname(QString::fromUtf8(other)).isEmpty());
    }
}

// The cache keeps no language's text: a listing after a change of language shows every note in the new
// language, from the cache; a cache an earlier version wrote in another language is read afresh and
// rewritten, never shown.
TEST_F(TraceListCacheTest, ANoteIsShownInTheLanguageOfTheListingWhateverListedItBefore)
{
    writejob(QStringLiteral("none.oma"), jobrecords(QStringLiteral("1"), QString()), 3600);
    writejob(QStringLiteral("zero.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("0")), 1800);
    writejob(QStringLiteral("bad.oma"),
             jobrecords(QStringLiteral("3"), QStringLiteral("18.00")) << QStringLiteral("BAD=Right:x"), 900);
    writejob(QStringLiteral("dbl.oma"), jobrecords(QStringLiteral("4"), QStringLiteral("17.50")), 60);
    tracenotetexts french;
    french.dbliszero = QStringLiteral("Entrer le DBL");
    french.dblnotset = QStringLiteral("DBL requis");
    french.errorreading = QStringLiteral("Erreur de lecture");
    const auto shown = [](const tracelisting &listing) {
        QStringList out;
        for (const tracelvrow &row : listing.rows)
            out << row.filename + QLatin1Char(':') + row.note + QLatin1Char(':') + row.dbl +
                       (row.bad ? QStringLiteral(":bad") : QString());
        return out;
    };
    const QStringList english{"dbl.oma:17.50:17.50", "bad.oma:Error:Right:x:18.00:bad",
                              "zero.oma:Please enter DBL:0", "none.oma:DBL required:"};
    const QStringList infrench{"dbl.oma:17.50:17.50", "bad.oma:Error:Right:x:18.00:bad",
                               "zero.oma:Entrer le DBL:0", "none.oma:DBL requis:"};
    const struct {
        const char *name;
        tracenotetexts first, then;
        QStringList shownthen;
    } rows[] = {
        {"English, then French", tracenotetexts(), french, infrench},
        {"French, then English", french, tracenotetexts(), english},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(cachefile);
        tnamevaluelist firstcontents, firstdates;
        options.texts = row.first;
        ASSERT_EQ(list(firstcontents, firstdates).filesread, 4);
        // The next start, in the other language.
        tnamevaluelist thencontents, thendates;
        options.texts = row.then;
        const tracelisting then = list(thencontents, thendates);
        EXPECT_EQ(then.filesread, 0);
        EXPECT_EQ(shown(then), row.shownthen);
        EXPECT_EQ(then.rows.at(3).kind, tracenotekind::dblnotset);
        EXPECT_EQ(then.rows.at(2).kind, tracenotekind::dbliszero);
    }

    // A cache of an earlier version, written in French (and one entry of each job's key).
    QByteArray old;
    for (const auto &[name, age, note] : {std::tuple{"none.oma", 3600, "DBL requis|"},
                                          std::tuple{"zero.oma", 1800, "Entrer le DBL|"},
                                          std::tuple{"bad.oma", 900, "Error:Right:x|"},
                                          std::tuple{"dbl.oma", 60, "17.50|"}})
        old += QByteArray(name) + tracelvstamp(clock.now().addSecs(-age)).toLatin1() + '=' +
               note + "\r\n";
    {
        QFile file(cachefile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(old);
    }
    tnamevaluelist restartcontents, restartdates;
    options.texts = tracenotetexts();
    const tracelisting restarted = list(restartcontents, restartdates);
    EXPECT_EQ(restarted.filesread, 4);
    EXPECT_EQ(shown(restarted), english);
    const QString rewritten = readlines(cachefile).join(QLatin1Char('\n'));
    EXPECT_FALSE(rewritten.contains(QStringLiteral("requis")));
    EXPECT_FALSE(rewritten.contains(QStringLiteral("Entrer")));
    tnamevaluelist againcontents, againdates;
    EXPECT_EQ(list(againcontents, againdates).filesread, 0);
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

    EXPECT_EQ(readlines(cachefile), (QStringList{key(QStringLiteral("_240301115900.oma")) + "=\"\"|||none",
                                                 key(QStringLiteral("mid.oma")) + "=0|||zero",
                                                 key(QStringLiteral("old.oma")) + "=18.00|||dbl"}));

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
    EXPECT_TRUE(lines.contains(key(QStringLiteral("renamed.oma")) + QStringLiteral("=18.00|||dbl")));
}

// A wrong list is worse than a slow one: whatever happened to the folder or to the cache file since
// the last listing, a listing shows what a listing without a cache would show.
TEST_F(TraceListCacheTest, CacheNeverShowsAStaleOrForeignNote)
{
    writejob(QStringLiteral("a.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("18.00")), 3600);
    writejob(QStringLiteral("b.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("0")), 1800);
    writejob(QStringLiteral("c.oma"), jobrecords(QStringLiteral("3"), QString()), 900);
    auto notes = [](const tracelisting &listing) {
        QStringList out;
        for (const tracelvrow &row : listing.rows)
            out << row.filename + QLatin1Char(':') + row.note + QLatin1Char('|') + row.uploaded;
        return out;
    };
    // The rows a listing with no cache at all gives.
    int freshlistings = 0;
    auto fresh = [&] {
        tnamevaluelist nocache;
        tnamevaluelist dates;
        tracelistcache cache(nocache, dates);
        return notes(
            cache.listfolder(options, tmp.filePath(QStringLiteral("fresh%1.txt").arg(++freshlistings))));
    };
    ASSERT_EQ(list().filesread, 3);
    const QString akey = key(QStringLiteral("a.oma"));

    // An unchanged folder: nothing read, and the cache file is not written again.
    const QDateTime old = clock.now().addDays(-1);
    {
        QFile file(cachefile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(list().filesread, 0);
    EXPECT_EQ(QFileInfo(cachefile).lastModified(), old);

    // Changed in place with a new time, added, removed: each read or dropped.
    writejob(QStringLiteral("a.oma"),
             jobrecords(QStringLiteral("1"), QStringLiteral("17.00")) << QStringLiteral("_Uploaded=240301"),
             60);
    writejob(QStringLiteral("d.oma"), jobrecords(QStringLiteral("4"), QStringLiteral("19.00")), 30);
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("c.oma")));
    const tracelisting changed = list();
    EXPECT_EQ(changed.filesread, 2);
    EXPECT_EQ(notes(changed), fresh());
    EXPECT_EQ(notes(changed), (QStringList{"d.oma:19.00|", "a.oma:17.00|240301", "b.oma:Please enter DBL|"}));
    // The rewritten file's entry is replaced, not joined by the new one; the removed file's goes.
    const QString cachetext = readlines(cachefile).join(QLatin1Char('\n'));
    EXPECT_FALSE(cachetext.contains(akey));
    EXPECT_TRUE(cachetext.contains(key(QStringLiteral("a.oma"))));
    EXPECT_FALSE(cachetext.contains(QStringLiteral("c.oma")));
    EXPECT_EQ(readlines(cachefile).size(), 3);
    EXPECT_EQ(contents.count(), 3);
    EXPECT_EQ(list().filesread, 0);

    // A damaged cache file, loaded at the next start: lines of no entry, entries of other files and
    // times, keys of an earlier version, random bytes. Nothing of it is shown, every job is read
    // again, and the file is rewritten with one entry for each listed file, as it stands (an entry of
    // a listed file under another time, as earlier versions kept beside the new one, goes).
    const QString listed = platform::folderWithSlash(platform::findPath(folder));
    const QString othertime = tracelvkey(listed, {QByteArrayLiteral("d.oma"), 86400, 5, 12});
    QByteArray damaged = "garbage\r\n=\r\nb.oma=Foreign note|x\r\nd.oma000000000000=Foreign|y\r\n" +
                         othertime.toLatin1() + "=Foreign|y\r\n" +
                         tracelvkey(listed, {QByteArrayLiteral("c.oma"), 1000, 0, 60}).toLatin1() +
                         "=Gone|z\r\n";
    for (int i = 0; i < 512; ++i)
        damaged.append(char((i * 37 + 11) % 256));
    {
        QFile file(cachefile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
    }
    tnamevaluelist restartcontents;
    tnamevaluelist restartdates;
    const tracelisting restarted = list(restartcontents, restartdates);
    EXPECT_EQ(restarted.filesread, 3);
    EXPECT_EQ(notes(restarted), fresh());
    QStringList expectedlines;
    for (const tracelvrow &row : restarted.rows)
        expectedlines << key(row.filename) + QLatin1Char('=') +
                             tracelvvalue({row.kind, row.dbl, QString(), row.uploaded, QString()});
    expectedlines.sort();
    EXPECT_EQ(readlines(cachefile), expectedlines);
}

// After a restart a job keeps the note and stamp its cache entry holds only while its time to the
// nanosecond and its size are those of the entry, in the folder it was listed in: a job written again
// within the second of its time, or a job of the same name and time in a laboratory's own trace
// folder, is read afresh, never shown with the DBL or upload stamp of the job listed before.
TEST_F(TraceListCacheTest, AJobWrittenAgainWithinItsSecondOrInAnotherFolderIsReadAfresh)
{
    const QString labfolder = tmp.path() + QStringLiteral("/labtraces/");
    const QDateTime at = clock.now().addSecs(-600);
    const QStringList dbl18 = jobrecords(QStringLiteral("1"), QStringLiteral("18.00"));
    const QStringList dbl17 = jobrecords(QStringLiteral("1"), QStringLiteral("17.00"));
    const struct {
        const char *name;
        QStringList listed; // the job listed first, in the default trace folder, at `at`
        QStringList then;   // the job listed after the restart
        bool inlabfolder;   // in the laboratory's folder (else written again in place)
        int msecs;          // its time after `at`
        const char *note;
        const char *uploaded;
    } rows[] = {
        {"written again in its second, its DBL dropped", dbl18, jobrecords(QStringLiteral("1"), QString()),
         false, 400, "DBL required", ""},
        {"written again in its second, another DBL of the same size", dbl18, dbl17, false, 400, "17.00", ""},
        {"written again at the same time, a zero DBL", dbl18,
         jobrecords(QStringLiteral("1"), QStringLiteral("0")), false, 0, "Please enter DBL", ""},
        {"a copy that kept its time in a laboratory's folder, the job itself sent since",
         dbl18 + QStringList{QStringLiteral("_Uploaded=240229")}, dbl18, true, 0, "18.00", ""},
        {"another job of the same name, time and size in a laboratory's folder", dbl18, dbl17, true, 0,
         "17.00", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString &f : {folder, labfolder}) {
            QDir(f).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(f));
        }
        QFile::remove(cachefile);
        auto write = [](const QString &path, const QStringList &records, const QDateTime &time) {
            ASSERT_TRUE(capturejobs::writejob(path, records));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        };
        ASSERT_NO_FATAL_FAILURE(write(folder + QStringLiteral("job.oma"), row.listed, at));
        options.folder = folder;
        {
            tnamevaluelist firstcontents, firstdates;
            ASSERT_EQ(list(firstcontents, firstdates).filesread, 1);
        }
        ASSERT_NO_FATAL_FAILURE(write((row.inlabfolder ? labfolder : folder) + QStringLiteral("job.oma"),
                                      row.then, at.addMSecs(row.msecs)));
        options.folder = row.inlabfolder ? labfolder : folder;
        tnamevaluelist thencontents, thendates;
        const tracelisting then = list(thencontents, thendates);
        ASSERT_EQ(then.rows.size(), 1);
        EXPECT_EQ(then.filesread, 1);
        EXPECT_EQ(then.rows.at(0).note, QString::fromUtf8(row.note));
        EXPECT_EQ(then.rows.at(0).uploaded, QString::fromUtf8(row.uploaded));
        // And the entry of the job as it stands now serves the listing after.
        tnamevaluelist againcontents, againdates;
        const tracelisting again = list(againcontents, againdates);
        EXPECT_EQ(again.filesread, 0);
        ASSERT_EQ(again.rows.size(), 1);
        EXPECT_EQ(again.rows.at(0).note, QString::fromUtf8(row.note));
    }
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

// A name another program gave with a line break or "=" would split or cut its line of the cache: it
// is listed, read at each listing, and the cache file keeps one whole line per other job.
TEST_F(TraceListCacheTest, ANameThatWouldSplitTheCacheIsListedButNotCached)
{
    writejob(QStringLiteral("a\nb.oma"), jobrecords(QStringLiteral("1"), QStringLiteral("17.00")), 60);
    writejob(QStringLiteral("x=y.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("16.00")), 120);
    writejob(QStringLiteral("ok.oma"), jobrecords(QStringLiteral("3"), QStringLiteral("18.00")), 180);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        tnamevaluelist freshcontents;
        tnamevaluelist freshdates;
        const tracelisting listing = list(freshcontents, freshdates);
        EXPECT_EQ(names(listing), (QStringList{"a\nb.oma", "x=y.oma", "ok.oma"}));
        EXPECT_EQ(listing.filesread, pass == 0 ? 3 : 2);
        ASSERT_EQ(listing.rows.size(), 3);
        EXPECT_EQ(listing.rows.at(0).reference, QStringLiteral("a\nb"));
        EXPECT_EQ(listing.rows.at(0).note, QStringLiteral("17.00"));
        EXPECT_EQ(listing.rows.at(1).note, QStringLiteral("16.00"));
        EXPECT_EQ(readlines(cachefile), QStringList{key(QStringLiteral("ok.oma")) + "=18.00|||dbl"});
    }
}

// The cache file is in the job files' code page: a name in letters it lacks is listed as it is, read
// again at each listing rather than cached, so that after a restart the list never shows another job's
// note. A note in a language's own letters (its text for a missing DBL) is cached as its kind, and
// shown in those letters.
TEST_F(TraceListCacheTest, ATextTheCacheFileCannotHoldIsListedButNotCached)
{
    options.texts.dblnotset =
        QStringLiteral("\u0394BL \u03b1\u03c0\u03b1\u03b9\u03c4\u03b5\u03af\u03c4\u03b1\u03b9");
    writejob(QStringLiteral("nodbl.oma"), jobrecords(QStringLiteral("1"), QString()), 60);
    writejob(QStringLiteral("\u03a91.oma"), jobrecords(QStringLiteral("2"), QStringLiteral("16.00")), 120);
    writejob(QStringLiteral("\u03a92.oma"), jobrecords(QStringLiteral("3"), QStringLiteral("17.00")), 120);
    writejob(QStringLiteral("ok.oma"), jobrecords(QStringLiteral("4"), QStringLiteral("18.00")), 180);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Each pass as after a restart: the cache as its file holds it.
        tnamevaluelist freshcontents;
        tnamevaluelist freshdates;
        const tracelisting listing = list(freshcontents, freshdates);
        EXPECT_EQ(listing.filesread, pass == 0 ? 4 : 2);
        QMap<QString, QString> notes;
        for (const tracelvrow &row : listing.rows)
            notes[row.filename] = row.note;
        EXPECT_EQ(notes.value(QStringLiteral("nodbl.oma")), options.texts.dblnotset);
        EXPECT_EQ(notes.value(QStringLiteral("\u03a91.oma")), QStringLiteral("16.00"));
        EXPECT_EQ(notes.value(QStringLiteral("\u03a92.oma")), QStringLiteral("17.00"));
        EXPECT_EQ(notes.value(QStringLiteral("ok.oma")), QStringLiteral("18.00"));
        EXPECT_EQ(readlines(cachefile), (QStringList{key(QStringLiteral("nodbl.oma")) + "=\"\"|||none",
                                                     key(QStringLiteral("ok.oma")) + "=18.00|||dbl"}));
    }
}
