/*
 * Checks the text-list routines against exact expected results: splitting and joining delimited
 * text, name and value parts, lookups in plain and sorted lists, and row indexes over CSV lines.
 * Many tests loop over a table of cases and put the input in the trace, so a failure names its
 * case. Output variables often start with stale content, which shows that a routine replaces its
 * result instead of adding to it. Some routines read their separator from globals; tests change
 * those only while a FormatGlobalsScope is alive.
 */
#include "foundation/conversions.h"
#include "foundation/stringlists.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

const QChar comma = QLatin1Char(',');
const QChar semicolon = QLatin1Char(';');
const QChar tab = QLatin1Char('\t');

// Sets the system list separator of the foundation's locale copy for one test.
class SystemListSeparator
{
public:
    // m_scope is a member, so it is built before this body runs: the scope is already in place
    // when the separator changes.
    explicit SystemListSeparator(QChar separator) { systemlocalecopy.listSeparator = separator; }

private:
    FormatGlobalsScope m_scope;
};

struct SplitCase {
    const char *text;
    QChar delimiter;
    QStringList expected;
};

} // namespace

// Quotes are taken off only when a field starts with one and the closing quote stands right before
// a delimiter or the end, so "a"b stays as it is. Doubled quotes inside stay doubled. A delimiter
// at the end adds no empty field: "a,b," gives two fields, "," gives one empty field and an empty
// text gives none.
TEST(StringLists, StrtolistAppliesTheQuoteRule)
{
    const std::vector<SplitCase> cases = {
        {"\"a,b\",c", comma, {"a,b", "c"}},
        {"a,,b", comma, {"a", "", "b"}},
        {"a,b,", comma, {"a", "b"}},
        {",", comma, {""}},
        {"", comma, {}},
        {"\"x\"\"y\"", comma, {"x\"\"y"}},
        {"a\"b,c", comma, {"a\"b", "c"}},
        {"\"a\"b,c", comma, {"\"a\"b", "c"}},
        {"\"a;b\";\"c\"", semicolon, {"a;b", "c"}},
        {"\"open,to the end", comma, {"\"open,to the end"}},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList list{"old line"};
        strtolist(QString::fromUtf8(c.text), list, c.delimiter);
        EXPECT_EQ(list, c.expected);
    }
}

// Differs from strtolist in three ways: a doubled quote inside quotes becomes one, a delimiter at
// the end does add an empty field ("a," gives two), and an unclosed quote is dropped from the
// result. Blanks neither split nor get trimmed. Note that the delimiter is the first argument
// here.
TEST(StringLists, DelimitedtolistFollowsTheListParser)
{
    const std::vector<SplitCase> cases = {
        {"a,\"b,c\",d", comma, {"a", "b,c", "d"}},
        {"a b, c", comma, {"a b", " c"}},
        {"\"x\"\"y\",z", comma, {"x\"y", "z"}},
        {"a,", comma, {"a", ""}},
        {",a", comma, {"", "a"}},
        {"", comma, {}},
        {"\"\",b", comma, {"", "b"}},
        // What follows a closing quote is a field of its own.
        {"\"a\"b,c", comma, {"a", "b", "c"}},
        // An unclosed quote keeps everything up to the end.
        {"x,\"abc", comma, {"x", "abc"}},
        {"1\t\"2\t3\"", tab, {"1", "2\t3"}},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList list{"old line"};
        delimitedtolist(c.delimiter, QString::fromUtf8(c.text), list);
        EXPECT_EQ(list, c.expected);
    }
}

// Every semicolon splits, even between quotes, so "b;c" falls into two fields that each keep one
// quote mark.
TEST(StringLists, StrtolistnoemptySkipsEmptyFieldsAndIgnoresQuotes)
{
    QStringList list{"old"};
    strtolistnoempty(";a;;\"b;c\";", semicolon, list);
    EXPECT_EQ(list, QStringList({"a", "\"b", "c\""}));
}

