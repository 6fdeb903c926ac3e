/*
 * Turns lens restrictions and glazing settings into delimited lines and back, and tests whether a
 * glazing setting applies to a given frame, lens and power. Restriction limits are held as whole
 * hundredths, with nullvalue marking one that is not set, and decoding and encoding depend on the
 * same field order. A glazing setting keeps its power limits as text until matchpower compares
 * them. The match methods read only d, so it has to be decoded or filled first, and each treats
 * its own empty condition as a match.
 */
#include "restrictdetail.h"

#include "cataloguecodec.h"
#include "qvlshared.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

#include <cstdlib>

using namespace cataloguecodec;

QChar glazesettingdelimiter = QLatin1Char(',');

void restrictdatadefn::clear()
{
    *this = restrictdatadefn();
}

QString restrictdatadefn::getval(int value) const
{
    return isnull(value) ? QString() : hundredthstostr(value);
}

int restrictdatadefn::setval(const QString &text) const
{
    return text.isEmpty() ? nullvalue : strtohundredths(text);
}

// The limits are copied without conversion, so the marker put back here fits them only when other
// marked its unset limits with 9999 too.
void restrictdatadefn::loadfrom(const restrictdatadefn &other)
{
    *this = other;
    nullvalue = 9999;
}

// A restriction without a code counts as empty whatever its limits say. With a code, one set limit
// is enough, and a limit of 0 is set because only nullvalue means unset.
bool restrictdatadefn::datapresent() const
{
    if (incode.isEmpty())
        return false;
    for (int v :
         {inminpower, inmaxpower, inmaxcyl, inminmono, inmaxmono, inminheight, inmaxheight, inmaxadd}) {
        if (!isnull(v))
            return true;
    }
    return !inbaseneeded.isEmpty() || !inlensform.isEmpty() || !inlensmat.isEmpty() ||
           !inlenscode.isEmpty() || inwantflexiblelens;
}

void restrictdefn::restrictdecode(const QString &line)
{
    QStringList f = splitline(line, QLatin1Char(','));
    padfields(f, 14);
    d.incode = f.at(0);
    d.inminpower = d.setval(f.at(1));
    d.inmaxpower = d.setval(f.at(2));
    d.inmaxcyl = d.setval(f.at(3));
    d.inminmono = d.setval(f.at(4));
    d.inmaxmono = d.setval(f.at(5));
    d.inbaseneeded = f.at(6);
    d.inwantflexiblelens = flagisone(f.at(7));
    d.inminheight = d.setval(f.at(8));
    d.inmaxheight = d.setval(f.at(9));
    d.inmaxadd = d.setval(f.at(10));
    d.inlensform = f.at(11);
    d.inlensmat = f.at(12);
    d.inlenscode = f.at(13);
}

QString restrictdefn::restrictencode() const
{
    QString line;
    const QChar c = QLatin1Char(',');
    addfield(line, d.incode, c);
    for (int v : {d.inminpower, d.inmaxpower, d.inmaxcyl, d.inminmono, d.inmaxmono})
        addfield(line, d.getval(v), c);
    addfield(line, d.inbaseneeded, c);
    addfield(line, d.inwantflexiblelens ? QStringLiteral("1") : QString(), c);
    for (int v : {d.inminheight, d.inmaxheight, d.inmaxadd})
        addfield(line, d.getval(v), c);
    addfield(line, d.inlensform, c);
    addfield(line, d.inlensmat, c);
    addfield(line, d.inlenscode, c);
    return line;
}

QString restrictdefn::maketitlestring(QChar delimiter)
{
    QString line;
    for (const char *t : {"Code", "Min Power", "Max Power", "Max Cyl", "Min Mono", "Max Mono", "Base",
                          "Flexible", "Min Height", "Max Height", "Max Add", "Lens Form", "Lens Material"})
        addfield(line, QString::fromLatin1(t), delimiter);
    return line;
}

void glazesettingdata::tagsstrtolist(const QString &text, QStringList &list)
{
    list = splitline(text, QLatin1Char('|'));
}

void glazesettingdata::listtotagsstr(const QStringList &list)
{
    intags = joinlist(list, QLatin1Char('|'));
}

