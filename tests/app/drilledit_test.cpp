// The drill-hole editors: holes added by a click, mirrored to the other eye, slots made and split,
// moved, copied and pasted, written into the job; a job they cannot read left as it was, lines they do
// not show kept, DRILLE fields kept; and the windows offscreen (click, resize, "Discard Changes?").

#include "app/editors/drilledit.h"
#include "app/editors/drilleditfm.h"
#include "app/editors/editorwindows.h"
#include "app/editors/shapeedit.h"
#include "app/editors/shpeditfm.h"

#include "editorjobs.h"
#include "windowfixture.h"

#include "common/testsupport.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>

namespace
{
// The DRILLE editor's window or the DRILL editor's, shown on the job at path.
std::unique_ptr<tdrilleditwindow> openeditor(bool drille, const QString &path)
{
    std::unique_ptr<tdrilleditwindow> w;
    if (drille)
        w = std::make_unique<TDrillEEditFm>();
    else
        w = std::make_unique<TDrilleditfm>();
    w->filenamelab->setText(path);
    w->show();
    return w;
}

using namespace editorjobs;

class DrillEditTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override { programdecimalmark = QLatin1Char('.'); }

    QString job(const QStringList &holes, bool shape = true, const QString &name = QStringLiteral("7.oma"))
    {
        // Both eyes: a hole for both (B) may be typed on it.
        tradiilist r = eggshape(5000, 3000);
        tradiilist l;
        l.mirrorshape(r);
        const QString path = root + name;
        EXPECT_TRUE(writerecords(path, jobrecords(shape ? &r : nullptr, shape ? &l : nullptr, holes)));
        return path;
    }
    static QStringList drilllines(const QString &path)
    {
        QStringList lines;
        tomafileobj oma;
        oma.readomafile(path);
        oma.omastrtolist();
        oma.extractdrilllines(lines);
        return lines;
    }
    static void setrow(tdrillrow &row, const char *eye, const char *x, const char *y)
    {
        row.eye = QString::fromLatin1(eye);
        row.startx = QString::fromLatin1(x);
        row.starty = QString::fromLatin1(y);
        row.diameter = QStringLiteral("1.40");
    }
};

TEST_F(DrillEditTest, ClickAddsAHoleWhereTheShapeWasClicked)
{
    const struct {
        int x, y, w, h;
        const char *startx, *starty;
    } clicks[] = {{100, 100, 200, 200, "0.00", "0.00"},
                  {150, 50, 200, 200, "20.00", "20.00"},
                  {0, 300, 300, 300, "-40.00", "-40.00"}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.startx);
        tdrilledit e(tdrilledit::tkind::drill);
        ASSERT_TRUE(e.addclick(c.x, c.y, c.w, c.h));
        EXPECT_EQ(e.rows[0].startx, c.startx);
        EXPECT_EQ(e.rows[0].starty, c.starty);
        EXPECT_EQ(e.rows[0].eye, "B");
        EXPECT_EQ(e.rows[0].diameter, "1.40");
        EXPECT_TRUE(e.rows[0].endx.isEmpty());
    }
    tdrilledit e(tdrilledit::tkind::drille);
    e.rows[3].diameter = QStringLiteral("2.00");
    e.rows[0].startx = QStringLiteral("1.00");
    ASSERT_TRUE(e.addclick(100, 100, 200, 200));
    EXPECT_EQ(e.rows[1].diameter, "2.00") << "the first diameter given among rows 1 to 8";
    EXPECT_EQ(e.rows[1].ref, "C");
    for (tdrillrow &row : e.rows)
        row.startx = QStringLiteral("1.00");
    EXPECT_FALSE(e.addclick(100, 100, 200, 200));
}

TEST_F(DrillEditTest, ApplyMirrorsOneEyeAndWritesTheJob)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l;
    l.mirrorshape(r);
    const QString path = root + QStringLiteral("7.oma");
    ASSERT_TRUE(writerecords(path, jobrecords(&r, &l)));
    tdrilledit e(tdrilledit::tkind::drill);
    e.filename = path;
    ASSERT_TRUE(e.load());
    EXPECT_TRUE(e.shapeshown);
    setrow(e.rows[0], "R", "20.00", "5.00");
    setrow(e.rows[1], "R", "22.00", "5.00");
    ASSERT_EQ(e.apply(), tdrilledit::twrite::written);
    const QStringList lines = drilllines(path);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("DRILL=R;20.00;5.00;1.40")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("DRILL=L;-20.00;5.00;1.40")));
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("DRILL=L;-22.00;5.00")));
    // After the write the rows show the job again.
    EXPECT_EQ(e.rows[2].eye, "L");
    EXPECT_TRUE(e.drillupdated);

    // With "B" first nothing is dropped or mirrored; in simple mode every hole is "B".
    for (tdrillrow &row : e.rows)
        row.clear();
    setrow(e.rows[0], "B", "20.00", "5.00");
    setrow(e.rows[1], "R", "10.00", "5.00");
    EXPECT_EQ(e.buildlines(false).size(), 2);
    e.simpledrill = true;
    for (const QString &line : e.buildlines(false))
        EXPECT_TRUE(line.startsWith(QStringLiteral("DRILL=B;"))) << line.toStdString();

    // In simple mode a read hole whose Start X is typed becomes a hole for both eyes, drilled on the
    // other lens itself: its copy there goes.
    tdrilledit simple(tdrilledit::tkind::drill);
    simple.simpledrill = true;
    simple.filename =
        job({QStringLiteral("DRILL=R;18.00;4.10;1.60"), QStringLiteral("DRILL=L;-18.00;4.10;1.60")}, true,
            QStringLiteral("simple.oma"));
    ASSERT_TRUE(simple.load());
    simple.rows[0].startx = QStringLiteral("20.00");
    simple.startxchanged(0);
    ASSERT_EQ(simple.apply(), tdrilledit::twrite::written) << simple.refusal.toStdString();
    const QStringList written = drilllines(simple.filename);
    ASSERT_EQ(written.size(), 1) << written.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(written.first().startsWith(QStringLiteral("DRILL=B;20.00;4.10;1.60")))
        << written.first().toStdString();
}

// A job of one eye gets no holes for the eye it lacks: the holes written are those of the rows, none
// mirrored and none typed for the other eye; a click makes a hole for the eye shown, where it was
// clicked (a hole for both eyes would be drilled mirrored on it).
TEST_F(DrillEditTest, OneEyeJobGetsNoHolesForTheEyeItLacks)
{
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right eye only" : "left eye only");
        tradiilist r = eggshape(5000, 3000);
        tradiilist l;
        l.mirrorshape(r);
        const QString path = root + QStringLiteral("one.oma");
        const char *own = right ? "R" : "L";
        ASSERT_TRUE(writerecords(
            path, jobrecords(right ? &r : nullptr, right ? nullptr : &l,
                             {QStringLiteral("DRILL=%1;%2;5.00;1.40")
                                  .arg(QLatin1String(own), QLatin1String(right ? "20.00" : "-20.00"))})));
        tdrilledit e(tdrilledit::tkind::drill);
        e.filename = path;
        ASSERT_TRUE(e.load());
        ASSERT_TRUE(e.addclick(100, 100, 200, 200));
        // A row typed for the eye the job lacks, or for both, is refused with its row named.
        const QByteArray before = filebytes(path);
        for (const char *eye : {right ? "L" : "R", "B"}) {
            setrow(e.rows[2], eye, "-9.00", "1.00");
            EXPECT_EQ(e.apply(), tdrilledit::twrite::refused) << eye;
            EXPECT_TRUE(e.refusal.startsWith(QStringLiteral("Row 3: this job has only the")))
                << e.refusal.toStdString();
            EXPECT_EQ(filebytes(path), before);
        }
        e.deleterow(2);
        ASSERT_EQ(e.apply(), tdrilledit::twrite::written);
        const QStringList lines = drilllines(path);
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("DRILL=%1;").arg(QLatin1String(own))));
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("DRILL=%1;0.00;0.00;1.40").arg(QLatin1String(own))))
            << lines.at(1).toStdString();
    }
}

TEST_F(DrillEditTest, UnreadableJobIsNeverWritten)
{
    // A folder where the job should be cannot be read; neither can a missing file.
    const QString folder = root + QStringLiteral("dir.oma");
    QDir().mkpath(folder);
    for (const QString &path : {folder, root + QStringLiteral("missing.oma")}) {
        tdrilledit e(tdrilledit::tkind::drill);
        e.filename = path;
        EXPECT_FALSE(e.load());
        setrow(e.rows[0], "B", "20.00", "5.00");
        EXPECT_EQ(e.apply(), tdrilledit::twrite::notread);
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("missing.oma")));

    // A job that changed on disk since it was read is written only when asked to.
    const QString path = job({QStringLiteral("DRILL=B;20.00;5.00;1.40;;;")});
    tdrilledit e(tdrilledit::tkind::drill);
    e.filename = path;
    e.load();
    const QString newer = job({}, true);
    const QByteArray bytes = filebytes(newer);
    e.rows[0].startx = QStringLiteral("21.00");
    EXPECT_EQ(e.apply(), tdrilledit::twrite::changedondisk);
    EXPECT_EQ(filebytes(path), bytes);
    EXPECT_EQ(e.apply(true), tdrilledit::twrite::written);
    EXPECT_EQ(drilllines(path).size(), 1);
}

// A stamp says that these bytes went: holes written anew into a job that was sent take its upload
// stamp away (the list offers the job again), through either editor; a write that leaves the holes
// as they were keeps it.
TEST_F(DrillEditTest, HolesWrittenAnewTakeTheUploadStampAway)
{
    const struct {
        tdrilledit::tkind kind;
        const char *startx; // typed into the first row; nullptr: nothing typed
        bool kept;
    } rows[] = {
        {tdrilledit::tkind::drill, "21.00", false},
        {tdrilledit::tkind::drille, "21.00", false},
        {tdrilledit::tkind::drill, nullptr, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.kind == tdrilledit::tkind::drill ? "DRILL" : "DRILLE") +
                     (row.startx ? " hole moved" : " nothing changed"));
        const QString path = job(
            {QStringLiteral("DRILL=B;20.00;5.00;1.40;;;"), QStringLiteral("_Uploaded=15/01/2024 10:00:00")});
        tdrilledit e(row.kind);
        e.filename = path;
        ASSERT_TRUE(e.load());
        if (row.startx)
            e.rows[0].startx = QString::fromLatin1(row.startx);
        ASSERT_EQ(e.apply(), tdrilledit::twrite::written);
        EXPECT_EQ(filerecords(path).filter(QStringLiteral("_Uploaded=")).size(), row.kept ? 1 : 0);
    }
}

TEST_F(DrillEditTest, LoadClearsRowsAndKeepsLinesNotShown)
{
    QStringList holes;
    for (int i = 0; i < 14; ++i)
        holes << QStringLiteral("DRILL=B;%1.00;5.00;1.40;;;").arg(10 + i);
    holes.insert(3, QStringLiteral("DRILL=X;1.00;1.00;1.40;;;"));
    const QString path = job(holes);
    tdrilledit e(tdrilledit::tkind::drill);
    e.filename = path;
    ASSERT_TRUE(e.load());
    EXPECT_EQ(e.rows[11].startx, "21.00");
    EXPECT_EQ(e.hiddenlines.size(), 3);
    e.rows[0].starty = QStringLiteral("6.00");
    ASSERT_EQ(e.apply(), tdrilledit::twrite::written);
    const QStringList written = drilllines(path);
    EXPECT_EQ(written.size(), 15);
    EXPECT_TRUE(written.contains(QStringLiteral("DRILL=X;1.00;1.00;1.40")) ||
                written.contains(QStringLiteral("DRILL=X;1.00;1.00;1.40;;;")));
    EXPECT_TRUE(written.first().startsWith(QStringLiteral("DRILL=B;10.00;6.00")));

    // The next job has no shape and no holes: nothing of the last job stays in the rows.
    e.filename = job({}, false, QStringLiteral("8.oma"));
    ASSERT_TRUE(e.load());
    EXPECT_FALSE(e.shapeshown);
    for (const tdrillrow &row : e.rows)
        EXPECT_TRUE(row.startx.isEmpty());
}

TEST_F(DrillEditTest, SlotsAndMoves)
{
    tdrilledit e(tdrilledit::tkind::drill);
    setrow(e.rows[0], "B", "10.00", "5.00");
    setrow(e.rows[1], "B", "20.00", "5.00");
    setrow(e.rows[4], "B", "24.00", "7.00");
    e.rows[1].ticked = e.rows[4].ticked = true;
    EXPECT_EQ(e.tickedcount(), 2);
    e.makeslot();
    EXPECT_EQ(e.rows[1].endx, "24.00");
    EXPECT_EQ(e.rows[1].endy, "7.00");
    EXPECT_TRUE(e.rows[4].eye.isEmpty());
    EXPECT_TRUE(e.rows[4].startx.isEmpty()) << "the second hole's row is emptied";
    EXPECT_EQ(e.buildlines(false).size(), 2) << "the second hole is left out";
    EXPECT_TRUE(e.checkrows(false).isEmpty()) << e.checkrows(false).toStdString();

    // Split: the slot's end goes into a free row; a row holding a hole keeps it.
    e.untick();
    setrow(e.rows[2], "B", "10.00", "3.00");
    e.rows[1].ticked = true;
    e.rows[1].depth = QStringLiteral("2.00");
    EXPECT_TRUE(e.splitslot());
    EXPECT_EQ(e.rows[2].startx, "10.00");
    EXPECT_EQ(e.rows[2].starty, "3.00");
    EXPECT_EQ(e.rows[3].startx, "24.00");
    EXPECT_EQ(e.rows[3].endy, "7.00");
    EXPECT_EQ(e.rows[3].depth, "2.00");
    EXPECT_EQ(e.rows[1].endx, "20.00");
    // With no row free nothing changes.
    e.untick();
    e.rows[1].endx = QStringLiteral("22.00");
    e.rows[1].ticked = true;
    for (size_t i = 4; i < e.rows.size(); ++i)
        setrow(e.rows[i], "B", "1.00", "1.00");
    const std::array<tdrillrow, tdrilledit::rowcount> full = e.rows;
    EXPECT_FALSE(e.splitslot());
    for (size_t i = 0; i < e.rows.size(); ++i)
        EXPECT_EQ(e.rows[i].startx, full[i].startx);
    EXPECT_EQ(e.rows[1].endx, "22.00");
    for (size_t i = 3; i < e.rows.size(); ++i)
        e.rows[i].clear();
    e.rows[1].endx = QStringLiteral("20.00");
    setrow(e.rows[4], "", "24.00", "7.00");

    // Moving changes ticked rows that have an eye.
    e.untick();
    e.rows[1].ticked = true;
    e.rows[4].ticked = true; // no eye
    e.moveby(10, 0);
    EXPECT_EQ(e.rows[1].startx, "20.10");
    EXPECT_EQ(e.rows[1].endx, "20.10");
    EXPECT_EQ(e.rows[4].startx, "24.00");
    e.moveby(0, -10);
    EXPECT_EQ(e.rows[1].starty, "4.90");
    e.deleterow(1);
    EXPECT_TRUE(e.rows[1].startx.isEmpty());
}

TEST_F(DrillEditTest, DrilleFieldsSurviveBothEditors)
{
    const QString drille = QStringLiteral("DRILLE=B;ET;12.00;4.00;1.40;12.00;4.00;1.00;S;A;5;7");
    const QString path = job({drille, QStringLiteral("DRILL=B;-15.00;3.00;1.40;;;")});

    // The DRILL editor shows six fields and keeps what else the line holds.
    tdrilledit plain(tdrilledit::tkind::drill);
    plain.filename = path;
    plain.load();
    plain.rows[0].startx = QStringLiteral("12.50");
    ASSERT_EQ(plain.apply(), tdrilledit::twrite::written);
    QStringList lines = drilllines(path);
    // A plain hole (its end at its start) moves as one point.
    EXPECT_EQ(lines.at(0), QStringLiteral("DRILLE=B;ET;12.50;4.00;1.40;12.50;4.00;1.00;S;A;5;7"));

    // The hole the DRILL editor was not asked to change keeps its line as it was.
    EXPECT_EQ(lines.at(1), QStringLiteral("DRILL=B;-15.00;3.00;1.40;;;"));

    // The DRILLE editor: angles as hundredths; a DRILL hole shows reference C and, once changed, is
    // written as a DRILLE hole.
    tdrilledit e(tdrilledit::tkind::drille);
    e.filename = path;
    e.load();
    EXPECT_EQ(e.rows[0].ref, "ET");
    EXPECT_EQ(e.rows[0].latangle, "5.00");
    EXPECT_EQ(e.rows[1].ref, "C");
    EXPECT_TRUE(e.rows[1].anglemode.isEmpty());
    e.rows[0].ref = QStringLiteral("EN"); // the coordinates stay as they are
    e.rows[0].latangle = QStringLiteral("2.50");
    e.rows[1].starty = QStringLiteral("3.50");
    ASSERT_EQ(e.apply(), tdrilledit::twrite::written);
    lines = drilllines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("DRILLE=B;EN;12.50;4.00;1.40;12.50;4.00;1.00;S;A;2.50;7"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("DRILLE=B;C;-15.00;3.50;1.40;")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(";F"))) << "no angle mode is written as F";
}

TEST_F(DrillEditTest, CopyAndPasteThroughTheLocalFile)
{
    QDir().mkpath(local);
    const QString path = job({});
    tdrilledit e(tdrilledit::tkind::drill);
    e.filename = path;
    e.load();
    setrow(e.rows[0], "B", "10.00", "5.00");
    setrow(e.rows[1], "B", "12.00", "5.00");
    e.rows[1].ticked = true;
    ASSERT_TRUE(e.savecopy());
    EXPECT_TRUE(e.copyfilename().endsWith(QStringLiteral("/Save_drill.txt")));
    EXPECT_TRUE(drilllines(path).isEmpty()) << "the job itself is not written";
    // A stray record in the copy file is not pasted into the job.
    QFile f(e.copyfilename());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("JOB=999\r\n");
    f.close();
    e.untick();
    // The rows hold the hole saved, its End fields left empty: it is not pasted a second time.
    ASSERT_TRUE(e.loadcopy());
    EXPECT_TRUE(e.rows[2].startx.isEmpty());
    EXPECT_EQ(e.refusal, QStringLiteral("DRILL=B;12.00;5.00;1.40;;;;F;0;0 was not pasted: the rows hold "
                                        "that hole already."));
    e.rows[1].clear();
    ASSERT_TRUE(e.loadcopy());
    EXPECT_EQ(e.rows[1].startx, "12.00");
    ASSERT_EQ(e.apply(), tdrilledit::twrite::written);
    EXPECT_EQ(drilllines(path).size(), 2);
    EXPECT_EQ(filerecords(path).filter(QStringLiteral("JOB=")).size(), 1);
    EXPECT_TRUE(
        tdrilledit(tdrilledit::tkind::drille).copyfilename().endsWith(QStringLiteral("/Saved_drill.txt")));
}

// A hole no lens can have is refused with the row and the reason, and the job keeps its bytes: a centre
// or a slot's end outside the eye's box (from an edge reference, outside the box's size), a diameter of
// 0 or less, a DRILLE angle past a full turn. Commas and dots read alike.
TEST_F(DrillEditTest, HolesNoLensCanHaveAreRefusedAndNothingIsWritten)
{
    const struct {
        bool drille;
        const char *eye, *ref, *x, *y, *endx, *diameter, *lat;
        const char *refusal; // the start of the message, or nullptr when the hole is written
        const char *written; // the start of the first line written
    } cases[] = {
        {false, "B", "", "150.00", "0.00", "", "1.40", "", "Row 1: Start X 150.00 lies outside the lens",
         nullptr},
        {false, "R", "", "10.00", "-20,00", "", "1.40", "", "Row 1: Start Y -20,00 lies outside the lens",
         nullptr},
        {false, "L", "", "10.00", "2.00", "-30", "1.40", "", "Row 1: End X -30 lies outside the lens",
         nullptr},
        {false, "B", "", "10.00", "2.00", "", "-1.50", "", "Row 1: the Diameter must be more than 0.00",
         nullptr},
        {false, "B", "", "10.00", "2.00", "", "0", "", "Row 1: the Diameter must be more than 0.00", nullptr},
        {false, "B", "", "10.00", "2.00", "", "", "", "Row 1: the Diameter must be more than 0.00", nullptr},
        {true, "B", "C", "10.00", "2.00", "", "1.40", "400", "Row 1: Lat Angle 400 is past a full turn",
         nullptr},
        {true, "B", "C", "10.00", "2.00", "", "1.40", "-360.01", "Row 1: Lat Angle -360.01 is past", nullptr},
        {true, "B", "ET", "60.00", "2.00", "", "1.40", "", "Row 1: Start X 60.00 lies outside the lens",
         nullptr},
        {true, "B", "R", "90.00", "90.00", "", "1.40", "", "Row 1: Ref Loc R names no place on the lens",
         nullptr},
        {true, "R", "XY", "1.00", "1.00", "", "1.40", "", "Row 1: Ref Loc XY names no place on the lens",
         nullptr},
        {false, "B", "", "20,50", "-5.25", "", "1,5", "", nullptr, "DRILL=B;20.50;-5.25;1.50"},
        {true, "R", "EN", "40.00", "2.00", "", "1.40", "360", nullptr, "DRILLE=R;EN;40.00;2.00;1.40"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.y + " " + c.diameter + " " + c.lat);
        const QString path = job({});
        const QByteArray before = filebytes(path);
        tdrilledit e(c.drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill);
        e.filename = path;
        ASSERT_TRUE(e.load());
        tdrillrow &row = e.rows[0];
        setrow(row, c.eye, c.x, c.y);
        row.endx = QString::fromLatin1(c.endx);
        row.diameter = QString::fromLatin1(c.diameter);
        if (c.drille) {
            row.ref = QString::fromLatin1(c.ref);
            row.anglemode = QStringLiteral("A");
            row.latangle = QString::fromLatin1(c.lat);
        }
        const tdrilledit::twrite result = e.apply();
        if (c.refusal) {
            EXPECT_EQ(result, tdrilledit::twrite::refused);
            EXPECT_TRUE(e.refusal.startsWith(QString::fromLatin1(c.refusal))) << e.refusal.toStdString();
            EXPECT_EQ(filebytes(path), before);
            row.ticked = true;
            EXPECT_FALSE(e.savecopy()) << "nor copied";
            EXPECT_FALSE(QFile::exists(e.copyfilename()));
        } else {
            ASSERT_EQ(result, tdrilledit::twrite::written) << e.refusal.toStdString();
            ASSERT_FALSE(drilllines(path).isEmpty());
            EXPECT_TRUE(drilllines(path).at(0).startsWith(QString::fromLatin1(c.written)))
                << drilllines(path).at(0).toStdString();
        }
    }
}

