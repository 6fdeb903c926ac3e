// The on-screen digitizer: the point table (one point per direction, the last slot wrapping to the
// first), building the shape, calibration and the proposed sizes, the field checks, the job it writes
// and where; and the window offscreen (clicks, a drag, a right click as MARK, the sizeable panel).

#include "app/editors/digitize.h"
#include "app/editors/digitizefm.h"
#include "app/programsettings.h"
#include "app/tracereference.h"
#include "app/tracerfm.h"

#include "editorjobs.h"
#include "windowfixture.h"

#include "common/testsupport.h"
#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

using namespace editorjobs;

// Points on an ellipse of the given pixel width and height around (cx, cy), every step degrees.
QList<QPoint> ellipse(int cx, int cy, int w, int h, double step = 3)
{
    QList<QPoint> points;
    for (double t = 0; t < 360; t += step) {
        const double r = t * M_PI / 180;
        points << QPoint(cx + int(std::lround(w / 2.0 * std::cos(r))),
                         cy - int(std::lround(h / 2.0 * std::sin(r))));
    }
    return points;
}

// The 52 x 30 mm ellipse drawn at 5 pixels a millimetre: centre, outline, Mark, nasal side.
void drawellipse(tdigitizer &d)
{
    d.scalinga = d.scalingb = 0.05;
    d.click(400, 300);
    for (const QPoint &p : ellipse(400, 300, 260, 150))
        d.click(p.x(), p.y());
    d.mark();
    d.click(530, 300);
}

// An outline taller on its right than on its left, as a frame's nasal side is drawn.
QList<QPoint> egg(int cx, int cy, int w, int h, int bulge)
{
    QList<QPoint> points;
    for (double t = 0; t < 360; t += 2) {
        const double r = t * M_PI / 180;
        const double c = std::cos(r);
        const double s = std::sin(r);
        const double radius =
            1.0 / std::sqrt(c * c / (w * w / 4.0) + s * s / (h * h / 4.0)) + (c > 0 ? bulge * c * c : 0);
        points << QPoint(cx + int(std::lround(radius * c)), cy - int(std::lround(radius * s)));
    }
    return points;
}

// The outline's height in a picture at a fifth of its width from its left and from its right edge
// (the picture's outer two pixels, where a frame may be drawn, left out).
std::pair<int, int> sideheights(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    auto inked = [&](int x, int y) { return qGray(image.pixel(x, y)) < 160; };
    int left = image.width(), right = -1;
    for (int x = 2; x < image.width() - 2; ++x)
        for (int y = 2; y < image.height() - 2; ++y)
            if (inked(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    auto height = [&](int x) {
        int top = -1, bottom = -1;
        for (int y = 2; y < image.height() - 2; ++y)
            if (inked(x, y)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        return top < 0 ? 0 : bottom - top;
    };
    if (right < left)
        return {0, 0};
    const int fifth = (right - left) / 5;
    return {height(left + fifth), height(right - fifth)};
}

class DigitizeTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override { programdecimalmark = QLatin1Char('.'); }

    // Draws the outline in the window, clicks the nasal side, enters the job and a DBL and presses OK.
    // The centre and the outline clicked in the window, at 5 pixels a millimetre.
    static void clickoutline(TDigitizeufm &w, const QList<QPoint> &outline)
    {
        w.digi.scalinga = w.digi.scalingb = 0.05;
        QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
        for (const QPoint &p : outline)
            QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, p);
    }

    static void digitize(TDigitizeufm &w, const QString &job, const QList<QPoint> &outline, QPoint nasal)
    {
        clickoutline(w, outline);
        w.Markbtn->click();
        QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, nasal);
        w.Markbtn->click();
        ASSERT_TRUE(w.DetailsGb->isVisible());
        w.Jobed->setText(job);
        w.DBLed->setText(QStringLiteral("18"));
        ASSERT_TRUE(w.OKbtn->isEnabled());
        w.OKbtn->click();
    }

    // Every file under the folder, by its path relative to it.
    static QStringList filesunder(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }
};

TEST_F(DigitizeTest, PointTableOnePointPerDirection)
{
    tdigitizer d;
    d.click(500, 500);
    EXPECT_EQ(d.currentmode, tdigitizer::points);
    // 359.94 degrees rounds to slot 1800: it is kept in slot 0.
    EXPECT_EQ(d.slotfor(-500, 501), 0);
    EXPECT_EQ(d.slotfor(400, 500), 0);
    EXPECT_EQ(d.slotfor(500, 600), 1350); // straight below the centre: 270 degrees
    d.click(-500, 501);
    EXPECT_EQ(d.pixelsx[0], -500);
    d.click(400, 500); // the same direction: only the second point stays
    EXPECT_EQ(d.pixelsx[0], 400);
    EXPECT_EQ(d.pointcount(), 1);

    // Dragging records a point each time the pointer moved more than 2 pixels.
    EXPECT_FALSE(d.drag(402, 502));
    EXPECT_TRUE(d.drag(403, 500));
    d.release();
    EXPECT_FALSE(d.drag(420, 500));
}

