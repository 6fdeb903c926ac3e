// Every road that writes a job or its copy from the editors - the shape editor's Save, Flip, "Mirror to
// other eye", Drill and DrillE, a change of eye, Reload or Close after Apply, and the DRILL and DRILLE
// editors of "Edit Drill" - over jobs of two eyes, the right eye only and the left eye only; full rim,
// rimless with DRILL holes, rimless with DRILLE holes and rimless without holes; the right, the left or
// the empty eye chosen; with no change, or each kind of change applied (a side, Overall, Circ. Change,
// Rotate). On the file written:
// - what is written is what the window showed: the change applied, for the eye it was made on, with the
//   job's holes moved once (and a road that would drop it asks first); each eye's whole outline is the
//   shape shown, or its mirror image on the other eye (the two eyes of the jobs are mirror images);
// - the copy carries no size correction of the job it was made from;
// - every eye written has a shape, an eye the job lacks gets neither shape nor hole unless Mirror or
//   Flip makes it, and a clicked hole names the eye it was clicked on, at the place clicked;
// - every hole lies within its eye's lens on the side it is on; a hole typed past the short side of an
//   off-centre box is refused with its row named and nothing written;
// - the same steps give the same bytes in fresh windows and in windows used before for another job, and
//   the job's own holes keep the form they had.

#include "app/editors/drilleditfm.h"
#include "app/editors/editorwindows.h"
#include "app/editors/shapeedit.h"
#include "app/editors/shpeditfm.h"

#include "editorjobs.h"
#include "windowfixture.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

using namespace editorjobs;

enum class teyes { two, right, left };
enum class tkind { fullrim, drill, drille, noholes };
enum class tpick { right, left, empty };
enum class troad { save, flip, mirror, drill, drille, eyechange, reload, close, editdrill, editdrille };
enum class tchange { none, nasal, overall, circ, rotate };

const char *const eyesnames[] = {"two eyes", "right only", "left only"};
const char *const kindnames[] = {"full rim", "rimless DRILL", "rimless DRILLE", "no holes"};
const char *const picknames[] = {"right chosen", "left chosen", "empty eye chosen"};
const char *const changenames[] = {"", "Nasal +0.50 applied, ", "Overall 1.00 applied, ",
                                   "Circ. Change 2.00 applied, ", "Rotate 5.00 applied, "};
const char *const roadnames[] = {"Save",
                                 "Flip",
                                 "Mirror to other eye",
                                 "Drill",
                                 "DrillE",
                                 "Apply, then the other eye, then Save",
                                 "Apply, then Reload, then Save",
                                 "Apply, then Close, then Save",
                                 "Edit Drill (DRILL)",
                                 "Edit Drill (DRILLE)"};

struct tcase {
    teyes eyes;
    tkind kind;
    tpick pick;
    tchange change;
    troad road;

    bool shapeeditor() const { return road != troad::editdrill && road != troad::editdrille; }
    bool drillroad() const
    {
        return road == troad::drill || road == troad::drille || road == troad::editdrill ||
               road == troad::editdrille;
    }
    bool hasright() const { return eyes != teyes::left; }
    bool hasleft() const { return eyes != teyes::right; }
    // The eye the window edits.
    bool onright() const
    {
        if (pick == tpick::empty)
            return eyes == teyes::left;
        return pick == tpick::right;
    }
    bool onheld() const { return onright() ? hasright() : hasleft(); }
    std::string name() const
    {
        return std::string(eyesnames[int(eyes)]) + ", " + kindnames[int(kind)] + ", " +
               (shapeeditor() ? std::string(picknames[int(pick)]) + ", " : std::string()) +
               changenames[int(change)] + roadnames[int(road)];
    }
    bool edit() const { return change != tchange::none; }
    // A road that drops the applied change unless the user says No.
    bool asks() const { return road == troad::eyechange || road == troad::reload || road == troad::close; }
};

