#pragma once
// The laboratory's common configuration: one program-wide record, commondata, with the laboratory's
// switches, limits, folders and code lists, the objects several order operations share (mail sender,
// companion launcher, tracking messenger, common tokens) and the look-up lists its operations fill on
// first use. The order engine sets the fields from the laboratory's settings.
//
// zycommonstartup() initialises the record and opens the local settings file; zycommonshutdown()
// tears both down and writes the common tokens back. Nothing else here runs at start-up.

#include "labdata/config/commontokens.h"
#include "labdata/config/zylocalconfig.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QVLEmaildatadefn;
class tChaseObj;
class texternalmessobj;
class tnamevaluelist;
class tstringlist;
struct tsourceruleorder;
namespace platform
{
class Process;
}

// Objects whose classes belong to other parts of the library. They are held through shared_ptr so
// that the record can free them without knowing their classes; whoever makes one hands it over.
class tzyEmailData;          // the HTML mail composer (labdata/config/zyemaildata.h)
class tHBTimerObj;           // the close-down timer (labdata/config/hbtimer.h)
class HeldQueueobj;          // the held queue of completed jobs
class tzyAltlensobj;         // alternative lens choice
class tzykittingobj;         // kitting rules
class glazingcellarray;      // glazing cells
class zyfeaturediscobj;      // feature discounts
class zyengraveobj;          // engraving codes
class TEoriobj;              // customs commodity lines
class tQVLDVIObj;            // an order-file exporter
class trealtimecustomerlink; // the real-time customer link

// The order engine's side of the customs lines and its additional glazing frame types.
class teoriorderdata;
struct tadditionalglazingdata;

// How a started program was started: what a later restart or a check needs.
struct tstartupinfo {
    QString program;
    QStringList arguments;
    QString workingfolder;
};

struct zyinventorydefn {
    bool cyclecountconfigured = false;
    int cyclecountitems = 0;
    QString cyclecountlocation;
    bool consignmentconfigured = false;
};

struct Onbehalfofaddress {
    QString Name;
    QString Address1;
    QString Address2;
    QString Address3;
    QString Postcode;
    // Empties the name only; the address lines and postcode keep their values.
    void clear() { Name.clear(); }
};

// Switches for particular trading partners.
struct specificsdefn {
    bool TaskMaster = false;
    bool Horizon = false;
    bool Instru = false;
    Onbehalfofaddress SightcareAddress;
    bool Acuitas = false;
    bool WLC = false;
    bool Lenstec = false;
    bool Mersona = false;
    bool Signet = false;
    bool JaiKudo = false;
};

struct emailsettingsdefn {
    QString smtpserver;
    QString smtpport;
    QString smtpuser;
    QString smtppassword; // deciphered; never logged
    int tlscode = 0;
    int tlsversion = 0;
    bool emailviaws = false;
    bool emailviamapi = false;
    QString labccemail;
    QString senderemail;
    // Empties the SMTP texts and numbers and both routes; the two addresses keep their values.
    void clear();
};

// "Not read from the settings yet": each folder is read on first use.
inline const QString previoustrayunread = QStringLiteral("!*&");

struct previoustraydefn {
    QString hotelvcafolder;
    QString externalvcafolder;
    QString surfacefolder;
    QString vcafolder;
    QString fileext;
    void clear();
    // Deletes the job files a tray left in the laboratory's trace folders, reading each folder's
    // setting on first use.
    void removeprevioustrayfiles(const QString &atray);
};

struct financelinkdefn {
    bool calidore = false;
    bool quickbooks = false;
    bool xero = false;
    bool visma = false;
    bool FinancePO = false;
    void clear() { *this = financelinkdefn(); }
    // A finance package the orders are passed to (visma does not count).
    bool active() const { return calidore || quickbooks || xero; }
    bool poactive() const { return FinancePO; }
};

using tlistptr = std::unique_ptr<QStringList>;

struct zycommondatadefn {
    zycommondatadefn();
    ~zycommondatadefn();
    zycommondatadefn(zycommondatadefn &&) noexcept;
    zycommondatadefn &operator=(zycommondatadefn &&) noexcept;

