// The product list loaders and savers of the product data store: each kind's current file read
// into its list, with the line-number index kept beside it as a hash file.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/pricedetail.h"
#include "labdata/catalogue/rangesdetail.h"
#include "orderengine/productdata/dataobj.h"
#include "orderengine/productdata/productindex.h"

#include <QFileInfo>

namespace
{

// The lens loader checks only the first lines for codes with blanks in them.
constexpr int blankcheckcount = 25;
// Field positions count from 0, so this is the nineteenth field of a line.
constexpr int contactlensindexcolumn = 18; // "WarehouseCode"
// The header needs more fields than this, so 14 or more, before Restrictbylenscode is set.
constexpr int restrictlenscodefields = 13;

QStringList readlines(const QString &name)
{
    QStringList lines;
    loadlistfromfile(lines, name);
    return lines;
}

bool isblankline(const QString &line)
{
    return trimblanksandcontrols(line).isEmpty();
}

bool startswithseparator(const QString &line)
{
    return line.startsWith(QLatin1Char(',')) || line.startsWith(QLatin1Char(';'));
}

// The current delimiter is passed by value and comes back unchanged for an empty list, so a caller
// can assign the result to the same field without losing its setting.
QChar headerdelimiter(const QStringList &list, QChar current)
{
    if (!list.isEmpty())
        detectdelimiter(current, list.first());
    return current;
}

// A folder of the same name does not count, and an empty name is refused before the disk is asked.
bool fileexists(const QString &name)
{
    return !name.isEmpty() && QFileInfo(name).isFile();
}

// Looks for an optional kind's file once. True when the caller is to read `current` now.
bool firstlookfor(QString &current, bool &exists, const std::function<QString()> &search)
{
    // A name already set, the "!" marker included, means the search has been made. The caller then
    // answers with its exists flag, so the name must be emptied before a new search or a new read
    // can happen.
    if (!current.isEmpty())
        return false;
    current = search();
    if (!fileexists(current)) {
        // The marker is not empty, which is what stops the next call from searching again for a
        // file that was not found.
        current = QStringLiteral("!");
        exists = false;
        return false;
    }
    exists = true;
    return true;
}

} // namespace

// ---- Core kinds ---------------------------------------------------------------------------------------

bool tdataobj::Loadlenslist()
{
    // The search runs only while the name is empty, so a name set beforehand is used as it stands.
    // The lists are cleared before the file is looked for, so a failed load leaves them empty and
    // does not keep old lines.
    if (CurrentLensDatafilename.isEmpty())
        CurrentLensDatafilename = FindcurrentLensDataname();
    Lensdatalist.clear();
    LensHashedlist.clear();
    Allowspacesinlenscode = false;
    bool result = false;
    if (fileexists(CurrentLensDatafilename)) {
        const QStringList lines = readlines(CurrentLensDatafilename);
        int count = 0;
        bool checking = true;
        lens_detaildefn item;
        for (const QString &line : lines) {
            if (isblankline(line))
                continue;
            ++count;
            // Blank lines are not counted, so the check covers the first 24 lines that hold text,
            // the header among them. It ends early once a code with a blank is found.
            const bool check = checking && count < blankcheckcount;
            // Without an application every line is kept, and decoding is needed only for the blank
            // check. With one, each line has to be decoded to read its application field.
            if (aApplication.isEmpty()) {
                Lensdatalist.append(line);
                if (check)
                    item.lensdecode(line);
            } else {
                item.lensdecode(line);
                const QString application = item.inapplication;
                // The header stays whatever its field says, and a line with no application belongs
                // to all of them. The match is by part of the text, so "LAB" also accepts a line
                // marked "LAB2;SHOP".
                if (count == 1 || trimblanksandcontrols(application).isEmpty() ||
                    application.contains(aApplication, Qt::CaseInsensitive))
                    Lensdatalist.append(line);
            }
            // This looks at the decoded code whether or not the line was kept, so a line left out
            // by the application filter can also switch the flag on.
            if (check && item.incode.contains(QLatin1Char(' '))) {
                Allowspacesinlenscode = true;
                checking = false;
            }
        }
        lensdelimiter = headerdelimiter(Lensdatalist, lensdelimiter);
        result = true;
    }
    // The hook gets the whole object, and it runs even when no lens file was read. It comes before
    // the index step, so the index is made from Lensdatalist as it stands after the hook.
    if (Loaders.Makealllists)
        Loaders.Makealllists(*this);
    if (CurrentLensHashfilename.isEmpty() && !CurrentLensDatafilename.isEmpty())
        CurrentLensHashfilename = FindHashFilename(CurrentLensDatafilename);
    // Row numbers are positions in the filtered list, not lines of the file. If the second of
    // three data lines is dropped, the third one has row 2.
    if (result)
        loadorbuildproductindex(Lensdatalist, CurrentLensDatafilename, CurrentLensHashfilename, 0,
                                QLatin1Char(':'), LensHashedlist);
    Fixedbifosupplierslist.clear();
    loadlistfromfile(Fixedbifosupplierslist, filesfolder + QStringLiteral("FixedInsetSuppliers.txt"));
    return result;
}

