// The calculation driver: fills the lens calculation's prescription record for each eye from the
// order, the lens and technical items and the shape, runs it, and copies the results back. Both
// eyes follow the same rules; only the box sizes written back to the order, the single-prism tidy-up
// and the worked-to-diameter flag of the results come from the right eye.

#include "orderengine/processing/calcdriver.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "foundation/textroutines.h"
#include "foundation/ui/langfile.h"
#include "foundation/ui/langtexts.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/lenstech.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/rangegrid.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcresults.h"
#include "lenscalc/calcsi.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

// Used for both pictures, the size drawing and the cross-section, on the usual JPEG scale up to
// 100.
constexpr int jpegquality = 75;

// Ties go to the even neighbour under the default rounding mode. Unlike roundhalfeven in the order
// checks there is no clamp, so the argument must fit an int.
int roundint(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// To 0.1 mm: hundredths truncated to a multiple of 10.
int tenthmm(int hundredths)
{
    // Integer division cuts towards zero: 5237 becomes 5230.
    return hundredths / 10 * 10;
}

// Empty parts are skipped, so each word has at least one character. descriptionflatseg relies on
// that when it reads the first one.
QStringList descriptionwords(const QString &descrip)
{
    return descrip.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A word of at most four characters whose last two characters are a number.
bool shortnumbered(const QString &w)
{
    // "R28" and "CT28" qualify. The lower bound keeps right(2) from returning a shorter text than
    // the two characters wanted.
    return w.size() <= 4 && w.size() >= 2 && isnumberstr(w.right(2));
}

// Codes without a case of their own, 1 among them, come out as metal.
QString frametypename(int code)
{
    switch (code) {
    case 0:
    case 5:
        return QStringLiteral("Plastic");
    case 2:
        return QStringLiteral("Supra");
    case 3:
        return QStringLiteral("Rimless");
    case 4:
        return QStringLiteral("Thick Supra");
    case 6:
        return QStringLiteral("Plastic Safety");
    case 7:
        return QStringLiteral("Metal Safety");
    case 8:
        return QStringLiteral("Thick Rimless");
    default:
        return QStringLiteral("Metal");
    }
}

// The per-eye fields of the order, so that both eyes run through one routine.
struct teyefields {
    // 0 is the right eye, 1 the left. Apart from this code the members are references, so a write
    // through them changes the order or the results directly, and the struct must not outlive
    // either.
    int eyecode;
    QString &lenscode, &lensdescrip, &sph, &cyl, &axis, &add, &physicaldia, &maxpossdia;
    int &refindex, &lensform, &catdia;
    QString &hprism, &vprism, &hprismdir, &vprismdir, &decbyprism, &pd, &nearpd, &boxht, &ht, &ocht;
    int &htdircode, &ochtdircode, &boxhtang;
    QString &corridor, &base, &edge, &cent;
    // References to the owning pointers: ownership stays with the results, and any of the three
    // may be tested for null through them.
    std::unique_ptr<Tcalcsi> &resultscalc;
    std::unique_ptr<Vessanorcalcdefn> &sfdata;
    std::unique_ptr<teyeCalcresults> &eyeresult;
};

// The lists are matched to the members by position. Many neighbours have the same type, so a
// changed order would compile and silently mix up fields; keep the struct and both lists in step.
teyefields eyefields(tInputdefn &inp, tcalcresults &results, int eyecode)
{
    if (eyecode == 0)
        return {0,
                inp.rlenscode,
                inp.rlensdescrip,
                inp.rsph,
                inp.rcyl,
                inp.raxis,
                inp.radd,
                inp.rphysicaldia,
                inp.rmaxpossdia,
                inp.rrefindex,
                inp.rlensform,
                inp.rcatdia,
                inp.rhprism,
                inp.rvprism,
                inp.rhprismdir,
                inp.rvprismdir,
                inp.rdecbyprism,
                inp.rpd,
                inp.rnearpd,
                inp.rboxht,
                inp.rht,
                inp.rocht,
                inp.rhtdircode,
                inp.rochtdircode,
                inp.rboxhtang,
                inp.rcorridor,
                inp.rbase,
                inp.redge,
                inp.rcent,
                results.rightcalc,
                results.rightVessanordata,
                results.righteye};
    return {1,
            inp.llenscode,
            inp.llensdescrip,
            inp.lsph,
            inp.lcyl,
            inp.laxis,
            inp.ladd,
            inp.lphysicaldia,
            inp.lmaxpossdia,
            inp.lrefindex,
            inp.llensform,
            inp.lcatdia,
            inp.lhprism,
            inp.lvprism,
            inp.lhprismdir,
            inp.lvprismdir,
            inp.ldecbyprism,
            inp.lpd,
            inp.lnearpd,
            inp.lboxht,
            inp.lht,
            inp.locht,
            inp.lhtdircode,
            inp.lochtdircode,
            inp.lboxhtang,
            inp.lcorridor,
            inp.lbase,
            inp.ledge,
            inp.lcent,
            results.leftcalc,
            results.leftVessanordata,
            results.lefteye};
}

// The calculation texts that the first calculation fixes: two translated in place, seven taken from
// the engine's message texts. Every other text is translated when the calculation asks for it.
const QStringList &fixedcalctexts()
{
    static const QStringList texts{QStringLiteral("Centre Thickness"),
                                   QStringLiteral("Frame DBL"),
                                   QStringLiteral("Sph"),
                                   QStringLiteral("Cyl"),
                                   QStringLiteral("Add required"),
                                   QStringLiteral("Axis"),
                                   QStringLiteral("Add"),
                                   QStringLiteral("Diameter"),
                                   QStringLiteral("Height")};
    return texts;
}

// The translator handed to the calculation. A fixed text is looked up by its position in the
// English defaults and answered from the same position in calcmessages; anything else, or a
// position outside the list, is translated on request.
QString calculationtext(const QString &text)
{
    static const QStringList defaults = calcmessagedefaults();
    if (fixedcalctexts().contains(text)) {
        const qsizetype at = defaults.indexOf(text);
        if (at >= 0 && at < calcmessages.size())
            return calcmessages.at(at);
    }
    return translatecalctext(text);
}

// Finds the slot through the English default, since the entry itself may already be translated. An
// unknown text changes nothing.
void setcalcmessage(const QString &english, const QString &text)
{
    const qsizetype at = calcmessagedefaults().indexOf(english);
    if (at >= 0 && at < calcmessages.size())
        calcmessages[at] = text;
}

// The calculation's translator: beside the user's language file, section "CALC" of the user's
// language.
void makecalctranslator(tQVLDatadefn &engine)
{
    QString folder;
    // The user's language folder is preferred, with a closing "lang_files" cut off so the folder
    // above is passed on. Without a language record the data files folder is used, and without
    // that the folder stays empty.
    if (engine.UserLangMess && engine.UserLangMess->langrec) {
        folder = engine.UserLangMess->langrec->langfoldername;
        const QString sub = QStringLiteral("lang_files");
        if (folder.endsWith(sub))
            folder.chop(sub.size());
    } else if (engine.dataobj) {
        folder = engine.dataobj->filesfolder;
    }
    const QString calc = QStringLiteral("CALC");
    calcmessdefn = std::make_unique<langmessdefn>();
    calcmessdefn->init(nullptr, folder, calc, engine.Userlang, hascommandlineoption(QStringLiteral("LANG")));
    calcmessdefn->langrec->readlangfile(calc, engine.Usersessiondata ? engine.Usersessiondata->Userlangcode
                                                                     : QString());
    // Set here so that firstcalculation does not build the translator again.
    calclangloaded = true;

    // The two lists must have the same length before the entries are filled, as setcalcmessage and
    // calculationtext pair them by position.
    if (calcmessages.size() != calcmessagedefaults().size())
        calcmessages = calcmessagedefaults();
    // These two come from the CALC section just read, so they have to follow readlangfile.
    for (const QString &english : {QStringLiteral("Centre Thickness"), QStringLiteral("Frame DBL")})
        setcalcmessage(english, translatecalctext(english));
    const tmessagesdefn::userconstdefn &m = engine.messdata.inpmess;
    setcalcmessage(QStringLiteral("Sph"), m.Spheremess);
    setcalcmessage(QStringLiteral("Cyl"), m.Cylindermess);
    setcalcmessage(QStringLiteral("Add required"), m.Addrequiredmess);
    setcalcmessage(QStringLiteral("Axis"), m.Axismess);
    setcalcmessage(QStringLiteral("Add"), m.Additionmess);
    setcalcmessage(QStringLiteral("Diameter"), m.Diametermess);
    setcalcmessage(QStringLiteral("Height"), m.HeightMess);
    // Registered last, once the table it answers from is complete.
    setcalctranslation(calculationtext);
}

// Translator and calculation texts, and the front-curve file: made on the first calculation, kept
// for the program.
void firstcalculation(tQVLDatadefn &engine)
{
    if (!calclangloaded)
        makecalctranslator(engine);
    // Loaded once, so a later change to basesel.ini is not seen until the program starts again.
    if (!sharedfrontcurvefile) {
        sharedfrontcurvefile = std::make_unique<tfrontcurvefiledefn>();
        sharedfrontcurvefile->loadfromfile(addpathdelimiter(getfilesfolder()) +
                                           QStringLiteral("basesel.ini"));
    }
}

// The design's decentration from the lens's first range line; true when it was applied.
bool rangedecentration(tdataobj &d, QStringList &rangelines, int lensform, const QString &lenscode,
                       const QString &descrip, rxrecdefn &rx, bool &decentred, bool rotatesseg)
{
    // Only the first range line is read for the fitting position. No lines at all means nothing is
    // applied and rx keeps its values.
    if (rangelines.isEmpty())
        return false;
    rangesdetaildefn r;
    r.rangesdecode(rangelines.first());
    const QString code = lenscode.trimmed().toUpper();
    // The list is shared by both eyes and may still hold the other lens. It is then read again for
    // this code, which also changes the caller's list. Codes are compared trimmed and in upper
    // case.
    if (r.incode.trimmed().toUpper() != code) {
        d.ReadRangedata(code, rangelines);
        if (rangelines.isEmpty())
            return false;
        r.clear();
        r.rangesdecode(rangelines.first());
    }
    // Still another lens after the second read: return before rx or the decentred flag is touched.
    if (r.incode.trimmed().toUpper() != code)
        return false;
    decentred = r.indesigndecentre;
    rx.blankpositionspecified = true;
    rx.blankh = strtohundredths(r.infitth);
    rx.blankv = strtohundredths(r.infittv);
    // A vertical position more than 10.00 from the centre is not believed and becomes 0, which
    // lets the segment defaults below apply.
    if (rx.blankv < -1000 || rx.blankv > 1000)
        rx.blankv = 0;
    const bool segmented = lensform == 2 || lensform == 3;
    const bool round = descriptionroundseg(descrip);
    if (segmented) {
        // On a segmented lens an unsigned vertical position means below the centre: "5" becomes
        // -500, while "+5" stays 500.
        if (rx.blankv > 0 && !r.infittv.trimmed().startsWith(QLatin1Char('+')))
            rx.blankv = -rx.blankv;
        // For a flat segment an empty text is replaced by 5.00 of inset or 5.00 below. A typed
        // zero is left as it is here.
        if ((r.infitth.trimmed().isEmpty() || r.infittv.trimmed().isEmpty()) && descriptionflatseg(descrip)) {
            if (r.infitth.trimmed().isEmpty())
                rx.blankh = 500;
            if (r.infittv.trimmed().isEmpty())
                rx.blankv = -500;
        }
        // No position at all: the segment is put 5.00 below. It also gets 5.00 of inset, unless it
        // is round or the range works by prism; then the inset is 0 and the segment may be
        // rotated.
        if (rx.blankh == 0 && rx.blankv == 0) {
            if (r.inprismfordecentration || round) {
                rx.blankh = 0;
                if (rotatesseg)
                    rx.rotatingseg = true;
            } else {
                rx.blankh = 500;
            }
            rx.blankv = -500;
        }
        // Covers the lens whose vertical position was given but which has no inset, so that it too
        // can be rotated.
        if (rotatesseg && rx.blankh == 0 && (r.inprismfordecentration || round))
            rx.rotatingseg = true;
    }
    return true;
}

// The minimum size of an eye decentred in the design, reduced by moving the decentration when a
// smaller range diameter then suffices.
void reducemsubyranges(Tcalcsi &calc, const QStringList &rangelines)
{
    rxrecdefn &rx = calc.rxrec;
    int largest = 0;
    rangesdetaildefn r;
    for (const QString &line : rangelines) {
        r.clear();
        r.rangesdecode(line);
        rangedefn grid;
        // The range text is a list of rules parted by '|'. A line counts only if its grid covers
        // this sphere and cylinder.
        grid.rules = r.inrangestr.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        grid.rulestodata(1);
        if (!(grid.withinsetrange(rx.sph, rx.cyl) && grid.findsphcyldata(rx.sph, rx.cyl) == 1))
            continue;
        // Range diameters are whole millimetres and msu is in hundredths. One fitting range that
        // is already larger than the size needed makes any move pointless, so the function leaves
        // at once.
        const int dia = strtointsafe(r.india);
        if (dia * 100 > rx.msu)
            return;
        largest = std::max(largest, dia);
    }
    // No range covers the power, so there is no diameter to aim for.
    if (largest == 0)
        return;
    const int H = rx.hmove;
    // The sign makes each step reduce the decentration first: 500 goes to 400, 300 and so on. Zero
    // counts as positive.
    const int s = H < 0 ? -1 : 1;
    // At least one point, because the angle below divides by this number.
    const int points = std::max(calc.ShapePoints, 1);
    int best = rx.msu;
    // Tries moves of 1.00 to 10.00 and stops at the first that fits the largest range. rx.hmove
    // keeps the move, so fillresults has to run afterwards to report it.
    for (int step = 100; step <= 1000; step += 100) {
        rx.hmove = H - step * s;
        int size = 0;
        for (int k = 1; k <= 360; ++k) {
            const double angle = k * 360.0 / points;
            const int radius = calc.findshaperadius(angle);
            const double rad = angle * std::numbers::pi / 180.0;
            const int x = roundint(radius * std::cos(rad)), y = roundint(radius * std::sin(rad));
            const double dx = x - rx.hmove, dy = y - rx.vmove;
            // The diameter is twice the distance from the moved centre to the edge of the shape;
            // the largest over the points, plus the allowance on both sides, is the size needed.
            int dd = 2 * roundint(std::sqrt(dx * dx + dy * dy));
            // A remainder of up to 0.03 is treated as rounding noise: 6503 becomes 6500, so a
            // blank of 65 still fits.
            if (dd % 100 <= 3)
                dd -= dd % 100;
            size = std::max(size, dd + 2 * calc.getsafetyallowance());
        }
        best = std::min(best, size);
        if (size <= largest * 100)
            break;
    }
    rx.msu = best;
}

// Compares the calculated lens with the chosen semi-finished blank. It must follow fillresults: it
// reads the actual curve set there and replaces the blank and message fields with those that take
// the blank into account.
void semifinishedcheck(Tcalcsi &calc, Vessanorcalcdefn &sf, teyeCalcresults &eye)
{
    rxrecdefn &rx = calc.rxrec;
    eye.SFManufname = sf.SFManufname;
    eye.SFLensname = sf.SFLensname;
    eye.SFInvencode = sf.Lenscode + sf.SFManufcode;
    eye.SFManufcode = sf.SFManufcode;
    eye.nominal = sf.nominalcurve;
    eye.blankdia = sf.blankdia;
    // Up to 0.20 over the blank is tolerated, so a blank of 65 accepts 65.20. Blanks of 50 or less
    // are not compared.
    if (sf.blankdia > 50 && rx.msu > sf.blankdia * 100 + 20) {
        QString msu = hundredthstostr(rx.msu);
        const QString text = calclangtext(QStringLiteral("Semi-finished diameter is too small")) +
                             msu.rightJustified(6, QLatin1Char(' '));
        if (sf.AllowDecentrationbyPrism) {
            // Suggests half the excess plus 1.50 on top of the present decentration. A size of
            // 68.00 on a blank of 65 gives 3 * 50 + 150, so 3.00 more.
            eye.SuggDecbyPrism = roundint(rx.msu / 100.0 - sf.blankdia) * 50 + 150 + rx.decentrationbyprism;
            calc.warnlist.append(text);
        } else if (rx.msu > sf.blankdia * 100 + 200) {
            // When the blank may not be decentred, more than 2.00 too small is an error; a smaller
            // shortfall is only a warning.
            calc.errorlist.append(text);
        } else {
            calc.warnlist.append(text);
        }
    }
    // The blank's edge can be worked out only when both its centre and edge thickness are known.
    // Zero means not known.
    if (sf.Blankedgesubs != 0 && sf.Blankcentresubs != 0) {
        const int back = blankbackpower(1498, sf.blankdia, eye.actual, sf.Blankcentresubs, sf.Blankedgesubs,
                                        rx.Asphpercent);
        const int dia = 2 * calc.findshaperadius(rx.thickedgeangle);
        // Blank thickness where the lens has its thickest edge: the centre less the sag of the
        // front and of the back at that diameter.
        const int blankedge =
            sf.Blankcentresubs - calcsag(eye.actual, dia, 1498, 100) - calcsag(back, dia, 1498, 100);
        // A shortfall of up to 0.10 is accepted.
        if (rx.thickedge - blankedge > 10) {
            calc.addlog(QStringLiteral("WARN Blank has edge of ") + QString::number(blankedge) +
                        QStringLiteral(" thick edge of lens is ") + QString::number(rx.thickedge));
            calc.warnlist.append(calclangtext(QStringLiteral("Semi-finished EDGE is not thick enough")));
        }
    }
    // Equal thickness also warns, since nothing would be left on the blank to remove. A zero blank
    // centre means it is not known.
    if (sf.Blankcentresubs != 0 && rx.centsub >= sf.Blankcentresubs) {
        calc.addlog(QStringLiteral("WARN Blank has centre of ") + QString::number(sf.Blankcentresubs) +
                    QStringLiteral(" centre of lens is ") + QString::number(rx.centsub));
        calc.warnlist.append(calclangtext(QStringLiteral("Semi-finished CENTRE is not thick enough")));
    }
    // These surfacing warnings do not apply when a freeform engine is used. Of the three, only the
    // first that holds is given.
    if (!sf.freeformengine()) {
        if (rx.Minthkcdnotposs) {
            QString t = QStringLiteral("Min. Crib Edge not achieved, increase subs?");
            // The suggested thickness is added only for a real shortfall; 9999 is excluded. With a
            // shortfall of 23 and a centre of 200, 233 / 10 rounds to 23 and the text shows 2.30.
            if (rx.Minthkcderror >= 10 && rx.Minthkcderror != 9999)
                t += QStringLiteral(" (") +
                     hundredthstostr(roundint((rx.Minthkcderror + rx.centsub + 10) / 10.0) * 10) +
                     QLatin1Char(')');
            calc.warnlist.append(calclangtext(t));
        } else if (rx.Ovaledgeerror) {
            calc.warnlist.append(calclangtext(QStringLiteral("Oval edge not achieved, increase subs?")));
        } else if (rx.Flakyedge) {
            calc.warnlist.append(calclangtext(QStringLiteral("Lens may knife away, increase subs?")));
        }
    }
    // Read again because warnings may have been added since fillresults. value(0) yields an empty
    // text when the list is empty.
    eye.errorstr = calc.errorlist.value(0);
    eye.warnstr = calc.warnlist.value(0);
}

// Copies the finished calculation into the eye's result, with thicknesses and size as texts made
// from hundredths. It changes nothing in the calculation, so any correction to the record has to
// come before it.
void fillresults(Tcalcsi &calc, teyeCalcresults &eye, bool decentred, int designmsu, bool sfdata)
{
    const rxrecdefn &rx = calc.rxrec;
    eye.centstr = hundredthstostr(rx.centsub);
    eye.thinstr = hundredthstostr(rx.thinedge);
    eye.thickstr = hundredthstostr(rx.thickedge);
    eye.thinanglestr = QString::number(rx.thinedgeangle);
    eye.thickanglestr = QString::number(rx.thickedgeangle);
    eye.msustr = hundredthstostr(rx.msu);
    eye.actual = rx.front;
    eye.effactual = rx.efffront;
    // Without a semi-finished blank the nominal curve is the actual one and the diameter is the
    // ordered one. With a blank, semifinishedcheck supplies both.
    if (!sfdata) {
        eye.nominal = eye.actual;
        eye.blankdia = rx.nomdia;
    }
    eye.curve1 = rx.CurveA;
    eye.curve2 = rx.CurveB;
    eye.BlankHpos = rx.blankh;
    eye.BlankVpos = rx.blankv;
    eye.Vmove = rx.vmove;
    eye.Hmove = rx.hmove;
    eye.HMovecent = rx.hmove + rx.decentrationbyprism;
    eye.sgocin = rx.SGOCIN;
    eye.sgocup = rx.SGOCUP;
    eye.HCLOC = rx.OCpos;
    // Both positions are measured from the same origin, so the difference is the height of the
    // optical centre over the segment top.
    eye.OCAboveseg = rx.OCpos - rx.segtoppos;
    eye.CalcAllowance = rx.CalcAllowance;
    eye.LongShapeRadius = rx.LongShapeRadius;
    eye.LongShapeAngle = roundint(rx.msuangle);
    eye.Reqx = rx.Reqx;
    eye.Reqy = rx.Reqy;
    eye.ProductionAxis = rx.ProdAxis;
    eye.stdcyldiff = rx.Stdcyl;
    eye.WorkedInset = rx.inset;
    eye.PD = rx.farpd;
    eye.WorkPrism = rx.calcprism;
    eye.WorkPrismAngle = rx.calcprismbase;
    eye.PrismThin = rx.prismthin;
    eye.PrismThinAng = 270;
    eye.knifesat = rx.minknifedia;
    eye.zerosat = rx.zeroknifedia;
    eye.CatResults = rx.Catsubs;
    eye.MSUResults = rx.CalculatedMSU;
    eye.Results_MinCribRadius = calc.MinCribRadius;
    eye.Decentredinthedesign = decentred;
    // The size from before reducemsubyranges is kept beside the reduced one in msustr, so the
    // effect of the moved decentration stays visible.
    eye.DesignMSU = designmsu;
    eye.errorstr = calc.errorlist.value(0);
    eye.warnstr = calc.warnlist.value(0);
}

} // namespace

bool descriptionroundseg(const QString &descrip)
{
    // The word must start with a capital R: "Round", "ROUND" and "R28" count, "round" does not.
    for (const QString &w : descriptionwords(descrip))
        if (w.startsWith(QLatin1Char('R')) &&
            (w.compare(QStringLiteral("Round"), Qt::CaseInsensitive) == 0 || shortnumbered(w)))
            return true;
    return false;
}

bool descriptionflatseg(const QString &descrip)
{
    // A capital C, D, F or S must come first, followed by the rest of FLAT or CURVE in any case,
    // or by a short numbered form such as "D28" or "CT28".
    for (const QString &w : descriptionwords(descrip)) {
        const QChar c = w.at(0);
        if ((c == QLatin1Char('C') || c == QLatin1Char('D') || c == QLatin1Char('F') ||
             c == QLatin1Char('S')) &&
            (w.compare(QStringLiteral("FLAT"), Qt::CaseInsensitive) == 0 ||
             w.compare(QStringLiteral("CURVE"), Qt::CaseInsensitive) == 0 || shortnumbered(w)))
            return true;
    }
    return false;
}

QString physicaldiafrommsu(const QString &msustr)
{
    // Rounds up from about a tenth of a millimetre over: 65.20 gives 65.60 and so 66, while 65.05
    // gives 65.45 and so 65.
    return QString::number(roundint((strtohundredths(msustr) + 40) / 100.0));
}

int findglazeallowance(tQVLDatadefn &engine, const lens_techdefn &tech, bool narrow)
{
    // Returned before the range test at the end, which would otherwise raise 0.10 to 0.50.
    if (narrow)
        return 10;
    int result;
    // The lens's own allowance comes first, then the laboratory's, then 0.50.
    if (!tech.d.inGlazeAllow.trimmed().isEmpty())
        result = strtohundredths(tech.d.inGlazeAllow);
    else if (engine.Usersessiondata->LabSafetyAllowance != 0)
        result = engine.Usersessiondata->LabSafetyAllowance;
    else
        result = 50;
    // Anything outside 0.50 to 3.00 falls back to 0.50 and is not clamped to the nearer bound, so
    // 3.50 also gives 0.50.
    if (result < 50 || result > 300)
        result = 50;
    return result;
}

// Runs the right eye, then the left, and the order matters: the left pass relies on lens data,
// frame sizes and resolved prisms prepared in the right one. The order is changed on the way, for
// instance its frame sizes and shape source. The data object, session, configuration and both eye
// results must exist, as they are used without a test.
void docalculation(tQVLDatadefn &engine, tInputdefn &inp, tradiilist &rightshape, QStringList &rangelines,
                   tcalcresults &results, bool msuflag)
{
    firstcalculation(engine);
    tdataobj &d = *engine.dataobj;
    usersessiondefn &us = *engine.Usersessiondata;
    const QString progname = filenamenoext(getexename());
    lens_detaildefn lens[2];
    lens_techdefn tech[2];
    framedetaildefn frame;
    // The loop may set a direction to 0 for a round standard shape. That is meant for the
    // calculation alone, so the order's values are put back after the loop.
    const int savedrdir = inp.rhtdircode, savedldir = inp.lhtdircode;

    for (int eyecode = 0; eyecode <= 1; ++eyecode) {
        teyefields f = eyefields(inp, results, eyecode);
        const teyefields other = eyefields(inp, results, 1 - eyecode);
        std::unique_ptr<Tcalcsi> made;
        // A calculation object supplied in the results is used and stays there for the caller.
        // Otherwise a temporary one is made, and it goes at the end of this pass.
        Tcalcsi *calcp = f.resultscalc.get();
        if (!calcp) {
            made = std::make_unique<Tcalcsi>();
            if (!engine.Makedebugfolder.isEmpty())
                made->debugfolder = engine.Makedebugfolder;
            else
                made->keeplog = false; // nobody reads the log of this calculation
            calcp = made.get();
        }
        Tcalcsi &calc = *calcp;
        rxrecdefn &rx = calc.rxrec;
        teyeCalcresults &eye = *f.eyeresult;

        // Only a step strictly between 0 and 1 is taken over; otherwise the calculation keeps its
        // own.
        if (inp.Rxstep > 0 && inp.Rxstep < 1)
            calc.rxstep = inp.Rxstep;
        // With the same lens in both eyes the left copies the right eye's data and spares a second
        // read, which works because the right eye came first.
        if (eyecode == 1 && inp.llenscode == inp.rlenscode) {
            lens[1].Copyfrom(lens[0]);
            tech[1] = tech[0];
        } else {
            d.Readlensdata(f.lenscode, lens[eyecode]);
            d.ReadTechnicaldata(f.lenscode, tech[eyecode]);
        }
        // An index or form missing in the order is filled from the lens and, since f holds
        // references, stays in the order. A value already there is not replaced.
        if (f.refindex == 0)
            f.refindex = strtointsafe(lens[eyecode].inrefindex);
        if (f.lensform == 0)
            f.lensform = strtointsafe(lens[eyecode].inlensform);

        calc.Msucalc = msuflag;
        rx.eyecode = eyecode;
        calc.loadconfig(*results.configsettings);
        // A starting value only. Further down the traced allowance, the user's own allowance and
        // the semi-finished data can each replace it, in that order.
        rx.CalcSafetyAllowance =
            findglazeallowance(engine, tech[eyecode], inp.squeezein == QLatin1String("1"));

        // A shape that has points but has not been measured yet is measured once here, before its
        // sizes are used.
        if (eyecode == 0 && rightshape.readcount() > 10 && rightshape.a == 0)
            rightshape.findabed();
        // The sizes go back to the order rounded to 0.10, so 5237 becomes 5240. They are written
        // on the right pass, and the shape step of both eyes then reads them.
        if (eyecode == 0) {
            if (rightshape.a != 0)
                inp.framea = hundredthstostr(roundint(rightshape.a / 10.0) * 10);
            if (rightshape.b != 0)
                inp.frameb = hundredthstostr(roundint(rightshape.b / 10.0) * 10);
        }

        calc.DrawMSUSettings.ConventionalEdge = false;
        calc.DrawMSUSettings.ShowDims = true;
        if (rightshape.readcount() > 5) {
            calc.DrawMSUSettings.DrawShapeCent = false;
            calc.DrawMSUSettings.DrawPD = true;
        }

        // Powers are carried as hundredths, axis and diameter as whole numbers: "-2.25" becomes
        // -225.
        rx.sph = strtohundredths(f.sph);
        rx.cyl = strtohundredths(f.cyl);
        rx.add = strtohundredths(f.add);
        rx.axis = strtoroundedint(f.axis);
        rx.nomdia = strtoroundedint(f.physicaldia);
        rx.effdia = rx.nomdia;
        rx.catdia = f.catdia;
        rx.worktodia = strtointsafe(inp.shapesource) == 0;
        if (eyecode == 0)
            results.WorkedtoDia = rx.worktodia;
        if (!f.maxpossdia.trimmed().isEmpty()) {
            // One diameter applies to all directions. The table is indexed by degree from 1 to
            // 360, so entry 0 is not set.
            const int knife = strtointsafe(f.maxpossdia) * 100;
            for (int k = 1; k <= 360; ++k)
                rx.blankknifedia[static_cast<size_t>(k)] = knife;
            calc.DrawMSUSettings.DrawKnife = true;
        }
        // Too few points to be a shape. The source is set to "0" in the order itself, so the shape
        // step below is skipped for this eye and the next.
        if (rightshape.readcount() < 10) {
            rx.worktodia = true;
            inp.shapesource = QStringLiteral("0");
        }

        // Reset because a calculation object kept in the results may carry these values from an
        // earlier run.
        rx.Segsize = 0;
        calc.CribShape_NotWanted = false;
        bool decentred = false;

        Vessanorcalcdefn *sf = f.sfdata.get();
        bool rangeapplied = false;
        // Semi-finished data takes the place of the range lookup. The calculation gets a plain
        // pointer, so the results must keep the data alive while it runs.
        if (sf) {
            calc.Vessanordata = sf;
            rx.Segsize = sf->SegmentWidth;
            if (sf->effdia != 0)
                rx.effdia = sf->effdia;
            rx.Mindiasag = sf->MinSurfaceDia;
            calc.CheckRing(sf->ForceRingdia);
            calc.CheckChart();
            calc.loadconfig(*results.configsettings);
            calc.CribShape_NotWanted = sf->ForceNoCribShape;
        } else if (f.lensform >= 2 && f.lensform <= 5) {
            // Lines supplied by the caller, or read for the right eye, are used as they are;
            // rangedecentration checks whether they belong to this lens.
            if (rangelines.isEmpty())
                d.ReadRangedata(f.lenscode.trimmed().toUpper(), rangelines);
            if (!rangelines.isEmpty()) {
                rangeapplied = rangedecentration(d, rangelines, f.lensform, f.lenscode, f.lensdescrip, rx,
                                                 decentred, us.LabRotatesSeg);
            } else if ((f.lensform == 2 || f.lensform == 3) && rx.blankh == 0 && rx.blankv == 0) {
                // No ranges and no position: the segment is placed 5.00 below, with 5.00 of inset
                // unless it is round or the form is 3.
                rx.blankpositionspecified = true;
                rx.blankh = descriptionroundseg(f.lensdescrip) || f.lensform == 3 ? 0 : 500;
                rx.blankv = -500;
            }
        }
        // For lenses the range step did not handle, just the decentred flag is taken, and only if
        // the first line belongs to this lens.
        if (!rangelines.isEmpty() && !rangeapplied) {
            rangesdetaildefn r;
            r.rangesdecode(rangelines.first());
            if (r.incode.trimmed().compare(f.lenscode.trimmed(), Qt::CaseInsensitive) == 0)
                decentred = r.indesigndecentre;
        }

        // Shape.
        const int source = strtointsafe(inp.shapesource);
        if (source != 0) {
            // With a shape the size follows from the outline, so the ordered diameter no longer
            // counts.
            rx.nomdia = 0;
            calc.Radiilist = rightshape;
            // A traced left shape is used only when it has as many points as the right one;
            // otherwise the left eye keeps the right shape copied above.
            if (eyecode == 1 && source == 2 && results.leftradiilist &&
                results.leftradiilist->readcount() == rightshape.readcount())
                calc.Radiilist.mirrorshape(*results.leftradiilist);
            tradiilist &shape = calc.Radiilist;
            // Source 3 takes the sizes from the shape itself. Other sources start from those in
            // the order.
            if (source == 3 && rightshape.a != 0) {
                rx.shapea = tenthmm(rightshape.a);
                rx.shapeb = tenthmm(rightshape.b);
            } else {
                rx.shapea = tenthmm(strtohundredths(inp.framea));
                rx.shapeb = tenthmm(strtohundredths(inp.frameb));
            }
            // The round standard shape needs no glazing allowance and keeps its exact sizes. A
            // bridge of 20 is written to the order, and an empty height gets direction 0 for the
            // time of the calculation.
            if (source == 1 && inp.Shapeselected == 99 && rightshape.a == rightshape.b) {
                rx.CalcSafetyAllowance = 0;
                rx.shapea = rightshape.a;
                rx.shapeb = rightshape.b;
                if (f.ht.trimmed().isEmpty())
                    f.htdircode = 0;
                inp.framedbl = QStringLiteral("20");
            } else if (source == 1) {
                // The selected shape is first amended to the ordered sizes; it is measured again
                // below, so the values taken from it then match.
                shape.amendshape(rx.shapea, rx.shapeb);
                rightshape.dbl = strtohundredths(inp.framedbl);
            } else if (source == 2) {
                // For a traced shape its own measurements win over the order's sizes where they
                // are known.
                if (shape.a == 0)
                    shape.findabed();
                if (shape.a != 0)
                    rx.shapea = tenthmm(shape.a);
                if (shape.b != 0)
                    rx.shapeb = tenthmm(shape.b);
                rx.CalcSafetyAllowance = us.LabTracedAllowance;
            }
            // Placed after the source cases so that a user's own allowance overrides them,
            // including the zero of the round shape.
            if (us.UserGlazeAllow > 0)
                rx.CalcSafetyAllowance = us.UserGlazeAllow;
            rx.TracedFrame = source == 2;
            shape.findabed();
            rx.shapedbl = rightshape.dbl != 0 ? tenthmm(rightshape.dbl) : strtohundredths(inp.framedbl);
            rx.shapeed = tenthmm(shape.ed);
            shape.dbl = rx.shapedbl;
            rx.frametype = frametypename(inp.frametypecode);
            // Cut to a multiple of 0.50: 5240 + 1830 = 7070 gives 7050.
            rx.framepd = (rx.shapea + rx.shapedbl) / 50 * 50;
            // The blank's allowance acts as a minimum, but not when the order says anything about
            // squeezing in.
            if (sf && rx.CalcSafetyAllowance < sf->SafetyAllowance && inp.squeezein.isEmpty())
                rx.CalcSafetyAllowance = sf->SafetyAllowance;
            // Kept at 1 or more so that it can serve as a divisor.
            calc.ShapePoints = std::max(shape.readcount(), 1);
        }

        rx.FlexibleMaterial =
            lens[eyecode].transitionlens() || lens[eyecode].trivexlens() || lens[eyecode].polylens();

        // Must run before the prisms are read below. It treats both eyes in one call, so the left
        // pass finds its parts ready.
        if (eyecode == 0)
            inp.checksingleprism();
        rx.hprism = strtohundredths(f.hprism);
        rx.vprism = strtohundredths(f.vprism);
        rx.hpdir = f.hprismdir;
        rx.vpdir = f.vprismdir;
        rx.refindex = f.refindex != 0 ? f.refindex : 1498;
        // Only the first character is passed on, so a form code must be a single digit.
        rx.lensform = QString::number(f.lensform).at(0);

        // Decentration by prism: the same rule for both eyes.
        int dec = strtohundredths(f.decbyprism);
        // A decentration forced by the blank replaces the ordered one, but a blank that forbids
        // decentration has the last word.
        if (sf) {
            if (sf->ForceDecentrationbyPrism != 0)
                dec = sf->ForceDecentrationbyPrism;
            if (!sf->AllowDecentrationbyPrism)
                dec = 0;
        }
        rx.farpd = strtohundredths(f.pd);
        rx.nearpd = strtohundredths(f.nearpd);
        // The decentration is added to the monocular PD: 31.00 and 2.00 give 33.00. The distance
        // PD is changed first because an absent near PD takes over the shifted value.
        if (dec != 0) {
            rx.farpd = dec + monocularpd(rx.farpd);
            rx.nearpd = f.nearpd.trimmed().isEmpty() || strtohundredths(f.nearpd) == 0
                            ? rx.farpd
                            : dec + monocularpd(rx.nearpd);
        }
        rx.decentrationbyprism = dec;
        // Taken from the order's own text and not from dec, so the blank's rules above do not
        // affect it.
        rx.BlockOffcent = (f.lensform == 4 || f.lensform == 5) ? strtohundredths(f.decbyprism) : 0;

        // Height.
        const bool roundstd = source == 1 && inp.Shapeselected == 99 && rightshape.a == rightshape.b;
        // With direction code 3 and a box height, the box height drives the calculation and the
        // typed height is passed separately as the height at the PD. In other cases the typed
        // height is used directly.
        if (strtohundredths(f.boxht) != 0 && f.htdircode == 3) {
            rx.ht = strtohundredths(f.boxht);
            rx.Boxht = rx.ht;
            rx.PDht = strtohundredths(f.ht);
            calc.DrawMSUSettings.DrawPDht = calc.DrawMSUSettings.DrawPD;
        } else {
            rx.ht = strtohundredths(f.ht);
        }
        // An unset direction of -1 would give '-' as its first character, so with an empty height
        // it is passed as '0'.
        if (f.htdircode == -1 && f.ht.trimmed().isEmpty())
            rx.htdir = QLatin1Char('0');
        else
            rx.htdir = QString::number(roundstd && f.ht.trimmed().isEmpty() ? 0 : f.htdircode).at(0);
        rx.ocht = strtohundredths(f.ocht);
        rx.ochtdir = f.ochtdircode;
        rx.PDHtAng = f.boxhtang;
        if (f.boxhtang != 0)
            calc.DrawMSUSettings.DrawPDht = true;

        rx.corridor = strtohundredths(f.corridor);
        calc.DrawMSUSettings.corridor = strtoroundedint(f.corridor);
        // -9999 stands for no requested base, since 0 is itself a possible curve.
        rx.requestfront = f.base.trimmed().isEmpty() ? -9999 : strtohundredths(f.base);
        rx.requestedge = strtohundredths(f.edge);
        rx.requestcent = strtohundredths(f.cent);
        rx.pdstep = inp.pdstep;

        // The eye is calculated when it has a sphere, cylinder or add (the same rule for both eyes).
        const bool powergiven = !f.sph.isEmpty() || !f.cyl.isEmpty() || !f.add.isEmpty();
        // Semi-finished data that is attached but not loaded blocks the calculation; having none
        // at all does not.
        const bool dataok = !calc.Vessanordatapresent() || calc.Vessanordata->dataloaded;
        bool calculated = false;
        eye.errorstr.clear();
        // The tests run left to right: validateinputs is skipped when range checks are off or the
        // order is already validated. Messages it leaves are picked up further down.
        if (powergiven && dataok && (inp.NoRangecheck || engine.Validated || calc.validateinputs()) &&
            calc.Calculationwanted()) {
            // The other eye's powers are read straight from the order, so the right eye can use
            // the left one's before its own pass.
            calc.othereyerec.lensform = other.lensform;
            calc.othereyerec.sph = strtohundredths(other.sph);
            calc.othereyerec.cyl = strtohundredths(other.cyl);
            calc.othereyerec.axis = strtoroundedint(other.axis);
            calc.othereyerec.add = strtohundredths(other.add);
            calc.SimpleCalculate(false);
            calculated = true;
            if (calc.errorlist.isEmpty()) {
                // Complete external results take precedence. Otherwise externally supplied curves
                // and prism are loaded independently of each other.
                if (calc.ExternalResultsProvided)
                    calc.LoadExternalResults(eyecode);
                else {
                    if (calc.ExternalCurvesProvided)
                        calc.LoadCurvesprovided(eyecode);
                    if (calc.ExternalPrismProvided)
                        calc.LoadPrismprovided(eyecode);
                }
            }
        }

        if (calculated && calc.errorlist.isEmpty()) {
            // The size is kept twice before reducemsubyranges may lower it: in the record as
            // calcmsu and here for the result.
            rx.calcmsu = rx.msu;
            const int designmsu = rx.msu;
            if (decentred)
                reducemsubyranges(calc, rangelines);
            // Filled after the size reduction and before the blank is checked, because
            // semifinishedcheck overwrites some of these fields.
            fillresults(calc, eye, decentred, designmsu, sf != nullptr);
            if (sf)
                semifinishedcheck(calc, *sf, eye);
            // A picture is drawn only when the caller has supplied an image to draw on.
            if (eye.msuimage) {
                if (results.MSUShow)
                    calc.DrawMSUSettings.ConventionalEdge = !results.MSUShowEdges;
                if (sf && !sf->Chartfilename.isEmpty())
                    calc.DrawMSUSettings.ConventionalEdge = true;
                {
                    // The inner block ends the painter before the image is saved; an image must
                    // not be read while a painter is still active on it.
                    QPainter painter(eye.msuimage.get());
                    calc.drawmsu(painter, eye.msuimage->width(), eye.msuimage->height(), eyecode);
                }
                // An empty file name tells the caller that no picture was written.
                if (!saveimageasjpeg(*eye.msuimage, eye.msuimagefilename, jpegquality))
                    eye.msuimagefilename.clear();
            }
            if (eye.xsectimage) {
                {
                    QPainter painter(eye.xsectimage.get());
                    calc.drawxsection(painter, eye.xsectimage->width(), eye.xsectimage->height());
                }
                if (!saveimageasjpeg(*eye.xsectimage, eye.xsectimagefilename, jpegquality))
                    eye.xsectimagefilename.clear();
            }
        } else if (calculated) {
            eye.errorstr = calc.errorlist.first();
        } else if (!calc.errorlist.isEmpty()) {
            // Not calculated, but validation left a reason: its first message is shown.
            eye.errorstr = calc.errorlist.first();
        } else if (powergiven && calc.Calculationwanted()) {
            // Powers were given and a calculation was wanted, yet nothing explains the refusal, so
            // a general message is used. An eye without powers stays free of errors.
            eye.errorstr = QStringLiteral("Validation failed");
        }
        // Logged while the calculation object still exists, as a temporary one is released just
        // below.
        for (const QString &line : calc.errorlist)
            calc.addlog(line);
        calc.debugsource = (eyecode == 0 ? QStringLiteral("R_") : QStringLiteral("L_")) + progname;
        // Frees the temporary object only. When the results supplied the calculation, made is
        // empty and this does nothing.
        made.reset();
    }
    inp.rhtdircode = savedrdir;
    inp.lhtdircode = savedldir;
    // Runs after both passes, when the lens and technical data of both eyes have been read or
    // copied.
    d.savedata(lens[0], lens[1], tech[0], tech[1], frame);
}
