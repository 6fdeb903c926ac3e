// The shape editor: the steps of Apply, refused side sizes, the copy it saves (with its _COPY record,
// moved holes and circumference), the changes carried to the other eye (its same side, centred, its
// circumference), holes that keep their distance to their edges, Flip, the fixed area; and the window
// offscreen (a side, a rotation and a fixed area clicked on the picture, saved and reopened; captions
// beside their fields and a picture that grows, at every size; Enter applying; "Discard Changes?" on
// closing and on choosing the other eye; a hole added in either drill-hole editor reaching the copy Save
// would write; no copy without a shape or with a hole outside its lens). Every road over every kind of
// job is checked together in editorroads_test.cpp.

#include "app/editors/drilleditfm.h"
#include "app/editors/editorwindows.h"
#include "app/editors/shapeedit.h"
#include "app/editors/shpeditfm.h"
#include "app/sizecorrection.h"
#include "app/tracereference.h"
#include "app/uploadroutes.h"
#include "tracedata/holeplace.h"

#include "editorjobs.h"
#include "windowfixture.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/scripteddialogs.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>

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
    // A rimless job whose right eye is 25.00 on its nasal side and 23.08 on its temporal side (HBOX
    // 48.08), with the left eye its mirror image; the recorded circumferences differ, so the changes are
    // replayed on the other eye. One hole on each eye, on its nasal side.
    static QStringList rimlessjob(bool rimless = true)
    {
        tradiilist r = eggshape(4616, 3000, 192);
        tradiilist l;
        l.mirrorshape(r);
        QStringList extra{QStringLiteral("DRILL=R;10.00;5.00;1.40"),
                          QStringLiteral("DRILL=L;-10.00;5.00;1.40")};
        if (rimless)
            extra.prepend(QStringLiteral("FTYP=3"));
        QStringList records = jobrecords(&r, &l, extra);
        setlistvalue(records, QStringLiteral("CIRC"), QStringLiteral("128.08;128.60"));
        return records;
    }
    // The holes of a job file, decoded (eye, start, diameter) and sorted: the DRILLE editor writes the
    // holes it shows as DRILLE lines.
    static QStringList holesof(const QStringList &records)
    {
        tomafileobj oma;
        oma.omalist = records;
        QStringList lines, holes;
        oma.extractdrilllines(lines);
        for (const QString &line : std::as_const(lines)) {
            drilllinedefn hole;
            hole.decodedrill(line);
            holes << QStringLiteral("%1 %2 %3 %4")
                         .arg(hole.eyecode)
                         .arg(hole.startx)
                         .arg(hole.starty)
                         .arg(hole.diameter);
        }
        holes.sort();
        return holes;
    }
    // A job file's records without its holes.
    static QStringList withoutholes(const QStringList &records)
    {
        tomafileobj oma;
        oma.omalist = records;
        oma.loaddrilllines({});
        return oma.omalist;
    }
    static void open(TShpEditfm &w, const QString &path)
    {
        w.filenamelab->setText(path);
        w.Referencelab->setText(QStringLiteral("123"));
        w.show();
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

// A fixed area is set only while "Set Fixed Area" is ticked: on every road that unticks it (by hand, and
// through Reload and a change of eye, which untick it as they load the job) a click on the picture that
// was waiting for its start point sets none afterwards, so the copy takes the side changes whole; the
// fixed area ticked and clicked keeps its stretch.
TEST_F(ShapeEditTest, PictureClicksSetNoFixedAreaOnceTheBoxIsUnticked)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l = eggshape(5400, 3300);
    const QString path = job(jobrecords(&r, &l));
    // Nasal and temporal both 2.00 larger, with the clicks (if any) on the temporal side of the picture.
    auto saved = [&](const std::function<void(TShpEditfm &)> &road) {
        scripteddialogs dialogs;
        QFile::remove(tshapeedit::copyname(path));
        TShpEditfm w;
        open(w, path);
        road(w);
        QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(30, 60));
        QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(30, 160));
        w.Nasaled->setText(hundredthstostr(w.edit.sizes().nasal + 200));
        w.Temporaled->setText(hundredthstostr(w.edit.sizes().temporal + 200));
        w.SavebtnClick();
        EXPECT_EQ(w.result(), mrok);
        tshapeedit copy;
        copy.load(tshapeedit::copyname(path));
        return copy.sizes().a;
    };
    const int whole = saved([](TShpEditfm &) {});
    EXPECT_NEAR(whole, r.a + 400, 4);
    const struct {
        const char *road;
        std::function<void(TShpEditfm &)> untick;
    } roads[] = {
        {"unticked by hand",
         [](TShpEditfm &w) {
             w.Fixchk->setChecked(true);
             w.Fixchk->setChecked(false);
         }},
        {"Reload",
         [](TShpEditfm &w) {
             w.Fixchk->setChecked(true);
             w.Reloadbtn->click();
         }},
        {"other eye and back",
         [](TShpEditfm &w) {
             w.Fixchk->setChecked(true);
             w.Leftchk->setChecked(true);
             w.Rightchk->setChecked(true);
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        EXPECT_EQ(saved(road.untick), whole);
    }
    // Ticked, the same clicks hold the temporal side where it was.
    EXPECT_LT(saved([](TShpEditfm &w) { w.Fixchk->setChecked(true); }), whole - 100);
}

// "Set Fixed Area" left ticked when the window closed, or when the job is read again (Reload, the other
// eye), goes with the shape it was clicked on: the window shown again starts without it and says
// nothing about the sizes the fields held for the shape before.
TEST_F(ShapeEditTest, AFixedAreaLeftTickedGoesWithItsShapeWithoutAWord)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l = eggshape(5400, 3300);
    const QString path = job(jobrecords(&r, &l));
    const struct {
        const char *road;
        std::function<void(TShpEditfm &)> again;
    } roads[] = {{"closed and shown again",
                  [this, &path](TShpEditfm &w) {
                      w.Closebtn->click();
                      ASSERT_FALSE(w.isVisible());
                      open(w, path);
                  }},
                 {"Reload", [](TShpEditfm &w) { w.Reloadbtn->click(); }},
                 {"other eye", [](TShpEditfm &w) { w.Leftchk->setChecked(true); }}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        scripteddialogs dialogs;
        TShpEditfm w;
        open(w, path);
        w.Fixchk->setChecked(true);
        QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(30, 60));
        QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(30, 160));
        ASSERT_TRUE(w.edit.newlist.hasfixedarea());
        ASSERT_TRUE(w.Fixchk->isChecked());
        road.again(w);
        for (const auto &question : dialogs.questions())
            ADD_FAILURE() << "said: " << question.message.toStdString();
        EXPECT_FALSE(w.Fixchk->isChecked());
        EXPECT_FALSE(w.edit.newlist.hasfixedarea());
        EXPECT_FALSE(w.edit.modified);
        // Clicks on the picture set no fixed area until the box is ticked again.
        QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(30, 60));
        QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(30, 160));
        EXPECT_FALSE(w.edit.newlist.hasfixedarea());
    }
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

// A retrace saved while the window is open is not read in place of the shape shown by a tick of the
// other eye without a question: No keeps the eye and what it shows, Yes reads the new trace.
TEST_F(ShapeEditTest, WindowAsksBeforeAnotherEyeReadsAJobChangedOnDisk)
{
    scripteddialogs dialogs;
    tradiilist r = eggshape(5000, 3000);
    const QString path = job(jobrecords(&r, &r));
    TShpEditfm w;
    w.filenamelab->setText(path);
    w.Referencelab->setText(QStringLiteral("123"));
    w.show();
    ASSERT_TRUE(w.Rightchk->isChecked());
    const QString nasal = w.Nasaled->text();
    tradiilist other = eggshape(4400, 2600);
    ASSERT_TRUE(writerecords(path, jobrecords(&other, &other))); // a retrace under the same number
    const qsizetype asked = dialogs.questions().size();
    dialogs.answer(mrno);
    w.Leftchk->setChecked(true);
    ASSERT_EQ(dialogs.questions().size(), asked + 1);
    EXPECT_TRUE(dialogs.lastquestion().message.contains(QStringLiteral("changed on disk")));
    EXPECT_TRUE(w.Rightchk->isChecked());
    EXPECT_FALSE(w.Leftchk->isChecked());
    EXPECT_TRUE(w.edit.usingright);
    EXPECT_EQ(w.Nasaled->text(), nasal);

    dialogs.answer(mryes);
    w.Leftchk->setChecked(true);
    EXPECT_EQ(dialogs.questions().size(), asked + 2);
    EXPECT_TRUE(w.edit.usingleft);
    EXPECT_NE(w.Nasaled->text(), nasal) << "the retrace is read";
    // Read again, the job is as shown: the way back asks nothing.
    w.Rightchk->setChecked(true);
    EXPECT_EQ(dialogs.questions().size(), asked + 2);
    w.ClosebtnClick();
}

