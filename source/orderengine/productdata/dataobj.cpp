/*
 * Finds the data files of tdataobj on disk, works out names for their successors and loads their
 * contents. A small search record describes what to look for, and shared routines try it in one or
 * more folders until one yields a file; within a folder the highest numbered version beats a csv
 * file, which beats a default file. Searching also changes the disk: it prunes old versions,
 * removes hash files of other versions and may write a default file in the main folder. The hash
 * name and file date are left in members as side results. LoadData runs the loaders held in
 * Loaders once, and ReloadData clears stored names and lists so that they run again.
 */
#include "orderengine/productdata/dataobj.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace
{

// The text after the last point of a file name (folders ignored); empty when there is none.
QString fileextension(const QString &name)
{
    // Both kinds of slash count, so a point inside a folder name is not taken for the start of an
    // extension. With neither slash nor point both values are -1, the test below fails and the
    // result is empty.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
    return point > slash ? name.mid(point + 1) : QString();
}

// A version number: plain digits only (no sign, decimal mark or empty text). Numbers longer than 18
// digits are not versions.
bool versionnumber(const QString &text, qint64 &number)
{
    // Any 18-digit number fits in a qint64, so the conversion below cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return false;
    // Compared with 0 to 9 directly because QChar::isDigit would also accept digits of other
    // scripts.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // Leading zeros are dropped, so "007" and "7" give the same number. On failure number is left
    // untouched, and callers set it beforehand.
    number = text.toLongLong();
    return true;
}

// True when name is base, a point and at least one more character, ignoring case. "Lenses" matches
// "lenses.12" but neither "Lenses." nor "Lenseshash.12"; the point is what keeps hash files out of
// the data versions and "Frameshapes.3" out of "Frames".
bool startswithbase(const QString &name, const QString &base)
{
    return name.size() > base.size() + 1 && name.startsWith(base, Qt::CaseInsensitive) &&
           name.at(base.size()) == QLatin1Char('.');
}

} // namespace

// Describes one kind of data file for searchonefolder and searchfolders. Only base is always
// needed; with the other fields left as they are, just numbered versions are found and no hash
// name or date is stored.
struct tdataobj::tkindsearch {
    // What to do when a folder has neither a numbered version nor an accepted csv file: ignore the
    // default name, use the default file if it is there, or also write it where the caller of
    // searchonefolder allows that.
    enum tdefault { nodefault, ifexists, create };

    QString base;
    bool csv = false;
    QString defaultname;
    tdefault defmode = nodefault;
    QString header;              // the line of a newly created default file
    QString *hashname = nullptr; // where the hash name of the result is kept
    QString stalemask;           // base of the hash files to remove when they belong to other versions
    // When set, a folder without a result still writes hashname and so empties it. When not set, a
    // fruitless search leaves the earlier hash name in place.
    bool hasheveryfolder = false;
    QDateTime *date = nullptr;
    bool log = false;
    bool framegroup = false;
};

tdataobj::tdataobj()
{
    Retracelist.setsorted(true);
    Retracelist.setduplicates(tstringlist::tduplicates::ignore);
    UserShapelist.init();
    Currentshapelist.init();
    datanotwantedcode = translatetext(QStringLiteral("None"));
    // LoadData reaches the loaders only through this table, so replacing or emptying an entry
    // changes what gets loaded. LoadMacro takes its log by pointer, hence the lambda around it.
    Loaders.Loadlenslist = &tdataobj::Loadlenslist;
    Loaders.LoadTreatlist = &tdataobj::LoadTreatlist;
    Loaders.LoadRangelist = &tdataobj::LoadRangelist;
    Loaders.LoadFramelist = &tdataobj::LoadFramelist;
    Loaders.Loadframeshapelist = &tdataobj::Loadframeshapelist;
    Loaders.LoadTechnicallist = &tdataobj::LoadTechnicallist;
    Loaders.LoadMacrofile = [](tdataobj &d, QStringList &log) { return d.LoadMacro(&log); };
    Loaders.LoadNotesfile = &tdataobj::LoadNotes;
    Loaders.Makealllists = [](tdataobj &d) { d.Makealllists(); };
}

tdataobj::~tdataobj() = default;

// The fields are joined with the list separator of the system locale, so the same header can be
// written differently on differently configured machines.
QString tdataobj::makeheaderline(const QStringList &fields)
{
    QString line;
    for (const QString &field : fields)
        adddelimfield(line, field, systemlocalecopy.listSeparator);
    return line;
}