// The windows say what they refuse, and the job then holds exactly what it held: a typed centre, a
// click outside the lens, a DRILLE angle past a full turn; the same hole typed right is written.
TEST_F(DrillEditTest, WindowsRefuseWhatTheJobNeverGets)
{
    scripteddialogs dialogs;
    const QString path = job({QStringLiteral("DRILL=B;20.00;5.00;1.40")});
    const QByteArray before = filebytes(path);

    TDrilleditfm drill;
    drill.filenamelab->setText(path);
    drill.show();
    dialogs.answer(mrok);
    drill.rowcontrols[0].fields[0]->setText(QStringLiteral("150.00"));
    drill.Applybtn->click();
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(
        dialogs.lastquestion().message.startsWith(QStringLiteral("Row 1: Start X 150.00 lies outside")))
        << dialogs.lastquestion().message.toStdString();
    EXPECT_EQ(filebytes(path), before);
    EXPECT_TRUE(drill.modified()) << "the typed value is still offered";
    drill.rowcontrols[0].fields[0]->setText(QStringLiteral("20.00"));
    // A click in the picture's corner lies 40 mm from the centre, outside this 50 x 30 mm lens.
    dialogs.answer(mrok);
    QTest::mouseClick(drill.Image1, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_TRUE(dialogs.lastquestion().message.startsWith(QStringLiteral("Row 2: Start X -39")))
        << dialogs.lastquestion().message.toStdString();
    EXPECT_EQ(filebytes(path), before);
    drill.DelimgClick(1);
    drill.Applybtn->click();
    ASSERT_EQ(drilllines(path).size(), 1);
    EXPECT_TRUE(drilllines(path).at(0).startsWith(QStringLiteral("DRILL=B;20.00;5.00;1.40")));
    EXPECT_EQ(dialogs.questions().size(), 2);
    drill.Closebtn->click();

    TDrillEEditFm drille;
    drille.filenamelab->setText(path);
    drille.show();
    const QByteArray applied = filebytes(path);
    auto &row = drille.rowcontrols[0];
    row.anglemode->setCurrentText(QStringLiteral("A"));
    row.latangle->setText(QStringLiteral("400"));
    dialogs.answer(mrok);
    drille.Applybtn->click();
    ASSERT_EQ(dialogs.questions().size(), 3);
    EXPECT_TRUE(
        dialogs.lastquestion().message.startsWith(QStringLiteral("Row 1: Lat Angle 400 is past a full turn")))
        << dialogs.lastquestion().message.toStdString();
    EXPECT_EQ(filebytes(path), applied);
    row.latangle->setText(QStringLiteral("12,5"));
    drille.Applybtn->click();
    EXPECT_EQ(dialogs.questions().size(), 3);
    ASSERT_FALSE(drilllines(path).isEmpty());
    EXPECT_TRUE(drilllines(path).at(0).startsWith(QStringLiteral("DRILLE=B;C;20.00;5.00;1.40;")));
    EXPECT_TRUE(drilllines(path).at(0).contains(QStringLiteral(";A;12.50;")))
        << drilllines(path).at(0).toStdString();
    drille.Closebtn->click();
}

// A change replayed from the rows keeps the holes of both eyes together: on a job whose left eye holds
// the mirror image of its right hole and a hole of its own, a right hole moved takes its mirror image
// along, a right hole added gets one, and the left eye's own hole stays as it was.
TEST_F(DrillEditTest, ARightHoleChangedOrAddedTakesItsMirrorImageAlong)
{
    const QString own = QStringLiteral("DRILL=L;-12.00;4.00;1.40");
    for (const bool drille : {false, true}) {
        SCOPED_TRACE(drille ? "DRILLE editor" : "DRILL editor");
        const QString path =
            job({QStringLiteral("DRILL=R;10.00;3.00;1.40"), QStringLiteral("DRILL=L;-10.00;3.00;1.40"), own});
        tdrilledit e(drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill);
        e.filename = path;
        ASSERT_TRUE(e.load());
        e.rows[0].startx = QStringLiteral("11.00");
        setrow(e.rows[3], "R", "-8.00", "-4.00");
        if (drille)
            e.rows[3].ref = QStringLiteral("C");
        ASSERT_EQ(e.apply(), tdrilledit::twrite::written) << e.refusal.toStdString();
        QStringList places;
        for (const QString &line : drilllines(path)) {
            drilllinedefn hole;
            hole.decodedrill(line);
            places << QStringLiteral("%1 %2 %3")
                          .arg(hole.eyecode)
                          .arg(hundredthstostr(hole.startx), hundredthstostr(hole.starty));
        }
        places.sort();
        EXPECT_EQ(places.join(QLatin1Char('|')),
                  QStringLiteral("L -11.00 3.00|L -12.00 4.00|L 8.00 -4.00|R -8.00 -4.00|R 11.00 3.00"));
        EXPECT_TRUE(drilllines(path).contains(own)) << "the left eye's own hole as read";
    }
}

// Each hole once: the lines the rows make are mirrored as the other eye's copies of the first line's
// eye, R 10/0, R 5/2, then L -10/0, L -5/2, however the rows came (read from the job, typed, clicked,
// pasted with "Load", saved from another job and pasted, pasted after a row was typed, moved or made a
// slot), with or without a copy already among them, in both editors. A copy among them is never
// written a second time, and a hole changed or removed (its row deleted, or merged into a slot), before
// Load or after it, takes its copy along: left behind, the copy would be drilled as a hole of the other
// eye's own.
TEST_F(DrillEditTest, EachHoleIsMirroredOnceHoweverItsRowsCame)
{
    QDir().mkpath(local);
    const QString r10 = QStringLiteral("DRILL=R;10.00;0.00;1.40");
    const QString l10 = QStringLiteral("DRILL=L;-10.00;0.00;1.40");
    const QString r5 = QStringLiteral("DRILL=R;5.00;2.00;1.40");
    const QString l5 = QStringLiteral("DRILL=L;-5.00;2.00;1.40");
    const QString both = QStringLiteral("R 10.00 0.00|R 5.00 2.00|L -10.00 0.00|L -5.00 2.00");
    const QString r8 = QStringLiteral("DRILL=R;8.00;-3.00;1.40");
    const QString at20 = QStringLiteral("R 20.00 0.00|L -20.00 0.00|R 5.00 2.00|L -5.00 2.00");
    // Twelve holes fill the rows: their copies are the lines not shown.
    QStringList twelve, twelvecopies, elevenleft;
    for (int x = 5; x < 17; ++x) {
        twelve << QStringLiteral("DRILL=R;%1.00;-3.00;1.40").arg(x);
        twelvecopies << QStringLiteral("DRILL=L;-%1.00;-3.00;1.40").arg(x);
    }
    for (int x = 6; x < 17; ++x)
        elevenleft << QStringLiteral("R %1.00 -3.00").arg(x);
    for (int x = 6; x < 17; ++x)
        elevenleft << QStringLiteral("L -%1.00 -3.00").arg(x);
    // Row 1's Start X typed 20.00, row 1 moved to 20.00 by an arrow, rows 1 and 2 made a slot.
    enum class tbefore { nothing, typed, arrow, slot };
    enum class teditor { either, drill, drille };
    const struct {
        const char *way;
        QStringList read;   // the job's holes
        QStringList typed;  // rows typed after those read, as "eye x y"
        bool click;         // a click at 10/0 whose eye is then chosen R
        QStringList pasted; // the copy file's lines, pasted with Load; "saved" saves job CA's R 5/2 first
        bool saved;
        QString expected;                  // "eye x y", and ">x y" after it for a slot's end
        int deleted = -1;                  // a row then deleted
        bool slot = false;                 // rows 1 and 2 then made a slot
        tbefore before = tbefore::nothing; // a change before Load
        teditor editor = teditor::either;  // the editor the case is for
    } cases[] = {
        {"read, no copy", {r10, r5}, {}, false, {}, false, both},
        {"read, with its copy", {r10, r5, l10, l5}, {}, false, {}, false, both},
        {"typed, no copy", {}, {"R 10.00 0.00", "R 5.00 2.00"}, false, {}, false, both},
        {"typed, with its copy",
         {},
         {"R 10.00 0.00", "R 5.00 2.00", "L -10.00 0.00", "L -5.00 2.00"},
         false,
         {},
         false,
         both},
        {"typed R, then its L",
         {},
         {"R 10.00 0.00", "L -10.00 0.00"},
         false,
         {},
         false,
         QStringLiteral("R 10.00 0.00|L -10.00 0.00")},
        {"clicked, no copy",
         {},
         {"R 5.00 2.00"},
         true,
         {},
         false,
         QStringLiteral("R 5.00 2.00|R 10.00 0.00|L -5.00 2.00|L -10.00 0.00")},
        {"clicked, with its copy",
         {},
         {"R 5.00 2.00", "L -10.00 0.00", "L -5.00 2.00"},
         true,
         {},
         false,
         QStringLiteral("R 5.00 2.00|R 10.00 0.00|L -5.00 2.00|L -10.00 0.00")},
        {"pasted, no copy", {r10}, {}, false, {r5}, false, both},
        {"pasted, with its copy", {r10}, {}, false, {r5, l5}, false, both},
        {"pasted, the job's copy among them", {r10, l10}, {}, false, {r5, l5}, false, both},
        {"pasted onto the copy read", {r10, l10}, {}, false, {r5}, false, both},
        {"saved from another job, pasted", {r10}, {}, false, {}, true, both},
        {"read, its copy typed", {r10, r5}, {"L -10.00 0.00", "L -5.00 2.00"}, false, {}, false, both},
        // A hole typed at the mirror place of a hole the other eye read: the read line, its depth left
        // out, is that hole's copy as drilled (no depth is depth 0), not a second hole there. A DRILL
        // line is read in the DRILL editor, a DRILLE line without a feature in the DRILLE editor: a
        // feature "0" and none are two features, so the other editor's line stays a hole of its own.
        {"typed at the mirror place of a left hole read",
         {r10, l10, QStringLiteral("DRILL=L;-8.00;-3.00;1.40")},
         {"R 8.00 -3.00"},
         false,
         {},
         false,
         QStringLiteral("R 10.00 0.00|R 8.00 -3.00|L -10.00 0.00|L -8.00 -3.00"),
         -1,
         false,
         tbefore::nothing,
         teditor::drill},
        {"typed at the mirror place of a left hole read",
         {r10, l10, QStringLiteral("DRILLE=L;C;-8.00;-3.00;1.40")},
         {"R 8.00 -3.00"},
         false,
         {},
         false,
         QStringLiteral("R 10.00 0.00|R 8.00 -3.00|L -10.00 0.00|L -8.00 -3.00"),
         -1,
         false,
         tbefore::nothing,
         teditor::drille},
        // The copy's line, its depth left out, is the hole typed in the rows: Load does not paste it
        // again.
        {"typed, then the same hole pasted",
         {r10},
         {"R 8.00 -3.00"},
         false,
         {QStringLiteral("DRILL=R;8.00;-3.00;1.40"), QStringLiteral("DRILL=R;5.00;2.00;1.40")},
         false,
         QStringLiteral("R 10.00 0.00|R 8.00 -3.00|R 5.00 2.00|L -10.00 0.00|L -8.00 -3.00|L -5.00 2.00"),
         -1,
         false,
         tbefore::nothing,
         teditor::drill},
        {"typed, then the same hole pasted",
         {r10},
         {"R 8.00 -3.00"},
         false,
         {QStringLiteral("DRILLE=R;C;8.00;-3.00;1.40"), QStringLiteral("DRILLE=R;C;5.00;2.00;1.40")},
         false,
         QStringLiteral("R 10.00 0.00|R 8.00 -3.00|R 5.00 2.00|L -10.00 0.00|L -8.00 -3.00|L -5.00 2.00"),
         -1,
         false,
         tbefore::nothing,
         teditor::drille},
        {"removed: read with its copy, row 2 deleted",
         {r10, r5, l10, l5},
         {},
         false,
         {},
         false,
         QStringLiteral("R 10.00 0.00|L -10.00 0.00"),
         1},
        {"removed: read with its copy, row 1 deleted",
         {r10, r5, l10, l5},
         {},
         false,
         {},
         false,
         QStringLiteral("R 5.00 2.00|L -5.00 2.00"),
         0},
        {"removed: read with its copy, rows 1 and 2 made a slot",
         {r10, r5, l10, l5},
         {},
         false,
         {},
         false,
         QStringLiteral("R 10.00 0.00>5.00 2.00|L -10.00 0.00>-5.00 2.00"),
         -1,
         true},
        {"removed: read with its copy and a left hole of its own, row 2 deleted",
         {r10, r5, l10, l5, QStringLiteral("DRILL=L;-20.00;3.00;1.40")},
         {},
         false,
         {},
         false,
         QStringLiteral("R 10.00 0.00|L -10.00 0.00|L -20.00 3.00"),
         1},
        {"removed: read with its copy and a left hole of its own, rows 1 and 2 made a slot",
         {r10, r5, l10, l5, QStringLiteral("DRILL=L;-20.00;3.00;1.40")},
         {},
         false,
         {},
         false,
         QStringLiteral("R 10.00 0.00>5.00 2.00|L -10.00 0.00>-5.00 2.00|L -20.00 3.00"),
         -1,
         true},
        {"removed: read with its copy among the lines beyond the rows, row 1 deleted",
         twelve + twelvecopies,
         {},
         false,
         {},
         false,
         elevenleft.join(QLatin1Char('|')),
         0},
        {"removed: pasted with its copy, then deleted",
         {r10},
         {},
         false,
         {r5, l5},
         false,
         QStringLiteral("R 10.00 0.00|L -10.00 0.00"),
         1},
        {"removed: typed with its copy, then deleted",
         {},
         {"R 10.00 0.00", "R 5.00 2.00", "L -10.00 0.00", "L -5.00 2.00"},
         false,
         {},
         false,
         QStringLiteral("R 10.00 0.00|L -10.00 0.00"),
         1},
        {"removed: read with its copy, row 1 typed, then deleted",
         {r10, l10},
         {},
         false,
         {},
         false,
         QString(),
         0,
         false,
         tbefore::typed},
        {"Load after a change: read with its copy, row 1 typed",
         {r10, l10},
         {},
         false,
         {r5},
         false,
         at20,
         -1,
         false,
         tbefore::typed},
        {"Load after a change: read with its copy, row 1 moved",
         {r10, l10},
         {},
         false,
         {r5},
         false,
         at20,
         -1,
         false,
         tbefore::arrow},
        {"Load after a change: read with its copy, rows 1 and 2 made a slot",
         {r10, r5, l10, l5},
         {},
         false,
         {r8},
         false,
         QStringLiteral("R 10.00 0.00>5.00 2.00|L -10.00 0.00>-5.00 2.00|R 8.00 -3.00|L -8.00 -3.00"),
         -1,
         false,
         tbefore::slot},
        {"Load after a change: read with its copy, row 1 typed, then deleted",
         {r10, l10},
         {},
         false,
         {r5},
         false,
         QStringLiteral("R 5.00 2.00|L -5.00 2.00"),
         0,
         false,
         tbefore::typed},
    };
    for (const bool drille : {false, true})
        for (const auto &c : cases) {
            if (c.editor != teditor::either && (c.editor == teditor::drille) != drille)
                continue;
            SCOPED_TRACE(std::string(drille ? "DRILLE editor, " : "DRILL editor, ") + c.way);
            const tdrilledit::tkind kind = drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill;
            if (c.saved) {
                // Job CA: its R 5/2 ticked and saved; the copy file then holds it and its mirror image.
                tdrilledit ca(kind);
                ca.filename = job({r5}, true, QStringLiteral("CA.oma"));
                ASSERT_TRUE(ca.load());
                ca.rows[0].ticked = true;
                ASSERT_TRUE(ca.savecopy()) << ca.refusal.toStdString();
            } else {
                QFile::remove(tdrilledit(kind).copyfilename());
            }
            if (!c.pasted.isEmpty()) {
                ASSERT_TRUE(writerecords(tdrilledit(kind).copyfilename(), c.pasted));
            }
            const QString path = job(c.read, true, QStringLiteral("CB.oma"));
            tdrilledit e(kind);
            e.filename = path;
            ASSERT_TRUE(e.load());
            int next = int(c.read.size());
            for (const QString &typed : c.typed) {
                const QStringList f = typed.split(QLatin1Char(' '));
                tdrillrow &row = e.rows[size_t(next++)];
                setrow(row, "", "", "");
                row.eye = f.at(0);
                row.startx = f.at(1);
                row.starty = f.at(2);
                if (drille)
                    row.ref = QStringLiteral("C");
            }
            if (c.click) {
                ASSERT_TRUE(e.addclick(500, 400, 800, 800));
                for (tdrillrow &row : e.rows)
                    if (row.startx == QLatin1String("10.00") && row.eye == QLatin1String("B"))
                        row.eye = QStringLiteral("R");
            }
            switch (c.before) {
            case tbefore::nothing:
                break;
            case tbefore::typed:
                e.rows[0].startx = QStringLiteral("20.00");
                break;
            case tbefore::arrow:
                e.rows[0].ticked = true;
                ASSERT_TRUE(e.moveby(1000, 0).isEmpty());
                e.untick();
                break;
            case tbefore::slot:
                e.rows[0].ticked = e.rows[1].ticked = true;
                ASSERT_TRUE(e.makeslot().isEmpty());
                e.untick();
                break;
            }
            if (!c.pasted.isEmpty() || c.saved) {
                ASSERT_TRUE(e.loadcopy());
            }
            if (c.deleted >= 0)
                e.deleterow(c.deleted);
            if (c.slot) {
                e.rows[0].ticked = e.rows[1].ticked = true;
                ASSERT_TRUE(e.makeslot().isEmpty());
            }
            ASSERT_EQ(e.apply(), tdrilledit::twrite::written) << e.refusal.toStdString();
            QStringList places;
            for (const QString &line : drilllines(path)) {
                drilllinedefn hole;
                hole.decodedrill(line);
                places << QStringLiteral("%1 %2 %3")
                              .arg(hole.eyecode)
                              .arg(hundredthstostr(hole.startx), hundredthstostr(hole.starty));
                if (hole.endx != hole.startx || hole.endy != hole.starty)
                    places.last() +=
                        QStringLiteral(">%1 %2").arg(hundredthstostr(hole.endx), hundredthstostr(hole.endy));
            }
            EXPECT_EQ(places.join(QLatin1Char('|')), c.expected);
        }
}

// The windows' own roads to a removed hole: its row's delete image, and Make Slot; in both editors
// the other eye's copy of the hole goes with it, and a deleted hole leaves the picture at once.
TEST_F(DrillEditTest, WindowsRemoveAHoleWithItsCopy)
{
    const QString r10 = QStringLiteral("DRILL=R;10.00;0.00;1.40");
    const QString l10 = QStringLiteral("DRILL=L;-10.00;0.00;1.40");
    for (const bool drille : {false, true})
        for (const bool slot : {false, true}) {
            SCOPED_TRACE(std::string(drille ? "DRILLE, " : "DRILL, ") + (slot ? "Make Slot" : "delete"));
            scripteddialogs dialogs;
            const QString path = job({r10, QStringLiteral("DRILL=R;5.00;2.00;1.40"), l10,
                                      QStringLiteral("DRILL=L;-5.00;2.00;1.40")});
            const std::unique_ptr<tdrilleditwindow> w = openeditor(drille, path);
            if (slot) {
                w->rowcontrols[0].slot->setChecked(true);
                w->rowcontrols[1].slot->setChecked(true);
                w->MakeSlotlabClick();
            } else {
                const QImage shown = w->Image1->pixmap().toImage();
                w->rowcontrols[1].del->click();
                EXPECT_NE(w->Image1->pixmap().toImage(), shown) << "the deleted hole is gone at once";
            }
            if (w->modified())
                w->Applybtn->click();
            EXPECT_EQ(dialogs.questions().size(), 0)
                << dialogs.messages().join(QLatin1Char('|')).toStdString();
            const QStringList lines = drilllines(path);
            if (!slot) {
                EXPECT_EQ(lines, (QStringList{r10, l10})) << lines.join(QLatin1Char('|')).toStdString();
            } else {
                EXPECT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
                for (int i = 0; i < std::min(int(lines.size()), 2); ++i) {
                    drilllinedefn hole;
                    hole.decodedrill(lines.at(i));
                    const int side = i == 0 ? 1 : -1;
                    EXPECT_EQ(hole.eyecode, i == 0 ? QLatin1Char('R') : QLatin1Char('L'));
                    EXPECT_EQ(QList<int>({hole.startx, hole.starty, hole.endx, hole.endy}),
                              QList<int>({side * 1000, 0, side * 500, 200}))
                        << lines.at(i).toStdString();
                }
            }
            w->Closebtn->click();
        }
}

// Load pastes the copy's holes after the rows as they stand, on every road to the drill-hole editors
// ("Edit Drill" with either editor, the shape editor's Drill and DrillE), in every order of the
// ordinary steps: a row typed, moved or made a slot before Load still takes along the other eye's
// copy of its hole as read (also when the row is then deleted), and nothing of the other eye is left
// behind as a hole of its own. A copy made from a job of two eyes pastes into a job that takes holes
// on one eye without its mirror images, so that no row is refused. A second Load of the same copy
// pastes no hole twice, and says so; a Load that pastes nothing leaves the window as unchanged as it
// was. A copy's hole for both eyes pastes into a job that takes holes on one eye as that eye's hole. The
// picture shows the pasted holes at once, and drops a deleted one at once.
TEST_F(DrillEditTest, LoadPastesAfterTheRowsAsTheyStandOnEveryRoad)
{
    enum class troad { editdrill, editdrille, shapedrill, shapedrille };
    const struct {
        troad road;
        const char *name;
    } roads[] = {{troad::editdrill, "Edit Drill, DRILL editor"},
                 {troad::editdrille, "Edit Drill, DRILLE editor"},
                 {troad::shapedrill, "shape editor's Drill"},
                 {troad::shapedrille, "shape editor's DrillE"}};
    // The steps after "pasted": a change of the first pasted row (row 3) after Load.
    enum class tstep {
        load,
        rightrimless,
        typed,
        loadthentyped,
        arrow,
        slot,
        typedthendeleted,
        loadtwice,
        pastedstart,
        pastedend,
        pasteddiameter,
        pastedarrow,
        pastedslot,
        pastedsplit,
        pasteddeleted,
        pastedimagestart,
        pastedbothstart,
        pastedsaved,
        changedsavedloaded,
        retypedloaded,
        retypedleftloaded,
        readeyeb,
        readeyel,
        firsteyeb,
        firsteyebdeleted,
        pastedeyeb,
        pastedeyebsaved,
        pastedeyel,
        pastedimagedeleted,
        pastedimagemerged,
        leftrimless,
        pastedimageanglemoved,
    };
    enum class teyes { both, right, left };
    const QString r18 = QStringLiteral("DRILL=R;18.00;4.10;1.60");
    const QString l18 = QStringLiteral("DRILL=L;-18.00;4.10;1.60");
    const QString r10 = QStringLiteral("DRILL=R;10.00;0.00;1.40");
    const QString l10 = QStringLiteral("DRILL=L;-10.00;0.00;1.40");
    const QString r5 = QStringLiteral("DRILL=R;5.00;2.00;1.40");
    const QString l5 = QStringLiteral("DRILL=L;-5.00;2.00;1.40");
    const QString copyr = QStringLiteral("DRILL=R;5.00;-6.00;1.40");
    const QString copyl = QStringLiteral("DRILL=L;-5.00;-6.00;1.40");
    // A click on a job of two eyes makes a hole for both, given as on the right eye.
    const QString copyb = QStringLiteral("DRILL=B;5.00;-6.00;1.40");
    const char *at20 = "L -20.00 4.10|L -5.00 -6.00|R 20.00 4.10|R 5.00 -6.00";
    // Copies as Save writes them on a job of two eyes: each hole, then its mirror image.
    const QString savedr20 = QStringLiteral("DRILL=R;20.00;4.10;1.60;20.00;4.10");
    const QString savedl20 = QStringLiteral("DRILL=L;-20.00;4.10;1.60;-20.00;4.10");
    const QStringList savedhole{savedr20, savedl20};
    const QStringList savedtwo{savedr20, QStringLiteral("DRILL=R;14.00;-2.00;1.60;14.00;-2.00"), savedl20,
                               QStringLiteral("DRILL=L;-14.00;-2.00;1.60;-14.00;-2.00")};
    const QStringList savedslot{QStringLiteral("DRILL=R;20.00;4.10;1.60;14.00;-2.00"),
                                QStringLiteral("DRILL=L;-20.00;4.10;1.60;-14.00;-2.00")};
    const char *at22 = "L -18.00 4.10|L -22.00 4.10|R 18.00 4.10|R 22.00 4.10";
    const char *heldr20 =
        "DRILL=R;20.00;4.10;1.60;20.00;4.10 was not pasted: the rows hold that hole already.";
    const char *heldl20 =
        "DRILL=L;-20.00;4.10;1.60;-20.00;4.10 was not pasted: the rows hold that hole already.";
    const QString r20 = QStringLiteral("DRILL=R;20.00;4.10;1.60");
    const QString l20 = QStringLiteral("DRILL=L;-20.00;4.10;1.60");
    // A hole of the left eye's own, no image of a right one.
    const QString lown = QStringLiteral("DRILL=L;-10.00;-5.00;1.40");
    const struct {
        const char *name;
        tstep step;
        QStringList records; // the job's records besides its shapes and its rimless FTYP=3
        teyes eyes;
        QStringList copy;            // the copy file
        const char *expected;        // the holes written, "eye x y" (">x y" for a slot's end), sorted
        const char *said = nullptr;  // the one message shown ("*" first: how it ends)
        bool pastes = true;          // the first Load pastes a hole, and the picture shows it
        const char *saved = nullptr; // the holes Save wrote into the copy file, sorted
        bool drilleonly = false;     // a step of the DRILLE rows' own fields
    } cases[] = {
        // Pasted from a copy as Save writes it, then changed: the pasted copy follows its hole.
        {"pasted a hole with its image, Start X typed",
         tstep::pastedstart,
         {r18, l18},
         teyes::both,
         savedhole,
         at22},
        {"pasted a hole with its image, End X typed",
         tstep::pastedend,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -18.00 4.10|L -20.00 4.10>-22.00 4.10|R 18.00 4.10|R 20.00 4.10>22.00 4.10"},
        {"pasted a hole with its image, Diameter typed",
         tstep::pasteddiameter,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -18.00 4.10|L -20.00 4.10|R 18.00 4.10|R 20.00 4.10"},
        {"pasted a hole with its image, moved", tstep::pastedarrow, {r18, l18}, teyes::both, savedhole, at22},
        {"pasted two holes with their images, made a slot",
         tstep::pastedslot,
         {r18, l18},
         teyes::both,
         savedtwo,
         "L -18.00 4.10|L -20.00 4.10>-14.00 -2.00|R 18.00 4.10|R 20.00 4.10>14.00 -2.00"},
        {"pasted a slot with its image, split",
         tstep::pastedsplit,
         {r18, l18},
         teyes::both,
         savedslot,
         "L -14.00 -2.00|L -18.00 4.10|L -20.00 4.10|R 14.00 -2.00|R 18.00 4.10|R 20.00 4.10"},
        {"pasted a hole with its image, deleted",
         tstep::pasteddeleted,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -18.00 4.10|R 18.00 4.10"},
        // The pasted image changed is the other eye's hole as the user put it, as a read copy changed
        // is: the pasted hole is not mirrored there a second time.
        {"pasted a hole with its image, the image's Start X typed",
         tstep::pastedimagestart,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -18.00 4.10|L -23.00 4.10|R 18.00 4.10|R 20.00 4.10"},
        {"pasted a hole with its image, both Start X typed",
         tstep::pastedbothstart,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -18.00 4.10|L -23.00 4.10|R 18.00 4.10|R 22.00 4.10"},
        {"pasted a hole with its image, Start X typed, both rows saved",
         tstep::pastedsaved,
         {r18, l18},
         teyes::both,
         savedhole,
         at22,
         nullptr,
         true,
         "L -22.00 4.10|R 22.00 4.10"},
        // A hole the rows hold already is not pasted, nor is its image: the row holding it takes its
        // own copy along.
        {"row 1 changed, saved, then Load",
         tstep::changedsavedloaded,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -20.00 4.10|R 20.00 4.10",
         "*was not pasted: the rows hold that hole already.",
         false,
         "L -20.00 4.10|R 20.00 4.10"},
        {"row 1 retyped to a hole of the copy, then Load",
         tstep::retypedloaded,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -20.00 4.10|R 20.00 4.10",
         heldr20,
         false},
        // Either line of a pair of the copy held already keeps the pair out, whichever eye the copy
        // and the job give first: the row holding it takes its own copy along.
        {"row 1 retyped to a hole of a copy saved with its left row first, then Load",
         tstep::retypedloaded,
         {r18, l18},
         teyes::both,
         {savedl20, savedr20},
         "L -20.00 4.10|R 20.00 4.10",
         heldr20,
         false},
        {"a left-first job's row 1 retyped to a hole of a copy saved with its right row first, then Load",
         tstep::retypedleftloaded,
         {l18, r18},
         teyes::both,
         savedhole,
         "L -20.00 4.10|R 20.00 4.10",
         heldl20,
         false},
        {"a left-first job's row 1 retyped to a hole of a copy saved with its left row first, then Load",
         tstep::retypedleftloaded,
         {l18, r18},
         teyes::both,
         {savedl20, savedr20},
         "L -20.00 4.10|R 20.00 4.10",
         heldl20,
         false},
        // A held hole of the other eye keeps its pair out too, whichever line the copy gives first.
        {"a copy's pair whose left line the job holds as a hole of its own",
         tstep::load,
         {r18, l18, l20},
         teyes::both,
         savedhole,
         "L -18.00 4.10|L -20.00 4.10|R 18.00 4.10",
         heldl20,
         false},
        {"a copy saved with its left row first whose left line the job holds as a hole of its own",
         tstep::load,
         {r18, l18, l20},
         teyes::both,
         {savedl20, savedr20},
         "L -18.00 4.10|L -20.00 4.10|R 18.00 4.10",
         heldl20,
         false},
        // A hole whose eye is changed takes the copy it came with along: a hole for both eyes is
        // drilled on the other lens itself, and a hole moved to the other lens leaves this one.
        {"a read row's Eye made B, then Load",
         tstep::readeyeb,
         {r18, l18, r20, l20},
         teyes::both,
         {copyr, copyl},
         "B 20.00 4.10|L -18.00 4.10|L -5.00 -6.00|R 18.00 4.10|R 5.00 -6.00"},
        {"a read row's Eye made L, then Load",
         tstep::readeyel,
         {r18, l18, r20, l20},
         teyes::both,
         {copyr, copyl},
         "L -18.00 4.10|L -5.00 -6.00|L 20.00 4.10|R 18.00 4.10|R 5.00 -6.00"},
        {"row 1's Eye made B, then Load",
         tstep::firsteyeb,
         {r18, l18},
         teyes::both,
         savedhole,
         "B 18.00 4.10|L -20.00 4.10|R 20.00 4.10"},
        {"row 1's Eye made B, row 1 deleted, then Load",
         tstep::firsteyebdeleted,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -20.00 4.10|R 20.00 4.10"},
        {"pasted a hole with its image, its Eye made B, both rows saved",
         tstep::pastedeyebsaved,
         {r18, l18},
         teyes::both,
         savedhole,
         "B 20.00 4.10|L -18.00 4.10|R 18.00 4.10",
         nullptr,
         true,
         "B 20.00 4.10"},
        {"pasted a hole with its image, its Eye made B",
         tstep::pastedeyeb,
         {r18, l18},
         teyes::both,
         savedhole,
         "B 20.00 4.10|L -18.00 4.10|R 18.00 4.10"},
        {"pasted a hole with its image, its Eye made L",
         tstep::pastedeyel,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -18.00 4.10|L 20.00 4.10|R 18.00 4.10"},
        // A pasted image deleted or merged into a slot is gone, as a read copy is: its hole takes no
        // new one.
        {"pasted a hole with its image beside a left hole of its own, the image deleted",
         tstep::pastedimagedeleted,
         {r18, l18, lown},
         teyes::both,
         savedhole,
         "L -10.00 -5.00|L -18.00 4.10|R 18.00 4.10|R 20.00 4.10"},
        {"pasted a hole with its image, the image made the end of a slot",
         tstep::pastedimagemerged,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -18.00 4.10>-20.00 4.10|R 18.00 4.10|R 20.00 4.10"},
        // The pasted image with an angle typed is the other eye's hole as the user put it: its hole
        // moved leaves it as it is.
        {"pasted a hole with its image, the image's angle typed, the hole moved",
         tstep::pastedimageanglemoved,
         {r18, l18},
         teyes::both,
         savedhole,
         "L -18.00 4.10|L -20.00 4.10|R 18.00 4.10|R 22.00 4.10",
         nullptr,
         true,
         nullptr,
         true},
        {"row 1 typed, then Load", tstep::typed, {r18, l18}, teyes::both, {copyr}, at20},
        {"Load, then row 1 typed", tstep::loadthentyped, {r18, l18}, teyes::both, {copyr}, at20},
        {"row 1 moved, then Load", tstep::arrow, {r18, l18}, teyes::both, {copyr}, at20},
        {"rows 1 and 2 made a slot, then Load",
         tstep::slot,
         {r10, r5, l10, l5},
         teyes::both,
         {copyr},
         "L -10.00 0.00>-5.00 2.00|L -5.00 -6.00|R 10.00 0.00>5.00 2.00|R 5.00 -6.00"},
        {"row 1 typed, Load, then row 1 deleted",
         tstep::typedthendeleted,
         {r18, l18},
         teyes::both,
         {copyr},
         "L -5.00 -6.00|R 5.00 -6.00"},
        {"a copy of two eyes into a job of the right eye",
         tstep::load,
         {r18},
         teyes::right,
         {copyr, copyl},
         "R 18.00 4.10|R 5.00 -6.00"},
        {"a copy of two eyes into a job of the left eye",
         tstep::load,
         {l18},
         teyes::left,
         {copyr, copyl},
         "L -18.00 4.10|L -5.00 -6.00"},
        {"a copy of two eyes into a job rimless on the right eye only",
         tstep::rightrimless,
         {r18},
         teyes::both,
         {copyr, copyl},
         "R 18.00 4.10|R 5.00 -6.00"},
        {"Load twice",
         tstep::loadtwice,
         {r18, l18},
         teyes::both,
         {copyr, copyl},
         "L -18.00 4.10|L -5.00 -6.00|R 18.00 4.10|R 5.00 -6.00",
         "DRILL=R;5.00;-6.00;1.40 was not pasted: the rows hold that hole already.\n"
         "DRILL=L;-5.00;-6.00;1.40 was not pasted: the rows hold that hole already."},
        // The left lines are the images of holes the rows held before Load: they go, as the images of
        // pasted holes do, and never become holes of their own.
        {"Load twice into a job of the right eye",
         tstep::loadtwice,
         {r18},
         teyes::right,
         {copyr, copyl},
         "R 18.00 4.10|R 5.00 -6.00",
         "DRILL=R;5.00;-6.00;1.40 was not pasted: the rows hold that hole already."},
        {"a saved copy of two holes loaded into the right-eye job it came from",
         tstep::load,
         {r18, r10},
         teyes::right,
         {r18, r10, l18, l10},
         "R 10.00 0.00|R 18.00 4.10",
         "DRILL=R;18.00;4.10;1.60 was not pasted: the rows hold that hole already.\n"
         "DRILL=R;10.00;0.00;1.40 was not pasted: the rows hold that hole already.",
         false},
        {"a saved copy loaded into the job of two eyes it came from",
         tstep::load,
         {r18, l18},
         teyes::both,
         {r18, l18},
         "L -18.00 4.10|R 18.00 4.10",
         "DRILL=R;18.00;4.10;1.60 was not pasted: the rows hold that hole already.\n"
         "DRILL=L;-18.00;4.10;1.60 was not pasted: the rows hold that hole already.",
         false},
        // A hole for both eyes is pasted into a job that takes holes on one eye as that eye's hole.
        {"a hole for both eyes into a job of the right eye",
         tstep::load,
         {r18},
         teyes::right,
         {copyb},
         "R 18.00 4.10|R 5.00 -6.00"},
        {"a hole for both eyes into a job of the left eye",
         tstep::load,
         {l18},
         teyes::left,
         {copyb},
         "L -18.00 4.10|L -5.00 -6.00"},
        {"a hole for both eyes into a job rimless on the right eye only",
         tstep::rightrimless,
         {r18},
         teyes::both,
         {copyb},
         "R 18.00 4.10|R 5.00 -6.00"},
        {"a copy of two eyes into a job rimless on the left eye only",
         tstep::leftrimless,
         {l18},
         teyes::both,
         {copyr, copyl},
         "L -18.00 4.10|L -5.00 -6.00"},
        {"a hole for both eyes into a job rimless on the left eye only",
         tstep::leftrimless,
         {l18},
         teyes::both,
         {copyb},
         "L -18.00 4.10|L -5.00 -6.00"},
        {"a hole for both eyes held already as the right eye's",
         tstep::load,
         {QStringLiteral("DRILL=R;5.00;-6.00;1.40")},
         teyes::right,
         {copyb},
         "R 5.00 -6.00",
         "DRILL=B;5.00;-6.00;1.40 was not pasted: the rows hold that hole already.",
         false},
    };
    // The holes a file holds.
    const auto holesin = [](const QString &path) {
        QStringList places;
        for (const QString &line : drilllines(path)) {
            drilllinedefn hole;
            hole.decodedrill(line);
            places << QStringLiteral("%1 %2 %3")
                          .arg(hole.eyecode)
                          .arg(hundredthstostr(hole.startx), hundredthstostr(hole.starty));
            if (hole.endx != hole.startx || hole.endy != hole.starty)
                places.last() +=
                    QStringLiteral(">%1 %2").arg(hundredthstostr(hole.endx), hundredthstostr(hole.endy));
        }
        places.sort();
        return places.join(QLatin1Char('|'));
    };
    QDir().mkpath(local);
    int n = 0;
    for (const auto &road : roads)
        for (const auto &c : cases) {
            const bool drille = road.road == troad::editdrille || road.road == troad::shapedrille;
            if (c.drilleonly && !drille)
                continue;
            SCOPED_TRACE(std::string(road.name) + ", " + c.name);
            const bool shaped = road.road == troad::shapedrill || road.road == troad::shapedrille;
            ASSERT_TRUE(writerecords(
                tdrilledit(drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill).copyfilename(),
                c.copy));
            tradiilist r = eggshape(5000, 3000);
            tradiilist l;
            l.mirrorshape(r);
            const QString path = root + QStringLiteral("load%1.oma").arg(++n);
            const QStringList records =
                QStringList{c.step == tstep::rightrimless  ? QStringLiteral("FTYP=3;1")
                            : c.step == tstep::leftrimless ? QStringLiteral("FTYP=1;3")
                                                           : QStringLiteral("FTYP=3")} +
                c.records;
            ASSERT_TRUE(writerecords(path, jobrecords(c.eyes == teyes::left ? nullptr : &r,
                                                      c.eyes == teyes::right ? nullptr : &l, records)));
            const QByteArray before = filebytes(path);
            const QString written = shaped ? tshapeedit::copyname(path) : path;
            editorjobs::formdriver driver;
            dialogprovideroverride installed(&driver);
            QWidget owner;
            teditorwindows editors(&owner);
            bool worked = false;
            driver.work = [&](QDialog *dialog) {
                auto *editor = qobject_cast<tdrilleditwindow *>(dialog);
                ASSERT_NE(editor, nullptr);
                worked = true;
                auto &row = editor->rowcontrols[0];
                switch (c.step) {
                case tstep::typed:
                case tstep::typedthendeleted:
                    row.fields[0]->setText(QStringLiteral("20.00"));
                    break;
                case tstep::retypedloaded:
                    row.fields[0]->setText(QStringLiteral("20.00"));
                    break;
                case tstep::retypedleftloaded:
                    row.fields[0]->setText(QStringLiteral("-20.00"));
                    break;
                case tstep::readeyeb:
                    editor->rowcontrols[2].eye->setCurrentText(QStringLiteral("B"));
                    break;
                case tstep::readeyel:
                    editor->rowcontrols[2].eye->setCurrentText(QStringLiteral("L"));
                    break;
                case tstep::firsteyeb:
                    row.eye->setCurrentText(QStringLiteral("B"));
                    break;
                case tstep::firsteyebdeleted:
                    row.eye->setCurrentText(QStringLiteral("B"));
                    row.del->click();
                    break;
                case tstep::changedsavedloaded:
                    row.fields[0]->setText(QStringLiteral("20.00"));
                    row.slot->setChecked(true);
                    editor->SavelabClick();
                    row.slot->setChecked(false);
                    break;
                default:
                    break;
                case tstep::arrow:
                    editor->Movebyed->setText(QStringLiteral("2.00"));
                    row.slot->setChecked(true);
                    editor->RightImg->click();
                    break;
                case tstep::slot:
                    row.slot->setChecked(true);
                    editor->rowcontrols[1].slot->setChecked(true);
                    editor->MakeSlotlabClick();
                    break;
                }
                ASSERT_TRUE(editor->Loadlab->isVisibleTo(editor));
                ASSERT_TRUE(editor->Image1->isVisibleTo(editor));
                const QImage shown = editor->Image1->pixmap().toImage();
                const bool changed = editor->modified();
                editor->LoadlabClick();
                if (c.pastes) {
                    EXPECT_NE(editor->Image1->pixmap().toImage(), shown) << "the pasted holes are drawn";
                } else if (c.step != tstep::changedsavedloaded && c.step != tstep::retypedloaded &&
                           c.step != tstep::retypedleftloaded) {
                    EXPECT_EQ(editor->Image1->pixmap().toImage(), shown) << "nothing was pasted";
                }
                // Closing asks "Discard Changes?" only when the rows hold something the job does not.
                EXPECT_EQ(editor->modified(), changed || c.pastes);
                if (c.step == tstep::loadthentyped)
                    row.fields[0]->setText(QStringLiteral("20.00"));
                auto &pasted = editor->rowcontrols[2];
                // The row showing a hole whose Start X reads x.
                const auto rowat = [&](const char *x) -> tdrilleditwindow::trowcontrols & {
                    for (auto &controls : editor->rowcontrols)
                        if (controls.fields[0]->text() == QLatin1String(x))
                            return controls;
                    ADD_FAILURE() << "no row shows a hole at " << x;
                    return editor->rowcontrols.back();
                };
                switch (c.step) {
                case tstep::pastedeyeb:
                case tstep::pastedeyebsaved:
                    pasted.eye->setCurrentText(QStringLiteral("B"));
                    break;
                case tstep::pastedeyel:
                    pasted.eye->setCurrentText(QStringLiteral("L"));
                    break;
                case tstep::pastedimagedeleted:
                    rowat("-20.00").del->click();
                    break;
                case tstep::pastedimagemerged:
                    editor->rowcontrols[1].slot->setChecked(true);
                    rowat("-20.00").slot->setChecked(true);
                    editor->MakeSlotlabClick();
                    break;
                case tstep::pastedimageanglemoved: {
                    auto &image = rowat("-20.00");
                    image.anglemode->setCurrentText(QStringLiteral("A"));
                    EXPECT_TRUE(image.latangle->isEnabled());
                    image.latangle->setText(QStringLiteral("2.50"));
                    editor->Movebyed->setText(QStringLiteral("2.00"));
                    pasted.slot->setChecked(true);
                    editor->RightImg->click();
                    break;
                }
                case tstep::pastedstart:
                case tstep::pastedsaved:
                    pasted.fields[0]->setText(QStringLiteral("22.00"));
                    break;
                case tstep::pastedend:
                    pasted.fields[2]->setText(QStringLiteral("22.00"));
                    break;
                case tstep::pasteddiameter:
                    pasted.fields[4]->setText(QStringLiteral("2.00"));
                    break;
                case tstep::pastedarrow:
                    editor->Movebyed->setText(QStringLiteral("2.00"));
                    pasted.slot->setChecked(true);
                    editor->RightImg->click();
                    break;
                case tstep::pastedslot:
                    pasted.slot->setChecked(true);
                    editor->rowcontrols[3].slot->setChecked(true);
                    editor->MakeSlotlabClick();
                    break;
                case tstep::pastedsplit:
                    pasted.slot->setChecked(true);
                    editor->SplitSlotlabClick();
                    break;
                case tstep::pasteddeleted:
                    pasted.del->click();
                    break;
                case tstep::pastedbothstart:
                    pasted.fields[0]->setText(QStringLiteral("22.00"));
                    editor->rowcontrols[3].fields[0]->setText(QStringLiteral("-23.00"));
                    break;
                case tstep::pastedimagestart:
                    editor->rowcontrols[3].fields[0]->setText(QStringLiteral("-23.00"));
                    break;
                default:
                    break;
                }
                if (c.step == tstep::pastedsaved || c.step == tstep::pastedeyebsaved) {
                    editor->clearslots();
                    pasted.slot->setChecked(true);
                    editor->rowcontrols[3].slot->setChecked(true);
                    editor->SavelabClick();
                }
                if (c.step == tstep::loadtwice)
                    editor->LoadlabClick();
                if (c.step == tstep::typedthendeleted) {
                    const QImage loaded = editor->Image1->pixmap().toImage();
                    row.del->click();
                    EXPECT_NE(editor->Image1->pixmap().toImage(), loaded)
                        << "the deleted hole is gone at once";
                }
                if (editor->modified())
                    editor->Applybtn->click();
                editor->Closebtn->click();
            };
            if (shaped) {
                TShpEditfm *shape = editors.shapeeditorform();
                shape->filenamelab->setText(path);
                shape->Referencelab->setText(QStringLiteral("123"));
                shape->show();
                ASSERT_TRUE(shape->Drillgb->isVisible());
                (drille ? shape->DrillEBtn : shape->Drillbtn)->click();
                if (shape->isVisible())
                    shape->done(mrcancel);
            } else if (drille) {
                editors.drilleeditor(path, QStringLiteral("123"));
            } else {
                editors.drilleditor(path, QStringLiteral("123"));
            }
            EXPECT_TRUE(worked) << "the drill-hole editor was not shown";
            if (c.said && c.said[0] == '*') {
                EXPECT_EQ(driver.messages.size(), 1) << driver.messages.join(QLatin1Char('|')).toStdString();
                EXPECT_TRUE(driver.messages.join(QLatin1Char('|')).endsWith(QString::fromLatin1(c.said + 1)))
                    << driver.messages.join(QLatin1Char('|')).toStdString();
            } else {
                EXPECT_EQ(driver.messages, c.said ? QStringList{QString::fromLatin1(c.said)} : QStringList());
            }
            // A window left unchanged makes no copy on the shape editor's roads.
            if (shaped && c.step == tstep::load && !c.pastes)
                EXPECT_FALSE(QFile::exists(written)) << "nothing changed, nothing written";
            else
                EXPECT_EQ(holesin(written), QString::fromLatin1(c.expected));
            if (c.step == tstep::pastedimageanglemoved) {
                const QStringList lines = drilllines(written);
                const auto image = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
                    drilllinedefn hole;
                    hole.decodedrill(line);
                    return hole.startx == -2000;
                });
                drilllinedefn hole;
                if (image != lines.cend())
                    hole.decodedrill(*image);
                EXPECT_TRUE(image != lines.cend() && hole.latanglehundredths() == 250)
                    << "the image keeps its typed angle: " << lines.join(QLatin1Char('|')).toStdString();
            }
            if (c.saved) {
                EXPECT_EQ(holesin(tdrilledit(drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill)
                                      .copyfilename()),
                          QString::fromLatin1(c.saved));
            }
            if (shaped) {
                EXPECT_EQ(filebytes(path), before) << "the shape editor never writes the job";
            }
        }
}

// What the seeded random steps know of a drill-hole editor's rows, and of the lines beyond the
// twelfth: how each came (read from the job, pasted from the copy file, or put by the user), its texts
// as it came and as they stand, and what the arrows moved it by since. From them follow, written out
// apart from the editor, the lines each Apply must write: a hole changed takes along the copy it came
// with; a hole removed takes its copy with it and does not come back; while the other eye holds only
// copies its lens is the first eye's mirror image; a hole of the other eye's own is written as it was.
class tholemodel
{
public:
    struct tentry {
        enum torigin { read, pasted, put };
        torigin origin = put;
        QString sourceline; // the line a row read came from
        QStringList shown;  // the texts as the row came
        QStringList now;    // the texts as they stand
        int movedx = 0, movedy = 0;
        bool withimage = false; // pasted along with its mirror image
    };
    // A hole as the keys compare it: for the DRILL editor its six fields and eye, for the DRILLE editor
    // its reference, feature, angle mode and angles (in hundredths) besides.
    struct thole {
        QChar eye;
        int sx = 0, sy = 0, ex = 0, ey = 0, diameter = 0, depth = 0;
        QString ref, feature;
        QChar mode;
        int lat = 0, vert = 0;
    };
    struct texpect {
        bool refused = false;
        QStringList keys;  // every line's key, sorted
        QStringList bytes; // lines written as they stood
    };

    bool drille = false;
    QChar onlyeye; // a job of one eye: that eye
    QList<tentry> entries;

    static constexpr qsizetype rows = tdrilledit::rowcount;

    static QString other(QChar eye)
    {
        return eye == QLatin1Char('R') ? QStringLiteral("L") : QStringLiteral("R");
    }

    // The texts a row shows for a line.
    QStringList showntexts(const QString &line) const
    {
        drilllinedefn h;
        h.decodedrill(line);
        QStringList t{QString(h.eyecode),      hundredthstostr(h.startx), hundredthstostr(h.starty),
                      hundredthstostr(h.endx), hundredthstostr(h.endy),   hundredthstostr(h.diameter),
                      hundredthstostr(h.depth)};
        if (drille)
            t << h.reflocation << h.feature << (h.anglemode.isNull() ? QString() : QString(h.anglemode))
              << hundredthstostr(h.latanglehundredths()) << hundredthstostr(h.vertanglehundredths());
        return t;
    }
    static QStringList windowtexts(const tdrilleditwindow &w, size_t r)
    {
        const tdrilleditwindow::trowcontrols &c = w.rowcontrols[r];
        const auto combo = [](const QComboBox *b) {
            return b->currentIndex() >= 0 ? b->currentText() : QString();
        };
        QStringList t{combo(c.eye)};
        for (const QLineEdit *f : c.fields)
            t << f->text();
        if (c.ref)
            t << combo(c.ref) << c.feature->text() << combo(c.anglemode) << c.latangle->text()
              << c.vertangle->text();
        return t;
    }
    void snapshot(const tdrilleditwindow &w)
    {
        for (qsizetype e = 0; e < rows; ++e)
            entries[e].now = windowtexts(w, size_t(e));
    }
    // The entries of a job read: its lines in rows, those beyond the twelfth kept aside.
    void read(const QStringList &lines)
    {
        entries = QList<tentry>(rows);
        for (tentry &e : entries)
            e.now = e.shown = QStringList(drille ? 12 : 7);
        qsizetype next = 0;
        for (const QString &line : lines) {
            drilllinedefn h;
            h.decodedrill(line);
            tentry e{tentry::read, line, showntexts(line), showntexts(line)};
            const bool shows = h.eyecode == QLatin1Char('B') || h.eyecode == QLatin1Char('R') ||
                               h.eyecode == QLatin1Char('L');
            if (shows && next < rows)
                entries[next++] = e;
            else
                entries << e;
        }
    }
    void empty(qsizetype e)
    {
        if (e >= rows) {
            entries.removeAt(e);
            return;
        }
        entries[e] = tentry();
        entries[e].now = entries[e].shown = QStringList(drille ? 12 : 7);
    }

    bool built(qsizetype e) const
    {
        const QStringList &t = entries.at(e).now;
        return !t.at(1).isEmpty() && !t.at(0).trimmed().isEmpty();
    }
    bool changed(qsizetype e) const
    {
        return entries.at(e).origin == tentry::put || entries.at(e).now != entries.at(e).shown;
    }
    bool readasread(qsizetype e) const { return entries.at(e).origin == tentry::read && !changed(e); }
    QChar eye(qsizetype e) const
    {
        return entries.at(e).now.at(0).trimmed().isEmpty() ? QChar()
                                                           : entries.at(e).now.at(0).trimmed().at(0);
    }
    QChar cameeye(qsizetype e) const
    {
        return entries.at(e).origin == tentry::put || entries.at(e).shown.at(0).isEmpty()
                   ? QChar()
                   : entries.at(e).shown.at(0).at(0);
    }

    // The hole a row's texts make: a plain hole whose End fields were left as they came (or moved along
    // with its start) stays plain; an End field left empty is the start's.
    thole holeof(const QStringList &t, const tentry &came, bool asitcame) const
    {
        thole h;
        h.eye = t.at(0).trimmed().isEmpty() ? QChar() : t.at(0).trimmed().at(0);
        h.sx = strtohundredths(t.at(1));
        h.sy = strtohundredths(t.at(2));
        const auto moved = [](const QString &text, int delta) {
            return text.trimmed().isEmpty() ? text : hundredthstostr(strtohundredths(text) + delta);
        };
        const bool hassource = came.origin != tentry::put;
        const bool plain =
            hassource && came.shown.at(1) == came.shown.at(3) && came.shown.at(2) == came.shown.at(4);
        const bool endkept = hassource && (asitcame || (moved(came.shown.at(3), came.movedx) == t.at(3) &&
                                                        moved(came.shown.at(4), came.movedy) == t.at(4)));
        h.ex = endkept && plain ? h.sx : t.at(3).trimmed().isEmpty() ? h.sx : strtohundredths(t.at(3));
        h.ey = endkept && plain ? h.sy : t.at(4).trimmed().isEmpty() ? h.sy : strtohundredths(t.at(4));
        h.diameter = strtohundredths(t.at(5));
        h.depth = strtohundredths(t.at(6));
        if (drille) {
            h.ref = t.at(7).trimmed().toUpper();
            h.feature = t.at(8).trimmed().left(1);
            h.mode = t.at(9).trimmed().isEmpty() ? QLatin1Char('F') : t.at(9).trimmed().at(0);
            if (h.mode != QLatin1Char('A') && h.mode != QLatin1Char('B'))
                h.mode = QLatin1Char('F');
            h.lat = strtohundredths(t.at(10));
            h.vert = strtohundredths(t.at(11));
        }
        return h;
    }
    thole hole(qsizetype e) const { return holeof(entries.at(e).now, entries.at(e), false); }
    thole came(qsizetype e) const { return holeof(entries.at(e).shown, entries.at(e), true); }
    QString key(const thole &h) const
    {
        QString k = QStringLiteral("%1 %2 %3>%4 %5 d%6 p%7")
                        .arg(h.eye)
                        .arg(hundredthstostr(h.sx), hundredthstostr(h.sy), hundredthstostr(h.ex),
                             hundredthstostr(h.ey), hundredthstostr(h.diameter), hundredthstostr(h.depth));
        if (drille)
            k += QStringLiteral(" %1 f%2 %3 %4/%5")
                     .arg(h.ref, h.feature, QString(h.mode), hundredthstostr(h.lat), hundredthstostr(h.vert));
        return k;
    }
    // The hole's image for the other eye: the holes here are measured from the box centre.
    QString mirrorkey(thole h) const
    {
        h.eye = other(h.eye).at(0);
        h.sx = -h.sx;
        h.ex = -h.ex;
        return key(h);
    }
    QString keyofline(const QString &line) const
    {
        tentry e{tentry::read, line, showntexts(line), showntexts(line)};
        return key(holeof(e.shown, e, true));
    }
    // The eye a first row gives the holes that take their copies along: the eye it came with, for a
    // row the user put its eye.
    QChar firsteye(qsizetype e) const { return entries.at(e).origin == tentry::put ? eye(e) : cameeye(e); }
    QString mirrorkeyofline(const QString &line) const
    {
        tentry e{tentry::read, line, showntexts(line), showntexts(line)};
        return mirrorkey(holeof(e.shown, e, true));
    }
    QString keyof(qsizetype e) const { return key(hole(e)); }

    // The line of the other eye that leaves along with a row emptied (its X, or Make Slot's second
    // row): the copy it came with, else the image of the hole as it is or as it came that no other
    // hole came with (the holes changed since taking theirs first); -1 for none.
    qsizetype copyof(qsizetype gone) const
    {
        QChar s;
        for (qsizetype e = 0; e < rows && s.isNull(); ++e)
            if (built(e))
                s = firsteye(e);
        if (s != QLatin1Char('R') && s != QLatin1Char('L'))
            return -1;
        const QChar o = other(s).at(0);
        QList<qsizetype> present;
        for (qsizetype e = 0; e < entries.size(); ++e)
            if (e != gone && built(e))
                present << e;
        QHash<qsizetype, qsizetype> owner;
        for (const bool changedfirst : {true, false})
            for (qsizetype m = 0; m < rows; ++m) {
                if (entries.at(m).origin == tentry::put || cameeye(m) != s || changed(m) != changedfirst)
                    continue;
                const QString image = mirrorkey(came(m));
                const bool pasted = entries.at(m).origin == tentry::pasted;
                for (const qsizetype at : std::as_const(present)) {
                    if (owner.contains(at) || eye(at) != o || keyof(at) != image)
                        continue;
                    if (pasted ? !(at < rows && entries.at(at).origin == tentry::pasted && !changed(at))
                               : !(at >= rows || readasread(at)))
                        continue;
                    owner[at] = m;
                    break;
                }
            }
        for (const qsizetype at : std::as_const(present))
            if (owner.value(at, -1) == gone)
                return at;
        QStringList images;
        if (built(gone) && eye(gone) == s)
            images << mirrorkey(hole(gone));
        if (cameeye(gone) == s)
            images << mirrorkey(came(gone));
        for (const qsizetype at : std::as_const(present))
            if (!owner.contains(at) && eye(at) == o && images.contains(keyof(at)))
                return at;
        return -1;
    }

    // The lines an Apply writes, or that it is refused.
    texpect expectapply() const
    {
        texpect x;
        QList<qsizetype> b;
        for (qsizetype e = 0; e < entries.size(); ++e)
            if (built(e))
                b << e;
        if (!onlyeye.isNull()) {
            for (const qsizetype e : std::as_const(b))
                if (!readasread(e) && eye(e) != onlyeye)
                    x.refused = true;
            for (const qsizetype e : std::as_const(b))
                if (eye(e) == onlyeye) {
                    x.keys << keyof(e);
                    if (readasread(e))
                        x.bytes << entries.at(e).sourceline;
                }
            x.keys.sort();
            return x;
        }
        if (b.isEmpty())
            return x;
        const QChar s = eye(b.first());
        const bool mirrors = s == QLatin1Char('R') || s == QLatin1Char('L');
        QHash<qsizetype, qsizetype> follows; // a changed hole -> the copy it came with
        QSet<qsizetype> taken, dropped, paired;
        // The eye the rows' holes came for: a hole that came for it with its copy and whose eye was
        // changed since takes that copy along.
        const QChar camefirst = firsteye(b.first());
        for (const qsizetype h : std::as_const(b)) {
            if (entries.at(h).origin == tentry::put || !changed(h))
                continue;
            const bool follow = mirrors && cameeye(h) == s && eye(h) == s;
            const bool away = (camefirst == QLatin1Char('R') || camefirst == QLatin1Char('L')) &&
                              cameeye(h) == camefirst && eye(h) != camefirst;
            if (!follow && !away)
                continue;
            const QChar o = other(cameeye(h)).at(0);
            for (const qsizetype c : std::as_const(b)) {
                if (taken.contains(c) || eye(c) != o || changed(c) ||
                    entries.at(c).origin != entries.at(h).origin || key(came(c)) != mirrorkey(came(h)))
                    continue;
                taken << c;
                if (follow)
                    follows[h] = c;
                else
                    dropped << c;
                break;
            }
        }
        if (!mirrors) {
            for (const qsizetype e : std::as_const(b))
                if (!dropped.contains(e)) {
                    x.keys << keyof(e);
                    if (readasread(e))
                        x.bytes << entries.at(e).sourceline;
                }
            x.keys.sort();
            return x;
        }
        const QChar o = other(s).at(0);
        for (const bool typed : {false, true})
            for (const qsizetype h : std::as_const(b)) {
                if (eye(h) != s || follows.contains(h) || dropped.contains(h) || !readasread(h) != typed)
                    continue;
                const QString image = mirrorkey(hole(h));
                for (const qsizetype c : std::as_const(b))
                    if (!taken.contains(c) && eye(c) == o && keyof(c) == image) {
                        taken << c;
                        paired << h;
                        break;
                    }
            }
        bool otherheld = false;
        for (const qsizetype c : std::as_const(b))
            otherheld = otherheld || (eye(c) == o && !taken.contains(c));
        const QList<qsizetype> followed = follows.values();
        for (const qsizetype e : std::as_const(b)) {
            if (dropped.contains(e) || (!otherheld && eye(e) == o))
                continue;
            const qsizetype by = follows.key(e, -1);
            x.keys << (by >= 0 ? mirrorkey(hole(by)) : keyof(e));
            if (readasread(e) && by < 0)
                x.bytes << entries.at(e).sourceline;
        }
        for (const qsizetype h : std::as_const(b)) {
            if (eye(h) != s || dropped.contains(h))
                continue;
            if (!otherheld) {
                x.keys << mirrorkey(hole(h));
                continue;
            }
            if (follows.contains(h) || paired.contains(h))
                continue;
            // A hole put, or pasted without its image, gets one; one read, or pasted with an image
            // since removed, gets none.
            const tentry &e = entries.at(h);
            if (e.origin == tentry::put || (e.origin == tentry::pasted && !e.withimage))
                x.keys << mirrorkey(hole(h));
        }
        if (!otherheld)
            for (const qsizetype c : std::as_const(b))
                if (eye(c) == o && taken.contains(c) && !dropped.contains(c) && !followed.contains(c) &&
                    readasread(c))
                    x.bytes << entries.at(c).sourceline;
        x.keys.sort();
        return x;
    }
};

// Seeded random sequences of each editor's steps on the rows of both eyes (a field typed, the DRILLE
// fields, an Eye changed, a hole typed into a free row, an arrow, Make Slot, Split Slot, delete, Save,
// Load, Apply) from jobs of two eyes of either first eye, some with holes of the other eye's own, and
// jobs of one eye, with a copy file saved on a job of either first eye or by the steps themselves.
// After every write the job holds the lines the rows make (see tholemodel): each hole once, a hole
// removed gone with its copy, a changed hole's copy where the hole now is, the other lens the first
// one's mirror image while it holds only copies, a hole of its own as it was. Each Load pastes no hole
// the rows hold, nor either line of a pair of the copy of which one is held; each delete and Make Slot
// takes the copy its hole came with. ORBILEX_DRILL_SEQUENCES gives the number of sequences of each
// editor, and ORBILEX_DRILL_SEED the first seed; a failure names the seed and the steps that led to it
// (ORBILEX_DRILL_FAILURES: how many are named before the test stops).
TEST_F(DrillEditTest, RandomStepsOnBothEyesKeepEachHoleAndItsCopy)
{
    // The suite's seeds: the first hundred, and sequences that take roads the first ones seldom take
    // (a duplicate hole merged or deleted beside the one whose copy it mirrors, a changed hole beside
    // an unchanged one of the same place, a copy of another feature or angle mode at a hole's image, a
    // hole typed or pasted at the place of a line read without a depth, a slot made onto a hole's own
    // copy). ORBILEX_DRILL_SEQUENCES sequences from ORBILEX_DRILL_SEED instead, when given.
    const int sequences = qEnvironmentVariableIsSet("ORBILEX_DRILL_SEQUENCES")
                              ? qEnvironmentVariableIntValue("ORBILEX_DRILL_SEQUENCES")
                              : 100;
    bool seedgiven = false;
    const uint firstseed = qEnvironmentVariable("ORBILEX_DRILL_SEED").toUInt(&seedgiven);
    QList<uint> seeds;
    for (int s = 0; s < sequences; ++s)
        seeds << (seedgiven ? firstseed : 70001u) + uint(s);
    if (!seedgiven && !qEnvironmentVariableIsSet("ORBILEX_DRILL_SEQUENCES"))
        seeds << 70105u << 70115u << 70145u << 70146u << 70184u << 70221u << 70249u << 70311u << 70384u
              << 140053u << 140107u << 140121u << 140209u;
    QDir().mkpath(local);
    const QStringList xs{"10.00", "12.00", "14.00", "16.00", "18.00"};
    const QStringList ys{"-4.00", "-2.00", "2.00", "4.00"};
    const QStringList diameters{"1.40", "1.60", "2.00"};
    const QStringList eyes{"B", "R", "L"};
    int failures = 0;
    const int maxfailures = std::max(3, qEnvironmentVariableIntValue("ORBILEX_DRILL_FAILURES"));
    int applies = 0, loads = 0, pastedrows = 0, ownjobs = 0;
    for (const bool drille : {false, true})
        for (const uint seed : std::as_const(seeds)) {
            if (failures >= maxfailures)
                break;
            std::mt19937 random(seed);
            const auto pick = [&](int n) { return int(random() % uint(n)); };
            const QString tag = drille ? QStringLiteral("DRILLE") : QStringLiteral("DRILL");
            const QString copyfile =
                tdrilledit(drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill).copyfilename();
            QFile::remove(copyfile);
            // A hole's line as the job or a copy file holds it.
            const auto line = [&](QChar eye, const QString &x, const QString &y, const QString &diameter,
                                  bool slotform) {
                QString fields = QStringLiteral("%1;%2;%3").arg(x, y, diameter);
                if (slotform)
                    fields += QStringLiteral(";%1;%2").arg(x, y);
                return drille ? QStringLiteral("DRILLE=%1;C;%2").arg(eye).arg(fields)
                              : QStringLiteral("DRILL=%1;%2").arg(eye).arg(fields);
            };
            const auto negated = [](const QString &x) { return hundredthstostr(-strtohundredths(x)); };
            // The job: two eyes of either first eye (its holes mostly with their copies, some with holes
            // of the other eye's own), or one eye.
            const int jobkind = pick(10);
            const QChar first =
                jobkind == 1 || (jobkind >= 2 && pick(2) == 1) ? QLatin1Char('L') : QLatin1Char('R');
            const QChar second = tholemodel::other(first).at(0);
            const auto side = [&](QChar eye, const QString &x) {
                return eye == QLatin1Char('L') ? negated(x) : x;
            };
            QStringList holes, rest;
            const int count = 1 + pick(3);
            for (int i = 0; i < count; ++i) {
                const QString x = xs.at(i + pick(3));
                const QString y = ys.at(pick(4));
                (i == 0 ? holes : rest) << line(first, side(first, x), y, QStringLiteral("1.60"), false);
                if (jobkind >= 2 && pick(8) != 0)
                    rest << line(second, side(second, x), y, QStringLiteral("1.60"), false);
            }
            if (jobkind >= 2) {
                const int own = std::max(0, pick(5) - 2);
                ownjobs += own > 0 ? 1 : 0;
                for (int i = 0; i < own; ++i) {
                    const QString x = side(second, i == 0 ? QStringLiteral("5.00") : QStringLiteral("7.00"));
                    rest << (drille ? QStringLiteral("DRILLE=%1;C;%2;%3;1.20;;;0.50;T;A;5;10")
                                          .arg(second)
                                          .arg(x, ys.at(pick(4)))
                                    : QStringLiteral("DRILL=%1;%2;%3;1.20;;;0.50")
                                          .arg(second)
                                          .arg(x, ys.at(pick(4))));
                }
            }
            std::shuffle(rest.begin(), rest.end(), random);
            holes += rest;
            tradiilist r = eggshape(5000, 3000);
            tradiilist l;
            l.mirrorshape(r);
            const QString path = root + QStringLiteral("random.oma");
            EXPECT_TRUE(writerecords(
                path, jobrecords(jobkind == 1 ? nullptr : &r, jobkind == 0 ? nullptr : &l, holes)));
            // A copy file as Save writes it on a two-eye job of either first eye: each hole, then its
            // image, or each image first; a hole of this job's among them now and then.
            if (pick(5) < 2) {
                QStringList copy;
                for (int pair = 0, pairs = 1 + pick(2); pair < pairs; ++pair) {
                    const bool ofjob = pick(3) == 0;
                    drilllinedefn held;
                    held.decodedrill(holes.at(pick(int(holes.size()))));
                    const QString x =
                        ofjob ? hundredthstostr(std::abs(held.startx)) : QStringLiteral("20.00");
                    const QString y = ofjob ? hundredthstostr(held.starty) : ys.at(pick(4));
                    const QString d = ofjob ? hundredthstostr(held.diameter) : QStringLiteral("1.60");
                    QStringList two{line(QLatin1Char('R'), x, y, d, true),
                                    line(QLatin1Char('L'), negated(x), y, d, true)};
                    if (pick(2) == 1)
                        std::swap(two[0], two[1]);
                    copy += two;
                }
                QFile file(copyfile);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write((copy.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
            }
            tholemodel model;
            model.drille = drille;
            model.onlyeye = jobkind < 2 ? first : QChar();
            model.read(drilllines(path));
            // Every box is answered OK.
            editorjobs::formdriver dialogs;
            dialogprovideroverride installed(&dialogs);
            const std::unique_ptr<tdrilleditwindow> w = openeditor(drille, path);
            QStringList steps{QStringLiteral("job: ") + holes.join(QLatin1Char(' '))};
            if (QFile::exists(copyfile))
                steps << QStringLiteral("copy file: ") +
                             QString::fromLatin1(filebytes(copyfile)).simplified();
            bool failed = false;
            QString done; // the step under way
            const auto fail = [&](const QString &what) {
                ++failures;
                failed = true;
                ADD_FAILURE() << (drille ? "DRILLE" : "DRILL") << " editor, seed " << seed
                              << " (ORBILEX_DRILL_SEED=" << seed << "): " << what.toStdString()
                              << "\nsteps:\n"
                              << steps.join(QLatin1Char('\n')).toStdString()
                              << "\nthen: " << done.toStdString();
            };
            const auto filled = [&] {
                QList<int> found;
                for (int k = 0; k < tdrilledit::rowcount; ++k)
                    if (model.built(k))
                        found << k;
                return found;
            };
            const auto tick = [&](QList<int> rows, int n) {
                w->clearslots();
                QList<int> ticked;
                while (!rows.isEmpty() && int(ticked.size()) < n)
                    ticked << rows.takeAt(pick(int(rows.size())));
                std::sort(ticked.begin(), ticked.end());
                for (const int k : ticked)
                    w->rowcontrols[size_t(k)].slot->setChecked(true);
                return ticked;
            };
            const auto names = [](const QList<int> &rows) {
                QStringList n;
                for (const int k : rows)
                    n << QString::number(k + 1);
                return n.join(QLatin1Char(','));
            };
            // The file after a write the model foresaw, or untouched after a refusal.
            const auto checkwrite = [&](const tholemodel::texpect &x, const QByteArray &before) {
                ++applies;
                const QStringList lines = drilllines(path);
                if (x.refused || w->modified()) {
                    if (!x.refused)
                        fail(QStringLiteral("Apply was refused: ") + dialogs.messages.join(QLatin1Char('|')));
                    else if (!w->modified())
                        fail(QStringLiteral("Apply wrote a hole for an eye the job lacks: ") +
                             lines.join(QLatin1Char('|')));
                    else if (filebytes(path) != before)
                        fail(QStringLiteral("a refused Apply changed the job"));
                    return;
                }
                QStringList keys;
                for (const QString &written : lines)
                    keys << model.keyofline(written);
                keys.sort();
                if (keys != x.keys) {
                    fail(QStringLiteral("the job holds\n  %1\nwhere the rows make\n  %2\nlines: %3")
                             .arg(keys.join(QStringLiteral("\n  ")), x.keys.join(QStringLiteral("\n  ")),
                                  lines.join(QLatin1Char('|'))));
                    return;
                }
                QStringList left = lines;
                for (const QString &bytes : x.bytes)
                    if (!left.removeOne(bytes)) {
                        fail(QStringLiteral("the line %1, left as read, was not written as it stood: %2")
                                 .arg(bytes, lines.join(QLatin1Char('|'))));
                        return;
                    }
                model.read(lines);
            };
            const auto rowtexts = [&] {
                QStringList t;
                for (size_t k = 0; k < size_t(tdrilledit::rowcount); ++k)
                    t << tholemodel::windowtexts(*w, k).join(QLatin1Char(' ')).trimmed();
                return t;
            };
            for (int step = 0; step < 16 && !failed; ++step) {
                model.snapshot(*w);
                const tholemodel saved = model;
                const qsizetype said = dialogs.messages.size();
                const QByteArray before = filebytes(path);
                const QList<int> rows = filled();
                const int what = step == 15 ? 11 : pick(12);
                done.clear();
                // The rows the window should now show, where a step foresees them.
                bool foreseen = false;
                bool writes = false;
                const auto refused = [&] { return dialogs.messages.size() > said; };
                switch (what) {
                case 0:
                case 1: { // a field typed
                    if (rows.isEmpty())
                        continue;
                    const int k = rows.at(pick(int(rows.size())));
                    tdrilleditwindow::trowcontrols &c = w->rowcontrols[size_t(k)];
                    const int field = pick(drille ? 8 : 5);
                    const QChar eye = model.eye(k);
                    if (field < 2 || field == 4) {
                        const int f = field < 2 ? field : 4;
                        const QString value = f == 4   ? diameters.at(pick(3))
                                              : f == 0 ? side(eye, xs.at(pick(int(xs.size()))))
                                                       : ys.at(pick(int(ys.size())));
                        c.fields[size_t(f)]->setText(value);
                        done = QStringLiteral("row %1 field %2 typed %3").arg(k + 1).arg(f).arg(value);
                    } else if (field == 2 || field == 3) {
                        const QString value = pick(3) == 0 ? QString()
                                              : pick(2)    ? QStringLiteral("0.50")
                                                           : QStringLiteral("1.00");
                        c.fields[5]->setText(value);
                        done = QStringLiteral("row %1 depth typed '%2'").arg(k + 1).arg(value);
                    } else if (field == 5) {
                        const QString ref = QStringList{"C", "CF", "CR"}.at(pick(3));
                        c.ref->setCurrentIndex(c.ref->findText(ref));
                        done = QStringLiteral("row %1 reference %2").arg(k + 1).arg(ref);
                    } else if (field == 6) {
                        const QString feature = QStringList{"T", "N", "0"}.at(pick(3));
                        c.feature->setText(feature);
                        done = QStringLiteral("row %1 feature %2").arg(k + 1).arg(feature);
                    } else {
                        const QString mode = QStringList{"A", "A", "F", "B"}.at(pick(4));
                        c.anglemode->setCurrentIndex(c.anglemode->findText(mode));
                        done = QStringLiteral("row %1 angle mode %2").arg(k + 1).arg(mode);
                        if (mode == QLatin1String("A")) {
                            const QString angle = QStringList{"2.50", "5.00", "10.00"}.at(pick(3));
                            (pick(2) ? c.latangle : c.vertangle)->setText(angle);
                            done += QStringLiteral(", an angle %1").arg(angle);
                        }
                    }
                    break;
                }
                case 2: { // an Eye changed
                    if (rows.isEmpty())
                        continue;
                    const int k = rows.at(pick(int(rows.size())));
                    QStringList others = eyes;
                    others.removeAll(QString(model.eye(k)));
                    const QString eye = others.at(pick(int(others.size())));
                    w->rowcontrols[size_t(k)].eye->setCurrentIndex(
                        w->rowcontrols[size_t(k)].eye->findText(eye));
                    done = QStringLiteral("row %1 eye %2").arg(k + 1).arg(eye);
                    break;
                }
                case 3: { // a hole typed into a free row
                    int k = 0;
                    while (k < tdrilledit::rowcount && !w->rowcontrols[size_t(k)].fields[0]->text().isEmpty())
                        ++k;
                    if (k == tdrilledit::rowcount)
                        continue;
                    tdrilleditwindow::trowcontrols &c = w->rowcontrols[size_t(k)];
                    const QChar eye = rows.isEmpty() || pick(4) == 0 ? eyes.at(pick(3)).at(0)
                                      : pick(3) == 0 ? tholemodel::other(model.eye(rows.first())).at(0)
                                                     : model.eye(rows.first());
                    const QString x = side(eye, xs.at(pick(int(xs.size())))), y = ys.at(pick(4));
                    c.eye->setCurrentIndex(c.eye->findText(QString(eye)));
                    if (drille) {
                        c.ref->setCurrentIndex(c.ref->findText(QStringLiteral("C")));
                        c.feature->setText(QStringLiteral("0"));
                        c.anglemode->setCurrentIndex(c.anglemode->findText(QStringLiteral("F")));
                    }
                    c.fields[0]->setText(x);
                    c.fields[1]->setText(y);
                    c.fields[4]->setText(QStringLiteral("1.40"));
                    model.entries[k] = tholemodel::tentry();
                    model.entries[k].shown = QStringList(drille ? 12 : 7);
                    done = QStringLiteral("row %1 typed %2 %3 %4").arg(k + 1).arg(eye).arg(x, y);
                    break;
                }
                case 4: { // an arrow
                    const QList<int> ticked = tick(rows, 1 + pick(2));
                    w->Movebyed->setText(QStringLiteral("0.50"));
                    const int a = pick(4);
                    const int ax = a == 2 ? -50 : a == 3 ? 50 : 0, ay = a == 0 ? 50 : a == 1 ? -50 : 0;
                    for (const int k : ticked) {
                        QStringList &t = model.entries[k].now;
                        if (t.at(0).trimmed().isEmpty())
                            continue;
                        for (const int f : {1, 2, 3, 4}) {
                            const int delta = f % 2 == 1 ? ax : ay;
                            if (delta != 0 && !t.at(f).trimmed().isEmpty())
                                t[f] = hundredthstostr(strtohundredths(t.at(f)) + delta);
                        }
                        model.entries[k].movedx += ax;
                        model.entries[k].movedy += ay;
                    }
                    done = QStringLiteral("rows %1 moved %2,%3").arg(names(ticked)).arg(ax).arg(ay);
                    foreseen = true;
                    writes = !drille;
                    QToolButton *arrows[] = {w->UpImg, w->DownImg, w->LeftImg, w->RightImg};
                    const tholemodel::texpect x = model.expectapply();
                    arrows[a]->click();
                    w->clearslots();
                    if (refused() && dialogs.messages.last().contains(QLatin1String("Nothing was moved."))) {
                        model = saved;
                        foreseen = writes = false;
                    } else if (writes) {
                        checkwrite(x, before);
                        writes = foreseen = false;
                    }
                    break;
                }
                case 5: { // Make Slot: a hole and another, mostly for the same eye
                    QList<int> ticked = tick(rows, 1);
                    if (ticked.isEmpty())
                        continue;
                    QList<int> same;
                    for (const int k : rows)
                        if (k != ticked.first() &&
                            (pick(4) == 0 || model.eye(k) == model.eye(ticked.first())))
                            same << k;
                    if (same.isEmpty())
                        continue;
                    ticked << same.at(pick(int(same.size())));
                    w->rowcontrols[size_t(ticked.last())].slot->setChecked(true);
                    std::sort(ticked.begin(), ticked.end());
                    done = QStringLiteral("rows %1 made a slot").arg(names(ticked));
                    const int a = ticked.first(), b = ticked.last();
                    const bool eyesdiffer = model.eye(a) != model.eye(b);
                    if (!eyesdiffer) {
                        // The second hole's copy goes, unless it is the slot's first row itself (a hole
                        // whose eye was changed to its copy's): that row is the slot now.
                        const qsizetype copy = model.copyof(b);
                        model.entries[a].now[3] = model.entries.at(b).now.at(1);
                        model.entries[a].now[4] = model.entries.at(b).now.at(2);
                        model.empty(b);
                        if (copy >= 0 && copy != a) {
                            done += QStringLiteral(" (its copy in %1 goes)").arg(copy + 1);
                            model.empty(copy);
                        }
                    }
                    foreseen = true;
                    writes = !drille;
                    const tholemodel::texpect x = model.expectapply();
                    w->MakeSlotlabClick();
                    w->clearslots();
                    if (refused() && dialogs.messages.last().contains(QLatin1String("No slot was made."))) {
                        model = saved;
                        const bool atzero = model.entries.at(b).now.at(1) == QLatin1String("0.00") ||
                                            model.entries.at(b).now.at(2) == QLatin1String("0.00");
                        if (!eyesdiffer && !atzero)
                            fail(QStringLiteral("Make Slot was refused: ") + dialogs.messages.last());
                        foreseen = writes = false;
                    } else if (eyesdiffer) {
                        fail(QStringLiteral("Make Slot joined holes of two eyes"));
                    } else if (writes) {
                        checkwrite(x, before);
                        writes = foreseen = false;
                    }
                    break;
                }
                case 6: { // Split Slot, mostly of a slot
                    // A row whose End fields are empty holds no end to split off.
                    QList<int> slotrows, ended;
                    for (const int k : rows) {
                        const QStringList &t = model.entries.at(k).now;
                        if (t.at(3).isEmpty() || t.at(4).isEmpty())
                            continue;
                        ended << k;
                        if (t.at(1) != t.at(3) || t.at(2) != t.at(4))
                            slotrows << k;
                    }
                    const QList<int> ticked = tick(slotrows.isEmpty() || pick(4) == 0 ? ended : slotrows, 1);
                    done = QStringLiteral("row %1 split").arg(names(ticked));
                    if (!ticked.isEmpty() && slotrows.contains(ticked.first())) {
                        const int k = ticked.first();
                        std::optional<int> free;
                        for (int j = 1; j < tdrilledit::rowcount && !free; ++j) {
                            const int at = (k + j) % tdrilledit::rowcount;
                            if (model.entries.at(at).now.mid(0, 7).join(QString()).trimmed().isEmpty())
                                free = at;
                        }
                        if (free) {
                            QStringList &t = model.entries[k].now;
                            model.entries[*free] = tholemodel::tentry();
                            model.entries[*free].shown = QStringList(drille ? 12 : 7);
                            QStringList end = t;
                            end[1] = end[3] = t.at(3);
                            end[2] = end[4] = t.at(4);
                            model.entries[*free].now = end;
                            t[3] = t.at(1);
                            t[4] = t.at(2);
                            done += QStringLiteral(" into row %1").arg(*free + 1);
                        }
                    }
                    foreseen = true;
                    writes = !drille;
                    const tholemodel::texpect x = model.expectapply();
                    w->SplitSlotlabClick();
                    w->clearslots();
                    if (writes) {
                        checkwrite(x, before);
                        writes = foreseen = false;
                    }
                    break;
                }
                case 7: { // delete
                    if (rows.isEmpty())
                        continue;
                    const int k = rows.at(pick(int(rows.size())));
                    const qsizetype copy = model.copyof(k);
                    done = QStringLiteral("row %1 deleted").arg(k + 1);
                    if (copy >= 0)
                        done += QStringLiteral(" (its copy in %1 goes)").arg(copy + 1);
                    const QStringList hidden = w->edit.hiddenlines;
                    w->rowcontrols[size_t(k)].del->click();
                    QStringList stillhidden;
                    model.empty(k);
                    if (copy >= 0)
                        model.empty(copy);
                    for (qsizetype e = tholemodel::rows; e < model.entries.size(); ++e)
                        stillhidden << model.entries.at(e).sourceline;
                    if (w->edit.hiddenlines != stillhidden)
                        fail(QStringLiteral("the lines not shown are %1, not %2")
                                 .arg(w->edit.hiddenlines.join(QLatin1Char('|')),
                                      stillhidden.join(QLatin1Char('|'))));
                    foreseen = true;
                    break;
                }
                case 8: { // Save
                    const QList<int> ticked = tick(rows, 1 + pick(3));
                    done = QStringLiteral("rows %1 saved").arg(names(ticked));
                    w->SavelabClick();
                    w->clearslots();
                    if (QFile::exists(copyfile))
                        done += QStringLiteral(": ") + QString::fromLatin1(filebytes(copyfile)).simplified();
                    break;
                }
                case 9: { // Load
                    const QStringList shown = rowtexts();
                    w->LoadlabClick();
                    done = QStringLiteral("Load");
                    if (refused())
                        done += QStringLiteral(" (") +
                                dialogs.messages.mid(said).join(QLatin1Char('|')).simplified() +
                                QLatin1Char(')');
                    if (refused() && dialogs.messages.last().contains(QLatin1String("Nothing was pasted."))) {
                        if (rowtexts() != shown)
                            fail(QStringLiteral("a refused Load changed the rows"));
                        break;
                    }
                    if (!QFile::exists(copyfile))
                        break;
                    ++loads;
                    // The rows close up, the lines not shown come next, then the pasted holes.
                    QList<tholemodel::tentry> placed, hidden;
                    QStringList held;
                    for (qsizetype e = 0; e < model.entries.size(); ++e) {
                        if (!model.built(e))
                            continue;
                        held << model.keyof(e);
                        (e < tholemodel::rows || placed.size() < tholemodel::rows ? placed : hidden)
                            << model.entries.at(e);
                    }
                    const qsizetype kept = placed.size();
                    for (qsizetype k = 0; k < tholemodel::rows; ++k) {
                        const QStringList t = tholemodel::windowtexts(*w, size_t(k));
                        if (k < kept) {
                            if (t != placed.at(k).now)
                                fail(QStringLiteral("row %1 shows %2 after Load, not %3")
                                         .arg(k + 1)
                                         .arg(t.join(QLatin1Char(' ')),
                                              placed.at(k).now.join(QLatin1Char(' '))));
                            continue;
                        }
                        if (t.at(1).isEmpty())
                            break;
                        tholemodel::tentry p{tholemodel::tentry::pasted, QString(), t, t};
                        placed << p;
                    }
                    while (placed.size() < tholemodel::rows) {
                        placed << tholemodel::tentry();
                        placed.last().now = placed.last().shown = QStringList(drille ? 12 : 7);
                    }
                    model.entries = placed + hidden;
                    // Each pasted hole pairs with a pasted line that is its mirror image.
                    QList<qsizetype> pasted;
                    for (qsizetype k = kept; k < tholemodel::rows && model.built(k); ++k)
                        pasted << k;
                    pastedrows += int(pasted.size());
                    QSet<qsizetype> pairedup;
                    for (const qsizetype p : std::as_const(pasted))
                        for (const qsizetype q : std::as_const(pasted))
                            if (!pairedup.contains(p) && !pairedup.contains(q) && p != q &&
                                model.keyof(q) == model.mirrorkey(model.hole(p)) &&
                                (model.eye(p) == QLatin1Char('R') || model.eye(p) == QLatin1Char('L'))) {
                                pairedup << p << q;
                                model.entries[p].withimage = model.entries[q].withimage = true;
                            }
                    // No hole the rows held is pasted, nor either line of a pair of the copy of
                    // which one was held.
                    QStringList copylines, images, pastable;
                    for (const QString &copyline :
                         QString::fromLatin1(filebytes(copyfile))
                             .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
                        copylines << model.keyofline(copyline);
                        images << model.mirrorkeyofline(copyline);
                    }
                    QList<qsizetype> partner(copylines.size(), -1);
                    for (qsizetype i = 0; i < copylines.size(); ++i)
                        for (qsizetype j = 0; j < copylines.size() && partner.at(i) < 0; ++j)
                            if (j != i && partner.at(j) < 0 &&
                                !copylines.at(i).startsWith(QLatin1Char('B')) &&
                                copylines.at(j) == images.at(i)) {
                                partner[i] = j;
                                partner[j] = i;
                            }
                    for (qsizetype i = 0; i < copylines.size(); ++i) {
                        const bool pairheld =
                            held.contains(copylines.at(i)) ||
                            (partner.at(i) >= 0 && held.contains(copylines.at(partner.at(i))));
                        if (!pairheld)
                            pastable << copylines.at(i);
                    }
                    for (const qsizetype p : std::as_const(pasted)) {
                        const QString k = model.keyof(p);
                        if (held.contains(k)) {
                            fail(QStringLiteral("Load pasted %1, a hole the rows held").arg(k));
                            break;
                        }
                        if (model.onlyeye.isNull() && !pastable.removeOne(k)) {
                            fail(
                                QStringLiteral("Load pasted %1, of a pair of the copy the rows held").arg(k));
                            break;
                        }
                    }
                    break;
                }
                default:
                    done = QStringLiteral("Apply");
                    break;
                }
                if (what >= 10) {
                    const tholemodel::texpect x = model.expectapply();
                    w->ApplybtnClick();
                    checkwrite(x, before);
                    foreseen = false;
                }
                if (foreseen) {
                    // The window shows the rows foreseen.
                    for (qsizetype k = 0; k < tholemodel::rows; ++k) {
                        const QStringList t = tholemodel::windowtexts(*w, size_t(k));
                        if (t != model.entries.at(k).now) {
                            fail(QStringLiteral("after '%1' row %2 shows '%3', not '%4'")
                                     .arg(done)
                                     .arg(k + 1)
                                     .arg(t.join(QLatin1Char(' ')),
                                          model.entries.at(k).now.join(QLatin1Char(' '))));
                            break;
                        }
                    }
                }
                steps << done + QStringLiteral(": ") +
                             rowtexts()
                                 .filter(QRegularExpression(QStringLiteral("\\S")))
                                 .join(QStringLiteral(", "));
            }
        }
    std::printf("random steps: %d writes checked, %d loads, %d holes pasted, %d jobs with holes of the other "
                "eye's own\n",
                applies, loads, pastedrows, ownjobs);
}

// A slot's end at x 0.00 (from a start off x 0) or at y 0.00 (from a start off y 0) has no line that
// says it: the line leaves it empty, and an empty end reads back as the start's. Every road that makes
// an end - a typed End field, Make Slot (also onto a hole on the centre line), an arrow - refuses the
// row and names it, in both editors, and the job stays as it was.
TEST_F(DrillEditTest, ASlotEndItsLineCannotSayIsRefusedOnEveryRoad)
{
    enum class troad { typed, makeslot, centreline, arrow };
    const struct {
        troad road;
        const char *name;
        QStringList holes;
        const char *named;
    } cases[] = {
        {troad::typed,
         "End typed",
         {QStringLiteral("DRILL=R;19.00;4.00;1.40")},
         "Row 1: End Y 0.00 cannot be written"},
        {troad::makeslot,
         "Make Slot",
         {QStringLiteral("DRILL=R;19.00;4.00;1.40"), QStringLiteral("DRILL=R;21.00;0.00;1.40")},
         "Row 1: End Y 0.00 cannot be written"},
        {troad::centreline,
         "Make Slot onto the centre line",
         {QStringLiteral("DRILL=R;10.00;-10.00;1.40"), QStringLiteral("DRILL=R;0.00;-10.00;1.40;;-10.00")},
         "Row 1: End X 0.00 cannot be written"},
        {troad::arrow,
         "arrow",
         {QStringLiteral("DRILL=R;19.00;4.00;1.40;21.00;0.10")},
         "Row 1: End Y 0.00 cannot be written"},
    };
    for (const bool drille : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(drille ? "DRILLE, " : "DRILL, ") + c.name);
            scripteddialogs dialogs;
            const QString path = job(c.holes);
            const QByteArray before = filebytes(path);
            const std::unique_ptr<tdrilleditwindow> w = openeditor(drille, path);
            auto &row = w->rowcontrols[0];
            dialogs.answer(mrok);
            switch (c.road) {
            case troad::typed:
                row.fields[2]->setText(QStringLiteral("21.00"));
                row.fields[3]->setText(QStringLiteral("0.00"));
                break;
            case troad::makeslot:
            case troad::centreline:
                row.slot->setChecked(true);
                w->rowcontrols[1].slot->setChecked(true);
                w->MakeSlotlabClick();
                break;
            case troad::arrow:
                row.slot->setChecked(true);
                w->DownImg->click();
                break;
            }
            if (w->modified())
                w->Applybtn->click();
            const QStringList said = dialogs.messages();
            EXPECT_EQ(said.size(), 1) << said.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(!said.isEmpty() && said.last().startsWith(QString::fromLatin1(c.named)))
                << said.join(QLatin1Char('|')).toStdString();
            dialogs.clear();
            EXPECT_EQ(filebytes(path), before);
            if (c.road == troad::makeslot || c.road == troad::centreline) {
                EXPECT_FALSE(w->rowcontrols[1].fields[0]->text().isEmpty()) << "the second hole stays";
            }
            w->Applybtn->setVisible(false);
            w->Closebtn->click();
        }
}

// Make Slot joins two holes of one lens. Two ticked holes for different eyes (a right hole and the left
// one that mirrors it, or a hole for both eyes and one for one eye, whichever comes first) lie on two
// lenses: a slot between their places would run across the lens. It is refused with both rows named,
// and nothing is written, on every road to the drill-hole editors: "Edit Drill" with either editor, and
// the shape editor's Drill and DrillE buttons (whose copy would take the slot). Two holes of one eye,
// or two for both, still make a slot.
TEST_F(DrillEditTest, MakeSlotJoinsOnlyHolesForTheSameEye)
{
    enum class troad { editdrill, editdrille, shapedrill, shapedrille };
    const struct {
        troad road;
        const char *name;
    } roads[] = {{troad::editdrill, "Edit Drill, DRILL editor"},
                 {troad::editdrille, "Edit Drill, DRILLE editor"},
                 {troad::shapedrill, "shape editor's Drill"},
                 {troad::shapedrille, "shape editor's DrillE"}};
    const struct {
        const char *name;
        QStringList holes;
        const char *refused; // empty: the slot is made
        int made = 2;        // the slots written: the slot and its mirror image, one for both eyes
    } pairs[] = {
        {"right and its left mirror",
         {QStringLiteral("DRILL=R;-18.00;3.00;1.40"), QStringLiteral("DRILL=L;18.00;3.00;1.40")},
         "Row 1 holds a hole for the eye R and row 2 one for the eye L"},
        {"left and right",
         {QStringLiteral("DRILL=L;18.00;3.00;1.40"), QStringLiteral("DRILL=R;-10.00;-3.00;1.40")},
         "Row 1 holds a hole for the eye L and row 2 one for the eye R"},
        {"right and both",
         {QStringLiteral("DRILL=R;-18.00;3.00;1.40"), QStringLiteral("DRILL=B;10.00;-3.00;1.40")},
         "Row 1 holds a hole for the eye R and row 2 one for the eye B"},
        {"both and right",
         {QStringLiteral("DRILL=B;-18.00;3.00;1.40"), QStringLiteral("DRILL=R;-10.00;-3.00;1.40")},
         "Row 1 holds a hole for the eye B and row 2 one for the eye R"},
        {"both and left",
         {QStringLiteral("DRILL=B;-18.00;3.00;1.40"), QStringLiteral("DRILL=L;10.00;-3.00;1.40")},
         "Row 1 holds a hole for the eye B and row 2 one for the eye L"},
        {"left and both",
         {QStringLiteral("DRILL=L;18.00;3.00;1.40"), QStringLiteral("DRILL=B;-10.00;-3.00;1.40")},
         "Row 1 holds a hole for the eye L and row 2 one for the eye B"},
        {"two of the right eye",
         {QStringLiteral("DRILL=R;-18.00;3.00;1.40"), QStringLiteral("DRILL=R;-10.00;3.00;1.40")},
         ""},
        {"two of the left eye",
         {QStringLiteral("DRILL=L;18.00;3.00;1.40"), QStringLiteral("DRILL=L;10.00;3.00;1.40")},
         ""},
        {"two for both eyes",
         {QStringLiteral("DRILL=B;-18.00;3.00;1.40"), QStringLiteral("DRILL=B;-10.00;3.00;1.40")},
         "",
         1},
    };
    // The slots a file holds (a missing file none).
    const auto slotsin = [](const QString &path) {
        QStringList runs;
        for (const QString &line : drilllines(path)) {
            drilllinedefn hole;
            hole.decodedrill(line);
            if (hole.endx != hole.startx || hole.endy != hole.starty)
                runs << line;
        }
        return runs;
    };
    QDir().mkpath(local);
    int n = 0;
    for (const auto &road : roads)
        for (const auto &pair : pairs) {
            SCOPED_TRACE(std::string(road.name) + ", " + pair.name);
            const bool drille = road.road == troad::editdrille || road.road == troad::shapedrille;
            const bool shaped = road.road == troad::shapedrill || road.road == troad::shapedrille;
            const QString path = job(QStringList{QStringLiteral("FTYP=3")} + pair.holes, true,
                                     QStringLiteral("slot%1.oma").arg(++n));
            const QByteArray before = filebytes(path);
            // The shape editor writes the copy; Edit Drill the job itself.
            const QString written = shaped ? tshapeedit::copyname(path) : path;
            editorjobs::formdriver driver;
            dialogprovideroverride installed(&driver);
            QWidget owner;
            teditorwindows editors(&owner);
            bool worked = false;
            driver.work = [&](QDialog *dialog) {
                auto *editor = qobject_cast<tdrilleditwindow *>(dialog);
                ASSERT_NE(editor, nullptr);
                worked = true;
                ASSERT_FALSE(editor->rowcontrols[1].fields[0]->text().isEmpty()) << "both holes shown";
                editor->rowcontrols[0].slot->setChecked(true);
                editor->rowcontrols[1].slot->setChecked(true);
                ASSERT_TRUE(editor->MakeSlotlab->isVisibleTo(editor));
                editor->MakeSlotlabClick();
                if (editor->modified())
                    editor->Applybtn->click();
                editor->Closebtn->click();
            };
            if (shaped) {
                TShpEditfm *shape = editors.shapeeditorform();
                shape->filenamelab->setText(path);
                shape->Referencelab->setText(QStringLiteral("123"));
                shape->show();
                ASSERT_TRUE(shape->Drillgb->isVisible());
                (drille ? shape->DrillEBtn : shape->Drillbtn)->click();
                if (shape->isVisible())
                    shape->done(mrcancel);
            } else if (drille) {
                editors.drilleeditor(path, QStringLiteral("123"));
            } else {
                editors.drilleditor(path, QStringLiteral("123"));
            }
            EXPECT_TRUE(worked) << "the drill-hole editor was not shown";
            const QString said = driver.messages.join(QLatin1Char('|'));
            if (QString::fromLatin1(pair.refused).isEmpty()) {
                EXPECT_EQ(slotsin(written).size(), pair.made);
                EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            } else {
                EXPECT_EQ(slotsin(written), QStringList()) << "no slot across two lenses";
                EXPECT_TRUE(said.startsWith(QString::fromLatin1(pair.refused))) << said.toStdString();
                EXPECT_EQ(filebytes(path), before);
            }
            if (shaped) {
                EXPECT_EQ(filebytes(path), before) << "the shape editor never writes the job";
            }
        }
}

// Load takes the copy file's holes into the free rows and shows the rows again from lines: a row
// holding a typo ("1O.50") would come back as a hole at 0.00. Load is refused, naming the row, and the
// row keeps its text; in both editors.
TEST_F(DrillEditTest, LoadIsRefusedWhileARowHoldsATypo)
{
    QDir().mkpath(local);
    for (const bool drille : {false, true}) {
        SCOPED_TRACE(drille ? "DRILLE" : "DRILL");
        const tdrilledit::tkind kind = drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill;
        ASSERT_TRUE(
            writerecords(tdrilledit(kind).copyfilename(), {QStringLiteral("DRILL=B;8.00;-3.00;1.40")}));
        scripteddialogs dialogs;
        const QString path =
            job({QStringLiteral("DRILL=B;10.00;0.00;1.40"), QStringLiteral("DRILL=B;5.00;2.00;1.40")});
        const QByteArray before = filebytes(path);
        const std::unique_ptr<tdrilleditwindow> w = openeditor(drille, path);
        auto &row = w->rowcontrols[2];
        row.eye->setCurrentText(QStringLiteral("B"));
        if (row.ref)
            row.ref->setCurrentText(QStringLiteral("C"));
        row.fields[0]->setText(QStringLiteral("1O.50"));
        row.fields[1]->setText(QStringLiteral("2.00"));
        row.fields[4]->setText(QStringLiteral("1.40"));
        dialogs.answer(mrok);
        dialogs.answer(mrok);
        w->LoadlabClick();
        const QStringList said = dialogs.messages();
        EXPECT_EQ(said.size(), 1) << said.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(!said.isEmpty() && said.first().startsWith(QStringLiteral("Row 3: ")) &&
                    said.first().contains(QStringLiteral("1O.50")))
            << said.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(row.fields[0]->text(), QStringLiteral("1O.50"));
        EXPECT_TRUE(w->rowcontrols[3].fields[0]->text().isEmpty()) << "nothing was pasted";
        w->Applybtn->click();
        EXPECT_EQ(dialogs.messages().size(), 2);
        dialogs.clear();
        EXPECT_EQ(filebytes(path), before);
        w->Applybtn->setVisible(false);
        w->Closebtn->click();
    }
}

// A copy file of any size is read only as far as the rows take: the free rows get its first holes,
// and one box names the first few left out and counts the rest.
TEST_F(DrillEditTest, LoadReadsACopyFileOnlyAsFarAsTheRowsTake)
{
    QDir().mkpath(local);
    for (const bool drille : {false, true}) {
        SCOPED_TRACE(drille ? "DRILLE" : "DRILL");
        const tdrilledit::tkind kind = drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill;
        QByteArray copy;
        constexpr int holes = 20000;
        for (int i = 0; i < holes; ++i)
            copy += "DRILL=B;" + QByteArray::number(i % 20 - 10) + ".00;2.00;1.00\r\n";
        // A line longer than any hole among them.
        copy += "DRILL=B;1.00;" + QByteArray(3 * 1024 * 1024, '1') + "\r\n";
        ASSERT_TRUE(savetextasbytes(QString::fromLatin1(copy), tdrilledit(kind).copyfilename()));
        tdrilledit e(kind);
        e.filename = job({QStringLiteral("DRILL=B;10.00;0.00;1.40")});
        ASSERT_TRUE(e.load());
        ASSERT_TRUE(e.loadcopy());
        for (const tdrillrow &row : e.rows)
            EXPECT_FALSE(row.startx.isEmpty());
        const QStringList said = e.refusal.split(QLatin1Char('\n'));
        EXPECT_LE(said.size(), tdrilledit::rowcount + 1);
        EXPECT_EQ(said.last(), QStringLiteral("%1 more holes of the copy were not pasted.")
                                   .arg(holes + 1 - 11 - (said.size() - 1)))
            << e.refusal.left(2000).toStdString();
        EXPECT_LT(e.refusal.size(), 4000);
    }
}

// An arrow moves the ticked holes and the DRILL editor writes them at once: the rows are read again
// from the job, and a ticked hole stays ticked, so the next press moves it again. The DRILLE editor's
// Apply does the same.
TEST_F(DrillEditTest, TickedHolesStayTickedWhenTheJobIsReadAgain)
{
    for (const bool drille : {false, true}) {
        SCOPED_TRACE(drille ? "DRILLE" : "DRILL");
        scripteddialogs dialogs;
        const QString path =
            job({QStringLiteral("DRILL=R;19.00;4.00;1.40"), QStringLiteral("DRILL=L;-19.00;4.00;1.40")});
        const std::unique_ptr<tdrilleditwindow> w = openeditor(drille, path);
        w->rowcontrols[0].slot->setChecked(true);
        for (int press = 0; press < 2; ++press) {
            w->RightImg->click();
            if (w->modified())
                w->Applybtn->click();
            EXPECT_TRUE(w->rowcontrols[0].slot->isChecked()) << press;
            EXPECT_FALSE(w->rowcontrols[1].slot->isChecked()) << press;
        }
        EXPECT_EQ(dialogs.questions().size(), 0) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        const QStringList lines = drilllines(path);
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        drilllinedefn right, left;
        right.decodedrill(lines.at(0));
        left.decodedrill(lines.at(1));
        EXPECT_EQ(right.startx, 1920) << lines.at(0).toStdString();
        EXPECT_EQ(left.startx, -1920) << lines.at(1).toStdString();
        w->Closebtn->click();
    }
}

// A plain hole stays plain whatever moves its start: a Start X typed and then an arrow moves the whole
// hole (and its mirror image), in both editors. An End field typed makes the slot it says.
TEST_F(DrillEditTest, APlainHoleStaysPlainWhenItsStartIsTypedAndMoved)
{
    const struct {
        bool drille;
        const char *endx; // an End X typed, or nullptr
        int endxwritten;
    } cases[] = {
        {false, nullptr, 1800}, {true, nullptr, 1800}, {false, "19.50", 1950}, {true, "19.50", 1950}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.drille ? "DRILLE" : "DRILL") + (c.endx ? ", End X typed" : ""));
        scripteddialogs dialogs;
        const QString path =
            job({QStringLiteral("DRILL=R;19.00;4.00;1.60"), QStringLiteral("DRILL=L;-19.00;4.00;1.60")});
        const std::unique_ptr<tdrilleditwindow> w = openeditor(c.drille, path);
        auto &row = w->rowcontrols[0];
        row.fields[0]->setText(QStringLiteral("18.00"));
        if (c.endx)
            row.fields[2]->setText(QString::fromLatin1(c.endx));
        row.slot->setChecked(true);
        w->UpImg->click();
        if (w->modified())
            w->Applybtn->click();
        EXPECT_EQ(dialogs.questions().size(), 0)
            << (dialogs.questions().isEmpty() ? std::string() : dialogs.lastquestion().message.toStdString());
        const QStringList lines = drilllines(path);
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        for (int i = 0; i < 2; ++i) {
            drilllinedefn hole;
            hole.decodedrill(lines.at(i));
            const int side = i == 0 ? 1 : -1;
            EXPECT_EQ(hole.eyecode, i == 0 ? QLatin1Char('R') : QLatin1Char('L'))
                << lines.at(i).toStdString();
            EXPECT_EQ(hole.startx, side * 1800) << lines.at(i).toStdString();
            EXPECT_EQ(hole.starty, 410) << lines.at(i).toStdString();
            EXPECT_EQ(hole.endx, side * c.endxwritten) << lines.at(i).toStdString();
            EXPECT_EQ(hole.endy, 410) << lines.at(i).toStdString();
        }
        w->Applybtn->setVisible(false);
        w->Closebtn->click();
    }
}

// A hole at Start X 0 is written with its end, so that it reads back as the hole it is and never as a
// slot to the lens centre: typed, clicked on the picture's centre column, moved onto x 0 by an arrow,
// and a hole as read (its end left out) given Start X 0, in both editors.
TEST_F(DrillEditTest, AHoleAtStartXZeroReadsBackWhereItWasPut)
{
    enum class troad { typed, click, arrow, asread };
    for (const bool drille : {false, true})
        for (const troad road : {troad::typed, troad::click, troad::arrow, troad::asread}) {
            SCOPED_TRACE(std::string(drille ? "DRILLE, " : "DRILL, ") + std::to_string(int(road)));
            scripteddialogs dialogs;
            const QString path =
                job(road == troad::asread ? QStringList{QStringLiteral("DRILLE=B;C;4.00;-10.00;1.40")}
                                          : QStringList{});
            const std::unique_ptr<tdrilleditwindow> w = openeditor(drille, path);
            auto &row = w->rowcontrols[0];
            if (road == troad::click) {
                const int side = w->Image1->width();
                w->Image1MouseUp(side / 2, side / 2 + side / 8);
            } else {
                if (road != troad::asread) {
                    row.eye->setCurrentText(QStringLiteral("B"));
                    if (row.ref)
                        row.ref->setCurrentText(QStringLiteral("C"));
                    row.fields[1]->setText(QStringLiteral("-10.00"));
                    row.fields[4]->setText(QStringLiteral("1.40"));
                }
                row.fields[0]->setText(road == troad::arrow ? QStringLiteral("0.10")
                                                            : QStringLiteral("0.00"));
                if (road == troad::arrow) {
                    row.slot->setChecked(true);
                    w->LeftImg->click();
                }
            }
            if (w->modified())
                w->Applybtn->click();
            EXPECT_EQ(dialogs.questions().size(), 0)
                << (dialogs.questions().isEmpty() ? std::string()
                                                  : dialogs.lastquestion().message.toStdString());
            const QStringList lines = drilllines(path);
            ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
            drilllinedefn hole;
            hole.decodedrill(lines.at(0));
            EXPECT_EQ(hole.startx, 0) << lines.at(0).toStdString();
            EXPECT_LT(hole.starty, -500) << lines.at(0).toStdString();
            EXPECT_EQ(hole.endx, 0) << lines.at(0).toStdString();
            EXPECT_EQ(hole.endy, hole.starty) << lines.at(0).toStdString();
            // The row shows it again as a plain hole.
            EXPECT_EQ(row.fields[3]->text(), row.fields[1]->text());
            w->Applybtn->setVisible(false);
            w->Closebtn->click();
        }
}

// Pasted holes are judged as typed, whether or not a row shows them: a hole no row is free for is not
// pasted and is named, so nothing unseen is written; one pasted into the last free row past the lens's
// edge is refused on Apply.
TEST_F(DrillEditTest, PastedHolesAreJudgedAndNeverWrittenUnseen)
{
    QDir().mkpath(local);
    for (const bool drille : {false, true}) {
        SCOPED_TRACE(drille ? "DRILLE" : "DRILL");
        const tdrilledit::tkind kind = drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill;
        QStringList eleven;
        for (int i = 0; i < 11; ++i)
            eleven << QStringLiteral("DRILL=B;%1.00;2.00;1.00").arg(i - 8);
        const QString fits = QStringLiteral("DRILL=B;15.00;2.00;1.40");
        const QString past = QStringLiteral("DRILL=B;40.00;0.00;1.40");
        const QString odd = QStringLiteral("DRILL=X;12.00;2.00;1.40");
        for (const QStringList &pasted : {QStringList{fits, past}, QStringList{past}, QStringList{odd}}) {
            SCOPED_TRACE(pasted.join(QLatin1Char('|')).toStdString());
            ASSERT_TRUE(writerecords(tdrilledit(kind).copyfilename(), pasted));
            const QString path = job(eleven);
            const QByteArray before = filebytes(path);
            tdrilledit e(kind);
            e.filename = path;
            ASSERT_TRUE(e.load());
            ASSERT_TRUE(e.loadcopy());
            if (pasted.size() == 2) {
                EXPECT_TRUE(e.refusal.contains(past)) << e.refusal.toStdString();
                EXPECT_FALSE(e.refusal.contains(fits)) << e.refusal.toStdString();
                ASSERT_EQ(e.apply(), tdrilledit::twrite::written) << e.refusal.toStdString();
                EXPECT_EQ(drilllines(path).filter(QStringLiteral(";15.00;2.00;1.40")).size(), 1);
                EXPECT_EQ(drilllines(path).filter(QStringLiteral("40.00")), QStringList());
            } else if (pasted.first() == odd) {
                EXPECT_TRUE(e.refusal.contains(odd)) << e.refusal.toStdString();
                ASSERT_EQ(e.apply(), tdrilledit::twrite::written) << e.refusal.toStdString();
                EXPECT_EQ(drilllines(path), eleven);
            } else {
                EXPECT_TRUE(e.refusal.isEmpty()) << e.refusal.toStdString();
                EXPECT_EQ(e.apply(), tdrilledit::twrite::refused);
                EXPECT_TRUE(e.refusal.startsWith(QStringLiteral("Row 12: Start X 40.00")))
                    << e.refusal.toStdString();
                EXPECT_EQ(filebytes(path), before);
            }
        }
    }
}

// A hole for both eyes is judged on each lens: on a job whose left lens is smaller than its right one,
// a hole that fits the right lens but reaches past the left one is refused, and so is one the right
// lens is too small for when the left lens is the larger.
TEST_F(DrillEditTest, AHoleForBothEyesIsJudgedOnEachLens)
{
    for (const bool rightlarger : {true, false}) {
        SCOPED_TRACE(rightlarger ? "right lens larger" : "left lens larger");
        tradiilist large = eggshape(5000, 3000);
        tradiilist small = eggshape(4000, 2600);
        tradiilist mirrored;
        mirrored.mirrorshape(rightlarger ? small : large);
        const QString path = root + QStringLiteral("7.oma");
        ASSERT_TRUE(writerecords(path, jobrecords(rightlarger ? &large : &small, &mirrored, {})));
        const QByteArray before = filebytes(path);
        for (const bool drille : {false, true}) {
            tdrilledit e(drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill);
            e.filename = path;
            ASSERT_TRUE(e.load());
            setrow(e.rows[0], "B", "21.00", "0.00");
            if (drille)
                e.rows[0].ref = QStringLiteral("C");
            EXPECT_EQ(e.apply(), tdrilledit::twrite::refused);
            EXPECT_TRUE(e.refusal.startsWith(QStringLiteral("Row 1: Start X 21.00 lies outside the lens")))
                << e.refusal.toStdString();
            EXPECT_EQ(filebytes(path), before);
        }
    }
}

// After "Save anyway?" the rows go into the job as it is on disk now: they are judged on its lens. A
// re-trace smaller than the lens the rows were read with leaves a hole past its edge, which is named,
// and nothing is written; on the same re-trace a hole that fits is written. Through the DRILL editor's
// click, the DRILLE editor's Apply and the logic itself.
TEST_F(DrillEditTest, AfterSaveAnywayTheRowsAreJudgedOnTheLensWritten)
{
    enum class tway { logic, drillclick, drilleapply };
    for (const tway way : {tway::logic, tway::drillclick, tway::drilleapply})
        for (const bool fits : {false, true}) {
            SCOPED_TRACE(std::to_string(int(way)) +
                         (fits ? ", a hole that fits" : ", a hole past the new edge"));
            scripteddialogs dialogs;
            const QString path = job({fits ? QStringLiteral("DRILL=B;5.00;5.00;1.40")
                                           : QStringLiteral("DRILL=B;20.00;5.00;1.40")});
            std::unique_ptr<tdrilleditwindow> w;
            std::unique_ptr<tdrilledit> logic;
            tdrilledit *e = nullptr;
            if (way == tway::logic) {
                logic = std::make_unique<tdrilledit>(tdrilledit::tkind::drill);
                e = logic.get();
                e->filename = path;
                ASSERT_TRUE(e->load());
            } else {
                if (way == tway::drillclick)
                    w = std::make_unique<TDrilleditfm>();
                else
                    w = std::make_unique<TDrillEEditFm>();
                w->filenamelab->setText(path);
                w->show();
                e = &w->edit;
            }
            // The job re-traced smaller while the editor is open: 40.00 x 26.00.
            tradiilist smaller = eggshape(4000, 2600);
            tradiilist mirrored;
            mirrored.mirrorshape(smaller);
            ASSERT_TRUE(writerecords(path, jobrecords(&smaller, &mirrored, {QStringLiteral("FCRV=5.00")})));
            // The re-trace carries no holes; the rows put theirs into it.
            const QByteArray retraced = filebytes(path);
            tdrilledit::twrite result = tdrilledit::twrite::written;
            if (way == tway::logic) {
                setrow(e->rows[1], "B", "0.00", "0.00");
                EXPECT_EQ(e->apply(), tdrilledit::twrite::changedondisk);
                result = e->apply(true);
            } else {
                dialogs.answer(mryes);
                if (!fits)
                    dialogs.answer(mrok);
                QTest::mouseClick(w->Image1, Qt::LeftButton, {},
                                  QPoint(w->Image1->width() / 2, w->Image1->height() / 2));
                if (way == tway::drilleapply)
                    w->Applybtn->click();
                ASSERT_GE(dialogs.questions().size(), 1);
                EXPECT_EQ(dialogs.questions().first().message, jobchangedquestion(path));
            }
            if (fits) {
                EXPECT_EQ(result, tdrilledit::twrite::written);
                EXPECT_EQ(drilllines(path).size(), 2)
                    << drilllines(path).join(QLatin1Char('|')).toStdString();
                EXPECT_TRUE(filerecords(path).contains(QStringLiteral("FCRV=5.00")));
            } else {
                const QString said = way == tway::logic ? e->refusal : dialogs.lastquestion().message;
                if (way == tway::logic) {
                    EXPECT_EQ(result, tdrilledit::twrite::refused);
                }
                EXPECT_TRUE(said.startsWith(QStringLiteral("Row 1: Start X 20.00 lies outside the lens")))
                    << said.toStdString();
                EXPECT_TRUE(said.contains(QStringLiteral("changed on disk"))) << said.toStdString();
                EXPECT_EQ(filebytes(path), retraced) << "nothing written";
            }
            if (w) {
                w->Applybtn->setVisible(false);
                w->Closebtn->click();
            }
        }
}

// A plain hole moves as one point: an arrow moves a hole with empty End fields, or one read without an
// end, and a Start typed over a hole read with its end at its start takes the end along; a slot's end
// stays where it is. Through both windows' arrows and Apply.
TEST_F(DrillEditTest, APlainHoleMovesAsOnePoint)
{
    const struct {
        bool drille;
        const char *asread;      // the job's hole, or nullptr for a row typed with empty End fields
        const char *typedstarty; // a Start Y typed in place of an arrow, or nullptr
        int x, y, endx, endy;    // the hole written, hundredths
    } cases[] = {
        {false, nullptr, nullptr, -1190, -500, -1190, -500},
        {true, nullptr, nullptr, -1190, -500, -1190, -500},
        {false, "DRILL=L;-12.00;-5.00;1.40", nullptr, -1190, -500, -1190, -500},
        {true, "DRILL=L;-12.00;-5.00;1.40", nullptr, -1190, -500, -1190, -500},
        {true, "DRILLE=L;EN;2.40;3.00;1.60;2.40;3.00", "2.00", 240, 200, 240, 200},
        {false, "DRILLE=L;EN;2.40;3.00;1.60;2.40;3.00", "2.00", 240, 200, 240, 200},
        {true, "DRILLE=L;EN;2.40;3.00;1.60", "2.00", 240, 200, 240, 200},
        {false, "DRILL=L;-10.00;3.00;1.40;-12.00;3.00", "2.00", -1000, 200, -1200, 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.drille ? "DRILLE " : "DRILL ") + (c.asread ? c.asread : "typed row") +
                     (c.typedstarty ? ", Start Y typed" : ", right arrow"));
        scripteddialogs dialogs;
        // A job of the left eye: its holes are not mirrored.
        tradiilist r = eggshape(5000, 3000);
        tradiilist l;
        l.mirrorshape(r);
        const QString path = root + QStringLiteral("L.oma");
        ASSERT_TRUE(writerecords(
            path,
            jobrecords(nullptr, &l, c.asread ? QStringList{QString::fromLatin1(c.asread)} : QStringList{})));
        const std::unique_ptr<tdrilleditwindow> w = openeditor(c.drille, path);
        auto &row = w->rowcontrols[0];
        if (!c.asread) {
            row.eye->setCurrentText(QStringLiteral("L"));
            if (row.ref)
                row.ref->setCurrentText(QStringLiteral("C"));
            row.fields[0]->setText(QStringLiteral("-12.00"));
            row.fields[1]->setText(QStringLiteral("-5.00"));
            row.fields[4]->setText(QStringLiteral("1.40"));
        }
        if (c.typedstarty) {
            row.fields[1]->setText(QString::fromLatin1(c.typedstarty));
        } else {
            row.slot->setChecked(true);
            w->RightImg->click();
        }
        if (w->modified())
            w->Applybtn->click();
        EXPECT_EQ(dialogs.questions().size(), 0)
            << (dialogs.questions().isEmpty() ? std::string() : dialogs.lastquestion().message.toStdString());
        const QStringList lines = drilllines(path);
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
        drilllinedefn hole;
        hole.decodedrill(lines.at(0));
        EXPECT_EQ(hole.startx, c.x) << lines.at(0).toStdString();
        EXPECT_EQ(hole.starty, c.y) << lines.at(0).toStdString();
        EXPECT_EQ(hole.endx, c.endx) << lines.at(0).toStdString();
        EXPECT_EQ(hole.endy, c.endy) << lines.at(0).toStdString();
        w->Applybtn->setVisible(false);
        w->Closebtn->click();
    }
}

// A job rimless on one eye only takes holes on that eye: a click makes a hole for it, none is mirrored
// to the other eye, a hole typed for the other eye or for both is refused with its row named, and a
// hole the other eye held as read stays. Simple mode gives its holes the rimless eye.
TEST_F(DrillEditTest, AnEyeThatIsNotRimlessGetsNoHole)
{
    for (const char *ftyp : {"3;1", "1;3", "3;2"}) {
        SCOPED_TRACE(ftyp);
        const bool right = QByteArray(ftyp).startsWith('3');
        const QString rimless = right ? QStringLiteral("R") : QStringLiteral("L");
        const QString other = right ? QStringLiteral("L") : QStringLiteral("R");
        const QString stored = QStringLiteral("DRILL=%1;%2;3.00;1.40")
                                   .arg(other, right ? QStringLiteral("-10.00") : QStringLiteral("10.00"));
        for (const bool simple : {false, true}) {
            SCOPED_TRACE(simple ? "simple mode" : "rows with eyes");
            const QString path = job({QStringLiteral("FTYP=") + QLatin1String(ftyp), stored});
            scripteddialogs dialogs;
            TDrilleditfm w;
            w.simpledrill = simple;
            w.filenamelab->setText(path);
            w.show();
            ASSERT_TRUE(w.Image1->isVisible());
            EXPECT_EQ(w.edit.shapeisleft, !right) << "the picture shows the rimless eye";
            QTest::mouseClick(w.Image1, Qt::LeftButton, {},
                              QPoint(w.Image1->width() / 2, w.Image1->height() / 2));
            EXPECT_EQ(dialogs.questions().size(), 0)
                << (dialogs.questions().isEmpty() ? std::string()
                                                  : dialogs.lastquestion().message.toStdString());
            QStringList lines = drilllines(path);
            EXPECT_TRUE(lines.contains(stored)) << "as read: " << lines.join(QLatin1Char('|')).toStdString();
            QStringList eyes;
            for (const QString &line : lines) {
                drilllinedefn hole;
                hole.decodedrill(line);
                if (line != stored)
                    eyes << QString(hole.eyecode);
            }
            EXPECT_EQ(eyes, QStringList{rimless}) << lines.join(QLatin1Char('|')).toStdString();
            if (!simple) {
                for (const QString &eye : {other, QStringLiteral("B")}) {
                    const QByteArray before = filebytes(path);
                    auto &row = w.rowcontrols[2];
                    row.eye->setCurrentText(eye);
                    row.fields[0]->setText(QStringLiteral("2.00"));
                    row.fields[1]->setText(QStringLiteral("1.00"));
                    row.fields[4]->setText(QStringLiteral("1.40"));
                    dialogs.answer(mrok);
                    w.Applybtn->click();
                    EXPECT_TRUE(dialogs.lastquestion().message.startsWith(
                        QStringLiteral("Row 3: the %1 lens of this job is not rimless")
                            .arg(right ? QStringLiteral("left") : QStringLiteral("right"))))
                        << dialogs.lastquestion().message.toStdString();
                    EXPECT_EQ(filebytes(path), before);
                    w.DelimgClick(2);
                }
            }
            w.Applybtn->setVisible(false);
            w.Closebtn->click();
        }
    }
}

// Make Slot across two reference locations gives the end in the first hole's: the slot ends where the
// second hole was on the lens. A second hole whose place cannot be given there is refused, named, and
// the rows stay as they were.
TEST_F(DrillEditTest, MakeSlotAcrossTwoReferencesEndsWhereTheSecondHoleWas)
{
    const QString path = job({QStringLiteral("DRILLE=R;CF;17.00;2.00;1.40;;;;0;F;0;0"),
                              QStringLiteral("DRILLE=R;BT;3.00;1.00;1.40;;;;0;F;0;0")});
    tdrilledit e(tdrilledit::tkind::drille);
    e.filename = path;
    ASSERT_TRUE(e.load());
    drilllinedefn second;
    second.decodedrill(e.rows[1].sourceline);
    QPointF target, ignored;
    ASSERT_TRUE(e.reach.right.place(second, target, ignored));
    e.rows[0].ticked = e.rows[1].ticked = true;
    EXPECT_TRUE(e.makeslot().isEmpty());
    EXPECT_TRUE(e.rows[1].startx.isEmpty()) << "the second hole is the slot's end";
    ASSERT_EQ(e.apply(), tdrilledit::twrite::written) << e.refusal.toStdString();
    const QStringList lines = drilllines(path);
    drilllinedefn slot;
    slot.decodedrill(lines.at(0));
    EXPECT_EQ(slot.reflocation, "CF");
    QPointF start, end;
    ASSERT_TRUE(e.reach.right.place(slot, start, end));
    EXPECT_LT(QLineF(end, target).length(), 2.0) << "the slot ends at " << end.x() << "/" << end.y()
                                                 << ", the hole was at " << target.x() << "/" << target.y();

    // Through the window: a second hole of a reference no place is known for is refused, named.
    const QString other = job({QStringLiteral("DRILLE=R;C;5.00;2.00;1.40;;;;0;F;0;0"),
                               QStringLiteral("DRILLE=R;Q;3.00;1.00;1.40;;;;0;F;0;0")},
                              true, QStringLiteral("8.oma"));
    const QByteArray before = filebytes(other);
    scripteddialogs dialogs;
    TDrillEEditFm w;
    w.filenamelab->setText(other);
    w.show();
    w.rowcontrols[0].slot->setChecked(true);
    w.rowcontrols[1].slot->setChecked(true);
    dialogs.answer(mrok);
    w.MakeSlotlabClick();
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_TRUE(dialogs.lastquestion().message.contains(QStringLiteral("(reference Q)")))
        << dialogs.lastquestion().message.toStdString();
    EXPECT_EQ(w.rowcontrols[1].fields[0]->text(), "3.00") << "the second hole stays";
    EXPECT_TRUE(w.rowcontrols[0].fields[2]->text() == "5.00" || w.rowcontrols[0].fields[2]->text().isEmpty());
    EXPECT_EQ(filebytes(other), before);
    w.Applybtn->setVisible(false);
    w.Closebtn->click();
}

// A DRILLE feature is one character a record can hold: a separator, a character outside the job
// file's set, or more than one is refused with the row and the text named, on Apply, Save/Copy and the
// window's Apply; a letter or digit is written. A feature read from the job stays as read.
TEST_F(DrillEditTest, DrilleFeatureTakesOneCharacterARecordCanHold)
{
    QDir().mkpath(local);
    const struct {
        const char16_t *feature;
        bool written;
    } cases[] = {{u";", false}, {u"\u03A9", false}, {u"ab", false},     {u"\"", false},
                 {u"=", false}, {u"\u009B", false}, {u"\u0007", false}, {u"\u007F", false},
                 {u"S", true},  {u"7", true},       {u"\u00E9", true},  {u"", true}};
    for (const auto &c : cases) {
        const QString feature = QString::fromUtf16(c.feature);
        SCOPED_TRACE(feature.isEmpty() ? std::string() : std::to_string(feature.at(0).unicode()));
        const QString stored = QStringLiteral("DRILLE=B;C;-10.00;2.00;1.40;;;;H;F;0;0");
        const QString path = job({stored});
        const QByteArray before = filebytes(path);
        tdrilledit e(tdrilledit::tkind::drille);
        e.filename = path;
        ASSERT_TRUE(e.load());
        setrow(e.rows[1], "B", "10.00", "2.00");
        e.rows[1].ref = QStringLiteral("C");
        e.rows[1].feature = feature;
        e.rows[1].ticked = true;
        if (c.written) {
            ASSERT_EQ(e.apply(), tdrilledit::twrite::written) << e.refusal.toStdString();
            const QStringList lines = drilllines(path);
            EXPECT_TRUE(lines.contains(stored));
            ASSERT_EQ(lines.size(), 2);
            drilllinedefn hole;
            hole.decodedrill(lines.at(1));
            EXPECT_EQ(hole.feature, feature) << lines.at(1).toStdString();
            continue;
        }
        const QString named = QStringLiteral("Row 2: Feature %1 cannot be written").arg(feature);
        EXPECT_EQ(e.apply(), tdrilledit::twrite::refused);
        EXPECT_TRUE(e.refusal.startsWith(named)) << e.refusal.toStdString();
        EXPECT_FALSE(e.savecopy());
        EXPECT_TRUE(e.refusal.startsWith(named)) << e.refusal.toStdString();
        EXPECT_EQ(filebytes(path), before);

        scripteddialogs dialogs;
        TDrillEEditFm w;
        w.filenamelab->setText(path);
        w.show();
        auto &row = w.rowcontrols[1];
        row.eye->setCurrentText(QStringLiteral("B"));
        row.ref->setCurrentText(QStringLiteral("C"));
        row.fields[0]->setText(QStringLiteral("10.00"));
        row.fields[1]->setText(QStringLiteral("2.00"));
        row.fields[4]->setText(QStringLiteral("1.40"));
        row.feature->setText(feature);
        dialogs.answer(mrok);
        w.Applybtn->click();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.lastquestion().message.startsWith(named))
            << dialogs.lastquestion().message.toStdString();
        EXPECT_EQ(filebytes(path), before);
        w.Applybtn->setVisible(false);
        w.Closebtn->click();
    }
}

TEST_F(DrillEditTest, WindowClickResizeAndDiscard)
{
    scripteddialogs dialogs;
    const QString path = job({});
    TDrilleditfm w;
    w.filenamelab->setText(path);
    w.Referencelab->setText(QStringLiteral("7"));
    w.show();
    ASSERT_TRUE(w.Image1->isVisible());
    EXPECT_FALSE(w.MakeSlotlab->isVisible());

    QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(w.Image1->width() / 2, w.Image1->height() / 2));
    EXPECT_EQ(w.rowcontrols[0].fields[0]->text(), "0.00");
    ASSERT_EQ(drilllines(path).size(), 1) << "a click applies at once";
    EXPECT_FALSE(w.modified());

    // Resizing lays the window out again without writing.
    w.FormActivate();
    const QByteArray before = filebytes(path);
    w.resize(w.width() + 200, w.height() + 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(filebytes(path), before);
    EXPECT_EQ(w.Image1->width(), w.Image1->height());

    // Ticking two rows offers Make Slot; a field change offers Apply; closing asks first.
    w.rowcontrols[0].fields[0]->setText(QStringLiteral("3.00"));
    EXPECT_TRUE(w.modified());
    dialogs.answer(mrno);
    w.Closebtn->click();
    EXPECT_EQ(dialogs.lastquestion().message, "Discard Changes?");
    EXPECT_TRUE(w.isVisible());
    dialogs.answer(mryes);
    w.Closebtn->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), mrcancel);
    EXPECT_EQ(filebytes(path), before);
}

// A hole the DRILL editor could not write, because the user kept a job that changed on disk, stays
// offered: "Apply Changes" shows again and closing asks before the hole is dropped.
TEST_F(DrillEditTest, DrillHoleNotSavedOverAChangedJobIsNotDroppedInSilence)
{
    scripteddialogs dialogs;
    const QString path = job({});
    TDrilleditfm w;
    w.filenamelab->setText(path);
    w.show();
    ASSERT_TRUE(w.Image1->isVisible());
    // A new trace under the same number arrives while the editor is open.
    tradiilist other = eggshape(5200, 3100);
    ASSERT_TRUE(writerecords(path, jobrecords(&other, nullptr, {QStringLiteral("FCRV=5.00")})));
    const QByteArray changed = filebytes(path);

    dialogs.answer(mrno);
    QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(w.Image1->width() / 2, w.Image1->height() / 2));
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.lastquestion().message, jobchangedquestion(path));
    EXPECT_EQ(filebytes(path), changed) << "No keeps the job on disk as it is";
    EXPECT_EQ(w.rowcontrols[0].fields[0]->text(), "0.00");
    EXPECT_FALSE(w.Applybtn->isHidden()) << "the hole not saved is offered again";

    dialogs.answer(mrno);
    w.Closebtn->click();
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.lastquestion().message, "Discard Changes?");
    EXPECT_TRUE(w.isVisible());

    // Applied again and kept this time: the hole is written over the changed job.
    dialogs.answer(mryes);
    w.Applybtn->click();
    EXPECT_TRUE(w.Applybtn->isHidden());
    ASSERT_EQ(drilllines(path).size(), 1);
    EXPECT_TRUE(drilllines(path).at(0).startsWith(QStringLiteral("DRILL=B;0.00;0.00;1.40")));
    EXPECT_TRUE(filerecords(path).contains(QStringLiteral("FCRV=5.00")));
    w.Closebtn->click();
    EXPECT_EQ(dialogs.questions().size(), 3) << "nothing left to discard: no question";
    EXPECT_FALSE(w.isVisible());
}

