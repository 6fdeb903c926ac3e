/*
 * Starts programs with posix_spawnp, follows them with waitpid, opens documents through xdg-open
 * and reads process facts from /proc. A Process goes from start() to one successful collect(), the
 * single place where the child is reaped and its exit code stored; running(), waitForEnd(),
 * terminate() and the destructor all go through it. Once m_ended is set the process number is no
 * longer waited for or signalled, because the kernel may give it to another process. Programs
 * meant to outlive the caller go through QProcess instead. The replaceable desktop opener is
 * shared state behind a mutex.
 */
#include "platform/process.h"

#include "platform/fileopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <memory>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform
{

namespace
{

// The longest sleep between two calls of whileWaiting; it applies with a pidfd, while the fallback
// sleeps 10 ms.
constexpr int kPumpIntervalMs = 50;

// Waits up to the interval for the process to end: on a pidfd when the kernel has them,
// else by a short sleep.
void pause(int pidfd)
{
    // A pidfd becomes readable when its process ends, so poll returns at once then instead of
    // after the full interval. Its result is not needed: the caller asks collect(false) again
    // after each pause.
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, 1, kPumpIntervalMs);
        return;
    }
    ::usleep(10 * 1000);
}

// An empty opener stands for xdg-open. The mutex covers only reading and replacing it, not the
// call of it.
struct OpenerState {
    std::mutex mutex;
    DesktopOpener opener;
};

OpenerState &openerState()
{
    static OpenerState s;
    return s;
}

} // namespace

Process::~Process()
{
    // Collect a program that already ended; one still running is left alone.
    if (m_pid > 0 && !m_ended) {
        // Without this an ended child would stay a zombie for as long as this process lives. The
        // call must not block, since the program may still be running.
        collect(false);
    }
}

bool Process::start(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    // m_ended changes only in collect(), so a program that has ended unnoticed still counts as
    // running here until running(), waitForEnd() or terminate() has collected it.
    if (m_pid > 0 && !m_ended) {
        m_errorCode = ErrorInvalidParameter;
        m_errorText = QStringLiteral("A program is still running");
        return false;
    }
    // The results of an earlier run are cleared before the spawn, so after a failed start
    // started() is false and no old exit code shows through.
    m_pid = 0;
    m_ended = false;
    m_crashed = false;
    m_exitCode = 0;
    m_errorCode = 0;
    m_errorText.clear();

    // A relative path names a file from our current folder, not from the working folder.
    const QString file = program.contains(QLatin1Char('/')) ? QFileInfo(program).absoluteFilePath() : program;
    // store owns the bytes that argv points into, so it is filled completely before the first
    // pointer is taken and must stay unchanged until posix_spawnp has returned.
    std::vector<QByteArray> store;
    store.push_back(QFile::encodeName(file));
    for (const QString &a : arguments) {
        store.push_back(a.toLocal8Bit());
    }
    std::vector<char *> argv;
    for (QByteArray &b : store) {
        argv.push_back(b.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(workingFolder);
    // The folder change happens in the child only; this process keeps its current folder, which
    // other threads share.
    if (!workingFolder.isEmpty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A blocked signal mask and ignored signals would survive the exec. The child therefore gets
    // an empty mask and the default action for SIGPIPE and SIGCHLD; both sets take effect only
    // through the flags set below.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, so rc is what the error code
    // and text are made from.
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_errorCode = winErrorFromErrno(rc);
        m_errorText = QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    m_pid = pid;
    return true;
}

// Returns true once the end of the program is known, also on later calls, which leave the stored
// result alone. With block false it only looks: waitpid gives 0 for a program still running, and
// the result is false.
bool Process::collect(bool block)
{
    if (m_ended) {
        return true;
    }
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    pid_t r = 0;
    // A signal handler may interrupt the wait; without the retry that would be taken for a lost
    // exit code below.
    do {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
        return false;
    }
    m_ended = true;
    if (r < 0) {
        // Someone else collected it; the exit code is lost.
        m_crashed = true;
        m_exitCode = -1;
    } else if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_crashed = true;
        // Keeps signal ends apart from small exit codes, as shells do: exit(3) gives 3, SIGTERM
        // (15) gives 143, SIGKILL (9) gives 137.
        m_exitCode = 128 + WTERMSIG(status);
    }
    return true;
}

// Asking also reaps an ended program and stores its exit code. False does not tell an ended
// program from one never started; started() does.
bool Process::running()
{
    return m_pid > 0 && !collect(false);
}

bool Process::waitForEnd(const std::function<bool()> &whileWaiting)
{
    if (m_pid <= 0) {
        return false;
    }
    if (!whileWaiting) {
        return collect(true);
    }
    // Gives -1 when the kernel cannot supply a pidfd; pause() then falls back to its short sleep.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    bool ended = false;
    // The program is checked before whileWaiting is called, so one that has already ended gives
    // true without a call. Giving up leaves m_ended false, and a later waitForEnd() can take up
    // the wait again.
    while (!(ended = collect(false))) {
        if (!whileWaiting()) {
            break;
        }
        pause(pidfd);
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    return ended;
}

void Process::terminate()
{
    if (m_pid <= 0 || m_ended) {
        return;
    }
    ::kill(m_pid, SIGKILL);
    // The wait may block because SIGKILL cannot be caught or ignored. collect() then records 137
    // and a crash, which the next two lines replace so that a wanted end does not look like a
    // failure.
    collect(true);
    m_crashed = false;
    m_exitCode = 0;
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                   QString *errorText)
{
    // startDetached() leaves no child for this process to collect, so the local QProcess can go at
    // the end of the call.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    const bool ok = process.startDetached();
    if (errorText) {
        *errorText = ok ? QString() : process.errorString();
    }
    return ok;
}

// False has two meanings: after a failed start *exitCode is 1 and the error text is set; after
// whileWaiting gave up *exitCode is untouched, the text is empty and the program runs on.
bool runAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder,
                int *exitCode, const std::function<bool()> &whileWaiting, QString *errorText)
{
    Process process;
    if (!process.start(program, arguments, workingFolder)) {
        if (exitCode) {
            *exitCode = 1;
        }
        if (errorText) {
            *errorText = process.errorText();
        }
        return false;
    }
    if (errorText) {
        errorText->clear();
    }
    const bool ended = process.waitForEnd(whileWaiting);
    if (ended && exitCode) {
        *exitCode = process.exitCode();
    }
    return ended;
}

bool openWithDesktop(const QString &fileOrUrl, QString *errorText)
{
    // The opener is copied under the lock and called after it is released, so an opener may itself
    // call setDesktopOpener() without a deadlock.
    DesktopOpener opener;
    {
        OpenerState &s = openerState();
        std::lock_guard lock(s.mutex);
        opener = s.opener;
    }
    if (opener) {
        return opener(fileOrUrl, errorText);
    }
    QProcess process;
    process.setProgram(QStringLiteral("xdg-open"));
    process.setArguments({fileOrUrl});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // True means only that xdg-open was started; whether it found a program for the address is not
    // known here.
    const bool ok = process.startDetached();
    if (errorText) {
        *errorText = ok ? QString() : process.errorString();
    }
    return ok;
}

void openWithDesktop(const QString &fileOrUrl, std::function<void(bool opened)> done)
{
    DesktopOpener opener;
    {
        OpenerState &s = openerState();
        std::lock_guard lock(s.mutex);
        opener = s.opener;
    }
    if (opener) {
        // The replacement runs inside this call; only its result waits for the event loop, through
        // the zero timer.
        const bool opened = opener(fileOrUrl, nullptr);
        QTimer::singleShot(0, [done = std::move(done), opened] {
            if (done) {
                done(opened);
            }
        });
        return;
    }
    // The opener may run as long as the browser it started; the object is kept (never destroyed, so
    // the opener is never ended by it) until the opener ends.
    static QList<QProcess *> running;
    auto *process = new QProcess;
    running.append(process);
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({fileOrUrl});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both signal handlers share this one function and its done. Moving done out before the call
    // makes it run at most once. deleteLater() is needed because this runs inside a signal of the
    // very object being deleted.
    auto finish =
        std::make_shared<std::function<void(bool)>>([process, done = std::move(done)](bool opened) mutable {
            running.removeOne(process);
            process->deleteLater();
            if (done) {
                auto call = std::move(done);
                done = nullptr;
                call(opened);
            }
        });
    QObject::connect(process, &QProcess::finished, process,
                     [finish](int exitCode, QProcess::ExitStatus status) {
                         (*finish)(status == QProcess::NormalExit && exitCode == 0);
                     });
    // Only a failed start is handled here, as no finished signal follows it. A crash does emit
    // finished, and is reported there as not opened.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            (*finish)(false);
        }
    });
    process->start();
}

