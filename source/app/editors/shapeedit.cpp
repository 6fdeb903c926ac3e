// The shape editor's work on one job.

#include "app/editors/shapeedit.h"

#include "app/editors/lensreach.h"
#include "app/jobfamily.h"
#include "app/pages/importexport.h"
#include "app/sizecorrection.h"
#include "app/tracereference.h"
#include "app/typedvalue.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "platform/codepage.h"
#include "platform/fileopen.h"
#include "tracedata/holeplace.h"
#include "tracedata/shapemath.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>

// ---- Fixed-area tool ------------------------------------------------------------------------------------

void tfixobj::clear()
{
    startangle = 0;
    endangle = 0;
    startpx = startpy = endpx = endpy = notset;
    // A tool cleared waits for no click: a click on the picture after "Set Fixed Area" was unticked
    // would otherwise set a fixed area the box does not show, and side changes would leave it behind.
    fixaction = idle;
}

QString tfixobj::prompt() const
{
    switch (fixaction) {
    case waitstart:
        return QStringLiteral("Click start of fix area");
    case waitend:
        return QStringLiteral("Click end of fix area");
    default:
        return QString();
    }
}

// ---- Loading --------------------------------------------------------------------------------------------

void tshapeedit::load(const QString &path)
{
    filename = path;
    showoriginal = false;
    rightlist = tradiilist();
    leftlist = tradiilist();
    newlist = tradiilist();
    newdrill.clear();
    oma.clear();
    oma.omastr.clear();
    loaded = !path.isEmpty() && oma.readomafile(path);
    if (loaded) {
        oma.omastrtolist();
        // The shape as traced: a correction an older version left on the radii is not edited into
        // the copy, where a laboratory's own correction would come on top of it.
        takeoffcarriedcorrection(oma.omalist);
    }
    asreadrecords = oma.omalist;
    oma.extractdrilllines(newdrill);

    const trimlesseyes rimless = rimlesseyes(oma.findvalue(QStringLiteral("FTYP")));
    drillshown = rimless.right || rimless.left;

    tradiilist scratch;
    scratch.extractradiilistfromomalist2(oma.omalist, &rightlist, &leftlist, true);
    const int rn = rightlist.readcount();
    const int ln = leftlist.readcount();
    flipshown = (rn > 10 && ln == 0) || (ln > 10 && rn == 0);
    Originalsameshape = rightlist.circ() == leftlist.circ();

    tradiilist &e = edited();
    e.findabed();
    newlist = tradiilist();
    newlist.copyradii(e);
    const int noted = e.fcirc;
    e.findcirc();
    origcirc = noted;
    origcalccirc = e.fcirc;
    e.fcirc = noted;
    newlist.findabed();
    seteyeofholes();
    shapechanged = false;
    modified = false;
    holewidth = holeheight = 0;
    mirroredholerefusal.clear();
    totnasal = tottemporal = totupper = totlower = 0;
    totoverall = totcircchange = totrotate = 0;
    actionlist.clear();
}

// The working shape draws the holes of the edited eye.
void tshapeedit::seteyeofholes()
{
    newlist.drilleye = usingleft ? QLatin1Char('L') : QLatin1Char('R');
}

tshapesizes tshapeedit::sizes()
{
    tshapesizes s;
    if (newlist.readcount() == 0)
        return s;
    // The shapes hold both eyes as seen from the front: the right eye's nasal side is its positive-x
    // half, the left eye's its negative-x half. The sizes shown are the edited eye's own sides.
    s.nasal = usingleft ? newlist.temporal : newlist.nasal;
    s.temporal = usingleft ? newlist.nasal : newlist.temporal;
    s.upper = newlist.upper;
    s.lower = newlist.lower;
    s.a = newlist.a;
    s.b = newlist.b;
    s.circ = newlist.circ();
    s.dbl = newlist.dbl;
    return s;
}

// The nasal side of a left eye is its negative-x half (see sizes).
void tshapeedit::growsides(tradiilist &s, bool lefteye, int nasal, int temporal, int upper, int lower)
{
    if (lefteye)
        s.adjustshapebyquadrant(temporal, nasal, upper, lower);
    else
        s.adjustshapebyquadrant(nasal, temporal, upper, lower);
}

// ---- Apply ----------------------------------------------------------------------------------------------

