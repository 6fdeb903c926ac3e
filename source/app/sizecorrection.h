#pragma once
// The size correction of a job: every radius of both eyes grows or shrinks by one amount, and the
// job's circumferences move with the change. A correction the job already carries (its _CORRECT
// record) is taken off first, so correcting twice does not add up. The size-correction window
// (sizecorrfm.h) shows what this computes.
//
// Lengths are hundredths of a millimetre.

#include "app/typedvalue.h"
#include "tracedata/radiilist.h"

#include <QString>
#include <QStringList>

class tomafileobj;

// Takes a size correction that a job carries in its records (an older version corrected the traced
// job in place: radii grown by _CORRECT, the sizes before it in _B4CIRC, _B4HBOX and _B4VBOX) off the
// job, so that a copy made or sent of it holds the job as traced: every radius shrinks by the
// correction, CIRC, HBOX and VBOX take their _B4 values back (where recorded), and the _B4 and _CORR
// records go. A job without a correction, or with one beyond the limits (never applied to the radii),
// is left as it is. True when the records changed.
bool takeoffcarriedcorrection(QStringList &records);

// A laboratory's size corrections per frame type, in millimetres as typed in its settings.
struct shapecorrdefn {
    QString plasticcorr;
    QString metalcorr;
    QString rimlesscorr;
    QString supracorr;

    // From plastic, metal, rimless and supra in that order (missing ones empty).
    static shapecorrdefn fromlist(const QStringList &values);
};

// The correction of a frame-type item (0 plastic, 1 metal, 2 "Grooved/Supra", 3 "Drilled/Rimless");
// false for no item.
bool correctionforitem(const shapecorrdefn &corrections, int item, QString &text);

// A length in millimetres as hundredths: the user's decimal mark, or "." as job records write it;
// empty or invalid text is 0.
int mmtohundredths(const QString &text);

class tsizecorrection
{
public:
    // A correction beyond this, either way, is refused.
    static constexpr int maximum = 200;

    // A correction text read as the typed-value reader reads a correction within the limits; nothing
    // typed is no correction (0). A refused correction is never applied, kept as the laboratory's or
    // sent with a job.
    static ttypedvalue read(const QString &text);
    static bool allowed(const QString &text);

    // Reads both shapes from the job's records and takes off the correction it carries. A correction
    // record beyond the limits was never applied to the radii, so none is taken off
    // (previousrefused is then set).
    void load(const tomafileobj &job);

    // Applies the correction text (read by read(); nothing typed is 0) to the uncorrected
    // shapes and writes them into the job's records, with the moved circumferences in CIRC. Eyes
    // with 10 radii or fewer are not written. False, and the job untouched, for a correction beyond
    // maximum.
    bool apply(const QString &text, tomafileobj &job);

    // After load.
    QString previouscorrection;   // the job's _CORRECT record as written
    bool previousrefused = false; // that record lies beyond the limits and was left on the radii
    QString rcirctext;            // the circumference before correction as recorded (or _B4CIRC's part)
    QString lcirctext;
    int rcalccirc = 0; // computed from the uncorrected radii
    int lcalccirc = 0;
    tradiilist rightlist; // the job's shapes without any earlier correction
    tradiilist leftlist;

    // After apply.
    int correction = 0;     // the correction applied
    QString correctiontext; // as a record writes it: "0.20"; empty for nothing typed
    int newrcirc = 0;   // computed from the corrected radii
    int newlcirc = 0;
    int rdiff = 0; // newrcirc - rcalccirc
    int ldiff = 0;
    int adjrcirc = 0; // the recorded circumference moved by the difference: written to CIRC
    int adjlcirc = 0;
    tradiilist newrightlist;
    tradiilist newleftlist;
};
