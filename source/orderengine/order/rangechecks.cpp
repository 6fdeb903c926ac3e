// The lens range check (can the lab make each eye's lens, from which blank diameter and supplier,
// with what decentration by prism) and the exclusion checks (product combinations the lab does not
// make, sunglass-only and package-only products, mirror coatings, single-eye traces).
// Everything runs on the caller's thread; results are lines appended to the caller's list.

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/rangegrid.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/tables/qvlorderattrs.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcsi.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/processing/calcdriver.h"
#include "orderengine/productdata/dataobj.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QRegularExpression>

namespace
{

// Marks a failed decentration search. It lies far above the real offsets, which stop at 1050
// hundredths.
constexpr int nodecentration = 999999;

// Frame types for which a finished blank must pass the supra power limits or the edge thickness
// test in eyesearch. The two safety types are among them.
bool specialframe(int frametype)
{
    return frametype == 2 || frametype == 3 || frametype == 4 || frametype == 6 || frametype == 7 ||
           frametype == 8;
}

bool safetyframe(int frametype)
{
    return frametype == 6 || frametype == 7;
}

// Both principal powers, S and S + C, must lie within the limits, and the size of the cylinder has
// its own limit. With S 200 and C -300 the powers tested are 200 and -100.
bool outsidesafety(int S, int C)
{
    return S > maxsafetypower || S + C > maxsafetypower || S < minsafetypower || S + C < minsafetypower ||
           std::abs(C) > maxsafetycyl;
}

// Halves go to the even multiple under the default rounding mode: 125 gives 100, while 175 gives
// 200.
int nearest50(int v)
{
    return static_cast<int>(std::nearbyint(v / 50.0)) * 50;
}

// The inputs and outputs of one eye's search through its range rows.
struct teyesearch {
    // 0 is the right eye, 1 the left.
    int eyecode = 0;
    // Addition, prism, sphere and cylinder are in hundredths; the axis is a whole number.
    int A = 0, P = 0, S = 0, C = 0, axis = 0;
    QString Stext, Ctext, Atext, Dtext;
    // The diameter is whole, unlike the powers, so it is multiplied by 100 wherever it meets shape
    // sizes or decentration.
    int D = 0;
    QString decbyprism;
    int refindex = 0, lensform = 0;
    QString pd, nearpd;
    int boxht = 0, ht = 0, htdir = 0;
    int supracent = 0;
    // out
    QString maxpossdia, catsupp;
    int catdia = 0;
    bool couldbefinished = false;
    bool diafail = false;
    int largest = 0;
};

} // namespace

// The index gives a lens code a list of row numbers split by ":" or ";", and the rows they name
// are copied out. A code missing from the index leaves the list empty, which eyesearch takes as
// "no range data" and not as a fault of the power.
void tQVLDatadefn::Makerangedatalist(const QString &plenscode, QStringList &lensrangedatalist)
{
    lensrangedatalist.clear();
    tdataobj &d = *dataobj;
    // An empty file name stands for a range list not yet loaded.
    if (d.CurrentRangeDatafilename.isEmpty())
        d.LoadRangelist();
    const QString code = plenscode.trimmed().toUpper();
    const int at = d.rangehashedlist.indexofname(code);
    if (at < 0)
        return;
    bool supplier = false;
    rangesdetaildefn r;
    for (const QString &part : d.rangehashedlist.valueat(at).split(QRegularExpression(QStringLiteral("[:;]")),
                                                                    Qt::SkipEmptyParts)) {
        const int row = strtointsafe(part.trimmed());
        // Row 0 and numbers past the end of the list are passed over, so a stale or unreadable
        // entry in the index costs one row and not the whole lens.
        if (row < 1 || row >= d.rangedatalist.size())
            continue;
        const QString line = d.rangedatalist.at(row);
        r.clear();
        r.rangesdecode(line);
        const int dia = strtointsafe(r.india);
        if (dia <= 0)
            continue;
        if (!r.insupplier.trimmed().isEmpty())
            supplier = true;
        // The two-digit diameter in front is the sort key.
        lensrangedatalist.append(QStringLiteral("%1").arg(std::clamp(dia, 0, 99), 2, 10, QLatin1Char('0')) +
                                 line);
    }
    // eyesearch stops at the first row that fits, so the order of rows decides which blank is
    // chosen. Without suppliers the smallest diameter comes first, and equal diameters keep their
    // index order. A single row naming a supplier is enough to keep the index order for the whole
    // lens.
    if (!supplier)
        std::stable_sort(lensrangedatalist.begin(), lensrangedatalist.end(),
                         [](const QString &a, const QString &b) { return a.left(2) < b.left(2); });
    // The key is exactly two characters because the diameter is clamped to 0 to 99 and padded: 5
    // becomes "05", and 120 sorts as "99". A wider key would leave digits in front of the row and
    // spoil its decoding.
    for (QString &line : lensrangedatalist)
        line.remove(0, 2);
}

// Finished and surfaced rows are both searched, under the plain power labels.
void tQVLDatadefn::checkranges(QStringList &errorlist)
{
    checkranges(errorlist, true, true, QStringLiteral("Sph"), QStringLiteral("Cyl"), false, false);
}

// The labels appear in the power messages alone and have no effect on the search.
void tQVLDatadefn::checkranges(QStringList &errorlist, const QString &sphlab, const QString &cyllab,
                               bool assume_surface, bool apref70)
{
    checkranges(errorlist, true, true, sphlab, cyllab, assume_surface, apref70);
}