TEST_F(DigitizeTest, TenDirectionsBuildAShape)
{
    tdigitizer d;
    d.click(300, 300);
    const QList<QPoint> points = ellipse(300, 300, 200, 120, 36); // 10 directions
    for (int i = 0; i < 9; ++i)
        d.click(points.at(i).x(), points.at(i).y());
    d.mark();
    EXPECT_EQ(d.message, "Insufficient number of points");
    EXPECT_EQ(d.currentmode, tdigitizer::points);
    d.click(points.at(9).x(), points.at(9).y());
    d.mark();
    EXPECT_TRUE(d.message.isEmpty());
    EXPECT_EQ(d.currentmode, tdigitizer::nasal);
    EXPECT_GE(d.pixelslist.readcount(), 128);

    // MARK before the nasal click does nothing; the click decides the eye.
    d.mark();
    EXPECT_EQ(d.currentmode, tdigitizer::nasal);
    d.click(380, 300);
    EXPECT_EQ(d.eyetext, "Right");
    d.mark();
    EXPECT_EQ(d.currentmode, tdigitizer::details);
}

TEST_F(DigitizeTest, CalibrationScalesTheProposal)
{
    tdigitizer d;
    d.startcalibration();
    for (const QPoint &p : {QPoint(100, 50), QPoint(350, 50), QPoint(60, 100), QPoint(60, 350)}) {
        d.click(p.x(), p.y());
        d.mark();
    }
    EXPECT_EQ(d.currentmode, tdigitizer::centre);
    EXPECT_DOUBLE_EQ(d.scalinga, 0.05);
    EXPECT_DOUBLE_EQ(d.scalingb, 0.05);
    tdigitizer read;
    bool comma = true;
    read.readscaling(comma);
    EXPECT_DOUBLE_EQ(read.scalinga, 0.05);
    EXPECT_FALSE(comma);

    d.pixelslist.a = 262;
    d.pixelslist.b = 150;
    EXPECT_EQ(d.proposedwidth(), 5240);
    EXPECT_EQ(tdigitizer::roundtohalfmm(5240), 5250);
    d.scalingb = 0; // counts as 1
    EXPECT_EQ(d.proposeddepth(), 150);

    const struct {
        const char *text;
        bool ok;
        const char *message;
    } widths[] = {{"52.5", true, ""},
                  {"52.3", false, "Width In Wrong steps 0.5"},
                  {"25", false, "Width Below Minimum value 30"}};
    for (const auto &w : widths) {
        QString message;
        EXPECT_EQ(tdigitizer::validwidth(QString::fromLatin1(w.text), message), w.ok) << w.text;
        EXPECT_EQ(message, w.message);
    }
    QString message;
    EXPECT_FALSE(tdigitizer::validdbl(QStringLiteral("31"), message));
    EXPECT_TRUE(tdigitizer::validdepth(QStringLiteral("20"), message));
}

// A calibration is kept only when both 50 mm lines were clicked at both ends and have a length: a line
// whose end was not clicked (MARK pressed instead), or whose two ends are one point, leaves the scale
// as it was, in the window and in its settings file, and says so.
TEST_F(DigitizeTest, ACalibrationLineNotClickedKeepsTheScale)
{
    const QPoint notclicked(tdigitizer::notset, tdigitizer::notset);
    const struct {
        const char *road;
        QPoint clicks[4]; // start and end of the horizontal line, then of the vertical one
        bool kept;
    } roads[] = {
        {"horizontal start not clicked",
         {notclicked, QPoint(350, 50), QPoint(60, 100), QPoint(60, 350)},
         false},
        {"vertical end not clicked", {QPoint(100, 50), QPoint(350, 50), QPoint(60, 100), notclicked}, false},
        {"vertical line of no length",
         {QPoint(100, 50), QPoint(350, 50), QPoint(60, 100), QPoint(60, 100)},
         false},
        {"horizontal line upright",
         {QPoint(100, 50), QPoint(100, 300), QPoint(60, 100), QPoint(60, 350)},
         false},
        {"both lines clicked", {QPoint(100, 50), QPoint(300, 50), QPoint(60, 100), QPoint(60, 300)}, true},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        tdigitizer earlier;
        earlier.scalinga = earlier.scalingb = 0.05;
        earlier.savescaling();
        const QByteArray settings = filebytes(tdigitizer::settingsfile());
        scripteddialogs dialogs;
        TDigitizeufm w;
        w.resize(900, 700);
        w.show();
        ASSERT_DOUBLE_EQ(w.digi.scalinga, 0.05);
        w.Calibratebtn->click();
        ASSERT_EQ(w.digi.currentmode, tdigitizer::calstarta);
        if (!road.kept)
            dialogs.answer(mrok);
        for (const QPoint &p : road.clicks) {
            if (p != notclicked)
                QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, p);
            w.Markbtn->click();
        }
        EXPECT_EQ(w.digi.currentmode, tdigitizer::centre);
        if (road.kept) {
            EXPECT_TRUE(dialogs.questions().isEmpty());
            EXPECT_DOUBLE_EQ(w.digi.scalinga, 0.04);
            EXPECT_DOUBLE_EQ(w.digi.scalingb, 0.04);
        } else {
            EXPECT_EQ(dialogs.questions().size(), 1);
            if (!dialogs.questions().isEmpty()) {
                EXPECT_EQ(
                    dialogs.lastquestion().message,
                    "Both 50mm lines must be clicked at their start and end: the scale was not changed.");
            }
            dialogs.clear();
            EXPECT_DOUBLE_EQ(w.digi.scalinga, 0.05);
            EXPECT_DOUBLE_EQ(w.digi.scalingb, 0.05);
            EXPECT_EQ(filebytes(tdigitizer::settingsfile()), settings);
        }
        w.close();
    }
}

