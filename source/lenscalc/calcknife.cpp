// After the passes of a round: the edges from the centre need, the centre thinned or thickened by a
// few rules, the back curves; then, with lens data, where a surfacing knife would leave too thin an
// edge, the working outline of the blank (oval, trepan or full blank) and any centre increase asked.

#include "calcmath.h"
#include "calcsi.h"
#include "degrees.h"

#include "foundation/conversions.h"
#include "tracedata/optics.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

// Settles the centre and edge thickness of a lens, then finds how far in from the blank's rim a
// knife would have to cut before enough edge is left. finaledges moves the centre, the edge table
// and the extremes in rxrec together. knifecheck fills the knife tables through knifeat, chooses
// Ellw and Ellh with the oval methods or CalcTrepan, and only then weighs an increase against that
// outline. Its result, Increaseforknife, is a whole centre thickness and not a difference; with
// lens data, a nonzero value stops finaledges from thinning. Thicknesses and diameters are in
// hundredths of a millimetre.
constexpr double degtorad = M_PI / 180.0;

using calcmath::rnd;

QString h2(int v)
{
    return hundredthstostr(v);
}

using calcmath::ix;

} // namespace

// The lens data holds the blank in whole millimetres, so 70 becomes 7000. Without lens data the
// result is 0, which CalcTrepan tests for before it caps anything by the blank.
int Tcalcsi::blankdiameter() const
{
    return Vessanordata ? Vessanordata->blankdia * 100 : 0;
}

