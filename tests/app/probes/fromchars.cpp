// Typed text parsed by the C++ library's character conversion.
#include <charconv>
#include <string_view>

double probefromchars(std::string_view text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
