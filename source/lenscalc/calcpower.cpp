// Power at the standard index, where the optical centre lies against the box centre, the prism to be
// generated (prescribed, for decentration and for thinning) and the front compensated for thickness.

#include "calcsi.h"
#include "degrees.h"

#include "foundation/conversions.h"
#include "orderengine/codeconstants.h"
#include "tracedata/optics.h"

#include <algorithm>
#include <cmath>

namespace
{

QString h2(int v)
{
    return hundredthstostr(v);
}

QString prismtext(int prism, int base)
{
    return h2(prism) + QStringLiteral(" @ ") + inttostrsafe(base);
}

} // namespace

// Each call also overwrites Indexconversion, so the field holds the factor of the latest
// conversion and not of a particular power.
int Tcalcsi::tostdindex(int power)
{
    double factor = 1;
    const int result = powertostdindex(power, rxrec.refindex, factor);
    Indexconversion = factor;
    return result;
}

// Horizontal directions are relative to the nose, so IN is base 0 for eyecode 0 and 180 otherwise,
// while up and down are the same for both eyes. Any other text leaves the base as it was.
void Tcalcsi::prismbasesfromdirections()
{
    auto &r = rxrec;
    if (r.hpdir == QLatin1String("IN"))
        r.hpbase = r.eyecode == 0 ? 0 : 180;
    else if (r.hpdir == QLatin1String("OUT"))
        r.hpbase = r.eyecode == 0 ? 180 : 0;
    if (r.vpdir == QLatin1String("DOWN"))
        r.vpbase = 270;
    else if (r.vpdir == QLatin1String("UP"))
        r.vpbase = 90;
}

