/*
 * Writes small INI files byte by byte into a temporary folder, reads and changes them through
 * IniFile, and compares both the values returned and the exact bytes left on disk. The reading
 * tests fix how sections, keys, quotes, numbers and encodings are understood. The writing tests
 * fix what a change may touch, when it is refused and how the file is replaced. Several tests open
 * a second IniFile on the same path, since separate objects must agree through the file alone.
 * Tests share no files, because each one gets a folder of its own.
 */
#include "platform/inifile.h"

#include "qtprint.h"

#include "common/testsupport.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace
{

// Gives each test a fresh folder, which QTemporaryDir removes together with the fixture. The
// helpers go past IniFile and use plain QFile, so what they write and read does not depend on the
// code under test.
class Ini : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name = QStringLiteral("test.ini")) const { return m_dir.filePath(name); }
    // Truncates and rewrites the file in place, as another program might. The QFile closes on
    // return, so the bytes are out before an IniFile reads them. A failed ASSERT in here leaves
    // only this helper; the calling test goes on.
    void put(const QByteArray &bytes, const QString &name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that can't be opened gives a marker text, so it can't be mistaken for an empty one.
    QByteArray content(const QString &name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
};

// Nearly every line is the input for one row of the reading test. The byte 0x80 is the euro sign
// in Windows code page 1252, and the blank after it also ends the hex escape. The last header
// repeats the first in another case.
const QByteArray kSample = "; settings of the program\r\n"
                           "[Main]\r\n"
                           "Folder = C:\\Data\\Jobs  \r\n"
                           "Url=http://x.example/a?b=1&c=2\r\n"
                           "Quoted=\"  padded  \"\r\n"
                           "Single='a'\r\n"
                           "Mismatch=\"a'\r\n"
                           "LoneQuote=\"\r\n"
                           "Empty=\r\n"
                           "; Hidden=1\r\n"
                           "NoEquals\r\n"
                           "Dup=first\r\n"
                           "DUP=second\r\n"
                           "Euro=\x80 5\r\n"
                           "\r\n"
                           "[ Other ]\r\n"
                           "Dup=other\r\n"
                           "[main]\r\n"
                           "Late=1\r\n";

} // namespace

// Names match whatever their case and outer blanks. One matching pair of quotes is taken off a
// value, which keeps the blanks inside; unequal or single quotes stay. The first "=" splits the
// line, so the Url value keeps its own.
TEST_F(Ini, ReadsWithWindowsRules)
{
    put(kSample);
    const IniFile ini(path());
    const struct {
        const char *section;
        const char *key;
        QString expected;
    } cases[] = {
        {"Main", "Folder", QStringLiteral("C:\\Data\\Jobs")},
        {"MAIN", "folder", QStringLiteral("C:\\Data\\Jobs")},
        {"Main", "Url", QStringLiteral("http://x.example/a?b=1&c=2")},
        {"Main", "Quoted", QStringLiteral("  padded  ")},
        {"Main", "Single", QStringLiteral("a")},
        {"Main", "Mismatch", QStringLiteral("\"a'")},
        {"Main", "LoneQuote", QStringLiteral("\"")},
        {"Main", "Empty", QString()},
        {"Main", "Hidden", QStringLiteral("def")},   // in a comment
        {"Main", "; Hidden", QStringLiteral("def")}, // comments are no keys
        {"Main", "NoEquals", QStringLiteral("def")},
        {"Main", "dup", QStringLiteral("first")},
        {"Main", "Euro", QStringLiteral("\u20AC 5")},
        {"Main", "Late", QStringLiteral("def")}, // a second section of the same name is never read
        {" other ", "Dup", QStringLiteral("other")},
        {"Missing", "Folder", QStringLiteral("def")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The default "def" tells a key that has no value to give from one that is there but
        // empty: "Empty=" yields an empty string, while "NoEquals" yields the default.
        EXPECT_EQ(
            ini.readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("def")),
            c.expected);
    }
    // Both spellings of the repeated section are listed, although lookups stop at the first; "[
    // Other ]" is listed without its blanks.
    EXPECT_EQ(ini.readSections(), (QStringList{"Main", "Other", "main"}));
    // Key names come in file order and in their own spelling. Comments are left out, but the line
    // without "=" and both spellings of the repeated key are in.
    EXPECT_EQ(ini.readSection("main"), (QStringList{"Folder", "Url", "Quoted", "Single", "Mismatch",
                                                    "LoneQuote", "Empty", "NoEquals", "Dup", "DUP", "Euro"}));
    EXPECT_EQ(ini.readSectionValues("other"), QStringList{"Dup=other"});
    // Positions 8 and 9 are the two spellings of the repeated key. Each value is looked up by
    // name, which finds the first match, so DUP shows "first" and not the "second" on its own
    // line.
    EXPECT_EQ(ini.readSectionValues("Main").mid(8, 2), (QStringList{"Dup=first", "DUP=first"}));
    EXPECT_TRUE(ini.sectionExists("OTHER"));
    EXPECT_FALSE(ini.sectionExists("Hidden"));
    // A key without "=" exists although reading it gives the default, so valueExists() does not
    // promise a value.
    EXPECT_TRUE(ini.valueExists("main", "noequals"));
    EXPECT_FALSE(ini.valueExists("main", "Hidden"));
    EXPECT_FALSE(ini.valueExists("Other", "Folder"));
}

