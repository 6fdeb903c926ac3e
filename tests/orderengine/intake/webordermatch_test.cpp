// The product matching of the web order intake, procedure by procedure.

#include "intakefixture.h"

#include "orderengine/intake/weborderintake.h"

#include "labdata/tables/qvluserdefn.h"

namespace
{

// Runs the matching steps of tweborderintake one by one. The inset and treatment checks are static
// and take plain texts, while the fixture tests hand setorder an order, a session and a shape and
// then change these directly. Because matchlenses follows such later changes and writes into the
// same order record, results are read back from inp as well as from the intake's own fields.
TEST(WebOrderMatch, NearPdFromAnInset)
{
    struct {
        const char *pd;
        int inset;
        const char *nearpd;
    } const cases[] = {{"64.00", 250, "59.00"}, {"32.00", 250, "29.50"}, {"14.00", 250, "2.50"},
                       {"45.00", 250, "42.50"}, {"", 250, ""},           {"32.00", 0, ""}};
    // 64.00 loses the 2.50 mm inset twice and gives 59.00, while 45.00 and 32.00 lose it once. For
    // 14.00 the result is the inset itself, and an empty PD or a zero inset gives empty text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pd);
        EXPECT_EQ(tweborderintake::nearpdfrominset(QString::fromLatin1(c.pd), c.inset),
                  QString::fromLatin1(c.nearpd));
    }
}

TEST(WebOrderMatch, TreatmentAllowedMessages)
{
    struct {
        const char *allowed, *code, *brand, *message;
    } const cases[] = {
        {"0", "HMC", "", "Treatment not allowed"},
        {"0", "", "", "Invalid AR Coating"},    // no code: only the item test speaks
        {"1", "HMC", "", ""},                   // an empty brand counts as "1"
        {"BRANDA:BRANDB", "HMC", "brandb", ""}, // brand items compared ignoring case
        {"BRANDA", "HMC", "OTHER", "Invalid AR Coating"},
        {"HMC:XYZ", "HMC", "OTHER", ""}, // the code itself is allowed
        {"1", "OTHER", "OTHER", ""},     // allowed "1" with the brand equal to the code
        {"2", "HMC", "", "Invalid AR Coating"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.allowed) + " " + c.code + " " + c.brand);
        EXPECT_EQ(tweborderintake::treatmentallowedmessage(
                      QString::fromLatin1(c.allowed), QString::fromLatin1(c.code),
                      QString::fromLatin1(c.brand), QStringLiteral("AR Coating")),
                  QString::fromLatin1(c.message));
    }
}

class WebOrderMatchStore : public IntakeStore
{
protected:
    void SetUp() override
    {
        IntakeStore::SetUp();
        intake = std::make_unique<tweborderintake>(store);
        intake->setorder(list, inp, session, shape, false);
    }
    QStringList list;
    tInputdefn inp;
    usersessiondefn session;
    tradiilist shape;
    // Declared last, so it is destroyed before the order objects that setorder was given.
    std::unique_ptr<tweborderintake> intake;
};

TEST_F(WebOrderMatchStore, TreatmentsAreFoundByCodeOrDescription)
{
    EXPECT_TRUE(intake->findtreatment(QStringLiteral("hmc")));
    EXPECT_EQ(intake->treatitem.incode, QStringLiteral("HMC"));
    EXPECT_TRUE(intake->findtreatment(QStringLiteral("brown TINT")));
    EXPECT_EQ(intake->treatitem.incode, QStringLiteral("BRN"));
    // Empty text counts as found, unlike an unknown one.
    EXPECT_TRUE(intake->findtreatment(QString()));
    EXPECT_FALSE(intake->findtreatment(QStringLiteral("NOPE")));
}

TEST_F(WebOrderMatchStore, LensRouteDecidesWhetherAMatchingLineResolvesTheEye)
{
    inp.rsph = inp.lsph = QStringLiteral("1.00");
    struct {
        const char *route;
        bool resolved;
        bool nosend;
    } const cases[] = {{"", true, false}, {"labx", true, false}, {"OTHER", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route);
        session.LabLensRoute = QString::fromLatin1(c.route);
        inp.NoSendOrder = false;
        // The intake is shared by the passes, so both eyes start blank; otherwise a resolved eye
        // from the route before could pass for a new result.
        intake->eyes[0] = {};
        intake->eyes[1] = {};
        intake->eyes[0].lenscodetext = intake->eyes[1].lenscodetext = QStringLiteral("sv15");
        intake->matchlenses();
        EXPECT_EQ(intake->eyes[0].resolved, c.resolved);
        // The lens code is written even when the route leaves the eye unresolved.
        EXPECT_EQ(inp.rlenscode, QStringLiteral("SV15"));
        EXPECT_EQ(inp.NoSendOrder, c.nosend);
    }
}

TEST_F(WebOrderMatchStore, InsetsComeFromTheRangeOfTheDiameterOrTheFirstOtherOne)
{
    double rxstep = 0;
    int fittv = 0, fitth = 0;
    EXPECT_EQ(intake->findlensinset(QStringLiteral("BIF15"), 70, rxstep, fittv, fitth), 250);
    EXPECT_EQ(fitth, 200);
    EXPECT_EQ(fittv, 400);
    // Zeroed because the call writes the fittings through its reference arguments.
    fittv = fitth = 0;
    EXPECT_EQ(intake->findlensinset(QStringLiteral("BIF15"), 65, rxstep, fittv, fitth), 250)
        << "the fallback line";
    // SV15 has no range line to read, so the laboratory's default inset is returned.
    session.LabDefInset = 180;
    EXPECT_EQ(intake->findlensinset(QStringLiteral("SV15"), 65, rxstep, fittv, fitth), 180)
        << "no range line";
}

} // namespace
