// Kits from "Kittings.ini" and feature-discount rules from "FeaturesDiscount.csv", each read from files
// written into a folder of the test's own.

#include "configtestutil.h"

#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/treatdetail.h"
#include "labdata/config/zycommon.h"
#include "labdata/config/zyfeaturediscobj.h"
#include "labdata/config/zykittingobj.h"

namespace
{

class ListFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        labfilesfolder = m_dir.path() + QLatin1Char('/');
        featurediscfolder = m_dir.path();
    }
    void TearDown() override
    {
        labfilesfolder.clear();
        featurediscfolder.clear();
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
    configtest::ScopedFormats m_formats{QLatin1Char(',')}; // the list separator is ";"
};

const char kittings[] = "[Lenses]\r\n"
                        "SV150=KitSV\r\n"
                        "PAL16=\r\n"
                        "[Designs]\r\n"
                        "Progressive=KitPAL\r\n"
                        "[Treat]\r\n"
                        "ARG=KitAR\r\n"
                        "[Family]\r\n"
                        "Tints=KitTint\r\n"
                        "[KitSV]\r\n"
                        "CLOTH=1\r\n"
                        "CASE=1\r\n"
                        "[kitpal]\r\n"
                        "CASE=1\r\n"
                        "CARD=2\r\n"
                        "[KitAR]\r\n"
                        "SPRAY=1\r\n"
                        "[KitTint]\r\n"
                        "CARD=1\r\n";

TEST_F(ListFiles, KitsForLensesAndTreatments)
{
    write(QStringLiteral("Kittings.ini"), kittings);
    tzykittingobj kits;
    EXPECT_FALSE(kits.checked);
    EXPECT_FALSE(kits.active);
    EXPECT_EQ(kits.ini, nullptr);

    const struct {
        const char *lens, *design;
        QStringList expected;
    } lenses[] = {
        {"SV150", "Progressive", {"CLOTH=1", "CASE=1"}}, // the lens's own kit wins
        {"sv150", "", {"CLOTH=1", "CASE=1"}},            // codes and sections ignore letter case
        {"PAL16", "Progressive", {"CASE=1", "CARD=2"}},  // an empty entry falls to the design
        {"PAL99", "progressive", {"CASE=1", "CARD=2"}},  // no entry: the design's kit
        {"", "Progressive", {"CASE=1", "CARD=2"}},
        {"PAL99", "Bifocal", {}}, // neither has a kit
        {"", "", {}},
    };
    for (const auto &c : lenses) {
        SCOPED_TRACE(std::string(c.lens) + "/" + c.design);
        QStringList got{QStringLiteral("left over")};
        kits.getkittingforlens(QLatin1String(c.lens), QLatin1String(c.design), &got);
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_TRUE(kits.checked);
    EXPECT_TRUE(kits.active);
    EXPECT_EQ(kits.filename, labfilesfolder + QStringLiteral("Kittings.ini"));

    const struct {
        const char *treat, *family;
        QStringList expected;
    } treats[] = {
        {"ARG", "Tints", {"LENS=1", "SPRAY=1"}}, // the treatment's own kit, added to what the list holds
        {"GREY", "Tints", {"LENS=1", "CARD=1"}}, // no entry: its family's kit
        {"GREY", "Mirrors", {"LENS=1"}},         // nothing to add
    };
    for (const auto &c : treats) {
        SCOPED_TRACE(std::string(c.treat) + "/" + c.family);
        QStringList got{QStringLiteral("LENS=1")};
        kits.getkittingfortreat(QLatin1String(c.treat), QLatin1String(c.family), &got);
        EXPECT_EQ(got, c.expected);
    }
    // No list to fill is no fault.
    kits.getkittingforlens(QStringLiteral("SV150"), QString(), nullptr);
    kits.getkittingfortreat(QStringLiteral("ARG"), QString(), nullptr);
}

TEST_F(ListFiles, KitsWithoutTheFile)
{
    // Any letter case of the name is found, behind a folder written with "\"; a kit section that is missing
    // gives an empty kit.
    write(QStringLiteral("KITTINGS.INI"), "[Lenses]\r\nSV150=KitGone\r\n");
    labfilesfolder = m_dir.path() + QLatin1Char('\\');
    tzykittingobj found;
    QStringList got{QStringLiteral("x")};
    found.getkittingforlens(QStringLiteral("SV150"), QString(), &got);
    EXPECT_TRUE(found.active);
    EXPECT_TRUE(got.isEmpty());

    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("KITTINGS.INI"))));
    tzykittingobj kits;
    QStringList lens{QStringLiteral("x")};
    kits.getkittingforlens(QStringLiteral("SV150"), QStringLiteral("Progressive"), &lens);
    EXPECT_TRUE(lens.isEmpty());
    QStringList treat{QStringLiteral("x")};
    kits.getkittingfortreat(QStringLiteral("ARG"), QStringLiteral("Tints"), &treat);
    EXPECT_EQ(treat, QStringList{QStringLiteral("x")});
    EXPECT_TRUE(kits.checked);
    EXPECT_FALSE(kits.active);
    EXPECT_EQ(kits.ini, nullptr);

    // The file is looked for once: one that appears later is not read by this object.
    write(QStringLiteral("Kittings.ini"), kittings);
    kits.getkittingforlens(QStringLiteral("SV150"), QString(), &lens);
    EXPECT_TRUE(lens.isEmpty());
    EXPECT_FALSE(kits.active);
}

