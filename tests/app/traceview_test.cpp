// The trace viewer: what it shows of a job, its proportions and delayed redraw, and the window
// offscreen (both eyes with their measures, a missing file, a click that redraws).

#include "app/editors/editorwindows.h"
#include "app/editors/trace2fm.h"
#include "app/editors/traceview.h"
#include "app/traceextras.h"

#include "editorjobs.h"
#include "windowfixture.h"

#include "common/testsupport.h"
#include "foundation/conversions.h"
#include "platform/clock.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

using namespace editorjobs;

class TraceViewTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    QString job(const QString &name, const QStringList &records)
    {
        const QString path = root + name;
        EXPECT_TRUE(writerecords(path, records));
        return path;
    }
};

TEST_F(TraceViewTest, FrameCurvesAndMeasures)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l = eggshape(5200, 3100);
    const struct {
        const char *fcrv;
        const char *right;
        const char *left;
        bool differ;
    } rows[] = {{"5.25;4.50", "5.25", "4.50", true},
                {"5.25;4.75", "5.25", "4.75", false},
                {"5.25", "5.25", "5.25", false},
                {"", "", "", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fcrv);
        QStringList extra{QStringLiteral("CIRC=160.00;165.00")};
        QStringList records = jobrecords(&r, &l, extra);
        setlistvalue(records, QStringLiteral("FCRV"), QString::fromLatin1(row.fcrv));
        ttraceview view;
        ASSERT_TRUE(view.load(job(QStringLiteral("7.oma"), records)));
        EXPECT_EQ(view.rfcrv, row.right);
        EXPECT_EQ(view.lfcrv, row.left);
        EXPECT_EQ(view.fcrvdiffer, row.differ);
        EXPECT_EQ(view.caption, "7");
        EXPECT_EQ(view.dbl, "18.00");
        EXPECT_EQ(view.ra, hundredthstostr(r.a));
        EXPECT_EQ(view.rb, hundredthstostr(r.b));
        EXPECT_EQ(view.la, hundredthstostr(l.a));
        EXPECT_FALSE(view.rcirc.isEmpty());
    }
}

TEST_F(TraceViewTest, OneEyeMissingFileAndBadTrace)
{
    tradiilist l = eggshape(5000, 3000);
    QStringList records = jobrecords(nullptr, &l);
    records = records.filter(QRegularExpression(QStringLiteral("^(?!CIRC=)")));
    ttraceview view;
    ASSERT_TRUE(view.load(job(QStringLiteral("left.oma"), records)));
    EXPECT_EQ(view.right.readcount(), 0);
    EXPECT_TRUE(view.ra.isEmpty() && view.rb.isEmpty() && view.rcirc.isEmpty());
    EXPECT_EQ(view.la, hundredthstostr(l.a));
    // No CIRC record: the circumference worked out from the radii, as the trace list shows it.
    EXPECT_FALSE(view.lcirc.isEmpty());
    EXPECT_EQ(view.lcirc, hundredthstostr(jobcircumference(view.left)));

    ttraceview missing;
    missing.caption = QStringLiteral("kept");
    EXPECT_FALSE(missing.load(root + QStringLiteral("nothing.oma")));
    EXPECT_EQ(missing.caption, "kept");
}

// A job file that is gone shows none of the measures of the job drawn before it, on every road that
// draws: the viewer shown for it, shown again while open, and a click on a job removed since.
TEST_F(TraceViewTest, AJobFileThatIsGoneShowsNoMeasuresOfAnother)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l = eggshape(5200, 3100);
    const QString shown =
        job(QStringLiteral("5002.oma"), jobrecords(&r, &l, {QStringLiteral("FCRV=5.25;4.50")}));
    const struct {
        const char *road;
        bool removeshown; // the job shown is removed, then the panel clicked
    } roads[] = {{"shown again for a job that is gone", false}, {"clicked after the job was removed", true}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        ASSERT_TRUE(QFile::exists(shown) ||
                    writerecords(shown, jobrecords(&r, &l, {QStringLiteral("FCRV=5.25;4.50")})));
        TTrace2Fm w;
        w.showjob(shown, QStringLiteral("5002"), root, QString());
        ASSERT_EQ(w.RAlab->text(), hundredthstostr(r.a));
        ASSERT_EQ(w.DBLLab->text(), "18.00");
        if (road.removeshown) {
            ASSERT_TRUE(QFile::remove(shown));
            w.Panel1Click();
        } else {
            w.showjob(root + QStringLiteral("6001"), QStringLiteral("6001"), root, QString());
        }
        EXPECT_FALSE(w.RImage->isVisible());
        EXPECT_FALSE(w.Limage->isVisible());
        for (QLabel *label :
             {w.rcirclab, w.RAlab, w.RBlab, w.RFcrvlab, w.lcirclab, w.LAlab, w.LBLab, w.LFcrvLab, w.DBLLab})
            EXPECT_TRUE(label->text().isEmpty()) << label->objectName().toStdString();
        EXPECT_TRUE(w.Errorlab->isVisible());
        EXPECT_TRUE(
            testsupport::withoutfolders(w.Errorlab->text())
                .contains(road.removeshown ? QStringLiteral("5002") : QStringLiteral("6001")))
            << w.Errorlab->text().toStdString();
        w.close();
    }
}

