#pragma once
// The product data store of the order engine: the laboratory's lens, treatment, frame, range and
// smaller product files with their line-number indexes and the current items of the order.
//
// Every kind lives in text files found in the user's folder, the user group's folder (frames and
// frame shapes also the frame group's) and the main files folder, in that order. A kind may exist
// in numbered versions ("Lenses.12"), of which the highest is current; only the ten highest stay on
// disk. Each indexed data file has its index saved beside it as a hash file ("Lenseshash.12").
//
// The list loaders, lookups and derived lists are further members of this class in their own
// files. LoadData reaches the list loaders through the hooks in `Loaders`, which the constructor
// fills with this class's own loaders; the derived lists, macros and notes join through theirs.

#include "foundation/namevaluelist.h"
#include "foundation/stringlists.h"
#include "labdata/catalogue/contactlens.h"
#include "labdata/catalogue/featuredisc.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/lenstech.h"
#include "labdata/catalogue/pricedetail.h"
#include "labdata/catalogue/restrictdetail.h"
#include "labdata/catalogue/treatdetail.h"
#include "platform/inifile.h"
#include "tracedata/radiilist.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class tInputdefn;

class tdataobj
{
public:
    // The whole-store load calls the list loaders through these; an empty hook loads nothing.
    struct tloaders {
        std::function<bool(tdataobj &)> Loadlenslist;
        std::function<bool(tdataobj &)> LoadTreatlist;
        std::function<bool(tdataobj &)> LoadRangelist;
        std::function<bool(tdataobj &)> LoadFramelist;
        std::function<bool(tdataobj &)> Loadframeshapelist;
        std::function<bool(tdataobj &, QStringList &log)> LoadMacrofile;
        std::function<bool(tdataobj &)> LoadTechnicallist;
        std::function<bool(tdataobj &)> LoadNotesfile;
        // The derived value lists, made after the lens and treatment lists load.
        std::function<void(tdataobj &)> Makealllists;
    };

    tdataobj();  // init
    ~tdataobj(); // done
    tdataobj(const tdataobj &) = delete;
    tdataobj &operator=(const tdataobj &) = delete;

    QString aApplication;
    tstringlist framehashedlist, shapehashedlist;
    tstringlist Combidatalist;
    tstringlist LensHashedlist, TreatHashedlist;
    std::unique_ptr<tstringlist> TintFamilyHashedlist; // made by the first tint-family load
    tstringlist RestrictHashedlist, ExcludeComboHashedlist, rangehashedlist, ContactLensHashedlist,
        TechnicalHashedlist, GlazesettingHashedlist;
    QStringList Lensdatalist, TreatDatalist;
    QStringList Combilooklist;
    std::unique_ptr<QStringList> ProductionDatalist;
    QStringList rangedatalist;
    std::unique_ptr<QStringList> TintFamilyDatalist;
    QStringList PricesDataList;
    QStringList RestrictDatalist, ExcludeComboDatalist;
    std::unique_ptr<QStringList> Packagedatalist, PackagedataCoatlist, SunglassDatalist;
    tstringlist Retracelist; // sorted, duplicates dropped
    QStringList Framedatalist, Frameshapedatalist;
    QStringList FrameBrandslist;
    QStringList Contactlensdatalist, Technicaldatalist, GlazeSettingDatalist;
    QStringList Allmateriallist, Allcolourlist, Allstylelist, Alldesignlist, AllManuflist, Alltreatbrandlist;
    QStringList LensMateriallist, LensColourlist, Lensstylelist, LensDesignlist, LensManuflist,
        Lenstreatmentlist;

    // Current data file of each kind: empty until looked for; "!" for an optional kind found missing.
    QString CurrentFramesDatafilename, CurrentFrameShapeDatafilename, CurrentCombidatafilename,
        CurrentConvDataFileName, CurrentRangeDatafilename, CurrentLensDatafilename, CurrentTreatDatafilename,
        CurrentTintFamilyDatafilename, CurrentContactLensDatafilename, CurrentTechnicalDatafilename,
        CurrentGlazeSettingDatafilename, CurrentRestrictDatafilename, CurrentSunglassDatafilename,
        CurrentPhotolensDatafilename, CurrentExtendedDatafilename, CurrentPackageDatafilename,
        CurrentProductionDatafilename, CurrentPretintDatafilename, CurrentExcludeComboDatafilename;
    QString CurrentLensHashfilename, CurrentTreatHashFilename, CurrentTintFamilyHashFilename,
        CurrentRangeHashfilename, CurrentFramesHashfilename, CurrentShapesHashfilename,
        CurrentTechnicalHashfilename, CurrentGlazeSettingHashfilename, CurrentRestrictHashfilename,
        CurrentExcludeComboHashfilename, CurrentContactLensHashfilename;
    QString CurrentMacrofilename, CurrentPriceDatafilename, CurrentNoteFilename, CurrentPriceHashfilename;
    QDateTime CurrentLensdatafiledate, CurrentTreatdatafiledate, CurrentCombiDataFileDate,
        CurrentConvDataFileDate, CurrentTintFamilydatafiledate, CurrentRangedatafiledate,
        CurrentContactLensfiledate, CurrentTechnicalfiledate, CurrentGlazesettingfiledate,
        CurrentRestrictfiledate, CurrentExcludeCombofiledate, CurrentMacrodatafiledate,
        CurrentPricedatafiledate, CurrentFramesdatafiledate, CurrentFrameShapeDatafiledate;

