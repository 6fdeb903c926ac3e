/*
 * Converts order lines, stock lines and blank stock lines between comma-separated text and records
 * of text fields. Each decoder splits the line, pads it to the full field count and assigns by
 * position; its encoder writes the same order, so a field moved in one must move in both. A stock
 * line's detail text is cut again by character position, in a layout that depends on the category.
 */
#include "wholesale.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

using namespace cataloguecodec;

namespace
{
const QChar comma = QLatin1Char(',');

QString trimmed(const QString &text)
{
    return trimblanksandcontrols(text);
}

// Characters from..to, 1-based and inclusive.
QString chars(const QString &text, int from, int to)
{
    // mid() counts from 0 and takes a length, so 3..8 becomes mid(2, 6); a text that ends early
    // gives a shorter or empty result.
    return text.mid(from - 1, to - from + 1);
}
} // namespace

void wlcorderdefn::clear()
{
    for (QString *s :
         {&inprodcode, &inqty, &inpatient, &insph, &incyl, &india, &indescrip, &ineye, &inopccode, &instatus})
        s->clear();
}

void wlcorderdefn::clearOPC()
{
    inopccode.clear();
    instatus.clear();
}

void wlcorderdefn::copyover(const wlcorderdefn &other)
{
    // The assignment below replaces every member, so the target's own list is set aside and put
    // back.
    const QStringList keep = orderlist;
    *this = other;
    orderlist = keep;
}

void wlcorderdefn::wlcdecode(const QString &line)
{
    QStringList f = splitline(line, comma);
    // Short lines get their missing fields here, so the fixed indices up to 9 exist.
    padfields(f, 10);
    inprodcode = f.at(0);
    inpatient = f.at(1);
    inqty = f.at(2);
    insph = f.at(3);
    incyl = f.at(4);
    india = f.at(5);
    ineye = f.at(6);
    indescrip = f.at(7);
    inopccode = f.at(8);
    instatus = f.at(9);
}

QString wlcorderdefn::wlcencode() const
{
    return joinlist(
        {inprodcode, inpatient, inqty, insph, incyl, india, ineye, indescrip, inopccode, instatus}, comma);
}

QString wlcorderdefn::makeid() const
{
    // The numbers are converted and formatted again, so texts that convert to the same hundredths
    // give the same id.
    return inprodcode + twodigits(strtointsafe(india)) + hundredthstostrpad6(strtohundredths(insph)) +
           hundredthstostrpad6(strtohundredths(incyl)) + ineye;
}

bool wlcorderdefn::semifinished() const
{
    return ineye.startsWith(QLatin1Char('B')) || ineye.startsWith(QLatin1Char('L')) ||
           ineye.startsWith(QLatin1Char('R'));
}

void wholesaledetaildefn::clear()
{
    *this = wholesaledetaildefn();
}

void wholesaledetaildefn::copyover(const wholesaledetaildefn &other)
{
    clear();
    // The copy passes through the line text, so the target receives trimmed fields.
    wholesaledecode(other.wholesaleencode());
}

void wholesaledetaildefn::wholesaledecode(const QString &line)
{
    QStringList f = splitline(line, comma);
    padfields(f, 8);
    QString *fields[] = {&incategory, &incode, &indescrip, &indetail, &inrefer, &inqty, &inopc, &inbin};
    for (int i = 0; i < 8; ++i)
        *fields[i] = trimmed(f.at(i));
}

QString wholesaledetaildefn::wholesaleencode() const
{
    QString line;
    for (const QString *v : {&incategory, &incode, &indescrip, &indetail, &inrefer, &inqty, &inopc, &inbin})
        addfield(line, trimmed(*v), comma);
    return line;
}

QString wholesaledetaildefn::encodelensdetail(int diameter, int sphere, int cylinder)
{
    return twodigits(diameter) + hundredthstostrpad6(sphere) + hundredthstostrpad6(cylinder);
}

void wholesaledetaildefn::decodelensdetail(int &diameter, int &sphere, int &cylinder) const
{
    // Must match encodelensdetail: two characters of diameter, then six each for sphere and
    // cylinder in hundredths.
    diameter = strtointsafe(chars(indetail, 1, 2));
    sphere = strtohundredths(chars(indetail, 3, 8));
    cylinder = strtohundredths(chars(indetail, 9, 14));
}

void wholesaledetaildefn::generaldecode(QString &a1, QString &a2, QString &a3, QString &a4, QString &a5) const
{
    // A category not handled below leaves a1 to a4 as the caller passed them.
    a5.clear();
    if (incategory == QLatin1String("L")) {
        a1 = trimmed(chars(indetail, 1, 2));
        a2 = trimmed(chars(indetail, 3, 8));
        a3 = trimmed(chars(indetail, 9, 14));
        a4 = QStringLiteral("F");
    } else if (incategory == QLatin1String("C")) {
        a1 = chars(indetail, 6, 10);
        a2 = chars(indetail, 11, 14);
        a3 = chars(indetail, 15, 17);
        a4 = chars(indetail, 18, 20);
    } else if (incategory == QLatin1String("F")) {
        // Eye size, bridge, then the colour from character 7 on (with its bracketed code, when any).
        a1 = chars(indetail, 1, 2);
        a2 = chars(indetail, 4, 5);
        a3 = trimmed(indetail.mid(6));
        a4 = QStringLiteral("A");
        // p is the bracket's 1-based position, 0 when there is none. For "52-18 Brown [BR]" p is
        // 13, so a3 is "Brown [BR]" and a5 is characters 7 to 12, trimmed to "Brown". A bracket at
        // position 7 has no name before it and leaves a5 empty.
        const int p = int(indetail.indexOf(QLatin1Char('['))) + 1;
        if (p > 7)
            a5 = trimmed(chars(indetail, 7, p - 1));
    }
}

void sflinedefn::clear()
{
    // These two fields survive a clear, so they are saved before the whole record is reset.
    const QString num = inponum, line = inpoline;
    *this = sflinedefn();
    inponum = num;
    inpoline = line;
}

void sflinedefn::sflinedecode(const QString &line)
{
    QStringList f = splitline(line, comma);
    padfields(f, 14);
    QString *fields[] = {&inmanuf,   &incode,  &india,    &inbase,   &inadd,    &ineye,  &inopc,
                         &inbramwyn, &inponum, &inpoline, &inactual, &inengine, &incost, &inmessage};
    for (int i = 0; i < 14; ++i)
        *fields[i] = trimmed(f.at(i));
}

QString sflinedefn::sflineencode() const
{
    QString line;
    for (const QString *v : {&inmanuf, &incode, &india, &inbase, &inadd, &ineye, &inopc, &inbramwyn, &inponum,
                             &inpoline, &inactual, &inengine, &incost, &inmessage})
        addfield(line, trimmed(*v), comma);
    // Empty fields at the end are not written: "A,B,,," becomes "A,B", and sflinedecode pads it to
    // 14 fields again.
    while (line.endsWith(comma))
        line.chop(1);
    return line;
}