tshapeedit::tresult tshapeedit::apply(const tshapeedits &edits, QString *message)
{
    const tshapesizes before = sizes();
    // Every field is read by the typed-value reader first: a value it refuses is named, and nothing
    // changes. An empty change is none; a side of a shape needs a size.
    const bool oneoff = !edits.overall.trimmed().isEmpty() || !edits.circchange.trimmed().isEmpty() ||
                        !edits.rotate.trimmed().isEmpty();
    // An eye without a shape has no sides to read.
    const bool held = newlist.readcount() > 10;
    const struct {
        const QString &text;
        tvaluekind kind;
        const char *name;
        bool emptyallowed;
    } fields[] = {{edits.nasal, tvaluekind::sidesize, "Nasal", oneoff},
                  {edits.temporal, tvaluekind::sidesize, "Temporal", oneoff},
                  {edits.upper, tvaluekind::sidesize, "Upper", oneoff},
                  {edits.lower, tvaluekind::sidesize, "Lower", oneoff},
                  {edits.overall, tvaluekind::change, "Overall", true},
                  {edits.circchange, tvaluekind::change, "Circ. Change", true},
                  {edits.rotate, tvaluekind::angle, "Rotate", true}};
    int values[std::size(fields)] = {};
    if (!held) {
        // The fields of an eye without a shape show 0.00; a size typed there would change nothing.
        for (size_t i = 0; i < 4; ++i) {
            const QString text = fields[i].text.trimmed();
            const ttypedvalue typed = readtypedvalue(tvaluekind::change, QString(), text, true);
            if (typed.empty || (typed.accepted && typed.hundredths == 0))
                continue;
            if (message) {
                *message = (usingleft ? programmessage(QStringLiteral("%1: the left eye holds no shape, so "
                                                                      "it has no side to change. Nothing "
                                                                      "was applied."))
                                      : programmessage(QStringLiteral("%1: the right eye holds no shape, so "
                                                                      "it has no side to change. Nothing "
                                                                      "was applied.")))
                               .arg(QLatin1String(fields[i].name) + QLatin1Char(' ') + text);
            }
            return tresult::invalidside;
        }
    }
    for (size_t i = held ? 0 : 4; i < std::size(fields); ++i) {
        const ttypedvalue typed = readtypedvalue(fields[i].kind, QLatin1String(fields[i].name),
                                                 fields[i].text, fields[i].emptyallowed);
        if (!typed.accepted) {
            if (message)
                *message = typed.message;
            return tresult::invalidside;
        }
        values[i] = typed.hundredths;
    }
    const int r = values[6];
    const int h = values[4] / 2; // toward zero
    const int c = values[5];
    const int sizesbefore[] = {before.nasal, before.temporal, before.upper, before.lower};

    // The change is made on a copy of the working shape, which takes it only when the result is a lens.
    tradiilist working = newlist;
    tasked asked;
    QString field;
    int dn = 0, dt = 0, du = 0, dl = 0;
    if (h != 0) {
        asked = {QLatin1Char('A'), h};
        field = QStringLiteral("Overall ") + edits.overall.trimmed();
        working.adjustshape(h, h);
    } else if (r != 0) {
        asked = {QLatin1Char('R'), r};
        field = QStringLiteral("Rotate ") + edits.rotate.trimmed();
        working.rotateshape(r / 100.0);
    } else if (c != 0) {
        asked = {QLatin1Char('C'), c};
        field = QStringLiteral("Circ. Change ") + edits.circchange.trimmed();
        working.adjustcirc(c);
    } else if (held) {
        dn = values[0] - before.nasal;
        dt = values[1] - before.temporal;
        du = values[2] - before.upper;
        dl = values[3] - before.lower;
        asked = {QLatin1Char('S'), 0, before.nasal + dn, before.temporal + dt, before.upper + du,
                 before.lower + dl};
        QStringList changed;
        for (size_t i = 0; i < std::size(sizesbefore); ++i)
            if (values[i] != sizesbefore[i])
                changed << QLatin1String(fields[i].name) + QLatin1Char(' ') + fields[i].text.trimmed();
        field = changed.join(QStringLiteral(", "));
        growsides(working, usingleft, dn, dt, du, dl);
    }
    if (working.readcount() > 0)
        working.findabed();
    if (held) {
        QString refusal = judgechange(newlist, working, asked, field, false);
        if (refusal.isEmpty() && asked.step == QLatin1Char('S') && drillshown && newlist.hasfixedarea()) {
            QStringList lines;
            oma.extractdrilllines(lines);
            QStringList moved = lines;
            const QChar eye = usingleft ? QLatin1Char('L') : QLatin1Char('R');
            moveholes(moved, eye, true, working.a - newlist.a, working.b - newlist.b);
            const tsidechange change = [usingleft = usingleft, dn, dt, du, dl](tradiilist &s) {
                growsides(s, usingleft, dn, dt, du, dl);
            };
            refusal = holeagainstfixedarea(newlist, working, eye, true, lines, moved, field, false, change);
            if (refusal.isEmpty() && mirroredholerefusal.isEmpty())
                mirroredholerefusal = mirroredholeagainstfixedarea(working, lines, field, change);
        }
        if (!refusal.isEmpty()) {
            if (message)
                *message = refusal;
            return tresult::refused;
        }
    }

    // The holes move with the change (see movedrills): a slot it would take to an end its line cannot
    // hold is refused.
    if (held && r == 0 && drillshown) {
        QStringList lines;
        oma.extractdrilllines(lines);
        QString lost;
        moveholes(lines, usingleft ? QLatin1Char('L') : QLatin1Char('R'), true, working.a - newlist.a,
                  working.b - newlist.b, &lost);
        if (!lost.isEmpty()) {
            if (message)
                *message = lostendrefusal(field, lost, false);
            return tresult::refused;
        }
    }

    newlist = working;
    totrotate += r;
    totoverall += h;
    totcircchange += c;
    if (h != 0 || c != 0 || r != 0) {
        modified = true;
        if (h != 0)
            actionlist << QStringLiteral("A=") + hundredthstostr(h);
        else if (r != 0)
            actionlist << QStringLiteral("R=") + hundredthstostr(r);
        else
            actionlist << QStringLiteral("C=") + hundredthstostr(c);
    } else if (held) {
        shapechanged = dn != 0 || dt != 0 || du != 0 || dl != 0;
        modified = modified || shapechanged;
        totnasal += dn;
        tottemporal += dt;
        totupper += du;
        totlower += dl;
    }
    if (r == 0) {
        showoriginal = true;
        if (drillshown)
            movedrills(before);
    }
    return tresult::applied;
}

