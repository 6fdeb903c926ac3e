// The checks of what the practice typed for the eyes: sphere, cylinder, axis and add, prisms, PDs and
// fitting heights. Each check leaves at most one message per eye in the record's error fields.

#include "orderengine/order/inputdefn.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "orderengine/engine/labconfig.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/codeconstants.h"
#include "platform/formatsettings.h"
#include "tracedata/optics.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{

// A local static is built on the first call, so a source can be registered even while other files
// are still initialising their globals. The reference lets setrxchecklimitsource replace the same
// object that rxchecklimits reads.
std::function<tRxchecklimits()> &limitsource()
{
    static std::function<tRxchecklimits()> source;
    return source;
}

// Nearest integer, halves to the even neighbour; held within the range of int for absurd entries.
int roundhalfeven(double v)
{
    // With the default rounding mode nearbyint sends ties to the even neighbour: 2.5 gives 2 and
    // 3.5 gives 4.
    const double r = std::nearbyint(v);
    // The negated comparison also catches NaN, which fails every ordering test. Casting NaN or a
    // value outside int to int would be undefined behaviour, so both bounds are handled before the
    // cast.
    if (!(r > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(r < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

// A limit or step for a message: shortest general form with the user's decimal mark.
QString generalfloat(double v)
{
    // Fifteen significant digits hide binary noise, so 0.125 prints as 0.125 and -20 as -20.
    // QString::number ignores the locale and writes a point, which is then exchanged for the
    // user's mark.
    QString s = QString::number(v, 'g', 15);
    return s.replace(QLatin1Char('.'), platform::userFormatSettings().decimalSeparator);
}

// Only the empty text counts as not given. A typed "0" or "0.00" is given, which is why the checks
// below test for zero separately through strtohundredths.
bool isgiven(const QString &s)
{
    return !s.isEmpty();
}

// The message with "<xx>" replaced by the value, or followed by the value in brackets.
QString withvalue(const QString &mess, const QString &value)
{
    // The message is copied first because replace changes the string in place and the caller's
    // text must stay intact for the next use.
    if (mess.contains(QLatin1String("<xx>")))
        return QString(mess).replace(QLatin1String("<xx>"), value);
    return mess + QLatin1Char('(') + value + QLatin1Char(')');
}

} // namespace

// The source is asked again on each call, so changed limits take effect at the next check. Each
// check method reads them once and uses the same figures for both eyes.
tRxchecklimits rxchecklimits()
{
    const auto &source = limitsource();
    // Without a source of its own: the laboratory-wide limits of the laboratory configuration.
    return source ? source() : tRxchecklimits{defmaxprism, minhtallowance, axisrounding};
}

// Passing an empty function brings back the laboratory-wide limits, since rxchecklimits tests
// whether a source is set.
void setrxchecklimitsource(std::function<tRxchecklimits()> source)
{
    limitsource() = std::move(source);
}

// Tests one typed text against a range and a step. errstr goes in and out: a message already there
// ends the call at once, so callers can chain checks without testing in between and the first
// message found by the chain survives.
void tInputdefn::checkvalue(QString &errstr, const QString &tocheck, double minval, double maxval,
                            double incval, const QString &edname, const tmessagesdefn::userconstdefn &amess)
{
    if (!errstr.isEmpty())
        return;
    if (!isnumberstr(tocheck))
        errstr = amess.mustbenumericmess;
    // Limits may be stored in hundredths. With a fine step an upper limit above 100 is taken that
    // way: -2000 to 2000 with step 0.12 becomes -20 to 20. The upper limit decides for both, so a
    // caller with a step under 0.49 must not pass a true limit above 100.
    if (incval < 0.49 && std::fabs(maxval) > 100) {
        maxval /= 100;
        minval /= 100;
    }
    const double d = strtofloatsafe(tocheck);
    // The same scaling for coarser steps, recognised by the entry: 30 typed against 2500 to 4000
    // is tested against 25 to 40. Limits already divided above no longer have a minimum over 100
    // in ordinary use and are left alone.
    if (d < 100 && minval > 100) {
        maxval /= 100;
        minval /= 100;
    }
    // Both bounds are inclusive, and the message shows the limit after scaling, in the units the
    // user types.
    if (d < minval)
        errstr = amess.errbelowminvalmess + QLatin1Char(' ') + generalfloat(minval);
    if (d > maxval)
        errstr = amess.errabovemaxvalmess + QLatin1Char(' ') + generalfloat(maxval);
    // A step of zero or less switches the step test off, and a value already refused for its range
    // is not tested for its step.
    if (errstr.isEmpty() && incval > 0) {
        double step = incval;
        // A step of 0.12 stands for eighths, which are typed with two decimals as 0.12, 0.37, 0.62
        // or 0.87. The real step of 0.125 is needed for the division.
        const bool eighths = std::fabs(incval - 0.12) < 0.001;
        if (eighths)
            step = 0.125;
        // The value must be a whole number of steps within 0.01 of a step, which absorbs
        // floating-point noise. 0.25 / 0.125 is 2 and passes.
        const double n = d / step;
        const double rn = std::nearbyint(n);
        bool off = std::fabs(n - rn) > 0.01;
        // A cut or rounded eighth gets a second chance, moved 0.005 towards the nearest step. 0.37
        // gives 2.96, becomes 0.375 and then exactly 3, so it passes; 0.20 gives 1.6, then 1.64,
        // and stays refused.
        if (off && eighths) {
            const double moved = n > rn ? d - 0.005 : d + 0.005;
            const double m = moved / step;
            off = std::fabs(m - std::nearbyint(m)) > 0.01;
        }
        if (off)
            errstr = amess.errwrongstepmess + QLatin1Char(' ') + generalfloat(step);
    }
    // The field name goes in front once, because a call that finds an earlier message has already
    // returned at the top.
    if (!errstr.isEmpty())
        errstr = edname.trimmed() + QLatin1Char(' ') + errstr;
}

// Checks the powers of both eyes, right then left, through one lambda that shares the message t.
// Besides the two error texts it refreshes the numeric copies of sphere, cylinder and add held in
// the record.
void tInputdefn::inpcheckrx(const QString &R1lab, const QString &L1Lab, const QString &Sphlab,
                            const QString &cyllab, const QString &Axislab, const QString &Addlab,
                            const tmessagesdefn::userconstdefn &amess, double aStep)
{
    // When neither eye has a sphere this message is set before the right eye is checked. It
    // therefore lands in the right eye's text, and the checks that respect an existing message
    // stay quiet there.
    QString t = (isgiven(rsph) || isgiven(lsph)) ? QString() : amess.Pleaseenterspheremess;
    // checkvalue skips its step test for a zero step, so a missing step is replaced by 0.12, which
    // it reads as eighths.
    if (aStep == 0)
        aStep = 0.12;
    // checkcomma is handed the record's own fields, ahead of the conversions below and of the
    // two-decimals test, which looks for a point.
    for (QString *f : {&rsph, &rcyl, &radd, &lsph, &lcyl, &ladd})
        checkcomma(*f);
    rsphr = strtofloatsafe(rsph);
    rcylr = strtofloatsafe(rcyl);
    raddr = strtofloatsafe(radd);
    lsphr = strtofloatsafe(lsph);
    lcylr = strtofloatsafe(lcyl);
    laddr = strtofloatsafe(ladd);
    SetAxisint();
    rrxerrlab.clear();
    lrxerrlab.clear();
    const double axisstep = rxchecklimits().axisstep;
    const tDefaultsdefn &df = Inpdefaults;

    // Works on the shared t, so the caller has to store and clear it after each eye. Most steps
    // hold back when t is filled; the few that assign without testing it take precedence over an
    // earlier message.
    auto checkeye = [&](bool left, const QString &E, const QString &sph, const QString &cyl,
                        const QString &axis, const QString &add, double sphr, double cylr, int lensform,
                        const QString &lensdescrip) {
        const QString space(QLatin1Char(' '));
        checkvalue(t, sph, df.Minsph, df.Maxsph, aStep, E + space + Sphlab, amess);
        if (isgiven(cyl)) {
            checkvalue(t, cyl, -df.Maxcyl, df.Maxcyl, aStep, E + space + cyllab, amess);
            // A cylinder typed as zero may not carry an axis: "0.00" with axis 90 is refused. A
            // non-zero cylinder goes on to the axis and combined-power checks instead.
            if (strtohundredths(cyl) == 0) {
                if (strtohundredths(axis) != 0)
                    t = cyllab + space + amess.Axiswithzerocylmess;
            } else {
                // The range lets 0 through on purpose. The next step separates an empty axis from
                // a typed zero, which is accepted only when inpallow0axis is set.
                checkvalue(t, axis, 0, 180, axisstep, E + space + Axislab, amess);
                if (t.isEmpty()) {
                    if (!isgiven(axis))
                        t = amess.Axisrequiredmess;
                    else if (strtohundredths(axis) == 0 && !inpallow0axis)
                        t = amess.ZeroAxisNotAllowedMess;
                }
                // The power in the second meridian has limits of its own: -18.00 with cylinder
                // -4.00 is tested as -22.00. The sum is turned back into text because checkvalue
                // reads text.
                checkvalue(t, hundredthstostr(roundhalfeven((sphr + cylr) * 100)), df.MinPower, df.MaxPower,
                           aStep, E + space + Sphlab + QLatin1Char('+') + cyllab, amess);
            }
        } else if (isgiven(sph) && isgiven(axis)) {
            // The left axis is rounded to a whole degree before the test while the right one is
            // compared in hundredths, so a fraction such as 0.3 counts as set on the right only.
            const bool axisset = left ? strtoroundedint(axis) != 0 : strtohundredths(axis) != 0;
            if (axisset)
                t = cyllab + space + amess.Axiswithzerocylmess;
        }
        // A cylinder cannot stand without a sphere in the same eye, even when the other eye has
        // one and the opening test passed.
        if (isgiven(cyl) && !isgiven(sph) && t.isEmpty())
            t = amess.Pleaseenterspheremess;
        const int addh = strtohundredths(add);
        if (addh != 0) {
            // On a single vision lens a non-zero add is refused outright unless Allow_AddonSV is
            // set. Its range is not examined in either case.
            if (lensform == lfsinglevision) {
                if (!Allow_AddonSV)
                    t = E + space + amess.Invalidmess + space + Addlab;
            } else if (t.isEmpty()) {
                // A degressive lens may have a negative add, down to minus MaxAdd. For other forms
                // the minimum is MinAdd when an add is compulsory, otherwise 0.
                const int minadd = lensform == lfdegressive ? -df.MaxAdd : (inpaddisneeded ? df.MinAdd : 0);
                // An add whose text occurs in the lens description skips the range and step test,
                // since the lens itself names it.
                if (!lensdescrip.contains(add))
                    checkvalue(t, add, minadd, df.MaxAdd, aStep, E + space + Addlab, amess);
                // Adds from 0.01 to 0.48 are refused even when the minimum is 0 or the description
                // contains them. 0.25 gives 25 and fails, 0.50 gives 50 and passes, and negative
                // adds are not touched.
                if (t.isEmpty() && addh >= 1 && addh < 49)
                    t = E + space + Addlab + space + amess.errbelowminvalmess;
            }
        } else if (inpaddisneeded && t.isEmpty()) {
            t = amess.Addrequiredmess;
        }
        if (inpcheckformatdecpts && t.isEmpty()) {
            // Exactly two digits must follow the point: "1.50" passes, "1.5" and "2" do not. An
            // empty text passes, as whether a field is required was settled above.
            auto twodecimals = [](const QString &s) {
                const qsizetype p = s.indexOf(QLatin1Char('.'));
                return s.isEmpty() || (p >= 0 && s.size() - p - 1 == 2);
            };
            if (!twodecimals(sph))
                t = E + space + Sphlab + space + amess.errInvalidformatmess;
            else if (!twodecimals(cyl))
                t = E + space + cyllab + space + amess.errInvalidformatmess;
            else if (addh != 0 && !twodecimals(add))
                t = E + space + Addlab + space + amess.errInvalidformatmess;
        }
        if (inprxNeedsaSign && t.isEmpty()) {
            // A non-zero power must begin with a plus or minus. "0.00" needs no sign, and an empty
            // text is tested first so that s[0] is never read from it.
            auto unsigned_ = [](const QString &s) {
                return !s.isEmpty() && s[0] != QLatin1Char('+') && s[0] != QLatin1Char('-') &&
                       strtohundredths(s) != 0;
            };
            if (unsigned_(sph))
                t = E + space + Sphlab + space + amess.Needsasignmess;
            else if (unsigned_(cyl))
                t = E + space + cyllab + space + amess.Needsasignmess;
        }
        if (inprxminuscyl && t.isEmpty() && cylr > 0)
            t = E + space + cyllab + space + amess.Minuscylmess;
    };

    checkeye(false, R1lab, rsph, rcyl, raxis, radd, rsphr, rcylr, rlensform, rlensdescrip);
    rrxerrlab = t;
    // Without this clear the left eye would inherit the right eye's message, and checkvalue would
    // return at once for its fields.
    t.clear();
    checkeye(true, L1Lab, lsph, lcyl, laxis, ladd, lsphr, lcylr, llensform, llensdescrip);
    lrxerrlab = t;
}

// Checks both eyes' prisms through one lambda, as inpcheckrx does. The four flags tell whether the
// user has picked a direction; the direction texts themselves are not looked at here.
void tInputdefn::inpcheckprism(const QString &R2Lab, const QString &L2Lab, const QString &Horizlab,
                               const QString &Vertlab, const QString &decentrationlab, bool RHPDirselected,
                               bool RVPDirselected, bool LHPDirselected, bool LVPDirselected,
                               const tmessagesdefn::userconstdefn &amess)
{
    QString t;
    rprismerrlab.clear();
    lprismerrlab.clear();
    for (QString *f : {&rhprism, &rvprism, &lhprism, &lvprism, &rsprism, &lsprism})
        checkcomma(*f);
    const double maxprism = rxchecklimits().maxprism;
    const QString space(QLatin1Char(' '));

    auto checkeye = [&](const QString &E, const QString &hp, const QString &vp, const QString &sp,
                        const QString &spbase, const QString &decbyprism, bool hdirsel, bool vdirsel) {
        // Two parts together may come from a single oblique prism split by checksingleprism and
        // need not be quarter steps. 1.40 alone fails, as 1.40 / 0.25 is 5.6, but passes once the
        // other part is given.
        const double step = (isgiven(hp) && isgiven(vp)) ? 0.01 : 0.25;
        checkvalue(t, hp, 0, maxprism, step, E + space + Horizlab, amess);
        checkvalue(t, vp, 0, maxprism, step, E + space + Vertlab, amess);
        checkvalue(t, sp, 0, maxprism, step, E, amess);
        checkvalue(t, spbase, 0, 360, 1, E, amess);
        checkvalue(t, decbyprism, -maxprism, maxprism, 0.5, E + space + decentrationlab, amess);
        // Directions are asked for only when the figures are in order. If both are missing, the
        // vertical message replaces the horizontal one.
        if (t.isEmpty()) {
            if (strtohundredths(hp) != 0 && !hdirsel)
                t = amess.Horizontalprismdirectionneededmess;
            if (strtohundredths(vp) != 0 && !vdirsel)
                t = amess.Verticalprismdirectionneededmess;
        }
    };

    checkeye(R2Lab, rhprism, rvprism, rsprism, rsprismbase, rdecbyprism, RHPDirselected, RVPDirselected);
    rprismerrlab = t;
    t.clear();
    checkeye(L2Lab, lhprism, lvprism, lsprism, lsprismbase, ldecbyprism, LHPDirselected, LVPDirselected);
    lprismerrlab = t;
}

// Keeps two descriptions of the same prism in step: one prism with a base angle, and horizontal
// and vertical parts with directions. Each eye is either resolved into parts or compounded from
// them. docalculation runs this before it reads the parts.
void tInputdefn::checksingleprism()
{
    auto doeye = [](int eyecode, QString &hp, QString &vp, QString &hdir, QString &vdir, QString &sp,
                    QString &spbase) {
        // The single prism is the master only when it is complete and the parts are not: both
        // empty, or one typed without its direction. Otherwise the parts win and the single prism
        // is rebuilt.
        const bool resolve = isgiven(sp) && isgiven(spbase) &&
                             ((!isgiven(hp) && !isgiven(vp)) || (isgiven(hp) && !isgiven(hdir)) ||
                              (isgiven(vp) && !isgiven(vdir)));
        if (resolve) {
            QString vd, hd;
            int v = 0, h = 0;
            resolveprism(eyecode, strtohundredths(sp), strtoroundedint(spbase), 5, vd, hd, v, h);
            // Parts already within 0.05 of the resolved ones, with both directions present, keep
            // their typed texts, so small rounding differences do not rewrite the order.
            const bool same = std::abs(h - strtohundredths(hp)) <= 5 &&
                              std::abs(v - strtohundredths(vp)) <= 5 && isgiven(hdir) && isgiven(vdir);
            if (!same) {
                hp = hundredthstostr(h);
                vp = hundredthstostr(v);
                hdir = hd;
                vdir = vd;
            }
        } else {
            int h = strtohundredths(hp);
            int v = strtohundredths(vp);
            // Directions may be typed as base angles. They are turned into words here, provided at
            // least one part is not zero.
            if ((isnumberstrnonempty(hdir) || isnumberstrnonempty(vdir)) && (h != 0 || v != 0)) {
                // The angles travel with their texts when the parts are exchanged, so that an angle
                // typed in the wrong field still names its own direction.
                int H = strtoroundedint(hdir);
                int V = strtoroundedint(vdir);
                // A horizontal part with base 90 or 270 is really vertical. 2.00 typed as
                // horizontal at 90 moves across and ends as vertical 2.00 UP.
                if (h != 0 && (H == 90 || H == 270)) {
                    std::swap(h, v);
                    std::swap(hdir, vdir);
                    std::swap(H, V);
                }
                // The mirror case. The text must be non-empty, so that a missing direction is not
                // mistaken for the angle 0 and moved to the horizontal part.
                if (v != 0 && isnumberstrnonempty(vdir) && (V == 0 || V == 180 || V == 360)) {
                    std::swap(h, v);
                    std::swap(hdir, vdir);
                    std::swap(H, V);
                }
                const QString in = QStringLiteral("IN"), out = QStringLiteral("OUT");
                // Base angles run the same way round for both eyes while the nose lies on opposite
                // sides, so 0 is IN for the right eye and OUT for the left, and 180 is the
                // reverse.
                if (H == 0 || H == 360)
                    hdir = eyecode == 0 ? in : out;
                else if (H == 180)
                    hdir = eyecode == 0 ? out : in;
                if (V == 0 || V == 90)
                    vdir = QStringLiteral("UP");
                else if (V == 270)
                    vdir = QStringLiteral("DOWN");
                // Both texts are written back because the parts may have changed places above.
                hp = hundredthstostr(h);
                vp = hundredthstostr(v);
            }
            // The single prism is recomputed from the parts so the two forms agree. With both
            // parts zero it is emptied, which also drops a prism typed without its base.
            if (h != 0 || v != 0) {
                int prism = 0, angle = 0;
                compoundprism(h, eyecode, vdir, hdir, v, prism, angle);
                sp = hundredthstostr(prism);
                spbase = QString::number(angle);
            } else {
                sp.clear();
                spbase.clear();
            }
        }
        // A direction without a prism text means nothing and is dropped. The test is on the text,
        // so a part that reads as zero but is not empty keeps its direction.
        if (!isgiven(hp))
            hdir.clear();
        if (!isgiven(vp))
            vdir.clear();
    };
    doeye(0, rhprism, rvprism, rhprismdir, rvprismdir, rsprism, rsprismbase);
    doeye(1, lhprism, lvprism, lhprismdir, lvprismdir, lsprism, lsprismbase);
}

// Gives the frame depth in whole millimetres and, through framebi2, in hundredths: "32.5" returns
// 32 and sets 3250. With no depth it returns 40 so height checks still have a limit, while
// framebi2 stays 0 and tells the caller the depth is unknown.
int tInputdefn::calcmaxht(int &framebi2) const
{
    framebi2 = strtohundredths(frameb);
    const int result = framebi2 > 100 ? framebi2 / 100 : framebi2;
    return result == 0 ? 40 : result;
}

// A PD given with the order replaces the eye's PD and wipes its decentration by prism. If that
// stayed, docalculation would add it to the new PD.
void tInputdefn::CheckOrderPD()
{
    if (isgiven(rorderpd)) {
        rpd = rorderpd;
        rdecbyprism.clear();
    }
    if (isgiven(lorderpd)) {
        lpd = lorderpd;
        ldecbyprism.clear();
    }
}

// Shares the PD error texts with InpCheckPD, so whichever runs later replaces the other's message
// for an eye. An eye that is not asked for keeps the text it had.
void tInputdefn::InpCheckOCHT(bool Checkr, bool Checkl, const QString &R4Lab, const QString &L4Lab,
                              const QString &OChtlab, double apdstep,
                              const tmessagesdefn::userconstdefn &amess)
{
    if (Checkr) {
        QString t;
        checkcomma(rocht);
        checkvalue(t, rocht, 0, 40, apdstep, R4Lab + QLatin1Char(' ') + OChtlab, amess);
        rpderrlab = t;
    }
    if (Checkl) {
        QString t;
        checkcomma(locht);
        checkvalue(t, locht, 0, 40, apdstep, L4Lab + QLatin1Char(' ') + OChtlab, amess);
        lpderrlab = t;
    }
}

// Checks PDs and heights and also edits them: with ForceMono the PDs are rewritten as monocular.
// Smallheightlab is filled when a height near the lens limits needs confirming, and
// smallheightconfirmed then relaxes those tests on a later call.
void tInputdefn::InpCheckPD(const QString &R4Lab, const QString &L4Lab, const QString &PDlab,
                            const QString &NearPDlab, const QString &Htlab, const QString &Htdirlab,
                            double apdstep, const tmessagesdefn::userconstdefn &amess)
{
    QString t;
    Smallheightlab.clear();
    for (QString *f : {&rpd, &rnearpd, &rht, &lnearpd, &lpd, &lht})
        checkcomma(*f);
    int H100 = 0;
    const int B = calcmaxht(H100);
    const tDefaultsdefn &df = Inpdefaults;
    const int shapesrc = strtointsafe(shapesource);
    const int allowance = rxchecklimits().htallowance;
    const QString space(QLatin1Char(' '));
    // Wide limits by default. With a shape and forced monocular PDs they tighten, but the upper
    // one stays that of a full PD, because a binocular entry is tested before it is converted.
    double pdmin = -5, pdmax = 80;
    if (shapesrc != 0 && df.ForceMono && df.MinMonopd > 25) {
        pdmin = df.MinMonopd;
        pdmax = df.MaxFullpd;
    }
    // The right eye's PDs are kept here for the left eye's conversion, so the right eye has to be
    // checked first.
    int rbinpd = 0, rbinnear = 0, rmonopd = 0, rmononear = 0;

    auto checkeye = [&](bool left, const QString &E, QString &sph, const QString &cyl, QString &pd,
                        QString &nearpd, const QString &ht, const QString &boxht, const QString &decbyprism,
                        const QString &minfittht, const QString &corridor, const QString &fittfromtop,
                        const QString &minframeb, int dir, int lensform) {
        // An eye without a sphere is not ordered, so none of its PD or height fields are looked
        // at.
        if (!isgiven(sph))
            return;
        bool moved = false;
        // With a shape, a lone near PD takes the place of the distance PD for the checks. It is
        // put back at the very end, so no return may be added between here and there.
        if (!isgiven(pd) && isgiven(nearpd) && shapesrc != 0) {
            pd = nearpd;
            nearpd.clear();
            moved = true;
        }
        checkvalue(t, pd, pdmin, pdmax, apdstep, E + space + PDlab, amess);
        if (df.ForceMono && isgiven(pd)) {
            const int enteredpd = strtohundredths(pd), enterednear = strtohundredths(nearpd);
            const int mono = monocularpd(enteredpd), mononear = monocularpd(enterednear);
            if (!left) {
                // Above 45.00 an entry counts as binocular and is remembered whole; 0 means the
                // right eye was typed as monocular.
                rbinpd = enteredpd > 4500 ? enteredpd : 0;
                rbinnear = enterednear > 4500 ? enterednear : 0;
                rmonopd = mono;
                rmononear = mononear;
            }
            // The left eye of a binocular PD takes what the right eye's half leaves.
            const bool leftconverted = left && mono != enteredpd;
            // Subtracting keeps the two halves equal to the typed total: with 63.00 in both eyes
            // and 31.50 on the right, the left gets 6300 - 3150, or 31.50.
            pd = hundredthstostr(leftconverted && rbinpd != 0 ? rbinpd - rmonopd : mono);
            if (isgiven(nearpd)) {
                const bool nearconverted = left && mononear != enterednear;
                nearpd = hundredthstostr(nearconverted && rbinnear != 0 ? rbinnear - rmononear : mononear);
            }
        }
        const int pdv = strtohundredths(pd), npv = strtohundredths(nearpd);
        // With one PD missing, a near PD is tested only for a bifocal, and only when the near
        // field has a label.
        if (!isgiven(pd) || !isgiven(nearpd)) {
            if (lensform == lfbifocal && isgiven(NearPDlab))
                checkvalue(t, nearpd, pdmin, pdmax, apdstep, E + space + NearPDlab, amess);
        } else if (df.AllowInsetonNearpd && std::abs(npv) < df.defMaxInset * 100) {
            // A near figure smaller than the largest inset is read as the inset itself. With a
            // maximum of 5, an entry of 2.50 is tested against 0 to 5 and not against the distance
            // PD.
            checkvalue(t, nearpd, 0, df.defMaxInset, apdstep, E + space + NearPDlab, amess);
        } else {
            const double pdf = strtofloatsafe(pd);
            // The near PD may lie below the distance PD by one inset per eye. With a maximum inset
            // of 5, a binocular 64 allows 54 to 64 and a monocular 32 allows 27 to 32.
            const int lo = roundhalfeven(pdf > 45 ? pdf - 2.0 * df.defMaxInset : pdf - df.defMaxInset);
            checkvalue(t, nearpd, lo, pdf, apdstep, E + space + NearPDlab, amess);
        }
        if (t.isEmpty()) {
            if (lensform == lfsinglevision && isgiven(pd) && isgiven(nearpd) && pdv != npv)
                t = amess.Onlyonepdforsvmess;
            else if (lensform == lfbifocal && isgiven(pd) && !isgiven(nearpd) && isgiven(NearPDlab))
                t = amess.Invalidmess + space + NearPDlab;
        }
        if (df.MinMonopd != 0 && shapesrc != 0) {
            if (isgiven(pd)) {
                // The monocular PD is tested together with its decentration: 31.00 and 2.00 are
                // checked as 33.00. The label names both fields so that the message explains the
                // sum.
                int mono = df.PDismono ? pdv : monocularpd(pdv);
                const bool added = isgiven(decbyprism);
                if (added)
                    mono += strtohundredths(decbyprism);
                QString label = E + space + PDlab;
                if (added)
                    label += QStringLiteral(" + ") + E + space + amess.Decentrationmess;
                checkvalue(t, hundredthstostr(mono), df.MinMonopd, df.MaxMonopd, apdstep, label, amess);
            } else if (t.isEmpty()) {
                t = amess.Missingmess + space + PDlab;
            }
        }
        // Reached with effect only when MinMonopd is 0, as the block above has already reported
        // the missing PD otherwise.
        if (t.isEmpty() && !isgiven(pd) && !isgiven(nearpd) && shapesrc != 0)
            t = E + space + amess.NeedsPDmess;
        checkvalue(t, ht, 0, B, apdstep, E + space + Htlab, amess);
        const QString &boxhtused = isgiven(boxht) ? boxht : ht;
        const int hv = strtohundredths(ht);
        if (t.isEmpty() && (isgiven(sph) || isgiven(cyl))) {
            const bool bifoexec = lensform == lfbifocal || lensform == lfexec;
            // Zero fits only a height on the horizontal centre line. Elsewhere a typed zero is
            // refused, and an empty height is refused once a direction is chosen, except on single
            // vision lenses.
            if (hv == 0 && dir != htdironhcl) {
                if (isgiven(ht))
                    t = amess.Incompatiblehtmess;
                else if (dir >= 0 && lensform != lfsinglevision)
                    t = E + space + Htlab + space + QStringLiteral("needs a value");
            } else if (hv != 0 && dir == htdironhcl) {
                t = amess.Incompatiblehtmess;
            } else if (hv != 0) {
                // From the rim or the top a height needs at least MinAboveRim. Any other direction
                // measures from the centre line, where more than 14.00 is refused.
                if (dir == htdiraboverim || dir == htdirbelowtop) {
                    if (hv < df.MinAboveRim)
                        t = amess.Incompatiblehtmess;
                } else if (hv > 1400) {
                    t = amess.Incompatiblehtmess;
                }
                // Flags a height that looks out of proportion: with PD 30.00 and depth 40, a
                // height of 37.00 exceeds both 36.00 and 35.00. PassUnusualvalues lets it through.
                if (t.isEmpty() && dir == htdiraboverim && pdv != 0 && hv > pdv + 600 && hv > (B - 5) * 100 &&
                    !PassUnusualvalues)
                    t = Htlab + QStringLiteral(" > ") + PDlab;
                // In a depth of 28.00 or more the height must fall in the middle half of the box,
                // so 32.00 allows 8.00 to 24.00. Over 4.00, a bifocal or executive may not sit
                // above the centre line, nor another form below it.
                if (t.isEmpty() && (dir == htdirabovehcl || dir == htdirbelowhcl) && H100 >= 2800) {
                    const int fromlower = htfromlowerbox(strtohundredths(boxhtused), char('0' + dir), H100);
                    if (fromlower < 0.25 * H100 || fromlower > 0.75 * H100)
                        t = amess.Incompatiblehtmess;
                    else if (hv > 400 &&
                             ((dir == htdirabovehcl && bifoexec) || (dir == htdirbelowhcl && !bifoexec)))
                        t = amess.Incompatiblehtmess;
                }
            }
        }
        if (t.isEmpty() && dir < 0 && isgiven(ht))
            t = amess.Invalidmess + space + Htdirlab;
        if ((isgiven(pd) || isgiven(nearpd)) && (isgiven(minfittht) || isgiven(corridor)) && shapesrc != 0 &&
            t.isEmpty()) {
            int M = strtohundredths(minfittht);
            QString mintext = minfittht;
            // Without a minimum fitting height one is derived from the corridor: 14.00 with an
            // allowance of 400 gives 18.00. The text is rebuilt too, because the message quotes
            // it.
            if (!isgiven(minfittht) && isgiven(corridor)) {
                M = strtohundredths(corridor) + df.LabCorridorAllowance;
                mintext = hundredthstostr(M);
            }
            // An unset direction is -1, which would turn into the character before '0', so it is
            // raised to 0. The depth used here is the whole-millimetre one.
            const int h = htfromlowerbox(strtohundredths(boxhtused), char('0' + std::max(dir, 0)), B * 100);
            if (M != 0 && isgiven(frameb)) {
                // Two stages. With a minimum of 18.00 and an allowance of 200, 17.00 brings a
                // message and 16.00 also asks for confirmation. Once confirmed, 16.00 passes and
                // 15.99 is still refused.
                if (!smallheightconfirmed) {
                    if (h < M || !isgiven(ht)) {
                        t = withvalue(amess.HtBelowMinimummess, mintext);
                        if (h <= M - allowance)
                            Smallheightlab = amess.Smallheightmess;
                    }
                } else if (h < M - allowance) {
                    t = withvalue(amess.HtBelowMinimummess, mintext);
                }
            }
            // The distance from the top is used without its sign, and mid(1) drops the first
            // character of the text so that the message shows the bare figure.
            const int T = std::abs(strtohundredths(fittfromtop));
            if (T != 0 && isgiven(frameb)) {
                const QString value = fittfromtop.mid(1);
                if (!smallheightconfirmed) {
                    // With depth 32 and 12.00 from the top the limit is 20.00, and the message
                    // starts at 20.49. After confirmation the allowance replaces that margin.
                    if (h >= B * 100 - T + 49) {
                        t = withvalue(amess.HtAboveminimumFromTopmess, value) +
                            QStringLiteral("[Frame Depth=") + QString::number(B) + QLatin1Char(']');
                        if (h >= M - allowance)
                            Smallheightlab = amess.Tooneartopmess;
                    }
                } else if (h > B * 100 - T + allowance) {
                    t = withvalue(amess.HtAboveminimumFromTopmess, value);
                }
            }
            const int minb = strtohundredths(minframeb);
            if (t.isEmpty() && minb != 0 && H100 != 0 && minb > H100)
                t = amess.Framebtoosmallmess;
        }
        // Some messages above carry the eye's label and some do not. This adds it where it is
        // absent, so no message shows it twice.
        if (!t.isEmpty() && !samestart(t, E))
            t = E + space + t;
        if (moved) {
            nearpd = pd;
            pd.clear();
        }
    };

    checkeye(false, R4Lab, rsph, rcyl, rpd, rnearpd, rht, rboxht, rdecbyprism, rminfittht, rcorridor,
             rfittfromtop, rminframeb, rhtdircode, rlensform);
    rpderrlab = t;
    t.clear();
    checkeye(true, L4Lab, lsph, lcyl, lpd, lnearpd, lht, lboxht, ldecbyprism, lminfittht, lcorridor,
             lfittfromtop, lminframeb, lhtdircode, llensform);
    lpderrlab = t;
    // A pair of the same lens form must be measured from the same reference, unless one height is
    // on the centre line. It is tested last, when both eyes are otherwise in order, and reported
    // on the left.
    if (rpderrlab.isEmpty() && lpderrlab.isEmpty() && isgiven(rsph) && isgiven(lsph) && isgiven(rht) &&
        isgiven(lht) && rlensform == llensform && rhtdircode != lhtdircode && rhtdircode != htdironhcl &&
        lhtdircode != htdironhcl)
        lpderrlab = amess.Incompatiblehtmess;
}

// Decides which eyes receive the laboratory's edge thickness for the frame type and puts it into
// the order. For a frame type beyond the last one handled it returns early, leaving flags and
// edges as the caller passed them.
void tInputdefn::setreqedges(QString &aRedge, QString &aLedge, bool &setright, bool &setleft,
                             usersessiondefn &usersessiondata, bool autoset)
{
    if (frametypecode > frametypethickrimless)
        return;
    // Both eyes must be at or below 1.530 for the standard edge; one higher-index lens puts the
    // pair on the high-index figure.
    const bool standard = rrefindex <= 1530 && lrefindex <= 1530;
    int E = 0;
    switch (frametypecode) {
    case frametypesupra:
        E = standard ? usersessiondata.NSStdEdge : usersessiondata.NSHighEdge;
        break;
    case frametyperimless:
        E = standard ? usersessiondata.RLStdEdge : usersessiondata.RLHighEdge;
        break;
    case frametypethicksupra:
        E = standard ? usersessiondata.NDStdEdge : usersessiondata.NDHighEdge;
        break;
    case frametypeplasticsafety:
        E = usersessiondata.PSStdEdge;
        break;
    case frametypemetalsafety:
        E = usersessiondata.MSStdEdge;
        break;
    case frametypethickrimless:
        E = standard ? usersessiondata.ATStdedge : usersessiondata.ATHighEdge;
        break;
    default:
        break;
    }
    // An eye with a requested centre thickness, or a finished lens, starts out excluded, because
    // its thickness is settled already.
    setright = !isgiven(rcent) && !finright;
    setleft = !isgiven(lcent) && !finleft;
    // The edge is unnecessary only when sphere plus cylinder and sphere minus cylinder both lie
    // below MinMinusEdge, whichever sign the cylinder has. LabUsesMinEdge overrides this.
    auto needsedge = [this](const QString &sph, const QString &cyl, int extra) {
        if (Inpdefaults.LabUsesMinEdge)
            return true;
        const int s = strtohundredths(sph), c = strtohundredths(cyl);
        return !(s + c + extra < MinMinusEdge && s - c + extra < MinMinusEdge);
    };
    // Can only clear a flag. A typed edge gives way only to one more than 0.50 larger: with 1.50
    // typed, 2.00 leaves it alone and 2.10 replaces it.
    auto decide = [&](bool &set, const QString &reqedge, const QString &sph, const QString &cyl) {
        if (!isgiven(reqedge)) {
            if ((E == 0 && !autoset) || !needsedge(sph, cyl, 0))
                set = false;
        } else if (E <= strtohundredths(reqedge) + 50 || E == 0 || !needsedge(sph, cyl, 0)) {
            set = false;
        }
    };
    decide(setright, rreqedge, rsph, rcyl);
    decide(setleft, lreqedge, lsph, lcyl);
    // When one eye gets the edge the other follows with 0.50 of leeway in power, so a pair lying
    // either side of the limit is treated alike.
    if (setright && !setleft && needsedge(lsph, lcyl, 50))
        setleft = true;
    else if (setleft && !setright && needsedge(rsph, rcyl, 50))
        setright = true;
    // No edge for this frame type becomes an empty text, not a zero thickness.
    const QString edge = E == 0 ? QString() : hundredthstostr(E);
    if (setright)
        aRedge = edge;
    if (setleft)
        aLedge = edge;
    redge = aRedge;
    ledge = aLedge;
}
