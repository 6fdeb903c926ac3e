#pragma once
// What the trace viewer shows of one job: both shapes with their circumference, box width and
// height, the frame curves (marked when the eyes differ by more than 0.5), the bridge and the first
// problem of the trace check; and the window's proportions, a width of twice its height.
//
// Lengths are hundredths of a millimetre, shown as two-decimal texts.

#include "tracedata/radiilist.h"

#include <QSize>
#include <QString>

class ttraceview
{
public:
    // Reads the job file afresh. False (and nothing changed) when no such file exists.
    bool load(const QString &path);

    QString caption; // the job's reference as the trace list shows it
    // The frame curves as the trace list shows them (two decimals); a missing left part is the right one.
    QString rfcrv;
    QString lfcrv;
    bool fcrvdiffer = false; // the two curves differ by more than 0.5
    QString errormessage;    // the first problem of the trace check with heights, or empty
    QString dbl;             // the DBL record as written
    tradiilist right;
    tradiilist left;
    // Empty for an eye with 10 radii or fewer. The circumference is the one the trace list shows:
    // recorded, else worked out from the radii.
    QString rcirc, ra, rb;
    QString lcirc, la, lb;
};

// The viewer keeps its pictures square and its width twice its height.
struct tviewproportions {
    int width = 0;
    int height = 0;
    int imagesize = 0;         // the side of each picture: height - 70
    bool imagechanged = false; // the pictures change size: a redraw is due
};
// The size a proposed width and height become: the height is the mean of the proposed height and
// half the proposed width; when the pictures change size the width becomes twice the height. With a
// room (the screen's room for the window) the window never grows past it: the height is lowered
// until twice the height fits its width.
tviewproportions traceviewproportions(int proposedwidth, int proposedheight, int currentimagesize,
                                      QSize room = {});

// The delayed redraw after resizing: due once half a second has passed since the last size change.
constexpr qint64 traceviewredrawdelay = 500;
constexpr bool traceviewredrawdue(qint64 resizedat, qint64 now)
{
    return now - resizedat >= traceviewredrawdelay;
}
