#pragma once
// Printing an order: the order's job data as print fields, the field list a layout designer offers,
// and the printer the print-layout unit (above the engine) installs to draw the layout.

#include <QString>
#include <QStringList>

#include <functional>

class tQVLDatadefn;

// Job data lines as print fields: a per-eye line (name starting with one of the eye prefixes, case
// ignored) "Sph=-1.00;~" becomes "RSph=-1.00" and "LSph=-1.00" ("~" repeats the right value, a
// missing left value is empty); every other line is copied.
QStringList makeprintfields(const QStringList &jobdata);

// "printorder.layoutfields": an empty line, then "<name>,," for each print field, in their order.
QStringList makelayoutfieldlist(const QStringList &printfields);

// What draws orders on the printer: print (the engine, the job-open flag, create mode) and close (ends
// the print job). The print-layout unit installs its own at start-up.
struct torderprinter {
    std::function<void(tQVLDatadefn &engine, bool &printeropened, bool createmode)> print;
    std::function<void()> close;
};
void setorderprinter(torderprinter printer);
