/*
 * Checks the small records shared across the catalogue: addresses, default settings, popular value
 * lists, laboratory targets and calculation results. Addresses go through two forms, one delimited
 * text and a set of prefixed names in a tnamevaluelist. The targets are loaded from a temporary
 * file that is rewritten during the test to show when it is read again.
 */
#include "cataloguetestutil.h"

#include "foundation/fileroutines.h"
#include "foundation/namevaluelist.h"
#include "labdata/catalogue/sharedrecords.h"

#include <QDir>
#include <QTemporaryDir>

using cataloguetest::CatalogueTest;

TEST_F(CatalogueTest, AddressTextAndStore)
{
    Addressdefn town;
    town.Town = QStringLiteral("Leeds");
    const QString text = town.AddressEncode();
    // An empty title is written as one space, so the text does not begin with its separator, and
    // it comes back as that space, not as empty.
    EXPECT_EQ(text, QStringLiteral(" |||||Leeds||||||||"));
    Addressdefn back;
    back.AddressDecode(text);
    EXPECT_EQ(back.Title, QStringLiteral(" "));
    EXPECT_EQ(back.Town, QStringLiteral("Leeds"));
    EXPECT_EQ(back.email, QString());

    Addressdefn full;
    full.Title = QStringLiteral("Dr");
    // The name contains the separator itself and must still come back whole, without shifting the
    // company and email behind it.
    full.LastName = QStringLiteral("Smith | Jones");
    full.Company = QStringLiteral("Optics");
    full.reference = QStringLiteral("R1");
    full.email = QStringLiteral("a@b.c");
    back.AddressDecode(full.AddressEncode());
    EXPECT_EQ(back.LastName, full.LastName);
    EXPECT_EQ(back.Company, full.Company);
    EXPECT_EQ(back.email, full.email);
    EXPECT_EQ(back.AddressEncode(), full.AddressEncode());

    Addressdefn company;
    company.Company = QStringLiteral("Optics");
    company.Town = QStringLiteral("Leeds");
    // Company and town alone do not make an address; adding the postcode does.
    EXPECT_FALSE(company.Addressset());
    company.PostCode = QStringLiteral("LS1");
    EXPECT_TRUE(company.Addressset());

    tnamevaluelist store;
    store.allowupdate = true;
    store.setnamevalue(QStringLiteral("DelTown"), QStringLiteral("York"));
    // This old value has no counterpart in the address written below, so WriteAddress must remove
    // the name; otherwise the next read would mix in the old county.
    store.setnamevalue(QStringLiteral("DelCounty"), QStringLiteral("North"));
    full.Town = QStringLiteral("Leeds");
    full.WriteAddress(store, QStringLiteral("Del"));
    EXPECT_EQ(store.getvalue(QStringLiteral("DelTown")), QStringLiteral("Leeds"));
    EXPECT_FALSE(store.namepresent(QStringLiteral("DelCounty")));
    // The reference is R1 in the record but is not stored under the prefix, so it reads back
    // empty.
    EXPECT_FALSE(store.namepresent(QStringLiteral("DelReference")));
    Addressdefn read;
    read.ReadAddress(store, QStringLiteral("Del"));
    EXPECT_EQ(read.LastName, full.LastName);
    EXPECT_EQ(read.email, full.email);
    EXPECT_EQ(read.County, QString());
    EXPECT_EQ(read.reference, QString());
}

TEST_F(CatalogueTest, DefaultsAndPopularLists)
{
    tDefaultsdefn d;
    d.loadthestandardsettings();
    EXPECT_EQ(QList<int>({d.defMaxInset, d.BifocalChangepoint, d.MaxDBl, d.MinPower, d.MaxPower, d.Maxcyl,
                          d.MaxAdd, d.MinAboveRim, d.LargeSphDiff}),
              QList<int>({10, 1000, 35, -3000, 3000, 1000, 800, 700, 8}));
    tDefaultsdefn source = d;
    source.MaxPrism = 400;
    source.LabCorridorAllowance = 200;
    source.Maxcyl = 600;
    tDefaultsdefn target;
    target.MaxPrism = 300;
    target.copyover(source);
    // The copy is partial: MaxPrism and LabCorridorAllowance keep the target's own values, while
    // Maxcyl is taken from the source.
    EXPECT_EQ(target.MaxPrism, 300);
    EXPECT_EQ(target.LabCorridorAllowance, 0);
    EXPECT_EQ(target.Maxcyl, 600);

    tPopularlistsdefn p;
    p.init();
    EXPECT_EQ(p.PopAxislist.size(), 8);
    EXPECT_EQ(p.PopMinusCylslist.at(1), QStringLiteral("-0.25"));
    EXPECT_EQ(p.PopDiaslist.size(), 6);
    p.done();
    EXPECT_TRUE(p.PopSphslist.isEmpty());

    IntelligentSupradefn supra;
    supra.RRxcent = 5;
    supra.LRxcent = 6;
    supra.clearsubs();
    EXPECT_EQ(supra.RRxcent + supra.LRxcent, 0);
}

TEST_F(CatalogueTest, LaboratoryTargetsFromTheirFile)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("targets.ini"));
    savelisttofile({QStringLiteral("[DAYS]"), QStringLiteral("FRAME=2.5"), QStringLiteral("PRODUCTION=3"),
                    QStringLiteral("[CAT]"), QStringLiteral("B=3"), QStringLiteral("A=12")},
                   file);
    labtargetdefn t;
    t.load(file);
    EXPECT_EQ(t.framearrivaldays, 250);
    EXPECT_EQ(t.basicproductiondays, 300);
    // Days are held in hundredths, 2.5 as 250. The category values are also padded to six places,
    // so that 300 sorts before 1200 as text.
    EXPECT_EQ(t.catvalues, QStringLiteral("   300=B|  1200=A"));
    // Loaded is the caller's to set; once set, the file is not read again.
    t.loaded = true;
    savelisttofile({QStringLiteral("[DAYS]"), QStringLiteral("FRAME=9")}, file);
    t.load(file);
    EXPECT_EQ(t.framearrivaldays, 250);
    // Clearing also resets loaded, which lets the next load read the rewritten file. That file has
    // no CAT section, so the category values end up empty.
    t.clear();
    t.load(file);
    EXPECT_EQ(t.framearrivaldays, 900);
    EXPECT_EQ(t.catvalues, QString());
}

TEST_F(CatalogueTest, CalculationResultText)
{
    tcalcresultsdefn r;
    r.cent = QStringLiteral("2.10");
    r.thick = QStringLiteral("5.5");
    r.catresults.Catdia[0] = 210;
    r.catresults.Catdia[25] = 390;
    r.catresults.Catedge = 150;
    r.benefit = -25;
    const QString text = r.asstring();
    const QStringList f = text.split(QLatin1Char(':'));
    // Five texts, 26 diameters and two closing values make 33 parts. Catdia[0] is therefore at 5
    // and Catdia[25] at 30, both as plain integers, while edge and benefit are written from
    // hundredths with two decimals.
    EXPECT_EQ(f.size(), 33);
    EXPECT_EQ(f.at(0), QStringLiteral("2.10"));
    EXPECT_EQ(f.at(1), QString());
    EXPECT_EQ(f.at(5), QStringLiteral("210"));
    EXPECT_EQ(f.at(30), QStringLiteral("390"));
    EXPECT_EQ(f.at(31), QStringLiteral("1.50"));
    EXPECT_EQ(f.at(32), QStringLiteral("-0.25"));
}
