// The shape editor: the steps of Apply, refused side sizes, the copy it saves (with its _COPY record,
// moved holes and circumference), the changes carried to the other eye (its same side, centred, its
// circumference), holes that keep their distance to their edges, Flip, the fixed area; and the window
// offscreen (a side, a rotation and a fixed area clicked on the picture, saved and reopened; captions
// beside their fields at every size; a hole added in the DRILL editor reaching the copy).

#include "app/editors/drilleditfm.h"
#include "app/editors/editorwindows.h"
#include "app/editors/shapeedit.h"
#include "app/editors/shpeditfm.h"

#include "editorjobs.h"
#include "windowfixture.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/scripteddialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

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
    // A rimless job whose eyes differ in size and circumference (the left one the mirror image of a
    // larger egg, so its bulge is on its nasal side too), with holes on both eyes: near the nasal edge
    // above the centre line and near the temporal edge below it.
    static QStringList twoeyejob()
    {
        tradiilist r = eggshape(5000, 3000);
        tradiilist l;
        l.mirrorshape(eggshape(5300, 3200));
        QStringList records = jobrecords(&r, &l,
                                         {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;22.00;5.00;1.40"),
                                          QStringLiteral("DRILL=R;-22.00;-6.00;1.40"),
                                          QStringLiteral("DRILL=L;-23.50;5.00;1.40"),
                                          QStringLiteral("DRILL=L;23.50;-6.00;1.40")});
        setlistvalue(records, QStringLiteral("CIRC"), QStringLiteral("160.00;170.00"));
        return records;
    }
    // The recorded circumference of each eye in a job file.
    static void recordedcircs(const QString &path, int &right, int &left)
    {
        QString value, r, l;
        findnamevalue(filerecords(path), QStringLiteral("CIRC"), value);
        splitrightleft(value, r, l);
        right = strtohundredths(r);
        left = strtohundredths(l);
    }
    // Each hole's distance to the edge of the box half it lies in, across and up or down, measured on
    // the shape of its own eye.
    static QList<QPoint> edgedistances(const QString &path)
    {
        tradiilist r, l;
        shapesof(path, r, l);
        r.findabed();
        l.findabed();
        QStringList lines;
        tomafileobj oma;
        oma.readomafile(path);
        oma.omastrtolist();
        oma.extractdrilllines(lines);
        QList<QPoint> distances;
        for (const QString &line : std::as_const(lines)) {
            drilllinedefn hole;
            hole.decodedrill(line);
            const tradiilist &s = hole.eyecode == QLatin1Char('L') ? l : r;
            distances << QPoint(s.a / 2 - std::abs(hole.startx), s.b / 2 - std::abs(hole.starty));
        }
        return distances;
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

    // Reopened: the edited eye is wider by the nasal change (centred again) and the hole on the
    // nasal side moved with its edge, half the change away from the new box centre.
    tshapeedit again;
    again.load(copy);
    EXPECT_NEAR(again.sizes().a, before.a + 100, 3);
    QStringList lines;
    again.oma.extractdrilllines(lines);
    ASSERT_EQ(lines.size(), 2);
    drilllinedefn hole;
    hole.decodedrill(lines.at(0));
    EXPECT_NEAR(hole.startx, 2050, 3);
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

// Eyes of different circumference: a side change reaches the same side of the other eye, whichever eye
// is edited; that eye is centred and its recorded circumference follows. The shapes hold both eyes as
// seen from the front, so a right eye's nasal side is its positive-x half and a left eye's the other.
TEST_F(ShapeEditTest, OtherEyeTakesTheSameSideCentredWithItsCircumference)
{
    for (const bool editright : {true, false}) {
        SCOPED_TRACE(editright ? "right edited" : "left edited");
        const QString path = job(twoeyejob(), editright ? QStringLiteral("r.oma") : QStringLiteral("l.oma"));
        int recordedright = 0, recordedleft = 0;
        recordedcircs(path, recordedright, recordedleft);
        tshapeedit e;
        e.seteye(editright);
        e.load(path);
        ASSERT_FALSE(e.Originalsameshape);
        const tradiilist edited = e.edited();
        const tradiilist other = e.otherlist();
        // The bulge of both eggs is on their nasal side.
        EXPECT_GT(e.sizes().nasal, e.sizes().temporal + 100);
        tshapeedits edits = unchanged(e);
        edits.nasal = hundredthstostr(e.sizes().nasal + 196);
        ASSERT_EQ(e.apply(edits), tshapeedit::tresult::applied);
        ASSERT_TRUE(e.save(QStringLiteral("123"), false, true, false));

        tradiilist cr, cl;
        shapesof(tshapeedit::copyname(path), cr, cl);
        for (const bool theother : {false, true}) {
            SCOPED_TRACE(theother ? "other eye" : "edited eye");
            const bool right = editright != theother;
            tradiilist expected = theother ? other : edited;
            if (right)
                expected.adjustshapebyquadrant(196, 0, 0, 0);
            else
                expected.adjustshapebyquadrant(0, 196, 0, 0);
            expected.centreshape();
            const tradiilist &got = right ? cr : cl;
            for (const double angle : {0.0, 30.0, 90.0, 150.0, 180.0, 210.0, 270.0, 330.0})
                EXPECT_NEAR(got.findradiusforangle(angle), expected.findradiusforangle(angle), 4) << angle;
        }
        tradiilist &saved = editright ? cl : cr;
        saved.findabed();
        EXPECT_LE(std::abs(saved.nasal - saved.temporal), 2) << "centred across";
        EXPECT_LE(std::abs(saved.upper - saved.lower), 2) << "centred up and down";

        tradiilist loaded = other;
        loaded.findcirc();
        saved.findcirc();
        int copyright = 0, copyleft = 0;
        recordedcircs(tshapeedit::copyname(path), copyright, copyleft);
        const int recorded = editright ? recordedleft : recordedright;
        ASSERT_NE(recorded, 0);
        EXPECT_GT(saved.fcirc - loaded.fcirc, 150);
        EXPECT_NEAR(editright ? copyleft : copyright, recorded + saved.fcirc - loaded.fcirc, 2);
    }
}

// A side change keeps every hole at its distance to the edge it is measured from, on both eyes.
TEST_F(ShapeEditTest, HolesKeepTheirDistanceToTheirEdgesOnBothEyes)
{
    const QString path = job(twoeyejob());
    const QList<QPoint> before = edgedistances(path);
    ASSERT_EQ(before.size(), 4);
    tshapeedit e;
    e.load(path);
    ASSERT_TRUE(e.drillshown);
    tshapeedits edits = unchanged(e);
    edits.nasal = hundredthstostr(e.sizes().nasal + 196);
    edits.lower = hundredthstostr(e.sizes().lower + 80);
    ASSERT_EQ(e.apply(edits), tshapeedit::tresult::applied);
    ASSERT_TRUE(e.save(QStringLiteral("123"), false, true, false));
    const QList<QPoint> after = edgedistances(tshapeedit::copyname(path));
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(after.at(i).x(), before.at(i).x(), 3);
        EXPECT_NEAR(after.at(i).y(), before.at(i).y(), 3);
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

// Every caption stays beside its own field when the form resizer scales the window: at the size it
// opens with and larger.
TEST_F(ShapeEditTest, WindowCaptionsStayBesideTheirFields)
{
    tradiilist r = eggshape(5000, 3000);
    const QString path = job(jobrecords(&r, nullptr));
    TShpEditfm w;
    w.filenamelab->setText(path);
    w.show();
    w.FormActivate();
    ASSERT_NE(w.FormResizer, nullptr);
    QList<QLabel *> captions;
    for (QLabel *label : w.findChildren<QLabel *>())
        if (qobject_cast<QLineEdit *>(label->buddy()))
            captions << label;
    ASSERT_EQ(captions.size(), 8);
    for (const QSize size : {QSize(745, 452), QSize(1000, 607), QSize(1400, 850)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.size(), size);
        int shown = 0;
        for (QLabel *caption : std::as_const(captions)) {
            QWidget *field = caption->buddy();
            if (!field->isVisible())
                continue;
            ++shown;
            SCOPED_TRACE(caption->text().toStdString());
            const QRect c(caption->mapTo(&w, QPoint(0, 0)), caption->size());
            const QRect f(field->mapTo(&w, QPoint(0, 0)), field->size());
            EXPECT_GE(c.center().y(), f.top());
            EXPECT_LE(c.center().y(), f.bottom());
            EXPECT_LT(c.right(), f.left());
            EXPECT_GT(caption->sizeHint().width(), 0);
            EXPECT_GE(c.width(), caption->minimumSizeHint().width()) << "the whole caption shows";
        }
        EXPECT_EQ(shown, 7);
    }
    w.ClosebtnClick();
}

// Shows the forms the windows open modally and lets the test work in them as the user would.
class formdriver : public dialogprovider
{
public:
    std::function<void(QDialog *)> work;
    QStringList messages;

    int execute(tdialogrequest &request) override
    {
        messages << request.message;
        return mrok;
    }
    int showblocked(QWidget *, QDialog *dialog) override
    {
        dialog->show();
        if (work)
            work(dialog);
        if (dialog->isVisible())
            dialog->reject();
        return dialog->result();
    }
};

// A hole added in the DRILL editor opened from the shape editor is in the copy the shape editor saves.
TEST_F(ShapeEditTest, WindowHoleAddedWithDrillReachesTheCopy)
{
    QDir().mkpath(local);
    tradiilist r = eggshape(5000, 3000);
    const QString path =
        job(jobrecords(&r, nullptr, {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;20.00;5.00;1.40")}));
    formdriver driver;
    dialogprovideroverride installed(&driver);
    QWidget owner;
    teditorwindows editors(&owner);
    driver.work = [](QDialog *dialog) {
        auto *drill = qobject_cast<TDrilleditfm *>(dialog);
        ASSERT_NE(drill, nullptr);
        // A click on the picture adds a hole there and writes it into the job at once.
        QTest::mouseClick(drill->Image1, Qt::LeftButton, {},
                          QPoint(drill->Image1->width() / 2 - 40, drill->Image1->height() / 2 - 20));
        drill->Closebtn->click();
    };
    TShpEditfm *w = editors.shapeeditorform();
    w->filenamelab->setText(path);
    w->Referencelab->setText(QStringLiteral("123"));
    w->show();
    ASSERT_TRUE(w->Drillgb->isVisible());
    w->Drillbtn->click();

    QStringList jobholes;
    tomafileobj oma;
    ASSERT_TRUE(oma.readomafile(path));
    oma.omastrtolist();
    oma.extractdrilllines(jobholes);
    ASSERT_GT(jobholes.size(), 1) << "the DRILL editor added a hole to the job";
    // The shape editor saves its copy and closes, as it does after the DRILLE editor.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), mrok);
    if (w->isVisible())
        w->Savebtn->click();
    QStringList copyholes;
    tomafileobj copy;
    ASSERT_TRUE(copy.readomafile(tshapeedit::copyname(path)));
    copy.omastrtolist();
    copy.extractdrilllines(copyholes);
    EXPECT_EQ(copyholes, jobholes);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(QLatin1Char('|')).toStdString();
}

} // namespace