// Works out hmove and vmove in two stages: first the wanted optical position against the box
// centre, then the same less the position built into the blank. It also fills in a missing PD and
// sets inset, on which calcdecentprism depends.
void Tcalcsi::calchmovevmove()
{
    auto &r = rxrec;
    const QChar form = r.lensform;
    r.framepd = r.shapea + r.shapedbl;
    const int p = r.farpd != 0 ? r.farpd : r.nearpd;
    // The frame PD is rounded only when the PD itself is a multiple of half a millimetre, so that
    // both stay on the same steps.
    if (p % 50 == 0)
        r.framepd = roundto50(r.framepd);
    const int d = pdtodecentration(p, r.framepd);
    const int n = pdtodecentration(r.nearpd, r.framepd);
    r.Decx = d;
    if (form >= QLatin1Char('2') && form <= QLatin1Char('5'))
        r.inset = r.nearpd < 1500 ? r.nearpd : n - d;
    else
        r.inset = 0;
    r.Decx += r.inset;
    // A PD that is missing takes the other's value before hmove is worked out, so neither branch
    // below measures from a zero while one PD is known.
    if (r.farpd == 0)
        r.farpd = r.nearpd;
    if (r.nearpd == 0)
        r.nearpd = r.farpd;

    // A bifocal with a fixed segment is placed by its near position; all other cases are placed by
    // the far PD.
    if (form == lfbifocalchar && !r.rotatingseg)
        r.hmove = r.nearpd < 1500 ? d + r.inset : pdtodecentration(r.nearpd, r.framepd);
    else
        r.hmove = pdtodecentration(r.farpd, r.framepd);

    const int half = r.shapeb / 2;
    // Brings the height to a distance above the box centre. With a B of 4000 and a height of 2200,
    // direction 3 gives 2200 - 2000 = 200 and direction 4 gives -200; direction 2 only changes the
    // sign.
    if (r.htdir == QLatin1Char('3'))
        r.vmove = r.ht - half;
    else if (r.htdir == QLatin1Char('4'))
        r.vmove = half - r.ht;
    else if (r.htdir == QLatin1Char('2'))
        r.vmove = -r.ht;
    else
        r.vmove = r.ht;
    if (r.pdstep > 0.45) {
        r.hmove = roundto50(r.hmove);
        r.vmove = roundto50(r.vmove);
    }

    if (keeplog)
        addlog(QString());
    addlog(QStringLiteral("Calculate Centre Displacement"));
    if (keeplog) {
        addlog(QStringLiteral("\tFrame PD") + h2(r.framepd) + QStringLiteral(" Far=") + h2(r.farpd) +
               QStringLiteral(" Near=") + h2(r.nearpd) + QStringLiteral(" ShapeA=") + h2(r.shapea) +
               QStringLiteral(" ShapeB=") + h2(r.shapeb) + QStringLiteral(" ShapeDBL=") + h2(r.shapedbl));
        addlog(QStringLiteral("\tHeight=") + h2(r.ht) + QLatin1Char(' ') + QString(r.htdir));
        addlog(QStringLiteral("\tLens form=") + QString(r.lensform));
        addlog(QStringLiteral("\tPosition to consider. H= ") + h2(r.hmove) + QStringLiteral(" V=") +
               h2(r.vmove));
    }

    // These fields keep the wanted position, so they must be copied before the blank's own offsets
    // are taken from hmove and vmove below.
    r.Decy = r.Reqy = r.vmove;
    r.Reqx = r.hmove;
    r.Deltafarx = r.Deltanearx = r.hmove;
    r.Deltafary = r.Deltaneary = r.vmove;

    if (form == lfbifocalchar) {
        if (Vessanordata && r.worktodia && r.inset == 0)
            r.inset = Vessanordata->definset;
        // hmove is the far position for a rotating segment and the near position for a fixed one,
        // so the inset is used to derive whichever of the two is still missing.
        if (r.rotatingseg)
            r.Deltanearx += r.inset;
        else
            r.Deltafarx = r.Deltanearx - r.inset;
        r.Deltafary = r.blankpositionspecified ? r.Deltaneary - r.blankv : r.Deltaneary + 400;
    }

    if (r.blankpositionspecified) {
        addlog(QStringLiteral("\tBlank position is specified in the data"));
        if ((form == lfvarifocalchar || form == lfdegressivechar) && r.BlockOffcentre)
            r.hmove -= r.BlockOffcent;
        else if (r.rotatingseg)
            r.hmove = r.Deltafarx;
        else
            r.hmove -= r.blankh;
        if (form == lfbifocalchar || form == lfexecchar) {
            // The rotation lifts the segment, so the lift is taken off vmove together with blankv;
            // a fixed segment has none.
            r.rotateup = r.rotatingseg ? calcrotateup(r.Segsize, r.blankv, r.inset) : 0;
            r.vmove -= r.blankv + r.rotateup;
        } else {
            r.vmove -= r.blankv;
        }
    } else if (form == lfbifocalchar) {
        // With no position given, a fixed segment is assumed to sit 5 mm to the side.
        if (!r.rotatingseg)
            r.hmove -= 500;
        r.vmove -= r.blankv;
    }
    if (keeplog)
        addlog(QStringLiteral("\tCalculated Centre Displacement: H=") + h2(r.hmove) + QStringLiteral(" V=") +
               h2(r.vmove));
}

// Three rules run in order and the later ones win: a share of the add, a veto by the other eye,
// then a value forced by the blank. The first reads sphminus, so powerforms has to come before.
// When no rule applies, prismthin keeps the value the record already had.
void Tcalcsi::calcprismthin()
{
    auto &r = rxrec;
    if (r.Prismthintobeappliedabove < r.sphminus + r.add) {
        // An add of 200 at 60 percent gives a thinning prism of 120.
        r.prismthin = static_cast<int>(std::nearbyint(r.add * r.prismthinpercent / 100.0));
        if (r.prismthin > 0)
            if (keeplog)
                addlog(QStringLiteral("\tPrism thin=") + h2(r.prismthin));
    }
    if (othereyerec.lensform == lfexec || othereyerec.lensform == lfvarifocal) {
        // The other eye's record is itself rewritten in minus cylinder form, so its sph is the
        // stronger meridian, comparable with sphminus above.
        transposecyl(othereyerec.sph, othereyerec.cyl, othereyerec.axis, '-');
        if (r.Prismthintobeappliedabove >= othereyerec.sph + othereyerec.add) {
            r.prismthin = 0;
            addlog(QStringLiteral("\tOther eye disallows prism thin"));
        }
    }
    if (Vessanordata && Vessanordata->ForcePrismthin >= 0) {
        // A negative setting means nothing is forced, 0 to 9 force no thinning at all, and 10 or
        // more is used as it stands.
        r.prismthin = Vessanordata->ForcePrismthin < 10 ? 0 : Vessanordata->ForcePrismthin;
        if (keeplog)
            addlog(QStringLiteral("\tForce prism thin=") + h2(r.prismthin));
    }
}

