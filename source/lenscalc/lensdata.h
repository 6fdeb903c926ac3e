#pragma once
// What goes into a calculation besides the prescription: the lens product's data, the two-eye
// configuration and what the minimum-size picture shows.

#include "foundation/namevaluelist.h"

#include <QChar>
#include <QString>

#include <array>
#include <memory>

// One row of the edge chart: -6.00 D to +6.00 D in quarter dioptres.
using EdgeSubsChartrowdefn = std::array<int, 49>;

class Vessanorcalcdefn
{
public:
    Vessanorcalcdefn();
    ~Vessanorcalcdefn();
    Vessanorcalcdefn(const Vessanorcalcdefn &) = delete;
    Vessanorcalcdefn &operator=(const Vessanorcalcdefn &) = delete;

    bool dataloaded = false;
    QString SFManufname, SFLensname, SFManufcode, Bramwyncode, Lenscode, OPCcode, Commercialcode;
    QChar SFEyecode;
    int actualcurve = 0, nominalcurve = 0, blankdia = 0, effdia = 0, definset = 0, deftop = 0, addused = 0;
    int blankh = 0, blankv = 0, prismthinappliedabove = 0, effactualcurve = 0, prismthinpercent = 0;
    int builtinthin = 0, add_constant = 0;
    bool BlockOffcentresetting = false, Rotatesegsetting = false, AllowDecentrationbyPrism = false;
    bool AddDecentforPrismtoHmove = false, FullSizeUncuts = false;
    int SegmentWidth = 0, SegmentHeight = 0, AsphericPercentage = 0, SafetyAllowance = 0, FrameEdge = 0;
    int Rimlesssubs = 0, Forcecentre = 0, ForceDecentrationbyPrism = 0, ForceHCLOC = -999,
        Blankcentresubs = 0;
    int Blankedgesubs = 0, Mincentresubs = 0, Minedgesubs = 0, AverageSubs = 0;
    bool OConDatum = false, WorkPrismforDecentration = false;
    QChar Eyechar;
    QString ToolMaterialcodes;
    // Rows 50 mm to 90 mm in 5 mm steps.
    std::array<EdgeSubsChartrowdefn, 9> EdgeSubsChart{};
    QChar Lensform; // 'L' or 'O': lenticular
    bool Polarised = false, Reactive = false, Plastic = false;
    int ForcePrismthin = -1; // -1: none
    QString ForceRing;
    int ForceRingdia = 0, ForceEllw = 0, ForceEllh = 0;
    bool ForceNoCribShape = false, ForceExact = false, ForceMesh = false;
    int LensIndex = 0;
    QChar LensMaterialcode;
    QString SmoothChart;
    bool ThinnerEdge = false;
    int MinSurfaceDia = 0, MinUncutDia = 0;
    QString Chartfilename;
    bool InventoryActive = false;
    QString PrintMessage, ForceMacroid;
    int Enginecode = 0, Corridor = 0;
    QString Freeformlensid, EngraveID, AltEngrave, EngraveMatid, EngraveCorrid, InkMarkID, InkMaskID, BCERIN,
        BCERUP, GenMatID;
    int FreeformFitthtmin = 0, FreeformFitthtmax = 0, FreeformFitthtstep = 0, FreeformFittMultiplier = 0;
    int FreeformFitthtAdjust = 0;
    QString FreeformFitthtmacro, FreeformFitthtWanted, FreeFormTags;
    int Mintrepandia = 0, Minellhwithprism = 0, Minellhwithoutprism = 0, KnifeSmooth = 0, KeepKnifeAbove = 0;
    int KnifeAllowance = 0, OvalDiffLimit = 0, Lenticbowl = 0, Lenticcarrier = 0;
    bool CribtoShape = false, Revformula = false, OvalNearPD = false;
    std::unique_ptr<tnamevaluelist> Techinfo;
    bool AllowOval = true;
    int TrepanAllowance = 0, MinTrepan = 0;
    bool ConsiderOvalinSubs = false, TrepanPlusOnly = false, OvalPlusOnly = false;

    bool present() const { return dataloaded; }
    void ClearForceValues();
    void ClearSubsChart();
    // Fills the empty rows from 50 mm up to the diameter (whole mm) with the row.
    void AddSubschart(int dia, const EdgeSubsChartrowdefn &t);
    // Copies each row with data into the next row up when that one is empty.
    void FillupEdgechart();
    bool forceprismthinset() const { return ForcePrismthin != 0 && ForcePrismthin != -1; }
    bool freeformengine() const;
    void AddTechnical(const QString &atag, const QString &avalue);
};

class tcalcresultsconfigdefn
{
public:
    bool fullsize = false;
    QString rstockcent; // millimetres
    QString lstockcent;
};

class tDrawmsusettings
{
public:
    tDrawmsusettings();

    bool DrawOval = false, DrawKnife = false, ConventionalEdge = true, DrawShapeCent = true;
    bool DrawPD = false, DrawPDht = false, Draw_CribShape = false, ShowDims = false;
    int Decx = 0, Decy = 0, corridor = 0;
    bool ShowOval = true, ShowMSU = true, ShowCrib = true, ShowKnife = true;

    void reset();
    void configurevisibility(bool aMSU, bool aOval, bool aKnife, bool aCrib);
};