bool tshapeedit::typedbutnotapplied(const tshapeedits &edits)
{
    if (!edits.overall.trimmed().isEmpty() || !edits.circchange.trimmed().isEmpty() ||
        !edits.rotate.trimmed().isEmpty())
        return true;
    const tshapesizes shown = sizes();
    const std::pair<const QString &, int> sides[] = {{edits.nasal, shown.nasal},
                                                     {edits.temporal, shown.temporal},
                                                     {edits.upper, shown.upper},
                                                     {edits.lower, shown.lower}};
    for (const auto &[text, size] : sides) {
        if (text.trimmed() == hundredthstostr(size))
            continue;
        const ttypedvalue typed = readtypedvalue(tvaluekind::change, QString(), text, false);
        if (!typed.accepted || typed.hundredths != size)
            return true;
    }
    return false;
}

QString tshapeedit::judgechange(const tradiilist &before, const tradiilist &after, const tasked &asked,
                                const QString &field, bool othereye)
{
    auto extent = [](const tradiilist &s, int &least, int &largest) {
        least = INT_MAX;
        largest = 0;
        for (qsizetype i = 0; i < s.radiilist.size(); ++i) {
            least = std::min(least, s.radiilist.value(i));
            largest = std::max(largest, s.radiilist.value(i));
        }
    };
    int beforeleast = 0, beforelargest = 0, least = 0, largest = 0;
    extent(before, beforeleast, beforelargest);
    extent(after, least, largest);
    const int floor = std::min(leastradius, beforeleast);
    const int ceiling = std::max(largestradius, beforelargest);
    // A shape scaled past its centre comes out turned, with another box than the one asked for; a side
    // asked to shrink to nothing or less would turn too.
    constexpr int boxslack = 10;
    bool turned = false;
    if (asked.step == QLatin1Char('A')) {
        turned = std::abs(after.a - (before.a + 2 * asked.value)) > boxslack ||
                 std::abs(after.b - (before.b + 2 * asked.value)) > boxslack;
    } else if (asked.step == QLatin1Char('S')) {
        turned = asked.nasal <= 0 || asked.temporal <= 0 || asked.upper <= 0 || asked.lower <= 0;
    }
    if (turned) {
        return (othereye
                    ? programmessage(QStringLiteral("%1: the change would turn the other eye's lens through "
                                                    "its centre. Nothing was written."))
                    : programmessage(QStringLiteral(
                          "%1: the change would turn the lens through its centre. Nothing was applied.")))
            .arg(field);
    }
    if (after.readcount() <= 10 || least < floor) {
        return (othereye ? programmessage(QStringLiteral("%1: the change would shrink the other eye's lens "
                                                         "below a radius of %2 mm. Nothing was written."))
                         : programmessage(QStringLiteral("%1: the change would shrink the lens below a "
                                                         "radius of %2 mm. Nothing was applied.")))
            .arg(field, hundredthstostr(floor));
    }
    if (largest > ceiling) {
        return (othereye
                    ? programmessage(QStringLiteral("%1: the change would stretch the other eye's lens "
                                                    "beyond a radius of %2 mm. Nothing was written."))
                    : programmessage(QStringLiteral("%1: the change would stretch the lens beyond a radius "
                                                    "of %2 mm. Nothing was applied.")))
            .arg(field, hundredthstostr(ceiling));
    }
    return {};
}

// The holes of the edited eye, and those for both eyes, move with its sides; the other eye's holes
// follow its own lens when Save changes it.
void tshapeedit::movedrills(const tshapesizes &before)
{
    const tshapesizes after = sizes();
    QStringList lines;
    oma.extractdrilllines(lines);
    const int width = (after.nasal - before.nasal) + (after.temporal - before.temporal);
    const int height = (after.upper - before.upper) + (after.lower - before.lower);
    // Holes stay as they were written until a side moves them.
    if (moveholes(lines, usingleft ? QLatin1Char('L') : QLatin1Char('R'), true, width, height))
        oma.loaddrilllines(lines);
    holewidth += width;
    holeheight += height;
    newlist.drawdrilllist = lines;
}

