#pragma once
// The surfacing calculation of one eye: a prescription record, the eye's frame shape and the optional
// lens data go in; curves, prism, decentration, minimum size uncut, centre and edge thicknesses and the
// knife, oval, trepan and crib results come out in the same record.
//
// Units: powers in hundredths of a dioptre, prisms in hundredths of a prism dioptre, lengths and
// thicknesses in hundredths of a millimetre unless a field says whole millimetres, angles in whole
// degrees counter-clockwise from the right eye's nasal-to-temporal axis, refractive index x 1000
// (1.498 is 1498). Per-angle arrays are indexed 1 to 362: angles 1 to 360 and two rimless points.
// Nothing here throws: faults go to the error list, notes to the warning list and the calculation log.

#include "calcfiles.h"
#include "lensdata.h"

#include "tracedata/radiilist.h"

#include <QChar>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

using Resultsdefn = std::array<std::int32_t, 363>; // [0] unused

struct Othereyedefn {
    int lensform = 0, sph = 0, cyl = 0, axis = 0, add = 0;
};

struct OLDProgdefn {
    char Code[8] = {};
    int Diameter = 0, Base = 0, Add = 0;
    std::array<int, 25> DistPerCent{}; // [1..24]
    std::array<int, 25> AddPerCent{};  // [1..24]; k is 15k degrees, 24 also stands for 0
};

struct CalcExternalResultsdefn {
    int Cent_Subs = 0;
    std::array<int, 361> Edge_Subs{}; // [1..360]
    bool CurvesProvided = false;
    int CurveA = 0, CurveB = 0;
    bool PrismProvided = false;
    int Prismval = 0, PrismAng = 0;
    QString BCERIN, BCERUP, EROCIN, EROCUP, ERDRIN, ERDRUP, ERNRIN, ERNRUP, Puckcode, Puckxcode, Blockcode;
    QString QASph, QACyl, QAAxis, QAAdd, QAprismin, QAPrismup, Gthk, Cthk, Thkp, Thka, Thnp, Thna, Kprvm,
        Kprva, Kprvmup, Kprvmin, Gprvm, Gprva, Cribfile, Crib, Ellh;
};

// Stock-blank centre thickness for diameters 55 to 80 mm.
struct Catresultsdefn {
    std::array<int, 26> Catdia{};
    int Catedge = 0;
    void clear() { Catdia.fill(0); }
    int subs(int dia) const;
};

struct xyzdefn {
    int x = 0, y = 0, z = 0;
    QString asstring() const;
};
using twheeldefn = std::array<std::array<xyzdefn, 37>, 128>;

