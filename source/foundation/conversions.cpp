/*
 * Turns text into numbers, dates and times and back, using the separators of the system locale.
 * Number text is first parsed into exact decimal digits and rounded there with halves to even, so
 * whole numbers and hundredths never pass through a double on the way in. Unreadable or
 * out-of-range input yields 0, an invalid date or the current time, depending on the function,
 * rather than an error. The format globals are filled at load and can be filled again later;
 * formatting of doubles and normalising of typed marks use systemlocalecopy, while parsing and
 * hundredths use platform::userFormatSettings, so the two should agree. The last part checks
 * entered values against limits and steps and words the message.
 */
#include "foundation/conversions.h"

#include "foundation/folders.h"
#include "foundation/textroutines.h"
#include "platform/clock.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

// ---- Format globals -------------------------------------------------------------------------------------

platform::FormatSettings systemlocalecopy;
QChar programdecimalmark = QLatin1Char('.');
QChar programdateseparator = QLatin1Char('/');
QChar programlistseparator = QLatin1Char(',');
QChar programthousandseparator = QLatin1Char(',');
QStringList programlongmonthnames;
QStringList programshortmonthnames;
QChar csvdelimiter = QLatin1Char(',');
// This and indexrowseparator do not follow the locale; initformatsettingsfrom leaves both as they
// are.
QChar namevalueseparator = QLatin1Char('=');
QChar indexrowseparator = QLatin1Char(':');
bool monthfirst = false;
QChar listseparatorcopy = QLatin1Char(',');
QChar listseparatorcopy2 = QLatin1Char(',');

// Copies the separators and month names of one locale into the globals. The csv delimiter and both
// list separator copies start out equal to the list separator and can be changed on their own
// afterwards.
void initformatsettingsfrom(const platform::FormatSettings &system)
{
    systemlocalecopy = system;
    programdecimalmark = system.decimalSeparator;
    programdateseparator = system.dateSeparator;
    programlistseparator = system.listSeparator;
    programthousandseparator = system.thousandSeparator;
    listseparatorcopy = system.listSeparator;
    listseparatorcopy2 = system.listSeparator;
    programlongmonthnames = system.longMonthNames;
    programshortmonthnames = system.shortMonthNames;
    // Needs systemlocalecopy to be set already, because the order is read from its short date
    // format; the result goes into monthfirst.
    detectdateorder();
    csvdelimiter = system.listSeparator;
}

namespace
{
// The globals hold the system locale from the moment the program is loaded, as the other units expect.
struct FormatGlobalsAtLoad {
    // This object must stay below the globals. Objects of one source file are constructed in the
    // order of their definition, so the string lists and the locale copy exist by the time they
    // are assigned here.
    FormatGlobalsAtLoad() { initformatsettingsfrom(platform::systemFormatSettings()); }
} formatglobalsatload;
} // namespace

// Reads the system locale again, discarding changes made to the locale-based globals since load,
// and then sees to the temporary product folder.
void initformatsettings()
{
    initformatsettingsfrom(platform::systemFormatSettings());
    ensuretempproductfolder();
}

// Keeps a copy of each format global so that the destructor can put it back, which lets a caller
// change them for the length of a block. A global added above needs a member here and a line in
// the destructor, or its change would outlive the block.
FormatGlobalsScope::FormatGlobalsScope()
    : m_system(systemlocalecopy), m_decimal(programdecimalmark), m_date(programdateseparator),
      m_list(programlistseparator), m_thousand(programthousandseparator), m_csv(csvdelimiter),
      m_namevalue(namevalueseparator), m_indexrow(indexrowseparator), m_listcopy(listseparatorcopy),
      m_listcopy2(listseparatorcopy2), m_long(programlongmonthnames), m_short(programshortmonthnames),
      m_monthfirst(monthfirst)
{
}

// Assigns monthfirst directly instead of calling detectdateorder, so a value that was set by hand
// also survives.
FormatGlobalsScope::~FormatGlobalsScope()
{
    systemlocalecopy = m_system;
    programdecimalmark = m_decimal;
    programdateseparator = m_date;
    programlistseparator = m_list;
    programthousandseparator = m_thousand;
    csvdelimiter = m_csv;
    namevalueseparator = m_namevalue;
    indexrowseparator = m_indexrow;
    listseparatorcopy = m_listcopy;
    listseparatorcopy2 = m_listcopy2;
    programlongmonthnames = m_long;
    programshortmonthnames = m_short;
    monthfirst = m_monthfirst;
}

// ---- Private helpers ------------------------------------------------------------------------------------

