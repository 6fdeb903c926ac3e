/*
 * Runs the list of glazing cells against a real ini file in a temporary folder. Constructing a
 * list reads the file, and the end of its life writes all cells back without a call to save. The
 * tests therefore keep a list in an inner block and look at the file, or build a second list, once
 * that block has closed.
 */
#include "cataloguetestutil.h"

#include "labdata/catalogue/glazingcells.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using cataloguetest::CatalogueTest;

namespace
{
// Gives each test a new folder that is deleted with the fixture, so no test reads a file another
// one wrote.
class GlazingCellsTest : public CatalogueTest
{
protected:
    // A fatal failure here keeps the test body from running, so nothing is written under an
    // invalid path.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString inifile() const { return folder() + QStringLiteral("Glazingcells.ini"); }
    // Opening replaces the old content, and the file is closed on return, before a list reads it.
    // A failed open ends only this helper; the calling test goes on.
    void writeini(const QByteArray &text)
    {
        QFile f(inifile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
};

// Leaves out the code and the description, so it fits both an unused cell and one whose section
// holds a code alone.
void expectdefaults(const glazingcelldefn &c)
{
    EXPECT_EQ(c.priority, 0);
    EXPECT_EQ(c.minpower, -3000);
    EXPECT_EQ(c.maxpower, 3000);
    EXPECT_EQ(c.maxcyl, 2000);
    EXPECT_EQ(c.maxprism, 2000);
    EXPECT_TRUE(c.glass && c.polycarb && c.trivex && c.exec && c.manualglaze);
    EXPECT_TRUE(c.includecodes.isEmpty() && c.excludecodes.isEmpty());
}
} // namespace

TEST_F(GlazingCellsTest, MissingFileReadsAsDefaultsAndIsWrittenWhole)
{
    {
        glazingcellarray cells(folder());
        EXPECT_EQ(cells.findcellname(), inifile());
        for (int n = 0; n < glazingcellarray::cellcount; ++n) {
            SCOPED_TRACE(n);
            ASSERT_NE(cells.celldata[n], nullptr);
            EXPECT_TRUE(cells.celldata[n]->code.isEmpty());
            expectdefaults(*cells.celldata[n]);
        }
        EXPECT_TRUE(cells.cellcodeslist.isEmpty());
        EXPECT_TRUE(cells.findnameofcell(QStringLiteral("A1")).isEmpty());
        // Loading and looking up create nothing; the file appears when the block closes and the
        // list is destroyed.
        EXPECT_FALSE(QFile::exists(inifile()));
    }
    const platform::IniFile ini(inifile());
    QStringList expected;
    for (int n = 0; n < glazingcellarray::cellcount; ++n)
        expected.append(QStringLiteral("Cell") + QString::number(n));
    // Unused cells get their sections too, in cell order, while their empty include and exclude
    // lists get none.
    EXPECT_EQ(ini.readSections(), expected);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Cell12"), QStringLiteral("Minpower"), 0), -3000);
    EXPECT_EQ(ini.readString(QStringLiteral("Cell12"), QStringLiteral("Manual"), QString()),
              QStringLiteral("1"));
}

TEST_F(GlazingCellsTest, OneCodeAndMissingKeys)
{
    writeini("[Cell3]\r\nCode=A1\r\n");
    glazingcellarray cells(folder());
    EXPECT_EQ(cells.cellcodeslist, QStringList({QStringLiteral("A1")}));
    // A cell without a description still adds an empty name, which keeps names, codes and
    // priorities in step by position.
    EXPECT_EQ(cells.cellnameslist, QStringList({QString()}));
    EXPECT_EQ(cells.cellprioritylist, QStringList({QStringLiteral("00")}));
    EXPECT_EQ(cells.celldata[3]->code, QStringLiteral("A1"));
    expectdefaults(*cells.celldata[3]);
    for (int n = 0; n < glazingcellarray::cellcount; ++n) {
        if (n != 3) {
            EXPECT_TRUE(cells.celldata[n]->code.isEmpty()) << n;
        }
    }
}

TEST_F(GlazingCellsTest, ReadLookUpChangeAndWriteBack)
{
    // The text mixes what the reader has to accept: a section name in small letters, list entries
    // with and without "=", and a flag that is no number.
    writeini("; glazing cells\r\n"
             "[cell0]\r\nCode=B2\r\nDescription=Bench two\r\nPriority=7\r\nMaxpower=800\r\nMinpower=-600\r\n"
             "Maxcyl=400\r\nMaxprism=300\r\nGlass=0\r\nPolycarb=1\r\nTrivex=0\r\nExec=0\r\nManual=0\r\n"
             "[Cell0Include]\r\nCR39\r\nPC1=\r\n"
             "[Cell0Exclude]\r\nGL17=\r\n"
             "[Cell5]\r\nCode=A1\r\nDescription=Auto line\r\nPriority=12\r\nGlass=junk\r\n");
    {
        glazingcellarray cells(folder());
        // The lists skip cells without a code, so a list position is not a cell number: position 1
        // here is cell 5.
        EXPECT_EQ(cells.cellcodeslist, QStringList({QStringLiteral("B2"), QStringLiteral("A1")}));
        EXPECT_EQ(cells.cellnameslist,
                  QStringList({QStringLiteral("Bench two"), QStringLiteral("Auto line")}));
        EXPECT_EQ(cells.cellprioritylist, QStringList({QStringLiteral("07"), QStringLiteral("12")}));
        const glazingcelldefn &b = *cells.celldata[0];
        EXPECT_EQ(QList<int>({b.priority, b.maxpower, b.minpower, b.maxcyl, b.maxprism}),
                  QList<int>({7, 800, -600, 400, 300}));
        EXPECT_EQ(QList<bool>({b.glass, b.polycarb, b.trivex, b.exec, b.manualglaze}),
                  QList<bool>({false, true, false, false, false}));
        EXPECT_EQ(b.includecodes, QStringList({QStringLiteral("CR39"), QStringLiteral("PC1")}));
        EXPECT_EQ(b.excludecodes, QStringList({QStringLiteral("GL17")}));
        EXPECT_TRUE(cells.celldata[5]->glass); // not a number: the default

        // Only the first word is compared, after leading blanks and without regard to case. It
        // must be the whole code: "A" does not find "A1".
        EXPECT_EQ(cells.findnameofcell(QStringLiteral("a1 and more words")), QStringLiteral("Auto line"));
        EXPECT_EQ(cells.findnameofcell(QStringLiteral("  b2")), QStringLiteral("Bench two"));
        EXPECT_TRUE(cells.findnameofcell(QStringLiteral("A")).isEmpty());
        EXPECT_TRUE(cells.findnameofcell(QStringLiteral("  ")).isEmpty());

        // clear keeps the limits.
        glazingcelldefn copy = b;
        copy.clear();
        EXPECT_TRUE(copy.code.isEmpty() && copy.includecodes.isEmpty());
        // Cell 0 was read with both flags off, so clear has switched them back on, whereas the 800
        // read from the file stays.
        EXPECT_TRUE(copy.glass && copy.trivex);
        EXPECT_EQ(copy.maxpower, 800);

        // These changes go straight into the list's own cells and reach the file when the block
        // closes.
        cells.celldata[0]->includecodes = {QStringLiteral("NEW1")};
        cells.celldata[0]->excludecodes.clear();
        cells.celldata[5]->code.clear(); // no longer in use, still written
        cells.celldata[9]->code = QStringLiteral("Z9");
        cells.celldata[9]->maxprism = 150;
    }
    glazingcellarray again(folder());
    EXPECT_EQ(again.cellcodeslist, QStringList({QStringLiteral("B2"), QStringLiteral("Z9")}));
    EXPECT_EQ(again.celldata[0]->includecodes, QStringList({QStringLiteral("NEW1")}));
    EXPECT_TRUE(again.celldata[0]->excludecodes.isEmpty());
    EXPECT_FALSE(again.celldata[0]->glass);
    EXPECT_EQ(again.celldata[5]->descrip, QStringLiteral("Auto line"));
    EXPECT_EQ(again.celldata[9]->maxprism, 150);
    const platform::IniFile ini(inifile());
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Cell0Exclude")));
    // The 13 cell sections plus Cell0Include. The emptied exclude list has lost its section; left
    // behind, it would bring GL17 back at the next load.
    EXPECT_EQ(ini.readSections().size(), 13 + 1);

    // Reloading takes the file as it is now.
    platform::IniFile(inifile()).writeString(QStringLiteral("Cell9"), QStringLiteral("Code"), QString());
    again.loadcelldata();
    // The code lists are rebuilt and not appended to: Z9 is gone and B2 stands there once.
    EXPECT_EQ(again.cellcodeslist, QStringList({QStringLiteral("B2")}));
}

TEST_F(GlazingCellsTest, UnwritableFolderIsQuiet)
{
    // The folder is never made, so the write at the end of the block has nowhere to go. It must
    // neither crash nor create the folder.
    const QString missing = folder() + QStringLiteral("missing/");
    {
        glazingcellarray cells(missing);
        cells.celldata[0]->code = QStringLiteral("A1");
    }
    EXPECT_FALSE(QDir(missing).exists());
}
