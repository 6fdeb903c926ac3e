/*
 * Holds one session's settings as plain public fields, from which two const methods and one free
 * function derive values. The methods combine the laboratory's EDI fields with the user's account,
 * name and role to give a folder and a file pattern, while edisessionsettings copies ten fields
 * into a separate structure. The fields have to be filled before any of these is called. Nothing
 * derived is kept, so a changed field shows in the next call but not in a structure copied
 * earlier.
 */
#pragma once
// The settings of one ordering session: the laboratory's configuration as it applies to the logged-in
// user, and that user's account, permissions and preferences. The order engine makes one and fills it
// from the laboratory's settings and the user's account; nothing here reads or writes files.
//
// Every field starts as false, 0, empty text or an empty list, except the few given below. The
// password fields hold what the order engine gives them; they are neither stored nor checked here.

#include "labdata/catalogue/ediadjust.h"
#include "platform/formatsettings.h"

#include <QChar>
#include <QString>
#include <QStringList>

// There is no constructor or setter, so no field is checked against another, and any rule between
// fields has to be kept by the code that fills them. Copying a session gives the copy its own
// texts and lists, except for UserParams and labstepbeveloptions: those are bare pointers, so both
// copies then refer to the same list. The class does not delete either list.
class usersessiondefn
{
public:
    // The folder for this user's EDI files: with EDI format 5 each account has its own sub-folder.
    QString findlabedifolder() const;
    // The file pattern of this user's uploaded order files ("A123*.xfr", "*.xfr", "*.T12").
    QString FindLabEdiFtpExt(const QString &aUser) const;

    // User roles
    bool LabDataread = false;
    // The roles are separate flags, so several can be true at once. Guests and view users get the
    // same file pattern as ordinary accounts; only Adminuser and MaintenanceUser change it.
    bool GuestUser = false;
    // Makes FindLabEdiFtpExt leave out the account, so the pattern matches the files of every
    // account: *.xfr instead of A123*.xfr. An account passed as aUser is then ignored.
    bool Adminuser = false;
    bool ViewUser = false;
    // Has the same effect on the file pattern as Adminuser; either one is enough.
    bool MaintenanceUser = false;

    // Laboratory identity, mail, folders, FTP and web links
    QString Labname;
    QString Labtele;
    QString Labsmtp;
    QString Labemail;
    QString LabCCEmail;
    QString LabFromMail;
    QString Labregmessage;
    // Returned unchanged by findlabedifolder unless the EDI format is 5. Then a backslash is used
    // as the delimiter and the account follows as a sub-folder name, with slashes and backslashes
    // in it turned into underscores.
    QString LabEDIFolder; // where EDI order files go
    QString LabLocalEdiFolder;
    QString Labtracefolder;
    QString LabInboxfolder;
    QString LabInboxCSVCConfig;
    QString Labordersemail;
    QString LabDisplayEmail;
    QString LabLanguage;
    QString LabNotregisteredlnk;
    // This depth is a text, unlike the integer frame and oval depth limits further down, so it has
    // to be converted before it is compared with a number.
    QString LabREMinDepth;
    QString Labhomepage;
    QString LabCountryCode;
    QString LabFTPsite;
    QString Labftpuser;
    QString Labftppassword;
    QString Labftpfolder;
    QString LabWebservice;
    QString LabWebserviceTest;
    QString Labftptestfolder;
    // May be stored with or without the star: .xfr becomes *.xfr, while *.xfr stays as it is. A
    // value of two characters such as .x gets no star, so account A123 would give A123.x, which
    // names one file instead of a group. When this is empty the pattern of an ordinary user is the
    // account alone.
    QString LabFTPExt; // extension of uploaded order files
    // Being a text it keeps leading zeros, so 007 and 7 are different values.
    QString Labnum;
    QString LabLensRoute;
    QString Labftptrackfolder;
    QString Labftptrackext;
    QString LabCourierFile;
    QString LabTandCURL;
    QString LabTandCText;
    QString LabCopyrighttext;
    QString LabFAQURL;
    QString LabPrivacyURL;
    QString LabHowToURL;
    QString LabDispensingURL;
    QString LabDispensingText;
    QString LabDelayText;
    QString LabCookiePolicyURL;
    QString LabBrochuresURL;
    QString LabXtrklnk;
    QString LabXtrktext;
    QString LabSLO_ID;
    QString LabExtUser;
    QString LabExtSite;
    QString LabExtReturn;
    QString LabExtBreakout;
    QString LabExtBaseFolder;
    QString LabExtSharedFolder;
    QString Commonfolder;
    QString UniqueWorkfileid;

