// Reading the laboratory configuration: keys of every section into the session settings and the
// laboratory-wide limits, the defaults of missing keys, conversion of bad values, the clamps and
// corrections, the folder expansions and the order-entry limits taken from the settings.

#include "orderengine/engine/labconfig.h"
#include "orderengine/engine/qvldatadefn.h"

#include "foundation/cipher.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcsi.h"
#include "platform/formatsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace
{

// One row of a settings check. Both values are held as QVariant so that a single table can mix
// flags, numbers, texts and lists; the field name is there for the failure message.
struct Expect {
    const char *field;
    QVariant actual;
    QVariant expected;
};

// EXPECT carries on after a failure, so one run reports each wrong field in the table by name.
void checktable(const std::vector<Expect> &table)
{
    for (const Expect &e : table)
        EXPECT_EQ(e.actual, e.expected) << e.field;
}

// Gives each test its own temporary folder and engine. The limits outside the engine are shared by
// the whole test program, so they are put back both before and after a test.
class LabConfig : public ::testing::Test
{
protected:
    // Declared before files, whose initialiser reads its path. The folder is deleted along with
    // this object.
    QTemporaryDir dir;
    // Ends in a slash because file names are appended to it directly, here and in the expected
    // values.
    QString files = dir.path() + "/labfiles/";
    std::unique_ptr<tQVLDatadefn> engine;
    // Holds the user's format settings at a default set while the fixture lives. The default of
    // LabShortDate is compared with these settings, so it should not depend on the machine.
    const platform::ScopedUserFormatSettings format{platform::FormatSettings()};

    void SetUp() override
    {
        // QFile does not create folders, so write would fail without this one.
        QDir().mkpath(files);
        resetlablimits();
        // A configuration without SAFETYALLOWANCE keeps the allowance in force, so a value left by
        // an earlier test would show up here as if it were the default.
        labsafetyallowance = 100;
        // The position decides the frame type, as the labels in the table below show: 0 plastic, 1
        // metal, 2 supra, 3 rimless, 4 thick supra, 5 plastic cold, 6 plastic safety and 8 thick
        // rimless. Reading a configuration overwrites those it has keys for.
        defstdedge = {80, 80, 180, 220, 220, 80, 180, 180, 250};
        engine = std::make_unique<tQVLDatadefn>(files);
        engine->initlabdata();
    }
    void TearDown() override
    {
        // The engine is destroyed first, so that the limits are restored after its last code has
        // run.
        engine.reset();
        resetlablimits();
        labsafetyallowance = 100;
        defstdedge = {80, 80, 180, 220, 220, 80, 180, 180, 250};
    }
    // Looked up at each call rather than kept, so a test sees the engine's current settings object
    // after a reload. Not to be used once the engine is gone.
    usersessiondefn &s() { return *engine->Usersessiondata; }

    // Replaces the whole file, so no key of an earlier text survives into the next read. The tests
    // write plain line feeds and the file gets carriage return and line feed pairs.
    void write(const QString &text)
    {
        QFile f(files + "Labconfig.data");
        // A failed ASSERT leaves only this function, which must return void for it; the calling
        // test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Saved as Latin-1, so the test texts must keep to characters of that set. The file is
        // closed when f goes out of scope, before anything reads it back.
        f.write(QString(text).replace("\n", "\r\n").toLatin1());
    }
    // Can be called repeatedly in one test. The engine stays the same, so a later call checks a
    // reload over settings that are already filled, not a fresh start.
    void read(const QString &text)
    {
        write(text);
        engine->findlabdata();
    }
};

// Section and key names are written here in mixed case, such as [data] and name, and must be found
// all the same. One large text is used so that the sections are also shown not to disturb one
// another.
TEST_F(LabConfig, KeysOfEverySectionFillTheirFields)
{
    // The configuration holds the password encrypted, as hexadecimal text, and reading must turn
    // it back. The encrypted form is kept for the log check at the end.
    const QString secret = encrypttohex("ftp-S3cret");
    // Many decimal values are stored as whole hundredths: CORRIDORALLOWANCE=2.5 becomes 250,
    // MINPOWER=-20 becomes -2000 and PLSTD=1.2 becomes 120. Others keep their unit, such as
    // MAXDBL=24, which stays 24, so a new key must be checked for which of the two it follows.
    read("[DATABASE]\nCONFIGURED=0\n"
         "[data]\nname=North Optical Lab\nAddress1=1 High St\nEMAIL=lab@example.test\nTELE=0123\n"
         "TRACEFOLDER={files}traces\nINBOXFOLDER={files}SilentInbox\nCUTOFFDAYS=45\nCORRIDORALLOWANCE=2.5\n"
         "EDIFORMAT=3\nEDINAME={ORDNO}\nEDIORDERTOO=0\nGLAZINGFILE=2\nINTEGRATED=5\nCOUNTRYCODE=IE\n"
         "EDIFOLDER={files}edi\nLOCALEDIFOLDER={files}local\nLANGUAGE=FR\nSLO_ID=12\n"
         "GLAZING=0\nUNCUT=2\nCEF=1\nALLOWPRISM=FALSE\nB2BBinaries=3\n"
         "SUPPORTSTRACES=1\nMINEDGE=yes\nLABCSVDELIMITER=;x\nFinishedDiaAllowance=2.5\nCALCDIA=1\n"
         "ALLOWOUTSIDE=2\nALLOWADDONSV=0\nDEFINSET=1.5\nUSINGOPCASFRAMECODES=true\nLABTREATREASSENDIN=1\n"
         "CLEARCOLOURDESCRIP=Clear\nVIRTUALSHAPE=1\nMINHTALLOWANCE=1.25\nSAFETYALLOWANCE=1.5\n"
         "LOGSIZE=500\nMAXPRISMINMERIDIAN=4\nMAXSAFETYPOWER=25\nMINSAFETYPOWER=-20\nMAXSAFETYCYL=6\n"
         "RXSTEP=0.25\nROWSPERPAGE=22\nSHORTDATEFORM=yyyy-MM-dd\nALLOWLOCALLOGIN=0\nINTELLIGENTSUPRA=0.5\n"
         "SECONDSUPPLIER=Other\nEDIFORMAT2=7\nPRODUCTIONCODES=1\nLABDISABLEORDERING=1\n"
         "[WS]\nSEND=2\nHOST=ws.example.test\n"
         "[FTP]\nSEND=1\nSITE=ftp.example.test\nUSER=lab\nPASSWORD=" +
         secret +
         "\nFOLDER=/in\nTRACKEXT=*.trk\nPASSIVE=1\nRENAME=2\n"
         "[EXT]\nUSER=extuser\nSHAREDFOLDER=/shared\n"
         "[DEFAULT]\nLABBEVEL3=1\nLABSTEPBEVLIST=1mm|2mm\nMAXPRISM=6\nMINPOWER=-20\nMAXCYL=6.25\n"
         "LARGESPHDIFF=6.5\nMINMONOPD=25\nMAXMONOPD=40\nPDISMONO=1\nMINABOVERIM=5\nAXISROUNDING=2.5\n"
         "PRECALPOINTS=99.5\nMAXDBL=24\nMINFRAMEDEPTH=12\nTRACKING=0\nMAX_REFERENCE_LENGTH=12\n"
         "CARECARD=1\nCARECARDVIAREFERENCE=1\nSTANDARDENGRAVE=0\nEXPRESS=1\nEXPRESSCODES=EX1,EX2\n"
         "EXTENDEDWARRANTY=W1\nRIMLESSBAN=\nJPEGSFOLDER={files}jpegs\nJPEGSWIDTH=90\n"
         "PLSTD=1.2\nNSSTD=2\nRLSTD=2.4\nRLHIGH=3\nATHIGH=3.6\nLAYOUT=Grid\nHOURSOFFSET=-2\n"
         "Metslimit=0.8\nLABDEFAULTORDERTYPE=10.5\n"
         "[POLISH]\nRIMLESS=0\nFORCEPOLY=1\n"
         "[VOUCHER]\nRECORD=1\n"
         "[CALC]\nLABWEBSERVICE=calc.example.test\n"
         "[SPECINS]\nLENGTH=5\nFIXEDCOMMENT=Handle with care\nTHICKNESS=0\nDISCARD=0\n"
         "[WHOLESALE]\nWholesaleTreeView=1\nTwoLevel=1\nWholesaleinRx=1\n"
         "[Bramwyn]\nInstall=BW\n"
         "[XTRK]\nCouriers={files}couriers.txt\n"
         "[THEME]\nNAME=Dark\nSWITCH=0\nEXCEPT=Login|Orders\n"
         "[OPSYS]\nGROOVEDEPTH=050\n");

    const QVariant f = files;
    // Some rows have no key of their own and show a value taken from another. The FTP test and
    // tracking folders follow FOLDER, the picture height follows JPEGSWIDTH, and the draft rows
    // follow ROWSPERPAGE. ATStdedge is 290 because RLSTD=2.4 gives 240 and 50 is added.
    // FixedComment is cut to the 5 characters set by LENGTH. In defstdedge, metal and thick supra
    // have no key here and keep the 80 and 220 of SetUp.
    checktable({
        {"LabDataread", s().LabDataread, true},
        {"Labhasdatabase", s().Labhasdatabase, false},
        {"Labname", s().Labname, "North Optical Lab"},
        {"LabAddress1", s().LabAddress1, "1 High St"},
        {"Labemail", s().Labemail, "lab@example.test"},
        {"Labtele", s().Labtele, "0123"},
        {"Labtracefolder", s().Labtracefolder, files + "traces"},
        {"LabInboxfolder", s().LabInboxfolder, files + "SilentInbox"},
        {"LabNoInbox", s().LabNoInbox, false},
        {"LabSilentInbox", s().LabSilentInbox, true},
        {"LabCutOffDays", s().LabCutOffDays, 45},
        {"LabCorridorAllowance", s().LabCorridorAllowance, 250},
        {"LabEDIFileFormat", s().LabEDIFileFormat, 3},
        {"LabEDIFileName", s().LabEDIFileName, "{ORDNO}"},
        {"LabEdiOrderToo", s().LabEdiOrderToo, false},
        {"LabGlazingFile", s().LabGlazingFile, 2},
        {"LabIntegratedcoating", s().LabIntegratedcoating, true},
        {"LabCountryCode", s().LabCountryCode, "IE"},
        {"LabEDIFolder", s().LabEDIFolder, files + "edi"},
        {"LabLocalEdiFolder", s().LabLocalEdiFolder, files + "local"},
        {"LabLanguage", s().LabLanguage, "FR"},
        {"Userlangcode", s().Userlangcode, "FR"},
        {"LabSLO_ID", s().LabSLO_ID, "12"},
        {"Labwithoutglazing", s().Labwithoutglazing, true},
        {"Labhasremoteedge", s().Labhasremoteedge, false}, // defaults to no without glazing
        {"LabHasUncut", s().LabHasUncut, false},           // only 1 counts
        {"LabHasSendIn", s().LabHasSendIn, true},
        {"LabhasCEF", s().LabhasCEF, true},
        {"Laballowsprism", s().Laballowsprism, false},
        {"B2BBinariesAction", s().B2BBinariesAction, 3},
        {"Labsupportstraces", s().Labsupportstraces, true},
        {"LabusesMinEdge", s().LabusesMinEdge, true},
        {"LabCSVDelimiter", QString(s().LabCSVDelimiter), ";"},
        {"FinishedWigglelimit", s().FinishedWigglelimit, 2},
        {"Labcalcdia", s().Labcalcdia, true},
        {"AllowOutsiderange", s().AllowOutsiderange, false},
        {"SubmitOutsideRange", s().SubmitOutsideRange, true},
        {"AllowAddonSV", engine->Labproductsettings.AllowAddonSV, false},
        {"Allow_AddonSV", engine->Labproductsettings.Allow_AddonSV, false},
        {"LabDefInset", s().LabDefInset, 150},
        {"LabIsUsingOPCAsCodes", s().LabIsUsingOPCAsCodes, false}, // only exactly "1"
        {"LabTreatREAsSendIn", s().LabTreatREAsSendIn, true},
        {"ClearColourDescrip", engine->Labproductsettings.ClearColourDescrip, "Clear"},
        {"labmakevirtualshape", s().labmakevirtualshape, true},
        {"Lensdescripsort", s().Lensdescripsort, true},
        {"minhtallowance", minhtallowance, 125},
        {"LabSafetyAllowance", s().LabSafetyAllowance, 150},
        {"labsafetyallowance", labsafetyallowance, 150},
        {"DataLogSize", s().DataLogSize, 500},
        {"MaxPrismAllowedinMeridian", s().MaxPrismAllowedinMeridian, 400},
        {"maxsafetypower", maxsafetypower, 2500},
        {"minsafetypower", minsafetypower, -2000},
        {"maxsafetycyl", maxsafetycyl, 600},
        {"RxStep", s().RxStep, 0.25},
        {"RowsPerPage", s().RowsPerPage, 22},
        {"DraftRowsperpage", s().DraftRowsperpage, 22},
        {"LabShortDate", s().LabShortDate, "yyyy-MM-dd"},
        {"AllowLocalLogin", s().AllowLocalLogin, false},
        {"IntelligentSupraAllow", engine->SupraData.IntelligentSupraAllow, 50},
        {"IntelligentSupra", engine->SupraData.IntelligentSupra, true},
        {"LabSecondSupplier", s().LabSecondSupplier, "Other"},
        {"LabEDIFileFormat2", s().LabEDIFileFormat2, 7},
        {"Productioncodesenabled", engine->Labproductsettings.Productioncodesenabled, true},
        {"LabDisableOrdering", s().LabDisableOrdering, true},
        {"LabuseWS", s().LabuseWS, true}, // any number but 0
        {"LabWebservice", s().LabWebservice, "ws.example.test"},
        {"LABUseFTP", s().LABUseFTP, true},
        {"LabFTPsite", s().LabFTPsite, "ftp.example.test"},
        {"Labftpuser", s().Labftpuser, "lab"},
        {"Labftppassword", s().Labftppassword, "ftp-S3cret"},
        {"Labftpfolder", s().Labftpfolder, "/in"},
        {"Labftptestfolder", s().Labftptestfolder, "/in"},
        {"Labftptrackfolder", s().Labftptrackfolder, "/in"},
        {"Labftptrackext", s().Labftptrackext, "*.trk"},
        {"LabFTPExt", s().LabFTPExt, "*.xml"},
        {"labftppassive", s().labftppassive, true},
        {"labftprenamemethod", s().labftprenamemethod, false}, // only 1 counts
        {"LabExtUser", s().LabExtUser, "extuser"},
        {"LabExtSharedFolder", s().LabExtSharedFolder, "/shared"},
        {"Labbevelcurve", s().Labbevelcurve, true},
        {"LabBevel", s().LabBevel, true},
        {"labstepbeveloptions", *s().labstepbeveloptions, QStringList({"Use Lab Default", "1mm", "2mm"})},
        {"LabMaxPrism", s().LabMaxPrism, 600},
        {"defmaxprism", defmaxprism, 6},
        {"LabMinPower", s().LabMinPower, -2000},
        {"LabMaxPower", s().LabMaxPower, 4000},
        {"LabMaxCyl", s().LabMaxCyl, 625},
        {"LabLargesphdiff", s().LabLargesphdiff, 6}, // 6.5 to the even neighbour
        {"LabMinMonoPd", s().LabMinMonoPd, 2500},
        {"LabMaxMonopd", s().LabMaxMonopd, 4000},
        {"LabPDisMono", s().LabPDisMono, true},
        {"LabMinAboveRim", s().LabMinAboveRim, 500},
        {"axisrounding", axisrounding, 2.5},
        {"LabPrecalPoints", s().LabPrecalPoints, 100}, // 99.5 to the even neighbour
        {"LabMaxDBL", s().LabMaxDBL, 24},
        {"LabMinFrameDepth", s().LabMinFrameDepth, 12},
        {"LabTrackingDisabled", s().LabTrackingDisabled, true},
        {"LabMaxReferLength", s().LabMaxReferLength, 12},
        {"LabPatientinCustRef", s().LabPatientinCustRef, true},
        {"LabShowStandardEngrave", s().LabShowStandardEngrave, false},
        {"ExpressDeliveryCodes", s().ExpressDeliveryCodes, "EX1,EX2"},
        {"ExtendedWarrantyConfigured", s().ExtendedWarrantyConfigured, true},
        {"Rimlessbanstr", s().Rimlessbanstr, ""}, // present and empty is empty
        {"LabJpegsfolder", s().LabJpegsfolder, files + "jpegs/"},
        {"LabJpegswidth", s().LabJpegswidth, 90},
        {"LabJpegsheight", s().LabJpegsheight, 90},
        {"PLStdEdge", s().PLStdEdge, 120},
        {"RLStdEdge", s().RLStdEdge, 240},
        {"ATStdedge", s().ATStdedge, 290},
        {"ATHighEdge", s().ATHighEdge, 360},
        {"PSStdEdge", s().PSStdEdge, 200}, // defaults to the supra edge
        {"MSStdEdge", s().MSStdEdge, 200},
        {"defstdedge plastic", defstdedge[0], 120},
        {"defstdedge metal", defstdedge[1], 80},
        {"defstdedge supra", defstdedge[2], 200},
        {"defstdedge rimless", defstdedge[3], 240},
        {"defstdedge thick supra", defstdedge[4], 220},
        {"defstdedge plastic cold", defstdedge[5], 120},
        {"defstdedge plastic safety", defstdedge[6], 200},
        {"defstdedge thick rimless", defstdedge[8], 290},
        {"LensSelectLayout", s().LensSelectLayout, "Grid"},
        {"LabHoursOffset", s().LabHoursOffset, -2},
        {"Metslimit", s().Metslimit, 80},
        {"LabDefaultOrderType", s().LabDefaultOrderType, 10},
        {"DefPolishRimless", s().DefPolishRimless, false},
        {"ForcePolishOnPoly", s().ForcePolishOnPoly, true},
        {"CheckVoucher", s().CheckVoucher, true},
        {"LabCalcWebService", s().LabCalcWebService, "calc.example.test"},
        {"CommentLength", s().CommentLength, 5},
        {"FixedComment", s().FixedComment, "Handl"},
        {"ShowThickness", s().ShowThickness, false},
        {"DiscardSpecIns", s().DiscardSpecIns, false},
        {"WholesaleTreeView", s().WholesaleTreeView, true},
        {"Twolevelclassification", engine->Labproductsettings.Twolevelclassification, false},
        {"WholesaleinRx", s().WholesaleinRx, true},
        {"Bramwynname", s().Bramwynname, "BW"},
        {"LabCourierFile", s().LabCourierFile, files + "couriers.txt"},
        {"LabTheme", s().LabTheme, "Dark"},
        {"LabThemeSwitch", s().LabThemeSwitch, false},
        {"LabThemeExceptlist", s().LabThemeExceptlist, QStringList({"Login", "Orders"})},
        {"OpsysGrooveDepth", s().OpsysGrooveDepth, "050"},
        {"OpsysGrooveWidth", s().OpsysGrooveWidth, "060"},
        {"SpaceasCoating", s().SpaceasCoating, true},
    });

    // The password is never written to the log.
    for (const QString &line : engine->QVLLoglist) {
        // A fragment is enough to catch the decrypted password inside a longer line; the next
        // check catches the encrypted form.
        EXPECT_FALSE(line.contains("S3cret")) << qPrintable(line);
        EXPECT_FALSE(line.contains(secret)) << qPrintable(line);
    }
    // The message with the full file name must be the last one, so nothing may be logged after it
    // by the read.
    EXPECT_TRUE(engine->QVLLoglist.last().endsWith("Read lab config:" + files + "Labconfig.data"));
}

// Fixes the value each setting takes when its key is absent. Changing a default alters the
// behaviour of laboratories that never set the key, and should show up here.
TEST_F(LabConfig, MissingKeysTakeTheirDefaults)
{
    // A lone section heading still counts as a configuration, so LabDataread is true. Having no
    // file at all is a different case with its own test.
    read("[DATA]\n");
    // Not all of these are fixed defaults. The safety allowance of 100 is the value SetUp left in
    // force, and ATStdedge is 0 because there is no RLSTD to derive it from. The defstdedge row
    // proves that a file without edge keys leaves the whole table as it was; it is copied into a
    // QList so that QVariant can compare it.
    checktable({
        {"LabDataread", s().LabDataread, true},
        {"Labhasdatabase", s().Labhasdatabase, true},
        {"LabFromMail", s().LabFromMail, QString(labdefaultfrommail)},
        {"LabInboxfolder", s().LabInboxfolder, files + "inbox"},
        {"LabSilentInbox", s().LabSilentInbox, false},
        {"LabCutOffDays", s().LabCutOffDays, 62},
        {"LabCorridorAllowance", s().LabCorridorAllowance, 300},
        {"LabEDIFileName", s().LabEDIFileName, "{CUST}{ORDNO}{TIME}"},
        {"LabEdiOrderToo", s().LabEdiOrderToo, true},
        {"LabWholesaleEDI", s().LabWholesaleEDI, true},
        {"LabCountryCode", s().LabCountryCode, "GB"},
        {"LabFTPExt", s().LabFTPExt, "*.xml"},
        {"labftprenamemethod", s().labftprenamemethod, true},
        {"labftppassive", s().labftppassive, false},
        {"LabCookiePolicyURL", s().LabCookiePolicyURL, QString(labdefaultcookieurl)},
        {"LabSLO_ID", s().LabSLO_ID, "8005"},
        {"Labwithoutglazing", s().Labwithoutglazing, false},
        {"LabHasUncut", s().LabHasUncut, true},
        {"Labhasremoteedge", s().Labhasremoteedge, true},
        {"Labsupportstraces", s().Labsupportstraces, true},
        {"B2BSoftwareName", s().B2BSoftwareName, "0"},
        {"LabResendDelay", s().LabResendDelay, "1D"},
        {"B2BBinariesAction", s().B2BBinariesAction, 1},
        {"B2BBinaryRestrictions", s().B2BBinaryRestrictions,
         "GDEPTH,GWIDTH,FTYP,ETYP,PINB,FPINB,BEVP,BEVM,BEVC,POLISH"},
        {"LabBevel", s().LabBevel, false},
        {"labstepbeveloptions", *s().labstepbeveloptions,
         QStringList({"Use Lab Default", "0.8mm", "1.2mm", "1.8mm"})},
        {"LabMaxPrism", s().LabMaxPrism, 1000},
        {"defmaxprism", defmaxprism, 10},
        {"LabMinPower", s().LabMinPower, -4000},
        {"LabMaxPower", s().LabMaxPower, 4000},
        {"LabMinSph", s().LabMinSph, -4000},
        {"LabMaxSph", s().LabMaxSph, 4000},
        {"LabMaxCyl", s().LabMaxCyl, 1200},
        {"LabMaxAdd", s().LabMaxAdd, 800},
        {"LabLargesphdiff", s().LabLargesphdiff, 8},
        {"LabMaxOvalDiff", s().LabMaxOvalDiff, 1000},
        {"LabMinOvalDepth", s().LabMinOvalDepth, 5000},
        {"LabMinAboveRim", s().LabMinAboveRim, 700},
        {"axisrounding", axisrounding, 1.0},
        {"LabPrecalPoints", s().LabPrecalPoints, 128},
        {"LabMaxDBL", s().LabMaxDBL, 40},
        {"LabMaxFrameWidth", s().LabMaxFrameWidth, 70},
        {"LabMinFrameWidth", s().LabMinFrameWidth, 30},
        {"LabMaxFrameDepth", s().LabMaxFrameDepth, 70},
        {"LabMinFrameDepth", s().LabMinFrameDepth, 10},
        {"Emailattop", s().Emailattop, true},
        {"LabCSVDelimiter", QString(s().LabCSVDelimiter), ","},
        {"LabDefInset", s().LabDefInset, 200},
        {"LabSafetyAllowance", s().LabSafetyAllowance, 100},
        {"labsafetyallowance", labsafetyallowance, 100},
        {"LabTrackingFormat", s().LabTrackingFormat, 1},
        {"LabTracedAllowance", s().LabTracedAllowance, 50},
        {"LabTrackingDisabled", s().LabTrackingDisabled, false},
        {"LabShortenReference", s().LabShortenReference, true},
        {"LabMaxReferLength", s().LabMaxReferLength, 30},
        {"LabShowStandardEngrave", s().LabShowStandardEngrave, true},
        {"DefPolishSupra", s().DefPolishSupra, true},
        {"LabDefaultFakeTracer", s().LabDefaultFakeTracer, "OMA"},
        {"Rimlessbanstr", s().Rimlessbanstr, "O1555,O1556"},
        {"DataLogSize", s().DataLogSize, 20000},
        {"LabJpegsfolder", s().LabJpegsfolder, ""},
        {"LabLibframetracefolder", s().LabLibframetracefolder, ""},
        {"LabJpegswidth", s().LabJpegswidth, 110},
        {"ATStdedge", s().ATStdedge, 0},
        {"defstdedge", QVariant::fromValue(QList<int>(defstdedge.begin(), defstdedge.end())),
         QVariant::fromValue(QList<int>{80, 80, 180, 220, 220, 80, 180, 180, 250})},
        {"MaxPrismAllowedinMeridian", s().MaxPrismAllowedinMeridian, 10000},
        {"maxsafetypower", maxsafetypower, 3000},
        {"minsafetypower", minsafetypower, -3000},
        {"maxsafetycyl", maxsafetycyl, 1200},
        {"RxStep", s().RxStep, 0.12},
        {"RowsPerPage", s().RowsPerPage, 19},
        {"DraftRowsperpage", s().DraftRowsperpage, 19},
        {"CommentLength", s().CommentLength, 50},
        {"DiscardSpecIns", s().DiscardSpecIns, true},
        {"Materiallbwidth", s().Materiallbwidth, 129},
        {"Manuflbwidth", s().Manuflbwidth, 166},
        {"SecondPairMarker", s().SecondPairMarker, "$"},
        {"LabShortDate", s().LabShortDate, platform::userFormatSettings().shortDateFormat},
        {"AllowLocalLogin", s().AllowLocalLogin, true},
        {"LabSupraLimitMin", s().LabSupraLimitMin, -9999},
        {"LabSupraLimitMax", s().LabSupraLimitMax, 0},
        {"OpsysPLMTEdge", s().OpsysPLMTEdge, 110},
        {"Metslimit", s().Metslimit, 100},
        {"LabCourierFile", s().LabCourierFile, "LabCourierURLS.txt"},
        {"LabThemeSwitch", s().LabThemeSwitch, true},
        {"LabShowNoTreat", s().LabShowNoTreat, true},
        {"OpsysChamferBack", s().OpsysChamferBack, "030"},
        {"AllowPasswordReset", s().AllowPasswordReset, true},
        {"LabEDIFileFormat2", s().LabEDIFileFormat2, 0},
        {"LabDefaultOrderType", s().LabDefaultOrderType, -1},
        {"AllowAddonSV", engine->Labproductsettings.AllowAddonSV, true},
        {"LabThemeExceptlist", s().LabThemeExceptlist, QStringList()},
    });
}

// SetUp creates the folder but no file, so findlabdata finds nothing to read here.
TEST_F(LabConfig, WithoutAFileTheLaboratorySettingsAreReset)
{
    // Each setting is first given the opposite of what is expected after the call, or a text where
    // none should remain. Without this, a reset that did nothing could pass.
    s().Labname = "Old Lab";
    s().Labemail = "old@example.test";
    s().LabDataread = true;
    s().AllowLocalLogin = false;
    s().LabAllowReduceddia = false;
    engine->Unicode = true;
    engine->findlabdata();
    EXPECT_TRUE(engine->QVLLoglist.last().endsWith(" No lab config data"));
    EXPECT_FALSE(s().LabDataread);
    EXPECT_TRUE(s().AllowLocalLogin);
    EXPECT_TRUE(s().LabAllowReduceddia);
    EXPECT_TRUE(s().Labname.isEmpty());
    EXPECT_TRUE(s().Labemail.isEmpty());
    EXPECT_FALSE(engine->Unicode);
    EXPECT_EQ(s().Commonfolder, files + "common_files/"); // derived whether or not the file exists
    // Asking for a single key without a file gives an empty text and no failure.
    EXPECT_EQ(engine->getlabconfigdata("DATA", "NAME"), "");
}

// With a folder named Labfolder in the path, the common folder is placed directly under it and the
// rest of the path, here x, is dropped. The previous test shows the other case, where it goes
// under the files folder itself.
TEST_F(LabConfig, TheCommonFolderFollowsFolderOrFiles)
{
    const QString root = dir.path() + "/Labfolder/x/";
    QDir().mkpath(root);
    // A second engine is needed because the files folder is handed over on construction.
    tQVLDatadefn other(root);
    other.findlabdata();
    EXPECT_EQ(other.Usersessiondata->Commonfolder, dir.path() + "/Labfolder/common_files/");
}

// The same text can mean different things under different keys, so each value is read under all
// three rules at once.
TEST_F(LabConfig, YesNoAndNumberFlagsFollowTheirRules)
{
    struct Case {
        const char *value;
        bool yesno;   // as a yes/no key (PRIVATELAB)
        bool isone;   // as a flag true only at 1 (FTP PASSIVE)
        bool nonzero; // as a flag true when not 0 (WS SEND)
    };
    // A yes/no key is false only for 0 and for the word false in either case, so no, abc and an
    // empty value count as yes. The other two rules convert to a number first, where text that is
    // not a number gives 0. That is why 2 is true for SEND but not for PASSIVE, and why spaces
    // around 1 do no harm.
    const Case cases[] = {
        {"false", false, false, false}, {"FALSE", false, false, false}, {"0", false, false, false},
        {"no", true, false, false},     {"2", true, false, true},       {"", true, false, false},
        {"1", true, true, true},        {"abc", true, false, false},    {" 1 ", true, true, true}};
    for (const Case &c : cases) {
        // A single arg call fills each %1, so the three keys get the same value.
        read(QString("[DATA]\nPRIVATELAB=%1\n[FTP]\nPASSIVE=%1\n[WS]\nSEND=%1\n").arg(c.value));
        EXPECT_EQ(s().PrivateLab, c.yesno) << c.value;
        EXPECT_EQ(s().labftppassive, c.isone) << c.value;
        EXPECT_EQ(s().LabuseWS, c.nonzero) << c.value;
    }
}

// A key that is present but unreadable does not get the default of a missing key. LOGSIZE gives 0
// here and not 20000, and MAXPOWER gives 0 and not 4000.
TEST_F(LabConfig, MalformedNumbersFallBackToZero)
{
    read("[DATA]\nCUTOFFDAYS=abc\nEDIFORMAT=1.5\nLOGSIZE=\nRXSTEP=x\n"
         "[DEFAULT]\nMAXPOWER=lots\nLARGESPHDIFF=?\nAXISROUNDING=\nJPEGSWIDTH=-\n");
    EXPECT_EQ(s().LabCutOffDays, 21); // 0, then held at the lower bound
    // A whole-number key does not accept a fraction, so 1.5 becomes 0. LARGESPHDIFF is different:
    // 6.5 is rounded to 6 in the first test.
    EXPECT_EQ(s().LabEDIFileFormat, 0);
    EXPECT_EQ(s().DataLogSize, 0);
    EXPECT_EQ(s().RxStep, 0.0);
    EXPECT_EQ(s().LabMaxPower, 0);
    EXPECT_EQ(s().LabLargesphdiff, 0);
    EXPECT_EQ(axisrounding, 0.0);
    EXPECT_EQ(s().LabJpegswidth, 0);
}

TEST_F(LabConfig, ClampsAndCorrections)
{
    // Both bounds belong to the range: 21 and 93 stay, 5 is raised to 21 and 200 is lowered to 93.
    const std::pair<const char *, int> cutoff[] = {
        {"5", 21}, {"200", 93}, {"21", 21}, {"93", 93}, {"60", 60}};
    for (const auto &[value, expected] : cutoff) {
        read(QString("[DATA]\nCUTOFFDAYS=%1\n").arg(value));
        EXPECT_EQ(s().LabCutOffDays, expected) << value;
    }
    // Unlike the cut-off days, a value that is too small is not raised to a lower bound: 0 and -4
    // go to 30, just as 45 does.
    const std::pair<const char *, int> reference[] = {
        {"0", 30}, {"45", 30}, {"12", 12}, {"30", 30}, {"-4", 30}};
    for (const auto &[value, expected] : reference) {
        read(QString("[DEFAULT]\nMAX_REFERENCE_LENGTH=%1\n").arg(value));
        EXPECT_EQ(s().LabMaxReferLength, expected) << value;
    }
    struct Supra {
        const char *keys;
        int min, max;
    };
    // Small limits are taken as whole units and multiplied by 100, so 50 becomes 5000 and 4
    // becomes 400, while 150, 20000 and -150 are taken as hundredths already. The fifth case gives
    // 800 and 200, which are then swapped so that the minimum is the lower. With no keys the
    // limits are -9999 and 0.
    const Supra supra[] = {{"SUPRALIMITMAX=20000", -9999, 20000},
                           {"SUPRALIMITMAX=150", -9999, 150},
                           {"SUPRALIMITMAX=50", -9999, 5000},
                           {"SUPRALIMIT=4", -9999, 400}, // the old key is the default of the new one
                           {"SUPRALIMITMIN=8\nSUPRALIMITMAX=2", 200, 800},
                           {"SUPRALIMITMIN=-150", -150, 0}};
    for (const Supra &c : supra) {
        read(QString("[DATA]\n%1\n").arg(c.keys));
        EXPECT_EQ(s().LabSupraLimitMin, c.min) << c.keys;
        EXPECT_EQ(s().LabSupraLimitMax, c.max) << c.keys;
        // The limits are held twice, in the session and as laboratory-wide values, and the two
        // must agree after a read.
        EXPECT_EQ(supralimitmin, c.min) << c.keys;
        EXPECT_EQ(supralimitmax, c.max) << c.keys;
    }
    // Set to 120, which is not the usual 100, to show that -1 keeps the allowance in force and
    // does not bring back a default.
    labsafetyallowance = 120;
    read("[DATA]\nSAFETYALLOWANCE=-1\n");
    EXPECT_EQ(s().LabSafetyAllowance, 120);
    EXPECT_EQ(labsafetyallowance, 120);
    // 6 would be 600 in hundredths and is held at 400.
    read("[DATA]\nSAFETYALLOWANCE=6\n");
    EXPECT_EQ(s().LabSafetyAllowance, 400);
    EXPECT_EQ(labsafetyallowance, 400);
    read("[DEFAULT]\n");
    EXPECT_EQ(s().LabSafetyAllowance, 400); // a missing key keeps the allowance in force

    // Without ATSTD the value is derived from RLSTD: 200 plus 50 gives 250, which also reaches
    // entry 8 of defstdedge. The high edge is not derived and stays 0.
    read("[DEFAULT]\nRLSTD=2\n");
    EXPECT_EQ(s().ATStdedge, 250);
    EXPECT_EQ(s().ATHighEdge, 0);
    EXPECT_EQ(defstdedge[8], 250);
    // A key that is given wins over the derived value, so 2.1 gives 210 and not 250.
    read("[DEFAULT]\nRLSTD=2\nATSTD=2.1\n");
    EXPECT_EQ(s().ATStdedge, 210);

    read("[SPECINS]\nDISCARD=0\n"); // DISCARD only counts when a substance request or thickness is off
    EXPECT_TRUE(s().DiscardSpecIns);
    read("[DEFAULT]\nCARECARDVIAREFERENCE=1\nSTANDARDENGRAVE=0\n"); // not read without CARECARD
    EXPECT_FALSE(s().LabPatientinCustRef);
    EXPECT_TRUE(s().LabShowStandardEngrave);
    // The codes are dropped because EXPRESS is not switched on; the first test has both keys and
    // keeps them.
    read("[DEFAULT]\nEXPRESSCODES=E1\n");
    EXPECT_EQ(s().ExpressDeliveryCodes, "");
    read("[DATA]\nEDIFORMAT2=4\n"); // only with a second supplier
    EXPECT_EQ(s().LabEDIFileFormat2, 0);
}

TEST_F(LabConfig, Folders)
{
    // NO in capitals switches the inbox off, which also sets the silent flag. In small letters, as
    // in the next read, it is an ordinary folder name.
    read("[DATA]\nINBOXFOLDER=NO\n");
    EXPECT_EQ(s().LabInboxfolder, "");
    EXPECT_TRUE(s().LabNoInbox);
    EXPECT_TRUE(s().LabSilentInbox);
    read("[DATA]\nINBOXFOLDER=no\n");
    EXPECT_EQ(s().LabInboxfolder, "no");
    EXPECT_FALSE(s().LabNoInbox);
    EXPECT_FALSE(s().LabSilentInbox);
    // The files folder already ends in a slash, so a separator of either kind after the
    // placeholder must be dropped; all three spellings lead to the same folder.
    for (const char *value : {"{files}\\inbox", "{files}/inbox", "{files}inbox"}) {
        read(QString("[DATA]\nINBOXFOLDER=%1\n").arg(value));
        EXPECT_EQ(s().LabInboxfolder, files + "inbox") << value;
    }
    // A path without the placeholder is kept as written, and no closing slash is added to the
    // inbox.
    read("[DATA]\nINBOXFOLDER=/var/orders/inbox\n");
    EXPECT_EQ(s().LabInboxfolder, "/var/orders/inbox");

    // The bar separates several folders: the first becomes the main one and the others the
    // alternates. The blank entry in the middle is dropped, and each folder gets a closing slash.
    read("[DATA]\nEDIFOLDER={files}edi| |/mnt/second\n");
    EXPECT_EQ(s().LabEDIFolder, files + "edi/");
    EXPECT_EQ(s().LabAltEDIFolders, QStringList{"/mnt/second/"});
    read("[DATA]\nEDIFOLDER=/mnt/only|\n"); // a single folder left: the text stays as read
    EXPECT_EQ(s().LabEDIFolder, "/mnt/only|");
    EXPECT_EQ(s().LabAltEDIFolders, QStringList()); // a reload drops the alternates of the last read
    read("[DATA]\nEDIFOLDER=/mnt/a|/mnt/b\\|/mnt/c\n");
    read("[DATA]\nEDIFOLDER=/mnt/a|/mnt/b\\|/mnt/c\n"); // read twice: each alternate once
    EXPECT_EQ(s().LabEDIFolder, "/mnt/a/");
    // The second folder already ends in a backslash, which counts as a separator, so no slash is
    // added to it.
    EXPECT_EQ(s().LabAltEDIFolders, QStringList({"/mnt/b\\", "/mnt/c/"}));

    // Both folders get a closing slash, with the placeholder or without.
    read("[DEFAULT]\nLIBFRAMETRACEFOLDER={files}lib\nJPEGSFOLDER=/pics\n");
    EXPECT_EQ(s().LabLibframetracefolder, files + "lib/");
    EXPECT_EQ(s().LabJpegsfolder, "/pics/");
}

TEST_F(LabConfig, AReloadMakesAFreshStepBevelListAndNamedLabsSwitchTheirOptions)
{
    // The laboratory's name itself switches options, so renaming a laboratory in its configuration
    // can change how it behaves.
    read("[DATA]\nNAME=Zeiss Lab\nEDIFORMAT=1\n");
    EXPECT_TRUE(s().MakeB2BAlso);
    // The fixed first entry and the three default sizes, since no list is given.
    EXPECT_EQ(s().labstepbeveloptions->size(), 4);
    // The name is in small letters with another word after it and must still be recognised.
    // MakeB2BAlso goes back to false, so a reload does not carry over what the last name switched
    // on.
    read("[DATA]\nNAME=hoya partner\n[DEFAULT]\nLABSTEPBEVLIST=2mm\n");
    EXPECT_FALSE(s().MakeB2BAlso);
    EXPECT_FALSE(s().SpaceasCoating);
    EXPECT_FALSE(s().ETonDiaOrders);
    // Two entries show that the list was built anew; adding to the old one would give more.
    EXPECT_EQ(*s().labstepbeveloptions, QStringList({"Use Lab Default", "2mm"}));
}

// The read passes the connection settings to the module through the global pointer, not through
// the session.
TEST_F(LabConfig, DatabaseKeysGoToTheDataModuleWhenThereIsOne)
{
    TQVLDataModule module;
    TQVLDataModule *const before = QVLDataModule;
    QVLDataModule = &module;
    read("[DATABASE]\nCONNECTION=labdb\nPORT=3307\n");
    // Put back straight after the read, because module is a local object and the global must not
    // point to it once the test ends.
    QVLDataModule = before;
    EXPECT_EQ(module.DatabaseConnection, "labdb");
    // The file names neither a driver nor a library, so these two are defaults; the connection and
    // port come from the keys.
    EXPECT_EQ(module.Drivername, "MYSQL");
    EXPECT_EQ(module.Libraryname, "dbxmys.dll");
    EXPECT_EQ(module.Portnum, 3307);
}

// The file is written but findlabdata is not called, so getlabconfigdata has to fetch the values
// from the file itself. Section and key are found whatever their case.
TEST_F(LabConfig, OneKeyOnDemand)
{
    write("[Users]\nMode=Token\n[DATA]\nNAME=Lab\nEMPTY=\n");
    EXPECT_EQ(engine->getlabconfigdata("users", "MODE"), "Token");
    // An empty key and a missing one both give an empty text, so a caller cannot tell them apart
    // by the result.
    EXPECT_EQ(engine->getlabconfigdata("DATA", "EMPTY"), "");
    EXPECT_EQ(engine->getlabconfigdata("DATA", "MISSING"), "");
}

// Follows the values over two steps: read turns the text into session settings, and
// LoadLabDefaults copies those into the order limits. The conversion to hundredths belongs to the
// first step; MINADD=0.75 arrives in d as 75.
TEST_F(LabConfig, TheOrderLimitsComeFromTheSessionSettings)
{
    read("[DEFAULT]\nMINPOWER=-25\nMAXPOWER=20\nMINSPH=-18\nMAXSPH=16\nMAXCYL=7\nMINADD=0.75\nMAXADD=3.5\n"
         "MINMONOPD=24\nMAXMONOPD=42\nMAXDBL=26\nMAXFRAMEWIDTH=66\nMINFRAMEWIDTH=32\nMINFRAMEDEPTH=14\n"
         "MAXFRAMEDEPTH=58\nPDISMONO=1\nFORCEMONO=1\nMAXPRISM=5\nLARGESPHDIFF=4\nLARGECYLDIFF=3\n"
         "MINABOVERIM=6\n[DATA]\nCORRIDORALLOWANCE=1\nMINEDGE=1\n");
    s().LabMinFullpd = 1; // not the source of the full-PD limits
    // Set directly in the session, as the text above has no key for it.
    s().Strictfamilycheck = true;
    tDefaultsdefn d;
    // The standard settings come first, since loading them later could overwrite the 7 that marks
    // a field the laboratory must not touch.
    d.loadthestandardsettings();
    d.defMaxInset = 7;
    engine->LoadLabDefaults(d);
    EXPECT_EQ(d.defMaxInset, 7); // fields the laboratory does not set are kept
    // The limits for the full distance are twice those for one eye: 2400 gives 4800 and 4200 gives
    // 8400. Frame sizes stay in whole units, so 66 remains 66, while powers and prism are in
    // hundredths.
    checktable({
        {"MinPower", d.MinPower, -2500},
        {"MaxPower", d.MaxPower, 2000},
        {"Minsph", d.Minsph, -1800},
        {"Maxsph", d.Maxsph, 1600},
        {"Maxcyl", d.Maxcyl, 700},
        {"MinAdd", d.MinAdd, 75},
        {"MaxAdd", d.MaxAdd, 350},
        {"MinMonopd", d.MinMonopd, 2400},
        {"MaxMonopd", d.MaxMonopd, 4200},
        {"MinFullPd", d.MinFullPd, 4800},
        {"MaxFullpd", d.MaxFullpd, 8400},
        {"MaxDBl", d.MaxDBl, 26},
        {"MaxFrameWidth", d.MaxFrameWidth, 66},
        {"MinFrameWidth", d.MinFrameWidth, 32},
        {"MinFrameDepth", d.MinFrameDepth, 14},
        {"MaxFrameDepth", d.MaxFrameDepth, 58},
        {"PDismono", d.PDismono, true},
        {"ForceMono", d.ForceMono, true},
        {"MaxPrism", d.MaxPrism, 500},
        {"LabCorridorAllowance", d.LabCorridorAllowance, 100},
        {"LabUsesMinEdge", d.LabUsesMinEdge, true},
        {"LargeSphDiff", d.LargeSphDiff, 4},
        {"LargeCyldiff", d.LargeCyldiff, 3},
        {"MinAboveRim", d.MinAboveRim, 600},
        {"Strictfamilycheck", d.Strictfamilycheck, true},
    });
}

} // namespace