// A DRILLE angle is degrees in the file, in the editor and for the parser: a file's "5" shows 5.00, a
// typed 0.50 is written "0.50" and shows 0.50 again, and the parser reads whole degrees from it.
TEST_F(DrillEditTest, DrilleAnglesReadBackAsTyped)
{
    const struct {
        const char *file;  // the lateral angle field of the job
        const char *typed; // typed into the row, or nullptr
        const char *shown; // what the row shows on opening
        const char *written;
        const char *reread; // what the row shows when the job is opened again
        int degrees;        // what the parser makes of the written field
    } cases[] = {
        {"5", nullptr, "5.00", "5", "5.00", 5},        {"-3", nullptr, "-3.00", "-3", "-3.00", -3},
        {"2.50", nullptr, "2.50", "2.50", "2.50", 2},  {"150", nullptr, "150.00", "150", "150.00", 150},
        {"5", "0.50", "5.00", "0.50", "0.50", 0},      {"5", "0.05", "5.00", "0.05", "0.05", 0},
        {"0", "12.25", "0.00", "12.25", "12.25", 12},  {"0", "5", "0.00", "5.00", "5.00", 5},
        {"0", "150", "0.00", "150.00", "150.00", 150}, {"0", "-0.25", "0.00", "-0.25", "-0.25", 0},
        {"50", "50.00", "50.00", "50", "50.00", 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + (c.typed ? c.typed : "-"));
        const QString path = job(
            {QStringLiteral("DRILLE=B;C;12.00;4.00;1.40;;;1.00;0;A;%1;7").arg(QString::fromLatin1(c.file))});
        tdrilledit e(tdrilledit::tkind::drille);
        e.filename = path;
        ASSERT_TRUE(e.load());
        EXPECT_EQ(e.rows[0].latangle, QString::fromLatin1(c.shown));
        EXPECT_EQ(e.rows[0].vertangle, "7.00");
        if (c.typed)
            e.rows[0].latangle = QString::fromLatin1(c.typed);
        ASSERT_EQ(e.apply(), tdrilledit::twrite::written);
        const QStringList lines = drilllines(path);
        ASSERT_EQ(lines.size(), 1);
        // The end point the line left out (the start point, as the row shows it) stays out.
        EXPECT_EQ(
            lines.at(0),
            QStringLiteral("DRILLE=B;C;12.00;4.00;1.40;;;1.00;0;A;%1;7").arg(QString::fromLatin1(c.written)));

        tdrilledit again(tdrilledit::tkind::drille);
        again.filename = path;
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again.rows[0].latangle, QString::fromLatin1(c.reread));
        drilllinedefn read;
        read.decodedrill(lines.at(0));
        EXPECT_EQ(read.latangle, c.degrees);
        EXPECT_EQ(read.vertangle, 7);
    }
}

