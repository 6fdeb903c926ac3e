// The lists the product data store derives from its lens, treatment, frame and range lists, and the
// authorisation look-ups.

#include "productfixture.h"

#include "foundation/namevaluelist.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/catalogue/treatdetail.h"
#include "orderengine/order/inputdefn.h"

#include <QFileInfo>

namespace
{

class DerivedLists : public ProductStoreTest
{
protected:
    static QString lensline(const QString &code, const QString &descrip, const QString &tint = {},
                            const QString &design = {})
    {
        lens_detaildefn lens;
        lens.incode = code;
        lens.indescrip = descrip;
        lens.intint = tint;
        lens.indesign = design;
        lens.inmaterial = QStringLiteral("CR39");
        lens.instyle = QStringLiteral("Std");
        return lens.lensencode();
    }
    static QString frameline(const QString &code)
    {
        framedetaildefn frame;
        frame.incode = code;
        frame.indescrip = QStringLiteral("Frame ") + code;
        return frame.frameencode();
    }
    static QString rangeline(const QString &code, const QString &type, const QString &low1, const QString &upp1,
                             const QString &low2 = {}, const QString &upp2 = {})
    {
        rangesdetaildefn r;
        r.incode = code;
        r.india = QStringLiteral("70");
        r.inrangetype = type;
        r.inlowadd1 = low1;
        r.inuppadd1 = upp1;
        r.inlowadd2 = low2;
        r.inuppadd2 = upp2;
        return r.rangesencode();
    }
    const QString lenstitle = lens_detaildefn::maketitlestring(QLatin1Char(','));
    const QString treattitle = treatdetaildefn::maketitlestring(QLatin1Char(','));
};

TEST_F(DerivedLists, HeadersOnlyGiveOnlyTheTwoFixedDesignsAndBrandCodesZeroAndOneAreSkipped)
{
    put(QStringLiteral("Lenses.1"), {lenstitle});
    put(QStringLiteral("Treat.1"), {treattitle});
    store.Loadlenslist();
    store.LoadTreatlist();
    EXPECT_EQ(store.Alldesignlist, QStringList({"Other", "Regular"}));
    EXPECT_TRUE(store.Allmateriallist.isEmpty());
    EXPECT_TRUE(store.Alltreatbrandlist.isEmpty());

    put(QStringLiteral("Lenses.1"), {lenstitle, lensline("A1", "One", "1", "Prog"), lensline("A2", "Two", "GREY")});
    tdataobj data;
    data.filesfolder = store.filesfolder;
    data.Loadlenslist();
    data.LoadTreatlist();
    EXPECT_EQ(data.Alltreatbrandlist, QStringList({"GREY"}));
    EXPECT_EQ(data.Alldesignlist, QStringList({"Other", "Prog", "Regular"}));
    EXPECT_EQ(data.Allmateriallist, QStringList({"CR39"}));
}

TEST_F(DerivedLists, ProductListKeepsOneLinePerKey)
{
    put(QStringLiteral("Lenses.1"), {lenstitle, lensline("sv1", "Lens one")});
    put(QStringLiteral("Treat.1"), {treattitle});
    put(QStringLiteral("Frames.1"), {framedetaildefn::maketitlestring(QLatin1Char(',')), frameline("A"),
                                     frameline("A"), frameline("B"), frameline("A")});
    store.Loadlenslist();
    store.LoadTreatlist();
    store.LoadFramelist();
    store.MakeAllproductlist();
    EXPECT_EQ(store.Allproductlist.strings(), QStringList({"FA=Frame A", "FB=Frame B", "LSV1=Lens one"}));
}

TEST_F(DerivedLists, AllowedAddsCollectBothRangesIntoTheirSlotsAndAreSavedForTheNextRun)
{
    put(QStringLiteral("Lenses.1"), {lenstitle, lensline("PR", "Prog", {}, "Wide")});
    put(QStringLiteral("Ranges.1"), {rangesdetaildefn::maketitlestring(QLatin1Char(',')),
                                     rangeline("PR", "V", "1.00", "1.50", "2.00", "3.00"),
                                     rangeline("HIGH", "V", "17.00", "17.00"), rangeline("PR2", "V", "0.00", "0.00")});
    store.Loadlenslist();
    store.MakeAllowedAddlist();
    ASSERT_TRUE(store.AllowedAddnv);
    const tnamevaluelist &nv = *store.AllowedAddnv;
    for (int k = 0; k <= 64; ++k) {
        const QString step = hundredthstostr(k * 25);
        const bool expected = k == 4 || k == 5 || k == 6 || k == 8 || k == 10 || k == 12;
        SCOPED_TRACE(step.toStdString());
        EXPECT_EQ(nv.getvalue("CODE" + step), expected ? QStringLiteral("PR") : QString());
        EXPECT_EQ(nv.getvalue("DES" + step), expected ? QStringLiteral("Wide") : QString());
    }
    EXPECT_EQ(QFileInfo(store.AllowedAddfilename).fileName(), QStringLiteral("AllowedAdds.txt"));
    ASSERT_TRUE(QFileInfo::exists(store.AllowedAddfilename));

    // A later run reads the saved table instead of the ranges.
    tdataobj later;
    later.filesfolder = store.filesfolder;
    later.MakeAllowedAddlist();
    ASSERT_TRUE(later.AllowedAddnv);
    EXPECT_EQ(later.AllowedAddnv->getvalue("CODE" + hundredthstostr(200)), QStringLiteral("PR"));
}

TEST_F(DerivedLists, AdditionAboveSixteenLandsInTheLastSlot)
{
    put(QStringLiteral("Lenses.1"), {lenstitle, lensline("HIGH", "High add")});
    put(QStringLiteral("Ranges.1"),
        {rangesdetaildefn::maketitlestring(QLatin1Char(',')), rangeline("HIGH", "V", "17.00", "17.00")});
    store.Loadlenslist();
    store.MakeAllowedAddlist();
    EXPECT_EQ(store.AllowedAddnv->getvalue("CODE" + hundredthstostr(1600)), QStringLiteral("HIGH"));
}

TEST_F(DerivedLists, StockDescriptionMakesALensFinishedWhateverItsRange)
{
    put(QStringLiteral("Lenses.1"), {lenstitle, lensline("ST1", "Stock lens (st)"), lensline("RX1", "Rx lens"),
                                     lensline("FIN", "Finished")});
    put(QStringLiteral("Ranges.1"), {rangesdetaildefn::maketitlestring(QLatin1Char(',')),
                                     rangeline("RX1", "S", "0.00", "0.00"), rangeline("FIN", "F", "0.00", "0.00")});
    store.MakeFinishedlenslist();
    EXPECT_EQ(store.Finishedlenslist, QStringList({"FIN=Finished", "ST1=Stock lens (st)"}));
    EXPECT_EQ(store.SFlenslist, QStringList({"RX1=Rx lens"}));
    ASSERT_TRUE(store.Finishedlensnv);
    EXPECT_EQ(store.Finishedlensnv->getvalue("ST1"), QStringLiteral("Stock lens (st)"));
    EXPECT_EQ(store.Finishedclasslist, QStringList({"CR39=FIN;ST1"}));
}

TEST_F(DerivedLists, AuthorisationComparesWholeEntriesFromTheHighestVersion)
{
    put(QStringLiteral("Authorisation_codes.1"), {"OLD"});
    put(QStringLiteral("Authorisation_codes.2"), {"XAB", "Maker"});
    store.LoadLensesNeedingAuthorisation();
    EXPECT_EQ(store.LensesneedingAuthorisation, QStringLiteral("XAB|Maker||"));
    struct tcase {
        const char *code, *manuf;
        bool needed;
    };
    for (const tcase c : std::vector<tcase>{{"XAB", "", true},
                                            {"xab", "", true},
                                            {"AB", "", false}, // a substring of a listed code is not listed
                                            {"OLD", "", false},
                                            {"ZZ", "MAKER", true},
                                            {"ZZ", "Make", false},
                                            {"", "", false}}) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.manuf);
        EXPECT_EQ(store.LensNeedAuthorisation(QString::fromLatin1(c.code), QString::fromLatin1(c.manuf)), c.needed);
    }
}

