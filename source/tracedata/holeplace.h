#pragma once
// Where a drill hole lies on one eye's lens. Every road that places, draws, judges or mirrors a hole
// goes through here, so a hole means the same place on the lens everywhere:
// - a hole referenced to the centre ("C", "CF", "CR") is measured from the box centre, its x for the
//   eye it names (a B hole as given on the right eye and mirrored on the left one);
// - a hole referenced to an edge ("EN", "ET" and their F and R forms) is measured inwards from that
//   edge of the lens, at its height from the box centre; one referenced to the box ("BN", "BT", ...)
//   inwards from that side of the box. Nasal and temporal are the eye's own: the right eye's nasal
//   side is its positive-x half, the left eye's its negative-x half;
// - mirrored to the other eye, a centre hole changes the sign of its x, while an edge or box hole
//   keeps its distance from its edge.
// Lengths are hundredths of a millimetre in the shape's own frame (the tracer centre at 0).

#include "tracedata/drilllist.h"

#include <QChar>
#include <QPointF>
#include <QPolygonF>

class tradiilist;

enum class tholereference { centre, edge, box, unknown };
tholereference holereference(const QString &reflocation);

class tlensoutline
{
public:
    tlensoutline() = default;
    // The outline of shape as the lens of eye ('R' or 'L'); empty for a shape of 10 radii or fewer.
    tlensoutline(const tradiilist &shape, QChar eye);

    bool known() const { return !outline.isEmpty(); }
    QChar eye() const { return lenseye; }
    QPointF boxcentre() const { return QPointF((minx + maxx) / 2, (miny + maxy) / 2); }
    double left() const { return minx; }
    double right() const { return maxx; }
    double bottom() const { return miny; }
    double top() const { return maxy; }

    // Whether the hole is drilled on this lens: it is for both eyes or for this one.
    bool carries(const drilllinedefn &hole) const;
    // Where the hole's start and end lie on this lens; false when its reference names no place known
    // here, or an edge at a height the lens does not reach.
    bool place(const drilllinedefn &hole, QPointF &start, QPointF &end) const;
    // The coordinates the point p of this lens has for a hole of eye eyecode referenced to
    // reflocation: the inverse of place. False when the reference names no place known here, or an
    // edge at a height the lens does not reach.
    bool express(const QString &reflocation, QChar eyecode, QPointF p, int &x, int &y) const;
    // The distance from p to the outline: above 0 inside the lens, below 0 outside.
    double inside(QPointF p) const;
    // How far the circle of diameter d from start to end (a slot, or one hole when both are one point)
    // stays inside the lens at its narrowest: below 0 when part of it lies outside.
    double clearance(QPointF start, QPointF end, int diameter) const;

private:
    // The x where the outline crosses height y on the side of sign (+1 the positive-x side).
    bool edgeat(double y, int sign, double &x) const;
    // +1 when the side the reference names lies at positive x on this lens, else -1.
    int sideof(const QString &reflocation) const;

    QChar lenseye = QLatin1Char('R');
    QPolygonF outline;
    double minx = 0, maxx = 0, miny = 0, maxy = 0;
};