// The fixture: a right eye 25.00 on its nasal side and 23.08 on its temporal side (HBOX 48.08), the
// left eye its mirror image; one hole on each eye the job has, 10.00 on its nasal side and 3.00 up.
constexpr int width = 4808;
constexpr int nasalgrowth = 50;
constexpr int holex = 1000;
constexpr int holey = 300;
// The correction an older version left on the job's radii.
constexpr int carried = 10;

QStringList fixture(teyes eyes, tkind kind)
{
    tradiilist r = eggshape(4616, 3000, 192);
    tradiilist l;
    l.mirrorshape(r);
    QStringList extra{kind == tkind::fullrim ? QStringLiteral("FTYP=1") : QStringLiteral("FTYP=3")};
    if (kind == tkind::drill) {
        if (eyes != teyes::left)
            extra << QStringLiteral("DRILL=R;10.00;3.00;1.40");
        if (eyes != teyes::right)
            extra << QStringLiteral("DRILL=L;-10.00;3.00;1.40");
    } else if (kind == tkind::drille) {
        if (eyes != teyes::left)
            extra << QStringLiteral("DRILLE=R;C;10.00;3.00;1.40;;;;0");
        if (eyes != teyes::right)
            extra << QStringLiteral("DRILLE=L;C;-10.00;3.00;1.40;;;;0");
    }
    QStringList records =
        jobrecords(eyes != teyes::left ? &r : nullptr, eyes != teyes::right ? &l : nullptr, extra);
    // Eyes of different recorded circumference: the change is replayed on the other eye.
    if (eyes == teyes::two)
        setlistvalue(records, QStringLiteral("CIRC"), QStringLiteral("128.08;128.60"));
    // The job was size-corrected once, in place, by an older version: every radius grown by the
    // correction, the sizes as traced kept in _B4... The shape editor edits the job as traced.
    QString circ, hbox, vbox;
    findnamevalue(records, QStringLiteral("CIRC"), circ);
    findnamevalue(records, QStringLiteral("HBOX"), hbox);
    findnamevalue(records, QStringLiteral("VBOX"), vbox);
    for (tradiilist *eye : {&r, &l}) {
        if (eye->readcount() == 0)
            continue;
        eye->explode(carried);
        eye->findcirc();
        eye->omacirc = eye->fcirc;
    }
    tradiilist::passradiilisttoomalist2(records, eyes != teyes::left ? &r : nullptr,
                                        eyes != teyes::right ? &l : nullptr, true);
    const qsizetype at = indexoflabel(records, u"TRCFMT");
    const QStringList corrected{QStringLiteral("_B4CIRC=") + circ, QStringLiteral("_B4HBOX=") + hbox,
                                QStringLiteral("_B4VBOX=") + vbox, QStringLiteral("_CORRECT=0.10"),
                                QStringLiteral("_CORR=2024-03-09 10:00")};
    for (qsizetype i = 0; i < corrected.size(); ++i)
        records.insert(at + i, corrected.at(i));
    return records;
}

// The mirror image of a shape, left to right, point by point: a changed shape's points no longer lie at
// even angles.
tradiilist mirrored(const tradiilist &shape)
{
    tradiilist m;
    for (qsizetype i = 0; i < shape.radiilist.size(); ++i)
        m.addradiilist(180.0 - shape.radiilist.angle(i), shape.radiilist.value(i));
    m.radiilist.sort();
    m.findabed();
    return m;
}

// The largest gap, in hundredths, between two outlines laid over each other at their box centres, over
// every degree.
int outlinegap(tradiilist one, tradiilist two)
{
    for (tradiilist *s : {&one, &two}) {
        s->findabed();
        s->centreshape();
    }
    int gap = 0;
    for (int degree = 0; degree < 360; ++degree)
        gap = std::max(gap, std::abs(one.findradiusforangle(degree) - two.findradiusforangle(degree)));
    return gap;
}

