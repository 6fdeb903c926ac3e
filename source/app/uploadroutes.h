#pragma once
// The decisions of the trace upload that need no window: which route a laboratory takes, which
// highlighted traces may go, where a LAN copy lands, the FTP folders and names, the _Uploaded stamp,
// and the records that document a size correction.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct userconstdefn;
struct tracenotetexts;

class tomafileobj;

// The reference the trace list shows for a job that has none.
extern const QString noreferencetext; // "No Reference"
// The upload log in the log folder.
extern const QString uploadlogname; // "Quarendeltracerftp.log"
// The outside converter that makes a job's .nidek copy, looked for in the program folder.
extern const QString nidekconvertername; // "OMA2NDK.exe"

enum class tuploadroute {
    copy,       // a copy into a folder (site empty or "LAN", or the local-LAN flag)
    webservice, // one call of the laboratory product's web service per file
    script,     // an HTTP multipart post per file to the laboratory script
    ftp         // temporary name, then rename
};
// The route of a laboratory: the copy flag wins, then the web service, then the script; else FTP.
tuploadroute chooseuploadroute(bool uselan, bool usephp, bool usewebservice);

// A highlighted trace-list entry: it goes when the note of its job file (path), read now, is a number
// and it has a reference. The note is that of the file as it is when it is sent, whatever the list
// showed of it: a job written again since (its DBL dropped, a BAD record added) is judged as it stands.
// Otherwise message is what the user is told ("No Reference", or the not-uploaded text, a blank, the
// reference, a line break and the note in the texts given).
struct ttraceentrycheck {
    bool accepted = false;
    QString message;
};
ttraceentrycheck checktraceentry(const QString &reference, const QString &path, const tracenotetexts &texts,
                                 const QString &notuploadedtext);

// Where a LAN copy of a job file lands. With subfolders, a name holding "-" goes into the sub-folder
// named by the part before the first "-", under the part after it (a sub-folder "." or ".." would
// leave the target folder: the file then keeps its whole name in the target folder itself); a name
// that starts with "-" names no sub-folder and is refused (refusal says why), for "-R1" would land
// as "R1". Without subfolders, every file keeps its name in the folder.
struct tcopytarget {
    QString folder; // with a trailing "/"
    QString name;
    QString refusal;
    QString path() const { return folder + name; }
    // The target as the laboratory's file system finds it: its folders in any letter case.
    QString key() const;
};
tcopytarget copytarget(const QString &hosttracefolder, const QString &filename, bool subfolders = true);

