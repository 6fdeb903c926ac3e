// A file written by a C++ output stream named by its template.
#include <fstream>

bool probebasicofstream(const char *path)
{
    std::basic_ofstream<char> out(path);
    out << "x";
    return bool(out);
}
