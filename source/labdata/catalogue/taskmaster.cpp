/*
 * Turns rows of precomputed lens-processing text into records and finds a row again from a frame
 * shape and prescription. Constant tables pair record members with column positions, so the two
 * row decoders are mostly loops over those tables. Loading a file keeps its lines in memory and
 * stores, for each distinct key, the index of its first line. A lookup builds the same normalised
 * key, turns it into an index and hands back the raw row text, which the caller then decodes. The
 * file must therefore be loaded before a lookup, and the key rules must stay identical on both
 * sides.
 */
#include "taskmaster.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "tracedata/optics.h"

#include <cmath>
#include <exception>

using namespace cataloguecodec;

namespace
{

using T = TaskMasterDefn;
using textfield = QString TaskMasterDefn::*;

// Pairs a member with the spreadsheet-style letters of its column, so decode can fill the record
// in one loop.
struct letteredtext {
    textfield field;
    const char *column;
};

// A column may feed two members: HA fills both the right and left front prism values, and HD does
// the same for the rear, while the angles have a column per side. The gaps X to AO and BC to FI
// belong to the repeating triples that decode reads itself.
const letteredtext letteredtexts[] = {
    {&T::EyeshapeName, "A"},
    {&T::DBL, "B"},
    {&T::Asize, "C"},
    {&T::Bsize, "D"},
    {&T::Sph, "E"},
    {&T::Cyl, "F"},
    {&T::Axis, "G"},
    {&T::OverallAdd, "H"},
    {&T::OrdPD, "I"},
    {&T::OrdHt, "J"},
    {&T::Testmode, "K"},
    {&T::FinSemi, "L"},
    {&T::Matname, "M"},
    {&T::MatIndex, "N"},
    {&T::PuckFront, "O"},
    {&T::PuckLeft, "P"},
    {&T::PuckRight, "Q"},
    {&T::RingFrontLeft, "R"},
    {&T::RingFrontRight, "S"},
    {&T::PALAdd, "T"},
    {&T::Unknown1, "U"},
    {&T::LeftDesign, "V"},
    {&T::RightDesign, "W"},
    {&T::RearPuck, "AS"},
    {&T::RearPuckLeft, "AT"},
    {&T::RearPuckRight, "AU"},
    {&T::RearRingLeft, "AV"},
    {&T::RearRingRight, "AW"},
    {&T::RearBasex16, "AX"},
    {&T::RearCombxin16, "AY"},
    {&T::RearSurfAxis, "AZ"},
    {&T::RearDecentx, "BA"},
    {&T::RearDecenty, "BB"},
    {&T::BLERIN, "FJ"},
    {&T::BLERUP, "FK"},
    {&T::InsFrontSph, "FL"},
    {&T::InsFrontCyl, "FM"},
    {&T::InsFrontPrismIn, "FO"},
    {&T::InsFrontPrismUp, "FP"},
    {&T::AllMass, "GA"},
    {&T::FrontThick, "GB"},
    {&T::RearThick, "GC"},
    {&T::OverallThick, "GD"},
    {&T::InsideEdgethick, "GE"},
    {&T::CmpDSph, "GI"},
    {&T::CmpDCyl, "GJ"},
    {&T::CmpNSph, "GK"},
    {&T::CmpPsmIn, "GL"},
    {&T::CmpPsmUp, "GM"},
    {&T::VisDSph, "GO"},
    {&T::VisDCyl, "GP"},
    {&T::VisNSph, "GQ"},
    {&T::VisPsmIn, "GR"},
    {&T::VisPsmUp, "GS"},
    {&T::ExpPrismValFrontRight, "HA"},
    {&T::ExpPrismValFrontLeft, "HA"},
    {&T::ExpPrismAngFrontLeft, "HB"},
    {&T::ExpPrismAngFrontRight, "HC"},
    {&T::ExpPrismValRearRight, "HD"},
    {&T::ExpPrismValRearLeft, "HD"},
    {&T::ExpPrismAngRearLeft, "HE"},
    {&T::ExpPrismAngRearRight, "HF"},
};

// Describes one flag in both layouts. The fixed texts replace a bare "1" or "0" in the data, and
// they are null where that layout has no such data column.
struct flagcolumn {
    bool TaskMasterDefn::*flag;
    textfield data;
    const char *letters; // lettered layout; null when absent
    int number;          // numbered layout; 0 when absent
    const char *letteredfixed;
    const char *numberedfixed;
};

// The fixed text depends on the layout: a bare "1" for overall thickness becomes "8" in the
// lettered layout but "5" in the numbered one. The two must not be merged.
const flagcolumn flagcolumns[] = {
    {&T::FlagMass1, &T::FlagMass1Data, "FV", 89, "19", "19"},
    {&T::FlagEdgeThick, &T::FlagEdgeThickData, "FW", 0, "6", nullptr},
    {&T::FlagRearThick, &T::FlagRearThickData, "FX", 0, "4", nullptr},
    {&T::FlagOverallThick, &T::FlagOverallThickData, "FY", 92, "8", "5"},
    {&T::FlagInsideEdge, &T::FlagInsideEdgeData, "FZ", 91, "4", "4"},
    {&T::FlagTempleEdge, &T::FlagTempleEdgeData, nullptr, 90, nullptr, "6"},
};
// Numbered layout: the flag data columns.
const std::pair<textfield, int> numberedflagdata[] = {
    {&T::FlagMass1Data, 94},
    {&T::FlagTempleEdgeData, 95},
    {&T::FlagInsideEdgeData, 96},
    {&T::FlagOverallThickData, 97},
};

// How a numbered column's text is rewritten before it is stored; plain leaves it exactly as read.
enum class numberrule { plain, onedecimal, twodecimals };

struct numberedtext {
    textfield field;
    int column;
    numberrule rule;
};

constexpr numberrule plain = numberrule::plain;
constexpr numberrule one = numberrule::onedecimal;
constexpr numberrule two = numberrule::twodecimals;

// Columns are 1-based. Column 17 fills three members, since this layout has one design name for
// both sides. Columns 89 to 92, 94 to 97, 113 to 208 and 213 to 228 are left out because the flag
// and drill tables read them.
const numberedtext numberedtexts[] = {
    {&T::EyeshapeName, 1, plain},
    {&T::DBL, 2, plain},
    {&T::Sph, 3, plain},
    {&T::Cyl, 4, plain},
    {&T::Axis, 5, plain},
    {&T::OverallAdd, 6, plain},
    {&T::OrdPD, 7, plain},
    {&T::OrdHt, 8, plain},
    {&T::Matname, 9, plain},
    {&T::MatIndex, 10, plain},
    {&T::PuckFront, 11, plain},
    {&T::PuckLeft, 12, plain},
    {&T::PuckRight, 13, plain},
    {&T::RingFrontLeft, 14, plain},
    {&T::RingFrontRight, 15, plain},
    {&T::PALAdd, 16, plain},
    {&T::PALName, 17, plain},
    {&T::LeftDesign, 17, plain},
    {&T::RightDesign, 17, plain},
    {&T::FS_OffsetIn, 18, plain},
    {&T::FS_OffsetUp, 19, plain},
    {&T::FS_VerticalRotX, 20, plain},
    {&T::FS_HorizontalRotY, 21, plain},
    {&T::FS_BlockedVP, 22, plain},
    {&T::FS_BlockedHP, 23, plain},
    {&T::FS_GTHK, 24, one},
    {&T::FS_InspectThickness, 25, two},
    {&T::FS_BoxCentreThick, 26, two},
    {&T::FS_CribHeight, 27, plain},
    {&T::FS_CribWidth, 28, plain},
    {&T::FS_THKP, 30, plain},
    {&T::FS_THKA, 31, one},
    {&T::FS_THNP, 32, plain},
    {&T::FS_THNA, 33, one},
    {&T::FB_BlockPrismVal, 34, plain},
    {&T::FB_BlockPrismUp, 35, plain},
    {&T::FB_BlockPrismIn, 36, plain},
    {&T::FB_LeftBlockPrismAng, 37, plain},
    {&T::FB_RightBlockPrismAng, 38, plain},
    {&T::BCERIN, 39, plain},
    {&T::BCERUP, 40, plain},
    {&T::RearPuck, 42, plain},
    {&T::RearPuckLeft, 43, plain},
    {&T::RearPuckRight, 44, plain},
    {&T::RearRingLeft, 45, plain},
    {&T::RearRingRight, 46, plain},
    {&T::RS_OffsetIn, 47, plain},
    {&T::RS_OffsetUp, 48, plain},
    {&T::RS_VertiRot, 49, plain},
    {&T::RS_HorizRot, 50, plain},
    {&T::RS_BlockVP, 51, plain},
    {&T::RS_BlockHP, 52, plain},
    {&T::RS_GTHK, 53, one},
    {&T::RS_InspectThickness, 54, plain},
    {&T::RS_BoxCentreThick, 55, two},
    {&T::RS_CribHeight, 56, two},
    {&T::RS_CribWidth, 57, plain},
    {&T::RS_THKP, 59, plain},
    {&T::RS_THKA, 60, one},
    {&T::RS_THNP, 61, plain},
    {&T::RS_THNA, 62, one},
    {&T::RS_BlockPrismVal, 63, plain},
    {&T::RS_BlockVertPrism, 64, plain},
    {&T::RS_BlockHorizPrism, 65, plain},
    {&T::RS_BlockLeftPrismAngle, 66, plain},
    {&T::RS_BlockRightPrismAngle, 67, plain},
    {&T::TS_CentreX, 68, plain},
    {&T::TS_Centrey, 69, plain},
    {&T::NS_CentreX, 70, plain},
    {&T::NS_Centrey, 71, plain},
    {&T::TP_CentreX, 72, plain},
    {&T::TP_Centrey, 73, plain},
    {&T::TM_CentreX, 74, plain},
    {&T::TM_Centrey, 75, plain},
    {&T::NP_CentreX, 76, plain},
    {&T::NP_Centrey, 77, plain},
    {&T::NM_CentreX, 78, plain},
    {&T::NM_Centrey, 79, plain},
    {&T::GL_DesignCentration, 82, plain},
    {&T::GL_NasalLHBlockSKU, 83, plain},
    {&T::GL_TempleLHBlockSKU, 84, plain},
    {&T::GL_NasalRHBlockSKU, 85, plain},
    {&T::GL_TempleRHBlockSKU, 86, plain},
    {&T::InsFrontSph, 98, plain},
    {&T::InsFrontCyl, 99, plain},
    {&T::InsFrontAxis, 100, plain},
    {&T::InsFrontAdd, 101, plain},
    {&T::InsFrontPrismIn, 102, plain},
    {&T::InsFrontPrismUp, 103, plain},
    {&T::LenscheckP1In, 105, plain},
    {&T::LenscheckP1Up, 106, plain},
    {&T::LenscheckP3Add, 107, plain},
    {&T::LenscheckP1Add, 108, plain},
    {&T::FrontFCOCIn, 109, plain},
    {&T::FrontFCOCUp, 110, plain},
    {&T::FrontMEIThick, 111, two},
    {&T::FrontMEIRadius, 112, plain},
    {&T::RearFCOCIn, 209, plain},
    {&T::RearFCOCUp, 210, plain},
    {&T::RearMEIThick, 211, two},
    {&T::RearMEIRadius, 212, plain},
    {&T::CmpDSph, 229, plain},
    {&T::CmpDCyl, 230, plain},
    {&T::CmpDAxis, 231, plain},
    {&T::CmpNSph, 232, plain},
    {&T::CmpPsmIn, 233, plain},
    {&T::CmpPsmUp, 234, plain},
    {&T::CmpP3Dist, 235, plain},
    {&T::CmpP3Near, 236, plain},
    {&T::VisDSph, 237, plain},
    {&T::VisDCyl, 238, plain},
    {&T::VisDAxis, 239, plain},
    {&T::VisNSph, 240, plain},
    {&T::VisPsmIn, 241, plain},
    {&T::VisPsmUp, 242, plain},
    {&T::VisP3Dist, 243, plain},
    {&T::VisP3Near, 244, plain},
    {&T::Surfver, 245, plain},
    {&T::IssueDate, 246, plain},
    {&T::repository, 247, plain},
    {&T::codepath, 248, plain},
    {&T::NasBlockAngle, 250, plain},
    {&T::TmpBlockAngle, 251, plain},
    {&T::FrGBaseX, 253, plain},
    {&T::FrGCrosX, 254, plain},
    {&T::BkGBaseX, 255, plain},
    {&T::BkGCrosX, 256, plain},
    {&T::ERDRIN, 258, plain},
    {&T::ERDRUP, 259, plain},
    {&T::EROCIN, 260, plain},
    {&T::EROCUP, 261, plain},
    {&T::ERNRIN, 262, plain},
    {&T::ERNRUP, 263, plain},
    {&T::FrontPower, 265, plain},
    {&T::RearPower, 266, plain},
    {&T::RearCombined, 267, plain},
};

// Front drills take six columns from the first; rear drills four.
const std::pair<TMDrilldefn TaskMasterDefn::*, int> frontdrills[] = {
    {&T::Dr_FNV1, 113}, {&T::Dr_FNV2, 119}, {&T::Dr_FNH1, 125}, {&T::DR_FNH2, 131},
    {&T::Dr_FNH3, 137}, {&T::DR_FNH4, 143}, {&T::Dr_FNH5, 149}, {&T::DR_FNH6, 155},
    {&T::Dr_FTV1, 161}, {&T::Dr_FTV2, 167}, {&T::Dr_FTH1, 173}, {&T::DR_FTH2, 179},
    {&T::Dr_FTH3, 185}, {&T::DR_FTH4, 191}, {&T::Dr_FTH5, 197}, {&T::DR_FTH6, 203},
};
// Each entry covers four columns, so the first drill takes 213 to 216 and the last ends at 228,
// just before the next text column.
const std::pair<TMDrilldefn TaskMasterDefn::*, int> reardrills[] = {
    {&T::Dr_RNPin, 213},
    {&T::Dr_RNMag, 217},
    {&T::Dr_RTPin, 221},
    {&T::Dr_RTMag, 225},
};

QStringList splitrow(const QString &row)
{
    return splitline(row, QLatin1Char(','));
}

// 1-based column of the numbered layout.
QString numbered(const QStringList &row, int column)
{
    return listitem(row, column - 1);
}

// Swaps a bare on/off mark for the layout's fixed text, while any other text is taken as the real
// data. With fixed "19", both "1" and "0" give "19", but "21" stays "21" and an empty text stays
// empty.
QString flagdata(const QString &text, const char *fixed)
{
    return (text == QLatin1String("1") || text == QLatin1String("0")) ? QString::fromLatin1(fixed) : text;
}

QString applyrule(const QString &text, numberrule rule)
{
    switch (rule) {
    case numberrule::onedecimal:
        // Works in hundredths: 234 becomes 23.4, rounds to 23 and returns as 230. In the default
        // rounding mode ties go to the even tenth, so 235 gives 240 and 245 also gives 240.
        return hundredthstostr(int(std::nearbyint(strtohundredths(text) / 10.0)) * 10);
    case numberrule::twodecimals:
        // A blank column stays blank instead of passing through the number conversion and coming
        // back as a value.
        return trimblanksandcontrols(text).isEmpty() ? QString() : hundredthstostr(strtohundredths(text));
    case numberrule::plain:
        break;
    }
    return text;
}

} // namespace