// Copies one file into the laboratory's folder (copytarget says where). The laboratory's folder must
// exist: a missing one (an unmounted share, say) is a failure, never a folder made on the local disk;
// only a missing sub-folder below it is made. Its folders are found in any letter case, as every
// stored path is: the copy goes into the folder that is there, never into a second one made beside
// it. The copy goes through a temporary name in the target folder, so the laboratory never sees a
// part of a job under its name; temporaries of earlier copies that were killed
// (removestaletemporaries) are removed from that folder first. name is the file's name at the
// laboratory before any sub-folder is split off (the file's own name when empty). log is "Copied:"
// and the folder the copy went into, or "Copy error:", the code, a blank and the error text.
// Why a laboratory's folder cannot take a copy before anything is tried: empty when it can be tried. An
// empty or relative folder would be one of the program's working folder, and a drive's folder is none of
// this computer's.
QString lanfolderproblem(const QString &hosttracefolder);
// What a laboratory's copy folder takes in: jobs (its Folder) or measurements (its measurement folder).
enum class tlabfilekind { jobs, measurements };
// One of the program's own data folders (the trace folder, the archive, the measurement folder, the
// control-shape folder), with what the user calls it.
struct townfolder {
    QString caption; // "the trace folder", in the program's language
    QString path;
    bool labcopy = false; // a laboratory's copy folder: what lies inside it reaches the laboratory too
    QString lab = {};     // a laboratory's folder: that laboratory's upload ini; empty for the program's
    tlabfilekind kind = tlabfilekind::jobs; // of a laboratory's folder: the files it takes in
};
// Whether two paths name one laboratory's upload ini: the same file in any letter case, or by another
// path (a link); an empty path names none.
bool samelabfile(const QString &labini, const QString &file);
// The own folders that may refuse a laboratory's copy of the kind given (copyownfolderat): the program's own
// folders, and the other laboratories' folders of the other kind (a job among measurements, a measurement
// among jobs). The folders of the laboratory whose upload ini is labini (the same file in any letter case, or
// by another path) are its own to take copies; another laboratory's folder of the same kind takes them
// too, as two files of one laboratory share their folders: a copy there replaces at most a file of its
// name and kind, as a resend does. An empty labini leaves every laboratory's folder of the other kind in.
QList<townfolder> ownfoldersbesides(const QList<townfolder> &own, const QString &labini, tlabfilekind kind);
// The own folder that folder is or lies inside: a laboratory's copies there would replace the
// program's own files or sit among them. Folders are compared as the file system finds them (links,
// "." and "..", "\" for "/", letter case ignored as the program's look-ups ignore it, the part of a
// folder not made yet taken as it will be made), and by their identity on the disk (device and inode),
// so that a bind mount or a second share of an own folder is that folder too. An empty caption when it is
// none of them; a folder that is no full path (no folder of this computer) is none.
townfolder ownfolderat(const QString &folder, const QList<townfolder> &own);
// The own folder that refuses a copy of the kind given into the folder target, sent by the laboratory
// whose upload ini is labini: one of the program's own folders that target is or lies inside
// (ownfolderat), or another copy laboratory's folder of the other kind that target is or lies inside
// (ownfoldersbesides), where the copy would stand among that laboratory's files of the other kind. Such a
// folder does not refuse a copy into a place one laboratory's own set-up already gives it: the folder is
// the sending laboratory's own folder of that kind too (two files of one laboratory, identical folders),
// or target is, or lies inside, that other laboratory's own folder of the kind sent, which it keeps
// inside the folder (its Measurements folder inside its Folder). An empty caption when none refuses it.
// Every road that judges a laboratory's copy folders goes through here: the copies of each route and Lab
// set up's Update.
townfolder copyownfolderat(const QString &target, const QList<townfolder> &own, const QString &labini,
                           tlabfilekind kind);
// The log line of a copy that failed: "Copy error:", the code, a blank and why, in the program's language.
QString copyerrortext(int code, const QString &why);
struct tlancopy {
    bool copied = false;
    QString target; // the path of the copy
    QString log;
};
tlancopy copytolanfolder(const QString &file, const QString &hosttracefolder, bool subfolders = true,
                         const QString &name = QString());

// Why an account cannot be sent under: empty when it can. The FTP routes change into a folder of the
// account's name and the script files a post under the folder and the account, so an account is one
// folder name whole: one holding "/", "\", "..", or a control character (a line break would end the
// server's command) would become a path of the server's, and one ending in "." or a blank another
// account's folder (a server drops them from a folder name); each is refused, named. When the accounts
// share one folder (singlefolder) a job's name at the laboratory is the account, "_" and the file
// name, and the laboratory reads the account up to the first "_": an account holding "_" would be
// read as another's (account "12_3" and job "J1" give the name of account "12" and job "3_J1"), and
// is refused, named. An account holding ":" or a double quote (accountsplits) is refused, named: the
// laboratory lists would split it into other accounts.
QString accountnameproblem(const QString &account, bool singlefolder = false);
// Whether an account would be kept in one of the laboratory file's own sections: each account keeps its
// password in a section of its name, so "Data" (letter case aside) would be written over the FTP
// password, and a bracket would make another section's header.
bool accountisfilesection(const QString &account);
// Why an account typed for a laboratory cannot be kept in its upload ini: accountnameproblem's
// reasons, an account that is one of the file's own sections (accountisfilesection), or a character the
// file's code page has no code for. Empty when it can.
QString labaccountproblem(const QString &account, bool singlefolder = false);
// Keeps the account as the laboratory's [Data] UserAccountnumber once labaccountproblem accepts it, and
// checks that the file holds it. The reason it was not kept, else empty.
QString storelabaccount(const QString &inipath, const QString &account, bool singlefolder = false);

// The server folders an FTP upload changes into, in order: the Fenwright folder alone with the
// UPLOAD switch; otherwise the laboratory's trace folder and, unless the accounts share one folder,
// the account's folder below it when the account is not already a folder of the trace folder
// (foldernamesinclude).
QStringList ftpremotefolders(bool fenwrightupload, const QString &fenwrightfolder,
                             const QString &hosttracefolder, bool singlefolder, const QString &account);
