/*
 * Checks, against real files in temporary folders, how tdataobj picks the current product data
 * file of a kind and how saved row indexes are read or rebuilt. A test lays out files, runs one
 * search, and then looks at the returned path, the fields the search filled in and what is left on
 * disk. The searches work from the folder fields of the object, so these must be set before a
 * search is run. The later tests use the same folder layout with a data list and its hash file,
 * and compare what the index loader reports with what it saved.
 */
#include "orderengine/productdata/dataobj.h"
#include "orderengine/productdata/productindex.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{

// Gives a test its own folder tree and its own store. GoogleTest builds a new fixture object for
// each test, so neither files nor store fields carry over from one test to the next.
class ProductStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The four subfolders stand for the places a search can look in. They exist on disk from
        // the start, but a search sees one only once its path is put into the matching store
        // field.
        for (const char *sub : {"main", "user", "group", "framegroup"})
            ASSERT_TRUE(QDir(tmp.path()).mkpath(QLatin1String(sub)));
        // Only the main folder is set here. Tests that need the user or group folders fill in
        // those fields themselves.
        store.filesfolder = dir("main");
    }

    // The result ends in a slash because file names are appended to it directly, both in these
    // tests and in the folder fields of the store.
    QString dir(const QString &sub) const { return tmp.path() + QLatin1Char('/') + sub + QLatin1Char('/'); }

    // "main/Lenses.3" style names below the temporary folder.
    QString path(const QString &relative) const { return tmp.path() + QLatin1Char('/') + relative; }

    // The default content is a lone header line, enough for tests that look only at file names. A
    // failed assertion here ends this helper, not the calling test, which goes on with its next
    // line.
    void put(const QString &relative, const QStringList &lines = {QStringLiteral("Code")})
    {
        savelisttofile(lines, path(relative));
        ASSERT_TRUE(QFileInfo::exists(path(relative))) << relative.toStdString();
    }

    // Names come back in text order without regard to case, so Lenses.10 stands before Lenses.3.
    // Expected lists must be written or sorted the same way.
    QStringList files(const QString &sub) const
    {
        return QDir(dir(sub)).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    }

    void setage(const QString &file, const QDateTime &when)
    {
        // The file time can be set only through an open file. ReadWrite keeps the contents, where
        // WriteOnly alone would truncate them.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    QTemporaryDir tmp;
    tdataobj store;
};

using tsearch = std::function<QString(tdataobj &)>;

// These wrappers give the searches one signature, so that a single table can mix kinds of file.
const tsearch lenses = [](tdataobj &d) { return d.FindcurrentLensDataname(); };
const tsearch frames = [](tdataobj &d) { return d.FindCurrentFrameDataname(); };
const tsearch prices = [](tdataobj &d) { return d.FindCurrentPriceDataname(); };
const tsearch macros = [](tdataobj &d) { return d.FindCurrentMacroname(); };
const tsearch sunglass = [](tdataobj &d) { return d.FindCurrentSunglassDataname(); };

