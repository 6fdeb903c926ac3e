// The ways order parameters are read, driven by the key table itself, and the confinement of names
// from web input to their folders.

#include "orderengine/intake/userparamkeys.h"

#include "orderengine/order/inputdefn.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Checks the table's own rules, on which the later walk through its rows relies.
TEST(UserParamKeys, EachKeyIsListedOnceAndEveryFieldRowNamesAStep)
{
    QSet<QString> seen;
    for (const tuserparamkey &row : userparamkeytable()) {
        // Compared in lower case, since names are matched without regard to case and two spellings
        // of one key would collide.
        const QString key = QString::fromLatin1(row.key).toLower();
        EXPECT_FALSE(seen.contains(key))
            << row.key << " is listed twice: the second row would never be found";
        seen.insert(key);
        const bool fields = row.right || row.flag;
        if (fields) {
            // A row with fields assigns them at a step, or its step's own code reads the key.
            EXPECT_TRUE(row.web == tkeyread::none || row.webstep >= 0) << row.key;
            // A row fills either text fields or a flag, never both. The walk below tests the flag
            // first, so the text fields of a mixed row would go unchecked.
            EXPECT_TRUE(row.right == nullptr || row.flag == nullptr) << row.key;
        }
        // A left field needs a right one beside it, because a row is recognised as having fields
        // by its right field or its flag alone.
        if (row.left) {
            EXPECT_NE(row.right, nullptr) << row.key;
        }
    }
}

// One value read in one way. The result is always text, so a flag that is set is expected as "1"
// and one that is not as empty.
struct waycase {
    const char *what;
    tkeyread how;
    const char *value;
    const char *expected;
};

TEST(UserParamKeys, SingleWaysReadAsTheirRowsSay)
{
    // The mm rows round to whole millimetres, an exact half going to the even neighbour: 52.5 lies
    // between 52 and 53 and gives 52, 53.5 gives 54. "52,4" is read as 52.4, and 0.3 rounds to
    // zero, which is returned as empty text rather than "0".
    const waycase cases[] = {
        {"single keeps the part before ;", tkeyread::single, "  first;second ", "first"},
        {"single takes the part after a blank first part", tkeyread::single, " ;second", "second"},
        {"single is never URL-decoded", tkeyread::single, "a%3Bb+c", "a%3Bb+c"},
        {"raw keeps blanks and ;", tkeyread::raw, " a%20b ;c", " a%20b ;c"},
        {"raw decoded", tkeyread::rawdecoded, "Job%2017", "Job 17"},
        {"trimmed keeps ;", tkeyread::trimmed, " a;b ", "a;b"},
        {"flag 1", tkeyread::flag, " 1 ", "1"},
        {"flag true is not 1", tkeyread::flag, "true", ""},
        {"mm halves to even down", tkeyread::mm, "52.5", "52"},
        {"mm halves to even up", tkeyread::mm, "53.5", "54"},
        {"mm decimal comma", tkeyread::mm, "52,4", "52"},
        {"mm zero becomes empty", tkeyread::mm, "0.3", ""},
        {"mm of nothing", tkeyread::mm, "", ""},
    };
    for (const waycase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readvalue(QString::fromUtf8(c.value), c.how), QString::fromUtf8(c.expected));
    }
}

// The input and the four results of one pair reading. The decoded field tells the reader that the
// value has been URL-decoded already; given is false for an empty value; single is the one value
// that stands for both eyes.
struct paircase {
    const char *what;
    tkeyread how;
    tkeyreader reader;
    bool decoded;
    const char *value;
    bool given;
    const char *right, *left, *single;
};