TEST(StringLists, JoiningRoutines)
{
    // tostr is what listtostr writes, plain what listtostrplain writes. They part in two cases:
    // listtostr writes an empty first field as a pair of quotes where the plain form leaves
    // nothing, and it keeps a field that already has its quotes, where the plain form puts a
    // second pair around it.
    struct JoinCase {
        QStringList lines;
        QString tostr;
        QString plain;
    };
    const std::vector<JoinCase> cases = {
        {{"", "a;b"}, "\"\";\"a;b\"", ";\"a;b\""},
        {{"a", "b"}, "a;b", "a;b"},
        {{"\"x;y\"", "z"}, "\"x;y\";z", "\"\"x;y\"\";z"},
        {{"a", ""}, "a;", "a;"},
        {{}, "", ""},
    };
    for (const JoinCase &c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        EXPECT_EQ(listtostr(c.lines, semicolon), c.tostr);
        EXPECT_EQ(listtostrplain(c.lines, semicolon), c.plain);
    }
    // Empty fields are left out altogether, and 'b' is not quoted a second time. With only empty
    // fields the result is an empty text.
    EXPECT_EQ(listtoquotedstr({"a", "", "'b'", "c"}, comma, QLatin1Char('\'')), "'a','b','c'");
    EXPECT_EQ(listtoquotedstr({"", ""}, comma, QLatin1Char('\'')), "");

    // What listtostr writes, strtolist reads back, empty and delimited fields included.
    const QStringList fields{"", "a;b", "c", ""};
    QStringList back;
    strtolist(listtostr(fields, semicolon), back, semicolon);
    EXPECT_EQ(back, QStringList({"", "a;b", "c"})); // an empty last field is not added
}

