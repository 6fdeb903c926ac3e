#include "calcjob.h"

#include "foundation/conversions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
bool haslog(const Tcalcsi &c, const QString &text)
{
    for (const QString &l : c.debuglog) {
        if (l.contains(text))
            return true;
    }
    return false;
}
} // namespace

TEST(CalcKnife, ProgressiveJobWithKnifeOvalAndCribRounds)
{
    for (int eye : {0, 1}) {
        SCOPED_TRACE(eye);
        Vessanorcalcdefn v;
        calcjob::progressivelensdata(v);
        Tcalcsi c;
        c.Vessanordata = &v;
        calcjob::fill(c, calcjob::progressivejob(eye), calcjob::frameshape(5400, 3800, 1000));
        EXPECT_EQ(c.SimpleCalculate(true), QString());
        const rxrecdefn &r = c.rxrec;
        EXPECT_TRUE(haslog(c, QStringLiteral("Ellipse data:")));
        EXPECT_GT(r.centsub, r.thinedge);
        EXPECT_GE(r.Ellw, r.Ellh);
        EXPECT_LE(r.Ellw, 7000);
        EXPECT_GT(r.minknifedia, 0);
        EXPECT_LE(r.minknifedia, 7000);
        EXPECT_EQ(r.Increaseforknife, 0); // asked increases end in a round of their own
        for (int a = 5; a <= 360; a += 5) {
            EXPECT_LE(r.blankknifedia[static_cast<size_t>(a)], 7000);
            EXPECT_GE(r.blankknifedia[static_cast<size_t>(a)], r.CalculatedMSU[static_cast<size_t>(a)]);
        }
        EXPECT_TRUE(c.CribShapePossible || c.MinCribRadius == 0);
    }
}

TEST(CalcKnife, ThinPlusBlankAsksForMoreCentreWithinTheLimits)
{
    Vessanorcalcdefn v;
    calcjob::progressivelensdata(v);
    v.KnifeAllowance = 60;
    v.AllowOval = false;
    v.ConsiderOvalinSubs = false;
    v.CribtoShape = false;
    Tcalcsi c;
    c.Vessanordata = &v;
    calcjob::job j = calcjob::progressivejob(0);
    j.sph = 500;
    calcjob::fill(c, j, calcjob::frameshape(4800, 3400, 360));
    c.SimpleCalculate(true);
    const rxrecdefn &r = c.rxrec;
    // The first round finds the knife edge short and asks for more centre; the next round takes it and
    // then leaves the knife edge at the allowance.
    EXPECT_TRUE(haslog(c, QStringLiteral("Increase thickness by")));
    EXPECT_TRUE(haslog(c, QStringLiteral("Min thick CD ")));
    EXPECT_TRUE(haslog(c, QStringLiteral("Increased for knife to")));
    EXPECT_GE(r.minknifeedge, 60);
    EXPECT_FALSE(r.Ovaledgeerror);
    EXPECT_EQ(r.Increaseforknife, 0);
    EXPECT_EQ(c.MinCribRadius, 0); // no crib shape without the lens data asking
}

TEST(CalcKnife, ShortKnifeEdgeAsksForTheShortfallUpToItsLimit)
{
    // A plano lens keeps the same surface change over every diameter, so the knife smoothing sets the
    // knife edge directly: centre + smoothing.
    struct row {
        int shortfall;
        const char *asked;
    };
    const row rows[] = {{35, "by 0.35"}, {120, "by 0.90"}};
    for (const row &w : rows) {
        SCOPED_TRACE(w.shortfall);
        Vessanorcalcdefn v;
        calcjob::progressivelensdata(v);
        v.AllowOval = false;
        v.ConsiderOvalinSubs = false;
        v.CribtoShape = false;
        v.KnifeAllowance = 60;
        Tcalcsi c;
        c.Vessanordata = &v;
        calcjob::job j;
        j.sph = 0;
        j.cyl = 0;
        calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
        // Find the centre the passes settle on, then smooth the knife so its edge falls short.
        {
            Tcalcsi probe;
            probe.Vessanordata = &v;
            v.KnifeAllowance = 0;
            calcjob::fill(probe, j, calcjob::frameshape(5200, 3600, 360));
            probe.SimpleCalculate(true);
            v.KnifeAllowance = 60;
            v.KnifeSmooth = 60 - w.shortfall - probe.rxrec.centsub;
        }
        c.SimpleCalculate(true);
        const QString edge = hundredthstostr(60 - w.shortfall);
        EXPECT_TRUE(haslog(c, QStringLiteral("\tIncrease thickness by ") + hundredthstostr(w.shortfall) +
                                  QStringLiteral(" as Knife edge ") + edge +
                                  QStringLiteral(" < Required Knife edge of 0.60")));
        EXPECT_TRUE(haslog(c, QStringLiteral("Min thick CD "))) << w.asked;
        bool asked = false;
        for (const QString &l : c.debuglog)
            asked =
                asked || (l.startsWith(QLatin1String("Min thick CD ")) && l.endsWith(QLatin1String(w.asked)));
        EXPECT_TRUE(asked);
        EXPECT_TRUE(haslog(c, QStringLiteral("Increased for knife to")));
    }
}