    // Start-up values and the owned objects.
    void init();
    // Closes the real-time link when wanted and frees everything the record owns; the common
    // tokens are written back on the way.
    void done();

    // Moving one file to or from the web service's file store through the account of EmailData.
    // The answer is empty on success, else the error lines (each ended by CR LF).
    QString Downloadfileviawebservice(const QString &Sourcefile, const QString &Targetfile);
    QString Uploadfileviawebservice(const QString &Sourcefile, const QString &Targetfile);

    // Supplier source rules: loaded and indexed once by loadsourcerules; the queries answer empty until
    // then. pRxorFin receives the chosen rule's prescription-or-finished value.
    void loadsourcerules(const QString &csvname);
    QString getsourcefromrules(const QString &acode) const;
    QString getsupplierfromsourcerules(const QString &acode, int adia, int adays, QString &pRxorFin,
                                       bool tintedorder, bool repossible, const QString &features,
                                       const tsourceruleorder &qvldata, int eyecode) const;
    QString supplierbyaccount(const QString &cusno, const QString &tray, QString &exclusions) const;
    // Manufacturers whose lenses are made outside, from the laboratory settings "Outsource...".
    void loadoutsourcelist();
    bool outsourced(const QString &amanuf);

    // Lists and small rules the order engine asks for while it enters, prices and despatches orders.
    // Each list is read once, on first use (zycommonlists.cpp).
    void loadcustomersettings();
    static QString findcustomersetting(const QString &avalue, const QStringList *acodelist);
    void LoadReasons();
    void LoadManualGlazing();
    void LoadFrameCompletePrices();
    void SaveFrameCompletePrices();
    void LoadFrameProdMess() {}
    void LoadLensProdMess() {}
    void LoadLensOEMess() {}
    bool SaveFrameProdMess();
    bool SaveLensProdMess();
    bool SaveLensOEMess();
    QString readframeprodmess(const QString &acode) const;
    QString readlensprodmess(const QString &acode) const;
    QString readlensOEmess(const QString &acode) const;
    QString readframeprodcode(const QString &amess) const;
    QString readlensprodcode(const QString &amess) const;
    QString readlensOEcode(const QString &amess) const;
    void loadtestcustomers();
    bool testcustomer(const QString &account) const;
    void LoadPostbyValue();
    QString checkcourierCutOff(const QString &IndespDate, const QString &CourierCode);
    bool goodtraynumber(const QString &atray) const;
    void saveroute(const QString &proutename, const QString &pbuttonname);
    void LoadAdditionalGlazing(tadditionalglazingdata &qvl);
    void CheckEORIOpen(teoriorderdata &qvl);
    QString getEoriCommodity(teoriorderdata &qvl, const QString &areacode);
    bool ApplyExternalMessage(int pExternalMessagecode, qint64 pJobnum, const QString &pmessagestr,
                              const QString &puserid);
    void MakeTestWorkfolder();
    QString GetTestWorkfolder();
    bool Loggedintoday() const;
    bool emailconfigured();
    QString thisprocess();

