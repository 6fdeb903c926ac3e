#pragma once
// The fuzz targets' assertion: a broken invariant stops the run so that the input is kept.

#include <cstdlib>

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}
