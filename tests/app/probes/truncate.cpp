// A file emptied by the system's truncate.
#include <unistd.h>

bool probetruncate(const char *path)
{
    return ::truncate(path, 0) == 0;
}
