// Where a drill hole lies on one eye's lens.

#include "tracedata/holeplace.h"

#include "tracedata/radiilist.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// Turns a drill hole's reference and coordinates into points on one eye's lens and back, and
// measures how far a point or slot lies inside the outline. The constructor turns the trace into a
// polygon and its box, which the placing and measuring methods share and without which they report
// failure or a hugely negative distance. The kind of reference found here selects the formula in
// both place and express, so a change to one formula needs the matching change in the other. For
// edge and box references, sideof supplies the sign that makes distances run inwards.
tholereference holereference(const QString &reflocation)
{
    const QString ref = reflocation.trimmed().toUpper();
    if (ref.isEmpty() || ref.startsWith(QLatin1Char('C')))
        return tholereference::centre;
    const QChar side = ref.size() > 1 ? ref.at(1) : QChar();
    // Edge and box references need N or T as their second letter. A reference of one letter gets a
    // null character here and ends as unknown.
    if (side != QLatin1Char('N') && side != QLatin1Char('T'))
        return tholereference::unknown;
    if (ref.startsWith(QLatin1Char('E')))
        return tholereference::edge;
    if (ref.startsWith(QLatin1Char('B')))
        return tholereference::box;
    return tholereference::unknown;
}

tlensoutline::tlensoutline(const tradiilist &shape, QChar eye)
    : lenseye(eye == QLatin1Char('L') ? QLatin1Char('L') : QLatin1Char('R'))
{
    // Returning early leaves the outline empty and the box at 0, and known() reports that state.
    const int n = shape.readcount();
    if (n <= 10)
        return;
    outline.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Polar to Cartesian, with angles in degrees: a radius of 3000 at 90 degrees becomes the
        // point (0, 3000).
        const double t = shape.extractangleelement(i) * std::numbers::pi / 180.0;
        const double r = shape.extractradiuselement(i);
        outline << QPointF(std::cos(t) * r, std::sin(t) * r);
    }
    // The first point replaces all four extremes. The upper ones start from lowest() because min()
    // of a double is the smallest positive value, not the most negative.
    minx = miny = std::numeric_limits<double>::max();
    maxx = maxy = std::numeric_limits<double>::lowest();
    for (const QPointF &p : std::as_const(outline)) {
        minx = std::min(minx, p.x());
        maxx = std::max(maxx, p.x());
        miny = std::min(miny, p.y());
        maxy = std::max(maxy, p.y());
    }
}

bool tlensoutline::carries(const drilllinedefn &hole) const
{
    return hole.eyecode == QLatin1Char('B') || hole.eyecode == lenseye;
}

// Nasal on the right eye and temporal on the left eye both give +1; the other two give -1. Any
// second letter but N counts as temporal here, so callers check the reference with holereference
// first.
int tlensoutline::sideof(const QString &reflocation) const
{
    const QString ref = reflocation.trimmed().toUpper();
    const bool nasal = ref.size() > 1 && ref.at(1) == QLatin1Char('N');
    const bool right = lenseye == QLatin1Char('R');
    return nasal == right ? 1 : -1;
}

// Walks the closed outline and keeps the crossing furthest out on the wanted side, since an
// outline may cross one height more than twice. When nothing crosses, x is left unchanged.
bool tlensoutline::edgeat(double y, int sign, double &x) const
{
    bool found = false;
    const qsizetype n = outline.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = outline.at(i);
        const QPointF b = outline.at((i + 1) % n);
        // A segment with both ends on one side of y is skipped unless it starts exactly at y. That
        // exception catches a top or bottom point that only touches the height.
        if ((a.y() > y) == (b.y() > y) && a.y() != y)
            continue;
        // Only a level segment lying at y itself gets here. Both its ends are candidates, and the
        // division below would have a zero divisor.
        if (a.y() == b.y()) {
            for (const double cx : {a.x(), b.x()}) {
                if (!found || cx * sign > x * sign)
                    x = cx;
                found = true;
            }
            continue;
        }
        const double cx = a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
        if (!found || cx * sign > x * sign)
            x = cx;
        found = true;
    }
    return found;
}

