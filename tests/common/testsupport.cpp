/*
 * Test helpers that act on the process they run in and on the files of the build. A child is
 * passed through the environment: startChild writes its name and argument there, and runChild in
 * the new process looks the name up in the table that registerChild filled. Logged messages meet
 * one handler, which searches the chain of living ExpectLog objects. The symbol readers run nm on
 * the object files listed by the build and file the results by source, ready for kindsused to sort
 * by pattern. Several helpers work through constructor and destructor, so their scope sets how
 * long their effect lasts.
 */
#include "testsupport.h"

#include "platform/fileopen.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

namespace
{
const char *const childvariable = "ORBILEX_TEST_CHILD";
const char *const childargument = "ORBILEX_TEST_CHILD_ARGUMENT";

// The table is a local static because registerChild runs while other files' globals are still
// being set up; the first call builds it, whatever the order of those files.
QHash<QByteArray, ChildRoutine> &children()
{
    static QHash<QByteArray, ChildRoutine> registered;
    return registered;
}
} // namespace

// The constant result lets a global variable's initialiser make the call, before main starts. A
// second routine under the same name replaces the first.
bool registerChild(const char *name, ChildRoutine routine)
{
    children().insert(QByteArray(name), routine);
    return true;
}

void startChild(QProcess &process, const char *name, const QString &argument)
{
    startChild(process, name, argument, {});
}

void startChild(QProcess &process, const char *name, const QString &argument, const QStringList &wrapper)
{
    // The environment is copied here, so whatever the caller set with qputenv beforehand reaches
    // the child, and later changes do not. runChildOnScreen relies on this.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(childvariable), QLatin1String(name));
    env.insert(QLatin1String(childargument), argument);
    process.setProcessEnvironment(env);
    // With the wrapper {"env", "A=1"} the command becomes env with the arguments "A=1" and this
    // program's path. The child's name and argument are in the environment, so the wrapper must
    // pass that on.
    if (wrapper.isEmpty())
        process.start(QCoreApplication::applicationFilePath(), {});
    else
        process.start(wrapper.first(), wrapper.mid(1) + QStringList{QCoreApplication::applicationFilePath()});
}

// The ASSERT macros return from this function only, so after a fatal failure here the calling test
// still runs on.
void runChildOnScreen(int width, int height, const char *name, const QString &argument)
{
    // Removed with its screen file when the function returns, which is after the wait for the
    // child, so the child can read the file while it starts.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.path() + QStringLiteral("/screen.json");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1, "height": %2,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    // Closing flushes the text to disk; the child must not start before that.
    file.close();
    const QByteArray kept = qgetenv("QT_QPA_PLATFORM");
    // Qt picks its platform plugin from this variable when the child creates its application. It
    // is changed in this process just long enough for startChild to copy it, and the earlier value
    // is put back straight after.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    startChild(child, name, argument);
    qputenv("QT_QPA_PLATFORM", kept);
    ASSERT_TRUE(child.waitForStarted(10000));
    // After two minutes the assertion returns, and the destructor of QProcess kills a child that
    // is still running.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
}

bool runChild(int &exitcode)
{
    const QByteArray name = qgetenv(childvariable);
    if (name.isEmpty())
        return false;
    // An unknown name gives a null pointer. The answer is then still true, with exit code 2, so
    // that the caller does not go on to run the tests inside the child and the parent sees a
    // failure.
    const ChildRoutine routine = children().value(name);
    if (!routine) {
        std::fprintf(stderr, "no child routine named %s\n", name.constData());
        exitcode = 2;
        return true;
    }
    exitcode = routine(qEnvironmentVariable(childargument));
    return true;
}

namespace
{
// Shared by PrivateHome, which sets it, and withoutfolders, which reads it. It is empty until a
// home was made and keeps its value after that home is gone.
QString &privateroot()
{
    static QString root;
    return root;
}
} // namespace

QString withoutfolders(const QString &text)
{
    // A folder or file made in the temporary folder first, so that its random name goes with it.
    const QString temp = QRegularExpression::escape(QDir::tempPath());
    // Alternatives are tried from left to right, so the longer form has to come first. With the
    // temporary folder /tmp, "/tmp/aB3x/jobs.txt" becomes "<temp>/jobs.txt"; were the bare folder
    // first, the random name would stay in the text.
    QString pattern = temp + QStringLiteral("/[^/\\s]+|") + temp;
    // The private root comes last because it is the beginning of its own temporary folder's path.
    // It catches the rest of the home, so that "<root>/.config/a" reads "<temp>/.config/a".
    if (!privateroot().isEmpty())
        pattern += QLatin1Char('|') + QRegularExpression::escape(privateroot());
    QString out = text;
    return out.replace(QRegularExpression(pattern), QStringLiteral("<temp>"));
}

