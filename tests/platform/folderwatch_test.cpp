#include "platform/folderwatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace platform;

namespace
{
bool writefile(const QString &name, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile f(name);
    return f.open(mode) && f.write(bytes) == bytes.size();
}
} // namespace

// Every kind of change in the folder is told once; a question with nothing new in between says none.
TEST(FolderWatch, TellsEveryChangeOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QStringLiteral("/");
    ASSERT_TRUE(writefile(root + "a.oma", "12345"));
    ASSERT_TRUE(writefile(root + "b.oma", "12345"));

    FolderWatch watch(root);
    ASSERT_TRUE(watch.watching()) << "the temporary folder should lie on a local file system";
    EXPECT_FALSE(watch.changed());

    const struct {
        const char *what;
        std::function<bool()> change;
    } changes[] = {
        // Same size, written in place (not through a new file and a rename).
        {"written in place", [&] { return writefile(root + "a.oma", "54321", QIODevice::ReadWrite); }},
        {"time set",
         [&] {
             const struct timespec times[2] = {{1, 0}, {1, 0}};
             return ::utimensat(AT_FDCWD, QFile::encodeName(root + "b.oma").constData(), times, 0) == 0;
         }},
        {"rights changed", [&] { return ::chmod(QFile::encodeName(root + "b.oma").constData(), 0600) == 0; }},
        {"made", [&] { return writefile(root + "c.oma", "x"); }},
        {"renamed", [&] { return QFile::rename(root + "c.oma", root + "d.oma"); }},
        {"removed", [&] { return QFile::remove(root + "d.oma"); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.change());
        EXPECT_TRUE(watch.changed());
        EXPECT_FALSE(watch.changed());
    }

    // Reading a file changes nothing.
    QFile read(root + "a.oma");
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("54321"));
    EXPECT_FALSE(watch.changed());
}

// Once the folder itself has gone, the watch can tell nothing more: it says a change may have come,
// every time.
TEST(FolderWatch, AfterTheFolderWentEveryAnswerIsChanged)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString root = parent.path() + QStringLiteral("/traces");
    ASSERT_TRUE(QDir().mkpath(root));
    FolderWatch watch(root);
    ASSERT_TRUE(watch.watching());
    ASSERT_TRUE(QDir().rename(root, parent.path() + QStringLiteral("/moved")));
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.watching());
    EXPECT_TRUE(watch.changed());

    FolderWatch missing(parent.path() + QStringLiteral("/none"));
    EXPECT_FALSE(missing.watching());
    EXPECT_TRUE(missing.changed());
}
