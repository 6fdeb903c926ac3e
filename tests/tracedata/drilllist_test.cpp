#include "tracedata/drilllist.h"

#include "foundation/conversions.h"
#include "platform/formatsettings.h"
#include "tracedata/radiilist.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QStringList>

namespace
{

drilllinedefn parsed(const QString &line)
{
    drilllinedefn hole;
    hole.decodedrill(line);
    return hole;
}

QChar eyeof(const QString &line)
{
    return parsed(line).eyecode;
}

} // namespace

struct DrillParseCase {
    const char *line;
    const char *tag;
    char eye;
    const char *refloc;
    int startx, starty, diameter, endx, endy, depth;
    const char *feature;
    char anglemode;
    int latangle, vertangle;
    bool nulldepth, nullend;
    const char *written;
};

TEST(DrillLine, ParsesAndWritesBack)
{
    const DrillParseCase cases[] = {
        {"DRILL=R;-22.5;3;1.4", "DRILL", 'R', "C", -2250, 300, 140, -2250, 300, 0, "0", 0, 0, 0, true, true,
         "DRILL=R;-22.50;3.00;1.40;-22.50;3.00"},
        {"DRILLE=L;ET;2.5;-1;1.2;;;0.8;H;A;5;-3", "DRILLE", 'L', "ET", 250, -100, 120, 250, -100, 80, "H",
         'A', 5, -3, false, true, "DRILLE=L;ET;2.50;-1.00;1.20;;;0.80;H;A;5;-3"},
        // A slot with depth and angles in a DRILL line: the angle fields are read and kept as written.
        {"DRILL=L;10;-5;2;12;-6;1.5;A;150;2.5", "DRILL", 'L', "C", 1000, -500, 200, 1200, -600, 150, "0", 'A',
         150, 2, false, false, "DRILL=L;10.00;-5.00;2.00;12.00;-6.00;1.50;A;150;2.5"},
        {"DRILLE=R;C;3;1;1.2;;;;;B;1.50;2.50", "DRILLE", 'R', "C", 300, 100, 120, 300, 100, 0, "", 'B', 2, 2,
         true, true, "DRILLE=R;C;3.00;1.00;1.20;;;;;B;1.50;2.50"},
        // End point given and equal to the start: written out again.
        {"DRILLE=R;C;2.5;1;1.2;2.5;1;;0;F;0;0", "DRILLE", 'R', "C", 250, 100, 120, 250, 100, 0, "0", 'F', 0,
         0, true, false, "DRILLE=R;C;2.50;1.00;1.20;2.50;1.00;;0;F;0;0"},
        // An end x without an end y: the end y is the start y.
        {"DRILL=B;5;2;1.2;7", "DRILL", 'B', "C", 500, 200, 120, 700, 200, 0, "0", 0, 0, 0, true, false,
         "DRILL=B;5.00;2.00;1.20;7.00;2.00"},
        // Defaults apply only when start x is not 0: empty eye and an unknown angle mode stay.
        {"DRILL=;0;3;1.4;;;;X", "DRILL", 0, "C", 0, 300, 140, 0, 0, 0, "0", 'X', 0, 0, true, false,
         "DRILL=\"\";0.00;3.00;1.40;;;;X;0;0"},
        {"DRILL=;1;3;1.4;;;;X", "DRILL", 'B', "C", 100, 300, 140, 100, 300, 0, "0", 'F', 0, 0, true, true,
         "DRILL=B;1.00;3.00;1.40;1.00;3.00;;F;0;0"},
        {"DRILLE=R;;2;1;1.2;;;1;;;;", "DRILLE", 'R', "C", 200, 100, 120, 200, 100, 100, "", 0, 0, 0, false,
         true, "DRILLE=R;C;2.00;1.00;1.20;;;1.00"},
        // A reference location that starts with a double quote keeps it, and the fields after it.
        {"DRILLE=R;\"\"x\";5;1;1.2", "DRILLE", 'R', "\"x", 500, 100, 120, 500, 100, 0, "", 0, 0, 0, true,
         true, "DRILLE=R;\"\"x\";5.00;1.00;1.20"},
        // Too short (7 characters of value), a blank before "=", another label, no "=": not parsed, and
        // written back exactly as read.
        {"DRILL=R;1;2;3", "DRILL", 'B', "C", 0, 0, 0, 0, 0, 0, "0", 'F', 0, 0, false, false, "DRILL=R;1;2;3"},
        {"DRILL =R;-22.5;3;1.4", "DRILL ", 'B', "C", 0, 0, 0, 0, 0, 0, "0", 'F', 0, 0, false, false,
         "DRILL =R;-22.5;3;1.4"},
        {"drill=R;-22.5;3;1.4", "drill", 'B', "C", 0, 0, 0, 0, 0, 0, "0", 'F', 0, 0, false, false,
         "drill=R;-22.5;3;1.4"},
        {"DRILL R;-22.5;3;1.4", "DRILL R;-22.5;3;1.4", 'B', "C", 0, 0, 0, 0, 0, 0, "0", 'F', 0, 0, false,
         false, "DRILL R;-22.5;3;1.4"},
        {"", "", 'B', "C", 0, 0, 0, 0, 0, 0, "0", 'F', 0, 0, false, false, ""},
    };
    for (const DrillParseCase &c : cases) {
        SCOPED_TRACE(c.line);
        drilllinedefn hole;
        hole.startx = 77; // whatever was there before goes
        hole.decodedrill(QString::fromLatin1(c.line));
        EXPECT_EQ(hole.tagstr, QString::fromLatin1(c.tag));
        EXPECT_EQ(hole.eyecode, QChar(c.eye));
        EXPECT_EQ(hole.reflocation, QString::fromLatin1(c.refloc));
        EXPECT_EQ(hole.startx, c.startx);
        EXPECT_EQ(hole.starty, c.starty);
        EXPECT_EQ(hole.diameter, c.diameter);
        EXPECT_EQ(hole.endx, c.endx);
        EXPECT_EQ(hole.endy, c.endy);
        EXPECT_EQ(hole.depth, c.depth);
        EXPECT_EQ(hole.feature, QString::fromLatin1(c.feature));
        EXPECT_EQ(hole.anglemode, QChar(c.anglemode));
        EXPECT_EQ(hole.latangle, c.latangle);
        EXPECT_EQ(hole.vertangle, c.vertangle);
        EXPECT_EQ(hole.nulldepth, c.nulldepth);
        EXPECT_EQ(hole.nullend, c.nullend);
        const QString written = hole.encodedrill();
        EXPECT_EQ(written, QString::fromLatin1(c.written));
        // Written lines read back to the same hole and write the same text again.
        EXPECT_EQ(parsed(written).encodedrill(), written);
    }
}

