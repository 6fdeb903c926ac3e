#pragma once
// Where a drill hole may lie on a job's lenses. A hole is placed in the frame of its eye's shape, as it
// is drawn and drilled (a B hole as given on the right eye and mirrored on the left one); it lies within
// the lens when each of its points lies within the shape's extent on the side that point is on: a box
// made off-centre reaches less far on its short side. A DRILLE hole measured from an edge or a corner of
// the box lies within the box's width and height of it.

#include "tracedata/drilllist.h"
#include "tracedata/radiilist.h"

#include <QString>
#include <QStringList>

class tlensreach
{
public:
    // The extent of one eye's shape from the centre of its frame, in hundredths.
    struct tside {
        bool known = false;
        int minx = 0, maxx = 0, miny = 0, maxy = 0;
    };
    // A point of a hole outside its lens: which one (0 start x, 1 start y, 2 end x, 3 end y), the limit
    // it passes in the hole's own coordinates, and whether it is measured from an edge.
    struct toutside {
        int point = -1;
        int limit = 0;
        bool fromedge = false;
        bool found() const { return point >= 0; }
    };

    // The eyes of shapes with more than 10 radii.
    void take(tradiilist right, tradiilist left);
    void takerecords(const QStringList &records);
    bool any() const { return right.known || left.known; }

    // The first point of the hole outside the lens of an eye it is for. A hole for an eye the job lacks
    // is judged on the other eye's shape mirrored; with no shape at all, on the picture's 80 mm.
    toutside outside(const drilllinedefn &hole) const;
    // The first hole of the records outside its lens, as a message naming it; empty when none is.
    QString checkrecords(const QStringList &records) const;
    // "lies outside the lens: its box reaches ..." for a point found by outside.
    static QString reason(const toutside &where);

    tside right, left;
};

// Holes for an eye a job of one eye lacks are dropped (a job of two eyes or none keeps them all).
void dropholesforlackingeye(QStringList &drilllines, bool righteye, bool lefteye);