QString tshapeedit::holeagainstfixedarea(const tradiilist &before, const tradiilist &after, QChar eye,
                                         bool shared, const QStringList &linesbefore,
                                         const QStringList &linesafter, const QString &field, bool othereye,
                                         const tsidechange &change, const QStringList *namedby)
{
    if (!before.hasfixedarea() || linesbefore.size() != linesafter.size())
        return {};
    const tlensoutline was(before, eye);
    const tlensoutline now(after, eye);
    if (!was.known() || !now.known())
        return {};
    // The same change with no fixed area: where the outline around each hole would have gone with it.
    tradiilist unfixed = before;
    unfixed.fixstart = unfixed.fixend = 0;
    if (change)
        change(unfixed);
    unfixed.findabed();
    const tlensoutline unheld(unfixed, eye);
    QStringList linesfree = linesbefore;
    moveholes(linesfree, eye, shared, unfixed.a - before.a, unfixed.b - before.b);
    // A hole moves with the box by whole hundredths rounded per side: less than this is no move.
    constexpr double stillmove = 5;
    const auto angleof = [](QPointF p) {
        return shapemath::normaliseangle(std::atan2(p.y(), p.x()) * 180.0 / std::numbers::pi);
    };
    for (qsizetype i = 0; i < linesbefore.size(); ++i) {
        drilllinedefn hole, moved;
        hole.decodedrill(linesbefore.at(i));
        moved.decodedrill(linesafter.at(i));
        const bool own = hole.eyecode == eye;
        const bool foreither = hole.eyecode != QLatin1Char('R') && hole.eyecode != QLatin1Char('L');
        if (!own && !(shared && foreither))
            continue;
        QPointF start, end, newstart, newend;
        if (!was.place(hole, start, end) || !now.place(moved, newstart, newend))
            continue;
        // The fixed area is clicked on the picture, whose centre is the shape's.
        const bool over = before.infixedarea(angleof(start)) || before.infixedarea(angleof(end));
        const double shift = std::max(std::hypot(newstart.x() - start.x(), newstart.y() - start.y()),
                                      std::hypot(newend.x() - end.x(), newend.y() - end.y()));
        double against = over ? shift : 0;
        // A hole beside the fixed area is judged by the outline around it: its clearance changes
        // where the kept stretch stays while the hole moves with the box, and by more than the same
        // change with no fixed area would change it.
        if (against < stillmove && shift >= stillmove) {
            const double wasroom = was.clearance(start, end, hole.diameter);
            const double nowroom = now.clearance(newstart, newend, moved.diameter);
            drilllinedefn withoutarea;
            withoutarea.decodedrill(linesfree.at(i));
            QPointF freestart, freeend;
            const double freeroom = unheld.known() && unheld.place(withoutarea, freestart, freeend)
                                        ? unheld.clearance(freestart, freeend, withoutarea.diameter)
                                        : wasroom;
            if (std::abs(nowroom - freeroom) >= stillmove)
                against = std::abs(nowroom - wasroom);
        }
        if (against < stillmove)
            continue;
        drilllinedefn shown = hole;
        if (namedby && i < namedby->size())
            shown.decodedrill(namedby->at(i));
        const QString named =
            (shown.eyecode.isNull() ? QString() : QString(shown.eyecode) + QLatin1Char(' ')) +
            hundredthstostr(shown.startx) + QLatin1Char('/') + hundredthstostr(shown.starty);
        const QString distance = hundredthstostr(static_cast<int>(std::nearbyint(against)));
        return (othereye ? programmessage(QStringLiteral(
                               "%1: the hole %2 lies by the other eye's fixed area, whose outline the change "
                               "leaves in place; the hole would move %3 mm against it. Nothing was written."))
                         : programmessage(QStringLiteral(
                               "%1: the hole %2 lies by the fixed area, whose outline the change leaves in "
                               "place; the hole would move %3 mm against it. Nothing was applied.")))
            .arg(field, named, distance);
    }
    return {};
}

QString tshapeedit::mirroredholeagainstfixedarea(const tradiilist &after, const QStringList &lines,
                                                 const QString &field, const tsidechange &change) const
{
    const tradiilist &loadedother = usingright ? leftlist : rightlist;
    if (loadedother.readcount() <= 10)
        return {};
    tradiilist other = loadedother;
    tradiilist loadededited = usingright ? rightlist : leftlist;
    other.findabed();
    loadededited.findabed();
    const QChar eye = usingright ? QLatin1Char('R') : QLatin1Char('L');
    const QChar othereye = usingright ? QLatin1Char('L') : QLatin1Char('R');
    // The other eye's holes as their mirror images on the edited lens, laid on it as Save lays them
    // (from the other eye's box to the edited one's, with the growth applied so far), then as this
    // change moves them; each is named as the other eye's hole it is.
    // A hole that was the mirror image of one of the edited eye's becomes that hole's mirror image as it
    // moves (see copyrecords): the edited eye's own judgement holds for it.
    const QList<qsizetype> images = mirrorimages(lines);
    QStringList named, before;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        drilllinedefn hole;
        hole.decodedrill(line);
        if (hole.eyecode != othereye || images.at(i) >= 0)
            continue;
        named << line;
        hole.mirror();
        before << hole.encodedrill();
    }
    moveholes(before, eye, false, loadededited.a - other.a + holewidth,
              loadededited.b - other.b + holeheight);
    QStringList moved = before;
    moveholes(moved, eye, false, after.a - newlist.a, after.b - newlist.b);
    return holeagainstfixedarea(newlist, after, eye, false, before, moved, field, true, change, &named);
}

namespace
{
// Whether two lines hold one hole with the same feature and angles, however each is written.
bool samecopy(const drilllinedefn &a, const drilllinedefn &b)
{
    return a.eyecode == b.eyecode && a.reflocation.trimmed().toUpper() == b.reflocation.trimmed().toUpper() &&
           a.startx == b.startx && a.starty == b.starty && a.endx == b.endx && a.endy == b.endy &&
           a.diameter == b.diameter && a.nulldepth == b.nulldepth && (a.nulldepth || a.depth == b.depth) &&
           a.feature == b.feature && a.anglemode == b.anglemode &&
           a.latanglehundredths() == b.latanglehundredths() &&
           a.vertanglehundredths() == b.vertanglehundredths();
}
} // namespace

