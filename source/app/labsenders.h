#pragma once
// The senders of every upload route, one per route, used for traces, measurements and control
// shapes alike: a copy into the laboratory's folder, the laboratory script (an HTTP multipart post
// per file, TQVLPost), the laboratory product's web service (IProcessor.doUploadtracefile per file,
// the job Base64-encoded) and FTP. Every file gets its log lines and the next file follows; the
// caller compares the uploaded list with its file list. Passwords never reach a log.

#include "app/uploadroutes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class IProcessor;
class TQVLFtp;

// The maker's web host (the script and the laboratory settings live there) and its domain (the
// laboratories' own hosts and services below it). Configuration values.
struct tmakerweb {
    QString host;
    QString domain;
};
// The program's default, and the web of a host: its domain is the host without its server word.
tmakerweb makerweb();
tmakerweb makerwebforhost(const QString &host);

// ---- Addresses, folders and texts ---------------------------------------------------------------------

// The script address for a laboratory site: on the maker's host, on a host of the maker's domain
// named by the site's server word, or on the site itself when the site is outside the maker's domain.
QString scriptaddress(const QString &scheme, const QString &site, const tmakerweb &web);
// The script's remote folder: what follows "folder" and one more character, "orbilex" with the
// UPLOAD switch, "\" for every "/".
QString scriptfolder(const QString &folder, bool fenwrightupload);
// The "customer" form field: the folder with a trailing "\" (none when empty), then the account.
QString scriptcustomer(const QString &scriptfolder, const QString &account);
// The part of a "/"-separated folder that follows the last part equal to "folder"; empty when none.
QString servicefolderword(const QString &folder);
// The web-service address: the laboratory's own address, or the one built on the maker's domain;
// any "http://" or "https://" is removed and the scheme put in front. The switch WS with a value
// replaces it all.
QString serviceaddress(const QString &labwebservice, const QString &scheme, const QString &labwebsite,
                       const QString &folderword, const tmakerweb &web, bool haswsswitch,
                       const QString &wsvalue);
// The upload request: "User=", "Password=", "Job=" and "Tracedata=" lines, each ended by CR LF,
// URL-encoded as a whole.
QString serviceuploadrequest(const QString &user, const QString &password, const QString &job,
                             const QString &tracedatabase64);
// The user-data request: "User=", "Password=", "UserofInterest=" lines, URL-encoded.
QString serviceuserrequest(const QString &user, const QString &password);
// The decoded reply with a leading date and time dropped, in whatever form the service's machine writes
// them (day, month and year by "/", "." or "-" in any order, or with the month's name; then the time,
// with or without seconds, AM/PM or zone); else, as before, the first 19 characters when the reply has 20
// characters or more and its 3rd and 6th are "/". A bare line break becomes empty.
QString cleanservicereply(const QString &decodedreply);
// An empty reply or one holding "Saved:" (case ignored).
bool servicereplysaved(const QString &cleanedreply);
// The trimmed ControlDays value of a name=value reply; empty when absent.
QString controldaysfromreply(const QString &decodedreply);
// Characters of a reply or a failure's text that the upload log and the box show: a line's worth.
inline constexpr qsizetype maxloggedreplychars = 1000;
// A reply or a failure's text as the log and the box show it: any line named like a password masked,
// the lines joined by "; " onto one line, and cut to maxloggedreplychars, saying how much was left out.
QString loggablereply(const QString &reply);

// ---- The senders --------------------------------------------------------------------------------------

class tlabsenders
{
public:
    // What the routes read of the program and the laboratory.
    struct tsettings {
        QString scheme = QStringLiteral("https://"); // the program's web prefix
        QString hostftpsite;                         // the laboratory's site
        QString labwebservice;                       // its web-service address, when it has one
        QString labwebsite;                          // its ordering site
        bool fenwrightupload = false;                // switch UPLOAD
        bool haswsswitch = false;                    // switch WS ...
        QString wsswitch;                            // ... and its value
        bool indebugger = false;
        QString uploadtext = QStringLiteral("Upload"); // the status word
        int stalltimeout = 120000; // ms without a byte before a post fails, as the web service's calls
        tmakerweb maker = makerweb();
        // The program's own data folders (the trace folder, the archive, the measurement folder, the
        // control-shape folder) and the copy laboratories' folders: a copy into one of them, or into a
        // folder inside one, would replace the program's own files or another laboratory's, and is
        // refused, named. The folders of the laboratory sent to (account.LiveIniname) are its own and
        // take its copies. Every sender's caller gives them.
        QList<townfolder> ownfolders;
    };
    // The account state the daily user-data request reads and updates.
    struct taccount {
        QString Useraccountnumber;
        QString Useraccountpassword;
        QString LiveIniname; // the laboratory's upload ini
        QString Controldays;
        QString Userlastchecked; // YYMMDD of the last request this run
        QString labtext;         // the laboratory as the trace combo shows it
        QString passwordcaption = QStringLiteral("Missing Lab Account password for");
        QString passwordprompt = QStringLiteral("Your account password at");
    };

    tsettings settings;
    taccount account;
    // Why files were not sent, one line per failure of this sender's runs (the log line's text),
    // for the message the user sees.
    QStringList failures;

