/*
 * Tests file look-up that ignores case on a file system that does not. findPath turns a path in
 * Windows spelling into the one on disk, and the two existence checks accept such spellings too
 * but tell files from folders. The folder listing is compared with QDir on the same folder, which
 * holds one entry of each awkward kind.
 */
#include "platform/filelookup.h"

#include "qtprint.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

TEST(FileLookup, FindsNamesWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath("Jobs/Sub"));
    // a.txt and A.txt must be two separate files here, so the test needs a case-sensitive file
    // system.
    for (const char *name : {"Jobs/Sub/File.OMA", "Jobs/a.txt", "Jobs/A.txt"}) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Backslashes become slashes, doubled slashes shrink to one and a closing slash stays. Parts
    // that match an entry take its spelling; from the first part without a match the given
    // spelling is kept, so JOBS/new/x.oma gives Jobs/new/x.oma. For A.TXT neither file matches
    // exactly, and A.txt sorts before a.txt.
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
    // A folder is no file, even though the path is found.
    EXPECT_FALSE(fileExistsNoCase(root + "/jobs/sub"));
    EXPECT_FALSE(fileExistsNoCase(root + "/jobs/none.oma"));
    // A dangling link is an entry for the look-up, but no file.
    ASSERT_TRUE(QFile::link(root + "/gone.oma", root + "/Jobs/Link.oma"));
    EXPECT_EQ(findPath(root + "/jobs/link.OMA"), root + "/Jobs/Link.oma");
    EXPECT_FALSE(fileExistsNoCase(root + "/Jobs/Link.oma"));
    EXPECT_TRUE(folderExistsNoCase(root + "/JOBS/sub"));
    EXPECT_FALSE(folderExistsNoCase(root + "/jobs/a.txt"));
}

// The folder listing gives what QDir gives with its Files filter: plain files and links to them, no
// hidden files, folders, dangling links or pipes; each with the file's own time, to the millisecond.
TEST(FileLookup, ListsPlainFilesAsQDirDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/";
    for (const char *name : {"a.oma", "B.OMA", ".hidden.oma", "M\xc3\xbcller 12.oma", "notes.txt"}) {
        QFile f(root + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("REQ=FIL\r\n");
    }
    ASSERT_TRUE(QDir(root).mkdir("folder.oma"));
    ASSERT_TRUE(QFile::link(root + "a.oma", root + "link.oma"));
    ASSERT_TRUE(QFile::link(root + "gone.oma", root + "dangling.oma"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "pipe.oma").constData(), 0600), 0);
    {
        QFile f(root + "a.oma");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 250 ms shows whether the listing keeps fractions of a second. In Central European time
        // this hour comes twice, on the night the clocks go back. The link to a.oma must show this
        // time too, because QFileInfo follows links.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2023, 10, 29), QTime(2, 30, 15, 250)),
                                  QFileDevice::FileModificationTime));
    }

    QDir qdir(root);
    qdir.setFilter(QDir::Files);
    QMap<QString, QDateTime> expected;
    for (const QFileInfo &info : qdir.entryInfoList())
        expected.insert(info.fileName(), info.lastModified());
    // Without this count, two empty lists would also compare as equal.
    ASSERT_EQ(expected.size(), 5); // a, B, Müller, notes, link

    QMap<QString, QDateTime> listed;
    for (const FolderFile &file : listFolderFiles(root))
        listed.insert(file.name, file.modified);
    // Both maps sort by name, so the order in which listFolderFiles returns the files does not
    // matter.
    EXPECT_EQ(listed.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(listed.value(it.key()).toMSecsSinceEpoch(), it.value().toMSecsSinceEpoch());
        EXPECT_EQ(listed.value(it.key()).date(), it.value().date());
        EXPECT_EQ(listed.value(it.key()).time(), it.value().time());
    }
    EXPECT_TRUE(listFolderFiles(root + "none/").isEmpty());
}
