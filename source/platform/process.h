#pragma once
// Starting other programs, watching them and opening documents or addresses with the desktop.

#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace platform
{

// One started program. The object does not end the program when it is destroyed.
class Process
{
public:
    Process() = default;
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // Starts the program (looked up on PATH when the name holds no "/") in the working folder
    // (empty: the current one). On failure errorText() says why.
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder = {});

    // True while the program runs. Once it ended, exitCode() holds its exit code (128 + the signal
    // number when a signal ended it) and the call returns false.
    bool running();

    // Waits until the program ends, calling whileWaiting about every 50 ms so the caller can pump
    // events. When whileWaiting returns false the wait is given up (the program keeps running) and the
    // result is false. True when the program ended; its exit code is then in exitCode().
    bool waitForEnd(const std::function<bool()> &whileWaiting = {});

    // Ends a running program at once (SIGKILL) and collects it; exit code 0 like a terminated program.
    void terminate();

    bool started() const { return m_pid > 0; }
    qint64 pid() const { return m_pid; }
    int exitCode() const { return m_exitCode; }
    bool crashed() const { return m_crashed; }
    // Why start() failed: the system's message and the Windows code of the cause.
    QString errorText() const { return m_errorText; }
    int errorCode() const { return m_errorCode; }

private:
    bool collect(bool block);

    pid_t m_pid = 0;
    bool m_ended = false;
    bool m_crashed = false;
    int m_exitCode = 0;
    int m_errorCode = 0;
    QString m_errorText;
};

// Starts a program that runs on by itself; this process never waits for it.
bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder = {},
                   QString *errorText = nullptr);

// Starts a program and waits for it as Process::waitForEnd does. On success *exitCode is the
// program's exit code; when it cannot start, *exitCode is 1 and the result false.
bool runAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder,
                int *exitCode, const std::function<bool()> &whileWaiting = {}, QString *errorText = nullptr);

// Opens a document, folder or URL with the desktop's program for it (xdg-open), its output dropped.
bool openWithDesktop(const QString &fileOrUrl, QString *errorText = nullptr);
// The same, and once the opener has ended, done(true) when it opened the address; done(false) when it
// could not start or ended with an error (no program for it, no browser). Its output is dropped, since
// an address may carry an account's password. done runs on the calling thread's event loop, never
// inside this call.
void openWithDesktop(const QString &fileOrUrl, std::function<void(bool opened)> done);
// Replaces the desktop opener (tests); an empty function restores xdg-open.
using DesktopOpener = std::function<bool(const QString &fileOrUrl, QString *errorText)>;
void setDesktopOpener(DesktopOpener opener);

// The executable names of the running processes (from /proc).
QStringList runningProcessNames();

// What tells a running process from any other that had or will have its number: the machine's boot and
// the process's start within it. Empty when no process has the number (or it cannot be read).
QByteArray processIdentity(qint64 pid);

} // namespace platform
