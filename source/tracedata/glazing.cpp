// Glazing and blocking recalculation: blocking offsets, insets and heights of a job refitted to its frame
// shape after a new trace was merged into the laboratory's job.

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <cmath>
#include <cstdlib>

namespace
{

// One right;left record pair in hundredths (or whole numbers).
struct eyepair {
    // A half that is 0 counts as not given in most tests below, so no separate flag records
    // whether a value was present.
    int r = 0;
    int l = 0;
};

// Both halves are converted the same way. With wholenumbers they are not scaled, which _REQHTDIR
// needs because its codes are compared with 0 and 3 as they stand.
eyepair readpair(const tomafileobj &job, const QString &label, bool wholenumbers = false)
{
    QString right;
    QString left;
    splitrightleft(job.findvalue(label), right, left);
    if (wholenumbers)
        return {strtointsafe(right), strtointsafe(left)};
    return {strtohundredths(right), strtohundredths(left)};
}

QString pairtext(int right, int left)
{
    return hundredthstodotstr(right) + QLatin1Char(';') + hundredthstodotstr(left);
}

QString pairtext(const eyepair &p)
{
    return pairtext(p.r, p.l);
}

// The range is tested on the rounded double because converting an out-of-range double to int is
// undefined. Such a value, an infinity or a NaN gives 0. In the default rounding mode a half goes
// to the even neighbour: 70.5 gives 70 and 71.5 gives 72.
int roundedint(double value)
{
    const double r = std::nearbyint(value);
    if (!std::isfinite(r) || r > 2147483647.0 || r < -2147483648.0)
        return 0;
    return static_cast<int>(r);
}

// Frame PD in whole millimetres: box width (the left one when the right is 0) plus the bridge.
int framepdmm(const eyepair &hbox, const eyepair &dbl)
{
    const int width = hbox.r != 0 ? hbox.r : hbox.l;
    // The bridge is the right half of DBL whichever width was used. A width of 5250 and a bridge
    // of 1800 make 70.5, which rounds to 70.
    return roundedint((static_cast<double>(width) + dbl.r) / 100.0);
}

// Either text may stand anywhere in the lens type, in any case. The answer decides whether a
// missing request is taken from FBOCUP (true) or from FBSGUP (false).
bool singlevision(const QString &lenstype)
{
    return lenstype.contains(QLatin1String("SV"), Qt::CaseInsensitive) ||
           lenstype.contains(QLatin1String("PR"), Qt::CaseInsensitive);
}

} // namespace