    bool Pricescsvmode = false;
    QString PricesCSVfolder;
    bool newdatadeployed = false, DownloadAppstarted = false;
    std::unique_ptr<platform::Process> DownloadProc_info; // the started download program
    tstartupinfo DownloadStartupinfo;
    QString Optionsstr;
    bool Additionalframetypes = false, NewVersiontobeInstalled = false, PHPDisabled = false,
         zyMultipleusers = false;
    QString CEFExtraPrefix, CEFPricelistcode, CostPricelistcode;
    bool CEFChargedviaPrefix = false, Rejectconfigured = false, FullReturnScreen = false,
         RecordReturnoncredit = false, Contactlensconfigured = false, IgnoreInventoryonCredits = false,
         RefreshInvHeaderatUpdate = false, Confirmreturnintostock = false, ShippingConfigured = false,
         InventoryCage = false, InventoryAllocation = false, inventoryconfigured = false,
         HoldOutofstockfinished = false, AddOutofstockfinishedtoPO = false, UseBackOrderTable = false,
         BackOrderAllowed = false, BackOrdersinDrafts = false, inventorylocationset = false;
    zyinventorydefn inventorydata;
    QString OutofStockfinishedSupplier, POCSEFolder, Tracefolder, Tracefileext, VCATrackfolder,
        VCAGlazefolder;
    bool VessanorTrayAllocation = false, Vessanoropened = false, PreventPriceEdit = false,
         AllowDiscountEntry = false, DiscountbyOrdertype = false, UseFeatureDiscounts = false,
         labdoestinting = false, TrackingInstalled = false, BriotJTSConfigured = false;
    QString BriotJTSFolder, RXServerFolder;
    bool RxServerconfigured = false;
    QString RXServerfileextn, RXServerFilePrefix;
    tlistptr DiscountGroups;
    bool DiscountGroupsloaded = false, SourcerulesSplitbyOT = false, Sourcerulesloaded = false,
         Sourcerulesbytray = false, Sourcerulesbyaccount = false;
    tlistptr SourceNoTintlist, Sourceruleslist;
    std::unique_ptr<tstringlist> Sourceruleshashlist; // index of Sourceruleslist
    bool SourceCheckFrameFamily = false, SourceCheckFrameSupplier = false, SourceCheckGlazing = false,
         SourceSupplyLocally = false;
    QString SourceRejectSupplier, SourceUncutSupplier, SourceGlazedSupplier;
    bool PricingDisabled = false, ChargeFrameCase = false;
    QString LabmanDiscountType;
    bool ReassignTray = false, CalculationOnly = false;
    int Minradiiintrace = 0, OldTraceWarningDays = 0;
    bool PreventDespatchifnotpicked = false, AdviseOnPrismforDecentration = false;
    QString BramwynBasefolder, CommonCommunityFolder;
    bool Bramwynlaunched = false;
    std::unique_ptr<platform::Process> Bramwyn_proc_info;
    tstartupinfo Bramwyn_start_info;
    bool IgnorePDsinTracedata = false, DespatchCredits = false, DespatchBulklens = false,
         InventoryPicker = false, FinishedInventoryheld = false, updateFinRxInvAtEntry = false,
         CanSurface = false, Assume_Surface = false, AutoCalcDia = false, VessanorConnected = false,
         VessanorQuietmode = false, CalcOnAmendOrder = false, VessanorAutoCalcMode = false;
    QString VessanorAutoMinPower, VessanorAutoMaxPower, VessanorAutoMaxCyl, VessanorAutoMaxPrism;
    bool AllowInsetforNearpd = false, AutoShapeSourceProcess = false, ShapeSourceDiameter = false,
         UseCustomerPickform = false, Surfaceboth = false, SurfacePlusPowerswithFaxshape = false,
         CheckFinishedSubs = false;
    int Subssaving = 0;
    bool Pref70 = false, AddEDIJobNoToRefer = false, KeepEDIDiameter = false, Outsourcelistloaded = false;
    tlistptr Outsourcelist;
    bool PrefPriceas65 = false, FinishedAllowMinusLevel = false, FrameAllowMinusLevel = false,
         WH_Pluscyl = false, WH_Minuscyl = false, WH_Lenses = false, WH_Treat = false, WH_Extra = false,
         WH_Frame = false, WH_Other = false, WH_ContactLens = false, WH_Consumable = false;
    QString WH_Manuffilter;
    bool ShipbyEnteredAccount = false, Realtimecustomerwanted = false, UsePA = false, TrayAllocation = false,
         AlwaysSelectSupplieratentry = false;
    QString Traylesscopies;
    std::unique_ptr<QVLEmaildatadefn> EmailData; // mail through the laboratory web service
    QString CreditControlemail, CustServEmail;
    int OnStopActioncode = 0, RxLinesperpage = 0, Wholesalelinesperpage = 0;
    bool FramesOnApproval = false, PreferTrays = false, RemoteEdgeWithouttrayAllowed = false,
         AddOrderPrintWanted = false, AddRXOrderPrintwanted = false, AddWholesalePrintWanted = false,
         PrintManualNew = false, PrintCredits = false, PrintEDIAll = false, PrintEDIGlazed = false,
         PrintEDIstock = false, PrintEDIWholesale = false, PrintRemoteEdged = false, PrintAllGlazed = false,
         Skipprintoncalculation = false, PrintGlazedManual = false, PrintfromSupplyGlazed = false,
         PrintfromSupplyform = false, PrintCalculationdata = false;
    int EDISpecInsAction = 0, Mintraylength = 0, Maxtraylength = 0;
    double rxstep = 0;
    bool ShowABInShapeImage = false;
    QString Routename, Buttonname;
    bool GetGlazedasRemoteEdged = false, SingleReferenceCheck = false, customersettingsloaded = false,
         referencemustbeunique = false;
    tlistptr paymenttermscodelist, paymenttermsdescriplist, shippingcodelist, shippingdescriplist,
        Couriercodelist, CourierCutOffTimes;
    specificsdefn Specifics;
    bool Libraryframeonly = false, HighIndexSVGlazing = false, HidePackagePrices = false,
         CheckRxInventoryatCompletion = false, AdvancedPromotion = false, PromotionPricing = false,
         AutomaticPromotionPricing = false;
    QString Bramwyn_folder, WholesaleTreatmentFamily, Replicatefolder, Countryfilefolder;
    bool InvoicebyCountry = false, AllowInvoicePerJob = false, DefaultMinusCyls = false, UsingDVI = false,
         UsingZP = false;
    QString ZPFolder;
    bool RemoteZP = false;
    QString ZPSupplier, ZPOrderAs;
    emailsettingsdefn Emailsettings;
    std::shared_ptr<tzyEmailData> EmailObj; // the HTML mail composer
    bool FrameInventoryCheck = false, UsingFrameHotel = false, UsingCourier = false,
         Courierlabelwhensent = false;
    QString CourierPrintOption;
    bool ChasingConfigured = false;
    std::unique_ptr<tChaseObj> ChaseObj; // companion-program launcher
    bool MessagingConfigured = false;
    int MaxQty = 0, MaxPrice = 0;
    bool AltLenslookup = false, RecordVouchers = false, AllowVoucherEntry = false;
    QString QCMachineID, QCMachinePhrase, GlazingCellID, GlazingCellPhrase;
    bool WarnifDifferentSuppliers = false, RemovetrayatReject = false, UseEdiFileLocking = false,
         Reasonsloaded = false;
    tlistptr Manualglazinglist;
    bool Manualglazingloaded = false;
    tlistptr DraftReasons, RedoReasons, CreditReasons, Discountreasons;
    std::unique_ptr<tstringlist> Certainlenseslist, certainlensestrayRQlist; // sorted, duplicates ignored
    bool SkipTrayonSupplyFrame = false, KeepTrayonFinished = false, SkipTrayoncertainlenses = false,
         requiretrayoncertainlenses = false, ChargeGlazingonUncuts = false, UseExternalJobnum = false,
         CheckCoatingSupplier = false, AlwaysOrderTints = false;
    tlistptr FrameCompletePriceslist;
    bool FrameCompletePricesloaded = false, Updatepricesascompleted = false, Fittingcharged = false;
    int Fittingpercent = 0;
    bool HeightatPD = false, MapTints = false, ExternalTracking = false, SaveVCAtoDB = false;
    QString EPSCoat;
    double EPSCost = 0;
    std::shared_ptr<tzyAltlensobj> AltLensObj;
    bool SellSemifin = false, MaxInhouse = false, MaxExternal = false, Maxlensesonly = false;
    QString Maxrxfolder, Maxcsefolder, MaxAccount, AxisOutfolder, AxisInfolder, Autoreportsininame;
    bool Voucherispricelist = false, Vouchersconfigured = false;
    std::unique_ptr<QFile> Framelock, Shapelock; // open while held
    bool tintpricebyindex = false, tintindexlistloaded = false;
    tlistptr tintindexlist, tintsuffixlist, LensProdcodelist, LensProdmesslist, lensOEcodelist,
        lensOEMesslist, FrameProdcodelist, FrameProdmesslist;
    bool SaturdayCollection = false, SundayCollection = false;
    tlistptr PostbyValuelist, PostWholesalecodelist, Testcustomerlist;
    bool Testcustomerchecked = false;
    int FramePOOnOrderLeadtime = 0;
    bool Kittingsconfigured = false, allowZeroPriceQuantity = false;
    std::shared_ptr<tzykittingobj> Kittingsdata;
    bool WhiteLabelConfigured = false, FrameParkConfigured = false;
    QString ThisProcessId;
    std::shared_ptr<glazingcellarray> GlazingCells;
    bool UseGlazingcell = false, UseGlazingcellatOE = false;
    previoustraydefn Previoustray;
    tlistptr OPClenslist;
    bool Thereareprivatecustomers = false;
    std::shared_ptr<zyfeaturediscobj> Featuredisc;
    std::shared_ptr<zyengraveobj> Engravingcodes;
    financelinkdefn Financelink;
    bool ERPConnected = false, ERPCreditCheck = false, ERPAssignBin = false, GDConnected = false,
         Dynamicsconnected = false;
    QString FixedRejectdept;
    std::shared_ptr<TEoriobj> EORIData;
    QString ERPInterfacefolder;
    bool UseSupplierEngraveCodes = false, Uncutlayoutchecked = false, UseUncutlayout = false,
         InTestmode = false;
    QString TestWorkfolder, ClosedCustomerStatus;
    bool DropCustomerreference = false, POApproval = false;
    std::unique_ptr<texternalmessobj> Externalmess; // external tracking messenger
    bool Framedataneedsdeploying = false;
    QString ReorderSuffix, Logintime;
    double Logindt = 0; // days, as the laboratory's date-time values
    bool UsePatientRegister = false;
    std::unique_ptr<commontokensdefn> commontokens;
    std::shared_ptr<tHBTimerObj> HeartTimer; // the close-down timer
    bool HeldQueueUsed = false;
    std::shared_ptr<HeldQueueobj> HeldQueue;
    std::unique_ptr<tnamevaluelist> ShippingCutoffs;
    QString DVIFolder, DVIQFolder;
    std::shared_ptr<tQVLDVIObj> DVIObj;
};

