/*
 * Checks how the data folder and the program path are chosen, with folder overrides pointing into
 * a fresh temporary directory. The overrides live outside the fixture, so each test sets them up
 * first and clears them afterwards. The folder tests create directories step by step, because the
 * answer depends on what exists on disk at the call.
 */
#include "platform/specialfolders.h"

#include "qtprint.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace
{

class SpecialFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setFolderOverride(SpecialFolder::Documents, m_dir.filePath("docs") + "/");
        setFolderOverride(SpecialFolder::PublicDocuments, m_dir.filePath("public"));
    }
    void TearDown() override { clearFolderOverrides(); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SpecialFolders, LocalDataFolderChoice)
{
    EXPECT_EQ(specialFolder(SpecialFolder::Documents), m_dir.filePath("docs"));
    // With neither product folder on disk, the documents one is the answer.
    EXPECT_EQ(localDataFolder(), m_dir.filePath("docs/Quarendel/"));

    // Only the public product folder exists: it is used.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("public/Quarendel"));
    EXPECT_EQ(localDataFolder(), m_dir.filePath("public/Quarendel/"));

    // Both exist: the user's own wins.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("docs/Quarendel"));
    EXPECT_EQ(localDataFolder(), m_dir.filePath("docs/Quarendel/"));

    // The LOCALFOLDER base is used as given.
    const struct {
        // "Quarendel/" is appended without adding a separator, so "/data" gives "/dataQuarendel/";
        // backslashes become slashes.
        QString base;
        QString folder;
    } cases[] = {
        {"/data/", "/data/Quarendel/"},
        {"/data", "/dataQuarendel/"},
        {"\\srv\\q\\", "/srv/q/Quarendel/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        setLocalFolderOverride(c.base);
        EXPECT_EQ(localDataFolder(), c.folder);
    }
    // A null base ends the override, and the existing documents folder wins again.
    setLocalFolderOverride(QString());
    EXPECT_EQ(localDataFolder(), m_dir.filePath("docs/Quarendel/"));
}

TEST_F(SpecialFolders, ProgramPathFollowsTheProgramFolder)
{
    // Read before the override, which changes the directory but keeps this file name.
    const QString real = programPath();
    EXPECT_TRUE(QFileInfo(real).isExecutable());
    setFolderOverride(SpecialFolder::ProgramFolder, "/opt/orbilex/");
    EXPECT_EQ(specialFolder(SpecialFolder::ProgramFolder), "/opt/orbilex");
    EXPECT_EQ(programPath(), "/opt/orbilex/" + QFileInfo(real).fileName());
}
