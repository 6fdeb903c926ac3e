#pragma once
// The shape editor's work on one job: the four sides of the edited eye stretched or shrunk, the shape
// scaled overall, its circumference changed, rotated, centred, a stretch of its outline kept fixed,
// moved to the other eye, and the same changes carried to the other eye on Save. The result is
// written as a copy of the job beside it ("<name>(Copy).oma"); the job file itself is never written.
//
// Lengths are hundredths of a millimetre, rotations hundredths of a degree.

#include "tracedata/drilllist.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QString>
#include <QStringList>

#include <functional>

// The texts of the window's edits as typed.
struct tshapeedits {
    QString nasal, temporal, upper, lower; // the sizes the four sides should have
    QString overall, circchange, rotate;   // one-off changes; empty reads as 0
};

// The measures of the working shape the window shows; nasal and temporal are the edited eye's own.
struct tshapesizes {
    int nasal = 0, temporal = 0, upper = 0, lower = 0;
    int a = 0, b = 0, circ = 0, dbl = 0;
};

// The fixed-area tool: a start and an end point clicked on the picture.
class tfixobj
{
public:
    static constexpr int notset = -9999;
    enum tstep { idle = 0, waitstart = 1, waitend = 2, done = 9 };

    // No points, and no click awaited.
    void clear();
    bool startmissing() const { return startpx == notset; }
    bool endmissing() const { return endpx == notset; }
    void setstart() { fixaction = waitstart; }
    void setend() { fixaction = waitend; }
    void setdone() { fixaction = done; }
    // The prompt of the step ("Click start of fix area", "Click end of fix area"), empty when none.
    QString prompt() const;

    double startangle = 0, endangle = 0; // degrees
    int startpx = notset, startpy = notset, endpx = notset, endpy = notset;
    int fixaction = idle;
};

class tshapeedit
{
public:
    enum class tresult { applied, invalidside, refused };

    // A change may not take any radius of a lens below or above these (the bounds a traced radius is
    // held to), nor further out than the shape already reached.
    static constexpr int leastradius = 500;
    static constexpr int largestradius = 4500;

    // Reads the job; a job that cannot be read or holds no trace gives empty shapes.
    void load(const QString &path);

    // Apply: one overall, rotation or circumference step when any is given (in that order of
    // preference), else the side sizes. A side size that is empty, not a number or not above 0 is
    // refused (invalidside), and so is a change that would empty the lens, blow it up or turn it
    // through its centre (refused); then nothing changes and message names the field. An eye without a
    // shape has no sides: a side size typed there is refused (invalidside) with the eye named.
    tresult apply(const tshapeedits &edits, QString *message = nullptr);
    // Whether the edits hold something typed but not applied: a one-off change, or a side size other
    // than the one shown.
    bool typedbutnotapplied(const tshapeedits &edits);
    void centre();
    // The fixed area on all three shapes (angles in degrees); clear sets both to 0.
    void setfixedarea(double start, double end);
    void clearfixedarea() { setfixedarea(0, 0); }
    // Moves the shape to the other eye: the eye that holds the shape is mirrored into the empty one,
    // which becomes the edited eye; the drill lines of that eye follow. From the eye that holds the
    // shape, the working shape is moved with the changes applied to it. False when there is nothing
    // to flip (both eyes or neither hold a shape).
    bool flip();
    // The records of the copy: the edited eye, a _COPY record holding the reference before TRCFMT, and
    // the other eye with the changes when it holds a shape and applyother is set (the mirror image when
    // both eyes had the same circumference, else the steps replayed), or its mirror image with mirror.
    // The other eye's holes move with its lens as the edited eye's moved with the changes applied (a
    // replayed step moves them as that step applied moves them), but a hole that was read as the mirror
    // image of one of the edited eye's stays that hole's exact mirror image, however its lens is made;
    // an eye made by mirror keeps the holes of its own, and takes the edited eye's holes mirrored only
    // when it has none. On the empty eye of a
    // one-eye job, mirror makes it the mirror image of the eye that holds the shape. An eye without a
    // shape gets no holes. The loaded shapes are left as they
    // are, so every call gives the same records. The caller applies the edits first. The copy holds no
    // correction records: it is a new job, sized as it was edited. When the other eye cannot take the
    // changes (they would empty, blow up or turn its lens, or move one of its holes against its fixed
    // area, whichever way it takes them), no records are given and refusal says why.
    QStringList copyrecords(const QString &reference, bool applyother, bool mirror,
                            QString *refusal = nullptr);
    // Why the records may not be written as the copy: an empty text when they may. A copy holds a
    // shape, and each of its holes lies within the lens of its eye, unless it comes from a hole of the
    // job as read (asread) that lay outside its lens already: a hole as read stays as read, while one
    // that the changes took from inside its lens to outside it is named.
    static QString checkcopy(const QStringList &records, const QStringList &asread);
    // Writes records as the copy "<folder>/<name>(Copy).oma"; with jpeg also its picture.
    // On failure (nothing written) failure, when given, names the file that failed and why.
    bool writecopy(const QStringList &records, bool jpeg, QString *copypath = nullptr,
                   QString *failure = nullptr);
    bool save(const QString &reference, bool jpeg, bool applyother, bool mirror, QString *copypath = nullptr)
    {
        QString refusal;
        const QStringList records = copyrecords(reference, applyother, mirror, &refusal);
        return refusal.isEmpty() && checkcopy(records, asreadrecords).isEmpty() &&
               writecopy(records, jpeg, copypath);
    }
    // After a drill-hole editor changed the scratch job made from records: its drill lines take the
    // place of the records' own. False when the scratch job cannot be read.
    static bool takedrilllines(const QString &scratchpath, QStringList &records);

