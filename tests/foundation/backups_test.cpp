// Numbered backups in a temporary folder, and the URL-protocol keys as desktop entries.

#include "foundation/backups.h"

#include "platform/qtprint.h"
#include "platform/specialfolders.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ostream>

// In the global namespace, where googletest's lookup for Qt's list type finds it. A failed
// comparison then shows lists as "[a|b]".
[[maybe_unused]] static void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join("|").toStdString() << ']';
}

namespace
{

// Googletest makes a new fixture object for each test, so each starts with an empty folder of its
// own that is removed afterwards.
class Backups : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString folder() const { return m_dir.path() + '/'; }
    void write(const QString &name, const QByteArray &content) const { writebytes(folder() + name, content); }
    QByteArray read(const QString &name) const { return readbytes(folder() + name); }
    // Sorted by name, so whole lists can be compared. Hidden files are left out, as QDir::Hidden
    // is not asked for.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }
    QTemporaryDir m_dir;
};

// Each copy moves up one number and the present content becomes 001: "now", "one", "two". "three"
// would be the fourth and is dropped, while jobs.bak is no numbered copy and stays.
TEST_F(Backups, RotatesAndDropsTheOldest)
{
    write("jobs.txt", "now");
    write("jobs.001", "one");
    write("jobs.002", "two");
    write("jobs.003", "three");
    write("jobs.bak", "other");
    TQVLBackup backup(folder() + "jobs.txt");
    EXPECT_EQ(backup.pBackupCount, 3);
    backup.Backup();
    EXPECT_EQ(files(), (QStringList{"jobs.001", "jobs.002", "jobs.003", "jobs.bak", "jobs.txt"}));
    EXPECT_EQ(read("jobs.001"), "now");
    EXPECT_EQ(read("jobs.002"), "one");
    EXPECT_EQ(read("jobs.003"), "two");
    EXPECT_EQ(read("jobs.txt"), "now");
}

TEST_F(Backups, GapsCloseUp)
{
    write("jobs.txt", "now");
    write("jobs.001", "one");
    write("jobs.005", "five");
    // The folder is given without a slash at its end, and the next check wants one in pFolder.
    TQVLBackup backup(m_dir.path(), "jobs.txt", 5);
    EXPECT_EQ(backup.pFolder, folder());
    backup.Backup();
    EXPECT_EQ(files(), (QStringList{"jobs.001", "jobs.002", "jobs.003", "jobs.txt"}));
    EXPECT_EQ(read("jobs.002"), "one");
    // The limit is 5, yet "five" moves from 005 to 003: copies are renumbered in order, not just
    // raised by one.
    EXPECT_EQ(read("jobs.003"), "five");
}

TEST_F(Backups, RestorePutsACopyBack)
{
    write("jobs.txt", "now");
    write("jobs.001", "one");
    write("jobs.002", "two");
    write("jobs.003", "three");
    TQVLBackup backup(folder() + "jobs.txt");
    // The replaced content is itself backed up first, so "now" becomes 001 and "three" falls out.
    // "two" must reach jobs.txt although that rotation moves it from 002 to 003.
    backup.Restore(2);
    EXPECT_EQ(read("jobs.txt"), "two");
    EXPECT_EQ(read("jobs.001"), "now");
    EXPECT_EQ(read("jobs.002"), "one");
    EXPECT_EQ(read("jobs.003"), "two");
    EXPECT_EQ(files(), (QStringList{"jobs.001", "jobs.002", "jobs.003", "jobs.txt"}));

    // A missing revision changes nothing.
    backup.Restore(7);
    backup.Restore(-1);
    EXPECT_EQ(read("jobs.txt"), "two");
    EXPECT_EQ(files(), (QStringList{"jobs.001", "jobs.002", "jobs.003", "jobs.txt"}));

    // Without a number the newest copy is taken: 001 held "now", and the "two" it replaces becomes
    // the new 001.
    backup.Restore();
    EXPECT_EQ(read("jobs.txt"), "now");
    EXPECT_EQ(read("jobs.001"), "two");
}

