#pragma once
// The on-screen digitizer's work: points clicked around an outline on the screen, one per 0.2 degree
// of direction from the clicked centre, turned into a shape, scaled to the entered box width and depth
// and written as a job with a right and a left trace (one the mirror image of the other) and the DBL.
// A calibration with two 50 mm lines gives the screen's scale that proposes the sizes.
//
// Positions are window pixels; sizes hundredths of a millimetre.

#include "tracedata/radiilist.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>

class tdigitizer
{
public:
    static constexpr int slotcount = 1800; // one per 0.2 degree
    static constexpr int notset = -9999;
    enum tmode {
        centre = 101,
        points = 102,
        nasal = 104,
        details = 105,
        calstarta = 110,
        calenda = 111,
        calstartb = 112,
        calendb = 113
    };
    enum class tclick { none, centre, point, eye, calibration };

    tdigitizer();

    // The instruction of the state; empty for a state without one.
    static QString instruction(int mode);
    // The slot of a point's direction from the centre; 1800 (from 359.9 degrees) wraps to 0.
    int slotfor(int x, int y) const;

    // A left (or middle) click in the drawing area, acted on by the state.
    tclick click(int x, int y);
    // While the button is held: a point each time the pointer moved more than 2 pixels either way.
    bool drag(int x, int y);
    void release() { recordingmouse = false; }
    // MARK: builds the shape in point entry, opens the details after the nasal click, steps the
    // calibration. The message of a refusal ("Insufficient number of points") is left in message.
    void mark();
    // Builds the shape from the points; false with fewer than 10 directions.
    bool build();
    // Back to point entry with the points kept.
    void recalculate();
    // Everything cleared, state 101.
    void clear();
    void startcalibration();
    // Points clicked, a shape built or its details open: something a clear would lose.
    bool haspointsorshape() const { return currentmode >= points && currentmode <= details; }
    int pointcount() const;

    // The sizes proposed from the built shape and the screen scale, and those rounded to 0.50 mm.
    int proposedwidth() const;
    int proposeddepth() const;
    static int roundtohalfmm(int hundredths);
    // The field checks of the details: an empty message for a valid entry.
    static bool validwidth(const QString &text, QString &message);
    static bool validdepth(const QString &text, QString &message);
    static bool validdbl(const QString &text, QString &message);
    // A size the checks above accepted, in hundredths.
    static int typedsize(const QString &text);

    // The points of each eye's trace from the caller's POINTS=: a count a job's trace can have (more
    // than 10), or 0 for the 128 points of every other job. Any other text (a letter, a fraction, 1 to
    // 10 points, which would leave the job without a trace) gives 0 and the message that says so.
    static constexpr int fewesttracepoints = 11;
    static int tracepoints(const QString &text, QString &message);

    // The job: the built shape scaled to width and depth, the eye clicked as nasal given as entered
    // and the other eye its mirror image, each with npoints points (tracepoints; any count that makes
    // no trace gives 128). The record list as written.
    QStringList makejob(int width, int depth, int dblhundredths, int npoints, bool comma) const;
    // The file a job goes to: for a folder, the job named in it as the trace list names a reference;
    // a file name as given; "Lastdraw.oma" in the local data folder without a job number.
    static QString outputfile(const QString &outputname, const QString &job);
    // Writes the record list as exactly this path, as a job of its own (jobfamily.h: a job replaced
    // takes its twins along): 0, 183 when a file of that name exists and replace is false, or the code
    // of the failure. A family move that a stop cut short in that folder is finished or put back first;
    // said (when given) gets what became of its job.
    static int writejob(const QString &path, const QStringList &records, bool replace,
                        QStringList *said = nullptr);

    // A progress line ("HHMMSS: text") appended to the program's log in its files folder, only when the
    // DEBUG switch is given.
    static QString logname();
    static void report(const QString &text);

    // The point table as "Report Problem" writes it: the centre, then "x;y" for every slot.
    QStringList reportlines() const;

    // Screen scale in pixels per hundredth of a millimetre, kept in Morlaxen.ini. A save gives false
    // when the file could not be written; settingsnotsaved is what the user is told then.
    static QString settingsfile();
    static QString settingsnotsaved();
    void readscaling(bool &comma);
    bool savescaling() const;
    // The scale's X and Y into a settings file, both in one save.
    static bool savescaling(const QString &file, double x, double y);
    static bool savecomma(bool comma);

    std::array<int, slotcount> pixelsx{};
    std::array<int, slotcount> pixelsy{};
    int screencentx = notset, screencenty = notset;
    int origscreencentx = notset, origscreencenty = notset;
    QPoint starta{notset, notset}, enda{notset, notset}, startb{notset, notset}, endb{notset, notset};
    double scalinga = 1.0, scalingb = 1.0;
    int currentmode = centre;
    tradiilist pixelslist;
    bool righteye = false;
    bool nosetobeinput = true;
    bool recordingmouse = false;
    int lastmousex = notset, lastmousey = notset;
    QString message; // the last refusal
    QString eyetext; // "Right" or "Left" after the nasal click

private:
    void recordpoint(int x, int y);
};