namespace
{

// Accepts just the ten ASCII digits. QChar::isDigit would also let through digits of other
// scripts, and the callers' subtraction of '0' would then give wrong values.
bool isasciidigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// An exact decimal number: the value is 0.digits x 10^point, digits without leading zeros
// (empty for zero).
struct Decimal {
    bool negative = false;
    // With point this fixes the value: 12.5 is "125" with point 2, and 0.05 is "5" with point -1.
    std::string digits;
    int point = 0;
};

// Optional sign, digits with at most one decimal mark (at least one digit), optional exponent.
std::optional<Decimal> parsedecimal(const QString &text, QChar mark)
{
    Decimal d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        d.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    std::string all;
    // Counts the digits before the mark, leading zeros included; they are taken off again when
    // point is worked out.
    int intdigits = 0;
    bool seenmark = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (isasciidigit(c)) {
            all.push_back(static_cast<char>(c.unicode()));
            if (!seenmark) {
                ++intdigits;
            }
        } else if (c == mark && !seenmark) {
            seenmark = true;
        } else {
            break;
        }
    }
    // A lone sign, a lone mark or an empty text has no digit and is no number.
    if (all.empty()) {
        return std::nullopt;
    }
    long exponent = 0;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        bool negexp = false;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            negexp = text.at(i) == QLatin1Char('-');
            ++i;
        }
        // An "e" without digits after it spoils the whole text; the part before it is not used.
        if (i >= n || !isasciidigit(text.at(i))) {
            return std::nullopt;
        }
        for (; i < n && isasciidigit(text.at(i)); ++i) {
            // Far beyond any double; caps the work and keeps the sum in range.
            exponent = std::min<long>(exponent * 10 + (text.at(i).unicode() - '0'), 100000);
        }
        if (negexp) {
            exponent = -exponent;
        }
    }
    // Anything left over, such as a unit, an inner blank, a second mark or a thousands separator,
    // makes the text unreadable.
    if (i != n) {
        return std::nullopt;
    }
    size_t lead = 0;
    while (lead < all.size() && all[lead] == '0') {
        ++lead;
    }
    d.digits = all.substr(lead);
    // For "0012.50e1" the digits are "001250" with 4 before the mark; 2 leading zeros go and the
    // exponent adds 1, so point is 3 and the digits "1250" stand for 125.
    d.point = d.digits.empty() ? 0 : static_cast<int>(intdigits - static_cast<long>(lead) + exponent);
    if (d.digits.empty()) {
        // Zero carries no sign, so "-0" equals "0".
        d.negative = false;
    }
    return d;
}

// Rounds a digit string to its first `keep` digits, halves to even. Returns the kept digits (keep may be
// 0 or less: nothing is kept) and adds 1 to `point` when the carry runs out at the front.
std::string rounddigits(const std::string &digits, int keep, int &point)
{
    // The digits come back unpadded even when more were asked for; the callers add the zeros.
    if (keep >= static_cast<int>(digits.size())) {
        return digits;
    }
    // Below zero digits the value is under a tenth of the rounding unit, so it can never round up.
    // With keep equal to 0 it still can: "51" gives "1" and moves point.
    if (keep < 0) {
        return {};
    }
    std::string kept = digits.substr(0, static_cast<size_t>(keep));
    const char next = digits[static_cast<size_t>(keep)];
    bool up = next > '5';
    // A 5 is a tie only when zeros alone follow it. A tie goes up when the last kept digit is odd,
    // so "125" kept to 2 gives "12" and "135" gives "14".
    if (next == '5') {
        const bool more = digits.find_first_not_of('0', static_cast<size_t>(keep) + 1) != std::string::npos;
        const bool lastodd = keep > 0 && ((kept.back() - '0') % 2) == 1;
        up = more || lastodd;
    }
    if (up) {
        int i = keep - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
            kept[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++kept[static_cast<size_t>(i)];
        } else {
            // The carry ran through nines alone: "995" kept to 2 becomes "100" with point one
            // higher. The result then has one digit more than keep, which matches the new point.
            kept.insert(kept.begin(), '1');
            ++point;
        }
    }
    return kept;
}

