/*
 * Puts a terminal into raw mode, where a read returns at once with whatever has arrived, and
 * empties it in chunks until nothing is left.
 */
#include "fdio.h"

#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

bool makeraw(int handle)
{
    termios tio{};
    if (::tcgetattr(handle, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    // With both at zero an idle line makes read() return 0, which ends the loop in
    // readavailable().
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::tcsetattr(handle, TCSANOW, &tio) == 0;
}

QString lasterror()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray readavailable(int handle)
{
    QByteArray got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(handle, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return got;
}