QList<qsizetype> tshapeedit::mirrorimages(const QStringList &lines) const
{
    QList<qsizetype> partner(lines.size(), -1);
    tomafileobj asread;
    asread.omalist = asreadrecords;
    QStringList readlines;
    asread.extractdrilllines(readlines);
    // The edited eye's holes move in place, line for line: the lines are those read, moved.
    if (readlines.size() != lines.size())
        return partner;
    const QChar eye = usingleft ? QLatin1Char('L') : QLatin1Char('R');
    const QChar othereye = usingleft ? QLatin1Char('R') : QLatin1Char('L');
    QList<drilllinedefn> holes(readlines.size());
    for (qsizetype i = 0; i < readlines.size(); ++i)
        holes[i].decodedrill(readlines.at(i));
    QList<bool> taken(readlines.size(), false);
    for (qsizetype j = 0; j < holes.size(); ++j) {
        if (holes.at(j).eyecode != othereye)
            continue;
        for (qsizetype i = 0; i < holes.size(); ++i) {
            if (taken.at(i) || holes.at(i).eyecode != eye)
                continue;
            drilllinedefn image = holes.at(i);
            image.mirror();
            if (!samecopy(image, holes.at(j)))
                continue;
            taken[i] = true;
            partner[j] = i;
            break;
        }
    }
    return partner;
}

bool tshapeedit::moveholes(QStringList &lines, QChar eye, bool shared, int width, int height, QString *lost)
{
    if (lost)
        lost->clear();
    if (width == 0 && height == 0)
        return false;
    bool moved = false;
    for (QString &line : lines) {
        drilllinedefn hole;
        hole.decodedrill(line);
        const bool own = hole.eyecode == eye;
        const bool foreither = hole.eyecode != QLatin1Char('R') && hole.eyecode != QLatin1Char('L');
        if (!own && !(shared && foreither))
            continue;
        // Only the sums of the sides' growth move a hole: each edge moves out by half the box's growth.
        const drilllinedefn was = hole;
        hole.movedrill(width, 0, height, 0);
        if (lost && lost->isEmpty() && !hole.lostend().isNull())
            *lost = (was.eyecode.isNull() ? QString() : QString(was.eyecode) + QLatin1Char(' ')) +
                    hundredthstostr(was.startx) + QLatin1Char('/') + hundredthstostr(was.starty) +
                    QStringLiteral(" (its end at ") + hundredthstostr(hole.endx) + QLatin1Char('/') +
                    hundredthstostr(hole.endy) + QLatin1Char(')');
        const QString encoded = hole.encodedrill();
        if (!encoded.isEmpty() && encoded != line) {
            line = encoded;
            moved = true;
        }
    }
    return moved;
}

QString tshapeedit::lostendrefusal(const QString &field, const QString &hole, bool othereye)
{
    if (othereye)
        return programmessage(QStringLiteral("The changes would take the other eye's slot %1 to an end its "
                                             "line cannot say: a hole's line reads an end at 0.00 as its "
                                             "start's. Nothing was written."))
            .arg(hole);
    return programmessage(QStringLiteral("%1: the change would take the slot %2 to an end its line cannot "
                                         "say: a hole's line reads an end at 0.00 as its start's. Nothing "
                                         "was applied."))
        .arg(field, hole);
}

void tshapeedit::centre()
{
    if (newlist.readcount() == 0)
        return;
    const tshapesizes before = sizes();
    newlist.centreshape();
    newlist.findabed();
    const tshapesizes after = sizes();
    if (after.nasal != before.nasal || after.upper != before.upper)
        modified = true;
}

void tshapeedit::setfixedarea(double start, double end)
{
    for (tradiilist *s : {&rightlist, &leftlist, &newlist}) {
        s->fixstart = start;
        s->fixend = end;
    }
}

// ---- Flip -----------------------------------------------------------------------------------------------

bool tshapeedit::flip()
{
    const bool rightheld = rightlist.readcount() > 10;
    const bool leftheld = leftlist.readcount() > 10;
    if (rightheld == leftheld)
        return false;
    // What the window shows is flipped: on the eye that holds the shape, the working shape with the
    // changes applied to it (its holes were moved with them); on the empty eye, the shape as loaded.
    tradiilist source = usingright == rightheld ? newlist : (rightheld ? rightlist : leftlist);
    // The eye that holds the shape is flipped, whichever eye the window was editing.
    seteye(rightheld);
    tradiilist &e = edited();
    tradiilist &o = otherlist();
    if (source.trcfmtstr.isEmpty())
        source.trcfmtstr = e.trcfmtstr;
    // The mirror image is taken point for point, which holds for points at even angles: a changed
    // shape's points are not, so it is laid on even angles first (as Save's centring does).
    if (source.readcount() > 0)
        source.convertshape(source.readcount());
    const QChar eyeletter = usingright ? QLatin1Char('R') : QLatin1Char('L');
    tradiilist scratch;
    scratch.mirrorshape(source);
    e.clear();
    o.clear();
    o.copyradii(scratch);
    o.trcfmtstr = scratch.trcfmtstr;
    newlist = tradiilist();
    newlist.copyradii(o);
    seteye(!usingright);
    seteyeofholes();

    QStringList lines;
    oma.extractdrilllines(lines);
    for (QString &line : lines) {
        drilllinedefn hole;
        hole.decodedrill(line);
        if (hole.eyecode != eyeletter)
            continue;
        hole.mirror();
        const QString encoded = hole.encodedrill();
        if (!encoded.isEmpty())
            line = encoded;
    }
    if (!lines.isEmpty())
        oma.loaddrilllines(lines);
    newdrill = lines;
    flipshown = true;
    modified = true;
    return true;
}

// ---- Save -----------------------------------------------------------------------------------------------

