// Typed text parsed by the C library's formatted input.
#include <cstdio>

int probesscanf(const char *text)
{
    int value = 0;
    return std::sscanf(text, "%d", &value) == 1 ? value : 0;
}
