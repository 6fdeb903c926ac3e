/*
 * Drives the calculation engine at several depths: setters and input checks, single steps such as
 * calcmsu and calchmovevmove, and whole jobs through SimpleCalculate, which repeats thickness
 * passes until the centre settles. A whole job is filled from calcjob.h, a few fields are changed,
 * and the outcome is read from rxrec, errorlist or debuglog. Several inner choices are checked
 * through their log text, so rewording a log line can fail a test here. Lengths and powers are in
 * hundredths and an index is in thousandths, but nominal and effective diameters are whole
 * millimetres.
 */
#include "calcjob.h"

#include "lenscalc/calcresults.h"

#include "foundation/conversions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Matches any part of a line, so a short text also finds longer ones: Pass 1 would match Pass 10.
bool haslog(const Tcalcsi &c, const QString &text)
{
    for (const QString &l : c.debuglog) {
        if (l.contains(text))
            return true;
    }
    return false;
}

// An engine with a round outline of the radius ready for a single thickness pass.
void roundoutline(Tcalcsi &c, int radius)
{
    // calcmsu is called directly on this engine, without the setters or SimpleCalculate, so the
    // outline and the record fields are filled by hand.
    c.Radiilist.clear();
    for (int i = 0; i < 360; ++i)
        c.Radiilist.addradiilist(i, radius);
    c.rxrec.refindex = 1500;
    c.rxrec.frametype = QStringLiteral("Plastic");
    c.rxrec.lensform = QLatin1Char('1');
    c.Indexconversion = 1;
}

} // namespace

TEST(CalcEngine, SettersRoundAndStore)
{
    Tcalcsi c;
    c.setrequest(0, 300, 150);
    // A requested front of 0 means no request and is kept as -9999.
    EXPECT_EQ(c.rxrec.requestfront, -9999);
    EXPECT_EQ(c.rxrec.requestcent, 300);
    c.setrxcalculation(65, 0, 137, -63, 90, 212, 3125, 2226, 3);
    // Powers go to the nearest quarter: 1.37 is 5.48 steps and becomes 1.25, 2.12 is 8.48 steps
    // and becomes 2.00. The one PD argument fills both far and near, and the height 22.26 moves to
    // 22.50.
    EXPECT_EQ(c.rxrec.sph, 125);
    EXPECT_EQ(c.rxrec.cyl, -75); // -2.52 quarter steps: halves to even
    EXPECT_EQ(c.rxrec.add, 200);
    EXPECT_EQ(c.rxrec.farpd, 3100);
    EXPECT_EQ(c.rxrec.nearpd, 3100);
    EXPECT_EQ(c.rxrec.ht, 2250);
    EXPECT_EQ(c.rxrec.htdir, QLatin1Char('3'));
    c.setlensdata(4, 1600);
    EXPECT_EQ(c.rxrec.lensform, QLatin1Char('4'));
    c.setblank(-250, 400);
    EXPECT_TRUE(c.rxrec.blankpositionspecified);

    tcalcresultsconfigdefn config;
    config.fullsize = true;
    config.rstockcent = QStringLiteral("2.5");
    // rstockcent belongs to the right eye, code 0. loadconfig chooses by the eye code, so the code
    // has to be set before the call: the left eye finds no stock centre, the right eye reads 2.5
    // as 250.
    c.rxrec.eyecode = 1;
    c.loadconfig(config);
    EXPECT_TRUE(c.RoundBlank);
    EXPECT_FALSE(c.ExternalResultsProvided);
    c.rxrec.eyecode = 0;
    c.loadconfig(config);
    EXPECT_TRUE(c.ExternalResultsProvided);
    EXPECT_EQ(c.ExternalResultsdata.Cent_Subs, 250);
}

TEST(CalcEngine, FreeingWritesTheLogIntoItsFolder)
{
    QTemporaryDir dir;
    {
        // The log is written when the engine is destroyed, hence the inner block. The folder is
        // declared outside it and so still exists at that moment.
        Tcalcsi c;
        c.debugfolder = dir.path();
        c.addlog(QStringLiteral("line one"));
        c.addlog(QString());
    }
    QFile f(QDir(dir.path()).filePath(QStringLiteral("Last-calc.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("line one"));
    {
        Tcalcsi c;
        // debugsource replaces Last in the file name. The file appears even though nothing was
        // logged.
        c.debugsource = QStringLiteral("R123");
        c.debugfolder = dir.path();
    }
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("R123-calc.log"))));
}

