// Glazing and blocking recalculation: offsets, insets and heights refitted to the frame.

#include "tracedata/omafile.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// A single-vision job without requested heights: frame PD 50 + 18 = 68 mm.
QStringList basejob()
{
    return {QStringLiteral("REQ=FIL"),
            QStringLiteral("JOB=1"),
            QStringLiteral("LTYP=SV;SV"),
            QStringLiteral("HBOX=50.00;50.00"),
            QStringLiteral("VBOX=40.00;40.00"),
            QStringLiteral("DBL=18.00"),
            QStringLiteral("IPD=32.00;32.00"),
            QStringLiteral("NPD=30.00;30.00"),
            QStringLiteral("OCHT=22.00;22.00"),
            QStringLiteral("SEGHT=20.00;20.00"),
            QStringLiteral("FBOCUP=-2.00;-2.00"),
            QStringLiteral("FBSGUP=-4.00;-4.00"),
            QStringLiteral("FBFCUP=1.00;1.00"),
            QStringLiteral("FBFCIN=1.00;1.00")};
}

struct glazecase {
    const char *name;
    QStringList changes; // label=value records set on the base job ("label=" removes one)
    QStringList expected;
};

void applychanges(tomafileobj &oma, const QStringList &changes)
{
    for (const QString &c : changes) {
        const qsizetype eq = c.indexOf(QLatin1Char('='));
        oma.setomatag(c.left(eq), c.mid(eq + 1));
    }
}

TEST(Glazing, RecalculationCases)
{
    const glazecase cases[] = {
        // The requested height is 2.00 below the datum (single vision: FBOCUP): the offsets stay -2.00, the
        // optical centre comes to 20.00 - 2.00 and the segment keeps its 2.00 below it. Insets: (68 - 2 x 32)
        // / 2.
        {"singlevision",
         {},
         {"FBFCUP=0.00;0.00", "FBFCIN=0.00;0.00", "FBOCUP=-2.00;-2.00", "FBSGUP=-2.00;-2.00",
          "FCOCUP=-2.00;-2.00", "FCSGUP=-2.00;-2.00", "FBOCIN=2.00;2.00", "FCOCIN=2.00;2.00",
          "FBSGIN=4.00;4.00", "FCSGIN=4.00;4.00", "OCHT=18.00;18.00", "SEGHT=16.00;16.00"}},
        // Multifocal eyes take FBSGUP; LTYP with PR counts as single vision.
        {"multifocal", {"LTYP=BI;PR"}, {"FBOCUP=-4.00;-2.00", "OCHT=16.00;18.00", "SEGHT=14.00;16.00"}},
        // No optical-centre height and no direction: the centre is half the box height.
        {"nooc", {"OCHT=0.00;0.00", "SEGHT="}, {"FBOCUP=0.00;0.00", "OCHT=20.00;20.00", "SEGHT=20.00;20.00"}},
        // A right direction of 3 keeps the right OCHT, while the offsets are still rewritten.
        {"fromlowerline",
         {"_REQHT=5.00;5.00", "_REQHTDIR=3;1"},
         {"FBOCUP=-15.00;5.00", "FCSGUP=-15.00;5.00", "OCHT=22.00;25.00", "SEGHT=20.00;23.00"}},
        // Direction 4 measures from the upper line; a direction of 0 takes the blocking offset instead.
        {"fromupperline",
         {"_REQHT=5.00;7.00", "_REQHTDIR=4;0"},
         {"FBOCUP=15.00;-2.00", "OCHT=35.00;18.00", "SEGHT=33.00;16.00"}},
        // The box height is rounded to a tenth of a millimetre, halves to the even tenth.
        {"box3996", {"OCHT=0.00;0.00", "SEGHT=", "VBOX=39.96;0.00"}, {"OCHT=20.00;20.00"}},
        {"box3994", {"OCHT=0.00;0.00", "SEGHT=", "VBOX=39.94;39.94"}, {"OCHT=19.95;19.95"}},
        {"box3995", {"OCHT=0.00;0.00", "SEGHT=", "VBOX=39.95;39.95"}, {"OCHT=20.00;20.00"}},
        {"box3985", {"OCHT=0.00;0.00", "SEGHT=", "VBOX=39.85;39.85"}, {"OCHT=19.90;19.90"}},
        // The left box height serves when the right is 0; the frame PD takes the left width the same way.
        {"leftbox",
         {"OCHT=0.00;0.00", "SEGHT=", "VBOX=0.00;36.00", "HBOX=0.00;52.00"},
         {"OCHT=18.00;18.00", "FBOCIN=3.00;3.00"}},
        // Binocular PDs (above 45 mm) are halved against the frame PD.
        {"binocular", {"IPD=64.00;64.00", "NPD=61.00;61.00"}, {"FBOCIN=2.00;2.00", "FBSGIN=3.50;3.50"}},
    };
    for (const glazecase &c : cases) {
        SCOPED_TRACE(c.name);
        tomafileobj oma;
        oma.omalist = basejob();
        applychanges(oma, c.changes);
        const QStringList before = oma.omalist;
        EXPECT_TRUE(oma.recalcglazeblocking(false));
        for (const QString &e : c.expected) {
            const qsizetype eq = e.indexOf(QLatin1Char('='));
            EXPECT_EQ(oma.findvalue(e.left(eq)), e.mid(eq + 1)) << e.left(eq).toStdString();
        }
        // Working values are never written back; the text is left to the caller.
        tomafileobj original;
        original.omalist = before;
        EXPECT_EQ(oma.findvalue(QStringLiteral("_REQHT")), original.findvalue(QStringLiteral("_REQHT")));
        EXPECT_EQ(oma.findvalue(QStringLiteral("_REQHTDIR")),
                  original.findvalue(QStringLiteral("_REQHTDIR")));
        EXPECT_TRUE(oma.omastr.isEmpty());
    }
}

