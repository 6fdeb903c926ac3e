// Engraving codes kept in the laboratory settings table of the private MariaDB server, their data text,
// and the lens sources read from catalogue lines.

#include "configtestutil.h"
#include "labdata/jar/jarfixture.h"

#include "labdata/catalogue/lensdetail.h"
#include "labdata/config/zyengraveobj.h"
#include "labdata/tables/labtables.h"

namespace
{

// Gives a test a settings table with three known rows and makes it reachable through the global
// labtables. The engrave object is handed no table; it finds the settings through that pointer, so
// the pointer has to be set before a test body runs and cleared afterwards.
class EngraveCodes : public JarFixture
{
protected:
    void SetUp() override
    {
        JarFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the statements below would still run on a base that is not ready.
        if (HasFatalFailure()) {
            return;
        }
        // The usual latin1 collation of MariaDB ignores letter case, so the SELECTs in the test
        // find a row whatever case its ID was stored in.
        exec(
            QStringLiteral("CREATE TABLE settings (ID VARCHAR(60) NOT NULL PRIMARY KEY, Setting VARCHAR(60), "
                           "Comment VARCHAR(40)) CHARACTER SET latin1"));
        // An ID is a prefix for the kind of value followed by account-source-design. The supplier
        // reference belongs to no design, so its ID ends at the second dash. The last row is an
        // engraving with an empty design; it must not answer when an unknown design is asked for.
        exec(QStringLiteral(
            "INSERT INTO settings VALUES ('_ENGRAV_A100-ACME-ELITE', 'E7', NULL), "
            "('_SUPPREF_A100-ACME-', 'ACC-99', NULL), ('_ENGRAV_A100-ACME-', 'nodesign', NULL)"));
        settings.limitcount = -1;
        // The test counts the entries of changelist, so logging goes on before the first store.
        settings.logchanges = true;
        settings.open(dbname, QStringLiteral("settings"), 0);
        // When this assertion fails the test body is skipped but TearDown still runs, so closing
        // has to cope with a table that did not open.
        ASSERT_TRUE(settings.TableOpen) << jarerror->errormess.toStdString();
        set.settingstable = &settings;
        labtables = &set;
    }

    // Undoes SetUp in reverse. The global pointer goes first because it points at a member of this
    // fixture and would dangle once the fixture is destroyed.
    void TearDown() override
    {
        labtables = nullptr;
        settings.close();
        JarFixture::TearDown();
    }

