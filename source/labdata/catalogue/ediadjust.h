#pragma once
// The last changes made to an order before its EDI file is written: the job file's traces made ASCII
// (mirrored, evenly spaced, resized by the frame type's glazing correction) where the laboratory asks
// for it, polish forced on polycarbonate lenses, and one customer laboratory's lens-code change.
//
// The order engine hands over the order fields, the job file, its session switches and its lens
// look-up; the fields it passes by reference are changed in place.

#include "labdata/catalogue/lensdetail.h"

#include <QString>

#include <functional>

class tomafileobj;

// The session switches the adjustment reads (the order engine's user session settings).
struct tedisessionsettings {
    QString Labname;
    bool LabTracerCorr = false; // size corrections by frame type apply to traces
    int UserPlasticCorr = 0;    // hundredths of a millimetre
    int UserMetalCorr = 0;
    int UserSupraCorr = 0;
    int UserRimlessCorr = 0;
    bool LabAsciitracesonly = false;
    bool LabEvenTracesonly = false;
    int LabLowZCount = 0; // number of height points wanted; 0 keeps them
    bool ForcePolishOnPoly = false;
};

// The order input fields the adjustment reads and changes.
struct tediorderinput {
    QString ordertypecode;
    QString frametypecode;
    QString polish;
    QString rlenscode;
    QString llenscode;
    QString ruvcode;
    QString luvcode;
    QString rtintcode;
    QString ltintcode;
};

struct tediorder {
    tediorderinput &inp;
    tomafileobj &omafile;
    tedisessionsettings session;
    // The product data's lens look-up: true and the item filled when the code is known.
    std::function<bool(const QString &code, lens_detaildefn &lens)> readlensdata;
    // The order's not-wanted code: an empty code or this one means "none".
    QString genNotWantedCode;

    bool nullcode(const QString &code) const { return code.isEmpty() || code == genNotWantedCode; }
};

// The customer laboratory whose EDI format 25 files take "U" for "0" as the fifth character of a
// six-character lens code when UV is ordered without a tint; matched as part of the laboratory's name,
// letter case ignored. Empty turns the change off.
extern QString edilenscodelabname;

// The size correction of a frame type (codes 0 and 6 plastic, 2 and 4 supra, 3 and 8 rimless, any
// other metal); 0 unless the laboratory applies corrections to traces.
int editracecorrection(const tedisessionsettings &session, int frametypecode);

void adjustorderforedi(tediorder &E, int ediformat);
