// The outgoing record builder under its output options, and the device macro table.

#include "tracedata/omaoutput.h"

#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace
{

// Builds the same 25.00 mm circle for both eyes, right first: one TRCFMT header per eye, then the
// radii in R= records of ten. With 400 points that makes 40 R= records per eye; a count that ten
// does not divide leaves a shorter last record.
QStringList circletrace(int points)
{
    QStringList records;
    for (const char eye : {'R', 'L'}) {
        records << QStringLiteral("TRCFMT=1;%1;E;%2;F").arg(points).arg(QLatin1Char(eye));
        QStringList values;
        for (int i = 0; i < points; ++i)
            values << QStringLiteral("2500");
        for (int i = 0; i < points; i += 10)
            records << QStringLiteral("R=") + values.mid(i, 10).join(QLatin1Char(';'));
    }
    return records;
}

// One run of the builder: the records the job holds, the records the device asks for, and the
// complete answer. The answer is compared as a list, so the order and the leading DO= record count
// too.
struct outputcase {
    const char *name;
    QStringList job;
    QStringList asked;
    // May be null, which leaves the options as setoutput made them.
    std::function<void(tomaoutputobj &)> options;
    QStringList expected; // the output, whole
};

class OutputBuilder : public ::testing::TestWithParam<outputcase>
{
};

// The options callback runs after setoutput and before createoutputfile, so a case overrides
// whatever setoutput has put in place. Trace data is switched off, which keeps the expected lists
// down to plain records.
TEST_P(OutputBuilder, AnswersTheAskedRecords)
{
    const outputcase &c = GetParam();
    tomafileobj job;
    job.omalist = c.job;
    tomaoutputobj options;
    options.SendTraceData = false;
    ttrcfmtsetting tf(QStringLiteral("1;100;E;B;F"));
    ttrcfmtsetting zf;
    options.setoutput(&tf, &zf, false, false, &c.asked);
    if (c.options)
        c.options(options);
    QStringList out;
    job.createoutputfile(options, out);
    // On a mismatch the whole output is printed on one line, its records parted by bars.
    EXPECT_EQ(out, c.expected) << out.join(QLatin1Char('|')).toStdString();
}

// Records come out in the asked order, not the job's. DO names the eyes that have an SPH value:
// with only the left, the empty right field becomes a space, and with only the right, the left
// field is emptied even where the job has one (ADD=2;2 gives ADD=2;). An asked label the job lacks
// is answered with =? unless sendquestionmark is off. Minus cylinder turns 1.00, 0.50 x 10 into
// 1.50, -0.50 x 100 and leaves an eye that is already minus alone. Mirrored right and left drill
// records merge into one B record.
INSTANTIATE_TEST_SUITE_P(
    Options, OutputBuilder,
    ::testing::Values(
        outputcase{"lefteyeonly",
                   {"JOB=1", "SPH=;-1.00", "CYL=;0.50"},
                   {"SPH;CYL", "JOB"},
                   nullptr,
                   {"DO=L", "SPH= ;-1.00", "CYL= ;0.50", "JOB=1"}},
        outputcase{"righteyeonly", {"SPH=1.00;", "ADD=2;2"}, {"ADD"}, nullptr, {"DO=R", "ADD=2;"}},
        outputcase{"missinglabel", {"SPH=1;1"}, {"SPH;FOO"}, nullptr, {"DO=B", "SPH=1;1", "FOO=?"}},
        outputcase{"noquestionmark",
                   {"SPH=1;1"},
                   {"SPH;FOO"},
                   [](tomaoutputobj &o) { o.sendquestionmark = false; },
                   {"DO=B", "SPH=1;1"}},
        outputcase{"excessprism",
                   {"SPH=1;1", "KPRVM=3.50;1.50"},
                   {"SPH;KPRVM"},
                   [](tomaoutputobj &o) {
                       // The limit is in hundredths: 3.50 - 2.00 leaves 1.50 for the right eye.
                       // The left eye's 1.50 is below the limit and passes unchanged, not as zero.
                       o.SendExcessPrism = true;
                       o.MaxTransmitPrism = 200;
                   },
                   {"DO=B", "SPH=1;1", "KPRVM=1.50;1.50"}},
        outputcase{"uptomaxprism",
                   {"SPH=1;1", "KPRVM=3.50;1.50"},
                   {"SPH;KPRVM"},
                   [](tomaoutputobj &o) {
                       // Here the prism is capped instead: 3.50 becomes 2.00, and 1.50 stays as it
                       // is.
                       o.SendUptoMaxPrism = true;
                       o.MaxTransmitPrism = 200;
                   },
                   {"DO=B", "SPH=1;1", "KPRVM=2.00;1.50"}},
        outputcase{"noprism",
                   {"SPH=1;1", "KPRVM=3;1", "KPRVA=90;270"},
                   {"SPH;KPRVM;KPRVA"},
                   [](tomaoutputobj &o) { o.DoNotSendPrism = true; },
                   {"DO=B", "SPH=1;1", "KPRVM=0.00;0.00", "KPRVA=0.00;0.00"}},
        // The exact curves go under the labels the job uses.
        outputcase{"exactcurves",
                   {"SPH=1;1", "GBASE=4;4", "GCROS=6;6", "GBASEX=4.12;4.13", "GCROSX=6.21;6.22"},
                   {"SPH;GBASE;GCROS"},
                   [](tomaoutputobj &o) { o.SendExact = true; },
                   {"DO=B", "SPH=1;1", "GBASE=4.12;4.13", "GCROS=6.21;6.22"}},
        outputcase{"axisandsegments",
                   {"SPH=1;1", "GAX=0;180", "SBSGUP=2;-3", "DIA=70;65"},
                   {"SPH;GAX;SBSGUP;DIAM"},
                   [](tomaoutputobj &o) {
                       // Axis 0 moves to 1 and 180 to 179, so neither end of the scale is sent.
                       o.BanLohZeroAxis = true;
                       // Turns the sign of the segment height for both eyes: 2 becomes -2.00 and
                       // -3 becomes 3.00.
                       o.SegVertRev = true;
                   },
                   {"DO=B", "SPH=1;1", "GAX=1;179", "SBSGUP=-2.00;3.00", "DIAM=70;65"}},
        outputcase{"minuscylinder",
                   {"SPH=1.00;1.00", "CYL=0.50;-0.50", "AX=10;20"},
                   {"SPH;CYL;AX"},
                   [](tomaoutputobj &o) { o.minus_cyl = true; },
                   {"DO=B", "SPH=1.50;1.00", "CYL=-0.50;-0.50", "AX=100;20"}},
        outputcase{"ltype",
                   {"SPH=1;1", "LTYP=BI,FT;PS,AS"},
                   {"SPH", "LTYPE"},
                   nullptr,
                   {"DO=B", "SPH=1;1", "LTYPE=BI FT;SV AS"}},
        outputcase{"pinbandltyp",
                   {"SPH=1;1", "PINB=1;1", "LTYP=SV;SV"},
                   {"SPH;PINB;LTYP"},
                   [](tomaoutputobj &o) {
                       // Both labels are asked for and present in the job, yet they vanish
                       // altogether: a suppressed record gets no =? in its place.
                       o.SendPinb = false;
                       o.SendLtyp = false;
                   },
                   {"DO=B", "SPH=1;1"}},
        outputcase{"bothdrilleyes",
                   {"SPH=1;1", "DRILL=R;20.00;3.00;1.40;;;2.00", "DRILL=L;-20.00;3.00;1.40;;;2.00"},
                   {"SPH;DRILL"},
                   nullptr,
                   {"DO=B", "SPH=1;1", "DRILL=B;20.00;3.00;1.40;20.00;3.00;2.00"}},
        outputcase{"bevel",
                   {"SPH=1;1", "OCHT=20;21"},
                   {"SPH;OCHT"},
                   [](tomaoutputobj &o) { o.bevelcompensation = 0.5; },
                   {"DO=B", "SPH=1;1", "OCHT=20.50;21.50"}}),
    [](const ::testing::TestParamInfo<outputcase> &param) { return std::string(param.param.name); });

// The job holds 400 point traces for both eyes, but SPH only for the right. The answer must
// therefore be thinned to the 100 points of the device's format and carry the right eye alone.
TEST(OutputBuilderTrace, TheTraceGoesInTheDevicesFormatAndOnlyForTheEyeAnswered)
{
    tomafileobj job;
    job.omalist = QStringList{"JOB=7", "SPH=1;", "CIRC=157.08;157.08", "HBOX=50;50"} + circletrace(400);
    const QStringList asked{"JOB;TRCFMT;R;HBOX;CIRC"};
    tomaoutputobj options;
    ttrcfmtsetting tf(QStringLiteral("1;100;E;B;F"));
    ttrcfmtsetting zf;
    options.setoutput(&tf, &zf, false, false, &asked);
    QStringList out;
    ASSERT_TRUE(job.createoutputfile(options, out));
    EXPECT_EQ(out.value(0), QStringLiteral("DO=R"));
    EXPECT_TRUE(out.contains(QStringLiteral("TRCFMT=1;100;E;R;F")))
        << out.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(out.join(QLatin1Char('\n')).contains(QLatin1String(";E;L;")));
    // Neither the job nor the request has this label, so it must not turn up as a record.
    EXPECT_FALSE(out.contains(QStringLiteral("INSERTTRCFMT")));
    // The filter matches by substring, so this also proves that JOB is sent just once.
    EXPECT_EQ(out.filter(QStringLiteral("JOB=")), QStringList{"JOB=7"});
    // CIRC keeps both values although only the right eye is answered, unlike ADD in the
    // righteyeonly case.
    EXPECT_TRUE(out.contains(QStringLiteral("CIRC=157.08;157.08")));
    // Reads the output back through the trace parser, so the R= records must really hold as many
    // radii as the TRCFMT header announces. No left list is passed.
    tradiilist shape;
    tradiilist right;
    shape.extractradiilistfromomalist2(out, &right, nullptr, true);
    EXPECT_EQ(right.readcount(), 100);

    // Never loaded: nothing at all.
    tomaoutputobj unloaded;
    QStringList none;
    EXPECT_FALSE(job.createoutputfile(unloaded, none));
    EXPECT_TRUE(none.isEmpty());
}

// Follows an entry from td into the table, through the ini file into a second table, and finally
// into the LMATID record of an output.
TEST(MacroTable, FindsByMaterialIndexAndDiameterAndKeepsItsIni)
{
    VCAMacroObj macros;
    EXPECT_EQ(macros.findmacro(1500, 'O', 60), -1);
    // td is the staging entry that addentry puts into the given slot. This one covers material O,
    // index 1490 to 1510 in thousandths, and diameters up to and including 70, so 70 finds macro
    // 42 and 71 finds nothing.
    macros.td = MacrodataDefn{'O', 1490, 1510, 42, QStringLiteral("CR39"), 70, QString()};
    macros.addentry(3);
    macros.addentry(21); // beyond the table: nothing
    EXPECT_EQ(macros.findmacro(1498, 'O', 70), 42);
    EXPECT_EQ(macros.findmacro(1498, 'O', 71), -1);
    EXPECT_EQ(macros.findmacro(1498, 'M', 60), -1);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString ini = folder.filePath(QStringLiteral("macros.ini"));
    macros.writemacrolist(ini, QStringLiteral("EDGER1"));
    VCAMacroObj read;
    read.readmacrolist(ini, QStringLiteral("EDGER1"));
    EXPECT_EQ(read.d[3].MacroNumber, 42);
    EXPECT_EQ(read.d[3].Material, 'O');
    EXPECT_EQ(read.d[3].Macrodescription, QStringLiteral("CR39"));
    // The entry was added with an empty device name; after the round trip it carries the name the
    // list was stored under.
    EXPECT_EQ(read.d[3].VCADeviceName, QStringLiteral("EDGER1"));
    read.removeentry(3);
    EXPECT_EQ(read.findmacro(1498, 'O', 70), -1);

    // The material id from the table: type 3 is "M", any other "O"; index below 2 is times 1000.
    tomafileobj job;
    job.omalist = QStringList{"SPH=1;1", "LMATTYPE=1;1", "LIND=1.498;1.498", "DIA=65;65"};
    const QStringList asked{"SPH"};
    tomaoutputobj options;
    options.SendTraceData = false;
    options.UseDefaultLMatid = false;
    // Relies on td still holding the entry after the addentry calls above.
    options.UseMacroObj->td = macros.td;
    options.UseMacroObj->addentry(0);
    ttrcfmtsetting tf;
    options.setoutput(&tf, &tf, false, false, &asked);
    QStringList out;
    job.createoutputfile(options, out);
    // LMATID is sent although only SPH was asked for. Type 1 gives O, 1.498 gives 1498 and
    // diameter 65 is within 70, so both eyes get macro 42.
    EXPECT_TRUE(out.contains(QStringLiteral("LMATID=42;42"))) << out.join(QLatin1Char('\n')).toStdString();
}

} // namespace
