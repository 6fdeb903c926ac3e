// Last-trace pictures and 128-point summaries, and the shape check of a saved job.

#include "app/tracecheck.h"
#include "app/tracesummary.h"

#include "capturejobs.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using capturejobs::jobrecords;
using capturejobs::jobshape;
using capturejobs::readlines;
using capturejobs::writejob;

// Runs writelasttrace on a job file in a temporary folder and reads back the pictures and the two
// summary files it leaves there. The fixture only prepares the folder and the job's path, so a
// test has to write the job itself before the call, unless it wants the job missing. Flags in the
// result are compared with what is on disk. The text layout of a summary is tested without files,
// and the last test covers the shape check, its warning text and the BAD record kept in the job.
class LastTrace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body. Without it an invalid
        // folder would have an empty path, and the files would be aimed at "/".
        ASSERT_TRUE(tmp.isValid());
        // The slash is needed because the tests append file names directly to the folder.
        folder = tmp.path() + QStringLiteral("/");
        job = folder + QStringLiteral("job.oma");
    }
    QTemporaryDir tmp;
    QString folder;
    QString job;
};

TEST(TraceSummary, Lines)
{
    // Sizes come in hundredths, so 3399 is written as 33.99. The empty third value keeps its own
    // line, or all later lines would move up. The count says 128 although only three radii are
    // passed.
    const QStringList lines = summarylines(5000, 3399, QString(), true, QStringLiteral("2500;2400;2300"));
    EXPECT_EQ(lines, (QStringList{"50.00", "33.99", "", "128", "Outside", "Right", "2500", "2400", "2300"}));
    // Differences hold no semicolon, so they stay together on one line.
    EXPECT_EQ(summarylines(1, 2, QStringLiteral("18.50"), false, QStringLiteral("2500+5-3")),
              (QStringList{"0.01", "0.02", "18.50", "128", "Inside", "Right", "2500+5-3"}));
}

TEST_F(LastTrace, BothEyesGivePicturesAndSummariesOfTheRight)
{
    ASSERT_TRUE(writejob(job, jobrecords(QStringLiteral("1001"), QStringLiteral("18.00"))));
    const lasttraceresult result = writelasttrace(job, folder, 120, QStringLiteral("18.00"));
    EXPECT_TRUE(result.rightpicture);
    EXPECT_TRUE(result.leftpicture);
    EXPECT_TRUE(result.summaries);
    EXPECT_TRUE(result.failures.isEmpty());
    const QImage right(folder + lasttracerightname);
    ASSERT_FALSE(right.isNull());
    EXPECT_EQ(right.size(), QSize(120, 120));
    EXPECT_FALSE(QImage(folder + lasttraceleftname).isNull());

    const QStringList plain = readlines(folder + lasttrace128name);
    ASSERT_EQ(plain.size(), 6 + 128);
    EXPECT_EQ(plain.mid(2, 4), (QStringList{"18.00", "128", "Inside", "Right"}));
    // The box of the resampled ellipse: within a few hundredths of 50.00 x 34.00.
    EXPECT_NEAR(plain.at(0).toDouble(), 50.0, 0.05);
    EXPECT_NEAR(plain.at(1).toDouble(), 34.0, 0.05);
    EXPECT_EQ(plain.at(6), QStringLiteral("2500"));      // the radius at 0 degrees
    // 128 points share 360 degrees, so 32 points on is 90 degrees, where the radius is half the
    // height of 34.00.
    EXPECT_EQ(plain.at(6 + 32), QStringLiteral("1700")); // at 90 degrees

    // The differential file: the same head, then the first radius and the signed differences.
    const QStringList delta = readlines(folder + lasttrace128dname);
    ASSERT_EQ(delta.size(), 7);
    EXPECT_EQ(delta.mid(0, 6), plain.mid(0, 6));
    int radius = 0;
    QString number;
    QList<int> radii;
    // The extra plus sign ends the last number, which would otherwise never be added to the list.
    for (const QChar c : delta.at(6) + QLatin1Char('+')) {
        // A sign closes the number before it and then starts the next one, so toInt reads it with
        // its sign: 2500+5-3 gives 2500, 2505, 2502. The empty check stops a leading sign from
        // closing a number that has not begun.
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !number.isEmpty()) {
            radius += number.toInt();
            radii << radius;
            number.clear();
        }
        number += c;
    }
    // Fatal, because the loop below indexes all 128 radii.
    ASSERT_EQ(radii.size(), 128);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(QString::number(radii.at(i)), plain.at(6 + i)) << i;
}

