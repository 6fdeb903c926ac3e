#pragma once
// Starting, watching and ending other programs.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform
{
class Process;
}

// Show modes of a started program's window; a negative one means normal.
constexpr int swhide = 0;
constexpr int swshownormal = 1;
constexpr int swshowminimized = 2;
constexpr int swshowmaximized = 3;
constexpr int swshow = 5;

// The error code of the last failed start, or the exit code of the last program waited for.
extern int lastshellresult;

// True for an address (a URL or a mailto: link) rather than a file.
bool isaddress(const QString &file);

// Starts a program, a document or a URL. The verb "runas" asks for elevation; other verbs and the
// empty verb start the file or hand it to the desktop's default handler.
bool shellexecutewithverb(const QString &file, const QString &params, const QString &folder, int &errorcode,
                          int showmode, const QString &verb);
bool shellrun(const QString &file, const QString &params, const QString &folder, int &errorcode,
              int showmode);
bool shellrunelevated(const QString &file, const QString &params, const QString &folder, int &errorcode,
                      int showmode);
bool shellopenfile(const QString &file);

// Starts the file and waits for it while the program's events keep being processed. A quit request
// (requestshellwaitquit) ends the wait with false so the program can close normally; the started
// program is left running.
bool shellrunandwait(const QString &file, const QString &params, const QString &folder, int &exitcode,
                     int showmode);
bool runandwait(const QString &file, const QString &params);
// Set by the program when it is asked to quit; ends any running wait. Cleared by clearshellwaitquit.
void requestshellwaitquit();
void clearshellwaitquit();
bool shellwaitquitrequested();

struct tstartupinformation {
    int showmode = swshow;
};

// The handle of a started process; empty when none is held.
struct tprocessinformation {
    std::shared_ptr<platform::Process> process;
    qint64 processid = 0;
};

void startprocess(const QString &program, const QString &params, int showmode, QString &errortext,
                  tstartupinformation &startupinfo, tprocessinformation &processinfo);
// True while the process runs; when it has ended its handle is released and exitcode set.
bool processrunning(tprocessinformation &processinfo, int &exitcode);
void endprocess(tprocessinformation &processinfo);

QString processidtext();
// Adds the executable name of every running process; true when any was added.
bool getprocesslist(QStringList &list);
// Ends (kills) every process of this user whose executable name equals the name, case ignored.
void killprocessbyname(const QString &exename);
