/*
 * Holds the program-wide state and takes it through its life. zycommonstartup sets the globals,
 * has commondata.init give the shared data its starting values and then makes the local
 * configuration; zycommonshutdown withdraws the user name source, has done release the shared
 * objects in a set order and finally puts a fresh object in place. Between shut-down and a new
 * start the pointers that init fills are null, so code running then must not rely on them.
 */
#include "labdata/config/zycommon.h"

#include "labdata/config/zyemaildata.h"
#include "labdata/tables/labtables.h"

#include "foundation/namevaluelist.h"
#include "foundation/stringlists.h"
#include "labconnect/emaildata.h"
#include "labconnect/smallclients.h"
#include "labdata/config/hbtimer.h"
#include "platform/process.h"

#include <QCoreApplication>

zycommondatadefn commondata;
// Owned by the start-up and shut-down functions below; null before the one and after the other.
zylocalconfigdefn *localconfig = nullptr;
QString labfilesfolder;
QString featurediscfolder;
QString currentusername;
const std::array<QString, 3> eyenames{QStringLiteral("BOTH"), QStringLiteral("RIGHT"),
                                      QStringLiteral("LEFT")};
const std::array<QString, 4> stopactionnames{
    QStringLiteral("Prevent Job Entry"), QStringLiteral("Copy to Draft"), QStringLiteral("Prevent Despatch"),
    QStringLiteral("Move to Wait")};
tmessagehandler applicationmessagehandler;
tmessagehandler previousmessagehandler;
std::array<tscreencolour, 8> screencolours{};
bool screencoloursflag = false;
std::array<std::function<void()>, 2> screenhandlers;
bool realtimelinkactive = false;
std::shared_ptr<trealtimecustomerlink> realtimelink;
QString realtimelinktext;

void emailsettingsdefn::clear()
{
    smtpserver.clear();
    smtpport.clear();
    smtpuser.clear();
    smtppassword.clear();
    tlscode = 0;
    tlsversion = 0;
    emailviaws = false;
    emailviamapi = false;
}

// Puts the unread marker in all five texts, so the next removal of tray files looks them up in the
// settings again. Empty texts would not do, since an empty folder counts as already read.
void previoustraydefn::clear()
{
    hotelvcafolder = previoustrayunread;
    externalvcafolder = previoustrayunread;
    surfacefolder = previoustrayunread;
    vcafolder = previoustrayunread;
    fileext = previoustrayunread;
}

zycommondatadefn::zycommondatadefn() = default;
// Without done the tokens changed during the run are dropped, not written while the program is
// already going down.
zycommondatadefn::~zycommondatadefn()
{
    // The pointer is null once done has run or the object has been moved from, and there is
    // nothing to drop then.
    if (commontokens)
        commontokens->datalist.clear();
}
zycommondatadefn::zycommondatadefn(zycommondatadefn &&) noexcept = default;
// Assignment does not run the destructor body above, so tokens still held by the target would be
// released with their list intact. Shut-down avoids this by calling done before it assigns.
zycommondatadefn &zycommondatadefn::operator=(zycommondatadefn &&) noexcept = default;

namespace
{

// Gives a list that stays in order and ignores a text it already holds, for the two lens lists
// made in init.
std::unique_ptr<tstringlist> sortedlist()
{
    auto list = std::make_unique<tstringlist>();
    list->setsorted(true);
    list->setduplicates(tstringlist::tduplicates::ignore);
    return list;
}

} // namespace

