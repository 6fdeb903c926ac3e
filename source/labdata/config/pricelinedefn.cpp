#include "pricelinedefn.h"

#include "foundation/conversions.h"
#include "labdata/catalogue/cataloguecodec.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr QChar pricedelimiter = QLatin1Char(':');

// Amounts are written in whole cents, halves to the even cent; an amount that comes to no cent is a zero,
// written "0" or left out, so the text reads back as it was written.
QString amounttext(double value, bool emptywhenzero)
{
    // Held within ten thousand million, far beyond any price, where every cent reads back exactly.
    constexpr double mostcents = 1.0e12;
    const double cents =
        std::isfinite(value) ? std::clamp(std::nearbyint(value * 100.0), -mostcents, mostcents) : 0.0;
    if (cents == 0) {
        return emptywhenzero ? QString() : QStringLiteral("0");
    }
    return floattostr2dp(cents / 100.0);
}

} // namespace

void pricelinedefn::pricelinedecode(const QString &s)
{
    const QStringList f = cataloguecodec::splitline(s, pricedelimiter);
    auto field = [&f](int i) { return cataloguecodec::field(f, i); };
    acode = field(0);
    // The blank that keeps the place of an empty code is not part of the code.
    if (acode == QLatin1String(" ")) {
        acode.clear();
    }
    adescrip = field(1);
    aquant = strtointsafe(field(2));
    alist = strtofloatsafe(field(3));
    adisc = strtohundredths(field(4));
    anett = strtofloatsafe(field(5));
    apricelist = strtointsafe(field(6));
    const QString eye = field(7);
    eyechar = eye.isEmpty() ? QChar() : eye.at(0);
    acost = strtofloatsafe(field(8));
}

QString pricelinedefn::pricelineencode() const
{
    QString line;
    auto add = [&line](const QString &text) { cataloguecodec::addfield(line, text, pricedelimiter); };
    add(acode);
    add(adescrip);
    add(inttostrsafe(aquant));
    add(amounttext(alist, false));
    add(adisc == 0 ? QStringLiteral("0") : floattostr2dp(adisc / 100.0));
    add(amounttext(anett, false));
    add(apricelist == 0 ? QString() : inttostrsafe(apricelist));
    add(eyechar.isNull() ? QString() : QString(eyechar));
    add(amounttext(acost, true));
    return line;
}

void pricelinedefn::calcnett()
{
    anett = calcnettvalue(aquant, alist, adisc);
}

void pricelinedefn::clear()
{
    pricelinedecode(QString());
}

void pricelinedefn::copyover(const pricelinedefn &pr)
{
    const QString text = pr.pricelineencode();
    clear();
    pricelinedecode(text);
}
