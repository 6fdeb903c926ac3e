/*
 * Checks which reason and department codes treasonconfig permits, as read from
 * Permittedreasons.txt in the files folder. The first line of that file holds the reason flags and
 * the second the department flags, one character per code, starting at code 1. The first query
 * loads the file and later queries answer from memory, so a test has to put the file in place
 * before it asks anything. Saved flags are checked through a second object that reads them back.
 */
#include "labdata/config/reasoncodes.h"

#include "configtestutil.h"

#include <QFile>

namespace
{

class ReasonCodes : public configtest::FilesFolderTest
{
protected:
    QString file() const { return filespath(QStringLiteral("Permittedreasons.txt")); }
};

} // namespace

TEST_F(ReasonCodes, MissingFileGivesTheDefaultsAndIsWritten)
{
    treasonconfig config;
    EXPECT_TRUE(config.isdepartmentpermitted(4));
    EXPECT_FALSE(config.isdepartmentpermitted(5));
    for (int k = 1; k <= treasonconfig::maxcode; ++k)
        EXPECT_TRUE(config.isreasonpermitted(k)) << k;
    const int defaults[] = {1, 4, 11, 31, 41, 51, 61, 71, 81, 91, 101, 111, 112, 113, 200, 201, 211, 221};
    int permitted = 0;
    for (int k = 1; k <= treasonconfig::maxcode; ++k)
        permitted += config.isdepartmentpermitted(k) ? 1 : 0;
    // The count rules out extra permitted codes and the loop below missing ones, so together they
    // prove exactly these 18 codes.
    EXPECT_EQ(permitted, int(std::size(defaults)));
    for (int k : defaults)
        EXPECT_TRUE(config.isdepartmentpermitted(k)) << k;

    const QByteArray written = readfile(file());
    const QList<QByteArray> lines = written.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(0).trimmed(), QByteArray(255, '1'));
    EXPECT_EQ(QString::fromLatin1(lines.at(1).trimmed()), treasonconfig::defaultdepartments());
    // The first five characters stand for codes 1 to 5, so 10010 permits codes 1 and 4.
    EXPECT_EQ(treasonconfig::defaultdepartments().left(5), QStringLiteral("10010"));
}

TEST_F(ReasonCodes, FileLinesSetTheCodesTheyReach)
{
    // Character k of a line decides code k: 0101 forbids reasons 1 and 3 and permits 2 and 4.
    // Codes beyond the end of a line keep their defaults, which permit every reason and
    // departments such as 1 and 4.
    const struct {
        const char *content;
        int code;
        bool reason;
        bool department;
    } cases[] = {
        {"0101\r\n", 1, false, true}, // no second line: departments unchanged
        {"0101\r\n", 2, true, true},
        {"0101\r\n", 3, false, true},
        {"0101\r\n", 4, true, true},
        {"0101\r\n", 5, true, true}, // past the line: unchanged
        {"0101\r\n", 255, true, true},
        {"1x1Y\n00", 2, false, false}, // anything but "1" forbids; LF line ends
        {"1x1Y\n00", 4, false, true},
        {"\n0", 1, true, false}, // an empty first line changes no reason
        {"", 1, true, true},     // an empty file changes nothing
        {"\xEF\xBB\xBF"
         "0\r\n1",
         1, false, true}, // a byte-order mark is not a flag
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.content) + " code " + std::to_string(c.code));
        writefile(file(), c.content);
        treasonconfig config;
        EXPECT_EQ(config.isreasonpermitted(c.code), c.reason);
        EXPECT_EQ(config.isdepartmentpermitted(c.code), c.department);
        // An existing file is never replaced by reading it.
        EXPECT_EQ(readfile(file()), QByteArray(c.content));
    }
}

TEST_F(ReasonCodes, OverlongLineAndCodesOutsideTheTable)
{
    // The single 1 stands at code 300, past the table, so reason 255 must still come out as
    // forbidden by its own 0.
    QByteArray first(300, '0');
    first[299] = '1';
    writefile(file(), first + "\r\n" + QByteArray(300, '1'));
    treasonconfig config;
    EXPECT_FALSE(config.isreasonpermitted(255));
    EXPECT_TRUE(config.isdepartmentpermitted(255));
    for (int code : {0, -1, 256, 1000}) {
        EXPECT_FALSE(config.isreasonpermitted(code)) << code;
        EXPECT_FALSE(config.isdepartmentpermitted(code)) << code;
    }
}

TEST_F(ReasonCodes, FirstCallOfEitherKindLoadsOnce)
{
    writefile(file(), "1\r\n0");
    treasonconfig config;
    EXPECT_FALSE(config.permittedloaded);
    // One department query loads both lines, so the reason query after the rewrite still answers
    // from the old first line.
    EXPECT_FALSE(config.isdepartmentpermitted(1));
    EXPECT_TRUE(config.permittedloaded);
    // A file changed later is not read again.
    writefile(file(), "0\r\n1");
    EXPECT_TRUE(config.isreasonpermitted(1));
    EXPECT_FALSE(config.isdepartmentpermitted(1));
}

TEST_F(ReasonCodes, SavedFlagsReadBackExactly)
{
    treasonconfig config;
    // The answer is not needed: this call loads the flags, so the changes below are made to a
    // filled table and no later load replaces them.
    config.isreasonpermitted(1);
    config.permittedreasons[7] = false;
    config.permittedreasons[255] = false;
    config.permitteddepartments[5] = true;
    ASSERT_TRUE(config.savereasonspermitted());

    treasonconfig again;
    for (int k = 1; k <= treasonconfig::maxcode; ++k) {
        EXPECT_EQ(again.isreasonpermitted(k), config.permittedreasons[size_t(k)]) << k;
        EXPECT_EQ(again.isdepartmentpermitted(k), config.permitteddepartments[size_t(k)]) << k;
    }
    const QList<QByteArray> lines = readfile(file()).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(0).trimmed().size(), 255);
    EXPECT_EQ(lines.at(1).trimmed().size(), 255);
}

TEST_F(ReasonCodes, MissingFilesFolderKeepsTheDefaultsInMemory)
{
    ASSERT_TRUE(QDir(path(QStringLiteral("prog/files"))).removeRecursively());
    treasonconfig config;
    EXPECT_TRUE(config.isreasonpermitted(9));
    EXPECT_TRUE(config.isdepartmentpermitted(4));
    EXPECT_FALSE(config.isdepartmentpermitted(5));
    EXPECT_FALSE(config.savereasonspermitted());
}

TEST(ReasonConfig, MadeAtStartUp)
{
    ASSERT_NE(reasonconfig, nullptr);
}