// The record the DRILLE editor writes, byte for byte, in a job whose other records stay as they were.
TEST_F(DrillEditTest, DrilleRecordBytesWithFractionalAngles)
{
    const QString path = root + QStringLiteral("9.oma");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("JOB=9\r\nDBL=18.00\r\nDRILLE=R;ET;21.50;3.00;1.40;;;2.00;H;F;0;0\r\nFCRV=5.25\r\n");
    }
    tdrilledit e(tdrilledit::tkind::drille);
    e.filename = path;
    ASSERT_TRUE(e.load());
    e.rows[0].anglemode = QStringLiteral("A");
    e.rows[0].latangle = QStringLiteral("0.50");
    e.rows[0].vertangle = QStringLiteral("-12.25");
    ASSERT_EQ(e.apply(), tdrilledit::twrite::written);
    // The right eye's hole with its end point left out as the line had it, then its mirror image for
    // the left eye (as far from its temporal edge, angles kept); angles are degrees with two decimals
    // and a point.
    EXPECT_EQ(filebytes(path), QByteArray("JOB=9\r\nDBL=18.00\r\n"
                                          "DRILLE=R;ET;21.50;3.00;1.40;;;2.00;H;A;0.50;-12.25\r\n"
                                          "DRILLE=L;ET;21.50;3.00;1.40;;;2.00;H;A;0.50;-12.25\r\n"
                                          "FCRV=5.25\r\n"));
}

