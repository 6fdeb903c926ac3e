#pragma once
// Optical helper formulas beside the shape unit: surface sags and powers, cylinder and prism
// arithmetic, PD and height conversions, the default front curve, VCA code conversions and the
// angle of a point.
//
// Units: powers in hundredths of a dioptre, lengths in hundredths of a millimetre (sizes given in
// millimetres where said), refractive index x 1000 (1498 is 1.498), prism in hundredths of a prism
// dioptre, angles in degrees. Rounding takes halves to the even neighbour. An eye code of 1
// mirrors the horizontal prism directions; any other value is the default eye.

#include "shapemath.h"

#include <QChar>
#include <QString>

// Cleared by every calcsag call; set when the value under its square root is negative or the sag
// cannot be computed. Callers test it after a batch of sags.
extern bool sagerror;

// Sag of a surface (hundredths of a mm) over diameter (hundredths of a mm); asphericity percent,
// 100 for a spherical surface. Negative for minus powers, 0 for power 0 or when it fails.
int calcsag(int power, int diameter, int index, int asphericity);
// The two halves of calcsag, for callers that keep a surface's radius for many diameters: the
// radius (mm) of a surface of the power, and the sag over a diameter of the surface of that radius
// and power (power not 0). calcsagwithradius(sagradius(p, i), p, d, a) is calcsag(p, d, i, a).
inline double sagradius(int power, int index)
{
    return (index - 1000) / (power / 100.0);
}
int calcsagwithradius(double radius, int power, int diameter, int asphericity);
// Usable diameter (mm) at an angle on a lens with an add, so that the extra power toward the
// bottom does not raise the sag more than 2.00 mm over that of power. weight: percent of the add
// reached at 270 degrees (0 counts as 50). The search stops at 1 mm.
int maxdiaatangle(int diameter, int power, int add, int weight, int angle);
// Power of the second surface of a blank (negative, in steps of 0.10 D); 0 when t1 or t2 is 0.
// diameter in mm when below 100, else hundredths.
int blankbackpower(int index, int diameter, int power, int t1, int t2, int asphericity);

// Transposes to minus-cylinder form for form '-', 'M' and 'N', else to plus-cylinder form.
void transposecyl(int &sphere, int &cylinder, int &axis, char form);
// Power of a cylinder along a meridian.
int cylpoweratangle(int cylinder, int axis, int meridian);

// Thickness difference (hundredths of a mm) across length for a prism; 0 for an index of 1000.
int prismthickness(int prism, int length, int index);
// Prism of a decentred lens (decentrations in hundredths of a mm): its size and base angle.
void decentrationprism(int hdecentration, int vdecentration, int sphere, int eyeflag, int cylinder, int axis,
                       int &prism, int &baseangle);
// Adds ('+' or 'A') or subtracts (any other character) a second prism to a first one.
void combineprisms(int eyecode, int &prism, int &baseangle, char operation, int baseangle2, int prism2);
// "UP" 90, "DOWN" 270, "IN" 0 and "OUT" 180 (mirrored for eye code 1), else -1.
int prismdirtoangle(const QString &direction, int eyecode);
// Swaps a prism and its direction with another (a step of compoundprism).
void swapprismparts(int &prism1, QString &direction1, int &prism2, QString &direction2);
// One prism from a horizontal and a vertical part with their direction texts.
void compoundprism(int hprism, int eyecode, const QString &vdirection, const QString &hdirection, int vprism,
                   int &prism, int &baseangle);
// Splits a prism into its vertical and horizontal parts, each rounded to a multiple of step
// (not rounded for a step of 0 or below), with their direction texts.
void resolveprism(int eyecode, int prism, int baseangle, int step, QString &vdirection, QString &hdirection,
                  int &vprism, int &hprism);
// Base angle (whole degrees, 0 to below 360) of a prism from its vertical and horizontal parts.
int prismbaseangle(int eyecode, double vpart, double hpart);
// Apex angle (hundredths of a degree) of a prism in a material.
int prismapexangle(int prism, int index);

// Rise of a rotated segment: segment size in whole mm, vertical offset and inset in hundredths.
int calcrotateup(int segmentsize, int voffset, int inset);

// PD conversions (hundredths of a mm): below 1500 a value is a decentration, above 4500 a
// binocular PD, else a monocular PD.
int pdtodecentration(int pd, int framepd);
int monocularpd(int pd);
// framepd 0 means none; a frame PD below 100 is in mm.
int monocularpdfromframe(int pd, int framepd);

// The character '0' + digit.
QChar digittochar(int digit);

// Heights by direction character ('0' on the datum, '1' above it, '2' below it, '3' from the lower
// box line, '4' from the upper box line); boxdepth in mm when below 100.
int htfromlowerbox(int height, char direction, int boxdepth);
int htbelowdatum(int height, char direction, int boxdepth);
int htabovedatum(int height, char direction, int boxdepth);

// Angle of a point, 0 to below 360 degrees, counter-clockwise from the positive x axis.
double pointanglereal(double y, double x);
double pointangle(int x, int y);

// The text with every "," replaced by ".".
QString decimalcommatopoint(const QString &text);

// Power at the standard index 1.498; factor receives 498 / (index - 1000), 1 for an index of 0
// (or 1000, which has no conversion).
int powertostdindex(int power, int index, double &factor);
// Power compensated for thickness, in dioptres; n is 1.498 with stdindex, else index / 1000.
double compensatedpower(int power, int thickness, int index, bool stdindex);
// Back curves; returns curvea.
int calcbackcurves(int power, int thickness, int index, bool stdindex, double factor, int cylinder,
                   int sphere, int &curveb, int &curvea);
// Default front curve for a prescription.
int standardfrontcurve(int sphere, int cylinder, int axis);
// The nearest legacy base-curve step.
int legacybasecurve(int basecurve);

// VCA codes.
QString lensformtoltyp(int lensform);
int lensmaterialtype(int index, char material);
int labframetype(int ftyp, int etyp, const QString &frametypecode);
void frametypetovca(int frametype, int &ftyp, int &etyp);