// Fills the members that the lettered layout carries. The record is not cleared first, so members
// without a lettered column keep what they held; call clear() before reusing a record.
void TaskMasterDefn::decode(const QString &row)
{
    const QStringList f = splitrow(row);
    delim = QLatin1Char(',');
    for (const letteredtext &t : letteredtexts)
        this->*t.field = listitembycolumn(f, QLatin1String(t.column));
    // Six triples of vertical prism, horizontal prism and centre thickness lie side by side.
    // Triple 0 is X, Y, Z and triple 1 is AA, AB, AC, ending at AO.
    const int x = columnletterstoindex(QStringLiteral("X"));
    for (int i = 0; i < 6; ++i) {
        FrontVertPrismThin[std::size_t(i)] = listitem(f, x + 3 * i);
        FrontHorizPrismThin[std::size_t(i)] = listitem(f, x + 3 * i + 1);
        FrontCentThick[std::size_t(i)] = listitem(f, x + 3 * i + 2);
    }
    // The 37 rear triples start at BC, BD, BE and end at FG, FH, FI, directly before FJ. The loop
    // count must match the size of TMAxisArray.
    const int bc = columnletterstoindex(QStringLiteral("BC"));
    for (int i = 0; i < 37; ++i) {
        RearVertThin[std::size_t(i)] = listitem(f, bc + 3 * i);
        RearHorizThin[std::size_t(i)] = listitem(f, bc + 3 * i + 1);
        RearSubs[std::size_t(i)] = listitem(f, bc + 3 * i + 2);
    }
    for (const flagcolumn &c : flagcolumns) {
        // The temple edge flag has no lettered column, so it and its data are left untouched.
        if (!c.letters)
            continue;
        // In this layout one column supplies both the flag and its data.
        const QString text = listitembycolumn(f, QLatin1String(c.letters));
        this->*c.flag = texttobool(text);
        this->*c.data = flagdata(text, c.letteredfixed);
    }
}

