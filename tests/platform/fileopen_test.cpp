/*
 * Tests opening files with Windows error codes on top of Qt's open modes. openFile, openDescriptor
 * and openReadable share one seam, where armed failures are used up first and the hook is asked
 * next, before the disk is touched. The fixture gives each test a fresh temporary folder with
 * data.txt, holding the three bytes "abc".
 */
#include "platform/fileopen.h"

#include "qtprint.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

namespace
{

class FileOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile f(path("data.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    // gtest also calls this after a failed ASSERT has cut a test short, so the clearing does not
    // depend on a test reaching its end.
    void TearDown() override { clearOpenFailures(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray content(const QString &name) const
    {
        QFile f(path(name));
        // The marker keeps a file that cannot be opened apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(FileOpen, FailuresGiveWindowsCodes)
{
    // A missing file and a missing folder on the way to it need different codes, although POSIX
    // reports ENOENT for both. A mode without read or write is refused as an invalid parameter.
    const struct {
        QString name;
        QIODevice::OpenMode mode;
        int code;
    } cases[] = {
        {QStringLiteral("missing.txt"), QIODevice::ReadOnly, ErrorFileNotFound},
        {QStringLiteral("nofolder/x.txt"), QIODevice::ReadOnly, ErrorPathNotFound},
        {QStringLiteral("nofolder/x.txt"), QIODevice::WriteOnly, ErrorPathNotFound},
        {QStringLiteral("."), QIODevice::ReadOnly, ErrorAccessDenied},
        {QStringLiteral("data.txt"), QIODevice::WriteOnly | QIODevice::NewOnly, ErrorFileExists},
        {QStringLiteral("data.txt"), QIODevice::NotOpen, ErrorInvalidParameter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QFile f(path(c.name));
        int code = -1;
        EXPECT_FALSE(openFile(f, c.mode, &code));
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(f.isOpen());
        EXPECT_EQ(lastOsError(), winErrorText(c.code));

        // Reset, so that the code left by openFile cannot pass for the one from openDescriptor.
        code = -1;
        EXPECT_EQ(openDescriptor(path(c.name), c.mode, &code), -1);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(lastOsError(), winErrorText(c.code));
    }
}

TEST_F(FileOpen, ModesKeepTheirQtMeaning)
{
    int code = -1;
    {
        // The inner blocks close each QFile, which flushes what was written before content() reads
        // it back through a second handle.
        QFile f(path("data.txt"));
        ASSERT_TRUE(openFile(f, QIODevice::Append, &code));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(f.fileName(), path("data.txt"));
        f.write("de");
    }
    EXPECT_EQ(content("data.txt"), "abcde");
    {
        QFile f(path("data.txt"));
        ASSERT_TRUE(openFile(f, QIODevice::ReadWrite, &code));
        EXPECT_EQ(f.readAll(), "abcde");
    }
    {
        QFile f(path("data.txt"));
        // WriteOnly alone truncates, so "abcde" becomes "x" and not "xbcde".
        ASSERT_TRUE(openFile(f, QIODevice::WriteOnly, &code));
        f.write("x");
    }
    EXPECT_EQ(content("data.txt"), "x");
    {
        QFile f(path("new.txt"));
        EXPECT_FALSE(openFile(f, QIODevice::WriteOnly | QIODevice::ExistingOnly, &code));
        EXPECT_EQ(code, ErrorFileNotFound);
    }
}

TEST_F(FileOpen, InjectedFailuresComeBeforeTheHook)
{
    QStringList seen;
    // The hook gets the absolute path; 0 lets the open go ahead and another value becomes its
    // error code.
    setOpenHook([&](const QString &absolute, QIODevice::OpenMode) {
        seen.append(absolute);
        return absolute.endsWith(QLatin1String("locked.txt")) ? int(ErrorAccessDenied) : 0;
    });
    // A relative spelling of the same file counts.
    failNextOpens(QDir(m_dir.path()).filePath(QStringLiteral("sub/../data.txt")), 2);

    int codes[3] = {-1, -1, -1};
    for (int &code : codes) {
        QFile f(path("data.txt"));
        openFile(f, QIODevice::ReadOnly, &code);
    }
    EXPECT_EQ(codes[0], ErrorSharingViolation);
    EXPECT_EQ(codes[1], ErrorSharingViolation);
    EXPECT_EQ(codes[2], 0);
    // Three opens but one entry: the two armed failures were answered without asking the hook.
    EXPECT_EQ(seen, QStringList{path("data.txt")});

    // A descriptor open asks the same seam; a read of another spelling asks it once, for the name on disk.
    seen.clear();
    failNextOpens(path("data.txt"), 1);
    EXPECT_EQ(openDescriptor(path("data.txt"), QIODevice::ReadOnly), -1);
    // The armed failure went to the descriptor open above, so this one succeeds. The hook sees
    // data.txt, not DATA.TXT, and the caller has to close the descriptor.
    const ReadableFile readable = openReadable(path("DATA.TXT"));
    EXPECT_EQ(readable.winError, 0);
    EXPECT_EQ(readable.size, 3);
    ::close(readable.fd);
    EXPECT_EQ(seen, QStringList{path("data.txt")});

    QFile locked(path("locked.txt"));
    int code = -1;
    // WriteOnly would create the file, so its absence afterwards shows that the hook's refusal
    // came before the disk was touched.
    EXPECT_FALSE(openFile(locked, QIODevice::WriteOnly, &code));
    EXPECT_EQ(code, ErrorAccessDenied);
    EXPECT_FALSE(QFile::exists(path("locked.txt")));
}