// Derives each edge from the centre, then applies the thickness rules in a fixed order: average,
// surplus, minimum further in, rounding, back curves. Each rule must move centsub, thickedge,
// thinedge and edgesub by the same amount, because they describe one lens whose surfaces stay as
// they are.
void Tcalcsi::finaledges()
{
    auto &r = rxrec;
    const Vessanorcalcdefn *V = Vessanordata;
    r.thickedge = -999999;
    r.thinedge = 999999;
    for (int i = 1; i <= 360; ++i) {
        const size_t si = static_cast<size_t>(i);
        // subchange is the fall in thickness from the centre to this angle, so a centre of 220
        // with a change of 70 leaves an edge of 150. Ties keep the lowest angle, as both
        // comparisons are strict.
        r.edgesub[si] = r.centsub - r.subchange[si];
        if (r.edgesub[si] > r.thickedge) {
            r.thickedge = r.edgesub[si];
            r.thickedgeangle = i;
        }
        if (r.edgesub[si] < r.thinedge) {
            r.thinedge = r.edgesub[si];
            r.thinedgeangle = i;
        }
    }
    const size_t thin = ix(r.thinedgeangle);
    // The surplus is what the thinnest edge has beyond the edge required at that same angle, and
    // it is the most that the thinning step may take off.
    int s = r.thinedge - r.calcedge[thin];
    // Both drilled frame types keep their drill points (361, 362) from the thinning below.
    if (r.frametype == QLatin1String("Rimless") || r.frametype == QLatin1String("Thick Rimless")) {
        for (size_t i : {size_t(361), size_t(362)}) {
            r.edgesub[i] = r.centsub - r.subchange[i];
            // A drill point with less than 0.40 to spare cancels the thinning altogether, since
            // thinning would take the same amount from the drill points as from the edge.
            if (r.edgesub[i] - r.calcedge[i] < 40)
                s = 0;
        }
    }
    // The surplus is removed only when it is below a quarter of the centre, or below 0.50 for thin
    // centres. With a centre of 240 the limit is 60, so a surplus of 59 is taken off and one of 60
    // is left alone.
    int L = std::max(rnd(r.centsub * 0.25), 50);
    int mc = r.mincent[thin];
    if (V) {
        // A limit of 0 switches the thinning off, because no surplus can be above 9 and below 0.
        // Otherwise a centre that was forced, or raised for the knife, would be thinned away
        // again.
        if (V->Forcecentre != 0 || r.Increaseforknife != 0)
            L = 0;
        mc = std::max(mc, V->Mincentresubs);
        if (r.centsub < 300 && r.centsub + 10 < r.calcedge[thin]) {
            int largest = INT_MIN;
            const double angle = r.thinedgeangle;
            // Walks outwards along the thinnest angle in steps of 2.00 and works out how much
            // thinner the lens is at each diameter than at its centre. If the largest drop is over
            // 0.10, the lowest centre allowed rises by that drop, by 0.50 at most, so that
            // thinning leaves something at the thinnest place inside the edge.
            for (int dia = 100; dia < r.CalculatedMSU[thin]; dia += 200) {
                pointpower pp;
                pp.power = degrees::cylpower(r.Stdcyl, r.StdShapeAxis, r.thinedgeangle) + r.startpower;
                pp.f1 = r.front;
                pp.f2 = pp.power - pp.f1;
                addpart(angle, rnd(degrees::cosdeg(angle) * dia / 2.0),
                        rnd(degrees::sindeg(angle) * dia / 2.0), pp, nullptr);
                const int change = frontsagat(pp.f1, dia) + sagat(pp.f2, dia, 1498, 100) + r.prismcentsub -
                                   prismthicknessat(angle, dia);
                largest = std::max(largest, change);
            }
            if (largest > 10)
                mc += std::min(largest, 50);
        }
    }
    const int a = (V && V->AverageSubs != 0) ? V->AverageSubs : 200;
    // Centre and thinnest edge are averaged, and both are raised when the mean falls short. With a
    // target of 200, a centre of 210 and an edge of 150 the mean is 180, so everything grows by
    // 20. If the centre is already above the target, the growth stops at 30.
    if (r.centsub < a + 20 && r.thinedge < a + 20) {
        const int avg = (r.centsub + r.thinedge) / 2;
        int f = a - avg;
        if (a < r.centsub)
            f = std::min(f, 30);
        if (f > 5) {
            // The growth counts against the surplus, so the thinning below cannot take it as well
            // as the surplus found before it.
            s = std::max(0, s - f);
            r.thickedge += f;
            r.thinedge += f;
            r.centsub += f;
            for (int i = 1; i <= 362; ++i)
                r.edgesub[static_cast<size_t>(i)] += f;
            if (keeplog)
                addlog(QStringLiteral("Average Subs of ") + h2(avg) + QStringLiteral(" is below ") + h2(a) +
                       QStringLiteral(", increase by ") + h2(f));
        }
    }
    if (s > 9 && s < L) {
        if (keeplog)
            addlog(QStringLiteral("Adjust thickness by ") + h2(s));
        r.thickedge -= s;
        r.thinedge -= s;
        r.centsub -= s;
        // Thinning stops at the lowest centre allowed, and the excess is given back. With a centre
        // of 240, a surplus of 50 and a minimum of 210, the centre drops to 190, gets 20 back, and
        // the net change is 30. If the centre began below the minimum, s turns negative and the
        // subtraction further down makes the edges thicker.
        if (r.centsub < mc) {
            const int g = mc - r.centsub;
            r.centsub += g;
            r.thickedge += g;
            r.thinedge += g;
            s -= g;
        }
        if (std::abs(s) > 9) {
            for (int i = 1; i <= 362; ++i)
                r.edgesub[static_cast<size_t>(i)] -= s;
        }
    }
    if (V && r.calcedge[thin] < r.centsub && V->Mincentresubs > 50) {
        // Checks the thickness at a diameter 20.00 smaller than the minimum size at the thinnest
        // angle, where a lens with a centre thicker than its required edge can still be too thin.
        // With a minimum of 150 and 125 found there, the centre grows by 25; one pass adds no more
        // than 30.
        const int D = r.CalculatedMSU[thin] - 2000;
        const double angle = r.thinedgeangle;
        const int t = r.centsub + prismthicknessat(angle, D) - frontsagat(r.f1vals[thin], D) -
                      sagat(r.f2vals[thin], D, 1498, 100) - r.prismcentsub;
        if (t + 10 < V->Mincentresubs) {
            const int f = std::min(V->Mincentresubs - t, 30);
            if (f > 0) {
                r.centsub += f;
                r.thickedge += f;
                r.thinedge += f;
                for (int i = 1; i <= 362; ++i)
                    r.edgesub[static_cast<size_t>(i)] += f;
                if (keeplog)
                    addlog(QStringLiteral("Centre increased by ") + h2(f));
            }
        }
    }
    // The rounding comes before the back curves are worked out, so they are based on the centre
    // that is reported. The edgesub table keeps its unrounded values.
    r.thickedge = roundto10(r.thickedge);
    r.thinedge = roundto10(r.thinedge);
    r.centsub = roundto10(r.centsub);
    if (keeplog)
        addlog(QStringLiteral("Final Centre=") + h2(r.centsub) + QStringLiteral(" Thin Edge=") +
               h2(r.thinedge) + QStringLiteral(" Thick Edge=") + h2(r.thickedge));
    calcbackcurves(r.front, r.centsub, r.refindex, r.Revformula, 1, r.Stdcyl, r.Stdsph, r.CurveB, r.CurveA);
    if (V && V->ForceMesh)
        writelastxyz();
    if (r.catdia != 0) {
        r.Catsubs.Catedge = r.catedge;
        // Fills one slot for each whole millimetre from 55 to 80, slot 0 being 55. Each holds the
        // centre needed to leave Catedge at that diameter, never less than CatMinCentSub.
        for (int dia = 55; dia <= 80; ++dia) {
            const int d = dia * 100;
            const int fs = sagat(r.Catf1, d, 1498, r.Asphpercent);
            const int bs = sagat(r.Catf2, d, 1498, 100);
            int pt = 0;
            if (r.CatCalcPrism != 0) {
                const int dist = rnd(r.CatCalcPrismradius -
                                     degrees::cosdeg(r.CatAngle - r.CatCalcPrismBase + 180) * d / 2.0);
                // Dividing hundredths by 50 turns a distance from the centre into a diameter in
                // whole millimetres: 3000 becomes 60.
                pt = prismthickness(r.CatCalcPrism, rnd(dist / 50.0), 1498);
            }
            r.Catsubs.Catdia[static_cast<size_t>(dia - 55)] =
                std::max(fs + bs + r.prismcentsub + r.Catsubs.Catedge - pt, r.CatMinCentSub);
        }
    }
}

