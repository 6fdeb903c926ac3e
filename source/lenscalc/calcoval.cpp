// The blank's working outline: an oval (ellipse) that clears the lens's minimum size and stays outside
// where the knife cuts too thin, and the crib shape that follows the knife diameters. Sizes are
// diameters in hundredths of a millimetre; every step is 1.00 mm unless said.

#include "calcmath.h"
#include "calcsi.h"
#include "degrees.h"

#include "foundation/conversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace
{

// Searches for an ellipse large enough for the lens yet inside the diameters the knife can leave,
// and builds a crib outline from the same knife diameters. ovalforknife starts from the knife's
// worst point and has ovalfitting adjust the result, while ovalfromshape starts from the frame
// shape's proportions and tests each size with ovalcheck. They share Ellw and Ellh in rxrec, which
// ovalforknife may leave altered when it fails. The knife tables must be filled first, and
// makecribshape needs the final ellipse. Apart from minsizeat and minovalheight, the methods that
// read lens data expect it to be present or, like makecribshape, test for it.
constexpr double degtorad = M_PI / 180.0;

using calcmath::rnd;

using calcmath::ix;

// Takes diameters and returns a radius. The angle is used as the ellipse's parameter and not as
// the direction of the point: 7000 by 6000 at 45 degrees gives 3260, while the radius measured in
// that direction would be about 3221. All comparisons with the knife and the minimum size rest on
// this form.
int ovalr(double angle, int w, int h)
{
    const double x = degrees::cosdeg(angle) * w / 2.0;
    const double y = degrees::sindeg(angle) * h / 2.0;
    return rnd(std::sqrt(x * x + y * y));
}

// The same for a whole-degree angle, read from the table straight away.
int ovalr(int angle, int w, int h)
{
    // The table covers 0 to 359, so 360 reads slot 0 and a negative angle is wrapped first; C++
    // keeps the sign in the remainder.
    int k = angle % 360;
    if (k < 0)
        k += 360;
    const degrees::table &t = degrees::tables();
    const double x = t.cos[static_cast<size_t>(k)] * w / 2.0;
    const double y = t.sin[static_cast<size_t>(k)] * h / 2.0;
    return rnd(std::sqrt(x * x + y * y));
}

// Cosines and sines of the crib shape's angles, every fifth degree (slot angle / 5).
struct cribdirections {
    // Slot 0 stays zero, as the angles begin at 5 and 360 goes into slot 72.
    std::array<double, 73> cos{}, sin{};
    cribdirections()
    {
        for (int angle = 5; angle <= 360; angle += 5) {
            const double a = angle * degtorad;
            cos[static_cast<size_t>(angle / 5)] = std::cos(a);
            sin[static_cast<size_t>(angle / 5)] = std::sin(a);
        }
    }
};

const cribdirections cribangles;

} // namespace

int Tcalcsi::ovalradius(double angle) const
{
    return ovalr(angle, rxrec.Ellw, rxrec.Ellh);
}

// The result is a diameter, and the angle may lie outside 1 to 360. ovalcheck makes the same
// choice of table for itself, so a change here has to be made there too.
int Tcalcsi::minsizeat(int angle) const
{
    const size_t a = ix(angle);
    return (Vessanordata && Vessanordata->OvalNearPD) ? rxrec.AdjustedShape[a] : rxrec.CalculatedMSU[a];
}

int Tcalcsi::minovalheight() const
{
    if (!Vessanordata)
        return 0;
    return (rxrec.calcprism != 0 ? Vessanordata->Minellhwithprism : Vessanordata->Minellhwithoutprism) * 100;
}