// Each text is read as an integer, a boolean and a real. Hexadecimal counts as 32 bits: 0xFFFFFFFF
// becomes -1, and 0x100000000 no longer fits and gives the default 77. 2147483648 is one too large
// for an integer yet is still a valid real. A boolean follows the integer: zero is false, another
// number is true, and text that is no integer gives the default.
TEST_F(Ini, NumbersAndBooleans)
{
    const struct {
        QByteArray text;
        int integer; // default 77
        int boolean; // -1: the default (both defaults tried)
        double real; // default 0.5
    } cases[] = {
        {"12", 12, 1, 12},
        {"  -7 ", -7, 1, -7},
        {"+3", 3, 1, 3},
        {"0", 0, 0, 0},
        {"'4'", 4, 1, 4},
        {"0x1F", 31, 1, 0.5},
        {"$1f", 31, 1, 0.5},
        {"0xFFFFFFFF", -1, 1, 0.5},
        {"0x100000000", 77, -1, 0.5},
        {"2147483647", 2147483647, 1, 2147483647.0},
        {"-2147483648", -2147483647 - 1, 1, -2147483648.0},
        {"2147483648", 77, -1, 2147483648.0},
        {"1.5", 77, -1, 1.5},
        {"-.25", 77, -1, -0.25},
        {"1E3", 77, -1, 1000},
        {"1,5", 77, -1, 0.5},
        {"0x", 77, -1, 0.5},
        {"true", 77, -1, 0.5},
        {"nan", 77, -1, 0.5},
        {"1e999", 77, -1, 0.5},
        {"", 77, -1, 0.5},
    };
    // Row i is stored as key "k" plus i in section N and read back as "K" plus i in section n, so
    // every row also depends on lookups that ignore case.
    QByteArray file = "[N]\r\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        file += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\r\n";
    }
    put(file);
    const IniFile ini(path());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.text.toStdString());
        const QString key = QStringLiteral("K%1").arg(i);
        EXPECT_EQ(ini.readInteger("n", key, 77), c.integer);
        EXPECT_EQ(ini.readFloat("n", key, 0.5), c.real);
        // Where the default is expected, one call could match by chance; asking with both defaults
        // shows that the answer follows the default.
        if (c.boolean < 0) {
            EXPECT_TRUE(ini.readBool("n", key, true));
            EXPECT_FALSE(ini.readBool("n", key, false));
        } else {
            // The default passed is the opposite of the expected answer: for "0" it is true and
            // the result must be false. Falling back to the default would therefore fail.
            EXPECT_EQ(ini.readBool("n", key, c.boolean == 0), c.boolean == 1);
        }
    }
}