QString tshapeedit::copyname(const QString &jobpath)
{
    const QFileInfo info(jobpath);
    return addpathdelimiter(info.path()) + filenamenoext(jobpath) + QStringLiteral("(Copy).oma");
}

QString tshapeedit::replayonother(tradiilist &o, int &width, int &height, const QStringList &holes,
                                  bool shared) const
{
    width = height = 0;
    const bool steps = (totoverall != 0 || totcircchange != 0 || totrotate != 0) && !actionlist.isEmpty();
    const bool sides = totnasal != 0 || tottemporal != 0 || totupper != 0 || totlower != 0;
    if (!steps && !sides)
        return {};
    // The recorded circumference moves with the computed one, as the edited eye's does.
    const int recorded = o.omacirc;
    const int asread = o.fcirc;
    o.findcirc();
    const int computedbefore = o.fcirc;
    o.fcirc = asread;
    if (steps) {
        for (const QString &entry : actionlist) {
            o.findabed();
            const tradiilist prior = o;
            const QChar letter = strfirstchar(namepart(entry));
            const int v = strtohundredths(valuepart(entry));
            QString field;
            if (letter == QLatin1Char('A')) {
                field = QStringLiteral("Overall");
                const int f0 = o.fcirc;
                o.findcirc();
                const int c0 = o.fcirc;
                o.fcirc = f0;
                o.adjustshape(v, v);
                o.findcirc();
                const int c1 = o.fcirc;
                if (o.omacirc != 0)
                    o.omacirc = f0 + c1 - c0;
            } else if (letter == QLatin1Char('C')) {
                field = QStringLiteral("Circ. Change");
                o.adjustcirc(v);
            } else if (letter == QLatin1Char('R')) {
                field = QStringLiteral("Rotate");
                // The other eye is the mirror image: it turns the other way.
                o.rotateshape(-v / 100.0);
            }
            o.findabed();
            const QString refusal = judgechange(prior, o, {letter, v}, field, true);
            if (!refusal.isEmpty())
                return refusal;
            // The holes follow every step as Apply moves them: a rotation leaves them where they are.
            if (letter != QLatin1Char('R')) {
                width += o.a - prior.a;
                height += o.b - prior.b;
            }
        }
        o.findabed();
        o.findcirc();
    }
    // The nasal change goes to the other eye's nasal side, and the fixed area, clicked on the edited
    // eye, keeps the same stretch of the other eye's outline: its mirror image.
    if (sides) {
        if (o.hasfixedarea()) {
            const double start = o.fixstart;
            o.fixstart = shapemath::normaliseangle(180.0 - o.fixend);
            o.fixend = shapemath::normaliseangle(180.0 - start);
        }
        o.findabed();
        const tradiilist prior = o;
        // The other eye's own sides, as sizes shows them for the edited one.
        const bool lefteye = !usingleft;
        const int nasal = lefteye ? o.temporal : o.nasal;
        const int temporal = lefteye ? o.nasal : o.temporal;
        growsides(o, lefteye, totnasal, tottemporal, totupper, totlower);
        o.findabed();
        QStringList changed;
        for (const auto &[total, name] : {std::pair{totnasal, "Nasal"}, std::pair{tottemporal, "Temporal"},
                                          std::pair{totupper, "Upper"}, std::pair{totlower, "Lower"}})
            if (total != 0)
                changed << QLatin1String(name);
        QString refusal = judgechange(prior, o,
                                      {QLatin1Char('S'), 0, nasal + totnasal, temporal + tottemporal,
                                       prior.upper + totupper, prior.lower + totlower},
                                      changed.join(QStringLiteral(", ")), true);
        if (refusal.isEmpty() && !holes.isEmpty()) {
            // The holes where the steps took them, then where the sides take them, in one frame.
            const QChar eye = lefteye ? QLatin1Char('L') : QLatin1Char('R');
            QStringList onprior = holes;
            moveholes(onprior, eye, shared, width, height);
            QStringList moved = onprior;
            moveholes(moved, eye, shared, o.a - prior.a, o.b - prior.b);
            const int n = totnasal, t = tottemporal, u = totupper, l = totlower;
            refusal = holeagainstfixedarea(
                prior, o, eye, shared, onprior, moved, changed.join(QStringLiteral(", ")), true,
                [lefteye, n, t, u, l](tradiilist &s) { growsides(s, lefteye, n, t, u, l); });
        }
        if (!refusal.isEmpty())
            return refusal;
        width += o.a - prior.a;
        height += o.b - prior.b;
    }
    // Centred like the edited eye, so that both boxes keep their centres where the holes are measured.
    o.centreshape();
    o.findabed();
    o.findcirc();
    if (recorded != 0)
        o.omacirc = recorded + o.fcirc - computedbefore;
    return {};
}