// Searches for the right eye, then the left, and appends a line for what fails. It also writes to
// the order: catalogue diameter and supplier, largest diameter, decentration, the finished flags,
// and at times the physical diameter and special instructions. The session data and product data
// must exist before the call.
void tQVLDatadefn::checkranges(QStringList &errorlist, bool checkfinished, bool checkrx, const QString &Sphlab,
                               const QString &Cyllab, bool assume_surface, bool apref70)
{
    QStringList extlog;
    usersessiondefn &us = *Usersessiondata;
    tdataobj &d = *dataobj;
    // runeye widens these limits in the shared session record for some supply forms, so the
    // laboratory's own values are kept here to be put back.
    const int keptmin = us.LabSupraLimitMin, keptmax = us.LabSupraLimitMax;
    RRangecheck.Rangecheckdiafail = false;
    LRangecheck.Rangecheckdiafail = false;
    const int frametype = inp.frametypecode;
    const bool special = specialframe(frametype);
    // Without a shape no blank can be accepted through decentration, and the thickness tests are
    // left out.
    const int shapesrc = strtointsafe(inp.shapesource);
    const bool hasshape = shapesrc != 0;

    // The rows of the lens contain "F" (and no "V").
    auto finishedonlytest = [&](const QStringList &rows) {
        bool f = false, v = false;
        rangesdetaildefn r;
        for (const QString &line : rows) {
            r.clear();
            r.rangesdecode(line);
            f = f || r.inrangetype == QLatin1String("F");
            v = v || r.inrangetype == QLatin1String("V");
        }
        // For this order type a laboratory without glazing gets "not finished only", whatever the
        // rows say.
        if (us.Labwithoutglazing && inp.ordertypecode.trimmed() == QLatin1String("11"))
            return false;
        // Where one code serves finished and surfaced lenses, having F rows alone does not prove
        // that the lens comes finished only.
        return f && !v && !us.LabusesSamecodeforFinandRx;
    };
    // Reports the bare row types, without the laboratory settings that finishedonlytest weighs in.
    // It serves the choice of message after a failed search.
    auto rowkinds = [](const QStringList &rows, bool &f, bool &v) {
        f = v = false;
        rangesdetaildefn r;
        for (const QString &line : rows) {
            r.clear();
            r.rangesdecode(line);
            f = f || r.inrangetype == QLatin1String("F");
            v = v || r.inrangetype == QLatin1String("V");
        }
    };

    // The decentration (hundredths) that fits a result diameter R to a needed one D; at most Y.
    auto decentrationsearch = [&](teyesearch &e, int R, int D, int Y, bool besteffort) {
        tradiilist &shape = *inpshapelist;
        // The box sizes are worked out on demand; the frame pd and the height directions below
        // need a and b.
        if (shape.readcount() > 0 && shape.a == 0)
            shape.findabed();
        const int framepd = nearest50(shape.a + shape.dbl);
        // The near pd steps in when the distance pd is empty or zero.
        const int pd = strtohundredths(e.pd) != 0 ? strtohundredths(e.pd) : strtohundredths(e.nearpd);
        const int H = pdtodecentration(pd, framepd);
        const int height = e.boxht != 0 ? e.boxht : e.ht;
        int V = height;
        // The height becomes an offset from the middle of the box. With b 4000 and height 2200,
        // direction 3 gives 2200 - 2000 = 200 and direction 4 gives -200. Direction 2 flips the
        // sign, and other codes take the height as it is.
        switch (e.htdir) {
        case 2: V = -height; break;
        case 3: V = height - shape.b / 2; break;
        case 4: V = shape.b / 2 - height; break;
        default: break;
        }
        V = nearest50(V);
        const int allow = findglazeallowance(*this, e.eyecode == 0 ? d.RTechdata : d.LTechdata, true);
        // The size needed at full decentration, from which each trial offset below must win back
        // the missing diameter.
        const int M0 = shape.calcmsu(allow, H, V);
        int best = nodecentration, smallest = 0;
        // Offsets rise in half millimetres, so the first that fits is also the smallest.
        for (int offset = 0; offset <= Y; offset += 50) {
            const int M = shape.calcmsu(allow, H - offset, V);
            if (best == nodecentration || M < smallest) {
                smallest = M;
                best = offset;
            }
            // The size must fall by the missing diameter and by more than one further millimetre.
            // For a 70 blank where 73 is needed, M has to be below M0 - 400.
            if (M < R * 100 + M0 - D * 100 - 100)
                return offset;
        }
        return besteffort ? best : nodecentration;
    };

    // Goes through the rows in order and takes the first that fits diameter, addition, prism and
    // power. Weaker candidates are kept as a fallback for when no row fits outright. An empty
    // answer means nothing to report; otherwise the flags gathered on the way pick the message.
    // Results for the order go into e.
    auto eyesearch = [&](teyesearch &e, bool finished, bool rx) -> QString {
        const QString eyeword = getmess(e.eyecode == 0 ? QStringLiteral("Right") : QStringLiteral("Left"));
        auto powertext = [&](bool withadd, const QString &diaword, const QString &dia) {
            QString t = getmess(QStringLiteral("Invalid Power")) + QStringLiteral(" (") + Sphlab +
                        QLatin1Char(':') + e.Stext;
            if (!e.Ctext.isEmpty())
                t += QLatin1Char(' ') + Cyllab + QLatin1Char(':') + e.Ctext;
            if (withadd && e.A != 0)
                t += QStringLiteral(" Add:") + e.Atext;
            if (!dia.isEmpty())
                t += QLatin1Char(' ') + diaword + QLatin1Char(':') + dia;
            return t + QLatin1Char(')');
        };
        const QStringList &rows = inprangedatalist;
        // A lens without rows is noted in the external log but raises no error; the safety frame
        // limits still apply to it.
        if (rows.isEmpty()) {
            extlog.append(QStringLiteral("No range data"));
            if (safetyframe(frametype) && outsidesafety(e.S, e.C))
                return powertext(false, messdata.inpmess.Diametermess, e.D != 0 ? e.Dtext : QString());
            return {};
        }
        // Finished blanks only without add and prism, and for special frames within the supra limits.
        bool finishedallowed = e.A == 0 && e.P == 0;
        // Remembers that addition and prism allowed a finished blank, so that the message further
        // down can blame the frame limit alone.
        const bool finishedfirst = finishedallowed;
        bool supraswitchedoff = false;
        // Sphere minus cylinder and sphere plus cylinder must both lie within the limits. S -500
        // with C -200 gives -300 and -700, so a lower limit of -600 rules it out. With
        // IntelligentSupra this test is skipped, because thickness is then judged for each
        // finished blank in the row loop.
        if (finishedallowed && special && !SupraData.IntelligentSupra &&
            (e.S - e.C < us.LabSupraLimitMin || e.S - e.C > us.LabSupraLimitMax ||
             e.S + e.C < us.LabSupraLimitMin || e.S + e.C > us.LabSupraLimitMax)) {
            // NoRangecheck keeps finished blanks in the search in spite of the limits.
            finishedallowed = inp.NoRangecheck;
            supraswitchedoff = !finishedallowed;
        }
        if (!finishedallowed)
            finished = false;
        // With neither kind of row left to search there is nothing to report, but a safety frame
        // outside its limits is reported as an invalid power before a row is read.
        if ((!finished && !rx) || (safetyframe(frametype) && outsidesafety(e.S, e.C))) {
            if (safetyframe(frametype) && outsidesafety(e.S, e.C))
                return powertext(false, messdata.inpmess.Diametermess, e.D != 0 ? e.Dtext : QString());
            return {};
        }

        const int N = e.D;
        // Largest diameter among the rows searched, whether or not they cover the power. It feeds
        // the messages and the largest possible diameter on the order.
        int largest = 0;
        QString largestsupp;
        // Diameter of the last row that covers the power but is too small; the messages quote it
        // as the limit for this power.
        int L = 0;
        QString Lsupp;
        // A diameter offered in the message when the row at hand is big enough but does not cover
        // the power.
        int available = 0;
        bool anyacceptable = false, addfailed = false, prismfailed = false, powermatched = false;
        bool thicknessfailed = false;
        int maxprism = -1;
        bool matched = false;
        // Second choice, used if the loop ends without a direct match. A later candidate can
        // replace an earlier one.
        int fallback = 0, fallbackdec = 0;
        QString fallbacksupp;
        bool hasfallback = false;
        QStringList supralog;
        // Every row searched so far as "diameter=rules", kept so that earlier ranges can be read
        // again for the message.
        QStringList kept;
        const int decbyprism = strtohundredths(e.decbyprism);
        rangesdetaildefn r;
        for (const QString &line : rows) {
            r.clear();
            r.rangesdecode(line);
            const QString type = r.inrangetype;
            // Rows skipped here do not count towards the largest diameter either. S rows are never
            // searched, and O rows take part when ConsiderOrderingRange is set.
            if ((type == QLatin1String("F") && !finished) || (type == QLatin1String("V") && !rx) ||
                type == QLatin1String("S") || (type == QLatin1String("O") && !ConsiderOrderingRange))
                continue;
            const int n = strtointsafe(r.india);
            if (n > largest) {
                largest = n;
                largestsupp = r.insupplier;
            }
            int Nneeded = N;
            // Dividing hundredths by 50 takes off twice the value in whole millimetres: "2.5"
            // gives 250 / 50 = 5, so a needed 70 becomes 65.
            if (us.UserCheckOpticalDia)
                Nneeded = N - strtohundredths(r.infitth) / 50;
            rangedefn grid;
            grid.rules = r.inrangestr.split(QLatin1Char('|'), Qt::SkipEmptyParts);
            // The cylinder is counted in quarter steps, and more than 32 of them is high: 800
            // gives 32 and is not, 825 gives 33 and is.
            grid.highcyl = us.LabRespectMaxCyl && std::abs(e.C) / 25 > 32;
            grid.rulestodata(1);
            // The power must lie inside the set range and also have a 1 at its place in the grid;
            // neither is enough alone.
            const bool covers = grid.withinsetrange(e.S, e.C) && grid.findsphcyldata(e.S, e.C) == 1;
            const bool decrow = r.inprismfordecentration || r.indesigndecentre;
            int rowX = 0;
            int rowW = 0;
            // For a row that is too small, find what can make up the shortfall: moving the lens on
            // the blank (rowX) or a small tolerance on finished blanks (rowW).
            if (n < Nneeded) {
                if (covers) {
                    L = n;
                    Lsupp = r.insupplier;
                }
                // An offset is worked out when the order does not bring its own. Without apref70
                // the diameter must equal L, the size of a too-small row known to cover the power.
                if ((apref70 || n == L) && decrow && decbyprism == 0) {
                    const int rowprism = strtohundredths(r.inprism);
                    if (rowprism == 0) {
                        // A row without a prism limit may be moved by up to 10 mm.
                        rowX = 1000;
                    } else if (e.P < rowprism) {
                        rowX = 1050;
                        // Moving the lens induces prism. Starting from 10.5 mm, the offset shrinks
                        // by half a millimetre until the order's prism plus the induced prism is
                        // below the row's limit. If it reaches 0, the row has no room for
                        // decentration.
                        while (rowX > 0) {
                            int induced = 0, base = 0;
                            decentrationprism(rowX, 0, e.S, e.eyecode, e.C, e.axis, induced, base);
                            if (e.P + induced < rowprism)
                                break;
                            rowX -= 50;
                        }
                    } else {
                        rowX = 1000;
                    }
                } else if (!decrow && type == QLatin1String("F") && us.FinishedWigglelimit > 0 &&
                           Nneeded - n <= us.FinishedWigglelimit) {
                    // With a limit of 2, a 63 blank passes for a needed 65 and rowW becomes 2; the
                    // size test further down allows the same 2.
                    rowW = Nneeded - n;
                }
            }
            // Stored before the size test, so the message can offer a diameter that was too small
            // for this order.
            kept.append(QString::number(n) + QLatin1Char('=') + r.inrangestr);
            // Moving the lens gains twice the offset in diameter: a 65 blank with rowX 500 counts
            // as 6500 + 1000 = 7500 hundredths and serves for 75. This needs a shape. The row is a
            // candidate for now; decentrationsearch later checks the offset against the shape.
            const bool acceptable = n >= Nneeded ||
                                    (hasshape && decrow && n * 100 + 2 * std::max(decbyprism, rowX) >= Nneeded * 100) ||
                                    rowW > 0;
            if (!acceptable)
                continue;
            anyacceptable = true;
            // Add ranges.
            const int low1 = strtohundredths(r.inlowadd1), upp1 = strtohundredths(r.inuppadd1);
            bool addok;
            // Limits are inclusive. An order without addition can still pass a row that has an add
            // range: always for lens form 1, for form 5 when both limits are the same text, and
            // for other forms when the sphere is zero.
            if (low1 != 0 || upp1 != 0) {
                addok = e.A >= low1 && e.A <= upp1;
                if (!addok && e.A == 0)
                    addok = ((e.lensform == 1 || e.lensform == 5) && r.inlowadd1 == r.inuppadd1) || e.S == 0 ||
                            e.lensform == 1;
            } else {
                // A row without an add range takes orders without addition.
                addok = e.A == 0;
            }
            const int low2 = strtohundredths(r.inlowadd2), upp2 = strtohundredths(r.inuppadd2);
            // In the second range additions count in steps of 50 from the lower limit: from 100 to
            // 300, 150 passes and 175 does not. A range narrower than 50 accepts any value inside
            // it.
            if (!addok && e.A != 0 && low2 >= 1 && upp2 >= low2 && e.A >= low2 && e.A <= upp2)
                addok = upp2 - low2 < 50 || (e.A - low2) % 50 == 0;
            const int rowprism = strtohundredths(r.inprism);
            const bool prismok = rowprism >= e.P;
            // The highest limit among the rows that failed on prism is shown as the maximum in the
            // message.
            if (!prismok)
                maxprism = std::max(maxprism, rowprism);
            bool powerok = false;
            if (addok && prismok) {
                powerok = covers;
                // Finding the power in an earlier row does not make this row fit. It notes that
                // row's diameter for the message, and the last one found wins.
                if (!powerok) {
                    for (const QString &k : kept) {
                        rangedefn g;
                        g.rules = k.mid(k.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char('|'), Qt::SkipEmptyParts);
                        g.rulestodata(1);
                        if (g.withinsetrange(e.S, e.C) && g.findsphcyldata(e.S, e.C) == 1)
                            available = strtointsafe(k.left(k.indexOf(QLatin1Char('='))));
                    }
                }
            }
            if (covers)
                powermatched = true;
            // A failure is recorded where it was the sole obstacle: the row covers the power and
            // passes the other test. A message about addition or prism is therefore not given for
            // a row that also fails on something else.
            addfailed = addfailed || (!addok && prismok && covers);
            prismfailed = prismfailed || (addok && !prismok && covers);
            if (!(addok && prismok && powerok))
                continue;
            // Intelligent supra: can a finished blank of this diameter be made thick enough?
            bool supraran = false;
            if (type == QLatin1String("F") && special && hasshape && SupraData.IntelligentSupra) {
                // edgewithinlimits is asked about this blank's diameter n. A blank that fails is
                // passed over, and a later, larger one may still do; thicknessfailed is remembered
                // in case none does.
                int needed = 0;
                const bool ok = edgewithinlimits(e.S, e.C, needed, false, false, false,
                                                 SupraData.IntelligentSupraAllow, e.refindex, e.supracent, n);
                supraran = true;
                supralog.append(QString::number(n) + QLatin1Char('=') +
                                (ok ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) + QStringLiteral("Rx=") +
                                QString::number(e.supracent) + QStringLiteral(" Cat=") + QString::number(needed));
                if (!ok) {
                    thicknessfailed = true;
                    continue;
                }
            }
            // A plus lens may do better from a 65 mm stock blank.
            if (type == QLatin1String("F") && n < 65 && hasshape && (e.S > 0 || e.S + e.C > 0) &&
                !us.LabpicksSmallestdia && Subs_Saving != 0) {
                // A small finished blank for a plus power is set aside as the fallback while the
                // search goes on for a larger row. When the supra test has already run, its pass
                // is enough and the edge thickness is not worked out again.
                int difference = 0, needed = 0, ordersag = 0;
                if (supraran || checkedgethickness(e.S, e.C, false, false, false, 65, n, e.refindex,
                                                   Subs_Saving, difference, needed, ordersag, nullptr)) {
                    fallback = n;
                    fallbacksupp = r.insupplier;
                    fallbackdec = 0;
                    hasfallback = true;
                    supralog.append(QString::number(n) + QStringLiteral(" Can use 65 stock instead"));
                    continue;
                }
            }
            // A blank of up to 70 that must be moved is held back, since a later row may fit
            // without decentration. A finished one gets offset 0, so decentrationsearch is not run
            // for it and it is taken as it stands.
            if (n < e.D && n <= 70 && rowX > 0) {
                fallback = n;
                fallbacksupp = r.insupplier;
                fallbackdec = type == QLatin1String("F") ? 0 : rowX;
                hasfallback = true;
                continue;
            }
            if (n < e.D - rowW) {
                // Rows reaching this test with an offset are larger than 70. With apref70 a
                // fallback over 70 stays once it is held, while one of 70 or less gives way.
                if (rowX > 0 && (!apref70 || !hasfallback || fallback <= 70)) {
                    fallback = n;
                    fallbacksupp = r.insupplier;
                    fallbackdec = rowX;
                    hasfallback = true;
                }
                continue;
            }
            // A direct match ends the search, so later rows are not looked at and a fallback held
            // until now is dropped.
            matched = true;
            e.catdia = n;
            e.catsupp = r.insupplier;
            if (type == QLatin1String("F") && finishedallowed)
                e.couldbefinished = true;
            break;
        }
        e.maxpossdia = largest > 0 ? QString::number(largest) : QString();
        e.largest = largest;
        // A fallback that relies on decentration has to prove itself against the real shape. If no
        // offset up to its limit frees enough diameter, the eye counts as unmatched and goes on to
        // the messages.
        if (!matched && hasfallback) {
            matched = true;
            e.catdia = fallback;
            e.catsupp = fallbacksupp;
            if (fallback < e.D && fallbackdec > 0) {
                const int dec = decentrationsearch(e, fallback, e.D, fallbackdec, false);
                if (dec == nodecentration)
                    matched = false;
                else
                    e.decbyprism = hundredthstostr(dec);
            }
        }
        // This record is shared by both eyes, so after a full run it tells of the eye searched
        // last. The record of a single eye is filled in runeye.
        Rangecheck.Rangecheckpdia = e.D;
        Rangecheck.Rangechecklargestdia = largest;
        Rangecheck.Rangecheckdiafail = false;
        Rangecheck.Supracheckstr = supralog.join(QLatin1Char('|'));
        if (matched)
            return {};
        bool f = false, v = false;
        rowkinds(rows, f, v);
        // Where one code serves both kinds and the lens has F rows but no V rows, a blank that is
        // too small is not reported.
        if (!anyacceptable && us.LabusesSamecodeforFinandRx && f && !v)
            return {};
        // The largest blank and its supplier are filled in for the order, but the search still
        // goes on to its message.
        if (us.AllowOutsiderange && e.catdia == 0) {
            e.catdia = largest;
            e.catsupp = largestsupp;
        }
        // The messages run from the particular cause to the general one, and the first that
        // applies is returned. Addition comes before prism when different rows failed on each.
        if (addfailed && powermatched && e.A != 0)
            return getmess(QStringLiteral("Invalid Add")) + QLatin1Char(' ') + e.Atext;
        if (prismfailed && powermatched && e.P > 0) {
            QString t = getmess(QStringLiteral("Invalid Prism")) + QLatin1Char(' ') + hundredthstostr(e.P);
            // runeye looks for "(Max" in this text to carry the maximum over, so the two must be
            // changed together.
            if (maxprism >= 0)
                t += QStringLiteral("(Max:") + hundredthstostr(maxprism) + QLatin1Char(')');
            return t;
        }
        // Said when nothing but the frame limits kept finished blanks out, the lens has such rows,
        // and none of the rows searched was large enough.
        if (special && finishedfirst && supraswitchedoff && f && !anyacceptable)
            return getmess(QStringLiteral("Power greater than Frame type limit"));
        if (!anyacceptable) {
            QString t;
            if (e.D < largest)
                t = powertext(true, messdata.inpmess.Diametermess, e.Dtext);
            else
                t = getmess(QStringLiteral("Invalid Diameter")) + QLatin1Char(' ') + e.Dtext;
            // Tells runeye to copy the needed and the largest diameter into the record of this
            // eye.
            e.diafail = true;
            // The limit quoted depends on L. Needed 75, largest 70: if a 65 row covers the power,
            // the text becomes an invalid power with 65 as the most for it; if no smaller row
            // covers it, the text is an invalid diameter with 70 as the limit.
            if ((e.D <= largest || largest == 0) && L > 0)
                t += QStringLiteral(" (") + messdata.inpmess.errabovemaxvalmess + QLatin1Char(':') + QString::number(L) +
                     QLatin1Char(')');
            else if (e.D > largest && L > 0)
                t = powertext(false, QString(), QString()) + QLatin1Char(' ') + calclangtext(QStringLiteral("Diameter")) +
                    QLatin1Char(' ') + e.Dtext + QLatin1Char(' ') + messdata.inpmess.errabovemaxvalmess + QLatin1Char(' ') +
                    QString::number(L);
            else if (e.D > largest)
                t += QStringLiteral(" (") + messdata.inpmess.errabovemaxvalmess + QLatin1Char(':') +
                     QString::number(largest) + QLatin1Char(')');
            return t;
        }
        if (thicknessfailed)
            return getmess(QStringLiteral("Finished lens thickness is not suitable"));
        // The order may go out with a note in the special instructions in place of an error. The
        // returns above come first, so faults of addition, prism, diameter and finished thickness
        // are still reported.
        if (us.SubmitOutsideRange) {
            const int avail = available != 0 ? available : (L != 0 ? L : e.D);
            const QString note = hasshape ? getmess(QStringLiteral("Please advise"))
                                          : getmess(QStringLiteral("Diameter Required")) + QLatin1Char(':') +
                                                QString::number(avail);
            const QString other = getmess(e.eyecode == 0 ? QStringLiteral("Left") : QStringLiteral("Right"));
            QString prefix = eyeword;
            // If the other eye has already left the same note, it is taken out and one note for
            // both is written: "Right Please advise" followed by the left eye becomes "Both Please
            // advise". An earlier note for both is replaced in the same way and not doubled.
            for (const QString &p : {other, getmess(QStringLiteral("Both"))}) {
                const QString earlier = p + QLatin1Char(' ') + note;
                if (inp.specins.contains(earlier)) {
                    inp.specins.remove(earlier);
                    prefix = getmess(QStringLiteral("Both"));
                }
            }
            inp.specins = (prefix + QLatin1Char(' ') + note).trimmed() + QLatin1Char(' ') + inp.specins.trimmed();
            return {};
        }
        QString t;
        if (powermatched && addfailed)
            t = getmess(QStringLiteral("Invalid Add")) + QStringLiteral(" (Add:") + e.Atext + QLatin1Char(' ') +
                getmess(QStringLiteral("Diameter Required")) + QLatin1Char(':') + e.Dtext + QLatin1Char(')');
        else
            t = powertext(false, getmess(QStringLiteral("Diameter Required")), e.Dtext);
        // The covering diameter found among the kept rows comes first, then the last too-small
        // one.
        return t + QLatin1Char(' ') + getmess(QStringLiteral("Diameter Available")) + QLatin1Char(' ') +
               QString::number(available != 0 ? available : L);
    };

    // Prepares one eye from the order, searches, and writes the results back. An eye without
    // sphere and cylinder is left alone, so its result fields keep their earlier values.
    auto runeye = [&](int eyecode) {
        const bool right = eyecode == 0;
        const QString &sph = right ? inp.rsph : inp.lsph;
        const QString &cyl = right ? inp.rcyl : inp.lcyl;
        if (sph.isEmpty() && cyl.isEmpty())
            return;
        const int supplyform = right ? inp.rlabsupplyformcode : inp.llabsupplyformcode;
        bool lifted = false;
        // For these supply forms the supra limits are opened to 99.99 either way, so that they do
        // not rule out finished blanks.
        if (special && (supplyform == 1 || supplyform == 2)) {
            us.LabSupraLimitMin = -9999;
            us.LabSupraLimitMax = 9999;
            lifted = true;
        }
        const QString &lenscode = right ? inp.rlenscode : inp.llenscode;
        bool finonly = false;
        // The rows may be read under a substitute code, which can also mark the lens as finished
        // only.
        const QString rangecode = d.checkrangesubstcode(lenscode, finonly);
        // The left eye reuses the rows of the right eye for the same lens code, provided the right
        // eye had a power and so loaded them. Nothing may change inprangedatalist between the two
        // calls.
        const bool samerows = !right && inp.llenscode == inp.rlenscode && !(inp.rsph.isEmpty() && inp.rcyl.isEmpty());
        if (!samerows)
            Makerangedatalist(rangecode, inprangedatalist);

        teyesearch e;
        e.eyecode = eyecode;
        const QString &sprism = right ? inp.rsprism : inp.lsprism;
        // A single prism value on the order wins; otherwise the horizontal and vertical parts are
        // compounded into one amount for the range test.
        if (!sprism.isEmpty()) {
            e.P = strtohundredths(sprism);
        } else {
            int prism = 0, base = 0;
            compoundprism(strtohundredths(right ? inp.rhprism : inp.lhprism), eyecode,
                          right ? inp.rvprismdir : inp.lvprismdir, right ? inp.rhprismdir : inp.lhprismdir,
                          strtohundredths(right ? inp.rvprism : inp.lvprism), prism, base);
            e.P = prism;
        }
        const QString &add = right ? inp.radd : inp.ladd;
        // A reference into the order: the flag set here is the one MatchingPair reads. An addition
        // rules out a finished-only lens.
        bool &onlyfin = right ? inp.ravailableonlyinfinished : inp.lavailableonlyinfinished;
        if (strtohundredths(add) != 0)
            onlyfin = false;
        else
            onlyfin = finonly || finishedonlytest(inprangedatalist);
        // A finished-only lens with supply form 1 is held to the laboratory's limits again; for
        // form 2 they stay open.
        if (onlyfin && supplyform == 1 && lifted) {
            us.LabSupraLimitMin = keptmin;
            us.LabSupraLimitMax = keptmax;
        }
        QString &physdia = right ? inp.rphysicaldia : inp.lphysicaldia;
        e.A = strtohundredths(add);
        e.Atext = add;
        e.S = strtohundredths(sph);
        e.Stext = sph;
        e.C = strtohundredths(cyl);
        e.Ctext = cyl;
        e.axis = strtoroundedint(right ? inp.raxis : inp.laxis);
        e.D = strtoroundedint(physdia);
        e.Dtext = QString::number(e.D);
        e.decbyprism = right ? inp.rdecbyprism : inp.ldecbyprism;
        e.refindex = right ? inp.rrefindex : inp.lrefindex;
        e.lensform = right ? inp.rlensform : inp.llensform;
        e.pd = right ? inp.rpd : inp.lpd;
        e.nearpd = right ? inp.rnearpd : inp.lnearpd;
        e.boxht = strtohundredths(right ? inp.rboxht : inp.lboxht);
        e.ht = strtohundredths(right ? inp.rht : inp.lht);
        e.htdir = right ? inp.rhtdircode : inp.lhtdircode;
        e.supracent = right ? SupraData.RRxcent : SupraData.LRxcent;
        // A zero in the supra record means no value there, and the one from the lens calculation
        // is used.
        if (e.supracent == 0)
            e.supracent = strtohundredths(right ? inp.Rcalc.cent : inp.LCalc.cent);

        const QString eyeword = getmess(right ? QStringLiteral("Right") : QStringLiteral("Left"));
        // The caller's list may already hold lines, so this marks where the lines of this eye
        // begin.
        const int firstnew = errorlist.size();
        // Diameter, supplier, decentration and the finished flag come back in e and are copied to
        // the order below, even when there is a message.
        const QString text = eyesearch(e, checkfinished, checkrx);
        if (!text.isEmpty())
            errorlist.append(eyeword + QLatin1Char(' ') + text);
        (right ? inp.rmaxpossdia : inp.lmaxpossdia) = e.maxpossdia;
        (right ? inp.rcatsupp : inp.lcatsupp) = e.catsupp;
        (right ? inp.rcatdia : inp.lcatdia) = e.catdia;
        (right ? inp.rdecbyprism : inp.ldecbyprism) = e.decbyprism;
        (right ? inp.rcouldbefinished : inp.lcouldbefinished) = e.couldbefinished;
        Rangecheckfaildefn &eyecheck = right ? RRangecheck : LRangecheck;
        if (e.diafail) {
            eyecheck.Rangecheckdiafail = true;
            eyecheck.Rangecheckpdia = e.D;
            eyecheck.Rangechecklargestdia = e.largest;
        }

        // Both prism parts given: the prism message names them.
        const QString &hp = right ? inp.rhprism : inp.lhprism;
        const QString &vp = right ? inp.rvprism : inp.lvprism;
        const QString invalidprism = getmess(QStringLiteral("Invalid Prism"));
        if (!hp.isEmpty() && !vp.isEmpty() && !errorlist.isEmpty() && errorlist.first().contains(invalidprism)) {
            for (int i = firstnew; i < errorlist.size(); ++i) {
                if (!errorlist.at(i).startsWith(eyeword))
                    continue;
                // The maximum is cut from the old text and put at the end of the new one. Without
                // it the line ends after the prism directions.
                const qsizetype maxat = errorlist.at(i).indexOf(QStringLiteral("(Max"));
                const QString tail = maxat < 0 ? QString() : errorlist.at(i).mid(maxat, 30);
                errorlist[i] = eyeword + QLatin1Char(' ') + invalidprism + QLatin1Char(' ') + hp + QLatin1Char(' ') +
                               (right ? inp.rhprismdir : inp.lhprismdir) + QLatin1Char(' ') + vp + QLatin1Char(' ') +
                               (right ? inp.rvprismdir : inp.lvprismdir) + QLatin1Char(' ') + tail;
            }
        }
        const QString &manuf = right ? inp.rmanuf : inp.lmanuf;
        // For a lens with no particular manufacturer the caller may assume surfacing. An invalid
        // power of this eye at the head of the list is then taken out, and clearing onlyfin also
        // skips the catalogue diameter check that follows.
        if (assume_surface && (manuf.isEmpty() || manuf.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0)) {
            const QString start = eyeword + QLatin1Char(' ') + getmess(QStringLiteral("Invalid Power"));
            if (!errorlist.isEmpty() && errorlist.first().startsWith(start))
                errorlist.removeFirst();
            onlyfin = false;
        }
        // A finished-only lens comes in its catalogue size. An empty physical diameter is filled
        // with it; 70 entered against a catalogue 65 is reported with both numbers, unless the
        // laboratory allows other diameters on stock lenses.
        if ((!hasshape || inp.forcedia) && onlyfin) {
            const int catdia = right ? inp.rcatdia : inp.lcatdia;
            if (physdia.trimmed().isEmpty())
                physdia = QString::number(catdia);
            else if (strtoroundedint(physdia) != catdia && !us.AllowAnyDiaonStk)
                errorlist.append(QString(messdata.inpmess.InvalidCatalogueDiametermess)
                                     .replace(QStringLiteral("(xx)"), physdia.trimmed())
                                     .replace(QStringLiteral("(yy)"), QString::number(catdia)));
        }
        // Put back before the other eye runs, or the right eye's supply form would open the limits
        // for the left.
        if (lifted) {
            us.LabSupraLimitMin = keptmin;
            us.LabSupraLimitMax = keptmax;
        }
    };

    // The right eye must come first: the left may reuse its rows and merges its note in the
    // special instructions.
    runeye(0);
    runeye(1);
    // Runs after both eyes, because runeye may have filled in the physical diameter compared here.
    // An ordered diameter of 0 counts as not given.
    if (us.WSCheckDia) {
        if (rightentered() && inp.rorddia != 0 && inp.rorddia < strtoroundedint(inp.rphysicaldia))
            errorlist.append(getmess(QStringLiteral("Right")) + QLatin1Char(' ') + messdata.inpmess.OrderDiatoosmallmess);
        if (leftentered() && inp.lorddia != 0 && inp.lorddia < strtoroundedint(inp.lphysicaldia))
            errorlist.append(getmess(QStringLiteral("Left")) + QLatin1Char(' ') + messdata.inpmess.OrderDiatoosmallmess);
    }
    us.LabSupraLimitMin = keptmin;
    us.LabSupraLimitMax = keptmax;
    Externalloglist.append(extlog);
}

