#pragma once
// TQVLFtp, the FTP client of the upload routes, over libcurl: fixed time-outs, a proxy from
// ProxySettings.ini (a web proxy that tunnels the FTP session), a session log flushed to the day log
// "<local data folder>QVLFTP/<DDMMYY>.FTPLOG", numbered error codes, creation of missing server
// folders, and uploads that never leave a half-written file under its final name (the file goes up
// under a temporary name, is checked in the server's listing and only then renamed).
//
// Nothing raises to the caller: every failure sets errcode and errmessage, writes "Error ", the code
// right-aligned to 6 characters, a blank and the message to the log, and gives a false (or non-zero)
// result. Passwords never reach the log.
//
// One libcurl handle serves the object's life, so the control connection is logged in once and
// reused by every later command and transfer. Server paths are kept absolute on our side (from the
// server's PWD), so a connection that libcurl has to open again works in the same folder.
//
// Main thread only. Every log line, and every few milliseconds while a request runs, the transfer pump
// (qvlpost.h) runs so the window stays alive and the progress is shown; a request runs on a thread of
// its own meanwhile. A call made from inside that pump while a command runs fails as "busy".

#include "foundation/qvlpost.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct tqvlftprequest;
struct tftpsockets;

// One entry of a server listing.
struct tftplistitem {
    QString name;
    qint64 size = -1;   // -1 when the server gives none
    QDateTime modified; // local time; invalid when the server gives none
    bool isfolder = false;
};

// Listing parsers. MLSD lines ("fact=value;... name", times in UTC) and LIST lines in the Unix
// ("-rw-r--r-- 1 owner group 1234 Jan 15 10:00 name") and DOS/IIS ("01-15-24 10:00AM 1234 name")
// forms. "." and ".." entries and lines that fit no form are left out. now decides the year of Unix
// lines that give a time instead of a year.
QList<tftplistitem> parseftpmlsd(const QByteArray &listing);
QList<tftplistitem> parseftplist(const QByteArray &listing, const QDateTime &now);

// Shows the transfer log for displaylog. The window layer installs one over its text viewer; without
// one nothing is shown and a failure's warning goes to the program's log.
class tftplogviewer
{
public:
    virtual ~tftplogviewer() = default;
    // Shows the file modally; returns when the viewer is closed.
    virtual void showlogfile(const QString &filename) = 0;
    virtual void showwarning(const QString &text) = 0;
};
// Not owned; nullptr removes it.
void setftplogviewer(tftplogviewer *viewer);

class TQVLFtp
{
public:
    // Keeps its own progress object (never shown).
    TQVLFtp();
    // The progress object is not owned and must outlive the client.
    explicit TQVLFtp(tqvlprogress *aProgressBar);
    // Saves the log when allowed and closes the connection.
    ~TQVLFtp();
    // The progress object the transfers report to from now on (not owned; nullptr: the client's own).
    void setprogress(tqvlprogress *aProgressBar);
    // The progress starts over for a file of this size (unknown below 0): nothing of it sent yet.
    void startprogress(qint64 size);
    TQVLFtp(const TQVLFtp &) = delete;
    TQVLFtp &operator=(const TQVLFtp &) = delete;

    // Site, user, password, passive mode; binary transfers. A site "!script" (case ignored) turns
    // external-script mode on; "name:port" takes the port from the text after ":", and a site without
    // one is reached on the FTP port (21, or the one SetOptions gave), never on the port of the site
    // set before it. While a run holds the client (beginrun) nothing changes, the log says so and the
    // result is false: the run's files go to the site it began with, whatever another window picks
    // meanwhile.
    bool SetHost(const QString &aSiteName, const QString &aUserName, const QString &aPassword, bool aPassive);
    // A run of uploads to one site: the site is set as SetHost sets it and held until endrun. False,
    // and nothing changes, while another run holds the client (the events a transfer lets through may
    // start one).
    bool beginrun(const QString &aSiteName, const QString &aUserName, const QString &aPassword, bool aPassive);
    void endrun();
    bool inrun() const { return m_inrun; }
    // Port (also for every site set later that names none), and whether a passive data connection
    // goes to the control host instead of the address the server names.
    void SetOptions(int aPort, bool aUseControlHost);
    // Applies a proxy settings file (nothing when it is missing or names no host).
    void SetProxyINI(const QString &aFileName);
    QString GetProxyINI() const { return pProxyIni; }

    bool makeconnection();
    // Closes the connection; true unless that failed (error 202).
    bool disconnect();
    bool connected() const { return connectionmade; }

    // Changes to a server folder (relative to the current one, or absolute), creating it when
    // missing and Automakedir is set. An empty name, or no connection, succeeds at once.
    bool ftpcd(const QString &directoryname);
    // The server's current folder; empty on failure.
    QString getcurrentworkingdirectory();
    bool readcurrentworkingdirectory();

    // Fetches the listing of the current folder into listing().
    bool getlisting();
    const QList<tftplistitem> &listing() const { return m_listing; }
    // ignorecase compares names without regard to letter case. filesize is -1 when not found.
    bool fileexists(const QString &reqfilename, bool ignorecase, qint64 &filesize);
    bool folderexists(const QString &reqfilename, bool ignorecase);

