// Typed text parsed by the C library.
#include <cstdlib>

double probestrtod(const char *text)
{
    return std::strtod(text, nullptr);
}
