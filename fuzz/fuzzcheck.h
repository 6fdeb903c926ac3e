#pragma once
// The fuzz targets' assertion: a broken invariant names its line and stops the run so that the
// input is kept.

#include <cstdio>
#include <cstdlib>

inline void check(bool condition, const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (!condition) {
        std::fprintf(stderr, "check failed at %s:%d\n", file, line);
        std::abort();
    }
}
