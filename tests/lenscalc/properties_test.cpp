// Properties that hold for any prescription and shape, run over generated inputs.

#include "calcjob.h"
#include "lenscalc/calcmath.h"
#include "sweepjobs.h"

#include "foundation/conversions.h"
#include "platform/formatsettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace
{

struct generated {
    calcjob::job job;
    int shapea = 0, shapeb = 0, points = 0;
    double skew = 0;
};

std::vector<generated> generate(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<generated> out;
    for (int i = 0; i < count; ++i) {
        generated g;
        g.shapea = pick(40, 62) * 100;
        g.shapeb = pick(24, std::min(48, g.shapea / 100 - 6)) * 100;
        g.points = pick(0, 2) == 0 ? 1000 : pick(90, 400);
        g.skew = pick(-8, 8) / 100.0;
        calcjob::job &j = g.job;
        j.sph = pick(-32, 24) * 25;
        j.cyl = -pick(0, 12) * 25;
        j.axis = pick(0, 180);
        j.lensform = pick(0, 3) == 0 ? 4 : 1;
        j.add = j.lensform == 4 ? pick(3, 12) * 25 : 0;
        j.index = std::array<int, 4>{1500, 1530, 1600, 1670}[static_cast<size_t>(pick(0, 3))];
        j.pd = pick(58, 74) * 50;
        j.ht = pick(16, 26) * 100;
        j.a = g.shapea;
        j.b = g.shapeb;
        j.dbl = pick(14, 22) * 100;
        j.frametype = pick(0, 4);
        if (pick(0, 4) == 0) {
            j.hprism = pick(1, 8) * 25;
            j.hpdir = pick(0, 1) ? "IN" : "OUT";
        }
        out.push_back(g);
    }
    return out;
}

struct outcome {
    QString error;
    rxrecdefn rec;
};

outcome calculate(const calcjob::job &j, const tradiilist &shape, Vessanorcalcdefn *lensdata = nullptr)
{
    Tcalcsi c;
    c.Vessanordata = lensdata;
    calcjob::fill(c, j, shape);
    outcome o;
    o.error = c.SimpleCalculate(true);
    o.rec = c.rxrec;
    return o;
}

} // namespace

TEST(CalcProperties, MirroredLeftEyeGivesTheSameLens)
{
    // The engine works the left eye in the right eye's orientation: its shape comes mirrored into that
    // orientation and its axis and prism base are mirrored on the way in. A left eye that mirrors the
    // right one (axis 180 - axis, the same nasal prism) therefore gives the same centre, and edges that
    // mirror the right eye's in the frame.
    for (const generated &g : generate(150, 11)) {
        const tradiilist shape = calcjob::frameshape(g.shapea, g.shapeb, g.points, g.skew);
        calcjob::job left = g.job;
        left.eyecode = 1;
        left.axis = left.axis == 0 ? 0 : 180 - left.axis;
        const outcome r = calculate(g.job, shape);
        const outcome l = calculate(left, shape);
        ASSERT_EQ(r.error, QString());
        ASSERT_EQ(l.error, QString());
        SCOPED_TRACE(testing::Message()
                     << "sph " << g.job.sph << " cyl " << g.job.cyl << " axis " << g.job.axis);
        EXPECT_EQ(l.rec.centsub, r.rec.centsub);
        EXPECT_EQ(l.rec.msu, r.rec.msu);
        for (int i = 1; i <= 360; ++i)
            ASSERT_EQ(l.rec.edgesub[static_cast<size_t>(i)], r.rec.edgesub[static_cast<size_t>(i)]) << i;
    }
}

TEST(CalcProperties, PlanoLensIsEvenlyThick)
{
    for (const generated &g : generate(120, 23)) {
        calcjob::job j = g.job;
        j.sph = 0;
        j.cyl = 0;
        j.add = 0;
        j.lensform = 1;
        j.hprism = 0;
        const outcome o = calculate(j, calcjob::frameshape(g.shapea, g.shapeb, g.points, g.skew));
        ASSERT_EQ(o.error, QString());
        // The front is compensated for the thickness, so the back is a few hundredths flatter than
        // the front: the edges stay within 0.10 mm of the centre.
        for (int i = 1; i <= 360; ++i)
            ASSERT_LE(std::abs(o.rec.edgesub[static_cast<size_t>(i)] - o.rec.centsub), 10) << i;
    }
}