TEST_F(Ini, WritesKeepOrderCommentsAndSpelling)
{
    // The last section ends its lines with a bare LF. The expected content has CR LF there too, so
    // a write brings all line ends to one form.
    put("; head\r\n[Main]\r\nFolder=old\r\n; note\r\n\r\n[Last]\nx=1\n");
    IniFile ini(path());
    // The value is replaced on its own line, which keeps the spelling "Folder" from the file. The
    // "=" inside the value does no harm, because reading splits at the first one only.
    EXPECT_TRUE(ini.writeString("MAIN", "folder", "new=value"));
    // A new key goes below the last line of its section that is not blank, so the empty line
    // before [Last] still parts the two sections.
    EXPECT_TRUE(ini.writeInteger("main", "Count", -12));
    EXPECT_TRUE(ini.writeBool("Last", "On", true));
    EXPECT_TRUE(ini.writeBool("Last", "Off", false));
    // The section does not exist yet; the first write adds it at the end of the file and the next
    // ones join it.
    EXPECT_TRUE(ini.writeFloat("New", "a", 0.1));
    EXPECT_TRUE(ini.writeFloat("New", "b", 1e20));
    EXPECT_TRUE(ini.writeFloat("New", "c", -2.5e-7));
    EXPECT_TRUE(ini.writeString("New", "d", "caf\u00E9 \u20AC"));
    // Reals are written with a point and, for very large or small ones, with a capital E and no
    // plus sign or padding zeros. The accented letter and the euro sign take one byte each in the
    // code page.
    EXPECT_EQ(content(), "; head\r\n[Main]\r\nFolder=new=value\r\n; note\r\nCount=-12\r\n\r\n"
                         "[Last]\r\nx=1\r\nOn=1\r\nOff=0\r\n"
                         "[New]\r\na=0.1\r\nb=1E20\r\nc=-2.5E-7\r\nd=caf\xE9 \x80\r\n");
    EXPECT_EQ(ini.readString("main", "FOLDER", ""), "new=value");
    EXPECT_EQ(ini.readFloat("new", "c", 0), -2.5e-7);
}

// Each row would come back as something else: "a=b" as key "a", "[x]" as a header, ";x" as a
// comment, and a line break would start a new line. U+0100 has no byte in the code page and would
// be lost.
TEST_F(Ini, RefusesWritesThatWouldBreakTheFile)
{
    put("[S]\r\nk=v\r\n");
    IniFile ini(path());
    const struct {
        const char *section;
        QString key;
        QString value;
    } cases[] = {
        {"S", "k", "two\r\nlines"}, {"S", "k", "a\nb"},   {"S", "a=b", "v"},
        {"S", "[x]", "v"},          {"S", ";x", "v"},     {"S", "", "v"},
        {"S\nX", "k", "v"},         {"S", "k", "\u0100"}, // no byte for it in the code page
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + "=" + c.value.toStdString());
        EXPECT_FALSE(ini.writeString(QString::fromLatin1(c.section), c.key, c.value));
    }
    // A refused write must leave the file and the object's own view alike; otherwise the next
    // accepted write would carry the bad value to disk.
    EXPECT_EQ(content(), "[S]\r\nk=v\r\n");
    EXPECT_EQ(ini.readString("S", "k", ""), "v");
}