    // User account
    QString UserAccount;
    QString UserLabreference;
    QString UserPassword;
    // Also steers the file pattern: with EDI format 2 or 5, a name containing T12 in any letter
    // case gives *.T12, whatever LabFTPExt holds. Renaming a user can therefore change which files
    // are matched.
    QString UserName;
    QString UserAddress1;
    QString UserAddress2;
    QString UserAddress3;
    QString UserAddress4;
    QString UserCountrycode;
    QString UserTelephone;
    QString UserEmail;
    QString UserTandCAccepted;
    QString UserSecondSupplierAccount;
    QString UserPMSId;

    // User permissions
    bool UserAllowUploadFromInbox = false;
    bool AllowZeroDiaonSendinframe = false;
    bool AllowAutomaticOrdering = false;
    bool Framecodematching = false;
    bool DirectShip = false;
    bool Activeuser = false;
    bool WarnifUncut = false;
    bool AllowAnyDiaonStk = false;
    bool MemOnly = false;
    bool ShowStats = false;
    bool AllowUrgent = false;
    bool AllowOutside = false;
    bool AllowNoTreatment = false;
    bool AllowAccountUpdate = false;
    bool AutoAccount = false;
    bool LiveUser = false;

    // Order defaults, EDI and ordering switches
    int LabDefaultOrderType = 0;
    // Independent of LabDefaultOrderType: setting one does not change the other.
    int DefaultOrdertype = 0;
    // Starts at 62, so zero does not mean unset here. Code that fills the session should leave the
    // field alone when there is no setting, since writing 0 would replace the default.
    int LabCutOffDays = 62;
    // Starts at 5; as with the cut-off days, a missing setting copied as 0 would lose this
    // default.
    int LabMaxOverDiaLimit = 5;
    // Decides both the folder and the file pattern. Format 5 gives each account a sub-folder and a
    // pattern without the account; format 2 gives the common folder and the same kind of pattern.
    // With other values, including the initial 0, the folder is common and the account goes into
    // the pattern, except for administrators and maintenance users.
    int LabEDIFileFormat = 0; // EDI file format by number
    // Does not affect the folder or the file pattern, which go by LabEDIFileFormat.
    int LabEDIFileFormat2 = 0;
    int LabGlazingFile = 0;
    bool LabEDIholdorders = false;
    bool LabShowConflictingSpecIns = false;
    bool LabEDIUseUTF8 = false;
    bool LabEDIUseRefAsOrdNo = false;
    QString LabEDIFileName;
    QString LabShortDate;
    QString LabVendorID;
    bool LabEdiOrderToo = false;
    bool LabWholesaleEDI = false;
    bool LabIntegratedcoating = false;
    bool LabTrackingDisabled = false;
    bool LabReferenceUppercase = false;
    bool LabShowSoldEnteredby = false;
    bool LabMakeFakeTrace = false;
    bool LabTracerCorr = false;
    bool ShowExternalTracelib = false;
    bool RemoveNearPD = false;
    bool SinglePrismEntry = false;
    bool ExpressDeliveryConfigured = false;
    bool ExtendedWarrantyConfigured = false;
    bool ReformatRxconfigured = false;
    bool SecondPairconfigured = false;
    bool LabSimplePrices = false;
    bool LabBevel = false;
    bool LabFramePrePopulate = false;
    bool LabDisableOrdering = false;
    bool LabLibraryFrameOnly = false;
    bool LabWontAcceptFullPD = false;
    // Prefixes vary in letter case (LAB here, Lab and lab elsewhere), and C++ treats each spelling
    // as a different name, so copy names exactly.
    bool LABUseFTP = false;
    bool LabuseWS = false;

