/*
 * Turns a mapping file into lookups by product code. The constructor fills DVICSVList with the
 * file's lines and DVIHashlist with an index of row numbers into them; getDVICodes finds candidate
 * rows through the index and decodes each into the shared member d. The two lists belong together:
 * changing one without the other makes the index point at wrong rows.
 */
#include "orderfiles/xml/qvldvi.h"

#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "platform/filelookup.h"

#include <QDateTime>
#include <QFileInfo>

namespace
{

const QString mappingname = QStringLiteral("DVI.CSV");
const QString indexname = QStringLiteral("DVIhash.txt");

QDateTime modified(const QString &path)
{
    const QFileInfo info(platform::findPath(path));
    return info.isFile() ? info.lastModified() : QDateTime();
}

} // namespace

tQVLDVIObj::tQVLDVIObj(const QString &aCSVFolder, const QString &aXMLFolder)
    : DVICSVFolder(addpathdelimiter(aCSVFolder)), DVIXMLFolder(addpathdelimiter(aXMLFolder))
{
    const QString mapping = DVICSVFolder + mappingname;
    const QString index = DVICSVFolder + indexname;
    loadlistfromfile(DVICSVList, mapping);

    // Missing files give an invalid date. Equal stamps cause a rebuild, because the mapping may
    // have been saved just after the index within the same tick.
    const QDateTime indexdate = modified(index);
    const QDateTime mappingdate = modified(mapping);
    // A missing mapping counts as older than any index.
    if (indexdate.isValid() && (!mappingdate.isValid() || indexdate > mappingdate)) {
        readtextfiletohashlist(DVIHashlist, index);
        return;
    }
    // The mapping is comma-separated by definition, whatever the header happens to contain.
    indexcsvfirstcolumn(DVICSVList, DVIHashlist, QLatin1Char(','));
    savelisttofile(DVIHashlist.strings(), index);
}

void tQVLDVIObj::decodedviline(const QString &s)
{
    QStringList fields;
    strtolist(s, fields, QLatin1Char(','));
    const QString type = listitem(fields, 1);
    d.Tellavarcode = listitem(fields, 0);
    // Just the first letter counts, so "Lens" is kept as 'L'; an empty column has no at(0) to
    // read.
    d.Tellavartype = type.isEmpty() ? QChar() : type.at(0);
    d.DVIMat = listitem(fields, 2);
    d.DVIStyle = listitem(fields, 3);
    d.DVIColor = listitem(fields, 4);
    d.DVITreatment = listitem(fields, 5);
    d.DVIDescrip = listitem(fields, 6);
}

bool tQVLDVIObj::getDVICodes(const QString &APProdcode, QChar prodtype, QString &DVIMat, QString &DVIStyle,
                             QString &DVIColor, QString &DVITreatment, QString &DVIDescrip)
{
    DVIMat.clear();
    DVIStyle.clear();
    DVIColor.clear();
    DVITreatment.clear();
    DVIDescrip.clear();
    QStringList lines;
    getindexedrows(DVIHashlist, DVICSVList, APProdcode, QLatin1Char(':'), lines);
    const QString code = trimblanksandcontrols(APProdcode);
    // The loop runs on after a match: if rows 3 and 8 both fit, row 8 replaces all five codes, its
    // empty ones included.
    for (const QString &line : std::as_const(lines)) {
        decodedviline(line);
        // An index kept from an older mapping may point at another product's line; that line must
        // not lend its codes to this product.
        if (DVIHashlist.comparestrings(trimblanksandcontrols(d.Tellavarcode), code) != 0)
            continue;
        if (d.Tellavartype != prodtype)
            continue;
        DVIMat = d.DVIMat;
        DVIStyle = d.DVIStyle;
        DVIColor = d.DVIColor;
        DVITreatment = d.DVITreatment;
        DVIDescrip = d.DVIDescrip;
    }
    // A matching line without a style gives false yet may leave the other codes filled.
    return !DVIStyle.isEmpty();
}