// Puts "hash" before the last point: for "Lenses.12" the extension has 2 characters, point is 9 -
// 2 - 1 = 6 and the result is "Lenseshash.12". A name without a point, including an empty one,
// comes back unchanged.
QString tdataobj::FindHashFilename(const QString &aDataFilename)
{
    const QString extension = fileextension(aDataFilename);
    if (extension.isEmpty() && !aDataFilename.endsWith(QLatin1Char('.')))
        return aDataFilename;
    const qsizetype point = aDataFilename.size() - extension.size() - 1;
    return aDataFilename.left(point) + QStringLiteral("hash") + aDataFilename.mid(point);
}

// Returns the full path of the best file in one folder, or an empty string. The folder is listed
// once and all later choices and removals work from that listing.
QString tdataobj::searchonefolder(const tkindsearch &kind, const QString &folder, bool create)
{
    if (kind.log)
        DataObjLoglist.append(QStringLiteral("Lenscheck:") + folder);
    QString result;
    // An unset folder is never searched: files are not looked for, nor made, in the working folder.
    if (!folder.isEmpty()) {
        const QString f = addpathdelimiter(folder);
        const QFileInfoList entries =
            QDir(f).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);

        struct tversion {
            qint64 number;
            QString name;
        };
        std::vector<tversion> versions;
        QString csvname;
        QString defaultfound;
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            // The default name matches in any case, but an exact match replaces one found earlier.
            // This matters where the file system can hold both spellings.
            if (!kind.defaultname.isEmpty() && name.compare(kind.defaultname, Qt::CaseInsensitive) == 0 &&
                (defaultfound.isEmpty() || name == kind.defaultname))
                defaultfound = name;
            if (!startswithbase(name, kind.base))
                continue;
            // Only the text after the last point is read, so "Lenses.old.12" counts as version 12
            // as well. The cut at 30 characters cannot turn a long number into a version, since 30
            // digits still exceed the limit of 18.
            const QString extension = fileextension(name).left(30);
            qint64 number = 0;
            if (versionnumber(extension, number))
                versions.push_back({number, name});
            else if (kind.csv && extension.compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0 &&
                     csvname.isEmpty())
                csvname = name;
        }

        if (!versions.empty()) {
            // Versions are ordered as numbers, because by name "Lenses.10" would come before
            // "Lenses.9". Equal numbers such as "Lenses.007" and "Lenses.7" are ordered by name,
            // which makes the second the winner.
            std::sort(versions.begin(), versions.end(), [](const tversion &a, const tversion &b) {
                if (a.number != b.number)
                    return a.number < b.number;
                return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
            });
            // The sort leaves the highest version last. With 12 versions the loop below removes
            // those at n = 0 and 1. Adding 10 to n, rather than taking 10 from the unsigned size,
            // keeps the test right when there are fewer than ten.
            result = f + versions.back().name;
            // Keep the ten highest versions on disk.
            for (std::size_t n = 0; n + 10 < versions.size(); ++n)
                QFile::remove(f + versions[n].name);
        } else if (!csvname.isEmpty()) {
            result = f + csvname;
        } else if (kind.defmode != tkindsearch::nodefault) {
            // Reached only without any version or accepted csv file, so a default file never hides
            // real data.
            if (!defaultfound.isEmpty()) {
                result = f + defaultfound;
            } else if (kind.defmode == tkindsearch::create && create) {
                // The new file holds just the header line, and the next search finds it through
                // the default name.
                result = f + kind.defaultname;
                savelisttofile(QStringList{kind.header}, result);
            }
        }

        // Hash files are matched to the data file by extension: when "Lenses.12" is chosen,
        // "Lenseshash.11" is removed and "Lenseshash.12" stays. Without a result nothing is
        // removed, as there is no version to compare with.
        if (!result.isEmpty() && !kind.stalemask.isEmpty()) {
            const QString extension = QLatin1Char('.') + fileextension(result);
            for (const QFileInfo &entry : entries) {
                const QString name = entry.fileName();
                if (startswithbase(name, kind.stalemask) &&
                    QLatin1Char('.') + fileextension(name) != extension)
                    QFile::remove(f + name);
            }
        }
    }
    // An empty result gives an empty hash name, which is how hasheveryfolder clears a value left
    // from an earlier search.
    if (kind.hashname != nullptr && (kind.hasheveryfolder || !result.isEmpty()))
        *kind.hashname = FindHashFilename(result);
    return result;
}

