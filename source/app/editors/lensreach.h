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
    // 4 diameter, 5 depth, 6 reference location) and why, as the end of a sentence naming the field.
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
    // other eye's shape mirrored; with no shape at all, on a round lens of the picture's 80 mm. A
    // reference location that names no place the program knows is a fault of its own.
    toutside outside(const drilllinedefn &hole) const;
    // The first fault of a hole that comes from a hole as read (origin, on the lenses asread held when
    // it was read): none when origin had a fault there already, so that a hole as read stays as read
    // and never stops an edit; else the hole's own fault on these lenses, so that a change that takes
    // a hole from inside its lens to outside it is caught.
    toutside outsideunlessasread(const drilllinedefn &hole, const drilllinedefn &origin,
                                 const tlensreach &asread) const;
    // The first hole of records (on these lenses) that cannot be drilled, as a message naming it; empty
    // when none. Every hole is judged; one that comes from a hole of asreadrecords is judged by
    // outsideunlessasread on the lenses of asreadrecords (see holeorigins).
    QString checkrecords(const QStringList &records, const QStringList &asreadrecords) const;

    tlensoutline right, left;
    // The eye a job of one eye lacks, as the mirror image of the other.
    tlensoutline lacking;
};

// For each drill line of after, the index of the line of before it comes from, or -1 for a hole of its
// own. A change moves a hole with its lens, mirrors it to the other eye or drops it, but keeps what
// kind of hole it is (its reference, diameter, depth, the run of its slot, its DRILLE fields) and the
// order of the holes: the n-th hole of a kind on an eye comes from the n-th of that kind on that eye
// as read, and those beyond them from the holes of that kind on the other eye, in order.
QList<int> holeorigins(const QStringList &before, const QStringList &after);

// Holes for an eye a job of one eye lacks are dropped (a job of two eyes or none keeps them all).
void dropholesforlackingeye(QStringList &drilllines, bool righteye, bool lefteye);

// The eyes a job's frame type makes rimless: FTYP 3, one value for both eyes or "right;left". Only a
// rimless lens takes drill holes; another is held by its rim.
struct trimlesseyes {
    bool right = false;
    bool left = false;
};
trimlesseyes rimlesseyes(const QString &ftyp);
