#include "orderengine/productdata/dataobj.h"

#include "common/testsupport.h"
#include "foundation/fileroutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class SideFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("main")));
        store.filesfolder = main();
        store.Macrowait = [this](int ms) { waited += ms; };
    }

    QString main() const { return tmp.path() + QStringLiteral("/main/"); }

    void put(const QString &name, const QStringList &lines)
    {
        savelisttofile(lines, main() + name);
        ASSERT_TRUE(QFileInfo::exists(main() + name)) << name.toStdString();
    }

    QTemporaryDir tmp;
    tdataobj store;
    int waited = 0;
};

TEST_F(SideFiles, MacroFileGivesTheFreeFormLensCodesAndLogsEachStep)
{
    put(QStringLiteral("Macros.ini"), {"[Lenses]", "FF1=1", "FF2=1", "[Question1]", "Field=TC1"});
    QStringList log;
    ASSERT_TRUE(store.LoadMacro(&log));
    const QString file = main() + QStringLiteral("Macros.ini");
    EXPECT_EQ(store.CurrentMacrofilename, file);
    ASSERT_TRUE(store.FFLenses);
    EXPECT_EQ(*store.FFLenses, QStringList({"FF1", "FF2"}));
    ASSERT_TRUE(store.Macroini);
    EXPECT_EQ(store.Macroini->readString("Question1", "Field", ""), "TC1");
    EXPECT_EQ(log, QStringList({"Macro create:" + file, "FFLenses=     2"}));

    // Loading again releases the open file first; without a log nothing is written anywhere.
    log.clear();
    ASSERT_TRUE(store.LoadMacro(&log));
    EXPECT_EQ(log.first(), "Release Macro:" + file);
    EXPECT_TRUE(store.LoadMacro(nullptr));
    EXPECT_EQ(waited, 0);
}

TEST_F(SideFiles, MissingMacroFileIsLoggedAndGivesFalse)
{
    QStringList log;
    EXPECT_FALSE(store.LoadMacro(&log));
    EXPECT_EQ(log, QStringList({"Cannot read macro:"}));
    EXPECT_FALSE(store.Macroini);
}

TEST_F(SideFiles, SupplierChoosesItsOwnMacroFileOrFallsBackToTheGeneralOne)
{
    put(QStringLiteral("Macros.ini"), {"[Lenses]", "GEN1=1"});
    put(QStringLiteral("AcmeMacros.ini"), {"[Lenses]", "ACME1=1", "ACME2=1"});

    // Nothing asked for yet: the general file counts as chosen, nothing is opened.
    QStringList log;
    EXPECT_TRUE(store.LoadMacroforsupplier("General", &log));
    EXPECT_EQ(log, QStringList({"Macro supplier:General"}));
    EXPECT_FALSE(store.Macroini);

    struct tcase {
        const char *supplier;
        const char *file;
        QStringList lenses;
    };
    const tcase cases[] = {
        {"Acme", "AcmeMacros.ini", {"ACME1", "ACME2"}},
        {"generic", "Macros.ini", {"GEN1"}},
        {"Nofiles", "Macros.ini", {"GEN1"}}, // no file of its own
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.supplier);
        EXPECT_TRUE(store.LoadMacroforsupplier(c.supplier, nullptr));
        EXPECT_EQ(store.CurrentMacrofilename, main() + c.file);
        ASSERT_TRUE(store.FFLenses);
        EXPECT_EQ(*store.FFLenses, c.lenses);
    }
    // The supplier stays chosen, so asking for it again (any case) reads nothing.
    EXPECT_EQ(store.MacroSuppliername, "Nofiles");
    const platform::IniFile *open = store.Macroini.get();
    EXPECT_TRUE(store.LoadMacroforsupplier("NOFILES", nullptr));
    EXPECT_EQ(store.Macroini.get(), open);

    // LoadMacro on its own finds the supplier has no file and leaves the general one chosen.
    store.CurrentMacrofilename.clear();
    EXPECT_TRUE(store.LoadMacro(nullptr));
    EXPECT_EQ(store.MacroSuppliername, "");
    EXPECT_EQ(store.CurrentMacrofilename, main() + "Macros.ini");
}