// The window's working shape after the change is the loaded one changed as asked.
void checkchange(const tcase &c, tradiilist loaded, tradiilist changed)
{
    SCOPED_TRACE("the change shown");
    loaded.findabed();
    changed.findabed();
    loaded.findcirc();
    changed.findcirc();
    switch (c.change) {
    case tchange::nasal:
        EXPECT_NEAR(changed.a, loaded.a + nasalgrowth, 2);
        EXPECT_NEAR(changed.b, loaded.b, 2);
        break;
    case tchange::overall:
        EXPECT_NEAR(changed.a, loaded.a + 100, 2);
        EXPECT_NEAR(changed.b, loaded.b + 100, 2);
        break;
    case tchange::circ:
        EXPECT_NEAR(changed.fcirc, loaded.fcirc + 200, 5);
        break;
    case tchange::rotate: {
        // Turned 5 degrees about the tracer's centre, counter-clockwise as seen from the front.
        int gap = 0;
        for (int degree = 0; degree < 360; ++degree)
            gap = std::max(gap, std::abs(changed.findradiusforangle((degree + 5) % 360) -
                                         loaded.findradiusforangle(degree)));
        EXPECT_LE(gap, 3);
        break;
    }
    case tchange::none:
        break;
    }
}

// What one road left behind.
struct tresult {
    QString written;  // the file the road writes
    QByteArray bytes; // its bytes after the road
    QStringList messages;
    bool closedok = false;
    QPoint clicked;          // the hole clicked, hundredths
    QChar clickedeye;        // the eye of the picture clicked
    bool clickedtwo = false; // the picture clicked was of a job of two eyes
    // The shape the window showed on the eye that holds one, after the change, seen as a right eye
    // (a left eye's mirrored), and its box before and after the change.
    tradiilist shown;
    int widthbefore = 0, heightbefore = 0, widthafter = 0, heightafter = 0;
};

class EditorRoadsTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        programdecimalmark = QLatin1Char('.');
        QDir().mkpath(local);
    }

    // In a drill-hole editor: a hole typed just past the short side of the shape shown is refused with
    // its row named and the file kept; then a click left of the centre and above it adds a hole.
    void drillwork(QDialog *dialog, formdriver &driver, tresult &result)
    {
        auto *editor = qobject_cast<tdrilleditwindow *>(dialog);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->edit.shapeshown);
        const QString file = editor->edit.filename;
        const QByteArray before = filebytes(file);
        const QString shown = editor->edit.shapeisleft ? QStringLiteral("L") : QStringLiteral("R");

        tradiilist shape = editor->edit.shape;
        shape.findabed();
        const int low = -shape.getmina();
        const int high = shape.getmaxa();
        // Between the short side and the long one; past both when the box is centred.
        const int x = low + 2 < high ? -(low + high) / 2 : low > high + 2 ? (low + high) / 2 : high + 20;
        size_t free = 0;
        while (free < editor->rowcontrols.size() && !editor->rowcontrols[free].fields[0]->text().isEmpty())
            ++free;
        ASSERT_LT(free, editor->rowcontrols.size());
        auto &row = editor->rowcontrols[free];
        row.eye->setCurrentText(shown);
        if (row.ref)
            row.ref->setCurrentText(QStringLiteral("C"));
        row.fields[0]->setText(hundredthstostr(x));
        row.fields[1]->setText(QStringLiteral("0.00"));
        row.fields[4]->setText(QStringLiteral("1.40"));
        const qsizetype asked = driver.messages.size();
        editor->Applybtn->click();
        EXPECT_EQ(driver.messages.size(), asked + 1) << "a hole outside the lens at " << x << " is refused";
        if (driver.messages.size() > asked) {
            EXPECT_TRUE(driver.messages.last().startsWith(QStringLiteral("Row %1: Start X").arg(free + 1)))
                << driver.messages.last().toStdString();
        }
        EXPECT_EQ(filebytes(file), before) << "nothing is written for a refused hole";
        editor->DelimgClick(int(free));

        const int w = editor->Image1->width();
        const int dx = int(std::lround(w * 1517.0 / 8000));
        const int dy = int(std::lround(w * 69.0 / 8000));
        QTest::mouseClick(editor->Image1, Qt::LeftButton, {},
                          QPoint(w / 2 - dx, editor->Image1->height() / 2 - dy));
        result.clicked =
            QPoint(int(std::nearbyint(-double(dx) / w * 8000)), int(std::nearbyint(double(dy) / w * 8000)));
        result.clickedeye = shown.at(0);
        result.clickedtwo = editor->edit.righteye && editor->edit.lefteye;
        if (editor->Applybtn->isVisible())
            editor->Applybtn->click();
        editor->Closebtn->click();
    }

    // Runs one road on the job at path (written afresh) in the editors given.
    tresult run(const tcase &c, teditorwindows &editors, const QString &path)
    {
        tresult result;
        EXPECT_TRUE(writerecords(path, fixture(c.eyes, c.kind)));
        QFile::remove(tshapeedit::copyname(path));
        formdriver driver;
        dialogprovideroverride installed(&driver);
        driver.work = [&](QDialog *dialog) { drillwork(dialog, driver, result); };

        if (!c.shapeeditor()) {
            tradiilist scratch, right, left;
            scratch.extractradiilistfromomafile2(path, &right, &left, true);
            result.shown = c.hasright() ? right : mirrored(left);
            result.shown.findabed();
            result.widthbefore = result.widthafter = result.shown.a;
            result.heightbefore = result.heightafter = result.shown.b;
            result.written = path;
            if (c.road == troad::editdrill)
                editors.drilleditor(path, QStringLiteral("123"));
            else
                editors.drilleeditor(path, QStringLiteral("123"));
            result.closedok = true;
        } else {
            result.written = tshapeedit::copyname(path);
            TShpEditfm *w = editors.shapeeditorform();
            w->filenamelab->setText(path);
            w->Referencelab->setText(QStringLiteral("123"));
            w->show();
            EXPECT_EQ(w->edit.usingright, c.hasright()) << "a job of one eye opens on that eye";
            if (w->edit.usingright != c.onright())
                (c.onright() ? w->Rightchk : w->Leftchk)->setChecked(true);
            EXPECT_EQ(w->edit.usingright, c.onright());
            // The loaded shape of the eye edited, or of the eye that holds one when the empty eye is, and
            // the same after the change.
            const bool shownright = c.onheld() ? c.onright() : c.hasright();
            tradiilist loaded = shownright ? w->edit.rightlist : w->edit.leftlist;
            loaded.findabed();
            result.widthbefore = result.widthafter = loaded.a;
            result.heightbefore = result.heightafter = loaded.b;
            if (c.edit()) {
                EXPECT_EQ(w->Nasaled->text(), "25.00");
                QLineEdit *field = c.change == tchange::nasal     ? w->Nasaled
                                   : c.change == tchange::overall ? w->Overalled
                                   : c.change == tchange::circ    ? w->Circed
                                                                  : w->Rotateed;
                const char *typed = c.change == tchange::nasal     ? "25.50"
                                    : c.change == tchange::overall ? "1.00"
                                    : c.change == tchange::circ    ? "2.00"
                                                                   : "5.00";
                field->setText(QString::fromLatin1(typed));
                EXPECT_TRUE(w->ApplybtnClick());
                checkchange(c, loaded, w->edit.newlist);
                tradiilist after = w->edit.newlist;
                after.findabed();
                result.widthafter = after.a;
                result.heightafter = after.b;
            }
            tradiilist shown = c.onheld() ? w->edit.newlist : loaded;
            result.shown = shownright ? shown : mirrored(shown);
            switch (c.road) {
            case troad::save:
                w->Savebtn->click();
                break;
            case troad::flip:
                EXPECT_TRUE(w->Fliplab->isVisible());
                w->FliplabClick();
                break;
            case troad::mirror:
                w->Mirrorchk->setChecked(true);
                w->Savebtn->click();
                break;
            case troad::drill:
            case troad::drille:
                EXPECT_TRUE(w->Drillgb->isVisible());
                (c.road == troad::drill ? w->Drillbtn : w->DrillEBtn)->click();
                break;
            case troad::eyechange:
            case troad::reload:
            case troad::close: {
                // The change shown is dropped only after a question; No keeps it on screen.
                driver.answers << mrno;
                const QString nasal = w->Nasaled->text();
                if (c.road == troad::eyechange)
                    (c.onright() ? w->Leftchk : w->Rightchk)->setChecked(true);
                else
                    (c.road == troad::reload ? w->Reloadbtn : w->Closebtn)->click();
                if (c.edit()) {
                    EXPECT_EQ(driver.messages, QStringList{QStringLiteral("Discard Changes?")});
                    EXPECT_TRUE(w->isVisible());
                    EXPECT_EQ(w->edit.usingright, c.onright());
                    EXPECT_EQ(w->Rightchk->isChecked(), c.onright());
                    EXPECT_EQ(w->Nasaled->text(), nasal);
                } else {
                    EXPECT_TRUE(driver.messages.isEmpty());
                    if (c.road == troad::eyechange) {
                        EXPECT_EQ(w->edit.usingright, !c.onright());
                    }
                    driver.answers.clear();
                }
                driver.messages.clear();
                w->Savebtn->click();
                break;
            }
            default:
                break;
            }
            result.closedok = !w->isVisible() && w->result() == mrok;
            if (w->isVisible()) {
                driver.answers << mryes;
                w->ClosebtnClick();
            }
        }
        result.bytes = filebytes(result.written);
        result.messages = driver.messages;
        return result;
    }
};