void setDesktopOpener(DesktopOpener opener)
{
    OpenerState &s = openerState();
    std::lock_guard lock(s.mutex);
    s.opener = std::move(opener);
}

// A name appears once for each process that has it. A process that ends between the listing and
// the reads yields no name and is skipped.
QStringList runningProcessNames()
{
    QStringList names;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric) {
            continue;
        }
        // The first word of the command line is the full name; comm is cut to 15 characters.
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        QString name;
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray all = cmdline.readAll();
            // The arguments are separated by zero bytes: "/usr/bin/foo", zero, "-x" gives "foo".
            // Kernel threads have an empty command line and get their name from comm below.
            const QByteArray first = all.left(all.indexOf('\0'));
            name = QFileInfo(QFile::decodeName(first)).fileName();
        }
        if (name.isEmpty()) {
            QFile comm(QStringLiteral("/proc/") + entry + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly)) {
                name = QString::fromLocal8Bit(comm.readAll().trimmed());
            }
        }
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    return names;
}

QByteArray processIdentity(qint64 pid)
{
    if (pid <= 0)
        return {};
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!stat.open(QIODevice::ReadOnly) || !boot.open(QIODevice::ReadOnly))
        return {};
    // "pid (name) state ppid ...": the name may hold spaces and brackets; the start time is the 22nd
    // field, the 20th after the name's closing bracket.
    const QByteArray line = stat.read(4096);
    // The last bracket is the right one, because the name may hold its own: in "42 (a) b) S 1" the
    // name is "a) b".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    // With the leading blank removed, index 0 is the state, field 3 of the line, so index 19 is
    // field 22.
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20)
        return {};
    const QByteArray bootid = boot.read(64).trimmed();
    if (bootid.isEmpty())
        return {};
    return bootid + ' ' + fields.at(19);
}

} // namespace platform