// Tries the folders from the most specific to the most general and stops at the first file. A
// user's version 3 therefore wins over version 20 in the main folder, since version numbers are
// compared only within one folder.
QString tdataobj::searchfolders(const tkindsearch &kind, const QStringList &folders)
{
    QString result;
    if (!folders.isEmpty()) {
        // An explicit folder list is searched alone, without creating anything.
        for (const QString &folder : folders)
            if (result.isEmpty())
                result = searchonefolder(kind, folder, false);
    } else {
        // Once a result exists the remaining steps do nothing, so their folders are neither
        // logged, pruned nor allowed to overwrite the hash name.
        auto step = [&](const QString &folder, const QString &tag, bool create) {
            if (!result.isEmpty())
                return;
            if (kind.log)
                DataObjLoglist.append(tag);
            result = searchonefolder(kind, folder, create);
        };
        if (!Userfilesfolder.isEmpty())
            step(Userfilesfolder, QStringLiteral("Usersfile"), false);
        if (kind.framegroup && !UserFrameGroupfilesfolder.isEmpty())
            step(UserFrameGroupfilesfolder, QStringLiteral("FrameGroup"), false);
        if (!UserGroupfilesfolder.isEmpty())
            step(UserGroupfilesfolder, QStringLiteral("Group"), false);
        // The main folder is the only one where a default file may be created. It is tried even
        // when unset; searchonefolder then finds nothing but still clears the hash name if
        // hasheveryfolder is set.
        step(filesfolder, QStringLiteral("Main"), true);
    }
    // The stored date changes only when a file was found, so after a failed search it still
    // belongs to the earlier file.
    if (kind.date != nullptr && !result.isEmpty()) {
        const QFileInfo info(result);
        if (info.exists())
            *kind.date = info.lastModified();
    }
    return result;
}

// An empty folder list passed to searchfolders selects the user, group and main folders. As a
// default file may be written in the main folder, calling this is not a pure lookup.
QString tdataobj::FindcurrentLensDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("Lenses");
    k.csv = true;
    k.defaultname = QStringLiteral("Lenses.data");
    k.defmode = tkindsearch::create;
    k.header =
        makeheaderline({"Code", "Material", "Colour", "Style", "Design", "Description", "AR", "Hard", "Tint",
                        "UV", "Index", "Form", "OrganicMineral", "Default", "Manuf", "Min.Fitt.Ht"});
    k.hashname = &CurrentLensHashfilename;
    k.stalemask = QStringLiteral("Lenseshash");
    k.date = &CurrentLensdatafiledate;
    // Writes each folder step and the folder path to DataObjLoglist; no other search here sets
    // this.
    k.log = true;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentTreatDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("Treat");
    k.csv = true;
    k.defaultname = QStringLiteral("Treat.data");
    k.defmode = tkindsearch::create;
    k.header = makeheaderline({"Code", "Description", "Type", "Brand"});
    k.hashname = &CurrentTreatHashFilename;
    k.stalemask = QStringLiteral("Treathash");
    k.date = &CurrentTreatdatafiledate;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentTintFamilyDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("TintFamily");
    k.csv = true;
    k.defaultname = QStringLiteral("TintFamily.data");
    k.defmode = tkindsearch::create;
    k.header = makeheaderline({"Family", "Form", "Colour", "Min %", "Max %"});
    k.date = &CurrentTintFamilydatafiledate;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentRangeDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("Ranges");
    k.csv = true;
    k.defaultname = QStringLiteral("Ranges.data");
    k.defmode = tkindsearch::create;
    k.header = makeheaderline({"Code", "Dia", "Type", "LowAdd1", "UppAdd1", "LowAdd2", "UppAdd2", "HDec",
                               "VDec", "Inset", "Prism", "Ranges"});
    k.hashname = &CurrentRangeHashfilename;
    k.stalemask = QStringLiteral("Rangeshash");
    // Range hash names do not survive a failed search, unlike those of lenses and treatments,
    // which keep their earlier value.
    k.hasheveryfolder = true;
    k.date = &CurrentRangedatafiledate;
    return searchfolders(k, {});
}

