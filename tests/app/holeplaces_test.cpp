// Where a drill hole lies on the lens, on every road that places, draws, judges, moves or mirrors one:
// the DRILL and DRILLE editors of "Edit Drill", the shape editor's Save, "Mirror to other eye", Flip,
// Drill and DrillE, the editors' pictures and the trace list's picture. Over every reference a hole
// may name, jobs of the right eye, the left eye and both, and a shape whose box is centred on the
// tracer's centre or lies 0.96 mm beside it. The place a hole has on the lens is worked out here from
// the file written - in the lens's own terms: towards its nasal side from its box centre, and up - and
// must be where it was typed or clicked, inside that eye's lens. A hole typed past the lens is refused
// with its row named, and nothing is written.

#include "app/editors/drilleditfm.h"
#include "app/editors/editorwindows.h"
#include "app/editors/lensreach.h"
#include "app/editors/shapeedit.h"
#include "app/editors/shapepicture.h"
#include "app/editors/shpeditfm.h"
#include "app/editors/traceview.h"

#include "editorjobs.h"
#include "windowfixture.h"

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPolygonF>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{

using namespace editorjobs;

// ---- The lens in its own terms -------------------------------------------------------------------------

// One eye's lens read from its radii: u runs from the box centre towards the nasal side, v upwards.
struct tlens {
    bool known = false;
    bool left = false;
    QPolygonF outline; // the shape's own x and y
    double minx = 0, maxx = 0, miny = 0, maxy = 0;

    tlens() = default;
    tlens(const tradiilist &shape, bool lefteye) : left(lefteye)
    {
        if (shape.readcount() <= 10)
            return;
        known = true;
        for (int i = 0; i < shape.readcount(); ++i) {
            const double t = shape.extractangleelement(i) * M_PI / 180;
            outline << QPointF(std::cos(t), std::sin(t)) * shape.extractradiuselement(i);
        }
        const QRectF box = outline.boundingRect();
        minx = box.left();
        maxx = box.right();
        miny = box.top();
        maxy = box.bottom();
    }
    double side() const { return left ? -1 : 1; }
    QPointF centre() const { return {(minx + maxx) / 2, (miny + maxy) / 2}; }
    QPointF shapepoint(QPointF uv) const { return centre() + QPointF(side() * uv.x(), uv.y()); }
    // u of the outline at height v on the nasal or the temporal side.
    std::optional<double> edge(double v, bool nasal) const
    {
        std::optional<double> found;
        const double y = centre().y() + v;
        for (qsizetype i = 0; i < outline.size(); ++i) {
            const QPointF a = outline.at(i), b = outline.at((i + 1) % outline.size());
            if ((a.y() > y) == (b.y() > y))
                continue;
            const double x = a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            const double u = side() * (x - centre().x());
            if (!found || (nasal ? u > *found : u < *found))
                found = u;
        }
        return found;
    }
    // Whether the whole circle of the hole lies inside the outline.
    bool holds(QPointF uv, int diameter) const
    {
        for (int k = 0; k < 32; ++k) {
            const double t = k * M_PI / 16;
            const QPointF p = shapepoint(uv + QPointF(std::cos(t), std::sin(t)) * (diameter / 2.0));
            if (!outline.containsPoint(p, Qt::OddEvenFill))
                return false;
        }
        return true;
    }
    // Where a hole line puts its start on this lens. Centre holes are given for the eye they name (a B
    // hole as on the right eye); edge and box holes inwards from the edge they name.
    std::optional<QPointF> place(const QString &line) const
    {
        drilllinedefn hole;
        hole.decodedrill(line);
        const QString ref = hole.reflocation.toUpper();
        const double x = hole.startx, y = hole.starty;
        if (ref.isEmpty() || ref.startsWith(QLatin1Char('C')))
            return QPointF(hole.eyecode == QLatin1Char('L') ? -x : x, y);
        const bool nasal = ref.mid(1, 1) == QLatin1String("N");
        if (ref.startsWith(QLatin1Char('E'))) {
            const std::optional<double> u = edge(y, nasal);
            if (!u)
                return std::nullopt;
            return QPointF(nasal ? *u - x : *u + x, y);
        }
        const double half = (maxx - minx) / 2;
        return QPointF(nasal ? half - x : -half + x, y);
    }
};

// ---- The table -------------------------------------------------------------------------------------------

enum class teyes { right, left, both };
enum class troad { editdrill, editdrille, save, mirror, mirrorfromempty, flip, drill, drille };
const char *const eyesnames[] = {"right only", "left only", "two eyes"};
const char *const roadnames[] = {"Edit Drill (DRILL)",
                                 "Edit Drill (DRILLE)",
                                 "Save",
                                 "Mirror to other eye",
                                 "Mirror to other eye from the empty eye",
                                 "Flip",
                                 "Drill",
                                 "DrillE"};

// Every reference the DRILLE editor offers that names a place; "DRILL" is the short form.
const QStringList references{
    QStringLiteral("DRILL"), QStringLiteral("C"),   QStringLiteral("CF"),  QStringLiteral("CR"),
    QStringLiteral("EN"),    QStringLiteral("ENF"), QStringLiteral("ENR"), QStringLiteral("ET"),
    QStringLiteral("ETF"),   QStringLiteral("ETR"), QStringLiteral("BN"),  QStringLiteral("BNF"),
    QStringLiteral("BNR"),   QStringLiteral("BT"),  QStringLiteral("BTF"), QStringLiteral("BTR")};

struct tcase {
    QString ref;
    teyes eyes;
    QChar holeeye;
    bool offcentre;
    troad road;

    bool centreheld() const { return ref == QLatin1String("DRILL") || ref.startsWith(QLatin1Char('C')); }
    bool drille() const { return ref != QLatin1String("DRILL"); }
    bool typed() const
    {
        return road == troad::editdrill || road == troad::editdrille || road == troad::drill ||
               road == troad::drille;
    }
    std::string name() const
    {
        return ref.toStdString() + ", " + eyesnames[int(eyes)] + ", hole for " + char(holeeye.unicode()) +
               (offcentre ? ", box 0.96 mm off the tracer centre, " : ", box centred, ") +
               roadnames[int(road)];
    }
};

// A hole's coordinates as typed: a centre hole 23.20 towards the temporal side of the right eye (0.84 mm
// from the edge of the off-centre box, 0.12 mm past the tracer centre's reach on that side); an edge or
// box hole 3.00 in from its edge, 2.00 up.
QStringList holefields(const tcase &c, bool outside, int which = 0)
{
    if (c.centreheld()) {
        const double x = outside ? 24.50 : -23.20; // 24.50: past the nasal side of the box
        return {hundredthstostr(int(std::lround((c.holeeye == QLatin1Char('L') ? -x : x) * 100))),
                QStringLiteral("0.00")};
    }
    if (!outside)
        return {QStringLiteral("3.00"), QStringLiteral("2.00")};
    return which == 0 ? QStringList{QStringLiteral("-5.00"), QStringLiteral("2.00")}
                      : QStringList{QStringLiteral("3.00"), QStringLiteral("30.00")};
}

QString holeline(const tcase &c, bool outside, int which = 0)
{
    const QStringList xy = holefields(c, outside, which);
    if (!c.drille())
        return QStringLiteral("DRILL=%1;%2;%3;1.40").arg(c.holeeye).arg(xy.at(0), xy.at(1));
    return QStringLiteral("DRILLE=%1;%2;%3;%4;1.40;;;;0").arg(c.holeeye).arg(c.ref, xy.at(0), xy.at(1));
}

// The frame: 25.00 to its nasal side and 23.08 to its temporal side from the tracer centre, or centred.
QStringList jobwith(const tcase &c, const QStringList &holes)
{
    tradiilist r = eggshape(4616, 3000, 192);
    if (!c.offcentre)
        r.centreshape();
    tradiilist l;
    l.mirrorshape(r);
    QStringList extra{QStringLiteral("FTYP=3")};
    extra += holes;
    return jobrecords(c.eyes != teyes::left ? &r : nullptr, c.eyes != teyes::right ? &l : nullptr, extra);
}

struct tlenses {
    tlens right, left;
    explicit tlenses(const QStringList &records)
    {
        tradiilist scratch, r, l;
        scratch.extractradiilistfromomalist2(records, &r, &l, true);
        right = tlens(r, false);
        left = tlens(l, true);
    }
    const tlens &of(QChar eye) const { return eye == QLatin1Char('L') ? left : right; }
};

QStringList holelines(const QStringList &records)
{
    tomafileobj job;
    job.omalist = records;
    QStringList lines;
    job.extractdrilllines(lines);
    return lines;
}

// Where a picture of the shape draws its holes, in the lens's terms: the picture drawn without holes
// gives the box on the screen, the pixels the holes change give their centre.
std::optional<QPointF> drawnplace(tradiilist shape, bool lefteye)
{
    constexpr int side = 400; // 0.20 mm a pixel
    shape.borderdraw = false;
    const QImage with = shapepicture(shape, side, side, 0).toImage().convertToFormat(QImage::Format_RGB32);
    shape.drawdrilllist.clear();
    const QImage without = shapepicture(shape, side, side, 0).toImage().convertToFormat(QImage::Format_RGB32);
    int left = side, right = -1, top = side, bottom = -1;
    double sx = 0, sy = 0;
    int changed = 0;
    for (int y = 0; y < side; ++y) {
        const auto *w = reinterpret_cast<const QRgb *>(with.constScanLine(y));
        const auto *o = reinterpret_cast<const QRgb *>(without.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            if (o[x] != 0xFFFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            if (w[x] != o[x]) {
                sx += x;
                sy += y;
                ++changed;
            }
        }
    }
    const QRect box(QPoint(left, top), QPoint(right, bottom));
    if (changed == 0 || box.isEmpty())
        return std::nullopt;
    const double perpixel = 8000.0 / side;
    const QPointF centre((box.left() + box.right()) / 2.0, (box.top() + box.bottom()) / 2.0);
    return QPointF((lefteye ? -1 : 1) * (sx / changed - centre.x()) * perpixel,
                   -(sy / changed - centre.y()) * perpixel);
}

std::string text(QPointF p)
{
    // Built through QString: GCC 12 at -O3 warns of an overlap that cannot happen in a
    // "(" + std::string chain, and warnings are errors.
    return QStringLiteral("(%1, %2)")
        .arg(QString::fromStdString(std::to_string(p.x() / 100)),
             QString::fromStdString(std::to_string(p.y() / 100)))
        .toStdString();
}

// The eyes whose lens carries the hole in the file the road writes.
QList<QChar> carriers(const tcase &c)
{
    const QChar held = c.eyes == teyes::left ? QLatin1Char('L') : QLatin1Char('R');
    const QChar other = held == QLatin1Char('R') ? QLatin1Char('L') : QLatin1Char('R');
    switch (c.road) {
    case troad::flip:
        return {other};
    case troad::mirror:
    case troad::mirrorfromempty:
        return {QLatin1Char('R'), QLatin1Char('L')};
    default:
        if (c.holeeye == QLatin1Char('B'))
            return {QLatin1Char('R'), QLatin1Char('L')};
        return {c.holeeye};
    }
}

class HolePlacesTest : public ::testing::Test, public windowfixture::windowfolders
{
protected:
    void SetUp() override
    {
        programdecimalmark = QLatin1Char('.');
        QDir().mkpath(local);
    }

    // Types the hole in the first free row of a drill-hole editor; with outside also the two holes
    // past the lens, one at a time, each refused with its row named and nothing written.
    void typehole(tdrilleditwindow *editor, const tcase &c, formdriver &driver)
    {
        const QString file = editor->edit.filename;
        size_t free = 0;
        while (free < editor->rowcontrols.size() && !editor->rowcontrols[free].fields[0]->text().isEmpty())
            ++free;
        ASSERT_LT(free, editor->rowcontrols.size());
        auto &row = editor->rowcontrols[free];
        auto type = [&](const QStringList &xy) {
            row.eye->setCurrentText(QString(c.holeeye));
            if (row.ref)
                row.ref->setCurrentText(c.drille() ? c.ref : QStringLiteral("C"));
            row.fields[0]->setText(xy.at(0));
            row.fields[1]->setText(xy.at(1));
            row.fields[4]->setText(QStringLiteral("1.40"));
        };
        for (int which = 0; which < (c.centreheld() ? 1 : 2); ++which) {
            SCOPED_TRACE("typed past the lens: " + holeline(c, true, which).toStdString());
            const QByteArray before = filebytes(file);
            const qsizetype asked = driver.messages.size();
            type(holefields(c, true, which));
            editor->Applybtn->click();
            ASSERT_EQ(driver.messages.size(), asked + 1) << "refused";
            EXPECT_TRUE(driver.messages.last().startsWith(QStringLiteral("Row %1: ").arg(free + 1)))
                << driver.messages.last().toStdString();
            EXPECT_TRUE(driver.messages.last().contains(QStringLiteral("outside the lens")))
                << driver.messages.last().toStdString();
            EXPECT_EQ(filebytes(file), before) << "nothing written";
        }
        type(holefields(c, false));
        const qsizetype asked = driver.messages.size();
        editor->Applybtn->click();
        EXPECT_EQ(driver.messages.size(), asked)
            << "the hole inside the lens is taken: " << driver.messages.join(QLatin1Char('|')).toStdString();
        // The editor's picture draws it where it was typed.
        checkdrawn(editor->edit.shape, editor->edit.shapeisleft, c, "the editor's picture");
        editor->Closebtn->click();
    }

    // The picture draws the hole at the place it was typed on the lens.
    void checkdrawn(const tradiilist &shape, bool lefteye, const tcase &, const char *picture)
    {
        SCOPED_TRACE(picture);
        const std::optional<QPointF> drawn = drawnplace(shape, lefteye);
        ASSERT_TRUE(drawn.has_value()) << "the hole is drawn";
        EXPECT_LT(QLineF(*drawn, intended).length(), 35)
            << "drawn at " << text(*drawn) << ", typed at " << text(intended);
    }

    // Runs the road on a job holding the hole (or, for the drill-hole editors, none yet); returns the
    // file written.
    QString run(const tcase &c, teditorwindows &editors, formdriver &driver)
    {
        const QString path = root + QStringLiteral("123.oma");
        const QStringList records = jobwith(c, c.typed() ? QStringList{} : QStringList{holeline(c, false)});
        EXPECT_TRUE(writerecords(path, records));
        QFile::remove(tshapeedit::copyname(path));
        driver.work = [&](QDialog *dialog) {
            auto *editor = qobject_cast<tdrilleditwindow *>(dialog);
            ASSERT_NE(editor, nullptr);
            typehole(editor, c, driver);
        };
        if (c.road == troad::editdrill) {
            editors.drilleditor(path, QStringLiteral("123"));
            return path;
        }
        if (c.road == troad::editdrille) {
            editors.drilleeditor(path, QStringLiteral("123"));
            return path;
        }
        TShpEditfm *w = editors.shapeeditorform();
        w->filenamelab->setText(path);
        w->Referencelab->setText(QStringLiteral("123"));
        w->show();
        const bool onleft = c.road == troad::mirrorfromempty ? c.eyes == teyes::right : c.eyes == teyes::left;
        if (onleft)
            w->Leftchk->setChecked(true);
        if (!c.typed() && c.road != troad::mirrorfromempty && c.holeeye != QLatin1Char(onleft ? 'R' : 'L'))
            checkdrawn(w->edit.newlist, onleft, c, "the shape editor's picture");
        switch (c.road) {
        case troad::save:
            w->Savebtn->click();
            break;
        case troad::mirror:
        case troad::mirrorfromempty:
            w->Mirrorchk->setChecked(true);
            w->Savebtn->click();
            break;
        case troad::flip:
            w->FliplabClick();
            break;
        case troad::drill:
            w->Drillbtn->click();
            break;
        case troad::drille:
            w->DrillEBtn->click();
            break;
        default:
            break;
        }
        if (w->isVisible()) {
            driver.answers << mryes;
            w->ClosebtnClick();
        }
        return tshapeedit::copyname(path);
    }

    // One row of the table: its asserts end that row only.
    void checkcase(const tcase &c, teditorwindows &editors)
    {
        // Where the hole is meant to be: as typed, on the lens of the job as it stands.
        const tlenses before(jobwith(c, {}));
        const tlens &typedon = before.of(c.holeeye == QLatin1Char('L') ? QLatin1Char('L') : QLatin1Char('R'));
        const std::optional<QPointF> meant = typedon.place(holeline(c, false));
        ASSERT_TRUE(meant.has_value());
        intended = *meant;
        ASSERT_TRUE(typedon.holds(intended, 140)) << "the fixture's hole lies on the lens " << text(intended);

        // The trace list's picture of the job with the hole.
        if (!c.typed()) {
            tradiilist scratch, r, l;
            scratch.extractradiilistfromomalist2(jobwith(c, {holeline(c, false)}), &r, &l, true);
            for (const QChar eye : {QLatin1Char('R'), QLatin1Char('L')}) {
                const bool carried = c.holeeye == QLatin1Char('B') || c.holeeye == eye;
                if (carried && (eye == QLatin1Char('R') ? r : l).readcount() > 10)
                    checkdrawn(eye == QLatin1Char('R') ? r : l, eye == QLatin1Char('L'), c,
                               "the trace list's picture");
            }
        }

        formdriver driver;
        dialogprovideroverride installed(&driver);
        const QString written = run(c, editors, driver);
        if (!c.typed()) {
            EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(QLatin1Char('|')).toStdString();
        }

        const QStringList records = filerecords(written);
        ASSERT_FALSE(records.isEmpty()) << "the road wrote its file";
        const tlenses after(records);
        const QStringList lines = holelines(records);
        tradiilist scratch, r, l;
        scratch.extractradiilistfromomalist2(records, &r, &l, true);
        for (const QChar eye : carriers(c)) {
            SCOPED_TRACE(std::string("on the lens of eye ") + char(eye.unicode()));
            const tlens &lens = after.of(eye);
            ASSERT_TRUE(lens.known) << "the eye has a shape";
            int found = 0;
            for (const QString &line : lines) {
                drilllinedefn hole;
                hole.decodedrill(line);
                if (hole.eyecode != QLatin1Char('B') && hole.eyecode != eye)
                    continue;
                ++found;
                SCOPED_TRACE(line.toStdString());
                const std::optional<QPointF> at = lens.place(line);
                ASSERT_TRUE(at.has_value()) << "the hole names a place on the lens";
                EXPECT_LT(QLineF(*at, intended).length(), 5)
                    << "written at " << text(*at) << ", put at " << text(intended);
                EXPECT_TRUE(lens.holds(*at, hole.diameter)) << "inside the lens";
            }
            EXPECT_EQ(found, 1) << lines.join(QLatin1Char('|')).toStdString();
            // The trace list and the trace viewer draw the file written with the hole in the same place.
            checkdrawn(eye == QLatin1Char('R') ? r : l, eye == QLatin1Char('L'), c,
                       "the written job's picture");
            ttraceview viewer;
            ASSERT_TRUE(viewer.load(written));
            checkdrawn(eye == QLatin1Char('R') ? viewer.right : viewer.left, eye == QLatin1Char('L'), c,
                       "the trace viewer's picture");
        }
    }

    QPointF intended;
};

std::vector<tcase> allcases()
{
    std::vector<tcase> cases;
    for (const QString &ref : references)
        for (const teyes eyes : {teyes::right, teyes::left, teyes::both})
            for (const QChar holeeye : {QLatin1Char('R'), QLatin1Char('L'), QLatin1Char('B')}) {
                // A job of one eye takes holes for that eye; a job of two, holes for both or the right.
                if (eyes == teyes::right  ? holeeye != QLatin1Char('R')
                    : eyes == teyes::left ? holeeye != QLatin1Char('L')
                                          : holeeye == QLatin1Char('L'))
                    continue;
                for (const bool offcentre : {false, true})
                    for (const troad road :
                         {troad::editdrill, troad::editdrille, troad::save, troad::mirror,
                          troad::mirrorfromempty, troad::flip, troad::drill, troad::drille}) {
                        const tcase c{ref, eyes, holeeye, offcentre, road};
                        // The DRILL editor types holes from the centre; the DRILLE editor any.
                        if ((road == troad::editdrill || road == troad::drill) != !c.drille())
                            continue;
                        if ((road == troad::flip || road == troad::mirrorfromempty) && eyes == teyes::both)
                            continue;
                        cases.push_back(c);
                    }
            }
    return cases;
}

TEST_F(HolePlacesTest, EveryRoadKeepsTheHoleWhereItWasPutOnTheLens)
{
    const std::vector<tcase> cases = allcases();
    ASSERT_GT(cases.size(), 300u);
    // One set of windows for every case, as the trace list keeps them.
    QWidget owner;
    teditorwindows editors(&owner);
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name());
        checkcase(c, editors);
    }
}

