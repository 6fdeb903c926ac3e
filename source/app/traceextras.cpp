// Frame curve and drill editor choice of a listed job.

#include "app/traceextras.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <cmath>
#include <cstdlib>

// Gathers what is shown of a job besides its shapes. One pass over the records yields the frame
// curve text, the trace format and the drill counts; the frame curve and the editor choice are
// then worked out from such values alone, without the job.
traceextras readtraceextras(const tomafileobj &job)
{
    traceextras extras;
    bool trcfmtseen = false;
    for (const QString &record : job.omalist) {
        // A record without "=" is all label with an empty value, so a bare "DRILL" still counts.
        const qsizetype eq = record.indexOf(QLatin1Char('='));
        const QString label = (eq >= 0 ? record.left(eq) : record).trimmed();
        const QString value = eq >= 0 ? record.mid(eq + 1) : QString();
        if (label.compare(QLatin1String("FCRV"), Qt::CaseInsensitive) == 0 && !extras.hasfcrv) {
            extras.hasfcrv = true;
            extras.fcrv = value;
        } else if (label.compare(QLatin1String("TRCFMT"), Qt::CaseInsensitive) == 0 && !trcfmtseen) {
            trcfmtseen = true;
            extras.trcfmt = value;
        } else if (label.compare(QLatin1String("DRILLE"), Qt::CaseInsensitive) == 0) {
            ++extras.drillecount;
        } else if (label.compare(QLatin1String("DRILL"), Qt::CaseInsensitive) == 0) {
            ++extras.drillcount;
        }
    }
    return extras;
}

framecurve readframecurve(const QString &fcrv)
{
    framecurve curve;
    QString right;
    QString left;
    splitrightleft(fcrv, right, left);
    curve.right = strtohundredths(right);
    // Copying the right curve makes the average equal to it and leaves differ false.
    curve.left = left.trimmed().isEmpty() ? curve.right : strtohundredths(left);
    // Halves of a hundredth go to the even neighbour.
    curve.average = int(std::nearbyint((double(curve.right) + double(curve.left)) / 2.0));
    // Exactly 50 is still no difference: 400 and 450 pass, 400 and 451 differ. Widening to qint64
    // keeps the subtraction from overflowing.
    curve.differ = std::abs(qint64(curve.right) - qint64(curve.left)) > 50;
    return curve;
}

int jobcircumference(tradiilist &shape)
{
    return shape.readcount() > 0 ? shape.circ() : 0;
}

drillchoice choosedrilleditor(const traceextras &extras, bool drilledit)
{
    drillchoice choice;
    if (!drilledit)
        return choice;
    const bool pattern = extras.trcfmt.contains(QLatin1Char('P'), Qt::CaseInsensitive);
    if (!pattern && extras.drillcount == 0 && extras.drillecount == 0)
        return choice;
    choice.editdrill = true;
    // One DRILLE record outweighs any number of DRILL records; a pattern trace without either also
    // gets the DRILLE editor.
    choice.drille = !(extras.drillcount > 0 && extras.drillecount == 0);
    return choice;
}