TEST_F(Backups, CopiesKeepTheFilesPermissions)
{
    // Under the usual mask a plain copy would be readable by everyone.
    const mode_t oldmask = ::umask(022);
    const QFileDevice::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    // Owner, group and others (the "user" bits are the owner's again).
    const auto bits = [](QFileDevice::Permissions p) { return int(p) & 0x7077; };
    for (const QFileDevice::Permissions mode :
         {owner, owner | QFile::ReadGroup, owner | QFile::ReadGroup | QFile::ReadOther}) {
        SCOPED_TRACE(int(mode));
        // Empties the folder first, so no copy made under the previous mode is judged by this one.
        for (const QString &name : files())
            QFile::remove(folder() + name);
        write("Users.data", "[anna]\r\nPassword=0A1B\r\n");
        ASSERT_TRUE(QFile::setPermissions(folder() + "Users.data", mode));
        TQVLBackup backup(folder() + "Users.data");
        backup.Backup();
        // The second run moves the first copy to 002, so both a fresh copy and a moved one are
        // checked for their permissions.
        backup.Backup();
        EXPECT_EQ(files(), (QStringList{"Users.001", "Users.002", "Users.data"}));
        for (const QString &name : files())
            EXPECT_EQ(bits(QFile::permissions(folder() + name)), bits(mode)) << name.toStdString();
        // A restored copy leaves the file as private as it was.
        backup.Restore(2);
        EXPECT_EQ(bits(QFile::permissions(folder() + "Users.data")), bits(mode));
    }
    // A copy an earlier version left open to everyone is closed to those the file keeps out.
    write("Users.001", "old copy");
    ASSERT_TRUE(QFile::setPermissions(folder() + "Users.001", owner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(folder() + "Users.data", owner));
    // The loop's last mode left its copies readable by everyone as well, so every copy, and not
    // only Users.001, has to come out private.
    TQVLBackup(folder() + "Users.data").Backup();
    for (const QString &name : files())
        EXPECT_EQ(bits(QFile::permissions(folder() + name)), bits(owner)) << name.toStdString();
    ::umask(oldmask);
}

// Names without an extension, with a numeric one, or made of a leading dot and a word. The number
// is added to the whole name: replacing the ending of "report.001" would give the file's own name
// for copy 1.
TEST_F(Backups, NamesThatWouldCountAsTheirOwnCopies)
{
    struct row {
        const char *file;
        const char *copy;
        const char *third;
    };
    for (const row r :
         {row{"data", "data.001", "data.003"}, row{"report.001", "report.001.001", "report.001.003"},
          row{".hidden", ".hidden.001", ".hidden.003"}}) {
        SCOPED_TRACE(r.file);
        write(r.file, "content");
        TQVLBackup backup(folder(), r.file, 2);
        EXPECT_EQ(backup.copyname(1), folder() + r.copy);
        backup.Backup();
        backup.Backup();
        // The third run exceeds the limit of 2. copyname(3) still gives a name, but no such file
        // may exist.
        backup.Backup();
        EXPECT_EQ(read(r.file), "content");
        EXPECT_EQ(read(r.copy), "content");
        EXPECT_EQ(backup.copyname(3), folder() + r.third);
        EXPECT_FALSE(QFile::exists(backup.copyname(3)));
    }
}

// With no jobs.txt there is nothing to put into 001, so "one" keeps its number and "three" only
// closes the gap to 002.
TEST_F(Backups, MissingFileKeepsTheCopies)
{
    write("jobs.001", "one");
    write("jobs.003", "three");
    TQVLBackup backup(folder(), "jobs.txt", 3);
    backup.Backup();
    EXPECT_EQ(files(), (QStringList{"jobs.001", "jobs.002"}));
    EXPECT_EQ(read("jobs.002"), "three");
}

TEST_F(Backups, UrlProtocolKeys)
{
    // Both folders are redirected into the test's own, so no real desktop entry is read or
    // written. The overrides outlast the fixture, hence the clearing at the end.
    platform::setFolderOverride(platform::SpecialFolder::AppDataLocal, folder() + "share");
    platform::setFolderOverride(platform::SpecialFolder::AppDataRoaming, folder() + "config");
    EXPECT_FALSE(urlprotocolkeyexists("orbilex"));
    EXPECT_TRUE(writeurlprotocolkeys("orbilex", "/opt/orbilex/orbilex"));
    EXPECT_TRUE(urlprotocolkeyexists("orbilex"));
    // An empty protocol name must be refused.
    EXPECT_FALSE(writeurlprotocolkeys("", "/opt/orbilex/orbilex"));
    platform::clearFolderOverrides();
}

} // namespace