// Folder order is decided before version: user/Lenses.2 wins over main/Lenses.20. Inside one
// folder the highest number wins, then the csv file, then the .data file, with differences by kind
// as the cases show. Frames, for instance, look in the frame group after the user folder and
// before the user group, while lenses ignore the frame group.
TEST_F(ProductStore, CurrentFileOfAKindFollowsFoldersVersionsAndVariants)
{
    struct tcase {
        const char *label;
        QStringList present;
        tsearch search;
        QString supplier;
        QString expected; // relative; empty: none
    };
    // Versions compare as numbers, so 12 beats 3 although "12" sorts first as text. Only plain
    // digits after the last point count: "1a", "-2", "+4" and "1,5" are passed over, while
    // Lenses.old.3 counts as version 3 and beats Lenses.2. For sunglasses a .data file alone gives
    // no result, whereas a numbered file does.
    const std::vector<tcase> cases{
        {"numbers order as numbers",
         {"main/Lenses.3", "main/Lenses.12", "main/Lenses.csv", "main/Lenses.data"},
         lenses,
         {},
         "main/Lenses.12"},
        {"a version beats the comma-separated file",
         {"main/Lenses.0", "main/Lenses.csv"},
         lenses,
         {},
         "main/Lenses.0"},
        {"the comma-separated file in any case",
         {"main/Lenses.CSV", "main/Lenses.data"},
         lenses,
         {},
         "main/Lenses.CSV"},
        {"the default file alone", {"main/Lenses.data"}, lenses, {}, "main/Lenses.data"},
        {"user beats group and main",
         {"user/Lenses.2", "group/Lenses.9", "main/Lenses.20"},
         lenses,
         {},
         "user/Lenses.2"},
        {"group beats main", {"group/Lenses.data", "main/Lenses.5"}, lenses, {}, "group/Lenses.data"},
        {"no frame group for lenses",
         {"framegroup/Lenses.1", "main/Lenses.data"},
         lenses,
         {},
         "main/Lenses.data"},
        {"frame group beats user group",
         {"framegroup/Frames.1", "group/Frames.4", "main/Frames.9"},
         frames,
         {},
         "framegroup/Frames.1"},
        {"user beats frame group",
         {"user/Frames.data", "framegroup/Frames.1"},
         frames,
         {},
         "user/Frames.data"},
        {"frame shapes are not frames",
         {"main/Frameshapes.4", "main/Frames.data"},
         frames,
         {},
         "main/Frames.data"},
        {"no comma-separated frames",
         {"main/Frames.csv", "main/Frames.data"},
         frames,
         {},
         "main/Frames.data"},
        {"odd extensions are no versions",
         {"main/Lenses.1a", "main/Lenses.-2", "main/Lenses.+4", "main/Lenses.1,5", "main/Lenses.",
          "main/Lenses.data"},
         lenses,
         {},
         "main/Lenses.data"},
        {"the version is the text after the last point",
         {"main/Lenses.old.3", "main/Lenses.2"},
         lenses,
         {},
         "main/Lenses.old.3"},
        {"no prices anywhere", {}, prices, {}, ""},
        {"prices default only when present", {"group/Prices.data"}, prices, {}, "group/Prices.data"},
        {"supplier macros", {"main/AcmeMacros.ini", "main/Macros.2"}, macros, "Acme", "main/AcmeMacros.ini"},
        {"general macros for a supplier without its own",
         {"main/Macros.2", "main/OtherMacros.5"},
         macros,
         "Acme",
         "main/Macros.2"},
        {"wildcards in a supplier name stay literal",
         {"main/Macros.2", "main/XMacros.5"},
         macros,
         "*",
         "main/Macros.2"},
        {"an optional kind with no file", {"main/Sunglass.data"}, sunglass, {}, ""},
        {"an optional kind's version", {"main/Sunglass.3"}, sunglass, {}, "main/Sunglass.3"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a new folder and a new object, so files and remembered names from an
        // earlier case cannot affect the result.
        QTemporaryDir casedir;
        ASSERT_TRUE(casedir.isValid());
        tdataobj d;
        for (const char *sub : {"main", "user", "group", "framegroup"})
            QDir(casedir.path()).mkpath(QLatin1String(sub));
        const QString root = casedir.path() + QLatin1Char('/');
        // All four folders are set in every case, so the outcome depends only on which files are
        // present.
        d.filesfolder = root + QStringLiteral("main/");
        d.Userfilesfolder = root + QStringLiteral("user/");
        d.UserGroupfilesfolder = root + QStringLiteral("group/");
        d.UserFrameGroupfilesfolder = root + QStringLiteral("framegroup/");
        d.MacroSuppliername = c.supplier;
        for (const QString &f : c.present)
            savelisttofile({QStringLiteral("Code")}, root + f);
        // An empty expectation must stay empty and not become the bare root path, which would
        // never match a search that finds nothing.
        EXPECT_EQ(c.search(d), c.expected.isEmpty() ? QString() : root + c.expected);
        // Falling back to the general macros must leave the supplier name as it was set.
        EXPECT_EQ(d.MacroSuppliername, c.supplier);
        // Files are only ever removed by a search (old versions, stale hash files), never made
        // outside the main folder.
        for (const char *sub : {"user", "group", "framegroup"})
            for (const QString &f : QDir(root + QLatin1String(sub)).entryList(QDir::Files))
                EXPECT_TRUE(c.present.contains(QLatin1String(sub) + QLatin1Char('/') + f)) << f.toStdString();
    }
}

// One search does three jobs: it names the current file, trims old versions and drops hash files
// that no longer match the current version.
TEST_F(ProductStore, OnlyTheTenHighestVersionsStayAndStaleHashFilesGo)
{
    // Twelve versions are two more than are kept, so Lenses.1 and Lenses.2 must go.
    for (int n = 1; n <= 12; ++n)
        put(QStringLiteral("main/Lenses.%1").arg(n));
    // With version 12 current, Lenseshash.11 and Lenseshash.data are stale. Treathash.3 belongs to
    // another kind and must survive a lens search.
    for (const char *h : {"Lenseshash.11", "Lenseshash.12", "Lenseshash.data", "Treathash.3"})
        put(QStringLiteral("main/") + QLatin1String(h));
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The time is set after all files are written, since another write to Lenses.12 would change
    // it again.
    setage(path("main/Lenses.12"), when);

    // The search has to come first, because it fills the hash name, the file date and the log
    // checked below.
    EXPECT_EQ(store.FindcurrentLensDataname(), path("main/Lenses.12"));
    EXPECT_EQ(store.CurrentLensHashfilename, path("main/Lenseshash.12"));
    EXPECT_EQ(store.CurrentLensdatafiledate, when);
    EXPECT_EQ(store.DataObjLoglist, QStringList({"Main", "Lenscheck:" + dir("main")}));

    QStringList expected;
    for (int n = 3; n <= 12; ++n)
        expected << QStringLiteral("Lenses.%1").arg(n);
    expected << "Lenseshash.12"
             << "Treathash.3";
    // Sorting is needed because the loop adds names in number order, while files() returns them in
    // text order.
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(files("main"), expected);
}

// A search for a core kind such as treatments creates a .data file when no folder holds one. The
// file holds a single header line, joined with the list separator of the locale.
TEST_F(ProductStore, AMissingCoreFileIsMadeInTheMainFolderOnlyWithItsHeader)
{
    // Both folders are set to show that the new file still goes to the main folder and not to the
    // first one searched.
    store.Userfilesfolder = dir("user");
    store.UserGroupfilesfolder = dir("group");
    // The locale copy is shared by the whole program, so the separator is put back right after the
    // two searches. No assertion stands in between that could leave the test early with the
    // changed value.
    const QChar saved = systemlocalecopy.listSeparator;
    systemlocalecopy.listSeparator = QLatin1Char(';');
    const QString treat = store.FindCurrentTreatDataname();
    const QString tint = store.FindCurrentTintFamilyDataname();
    systemlocalecopy.listSeparator = saved;

    EXPECT_EQ(treat, path("main/Treat.data"));
    QStringList lines;
    loadlistfromfile(lines, treat);
    EXPECT_EQ(lines, QStringList{"Code;Description;Type;Brand"});
    loadlistfromfile(lines, tint);
    EXPECT_EQ(lines, QStringList{"Family;Form;Colour;Min %;Max %"});
    // The hash file is only named at this point. The folder listing at the end of the test shows
    // that it was not created.
    EXPECT_EQ(store.CurrentTreatHashFilename, path("main/Treathash.data"));
    EXPECT_TRUE(files("user").isEmpty());
    EXPECT_TRUE(files("group").isEmpty());

    // Restrictions are made only on request; prices and optional kinds never.
    EXPECT_EQ(store.FindCurrentRestrictDataname(false), QString());
    EXPECT_FALSE(QFileInfo::exists(path("main/Restrict.data")));
    // The flag decides whether a missing file is created: false returned an empty name and left
    // the folder alone, true makes Restrict.data.
    EXPECT_EQ(store.FindCurrentRestrictDataname(true), path("main/Restrict.data"));
    EXPECT_EQ(store.CurrentRestrictHashfilename, path("main/Restricthash.data"));
    EXPECT_EQ(store.FindCurrentPriceDataname(), QString());
    EXPECT_EQ(store.FindCurrentPretintDataname(), QString());
    // The full listing also proves that the price and pretint searches left nothing behind.
    EXPECT_EQ(files("main"), QStringList({"Restrict.data", "TintFamily.data", "Treat.data"}));
}

// With an empty main folder, a default file name would be a relative path and land in the current
// directory. The test moves into an empty folder so that such a file would show up.
TEST_F(ProductStore, NoMainFolderMeansNoFileMadeInTheWorkingFolder)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The working directory belongs to the whole process. It is restored before the checks and
    // before the temporary folder is deleted, since some platforms refuse to remove the current
    // directory.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    store.filesfolder.clear();
    const QString found = store.FindcurrentLensDataname();
    const QStringList made = QDir(work.path()).entryList(QDir::Files);
    QDir::setCurrent(before);
    EXPECT_EQ(found, QString());
    EXPECT_TRUE(made.isEmpty());
}

