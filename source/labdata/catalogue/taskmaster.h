/*
 * Holds one decoded row as a flat record and one loaded table with its index, log and source
 * switches. The table object keeps raw lines and finds them by key; turning a found line into
 * named values is a separate step on the record, with the decoder that suits the row's layout. The
 * shared state is public, so callers can read the log and duplicate list, but the lines and the
 * index must be kept in step. Load first, then search, then decode.
 */
#pragma once
// Task tables: delimited text files of precomputed lens-processing values, one row per frame shape and
// prescription. A row decodes in the lettered layout (columns A, B ... HF) or the numbered layout
// (columns 1 to 267); a loaded file is indexed by a key built from the frame shape and prescription.

#include "foundation/namevaluelist.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

using TMPrismThinArray = std::array<QString, 6>;
using TMAxisArray = std::array<QString, 37>;

// Positions, angle and diameter are whole hundredths. Equality compares all six members exactly,
// with no tolerance.
struct TMDrilldefn {
    int StX = 0, StY = 0, EnX = 0, EnY = 0, Angl = 0, DrillDia = 0;
    bool operator==(const TMDrilldefn &) const = default;
};

// Most values stay as text, so a blank column remains distinct from zero. Each layout fills its
// own subset, and a member that a layout lacks is not reset by that decoder.
struct TaskMasterDefn {
    QString EyeshapeName, DBL, Asize, Bsize, Sph, Cyl, Axis, OverallAdd, OrdPD, OrdHt, Testmode, FinSemi,
        Matname, MatIndex, PuckFront, PuckLeft, PuckRight, RingFrontLeft, RingFrontRight, PALAdd, Unknown1,
        LeftDesign, RightDesign;
    // The three arrays share an index: entry i of each comes from the same triple of columns.
    TMPrismThinArray FrontVertPrismThin, FrontHorizPrismThin, FrontCentThick;
    QString RearPuck, RearPuckLeft, RearPuckRight, RearRingLeft, RearRingRight, RearBasex16, RearCombxin16,
        RearSurfAxis, RearDecentx, RearDecenty;
    // These share an index in the same way, with 37 entries from the lettered layout.
    TMAxisArray RearVertThin, RearHorizThin, RearSubs;
    QString BLERIN, BLERUP, InsFrontSph, InsFrontCyl, InsFrontAxis, InsFrontNRsph, InsFrontAdd,
        InsFrontPrismIn, InsFrontPrismUp, LenscheckP1In, LenscheckP1Up, LenscheckP3Add, LenscheckP1Add,
        ExpPrismValFrontRight, ExpPrismValFrontLeft, ExpPrismAngFrontRight, ExpPrismAngFrontLeft,
        ExpPrismValRearRight, ExpPrismValRearLeft, ExpPrismAngRearRight, ExpPrismAngRearLeft, CmpDSph,
        CmpDCyl, CmpDAxis, CmpNSph, CmpPsmIn, CmpPsmUp, CmpP3Dist, CmpP3Near, VisDSph, VisDCyl, VisDAxis,
        VisNSph, VisPsmIn, VisPsmUp, VisP3Dist, VisP3Near;
    // Edge and rear thickness are read from the lettered layout only, and temple edge from the
    // numbered layout only.
    bool FlagMass1 = false, FlagEdgeThick = false, FlagRearThick = false, FlagOverallThick = false,
         FlagInsideEdge = false, FlagTempleEdge = false;
    // A data text may be a fixed replacement for a bare "1" or "0", so it does not tell whether
    // the flag is on; test the flag itself.
    QString FlagMass1Data, FlagEdgeThickData, FlagRearThickData, FlagOverallThickData, FlagInsideEdgeData,
        FlagTempleEdgeData, AllMass, FrontThick, RearThick, OverallThick, InsideEdgethick, TempleEdgethick;
    // Zero until a decoder has run, then a comma.
    QChar delim = QChar(0);
    // Of the decoders, decode2 alone fills this group.
    QString PALName, FS_OffsetIn, FS_OffsetUp, FS_VerticalRotX, FS_HorizontalRotY, FS_BlockedVP, FS_BlockedHP,
        FS_GTHK, FS_BoxCentreThick, FS_InspectThickness, FS_CribWidth, FS_CribHeight, FS_THKP, FS_THKA,
        FS_THNP, FS_THNA, FB_BlockPrismVal, FB_BlockPrismUp, FB_BlockPrismIn, FB_LeftBlockPrismAng,
        FB_RightBlockPrismAng, BCERIN, BCERUP, RS_OffsetIn, RS_OffsetUp, RS_VertiRot, RS_HorizRot, RS_BlockVP,
        RS_BlockHP, RS_GTHK, RS_InspectThickness, RS_BoxCentreThick, RS_CribWidth, RS_CribHeight, RS_THKP,
        RS_THKA, RS_THNP, RS_THNA, RS_BlockPrismVal, RS_BlockVertPrism, RS_BlockHorizPrism,
        RS_BlockLeftPrismAngle, RS_BlockRightPrismAngle, TS_CentreX, TS_Centrey, NS_CentreX, NS_Centrey,
        TP_CentreX, TP_Centrey, TM_CentreX, TM_Centrey, NP_CentreX, NP_Centrey, NM_CentreX, NM_Centrey,
        GL_DesignCentration, GL_NasalLHBlockSKU, GL_TempleLHBlockSKU, GL_NasalRHBlockSKU, GL_TempleRHBlockSKU,
        FrontFCOCIn, FrontFCOCUp, RearFCOCIn, RearFCOCUp, FrontMEIThick, FrontMEIRadius, RearMEIThick,
        RearMEIRadius;
    // Filled by decode2. The Dr_R members always get an end equal to their start there.
    TMDrilldefn Dr_FNV1, Dr_FNV2, Dr_FNH1, DR_FNH2, Dr_FNH3, DR_FNH4, Dr_FNH5, DR_FNH6, Dr_FTV1, Dr_FTV2,
        Dr_FTH1, DR_FTH2, Dr_FTH3, DR_FTH4, Dr_FTH5, DR_FTH6, Dr_RNPin, Dr_RNMag, Dr_RTPin, Dr_RTMag;
    // The decoders fill these from the numbered layout, except UniqueID, which they leave alone.
    QString Surfver, IssueDate, repository, codepath, NasBlockAngle, TmpBlockAngle, FrGBaseX, FrGCrosX,
        BkGBaseX, BkGCrosX, ERDRIN, ERDRUP, EROCIN, EROCUP, ERNRIN, ERNRUP, FrontPower, RearPower,
        RearCombined, UniqueID;

