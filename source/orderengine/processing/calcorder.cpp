// The engine's side of the calculation: the whole-order calculation with its pictures, the check
// that an order carries what a calculation needs, the frame PD and a lens's decentration defaults.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcresults.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/processing/calcdriver.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <QFile>

#include <cmath>
#include <memory>

namespace
{

// Rounds in the default floating-point mode, so a tie goes to the even neighbour: 2.5 gives 2 and
// 3.5 gives 4. The optical diameters below depend on this.
int roundint(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// An empty name or a file that can't be opened gives an empty string, so callers need no separate
// check that a picture was made.
QString base64offile(const QString &name)
{
    QFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll().toBase64());
}

// Joins elements 1 to 360 with commas. The index is one-based, so element 0 is left out of the
// text and the array must reach index 360.
QString msuresultstext(const Resultsdefn &values)
{
    QStringList parts;
    for (int k = 1; k <= 360; ++k)
        parts.append(QString::number(values[static_cast<size_t>(k)]));
    return parts.join(QLatin1Char(','));
}

// Copies one eye's results into the order's own summary, so they outlive the results object, which
// may be only a local of the caller.
void fillsummary(tcalcresultsdefn &summary, const teyeCalcresults &eye)
{
    summary.cent = eye.centstr;
    summary.thin = eye.thinstr;
    summary.thick = eye.thickstr;
    summary.thinangle = eye.thinanglestr;
    summary.thickangle = eye.thickanglestr;
    summary.catresults.Catdia = eye.CatResults.Catdia;
    summary.catresults.Catedge = eye.CatResults.Catedge;
    summary.msuresults = msuresultstext(eye.MSUResults);
    summary.msuimagename = eye.msuimagefilename;
    summary.front = eye.actual;
}

} // namespace

// For callers who need only what lands in the order record: the detailed results go with the local
// object, while the summaries, diameters and messages remain.
void tQVLDatadefn::calculatedia(QStringList &errorlist, QStringList &adviselist, int jpegaction,
                                bool fullcalc)
{
    tcalcresults results;
    calculatediafull(errorlist, adviselist, jpegaction, fullcalc, &results);
}