    std::unique_ptr<platform::IniFile> Macroini;
    std::unique_ptr<QStringList> FFLenses;
    QString InBoxfolder;
    QString Sharedfolder;
    // Each ends in a path delimiter; empty when the user has none.
    QString Userfilesfolder, UserGroupfilesfolder, UserFrameGroupfilesfolder;
    QString filesfolder; // the laboratory's files folder, ending in a path delimiter
    QString logfolder;
    QString tracefolder;
    bool FrameShapedataloaded = false;
    QStringList Memorylist;
    QString StandardShapefolder;
    tradiilist UserShapelist, Currentshapelist;
    int Currentloaded = -1;
    QStringList Fixedbifosupplierslist;
    bool Finishedlenslistmade = false;
    QStringList Substrangecodelist, Substrangefinlist, Finishedlenslist, Finishedclasslist;
    QString Finishedlensstyle;
    std::unique_ptr<tnamevaluelist> Finishedlensnv;
    QStringList SFlenslist, SFclasslist;
    std::unique_ptr<tnamevaluelist> SFlensnv;
    bool AllowedAddlistmade = false;
    QString AllowedAddfilename;
    std::unique_ptr<tnamevaluelist> AllowedAddnv;
    QStringList Pricedatalist;
    tstringlist PriceHashlist;
    tstringlist Allproductlist;
    tstringlist DropShipHash;
    QStringList DropShipList;
    bool DisallowedRemoteEdgeLenslistmade = false;
    QStringList RemoteEdgeOnlylenslist, DisallowedRemoteEdgeLenslist;
    bool Processinglistloaded = false;
    QStringList Processinglist;
    QString LensesneedingAuthorisation;
    QStringList DataObjLoglist;
    QString MacroSuppliername;
    std::unique_ptr<QStringList> AdditionalGlazecodeslist, AdditionalGlazeDescriplist;
    bool AdditionalGlazecodescreated = false;
    QString DefaultARFamily, DefaultHardFamily, DefaultTintFamily, DefaultUVFamily;
    lens_detaildefn RLensData, LLensdata;
    treatdetaildefn RCoatData, LCoatdata, RTintData, LTintData, RUVData, LUVData;
    contactlensdefn RCLData, LCLData;
    lens_techdefn RTechdata, LTechdata;
    std::unique_ptr<glazesettingdefn> GlzSettdata;
    int GlazeSettingstagscol = -1;
    framedetaildefn Framedata;
    excludecombodefn ExcludeCombodata;
    bool RestrictbyModel = false, Restrictbylenscode = false;
    bool Pretintexists = false, RestrictExists = true, Sunglassexists = true, packageexists = true,
         Productiondataexists = false, Photolensexists = true, Extendedexists = true, TechnicalExists = true,
         Glazesettingexists = true, ExcludeComboExists = true;
    std::unique_ptr<QStringList> Altmessagelist;
    bool Allowspacesinlenscode = false;
    bool AllowAddonSV = true;
    bool Mappingloaded = false;
    std::unique_ptr<tnamevaluelist> Mappingnv;
    bool Sunglassloaded = false, Packageloaded = false, Photolensloaded = false, Extendedloaded = false,
         Pretintloaded = false;
    std::unique_ptr<tnamevaluelist> Sunglassnv, Packagenv, Photolensnv, Extendednv;
    QString Sunglassframecode, Sunglassframedata, Packageframecode, Packageframedata, Packageframelenscode,
        Packageframelensdata;
    bool Productiondataloaded = false;
    std::unique_ptr<tnamevaluelist> Productionnv;
    QString Retracefilename;
    bool Productioncodesenabled = false, Pretintenabled = false;
    std::unique_ptr<QStringList> Pretintdatalist;
    bool Dataloaded = false;
    QString datanotwantedcode;
    std::unique_ptr<tnamevaluelist> ShipOptionsnv;
    tnamevaluelist NotesNV;
    std::unique_ptr<QStringList> ShipDescriplist;
    QString ClearColourDescrip;
    bool Twolevelclassification = false;

    tloaders Loaders;

