#pragma once
// The shape check of a saved job file and its BAD record.

#include <QList>
#include <QString>
#include <QStringList>

// One failed shape of a job: which of the four shapes and its error text.
struct traceshapeerror {
    enum eyes { right, left, rightz, leftz };
    eyes eye = right;
    QString text;
};

// Reads the job file into four shapes (right and left from the radii, right and left from the Z
// data) and gives one entry per shape that fails its check, in that order. readok (when given) is
// false when the file could not be read.
QList<traceshapeerror> checktraceshapes(const QString &path, bool *readok = nullptr);

// The error texts split into trimmed, non-empty lines.
QStringList traceerrorlines(const QList<traceshapeerror> &errors);

// "Warning:" + the lines, one per line, + ", please retrace".
QString retracewarning(const QStringList &errorlines);

// In the job file: sets "BAD=<text>" (line breaks as "|"), or deletes the BAD record for an empty
// text; false when the file could not be read or written.
bool writebadmark(const QString &path, const QString &text);