TEST_F(DigitizeTest, JobMatchesTheClickedSize)
{
    tdigitizer d;
    d.scalinga = d.scalingb = 0.05; // 5 pixels a millimetre
    d.click(400, 300);
    for (const QPoint &p : ellipse(400, 300, 260, 150))
        d.click(p.x(), p.y());
    d.mark();
    ASSERT_EQ(d.currentmode, tdigitizer::nasal);
    // Within one pixel (0.20 mm) of the clicked 52.00 x 30.00 mm.
    EXPECT_NEAR(d.proposedwidth(), 5200, 20);
    EXPECT_NEAR(d.proposeddepth(), 3000, 20);
    d.click(530, 300);
    ASSERT_TRUE(d.righteye);

    const QStringList records = d.makejob(5200, 3000, 1800, 0, false);
    EXPECT_EQ(records.mid(0, 3), (QStringList{"REQ=FIL", "JOB=\"?\"", "DO=B"}));
    EXPECT_TRUE(records.contains(QStringLiteral("ZTILT=0")));
    EXPECT_TRUE(records.contains(QStringLiteral("DBL=18.00")));
    tradiilist scratch, right, left;
    scratch.extractradiilistfromomalist2(records, &right, &left, true);
    EXPECT_EQ(right.trcfmtstr, "1;128;E;R;P");
    EXPECT_EQ(left.trcfmtstr, "1;128;E;L;P");
    for (tradiilist *s : {&right, &left}) {
        s->findabed();
        EXPECT_NEAR(s->a, 5200, 20);
        EXPECT_NEAR(s->b, 3000, 20);
    }
    // "Right": the right trace is the outline as entered (its nasal side at +x), the left one its
    // mirror image.
    EXPECT_EQ(right.findradiusforangle(10), left.findradiusforangle(170));

    const QStringList comma = d.makejob(5200, 3000, 1800, 200, true);
    EXPECT_TRUE(comma.contains(QStringLiteral("DBL=18,00")));
    EXPECT_TRUE(comma.contains(QStringLiteral("TRCFMT=1;200;E;R;P")));
}

// The job's records in the order the digitizer's OK writes them, written out by hand: the heading
// (REQ, JOB, DO, ZTILT, DBL), then the right trace, the left trace and the box and circumference
// records that go with the traces.
TEST_F(DigitizeTest, JobFileHasItsHeadingBeforeTheTraces)
{
    tdigitizer d;
    drawellipse(d);
    const QString path = root + QStringLiteral("1234.oma");
    ASSERT_EQ(tdigitizer::writejob(path, d.makejob(5200, 3000, 1800, 0, false), false), 0);
    const QByteArray bytes = filebytes(path);
    EXPECT_TRUE(
        bytes.startsWith("REQ=FIL\r\nJOB=\"?\"\r\nDO=B\r\nZTILT=0\r\nDBL=18.00\r\nTRCFMT=1;128;E;R;P\r\nR="))
        << bytes.left(120).toStdString();
    // Each record's label once, a run of R records counted as one.
    QStringList labels;
    for (const QByteArray &line : bytes.split('\n')) {
        const QString label = QString::fromLatin1(line.left(line.indexOf('=')));
        if (!line.trimmed().isEmpty() && (labels.isEmpty() || labels.constLast() != label || label != "R"))
            labels << label;
    }
    EXPECT_EQ(labels, (QStringList{"REQ", "JOB", "DO", "ZTILT", "DBL", "TRCFMT", "R", "TRCFMT", "R", "HBOX",
                                   "VBOX", "CIRC"}));
    EXPECT_TRUE(bytes.contains("\r\nTRCFMT=1;128;E;L;P\r\nR="));
    EXPECT_TRUE(bytes.contains("\r\nHBOX=52.00;52.00\r\nVBOX=30.00;30.00\r\nCIRC="));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
}

// Every job the digitizer makes has both traces: a count of points that makes no trace (1 to 10)
// gives the 128 points of every job, never a job without its shape.
TEST_F(DigitizeTest, EveryJobHasBothTraces)
{
    tdigitizer d;
    drawellipse(d);
    const struct {
        int npoints;
        int written;
    } rows[] = {{0, 128}, {1, 128}, {2, 128}, {10, 128}, {11, 11}, {90, 90}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.npoints);
        const QStringList records = d.makejob(5200, 3000, 1800, row.npoints, false);
        for (const char *eye : {"R", "L"}) {
            const QString format =
                QStringLiteral("TRCFMT=1;%1;E;%2;P").arg(row.written).arg(QLatin1String(eye));
            const qsizetype at = records.indexOf(format);
            ASSERT_GE(at, 0) << records.join(QLatin1Char('|')).left(200).toStdString();
            int radii = 0;
            for (qsizetype i = at + 1; i < records.size() && records.at(i).startsWith(QStringLiteral("R="));
                 ++i)
                radii += int(records.at(i).mid(2).split(QLatin1Char(';')).size());
            EXPECT_EQ(radii, row.written);
        }
        EXPECT_TRUE(records.contains(QStringLiteral("HBOX=52.00;52.00")));
    }
}

