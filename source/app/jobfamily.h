#pragma once
// A job of the trace folder is a family of files: its job file and the twins that belong to it, the
// raw Nidek record "<name>.nidek", the picture "<name>.jpg" that Import draws and the picture
// "<name>.oma.jpeg" that the shape editor draws of a copy. Every road that renames, copies, replaces,
// archives, deletes or imports a job acts on the whole family through these routines: all of it, or
// nothing, with the file that stood in the way named. A twin lying at a name whose job is not the one
// acting (left there without its job) is never taken by the job that comes to that name: it goes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The names a job's twins take, from the job file's name, in a fixed order.
QStringList jobtwinnames(const QString &jobname);

// The twins of a job file that are on disk. A twin is found under its exact name, or spelt otherwise
// when no job of that other spelling is there (a "Case.nidek" is not the twin of "case.oma" while
// "Case.oma" is there).
QStringList jobtwins(const QString &jobpath);

// What a family road did. code 0: all of it; else nothing (a delete: the job stays, or the twins named
// in file stayed) and file names the member that failed.
struct tfamilyresult {
    int code = 0;
    QString file;        // the file name (without folder) that failed
    QStringList removed; // twins found without their job at the target's names, and removed
    bool ok() const { return code == 0; }
    // "<file> (<reason>)" for a message.
    QString failuretext() const;
};

// How a job arrives where a move takes it. A job archived arrives as the job it was, its upload stamp
// still true; a job renamed arrives as another, since the laboratory knows it by its old name, and
// loses its stamp (dropstaleuploadstamp). A copy and a job written anew always lose it.
enum class tarrival { asitwas, renamed };

// Moves the job and its twins to targetpath (a job file path, in this folder or another); with
// replace a job there is replaced, else the name must be free (183 when not). Across disks, and for a
// renamed job holding an upload stamp, every member is first copied beside its target, so a disk too
// small for one of them leaves all of them where they were.
tfamilyresult movejobfamily(const QString &jobpath, const QString &targetpath, bool replace,
                            tarrival arrival);

// Copies the job and its twins to targetpath, as movejobfamily does, the source left as it is. The
// copy is a job of its own: it holds no upload stamp.
tfamilyresult copyjobfamily(const QString &jobpath, const QString &targetpath, bool replace);

// Deletes the job, then its twins. A job that cannot be deleted keeps its twins; a twin that cannot
// be deleted is named.
tfamilyresult deletejobfamily(const QString &jobpath);

// A twin a road writes: its name's ending as jobtwinnames gives it (".nidek", ".jpg") and the writer
// of its bytes into the path given.
struct tfamilytwin {
    QString suffix;
    std::function<bool(const QString &path)> write;
};
// Writes the job (when jobbytes is given) and the twins given, every one first beside its target;
// only when all are written do they take their names, and the job's other twins (of an older job of
// that name, or left without a job) go; a member that cannot take its name (a folder standing there)
// leaves every file as it was. With replace a job there is replaced, else the name must be free.
// Without jobbytes only the twins are set, the job left as it is. A job written here is a job made
// anew (a capture, an import, a copy): an upload stamp its bytes hold is not written. A twin's writer
// leaves at the path given the whole file or none (through a temporary of its own).
tfamilyresult writejobfamily(const QString &jobpath, const QByteArray *jobbytes,
                             const QList<tfamilytwin> &twins, bool replace);
// A twin written from bytes.
tfamilytwin bytestwin(const QString &suffix, const QByteArray &bytes);

// Finishes, or puts back, the family moves of the folder that a program stopped part way left (a
// move whose job had its new name is finished, any other is put back), so that every job stands with
// its twins; the files a move had staged beside its targets, and the job it replaced, go. A job written
// anew (a capture, an import, a save) that replaces nothing and whose file was staged whole takes its
// name, or a free "<name>_<n>" when another job took that one meanwhile, or one that differs from it
// only in letter case or in the form of its letters: its bytes are nowhere else. The twins it had set
// aside (lying there without their job) go in either case.
// The moves of a program still running are left to it. said (when given) gets one line for the user
// for each move handled, naming the job and what became of it. The count of moves handled.
// A move acts only on what a family move names: the job and its twins, the names they are staged and
// set aside under, in the folder the move's journal lies in and the one folder the move goes to. A
// journal that names anything else is carried out in no part: it is set aside, in sight, under a name
// no start takes for a journal, and said. A journal whose folder was moved or restored elsewhere (its
// paths name the folder where it was written) finishes its move in the folder where it lies. A job is
// said to be in place only when it stands at its name; a job written anew that cannot take its name
// keeps its staged file and its journal for the next start, and is said.
int finishjobfamilymoves(const QString &folder, QStringList *said = nullptr);
// Deletes the temporaries of a folder's killed writes that are older than maxage seconds, as
// removestaletempfiles does, except those a move's journal there still names (a move of a program
// still running, a journal set aside): a job's staged file may be its only copy.
int removestalejobtemporaries(const QString &folder, qint64 maxage);