// Loads the treatments while making descriptions unique, so a line in TreatDatalist can differ
// from the line in the file. As with the lenses, the Makealllists hook runs before the index is
// made.
bool tdataobj::LoadTreatlist()
{
    if (CurrentTreatDatafilename.isEmpty())
        CurrentTreatDatafilename = FindCurrentTreatDataname();
    TreatDatalist.clear();
    TreatHashedlist.clear();
    bool result = false;
    if (fileexists(CurrentTreatDatafilename)) {
        const QStringList lines = readlines(CurrentTreatDatafilename);
        // Description to code: a repeated description gets its code added, so each one stays unique.
        tstringlist descriptions;
        treatdetaildefn item;
        for (QString line : lines) {
            if (isblankline(line))
                continue;
            item.clear();
            item.treatdecode(line);
            // When "Hard" has been seen already and comes again with code H2, the description
            // becomes "Hard(H2)" and the line is encoded again from the changed item. The first
            // line with that description keeps its text.
            if (descriptions.indexofname(item.indescrip) >= 0) {
                item.indescrip += QLatin1Char('(') + item.incode + QLatin1Char(')');
                if (!item.useddelimiter.isNull())
                    treatdelimiter = item.useddelimiter;
                line = item.treatencode();
            }
            // A line that starts with a separator has an empty first field, which is the index
            // key, so it is left out. Its description is still noted below and counts as used for
            // later lines.
            if (!startswithseparator(line))
                TreatDatalist.append(line);
            descriptions.add(item.indescrip + QLatin1Char('=') + item.incode);
        }
        treatdelimiter = headerdelimiter(TreatDatalist, treatdelimiter);
        result = true;
    }
    if (Loaders.Makealllists)
        Loaders.Makealllists(*this);
    if (CurrentTreatHashFilename.isEmpty() && !CurrentTreatDatafilename.isEmpty())
        CurrentTreatHashFilename = FindHashFilename(CurrentTreatDatafilename);
    if (result)
        loadorbuildproductindex(TreatDatalist, CurrentTreatDatafilename, CurrentTreatHashFilename, 0,
                                QLatin1Char(':'), TreatHashedlist);
    return result;
}

// This kind has no hash file: the index is filled while the lines are read and lives in memory
// only. Both lists are created on the first call and emptied on later ones, so they exist even
// when the file is missing.
bool tdataobj::LoadTintFamilylist()
{
    if (CurrentTintFamilyDatafilename.isEmpty())
        CurrentTintFamilyDatafilename = FindCurrentTintFamilyDataname();
    if (!TintFamilyDatalist)
        TintFamilyDatalist = std::make_unique<QStringList>();
    if (!TintFamilyHashedlist)
        TintFamilyHashedlist = std::make_unique<tstringlist>();
    TintFamilyDatalist->clear();
    TintFamilyHashedlist->clear();
    if (!fileexists(CurrentTintFamilyDatafilename))
        return false;
    tintfamilydefn item;
    for (const QString &line : readlines(CurrentTintFamilyDatafilename)) {
        if (isblankline(line))
            continue;
        TintFamilyDatalist->append(line);
        item.tintfamilydecode(line);
        // The line has just been appended, so its row is the size less one. The first line
        // therefore gets row 0, and a family that occurs twice gets two entries instead of one
        // entry with joined rows.
        TintFamilyHashedlist->add(trimblanksandcontrols(item.infamily) + QLatin1Char('=') +
                                  QString::number(TintFamilyDatalist->size() - 1));
    }
    return true;
}

