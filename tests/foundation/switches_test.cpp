#include "foundation/switches.h"

#include "foundation/folders.h"
#include "platform/inifile.h"
#include "platform/qtprint.h"
#include "platform/specialfolders.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

class Switches : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        setcommandlineparams({});
        platform::clearFolderOverrides();
    }
    void writeini(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Switches, CommandLineLookup)
{
    const struct {
        QStringList params;
        QString name;
        bool found;
        QString value;
    } cases[] = {
        {{"port=3", "PORT=4"}, "PORT", true, "4"},              // the last match wins
        {{"PORT=3", "PORT"}, "port", true, "3"},                // a bare name keeps the earlier value
        {{"PORT=3"}, "PORT=", true, "3"},                       // the name may carry its "="
        {{"port"}, "PORT=", false, ""},                         // but then a bare name does not match
        {{"Lab= Smith Optics  "}, "LAB", true, "Smith Optics"}, // value trimmed, case as typed
        {{"TRACE="}, "TRACE", true, ""},
        {{"PORTX=3", "XPORT=1"}, "PORT", false, ""},
        {{"super"}, "SUPER", true, ""},
        {{"INIFOLDER=C:\\a=b"}, "INIFOLDER", true, "C:\\a=b"}, // only the first "=" splits
        {{}, "PORT", false, ""},
        {{"orbilex:trace=12&lab=x"}, "ORBILEX:TRACE", true, "12&lab=x"}, // whole parameters compared
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.params.join(' ') + " / " + c.name).toStdString());
        setcommandlineparams(c.params);
        QString value = QStringLiteral("stale");
        EXPECT_EQ(getcommandlineoption(c.name, value), c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(hascommandlineoption(c.name), c.found);
    }
}

// The command line first, then [DATA] of the given ini or of the ini named after the program.
TEST_F(Switches, StartupLookup)
{
    const QString given = m_dir.filePath("given.ini");
    writeini(given, "[Data]\r\nport=7\r\nLAB=\r\nlocalfolder=/x/\r\nNoControl=1\r\ncreate=1\r\nDBL=18.5\r\n");
    platform::setFolderOverride(platform::SpecialFolder::ProgramFolder, m_dir.path());
    const QString own = m_dir.filePath(QFileInfo(getexename()).completeBaseName() + ".ini");
    writeini(own, "[DATA]\r\nPIXELS=300\r\n");
    platform::IniFile ini(given);

    const struct {
        QStringList params;
        QString name;
        bool useini;
        bool found;
        QString value;
    } cases[] = {
        {{"PORT=2"}, "PORT", true, true, "2"}, // the command line wins
        {{"LAB="}, "LAB", true, true, ""},     // even with an empty value
        {{}, "PORT", true, true, "7"},         // then the ini, key compared without case
        {{}, "PORT=", true, true, "7"},        // trailing "=" dropped for the key
        {{}, "LAB", true, false, ""},          // an empty value counts as absent
        {{}, "NONE", true, false, ""},
        {{}, "DBL", true, true, "18.5"},
        {{}, "PIXELS", false, true, "300"}, // the ini named after the program
        {{}, "PORT", false, false, ""},
        // Taken from the command line only.
        {{}, "LOCALFOLDER", true, false, ""},
        {{}, "NOCONTROL", true, false, ""},
        {{}, "create", true, false, ""},
        {{"NOCONTROL"}, "NOCONTROL", true, true, ""},
        {{"CREATE"}, "CREATE", false, true, ""},
        {{"LOCALFOLDER=/d/"}, "LOCALFOLDER", true, true, "/d/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.params.join(' ') + " / " + c.name).toStdString());
        setcommandlineparams(c.params);
        QString value = QStringLiteral("stale");
        EXPECT_EQ(getstartupoption(c.name, value, c.useini ? &ini : nullptr), c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(hasstartupoption(c.name, c.useini ? &ini : nullptr), c.found);
    }
}