    // Status line, and the size correction offered before each file is sent. It is offered on the
    // copy that goes (sendable), never on the file itself; false when a correction the user confirmed
    // could not be written on the copy, which then does not go.
    std::function<void(const QString &text)> showstatus;
    std::function<bool(const QString &filename)> checkforcorrection;
    // Whether the copy made to send a file holds the job the user chose (the road took its identity):
    // empty when it does, else why it is not sent. A job saved anew since it was chosen is not sent in
    // its place.
    std::function<QString(const QString &file, const QString &copy)> checkchosen;
    // Called when a file's lines are in the log list, so the caller can write them at once: a run
    // that hangs or is killed still leaves what it did in the upload log.
    std::function<void()> filedone;
    // Pumps pending events after a swallowed failure.
    std::function<void()> processevents;
    // Makes the service interface for an address; GetIProcessor when not set.
    std::function<std::unique_ptr<IProcessor>(const QString &address)> processorfactory;
    // Set only for a laboratory that wants a job's twin (its ".nidek" file): makes it at twin from the
    // file that goes (sent: the copy with this laboratory's correction), at the moment it goes. Returns
    // nothing when it was made, or when none can be made here (no file at twin; log says why); else the
    // file that could not be read or written and why. A job whose twin could not be made or sent is not
    // counted as sent.
    std::function<QString(const QString &sent, const QString &twin, QStringList &log)> maketwin;

    // What a route sends for a file. With a size correction to offer, the file is copied under the
    // name given into a folder of its own beside the program, the copy is checked to be the job chosen
    // (checkchosen), a correction the job carries from an older version is taken off it
    // (takeoffcarriedcorrection), the correction is answered on that copy and the copy goes: sending
    // never changes the job in the trace folder, so each laboratory gets its own correction or none,
    // and the laboratory never sees the job before it is finished. Without one the file itself goes.
    // The folder lives as long as the object; error says why no copy was made or why it does not go
    // (path is then empty).
    struct tsendable {
        QString path;
        QString error;
        std::unique_ptr<QTemporaryDir> folder;
        QString twin; // the twin made of path (twinned), or empty when none goes
    };
    tsendable sendable(const QString &file, const QString &name) const;
    // Makes the sendable's twin under the job's name at the laboratory (maketwin), in the sendable's
    // folder; false, with the failure logged and counted ("Nidek file not created: <twin> (<why>)"),
    // when it could not be made.
    bool twinned(tsendable &sent, const QString &file, const QString &name, QStringList &loglist);

    // Copies every file into the folder ("Copying:", then "Copied:" or "Copy error:" lines; see
    // copytolanfolder): with subfolders a name holding "-" goes into the account's sub-folder. The
    // files are of the kind given. A copy that would land on the file itself, in one of the program's
    // own folders or among another copy laboratory's files of the other kind (ownfolders,
    // copyownfolderat), is refused and named: the copy would take the place of the program's file, or
    // of that laboratory's file of another kind.
    void uploadviacopy(const QString &folder, bool subfolders, tlabfilekind kind, QStringList &uploadedlist,
                       QStringList &loglist, const QStringList &flist);

    // Where and as whom the FTP route sends.
    struct tftpsite {
        QString site;
        QString user;
        QString password;
        bool passive = true;
        QStringList folders; // changed into in order (ftpremotefolders); a failure sends nothing
        bool singlefolder = false;
        QString account;
    };
    // Sends every file over FTP ("Uploaded:" or "<path>:<reason>" per file; "Connection error:" and
    // "Not connected:", "Could not change to ..." and "Disconnection error:"). A file counts as sent
    // only when the server took all of its bytes under its name; the client sends through a temporary
    // name. The size correction is offered before each file (on the copy that goes).
    void uploadviaftp(TQVLFtp &ftp, const tftpsite &site, QStringList &uploadedlist, QStringList &loglist,
                      const QStringList &flist);

    // Posts every file to the laboratory script ("customer" = folder and account), each followed by
    // its twin when the laboratory wants one (maketwin). The password is not sent.
    void uploadviaphp(const QString &ftpfolder, const QString &webuser, const QString &password,
                      QStringList &uploadedlist, QStringList &loglist, const QStringList &flist);
    // Calls the web service once per file; then, once a day (every time under the debugger) when
    // the laboratory reports control days, the user-data request. The service takes jobs only: a
    // twin is never sent by it, as a job or otherwise, and the log says so.
    void uploadviawebservice(const QString &ftpfolder, const QString &webuser, const QString &password,
                             QStringList &uploadedlist, QStringList &loglist, const QStringList &flist);
    // The daily user-data request over the run's interface: asks for a missing password first (and
    // keeps it enciphered in the upload ini), then keeps the reported ControlDays.
    void getwebserviceuserdata(IProcessor &service, QStringList &loglist);

private:
    static bool takeoffcorrection(const QString &copy);
    // Why a copy of the file may not land where copytarget puts it: empty when it may.
    QString owntargetrefusal(const QString &file, const QString &name, const QString &targetfolder,
                             const QString &targetpath, tlabfilekind kind) const;
    void status(const QString &text) const;
    bool correction(const QString &filename) const;
    void done() const;
    void failed(const QString &file, const QString &reason);
};