// Prepares the shapes, range rows and picture settings, runs docalculation, then copies errors,
// diameters and summaries back. Bit 1 of jpegaction asks for picture files and bit 2 for their
// content as base64 text, so 3 asks for both. calcresult may be null.
void tQVLDatadefn::calculatediafull(QStringList &errorlist, QStringList &adviselist, int jpegaction,
                                    bool fullcalc, tcalcresults *calcresult)
{
    const int source = strtointsafe(inp.shapesource);
    // Shapes 1 to 69 start again from the data object's current shape on each run, so resizing to
    // the frame's A and B isn't applied on top of an earlier resize. Number 99 passes the validity
    // check but keeps the shape already in inpshapelist.
    if (source == 1 && inp.Shapeselected >= 1 && inp.Shapeselected <= 69) {
        *inpshapelist = dataobj->Currentshapelist;
        inpshapelist->amendshape(strtohundredths(inp.framea), strtohundredths(inp.frameb));
    }
    // Holds a separate left-eye shape, which only source 2 can supply. It stays null otherwise.
    std::unique_ptr<tradiilist> templeft;
    if (source == 2) {
        // The OMA records win over a stored left shape. That one is used only when there are no
        // records, and only if it has more than 10 points.
        if (!omafile->omalist.isEmpty()) {
            templeft = std::make_unique<tradiilist>();
            tradiilist right;
            inpshapelist->extractradiilistfromomalist2(omafile->omalist, &right, templeft.get(), true);
            // When the records yield no right-eye points, the shape already held is kept rather
            // than replaced by an empty one.
            if (right.readcount() > 0)
                *inpshapelist = right;
        } else if (leftshapelist && leftshapelist->readcount() > 10) {
            templeft = std::make_unique<tradiilist>(*leftshapelist);
        }
    }
    std::unique_ptr<tcalcresults> made;
    if (!calcresult) {
        made = std::make_unique<tcalcresults>();
        calcresult = made.get();
    }
    // One list of range rows serves both eyes. It follows the right lens code, and the left code
    // counts only when the right one is empty.
    Makerangedatalist(!inp.rlenscode.isEmpty() ? inp.rlenscode : inp.llenscode, inprangedatalist);
    bool msuflag = !fullcalc;

    usersessiondefn &us = *Usersessiondata;
    if ((jpegaction & 1) != 0 && !us.LabJpegsfolder.isEmpty()) {
        const QString folder = addpathdelimiter(us.LabJpegsfolder);
        const QString ref = makesafename(inp.jobreference, false);
        // One call in ten clears out pictures older than a day.
        if (platform::random(10) == 1)
            purgeoldfiles(folder, QStringLiteral("*.jpeg"), 1);
        // The names depend only on the eye, the kind of picture and the job reference. A ref of
        // 1234 gives RMSU1234.jpeg, RXSECT1234.jpeg, LMSU1234.jpeg and LXSECT1234.jpeg, so
        // recalculating a job uses the same names again.
        calcresult->righteye->setmsuimage(us.LabJpegswidth, us.LabJpegsheight,
                                          folder + QStringLiteral("RMSU") + ref + QStringLiteral(".jpeg"));
        calcresult->righteye->setxsectimage(us.LabJpegswidth, us.LabJpegsheight,
                                            folder + QStringLiteral("RXSECT") + ref +
                                                QStringLiteral(".jpeg"));
        calcresult->lefteye->setmsuimage(us.LabJpegswidth, us.LabJpegsheight,
                                         folder + QStringLiteral("LMSU") + ref + QStringLiteral(".jpeg"));
        calcresult->lefteye->setxsectimage(us.LabJpegswidth, us.LabJpegsheight,
                                           folder + QStringLiteral("LXSECT") + ref + QStringLiteral(".jpeg"));
        calcresult->MSUShow = true;
        calcresult->MSUShowEdges = us.LabJpegsShowEdges;
        // Pictures need the full calculation, so this overrides a caller who passed fullcalc as
        // false.
        msuflag = false;
    }
    // The left shape is handed over only if it has as many points as the right one, and a left
    // shape the caller already put in the results is kept. This must happen before docalculation
    // reads them.
    if (templeft && templeft->readcount() == inpshapelist->readcount() && !calcresult->leftradiilist)
        calcresult->leftradiilist = std::make_unique<tradiilist>(*templeft);

    docalculation(*this, inp, *inpshapelist, inprangedatalist, *calcresult, msuflag);

    const QString rerr = calcresult->righteye->errorstr, lerr = calcresult->lefteye->errorstr;
    // An identical message for both eyes is reported once without a side. Differing messages each
    // get their side in front, and an eye without an error adds nothing.
    if (rerr != lerr) {
        if (!rerr.isEmpty())
            errorlist.append(getmess(QStringLiteral("Right")) + QLatin1Char(' ') + rerr);
        if (!lerr.isEmpty())
            errorlist.append(getmess(QStringLiteral("Left")) + QLatin1Char(' ') + lerr);
    } else if (!rerr.isEmpty()) {
        errorlist.append(rerr);
    }
    // The physical diameters must be stored first, because calculateOpticaldia reads them from the
    // order. The two empty arguments mean that neither optical diameter is preset.
    inp.rphysicaldia = physicaldiafrommsu(calcresult->righteye->msustr);
    inp.lphysicaldia = physicaldiafrommsu(calcresult->lefteye->msustr);
    inp.calculateOpticaldia(QString(), QString());
    fillsummary(inp.Rcalc, *calcresult->righteye);
    fillsummary(inp.LCalc, *calcresult->lefteye);
    // Read after the calculation, when the picture files can exist. Both lines are added even if a
    // picture is unavailable, in which case nothing follows the equals sign.
    if ((jpegaction & 2) != 0) {
        adviselist.append(QStringLiteral("RJPEG=") + base64offile(calcresult->righteye->msuimagefilename));
        adviselist.append(QStringLiteral("LJPEG=") + base64offile(calcresult->lefteye->msuimagefilename));
    }
    if ((jpegaction & 1) != 0)
        addsessionlog(QStringLiteral("Jpegs=") + calcresult->righteye->msuimagefilename);
}

void tQVLDatadefn::CheckForCalculationValidity(QStringList &ErrorList)
{
    bool outside = false;
    CheckForCalculationValidity(ErrorList, true, outside);
}