// Fills the members that the numbered layout carries, again without clearing the record first.
void TaskMasterDefn::decode2(const QString &row)
{
    const QStringList f = splitrow(row);
    delim = QLatin1Char(',');
    for (const numberedtext &t : numberedtexts)
        this->*t.field = applyrule(numbered(f, t.column), t.rule);
    for (const flagcolumn &c : flagcolumns) {
        // Zero marks a flag that this layout lacks; edge and rear thickness are passed over here.
        if (c.number > 0)
            this->*c.flag = texttobool(numbered(f, c.number));
    }
    // Flags and their data sit in separate columns here, such as 89 and 94 for the mass flag. The
    // inner loop finds the flag entry with the same data member, because that entry holds the
    // fixed text.
    for (const auto &[data, column] : numberedflagdata) {
        for (const flagcolumn &c : flagcolumns) {
            if (c.data == data)
                this->*data = flagdata(numbered(f, column), c.numberedfixed);
        }
    }
    // Coordinates, angle and diameter are all held in hundredths, so a column of "1.25" is stored
    // as 125.
    for (const auto &[drill, first] : frontdrills) {
        TMDrilldefn &d = this->*drill;
        d.StX = strtohundredths(numbered(f, first));
        d.StY = strtohundredths(numbered(f, first + 1));
        d.EnX = strtohundredths(numbered(f, first + 2));
        d.EnY = strtohundredths(numbered(f, first + 3));
        d.Angl = strtohundredths(numbered(f, first + 4));
        d.DrillDia = strtohundredths(numbered(f, first + 5));
    }
    for (const auto &[drill, first] : reardrills) {
        TMDrilldefn &d = this->*drill;
        d.StX = strtohundredths(numbered(f, first));
        d.StY = strtohundredths(numbered(f, first + 1));
        d.Angl = strtohundredths(numbered(f, first + 2));
        d.DrillDia = strtohundredths(numbered(f, first + 3));
        // Rear drills have no end columns. Copying the start gives them a defined end of zero
        // length rather than one left from an earlier row.
        d.EnX = d.StX;
        d.EnY = d.StY;
    }
}