// Moves Ellw and Ellh in steps of 1.00 until the oval clears the minimum size by 1.00 and the
// knife's smallest diameter is not inside it, then trims what is left over. The two tests pull in
// opposite directions, so a search that cannot succeed comes back to an earlier size and stops. On
// false the last size tried stays in rxrec.
bool Tcalcsi::ovalfitting()
{
    auto &r = rxrec;
    const Vessanorcalcdefn *V = Vessanordata;
    const int blank = blankdiameter();
    const int limit = V->OvalDiffLimit != 0 ? V->OvalDiffLimit : 1500;
    const int lower = std::max(V->Mintrepandia * 100, minovalheight());
    const int msuangle = rnd(r.msuangle);
    auto clears = [&]() { return ovaldiameterat(msuangle) >= r.msu + 100; };
    auto knifeoutside = [&]() { return r.minknifedia >= ovaldiameterat(r.minknifeang); };
    // The sizes tried, one a step at most; a size tried before ends the search.
    std::array<std::pair<int, int>, 25> tried{};
    size_t triedcount = 0;
    // Whether the knife's thinnest point lies nearer the vertical (the knife stays put while the oval
    // is fitted).
    const double ka = r.minknifeang * degtorad;
    const bool vertical = std::fabs(std::sin(ka)) > std::fabs(std::cos(ka));
    bool firstshrink = true;
    bool fitted = false;
    for (int step = 0; step < 25; ++step) {
        if (r.Ellw < 5000)
            break;
        const std::pair<int, int> size{r.Ellw, r.Ellh};
        const auto triedend = tried.begin() + static_cast<std::ptrdiff_t>(triedcount);
        if (std::find(tried.begin(), triedend, size) != triedend)
            break;
        tried[triedcount++] = size;
        if (!clears()) {
            // Both axes grow, but the width stops at the blank and the height at the width, so
            // growing cannot produce an oval taller than it is wide.
            r.Ellw = std::min(r.Ellw + 100, blank);
            r.Ellh = std::min(r.Ellh + 100, r.Ellw);
            continue;
        }
        if (!knifeoutside()) {
            // An oval that is too flat loses height only if the knife's worst point is nearer the
            // vertical and the height has room above its lower limit. Otherwise the width gives
            // way, which also brings the axes closer together.
            if (r.Ellw - r.Ellh > limit || (r.Ellw > 7000 && r.Ellh < 6500)) {
                if (vertical && r.Ellh - 100 >= lower) {
                    r.Ellh -= 100;
                } else {
                    r.Ellw -= 100;
                    r.Ellh = std::min(r.Ellh, r.Ellw);
                }
            } else if (firstshrink || (r.Ellh <= lower && r.Ellh < r.Ellw)) {
                if (r.Ellh <= lower || r.Ellw - r.Ellh >= 500)
                    r.Ellw -= 100;
                else
                    r.Ellh -= 100;
            } else {
                r.Ellh -= 100;
            }
            firstshrink = false;
            continue;
        }
        fitted = true;
        break;
    }
    if (!fitted)
        return false;
    if (!clears()) {
        const int w = r.Ellw, h = r.Ellh;
        bool ok = false;
        for (int k = 0; k < 3 && r.Ellw + 100 <= blank; ++k) {
            r.Ellw += 100;
            r.Ellh = std::min(r.Ellh + 100, r.Ellw);
            if (clears() && knifeoutside()) {
                ok = true;
                break;
            }
        }
        if (!ok) {
            r.Ellw = w;
            r.Ellh = h;
            if (!(clears() && knifeoutside()))
                return false;
        }
    }
    const int e = ovaldiameterat(msuangle) - r.msu;
    const int w = r.Ellw, h = r.Ellh;
    // An oval that is nearly round with little to spare is made round at its height, provided it
    // still clears the minimum size; otherwise the oval is put back.
    if (e <= 300 && r.Ellw - r.Ellh <= 300) {
        r.Ellw = r.Ellh;
        if (!clears()) {
            r.Ellw = w;
            r.Ellh = h;
        }
    } else if (e < 100) {
        int size = rnd((r.msu + 250) / 100.0) * 100;
        if (blank - size <= 100)
            size = blank;
        r.Ellw = r.Ellh = size;
    } else if (e > 300) {
        // Leaves about 2.50 to spare and takes off whole millimetres, 5.00 at most. With 620 to
        // spare, narrow is 300, so 7000 by 6000 becomes 6800 by 5900, a third of the cut going to
        // the height.
        const int narrow = std::min((e - 250) / 100 * 100, 500);
        if (r.Ellw - r.Ellh > 300 || r.Ellw == r.Ellh) {
            if (r.Ellw - r.Ellh <= 1000 && r.Ellh >= 5600) {
                r.Ellw -= narrow - 100;
                r.Ellh -= 100;
                if (!knifeoutside())
                    r.Ellh += 100;
            } else {
                r.Ellw -= narrow;
            }
            r.Ellh = std::min(r.Ellh, r.Ellw);
        } else {
            r.Ellw = r.Ellh;
        }
        // Trimming is optional, so if either test no longer holds, the size that had already
        // passed comes back.
        if (!(clears() && knifeoutside())) {
            r.Ellw = w;
            r.Ellh = h;
        }
    }
    return true;
}

