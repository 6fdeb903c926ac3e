// The engine's session and print logs: the day-of-month files, their line formats, the fallback
// files when the day's file is held elsewhere, and the in-memory list of the latest lines.

#include "orderengine/engine/qvldatadefn.h"

#include "foundation/conversions.h"
#include "platform/clock.h"
#include "platform/fileopen.h"
#include "platform/formatsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// The text is split on CR LF, and the empty piece after the last terminator is dropped, so
// "a\r\nb\r\n" gives two entries. A file that cannot be opened gives an empty list, as an empty
// file does, so a missing log shows up as a failed comparison.
QStringList filelines(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

// The members depend on their order: the folder and the clock override must stand before the
// engine is built, and the engine is destroyed before either of them goes.
class SessionLog : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString logs = dir.path() + "/logs/";
    // The fixed day decides the file names expected below: "07" for the day files and "260307" for
    // the fallback files.
    platform::FakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(10, 11, 12))};
    platform::ClockOverride clockguard{clock};
    tQVLDatadefn engine{dir.path()};

    void SetUp() override
    {
        // The folder has to be made here, because the engine does not create a missing log folder
        // and would then keep its lines in memory only.
        QDir().mkpath(logs);
        engine.setlogfolder(dir.path() + "/logs"); // the delimiter is added
    }
    // Armed failures that a test did not use up would otherwise hit opens in a later test.
    void TearDown() override { platform::clearOpenFailures(); }

    // "<date-time>  <pid in six> <message>"
    QString sessionline(const QString &message) const
    {
        // The stamp is taken from the clock at the time of this call, so an expected line must be
        // built before the clock is moved on. A pid of 1234 becomes "  1234".
        return userdatetimetext(clock.now()) + "  " + QString(pid()).rightJustified(6, ' ') + " " + message;
    }
};

TEST_F(SessionLog, ADayOfTheMonthHasOneFileEveryMonth)
{
    // Pins the date and time format while the test runs, so the literal text in the last check
    // does not depend on the settings of the machine.
    const platform::ScopedUserFormatSettings format{platform::FormatSettings()};
    EXPECT_EQ(engine.logfolder(), logs);
    engine.addsessionlog("Login user A123");
    const QString first = sessionline("Login user A123");
    // Same day, next month: the line is appended to the file that already holds the March line.
    // The step to the 8th below starts a second file.
    clock.setNow(QDateTime(QDate(2026, 4, 7), QTime(8, 0, 1)));
    engine.addsessionlog("Order 5 written");
    const QString second = sessionline("Order 5 written");
    clock.setNow(QDateTime(QDate(2026, 4, 8), QTime(8, 0, 1)));
    engine.addsessionlog("Next day");

    EXPECT_EQ(filelines(logs + "07QuarendelServer.log"), QStringList({first, second}));
    EXPECT_EQ(filelines(logs + "08QuarendelServer.log"), QStringList{sessionline("Next day")});
    EXPECT_EQ(engine.QVLLoglist, QStringList({first, second, sessionline("Next day")}));
    // With day-month-year dates and ":" between the parts of the time:
    EXPECT_EQ(first, "07/03/2026 10:11:12  " + QString(pid()).rightJustified(6, ' ') + " Login user A123");
}

