// The held queue files of completed jobs and the removal of the job files a tray left in the trace
// folders.

#include "labdata/config/heldqueue.h"

#include "configtestutil.h"
#include "labdata/config/zycommon.h"
#include "labdata/tables/qvluserdefn.h"
#include "labsettingsfixture.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>

namespace
{

// The queue files belong in Completed_Queue under the files folder. The fixture does not make that
// folder, so the first append has to.
class HeldQueue : public configtest::FilesFolderTest
{
protected:
    QString queuefile(const QString &name) const
    {
        return filespath(QStringLiteral("Completed_Queue/") + name);
    }

    usersessiondefn session;
    HeldQueueobj queue;
    // Retries of a failed write pause on this clock instead of the real one.
    platform::FakeClock clock;
    // Declared after clock so that it is destroyed first: the override must end while the clock it
    // refers to still exists.
    platform::ClockOverride guard{clock};
};

TEST_F(HeldQueue, JobsOfForeignAccountsAreAppendedToTheirFile)
{
    session.LabCountryCode = QStringLiteral("GB");
    ASSERT_FALSE(QDir(filespath(QStringLiteral("Completed_Queue"))).exists());
    // This number does not fit in 32 bits, so it shows that job numbers keep their full width on
    // the way to the file.
    EXPECT_TRUE(queue.AddtoHeldQueue(session, QStringLiteral("IE"), QStringLiteral("A100"), 123456789012LL));
    EXPECT_TRUE(queue.AddtoHeldQueue(session, QStringLiteral("IE"), QStringLiteral("A100"), 7));
    EXPECT_TRUE(queue.AddtoHeldQueue(session, QStringLiteral("FR"), QStringLiteral("A100"), 8));
    // The file name joins country and account, so A100 in IE and A100 in FR get separate files.
    // Each job is one line ended by CR LF, added after those already there.
    EXPECT_EQ(readfile(queuefile(QStringLiteral("IE_A100.txt"))), QByteArray("123456789012\r\n7\r\n"));
    EXPECT_EQ(readfile(queuefile(QStringLiteral("FR_A100.txt"))), QByteArray("8\r\n"));

    // The laboratory's own country and an empty one write nothing.
    EXPECT_TRUE(queue.AddtoHeldQueue(session, QStringLiteral("GB"), QStringLiteral("B1"), 9));
    EXPECT_TRUE(queue.AddtoHeldQueue(session, QString(), QStringLiteral("B1"), 9));
    // True means that nothing failed, not that something was written: both calls above succeed and
    // the count stays at two.
    EXPECT_EQ(QDir(filespath(QStringLiteral("Completed_Queue"))).entryList(QDir::Files).size(), 2);
}

TEST_F(HeldQueue, MissingParentFoldersAreMade)
{
    // The files folder itself is gone.
    ASSERT_TRUE(QDir(path(QStringLiteral("prog/files"))).removeRecursively());
    // Two levels are missing now, the files folder and Completed_Queue in it, and both must be
    // made before the file can be opened.
    EXPECT_TRUE(queue.AddtoHeldQueue(session, QStringLiteral("IE"), QStringLiteral("A1"), 5));
    EXPECT_EQ(readfile(queuefile(QStringLiteral("IE_A1.txt"))), QByteArray("5\r\n"));
}

TEST_F(HeldQueue, AFileThatCannotBeWrittenIsReported)
{
    // A folder where the account's file should be.
    ASSERT_TRUE(QDir().mkpath(queuefile(QStringLiteral("IE_A1.txt"))));
    EXPECT_FALSE(queue.AddtoHeldQueue(session, QStringLiteral("IE"), QStringLiteral("A1"), 5));
}

TEST_F(HeldQueue, NamesNeverLeaveTheQueueFolder)
{
    // Both kinds of slash are refused. Unlike a job that needs no entry, a refused name returns
    // false, so the caller learns that the job was not queued.
    for (const char *account : {"../../x", "a/b", "a\\b"}) {
        SCOPED_TRACE(account);
        EXPECT_FALSE(queue.AddtoHeldQueue(session, QStringLiteral("IE"), QString::fromLatin1(account), 5));
    }
    // The country is part of the file name too, so it is held to the same rule as the account.
    EXPECT_FALSE(queue.AddtoHeldQueue(session, QStringLiteral("../IE"), QStringLiteral("A1"), 5));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.txt"))));
    // A folder that does not exist also lists as empty, so this holds whether or not
    // Completed_Queue was made.
    EXPECT_TRUE(QDir(filespath(QStringLiteral("Completed_Queue"))).entryList(QDir::Files).isEmpty());
}

// Trace folders of the laboratory, each with the job files of trays T1 and T2.
class PreviousTray : public configtest::FilesFolderTest
{
protected:
    void SetUp() override
    {
        FilesFolderTest::SetUp();
        for (const char *folder : {"lab/glazer", "lab/external", "hotel", "surface"}) {
            ASSERT_TRUE(QDir().mkpath(path(QLatin1String(folder))));
            // T1.oma is the file to go. T2.oma guards against removing another tray's file, and
            // T1.vca against ignoring the extension.
            for (const char *file : {"T1.oma", "T2.oma", "T1.vca"})
                writefile(path(QLatin1String(folder) + QLatin1Char('/') + QLatin1String(file)),
                          "REQ=FIL\r\n");
        }
        // Replaces {files} in the folder settings. It ends in a slash, so "{files}glazer" becomes
        // lab/glazer.
        labfilesfolder = path(QStringLiteral("lab")) + QLatin1Char('/');
        // Marks the folders as unread, which is not the same as read and found empty: only unread
        // folders are looked up in the settings.
        tray.clear();
    }
    // Undoes SetUp in reverse order, so this test's path does not stay behind in labfilesfolder.
    void TearDown() override
    {
        labfilesfolder.clear();
        FilesFolderTest::TearDown();
    }
    bool there(const QString &name) const { return QFile::exists(path(name)); }

