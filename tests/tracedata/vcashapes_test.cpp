// Shapes read out of and written into a job's record list.

#include "tracedata/radiilist.h"
#include "tracedata/tracecodecs.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <cmath>

namespace
{

// A frame-like outline: radii in hundredths at n even steps, a little different per eye.
QList<int> outline(int n, int bump = 0)
{
    // Every value lies within 430 of 2300 plus bump, since the two waves add up to at most 400 +
    // 30. At i = 0 the cosine is 1 and the sine 0, so the list starts at 2700 + bump.
    QList<int> radii;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * i / n;
        // Rounding comes before the conversion to int; a bare conversion would cut towards zero
        // and pull the points on both sides towards 2300.
        radii << 2300 + int(std::nearbyint(400.0 * std::cos(2 * t) + 30.0 * std::sin(3 * t))) + bump;
    }
    return radii;
}

// Splits the values over records of up to ten, each starting with the label. Twelve values give
// one record of ten and one of two; an empty list gives no record at all.
QStringList tenperline(const QString &label, const QList<int> &values)
{
    QStringList lines;
    for (qsizetype i = 0; i < values.size(); i += 10) {
        QStringList part;
        // mid() stops at the end of the list, so the last, shorter group needs no check of its
        // own.
        for (const int v : values.mid(i, 10))
            part << QString::number(v);
        lines << label + QLatin1Char('=') + part.join(QLatin1Char(';'));
    }
    return lines;
}

// TRCFMT record and R records of one eye; values default to n points of the outline.
QStringList eye(QChar eyeletter, int n, QList<int> values = {}, const QString &spacing = QStringLiteral("E"))
{
    // An empty list means "not given", so an eye without radii can't be asked for here. The left
    // eye is 7 larger than the right, which lets a comparison notice swapped eyes.
    if (values.isEmpty())
        values = outline(n, eyeletter == QLatin1Char('L') ? 7 : 0);
    // The header carries n, not the size of values. A caller can therefore declare 400 points and
    // pass 390, as the short-eye test does. For 400 even points of the right eye the header is
    // TRCFMT=1;400;E;R;F.
    return QStringList{QStringLiteral("TRCFMT=1;%1;%2;%3;F").arg(n).arg(spacing).arg(eyeletter)} +
           tenperline(QStringLiteral("R"), values);
}

// Goes through readcount() and extractradiuselement(), so tests compare decoded numbers whatever
// form the records in radiilist have.
QList<int> radiiof(const tradiilist &shape)
{
    QList<int> values;
    for (int i = 0; i < shape.readcount(); ++i)
        values << shape.extractradiuselement(i);
    return values;
}

// Gives the record texts of the mirror image and leaves the given shape as it is, for comparison
// with the radiilist of a shape built from the left eye.
QStringList mirrored(const tradiilist &shape)
{
    tradiilist m;
    m.mirrorshape(shape);
    return m.radiilist.texts();
}

} // namespace

