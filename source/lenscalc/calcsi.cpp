/*
 * Prepares a calculation engine and moves values in and out of its prescription record. Setters
 * round or truncate the inputs into the record, configuration and external results can replace the
 * calculated centre, edges and curves, and a chart or front curve file can be attached. The
 * record's eye code has to be set before the configuration is loaded, since it picks the stock
 * centre. Laboratory allowances, the translation hook and the shared front curve file are global
 * to the program, whereas each engine has its own shape, log and chart.
 */
#include "calcsi.h"

#include "labdata/catalogue/qvlshared.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

int labsafetyallowance = 100;
std::array<int, 9> defstdedge{80, 80, 180, 220, 220, 80, 180, 180, 250};
int labfullrimallowance = 100;
int calcsphlimit = 40;
int calccyllimit = 20;
int calcprismlimit = 15;
int calcaddlimit = 10;
std::unique_ptr<tfrontcurvefiledefn> sharedfrontcurvefile;

void setlabsafetyallowance(int value)
{
    if (value < 0)
        return;
    labsafetyallowance = std::min(value, 400);
}

int frametypeedge(const QString &frametype)
{
    // Names are compared exactly, case included; any other text, an empty one too, gets 80.
    if (frametype == QLatin1String("Supra") || frametype == QLatin1String("Plastic Safety") ||
        frametype == QLatin1String("Metal Safety"))
        return 180;
    if (frametype == QLatin1String("Thick Supra"))
        return 220;
    return 80;
}

namespace
{

tcalctranslation calctranslation = nullptr;

} // namespace

QString calclangtext(const QString &text)
{
    return calctranslation ? calctranslation(text) : text;
}

void setcalctranslation(tcalctranslation translation)
{
    calctranslation = translation;
}

int Catresultsdefn::subs(int dia) const
{
    // Diameters outside the table use its nearest end: 50 reads the entry for 55, and 90 the one
    // for 80, which is slot 25.
    return Catdia[static_cast<size_t>(std::clamp(dia, 55, 80) - 55)];
}

QString xyzdefn::asstring() const
{
    return hundredthstostr(x) + QLatin1Char(' ') + hundredthstostr(y) + QLatin1Char(' ') + hundredthstostr(z);
}

namespace
{

// Rounds hundredths to a step given in the unit (0.25 D, 0.50 mm), halves to even.
int roundtostep(int value, double step)
{
    // With a step of 0.25, 137 is 5.48 steps, so 5, giving 125. With a step of 0.5, 3175 is 63.5
    // steps and goes to the even 64, giving 3200.
    const double steps = std::nearbyint(value / 100.0 / step);
    // Rounded again before the cast, which would otherwise cut a product lying just under a whole
    // number down by one.
    return static_cast<int>(std::nearbyint(steps * step * 100.0));
}

} // namespace

Tcalcsi::Tcalcsi()
{
    // The record is new, so of initrxrec only the shape's set-up is left to do.
    Radiilist.init();
    ShapePoints = 360;
    // Percent of the add reached at 15k degrees (k = 24 also stands for 0 degrees).
    static const int addpercent[25] = {0,  2,  0,  0,  0,  0,  0,  0,  0,  0,  10, 15,
                                       22, 35, 55, 70, 85, 95, 95, 85, 60, 35, 12, 5};
    // Slot 0 stays unused. The table peaks at 95 percent in slots 17 and 18, that is at 255 and
    // 270 degrees.
    for (int k = 1; k <= 24; ++k) {
        oldprogrec.AddPerCent[static_cast<size_t>(k)] = addpercent[k];
        oldprogrec.DistPerCent[static_cast<size_t>(k)] = 100;
    }
    // The engine fills a file object of its own, so a later loadfrontcurvefile on this engine
    // loads into that object and not into the shared one.
    if (sharedfrontcurvefile) {
        frontcurvefile = std::make_unique<tfrontcurvefiledefn>();
        frontcurvefile->copyover(*sharedfrontcurvefile);
        frontcurvefileloaded = true;
    }
}

Tcalcsi::~Tcalcsi()
{
    // The log reaches the disk only here, when the engine is destroyed, and only if a debug folder
    // was set. Engines with the same folder and source name write to the same file.
    if (!debugfolder.isEmpty()) {
        const QString source = debugsource.isEmpty() ? QStringLiteral("Last") : debugsource;
        savelisttofile(debuglog, QDir(debugfolder).filePath(source + QStringLiteral("-calc.log")));
    }
}

void Tcalcsi::initrxrec()
{
    // Puts every field of the record back to its default, the eye code included, so the setters
    // must run after this. External results, chart and log are not touched.
    rxrec.clear();
    Radiilist.init();
    ShapePoints = 360;
}

