/*
 * Checks what a session record works out from its own fields: the values a new one starts with,
 * the upload file pattern, the EDI folder and the settings copied out for EDI edge corrections.
 * The two table tests build a new record per row, set the fields the method reads and compare the
 * returned text exactly, separators and letter case included, so nothing carries over between
 * rows. The last test follows single fields into a second structure.
 */
#include "labdata/tables/qvluserdefn.h"

#include <gtest/gtest.h>

TEST(UserSession, NewSessionDefaults)
{
    const usersessiondefn s;
    // These limits start at working values, so they stand apart from the zero checks below.
    EXPECT_EQ(s.LabCutOffDays, 62);
    EXPECT_EQ(s.LabMaxOverDiaLimit, 5);
    EXPECT_EQ(s.Metslimit, 80);
    EXPECT_TRUE(s.Sphmeanslens);
    EXPECT_FALSE(s.LabusesSamecodeforFinandRx);
    EXPECT_FALSE(s.LabpicksSmallestdia);
    EXPECT_FALSE(s.Edgedmusthaveashape);
    // Numbers from every group start at 0.
    for (int v : {s.LabDefaultOrderType,
                  s.LabEDIFileFormat,
                  s.LabGlazingFile,
                  s.LabLowZCount,
                  s.LabMaxReferLength,
                  s.LabDefInset,
                  s.MaxPrismAllowedinMeridian,
                  s.OpsysPLMTEdge,
                  s.CommentLength,
                  s.RowsPerPage,
                  s.MinCodeLength,
                  s.UserKbdWanted,
                  s.UserRimlessCorr,
                  s.LabPrecalPoints,
                  s.LabJpegswidth,
                  s.B2BBinariesAction,
                  s.DataLogSize,
                  s.FinishedWigglelimit,
                  s.LabHoursOffset,
                  s.SecondPairDays})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(s.RxStep, 0.0);
    EXPECT_TRUE(s.LabCSVDelimiter.isNull());
    EXPECT_FALSE(s.Adminuser || s.LabTracerCorr || s.Labcalcdia || s.AllowPasswordReset);
    EXPECT_TRUE(s.Labname.isEmpty() && s.UserAccount.isEmpty() && s.SecondPairMarker.isEmpty());
    // The four lists of its own are there and empty; the two that others supply are not.
    EXPECT_TRUE(s.LabThemeExceptlist.isEmpty() && s.SubUserlist.isEmpty() && s.SubUsernamelist.isEmpty() &&
                s.LabAltEDIFolders.isEmpty());
    // Nothing is attached to a new session, so code that reads these two has to test them for null
    // first.
    EXPECT_EQ(s.UserParams, nullptr);
    EXPECT_EQ(s.labstepbeveloptions, nullptr);
}

TEST(UserSession, UploadFilePattern)
{
    // user is the argument of the call, username the session's own UserName. A given user replaces
    // the account in the pattern (B7*.xfr instead of A123*.xfr), but an administrator gets a bare
    // star even then. Formats 2 and 5 drop both account and user, and a t12 found inside username,
    // in either letter case, turns the extension into .T12.
    struct row {
        const char *ext;
        int format;
        bool admin, maintenance;
        const char *username, *user, *expected;
    };
    const row rows[] = {
        {".xfr", 1, false, false, "", "", "A123*.xfr"},
        {".xfr", 1, false, false, "", "B7", "B7*.xfr"},
        {".xfr", 1, true, false, "", "B7", "*.xfr"},
        {".xfr", 1, false, true, "", "", "*.xfr"},
        {".x", 1, false, false, "", "", "A123.x"}, // two characters: no "*"
        {"xfr", 0, false, false, "", "", "A123xfr"},
        {"", 3, false, false, "", "", "A123"},
        {".xfr", 2, false, false, "Shop t12 north", "B7", "*.T12"},
        {".xfr", 5, false, false, "", "B7", "*.xfr"},
        {".xfr", 5, true, false, "T12", "", "*.T12"},
        {".xfr", 1, false, false, "T12", "", "A123*.xfr"}, // the T12 rule belongs to formats 2 and 5
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.ext) + " format " + std::to_string(r.format) + " user " + r.user);
        usersessiondefn s;
        s.LabFTPExt = QString::fromLatin1(r.ext);
        s.LabEDIFileFormat = r.format;
        s.UserAccount = QStringLiteral("A123");
        s.Adminuser = r.admin;
        s.MaintenanceUser = r.maintenance;
        s.UserName = QString::fromLatin1(r.username);
        EXPECT_EQ(s.FindLabEdiFtpExt(QString::fromLatin1(r.user)), QString::fromLatin1(r.expected));
    }
}

TEST(UserSession, EdiFolder)
{
    struct row {
        const char *folder;
        int format;
        const char *account, *expected;
    };
    // Format 5 puts the account under the folder, using the separator the folder already has and
    // not doubling a trailing one; formats 1 and 2 return the folder as it stands. Slashes and
    // backslashes inside an account become underscores, so ../../etc turns into the single name
    // .._.._etc, and an account of just two dots becomes two underscores.
    const row rows[] = {
        {"C:\\edi", 5, "A123", "C:\\edi\\A123"},
        {"C:\\edi\\", 5, "A123", "C:\\edi\\A123"},
        {"/srv/edi", 5, "A123", "/srv/edi/A123"},
        {"/srv/edi/", 5, "A123", "/srv/edi/A123"},
        {"/srv/edi", 1, "A123", "/srv/edi"},
        {"/srv/edi", 2, "A123", "/srv/edi"},
        // An account never leads out of the EDI folder.
        {"/srv/edi", 5, "..", "/srv/edi/__"},
        {"/srv/edi", 5, "../../etc", "/srv/edi/.._.._etc"},
        {"C:\\edi", 5, "..\\x", "C:\\edi\\.._x"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.folder) + " " + r.account);
        usersessiondefn s;
        s.LabEDIFolder = QString::fromLatin1(r.folder);
        s.LabEDIFileFormat = r.format;
        s.UserAccount = QString::fromLatin1(r.account);
        EXPECT_EQ(s.findlabedifolder(), QString::fromLatin1(r.expected));
    }
}

TEST(UserSession, EdiAdjustmentSettingsComeFromTheSession)
{
    usersessiondefn s;
    s.Labname = QStringLiteral("North Lab");
    s.LabTracerCorr = true;
    s.UserPlasticCorr = 1;
    s.UserMetalCorr = 2;
    s.UserSupraCorr = 3;
    s.UserRimlessCorr = 4;
    s.LabAsciitracesonly = true;
    s.LabEvenTracesonly = true;
    s.LabLowZCount = 90;
    s.ForcePolishOnPoly = true;
    const tedisessionsettings e = edisessionsettings(s);
    EXPECT_EQ(e.Labname, s.Labname);
    // Four different corrections, so two fields swapped in the copy would show.
    EXPECT_EQ(
        QList<int>({e.UserPlasticCorr, e.UserMetalCorr, e.UserSupraCorr, e.UserRimlessCorr, e.LabLowZCount}),
        QList<int>({1, 2, 3, 4, 90}));
    EXPECT_TRUE(e.LabTracerCorr && e.LabAsciitracesonly && e.LabEvenTracesonly && e.ForcePolishOnPoly);
}
