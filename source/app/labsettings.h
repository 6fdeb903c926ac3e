#pragma once
// The laboratories' upload ini files: one "<lab id>upload.ini" per laboratory in the laboratory
// folder. Reading the list of laboratories, reading one laboratory's settings (the route, folders,
// account, corrections and control-shape values), per-account look-ups, and fetching the latest
// file from the maker's site and merging it into the local one.
//
// Everything here is plain: no widgets, no message boxes. The main window (tracerfm_labs.cpp) shows
// the results.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class tstringlist;

// The file name of a laboratory: the lab id followed by this.
inline constexpr char labinisuffix[] = "upload.ini";

// The host of the maker's site that serves the laboratories' upload ini files.
inline constexpr char defaultmakerwebhost[] = "www.quarendel.com";

// True for "<lab id>upload.ini" (letter case ignored), except names holding ".iniupload.ini",
// which are copies and not laboratories.
bool islabinifilename(const QString &filename);
// The file name without its last 10 characters ("upload.ini").
QString labidfromfilename(const QString &filename);
// The laboratories' file names (no folder) in the folder, in name order (letter case ignored).
QStringList labinifilenames(const QString &folder);

// The list text is entries joined by "|", each an account, ":" and a value. The value of the first
// entry whose account equals the given one (letter case ignored); def when none does.
QString findaccountvalue(const QString &def, const QString &account, const QString &list);

// A laboratory entry of the pages' lists, read against labinilist. The entry whole when a laboratory
// has that name (a name may hold ":"); else a laboratory's name, ":" and the account (an account
// never holds ":"; the longest name that is a laboratory's is taken); else the text before the first
// ":" and the rest, which name no laboratory. file is the laboratory's upload ini, empty when none.
struct tlabentryname {
    QString name;
    QString account;
    QString file;
};
tlabentryname readlabentryname(const tstringlist &labinilist, const QString &entry);
// The entry that the pages' lists show for a laboratory and one of its accounts (none: the name).
QString labentrytext(const QString &labname, const QString &account);

// The file name of the last "name=file" line of labinilist whose name equals labname exactly;
// empty when none does.
QString labinifilefor(const tstringlist &labinilist, const QString &labname);

// What the laboratory lists need of one upload ini.
struct tlabentry {
    QString filename;         // "<lab id>upload.ini"
    QString labid;            // the file name without "upload.ini"
    QString name;             // [Lab] Name
    // [Data] UserAccountnumber split on ":" when it holds one (an account in double quotes read whole),
    // else empty. An account holding ":" or a double quote is left out: the lists' entries and the
    // per-account values split at each ":", and would read it as two accounts.
    QStringList accounts;
    QStringList refusedaccounts; // the accounts left out, as the file holds them
    bool resetallowed = true; // [Control] ResetAllowed
    bool controlshape = true; // [Control] Shape
    QString controldays;      // [Control] LocalDays, else [Control] Days
};
tlabentry readlabentry(const QString &folder, const QString &filename);
// Whether an account would be split by the lists (it holds ":" or a double quote).
bool accountsplits(const QString &account);
// The accounts the lists offer of a [Data] UserAccountnumber text, as readlabentry reads them: split on
// ":" when it holds one (or a double quote), an account in double quotes whole; empty otherwise (the
// laboratory is offered by its Name alone). refused gets the accounts accountsplits refuses.
QStringList labentryaccounts(const QString &accounts, QStringList *refused = nullptr);

// The laboratory lists built from the laboratories read, in their order. Every entry offered names one
// laboratory and one account: a text that two laboratories give (a Name equal to another laboratory's
// Name, or to its "name:account" entry, compared exactly as the lists find a laboratory) is offered by
// neither, and a Name holding "=" (labinilist splits "name=file" at the first "=") or an account the
// lists would split is offered by no list. refusals says each, naming the laboratories.
struct tlablists {
    QStringList entries;        // the trace and measurement lists: Name, or Name:account per account
    QStringList names;          // the web-ordering list: one Name per laboratory
    QStringList inilines;       // labinilist: Name "=" file
    QStringList refusedentries; // the texts no list offers
    QStringList refusals;       // what the user is told of the text at the same place
};
tlablists buildlablists(const QList<tlabentry> &labs);

// Whether a laboratory wants the daily control shape: its [Control] Shape is set, the tracer is a
// device ("No device" is not) and its days are not above 98.
bool labwantscontrolshape(const tlabentry &entry, bool nodevice);

// Laboratory families: the lab id "Seiko" is the base, and any other lab id that agrees with it over
// the shorter of the two lengths (letter case ignored) is a member.
bool isfamilybase(const QString &labid);
bool isfamilymember(const QString &labid);
// Writes the base file's [Data] Site and [Data] Website into every member's file. Nothing happens
// without a base or without members.
void sharefamilysite(const QString &folder, const QList<tlabentry> &entries);