struct rxrecdefn {
    int eyecode = 0; // 0 right, 1 left
    int sph = 0, cyl = 0, axis = 0, add = 0;
    int nomdia = 0, effdia = 0; // whole mm; 0: work to the frame shape
    int hprism = 0, hpbase = 0, vprism = 0, vpbase = 0;
    int prismthinpercent = 0, prismthin = 0;
    int prism = 0, prismbase = 0;
    int Deltafarx = 0, Deltafary = 0, Deltanearx = 0, Deltaneary = 0;
    int farpd = 0, nearpd = 0, ht = 0, ocht = 0;
    int shapea = 0, shapeb = 0, shapeed = 0, shapedbl = 0, framepd = 0;
    int refindex = 0;
    int ochtdir = 0;
    QChar htdir;
    QChar lensform;
    QString frametype;
    int corridor = 0;
    QString hpdir, vpdir;
    bool workprismfordecent = false, OCtobeondatum = false, BlockOffcentre = false, rotatingseg = false;
    bool worktodia = false;
    int Prismthintobeappliedabove = 0;
    int Segsize = 0, CalcSafetyAllowance = 0, Mindiasag = 0;
    bool FlexibleMaterial = false;
    int sphminus = 0, cylminus = 0, axisminus = 0, sphplus = 0, cylplus = 0, axisplus = 0;
    int Stdsph = 0, Stdcyl = 0, StdAxis = 0, StdShapeAxis = 0, ProdAxis = 0;
    int decentprism = 0, decentprismbase = 0, calcprism = 0, calcprismbase = 0, calcprismradius = 0;
    int front = 0, backpower = 0, f1 = 0, f2 = 0, power = 0, startpower = 0, exacta = 0, exactb = 0;
    int CurveA = 0, CurveB = 0;
    int frontsag = 0, backsag = 0, prismsub = 0;
    int efffront = 0;
    int requestfront = 0, requestcent = 0, requestedge = 0;
    int Catf1 = 0, Catf2 = 0, CatCalcPrism = 0, CatCalcPrismBase = 0, CatCalcPrismradius = 0, catcentsub = 0;
    int catdia = 0, catedge = 0, thisCatCentSub = 0, CatMinCentSub = 0, thisCatEdge = 0;
    int reqdedge = 0, centsub = 0, prismcentsub = 0, thickedge = 0, thinedge = 0, thickedgeangle = 0;
    int thinedgeangle = 0;
    int decentrationbyprism = 0, msu = 0, calcmsu = 0;
    int radius = 0, hmove = 0, vmove = 0, inset = 0, x = 0, y = 0, diasag = 0, diamsu = 0, nearmsu = 0;
    double CatAngle = 0;
    bool blankpositionspecified = false;
    int blankh = 0, blankv = 0, rotateup = 0, segtoppos = 0, OCpos = 0, SGOCUP = 0, SGOCIN = 0;
    int Hdecmove = 0, Vdecmove = 0;
    int Asphpercent = 0;
    double pdstep = 0, maxcentsubangle = 0, msuangle = 0, angle = 0;
    QString errormessage;
    Resultsdefn f1vals{}, f2vals{}, subchange{}, calcedge{}, mincent{}, calccent{}, catsubchange{};
    Resultsdefn blankknifedia{}, blankknifeedge{}, CalculatedMSU{}, AdjustedShape{}, edgesub{}, shaperadius{};
    Resultsdefn calcradius{};
    int minknifedia = 0, minknifeang = 0, minknifeedge = 0, zeroknifedia = 0;
    int Ellh = 0, Ellw = 0;
    int BetterPrismthin = 0;
    int Minthkcderror = 0;
    bool Minthkcdnotposs = false, Ovaledgeerror = false, Flakyedge = false;
    int Increaseforknife = 0, OvalIncrease = 0, CribShapeIncrease = 0, PrismDecentfudge = 0;
    std::shared_ptr<twheeldefn> frontxyzdata, backxyzdata; // made by the surface export
    int CalcAllowance = 0, LongShapeRadius = 0, Reqx = 0, Reqy = 0, Boxht = 0, PDht = 0, PDHtAng = 0;
    int Decx = 0, Decy = 0;
    bool TracedFrame = false, Fullrim = false;
    int Fullrimallowance = 0;
    bool Lenticular = false;
    int Bowldia = 0, carrier = 0, Bowlfsag = 0, Bowlrsag = 0, Carriersag = 0;
    Catresultsdefn Catsubs;
    bool KeepOrigsubs = false, Revformula = false;
    int BlockOffcent = 0;
    bool UseCribShape = false;

    void clear() { *this = rxrecdefn(); }
};

// Values shared by every engine of the program.
extern int labsafetyallowance; // 100; the order engine's SAFETYALLOWANCE
// Default standard edge thickness (1/100 mm) by frame type code: 0 plastic 80, 1 metal 80, 2 supra 180,
// 3 rimless 220, 4 thick supra 220, 5 plastic cold (as plastic) 80, 6 plastic safety 180, 7 metal safety
// 180, 8 thick rimless 250. The laboratory configuration and the user's details replace a type's value
// with a configured non-zero one.
extern std::array<int, 9> defstdedge;
extern int labfullrimallowance;                                      // 100
extern int calcsphlimit, calccyllimit, calcprismlimit, calcaddlimit; // dioptres
// The base-selection file every new engine copies; none until the order engine loads one.
extern std::unique_ptr<tfrontcurvefiledefn> sharedfrontcurvefile;
// A negative value keeps the old one; at most 400.
void setlabsafetyallowance(int value);
// Minimum frame edge of a frame type without lens data.
int frametypeedge(const QString &frametype);

// The translation of a lens-calculation text; the text itself while no translation is loaded.
QString calclangtext(const QString &text);
// The order engine's translation of the calculation texts, installed by its first calculation (the
// translator lives with the language files, above this library); none means English.
using tcalctranslation = QString (*)(const QString &text);
void setcalctranslation(tcalctranslation translation);

// Blank edge-thickness check for the order engine: false when any exclusion is set, or the edge found
// (result) leaves the centre out of reach.
bool edgewithinlimits(int power, int cylinder, int &result, bool exclude1, bool exclude2, bool exclude3,
                      int allowance, int index, int centre, int diamm);