    previoustraydefn tray;
};

TEST_F(PreviousTray, RemovesTheTraysFilesFromEveryTraceFolder)
{
    // The folders are spelt in different ways: right after {files}, with an extra backslash, as a
    // full path, and with backslashes throughout. Each must lead to the real folder.
    LabSettings lab({{QStringLiteral("VCAGLAZERFOLDER"), QStringLiteral("{files}glazer")},
                     {QStringLiteral("VCAEXTERNALFOLDER"), QStringLiteral("{files}\\external")},
                     {QStringLiteral("HOTELVCAFOLDER"), path(QStringLiteral("hotel"))},
                     {QStringLiteral("VCASURFFOLDER"), path(QStringLiteral("surface")).replace('/', '\\')}});
    ASSERT_TRUE(lab.ok);
    tray.removeprevioustrayfiles(QStringLiteral("T1"));
    for (const char *folder : {"lab/glazer/", "lab/external/", "hotel/", "surface/"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(there(QLatin1String(folder) + QStringLiteral("T1.oma")));
        EXPECT_TRUE(there(QLatin1String(folder) + QStringLiteral("T2.oma")));
        EXPECT_TRUE(there(QLatin1String(folder) + QStringLiteral("T1.vca")));
    }
    // No TRACEFILEEXT is set here, so this is the default.
    EXPECT_EQ(tray.fileext, QStringLiteral(".oma"));
    EXPECT_EQ(tray.vcafolder, path(QStringLiteral("lab/glazer")));
    // surfacefolder is kept with a closing backslash although the setting has none, while
    // vcafolder above is kept without one. Code that adds a file name must allow for both.
    EXPECT_TRUE(tray.surfacefolder.endsWith(QLatin1Char('\\')));
}

TEST_F(PreviousTray, FoldersAreReadOnceAndAnEmptyOneIsNotAskedAgain)
{
    {
        LabSettings lab({{QStringLiteral("TRACEFILEEXT"), QStringLiteral(".vca")},
                         {QStringLiteral("HOTELVCAFOLDER"), path(QStringLiteral("hotel"))}});
        ASSERT_TRUE(lab.ok);
        tray.removeprevioustrayfiles(QStringLiteral("T1"));
    }
    // With .vca configured the outcome is reversed: T1.vca goes and T1.oma stays.
    EXPECT_FALSE(there(QStringLiteral("hotel/T1.vca")));
    EXPECT_TRUE(there(QStringLiteral("hotel/T1.oma")));
    EXPECT_TRUE(tray.vcafolder.isEmpty());
    EXPECT_TRUE(tray.surfacefolder.isEmpty());

    // Settings that appear later are not read: the folders are kept until the record is cleared.
    LabSettings later({{QStringLiteral("VCAGLAZERFOLDER"), QStringLiteral("{files}glazer")}});
    ASSERT_TRUE(later.ok);
    tray.removeprevioustrayfiles(QStringLiteral("T2"));
    EXPECT_TRUE(there(QStringLiteral("lab/glazer/T2.oma")));
    tray.clear();
    tray.removeprevioustrayfiles(QStringLiteral("T2"));
    // The .oma file can only go if clear also dropped the remembered .vca extension, so the record
    // is read again as a whole.
    EXPECT_FALSE(there(QStringLiteral("lab/glazer/T2.oma")));
}

TEST_F(PreviousTray, BlankTraysAndTraysWithSeparatorsRemoveNothing)
{
    // Lies one level above lab/glazer, just where "../T9" would lead from there.
    writefile(path(QStringLiteral("lab/T9.oma")), "x");
    LabSettings lab({{QStringLiteral("VCAGLAZERFOLDER"), QStringLiteral("{files}glazer")}});
    ASSERT_TRUE(lab.ok);
    tray.removeprevioustrayfiles(QStringLiteral("  "));
    EXPECT_EQ(tray.vcafolder, previoustrayunread) << "a blank tray reads no settings";
    tray.removeprevioustrayfiles(QStringLiteral("../T9"));
    tray.removeprevioustrayfiles(QStringLiteral("..\\T9"));
    EXPECT_TRUE(there(QStringLiteral("lab/T9.oma")));
    EXPECT_TRUE(there(QStringLiteral("lab/glazer/T1.oma")));
}

TEST_F(PreviousTray, WithoutLabTablesNothingIsRemoved)
{
    // The folders still count as read after this call: they hold empty strings, and an empty
    // folder is passed over.
    tray.removeprevioustrayfiles(QStringLiteral("T1"));
    EXPECT_EQ(tray.fileext, QStringLiteral(".oma"));
    EXPECT_TRUE(tray.vcafolder.isEmpty());
    EXPECT_TRUE(there(QStringLiteral("lab/glazer/T1.oma")));
}

} // namespace
