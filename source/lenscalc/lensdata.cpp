/*
 * Clears and fills the lens product's forced values and edge chart, and sets the switches of the
 * minimum-size picture. The chart is built in order: clear it, add rows by diameter, then fill the
 * gaps upwards. A row counts as empty while its first figure is 0.
 */
#include "lensdata.h"

#include "foundation/textroutines.h"

#include <algorithm>

Vessanorcalcdefn::Vessanorcalcdefn() : Techinfo(std::make_unique<tnamevaluelist>()) {}

Vessanorcalcdefn::~Vessanorcalcdefn() = default;

void Vessanorcalcdefn::ClearForceValues()
{
    Forcecentre = 0;
    ForceHCLOC = -999;
    ForceDecentrationbyPrism = 0;
    ForcePrismthin = -1;
    ForceRing.clear();
    ForceRingdia = 0;
    ForceEllw = 0;
    ForceEllh = 0;
    ForceExact = false;
    ForceNoCribShape = false;
}

void Vessanorcalcdefn::ClearSubsChart()
{
    for (EdgeSubsChartrowdefn &row : EdgeSubsChart)
        row.fill(0);
}

void Vessanorcalcdefn::AddSubschart(int dia, const EdgeSubsChartrowdefn &t)
{
    // 72 mm gives 22 / 5 = 4, so the empty rows from 50 to 70 mm are filled; below 50 mm the first
    // row is still used. Filled rows stay, so add smaller diameters first.
    const int n = std::clamp((dia - 50) / 5, 0, 8);
    for (int i = 0; i <= n; ++i) {
        if (EdgeSubsChart[static_cast<size_t>(i)][0] == 0)
            EdgeSubsChart[static_cast<size_t>(i)] = t;
    }
}

void Vessanorcalcdefn::FillupEdgechart()
{
    // Going upwards, a row just filled is the source for the next, so the last known row reaches
    // 90 mm.
    for (size_t i = 0; i < 8; ++i) {
        if (EdgeSubsChart[i][0] != 0 && EdgeSubsChart[i + 1][0] == 0)
            EdgeSubsChart[i + 1] = EdgeSubsChart[i];
    }
}

bool Vessanorcalcdefn::freeformengine() const
{
    switch (Enginecode) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
        return true;
    default:
        return false;
    }
}

void Vessanorcalcdefn::AddTechnical(const QString &atag, const QString &avalue)
{
    if (!trimblanksandcontrols(avalue).isEmpty())
        Techinfo->setnamevalue(atag, avalue);
}

tDrawmsusettings::tDrawmsusettings()
{
    reset();
    ShowOval = true;
    ShowKnife = true;
    ShowMSU = true;
    ShowCrib = true;
}

void tDrawmsusettings::reset()
{
    DrawOval = false;
    DrawKnife = false;
    ConventionalEdge = true;
    DrawShapeCent = true;
    DrawPD = false;
    DrawPDht = false;
    Draw_CribShape = false;
    ShowDims = false;
    Decx = 0;
    Decy = 0;
    corridor = 0;
}

void tDrawmsusettings::configurevisibility(bool aMSU, bool aOval, bool aKnife, bool aCrib)
{
    ShowMSU = aMSU;
    ShowOval = aOval;
    ShowKnife = aKnife;
    ShowCrib = aCrib;
}
