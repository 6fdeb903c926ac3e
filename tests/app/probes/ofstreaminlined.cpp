// A file written by a C++ output stream, compiled optimised as in a release build.
#include <fstream>

bool probeofstreaminlined(const char *path)
{
    std::ofstream out(path);
    out << "x";
    return bool(out);
}
