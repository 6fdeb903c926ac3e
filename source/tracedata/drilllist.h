#pragma once
// Drill holes of rimless mountings: the DRILL and DRILLE record lines of a job.
//
// DRILL=eye;startx;starty;diameter;endx;endy;depth;anglemode;latangle;vertangle
// DRILLE=eye;refloc;startx;starty;diameter;endx;endy;depth;feature;anglemode;latangle;vertangle
// Lengths are millimetres with two decimals in the lines and hundredths of a millimetre in memory.
// DRILL coordinates are always relative to the box centre ("C").

#include <QChar>
#include <QString>
#include <QStringList>

class tradiilist;

// One drill hole parsed from a record line.
struct drilllinedefn {
    QString tagstr; // "DRILL" or "DRILLE" (empty is written as "DRILL"); other labels are kept, not parsed
    QChar eyecode = QLatin1Char('B');      // 'R', 'L', 'B', or QChar(0) for none
    QString feature = QStringLiteral("0"); // one character, or empty for none
    QString reflocation = QStringLiteral("C");
    int startx = 0;
    int starty = 0;
    int diameter = 0;
    int endx = 0; // a slot runs from the start point to the end point
    int endy = 0;
    int depth = 0;
    QChar anglemode = QLatin1Char('F'); // 'F', 'A', 'B', or QChar(0) for none
    // Angles: a line holds degrees ("5", "2.50"); parsed lines give whole degrees. On writing, a value
    // below 100 is whole degrees and a value of 100 or more hundredths of a degree, unless alwaysini2 is
    // set: then both angles are hundredths of a degree and a DRILLE line gets them with two decimals
    // (50 is written "0.50"), as the DRILLE editor holds them.
    int latangle = 0;
    int vertangle = 0;
    bool alwaysini2 = false; // DRILLE angles held and written as hundredths
    bool nulldepth = false;  // the depth field was empty
    bool nullend = false;    // no end point was given (it was set to the start point)

    // Resets the hole; tagstr and alwaysini2 stay.
    void clear();
    void decodedrill(const QString &s);
    // The record line, label included; empty for a label other than DRILL and DRILLE. A line that
    // decodedrill could not parse is given back as it was read, as long as the hole was not filled in
    // since.
    QString encodedrill() const;
    // The angles in hundredths of a degree: as the line read gives them (its "2.50" is 250, its "5" is
    // 500) while unchanged, else from the values held.
    int latanglehundredths() const;
    int vertanglehundredths() const;
    QString toDrillE();
    QString fromDrillE();
    // The end coordinate, 'x' or 'y', that the record line cannot hold (none when the line reads back
    // with the end held). A line leaves an end of 0 empty, and an empty end reads back as the start's
    // value whenever start x is not 0: from such a start no slot can end at x 0, nor at y 0 from a start
    // off y 0.
    QChar lostend() const;
    // The other eye's hole: R and L swap; x values change sign, except for a hole measured from an
    // edge or a side of the box, which keeps its distance from that edge.
    void mirror();
    // Moves a hole referenced to the box centre with the growth of the shape's sides, so that it keeps
    // its distance to the edge of the half it lies in (x above 0, else below; y likewise). A hole at x 0
    // counts to its eye's temporal half: below 0 on the right eye (and for both eyes), above on the left.
    void movedrill(int pnasal, int ptemporal, int pupper, int plower);
    // Re-expressing a hole for another reference location is not done; the hole stays as it is.
    void changerefloc(const QString &oldref, const tradiilist &r);

private:
    bool holdsresetvalues() const;
    QString angletext(int value, const QString &asread, int readvalue, bool useflag) const;
    int anglehundredths(int value, const QString &asread, int readvalue) const;

    // The line as decodedrill got it, and whether it was left unparsed.
    QString m_sourceline;
    bool m_unparsed = false;
    // Angle fields as read and the values parsed from them, so that an unchanged angle is written as
    // it was read.
    QString m_latangleread;
    QString m_vertangleread;
    int m_latanglevalue = 0;
    int m_vertanglevalue = 0;
};

// A job's drill record lines, one hole per line (label, "=" and value).
class tdrilllist
{
public:
    QStringList drilllines;

    // When the first line belongs to one eye, the other eye's lines are dropped and the first eye's
    // holes are added again mirrored, after the existing lines.
    void mirrordrilllines();
};

// The other eye's angle in whole degrees: 540 - a, less 360 when that is 360 or more.
int mirrorangle(int a);
