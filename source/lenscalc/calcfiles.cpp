/*
 * Turns two text files into lookup tables and answers queries on them. The front curves come from
 * an ini file, kept as one text line per section; a lookup walks those lines from the top and
 * stops at the first entry above the value asked for, so indexes and powers have to rise in the
 * file. The thickness chart comes from a comma-separated grid, split into lists keyed by power and
 * diameter. Its queries share one search, which finds a line in the centres, and the curve is then
 * fetched under the same key.
 */
#include "calcfiles.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "platform/inifile.h"

#include <QFileInfo>

#include <cmath>

namespace
{

// A signed power key. Negative values are written with their sign in front, never padded behind
// zeros ("0-50" would read back as 0).
QString powerkeytext(int hundredths)
{
    if (hundredths < 0)
        return inttostrsafe(hundredths);
    return padleftzeros(inttostrsafe(hundredths), 4);
}

} // namespace

// Multiplies by ten until the value reaches 1000: 1.5 goes through 15 and 150 to 1500, and 1500
// stays as it is. Rounding is needed because a value such as 1.498 may land just beside 1498.
int tfrontcurvefiledefn::sectiontoindex(const QString &section)
{
    double v = strtofloatsafe(section);
    // Zero or a negative number would never reach 1000 and the loop would not end. The negated
    // test also catches a NaN.
    if (!(v > 0) || !std::isfinite(v))
        return 0;
    while (v < 1000)
        v *= 10;
    if (v > 2.0e9)
        return 0;
    return static_cast<int>(std::nearbyint(v));
}

bool tfrontcurvefiledefn::loadfromfile(const QString &afilename)
{
    ffilename = afilename;
    if (QFileInfo(afilename).suffix().isEmpty())
        ffilename += QStringLiteral(".ini");
    availableindexes.clear();
    if (!QFileInfo::exists(ffilename))
        return true;
    const platform::IniFile ini(ffilename);
    for (const QString &section : ini.readSections()) {
        QStringList pairs;
        for (const QString &line : ini.readSectionValues(section)) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString key = trimblanksandcontrols(line.left(eq));
            const QString value = trimblanksandcontrols(line.mid(eq + 1));
            if (value.isEmpty())
                continue;
            // A key with a decimal sign is in dioptres and one without is already in hundredths,
            // so 2.25 and 225 give the same power.
            const bool decimal = key.contains(QLatin1Char('.')) || key.contains(QLatin1Char(','));
            const int power = decimal ? strtohundredths(key) : strtointsafe(key);
            pairs << powerkeytext(power) + QLatin1Char(':') + value;
        }
        availableindexes << padleftzeros(inttostrsafe(sectiontoindex(section)), 4) + QLatin1Char('=') +
                                listtostr(pairs, QLatin1Char('|'));
    }
    return true;
}

bool tfrontcurvefiledefn::fileloaded(const QString &afilename) const
{
    if (ffilename.isEmpty())
        return false;
    return filenamenoext(ffilename).compare(filenamenoext(afilename), Qt::CaseInsensitive) == 0;
}

bool tfrontcurvefiledefn::copyover(const tfrontcurvefiledefn &a)
{
    availableindexes = a.availableindexes;
    ffilename = a.ffilename;
    return true;
}

int tfrontcurvefiledefn::findbaseforpowerindex(int aindex, int apower) const
{
    QString taken;
    bool found = false;
    for (const QString &line : availableindexes) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const int index = strtointsafe(eq < 0 ? line : line.left(eq));
        if (index > aindex)
            break;
        taken = eq < 0 ? QString() : line.mid(eq + 1);
        found = true;
    }
    if (!found)
        return -9999;
    int result = -9999;
    QStringList pairs;
    strtolist(taken, pairs, QLatin1Char('|'));
    for (const QString &pair : pairs) {
        const qsizetype colon = pair.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        if (strtointsafe(pair.left(colon)) > apower)
            break;
        result = strtointsafe(pair.mid(colon + 1));
    }
    return result;
}

Chartfiledefn::Chartfiledefn()
{
    for (tstringlist *l : {&powers, &diameters, &centres, &curves})
        l->setsorted(true);
}