// The decimal times 10^shift rounded to an integer (halves to even); none when beyond 64 bits.
std::optional<qint64> roundedinteger(const Decimal &d, int shift)
{
    if (d.digits.empty()) {
        return 0;
    }
    // The shift moves the decimal point instead of multiplying, so nothing is lost: "1.015" with
    // shift 2 has digits "1015" and point 3, keeps "101", sees a tie after an odd digit and gives
    // 102.
    int point = d.point + shift;
    if (point > 19) {
        return std::nullopt;
    }
    // The number of digits to keep is passed by value, so it stays fixed while the same variable
    // is raised by a carry.
    std::string kept = rounddigits(d.digits, point, point);
    kept.resize(static_cast<size_t>(std::max(point, 0)), '0');
    // A carry can turn 19 digits into 20, which the test on point above could not foresee.
    // Nineteen digits still fit the unsigned accumulator.
    if (kept.size() > 19) {
        return std::nullopt;
    }
    quint64 value = 0;
    for (char c : kept) {
        value = value * 10 + static_cast<quint64>(c - '0');
    }
    // The limit applies to the magnitude, so the negation below cannot overflow.
    if (value > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
    }
    const qint64 v = static_cast<qint64>(value);
    return d.negative ? -v : v;
}

// A missing value or one outside the int range becomes 0; it is not clamped to the nearest limit.
int toint32(std::optional<qint64> v)
{
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(*v);
}

// Parses with the user's decimal mark after the mark was normalised and the text trimmed.
std::optional<Decimal> parseusernumber(const QString &text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // The mark is normalised by systemlocalecopy but parsed by the user settings. When these
    // differ, a text with a decimal mark may not be readable; hundredthsreadback tests for that.
    return parsedecimal(trimblanksandcontrols(normalisedecimalmark(text)),
                        platform::userFormatSettings().decimalSeparator);
}