// A folder passed as argument is searched alone, and an empty argument means the folders set in
// the store. The hash name is updated on each call, including a call that finds nothing.
TEST_F(ProductStore, GlazingSettingsSearchAGivenFolderAloneAndNameTheirHashEveryTime)
{
    put("group/GlazingSettings.2");
    put("main/GlazingSettings.csv");
    store.UserGroupfilesfolder = dir("group");
    // The user folder is empty, so the result is empty although the group and main folders both
    // hold a file.
    EXPECT_EQ(store.FindCurrentGlazeSettingDataname(dir("user")), QString());
    EXPECT_EQ(store.CurrentGlazeSettingHashfilename, QString());
    // The group folder comes before main here, so version 2 is chosen over the csv file.
    EXPECT_EQ(store.FindCurrentGlazeSettingDataname(QString()), path("group/GlazingSettings.2"));
    EXPECT_EQ(store.CurrentGlazeSettingHashfilename, path("group/GlazingSettingshash.2"));
    EXPECT_EQ(store.FindCurrentGlazeSettingDataname(dir("main")), path("main/GlazingSettings.csv"));
    EXPECT_EQ(store.CurrentGlazeSettingHashfilename, path("main/GlazingSettingshash.csv"));
}

// The hash name is made by putting "hash" before the last point of the file name, so Treat.7 gives
// Treathash.7. A point in a folder name does not count, with either kind of slash. A name without
// a point comes back unchanged, so data file and hash file then share one path.
TEST(ProductStoreNames, HashFileNames)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"Treat.7", "Treathash.7"},
        {"Lenses.data", "Lenseshash.data"},
        {"/lab/files/Ranges.csv", "/lab/files/Rangeshash.csv"},
        {"", ""},
        {"Lenses", "Lenses"},
        {"/lab.v2/files/Lenses", "/lab.v2/files/Lenses"},
        {"C:\\lab.v2\\Frames", "C:\\lab.v2\\Frames"},
    };
    for (const auto &[data, hash] : cases)
        EXPECT_EQ(tdataobj::FindHashFilename(data), hash) << data.toStdString();
}