TEST(DrillLine, ResetRecordsAndOtherLabels)
{
    drilllinedefn hole;
    hole.clear();
    EXPECT_EQ(hole.encodedrill(), QStringLiteral("DRILL=B;0.00;0.00;0.00;;;;F;0;0"));
    hole.tagstr = QStringLiteral("DRILL");
    EXPECT_EQ(hole.encodedrill(), QStringLiteral("DRILL=B;0.00;0.00;0.00;;;;F;0;0"));
    hole.tagstr = QStringLiteral("DRILLE");
    EXPECT_EQ(hole.encodedrill(), QStringLiteral("DRILLE=B;C;0.00;0.00;0.00;;;0.00;0;F;0;0"));
    hole.tagstr = QStringLiteral("HOLE");
    EXPECT_EQ(hole.encodedrill(), QString());

    // clear keeps the label and the flag, and forgets the line it was read from.
    hole.decodedrill(QStringLiteral("DRILL=R;1;2;3"));
    hole.alwaysini2 = true;
    hole.clear();
    EXPECT_EQ(hole.tagstr, QStringLiteral("DRILL"));
    EXPECT_TRUE(hole.alwaysini2);
    EXPECT_EQ(hole.encodedrill(), QStringLiteral("DRILL=B;0.00;0.00;0.00;;;;F;0;0"));
}

