#include "foundation/conversions.h"
#include "orderengine/engine/qvldatadefn.h"

#include <cmath>

// The frame PD in whole millimetres from the box width and bridge (hundredths), by shape source.
int tQVLDatadefn::calcframepd()
{
    const int A = strtohundredths(inp.framea);
    const int DBL = strtohundredths(inp.framedbl);
    const int whole = int(std::nearbyint((A + DBL) / 100.0));
    switch (strtointsafe(inp.shapesource)) {
    case 0:
        return A == 0 || DBL == 0 ? 0 : whole;
    case 1:
    case 2:
    case 4:
    case 5:
        return whole;
    case 3:
        if (A != 0 && DBL != 0)
            return whole;
        return strtointsafe(inp.libframeeye) + strtointsafe(inp.libframedbl);
    default:
        return 0;
    }
}