// Starts at the blank's rim and moves inwards until the edge left reaches the allowance or the
// diameter is down to the minimum size at this angle. In the second case edge may be below the
// allowance or even negative, so callers must look at edge as well as dia. Front sag and prism are
// kept for each diameter because the same ones come up again and again across calls.
void Tcalcsi::knifeat(int angle, int allowance, int &dia, int &edge)
{
    auto &r = rxrec;
    const size_t a = ix(angle);
    const int msuhere = r.CalculatedMSU[a];
    int D = std::max(blankdiameter(), msuhere);
    const double ca = degrees::cosdeg(angle);
    const double sa = degrees::sindeg(angle);
    const int smooth = Vessanordata ? Vessanordata->KnifeSmooth : 0;
    const double prismcos = degrees::cosdeg(angle - r.calcprismbase + 180);
    // Only multiples of 5 from 5 to 360 have a slot, at angle / 5, and only once checkknifepoints
    // has sized the list. Other angles use the local point and are worked out afresh at every
    // diameter.
    knifeangle *slot = !m_knifepoints.empty() && angle >= 5 && angle <= 360 && angle % 5 == 0
                           ? &m_knifepoints[static_cast<size_t>(angle / 5)]
                           : nullptr;
    knifepoint unkept;
    for (int guard = 0; guard < 1000; ++guard) {
        knifepoint *kp = nullptr;
        if (slot) {
            for (int i = 0; i < slot->count && !kp; ++i) {
                if (slot->at[static_cast<size_t>(i)].D == D)
                    kp = &slot->at[static_cast<size_t>(i)];
            }
        }
        if (!kp) {
            if (!slot) {
                kp = &unkept;
            } else if (slot->count < static_cast<int>(slot->at.size())) {
                kp = &slot->at[static_cast<size_t>(slot->count++)];
            } else {
                // When the slot is full the entries are overwritten in turn. This costs time but
                // cannot change a result, since a point is used only if its diameter matches
                // exactly.
                kp = &slot->at[static_cast<size_t>(slot->next)];
                slot->next = (slot->next + 1) % static_cast<int>(slot->at.size());
            }
            pointpower pp;
            pp.power = degrees::cylpower(r.Stdcyl, r.StdShapeAxis, angle) + r.Stdsph;
            pp.f1 = r.front;
            addpart(angle, rnd(ca * D / 2.0), rnd(sa * D / 2.0), pp, nullptr);
            kp->D = D;
            kp->backfilled = false;
            kp->fs = frontsagat(pp.f1, D);
            kp->pt = prismthicknessacross(prismcos, D);
        }
        const int f2 = r.f2vals[a];
        // The back curve is not part of what checkknifepoints compares, so the back sag is tied to
        // the f2 it was worked out from and renewed when that differs.
        if (!kp->backfilled || kp->f2 != f2) {
            kp->backfilled = true;
            kp->f2 = f2;
            kp->bs = sagat(f2, D, 1498, 100);
        }
        // c is the centre that would leave no edge at all at this diameter, so the real centre
        // minus c is the edge left. The centre is read afresh here and never kept with the point,
        // so a changed centre needs no clearing.
        const int c = kp->fs + kp->bs + r.prismcentsub - kp->pt;
        const int k = r.centsub + smooth - c;
        if (k >= allowance || D <= msuhere) {
            dia = D;
            edge = k;
            return;
        }
        // The step grows with the shortfall, about 2.00 of diameter for each 1.00 missing. With an
        // edge of -70 and an allowance of 10, -80 / 50 rounds to -2 and the diameter drops by 200.
        // A shortfall of 25 or less rounds to 0, and the step of 50 keeps the loop moving.
        int shrink = 100 * std::abs(calcmath::rnddiv(k - allowance, 50));
        if (shrink == 0)
            shrink = 50;
        D = std::max(D - shrink, msuhere);
    }
    dia = D;
    edge = r.centsub + smooth;
}

