/*
 * Checks how the program's folders are resolved, with the platform's special folders redirected
 * into a temporary directory so the user's real ones stay out of it. The overrides, the
 * command-line parameters and the remembered files folder outlive a single test, so the fixture
 * sets them up before each test and clears them afterwards. Within a test, parameters and created
 * folders carry over from one check to the next, so the order of the checks matters.
 */
#include "foundation/folders.h"

#include "foundation/switches.h"
#include "platform/qtprint.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using platform::SpecialFolder;

class Folders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::setFolderOverride(SpecialFolder::Documents, path("docs"));
        platform::setFolderOverride(SpecialFolder::PublicDocuments, path("public"));
        platform::setFolderOverride(SpecialFolder::AppDataRoaming, path("roaming"));
        platform::setFolderOverride(SpecialFolder::Temp, path("tmp"));
        platform::setFolderOverride(SpecialFolder::ProgramFolder, path("prog"));
        // Of the redirected folders only this one is created here; tests rely on the others being
        // absent at the start.
        QDir().mkpath(path("prog"));
        // Comes after the overrides, so that the next lookup uses this test's program folder and
        // not a remembered one.
        resetfilesfolder();
    }
    void TearDown() override
    {
        setcommandlineparams({});
        platform::clearFolderOverrides();
        resetfilesfolder();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // googletest builds a new fixture object for each test, so each gets its own directory,
    // deleted with the object after TearDown.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Folders, LocalDataFolder)
{
    // Rows build on each other: the public folder made for the first still exists in the second,
    // which is what shows that the user's wins.
    const struct {
        QStringList params;
        const char *makefirst; // a folder made before the call
        QString expected;
    } cases[] = {
        {{}, "public/Quarendel", "public/Quarendel/"},  // only the public one exists
        {{}, "docs/Quarendel", "docs/Quarendel/"},      // both exist: the user's
        {{"LOCALFOLDER="}, nullptr, "docs/Quarendel/"}, // an empty base is no base
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        setcommandlineparams(c.params);
        if (c.makefirst)
            QDir().mkpath(path(c.makefirst));
        const QString folder = getlocalfolder();
        EXPECT_EQ(folder, path(c.expected));
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }

    // LOCALFOLDER's value is the base as typed: the product folder name is appended directly.
    setcommandlineparams({"LOCALFOLDER=" + path("data/")});
    EXPECT_EQ(getlocalfolder(), path("data/Quarendel/"));
    setcommandlineparams({"localfolder=" + path("data")});
    EXPECT_EQ(getlocalfolder(), path("dataQuarendel/"));
    // Backslashes come back as forward slashes, and the parameter stays in force for the
    // configuration folder below.
    setcommandlineparams({"LOCALFOLDER=" + path("data\\win\\")});
    EXPECT_EQ(getlocalfolder(), path("data/win/Quarendel/"));

    EXPECT_EQ(getconfigfolder(), path("data/win/Quarendel/Config_files/"));
    EXPECT_TRUE(QFileInfo(getconfigfolder()).isDir());
}

TEST_F(Folders, FallsBackToTheFilesFolder)
{
    // A base that cannot be made (a file is in the way).
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The base names a regular file, so no folder can be created beneath it.
    setcommandlineparams({"LOCALFOLDER=" + path("blocker/")});
    EXPECT_EQ(getlocalfolder(), path("prog/files/"));
}

TEST_F(Folders, FilesFolderIsComputedOnce)
{
    QDir().mkpath(path("prog/files"));
    QDir().mkpath(path("elsewhere"));
    const struct {
        const char *content; // of filesdir.txt; nullptr: no such file
        QString expected;
    } cases[] = {
        {nullptr, "prog/files/"},
        {"", "prog/files/"},
        {"/no/such/folder\r\n", "prog/files/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "none");
        QFile::remove(path("prog/files/filesdir.txt"));
        if (c.content) {
            // Leaving this block destroys the QFile, which flushes and closes it before the lookup
            // reads it.
            QFile f(path("prog/files/filesdir.txt"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        resetfilesfolder();
        EXPECT_EQ(getfilesfolder(), path(c.expected));
    }

    QFile f(path("prog/files/filesdir.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the first line counts: its line ending is dropped and a slash added, giving
    // "elsewhere/".
    f.write((path("elsewhere") + "\r\nsecond line\r\n").toLocal8Bit());
    f.close();
    resetfilesfolder();
    EXPECT_EQ(getfilesfolder(), path("elsewhere/"));
    // Kept for the life of the program.
    QFile::remove(path("prog/files/filesdir.txt"));
    // No reset comes before this call, so the remembered answer survives the file's removal.
    EXPECT_EQ(getfilesfolder(), path("elsewhere/"));
}

TEST_F(Folders, SystemFolders)
{
    EXPECT_EQ(getlocalfolder(), path("docs/Quarendel/")); // neither exists: the user's, made
    EXPECT_TRUE(QFileInfo(path("docs/Quarendel")).isDir());
    EXPECT_EQ(getexefolder(), path("prog/"));
    EXPECT_EQ(getspecialfolder(csidlpersonal), path("docs"));
    EXPECT_EQ(getspecialfolder(csidlcommondocuments), path("public"));
    EXPECT_EQ(getspecialfolder(999), QString());
    EXPECT_EQ(getcommondatafolder(), path("public/Quarendel/"));
    EXPECT_EQ(getappdatafolder(), path("roaming/Quarendel/"));
    EXPECT_TRUE(QFileInfo(getappdatafolder()).isDir());
    EXPECT_EQ(gettempfolder(), path("tmp/"));
    EXPECT_EQ(gettempproductfolder(), path("tmp/Quarendel/"));
    // Asking for the path creates nothing; the folder appears only after the ensure call.
    EXPECT_FALSE(QFileInfo::exists(gettempproductfolder()));
    ensuretempproductfolder();
    EXPECT_TRUE(QFileInfo(gettempproductfolder()).isDir());
}

TEST_F(Folders, EnvironmentVariables)
{
    EXPECT_EQ(setenvvar("ORBILEX_TEST_VAR", "a b"), 0);
    EXPECT_EQ(getenvvar("ORBILEX_TEST_VAR"), QStringLiteral("a b"));
    EXPECT_EQ(getenvvar("ORBILEX_TEST_UNSET_VAR"), QString());
    // An equals sign separates name from value in the environment, so it cannot be part of a name.
    EXPECT_NE(setenvvar("BAD=NAME", "x"), 0);
    // The environment belongs to the whole process and TearDown does not restore it.
    qunsetenv("ORBILEX_TEST_VAR");
}