// One laboratory's settings, read afresh from its upload ini for one account.
struct tlabsettings {
    QString LiveIniname; // the file read
    QString labname;     // [Lab] Name
    QString Hostftpsite; // [Data] Site
    bool UseLANLocal = false;
    // The copy route: an empty site, the site "LAN" (exactly), or this laboratory's UseLocalLAN.
    bool UseLan = false;
    QString ftpuser;     // User2 deciphered, else User
    QString ftppassword; // Password deciphered, else Apassword
    bool passive = false;
    bool ApplyCorrection = false;
    QString Hosttracefolder; // Hosttracefolder2 deciphered, else Hosttracefolder ("traces")
    // The account asked for, else [Data] UserAccountnumber.
    QString Useraccountnumber;
    QString Useraccountpassword; // [<account>] Password deciphered
    QString Plasticcorr, Metalcorr, Rimlesscorr, Supracorr;
    QString Fullrimcorr; // default: Metal's value
    QString Patterncorr; // default: Supra's value
    QString labwebsite;  // [Data] Website
    QString Userlastchecked;
    bool controlshape = true; // [Control] Shape
    QString Controldays;      // LocalDays, else Days, then the account's own value of [Control] List
    QString ControlFolder;    // the account's value of [ControlFolder] List, else "0"
    bool UseNidek = false;
    bool ForceAscii = false;
    QString URLtocall;
    bool UsePHP = true;
    bool Measurements = false;
    bool UseWebService = false;
    QString Labwebservice; // the service address when WebserviceUpload holds one, else empty
    bool UploadAnyway = false;
    QString bespoketvqsname, bespokemanualname, BespokeInstallername; // Remote, Manual, Installer
    bool Singlefolder = false;
    int labcontroldate = 0; // [Data] ControlUploadDate, whole days since 30 December 1899
    bool Launchfromweb = false;
    QString TraceFolder; // [Data] TraceFolder as written
};
tlabsettings readlabsettings(const QString &inipath, const QString &account = QString());
// The laboratory's own trace folder as the program uses it: [Data] TraceFolder with "\" read as "/";
// empty when it has none.
QString labtracefolder(const tlabsettings &settings);

// The settings of the laboratory of a trace-combo entry (name, or name:account), read fresh from its
// file in labfolder; false when labinilist has no file for the name. The upload reads the route with
// this just before it sends, so the route always belongs to the laboratory it sends to.
bool readlabroute(const tstringlist &labinilist, const QString &labfolder, const QString &entry,
                  tlabsettings &settings);

// A laboratory's measurement folder: [Data] HostMeasurementfolder2 deciphered; else its trace folder
// (Hosttracefolder2 deciphered, else Hosttracefolder) with "trace_files" replaced by "measurements"
// (letter case ignored), when it holds "trace_files"; else [Data] Hostmeasurementfolder, which on the
// laboratory's server defaults to "measurements". Empty when the laboratory has no measurement folder of
// its own: its trace folder is never one, and the copy route has no default (a relative folder would be
// one of the program's working folder). stored: whether a key of the laboratory's own gave the folder
// (HostMeasurementfolder2, or the plain Hostmeasurementfolder), not the trace folder nor a default.
QString labmeasurementsfolder(const QString &inipath, bool *stored = nullptr);
// The measurement folder worked out from a trace folder: "trace_files" replaced by "measurements"
// (letter case ignored); empty when the trace folder holds no "trace_files".
QString workedoutmeasurementsfolder(const QString &tracefolder);
// A laboratory folder for the copy route written out whole, judged with its separators turned to "/": a
// path from the root ("/mnt/lab", "\\server\lab" as "//server/lab") or from a drive ("C:\lab"). An
// empty or relative folder is none: it would be a folder of the program's working folder.
bool isfullfolderpath(const QString &folder);
// Two folder texts naming one folder (separators, a trailing separator and letter case aside).
bool samefoldertext(const QString &a, const QString &b);
// Whether a laboratory's measurement folder is its trace folder: the same folder text, or, for the copy
// route (copyroute), one folder of this computer under two paths (a link, a bind mount, a second share),
// judged as the file system finds them. Measurements there would stand among the laboratory's jobs.
bool measurementfolderistracefolder(const QString &measurements, const QString &tracefolder, bool copyroute);

// Whole days since 30 December 1899 and back.
int datetodays(const QDate &date);
QDate daystodate(int days);

// ---- The latest upload ini from the maker's site ---------------------------------------------------------

// scheme ("https://" or "http://") + host + the script's path and query + lab id + "upload.ini".
QString latestconfigurl(const QString &scheme, const QString &host, const QString &labid);

// Merges the downloaded file's values into the local file and adds what it did to log. A download
// without a [Lab] or a [Data] section (an error page, an empty reply) is not an upload ini: nothing
// is written and false returned. Every value goes into the local file in one save: a value the file
// cannot hold (a letter outside its code page), a file or folder that takes no write, or a program
// stopped part way leaves the laboratory's file whole as it was, never some values of each; false
// then, nothing logged as updated, and why (when given) says which. Password values never reach the
// log.
bool mergelabconfig(const QString &downloaded, const QString &local, QStringList &log,
                    QString *why = nullptr);

// Downloads an address into a file; true on success. The default is the program's HTTP client.
using tlabdownload = std::function<bool(const QString &url, const QString &filename)>;
tlabdownload httplabdownload();

// Erases workingfile, downloads url into it (with the program's HTTP client when download is empty)
// and merges it into localfile. True when the download succeeded and the reply was an upload ini that
// was merged. log gets the address first, then the merge's lines; why, when given, the reason of a
// failure (the server's answer, such as "HTTP/1.1 404 Not Found", when the HTTP client knows it).
bool getlatestlabconfig(const QString &url, const QString &workingfile, const QString &localfile,
                        const tlabdownload &download, QStringList &log, QString *why = nullptr);