// A job holding a hole past its lens as read is saved as a copy all the same, with that hole as it was:
// a hole as read stays as read.
TEST_F(HolePlacesTest, SaveKeepsAStoredHolePastTheLensAsRead)
{
    for (const QString &ref : references)
        for (const bool offcentre : {false, true})
            for (int which = 0; which < 2; ++which) {
                const tcase c{ref, teyes::right, QLatin1Char('R'), offcentre, troad::save};
                if (which == 1 && c.centreheld())
                    continue;
                const QString line = holeline(c, true, which);
                SCOPED_TRACE(line.toStdString() + (offcentre ? ", box off the centre" : ", box centred"));
                const QString path = root + QStringLiteral("123.oma");
                ASSERT_TRUE(writerecords(path, jobwith(c, {line})));
                QFile::remove(tshapeedit::copyname(path));
                QWidget owner;
                teditorwindows editors(&owner);
                formdriver driver;
                dialogprovideroverride installed(&driver);
                TShpEditfm *w = editors.shapeeditorform();
                w->filenamelab->setText(path);
                w->Referencelab->setText(QStringLiteral("123"));
                w->show();
                w->Savebtn->click();
                EXPECT_TRUE(driver.messages.isEmpty())
                    << driver.messages.join(QLatin1Char('|')).toStdString();
                ASSERT_TRUE(QFile::exists(tshapeedit::copyname(path)));
                EXPECT_TRUE(holelines(filerecords(tshapeedit::copyname(path))).contains(line))
                    << holelines(filerecords(tshapeedit::copyname(path)))
                           .join(QLatin1Char('|'))
                           .toStdString();
                if (w->isVisible()) {
                    driver.answers << mryes;
                    w->ClosebtnClick();
                }
            }
}

