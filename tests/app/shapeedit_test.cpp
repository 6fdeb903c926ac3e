// The shape editor: the steps of Apply, refused side sizes, the copy it saves (with its _COPY record,
// moved holes and circumference), the changes carried to the other eye, Flip, the fixed area; and the
// window offscreen (a side, a rotation and a fixed area clicked on the picture, saved and reopened).

#include "app/editors/shapeedit.h"
#include "app/editors/shpeditfm.h"

#include "editorjobs.h"
#include "windowfixture.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/ui/scripteddialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using namespace editorjobs;

class ShapeEditTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override { programdecimalmark = QLatin1Char('.'); }

    QString job(const QStringList &records, const QString &name = QStringLiteral("123.oma"))
    {
        const QString path = root + name;
        EXPECT_TRUE(writerecords(path, records));
        return path;
    }
    static tshapeedits unchanged(tshapeedit &e)
    {
        const tshapesizes s = e.sizes();
        return {hundredthstostr(s.nasal),
                hundredthstostr(s.temporal),
                hundredthstostr(s.upper),
                hundredthstostr(s.lower),
                {},
                {},
                {}};
    }
    // Both shapes of a job file.
    static void shapesof(const QString &path, tradiilist &r, tradiilist &l)
    {
        tradiilist scratch;
        scratch.extractradiilistfromomafile2(path, &r, &l, true);
    }
};

TEST_F(ShapeEditTest, OverallRotateAndCircumferenceSteps)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l = eggshape(5000, 3200);
    tshapeedit e;
    e.load(job(jobrecords(&r, &l)));
    ASSERT_TRUE(e.loaded);
    const tshapesizes before = e.sizes();

    // 0.01 halves to 0: the sides are applied instead, and they are unchanged.
    tshapeedits edits = unchanged(e);
    edits.overall = QStringLiteral("0.01");
    ASSERT_EQ(e.apply(edits), tshapeedit::tresult::applied);
    EXPECT_EQ(e.sizes().a, before.a);
    EXPECT_TRUE(e.actionlist.isEmpty());
    EXPECT_FALSE(e.shapechanged);

    edits = unchanged(e);
    edits.overall = QStringLiteral("1.00");
    edits.rotate = QStringLiteral("5.00"); // applied alone: overall wins, the rotation only counts
    e.apply(edits);
    EXPECT_NEAR(e.sizes().a, before.a + 100, 3);
    EXPECT_NEAR(e.sizes().b, before.b + 100, 3);
    EXPECT_EQ(e.actionlist, QStringList{QStringLiteral("A=0.50")});
    EXPECT_EQ(e.totoverall, 50);
    EXPECT_EQ(e.totrotate, 500);

    edits = unchanged(e);
    edits.circchange = QStringLiteral("2.00");
    e.newlist.findcirc();
    const int circbefore = e.newlist.fcirc;
    e.apply(edits);
    EXPECT_EQ(e.actionlist.last(), QStringLiteral("C=2.00"));
    e.newlist.findcirc();
    EXPECT_NEAR(e.newlist.fcirc, circbefore + 200, 5);
}

TEST_F(ShapeEditTest, InvalidSideSizesAreRefused)
{
    tradiilist r = eggshape(5000, 3000);
    tshapeedit e;
    e.load(job(jobrecords(&r, nullptr)));
    const tshapesizes before = e.sizes();
    for (const char *bad : {"", " ", "abc", "0", "-1.00", "0.00"}) {
        SCOPED_TRACE(bad);
        tshapeedits edits = unchanged(e);
        edits.upper = QString::fromLatin1(bad);
        QString message;
        EXPECT_EQ(e.apply(edits, &message), tshapeedit::tresult::invalidside);
        EXPECT_TRUE(message.contains(QStringLiteral("Upper")));
        EXPECT_EQ(e.sizes().upper, before.upper);
    }
    // A one-off step needs no side sizes.
    tshapeedits edits;
    edits.rotate = QStringLiteral("1.00");
    EXPECT_EQ(e.apply(edits), tshapeedit::tresult::applied);
}