TEST_F(DrillEditTest, DrilleWindowAngleModeEnablesAngles)
{
    const QString path = job({QStringLiteral("DRILLE=B;C;12.00;4.00;1.40;12.00;4.00;1.00;0;F;0;0")});
    TDrillEEditFm w;
    w.filenamelab->setText(path);
    w.show();
    auto &row11 = w.rowcontrols[10];
    EXPECT_FALSE(row11.latangle->isEnabled());
    row11.anglemode->setCurrentText(QStringLiteral("A"));
    EXPECT_TRUE(row11.latangle->isEnabled() && row11.vertangle->isEnabled());
    row11.anglemode->setCurrentText(QStringLiteral("F"));
    EXPECT_FALSE(row11.latangle->isEnabled());
    EXPECT_EQ(w.rowcontrols[0].ref->currentText(), "C");
    w.rowcontrols[0].slot->setChecked(true);
    EXPECT_TRUE(w.SplitSlotlab->isVisible());
    w.rowcontrols[0].slot->setChecked(false);
    w.Applybtn->setVisible(false);
    w.Closebtn->click();
    EXPECT_EQ(w.result(), mrok);
    EXPECT_FALSE(w.Drillupdated);
}

// The DRILLE editor shows a click, a slot or a move on its rows and picture and writes the job only on
// Apply: the job's DRILL records stay as they are until then, and discarding on closing leaves the
// file as it was.
TEST_F(DrillEditTest, DrilleEditorWritesOnlyOnApply)
{
    scripteddialogs dialogs;
    const QStringList holes{
        QStringLiteral("DRILL=B;10.00;5.00;1.40"), QStringLiteral("DRILL=B;-10.00;5.00;1.40"),
        QStringLiteral("DRILL=B;10.00;-5.00;1.40"), QStringLiteral("DRILL=B;-10.00;-5.00;1.40")};
    const QString path = job(holes);
    const QByteArray before = filebytes(path);
    TDrillEEditFm w;
    w.filenamelab->setText(path);
    w.show();
    ASSERT_TRUE(w.Image1->isVisible());

    QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(w.Image1->width() / 2, w.Image1->height() / 2));
    EXPECT_EQ(w.rowcontrols[4].fields[0]->text(), "0.00");
    EXPECT_TRUE(w.modified());
    EXPECT_EQ(filebytes(path), before) << "a click writes nothing";
    w.rowcontrols[4].slot->setChecked(true);
    w.moveby(100, 0);
    EXPECT_EQ(w.rowcontrols[4].fields[0]->text(), "1.00");
    EXPECT_EQ(filebytes(path), before) << "a move writes nothing";

    // Closing asks; No keeps the window, Yes discards the changes.
    dialogs.answer(mrno);
    w.Closebtn->click();
    EXPECT_EQ(dialogs.lastquestion().message, "Discard Changes?");
    ASSERT_TRUE(w.isVisible());
    w.ApplybtnClick();
    EXPECT_FALSE(w.modified());
    EXPECT_TRUE(w.Drillupdated);
    const QStringList written = drilllines(path);
    ASSERT_EQ(written.size(), 5);
    EXPECT_TRUE(written[4].startsWith(QStringLiteral("DRILLE=B;C;1.00;0.00;1.40")))
        << written[4].toStdString();

    const QByteArray applied = filebytes(path);
    QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(w.Image1->width() / 2, w.Image1->height() / 4));
    dialogs.answer(mryes);
    w.Closebtn->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(filebytes(path), applied);
}