TEST_F(SideFiles, QuestionsWithTheSameDescriptionShareOneLine)
{
    put(QStringLiteral("AcmeMacros.ini"),
        {"[Lenses]", "FF1=1", "[Question1]", "Field=TC1", "Description=Tint", "[Question2]", "Field=XX",
         "[Question3]", "Field=TC2", "Description=tint", "[Question98]", "Field=CORR", "Description=Corridor",
         "[Question99]", "Field=NO", "Description=Beyond"});
    QStringList questions{"Kept=1"};
    QStringList log;
    EXPECT_TRUE(store.loadquestionsforsupplier("Acme", &log, &questions));
    EXPECT_EQ(questions, QStringList({"Kept=1", "Tint=TC1|TC2", "Corridor=CORR"}));
    EXPECT_EQ(store.MacroSuppliername, "Acme");
    // The free-form lens codes stay those of the macro file in use; the file is read once.
    ASSERT_TRUE(store.FFLenses);
    EXPECT_EQ(*store.FFLenses, QStringList({"FF1"}));
    EXPECT_EQ(log.first(), "Macro supplier:Acme");
    EXPECT_EQ(log.count("Macro create:" + main() + "AcmeMacros.ini"), 1);

    // No list to fill: nothing is read.
    log.clear();
    store.CurrentMacrofilename = "unchanged";
    EXPECT_TRUE(store.loadquestionsforsupplier("Acme", &log, nullptr));
    EXPECT_EQ(store.CurrentMacrofilename, "unchanged");
    EXPECT_EQ(log, QStringList({"Macro supplier:Acme"}));
}

TEST_F(SideFiles, AQuestionWhoseDescriptionHoldsAnEqualsSignReadsBackWhole)
{
    put(QStringLiteral("AcmeMacros.ini"),
        {"[Question1]", "Field=TC1", "Description=Tint=dark", "[Question2]", "Field=TC2",
         "Description=tint=DARK", "[Question3]", "Field=Q3", "Description=\"Quoted\" text", "[Question4]",
         "Field=CORR", "Description=Corridor", "[Question5]", "Field=A=B", "Description==x"});
    QStringList questions, log;
    EXPECT_TRUE(store.loadquestionsforsupplier("Acme", &log, &questions));
    EXPECT_EQ(questions, QStringList({"\"Tint=dark\"=TC1|TC2", "\"\"\"Quoted\"\" text\"=Q3", "Corridor=CORR",
                                      "\"=x\"=A=B"}));
    struct pair {
        const char *description, *fields;
    };
    const std::vector<pair> expected{
        {"Tint=dark", "TC1|TC2"}, {"\"Quoted\" text", "Q3"}, {"Corridor", "CORR"}, {"=x", "A=B"}};
    ASSERT_EQ(questions.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < questions.size(); ++i) {
        QString description, fields;
        ASSERT_TRUE(tdataobj::splitquestionline(questions.at(i), description, fields));
        EXPECT_EQ(description, QString::fromUtf8(expected[size_t(i)].description));
        EXPECT_EQ(fields, QString::fromUtf8(expected[size_t(i)].fields));
    }
    // Lines of lists written before read as they always did.
    for (const char *line : {"Tint=TC1|TC2", "\"Tint\" colour=TC1", "Tint==TC1"}) {
        QString description, fields;
        ASSERT_TRUE(tdataobj::splitquestionline(QString::fromUtf8(line), description, fields));
        EXPECT_EQ(description + QLatin1Char('=') + fields, QString::fromUtf8(line));
    }
    QString description, fields;
    EXPECT_FALSE(tdataobj::splitquestionline(QStringLiteral("no pair"), description, fields));
}

TEST_F(SideFiles, QuestionsOfAMissingMacroFileGiveFalse)
{
    QStringList questions, log;
    EXPECT_FALSE(store.loadquestionsforsupplier("General", &log, &questions));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(log, QStringList({"Macro supplier:General", "Cannot read macro:"}));
}