// Records that exist are changed in place; new ones are appended in the order they are written.
TEST(Glazing, RecordsAreReplacedInPlace)
{
    tomafileobj oma;
    oma.omalist = basejob();
    ASSERT_TRUE(oma.recalcglazeblocking(false));
    EXPECT_EQ(oma.omalist, QStringList({"REQ=FIL",
                                        "JOB=1",
                                        "LTYP=SV;SV",
                                        "HBOX=50.00;50.00",
                                        "VBOX=40.00;40.00",
                                        "DBL=18.00",
                                        "IPD=32.00;32.00",
                                        "NPD=30.00;30.00",
                                        "OCHT=18.00;18.00",
                                        "SEGHT=16.00;16.00",
                                        "FBOCUP=-2.00;-2.00",
                                        "FBSGUP=-2.00;-2.00",
                                        "FBFCUP=0.00;0.00",
                                        "FBFCIN=0.00;0.00",
                                        "FCOCUP=-2.00;-2.00",
                                        "FCSGUP=-2.00;-2.00",
                                        "FBOCIN=2.00;2.00",
                                        "FCOCIN=2.00;2.00",
                                        "FBSGIN=4.00;4.00",
                                        "FCSGIN=4.00;4.00"}));
}

// Boxes missing from the records come from the trace, which is not written back; an eye without a trace
// keeps the box it was given.
TEST(Glazing, MissingBoxesComeFromTrace)
{
    tomafileobj oma;
    oma.addcircle(QStringLiteral("50"), QStringLiteral("50"), QStringLiteral("1;400;E;R;F"));
    for (const QString &line : basejob()) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        oma.setomatag(line.left(eq), line.mid(eq + 1));
    }
    oma.setomatag(QStringLiteral("HBOX"), QStringLiteral("0.00;0.00"));
    oma.setomatag(QStringLiteral("VBOX"), QStringLiteral("0.00;0.00"));
    oma.setomatag(QStringLiteral("OCHT"), QStringLiteral("0.00;0.00"));
    ASSERT_TRUE(oma.recalcglazeblocking(false));
    EXPECT_EQ(oma.findvalue(QStringLiteral("HBOX")), QStringLiteral("0.00;0.00"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("VBOX")), QStringLiteral("0.00;0.00"));
    // Frame PD 50 + 18 from the traced box, box height 50.
    EXPECT_EQ(oma.findvalue(QStringLiteral("FBOCIN")), QStringLiteral("2.00;2.00"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("OCHT")), QStringLiteral("25.00;25.00"));

    tomafileobj notrace;
    notrace.omalist = basejob();
    notrace.setomatag(QStringLiteral("HBOX"), QStringLiteral("0.00;0.00"));
    notrace.setomatag(QStringLiteral("OCHT"), QStringLiteral("0.00;0.00"));
    ASSERT_TRUE(notrace.recalcglazeblocking(false));
    EXPECT_EQ(notrace.findvalue(QStringLiteral("OCHT")), QStringLiteral("20.00;20.00"));
}

