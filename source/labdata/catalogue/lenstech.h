#pragma once
// The lens technical item: a lens product's production settings as one line of 60 fields.

#include <QChar>
#include <QString>

struct lens_techdata {
    QString incode;
    bool infreeform = false;
    QString infreeformdesign;
    bool inaspheric = false;
    QChar inbifocalform = QChar(0);
    bool inlenticular = false;
    bool inpolarised = false;
    bool inreactive = false;
    QString instdcolour;
    bool insport = false;
    bool inwork = false;
    bool inarincluded = false;
    bool inhardincluded = false;
    bool intintincluded = false;
    bool ininsetwanted = false;
    bool inAddBase = false;
    bool inCanTintWhenStock = false;
    bool inBaseAllowed = false;
    QString inMinFittht;
    QString inMaxFittht;
    QString inFitthtstep;
    QString inMultiplier;
    QString inBCERIN;
    QString inBCERUP;
    QString infitthtOffset;
    bool inEngrave = false;
    QString inocaboveseg;
    QString insdepth;
    QString inswidth;
    QString inERDRIN;
    QString inERDRUP;
    QString inERNRIN;
    QString inERNRUP;
    QString inERSGIN;
    QString inERSGUP;
    int inOffice = 0;
    QString inGlazeAllow;
    bool invirtuallens = false;
    bool inpretinted = false;
    QString inlippc;
    QString inbasesel;
    QString inlifestyle;
    bool inbaseneeded = false;
    bool inprecalincluded = false;
    QString inPMSCode;
    QString inCalculationEngine;
    bool inCanCancelPrismthin = false;
    QString intraffic;
    QString inOECode;
    bool inBlueProtect = false;
    QString infrontlens;
    QString inrearlens;
    QString inProglengthchange;
    QChar inHtPosition = QChar(0);
    bool inFlexi = false;
    bool inHtRequired = false;
    QString inMaxht;
    QString inLtype;
    QString inboost;
    bool inUVincluded = false;

    // Texts empty, flags false; then no bifocal type, tint when stock, base allowed and prism thinning
    // cancellable, and a blank height-position check.
    void clear();
    // The progression length for a fitting height (hundredths of the unit of the fitting-height fields).
    int calculatecorridor(int height) const;
};

class lens_techdefn
{
public:
    lens_techdefn() = default;

    lens_techdata d;
    QChar usedelim = QChar(0); // 0: a comma

    void clear() { d.clear(); }
    void copyover(const lens_techdata &from) { d = from; }
    void techdecode(const QString &line);
    QString techencode() const;
    static QString maketitlestring(QChar delimiter);
};
