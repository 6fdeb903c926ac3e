#pragma once
// The drill-hole editors' work on one job: up to 12 rows of holes read from the job's DRILL and DRILLE
// lines, added by a click on the shape, joined into slots and split again, moved, copied to a file
// and pasted back, and written into the job file on Apply.
//
// Two kinds share it: the DRILL editor (six fields a row, and a simple mode where every hole is for
// both eyes) and the DRILLE editor (reference location, feature, angle mode and two angles besides).
// Field texts are two-decimal millimetres (angles two-decimal hundredths of a degree) as the rows show
// them.
//
// The job is never written after a failed read; every line the rows do not show (other eye codes,
// holes beyond the twelfth) is written back as it was; a row filled from a line keeps that line's
// other fields; a job changed on disk since it was read is not written over without being asked.

#include "app/editors/jobstamp.h"
#include "app/editors/lensreach.h"
#include "tracedata/drilllist.h"
#include "tracedata/radiilist.h"

#include <QString>
#include <QStringList>

#include <array>

// The document on DRILLE records that the DRILLE editor's "Explanation" link opens.
inline const QString drilleexplanationurl =
    QStringLiteral("https://www.example.com/documentation/DRILLERecords.pdf");

struct tdrillrow {
    bool ticked = false;
    QString eye; // "B", "R", "L", or empty for none
    QString ref; // DRILLE: the reference location
    QString startx, starty, endx, endy, diameter, depth;
    QString feature, anglemode, latangle, vertangle; // DRILLE
    // The line the row was filled from: its fields that the row does not show are kept, and a row left
    // as it was shown writes that line as it stood.
    bool hassource = false;
    drilllinedefn source;
    QString sourceline;
    // Pasted by Load together with the line pasted as its mirror image: that image, deleted or merged
    // since, is gone as a read copy is, and the hole gets no new one.
    bool imagepasted = false;
    // What the arrows moved the row by since it was shown: End fields moved along with the start are
    // not typed, so a plain hole stays plain.
    int movedx = 0, movedy = 0;

    void clear() { *this = tdrillrow(); }
};

// One line the rows make: the row it comes from (-1 for a line not shown), whether it is that row's
// mirror image for the other eye, and whether the user put or changed it (else it is as read).
struct tbuiltline {
    QString line;
    int row = -1;
    bool mirrored = false;
    bool typed = false;
};

class tdrilledit
{
public:
    enum class tkind { drill, drille };
    enum class twrite { written, notread, changedondisk, failed, refused };
    static constexpr int rowcount = 12;
    // The drawing grid: the picture's width spans 80.00 mm.
    static constexpr int grid = 8000;

    explicit tdrilledit(tkind editorkind) : kind(editorkind) {}

    // Reads filename: the rows show its drill lines and the shape to draw is taken (the right eye, else
    // the left one). False when the file cannot be read; the rows are then empty.
    bool load();
    // The rows from workdrilllines; the lines not shown are kept aside.
    void display();
    // The lines the rows make (only ticked rows with checkticked), mirrored to the other eye when the
    // first line is for one eye; without checkticked the lines kept aside follow the rows' lines. When
    // the other eye holds holes of its own they stay: a hole put for the first line's eye is mirrored
    // to it all the same, and a hole changed there takes along the other eye's hole that was its mirror
    // image as it came (read, or pasted with it). built, when given, gets where each line comes from.
    QStringList buildlines(bool checkticked, QList<tbuiltline> *built = nullptr) const;
    // The first row (only ticked rows with checkticked) holding a hole no lens can have, as a message
    // saying which row and why; empty when every row can be made. A row the user typed or changed
    // names an eye that takes holes, a DRILLE feature a record can hold and a DRILLE angle at most a
    // full turn either way; it lies on the lens of each eye it is for (see tlensreach), and so does its
    // mirror image. A hole as read stays as read: it is named only when the lens it goes onto is no
    // longer the one it was read with and the hole, inside that one, lies outside this one.
    QString checkrows(bool checkticked) const;
    // The first field of the row that the typed-value reader refuses, named with why; empty when none.
    QString rowtypo(const tdrillrow &row) const;
    // Writes the rows' lines into the job and reads it again. Refused for a job that could not be read,
    // for rows that checkrows refuses (refusal then says why), and, unless force is set, for a job that
    // changed on disk since it was read; with force, the rows are judged on the lens the job holds now,
    // which is the lens they are written with.
    twrite apply(bool force = false);
    // Puts back the lines the job had when first read, then applies the rows again.
    twrite reload();