// The copy's picture (Create jpeg on save) is a member of the copy's family: when it cannot take its
// name the box names the picture.
TEST_F(ShapeEditTest, WindowSaysAPictureOfTheCopyThatCannotBeWritten)
{
    scripteddialogs dialogs;
    tradiilist r = eggshape(5000, 3000);
    const QString path = job(jobrecords(&r, nullptr));
    const QString picture = tshapeedit::copyname(path) + QStringLiteral(".jpeg");
    ASSERT_TRUE(QDir().mkpath(picture + QStringLiteral("/inside"))); // a folder stands in its way
    TShpEditfm w;
    w.filenamelab->setText(path);
    w.Referencelab->setText(QStringLiteral("123"));
    w.show();
    w.CreateJpegOnSaveChk->setChecked(true);
    dialogs.answer(mrok);
    w.SavebtnClick();
    ASSERT_FALSE(dialogs.questions().isEmpty());
    EXPECT_TRUE(dialogs.lastquestion().message.startsWith(QStringLiteral("Could not write ")));
    EXPECT_TRUE(dialogs.lastquestion().message.contains(QFileInfo(picture).fileName()))
        << dialogs.lastquestion().message.toStdString();
    EXPECT_TRUE(w.isVisible());
    w.ClosebtnClick();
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

// Either drill-hole editor opened from the shape editor works on the shape being edited, with its
// moved holes, and the copy it leaves is the one Save writes for the same edit plus the hole the
// editor added; the job itself is never written.
TEST_F(ShapeEditTest, DrillRoadsWriteWhatSaveWritesPlusTheAddedHole)
{
    QDir().mkpath(local);
    const QString path = job(rimlessjob());
    const QByteArray original = filebytes(path);
    const QString copy = tshapeedit::copyname(path);
    QStringList saved;
    {
        TShpEditfm w;
        open(w, path);
        ASSERT_EQ(w.Nasaled->text(), "25.00");
        w.Nasaled->setText(QStringLiteral("25.50"));
        ASSERT_TRUE(w.ApplybtnClick());
        w.Savebtn->click();
        ASSERT_EQ(w.result(), mrok);
        saved = filerecords(copy);
    }
    QString hbox;
    findnamevalue(saved, QStringLiteral("HBOX"), hbox);
    EXPECT_EQ(hbox, "48.58;48.58");
    EXPECT_EQ(holesof(saved),
              (QStringList{QStringLiteral("L -1025 500 140"), QStringLiteral("R 1025 500 140")}));

    for (const bool drille : {false, true}) {
        SCOPED_TRACE(drille ? "DrillE" : "Drill");
        ASSERT_TRUE(QFile::remove(copy));
        formdriver driver;
        dialogprovideroverride installed(&driver);
        QWidget owner;
        teditorwindows editors(&owner);
        QString added;
        driver.work = [&added](QDialog *dialog) {
            auto *editor = qobject_cast<tdrilleditwindow *>(dialog);
            ASSERT_NE(editor, nullptr);
            // The shape being edited, 0.50 wider, with its moved holes.
            editor->edit.shape.findabed();
            EXPECT_EQ(editor->edit.shape.a, 4858);
            EXPECT_EQ(editor->rowcontrols[0].fields[0]->text(), "10.25");
            // A click about 10 mm nasal and 5 mm up of the centre, inside the lens whatever the
            // picture's size (the picture spans 80 mm).
            const int width = editor->Image1->width();
            const int dx = width / 8, dy = width / 16;
            QTest::mouseClick(editor->Image1, Qt::LeftButton, {},
                              QPoint(width / 2 - dx, editor->Image1->height() / 2 - dy));
            added = QStringLiteral("B %1 %2 140")
                        .arg(int(std::nearbyint(-double(dx) / width * 8000)))
                        .arg(int(std::nearbyint(double(dy) / width * 8000)));
            if (editor->Applybtn->isVisible())
                editor->Applybtn->click();
            editor->Closebtn->click();
        };
        TShpEditfm *w = editors.shapeeditorform();
        open(*w, path);
        w->Nasaled->setText(QStringLiteral("25.50"));
        ASSERT_TRUE(w->ApplybtnClick());
        (drille ? w->DrillEBtn : w->Drillbtn)->click();
        EXPECT_EQ(w->result(), mrok);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(filebytes(path), original);
        const QStringList written = filerecords(copy);
        EXPECT_EQ(withoutholes(written), withoutholes(saved));
        QStringList expected = holesof(saved) << added;
        expected.sort();
        EXPECT_EQ(holesof(written), expected);
        EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(QLatin1Char('|')).toStdString();
    }
}

// Enter in a value field applies it, on a rimless job as on any other: the drill-hole editors open
// only when their button is pressed.
TEST_F(ShapeEditTest, EnterInAFieldAppliesIt)
{
    for (const bool rimless : {true, false}) {
        SCOPED_TRACE(rimless ? "rimless" : "full rim");
        scripteddialogs dialogs;
        const QString path =
            job(rimlessjob(rimless), rimless ? QStringLiteral("3.oma") : QStringLiteral("1.oma"));
        TShpEditfm w;
        int opened = 0;
        w.rundrilleditor = w.rundrilleeditor = [&opened](const QString &, const QString &) {
            ++opened;
            return true;
        };
        open(w, path);
        ASSERT_EQ(w.Drillgb->isVisible(), rimless);
        w.Nasaled->setFocus();
        w.Nasaled->setText(QStringLiteral("25.50"));
        QTest::keyClick(w.Nasaled, Qt::Key_Return);
        EXPECT_EQ(w.edit.sizes().nasal, 2550);
        w.Overalled->setText(QStringLiteral("1.00"));
        QTest::keyClick(w.Overalled, Qt::Key_Enter);
        EXPECT_EQ(w.edit.actionlist, QStringList{QStringLiteral("A=0.50")});
        EXPECT_EQ(opened, 0);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(QFile::exists(tshapeedit::copyname(path)));
        dialogs.answer(mryes);
        w.ClosebtnClick();
    }
}

// "Mirror to other eye" replaces the other eye's own trace: it is chosen for the job in hand, and the
// reused window shows each job with it clear, so the next job saves as in a window never used.
TEST_F(ShapeEditTest, MirrorStartsClearForEachJob)
{
    const QString first = job(rimlessjob(), QStringLiteral("1.oma"));
    const QString second = job(rimlessjob(), QStringLiteral("2.oma"));
    auto overall = [this, second](TShpEditfm &w) {
        open(w, second);
        w.Overalled->setText(QStringLiteral("1.00"));
        w.Savebtn->click();
        EXPECT_EQ(w.result(), mrok);
        const QByteArray bytes = filebytes(tshapeedit::copyname(second));
        QFile::remove(tshapeedit::copyname(second));
        return bytes;
    };
    TShpEditfm fresh;
    const QByteArray expected = overall(fresh);
    ASSERT_FALSE(expected.isEmpty());

    TShpEditfm reused;
    open(reused, first);
    reused.Mirrorchk->setChecked(true);
    reused.ClosebtnClick();
    EXPECT_EQ(overall(reused), expected);
    EXPECT_FALSE(reused.Mirrorchk->isChecked());
}

// An eye made by "Mirror to other eye" takes the edited eye's holes mirrored, as Flip moves them.
TEST_F(ShapeEditTest, MirroredEyeGetsTheHolesFlipGives)
{
    tradiilist r = eggshape(5000, 3000);
    const QString path = job(jobrecords(&r, nullptr,
                                        {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;20.00;5.00;1.40"),
                                         QStringLiteral("DRILL=B;3.00;-9.00;1.20")}));
    const QString copy = tshapeedit::copyname(path);
    auto eyeholes = [](const QStringList &records, QChar eye) {
        QStringList holes;
        for (const QString &hole : holesof(records))
            if (hole.at(0) == eye)
                holes << hole;
        return holes;
    };
    tshapeedit flipped;
    flipped.load(path);
    ASSERT_TRUE(flipped.flip());
    ASSERT_TRUE(flipped.save(QStringLiteral("123"), false, true, false));
    const QStringList lefts = eyeholes(filerecords(copy), QLatin1Char('L'));
    ASSERT_EQ(lefts, QStringList{QStringLiteral("L -2000 500 140")});

    tshapeedit mirrored;
    mirrored.load(path);
    ASSERT_EQ(mirrored.apply(unchanged(mirrored)), tshapeedit::tresult::applied);
    ASSERT_TRUE(mirrored.save(QStringLiteral("123"), false, true, true));
    const QStringList records = filerecords(copy);
    EXPECT_EQ(eyeholes(records, QLatin1Char('L')), lefts);
    EXPECT_EQ(eyeholes(records, QLatin1Char('R')), QStringList{QStringLiteral("R 2000 500 140")});
    EXPECT_EQ(eyeholes(records, QLatin1Char('B')), QStringList{QStringLiteral("B 300 -900 120")});
}

// The picture shows what will be saved: after a change to the left eye its hole is drawn where the
// copy puts it, not at the right eye's place.
TEST_F(ShapeEditTest, WindowPictureShowsTheHolesSaved)
{
    const QString path = job(rimlessjob());
    TShpEditfm w;
    open(w, path);
    w.Leftchk->setChecked(true);
    ASSERT_TRUE(w.edit.usingleft);
    w.Nasaled->setText(hundredthstostr(w.edit.sizes().nasal + 50));
    ASSERT_TRUE(w.ApplybtnClick());
    const QImage picture = w.picture.toImage();
    w.Savebtn->click();
    ASSERT_EQ(w.result(), mrok);

    const tradiilist probe;
    const double scale =
        std::min(double(picture.width()) / probe.GridX, double(picture.height()) / probe.GridY);
    auto at = [&](int x, int y) {
        return picture.pixelColor(picture.width() / 2 + int(std::nearbyint(x * scale)),
                                  picture.height() / 2 - int(std::nearbyint(y * scale)));
    };
    const QColor blank = at(0, -1000); // inside the shape, away from the holes
    int checked = 0;
    for (const QString &hole : holesof(filerecords(tshapeedit::copyname(path)))) {
        const QStringList parts = hole.split(QLatin1Char(' '));
        if (parts.at(0) != QLatin1String("L"))
            continue;
        ++checked;
        SCOPED_TRACE(hole.toStdString());
        const int x = parts.at(1).toInt();
        const int y = parts.at(2).toInt();
        EXPECT_NE(at(x, y), blank) << "the hole is drawn where it is saved";
        EXPECT_EQ(at(-x, y), blank) << "and not at the other eye's place";
    }
    EXPECT_EQ(checked, 1);
}

// Applied changes are kept only by Save: Close and Escape ask "Discard Changes?" first, No keeping the
// window open and Yes closing it without a copy. With nothing applied they close at once.
TEST_F(ShapeEditTest, WindowCloseWithAppliedChangesAsks)
{
    tradiilist r = eggshape(5000, 3000);
    const QString path = job(jobrecords(&r, nullptr));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        scripteddialogs dialogs;
        TShpEditfm w;
        auto close = [&w, escape] {
            if (escape)
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                w.Closebtn->click();
        };
        open(w, path);
        close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(dialogs.questions().isEmpty());

        open(w, path);
        w.Uppered->setText(hundredthstostr(w.edit.sizes().upper + 100));
        ASSERT_TRUE(w.ApplybtnClick());
        dialogs.answer(mrno);
        close();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.lastquestion().message, "Discard Changes?");
        EXPECT_TRUE(w.isVisible());
        dialogs.answer(mryes);
        close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), mrcancel);
        EXPECT_FALSE(QFile::exists(tshapeedit::copyname(path)));
    }
}

// Every caption stays beside its own field when the form resizer scales the window, and the picture
// grows with it, square and drawn at its size: at the size it opens with and larger.
TEST_F(ShapeEditTest, WindowCaptionsAndPictureFollowTheWindow)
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
    for (const QSize size : {QSize(745, 452), QSize(1000, 607), QSize(1300, 700), QSize(1400, 850)}) {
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
        const double ratio = std::min(size.width() / 560.0, size.height() / 340.0);
        EXPECT_NEAR(w.Image1->width(), 225 * ratio, 2);
        EXPECT_EQ(w.Image1->height(), w.Image1->width());
        EXPECT_EQ(w.Image1->pixmap().size(), w.Image1->size());
        QWidget *sizes = w.findChild<QWidget *>(QStringLiteral("Sizespnl"));
        ASSERT_NE(sizes, nullptr);
        EXPECT_LT(w.Image1->geometry().right(), sizes->geometry().left());
        EXPECT_LT(w.Image1->geometry().bottom(), w.OriginalShapelab->geometry().top());
    }
    w.ClosebtnClick();
}

// No copy is written without a shape, nor with a hole outside its lens on the side it lies on (past
// the short temporal side of a box made off-centre, inside the long nasal one); the user is told why.
TEST_F(ShapeEditTest, WindowWritesNoCopyWithoutAShapeOrWithAHoleOutsideTheLens)
{
    tradiilist r = eggshape(4616, 3000, 192);
    const struct {
        QStringList records;
        const char *message; // nullptr: the copy is written
    } cases[] = {
        {jobrecords(nullptr, nullptr, {QStringLiteral("FTYP=3")}), "The copy would hold no shape"},
        // A hole that lay outside the lens as read stays as read: it does not stop the copy.
        {jobrecords(&r, nullptr, {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;-24.50;3.00;1.40")}),
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message ? c.message : "a hole outside the lens as read");
        scripteddialogs dialogs;
        const QString path = job(c.records);
        TShpEditfm w;
        open(w, path);
        if (!c.message) {
            w.Savebtn->click();
            EXPECT_TRUE(dialogs.questions().isEmpty());
            EXPECT_TRUE(
                filerecords(tshapeedit::copyname(path)).contains(QStringLiteral("DRILL=R;-24.50;3.00;1.40")));
            continue;
        }
        dialogs.answer(mrok);
        w.Savebtn->click();
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_TRUE(dialogs.lastquestion().message.startsWith(QString::fromLatin1(c.message)))
            << dialogs.lastquestion().message.toStdString();
        EXPECT_FALSE(QFile::exists(tshapeedit::copyname(path)));
        EXPECT_TRUE(w.isVisible());
        w.ClosebtnClick();
    }
}

// Choosing the other eye, or Reload, after a change was applied asks "Discard Changes?": Yes shows the
// job as loaded (the other eye, or the same one), and closing then has nothing left to ask about.
TEST_F(ShapeEditTest, WindowOtherEyeOrReloadAfterApplyAsksAndYesDropsTheChange)
{
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "Reload" : "Left");
        scripteddialogs dialogs;
        const QString path = job(rimlessjob());
        TShpEditfm w;
        open(w, path);
        w.Overalled->setText(QStringLiteral("1.00"));
        ASSERT_TRUE(w.ApplybtnClick());
        ASSERT_NE(w.Nasaled->text(), "25.00");
        dialogs.answer(mryes);
        if (reload)
            w.Reloadbtn->click();
        else
            w.Leftchk->setChecked(true);
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.lastquestion().message, "Discard Changes?");
        EXPECT_EQ(w.edit.usingleft, !reload);
        EXPECT_EQ(w.Rightchk->isChecked(), reload);
        EXPECT_EQ(w.Nasaled->text(), "25.00");
        EXPECT_TRUE(w.edit.actionlist.isEmpty());
        w.Closebtn->click();
        EXPECT_EQ(dialogs.questions().size(), 1);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(QFile::exists(tshapeedit::copyname(path)));
    }
}