TEST(CalcEngine, ValidationMessages)
{
    struct row {
        const char *what;
        std::function<void(rxrecdefn &)> change;
        const char *message; // null: passes
    };
    // The changes start from a job that passes, so a failure comes from the fields named in the
    // row. Limits are inclusive: -41.00 passes and -41.25 does not. Powers step by eighths cut to
    // hundredths, so 2.125 is entered as 212, while 210 is no step.
    const std::vector<row> rows = {
        {"sph -41.00", [](rxrecdefn &r) { r.sph = -4100; }, nullptr},
        {"sph -41.25", [](rxrecdefn &r) { r.sph = -4125; }, "Sph Below Minimum value -41"},
        {"sph 2.12", [](rxrecdefn &r) { r.sph = 212; }, nullptr},
        {"sph 2.10", [](rxrecdefn &r) { r.sph = 210; }, "Sph In Wrong steps 0.12"},
        {"hprism only",
         [](rxrecdefn &r) {
             r.hprism = 110;
             r.hpdir = "IN";
         },
         "Horizontal Prism In Wrong steps 0.12"},
        {"both prisms",
         [](rxrecdefn &r) {
             // The same 110 that fails alone passes once a vertical prism is present.
             r.hprism = 110;
             r.hpdir = "IN";
             r.vprism = 50;
             r.vpdir = "UP";
         },
         nullptr},
        {"prism dir",
         [](rxrecdefn &r) {
             r.vprism = 50;
             r.vpdir = "IN";
         },
         "Invalid Vertical Prism Direction"},
        {"eye", [](rxrecdefn &r) { r.eyecode = -1; }, "Invalid Eye code"},
        {"depth",
         [](rxrecdefn &r) {
             r.shapea = 5000;
             r.shapeb = 6600;
         },
         "Frame Depth (B) Above Maximum value 65"},
        {"vari no add", [](rxrecdefn &r) { r.lensform = '4'; }, "lens needs an add value"},
        {"sv add", [](rxrecdefn &r) { r.add = 200; }, "Add is not needed for Single Vision"},
        {"degr add",
         [](rxrecdefn &r) {
             // Form 5 takes an add or goes without; form 4 has to have one and form 1 must not.
             r.lensform = '5';
             r.add = 200;
         },
         nullptr},
        {"degr no add", [](rxrecdefn &r) { r.lensform = '5'; }, nullptr},
        {"form x", [](rxrecdefn &r) { r.lensform = 'x'; }, "lens needs an add value"},
        {"frame type", [](rxrecdefn &r) { r.frametype = "plastic"; }, "Invalid Frame type"},
        {"height dir", [](rxrecdefn &r) { r.htdir = '7'; }, "Invalid Height Direction"},
        {"no shape",
         [](rxrecdefn &r) {
             r.shapea = 0;
             r.frametype = "x";
         },
         "Frame shape is missing"},
        {"index", [](rxrecdefn &r) { r.refindex = 2100; }, "Refractive Index Above Maximum value 1999"},
        {"uncut only",
         [](rxrecdefn &r) {
             // A nominal diameter takes the place of the frame, so the missing shape and the frame
             // type x raise no error.
             r.nomdia = 65;
             r.shapea = 0;
             r.shapeb = 0;
             r.frametype = "x";
         },
         nullptr},
    };
    for (const row &w : rows) {
        SCOPED_TRACE(w.what);
        Tcalcsi c;
        calcjob::fill(c, {}, calcjob::frameshape(5200, 3600, 360));
        w.change(c.rxrec);
        const bool ok = c.validateinputs();
        if (!w.message) {
            EXPECT_TRUE(ok) << qPrintable(c.errorlist.join(QLatin1Char('|')));
        } else {
            EXPECT_FALSE(ok);
            // Other messages may be in the list too; only the presence of this one is checked.
            EXPECT_TRUE(c.errorlist.contains(QString::fromLatin1(w.message)))
                << qPrintable(c.errorlist.join(QLatin1Char('|')));
        }
    }
    Tcalcsi c;
    calcjob::fill(c, {}, calcjob::frameshape(5200, 3600, 360));
    c.rxrec.frametype = QStringLiteral("Nylor");
    EXPECT_EQ(c.SimpleCalculate(true), QStringLiteral("Invalid Frame type"));
    // The inputs are checked before the first log line is written, so a refused job leaves the log
    // empty.
    EXPECT_TRUE(c.debuglog.isEmpty());
}

