// A file read by a C++ input stream.
#include <fstream>
#include <string>

std::string probeifstream(const char *path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}