// Brings the object to its starting state: flags and limits first, then empty lists, then the
// helper objects. It may replace what an earlier call made, since the smart pointers release their
// old contents on assignment.
void zycommondatadefn::init()
{
    newdatadeployed = true;
    IgnorePDsinTracedata = true;
    FinishedInventoryheld = true;
    PrefPriceas65 = true;
    WH_Lenses = true;
    WH_Treat = true;
    WH_Extra = true;
    WH_Frame = true;
    WH_Other = true;
    UseEdiFileLocking = true;

    // The "loaded" flags go back to false together with the lists they speak of, which are made
    // new and empty below. A flag left true would pass an empty list off as a loaded one.
    Pricescsvmode = false;
    DownloadAppstarted = false;
    PHPDisabled = false;
    labdoestinting = false;
    BriotJTSConfigured = false;
    Sourcerulesloaded = false;
    SourcerulesSplitbyOT = false;
    Sourcerulesbytray = false;
    Sourcerulesbyaccount = false;
    SourceSupplyLocally = false;
    PricingDisabled = false;
    ReassignTray = false;
    CalculationOnly = false;
    PreventDespatchifnotpicked = false;
    AdviseOnPrismforDecentration = false;
    Bramwynlaunched = false;
    CEFChargedviaPrefix = false;
    CanSurface = false;
    Assume_Surface = false;
    AutoCalcDia = false;
    VessanorConnected = false;
    VessanorQuietmode = false;
    CalcOnAmendOrder = false;
    Outsourcelistloaded = false;
    Surfaceboth = false;
    SurfacePlusPowerswithFaxshape = false;
    FinishedAllowMinusLevel = false;
    WH_ContactLens = false;
    WH_Consumable = false;
    AlwaysSelectSupplieratentry = false;
    SingleReferenceCheck = false;
    GetGlazedasRemoteEdged = false;
    Testcustomerchecked = false;
    customersettingsloaded = false;
    Libraryframeonly = false;
    HighIndexSVGlazing = false;
    HidePackagePrices = false;
    PromotionPricing = false;
    AutomaticPromotionPricing = false;
    UsingDVI = false;
    AllowInvoicePerJob = false;
    FramesOnApproval = false;
    FrameInventoryCheck = false;
    UsingFrameHotel = false;
    UsingCourier = false;
    ChasingConfigured = false;
    MessagingConfigured = false;
    AltLenslookup = false;
    AllowVoucherEntry = false;
    Reasonsloaded = false;
    Manualglazingloaded = false;
    FrameCompletePricesloaded = false;
    Kittingsconfigured = false;
    allowZeroPriceQuantity = false;
    RefreshInvHeaderatUpdate = false;
    UseGlazingcell = false;

    Mintraylength = 0;
    Maxtraylength = 12;
    rxstep = 0.12;
    MaxQty = 999;
    MaxPrice = 999;

    BriotJTSFolder.clear();
    CEFExtraPrefix.clear();
    Bramwyn_folder.clear();
    QCMachineID.clear();
    QCMachinePhrase.clear();
    GlazingCellID.clear();
    GlazingCellPhrase.clear();
    DVIFolder.clear();
    DVIQFolder.clear();

    // After this loop the lists exist and are empty, so they can be used without a null test until
    // done runs. A list added here also needs its reset in done.
    for (tlistptr *list : {&DiscountGroups,        &Sourceruleslist,     &SourceNoTintlist,
                           &Outsourcelist,         &Couriercodelist,     &CourierCutOffTimes,
                           &shippingcodelist,      &shippingdescriplist, &Testcustomerlist,
                           &DraftReasons,          &RedoReasons,         &CreditReasons,
                           &Discountreasons,       &Manualglazinglist,   &FrameCompletePriceslist,
                           &tintindexlist,         &tintsuffixlist,      &PostbyValuelist,
                           &PostWholesalecodelist, &FrameProdcodelist,   &FrameProdmesslist,
                           &LensProdcodelist,      &LensProdmesslist,    &lensOEcodelist,
                           &lensOEMesslist})
        *list = std::make_unique<QStringList>();
    Sourceruleshashlist = std::make_unique<tstringlist>();
    Certainlenseslist = sortedlist();
    certainlensestrayRQlist = sortedlist();

    // These stay null here, unlike the lists above, so code that uses them must allow for their
    // absence.
    OPClenslist.reset();
    AltLensObj.reset();
    Framelock.reset();
    Shapelock.reset();
    Kittingsdata.reset();
    GlazingCells.reset();
    Featuredisc.reset();
    Engravingcodes.reset();
    DVIObj.reset();
    ShippingCutoffs.reset();

    Previoustray.clear();
    Financelink.clear();

    EmailData = std::make_unique<QVLEmaildatadefn>();
    EmailObj = std::make_shared<tzyEmailData>();
    ChaseObj = std::make_unique<tChaseObj>();
    Externalmess = std::make_unique<texternalmessobj>();
    commontokens = std::make_unique<commontokensdefn>();
    HeartTimer = std::make_shared<tHBTimerObj>(); // switched off until the order engine turns it on
}