// Accepts an optional sign and digits, with blanks around them but not inside. A decimal mark or
// an exponent makes the text unreadable.
std::optional<qint64> parsewhole(const QString &text)
{
    const QString t = trimblanksandcontrols(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == t.size()) {
        return std::nullopt;
    }
    // Accumulated as a negative number so that the lowest 64-bit value fits.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        if (!isasciidigit(t.at(i))) {
            return std::nullopt;
        }
        const int digit = t.at(i).unicode() - '0';
        // Tests before multiplying, since signed overflow is undefined. The division truncates
        // towards zero, so the bound is exact: after 922337203685477580 a digit 8 still fits and a
        // 9 does not.
        if (value < (lowest + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (negative) {
        return value;
    }
    // The lowest value has no positive counterpart, so without its minus sign the text is out of
    // range.
    if (value == lowest) {
        return std::nullopt;
    }
    return -value;
}

// Fixed format: the value rounded to `precision` significant digits and then to
// `decimals` places (halves to even at each step), "-" for negatives, no thousands separators;
// scientific notation when the integer digits exceed the precision.
QString fixedformat(double value, int decimals, int precision, QChar mark)
{
    if (!std::isfinite(value)) {
        return {};
    }
    // Keeps the printed digits well inside the buffer and the string sizes below small, whatever
    // the caller asks for.
    precision = std::clamp(precision, 1, 18);
    decimals = std::clamp(decimals, 0, 18);
    std::string digits;
    int point = 1;
    if (value != 0.0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
        const std::string s(buf);
        const size_t epos = s.find('e');
        for (size_t i = 0; i < epos; ++i) {
            if (s[i] != '.') {
                digits.push_back(s[i]);
            }
        }
        // The exponent counts from the first digit, while point counts the digits before the mark:
        // 123.45 prints as 1.2345e+02 and has point 3.
        point = std::stoi(s.substr(epos + 1)) + 1;
    }
    if (digits.empty()) {
        // Not an assignment of a literal: GCC 12's optimiser warns falsely about overlapping copies there.
        digits.push_back('0');
    }
    // The integer part has more digits than the precision can vouch for, so decimals is ignored
    // here. With precision 10, 12345678901 gives "1.23456789E10", its trailing zeros dropped.
    if (point > precision) {
        std::string mantissa = digits;
        while (mantissa.size() > 1 && mantissa.back() == '0') {
            mantissa.pop_back();
        }
        QString out = value < 0 ? QStringLiteral("-") : QString();
        out += QLatin1Char(mantissa[0]);
        if (mantissa.size() > 1) {
            out += mark + QString::fromLatin1(mantissa.substr(1));
        }
        return out + QStringLiteral("E") + QString::number(point - 1);
    }
    // The carry may raise point, and the lines below must use the new value: 0.996 to 2 places has
    // point 0 and keeps "99", which becomes "100" with point 1 and prints as "1.00".
    std::string kept = rounddigits(digits, point + decimals, point);
    kept.resize(static_cast<size_t>(std::max(point + decimals, 0)), '0');
    std::string intpart = point > 0 ? kept.substr(0, static_cast<size_t>(point)) : std::string("0");
    // A negative point means zeros between the mark and the first digit: 0.015 has point -1, keeps
    // "2" and gives "02".
    std::string frac = point >= 0 ? kept.substr(static_cast<size_t>(std::max(point, 0)))
                                  : std::string(static_cast<size_t>(-point), '0') + kept;
    // Cuts surplus zeros when the value is far below the last place: 0.0001 to 2 places yields
    // "000" here and is cut to "00".
    frac.resize(static_cast<size_t>(decimals), '0');
    // A negative value that rounds to zero is printed without the minus sign, so -0.001 gives
    // "0.00".
    const bool nonzero = kept.find_first_not_of('0') != std::string::npos;
    QString out = (value < 0 && nonzero) ? QStringLiteral("-") : QString();
    out += QString::fromLatin1(intpart);
    if (decimals > 0) {
        out += mark + QString::fromLatin1(frac);
    }
    return out;
}

// Exact form of integer hundredths with the given decimal mark.
QString hundredthswithmark(int hundredths, QChar mark)
{
    // Widened first, because the lowest int cannot be negated as an int. The sign is written
    // separately, so -5 gives "-0.05" although its whole part is 0.
    const qint64 v = hundredths;
    const qint64 magnitude = v < 0 ? -v : v;
    QString out = v < 0 ? QStringLiteral("-") : QString();
    out += QString::number(magnitude / 100) + mark;
    const qint64 cents = magnitude % 100;
    if (cents < 10) {
        out += QLatin1Char('0');
    }
    return out + QString::number(cents);
}

// Text that already has the length or more is returned whole; padding never cuts.
QString padleft(const QString &text, int length, QChar fill)
{
    return text.size() >= length ? text : QString(length - text.size(), fill) + text;
}

QString padright(const QString &text, int length, QChar fill)
{
    return text.size() >= length ? text : text + QString(length - text.size(), fill);
}

int roundtomultiple(int value, int step)
{
    // With the default rounding mode, a tie goes to the even multiple: for step 50, 25 gives 0 and
    // 75 gives 100.
    const double q = std::nearbyint(static_cast<double>(value) / step);
    qint64 r = static_cast<qint64>(q) * step;
    // The nearest multiple may lie just outside the int range; take the one inside it.
    if (r > std::numeric_limits<int>::max()) {
        r -= step;
    } else if (r < std::numeric_limits<int>::min()) {
        r += step;
    }
    return static_cast<int>(r);
}

// The shortest float text (15 significant digits, no trailing zeros) with the user's decimal mark.
QString shortestfloattostr(double value)
{
    QString s = QString::number(value, 'g', 15);
    return s.replace(QLatin1Char('.'), platform::userFormatSettings().decimalSeparator);
}

QDateTime now()
{
    return platform::clock().now();
}

// Two or four digits at a 0-based position; -1 when any is missing or not a digit.
int digitsat(const QString &text, int pos, int length)
{
    if (pos + length > text.size()) {
        return -1;
    }
    int value = 0;
    for (int i = pos; i < pos + length; ++i) {
        if (!isasciidigit(text.at(i))) {
            return -1;
        }
        value = value * 10 + (text.at(i).unicode() - '0');
    }
    return value;
}

QDateTime makedatetime(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Parts that digitsat could not read arrive as -1. The year needs its own test because QDate
    // accepts negative years.
    if (year < 0 || month < 0 || day < 0 || !date.isValid() || !time.isValid()) {
        return {};
    }
    return QDateTime(date, time);
}

QDateTime yymmddparts(const QString &text, int hour, int minute, int second)
{
    const int yy = digitsat(text, 0, 2);
    // The -1 must be passed on as it is; adding 2000 would turn an unreadable year into 1999.
    return makedatetime(yy < 0 ? -1 : yy + 2000, digitsat(text, 2, 2), digitsat(text, 4, 2), hour, minute,
                        second);
}

} // namespace

// ---- Safe number conversions ----------------------------------------------------------------------------

QString inttostrsafe(int value)
{
    return QString::number(value);
}

QString int64tostrsafe(qint64 value)
{
    return QString::number(value);
}

QByteArray inttoansistrsafe(int value)
{
    return QByteArray::number(value);
}

// Takes whole numbers and nothing else: "12.5" gives 0, where strtoroundedint gives 12. A result
// of 0 does not tell a real zero from unreadable text.
int strtointsafe(const QString &text)
{
    return toint32(parsewhole(text));
}

qint64 strtoint64safe(const QString &text)
{
    return parsewhole(text).value_or(0);
}

int ansistrtointsafe(const QByteArray &text)
{
    return strtointsafe(ansitotext(text));
}