// The next version is one above the current number, or 1 when the current file has no number or
// there is none, and then moves up past names already taken in the main folder. The methods only
// return a path; creating the file is left to the caller.
TEST_F(ProductStore, NextVersionIsNamedInTheMainFolderAndNothingIsWritten)
{
    struct tcase {
        const char *label;
        QStringList present;
        QString current;
        QString expected;
    };
    // In the first case 7 is current, 8 is already taken and 9 is returned. In the last case the
    // number comes from the user folder, but the new name is in main.
    const std::vector<tcase> cases{
        {"after a version", {"main/Treat.7", "main/Treat.8"}, "main/Treat.7", "main/Treat.9"},
        {"after the default file", {"main/Treat.data"}, "main/Treat.data", "main/Treat.1"},
        {"first free number",
         {"main/Treat.data", "main/Treat.1", "main/Treat.2"},
         "main/Treat.data",
         "main/Treat.3"},
        {"after the comma-separated file", {"main/Treat.csv"}, "main/Treat.csv", "main/Treat.1"},
        {"nothing current", {}, "", "main/Treat.1"},
        {"current in the user folder", {"user/Treat.4"}, "user/Treat.4", "main/Treat.5"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.label);
        // Files of the previous case must go, or their numbers would count as taken. The user
        // folder needs no clearing, as only the last case writes there.
        for (const QString &f : files("main"))
            QFile::remove(dir("main") + f);
        for (const QString &f : c.present)
            put(f);
        // The current name is set directly, so the result does not depend on a search.
        store.CurrentTreatDatafilename = c.current.isEmpty() ? QString() : path(c.current);
        // Taken after the case files are written, so that any difference could only come from the
        // call below.
        const QStringList before = files("main");
        EXPECT_EQ(store.IncCurrentTreatDatafile(), path(c.expected));
        EXPECT_EQ(files("main"), before);
    }
    // No Lenses.41 exists on disk; the number is read from the name alone.
    store.CurrentLensDatafilename = path("main/Lenses.41");
    EXPECT_EQ(store.IncCurrentLensdatafile(), path("main/Lenses.42"));
    store.CurrentFramesDatafilename = path("main/Frames.data");
    EXPECT_EQ(store.incCurrentFrameDatafile(), path("main/Frames.1"));
    // Shapes, prices and tint families have no current file in this test, so their numbering
    // begins at 1.
    EXPECT_EQ(store.IncCurrentFrameShapeDatafile(), path("main/Frameshapes.1"));
    EXPECT_EQ(store.IncCurrentPriceDatafile(), path("main/Prices.1"));
    EXPECT_EQ(store.IncCurrentTintFamilyDatafile(), path("main/TintFamily.1"));
}

