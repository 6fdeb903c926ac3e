// Test main for the program's own web view: a home of its own, a virtual X server on a display it
// finds free itself (Xvfb -displayfd), the web engine prepared as the program prepares it, then
// every GoogleTest case.

#include "app/webengine/webengineview.h"
#include "common/testsupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <dlfcn.h>
#include <unistd.h>

namespace
{

// An Xvfb of this run's own; it goes when the object goes (or with the test program).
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
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return;
        }
        m_pid = pid;
        QByteArray number;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, 20000);
            if (ready < 0 && errno == EINTR)
                continue;
            char c = 0;
            if (ready <= 0 || ::read(fds[0], &c, 1) != 1 || c == '\n')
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

} // namespace

int main(int argc, char **argv)
{
    const testsupport::PrivateHome home;
    if (!home.valid())
        return 1;
    const virtualdisplay display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "The virtual X server (Xvfb) did not start.\n");
        return 1;
    }
    qputenv("DISPLAY", display.name());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Drawn in software: the virtual display has no graphics card, and the GL driver the view would
    // load is unloaded before the leak check, which then reports what it allocated without a name.
    qputenv("QT_QUICK_BACKEND", "software");
    // The X server's software GL driver is still loaded for the window's context and unloaded before
    // the leak check; kept loaded, what it keeps until the end carries its name (and its allowance).
    ::dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    // The engine's sandbox needs kernel features a container may not offer; the pages served here are
    // the test's own. As root the program's own preparation must turn it off (the test shows it does).
    if (::geteuid() != 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    preparewebengine();
    QApplication app(argc, argv);
    installwebengineview();
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installErrorHook();
    return RUN_ALL_TESTS();
}