// Releases what init made and what was attached later, such as EORIData and HeldQueue. Resetting
// an empty smart pointer does nothing, so members that were never filled need no test.
void zycommondatadefn::done()
{
    // Both conditions must hold: a link that is not wanted by this configuration or not active is
    // left alone here.
    if (Realtimecustomerwanted && realtimelinkactive) {
        realtimelink.reset();
        realtimelinkactive = false;
    }
    // Lets waiting events run while the lists and objects still exist; after the resets their
    // handlers would meet null pointers. Without an application object there is no event queue to
    // serve, so the step is skipped.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();

    DiscountGroups.reset();
    DraftReasons.reset();
    RedoReasons.reset();
    CreditReasons.reset();
    Discountreasons.reset();
    Certainlenseslist.reset();
    certainlensestrayRQlist.reset();
    Sourceruleslist.reset();
    SourceNoTintlist.reset();
    Sourceruleshashlist.reset();
    Outsourcelist.reset();
    Manualglazinglist.reset();
    FrameCompletePriceslist.reset();
    EmailData.reset();
    // A shared object, like HeartTimer further down: the reset gives up this share, and the object
    // lives on while someone else holds another.
    EmailObj.reset();
    Couriercodelist.reset();
    CourierCutOffTimes.reset();
    shippingcodelist.reset();
    shippingdescriplist.reset();
    Testcustomerlist.reset();
    OPClenslist.reset();
    AltLensObj.reset();
    DVIObj.reset();
    Externalmess.reset();
    ChaseObj.reset();
    Framelock.reset();
    Shapelock.reset();
    Kittingsdata.reset();
    tintindexlist.reset();
    tintsuffixlist.reset();
    PostbyValuelist.reset();
    PostWholesalecodelist.reset();
    FrameProdcodelist.reset();
    FrameProdmesslist.reset();
    LensProdcodelist.reset();
    LensProdmesslist.reset();
    lensOEcodelist.reset();
    lensOEMesslist.reset();
    commontokens.reset(); // writes its file
    GlazingCells.reset();
    Featuredisc.reset();
    Engravingcodes.reset();
    EORIData.reset();
    HeldQueue.reset();
    ShippingCutoffs.reset();
    // When this was the last share, the QTimer it owns goes too and no further tick can arrive.
    HeartTimer.reset();
    // Lists others may have set.
    paymenttermscodelist.reset();
    paymenttermsdescriplist.reset();
    DownloadProc_info.reset();
    Bramwyn_proc_info.reset();
}

void zycommonstartup()
{
    screencolours = {0x000000,           0xF0CAA6,       clwindowcolour,     clwindowcolour,
                     clbuttonfacecolour, clwindowcolour, clbuttonfacecolour, 0x00FFFF};
    screencoloursflag = false;
    previousmessagehandler = applicationmessagehandler;
    // Leaves both handlers empty. Calling an empty std::function throws, so a caller has to test
    // it first.
    screenhandlers = {};
    realtimelinkactive = false;
    realtimelink.reset();
    commondata.init();
    // Frees the configuration of an earlier start-up; on the first run the pointer is null and
    // delete does nothing.
    delete localconfig;
    localconfig = new zylocalconfigdefn;
    // The shared lab tables log changes under the user of this configuration.
    setcurrentusernamesource([] { return currentusername; });
}

void zycommonshutdown()
{
    // The source set at start-up reads currentusername at the moment it is called, so it is
    // withdrawn before that name is cleared below.
    setcurrentusernamesource({});
    // Must come before the assignment at the end: it writes the tokens file and lets pending
    // events finish while the data is still there.
    commondata.done();
    delete localconfig;
    // Null rather than dangling, so a later start-up can delete it again without harm.
    localconfig = nullptr;
    labfilesfolder.clear();
    featurediscfolder.clear();
    currentusername.clear();
    realtimelinktext.clear();
    // Also clears what done does not touch, such as the folder texts and flags, so nothing from
    // this run carries over into a new start.
    commondata = zycommondatadefn();
}