// The details panel shows each field's error on a line of its own, never over the next field, and
// the window is never made so small that a control of its bottom strip is cut ("Clear" last).
TEST_F(DigitizeTest, WindowErrorLinesAndMinimumSize)
{
    scripteddialogs dialogs;
    TDigitizeufm w;
    w.resize(900, 700);
    w.show();
    clickoutline(w, ellipse(400, 300, 260, 150));
    w.Markbtn->click();
    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(530, 300));
    w.Markbtn->click();
    ASSERT_TRUE(w.DetailsGb->isVisible());
    w.Widthed->setText(QStringLiteral("52.3"));
    w.Depthed->setText(QStringLiteral("15"));
    w.DBLed->setText(QStringLiteral("31"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Widtherr->text(), "Width In Wrong steps 0.5");
    const QRect panel = w.DetailsGb->rect();
    const struct {
        QLabel *error;
        QWidget *below;
    } lines[] = {{w.Widtherr, w.Depthed}, {w.Deptherr, w.DBLed}, {w.DBLerr, w.OKbtn}};
    for (const auto &line : lines) {
        SCOPED_TRACE(line.error->text().toStdString());
        EXPECT_FALSE(line.error->text().isEmpty());
        EXPECT_TRUE(panel.contains(line.error->geometry()));
        EXPECT_GE(line.error->width(), line.error->sizeHint().width()) << "the whole message shows";
        EXPECT_LT(line.error->geometry().bottom(), line.below->geometry().top());
    }
    for (QLineEdit *field : {w.Jobed, w.Widthed, w.Depthed, w.DBLed}) {
        for (const auto &line : lines)
            EXPECT_FALSE(field->geometry().intersects(line.error->geometry()))
                << field->objectName().toStdString();
        EXPECT_TRUE(panel.contains(field->geometry()));
    }
    EXPECT_TRUE(panel.contains(w.OKbtn->geometry()));
    EXPECT_TRUE(panel.contains(w.Cancelbtn->geometry()));
    w.Cancelbtn->click();

    for (const QSize asked : {QSize(700, 500), QSize(300, 200)}) {
        SCOPED_TRACE(asked.width());
        w.resize(asked);
        QCoreApplication::processEvents();
        for (QWidget *c : {static_cast<QWidget *>(w.Closebtn), static_cast<QWidget *>(w.Recalcbtn),
                           static_cast<QWidget *>(w.Calibratebtn), static_cast<QWidget *>(w.Reportlab),
                           static_cast<QWidget *>(w.CommaChk), static_cast<QWidget *>(w.Restartbtn)}) {
            EXPECT_TRUE(w.rect().contains(c->geometry())) << c->objectName().toStdString();
            EXPECT_GE(c->width(), c->sizeHint().width()) << c->objectName().toStdString();
        }
        EXPECT_GE(w.height(), w.DetailsGb->minimumHeight());
    }
    w.close();
}

TEST_F(DigitizeTest, OutputFile)
{
    EXPECT_EQ(tdigitizer::outputfile(QStringLiteral("/jobs/"), QStringLiteral("1234")), "/jobs/1234.oma");
    EXPECT_EQ(tdigitizer::outputfile(QStringLiteral("/jobs/77.oma"), QStringLiteral("77")), "/jobs/77.oma");
    EXPECT_TRUE(tdigitizer::outputfile(QStringLiteral("/jobs/"), QString())
                    .endsWith(QStringLiteral("/Lastdraw.oma")));
}

// The Job field is a reference: its file is named as every job of the trace list, inside the output
// folder, and the list shows the reference as typed. The job number given by the calling program
// (ORDNO) is named the same way.
TEST_F(DigitizeTest, JobFieldNamesAFileInTheFolder)
{
    scripteddialogs dialogs;
    // A refused Job (a reference too long for a job name, or one another job of the folder holds)
    // writes nothing, says why and keeps the shape.
    const QString toolong(300, QLatin1Char('x'));
    const struct {
        QString job;
        const char *file;
        const char *existing = nullptr; // a job of the folder before OK
        QString refusal = {};
    } rows[] = {
        {QStringLiteral("1234"), "1234.oma"},
        {QStringLiteral("../../dgout"), "%2E%2E%2F%2E%2E%2Fdgout.oma"},
        {QStringLiteral("a/b/c"), "a%2Fb%2Fc.oma"},
        {QStringLiteral(".."), "%2E%2E.oma"},
        {QStringLiteral("A 1"), "A%201.oma"},
        {QStringLiteral("a b"), nullptr, "a b.oma", QStringLiteral("Reference already in use\na b")},
        {toolong, nullptr, nullptr,
         QStringLiteral("The reference %1 is too long for a job name: no job is saved under it")
             .arg(toolong)},
    };
    const QString traces = root + QStringLiteral("data/traces/");
    ASSERT_TRUE(QDir().mkpath(traces));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.job.left(20).toStdString());
        if (row.existing) {
            ASSERT_TRUE(writerecords(traces + QLatin1String(row.existing), {QStringLiteral("REQ=FIL")}));
        }
        const QStringList before = filesunder(root);
        TDigitizeufm w;
        w.omaoutputname = traces;
        w.resize(900, 700);
        w.show();
        const qsizetype asked = dialogs.questions().size();
        if (!row.refusal.isEmpty())
            dialogs.answer(mrok);
        digitize(w, row.job, ellipse(400, 300, 260, 150), QPoint(530, 300));
        if (!row.refusal.isEmpty()) {
            EXPECT_TRUE(w.lastwritten.isEmpty());
            EXPECT_EQ(filesunder(root), before);
            ASSERT_EQ(dialogs.questions().size(), asked + 1);
            EXPECT_EQ(dialogs.lastquestion().message, row.refusal);
            EXPECT_TRUE(w.DetailsGb->isVisible()) << "the shape stays for another Job";
            w.close();
            continue;
        }
        EXPECT_EQ(w.lastwritten, traces + QLatin1String(row.file));
        QStringList expected = before;
        expected << QStringLiteral("data/traces/") + QLatin1String(row.file);
        expected.sort();
        EXPECT_EQ(filesunder(root), expected);
        EXPECT_EQ(tracereference(QLatin1String(row.file)), row.job);
        w.close();
    }

    setcommandlineparams(
        {QStringLiteral("OUTPUT=") + root + QStringLiteral("out"), QStringLiteral("ORDNO=../55")});
    TDigitizeufm w;
    w.show();
    EXPECT_EQ(w.omaoutputname, root + QStringLiteral("out/%2E%2E%2F55.oma"));
    setcommandlineparams({});
    w.close();
}