// At the PD point: the height is the box height of the shape there (a circle's bottom is 50.00 deep at
// every x near the centre), the segment keeps its distance and the laboratory's heights follow.
TEST(Glazing, HeightsAtPdPoint)
{
    tomafileobj oma;
    oma.addcircle(QStringLiteral("50"), QStringLiteral("50"), QStringLiteral("1;400;E;R;F"));
    for (const QString &line : basejob()) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        oma.setomatag(line.left(eq), line.mid(eq + 1));
    }
    oma.setomatag(QStringLiteral("VBOX"), QStringLiteral("50.00;50.00"));
    oma.setomatag(QStringLiteral("_REQHT"), QStringLiteral("10.00;0.00"));
    oma.setomatag(QStringLiteral("_REQHTDIR"), QStringLiteral("3;3"));
    oma.setomatag(QStringLiteral("_AROCHT"), QStringLiteral("20.00;21.00"));
    oma.setomatag(QStringLiteral("_ARSEGHT"), QStringLiteral("18.00;19.00"));
    oma.setomatag(QStringLiteral("_REQBOX"), QStringLiteral("9.00;0.00"));
    ASSERT_TRUE(oma.recalcglazeblocking(true));
    // Right: a = 10.00 becomes OCHT (kept by direction 3), SEGHT 2.00 below; left: no request, unchanged.
    EXPECT_EQ(oma.findvalue(QStringLiteral("OCHT")), QStringLiteral("10.00;22.00"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("SEGHT")), QStringLiteral("8.00;20.00"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("_AROCHT")), QStringLiteral("21.00;21.00"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("_ARSEGHT")), QStringLiteral("19.00;19.00"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("_REQBOX")), QStringLiteral("10.00;0.00"));
    EXPECT_EQ(oma.findvalue(QStringLiteral("_REQHT")), QStringLiteral("10.00;0.00"));

    // Without a requested box nothing of the laboratory's is written.
    tomafileobj plain;
    plain.omalist = oma.omalist;
    plain.setomatag(QStringLiteral("_REQBOX"), QString());
    plain.setomatag(QStringLiteral("_AROCHT"), QStringLiteral("20.00;21.00"));
    ASSERT_TRUE(plain.recalcglazeblocking(true));
    EXPECT_EQ(plain.findvalue(QStringLiteral("_AROCHT")), QStringLiteral("20.00;21.00"));
    EXPECT_TRUE(plain.findvalue(QStringLiteral("_REQBOX")).isEmpty());
}

TEST(Glazing, SetOcht)
{
    const struct {
        const char *name;
        bool matchsegment;
        QStringList records;
        const char *ocht; // nullptr: no OCHT record
    } cases[] = {
        {"segment", true, {"OCHT=22.00;22.00", "SEGHT=19.50;19.00"}, "19.50;19.00"},
        {"nosegment", true, {"OCHT=22.00;22.00"}, "22.00;22.00"},
        {"arocht", false, {"_AROCHT=21.00;20.50", "SEGHT=19.00;19.00", "SGOCUP=2.00;2.00"}, "21.00;20.50"},
        {"sum", false, {"SEGHT=19.00;18.50", "SGOCUP=2.00;-1.25"}, "21.00;17.25"},
        {"empty", false, {}, "0.00;0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tomafileobj oma;
        oma.omalist = c.records;
        oma.setocht(c.matchsegment);
        EXPECT_EQ(oma.findvalue(QStringLiteral("OCHT")), QLatin1String(c.ocht));
    }
}

} // namespace
