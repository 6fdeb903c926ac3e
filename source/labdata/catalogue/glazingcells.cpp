/*
 * Loads the glazing cells from an ini file into a fixed array and writes them back. Construction
 * makes the cells and reads the file; destruction saves them, so edits to a cell last even without
 * an explicit save, and they overwrite what the file then holds for the same keys. The code, name
 * and priority lists are filled only while loading, so they don't follow later edits to a cell
 * until the next load.
 */
#include "glazingcells.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace
{
QString cellsection(int n)
{
    // Numbers start at 0, so the sections run from "Cell0" to "Cell12".
    return QStringLiteral("Cell") + QString::number(n);
}
} // namespace

void glazingcelldefn::clear()
{
    code.clear();
    descrip.clear();
    priority = 0;
    glass = polycarb = trivex = exec = manualglaze = true;
    includecodes.clear();
    excludecodes.clear();
}

glazingcellarray::glazingcellarray(const QString &labfilesfolder) : m_labfilesfolder(labfilesfolder)
{
    createcelldata();
}

glazingcellarray::~glazingcellarray()
{
    // Saving has to come first: it skips cells that are gone, so after freeing there would be
    // nothing to write.
    savecelldata();
    freecelldata();
}

QString glazingcellarray::findcellname() const
{
    return m_labfilesfolder + QStringLiteral("Glazingcells.ini");
}

QString glazingcellarray::findnameofcell(const QString &acode) const
{
    const QString word = firstword(acode);
    // Unused cells have an empty code, so an empty word would match the first of them.
    if (word.isEmpty())
        return QString();
    for (const auto &cell : celldata) {
        if (cell && cell->code.compare(word, Qt::CaseInsensitive) == 0)
            return cell->descrip;
    }
    return QString();
}

void glazingcellarray::createcelldata()
{
    // Only missing cells are made, so pointers to existing ones stay valid. The load that follows
    // still replaces their contents, and edits not yet saved are lost.
    for (auto &cell : celldata) {
        if (!cell)
            cell = std::make_unique<glazingcelldefn>();
    }
    loadcelldata();
}

// Empties the cells but keeps the objects. If the array is destroyed without a new load, the
// emptied cells are what gets written to the file.
void glazingcellarray::clearcelldata()
{
    for (auto &cell : celldata) {
        if (cell)
            cell->clear();
    }
    cellcodeslist.clear();
    cellnameslist.clear();
    cellprioritylist.clear();
}

void glazingcellarray::freecelldata()
{
    for (auto &cell : celldata)
        cell.reset();
}

void glazingcellarray::loadcelldata()
{
    // The lists are appended to below, so without this a second load would list each cell twice.
    clearcelldata();
    const platform::IniFile ini(findcellname());
    for (int n = 0; n < cellcount; ++n) {
        glazingcelldefn *cell = celldata[n].get();
        if (!cell)
            continue;
        const QString section = cellsection(n);
        cell->code = ini.readString(section, QStringLiteral("Code"), QString());
        cell->descrip = ini.readString(section, QStringLiteral("Description"), QString());
        cell->priority = ini.readInteger(section, QStringLiteral("Priority"), 0);
        // A missing key falls back to a wide limit, here 3000, which is 30.00 dioptres. These four
        // reads also replace the limits that clear() leaves in place.
        cell->maxpower = ini.readInteger(section, QStringLiteral("Maxpower"), 3000);
        cell->minpower = ini.readInteger(section, QStringLiteral("Minpower"), -3000);
        cell->maxcyl = ini.readInteger(section, QStringLiteral("Maxcyl"), 2000);
        cell->maxprism = ini.readInteger(section, QStringLiteral("Maxprism"), 2000);
        cell->glass = ini.readBool(section, QStringLiteral("Glass"), true);
        cell->polycarb = ini.readBool(section, QStringLiteral("Polycarb"), true);
        cell->trivex = ini.readBool(section, QStringLiteral("Trivex"), true);
        cell->exec = ini.readBool(section, QStringLiteral("Exec"), true);
        cell->manualglaze = ini.readBool(section, QStringLiteral("Manual"), true);
        // The lens codes are the key names of the section; their values are empty and carry
        // nothing.
        cell->includecodes = ini.readSection(section + QStringLiteral("Include"));
        cell->excludecodes = ini.readSection(section + QStringLiteral("Exclude"));
        // Cells without a code stay in the array but get no row, so a row number is not a cell
        // number: with codes only in cells 0 and 2, row 1 describes cell 2. The three lists must
        // grow together to keep their rows matched.
        if (!cell->code.isEmpty()) {
            cellcodeslist.append(cell->code);
            cellnameslist.append(cell->descrip);
            cellprioritylist.append(twodigits(cell->priority));
        }
    }
}

void glazingcellarray::savecelldata()
{
    // Nothing can be written into a folder that is not there (a laboratory without its list files).
    if (!QFileInfo(findcellname()).absoluteDir().exists())
        return;
    platform::IniFile ini(findcellname());
    // One rewrite for all cells: a kill part-way never leaves some cells saved and others not.
    ini.beginUpdate();
    // Cells without a code are written too, so a code removed in memory is also emptied in the
    // file.
    for (int n = 0; n < cellcount; ++n) {
        const glazingcelldefn *cell = celldata[n].get();
        if (!cell)
            continue;
        const QString section = cellsection(n);
        ini.writeString(section, QStringLiteral("Code"), cell->code);
        ini.writeString(section, QStringLiteral("Description"), cell->descrip);
        ini.writeInteger(section, QStringLiteral("Priority"), cell->priority);
        ini.writeInteger(section, QStringLiteral("Maxpower"), cell->maxpower);
        ini.writeInteger(section, QStringLiteral("Minpower"), cell->minpower);
        ini.writeInteger(section, QStringLiteral("Maxcyl"), cell->maxcyl);
        ini.writeInteger(section, QStringLiteral("Maxprism"), cell->maxprism);
        ini.writeBool(section, QStringLiteral("Glass"), cell->glass);
        ini.writeBool(section, QStringLiteral("Polycarb"), cell->polycarb);
        ini.writeBool(section, QStringLiteral("Trivex"), cell->trivex);
        ini.writeBool(section, QStringLiteral("Exec"), cell->exec);
        ini.writeBool(section, QStringLiteral("Manual"), cell->manualglaze);
        for (const auto &[suffix, codes] : {std::pair{QStringLiteral("Include"), &cell->includecodes},
                                            std::pair{QStringLiteral("Exclude"), &cell->excludecodes}}) {
            // Each code is a key of its own, so writing alone would leave codes dropped from the
            // list in the file, and they would return on the next load.
            ini.eraseSection(section + suffix);
            for (const QString &c : *codes)
                ini.writeString(section + suffix, c, QString());
        }
    }
    ini.endUpdate();
}