// Builds an oval from the knife diameters. It returns false when the knife reaches no further in
// than the blank's rim, when the edge shortage was already judged too great, or when no size fits.
// Ellw and Ellh may have changed by then, so the caller must set an outline of its own.
bool Tcalcsi::ovalforknife(QStringList &)
{
    auto &r = rxrec;
    const Vessanorcalcdefn *V = Vessanordata;
    m_ovalknifeheight = false;
    if (r.Minthkcdnotposs)
        return false;
    if (r.worktodia) {
        r.Ellw = r.Ellh = r.msu;
        return true;
    }
    const int blank = blankdiameter();
    if (r.minknifedia >= blank)
        return false;
    const bool side180 = r.blankknifedia[180] <= r.blankknifedia[360];
    // The width starts from the smaller of the two horizontal knife diameters, so that neither
    // side is cut inside it.
    r.Ellw = std::max(std::min(r.blankknifedia[180], r.blankknifedia[360]), V->Mintrepandia * 100);
    if (r.Ellw < std::min(r.msu, blank)) {
        if (r.blankknifeedge[side180 ? 180 : 360] < 10)
            r.Flakyedge = true;
        return false;
    }
    const double ka = r.minknifeang * degtorad;
    const double x0 = std::cos(ka) * r.minknifedia / 2.0;
    const double y0 = std::sin(ka) * r.minknifedia / 2.0;
    const double g = r.Ellw / 2.0;
    // Solves the ellipse equation for the height that passes through the knife's worst point,
    // given the width. With that point straight up at 3110 and no sideways part, f is 1 and the
    // height comes to 6300, since adding 0.49 rounds nearly every fraction up. If the point lies
    // at or beyond half the width no such ellipse exists, and a round one is used.
    const double f = g != 0 ? 1 - x0 * x0 / (g * g) : 0;
    if (f <= 0)
        r.Ellh = r.Ellw;
    else
        r.Ellh = 100 * rnd(std::sqrt(y0 * y0 / f) / 50.0 + 0.49);
    // Set before the fitting on purpose: if the fitting fails, knifecheck still sees that a height
    // was found and judges the increase by that.
    m_ovalknifeheight = true;
    r.Ellh = std::max({r.Ellh, r.minknifedia - 500, r.Mindiasag, r.msu - 500});
    r.Ellh = rnd(r.Ellh / 50.0) * 50;
    // The vertical knife diameters cap the height, but the lower limit comes after the cap and
    // wins if the two conflict.
    r.Ellh = std::min(r.Ellh, std::min(r.blankknifedia[90], r.blankknifedia[270]));
    const int lower = std::max(V->Mintrepandia * 100, minovalheight());
    r.Ellh = std::max(r.Ellh, lower);
    r.Ellw = std::max(r.Ellw, lower);
    if (!ovalfitting())
        return false;
    if (V->OvalDiffLimit != 0)
        r.Ellw = std::min(r.Ellw, r.Ellh + V->OvalDiffLimit);
    r.Ellw = std::min({r.Ellw, r.Ellh + 2000, blank});

    const int msuangle = rnd(r.msuangle);
    const int vlimit = std::min(r.blankknifedia[90], r.blankknifedia[270]);
    bool widen = false;
    bool retried = false;
    int keptw = 0, kepth = 0;
    for (int t = 0; t < 11; ++t) {
        if (widen) {
            r.Ellw = std::min(r.Ellw + 100, blank);
            r.Ellh = std::min(r.Ellh + 100, r.Ellw);
            widen = false;
        }
        if (ovaldiameterat(msuangle) >= r.msu + 100) {
            bool good = true;
            // The minimum size can be exceeded at its own angle and still be missed close by, so
            // 12 degrees either side are tested as well. One shortfall makes both axes grow on the
            // next turn.
            for (int a = msuangle - 12; a <= msuangle + 12; a += 2) {
                if (ovaldiameterat(a) - minsizeat(a) < 100)
                    good = false;
            }
            if (!good) {
                widen = true;
                continue;
            }
            // An oval more than 20.00 wider than high is tried once at 5.00 less width. If that
            // fails at the minimum size angle, the kept size is restored and accepted.
            if (r.Ellw - r.Ellh > 2000 && !retried) {
                keptw = r.Ellw;
                kepth = r.Ellh;
                retried = true;
                r.Ellw -= 500;
                continue;
            }
            return true;
        }
        if (retried) {
            r.Ellw = keptw;
            r.Ellh = kepth;
            return true;
        }
        if (CribShapeBenefits)
            continue;
        r.Ellw += 100;
        if (r.Ellw >= blank) {
            // The width already filled the blank before this step. It is taken back and accepted
            // when the height lies within the knife's reach; otherwise the search ends without an
            // oval.
            if (r.Ellw > blank && r.minknifedia >= r.Ellh && r.Ellh < vlimit) {
                r.Ellw -= 100;
                return true;
            }
            r.Ellw = std::min(r.Ellw, blank);
            break;
        }
        if (r.Ellh + 100 < vlimit - 100)
            r.Ellh += 100;
    }
    // Without a knife allowance the result is only marked as a poor edge. With one,
    // Minthkcdnotposs is set, and this lasts because knifecheck assigns that flag before it calls
    // here.
    if (V->KnifeAllowance == 0)
        r.Flakyedge = true;
    else
        r.Minthkcdnotposs = true;
    return false;
}