// The lens of the stored-hole fixtures: 52.00 x 30.00, its box centred on the tracer centre, so its
// nasal edge lies at 26.00; the left eye its mirror image.
QStringList ellipsejob(const QStringList &holes, bool lefteye = true, bool righteye = true)
{
    tradiilist r = eggshape(5200, 3000, 0);
    r.centreshape();
    tradiilist l;
    l.mirrorshape(r);
    QStringList extra{QStringLiteral("FTYP=3")};
    extra += holes;
    return jobrecords(righteye ? &r : nullptr, lefteye ? &l : nullptr, extra);
}

// Every road that edits a job whose stored hole crosses the lens's edge: the stored hole never stops
// the edit, and the file the road writes keeps it. The notch on the nasal edge (a DRILLE hole for both
// eyes measured from that edge) and a right hole whose centre lies on the nasal edge; the road makes a
// change of its own (a side, a mirror, a flip, a clicked hole, a copy of the stored row). A job of
// one eye is flipped to the other: the right eye's to the left, and the left eye's notch to the right.
TEST_F(HolePlacesTest, AStoredHolePastTheLensNeverStopsAnEdit)
{
    enum class tway { save, mirror, flip, drill, drille, editdrill, editdrille, copyrow };
    const char *const waynames[] = {"Save after Nasal +0.50",
                                    "Mirror to other eye",
                                    "Flip",
                                    "Drill, a click",
                                    "DrillE, a click",
                                    "Edit Drill (DRILL), a click",
                                    "Edit Drill (DRILLE), a click",
                                    "Edit Drill (DRILLE), Save/Copy of the row"};
    const QStringList stored{QStringLiteral("DRILLE=B;EN;0.00;0.00;1.40;;;;N;F;0;0"),
                             QStringLiteral("DRILL=R;26.00;0.00;1.40"),
                             QStringLiteral("DRILLE=L;EN;0.00;0.00;1.40;;;;N;F;0;0")};
    for (const QString &hole : stored)
        for (const tway way : {tway::save, tway::mirror, tway::flip, tway::drill, tway::drille,
                               tway::editdrill, tway::editdrille, tway::copyrow}) {
            const bool leftonly = hole.startsWith(QLatin1String("DRILLE=L"));
            if (leftonly && way != tway::flip)
                continue;
            SCOPED_TRACE(hole.toStdString() + ", " + waynames[int(way)]);
            const QString path = root + QStringLiteral("123.oma");
            ASSERT_TRUE(writerecords(path, ellipsejob({QStringLiteral("_DRILLREF=C"), hole},
                                                      way != tway::flip || leftonly, !leftonly)));
            QFile::remove(tshapeedit::copyname(path));
            QFile::remove(getlocalfolder() + QStringLiteral("Saved_drill.txt"));
            QWidget owner;
            teditorwindows editors(&owner);
            formdriver driver;
            dialogprovideroverride installed(&driver);
            driver.work = [&](QDialog *dialog) {
                auto *editor = qobject_cast<tdrilleditwindow *>(dialog);
                ASSERT_NE(editor, nullptr);
                if (way == tway::copyrow) {
                    editor->rowcontrols[0].slot->setChecked(true);
                    editor->SavelabClick();
                    EXPECT_TRUE(QFile::exists(editor->edit.copyfilename())) << "the row is copied";
                } else {
                    // 5.00 towards the temporal side of the right eye, 2.00 up: well inside the lens.
                    const int w = editor->Image1->width();
                    QTest::mouseClick(editor->Image1, Qt::LeftButton, {},
                                      QPoint(w / 2 - w / 16, editor->Image1->height() / 2 - w / 40));
                }
                if (editor->Applybtn->isVisible())
                    editor->Applybtn->click();
                editor->Closebtn->click();
            };
            QString written = tshapeedit::copyname(path);
            if (way == tway::editdrill || way == tway::editdrille || way == tway::copyrow) {
                written = path;
                (way == tway::editdrill ? editors.drilleditor(path, QStringLiteral("123"))
                                        : editors.drilleeditor(path, QStringLiteral("123")));
            } else {
                TShpEditfm *w = editors.shapeeditorform();
                w->filenamelab->setText(path);
                w->Referencelab->setText(QStringLiteral("123"));
                w->show();
                switch (way) {
                case tway::save:
                    w->Nasaled->setText(hundredthstostr(w->edit.sizes().nasal + 50));
                    w->Savebtn->click();
                    break;
                case tway::mirror:
                    w->Mirrorchk->setChecked(true);
                    w->Savebtn->click();
                    break;
                case tway::flip:
                    w->FliplabClick();
                    break;
                default:
                    (way == tway::drill ? w->Drillbtn : w->DrillEBtn)->click();
                    break;
                }
                if (w->isVisible()) {
                    driver.answers << mryes;
                    w->ClosebtnClick();
                }
            }
            EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(QLatin1Char('|')).toStdString();
            ASSERT_TRUE(QFile::exists(written)) << "the road wrote its file";
            const QStringList lines = holelines(filerecords(written));
            drilllinedefn asread;
            asread.decodedrill(hole);
            int kept = 0;
            for (const QString &line : lines) {
                drilllinedefn h;
                h.decodedrill(line);
                kept += h.reflocation == asread.reflocation && h.diameter == asread.diameter &&
                                h.starty == asread.starty && h.tagstr == asread.tagstr
                            ? 1
                            : 0;
            }
            EXPECT_GE(kept, 1) << lines.join(QLatin1Char('|')).toStdString();
            if (way == tway::editdrill || way == tway::editdrille || way == tway::copyrow) {
                EXPECT_TRUE(lines.contains(hole))
                    << "as read: " << lines.join(QLatin1Char('|')).toStdString();
            }
            if (way != tway::copyrow && way != tway::flip && way != tway::mirror && way != tway::save) {
                EXPECT_EQ(lines.size(), kept + 1)
                    << "the clicked hole is written: " << lines.join(QLatin1Char('|')).toStdString();
            }
        }
}

