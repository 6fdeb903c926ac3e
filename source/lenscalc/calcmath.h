#pragma once
// Small numeric helpers shared by the calculation passes.

#include "tracedata/optics.h"

#include <cmath>
#include <cstddef>

namespace calcmath
{

// Rounds to the nearest integer (halves to even); 0 for values that are not finite or far out of range.
inline int rnd(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9)
        return 0;
    return static_cast<int>(nearesteven(v));
}

// rnd(n / static_cast<double>(by)) for by > 0, in whole numbers: the quotient rounded to the nearest,
// halves to the even neighbour (a half is exact in the double quotient, anything else is at least
// 1 / by away from it).
inline int rnddiv(int n, int by)
{
    const int q = n / by, rest = n % by; // both take the sign of n
    const int twice = 2 * (rest < 0 ? -rest : rest);
    const int away = n < 0 ? -1 : 1;
    if (twice > by || (twice == by && q % 2 != 0))
        return q + away;
    return q;
}

// The slot of an integral angle in a 1..360 table: 0 and multiples of 360 map to 360.
inline size_t ix(int angle)
{
    int a = angle % 360;
    if (a <= 0)
        a += 360;
    return static_cast<size_t>(a);
}

// rnd(pointangle(x, y)) when that is `guess`, told from the tangents of the half degrees either side
// of it without the arc tangent; -1 when the guess is wrong or too close to call.
int roundedpointangleif(int x, int y, int guess);

} // namespace calcmath