class Tcalcsi
{
public:
    Tcalcsi();
    ~Tcalcsi();
    Tcalcsi(const Tcalcsi &) = delete;
    Tcalcsi &operator=(const Tcalcsi &) = delete;

    Vessanorcalcdefn *Vessanordata = nullptr; // not owned
    rxrecdefn rxrec;
    Othereyedefn othereyerec;
    tradiilist Radiilist;
    OLDProgdefn oldprogrec;
    double Indexconversion = 1;
    double DefAddconstant = 0.7;
    int polygonptr = 0;
    std::vector<QPoint> polygonpointarray; // at most 5001 points
    QRect rect;
    QStringList warnlist, errorlist;
    int ShapePoints = 360;
    bool Msucalc = false;
    tDrawmsusettings DrawMSUSettings;
    bool frontcurvefileloaded = false;
    std::unique_ptr<tfrontcurvefiledefn> frontcurvefile;
    bool ExternalCurvesProvided = false, ExternalPrismProvided = false, ExternalResultsProvided = false;
    CalcExternalResultsdefn ExternalResultsdata;
    bool Make_Calculation = true;
    bool UsingChart = false;
    Chartfiledefn Chartfiledata;
    bool RoundBlank = false;
    QString debugsource;
    QStringList debuglog;
    // Whether the calculation keeps its log in debuglog; the order engine keeps it only when it
    // writes it to a debug folder.
    bool keeplog = true;
    QString debugfolder;
    double rxstep = 0.12;
    std::unique_ptr<tradiilist> CribShape;
    int MinCribRadius = 0;
    bool CribShape_NotWanted = false, CribShapeBenefits = false, CribShapePossible = false;
    int TrepanAllowance = 0, MinimumUncutDiameter = 0, MinTrepan = 0;
    bool TrepanPlusOnly = false, OvalPlusOnly = false, CalcOvalAllowed = true;

    // Record, log and setters
    void initrxrec();
    void addlog(const QString &s);
    bool Vessanordatapresent() const { return Vessanordata != nullptr; }
    bool Calculationwanted() const { return Make_Calculation; }
    int getsafetyallowance() const;
    int findshaperadius(double angle) const;
    void loadradiilist(const QStringList *t);
    bool CribShapeProvided() const;
    void setrxcalculation(int cdia, int ceffdia, int csph, int ccyl, int caxis, int cadd, int cpd, int cht,
                          int chtdircode);
    void setprism(int ccalcprism, int ccalcprismdir, int chprism, const QString &chprismdir, int cvprism,
                  const QString &cvprismdir);
    void setframe(const QString &cframea, const QString &cframeb, const QString &cframedbl,
                  int cframetypecode, const tradiilist &radlist);
    void setlensdata(int clensform, int clensindex);
    void setrequest(int cfront, int ccent, int cedge);
    void setblank(int cblankh, int cblankv);
    void loadconfig(const tcalcresultsconfigdefn &aconfig);
    void LoadCurvesprovided(int eyecode);
    void LoadPrismprovided(int eyecode);
    void LoadExternalResults(int eyecode);

    // Front curve and chart
    void SetChartcalc(const QString &aChartcode);
    void loadchart(const QString &chartfilename);
    void CheckChart();
    void loadfrontcurvefile(const QString &afilename);
    int readcentrefromchart(int adia, int apower);

    // Validation and the calculation
    bool validateinputs();
    QString SimpleCalculate(bool aCheckRanges);
    int findedge(int Power, int Dia, int R) const;
    int calcmsu();
    void calchmovevmove();
    void CheckRing(int ringdia);
    void CalcTrepan(int &trepdia, int &crib, int &ellh, int pTrepanAllowance, int pMinimumUncutDiameter,
                    int pMinimumTrepan, bool pTrepanPlusOnly, bool pOvalPlusOnly, bool AllowOval);
    bool PlusPower() const;

    // Pictures
    void drawxsection(QPainter &t, int imwidth, int imheight);
    void drawmsu(QPainter &t, int imwidth, int imheight, int eyecode);
    // Back power (hundredths) of a surface with the sag over the diameter (mm when below 100).
    static int sagpowerat(int index, int diameter, int asphericity, int sag);

    // The rules of the rounds, as plain functions.
    // A round's passes end when the centre settled: centre change D (hundredths) after pass p.
    static bool passessettled(int p, int D, bool usingchart);
    // The centre asked when an oval needs an increase (10 at least, at most 0.80 mm more) and when the
    // knife edge falls short (at most 0.90 mm more).
    static int ovalincreaseshown(int increase);
    static int centreforoval(int centre, int increase);
    static int centreforknife(int centre, int shortfall);
    // Pixels per hundredth of a millimetre of the two pictures.
    static double xsectionscale(int imwidth, int imheight);
    double msuscale(int imwidth, int imheight) const;

