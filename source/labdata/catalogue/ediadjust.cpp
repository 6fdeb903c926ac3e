/*
 * Changes an order in place according to the laboratory's settings. For order types 1 and 11 the
 * traces come first: they are converted and resized, and then their heights are reduced from the
 * list that the conversion left. The polish and lens-code steps follow whatever the order type.
 * The job file holds its content both as a string and as a list, so a step that changes the list
 * rebuilds the string afterwards.
 */
#include "ediadjust.h"

#include "foundation/conversions.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QStringList>

QString edilenscodelabname = QStringLiteral("Fernmoor Optical");

int editracecorrection(const tedisessionsettings &session, int frametypecode)
{
    if (!session.LabTracerCorr)
        return 0;
    switch (frametypecode) {
    case 0:
    case 6:
        return session.UserPlasticCorr;
    case 2:
    case 4:
        return session.UserSupraCorr;
    case 3:
    case 8:
        return session.UserRimlessCorr;
    default:
        return session.UserMetalCorr;
    }
}

namespace
{
// Traces made ASCII where the laboratory takes nothing else, mirrored for a single traced eye, evenly
// spaced and resized by the frame type's correction.
void convertjobtraces(tediorder &E)
{
    const tedisessionsettings &s = E.session;
    tomafileobj &oma = E.omafile;
    const int corr = editracecorrection(s, strtointsafe(E.inp.frametypecode));
    if (!(s.LabAsciitracesonly || corr != 0 || s.LabEvenTracesonly))
        return;
    const bool mirror = oma.singleeyetraced();
    // A second test, on the job itself: one already in format '1', not traced for a single eye and
    // needing neither resizing nor even spacing is left as it stands.
    const bool wanted = oma.traceformat() != QLatin1Char('1') || mirror || corr != 0 || s.LabEvenTracesonly;
    if (!wanted || oma.omastr.isEmpty())
        return;
    QStringList ascii;
    // Built in a separate list and taken over only on success, so a failed conversion does not
    // replace the job's own list.
    if (oma.omafileasascii(&ascii, mirror, corr, s.LabEvenTracesonly && !oma.omafileiseven())) {
        oma.omalist = ascii;
        oma.listtoomastr();
    }
}

// Heights brought down to the laboratory's number of points, in ASCII.
void reduceheights(tediorder &E)
{
    const tedisessionsettings &s = E.session;
    tomafileobj &oma = E.omafile;
    if (!s.LabAsciitracesonly || s.LabLowZCount <= 0 || oma.zformat() == QChar(0))
        return;
    // The extraction below reads the list, so a job held only as a string is split first.
    if (oma.omalist.isEmpty() && !oma.omastr.isEmpty())
        oma.omastrtolist();
    tradiilist carrier;
    tradiilist right;
    tradiilist left;
    carrier.extractradiilistfromomalist2(oma.omalist, &right, &left, false);
    for (tradiilist *shape : {&right, &left}) {
        // An eye without radii has nothing to convert, but its format is still changed along with
        // the other eye and the carrier.
        if (shape->readcount() > 0)
            shape->convertshape(s.LabLowZCount);
        shape->changetrcfmt(s.LabLowZCount, false);
    }
    carrier.changetrcfmt(s.LabLowZCount, false);
    tradiilist::passradiilisttoomalist2(oma.omalist, &right, &left, false);
    oma.listtoomastr();
}

bool anypolylens(tediorder &E)
{
    // Calling an empty std::function throws, so without a look-up no lens counts as polycarbonate.
    if (!E.readlensdata)
        return false;
    for (const QString *code : {&E.inp.rlenscode, &E.inp.llenscode}) {
        if (E.nullcode(*code))
            continue;
        lens_detaildefn lens; // a fresh item per eye: a code not found must not answer with the other eye
        if (E.readlensdata(*code, lens) && lens.polylens())
            return true;
    }
    return false;
}
} // namespace

void adjustorderforedi(tediorder &E, int ediformat)
{
    const int ordertype = strtointsafe(E.inp.ordertypecode);
    if (ordertype == 1 || ordertype == 11) {
        convertjobtraces(E);
        reduceheights(E);
    }

    // A polish of "0" is left as it is. The look-up stands last, so it runs only when the setting
    // asks for it.
    if (E.inp.polish != QLatin1String("0") && E.session.ForcePolishOnPoly && anypolylens(E))
        E.inp.polish = QStringLiteral("1");

    // The empty name is ruled out first because contains() is true for an empty text, which would
    // match each laboratory.
    if (ediformat == 25 && !edilenscodelabname.isEmpty() &&
        E.session.Labname.contains(edilenscodelabname, Qt::CaseInsensitive)) {
        // References, so writing to lens changes the order itself.
        struct eye {
            QString &lens;
            const QString &uv;
            const QString &tint;
        };
        for (const eye &e : {eye{E.inp.rlenscode, E.inp.ruvcode, E.inp.rtintcode},
                             eye{E.inp.llenscode, E.inp.luvcode, E.inp.ltintcode}}) {
            // The length is tested before the fifth character is read: "AB1203" becomes "AB12U3".
            if (!E.nullcode(e.uv) && E.nullcode(e.tint) && e.lens.size() == 6 &&
                e.lens.at(4) == QLatin1Char('0'))
                e.lens[4] = QLatin1Char('U');
        }
    }
}
