#pragma once
// What the order engine keeps of a calculation besides the engine's record: one eye's results with its
// two pictures, and both eyes with their lens data, engines and configuration.

#include "calcsi.h"

#include <QImage>
#include <QString>

#include <memory>

class teyeCalcresults
{
public:
    teyeCalcresults();

    QString errorstr, warnstr, centstr, thinstr, thickstr, thinanglestr, thickanglestr, msustr;
    std::unique_ptr<QImage> msuimage, xsectimage;
    QString msuimagefilename, xsectimagefilename;
    QString SFInvencode, SFManufname, SFLensname, SFManufcode;
    int nominal = 0, actual = 0, effactual = 0, blankdia = 0, curve1 = 0, curve2 = 0, knifesat = 0,
        zerosat = 0;
    int stdcyldiff = 0, BlankHpos = 0, BlankVpos = 0, ProductionAxis = 0, WorkedInset = 0, Vmove = 0,
        Hmove = 0;
    int HMovecent = 0, sgocin = 0, sgocup = 0, PD = 0, WorkPrism = 0, WorkPrismAngle = 0, PrismThin = 0;
    int PrismThinAng = 0, HCLOC = 0, OCAboveseg = 0, SuggDecbyPrism = 0, SuggPrismthin = 0, Ringdia = 0;
    int Ringht = 0, Ringsubs = 0;
    QString Ringname, Ringseq;
    QChar Ringtype;
    QString SFInventorycode;
    int Reqx = 0, Reqy = 0, Decx = 0, DbyP = 0, CalcAllowance = 0, LongShapeRadius = 0, LongShapeAngle = 0;
    Catresultsdefn CatResults;
    bool Decentredinthedesign = false;
    int DesignMSU = 0;
    Resultsdefn MSUResults{};
    int CribAxis = 0;
    tradiilist CribShapeFound;
    int Results_MinCribRadius = 0;

    void clear();
    // A picture of the size, white, to be saved under the file name.
    void setmsuimage(int pwidth, int pheight, const QString &pfilename);
    void setxsectimage(int pwidth, int pheight, const QString &pfilename);
    void freeimages();
};

class tcalcresults
{
public:
    tcalcresults();
    ~tcalcresults();
    tcalcresults(const tcalcresults &) = delete;
    tcalcresults &operator=(const tcalcresults &) = delete;

    std::unique_ptr<teyeCalcresults> righteye, lefteye;
    std::unique_ptr<Vessanorcalcdefn> rightVessanordata, leftVessanordata;
    std::unique_ptr<Tcalcsi> rightcalc, leftcalc;
    std::unique_ptr<tcalcresultsconfigdefn> configsettings;
    QString X3DName;
    bool MSUShow = false, MSUShowEdges = false, WorkedtoDia = false;
    std::unique_ptr<tradiilist> leftradiilist;
};