// Lets users type either mark. Just the first foreign mark is replaced, and just when the locale's
// own mark is absent: with a comma locale "1.5" becomes "1,5", while "1.234,5" stays as it is. A
// locale mark other than dot or comma changes nothing.
QString normalisedecimalmark(const QString &text)
{
    const QChar mark = systemlocalecopy.decimalSeparator;
    const QChar comma = QLatin1Char(',');
    const QChar dot = QLatin1Char('.');
    QString out = text;
    if (mark == comma && !text.contains(comma)) {
        const qsizetype at = text.indexOf(dot);
        if (at >= 0) {
            out[at] = comma;
        }
    } else if (mark == dot && !text.contains(dot)) {
        const qsizetype at = text.indexOf(comma);
        if (at >= 0) {
            out[at] = dot;
        }
    }
    return out;
}

double strtofloatsafe(const QString &text)
{
    const std::optional<Decimal> d = parseusernumber(text);
    if (!d || d->digits.empty()) {
        return 0.0;
    }
    const QByteArray plain = QByteArray(d->negative ? "-0." : "0.") + QByteArray::fromStdString(d->digits) +
                             'e' + QByteArray::number(d->point);
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // A number too large for a double gives 0, not infinity.
    return ok && std::isfinite(v) ? v : 0.0;
}

int strtoroundedint(const QString &text)
{
    const std::optional<Decimal> d = parseusernumber(text);
    return d ? toint32(roundedinteger(*d, 0)) : 0;
}

// Rounds the typed digits themselves, so ties are true ties: "1.005" gives 100 and "1.015" gives
// 102, with no binary error deciding the case.
int strtohundredths(const QString &text)
{
    const std::optional<Decimal> d = parseusernumber(text);
    return d ? toint32(roundedinteger(*d, 2)) : 0;
}

// Checks the characters without converting. Blank text passes, since nothing in it is refused;
// either mark is allowed whatever the locale, but one in total, and exponents are refused although
// the parser reads them.
bool isnumberstr(const QString &text)
{
    const QString t = trimblanksandcontrols(text);
    int marks = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (isasciidigit(c)) {
            continue;
        }
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (++marks > 1) {
                return false;
            }
            continue;
        }
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && i == 0 && t.size() > 1) {
            continue;
        }
        return false;
    }
    return true;
}

QString pointnumberstr(const QString &text)
{
    // Text that is not a number is returned untouched, so commas in ordinary words survive.
    if (text.isEmpty() || !isnumberstr(text))
        return text;
    QString point = text;
    point.replace(QLatin1Char(','), QLatin1Char('.'));
    return point;
}

bool isnumberstrnonempty(const QString &text)
{
    return !text.isEmpty() && isnumberstr(text);
}

