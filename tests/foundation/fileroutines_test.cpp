#include "foundation/fileroutines.h"

#include "common/testsupport.h"
#include "foundation/switches.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/inifile.h"
#include "platform/qtprint.h"
#include "platform/specialfolders.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace
{

class FileRoutines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        lastioresult = 0;
        lastfileerror = 0;
        lasterrortext.clear();
    }
    void TearDown() override
    {
        platform::clearOpenFailures();
        setdownloadhandler({});
        setfilewarninghandler({});
        platform::clearFolderOverrides();
        setcommandlineparams({});
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void put(const QString &name, const QByteArray &bytes) const { writebytes(path(name), bytes); }
    QByteArray content(const QString &name) const { return readbytes(path(name)); }
    void touch(const QString &name, const QDateTime &time) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
    platform::FakeClock m_clock;
    platform::ClockOverride m_clockguard{m_clock};
};

// A settings file saved in a process of its own: "<ini path>".
int inisaver(const QString &path)
{
    platform::IniFile ini(path);
    return ini.writeString(QStringLiteral("Data"), QStringLiteral("Value"), QStringLiteral("after")) ? 0 : 2;
}
const bool inisaverregistered = testsupport::registerChild("inisaver", inisaver);

// What the start runs on each of the program's own folders.
int clearatstart(const QString &folder)
{
    return removestaletempfiles(folder);
}

} // namespace

// Opening with retries: read and append retry at once on 5/32, write retries after random pauses.
TEST_F(FileRoutines, OpenRetriesThroughTheSeam)
{
    put("f.txt", "x\r\n");
    enum Kind { read, write, append };
    const struct {
        Kind kind;
        int failures;
        int code;
        bool ok;
        int pauses;
        int fileerror; // expected lastfileerror (starting from 0)
    } cases[] = {
        {read, 3, 32, true, 0, 0},    {read, 4, 32, false, 0, 32}, {read, 3, 5, true, 0, 0},
        {read, 1, 2, false, 0, 2},    {write, 3, 32, true, 3, 0},  {write, 4, 32, false, 3, 32},
        {write, 2, 5, true, 2, 0},    {append, 3, 32, true, 0, 0}, {append, 4, 32, false, 0, 0},
        {append, 1, 19, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " failures " << c.failures << " code " << c.code);
        lastfileerror = 0;
        const int sleepsbefore = m_clock.sleepCalls();
        platform::failNextOpens(path("f.txt"), c.failures, c.code);
        ttextfile f;
        const bool ok = c.kind == read    ? opentextfileread(f, path("f.txt"))
                        : c.kind == write ? opentextfilewrite(f, path("f.txt"), true)
                                          : opentextfileappend(f, path("f.txt"));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(f.isopen(), c.ok);
        EXPECT_EQ(lastioresult, c.ok ? 0 : c.code);
        EXPECT_EQ(lastfileerror, c.fileerror);
        EXPECT_EQ(m_clock.sleepCalls() - sleepsbefore, c.pauses);
        closetextfile(f);
        platform::clearOpenFailures();
    }
}

TEST_F(FileRoutines, OpenReadOfAMissingFile)
{
    ttextfile f;
    EXPECT_FALSE(opentextfileread(f, path("none.txt")));
    EXPECT_EQ(lastioresult, 2);
    EXPECT_EQ(lastfileerror, 2);
}

TEST_F(FileRoutines, TextFilesAreWindows1252WithCrLf)
{
    ttextfile f;
    ASSERT_TRUE(Opentextfile(f, path("t.txt"), 1));
    EXPECT_TRUE(f.writeln(QStringLiteral("caf\u00e9 \u20ac5")));
    EXPECT_TRUE(f.writeln(QString()));
    EXPECT_TRUE(closetextfile(f));
    EXPECT_EQ(content("t.txt"), QByteArray("caf\xe9 \x80"
                                           "5\r\n\r\n"));

    // Mode 2 appends to an existing file; an unknown mode opens nothing.
    ASSERT_TRUE(Opentextfile(f, path("t.txt"), 2));
    f.writeln(QStringLiteral("end"));
    closetextfile(f);
    EXPECT_FALSE(Opentextfile(f, path("t.txt"), 3));
    EXPECT_FALSE(closetextfile2(f)); // nothing open
    EXPECT_EQ(lastfileerror, 103);

    // Reading accepts CR LF, LF and a lone CR, and a last line without its end.
    put("mixed.txt", "a\r\nb\nc\rd\r\n\r\ne");
    ASSERT_TRUE(Opentextfile(f, path("mixed.txt"), 0));
    QStringList lines;
    QString line;
    while (f.readln(line))
        lines << line;
    EXPECT_TRUE(f.eof());
    closetextfile(f);
    EXPECT_EQ(lines, QStringList({"a", "b", "c", "d", "", "e"}));
}