// Reads just the eight values a key is made from, in the order of numbered columns 1 to 8. The
// full clear lets loadfile reuse one record for row after row without carrying values over.
void TaskMasterDefn::keydecode(const QString &row)
{
    clear();
    const QStringList f = splitrow(row);
    delim = QLatin1Char(',');
    EyeshapeName = listitem(f, 0);
    DBL = listitem(f, 1);
    Sph = listitem(f, 2);
    Cyl = listitem(f, 3);
    Axis = listitem(f, 4);
    OverallAdd = listitem(f, 5);
    OrdPD = listitem(f, 6);
    OrdHt = listitem(f, 7);
}

// A name such as "ab12" gives "AB", and an empty name gives an empty text, which loadfile takes as
// a row to skip.
QString TaskMasterDefn::framechange() const
{
    return upperstr(EyeshapeName.left(2));
}

// Replaces the loaded table and rebuilds its index. TMlog is not cleared, so entries from earlier
// lookups remain.
void TMObj::loadfile(const QString &fname)
{
    errorslist.clear();
    TMlist.clear();
    TMnv.clear();
    // This name stands for no file: the method stops with the list and index emptied.
    if (fname.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0)
        return;
    loadlistfromfile(TMlist, fname);
    TMDelim = QChar(0);
    detectlistdelimiter(TMlist, TMDelim);
    Titlestr = listitem(TMlist, 0);
    // The title may be on the first or second line, and is recognised by how it starts.
    if (!samestart(Titlestr, QStringLiteral("Eyeshape")))
        Titlestr = listitem(TMlist, 1);
    const QStringList titles = splitline(Titlestr, TMDelim);
    // CK to CN are columns 89 to 92, the same positions from which decode2 reads the four flags.
    FlagMassstr = listitembycolumn(titles, QStringLiteral("CK"));
    FlagTempleEdgestr = listitembycolumn(titles, QStringLiteral("CL"));
    FlagInsideEdgestr = listitembycolumn(titles, QStringLiteral("CM"));
    FlagOverallThickstr = listitembycolumn(titles, QStringLiteral("CN"));
    if (TMlist.size() < 2)
        return;
    // Starting at 1 passes over the first line whether or not it held the title. After the loop
    // TMdata still holds the key values of the last row.
    for (qsizetype i = 1; i < TMlist.size(); ++i) {
        TMdata.keydecode(TMlist.at(i));
        const QString frame = TMdata.framechange();
        if (frame.isEmpty())
            continue;
        const QString key = makeTMkey2(frame, TMdata.DBL, TMdata.Sph, TMdata.Cyl, TMdata.Axis, TMdata.OrdPD,
                                       TMdata.OrdHt, TMdata.OverallAdd);
        if (TMnv.namepresent(key)) {
            // The first row keeps the key; title and blank rows are no duplicates worth reporting.
            if (isnumberstrnonempty(TMdata.Sph))
                errorslist.append(key);
            continue;
        }
        // The stored value is a position in TMlist, so inserting, removing or sorting lines after
        // loading would make keys point at the wrong rows.
        TMnv.setnamevalue(key, QString::number(i));
    }
}

