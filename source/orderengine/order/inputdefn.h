#pragma once
// The order input record: one spectacle-lens order while it is entered, checked, calculated, printed
// and written to order files. Nearly every value is the text the user typed, so an order redisplays
// and re-checks exactly as entered; numbers are converted where they are used (strtohundredths,
// strtointsafe), and empty or invalid text counts as 0.
//
// Per-eye pairs carry the prefix r/R (right) and l/L (left). The checks leave their messages in the
// fields ending in "errlab" (one per screen area); extracterrors gathers them with an error code.

#include "labdata/catalogue/featuredisc.h"
#include "labdata/catalogue/sharedrecords.h"
#include "orderengine/engine/qvlmessages.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// Order types, as the whole-number text of ordertypecode.
constexpr int ordertypeuncut = 0;
constexpr int ordertypeglazed = 1;
constexpr int ordertyperemoteedge = 11; // edged to a shape of the practice's own
constexpr int ordertypelibraryframe = 21;
constexpr int ordertypewholesale = 31;
constexpr int ordertypeglazed41 = 41;
constexpr int ordertype51 = 51;
constexpr int ordertype61 = 61;

// Shape sources, as the whole-number text of shapesource (0 to 5).
constexpr int shapesourcenone = 0;
constexpr int shapesourcestandard = 1;
constexpr int shapesourcetraced = 2;
constexpr int shapesourcelibrary = 3;

// Frame types of frametypecode; the laboratory's own extra types start at 100 (extraframetypebase).
constexpr int frametypenone = -1;
constexpr int frametypeplastic = 0;
constexpr int frametypemetal = 1;
constexpr int frametypesupra = 2;
constexpr int frametyperimless = 3;
constexpr int frametypethicksupra = 4;
constexpr int frametypeplasticcold = 5;
constexpr int frametypeplasticsafety = 6;
constexpr int frametypemetalsafety = 7;
constexpr int frametypethickrimless = 8;

// Error codes of extracterrors.
namespace inperrorcodes
{
constexpr int lens = 21201;
constexpr int coat = 21202;
constexpr int tint = 21203; // the per-eye colour texts too
constexpr int uv = 21204;
constexpr int freeform = 21205;
constexpr int ordertype = 21206;
constexpr int reference = 21207;
constexpr int tray = 21208;
constexpr int rx = 21209;
constexpr int prism = 21210;
constexpr int pd = 21211;
constexpr int frame = 21212;
constexpr int dia = 21213;
constexpr int specins = 21214;
constexpr int trace = 21215;
constexpr int corridor = 21225;
constexpr int smallwidth = 21113;
constexpr int smalldepth = 21114;
constexpr int smalldbl = 21115;
constexpr int smallheight = 21116;
constexpr int shapepd = 21120;
} // namespace inperrorcodes

class usersessiondefn;

// The laboratory-wide limits the prescription checks read: the largest prism (whole prism dioptres),
// the height allowance (1/100 mm) and the axis step (degrees).
struct tRxchecklimits {
    int maxprism = 10;
    int htallowance = 0;
    double axisstep = 1.0;
};
// The limits in force: the laboratory configuration's, unless a source of its own is set (tests).
tRxchecklimits rxchecklimits();
void setrxchecklimitsource(std::function<tRxchecklimits()> source);

// Finished-stock substitution results.
struct finsubsresultsdefn {
    bool recorded = false;
    bool rfin = false;
    bool lfin = false;
    int rdiff = 0, ldiff = 0;
    int rcatsag = 0, rphysag = 0, lcatsag = 0, lphysag = 0;
    int rfincat = 0, lfincat = 0;
    int allowedlimit = 0;
};