// The text is not trimmed, and anything other than "TRUE" in any letter case or exactly "1" counts
// as false.
bool texttobool(const QString &text)
{
    return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

QString booltotext(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

int roundto50(int value)
{
    return roundtomultiple(value, 50);
}

int roundto10(int value)
{
    return roundtomultiple(value, 10);
}

// ---- Hundredths and fixed-point formatting --------------------------------------------------------------

QString hundredthstostr(int hundredths)
{
    return hundredthswithmark(hundredths, platform::userFormatSettings().decimalSeparator);
}

QString hundredthstodotstr(int hundredths)
{
    return hundredthswithmark(hundredths, QLatin1Char('.'));
}

QString hundredthstosignedstr(int hundredths, bool plusforzero)
{
    // A negative value already carries its "-".
    const QString text = hundredthstostr(hundredths);
    return (hundredths > 0 || (hundredths == 0 && plusforzero)) ? QLatin1Char('+') + text : text;
}

// Goes through floattostr2dp and so uses the mark of systemlocalecopy, unlike hundredthstostr.
// 1234 gives "12.34" behind one blank; longer results exceed 6 characters.
QString hundredthstostrpad6(int hundredths)
{
    return padleft(floattostr2dp(hundredths / 100.0), 6, QLatin1Char(' '));
}

QString floattostr2dp(double value)
{
    return trimblanksandcontrols(fixedformat(value, 2, 16, systemlocalecopy.decimalSeparator));
}

QString floattostrfixed(double value, int decimals, int precision)
{
    return fixedformat(value, decimals, precision, systemlocalecopy.decimalSeparator);
}

// Ten significant digits cover both sides of the mark: 123456789.126 is first rounded to
// 123456789.1 and prints as "123456789.10", which is already wider than the field and gets no
// blanks.
QString floattostr2dppad10(double value)
{
    return padleft(fixedformat(value, 2, 10, systemlocalecopy.decimalSeparator), 10, QLatin1Char(' '));
}

QString floattostr2dp10(double value)
{
    return trimblanksandcontrols(fixedformat(value, 2, 10, systemlocalecopy.decimalSeparator));
}

QString striptrailingzeros(const QString &text)
{
    const QChar mark = systemlocalecopy.decimalSeparator;
    // Without a mark the zeros belong to the whole number, so "100" must stay. With a dot mark,
    // "12.50" gives "12.5" and "12.00" gives "12".
    if (!text.contains(mark)) {
        return text;
    }
    QString out = text;
    while (out.endsWith(QLatin1Char('0'))) {
        out.chop(1);
    }
    if (out.endsWith(mark)) {
        out.chop(1);
    }
    return out;
}

// The discount is in hundredths of a percent, so 1250 takes off 12.5 percent and a negative one
// adds to the price.
double calcnettvalue(int quantity, double listprice, int discount)
{
    // A size above 100 percent is taken as given with two further decimals and scaled down: 125000
    // becomes 1250.
    if (discount > 10000 || discount < -10000) {
        discount /= 100;
    }
    const double gross = quantity * listprice;
    if (!std::isfinite(gross)) {
        return 0.0;
    }
    const double m = std::fabs(gross);
    // Works on the magnitude so that negative quantities mirror positive ones. The added 0.001
    // lifts half hundredths over the tie: 0.25 less 10 percent is 0.225, becomes 0.226 and gives
    // 0.23, where the tie alone would go to the even 0.22.
    const double v = m - m * discount / 10000.0 + 0.001;
    const double whole = std::trunc(v);
    const double nett = whole + std::nearbyint((v - whole) * 100.0) / 100.0;
    return gross < 0 ? -nett : nett;
}

// ---- Padding and fixed-width digits ---------------------------------------------------------------------

QString inttostrpad(int value, int width)
{
    return padleft(inttostrsafe(value), width, QLatin1Char(' '));
}

QString inttostrpad6(int value)
{
    return inttostrpad(value, 6);
}

QString padleftzeros(const QString &text, int length)
{
    return padleft(trimblanksandcontrols(text), length, QLatin1Char('0'));
}

QString padleftchar(const QString &text, int length, QChar fill)
{
    return padleft(trimblanksandcontrols(text), length, fill);
}

QString padrightchar(const QString &text, int length, QChar fill)
{
    return padright(trimblanksandcontrols(text), length, fill);
}

QString padrightblanks(const QString &text, int length)
{
    return padright(text, length, QLatin1Char(' '));
}

QString makecharstr(QChar c, int length)
{
    return length > 0 ? QString(length, c) : QString();
}

// Keeps the last two digits, which is how a full year such as 2024 becomes "24"; 5 becomes "05".
QString twodigits(int value)
{
    const QString s = inttostrsafe(value);
    return s.size() < 3 ? padleftzeros(s, 2) : s.right(2);
}

QString fourdigits(int value)
{
    const QString s = inttostrsafe(value);
    return s.size() < 5 ? padleftzeros(s, 4) : s.right(4);
}

// ---- Dates and times ------------------------------------------------------------------------------------

QString datestampyymmdd(const QDateTime &date)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // An invalid date, or one at or before the start of 30 December 1899, counts as not set and is
    // replaced by the current time.
    const QDateTime d = (!date.isValid() || date <= epoch) ? now() : date;
    return twodigits(d.date().year()) + twodigits(d.date().month()) + twodigits(d.date().day());
}

QString todayddmmyyyy()
{
    const QDate d = now().date();
    return twodigits(d.day()) + twodigits(d.month()) + inttostrsafe(d.year());
}

QString todayddmmyy()
{
    // The invalid date passed here makes datestampyymmdd use today.
    return swapcompactdate(datestampyymmdd(QDateTime()));
}

QString todaydd()
{
    return todayddmmyy().left(2);
}

// Swaps the first and last pair, so it converts both ways: "240131" gives "310124" and back. Text
// of another length is returned unchanged.
QString swapcompactdate(const QString &text)
{
    if (text.size() != 6) {
        return text;
    }
    return text.mid(4, 2) + text.mid(2, 2) + text.left(2);
}

QDateTime nowutc()
{
    return now().toUTC();
}

namespace
{
QTime timenow(bool utc)
{
    return utc ? nowutc().time() : now().time();
}
} // namespace

QString timehhmmss(bool utc)
{
    const QTime t = timenow(utc);
    return twodigits(t.hour()) + twodigits(t.minute()) + twodigits(t.second());
}

QString timehhmmssms(bool utc)
{
    const QTime t = timenow(utc);
    // Milliseconds take four digits, giving the ten characters that formatcompacttime splits in
    // its longest form.
    return twodigits(t.hour()) + twodigits(t.minute()) + twodigits(t.second()) + fourdigits(t.msec());
}

QString timehhmm(bool utc)
{
    const QTime t = timenow(utc);
    return twodigits(t.hour()) + twodigits(t.minute());
}

QString userdatetimetext(const QDateTime &when)
{
    const platform::FormatSettings &fs = platform::userFormatSettings();
    const QString sep = fs.timeSeparator;
    return when.date().toString(fs.shortDateFormat) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("hh") + sep + QStringLiteral("mm") + sep +
                                QStringLiteral("ss"));
}