    // A click at (x, y) on a picture w x h: a hole in the first free row (DRILLE reference C) with the
    // first diameter given among rows 1 to 8, else 1.40. Its eye is the eye shown when the job has only
    // that one (so the hole is drilled where it was clicked), else B. False when no row was free.
    bool addclick(int x, int y, int w, int h);
    int tickedcount() const;
    void untick();
    // The first two ticked rows: the first runs to the start of the second, which is dropped (and with
    // it the other eye's hole that is its copy, see deleterow). The end is given in the first hole's
    // reference location; when the two holes are not for the same eye (R, L or B), when the second
    // hole's place cannot be given there, or when the slot's end cannot be written (see
    // drilllinedefn::lostend), nothing changes and the refusal is returned.
    QString makeslot();
    // The first ticked slot: its end becomes a hole in a free row. False, and nothing changed, when no
    // row is free.
    bool splitslot();
    // Ticked rows with an eye move by (ax, ay) hundredths. When a moved slot's end could not be
    // written, nothing moves and the refusal is returned.
    QString moveby(int ax, int ay);
    // Empties the row. A hole of the first hole's eye takes along the other eye's hole that is its copy
    // (a row's, or a line not shown): left behind, the copy would count as a hole of that eye's own.
    // The picture shows the rows' holes.
    void deleterow(int row);
    // Simple mode: a row's eye follows its Start X field (B when filled, none when empty).
    void startxchanged(int row);

    // The copy file of the kind in the local data folder ("Save_drill.txt" or "Saved_drill.txt").
    QString copyfilename() const;
    // The ticked rows' lines into the copy file (its drill records replaced, or a file of the lines);
    // false, and nothing written, for rows that checkrows refuses.
    bool savecopy();
    // The copy file's holes in the rows after the rows as they stand, which close up and keep what each
    // was read as. The file is read a block at a time and never held whole: a line no row is free for,
    // or whose eye a row cannot show, or that the rows hold already, is not pasted, and refusal names it
    // (the first few, then how many more); the mirror image of a hole the rows hold already is not
    // pasted either. A pasted hole and the line pasted as its mirror image stay a hole and its copy (see
    // buildlines), while each is judged as typed. In a job that takes holes on one eye only, the mirror
    // image of a pasted hole for the other eye is left out, and a hole for both eyes becomes a hole of
    // the eye that takes them. The picture shows the rows' holes. False, and nothing changed, when there
    // is no copy file, or while a row holds text its hole would not keep (refusal says which).
    bool loadcopy();

    tkind kind;
    bool simpledrill = false;
    QString filename;
    bool readok = false;
    bool shapeshown = false;
    bool shapeisleft = false;
    // The eyes the job holds a shape for; holes for an eye it lacks are never written.
    bool righteye = false, lefteye = false;
    // The eyes that take holes: those with a shape, and of a job whose lens type differs between its
    // eyes, only the rimless one.
    bool rightholes = false, leftholes = false;
    tradiilist shape;
    std::array<tdrillrow, rowcount> rows;
    QStringList workdrilllines;
    QStringList savedrilllines;
    QStringList hiddenlines;
    bool drillsaved = false;
    bool drillupdated = false;
    tjobstamp stamp;
    QString refusal; // why the last apply or savecopy wrote nothing

    // The lenses the rows are written onto, and those the job's holes were read with.
    tlensreach reach;
    tlensreach readreach;

private:
    void fillrow(tdrillrow &row, const drilllinedefn &hole) const;
    bool shownasread(const tdrillrow &row) const;
    bool ascame(const tdrillrow &row) const;
    bool buildrow(const tdrillrow &row, drilllinedefn &hole) const;
    bool writelines(const QString &path, const QStringList &lines, bool needread);
    void dropmissingeye(QList<tbuiltline> &lines) const;
    void mirrorlines(QList<tbuiltline> &lines) const;
    QString rowfault(const tdrillrow &row, const drilllinedefn &hole,
                     const tlensreach::toutside &where) const;
    QString unbuiltrow(const tdrillrow &row) const;
    QString lostend(const tdrillrow &row, const drilllinedefn &hole) const;
    drilllinedefn asrow(const drilllinedefn &line) const;
    QChar firsteye() const;
    void dropcopyof(size_t row);
    QChar simpleeye() const;
};
