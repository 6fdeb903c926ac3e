#pragma once
// The Import and Export pages' work: scanning a folder for job files and Nidek files, taking the
// records of a chosen file, saving it as a job of the trace folder; listing the trace folder's jobs
// and writing them into an export folder with a file request first, ASCII radii, both eyes and an
// export stamp.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// ---- Import ---------------------------------------------------------------------------------------------

// Job files above this size are not looked into by a scan.
constexpr qint64 importmaxvcasize = 49999;

struct timportfile {
    QString path;         // full path
    QString relative;     // the path below the scanned folder
    QString date;         // the file's date text
    QString format;       // "VCA" or "Nidek"
    QString problem = {}; // why the file cannot be imported whatever it holds (its name is no text)
};

// Why a file whose name is not valid text is not taken in.
QString notvalidtextmessage();

// The folder a scanned file was found under (the path without its relative part); the file's own
// folder when it has no relative part.
QString scannedfolder(const timportfile &file);

// The files of the folder (with subfolders, the whole tree) matching the mask ("*.*" when empty;
// several masks separated by ";", case ignored): ".SCN" and ".NIDEK" files as "Nidek", other files
// of at most importmaxvcasize bytes with a line holding "TRCFMT=" as "VCA". In path order. A file
// whose name is not valid text is listed under its name as shown (foldernameshown), with problem.
QList<timportfile> scanimportfolder(const QString &folder, const QString &mask, bool subfolders);

// The records of a file's lines: from the first request or answer line (starting with "REQ=" or
// "ANS=", case ignored, or holding "REQ=FIL" or "ANS=") up to the next line without "=" or whose
// label holds "<" or ">". Nothing found in a file of more than 10 lines: every line. "REQ=FIL" goes
// first when no record holds "REQ=".
QStringList filterimportrecords(const QStringList &lines);

// Checks both shapes of the records. A bad one gets its error text (the right's first, else the
// left's, else badtracetext) as the value of a BAD record; the text is returned (empty: both good).
QString markbadimport(QStringList &records, const QString &badtracetext);

// Decodes the bytes of a Nidek file into job records (without the file request); empty when they
// cannot be decoded. The main window installs the Nidek protocol's decoder; until then there is none.
using tnidekdecoder = std::function<QStringList(const QByteArray &)>;
void setnidekdecoder(tnidekdecoder decoder);

// A Nidek file holds one record: the import reads at most this many bytes of it, and a larger file is
// no Nidek record. It is refused, named, as job files above importmaxvcasize are.
constexpr qint64 importmaxnideksize = 3000;

// Why the Nidek file cannot be taken as it is now ("The file is too large for a Nidek record: %1
// bytes, at most %2."); empty when it can.
QString nidekfileproblem(const QString &path);

// A Nidek file's records: "REQ=FIL" and the decoded records of its bytes (a ".SCN" file without its
// first two bytes). Empty when the file cannot be read or decoded, or is larger than importmaxnideksize.
// bytes (when given) gets the file's bytes as read for these records, the twin imported beside them.
QStringList nidekfiletorecords(const QString &path, QByteArray *bytes = nullptr);

// The records of a scanned file, filtered (VCA) or decoded (Nidek); empty when it cannot be read.
// nidekbytes (when given) gets a Nidek file's bytes as read for its records, empty for a job file.
QStringList importrecords(const timportfile &file, QByteArray *nidekbytes = nullptr);

// The job name a file is imported under: its name without folder and extension, trimmed, ".oma"; a
// name holding "%" or beginning with "-" percent-encoded as a reference is, so the job's reference is
// that name ("-x" is "%2Dx", the name a copy under that reference gets). Empty
// when nothing is left. Whether the job may take that name is outsidejob's to say.
QString importjobname(const QString &path);

// The job a file from outside (a file the Import page scanned, a file of the EXTERNAL= folder) becomes
// in the trace folder, the one routine that reads such a name. The name is read whole, never as a
// path: one holding "\" or "/" or a line break, one beginning with "." or leaving no name, a link to
// a file outside its folder and a name too long for a job are refused. An exact job name wins; a job
// of the trace folder whose name differs only in letter case or in the Unicode form of its letters
// (an accented letter as one character or as letter and accent) is in the way, and so is a job of
// the same reference under another name. taken: the job names the same run wrote already; a second
// file that gives one of them (or its twin) is refused.
struct toutsidejob {
    enum class tstatus {
        ok,
        refused,       // why says why; other names the job in the way, when there is one
        referenceinuse // other holds the job's reference under another name
    };
    tstatus status = tstatus::refused;
    QString name;  // "<job name>.oma"
    QString other; // the job in the way
    QString why;   // the reason of a refusal, for the user
};
toutsidejob outsidejob(const QString &path, const QString &folder, const QString &tracefolder,
                       const QStringList &taken = {});
