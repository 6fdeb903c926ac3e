/*
 * Runs tnamevaluelist, a store of name and value pairs, through its calls for setting, adding,
 * importing, exporting, loading and saving. The store's public switches, such as upcasename,
 * allowupdate and sortexport, decide what a call does, so the tests set them first and then check
 * the return value, the stored text and often updstatus as well. The CSV tests also depend on the
 * global systemlocalecopy.listSeparator and set it before the import or save that they check. The
 * file tests compare exact bytes on disk.
 */
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/namevaluelist.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{

// Starts from an empty list, so the result holds the store's own lines and nothing a caller had
// before.
QStringList exported(const tnamevaluelist &store)
{
    QStringList lines;
    store.exportlist(lines);
    return lines;
}

} // namespace

TEST(NameValueList, UpperCasedNames)
{
    tnamevaluelist store;
    // With upcasename on, names that differ in letter case are one entry; the calls below reach
    // the same value as "abc", "aBc" and "Abc".
    store.upcasename = true;
    EXPECT_EQ(store.setnamevalue("abc", "1"), 1);
    EXPECT_EQ(store.getvalue(" ABC "), "1");
    EXPECT_TRUE(store.namepresent("aBc"));
    EXPECT_FALSE(store.namepresent(" abc")); // only getvalue trims
    // The amount goes onto the held entry, 1 + 2 = 3, and the result is 0 because no new name was
    // added.
    EXPECT_EQ(store.addnamevalue("Abc", 2), 0);
    EXPECT_EQ(store.getvalue("abc"), "3");
    EXPECT_TRUE(store.removename("aBC"));
    EXPECT_EQ(store.count(), 0);
    // Removing a name that is not there counts as success.
    EXPECT_TRUE(store.removename("never held"));

    // With upcasename off, letter case matters, and getvalue takes the name as given: the leading
    // blank in " abc" makes it another name, which yields Notpresentcode.
    tnamevaluelist plain;
    plain.setnamevalue("abc", "1");
    EXPECT_EQ(plain.getvalue("ABC"), "");
    plain.Notpresentcode = "?";
    EXPECT_EQ(plain.getvalue(" abc"), "?");
}

TEST(NameValueList, ChangingAHeldName)
{
    // Both a refused and an accepted change return 0, so the status column tells them apart:
    // updstatus is 0 when the value stayed, 2 when it changed.
    struct ChangeCase {
        const char *what;
        bool allowupdate, allowlater, saveaslist, force;
        QString held, given;
        QString expected;
        int status;
    };
    // saveaslist is looked at before allowlater: "A" given to a held "B" makes "B;A", where the
    // later rule would have kept "B". The later rule compares text, so dates need the year first,
    // and "B" (code 66) comes before "a" (code 97) and is refused.
    const std::vector<ChangeCase> cases = {
        {"updates refused", false, false, false, false, "A", "B", "A", 0},
        {"updatenamevalue ignores allowupdate", false, false, false, true, "A", "B", "B", 2},
        {"plain replace", true, false, false, false, "A", "B", "B", 2},
        {"same value", true, false, true, false, "A", "A", "A", 0},
        {"list of values", true, false, true, false, "A", "B", "A;B", 2},
        {"list wins over later", true, true, true, false, "B", "A", "B;A", 2},
        {"later date", true, true, false, false, "20240101", "20240102", "20240102", 2},
        {"earlier date", true, true, false, false, "20240101", "20231231", "20240101", 0},
        {"ordinal, upper case sorts first", true, true, false, false, "a", "B", "a", 0},
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.what);
        tnamevaluelist store;
        store.allowupdate = c.allowupdate;
        store.allowlater = c.allowlater;
        store.saveaslist = c.saveaslist;
        // The first value of a name is an addition, so it goes in even where allowupdate is off.
        ASSERT_EQ(store.setnamevalue("K", c.held), 1);
        EXPECT_EQ(store.updstatus, 1);
        store.listdelim = QLatin1Char('|'); // every change sets it back to ";"
        const int result = c.force ? store.updatenamevalue("K", c.given) : store.setnamevalue("K", c.given);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(store.getvalue("K"), c.expected);
        EXPECT_EQ(store.updstatus, c.status);
        // Holds for the refused and the unchanged cases too, so a caller must set the delimiter
        // again before each use.
        EXPECT_EQ(store.listdelim, QLatin1Char(';'));
    }
}

TEST(NameValueList, AddingAmounts)
{
    struct AddCase {
        const char *held; // nullptr: not held
        int toadd;
        QString expected;
        int result, status;
    };
    // Text that is no number counts as 0, so "abc" plus 3 gives "3". A sum outside the int range
    // stops at the limit instead of wrapping round, and the status is still 2 although the text
    // stays the same.
    const std::vector<AddCase> cases = {
        {nullptr, 5, "5", 1, 1},
        {"10", -4, "6", 0, 2},
        {"abc", 3, "3", 0, 2},
        {"2147483647", 1, "2147483647", 0, 2},
        {"-2147483648", -1, "-2147483648", 0, 2},
    };
    for (const AddCase &c : cases) {
        SCOPED_TRACE(c.held ? c.held : "absent");
        tnamevaluelist store;
        if (c.held)
            store.setnamevalue("n", c.held);
        EXPECT_EQ(store.addnamevalue("n", c.toadd), c.result);
        EXPECT_EQ(store.getvalue("n"), c.expected);
        EXPECT_EQ(store.updstatus, c.status);
    }
}