    // Files whose extension (".OMA") equals ext or matches it as a "*" pattern, letter case ignored.
    // Sizes as decimal text, times in the program's date-time format. A list given as nullptr is
    // not filled.
    void scandirectory(const QString &ext, QStringList *filelist, QStringList *sizelist,
                       QStringList *timelist, bool clearlists);
    // Files whose names match the "*" pattern (case ignored), or with aExcludeMatch those that do
    // not. The lists are emptied first.
    void ScanDirectoryForFiles(const QString &aMatchStr, QStringList &FileList, bool aExcludeMatch);
    void ScanDirectoryForFiles(const QString &aMatchStr, QStringList &FileList, QStringList &SizeList,
                               QStringList &DateList, bool aExcludeMatch);
    // Files whose name without extension equals filename (case ignored); sizes right-aligned to 6.
    // Only when connected; a failed listing marks the object as not connected.
    void scandirectoryformatchfilename(const QString &filename, QStringList &filelist, QStringList &sizelist,
                                       QStringList &timelist);
    void findsubfolders(QStringList &folderlist);

    // Sends a local file; true only when it arrived under targetname (after the rename when
    // putviarename is set). sourcesize -1 skips the size check. A transfer, size check or rename that
    // fails deletes what it put under the sending name; errmessage names it when it stays.
    bool uploadfile(const QString &sourcename, const QString &targetfolder, const QString &targetname,
                    qint64 sourcesize, bool deleteafter, bool deleteremote);
    // Fetches a server file into targetfolder/targetname through a ".$$$" work file; 0 on success,
    // else the error code. Stops at the first failure, leaving an existing target untouched.
    int downloadfile(const QString &sourcename, const QString &targetfolder, const QString &targetname,
                     qint64 sourcesize, bool deleteafter);
    bool deletefile(const QString &filename);
    // Files matching ext (as scandirectory) modified before now minus daystokeep days.
    void deleteoldfiles(const QString &ext, int daystokeep);
    void findoldfiles(const QString &ext, int daystokeep, QStringList *oldfilelist);
    // Renames on the server; true when the server then reports a size above 0 for aTo.
    bool Rename(const QString &aFrom, const QString &aTo);
    bool sendnoop();

    // Binary when aBinary or ForceBinary is set, else ASCII. Always true.
    bool SetTransferType(bool aBinary);
    bool gettransfertype() const { return m_binary; }
    // True when any of the file's first 1000 bytes is 128 or above, or the file cannot be read.
    static bool IsBinary(const QString &aFileName);

    int initerror();
    // Stores the code and the message, logs the error line and saves the log; returns the code.
    // The first form is for failures without a message of their own.
    int seterror(int code);
    // An empty failure message is replaced by the code as text.
    int seterror(const QString &failuremessage, int code);

    void addlog(const QString &text);
    void savelog();
    // Writes the pending log to "<local data folder>ftpdisplay.log", shows it and deletes the file.
    void displaylog();
    // 1 when not in external-script mode or when the script does not exist; else the script's exit code.
    int RunExternalScript(const QString &aScriptName);

    // Takes aclient (a libcurl easy handle; the object owns it from now on) in place of its own: the
    // old client's connection is closed and the old client freed. True when an old client was
    // replaced. While a command runs (busy) or when aclient is the client held, nothing changes and
    // false is the result; the caller then keeps aclient.
    bool setidftp(void *aclient);

    // The day log's path for today.
    static QString daylogfilename();

    QString errmessage;
    int errcode = 0;
    QString ftpcddir;                // the folder last asked for
    QString currentworkingdirectory; // as last read from the server
    bool connectionmade = false;
    int timeoutval = 15; // seconds, for connecting, replies and stalled transfers
    QStringList loglist; // lines not yet saved
    QString logname;     // the day log last written
    bool savelogallowed = true;
    bool putviarename = true;
    bool putviasub = false;
    bool dontcareaboutsize = false;
    bool ForceBinary = false;
    bool qvlftpappendmode = false;
    bool Automakedir = true;

private:
    bool perform(tqvlftprequest &request);
    // Sends commands; all must succeed, or with onlylast only the last one.
    bool command(const QList<QByteArray> &commands, QString &message, QStringList *replies = nullptr,
                 bool onlylast = false);
    bool fetchlisting(QList<tftplistitem> &items, QString &message);
    bool remotesize(const QString &path, qint64 &size, QString &message);
    bool renameonserver(const QString &from, const QString &to, QString &message);
    bool deleteonserver(const QString &name, QString &message);
    bool changefolder(const QString &path, QString &message);
    bool send(const QString &sourcename, const QString &sendname, QString &message);
    bool fetch(const QString &sourcename, const QString &workfile, QString &message);
    const tftplistitem *finditem(const QString &name, bool ignorecase, bool folder) const;
    bool listforscan();
    QString serverpath(const QString &name) const;
    QString scrub(const QString &text) const;
    void closeconnection();

    // Declared before the handles: the connections' sockets are closed through it as they go.
    std::unique_ptr<tftpsockets> m_sockets;
    void *idftp1 = nullptr;  // the libcurl handle
    void *m_multi = nullptr; // its multi handle, which keeps the connection between requests
    bool pUsingExternal = false;
    std::unique_ptr<tqvlhiddenprogress> pLocalProgressBar;
    tqvlprogress *pProgressBar = nullptr;
    QString pProxyIni;

    QString m_host;
    int m_port = 21;
    int m_optionport = 21; // the port of a site that names none
    QString m_user;
    QString m_password;
    bool m_passive = true;
    bool m_usecontrolhost = false;
    bool m_binary = true;
    tproxysettings m_proxy;
    QString m_cwd = QStringLiteral("/"); // absolute server folder that paths are built from
    int m_mlsd = -1;                     // server takes MLSD: -1 not yet known, 0 no, 1 yes
    QList<tftplistitem> m_listing;
    bool m_busy = false;
    bool m_inrun = false;
    void sethost(const QString &aSiteName, const QString &aUserName, const QString &aPassword, bool aPassive);
};
