// Typed text parsed by the C++ library's string conversion.
#include <string>

int probestoi(const std::string &text)
{
    return std::stoi(text);
}