// Messages are appended to ErrorList and earlier ones stay, so the caller starts with an empty
// list if it wants only these.
void tQVLDatadefn::CheckForCalculationValidity(QStringList &ErrorList, bool aCheckRanges,
                                               bool &IsOutsiderange)
{
    auto add = [&ErrorList](const QString &text) {
        if (!text.trimmed().isEmpty())
            ErrorList.append(text);
    };
    auto eyemess = [this](bool right, const char *text) {
        return getmess(right ? QStringLiteral("Right") : QStringLiteral("Left")) + QLatin1Char(' ') +
               getmess(QString::fromLatin1(text));
    };
    // An eye counts only with an index above 1450 and a power. An eye that doesn't count skips the
    // per-eye checks below, so an order for one eye can pass.
    const bool rcount = inp.rrefindex > 1450 && rightpowerspecified();
    const bool lcount = inp.lrefindex > 1450 && leftpowerspecified();
    if (!rcount && !lcount)
        ErrorList.append(QStringLiteral("Lens not specified"));
    for (int e = 0; e <= 1; ++e) {
        const bool right = e == 0;
        if (!(right ? rcount : lcount))
            continue;
        const int form = right ? inp.rlensform : inp.llensform;
        const int addv = strtohundredths(right ? inp.radd : inp.ladd);
        // Tests the text and not the number, so a sphere entered as 0.00 is accepted and only a
        // blank is reported.
        if ((right ? inp.rsph : inp.lsph).trimmed().isEmpty())
            add(eyemess(right, "lens needs a sphere value"));
        if (form == 1 && addv != 0)
            add(eyemess(right, "Single vision lens should not have an add"));
        // Form 5 is exempt from both add checks: it passes with or without an add.
        if (form != 1 && form != 5 && addv == 0)
            add(eyemess(right, "lens needs an add value"));
    }
    IsOutsiderange = false;
    if (aCheckRanges) {
        // Comparing sizes makes the flag reflect only what checkranges added, not the messages
        // already in the list.
        const int before = ErrorList.size();
        checkranges(ErrorList);
        IsOutsiderange = ErrorList.size() > before;
    }
    const int source = strtointsafe(inp.shapesource);
    // With no frame shape to work from, each counted eye must bring its own physical diameter.
    if (source == 0) {
        if (rcount && strtoroundedint(inp.rphysicaldia) == 0)
            add(eyemess(true, "diameter needed"));
        if (lcount && strtoroundedint(inp.lphysicaldia) == 0)
            add(eyemess(false, "diameter needed"));
    } else if (source >= 1 && source <= 5) {
        // Source 1 needs a shape number, either 1 to 69 or 99, while sources 2 to 5 need points
        // already loaded in inpshapelist.
        if ((source == 1 &&
             !((inp.Shapeselected >= 1 && inp.Shapeselected <= 69) || inp.Shapeselected == 99)) ||
            (source >= 2 && inpshapelist->readcount() == 0))
            add(getmess(QStringLiteral("A shape needs to be selected")));
        if (source == 1) {
            if (strtoroundedint(inp.framea) == 0)
                add(getmess(QStringLiteral("Frame A needs a value")));
            if (strtoroundedint(inp.frameb) == 0)
                add(getmess(QStringLiteral("Frame B needs a value")));
            if (strtoroundedint(inp.framedbl) == 0)
                add(getmess(QStringLiteral("DBL needs a value")));
        }
        if (inp.frametype.isEmpty())
            add(getmess(QStringLiteral("Frame type needs a selection")));
        for (int e = 0; e <= 1; ++e) {
            const bool right = e == 0;
            if (!(right ? rcount : lcount))
                continue;
            const QString &pdtext = right ? inp.rpd : inp.lpd;
            const int pd = strtohundredths(pdtext), near = strtohundredths(right ? inp.rnearpd : inp.lnearpd);
            const int form = right ? inp.rlensform : inp.llensform;
            // A near PD alone is enough here, and only an empty text counts as missing. Form 2 is
            // held to more by the next check.
            if (pd == 0 && near == 0 && pdtext.isEmpty())
                add(eyemess(right, "PD needs a value"));
            // Reports exactly one of the two being zero, such as a distance PD of 31.5 with no
            // near PD.
            if (form == 2 && ((pd == 0) != (near == 0)))
                add(eyemess(right, "Bifocal needs near and distance pd entered"));
            const QString &httext = right ? inp.rht : inp.lht;
            const int dir = right ? inp.rhtdircode : inp.lhtdircode;
            // Forms other than 1 must have a numeric height. After that, a zero height is accepted
            // only with direction code 0. Form 1 may also leave the height empty when the code is
            // negative, but an empty height with code 2 is reported.
            if (form != 1 && !isnumberstrnonempty(httext))
                add(eyemess(right, "Direction needs a value"));
            else if (!(form == 1 && httext.isEmpty() && dir < 0) && strtohundredths(httext) == 0 && dir != 0)
                add(eyemess(right, "Direction needs a value"));
        }
    } else {
        add(getmess(QStringLiteral("A shape source needs to be selected")));
    }
}

int tQVLDatadefn::calcframepd()
{
    return inp.calcframepd();
}

