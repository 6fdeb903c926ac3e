/*
 * Keeps the outcome of a calculation for both eyes: figures and texts that can be reset for a new
 * run, and two pictures per eye made on request. The pair object creates both eyes' results and
 * the configuration at once, so these are set from construction on; the lens data and engines
 * start out null.
 */
#include "calcresults.h"

teyeCalcresults::teyeCalcresults()
{
    CribShapeFound.init();
}

void teyeCalcresults::clear()
{
    // Only the listed members are reset; the pictures and their file names stay.
    for (QString *t : {&errorstr, &warnstr, &centstr, &thinstr, &thickstr, &thinanglestr, &thickanglestr,
                       &msustr, &SFManufname, &SFLensname, &SFInvencode})
        t->clear();
    for (int *v : {&nominal, &actual, &blankdia, &curve1, &curve2, &stdcyldiff, &BlankHpos, &BlankVpos,
                   &ProductionAxis, &WorkedInset, &Vmove, &Hmove, &PD, &WorkPrism, &WorkPrismAngle,
                   &SuggDecbyPrism, &knifesat, &zerosat})
        *v = 0;
    CatResults.clear();
}

void teyeCalcresults::setmsuimage(int pwidth, int pheight, const QString &pfilename)
{
    // A zero or negative size becomes one pixel, because QImage would otherwise be null and could
    // not be filled or painted on.
    msuimage = std::make_unique<QImage>(std::max(pwidth, 1), std::max(pheight, 1), QImage::Format_RGB32);
    msuimage->fill(Qt::white);
    msuimagefilename = pfilename;
}

void teyeCalcresults::setxsectimage(int pwidth, int pheight, const QString &pfilename)
{
    xsectimage = std::make_unique<QImage>(std::max(pwidth, 1), std::max(pheight, 1), QImage::Format_RGB32);
    xsectimage->fill(Qt::white);
    xsectimagefilename = pfilename;
}

void teyeCalcresults::freeimages()
{
    msuimage.reset();
    xsectimage.reset();
}

tcalcresults::tcalcresults()
    : righteye(std::make_unique<teyeCalcresults>()), lefteye(std::make_unique<teyeCalcresults>()),
      configsettings(std::make_unique<tcalcresultsconfigdefn>())
{
}

tcalcresults::~tcalcresults()
{
    righteye->freeimages();
    lefteye->freeimages();
}