// Stub loaders note their names as they run, which makes the load order visible without any real
// product files.
TEST_F(ProductStore, LoadDataRunsOnceAndReloadForgetsCurrentFiles)
{
    QStringList calls;
    // Builds a loader that logs its name and, if given a member pointer, adds one line to that
    // list of the store. A null pointer means that only the call is recorded. The lambda holds a
    // reference to calls, so it must not outlive this test.
    auto record = [&calls](const char *name, QStringList tdataobj::*list) {
        return [&calls, name, list](tdataobj &d) {
            calls << QLatin1String(name);
            if (list)
                (d.*list) << QStringLiteral("header");
            return true;
        };
    };
    store.Loaders.Loadlenslist = record("lens", &tdataobj::Lensdatalist);
    store.Loaders.LoadTreatlist = record("treat", nullptr);
    store.Loaders.LoadRangelist = record("range", nullptr);
    store.Loaders.LoadFramelist = record("frame", &tdataobj::Framedatalist);
    store.Loaders.Loadframeshapelist = record("shape", nullptr);
    // Written out by hand because the macro loader takes an extra log list that the recorder does
    // not provide for.
    store.Loaders.LoadMacrofile = [&calls](tdataobj &, QStringList &log) {
        log << QStringLiteral("scratch");
        calls << QStringLiteral("macro");
        return true;
    };
    store.Loaders.LoadTechnicallist = record("tech", nullptr);
    store.Loaders.LoadNotesfile = record("notes", nullptr);

    store.LoadData();
    EXPECT_EQ(calls, QStringList({"lens", "treat", "range", "frame", "shape", "macro", "tech", "notes"}));
    calls.clear();
    // The first call marked the data as loaded, so a second call must run no loader at all.
    store.LoadData();
    EXPECT_TRUE(calls.isEmpty());

    // These fields are given recognisable values, so that after the reload it is clear which were
    // reset and which were kept.
    store.CurrentLensDatafilename = path("main/Lenses.3");
    store.CurrentExcludeComboDatafilename = QStringLiteral("!");
    store.CurrentRangeHashfilename = path("main/Rangeshash.2");
    store.CurrentMacrofilename = path("main/Macros.ini");
    store.CurrentPriceHashfilename = path("main/Priceshash.data");
    store.ExcludeComboDatalist << QStringLiteral("A,B");
    store.Photolensnv = std::make_unique<tnamevaluelist>();
    store.Photolensnv->setnamevalue(QStringLiteral("P1"), QStringLiteral("x"));
    // Differs from its starting value of true, so a reload that reset the flag would be noticed.
    store.TechnicalExists = false;
    store.ReloadData();

    // The macro loader is missing from this list, in line with the macro and price file names,
    // which the reload leaves untouched.
    EXPECT_EQ(calls, QStringList({"lens", "treat", "range", "frame", "shape", "tech", "notes"}));
    EXPECT_TRUE(store.Dataloaded);
    EXPECT_EQ(store.CurrentLensDatafilename, QString());
    EXPECT_EQ(store.CurrentExcludeComboDatafilename, QString());
    EXPECT_EQ(store.CurrentRangeHashfilename, QString());
    EXPECT_EQ(store.CurrentMacrofilename, path("main/Macros.ini"));
    EXPECT_EQ(store.CurrentPriceHashfilename, path("main/Priceshash.data"));
    EXPECT_TRUE(store.ExcludeComboDatalist.isEmpty());
    // The list object itself stays and is only emptied. Resetting the pointer instead would make
    // this line dereference null.
    EXPECT_EQ(store.Photolensnv->count(), 0);
    EXPECT_FALSE(store.TechnicalExists);
    // One header and not two shows that the list was cleared before its loader ran again.
    EXPECT_EQ(store.Lensdatalist, QStringList{"header"});
}