// The exclusion list is looked up by coating, so an eye without one is not tested. The keys carry
// a letter for the kind of product: T for coating, tint and UV, L for the lens, F for the library
// frame.
void tQVLDatadefn::checkexclusioncombos(QStringList &errorlist)
{
    tdataobj &d = *dataobj;
    auto eye = [&](const QString &coat, const QString &coatdescrip, const QString &tint, const QString &tintdescrip,
                   const QString &uv, const QString &uvdescrip, const QString &lens, const QString &lensdescrip) {
        if (d.CurrentExcludeComboDatafilename.isEmpty())
            d.LoadExcludeCombolist();
        QStringList excluded;
        d.ReadExcludeCombodata(QStringLiteral("T") + coat, excluded);
        if (excluded.isEmpty())
            return;
        // Adds at most one line for each product, since the first hit ends the test.
        auto test = [&](const QString &key, const QString &descrip) {
            for (const QString &x : excluded)
                if (x.trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                    errorlist.append(QStringLiteral("Incompatiblity between ") + coatdescrip + QStringLiteral("  and ") +
                                     descrip);
                    return;
                }
        };
        test(QStringLiteral("T") + tint, tintdescrip);
        test(QStringLiteral("T") + uv, uvdescrip);
        test(QStringLiteral("L") + lens, lensdescrip);
        test(QStringLiteral("F") + inp.libframecode, inp.libframedescrip);
    };
    if (!inp.inpnullcode(inp.rcoatcode))
        eye(inp.rcoatcode, inp.rcoatdescrip, inp.rtintcode, inp.rtintdescrip, inp.ruvcode, inp.ruvdescrip,
            inp.rlenscode, inp.rlensdescrip);
    // The left eye has its turn when its coating differs from the right one, so a shared coating
    // is not reported twice.
    if (inp.lcoatcode != inp.rcoatcode && !inp.inpnullcode(inp.lcoatcode))
        eye(inp.lcoatcode, inp.lcoatdescrip, inp.ltintcode, inp.ltintdescrip, inp.luvcode, inp.luvdescrip,
            inp.llenscode, inp.llensdescrip);
}