void glazesettingdefn::glazesettingdecode(const QString &line)
{
    QStringList f = splitline(line, glazesettingdelimiter);
    if (f.size() == 1)
        f = splitline(f.at(0), QLatin1Char(';'));
    d.inframeid = field(f, 0);
    d.intype = field(f, 1);
    d.inlensid = field(f, 2);
    d.inminpower = field(f, 3);
    d.inmaxpower = field(f, 4);
    d.intags.clear();
    // Tags stand after the marker column; without one, after the five fixed fields.
    const int first = qMax(tagscol + 1, 5);
    for (qsizetype i = first; i < f.size(); ++i)
        addfield(d.intags, f.at(i), QLatin1Char('|'));
}

QString glazesettingdefn::glazesettingencode() const
{
    QStringList f{d.inframeid, d.intype, d.inlensid, d.inminpower, d.inmaxpower};
    // Pads up to and including the marker column so that the tags land where glazesettingdecode
    // looks for them: a tagscol of 7 gives eight fields before the first tag, while one below 5
    // adds nothing.
    while (f.size() <= tagscol)
        f.append(QString());
    if (!d.intags.isEmpty()) {
        QStringList tags = splitline(d.intags, QLatin1Char('|'));
        // A blank first tag stands for an empty one.
        if (!tags.isEmpty() && tags.first() == QLatin1String(" "))
            tags.first().clear();
        // Empty tags at the end would not survive reading the line back.
        while (!tags.isEmpty() && tags.last().isEmpty())
            tags.removeLast();
        f.append(tags);
    }
    return joinlist(f, glazesettingdelimiter);
}

QString glazesettingdefn::maketitlestring(QChar /*delimiter*/)
{
    return QString();
}

// Either the type name or the frame's own code may match. An empty framecode is refused at the end
// so that it cannot equal an empty inframeid.
bool glazesettingdefn::matchframetype(int frametypecode, const QString &framecode) const
{
    if (d.intype.isEmpty())
        return true;
    if (d.intype.compare(frametypetostr(frametypecode), Qt::CaseInsensitive) == 0)
        return true;
    return !framecode.isEmpty() && d.inframeid.compare(framecode, Qt::CaseInsensitive) == 0;
}

bool glazesettingdefn::matchlensid(int rightindex, int leftindex, const QString &rightdesign,
                                   const QString &leftdesign) const
{
    if (d.inlensid.isEmpty())
        return true;
    // The index is compared with a tolerance of 5 either way and one matching eye is enough:
    // "I:1600" accepts 1604 but not 1606. An eye given as 0 first takes the index of the other
    // eye.
    if (samestart(d.inlensid, QStringLiteral("I:"))) {
        int r = rightindex, l = leftindex;
        if (r == 0)
            r = l;
        if (l == 0)
            l = r;
        const int b = strtointsafe(d.inlensid.mid(2, 6));
        return !(std::abs(qint64(r) - b) > 5 && std::abs(qint64(l) - b) > 5);
    }
    if (samestart(d.inlensid, QStringLiteral("D:"))) {
        QString r = rightdesign, l = leftdesign;
        if (r.isEmpty())
            r = l;
        if (l.isEmpty())
            l = r;
        const QString design = d.inlensid.mid(2);
        return r.compare(design, Qt::CaseInsensitive) == 0 || l.compare(design, Qt::CaseInsensitive) == 0;
    }
    return false;
}

bool glazesettingdefn::matchpower(const QString &rsph, const QString &rcyl, const QString &lsph,
                                  const QString &lcyl) const
{
    if (d.inminpower.isEmpty() && d.inmaxpower.isEmpty())
        return true;
    const int mn = strtohundredths(d.inminpower), mx = strtohundredths(d.inmaxpower);
    QString rs = rsph, rc = rcyl, ls = lsph, lc = lcyl;
    // An eye with neither sphere nor cylinder takes the values of the other eye, so a missing eye
    // cannot decide the result by itself.
    if (rs.isEmpty() && rc.isEmpty()) {
        rs = ls;
        rc = lc;
    }
    if (ls.isEmpty() && lc.isEmpty()) {
        ls = rs;
        lc = rc;
    }
    auto inside = [mn, mx](const QString &sph, const QString &cyl) {
        const qint64 s = strtohundredths(sph), c = strtohundredths(cyl);
        // The cylinder is applied with both signs, and a power is out of the band only when both
        // results lie beyond the same limit. With a maximum of 200, sphere 300 and cylinder -150
        // give 150 and 450, so the power still counts as inside.
        const bool below = s + c < mn && s - c < mn;
        const bool above = s + c > mx && s - c > mx;
        return !below && !above;
    };
    return inside(rs, rc) || inside(ls, lc);
}
