#pragma once
// Program files fetched from the maker's web site: the new installer that the version check found,
// and the support tool. The host is configuration (see setmakerwebsite); nothing here knows it.
// Downloads show progress on the given progress object and keep the window alive.

#include "foundation/qvlpost.h"

#include <QString>
#include <QStringList>

#include <functional>

// The maker's web site, e.g. "https://downloads.example" or "http://127.0.0.1:8080" in tests; a
// host without a scheme gets "https://". Empty: no download is possible.
void setmakerwebsite(const QString &site);
QString makerwebsite();

// The installer web service (a SOAP address) and its account's password enciphered as
// hexadecimal; both configuration. The sender address of its notices.
struct tinstallerservice {
    QString address;
    QString passwordhex;
    QString fromaddress;
};
void setinstallerservice(const tinstallerservice &service);
const tinstallerservice &installerservice();

// Where download and move failures are shown; the window layer installs its warning. Without a
// handler they go to the log.
using tsoftwarewarning = std::function<void(const QString &text)>;
void setsoftwarewarninghandler(tsoftwarewarning handler);
// Where the update cycle's diagnostics (DEBUG switch) are shown; without a handler, the log.
void setsoftwareinfohandler(tsoftwarewarning handler);

// The label that shows the update cycle's progress; an empty text clears it.
using tsoftwarelabel = std::function<void(const QString &text)>;

// The installer the update cycle keeps up to date beside the program: "QVLInstaller.exe".
extern const QString cycleinstallername;
// The installer service's name for the downloads folder on the maker's host.
extern const QString serverdownloadsfolder;

class tnewsoftware
{
public:
    tnewsoftware() = default;

    tqvlprogress *AProgressbar = nullptr; // not owned
    QStringList toinstalllist;
    QString errorstr;
    // After getnewsoftware: the whole file arrived (it may still not have been put in place).
    bool fetched = false;
    // False when the caller shows errorstr itself: a file that cannot be put in place is then not
    // warned about here as well.
    bool reportfailures = true;

    // Downloads exename from webfolder ("/html/downloads/" when empty) into exefolder, created when
    // missing. True when the whole file arrived and replaced the file of that name; otherwise errorstr
    // says why, the file there stays as it was and no temporary file is left. False when the temporary
    // file of an earlier run could not be removed. With emailto a notice goes through the installer
    // service and is logged in QVLInstaller.log.
    bool getnewsoftware(const QString &exefolder, const QString &exename,
                        const QString &webfolder = QString(), const QString &emailto = QString(),
                        const QString &emailnotes = QString());
    // Keeps up to ten numbered backups of the live file (name.X01 newest) and moves the downloaded
    // file into the live folder. True when the downloaded file was moved.
    bool installnewsoftware(const QString &downloadfolder, const QString &livefolder, const QString &exename,
                            const QString &emailname, const QString &emailbody, const QString &sitename);

    // Asks the installer service for the date of each file: exepath names one file, or a ".progstxt"
    // list of names; the files are those in exepath's folder. Answer lines (name=size|date) of files
    // here that are older than the server's are kept in toinstalllist (every line under a
    // debugger). Failed calls are collected in errorstr and the next name is asked. True when
    // toinstalllist is not empty.
    bool checknewsoftware(const QString &exepath, const QString &aWebFolder, const tsoftwarelabel &label);
    // Brings cycleinstallername in ExePath up to date: downloaded into "new" and installed with a
    // backup when missing or when the server has a newer one. A failure shows on the label.
    void CheckInstaller(const QString &ExePath, const tsoftwarelabel &label);
    // CheckInstaller for ThisProgram's folder, then starts the installer from there (elevated) with
    // ThisProgram as its parameter. True when it started.
    bool LaunchInstaller(const QString &ThisProgram, const tsoftwarelabel &label);

    // "<files folder>logs/", created when missing.
    QString logfolder();
    // The address getnewsoftware fetches.
    static QString downloadaddress(const QString &exename, const QString &webfolder);
    // The temporary download file in the local data folder.
    static QString tempdownloadfile();

private:
    void warn(const QString &text);
    void inform(const QString &text);
    QString sendnotice(const QString &emailto, const QString &subject, const QStringList &body);
    void appendinstallerlog(const QStringList &lines);

    QString flogfolder;
};