TEST_F(SessionLog, AHeldDayFileSendsTheLineToThisProcesssFallbackFiles)
{
    const QString dayfile = QDir(logs).absoluteFilePath("07QuarendelServer.log");
    // For pid 4321 the first fallback is "260307_1_QuarendelServer.log" and the second
    // "260307_4321_QuarendelServer.log".
    const QString first = QDir(logs).absoluteFilePath("260307_" + pid().right(1) + "_QuarendelServer.log");
    const QString second = QDir(logs).absoluteFilePath("260307_" + pid() + "_QuarendelServer.log");

    // The day file must fail for as many tries as the engine makes for one line; if a try got
    // through, the line would land there and no fallback would be written.
    platform::failNextOpens(dayfile, 4, platform::ErrorSharingViolation);
    engine.addsessionlog("held once");
    EXPECT_EQ(filelines(first), QStringList{sessionline("held once") + " [32]"});

    platform::failNextOpens(dayfile, 4, platform::ErrorSharingViolation);
    platform::failNextOpens(first, 4, platform::ErrorAccessDenied);
    engine.addsessionlog("held twice");
    // The suffix is still 32, the sharing violation of the day file, and not the access error of
    // the first fallback.
    EXPECT_EQ(filelines(second), QStringList{sessionline("held twice") + " [32]"});

    platform::failNextOpens(dayfile, 4, platform::ErrorSharingViolation);
    platform::failNextOpens(first, 4, platform::ErrorAccessDenied);
    platform::failNextOpens(second, 4, platform::ErrorAccessDenied);
    engine.addsessionlog("held everywhere");
    EXPECT_FALSE(QFile::exists(dayfile));
    // Both fallback files still hold just their line from before, so the third line reached no
    // file.
    EXPECT_EQ(filelines(first).size(), 1);
    EXPECT_EQ(filelines(second).size(), 1);
    EXPECT_EQ(engine.QVLLoglist.last(), sessionline("held everywhere")); // kept in memory
}

TEST_F(SessionLog, MemoryKeepsTheLatestFiveHundredLines)
{
    for (int i = 0; i < 600; ++i)
        engine.addsessionlog("line " + QString::number(i));
    ASSERT_EQ(engine.QVLLoglist.size(), 500);
    EXPECT_TRUE(engine.QVLLoglist.first().endsWith(" line 100"));
    EXPECT_TRUE(engine.QVLLoglist.last().endsWith(" line 599"));
    EXPECT_EQ(filelines(logs + "07QuarendelServer.log").size(), 600); // the file keeps everything

    // Print lines share the list and its limit with the session lines, so these two push out the
    // two oldest.
    engine.addprintloglist({"p1", "p2"});
    EXPECT_EQ(engine.QVLLoglist.size(), 500);
    EXPECT_TRUE(engine.QVLLoglist.last().endsWith(" p2"));
}

TEST_F(SessionLog, ListsGoToTheSessionAndPrintLogsWithADateTimeEach)
{
    // Lines given as a list carry the stamp, one space and the text, without the pid that a single
    // session line has.
    const QString stamp = userdatetimetext(clock.now());
    engine.addsessionloglist({});
    EXPECT_FALSE(QFile::exists(logs + "07QuarendelServer.log"));
    EXPECT_TRUE(engine.QVLLoglist.isEmpty());

    engine.addsessionloglist({"Config read", "Users read"});
    const QStringList session{stamp + " Config read", stamp + " Users read"};
    EXPECT_EQ(filelines(logs + "07QuarendelServer.log"), session);

    clock.setNow(QDateTime(QDate(2026, 3, 7), QTime(23, 59, 59)));
    const QString later = userdatetimetext(clock.now());
    engine.addprintloglist({"Printed order 12 on Office", "Copies 2"});
    const QStringList print{later + " Printed order 12 on Office", later + " Copies 2"};
    EXPECT_EQ(filelines(logs + "07Printing.log"), print);
    // Printing left the session file as it was; the two kinds meet only in memory, in the order of
    // the calls.
    EXPECT_EQ(filelines(logs + "07QuarendelServer.log"), session);
    EXPECT_EQ(engine.QVLLoglist, session + print);
}

TEST_F(SessionLog, WithoutTheLogFolderLinesStayInMemory)
{
    engine.setlogfolder(dir.path() + "/missing");
    engine.addsessionlog("one");
    engine.addsessionloglist({"two"});
    engine.addprintloglist({"three"});
    EXPECT_EQ(engine.QVLLoglist.size(), 3);
    EXPECT_FALSE(QDir(dir.path() + "/missing").exists());

    // After done the engine still logs (into a new list).
    engine.done();
    engine.setlogfolder(logs);
    engine.addsessionlog("after done");
    // Comparing the whole list also shows that the three lines from before done are gone.
    EXPECT_EQ(engine.QVLLoglist, QStringList{sessionline("after done")});
}

} // namespace