TEST(CalcEngine, EdgeRuleWithoutAndWithLensData)
{
    Tcalcsi c;
    struct row {
        int power, index, edge;
    };
    // Without lens data the edge shrinks as plus power grows. At index 1500 it is 2.00 for 0, 1.50
    // for +1.00 and already 1.30 for +1.01, so a limit belongs to the weaker side. Index 1600
    // allows a thinner edge at 0 and at -2.00. Powers beyond 99.00 in either direction get 2.00.
    const row rows[] = {{100, 1500, 150}, {101, 1500, 130}, {-200, 1600, 150},  {-200, 1500, 200},
                        {0, 1600, 180},   {0, 1500, 200},   {-9901, 1600, 200}, {9901, 1500, 200},
                        {351, 1500, 30},  {26, 1500, 180},  {250, 1500, 90}};
    for (const row &r : rows)
        EXPECT_EQ(c.findedge(r.power, 6000, r.index), r.edge) << r.power << " " << r.index;
    Vessanorcalcdefn v;
    // A cell holds its own position, row x 1000 + column, so a result shows which cell was read.
    for (size_t row = 0; row < 9; ++row)
        for (size_t col = 0; col < 49; ++col)
            v.EdgeSubsChart[row][col] = static_cast<int>(row * 1000 + col);
    c.Vessanordata = &v;
    // -7.00 D at 48 mm reads the first cell and +7.00 D at 95 mm the last, 8048. +0.25 D at 56 mm
    // reads row 1, column 25.
    EXPECT_EQ(c.findedge(-700, 4800, 1500), 0);
    EXPECT_EQ(c.findedge(700, 9500, 1500), 8048);
    EXPECT_EQ(c.findedge(25, 5600, 1500), 1025);

    int result = 0;
    EXPECT_FALSE(edgewithinlimits(200, 0, result, true, false, false, 100, 1500, 300, 60));
    EXPECT_TRUE(edgewithinlimits(-200, 0, result, false, false, false, 100, 1500, 200, 60));
    EXPECT_EQ(result, 200);
    EXPECT_FALSE(edgewithinlimits(300, 100, result, false, false, false, 50, 1500, 200, 70));
}

TEST(CalcPass, DiameterCutMaterialMinimumAndRimlessPoints)
{
    Tcalcsi c;
    roundoutline(c, 2501);
    c.rxrec.startpower = -250;
    c.rxrec.Stdsph = -250;
    c.rxrec.refindex = 1498;
    c.calcmsu();
    EXPECT_EQ(c.rxrec.calcradius[1], 2500); // 50.02 mm counts as 50.00 mm
    EXPECT_EQ(c.rxrec.calcradius[90], 2500);
    // The cut diameter of 50.00 mm plus 2.00 mm.
    EXPECT_EQ(c.rxrec.CalculatedMSU[1], 5200);
    EXPECT_TRUE(haslog(c, QStringLiteral("Material Minimum Centre=1.70")));

    Tcalcsi d;
    roundoutline(d, 2502);
    d.calcmsu();
    EXPECT_EQ(d.rxrec.calcradius[1], 2502); // 50.04 mm stays

    Tcalcsi rim;
    roundoutline(rim, 2400);
    rim.rxrec.frametype = QStringLiteral("Rimless");
    rim.rxrec.requestedge = 250;
    rim.rxrec.startpower = -400;
    rim.calcmsu();
    // Slots 361 and 362 follow the 360 degrees and hold the two rimless points, 1.50 mm inside the
    // outline: 2400 - 150.
    EXPECT_EQ(rim.rxrec.shaperadius[361], 2250);
    EXPECT_EQ(rim.rxrec.shaperadius[362], 2250);
    EXPECT_EQ(rim.rxrec.edgesub[361], 250); // the request applies at the rimless points
    EXPECT_EQ(rim.rxrec.edgesub[100], 200); // and not at the ordinary ones
    EXPECT_TRUE(haslog(rim, QStringLiteral("Rimless thickness =2.20")));
}