TEST(ShapesInRecords, ReadsBothEyesAndTheValuesBesideThem)
{
    const QStringList list = QStringList{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=1")} +
                             eye(QLatin1Char('R'), 400) + eye(QLatin1Char('L'), 400) +
                             QStringList{QStringLiteral("CIRC=143.62;143.80"),
                                         QStringLiteral("FCRV=5.25"),
                                         QStringLiteral("ztilt=;3.00"),
                                         QStringLiteral("DBL=18.00"),
                                         QStringLiteral("DRILL=R;-22.50;3.00;1.40"),
                                         QStringLiteral("_retrace=YES"),
                                         QStringLiteral("_JOBNUM=77"),
                                         QStringLiteral("_PDOFFSET=1.50")};
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    // The call fills three shapes: one per eye through the pointers, and the object itself with
    // the shape to show. The last argument selects radii when true and heights when false. ASSERT
    // ends the test here on failure, as the checks below would mean nothing.
    ASSERT_TRUE(shape.extractradiilistfromomalist2(list, &right, &left, true));

    EXPECT_EQ(radiiof(right), outline(400));
    EXPECT_EQ(radiiof(left), outline(400, 7));
    // With both eyes complete, the shown shape is the right eye, unmirrored.
    EXPECT_EQ(shape.radiilist, right.radiilist);
    EXPECT_EQ(shape.trcfmtstr, QStringLiteral("1;400;E;R;F"));
    EXPECT_EQ(left.trcfmtstr, QStringLiteral("1;400;E;L;F"));
    // Sizes are held in hundredths: 143.62 becomes 14362. The part before the semicolon belongs to
    // the right eye, the part after it to the left.
    EXPECT_EQ(right.omacirc, 14362);
    EXPECT_EQ(left.omacirc, 14380);
    EXPECT_EQ(shape.fcirc, 14362);
    // A single FCRV value counts for both eyes, unlike a single CIRC value, which the table in
    // PerEyeValues expects for the right eye alone.
    EXPECT_EQ(right.fcrv, 525);
    EXPECT_EQ(left.fcrv, 525);
    // 999999 stands for "no value": the part before the semicolon is empty. The record name is in
    // lower case in the list and must still be found.
    EXPECT_EQ(right.ztilt, 999999);
    EXPECT_EQ(left.ztilt, 300);
    EXPECT_EQ(shape.dbl, 1800);
    EXPECT_EQ(right.dbl, 1800);
    EXPECT_EQ(left.dbl, 1800);
    EXPECT_EQ(shape.retracesetting, QStringLiteral("YES"));
    EXPECT_EQ(shape.loadedjobnum, QStringLiteral("77"));
    EXPECT_EQ(shape.pdoffset, 150);
    EXPECT_EQ(right.drilleye, QLatin1Char('R'));
    EXPECT_EQ(left.drilleye, QLatin1Char('L'));
    // The record names the right eye, yet the left shape holds it too, with its text unchanged;
    // the eye being drawn is told by drilleye.
    EXPECT_EQ(left.drawdrilllist, QStringList{QStringLiteral("DRILL=R;-22.50;3.00;1.40")});
    for (const tradiilist *s : {&right, &left}) {
        EXPECT_FALSE(s->invalidnumberofpoints || s->multipletrcfmt || s->invalidtrcfrmt ||
                     s->invalidradiifound);
        EXPECT_TRUE(s->errordetail.isEmpty());
    }

    // Without shapes of the caller's the same list gives the same shape.
    tradiilist alone;
    EXPECT_TRUE(alone.extractradiilistfromomalist(list, true));
    EXPECT_EQ(alone.radiilist, shape.radiilist);
}

TEST(ShapesInRecords, LeftEyeOnlyGivesItsMirrorImage)
{
    // The values beside the shape are given for the left eye alone, with a zero or an empty part
    // for the right, so the shown shape must take them from the left.
    const QStringList list =
        eye(QLatin1Char('L'), 400) + QStringList{QStringLiteral("CIRC=0;143.80"),
                                                 QStringLiteral("FCRV=;5.00"), QStringLiteral("ZTILT=;2.00")};
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    ASSERT_TRUE(shape.extractradiilistfromomalist2(list, &right, &left, true));
    EXPECT_EQ(right.readcount(), 0);
    EXPECT_EQ(left.readcount(), 400);
    EXPECT_EQ(shape.radiilist, mirrored(left));
    // The radii are mirrored but the format text is not rewritten: it still names the left eye.
    EXPECT_EQ(shape.trcfmtstr, QStringLiteral("1;400;E;L;F"));
    EXPECT_EQ(shape.omacirc, 14380);
    EXPECT_EQ(shape.fcrv, 500);
    EXPECT_EQ(shape.ztilt, 200);
}

TEST(ShapesInRecords, ShortRightEyeIsFlaggedAndTheLastEyeShown)
{
    // The right header declares 400 points while 390 follow; the left eye is complete.
    const QStringList list = eye(QLatin1Char('R'), 400, outline(390)) + eye(QLatin1Char('L'), 400);
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    ASSERT_TRUE(shape.extractradiilistfromomalist2(list, &right, &left, true));
    EXPECT_EQ(right.readcount(), 390);
    EXPECT_TRUE(right.invalidnumberofpoints);
    // The detail text is the format followed by the count found, padded with spaces to six
    // characters. The spaces are part of the comparison.
    EXPECT_EQ(right.errordetail, QStringLiteral("1;400;E;R;F Points=   390"));
    EXPECT_FALSE(left.invalidnumberofpoints);
    // The short right eye keeps its 390 radii for the caller, but the shown shape is built from
    // the left eye, mirrored.
    EXPECT_EQ(shape.radiilist, mirrored(left));
}

TEST(ShapesInRecords, CribOutlineIsSkippedAndItsCountChecksBothEyes)
{
    // The four crib radii must not be added to the left eye read just before them, so both eyes
    // stay at 400. The declared 100 does replace 400 as the expected count.
    const QStringList crib = {QStringLiteral("CRIBFMT=1;100;E;B;F"), QStringLiteral("R=3000;3000;3000;3000")};
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    ASSERT_TRUE(shape.extractradiilistfromomalist2(
        eye(QLatin1Char('R'), 400) + eye(QLatin1Char('L'), 400) + crib, &right, &left, true));
    EXPECT_EQ(right.readcount(), 400);
    EXPECT_EQ(left.readcount(), 400);
    // Both eyes hold 400 points against the crib's 100, so both are flagged. Neither is better
    // than the other, and the right eye is shown.
    EXPECT_TRUE(right.invalidnumberofpoints);
    EXPECT_TRUE(left.invalidnumberofpoints);
    EXPECT_EQ(shape.radiilist, right.radiilist);

    // A format record after the crib resumes decoding and sets the count again.
    ASSERT_TRUE(shape.extractradiilistfromomalist2(
        eye(QLatin1Char('R'), 400) + crib + eye(QLatin1Char('L'), 400), &right, &left, true));
    EXPECT_EQ(left.readcount(), 400);
    // The right eye precedes the crib and still passes, so the count that matters is the one in
    // force at the end, here 400 from the left header. The same objects were flagged by the call
    // above, so a new reading must also clear old flags.
    EXPECT_FALSE(right.invalidnumberofpoints);
    EXPECT_FALSE(left.invalidnumberofpoints);
}

TEST(ShapesInRecords, PerEyeValues)
{
    struct Case {
        QStringList records;
        // Expected values in hundredths. A missing circumference or DBL is 0, while a missing FCRV
        // is 999999.
        int rcirc, lcirc, rfcrv, lfcrv, dbl;
    };
    // For DBL the first usable number wins: the part before the semicolon, else the one after it,
    // and a later record counts only while the value is still 0. So 0, 17, 19 gives 1700. In the
    // last row the left part has 31 characters, 29 zeros and "19"; the first 30 end in "1", giving
    // 100 where the full text would give 1900.
    const Case cases[] = {
        {{QStringLiteral("CIRC=143.62")}, 14362, 0, 999999, 999999, 0},
        {{QStringLiteral("FCRV=5.25")}, 0, 0, 525, 525, 0},
        {{QStringLiteral("FCRV=;5.00")}, 0, 0, 999999, 500, 0},
        {{QStringLiteral("fcrv=4;6")}, 0, 0, 400, 600, 0},
        {{QStringLiteral("DBL=;17.50")}, 0, 0, 999999, 999999, 1750},
        {{QStringLiteral("DBL=18.5;17")}, 0, 0, 999999, 999999, 1850},
        {{QStringLiteral("DBL=;~")}, 0, 0, 999999, 999999, 0},
        {{QStringLiteral("DBL=0"), QStringLiteral("DBL=17"), QStringLiteral("DBL=19")},
         0,
         0,
         999999,
         999999,
         1700},
        // The left part of CIRC is read from at most 30 characters.
        {{QStringLiteral("CIRC=1;") + QString(29, QLatin1Char('0')) + QStringLiteral("19")},
         100,
         100,
         999999,
         999999,
         0},
    };
    for (const Case &c : cases) {
        // Names the row's records in a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.records.join(QLatin1Char('|')).toStdString());
        tradiilist shape;
        tradiilist right;
        tradiilist left;
        ASSERT_TRUE(shape.extractradiilistfromomalist2(
            eye(QLatin1Char('R'), 100) + eye(QLatin1Char('L'), 100) + c.records, &right, &left, true));
        EXPECT_EQ(right.omacirc, c.rcirc);
        EXPECT_EQ(left.omacirc, c.lcirc);
        EXPECT_EQ(right.fcrv, c.rfcrv);
        EXPECT_EQ(left.fcrv, c.lfcrv);
        EXPECT_EQ(shape.dbl, c.dbl);
    }
}

TEST(ShapesInRecords, AngleRecordsPlaceTheRadii)
{
    // 20 uneven points whose angles start at 5 degrees; the angle list must match the radii one to one.
    QList<int> angles;
    // Angles are in hundredths of a degree, 18 degrees apart: 500, 2300 and so on up to 500 + 19 *
    // 1800 = 34700, which is 347.0 degrees.
    for (int i = 0; i < 20; ++i)
        angles << 500 + i * 1800;
    const QList<int> radii = outline(20);
    // Builds one eye with spacing U and its A records after the R records. The angle list is a
    // parameter so that it can be made shorter than the 20 radii.
    auto uneven = [&](QChar e, const QList<int> &a) {
        return eye(e, 20, radii, QStringLiteral("U")) + tenperline(QStringLiteral("A"), a);
    };
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    ASSERT_TRUE(shape.extractradiilistfromomalist2(
        uneven(QLatin1Char('R'), angles) + uneven(QLatin1Char('L'), angles), &right, &left, true));
    for (const tradiilist *s : {&right, &left, &shape}) {
        EXPECT_DOUBLE_EQ(s->extractangleelement(0), 5.0);
        EXPECT_DOUBLE_EQ(s->extractangleelement(19), 347.0);
    }

    // One angle fewer than radii: the even angles stay.
    ASSERT_TRUE(
        shape.extractradiilistfromomalist2(uneven(QLatin1Char('R'), angles.mid(1)), &right, &left, true));
    // Even spacing puts point 1 at 360 / 20 = 18 degrees. Had the 19 angles been used, it would be
    // at 41.
    EXPECT_DOUBLE_EQ(right.extractangleelement(1), 18.0);

    // The next calls collect the A records per eye as whole texts, without decoding them: 20
    // angles make two lines for the right eye, the last ten make one for the left.
    QStringList rightlines;
    QStringList leftlines;
    EXPECT_TRUE(tradiilist::extractanglelistfromomalist2(uneven(QLatin1Char('R'), angles) +
                                                             uneven(QLatin1Char('L'), angles.mid(10)),
                                                         rightlines, leftlines, true));
    EXPECT_EQ(rightlines.size(), 2);
    EXPECT_EQ(leftlines, tenperline(QStringLiteral("A"), angles.mid(10)));
    // Angles before any format record belong to no eye, and an eye without A records has none to
    // give; both end in false.
    EXPECT_FALSE(
        tradiilist::extractanglelistfromomalist2({QStringLiteral("A=1;2")}, rightlines, leftlines, true));
    EXPECT_FALSE(
        tradiilist::extractanglelistfromomalist2(eye(QLatin1Char('R'), 20), rightlines, leftlines, true));
}

TEST(ShapesInRecords, BadFormatFieldsEndTheReadingWithFalse)
{
    // The cases are a count of zero, an empty first field, a count that is no number and a
    // negative count.
    for (const char *format :
         {"TRCFMT=1;0;E;R;F", "TRCFMT=;400;E;R;F", "TRCFMT=1;abc;E;R;F", "TRCFMT=3;-5;E;R;F"}) {
        SCOPED_TRACE(format);
        tradiilist shape;
        tradiilist right;
        tradiilist left;
        EXPECT_FALSE(shape.extractradiilistfromomalist2(
            {QLatin1StringView(format), QStringLiteral("R=2500;2510;2520")}, &right, &left, true));
        // The radii after the bad header must not reach the right shape either.
        EXPECT_EQ(right.readcount(), 0);
    }
}

TEST(ShapesInRecords, HeightPassReadsZRecords)
{
    QList<int> heights;
    for (int i = 0; i < 40; ++i)
        heights << 150 + (i % 5);
    // The list holds both kinds of records for the same eye, so each pass has to pick its own and
    // leave the other alone.
    const QStringList list = eye(QLatin1Char('R'), 40) + QStringList{QStringLiteral("ZFMT=1;40;E;R;F")} +
                             tenperline(QStringLiteral("Z"), heights);
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    ASSERT_TRUE(shape.extractradiilistfromomalist2(list, &right, &left, false));
    EXPECT_EQ(radiiof(right), heights);
    EXPECT_TRUE(right.Zdata);
    // Heights of 150 to 154 are far below the radii of the outline, at least 1870, and must not be
    // marked as bad radii.
    EXPECT_FALSE(right.invalidradiifound);
    EXPECT_EQ(right.trcfmtstr, QStringLiteral("1;40;E;R;F"));
    // A radius pass into the same objects must replace the heights of the pass before.
    ASSERT_TRUE(shape.extractradiilistfromomalist2(list, &right, &left, true));
    EXPECT_EQ(radiiof(right), outline(40));
}

TEST(ShapesInRecords, WritingReplacesTheTraceRecordsInPlace)
{
    // The old trace records sit between VEN and SPH and have to go, including the lower-case angle
    // record, CIRC3D and INSERTTRCFMT. SPH is no trace record and must survive untouched; DBL and
    // FCRV keep their places and get new values.
    QStringList list = {QStringLiteral("REQ=FIL"),
                        QStringLiteral("JOB=5"),
                        QStringLiteral("DO=B"),
                        QStringLiteral("VEN=X"),
                        QStringLiteral("TRCFMT=1;4;E;R;F"),
                        QStringLiteral("R=1;2;3;4"),
                        QStringLiteral("a=1;2;3;4"),
                        QStringLiteral("HBOX=1;1"),
                        QStringLiteral("VBOX=1;1"),
                        QStringLiteral("CIRC=1;1"),
                        QStringLiteral("CIRC3D=1;1"),
                        QStringLiteral("SPH=+1.00;-1.00"),
                        QStringLiteral("DBL=17.00"),
                        QStringLiteral("FCRV=4.00;4.00"),
                        QStringLiteral("INSERTTRCFMT=")};
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(eye(QLatin1Char('R'), 400) + eye(QLatin1Char('L'), 400), &right, &left,
                                       true);
    // These values cover both ways of writing: a number given by the caller, and the markers for
    // "not given", 999999 for FCRV and 0 for the circumference.
    right.fcrv = 525;
    left.fcrv = 999999;
    right.dbl = 1800;
    right.omacirc = 0;
    left.omacirc = 14380;
    ASSERT_TRUE(tradiilist::passradiilisttoomalist2(list, &right, &left, true));

    QStringList expected = {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=5"), QStringLiteral("DO=B"),
                            QStringLiteral("VEN=X")};
    expected += eye(QLatin1Char('R'), 400);
    expected += eye(QLatin1Char('L'), 400);
    right.findabed();
    left.findabed();
    // Writes hundredths with two decimals, 1805 as 18.05. It suits values from zero up; a negative
    // one would carry its sign into the decimals.
    auto mm = [](int v) { return QString::asprintf("%d.%02d", v / 100, v % 100); };
    // With omacirc 0 the right circumference comes from circ(), while the left uses its stored
    // 14380. The missing left FCRV is written as a question mark.
    expected << QStringLiteral("HBOX=") + mm(right.a) + QLatin1Char(';') + mm(left.a)
             << QStringLiteral("VBOX=") + mm(right.b) + QLatin1Char(';') + mm(left.b)
             << QStringLiteral("CIRC=") + mm(right.circ()) + QStringLiteral(";143.80")
             << QStringLiteral("SPH=+1.00;-1.00") << QStringLiteral("DBL=18.00")
             << QStringLiteral("FCRV=5.25;?");
    // Comparing the whole list checks order and removal as well as the values.
    EXPECT_EQ(list, expected);

    // Read back, the shapes are the same.
    tradiilist again;
    tradiilist againright;
    tradiilist againleft;
    ASSERT_TRUE(again.extractradiilistfromomalist2(list, &againright, &againleft, true));
    EXPECT_EQ(againright.radiilist, right.radiilist);
    EXPECT_EQ(againleft.radiilist, left.radiilist);
}

TEST(ShapesInRecords, WritingWithoutTraceRecordsInsertsBeforeTheFourthLine)
{
    // Twelve points 30 degrees apart make a shape that is written; the second has ten points, 36
    // degrees apart.
    tradiilist right;
    for (int i = 0; i < 12; ++i)
        right.addradiilist(i * 30.0, 2500);
    tradiilist small;
    for (int i = 0; i < 10; ++i)
        small.addradiilist(i * 36.0, 2500);
    right.fcrv = 999999;
    small.fcrv = 999999;

    QStringList list = {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=5"), QStringLiteral("DO=R"),
                        QStringLiteral("SPH=1")};
    ASSERT_TRUE(tradiilist::passradiilisttoomalist2(list, &right, &small, true));
    ASSERT_GE(list.size(), 6);
    EXPECT_EQ(list.at(3), QStringLiteral("TRCFMT=1;12;E;R;F"));
    EXPECT_EQ(list.at(4), QStringLiteral("R=2500;2500;2500;2500;2500;2500;2500;2500;2500;2500"));
    // Twelve radii fill two R records, at 4 and 5, so the box follows at 6.
    EXPECT_EQ(list.at(6).left(5), QStringLiteral("HBOX="));
    EXPECT_TRUE(list.at(6).endsWith(QLatin1Char(';'))); // the 10-point eye is not written
    // The former fourth line is pushed behind the inserted records, not overwritten.
    EXPECT_EQ(list.last(), QStringLiteral("SPH=1"));
    // Both eyes have FCRV at 999999 and the list had no such record, so none is added.
    EXPECT_EQ(list.filter(QStringLiteral("FCRV")).size(), 0);

    // A short list: the records are appended in order.
    QStringList two = {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=5")};
    ASSERT_TRUE(tradiilist::passradiilisttoomalist2(two, &right, nullptr, true));
    EXPECT_EQ(two.at(2), QStringLiteral("TRCFMT=1;12;E;R;F"));
}

TEST(ShapesInRecords, BinaryEyeIsWrittenAsOneRecordAndReadsBack)
{
    tradiilist right;
    // The count of 999 is wrong on purpose and the last field is absent: writing must take the
    // count from the 400 radii and complete the format.
    right.trcfmtstr = QStringLiteral("3;999;E;R");
    const QList<int> radii = outline(400);
    for (int i = 0; i < 400; ++i)
        right.addradiilist(i * 0.9, radii.at(i));
    QStringList list = {QStringLiteral("REQ=FIL"), QStringLiteral("JOB=5"), QStringLiteral("DO=R")};
    ASSERT_TRUE(tradiilist::passradiilisttoomalist2(list, &right, nullptr, true));
    EXPECT_EQ(list.at(3), QStringLiteral("TRCFMT=3;400;E;R;F"));
    EXPECT_TRUE(list.at(4).startsWith(QStringLiteral("R=")));
    // The box comes straight after a single R record, where format 1 would need forty lines for
    // 400 radii.
    EXPECT_EQ(list.at(5).left(5), QStringLiteral("HBOX="));

    tradiilist shape;
    tradiilist back;
    // The pointer for the left eye may be null, for writing above as well as for reading here.
    ASSERT_TRUE(shape.extractradiilistfromomalist2(list, &back, nullptr, true));
    EXPECT_EQ(radiiof(back), radii);
}

TEST(ShapesInRecords, FrameData)
{
    tradiilist shape;
    shape.extractframedata({QStringLiteral("FRAM=MODEL 7"), QStringLiteral("brgsiz=18"),
                            QStringLiteral("EYESIZ=52.5"), QStringLiteral("FTYP=3"),
                            QStringLiteral("ETYP=3")});
    EXPECT_EQ(shape.framename, QStringLiteral("MODEL 7"));
    EXPECT_EQ(shape.framebridge, 18);
    // 52.5 is not a whole number and leaves the eye size at 0.
    EXPECT_EQ(shape.frameeye, 0);
    EXPECT_EQ(shape.frameftyp, 3);
    EXPECT_EQ(shape.frameetyp, 3);
    // Without an _FTYPECODE record the value comes out as 2 for this list; below, the code 7 is
    // taken as given although FTYP=3 is present too.
    EXPECT_EQ(shape.frameqvltype, 2);
    shape.extractframedata({QStringLiteral("FTYP=3"), QStringLiteral("_FTYPECODE=7")});
    EXPECT_EQ(shape.frameqvltype, 7);
}