TEST(TraceViewProportions, WidthTwiceHeight)
{
    // 1000 x 400 proposes a height of (500 + 400) / 2 = 450: the window becomes 900 x 450 with
    // pictures of 380 x 380.
    tviewproportions p = traceviewproportions(1000, 400, 330);
    EXPECT_EQ(p.height, 450);
    EXPECT_EQ(p.width, 900);
    EXPECT_EQ(p.imagesize, 380);
    EXPECT_TRUE(p.imagechanged);
    // Pictures already that size: the width is left as proposed.
    p = traceviewproportions(900, 450, 380);
    EXPECT_FALSE(p.imagechanged);
    EXPECT_EQ(p.height, 450);
    EXPECT_EQ(p.width, 900);
    // Halves round to even.
    EXPECT_EQ(traceviewproportions(801, 400, 0).height, 400); // 400.25
    EXPECT_EQ(traceviewproportions(802, 400, 0).height, 400); // (401 + 400) / 2 = 400.5
    EXPECT_EQ(traceviewproportions(806, 400, 0).height, 402); // 401.5
    EXPECT_FALSE(traceviewredrawdue(1000, 1499));
    EXPECT_TRUE(traceviewredrawdue(1000, 1500));
}

TEST_F(TraceViewTest, WindowShowsBothEyesAndRedrawsOnClick)
{
    platform::FakeClock clock;
    platform::ClockOverride clockguard(clock);
    tradiilist r = eggshape(5000, 3000);
    tradiilist l = eggshape(5100, 3000);
    QStringList records = jobrecords(&r, &l, {QStringLiteral("FCRV=5.25;4.50")});
    const QString path = job(QStringLiteral("55.oma"), records);

    teditorwindows editors(nullptr);
    editors.traceviewer(root + QStringLiteral("55"), QStringLiteral("55"), root, QString());
    TTrace2Fm *w = editors.viewer();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->shapefilename, path);
    EXPECT_EQ(w->windowTitle(), "55");
    EXPECT_EQ(w->RAlab->text(), hundredthstostr(r.a));
    EXPECT_EQ(w->LAlab->text(), hundredthstostr(l.a));
    EXPECT_EQ(w->DBLLab->text(), "18.00");
    EXPECT_EQ(w->RFcrvlab->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(w->RImage->pixmap().isNull());
    EXPECT_EQ(w->width(), 2 * w->height());

    // The delayed redraw waits for half a second on the clock.
    EXPECT_TRUE(w->ResizeTimer->isActive());
    w->ResizeTimerTimer();
    EXPECT_TRUE(w->ResizeTimer->isActive());
    clock.advance(500);
    w->ResizeTimerTimer();
    EXPECT_FALSE(w->ResizeTimer->isActive());

    // A change made to the job elsewhere appears after a click.
    setlistvalue(records, QStringLiteral("DBL"), QStringLiteral("20.00"));
    writerecords(path, records);
    QTest::mouseClick(w->Panel1, Qt::LeftButton);
    EXPECT_EQ(w->DBLLab->text(), "20.00");

    // A job that is gone hides the pictures and empties the labels: it has no measures to show.
    QFile::remove(path);
    w->Panel1Click();
    EXPECT_FALSE(w->RImage->isVisible());
    EXPECT_TRUE(w->DBLLab->text().isEmpty());
    w->close();
}

