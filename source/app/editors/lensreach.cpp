// Whether a drill hole can be drilled on a job's lenses.

#include "app/editors/lensreach.h"

#include "app/userconst.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "tracedata/omafile.h"

#include <QHash>

#include <cmath>
#include <cstdlib>

namespace
{

// The lens a hole is judged on when the job has no shape: a round lens as wide as the picture.
tradiilist picturelens()
{
    tradiilist round;
    // One radius of 4000 hundredths at each whole degree gives a circle 80 mm across.
    for (int i = 0; i < 360; ++i)
        round.addradiilist(i, 4000);
    return round;
}

QString mm(double hundredths)
{
    // Rounds to the nearest whole hundredth: 12.6 becomes 13, which is 0.13 mm.
    return hundredthstostr(int(std::lround(hundredths)));
}

} // namespace

void tlensreach::take(const tradiilist &r, const tradiilist &l)
{
    right = tlensoutline(r, QLatin1Char('R'));
    left = tlensoutline(l, QLatin1Char('L'));
    // Emptied first, so that a second take with two shapes or none keeps no mirror image from the
    // job before.
    lacking = tlensoutline();
    if (right.known() != left.known()) {
        tradiilist mirrored;
        mirrored.mirrorshape(right.known() ? r : l);
        // With only the right shape known, this is the right shape mirrored and lettered L;
        // outside falls back on it for holes the known lens does not carry.
        lacking = tlensoutline(mirrored, right.known() ? QLatin1Char('L') : QLatin1Char('R'));
    }
}

void tlensreach::takerecords(const QStringList &records)
{
    tradiilist scratch, r, l;
    scratch.extractradiilistfromomalist2(records, &r, &l, true);
    take(r, l);
}

// The checks run in a fixed order and the first fault is returned: diameter, depth, reference
// location, then the circle on each lens in turn. A result with point -1 means that the hole
// passed them.
tlensreach::toutside tlensreach::outside(const drilllinedefn &hole) const
{
    if (hole.diameter <= 0)
        return toutside{4, programmessage(QStringLiteral("must be more than %1.")).arg(hundredthstostr(0))};
    // Both limits are allowed: 0 and 1000 pass, 1001 does not. A hole with nulldepth set skips the
    // range, whatever its depth field holds.
    if (!hole.nulldepth && (hole.depth < 0 || hole.depth > maxdepth))
        return toutside{5,
                        programmessage(QStringLiteral("lies outside the lens: a depth is from %1 to %2 mm."))
                            .arg(hundredthstostr(0), hundredthstostr(maxdepth))};

    // The lenses the hole is drilled on; for an eye the job lacks, the other eye's shape mirrored.
    QList<tlensoutline> lenses;
    // A hole that both lenses carry is put on both, and then has to fit on each of them.
    for (const tlensoutline *lens : {&right, &left})
        if (lens->known() && lens->carries(hole))
            lenses << *lens;
    if (lenses.isEmpty() && lacking.known())
        lenses << lacking;
    // Reached when neither eye has a shape. A hole not marked L, one for both eyes included, is
    // judged as a right eye's hole; the round lens is the same either way.
    if (lenses.isEmpty())
        lenses << tlensoutline(picturelens(),
                               hole.eyecode == QLatin1Char('L') ? QLatin1Char('L') : QLatin1Char('R'));

    // A reference the program does not know names no place on the lens: the hole cannot be judged,
    // drawn or drilled where it is meant to be.
    if (holereference(hole.reflocation) == tholereference::unknown)
        return toutside{6, programmessage(QStringLiteral("names no place on the lens the program knows: "
                                                         "choose another reference location."))};
    for (const tlensoutline &lens : std::as_const(lenses)) {
        QPointF start, end;
        if (!lens.place(hole, start, end))
            return toutside{0, programmessage(QStringLiteral(
                                   "lies outside the lens: the lens has no edge at that height."))};
        // Equal ends mean a round hole, whose single clearance then stands in for all three tests.
        const bool slot = start != end;
        const double startroom = lens.clearance(start, start, hole.diameter);
        const double endroom = slot ? lens.clearance(end, end, hole.diameter) : startroom;
        // Both ends of a slot can fit while the outline cuts in between them, so the run from
        // start to end is measured as well.
        const double slotroom = slot ? lens.clearance(start, end, hole.diameter) : startroom;
        // A clearance of exactly 0, a circle that just touches the edge, still fits.
        if (startroom >= 0 && endroom >= 0 && slotroom >= 0)
            continue;
        // The end is named only when the start fits. When both fail, or only the run between them
        // does, the start is named.
        const bool atend = startroom >= 0 && endroom < 0;
        const QPointF p = atend ? end : start;
        // Named by its y when only its height lies beyond the lens's box, else by its x.
        const bool byy =
            (p.y() > lens.top() || p.y() < lens.bottom()) && p.x() >= lens.left() && p.x() <= lens.right();
        // The worst of the three is reported: rooms of 20, -5 and -30 hundredths give 30, shown as
        // 0.30 mm.
        const double past = -std::min({startroom, endroom, slotroom});
        // The field number is built from two parts, 2 for the end and 1 for y, so an end that lies
        // too high gives 3.
        return toutside{
            (atend ? 2 : 0) + (byy ? 1 : 0),
            programmessage(QStringLiteral("lies outside the lens: its circle reaches %1 mm past the edge."))
                .arg(mm(past))};
    }
    return {};
}