    // Fits the oval (Ellw x Ellh) between the minimum size and the knife; false when the knife makes
    // it impossible. Needs lens data.
    bool ovalfitting();

    // Round-blank outline: width a, height b, diameter c (whole mm; c 0 means a + 1).
    void makeroundshape(int a, int b, int c);
    // Percent-of-add distribution of progressive lenses at an angle, times the add.
    int addatangle(double angle, int add) const;

private:
    // Power, prism and decentration
    int tostdindex(int power);
    void prismbasesfromdirections();
    void calcprismthin();
    void calcprism();
    void calcdecentprism();
    void mirrorprismbase();
    void findbetterprismthin();
    void compensatefront();
    void decentprismofmoves();

    // Front curve
    void choosefrontcurve();

    // Thickness pass and its steps
    void thicknesspass();
    // Stands for a thickness pass on the same start power as the pass just before it, with only the
    // front compensation run between the two (so with every other input the same).
    void repeatthicknesspass();
    struct pointpower {
        int f1 = 0, f2 = 0, power = 0;
        bool below = false; // executive point below the segment line
    };
    // Adds the add part of the lens form at the point (x, y) on the meridian; logs into lines when given.
    void addpart(double angle, int x, int y, pointpower &pp, QStringList *lines) const;
    int frontsagat(int f1, int dia) const;
    // calcsag, with the radius of each surface power worked out once per calculation engine.
    int sagat(int power, int diameter, int index, int asphericity) const;
    struct sagradiusentry {
        bool filled = false;
        int power = 0, index = 0;
        double radius = 0;
    };
    mutable std::array<sagradiusentry, 256> m_sagradii{};
    int prismthicknessat(double angle, int dia) const;
    // The same across a diameter on a meridian whose cosine against the prism base is worked out
    // (cosdeg(angle - calcprismbase + 180)), for callers that ask it for many diameters.
    int prismthicknessacross(double prismcos, int dia) const;
    int subschangeat(int dia, double angle);
    void writelastxyz();
    double addconstant() const;

    // Final edges, knife, oval, trepan, crib
    void finaledges();
    void knifeat(int angle, int allowance, int &dia, int &edge);
    void knifecheck(int round, QStringList &scratch);
    void knifeincreases(bool applied, QStringList &scratch);
    bool ovalforknife(QStringList &scratch);
    bool ovalfromshape(int widthlimit, int heightlimit, QStringList &scratch);
    bool ovalcheck(int w, int h, int widthlimit, int heightlimit, QStringList &scratch);
    void makecribshape();
    int ovalradius(double angle) const;
    int ovaldiameterat(double angle) const { return 2 * ovalradius(angle); }
    int minsizeat(int angle) const;
    int minovalheight() const;
    void lensdatablock(int round, QStringList &scratch);

    // Pictures
    void clearpolygon();
    void addpolygonpoint(int x, int y);
    void fillpolygon(QPainter &t, unsigned colour);

    void powerforms();
    int blankdiameter() const; // lens data's blank diameter, mm x 100