bool tlensoutline::place(const drilllinedefn &hole, QPointF &start, QPointF &end) const
{
    if (!known())
        return false;
    const QPointF centre = boxcentre();
    // An end coordinate of 0 is written as none, and read back as the start's.
    drilllinedefn h = hole;
    if (h.endx == 0)
        h.endx = h.startx;
    if (h.endy == 0)
        h.endy = h.starty;
    switch (holereference(h.reflocation)) {
    case tholereference::centre: {
        // A hole for both eyes is given as on the right eye.
        const double sign = (h.eyecode == QLatin1Char('B') && lenseye == QLatin1Char('L')) ? -1.0 : 1.0;
        start = centre + QPointF(sign * h.startx, h.starty);
        end = centre + QPointF(sign * h.endx, h.endy);
        return true;
    }
    case tholereference::edge: {
        const int sign = sideof(h.reflocation);
        double sx = 0, ex = 0;
        // Start and end each look up the edge at their own height, because the edge of a curved
        // lens lies elsewhere for the other end of a slot.
        if (!edgeat(centre.y() + h.starty, sign, sx) || !edgeat(centre.y() + h.endy, sign, ex))
            return false;
        // With the edge at 2900 and a distance of 500 the hole lies at 2400; on the opposite side,
        // -2900 gives -2400.
        start = QPointF(sx - sign * double(h.startx), centre.y() + h.starty);
        end = QPointF(ex - sign * double(h.endx), centre.y() + h.endy);
        return true;
    }
    case tholereference::box: {
        const int sign = sideof(h.reflocation);
        const double side = sign > 0 ? maxx : minx;
        start = QPointF(side - sign * double(h.startx), centre.y() + h.starty);
        end = QPointF(side - sign * double(h.endx), centre.y() + h.endy);
        return true;
    }
    case tholereference::unknown:
        break;
    }
    return false;
}

bool tlensoutline::express(const QString &reflocation, QChar eyecode, QPointF p, int &x, int &y) const
{
    if (!known())
        return false;
    const QPointF centre = boxcentre();
    double dx = 0;
    switch (holereference(reflocation)) {
    case tholereference::centre: {
        const double sign = (eyecode == QLatin1Char('B') && lenseye == QLatin1Char('L')) ? -1.0 : 1.0;
        dx = sign * (p.x() - centre.x());
        break;
    }
    case tholereference::edge: {
        const int sign = sideof(reflocation);
        double edge = 0;
        if (!edgeat(p.y(), sign, edge))
            return false;
        // Solves place's edge formula for the distance. The sign is 1 or -1, so multiplying by it
        // undoes it.
        dx = sign * (edge - p.x());
        break;
    }
    case tholereference::box: {
        const int sign = sideof(reflocation);
        dx = sign * ((sign > 0 ? maxx : minx) - p.x());
        break;
    }
    case tholereference::unknown:
        return false;
    }
    const double dy = p.y() - centre.y();
    // Keeps the casts below within the range of int. On this and every other failure x and y stay
    // untouched.
    if (std::abs(dx) > 1e7 || std::abs(dy) > 1e7)
        return false;
    x = static_cast<int>(std::nearbyint(dx));
    y = static_cast<int>(std::nearbyint(dy));
    return true;
}

double tlensoutline::inside(QPointF p) const
{
    if (!known())
        return -std::numeric_limits<double>::max();
    bool in = false;
    double nearest = std::numeric_limits<double>::max();
    const qsizetype n = outline.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = outline.at(i);
        const QPointF b = outline.at((i + 1) % n);
        // Even-odd test: each crossing to the right of p flips the answer. Comparing with > on
        // both ends counts a shared corner once and passes over level segments, so the divisor is
        // never 0.
        if ((a.y() > p.y()) != (b.y() > p.y()) &&
            p.x() < a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
            in = !in;
        const QPointF ab = b - a;
        const double len2 = QPointF::dotProduct(ab, ab);
        // Clamping keeps the nearest point on the segment rather than on its extended line. Two
        // equal neighbouring points give length 0, and the first of them is used.
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, QLineF(p, a + t * ab).length());
    }
    return in ? nearest : -nearest;
}

double tlensoutline::clearance(QPointF start, QPointF end, int diameter) const
{
    const double radius = diameter / 2.0;
    const double length = QLineF(start, end).length();
    // Points along a slot a quarter millimetre apart.
    const int steps = std::max(1, int(std::ceil(length / 25.0)));
    double least = std::numeric_limits<double>::max();
    for (int k = 0; k <= steps; ++k)
        least = std::min(least, inside(start + (end - start) * (double(k) / steps)) - radius);
    return least;
}
