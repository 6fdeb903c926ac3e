#pragma once
// Shared test helpers: the error hook and temporary folders.

#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport
{

// Any qWarning/qCritical that a test does not expect fails that test. A test that expects
// one creates an ExpectLog naming a piece of the text; it fails if nothing matching came.
class ExpectLog
{
public:
    explicit ExpectLog(const QString &fragment);
    ~ExpectLog();
    ExpectLog(const ExpectLog &) = delete;
    ExpectLog &operator=(const ExpectLog &) = delete;
    bool seen() const { return m_seen; }

public:
    QString m_fragment;
    bool m_seen = false;
    ExpectLog *m_outer = nullptr;
};

// Installs the message handler and the listener; called by the test main.
void installErrorHook();

// A home of the run's own: HOME, the XDG folders and TMPDIR point into a new temporary folder for
// its lifetime, which is removed afterwards. Made before the application object.
class PrivateHome
{
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;
    bool valid() const { return !m_root.isEmpty(); }
    QString root() const { return m_root; }

private:
    QString m_root;
};

// The text with the run's temporary folders cut out: the private home, and each folder or file made
// directly in its temporary folder (a QTemporaryDir's random name), each replaced by "<temp>". A
// search for a short name in a message or log that names a path judges this, so the random letters
// of a folder's name can never make it pass or fail. What lies below such a folder (the names a
// test chose) is kept.
QString withoutfolders(const QString &text);

// A named pipe (FIFO) at path, made by the constructor. A reader that waits for a writer at its open
// is let go after a few seconds (the pipe is opened for writing and closed again, which reads as an
// empty file), so a routine that would wait for ever fails its test instead of hanging it.
class WaitingPipe
{
public:
    explicit WaitingPipe(const QString &path);
    ~WaitingPipe();
    bool made() const { return m_made; }
    // True when a reader had to be let go.
    bool released() const { return m_released.load(); }
    WaitingPipe(const WaitingPipe &) = delete;
    WaitingPipe &operator=(const WaitingPipe &) = delete;

private:
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::thread m_guard;
};

// A path inside the tests' data folder (tests/data).
QString dataPath(const QString &relative);

// One line of the program's sources, as a test that reads them for a rule sees it.
struct tsourceline {
    QString file;     // its file, relative to the folder walked
    QString text;     // the whole file
    int number = 0;   // counted from 1
    QString line;     // as written
    QString function; // the function whose body holds it: the last definition at the left margin above it
};

// Walks the program's sources below source/<under> (the whole of source/ when empty), every file whose
// name matches one of patterns, and gives each of their lines to each, in order. Returns the number of
// files read; a file that cannot be read fails the calling test.
int scansources(const QString &under, const QStringList &patterns, const std::function<void(const tsourceline &)> &each);

// The symbols each object file of the program's libraries (and of the program and its modules) uses, by
// the source file it was made of, relative to source/ ("app/pages/importexport.cpp"): those it takes
// from elsewhere (undefined in it) and the template and inline code compiled into it (weak), demangled.
// What a source calls is judged here by its kind, whatever the spelling in the text. Read once a run
// with the build's nm; an object that cannot be read fails the calling test.
const QMap<QString, QStringList> &programsymbols();
// The routines the object file of one source of the program (as programsymbols names it) defines for
// other sources to call (its global code), demangled; empty, and the calling test failed, when there is no
// such object.
QStringList programdefinitions(const QString &source);
// The same for the tests' probes (tests/app/probes: one spelling of a kind of call each), by their file
// name ("stdrename.cpp"), so that a scan shows it sees each spelling as its kind.
const QMap<QString, QStringList> &probesymbols();

// A kind of call, as the symbols of its spellings read: a name and a pattern of the demangled symbol.
struct tsymbolkind {
    const char *kind;
    const char *symbol;
};
// For each source in symbols, the kinds of calls it makes, each with the first symbol seen of that kind.
QMap<QString, QMap<QString, QString>> kindsused(const QMap<QString, QStringList> &symbols,
                                                const QList<tsymbolkind> &kinds);

// A child: a routine a test runs in a process of its own (this test program started again, e.g.
// to be killed at a random moment). Registered at load time under a name; the test main runs it in
// place of the tests when the environment names it. The routine's result is the process's exit code.
using ChildRoutine = int (*)(const QString &argument);
bool registerChild(const char *name, ChildRoutine routine);

// Starts this test program as the child registered under name, passing it argument.
void startChild(QProcess &process, const char *name, const QString &argument);
// The same under a wrapper program (its path and arguments first: a tracer, "env" with settings).
void startChild(QProcess &process, const char *name, const QString &argument, const QStringList &wrapper);

// Runs the child registered under name on an offscreen screen of its own of width x height and
// expects it to end normally with exit code 0 (its error output shown otherwise).
void runChildOnScreen(int width, int height, const char *name, const QString &argument);

// Called by the test main: runs the child the environment names, if any. False when there is none.
bool runChild(int &exitcode);

// While it lives, a process of its own traces this test program (ptrace, as a debugger attached to it
// does), passing on every signal the program gets meanwhile; its end detaches it. attached() is false,
// and error() says why, when the system refused the tracer.
class realtracer
{
public:
    realtracer();
    ~realtracer();
    realtracer(const realtracer &) = delete;
    realtracer &operator=(const realtracer &) = delete;
    bool attached() const { return m_attached; }
    QString error() const { return m_error; }

private:
    int m_pid = -1;
    int m_done = -1;
    bool m_attached = false;
    QString m_error;
};

// While it lives, every text the program looks up in its language reads "xx[<english>]", so that a test
// sees which texts went through the translation; of() is what a looked-up English text then reads.
class bracketedlanguage
{
public:
    bracketedlanguage();
    ~bracketedlanguage();
    bracketedlanguage(const bracketedlanguage &) = delete;
    bracketedlanguage &operator=(const bracketedlanguage &) = delete;
    static QString of(const char *english);
};

} // namespace testsupport
