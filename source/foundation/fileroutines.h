#pragma once
// Text files and file operations: opening with retries, whole lists, bytes, copy/move/rename/delete
// with I/O codes instead of exceptions, and folder searches by mask and age.
//
// Failures are reported through three program-wide values that callers read right after a call.
// Open codes are Windows-style: 0 success, 2 not found, 3 path not found, 5 access denied, 32 sharing
// violation; a failed read gives 100, a failed write 101, a file that is not open 103.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include "foundation/stringlists.h"

#include <functional>
#include <memory>

// The I/O result of the last open or close done by these routines.
extern int lastioresult;
// The last non-zero code that an open, write or close met; the list loaders and savers reset it
// to 0 when they start.
extern int lastfileerror;
// The text of the last failure of copyfileblocks or of a failed loadlistfromfile, or why the last
// mail of smtpmail was not sent.
extern QString lasterrortext;

// The longest name (in bytes, without the folder) the file systems take.
constexpr int maxfilenamebytes = 255;
// The ending of the temporary files that writes and copies go through before they are renamed.
inline const QString tempfilesuffix = QStringLiteral(".$$$");

// Most files the purge deletes in one call.
constexpr int purgelimit = 50;

// Attribute bits for searchfiles. Plain files are always found; these add the special entries.
constexpr int attrreadonly = 0x01;
constexpr int attrhidden = 0x02;
constexpr int attrsystem = 0x04;
constexpr int attrfolder = 0x10;
constexpr int attrarchive = 0x20;
constexpr int attranyfile = 0x3F;

// An open text file: 8-bit Windows-1252 text, lines ended by CR LF on writing; CR LF, LF or a
// lone CR end a line on reading.
class ttextfile
{
public:
    ttextfile();
    ~ttextfile();
    ttextfile(const ttextfile &) = delete;
    ttextfile &operator=(const ttextfile &) = delete;

    bool isopen() const;
    QString filename() const;
    // Reading: false at the end of the file.
    bool readln(QString &line);
    bool eof();
    // Writing: false (with the code in lastfileerror) when the write failed.
    bool writeln(const QString &line);
    bool write(const QString &text);

    // Used by the open and close routines.
    QFile &file() { return *m_file; }
    void reset();

private:
    std::unique_ptr<QFile> m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_atend = false;
    bool fill();
};

// Opening and closing.
void clearioresult();
bool opentextfileread(ttextfile &f, const QString &name);
bool opentextfilewrite(ttextfile &f, const QString &name, bool append);
bool opentextfileappend(ttextfile &f, const QString &name);
// Mode 0 read, 1 rewrite, 2 append when the file exists (else rewrite); other modes give false.
bool Opentextfile(ttextfile &f, const QString &name, int mode);
bool closetextfile(ttextfile &f);
bool closetextfile2(ttextfile &f);
bool writelistappend(const QString &name, const QStringList &list);

// Shown and hidden around a download; the window layer provides one over a progress bar.
class tdownloadprogress
{
public:
    virtual ~tdownloadprogress() = default;
    virtual void showprogress() = 0;
    virtual void hideprogress() = 0;
};

// Fetches an address into a local file; false (and no file, or an empty one) on failure.
// The HTTP client installs the real one; without one every download fails.
using tdownloadhandler =
    std::function<bool(const QString &address, const QString &filename, tdownloadprogress *progress)>;
void setdownloadhandler(tdownloadhandler handler);

// Shows the warning savelisttofile gives when a trace is saved as a plain list. The dialog layer
// installs its warning message; until then the text goes to the log.
using tfilewarninghandler = std::function<void(const QString &text)>;
void setfilewarninghandler(tfilewarninghandler handler);

// A fresh temporary name beside the target: "<name>.<random>.$$$" (a short hidden name when that
// would pass the file system's limit on a name), so that the sweep of stale temporaries finds it.
QString temporaryfilename(const QString &target);

// Whole lists.
void loadlistfromfile(QStringList &list, const QString &name);
// The lines of a file's bytes as loadlistfromfile reads them: a byte-order mark selects UTF-8 or
// UTF-16, else 8-bit text.
QStringList textlines(const QByteArray &bytes);
void readtextfiletolist(QStringList &list, const QString &name);
void readtextfiletostrings(QStringList &strings, const QString &name);
void readtextfiletohashlist(tstringlist &list, const QString &name);
// Written to "<name>.$$$" (opened with up to 4 attempts and random pauses) and renamed over the
// target, so the target is either the old file or the whole new one; lastfileerror says which.
void savelisttofile(const QStringList &list, const QString &name);
bool appendlisttofile(const QStringList &list, const QString &name);
void downloadtolist(QStringList &list, const QString &address);
void downloadtolistprogress(QStringList &list, const QString &address, tdownloadprogress *progress);
void downloadtostrings(QStringList &strings, const QString &address, tdownloadprogress *progress);

