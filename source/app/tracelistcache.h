#pragma once
// The rows of the trace list and their cache.
//
// A row is one job file "*.oma" of the trace folder: its reference, its time, its note (the DBL, or
// why there is none, and a BAD record) and its upload stamp. Reading every job file at every listing
// would be slow, so what the note is made of and the upload stamp are kept in "TraceLVContents.txt" in
// the working folder:
//   <file name>|<seconds since 1970 UTC>.<nanoseconds>|<size>|<folder>=<DBL>|<BAD>|<upload stamp>|<kind>
// (the value's fields joined by the program's delimited-text rule; the folder as a short digest of
// its path). A job written again keeps its entry only when its time to the nanosecond and its size
// are still those of the entry, and a job of the same name in another trace folder (a laboratory's
// own) never takes the entry of this one. The note is kept as its kind, never as the
// text of a language: a listing in another language shows it in that one. An entry of another form
// (the note's text and the upload stamp, as earlier versions wrote it) is read afresh and replaced.
// A file whose name and stamp are not in the cache is read. The cache holds one entry for each job
// file a listing showed: when it is saved, the entries of files that were not listed are dropped, and
// so are the earlier entries of a job written again (a retrace, a DBL, another program's edit).
// Within a run a file is read again too when its time (to the nanosecond) or size is not the one the
// listing before saw, and a listing that finds every job file as seen makes no rows at all. On a local
// file system the kernel's notices tell whether anything in the folder changed; while nothing did,
// no file is looked at.

#include "platform/filelookup.h"
#include "platform/folderwatch.h"
#include "app/typedvalue.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class tnamevaluelist;
struct userconstdefn;

inline const QString tracelvcachename = QStringLiteral("TraceLVContents.txt");

// The notes of jobs without a usable DBL and of unreadable files (the messages gdbliszeromess,
// gdblnotsetmess and gErrorreadingfilemess).
struct tracenotetexts {
    QString dbliszero = QStringLiteral("Please enter DBL");
    QString dblnotset = QStringLiteral("DBL required");
    QString errorreading = QStringLiteral("Error reading file");
};
// Those texts in the program's language.
tracenotetexts tracenotetextsof(const userconstdefn &mess);

// What a job's note says.
enum class tracenotekind {
    dbl,          // the job's DBL
    dbliszero,    // "Please enter DBL"
    dblnotset,    // "DBL required"
    errorreading, // "Error reading file"
};

// Note and upload stamp of a job file.
struct tracenote {
    tracenotekind kind = tracenotekind::dbl;
    QString dbl; // the DBL record's value, trimmed
    QString bad; // the BAD record's value; empty without one
    QString uploaded;
    QString note; // as the list shows it, in the texts given
};
// The note in the texts given: the DBL, or the text of its kind; a BAD record adds " Error:" and its
// value. An empty note becomes the DBL.
QString tracenotetext(const tracenote &note, const tracenotetexts &texts);
// Reads the job file. A zero DBL record takes the default DBL (when one is given) and the file is
// written; then a zero DBL gives "Please enter DBL", a missing one "DBL required", and a BAD record
// adds " Error:" and its value. The upload stamp is the value of _Uploaded. A file that cannot be read,
// or holds no record, gives "Error reading file".
tracenote readtracenote(const QString &path, const QString &defaultdbl, const tracenotetexts &texts);

// The time stamp of DateModifiedNv: YYMMDDHHNNSS.
QString tracelvstamp(const QDateTime &modified);
// The cache key of a job file as the folder (as listed, with its trailing "/") lists it.
QString tracelvkey(const QString &folder, const platform::FolderEntry &file);
// The file name a key of the cache stands for; empty for a key of another form.
QString tracelvkeyname(const QString &key);
// Drops every entry of the file name, whatever its folder, time and size. True when one went.
bool forgettracelvname(tnamevaluelist &contents, const QString &filename);
// Cache value.
QString tracelvvalue(const tracenote &note);
// False for a value of another form: the job is read afresh. The note is made in the texts given.
bool splittracelvvalue(const QString &value, const tracenotetexts &texts, tracenote &note);

// The DAYSOLD switch read as typed: a whole number of days from 1 up; anything else is refused.
ttypedvalue readdaysold(const QString &text);
// The days of the DAYSOLD switch; 0 (no limit) unless a whole number above 0.
int daysoldlimit(const QString &text);
// Files older than this count as old: now less the days times 24 hours; invalid for no limit.
QDateTime oldtracecutoff(int days, const QDateTime &now);
// The job files ("*.oma", any letter case) of the folder last changed before the cutoff.
QStringList oldtracefiles(const QString &folder, const QDateTime &cutoff);

