/*
 * Reads, writes and keys two kinds of rule line: feature discounts and pairs of codes that exclude
 * each other. Both are written with the list separator, but a discount line may also be read with
 * a comma or a semicolon, while a pair fixes its delimiter on first use.
 */
#include "featuredisc.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"

using namespace cataloguecodec;

void featurediscdefn::decode(const QString &line)
{
    QStringList f = splitline(line, listseparatorcopy);
    // A single field suggests that another delimiter was used, so the comma and then the semicolon
    // are tried. A line that really has one field comes through all three splits unchanged.
    if (f.size() == 1)
        f = splitline(line, QLatin1Char(','));
    if (f.size() == 1)
        f = splitline(line, QLatin1Char(';'));
    clear();
    QString *fields[] = {&inmanuf, &instyle, &indesign, &inmaterial, &incolour, &indiscgroup};
    for (int i = 0; i < 6; ++i)
        *fields[i] = field(f, i);
}

QString featurediscdefn::encode() const
{
    QString line;
    for (const QString *v : {&inmanuf, &instyle, &indesign, &inmaterial, &incolour, &indiscgroup})
        addfield(line, *v, listseparatorcopy);
    return line;
}

QString featurediscdefn::makekey() const
{
    QString key = inmanuf + QLatin1Char('|') + instyle;
    const bool frameortreat = inmanuf.compare(QLatin1String("FRAME"), Qt::CaseInsensitive) == 0 ||
                              inmanuf.compare(QLatin1String("TREAT"), Qt::CaseInsensitive) == 0;
    // FRAME with style S1 gives "FRAME|S1", and EXTRA with design D1 gives "EXTRA|S1|D1". Empty
    // parts keep their bars, as in "LENS|S1||M1|". The discount group is not part of the key, so
    // rules differing only in it share one.
    if (!frameortreat)
        key += QLatin1Char('|') + indesign;
    if (!frameortreat && inmanuf.compare(QLatin1String("EXTRA"), Qt::CaseInsensitive) != 0)
        key += QLatin1Char('|') + inmaterial + QLatin1Char('|') + incolour;
    return key;
}

QString featurediscdefn::maketitle()
{
    QString line;
    for (const char *t : {"SOURCE", "STYLE", "DESIGN", "MATERIAL", "COLOUR", "DISCOUNT GROUP"})
        addfield(line, QString::fromLatin1(t), listseparatorcopy);
    return line;
}

void excludecombodefn::clear()
{
    // The delimiter is kept, so a cleared item goes on reading and writing the same kind of line.
    code1.clear();
    code2.clear();
}

void excludecombodefn::decode(const QString &line)
{
    // Stored in the item, so a later change of the list separator does not affect it; this is also
    // why encode and maketitle are not const.
    if (delim.isNull())
        delim = listseparatorcopy;
    const QStringList f = splitline(line, delim);
    code1 = field(f, 0);
    code2 = field(f, 1);
}

QString excludecombodefn::encode()
{
    if (delim.isNull())
        delim = listseparatorcopy;
    QString line;
    addfield(line, code1, delim);
    addfield(line, code2, delim);
    return line;
}

QString excludecombodefn::maketitle()
{
    if (delim.isNull())
        delim = listseparatorcopy;
    QString line;
    addfield(line, QStringLiteral("Code"), delim);
    addfield(line, QStringLiteral("Incompatible"), delim);
    return line;
}