// Bytes.
// ok (when given) is false when the file could not be read; a failed open leaves its code in
// lastioresult.
QByteArray readfilebytes(const QString &name, bool *ok = nullptr);
// The same for a file that may well not be there: when no file exists under any spelling of the
// name (or it is a folder) the result is empty, ok false, found false, and neither lastioresult nor
// the open seam is touched. found (when given) is true when a file exists, even if it could not be
// read; ok is true only when it was read.
QByteArray readexistingfilebytes(const QString &name, bool *ok = nullptr, bool *found = nullptr);
// The same for a file that is never larger than maxbytes: a larger one (also one that grows past it
// while it is read) is not read, ok false, found true, lastioresult 100. With exactname the name is
// read as a folder's listing gave it, and only so (platform::openReadable's exactName).
QByteArray readexistingfilebytes(const QString &name, qint64 maxbytes, bool *ok, bool *found,
                                 bool exactname = false);
// readexistingfilebytes without the flags.
QByteArray loadfilebytes(const QString &name);
// Replaces the file as savelisttofile does; true when every byte was written.
bool writebytestofile(const QByteArray &bytes, const QString &name);
bool savetextasbytes(const QString &text, const QString &name);

// Copy, move, rename, delete.
//
// Every routine that writes, replaces, renames to or deletes a file takes the file's own name exactly
// as given (its folders are found whatever their letter case): "Case.oma" and "case.oma" are two
// files, and neither is ever written, replaced or deleted for the other. A file is read under its
// exact name first, under another spelling only when nothing has the exact one.
//
// Copies go through a temporary name in the target's folder that is renamed over the target once
// every byte is on the disk: the target is either the old file or the whole copy, also when the
// program is killed or the disk is full part way. The target's folder must exist. 0, -1 when source
// and target are one file (the same name, or one file on the disk reached through a link, a bind
// mount or a share), else the failing step's code; lasterrortext says why in both cases.
int copyfileblocks(const QString &source, const QString &target);
int copyfilereplacing(const QString &source, const QString &target);
// Seconds after which a temporary file counts as left by a write that was killed.
constexpr qint64 staletempage = 3600;
// True for a name temporaryfilename gives: "<name>.<8 letters or digits>.$$$", or
// ".~<8 letters or digits>.$$$" for a name too long to extend.
bool istemporaryfilename(const QString &filename);
// Deletes the temporary files of the folder (names temporaryfilename gives) that were last written
// more than maxage seconds ago (by the program's clock): left by a write that was killed, the settings
// files' saves included. No other name goes, a user's "notes.$$$" neither. Returns how many went.
int removestaletempfiles(const QString &folder, qint64 maxage = staletempage);
// The same; with a file name, only that file's own ("<file name>.<8 letters or digits>.$$$"), for the
// folder of a file being imported.
int removestaletemporaries(const QString &folder, const QString &filename = QString(),
                           qint64 maxage = staletempage);
// removestaletempfiles, sparing the temporaries named in spared (file names without folder): files a
// record of an unfinished write of the folder still names.
int removestaletempfilesexcept(const QString &folder, const QStringList &spared,
                               qint64 maxage = staletempage);
// Moves a file over the target: renamed in one step when both lie on one disk, else copied as above
// and the source deleted.
int movefilebycopy(const QString &source, const QString &target);
int erasediskfile(const QString &name);
// The code of a failed removal of path: 19 (write-protected) when the file is there in a folder that
// takes no change, else as for any path.
int removefailurecode(const QString &path);
int renamediskfile(const QString &oldname, const QString &newname);
// Renames a file only when nothing has the new name, in one step, so two programs can never both
// take one name: 0, 183 (already exists) or the code of the failure.
int renamenoreplace(const QString &oldname, const QString &newname);
bool filewithinaday(const QString &name);
bool pathnotfound(const QString &path);

// Searching folders. Several masks are separated by ";"; names starting with "." are skipped.
// A list given as nullptr counts as "no list". searchfiles leaves in lastfileerror 18 after a search
// that found entries, 2 when nothing matched, 3 when the folder does not exist.
int searchfiles(const QString &folder, const QString &masks, QStringList *list, bool fullpath, int attributes,
                QStringList *dates, QStringList *sizes);
int listfiles(const QString &folder, const QString &masks, QStringList *list);
int listfilesdetails(const QString &folder, const QString &masks, QStringList *list, QStringList *dates,
                     QStringList *sizes);
int listrecentfiles(const QString &folder, const QString &mask, QStringList *list, int days,
                    QStringList *dates);
int listsubfolders(const QString &folder, const QString &mask, QStringList *list);
int findoldfilestree(const QString &folder, const QString &mask, QStringList &list, QStringList &sizes,
                     QStringList &dates, int days);
int getfilesizedatetime(const QString &name, qint64 &size, QDateTime &time);
int getfilesizedate(const QString &name, qint64 &size, QString &datetext);
int purgeoldfiles(const QString &folder, const QString &mask, int days);
