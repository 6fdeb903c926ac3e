#pragma once
// The name and the records of a job as it is saved from the tracer: the file name (the job number
// percent-encoded, or the date and time), the padded job number, the program's version stamp and the
// device identity copied from the device's configuration records.
//
// Records are "label=value" lines; labels are compared without regard to case.

#include "app/jobfamily.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// "_" followed by the date as YYMMDD and the time as HHMMSS: the name of a job without a usable number.
QString datetimetracename(const QDateTime &when);

// A reference as a file name: trimmed, one pair of enclosing double quotes removed, then percent-encoded
// (ASCII letters and digits stay, a blank is "%20", every other character "%" and two upper-case hex
// digits per byte), so no name leaves its folder. Empty when nothing is left of the reference.
QString encodetracename(const QString &reference);

// A job number that is a non-empty number, trimmed and left-padded with "0" to minlength; any other
// value unchanged.
QString padjobnumber(const QString &value, int minlength);

// The value after the first "=" of the first record with the label; empty when there is none.
QString recordvalue(const QStringList &records, const QString &label);
// Index of the first record with the label; -1 when there is none.
qsizetype recordindex(const QStringList &records, const QString &label);
// Replaces the value of the first record with the label, else appends label=value; an empty value
// deletes that record instead.
void setrecord(QStringList &records, const QString &label, const QString &value);

// Inserts the device's identity records (VEN, MNAME, SN, DEV, MODEL, MID, each only when the device sent
// it) in front of the first record that is none of ANS, REQ and JOB. A label missing from the
// configuration records is taken from identity ("label=value" lines, the identity the device gave when it
// asked to be initialised), when it is there.
void adddeviceidentity(QStringList &job, const QStringList &configlist, const QStringList &identity = {});

// The longest job name (without folder and ".oma"): with ".oma" and the temporary suffix of a write
// it stays within the file system's limit on a name.
constexpr int maxtracenamebytes = 238;
// A name within maxtracenamebytes: a longer one is cut (never inside a "%XX" code) and ends in "~"
// and eight hex digits of a hash of the whole name, so two long names that share their start stay
// apart and the same job gets the same name again.
QString fittracename(const QString &name);
// True when the reference's job name needs no cutting: a single job is saved under its reference
// whole, or not at all (a cut name would never be found by that reference again).
bool referencefitsname(const QString &reference);
// What the user is told when a reference is refused for its length.
QString referencetoolongmessage(const QString &reference);

// A date-time name (see datetimetracename) that no job file of the folder has yet: the name itself,
// else the name with "_2", "_3", ... after it. Jobs without a number never replace one another.
QString uniquedatetimename(const QString &folder, const QString &name);

// Writes the bytes as exactly this path, never as a file whose name differs only in letter case,
// through a temporary file renamed into place: 0, 183 (already exists) when the name is taken and
// replace is false, or the code of the failure. The folder must exist.
int writefileexactly(const QByteArray &bytes, const QString &path, bool replace);

// The question asked before a job of that file name is replaced by another.
QString replacejobquestion(const QString &filename);

// Writes the job as folder/name.oma, with the twins it comes with, without ever replacing a file:
// when another program took the name meanwhile, the next free date-time name is used. name and path
// say where it went; false when it could not be written (lastfileerror says why).
class tomafileobj;
bool writejobundernewname(tomafileobj &job, const QString &folder, QString &name, QString &path,
                          const QList<tfamilytwin> &twins = {});

// The file name and JOB value chosen for a job.
struct tracenamechoice {
    QString jobvalue; // the JOB value to write back (empty: the record goes)
    QString name;     // file name without folder and extension
    QString refusal;  // why the minimum length was not taken (a text that is no length), else empty
};

// Chooses the name of a job: the JOB value padded to the minimum length (a text; one that is no length
// counts as no minimum, and refusal says why); the value percent-encoded when it holds no "?" and is longer than 3 characters, else the
// date-time name; in single-job mode the reference instead.
tracenamechoice choosetracename(const QString &jobvalue, const QString &minjoblength,
                                const QString &singletrace, const QDateTime &now);

// The program's version: the stamp of every job it captures or exports, and the version shown. Never
// taken from a label, which a language file may set.
QString programversion();

// Prepares the session's job records for saving: the padded JOB value, the version stamp and the device
// identity. Returns the chosen name.
tracenamechoice preparejobrecords(QStringList &job, const QStringList &configlist,
                                  const QString &minjoblength, const QString &singletrace,
                                  const QString &version, const QDateTime &now,
                                  const QStringList &identity = {});
