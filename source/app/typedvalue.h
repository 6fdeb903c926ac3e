#pragma once
// The one reader of the values users type into the windows' fields: a length, a side size, a change, a
// hole coordinate, a diameter, a depth, an angle, a correction or a count. Each kind has its range.
//
// A value is read in any locale: an optional sign, digits and at most one decimal mark ("." or ",");
// blanks around it are dropped. Anything else (a letter O for a nought, "0.2x", "../x", a line break in
// the middle) is refused, and so is a number outside the kind's range. A refused value is named with its
// field; the caller applies, saves and sends nothing. An accepted value comes back as hundredths and as
// the text a record is written with: two decimals after a ".", whatever the user's decimal mark.
//
// Job names are no number: a typed job name goes through the trace list's naming (tracenaming.h).

#include <QString>

enum class tvaluekind {
    length,     // a measure in millimetres, 0.00 to 200.00
    sidesize,   // a side of a shape from its centre, 0.01 to 100.00 mm
    change,     // a change to a shape's size, -50.00 to 50.00 mm
    holecoord,  // a hole's place from its reference, -100.00 to 100.00 mm
    diameter,   // a hole's diameter, 0.01 to 30.00 mm
    depth,      // a hole's depth, -30.00 to 30.00 mm
    angle,      // degrees, -360.00 to 360.00
    correction, // a size correction, -2.00 to 2.00 mm
    count       // a whole number, 0 to 999999
};

// The range of a kind, in hundredths (a count in units).
struct tvaluerange {
    int lowest = 0;
    int highest = 0;
};
tvaluerange valuerange(tvaluekind kind);

struct ttypedvalue {
    bool accepted = false;
    bool empty = false;  // nothing was typed (accepted only where the caller allows it)
    bool number = false; // a number was typed, maybe outside the range
    int hundredths = 0;  // a count in units; for a number outside the range, as read when it fits
    QString text;        // the record's text: "1.25", "-0.50"; a count as digits; empty for nothing typed
    QString message;     // for a refused value: the field named and why
};

// Reads what was typed into the field called caption. emptyallowed: nothing typed is accepted as
// nothing (the caller keeps or writes nothing for it). range narrows the kind's own range.
ttypedvalue readtypedvalue(tvaluekind kind, const QString &caption, const QString &typed,
                           bool emptyallowed = false);
ttypedvalue readtypedvalue(tvaluekind kind, const tvaluerange &range, const QString &caption,
                           const QString &typed, bool emptyallowed = false);
