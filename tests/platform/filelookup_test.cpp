#include "platform/filelookup.h"

#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(FileLookup, FindsNamesWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath("Jobs/Sub"));
    for (const char *name : {"Jobs/Sub/File.OMA", "Jobs/a.txt", "Jobs/A.txt"}) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        QString given;
        QString found;
    } cases[] = {
        {root + "\\JOBS\\sub\\file.oma", root + "/Jobs/Sub/File.OMA"},
        {root + "/jobs//SUB/", root + "/Jobs/Sub/"},
        {root + "/jobs/a.txt", root + "/Jobs/a.txt"}, // the exact spelling wins
        {root + "/jobs/A.TXT", root + "/Jobs/A.txt"}, // else the first in name order
        {root + "/JOBS/new/x.oma", root + "/Jobs/new/x.oma"},
        {"\\no\\such\\Path", "/no/such/Path"},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_EQ(findPath(c.given), c.found);
    }
    EXPECT_TRUE(fileExistsNoCase(root + "\\jobs\\SUB\\FILE.oma"));
    EXPECT_FALSE(fileExistsNoCase(root + "/jobs/sub"));
    EXPECT_FALSE(fileExistsNoCase(root + "/jobs/none.oma"));
    // A dangling link is an entry for the look-up, but no file.
    ASSERT_TRUE(QFile::link(root + "/gone.oma", root + "/Jobs/Link.oma"));
    EXPECT_EQ(findPath(root + "/jobs/link.OMA"), root + "/Jobs/Link.oma");
    EXPECT_FALSE(fileExistsNoCase(root + "/Jobs/Link.oma"));
    EXPECT_TRUE(folderExistsNoCase(root + "/JOBS/sub"));
    EXPECT_FALSE(folderExistsNoCase(root + "/jobs/a.txt"));
}