QString formatcompacttime(const QString &text)
{
    const QChar colon = QLatin1Char(':');
    switch (text.size()) {
    case 4:
        return text.left(2) + colon + text.mid(2, 2);
    case 6:
        return text.left(2) + colon + text.mid(2, 2) + colon + text.mid(4, 2);
    case 10:
        return text.left(2) + colon + text.mid(2, 2) + colon + text.mid(4, 2) + colon + text.mid(6, 4);
    default:
        return text;
    }
}

namespace
{
QString compactdisplay(const QString &compact, bool yymmdd, const QString &century)
{
    // Text too short for a date is shown as it is; beyond six characters the rest is ignored, so a
    // stamp with a time shows its date.
    if (compact.size() < 6) {
        return compact;
    }
    const QString y = yymmdd ? compact.left(2) : compact.mid(4, 2);
    const QString m = compact.mid(2, 2);
    const QString d = yymmdd ? compact.mid(4, 2) : compact.left(2);
    const QChar sep = platform::userFormatSettings().dateSeparator;
    // With "/" as separator and the day first, "240131" read as yymmdd with century "20" gives
    // "31/01/2024".
    return monthfirst ? m + sep + d + sep + century + y : d + sep + m + sep + century + y;
}
} // namespace

QString compactdatetostr(const QString &compact, bool yymmdd)
{
    return compactdisplay(compact, yymmdd, QString());
}

QString compactdatetostrcentury(const QString &compact, bool yymmdd)
{
    return compactdisplay(compact, yymmdd, QStringLiteral("20"));
}

// Picks pairs at positions 0, 3 and 6 without checking them, so the text must have the day first,
// two digits for each part and one-character separators.
QString datestrtocompact(const QString &display, bool yymmdd)
{
    const QString d = display.mid(0, 2);
    const QString m = display.mid(3, 2);
    const QString y = display.mid(6, 2);
    return yymmdd ? y + m + d : d + m + y;
}

QString sqldatetimetocompact(const QString &text)
{
    // Works by position: "2024-01-31 13:45:07" gives "240131134507". A text without a time gives
    // just the six date digits, because mid past the end is empty.
    return text.mid(2, 2) + text.mid(5, 2) + text.mid(8, 2) + text.mid(11, 2) + text.mid(14, 2) +
           text.mid(17, 2);
}

// Unreadable text gives an invalid date for the caller to test, whereas yymmddtodate falls back to
// the current time.
QDateTime ddmmyytodate(const QString &text)
{
    const int yy = digitsat(text, 4, 2);
    return makedatetime(yy < 0 ? -1 : yy + 2000, digitsat(text, 2, 2), digitsat(text, 0, 2), 0, 0, 0);
}

QDateTime yymmddtodate(const QString &text)
{
    const QDateTime d = yymmddparts(text, 0, 0, 0);
    return d.isValid() ? d : now();
}

QDateTime yymmddtodatetime(const QString &text)
{
    const int n = static_cast<int>(text.size());
    // A part the text is too short for gets a default, and the hour defaults to noon: "240131" is
    // 12:00 and "24013109" is 09:00. A part that is present but unreadable makes the whole date
    // invalid, and the current time is returned.
    const int hour = n >= 8 ? digitsat(text, 6, 2) : 12;
    const int minute = n >= 10 ? digitsat(text, 8, 2) : 0;
    const int second = n >= 12 ? digitsat(text, 10, 2) : 0;
    const QDateTime d = yymmddparts(text, hour, minute, second);
    return d.isValid() ? d : now();
}

QDateTime ddmmyyyytimetodatetime(const QString &text)
{
    // The seconds are required too; a shorter text gives an invalid date.
    return makedatetime(digitsat(text, 6, 4), digitsat(text, 3, 2), digitsat(text, 0, 2),
                        digitsat(text, 11, 2), digitsat(text, 14, 2), digitsat(text, 17, 2));
}