// Colours as 0x00BBGGRR; a value with the high byte 0xFF names a system colour by its index.
using tscreencolour = quint32;
inline constexpr tscreencolour clwindowcolour = 0xFF000005;
inline constexpr tscreencolour clbuttonfacecolour = 0xFF00000F;

// A window-message handler of the application; it answers whether it handled the message.
using tmessagehandler = std::function<bool(void *message)>;

extern zycommondatadefn commondata;
// The local settings file; made by start-up, freed by shut-down.
extern zylocalconfigdefn *localconfig;
// Folder of the laboratory's list files, with a trailing delimiter; empty means the working folder.
extern QString labfilesfolder;
extern QString featurediscfolder;
// The logged-in user, for mail templates and the settings change log.
extern QString currentusername;
extern const std::array<QString, 3> eyenames;
extern const std::array<QString, 4> stopactionnames;
// The application's handler, installed by the application; start-up keeps the one it finds so that a
// later handler can pass messages on.
extern tmessagehandler applicationmessagehandler;
extern tmessagehandler previousmessagehandler;
// The screens' colours, their flag and two handlers.
extern std::array<tscreencolour, 8> screencolours;
extern bool screencoloursflag;
extern std::array<std::function<void()>, 2> screenhandlers;

// The real-time customer link.
extern bool realtimelinkactive;
extern std::shared_ptr<trealtimecustomerlink> realtimelink;
extern QString realtimelinktext;

void zycommonstartup();
void zycommonshutdown();