class tInputdefn
{
public:
    QString cusno;
    QString jobreference;
    QString ordertypecode;
    QString jobnum;
    QString overdisc;
    QString jobtray;
    QString framename;
    QString CustReference, CustAccount, CustContract;
    QString framea, frameb, framedbl; // box width A, depth B, bridge; mm
    QString shapesource;
    QString frameactioncode;
    QString rlenscode, rlensdescrip, llenscode, llensdescrip;
    QString rmanuf;
    QString rcoatcode, rcoatdescrip, lcoatcode, lcoatdescrip;
    QString lmanuf;
    QString rcoatform, lcoatform;
    QString rtintcode, rtintdescrip, ltintcode, ltintdescrip;
    QString rusertintdescrip, lusertintdescrip; // typed by the user; preferred by gettintdescrip
    QString ruvcode, ruvdescrip, luvcode, luvdescrip;
    QString rphysicaldia, lphysicaldia;
    QString ropticaldia, lopticaldia;
    QString rmaxpossdia, lmaxpossdia;
    QString radd, ladd;
    QString rvertdia, lvertdia;
    QString rsph, rcyl, raxis, lsph, lcyl, laxis;
    QString rhprism, rvprism, rdecbyprism;
    QString lhprism, lvprism, ldecbyprism;
    QString rhprismdir, rvprismdir, lhprismdir, lvprismdir;
    QString rsprism, lsprism;
    QString rsprismbase, lsprismbase;
    QString rpd, rnearpd, rht, rboxht, rocht, rdecbypd, rorderpd;
    QString lpd, lnearpd, lht, lboxht, locht, ldecbypd, lorderpd;
    QString rcent, redge, rbase, rreqedge;
    QString lcent, ledge, lbase, lreqedge;
    QString rtargetdays, ltargetdays;
    QString rlensqty, llensqty;
    QString specins;
    QString sundries;
    QString autoaddedforpricing;
    QString private_comment;
    int rboxhtang = 0, lboxhtang = 0;
    int rboxes = 0, lboxes = 0;
    int raxisint = 0, laxisint = 0;
    int rfindia = 0, lfindia = 0;
    int rcatdia = 0, lcatdia = 0;
    int rhtdircode = 0, lhtdircode = 0;
    int rochtdircode = 0, lochtdircode = 0;
    QString rcatsupp, lcatsupp;
    int rrefindex = 0, rlensform = 0, lrefindex = 0, llensform = 0; // index times 1000
    QString rminfittht, lminfittht;
    QString rfittfromtop, lfittfromtop;
    QString rminframeb, lminframeb;
    QString rlifestyle, llifestyle;
    QString rcorridor, lcorridor;
    bool corridorinput = false;
    QChar rlensmat, llensmat;
    bool NoRangecheck = false;
    bool rmultiplecorridor = false, lmultiplecorridor = false;
    bool rgradtint = false, lgradtint = false;
    bool rinclusivearcoat = false, linclusivearcoat = false;
    bool rhardcoat = false, lhardcoat = false;
    bool shapepdconfirmed = false, smalldepthconfirmed = false, smallwidthconfirmed = false,
         smallheightconfirmed = false, smalldblconfirmed = false;
    bool largepowerdetected = false, differentcyldetected = false, differentsphdetected = false;
    bool largepowerconfirmed = false, differentaddconfirmed = false, differentsphconfirmed = false,
         differentcylconfirmed = false;
    bool NoValidationOnLoad = false;
    bool rdiaentered = false, ldiaentered = false;
    QString chamferfront, chamferback;
    QString fittingplace;
    QString forceoma;
    QString advglaze;
    QString frametype;
    QString polish;
    QString bevelcode;
    QString QVLbevelcode;
    QString VCABevelPosition;
    QString bevelmm, bevelpc, bevelcurve;
    QString squeezein;
    QString glazecell;
    QString labsupplyformcode;
    bool bevelincline = false, bevelstep = false, bevelT = false;
    int rlabsupplyformcode = 0, llabsupplyformcode = 0;
    int frametypecode = 0; // frametypenone (-1) when none
    int Shapeselected = 0;
    QString jobdatatext;
    QString trackdatatext;
    QString tracefilename;
    QString externaltraceflag;
    QString sendinframe;
    QString libframecode, libframeeye, libframedbl, libframedepth, libframefamily;
    QString libframecolourcode, libframecolourdescrip, libframedescrip, LibFrameOPC;
    QString libframebrand, libframeretail, libframesupplier;
    bool framestocked = false, frametobeordered = false, orderinstock = false, supplyglazedonly = false;
    std::array<QString, 3> fcase;
    QString Trafficcode;
    QString rputaway, lputaway, fputaway;
    QString Markingstr;
    QString Carecard;
    QString CompStr;
    QString Kitting; // "|"-separated
    QString SupplierEngraving;
    QString OriginalFFAnswer;
    QString freeformanswerstr; // "|"-separated name=value lines, each value "right;left"
    QString PricesDataStr;
    QString freeformcode;
    QString freeformerror;
    QString basedefncode;
    QString IprofilerDataString;
    QString trialframeanswerstr, trialframeerror;
    int rfitth = 0, lfitth = 0, rfittv = 0, lfittv = 0; // 1/100 mm
    int rdefinset = 0, ldefinset = 0;
    QString rdefadd, ldefadd;
    bool rplanoonly = false, lplanoonly = false;
    double pdstep = 0;
    double rsphr = 0, rcylr = 0, lsphr = 0, lcylr = 0, raddr = 0, laddr = 0;
    QString RCalcEnginecode, LCalcenginecode;
    bool AllowOutsideConfirmed = false;
    bool Knifeedge = false, Waitingforframe = false, Flatterbase = false, withoutprismthinning = false;