// True when the order contains something named in the semicolon list; one eye is enough. An item
// is a word for a kind of treatment, a prefix with a value, or a plain product code. Designs,
// indexes and codes come from the product records, which must already hold this order's products.
bool tQVLDatadefn::considerexclusions(const QString &exclstr)
{
    if (exclstr.isEmpty())
        return false;
    tdataobj &d = *dataobj;
    for (const QString &raw : exclstr.split(QLatin1Char(';'))) {
        const QString item = raw;
        if (item.compare(QStringLiteral("TINT"), Qt::CaseInsensitive) == 0) {
            if (!inp.inpnullcode(inp.rtintcode) || !inp.inpnullcode(inp.ltintcode))
                return true;
        } else if (item.compare(QStringLiteral("UV"), Qt::CaseInsensitive) == 0) {
            if (!inp.inpnullcode(inp.ruvcode) || !inp.inpnullcode(inp.luvcode))
                return true;
        } else if (samestart(QStringLiteral("ADD:"), item)) {
            if (!inp.radd.isEmpty() || !inp.ladd.isEmpty()) {
                // The limit itself is still allowed: "ADD:3.00" lets an addition of 3.00 pass and
                // catches 3.25.
                const int limit = strtohundredths(item.mid(4, 6));
                if (strtohundredths(inp.radd) > limit || strtohundredths(inp.ladd) > limit)
                    return true;
            }
        } else if (samestart(QStringLiteral("DESIGN:"), item)) {
            // The text after the prefix needs to match the beginning of the design, so a short
            // item covers a whole family of designs.
            const QString t = item.mid(7);
            if (samestart(t, d.RLensData.indesign) || samestart(t, d.LLensdata.indesign))
                return true;
        } else if (samestart(QStringLiteral("INDEX:"), item)) {
            const QString t = item.mid(6);
            if (samestart(t, d.RLensData.inrefindex) || samestart(t, d.LLensdata.inrefindex))
                return true;
        } else {
            // Empty codes are skipped, so an empty item, as between two semicolons, does not match
            // an eye without a product.
            for (const QString *code : {&d.RLensData.incode, &d.LLensdata.incode, &d.RCoatData.incode,
                                        &d.LCoatdata.incode, &d.RTintData.incode, &d.LTintData.incode,
                                        &d.RUVData.incode, &d.LUVData.incode})
                if (!code->isEmpty() && code->compare(item, Qt::CaseInsensitive) == 0)
                    return true;
        }
    }
    return false;
}