void Tcalcsi::addlog(const QString &s)
{
    if (keeplog)
        debuglog.append(s);
}

int Tcalcsi::getsafetyallowance() const
{
    // Working to a diameter outranks both allowances. Otherwise a zero in the record means that
    // none was given, and the laboratory's value applies.
    if (rxrec.worktodia)
        return 0;
    return rxrec.CalcSafetyAllowance != 0 ? rxrec.CalcSafetyAllowance : labsafetyallowance;
}

int Tcalcsi::findshaperadius(double angle) const
{
    // An infinite or NaN angle gives radius 0 and never reaches the lookup.
    if (!std::isfinite(angle))
        return 0;
    return Radiilist.findradiusforangle(angle);
}

void Tcalcsi::loadradiilist(const QStringList *t)
{
    if (t)
        Radiilist.load(*t);
}

bool Tcalcsi::CribShapeProvided() const
{
    // An outline of 10 points or fewer counts as not provided.
    return CribShape && CribShape->readcount() > 10;
}

void Tcalcsi::setrxcalculation(int cdia, int ceffdia, int csph, int ccyl, int caxis, int cadd, int cpd,
                               int cht, int chtdircode)
{
    rxrec.nomdia = cdia;
    rxrec.effdia = ceffdia;
    // Powers go to quarter dioptres and lengths to half millimetres; diameters and axis are taken
    // as given.
    rxrec.sph = roundtostep(csph, 0.25);
    rxrec.cyl = roundtostep(ccyl, 0.25);
    rxrec.add = roundtostep(cadd, 0.25);
    rxrec.axis = caxis;
    rxrec.farpd = roundtostep(cpd, 0.5);
    rxrec.nearpd = rxrec.farpd;
    rxrec.ht = roundtostep(cht, 0.5);
    rxrec.htdir = strfirstchar(inttostrsafe(chtdircode));
}

void Tcalcsi::setprism(int ccalcprism, int ccalcprismdir, int chprism, const QString &chprismdir, int cvprism,
                       const QString &cvprismdir)
{
    rxrec.prism = ccalcprism;
    rxrec.prismbase = ccalcprismdir;
    rxrec.hprism = chprism;
    rxrec.hpdir = chprismdir;
    rxrec.vprism = cvprism;
    rxrec.vpdir = cvprismdir;
}

void Tcalcsi::setframe(const QString &cframea, const QString &cframeb, const QString &cframedbl,
                       int cframetypecode, const tradiilist &radlist)
{
    Radiilist.copyradii(radlist);
    // Integer division drops the hundredths, so sizes are cut, not rounded, to a tenth of a
    // millimetre: 5237 becomes 5230.
    rxrec.shapea = strtohundredths(cframea) / 10 * 10;
    rxrec.shapeb = strtohundredths(cframeb) / 10 * 10;
    Radiilist.amendshape(rxrec.shapea, rxrec.shapeb);
    Radiilist.findabed();
    rxrec.shapedbl = strtohundredths(cframedbl) / 10 * 10;
    // Read only after amendshape and findabed have run, so that the value belongs to the amended
    // outline and not to the one copied in.
    rxrec.shapeed = Radiilist.ed / 10 * 10;
    Radiilist.dbl = rxrec.shapedbl;
    rxrec.frametype = frametypetostr(cframetypecode);
}

void Tcalcsi::setlensdata(int clensform, int clensindex)
{
    rxrec.lensform = strfirstchar(inttostrsafe(clensform));
    rxrec.refindex = clensindex;
}

void Tcalcsi::setrequest(int cfront, int ccent, int cedge)
{
    // A front of 0 is stored as -9999, while centre and edge keep a zero as it is.
    rxrec.requestfront = cfront == 0 ? -9999 : cfront;
    rxrec.requestcent = ccent;
    rxrec.requestedge = cedge;
}

void Tcalcsi::setblank(int cblankh, int cblankv)
{
    // The flag tells a blank placed at 0, 0 from one whose position was never given.
    rxrec.blankpositionspecified = true;
    rxrec.blankh = cblankh;
    rxrec.blankv = cblankv;
}

void Tcalcsi::loadconfig(const tcalcresultsconfigdefn &aconfig)
{
    RoundBlank = aconfig.fullsize;
    // The eye code is read from the record here; after initrxrec it is 0, which selects the right
    // eye's stock centre.
    const QString stock = rxrec.eyecode == 0 ? aconfig.rstockcent : aconfig.lstockcent;
    if (!stock.isEmpty()) {
        ExternalResultsProvided = true;
        // Only the centre is supplied. While the external edges are still zero,
        // LoadExternalResults shifts the calculated edges to match it.
        ExternalResultsdata.Cent_Subs = strtohundredths(stock);
    }
}

