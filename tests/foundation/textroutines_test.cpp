// Text routines: character access, paths, wildcards, quoting, URL and SQL escapes, 8-bit text,
// file names, Code 128 text and byte dumps.

#include "foundation/textroutines.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// Literals are read as UTF-8, so "é" or "€" becomes one QChar. A C string ends at its first zero,
// so cases that need character 0 join it on as a QChar instead.
QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Every character code from 0 to 255, in order.
QString allbytechars()
{
    QString t;
    for (int c = 0; c < 256; ++c) {
        // Codes 128 to 255 become the characters U+0080 to U+00FF, the same number as the byte,
        // which is what the 8-bit and URL cases compare against.
        t += QChar(static_cast<char16_t>(c));
    }
    return t;
}

TEST(TextRoutines, CharacterAccess)
{
    // Empty text gives the null character from either end, and the byte version gives '\0', so
    // callers need no length check first.
    EXPECT_EQ(strfirstchar(s("abc")), QLatin1Char('a'));
    EXPECT_EQ(strfirstchar(QString()), QChar());
    EXPECT_EQ(strlastchar(s("abc")), QLatin1Char('c'));
    EXPECT_EQ(strlastchar(QString()), QChar());
    EXPECT_EQ(ansistrlastchar(QByteArray("ab\x1d")), '\x1d');
    EXPECT_EQ(ansistrlastchar(QByteArray()), '\0');
    // Positions count from 1: 1 is "a" and 3 is "c" in "abc". Zero, negative and too large
    // positions give the null character; the largest int is among them because index arithmetic
    // near it could wrap round.
    const struct {
        int index;
        QChar expected;
    } cases[] = {{0, QChar()},          {-5, QChar()}, {1, QLatin1Char('a')},
                 {3, QLatin1Char('c')}, {4, QChar()},  {std::numeric_limits<int>::max(), QChar()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(charat(s("abc"), c.index), c.expected);
    }
}

TEST(TextRoutines, WordsAndPaths)
{
    // A word ends at a blank, and for the last word also at ":" or ";", so text ending in a blank
    // has an empty last word. The delimiter passed in is used only when the text has no slash
    // style of its own: "/home/x" gets "/" although "\" was passed. Empty text gets none, and
    // removal takes one delimiter, not the whole run. The extension starts at the last dot of the
    // file name, so "job.v2.oma" gives "job.v2", ".hidden" gives nothing and the dot in "dir.d"
    // does not count.
    const struct {
        QString actual;
        const char *expected;
    } cases[] = {
        {firstword(s("  hello big world ")), "hello"},
        {firstword(s(" single ")), "single"},
        {lastword(s("a b:c;d")), "d"},
        {lastword(s("Error: gone")), "gone"},
        {lastword(s("none")), "none"},
        {lastword(s("trailing ")), ""},
        {addpathdelimiter(s("C:\\data"), QLatin1Char('\\')), "C:\\data\\"},
        {addpathdelimiter(s("http://host/dir"), QLatin1Char('\\')), "http://host/dir/"},
        {addpathdelimiter(s("/home/x"), QLatin1Char('\\')), "/home/x/"},
        {addpathdelimiter(s("data"), QLatin1Char('/')), "data/"},
        {addpathdelimiter(s("C:\\data\\"), QLatin1Char('\\')), "C:\\data\\"},
        {addpathdelimiter(QString(), QLatin1Char('\\')), ""},
        {removepathdelimiter(s("/tmp/")), "/tmp"},
        {removepathdelimiter(s("C:\\x\\\\")), "C:\\x\\"},
        {removepathdelimiter(s("/tmp")), "/tmp"},
        {filenamenoext(s("/a/b/job.oma")), "job"},
        {filenamenoext(s("C:\\a\\job.v2.oma")), "job.v2"},
        {filenamenoext(s("dir.d/noext")), "noext"},
        {filenamenoext(s("x/.hidden")), ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.actual, s(c.expected));
    }
}

TEST(TextRoutines, TrimBlanksAndControls)
{
    // Blanks and control characters go from both ends only; the blank inside "a b" stays. Text
    // made of nothing else becomes empty.
    const struct {
        QString text;
        const char *expected;
    } cases[] = {
        {s("\t\x01 a b \r\n\x1f"), "a b"},
        {QString(QChar(0)) + s("x") + QChar(0), "x"},
        {s(" \t\r\n "), ""},
        {QString(), ""},
        // Only codes up to the blank go: a no-break space and DEL stay.
        {s("\u00a0x\x7f"), "\u00a0x\x7f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(trimblanksandcontrols(c.text), s(c.expected));
    }
}

TEST(TextRoutines, CaseAndSearch)
{
    // Upper case can lengthen the text: "ß" becomes "SS", so 8 characters come back as 9.
    EXPECT_EQ(upperstr(s("straße é")), s("STRASSE É"));
    // Outer blanks are dropped and the rest of each word goes to lower case. The double blank
    // inside "a  b-c" stays, and a hyphen does not begin a new word.
    EXPECT_EQ(capitalisewords(s("  jOHN smith ")), s("John Smith"));
    EXPECT_EQ(capitalisewords(s("a  b-c")), s("A  B-c"));
    // The result has exactly the length asked for: short text is padded with the given character,
    // long text is cut, and length 0 gives empty text.
    EXPECT_EQ(upperfixedlength(s("ab"), 4, QLatin1Char('-')), s("AB--"));
    EXPECT_EQ(upperfixedlength(s("abcdef"), 3, QLatin1Char('-')), s("ABC"));
    EXPECT_EQ(upperfixedlength(s("ab"), 0, QLatin1Char('-')), QString());
    // The position counts from 1, so 0 is free to mean "not found". An empty search text also
    // counts as not found.
    EXPECT_EQ(posignorecase(s("B"), s("abc")), 2);
    EXPECT_EQ(posignorecase(s("x"), s("abc")), 0);
    EXPECT_EQ(posignorecase(QString(), s("abc")), 0);

    // Only the length of the shorter text is compared, ignoring case, so "abc" and "ab" agree on
    // their first two letters whichever comes first. An empty text is the exception: it agrees
    // with another empty text but not with "x", although no letter differs.
    const struct {
        const char *a, *b;
        bool same;
    } starts[] = {{"abc", "ABCDEF", true}, {"ab", "abc", true}, {"abc", "ab", true},  {"", "", true},
                  {"", "x", false},        {"x", "", false},    {"abd", "abc", false}};
    for (const auto &c : starts) {
        SCOPED_TRACE(std::string(c.a) + "|" + c.b);
        EXPECT_EQ(samestart(s(c.a), s(c.b)), c.same);
    }

    QString t = s("aXbxc");
    // The text is changed in place and both "X" and "x" are replaced, as case is ignored.
    replacealltext(t, s("x"), s("--"));
    EXPECT_EQ(t, s("a--b--c"));
    // An empty search text must leave the text alone; it would otherwise match at each position.
    replacealltext(t, QString(), s("!"));
    EXPECT_EQ(t, s("a--b--c"));
    EXPECT_EQ(replaceallcopy(s("Job JOB job"), s("job"), s("x")), s("x x x"));
}

TEST(TextRoutines, WildcardMatch)
{
    // The pattern is split at "*" and its parts are looked for one after the other, each behind
    // the one before. For "c*a" in "abc", "c" is found at the end and no "a" follows it, so there
    // is no match. The first result ignores case and the second respects it; they differ for
    // "*.CSV" and "ABC".
    const struct {
        const char *text, *pattern;
        bool ignorecase, casesensitive;
    } cases[] = {
        {"report.csv", "*.CSV", true, false},
        {"abc", "", false, false}, // no non-empty part
        {"", "*", false, false},
        {"xabcx", "abc", true, true}, // no anchoring
        {"job.oma.bak", "*.oma", true, true},
        {"ab", "a**b", false, false}, // the empty middle part uses up the text
        {"abc", "abc*", true, true},
        {"abc", "ABC", true, false},
        {"abc", "c*a", false, false}, // parts in order
        {"aXc", "a*c", true, true},
        {"a*b.txt", "\"a*b\"*.txt", true, true}, // a quoted part keeps its "*"
        {"axb.txt", "\"a*b\"*.txt", false, false},
        {"my file.oma", "my f*.oma", true, true}, // blanks do not split
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(wildcardmatch(s(c.text), s(c.pattern)), c.ignorecase);
        EXPECT_EQ(wildcardmatchcase(s(c.text), s(c.pattern), true), c.casesensitive);
    }
}

TEST(TextRoutines, Quoting)
{
    // The two functions differ in blanks and in a lone quote. trimunquote trims first and keeps a
    // lone quote; unquote does not trim, so quotes behind a blank stay, and turns a lone quote
    // into empty text. addquotes leaves empty and already quoted text alone, but a lone quote does
    // not count as quoted and is wrapped, giving three.
    const struct {
        QString actual;
        const char *expected;
    } cases[] = {
        {trimunquote(s("  \"abc\" ")), "abc"},
        {trimunquote(s(" \" ")), "\""},
        {trimunquote(s("\"\"")), ""},
        {trimunquote(s("\"abc")), "\"abc"},
        {unquote(s(" \"a\" ")), " \"a\" "},
        {unquote(s("\"a\"")), "a"},
        {unquote(s("\"")), ""},
        {unquote(s("abc")), "abc"},
        {addquotes(QString()), ""},
        {addquotes(s("abc")), "\"abc\""},
        {addquotes(s("\"abc\"")), "\"abc\""},
        {addquotes(s("\"")), "\"\"\""},
        {sqlquotes(s("O'Neill's")), "O''Neill''s"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.actual, s(c.expected));
    }
}

TEST(TextRoutines, UrlEncode)
{
    // Characters below 256 are written as one byte, so "é" is %E9 and not the UTF-8 pair %C3%A9. A
    // larger code is written as its two bytes, high one first: U+20AC gives %20%AC. The first flag
    // writes a blank as "+" instead of %20, the second leaves the reserved characters as they are.
    const struct {
        const char *text;
        bool plus, reserved;
        const char *expected;
    } cases[] = {
        {"a b&c", true, false, "a+b%26c"},
        {"a b&c", false, true, "a%20b&c"},
        {"100%", false, false, "100%25"},
        {"é", false, false, "%E9"},
        {"€", false, false, "%20%AC"},
        {"-_.~", false, false, "%2D%5F%2E%7E"},
        {"!#$&'()*+,/:;=?@[]", false, true, "!#$&'()*+,/:;=?@[]"},
        {"a=b\r\n", false, false, "a%3Db%0D%0A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(urlencodestr(s(c.text), c.plus, c.reserved), s(c.expected));
    }
}

TEST(TextRoutines, UrlDecode)
{
    // Status 1 means the text was decoded. Status 0 means it holds a quote or a line feed and
    // comes back unchanged, escapes included. A bad escape such as "%zz" becomes one null
    // character and reading goes on behind it; an escape cut off by the end of the text also gives
    // one null character.
    const struct {
        const char *text;
        bool plus;
        QString expected;
        int status;
    } cases[] = {
        {"a+b%26c", true, s("a b&c"), 1},
        {"a+b%26c", false, s("a+b&c"), 1},
        {"%e9%E9", false, s("éé"), 1},
        {"%C3%A9", false, QString(QChar(0xC3)) + QChar(0xA9), 1}, // bytes are never combined
        {"%zz!", false, QString(QChar()) + QLatin1Char('!'), 1},
        {"abc%4", false, s("abc") + QChar(), 1},
        {"€%20", false, s("€ "), 1},
        {"say \"%41\"", true, s("say \"%41\""), 0},
        {"a%41\nb", true, s("a%41\nb"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at -1, a value the function does not return here, shows up a status that was
        // never set.
        int status = -1;
        EXPECT_EQ(urldecodestatus(s(c.text), c.plus, status), c.expected);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(urldecodeplus(s(c.text), c.plus), c.expected);
    }
    EXPECT_EQ(urldecodestr(s("a+b")), s("a+b"));

    // Every code below 256 survives a round trip, whichever flags the encoder used.
    QString all = allbytechars();
    // These two characters make the decoder hand back its input undecoded, so they are left out of
    // the round trip.
    all.remove(QLatin1Char('\n')).remove(QLatin1Char('"'));
    EXPECT_EQ(urldecodestr(urlencodestr(all, false, false)), all);
    // With the plus flag a blank travels as "+", so a real "+" has to be escaped by the encoder;
    // otherwise the decoder would turn it into a blank.
    EXPECT_EQ(urldecodeplus(urlencodestr(all, true, false), true), all);
    EXPECT_EQ(urldecodestr(urlencodestr(all, false, true)), all);
}

TEST(TextRoutines, SqlEscapes)
{
    // Each row is checked in both directions. The backslash itself has to be doubled: without
    // that, the path C:\new would come back with a line feed in place of "\n". The two values of
    // the flag give the same result for these texts.
    const struct {
        QString plain;
        const char *escaped;
    } cases[] = {
        {s("C:\\new"), "C:\\\\new"}, // a path keeps its backslash
        {s("\\n"), "\\\\n"},
        {s("O'Neill \"Jr\" 50%"), "O\\'Neill \\\"Jr\\\" 50\\%"},
        {QString(QChar()) + QChar(8) + QChar(9) + QChar(10) + QChar(13) + QChar(26), "\\0\\b\\t\\n\\r\\Z"},
        {s("plain €"), "plain €"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(escapesqlstr(c.plain, false), s(c.escaped));
        EXPECT_EQ(escapesqlstr(c.plain, true), s(c.escaped));
        EXPECT_EQ(unescapesqlstr(s(c.escaped)), c.plain);
    }
    // Escaping twice escapes twice, and unescaping twice gives the text back.
    const QString once = escapesqlstr(s("a\\b'c"));
    // Traced: a\b'c becomes a\\b\'c the first time. The second time both backslashes are doubled
    // to four, and \' becomes \\\', a doubled backslash and an escaped quote.
    EXPECT_EQ(escapesqlstr(once), s("a\\\\\\\\b\\\\\\'c"));
    EXPECT_EQ(unescapesqlstr(unescapesqlstr(escapesqlstr(once))), s("a\\b'c"));

    const QString all = allbytechars() + QChar(0x20AC);
    EXPECT_EQ(unescapesqlstr(escapesqlstr(all)), all);

    // A backslash before a character with no special meaning is dropped and the character stays. A
    // lone backslash at the end has nothing to escape and is kept, so three backslashes give two:
    // one from the pair and the last as it is.
    const struct {
        const char *escaped, *plain;
    } unescapes[] = {{"\\x", "x"}, {"a\\", "a\\"}, {"\\%", "%"}, {"\\\\\\", "\\\\"}};
    for (const auto &c : unescapes) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(unescapesqlstr(s(c.escaped)), s(c.plain));
    }
}

TEST(TextRoutines, HexToInt64)
{
    // One closing "H" in either case is allowed. Anything else that is no hex digit, a sign or a
    // blank included, makes the whole result 0, so 0 cannot be told from bad input. Leading zeros
    // do not count towards the 64 bits, and sixteen "F" digits fill them all, which reads as -1 in
    // a signed number.
    const struct {
        const char *text;
        qint64 value;
    } cases[] = {
        {"1FH", 31},
        {"1G", 0},
        {"ff", 255},
        {"", 0},
        {"H", 0},
        {"1fh", 31},
        {"1HH", 0},
        {"0001F", 31},
        {"1 F", 0},
        {"-1", 0},
        {"7FFFFFFFFFFFFFFF", std::numeric_limits<qint64>::max()},
        {"FFFFFFFFFFFFFFFF", -1},
        {"000000000000000000FF", 255},
        {"10000000000000000", 0}, // beyond 64 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hextoint64(s(c.text)), c.value);
    }
}

TEST(TextRoutines, EightBitText)
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    // Byte for byte both ways, 128-159 included.
    EXPECT_EQ(ansitotext(bytes), allbytechars());
    EXPECT_EQ(texttoansi(allbytechars()), bytes);
    // A character above 255 becomes two bytes, high byte first: 321 is 0x141 and gives 01 41. The
    // result can therefore be longer than the text, and such characters do not come back through
    // ansitotext.
    EXPECT_EQ(texttoansi(s("a") + QChar(321) + QChar(0x20AC)), QByteArray("a\x01\x41\x20\xAC"));
    // The first byte is the length, so 3 takes "abc" and ignores the rest. The literal is in two
    // pieces because a hex escape would otherwise swallow the letters "abcde" as further digits.
    EXPECT_EQ(shortstringtotext(QByteArray("\x03"
                                           "abcde")),
              s("abc"));
    // A length byte of 9 with two bytes behind it gives those two and does not read past the end.
    EXPECT_EQ(shortstringtotext(QByteArray("\x09"
                                           "ab")),
              s("ab"));
    // Byte 0x80 becomes the character with code 0x80, not the "€" it stands for in Windows-1252.
    EXPECT_EQ(shortstringtotext(QByteArray("\x02"
                                           "\xE9\x80")),
              QString(QChar(0xE9)) + QChar(0x80));
    EXPECT_EQ(shortstringtotext(QByteArray()), QString());
}

TEST(TextRoutines, FileNames)
{
    QString control;
    for (int c = 0; c < 32; ++c) {
        control += QChar(static_cast<char16_t>(c));
    }
    // Each forbidden character becomes one "_", so the length stays: nine between "a" and "b",
    // then 32 for the control characters. Blanks and "é" are allowed.
    EXPECT_EQ(makevalidfilename(s("a\"*/:<>?\\|b é.oma") + control),
              s("a_________b é.oma") + QString(32, '_'));
    // With the flag true these 19 characters are replaced, while blanks, hyphens, brackets and
    // letters such as "é" stay. With false, the blank, the hyphen and "é" are replaced as well.
    EXPECT_EQ(makesafename(s("\"`|!#$&'+/:<=>?@\\{}"), true), QString(19, '_'));
    EXPECT_EQ(makesafename(s("a-b (c)_é€.~"), true), s("a-b (c)_é€.~"));
    EXPECT_EQ(makesafename(s("Job 12/é-x"), false), s("Job_12___x"));
}

TEST(TextRoutines, OrderFileTexts)
{
    // Every control character is one blank; the letters around them stay.
    const QString controls = QString(QChar(0)) + QChar(9) + QChar(10) + QChar(13) + QChar(0x1F) +
                             QChar(0x7F) + QChar(0x85) + QChar(0x9F) + QChar::LineSeparator +
                             QChar::ParagraphSeparator;
    // Neighbouring control characters are not merged: ten of them give ten blanks, which keeps the
    // positions of the text behind them.
    EXPECT_EQ(blankcontrols(s("a") + controls + s("é€")), s("a") + QString(controls.size(), ' ') + s("é€"));
    // Fixed-width fields counted in Windows-1252 bytes: a character outside the basic plane (two
    // UTF-16 units) is one "?", cut or padded to the width.
    const QString grin = QString::fromUcs4(U"\U0001F600");
    // Counted: "a", "b", one "?" for the pair and "c" make four bytes, so two blanks fill the
    // field to six.
    EXPECT_EQ(ansifixedfield(s("ab") + grin + s("c"), 6), s("ab?c  "));
    EXPECT_EQ(ansifixedfield(s("ab") + grin + s("cdef"), 5), s("ab?cd"));
    // The carriage return and the line feed become one blank each, and "€" is a single byte in
    // Windows-1252, so the field is exactly full.
    EXPECT_EQ(ansifixedfield(s("x\r\ny€"), 5), s("x  y€"));
}

TEST(TextRoutines, Code128)
{
    // The finished text is start, data, check character, stop. The start character counts as 104
    // in the check sum.
    const QChar start(204);
    const QChar stop(206);
    // The "B" here is the check character, not data: value 34 is written as character 32 + 34 =
    // 66.
    EXPECT_EQ(makecode128(s("A")), start + s("AB") + stop); // (104 + 1 x 33) mod 103 = 34
    // (104 + 33 + 2 x 34) mod 103 = 102, written as character 202.
    EXPECT_EQ(makecode128(s("AB")), start + s("AB") + QChar(202) + stop);
    // The blank has value 0 and "}" has 93, so the sum is 104 + 0 + 186 = 290, and 290 mod 103 is
    // 84, written as character 116. Both are still accepted, whereas "~", one code further, is
    // refused below.
    EXPECT_EQ(makecode128(s(" }")), start + s(" }") + QChar(32 + (104 + 2 * 93) % 103) + stop);
    EXPECT_EQ(makecode128(QString()), QString());
    // One character that cannot be coded empties the whole result, so no partial code is returned.
    EXPECT_EQ(makecode128(s("A\tB")), QString());
    EXPECT_EQ(makecode128(s("~")), QString());
    EXPECT_EQ(makecode128(s("é")), QString());
}

TEST(TextRoutines, LastNonNumeric)
{
    // The window starts at position 1 for the first character, but the result counts from 0: "B",
    // the second character, gives 1. A window without any non-number gives -1. A hyphen and a
    // semicolon are not taken as part of a number, unlike the blank and the dot.
    const struct {
        const char *text;
        int start, count, result;
    } cases[] = {
        {"AB1234", 1, 6, 5},   // the window reaches the end: not looked at
        {"AB1234X", 1, 6, 1},  // B is the last non-number
        {"AB1234X", 3, 4, -1}, // all numbers
        {"A1.5 2X", 1, 6, 0},  // blank and "." count as numbers
        {"A1;5 2X", 1, 6, 2},  {"A-12X", 1, 4, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lastnonnumeric(s(c.text), c.start, c.count), c.result);
    }
}

TEST(TextRoutines, DumpBytes)
{
    QStringList lines(s("kept"));
    // The length is given for the three raw bytes, and the list already has an entry to show that
    // lines are appended.
    dumpbytes(QByteArray("\x41\xFF\x05", 3), lines);
    // The last column joins a byte with the next one as a signed 16-bit number, low byte first: 41
    // FF is 0xFF41, which is -191, and FF 05 is 0x05FF, which is 1535. The last byte has no
    // successor and shows 0. The column before it is the byte read as signed, so 255 appears as
    // -1. A control character is shown as "#" and its code.
    const QStringList expected = {
        s("kept"),
        s("     0  65  A    65    65    65  -191"),
        s("     1 255  ÿ   255   255    -1  1535"),
        s("     2   5 #5     5     5     5     0"),
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