TEST(UserParamKeys, PairWaysSplitTheEyes)
{
    const tkeyreader web = tkeyreader::web, eng = tkeyreader::engine;
    // Order matters in the encoded cases: "-1.00%3B%2B2.00" becomes "-1.00;+2.00" first and is
    // then split in two. Where no decoding takes place "%3B" is not a separator, so "A%3BB" is one
    // value and goes to both eyes. In the pairsingle rows the single value comes out trimmed while
    // the eyes' parts keep their blanks.
    const paircase cases[] = {
        {"~ repeats the right", tkeyread::pair, web, false, "-2.00;~", true, "-2.00", "-2.00", "-2.00"},
        {"one value serves both eyes", tkeyread::pair, web, false, "-2.00", true, "-2.00", "-2.00", "-2.00"},
        {"decoded before the split", tkeyread::pair, web, false, "-1.00%3B%2B2.00", true, "-1.00", "+2.00",
         "-1.00"},
        {"parts trimmed, ~ after trimming", tkeyread::pair, web, false, " -1.00 ; ~ ", true, "-1.00", "-1.00",
         "-1.00"},
        {"an already decoded list is not decoded again", tkeyread::pair, web, true, "a%3Bb", true, "a%3Bb",
         "a%3Bb", "a%3Bb"},
        {"a value holding = stays whole", tkeyread::pair, web, false, "a=b;c", true, "a=b", "c", "a=b"},
        {"empty is not given", tkeyread::pair, web, false, "", false, "", "", ""},
        {"engine cuts at the first ;", tkeyread::pair, eng, false, "a;b;c", true, "a", "b;c", "a"},
        {"plain pairs stay encoded", tkeyread::pairplain, web, false, "red%20tint;~", true, "red%20tint",
         "red%20tint", "red%20tint"},
        {"pair+single: left when right is empty", tkeyread::pairsingle, eng, false, ";L1", true, "", "L1",
         "L1"},
        {"pair+single: parts untrimmed", tkeyread::pairsingle, eng, false, " R ; L ", true, " R ", " L ",
         "R"},
        {"pair+single: no ~ rule", tkeyread::pairsingle, eng, false, "A;~", true, "A", "~", "A"},
        {"pair+single: not decoded", tkeyread::pairsingle, eng, false, "A%3BB", true, "A%3BB", "A%3BB",
         "A%3BB"},
    };
    for (const paircase &c : cases) {
        SCOPED_TRACE(c.what);
        const tpairvalue v = readpairvalue(QString::fromUtf8(c.value), c.how, c.reader, c.decoded);
        EXPECT_EQ(v.given, c.given);
        EXPECT_EQ(v.right, QString::fromUtf8(c.right));
        EXPECT_EQ(v.left, QString::fromUtf8(c.left));
        EXPECT_EQ(v.single, QString::fromUtf8(c.single));
    }
}

// Every row that names fields, read through the step that assigns it, for both readers: the key in
// another letter case, a value showing the way, and what a missing key does to the field.
TEST(UserParamKeys, EveryTableRowFillsItsFieldsTheWayItNames)
{
    int checked = 0;
    for (const tkeyreader reader : {tkeyreader::web, tkeyreader::engine}) {
        for (const tuserparamkey &row : userparamkeytable()) {
            const tkeyread how = reader == tkeyreader::web ? row.web : row.engine;
            const int step = reader == tkeyreader::web ? row.webstep : row.enginestep;
            // Passes over rows this reader does not read, rows at step 0 and rows without fields,
            // as applyuserkeys has nothing to show for them here.
            if (how == tkeyread::none || step == 0 || !(row.right || row.flag))
                continue;
            SCOPED_TRACE(std::string(row.key) + (reader == tkeyreader::web ? " web" : " engine"));
            const QString key = QString::fromLatin1(row.key).toUpper();
            // A new order for each row, so a field filled by an earlier row cannot make this one
            // pass.
            tInputdefn inp;
            if (row.flag) {
                applyuserkeys({key + QStringLiteral("= 1 ")}, inp, reader, step, false);
                EXPECT_TRUE(inp.*row.flag);
                applyuserkeys({key + QStringLiteral("=yes")}, inp, reader, step, false);
                EXPECT_FALSE(inp.*row.flag);
                // Set by hand first; otherwise the flag would still be false from the call above
                // and the check would prove nothing.
                inp.*row.flag = true;
                applyuserkeys({}, inp, reader, step, false);
                EXPECT_FALSE(inp.*row.flag) << "a missing flag reads as false";
            } else if (row.left) {
                // pairplain does not decode, so it gets a bare ";" and its "%20" must survive. The
                // other pairs get the separator encoded, and splitting works only if decoding
                // comes first: "v%201%3B~" turns into "v 1;~", and "~" repeats "v 1" for the left
                // eye.
                const QString value =
                    how == tkeyread::pairplain ? QStringLiteral("v%201;~") : QStringLiteral("v%201%3B~");
                const QString expected =
                    how == tkeyread::pairplain ? QStringLiteral("v%201") : QStringLiteral("v 1");
                applyuserkeys({key + QLatin1Char('=') + value}, inp, reader, step, false);
                EXPECT_EQ(inp.*row.right, expected);
                EXPECT_EQ(inp.*row.left, expected);
                // The blanks around the text make the trimming visible, as the value alone would
                // look the same whether or not the field was touched.
                inp.*row.right = QStringLiteral(" keep ");
                applyuserkeys({}, inp, reader, step, false);
                EXPECT_EQ(inp.*row.right, QStringLiteral("keep"))
                    << "a missing pair keeps its fields, trimmed";
            } else {
                // One sample value for each way of reading a single field, chosen so that the
                // other ways would give another result. A row whose way is not among these gets
                // only the check for a missing key.
                struct {
                    tkeyread how;
                    const char *value, *expected;
                } const ways[] = {{tkeyread::raw, " v1;v2 ", " v1;v2 "},
                                  {tkeyread::rawdecoded, "v%201", "v 1"},
                                  {tkeyread::trimmed, " v1;v2 ", "v1;v2"},
                                  {tkeyread::single, " v1 ;v2", "v1"},
                                  {tkeyread::mm, "52.5", "52"}};
                for (const auto &w : ways) {
                    if (w.how != how)
                        continue;
                    applyuserkeys({key + QLatin1Char('=') + QString::fromLatin1(w.value)}, inp, reader, step,
                                  false);
                    EXPECT_EQ(inp.*row.right, QString::fromLatin1(w.expected));
                }
                applyuserkeys({}, inp, reader, step, false);
                EXPECT_EQ(inp.*row.right, QString()) << "a missing single key empties its field";
            }
            // Counts a key once for each reader, so one that both read adds two.
            ++checked;
        }
    }
    // Guards against the loop passing because the conditions above skipped nearly everything.
    EXPECT_GT(checked, 100);
}