// Must run before knifeat for points to be kept at all, since an empty list gives no slot. There
// are 73 entries so that angle / 5 can be used directly up to 72; entry 0 stays unused.
void Tcalcsi::checkknifepoints()
{
    // The knife's points are kept while the front, the add and the prism stay as they were.
    const passkey key = currentpasskey();
    if (m_knifepoints.empty())
        m_knifepoints.resize(73);
    if (!(m_knifekey == key)) {
        forgetknifepoints();
        m_knifekey = key;
    }
}

// Resetting the counts is enough, as knifeat looks only at entries below count and fills an entry
// completely when it takes it.
void Tcalcsi::forgetknifepoints()
{
    for (knifeangle &k : m_knifepoints) {
        k.count = 0;
        k.next = 0;
    }
}

// Looks for angles where the knife comes inside the required size and raises Minthkcderror to the
// largest thickness that would move the cut out again. The value 9999 means nothing found yet, so
// the first positive candidate replaces it and later ones must be larger. When applied is true no
// candidate is set up and nothing changes.
void Tcalcsi::knifeincreases(bool applied, QStringList &scratch)
{
    auto &r = rxrec;
    const int g = r.worktodia ? 0 : 50;
    // The extra thickness is the difference in sag between the wanted and the reached diameter,
    // plus a margin of 0.10, and it cannot go below 0.
    auto d = [this](int x, int y, int angle) {
        return std::max(0, subschangeat(y, angle) - subschangeat(x, angle) + 10);
    };
    int m = rnd(r.msuangle) % 360;
    if (m <= 0)
        m += 360;
    struct candidate {
        int value = 0, dia = 0, limit = 0, angle = 0;
        bool crib = false;
    };
    candidate c[4];
    if (!applied && r.Ellh >= r.Ellw) {
        const size_t ka = ix(r.minknifeang);
        if (r.blankknifedia[ka] < r.CalculatedMSU[ka] + g)
            c[0] = {d(r.blankknifedia[ka], r.CalculatedMSU[ka] + 100, r.minknifeang), r.blankknifedia[ka],
                    r.CalculatedMSU[ka], r.minknifeang, false};
        // The knife table is filled at every fifth degree only, so the angle is taken down to the
        // slot below it: 63 reads 60, and 3 gives 0, which is stored at 360.
        int below = m / 5 * 5;
        if (below == 0)
            below = 360;
        const int kd = r.blankknifedia[ix(below)];
        if (kd < r.CalculatedMSU[ix(m)] + g)
            c[1] = {d(kd, r.CalculatedMSU[ix(m)] + 100, m), kd, r.CalculatedMSU[ix(m)], m, false};
    }
    const bool allowance = Vessanordata && Vessanordata->KnifeAllowance != 0;
    // On a round outline the edge must also not run out before the rim, so the diameter where the
    // knife leaves no edge is compared with the outline, at the minimum size angle and at the
    // knife's own worst angle.
    if (allowance && r.Ellh == r.Ellw && !applied && !r.worktodia && r.zeroknifedia != 0 &&
        r.zeroknifedia < r.Ellh) {
        c[2] = {d(r.zeroknifedia, r.Ellh, m), r.zeroknifedia, r.Ellh, m, true};
        c[3] = {d(r.zeroknifedia, r.Ellh, r.minknifeang), r.zeroknifedia, r.Ellh, r.minknifeang, true};
    }
    for (const candidate &k : c) {
        if (k.value > 0 && (k.value > r.Minthkcderror || r.Minthkcderror == 9999)) {
            r.Minthkcderror = k.value;
            if (keeplog)
                scratch << QStringLiteral("\tIncrease thickness by ") + h2(k.value) +
                               QStringLiteral(" as Knife dia ") + h2(k.dia) +
                               (k.crib ? QStringLiteral(" <= Crib ") : QStringLiteral(" <= MSU ")) +
                               h2(k.limit) + QStringLiteral(" @ ") + inttostrsafe(k.angle);
        }
    }
}