TEST(CalcPass, ProgressiveEdgeRuleNearTheTop)
{
    Tcalcsi c;
    roundoutline(c, 2500);
    c.rxrec.lensform = QLatin1Char('4');
    c.rxrec.startpower = 50;
    c.rxrec.refindex = 1600;
    c.calcmsu();
    // A progressive lens takes the edge of a stronger power in the upper half: +0.50 D is raised
    // by 0.50 at 10 degrees, by 0.25 at 40 and by nothing at 90. More plus allows a thinner edge,
    // so 1.80 drops to 1.50 and 1.70.
    EXPECT_EQ(c.rxrec.calcedge[10], 150);  // the rule of +1.00 D
    EXPECT_EQ(c.rxrec.calcedge[40], 170);  // of +0.75 D
    EXPECT_EQ(c.rxrec.calcedge[90], 180);  // of +0.50 D itself
    EXPECT_EQ(c.rxrec.calcedge[200], 180); // below the horizontal: no change
}

TEST(CalcPass, RoundBlankOutlines)
{
    struct row {
        int nomdia, effdia;
        bool roundblank;
        int width, height;
    };
    // A blank without a frame shape request is 10.00 mm lower than wide, but not below 50.00 mm
    // and never higher than its width: 65 gives 55, 55 gives 50, 45 stays 45. RoundBlank keeps the
    // full height, and an effective diameter is used before the nominal one.
    const row rows[] = {{65, 0, false, 6500, 5500},
                        {55, 0, false, 5500, 5000},
                        {45, 0, false, 4500, 4500},
                        {65, 0, true, 6500, 6500},
                        {70, 60, false, 6000, 5000}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.nomdia << "/" << r.effdia);
        Tcalcsi c;
        calcjob::fill(c, {}, calcjob::frameshape(5200, 3600, 360));
        c.rxrec.nomdia = r.nomdia;
        c.rxrec.effdia = r.effdia;
        c.RoundBlank = r.roundblank;
        EXPECT_EQ(c.SimpleCalculate(true), QString());
        EXPECT_EQ(2 * c.rxrec.shaperadius[360], r.width);
        EXPECT_EQ(2 * c.rxrec.shaperadius[90], r.height);
        // The blank is not decentred, although the job still carries a frame and a PD.
        EXPECT_EQ(c.rxrec.hmove, 0);
        EXPECT_EQ(c.rxrec.vmove, 0);
    }
    Vessanorcalcdefn v;
    // One filled row is enough, as filling up copies it through the rest of the chart.
    v.EdgeSubsChart[0].fill(150);
    v.FillupEdgechart();
    Tcalcsi c;
    calcjob::fill(c, {}, calcjob::frameshape(5200, 3600, 360));
    c.Vessanordata = &v;
    c.rxrec.nomdia = 70;
    c.rxrec.effdia = 60;
    c.SimpleCalculate(false);
    EXPECT_TRUE(v.FullSizeUncuts);
    // With FullSizeUncuts on, the height is the full 60.00 mm although RoundBlank was not set.
    EXPECT_EQ(2 * c.rxrec.shaperadius[90], 6000);
}

