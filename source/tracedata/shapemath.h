#pragma once
// Small numeric helpers shared by the shape's geometry and its drawing.

#include <climits>
#include <cmath>
#include <numbers>

// Rounds in the current rounding mode (to nearest, halves to even) as std::nearbyint does, without
// the library call: the sum with 1.5 * 2^52 has no fraction bits left, so the addition itself rounds
// (the build allows no value-changing float optimisations). Exact for |v| < 2^51; larger values,
// infinities and NaN are the caller's to keep out.
inline double nearesteven(double v)
{
    constexpr double shift = 6755399441055744.0; // 1.5 * 2^52
    return (v + shift) - shift;
}

namespace shapemath
{

inline constexpr double degtorad = std::numbers::pi / 180.0;

// Nearest integer, halves to even; out-of-range and non-finite values never reach the cast.
inline int roundint(double v)
{
    if (std::fabs(v) < 2147483647.0)
        return static_cast<int>(nearesteven(v));
    if (!std::isfinite(v))
        return 0;
    const double r = std::nearbyint(v);
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

// Brings any angle into 0 (inclusive) to 360 (exclusive); a non-finite angle counts as 0.
inline double normaliseangle(double angle)
{
    // Angles in range already are the common case; fmod would give them back unchanged.
    if (angle >= 0 && angle < 360.0)
        return angle;
    if (!std::isfinite(angle))
        return 0;
    double r = std::fmod(angle, 360.0);
    if (r < 0)
        r += 360.0;
    if (r >= 360.0)
        r = 0;
    return r;
}

} // namespace shapemath