    // Web-service user and locale
    QString UserSupplierPrefix;
    QString UserWSUsername;
    QString UserWSPass;
    // Null until it is filled, so test it before use. The list must live as long as this session
    // and its copies, because they hold only its address.
    QStringList *UserParams = nullptr;            // supplied by whoever fills it; not owned
    // Held by value, so changing the formats in one session leaves a copied session as it was. Its
    // starting values are those of platform::FormatSettings itself.
    platform::FormatSettings Localformatsettings; // the user's number and date formats

    // Laboratory ordering rules and trace support
    bool Edgedmusthaveashape = false;
    bool LabSendSummaryMessage = false;
    bool LabUpdateTrackinginViewOrders = false;
    bool LabErrorOnReferenceLength = false;
    bool LabShortenReference = false;
    bool LabAllowanycharinreference = false;
    int LabCorridorAllowance = 0;
    int LabLowZCount = 0;
    int LabTrackingFormat = 0;
    int LabPOFormat = 0;
    int LabMaxReferLength = 0;
    bool LabHasConfirmation = false;
    bool LabCareCard = false;
    bool LabPatientinCustRef = false;
    bool LabShowStandardEngrave = false;
    bool LabRotatesSeg = false;
    bool Labhasremoteedge = false;
    bool Labsupportstraces = false;
    bool LabAsciitracesonly = false;
    // Separate from LabAsciitracesonly: both can be true, and edisessionsettings passes both on as
    // they are.
    bool LabEvenTracesonly = false;
    bool LabABEDOption = false;
    bool LabLockMemory = false;
    bool LabhasCEF = false;
    bool LabusesMinEdge = false;
    bool LabHasUncut = false;
    bool LabHasSendIn = false;
    bool Labwithoutglazing = false;
    bool Labcalcdia = false;
    bool CheckRangeAvailability = false;
    bool LabSafetySite = false;

    // User preferences
    QString Userlangcode;
    QString UserOrderFolder;
    QString Usergroup;
    QString UserFrameGroup;
    QString UserSalesman;
    QString UserShapePage;
    QString UserShipto;
    QString UserInvoiceto;
    QString UserSendAs;
    QString UserCourier;
    bool ConfirmOrQuote = false;
    bool ViewAllDraftsUser = false;
    bool UserPDhtmethod = false;
    bool BottomRimOnly = false;
    bool ControlAccount = false;
    bool UserByUserTandC = false;
    QString ExtendedWarrantyCodes;
    QString ExpressDeliveryCodes;
    QString UserAcceptedTandCrecord;
    bool Userhidetracereference = false;
    // Nothing here stops this and Userhidetracereference from both being true; code that reads
    // them has to decide which one wins.
    bool UserFullTraceReference = false;

    // Laboratory defaults and permitted options
    QString LabDefaultFakeTracer;
    QString LabDefaultFakeVen;
    QString LoginTrackingFile;
    QString LabCalcWebService;
    QString LabCopyEmail;
    bool UncutAllowed = false;
    bool SupplyGlazedAllowed = false;
    bool SendinGlazedAllowed = false;
    bool RemoteEdgeAllowed = false;
    bool RimlessRemoteAllowed = false;
    bool RequireOPCForWHorder = false;
    bool HoldWholesaleconfigured = false;
    bool WholesaleinRx = false;
    bool WholeSaleAnyDia = false;
    bool WholesaleTreeView = false;
    bool WholesaleGridDefault = false;
    bool WholesaleMinusDefault = false;
    bool WholeSaleHideGrid = false;
    bool UsesPackages = false;
    bool PatientRefRequired = false;
    bool CleanPatientRef = false;
    bool AllowLocalLogin = false;
    bool LabMake2Orderswheredifferent = false;
    bool LabHidePassword = false;
    bool LabNoInbox = false;
    bool LabSilentInbox = false;
    bool LabAllow0Axis = false;
    bool LabAllowprinting = false;
    bool LabAllowReduceddia = false;
    bool LabShowPackageChk = false;
    bool LabAllowConsiderRx = false;
    bool LabRx2decpts = false;
    bool Labentersign = false;
    bool LabMinuscyl = false;
    bool LabIsUsingOPCAsCodes = false;
    bool LabTreatREAsSendIn = false;
    bool LabAllowframeswithoutshape = false;
    bool LabTintinXFRExtra2 = false;
    bool LabAllowSendinFrameWithDia = false;
    bool LabAllowSupplyFrameWithDia = false;
    bool LabAllowSupplyFrameWithStandard = false;
    bool LabMainformframesel = false;
    bool LabStandardShape = false;
    bool LabDiameter = false;
    bool LabAllowFrameBrands = false;
    bool labmakevirtualshape = false;
    bool LabAdditionalFrametypes = false;
    bool LabShowNoTreat = false;
    bool LabShowDownloadDesc = false;
    bool LabOfferUV = false;
    bool LabUsesCustAccount = false;
    bool LabPMSIdRequired = false;
    bool LabHideThicknessCalcs = false;
    bool labftppassive = false;
    bool labftprenamemethod = false;
    bool labftprenameviasub = false;
    bool LabFTPForceBinary = false;
    bool Emailattop = false;
    bool ExeconRemote = false;