QStringList tshapeedit::copyrecords(const QString &reference, bool applyother, bool mirror, QString *refusal)
{
    if (refusal)
        refusal->clear();
    // Worked on copies: a second call (the drill-hole editors' road) must not carry the changes to
    // the other eye twice.
    tradiilist working = newlist;
    tradiilist right = rightlist;
    tradiilist left = leftlist;
    if (working.readcount() > 0) {
        working.findcirc();
        working.centreshape();
    }
    const bool same = Originalsameshape || right.circ() == left.circ();
    if (working.omacirc == 0 && origcirc != 0 && origcalccirc != 0)
        working.omacirc = origcirc + working.fcirc - origcalccirc;
    if (working.trcfmtstr.isEmpty())
        working.trcfmtstr = right.trcfmtstr;

    tradiilist &e = usingright ? right : left;
    tradiilist &o = usingright ? left : right;
    const QChar editedeye = usingright ? QLatin1Char('R') : QLatin1Char('L');
    const QChar othereye = usingright ? QLatin1Char('L') : QLatin1Char('R');
    // On the empty eye of a one-eye job there is nothing shown to mirror: the eye that holds the
    // shape is mirrored into the empty one.
    const bool mirrorheld = mirror && working.readcount() <= 10 && o.readcount() > 10;
    if (!mirrorheld) {
        const QString ownformat = e.trcfmtstr;
        e.copyradii(working);
        if (!ownformat.isEmpty())
            e.trcfmtstr = ownformat;
        if (e.readcount() > 0)
            e.findcirc();
    }

    tomafileobj copy;
    copy.omalist = oma.omalist;
    if (mirrorheld) {
        // A change made on the empty eye goes to the eye that holds the shape first, as without mirror,
        // with its holes (those for both eyes too: there is no other lens yet).
        if (applyother) {
            int width = 0, height = 0;
            QStringList holes;
            if (drillshown)
                oma.extractdrilllines(holes);
            const QString refused = replayonother(o, width, height, holes, true);
            if (!refused.isEmpty()) {
                if (refusal)
                    *refusal = refused;
                return {};
            }
            QStringList lines;
            QString lost;
            if (drillshown && copy.extractdrilllines(lines) &&
                moveholes(lines, othereye, true, width, height, &lost))
                copy.loaddrilllines(lines);
            if (!lost.isEmpty()) {
                if (refusal)
                    *refusal = lostendrefusal({}, lost, true);
                return {};
            }
        }
        // Both eyes centred, as Save writes the eye it edits; the holes are measured from the box
        // centre, so they keep their places.
        o.centreshape();
        e.mirrorshape(o);
        e.findcirc();
        mirrorholes(copy.omalist, othereye);
    } else if ((o.readcount() > 10 && applyother) || mirror) {
        const bool otherheld = o.readcount() > 10;
        int width = 0, height = 0;
        QStringList lines;
        const bool haslines = otherheld && drillshown && copy.extractdrilllines(lines);
        // A hole of the other eye that was the mirror image of one of the edited eye's holes is that
        // hole's mirror image as it was moved, whichever way the other lens takes the changes: two traced
        // eyes differ by hundredths, and so do their boxes and what a step makes of them; moved by its own
        // box, the copy would no longer be the hole's. The holes of its own keep their places by its
        // edges. On the empty eye there is no lens whose holes moved: every hole follows the other lens.
        const QList<qsizetype> images = haslines && (same || mirror || working.readcount() > 10)
                                            ? mirrorimages(lines)
                                            : QList<qsizetype>(lines.size(), -1);
        if (same || mirror) {
            // The other eye's lens becomes the edited one as shown: its holes move as the edited eye's
            // were moved, from the box it had to the box the edited eye had when loaded.
            if (otherheld) {
                tradiilist loadedother = o;
                tradiilist loadededited = usingright ? rightlist : leftlist;
                loadedother.findabed();
                loadededited.findabed();
                width = loadededited.a - loadedother.a + holewidth;
                height = loadededited.b - loadedother.b + holeheight;
                // A side change made with a fixed area kept that stretch of the edited outline, and
                // so of its mirror image: a hole of the other eye it moved against it is refused.
                if (drillshown && !mirroredholerefusal.isEmpty()) {
                    if (refusal)
                        *refusal = mirroredholerefusal;
                    return {};
                }
            }
            o.mirrorshape(working);
            o.findcirc();
        } else {
            // A hole that follows its edited hole is judged with it, as Apply judged that hole.
            QStringList holes;
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (images.at(i) < 0)
                    holes << lines.at(i);
            const QString refused = replayonother(o, width, height, holes, working.readcount() <= 10);
            if (!refused.isEmpty()) {
                if (refusal)
                    *refusal = refused;
                return {};
            }
        }
        QString lost;
        // On the empty eye, the holes for both eyes are drilled only on the other eye's lens.
        if (haslines) {
            QStringList own;
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (images.at(i) < 0)
                    own << lines.at(i);
            bool changed = moveholes(own, othereye, working.readcount() <= 10, width, height, &lost);
            qsizetype next = 0;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (images.at(i) < 0) {
                    lines[i] = own.at(next++);
                    continue;
                }
                drilllinedefn was, image;
                was.decodedrill(lines.at(i));
                image.decodedrill(lines.at(images.at(i)));
                image.mirror();
                // Where it is that image already, its line stays as it was written.
                if (samecopy(image, was))
                    continue;
                image.tagstr = was.tagstr;
                const QString encoded = image.encodedrill();
                if (!encoded.isEmpty() && encoded != lines.at(i)) {
                    lines[i] = encoded;
                    changed = true;
                }
            }
            if (changed)
                copy.loaddrilllines(lines);
        }
        if (!lost.isEmpty()) {
            if (refusal)
                *refusal = lostendrefusal({}, lost, true);
            return {};
        }
        if (mirror && o.readcount() > 10)
            mirrorholes(copy.omalist, editedeye);
    }

    tradiilist::passradiilisttoomalist2(copy.omalist, &right, &left, true);
    // An eye the copy has no shape for gets no holes either.
    QStringList holes;
    if (copy.extractdrilllines(holes)) {
        const int before = int(holes.size());
        dropholesforlackingeye(holes, right.readcount() > 10, left.readcount() > 10);
        if (holes.size() != before)
            copy.loaddrilllines(holes);
    }
    // The job file is 8-bit Windows-1252: each character of the reference is its byte, held as the
    // character of that code. A reference the code page cannot hold (or with a line break) is written as
    // its job file name, which reads back as the reference.
    const QString copyvalue = platform::isAnsiRepresentable(reference) && !hascontrolcharacter(reference)
                                  ? QString::fromLatin1(platform::toAnsi(reference))
                                  : encodejobname(reference);
    movenamevaluebefore(copy.omalist, QStringLiteral("TRCFMT"), QStringLiteral("_COPY"), copyvalue);
    // The copy is a new job: it has not been uploaded, whatever the original was, and it is sized as it
    // was edited, so a size correction the original carried (its _CORR... records and the sizes before
    // it, _B4...) is not the copy's: a correction taken off again would meet sizes that are no longer
    // there.
    dropstaleuploadstamp(copy.omalist);
    for (qsizetype i = copy.omalist.size() - 1; i >= 0; --i) {
        const QString &line = copy.omalist.at(i);
        if (!line.contains(QLatin1Char('=')))
            continue;
        const QString label = line.section(QLatin1Char('='), 0, 0).trimmed();
        if (label.startsWith(QLatin1String("_B4"), Qt::CaseInsensitive) ||
            label.startsWith(QLatin1String("_CORR"), Qt::CaseInsensitive))
            copy.omalist.removeAt(i);
    }
    return copy.omalist;
}

