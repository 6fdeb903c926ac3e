#pragma once
// Whether a drill hole can be drilled on a job's lenses: each lens it is for (a B hole on both, an R
// or L hole on its own eye's) holds its whole circle, from its start to its end, where tlensoutline
// places it; its diameter is more than 0 and its depth, when given, lies within a lens.

#include "tracedata/drilllist.h"
#include "tracedata/holeplace.h"
#include "tracedata/radiilist.h"

#include <QString>
#include <QStringList>

class tlensreach
{
public:
    // The deepest hole a lens can take, in hundredths.
    static constexpr int maxdepth = 1000;

    // What keeps a hole off its lens: the field at fault (0 start x, 1 start y, 2 end x, 3 end y,
    // 4 diameter, 5 depth) and why, as the end of a sentence naming the field.
    struct toutside {
        int point = -1;
        QString why;
        bool found() const { return point >= 0; }
    };

    // The eyes of shapes with more than 10 radii.
    void take(const tradiilist &right, const tradiilist &left);
    void takerecords(const QStringList &records);
    bool any() const { return right.known() || left.known(); }

    // The first fault of the hole on a lens it is for. A hole for an eye the job lacks is judged on the
    // other eye's shape mirrored; with no shape at all, on a round lens of the picture's 80 mm.
    toutside outside(const drilllinedefn &hole) const;
    // The first hole of the records that cannot be drilled, as a message naming it; empty when none.
    QString checkrecords(const QStringList &records) const;

    tlensoutline right, left;
    // The eye a job of one eye lacks, as the mirror image of the other.
    tlensoutline lacking;
};

// Holes for an eye a job of one eye lacks are dropped (a job of two eyes or none keeps them all).
void dropholesforlackingeye(QStringList &drilllines, bool righteye, bool lefteye);
