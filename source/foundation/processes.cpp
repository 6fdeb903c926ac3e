/*
 * Starts programs, documents and addresses, waits for programs to end, and lists or kills running
 * ones. The shell calls pass through shellexecutewithverb, which resolves the name and then either
 * starts an executable detached or hands the target to the desktop. Waiting goes through
 * shellrunandwait, which keeps the application's events moving and gives up once a shared quit
 * flag is set; that flag stays set until clearshellwaitquit. startprocess, processrunning and
 * endprocess work instead on a handle that the caller holds and polls.
 */
#include "foundation/processes.h"

#include "foundation/fileroutines.h"
#include "platform/filelookup.h"
#include "platform/fileopen.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

int lastshellresult = 0;

namespace
{

// STILL_ACTIVE: the exit code of a program that has not ended.
constexpr int stillactive = 259;

// The flag outlives a single wait: once set, it also ends a later wait as soon as that wait asks
// its callback, until clearshellwaitquit resets it.
bool &waitquit()
{
    static bool flag = false;
    return flag;
}

// Notices the application's quit request while a wait pumps events.
class quitwatcher : public QObject
{
public:
    quitwatcher()
    {
        // The filter hangs on the application object, where the quit event is delivered. Without
        // an application object nothing is installed, and the wait runs without a watcher.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }
    ~quitwatcher() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }
    quitwatcher(const quitwatcher &) = delete;
    quitwatcher &operator=(const quitwatcher &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            requestshellwaitquit();
        // False passes the event on, so the quit is noted here and still gets its normal handling.
        return false;
    }
};

// The program to start for a file: an executable file, or a program name found on the search path.
// Empty for documents, folders and addresses.
QString executablefor(const QString &file)
{
    if (isaddress(file))
        return QString();
    // A bare name is sought on the search path first and then falls through to a file of that name
    // in the current folder. A name with a slash skips the search.
    if (!file.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(file);
        if (!found.isEmpty())
            return found;
    }
    const QFileInfo info(file);
    // isFile is needed because folders usually carry the execute permission too and would pass
    // isExecutable alone.
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    return QString();
}

QString diskname(const QString &file)
{
    return isaddress(file) ? file : platform::findPath(file);
}

QStringList splitparams(const QString &params)
{
    // Quotes group words: -o "my file.txt" becomes the two arguments -o and my file.txt.
    return QProcess::splitCommand(params);
}

} // namespace

bool isaddress(const QString &file)
{
    return file.contains(QLatin1String("://")) ||
           file.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

bool shellexecutewithverb(const QString &file, const QString &params, const QString &folder, int &errorcode,
                          int showmode, const QString &verb)
{
    // Windows have no show mode here, and the uses of "runas" in this program (registering the URL
    // protocol, ending another program of the user) need no elevation: every verb starts the file.
    Q_UNUSED(showmode);
    Q_UNUSED(verb);
    errorcode = 0;
    // The resolved target decides the branch. An executable is started with its parameters, a
    // missing file gives ErrorFileNotFound, and the rest, such as an existing report.pdf or an
    // address, goes to the desktop, which receives neither the parameters nor the folder.
    const QString target = diskname(file.trimmed());
    const QString workdir = folder.isEmpty() ? QString() : platform::findPath(folder);
    const QString program = executablefor(target);
    bool ok = false;
    if (!program.isEmpty()) {
        ok = platform::startDetached(program, splitparams(params), workdir);
        if (!ok)
            errorcode = platform::ErrorAccessDenied;
    } else if (!isaddress(target) && !QFileInfo::exists(target)) {
        errorcode = platform::ErrorFileNotFound;
    } else {
        ok = platform::openWithDesktop(target);
        if (!ok)
            errorcode = platform::ErrorGenFailure;
    }
    // Written on failure alone, so a successful start leaves the earlier value standing.
    if (!ok)
        lastshellresult = errorcode;
    return ok;
}

bool shellrun(const QString &file, const QString &params, const QString &folder, int &errorcode, int showmode)
{
    return shellexecutewithverb(file, params, folder, errorcode, showmode, QString());
}

bool shellrunelevated(const QString &file, const QString &params, const QString &folder, int &errorcode,
                      int showmode)
{
    return shellexecutewithverb(file, params, folder, errorcode, showmode, QStringLiteral("runas"));
}

bool shellopenfile(const QString &file)
{
    int errorcode = 0;
    return shellrun(file, QString(), QString(), errorcode, swshow);
}

bool shellrunandwait(const QString &file, const QString &params, const QString &folder, int &exitcode,
                     int showmode)
{
    Q_UNUSED(showmode);
    const QString target = diskname(file.trimmed());
    const QString program = executablefor(target);
    if (program.isEmpty()) {
        // A document or address: handed to the desktop, which gives nothing to wait for.
        int errorcode = 0;
        if (!shellrun(target, params, folder, errorcode, swshow)) {
            exitcode = 1;
            return false;
        }
        exitcode = 0;
        lastshellresult = 0;
        return true;
    }
    platform::Process process;
    if (!process.start(program, splitparams(params),
                       folder.isEmpty() ? QString() : platform::findPath(folder))) {
        exitcode = 1;
        return false;
    }
    // The program's events keep being processed (timers fire, windows paint: callers must expect
    // re-entry). A quit request ends the wait so that the program can close normally.
    quitwatcher watcher;
    // The callback pumps events and then answers whether to go on waiting. After an early end
    // exitcode is stillactive, a value outside the 0 to 255 of a normal exit here, and
    // lastshellresult keeps its former value.
    const bool ended = process.waitForEnd([] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        return !shellwaitquitrequested();
    });
    if (!ended) {
        exitcode = stillactive;
        return false;
    }
    exitcode = process.exitCode();
    lastshellresult = exitcode;
    return true;
}