TEST(CalcPower, DecentrationByPd)
{
    struct row {
        int pd, hmove;
    };
    // The frame PD is 50.00 + 18.00 = 68.00, half of it 34.00. A PD of 32.00 is for one eye and
    // leaves 2.00 to move; 64.00 is for both eyes, is halved and gives the same. 2.50 is too small
    // for a PD and is taken as the movement itself.
    const row rows[] = {{3200, 200}, {6400, 200}, {250, 250}};
    for (const row &r : rows) {
        Tcalcsi c;
        calcjob::job j;
        j.pd = r.pd;
        j.a = 5000;
        j.dbl = 1800;
        calcjob::fill(c, j, calcjob::frameshape(5000, 3600, 360));
        c.rxrec.pdstep = 0;
        c.calchmovevmove();
        EXPECT_EQ(c.rxrec.framepd, 6800);
        EXPECT_EQ(c.rxrec.hmove, r.hmove) << r.pd;
    }
}

TEST(CalcPower, PrismBaseRadiusAndTheLeftEyeBase)
{
    Tcalcsi c;
    calcjob::job j;
    j.sph = 0;
    j.cyl = 0;
    calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
    c.setprism(300, 200, 0, QString(), 0, QString());
    c.SimpleCalculate(true);
    EXPECT_TRUE(haslog(c, QStringLiteral(" @ 20"))) << "opposite radius of base 200";
    // The record keeps the base as entered; the opposite direction is used in the working only.
    EXPECT_EQ(c.rxrec.calcprismbase, 200);

    Tcalcsi l;
    j.eyecode = 1;
    calcjob::fill(l, j, calcjob::frameshape(5200, 3600, 360));
    l.setprism(300, 30, 0, QString(), 0, QString());
    l.SimpleCalculate(true);
    // The left eye is worked as a mirrored right eye, so base 30 becomes 180 - 30 = 150, while the
    // record still shows 30.
    EXPECT_TRUE(haslog(l, QStringLiteral("Considering Left eye so prism base = 150")));
    EXPECT_EQ(l.rxrec.calcprismbase, 30);
}

TEST(CalcPower, OpticalCentreTooFarAboveTheSegment)
{
    Tcalcsi c;
    calcjob::job j;
    j.lensform = 2;
    j.add = 200;
    calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
    c.rxrec.OCtobeondatum = true;
    c.rxrec.ochtdir = 1;
    c.rxrec.ocht = 1200;
    // This message does not stop the job: the call returns an empty string, so a caller who wants
    // to see it has to read errorlist as well.
    EXPECT_EQ(c.SimpleCalculate(true), QString());
    EXPECT_TRUE(c.errorlist.contains(QStringLiteral("Invalid OC above seg.")));
    EXPECT_GT(c.rxrec.centsub, 0); // the calculation went on
}

TEST(CalcPower, PlusPowerCountsThisEyesAddForProgressiveForms)
{
    Tcalcsi c;
    c.rxrec.sph = -100;
    c.rxrec.add = 200;
    c.rxrec.lensform = QLatin1Char('4');
    c.othereyerec.sph = -300;
    // -1.00 with an add of 2.00 counts as +1.00 for form 4. As form 1 the add is left out, and
    // neither eye is plus.
    EXPECT_TRUE(c.PlusPower());
    c.rxrec.lensform = QLatin1Char('1');
    EXPECT_FALSE(c.PlusPower());
    // The other eye can decide alone: -3.00 + 4.00 = +1.00. Its form is set as a number here, not
    // as a character like this eye's.
    c.othereyerec.lensform = 5;
    c.othereyerec.add = 400;
    EXPECT_TRUE(c.PlusPower());
}