    // Current-file searches: the full path of the kind's current file, or empty.
    QString FindcurrentLensDataname();
    QString FindCurrentTreatDataname();
    QString FindCurrentTintFamilyDataname();
    QString FindCurrentRangeDataname();
    QString FindcurrentCombidataname();
    QString FindCurrentConvDataname();
    QString FindCurrentContactLensDataname();
    QString FindCurrentTechnicalDataname();
    QString FindCurrentRestrictDataname(bool createifmissing);
    QString FindCurrentGlazeSettingDataname(const QString &afolder);
    QString FindCurrentFrameDataname();
    QString FindCurrentFrameShapeDataname();
    QString FindCurrentPriceDataname();
    QString FindCurrentMacroname();
    QString FindCurrentSunglassDataname();
    QString FindCurrentExcludeComboDataname();
    QString FindCurrentPhotolensDataname();
    QString FindCurrentExtendedDataname();
    QString FindCurrentPackageDataname();
    QString FindCurrentProductionDataname();
    QString FindCurrentPretintDataname();

    // "Treat.7" gives "Treathash.7"; a name without a point is returned as it is.
    static QString FindHashFilename(const QString &aDataFilename);

    // The next version's full name in the main files folder; nothing is written.
    QString IncCurrentLensdatafile();
    QString IncCurrentTreatDatafile();
    QString IncCurrentTintFamilyDatafile();
    QString incCurrentFrameDatafile();
    QString IncCurrentFrameShapeDatafile();
    QString IncCurrentPriceDatafile();

    void LoadData();
    void ReloadData();

    // The lens and technical items come in; the current frame goes out to fdata.
    void savedata(const lens_detaildefn &rlens, const lens_detaildefn &llens, const lens_techdefn &rtech,
                  const lens_techdefn &ltech, framedetaildefn &fdata);

    // ---- Product lists -------------------------------------------------------------------------------
    // Each core loader finds its kind's current file while the name is empty, refills its list and
    // index (read from the hash file beside the data, or built and saved there) and sets the kind's
    // item separator from the header. A missing file leaves the list empty and gives false.
    bool Loadlenslist();
    bool LoadTreatlist();
    bool LoadTintFamilylist();
    bool LoadRangelist();
    bool LoadFramelist();
    bool Loadframeshapelist();
    bool LoadContactLenslist();
    bool LoadTechnicallist();
    bool LoadGlazesettinglist(const QString &afolder);
    bool LoadRestrictlist(bool Createifmissing);
    bool LoadCombilist();
    bool LoadPriceDatalist();
    bool LoadPriceHashlist();
    // The optional kinds look for their file once; "!" in the name remembers that there is none.
    bool LoadExcludeCombolist();
    bool LoadSunglasslist();
    bool LoadPhotolenslist();
    bool LoadExtendedlist();
    bool LoadPackagelist();
    bool LoadProductionlist();
    bool LoadPretintlist();
    bool LoadRetracelist();
    // Write a list to afilename; the hash file is left as it is.
    bool Savelenslist(const QString &afilename);
    bool Savetreatlist(const QString &afilename);
    bool SaveTintfamilylist(const QString &afilename);
    bool Saveframelist(const QString &afilename);
    bool Saverangelist(const QString &afilename);
    QChar Pretintseparator = QLatin1Char(',');
    QChar Restrictseparator = QLatin1Char(',');

    // ---- Macros, notes, mappings and standard shapes ---------------------------------------------
    // The macro operations add one line per step to loglist when it is given.
    bool LoadMacro(QStringList *loglist);
    bool LoadMacroforsupplier(const QString &SupplierSel, QStringList *loglist);
    // Fills questionlist with one line per question description: description=fields, the fields
    // joined by "|" (see questionline).
    bool loadquestionsforsupplier(const QString &SupplierSel, QStringList *loglist,
                                  QStringList *questionlist);
    // A line of the question list. A description holding "=" (or starting with a double quote) is
    // written in double quotes, its own quotes doubled, so that the pair reads back whole; every other
    // line is plain description=fields, as lists have always been written.
    static QString questionline(const QString &description, const QString &fields);
    // Reads a line back: a quoted description up to its closing quote and "=", else up to the first
    // "=". False for a line without "=".
    static bool splitquestionline(const QString &line, QString &description, QString &fields);
    bool LoadNotes();
    QString FindNotes(const QString &aOPC) const;
    void LoadMapping(const QString &Mappingname);
    void LoadAltmessages(const QString &Altmessagesname);
    bool LoadshapelistfromOMA(qint32 x);
    // Waits between two attempts at opening the macro file (milliseconds); tests replace it.
    std::function<void(int)> Macrowait;

