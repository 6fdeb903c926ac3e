// The size correction of a job: radii and circumferences, an earlier correction taken off first,
// the limits, one-eyed jobs, a "," decimal mark; and the window that shows it (offscreen).

#include "app/sizecorrection.h"
#include "app/sizecorrfm.h"

#include "foundation/conversions.h"
#include "foundation/ui/scripteddialogs.h"
#include "platform/formatsettings.h"
#include "tracedata/omafile.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <ostream>

[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

constexpr int points = 100;

tradiilist circle(int radius)
{
    tradiilist shape;
    for (int i = 0; i < points; ++i)
        shape.addradiilist(i * 360.0 / points, radius);
    return shape;
}

int circof(int radius)
{
    tradiilist shape = circle(radius);
    shape.findcirc();
    return shape.fcirc;
}

// A job with circles of the given radii (a radius of 0: no such eye) and extra records before the
// trace; CIRC is then set to circ when given.
void makejob(tomafileobj &job, int right, int left, const QStringList &extra, const QString &circ = QString())
{
    tradiilist r = circle(right);
    tradiilist l = circle(left);
    QStringList list{QStringLiteral("REQ=FIL"), QStringLiteral("JOB=77"), QStringLiteral("DBL=18.00")};
    list += extra;
    ASSERT_TRUE(tradiilist::passradiilisttoomalist2(list, right ? &r : nullptr, left ? &l : nullptr, true));
    job.omalist = list;
    if (!circ.isEmpty())
        job.setomatag(QStringLiteral("CIRC"), circ);
    job.listtoomastr();
}

// Every radius of each eye of the job, as one set (a single value when the eye is a circle).
void expectradii(const tomafileobj &job, int right, int left)
{
    tradiilist scratch, r, l;
    scratch.extractradiilistfromomalist2(job.omalist, &r, &l, true);
    for (int i = 0; i < r.readcount(); ++i)
        ASSERT_EQ(r.extractradiuselement(i), right) << "right " << i;
    for (int i = 0; i < l.readcount(); ++i)
        ASSERT_EQ(l.extractradiuselement(i), left) << "left " << i;
    EXPECT_EQ(r.readcount(), right ? points : 0);
    EXPECT_EQ(l.readcount(), left ? points : 0);
}

QString twodp(int hundredths)
{
    return hundredthstodotstr(hundredths);
}

TEST(SizeCorrection, RadiiMoveAndTheRecordedCircumferenceFollows)
{
    struct row {
        const char *text;
        int delta; // hundredths
    } const rows[] = {{"0.50", 50}, {"-0.25", -25}, {"", 0}, {"0,20", 20}, {"2.00", 200}, {"-2.00", -200}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        tomafileobj job;
        makejob(job, 2500, 2520, {}, QStringLiteral("157.00;157.30"));
        tsizecorrection corr;
        corr.load(job);
        EXPECT_EQ(corr.rcirctext, QStringLiteral("157.00"));
        EXPECT_EQ(corr.lcirctext, QStringLiteral("157.30"));
        EXPECT_EQ(corr.rcalccirc, circof(2500));
        ASSERT_TRUE(corr.apply(QString::fromLatin1(r.text), job));
        expectradii(job, 2500 + r.delta, 2520 + r.delta);
        const int rdiff = circof(2500 + r.delta) - circof(2500);
        const int ldiff = circof(2520 + r.delta) - circof(2520);
        EXPECT_EQ(corr.rdiff, rdiff);
        EXPECT_EQ(corr.newlcirc, circof(2520 + r.delta));
        EXPECT_EQ(job.findvalue(QStringLiteral("CIRC")),
                  twodp(15700 + rdiff) + QLatin1Char(';') + twodp(15730 + ldiff));
        EXPECT_TRUE(job.omastr.contains(QStringLiteral("CIRC=") + job.findvalue(QStringLiteral("CIRC"))));
        EXPECT_EQ(job.findvalue(QStringLiteral("JOB")), QStringLiteral("77"));
    }
}

TEST(SizeCorrection, BeyondTwoMillimetresOrNoNumberIsRefusedAndTheJobKept)
{
    // Beyond the limits, and typos that are no number: nothing is applied.
    for (const char *text : {"2.01", "-2.01", "15", "abc", "0.2x", "1O.50", "99999999999", "../x", "1\n2"}) {
        SCOPED_TRACE(text);
        tomafileobj job;
        makejob(job, 2500, 2500, {});
        const QStringList before = job.omalist;
        tsizecorrection corr;
        corr.load(job);
        EXPECT_FALSE(corr.apply(QString::fromLatin1(text), job));
        EXPECT_EQ(job.omalist, before);
    }
}

TEST(SizeCorrection, EarlierCorrectionIsTakenOffFirst)
{
    // Traced at 25.00 mm, corrected by 0.50 before: the job holds 25.50 mm and the earlier values.
    tomafileobj job;
    makejob(
        job, 2550, 2550,
        {QStringLiteral("_B4CIRC=150.00;150.20"), QStringLiteral("_CORRECT=0.50"), QStringLiteral("_CORR=x")},
        QStringLiteral("153.14;153.34"));
    tsizecorrection corr;
    corr.load(job);
    EXPECT_EQ(corr.previouscorrection, QStringLiteral("0.50"));
    EXPECT_EQ(corr.rcirctext, QStringLiteral("150.00"));
    EXPECT_EQ(corr.lcirctext, QStringLiteral("150.20"));
    EXPECT_EQ(corr.rcalccirc, circof(2500));

    // The same correction again: the radii end where they were, the difference is against the
    // uncorrected shapes.
    ASSERT_TRUE(corr.apply(QStringLiteral("0.50"), job));
    expectradii(job, 2550, 2550);
    const int diff = circof(2550) - circof(2500);
    EXPECT_EQ(corr.rdiff, diff);
    EXPECT_EQ(job.findvalue(QStringLiteral("CIRC")),
              twodp(15000 + diff) + QLatin1Char(';') + twodp(15020 + diff));

    // No correction: the shapes and circumferences from before the first correction.
    ASSERT_TRUE(corr.apply(QStringLiteral("0"), job));
    expectradii(job, 2500, 2500);
    EXPECT_EQ(job.findvalue(QStringLiteral("CIRC")), QStringLiteral("150.00;150.20"));
}

TEST(SizeCorrection, OneEyedJobAndCommaDecimalMark)
{
    // A "," locale, as the user's and the system's settings.
    platform::FormatSettings comma;
    comma.decimalSeparator = QLatin1Char(',');
    comma.thousandSeparator = QLatin1Char('.');
    platform::ScopedUserFormatSettings scoped(comma);
    const platform::FormatSettings keptsystem = systemlocalecopy;
    systemlocalecopy = comma;
    struct restore {
        platform::FormatSettings kept;
        ~restore() { systemlocalecopy = kept; }
    } restoresystem{keptsystem};

    tomafileobj job;
    makejob(job, 2500, 0, {QStringLiteral("_B4CIRC=150.20;?"), QStringLiteral("_CORRECT=0.10")});
    tsizecorrection corr;
    corr.load(job);
    EXPECT_EQ(corr.rcirctext, QStringLiteral("150.20"));
    EXPECT_EQ(corr.lcalccirc, 0);
    ASSERT_TRUE(corr.apply(QStringLiteral("0,30"), job));
    EXPECT_EQ(corr.correction, 30);
    // The radii lose the earlier 0.10 and gain 0.30; only the traced eye is written back.
    expectradii(job, 2520, 0);
    EXPECT_EQ(job.omalist.filter(QStringLiteral("TRCFMT=")).size(), 1);
    const int diff = circof(2520) - circof(2490);
    EXPECT_EQ(corr.adjrcirc, 15020 + diff);
    EXPECT_TRUE(job.findvalue(QStringLiteral("CIRC")).startsWith(twodp(15020 + diff) + QLatin1Char(';')));
}

// ---- The window ------------------------------------------------------------------------------------------

class SizeCorrectionWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makejob(job, 2500, 2500, {}, QStringLiteral("157.00;157.00"));
        form.Shapecorr = {QStringLiteral("0.10"), QStringLiteral("0.20"), QStringLiteral("0.40"),
                          QStringLiteral("0.30")};
        form.OMA = &job;
        form.Jobname = QStringLiteral("Job%2F7");
    }

    QRadioButton *item(int index) { return qobject_cast<QRadioButton *>(form.Frametypegroup->button(index)); }

    tomafileobj job;
    TVCACorrectionfm form;
};

