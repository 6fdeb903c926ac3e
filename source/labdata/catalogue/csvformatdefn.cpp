/*
 * Keeps the customer-reference switch as a letter inside the features text, and writes a small job
 * file from a shape.
 */
#include "csvformatdefn.h"

#include "foundation/conversions.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

bool tcsvformatdefn::getcustomerreference() const
{
    return features.contains(QLatin1Char('U'));
}

void tcsvformatdefn::setcustomerreference(bool b)
{
    // Text that already agrees with b is left alone, so repeated calls never add a second letter;
    // a small "u" does not count.
    const qsizetype at = features.indexOf(QLatin1Char('U'));
    if (b && at < 0)
        features.append(QLatin1Char('U'));
    else if (!b && at >= 0)
        features.remove(at, 1);
}

bool tcsvformatdefn::CreatePrecalfile(tradiilist &rad, const QString &jobno) const
{
    if (PrecalName.isEmpty() || rad.readcount() <= 10)
        return false;
    tomafileobj oma;
    if (!oma.MakesimpleOMA(&rad, nullptr, QLatin1Char('B'), hundredthstodotstr(rad.dbl), jobno))
        return false;
    return oma.writeomafile(PrecalName);
}
