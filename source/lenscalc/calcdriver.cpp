// One eye's whole calculation: validation, set-up of the outline, power, prism and decentration, the
// front curve, then thickness passes until the centre settles, with up to four knife rounds.

#include "calcsi.h"

#include "foundation/conversions.h"
#include "orderengine/codeconstants.h"

#include <cmath>
#include <cstdlib>
#include <optional>

// p counts the passes and D is the last move of the centre in hundredths. A move under 0.05 is
// enough from the second pass, one under 0.15 from the sixth, and the eleventh pass ends the loop
// whatever the move. A move of 12 at pass 4 therefore asks for another pass, while at pass 6 it is
// accepted.
bool Tcalcsi::passessettled(int p, int D, bool usingchart)
{
    return (p > 1 && D < 5) || (p > 5 && D < 15) || p > 10 || usingchart;
}

// Without lens data this does nothing. SimpleCalculate reads Increaseforknife right after it to
// decide on another round.
void Tcalcsi::lensdatablock(int round, QStringList &scratch)
{
    auto &r = rxrec;
    if (!Vessanordata)
        return;
    if (UsingChart) {
        // With a chart the knife check is not run: the knife fields take msu and its rounded
        // angle, and the zero increase keeps the caller from starting another round.
        r.Increaseforknife = 0;
        r.minknifedia = r.msu;
        r.minknifeang = static_cast<int>(std::nearbyint(r.msuangle));
    } else {
        knifecheck(round, scratch);
        for (const QString &line : std::as_const(scratch))
            addlog(line);
    }
    findbetterprismthin();
}