    // Error texts, one per screen area; the first problem found in an area stands.
    QString rcolourerrlab, lcolourerrlab;
    QString rcorrerrlab, lcorrerrlab;
    QString rlenserrlab, llenserrlab;
    QString coaterrlab, tinterrlab, uverrlab;
    QString oterrlab, refererrlab, trayerrlab;
    QString rrxerrlab, lrxerrlab;
    QString rprismerrlab, lprismerrlab;
    QString rpderrlab, lpderrlab;
    QString Freeformerrlab, Frameerrlab;
    QString Smalldepthlab, SmallWidthlab, Smallheightlab, Smalldbllab, Shapepdlab; // warnings
    QString Diaerrlab, Specinserrlab, Traceerrlab, ShapeSourceerrlab;

    // Extra items: codes and descriptions at the same index; absent until initextraitems or
    // addextraitems, absent again after doneextraitems.
    std::optional<QStringList> exitemscodelist, exitemsdescriplist;
    bool OpticalisPhysicalonbifo = false;
    bool answertoclipboard = false;
    bool inprxNeedsaSign = false;
    bool inpallow0axis = false;
    bool inpaddisneeded = false;
    bool inprxminuscyl = false;
    bool inpcheckformatdecpts = false;
    QString r_estcentre, r_estthinedge, l_estcentre, l_estthinedge;
    QString rlensfamily, llensfamily;
    QString Authorisation;
    QString CustCD;
    QString LoginUser, EntryOperator;
    QString PassThroughData;
    QString Salesman;
    QString Frontlensorderdata;
    QString LockReason;
    QString VersionID;
    bool Keepfinisheddia = false;
    bool ravailableonlyinfinished = false, lavailableonlyinfinished = false;
    bool rrxonly = false, lrxonly = false, rfinishedonly = false, lfinishedonly = false;
    bool GenericFrame = false;
    QString WantedDate, Shipto, Shipby;
    QString rcommercialtint, lcommercialtint;
    QString Rsupplier, Lsupplier;
    QString RemakeCode;
    bool rcouldbefinished = false, lcouldbefinished = false;
    QString ropc, lopc;
    QString HotelRoom, Putaway, Suppliercode;
    double Otherframeprice = 0, totallist = 0, totalnett = 0, totalcost = 0;
    QString Salessource;
    bool forcedia = false;
    bool Nontol = false;
    std::array<QString, 3> casesbin;
    QString framebin, rbin, lbin;
    int ExternalJobnum = 0;
    QString Consignmentcode;
    bool VirtualOrder = false, IsaTestOrder = false;
    QString XYZfile;
    bool OrderasGlazed = false, StoreAssembly = false, PriorityOrder = false, AutoOrdering = false,
         NoSendOrder = false;
    QString Guidancemessage, Prodmessage;
    bool pairs = false;
    int redidia = 0, ledidia = 0;
    bool finright = false, finleft = false;
    QString rbasecoatcode, lbasecoatcode, rbasecoatdescrip, lbasecoatdescrip;
    tDefaultsdefn Inpdefaults;
    QString ExpressDeliverycode;
    bool ExpressDelivery = false;
    QString ExtendedWarranty, CourierNo, Promovoucher, Promovalue;
    QString retailsell, reqsell, reqcost;
    QString gwidth, gdepth;
    bool urgentrequest = false;
    int inperror = 0;
    QString privatedatastr;
    QString ignoreflags;
    int rorddia = 0, lorddia = 0;
    bool Allow_AddonSV = false;
    tcalcresultsdefn Rcalc, LCalc;
    QString Metsrecommend;
    QString Ordrlens, Ordrcoat, Ordllens, Ordlcoat;
    int Ordrcat = 0, Ordlcat = 0;
    double Rxstep = 0;
    bool Tracehasinsufficientpoints = false, Traceismissing = false;
    bool PassUnusualvalues = false;
    QString SecondPair;
    finsubsresultsdefn Finsubs;
    rxproductdefn RpretintConv, LpretintConv;
    QString Notwantedcode; // "None" (translated) once inpnullcode has run
    int MinMinusEdge = 0;  // 1/100 dioptre; setdefaults gives -50
    QString frameed;
    bool Sampletint = false;
    bool SecondSupplier = false;
    bool OutsideRanges = false;
    QString RExtendedColour, RExtendedColourcode, LExtendedColour, LExtendedColourcode;

