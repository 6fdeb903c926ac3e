#pragma once
// An X server of a run's own (Xvfb) on a display number it finds free itself (-displayfd); it goes
// when the object goes, or with the process that started it.

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class virtualdisplay
{
public:
    virtualdisplay()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The write end must survive exec; Xvfb writes the display number to it when ready.
            const int writefd = ::dup(fds[1]);
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            const QByteArray fd = QByteArray::number(writefd);
            // It never resets when its last client leaves: after another network namespace's server
            // on the same number removed the socket file they share, a reset makes it again and
            // leaves the next client unanswered.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-noreset", "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return;
        }
        m_pid = pid;
        // Ready when it has written its number, however long a loaded machine takes: only a server
        // that ended first did not start.
        QByteArray number;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, 1000);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                if (::waitpid(m_pid, nullptr, WNOHANG) != m_pid)
                    continue;
                m_pid = -1;
                break;
            }
            char c = 0;
            if (ready < 0 || ::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.isEmpty())
            m_name = ':' + number;
    }
    ~virtualdisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    virtualdisplay(const virtualdisplay &) = delete;
    virtualdisplay &operator=(const virtualdisplay &) = delete;

    // ":<number>", empty when the server did not start.
    QByteArray name() const { return m_name; }

private:
    pid_t m_pid = -1;
    QByteArray m_name;
};