// All records are read into local pairs before the first setomatag, because FBOCUP, FBSGUP, OCHT
// and SEGHT are inputs as well as results. A write moved further up would feed new values into the
// calculation.
bool tomafileobj::recalcglazeblocking(bool pdpoint)
{
    if (omalist.isEmpty() && !omastr.isEmpty())
        omastrtolist();

    eyepair hbox = readpair(*this, QStringLiteral("HBOX"));
    eyepair vbox = readpair(*this, QStringLiteral("VBOX"));
    const eyepair dbl = readpair(*this, QStringLiteral("DBL"));
    const eyepair ipd = readpair(*this, QStringLiteral("IPD"));
    const eyepair npd = readpair(*this, QStringLiteral("NPD"));
    eyepair ocht = readpair(*this, QStringLiteral("OCHT"));
    eyepair seght = readpair(*this, QStringLiteral("SEGHT"));
    eyepair reqht = readpair(*this, QStringLiteral("_REQHT"));
    eyepair reqhtdir = readpair(*this, QStringLiteral("_REQHTDIR"), true);
    const eyepair fbsgup = readpair(*this, QStringLiteral("FBSGUP"));
    const eyepair fbocup = readpair(*this, QStringLiteral("FBOCUP"));

    // Missing boxes come from the trace. An eye without a trace keeps the values it was given.
    if ((hbox.r == 0 && hbox.l == 0) || (vbox.r == 0 && vbox.l == 0)) {
        tradiilist called;
        tradiilist right;
        tradiilist left;
        called.extractradiilistfromomalist2(omalist, &right, &left, true);
        for (tradiilist *shape : {&right, &left}) {
            if (shape->readcount() > 10 && shape->a == 0)
                shape->findabed();
        }
        if (right.readcount() > 10) {
            // A traced eye takes both boxes from its shape, even when only one of HBOX and VBOX
            // was missing. The values stay in these pairs; the records themselves are not
            // rewritten.
            hbox.r = right.a;
            vbox.r = right.b;
        }
        if (left.readcount() > 10) {
            hbox.l = left.a;
            vbox.l = left.b;
        }
    }

    // Heights asked for at the PD point of the shape.
    eyepair arocht;
    eyepair arseght;
    eyepair reqbox;
    eyepair boxht = reqht;
    if (pdpoint) {
        tradiilist shape;
        shape.extractradiilistfromomalist(omalist, true);
        const int framepd = framepdmm(hbox, dbl) * 100;
        arocht = readpair(*this, QStringLiteral("_AROCHT"));
        arseght = readpair(*this, QStringLiteral("_ARSEGHT"));
        reqbox = readpair(*this, QStringLiteral("_REQBOX"));
        // Works on one eye and changes its heights through the references. An eye without a
        // request returns 0 and keeps everything else as it was.
        auto ateye = [&](int req, int pd, int dir, int &oc, int &seg, int box, int &aroc, int &arseg) {
            if (req == 0)
                return 0;
            const int a = shape.calcboxht(req, pd, framepd, dir);
            // The segment keeps its distance below the optical centre.
            const int d = oc - seg;
            // With OCHT 2000, SEGHT 1600 and a new height of 2200, the distance of 400 is kept and
            // the segment moves to 1800.
            oc = a;
            seg = a - d;
            // Only the difference from the box height stored by _REQBOX is added, so a repeated
            // run that finds the same height adds 0.
            if (box != 0) {
                aroc += a - box;
                arseg += a - box;
            }
            return a;
        };
        boxht.r = ateye(reqht.r, ipd.r, reqhtdir.r, ocht.r, seght.r, reqbox.r, arocht.r, arseght.r);
        boxht.l = ateye(reqht.l, ipd.l, reqhtdir.l, ocht.l, seght.l, reqbox.l, arocht.l, arseght.l);
    }

    // Without a direction the requested height is the blocking offset of the lens type.
    QString ltypr;
    QString ltypl;
    splitrightleft(findvalue(QStringLiteral("LTYP")), ltypr, ltypl);
    // A given direction wins, and an eye whose OCHT is 0 gets no request. The sign of the blocking
    // offset becomes the direction and its size the height: -300 gives direction 2 and height 300,
    // while 300 gives direction 1.
    auto requestfromblocking = [](int oc, bool sv, int segup, int ocup, int &req, int &dir) {
        if (dir != 0 || oc == 0)
            return;
        const int value = sv ? ocup : segup;
        dir = value < 0 ? 2 : 1;
        req = std::abs(value);
    };
    requestfromblocking(ocht.r, singlevision(ltypr), fbsgup.r, fbocup.r, reqht.r, reqhtdir.r);
    requestfromblocking(ocht.l, singlevision(ltypl), fbsgup.l, fbocup.l, reqht.l, reqhtdir.l);

    int framepd = framepdmm(hbox, dbl);
    setomatag(QStringLiteral("FBFCUP"), QStringLiteral("0.00;0.00"));
    setomatag(QStringLiteral("FBFCIN"), QStringLiteral("0.00;0.00"));

    // Box height to the nearest tenth of a millimetre.
    int boxheight = vbox.r != 0 ? vbox.r : vbox.l;
    // 4237 becomes 4240. The result is a multiple of 10, so halving it for OCHT below loses
    // nothing.
    boxheight = roundedint(boxheight / 10.0) * 10;

    // htabovedatum takes the direction as a character, so only the first character of the number's
    // text is passed on.
    auto dirchar = [](int dir) { return inttostrsafe(dir).at(0).toLatin1(); };
    const int cr = htabovedatum(reqht.r, dirchar(reqhtdir.r), boxheight);
    const int cl = htabovedatum(reqht.l, dirchar(reqhtdir.l), boxheight);

    // framepdmm answers in whole millimetres while the PDs are in hundredths, so 70 becomes 7000.
    // This has to come before the lambda below, which copies framepd when it is created.
    if (framepd < 100)
        framepd *= 100;
    // Half the difference between the frame PD and twice the monocular PD: 7000 and a monocular PD
    // of 3200 give an inset of 300.
    auto inset = [framepd](int pd) { return (framepd - 2 * monocularpdfromframe(pd, framepd)) / 2; };
    const QString offsets = pairtext(cr, cl);
    setomatag(QStringLiteral("FBOCUP"), offsets);
    setomatag(QStringLiteral("FBSGUP"), offsets);
    setomatag(QStringLiteral("FCOCUP"), offsets);
    setomatag(QStringLiteral("FCSGUP"), offsets);
    const QString ipdinsets = pairtext(inset(ipd.r), inset(ipd.l));
    const QString npdinsets = pairtext(inset(npd.r), inset(npd.l));
    setomatag(QStringLiteral("FBOCIN"), ipdinsets);
    setomatag(QStringLiteral("FCOCIN"), ipdinsets);
    setomatag(QStringLiteral("FBSGIN"), npdinsets);
    setomatag(QStringLiteral("FCSGIN"), npdinsets);

    // The segment keeps its distance below the optical centre.
    const int dr = ocht.r - seght.r;
    const int dl = ocht.l - seght.l;
    // The offset counts from half the box height: 200 in a box of 4240 gives 2320. Direction 3
    // keeps the optical-centre height already held in ocht.
    const int newocr = reqhtdir.r == 3 ? ocht.r : cr + boxheight / 2;
    const int newocl = reqhtdir.l == 3 ? ocht.l : cl + boxheight / 2;
    setomatag(QStringLiteral("OCHT"), pairtext(newocr, newocl));
    setomatag(QStringLiteral("SEGHT"), pairtext(newocr - dr, newocl - dl));

    // The adjusted heights go back only when an earlier _REQBOX existed for at least one eye. The
    // new _REQBOX is the base for the next run's difference.
    if (pdpoint && (reqbox.r != 0 || reqbox.l != 0)) {
        setomatag(QStringLiteral("_AROCHT"), pairtext(arocht));
        setomatag(QStringLiteral("_ARSEGHT"), pairtext(arseght));
        setomatag(QStringLiteral("_REQBOX"), pairtext(boxht));
    }
    return true;
}

// Without matchsegment a stored _AROCHT takes precedence. Otherwise each eye's OCHT is its segment
// height plus SGOCUP, so 1600 and 400 give 2000.
void tomafileobj::setocht(bool matchsegment)
{
    if (matchsegment) {
        // A job without a segment height keeps its optical-centre height.
        const QString seght = findvalue(QStringLiteral("SEGHT"));
        if (!seght.isEmpty())
            setomatag(QStringLiteral("OCHT"), seght);
        return;
    }
    const QString arocht = findvalue(QStringLiteral("_AROCHT"));
    if (!arocht.isEmpty()) {
        setomatag(QStringLiteral("OCHT"), arocht);
        return;
    }
    const eyepair sgocup = readpair(*this, QStringLiteral("SGOCUP"));
    const eyepair seght = readpair(*this, QStringLiteral("SEGHT"));
    setomatag(QStringLiteral("OCHT"), pairtext(sgocup.r + seght.r, sgocup.l + seght.l));
}