TEST_F(ShapeEditTest, SavedCopyHasTheEditAndMovedHoles)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l = eggshape(5000, 3000);
    const QStringList holes{QStringLiteral("DRILL=R;20.00;5.00;1.40;20.00;5.00;"),
                            QStringLiteral("DRILL=L;-20.00;5.00;1.40;-20.00;5.00;")};
    // The original was uploaded; its copy is a new job that was not.
    QStringList records = jobrecords(
        &r, &l, QStringList{QStringLiteral("FTYP=3"), QStringLiteral("_Uploaded=09/03/2024")} + holes);
    setlistvalue(records, QStringLiteral("CIRC"), QStringLiteral("160.00;160.00"));
    const QString path = job(records);
    const QByteArray original = filebytes(path);

    tshapeedit e;
    e.load(path);
    EXPECT_TRUE(e.drillshown);
    const tshapesizes before = e.sizes();
    tshapeedits edits = unchanged(e);
    edits.nasal = hundredthstostr(before.nasal + 100);
    ASSERT_EQ(e.apply(edits), tshapeedit::tresult::applied);
    EXPECT_TRUE(e.shapechanged);
    EXPECT_EQ(e.totnasal, 100);
    QString copy;
    ASSERT_TRUE(e.save(QStringLiteral("123"), false, true, false, &copy));
    EXPECT_EQ(copy, root + QStringLiteral("123(Copy).oma"));
    EXPECT_EQ(filebytes(path), original) << "the job itself is never written";

    const QStringList saved = filerecords(copy);
    const qsizetype copyat = indexoflabel(saved, u"_COPY");
    ASSERT_GE(copyat, 0);
    EXPECT_EQ(saved.at(copyat), QStringLiteral("_COPY=123"));
    EXPECT_EQ(copyat + 1, indexoflabel(saved, u"TRCFMT"));
    EXPECT_LT(indexoflabel(saved, u"_Uploaded"), 0);

    // Reopened: the edited eye is wider by the nasal change (centred again) and the holes on the
    // nasal side moved with it.
    tshapeedit again;
    again.load(copy);
    EXPECT_NEAR(again.sizes().a, before.a + 100, 3);
    QStringList lines;
    again.oma.extractdrilllines(lines);
    ASSERT_EQ(lines.size(), 2);
    drilllinedefn hole;
    hole.decodedrill(lines.at(0));
    EXPECT_NEAR(hole.startx, 2100, 3);
    EXPECT_EQ(hole.starty, 500);
    // The same shape in both eyes: the other eye is the mirror image of the edited one.
    tradiilist cr, cl;
    shapesof(copy, cr, cl);
    cr.findabed();
    cl.findabed();
    EXPECT_EQ(cr.a, cl.a);
    EXPECT_EQ(cr.nasal, cl.nasal);
}

TEST_F(ShapeEditTest, OtherEyeReplaysTheStepsOrMirrors)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l = eggshape(5300, 3300); // another circumference: the steps are replayed
    const QString path = job(jobrecords(&r, &l));
    tshapeedit e;
    e.load(path);
    ASSERT_FALSE(e.Originalsameshape);
    tshapeedits edits;
    edits.rotate = QStringLiteral("5.00");
    e.apply(edits);
    ASSERT_TRUE(e.save(QStringLiteral("123"), false, true, false));
    tradiilist cr, cl;
    shapesof(tshapeedit::copyname(path), cr, cl);
    tradiilist expected;
    shapesof(path, r, expected);
    expected.rotateshape(-5.0);
    expected.findabed();
    expected.centreshape();
    expected.findabed();
    cl.findabed();
    EXPECT_NEAR(cl.a, expected.a, 3);
    EXPECT_NEAR(cl.b, expected.b, 6);

    // One eye only: the copy holds that eye, unless Mirror adds its mirror image.
    const QString single = job(jobrecords(&r, nullptr), QStringLiteral("9.oma"));
    for (const bool mirror : {false, true}) {
        tshapeedit s;
        s.load(single);
        s.apply(unchanged(s));
        ASSERT_TRUE(s.save(QStringLiteral("9"), false, true, mirror));
        tradiilist sr, sl;
        shapesof(tshapeedit::copyname(single), sr, sl);
        EXPECT_GT(sr.readcount(), 10);
        EXPECT_EQ(sl.readcount() > 10, mirror);
    }
}