tlensreach::toutside tlensreach::outsideunlessasread(const drilllinedefn &hole, const drilllinedefn &origin,
                                                     const tlensreach &asread) const
{
    // The origin is judged on the lenses it was read with, not on these. Any fault it had there is
    // enough, not only the one the hole has now.
    if (asread.outside(origin).found())
        return {};
    return outside(hole);
}

// Only the holes are read from records here; the outlines are those this object already holds, so
// takerecords or take has to be called with the same job first.
QString tlensreach::checkrecords(const QStringList &records, const QStringList &asreadrecords) const
{
    QStringList lines, before;
    tomafileobj job;
    job.omalist = records;
    job.extractdrilllines(lines);
    job.omalist = asreadrecords;
    job.extractdrilllines(before);
    tlensreach asread;
    asread.takerecords(asreadrecords);
    // Holds one entry for each line, including lines skipped below for their diameter, so that i
    // fits both lists.
    const QList<int> origins = holeorigins(before, lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        drilllinedefn hole;
        hole.decodedrill(line);
        // A line of no diameter is no hole: it is neither drawn nor drilled.
        if (hole.diameter <= 0)
            continue;
        toutside where;
        if (origins.at(i) >= 0) {
            drilllinedefn origin;
            origin.decodedrill(before.at(origins.at(i)));
            where = outsideunlessasread(hole, origin, asread);
        } else {
            where = outside(hole);
        }
        if (where.found())
            return programmessage(QStringLiteral("The hole %1 %2")).arg(line, where.why);
    }
    return {};
}

namespace
{

// What kind of hole a line holds, whatever its place and eye: what a move or a mirror keeps.
QString holekind(const drilllinedefn &hole)
{
    // Stands for a value not given, so that a hole without a depth is of another kind than one
    // with depth 0.
    const QChar none = QLatin1Char('-');
    // The slot's run in x is taken without its sign, since a mirror image runs the other way,
    // while its run in y keeps the sign. A slot from 100/50 to 300/80 and one from -100/50 to
    // -300/80 both give 200 and 30. The differences are taken in 64 bits, so that they cannot
    // overflow an int.
    return QStringList{hole.tagstr.toUpper(),
                       hole.reflocation.trimmed().toUpper(),
                       QString::number(hole.diameter),
                       hole.nulldepth ? QString(none) : QString::number(hole.depth),
                       hole.feature,
                       hole.anglemode.isNull() ? QString(none) : QString(hole.anglemode),
                       QString::number(hole.latangle),
                       QString::number(hole.vertangle),
                       QString::number(std::llabs(qint64(hole.endx) - hole.startx)),
                       QString::number(qint64(hole.endy) - hole.starty)}
        .join(QLatin1Char('|'));
}

} // namespace

QList<int> holeorigins(const QStringList &before, const QStringList &after)
{
    // The holes as read by kind and eye, in order.
    QHash<QString, QList<int>> asread;
    auto key = [](const QString &kind, QChar eye) { return kind + QLatin1Char('#') + eye; };
    for (qsizetype i = 0; i < before.size(); ++i) {
        drilllinedefn hole;
        hole.decodedrill(before.at(i));
        // Indexes are added in rising order, and the search for the n-th hole below relies on
        // that.
        asread[key(holekind(hole), hole.eyecode)] << int(i);
    }
    QHash<QString, int> taken;
    QList<int> origins;
    for (const QString &line : after) {
        drilllinedefn hole;
        hole.decodedrill(line);
        const QString kind = holekind(hole);
        // The count starts at 0 for a new key and goes up with each hole, so n is how many of this
        // kind and eye came earlier in after.
        const int n = taken[key(kind, hole.eyecode)]++;
        const QList<int> same = asread.value(key(kind, hole.eyecode));
        // Stays -1 when the holes as read are used up. A hole marked neither R nor L is not looked
        // for on another eye.
        int origin = -1;
        if (n < same.size()) {
            origin = same.at(n);
        } else if (hole.eyecode == QLatin1Char('R') || hole.eyecode == QLatin1Char('L')) {
            const QChar other = hole.eyecode == QLatin1Char('R') ? QLatin1Char('L') : QLatin1Char('R');
            const QList<int> mirrored = asread.value(key(kind, other));
            // Counts on into the other eye's holes. With two R holes of a kind as read and R, R, L
            // after, the R holes get 0 and 1; the L hole has n 0 and none of its own, so m is 0
            // and it gets 0. One index can thus serve a hole and its mirrored copy.
            const qsizetype m = n - same.size();
            if (m < mirrored.size())
                origin = mirrored.at(m);
        }
        origins << origin;
    }
    return origins;
}

void dropholesforlackingeye(QStringList &drilllines, bool righteye, bool lefteye)
{
    if (righteye == lefteye)
        return;
    // Just one eye is present from here on, so the missing one is the other.
    const QChar missing = righteye ? QLatin1Char('L') : QLatin1Char('R');
    // Only lines with the missing eye's own letter go; a hole for both eyes stays for the lens
    // that remains.
    drilllines.removeIf([missing](const QString &line) {
        drilllinedefn hole;
        hole.decodedrill(line);
        return hole.eyecode == missing;
    });
}

trimlesseyes rimlesseyes(const QString &ftyp)
{
    QString right, left;
    splitrightleft(ftyp, right, left);
    // Compared as text once trimmed: " 3 " makes an eye rimless, "3.0" or an empty value does not.
    return {right.trimmed() == QLatin1String("3"), left.trimmed() == QLatin1String("3")};
}