// When no folder can be made the constructor leaves early: m_root stays empty, valid() is false
// and the environment is unchanged.
PrivateHome::PrivateHome()
{
    const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    // mkdtemp needs the six X at the end and writes the chosen letters over them, so afterwards
    // this array holds the real path.
    QByteArray pattern = base + "/orbilex-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    m_root = QString::fromLocal8Bit(pattern);
    privateroot() = m_root;
    const QString folders[][2] = {{"HOME", ""},
                                  {"XDG_CONFIG_HOME", "/.config"},
                                  {"XDG_DATA_HOME", "/.local/share"},
                                  {"XDG_CACHE_HOME", "/.cache"},
                                  {"XDG_STATE_HOME", "/.local/state"},
                                  {"XDG_RUNTIME_DIR", "/run"},
                                  {"TMPDIR", "/tmp"}};
    for (const auto &[name, sub] : folders) {
        const QString path = m_root + sub;
        QDir().mkpath(path);
        qputenv(name.toLatin1().constData(), QFile::encodeName(path));
    }
    // The XDG rules want the runtime folder open to its owner alone, and QStandardPaths warns when
    // it is not.
    QFile::setPermissions(m_root + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

PrivateHome::~PrivateHome()
{
    // QDir takes an empty path for the current folder, so without this test a failed constructor
    // would lead to the working folder being deleted. The variables are not set back, so the
    // object must outlive whatever uses them.
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
}

namespace
{
// The innermost living ExpectLog, from which m_outer leads to those around it; null when no
// message is expected.
ExpectLog *g_expected = nullptr;

void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg || type == QtInfoMsg) {
        return;
    }
    // The search goes from the innermost outwards and stops at the first match, so a message
    // satisfies one object only. With two nested objects that both expect "disk", the message
    // "disk full" marks the inner one and the outer one stays unseen.
    for (ExpectLog *e = g_expected; e != nullptr; e = e->m_outer) {
        if (text.contains(e->m_fragment)) {
            e->m_seen = true;
            return;
        }
    }
    // Chatter of Qt's own platform plugins is not the program's.
    if (text.startsWith(QLatin1String("QStandardPaths")) ||
        text.contains(QLatin1String("propagateSizeHints")) ||
        text.contains(QLatin1String("does not support raise()"))) {
        return;
    }
    // A non-fatal failure, which can be raised from any depth of the program's code and lets the
    // test go on.
    ADD_FAILURE() << "unexpected logged error: " << text.toStdString();
}
} // namespace

// The old head is stored in m_outer before the body replaces it, which makes the objects a stack.
ExpectLog::ExpectLog(const QString &fragment) : m_fragment(fragment), m_outer(g_expected)
{
    g_expected = this;
}

ExpectLog::~ExpectLog()
{
    // Puts back the head found at construction. This is right only when objects die in the reverse
    // order of their making, as local variables do.
    g_expected = m_outer;
    EXPECT_TRUE(m_seen) << "expected a logged message containing: " << m_fragment.toStdString();
}

void installErrorHook()
{
    qInstallMessageHandler(handler);
}

QString dataPath(const QString &relative)
{
    return qEnvironmentVariable("ORBILEX_TEST_DATA") + QLatin1Char('/') + relative;
}