// Tests each product against the list of those allowed with the frame. One message at most comes
// out of it, and none if the caller's list already has a line; a failed lookup is added
// regardless.
void tQVLDatadefn::checksunglass(QStringList &errorlist)
{
    tdataobj &d = *dataobj;
    try {
        loadsunglass();
        // Without a list for the frame there is no restriction, so the products pass.
        if (!d.Sunglassexists || !d.SunglassDatalist || d.SunglassDatalist->isEmpty())
            return;
        const QStringList &allowed = *d.SunglassDatalist;
        auto test = [&](const QString &code, const QString &mess) {
            if (!inp.inpnullcode(code) && !allowed.contains(code) && errorlist.isEmpty())
                errorlist.append(mess);
        };
        auto eye = [&](bool right) {
            const QString &lens = right ? inp.rlenscode : inp.llenscode;
            const QString &coat = right ? inp.rcoatcode : inp.lcoatcode;
            const QString &tint = right ? inp.rtintcode : inp.ltintcode;
            const QString &uv = right ? inp.ruvcode : inp.luvcode;
            // The left eye is tested where its code differs from the right, since the same code
            // would give the same answer.
            if (right || lens != inp.rlenscode)
                test(lens, messdata.inpmess.LensandFramenotcompatiblemess);
            if (right || coat != inp.rcoatcode)
                test(coat, messdata.inpmess.CoatingandFramenotcompatiblemess);
            if (right || tint != inp.rtintcode)
                test(tint, messdata.inpmess.TintingandFramenotcompatiblemess);
            if (right || uv != inp.ruvcode)
                test(uv, messdata.inpmess.UVandFramenotcompatiblemess);
        };
        eye(true);
        eye(false);
    } catch (const std::exception &ex) {
        // A look-up that fails must not let the order through unchecked.
        errorlist.append(getmess(QStringLiteral("Sunglass data could not be checked")) + QLatin1Char(' ') +
                         QString::fromLocal8Bit(ex.what()));
    }
}

