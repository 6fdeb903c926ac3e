// The key/section source over an ini file and a text file.

#include "labdata/tables/dbjar.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// An ini source addresses a value by an index of two parts, the section and then the key; with the
// section alone, readdata hands back the default it was given. A jar that is not open reports '-'
// as its type, before open and again after close.
TEST(KeySectionSource, IniSourceReadsWritesAndErases)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("source.ini"));
    tdbjar jar;
    EXPECT_EQ(jar.jarsourcetype(), QLatin1Char('-'));
    jar.open(QLatin1Char('A'), file);
    jar.indexset(QStringLiteral("Lab"));
    EXPECT_EQ(jar.readdata(QStringLiteral("def")), QStringLiteral("def"));
    jar.indexadd(QStringLiteral("Name"));
    jar.writedata(QStringLiteral("North"));
    EXPECT_EQ(jar.readdata(QStringLiteral("def")), QStringLiteral("North"));
    QStringList section;
    // The section is asked for as "lab" but was written as "Lab": lookup ignores case, while the
    // returned line keeps the spelling of the key as written.
    jar.readsection(QStringLiteral("lab"), section);
    EXPECT_EQ(section, QStringList{"Name=North"});
    EXPECT_FALSE(jar.movefirst());
    jar.close();
    EXPECT_EQ(jar.jarsourcetype(), QLatin1Char('-'));
    jar.open(QLatin1Char('A'), file);
    jar.indexadd(QStringLiteral("LAB"));
    jar.indexadd(QStringLiteral("name"));
    EXPECT_EQ(jar.readdata(QString()), QStringLiteral("North"));
    jar.deletesection(QStringLiteral("Lab"));
    // The index still points at LAB/name, so the default shows that the erased section took its
    // key along.
    EXPECT_EQ(jar.readdata(QStringLiteral("gone")), QStringLiteral("gone"));
}

TEST(KeySectionSource, TextSourceReadsLinesInOrder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("one\r\ntwo\r\nthree\r\n");
    f.close();
    tdbjar jar;
    jar.open(QLatin1Char('B'), file);
    jar.indexset(QStringLiteral("section"));
    jar.indexadd(QStringLiteral("key"));
    jar.writedata(QStringLiteral("ignored"));
    // The list starts filled so that a readsection that cleared it would be noticed.
    QStringList section{"kept"};
    jar.readsection(QStringLiteral("x"), section);
    EXPECT_EQ(section, QStringList{"kept"});
    // The second pass shows that movefirst rewinds a source already read to its end. movenext is
    // true even for the step past the last line; endoffile is what ends the loop.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(jar.movefirst());
        QStringList lines;
        while (!jar.endoffile()) {
            lines << jar.readdata(QString());
            EXPECT_TRUE(jar.movenext());
        }
        EXPECT_EQ(lines, (QStringList{"one", "two", "three"}));
        EXPECT_EQ(jar.jariostatus, 0);
    }
    EXPECT_EQ(jar.readdata(QStringLiteral("end")), QStringLiteral("end"));
    EXPECT_NE(jar.jariostatus, 0);
    // The file holds 5 + 5 + 7 = 17 bytes with its line ends, so the size proves that writedata
    // left it alone.
    EXPECT_EQ(QFile(file).size(), 17);
}

} // namespace