QString Chartfiledefn::cellkey(int power, int diamm)
{
    return hundredthstodotstr(power) + inttostrsafe(diamm);
}

// The old chart is dropped first, and a file of five lines or fewer leaves it empty. The first row
// gives the diameters, and each later row a power and its cells as centre|curve. Under diameter
// 60, a cell 3.1|6.25 in row 2.00 becomes 2.0060=3.1 in centres and 2.0060=6.25 in curves.
void Chartfiledefn::loadfromfile(const QString &afilename)
{
    for (tstringlist *l : {&powers, &diameters, &centres, &curves})
        l->clear();
    QStringList lines;
    loadlistfromfile(lines, afilename);
    if (lines.size() <= 5)
        return;
    QStringList header;
    strtolist(lines.at(0), header, QLatin1Char(','));
    QStringList dias;
    for (qsizetype i = 1; i < header.size(); ++i)
        dias << trimblanksandcontrols(header.at(i));
    QStringList p, d, c, v;
    d = dias;
    for (qsizetype li = 1; li < lines.size(); ++li) {
        QStringList fields;
        strtolist(lines.at(li), fields, QLatin1Char(','));
        if (fields.size() < dias.size() + 1)
            continue;
        if (!isnumberstrnonempty(fields.at(0)))
            continue;
        // The power is rewritten in the form cellkey uses, or lookups would miss it. The diameters
        // are kept as text, so the header has to give them as plain whole millimetres.
        const QString powertext = hundredthstodotstr(strtohundredths(fields.at(0)));
        p << powertext;
        for (qsizetype n = 1; n <= dias.size(); ++n) {
            const QString cell = trimblanksandcontrols(fields.at(n));
            if (cell.isEmpty())
                continue;
            QStringList parts;
            strtolist(cell, parts, QLatin1Char('|'));
            const QString key = powertext + dias.at(n - 1) + QLatin1Char('=');
            c << key + listitem(parts, 0);
            v << key + listitem(parts, 1);
        }
    }
    powers.setstrings(p);
    diameters.setstrings(d);
    centres.setstrings(c);
    curves.setstrings(v);
}

// Starts at the nearest quarter dioptre and takes a diameter above 100 as hundredths: 210 and 6500
// first try key 2.0065. The search only goes upward, so a hit is never for a smaller diameter or a
// power below the rounded one.
int Chartfiledefn::findfromchart(int apower, int adia) const
{
    if (centres.isempty())
        return -1;
    const int start = static_cast<int>(std::nearbyint(apower / 25.0)) * 25;
    int power = start;
    int dia = adia > 100 ? adia / 100 : adia;
    int tries = 0;
    while (power - start <= 200) {
        const int i = findnameindex(centres, cellkey(power, dia));
        if (i >= 0)
            return i;
        ++dia;
        if (++tries == 11) {
            tries = 0;
            power += 25;
        }
    }
    return -1;
}

int Chartfiledefn::findcentrefromchart(int apower, int adia) const
{
    const int i = findfromchart(apower, adia);
    return i < 0 ? -9999 : strtohundredths(centres.valueat(i));
}

int Chartfiledefn::findcurvefromchart(int apower, int adia) const
{
    const int i = findfromchart(apower, adia);
    if (i < 0)
        return -9999;
    // The lists are sorted separately, so the position in centres is not valid in curves and the
    // key has to be looked up again.
    const int c = findnameindex(curves, centres.nameat(i));
    return c < 0 ? -9999 : strtohundredths(curves.valueat(c));
}

// Without a hit the centre is 0, not the -9999 of findcentrefromchart, so callers have to test the
// curve. A centre found without its curve still comes back.
int Chartfiledefn::findcentreandcurvefromchart(int apower, int adia, int &centre, int &curve) const
{
    const int i = findfromchart(apower, adia);
    if (i < 0) {
        centre = 0;
        curve = -9999;
        return curve;
    }
    centre = strtohundredths(centres.valueat(i));
    const int c = findnameindex(curves, centres.nameat(i));
    curve = c < 0 ? -9999 : strtohundredths(curves.valueat(c));
    return curve;
}