TEST(CalcKnife, KnifeOutsideTheBlankMakesNoOvalForTheKnife)
{
    Vessanorcalcdefn v;
    calcjob::progressivelensdata(v);
    Tcalcsi c;
    c.Vessanordata = &v;
    calcjob::job j;
    j.sph = -400;
    calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
    ASSERT_EQ(c.SimpleCalculate(true), QString());
    EXPECT_EQ(c.rxrec.minknifedia, 7000);
    EXPECT_FALSE(haslog(c, QStringLiteral("Make Oval for knife")));
    EXPECT_TRUE(haslog(c, QStringLiteral("Ellipse data:")));
    EXPECT_FALSE(c.CribShapePossible); // the knife never comes inside the blank
    EXPECT_EQ(c.MinCribRadius, 0);
    EXPECT_GE(c.rxrec.Ellw, c.rxrec.Ellh);
}

TEST(CalcKnife, SurfaceExportWritesBothEyesRays)
{
    QTemporaryDir dir;
    for (int eye : {0, 1}) {
        Vessanorcalcdefn v;
        calcjob::progressivelensdata(v);
        v.ForceMesh = true;
        Tcalcsi c;
        c.Vessanordata = &v;
        c.debugfolder = dir.path();
        calcjob::fill(c, calcjob::progressivejob(eye), calcjob::frameshape(5200, 3600, 360));
        ASSERT_EQ(c.SimpleCalculate(true), QString());
        ASSERT_TRUE(c.rxrec.frontxyzdata);
        // Ray 0 at the centre: the back lies the centre thickness below the reference plane.
        EXPECT_EQ((*c.rxrec.backxyzdata)[0][0].z, 1000 - c.rxrec.centsub);
        EXPECT_EQ((*c.rxrec.frontxyzdata)[0][1].y, 0);
        EXPECT_EQ((*c.rxrec.frontxyzdata)[eye == 1 ? 64 : 0][1].x, eye == 1 ? -200 : 200);
        EXPECT_TRUE(QFile::exists(
            QDir(dir.path())
                .filePath(eye == 1 ? QStringLiteral("lastxyz-L.txt") : QStringLiteral("lastxyz-R.txt"))));
    }
}