const char features[] = "SOURCE;STYLE;DESIGN;MATERIAL;COLOUR;DISCOUNT GROUP\r\n"
                        "Acme;Prog;Elite;P;Clear;G1\r\n"
                        "Treat;AR;ignored;;;G2\r\n"
                        "FRAME;Metal;x;y;z;G3\r\n"
                        "Extra;Case;Hard;y;z;G1\r\n"
                        "acme;prog;elite;p;clear;G9\r\n" // the same rule again: the first one stands
                        "Acme,SV,Basic,P,Clear,G4\r\n"   // commas read when the list separator finds none
                        "Acme;Nogroup;x;P;Clear;\r\n"
                        "\r\n";

TEST_F(ListFiles, FeatureDiscountRules)
{
    write(QStringLiteral("FeaturesDiscount.csv"), features);
    zyfeaturediscobj disc;
    ASSERT_NE(disc.ld, nullptr);
    ASSERT_NE(disc.td, nullptr);
    ASSERT_NE(disc.fm, nullptr);
    disc.load();
    ASSERT_TRUE(disc.featurecsvloaded);
    EXPECT_EQ(disc.featurecsvname, featurediscfolder + QStringLiteral("\\FeaturesDiscount.csv"));
    EXPECT_EQ(disc.featurecsvlist.size(), 9);

    const struct {
        const char *key, *group;
    } keys[] = {
        {"ACME|PROG|ELITE|P|CLEAR", "G1"},
        {"acme|prog|elite|p|clear", "G1"},
        {"TREAT|AR", "G2"},
        {"Frame|Metal", "G3"},
        {"EXTRA|CASE|HARD", "G1"},
        {"ACME|SV|BASIC|P|CLEAR", "G4"},
        {"ACME|NOGROUP|X|P|CLEAR", ""},
        {"ACME|PROG", ""},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(disc.featurekeynv.getvalue(QLatin1String(k.key)), QLatin1String(k.group));
    }
    EXPECT_TRUE(disc.featurekeynv.namepresent(QStringLiteral("ACME|NOGROUP|X|P|CLEAR")));
    EXPECT_EQ(disc.featurekeynv.count(), 6);
    // Each group in use once, sorted; a rule without a group adds none.
    EXPECT_EQ(disc.discountusedlist.strings(),
              (QStringList{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"),
                           QStringLiteral("G4"), QStringLiteral("G9")}));

    // Once loaded, the file is not read again.
    write(QStringLiteral("FeaturesDiscount.csv"), "SOURCE\r\nNew;Rule;;;;G7\r\n");
    disc.load();
    EXPECT_EQ(disc.featurekeynv.getvalue(QStringLiteral("NEW|RULE||")), QString());
    EXPECT_EQ(disc.featurekeynv.count(), 6);
}

TEST_F(ListFiles, FeatureDiscountsNotLoadedUntilThereAreRules)
{
    const struct {
        const char *name;
        const char *folder; // the folder as the application gives it
    } cases[] = {{nullptr, "/"}, {"FeaturesDiscount.csv", "/"}, {"FeaturesDiscount.csv", "\\"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        featurediscfolder = m_dir.path() + QLatin1String(c.folder);
        QFile::remove(m_dir.filePath(QStringLiteral("FeaturesDiscount.csv")));
        zyfeaturediscobj disc;
        // Missing, then a header alone, then a header and a blank line: nothing is loaded.
        for (const char *content :
             {static_cast<const char *>(nullptr), "SOURCE;STYLE\r\n", "SOURCE\r\n \r\n"}) {
            if (content) {
                write(QStringLiteral("featuresdiscount.CSV"), content);
            }
            disc.load();
            EXPECT_FALSE(disc.featurecsvloaded);
            EXPECT_EQ(disc.featurekeynv.count(), 0);
            EXPECT_EQ(disc.discountusedlist.count(), 0);
        }
        EXPECT_EQ(disc.featurecsvname, featurediscfolder + QStringLiteral("FeaturesDiscount.csv"));
        // The next call tries again and finds the rules.
        write(QStringLiteral("featuresdiscount.CSV"), "SOURCE\r\nTreat;AR;;;;G2\r\n");
        disc.load();
        EXPECT_TRUE(disc.featurecsvloaded);
        EXPECT_EQ(disc.featurekeynv.getvalue(QStringLiteral("TREAT|AR")), QStringLiteral("G2"));
        QFile::remove(m_dir.filePath(QStringLiteral("featuresdiscount.CSV")));
    }
    // Without a folder the file is looked for in the working folder, never at the root.
    featurediscfolder.clear();
    zyfeaturediscobj disc;
    disc.load();
    EXPECT_EQ(disc.featurecsvname, QStringLiteral("FeaturesDiscount.csv"));
}

TEST(CommonObjects, TheRecordFreesWhatItHolds)
{
    zycommondatadefn record;
    record.init();
    record.Kittingsdata = std::make_shared<tzykittingobj>();
    record.Featuredisc = std::make_shared<zyfeaturediscobj>();
    std::weak_ptr<zyfeaturediscobj> watched = record.Featuredisc;
    record.done();
    EXPECT_EQ(record.Kittingsdata, nullptr);
    EXPECT_EQ(record.Featuredisc, nullptr);
    EXPECT_TRUE(watched.expired());
}

} // namespace