TEST_F(SizeCorrectionWindow, ShowingAppliesTheStartingCorrectionAndEditsApplyAtOnce)
{
    form.setframetypeindex(-1);
    form.Correction = QStringLiteral("0.50");
    form.show();
    EXPECT_TRUE(form.FormShown);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Adjust Trace Size"));
    EXPECT_EQ(form.Joblab->text(), QStringLiteral("Job/7"));
    EXPECT_TRUE(form.Frametyperg->isEnabled());
    EXPECT_EQ(form.RCirclab->text(), QStringLiteral("157.00"));
    const int diff = circof(2550) - circof(2500);
    EXPECT_EQ(form.RDifflab->text(), hundredthstostr(diff));
    EXPECT_EQ(form.AdjRCirclab->text(), hundredthstostr(15700 + diff));
    expectradii(job, 2550, 2550);

    // Out of range: the message, and the job keeps the last valid correction.
    form.Adjusted->setText(QStringLiteral("2.01"));
    EXPECT_FALSE(form.Errlab->isHidden());
    expectradii(job, 2550, 2550);
    form.Adjusted->setText(QStringLiteral("2.00"));
    EXPECT_TRUE(form.Errlab->isHidden());
    expectradii(job, 2700, 2700);

    // A frame type puts its correction in and applies it.
    item(3)->click();
    EXPECT_EQ(form.Adjusted->text(), QStringLiteral("0.40"));
    expectradii(job, 2540, 2540);
    item(2)->click();
    EXPECT_EQ(form.Adjusted->text(), QStringLiteral("0.30"));
    expectradii(job, 2530, 2530);

    // The close box is Cancel; the text typed last comes back, the edit is emptied without effect.
    form.close();
    EXPECT_EQ(form.result(), mrcancel);
    EXPECT_EQ(form.Correction, QStringLiteral("0.30"));
    EXPECT_TRUE(form.Adjusted->text().isEmpty());
    EXPECT_FALSE(form.FormShown);
    expectradii(job, 2530, 2530);

    // Shown again with a chosen frame type and no correction: the job stays as it is until OK.
    form.setframetypeindex(1);
    form.Correction.clear();
    form.show();
    EXPECT_FALSE(form.Frametyperg->isEnabled());
    EXPECT_EQ(form.Previouscorred->text(), QString());
    expectradii(job, 2530, 2530);
    form.OKbtn->click();
    EXPECT_EQ(form.result(), mrok);
}

TEST_F(SizeCorrectionWindow, ShownThroughTheDialogLayer)
{
    scripteddialogs dialogs;
    dialogs.answer(mrok);
    QWidget owner;
    QString correction = QStringLiteral("0.20");
    EXPECT_EQ(showsizecorrection(
                  form, &owner,
                  {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
                  correction, job, QStringLiteral("A")),
              mrok);
    EXPECT_EQ(dialogs.lastquestion().formname, QStringLiteral("VCACorrectionfm"));
    EXPECT_EQ(form.Shapecorr.rimlesscorr, QStringLiteral("3"));
    EXPECT_EQ(form.frametypeindex(), -1);
    EXPECT_EQ(correction, QStringLiteral("0.20"));
    EXPECT_EQ(form.OMA, nullptr);
}

} // namespace