// Whether the folder's names ("/" or "\" between them) hold names's whole names, in a row, in any
// letter case.
bool foldernamesinclude(const QString &folder, const QString &names);
// The name a job gets on the server: the account and "_" in front when the accounts share a folder
// (an account that accountnameproblem refuses for a shared folder never gets here).
QString ftpremotename(const QString &filename, bool singlefolder, const QString &account);

// What the user is told when fewer files were sent than chosen: the record's failure text ("Upload
// Failed", as the language file gives it) and, on the lines below it, why (the upload log's text of
// each failure), the first shownfailures of them and then how many more the upload log holds.
inline constexpr int shownfailures = 5;
QString uploadfailedmessage(const userconstdefn &mess, const QStringList &reasons);

// How an upload run ends for the user, worked out alike on every road that confirms its runs (the
// trace upload, the Measurements page): a run that sent fewer files than were chosen, or one of whose
// files went with a problem (saved anew while it went), failed, and says "Upload Failed" with the
// problems and then the senders' reasons; any other run says the record's "Upload completed" when
// confirm is set, else nothing. True when the run failed.
bool sayuploadrunend(const userconstdefn &mess, qsizetype chosen, qsizetype sent, const QStringList &problems,
                     const QStringList &reasons, bool confirm);

// True when the trace-list caption without its extension is one of the references (case ignored).
bool matchesuploadrefs(const QString &caption, const QStringList &references);

// Date texts of the stamps: the user's short date, and that with the long time after a blank.
QString stampdatetext(const QDateTime &when);
QString stampdatetimetext(const QDateTime &when);

// Stamps a job's records after an upload; jobs of 10 records or fewer are left alone. A first upload
// inserts "_Uploaded=" with date and time before the first TRCFMT record (no TRCFMT: no stamp);
// a later one replaces that record by "_Uploaded=" with the date alone. True when a record changed.
bool stampuploaded(QStringList &records, const QDateTime &now);
// Writes a job or measurement file whose one change is its upload stamp (through the atomic save) and
// puts the file's time back as it was: the time the lists show, sort by and age files by is when the
// job was traced or the measurement taken, whatever was sent since. Gives the time the file had
// (invalid when it had none) in `modified`. True when the file was written.
bool writeuploadstamp(tomafileobj &job, const QString &path, QDateTime *modified = nullptr);
// A stamp says that these bytes went under this name. A job whose content is rewritten (its holes,
// its DBL, its radii), a job that takes another name (the laboratory knows it by the old one) and a
// job made of another job's or of a foreign file's bytes (a copy, an import, an export, a capture) is
// not the job that went: it loses every "_Uploaded" record (its label read as the list reads it:
// trimmed, any case), so that the list offers it again. Only a job moved unchanged under its own name
// (Archive) keeps its stamp. Every writer of a job goes through here, directly or through the job
// family's routines. True when a record went.
bool dropstaleuploadstamp(QStringList &records);
// The same on a job file's bytes; bytes without a stamp are left as they are, byte for byte.
bool dropstaleuploadstamp(QByteArray &jobbytes);

// ---- Size correction ----------------------------------------------------------------------------------

// The frame type the correction is chosen by: FTYP, else 3 for a pattern trace (TRCFMT source "P")
// and 2 otherwise. Of a right;left value the left part counts ("~" meaning the right part); a value
// that is not a number gives 0.
int correctionframetype(const QStringList &records);
// The correction offered first: the full-rim one for frame types 1 and 2, the pattern one for 3.
QString correctionforframetype(int frametype, const QString &fullrim, const QString &pattern);

// Circumferences and boxes before any correction: _B4CIRC, _B4HBOX, _B4VBOX, else CIRC, HBOX, VBOX.
struct tcorrectionbefore {
    QString circ;
    QString hbox;
    QString vbox;
};
tcorrectionbefore correctionbefore(const QStringList &records);

// Records the correction in the job: every _B4... and _CORR... record it carries goes first (a job
// holds one correction, the one applied, whether or not an earlier one was dated); then _B4CIRC, _B4HBOX,
// _B4VBOX, _CORRECT and _CORR (date and time) are inserted in this order before the first TRCFMT record (at
// the end when there is none).
void addcorrectionrecords(QStringList &records, const tcorrectionbefore &before, const QString &correction,
                          const QDateTime &now);

// The label of a record line (the text before the first "=").
QString recordlabel(const QString &line);
// The index of the first record with the label (case ignored), or -1.
int findrecord(const QStringList &records, const QString &label);