void Tcalcsi::LoadCurvesprovided(int)
{
    if (ExternalResultsdata.CurvesProvided) {
        rxrec.CurveA = ExternalResultsdata.CurveA;
        rxrec.CurveB = ExternalResultsdata.CurveB;
    }
}

void Tcalcsi::LoadPrismprovided(int)
{
    if (ExternalResultsdata.PrismProvided) {
        rxrec.calcprism = ExternalResultsdata.Prismval;
        rxrec.calcprismbase = ExternalResultsdata.PrismAng;
    }
}

void Tcalcsi::LoadExternalResults(int eyecode)
{
    addlog(QStringLiteral("Apply external results"));
    // Must be taken before the centre is overwritten on the next line, as the branch without
    // external edges needs the difference.
    const int change = ExternalResultsdata.Cent_Subs - rxrec.centsub;
    rxrec.centsub = ExternalResultsdata.Cent_Subs;
    // The edge at 1 degree stands for the whole table: zero there means that no external edges
    // were given.
    if (ExternalResultsdata.Edge_Subs[1] != 0) {
        for (int i = 1; i <= 360; ++i) {
            int at = i;
            if (eyecode == 1) {
                // Mirrors the angle for the left eye and brings it back into 1 to 360: 30 goes to
                // 150, 180 to 360, and 200 to 340.
                at = 180 - i;
                while (at < 1)
                    at += 360;
            }
            rxrec.edgesub[static_cast<size_t>(at)] = ExternalResultsdata.Edge_Subs[static_cast<size_t>(i)];
        }
        // Starting values that ordinary thicknesses replace at once. The strict comparisons below
        // keep the smallest angle when several edges are equal.
        rxrec.thinedge = 99999;
        rxrec.thickedge = 0;
        for (int i = 1; i <= 360; ++i) {
            const int e = rxrec.edgesub[static_cast<size_t>(i)];
            if (e < rxrec.thinedge) {
                rxrec.thinedge = e;
                rxrec.thinedgeangle = i;
            }
            if (e > rxrec.thickedge) {
                rxrec.thickedge = e;
                rxrec.thickedgeangle = i;
            }
        }
    } else {
        // A new centre moves each edge by the same amount: from 220 to 250, all 360 gain 30. The
        // angles of the thinnest and thickest edge therefore stay valid.
        for (int i = 1; i <= 360; ++i)
            rxrec.edgesub[static_cast<size_t>(i)] += change;
        rxrec.thinedge += change;
        rxrec.thickedge += change;
    }
    LoadCurvesprovided(eyecode);
    // Comes last, when the centre, the edges and any provided curves are already in the record.
    powerforms();
}

void Tcalcsi::SetChartcalc(const QString &aChartcode)
{
    // Cleared first so that an empty code switches off a chart used earlier.
    UsingChart = false;
    if (!aChartcode.isEmpty())
        loadchart(aChartcode);
}

void Tcalcsi::loadchart(const QString &chartfilename)
{
    if (QFileInfo::exists(chartfilename)) {
        Chartfiledata.loadfromfile(chartfilename);
        UsingChart = true;
        addlog(QStringLiteral("Chart data loaded"));
    } else {
        // The data of a chart loaded before stays in memory, so UsingChart has to be checked
        // before reading from it.
        UsingChart = false;
    }
}

void Tcalcsi::CheckChart()
{
    UsingChart = false;
    if (Vessanordata && !Vessanordata->Chartfilename.isEmpty()) {
        // addlog makes the same test; testing here as well saves building the text when no log is
        // kept.
        if (keeplog)
            addlog(QStringLiteral("Using chart ") + Vessanordata->Chartfilename);
        loadchart(Vessanordata->Chartfilename);
    }
}

void Tcalcsi::loadfrontcurvefile(const QString &afilename)
{
    if (frontcurvefile) {
        // The file is read again only when its name differs from the one already held.
        if (frontcurvefile->ffilename != afilename)
            frontcurvefile->loadfromfile(afilename);
        return;
    }
    frontcurvefile = std::make_unique<tfrontcurvefiledefn>();
    frontcurvefile->loadfromfile(afilename);
    frontcurvefileloaded = true;
}

int Tcalcsi::readcentrefromchart(int adia, int apower)
{
    // The chart takes the power first and the diameter second, the reverse of this method's order.
    // Both are int, so the compiler would not notice a swap.
    const int result = Chartfiledata.findcentrefromchart(apower, adia);
    if (keeplog)
        addlog(QStringLiteral("Centre from chart for dia ") + hundredthstostrpad6(adia) +
               QStringLiteral(", power") + hundredthstostrpad6(apower) + QStringLiteral("=") +
               hundredthstostrpad6(result));
    return result;
}