// An eye made as the mirror image of the edited one takes its holes mirrored, as Flip moves them, unless
// it has holes of its own: those stay, as the drill-hole editors keep them. Holes for both eyes stay as
// they are. An eye whose frame type (its part of FTYP) is not rimless takes no hole: its lens is held by
// the rim.
void tshapeedit::mirrorholes(QStringList &records, QChar editedeye)
{
    tomafileobj job;
    job.omalist = records;
    QStringList lines;
    if (!job.extractdrilllines(lines))
        return;
    const QChar othereye = editedeye == QLatin1Char('R') ? QLatin1Char('L') : QLatin1Char('R');
    const trimlesseyes rimless = rimlesseyes(job.findvalue(QStringLiteral("FTYP")));
    if (!(othereye == QLatin1Char('R') ? rimless.right : rimless.left))
        return;
    QStringList mirrored;
    for (const QString &line : std::as_const(lines)) {
        drilllinedefn hole;
        hole.decodedrill(line);
        if (hole.eyecode == othereye)
            return;
        if (hole.eyecode != editedeye)
            continue;
        hole.mirror();
        const QString encoded = hole.encodedrill();
        if (!encoded.isEmpty())
            mirrored << encoded;
    }
    job.loaddrilllines(lines + mirrored);
    records = job.omalist;
}

QString tshapeedit::checkcopy(const QStringList &records, const QStringList &asread)
{
    tlensreach reach;
    reach.takerecords(records);
    if (!reach.any())
        return programmessage(QStringLiteral("The copy would hold no shape: nothing was written."));
    const QString outside = reach.checkrecords(records, asread);
    if (!outside.isEmpty())
        return outside + QLatin1Char('\n') + programmessage(QStringLiteral("Nothing was written."));
    return {};
}

bool tshapeedit::writecopy(const QStringList &records, bool jpeg, QString *copypath, QString *failure)
{
    tomafileobj copy;
    copy.omalist = records;
    copy.listtoomastr();
    const QString target = copyname(filename);
    if (copypath)
        *copypath = target;
    // The copy is a job of its own: written with its picture, or without one and any picture an
    // earlier copy of that name left.
    QList<tfamilytwin> twins;
    if (jpeg) {
        auto right = std::make_shared<tradiilist>();
        tradiilist scratch, left;
        scratch.extractradiilistfromomalist2(copy.omalist, right.get(), &left, true);
        if (right->readcount() > 0)
            twins << tfamilytwin{QStringLiteral(".jpeg"), [right](const QString &path) {
                                     return right->saveasjpeg(481, 481, 0, path, false);
                                 }};
    }
    // A job whose name differs from the copy's only in letter case would be read as the copy.
    if (const tjobtwin twin = jobnametwin(QFileInfo(target).path(), QFileInfo(target).fileName());
        !twin.other.isEmpty()) {
        lastfileerror = platform::ErrorAlreadyExists;
        if (failure)
            *failure = jobnametwinmessage(twin.other);
        return false;
    }
    const QByteArray bytes = copy.filebytes();
    const tfamilyresult written = writejobfamily(target, &bytes, twins, true);
    if (!written.ok()) {
        lastfileerror = written.code;
        if (failure)
            *failure = written.failuretext();
    }
    return written.ok();
}

bool tshapeedit::takedrilllines(const QString &scratchpath, QStringList &records)
{
    tomafileobj scratch;
    if (!scratch.readomafile(scratchpath))
        return false;
    scratch.omastrtolist();
    QStringList lines;
    scratch.extractdrilllines(lines);
    // In place of the records' own holes, so that every other record stays where Save puts it.
    tomafileobj copy;
    copy.omalist = records;
    copy.loaddrilllines(lines);
    records = copy.omalist;
    return true;
}