TEST_F(ShapeEditTest, CircumferenceFollowsTheComputedChange)
{
    tradiilist r = eggshape(5000, 3000);
    QStringList records = jobrecords(&r, nullptr);
    setlistvalue(records, QStringLiteral("CIRC"), QStringLiteral("150.00"));
    const QString path = job(records);
    tshapeedit e;
    e.load(path);
    EXPECT_EQ(e.origcirc, 15000);
    const int atload = e.origcalccirc;
    tshapeedits edits = unchanged(e);
    edits.overall = QStringLiteral("1.00");
    e.apply(edits);
    ASSERT_TRUE(e.save(QStringLiteral("123"), false, true, false));
    tradiilist after = e.newlist;
    after.findcirc();
    const QStringList saved = filerecords(tshapeedit::copyname(path));
    QString value, right, left;
    findnamevalue(saved, QStringLiteral("CIRC"), value);
    splitrightleft(value, right, left);
    EXPECT_NEAR(strtohundredths(right), 15000 + after.fcirc - atload, 2);
}

TEST_F(ShapeEditTest, FlipMovesTheShapeEvenFromTheEmptyEye)
{
    tradiilist r = eggshape(5000, 3000);
    const QString path =
        job(jobrecords(&r, nullptr, {QStringLiteral("DRILL=R;20.00;5.00;1.40;20.00;5.00;")}));
    tshapeedit e;
    e.load(path);
    ASSERT_TRUE(e.flipshown);
    e.seteye(false); // the window was on the empty left eye
    ASSERT_TRUE(e.flip());
    EXPECT_TRUE(e.usingleft);
    ASSERT_TRUE(e.save(QStringLiteral("123"), false, true, false));
    tradiilist cr, cl;
    shapesof(tshapeedit::copyname(path), cr, cl);
    EXPECT_EQ(cr.readcount(), 0);
    EXPECT_GT(cl.readcount(), 10);
    QStringList lines;
    tomafileobj copy;
    copy.readomafile(tshapeedit::copyname(path));
    copy.omastrtolist();
    copy.extractdrilllines(lines);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("DRILL=L;-20.00;5.00")));

    tradiilist l = eggshape(5000, 3000);
    tshapeedit both;
    both.load(job(jobrecords(&r, &l), QStringLiteral("two.oma")));
    EXPECT_FALSE(both.flipshown);
    EXPECT_FALSE(both.flip());
}

TEST_F(ShapeEditTest, FixedAreaKeepsItsPointsOnSideChanges)
{
    tradiilist r = eggshape(5000, 3000);
    tshapeedit e;
    e.load(job(jobrecords(&r, nullptr)));
    const tradiilist loaded = e.newlist;
    e.setfixedarea(300, 60); // across 0 degrees, the nasal side
    tshapeedits edits = unchanged(e);
    edits.nasal = hundredthstostr(e.sizes().nasal + 200);
    edits.upper = hundredthstostr(e.sizes().upper + 100);
    e.apply(edits);
    EXPECT_EQ(e.newlist.findradiusforangle(0), loaded.findradiusforangle(0));
    EXPECT_EQ(e.newlist.findradiusforangle(30), loaded.findradiusforangle(30));
    EXPECT_GT(e.newlist.findradiusforangle(90), loaded.findradiusforangle(90));
}

TEST_F(ShapeEditTest, UnreadableJobGivesEmptyShapes)
{
    tshapeedit e;
    e.load(root + QStringLiteral("missing.oma"));
    EXPECT_FALSE(e.loaded);
    EXPECT_EQ(e.sizes().nasal, 0);
    tshapeedits edits;
    EXPECT_EQ(e.apply(edits), tshapeedit::tresult::applied) << "nothing to refuse on an empty shape";
}

