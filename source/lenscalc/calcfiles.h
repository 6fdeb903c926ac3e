#pragma once
// The laboratory's two calculation tables: the base-selection ini file (front curve by refractive
// index and power) and the optional thickness chart (centre thickness and curve by power and diameter).

#include "foundation/stringlists.h"

#include <QString>
#include <QStringList>

class tfrontcurvefiledefn
{
public:
    // One line per section in file order: the index (four digits), "=", then "power:front" pairs
    // joined by "|" in key order. Powers are signed hundredths.
    QStringList availableindexes;
    QString ffilename;

    // Always true; a missing file leaves the lines empty.
    bool loadfromfile(const QString &afilename);
    // True when a file was loaded and its name (without folder and extension) equals the given one,
    // letter case ignored.
    bool fileloaded(const QString &afilename) const;
    bool copyover(const tfrontcurvefiledefn &a);
    // The front (hundredths of a dioptre) for the index and power; -9999 when none applies.
    int findbaseforpowerindex(int aindex, int apower) const;

    // A section name in any decimal form (1.5, 1.498, 15, 1500) as the index x 1000; 0 when not a
    // positive number.
    static int sectiontoindex(const QString &section);
};

class Chartfiledefn
{
public:
    Chartfiledefn();

    tstringlist powers;
    tstringlist diameters;
    tstringlist centres; // "<power><diameter>=<centre in mm>"
    tstringlist curves;  // "<power><diameter>=<curve in D>"

    void loadfromfile(const QString &afilename);
    // Index of the line in centres; -1 when nothing is found.
    int findfromchart(int apower, int adia) const;
    int findcentrefromchart(int apower, int adia) const;
    int findcurvefromchart(int apower, int adia) const;
    int findcentreandcurvefromchart(int apower, int adia, int &centre, int &curve) const;

    // The key of a cell: the power with two decimals and "." followed directly by the diameter.
    static QString cellkey(int power, int diamm);
};
