// What the trace viewer shows of one job.

#include "app/editors/traceview.h"

#include "app/traceextras.h"
#include "app/tracereference.h"
#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "tracedata/omafile.h"

#include <QFileInfo>

#include <cmath>

namespace
{

// The shape is taken by reference because findabed may fill in its box. The texts are emptied
// first, so an eye with too few radii shows nothing rather than the values of the job loaded
// before.
void eyevalues(tradiilist &shape, QString &circ, QString &a, QString &b)
{
    circ.clear();
    a.clear();
    b.clear();
    if (shape.readcount() <= 10)
        return;
    // As the trace list shows it: recorded, else worked out from the radii.
    if (const int c = jobcircumference(shape); c != 0)
        circ = hundredthstostr(c);
    // An a of 0 counts as not yet known; any other is shown as it stands, together with its b.
    if (shape.a == 0)
        shape.findabed();
    a = hundredthstostr(shape.a);
    b = hundredthstostr(shape.b);
}

} // namespace

bool ttraceview::load(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // The reference as the trace list shows it, not the encoded file name.
    caption = tracereference(path);

    tomafileobj oma;
    oma.readomafile(path);
    oma.omastrtolist();

    // One object can load several jobs in turn, and a job without frame curves would otherwise
    // keep the last one's.
    rfcrv.clear();
    lfcrv.clear();
    fcrvdiffer = false;
    // The frame curves as the trace list shows them.
    const traceextras extras = readtraceextras(oma);
    if (extras.hasfcrv) {
        const framecurve curve = readframecurve(extras.fcrv);
        rfcrv = hundredthstostr(curve.right);
        lfcrv = hundredthstostr(curve.left);
        fcrvdiffer = curve.differ;
    }

    errormessage.clear();
    oma.goodtrace(true, errormessage);
    dbl = oma.findvalue(QStringLiteral("DBL"));

    tradiilist scratch;
    right = tradiilist();
    left = tradiilist();
    scratch.extractradiilistfromomalist2(oma.omalist, &right, &left, true);
    eyevalues(right, rcirc, ra, rb);
    eyevalues(left, lcirc, la, lb);
    return true;
}

tviewproportions traceviewproportions(int proposedwidth, int proposedheight, int currentimagesize, QSize room)
{
    tviewproportions p;
    p.width = proposedwidth;
    // A proposed 800 by 500 gives (400 + 500) / 2 = 450.
    p.height = static_cast<int>(std::nearbyint((proposedwidth * 0.5 + proposedheight) * 0.5));
    const bool bounded = room.width() > 0 && room.height() > 0;
    if (bounded)
        p.height = std::min({p.height, room.height(), room.width() / 2});
    p.imagesize = currentimagesize;
    // Width is corrected only when the picture side changes. With height 450 the side is 380: if
    // it was 380 already, the proposed width of 800 stays (cut to the room at most), else it
    // becomes 900.
    if (p.height - 70 != currentimagesize) {
        p.imagechanged = true;
        p.width = p.height * 2;
        p.imagesize = std::max(p.height - 70, 1);
    } else if (bounded) {
        p.width = std::min(p.width, room.width());
    }
    return p;
}