void TMObj::opentable(const QString & /*databasename*/) {}

// Builds the eight-part key used both for indexing and for searching, so differently written but
// equal prescriptions meet. For example +1.00 +0.50 x 87 transposes to +1.50 -0.50 x 177, and the
// axis is then keyed as 175. The frame code is cut to two characters but its case is kept, whereas
// loadfile passes it in upper case.
QString TMObj::makeTMkey2(const QString &framecode, const QString &dbl, const QString &sph,
                          const QString &cyl, const QString &axis, const QString &monopd,
                          const QString &ordht, const QString &addstr)
{
    // Held in hundredths of a millimetre, so the limit of 4500 below is 45 mm. A PD of 63 mm
    // becomes 3150, while exactly 45 mm counts as monocular and stays.
    int pd = strtohundredths(monopd);
    const int height = strtohundredths(ordht);
    int s = strtohundredths(sph), c = strtohundredths(cyl);
    int ax = strtoroundedint(axis);
    // Plus cylinders are rewritten in minus form before the axis is rounded, because transposition
    // turns the axis.
    if (c > 0)
        transposecyl(s, c, ax, '-');
    // Rounds to the nearest 5 degrees: 87 becomes 85 and 88 becomes 90. The axis is already a
    // whole number, so no tie can occur.
    ax = int(std::nearbyint(ax / 5.0)) * 5;
    const int bridge = strtoroundedint(dbl);
    // A binocular PD becomes a monocular one.
    if (pd > 4500)
        pd /= 2;
    // The add goes in before the height, although the parameters come in the other order. Changing
    // this order makes previously saved keys useless.
    const QChar colon = QLatin1Char(':');
    return framecode.left(2) + colon + twodigits(bridge) + colon + hundredthstostr(s) + colon +
           hundredthstostr(c) + colon + QString::number(ax) + colon + hundredthstostr(pd) + colon +
           hundredthstostr(strtohundredths(addstr)) + colon + hundredthstostr(height);
}