// A job of that exact name in the folder is replaced only after the question that import asks; No
// leaves it as it was. A job whose name differs only in letter case is another job.
TEST_F(DigitizeTest, AsksBeforeAJobIsReplaced)
{
    const QString traces = root + QStringLiteral("traces/");
    ASSERT_TRUE(QDir().mkpath(traces));
    tradiilist shape = eggshape(5000, 3000);
    const QStringList rimless =
        jobrecords(&shape, &shape,
                   {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;10.00;3.00;1.40"),
                    QStringLiteral("DRILL=L;-10.00;3.00;1.40")});
    ASSERT_TRUE(writerecords(traces + QStringLiteral("3101.oma"), rimless));
    ASSERT_TRUE(writerecords(traces + QStringLiteral("case.oma"), rimless));
    const QByteArray kept = filebytes(traces + QStringLiteral("3101.oma"));
    ASSERT_TRUE(kept.contains("FTYP=3") && kept.contains("CIRC="));

    scripteddialogs dialogs;
    TDigitizeufm w;
    w.omaoutputname = traces;
    w.resize(900, 700);
    w.show();
    dialogs.answer(mrno);
    digitize(w, QStringLiteral("3101"), ellipse(400, 300, 260, 150), QPoint(530, 300));
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.lastquestion().message, "The job 3101.oma exists already. Replace it?");
    EXPECT_EQ(filebytes(traces + QStringLiteral("3101.oma")), kept);
    EXPECT_TRUE(w.DetailsGb->isVisible()) << "the shape stays for another job number";

    dialogs.answer(mryes);
    w.OKbtn->click();
    EXPECT_EQ(dialogs.questions().size(), 2);
    EXPECT_FALSE(w.DetailsGb->isVisible());
    const QByteArray replaced = filebytes(traces + QStringLiteral("3101.oma"));
    EXPECT_TRUE(replaced.startsWith("REQ=FIL\r\nJOB=\"?\"")) << replaced.left(40).toStdString();
    EXPECT_FALSE(replaced.contains("FTYP=3"));

    // A job whose name differs only in letter case is no other job: refused, both named, and neither
    // file written.
    dialogs.answer(mrok);
    digitize(w, QStringLiteral("Case"), ellipse(400, 300, 260, 150), QPoint(530, 300));
    ASSERT_EQ(dialogs.questions().size(), 3);
    EXPECT_EQ(dialogs.lastquestion().message,
              "Reference already in use: case differs from it only in letter case or in the form of "
              "its letters.");
    EXPECT_EQ(filebytes(traces + QStringLiteral("case.oma")), kept);
    EXPECT_FALSE(QFileInfo::exists(traces + QStringLiteral("Case.oma")));
    EXPECT_TRUE(w.lastwritten.isEmpty());
    EXPECT_TRUE(w.DetailsGb->isVisible()) << "the shape stays for another job number";
    dialogs.answer(mryes); // the shape still drawn is dropped only when the user says so
    w.RestartbtnClick();

    // A folder that cannot take the file (a file stands where it would be): the failure is said,
    // and the shape stays for another try.
    ASSERT_TRUE(writerecords(root + QStringLiteral("blocked"), {QStringLiteral("x")}));
    w.omaoutputname = root + QStringLiteral("blocked/");
    dialogs.answer(mrok);
    digitize(w, QStringLiteral("3102"), ellipse(400, 300, 260, 150), QPoint(530, 300));
    EXPECT_TRUE(dialogs.lastquestion().message.startsWith(QStringLiteral("Could not write ")));
    EXPECT_TRUE(w.lastwritten.isEmpty());
    EXPECT_TRUE(w.DetailsGb->isVisible());
    w.close();
}

// Every job has the right eye's nasal side at +x: a digitized shape is shown in the trace list's
// pictures as it was drawn, for the eye whose nasal side was clicked, and mirrored for the other eye.
TEST_F(DigitizeTest, TheListShowsTheShapeAsDrawn)
{
    ASSERT_TRUE(QDir().mkpath(local));
    ASSERT_TRUE(writebytestofile("[Config]\r\nSet=1\r\n[lasttime]\r\nformat=0\r\n", local + tracerininame));
    TTracerfm list;
    windowfixture::startwindow(list);
    list.RefreshTimer->stop();
    // Drawn taller on the screen's right: the nasal side is clicked on the right ("Right") or, for
    // a left eye seen from the front, on the left.
    const QList<QPoint> outline = egg(400, 300, 260, 130, 40);
    const struct {
        const char *job;
        QPoint nasal;
        const char *eye;
    } rows[] = {{"R1", QPoint(560, 300), "Right"}, {"L1", QPoint(250, 300), "Left"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.eye);
        scripteddialogs dialogs;
        TDigitizeufm w;
        w.omaoutputname = list.tracefolder;
        w.resize(900, 700);
        w.show();
        w.digi.scalinga = w.digi.scalingb = 0.05;
        QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
        for (const QPoint &p : outline)
            QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, p);
        w.Markbtn->click();
        QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, row.nasal);
        EXPECT_EQ(w.Eyemesslab->text(), QLatin1String(row.eye));
        w.Markbtn->click();
        w.Jobed->setText(QLatin1String(row.job));
        w.DBLed->setText(QStringLiteral("18"));
        ASSERT_TRUE(w.OKbtn->isEnabled());
        w.OKbtn->click();
        w.close();

        list.RefreshbtnClick();
        QTreeWidgetItem *item = list.findtracerow(QLatin1String(row.job) + QStringLiteral(".oma"));
        ASSERT_NE(item, nullptr);
        list.ListView1->clearSelection();
        list.ListView1->setCurrentItem(item);
        item->setSelected(true);
        list.ListView1Click();
        const bool right = QLatin1String(row.eye) == QLatin1String("Right");
        const auto drawn = sideheights((right ? list.RightImage : list.LeftImage)->pixmap().toImage());
        const auto other = sideheights((right ? list.LeftImage : list.RightImage)->pixmap().toImage());
        EXPECT_GT(drawn.second, drawn.first + 4) << "taller on the right, as drawn";
        EXPECT_GT(other.first, other.second + 4) << "the other eye its mirror image";
    }
    list.close();
}