int scansources(const QString &under, const QStringList &patterns, const std::function<void(const tsourceline &)> &each)
{
    // A definition opens at the left margin with its name and "(" and does not end as a declaration does.
    static const QRegularExpression definition(QStringLiteral("^[A-Za-z][\\w:<>,*& ]*?\\b((?:\\w+::)*~?\\w+)\\s*\\("));
    const QString folder = QStringLiteral(ORBILEX_SOURCE_FOLDER "/") + under;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile source(path);
        // A file that cannot be opened fails the test but does not end the walk, and it is not
        // counted.
        if (!source.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        ++files;
        // Made anew for every file, so lines above the first definition have an empty function and
        // nothing carries over from the file before.
        tsourceline at;
        at.file = QDir(folder).relativeFilePath(path);
        at.text = QString::fromUtf8(source.readAll());
        const QStringList lines = at.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            at.line = lines.at(i);
            at.number = int(i + 1);
            // "void Foo::bar(int a)" sets the function to "Foo::bar", while "void bar(int a);"
            // ends in a semicolon and leaves it as it was. This comes before the callback, so a
            // definition's first line already belongs to that definition.
            if (const QRegularExpressionMatch d = definition.match(at.line);
                d.hasMatch() && !at.line.trimmed().endsWith(QLatin1Char(';')))
                at.function = d.captured(1);
            // The same object is overwritten for the next line; a callback that wants to keep
            // something must copy it.
            each(at);
        }
    }
    return files;
}

namespace
{

// The source an object file of the build was made of: its path relative to the build folder, its CMake
// folder cut out ("source/app/CMakeFiles/orbilex_app.dir/pages/x.cpp.o" is "app/pages/x.cpp").
QString sourceofobject(const QString &object)
{
    const QString build = QStringLiteral(ORBILEX_BUILD_FOLDER "/");
    static const QRegularExpression cmakefolder(QStringLiteral("/CMakeFiles/[^/]+\\.dir/"));
    QString source = object.startsWith(build) ? object.mid(build.size()) : object;
    source = QDir::cleanPath(source.replace(cmakefolder, QStringLiteral("/")));
    // Only the leading "source/" goes. An object from elsewhere keeps its folder:
    // "tests/CMakeFiles/t.dir/a.cpp.o" ends up as "tests/a.cpp".
    if (source.startsWith(QLatin1String("source/")))
        source.remove(0, 7);
    if (source.endsWith(QLatin1String(".o")))
        source.chop(2);
    return source;
}

// The symbols used by each object file listed in listfile (one path a line), by its source: the object's
// path relative to the build folder, its CMake folder cut out ("source/app/CMakeFiles/orbilex_app.dir/
// pages/x.cpp.o" is "app/pages/x.cpp"; a probe is known by its file name alone).
QMap<QString, QStringList> readsymbols(const QString &listfile, bool byname)
{
    QMap<QString, QStringList> symbols;
    QFile list(listfile);
    if (!list.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the list of object files cannot be read: " << listfile.toStdString();
        return symbols;
    }
    QStringList objects;
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            objects << QString::fromLocal8Bit(line.trimmed());
    // Keyed by the path exactly as it is handed to nm, since nm repeats that path at the start of
    // its output lines and the lookup below depends on it.
    QHash<QString, QString> sourceof;
    for (const QString &object : std::as_const(objects)) {
        QString source = sourceofobject(object);
        if (byname)
            source = source.section(QLatin1Char('/'), -1);
        sourceof.insert(object, source);
        // Creates the entry even if no symbol follows, so an object that uses nothing is still
        // listed with an empty list.
        symbols[source];
    }
    // "path:<address or blanks> <type> <symbol>": U (undefined) and w/v (weak undefined) are taken from
    // elsewhere; W, V and u are template and inline code compiled into this object.
    static const QRegularExpression entry(QStringLiteral("^(.+?):(?:[0-9a-f]+| +) ([UwvWVu]) (.+)$"));
    // Holds "source symbol" pairs. Different symbols can read alike once demangled, and each text
    // is kept once per source, in the order first seen.
    QSet<QString> seen;
    // Keeps a long list off a single command line: 450 objects are read in runs of 200, 200 and
    // 50.
    constexpr qsizetype batch = 200;
    for (qsizetype from = 0; from < objects.size(); from += batch) {
        QProcess nm;
        nm.start(QStringLiteral(ORBILEX_NM), QStringList{QStringLiteral("--demangle"), QStringLiteral("-A")} +
                                                  objects.mid(from, batch));
        // A failure in one batch drops what earlier batches gave, so a caller gets no partial
        // result that looks complete.
        if (!nm.waitForFinished(300000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0) {
            ADD_FAILURE() << "nm cannot read the object files: " << nm.readAllStandardError().toStdString()
                          << "\n(build the program first)";
            return {};
        }
        for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
            // Most lines are defined code of the object itself: left out before the pattern is tried.
            const qsizetype colon = line.indexOf(':');
            // Counts columns after the path's colon: 16 for the address or blanks and one space
            // put the type letter at colon + 18. This relies on 64-bit addresses and on paths
            // without a colon.
            if (colon < 0 || line.size() < colon + 20 || !QByteArray("UwvWVu").contains(line.at(colon + 18)))
                continue;
            const QRegularExpressionMatch m = entry.match(QString::fromLocal8Bit(line));
            if (!m.hasMatch() || !sourceof.contains(m.captured(1)))
                continue;
            const QString &source = sourceof[m.captured(1)];
            if (!seen.contains(source + QLatin1Char(' ') + m.captured(3))) {
                seen.insert(source + QLatin1Char(' ') + m.captured(3));
                symbols[source] << m.captured(3);
            }
        }
    }
    return symbols;
}

} // namespace