TEST_F(DerivedLists, AuthorisationAsksEveryEyeWithAPrescription)
{
    put(QStringLiteral("Authorisation_codes.txt"), {"SPECIAL"});
    store.LoadLensesNeedingAuthorisation();
    struct tcase {
        const char *name;
        const char *rcode, *rsph, *lcode, *lsph, *authorisation;
        bool needed;
    };
    for (const tcase c : std::vector<tcase>{
             {"right eye", "SPECIAL", "1.00", "", "", "", true},
             {"left only, same code as the empty right eye", "SPECIAL", "", "SPECIAL", "-2.00", "", true},
             {"left only, own code", "PLAIN", "", "SPECIAL", "-2.00", "", true},
             {"no prescription", "SPECIAL", "", "SPECIAL", "", "", false},
             {"authorised", "SPECIAL", "1.00", "SPECIAL", "1.00", "OK123", false},
             {"plain lenses", "PLAIN", "1.00", "PLAIN", "1.00", "", false}}) {
        SCOPED_TRACE(c.name);
        tInputdefn inp;
        inp.rlenscode = QString::fromLatin1(c.rcode);
        inp.rsph = QString::fromLatin1(c.rsph);
        inp.llenscode = QString::fromLatin1(c.lcode);
        inp.lsph = QString::fromLatin1(c.lsph);
        inp.Authorisation = QString::fromLatin1(c.authorisation);
        EXPECT_EQ(store.AuthorisationNeeded(inp), c.needed);
    }
}

TEST_F(DerivedLists, FreeFormAndExtendedAnswerNothingWithoutTheirData)
{
    EXPECT_FALSE(store.isFreeForm(QStringLiteral("FF1")));
    EXPECT_TRUE(store.FindExtended(QStringLiteral("FF1")).isEmpty());
    store.FFLenses = std::make_unique<QStringList>(QStringList{"FF1=Engine 2"});
    EXPECT_TRUE(store.isFreeForm(QStringLiteral(" ff1 ")));
    EXPECT_FALSE(store.isFreeForm(QStringLiteral("FF")));
}

} // namespace