// The viewer left open shows each job it is asked for: its shapes, numbers and frame curve, under
// the reference the trace list shows, never the last job's numbers under the new job's name.
TEST_F(TraceViewTest, AViewerLeftOpenIsRedrawnForTheNextJob)
{
    tradiilist r1 = eggshape(5000, 3000);
    tradiilist l1 = eggshape(5000, 3000);
    tradiilist r2 = eggshape(5600, 2400, 300);
    tradiilist l2 = eggshape(5700, 2500, 300);
    job(QStringLiteral("5002.oma"), jobrecords(&r1, &l1, {QStringLiteral("FCRV=5.25;4.50")}));
    job(QStringLiteral("6001%2B.oma"), jobrecords(&r2, &l2, {QStringLiteral("FCRV=4.00")}));
    ttraceview first;
    ASSERT_TRUE(first.load(root + QStringLiteral("5002.oma")));
    ttraceview second;
    ASSERT_TRUE(second.load(root + QStringLiteral("6001%2B.oma")));
    ASSERT_NE(first.rcirc, second.rcirc);
    ASSERT_NE(first.lcirc, second.lcirc);
    EXPECT_EQ(first.caption, "5002");
    EXPECT_EQ(second.caption, "6001+");

    teditorwindows editors(nullptr);
    editors.traceviewer(root + QStringLiteral("5002"), QStringLiteral("5002"), root, QString());
    TTrace2Fm *w = editors.viewer();
    ASSERT_TRUE(w->isVisible());
    ASSERT_EQ(w->rcirclab->text(), first.rcirc);
    const QImage firstpicture = w->RImage->pixmap().toImage();

    // Shown again while open, for a job of another shape.
    editors.traceviewer(root + QStringLiteral("6001%2B.oma"), QStringLiteral("6001+"), root, QString());
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "6001+");
    EXPECT_EQ(w->rcirclab->text(), second.rcirc);
    EXPECT_EQ(w->lcirclab->text(), second.lcirc);
    EXPECT_EQ(w->RAlab->text(), hundredthstostr(r2.a));
    EXPECT_EQ(w->LBLab->text(), hundredthstostr(l2.b));
    EXPECT_EQ(w->RFcrvlab->text(), "4.00");
    EXPECT_EQ(w->LFcrvLab->text(), "4.00");
    EXPECT_NE(w->RFcrvlab->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_NE(w->RImage->pixmap().toImage(), firstpicture);

    // A click redraws from the file and keeps the reference as the title.
    w->Panel1Click();
    EXPECT_EQ(w->windowTitle(), "6001+");
    w->close();
}

TEST_F(TraceViewTest, PlaceSurvivesARestart)
{
    tradiilist r = eggshape(5000, 3000);
    const QString path = job(QStringLiteral("8.oma"), jobrecords(&r, nullptr));
    {
        TTrace2Fm w;
        w.showjob(path, QStringLiteral("8"), root, QString());
        w.FormActivate();
        // Inside the test platform's 800 x 600 screen.
        w.setGeometry(30, 70, 700, 350);
        ASSERT_EQ(w.geometry(), QRect(30, 70, 700, 350));
        w.close();
    }
    TTrace2Fm again;
    again.showjob(path, QStringLiteral("8"), root, QString());
    again.FormActivate();
    EXPECT_EQ(again.geometry(), QRect(30, 70, 700, 350));
    EXPECT_EQ(again.RImage->width(), 280);
    again.close();
}

TEST_F(TraceViewTest, KeepsItsSizeTraceAfterTraceClosesOnEscapeAndCaptionsItsUnits)
{
    tradiilist r = eggshape(5000, 3000);
    teditorwindows editors(nullptr);
    QSize first;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const QString name = QString::number(60 + i);
        job(name + QStringLiteral(".oma"), jobrecords(&r, nullptr));
        editors.traceviewer(root + name, name, root, QString());
        TTrace2Fm *w = editors.viewer();
        ASSERT_TRUE(w->isVisible());
        QCoreApplication::processEvents();
        if (!first.isValid())
            first = w->size();
        // The window system answers the size a few pixels taller, as one with a frame may.
        w->resize(w->width(), w->height() + 6);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->width(), first.width());
        EXPECT_LE(w->height(), first.height() + 6);
        // Escape closes it; the next trace opens it again.
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }

    // The numbers that are millimetres say so.
    TTrace2Fm *w = editors.viewer();
    for (const QLabel *caption :
         {w->Rcirccap, w->RAcap, w->RBcap, w->Lcirccap, w->LAcap, w->LBcap, w->DBLcap})
        EXPECT_TRUE(caption->text().endsWith(QStringLiteral("(mm)"))) << caption->text().toStdString();
    EXPECT_EQ(w->RFcrvcap->text(), QStringLiteral("Frame curve"));
}

} // namespace