// Why a name cannot be a job's name (without ".oma"), the judgement of every road that takes a job's
// name from a file or from the user: a "/" or a "\" would make it a path, a line break (or another
// control character) would split its record, a name beginning with "." is hidden (or a folder's ".."),
// and one ending with "." loses its dot in a folder shared with another system. Empty when it can be
// one. Its length is judged by each road on the file name it gives.
QString jobnameproblem(const QString &name);
// What makes the file itself unreadable as a job from outside (a name that would be read as a path,
// a link out of its folder); empty when nothing does. The file's records are read only then.
QString outsidefileproblem(const QString &path, const QString &folder);

enum class timportresult {
    saved,
    exists,         // a job of that name is in the trace folder and overwrite was not given
    referenceinuse, // another job of the trace folder has the job's reference under another name
    refused,        // outsidejob refuses the name
    failed          // no records, or the file could not be written
};
// The job of the trace folder that a new job file name (with ".oma") would be a twin of. None when a
// job of exactly that name is there (an exact match wins: that job is the one replaced). Else the
// job holding the name's reference under another name ("a b.oma" beside "a%20b.oma", samereference),
// or one whose name differs from it only in letter case or in the form of its letters. The job named
// own (a job being renamed) is never its own twin.
struct tjobtwin {
    QString other;
    bool samereference = false;
};
tjobtwin jobnametwin(const QString &tracefolder, const QString &name, const QString &own = QString());
// Why a job name is refused beside the job named other that differs from it only in letter case: the
// job named by its reference, as the list shows it.
QString jobnametwinmessage(const QString &other);
// Writes the records as the job in the trace folder; a Nidek file's bytes are copied beside it as
// ".nidek"; with jpeg and a right shape the right shape is drawn at 481 x 481 into ".jpg". The job
// and these twins go in together or not at all (jobfamily.h), and a job replaced takes its other twins
// along. The job's own file (the trace folder scanned) is refused. why (when given) names the file that
// failed and the reason.
// nidekbytes: the bytes a Nidek file's records were decoded from (importrecords). The twin is the
// file as it is now only when it still holds them: one rewritten since (a device's next trace under
// the same name) is refused and named, so the job and its twin never come from two reads.
// taken: the job names the same run (an "Import All") imported already; a second file that gives one
// of them is refused as outsidejob refuses it, never asked about as a job that was there before, nor
// put over the first under "Yes to All".
timportresult importjob(const timportfile &file, const QStringList &records, const QByteArray &nidekbytes,
                        const QString &tracefolder, bool overwrite, bool jpeg, QString *why = nullptr,
                        const QStringList &taken = {});
// Why a file is not imported or exported onto itself.
QString onefilemessage();

// ---- Export ---------------------------------------------------------------------------------------------

struct texportrow {
    QString filename;  // the percent-decoded file name, as the list shows it
    QString reference; // the percent-decoded name without extension
    QString date;      // the file's date text
    QString path;      // the job file as it is named in the trace folder
};
// The "*.oma" jobs of the trace folder whose reference holds the filter (case ignored; empty passes).
QList<texportrow> listexportjobs(const QString &tracefolder, const QString &filter);

// The job file of a row: the file it was listed from, else its file name, or when that is not there
// the trace folder, the percent-encoded reference and ".oma".
QString exportsourcepath(const texportrow &row, const QString &tracefolder);

// The records of a job as exported: ASCII radii, every REQ record replaced by "REQ=FIL" first,
// "_EXPORTED=<program>;v<version>;<date and time>", and a pattern trace or one traced eye mirrored.
// False when the file cannot be read.
bool exportrecords(const QString &path, const QString &program, const QString &version, const QDateTime &now,
                   QStringList &records);

// Exports one job into the folder under exactly the file name of path (a file there whose name
// differs only in letter case is another file and stays); a file of that name is replaced only with
// replace. exists when it was there and replace not given; failed when the job could not be read or
// written (the file there then stays as it was), or when the export folder holds the job's own file.
// why, when given, gets the reason of a failure.
enum class texportresult { written, exists, failed };
texportresult exportjob(const QString &path, const QString &exportfolder, const QString &program,
                        const QString &version, const QDateTime &now, bool replace = false,
                        QString *why = nullptr);