TEST(CalcProperties, MoreMinusPowerNeverThinsTheEdge)
{
    for (const generated &g : generate(120, 37)) {
        calcjob::job j = g.job;
        j.lensform = 1;
        j.add = 0;
        j.index = 1500;
        j.sph = std::min(j.sph, -100);
        const tradiilist shape = calcjob::frameshape(g.shapea, g.shapeb, g.points, g.skew);
        const outcome a = calculate(j, shape);
        j.sph -= 25;
        const outcome b = calculate(j, shape);
        ASSERT_EQ(a.error, QString());
        ASSERT_EQ(b.error, QString());
        SCOPED_TRACE(testing::Message() << "sph " << j.sph);
        EXPECT_GE(b.rec.thinedge, a.rec.thinedge);
        // Where the standard front steps to a flatter curve the sags change shape and the thick edge
        // may drop; with the same front more minus power always thickens it.
        if (b.rec.front == a.rec.front) {
            EXPECT_GE(b.rec.thickedge, a.rec.thickedge);
        }
    }
}

TEST(CalcProperties, MinimumSizeUncutCoversTheShape)
{
    int k = 0;
    for (const generated &g : generate(150, 41)) {
        // Every third job also runs the knife, oval and crib rounds of a lens product.
        Vessanorcalcdefn lensdata;
        calcjob::progressivelensdata(lensdata);
        lensdata.KnifeAllowance = 20 + 10 * (k % 5);
        lensdata.OvalDiffLimit = (k % 2) * 1000;
        const outcome o = calculate(g.job, calcjob::frameshape(g.shapea, g.shapeb, g.points, g.skew),
                                    k++ % 3 == 0 ? &lensdata : nullptr);
        ASSERT_EQ(o.error, QString());
        if (o.rec.Ellw != 0) {
            EXPECT_GE(o.rec.Ellw, o.rec.Ellh);
            EXPECT_LE(o.rec.Ellw, 7000);
        }
        for (int i = 1; i <= 360; ++i) {
            const double a = i * M_PI / 180;
            const int r = o.rec.shaperadius[static_cast<size_t>(i)];
            const double dx = std::cos(a) * r - o.rec.hmove;
            const double dy = std::sin(a) * r - o.rec.vmove;
            ASSERT_GE(o.rec.msu, 2 * std::hypot(dx, dy) - 4) << i;
            ASSERT_GE(o.rec.msu, o.rec.CalculatedMSU[static_cast<size_t>(i)]);
        }
    }
}

TEST(CalcProperties, ResultsDoNotDependOnTheDecimalMark)
{
    const std::vector<generated> inputs = generate(100, 53);
    std::vector<outcome> dot;
    for (const generated &g : inputs)
        dot.push_back(calculate(g.job, calcjob::frameshape(g.shapea, g.shapeb, g.points, g.skew)));
    FormatGlobalsScope keep;
    platform::FormatSettings fs = platform::userFormatSettings();
    fs.decimalSeparator = QLatin1Char(',');
    fs.thousandSeparator = QLatin1Char('.');
    platform::ScopedUserFormatSettings user(fs);
    systemlocalecopy.decimalSeparator = QLatin1Char(',');
    for (size_t k = 0; k < inputs.size(); ++k) {
        const generated &g = inputs[k];
        const outcome comma = calculate(g.job, calcjob::frameshape(g.shapea, g.shapeb, g.points, g.skew));
        ASSERT_EQ(comma.error, dot[k].error);
        EXPECT_EQ(comma.rec.centsub, dot[k].rec.centsub);
        EXPECT_EQ(comma.rec.front, dot[k].rec.front);
        EXPECT_EQ(comma.rec.CurveA, dot[k].rec.CurveA);
        EXPECT_EQ(comma.rec.shapea, dot[k].rec.shapea);
        EXPECT_EQ(comma.rec.msu, dot[k].rec.msu);
        EXPECT_EQ(comma.rec.edgesub, dot[k].rec.edgesub);
    }
}