TEST(DrillLine, AngleRule)
{
    struct AngleCase {
        const char *tag;
        int angle;
        bool alwaysini2;
        const char *field;
    };
    const AngleCase cases[] = {
        {"DRILL", 5, false, "5"},        {"DRILL", -3, false, "-3"},       {"DRILL", 99, false, "99"},
        {"DRILL", 100, false, "1.00"},   {"DRILL", 150, false, "1.50"},    {"DRILL", 250, false, "2.50"},
        {"DRILL", 5, true, "5"},         {"DRILLE", 5, false, "5"},        {"DRILLE", 5, true, "0.05"},
        {"DRILLE", -300, true, "-3.00"}, {"DRILLE", 1234, false, "12.34"},
    };
    for (const AngleCase &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.angle));
        drilllinedefn hole;
        hole.clear();
        hole.tagstr = QString::fromLatin1(c.tag);
        hole.alwaysini2 = c.alwaysini2;
        hole.anglemode = QLatin1Char('A');
        hole.latangle = c.angle;
        hole.vertangle = c.angle;
        const QString field = QString::fromLatin1(c.field);
        EXPECT_TRUE(hole.encodedrill().endsWith(QLatin1String(";A;") + field + QLatin1Char(';') + field));
    }

    // No angle mode: no angles.
    drilllinedefn hole;
    hole.clear();
    hole.anglemode = QChar();
    hole.latangle = 5;
    EXPECT_EQ(hole.encodedrill(), QStringLiteral("DRILL=B;0.00;0.00;0.00"));

    // A changed angle is written by the rule; an unchanged one as it was read.
    hole.decodedrill(QStringLiteral("DRILLE=L;ET;2.5;-1;1.2;;;0.8;H;A;150;2.5"));
    EXPECT_EQ(hole.latangle, 150);
    EXPECT_EQ(hole.vertangle, 2);
    hole.vertangle = 250;
    EXPECT_EQ(hole.encodedrill(), QStringLiteral("DRILLE=L;ET;2.50;-1.00;1.20;;;0.80;H;A;150;2.50"));
}