    bool m_rimless = false;
    int addatangleuncached(double angle, int add, double constant) const;
    struct addcache {
        bool filled = false;
        int add = 0;
        double constant = 0;
        std::array<int, 361> values{};
    };
    mutable addcache m_addcache;
    struct {
        bool filled = false, fromdata = false;
        int stated = 0;
        double fallback = 0, value = 0;
    } mutable m_addconstant;
    // Rounded angles of points, by place.
    int pointangleof(int x, int y) const;
    mutable int m_lastpointangle = 0; // the angle pointangleof worked out last
    struct anglecacheentry {
        bool valid = false;
        int x = 0, y = 0, angle = 0;
    };
    mutable std::array<anglecacheentry, 1024> m_anglecache{};
    // Where the points of a thickness pass lie (slots 1..362), kept from one pass to the next of a
    // calculation while m_samegeometry is set.
    struct pointgeometry {
        int radius = 0, x0 = 0, y0 = 0, diasag = 0;
    };
    struct {
        bool filled = false;
        int npoints = 0, hmove = 0, vmove = 0;
        std::array<pointgeometry, 363> points{};
    } m_geometry;
    bool m_samegeometry = false;
    // What a point of a thickness pass takes from the outline, the front curve, the add and the prism,
    // none of which a pass of the round changes: kept from one pass to the next while the values it
    // was made from (passkey) stay the same.
    struct passkey {
        int front = 0, add = 0, blankh = 0, blankv = 0, calcprism = 0, calcprismradius = 0, calcprismbase = 0;
        int catdia = 0, Asphpercent = 0, Bowldia = 0, carrier = 0, PrismDecentfudge = 0, fullrimallow = 0;
        int Stdcyl = 0, StdShapeAxis = 0;
        bool Lenticular = false, TracedFrame = false, Fullrim = false;
        QChar lensform;
        double Indexconversion = 0, addconstant = 0;
        bool operator==(const passkey &) const = default;
    };
    struct pointpass {
        int addf1 = 0, addpower = 0; // what the add part adds to F1 and to the power
        int cylpower = 0;            // the cylinder's power along the point's meridian
        bool below = false;
        int execdia = -1; // the diameter after the executive inset; -1 without it
        int x = 0, D = 0;
        int prismsub = 0, prismcat = 0, prismD = 0; // prism thickness at the diameter, the stock blank, D
        int fsD = 0, fscat = 0;                     // front sag over D and over the stock blank
        bool backfilled = false;                    // the back sag over D for the back power backf2
        int backf2 = 0, backsag = 0;
    };
    struct {
        bool filled = false;
        passkey key;
        std::array<pointpass, 363> points{};
    } m_pass;
    passkey currentpasskey() const;
    // Every input of a thickness pass's point loop, and what the loop left of the last pass worked
    // without the log: a later pass of the calculation with the same inputs comes out the same.
    // The generations count the times the points' geometry and what they take from the front were
    // worked out afresh.
    // What the record keeps of a pass's last point.
    struct lastpoint {
        int f1 = 0, f2 = 0, power = 0, fs = 0, bs = 0, prismsub = 0, x = 0, y = 0, D = 0, diamsu = 0, e = 0;
        int catedge = 0, catcentsub = 0;
    };
    struct loopinputs {
        int geometrygen = 0, passgen = 0, npoints = 0, hmove = 0, vmove = 0;
        int front = 0, basepower = 0, prismcentsub = 0, catdia = 0, mindiasag = 0, refindex = 0;
        int allowance = 0, minimumcentre = 0, reqedge = 0, reqcent = 0, frameedge = 0, rimlessthick = 0;
        int longradius = 0, bowlfsag = 0, bowlrsag = 0, carriersag = 0;
        bool worktodia = false, lenticular = false, rimless = false;
        QChar form;
        const void *lensdata = nullptr;
        bool operator==(const loopinputs &) const = default;
    };
    struct {
        bool filled = false;
        loopinputs in;
        Resultsdefn shaperadius{}, calcradius{}, CalculatedMSU{}, catsubchange{}, f1vals{}, f2vals{};
        Resultsdefn subchange{}, mincent{}, edgesub{}, calcedge{}, calccent{};
        int catcentsub = 0, catedge = 0, Catf1 = 0, Catf2 = 0, CatCalcPrismBase = 0, CatCalcPrism = 0;
        int CatCalcPrismradius = 0, CatMinCentSub = 0;
        double CatAngle = 0;
        int msu = 0, longradius = 0, centsub = 0, bowlfsag = 0, bowlrsag = 0, carriersag = 0, lastradius = 0;
        double msuangle = 0, maxcentsubangle = 0, lastangle = 0;
        lastpoint last;
    } m_lastloop;
    int m_geometrygen = 0, m_passgen = 0;
    // What the last thickness pass added to the edges of the two rimless points it did not work out
    // (an outline of 360 points) when it moved the centre; 0 when it did not.
    int m_passshift = 0;
    // The knife's points of one calculation, by angle (every fifth degree, slot angle / 5) and the
    // last few diameters asked there: the front sag with the add part and the prism thickness at that
    // point, and the last back sag asked. The rounds of a calculation come back to most of them.
    struct knifepoint {
        int D = 0, fs = 0, pt = 0, f2 = 0, bs = 0;
        bool backfilled = false;
    };
    struct knifeangle {
        int count = 0, next = 0;
        std::array<knifepoint, 8> at{};
    };
    std::vector<knifeangle> m_knifepoints; // made when the knife is first asked
    passkey m_knifekey;
    void forgetknifepoints();
    void checkknifepoints(); // before knifeat: forgets the points when what they came from changed
    // The oval for the knife found a height from the knife point.
    bool m_ovalknifeheight = false;
};