TEST(CalcRounds, PassesSettleAndIncreasesStayWithinTheirLimits)
{
    // Centre changes of 0.30, 0.12 and 0.04 mm: the fourth pass is the last of the round.
    EXPECT_FALSE(Tcalcsi::passessettled(1, 9999, false));
    EXPECT_FALSE(Tcalcsi::passessettled(2, 30, false));
    EXPECT_FALSE(Tcalcsi::passessettled(3, 12, false));
    EXPECT_TRUE(Tcalcsi::passessettled(4, 4, false));
    EXPECT_FALSE(Tcalcsi::passessettled(5, 14, false));
    EXPECT_TRUE(Tcalcsi::passessettled(6, 14, false));
    EXPECT_TRUE(Tcalcsi::passessettled(11, 100, false)); // a second round starting at pass 11 ends there
    EXPECT_TRUE(Tcalcsi::passessettled(1, 9999, true));  // a chart ends every round after one pass

    EXPECT_EQ(Tcalcsi::ovalincreaseshown(7), 10);
    EXPECT_EQ(Tcalcsi::ovalincreaseshown(0), 0);
    EXPECT_EQ(Tcalcsi::ovalincreaseshown(12), 12);
    EXPECT_EQ(Tcalcsi::centreforoval(300, 95), 380);
    EXPECT_EQ(Tcalcsi::centreforknife(300, 35), 335);
    EXPECT_EQ(Tcalcsi::centreforknife(300, 120), 390);

    EXPECT_DOUBLE_EQ(Tcalcsi::xsectionscale(400, 200), 0.05);
    EXPECT_DOUBLE_EQ(Tcalcsi::xsectionscale(400, 50), 0.025);
    Tcalcsi c;
    EXPECT_DOUBLE_EQ(c.msuscale(400, 200), 200.0 / 8000);
    c.DrawMSUSettings.ConventionalEdge = false;
    c.rxrec.msu = 6000;
    EXPECT_DOUBLE_EQ(c.msuscale(300, 300), 300.0 / 9500);
}

TEST(CalcKnife, NearZoneGrowsTheOutlineLeftAndDown)
{
    Vessanorcalcdefn v;
    calcjob::progressivelensdata(v);
    v.OvalNearPD = true;
    Tcalcsi c;
    c.Vessanordata = &v;
    calcjob::fill(c, calcjob::progressivejob(0), calcjob::frameshape(5200, 3600, 360));
    ASSERT_EQ(c.SimpleCalculate(true), QString());
    const rxrecdefn &r = c.rxrec;
    EXPECT_GT(r.nearmsu, 0);
    // Lower left the near outline lies 2.00 mm further out.
    EXPECT_GT(r.AdjustedShape[225], r.CalculatedMSU[225] + 200);
    EXPECT_GE(r.nearmsu, r.msu);
}

TEST(CalcOval, FittingKeepsAnOvalThatAlreadyClearsTheMinimumSize)
{
    Vessanorcalcdefn v;
    calcjob::progressivelensdata(v);
    Tcalcsi c;
    c.Vessanordata = &v;
    rxrecdefn &r = c.rxrec;
    r.msu = 5800;
    r.msuangle = 0;
    r.CalculatedMSU.fill(5800);
    r.minknifedia = 6500;
    r.minknifeang = 45;
    r.Ellw = 6000;
    r.Ellh = 6000;
    EXPECT_TRUE(c.ovalfitting());
    EXPECT_EQ(r.Ellw, 6000);
    EXPECT_EQ(r.Ellh, 6000);

    // A knife inside the oval shrinks it until the knife stays outside.
    r.minknifedia = 6200;
    r.Ellw = 6600;
    r.Ellh = 6400;
    EXPECT_TRUE(c.ovalfitting());
    const double a = 45 * M_PI / 180;
    const double rad =
        std::sqrt(std::pow(std::cos(a) * r.Ellw / 2, 2) + std::pow(std::sin(a) * r.Ellh / 2, 2));
    EXPECT_LE(2 * std::lround(rad), 6200);
    EXPECT_GE(r.Ellw, 5800 + 100);
}

TEST(CalcFinalEdges, DrillPointsOfBothDrilledFrameTypesKeepTheirEdge)
{
    // A plano lens: the thinning step would take the spare edge off every point, drill points too.
    struct framecase {
        int frametype;
        const char *name;
    };
    for (const framecase f : {framecase{3, "Rimless"}, framecase{8, "Thick Rimless"}}) {
        SCOPED_TRACE(f.name);
        Tcalcsi c;
        calcjob::job j;
        j.sph = 0;
        j.cyl = 0;
        j.axis = 0;
        j.frametype = f.frametype;
        calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
        EXPECT_EQ(c.SimpleCalculate(true), QString());
        const rxrecdefn &r = c.rxrec;
        ASSERT_EQ(r.frametype, QString::fromLatin1(f.name));
        for (size_t i : {size_t(361), size_t(362)}) {
            SCOPED_TRACE(i);
            EXPECT_GT(r.calcedge[i], 0);
            EXPECT_GE(r.edgesub[i], r.calcedge[i] - 10);
        }
    }
}