TEST(UserParamKeys, TheFirstLineOfANameWinsAndNamesIgnoreCase)
{
    // The two spellings of one name carry different values, so the result shows which line was
    // taken. The last entry is cut at its first "=" only, which leaves "a=b" as the value.
    const QStringList list{QStringLiteral("SPH=-1.00"), QStringLiteral("sph=-3.00"),
                           QStringLiteral("Comment=a=b")};
    EXPECT_EQ(userparamvalue(list, QStringLiteral("sph")), QStringLiteral("-1.00"));
    EXPECT_EQ(userparamvalue(list, QStringLiteral("comment")), QStringLiteral("a=b"));
    EXPECT_EQ(userparamvalue(list, QStringLiteral("cyl")), QString());
}

TEST(UserParamKeys, NamesFromWebInputNeverLeaveTheirRoot)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // This folder is never created, so the checks have to work from the path text without the
    // folder being on disk.
    const QString root = tmp.path() + QStringLiteral("/trace_files");
    struct namecase {
        const char *name;
        bool accepted;
    } const cases[] = {
        {"ACC12", true},
        {"job 7.oma", true},
        {"%2e%2e%2fsecret", true}, // percent signs are plain characters of a file name here
        {"../../etc/passwd", false},
        {"..\\..\\windows\\win.ini", false},
        {"/etc/passwd", false},
        {"sub/name", false},
        {"..", false},
        {"....", false},
        {"a..b", false},
        {"", false},
        {"   ", false},
    };
    for (const namecase &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QString path = confinedpath(root, QString::fromUtf8(c.name), error);
        // An empty path is the sign of refusal, and the error then repeats the name exactly as it
        // came in, blanks included.
        EXPECT_EQ(!path.isEmpty(), c.accepted);
        if (path.isEmpty()) {
            EXPECT_EQ(error, QStringLiteral("Invalid file name ") + QString::fromUtf8(c.name));
        } else {
            EXPECT_TRUE(pathinside(root, path)) << path.toStdString();
            // Being inside the root is not enough: the file has to lie directly in it, not in a
            // subfolder.
            EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(root).absolutePath());
        }
    }
    // The root does not count as inside itself, and ".." is resolved before comparing. The last
    // path begins with the same characters as the root but is a sibling folder, so a plain
    // comparison of beginnings would wrongly accept it.
    EXPECT_FALSE(pathinside(root, root));
    EXPECT_FALSE(pathinside(root, root + QStringLiteral("/../x")));
    EXPECT_FALSE(pathinside(root, tmp.path() + QStringLiteral("/trace_filesX/y")));
}

} // namespace