// Pins the starting values of a new object and the direction in which savedata copies.
TEST(ProductStoreObject, StartsAsTheEngineExpectsAndSaveDataHandsTheFrameOut)
{
    tdataobj d;
    EXPECT_EQ(d.datanotwantedcode, QStringLiteral("None"));
    EXPECT_EQ(d.Currentloaded, -1);
    EXPECT_TRUE(d.TechnicalExists && d.Glazesettingexists && d.RestrictExists && d.Sunglassexists &&
                d.Photolensexists && d.Extendedexists && d.packageexists && d.ExcludeComboExists &&
                d.AllowAddonSV);
    EXPECT_FALSE(d.Productiondataexists || d.Productioncodesenabled || d.Pretintexists || d.Pretintenabled ||
                 d.Dataloaded);
    // These members are tested as pointers: they start out null, so code that uses them must
    // create or check them first.
    EXPECT_FALSE(d.TintFamilyDatalist || d.SunglassDatalist || d.Macroini || d.GlzSettdata || d.Photolensnv);
    // The list sorts its entries and drops duplicates, so adding B, A, B leaves A, B.
    d.Retracelist.add(QStringLiteral("B"));
    d.Retracelist.add(QStringLiteral("A"));
    d.Retracelist.add(QStringLiteral("B"));
    EXPECT_EQ(d.Retracelist.strings(), QStringList({"A", "B"}));

    lens_detaildefn r, l;
    r.incode = QStringLiteral("R1");
    l.incode = QStringLiteral("L1");
    lens_techdefn rt, lt;
    d.Framedata.incode = QStringLiteral("FR");
    framedetaildefn out;
    // The old value shows that savedata overwrites the frame passed in last, while the lens
    // arguments go the other way, into the store.
    out.incode = QStringLiteral("OLD");
    d.savedata(r, l, rt, lt, out);
    EXPECT_EQ(d.RLensData.incode, QStringLiteral("R1"));
    EXPECT_EQ(d.LLensdata.incode, QStringLiteral("L1"));
    EXPECT_EQ(out.incode, QStringLiteral("FR"));
    EXPECT_EQ(d.Framedata.incode, QStringLiteral("FR"));
}

// ---------------------------------------------------------------------------------------------
// Saved indexes

class ProductIndex : public ProductStore
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, because it creates the main folder that the data file is
        // written to.
        ProductStore::SetUp();
        // Row numbers are positions in this list and the header is row 0. Key A1 therefore has
        // rows 1 and 3, B2 has row 2 and C3 has row 4.
        data = QStringList{"Code,Description", "A1,First", "B2,Second", "A1,Again", "C3,Third"};
        datafile = path("main/Lenses.4");
        hashfile = path("main/Lenseshash.4");
        savelisttofile(data, datafile);
    }

    // Sorted, so that the checks do not depend on the order in which the index was saved.
    QStringList hashlines() const
    {
        QStringList lines;
        loadlistfromfile(lines, hashfile);
        lines.sort();
        return lines;
    }

    QStringList data;
    QString datafile;
    QString hashfile;
    // Passed to several calls in a row, so each call has to replace the old contents and not add
    // to them.
    tstringlist index;
};

// Covers the three outcomes: rebuilt when no hash file exists, read when a usable one is there,
// and none when no hash name is given.
TEST_F(ProductIndex, WrittenWhenMissingAndReadBackLater)
{
    EXPECT_EQ(loadorbuildproductindex(data, datafile, hashfile, 0, QLatin1Char(';'), index),
              tproductindexsource::rebuilt);
    // The separator passed in applies to that call alone: the file is written with ";" while the
    // general setting stays ":".
    EXPECT_EQ(indexrowseparator, QLatin1Char(':'));
    EXPECT_EQ(hashlines(), QStringList({"A1=1;3", "B2=2", "C3=4"}));

    // A hand-made index in the other separator reads back as it stands.
    savelisttofile({"a1=1:3", "b2=2", "C3=4"}, hashfile);
    EXPECT_EQ(loadorbuildproductindex(data, datafile, hashfile, 0, QLatin1Char(':'), index),
              tproductindexsource::read);
    QStringList rows;
    // The saved key is "a1" and the lookup asks for "A1", so case must not matter. Rows 1 and 3
    // come back in file order.
    getindexedrows(index, data, QStringLiteral("A1"), QLatin1Char(':'), rows);
    EXPECT_EQ(rows, QStringList({"A1,First", "A1,Again"}));

    // Without a hash name the index is emptied as well, so entries from the previous call cannot
    // be taken for current ones.
    EXPECT_EQ(loadorbuildproductindex(data, datafile, QString(), 0, QLatin1Char(':'), index),
              tproductindexsource::none);
    EXPECT_EQ(index.count(), 0);
}