    tshapesizes sizes();
    tradiilist &edited() { return usingright ? rightlist : leftlist; }
    tradiilist &otherlist() { return usingright ? leftlist : rightlist; }
    void seteye(bool right)
    {
        usingright = right;
        usingleft = !right;
    }
    // The copy's name for a job file.
    static QString copyname(const QString &jobpath);

    QString filename; // the job file
    bool loaded = false;
    tradiilist rightlist, leftlist, newlist;
    QStringList newdrill;
    tomafileobj oma;
    QStringList asreadrecords; // the job's records as read, for the holes' check
    bool shapechanged = false;
    bool Originalsameshape = false;
    int origcirc = 0;     // the edited eye's recorded circumference at load
    int origcalccirc = 0; // and its computed one
    int totnasal = 0, tottemporal = 0, totupper = 0, totlower = 0;
    int totoverall = 0, totcircchange = 0, totrotate = 0;
    QStringList actionlist;
    bool usingright = true, usingleft = false;
    bool drillshown = false;   // a rimless job (FTYP 3): the drill-hole editors are offered
    bool flipshown = false;    // one eye holds a shape and the other none
    bool showoriginal = false; // the loaded shape's outline is shown over the working one
    bool modified = false;     // changes were applied since loading
    // The growth of the box the edited eye's holes were moved by since loading.
    int holewidth = 0, holeheight = 0;
    // Why the other eye, made the mirror image of the edited one on Save, may not take the side changes
    // applied: the first of its holes one of them moved against the fixed area it was made with.
    QString mirroredholerefusal;

    // What a change asked of a shape: one step ('A' overall by value on each side, 'C' circumference,
    // 'R' rotation) or the sides ('S'), with the side sizes asked for.
    struct tasked {
        QChar step;
        int value = 0;
        int nasal = 0, temporal = 0, upper = 0, lower = 0;
    };
    // Why the shape a change made of before may not be kept, named after field: empty when it may. It
    // keeps a lens (no radius below leastradius, nor above largestradius, unless before already lay
    // beyond) and does not pass through its centre (the box an overall step gives is the one it asks
    // for, and no side is asked to shrink to nothing).
    static QString judgechange(const tradiilist &before, const tradiilist &after, const tasked &asked,
                               const QString &field, bool othereye);

private:
    void movedrills(const tshapesizes &before);
    // Moves the holes the lens of eye carries (with shared, also those for both eyes or none) with the
    // growth of its box, so that each keeps its place on the lens; false when nothing moved. lost, when
    // given, names the first hole moved to an end its line cannot hold (drilllinedefn::lostend), or is
    // emptied: the caller then writes nothing.
    static bool moveholes(QStringList &lines, QChar eye, bool shared, int width, int height,
                          QString *lost = nullptr);
    // Why a slot moved by the change cannot be written, or empty.
    static QString lostendrefusal(const QString &field, const QString &hole, bool othereye);
    // Grows the four sides of one eye's shape, named as that eye's own sides.
    static void growsides(tradiilist &s, bool lefteye, int nasal, int temporal, int upper, int lower);
    // The changes made again on the other eye; why it cannot take them, or empty. width and height
    // get the growth of its box its holes move by: that of every step but a rotation.
    // With holes (the job's drill lines) the holes of the other eye (with shared, those for both eyes
    // too) are judged against its fixed area as the sides grow, as holeagainstfixedarea says.
    QString replayonother(tradiilist &other, int &width, int &height, const QStringList &holes = {},
                          bool shared = false) const;
    // A side change made on a shape (growsides with its four growths).
    using tsidechange = std::function<void(tradiilist &)>;
    // A side change moves the holes with the box, while the fixed area keeps its stretch of outline
    // where it was. Of the holes of eye (with shared, also those for both eyes or none), one that the
    // change would move on the lens (linesafter on after, against linesbefore on before, both in one
    // frame) is named, and the change refused, named after field: a hole over the fixed area of
    // before, and a hole beside it whose clearance to the outline around it the change moves, where
    // the same change with no fixed area would not. Empty when no such hole is moved.
    // namedby, when given, holds the lines each hole is named by.
    static QString holeagainstfixedarea(const tradiilist &before, const tradiilist &after, QChar eye,
                                        bool shared, const QStringList &linesbefore,
                                        const QStringList &linesafter, const QString &field, bool othereye,
                                        const tsidechange &change, const QStringList *namedby = nullptr);
    // The same for the other eye when Save makes it the mirror image of the edited one (both eyes of
    // the same shape, or Mirror): its holes judged on the edited lens against the fixed area of the
    // change that makes after of the working shape. Empty when none is moved against it.
    QString mirroredholeagainstfixedarea(const tradiilist &after, const QStringList &lines,
                                         const QString &field, const tsidechange &change) const;
    void seteyeofholes();
    static void mirrorholes(QStringList &records, QChar editedeye);
    // For each of lines (the job's drill lines, in the order they were read), the index of the edited
    // eye's hole whose mirror image it was as read, each such hole taken once; -1 for every other line.
    QList<qsizetype> mirrorimages(const QStringList &lines) const;
};