// Tests a size without changing rxrec. The limits are exclusive, and gaps are radii, so the usual
// 200 means 2.00 on each side. When the oval has the full blank width and the knife cuts nowhere
// inside the blank, any gap above 100 is enough.
bool Tcalcsi::ovalcheck(int w, int h, int widthlimit, int heightlimit, QStringList &scratch)
{
    const auto &r = rxrec;
    if (w >= widthlimit || h >= heightlimit || w < 500 || h < 500)
        return false;
    const int blank = blankdiameter();
    const bool forgiving = w == blank && r.minknifedia == blank;
    // The minimum sizes minsizeat reads, chosen once for the whole check.
    const Resultsdefn &minsize =
        (Vessanordata && Vessanordata->OvalNearPD) ? r.AdjustedShape : r.CalculatedMSU;
    int smallest = 999999;
    int smallestangle = 0;
    bool gapfail = false;
    for (int a = 10; a <= 360; a += 10) {
        const int radius = ovalr(a, w, h);
        const int gap = radius - minsize[static_cast<size_t>(a)] / 2;
        if (gap < smallest) {
            smallest = gap;
            smallestangle = a;
        }
        if (gap < 200)
            gapfail = true;
        const int knife = r.blankknifedia[static_cast<size_t>(a)]; // a is its own slot here
        // Knife diameters are filled at every fifth degree, so each tenth has one. A diameter
        // smaller than the oval's means the rim would be cut away there, and this is refused even
        // for a full blank.
        if (knife != 0 && knife < 2 * radius)
            return false;
    }
    if (gapfail && !(forgiving && smallest > 100))
        return false;
    // The first pass looks at every tenth degree only. When its smallest gap is close to the
    // limit, the 9 degrees either side are checked one by one, so that a narrow corner between two
    // samples is not missed.
    if (smallest < 300) {
        bool fail = false;
        int around = smallest;
        for (int a = smallestangle - 9; a <= smallestangle + 9; ++a) {
            const int gap = ovalr(a, w, h) - minsize[ix(a)] / 2;
            around = std::min(around, gap);
            if (gap < 200)
                fail = true;
        }
        if (fail && !(forgiving && around > 100))
            return false;
    }
    if (keeplog)
        scratch << QStringLiteral("Oval wished ") + hundredthstostr(w) + QLatin1Char(' ') +
                       hundredthstostr(h) + hundredthstostrpad6(smallest) + inttostrpad6(smallestangle);
    return true;
}