bool tQVLDatadefn::findlensdecentration(const QString &lenscode, int &fitth, int &fittv, int &definset,
                                        bool &availableinfinishedonly, QString &defadd, double &rxstep,
                                        bool &planoonly)
{
    // Every output is reset before the lookup, so an unknown code leaves zeros and blanks, not
    // values from an earlier lens.
    fitth = fittv = definset = 0;
    availableinfinishedonly = false;
    defadd.clear();
    rxstep = 0;
    planoonly = false;
    tdataobj &d = *dataobj;
    // The range list is loaded on first use; an empty file name marks it as not yet loaded.
    if (d.CurrentRangeDatafilename.isEmpty())
        d.LoadRangelist();
    const QString code = lenscode.trimmed().toUpper();
    const int at = d.rangehashedlist.indexofname(code);
    if (at < 0) {
        addsessionlog(QStringLiteral("No range data for ") + code);
        return false;
    }
    // One lens code can map to several rows, given as row numbers separated by semicolons.
    const QString listtext = d.rangehashedlist.valueat(at);
    const QStringList numbers = listtext.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    rangesdetaildefn r;
    bool decoded = false;
    for (int i = 0; i < numbers.size(); ++i) {
        const int row = strtointsafe(numbers.at(i).trimmed());
        // A row number outside the table is logged and skipped, so the remaining rows still get
        // their chance.
        if (row < 0 || row >= d.rangedatalist.size()) {
            addsessionlog(QStringLiteral("Range data look up error ") + numbers.at(i) + QLatin1Char(' ') +
                          QString::number(i) + QLatin1Char(' ') + listtext);
            continue;
        }
        // Stops once a row of a type other than F has been decoded. With rows 4;9;12, where 4 is
        // type F and 9 is not, the values come from 9 and row 12 is never read. If all are F, the
        // last one supplies the values and the flag stays true.
        if (decoded && !availableinfinishedonly)
            break;
        r.clear();
        r.rangesdecode(d.rangedatalist.at(row));
        decoded = true;
        fitth = strtohundredths(r.infitth);
        fittv = strtohundredths(r.infittv);
        definset = strtohundredths(r.ininset);
        // A default add exists only when the lower and upper limits are the same text, leaving a
        // single possible add.
        defadd = r.inlowadd1 == r.inuppadd1 ? r.inlowadd1 : QString();
        availableinfinishedonly = r.inrangetype == QLatin1String("F");
    }
    // r still holds the last row decoded, the same one that supplied the values above. A step text
    // of 0.25 becomes 25 hundredths and then 0.25.
    if (decoded) {
        const QString clean = r.cleanpowerstep();
        rxstep = clean.isEmpty() ? 0 : strtohundredths(clean) / 100.0;
        planoonly = r.inprism.trimmed() == QLatin1String("~");
    }
    return false;
}

// Derives each eye's optical diameter from its physical one, in whole millimetres. A preset text
// is taken unchanged, and a physical diameter of zero leaves the optical one empty.
void tInputdefn::calculateOpticaldia(const QString &roptdiaset, const QString &loptdiaset)
{
    auto eye = [this](QString &optical, const QString &set, const QString &physical, int form,
                      const QString &pd, const QString &nearpd, int fitth, int definset,
                      const QString &decbyprism) {
        optical.clear();
        if (!set.isEmpty()) {
            optical = set;
            return;
        }
        const int D = strtoroundedint(physical);
        if (D == 0)
            return;
        const bool todia = strtointsafe(shapesource) == 0;
        const int framepd = strtohundredths(framea) + strtohundredths(framedbl);
        int result;
        if (form == 2 && !todia && strtohundredths(pd) != 0 && strtohundredths(nearpd) != 0) {
            if (OpticalisPhysicalonbifo) {
                optical = physical;
                return;
            }
            // Dividing hundredths by 50 converts to millimetres and doubles, since moving the
            // centre by some distance widens the diameter by twice that. If the near and distance
            // decentrations differ by 250, 5 mm is added, so 65 becomes 70.
            result = D + roundint((pdtodecentration(strtohundredths(nearpd), framepd) -
                                   pdtodecentration(strtohundredths(pd), framepd)) /
                                  50.0);
        } else {
            // Other cases use the lens's own horizontal offset: a fitth of 150 adds 3 mm. For form
            // 2 ordered by diameter, a non-zero inset is used in its place.
            result = D + roundint(fitth / 50.0);
            if (form == 2 && todia && definset != 0)
                result = D + roundint(definset / 50.0);
        }
        // Starts again from D, so the prism decentration replaces the earlier allowance and isn't
        // added to it. With D 65, a text of 1.20 gives 120 / 50 = 2.4, rounded to 2, hence 67.
        if (todia && !decbyprism.trimmed().isEmpty())
            result = D + roundint(strtohundredths(decbyprism) / 50.0);
        optical = QString::number(result);
    };
    eye(ropticaldia, roptdiaset, rphysicaldia, rlensform, rpd, rnearpd, rfitth, rdefinset, rdecbyprism);
    eye(lopticaldia, loptdiaset, lphysicaldia, llensform, lpd, lnearpd, lfitth, ldefinset, ldecbyprism);
}