    // Lens choice rules
    int LabDefInset = 0;
    bool LabPDintenths = false;
    bool Lensdescripsort = false;
    bool FixedInsetonBifos = false;
    bool SendNearonBifos = false;
    bool SurfBoth = false;
    bool Allowdifferentmaterialcoat = false;
    bool AllowTintOverwrite = false;
    bool AllowDifferentlenses = false;
    bool AllowDifferentTints = false;
    bool AllowDifferentDesigns = false;
    bool AllowOutsiderange = false;
    bool SubmitOutsideRange = false;

    // Prism, supra limits and standard edge thicknesses
    int MaxPrismAllowedinMeridian = 0;
    int LabSupraLimitMin = 0;
    // The supra minimum and maximum both start at 0. Until they are filled, a test against the
    // pair would let only 0 through.
    int LabSupraLimitMax = 0;
    int MSStdEdge = 0;
    // MSStdEdge and PSStdEdge have no high-edge partner, unlike the MT, PL, NS, RL, AT and ND
    // values, so code that handles standard and high edges in pairs must treat these two apart.
    int PSStdEdge = 0;
    int MTStdEdge = 0;
    int MTHighEdge = 0;
    int PLStdEdge = 0;
    int PLHighEdge = 0;
    int NSStdEdge = 0;
    int NSHighEdge = 0;
    int RLStdEdge = 0;
    int RLHighEdge = 0;
    int ATStdedge = 0;
    int ATHighEdge = 0;
    int NDStdEdge = 0;
    int NDHighEdge = 0;
    int OpsysPLMTEdge = 0;

    // Display and calculation options
    bool ShowPrismfordec = false;
    bool ShowSuggestion = false;
    bool ShowComments = false;
    bool ShowBase = false;
    bool ShowKnife = false;
    bool ShowPrismThin = false;
    bool Showlabform = false;
    bool ShowVoucher = false;
    bool DiscardSpecIns = false;
    bool ShowThickness = false;
    bool AutoCalcCentSubs = false;
    bool AllowCentreSubstanceRequest = false;
    bool AllowEdgeSubstanceRequest = false;

    // Comments, list layout, allowances and paging
    int CommentLength = 0;
    QString FixedComment;
    QString LensSelectLayout;
    int Fullrimallowance = 0;
    int LabSafetyAllowance = 0;
    int LabTracedAllowance = 0;
    int PlusLabSafetyAllowance = 0;
    int MinusLabSafetyAllowance = 0;
    int Materiallbwidth = 0;
    int Colourlbwidth = 0;
    int Stylelbwidth = 0;
    int Designlbwidth = 0;
    int Manuflbwidth = 0;
    // The only floating-point setting in the class. It starts at 0, so a loop that advances by it
    // before it is filled would never end.
    double RxStep = 0;
    int DraftRowsperpage = 0;
    // This and DraftRowsperpage start at 0. Check for that before working out a number of pages,
    // since integer division by zero is undefined in C++.
    int RowsPerPage = 0;