// The file's time as the "Date/Time" column shows it: day, month and year as numbers in the order and
// with the separator of the user's short date, then the time with seconds.
QString tracelvdatetext(const QDateTime &time);
// The same for many rows: the user's date format is looked at once.
class tracelvdateformat
{
public:
    tracelvdateformat();
    QString text(const QDateTime &time) const;
    bool operator==(const tracelvdateformat &) const = default;

private:
    QString m_order; // 'd', 'M' and 'y' in the order of the short date
    bool m_twodigityear = false;
    QChar m_dateseparator;
    QChar m_timeseparator;
};

struct tracelvrow {
    QString filename; // name in the trace folder
    QString reference;
    QDateTime modified;
    QString note;
    QString uploaded;
    tracenotekind kind = tracenotekind::dbl;
    QString dbl;
    bool bad = false; // the job has a BAD record
};

struct tracelistoptions {
    QString folder;  // the trace folder
    QString filter;  // only references holding this text (letter case ignored)
    int daysold = 0; // only files younger than this many days; 0 for all
    // The DBL a zero DBL takes, in the jobs the references in defaultdblrefs pick alone (the jobs the
    // command line named, each picked among the rows as a requested upload picks it): a listing never
    // writes it into another job, and reads a picked job afresh, whatever the cache knew of it.
    QString defaultdbl;
    QStringList defaultdblrefs;
    tracenotetexts texts;
};

struct tracelisting {
    QList<tracelvrow> rows; // newest first
    int newest = -1;        // the newest row of the last 1000 days; -1 when none
    int filesread = 0;      // files read because the cache did not know them
    bool unchanged = false; // the rows would be those of the listing seen last: none were made
};

// The job files a listing saw, with their times to the nanosecond and sizes, kept until the next
// listing: it tells whether the rows can stay as they are, and which files were written again since
// (also within the second of the cache's time stamps).
struct tracelistseen {
    bool valid = false;
    QString folder;
    QString filter;
    int daysold = 0;
    QString cachefile;
    QList<platform::FolderEntry> files; // the job files in the order of the folder
    bool links = false;                 // one of them may be reached through a link
    // Tells of changes in the folder since the last listing (a link's file elsewhere is not watched).
    std::shared_ptr<platform::FolderWatch> watch;
    QList<bool> passed;                 // per file: its reference holds the filter text
    QList<bool> listed;                 // per file: it was a row (the filter and the age limit)
    qsizetype contentscount = 0;        // the stores' entries after the listing
    qsizetype datemodifiedcount = 0;
};

class tracelistcache
{
public:
    // contents: the cache (TraceLVContentsNv); datemodified: file name -> stamp of the files listed
    // last (DateModifiedNv).
    tracelistcache(tnamevaluelist &contents, tnamevaluelist &datemodified);

    // Loads the cache file, lists the folder, then prunes and saves the cache. With `seen` (what the
    // listing before saw, kept by the caller; updated here), a folder whose job files all have the
    // times and sizes seen, listed with the same options and stores, gives no rows but `unchanged`;
    // and a file whose time or size differs from the seen one is read again even when the cache
    // holds an entry of its name and time stamp.
    tracelisting listfolder(const tracelistoptions &options, const QString &cachefile,
                            tracelistseen *seen = nullptr);
    // Drops the entries of files not in datemodified, and after a listing every entry of a listed file
    // but the one of the file as listed, then writes the cache file (when it changed).
    void savetracelvcache(const QString &cachefile);

private:
    // True when the folder's job files, the options and the stores are as the last listing left them.
    bool stillasseen(const tracelistseen &seen, const QString &folder, const tracelistoptions &options,
                     const QString &cachefile, const QList<platform::FolderEntry> &files,
                     const QDateTime &cutoff) const;
    tnamevaluelist &m_contents;
    tnamevaluelist &m_datemodified;
    bool m_changed = false;
    // The listed folder as the keys name it; empty before a listing.
    QString m_folderdigest;
    // The keys of the cache entries the listing under way found or added, one for each file as it
    // stands now.
    QSet<QString> m_listedkeys;
    bool m_listing = false;
};