// Adds up the prescribed prism, the decentration prism and the thinning prism, and only then
// converts the sum to the standard index and finds the thickness it adds. It needs the powers from
// powerforms and the moves from calchmovevmove.
void Tcalcsi::calcprism()
{
    auto &r = rxrec;
    if (r.prism != 0) {
        r.calcprism = r.prism;
        r.calcprismbase = r.prismbase;
    } else {
        // Without a single resolved prism, the horizontal and vertical parts are combined into one
        // amount and base.
        compoundprism(r.hprism, r.eyecode, r.vpdir, r.hpdir, r.vprism, r.calcprism, r.calcprismbase);
    }
    if (keeplog)
        addlog(QStringLiteral("\tCalculate Prism=") + h2(r.calcprism) + QStringLiteral(" Base=") +
               inttostrsafe(r.calcprismbase));

    calcdecentprism();
    if (r.decentprism != 0) {
        combineprisms(r.eyecode, r.calcprism, r.calcprismbase, 'A', r.decentprismbase, r.decentprism);
        if (keeplog)
            addlog(QStringLiteral("\tAdding prism for decentration of ") +
                   prismtext(r.decentprism, r.decentprismbase) + QStringLiteral(" gives prism of ") +
                   prismtext(r.calcprism, r.calcprismbase));
    }
    if (r.prismthin != 0) {
        // The sign of the thinning prism is carried by its base, 270 for positive and 90 for
        // negative, so only its size is passed on.
        combineprisms(r.eyecode, r.calcprism, r.calcprismbase, 'A', r.prismthin < 0 ? 90 : 270,
                      std::abs(r.prismthin));
        if (keeplog)
            addlog(QStringLiteral("\tAdding prism thin ") + h2(r.prismthin) +
                   QStringLiteral(" gives prism of ") + prismtext(r.calcprism, r.calcprismbase));
    }
    r.calcprism = tostdindex(r.calcprism);
    // The left eye's outline is worked in the right eye's orientation, so its base is mirrored before
    // the radius along it is measured.
    mirrorprismbase();
    r.calcprismradius = findshaperadius(r.calcprismbase);
    // The direction opposite the base, kept within 360: base 200 gives 380 and so 20.
    int o = r.calcprismbase + 180;
    if (o > 360)
        o -= 360;
    // The width across the shape along the base line, from hundredths to whole millimetres: radii
    // of 2500 and 2700 give 52.
    const int w = static_cast<int>(std::nearbyint((findshaperadius(o) + r.calcprismradius) / 100.0));
    r.prismcentsub = prismthickness(r.calcprism, w, 1498);
    if (r.prismcentsub != 0) {
        if (keeplog) {
            addlog(QStringLiteral("\tPrism in standard index = ") + h2(r.calcprism));
            addlog(QStringLiteral("\tPrism radius = ") + h2(r.calcprismradius) + QStringLiteral(" @ ") +
                   inttostrsafe(o));
        }
    }
}