// An increase of 1 to 9 is raised to 10, while 0 and larger values pass unchanged. The caller acts
// only on values above 9, so small needs would otherwise be dropped.
int Tcalcsi::ovalincreaseshown(int increase)
{
    return (increase >= 1 && increase <= 9) ? 10 : increase;
}

// Returns the new centre and not the increase. No more than 0.80 is added: a centre of 200 with
// 120 wanted gives 280.
int Tcalcsi::centreforoval(int centre, int increase)
{
    return centre + std::min(increase, 80);
}

// Works like centreforoval but adds up to 0.90, so a centre of 200 with a shortfall of 120 gives
// 290.
int Tcalcsi::centreforknife(int centre, int shortfall)
{
    return centre + std::min(shortfall, 90);
}

// Runs the knife round the blank, chooses the outline, then decides whether a thicker centre is
// needed to keep the cut outside it. An increase on account of the oval is asked for in round 0
// only; a missing edge can still raise the centre in later rounds. Without lens data or a blank
// size it returns before changing anything.
void Tcalcsi::knifecheck(int round, QStringList &scratch)
{
    auto &r = rxrec;
    Vessanorcalcdefn *V = Vessanordata;
    if (!V || V->blankdia == 0)
        return;
    const int blank = blankdiameter();
    scratch.clear();
    bool p = true;
    // Only every fifth degree is filled below. The zeros left in between mean no value, and
    // ovalcheck passes over them.
    r.blankknifedia.fill(0);
    r.blankknifeedge.fill(0);
    r.Ellw = blank;
    r.minknifedia = blank;
    r.minknifeang = 360;
    r.Minthkcderror = 9999;
    r.minknifeedge = 9999;
    const int allowance = V->KnifeAllowance != 0 ? V->KnifeAllowance : 10;
    checkknifepoints(); // nothing below changes what the knife's points were worked from
    for (int a = 5; a <= 360; a += 5) {
        int dia = 0, edge = 0;
        knifeat(a, allowance, dia, edge);
        r.blankknifedia[ix(a)] = dia;
        r.blankknifeedge[ix(a)] = edge;
        r.minknifeedge = std::min(r.minknifeedge, edge);
        if (dia < r.minknifedia) {
            r.minknifedia = dia;
            r.minknifeang = a;
        }
    }
    const int e = V->KnifeAllowance;
    // A shortfall over 0.10 becomes a wish for a thicker centre. With 50 required and 35 found the
    // wish is 15. If more than 30 is missing, Minthkcdnotposs is set, and ovalforknife then
    // returns at once without trying an oval.
    if (!r.worktodia && e > 0 && r.minknifeedge < e - 10) {
        r.Minthkcderror = e - r.minknifeedge;
        if (r.Minthkcderror > 30)
            p = false;
        if (keeplog)
            scratch << QStringLiteral("\tIncrease thickness by ") + h2(r.Minthkcderror) +
                           QStringLiteral(" as Knife edge ") + h2(r.minknifeedge) +
                           QStringLiteral(" < Required Knife edge of ") + h2(e);
    }
    if (e > 0) {
        int dia = 0, edge = 0;
        // An allowance of 0 gives the diameter at which the edge just runs out, which
        // knifeincreases compares with a round outline.
        knifeat(r.minknifeang, 0, dia, edge);
        r.zeroknifedia = dia;
        knifeat(r.minknifeang, allowance, dia, edge);
        r.blankknifedia[ix(r.minknifeang)] = dia;
        r.blankknifeedge[ix(r.minknifeang)] = edge;
    } else {
        r.zeroknifedia = r.minknifedia;
    }
    r.Minthkcdnotposs = !p;
    const bool F = r.minknifedia == blank;

    bool O = false;
    bool roundoutline = false;
    // Has to be cleared here because ovalforknife, which also clears it, is not called when ovals
    // are not allowed.
    m_ovalknifeheight = false;
    if (CalcOvalAllowed) {
        if (ovalforknife(scratch)) {
            if (!r.worktodia) {
                const int w = r.Ellw, h = r.Ellh;
                // The knife oval's own size is passed as a strict limit, so an oval from the shape
                // is accepted only if it is both narrower and lower.
                if (!ovalfromshape(w, h, scratch)) {
                    r.Ellw = w;
                    r.Ellh = h;
                }
            }
            if (keeplog)
                scratch << QStringLiteral("Make Oval for knife");
            O = true;
        } else if (!ovalfromshape(9999, 9999, scratch)) {
            const int msu = V->OvalNearPD ? r.nearmsu : r.msu;
            // A round outline gets 1.50 over the minimum size, rounded to whole millimetres: 6430
            // gives 6600. The blank is applied last and so wins over the smallest trepan.
            int size = rnd((msu + 150) / 100.0) * 100;
            size = std::max(size, V->Mintrepandia * 100);
            size = std::min(size, blank);
            r.Ellh = r.Ellw = size;
            roundoutline = true;
        }
    } else {
        int trep = 0, crib = 0, ellh = 0;
        CalcTrepan(trep, crib, ellh, TrepanAllowance, MinimumUncutDiameter, MinTrepan, TrepanPlusOnly,
                   OvalPlusOnly, false);
        r.Ellh = r.Ellw = trep;
        roundoutline = true;
    }
    if (V->OvalDiffLimit != 0 && r.Ellw - r.Ellh > V->OvalDiffLimit)
        r.Ellh = r.Ellw - V->OvalDiffLimit;
    if (V->ForceEllw != 0)
        r.Ellw = V->ForceEllw;
    if (V->ForceEllh != 0)
        r.Ellh = V->ForceEllh;
    // The steps below take the width as the larger axis, so a forced height above the width pulls
    // the width up. All changes to the outline must be done by now, as makecribshape reads it
    // next.
    r.Ellw = std::max(r.Ellw, r.Ellh);

    makecribshape();
    r.UseCribShape = false;
    if (keeplog)
        scratch << QStringLiteral("Ellipse data:") + h2(r.Ellh) + QLatin1Char(' ') + h2(r.Ellw);
    r.Increaseforknife = 0;

    const bool C = V->KnifeAllowance != 0 && !r.worktodia && !(roundoutline && F);
    const double ka = r.minknifeang * degtorad;
    // This is the oval's radius at the knife's worst angle, found the same way as in ovalr, so 2 *
    // oe can be compared directly with minknifedia.
    const int oe =
        rnd(std::sqrt(std::pow(std::cos(ka) * r.Ellw / 2.0, 2) + std::pow(std::sin(ka) * r.Ellh / 2.0, 2)));
    const bool forced = V->ForceEllw != 0 || V->ForceEllh != 0;
    // Drops the oval's increase when Minthkcderror is larger, leaving the last step of this method
    // to set the centre. With limited set, values from 400 up, including the mark 9999, cancel
    // nothing.
    auto cancelrule = [&](bool limited) {
        if (r.OvalIncrease < r.Minthkcderror && (!limited || r.Minthkcderror < 400)) {
            r.Increaseforknife = 0;
            r.OvalIncrease = 0;
        }
        if (r.KeepOrigsubs) {
            r.Increaseforknife = 0;
        } else if (r.Increaseforknife > 0) {
            if (keeplog) {
                scratch << QStringLiteral("Increase for knife to be ") + h2(r.Increaseforknife);
                scratch << QStringLiteral("Increase for knife compared to MSU ") +
                               h2(r.Increaseforknife - r.centsub);
            }
        }
    };
    auto ask = [&](int increase) { r.Increaseforknife = centreforoval(r.centsub, increase); };

    // Reached when ovalforknife got as far as a height but could not make a usable oval. The
    // thickness is then judged by the gap between the minimum size and the outline that was chosen
    // instead.
    if (!O && C && m_ovalknifeheight && !forced) {
        if (round == 0) {
            int a = rnd(r.msuangle / 5.0) * 5 % 360;
            if (a == 0)
                a = 360;
            const int oi = std::max(subschangeat(r.CalculatedMSU[ix(a)], a) - subschangeat(2 * oe, a) + 20,
                                    subschangeat(r.CalculatedMSU[ix(r.minknifeang)], r.minknifeang) -
                                        subschangeat(2 * oe, r.minknifeang) + 20);
            if (r.CribShapeIncrease < 1)
                r.OvalIncrease = oi;
            else if (oi <= 50)
                r.OvalIncrease = r.CribShapeIncrease;
            else
                r.OvalIncrease = std::min(oi, r.CribShapeIncrease);
        } else {
            r.OvalIncrease = 0;
        }
        r.OvalIncrease = ovalincreaseshown(r.OvalIncrease);
        if (r.OvalIncrease > 9) {
            if (keeplog)
                scratch << QStringLiteral("Oval needs increase in subs ") + h2(r.OvalIncrease);
            ask(r.OvalIncrease);
        }
        if (round == 0) {
            knifeincreases(r.OvalIncrease > 0, scratch);
            cancelrule(false);
        }
    } else {
        r.OvalIncrease = 0;
        if (round == 0) {
            int kd = r.minknifedia;
            // If the best edge is still more than 0.10 short, the knife is treated as cutting 0.75
            // further in than it was found to.
            if (r.minknifedia < 2 * oe && r.minknifeedge < allowance - 10)
                kd = r.minknifedia - 75;
            if (kd < 2 * oe && r.Ellh < r.Ellw) {
                const int overknife = subschangeat(kd, r.minknifeang);
                const int overoval = subschangeat(2 * oe, r.minknifeang);
                r.OvalIncrease = overoval - overknife;
                if (keeplog) {
                    scratch << QStringLiteral("Knife at angle ") + inttostrsafe(r.minknifeang);
                    scratch << QStringLiteral("Knife dia=") + h2(kd) +
                                   QStringLiteral(" Subs over knife dia=") + h2(overknife);
                    scratch << QStringLiteral("Oval dia at this angle is ") + h2(2 * oe) +
                                   QStringLiteral(" Subs over oval dia=") + h2(overoval);
                    scratch << QStringLiteral(
                                   "Lens will knife inside the oval dia so needs to increase subs by ") +
                                   h2(r.OvalIncrease);
                }
                r.OvalIncrease = std::max(r.OvalIncrease, r.CribShapeIncrease);
                // Only 1 to 100 is accepted as the oval's own need. With 120 from the oval and 40
                // from the crib shape, the larger value is out of range, so the crib shape's 40 is
                // used.
                if (r.OvalIncrease >= 1 && r.OvalIncrease <= 100) {
                    if (r.OvalIncrease <= 9)
                        r.OvalIncrease = 10;
                    if (keeplog)
                        scratch << QStringLiteral("Oval needs to increase the subs ") + h2(r.OvalIncrease);
                    ask(r.OvalIncrease);
                    if (r.KeepOrigsubs)
                        r.Increaseforknife = 0;
                    if (keeplog)
                        scratch << QStringLiteral("Increase for knife is ") + h2(r.Increaseforknife);
                } else if (!r.KeepOrigsubs && r.CribShapeIncrease > 0) {
                    r.OvalIncrease = r.CribShapeIncrease;
                    ask(r.OvalIncrease);
                }
            } else if (r.CribShapeIncrease > 9 && !r.KeepOrigsubs) {
                r.OvalIncrease = r.CribShapeIncrease;
                ask(r.OvalIncrease);
            }
            if (r.minknifedia < r.zeroknifedia && r.minknifedia < blank && r.Increaseforknife == 0 &&
                r.OvalIncrease == 0) {
                knifeincreases(false, scratch);
                cancelrule(true);
            }
        }
    }
    r.UseCribShape = CribShapeBenefits;
    if (r.Increaseforknife > 0 && r.OvalIncrease == 0 && CribShapeBenefits) {
        r.Increaseforknife = 0;
        r.KeepOrigsubs = true;
    }

    if (V->KeepKnifeAbove > 0 && r.minknifedia < V->KeepKnifeAbove * 100 && !forced && V->Forcecentre == 0 &&
        V->ForceRingdia == 0 && !r.KeepOrigsubs && r.OvalIncrease == 0 && r.Increaseforknife == 0) {
        const int b =
            subschangeat(V->KeepKnifeAbove * 100, r.minknifeang) - subschangeat(r.minknifedia, r.minknifeang);
        // The mark 9999 has to count as 0 here, or it would always win the comparison and the test
        // below 400 would then drop the increase.
        if (b > 0 && b <= 100)
            r.Minthkcderror = std::max(r.Minthkcderror == 9999 ? 0 : r.Minthkcderror, b + 10);
    }
    // This must come before the last step, which would otherwise still raise the centre from
    // Minthkcderror.
    if (V->freeformengine()) {
        r.Increaseforknife = 0;
        r.OvalIncrease = 0;
        r.Minthkcderror = 0;
    }
    if (r.Minthkcderror > 0 && r.Minthkcderror < 400 && r.OvalIncrease < 1 && !r.KeepOrigsubs) {
        const int from = r.centsub;
        r.Increaseforknife = centreforknife(r.centsub, r.Minthkcderror);
        if (keeplog)
            addlog(QStringLiteral("Min thick CD ") + h2(r.Increaseforknife) + QStringLiteral(" from ") +
                   h2(from) + QStringLiteral(" by ") + h2(r.Increaseforknife - from));
    }
}