bool runandwait(const QString &file, const QString &params)
{
    int exitcode = 0;
    return shellrunandwait(file, params, QString(), exitcode, swshow);
}

void requestshellwaitquit()
{
    waitquit() = true;
}

void clearshellwaitquit()
{
    waitquit() = false;
}

bool shellwaitquitrequested()
{
    return waitquit();
}

void startprocess(const QString &program, const QString &params, int showmode, QString &errortext,
                  tstartupinformation &startupinfo, tprocessinformation &processinfo)
{
    startupinfo.showmode = showmode < 0 ? swshow : showmode;
    // Resetting first drops a handle the caller still held and makes sure that a failed start
    // leaves an empty one.
    processinfo = tprocessinformation();
    const QString commandline = params.isEmpty() ? program : program + QLatin1Char(' ') + params;
    auto process = std::make_shared<platform::Process>();
    if (!process->start(platform::findPath(program), splitparams(params))) {
        errortext = QStringLiteral("Cannot start the application ") + commandline + QLatin1Char(' ') +
                    process->errorText();
        return;
    }
    errortext.clear();
    // The pid must be read before the move below, which empties the local pointer.
    processinfo.processid = process->pid();
    processinfo.process = std::move(process);
}

bool processrunning(tprocessinformation &processinfo, int &exitcode)
{
    // An empty or never started handle counts as ended; exitcode is left untouched in this case.
    if (!processinfo.process || !processinfo.process->started()) {
        endprocess(processinfo);
        return false;
    }
    if (processinfo.process->running()) {
        exitcode = stillactive;
        return true;
    }
    // The exit code is taken before the handle is reset, since the reset may destroy the process
    // object it comes from.
    exitcode = processinfo.process->exitCode();
    processinfo = tprocessinformation();
    return false;
}

void endprocess(tprocessinformation &processinfo)
{
    if (processinfo.process && processinfo.process->started() && processinfo.process->running())
        processinfo.process->terminate();
    processinfo = tprocessinformation();
}

QString processidtext()
{
    return QString::number(static_cast<qint64>(::getpid()));
}

bool getprocesslist(QStringList &list)
{
    const QStringList names = platform::runningProcessNames();
    list.append(names);
    return !names.isEmpty();
}

void killprocessbyname(const QString &exename)
{
    const QString wanted = exename.trimmed();
    // An empty name must stop here: a process with an empty command line gives an empty listed
    // name, which would match it and be killed.
    if (wanted.isEmpty())
        return;
    const pid_t self = ::getpid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : pids) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Entries of /proc that are not numbers, such as sys or net, are no processes. The
        // program's own pid is skipped so that it cannot kill itself by name.
        if (!ok || pid <= 0 || pid == self)
            continue;
        // Only this user's processes can be read (and ended). The name is the executable's, or the
        // first word of the command line as the process list shows it.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe.isEmpty())
            continue;
        QString listed;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray all = cmdline.readAll();
            // Arguments in cmdline are separated by null bytes, so /usr/bin/tool, a null and
            // --fast give tool. This catches scripts, whose exe link points to the interpreter.
            listed = QFileInfo(QFile::decodeName(all.left(all.indexOf('\0')))).fileName();
        }
        if (QFileInfo(exe).fileName().compare(wanted, Qt::CaseInsensitive) == 0 ||
            listed.compare(wanted, Qt::CaseInsensitive) == 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}