// The static is filled by the first call, and later calls return the same map. An empty map after
// a failed read is kept as well, so the failure is reported once.
const QMap<QString, QStringList> &programsymbols()
{
    static const QMap<QString, QStringList> symbols = readsymbols(QStringLiteral(ORBILEX_PROGRAM_OBJECTS), false);
    return symbols;
}

QStringList programdefinitions(const QString &source)
{
    QFile list(QStringLiteral(ORBILEX_PROGRAM_OBJECTS));
    if (!list.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the list of object files cannot be read";
        return {};
    }
    QString object;
    // The same conversion as in readsymbols gives the name to compare, so the two agree on how a
    // source is called. The loop does not stop at a match: the last one listed counts.
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty() && sourceofobject(QString::fromLocal8Bit(line.trimmed())) == source)
            object = QString::fromLocal8Bit(line.trimmed());
    if (object.isEmpty()) {
        ADD_FAILURE() << "no object file of " << source.toStdString();
        return {};
    }
    QProcess nm;
    nm.start(QStringLiteral(ORBILEX_NM),
             {QStringLiteral("--demangle"), QStringLiteral("--defined-only"), object});
    if (!nm.waitForFinished(60000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0) {
        ADD_FAILURE() << "nm cannot read " << object.toStdString() << ": "
                      << nm.readAllStandardError().toStdString();
        return {};
    }
    // T marks global code. Static functions (t) and weak template or inline code (W) do not match.
    // Repeated names are kept.
    static const QRegularExpression entry(QStringLiteral("^[0-9a-f]+ T (.+)$"));
    QStringList defined;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QRegularExpressionMatch m = entry.match(QString::fromLocal8Bit(line));
        if (m.hasMatch())
            defined << m.captured(1);
    }
    return defined;
}

// Keyed by bare file name, so probes need names that differ; two alike would share one entry.
const QMap<QString, QStringList> &probesymbols()
{
    static const QMap<QString, QStringList> symbols = readsymbols(QStringLiteral(ORBILEX_PROBE_OBJECTS), true);
    return symbols;
}

QMap<QString, QMap<QString, QString>> kindsused(const QMap<QString, QStringList> &symbols,
                                                const QList<tsymbolkind> &kinds)
{
    // One pattern of every kind, each a named group, matched once a symbol.
    QStringList alternatives;
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        // Checked one by one because the joined pattern could not tell which kind is at fault.
        if (!QRegularExpression(QLatin1String(kinds[k].symbol)).isValid())
            ADD_FAILURE() << "not a pattern: " << kinds[k].symbol;
        // The number is filled in before the pattern text, so a "%1" inside that text is not taken
        // for a placeholder.
        alternatives << QStringLiteral("(?<k%1>%2)").arg(k).arg(QLatin1String(kinds[k].symbol));
    }
    const QRegularExpression any(alternatives.join(QLatin1Char('|')));
    QMap<QString, QMap<QString, QString>> used;
    for (auto object = symbols.cbegin(); object != symbols.cend(); ++object)
        for (const QString &symbol : object.value()) {
            const QRegularExpressionMatch m = any.match(symbol);
            if (!m.hasMatch())
                continue;
            // A group that took no part in the match starts at -1. A symbol counts for one kind
            // only, and where two patterns match at the same place the earlier in the list wins.
            // Sources without a match get no entry, as value() does not create one.
            for (qsizetype k = 0; k < kinds.size(); ++k)
                if (m.capturedStart(QStringLiteral("k%1").arg(k)) >= 0 &&
                    !used.value(object.key()).contains(QLatin1String(kinds[k].kind)))
                    used[object.key()].insert(QLatin1String(kinds[k].kind), symbol);
        }
    return used;
}