// Blank lines are dropped before the index is made, so its rows count only the kept lines. Rows of
// one code are joined with ";" here, where the lens and treatment indexes use ":".
bool tdataobj::LoadRangelist()
{
    if (CurrentRangeDatafilename.isEmpty())
        CurrentRangeDatafilename = FindCurrentRangeDataname();
    rangedatalist.clear();
    rangehashedlist.clear();
    if (!fileexists(CurrentRangeDatafilename))
        return false;
    for (const QString &line : readlines(CurrentRangeDatafilename))
        if (!isblankline(line))
            rangedatalist.append(line);
    rangesdelimiter = headerdelimiter(rangedatalist, rangesdelimiter);
    if (CurrentRangeHashfilename.isEmpty())
        CurrentRangeHashfilename = FindHashFilename(CurrentRangeDatafilename);
    // A saved index that names rows of other codes is built again (and saved) by the index routine.
    loadorbuildproductindex(rangedatalist, CurrentRangeDatafilename, CurrentRangeHashfilename, 0,
                            QLatin1Char(';'), rangehashedlist);
    return true;
}

// Loads the frames, their index, the brand list and the retrace list in one go. The brand rows
// point into Framedatalist, so they depend on the same dropping of blank lines and of lines with
// an empty first field.
bool tdataobj::LoadFramelist()
{
    if (CurrentFramesDatafilename.isEmpty())
        CurrentFramesDatafilename = FindCurrentFrameDataname();
    Framedatalist.clear();
    framehashedlist.clear();
    if (!fileexists(CurrentFramesDatafilename))
        return false;
    for (const QString &line : readlines(CurrentFramesDatafilename))
        if (!isblankline(line) && !startswithseparator(line))
            Framedatalist.append(line);
    framedelimiter = headerdelimiter(Framedatalist, framedelimiter);
    if (CurrentFramesHashfilename.isEmpty())
        CurrentFramesHashfilename = FindHashFilename(CurrentFramesDatafilename);
    loadorbuildproductindex(Framedatalist, CurrentFramesDatafilename, CurrentFramesHashfilename, 0,
                            QLatin1Char(':'), framehashedlist);

    // brand=rows of the frame list (the frames: every row after the header); made again whenever
    // the frame file is not older than it.
    const QString brandsname = filesfolder + QStringLiteral("brands.txt");
    const QFileInfo brandsinfo(brandsname);
    // Equal file times count as out of date, so the brands are made again when both files carry
    // the same time.
    if (!brandsinfo.isFile() ||
        !(QFileInfo(CurrentFramesDatafilename).lastModified() < brandsinfo.lastModified())) {
        tstringlist brands;
        framedetaildefn frame;
        for (int row = 1; row < int(Framedatalist.size()); ++row) {
            frame.clear();
            frame.framedecode(Framedatalist.at(row));
            QString brand = trimblanksandcontrols(frame.inbrand);
            // Frames without a brand are gathered under one name, so they can still be found
            // through the brand list.
            if (brand.isEmpty())
                brand = QStringLiteral("N/A");
            // A brand on rows 1 and 4 first gets "Brand=1" and then becomes "Brand=1:4".
            const int at = brands.indexofname(brand);
            if (at < 0)
                brands.add(brand + QLatin1Char('=') + QString::number(row));
            else
                brands.setitem(at, brands.item(at) + QLatin1Char(':') + QString::number(row));
        }
        savelisttofile(brands.strings(), brandsname);
    }
    // The list is read back from the file in both cases, so a fresh brand list and an older one
    // that was kept reach memory by the same path.
    FrameBrandslist.clear();
    loadlistfromfile(FrameBrandslist, brandsname);
    // The result is not used: frames load successfully with an empty retrace list too.
    LoadRetracelist();
    // The trace folder sits beside the frame file that was found, which need not be in
    // filesfolder.
    tracefolder = QFileInfo(CurrentFramesDatafilename).absolutePath() + QStringLiteral("/trace_files");
    return true;
}

// Nothing is filtered out here, unlike in the frame loader, so index rows are positions in the
// list just as it was read.
bool tdataobj::Loadframeshapelist()
{
    if (CurrentFrameShapeDatafilename.isEmpty())
        CurrentFrameShapeDatafilename = FindCurrentFrameShapeDataname();
    Frameshapedatalist.clear();
    shapehashedlist.clear();
    if (!fileexists(CurrentFrameShapeDatafilename))
        return false;
    loadlistfromfile(Frameshapedatalist, CurrentFrameShapeDatafilename);
    frameshapedelimiter = headerdelimiter(Frameshapedatalist, frameshapedelimiter);
    if (CurrentShapesHashfilename.isEmpty())
        CurrentShapesHashfilename = FindHashFilename(CurrentFrameShapeDatafilename);
    loadorbuildproductindex(Frameshapedatalist, CurrentFrameShapeDatafilename, CurrentShapesHashfilename, 0,
                            QLatin1Char(':'), shapehashedlist);
    return true;
}