TEST(CalcProperties, KeepingTheLogChangesNoFigure)
{
    // Without the log the engine takes shortcuts through the passes that the log would have to show;
    // every figure comes out as it does with the log kept. Lens data with the knife and oval rounds on
    // moves the centre after the passes, which the shortcuts must carry over too.
    Vessanorcalcdefn lensdata;
    calcjob::progressivelensdata(lensdata);
    for (int allowance : {20, 60}) {
        lensdata.KnifeAllowance = allowance;
        for (const generated &g : generate(60, 71 + static_cast<unsigned>(allowance))) {
            const tradiilist shape = calcjob::frameshape(g.shapea, g.shapeb, g.points, g.skew);
            rxrecdefn rec[2];
            for (bool keep : {true, false}) {
                Tcalcsi c;
                c.Vessanordata = &lensdata;
                c.keeplog = keep;
                calcjob::fill(c, g.job, shape);
                ASSERT_EQ(c.SimpleCalculate(true), QString());
                rec[keep ? 0 : 1] = c.rxrec;
            }
            const rxrecdefn &kept = rec[0], &unlogged = rec[1];
            SCOPED_TRACE(testing::Message() << "sph " << g.job.sph << " cyl " << g.job.cyl << " form "
                                            << g.job.lensform << " knife allowance " << allowance);
            EXPECT_EQ(unlogged.centsub, kept.centsub);
            EXPECT_EQ(unlogged.startpower, kept.startpower);
            EXPECT_EQ(unlogged.f2, kept.f2);
            EXPECT_EQ(unlogged.msu, kept.msu);
            EXPECT_EQ(unlogged.minknifedia, kept.minknifedia);
            EXPECT_EQ(unlogged.Ellw, kept.Ellw);
            EXPECT_EQ(unlogged.Ellh, kept.Ellh);
            EXPECT_EQ(unlogged.calcedge, kept.calcedge);
            EXPECT_EQ(unlogged.calccent, kept.calccent);
            EXPECT_EQ(unlogged.edgesub, kept.edgesub);
            EXPECT_EQ(unlogged.subchange, kept.subchange);
            EXPECT_EQ(unlogged.blankknifedia, kept.blankknifedia);
        }
    }
}

TEST(CalcProperties, KeepingTheLogChangesNoFigureOfAnyKindOfJob)
{
    // The shortcuts taken without the log (passes and knife points taken over, log lines not made)
    // over jobs of every kind the engine meets: each prints every figure as it does with the log kept.
    sweepjobs::generator g(20261213);
    for (int i = 0; i < 600; ++i) {
        QString text[2];
        sweepjobs::generator next = g;
        for (bool keep : {true, false}) {
            sweepjobs::generator draw = g;
            Vessanorcalcdefn v;
            Tcalcsi c;
            sweepjobs::setup(draw, c, v, keep);
            QTextStream out(&text[keep ? 0 : 1]);
            out << c.SimpleCalculate(true) << '\n';
            sweepjobs::putfigures(out, c);
            next = draw;
        }
        ASSERT_EQ(text[1].toStdString(), text[0].toStdString()) << "job " << i;
        g = next;
    }
}

TEST(CalcProperties, AGuessedPointAngleIsTheArcTangentsOrNone)
{
    // The points' angles are told from a guess and the tangents either side of it: the answer is
    // the rounded arc tangent's or none, on points of every quadrant, on the axes, and on points whose
    // angle lies a hair either side of a half degree (where rounding the arc tangent decides).
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coordinate(-9000, 9000);
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 200000; ++i)
        points.emplace_back(coordinate(rng), coordinate(rng));
    for (int half = -360; half < 360; ++half) {
        const double t = (half + 0.5) * std::numbers::pi / 180.0;
        for (int r : {1000, 4321, 9000, 65000, 1000000, 1000000000})
            points.emplace_back(static_cast<int>(std::lround(r * std::cos(t))),
                                static_cast<int>(std::lround(r * std::sin(t))));
    }
    for (int v : {0, 1, -1, 5000})
        for (int w : {0, 1, -1, 5000})
            points.emplace_back(v, w);
    int told = 0;
    for (const auto &[x, y] : points) {
        const int exact = calcmath::rnd(pointangle(x, y));
        for (int guess : {exact, exact - 1, exact + 1, exact + 180, 0, 360}) {
            const int got = calcmath::roundedpointangleif(x, y, guess);
            if (got != -1) {
                ASSERT_EQ(got, exact) << x << ',' << y << " guess " << guess;
                ++told;
            }
        }
    }
    // A right guess is told for all but the points on the axes or too near a half degree.
    EXPECT_GT(told, 195000);
}

TEST(CalcProperties, WholeNumberQuotientsRoundAsTheDoubleQuotient)
{
    // Halves go to the even neighbour on both sides of zero; every other quotient to the nearest.
    for (int by : {2, 50, 100, 7})
        for (int n = -20000; n <= 20000; ++n)
            ASSERT_EQ(calcmath::rnddiv(n, by), calcmath::rnd(n / static_cast<double>(by))) << n << '/' << by;
    for (int n : {INT_MIN, INT_MIN + 25, INT_MAX, INT_MAX - 25})
        EXPECT_EQ(calcmath::rnddiv(n, 50), calcmath::rnd(n / 50.0)) << n;
}