// Save judges every hole of the copy that the changes moved: a stored hole inside the lens that a
// change (the lens turned under it) takes past its edge is named, whether it is the job's first hole or its
// second, beside a hole well inside or a hole that lay past the edge as read (which stays as read). Over
// every road that writes the copy and the one that opens a drill-hole editor on it.
TEST_F(HolePlacesTest, SaveJudgesEveryHoleTheChangeMoved)
{
    // Inside the lens as read, near its upper nasal edge; the lens turned by 20 degrees leaves it out.
    const QString pushed = QStringLiteral("DRILL=R;20.50;8.00;1.40");
    const QString inside = QStringLiteral("DRILL=B;0.00;0.00;1.40");
    const QString notch = QStringLiteral("DRILLE=B;EN;0.00;0.00;1.40;;;;N;F;0;0");
    const struct {
        QStringList holes;
        int rotate;   // the turn of the lens, hundredths of a degree
        bool refused; // the pushed hole is named
    } cases[] = {
        {{inside, pushed}, -2000, true}, {{pushed, inside}, -2000, true},
        {{notch, pushed}, -2000, true},  {{inside, notch, pushed}, -2000, true},
        {{inside, pushed}, 0, false},    {{inside, notch}, -2000, false},
    };
    enum class tway { logic, save, mirror, drill };
    const char *const waynames[] = {"tshapeedit::save", "Save", "Mirror to other eye", "Drill"};
    for (const auto &c : cases)
        for (const tway way : {tway::logic, tway::save, tway::mirror, tway::drill}) {
            SCOPED_TRACE(c.holes.join(QLatin1Char(' ')).toStdString() + ", Rotate " +
                         std::to_string(c.rotate) + ", " + waynames[int(way)]);
            const QString path = root + QStringLiteral("123.oma");
            ASSERT_TRUE(writerecords(path, ellipsejob(c.holes)));
            const QString copy = tshapeedit::copyname(path);
            QFile::remove(copy);
            // Where the pushed hole lies on the lens as read: inside, so the change took it out.
            tlensreach before;
            before.takerecords(ellipsejob({}));
            drilllinedefn asread;
            asread.decodedrill(pushed);
            ASSERT_FALSE(before.outside(asread).found());
            if (way == tway::logic) {
                tshapeedit e;
                e.load(path);
                tshapeedits edits;
                const tshapesizes s = e.sizes();
                edits.nasal = hundredthstostr(s.nasal);
                edits.temporal = hundredthstostr(s.temporal);
                edits.upper = hundredthstostr(s.upper);
                edits.lower = hundredthstostr(s.lower);
                if (c.rotate != 0)
                    edits.rotate = hundredthstostr(c.rotate);
                ASSERT_EQ(e.apply(edits), tshapeedit::tresult::applied);
                const QStringList records = e.copyrecords(QStringLiteral("123"), true, false);
                const QString refusal = tshapeedit::checkcopy(records, e.asreadrecords);
                EXPECT_EQ(refusal.startsWith(QStringLiteral("The hole DRILL=R;")), c.refused)
                    << refusal.toStdString();
                EXPECT_EQ(e.save(QStringLiteral("123"), false, true, false), !c.refused);
                EXPECT_EQ(QFile::exists(copy), !c.refused);
                continue;
            }
            QWidget owner;
            teditorwindows editors(&owner);
            formdriver driver;
            dialogprovideroverride installed(&driver);
            bool opened = false;
            driver.work = [&](QDialog *dialog) {
                opened = true;
                if (auto *editor = qobject_cast<tdrilleditwindow *>(dialog))
                    editor->Closebtn->click();
            };
            TShpEditfm *w = editors.shapeeditorform();
            w->filenamelab->setText(path);
            w->Referencelab->setText(QStringLiteral("123"));
            w->show();
            if (c.rotate != 0)
                w->Rotateed->setText(hundredthstostr(c.rotate));
            if (way == tway::mirror)
                w->Mirrorchk->setChecked(true);
            (way == tway::drill ? w->Drillbtn : w->Savebtn)->click();
            if (c.refused) {
                ASSERT_FALSE(driver.messages.isEmpty()) << "refused";
                EXPECT_TRUE(driver.messages.first().startsWith(QStringLiteral("The hole DRILL=R;")))
                    << driver.messages.first().toStdString();
                EXPECT_TRUE(driver.messages.first().contains(QStringLiteral("outside the lens")))
                    << driver.messages.first().toStdString();
                EXPECT_FALSE(QFile::exists(copy)) << "nothing written";
                EXPECT_FALSE(opened) << "no drill-hole editor opens on a copy that cannot be written";
            } else {
                EXPECT_TRUE(driver.messages.isEmpty())
                    << driver.messages.join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(QFile::exists(copy), way != tway::drill);
            }
            if (w->isVisible()) {
                driver.answers << mryes;
                w->ClosebtnClick();
            }
        }
}