bool tdataobj::LoadContactLenslist()
{
    if (CurrentContactLensDatafilename.isEmpty())
        CurrentContactLensDatafilename = FindCurrentContactLensDataname();
    Contactlensdatalist.clear();
    ContactLensHashedlist.clear();
    if (fileexists(CurrentContactLensDatafilename))
        loadlistfromfile(Contactlensdatalist, CurrentContactLensDatafilename);
    // One test covers both a missing file and an empty one, and either ends the load before a hash
    // name is worked out.
    if (Contactlensdatalist.isEmpty())
        return false;
    if (CurrentContactLensHashfilename.isEmpty())
        CurrentContactLensHashfilename = FindHashFilename(CurrentContactLensDatafilename);
    loadorbuildproductindex(Contactlensdatalist, CurrentContactLensDatafilename,
                            CurrentContactLensHashfilename, contactlensindexcolumn, QLatin1Char(';'),
                            ContactLensHashedlist);
    // The setting in RCLData is the starting value, and both records then get the same delimiter,
    // so they cannot differ after a load.
    const QChar delimiter = headerdelimiter(Contactlensdatalist, RCLData.contactlensdelim);
    RCLData.contactlensdelim = delimiter;
    LCLData.contactlensdelim = delimiter;
    return true;
}

// Reads its file once. A filled list answers true at once, and a file that was not found clears
// TechnicalExists, after which each call returns false until that flag is set again. An empty file
// leaves the flag on, so the next call reads it again.
bool tdataobj::LoadTechnicallist()
{
    if (!TechnicalExists)
        return false;
    if (!Technicaldatalist.isEmpty())
        return true;
    if (CurrentTechnicalDatafilename.isEmpty())
        CurrentTechnicalDatafilename = FindCurrentTechnicalDataname();
    TechnicalExists = fileexists(CurrentTechnicalDatafilename);
    if (!TechnicalExists)
        return false;
    loadlistfromfile(Technicaldatalist, CurrentTechnicalDatafilename);
    if (Technicaldatalist.isEmpty())
        return false;
    if (CurrentTechnicalHashfilename.isEmpty())
        CurrentTechnicalHashfilename = FindHashFilename(CurrentTechnicalDatafilename);
    loadorbuildproductindex(Technicaldatalist, CurrentTechnicalDatafilename, CurrentTechnicalHashfilename, 0,
                            QLatin1Char(';'), TechnicalHashedlist);
    const QChar delimiter = headerdelimiter(Technicaldatalist, QLatin1Char(','));
    RTechdata.usedelim = delimiter;
    LTechdata.usedelim = delimiter;
    return true;
}

// Follows the same once-only scheme as LoadTechnicallist, with Glazesettingexists as its flag. The
// folder matters only while no file name is set; after that a different afolder changes nothing.
bool tdataobj::LoadGlazesettinglist(const QString &afolder)
{
    if (!Glazesettingexists)
        return false;
    if (!GlazeSettingDatalist.isEmpty())
        return true;
    // The record is made before the file is looked for, so it exists even when this first call
    // then returns false.
    GlzSettdata = std::make_unique<glazesettingdefn>();
    if (CurrentGlazeSettingDatafilename.isEmpty())
        CurrentGlazeSettingDatafilename = FindCurrentGlazeSettingDataname(afolder);
    Glazesettingexists = fileexists(CurrentGlazeSettingDatafilename);
    if (!Glazesettingexists)
        return false;
    loadlistfromfile(GlazeSettingDatalist, CurrentGlazeSettingDatafilename);
    if (GlazeSettingDatalist.isEmpty())
        return false;
    if (CurrentGlazeSettingHashfilename.isEmpty())
        CurrentGlazeSettingHashfilename = FindHashFilename(CurrentGlazeSettingDatafilename);
    loadorbuildproductindex(GlazeSettingDatalist, CurrentGlazeSettingDatafilename,
                            CurrentGlazeSettingHashfilename, 0, QLatin1Char(';'), GlazesettingHashedlist);
    glazesettingdelimiter = headerdelimiter(GlazeSettingDatalist, glazesettingdelimiter);
    // The tags column is the last title that starts with "Tag".
    const QString header = GlazeSettingDatalist.first();
    QStringList titles;
    strtolist(header, titles, glazesettingdelimiter);
    // There is no break in the loop, so a later match replaces an earlier one: for the titles
    // Code, Tag1, Name, Tags the column is 3. Without a match it stays -1.
    int tagscol = -1;
    for (int i = 0; i < int(titles.size()); ++i)
        if (samestart(trimblanksandcontrols(titles.at(i)), QStringLiteral("Tag")))
            tagscol = i;
    GlazeSettingstagscol = tagscol;
    GlzSettdata->tagscol = tagscol;
    // The header is decoded as if it were a data line, which puts its tag titles into d.intags;
    // the next step splits them into titletags.
    GlzSettdata->glazesettingdecode(header);
    glazesettingdata::tagsstrtolist(GlzSettdata->d.intags, GlzSettdata->titletags);
    return true;
}

