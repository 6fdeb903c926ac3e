// A file written through a C++ file buffer opened by itself, with no stream around it.
#include <fstream>
#include <ios>

bool probefilebufwrite(const char *path)
{
    std::filebuf buffer;
    if (!buffer.open(path, std::ios::out | std::ios::trunc))
        return false;
    const bool written = buffer.sputc('x') == 'x';
    return buffer.close() != nullptr && written;
}