    void clear() { *this = TaskMasterDefn(); }
    void decode(const QString &row);
    void decode2(const QString &row);
    // Clears the whole record, unlike the other two decoders, so do not call it after them on a
    // record still in use.
    void keydecode(const QString &row);
    QString framechange() const;
};

// One loaded table with its search state. Lookups append to the log, so even a search changes the
// object.
class TMObj
{
public:
    TMObj() = default;

    QStringList TMlist; // line 0 is the title line
    // Keys met again while loading; a key appears once for each further row whose sphere is a
    // number.
    QStringList errorslist;
    tnamevaluelist TMnv; // key = line index
    // Working record of loadfile, overwritten for every indexed line; it is not the result of a
    // search.
    TaskMasterDefn TMdata;
    QString XYZSourceFolder, XYZTargetFolder;
    // Found from the file's lines and used to split the title line; the row decoders split at
    // commas.
    QChar TMDelim = QChar(0);
    QString Titlestr;
    // Loading sets the mass, temple edge, inside edge and overall thickness titles; the edge and
    // rear thickness ones are not touched.
    QString FlagMassstr, FlagEdgeThickstr, FlagRearThickstr, FlagOverallThickstr, FlagInsideEdgestr,
        FlagTempleEdgestr;
    QString XYZProgramname, XYZInputfolder;
    QString RightStr, LeftStr;
    std::uint8_t Processpart = 0;
    QString TaskmasterCSVName;
    // Either switch turns off searching in the loaded lines.
    bool UseAzure = false, UseTable = false;
    QString TMIniname;
    QString RTMUID, LTMUID;
    // Grows with each search and is not emptied by this class, so a long-lived owner has to clear
    // it.
    QStringList TMlog;
    QString SurfGenVer, TMVersion;

    // The loaded lines, index and log all stay.
    void resetdata() { Processpart = 0; }
    void loadfile(const QString &fname);
    void opentable(const QString &databasename);
    // Static because the key depends on its arguments alone; it can be built with no table loaded.
    static QString makeTMkey2(const QString &framecode, const QString &dbl, const QString &sph,
                              const QString &cyl, const QString &axis, const QString &monopd,
                              const QString &ordht, const QString &addstr);
    QString findTMdata2(const QString &framecode, const QString &dbl, const QString &sph, const QString &cyl,
                        const QString &axis, const QString &monopd, const QString &ordht,
                        const QString &addstr, QString &uniqueid);
    QString findTMdatabyUID(const QString &auid);
    QString findTMdataboth(const QString &framecode, const QString &dbl, const QString &rsph,
                           const QString &rcyl, const QString &raxis, const QString &rmonopd,
                           const QString &rordht, const QString &radd, const QString &lsph,
                           const QString &lcyl, const QString &laxis, const QString &lmonopd,
                           const QString &lordht, const QString &ladd, QString &Rdata, QString &Ldata,
                           QString &RUID, QString &LUID);
    QString findTMdatabyuidBOTH(const QString &Ruid, const QString &Luid, QString &RTM, QString &LTM);
    static QString xmakeTMkey(const QString &framecode, const QString &sph, const QString &cyl,
                              const QString &ipd, const QString &addstr);
    QString xfindTMdata(const QString &framecode, const QString &sph, const QString &cyl, const QString &ipd,
                        const QString &addstr);

private:
    QString rowforkey(const QString &key);
};