TEST_F(Ini, ALoneCarriageReturnReadIsWrittenBackAsItWas)
{
    // A lone CR is text of its line: what is read can be written again, and the file keeps its bytes.
    const struct {
        QByteArray file;
        QString section, key, value;
    } cases[] = {
        {"[S]\r\nk=a\rb\r\n", "S", "k", "a\rb"},
        {"[S]\r\nk=\r\r\n", "S", "k", ""}, // at the end of a value it is trimmed like a blank
        {"[S]\r\nk\rx=1\r\n", "S", "k\rx", "1"},
        {"[S\rT]\r\nk=v\r\n", "S\rT", "k", "v"},
        {"[S]\nk=two\rparts\n", "S", "k", "two\rparts"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        put(c.file);
        IniFile ini(path());
        ASSERT_EQ(ini.readString(c.section, c.key, "<none>"), c.value);
        EXPECT_TRUE(ini.writeString(c.section, c.key, ini.readString(c.section, c.key, "")));
        EXPECT_TRUE(ini.writeString(c.section, "Copy", c.value));
        // A fresh object has nothing but the file to go by, so it shows what was really stored.
        IniFile again(path());
        EXPECT_EQ(again.readString(c.section, c.key, "<none>"), c.value);
        EXPECT_EQ(again.readString(c.section, "Copy", "<none>"), c.value);
        // One section must remain: a lone CR taken for a line end while reading or writing could
        // split a header or a key.
        EXPECT_EQ(again.readSections().size(), 1);
    }
    put("[S]\r\nk=a\rb\r\n");
    IniFile ini(path());
    EXPECT_TRUE(ini.writeString("S", "n", "1"));
    // Adding another key leaves the line with the CR byte for byte as it was.
    EXPECT_EQ(content(), "[S]\r\nk=a\rb\r\nn=1\r\n");
}

TEST_F(Ini, MissingFileReadsEmptyAndIsCreatedByTheFirstWrite)
{
    IniFile ini(path());
    EXPECT_EQ(ini.readString("S", "k", "def"), "def");
    EXPECT_TRUE(ini.readSections().isEmpty());
    // Removing what is not there counts as success, and it must not create the file as a side
    // effect.
    EXPECT_TRUE(ini.eraseSection("S"));
    EXPECT_TRUE(ini.deleteKey("S", "k"));
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(ini.writeString("S", "k", "v"));
    EXPECT_EQ(content(), "[S]\r\nk=v\r\n");

    IniFile nowhere(path("no/such/folder.ini"));
    // The first write creates the file but not the folders above it: without the parent folder it
    // fails and leaves nothing behind.
    EXPECT_FALSE(nowhere.writeString("S", "k", "v"));
    EXPECT_FALSE(QFile::exists(path("no")));
}

TEST_F(Ini, EraseAndDelete)
{
    // The key "Y" is removed when asked for as "y", section B goes with its comment and keys up to
    // the next header, and deleting a missing key succeeds without changing anything.
    put("[A]\r\nx=1\r\nY=2\r\n[B]\r\n; about b\r\nz=3\r\n[C]\r\nw=4\r\n");
    IniFile ini(path());
    EXPECT_TRUE(ini.deleteKey("a", "y"));
    EXPECT_TRUE(ini.eraseSection("b"));
    EXPECT_TRUE(ini.deleteKey("c", "missing"));
    EXPECT_EQ(content(), "[A]\r\nx=1\r\n[C]\r\nw=4\r\n");
}

TEST_F(Ini, SeesChangesMadeByOthers)
{
    put("[S]\r\nk=1\r\n");
    IniFile first(path());
    IniFile second(path());
    // This read comes before the other object's write, so the next one would show an old value if
    // contents were kept without looking at the file again.
    EXPECT_EQ(second.readInteger("S", "k", 0), 1);
    EXPECT_TRUE(first.writeInteger("S", "k", 2));
    EXPECT_EQ(second.readInteger("S", "k", 0), 2);
    // Another program rewrites the file in place with the same size.
    put("[S]\r\nk=3\r\n");
    // The size is the same as before, so a check of the size alone would miss this change.
    EXPECT_EQ(second.readInteger("S", "k", 0), 3);
    // A write has to start from what is on disk now. Starting from an older copy, it would bring
    // back k=2 and undo the other program's change.
    EXPECT_TRUE(second.writeInteger("S", "j", 4));
    EXPECT_EQ(content(), "[S]\r\nk=3\r\nj=4\r\n");
}

TEST_F(Ini, WriteReplacesTheFileWhole)
{
    put("[S]\r\nk=old\r\n");
    // A second name for the old file: a write in place would change it too.
    ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(path("old.ini")).constData()),
              0);
    IniFile ini(path());
    EXPECT_TRUE(ini.writeString("S", "k", "new"));
    EXPECT_EQ(content(), "[S]\r\nk=new\r\n");
    // The hard link still leads to the old bytes, so the new content went into another file that
    // took over the name. Someone reading at that moment sees the old file or the new one, never
    // half of each.
    EXPECT_EQ(content("old.ini"), "[S]\r\nk=old\r\n");
    // No helper file may stay behind in the folder after the write.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList{"old.ini", "test.ini"}));
}