// The eyes the file written should hold a shape for.
std::set<QChar> expectedeyes(const tcase &c)
{
    if (c.eyes == teyes::two || (c.shapeeditor() && c.road == troad::mirror))
        return {QLatin1Char('R'), QLatin1Char('L')};
    const QChar held = c.hasright() ? QLatin1Char('R') : QLatin1Char('L');
    if (c.road == troad::flip)
        return {held == QLatin1Char('R') ? QLatin1Char('L') : QLatin1Char('R')};
    return {held};
}

void checkwritten(const tcase &c, const tresult &result)
{
    EXPECT_TRUE(result.closedok) << "the road ends with its file written";
    ASSERT_FALSE(result.bytes.isEmpty()) << "nothing was written to " << result.written.toStdString();
    const QStringList records = filerecords(result.written);
    tradiilist scratch, right, left;
    scratch.extractradiilistfromomalist2(records, &right, &left, true);
    const std::set<QChar> eyes = expectedeyes(c);
    QString hbox, hboxright, hboxleft;
    findnamevalue(records, QStringLiteral("HBOX"), hbox);
    splitrightleft(hbox, hboxright, hboxleft);

    // Every eye written has a shape, the one the window showed or its mirror image; an eye the job lacks
    // has none.
    for (const QChar eye : {QLatin1Char('R'), QLatin1Char('L')}) {
        SCOPED_TRACE(std::string("eye ") + char(eye.unicode()));
        tradiilist &shape = eye == QLatin1Char('R') ? right : left;
        const QString &boxwidth = eye == QLatin1Char('R') ? hboxright : hboxleft;
        if (!eyes.count(eye)) {
            EXPECT_LE(shape.readcount(), 10) << "an eye the job lacks gets no shape";
            EXPECT_TRUE(boxwidth.trimmed().isEmpty());
            continue;
        }
        ASSERT_GT(shape.readcount(), 10) << "the eye has a shape";
        EXPECT_FALSE(boxwidth.trimmed().isEmpty());
        shape.findabed();
        EXPECT_NEAR(shape.a, result.widthafter, 3);
        const tradiilist expected = eye == QLatin1Char('R') ? result.shown : mirrored(result.shown);
        EXPECT_LE(outlinegap(shape, expected), 6) << "the outline shown, whole";
    }
    // The shape editor edits the job as traced, the correction left on its radii taken off; the
    // drill-hole editors show the radii as they are.
    EXPECT_EQ(result.widthbefore, c.shapeeditor() ? width : width + 2 * carried);

    // The copy is a new job, sized as it was edited: no correction of the job it was made from.
    if (c.shapeeditor()) {
        for (const QString &line : records) {
            EXPECT_FALSE(line.startsWith(QStringLiteral("_B4"), Qt::CaseInsensitive) ||
                         line.startsWith(QStringLiteral("_CORR"), Qt::CaseInsensitive))
                << line.toStdString();
        }
    }

    // The holes: the job's own, moved once with the change and kept in their form; the clicked one
    // for the eye clicked, where it was clicked; none for an eye without a shape.
    tomafileobj job;
    job.omalist = records;
    QStringList lines;
    job.extractdrilllines(lines);
    const bool ownholes = c.kind == tkind::drill || c.kind == tkind::drille;
    // Holes keep their distance to their edges as the box grows; a rotation leaves them where they are.
    const bool moved = c.change != tchange::rotate;
    const int expectedx =
        holex + (moved ? int(std::nearbyint((result.widthafter - result.widthbefore) / 2.0)) : 0);
    const int expectedy =
        holey + (moved ? int(std::nearbyint((result.heightafter - result.heightbefore) / 2.0)) : 0);
    std::set<QChar> ownfound;
    int clickedfound = 0;
    for (const QString &line : std::as_const(lines)) {
        SCOPED_TRACE(line.toStdString());
        drilllinedefn hole;
        hole.decodedrill(line);
        EXPECT_TRUE(hole.eyecode == QLatin1Char('B') || eyes.count(hole.eyecode))
            << "no hole for an eye without a shape";
        if (c.drillroad() && QPoint(hole.startx, hole.starty) == result.clicked) {
            ++clickedfound;
            const QChar expected = result.clickedtwo ? QLatin1Char('B') : result.clickedeye;
            EXPECT_EQ(hole.eyecode, expected) << "the hole names the eye it was clicked on";
            continue;
        }
        ASSERT_TRUE(ownholes) << "a hole the job did not have";
        EXPECT_NEAR(hole.starty, expectedy, 1) << "moved once with the change applied";
        EXPECT_FALSE(ownfound.count(hole.eyecode)) << "one hole for each eye";
        ownfound.insert(hole.eyecode);
        EXPECT_NEAR(hole.startx, hole.eyecode == QLatin1Char('L') ? -expectedx : expectedx, 1)
            << "moved once with the change applied";
        const QStringList fields = line.section(QLatin1Char('='), 1).split(QLatin1Char(';'));
        if (c.kind == tkind::drille) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("DRILLE=")));
            EXPECT_GE(fields.size(), 9);
            for (int f : {5, 6, 7})
                EXPECT_TRUE(fields.value(f).isEmpty()) << "the slot end and the depth stay empty";
        } else {
            EXPECT_TRUE(line.startsWith(QStringLiteral("DRILL=")));
            EXPECT_TRUE(fields.value(6).isEmpty()) << "the depth stays empty";
        }
    }
    if (ownholes) {
        EXPECT_EQ(ownfound, eyes) << "each eye written keeps its hole";
    }
    EXPECT_EQ(clickedfound, c.drillroad() ? 1 : 0);

    // Every hole lies within the lens of each eye it is for, on the side it is on.
    for (const QString &line : std::as_const(lines)) {
        drilllinedefn hole;
        hole.decodedrill(line);
        for (const QChar eye : {QLatin1Char('R'), QLatin1Char('L')}) {
            if (hole.eyecode != QLatin1Char('B') && hole.eyecode != eye)
                continue;
            tradiilist &shape = eye == QLatin1Char('R') ? right : left;
            if (shape.readcount() <= 10)
                continue;
            shape.findabed();
            const int sign = hole.eyecode == QLatin1Char('B') && eye == QLatin1Char('L') ? -1 : 1;
            for (const QPoint p : {QPoint(hole.startx, hole.starty), QPoint(hole.endx, hole.endy)}) {
                EXPECT_GE(sign * p.x(), shape.getmina()) << line.toStdString();
                EXPECT_LE(sign * p.x(), shape.getmaxa()) << line.toStdString();
                EXPECT_GE(p.y(), shape.getminb()) << line.toStdString();
                EXPECT_LE(p.y(), shape.getmaxb()) << line.toStdString();
            }
        }
    }
}