// Turns a key into its row text. A missing key, a value that is no number and an index outside the
// list all end as -1, which is logged and gives an empty text.
QString TMObj::rowforkey(const QString &key)
{
    const QString value = TMnv.namepresent(key) ? TMnv.getvalue(key) : QString();
    int index = -1;
    if (isnumberstrnonempty(value)) {
        index = strtointsafe(value);
        // TMlist and TMnv are public and can be changed separately, so a stored index is checked
        // before use.
        if (index < 0 || index >= TMlist.size())
            index = -1;
    }
    TMlog.append(QString::number(index));
    return index >= 0 ? TMlist.at(index) : QString();
}

// Searches the loaded file by prescription. It returns an empty text when nothing matches or when
// either external source is switched on.
QString TMObj::findTMdata2(const QString &framecode, const QString &dbl, const QString &sph,
                           const QString &cyl, const QString &axis, const QString &monopd,
                           const QString &ordht, const QString &addstr, QString &uniqueid)
{
    TMlog.append(QStringLiteral("Usetable=") + booltotext(UseTable));
    TMlog.append(QStringLiteral("UseAzure=") + booltotext(UseAzure));
    if (UseTable || UseAzure) {
        // Emptied so that the caller does not keep the key of an earlier search.
        uniqueid.clear();
        return QString();
    }
    try {
        // Set before the search, so after a miss the caller still has the key that was looked for.
        uniqueid = makeTMkey2(framecode, dbl, sph, cyl, axis, monopd, ordht, addstr);
        TMlog.append(uniqueid);
        return rowforkey(uniqueid);
    } catch (const std::exception &e) {
        // A failure is logged, never handed back as if it were row data.
        TMlog.append(QStringLiteral("Error FindTMData2 ") + QString::fromLocal8Bit(e.what()));
        return QString();
    }
}