// Createifmissing is passed on to the file search only, so it has no effect once a file name is
// set, the list is filled or RestrictExists is off.
bool tdataobj::LoadRestrictlist(bool Createifmissing)
{
    if (!RestrictExists)
        return false;
    if (!RestrictDatalist.isEmpty())
        return true;
    if (CurrentRestrictDatafilename.isEmpty())
        CurrentRestrictDatafilename = FindCurrentRestrictDataname(Createifmissing);
    RestrictExists = fileexists(CurrentRestrictDatafilename);
    if (!RestrictExists)
        return false;
    loadlistfromfile(RestrictDatalist, CurrentRestrictDatafilename);
    // Both flags are reset before the empty test, so an empty file cannot leave the layout of an
    // earlier list behind.
    RestrictbyModel = false;
    Restrictbylenscode = false;
    if (RestrictDatalist.isEmpty())
        return false;
    if (CurrentRestrictHashfilename.isEmpty())
        CurrentRestrictHashfilename = FindHashFilename(CurrentRestrictDatafilename);
    loadorbuildproductindex(RestrictDatalist, CurrentRestrictDatafilename, CurrentRestrictHashfilename, 0,
                            QLatin1Char(';'), RestrictHashedlist);
    const QString header = RestrictDatalist.first();
    Restrictseparator = headerdelimiter(RestrictDatalist, Restrictseparator);
    // The start of the header line tells the layout. Only a header that begins with "Model" is
    // also tested for its number of fields, so Restrictbylenscode is never on without
    // RestrictbyModel.
    RestrictbyModel = samestart(header, QStringLiteral("Model"));
    if (RestrictbyModel) {
        QStringList fields;
        strtolist(header, fields, Restrictseparator);
        Restrictbylenscode = fields.size() > restrictlenscodefields;
    }
    return true;
}

// Builds two lists from one file: Combilooklist gives code and description by combination,
// Combidatalist gives the coatings by lens. No index file is involved, and each call reads the
// file again.
bool tdataobj::LoadCombilist()
{
    if (CurrentCombidatafilename.isEmpty())
        CurrentCombidatafilename = FindcurrentCombidataname();
    Combidatalist.clear();
    Combilooklist.clear();
    if (!fileexists(CurrentCombidatafilename))
        return false;
    QStringList lines = readlines(CurrentCombidatafilename);
    if (!lines.isEmpty())
        lines.removeFirst();
    bool first = true;
    for (const QString &line : std::as_const(lines)) {
        if (isblankline(line))
            continue;
        // The header has been removed by now, so the delimiter is taken from the first data line
        // with text, before any line is decoded.
        if (first) {
            detectdelimiter(combidelimiter, line);
            first = false;
        }
        combidetaildefn item;
        item.combidecode(line);
        Combilooklist.append(item.incombi + QLatin1Char('=') + item.incode + QLatin1Char(':') +
                             item.indescrip);
        // lens=coating;coating...
        const int at = Combidatalist.indexofname(item.incombilens);
        // Lines for lens L1 with coating C1 and then C2 end as "L1=C1;C2". A pair that is repeated
        // in the file is repeated in the entry.
        if (at < 0)
            Combidatalist.add(item.incombilens + QLatin1Char('=') + item.incombicoat);
        else
            Combidatalist.setitem(at, Combidatalist.item(at) + QLatin1Char(';') + item.incombicoat);
    }
    // Only the look-up list is sorted; Combidatalist keeps its lenses in the order in which they
    // first appear.
    Combilooklist.sort(Qt::CaseInsensitive);
    return true;
}