TEST(StringLists, ExactJoinReadsBackEveryText)
{
    // Lists that strtolist already read back keep listtostr's form (stored files rely on it); the
    // others, lost before, take the enclosed form and come back whole.
    struct ExactCase {
        QStringList lines;
        QString written;
    };
    // The enclosed form starts with a field of three quote marks; after it each field stands in
    // quotes with its inner quotes doubled. It is needed where strtolist would change a field:
    // "quoted" would lose its quotes, while "quoted" start keeps them, because its second quote is
    // not followed by the delimiter. In the last case the three quotes of the field are doubled to
    // six and enclosed, which makes eight.
    const std::vector<ExactCase> cases = {
        {{"note", "12/12/2026 09:30"}, "note|12/12/2026 09:30"},
        {{"", ""}, "\"\"|"},
        {{"a|b", "c"}, "\"a|b\"|c"},
        {{"say \"hi\"", ""}, "say \"hi\"|"},
        {{"x", "\"tail"}, "x|\"tail"},
        {{"\"quoted\" start", "stamp"}, "\"quoted\" start|stamp"},
        {{"\"quoted\"", "stamp"}, "\"\"\"|\"\"\"quoted\"\"\"|\"stamp\""},
        {{"\"", ""}, "\"\"\"|\"\"\"\"|\"\""},
        {{"a\"|b", "c"}, "\"\"\"|\"a\"\"|b\"|\"c\""},
        {{"\"x|y\"", "z"}, "\"\"\"|\"\"\"x|y\"\"\"|\"z\""},
        {{"\"\"\"", "up"}, "\"\"\"|\"\"\"\"\"\"\"\"|\"up\""},
    };
    const QChar bar = QLatin1Char('|');
    for (const ExactCase &c : cases) {
        SCOPED_TRACE(c.lines.join(QStringLiteral(" / ")).toStdString());
        EXPECT_EQ(listtostrexact(c.lines, bar), c.written);
        QStringList back;
        strtolistexact(listtostrexact(c.lines, bar), back, bar);
        // Empty fields at the end are cut from both sides before comparing, since the old form
        // cannot bring back the last one: say "hi"| reads as a single field.
        while (!back.isEmpty() && back.constLast().isEmpty())
            back.removeLast();
        QStringList lines = c.lines;
        while (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        EXPECT_EQ(back, lines);
    }
    // Stored text in the old form reads as strtolist reads it, mark-like starts included.
    for (const QString &stored :
         {QStringLiteral("\"a|b\"|c"), QStringLiteral("\"\"\"|x"), QStringLiteral("\"x\"\"y\"")}) {
        // The second text opens with the same three quotes and bar as the enclosed form, but the
        // field after them has no quotes.
        QStringList exact, old;
        strtolistexact(stored, exact, bar);
        strtolist(stored, old, bar);
        EXPECT_EQ(exact, old) << stored.toStdString();
    }
}

TEST(StringLists, AddingFieldsToALine)
{
    // For one list of fields, the line that each routine has built after adding them one by one.
    // The routines differ mostly in how they treat an empty field at the start of a line.
    struct AddCase {
        QStringList fields;
        QString delimfield; // adddelimfield
        QString wide;       // adddelimfieldwide and addwidedelimfield
        QString quoted;     // addquotedfield
    };
    const QString nul(QChar(0));
    const std::vector<AddCase> cases = {
        {{"", "1"}, " ;1", "1", "\"\";\"1\""},
        {{nul}, " ", "", "\"" + nul + "\""},
        {{"a;b", "c"}, "\"a;b\";c", "\"a;b\";c", "\"a;b\";\"c\""},
        {{"a", "", "b"}, "a;;b", "a;;b", "\"a\";\"\";\"b\""},
        {{"\"q\"", "x\"y"}, "\"q\";x\"y", "\"q\";x\"y", "\"q\";\"x\"y\""},
    };
    for (const AddCase &c : cases) {
        SCOPED_TRACE(c.fields.join('|').toStdString());
        // The two wide routines get a line each, as both must give the same text.
        QString line, wide, wide2, quoted;
        for (const QString &f : c.fields) {
            adddelimfield(line, f, semicolon);
            adddelimfieldwide(wide, f, semicolon);
            addwidedelimfield(wide2, f, semicolon);
            addquotedfield(quoted, f, semicolon);
        }
        EXPECT_EQ(line, c.delimfield);
        EXPECT_EQ(wide, c.wide);
        EXPECT_EQ(wide2, c.wide);
        EXPECT_EQ(quoted, c.quoted);
    }

    // A line of blanks counts as empty for addquotedfield.
    QString blanks = "  ";
    addquotedfield(blanks, "x", comma);
    EXPECT_EQ(blanks, "\"x\"");

    FormatGlobalsScope scope;
    // addcsvfield takes no delimiter argument but follows this global, so "b|c" needs quotes here.
    // The scope above has to exist before the assignment.
    csvdelimiter = QLatin1Char('|');
    QString csv;
    addcsvfield(csv, "a");
    addcsvfield(csv, "b|c");
    EXPECT_EQ(csv, "a|\"b|c\"");
}

// Only the first separator splits, so A=b=c has the value b=c. The name keeps its blanks; the
// value is trimmed of blanks and control characters, and the raw value is left as it is. Without a
// separator the whole text serves as name and, trimmed, as value, while the raw value is empty.
TEST(StringLists, NameValueParts)
{
    struct PartCase {
        QString text;
        QString name, value, raw;
    };
    const std::vector<PartCase> cases = {
        {"A= 1 ", "A", "1", " 1 "},           {" A =1", " A ", "1", "1"}, {"noeq ", "noeq ", "noeq", ""},
        {"A=b=c", "A", "b=c", "b=c"},         {"=v", "", "v", "v"},       {"", "", "", ""},
        {"K=\t x\x01", "K", "x", "\t x\x01"},
    };
    for (const PartCase &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(namepart(c.text), c.name);
        EXPECT_EQ(valuepart(c.text), c.value);
        EXPECT_EQ(valuepartraw(c.text), c.raw);
    }
    EXPECT_EQ(valuepartupper("k=abc"), "ABC");

    FormatGlobalsScope scope;
    // With ":" as the separator "=" is an ordinary character, so "A:1=2" has the value "1=2".
    namevalueseparator = QLatin1Char(':');
    EXPECT_EQ(namepart("A:1=2"), "A");
    EXPECT_EQ(valuepart("A:1=2"), "1=2");
}

// The text is an optional name with "=", then the right and the left value with a semicolon
// between. A lone value or "~" on the left gives both sides the right value, but "R=4;" has an
// explicit empty left side. Values are trimmed, quotes protect a semicolon, and a third value is
// ignored.
TEST(StringLists, RightLeftPairs)
{
    struct PairCase {
        QString text;
        QString right, left;
    };
    const std::vector<PairCase> cases = {
        {"R=2.5;~", "2.5", "2.5"}, {"R=", "", ""},    {"HBOX=45", "45", "45"}, {"1.5;2", "1.5", "2"},
        {"R=;3", "", "3"},         {"R=4;", "4", ""}, {"R= 1;2;3", "1", "2"},  {"IPD=\"a;b\";c", "a;b", "c"},
    };
    for (const PairCase &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString right = "x", left = "x";
        splitrightleft(c.text, right, left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(rightvalue(c.text), c.right);
        EXPECT_EQ(leftvalue(c.text), c.left);
    }
    EXPECT_EQ(makerightleft("R", "1,5", "2"), "R=1,5;2");
    // Without a name the "=" is left out too.
    EXPECT_EQ(makerightleft("", "a", "b"), "a;b");
    // The dot form turns decimal commas into dots; makerightleft above keeps them as given.
    EXPECT_EQ(makerightleftdot("R", "1,5", "2,25"), "R=1.5;2.25");
}

TEST(StringLists, DelimiterDetection)
{
    QChar d = QLatin1Char('x');
    // A comma wins even when a semicolon comes first. The last text has neither, and d ends as the
    // semicolon it already was.
    detectdelimiter(d, "a;b,c");
    EXPECT_EQ(d, comma);
    detectdelimiter(d, "a;b");
    EXPECT_EQ(d, semicolon);
    detectdelimiter(d, "a b");
    EXPECT_EQ(d, semicolon);

    struct DetectCase {
        QStringList list;
        QChar given, expected;
    };
    // Only the first line decides: the comma in "x,y" does not count, so the tab is chosen. A
    // given delimiter that occurs in the line is kept. The system separator, "|" here, is taken
    // when nothing is found and no delimiter was given, and it also goes before a semicolon. An
    // empty list leaves the delimiter alone.
    const std::vector<DetectCase> cases = {
        {{"a,b\tc"}, comma, comma},
        {{"a\tb", "x,y"}, comma, tab},
        {{"ab;"}, comma, comma}, // the last character is not looked at
        {{"a;b"}, QLatin1Char('x'), semicolon},
        {{"abc"}, QChar(0), QLatin1Char('|')},
        {{"a|b;c"}, QChar(0), QLatin1Char('|')},
        {{}, QLatin1Char('x'), QLatin1Char('x')},
    };
    SystemListSeparator sys(QLatin1Char('|'));
    for (const DetectCase &c : cases) {
        SCOPED_TRACE(c.list.join('/').toStdString());
        QChar delimiter = c.given;
        detectlistdelimiter(c.list, delimiter);
        EXPECT_EQ(delimiter, c.expected);
    }
}

// The field comes back with its quotes still on. A comma does not split while the system separator
// is a semicolon, and an unclosed quote takes the whole text.
TEST(StringLists, FirstCsvFieldUsesTheSystemListSeparator)
{
    SystemListSeparator sys(semicolon);
    EXPECT_EQ(firstcsvfield("\"a;b\";c"), "\"a;b\"");
    EXPECT_EQ(firstcsvfield("abc;d;e"), "abc");
    EXPECT_EQ(firstcsvfield("a,b"), "a,b");
    EXPECT_EQ(firstcsvfield("\"a;b"), "\"a;b");
    EXPECT_EQ(firstcsvfield(""), "");
}

// A carriage return with a line feed after it is one line end, and either of them alone is one
// too. So "\r\r\n" holds two line ends and gives two empty lines, and so do the first two
// characters of "\n\rx". A line end that closes the text adds no further line.
TEST(StringLists, SplitLinesAtEveryLineEnd)
{
    const struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\r\r\n", {"", ""}},
        {"\n\rx", {"", "", "x"}},
        {"", {}},
        {"no end", {"no end"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitlines(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(StringLists, LinesAndColumns)
{
    const QStringList list{"zero", "one"};
    EXPECT_EQ(listitem(list, 1), "one");
    // An index past the end or below zero gives an empty text instead of failing.
    EXPECT_EQ(listitem(list, 2), "");
    EXPECT_EQ(listitem(list, -1), "");
    EXPECT_EQ(stringsitem(list, 0), "zero");

    // Letters count in base 26 with A as 1, and one is taken off at the end: AZ is 1*26 + 26 - 1 =
    // 51 and BA is 2*26 + 1 - 1 = 52. Eight letters would not fit into an int and give -1, as do
    // lower case, digits and an empty text.
    const std::vector<std::pair<QString, int>> letters = {
        {"A", 0}, {"Z", 25}, {"AA", 26}, {"AZ", 51},       {"BA", 52},
        {"", -1}, {"a", -1}, {"A1", -1}, {"AAAAAAAA", -1},
    };
    for (const auto &[text, index] : letters) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(columnletterstoindex(text), index);
    }
    EXPECT_EQ(listitembycolumn({"a", "b", "c"}, "C"), "c");
    EXPECT_EQ(listitembycolumn({"a", "b", "c"}, "D"), "");

    // Only ASCII letters compare without case.
    const QStringList words{"straße", "ÉTÉ", "Abc"};
    EXPECT_EQ(indexofnocase(words, "aBC"), 2);
    EXPECT_EQ(indexofnocase(words, "été"), -1);
    EXPECT_EQ(indexofnocase(words, "ÉTÉ"), 1);
    EXPECT_EQ(indexofnocase(words, "STRASSE"), -1);
}

TEST(StringLists, FindCommonItemUpperCasesTheFirstList)
{
    QStringList first{"abc", "Déf"};
    QString item = "old";
    // The second list sets the order of the search and the spelling of the result: "dÉF" stands
    // before "ABC" there, though "abc" is first in the other list. Letters outside ASCII are
    // matched without case here, unlike in indexofnocase.
    EXPECT_TRUE(findcommonitem(first, {"x", "dÉF", "ABC"}, item));
    EXPECT_EQ(item, "dÉF");
    EXPECT_EQ(first, QStringList({"ABC", "DÉF"}));
    // A failed search clears the item.
    EXPECT_FALSE(findcommonitem(first, {"y"}, item));
    EXPECT_EQ(item, "");
}

TEST(StringLists, NameValueLinesOfAPlainList)
{
    const QStringList list{"plain", "Name= v ", "NAME=second", "other=1"};
    EXPECT_EQ(findnameindex(list, "name"), 1);
    // A line without "=" has no name, so it is not found even by its whole text.
    EXPECT_EQ(findnameindex(list, "plain"), -1);
    QString value;
    EXPECT_TRUE(findnamevalue(list, "nAmE", value));
    // The value comes from the first matching line and keeps its blanks.
    EXPECT_EQ(value, " v ");
    EXPECT_FALSE(findnamevalue(list, "missing", value));
    EXPECT_EQ(value, "");

    QStringList changed = list;
    // Only the first match is rewritten, and it takes the spelling of the name passed in.
    EXPECT_TRUE(updatelistvalue(changed, "name", "3"));
    EXPECT_EQ(changed, QStringList({"plain", "name=3", "NAME=second", "other=1"}));
    EXPECT_FALSE(updatelistvalue(changed, "missing", "3"));

    QStringList ins{"a=1", "b=2", "c=3"};
    EXPECT_FALSE(insertnamevaluebefore(ins, "C", "x", "9")); // letter case counts here
    EXPECT_TRUE(insertnamevaluebefore(ins, "c", "x", "9"));
    EXPECT_EQ(ins, QStringList({"a=1", "b=2", "x=9", "c=3"}));

    QStringList moved{"a=1", "b=2", "c=3"};
    // The old "a=1" is found without regard to case and removed, then the new pair goes in before
    // "c", with the name as passed.
    movenamevaluebefore(moved, "c", "A", "new");
    EXPECT_EQ(moved, QStringList({"b=2", "A=new", "c=3"}));

    removelistname("B", moved);
    removelistname("missing", moved);
    EXPECT_EQ(moved, QStringList({"A=new", "c=3"}));

    QStringList swapped{"a= 1", "plain"};
    // Source and target are the same list, which the routine must cope with. A line without "="
    // yields the whole text as both name and value, hence "plain=plain".
    swapnamesandvalues(swapped, swapped);
    EXPECT_EQ(swapped, QStringList({"1=a", "plain=plain"}));

    auto owned = std::make_unique<QStringList>(QStringList{"x"});
    EXPECT_TRUE(freestringlist(owned));
    EXPECT_FALSE(owned);
    // The pointer is already null here, and that still counts as success.
    EXPECT_TRUE(freestringlist(owned));
}

TEST(StringLists, SortedList)
{
    tstringlist list({"Zed=3", "name=2", "Alpha=1", "Name"});
    list.setsorted(true);
    EXPECT_EQ(list.strings(), QStringList({"Alpha=1", "Name", "name=2", "Zed=3"}));
    // Binary search for "name=", then the line at the insertion point that starts with it.
    EXPECT_EQ(findnameindex(list, "NAME"), 2);
    EXPECT_EQ(findnameindex(list, "nam"), -1);
    EXPECT_EQ(findnameindex(list, "zed"), 3);
    EXPECT_EQ(findnameindex(list, "zzz"), -1);

    // A sorted list picks the place itself and returns it: 1, right after "Alpha=1".
    EXPECT_EQ(list.add("b=0"), 1);
    list.setduplicates(tstringlist::tduplicates::ignore);
    // With ignore the index of the existing equal line comes back, compared without case; with
    // error it is -1. Neither adds a line, so the count stays at four plus one.
    EXPECT_EQ(list.add("B=0"), 1);
    list.setduplicates(tstringlist::tduplicates::error);
    EXPECT_EQ(list.add("b=0"), -1);
    EXPECT_EQ(list.count(), 5);

    tstringlist exact({"name=1"});
    exact.setcasesensitive(true);
    exact.setsorted(true);
    EXPECT_EQ(findnameindex(exact, "NAME"), -1);
    EXPECT_EQ(findnameindex(exact, "name"), 0);

    // A changed line moves to its sorted place.
    tstringlist dup({"k=1", "k=5", "m=0"});
    dup.setsorted(true);
    // The first match "k=1" becomes "K=9" and has to move behind "k=5", or later binary searches
    // would work on an unsorted list.
    EXPECT_TRUE(updatelistvalue(dup, "K", "9"));
    EXPECT_EQ(dup.strings(), QStringList({"k=5", "K=9", "m=0"}));
    removelistname("m", dup);
    EXPECT_EQ(dup.strings(), QStringList({"k=5", "K=9"}));
}

// Lookups and edits alternate, so a result remembered from before an edit would show up as a wrong
// value. Once "B=2" is removed, for example, the same name must find "b=3".
TEST(StringLists, NameLookupFollowsChanges)
{
    tstringlist list({"a=1", "B=2", "b=3"});
    EXPECT_EQ(findnameindex(list, "b"), 1);
    EXPECT_EQ(gethashedvalue(list, "B"), "2");
    list.removeat(1);
    EXPECT_EQ(gethashedvalue(list, "B"), "3");
    list.add("c=4");
    EXPECT_EQ(gethashedvalue(list, "C"), "4");
    list.setitem(0, "z=0");
    EXPECT_EQ(gethashedvalue(list, "a"), "");
    list.setnamevalueseparator(QLatin1Char(':'));
    list.add("x:y=1");
    EXPECT_EQ(gethashedvalue(list, "x"), "y=1");
    list.setcasesensitive(true);
    EXPECT_EQ(gethashedvalue(list, "X"), "");
    // This still finds and writes the line with "=", although the list's own separator is now ":".
    updatelistvalue(list, "c", "5");
    EXPECT_EQ(list.item(2), "c=5");
}

TEST(StringLists, CsvIndex)
{
    const QStringList csv{
        "key,val",   // 0, never indexed
        "K,a",       // 1
        "J,b",       // 2
        "K,c",       // 3
        " ,d",       // 4: empty key
        "x",         // 5: too few fields for column 1
        "\"L,1\",e", // 6
        "k , f",     // 7
    };
    tstringlist index({"stale=1"});
    // Each index line is a key, "=" and its row numbers joined by ":", with the header as row 0.
    // Keys are trimmed, lose their quotes and are matched without case, so rows 1, 3 and 7 all
    // fall under K, spelled as it was first met.
    indexcsv(csv, index);
    // Sorted before comparing, so the test does not depend on the order of the index lines.
    QStringList lines = index.strings();
    lines.sort();
    EXPECT_EQ(lines, QStringList({"J=2", "K=1:3:7", "L,1=6", "x=5"}));

    QStringList rows{"old"};
    getindexedrows(index, csv, "k", QLatin1Char(':'), rows);
    EXPECT_EQ(rows, QStringList({"K,a", "K,c", "k , f"}));
    getindexedrows(index, csv, "none", QLatin1Char(':'), rows);
    EXPECT_TRUE(rows.isEmpty());

    // A key holding "=" is left out of the index rather than hiding the key before its "=".
    const QStringList witheq{"code,v", "B=x,1", "B,2"};
    indexcsv(witheq, index);
    EXPECT_EQ(index.strings(), QStringList({"B=2"}));
    getindexedrows(index, witheq, "B", QLatin1Char(':'), rows);
    EXPECT_EQ(rows, QStringList({"B,2"}));

    // Column B is the second one. Row 5 drops out, as it has no such field, while row 4 now counts
    // because only its first field is empty.
    indexcsvcolumnletters(csv, index, "B");
    lines = index.strings();
    lines.sort();
    EXPECT_EQ(lines, QStringList({"a=1", "b=2", "c=3", "d=4", "e=6", "f=7"}));

    // A ";" file is detected from its header.
    const QStringList semi{"id;name", "1;one", "2;two", "1;uno"};
    indexcsvcolumn(semi, index, 0);
    lines = index.strings();
    lines.sort();
    EXPECT_EQ(lines, QStringList({"1=1:3", "2=2"}));
    indexcsvfirstcolumn(semi, index, comma); // the given delimiter is used as it is
    lines = index.strings();
    lines.sort();
    EXPECT_EQ(lines, QStringList({"1;one=1", "1;uno=3", "2;two=2"}));

    // No data or a negative column gives an empty index; the entries of the previous call must be
    // gone too.
    buildcsvindex({}, index, 0, comma);
    EXPECT_EQ(index.count(), 0);
    buildcsvindex(semi, index, -1, comma);
    EXPECT_EQ(index.count(), 0);
}

TEST(StringLists, IndexedRowsSkipBadRowNumbers)
{
    const QStringList data{"header", "one", "two", "three"};
    struct RowsCase {
        QString line;
        QChar separator;
        QStringList expected;
    };
    // Rows come back in the order of the numbers, not of the data. Text, empty parts, 99 and -1
    // are passed over without ending the list. A semicolon between numbers is accepted even when
    // ":" is the separator passed in.
    const std::vector<RowsCase> cases = {
        {"K=3:1", QLatin1Char(':'), {"three", "one"}},
        {"K=1:x::99:-1:2", QLatin1Char(':'), {"one", "two"}},
        {"K=1;2", QLatin1Char(':'), {"one", "two"}},
        {"K=1;2", semicolon, {"one", "two"}},
        {"K=", QLatin1Char(':'), {}},
    };
    for (const RowsCase &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const tstringlist index({c.line});
        QStringList result;
        getindexedrows(index, data, "k", c.separator, result);
        EXPECT_EQ(result, c.expected);
    }
}
