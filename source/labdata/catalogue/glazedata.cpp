/*
 * Creates and frees the shared glazing defaults and picks the default values that apply to a lens
 * power. A static object at the end makes the shared instance during static initialisation and
 * frees it at exit, after which the pointer is null again.
 */
#include "glazedata.h"

#include "glazingcorrection.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"

zyglazedatadefn *globalglazedata = nullptr;
bool freecustomercorr = false;

void zyglazedatadefn::finddefaultsforpower(int power, QStringList &alist) const
{
    alist.clear();
    if (powerdelim.isNull())
        return;
    QStringList title;
    strtolist(powertitle, title, powerdelim);
    QStringList fields;
    for (const QString &line : powervals) {
        strtolist(line, fields, powerdelim);
        // A line without both powers (a blank or broken line) is no range; read as 0 to 0 it would
        // answer for plano lenses and hide the lines after it.
        const QString low = trimblanksandcontrols(listitem(fields, 1));
        const QString high = trimblanksandcontrols(listitem(fields, 2));
        if (low.isEmpty() || high.isEmpty())
            continue;
        // Both ends belong to the range: a line from -2.00 to 2.00 answers for powers -200 to 200.
        if (power < strtohundredths(low) || power > strtohundredths(high))
            continue;
        for (qsizetype i = 3; i < fields.size(); ++i)
            alist.append(listitem(title, int(i)) + QLatin1Char('=') + fields.at(i));
        // The first match ends the search, so where ranges overlap the earlier line wins.
        return;
    }
}

void glazedatastartup()
{
    // An existing instance is kept, so a repeated call loses no settings.
    if (!globalglazedata)
        globalglazedata = new zyglazedatadefn;
}

void glazedatashutdown()
{
    if (!globalglazedata)
        return;
    // Done before the holder goes, since its destructor leaves this pointer alone.
    if (freecustomercorr) {
        delete globalglazedata->customercorr;
        globalglazedata->customercorr = nullptr;
    }
    delete globalglazedata;
    globalglazedata = nullptr;
}

namespace
{
struct tglazedataunit {
    tglazedataunit() { glazedatastartup(); }
    ~tglazedataunit() { glazedatashutdown(); }
} glazedataunit;
} // namespace
