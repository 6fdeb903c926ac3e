#pragma once
// The calculation driver: the order in the engine's order record becomes a lens calculation of both
// eyes (Tcalcsi once per eye), and the results come back into a two-eye results object, the order's
// per-eye summaries and its physical and optical diameters. Everything runs on the caller's thread.

#include <QString>
#include <QStringList>

class lens_techdefn;
class tcalcresults;
class tInputdefn;
class tQVLDatadefn;
class tradiilist;

// The glazing allowance (1/100 mm): the technical item's allowance, else the laboratory's, else 50;
// outside 50..300 it is 50; narrow gives 10.
int findglazeallowance(tQVLDatadefn &engine, const lens_techdefn &tech, bool narrow);

// Both eyes of inp calculated into results. rightshape is the order's shape, rangelines the range
// rows of the order's lens (filled when empty and needed); msuflag asks for the minimum size only.
void docalculation(tQVLDatadefn &engine, tInputdefn &inp, tradiilist &rightshape, QStringList &rangelines,
                   tcalcresults &results, bool msuflag);

// The lens description names a round segment ("Round", "R28") or a flat one ("FLAT", "D28", "FT35").
bool descriptionroundseg(const QString &descrip);
bool descriptionflatseg(const QString &descrip);