// Angles held as hundredths of a degree (alwaysini2) next to a line's degrees: a field reads as its
// hundredths, a value held is written with two decimals, and an unchanged value keeps the field's text
// only when that text means the same angle.
TEST(DrillLine, AnglesInHundredthsOfADegree)
{
    const struct {
        const char *field;
        int hundredths; // what the field reads as
        int held;       // then held with the flag set
        const char *written;
    } cases[] = {
        {"5", 500, 500, "5"},      {"5", 500, 5, "0.05"},    {"0.5", 50, 50, "0.5"},
        {"2.50", 250, 50, "0.50"}, {"-3", -300, -300, "-3"}, {"150", 15000, 150, "1.50"},
        {"", 0, 1225, "12.25"},    {"0", 0, 0, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        drilllinedefn hole;
        hole.decodedrill(QStringLiteral("DRILLE=B;C;1.00;2.00;1.40;;;;0;A;%1;7").arg(QLatin1String(c.field)));
        EXPECT_EQ(hole.latanglehundredths(), c.hundredths);
        EXPECT_EQ(hole.vertanglehundredths(), 700);
        hole.alwaysini2 = true;
        hole.latangle = c.held;
        hole.vertangle = 700;
        EXPECT_EQ(hole.encodedrill(),
                  QStringLiteral("DRILLE=B;C;1.00;2.00;1.40;;;;0;A;%1;7").arg(QLatin1String(c.written)));
        EXPECT_EQ(hole.latanglehundredths(), c.held);
    }
}

TEST(DrillLine, CommaDecimalMarkStillWritesPoints)
{
    FormatGlobalsScope globals;
    platform::FormatSettings comma;
    comma.decimalSeparator = QLatin1Char(',');
    comma.thousandSeparator = QLatin1Char('.');
    comma.listSeparator = QLatin1Char(';');
    initformatsettingsfrom(comma);
    platform::ScopedUserFormatSettings user(comma);

    const drilllinedefn hole = parsed(QStringLiteral("DRILL=R;-22.5;3;1.4;;;0.75"));
    EXPECT_EQ(hole.startx, -2250);
    EXPECT_EQ(hole.depth, 75);
    EXPECT_EQ(hole.encodedrill(), QStringLiteral("DRILL=R;-22.50;3.00;1.40;-22.50;3.00;0.75"));
}

TEST(DrillLine, FormConversion)
{
    drilllinedefn hole = parsed(QStringLiteral("DRILL=R;-22.5;3;1.4"));
    EXPECT_EQ(hole.toDrillE(), QStringLiteral("DRILLE=R;C;-22.50;3.00;1.40;;;;0"));
    EXPECT_EQ(hole.tagstr, QStringLiteral("DRILLE"));

    hole = parsed(QStringLiteral("DRILLE=L;ET;2.5;-1;1.2;;;0.8;H;A;5;-3"));
    EXPECT_EQ(hole.fromDrillE(), QStringLiteral("DRILL=L;2.50;-1.00;1.20;2.50;-1.00;0.80;A;5;-3"));
    EXPECT_EQ(hole.tagstr, QStringLiteral("DRILL"));

    // A line that could not be read stays as it was in either form.
    hole = parsed(QStringLiteral("DRILL=R;1;2;3"));
    EXPECT_EQ(hole.toDrillE(), QStringLiteral("DRILL=R;1;2;3"));
}

// A start at x 0 takes no defaults when read, so a hole read without its end and moved there is
// written with its end: it reads back as the hole it is, not as a slot to the lens centre.
TEST(DrillLine, AHoleAtXZeroIsWrittenWithItsEnd)
{
    for (const char *line : {"DRILLE=B;C;4.00;-10.00;1.40", "DRILL=B;4.00;-10.00;1.40"}) {
        SCOPED_TRACE(line);
        drilllinedefn hole = parsed(QString::fromLatin1(line));
        ASSERT_TRUE(hole.nullend);
        hole.startx = hole.endx = 0;
        const QString written = hole.encodedrill();
        EXPECT_EQ(written, QByteArray(line).startsWith("DRILLE")
                               ? QStringLiteral("DRILLE=B;C;0.00;-10.00;1.40;;-10.00")
                               : QStringLiteral("DRILL=B;0.00;-10.00;1.40;;-10.00"));
        const drilllinedefn back = parsed(written);
        EXPECT_EQ(back.endx, 0);
        EXPECT_EQ(back.endy, -1000);
    }
}

TEST(DrillLine, MirrorAndMove)
{
    drilllinedefn hole = parsed(QStringLiteral("DRILLE=R;C;10;2;1.2;12;3;;0;A;5;-3"));
    hole.mirror();
    EXPECT_EQ(hole.encodedrill(), QStringLiteral("DRILLE=L;C;-10.00;2.00;1.20;-12.00;3.00;;0;A;5;-3"));
    hole.mirror();
    EXPECT_EQ(hole.eyecode, QLatin1Char('R'));
    EXPECT_EQ(hole.startx, 1000);
    // A hole measured from an edge or a side of the box keeps its distance from it on the other eye.
    for (const char *line : {"DRILLE=R;EN;3;2;1.4", "DRILLE=R;ETF;3;2;1.4;4;2", "DRILLE=R;BN;3;2;1.4"}) {
        SCOPED_TRACE(line);
        hole = parsed(QString::fromLatin1(line));
        hole.mirror();
        EXPECT_EQ(hole.eyecode, QLatin1Char('L'));
        EXPECT_EQ(hole.startx, 300);
        EXPECT_EQ(hole.endx, QByteArray(line).contains(";4;") ? 400 : 300);
    }

    struct MoveCase {
        const char *line;
        int startx, starty, endx, endy;
    };
    // pnasal 50, ptemporal 60, pupper 70, plower 80: the box grows by 1.10 mm across and 1.50 mm up and
    // down, so each hole moves out by half of that and keeps its distance to the edge of its half.
    const MoveCase cases[] = {
        {"DRILLE=R;EN;10;2;1.2;12;3", 1000, 200, 1200, 300},
        {"DRILL=R;10;2;1.2;12;3", 1055, 275, 1255, 375},
        {"DRILL=B;10;-2;1.2", 1055, -275, 1055, -275},
        {"DRILL=R;-10;-2;1.2;-12;1", -1055, -125, -1255, 175},
        {"DRILL=L;10;2;1.2", 1055, 275, 1055, 275},
        {"DRILL=L;-10;2;1.2", -1055, 275, -1055, 275},
        // On the centre line a hole counts to its eye's temporal half, so a pair of mirror images at x 0
        // moves to mirror images: the right eye's to its negative side, the left eye's to its positive.
        {"DRILL=R;0.00;2;1.2;0.00;2", -55, 275, -55, 275},
        {"DRILL=L;0.00;2;1.2;0.00;2", 55, 275, 55, 275},
        {"DRILL=B;0.00;-2;1.2;0.00;-2", -55, -275, -55, -275},
        {"DRILL=R;1;2;3", 0, 0, 0, 0},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.line);
        drilllinedefn moved = parsed(QString::fromLatin1(c.line));
        moved.movedrill(50, 60, 70, 80);
        EXPECT_EQ(moved.startx, c.startx);
        EXPECT_EQ(moved.starty, c.starty);
        EXPECT_EQ(moved.endx, c.endx);
        EXPECT_EQ(moved.endy, c.endy);
    }

    // The nasal side of a 50.00 mm box grows by 1.96 mm: the right hole near the nasal edge (+x) and the
    // left one, its mirror image, stay 2.54 mm from their edges once the box is centred again.
    for (const char *line : {"DRILL=R;22.46;3;1.4", "DRILL=L;-22.46;3;1.4"}) {
        SCOPED_TRACE(line);
        drilllinedefn moved = parsed(QString::fromLatin1(line));
        moved.movedrill(196, 0, 0, 0);
        EXPECT_EQ((5000 + 196) / 2 - std::abs(moved.startx), 254);
        EXPECT_EQ(moved.starty, 300);
    }

    drilllinedefn unread = parsed(QStringLiteral("DRILL=R;1;2;3"));
    unread.mirror();
    unread.movedrill(50, 60, 70, 80);
    EXPECT_EQ(unread.encodedrill(), QStringLiteral("DRILL=R;1;2;3"));

    drilllinedefn placeholder = parsed(QStringLiteral("DRILL=R;10;2;1.2"));
    const QString before = placeholder.encodedrill();
    placeholder.changerefloc(QStringLiteral("EN"), tradiilist());
    EXPECT_EQ(placeholder.encodedrill(), before);
}