TEST_F(Ini, Utf8FileWithByteOrderMarkStaysUtf8)
{
    put("\xEF\xBB\xBF[S]\r\nk=caf\xC3\xA9\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readSections(), QStringList{"S"});
    EXPECT_EQ(ini.readString("S", "k", ""), "caf\u00E9");
    // The same character is refused in a code page file. Here the mark makes the file UTF-8, where
    // U+0100 is the two bytes C4 80.
    EXPECT_TRUE(ini.writeString("S", "n", "\u0100"));
    EXPECT_EQ(content(), "\xEF\xBB\xBF[S]\r\nk=caf\xC3\xA9\r\nn=\xC4\x80\r\n");
}

// A file saved as "Unicode" (UTF-16 with its mark, either byte order) reads like any other and stays
// UTF-16 when written.
TEST_F(Ini, Utf16FileWithByteOrderMarkReadsAndStaysUtf16)
{
    const QString text = QStringLiteral("[Lab]\r\nUseUTF=1\r\nName=caf\u00E9 \u20AC\r\n");
    struct tcase {
        const char *name;
        QByteArray bytes;
        QStringEncoder::Encoding encoding;
    };
    const tcase cases[] = {
        {"little-endian", QByteArray("\xFF\xFE"), QStringEncoder::Utf16LE},
        {"big-endian", QByteArray("\xFE\xFF"), QStringEncoder::Utf16BE},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringEncoder encode(c.encoding);
        // QStringEncoder writes no byte order mark unless asked to, so the mark from the table is
        // put in front by hand.
        put(c.bytes + QByteArray(encode(text)));
        IniFile ini(path());
        EXPECT_EQ(ini.readSections(), QStringList{"Lab"});
        EXPECT_EQ(ini.readInteger("Lab", "UseUTF", 0), 1);
        EXPECT_EQ(ini.readString("Lab", "Name", ""), QStringLiteral("caf\u00E9 \u20AC"));
        EXPECT_TRUE(ini.writeString("Lab", "More", "\u0100"));
        QStringEncoder again(c.encoding);
        // The whole file is compared: one mark at the start, the old text unchanged and the new
        // line in the same byte order. A line added in another encoding would fail here.
        EXPECT_EQ(content(), c.bytes + QByteArray(again(text + QStringLiteral("More=\u0100\r\n"))));
    }
}

// A file with text but no section (a wrong file, one in a form the reader does not know) is logged.
TEST_F(Ini, FileWithoutAnySectionIsLogged)
{
    put("Name=value\r\nOther=1\r\n");
    // Set up before the file is opened and read, so that a message logged by either falls into its
    // lifetime.
    const testsupport::ExpectLog log(QStringLiteral("holds no section"));
    IniFile ini(path());
    // Keys above any section header belong to no section, so asking for them under a name gives
    // the default.
    EXPECT_EQ(ini.readString("Lab", "Name", "default"), QStringLiteral("default"));
    EXPECT_EQ(ini.readString("Lab", "Other", "default"), QStringLiteral("default"));
}

// An update is one rewrite: the file keeps its old bytes until the update ends, and two updates of
// one file (another thread here, another process alike) wait for each other, so neither loses the
// other's change.
TEST_F(Ini, UpdatesAreOneRewriteUnderTheLock)
{
    put("[Acct]\r\nName=old\r\n");
    IniFile first(path());
    ASSERT_TRUE(first.beginUpdate());
    EXPECT_TRUE(first.writeString("New", "Name", "made"));
    EXPECT_TRUE(first.writeString("New", "Password", "0A1B"));
    EXPECT_TRUE(first.eraseSection("Acct"));
    // Reads through the updating object already see its own pending changes, while the file still
    // holds the old bytes.
    EXPECT_EQ(first.readString("New", "Name", ""), QStringLiteral("made"));
    EXPECT_EQ(content(), "[Acct]\r\nName=old\r\n") << "nothing written before the update ends";

    // Atomic because the second thread sets it while this one reads it.
    std::atomic<bool> seconddone{false};
    std::thread second([&] {
        IniFile other(path());
        EXPECT_TRUE(other.beginUpdate());
        EXPECT_TRUE(other.writeString("Other", "Name", "also"));
        EXPECT_TRUE(other.endUpdate());
        seconddone = true;
    });
    EXPECT_TRUE(first.writeString("New", "Logins", "0"));
    EXPECT_FALSE(seconddone) << "the second update waits for the first";
    EXPECT_TRUE(first.endUpdate());
    // Only after the join is the second update known to be finished; the join also has to come
    // before the objects that the thread uses go away.
    second.join();
    // Both updates are there and [Acct] stays gone. Had the second one read the file before it
    // held the lock, its rewrite would have brought [Acct] back and dropped [New].
    EXPECT_EQ(content(), "[New]\r\nName=made\r\nPassword=0A1B\r\nLogins=0\r\n[Other]\r\nName=also\r\n");
}

// A file holding a password key, plain, enciphered or still empty, is written readable and writable
// by its owner only, also when it was readable by others before; a file without one keeps its mode.
TEST_F(Ini, AFileHoldingAPasswordIsItsOwnersAlone)
{
    // Returns the permission bits alone. When stat() fails the result is 0777, which no row
    // expects, so a missing file can't pass.
    auto mode = [this](const QString &name) {
        struct stat st {
        };
        return ::stat(QFile::encodeName(path(name)).constData(), &st) == 0 ? st.st_mode & 0777 : 0777u;
    };
    struct tcase {
        const char *name;
        const char *key;
        const char *value;
        unsigned expected;
    };
    // The key name decides, not its value: "UserPassword" and "Apassword" count as well, and so
    // does a password that is empty.
    const tcase cases[] = {{"plain.ini", "Site", "LAN", 0644},
                           {"ftp.ini", "Password", "A1B2C3", 0600},
                           {"account.ini", "UserPassword", "pw1:pw2", 0600},
                           {"legacy.ini", "Apassword", "x", 0600},
                           {"emptied.ini", "Password", "", 0600}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        put("[Data]\r\nUser=lab\r\n", name);
        // Sets the starting mode outright, since the mode of a newly made file depends on the
        // umask of whoever runs the test.
        ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), 0644), 0);
        IniFile ini(path(name));
        ASSERT_TRUE(ini.writeString(QStringLiteral("Data"), QString::fromLatin1(c.key),
                                    QString::fromLatin1(c.value)));
        EXPECT_EQ(mode(name), c.expected);
        // Written again, it stays so.
        ASSERT_TRUE(ini.writeString(QStringLiteral("Data"), QStringLiteral("Other"), QStringLiteral("1")));
        // The second write concerns an ordinary key. As each write puts a new file in place of the
        // old one, the mode has to be given again every time.
        EXPECT_EQ(mode(name), c.expected);
    }
    // A new file with a password is never readable by others.
    IniFile fresh(path(QStringLiteral("new.ini")));
    ASSERT_TRUE(
        fresh.writeString(QStringLiteral("1234"), QStringLiteral("Password"), QStringLiteral("ABCD")));
    // No earlier file exists whose mode could be taken over, so 0600 comes from the password key
    // alone.
    EXPECT_EQ(mode(QStringLiteral("new.ini")), 0600u);
}
