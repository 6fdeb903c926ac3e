// A file read by a C++ input stream, compiled optimised: the stream's opening is inlined into a call of
// its file buffer's open, as in a release build.
#include <fstream>
#include <string>

std::string probeifstreaminlined(const char *path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}
