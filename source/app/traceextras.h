#pragma once
// What the trace list and the trace viewer show of a job besides its shapes: the circumference, the
// frame curve, and which drill editor fits the job.

#include <QString>

class tomafileobj;
class tradiilist;

// The records of a job that the list reads besides its shapes.
struct traceextras {
    bool hasfcrv = false;
    QString fcrv;        // the FCRV value
    QString trcfmt;      // the first TRCFMT value
    int drillcount = 0;  // DRILL records
    int drillecount = 0; // DRILLE records
};
// From the job's record list.
traceextras readtraceextras(const tomafileobj &job);

// Right, left and average frame curve in hundredths, and whether right and left differ by more
// than 0.50.
struct framecurve {
    int right = 0;
    int left = 0;
    int average = 0;
    bool differ = false;
};
// A missing left part ("~" or none) is the right one.
framecurve readframecurve(const QString &fcrv);

// The circumference shown for a shape of a job: the recorded one (CIRC), else the one worked out
// from its radii (a tracer that sends no CIRC); 0 for a shape without radii.
int jobcircumference(tradiilist &shape);

// Which drill editor the job wants.
struct drillchoice {
    bool editdrill = false; // "Edit Drill" offered
    bool drille = true;     // the DRILLE editor rather than the DRILL editor
};
// Offered only with drill editing on, for a pattern trace (a "P" in the TRCFMT text) or a job with
// drill records; a job with DRILL records and no DRILLE records gets the DRILL editor.
drillchoice choosedrilleditor(const traceextras &extras, bool drilledit);