QString tdataobj::FindcurrentCombidataname()
{
    tkindsearch k;
    // csv stays false, so a "Combi.csv" is passed over and only numbered versions or the default
    // file count.
    k.base = QStringLiteral("Combi");
    k.defaultname = QStringLiteral("Combi.data");
    k.defmode = tkindsearch::create;
    k.header = makeheaderline({"Code", "Combination", "Description"});
    k.date = &CurrentCombiDataFileDate;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentConvDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("conv");
    k.defaultname = QStringLiteral("conv.ini");
    k.defmode = tkindsearch::create;
    // A fixed word instead of delimited column titles, so it does not depend on the list
    // separator.
    k.header = QStringLiteral("ConvData");
    k.date = &CurrentConvDataFileDate;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentContactLensDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("ContactLens");
    k.csv = true;
    k.defaultname = QStringLiteral("ContactLens.data");
    k.defmode = tkindsearch::create;
    k.header = contactlensdefn().maketitlestring();
    k.hashname = &CurrentContactLensHashfilename;
    k.stalemask = QStringLiteral("ContactLenshash");
    k.hasheveryfolder = true;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentTechnicalDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("Technical");
    k.csv = true;
    // The default name does not begin with the search base. That works because default names are
    // compared as a whole, while versions and csv files must begin with "Technical.".
    k.defaultname = QStringLiteral("Lens_Tech.data");
    k.defmode = tkindsearch::create;
    // The separator is fixed to a comma here, whereas makeheaderline follows the system locale.
    k.header = lens_techdefn::maketitlestring(QLatin1Char(','));
    k.hashname = &CurrentTechnicalHashfilename;
    k.stalemask = QStringLiteral("Technicalhash");
    k.hasheveryfolder = true;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentRestrictDataname(bool createifmissing)
{
    tkindsearch k;
    k.base = QStringLiteral("Restrict");
    k.csv = true;
    k.defaultname = QStringLiteral("Restrict.data");
    // With createifmissing false an existing "Restrict.data" is still used, but none is written
    // and the result may be empty.
    k.defmode = createifmissing ? tkindsearch::create : tkindsearch::ifexists;
    k.header = restrictdefn::maketitlestring(QLatin1Char(','));
    k.hashname = &CurrentRestrictHashfilename;
    k.stalemask = QStringLiteral("Restricthash");
    k.hasheveryfolder = true;
    return searchfolders(k, {});
}

// A given afolder is searched alone; an empty one means the usual folders. There is no default
// name, so the result is a numbered version, a csv file or empty.
QString tdataobj::FindCurrentGlazeSettingDataname(const QString &afolder)
{
    tkindsearch k;
    k.base = QFileInfo(QStringLiteral("GlazingSettings.csv")).completeBaseName();
    k.csv = true;
    k.hashname = &CurrentGlazeSettingHashfilename;
    k.stalemask = QStringLiteral("Glazesettinghash");
    k.hasheveryfolder = true;
    return searchfolders(k, afolder.isEmpty() ? QStringList() : QStringList{afolder});
}

QString tdataobj::FindCurrentFrameDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("Frames");
    k.defaultname = QStringLiteral("Frames.data");
    k.defmode = tkindsearch::create;
    k.header = makeheaderline(
        {"Frame", "Description", "Eyesize", "DBL", "Colour code", "Colour description", "Frame type"});
    k.hashname = &CurrentFramesHashfilename;
    k.stalemask = QStringLiteral("Frameshash");
    k.date = &CurrentFramesdatafiledate;
    // Adds the frame group folder between the user and group folders; only the frame and frame
    // shape searches use it.
    k.framegroup = true;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentFrameShapeDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("Frameshapes");
    k.defaultname = QStringLiteral("Frameshapes.data");
    k.defmode = tkindsearch::create;
    k.header = makeheaderline({"Frame", "Eyesize", "DBL", "Actual DBL", "Radii"});
    k.hashname = &CurrentShapesHashfilename;
    k.stalemask = QStringLiteral("Frameshapeshash");
    k.date = &CurrentFrameShapeDatafiledate;
    k.framegroup = true;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentPriceDataname()
{
    tkindsearch k;
    k.base = QStringLiteral("Prices");
    k.defaultname = QStringLiteral("Prices.data");
    // Prices are never created, so callers must expect an empty name.
    k.defmode = tkindsearch::ifexists;
    k.date = &CurrentPricedatafiledate;
    return searchfolders(k, {});
}

QString tdataobj::FindCurrentMacroname()
{
    // Reads MacroSuppliername at each call, so the same lambda serves for the supplier and for the
    // general macros. For a supplier "ABC" it looks for "ABCMacros" versions or "ABCMacros.ini",
    // and with the name cleared for "Macros" versions or "Macros.ini".
    auto search = [this] {
        tkindsearch k;
        k.base = MacroSuppliername + QStringLiteral("Macros");
        k.defaultname = k.base + QStringLiteral(".ini");
        k.defmode = tkindsearch::ifexists;
        k.date = &CurrentMacrodatafiledate;
        return searchfolders(k, {});
    };
    QString result = search();
    if (result.isEmpty() && !MacroSuppliername.isEmpty()) {
        // A supplier without macros of its own uses the general ones.
        const QString supplier = MacroSuppliername;
        // The member is emptied just for the second search and must be put back before returning,
        // or the supplier would be lost for later calls.
        MacroSuppliername.clear();
        result = search();
        MacroSuppliername = supplier;
    }
    return result;
}

// Defines a search for a file that may be absent: numbered versions only, with no csv, default
// file, hash name or date. basename must be a string literal, as QStringLiteral accepts nothing
// else.
#define ORBILEX_OPTIONAL_SEARCH(member, basename)                                                            \
    QString tdataobj::member()                                                                               \
    {                                                                                                        \
        tkindsearch k;                                                                                       \
        k.base = QStringLiteral(basename);                                                                   \
        return searchfolders(k, {});                                                                         \
    }

ORBILEX_OPTIONAL_SEARCH(FindCurrentSunglassDataname, "Sunglass")
ORBILEX_OPTIONAL_SEARCH(FindCurrentExcludeComboDataname, "ExcludeCombo")
ORBILEX_OPTIONAL_SEARCH(FindCurrentPhotolensDataname, "Photolens")
ORBILEX_OPTIONAL_SEARCH(FindCurrentExtendedDataname, "Extended")
ORBILEX_OPTIONAL_SEARCH(FindCurrentPackageDataname, "packages")
ORBILEX_OPTIONAL_SEARCH(FindCurrentProductionDataname, "Productioncodes")
ORBILEX_OPTIONAL_SEARCH(FindCurrentPretintDataname, "Pretint")

#undef ORBILEX_OPTIONAL_SEARCH

QString tdataobj::FindAuthorisationcodesname()
{
    // Goes straight to searchonefolder, so user and group folders cannot override the codes. A
    // numbered version in the main folder still wins over the txt file.
    tkindsearch k;
    k.base = QStringLiteral("Authorisation_codes");
    k.defaultname = QStringLiteral("Authorisation_codes.txt");
    k.defmode = tkindsearch::ifexists;
    return searchonefolder(k, filesfolder, false);
}

// Proposes a path for the next version without creating the file. The path is always in the main
// folder, even when current lies in a user or group folder.
QString tdataobj::nextversionname(const QString &base, const QString &current) const
{
    qint64 number = 0;
    // "Lenses.12" leads to 13, while "Lenses.data" or an empty name has no number and starts at 1.
    qint64 next = versionnumber(fileextension(current), number) ? number + 1 : 1;
    const QString folder = addpathdelimiter(filesfolder);
    QString candidate = folder + base + QLatin1Char('.') + QString::number(next);
    // Numbers already on disk are skipped: if 13 exists, 14 is tried. The loop ends after at most
    // 999 steps, and the last name is then returned without a check.
    for (int tests = 1; tests < 1000 && QFileInfo::exists(candidate); ++tests) {
        ++next;
        candidate = folder + base + QLatin1Char('.') + QString::number(next);
    }
    return candidate;
}

// This and the methods like it below count from the stored file name of their kind and do not
// search the disk for the highest version first.
QString tdataobj::IncCurrentLensdatafile()
{
    return nextversionname(QStringLiteral("Lenses"), CurrentLensDatafilename);
}

QString tdataobj::IncCurrentTreatDatafile()
{
    return nextversionname(QStringLiteral("Treat"), CurrentTreatDatafilename);
}

QString tdataobj::IncCurrentTintFamilyDatafile()
{
    return nextversionname(QStringLiteral("TintFamily"), CurrentTintFamilyDatafilename);
}

QString tdataobj::incCurrentFrameDatafile()
{
    return nextversionname(QStringLiteral("Frames"), CurrentFramesDatafilename);
}

QString tdataobj::IncCurrentFrameShapeDatafile()
{
    return nextversionname(QStringLiteral("Frameshapes"), CurrentFrameShapeDatafilename);
}

QString tdataobj::IncCurrentPriceDatafile()
{
    return nextversionname(QStringLiteral("Prices"), CurrentPriceDatafilename);
}

void tdataobj::LoadData()
{
    if (Dataloaded)
        return;
    // Set before the loaders run, so a loader that calls LoadData returns at once instead of
    // recursing. It also means that a failed load is not tried again until ReloadData.
    Dataloaded = true;
    // Calling an empty std::function would throw, so an unset loader is skipped. The loader's
    // success value is ignored, and one failure does not stop the others.
    auto run = [this](const std::function<bool(tdataobj &)> &loader) {
        if (loader)
            loader(*this);
    };
    // Lists that already hold data are left alone, so contents filled in beforehand are not
    // replaced.
    if (Lensdatalist.isEmpty())
        run(Loaders.Loadlenslist);
    if (TreatDatalist.isEmpty())
        run(Loaders.LoadTreatlist);
    if (rangedatalist.isEmpty())
        run(Loaders.LoadRangelist);
    if (Framedatalist.isEmpty())
        run(Loaders.LoadFramelist);
    if (Frameshapedatalist.isEmpty())
        run(Loaders.Loadframeshapelist);
    // Macros are judged by their stored file name, not by a list. The log the loader fills is
    // dropped on return.
    if (CurrentMacrofilename.isEmpty() && Loaders.LoadMacrofile) {
        QStringList scratchlog;
        Loaders.LoadMacrofile(*this, scratchlog);
    }
    if (Technicaldatalist.isEmpty())
        run(Loaders.LoadTechnicallist);
    // The notes loader has no test of its own and runs on every pass that gets beyond the
    // Dataloaded check.
    run(Loaders.LoadNotesfile);
}

void tdataobj::ReloadData()
{
    // The flag and the lists must be reset before LoadData is called, since it returns at once
    // while the flag is set and skips each loader whose list is not empty.
    Dataloaded = false;
    for (QString *name :
         {&CurrentFramesDatafilename,       &CurrentFrameShapeDatafilename,   &CurrentCombidatafilename,
          &CurrentConvDataFileName,         &CurrentRangeDatafilename,        &CurrentLensDatafilename,
          &CurrentTreatDatafilename,        &CurrentTintFamilyDatafilename,   &CurrentContactLensDatafilename,
          &CurrentTechnicalDatafilename,    &CurrentGlazeSettingDatafilename, &CurrentRestrictDatafilename,
          &CurrentSunglassDatafilename,     &CurrentPhotolensDatafilename,    &CurrentExtendedDatafilename,
          &CurrentPackageDatafilename,      &CurrentProductionDatafilename,   &CurrentPretintDatafilename,
          &CurrentExcludeComboDatafilename, &CurrentFramesHashfilename,       &CurrentShapesHashfilename,
          &CurrentRangeHashfilename,        &CurrentLensHashfilename,         &CurrentTreatHashFilename,
          &CurrentTintFamilyHashFilename,   &CurrentContactLensHashfilename,  &CurrentTechnicalHashfilename,
          &CurrentGlazeSettingHashfilename, &CurrentRestrictHashfilename})
        name->clear();
    for (QStringList *list :
         {&Lensdatalist, &TreatDatalist, &rangedatalist, &Framedatalist, &Frameshapedatalist,
          &Technicaldatalist, &ExcludeComboDatalist, &RestrictDatalist, &Contactlensdatalist})
        list->clear();
    // These lists are held by pointer and may not exist yet. Existing ones are emptied rather than
    // deleted, so pointers to them stay valid.
    for (std::unique_ptr<QStringList> *list : {&Packagedatalist, &PackagedataCoatlist, &SunglassDatalist})
        if (*list)
            (*list)->clear();
    for (std::unique_ptr<tnamevaluelist> *list : {&Photolensnv, &Extendednv})
        if (*list)
            (*list)->clear();
    LoadData();
}

// Overwrites the stored lens and technical data with the arguments. Both sides have the same
// types, so the compiler will not notice swapped r and l arguments.
void tdataobj::savedata(const lens_detaildefn &rlens, const lens_detaildefn &llens,
                        const lens_techdefn &rtech, const lens_techdefn &ltech, framedetaildefn &fdata)
{
    RLensData.Copyfrom(rlens);
    LLensdata.Copyfrom(llens);
    RTechdata = rtech;
    LTechdata = ltech;
    fdata.copyover(Framedata);
}