// Reflects the base left to right for eyecode 1: 0 becomes 180, 200 becomes -20 and so 340, while
// 90 and 270 stay put. A second call would undo the first, so it must run once per calculated
// prism.
void Tcalcsi::mirrorprismbase()
{
    auto &r = rxrec;
    if (r.eyecode != 1)
        return;
    r.calcprismbase = 180 - r.calcprismbase;
    if (r.calcprismbase < 0)
        r.calcprismbase += 360;
    if (keeplog)
        addlog(QStringLiteral("Considering Left eye so prism base = ") + inttostrsafe(r.calcprismbase));
}

// Replaces decentprism and its base rather than adding to them, so the last call in
// calcdecentprism decides the result.
void Tcalcsi::decentprismofmoves()
{
    auto &r = rxrec;
    decentrationprism(r.Hdecmove, r.Vdecmove, r.sphplus, r.eyecode, r.cylplus, r.axisplus, r.decentprism,
                      r.decentprismbase);
}

// Sets the optical centre and segment heights and turns the remaining moves into prism. The forced
// decentration at the end changes hmove and both Deltas in place, so calchmovevmove has to set
// them afresh before this runs again.
void Tcalcsi::calcdecentprism()
{
    auto &r = rxrec;
    const QChar form = r.lensform;
    const bool segform = form == lfbifocalchar || form == lfexecchar;
    r.SGOCUP = -r.blankv;
    r.SGOCIN = -r.blankh;
    r.decentprism = 0;
    if (!r.workprismfordecent) {
        if (!segform) {
            r.Vdecmove = 0;
            if (!Vessanordata)
                r.OCpos = 0;
            else if (r.worktodia)
                r.OCpos = Vessanordata->deftop + r.blankv;
            else
                r.OCpos = htabovedatum(r.ht, static_cast<char>(r.htdir.toLatin1()), r.shapeb);
            r.segtoppos = r.OCpos + r.blankv + r.rotateup;
            r.SGOCUP = -r.blankv - r.rotateup;
            r.SGOCIN = -r.inset;
        } else {
            r.segtoppos = r.blankv + r.rotateup + r.vmove;
            r.OCpos = r.rotateup + r.vmove;
            r.Vdecmove = 0;
            r.SGOCUP = -r.blankv;
        }
    } else if (segform) {
        // A rotating segment or an executive form gets no horizontal move here.
        r.Hdecmove = (r.rotatingseg || form == lfexecchar) ? 0 : r.blankh - r.inset;
        if (r.OCtobeondatum) {
            r.segtoppos = r.blankv + r.rotateup + r.vmove;
            int h = 0;
            if (Vessanordata && Vessanordata->ForceHCLOC != -999) {
                h = Vessanordata->ForceHCLOC;
            } else if (r.ochtdir == 1) {
                h = r.ocht;
            } else if (r.ochtdir == 2) {
                h = -r.ocht;
            } else if (r.ochtdir == 9 && Vessanordata) {
                h = r.ocht + Vessanordata->blankv;
            }
            // Zero means that no height was given, so a value of 1 stands for a centre exactly on
            // the datum. Without a height the centre goes 1.5 mm above the segment top, but on the
            // datum when that top is lower than -150: a top at -100 gives 50, one at -400 gives 0.
            if (h != 0)
                r.OCpos = h == 1 ? 0 : h;
            else
                r.OCpos = r.segtoppos < -150 ? 0 : r.segtoppos + 150;
            r.Vdecmove = r.OCpos - r.vmove;
            // The message is only added to the list; the calculation goes on with the same
            // position.
            if (r.OCpos - r.segtoppos >= 750)
                errorlist.append(calclangtext(QStringLiteral("Invalid OC above seg.")));
        } else {
            if (!Vessanordata)
                r.OCpos = 0;
            else if (r.worktodia)
                r.OCpos = Vessanordata->deftop + r.blankv;
            else
                r.OCpos = r.vmove + Vessanordata->blankv + Vessanordata->deftop;
            if (r.ochtdir == 1)
                r.OCpos = r.ocht;
            else if (r.ochtdir == 2)
                r.OCpos = -r.ocht;
            if (r.ochtdir == 9) {
                r.OCpos = r.rotateup + r.ocht + (Vessanordata ? Vessanordata->blankv : r.blankv);
                r.Vdecmove = r.OCpos;
            } else {
                r.Vdecmove = r.OCpos - r.vmove;
            }
            // Outside the ochtdir 9 case OCpos less Vdecmove is simply vmove, so the segment top
            // does not depend on where the optical centre was put.
            r.segtoppos = r.OCpos + r.blankv + r.rotateup - r.Vdecmove;
        }
        r.SGOCUP = r.Vdecmove - r.blankv - r.rotateup;
        r.SGOCIN = -r.inset;
        decentprismofmoves();
    }
    // For these two forms the prism comes from the horizontal offset alone and replaces anything
    // worked out above.
    if (form == lfvarifocalchar || form == lfdegressivechar) {
        r.Hdecmove = r.blankh - r.inset;
        r.Vdecmove = 0;
        decentprismofmoves();
    }
    r.PrismDecentfudge = 0;
    if (Vessanordata && Vessanordata->AllowDecentrationbyPrism &&
        Vessanordata->ForceDecentrationbyPrism != 0) {
        // Only the horizontal move is forced; Vdecmove keeps the value left by the branches above
        // and still counts in the prism.
        r.Hdecmove = Vessanordata->ForceDecentrationbyPrism;
        decentprismofmoves();
        r.decentrationbyprism = r.Hdecmove;
        if ((Vessanordata->AddDecentforPrismtoHmove || Vessanordata->Enginecode != 0) && !r.worktodia) {
            r.hmove -= r.Hdecmove;
            r.PrismDecentfudge = r.Hdecmove;
        }
        r.Deltafarx -= r.Hdecmove;
        r.Deltanearx -= r.Hdecmove;
    }
    if (keeplog)
        addlog(QStringLiteral("\tCalculate Decent by Prism =") + h2(r.decentrationbyprism));
}