TEST(CalcFront, RequestedFrontFileAndChart)
{
    struct row {
        int sph, request, front;
    };
    // -0.50 D: the standard front is 4.50 D.
    const row rows[] = {{-50, 500, 500}, {-50, 950, 450}, {-50, 0, 450}};
    // A request of 5.00 is taken; 9.50 is refused and falls back to the standard front, as does a
    // request of 0.
    for (const row &r : rows) {
        Tcalcsi c;
        calcjob::job j;
        j.sph = r.sph;
        j.cyl = 0;
        calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
        c.setrequest(r.request, 0, 0);
        c.SimpleCalculate(true);
        EXPECT_EQ(c.rxrec.front, r.front) << r.request;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("basesel.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The lookup falls back to lower powers only, so -1.00 D finds nothing in a file that
        // starts at 0.00, and the standard front of 4.50 stays in use.
        f.write("[1.5]\r\n0.00=520\r\n");
    }
    Tcalcsi c;
    calcjob::job j;
    j.sph = -100;
    j.cyl = 0;
    calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
    c.loadfrontcurvefile(path);
    c.SimpleCalculate(true);
    EXPECT_TRUE(haslog(c, QStringLiteral("Front curve is reset to 4.50")));
    EXPECT_EQ(c.rxrec.front, 450);

    Tcalcsi d;
    Vessanorcalcdefn v;
    d.Vessanordata = &v;
    // New lens data brings no chart to use, and the check then leaves the log untouched.
    d.CheckChart();
    EXPECT_FALSE(d.UsingChart);
    EXPECT_TRUE(d.debuglog.isEmpty());
}

TEST(CalcDriver, ChartStopsThePassesOfARound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "P";
        for (int d = 40; d <= 80; ++d)
            text += "," + QByteArray::number(d);
        text += "\n";
        // Seventeen powers from -4.00 to 0.00 and every whole diameter from 40 to 80, so the
        // powers of the job, -2.00 and -2.50, lie inside the chart.
        for (int p = -400; p <= 0; p += 25) {
            text += QByteArray::number(p / 100.0, 'f', 2);
            for (int d = 40; d <= 80; ++d)
                text += ",2.00|4.00";
            text += "\n";
        }
        f.write(text);
    }
    Tcalcsi c;
    calcjob::fill(c, {}, calcjob::frameshape(5200, 3600, 360));
    c.SetChartcalc(path);
    ASSERT_TRUE(c.UsingChart);
    c.SimpleCalculate(true);
    EXPECT_TRUE(haslog(c, QStringLiteral("Pass 1")));
    // The chart gives the thickness directly, so a second pass would have nothing to refine.
    EXPECT_FALSE(haslog(c, QStringLiteral("Pass 2")));
}

TEST(CalcDriver, PassesRunUntilTheCentreSettles)
{
    Tcalcsi c;
    calcjob::job j;
    j.sph = 600;
    j.cyl = 0;
    calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
    c.SimpleCalculate(true);
    int passes = 0;
    for (const QString &l : c.debuglog)
        passes += l.startsWith(QLatin1String("Pass ")) ? 1 : 0;
    // The first pass has no earlier centre to compare with, so a calculation without a chart needs
    // at least two.
    EXPECT_GE(passes, 2);
    EXPECT_LE(passes, 11);
    // The final centre is in steps of 0.10 mm.
    EXPECT_EQ(c.rxrec.centsub % 10, 0);
    EXPECT_GT(c.rxrec.centsub, c.rxrec.thinedge); // a plus lens is thickest at its centre
}

TEST(CalcDriver, ASecondCalculationStartsFromThePrescription)
{
    calcjob::job j;
    j.eyecode = 1;
    j.axis = 30;
    Tcalcsi c;
    calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
    c.SimpleCalculate(true);
    // A copy, because the second run writes over the engine's own record.
    const rxrecdefn first = c.rxrec;
    EXPECT_EQ(first.axis, 30);
    EXPECT_EQ(first.StdShapeAxis, 60); // -0.50 x 30 is +0.50 x 120 in plus form, mirrored
    // If a run stored the turned or mirrored axis in place of the entered one, this run would turn
    // it again and end on another StdShapeAxis.
    c.SimpleCalculate(true);
    EXPECT_EQ(c.rxrec.axis, 30);
    EXPECT_EQ(c.rxrec.StdShapeAxis, first.StdShapeAxis);
    EXPECT_EQ(c.rxrec.centsub, first.centsub);
    EXPECT_EQ(c.rxrec.edgesub, first.edgesub);

    Tcalcsi bad;
    calcjob::fill(bad, {}, calcjob::frameshape(5200, 3600, 360));
    bad.rxrec.frametype = QStringLiteral("x");
    EXPECT_EQ(bad.SimpleCalculate(true), QStringLiteral("Invalid Frame type"));
    // The same engine can be used again after a refusal: a run starts with a fresh error list, so
    // the earlier message does not come back.
    bad.rxrec.frametype = QStringLiteral("Metal");
    bad.rxrec.eyecode = 7;
    EXPECT_EQ(bad.SimpleCalculate(true), QStringLiteral("Invalid Eye code"));
    bad.rxrec.eyecode = 0;
    EXPECT_EQ(bad.SimpleCalculate(true), QString());
    EXPECT_TRUE(bad.errorlist.isEmpty());
}

