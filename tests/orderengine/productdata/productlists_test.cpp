/*
 * Writes small product files into a temporary main folder, runs the loaders of tdataobj on them
 * and checks the list held in memory, the index that maps a code to its row, and the files left on
 * disk. Where a list has a header it is row 0, so item rows start at 1. The files and filter
 * settings must be in place before the load, because a loader works on what it finds when it runs.
 * File names and failed searches stay in the object, so several tests go on with a second tdataobj
 * over the same folder.
 */
#include "productfixture.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/pricedetail.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/catalogue/restrictdetail.h"
#include "labdata/catalogue/treatdetail.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// The line builders go through the item encoders, so the column layout is not typed out here. They
// must run after SetUp, which sets the separators to the same "," the tests pass to
// maketitlestring; otherwise header and rows could disagree.
class ProductLists : public ProductStoreTest
{
protected:
    // Reads from disk without going through the store, so a check on it shows what a loader saved
    // and not what it holds in memory.
    QStringList read(const QString &name) const
    {
        QStringList lines;
        loadlistfromfile(lines, path(name));
        return lines;
    }
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and
    // the calling test carries on with the failure recorded.
    static void setage(const QString &file, const QDateTime &when)
    {
        QFile f(file);
        // The file has to be open before its time can be set, and ReadWrite opens it without
        // emptying it as WriteOnly would.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    // With no application given the field stays empty, which the application filter treats as
    // fitting whatever application is asked for.
    static QString lensline(const QString &code, const QString &application = {})
    {
        lens_detaildefn lens;
        lens.incode = code;
        lens.indescrip = QStringLiteral("Lens ") + code;
        lens.inrefindex = QStringLiteral("1500");
        lens.inapplication = application;
        return lens.lensencode();
    }
    static QString treatline(const QString &code, const QString &descrip)
    {
        treatdetaildefn treat;
        treat.incode = code;
        treat.indescrip = descrip;
        treat.intype = QStringLiteral("1");
        return treat.treatencode();
    }
    // The description starts with the word "Frame" on purpose: a frame without a brand is filed
    // under that first word in the brands test.
    static QString frameline(const QString &code, const QString &brand)
    {
        framedetaildefn frame;
        frame.incode = code;
        frame.indescrip = QStringLiteral("Frame ") + code;
        frame.insetbrand = brand;
        return frame.frameencode();
    }
};

// The row the index gives for a code, or -1.
int indexedrow(const tstringlist &index, const QString &code)
{
    // The search is by name and a missing code gives a negative position, which must not reach
    // valueat.
    const int at = index.indexofname(code);
    // An index value may list several rows, joined with ":" or, for ranges, with ";". Cutting at
    // both leaves the first row, so "1:3" and "1;3" both give 1. Text that is no number gives 0,
    // the header row, which is why callers test for more than 0.
    return at < 0 ? -1
                  : index.valueat(at).section(QLatin1Char(':'), 0, 0).section(QLatin1Char(';'), 0, 0).toInt();
}

TEST_F(ProductLists, LensListLoadsWithItsIndexSavedBesideItAndLooksUpByCode)
{
    QStringList lines{lens_detaildefn::maketitlestring(QLatin1Char(','))};
    // The numbers are padded to two digits, giving L01 to L40, so the code of lens n sits in row n
    // once the header takes row 0.
    for (int i = 1; i <= 40; ++i)
        lines << lensline(QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0')));
    // The blank goes in just before L10. If it were kept, the list would have 42 lines and each
    // lens from L10 on would sit one row too far down; rows 17 and 40 below would show that.
    lines.insert(10, QString()); // blank lines are dropped
    put(QStringLiteral("Lenses.3"), lines);
    put(QStringLiteral("FixedInsetSuppliers.txt"),
        {QStringLiteral("Supplier A"), QStringLiteral("Supplier B")});

    // No file name is given: the loader finds Lenses.3 in the folder and names the index after it,
    // with the same extension 3.
    ASSERT_TRUE(store.Loadlenslist());
    EXPECT_EQ(store.CurrentLensDatafilename, path(QStringLiteral("Lenses.3")));
    EXPECT_EQ(store.CurrentLensHashfilename, path(QStringLiteral("Lenseshash.3")));
    EXPECT_EQ(lensdelimiter, QLatin1Char(','));
    // 41 is the header plus forty lenses, without the blank line.
    ASSERT_EQ(store.Lensdatalist.size(), 41);
    for (const int n : {1, 17, 40}) {
        const QString code = QStringLiteral("L%1").arg(n, 2, 10, QLatin1Char('0'));
        // The look-up uses the lower-case code although the file holds capitals, so the index
        // search has to ignore case.
        const int row = indexedrow(store.LensHashedlist, code.toLower());
        ASSERT_GT(row, 0) << code.toStdString();
        lens_detaildefn item;
        // Decoding the row the index names proves that index and list agree, which a mere check
        // that the code is present would not.
        item.lensdecode(store.Lensdatalist.at(row));
        EXPECT_EQ(item.incode, code);
    }
    EXPECT_EQ(store.LensHashedlist.count(), 40); // the header is never indexed
    EXPECT_EQ(read(QStringLiteral("Lenseshash.3")).size(), 40);
    EXPECT_EQ(store.Fixedbifosupplierslist, QStringList({"Supplier A", "Supplier B"}));
    EXPECT_FALSE(store.Allowspacesinlenscode);

    // A second store reads the saved index back.
    tdataobj again;
    // The index file now exists beside the data. Equal strings mean that saving and reading it
    // loses no entry and keeps the order.
    again.filesfolder = main();
    ASSERT_TRUE(again.Loadlenslist());
    EXPECT_EQ(again.LensHashedlist.strings(), store.LensHashedlist.strings());
}

TEST_F(ProductLists, BlankInALensCodeCountsOnlyInTheFirstLines)
{
    struct tcase {
        int line; // 1-based among the non-empty lines, the header being line 1
        bool allowed;
    };
    for (const tcase c : std::vector<tcase>{{5, true}, {24, true}, {25, false}, {30, false}}) {
        SCOPED_TRACE(c.line);
        QStringList lines{lens_detaildefn::maketitlestring(QLatin1Char(','))};
        // Here i is the 1-based line number, so it starts at 2 behind the header. Exactly one line
        // gets the code with a blank, "AB 1"; the others are C2, C3 and so on.
        for (int i = 2; i <= 35; ++i)
            lines << lensline(i == c.line ? QStringLiteral("AB 1") : QStringLiteral("C%1").arg(i));
        put(QStringLiteral("Lenses.4"), lines);
        // A fresh object for each case keeps the flag and the file names of the previous case out
        // of this one.
        tdataobj data;
        data.filesfolder = main();
        ASSERT_TRUE(data.Loadlenslist());
        EXPECT_EQ(data.Allowspacesinlenscode, c.allowed);
        // The next case rewrites Lenses.4 within moments, so an index left here could pass as up
        // to date while naming the rows of the old file.
        QFile::remove(path(QStringLiteral("Lenseshash.4")));
    }
}

TEST_F(ProductLists, ApplicationFilterKeepsMatchingUnsetAndHeaderLines)
{
    // "Web:Shop" is a list of applications parted by ":". It matches the "SHOP" set below, so the
    // comparison takes each entry by itself and ignores case.
    put(QStringLiteral("Lenses.5"),
        {lens_detaildefn::maketitlestring(QLatin1Char(',')),
         lensline(QStringLiteral("SHOPWEB"), QStringLiteral("Web:Shop")),
         lensline(QStringLiteral("WEBONLY"), QStringLiteral("WEB")), lensline(QStringLiteral("ANY"))});
    // The filter works while loading, so the application has to be set before the call.
    store.aApplication = QStringLiteral("SHOP");
    ASSERT_TRUE(store.Loadlenslist());
    // Three lines remain of four: the header, SHOPWEB and ANY. The header has no application to
    // match and must still survive, because the rows are counted from it.
    ASSERT_EQ(store.Lensdatalist.size(), 3);
    EXPECT_EQ(store.Lensdatalist.first(), lens_detaildefn::maketitlestring(QLatin1Char(',')));
    EXPECT_GT(indexedrow(store.LensHashedlist, QStringLiteral("SHOPWEB")), 0);
    EXPECT_GT(indexedrow(store.LensHashedlist, QStringLiteral("ANY")), 0);
    // The dropped lens must be missing from the index too, or a look-up would land on a row that
    // now holds another lens or none.
    EXPECT_EQ(indexedrow(store.LensHashedlist, QStringLiteral("WEBONLY")), -1);
}

TEST_F(ProductLists, RepeatedTreatmentDescriptionsAreMadeUnique)
{
    // The stray line has an empty code and is dropped on loading. H2 is therefore row 2 of the
    // loaded list, although two lines stand between it and the header in the file.
    put(QStringLiteral("Treat.2"),
        {treatdetaildefn::maketitlestring(QLatin1Char(',')),
         treatline(QStringLiteral("H1"), QStringLiteral("Hard coat")), QStringLiteral(",stray line"),
         treatline(QStringLiteral("H2"), QStringLiteral("Hard coat")),
         treatline(QStringLiteral("AR"), QStringLiteral("Anti-glare"))});
    ASSERT_TRUE(store.LoadTreatlist());
    ASSERT_EQ(store.TreatDatalist.size(), 4);
    QStringList descriptions;
    // Starts at 1 to pass over the header. Comparing the index with the row for each item shows
    // that the index was built after the stray line was taken out.
    for (int row = 1; row < store.TreatDatalist.size(); ++row) {
        treatdetaildefn item;
        item.treatdecode(store.TreatDatalist.at(row));
        descriptions << item.indescrip;
        EXPECT_EQ(indexedrow(store.TreatHashedlist, item.incode), row);
    }
    // The first "Hard coat" keeps its text and the later one gets its own code in brackets, so a
    // description picks out one treatment.
    EXPECT_EQ(descriptions, QStringList({"Hard coat", "Hard coat(H2)", "Anti-glare"}));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Treathash.2"))));
}

TEST_F(ProductLists, StaleOrForeignIndexesAreRebuilt)
{
    // A range index written with ":" that names rows of other codes.
    put(QStringLiteral("Ranges.2"), {QStringLiteral("Code,Dia"), QStringLiteral("R1,65"),
                                     QStringLiteral("R2,70"), QStringLiteral("R1,75")});
    // The saved index reads well but is wrong: R1 stands in rows 1 and 3 and R2 in row 2, the
    // reverse of what it says.
    put(QStringLiteral("Rangeshash.2"), {QStringLiteral("R1=2"), QStringLiteral("R2=1:3")});
    ASSERT_TRUE(store.LoadRangelist());
    // The rebuilt range index joins rows with ";", unlike the other row lists here, which use ":".
    EXPECT_EQ(store.rangehashedlist.valueofname(QStringLiteral("R1")), QStringLiteral("1;3"));
    EXPECT_EQ(store.rangehashedlist.valueofname(QStringLiteral("R2")), QStringLiteral("2"));
    EXPECT_EQ(indexrowseparator, QLatin1Char(':')); // the program-wide separator is put back

    // A lens index older than its data file is not trusted, even when it parses.
    put(QStringLiteral("Lenses.7"), {lens_detaildefn::maketitlestring(QLatin1Char(',')),
                                     lensline(QStringLiteral("A")), lensline(QStringLiteral("B"))});
    // The rows are swapped on purpose, so an index that was taken over instead of rebuilt would
    // give A row 2.
    put(QStringLiteral("Lenseshash.7"), {QStringLiteral("A=2"), QStringLiteral("B=1")});
    // The time is set after the file is written, because writing would move it forward again. One
    // day is far more than the time steps of a file system.
    setage(path(QStringLiteral("Lenseshash.7")), QDateTime::currentDateTime().addDays(-1));
    ASSERT_TRUE(store.Loadlenslist());
    EXPECT_EQ(indexedrow(store.LensHashedlist, QStringLiteral("A")), 1);
    EXPECT_EQ(indexedrow(store.LensHashedlist, QStringLiteral("B")), 2);
    // The corrected index also replaces the old one on disk, so a later store does not meet the
    // swapped rows again.
    const QStringList saved = read(QStringLiteral("Lenseshash.7"));
    EXPECT_TRUE(saved.contains(QStringLiteral("A=1"))) << saved.join(QLatin1Char('|')).toStdString();
}

TEST_F(ProductLists, FrameListMakesBrandsOfEveryFrameAndNotTheHeader)
{
    put(QStringLiteral("Frames.2"),
        {framedetaildefn::maketitlestring(QLatin1Char(',')),
         frameline(QStringLiteral("F1"), QStringLiteral("B1")), frameline(QStringLiteral("F2"), QString()),
         frameline(QStringLiteral("F3"), QStringLiteral("B1")),
         frameline(QStringLiteral("F4"), QStringLiteral("B2"))});
    // Written in falling order to show that the retrace list is sorted when it is loaded.
    put(QStringLiteral("frames_retrace.txt"), {QStringLiteral("Z1"), QStringLiteral("A1")});
    ASSERT_TRUE(store.LoadFramelist());
    EXPECT_EQ(store.Framedatalist.size(), 5);
    EXPECT_EQ(indexedrow(store.framehashedlist, QStringLiteral("F4")), 4);

    const QStringList brands = read(QStringLiteral("brands.txt"));
    // Brands come in the order of their first frame, not sorted: B1 from row 1, Frame from row 2,
    // B2 from row 4. F1 and F3 share B1, hence "1:3".
    EXPECT_EQ(brands, QStringList({"B1=1:3", "Frame=2", "B2=4"})); // no brand: the first word
    EXPECT_EQ(store.FrameBrandslist, brands);
    EXPECT_EQ(store.Retracelist.strings(), QStringList({"A1", "Z1"}));
    EXPECT_EQ(store.tracefolder, tmp.path() + QStringLiteral("/main/trace_files"));

    // A brands file newer than the frame file is kept as it is.
    put(QStringLiteral("brands.txt"), {QStringLiteral("Kept=1")});
    // Moving the frame file back a day makes the brands file the newer one. "Kept" is no brand of
    // these frames, so finding it proves that the file was read and not built anew.
    setage(path(QStringLiteral("Frames.2")), QDateTime::currentDateTime().addDays(-1));
    ASSERT_TRUE(store.LoadFramelist());
    EXPECT_EQ(store.FrameBrandslist, QStringList{"Kept=1"});
}

TEST_F(ProductLists, GuardedListsLookOnceAndReportTheirLayout)
{
    // Technical data missing once stays missing for the object.
    store.filesfolder.clear();
    // This first call has no folder to search. Its failure is remembered in the object, which the
    // second call below depends on.
    EXPECT_FALSE(store.LoadTechnicallist());
    EXPECT_FALSE(store.TechnicalExists);
    store.filesfolder = main();
    // The folder is set and the file name emptied, so nothing but the remembered failure can stop
    // the next load, although Technical.2 is now there.
    store.CurrentTechnicalDatafilename.clear();
    put(QStringLiteral("Technical.2"), {QStringLiteral("Code;Tint"), QStringLiteral("L1;1")});
    EXPECT_FALSE(store.LoadTechnicallist());

    // The memory belongs to one object: a new one finds the very same file.
    tdataobj other;
    other.filesfolder = main();
    ASSERT_TRUE(other.LoadTechnicallist());
    EXPECT_EQ(other.TechnicalHashedlist.valueofname(QStringLiteral("L1")), QStringLiteral("1"));
    // The separator was taken from the header line "Code;Tint" and handed to the item the store
    // decodes into.
    EXPECT_EQ(other.RTechdata.usedelim, QLatin1Char(';'));

    // Restrictions by model with more than 13 columns are by lens code too.
    QStringList header{QStringLiteral("Model")};
    // "Model" plus C1 to C13 makes 14 columns, one more than the limit. The row itself may be
    // shorter, as "M1,100" shows.
    for (int i = 1; i < 14; ++i)
        header << QStringLiteral("C%1").arg(i);
    put(QStringLiteral("Restrict.data"), {header.join(QLatin1Char(',')), QStringLiteral("M1,100")});
    ASSERT_TRUE(other.LoadRestrictlist(false));
    EXPECT_TRUE(other.RestrictbyModel);
    EXPECT_TRUE(other.Restrictbylenscode);
    EXPECT_EQ(other.RestrictHashedlist.valueofname(QStringLiteral("M1")), QStringLiteral("1"));

    // Contact lenses are indexed on their warehouse code, the nineteenth field.
    QStringList cl(22, QStringLiteral("x"));
    // Position 18 counted from 0 is the nineteenth field. The other fields hold "x", so an index
    // on a wrong column would have the name "x" and no WH9.
    cl[18] = QStringLiteral("WH9");
    put(QStringLiteral("ContactLens.data"),
        {QStringList(22, QStringLiteral("T")).join(QLatin1Char(';')), cl.join(QLatin1Char(';'))});
    ASSERT_TRUE(other.LoadContactLenslist());
    EXPECT_EQ(other.ContactLensHashedlist.valueofname(QStringLiteral("WH9")), QStringLiteral("1"));
    EXPECT_EQ(other.RCLData.contactlensdelim, QLatin1Char(';'));
}

TEST_F(ProductLists, SideListsLoadOnceAndRememberAMissingFile)
{
    put(QStringLiteral("Sunglass.1"), {QStringLiteral("FR1=LGROUP"), QStringLiteral("LGROUP=L1:L2")});
    put(QStringLiteral("Photolens.1"), {QStringLiteral("L1=P1"), QStringLiteral("L2=P2")});
    // L1 has two rows. The check below expects "10|20", so the first row of a code counts and its
    // third and fourth columns are joined with "|".
    put(QStringLiteral("Extended.1"), {QStringLiteral("Code;Name;Min;Max"), QStringLiteral("L1;x;10;20"),
                                       QStringLiteral("L1;y;30;40"), QStringLiteral("L2;z;5;6")});
    // The file runs from production code to lens, but the look-up below goes from lens to
    // production code, so the loader has to turn each pair round.
    put(QStringLiteral("Productioncodes.1"), {QStringLiteral("P100=L1")});
    put(QStringLiteral("Pretint.1"), {QStringLiteral("Lens;Coat;Tint"), QStringLiteral("L1;C1;T1")});
    // The second column is split at "+" into lens and coating. Both rows have lens L1, so its
    // entry gathers "C1;C2", while the look-up list keeps one entry for each of the two rows.
    put(QStringLiteral("Combi.1"), {QStringLiteral("Code,Combi,Descrip"), QStringLiteral("K1,L1+C1,One"),
                                    QStringLiteral("K2,L1+C2,Two")});

    EXPECT_TRUE(store.LoadSunglasslist());
    EXPECT_EQ(store.Sunglassnv->getvalue(QStringLiteral("LGROUP")), QStringLiteral("L1:L2"));
    EXPECT_TRUE(store.LoadPhotolenslist());
    EXPECT_EQ(store.Photolensnv->getvalue(QStringLiteral("L2")), QStringLiteral("P2"));
    EXPECT_TRUE(store.LoadExtendedlist());
    EXPECT_EQ(store.Extendednv->getvalue(QStringLiteral("L1")), QStringLiteral("10|20"));
    EXPECT_TRUE(store.LoadProductionlist());
    EXPECT_EQ(store.Productionnv->getvalue(QStringLiteral("L1")), QStringLiteral("P100"));
    EXPECT_TRUE(store.LoadPretintlist());
    EXPECT_EQ(store.Pretintseparator, QLatin1Char(';'));
    EXPECT_TRUE(store.LoadCombilist());
    EXPECT_EQ(store.Combidatalist.valueofname(QStringLiteral("L1")), QStringLiteral("C1;C2"));
    EXPECT_EQ(store.Combilooklist.size(), 2);

    // Missing optional kinds are looked for once: a file that turns up later is not read.
    EXPECT_FALSE(store.LoadPackagelist());
    // "!" in the file name marks a kind that was searched for and not found. An empty name means
    // that no search has been made yet.
    EXPECT_EQ(store.CurrentPackageDatafilename, QStringLiteral("!"));
    put(QStringLiteral("packages.1"), {QStringLiteral("A=B")});
    EXPECT_FALSE(store.LoadPackagelist());
    // The list is held by pointer and stays null after a failed load, so code that uses it must
    // check the pointer or the result first.
    EXPECT_FALSE(store.Packagenv);
}

TEST_F(ProductLists, WithoutAnyFolderEveryKindIsEmpty)
{
    store.filesfolder.clear();
    EXPECT_FALSE(store.Loadlenslist());
    EXPECT_FALSE(store.LoadTreatlist());
    EXPECT_FALSE(store.LoadTintFamilylist());
    EXPECT_FALSE(store.LoadRangelist());
    EXPECT_FALSE(store.LoadFramelist());
    EXPECT_FALSE(store.Loadframeshapelist());
    EXPECT_FALSE(store.LoadContactLenslist());
    EXPECT_FALSE(store.LoadCombilist());
    EXPECT_FALSE(store.LoadPriceDatalist());
    EXPECT_FALSE(store.LoadSunglasslist());
    EXPECT_TRUE(store.Lensdatalist.isEmpty());
    EXPECT_TRUE(store.LensHashedlist.isempty());
    EXPECT_TRUE(store.TreatDatalist.isEmpty());
    EXPECT_TRUE(store.rangedatalist.isEmpty());
    EXPECT_TRUE(store.Framedatalist.isEmpty());
    EXPECT_TRUE(store.Frameshapedatalist.isEmpty());
    // The list is reached through a pointer, so this line needs the failed load to have made an
    // empty list all the same.
    EXPECT_TRUE(store.TintFamilyDatalist->isEmpty());
    EXPECT_EQ(store.CurrentSunglassDatafilename, QStringLiteral("!"));

    // With a main folder a missing core kind is made with its header alone: no items, no index.
    store.filesfolder = main();
    // Emptying the name removes what the failed call may have left there, so that the search
    // starts again in the new folder.
    store.CurrentLensDatafilename.clear();
    ASSERT_TRUE(store.Loadlenslist());
    EXPECT_EQ(store.Lensdatalist.size(), 1);
    EXPECT_TRUE(store.LensHashedlist.isempty());
}

TEST_F(ProductLists, SavedListsReadBackUnchanged)
{
    // The list is filled by hand, without a load, since saving writes whatever the list holds.
    store.Lensdatalist = {QStringLiteral("Code"), QStringLiteral("A")};
    ASSERT_TRUE(store.Savelenslist(path(QStringLiteral("Lenses.9"))));
    EXPECT_EQ(read(QStringLiteral("Lenses.9")), store.Lensdatalist);
    // Saving writes the data file alone. Building and saving the index is left to the loader.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Lenseshash.9"))));
}

TEST_F(ProductLists, EverySavedListIsReadBackByItsLoader)
{
    // A range line has several parts joined with ":" inside one field, so the round trip also
    // shows that they come back in one piece.
    rangesdetaildefn range;
    range.incode = QStringLiteral("SV1");
    range.india = QStringLiteral("70");
    range.inrangetype = QStringLiteral("V");
    range.inrangestr = QStringLiteral("-6.00:0.00:6.00:2.00:B");
    // The loaders and savers have different names for each kind, so every case wraps its own in
    // functions and the loop below can treat them alike.
    struct tcase {
        const char *file;
        std::function<QStringList &(tdataobj &)> list;
        std::function<bool(tdataobj &, const QString &)> save;
        std::function<void(tdataobj &, const QString &)> load;
        QStringList lines;
    };
    const std::vector<tcase> cases = {
        {"Treat.7",
         [](tdataobj &d) -> QStringList & { return d.TreatDatalist; },
         [](tdataobj &d, const QString &f) { return d.Savetreatlist(f); },
         [](tdataobj &d, const QString &f) {
             // Setting the file name first points the loader at this very file instead of leaving
             // it to search the folder.
             d.CurrentTreatDatafilename = f;
             d.LoadTreatlist();
         },
         {treatdetaildefn::maketitlestring(QLatin1Char(',')),
          treatline(QStringLiteral("HC"), QStringLiteral("Hard")),
          treatline(QStringLiteral("AR"), QStringLiteral("Anti-glare"))}},
        {"TintFamily.7",
         [](tdataobj &d) -> QStringList & {
             // No load has run on the saving store, so the pointer may still be null. Making the
             // list here lets the loop assign through the reference.
             if (!d.TintFamilyDatalist)
                 d.TintFamilyDatalist = std::make_unique<QStringList>();
             return *d.TintFamilyDatalist;
         },
         [](tdataobj &d, const QString &f) { return d.SaveTintfamilylist(f); },
         [](tdataobj &d, const QString &f) {
             d.CurrentTintFamilyDatafilename = f;
             d.LoadTintFamilylist();
         },
         {QStringLiteral("Family,Colours"), QStringLiteral("GREY,G15:G50"), QStringLiteral("BROWN,B15")}},
        {"Frames.7",
         [](tdataobj &d) -> QStringList & { return d.Framedatalist; },
         [](tdataobj &d, const QString &f) { return d.Saveframelist(f); },
         [](tdataobj &d, const QString &f) {
             d.CurrentFramesDatafilename = f;
             d.LoadFramelist();
         },
         {framedetaildefn::maketitlestring(QLatin1Char(',')),
          frameline(QStringLiteral("F1"), QStringLiteral("B1")),
          frameline(QStringLiteral("F2"), QStringLiteral("B2"))}},
        {"Ranges.7",
         [](tdataobj &d) -> QStringList & { return d.rangedatalist; },
         [](tdataobj &d, const QString &f) { return d.Saverangelist(f); },
         [](tdataobj &d, const QString &f) {
             d.CurrentRangeDatafilename = f;
             d.LoadRangelist();
         },
         {rangesdetaildefn::maketitlestring(QLatin1Char(',')), range.rangesencode()}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(QString::fromLatin1(c.file));
        // Assigns through the returned reference, which puts the lines straight into the member
        // list that the save function writes.
        c.list(store) = c.lines;
        ASSERT_TRUE(c.save(store, file));
        // Reading back into a fresh object means that the lines can have come from the file alone.
        tdataobj back;
        back.filesfolder = main();
        c.load(back, file);
        EXPECT_EQ(c.list(back), c.lines);
    }
    // The loaders index what they read back.
    tdataobj back;
    back.filesfolder = main();
    // Uses the file the last case of the loop has saved, so the order of the cases does not matter
    // but the file must stay in the folder.
    back.CurrentRangeDatafilename = path(QStringLiteral("Ranges.7"));
    back.LoadRangelist();
    EXPECT_EQ(indexedrow(back.rangehashedlist, QStringLiteral("sv1")), 1);
}

TEST_F(ProductLists, PriceIndexOnTheProductColumnSavedBesideThePrices)
{
    // The customer is the same in each line, so an index on that column would hold a single name
    // and fail the checks below.
    const auto priceline = [](const QString &id, const QString &price) {
        pricedetaildefn p;
        p.incustomerid = QStringLiteral("C1");
        p.inproductid = id;
        p.inprices = price;
        return p.priceencode();
    };
    // The first line is made by the same encoder and serves as header. That puts LABC in rows 1
    // and 3 and TXYZ in row 2.
    put(QStringLiteral("Prices.1"), {priceline("Product", "0"), priceline("LABC", "1250"),
                                     priceline("TXYZ", "300"), priceline("LABC", "1300")});
    // The index is asked for without loading the prices first, so the call has to find the price
    // file by itself.
    EXPECT_TRUE(store.LoadPriceHashlist());
    EXPECT_EQ(store.CurrentPriceHashfilename, path(QStringLiteral("Priceshash.1")));
    const int at = store.PriceHashlist.indexofname(QStringLiteral("txyz"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(store.PriceHashlist.valueat(at), QStringLiteral("2"));
    EXPECT_EQ(store.PriceHashlist.valueofname(QStringLiteral("LABC")), QStringLiteral("1:3"));
    EXPECT_EQ(store.PriceHashlist.indexofname(QStringLiteral("Product")), -1); // the header is not indexed
    QStringList saved = read(QStringLiteral("Priceshash.1"));
    // Sorted before comparing, so the test does not depend on the order in which the index is
    // saved.
    saved.sort();
    EXPECT_EQ(saved, QStringList({"LABC=1:3", "TXYZ=2"}));

    // A later store reads the saved index.
    tdataobj later;
    later.filesfolder = main();
    EXPECT_TRUE(later.LoadPriceHashlist());
    EXPECT_EQ(later.PriceHashlist.valueofname(QStringLiteral("TXYZ")), QStringLiteral("2"));

    // Without a price file: no index, and still true.
    tdataobj none;
    // This folder is never created. As the result is true here too, a caller has to look at the
    // list itself to learn whether there are prices.
    none.filesfolder = path(QStringLiteral("nothing/"));
    EXPECT_TRUE(none.LoadPriceHashlist());
    EXPECT_TRUE(none.PriceHashlist.isempty());
}

} // namespace
