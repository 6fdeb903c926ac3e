// The front curve of the blank: from the lens data, else the base-selection file, else the standard
// table; a requested front within 4.00 D of the choice replaces it.

#include "calcsi.h"

#include "foundation/conversions.h"
#include "tracedata/optics.h"

#include <cstdlib>

void Tcalcsi::choosefrontcurve()
{
    auto &r = rxrec;
    // Lens data settles the curve alone: the return skips the file, the standard table and the
    // requested front.
    if (Vessanordata) {
        r.front = Vessanordata->actualcurve;
        if (keeplog)
            addlog(QStringLiteral("\tFront curve from Vessanor data = ") + hundredthstostr(r.front));
        r.efffront = Vessanordata->effactualcurve;
        return;
    }
    if (frontcurvefileloaded && frontcurvefile) {
        // The lookup uses the higher of the two meridian powers: -200 with cylinder +150 gives
        // -50, while a negative cylinder leaves the sphere.
        const int p = r.sph + (r.cyl > 0 ? r.cyl : 0);
        r.front = frontcurvefile->findbaseforpowerindex(r.refindex, p);
        if (keeplog)
            addlog(QStringLiteral("\tFront curve found from file=") + hundredthstostr(r.front) +
                   QStringLiteral(" using power ") + hundredthstostr(p));
        // Catches the -9999 that the file lookup gives when no entry applies.
        if (r.front < -9998) {
            r.front = standardfrontcurve(r.Stdsph, r.Stdcyl, r.StdAxis);
            if (keeplog)
                addlog(QStringLiteral("\tFront curve is reset to ") + hundredthstostr(r.front));
        }
    } else {
        r.front = standardfrontcurve(r.Stdsph, r.Stdcyl, r.StdAxis);
        if (keeplog)
            addlog(QStringLiteral("\tFront curve is ") + hundredthstostr(r.front));
    }
    // The request is compared with the curve chosen above, so this has to come last. Against 825 a
    // request of 600 is taken; against 1050 it is 450 away and ignored.
    if (std::abs(r.requestfront - r.front) <= 400) {
        r.front = r.requestfront;
        if (keeplog)
            addlog(QStringLiteral("\tFront curve changed to requested front of ") + hundredthstostr(r.front));
    }
}