// Returns an empty string when the calculation runs through, and a message only when range
// checking fails. A knife edge that cannot be reached gives no message; it sets Ovaledgeerror.
QString Tcalcsi::SimpleCalculate(bool aCheckRanges)
{
    auto &r = rxrec;
    // A calculation starts from the prescription, not from what an earlier call on this engine left:
    // the results and error message of that call are dropped.
    // The error list is the caller's: validation empties it, and a caller that validated first keeps
    // what it found.
    r.errormessage.clear();
    // The round loop takes a positive value as an increase already asked for, so one left from an
    // earlier call would cost this calculation its extra round.
    r.Increaseforknife = 0;
    r.OvalIncrease = 0;
    r.CribShapeIncrease = 0;
    r.KeepOrigsubs = false;
    r.Ovaledgeerror = false;
    r.Flakyedge = false;
    r.Minthkcderror = 0;
    r.Minthkcdnotposs = false;
    r.centsub = 0;
    r.prismthin = 0;
    r.BetterPrismthin = 0;
    r.decentrationbyprism = 0;
    r.rotateup = 0;
    r.Hdecmove = 0;
    r.Vdecmove = 0;
    forgetknifepoints(); // the knife's points are those of this calculation only

    QStringList scratch;
    QString result;
    if (aCheckRanges && !validateinputs()) {
        if (r.errormessage.isEmpty())
            r.errormessage = errorlist.value(0);
        return r.errormessage;
    }
    ShapePoints = 360;
    if (keeplog)
        addlog((Msucalc ? QStringLiteral("Calculation for MSU only") : QStringLiteral("Full calculation")) +
               QStringLiteral(" Shape points to consider = 360"));

    Vessanorcalcdefn *V = Vessanordata;
    if (V) {
        r.Revformula = V->Revformula;
        r.blankpositionspecified = true;
        r.blankh = V->blankh;
        r.blankv = V->blankv;
        r.Asphpercent = V->AsphericPercentage;
        r.workprismfordecent =
            V->WorkPrismforDecentration || (V->AllowDecentrationbyPrism && V->ForceDecentrationbyPrism != 0);
        r.OCtobeondatum = V->OConDatum;
        // Zero means no allowance was given, so one already in the record wins over that of the
        // lens data.
        if (r.CalcSafetyAllowance == 0)
            r.CalcSafetyAllowance = V->SafetyAllowance;
        addlog(QStringLiteral("Vessanor data present"));
        if (keeplog)
            addlog(QStringLiteral("Blank position H:") + hundredthstostr(r.blankh) + QStringLiteral(" V:") +
                   hundredthstostr(r.blankv));
        if (V->ForceDecentrationbyPrism != 0)
            if (keeplog)
                addlog(QStringLiteral("Force decentration by prism=") +
                       inttostrsafe(V->ForceDecentrationbyPrism));
        if (V->Lensform == QLatin1Char('L') || V->Lensform == QLatin1Char('O')) {
            r.Bowldia = V->Lenticbowl * 100;
            r.carrier = V->Lenticcarrier;
        }
    } else {
        r.workprismfordecent = r.lensform == lfbifocalchar || r.lensform == lfexecchar;
    }
    if (r.Asphpercent == 0)
        r.Asphpercent = 100;
    if (r.Asphpercent != 100)
        if (keeplog)
            addlog(QStringLiteral("Apheric %=") + inttostrsafe(r.Asphpercent));
    if (r.workprismfordecent)
        addlog(QStringLiteral("Work prism for decentration"));
    if (keeplog)
        addlog(QStringLiteral("Safety Allowance=") + hundredthstostr(r.CalcSafetyAllowance));

    prismbasesfromdirections();

    // This derived setting holds only without lens data; Rotatesegsetting replaces it below.
    r.rotatingseg = r.blankpositionspecified && r.blankh == 0 && r.blankv < 0 && r.nearpd != r.farpd;
    r.BlockOffcentre = false;
    if (V) {
        CalcOvalAllowed = V->AllowOval || V->ConsiderOvalinSubs;
        TrepanAllowance = V->TrepanAllowance;
        MinimumUncutDiameter = V->MinUncutDia;
        MinTrepan = V->Mintrepandia;
        TrepanPlusOnly = V->TrepanPlusOnly;
        OvalPlusOnly = V->OvalPlusOnly;
        r.rotatingseg = V->Rotatesegsetting;
        r.BlockOffcentre = V->BlockOffcentresetting;
    } else {
        CalcOvalAllowed = true;
    }
    if (r.rotatingseg)
        addlog(QStringLiteral("Rotating Segment is set"));
    if (r.BlockOffcentre)
        addlog(QStringLiteral("Block Off Centre is set"));

    // The working outline.
    int d = r.nomdia;
    // effdia counts only when it is nonzero and below nomdia. It also switches on FullSizeUncuts
    // in the lens data object itself, so that setting outlasts this call.
    if (r.effdia != 0 && r.effdia < r.nomdia) {
        d = r.effdia;
        if (V)
            V->FullSizeUncuts = true;
    }
    if (d != 0) {
        int h = d;
        // Unless the blank is round, the height is less than the width from 51 mm up: 48 stays 48,
        // 55 becomes 50 and 65 becomes 55. FullSizeUncuts puts the full height back.
        if (!RoundBlank) {
            if (d >= 50 && d <= 60)
                h = 50;
            else if (d > 60)
                h = d - 10;
        }
        if (V && V->FullSizeUncuts)
            h = d;
        makeroundshape(d, h, d);
        if (keeplog)
            addlog(QStringLiteral("Use dia:") + inttostrsafe(d) + QStringLiteral(" Horiz:") +
                   inttostrsafe(d) + QStringLiteral(" Vert:") + inttostrsafe(h));
        calchmovevmove();
        // These zeros have to follow calchmovevmove, so that a blank made from a diameter ends
        // with no move whatever that call leaves.
        r.hmove = 0;
        r.vmove = 0;
    } else {
        if (Radiilist.readcount() > 0) {
            Radiilist.convertshape(360);
            if (!Radiilist.centred())
                Radiilist.centreshape();
        } else {
            // A alone decides the unit for all three: below 101 they are whole millimetres,
            // otherwise hundredths. A, B and ED must therefore share a unit. The division drops
            // the fraction, so 5230 becomes 52.
            const bool mm = r.shapea < 101;
            const int a = mm ? r.shapea : r.shapea / 100;
            const int b = mm ? r.shapeb : r.shapeb / 100;
            const int ed = mm ? r.shapeed : r.shapeed / 100;
            makeroundshape(a, b, ed);
            Radiilist.findabed();
            if (keeplog)
                addlog(QStringLiteral("No radii - Make A/B/ED shape ") + hundredthstostr(a * 100) +
                       hundredthstostrpad6(b * 100) + hundredthstostrpad6(ed * 100));
        }
        calchmovevmove();
    }

    powerforms();

    r.prismthin = 0;
    if (r.lensform == lfexecchar || r.lensform == lfvarifocalchar) {
        if (r.lensform == lfvarifocalchar && r.prismthinpercent == 0)
            r.prismthinpercent = 65;
        if (V) {
            r.prismthinpercent = V->prismthinpercent;
            r.Prismthintobeappliedabove = V->prismthinappliedabove;
        }
        calcprismthin();
        // A forced value of -1 means none. Others replace the calculated thinning, those under 10
        // in size as zero: 5 gives 0 and 150 gives 150.
        if (V && V->ForcePrismthin != -1)
            r.prismthin = std::abs(V->ForcePrismthin) < 10 ? 0 : V->ForcePrismthin;
    }

    calcprism();
    choosefrontcurve();

    int last = 0;
    r.startpower = r.Stdsph;
    // The outline and its centre move stay as they are for the rest of the calculation: the first
    // pass places the points and every later pass of every round takes them over.
    m_geometry.filled = false;
    m_pass.filled = false;
    m_lastloop.filled = false;
    if (Msucalc) {
        addlog(QStringLiteral("Calculating MSU"));
        thicknesspass();
    } else {
        addlog(QStringLiteral("Full calculation"));
        // The pass count runs on over the rounds and is not restarted. The first pass of a later
        // round is thus compared with the last centre of the round before and may settle at once.
        int p = 0;
        int round = 0;
        m_samegeometry = true;
        for (;;) {
            const bool asked = r.Increaseforknife > 0;
            // Only the front compensation runs between two passes of a round, so a pass on the start
            // power of the pass before it comes out as that one did. With the log kept every pass is
            // worked, as the log shows each.
            std::optional<int> lastpower;
            for (;;) {
                ++p;
                if (keeplog) {
                    addlog(QString());
                    addlog(QStringLiteral("Pass ") + inttostrsafe(p));
                }
                // lastpower is empty at the start of each round, which equals no start power, so
                // the first pass of a round is worked in full with the increase then in force.
                if (!keeplog && !UsingChart && lastpower == r.startpower) {
                    repeatthicknesspass();
                } else {
                    lastpower = r.startpower;
                    thicknesspass();
                }
                compensatefront();
                const int D = std::abs(r.centsub - last);
                if (keeplog && p > 1)
                    addlog(QStringLiteral("\tLast centre=") + hundredthstostr(last) +
                           QStringLiteral(" This centre=") + hundredthstostr(r.centsub) +
                           QStringLiteral(" Difference=") + hundredthstostr(D));
                last = r.centsub;
                if (passessettled(p, D, UsingChart))
                    break;
            }
            finaledges();
            lensdatablock(round, scratch);
            ++round;
            // Another round needs a nonzero increase, a round that did not itself begin with a
            // positive one, and fewer than four rounds done. If the first round leaves 30, a
            // second is worked with it and is the last, whatever it leaves.
            if (!(r.Increaseforknife != 0 && !asked && round <= 3))
                break;
        }
        if (r.Increaseforknife > 0) {
            // The increase is zeroed before the extra pass, which is worked once and not repeated
            // until the centre settles.
            r.Ovaledgeerror = true;
            addlog(QStringLiteral("Oval edge not obtained"));
            r.KeepOrigsubs = true;
            r.Increaseforknife = 0;
            addlog(QStringLiteral("Restore Original"));
            thicknesspass();
            compensatefront();
            finaledges();
            lensdatablock(round, scratch);
        }
        m_samegeometry = false;
    }
    mirrorprismbase();
    return result;
}