// Loads the prices only. The index is left to LoadPriceHashlist, which calls this method when the
// prices are not in memory yet.
bool tdataobj::LoadPriceDatalist()
{
    if (CurrentPriceDatafilename.isEmpty())
        CurrentPriceDatafilename = FindCurrentPriceDataname();
    PricesDataList.clear();
    if (!fileexists(CurrentPriceDatafilename))
        return false;
    loadlistfromfile(PricesDataList, CurrentPriceDatafilename);
    pricedelimiter = headerdelimiter(PricesDataList, pricedelimiter);
    return true;
}

bool tdataobj::LoadPriceHashlist()
{
    // Prices already loaded are used as they are, without a look at the disk. To pick up a changed
    // file, call LoadPriceDatalist first.
    if (CurrentPriceDatafilename.isEmpty() || PricesDataList.isEmpty())
        LoadPriceDatalist();
    if (CurrentPriceHashfilename.isEmpty() && !CurrentPriceDatafilename.isEmpty())
        CurrentPriceHashfilename = FindHashFilename(CurrentPriceDatafilename);
    PriceHashlist.clear();
    // Prices are indexed on column B, not on the first field as most lists here are. Without
    // prices or a hash name PriceHashlist stays empty and the result is still true, so test the
    // list and not the result.
    if (!CurrentPriceHashfilename.isEmpty() && !PricesDataList.isEmpty())
        loadorbuildproductindex(PricesDataList, CurrentPriceDatafilename, CurrentPriceHashfilename,
                                columnletterstoindex(QStringLiteral("B")), QLatin1Char(':'), PriceHashlist);
    return true;
}

// ---- Optional kinds -----------------------------------------------------------------------------------

bool tdataobj::LoadExcludeCombolist()
{
    // As in the other optional loaders below, a false answer covers two cases: the search was made
    // earlier, or it has just failed. The flag tells the caller which result holds.
    if (!firstlookfor(CurrentExcludeComboDatafilename, ExcludeComboExists,
                      [this] { return FindCurrentExcludeComboDataname(); }))
        return ExcludeComboExists;
    ExcludeComboDatalist = readlines(CurrentExcludeComboDatafilename);
    // The index is built straight into memory with no hash file, so its rows are joined by
    // whatever indexrowseparator holds at this moment.
    buildcsvindex(ExcludeComboDatalist, ExcludeComboHashedlist, 0, QChar(0));
    return ExcludeComboExists;
}

bool tdataobj::LoadSunglasslist()
{
    if (!firstlookfor(CurrentSunglassDatafilename, Sunglassexists,
                      [this] { return FindCurrentSunglassDataname(); }))
        return Sunglassexists;
    // The raw lines and the name-value form are kept side by side. The loaded flag is set only on
    // this path, so it stays untouched when no file is found.
    SunglassDatalist = std::make_unique<QStringList>(readlines(CurrentSunglassDatafilename));
    Sunglassnv = std::make_unique<tnamevaluelist>(*SunglassDatalist);
    Sunglassloaded = true;
    return Sunglassexists;
}

bool tdataobj::LoadPhotolenslist()
{
    if (!firstlookfor(CurrentPhotolensDatafilename, Photolensexists,
                      [this] { return FindCurrentPhotolensDataname(); }))
        return Photolensexists;
    Photolensnv = std::make_unique<tnamevaluelist>(readlines(CurrentPhotolensDatafilename));
    // The flag now means more than a file on disk: at least two entries are needed. Later calls
    // return this narrower answer, because the name is set and the file is not read again.
    Photolensexists = Photolensnv->count() > 1;
    Photolensloaded = true;
    return Photolensexists;
}

