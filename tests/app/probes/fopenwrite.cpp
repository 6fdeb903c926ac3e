// A file written through the C library's streams.
#include <cstdio>

bool probefopenwrite(const char *path)
{
    std::FILE *file = std::fopen(path, "w");
    if (!file)
        return false;
    const bool written = std::fputs("x", file) >= 0;
    return std::fclose(file) == 0 && written;
}