TEST(NameValueList, ImportKeepsTheFirstOfAName)
{
    // Five lines give four entries, as "A=2" is dropped. "B = x " is cut at the "=", which leaves
    // the name "B " with its blank and the value trimmed to "x". A line without "=" serves as both
    // name and value.
    tnamevaluelist store(QStringList{"A=1", "A=2", "B = x ", "plain ", "C=lower"});
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(store.getvalue("A"), "1");
    EXPECT_EQ(store.getvalue("B "), "x");
    EXPECT_EQ(store.getvalue("plain "), "plain");

    store.upcasevalues = true;
    store.upcasename = true;
    store.importlist({"c=lower", "d"});
    EXPECT_EQ(store.count(), 2); // the store was cleared first
    EXPECT_EQ(store.getvalue("c"), "LOWER");
    EXPECT_EQ(store.getvalue("D"), "D");
}

TEST(NameValueList, CsvImportUsesTheFileDelimiter)
{
    FormatGlobalsScope scope;
    // The system separator differs from the one in the first lines, yet "id;name" is still cut at
    // the semicolon: the lines themselves decide.
    systemlocalecopy.listSeparator = QLatin1Char(',');
    tnamevaluelist store;
    store.importcsvlist({"id;name", "1;one=x", "2;two"});
    EXPECT_EQ(store.getvalue("id"), "name");
    EXPECT_EQ(store.getvalue("1"), "one=x");
    // The separator is a global, so an import that left it changed would make later imports cut
    // lines at the wrong character.
    EXPECT_EQ(namevalueseparator, QLatin1Char('='));

    store.importcsvlist({"a\tb", "c\td"});
    EXPECT_EQ(store.getvalue("c"), "d");
    store.importcsvlist({"a,b", "c,d"});
    EXPECT_EQ(store.getvalue("c"), "d");
}

TEST(NameValueList, ValueLists)
{
    tnamevaluelist store;
    // The quotes keep "b;c" together, so the text has three parts, not four.
    store.setnamevalue("L", "a;\"b;c\";d");
    QStringList list{"old"};
    // The given list is replaced, so "old" is gone, and the result is the number of parts.
    EXPECT_EQ(store.getvaluelist("L", list), 3);
    EXPECT_EQ(list, QStringList({"a", "b;c", "d"}));
    EXPECT_EQ(store.getvaluelist("missing"), QStringList());
}

TEST(NameValueList, Exports)
{
    tnamevaluelist store(QStringList{"b=2", "A=1", "c=3"});
    EXPECT_EQ(exported(store), QStringList({"A=1", "b=2", "c=3"}));

    QStringList names{"Z"};
    // With false the names go in front of what the list already holds; with true, as below, the
    // list is emptied first.
    store.exportnames(names, false);
    EXPECT_EQ(names, QStringList({"A", "b", "c", "Z"}));
    store.exportvalues(names, true);
    EXPECT_EQ(names, QStringList({"1", "2", "3"}));

    store.sortexport = false;
    // Without sortexport the order is not fixed, so the lines are sorted here before the
    // comparison.
    QStringList unsorted = exported(store);
    unsorted.sort();
    EXPECT_EQ(unsorted, QStringList({"A=1", "b=2", "c=3"}));
}

TEST(NameValueList, LoadsAFileOnceAndRetriesAFailedLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("first.txt");
    const QString second = dir.filePath("second.txt");

    tnamevaluelist store;
    store.loadfromfile(first); // not there yet
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.fileloaded, "");

    writebytes(first, "A=1\r\nB=2\r\n");
    store.loadfromfile(first);
    EXPECT_EQ(store.getvalue("B"), "2");
    EXPECT_EQ(store.fileloaded, first);

    // New content under the same name shows whether the next load really reads the file.
    writebytes(first, "A=changed\r\n");
    store.loadfromfile(first); // the same name is not read again
    EXPECT_EQ(store.getvalue("A"), "1");

    store.loadfromfile(second); // fails: empty store, nothing recorded
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.fileloaded, "");
    store.loadfromfile(first); // so the first file is read again
    EXPECT_EQ(store.getvalue("A"), "changed");

    // Clearing forgets the file name too; otherwise a load of that file would be skipped and the
    // store would stay empty.
    store.clear();
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.fileloaded, "");
}

TEST(NameValueList, SavesWholeFiles)
{
    FormatGlobalsScope scope;
    systemlocalecopy.listSeparator = QLatin1Char(';');
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath("store.txt");
    const QString csv = dir.filePath("store.csv");

    tnamevaluelist store(QStringList{"b= 2 ", "A=caf\u00e9"});
    store.setnamevalue("x=y", "3");
    store.savetofile(text);
    EXPECT_EQ(lastfileerror, 0);
    // Lines come out sorted by name and end in CR LF, and the accented letter is the single byte
    // E9, not two UTF-8 bytes.
    EXPECT_EQ(readbytes(text), QByteArray("A=caf\xe9\r\nb=2\r\nx=y=3\r\n"));

    store.updatenamevalue("b", " 2 ");
    store.savetocsv(csv);
    // The separator set above stands between name and value, while the "=" inside the name "x=y"
    // is left alone.
    EXPECT_EQ(readbytes(csv), QByteArray("A;caf\xe9\r\nb;2\r\nx=y;3\r\n"));

    tnamevaluelist back;
    back.loadfromfile(text);
    EXPECT_EQ(back.getvalue("A"), "caf\u00e9");
    EXPECT_EQ(back.getvalue("b"), "2");

    // Only the two files are left: nothing temporary stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"store.csv", "store.txt"}));
}
