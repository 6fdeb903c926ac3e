/*
 * Turns a stored frame-shape line into fields and a loaded radii list, and back again. Decoding
 * takes the shape from the radii text, or builds one from an "ABED" header when that text yields
 * no radii. Encoding rebuilds the text from the radii list, so a change to a shape must be made in
 * the list to reach the line.
 */
#include "frameshapedetail.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

using namespace cataloguecodec;

QChar frameshapedelimiter = QLatin1Char(',');

frameshapedetaildefn::frameshapedetaildefn()
{
    init();
}

void frameshapedetaildefn::init()
{
    inradiilist.init();
    simpledecode = false;
}

// Leaves simpledecode as it is, so an item reused for many lines keeps its decode mode.
void frameshapedetaildefn::clear()
{
    incode.clear();
    ineye.clear();
    indbl.clear();
    inactdbl.clear();
    inradiistr.clear();
    inoma.clear();
    inradiilist.clear();
}

void frameshapedetaildefn::frameshapedecode(const QString &line)
{
    QStringList f = splitline(line, frameshapedelimiter);
    // Short lines are padded so the fixed positions 0 to 5 below can be read.
    padfields(f, 10);
    incode = f.at(0);
    ineye = f.at(1);
    indbl = f.at(2);
    inactdbl = f.at(3);
    if (simpledecode) {
        inradiistr.clear();
    } else {
        inradiistr = f.at(4);
        inradiilist.loadfromradiistr(inradiistr);
        inradiilist.dbl = strtohundredths(inactdbl);
    }
    inoma = f.at(5);
    // A radii text that gives no shape counts as none, so the header stands in for it.
    if (samestart(inoma, QStringLiteral("ABED")) && !simpledecode && inradiilist.readcount() == 0) {
        // Header "ABED" then A, B, ED and DBL as two-digit millimetres, read strictly by position.
        auto half = [this](int from) { return strtohundredths(inoma.mid(from, 2)) / 2; };
        // With "ABED54384018", A is 54 mm, read as 5400 hundredths and halved to 2700; DBL 18
        // gives 900, doubled back to 1800 for the list.
        const int ha = half(4), hb = half(6), hed = half(8), hdbl = half(10);
        inradiilist.dbl = hdbl * 2;
        inradiilist.makeabed(ha, hb, hed, hdbl, 128);
        inradiistr = inradiilist.makeradiistr(true);
    }
}

QString frameshapedetaildefn::frameshapeencode()
{
    inradiistr = inradiilist.makeradiistr(true);
    QString line;
    const QChar d = frameshapedelimiter;
    addfield(line, trimblanksandcontrols(incode), d);
    addfield(line, ineye, d);
    addfield(line, indbl, d);
    addfield(line, inactdbl, d);
    addfield(line, inradiistr, d);
    if (!inoma.isEmpty())
        addfield(line, inoma, d);
    return line;
}

QString frameshapedetaildefn::maketitlestring(QChar delimiter)
{
    QString line;
    for (const char *t : {"Code", "Eye", "DBL", "ActDBL", "Radii"})
        addfield(line, QString::fromLatin1(t), delimiter);
    return line;
}

QString frameshapedetaildefn::makeuniquekey() const
{
    return incode + ineye + indbl;
}

QString frameshapedetaildefn::makefulloma(const QString &tracefolder, const QString &defaultext) const
{
    QString name = inoma;
    // A dot in a folder name must not pass for an extension. Without a separator both searches
    // give -1, so the whole name is taken.
    const QString base =
        name.mid(qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    if (!base.contains(QLatin1Char('.')))
        name += defaultext;
    // A name with a colon, as in a drive path, is kept as it stands.
    if (!name.contains(QLatin1Char(':'))) {
        name = addpathdelimiter(tracefolder, QLatin1Char('\\')) + name;
    }
    return name;
}