// A click on the editor's picture adds the hole where the lens was clicked, wherever its box lies.
TEST_F(HolePlacesTest, ClickedHoleLiesWhereTheLensWasClicked)
{
    for (const bool drille : {false, true})
        for (const teyes eyes : {teyes::right, teyes::left, teyes::both})
            for (const bool offcentre : {false, true}) {
                const tcase c{drille ? QStringLiteral("C") : QStringLiteral("DRILL"), eyes, QLatin1Char('B'),
                              offcentre, troad::editdrill};
                SCOPED_TRACE(c.name() + (drille ? " (DRILLE editor)" : " (DRILL editor)"));
                const QString path = root + QStringLiteral("123.oma");
                ASSERT_TRUE(writerecords(path, jobwith(c, {})));
                QWidget owner;
                teditorwindows editors(&owner);
                formdriver driver;
                dialogprovideroverride installed(&driver);
                QPointF clicked;
                bool lefteye = false;
                driver.work = [&](QDialog *dialog) {
                    auto *editor = qobject_cast<tdrilleditwindow *>(dialog);
                    ASSERT_NE(editor, nullptr);
                    lefteye = editor->edit.shapeisleft;
                    // The box on the picture as drawn, and a point 15.00 towards the temporal side
                    // and 1.00 up from its centre.
                    const int w = editor->Image1->width();
                    tradiilist bare = editor->edit.shape;
                    bare.drawdrilllist.clear();
                    bare.borderdraw = false;
                    const QImage picture = shapepicture(bare, w, editor->Image1->height(), 0).toImage();
                    QRect box;
                    for (int y = 0; y < picture.height(); ++y)
                        for (int x = 0; x < picture.width(); ++x)
                            if (picture.pixel(x, y) != qRgb(255, 255, 255))
                                box |= QRect(x, y, 1, 1);
                    const double perpixel = 8000.0 / w;
                    const int px = int(
                        std::lround((box.left() + box.right()) / 2.0 + (lefteye ? 1500 : -1500) / perpixel));
                    const int py = int(std::lround((box.top() + box.bottom()) / 2.0 - 100 / perpixel));
                    clicked = QPointF((lefteye ? -1 : 1) * (px - (box.left() + box.right()) / 2.0) * perpixel,
                                      -(py - (box.top() + box.bottom()) / 2.0) * perpixel);
                    QTest::mouseClick(editor->Image1, Qt::LeftButton, {}, QPoint(px, py));
                    if (editor->Applybtn->isVisible())
                        editor->Applybtn->click();
                    editor->Closebtn->click();
                };
                if (drille)
                    editors.drilleeditor(path, QStringLiteral("123"));
                else
                    editors.drilleditor(path, QStringLiteral("123"));
                EXPECT_TRUE(driver.messages.isEmpty())
                    << driver.messages.join(QLatin1Char('|')).toStdString();
                const QStringList records = filerecords(path);
                const QStringList lines = holelines(records);
                ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
                const tlenses after(records);
                const tlens &lens = after.of(lefteye ? QLatin1Char('L') : QLatin1Char('R'));
                const std::optional<QPointF> at = lens.place(lines.first());
                ASSERT_TRUE(at.has_value());
                EXPECT_LT(QLineF(*at, clicked).length(), 30)
                    << "written at " << text(*at) << ", clicked at " << text(clicked);
            }
}