    // Software links and codes
    QString softwarehomepage; // the software maker's web address
    bool LabCloseFromInbox = false;
    bool Closerequested = false;
    int MinCodeLength = 0;
    QString Labcode;
    QString Bramwynname;

    // User glazing corrections and options
    int UserKbdWanted = 0;
    int UserKbdcylform = 0;
    int UserGlazeAllow = 0;
    // The plastic, metal, supra and rimless corrections are four independent integers, which
    // edisessionsettings copies without scaling or range checks.
    int UserPlasticCorr = 0;
    int UserMetalCorr = 0;
    int UserSupraCorr = 0;
    int UserRimlessCorr = 0;
    bool UserMappedTints = false;
    bool BudgetUser = false;
    bool UserCoatIncludedinLens = false;
    bool UserBevel = false;
    // The user's own switch, apart from LabAllowMultipleSessions; a change to one does not reach
    // the other, so code that needs both must test both.
    bool UserAllowMultipleSessions = false;
    bool UserCheckOpticalDia = false;
    bool UserShowPandA = false;
    bool UserManualOnly = false;
    bool LabOneSourceBtn = false;
    bool UserLockMemory = false;
    QString UserShapeSources;
    QString UserHasHistory;

    // Polishing and vouchers
    bool UserRemoveDuplicates = false;
    bool LabPDHtmethod = false;
    bool LabPolishonAll = false;
    // A different field from LabPolishonAll, and neither follows the other.
    bool PolishonAll = false;
    bool DefPolishMetal = false;
    bool DefPolishPlastic = false;
    bool DefPolishRimless = false;
    bool DefPolishSupra = false;
    // The only polishing switch that edisessionsettings hands over; the others in this group do
    // not travel with it.
    bool ForcePolishOnPoly = false;
    bool CheckVoucher = false;
    // A flag, although its name reads like a text.
    bool Vouchername = false;

    // Laboratory address
    QString LabAddress1;
    QString LabAddress2;
    QString LabAddress3;
    QString LabAddress4;

    // Bevel options
    QStringList *labstepbeveloptions = nullptr; // supplied by whoever fills it; not owned
    bool Labbevelfrontmm = false;
    bool Labbevelfrontpc = false;
    bool Labbevelcurve = false;
    bool Labbevel5050 = false;
    bool Labbevelbackmm = false;
    bool LabbevelInclined = false;
    // True does not mean that labstepbeveloptions is set: the pointer may still be null and needs
    // its own test.
    bool LabBevelStep = false;
    bool LabBevelT = false;
    bool LabBevelAuto = false;

    // Supply and prescription rules
    bool LabSupplyGlazedOnly = false;
    bool LabGlazedSendInOnly = false;
    bool LabSupplyAnyframe = false;
    bool Labsingleadd = false;
    bool Recordentered = false;
    bool Consultmode = false;
    bool Laballowsprism = false;
    bool Laballowsheight = false;
    bool Labmusthaveadd = false;
    bool Labconfirmaccept = false;
    bool Autosplitpd = false;

    // Prescription and frame limits
    int LabLargesphdiff = 0;
    int LabLargeCyldiff = 0;
    int LabMinAboveRim = 0;
    int LabMinPower = 0;
    int LabMaxPower = 0;
    int LabMaxPrism = 0;
    // The limits are whole numbers, so a quantity with decimals has to be scaled the same way on
    // both sides of a comparison. Minimum and maximum both start at 0, and nothing checks that the
    // minimum is the lower one; a value of 150 tested against an unfilled pair would fall outside
    // 0 to 0.
    int LabMinSph = 0;
    int LabMaxSph = 0;
    int LabMaxCyl = 0;
    int LabMinAdd = 0;
    int LabMaxAdd = 0;
    int LabMinFrameWidth = 0;
    int LabMaxFrameWidth = 0;
    // Has no matching minimum, so there is no pair to test as with the frame widths and depths.
    int LabMaxDBL = 0;
    int LabMinFrameDepth = 0;
    int LabMaxFrameDepth = 0;
    int LabMinMonoPd = 0;
    int LabMaxMonopd = 0;
    int LabMinFullpd = 0;
    int LabMaxFullpd = 0;
    int LabMinOvalDiff = 0;
    int LabMaxOvalDiff = 0;
    int LabMinOvalDepth = 0;
    int LabPrecalPoints = 0;