// Takes the front's gain in power through thickness off the sphere. With a front of 600 and a
// compensated 6.15 the change is 15, so a Stdsph of 200 gives a start power of 185. Stdsph and
// centsub must be set beforehand.
void Tcalcsi::compensatefront()
{
    auto &r = rxrec;
    const double F = compensatedpower(r.front, r.centsub, r.refindex, r.Revformula);
    const double change = F * 100.0 - r.front;
    // A result that is not finite or is huge counts as no change, because converting it to int
    // would be undefined.
    const int rounded =
        std::isfinite(change) && std::fabs(change) < 1e8 ? static_cast<int>(std::nearbyint(change)) : 0;
    r.startpower = r.Stdsph - rounded;
    if (!keeplog) {
        r.backpower = r.f2;
        return;
    }
    if (keeplog) {
        addlog(QStringLiteral("\tFront=") + h2(r.front) + QStringLiteral(" Centre=") + h2(r.centsub) +
               QStringLiteral(" Ref.Index=") + inttostrsafe(r.refindex) + QStringLiteral(" Start Power=") +
               h2(r.startpower));
        addlog(QStringLiteral("\tCompensated Front=") + floattostr2dp(F) +
               QStringLiteral(" compensated for the lens thickness"));
    }
    r.backpower = r.f2;
}

