#include "cataloguetestutil.h"

#include "labdata/catalogue/glazedata.h"
#include "labdata/catalogue/glazingcorrection.h"

using cataloguetest::CatalogueTest;

TEST_F(CatalogueTest, GlazingDefaultsByPower)
{
    zyglazedatadefn g;
    g.powerdelim = QLatin1Char(';');
    g.powertitle = QStringLiteral("Name;Low;High;BEVEL;POLISH");
    g.powervals = {QStringLiteral("minus;-4.00;-0.01;G;1"), QStringLiteral("plus;0.00;4.00;B;0"),
                   QStringLiteral("wide;-10.00;10.00;W;9;extra")};
    struct row {
        int power;
        QStringList expected;
    };
    const row rows[] = {
        {0, {QStringLiteral("BEVEL=B"), QStringLiteral("POLISH=0")}},
        {-1, {QStringLiteral("BEVEL=G"), QStringLiteral("POLISH=1")}},
        {-400, {QStringLiteral("BEVEL=G"), QStringLiteral("POLISH=1")}}, // both ends belong to the line
        {400, {QStringLiteral("BEVEL=B"), QStringLiteral("POLISH=0")}},
        // Overlapping lines: the first that holds the power wins; a title too short gives an empty name.
        {500, {QStringLiteral("BEVEL=W"), QStringLiteral("POLISH=9"), QStringLiteral("=extra")}},
        {1001, {}},
    };
    QStringList found{QStringLiteral("stale")};
    for (const row &r : rows) {
        SCOPED_TRACE(r.power);
        g.finddefaultsforpower(r.power, found);
        EXPECT_EQ(found, r.expected);
    }

    // A blank or broken line is no range for plano lenses: the real line after it answers.
    g.powervals.prepend(QString());
    g.powervals.prepend(QStringLiteral("note;;"));
    g.finddefaultsforpower(0, found);
    EXPECT_EQ(found, QStringList({QStringLiteral("BEVEL=B"), QStringLiteral("POLISH=0")}));

    // A quoted value may hold the delimiter.
    g.powervals = {QStringLiteral("q;-1.00;1.00;\"a;b\";1")};
    g.finddefaultsforpower(0, found);
    EXPECT_EQ(found, QStringList({QStringLiteral("BEVEL=a;b"), QStringLiteral("POLISH=1")}));

    g.powerdelim = QChar();
    g.finddefaultsforpower(0, found);
    EXPECT_TRUE(found.isEmpty());
    g.powerdelim = QLatin1Char(';');
    g.powervals.clear();
    g.finddefaultsforpower(0, found);
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(CatalogueTest, GlazingDefaultsLifeCycle)
{
    ASSERT_NE(globalglazedata, nullptr); // made when the library starts
    EXPECT_TRUE(globalglazedata->bcocisfcoc);
    EXPECT_EQ(globalglazedata->customercorr, nullptr);

    tGlazingcorrection *const saved = globalglazedata->customercorr;
    // Without the switch shut-down leaves the corrections to their owner.
    tGlazingcorrection kept;
    globalglazedata->customercorr = &kept;
    glazedatashutdown();
    EXPECT_EQ(globalglazedata, nullptr);
    glazedatastartup();
    ASSERT_NE(globalglazedata, nullptr);
    EXPECT_EQ(globalglazedata->customercorr, nullptr);

    // With it they go with the defaults (the address sanitizer shows a leak otherwise).
    freecustomercorr = true;
    globalglazedata->customercorr = new tGlazingcorrection;
    glazedatashutdown();
    freecustomercorr = false;
    glazedatastartup();
    globalglazedata->customercorr = saved;
}