TEST(CalcKnife, TrepanRingAndIncreaseLimits)
{
    Vessanorcalcdefn v;
    v.blankdia = 70;
    v.MinUncutDia = 65;
    Tcalcsi c;
    c.Vessanordata = &v;
    c.rxrec.msu = 6120;
    c.rxrec.sph = -200;
    c.rxrec.minknifedia = 7000;
    int trep = 0, crib = 0, ellh = 0;
    c.CalcTrepan(trep, crib, ellh, 1, 0, 0, false, false, true);
    EXPECT_EQ(trep, 6600);
    c.CalcTrepan(trep, crib, ellh, 1, 0, 0, true, true, true);
    // trep, crib and ellh are outputs; in this case all three take the blank diameter, 70 mm as
    // 7000.
    EXPECT_EQ(trep, 7000); // not plus power: the whole blank
    EXPECT_EQ(crib, 7000);
    EXPECT_EQ(ellh, 7000);
    // Working to the diameter returns the minimum size itself, 61.20 mm, even though MinUncutDia
    // is 65.
    c.rxrec.worktodia = true;
    c.CalcTrepan(trep, crib, ellh, 1, 0, 50, false, false, true);
    EXPECT_EQ(trep, 6120);

    c.rxrec.nomdia = 60;
    c.rxrec.effdia = 62;
    c.CheckRing(7050);
    // The ring is in hundredths and is rounded up to whole millimetres: 70.50 becomes 71. The
    // effective diameter grows by the same 11, from 62 to 73. A ring smaller than the stored
    // diameter, as in the next call, changes nothing.
    EXPECT_EQ(c.rxrec.nomdia, 71);
    EXPECT_EQ(c.rxrec.effdia, 73);
    c.CheckRing(50);
    EXPECT_EQ(c.rxrec.nomdia, 71);
}

TEST(CalcResults, StockBlankDiametersAndClearing)
{
    Catresultsdefn cat;
    for (int i = 0; i < 26; ++i)
        cat.Catdia[static_cast<size_t>(i)] = 100 + i;
    // Diameters outside the table use its nearest end: 90 reads the last cell and 40 the first.
    EXPECT_EQ(cat.subs(90), 125);
    EXPECT_EQ(cat.subs(40), 100);
    EXPECT_EQ(cat.subs(60), 105);
    xyzdefn p{125, -50, 0};
    EXPECT_EQ(p.asstring(), QStringLiteral("1.25 -0.50 0.00"));

    teyeCalcresults eye;
    eye.setmsuimage(100, 80, QStringLiteral("msu.png"));
    eye.centstr = QStringLiteral("2.00");
    eye.curve1 = 400;
    eye.clear();
    EXPECT_EQ(eye.centstr, QString());
    EXPECT_EQ(eye.curve1, 0);
    // Clearing empties the results but keeps the picture and its file name.
    ASSERT_TRUE(eye.msuimage);
    EXPECT_EQ(eye.msuimagefilename, QStringLiteral("msu.png"));
    tcalcresults both;
    EXPECT_FALSE(both.rightcalc);
    EXPECT_TRUE(both.configsettings);
}