bool tdataobj::LoadExtendedlist()
{
    if (!firstlookfor(CurrentExtendedDatafilename, Extendedexists,
                      [this] { return FindCurrentExtendedDataname(); }))
        return Extendedexists;
    const QStringList lines = readlines(CurrentExtendedDatafilename);
    // The comma is the starting value handed to the detection.
    QChar delimiter = QLatin1Char(',');
    detectlistdelimiter(lines, delimiter);
    // lens code -> third field "|" fourth field; the first line of a code wins.
    Extendednv = std::make_unique<tnamevaluelist>();
    QStringList fields;
    for (int i = 1; i < int(lines.size()); ++i) {
        strtolist(lines.at(i), fields, delimiter);
        const QString code = trimblanksandcontrols(listitem(fields, 0));
        if (code.isEmpty() || Extendednv->namepresent(code))
            continue;
        // A line with the fields A1, x, 5, 7 is stored under A1 as "5|7"; the second field is not
        // used.
        Extendednv->setnamevalue(code, listitem(fields, 2) + QLatin1Char('|') + listitem(fields, 3));
    }
    // The header was skipped above, so two different lens codes are needed for the kind to count
    // as present.
    Extendedexists = Extendednv->count() > 1;
    Extendedloaded = true;
    return Extendedexists;
}

bool tdataobj::LoadPackagelist()
{
    if (!firstlookfor(CurrentPackageDatafilename, packageexists,
                      [this] { return FindCurrentPackageDataname(); }))
        return packageexists;
    Packagedatalist = std::make_unique<QStringList>(readlines(CurrentPackageDatafilename));
    // Created empty here, so that it exists as soon as a package file has been read.
    PackagedataCoatlist = std::make_unique<QStringList>();
    Packagenv = std::make_unique<tnamevaluelist>(*Packagedatalist);
    Packageloaded = true;
    return packageexists;
}

bool tdataobj::LoadProductionlist()
{
    if (!firstlookfor(CurrentProductionDatafilename, Productiondataexists,
                      [this] { return FindCurrentProductionDataname(); }))
        return Productiondataexists;
    ProductionDatalist = std::make_unique<QStringList>(readlines(CurrentProductionDatafilename));
    // A line "A=B" is looked up as "B=A" through Productionnv, while ProductionDatalist keeps the
    // lines as they were read.
    QStringList swapped;
    swapnamesandvalues(*ProductionDatalist, swapped);
    Productionnv = std::make_unique<tnamevaluelist>(swapped);
    // A file without lines counts as absent, yet the loaded flag is set, which keeps "was read"
    // apart from "has data".
    Productiondataexists = !ProductionDatalist->isEmpty();
    Productiondataloaded = true;
    return Productiondataexists;
}

bool tdataobj::LoadPretintlist()
{
    if (!firstlookfor(CurrentPretintDatafilename, Pretintexists,
                      [this] { return FindCurrentPretintDataname(); }))
        return Pretintexists;
    Pretintdatalist = std::make_unique<QStringList>(readlines(CurrentPretintDatafilename));
    detectlistdelimiter(*Pretintdatalist, Pretintseparator);
    // As with the production list, an empty file turns the exists flag off while the loaded flag
    // goes on.
    Pretintexists = !Pretintdatalist->isEmpty();
    Pretintloaded = true;
    return Pretintexists;
}

// The file name is fixed and no search is made. Each call replaces the list, and LoadFramelist
// calls this on every successful load.
bool tdataobj::LoadRetracelist()
{
    Retracefilename = filesfolder + QStringLiteral("frames_retrace.txt");
    Retracelist.setstrings(readlines(Retracefilename));
    return Retracelist.count() > 0;
}

// ---- Saving -------------------------------------------------------------------------------------------

bool tdataobj::Savelenslist(const QString &afilename)
{
    // Writes the list in memory, so blank lines and lines left out by the application filter are
    // not in the saved file.
    savelisttofile(Lensdatalist, afilename);
    return true;
}

bool tdataobj::Savetreatlist(const QString &afilename)
{
    // Descriptions that were made unique on loading are saved in their changed form.
    savelisttofile(TreatDatalist, afilename);
    return true;
}

bool tdataobj::SaveTintfamilylist(const QString &afilename)
{
    // The list is created by its loader, so before the first load an empty list is written in its
    // place.
    savelisttofile(TintFamilyDatalist ? *TintFamilyDatalist : QStringList(), afilename);
    return true;
}

bool tdataobj::Saveframelist(const QString &afilename)
{
    // Saves only the kept lines. The index and brands.txt are not written here; LoadFramelist
    // compares file times and renews them when needed.
    savelisttofile(Framedatalist, afilename);
    return true;
}

bool tdataobj::Saverangelist(const QString &afilename)
{
    savelisttofile(rangedatalist, afilename);
    return true;
}