TEST_F(ShapeEditTest, WindowEditsRotatesFixesAndSaves)
{
    scripteddialogs dialogs;
    tradiilist r = eggshape(5000, 3000);
    tradiilist l = eggshape(5400, 3300);
    const QString path = job(jobrecords(&r, &l, {QStringLiteral("DRILL=B;20.00;5.00;1.40;20.00;5.00;")}));
    TShpEditfm w;
    w.filenamelab->setText(path);
    w.Referencelab->setText(QStringLiteral("123"));
    w.show();
    ASSERT_EQ(w.Nasaled->text(), hundredthstostr(w.edit.sizes().nasal));
    EXPECT_FALSE(w.Fliplab->isVisible());

    // An empty side is refused with a message and changes nothing.
    const QString upper = w.Uppered->text();
    w.Uppered->clear();
    dialogs.answer(mrok);
    EXPECT_FALSE(w.ApplybtnClick());
    EXPECT_TRUE(dialogs.lastquestion().message.contains(QStringLiteral("Upper")));
    w.Uppered->setText(upper);

    // A fixed area clicked on the picture: start, then end.
    w.Fixchk->setChecked(true);
    EXPECT_EQ(w.Fixlab->text(), "Click start of fix area");
    QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(200, 60));
    EXPECT_EQ(w.Fixlab->text(), "Click end of fix area");
    QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(200, 160));
    EXPECT_EQ(w.fixarea.fixaction, tfixobj::done);
    EXPECT_NE(w.edit.newlist.fixstart, w.edit.newlist.fixend);

    const int nasal = w.edit.sizes().nasal;
    w.Uppered->setText(hundredthstostr(w.edit.sizes().upper + 150));
    ASSERT_TRUE(w.ApplybtnClick());
    EXPECT_TRUE(w.OriginalShapelab->isVisible());
    w.Rotateed->setText(QStringLiteral("3.00"));
    ASSERT_TRUE(w.ApplybtnClick());
    EXPECT_TRUE(w.Rotateed->text().isEmpty());
    const tradiilist edited = w.edit.newlist;
    QTest::mouseClick(w.Savebtn, Qt::LeftButton);
    EXPECT_EQ(w.result(), mrok);
    EXPECT_TRUE(w.filenamelab->text().isEmpty());

    tshapeedit again;
    again.load(tshapeedit::copyname(path));
    tradiilist expected = edited;
    expected.centreshape();
    for (const double angle : {10.0, 95.0, 180.0, 275.0})
        EXPECT_NEAR(again.newlist.findradiusforangle(angle), expected.findradiusforangle(angle), 4) << angle;
    EXPECT_NEAR(again.sizes().nasal, nasal, 300);
    QStringList lines;
    again.oma.extractdrilllines(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("DRILL=B;20.00;5.00;1.40;20.00;5.00;")});
}

TEST_F(ShapeEditTest, WindowAsksBeforeSavingAJobChangedOnDisk)
{
    scripteddialogs dialogs;
    tradiilist r = eggshape(5000, 3000);
    const QString path = job(jobrecords(&r, nullptr));
    TShpEditfm w;
    w.filenamelab->setText(path);
    w.Referencelab->setText(QStringLiteral("123"));
    w.show();
    tradiilist other = eggshape(4800, 2800);
    writerecords(path, jobrecords(&other, nullptr)); // a new trace under the same number
    dialogs.answer(mrno);
    w.SavebtnClick();
    EXPECT_TRUE(dialogs.lastquestion().message.contains(QStringLiteral("changed on disk")));
    EXPECT_FALSE(QFile::exists(tshapeedit::copyname(path)));
    EXPECT_TRUE(w.isVisible());
    w.ClosebtnClick();
    EXPECT_EQ(w.result(), mrcancel);
}

TEST_F(ShapeEditTest, WindowDrillEditorChangesReachTheCopy)
{
    scripteddialogs dialogs;
    QDir().mkpath(local);
    tradiilist r = eggshape(5000, 3000);
    const QString path = job(
        jobrecords(&r, nullptr, {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;20.00;5.00;1.40;;;")}));
    const QByteArray original = filebytes(path);
    TShpEditfm w;
    QString edited;
    // The DRILLE editor stands in: it changes the holes of the scratch job it is given.
    w.rundrilleeditor = [&edited](const QString &scratch, const QString &) {
        edited = scratch;
        tomafileobj oma;
        oma.readomafile(scratch);
        oma.omastrtolist();
        oma.loaddrilllines({QStringLiteral("DRILLE=R;C;18.00;4.00;1.60;;;;0;F;0;0")});
        oma.listtoomastr();
        return oma.writeomafile(scratch);
    };
    w.filenamelab->setText(path);
    w.Referencelab->setText(QStringLiteral("123"));
    w.show();
    ASSERT_TRUE(w.Drillgb->isVisible());
    EXPECT_FALSE(w.ApplyOthereyechk->isEnabled());
    w.DrillEBtn->click();
    EXPECT_TRUE(edited.endsWith(QStringLiteral("/drillapply.oma")));
    EXPECT_EQ(w.result(), mrok);
    EXPECT_EQ(filebytes(path), original);
    QStringList lines;
    tomafileobj copy;
    copy.readomafile(tshapeedit::copyname(path));
    copy.omastrtolist();
    copy.extractdrilllines(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("DRILLE=R;C;18.00;4.00;1.60;;;;0;F;0;0")});
}

} // namespace
