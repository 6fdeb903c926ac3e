// A file moved by the C++ library's rename.
#include <cstdio>

bool probestdrename(const char *from, const char *to)
{
    return std::rename(from, to) == 0;
}
