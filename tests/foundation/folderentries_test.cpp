// Folder listings by the names' bytes: names that are not valid text are kept and shown, pipes are
// listed but never read, hidden names and linked folders follow the caller's choice.

#include "foundation/folderentries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

namespace
{

bool writeraw(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

} // namespace

TEST(Folderentries, NamesThatAreNoTextAreShownByTheirBytes)
{
    const struct {
        QByteArray bytes;
        const char *shown; // UTF-8
        bool valid;
    } cases[] = {
        {"caf\xE9.oma", "caf\\xE9.oma", false},       // Latin-1
        {"caf\xC3\xA9.oma", "caf\xC3\xA9.oma", true}, // UTF-8
        {"e\xCC\x81", "e\xCC\x81", true},             // a combining accent
        {"\xC3", "\\xC3", false},                     // a sequence cut short
        {"\xC0\xAF", "\\xC0\\xAF", false},            // an overlong "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80", false},   // a surrogate
        {"\xE6\xBC\xA2\xFF", "\xE6\xBC\xA2\\xFF", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(isvalidnametext(c.bytes), c.valid);
        EXPECT_EQ(foldernameshown(c.bytes), QString::fromUtf8(c.shown));
    }
}

TEST(Folderentries, EveryEntryIsListedWhateverItsNameAndOnlyRegularFilesAreRead)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray root = QFile::encodeName(tmp.path()) + '/';
    ASSERT_TRUE(writeraw(root + "ok.oma", "TRCFMT=1"));
    ASSERT_TRUE(writeraw(root + "caf\xE9.oma", "TRCFMT=2"));
    ASSERT_TRUE(writeraw(root + ".hidden.oma", "h"));
    ASSERT_EQ(::mkdir((root + "sub\xE9").constData(), 0755), 0);
    ASSERT_TRUE(writeraw(root + "sub\xE9/in.oma", "TRCFMT=3"));
    ASSERT_EQ(::mkdir((root + ".hiddenfolder").constData(), 0755), 0);
    ASSERT_TRUE(writeraw(root + ".hiddenfolder/x.oma", "x"));
    ASSERT_EQ(::mkfifo((root + "pipe.oma").constData(), 0644), 0);
    ASSERT_EQ(::symlink((root + "sub\xE9").constData(), (root + "linkedfolder").constData()), 0);

    std::map<QByteArray, tfolderentry> listed;
    for (const tfolderentry &entry : listfolderentries(tmp.path(), true, false))
        listed[entry.relative] = entry;
    std::map<QByteArray, bool> expected{// relative, valid
                                        {"ok.oma", true},
                                        {"caf\xE9.oma", false},
                                        {"sub\xE9/in.oma", false},
                                        {"pipe.oma", true}};
    ASSERT_EQ(listed.size(), expected.size());
    for (const auto &[relative, valid] : expected) {
        SCOPED_TRACE(relative.toStdString());
        ASSERT_EQ(listed.count(relative), 1u);
        EXPECT_EQ(listed[relative].valid, valid);
        EXPECT_EQ(listed[relative].name, valid ? QString::fromUtf8(relative) : foldernameshown(relative));
        EXPECT_EQ(listed[relative].regular, relative != "pipe.oma");
    }
    // Hidden entries when asked for; no subfolder without subfolders.
    std::map<QByteArray, bool> top;
    for (const tfolderentry &entry : listfolderentries(tmp.path(), false, true))
        top[entry.relative] = true;
    EXPECT_EQ(top.size(), 4u);
    EXPECT_EQ(top.count(".hidden.oma"), 1u);

    bool ok = false;
    EXPECT_EQ(readfolderentry(tmp.path(), "caf\xE9.oma", 100, &ok), QByteArray("TRCFMT=2"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(readfolderentry(tmp.path(), "caf\xE9.oma", 3, &ok), QByteArray("TRCF"));
    // A pipe is refused at once, never waited on.
    EXPECT_TRUE(readfolderentry(tmp.path(), "pipe.oma", 100, &ok).isEmpty());
    EXPECT_FALSE(ok);
    // Qt's removal of the folder cannot see these names.
    ::unlink((root + "caf\xE9.oma").constData());
    ::unlink((root + "sub\xE9/in.oma").constData());
    ::rmdir((root + "sub\xE9").constData());
}