TEST_F(DigitizeTest, WindowClicksDragAndRightClick)
{
    scripteddialogs dialogs;
    const QString out = root + QStringLiteral("traces/");
    QDir().mkpath(out);
    TDigitizeufm w;
    w.omaoutputname = out;
    w.digi.scalinga = w.digi.scalingb = 0.05;
    w.resize(900, 700);
    w.show();
    w.digi.scalinga = w.digi.scalingb = 0.05; // showing read the (absent) settings
    EXPECT_EQ(w.Instructlab->text(), "Click on centre of the shape");

    QTest::mousePress(w.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseRelease(w.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
    const QList<QPoint> points = ellipse(400, 300, 260, 150, 2);
    QTest::mousePress(w.Drawarea, Qt::LeftButton, {}, points.first());
    for (const QPoint &p : points) {
        QMouseEvent move(QEvent::MouseMove, p, w.Drawarea->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w.Drawarea, &move);
    }
    QTest::mouseRelease(w.Drawarea, Qt::LeftButton, {}, points.last());
    EXPECT_GT(w.digi.pointcount(), 100);
    QTest::mouseClick(w.Drawarea, Qt::RightButton, {}, QPoint(10, 10)); // MARK
    ASSERT_EQ(w.digi.currentmode, tdigitizer::nasal);
    EXPECT_TRUE(w.Recalcbtn->isEnabled());
    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(250, 300));
    EXPECT_EQ(w.Eyemesslab->text(), "Left");
    w.Markbtn->click();
    ASSERT_TRUE(w.DetailsGb->isVisible());
    EXPECT_EQ(w.Widthed->text(), "52.00");
    EXPECT_FALSE(w.OKbtn->isEnabled());
    w.Jobed->setText(QStringLiteral("1234"));
    w.DBLed->setText(QStringLiteral("18"));
    ASSERT_TRUE(w.OKbtn->isEnabled());

    // The details panel moves by its top strip and grows by its corner.
    const QPoint at = w.DetailsGb->pos();
    const QSize size = w.DetailsGb->size();
    QTest::mousePress(w.DetailsGb, Qt::LeftButton, {}, QPoint(50, 4));
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 14), w.DetailsGb->mapToGlobal(QPointF(70, 14)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.DetailsGb, &move);
    QTest::mouseRelease(w.DetailsGb, Qt::LeftButton, {}, QPoint(70, 14));
    EXPECT_EQ(w.DetailsGb->pos(), at + QPoint(20, 10));
    const QPoint corner(size.width() - 3, size.height() - 3);
    QTest::mousePress(w.DetailsGb, Qt::LeftButton, {}, corner);
    QMouseEvent grow(QEvent::MouseMove, QPointF(corner + QPoint(30, 15)),
                     w.DetailsGb->mapToGlobal(QPointF(corner + QPoint(30, 15))), Qt::NoButton, Qt::LeftButton,
                     {});
    QCoreApplication::sendEvent(w.DetailsGb, &grow);
    QTest::mouseRelease(w.DetailsGb, Qt::LeftButton, {}, corner);
    EXPECT_EQ(w.DetailsGb->size(), size + QSize(30, 15));

    w.OKbtn->click();
    EXPECT_EQ(w.lastwritten, out + QStringLiteral("1234.oma"));
    tradiilist scratch, right, left;
    ASSERT_TRUE(scratch.extractradiilistfromomafile2(w.lastwritten, &right, &left, true));
    right.findabed();
    EXPECT_NEAR(right.a, 5200, 20);
    EXPECT_EQ(w.digi.currentmode, tdigitizer::centre);
    EXPECT_FALSE(w.DetailsGb->isVisible());

    // Clear with points asks first.
    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(450, 300));
    dialogs.answer(mrno);
    w.Restartbtn->click();
    EXPECT_EQ(dialogs.lastquestion().message, "Are you sure?");
    EXPECT_EQ(w.digi.pointcount(), 1);
    w.close();
}

