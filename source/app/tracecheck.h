#pragma once
// The shape check of a saved job file and its BAD record.

#include <QList>
#include <QString>
#include <QStringList>

// One failed shape of a job: which of the four shapes and its error text.
struct traceshapeerror {
    enum eyes { right, left, rightz, leftz, unreadable }; // unreadable: a trace record set, not one eye
    eyes eye = right;
    QString text;
};

// Reads the job file into four shapes (right and left from the radii, right and left from the Z
// data) and gives one entry per shape that fails its check, in that order; when none does, one per
// trace that cannot be read (unreadabletrace). readok (when given) is false when the file
// could not be read.
QList<traceshapeerror> checktraceshapes(const QString &path, bool *readok = nullptr);

// More points than any tracer sends: a trace format announcing more cannot be read.
inline constexpr int maxtracepoints = 10000;

// Trace records no decoder can read, one error line per TRCFMT record that has them: an eye code other
// than R, L or B, a point count that is not a whole number from 1 to maxtracepoints, an ASCII radius
// that is not a whole number, or data records that hold another number of radii than announced (binary
// data too short or too long). Empty when every trace can be read.
QStringList unreadabletrace(const QStringList &omalist);

// The error texts split into trimmed, non-empty lines.
QStringList traceerrorlines(const QList<traceshapeerror> &errors);

// "Warning:" + the lines, one per line, the last one ending in ", please retrace".
QString retracewarning(const QStringList &errorlines);

// In the job file: sets "BAD=<text>" (line breaks as "|"), or deletes the BAD record for an empty
// text; false when the file could not be read or written.
bool writebadmark(const QString &path, const QString &text);