// Searches from -400 to 400 for the thinning prism that brings the edges at 90 and 270 degrees
// closest in thickness. It reads edgesub, so the edges must have been calculated with the current
// prismthin. The result is only stored in BetterPrismthin; prismthin itself is not changed.
void Tcalcsi::findbetterprismthin()
{
    auto &r = rxrec;
    if (r.prismthin == 0)
        return;
    const int a = r.edgesub[90];
    const int b = r.edgesub[270];
    const int r90 = findshaperadius(90);
    const int r270 = findshaperadius(270);
    auto s = [this](double angle, int rad, int P) {
        const int at = findshaperadius(P < 0 ? 90 : 270);
        const int d =
            static_cast<int>(std::nearbyint(at - degrees::cosdeg(angle + (P < 0 ? 180 : 0) - 90) * rad));
        return prismthickness(std::abs(P), static_cast<int>(std::nearbyint(d / 50.0)), 1498);
    };
    // The thickness the present thinning adds at each of the two edges, needed to take it out
    // again before a trial value is put in.
    const int c = s(90, r90, r.prismthin);
    const int e = s(270, r270, r.prismthin);
    const int diff = std::abs(b - a);
    int best = -400;
    int bestm = INT32_MAX;
    int previous = INT32_MAX;
    for (int P = -400; std::abs(P) <= 400;) {
        // This is the trial difference between the edges: (b - e + trial at 270) - (a - c + trial
        // at 90), without its sign.
        const int m = std::abs(s(270, r270, P) + (b - a) + c - e - s(90, r90, P));
        // The mismatch is expected to fall to one minimum, so the first rise ends the search.
        if (m > previous)
            break;
        if (m < bestm) {
            bestm = m;
            best = P;
        }
        previous = m;
        // The steps shrink as the mismatch falls. With a starting difference of 60, a mismatch of
        // 200 moves on by 100, 100 by 50, 45 by 30 and 20 by 10. The tests must stay in this
        // order, since the later ones override the earlier.
        int step = m <= diff / 2 ? 10 : 30;
        if (m > diff)
            step = 50;
        if (m > 2 * diff)
            step = 100;
        P += step;
    }
    r.BetterPrismthin = best;
}

// Writes the prescription in plus and minus cylinder form: 200 with -100 at 30 is 100 with +100 at
// 120 in plus form. It has to run first, since the prism, thinning and front compensation steps
// read these fields.
void Tcalcsi::powerforms()
{
    auto &r = rxrec;
    r.StdAxis = r.axis;
    r.sphplus = r.sphminus = r.sph;
    r.cylplus = r.cylminus = r.cyl;
    r.axisplus = r.axisminus = r.axis;
    // The record keeps the prescribed axis, so a second calculation on the same record starts from the
    // prescription; the left eye's mirrored axis lives in StdShapeAxis.
    transposecyl(r.sphplus, r.cylplus, r.axisplus, '+');
    transposecyl(r.sphminus, r.cylminus, r.axisminus, '-');
    // The production axis comes from the minus form, whereas StdAxis below belongs to the plus
    // form along with Stdsph and Stdcyl.
    r.ProdAxis = r.axisminus;
    r.Stdsph = tostdindex(r.sphplus);
    r.Stdcyl = tostdindex(r.cylplus);
    r.StdAxis = r.axisplus;
    if (keeplog)
        addlog(QString());
    addlog(QStringLiteral("Power calculation"));
    if (keeplog)
        addlog(QStringLiteral("\tPower in standard index: Sph=") + hundredthstostrpad6(r.Stdsph) +
               QStringLiteral(" Cyl=") + hundredthstostrpad6(r.Stdcyl) + QStringLiteral(" Axis=") +
               inttostrsafe(r.StdAxis));
    // Reflects the axis for eyecode 1, so 30 becomes 150, to match the outline's orientation.
    r.StdShapeAxis = r.eyecode == 1 ? 180 - r.StdAxis : r.StdAxis;
}

// True when the strongest meridian of either eye is above zero. A cylinder counts only when
// positive, so both ways of writing a power give the same answer: 100 with +50 and 150 with -50
// both make 150. Rewriting the other eye in calcprismthin therefore does not affect it.
bool Tcalcsi::PlusPower() const
{
    const auto &r = rxrec;
    // The add counts for the progressive forms of either eye.
    const bool addforms = r.lensform == lfvarifocalchar || r.lensform == lfdegressivechar;
    if (r.sph + std::max(r.cyl, 0) + (addforms ? r.add : 0) > 0)
        return true;
    const bool otheradd = othereyerec.lensform == lfvarifocal || othereyerec.lensform == lfdegressive;
    return othereyerec.sph + std::max(othereyerec.cyl, 0) + (otheradd ? othereyerec.add : 0) > 0;
}