TEST(DrillList, MirrorDrillLines)
{
    const QString r1 = QStringLiteral("DRILL=R;10;2;1.2");
    const QString l1 = QStringLiteral("DRILL=L;-11;2;1.2");
    const QString b1 = QStringLiteral("DRILLE=B;C;0;-3;1.2;;;;0;F;0;0");
    const QString r2 = QStringLiteral("DRILLE=R;C;-15;1;1.0;;;0.8;H;A;150;2.5");
    const QString unread = QStringLiteral("DRILL=L;1;2");

    tdrilllist list;
    list.drilllines = {r1, l1, b1, r2, unread};
    list.mirrordrilllines();
    ASSERT_EQ(list.drilllines.size(), 6);
    EXPECT_EQ(list.drilllines.mid(0, 4), (QStringList{r1, b1, r2, unread}));
    EXPECT_EQ(list.drilllines.at(4), QStringLiteral("DRILL=L;-10.00;2.00;1.20;-10.00;2.00"));
    EXPECT_EQ(list.drilllines.at(5), QStringLiteral("DRILLE=L;C;15.00;1.00;1.00;;;0.80;H;A;150;2.5"));

    // Mirroring again keeps the right eye's holes and makes the left ones anew.
    const QStringList once = list.drilllines;
    list.mirrordrilllines();
    EXPECT_EQ(list.drilllines, once);

    // Left first works the other way round.
    list.drilllines = {l1, r1};
    list.mirrordrilllines();
    EXPECT_EQ(list.drilllines, (QStringList{l1, QStringLiteral("DRILL=R;11.00;2.00;1.20;11.00;2.00")}));
    EXPECT_EQ(eyeof(list.drilllines.at(1)), QLatin1Char('R'));

    const QStringList unchanged[] = {{b1, r1, l1}, {unread, r1}, {}};
    for (const QStringList &lines : unchanged) {
        SCOPED_TRACE(lines.join(QLatin1Char('|')).toStdString());
        list.drilllines = lines;
        list.mirrordrilllines();
        EXPECT_EQ(list.drilllines, lines);
    }
}

TEST(DrillList, MirrorAngle)
{
    const int cases[][2] = {{90, 90}, {30, 150}, {330, 210}, {0, 180}, {360, 180}, {180, 0}, {200, 340}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(mirrorangle(c[0]), c[1]);
    }
}

// A line leaves an end of 0 empty, and an empty end reads back as the start's whenever start x is not
// 0: such an end is lost, in both forms; every other end reads back as it was held.
TEST(DrillLine, AnEndAtZeroFromAStartOffZeroIsLost)
{
    const struct {
        const char *tag;
        int startx, starty, endx, endy;
        char lost; // 0 for none
    } cases[] = {
        {"DRILL", 1900, 400, 2100, 0, 'y'},    {"DRILLE", 1900, 400, 2100, 0, 'y'},
        {"DRILL", 1000, -1000, 0, -1000, 'x'}, {"DRILLE", 1000, -1000, 0, -1000, 'x'},
        {"DRILL", 1900, 0, 2100, 0, 0},        {"DRILL", 0, -1000, 0, 0, 0},
        {"DRILL", 0, -1000, 500, -1000, 0},    {"DRILL", 1900, 400, 1900, 400, 0},
        {"DRILL", 1900, 400, 2100, 10, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.tag << " " << c.startx << "/" << c.starty << " to " << c.endx << "/" << c.endy);
        drilllinedefn hole;
        hole.tagstr = QString::fromLatin1(c.tag);
        hole.eyecode = QLatin1Char('R');
        hole.diameter = 140;
        hole.startx = c.startx;
        hole.starty = c.starty;
        hole.endx = c.endx;
        hole.endy = c.endy;
        EXPECT_EQ(hole.lostend(), c.lost ? QChar(QLatin1Char(c.lost)) : QChar());
    }
}