// Every control of both editors lies inside the window, at the size it opens with and when the user
// makes it smaller or larger.
TEST_F(DrillEditTest, EditorsFitTheirWindowAtEverySize)
{
    const QString path = job({});
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<tdrilleditwindow> w = openeditor(kind != 0, path);
        w->FormActivate();
        const QSize opened = w->size();
        for (const QSize size :
             {opened, opened * 0.8, opened * 1.3, QSize(opened.width() * 1.4, opened.height())}) {
            SCOPED_TRACE(size.width());
            w->resize(size);
            QCoreApplication::processEvents();
            const QRect inside = w->rect();
            for (QWidget *c : {static_cast<QWidget *>(w->Closebtn), static_cast<QWidget *>(w->Gridbox),
                               static_cast<QWidget *>(w->Image1)})
                EXPECT_TRUE(inside.contains(c->geometry())) << c->objectName().toStdString();
            w->Applybtn->setVisible(true);
            EXPECT_TRUE(inside.contains(w->Applybtn->geometry()));
            w->Applybtn->setVisible(false);
        }
        w->Closebtn->click();
    }
}

// The DRILLE editor opened as the program opens it, over its owner (which cuts a dialog larger than
// itself to its own size less 50 pixels before showing it), on a 1920 x 1080 screen. The argument is
// the owner's size ("WxH"), or "none" for a window shown on its own. Every control of every row and
// the "Apply Changes" and "Close" buttons must lie inside the window at its opening size and at larger
// sizes up to the whole screen; each miss is named on stderr and the count is the exit code.
int drilleonscreen(const QString &argument)
{
    windowfixture::windowfolders folders;
    if (!folders.foldersvalid())
        return 100;
    tradiilist r = eggshape(5000, 3000);
    const QString path = folders.root + QStringLiteral("7.oma");
    if (!writerecords(
            path, jobrecords(&r, nullptr, {QStringLiteral("DRILLE=R;ET;21.50;3.00;1.40;;;2.00;H;A;5;-3")})))
        return 101;
    TDrillEEditFm w;
    w.filenamelab->setText(path);
    int missed = 0;
    auto check = [&](const QString &what) {
        QList<QWidget *> controls{w.Applybtn, w.Closebtn};
        for (const auto &row : w.rowcontrols) {
            controls << row.slot << row.del << row.eye << row.ref;
            for (QLineEdit *field : row.fields)
                controls << field;
            controls << row.feature << row.anglemode << row.latangle << row.vertangle;
        }
        // Every column caption whole: no word of it wider than its place.
        for (QLabel *head : w.Gridbox->findChildren<QLabel *>()) {
            if (!head->objectName().startsWith(QLatin1String("Head")) || head->text().isEmpty())
                continue;
            for (const QString &word : head->text().split(QLatin1Char(' '))) {
                const int needed = head->fontMetrics().horizontalAdvance(word);
                if (head->contentsRect().width() < needed) {
                    std::fprintf(stderr, "%s, window %dx%d: caption \"%s\" cut: %d px for %d\n",
                                 qPrintable(what), w.width(), w.height(), qPrintable(head->text()),
                                 head->contentsRect().width(), needed);
                    ++missed;
                }
            }
        }
        for (QWidget *c : controls) {
            const QRect inwindow(c->mapTo(&w, QPoint(0, 0)), c->size());
            if (!w.rect().contains(inwindow) || c->width() < 8 || c->height() < 8) {
                std::fprintf(stderr, "%s, window %dx%d: %s at %d,%d %dx%d\n", qPrintable(what), w.width(),
                             w.height(), qPrintable(c->objectName()), inwindow.x(), inwindow.y(),
                             inwindow.width(), inwindow.height());
                ++missed;
            }
        }
    };
    auto checkall = [&] {
        QCoreApplication::processEvents();
        const QSize screensize = w.screen()->geometry().size();
        if (screensize != QSize(1920, 1080)) {
            std::fprintf(stderr, "the screen is %dx%d, not 1920x1080\n", screensize.width(),
                         screensize.height());
            ++missed;
        }
        w.Applybtn->setVisible(true);
        check(QStringLiteral("opened"));
        const QSize opened = w.size();
        for (const QSize size : {QSize(950, 451), opened + QSize(150, 80), opened * 1.25,
                                 QSize(opened.width() * 1.4, opened.height()), screensize}) {
            w.resize(size);
            QCoreApplication::processEvents();
            check(QStringLiteral("resized to %1x%2").arg(size.width()).arg(size.height()));
        }
        w.Applybtn->setVisible(false);
        w.close();
    };
    if (argument == QLatin1String("none")) {
        w.show();
        checkall();
        return missed;
    }
    QWidget owner;
    owner.resize(argument.section(QLatin1Char('x'), 0, 0).toInt(),
                 argument.section(QLatin1Char('x'), 1, 1).toInt());
    owner.show();
    // Checked once the dialog is up, inside its own event loop.
    QTimer shown;
    shown.setInterval(10);
    QObject::connect(&shown, &QTimer::timeout, &w, [&] {
        if (!w.isVisible())
            return;
        shown.stop();
        checkall();
    });
    shown.start();
    showformblocked(&owner, &w);
    return missed;
}

const bool registered = testsupport::registerChild("drilleonscreen", drilleonscreen);

TEST(DrilleEditorLayout, EveryColumnAndButtonInsideTheWindowAtItsOpeningSizeAndLarger)
{
    // Over owners that cut it before it is first shown (to 950 x 451 and 745 x 452; their saved or
    // default place then opens it at 1152 x 548 and 1118 x 678), over a wide one, and on its own.
    for (const char *owner : {"1202x598", "1000x501", "795x502", "none"}) {
        SCOPED_TRACE(owner);
        testsupport::runChildOnScreen(1920, 1080, "drilleonscreen", QString::fromLatin1(owner));
    }
}

} // namespace
