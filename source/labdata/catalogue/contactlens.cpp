/*
 * Converts a contact-lens item to and from one delimited line and answers simple questions about
 * it, such as its lens form. The decoder, the encoder and the title line walk the same 22
 * positions in the same order, so a field added or moved in one must be added or moved in the
 * other two. Decoding also splits the colour text into a code and a description, which the encoder
 * leaves out because they can be worked out again. Each item splits and joins with its own
 * delimiter.
 */
#include "contactlens.h"

#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "orderengine/codeconstants.h"

using namespace cataloguecodec;

void contactlensdefn::clear()
{
    // Set aside because the whole-object assignment below resets them: the delimiter and the two
    // colour parts outlive a clear, while Colour itself is emptied.
    const QString code = Colourcode, descrip = ColourDescrip;
    const QChar delim = contactlensdelim;
    *this = contactlensdefn();
    Colourcode = code;
    ColourDescrip = descrip;
    contactlensdelim = delim;
}

void contactlensdefn::contactlensdecode(const QString &line)
{
    QStringList f = splitline(line, contactlensdelim);
    // splitline drops an empty last field, so even a full line can come back short; padding keeps
    // the fixed indexes up to 21 within the list.
    padfields(f, 22);
    QString *texts[] = {
        &SupplyType, &ProductGroupA, &ProductGroupB, &Visiontype,  &PowerGroup, &Productclassification,
        &Material,   &Manufacturer,  &ProductBrand,  &Description, &RetailCode, &ProductSize,
        &BaseCurve,  &Diameter,      &Colour,        &ANA};
    for (int i = 0; i < 16; ++i)
        *texts[i] = f.at(i);
    // "Blue [B2]" gives the code "B2" and the description "Blue " with its blank. The closing
    // bracket is looked for after the opening one, so "]x[" or a lone bracket counts as no code.
    const qsizetype open = Colour.indexOf(QLatin1Char('['));
    const qsizetype close = open < 0 ? -1 : Colour.indexOf(QLatin1Char(']'), open);
    if (close > open) {
        Colourcode = Colour.mid(open + 1, close - open - 1);
        ColourDescrip = Colour.left(open) + Colour.mid(close + 1);
    } else {
        Colourcode.clear();
        ColourDescrip = Colour;
    }
    Cost = strtofloatsafe(f.at(16));
    SupplierCode = f.at(17);
    WarehouseCode = f.at(18);
    DeliveryDays = strtointsafe(f.at(19));
    TextAdd = flagisone(f.at(20));
    Discontinued = flagisone(f.at(21));
}

QString contactlensdefn::contactlensencode() const
{
    QString line;
    const QChar d = contactlensdelim;
    for (const QString *v : {&SupplyType, &ProductGroupA, &ProductGroupB, &Visiontype, &PowerGroup,
                             &Productclassification, &Material, &Manufacturer, &ProductBrand, &Description,
                             &RetailCode, &ProductSize, &BaseCurve, &Diameter, &Colour, &ANA})
        addfield(line, *v, d);
    addfield(line, floattostr2dp(Cost), d);
    addfield(line, SupplierCode, d);
    addfield(line, WarehouseCode, d);
    addfield(line, inttostrsafe(DeliveryDays), d);
    addfield(line, flagtext(TextAdd), d);
    addfield(line, flagtext(Discontinued), d);
    return line;
}

QString contactlensdefn::maketitlestring() const
{
    QString line;
    // The sixteenth title, Retail, stands over the ANA field.
    for (const char *t : {"SupplyType",    "ProductGroupA", "ProductGroupB",
                          "Visiontype",    "PowerGroup",    "Productclassification",
                          "Material",      "Manufacturer",  "ProductBrand",
                          "Description",   "RetailCode",    "ProductSize",
                          "BaseCurve",     "Diameter",      "Colour",
                          "Retail",        "Cost",          "SupplierCode",
                          "WarehouseCode", "DeliveryDays",  "TextAdd",
                          "Discontinued"})
        addfield(line, QString::fromLatin1(t), contactlensdelim);
    return line;
}

void contactlensdefn::copydata(const contactlensdefn &other)
{
    // The line is joined with the other item's delimiter and split with this one's, so the two
    // must be equal. This item keeps its own delimiter.
    contactlensdecode(other.contactlensencode());
}

int contactlensdefn::lensform() const
{
    // Tested first, so a text holding both "Mult" and "Bif" is a varifocal; a text with neither,
    // even an empty one, is single vision.
    if (Visiontype.contains(QLatin1String("Mult"), Qt::CaseInsensitive))
        return lfvarifocal;
    if (Visiontype.contains(QLatin1String("Bif"), Qt::CaseInsensitive))
        return lfbifocal;
    return lfsinglevision;
}

QString contactlensdefn::convertadd(const QString &add) const
{
    if (!TextAdd)
        return add;
    // Compared in whole hundredths to avoid testing decimals for equality: 2.00 is 200 and gives
    // "Medium", while 1.50 matches no case and comes back as it was passed.
    switch (strtohundredths(add)) {
    case 100:
        return QStringLiteral("Low");
    case 200:
        return QStringLiteral("Medium");
    case 300:
        return QStringLiteral("High");
    default:
        return add;
    }
}

bool contactlensdefn::matchfilter(const QString &supplier, const QString &visiontype,
                                  const QString &powergroup, const QString &classification,
                                  const QString &brand) const
{
    const std::pair<const QString *, const QString *> tests[] = {
        {&supplier, &Manufacturer}, {&visiontype, &Visiontype},
        {&powergroup, &PowerGroup}, {&classification, &Productclassification},
        {&brand, &ProductBrand},
    };
    // An empty filter accepts any value; a set one must equal the whole value apart from letter
    // case.
    for (const auto &[filter, value] : tests) {
        if (!filter->isEmpty() && filter->compare(*value, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}