// Every caller of Apply meets a change that would empty the lens, blow it up or turn it through its
// centre: the Apply button, Enter in the field, Save (also with "Mirror to other eye"), Flip, Drill and
// DrillE, and the fixed area's end click and its unchecking. Each is refused with its field named; the
// working shape stays as it was, nothing is counted as an edit, no drill-hole editor opens and no file
// is written.
TEST_F(ShapeEditTest, ChangesThatWouldSpoilTheLensAreRefusedOnEveryRoad)
{
    enum class troad { apply, enter, save, mirror, flip, drill, drille, fixend, fixclear };
    const char *const roadnames[] = {"Apply",
                                     "Enter",
                                     "Save",
                                     "Save with Mirror",
                                     "Flip",
                                     "Drill",
                                     "DrillE",
                                     "fixed area end click",
                                     "fixed area cleared"};
    // The job as the simulator's 1002: A 48.08 with its box 0.96 mm off the tracer's centre, B 30.00.
    tradiilist r = eggshape(4616, 3000, 192);
    // A change past the range a change may be typed in is refused as it is read; one inside it is
    // judged by the lens it would make.
    const struct {
        QLineEdit *TShpEditfm::*field;
        const char *typed;
        const char *named;
        bool judged;
        bool emptyeye = false; // typed on the eye without a shape
    } changes[] = {
        {&TShpEditfm::Overalled, "-40", "Overall -40: the change would turn the lens through its centre",
         true},
        {&TShpEditfm::Nasaled, "26.60", "Nasal 26.60: the left eye holds no shape", true, true},
        {&TShpEditfm::Overalled, "-60", "Overall: -60 is outside -50.00 to 50.00.", false},
        {&TShpEditfm::Circed, "-130", "Circ. Change: -130 is outside -50.00 to 50.00.", false},
        {&TShpEditfm::Nasaled, "60.00",
         "Nasal 60.00: the change would stretch the lens beyond a radius of 45.00", true},
        {&TShpEditfm::Nasaled, "999", "Nasal: 999 is outside 0.01 to 100.00.", false},
        {&TShpEditfm::Uppered, "1.00", "Upper 1.00: the change would shrink the lens below a radius of 5.00",
         true},
    };
    QDir().mkpath(local);
    const QString scratch = local + QStringLiteral("drillapply.oma");
    for (const auto &change : changes) {
        for (int road = 0; road <= int(troad::fixclear); ++road) {
            SCOPED_TRACE(std::string(change.named) + ", " + roadnames[road]);
            const troad how = troad(road);
            const QString path = job(jobrecords(
                &r, nullptr, {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;10.00;3.00;1.40")}));
            const QByteArray original = filebytes(path);
            QFile::remove(scratch);
            formdriver driver;
            dialogprovideroverride installed(&driver);
            TShpEditfm w;
            int opened = 0;
            w.rundrilleditor = w.rundrilleeditor = [&opened](const QString &, const QString &) {
                ++opened;
                return true;
            };
            open(w, path);
            if (change.emptyeye) {
                w.Leftchk->setChecked(true);
                ASSERT_TRUE(w.edit.usingleft);
            }
            if (how == troad::fixclear) {
                // A fixed area set first, on the temporal side.
                w.Fixchk->setChecked(true);
                QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(20, 100));
                QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(20, 130));
                ASSERT_EQ(w.fixarea.fixaction, tfixobj::done);
            }
            if (how == troad::fixend) {
                w.Fixchk->setChecked(true);
                QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(20, 100));
            }
            const tradiilist before = w.edit.newlist;
            QLineEdit *field = w.*change.field;
            field->setText(QString::fromLatin1(change.typed));
            switch (how) {
            case troad::apply:
                w.Applybtn->click();
                break;
            case troad::enter:
                field->setFocus();
                QTest::keyClick(field, Qt::Key_Return);
                break;
            case troad::mirror:
                w.Mirrorchk->setChecked(true);
                w.Savebtn->click();
                break;
            case troad::save:
                w.Savebtn->click();
                break;
            case troad::flip:
                ASSERT_TRUE(w.Fliplab->isVisible());
                QTest::mouseClick(w.Fliplab, Qt::LeftButton);
                break;
            case troad::drill:
                w.Drillbtn->click();
                break;
            case troad::drille:
                w.DrillEBtn->click();
                break;
            case troad::fixend:
                QTest::mouseClick(w.Image1, Qt::LeftButton, {}, QPoint(20, 130));
                break;
            case troad::fixclear:
                w.Fixchk->setChecked(false);
                break;
            }
            ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(driver.messages.at(0).startsWith(QString::fromLatin1(change.named)))
                << driver.messages.at(0).toStdString();
            if (change.judged) {
                EXPECT_TRUE(driver.messages.at(0).endsWith(QStringLiteral("Nothing was applied.")));
            }
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(field->text(), QString::fromLatin1(change.typed)) << "the value stays to be mended";
            EXPECT_EQ(w.edit.newlist.radiilist.size(), before.radiilist.size());
            for (int degree = 0; degree < 360; degree += 5)
                EXPECT_EQ(w.edit.newlist.findradiusforangle(degree), before.findradiusforangle(degree))
                    << degree;
            EXPECT_FALSE(w.edit.modified);
            EXPECT_TRUE(w.edit.actionlist.isEmpty());
            EXPECT_EQ(w.edit.totnasal + w.edit.totoverall + w.edit.totcircchange + w.edit.totupper, 0);
            EXPECT_EQ(opened, 0);
            EXPECT_FALSE(QFile::exists(tshapeedit::copyname(path)));
            EXPECT_FALSE(QFile::exists(scratch));
            EXPECT_EQ(filebytes(path), original);
            field->setText(QStringLiteral("0"));
            driver.answers << mryes;
            w.ClosebtnClick();
        }
    }
}