    // Laboratory checks, themes and sub-users
    bool LabRespectMaxCyl = false;
    bool LabForceMono = false;
    bool LabPDisMono = false;
    bool Labcheckreqcatdia = false;
    bool LabCheckInternalAccount = false;
    bool LabPrivateShapesOnly = false;
    bool LabSendPandANotification = false;
    bool LabAdminAccountLookup = false;
    bool LabThemeSwitch = false;
    QString LabTheme;
    // These folders are not consulted by findlabedifolder, which builds its result from
    // LabEDIFolder alone.
    QStringList LabAltEDIFolders;
    QStringList LabThemeExceptlist;
    bool LabOrbilexviaWeb = false;
    bool LabAllowUploadFromInbox = false;
    bool LabAllowMultipleSessions = false;
    QString LabHashHistorySite;
    QString OrderEmailformatstr;
    QStringList SubUserlist;
    // Nothing keeps this list the same length as SubUserlist. Code that reads both by one index
    // must check it against both sizes.
    QStringList SubUsernamelist;

    // Rimless and supra rules
    bool LabusesSamecodeforFinandRx = false;
    bool LabTraceBothFullRim = false;
    bool LabRimlessHolesRequired = false;
    QString LabRemoteRimlessstr;
    QString Rimlessbanstr;
    QString Suprabanstr;

    // Office, pictures, messages and links
    bool LabOfficeShift = false;
    bool LabWholesaleBrowse = false;
    bool Labhasdatabase = false;
    QString LabLibframetracefolder;
    QString LabResendDelay;
    QString LabJpegsfolder;
    int LabJpegsheight = 0;
    int LabJpegswidth = 0;
    bool LabJpegsHaveBorders = false;
    bool LabJpegsShowEdges = false;
    QString B2BSoftwareName;
    QString LabEndOrderMess;
    QString LabEndOrderLink;
    QString AltMessagefile;
    int B2BBinariesAction = 0;
    QString B2BBinaryRestrictions;
    bool LabForgotPass = false;
    bool PrivateLab = false;
    bool LocalEDIfile = false;
    QString LabOwnURL;
    QString LabNewsURL;
    QString LabSecondSupplier;
    QString SessionID;

    // Web-service and order switches
    bool WSSetEdges = false;
    bool WSCheckDia = false;
    bool SuppressErrorTag = false;
    bool LabpicksSmallestdia = false;
    int DataLogSize = 0;
    bool PassDBP = false;
    bool keep8888 = false;
    bool Privatecodes = false;
    int FinishedWigglelimit = 0;
    QString OpsysChamferBack;
    QString OpsysChamferFront;
    QString OpsysGrooveWidth;
    QString OpsysGrooveDepth;
    bool ETonDiaOrders = false;
    bool SpaceasCoating = false;
    // Starts at 80, so a session that is not filled already has a limit.
    int Metslimit = 80;
    // The only flag that starts as true; a session that should not have it must set it to false
    // explicitly.
    bool Sphmeanslens = true;
    bool OrderinMinuscyl = false;
    bool LabAcceptsDecbyPrism = false;
    QString FormMessage;
    bool LabRequiresExtended = false;
    bool ConfirmDefaults = false;
    bool MakeB2BAlso = false;
    bool RemoteEdgedefaultstotrace = false;
    bool HideStandardShapes = false;
    bool AllowPasswordReset = false;
    QString DataLoadedUser;
    QString LoginUser;
    bool Strictfamilycheck = false;
    QString BrandName;
    // Starts as the null character, not as a comma, so test isNull before writing or splitting
    // with it.
    QChar LabCSVDelimiter; // one character
    // Signed, so an offset can go either way; 0 means no shift.
    int LabHoursOffset = 0;
    QString SecondPairMarker;
    int SecondPairDays = 0;
};

// The session switches that the order adjustment before an EDI file reads.
tedisessionsettings edisessionsettings(const usersessiondefn &session);