// True when the mirror is allowed: there must be a tint, or the lens must be polarised by its
// catalogue row or its technical record.
bool tQVLDatadefn::docheckmirror(const lens_detaildefn &ld, const lens_techdefn &td, const QString &atint)
{
    return !(inp.inpnullcode(atint) && !ld.polarisedlens() && !td.d.inpolarised);
}

// Both eyes must pass, and an eye without a lens code does not count. The coating itself is not
// examined here, so the question makes sense once it is known to be a mirror.
bool tQVLDatadefn::checkmirror()
{
    tdataobj &d = *dataobj;
    bool result = true;
    if (!inp.rlenscode.isEmpty())
        result = docheckmirror(d.RLensData, d.RTechdata, inp.rtintcode);
    // A left eye with the same products as the right would get the same answer and is skipped.
    if (!inp.llenscode.isEmpty() &&
        (inp.llenscode != inp.rlenscode || inp.lcoatcode != inp.rcoatcode || inp.ltintcode != inp.rtintcode ||
         inp.luvcode != inp.ruvcode))
        result = docheckmirror(d.LLensdata, d.LTechdata, inp.ltintcode) && result;
    return result;
}

// Works like checksunglass but on lens codes alone, and it too stays silent when the list already
// holds a message.
void tQVLDatadefn::checkpackage(QStringList &errorlist)
{
    tdataobj &d = *dataobj;
    try {
        loadpackage();
        if (!d.packageexists || !d.Packagedatalist || d.Packagedatalist->isEmpty())
            return;
        auto test = [&](const QString &code) {
            if (!inp.inpnullcode(code) && !d.Packagedatalist->contains(code) && errorlist.isEmpty())
                errorlist.append(getmess(QStringLiteral("Not a valid package combo")));
        };
        test(inp.rlenscode);
        if (inp.llenscode != inp.rlenscode)
            test(inp.llenscode);
    } catch (const std::exception &ex) {
        errorlist.append(getmess(QStringLiteral("Package data could not be checked")) + QLatin1Char(' ') +
                         QString::fromLocal8Bit(ex.what()));
    }
}