// Grows an ellipse with the frame shape's proportions until ovalcheck accepts it, then adjusts the
// height. Ellw and Ellh are written only on success, so after false the earlier outline still
// stands.
bool Tcalcsi::ovalfromshape(int widthlimit, int heightlimit, QStringList &scratch)
{
    auto &r = rxrec;
    const Vessanorcalcdefn *V = Vessanordata;
    const int blank = blankdiameter();
    const int horizontal = std::max(r.shaperadius[360], r.shaperadius[180]);
    const int vertical = std::max(r.shaperadius[90], r.shaperadius[270]);
    if (horizontal <= 0)
        return false;
    const double q = static_cast<double>(vertical) / horizontal;
    // Starts 2.00 outside the shape on each side and no narrower than 60.00. With radii of 2800
    // across and 2100 up, the ratio is 0.75 and the first size is 6000 by 4500, unless the lower
    // limit for the height is greater.
    int W = std::max(2 * horizontal + 400, 6000);
    const int hb = std::max(V->Mintrepandia * 100, minovalheight());
    int H = std::max(rnd(W * q), hb);
    bool found = false;
    for (int guard = 0; guard < 400; ++guard) {
        W = std::min(W, blank);
        if (H > blank) {
            H = blank;
            found = ovalcheck(W, H, widthlimit, heightlimit, scratch);
            break;
        }
        if (ovalcheck(W, H, widthlimit, heightlimit, scratch)) {
            found = true;
            break;
        }
        if (W < widthlimit) {
            // Once the width has reached the blank it can grow no more, so the height leaves the
            // shape's ratio and goes up alone.
            if (W + 100 >= blank) {
                W = blank;
                H += 100;
                if (H > blank)
                    break;
            } else {
                W += 100;
                H = std::max(rnd(W / 100.0 * q) * 100, hb);
            }
        } else {
            W = widthlimit;
            H += 100;
            if (H > heightlimit || H > blank)
                break;
        }
    }
    if (!found)
        return false;
    if (H < 6000 && !r.Flakyedge) {
        const int w0 = W, h0 = H;
        // A low oval is raised towards 60.00, or to its width if that is less. The height is tried
        // alone first, then with the width raised by the same amount: 6800 by 5400 is tried as
        // 6800 by 6000 and then as 7400 by 6000. If both fail it goes up by 1.00 at a time.
        const int target = std::min(6000, W);
        if (ovalcheck(W, target, widthlimit, heightlimit, scratch)) {
            H = target;
        } else {
            const int grown = std::min(W + (target - H), blank);
            if (ovalcheck(grown, target, widthlimit, heightlimit, scratch)) {
                W = grown;
                H = target;
            } else {
                W = w0;
                H = h0;
                while (H < 6000) {
                    // The width grows along only where the new height would come within 5.00 of
                    // it, which keeps the oval from turning round.
                    const int nw = (W - 500 < H + 100) ? std::min(W + 100, blank) : W;
                    if (!ovalcheck(nw, H + 100, widthlimit, heightlimit, scratch))
                        break;
                    W = nw;
                    H += 100;
                }
            }
        }
    }
    // When the axes are less than 5.00 apart, the height is brought down as far as ovalcheck and
    // the lower limit allow.
    if (W - 500 < H) {
        while (H - 100 >= hb && ovalcheck(W, H - 100, widthlimit, heightlimit, scratch))
            H -= 100;
    }
    r.Ellh = H;
    r.Ellw = W;
    if (r.Ellh >= r.Ellw) {
        if (keeplog)
            scratch << QStringLiteral("Width < Height, increase width");
        r.Ellw = r.Ellh;
    }
    return true;
}

