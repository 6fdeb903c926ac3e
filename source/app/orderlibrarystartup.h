#pragma once
// Start-up and shut-down of the laboratory-order library's units inside the program, in link order:
// the database layer's session (no connection), the glazing defaults, the order-engine reference
// (none yet), the laboratory's common configuration with its colour defaults, mail, launcher and
// tracking objects and the local settings file, the order engine's code constants, and last the
// print-layout unit's program-wide order-print settings. Needs the application object (the layout
// unit reads the program's printer). Opens no database and asks for no printer; a missing laboratory
// folder or settings file leaves the defaults.

// Runs the start-up once; a second call does nothing. Answers whether this call ran it.
bool startorderlibrary();
// Runs the shut-down in the reverse order when start-up ran; a second call does nothing.
void stoporderlibrary();
bool orderlibrarystarted();

// Keeps the library's units started for the lifetime of the object (the program's main).
class torderlibraryunits
{
public:
    torderlibraryunits() { startorderlibrary(); }
    ~torderlibraryunits() { stoporderlibrary(); }
    torderlibraryunits(const torderlibraryunits &) = delete;
    torderlibraryunits &operator=(const torderlibraryunits &) = delete;
};