    // ---- Lifecycle and defaults --------------------------------------------------------------------------
    // Everything back to empty, 0 and false, the extra-item lists absent.
    void clear();
    // Empties the 29 error and warning texts and sets inperror to 0.
    void clearerrors();
    // The standard order-entry limits and MinMinusEdge -50.
    void setdefaults();
    // raxisint and laxisint: the axis texts in whole degrees, the fraction cut off.
    void SetAxisint();
    // The first "," of s becomes ".".
    static void checkcomma(QString &s);

    // ---- Extra items -------------------------------------------------------------------------------------
    void initextraitems();
    void addextraitems(const QString &acode, const QString &adescrip);
    void doneextraitems();
    int extraitemscount() const; // -1 without a code list
    QString findextraitemscode(int x) const;
    QString findextraitemsdescrip(int x) const;

    // ---- Presence and kind of order ----------------------------------------------------------------------
    bool rightentered() const; // a right sphere or cylinder
    bool leftentered() const;
    bool Ownframerequested() const; // library frame code starting "OWN"
    bool FCasePresent() const;
    bool Boxhtsupplied() const; // "EyeRuler" among the kitting items
    bool dummyframe(const QString &dummycodes) const;
    static bool HtIsHCL(int aHtDir); // measured from the horizontal centre line
    bool Glazedorder() const;
    bool OrderhasFrame() const;
    bool UncutOrder() const;
    bool RxOrder() const;
    bool FinishedUncut() const;
    // True for an empty code or the not-wanted code (set to the translated "None" when empty).
    bool inpnullcode(const QString &acode);

    // ---- Texts for display -------------------------------------------------------------------------------
    static QString Makehtstr(const QString &aht, int ahtdircode);
    static QString Makeprismstr(const QString &aprism, const QString &aprismdir);
    QString gettintdescrip(int eyecode) const; // eye 0 right, 1 left

    // ---- Freeform answers --------------------------------------------------------------------------------
    // The right part of field's value, or the left part for eye code 1 ("~" repeats the right).
    QString findfreeform(const QString &field, int eyecode) const;
    // Fills both corridors from the "Corridor" answer while both are empty.
    void extractcorridordata();

    // ---- Routing -----------------------------------------------------------------------------------------
    // Route letters: "F" finished stock, "S" semi-finished blank, "B" the default.
    void DetermineRoute(QChar &RightRoute, QChar &LeftRoute, const QString &SFData, bool simplemeth) const;
    bool CheckLensRoute(const QString &aLensCode, const QString &aLensManuf, const QString &aLensRoute);

    // ---- Prescription, prism, PD and height checks
    // ---------------------------------------------------------- The screen passes its labels; messages read
    // label, a blank and the text. The first problem of an area stands. Range and step test of one value;
    // limits above 100 with a fine step are hundredths. Leaves errstr alone when it already holds a message.
    static void checkvalue(QString &errstr, const QString &tocheck, double minval, double maxval,
                           double incval, const QString &edname, const tmessagesdefn::userconstdefn &amess);
    // Sphere, cylinder, axis and add of both eyes into rrxerrlab / lrxerrlab; aStep 0 means eighths.
    void inpcheckrx(const QString &R1lab, const QString &L1Lab, const QString &Sphlab, const QString &cyllab,
                    const QString &Axislab, const QString &Addlab, const tmessagesdefn::userconstdefn &amess,
                    double aStep);
    // Prism amounts, base angles and decentration by prism into rprismerrlab / lprismerrlab.
    void inpcheckprism(const QString &R2Lab, const QString &L2Lab, const QString &Horizlab,
                       const QString &Vertlab, const QString &decentrationlab, bool RHPDirselected,
                       bool RVPDirselected, bool LHPDirselected, bool LVPDirselected,
                       const tmessagesdefn::userconstdefn &amess);
    // Makes the horizontal/vertical and the resultant prism of each eye agree; base angles typed as
    // directions become words.
    void checksingleprism();
    // checksingleprism, then the resultant prism of the eye (0 right, 1 left) in hundredths.
    int findorderedprism(int eyecode);
    // PDs, near PDs and fitting heights into rpderrlab / lpderrlab, warnings into Smallheightlab.
    void InpCheckPD(const QString &R4Lab, const QString &L4Lab, const QString &PDlab,
                    const QString &NearPDlab, const QString &Htlab, const QString &Htdirlab, double apdstep,
                    const tmessagesdefn::userconstdefn &amess);
    // Optical-centre heights of the selected eyes; the result replaces the eye's PD error text.
    void InpCheckOCHT(bool Checkr, bool Checkl, const QString &R4Lab, const QString &L4Lab,
                      const QString &OChtlab, double apdstep, const tmessagesdefn::userconstdefn &amess);
    // An ordered PD replaces the PD and drops the decentration by prism.
    void CheckOrderPD();
    // The frame depth in whole mm (40 when none); framebi2 gets it in hundredths.
    int calcmaxht(int &framebi2) const;
    // The laboratory's standard edge thickness for frame types that need one.
    void setreqedges(QString &aRedge, QString &aLedge, bool &setright, bool &setleft,
                     usersessiondefn &usersessiondata, bool autoset);

