#pragma once
// Shapes made from a function of the angle, for the shape tests.

#include "tracedata/radiilist.h"
#include "tracedata/shapemath.h"

#include <functional>

using shapemath::degtorad;

// A shape of n evenly spaced radii given by a function of the angle, boxed.
inline tradiilist makeshape(int n, const std::function<int(double)> &radius)
{
    tradiilist s;
    for (int i = 0; i < n; ++i) {
        const double t = i * 360.0 / n;
        s.addradiilist(t, radius(t));
    }
    s.findabed();
    return s;
}

inline tradiilist circle(int n, int r)
{
    return makeshape(n, [r](double) { return r; });
}