// Sets out a radius for every fifth degree that stays within the knife's reach, and notes whether
// such an outline gains anything over the oval. All results are reset first, so an early return
// leaves no values from a previous call. If CribShape_NotWanted is set, the shape is reported as
// possible but has no points.
void Tcalcsi::makecribshape()
{
    auto &r = rxrec;
    const Vessanorcalcdefn *V = Vessanordata;
    CribShapeBenefits = false;
    CribShapePossible = false;
    r.CribShapeIncrease = 0;
    if (CribShape)
        CribShape->clear();
    MinCribRadius = 0;
    const int blank = blankdiameter();
    bool possible = !r.worktodia && !Msucalc && V && V->CribtoShape && r.minknifedia < blank;
    // A knife diameter at or above the oval's height matters only if it is still less than the
    // width.
    if (possible && r.minknifedia >= r.Ellh)
        possible = r.minknifedia < r.Ellw;
    if (!possible)
        return;
    if (!CribShape) {
        CribShape = std::make_unique<tradiilist>();
        CribShape->init();
    }
    CribShapePossible = true;
    if (CribShape_NotWanted)
        return;
    MinCribRadius = 9999;
    const int halftrepan = V->Mintrepandia * 50;
    const int blankr = blank / 2;
    CribShape->radiilist.reserve(73);
    for (int j = 0; j < 73; ++j) {
        // The last of the 73 entries repeats the angle 5, so the list ends where it began.
        const int angle = j < 72 ? 5 * (j + 1) : 5;
        const int d = std::max(findshaperadius(angle), halftrepan);
        const double x = cribangles.cos[static_cast<size_t>(angle / 5)] * d - r.hmove;
        const double y = cribangles.sin[static_cast<size_t>(angle / 5)] * d - r.vmove;
        // The shape is measured again from a centre shifted by hmove and vmove, because the knife
        // radii it is compared with are not taken from the shape's own centre. Half the smallest
        // trepan is the floor both before and after the shift.
        const int o = std::max(rnd(std::hypot(x, y)), halftrepan);
        const int k = r.blankknifedia[ix(angle)] / 2;
        const int rr = ovalr(angle, r.Ellw, r.Ellh);
        int crib = 0;
        if (o + 400 < k) {
            // With room to spare, the crib lies 4.00 outside the shape plus a quarter of the
            // remaining distance, at most 2.50. A shape radius of 3000 and a knife radius of 3800
            // give 3500.
            crib = o + 400 + std::min((k - o - 400) / 2, 500) / 2;
        } else {
            crib = k;
            if (k < rr && k < blankr)
                CribShapeBenefits = true;
            if (k < o + 100 && k < blankr && k - 100 < rr) {
                CribShapeBenefits = true;
                int inc = subschangeat(2 * std::min(o + 100, blankr), angle) - subschangeat(2 * o, angle);
                // If reaching 1.00 outside the shape costs more than 0.80 of thickness, a nearer
                // goal is used. For a shape radius of 3000 and a knife radius of 3040 the goal
                // drops from 3100 to 3050.
                if (inc > 80 && k < o + 100)
                    inc = subschangeat(2 * std::min(std::max(o + 10, k + 10), blankr), angle) -
                          subschangeat(2 * o, angle);
                r.CribShapeIncrease = std::max(r.CribShapeIncrease, inc);
            }
        }
        CribShape->addradiilist(angle, crib);
        MinCribRadius = std::min(MinCribRadius, o);
    }
}
