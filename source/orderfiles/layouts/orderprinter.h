#pragma once
// The order printer of the order engine: the laboratory's print layout drawn on the program's printer,
// several orders into one print job.

class tQVLDatadefn;

// Draws the engine's current order; begins the print job when printeropened is false (and sets it),
// else starts a new page of the open job. createmode also writes the field list file.
void printorderonprinter(tQVLDatadefn &engine, bool &printeropened, bool createmode);
// Ends the open print job; nothing when none is open.
void endorderprintjob();
// Installs the two above as the engine's order printer (run by the unit's start-up).
void installorderprinter();
// The shape scale (device units per millimetre) the last printed order used.
double lastordershapeskale();