// A saved index is used only if it is no older than its data and every entry fits the data.
// Otherwise it is rebuilt from the list and the hash file is replaced.
TEST_F(ProductIndex, CorruptStaleOrForeignIndexIsRebuiltAndSaved)
{
    struct tcase {
        const char *label;
        QStringList saved;
        bool older; // the hash file is older than the data file
    };
    // The data has rows 1 to 4 below the header, so 40 is out of range and 0 is the header. In
    // "rows of another file" the numbers are in range, but row 2 holds B2 and not A1, which only a
    // comparison of keys can reveal.
    const std::vector<tcase> cases{
        {"a line without =", {"A1=1:3", "garbage", "C3=4"}, false},
        {"a row past the data", {"A1=1:3", "B2=2", "C3=40"}, false},
        {"the header as a row", {"A1=0:1:3", "B2=2", "C3=4"}, false},
        {"a row that is no number", {"A1=1:x", "B2=2", "C3=4"}, false},
        {"an empty key", {"=1", "B2=2"}, false},
        {"rows of another file", {"A1=2", "B2=1", "C3=3:4"}, false},
        {"older than its data", {"A1=1:3", "B2=2", "C3=4"}, true},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.label);
        savelisttofile(c.saved, hashfile);
        const QDateTime now = QDateTime::currentDateTime();
        setage(datafile, now);
        // Equal times do not count as stale, so the cases marked false can fail only on their
        // contents. The last case has correct contents and can fail only on its age, 60 seconds
        // before the data.
        setage(hashfile, c.older ? now.addSecs(-60) : now);
        EXPECT_EQ(loadorbuildproductindex(data, datafile, hashfile, 0, QLatin1Char(':'), index),
                  tproductindexsource::rebuilt);
        // Read from disk, so this proves that the repaired index was saved and not just built in
        // memory.
        EXPECT_EQ(hashlines(), QStringList({"A1=1:3", "B2=2", "C3=4"}));
        QStringList rows;
        getindexedrows(index, data, QStringLiteral("c3"), QLatin1Char(':'), rows);
        EXPECT_EQ(rows, QStringList{"C3,Third"});
    }
}

// FindHashFilename returns a name without a point unchanged, so the hash path here is the data
// file itself. The index must be built in memory without being saved, or it would replace the
// product data.
TEST_F(ProductIndex, ADataFileWithoutAPointIsNeverOverwrittenByItsIndex)
{
    const QString bare = path("main/Lenses");
    savelisttofile(data, bare);
    EXPECT_EQ(
        loadorbuildproductindex(data, bare, tdataobj::FindHashFilename(bare), 0, QLatin1Char(':'), index),
        tproductindexsource::rebuilt);
    QStringList lines;
    loadlistfromfile(lines, bare);
    EXPECT_EQ(lines, data);
    // Four data rows give three keys, since both A1 rows share one entry.
    EXPECT_EQ(index.count(), 3);
}

// Columns count from 0, so 2 is the Key column. Row 1 has K1 and row 3 has k1, which join under
// the first spelling as K1=1;3. Row 2 has an empty key and row 4 has too few columns, so neither
// is indexed.
TEST_F(ProductIndex, IndexOnAnotherColumn)
{
    const QStringList cl{"A;B;Key", "x;y;K1", "x;y;", "x;y;k1", "short"};
    EXPECT_EQ(loadorbuildproductindex(cl, datafile, hashfile, 2, QLatin1Char(';'), index),
              tproductindexsource::rebuilt);
    EXPECT_EQ(hashlines(), QStringList{"K1=1;3"});
    // The second call reads the file just saved, so rows left out of an index for want of a key do
    // not make it invalid.
    EXPECT_EQ(loadorbuildproductindex(cl, datafile, hashfile, 2, QLatin1Char(';'), index),
              tproductindexsource::read);
}

} // namespace
