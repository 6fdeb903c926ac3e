// Where a drill hole may lie on a job's lenses.

#include "app/editors/lensreach.h"

#include "app/userconst.h"

#include "foundation/conversions.h"
#include "tracedata/omafile.h"

#include <cstdlib>

namespace
{

// Half the picture's width: the reach when no shape is known.
constexpr int picturereach = 4000;

tlensreach::tside sideof(tradiilist &shape)
{
    tlensreach::tside side;
    if (shape.readcount() <= 10)
        return side;
    shape.findabed();
    side.known = true;
    side.minx = shape.getmina();
    side.maxx = shape.getmaxa();
    side.miny = shape.getminb();
    side.maxy = shape.getmaxb();
    return side;
}

} // namespace

void tlensreach::take(tradiilist r, tradiilist l)
{
    right = sideof(r);
    left = sideof(l);
}

void tlensreach::takerecords(const QStringList &records)
{
    tradiilist scratch, r, l;
    scratch.extractradiilistfromomalist2(records, &r, &l, true);
    take(r, l);
}

tlensreach::toutside tlensreach::outside(const drilllinedefn &hole) const
{
    // The frames the hole is judged in: an eye's side, and whether the hole's x is mirrored into it.
    struct tframe {
        tside side;
        bool mirrored;
    };
    QList<tframe> frames;
    const QChar eye = hole.eyecode;
    if (eye != QLatin1Char('L') && right.known)
        frames << tframe{right, false};
    if (eye != QLatin1Char('R') && left.known)
        frames << tframe{left, eye != QLatin1Char('L')};
    if (frames.isEmpty() && right.known)
        frames << tframe{right, eye == QLatin1Char('L')};
    if (frames.isEmpty() && left.known)
        frames << tframe{left, eye != QLatin1Char('L')};
    if (frames.isEmpty())
        frames << tframe{tside{true, -picturereach, picturereach, -picturereach, picturereach}, false};

    const QString ref = hole.reflocation.trimmed().toUpper();
    const bool fromcentre = ref.isEmpty() || ref.startsWith(QLatin1Char('C'));
    const int points[] = {hole.startx, hole.starty, hole.endx, hole.endy};
    for (const tframe &frame : std::as_const(frames)) {
        const tside &s = frame.side;
        for (int p = 0; p < 4; ++p) {
            const bool isx = p % 2 == 0;
            const qint64 v = (isx && frame.mirrored) ? -qint64(points[p]) : qint64(points[p]);
            if (!fromcentre) {
                const int across = isx ? s.maxx - s.minx : s.maxy - s.miny;
                if (std::llabs(v) > across)
                    return toutside{p, points[p] < 0 ? -across : across, true};
                continue;
            }
            const int low = isx ? s.minx : s.miny;
            const int high = isx ? s.maxx : s.maxy;
            if (v < low || v > high) {
                const int bound = v < low ? low : high;
                return toutside{p, (isx && frame.mirrored) ? -bound : bound, false};
            }
        }
    }
    return {};
}

QString tlensreach::reason(const toutside &where)
{
    if (where.fromedge)
        return programmessage(
                   QStringLiteral("lies outside the lens: its box reaches %1 mm from the reference point."))
            .arg(hundredthstostr(std::abs(where.limit)));
    return programmessage(
               QStringLiteral("lies outside the lens: on that side its box reaches %1 mm from its centre."))
        .arg(hundredthstostr(where.limit));
}

QString tlensreach::checkrecords(const QStringList &records) const
{
    tomafileobj job;
    job.omalist = records;
    QStringList lines;
    job.extractdrilllines(lines);
    for (const QString &line : std::as_const(lines)) {
        drilllinedefn hole;
        hole.decodedrill(line);
        if (hole.diameter <= 0)
            continue;
        const toutside where = outside(hole);
        if (where.found())
            return programmessage(QStringLiteral("The hole %1 %2")).arg(line, reason(where));
    }
    return {};
}

void dropholesforlackingeye(QStringList &drilllines, bool righteye, bool lefteye)
{
    if (righteye == lefteye)
        return;
    const QChar missing = righteye ? QLatin1Char('L') : QLatin1Char('R');
    drilllines.removeIf([missing](const QString &line) {
        drilllinedefn hole;
        hole.decodedrill(line);
        return hole.eyecode == missing;
    });
}
