#pragma once
// The answer a laboratory sends to a lens edger or generator that asked for a job over VCA: the records
// the device asked for, for one or both eyes, the trace in the device's format, shaped by the device's
// output options (prism limits, cylinder form, material macros, drill-hole form and so on). The builder
// itself is tomafileobj::createoutputfile (omaoutput.cpp).
//
// VCAMacroObj is a device's table of material macros, kept in an ini section named after the device
// with six keys per entry n (0 to 20): "Material" n, "FromIndex" n, "ToIndex" n, "MacroNumber" n,
// "Description" n and "ToDiameter" n. Indexes are refractive indexes x 1000, diameters whole millimetres.

#include "tracedata/tracecodecs.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

struct MacrodataDefn {
    char Material = 0;
    qint32 FromIndex = 0;
    qint32 ToIndex = 0;
    qint32 MacroNumber = 0;
    QString Macrodescription;
    qint32 UptoDiameter = 0;
    QString VCADeviceName;
};

class VCAMacroObj
{
public:
    static constexpr int entries = 21;

    VCAMacroObj() { init(); }
    // Clears every entry and the lenticular offset.
    void init();
    // Nothing when the ini file does not exist; else the table is read from the device's section.
    void readmacrolist(const QString &ThisInifilename, const QString &Thisvcadevicename);
    void writemacrolist(const QString &ThisInifilename, const QString &Thisvcadevicename) const;
    // Copies the template entry td into entry entryno (20 or less).
    void addentry(int entryno);
    void removeentry(int entryno);
    // The macro number of the first entry for the material whose index range holds thisindex and
    // whose diameter reaches thisdiameter; -1 when none does.
    int findmacro(int thisindex, char thismaterial, int thisdiameter) const;

    std::array<MacrodataDefn, entries> d;
    MacrodataDefn td;
    qint32 lenticmacrooffset = 0;
};

class tomaoutputobj
{
public:
    tomaoutputobj();

    bool mirroring() const { return MirrorGlazing || Mirrorlargest; }
    // Takes the device's formats, eye flags and label list (not owned); a format without a source
    // becomes a frame ("F").
    void setoutput(ttrcfmtsetting *atf, ttrcfmtsetting *azf, bool aright, bool aleft,
                   const QStringList *ataglist);

    bool dataloaded = false;
    ttrcfmtsetting *tf = nullptr;
    ttrcfmtsetting *zf = nullptr;
    bool righteyeonly = false;
    bool lefteyeonly = false;
    const QStringList *taglist = nullptr;
    bool IgnoreZ = false;
    bool SendNearasfar = false;
    bool SendPinb = true;
    bool SendLtyp = true;
    bool DoNotSendPrism = false;
    bool SendTraceData = true;
    bool SendCribfmt = false;
    bool MirrorGlazing = false;
    bool Mirrorlargest = false;
    bool BanLohZeroAxis = false;
    bool SendAllPrism = true;
    bool SendExcessPrism = false;
    bool SendUptoMaxPrism = false;
    bool SendExact = false;
    bool PrisminRadians = false;
    bool SegVertRev = false;
    bool LimitLnam = false;
    bool UsePalBlocking = false;
    bool UseDefaultLMatid = true;
    bool UseOvalling = false;
    bool SendFinishedsubs = false;
    bool sendquestionmark = true;
    bool minus_cyl = false;
    bool plus_cyl = false;
    bool CalcHboxVbox = false;
    bool ForceActive = false;
    QString PreserveLMatid;
    std::unique_ptr<VCAMacroObj> UseMacroObj;
    bool BriotAxcell = false;
    bool SendExecasSV = false;
    double bevelcompensation = 0;
    bool usedrillE = false;
    qint32 MaxTransmitPrism = 0;
    qint32 radiicompensation = 0;
    bool drillbotheyesform = true;
    qint32 LenticMacroOffset = 0;
};