void Tcalcsi::CheckRing(int ringdia)
{
    auto &r = rxrec;
    if (!Vessanordata)
        return;
    // The ring may come in hundredths or in whole millimetres, and anything above 100 is taken as
    // hundredths: 6550 becomes 65.
    if (ringdia > 100)
        ringdia /= 100;
    const int ring = std::max(ringdia, Vessanordata->MinUncutDia);
    if (r.nomdia < ring) {
        const int old = r.nomdia;
        r.nomdia = ring + 1;
        // The effective diameter keeps its lead over the nominal one. With 65 and 70 and a ring of
        // 70 they become 71 and 76.
        r.effdia = r.effdia <= old ? ring + 1 : ring + 1 + (r.effdia - old);
    }
}

// Works out a round diameter, with later rules overriding earlier ones. crib and ellh are written
// only for pOvalPlusOnly without plus power, so the caller must set them beforehand.
void Tcalcsi::CalcTrepan(int &trepdia, int &crib, int &ellh, int pTrepanAllowance, int pMinimumUncutDiameter,
                         int pMinimumTrepan, bool pTrepanPlusOnly, bool pOvalPlusOnly, bool AllowOval)
{
    auto &r = rxrec;
    const bool plus = PlusPower();
    if (r.worktodia) {
        trepdia = r.msu;
    } else {
        // Adds the allowance and 0.30 before rounding to whole millimetres: 6430 with an allowance
        // of 2 gives 6660 and so 6700.
        trepdia = rnd((r.msu + pTrepanAllowance * 100 + 30) / 100.0) * 100;
        if (r.FlexibleMaterial && pTrepanAllowance == 0)
            trepdia = rnd((r.msu + 230) / 100.0) * 100;
        // Without plus power the diameter may grow to about 5.00 over the minimum size, but this
        // rule does not take it past the knife's smallest diameter. For 6430 the goal is 7000, and
        // a knife diameter of 6800 holds it at 6800.
        if (!plus)
            trepdia = std::max(trepdia, std::min(rnd((r.msu + 530) / 100.0) * 100, r.minknifedia));
    }
    if (Vessanordata && Vessanordata->ForceRingdia > 3000)
        trepdia = std::max(trepdia, Vessanordata->ForceRingdia + 100);
    const int blank = blankdiameter();
    if (blank > 0)
        trepdia = std::min(trepdia, blank);
    if (pTrepanPlusOnly && !plus && !r.worktodia && blank > 0)
        trepdia = blank;
    // The minimums come after the cap by the blank and so take precedence over it.
    trepdia = std::max(trepdia, pMinimumUncutDiameter * 100);
    trepdia = std::max(trepdia, pMinimumTrepan < 100 ? pMinimumTrepan * 100 : pMinimumTrepan);
    if (pOvalPlusOnly && !plus) {
        crib = trepdia;
        ellh = trepdia;
    }
    if (!AllowOval && Vessanordata && Vessanordata->ForceEllw != 0) {
        trepdia = Vessanordata->ForceEllw;
        // This writes to the lens data itself, so knifecheck, which reads ForceEllh after this
        // call, gets a round outline and treats the size as forced.
        Vessanordata->ForceEllh = Vessanordata->ForceEllw;
    }
}
