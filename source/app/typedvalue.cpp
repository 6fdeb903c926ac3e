// The reader of typed values.

#include "app/typedvalue.h"

#include "app/userconst.h"
#include "foundation/conversions.h"

#include <limits>
#include <optional>

namespace
{

// Whole hundredths (or units) of a typed number, halves to even; nothing for a text that is no
// number or does not fit.
std::optional<qint64> parsetyped(const QString &t, bool whole)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 intpart = 0;
    int intdigits = 0;
    bool anydigit = false;
    QString fraction;
    bool mark = false;
    for (; i < t.size(); ++i) {
        // Only the ASCII digits 0 to 9 pass, so digits of other scripts are refused.
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            anydigit = true;
            if (mark) {
                fraction += c;
            } else {
                // Leading noughts aside, more than twelve digits is beyond every range.
                if (intpart > 0 && ++intdigits > 12)
                    return qint64(negative ? -1 : 1) * (qint64(1) << 50);
                intpart = intpart * 10 + (c.unicode() - '0');
            }
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !mark && !whole) {
            // There is no thousands separator: "1,234" reads as 1.234 and becomes 123, while
            // "1,234.5" is refused at its second mark. A count refuses even one.
            mark = true;
        } else {
            return std::nullopt;
        }
    }
    // Catches a lone sign or mark. ".5" and "5." both have a digit and read as 50 and 500.
    if (!anydigit)
        return std::nullopt;
    if (whole)
        return negative ? -intpart : intpart;
    // Two decimals kept; the rest rounds, halves to even.
    qint64 value = intpart * 100;
    // Padding on the right makes "1.5" give 150 and not 105.
    const QString two = fraction.left(2).leftJustified(2, QLatin1Char('0'));
    value += two.toInt();
    const QString rest = fraction.mid(2);
    if (!rest.isEmpty()) {
        const QChar first = rest.at(0);
        bool beyondhalf = false;
        for (qsizetype k = 1; k < rest.size(); ++k)
            beyondhalf = beyondhalf || rest.at(k) != QLatin1Char('0');
        // 1.125 stays at 112 because 112 is even, 1.135 goes from 113 to 114, and 1.1251 goes to
        // 113 because it lies beyond the half. The sign is applied afterwards, so negative values
        // round as their positive twins do.
        if (first > QLatin1Char('5') || (first == QLatin1Char('5') && (beyondhalf || value % 2 != 0)))
            ++value;
    }
    return negative ? -value : value;
}

QString rangetext(tvaluekind kind, int hundredths)
{
    // A count's bounds are plain units and must not be shown divided by a hundred.
    return kind == tvaluekind::count ? QString::number(hundredths) : hundredthstostr(hundredths);
}

} // namespace

tvaluerange valuerange(tvaluekind kind)
{
    switch (kind) {
    case tvaluekind::length:
        return {0, 20000};
    case tvaluekind::sidesize:
        return {1, 10000};
    case tvaluekind::change:
        return {-5000, 5000};
    case tvaluekind::holecoord:
        return {-10000, 10000};
    case tvaluekind::diameter:
        return {1, 3000};
    case tvaluekind::depth:
        return {-3000, 3000};
    case tvaluekind::angle:
        return {-36000, 36000};
    case tvaluekind::correction:
        return {-200, 200};
    case tvaluekind::count:
        return {0, 999999};
    }
    return {};
}

ttypedvalue readtypedvalue(tvaluekind kind, const QString &caption, const QString &typed, bool emptyallowed)
{
    return readtypedvalue(kind, valuerange(kind), caption, typed, emptyallowed);
}

// Only the range passed in is checked here; the overload above supplies the kind's own.
ttypedvalue readtypedvalue(tvaluekind kind, const tvaluerange &range, const QString &caption,
                           const QString &typed, bool emptyallowed)
{
    ttypedvalue v;
    const QString t = typed.trimmed();
    const QString field = caption.trimmed();
    if (t.isEmpty()) {
        // hundredths stays 0 here, so a caller tells nothing typed from a typed zero by this flag.
        v.empty = true;
        v.accepted = emptyallowed;
        if (!emptyallowed)
            v.message = programmessage(QStringLiteral("%1: a number is needed.")).arg(field);
        return v;
    }
    const bool whole = kind == tvaluekind::count;
    const std::optional<qint64> value = parsetyped(t, whole);
    if (!value) {
        v.message = programmessage(QStringLiteral("%1: \"%2\" is not a number.")).arg(field, t.left(40));
        return v;
    }
    v.number = true;
    // Set before the range check so that a refused number can still be seen: 300 typed for a
    // length is refused with hundredths at 30000. A number too big for an int leaves 0.
    if (*value >= std::numeric_limits<int>::min() && *value <= std::numeric_limits<int>::max())
        v.hundredths = int(*value);
    if (*value < range.lowest || *value > range.highest) {
        // The arguments go in with one arg call, so a "%3" typed by the user is not taken for a
        // placeholder.
        v.message =
            programmessage(QStringLiteral("%1: %2 is outside %3 to %4."))
                .arg(field, t.left(40), rangetext(kind, range.lowest), rangetext(kind, range.highest));
        return v;
    }
    v.accepted = true;
    // The cast cannot lose anything, since the value now lies between two int bounds.
    v.hundredths = int(*value);
    v.text = whole ? QString::number(v.hundredths) : hundredthstodotstr(v.hundredths);
    return v;
}