QString datetoyymmdd(const QDateTime &date)
{
    const QDate d = date.date();
    return twodigits(d.year() - 2000) + twodigits(d.month()) + twodigits(d.day());
}

QString datetoddmmyy(const QDateTime &date)
{
    const QDate d = date.date();
    return twodigits(d.day()) + twodigits(d.month()) + twodigits(d.year() - 2000);
}

QString datetoddmmyyyy(const QDateTime &date)
{
    const QDate d = date.date();
    return twodigits(d.day()) + twodigits(d.month()) + fourdigits(d.year());
}

QString datetimetoyymmddhhnnss(const QDateTime &date)
{
    const QTime t = date.time();
    return datetoyymmdd(date) + twodigits(t.hour()) + twodigits(t.minute()) + twodigits(t.second());
}

bool detectdateorder()
{
    const QString format = systemlocalecopy.shortDateFormat.toUpper();
    const qsizetype m = format.indexOf(QLatin1Char('M'));
    const qsizetype d = format.indexOf(QLatin1Char('D'));
    const qsizetype y = format.indexOf(QLatin1Char('Y'));
    // True just for month, day, year in that order: "M/d/yyyy" qualifies, while "yyyy-MM-dd" does
    // not and is shown day first by compactdisplay.
    monthfirst = m < d && d < y;
    return monthfirst;
}

// ---- Entry validation -----------------------------------------------------------------------------------

bool validatenumbervalue(double value, int &code, double minimum, double maximum, double step)
{
    code = 0;
    if (value < minimum) {
        code = 2;
    }
    if (value > maximum) {
        code = 3;
    }
    // A step of 0 or less switches the step test off, and a value out of range keeps its range
    // code.
    if (code == 0 && step > 0) {
        double tolerance = 0.0299;
        // A step of 0.12 stands for eighths.
        if (std::fabs(step - 0.12) < 0.001) {
            step = 0.125;
            // Eighths typed with two decimals miss by more: 0.12 is 0.96 of a step, off by 0.04,
            // which the narrower tolerance would refuse.
            tolerance = 0.0499;
        }
        // Steps count from zero, not from the minimum, and the tolerance is a fraction of a step.
        // With step 0.25, 1.25 is exactly 5 steps, while 1.30 is 5.2 and is refused.
        const double x = value * (1.0 / step);
        if (std::fabs(x - std::nearbyint(x)) > tolerance) {
            code = 4;
        }
    }
    return code == 0;
}

bool validatenumber(const QString &text, int &code, double minimum, double maximum, double step)
{
    // Out of range outranks not numeric, and not numeric outranks the steps.
    validatenumbervalue(strtofloatsafe(text), code, minimum, maximum, step);
    // Unreadable text was tested as 0, so "abc" with a minimum of 1 reports code 2, and code 1
    // appears when 0 lies within the limits.
    if (code != 2 && code != 3 && !isnumberstr(text)) {
        code = 1;
    }
    return code == 0;
}

// Tells whether text from hundredthstostr can be read back by strtohundredths. With a system comma
// and a user dot, "1.50" would be normalised to "1,50", fail to parse with the dot and give 0.
bool hundredthsreadback()
{
    const QChar mark = systemlocalecopy.decimalSeparator;
    return (mark == QLatin1Char('.') || mark == QLatin1Char(',')) &&
           mark == platform::userFormatSettings().decimalSeparator;
}

bool validatenumbermess(const QString &label, const QString &text, QString &message, double minimum,
                        double maximum, double step)
{
    int code = 0;
    const bool ok = validatenumber(text, code, minimum, maximum, step);
    QString reason;
    switch (code) {
    case 1:
        reason = QStringLiteral("Must be numeric");
        break;
    case 2:
        reason = QStringLiteral("Below Minimum value ") + shortestfloattostr(minimum);
        break;
    case 3:
        reason = QStringLiteral("Above Maximum value ") + shortestfloattostr(maximum);
        break;
    case 4:
        // Shows the step as the caller gave it; the change from 0.12 to 0.125 happens on a copy
        // inside validatenumbervalue.
        reason = QStringLiteral("In Wrong steps ") + shortestfloattostr(step);
        break;
    default:
        break;
    }
    // The message is emptied on success, so an earlier one does not linger in the caller's
    // variable.
    message = ok ? QString() : trimblanksandcontrols(label) + QLatin1Char(' ') + reason;
    return ok;
}