TEST_F(LastTrace, OneEyeOnly)
{
    // A right eye alone leaves an older left picture as it was.
    writejob(folder + lasttraceleftname, {QStringLiteral("old")});
    jobshape shape;
    shape.left = false;
    ASSERT_TRUE(writejob(job, jobrecords(QStringLiteral("1"), QString(), shape)));
    lasttraceresult result = writelasttrace(job, folder, 50, QString());
    EXPECT_TRUE(result.rightpicture);
    EXPECT_FALSE(result.leftpicture);
    // The file holds plain text instead of a picture, so any write to it would show.
    EXPECT_EQ(readlines(folder + lasttraceleftname), QStringList{QStringLiteral("old")});
    const QStringList fromright = readlines(folder + lasttrace128name);
    ASSERT_EQ(fromright.size(), 134);
    EXPECT_EQ(fromright.at(2), QString());

    // A left eye alone: the summaries come from its mirror image and still say "Right".
    shape.left = true;
    shape.right = false;
    // The first run left this picture behind; it must go, or the check that none was written would
    // fail.
    QFile::remove(folder + lasttracerightname);
    ASSERT_TRUE(writejob(job, jobrecords(QStringLiteral("1"), QString(), shape)));
    result = writelasttrace(job, folder, 50, QString());
    EXPECT_FALSE(result.rightpicture);
    EXPECT_TRUE(result.leftpicture);
    EXPECT_FALSE(QFileInfo::exists(folder + lasttracerightname));
    // Equality covers the whole file, the "Right" line and all 128 radii included.
    EXPECT_EQ(readlines(folder + lasttrace128name), fromright);
}

TEST_F(LastTrace, NoShapesWriteNothing)
{
    // A readable job that has records but no trace of either eye.
    ASSERT_TRUE(writejob(job, {QStringLiteral("JOB=1"), QStringLiteral("DBL=18")}));
    const lasttraceresult result = writelasttrace(job, folder, 50, QString());
    EXPECT_FALSE(result.rightpicture || result.leftpicture || result.summaries);
    EXPECT_FALSE(QFileInfo::exists(folder + lasttrace128name));
    EXPECT_FALSE(writelasttrace(folder + QStringLiteral("missing.oma"), folder, 50, QString()).summaries);
}

TEST_F(LastTrace, ShapeCheckAndBadMark)
{
    ASSERT_TRUE(writejob(job, jobrecords(QStringLiteral("1"), QStringLiteral("18"))));
    bool readok = false;
    EXPECT_TRUE(checktraceshapes(job, &readok).isEmpty());
    EXPECT_TRUE(readok);
    // The flag is still true from the call before, so false here shows that the call itself clears
    // it.
    checktraceshapes(folder + QStringLiteral("none.oma"), &readok);
    EXPECT_FALSE(readok);

    // Radii beyond 45.00 mm are suspect in both eyes.
    jobshape wide;
    // In hundredths: a box 98.00 mm wide has a half width of 49.00, past the limit of 45.00.
    wide.boxwidth = 9800;
    ASSERT_TRUE(writejob(job, jobrecords(QStringLiteral("1"), QStringLiteral("18"), wide)));
    const QList<traceshapeerror> errors = checktraceshapes(job);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.at(0).eye, traceshapeerror::right);
    EXPECT_EQ(errors.at(1).eye, traceshapeerror::left);
    const QStringList lines = traceerrorlines(errors);
    EXPECT_EQ(lines, (QStringList{"Suspect radii found in the trace", "Suspect radii found in the trace"}));
    // The prefix and the request to retrace appear once around all the lines, not once for each
    // eye.
    EXPECT_EQ(retracewarning(lines), QStringLiteral("Warning:Suspect radii found in the trace\nSuspect radii "
                                                    "found in the trace, please retrace"));

    // The line break turns into a bar, since a record has to stay on one line of the job.
    ASSERT_TRUE(writebadmark(job, QStringLiteral("first\nsecond")));
    QStringList records = readlines(job);
    EXPECT_EQ(records.last(), QStringLiteral("BAD=first|second"));
    // A second mark replaces the first, so the job never holds two.
    ASSERT_TRUE(writebadmark(job, QStringLiteral("other")));
    records = readlines(job);
    EXPECT_EQ(records.filter(QStringLiteral("BAD=")), QStringList{QStringLiteral("BAD=other")});
    ASSERT_TRUE(writebadmark(job, QString()));
    EXPECT_TRUE(readlines(job).filter(QStringLiteral("BAD=")).isEmpty());
    // Clearing the mark takes away that one record and no other.
    EXPECT_EQ(readlines(job).size(), records.size() - 1);
    EXPECT_FALSE(writebadmark(folder + QStringLiteral("none.oma"), QStringLiteral("x")));
}

} // namespace
