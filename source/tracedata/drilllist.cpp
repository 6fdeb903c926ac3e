#include "tracedata/drilllist.h"

#include "tracedata/holeplace.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

const QString drilltag = QStringLiteral("DRILL");
const QString drilletag = QStringLiteral("DRILLE");

// Blanks and control characters off both ends.
QString trimmedtext(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

QChar firstchar(const QString &text)
{
    return text.isEmpty() ? QChar() : text.at(0);
}

QString chartext(QChar c)
{
    return c.isNull() ? QString() : QString(c);
}

// A field that starts with a double quote would, as it is, read back without its quotes or take the
// following fields into it; enclosed in one more pair it reads back unchanged. (Fields that hold ";" are
// enclosed by listtostr.)
QString keepquotes(const QString &field)
{
    if (field.startsWith(QLatin1Char('"')) && !field.contains(QLatin1Char(';')))
        return QLatin1Char('"') + field + QLatin1Char('"');
    return field;
}

// Millimetres with two decimals and a point.
QString mmtext(int hundredths)
{
    QString text = hundredthstostr(hundredths);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

QString mmtextorempty(int hundredths)
{
    return hundredths == 0 ? QString() : mmtext(hundredths);
}

int clampedint(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void drilllinedefn::clear()
{
    eyecode = QLatin1Char('B');
    reflocation = QStringLiteral("C");
    startx = starty = diameter = endx = endy = depth = 0;
    feature = QStringLiteral("0");
    anglemode = QLatin1Char('F');
    latangle = vertangle = 0;
    nulldepth = false;
    nullend = false;
    m_sourceline.clear();
    m_unparsed = false;
    m_latangleread.clear();
    m_vertangleread.clear();
    m_latanglevalue = m_vertanglevalue = 0;
}

bool drilllinedefn::holdsresetvalues() const
{
    return eyecode == QLatin1Char('B') && reflocation == QLatin1String("C") && startx == 0 && starty == 0 &&
           diameter == 0 && endx == 0 && endy == 0 && depth == 0 && feature == QLatin1String("0") &&
           anglemode == QLatin1Char('F') && latangle == 0 && vertangle == 0 && !nulldepth && !nullend;
}

void drilllinedefn::decodedrill(const QString &s)
{
    clear();
    // Until a known label with a long enough value is parsed, the line is kept as it came.
    m_sourceline = s;
    m_unparsed = true;

    const qsizetype eq = s.indexOf(QLatin1Char('='));
    tagstr = eq < 0 ? s : s.left(eq);
    const QString value = eq < 0 ? QString() : trimmedtext(s.mid(eq + 1));
    if (value.size() < 10)
        return;

    const bool isdrill = tagstr == drilltag;
    const bool isdrille = tagstr == drilletag;
    if (!isdrill && !isdrille)
        return;

    QStringList fields;
    strtolist(value, fields, QLatin1Char(';'));
    auto field = [&fields](int pos) { return pos <= fields.size() ? fields.at(pos - 1) : QString(); };

    // DRILLE carries the reference location in field 2 and the feature in field 9; the other fields
    // follow one place further on.
    const int shift = isdrille ? 1 : 0;
    eyecode = firstchar(field(1));
    reflocation = isdrille ? field(2) : QStringLiteral("C");
    startx = strtohundredths(field(2 + shift));
    starty = strtohundredths(field(3 + shift));
    diameter = strtohundredths(field(4 + shift));
    endx = strtohundredths(field(5 + shift));
    endy = strtohundredths(field(6 + shift));
    const QString depthfield = field(7 + shift);
    nulldepth = depthfield.isEmpty();
    depth = nulldepth ? 0 : strtohundredths(depthfield);
    feature = isdrille ? field(9).left(1) : QStringLiteral("0");
    const int modepos = isdrille ? 10 : 8;
    anglemode = firstchar(field(modepos));
    m_latangleread = field(modepos + 1);
    m_vertangleread = field(modepos + 2);
    latangle = m_latanglevalue = strtoroundedint(m_latangleread);
    vertangle = m_vertanglevalue = strtoroundedint(m_vertangleread);
    m_unparsed = false;
    m_sourceline.clear();

    nullend = false;
    if (startx != 0) {
        if (eyecode.isNull())
            eyecode = QLatin1Char('B');
        if (reflocation.isEmpty())
            reflocation = QStringLiteral("C");
        if (!anglemode.isNull() && anglemode != QLatin1Char('A') && anglemode != QLatin1Char('B') &&
            anglemode != QLatin1Char('F'))
            anglemode = QLatin1Char('F');
        if (endx == 0) {
            endx = startx;
            nullend = endy == 0;
        }
        if (endy == 0)
            endy = starty;
    }
}

QChar drilllinedefn::lostend() const
{
    const QString line = encodedrill();
    if (line.isEmpty())
        return {};
    drilllinedefn back;
    back.decodedrill(line);
    if (back.endx != endx)
        return QLatin1Char('x');
    if (back.endy != endy)
        return QLatin1Char('y');
    return {};
}

// An angle unchanged since it was read is written as it was read. Held as hundredths, it is compared
// with what the field read means, so a typed 0.05 never comes out as the "5" that was read.
QString drilllinedefn::angletext(int value, const QString &asread, int readvalue, bool useflag) const
{
    const bool hundredths = useflag && alwaysini2;
    if (!asread.isEmpty() && (hundredths ? strtohundredths(asread) == value : value == readvalue))
        return asread;
    if (value < 100 && !hundredths)
        return inttostrsafe(value);
    return mmtext(value);
}

int drilllinedefn::anglehundredths(int value, const QString &asread, int readvalue) const
{
    if (alwaysini2)
        return value;
    if (!asread.isEmpty() && value == readvalue)
        return strtohundredths(asread);
    return clampedint(qint64(value) * 100);
}

int drilllinedefn::latanglehundredths() const
{
    return anglehundredths(latangle, m_latangleread, m_latanglevalue);
}

int drilllinedefn::vertanglehundredths() const
{
    return anglehundredths(vertangle, m_vertangleread, m_vertanglevalue);
}

QString drilllinedefn::encodedrill() const
{
    if (m_unparsed && holdsresetvalues())
        return m_sourceline;

    const QString tag = tagstr.isEmpty() ? drilltag : tagstr;
    const bool isdrille = tag == drilletag;
    if (tag != drilltag && !isdrille)
        return QString();

    QStringList fields;
    fields << chartext(eyecode);
    if (isdrille)
        fields << reflocation;
    fields << mmtext(startx) << mmtext(starty) << mmtext(diameter);
    if (isdrille) {
        // Left out, the end reads back at the start, except for a start at x 0, which takes no
        // defaults: there the end is written.
        if (nullend && startx != 0 && endx == startx && endy == starty)
            fields << QString() << QString();
        else
            fields << mmtextorempty(endx) << mmtextorempty(endy);
        fields << (nulldepth ? QString() : mmtext(depth));
        fields << feature;
    } else {
        fields << mmtextorempty(endx) << mmtextorempty(endy) << mmtextorempty(depth);
    }
    fields << chartext(anglemode);
    if (anglemode.isNull()) {
        // Angles given without a mode are still written as they were read.
        fields << (latangle == m_latanglevalue ? m_latangleread : QString());
        fields << (vertangle == m_vertanglevalue ? m_vertangleread : QString());
    } else {
        fields << angletext(latangle, m_latangleread, m_latanglevalue, isdrille);
        fields << angletext(vertangle, m_vertangleread, m_vertanglevalue, isdrille);
    }

    for (QString &field : fields)
        field = keepquotes(field);
    QString value = listtostr(fields, QLatin1Char(';'));
    while (value.endsWith(QLatin1Char(';')))
        value.chop(1);
    return tag + QLatin1Char('=') + value;
}

QString drilllinedefn::toDrillE()
{
    tagstr = drilletag;
    return encodedrill();
}

QString drilllinedefn::fromDrillE()
{
    tagstr = drilltag;
    return encodedrill();
}

void drilllinedefn::mirror()
{
    if (m_unparsed && holdsresetvalues())
        return;
    if (eyecode == QLatin1Char('R'))
        eyecode = QLatin1Char('L');
    else if (eyecode == QLatin1Char('L'))
        eyecode = QLatin1Char('R');
    // A hole measured from an edge keeps its distance from that edge of the other eye.
    const tholereference ref = holereference(reflocation);
    if (ref == tholereference::edge || ref == tholereference::box)
        return;
    startx = clampedint(-qint64(startx));
    endx = clampedint(-qint64(endx));
}

void drilllinedefn::movedrill(int pnasal, int ptemporal, int pupper, int plower)
{
    if (holereference(reflocation) != tholereference::centre || (m_unparsed && holdsresetvalues()))
        return;
    // The hole keeps its distance to the edge of its own half of the shape. The box centre moves by
    // half the difference of the two sides' growth, so seen from it each edge moves out by half the
    // growth of the box: a hole moves the same way whichever side grew, and whichever eye it is on.
    const auto half = [](int a, int b) { return static_cast<qint64>(std::nearbyint((double(a) + b) / 2)); };
    const qint64 widthmove = half(pnasal, ptemporal);
    const qint64 heightmove = half(pupper, plower);
    // The slot keeps its length and direction.
    const qint64 dx = qint64(endx) - startx;
    const qint64 dy = qint64(endy) - starty;
    qint64 x = startx;
    qint64 y = starty;
    // A hole of no eye was never placed on a side. A hole on the centre line counts to the temporal
    // half, which is the negative side of a right eye (and of a hole for both eyes, given as the
    // right eye's) and the positive side of a left eye: a pair of mirror images stays one.
    const bool positive = startx > 0 || (startx == 0 && eyecode == QLatin1Char('L'));
    if (eyecode == QLatin1Char('B') || eyecode == QLatin1Char('R') || eyecode == QLatin1Char('L'))
        x += positive ? widthmove : -widthmove;
    y += (starty > 0 || endy > 0) ? heightmove : -heightmove;
    startx = clampedint(x);
    starty = clampedint(y);
    endx = clampedint(startx + dx);
    endy = clampedint(starty + dy);
}

void drilllinedefn::changerefloc(const QString &oldref, const tradiilist &r)
{
    Q_UNUSED(oldref);
    Q_UNUSED(r);
}

void tdrilllist::mirrordrilllines()
{
    if (drilllines.isEmpty())
        return;
    drilllinedefn hole;
    hole.decodedrill(drilllines.first());
    const QChar source = hole.eyecode;
    QChar other;
    if (source == QLatin1Char('R'))
        other = QLatin1Char('L');
    else if (source == QLatin1Char('L'))
        other = QLatin1Char('R');
    else
        return;

    QStringList kept{drilllines.first()};
    for (qsizetype i = 1; i < drilllines.size(); ++i) {
        hole.decodedrill(drilllines.at(i));
        if (hole.eyecode != other)
            kept << drilllines.at(i);
    }
    QStringList mirrored;
    for (const QString &line : kept) {
        hole.decodedrill(line);
        if (hole.eyecode == source) {
            hole.mirror();
            mirrored << hole.encodedrill();
        }
    }
    drilllines = kept + mirrored;
}

int mirrorangle(int a)
{
    qint64 m = 540 - qint64(a);
    if (m >= 360)
        m -= 360;
    return clampedint(m);
}