TEST_F(FileRoutines, ReadlnKeepsCrLfSplitAcrossReadChunks)
{
    // 65535 bytes, then CR as the last byte of the first chunk and LF as the first of the next.
    QByteArray bytes(65535, 'x');
    bytes += "\r\nsecond\r\n";
    put("big.txt", bytes);
    QStringList lines;
    readtextfiletolist(lines, path("big.txt"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 65535);
    EXPECT_EQ(lines[1], QStringLiteral("second"));
}

TEST_F(FileRoutines, SaveReplacesTheWholeFileThroughATemporaryName)
{
    for (const int count : {3, 10000, 10001}) {
        SCOPED_TRACE(count);
        put("x.CSV", "old content\r\n");
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QStringLiteral("line%1").arg(i);
        savelisttofile(list, path("x.CSV"));
        EXPECT_EQ(lastfileerror, 0);
        EXPECT_EQ(content("x.CSV"), (list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        EXPECT_EQ(entries(), QStringList({"x.CSV"})); // no .$$$ or .$save left behind
    }
}

TEST_F(FileRoutines, SaveThatCannotOpenLeavesTheFileAlone)
{
    put("keep.txt", "old\r\n");
    // The temporary files ("keep.txt.<random>.$$$") are refused as if another program held them.
    int refusals = 0;
    QStringList tried;
    platform::setOpenHook([&](const QString &file, QIODevice::OpenMode) {
        if (!file.startsWith(path("keep.txt.")) || !file.endsWith(QStringLiteral(".$$$")))
            return 0;
        tried << file;
        return refusals-- > 0 ? int(platform::ErrorSharingViolation) : 0;
    });
    // Refused four times: nothing is written.
    refusals = 4;
    savelisttofile({"new"}, path("keep.txt"));
    EXPECT_EQ(lastfileerror, 32);
    EXPECT_EQ(m_clock.sleepCalls(), 3);
    EXPECT_EQ(content("keep.txt"), QByteArray("old\r\n"));
    EXPECT_EQ(tried.size(), 4);
    EXPECT_EQ(QSet<QString>(tried.begin(), tried.end()).size(), 4); // a new name every time

    // Refused three times: the fourth attempt writes.
    refusals = 3;
    savelisttofile({"new"}, path("keep.txt"));
    EXPECT_EQ(lastfileerror, 0);
    EXPECT_EQ(content("keep.txt"), QByteArray("new\r\n"));
    EXPECT_EQ(entries(), QStringList({"keep.txt"}));

    // A missing folder or a name that is too long does not get better by waiting: no retry, no pause.
    platform::setOpenHook({});
    const int pauses = m_clock.sleepCalls();
    savelisttofile({"x"}, path("nofolder/x.txt"));
    EXPECT_EQ(lastfileerror, 3);
    EXPECT_FALSE(writebytestofile("x", path(QString(300, QLatin1Char('n')))));
    EXPECT_EQ(lastfileerror, int(platform::ErrorFilenameTooLong));
    EXPECT_EQ(m_clock.sleepCalls(), pauses);
}

TEST_F(FileRoutines, SaveThatFailsWritingKeepsTheOldFile)
{
    // A file-size limit makes the writes fail part way, as a full disk would.
    put("big.csv", "old\r\n");
    QStringList list;
    for (int i = 0; i < 20000; ++i)
        list << QStringLiteral("a fairly long line of text %1").arg(i);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    savelisttofile(list, path("big.csv"));
    const int error = lastfileerror;
    const bool bytesok = writebytestofile(QByteArray(200000, 'b'), path("big.csv"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldhandler);

    EXPECT_EQ(error, 101);
    EXPECT_FALSE(bytesok);
    EXPECT_EQ(content("big.csv"), QByteArray("old\r\n"));
    EXPECT_EQ(entries(), QStringList({"big.csv"}));
}

TEST_F(FileRoutines, SavingATraceAsAPlainListWarns)
{
    QStringList warnings;
    setfilewarninghandler([&](const QString &text) { warnings << text; });
    savelisttofile({"JOB=1", "R=100;200"}, path("a.oma"));
    savelisttofile({"JOB=1"}, path("b.oma"));
    savelisttofile({"R=1"}, path("c.txt"));
    EXPECT_EQ(warnings, QStringList({"Saving OMA file as a text file"}));

    setfilewarninghandler({});
    testsupport::ExpectLog guard(QStringLiteral("Saving OMA file as a text file"));
    savelisttofile({"R=1"}, path("d.ISO"));
}

TEST_F(FileRoutines, AppendingLists)
{
    EXPECT_TRUE(appendlisttofile({}, path("a.txt")));
    EXPECT_FALSE(QFile::exists(path("a.txt")));
    EXPECT_TRUE(appendlisttofile({"1", "2"}, path("a.txt")));
    EXPECT_TRUE(appendlisttofile({"3"}, path("a.txt")));
    EXPECT_TRUE(writelistappend(path("a.txt"), {"4"}));
    EXPECT_EQ(content("a.txt"), QByteArray("1\r\n2\r\n3\r\n4\r\n"));

    EXPECT_FALSE(appendlisttofile({"x"}, path("nofolder/a.txt")));
    EXPECT_EQ(lastfileerror, 3);
    EXPECT_FALSE(writelistappend(path("nofolder/a.txt"), {"x"}));
}

TEST_F(FileRoutines, LoadListRecognisesByteOrderMarks)
{
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"ansi", QByteArray("a\xe9\r\nb\n"), {"a\u00e9", "b"}},
        {"utf8", QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\nx"), {"\u00e9t\u00e9", "x"}},
        {"utf16le", QByteArray("\xFF\xFEh\0i\0\r\0\n\0z\0", 12), {"hi", "z"}},
        {"utf16be", QByteArray("\xFE\xFF\0h\0i", 6), {"hi"}},
        {"empty", QByteArray(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put("l.txt", c.bytes);
        QStringList list{"stale"};
        loadlistfromfile(list, path("l.txt"));
        EXPECT_EQ(list, c.lines);
        EXPECT_EQ(lastfileerror, 0);
    }

    QStringList list{"stale"};
    loadlistfromfile(list, path("missing.txt"));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(lastfileerror, 0);

    // A file that cannot be opened: empty list, -4 and the reason.
    platform::failNextOpens(path("l.txt"), 1);
    list = QStringList{"stale"};
    loadlistfromfile(list, path("l.txt"));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(lastfileerror, -4);
    EXPECT_TRUE(lasterrortext.contains(path("l.txt")));
}

TEST_F(FileRoutines, ReadTextFileStripsTheMarkFromTheFirstLineOnly)
{
    put("m.txt", "\xEF\xBB\xBFone\r\n\xEF\xBB\xBFtwo\r\n");
    QStringList list;
    readtextfiletolist(list, path("m.txt"));
    EXPECT_EQ(list, QStringList({"one", QStringLiteral("\u00ef\u00bb\u00bftwo")}));
    readtextfiletostrings(list, path("m.txt"));
    EXPECT_EQ(list, QStringList({"one", QStringLiteral("\u00ef\u00bb\u00bftwo")}));
}

// A file held by another program: two open attempts (each retried four times at once) with one
// pause between them, then a copy of the file is read.
TEST_F(FileRoutines, ReadTextFileFallsBackToACopy)
{
    put("held.txt", "a\r\nb\r\n");
    QStringList list;
    platform::failNextOpens(path("held.txt"), 8);
    readtextfiletolist(list, path("held.txt"));
    EXPECT_EQ(list, QStringList({"a", "b"}));
    EXPECT_EQ(m_clock.sleepCalls(), 1);
    EXPECT_EQ(entries(), QStringList({"held.txt"})); // the .tmpread copy is gone

    // When even the copy cannot read it the list stays empty; a failure other than 32 has no fallback.
    platform::failNextOpens(path("held.txt"), 9);
    readtextfiletolist(list, path("held.txt"));
    EXPECT_TRUE(list.isEmpty());
    platform::clearOpenFailures();
    platform::failNextOpens(path("held.txt"), 8, 5);
    readtextfiletolist(list, path("held.txt"));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(lastioresult, 5);

    // readtextfiletostrings: four attempts with pauses, no copy.
    platform::clearOpenFailures();
    const int before = m_clock.sleepCalls();
    platform::failNextOpens(path("held.txt"), 15);
    readtextfiletostrings(list, path("held.txt"));
    EXPECT_EQ(list, QStringList({"a", "b"}));
    EXPECT_EQ(m_clock.sleepCalls() - before, 3);
    platform::failNextOpens(path("held.txt"), 16);
    readtextfiletostrings(list, path("held.txt"));
    EXPECT_TRUE(list.isEmpty());

    tstringlist hashed;
    platform::clearOpenFailures();
    platform::failNextOpens(path("held.txt"), 15);
    readtextfiletohashlist(hashed, path("held.txt"));
    EXPECT_EQ(hashed.strings(), QStringList({"a", "b"}));
}

TEST_F(FileRoutines, DownloadsGoThroughATemporaryFile)
{
    platform::setFolderOverride(platform::SpecialFolder::Documents, path("docs"));
    struct progress : tdownloadprogress {
        QStringList calls;
        void showprogress() override { calls << "show"; }
        void hideprogress() override { calls << "hide"; }
    } bar;
    QString fetched;
    QList<tdownloadprogress *> bars;
    setdownloadhandler([&](const QString &address, const QString &file, tdownloadprogress *p) {
        fetched = file;
        bars << p;
        EXPECT_EQ(address, QStringLiteral("https://example.com/x.txt"));
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write("one\r\ntwo\r\n") > 0;
    });
    QStringList list;
    downloadtolistprogress(list, QStringLiteral("https://example.com/x.txt"), &bar);
    EXPECT_EQ(list, QStringList({"one", "two"}));
    EXPECT_EQ(bar.calls, QStringList({"show", "hide"}));
    EXPECT_EQ(fetched, path("docs/Quarendel/downloads/__TMP240115100000.txt"));
    EXPECT_FALSE(QFile::exists(fetched));

    // Every list loader downloads an address.
    list.clear();
    readtextfiletostrings(list, QStringLiteral("https://example.com/x.txt"));
    EXPECT_EQ(list, QStringList({"one", "two"}));
    EXPECT_EQ(bars, QList<tdownloadprogress *>({&bar, nullptr}));

    // A failed download leaves the list empty.
    setdownloadhandler([](const QString &, const QString &, tdownloadprogress *) { return false; });
    list = QStringList{"stale"};
    loadlistfromfile(list, QStringLiteral("http://example.com/x.txt"));
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(FileRoutines, Bytes)
{
    EXPECT_TRUE(writebytestofile(QByteArray("\x01", 1), path("one.bin")));
    EXPECT_EQ(content("one.bin"), QByteArray("\x01", 1));
    QByteArray big(10001, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    EXPECT_TRUE(writebytestofile(big, path("big.bin")));
    EXPECT_EQ(content("big.bin"), big);
    EXPECT_EQ(readfilebytes(path("big.bin")), big);
    EXPECT_EQ(loadfilebytes(path("big.bin")), big);

    bool ok = true;
    EXPECT_TRUE(readfilebytes(path("none.bin"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(loadfilebytes(path("none.bin")).isEmpty());

    EXPECT_TRUE(savetextasbytes(QStringLiteral("A\u00e9\u0141"), path("t.bin")));
    EXPECT_EQ(content("t.bin"), QByteArray("A\xe9\x01\x41"));
}

// The exact name is tried first and another spelling only when it is missing; the seam is asked for
// the name on disk. readexistingfilebytes leaves a missing file (or a folder) quiet.
TEST_F(FileRoutines, ReadingBytesFindsSpellingsAndReportsCodes)
{
    put("Jobs/Job1.OMA", "JOB=1\r\n");
    const QByteArray job("JOB=1\r\n");
    const struct {
        QString name;
        int injected;     // failures set up for the file on disk
        QByteArray bytes; // what both give
        int code;         // lastioresult after readfilebytes (-1: untouched)
        bool found;       // readexistingfilebytes: a file exists
        int existingcode; // lastioresult after readexistingfilebytes
    } cases[] = {
        {path("Jobs/Job1.OMA"), 0, job, -1, true, -1}, {path("jobs\\JOB1.oma"), 0, job, -1, true, -1},
        {path("jobs/job1.oma"), 32, {}, 32, true, 32}, {path("Jobs/none.oma"), 0, {}, 2, false, -1},
        {path("nofolder/x.oma"), 0, {}, 3, false, -1}, {path("JOBS"), 0, {}, 5, false, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(existing ? "readexistingfilebytes" : "readfilebytes");
            if (c.injected != 0)
                platform::failNextOpens(path("Jobs/Job1.OMA"), 1, c.injected);
            lastioresult = -1;
            bool ok = false;
            bool found = !c.found;
            const QByteArray bytes =
                existing ? readexistingfilebytes(c.name, &ok, &found) : readfilebytes(c.name, &ok);
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(ok, !c.bytes.isEmpty());
            EXPECT_EQ(lastioresult, existing ? c.existingcode : c.code);
            if (existing) {
                EXPECT_EQ(found, c.found);
            }
        }
    }

    // A failure set up for a missing file stays pending: readexistingfilebytes does not ask the seam.
    platform::failNextOpens(path("none.oma"), 1);
    EXPECT_TRUE(loadfilebytes(path("none.oma")).isEmpty());
    readfilebytes(path("none.oma"));
    EXPECT_EQ(lastioresult, 32);

    // A file whose size the system does not know ahead is read to its end.
    bool ok = false;
    EXPECT_TRUE(readfilebytes(QStringLiteral("/proc/self/status"), &ok).contains("Pid:"));
    EXPECT_TRUE(ok);
}

// A file read whole is a plain file: a named pipe (or another special file) under a file's name is
// refused at once, found but not read, by every reader of bytes; none waits for a writer that never
// comes, nor reads a stream that never ends.
TEST_F(FileRoutines, ReadingBytesRefusesAPipe)
{
    const QString pipe = path("pipe.oma");
    testsupport::WaitingPipe waiting(pipe);
    ASSERT_TRUE(waiting.made());
    const struct {
        const char *reader;
        std::function<QByteArray(bool &ok, bool &found)> read;
    } readers[] = {
        {"readfilebytes", [&](bool &ok, bool &found) {
             found = true;
             return readfilebytes(pipe, &ok);
         }},
        {"readexistingfilebytes", [&](bool &ok, bool &found) { return readexistingfilebytes(pipe, &ok, &found); }},
        {"loadfilebytes", [&](bool &ok, bool &found) {
             found = true;
             ok = false;
             return loadfilebytes(pipe);
         }},
    };
    for (const auto &r : readers) {
        SCOPED_TRACE(r.reader);
        bool ok = true;
        bool found = false;
        lastioresult = 0;
        EXPECT_TRUE(r.read(ok, found).isEmpty());
        EXPECT_FALSE(ok);
        EXPECT_TRUE(found);
        EXPECT_FALSE(waiting.released());
        if (std::string(r.reader) != "loadfilebytes") {
            EXPECT_EQ(lastioresult, 5);
        }
    }
}

TEST_F(FileRoutines, WritingBytesReplacesTheFileOnDisk)
{
    put("Jobs/Job1.OMA", "old");
    ASSERT_TRUE(QFile::setPermissions(path("Jobs/Job1.OMA"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The folder is found under another spelling; the file is exactly the one named, and a replaced
    // file keeps its permissions.
    EXPECT_TRUE(writebytestofile("new", path("JOBS\\Job1.OMA")));
    EXPECT_EQ(content("Jobs/Job1.OMA"), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(path("Jobs/Job1.OMA")) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    savelisttofile({"list"}, path("Jobs/Job1.OMA"));
    EXPECT_EQ(QFile::permissions(path("Jobs/Job1.OMA")) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(QDir(path("Jobs")).entryList(QDir::Files | QDir::Hidden), QStringList({"Job1.OMA"}));
    // A name differing only in letter case is another file.
    EXPECT_TRUE(writebytestofile("other", path("jobs/job1.oma")));
    EXPECT_EQ(content("Jobs/Job1.OMA"), QByteArray("list\r\n"));
    EXPECT_EQ(content("Jobs/job1.oma"), QByteArray("other"));

    // A rename that fails (the target is a folder) reports it and leaves no temporary file.
    EXPECT_FALSE(writebytestofile("x", path("Jobs")));
    EXPECT_EQ(lastfileerror, 5);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Jobs"}));
}

TEST_F(FileRoutines, CopyAndMove)
{
    QByteArray data(9000, 'd');
    data[4096] = 'X';
    put("src.bin", data);

    // A file copied onto itself, under its own name or through a link to its folder, is left alone,
    // and the reason names both paths.
    ASSERT_TRUE(QFile::link(QFileInfo(path("src.bin")).absolutePath(), path("linked")));
    for (const QString &itself : {path("src.bin"), path("linked/src.bin")}) {
        SCOPED_TRACE(itself.toStdString());
        EXPECT_EQ(copyfileblocks(path("src.bin"), itself), -1);
        EXPECT_EQ(content("src.bin"), data);
        EXPECT_EQ(lasterrortext, QStringLiteral("Copy file ") + itself + QStringLiteral(" not made: it is ") +
                                     path("src.bin") + QStringLiteral(" itself"));
    }
    // A name differing only in letter case is another file.
    EXPECT_EQ(copyfileblocks(path("src.bin"), path("SRC.BIN")), 0);
    EXPECT_EQ(content("SRC.BIN"), data);

    EXPECT_EQ(copyfileblocks(path("src.bin"), path("copy.bin")), 0);
    EXPECT_EQ(content("copy.bin"), data);
    EXPECT_TRUE(lasterrortext.isEmpty());

    EXPECT_EQ(copyfileblocks(path("none.bin"), path("c2.bin")), 2);
    EXPECT_EQ(lasterrortext, QStringLiteral("Copy file ") + path("none.bin") + QStringLiteral(" not reset"));
    EXPECT_EQ(copyfileblocks(path("src.bin"), path("nofolder/c.bin")), 3);
    EXPECT_EQ(lasterrortext,
              QStringLiteral("Copy file ") + path("nofolder/c.bin") + QStringLiteral(" not reset"));

    // A move whose copy failed keeps its source.
    EXPECT_EQ(movefilebycopy(path("src.bin"), path("nofolder/m.bin")), 3);
    EXPECT_TRUE(QFile::exists(path("src.bin")));
    EXPECT_EQ(movefilebycopy(path("src.bin"), path("moved.bin")), 0);
    EXPECT_FALSE(QFile::exists(path("src.bin")));
    EXPECT_EQ(content("moved.bin"), data);
}

TEST_F(FileRoutines, EraseAndRenameGiveCodes)
{
    put("a.txt", "a");
    put("b.txt", "b");
    QDir().mkpath(path("sub"));
    EXPECT_EQ(erasediskfile(QStringLiteral("  ") + path("a.txt") + QStringLiteral(" ")), 0);
    EXPECT_FALSE(QFile::exists(path("a.txt")));
    EXPECT_EQ(erasediskfile(path("a.txt")), 2);
    EXPECT_EQ(erasediskfile(path("nofolder/a.txt")), 3);
    EXPECT_EQ(erasediskfile(path("sub")), 5);

    EXPECT_EQ(renamediskfile(path("b.txt") + QStringLiteral(" "), path("c.txt")), 0);
    EXPECT_EQ(content("c.txt"), QByteArray("b"));
    EXPECT_EQ(renamediskfile(path("b.txt"), path("d.txt")), 2);
    put("e.txt", "e");
    EXPECT_EQ(renamediskfile(path("c.txt"), path("e.txt")), 183);
    EXPECT_EQ(renamediskfile(path("c.txt"), path("nofolder/e.txt")), 3);
}

TEST_F(FileRoutines, AgeAndExistence)
{
    const QDateTime now = m_clock.now();
    put("new.txt", "n");
    put("old.txt", "o");
    put("future.txt", "f");
    touch("new.txt", now.addSecs(-23 * 3600));
    touch("old.txt", now.addSecs(-25 * 3600));
    touch("future.txt", now.addSecs(23 * 3600));
    EXPECT_TRUE(filewithinaday(path("new.txt")));
    EXPECT_FALSE(filewithinaday(path("old.txt")));
    EXPECT_TRUE(filewithinaday(path("future.txt")));
    EXPECT_FALSE(filewithinaday(path("none.txt")));

    qint64 size = -1;
    QString date;
    EXPECT_EQ(getfilesizedate(path("new.txt"), size, date), 0);
    EXPECT_EQ(size, 1);
    EXPECT_FALSE(date.isEmpty());
    QDateTime time;
    EXPECT_EQ(getfilesizedatetime(path("none.txt"), size, time), 2);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(time.isValid());

    const struct {
        QString path;
        bool notfound;
    } cases[] = {
        {m_dir.path(), false},    {m_dir.path() + "/", false}, {path("new.txt"), false},
        {path("NEW.TXT"), false}, {path("*.txt"), false},      {path("none.txt"), true},
        {path("*.none"), true},   {QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(pathnotfound(c.path), c.notfound);
    }
}

TEST_F(FileRoutines, SearchingFolders)
{
    put("a.oma", "12345");
    put("B.OMA", "1");
    put("c.txt", "");
    put("noext", "");
    put(".hidden.oma", "");
    QDir().mkpath(path("sub.oma"));

    QStringList list, dates, sizes;
    EXPECT_EQ(searchfiles(m_dir.path(), "*.oma;*.txt", &list, false, 0, &dates, &sizes), 0);
    list.sort(Qt::CaseInsensitive);
    EXPECT_EQ(list, QStringList({"a.oma", "B.OMA", "c.txt"}));
    EXPECT_EQ(dates.size(), 3);
    EXPECT_EQ(sizes.size(), 3);
    EXPECT_EQ(lastfileerror, 18);

    // Folders come with the folder attribute; full paths on request; "*.*" matches names without a dot.
    EXPECT_EQ(searchfiles(m_dir.path(), "*.oma", &list, true, attrfolder, nullptr, nullptr), 0);
    EXPECT_TRUE(list.contains(path("sub.oma")));
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(listfiles(m_dir.path(), "*.*", &list), 0);
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(listfiles(m_dir.path(), "*.", &list), 0);
    EXPECT_EQ(list, QStringList({"noext"}));

    EXPECT_EQ(listfiles(m_dir.path(), "*.none", &list), 1);
    EXPECT_EQ(lastfileerror, 2);
    EXPECT_EQ(listfiles(path("nofolder"), "*.*", &list), 1);
    EXPECT_EQ(lastfileerror, 3);
    EXPECT_EQ(listfiles(m_dir.path(), "*.*", nullptr), -1);

    QStringList details, detaildates, detailsizes;
    EXPECT_EQ(listfilesdetails(m_dir.path(), "a.oma", &details, &detaildates, &detailsizes), 0);
    EXPECT_EQ(detailsizes, QStringList({"5"}));

    // Sub-folders are appended to what the list holds.
    QStringList folders{"kept"};
    EXPECT_EQ(listsubfolders(m_dir.path(), "*.none", &folders), 0);
    EXPECT_EQ(folders, QStringList({"kept"}));
    EXPECT_EQ(listsubfolders(m_dir.path(), "*", &folders), 0);
    EXPECT_EQ(folders, QStringList({"kept", "sub.oma"}));
    folders.clear();
    EXPECT_EQ(listsubfolders(m_dir.path(), "x*", &folders), 1);
    EXPECT_EQ(listsubfolders(m_dir.path(), "*", nullptr), 255);
}

TEST_F(FileRoutines, RecentAndOldFiles)
{
    const QDateTime now = m_clock.now(); // 15 January 2024, 10:00
    const QDate today = now.date();
    put("today.csv", "");
    put("yesterday.csv", "");
    put("old.csv", "");
    put("tree/deep/old2.csv", "12");
    put("tree/new.csv", "");
    touch("today.csv", QDateTime(today, QTime(0, 30)));
    touch("yesterday.csv", QDateTime(today.addDays(-1), QTime(23, 0)));
    touch("old.csv", now.addDays(-40));
    touch("tree/deep/old2.csv", now.addDays(-40));

    QStringList list, dates;
    EXPECT_EQ(listrecentfiles(m_dir.path(), "*.csv", &list, 0, &dates), 0);
    EXPECT_EQ(list, QStringList({"today.csv"}));
    EXPECT_EQ(dates.size(), 1);
    EXPECT_EQ(listrecentfiles(m_dir.path(), "*.csv", &list, 1, &dates), 0);
    list.sort();
    EXPECT_EQ(list, QStringList({"today.csv", "yesterday.csv"}));
    EXPECT_EQ(listrecentfiles(m_dir.path(), "*.oma", &list, 1, &dates), 1);
    EXPECT_EQ(listrecentfiles(m_dir.path(), "*.oma", nullptr, 1, &dates), 255);

    QStringList found, sizes, founddates;
    EXPECT_EQ(findoldfilestree(m_dir.path(), "[o]ld?.csv", found, sizes, founddates, 30), 1);
    EXPECT_EQ(found, QStringList({path("tree/deep/old2.csv")}));
    EXPECT_EQ(sizes, QStringList({"2"}));
    found.clear();
    EXPECT_EQ(findoldfilestree(m_dir.path(), "*.csv", found, sizes, founddates, 0), 5);
}

TEST_F(FileRoutines, PurgeDeletesAtMostFiftyOldFilesPerCall)
{
    for (int i = 0; i < 120; ++i) {
        const QString name = QStringLiteral("f%1.FTPLOG").arg(i);
        put(name, "");
        touch(name, m_clock.now().addDays(-31));
    }
    put("recent.FTPLOG", "");
    touch("recent.FTPLOG", m_clock.now().addDays(-29));
    put("other.txt", "");
    touch("other.txt", m_clock.now().addDays(-31));

    EXPECT_EQ(purgeoldfiles(m_dir.path(), "*.FTPLOG", 30), 50);
    EXPECT_EQ(purgeoldfiles(m_dir.path(), "*.FTPLOG", 30), 50);
    EXPECT_EQ(purgeoldfiles(m_dir.path(), "*.FTPLOG", 30), 20);
    EXPECT_EQ(purgeoldfiles(m_dir.path(), "*.FTPLOG", 30), 0);
    EXPECT_EQ(entries(), QStringList({"other.txt", "recent.FTPLOG"}));
}

TEST_F(FileRoutines, WritesOfLongNamesAndOfTwoWritersNeverShareATemporaryFile)
{
    // A name of 250 bytes has no room for a suffix: the temporary name is a short one, and the
    // file arrives whole under its own name.
    const QString longname = QString(246, QLatin1Char('j')) + QStringLiteral(".oma");
    ASSERT_TRUE(writebytestofile("JOB=1\r\n", path(longname)));
    EXPECT_EQ(content(longname), QByteArray("JOB=1\r\n"));
    EXPECT_EQ(entries(), QStringList({longname}));

    // A temporary file another writer holds is not touched by this one.
    put("a.oma.other.$$$", "half a job");
    ASSERT_TRUE(writebytestofile("JOB=2\r\n", path("a.oma")));
    EXPECT_EQ(content("a.oma.other.$$$"), QByteArray("half a job"));
    EXPECT_EQ(content("a.oma"), QByteArray("JOB=2\r\n"));
}

TEST_F(FileRoutines, StaleTemporaryFilesAreRemovedFreshOnesKept)
{
    m_clock.setNow(QDateTime::currentDateTime());
    put("old.oma.abc12def.$$$", "killed write");
    put("fresh.oma.def34abc.$$$", "write under way");
    put("job.oma", "JOB=1\r\n");
    // A user's own files ending so, as old: no name the program makes, whether the part before ".$$$"
    // has fewer small letters and digits than the program's eight or more.
    const QStringList users{"notes.$$$",       "old.oma.abc.$$$",  "notes.backup.$$$",
                            "plan.draft1.$$$", "plan.draft12.$$$", "old.oma.abc12def9.$$$"};
    for (const QString &name : users)
        put(name, "the user's");
    for (const QString &name : QStringList{"old.oma.abc12def.$$$", "job.oma"} + users)
        touch(name, m_clock.now().addSecs(-7200));
    EXPECT_EQ(removestaletempfiles(m_dir.path()), 1);
    QStringList kept = QStringList{"fresh.oma.def34abc.$$$", "job.oma"} + users;
    QStringList left = entries();
    kept.sort();
    left.sort();
    EXPECT_EQ(left, kept);
}

TEST_F(FileRoutines, InFoldersOfOthersOnlyTheProgramsOwnStaleTemporariesGo)
{
    m_clock.setNow(QDateTime::currentDateTime());
    const struct {
        const char *name;
        bool stale;
        bool anyfile;  // goes without a file name
        bool ofimport; // goes with the file name "import.csv"
    } cases[] = {{"import.csv.k3j2h1g0.$$$", true, true, true},
                 {"import.csv.a1b2c3d4.$$$", false, false, false},
                 {"other.csv.k3j2h1g0.$$$", true, true, false},
                 {".~abcdefgh.$$$", true, true, false},
                 {"REPORT.$$$", true, false, false},
                 {"import.csv.UPPER123.$$$", true, false, false},
                 {"import.csv.$$$", true, false, false},
                 {"import.csv.backup.$$$", true, false, false},
                 {"import.csv.draft1.$$$", true, false, false},
                 {"import.csv.k3j2h1g.$$$", true, false, false},
                 {"import.csv.k3j2h1g0x.$$$", true, false, false},
                 {".~abcdefg.$$$", true, false, false},
                 {".~abcdefghi.$$$", true, false, false},
                 {"ximport.csv.k3j2h1g0.$$$", true, true, false}};
    for (const bool withname : {false, true}) {
        SCOPED_TRACE(withname);
        for (const auto &c : cases) {
            put(c.name, "part");
            touch(c.name, m_clock.now().addSecs(c.stale ? -3700 : -60));
        }
        removestaletemporaries(m_dir.path(), withname ? QStringLiteral("import.csv") : QString());
        for (const auto &c : cases)
            EXPECT_EQ(QFile::exists(path(c.name)), !(withname ? c.ofimport : c.anyfile)) << c.name;
        for (const QString &name : entries())
            QFile::remove(path(name));
    }
    EXPECT_TRUE(istemporaryfilename(QFileInfo(temporaryfilename(path("a.oma"))).fileName()));
    EXPECT_TRUE(
        istemporaryfilename(QFileInfo(temporaryfilename(path(QString(250, QLatin1Char('j'))))).fileName()));
}

TEST_F(FileRoutines, RenameWithoutReplacingNeverTakesATakenName)
{
    put("a.tmp", "new");
    put("taken.oma", "other job");
    EXPECT_EQ(renamenoreplace(path("a.tmp"), path("taken.oma")), 183);
    EXPECT_EQ(content("taken.oma"), QByteArray("other job"));
    EXPECT_EQ(content("a.tmp"), QByteArray("new"));
    EXPECT_EQ(renamenoreplace(path("a.tmp"), path("free.oma")), 0);
    EXPECT_EQ(content("free.oma"), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(path("a.tmp")));
    EXPECT_EQ(renamenoreplace(path("none.tmp"), path("x.oma")), 2);
}

TEST_F(FileRoutines, CopyReplacingLeavesTheOldTargetOrTheWholeCopy)
{
    put("src.oma", QByteArray(10777, 'x'));
    QDir().mkpath(path("lab"));
    put("lab/src.oma", "old");
    ASSERT_EQ(copyfilereplacing(path("src.oma"), path("lab/src.oma")), 0);
    EXPECT_EQ(content("lab/src.oma"), QByteArray(10777, 'x'));
    EXPECT_EQ(QDir(path("lab")).entryList(QDir::Files | QDir::Hidden), QStringList({"src.oma"}));

    // No target folder: nothing is made, the code says the path is not found.
    EXPECT_EQ(copyfilereplacing(path("src.oma"), path("gone/src.oma")), 3);
    EXPECT_TRUE(lasterrortext.startsWith(QStringLiteral("Copy file ")));
    EXPECT_FALSE(QFileInfo::exists(path("gone")));
    // A missing source.
    EXPECT_EQ(copyfilereplacing(path("none.oma"), path("lab/none.oma")), 2);
    EXPECT_FALSE(QFileInfo::exists(path("lab/none.oma")));

    // Out of space part way: the old target stays whole and no temporary file is left.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldhandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 3000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    put("lab/big.oma", "old");
    const int code = copyfilereplacing(path("src.oma"), path("lab/big.oma"));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldhandler);
    EXPECT_NE(code, 0);
    EXPECT_EQ(content("lab/big.oma"), QByteArray("old"));
    EXPECT_EQ(QDir(path("lab")).entryList(QDir::Files | QDir::Hidden), QStringList({"big.oma", "src.oma"}));
}

// A settings file's save killed at its rename leaves its temporary beside the file, the file itself
// whole as it was. The start clears it once it is stale, as it clears every temporary of the program's
// saves; a temporary of a save under way (a copy of the program running) stays, and so does every name
// the program does not make: a user's copies beside the file, and what another program's saves leave.
TEST_F(FileRoutines, TheTemporaryOfASettingsSaveKilledAtItsRenameGoesAtTheStart)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/strace")).isExecutable()) << "strace is needed";
    m_clock.setNow(QDateTime::currentDateTime());
    const QString ini = path("Quarendeltracer.ini");
    {
        platform::IniFile before(ini);
        ASSERT_TRUE(
            before.writeString(QStringLiteral("Data"), QStringLiteral("Value"), QStringLiteral("before")));
    }
    QProcess child;
    testsupport::startChild(child, "inisaver", ini,
                            {QStringLiteral("/usr/bin/env"), QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
                             QStringLiteral("/usr/bin/strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                             QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                             QStringLiteral("trace=rename,renameat,renameat2"), QStringLiteral("-e"),
                             QStringLiteral("inject=rename,renameat,renameat2:signal=KILL:when=1")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the save was not killed at a rename";
    EXPECT_EQ(platform::IniFile(ini).readString(QStringLiteral("Data"), QStringLiteral("Value"), QString()),
              QStringLiteral("before"));
    const QStringList left = entries().filter(QStringLiteral("Quarendeltracer.ini."));
    ASSERT_EQ(left.size(), 1) << entries().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(istemporaryfilename(left[0])) << left[0].toStdString();
    touch(left[0], m_clock.now().addSecs(-7200));

    // Names the program never makes, all of them stale, and one of its own of a save under way.
    const struct {
        const char *name;
        bool stale;
    } kept[] = {{"demolabupload.ini.backup", true}, {"Lab A.ini.orig01", true}, {"Lab A.ini.201912", true},
                {"Lab A.ini.before", true},         {"Lab B.INI.Ab3dEf", true}, {"Lab A.ini.Xy12Zw7", true},
                {"notes.txt.Xy12Zw", true},         {"Lab A.ini", true},        {".ini.Xy12Zw", true},
                {"Lab A.ini.k3j2h1g0.$$$", false}, {"notes.$$$", true},
                {"Lab A.ini.$$$", true},           {"Lab A.ini.K3J2H1G0.$$$", true},
                {"notes.backup.$$$", true},        {"plan.draft1.$$$", true},
                {"Lab A.ini.backup1.$$$", true},   {"Lab A.ini.k3j2h1g0x.$$$", true}};
    for (const auto &k : kept) {
        put(k.name, "kept");
        touch(k.name, m_clock.now().addSecs(k.stale ? -7200 : -60));
    }
    put("Lab B.ini.a1b2c3d4.$$$", "left by a killed save");
    touch("Lab B.ini.a1b2c3d4.$$$", m_clock.now().addSecs(-7200));
    EXPECT_EQ(clearatstart(m_dir.path()), 2);
    EXPECT_FALSE(QFile::exists(path(left[0])));
    EXPECT_FALSE(QFile::exists(path("Lab B.ini.a1b2c3d4.$$$")));
    for (const auto &k : kept)
        EXPECT_TRUE(QFile::exists(path(k.name))) << k.name;
    EXPECT_EQ(platform::IniFile(ini).readString(QStringLiteral("Data"), QStringLiteral("Value"), QString()),
              QStringLiteral("before"));
}
