#pragma once
// Job references and the job file names made from them: a job file is named after its reference,
// percent-encoded, with ".oma"; a name that begins with "_" is a date-time name without a reference.
// A reference may carry a customer number in front, separated by "-".

#include <QString>

// The reference shown for a job file without one.
inline const QString tracenoreference = QStringLiteral("No Reference");

// A reference as a file name without extension: ASCII letters and digits stay, a blank becomes
// "%20", every other character up to 255 "%" and two upper-case hex digits, a character above 255
// "%u" and four upper-case hex digits (so the name decodes to the reference it was made from). The
// result holds no separator and no dot, so it never leaves its folder.
QString encodejobname(const QString &reference);
// The reference of a job file name without extension: "%" and two hex digits give the character of
// that value (0-255), "%u" and four hex digits the character of that code. Names written before
// "%u" existed read as they always did.
QString decodejobname(const QString &name);
// True when the name is a job name as encodejobname gives it: it decodes to a reference that encodes
// back to the name itself.
bool isencodedjobname(const QString &name);
// True when the text holds a line break or another control character: no job name may hold one.
bool hascontrolcharacter(const QString &text);

// The reference of a job file name (with or without folder): "No Reference" for a date-time name,
// else the percent-decoded name without its extension.
QString tracereference(const QString &filename);
// The same for the reference edit: empty for a date-time name.
QString editreference(const QString &filename);

// Splits a reference at its first "-" into customer number and reference; without "-" the customer
// number is empty.
void splitrefer(const QString &refer, QString &cusno, QString &reference);
// Joins them with "-", or gives the reference alone when the number is empty.
QString makerefer(const QString &cusno, const QString &reference);

// True when the reference passes the list filter: the filter is empty or occurs in the reference,
// letter case ignored.
bool tracefiltermatch(const QString &reference, const QString &filter);

// Where a job may go under a new reference in the trace folder (ending in "/").
struct tracetarget {
    enum class tstatus {
        ok,      // path is free
        empty,   // no reference given
        same,    // the reference names the job's own file: nothing to do
        inuse,   // a file of that name (or of its decoded name) exists
        outside, // the name would leave the trace folder
        toolong  // the name is longer than a job name may be (maxtracenamebytes)
    };
    tstatus status = tstatus::empty;
    QString filename; // "<encoded reference>.oma"
    QString path;     // folder + filename
    QString other;    // inuse: the job file that holds the name
};

// The target for renaming or copying the job file `currentname` (a name in the folder; empty for a
// copy) to the reference, encoded like every job name (encodetracename). Refused when that file, or
// the file of the reference as typed, exists already, or a job whose name differs from it only in
// letter case or in the Unicode form of its letters (jobnametwin); other names that job.
tracetarget jobtarget(const QString &folder, const QString &reference, const QString &currentname);
// The refusal of a name in use: inuse ("Reference already in use", in the program's language), the
// reference wanted and the job that holds it, by its reference (its file name decoded).
QString referenceinusetext(const QString &inuse, const tracetarget &target);
