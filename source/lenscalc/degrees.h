#pragma once
// Sine and cosine of angles in degrees. Whole-degree angles, which the calculation walks through all
// the time, come from a table.

#include "tracedata/optics.h"

#include <array>
#include <cmath>

namespace degrees
{

struct table {
    std::array<double, 360> sin{}, cos{};
    table()
    {
        for (int k = 0; k < 360; ++k) {
            sin[static_cast<size_t>(k)] = std::sin(k * M_PI / 180.0);
            cos[static_cast<size_t>(k)] = std::cos(k * M_PI / 180.0);
        }
    }
};

// Filled at start-up, so reading it needs no guard.
inline const table wholedegrees;

inline const table &tables()
{
    return wholedegrees;
}

// The whole-degree index of an integral angle; -1 otherwise.
inline int wholeindex(double angle)
{
    if (!(std::fabs(angle) < 1e6))
        return -1;
    const double r = nearesteven(angle);
    if (r != angle)
        return -1;
    int k = static_cast<int>(r) % 360;
    return k < 0 ? k + 360 : k;
}

inline double cosdeg(double angle)
{
    const int k = wholeindex(angle);
    return k >= 0 ? tables().cos[static_cast<size_t>(k)] : std::cos(angle * M_PI / 180.0);
}

inline double sindeg(double angle)
{
    const int k = wholeindex(angle);
    return k >= 0 ? tables().sin[static_cast<size_t>(k)] : std::sin(angle * M_PI / 180.0);
}

// The power of a cylinder along a meridian (whole degrees).
inline int cylpower(int cylinder, int axis, int meridian)
{
    const double s = sindeg(meridian - axis);
    const double v = cylinder * s * s;
    return static_cast<int>(nearesteven(v)); // |v| is at most the cylinder
}

} // namespace degrees