// Takes a finished key, such as the uniqueid given by findTMdata2, and so skips all normalising;
// the text must match the stored key as it stands.
QString TMObj::findTMdatabyUID(const QString &auid)
{
    if (UseTable || UseAzure) {
        TMlog.append(QStringLiteral("Find TMData by UID"));
        return QString();
    }
    return rowforkey(auid);
}

QString TMObj::findTMdataboth(const QString &, const QString &, const QString &, const QString &,
                              const QString &, const QString &, const QString &, const QString &,
                              const QString &, const QString &, const QString &, const QString &,
                              const QString &, const QString &, QString &Rdata, QString &Ldata, QString &RUID,
                              QString &LUID)
{
    Rdata.clear();
    Ldata.clear();
    RUID.clear();
    LUID.clear();
    return QString();
}

QString TMObj::findTMdatabyuidBOTH(const QString &, const QString &, QString &, QString &)
{
    if (UseAzure)
        TMlog.append(QStringLiteral("Find TMData BOTH by UID"));
    return QString();
}

// Builds a shorter key of five parts: frame, sphere, cylinder, PD and add. Here the PD is
// binocular and in whole millimetres, the reverse of makeTMkey2.
QString TMObj::xmakeTMkey(const QString &framecode, const QString &sph, const QString &cyl,
                          const QString &ipd, const QString &addstr)
{
    int s = strtohundredths(sph), c = strtohundredths(cyl);
    if (c > 0) {
        // The transposition needs an axis, but this key has none, so the value is a filler and its
        // result is dropped.
        int axis = 90;
        transposecyl(s, c, axis, '-');
    }
    // Held wide: doubling a monocular PD must not overflow, whatever the text held.
    qint64 pd = strtohundredths(ipd);
    // Up to 44.99 mm counts as monocular: 3150 doubles to 6300 and is written as 63. The division
    // by 100 below drops any fraction, so 6350 also gives 63.
    if (pd <= 4499)
        pd *= 2;
    const QChar colon = QLatin1Char(':');
    return framecode.left(2) + colon + hundredthstostr(s) + colon + hundredthstostr(c) + colon +
           QString::number(pd / 100) + colon + hundredthstostr(strtohundredths(addstr));
}

QString TMObj::xfindTMdata(const QString &framecode, const QString &sph, const QString &cyl,
                           const QString &ipd, const QString &addstr)
{
    QString pd = ipd;
    // A PD of 31.5 becomes 63 and is passed on as "63". The lower bound keeps the conversion to
    // int in range, and a value that is not a number fails both comparisons and leaves the text
    // alone.
    const double value = strtofloatsafe(ipd);
    // A PD below 50 is given in half millimetres; a number beyond any PD is left as written.
    if (value < 50.0 && value > -1.0e6)
        pd = QString::number(int(std::nearbyint(value / 0.5)));
    return rowforkey(xmakeTMkey(framecode, sph, cyl, pd, addstr));
}