std::vector<tcase> allcases()
{
    std::vector<tcase> cases;
    for (const teyes eyes : {teyes::two, teyes::right, teyes::left})
        for (const tkind kind : {tkind::fullrim, tkind::drill, tkind::drille, tkind::noholes})
            for (const troad road :
                 {troad::save, troad::flip, troad::mirror, troad::drill, troad::drille, troad::eyechange,
                  troad::reload, troad::close, troad::editdrill, troad::editdrille}) {
                const bool rimless = kind != tkind::fullrim;
                // The drill-hole editors are offered for rimless jobs; Flip for a job of one eye.
                if ((road == troad::drill || road == troad::drille) && !rimless)
                    continue;
                if (road == troad::flip && eyes == teyes::two)
                    continue;
                if (road == troad::editdrill || road == troad::editdrille) {
                    cases.push_back({eyes, kind, tpick::right, tchange::none, road});
                    continue;
                }
                for (const tpick pick : {tpick::right, tpick::left, tpick::empty}) {
                    // Two eyes have no empty one; one eye's right or left is its own or the empty one.
                    if (eyes == teyes::two && pick == tpick::empty)
                        continue;
                    if (eyes == teyes::right && pick == tpick::left)
                        continue;
                    if (eyes == teyes::left && pick == tpick::right)
                        continue;
                    for (const tchange change :
                         {tchange::none, tchange::nasal, tchange::overall, tchange::circ, tchange::rotate}) {
                        tcase c{eyes, kind, pick, change, road};
                        // No change can be applied to an empty eye; Close with nothing applied closes
                        // and writes nothing.
                        if (c.edit() && !c.onheld())
                            continue;
                        if (road == troad::close && !c.edit())
                            continue;
                        cases.push_back(c);
                    }
                }
            }
    return cases;
}

TEST_F(EditorRoadsTest, EveryRoadWritesTheLensShownForTheEyesTheJobHas)
{
    const std::vector<tcase> cases = allcases();
    ASSERT_GT(cases.size(), 100u);
    const QString path = root + QStringLiteral("123.oma");
    const QString otherpath = root + QStringLiteral("456.oma");
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name());
        QWidget owner;
        tresult fresh;
        {
            teditorwindows editors(&owner);
            fresh = run(c, editors, path);
        }
        checkwritten(c, fresh);
        EXPECT_EQ(fresh.messages.size(), c.drillroad() ? 1 : 0)
            << fresh.messages.join(QLatin1Char('|')).toStdString();

        // The same steps in windows used before for another job: a job of two eyes, its left eye
        // changed, holes added in the same editor.
        teditorwindows editors(&owner);
        const troad before =
            c.shapeeditor() ? (c.road == troad::drill ? troad::drill : troad::drille) : c.road;
        run(tcase{teyes::two, tkind::drille, tpick::left, tchange::nasal, before}, editors, otherpath);
        const tresult reused = run(c, editors, path);
        EXPECT_EQ(reused.bytes, fresh.bytes) << "the same bytes in a window used before";
    }
}

} // namespace
