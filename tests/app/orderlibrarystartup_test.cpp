// The order library's units as the program starts them: after start-up the program-wide objects
// hold their start values without a database, printer or laboratory files, nothing lands in the
// user's folders but the local data folder, and shut-down tears them down so a new start works.

#include "app/orderlibrarystartup.h"

#include "labdata/catalogue/glazedata.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/config/hbtimer.h"
#include "labdata/config/zycommon.h"
#include "labdata/jar/jarsession.h"
#include "orderengine/codeconstants.h"
#include "orderfiles/layouts/layoutmanu.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QStringList filesunder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(root.size());
    files.sort();
    return files;
}

TEST(OrderLibraryStartup, ProgramWideObjectsHoldTheirStartValuesAndShutDownFreesThem)
{
    const QString home = qEnvironmentVariable("HOME");
    ASSERT_FALSE(home.isEmpty());
    const QStringList before = filesunder(home);
    stoporderlibrary(); // the test program may share a start with nothing; begin from none

    ASSERT_TRUE(startorderlibrary());
    EXPECT_FALSE(startorderlibrary()) << "a second start must not make the objects again";
    EXPECT_TRUE(orderlibrarystarted());

    // Database layer: the session exists and has no connection.
    ASSERT_NE(jarsession, nullptr);
    EXPECT_FALSE(jarsession->mysqlactive);
    EXPECT_FALSE(jarsession->bdeactive);
    EXPECT_TRUE(!jarsession->jardatabaselist || jarsession->jardatabaselist->empty());
    // Glazing defaults exist; no order engine until a laboratory is opened.
    EXPECT_NE(globalglazedata, nullptr);
    EXPECT_EQ(globaldatadefn(), nullptr);
    // Common configuration: colour defaults, limits and its owned objects.
    EXPECT_EQ(screencolours[1], tscreencolour(0xF0CAA6));
    EXPECT_EQ(screencolours[7], tscreencolour(0x00FFFF));
    EXPECT_EQ(commondata.Maxtraylength, 12);
    EXPECT_EQ(commondata.Mintraylength, 0);
    EXPECT_EQ(commondata.MaxQty, 999);
    EXPECT_DOUBLE_EQ(commondata.rxstep, 0.12);
    EXPECT_NE(commondata.EmailData, nullptr);
    EXPECT_NE(commondata.EmailObj, nullptr);
    EXPECT_NE(commondata.ChaseObj, nullptr);
    EXPECT_NE(commondata.Externalmess, nullptr);
    EXPECT_NE(commondata.commontokens, nullptr);
    ASSERT_NE(commondata.HeartTimer, nullptr);
    EXPECT_FALSE(commondata.HeartTimer->HBActive);
    EXPECT_NE(localconfig, nullptr);
    // Order engine code constants and the order-print settings from the program's printer.
    EXPECT_EQ(htdiraboveseg, 9);
    EXPECT_EQ(lfsinglevision, 1);
    EXPECT_GE(saveorderprintdata.savedsettings.copies, 1);
    EXPECT_FALSE(saveorderprintdata.ReqPDF);

    stoporderlibrary();
    EXPECT_FALSE(orderlibrarystarted());
    EXPECT_EQ(jarsession, nullptr);
    EXPECT_EQ(globalglazedata, nullptr);
    EXPECT_EQ(localconfig, nullptr);
    EXPECT_EQ(commondata.EmailData, nullptr);

    // Without laboratory files nothing is written: no settings or token file appears.
    EXPECT_EQ(filesunder(home), before);

    // A second start after shut-down works again.
    ASSERT_TRUE(startorderlibrary());
    EXPECT_NE(jarsession, nullptr);
    EXPECT_NE(commondata.HeartTimer, nullptr);
    stoporderlibrary();
}

} // namespace