TEST_F(DigitizeTest, WindowSwitchesAndProblemReport)
{
    scripteddialogs dialogs;
    const QString out = root + QStringLiteral("out");
    setcommandlineparams(
        {QStringLiteral("OUTPUT=") + out, QStringLiteral("ORDNO=55"), QStringLiteral("POINTS=90")});
    TDigitizeufm w;
    w.show();
    EXPECT_EQ(w.omaoutputname, out + QStringLiteral("/55.oma"));
    EXPECT_EQ(w.Jobed->text(), "55");
    EXPECT_FALSE(w.Jobed->isEnabled());
    EXPECT_EQ(w.pPoints, 90);

    // "OMA Comma" is kept at once.
    w.CommaChk->click();
    bool comma = false;
    tdigitizer().readscaling(comma);
    EXPECT_TRUE(comma);

    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(350, 200));
    dialogs.answer(mrok);
    w.ReportlabClick();
    const QString message = dialogs.lastquestion().message;
    ASSERT_TRUE(message.startsWith(QStringLiteral("Please email "))) << message.toStdString();
    const QString file = message.mid(13, message.indexOf(QStringLiteral(" to ")) - 13);
    EXPECT_TRUE(file.contains(QStringLiteral("logs/digitizer/")));
    QFile report(file);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().split('\n');
    EXPECT_EQ(lines.at(0).trimmed(), "300");
    EXPECT_EQ(lines.at(1).trimmed(), "200");
    EXPECT_GE(lines.size(), 1802);
    EXPECT_EQ(lines.at(2 + 900).trimmed(), "350;200"); // 180 degrees from the centre
    EXPECT_FALSE(QFile::exists(tdigitizer::logname())) << "no log without DEBUG";
    setcommandlineparams({QStringLiteral("DEBUG")});
    dialogs.answer(mryes);
    w.RestartbtnClick();
    QFile log(tdigitizer::logname());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(": ClearDisplay"));
    setcommandlineparams({});
    w.close();
}

// "Report Problem" asks for the file to be mailed only when the file was written: a report that could
// not be written (a file stands where its folder would be, or a disk that refuses it) is said with the
// file and the reason, and nothing is asked to be mailed.
TEST_F(DigitizeTest, AProblemReportNotWrittenIsSaid)
{
    scripteddialogs dialogs;
    TDigitizeufm w;
    w.resize(900, 700);
    w.show();
    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(350, 200));
    ASSERT_TRUE(QDir().mkpath(getfilesfolder()));
    ASSERT_TRUE(writebytestofile("not a folder", getfilesfolder() + QStringLiteral("logs")));
    dialogs.answer(mrok);
    w.ReportlabClick();
    ASSERT_EQ(dialogs.questions().size(), 1);
    const QString said = testsupport::withoutfolders(dialogs.lastquestion().message);
    EXPECT_FALSE(said.contains(QStringLiteral("Please email"))) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Could not write "))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("logs/digitizer/"))) << said.toStdString();
    EXPECT_EQ(filebytes(getfilesfolder() + QStringLiteral("logs")), "not a folder");
    w.close();
}

// The digitizer's settings that cannot be saved (a folder stands where its settings file would be) are
// said: a calibration is said not saved, and "OMA Comma" shows again what the file holds, so a job is
// never written with a mark the next window would not use.
TEST_F(DigitizeTest, SettingsNotSavedAreSaid)
{
    ASSERT_TRUE(QDir().mkpath(tdigitizer::settingsfile()));
    const QString said = QStringLiteral("Settings not saved: ") + tdigitizer::settingsfile();
    scripteddialogs dialogs;
    TDigitizeufm w;
    w.resize(900, 700);
    w.show();

    w.Calibratebtn->click();
    dialogs.answer(mrok);
    for (const QPoint &p : {QPoint(100, 50), QPoint(350, 50), QPoint(60, 100), QPoint(60, 350)}) {
        QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, p);
        w.Markbtn->click();
    }
    EXPECT_EQ(w.digi.currentmode, tdigitizer::centre);
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.lastquestion().message, said);

    dialogs.answer(mrok);
    w.CommaChk->click();
    ASSERT_EQ(dialogs.questions().size(), 2);
    EXPECT_EQ(dialogs.lastquestion().message, said);
    EXPECT_FALSE(w.CommaChk->isChecked()) << "the box shows what the file holds";
    EXPECT_TRUE(QFileInfo(tdigitizer::settingsfile()).isDir());
    w.close();
}

// A scale in the settings file that no calibration gives (next to nothing, below nought) proposes sizes
// the field checks refuse, never a number past what a size can hold.
TEST_F(DigitizeTest, AScaleFromTheFileProposesABoundedSize)
{
    for (const char *scale : {"1e-300", "-1e-300", "0.0000001"}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(QDir().mkpath(local));
        ASSERT_TRUE(writebytestofile(QByteArray("[Scaling]\r\nX=") + scale + "\r\nY=" + scale + "\r\n",
                                     tdigitizer::settingsfile()));
        scripteddialogs dialogs;
        TDigitizeufm w;
        w.resize(900, 700);
        w.show();
        QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(400, 300));
        for (const QPoint &p : ellipse(400, 300, 260, 150))
            QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, p);
        w.Markbtn->click();
        QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(530, 300));
        w.Markbtn->click();
        ASSERT_TRUE(w.DetailsGb->isVisible());
        for (const int proposed : {w.digi.proposedwidth(), w.digi.proposeddepth()}) {
            EXPECT_LE(std::abs(proposed), 99999999);
            EXPECT_EQ(std::abs(tdigitizer::roundtohalfmm(proposed)) % 50, 0);
        }
        EXPECT_FALSE(w.Widthok->isChecked());
        EXPECT_FALSE(w.OKbtn->isEnabled());
        w.close();
    }
}

