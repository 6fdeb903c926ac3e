// A file moved by the system's rename called through a raw system call.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

bool proberenameat2(const char *from, const char *to)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0) == 0;
}