    // ---- Product lookups ------------------------------------------------------------------------------
    // Each finds a product by its code through its kind's index (letter case ignored) and decodes
    // the first row the index gives; the kind's list is loaded first when it has not been yet.
    bool Readlensdata(const QString &acode, lens_detaildefn &lensdetail, bool simplemethod = false);
    bool Readtreatdata(const QString &acode, treatdetaildefn &treatdetail);
    bool ReadTechnicaldata(const QString &acode, lens_techdefn &Technicaldata);
    bool ReadGlazesettingdata(const QString &acode, glazesettingdefn &Glazesettingdata);
    bool ReadRestrictdata(const QString &acode, restrictdatadefn &Restrictdata);
    bool ReadRestrictdata(const QString &acode, const QString &alensmat, const QString &alensform,
                          const QString &alenscode, restrictdatadefn &Restrictdata);
    bool ReadRangedata(const QString &acode, QStringList &rangeresultlist);
    bool ReadShapedata(const QString &acode, const QString &aeye, const QString &adbl,
                       frameshapedetaildefn &shapedetail);
    bool Readtintfamilydata(const QString &acode, tintfamilydefn &tintfamily);
    bool Readframedata(const QString &acode, framedetaildefn &framedetail);
    bool ReadFramedataExact(const QString &acode, const QString &aeye, const QString &adbl,
                            const QString &acolcode, framedetaildefn &framedetail);
    bool ReadframedataviaOPC(const QString &acode, framedetaildefn &framedetail);
    bool ReadSimplePriceData(const QString &aCode, pricedetaildefn &PriceDetail);
    bool ReadContactLensdata(const QString &acode, const QString &acoat, const QString &atint,
                             const QString &auv, contactlensdefn &ContactLensdetail);
    bool ReadExcludeCombodata(const QString &acode, QStringList &ExcludeList);
    // The action code of the first pre-tint line that fits, with its replacements in alt; empty when none.
    QString ReadPretintdata(const QString &aLens, const QString &aCoat, const QString &aTint,
                            const QString &aUV, const QString &Notwantedcode, rxproductdefn &alt);
    bool ReadSunglassCheck(const QString &aFrameCode, QStringList &aAllowedLensList);

    // ---- Derived product lists ----------------------------------------------------------------------
    // The six value lists of lens and treatment properties; only when both lists have lines.
    void Makealllists();
    // One sorted line per product key: "L"/"T"/"F", the upper-cased trimmed code, "=", the description.
    void MakeAllproductlist();
    // The lens codes, designs and styles per addition step (0.00 to 16.00 D), kept in "AllowedAdds.txt"
    // beside the range file and rebuilt when the range file is newer. Once per object.
    void MakeAllowedAddlist();
    // Finished and semi-finished lenses with their classes, the substitution list and ignored lenses.
    void MakeFinishedlenslist();
    void MakeDisallowedRemoteEdgelenslist();
    // The current "Authorisation_codes" file (highest version, else ".txt") of the main files folder.
    QString FindAuthorisationcodesname();
    void LoadLensesNeedingAuthorisation();
    // Whole entries are compared (letter case ignored): a listed "XAB" does not answer for "AB".
    bool LensNeedAuthorisation(const QString &acode, const QString &amanuf) const;
    // Each eye with a prescription is asked; never when the order carries an authorisation.
    bool AuthorisationNeeded(const tInputdefn &inp) const;
    bool isFreeForm(const QString &aLensCode) const;
    QString FindExtended(const QString &aLens) const;

    // ---- Range codes --------------------------------------------------------------------------------
    // The range code to use for a lens code (the substitution list's value), and whether the
    // substitution is a finished-only one.
    QString checkrangesubstcode(const QString &acode, bool &finonly) const;

    // ---- Catalogue lists ---------------------------------------------------------------------------------
    // For every lens (frame) code, the catalogues whose "lenses.csv" ("frames.csv") hold it: the first
    // catalogue's folder is basefolder, catalogue i's is basefolder + "User_files/" + its name. Writes
    // "Cataloguecodes_lens.txt" ("Cataloguecodes_frame.txt") in basefolder, one sorted code=names line
    // (";"-joined) for each code not in every catalogue, and stores the same names as the catalogue
    // entry of each line of the base "lenses.csv" ("frames.csv"), saved only when a line changed.
    void CreateLensCatalogueList(const QStringList &catalogues, const QString &basefolder);
    void CreateFrameCatalogueList(const QStringList &catalogues, const QString &basefolder);

    // The header line written into a newly created default file of a kind, fields joined by the
    // locale's list separator.
    static QString makeheaderline(const QStringList &fields);

private:
    struct tkindsearch;
    QString searchfolders(const tkindsearch &kind, const QStringList &folders);
    QString searchonefolder(const tkindsearch &kind, const QString &folder, bool create);
    QString nextversionname(const QString &base, const QString &current) const;
};