// The output folder of the switch OUTPUT as a calling program may write it, with "\" between its
// folders: the job goes into that folder, and a job there whose name differs only in letter case is
// refused and named as in any other folder, with nothing written beside it.
TEST_F(DigitizeTest, AnOutputFolderWrittenWithBackslashesIsTheFolder)
{
    const QString out = root + QStringLiteral("out/sub/");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(writerecords(out + QStringLiteral("j55.oma"), {QStringLiteral("REQ=FIL")}));
    const QString windows = QString(root + QStringLiteral("out/sub")).replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString &output : {windows, windows + QLatin1Char('\\')}) {
        SCOPED_TRACE(output.toStdString());
        scripteddialogs dialogs;
        setcommandlineparams({QStringLiteral("OUTPUT=") + output});
        TDigitizeufm w;
        w.resize(900, 700);
        w.show();
        EXPECT_EQ(w.omaoutputname, out);
        const QStringList before = filesunder(root);
        dialogs.answer(mrok);
        digitize(w, QStringLiteral("J55"), ellipse(400, 300, 260, 150), QPoint(530, 300));
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.lastquestion().message,
                  "Reference already in use: j55 differs from it only in letter case or in the form of "
                  "its letters.");
        EXPECT_EQ(filesunder(root), before);
        w.close();
    }
    setcommandlineparams({QStringLiteral("OUTPUT=") + windows, QStringLiteral("ORDNO=56")});
    TDigitizeufm w;
    w.show();
    EXPECT_EQ(w.omaoutputname, out + QStringLiteral("56.oma"));
    setcommandlineparams({});
    w.close();
}

// Escape (and the window's own close) never drops a drawn shape unasked: with the details shown it is
// their Cancel, the points kept; with points or a shape it asks as Clear does, and No keeps the window.
TEST_F(DigitizeTest, EscapeKeepsTheShapeUnlessTheUserSaysSo)
{
    scripteddialogs dialogs;
    TDigitizeufm w;
    w.resize(900, 700);
    w.show();
    clickoutline(w, ellipse(400, 300, 260, 150));
    const int points = w.digi.pointcount();
    w.Markbtn->click();
    QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(530, 300));
    w.Markbtn->click();
    ASSERT_TRUE(w.DetailsGb->isVisible());
    QTest::keyClick(w.Widthed, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.DetailsGb->isVisible());
    EXPECT_EQ(w.digi.currentmode, tdigitizer::points);
    EXPECT_EQ(w.digi.pointcount(), points);
    EXPECT_TRUE(dialogs.questions().isEmpty());

    dialogs.answer(mrno);
    QTest::keyClick(&w, Qt::Key_Escape);
    ASSERT_EQ(dialogs.questions().size(), 1);
    EXPECT_EQ(dialogs.lastquestion().message, "Are you sure?");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.digi.pointcount(), points);

    dialogs.answer(mryes);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(dialogs.questions().size(), 2);
    EXPECT_FALSE(w.isVisible());
}

// Every road that drops the points or shape drawn asks first, in each state that has them (points
// clicked, a shape built awaiting its nasal side, the details open): No keeps all of it as it was, and
// no calibration starts and no window ends over it; Yes does what was pressed. Escape with the details
// open is their Cancel (EscapeKeepsTheShapeUnlessTheUserSaysSo).
TEST_F(DigitizeTest, ADrawnShapeGoesOnlyWhenTheUserSaysSo)
{
    enum class tstate { points, shape, details };
    const struct {
        const char *road;
        std::function<void(TDigitizeufm &)> press;
        int modeafter; // the state after Yes; 0 for a window that ended
    } roads[] = {
        {"Clear", [](TDigitizeufm &w) { w.Restartbtn->click(); }, tdigitizer::centre},
        {"Calibrate", [](TDigitizeufm &w) { w.Calibratebtn->click(); }, tdigitizer::calstarta},
        {"Close", [](TDigitizeufm &w) { w.Closebtn->click(); }, 0},
        {"Escape", [](TDigitizeufm &w) { QTest::keyClick(&w, Qt::Key_Escape); }, 0},
    };
    for (const auto &road : roads)
        for (const tstate state : {tstate::points, tstate::shape, tstate::details}) {
            if (state == tstate::details && QLatin1String(road.road) == QLatin1String("Escape"))
                continue;
            SCOPED_TRACE(std::string(road.road) + " " + std::to_string(int(state)));
            scripteddialogs dialogs;
            TDigitizeufm w;
            w.resize(900, 700);
            w.show();
            clickoutline(w, ellipse(400, 300, 260, 150));
            if (state != tstate::points)
                w.Markbtn->click();
            if (state == tstate::details) {
                QTest::mouseClick(w.Drawarea, Qt::LeftButton, {}, QPoint(530, 300));
                w.Markbtn->click();
                ASSERT_TRUE(w.DetailsGb->isVisible());
            }
            const int mode = w.digi.currentmode;
            const int points = w.digi.pointcount();
            const int built = w.digi.pixelslist.readcount();

            dialogs.answer(mrno);
            road.press(w);
            ASSERT_EQ(dialogs.questions().size(), 1);
            EXPECT_EQ(dialogs.lastquestion().message, "Are you sure?");
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.digi.currentmode, mode);
            EXPECT_EQ(w.digi.pointcount(), points);
            EXPECT_EQ(w.digi.pixelslist.readcount(), built);
            EXPECT_EQ(w.DetailsGb->isVisible(), state == tstate::details);

            dialogs.answer(mryes);
            road.press(w);
            EXPECT_EQ(dialogs.questions().size(), 2);
            if (road.modeafter == 0) {
                EXPECT_FALSE(w.isVisible());
                continue;
            }
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.digi.currentmode, road.modeafter);
            EXPECT_EQ(w.digi.pointcount(), 0);
            EXPECT_FALSE(w.DetailsGb->isVisible());
            w.close();
        }
}

} // namespace
