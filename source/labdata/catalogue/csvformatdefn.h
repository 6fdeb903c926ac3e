#pragma once
// The settings of a laboratory's CSV order export, and the optional "precal" job file written beside
// the order: a minimal job file holding the order's shape as the right eye.

#include <QString>

class tradiilist;

class tcsvformatdefn
{
public:
    bool ordno2required = false;
    bool drophtdirection = false;
    bool includecomments = false;
    bool includeopticaldia = false;
    QString features; // feature letters; "U": the customer goes into the reference
    int radiipoints = 36;
    bool stopatuv = false;
    bool IncludeCareCardInfo = false;
    bool MakePrecalfile = false;
    bool FrameStyleShape = false;
    bool UseTrayNumberOnly = false;
    bool UsePrecalForTrace = false;
    QString FramestyleShapeName;
    QString PrecalName; // the precal job file's full name

    bool getcustomerreference() const;
    // True adds one "U" to features when there is none; false removes the first one.
    void setcustomerreference(bool b);

    // Writes the precal job file for a shape of more than 10 radii; false when there is no file name, the
    // shape is too small, or the file could not be built or written.
    bool CreatePrecalfile(tradiilist &rad, const QString &jobno) const;
};
