#pragma once
// The blank edge-thickness check the order engine runs when it chooses a lens blank. The order
// attributes, tracking line and work-in-progress selection beside it are members of TDBorder.

class Tcalcsi;

// Laboratory thicknesses in hundredths of a millimetre (0 when not used): a fixed blank thickness and a
// minimum edge thickness.
extern int labfixedblankthickness;
extern int labminedgethickness;

// Whether a blank of blankdia mm can make an order of orderdia mm: power and cylinder in hundredths of a
// dioptre, index x 1000, tolerance in hundredths of a mm. A blank diameter of 0 is the order diameter
// rounded up to a multiple of 5. difference (-9999 when excluded), needed (the thickness needed at the
// blank) and ordersag come back in hundredths of a mm. engine may be null: one is made for the call
// when the edge rule is needed.
bool checkedgethickness(int power, int cylinder, bool exclude1, bool exclude2, bool exclude3, int blankdia,
                        int orderdia, int index, int tolerance, int &difference, int &needed, int &ordersag,
                        Tcalcsi *engine);