    tsettingsjartable settings;
    tlabtables set;
    zyengraveobj engrave;
};

// Reads the seeded rows, changes them through the setters and compares the stored rows by plain
// SQL, so a mistake shared by getters and setters cannot cancel itself out.
TEST_F(EngraveCodes, ReadsAndStoresPerAccountSourceAndDesign)
{
    // The key keeps the letter case it is given. The next check shows that a lookup still finds
    // the upper-case row from "a100", "Acme" and "elite".
    EXPECT_EQ(zyengraveobj::findkey(QStringLiteral("A100"), QStringLiteral("ACME"), QStringLiteral("Elite")),
              QStringLiteral("A100-ACME-Elite"));
    EXPECT_EQ(engrave.getengrave(QStringLiteral("a100"), QStringLiteral("Acme"), QStringLiteral("elite")),
              QStringLiteral("E7"));
    EXPECT_EQ(engrave.getaltdesign(QStringLiteral("A100"), QStringLiteral("ACME"), QStringLiteral("ELITE")),
              QString());
    EXPECT_EQ(engrave.getsupprefcode(QStringLiteral("A100"), QStringLiteral("ACME")),
              QStringLiteral("ACC-99"));
    // Other accounts, sources and designs have nothing.
    EXPECT_EQ(engrave.getengrave(QStringLiteral("A101"), QStringLiteral("ACME"), QStringLiteral("ELITE")),
              QString());
    // "ELIT" is the beginning of a stored design, so a match by prefix would wrongly give E7.
    EXPECT_EQ(engrave.getengrave(QStringLiteral("A100"), QStringLiteral("ACME"), QStringLiteral("ELIT")),
              QString());
    EXPECT_EQ(engrave.getdata(QStringLiteral("A100"), QStringLiteral("ACME"), QStringLiteral("ELITE")),
              QStringLiteral("ACC-99|E7"));

    // No _ALTDES_ row exists yet, so this store has to insert one; the engraving store after it
    // has to overwrite the seeded E7.
    EXPECT_TRUE(engrave.setaltdesign(QStringLiteral("A100"), QStringLiteral("ACME"), QStringLiteral("Elite"),
                                     QStringLiteral("ELITE-HD")));
    EXPECT_TRUE(engrave.setengrave(QStringLiteral("A100"), QStringLiteral("ACME"), QStringLiteral("Elite"),
                                   QStringLiteral("E8")));
    EXPECT_TRUE(
        engrave.setsupprefcode(QStringLiteral("B200"), QStringLiteral("ACME"), QStringLiteral("B-1")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Setting FROM settings WHERE ID = '_ALTDES_A100-ACME-ELITE'")),
              QStringLiteral("ELITE-HD"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Setting FROM settings WHERE ID = '_ENGRAV_A100-ACME-ELITE'")),
              QStringLiteral("E8"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Setting FROM settings WHERE ID = '_SUPPREF_B200-ACME-'")),
              QStringLiteral("B-1"));
    // Three seeded rows plus the new _ALTDES_ and B200 rows make 5; a second engraving row for the
    // same design would make 6.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM settings")), QStringLiteral("5"));
    EXPECT_EQ(engrave.getdata(QStringLiteral("A100"), QStringLiteral("ACME"), QStringLiteral("ELITE")),
              QStringLiteral("ACC-99|E8|ELITE-HD"));
    // B200 has only a supplier reference, so the two empty parts behind it leave no delimiters.
    EXPECT_EQ(engrave.getdata(QStringLiteral("B200"), QStringLiteral("ACME"), QStringLiteral("ELITE")),
              QStringLiteral("B-1"));
    EXPECT_EQ(engrave.getdata(QStringLiteral("C300"), QStringLiteral("ACME"), QStringLiteral("ELITE")),
              QString());
    // Three successful stores give three entries, whether the row was inserted or overwritten.
    EXPECT_EQ(settings.changelist.size(), 3);
    EXPECT_TRUE(jarok()) << jarerror->errormess.toStdString();

    // Without the lab tables nothing is found and nothing is stored.
    labtables = nullptr;
    EXPECT_EQ(engrave.getengrave(QStringLiteral("A100"), QStringLiteral("ACME"), QStringLiteral("ELITE")),
              QString());
    // The settings object is still open here, so the refusal comes from the missing labtables and
    // the row keeps E8.
    EXPECT_FALSE(engrave.setengrave(QStringLiteral("A100"), QStringLiteral("ACME"), QStringLiteral("ELITE"),
                                    QStringLiteral("E9")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Setting FROM settings WHERE ID = '_ENGRAV_A100-ACME-ELITE'")),
              QStringLiteral("E8"));
}

// Runs every row both ways: the three parts must encode to the text, and the text must decode to
// the same three parts.
TEST(EngraveData, EncodeAndDecode)
{
    const struct {
        const char *ref, *code, *alt, *text;
    } cases[] = {
        {"ACC-99", "E7", "ELITE-HD", "ACC-99|E7|ELITE-HD"},
        {"ACC-99", "", "", "ACC-99"}, // trailing delimiters go
        {"ACC-99", "", "HD", "ACC-99||HD"},
        {"", "E7", "", "\"\"|E7"}, // an empty first item keeps its place
        {"", "", "", ""},
        {"A|B", "E|7", "", "\"A|B\"|\"E|7\""}, // an item holding the delimiter is quoted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zyengraveobj::encodedata(QLatin1String(c.ref), QLatin1String(c.code), QLatin1String(c.alt)),
                  QLatin1String(c.text));
        // The parts start as "x" so that decoding has to clear the ones the text lacks: "ACC-99"
        // must leave code and alt empty, not at their old value.
        QString ref = QStringLiteral("x"), code = QStringLiteral("x"), alt = QStringLiteral("x");
        zyengraveobj::decodedata(QLatin1String(c.text), ref, code, alt);
        EXPECT_EQ(ref, QLatin1String(c.ref));
        EXPECT_EQ(code, QLatin1String(c.code));
        EXPECT_EQ(alt, QLatin1String(c.alt));
    }
    // Parts past the third are dropped.
    QString ref, code, alt;
    zyengraveobj::decodedata(QStringLiteral("a|b|c|d"), ref, code, alt);
    EXPECT_EQ(alt, QStringLiteral("c"));
}

TEST(EngraveData, SourcesFromLensLines)
{
    // Lines are built with the catalogue's own encoder, so the test does not depend on the field
    // order of a line.
    auto lensline = [](const char *code, const char *manuf, const char *design) {
        lens_detaildefn ld;
        ld.incode = QLatin1String(code);
        ld.inmanuf = QLatin1String(manuf);
        ld.indesign = QLatin1String(design);
        return ld.lensencode();
    };
    // L2 and L4 differ only in the case of the source and L1 and L5 repeat one another, so five
    // lenses come down to three source and design pairs.
    const QStringList lines{lens_detaildefn::maketitlestring(QLatin1Char(',')),
                            lensline("L1", "Zeta", "Prog"),
                            lensline("L2", "Acme", "Elite"),
                            lensline("L3", "Acme", "Basic"),
                            lensline("L4", "acme", "Elite"),
                            QString(),
                            lensline("L5", "Zeta", "Prog")};
    zyengraveobj engrave;
    engrave.loadsources(lines);
    // The header line is no lens; a blank line adds nothing; letter case does not make a new entry.
    EXPECT_EQ(engrave.sourcelist.strings(), (QStringList{QStringLiteral("Acme"), QStringLiteral("Zeta")}));
    // Entries are "source=design" in sorted order, with the source spelled as in the earlier line:
    // "Acme" from L2, not "acme" from L4.
    EXPECT_EQ(engrave.designlist.strings(),
              (QStringList{QStringLiteral("Acme=Basic"), QStringLiteral("Acme=Elite"),
                           QStringLiteral("Zeta=Prog")}));
    EXPECT_TRUE(engrave.loadedsupplier.isEmpty());
}

} // namespace
