// A file written through a pipe to a shell command ("cat > job.oma").
#include <cstdio>

bool probepopenwrite(const char *command)
{
    std::FILE *pipe = ::popen(command, "w");
    if (!pipe)
        return false;
    const bool written = std::fwrite("x", 1, 1, pipe) == 1;
    return ::pclose(pipe) == 0 && written;
}