// Returns its text and appends nothing, so the answer does not depend on earlier errors. Empty
// means the lens is allowed or the package has no list.
QString tQVLDatadefn::checkpackagebylenscode(const QString &lenscode)
{
    tdataobj &d = *dataobj;
    try {
        loadpackage();
        if (!d.packageexists || !d.Packagedatalist || d.Packagedatalist->isEmpty())
            return {};
        if (!inp.inpnullcode(lenscode) && !d.Packagedatalist->contains(lenscode))
            return getmess(QStringLiteral("Not a valid package combo"));
        return {};
    } catch (const std::exception &ex) {
        return getmess(QStringLiteral("Package data could not be checked")) + QLatin1Char(' ') +
               QString::fromLocal8Bit(ex.what());
    }
}

// True means the trace is acceptable. The early returns are cases where the rule does not apply:
// the setting is off, another order type or frame type, a single lens, or a library trace.
bool tQVLDatadefn::CheckForBothEyes()
{
    const int ft = inp.frametypecode;
    if (!Usersessiondata->LabTraceBothFullRim || strtointsafe(inp.ordertypecode) != 11 ||
        !(ft == 0 || ft == 1 || ft == 5 || ft == 6 || ft == 7))
        return true;
    if (inp.rlenscode.isEmpty() || inp.llenscode.isEmpty())
        return true;
    if (inp.tracefilename.contains(QStringLiteral("library_traces"), Qt::CaseInsensitive))
        return true;
    // The trace may be held as one string so far; it has to be split into lines because value()
    // below searches omalist.
    if (omafile->omalist.isEmpty() && !omafile->omastr.isEmpty())
        omafile->omastrtolist();
    // A trace of both eyes passes, unless one side was made by mirroring the other.
    if (!omafile->singleeyetraced() && !omafile->HasBeenMirrored())
        return true;
    // Gives the trimmed text after "KEY=" from the first line with that key, or an empty string,
    // which cannot equal the names tested below.
    auto value = [this](const QString &key) {
        for (const QString &line : omafile->omalist)
            if (line.startsWith(key + QLatin1Char('='), Qt::CaseInsensitive))
                return line.mid(key.size() + 1).trimmed();
        return QString();
    };
    // A one-eyed or mirrored trace is accepted when all three of these trace fields match.
    return value(QStringLiteral("VEN")).compare(QStringLiteral("BRI"), Qt::CaseInsensitive) == 0 &&
           value(QStringLiteral("DEV")).compare(QStringLiteral("UPL"), Qt::CaseInsensitive) == 0 &&
           value(QStringLiteral("MODEL")).compare(QStringLiteral("GENER"), Qt::CaseInsensitive) == 0;
}

// True means no conflict. Each known item demands that both eyes carry nullcode for that
// treatment, so a tint in one eye is enough to fail "HAS TINT". Unknown items change nothing, and
// the first failure ends the loop.
bool tInputdefn::check_exclusions(const QString &features, const QString &hasexclusions, const QString &nullcode)
{
    // Without features there is nothing to conflict with, so the exclusions are not read.
    if (features.isEmpty())
        return true;
    bool result = true;
    for (const QString &item : hasexclusions.split(QLatin1Char(':'))) {
        if (!result)
            break;
        if (item == QLatin1String("HAS TINT"))
            result = rtintcode.compare(nullcode, Qt::CaseInsensitive) == 0 &&
                     ltintcode.compare(nullcode, Qt::CaseInsensitive) == 0;
        else if (item == QLatin1String("HAS UV"))
            result = ruvcode.compare(nullcode, Qt::CaseInsensitive) == 0 &&
                     luvcode.compare(nullcode, Qt::CaseInsensitive) == 0;
    }
    return result;
}