TEST(CalcEngine, ExternalResultsForTheLeftEyeAreMirrored)
{
    Tcalcsi c;
    calcjob::job j;
    j.eyecode = 1;
    calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
    // The left eye is mirrored, angle i going to 180 - i, with 360 added when the result is not
    // positive. So 1 moves to 179, 180 to 360 and 360 to 180, which is where the thinnest and
    // thickest edges are expected below.
    for (int i = 1; i <= 360; ++i)
        c.ExternalResultsdata.Edge_Subs[static_cast<size_t>(i)] = 1000 + i;
    c.ExternalResultsdata.Cent_Subs = 250;
    c.ExternalResultsdata.CurvesProvided = true;
    c.ExternalResultsdata.CurveA = -300;
    c.ExternalResultsdata.CurveB = -350;
    c.LoadExternalResults(1);
    EXPECT_EQ(c.rxrec.centsub, 250);
    EXPECT_EQ(c.rxrec.edgesub[179], 1001);
    EXPECT_EQ(c.rxrec.edgesub[360], 1180);
    EXPECT_EQ(c.rxrec.thinedge, 1001);
    EXPECT_EQ(c.rxrec.thinedgeangle, 179);
    EXPECT_EQ(c.rxrec.thickedge, 1360);
    EXPECT_EQ(c.rxrec.thickedgeangle, 180);
    EXPECT_EQ(c.rxrec.CurveA, -300);
    EXPECT_TRUE(haslog(c, QStringLiteral("Apply external results")));

    Tcalcsi r;
    calcjob::fill(r, {}, calcjob::frameshape(5200, 3600, 360));
    ASSERT_EQ(r.SimpleCalculate(true), QString());
    const int centre = r.rxrec.centsub;
    const int edge = r.rxrec.edgesub[90];
    // Only a centre is supplied, so the calculated edges move by the same difference: 0.50 mm more
    // centre gives 0.50 mm more edge.
    r.ExternalResultsdata.Cent_Subs = centre + 50;
    r.LoadExternalResults(0);
    EXPECT_EQ(r.rxrec.edgesub[90], edge + 50);
}

TEST(CalcEngine, NewEnginesCopyTheSharedBaseSelection)
{
    {
        // Engines take their base selection from a shared global when they are created; with none
        // set they start without one.
        Tcalcsi before;
        EXPECT_FALSE(before.frontcurvefileloaded);
    }
    sharedfrontcurvefile = std::make_unique<tfrontcurvefiledefn>();
    sharedfrontcurvefile->availableindexes << QStringLiteral("1500=-400:200|0000:520");
    sharedfrontcurvefile->ffilename = QStringLiteral("basesel.ini");
    Tcalcsi c;
    // c made its own copy in its constructor, so it works on after the shared one is freed.
    // Freeing it before the checks also keeps it from reaching engines in later tests, even if an
    // assertion ends this one early.
    sharedfrontcurvefile.reset();
    ASSERT_TRUE(c.frontcurvefileloaded);
    EXPECT_TRUE(c.frontcurvefile->fileloaded(QStringLiteral("BASESEL")));
    calcjob::job j;
    j.sph = 50;
    j.cyl = 0;
    calcjob::fill(c, j, calcjob::frameshape(5200, 3600, 360));
    c.SimpleCalculate(true);
    // +0.50 D falls back to the 0.00 row of the entry above.
    EXPECT_EQ(c.rxrec.front, 520);
    EXPECT_TRUE(haslog(c, QStringLiteral("Front curve found from file=5.20 using power 0.50")));
}

TEST(CalcEngine, TheAddTableFollowsItsEngine)
{
    // Engines on one thread share the add table they made last; one whose distribution, add or
    // constant differs gets its own, and the first is not disturbed by it.
    Tcalcsi first, second, third;
    second.oldprogrec.AddPerCent[6] = 40; // 90 degrees
    third.DefAddconstant = 0.5;
    // The calls switch between engines so that the table made last often belongs to another one. A
    // table reused without comparing its settings would give a wrong value here.
    EXPECT_EQ(first.addatangle(90, 200), 0);
    EXPECT_EQ(second.addatangle(90, 200), 56); // 0.7 x 40 % of 2.00
    EXPECT_EQ(third.addatangle(270, 200), 95); // 0.5 x 95 % of 2.00
    EXPECT_EQ(first.addatangle(270, 200), 133);
    // 0.7 x 95 % of 1.00 is 66.5 hundredths, which comes out as 66.
    EXPECT_EQ(first.addatangle(270, 100), 66);
    EXPECT_EQ(second.addatangle(90, 200), 56);
}