// A side change moves the holes with the lens, each slot keeping its length. A slot it would take to
// an end at 0.00 from a start off 0 has no line that says it (an empty end reads back as the start's):
// the change is refused with the slot named, on the edited eye (Apply) and on the other eye (Save
// replaying the change there), and nothing is applied or written.
TEST_F(ShapeEditTest, ASlotMovedToAnEndItsLineCannotSayIsRefused)
{
    tradiilist r = eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    const auto records = [&](const QString &hole) {
        QStringList job =
            jobrecords(&r, &l, {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;10.00;5.00;1.40"), hole});
        setlistvalue(job, QStringLiteral("CIRC"), QStringLiteral("128.08;128.60"));
        return job;
    };
    for (const bool othereye : {false, true}) {
        SCOPED_TRACE(othereye ? "the other eye, on Save" : "the edited eye, on Apply");
        const QString eye = othereye ? QStringLiteral("L") : QStringLiteral("R");
        const QString x = othereye ? QStringLiteral("-12.00") : QStringLiteral("12.00");
        // How far the change moves a hole above the centre line, probed on a plain hole there.
        tshapeedit probe;
        probe.load(
            job(records(QStringLiteral("DRILL=%1;%2;2.00;1.40").arg(eye, x)), QStringLiteral("probe.oma")));
        tshapeedits edits = unchanged(probe);
        edits.upper = hundredthstostr(probe.sizes().upper - 50);
        ASSERT_EQ(probe.apply(edits), tshapeedit::tresult::applied);
        QString refusal;
        tomafileobj moved;
        moved.omalist = probe.copyrecords(QStringLiteral("123"), true, false, &refusal);
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        QStringList lines;
        moved.extractdrilllines(lines);
        ASSERT_EQ(lines.size(), 2);
        drilllinedefn plain;
        plain.decodedrill(lines.at(1));
        const int shift = plain.starty - 200;
        ASSERT_NE(shift, 0);

        // A slot whose end the change takes to y 0.00.
        const QString slot = QStringLiteral("DRILL=%1;%2;2.00;1.40;%3;%4")
                                 .arg(eye, x, othereye ? QStringLiteral("-14.00") : QStringLiteral("14.00"),
                                      hundredthstostr(-shift));
        const QString path = job(records(slot));
        const QByteArray original = filebytes(path);
        tshapeedit e;
        e.load(path);
        const tshapesizes before = e.sizes();
        QString message;
        if (!othereye) {
            EXPECT_EQ(e.apply(edits, &message), tshapeedit::tresult::refused);
            EXPECT_TRUE(message.startsWith(
                QStringLiteral("Upper %1: the change would take the slot R 12.00/2.00").arg(edits.upper)))
                << message.toStdString();
            EXPECT_TRUE(message.endsWith(QStringLiteral("Nothing was applied."))) << message.toStdString();
            EXPECT_EQ(e.sizes().upper, before.upper);
            EXPECT_FALSE(e.modified);
        } else {
            ASSERT_EQ(e.apply(edits), tshapeedit::tresult::applied);
            EXPECT_TRUE(e.copyrecords(QStringLiteral("123"), true, false, &message).isEmpty());
            EXPECT_TRUE(message.startsWith(
                QStringLiteral("The changes would take the other eye's slot L -12.00/2.00")))
                << message.toStdString();
            EXPECT_FALSE(e.save(QStringLiteral("123"), false, true, false));
            EXPECT_FALSE(QFile::exists(tshapeedit::copyname(path)));
        }
        EXPECT_EQ(filebytes(path), original);
    }
}

// Save carries the changes to the other eye of a job of two eyes that differ; where that eye cannot
// take them (it is smaller: the change would shrink it to nothing or turn it), every road that makes
// the copy - Save, Drill, DrillE - refuses with the field named, and nothing is written.
TEST_F(ShapeEditTest, OtherEyeThatCannotTakeTheChangesIsRefused)
{
    tradiilist r = eggshape(6000, 5000, 0);
    const struct {
        QLineEdit *TShpEditfm::*field;
        const char *typed;
        const char *named;
        int otherdepth; // the other eye's depth: small enough for the change to spoil it
    } changes[] = {
        {&TShpEditfm::Overalled, "-24", "Overall: the change would shrink the other eye's lens", 2600},
        {&TShpEditfm::Circed, "-50", "Circ. Change: the change would shrink the other eye's lens", 2200},
        {&TShpEditfm::Nasaled, "14.00",
         "Nasal: the change would turn the other eye's lens through its centre", 2600},
    };
    QDir().mkpath(local);
    const QString scratch = local + QStringLiteral("drillapply.oma");
    for (const auto &change : changes) {
        tradiilist l;
        l.mirrorshape(eggshape(3000, change.otherdepth, 0));
        for (const char *road : {"Save", "Drill", "DrillE", "tshapeedit::save"}) {
            SCOPED_TRACE(std::string(change.named) + ", " + road);
            const QString path = job(jobrecords(&r, &l, {QStringLiteral("FTYP=3")}));
            const QByteArray original = filebytes(path);
            QFile::remove(scratch);
            formdriver driver;
            dialogprovideroverride installed(&driver);
            TShpEditfm w;
            int opened = 0;
            w.rundrilleditor = w.rundrilleeditor = [&opened](const QString &, const QString &) {
                ++opened;
                return true;
            };
            open(w, path);
            ASSERT_FALSE(w.edit.Originalsameshape);
            (w.*change.field)->setText(QString::fromLatin1(change.typed));
            ASSERT_TRUE(w.ApplybtnClick()) << "the edited eye takes the change";
            const QString which = QString::fromLatin1(road);
            if (which == QLatin1String("tshapeedit::save")) {
                EXPECT_FALSE(w.edit.save(QStringLiteral("123"), false, true, false));
                QString refusal;
                EXPECT_TRUE(w.edit.copyrecords(QStringLiteral("123"), true, false, &refusal).isEmpty());
                driver.messages << refusal;
            } else {
                (which == QLatin1String("Save")    ? w.Savebtn
                 : which == QLatin1String("Drill") ? w.Drillbtn
                                                   : w.DrillEBtn)
                    ->click();
            }
            ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(driver.messages.at(0).startsWith(QString::fromLatin1(change.named)))
                << driver.messages.at(0).toStdString();
            EXPECT_TRUE(driver.messages.at(0).endsWith(QStringLiteral("Nothing was written.")));
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(opened, 0);
            EXPECT_FALSE(QFile::exists(tshapeedit::copyname(path)));
            EXPECT_FALSE(QFile::exists(scratch));
            EXPECT_EQ(filebytes(path), original);
            // With the other eye left as it is, the copy is written.
            w.ApplyOthereyechk->setEnabled(true);
            w.ApplyOthereyechk->setChecked(false);
            driver.messages.clear();
            if (which == QLatin1String("tshapeedit::save")) {
                EXPECT_TRUE(w.edit.save(QStringLiteral("123"), false, false, false));
            } else {
                w.Savebtn->click();
                EXPECT_EQ(w.result(), mrok);
            }
            EXPECT_TRUE(QFile::exists(tshapeedit::copyname(path)));
            EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(QLatin1Char('|')).toStdString();
            QFile::remove(tshapeedit::copyname(path));
            if (w.isVisible()) {
                driver.answers << mryes;
                w.ClosebtnClick();
            }
        }
    }
}

// An earlier copy is a job in the list (it may have gained holes since it was saved): every road that
// writes the copy - Save, Save with "Mirror to other eye", Flip, Drill, DrillE - asks before it replaces
// it, No keeping it as it was and the window open, Yes replacing it.
TEST_F(ShapeEditTest, AnEarlierCopyIsReplacedOnlyWhenTheUserSaysSo)
{
    tradiilist r = eggshape(4616, 3000, 192);
    tradiilist retraced = eggshape(4500, 2900, 192);
    QDir().mkpath(local);
    // Asked before the copy is written: an earlier copy of that name, or the job file saved again (a
    // retrace) while the window, or its drill window, was open.
    for (const bool earliercopy : {true, false}) {
        for (const char *road : {"Save", "Mirror", "Flip", "Drill", "DrillE"}) {
            SCOPED_TRACE(std::string(earliercopy ? "an earlier copy, " : "the job changed on disk, ") + road);
            const QString which = QString::fromLatin1(road);
            const QStringList extra{QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;10.00;3.00;1.40")};
            const QString copy = tshapeedit::copyname(root + QStringLiteral("123.oma"));
            const QByteArray earlier = "REQ=FIL\r\nJOB=123\r\nDRILL=R;5.00;2.00;1.40\r\n";
            for (const int answer : {mrno, mryes}) {
                SCOPED_TRACE(answer == mrno ? "No" : "Yes");
                const QString path = job(jobrecords(&r, nullptr, extra));
                QFile::remove(copy);
                if (earliercopy) {
                    QFile f(copy);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(earlier);
                }
                const auto retrace = [&] {
                    if (!earliercopy) {
                        ASSERT_TRUE(writerecords(path, jobrecords(&retraced, nullptr, extra)));
                    }
                };
                formdriver driver;
                dialogprovideroverride installed(&driver);
                driver.answers << answer;
                TShpEditfm w;
                w.rundrilleditor = w.rundrilleeditor = [&retrace](const QString &, const QString &) {
                    retrace();
                    return true;
                };
                open(w, path);
                w.Nasaled->setText(QStringLiteral("25.50"));
                if (which == QLatin1String("Mirror"))
                    w.Mirrorchk->setChecked(true);
                if (!which.startsWith(QLatin1String("Drill")))
                    retrace();
                if (which == QLatin1String("Flip"))
                    QTest::mouseClick(w.Fliplab, Qt::LeftButton);
                else
                    (which == QLatin1String("Drill")    ? w.Drillbtn
                     : which == QLatin1String("DrillE") ? w.DrillEBtn
                                                        : w.Savebtn)
                        ->click();
                // The holes a drill window applied are in no job after No: the user is told.
                QStringList said{earliercopy
                                     ? QStringLiteral("The job 123(Copy) exists already. Replace it?")
                                     : QStringLiteral("The job file 123.oma has changed on disk since "
                                                      "it was opened. Save anyway?")};
                if (answer == mrno && which.startsWith(QLatin1String("Drill")))
                    said << QStringLiteral(
                        "Nothing was saved: the holes applied in the drill window were not "
                        "written to any job.");
                EXPECT_EQ(driver.messages, said);
                if (answer == mrno) {
                    if (earliercopy) {
                        EXPECT_EQ(filebytes(copy), earlier);
                    } else {
                        EXPECT_FALSE(QFile::exists(copy));
                    }
                    EXPECT_TRUE(w.isVisible());
                    driver.answers << mryes;
                    w.ClosebtnClick();
                } else {
                    EXPECT_NE(filebytes(copy), earlier);
                    EXPECT_FALSE(w.isVisible());
                    EXPECT_EQ(w.result(), mrok);
                    tradiilist cr, cl;
                    shapesof(copy, cr, cl);
                    tradiilist &saved = which == QLatin1String("Flip") ? cl : cr;
                    saved.findabed();
                    EXPECT_NEAR(saved.a, 4858, 3);
                }
            }
        }
    }
    QFile::remove(tshapeedit::copyname(root + QStringLiteral("123.oma")));
}

// Flip saves what Save would: a side size typed but not applied goes with the flipped shape.
TEST_F(ShapeEditTest, FlipCarriesTheSideTypedButNotApplied)
{
    tradiilist r = eggshape(4616, 3000, 192);
    const QString path = job(jobrecords(&r, nullptr));
    scripteddialogs dialogs;
    TShpEditfm w;
    open(w, path);
    ASSERT_EQ(w.Nasaled->text(), "25.00");
    w.Nasaled->setText(QStringLiteral("25.50"));
    QTest::mouseClick(w.Fliplab, Qt::LeftButton);
    ASSERT_EQ(w.result(), mrok);
    tradiilist cr, cl;
    shapesof(tshapeedit::copyname(path), cr, cl);
    EXPECT_EQ(cr.readcount(), 0);
    cl.findabed();
    EXPECT_NEAR(cl.a, 4858, 3);
}

// A job size-corrected in place (it carries _B4... and _CORR... records) is edited and its copy corrected
// again: the copy holds the shape as traced and carries no correction of the original, so the
// correction meets the sizes it was made from, and the circumference written is the one of the radii
// sent.
TEST_F(ShapeEditTest, CorrectedJobEditedAndCorrectedAgainKeepsItsCircumference)
{
    tradiilist r = eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    r.findcirc();
    QStringList records = jobrecords(&r, &l);
    setlistvalue(records, QStringLiteral("CIRC"),
                 hundredthstostr(r.fcirc) + QLatin1Char(';') + hundredthstostr(r.fcirc + 52));
    tomafileobj traced;
    traced.omalist = records;
    auto correct = [](tomafileobj &job) {
        const tcorrectionbefore before = correctionbefore(job.omalist);
        tsizecorrection corr;
        corr.load(job);
        EXPECT_TRUE(corr.apply(QStringLiteral("0.20"), job));
        addcorrectionrecords(job.omalist, before, QStringLiteral("0.20"),
                             QDateTime(QDate(2024, 3, 9), QTime(10, 0)));
        job.listtoomastr();
    };
    correct(traced);
    const QString path = job(traced.omalist);

    // The editor edits the shape as traced: the correction left on its radii is taken off, so that a
    // laboratory's correction of the copy does not come on top of it.
    tshapeedit shown;
    shown.seteye(true);
    shown.load(path);
    for (const double angle : {0.0, 90.0, 180.0, 270.0})
        EXPECT_NEAR(shown.rightlist.findradiusforangle(angle), r.findradiusforangle(angle), 1) << angle;

    scripteddialogs dialogs;
    TShpEditfm w;
    open(w, path);
    w.Nasaled->setText(hundredthstostr(w.edit.sizes().nasal + 50));
    w.Savebtn->click();
    ASSERT_EQ(w.result(), mrok);
    const QStringList copy = filerecords(tshapeedit::copyname(path));
    for (const QString &line : copy)
        EXPECT_FALSE(line.startsWith(QStringLiteral("_B4")) || line.startsWith(QStringLiteral("_CORR")))
            << line.toStdString();

    tomafileobj sent;
    sent.omalist = copy;
    correct(sent);
    tradiilist scratch, sr, sl;
    scratch.extractradiilistfromomalist2(sent.omalist, &sr, &sl, true);
    sr.findcirc();
    sl.findcirc();
    QString circ, rc, lc;
    findnamevalue(sent.omalist, QStringLiteral("CIRC"), circ);
    splitrightleft(circ, rc, lc);
    EXPECT_NEAR(strtohundredths(rc), sr.fcirc, 5) << circ.toStdString();
    EXPECT_NEAR(strtohundredths(lc), sl.fcirc + 52, 5) << circ.toStdString();
}

// A fixed area clicked on the edited eye keeps the same stretch of the other eye's outline when a side
// change is carried over: the other eye comes out the mirror image of the edited one, whichever eye is
// edited.
TEST_F(ShapeEditTest, FixedAreaKeepsTheSameStretchOfTheOtherEye)
{
    for (const bool editright : {true, false}) {
        SCOPED_TRACE(editright ? "right edited" : "left edited");
        const QString path = job(rimlessjob(false));
        tshapeedit e;
        e.seteye(editright);
        e.load(path);
        ASSERT_FALSE(e.Originalsameshape);
        // Across the edited eye's nasal side, up to its top.
        if (editright)
            e.setfixedarea(330, 80);
        else
            e.setfixedarea(100, 210);
        tshapeedits edits = unchanged(e);
        edits.nasal = hundredthstostr(e.sizes().nasal + 150);
        edits.upper = hundredthstostr(e.sizes().upper + 100);
        ASSERT_EQ(e.apply(edits), tshapeedit::tresult::applied);
        ASSERT_TRUE(e.save(QStringLiteral("123"), false, true, false));
        tradiilist cr, cl;
        shapesof(tshapeedit::copyname(path), cr, cl);
        // The left eye mirrored point by point onto the right.
        tradiilist ml;
        for (qsizetype i = 0; i < cl.radiilist.size(); ++i)
            ml.addradiilist(180.0 - cl.radiilist.angle(i), cl.radiilist.value(i));
        ml.radiilist.sort();
        int gap = 0;
        for (int degree = 0; degree < 360; ++degree)
            gap = std::max(gap, std::abs(cr.findradiusforangle(degree) - ml.findradiusforangle(degree)));
        EXPECT_LE(gap, 6);
    }
}

// A side change moves the holes with the box, while the fixed area keeps its stretch of outline where
// it was: a hole by that stretch would be moved against an edge that stays. Over the right eye's hole
// (nasal side, above the centre line), over the left eye's (nasal side, below it; reached when Save
// carries the change over), or elsewhere, each side in turn, either eye edited. A side whose growth
// leaves the hole where it lies on the lens (the far side of the box) changes nothing for it; one that
// would move it is refused, the hole named: on Apply for the edited eye's hole, on Save for the other
// eye's, where nothing is written. The other eye takes the change on each of its roads: the steps
// replayed on its own lens, the mirror image of the edited one when both eyes had the same shape, and
// "Mirror to other eye". With the fixed area cleared after the change (as unticking "Set Fixed Area"
// does), the mirror image still holds the stretch the change kept, while the replayed change grows the
// other lens all round.
TEST_F(ShapeEditTest, AHoleInTheFixedAreaIsNeverMovedAgainstItsEdge)
{
    tradiilist r = eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    const QStringList holerecords =
        jobrecords(&r, &l,
                   {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;10.00;5.00;1.40"),
                    QStringLiteral("DRILL=L;-10.00;-5.00;1.40")});
    const QString righthole = QStringLiteral("R 10.00/5.00");
    const QString lefthole = QStringLiteral("L -10.00/-5.00");
    // The right hole lies at about 24 degrees of the right lens, the left one at about 204 of the
    // left lens; a fixed area clicked on one eye is its mirror image on the other.
    const struct {
        bool editright;
        const char *area;
        double start, end;
        const char *side;
        const char *applyrefuses; // the hole named when Apply refuses
        const char *saverefuses;  // the hole named when Save refuses
    } rows[] = {
        {true, "over the right hole", 10, 40, "Nasal", "R", nullptr},
        {true, "over the right hole", 10, 40, "Temporal", nullptr, nullptr},
        {true, "over the right hole", 10, 40, "Upper", "R", nullptr},
        {true, "over the right hole", 10, 40, "Lower", nullptr, nullptr},
        {true, "over the left hole", 320, 350, "Nasal", nullptr, "L"},
        {true, "over the left hole", 320, 350, "Temporal", nullptr, nullptr},
        {true, "over the left hole", 320, 350, "Upper", nullptr, nullptr},
        {true, "over the left hole", 320, 350, "Lower", nullptr, "L"},
        {true, "elsewhere", 100, 160, "Nasal", nullptr, nullptr},
        {true, "elsewhere", 100, 160, "Temporal", nullptr, nullptr},
        {true, "elsewhere", 100, 160, "Upper", nullptr, nullptr},
        {true, "elsewhere", 100, 160, "Lower", nullptr, nullptr},
        {false, "over the left hole", 190, 220, "Nasal", "L", nullptr},
        {false, "over the left hole", 190, 220, "Temporal", nullptr, nullptr},
        {false, "over the left hole", 190, 220, "Upper", nullptr, nullptr},
        {false, "over the left hole", 190, 220, "Lower", "L", nullptr},
        {false, "over the right hole", 140, 170, "Nasal", nullptr, "R"},
        {false, "over the right hole", 140, 170, "Temporal", nullptr, nullptr},
        {false, "over the right hole", 140, 170, "Upper", nullptr, "R"},
        {false, "over the right hole", 140, 170, "Lower", nullptr, nullptr},
        {false, "elsewhere", 20, 80, "Nasal", nullptr, nullptr},
        {false, "elsewhere", 20, 80, "Temporal", nullptr, nullptr},
        {false, "elsewhere", 20, 80, "Upper", nullptr, nullptr},
        {false, "elsewhere", 20, 80, "Lower", nullptr, nullptr},
    };
    enum class troad { replayed, sameshape, mirror };
    for (const bool cleared : {false, true})
        for (const troad road : {troad::replayed, troad::sameshape, troad::mirror})
            for (const auto &row : rows) {
                const char *roadname = road == troad::replayed    ? "replayed"
                                       : road == troad::sameshape ? "same shape"
                                                                  : "mirror";
                SCOPED_TRACE(std::string(roadname) + ", " + (row.editright ? "right" : "left") +
                             " edited, fixed area " + row.area + (cleared ? " cleared after" : "") + ", " +
                             row.side + " +1.00");
                const char *saverefuses = cleared && road == troad::replayed ? nullptr : row.saverefuses;
                QStringList records = holerecords;
                setlistvalue(records, QStringLiteral("CIRC"),
                             road == troad::sameshape ? QStringLiteral("128.08;128.08")
                                                      : QStringLiteral("128.08;128.60"));
                const bool mirror = road == troad::mirror;
                const QString path = job(records);
                QFile::remove(tshapeedit::copyname(path));
                tshapeedit e;
                e.seteye(row.editright);
                e.load(path);
                ASSERT_TRUE(e.drillshown);
                ASSERT_EQ(e.Originalsameshape, road == troad::sameshape);
                e.setfixedarea(row.start, row.end);
                const QList<QPoint> before = edgedistances(path);
                tshapeedits edits = unchanged(e);
                const tshapesizes sizes = e.sizes();
                const QString side = QLatin1String(row.side);
                if (side == QLatin1String("Nasal"))
                    edits.nasal = hundredthstostr(sizes.nasal + 100);
                else if (side == QLatin1String("Temporal"))
                    edits.temporal = hundredthstostr(sizes.temporal + 100);
                else if (side == QLatin1String("Upper"))
                    edits.upper = hundredthstostr(sizes.upper + 100);
                else
                    edits.lower = hundredthstostr(sizes.lower + 100);
                QString message;
                const tshapeedit::tresult applied = e.apply(edits, &message);
                if (row.applyrefuses) {
                    EXPECT_EQ(applied, tshapeedit::tresult::refused);
                    EXPECT_TRUE(message.startsWith(side)) << message.toStdString();
                    EXPECT_TRUE(message.contains(*row.applyrefuses == 'R' ? righthole : lefthole))
                        << message.toStdString();
                    EXPECT_EQ(e.sizes().nasal, sizes.nasal);
                    EXPECT_EQ(holesof(e.oma.omalist), holesof(records));
                    continue;
                }
                ASSERT_EQ(applied, tshapeedit::tresult::applied) << message.toStdString();
                if (cleared)
                    e.clearfixedarea();
                QString refusal;
                const QStringList copy = e.copyrecords(QStringLiteral("123"), true, mirror, &refusal);
                if (saverefuses) {
                    EXPECT_TRUE(copy.isEmpty());
                    EXPECT_TRUE(refusal.contains(*saverefuses == 'R' ? righthole : lefthole))
                        << refusal.toStdString();
                    EXPECT_TRUE(refusal.endsWith(QStringLiteral("Nothing was written.")))
                        << refusal.toStdString();
                    EXPECT_FALSE(e.save(QStringLiteral("123"), false, true, mirror));
                    EXPECT_FALSE(QFileInfo::exists(tshapeedit::copyname(path)));
                    continue;
                }
                EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
                ASSERT_TRUE(e.save(QStringLiteral("123"), false, true, mirror));
                // Each hole keeps its distance to the edges of its box.
                const QList<QPoint> after = edgedistances(tshapeedit::copyname(path));
                ASSERT_EQ(after.size(), before.size());
                for (qsizetype i = 0; i < before.size(); ++i) {
                    SCOPED_TRACE(i);
                    EXPECT_NEAR(after.at(i).x(), before.at(i).x(), 3);
                    EXPECT_NEAR(after.at(i).y(), before.at(i).y(), 3);
                }
            }
}

// A hole beside the fixed area, not over it, is judged by the outline around it: a side change that
// moves the hole while the stretch of outline next to it stays would bring it nearer that outline (or
// take it away), and is refused with the hole named, on Apply for the edited eye's hole and on Save for
// the other eye's. The fixed area starts half a degree past the hole's own angle, on the side of its
// nearest edge. A fixed area well away from the hole leaves the same change as it is.
TEST_F(ShapeEditTest, AHoleBesideTheFixedAreaIsJudgedByTheOutlineAroundIt)
{
    tradiilist r = eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    const struct {
        const char *name;
        const char *hole;  // near one edge of its lens
        const char *named; // as a refusal names it
        const char *side;  // the side grown by 2.00
        double from, to;   // the fixed area, in degrees from the hole's own angle on its lens
        bool refused;
    } rows[] = {
        {"nasal edge, area above the hole", "DRILL=R;18.50;4.50;1.40", "R 18.50/4.50", "Nasal", 0.5, 31,
         true},
        {"nasal edge, area below the hole", "DRILL=R;18.50;4.50;1.40", "R 18.50/4.50", "Nasal", -31, -0.5,
         true},
        {"upper edge, area beside the hole", "DRILL=R;3.00;12.50;1.40", "R 3.00/12.50", "Upper", 0.5, 31,
         true},
        {"the other eye's nasal edge", "DRILL=L;-18.50;4.50;1.40", "L -18.50/4.50", "Nasal", -31, -0.5, true},
        {"nasal edge, area well away", "DRILL=R;18.50;4.50;1.40", nullptr, "Nasal", 90, 140, false},
        {"the other eye, area well away", "DRILL=L;-18.50;4.50;1.40", nullptr, "Nasal", 90, 140, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path =
            job(jobrecords(&r, &l, {QStringLiteral("FTYP=3"), QString::fromLatin1(row.hole)}));
        QFile::remove(tshapeedit::copyname(path));
        tshapeedit e;
        e.seteye(true);
        e.load(path);
        ASSERT_TRUE(e.drillshown);
        drilllinedefn hole;
        hole.decodedrill(QString::fromLatin1(row.hole));
        const bool ownhole = hole.eyecode == QLatin1Char('R');
        // The hole's angle on its own lens, and the fixed area clicked on the edited (right) eye: on
        // the left lens it is the mirror image of the right eye's.
        tradiilist lens = ownhole ? e.rightlist : e.leftlist;
        lens.findabed();
        QPointF start, end;
        ASSERT_TRUE(tlensoutline(lens, hole.eyecode).place(hole, start, end));
        const double angle = std::atan2(start.y(), start.x()) * 180.0 / M_PI;
        const double from = angle + row.from, to = angle + row.to;
        if (ownhole)
            e.setfixedarea(std::fmod(from + 360, 360), std::fmod(to + 360, 360));
        else
            e.setfixedarea(std::fmod(540 - to, 360), std::fmod(540 - from, 360));
        const QStringList records = e.oma.omalist;
        tshapeedits edits = unchanged(e);
        const tshapesizes sizes = e.sizes();
        if (QLatin1String(row.side) == QLatin1String("Nasal"))
            edits.nasal = hundredthstostr(sizes.nasal + 200);
        else
            edits.upper = hundredthstostr(sizes.upper + 200);
        QString message;
        const tshapeedit::tresult applied = e.apply(edits, &message);
        if (row.refused && ownhole) {
            EXPECT_EQ(applied, tshapeedit::tresult::refused);
            EXPECT_TRUE(message.contains(QLatin1String(row.named))) << message.toStdString();
            EXPECT_TRUE(message.endsWith(QStringLiteral("Nothing was applied."))) << message.toStdString();
            EXPECT_EQ(holesof(e.oma.omalist), holesof(records));
            continue;
        }
        ASSERT_EQ(applied, tshapeedit::tresult::applied) << message.toStdString();
        QString refusal;
        const QStringList copy = e.copyrecords(QStringLiteral("123"), true, false, &refusal);
        if (row.refused) {
            EXPECT_TRUE(copy.isEmpty());
            EXPECT_TRUE(refusal.contains(QLatin1String(row.named))) << refusal.toStdString();
            EXPECT_TRUE(refusal.endsWith(QStringLiteral("Nothing was written."))) << refusal.toStdString();
            EXPECT_FALSE(e.save(QStringLiteral("123"), false, true, false));
            EXPECT_FALSE(QFileInfo::exists(tshapeedit::copyname(path)));
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            EXPECT_FALSE(copy.isEmpty());
        }
    }
}

// A job of one eye opens on that eye. On its empty eye a one-off change is carried to the eye that holds
// the shape, and that eye's holes go with its lens as an applied change moves them (a rotation leaves
// them where they are): on every road that makes the copy - Save, Drill, DrillE and tshapeedit::save -
// each hole keeps its distance to the edges of its lens, the hole of that eye and the one for both eyes.
TEST_F(ShapeEditTest, AChangeOnTheEmptyEyeTakesTheHeldEyesHolesAlong)
{
    tradiilist r = eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    const struct {
        QLineEdit *TShpEditfm::*field;
        const char *typed;
        bool moves;
        int growth; // of the box width, about
    } changes[] = {{&TShpEditfm::Overalled, "1.00", true, 100},
                   {&TShpEditfm::Circed, "3.00", true, 96},
                   {&TShpEditfm::Rotateed, "5.00", false, -13}};
    QDir().mkpath(local);
    for (const bool leftonly : {true, false}) {
        for (const auto &change : changes) {
            for (const char *road : {"Save", "Save with Mirror", "Drill", "DrillE", "tshapeedit::save"}) {
                SCOPED_TRACE(std::string(leftonly ? "left only, " : "right only, ") + change.typed + ", " +
                             road);
                const bool mirror = std::string(road) == "Save with Mirror";
                const QString eyehole = leftonly ? QStringLiteral("DRILL=L;-10.00;3.00;1.40")
                                                 : QStringLiteral("DRILL=R;10.00;3.00;1.40");
                const QString path = job(jobrecords(
                    leftonly ? nullptr : &r, leftonly ? &l : nullptr,
                    {QStringLiteral("FTYP=3"), eyehole, QStringLiteral("DRILL=B;8.00;-4.00;1.20")}));
                // Each hole's distance to the edges of the box half it lies in, on the lens of the job.
                auto distances = [leftonly](const QString &file) {
                    tradiilist sr, sl;
                    shapesof(file, sr, sl);
                    tradiilist &s = leftonly ? sl : sr;
                    s.findabed();
                    QList<QPoint> found;
                    for (const QString &line : filerecords(file)) {
                        if (!line.startsWith(QLatin1String("DRILL")))
                            continue;
                        drilllinedefn hole;
                        hole.decodedrill(line);
                        found << QPoint(s.a / 2 - std::abs(hole.startx), s.b / 2 - std::abs(hole.starty));
                    }
                    return found;
                };
                const QList<QPoint> before = distances(path);
                ASSERT_EQ(before.size(), 2);
                formdriver driver;
                dialogprovideroverride installed(&driver);
                TShpEditfm w;
                w.rundrilleditor = w.rundrilleeditor = [](const QString &, const QString &) { return true; };
                open(w, path);
                EXPECT_EQ(w.edit.usingleft, leftonly) << "opened on the eye that holds the shape";
                EXPECT_EQ(w.Leftchk->isChecked(), leftonly);
                EXPECT_EQ(w.Nasaled->text(), "25.00");
                (leftonly ? w.Rightchk : w.Leftchk)->setChecked(true);
                ASSERT_EQ(w.edit.usingleft, !leftonly);
                ASSERT_EQ(w.edit.newlist.readcount(), 0);
                (w.*change.field)->setText(QString::fromLatin1(change.typed));
                ASSERT_TRUE(w.ApplybtnClick());
                const QString which = QString::fromLatin1(road);
                if (mirror)
                    w.Mirrorchk->setChecked(true);
                if (which == QLatin1String("tshapeedit::save")) {
                    ASSERT_TRUE(w.edit.save(QStringLiteral("123"), false, true, false));
                } else {
                    (which == QLatin1String("Drill")    ? w.Drillbtn
                     : which == QLatin1String("DrillE") ? w.DrillEBtn
                                                        : w.Savebtn)
                        ->click();
                    EXPECT_EQ(w.result(), mrok);
                }
                EXPECT_TRUE(driver.messages.isEmpty())
                    << driver.messages.join(QLatin1Char('|')).toStdString();
                const QString copy = tshapeedit::copyname(path);
                tradiilist cr, cl;
                shapesof(copy, cr, cl);
                tradiilist &held = leftonly ? cl : cr;
                held.findabed();
                // With Mirror the empty eye becomes the mirror image of the changed one, with its hole.
                EXPECT_EQ((leftonly ? cr : cl).readcount() > 10, mirror);
                EXPECT_NEAR(held.a, 4808 + change.growth, 8) << "the change reached the held eye";
                const QList<QPoint> after = distances(copy);
                ASSERT_EQ(after.size(), before.size() + (mirror ? 1 : 0));
                if (mirror) {
                    EXPECT_EQ(after.last(), after.first()) << "the mirrored hole where the held eye's is";
                }
                const QStringList holes = holesof(filerecords(copy));
                for (qsizetype i = 0; i < before.size(); ++i) {
                    SCOPED_TRACE(holes.join(QLatin1Char(',')).toStdString());
                    if (change.moves) {
                        EXPECT_NEAR(after.at(i).x(), before.at(i).x(), 3);
                        EXPECT_NEAR(after.at(i).y(), before.at(i).y(), 3);
                    }
                }
                if (!change.moves && !mirror) {
                    EXPECT_EQ(holes, holesof(filerecords(path)));
                }
                QFile::remove(copy);
                if (w.isVisible()) {
                    driver.answers << mryes;
                    w.ClosebtnClick();
                }
            }
        }
    }
}

// "Mirror to other eye" makes the other eye the mirror image of the edited one, and that eye keeps the
// holes of its own, each at its distance to the edges of the lens it is now: on Save, Drill, DrillE and
// tshapeedit::save, whichever eye is edited. An eye without holes of its own takes the edited eye's
// mirrored (MirroredEyeGetsTheHolesFlipGives).
TEST_F(ShapeEditTest, MirrorKeepsTheOtherEyesOwnHoles)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l;
    l.mirrorshape(eggshape(5300, 3200));
    QStringList records =
        jobrecords(&r, &l,
                   {QStringLiteral("FTYP=3"), QStringLiteral("DRILL=R;19.00;4.00;1.60"),
                    QStringLiteral("DRILL=L;-20.00;5.00;1.40"), QStringLiteral("DRILL=L;21.00;-6.00;1.40")});
    setlistvalue(records, QStringLiteral("CIRC"), QStringLiteral("160.00;170.00"));
    QDir().mkpath(local);
    for (const bool editright : {true, false}) {
        for (const char *road : {"Save", "Drill", "DrillE", "tshapeedit::save"}) {
            SCOPED_TRACE(std::string(editright ? "right edited, " : "left edited, ") + road);
            const QString path = job(records);
            formdriver driver;
            dialogprovideroverride installed(&driver);
            TShpEditfm w;
            w.rundrilleditor = w.rundrilleeditor = [](const QString &, const QString &) { return true; };
            open(w, path);
            if (!editright)
                w.Leftchk->setChecked(true);
            ASSERT_EQ(w.edit.usingright, editright);
            w.Nasaled->setText(hundredthstostr(w.edit.sizes().nasal + 100));
            ASSERT_TRUE(w.ApplybtnClick());
            w.Mirrorchk->setChecked(true);
            const QString which = QString::fromLatin1(road);
            if (which == QLatin1String("tshapeedit::save")) {
                ASSERT_TRUE(w.edit.save(QStringLiteral("123"), false, true, true));
            } else {
                (which == QLatin1String("Save")    ? w.Savebtn
                 : which == QLatin1String("Drill") ? w.Drillbtn
                                                   : w.DrillEBtn)
                    ->click();
                EXPECT_EQ(w.result(), mrok);
            }
            EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(QLatin1Char('|')).toStdString();
            const QString copy = tshapeedit::copyname(path);
            const QStringList holes = holesof(filerecords(copy));
            ASSERT_EQ(holes.size(), 3) << holes.join(QLatin1Char(',')).toStdString();
            EXPECT_EQ(holes.filter(QRegularExpression(QStringLiteral("^R "))).size(), 1);
            EXPECT_EQ(holes.filter(QRegularExpression(QStringLiteral("^L "))).size(), 2);
            // Every hole at its distance to the edges of its lens: the edited eye's moved with the side,
            // the other eye's with the box its lens has now.
            const QList<QPoint> before = edgedistances(path);
            const QList<QPoint> after = edgedistances(copy);
            ASSERT_EQ(after.size(), 3);
            for (qsizetype i = 0; i < before.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_NEAR(after.at(i).x(), before.at(i).x(), 3);
                EXPECT_NEAR(after.at(i).y(), before.at(i).y(), 3);
            }
            QFile::remove(copy);
            if (w.isVisible()) {
                driver.answers << mryes;
                w.ClosebtnClick();
            }
        }
    }
}

// Two traced eyes differ by hundredths: here the left one is the mirror image of the right one 0.2 %
// larger, and their recorded circumferences differ (163.00 and 163.40) or not. A hole of the other eye that
// was read as the exact mirror image of one of the edited eye's stays that hole's exact mirror image
// whichever way Save makes the other lens (the steps replayed on it, Mirror, or the mirror image of eyes of
// one circumference), after every kind of change and for a sweep of values, since the two boxes' growth
// rounds apart by a hundredth at some of them; a drill-hole editor then moves the copy with its hole. A hole
// of the other eye's own at the mirror place of one of the edited eye's, with another diameter, is no copy:
// it keeps its size and its place by its own lens's edges. The right or the left eye edited, DRILL and
// DRILLE lines, pairs near the nasal edge, near the temporal edge and on the centre line; the sweep on the
// records every road of Save writes, then each road (the editor's save, the window's Save, its Drill and
// DrillE windows).
TEST_F(ShapeEditTest, TwoEyesAHairApartKeepTheirHolesMirrorImages)
{
    QDir().mkpath(local);
    // A traced outline of 400 points, uneven by a hundredth or two, and the left one: its mirror image
    // 0.2 % larger.
    const tradiilist egg = eggshape(5210, 3000, 150, 400);
    tradiilist r, larger;
    for (qsizetype i = 0; i < egg.radiilist.size(); ++i) {
        const int radius = egg.radiilist.value(i) + int(i * 7 % 5) - 2;
        r.addradiilist(egg.radiilist.angle(i), radius);
        larger.addradiilist(egg.radiilist.angle(i), int(std::lround(radius * 1.002)) - 1);
    }
    r.findabed();
    larger.findabed();
    tradiilist l;
    l.mirrorshape(larger);
    struct tway {
        const char *name;
        bool mirror;
        const char *circ;
    };
    const tway ways[] = {{"steps replayed", false, "163.00;163.40"},
                         {"Mirror", true, "163.00;163.40"},
                         {"one circumference", false, "163.00;163.00"}};
    // A change: Overall, Circ. Change, or the sides named (each grown by the value).
    struct tchange {
        const char *name;
        bool nasal, temporal, upper, lower;
    };
    const tchange changes[] = {
        {"Overall", false, false, false, false},      {"Circ. Change", false, false, false, false},
        {"Nasal", true, false, false, false},         {"Temporal", false, true, false, false},
        {"Upper", false, false, true, false},         {"Lower", false, false, false, true},
        {"Upper and Lower", false, false, true, true}};
    // Each job's holes, in pairs of a right and a left hole: three pairs of mirror images, then a left
    // hole of its own at the mirror place of the right one.
    const QStringList jobholes[] = {
        {QStringLiteral("DRILL=R;18.00;4.10;1.60"), QStringLiteral("DRILL=L;-18.00;4.10;1.60"),
         QStringLiteral("DRILL=R;-18.00;-4.00;1.60"), QStringLiteral("DRILL=L;18.00;-4.00;1.60"),
         QStringLiteral("DRILL=R;0.00;6.00;1.60;0.00;6.00"),
         QStringLiteral("DRILL=L;0.00;6.00;1.60;0.00;6.00"), QStringLiteral("DRILL=R;10.00;-8.00;1.50"),
         QStringLiteral("DRILL=L;-10.00;-8.00;1.40")},
        {QStringLiteral("DRILLE=R;C;18.00;4.10;1.60;;;;0;F;0;0"),
         QStringLiteral("DRILLE=L;C;-18.00;4.10;1.60;;;;0;F;0;0"),
         QStringLiteral("DRILLE=R;C;-18.00;-4.00;1.60;;;;0;F;0;0"),
         QStringLiteral("DRILLE=L;C;18.00;-4.00;1.60;;;;0;F;0;0"),
         QStringLiteral("DRILLE=R;C;0.00;6.00;1.60;0.00;6.00;;0;F;0;0"),
         QStringLiteral("DRILLE=L;C;0.00;6.00;1.60;0.00;6.00;;0;F;0;0"),
         QStringLiteral("DRILLE=R;C;10.00;-8.00;1.50;;;;0;F;0;0"),
         QStringLiteral("DRILLE=L;C;-10.00;-8.00;1.40;;;;0;F;0;0")},
    };
    constexpr qsizetype ownpair = 6;
    const auto holelines = [](const QStringList &records) {
        tomafileobj oma;
        oma.omalist = records;
        QStringList lines;
        oma.extractdrilllines(lines);
        return lines;
    };
    // Each left hole the mirror image of one of the right ones, one to one, the pair that is none (1.50 and
    // 1.40 wide) left out.
    const auto mirrorpairs = [](const QStringList &lines) {
        QStringList right, left;
        for (const QString &line : lines) {
            drilllinedefn hole;
            hole.decodedrill(line);
            if (hole.diameter == 150 || hole.diameter == 140)
                continue;
            const bool lefthole = hole.eyecode == QLatin1Char('L');
            (lefthole ? left : right) << QStringLiteral("%1/%2 %3/%4 %5")
                                             .arg(lefthole ? -hole.startx : hole.startx)
                                             .arg(hole.starty)
                                             .arg(lefthole ? -hole.endx : hole.endx)
                                             .arg(hole.endy)
                                             .arg(hole.diameter);
        }
        right.sort();
        left.sort();
        return right == left
                   ? QString()
                   : right.join(QLatin1Char(',')) + QStringLiteral(" against ") + left.join(QLatin1Char(','));
    };
    // Each hole's distance to the edges of its own lens on the side of the box centre it was read on
    // (readlines), across (0 for a hole read on the centre line) and up or down.
    const auto edgedistancesof = [&holelines](const QStringList &records, const QStringList &readlines) {
        tradiilist scratch, rs, ls;
        scratch.extractradiilistfromomalist2(records, &rs, &ls, true);
        rs.findabed();
        ls.findabed();
        const QStringList lines = holelines(records);
        QList<QPoint> distances;
        for (qsizetype i = 0; i < lines.size() && i < readlines.size(); ++i) {
            drilllinedefn hole, read;
            hole.decodedrill(lines.at(i));
            read.decodedrill(readlines.at(i));
            const tradiilist &s = hole.eyecode == QLatin1Char('L') ? ls : rs;
            const int across =
                read.startx == 0 ? 0 : s.a / 2 - (read.startx > 0 ? hole.startx : -hole.startx);
            distances << QPoint(across, s.b / 2 - (read.starty >= 0 ? hole.starty : -hole.starty));
        }
        return distances;
    };
    // The holes in the records of a copy made from the job as read (asread, its holes' distances before):
    // each copy its hole's mirror image; the edited eye's holes and both holes of the pair that is none keep
    // their distances to the edges of their lenses (a hundredth or two: the box's halves round), the left
    // eye's own hole its diameter. With unchanged, every line is written as it was read.
    const auto holesheld = [&](const QStringList &asread, const QList<QPoint> &before,
                               const QStringList &records, bool editright, bool unchanged) {
        const QStringList read = holelines(asread);
        const QStringList lines = holelines(records);
        ASSERT_EQ(lines.size(), read.size()) << lines.join(QLatin1Char(',')).toStdString();
        if (unchanged) {
            EXPECT_EQ(lines, read);
        }
        EXPECT_EQ(mirrorpairs(lines), QString());
        drilllinedefn own;
        own.decodedrill(lines.at(ownpair + 1));
        EXPECT_EQ(own.diameter, 140) << lines.at(ownpair + 1).toStdString();
        const QList<QPoint> after = edgedistancesof(records, read);
        ASSERT_EQ(after.size(), read.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            if (i < ownpair && i % 2 != (editright ? 0 : 1))
                continue;
            SCOPED_TRACE(read.at(i).toStdString() + " written " + lines.at(i).toStdString());
            EXPECT_NEAR(after.at(i).x(), before.at(i).x(), 2);
            EXPECT_NEAR(after.at(i).y(), before.at(i).y(), 2);
        }
    };
    // Edit Drill (or DrillE) moves the first right hole of a copy to 19.00: its copy goes along.
    const auto drillmove = [&](const QString &copy, bool drille) {
        tdrilledit d(drille ? tdrilledit::tkind::drille : tdrilledit::tkind::drill);
        d.filename = copy;
        ASSERT_TRUE(d.load());
        ASSERT_EQ(d.rows[0].eye, QStringLiteral("R"));
        d.rows[0].startx = QStringLiteral("19.00");
        ASSERT_EQ(d.apply(), tdrilledit::twrite::written) << d.refusal.toStdString();
        const QStringList moved = holelines(filerecords(copy));
        ASSERT_EQ(moved.size(), 8) << moved.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(mirrorpairs(moved), QString());
        EXPECT_TRUE(std::any_of(moved.cbegin(), moved.cend(), [](const QString &line) {
            drilllinedefn hole;
            hole.decodedrill(line);
            return hole.eyecode == QLatin1Char('R') && hole.startx == 1900 && hole.starty > 0;
        })) << moved.join(QLatin1Char(',')).toStdString();
    };
    // The edits that make a change of value on the edited eye.
    const auto editsof = [](tshapeedit &e, const tchange &c, int value) {
        const tshapesizes s = e.sizes();
        tshapeedits edits{hundredthstostr(s.nasal + (c.nasal ? value : 0)),
                          hundredthstostr(s.temporal + (c.temporal ? value : 0)),
                          hundredthstostr(s.upper + (c.upper ? value : 0)),
                          hundredthstostr(s.lower + (c.lower ? value : 0)),
                          {},
                          {},
                          {}};
        if (c.name == std::string_view("Overall"))
            edits.overall = hundredthstostr(value);
        if (c.name == std::string_view("Circ. Change"))
            edits.circchange = hundredthstostr(value);
        return edits;
    };
    const auto jobof = [&](const tway &way, const QStringList &holes) {
        QStringList records = jobrecords(&r, &l, QStringList{QStringLiteral("FTYP=3")} + holes);
        setlistvalue(records, QStringLiteral("CIRC"), QString::fromLatin1(way.circ));
        return job(records);
    };

    // The sweep, on the records of the copy every road of Save writes.
    for (const QStringList &holes : jobholes) {
        for (const bool editright : {true, false}) {
            for (const tway &way : ways) {
                const QString path = jobof(way, holes);
                const QStringList asread = filerecords(path);
                const QList<QPoint> before = edgedistancesof(asread, holelines(asread));
                for (const tchange &c : changes) {
                    for (int value = -300; value <= 400; value += 20) {
                        SCOPED_TRACE(holes.first().section(QLatin1Char('='), 0, 0).toStdString() + ", " +
                                     (editright ? "right" : "left") + " eye edited, " + way.name + ", " +
                                     c.name + " " + hundredthstostr(value).toStdString());
                        tshapeedit e;
                        e.seteye(editright);
                        e.load(path);
                        ASSERT_EQ(e.Originalsameshape, way.circ == std::string_view("163.00;163.00"));
                        QString message;
                        ASSERT_EQ(e.apply(editsof(e, c, value), &message), tshapeedit::tresult::applied)
                            << message.toStdString();
                        const QStringList records =
                            e.copyrecords(QStringLiteral("123"), true, way.mirror, &message);
                        ASSERT_EQ(message, QString());
                        // Only the steps replayed leave the other lens's own hole as read: made the
                        // mirror image of the edited one, the lens moves it by its box.
                        holesheld(asread, before, records, editright,
                                  value == 0 && std::string_view(way.name) == "steps replayed");
                        if (HasFatalFailure())
                            return;
                    }
                }
            }
        }
    }

    // Every road of Save, on changes of the everyday kind, each way.
    struct troadcase {
        const tway &way;
        const char *name;
        const tchange &change;
        int value;
    };
    const troadcase roadcases[] = {{ways[0], "Circ. Change 2.40", changes[1], 240},
                                   {ways[0], "Upper and Lower 1.40", changes[6], 140},
                                   {ways[1], "Nasal 0.50", changes[2], 50},
                                   {ways[2], "Overall 2.20", changes[0], 220}};
    for (const QStringList &holes : jobholes) {
        const bool drille = holes.first().startsWith(QStringLiteral("DRILLE"));
        for (const bool editright : {true, false}) {
            for (const troadcase &rc : roadcases) {
                const tway &way = rc.way;
                const QString path = jobof(way, holes);
                const QString copy = tshapeedit::copyname(path);
                for (const char *road : {"tshapeedit::save", "Save", "Drill", "DrillE"}) {
                    const QString which = QString::fromLatin1(road);
                    SCOPED_TRACE(std::string(drille ? "DRILLE" : "DRILL") + ", " +
                                 (editright ? "right" : "left") + " eye edited, " + way.name + ", " +
                                 rc.name + ", " + road);
                    QFile::remove(copy);
                    formdriver driver;
                    dialogprovideroverride installed(&driver);
                    TShpEditfm w;
                    // The drill window changes nothing: what it is given is what Save writes.
                    w.rundrilleditor =
                        w.rundrilleeditor = [](const QString &, const QString &) { return true; };
                    open(w, path);
                    if (!editright)
                        w.Leftchk->setChecked(true);
                    ASSERT_EQ(w.edit.usingright, editright);
                    const tshapeedits edits = editsof(w.edit, rc.change, rc.value);
                    w.Nasaled->setText(edits.nasal);
                    w.Temporaled->setText(edits.temporal);
                    w.Uppered->setText(edits.upper);
                    w.Lowered->setText(edits.lower);
                    w.Overalled->setText(edits.overall);
                    w.Circed->setText(edits.circchange);
                    ASSERT_TRUE(w.ApplybtnClick());
                    w.Mirrorchk->setChecked(way.mirror);
                    if (which == QLatin1String("tshapeedit::save")) {
                        ASSERT_TRUE(w.edit.save(QStringLiteral("123"), false, true, way.mirror));
                    } else {
                        (which == QLatin1String("Save")    ? w.Savebtn
                         : which == QLatin1String("Drill") ? w.Drillbtn
                                                           : w.DrillEBtn)
                            ->click();
                        EXPECT_EQ(w.result(), mrok);
                    }
                    EXPECT_TRUE(driver.messages.isEmpty())
                        << driver.messages.join(QLatin1Char('|')).toStdString();
                    const QStringList asread = filerecords(path);
                    holesheld(asread, edgedistancesof(asread, holelines(asread)), filerecords(copy),
                              editright, false);
                    drillmove(copy, drille);
                    if (w.isVisible()) {
                        driver.answers << mryes;
                        w.ClosebtnClick();
                    }
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// The copy's _COPY record holds the reference in the job file's code page (Windows-1252), one byte a
// character; a reference with a character the code page lacks (Greek, CJK) is written as its job file
// name, which reads back as the reference, never as two bytes a character (a control byte among them).
TEST_F(ShapeEditTest, CopyRecordHoldsTheReferenceInTheJobsCodePage)
{
    tradiilist r = eggshape(5000, 3000);
    QDir().mkpath(local);
    const QString greek = QString::fromUtf8("\u03A9\u03BC\u03AD\u03B3\u03B1 7");
    const struct {
        QString reference;
        QByteArray record;
    } rows[] = {
        {QStringLiteral("123"), "_COPY=123\r\n"},
        {QString::fromUtf8("Caf\u00E9 \u20AC5"), "_COPY=Caf\xE9 \x80"
                                                 "5\r\n"},
        {greek, "_COPY=%u03A9%u03BC%u03AD%u03B3%u03B1%207\r\n"},
    };
    for (const auto &row : rows) {
        for (const char *road : {"Save", "Drill", "tshapeedit::save"}) {
            SCOPED_TRACE(row.reference.toStdString() + ", " + road);
            const QString path = job(jobrecords(&r, nullptr, {QStringLiteral("FTYP=3")}));
            QFile::remove(tshapeedit::copyname(path));
            formdriver driver;
            dialogprovideroverride installed(&driver);
            TShpEditfm w;
            w.rundrilleditor = [](const QString &, const QString &) { return true; };
            w.filenamelab->setText(path);
            w.Referencelab->setText(row.reference);
            w.show();
            const QString which = QString::fromLatin1(road);
            if (which == QLatin1String("tshapeedit::save"))
                ASSERT_TRUE(w.edit.save(row.reference, false, true, false));
            else
                (which == QLatin1String("Save") ? w.Savebtn : w.Drillbtn)->click();
            EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(QLatin1Char('|')).toStdString();
            const QByteArray bytes = filebytes(tshapeedit::copyname(path));
            const qsizetype at = bytes.indexOf("_COPY=");
            ASSERT_GE(at, 0);
            EXPECT_EQ(bytes.mid(at, row.record.size()), row.record);
            if (w.isVisible()) {
                driver.answers << mryes;
                w.ClosebtnClick();
            }
        }
    }
    EXPECT_EQ(decodejobname(QStringLiteral("%u03A9%u03BC%u03AD%u03B3%u03B1%207")), greek);
}

// An eye made the mirror image of a rimless one takes its holes only when that eye is rimless too: in a
// job whose FTYP makes the other eye full rim, Mirror gives that lens the shape and no hole, on every road
// that makes the copy, from a two-eye job and from a job of one eye (its empty eye made by the mirror).
TEST_F(ShapeEditTest, MirrorDrillsNoHoleInAnEyeThatIsNotRimless)
{
    tradiilist r = eggshape(5000, 3000);
    tradiilist l;
    l.mirrorshape(eggshape(5300, 3200));
    QDir().mkpath(local);
    for (const bool twoeyes : {true, false}) {
        for (const char *ftyp : {"FTYP=3;1", "FTYP=3;2", "FTYP=3"}) {
            QStringList records =
                jobrecords(&r, twoeyes ? &l : nullptr,
                           {QString::fromLatin1(ftyp), QStringLiteral("DRILL=R;19.00;4.00;1.60")});
            setlistvalue(records, QStringLiteral("CIRC"),
                         twoeyes ? QStringLiteral("160.00;170.00") : QStringLiteral("160.00"));
            const bool leftrimless = QLatin1String(ftyp) == QLatin1String("FTYP=3");
            for (const char *road : {"Save", "Drill", "DrillE", "tshapeedit::save"}) {
                SCOPED_TRACE(std::string(twoeyes ? "two eyes, " : "right only, ") + ftyp + ", " + road);
                const QString path = job(records);
                formdriver driver;
                dialogprovideroverride installed(&driver);
                TShpEditfm w;
                w.rundrilleditor = w.rundrilleeditor = [](const QString &, const QString &) { return true; };
                open(w, path);
                ASSERT_TRUE(w.edit.usingright);
                w.Mirrorchk->setChecked(true);
                const QString which = QString::fromLatin1(road);
                if (which == QLatin1String("tshapeedit::save")) {
                    ASSERT_TRUE(w.edit.save(QStringLiteral("123"), false, true, true));
                } else {
                    (which == QLatin1String("Save")    ? w.Savebtn
                     : which == QLatin1String("Drill") ? w.Drillbtn
                                                       : w.DrillEBtn)
                        ->click();
                    EXPECT_EQ(w.result(), mrok);
                }
                EXPECT_TRUE(driver.messages.isEmpty())
                    << driver.messages.join(QLatin1Char('|')).toStdString();
                const QString copy = tshapeedit::copyname(path);
                tradiilist cr, cl;
                shapesof(copy, cr, cl);
                EXPECT_GT(cl.readcount(), 10) << "the left eye is the mirror image";
                const QStringList holes = holesof(filerecords(copy));
                EXPECT_EQ(holes.filter(QRegularExpression(QStringLiteral("^R "))).size(), 1);
                EXPECT_EQ(holes.filter(QRegularExpression(QStringLiteral("^L "))).size(), leftrimless ? 1 : 0)
                    << holes.join(QLatin1Char(',')).toStdString();
                QFile::remove(copy);
                if (w.isVisible()) {
                    driver.answers << mryes;
                    w.ClosebtnClick();
                }
            }
        }
    }
}

// What was typed but not applied is not dropped without a question: Close, Escape, the other eye and
// Reload ask "Discard Changes?" for a side size or a one-off change typed, No keeping it on screen and
// Yes dropping it; a value typed as the size shown ("25.0" for 25.00) is no change and asks nothing.
TEST_F(ShapeEditTest, TypedButNotAppliedIsAskedForBeforeItIsDropped)
{
    tradiilist r = eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    const QString path = job(jobrecords(&r, &l));
    const struct {
        QLineEdit *TShpEditfm::*field;
        const char *typed;
        bool asks;
    } typings[] = {{&TShpEditfm::Nasaled, "26.60", true},  {&TShpEditfm::Lowered, "abc", true},
                   {&TShpEditfm::Overalled, "1.00", true}, {&TShpEditfm::Rotateed, "5", true},
                   {&TShpEditfm::Nasaled, "25.0", false},  {&TShpEditfm::Nasaled, " 25.00 ", false}};
    for (const auto &typing : typings) {
        for (const char *road : {"Close", "Escape", "Left", "Reload"}) {
            SCOPED_TRACE(std::string(typing.typed) + ", " + road);
            formdriver driver;
            dialogprovideroverride installed(&driver);
            TShpEditfm w;
            open(w, path);
            ASSERT_EQ(w.Nasaled->text(), "25.00");
            QLineEdit *field = w.*typing.field;
            field->setText(QString::fromLatin1(typing.typed));
            const QString which = QString::fromLatin1(road);
            auto go = [&] {
                if (which == QLatin1String("Close"))
                    w.Closebtn->click();
                else if (which == QLatin1String("Escape"))
                    QTest::keyClick(&w, Qt::Key_Escape);
                else if (which == QLatin1String("Left"))
                    w.Leftchk->setChecked(true);
                else
                    w.Reloadbtn->click();
            };
            const bool leaves = which == QLatin1String("Close") || which == QLatin1String("Escape");
            if (!typing.asks) {
                go();
                EXPECT_TRUE(driver.messages.isEmpty());
                EXPECT_EQ(w.isVisible(), !leaves);
                if (w.isVisible())
                    w.Closebtn->click();
                continue;
            }
            driver.answers << mrno;
            go();
            ASSERT_EQ(driver.messages, QStringList{QStringLiteral("Discard Changes?")});
            EXPECT_TRUE(w.isVisible());
            EXPECT_TRUE(w.edit.usingright);
            EXPECT_TRUE(w.Rightchk->isChecked());
            EXPECT_EQ(field->text(), QString::fromLatin1(typing.typed)) << "kept on screen";
            driver.answers << mryes;
            go();
            EXPECT_EQ(driver.messages.size(), 2);
            EXPECT_EQ(w.isVisible(), !leaves);
            if (!leaves) {
                EXPECT_EQ(w.edit.usingright, which != QLatin1String("Left"));
                EXPECT_EQ(w.Nasaled->text(), "25.00");
                EXPECT_TRUE(w.Overalled->text().isEmpty());
                w.Closebtn->click();
                EXPECT_EQ(driver.messages.size(), 2) << "nothing left to ask about";
            } else {
                // The window is used again for the next job: nothing typed for this one meets it.
                open(w, path);
                for (QLineEdit *oneoff : {w.Overalled, w.Circed, w.Rotateed})
                    EXPECT_TRUE(oneoff->text().isEmpty()) << oneoff->objectName().toStdString();
                EXPECT_EQ(w.Nasaled->text(), "25.00");
                w.Closebtn->click();
                EXPECT_EQ(driver.messages.size(), 2);
            }
            EXPECT_FALSE(w.isVisible());
            EXPECT_FALSE(QFile::exists(tshapeedit::copyname(path)));
        }
    }
}

// Centre shows the sizes anew: a side size typed but not applied is not dropped without "Discard
// Changes?", No keeping it (and the shape as it was), Yes centring; a one-off change typed is not
// dropped by Centre and asks nothing.
TEST_F(ShapeEditTest, CentreAsksBeforeItDropsASideTyped)
{
    tradiilist r = eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    const QString path = job(jobrecords(&r, &l));
    const struct {
        QLineEdit *TShpEditfm::*field;
        const char *typed;
        bool asks;
    } typings[] = {{&TShpEditfm::Nasaled, "26.60", true},
                   {&TShpEditfm::Lowered, "abc", true},
                   {&TShpEditfm::Overalled, "1.00", false},
                   {&TShpEditfm::Nasaled, "25.0", false}};
    for (const auto &typing : typings) {
        SCOPED_TRACE(typing.typed);
        formdriver driver;
        dialogprovideroverride installed(&driver);
        TShpEditfm w;
        open(w, path);
        QLineEdit *field = w.*typing.field;
        field->setText(QString::fromLatin1(typing.typed));
        if (!typing.asks) {
            w.CentreBtn->click();
            EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(QLatin1Char('|')).toStdString();
            if (field == w.Overalled) {
                EXPECT_EQ(field->text(), QString::fromLatin1(typing.typed));
            }
        } else {
            driver.answers << mrno;
            w.CentreBtn->click();
            ASSERT_EQ(driver.messages, QStringList{QStringLiteral("Discard Changes?")});
            EXPECT_EQ(field->text(), QString::fromLatin1(typing.typed)) << "kept on screen";
            driver.answers << mryes;
            w.CentreBtn->click();
            EXPECT_EQ(driver.messages.size(), 2);
            EXPECT_NE(field->text(), QString::fromLatin1(typing.typed));
        }
        driver.answers << mryes;
        w.Closebtn->click();
    }
}

} // namespace