TEST_F(SideFiles, NotesAreLookedUpByFrameOpc)
{
    // A missing notes file: false, and every OPC has empty notes.
    EXPECT_FALSE(store.LoadNotes());
    EXPECT_EQ(store.CurrentNoteFilename, main() + "notes.data");
    EXPECT_EQ(store.FindNotes("12345"), "");

    put(QStringLiteral("notes.data"), {"12345=Fragile hinge", "67890=Order in pairs"});
    EXPECT_TRUE(store.LoadNotes());
    const struct {
        const char *opc, *notes;
    } cases[] = {{"12345", "Fragile hinge"}, {"67890", "Order in pairs"}, {"11111", ""}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(store.FindNotes(c.opc), c.notes) << c.opc;

    // The whole-store load reads the notes and the macro file through its hooks.
    tdataobj fresh;
    fresh.filesfolder = main();
    put(QStringLiteral("Macros.ini"), {"[Lenses]", "FF9=1"});
    fresh.LoadData();
    EXPECT_EQ(fresh.FindNotes("67890"), "Order in pairs");
    ASSERT_TRUE(fresh.FFLenses);
    EXPECT_EQ(*fresh.FFLenses, QStringList({"FF9"}));
}

TEST_F(SideFiles, MappingAndAlternativeMessages)
{
    EXPECT_FALSE(store.Mappingloaded);
    put(QStringLiteral("map.txt"), {"LENS1=DVI001", "LENS2=DVI002"});
    store.LoadMapping(main() + "map.txt");
    EXPECT_TRUE(store.Mappingloaded);
    ASSERT_TRUE(store.Mappingnv);
    EXPECT_EQ(store.Mappingnv->getvalue("LENS2"), "DVI002");
    EXPECT_EQ(store.Mappingnv->getvalue("LENS3"), "");

    // A missing mapping file still counts as asked for and gives an empty mapping.
    tdataobj other;
    other.LoadMapping(main() + "nothere.txt");
    EXPECT_TRUE(other.Mappingloaded);
    ASSERT_TRUE(other.Mappingnv);
    EXPECT_EQ(other.Mappingnv->count(), 0);

    put(QStringLiteral("alt.txt"), {"First message", "Second message"});
    put(QStringLiteral("alt2.txt"), {"Other"});
    store.LoadAltmessages("alt.txt");
    ASSERT_TRUE(store.Altmessagelist);
    EXPECT_EQ(*store.Altmessagelist, QStringList({"First message", "Second message"}));
    store.LoadAltmessages("alt2.txt"); // loaded once per store
    EXPECT_EQ(*store.Altmessagelist, QStringList({"First message", "Second message"}));

    other.filesfolder = main();
    other.LoadAltmessages("missing.txt");
    ASSERT_TRUE(other.Altmessagelist);
    EXPECT_TRUE(other.Altmessagelist->isEmpty());
}

TEST_F(SideFiles, StandardShapeLoadsFromItsJobFileOnce)
{
    ASSERT_TRUE(QDir(main()).mkpath("StandardShapes"));
    ASSERT_TRUE(
        QFile::copy(testsupport::dataPath("tracedata/ascii360.oma"), main() + "StandardShapes/shape3.oma"));
    {
        // Plain text writes go through QFile: the list writer warns about job files kept as text.
        QFile bad(main() + "StandardShapes/shape5.oma");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("REQ=FIL\r\nJOB=1\r\n");
    }

    EXPECT_TRUE(store.LoadshapelistfromOMA(3));
    EXPECT_EQ(store.StandardShapefolder, main() + "StandardShapes/");
    EXPECT_EQ(store.Currentloaded, 3);
    EXPECT_EQ(store.Currentshapelist.readcount(), 360);
    EXPECT_EQ(store.Currentshapelist.extractradiuselement(0), 2600);

    EXPECT_FALSE(store.LoadshapelistfromOMA(3)); // already loaded: nothing changes
    EXPECT_EQ(store.Currentloaded, 3);
    EXPECT_FALSE(store.LoadshapelistfromOMA(4)); // no such file
    EXPECT_EQ(store.Currentloaded, 3);

    // A file without a readable shape is not reported as loaded.
    EXPECT_FALSE(store.LoadshapelistfromOMA(5));
    EXPECT_EQ(store.Currentloaded, -1);
    EXPECT_EQ(store.Currentshapelist.readcount(), 0);

    // 99 is the user's own shape.
    store.UserShapelist.init();
    for (int i = 0; i < 8; ++i)
        store.UserShapelist.addradiilist(i * 45.0, 2000 + i);
    EXPECT_FALSE(store.LoadshapelistfromOMA(99));
    EXPECT_EQ(store.Currentloaded, -1);
    EXPECT_EQ(store.Currentshapelist.readcount(), 8);
    EXPECT_EQ(store.Currentshapelist.extractradiuselement(7), 2007);

    EXPECT_TRUE(store.LoadshapelistfromOMA(3)); // another number loads again
    EXPECT_EQ(store.Currentshapelist.readcount(), 360);
}

} // namespace