WaitingPipe::WaitingPipe(const QString &path) : m_path(path)
{
    // Fails when the path already exists. No thread is started then, and made() tells the test.
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (!m_made)
        return;
    m_guard = std::thread([this] {
        const QByteArray native = QFile::encodeName(m_path);
        const auto start = std::chrono::steady_clock::now();
        while (!m_stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Leaves the test five seconds to serve the reader itself. After that the opening is
            // tried about every 20 ms until the object ends, so more than one reader can be let
            // go.
            if (std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
                continue;
            // Succeeds only while a reader waits in its open.
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // Set before the close, so the flag is already true when the reader comes to the
                // end of the file.
                m_released = true;
                ::close(fd);
            }
        }
    });
}

WaitingPipe::~WaitingPipe()
{
    // The thread uses this object's members and must end before they do. It looks at the flag
    // between its short sleeps, so the join is brief.
    m_stop = true;
    if (m_guard.joinable())
        m_guard.join();
}

bracketedlanguage::bracketedlanguage()
{
    platform::setTextTranslator(
        [](const QString &english) { return QStringLiteral("xx[") + english + QLatin1Char(']'); });
}

bracketedlanguage::~bracketedlanguage()
{
    // Sets an empty translator, not the one in place before, so two of these objects must not
    // overlap.
    platform::setTextTranslator({});
}

// Has to build the same form as the translator set in the constructor.
QString bracketedlanguage::of(const char *english)
{
    return QStringLiteral("xx[%1]").arg(QString::fromUtf8(english));
}

realtracer::realtracer()
{
    int ready[2] = {-1, -1};
    int done[2] = {-1, -1};
    // Close-on-exec matters for the done pipe: a program started by the test would otherwise
    // inherit its write end and keep it open, and the tracer would not notice the close that tells
    // it to stop.
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Taken before the fork, because in the new process getpid() would give the tracer's own
    // number.
    const pid_t traced = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The tracer: only system calls from here on, as this is the fork of a program with threads.
        ::close(ready[0]);
        ::close(done[1]);
        const char seized = ::ptrace(PTRACE_SEIZE, traced, nullptr, nullptr) == 0 ? 1 : char(errno);
        if (::write(ready[1], &seized, 1) != 1 || seized != 1)
            ::_exit(1);
        for (;;) {
            // Nothing is ever written to this pipe; its closing is the message. The timeout also
            // paces the loop, so a stopped program may wait some 20 ms for its signal.
            pollfd told{done[0], POLLIN, 0};
            if (::poll(&told, 1, 20) != 0)
                break;
            // A signal for the traced program stops it until its tracer lets it go on with it.
            int status = 0;
            if (::waitpid(traced, &status, WNOHANG | __WALL) == traced && WIFSTOPPED(status)) {
                // For SIGTERM the upper bits are 0 and the stop signal is 15, which is handed on
                // so that the program receives it. A group stop is no delivery of a signal, so the
                // program is resumed with 0.
                const bool groupstop = (status >> 16) == PTRACE_EVENT_STOP;
                ::ptrace(PTRACE_CONT, traced, nullptr,
                         reinterpret_cast<void *>(groupstop ? 0L : long(WSTOPSIG(status))));
            }
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    if (pid < 0) {
        m_error = QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(ready[0]);
        ::close(done[1]);
        return;
    }
    m_pid = pid;
    m_done = done[1];
    char seized = 0;
    ssize_t n = 0;
    // The parent has closed its own write end, so a tracer that dies before reporting makes this
    // read return 0 instead of blocking.
    do {
        n = ::read(ready[0], &seized, 1);
    } while (n < 0 && errno == EINTR);
    ::close(ready[0]);
    m_attached = n == 1 && seized == 1;
    if (!m_attached)
        m_error = QStringLiteral("the system refused the tracer: ") +
                  QString::fromLocal8Bit(std::strerror(n == 1 ? int(seized) : EIO));
}

realtracer::~realtracer()
{
    // Must come before the wait: the tracer leaves its loop only once this end is closed. The wait
    // then collects it, so no dead process is left behind.
    if (m_done >= 0)
        ::close(m_done);
    if (m_pid > 0) {
        int status = 0;
        while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace testsupport