    // ---- Exclusions and optical diameters
    // ------------------------------------------------------------------------------------------------------
    // False when features are given and the order has what hasexclusions (":"-separated "HAS TINT",
    // "HAS UV") excludes: a tint or UV code other than nullcode in either eye.
    bool check_exclusions(const QString &features, const QString &hasexclusions, const QString &nullcode);
    // ropticaldia and lopticaldia from the physical diameters, fitting, insets and decentrations; a
    // non-empty override text is taken as it is.
    void calculateOpticaldia(const QString &roptdiaset, const QString &loptdiaset);
    // ---- Frame, shape and diameter checks ------------------------------------------------------------------
    // Box sizes, frame type and the frame PD against the patient's into Frameerrlab; the small-frame
    // warnings into Smalldepthlab, SmallWidthlab and Smalldbllab; sets frametypecode.
    void InpCheckFrame(bool Submitcheck, bool frameaentered, bool framebentered, bool framedblentered,
                       const QString &LabRemindepth, bool checksmallframe, const QString &FrameAlab,
                       const QString &Frameblab, const QString &Framedbllab, const tmessagesdefn::userconstdefn &amess);
    // Whether the shape source suits the order type, into ShapeSourceerrlab and oterrlab.
    void InpCheckShapeSource(const QString &Ordertypelab, const QString &Sourcelab,
                             const tmessagesdefn::userconstdefn &amess);
    // True when order type and shape source go together.
    bool CheckOTandShapeSource(bool edgedneedsashape, bool omaloaded) const;
    // Physical diameters of the selected eyes into Diaerrlab (emptied for an order with a shape).
    void InpCheckDia(const QString &R3lab, const QString &L3lab, const QString &DiaLab, bool checkright,
                     bool checkleft, const tmessagesdefn::userconstdefn &amess);
    // Lens families against the frame family and material bans of rimless and supra frames; appends
    // one line per problem. amendmode has no effect.
    void inpchecklensframefamily(const QString &rlensfamily_, const QString &llensfamily_,
                                 const QString &framefamily, QStringList &errorlist,
                                 const tmessagesdefn::userconstdefn &amess, const QString &arimlessbanstr,
                                 const QString &asuprabanstr, bool amendmode);
    // Lenses that may not be remote-edged (order type 11), or may only be (any other type).
    void inpcheckremoteedge(const QStringList &ADisallowedRemoteEdgelenslist,
                            const QStringList &ARemoteEdgeonlylenslist, const tmessagesdefn::userconstdefn &amess,
                            QStringList &errorlist) const;
    // The frame PD in whole millimetres: (A + DBL) rounded for shape sources 1, 2, 4 and 5 (and 0 when
    // both are given); for a library frame without A or DBL its eye size plus bridge; else 0.
    int calcframepd() const;

    // ---- Special instructions ------------------------------------------------------------------------------
    // Centre and edge thicknesses and bases of both eyes; the text (also in Specinserrlab). submitcheck
    // has no effect; relaxed checks only the ranges.
    QString Inpcheckspecins(bool submitcheck, const QString &rsplab, const QString &lsplab, const QString &centrelab,
                            const QString &edgelab, const QString &baselab, const tmessagesdefn::userconstdefn &amess,
                            bool relaxed);
    // The thickness test of one eye against the laboratory's standard edges; empty when it passes.
    QString checkthickness(const QString &sph, const QString &cyl, const QString &edge, const QString &centre,
                           int refindex, const QString &centrelab, const QString &edgelab,
                           const tmessagesdefn::userconstdefn &amess) const;

    // ---- Errors ------------------------------------------------------------------------------------------
    // Appends each error text in screen order; the first one's code becomes errorcode when it was 0.
    // Without visualmode the warnings become fixed requests for confirmation.
    void extracterrors(QStringList &t, bool visualmode, int &errorcode) const;
};