// The holes the user did not touch stay as they were, on every road through the drill-hole editors: a
// click or a typed row of one eye leaves the other eye's own holes alone; a typed row without an eye,
// or for an eye the job lacks, is refused with its row named and nothing is written. A pasted hole for
// both eyes on a job of one eye is that eye's hole.
TEST_F(HolePlacesTest, HolesTheUserDidNotTouchStayAsTheyWere)
{
    const QString right = QStringLiteral("DRILL=R;10.00;3.00;1.40");
    const QString left = QStringLiteral("DRILL=L;-12.00;4.00;1.40");
    enum class tstep {
        click,
        typeleft,
        typeright,
        noeye,
        botheyesonleftjob,
        righteyeonleftjob,
        pastebothonleftjob
    };
    const char *const stepnames[] = {"a click",
                                     "a typed left row",
                                     "a typed right row",
                                     "a typed row without an eye",
                                     "a typed B row on a left-only job",
                                     "a typed R row on a left-only job",
                                     "a B hole pasted on a left-only job"};
    // The holes "Save" copied from another job, for "Load" to paste.
    for (const char *name : {"Save_drill.txt", "Saved_drill.txt"}) {
        QFile copied(getlocalfolder() + QLatin1String(name));
        ASSERT_TRUE(copied.open(QIODevice::WriteOnly));
        copied.write("DRILL=B;-15.00;-5.00;1.40\r\n");
    }
    for (const troad road : {troad::editdrill, troad::editdrille, troad::drill, troad::drille})
        for (const tstep step :
             {tstep::click, tstep::typeleft, tstep::typeright, tstep::noeye, tstep::botheyesonleftjob,
              tstep::righteyeonleftjob, tstep::pastebothonleftjob}) {
            SCOPED_TRACE(std::string(roadnames[int(road)]) + ", " + stepnames[int(step)]);
            const bool leftjob = step == tstep::botheyesonleftjob || step == tstep::righteyeonleftjob ||
                                 step == tstep::pastebothonleftjob;
            const bool refused = step != tstep::click && step != tstep::typeleft &&
                                 step != tstep::typeright && step != tstep::pastebothonleftjob;
            const tcase c{QStringLiteral("DRILL"), leftjob ? teyes::left : teyes::both, QLatin1Char('B'),
                          true, road};
            const QStringList own = leftjob ? QStringList{left} : QStringList{right, left};
            const QString path = root + QStringLiteral("123.oma");
            ASSERT_TRUE(writerecords(path, jobwith(c, own)));
            QFile::remove(tshapeedit::copyname(path));
            QWidget owner;
            teditorwindows editors(&owner);
            formdriver driver;
            dialogprovideroverride installed(&driver);
            driver.work = [&](QDialog *dialog) {
                auto *editor = qobject_cast<tdrilleditwindow *>(dialog);
                ASSERT_NE(editor, nullptr);
                const QByteArray before = filebytes(editor->edit.filename);
                if (step == tstep::pastebothonleftjob) {
                    editor->LoadlabClick();
                } else if (step == tstep::click) {
                    const int w = editor->Image1->width();
                    QTest::mouseClick(editor->Image1, Qt::LeftButton, {},
                                      QPoint(w / 2 - w / 8, editor->Image1->height() / 2));
                } else {
                    auto &row = editor->rowcontrols[size_t(own.size())];
                    const char *eye = step == tstep::typeleft            ? "L"
                                      : step == tstep::typeright         ? "R"
                                      : step == tstep::botheyesonleftjob ? "B"
                                      : step == tstep::righteyeonleftjob ? "R"
                                                                         : "";
                    row.eye->setCurrentText(QString::fromLatin1(eye));
                    if (!*eye)
                        row.eye->setCurrentIndex(-1);
                    if (row.ref)
                        row.ref->setCurrentText(QStringLiteral("C"));
                    row.fields[0]->setText(QStringLiteral("-15.00"));
                    row.fields[1]->setText(QStringLiteral("-5.00"));
                    row.fields[4]->setText(QStringLiteral("1.40"));
                }
                const qsizetype asked = driver.messages.size();
                if (editor->Applybtn->isVisible())
                    editor->Applybtn->click();
                if (refused) {
                    ASSERT_EQ(driver.messages.size(), asked + 1) << "the row is refused";
                    EXPECT_TRUE(
                        driver.messages.last().startsWith(QStringLiteral("Row %1: ").arg(own.size() + 1)))
                        << driver.messages.last().toStdString();
                    EXPECT_EQ(filebytes(editor->edit.filename), before) << "nothing written";
                    editor->DelimgClick(int(own.size()));
                } else {
                    EXPECT_EQ(driver.messages.size(), asked)
                        << driver.messages.join(QLatin1Char('|')).toStdString();
                }
                editor->Closebtn->click();
            };
            if (road == troad::editdrill || road == troad::editdrille) {
                (road == troad::editdrill ? editors.drilleditor(path, QStringLiteral("123"))
                                          : editors.drilleeditor(path, QStringLiteral("123")));
            } else {
                TShpEditfm *w = editors.shapeeditorform();
                w->filenamelab->setText(path);
                w->Referencelab->setText(QStringLiteral("123"));
                w->show();
                if (leftjob)
                    w->Leftchk->setChecked(true);
                (road == troad::drill ? w->Drillbtn : w->DrillEBtn)->click();
                if (w->isVisible()) {
                    driver.answers << mryes;
                    w->ClosebtnClick();
                }
            }
            const bool editdrill = road == troad::editdrill || road == troad::editdrille;
            const QString written = editdrill ? path : tshapeedit::copyname(path);
            if (refused && !editdrill) {
                EXPECT_FALSE(QFile::exists(written)) << "no copy is written";
                continue;
            }
            const QStringList lines = holelines(filerecords(written));
            for (const QString &line : own)
                EXPECT_TRUE(lines.contains(line)) << "kept as it was: " << line.toStdString() << " in "
                                                  << lines.join(QLatin1Char('|')).toStdString();
            // A right hole typed on a job whose first hole is a right one is carried to the left eye as
            // its mirror image, beside the left eye's own hole.
            const int added = refused ? 0 : step == tstep::typeright ? 2 : 1;
            EXPECT_EQ(lines.size(), own.size() + added) << lines.join(QLatin1Char('|')).toStdString();
            auto holds = [&](QChar eye, int x) {
                for (const QString &line : lines) {
                    drilllinedefn hole;
                    hole.decodedrill(line);
                    if (hole.eyecode == eye && hole.startx == x && hole.starty == -500 &&
                        hole.diameter == 140)
                        return true;
                }
                return false;
            };
            if (step == tstep::typeleft) {
                EXPECT_TRUE(holds(QLatin1Char('L'), -1500))
                    << "the typed row is written: " << lines.join(QLatin1Char('|')).toStdString();
            }
            if (step == tstep::pastebothonleftjob) {
                EXPECT_TRUE(holds(QLatin1Char('L'), 1500))
                    << "the pasted hole for both eyes is the left eye's, where it lies on the left lens: "
                    << lines.join(QLatin1Char('|')).toStdString();
            }
            if (step == tstep::typeright) {
                EXPECT_TRUE(holds(QLatin1Char('R'), -1500))
                    << "the typed row is written: " << lines.join(QLatin1Char('|')).toStdString();
                EXPECT_TRUE(holds(QLatin1Char('L'), 1500))
                    << "and mirrored to the left eye: " << lines.join(QLatin1Char('|')).toStdString();
            }
        }
}

} // namespace
