// A file moved by the C++ file system library.
#include <filesystem>
#include <system_error>

bool probefilesystemrename(const char *from, const char *to)
{
    std::error_code failed;
    std::filesystem::rename(from, to, failed);
    return !failed;
}
