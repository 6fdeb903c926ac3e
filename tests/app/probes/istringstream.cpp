// Typed text parsed by a C++ string stream.
#include <sstream>
#include <string>

int probeistringstream(const std::string &text)
{
    std::istringstream in(text);
    int value = 0;
    in >> value;
    return value;
}
