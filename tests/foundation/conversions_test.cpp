// Number, money and date conversions: tables of cases under a "." and a "," decimal mark.

#include "foundation/conversions.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Tables below use these two limits for the last values that still fit an int. Read as hundredths
// they are 21474836.47 and -21474836.48.
constexpr int intmax = std::numeric_limits<int>::max();
constexpr int intmin = std::numeric_limits<int>::min();

// The defaults carry the "." decimal mark, and the date tests further down also depend on their
// "/" date separator and day-first order.
platform::FormatSettings dotsettings()
{
    return platform::FormatSettings();
}

// Fields not assigned here keep their defaults. That includes the time separator, which is why
// UserDateTimeText has to set its own.
platform::FormatSettings commasettings()
{
    platform::FormatSettings s;
    // The thousand separator has to change along with the decimal mark, because otherwise ","
    // would play both parts. The list separator moves to ";" for the same reason.
    s.decimalSeparator = QLatin1Char(',');
    s.thousandSeparator = QLatin1Char('.');
    s.listSeparator = QLatin1Char(';');
    s.dateSeparator = QLatin1Char('.');
    s.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    return s;
}

// Puts the same settings in force as the user's and as the system copy, and restores both afterwards.
class Locale
{
public:
    explicit Locale(const platform::FormatSettings &s) : m_user(s) { initformatsettingsfrom(s); }

private:
    // Must stay the first member. Members are built in declaration order before the constructor
    // body runs, so the globals are captured before initformatsettingsfrom overwrites them.
    // Destruction runs in reverse: the user's settings go back first, the globals last.
    FormatGlobalsScope m_globals;
    platform::ScopedUserFormatSettings m_user;
};

// ---- Text to number -------------------------------------------------------------------------------------

struct HundredthsCase {
    const char *text;
    int dot;   // under a "." decimal mark
    int comma; // under a "," decimal mark
};

// Zero is both a valid result and the fall-back for unreadable or out-of-range text, so callers
// cannot tell the two apart by the value. Thousand separators are not accepted: "1,000.5" gives 0
// under either mark.
TEST(Conversions, StrToHundredthsUnderBothMarks)
{
    // Ties go to the even hundredth, judged on the decimal text: "0.135" is 13.5 hundredths and
    // becomes 14, "1.005" is 100.5 and becomes 100. The limits are exact, as "21474836.47" still
    // fits while one hundredth more falls back to 0.
    const HundredthsCase cases[] = {
        {"", 0, 0},
        {"abc", 0, 0},
        {"1.2.3", 0, 0},
        {" 2.5 ", 250, 250}, // the "," system normalises the "." first
        {"2,5", 250, 250},
        {"\t7\n", 700, 700},
        {"1.25", 125, 125},
        {"0.125", 12, 12},   // half to even
        {"0.135", 14, 14},   // half to even, upwards
        {"2.675", 268, 268}, // exact decimal, no binary noise
        {"1.005", 100, 100},
        {"-0.005", 0, 0},
        {"-1.25", -125, -125},
        {"+3", 300, 300},
        {".5", 50, 50},
        {"5.", 500, 500},
        {"1e2", 10000, 10000},
        {"1.5E-1", 15, 15},
        {"1,000.5", 0, 0},
        {"1.000,5", 0, 0},
        {"21474836.47", intmax, intmax},
        {"-21474836.48", intmin, intmin},
        {"21474836.48", 0, 0}, // beyond the integer range: fall-back
        {"1e999", 0, 0},
        {"-", 0, 0},
        {"1e", 0, 0},
        {"inf", 0, 0},
        {"nan", 0, 0},
        {"12 5", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        {
            // The inner block ends this Locale before the next one starts, so the "," run begins
            // from restored settings and not from the "." ones.
            Locale l(dotsettings());
            EXPECT_EQ(strtohundredths(QString::fromUtf8(c.text)), c.dot);
        }
        {
            Locale l(commasettings());
            EXPECT_EQ(strtohundredths(QString::fromUtf8(c.text)), c.comma);
        }
    }
}

// Both functions read the same text, but only the integer one has a range to leave. "2147483647.5"
// rounds to 2147483648, which no int holds, so it gives 0 while the float result keeps the value.
// "1e400" is too large for a double and gives 0 from both.
TEST(Conversions, StrToRoundedIntAndFloat)
{
    Locale l(dotsettings());
    const struct {
        const char *text;
        int rounded;
        double value;
    } cases[] = {
        {"2.5", 2, 2.5},
        {"3.5", 4, 3.5},
        {"-2.5", -2, -2.5},
        {"2.51", 3, 2.51},
        {"1e-3", 0, 0.001},
        {"2147483647.4", intmax, 2147483647.4},
        {"2147483647.5", 0, 2147483647.5}, // rounds past the integer range
        {"1e400", 0, 0.0},
        {"", 0, 0.0},
        {"x", 0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(strtoroundedint(QString::fromUtf8(c.text)), c.rounded);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so the check does not depend on
        // the last bit of the parsed value.
        EXPECT_DOUBLE_EQ(strtofloatsafe(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(Conversions, ParsesWithTheUserMarkAfterNormalising)
{
    // The user's mark is "," while the system copy says ".": "1.5" is not normalised and not readable.
    FormatGlobalsScope globals;
    // The two copies are set apart on purpose, which the Locale helper cannot do because it gives
    // both the same settings.
    initformatsettingsfrom(dotsettings());
    platform::ScopedUserFormatSettings user(commasettings());
    EXPECT_DOUBLE_EQ(strtofloatsafe(QStringLiteral("1,5")), 0.0); // normalised to "1.5" first
    EXPECT_DOUBLE_EQ(strtofloatsafe(QStringLiteral("1.5")), 0.0);
    // A whole number holds no mark, so it survives the mismatch. This shows that the zeros above
    // come from the mark and not from parsing in general.
    EXPECT_DOUBLE_EQ(strtofloatsafe(QStringLiteral("2")), 2.0);
}

// Text that already holds the mark in force comes back unchanged, as "1.000,5" does under both.
// Otherwise the first of the other mark is replaced and later ones stay: under "," the text
// "1.2.3" becomes "1,2.3", which is still no number.
TEST(Conversions, NormaliseDecimalMark)
{
    const struct {
        const char *text;
        const char *dot;
        const char *comma;
    } cases[] = {
        {"1.5", "1.5", "1,5"},       {"1,5", "1.5", "1,5"}, {"1.000,5", "1.000,5", "1.000,5"},
        {"1.2.3", "1.2.3", "1,2.3"}, {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        {
            Locale l(dotsettings());
            EXPECT_EQ(normalisedecimalmark(QString::fromUtf8(c.text)), QString::fromUtf8(c.dot));
        }
        {
            Locale l(commasettings());
            EXPECT_EQ(normalisedecimalmark(QString::fromUtf8(c.text)), QString::fromUtf8(c.comma));
        }
    }
}

// Overflow gives 0 and is not clamped to the limit: "2147483647" is read, "2147483648" is not.
// Surrounding white space is skipped and leading zeros stay decimal, but hexadecimal prefixes,
// fractions and inner blanks make the whole text unreadable.
TEST(Conversions, WholeNumbers)
{
    const struct {
        const char *text;
        int value;
    } cases[] = {
        {"12", 12},
        {" -7 ", -7},
        {"+5", 5},
        {"2147483647", intmax},
        {"2147483648", 0},
        {"-2147483648", intmin},
        {"-2147483649", 0},
        {"1.0", 0},
        {"", 0},
        {"-", 0},
        {"0x1F", 0},
        {"$1F", 0},
        {"1 2", 0},
        {"\r\n42\t", 42},
        {"007", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(strtointsafe(QString::fromUtf8(c.text)), c.value);
        // The byte-string variant must give the same result as the QString one for each row, so a
        // rule changed in one has to change in the other.
        EXPECT_EQ(ansistrtointsafe(QByteArray(c.text)), c.value);
    }
    EXPECT_EQ(strtoint64safe(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(strtoint64safe(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    // One past the largest 64-bit value, where a wrapped result would come out negative instead of
    // 0. The next text has too many digits for even an unsigned 64-bit number.
    EXPECT_EQ(strtoint64safe(QStringLiteral("9223372036854775808")), 0);
    EXPECT_EQ(strtoint64safe(QStringLiteral("99999999999999999999")), 0);
    // The smallest value has no positive counterpart in its own type, so a conversion that negates
    // first and then writes the digits would overflow here.
    EXPECT_EQ(inttostrsafe(intmin), QStringLiteral("-2147483648"));
    EXPECT_EQ(int64tostrsafe(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(inttoansistrsafe(-42), QByteArray("-42"));
}

// This test is looser than the parsers on empty or blank text, which counts as a number, and
// stricter on exponents: "1e5" is refused here although strtohundredths reads "1e2". Either mark
// is accepted once, but two marks in one text are not.
TEST(Conversions, IsNumberStr)
{
    const struct {
        const char *text;
        bool number;
    } cases[] = {
        {"", true},     {"   ", true},   {"12.5", true}, {"-3", true},     {"1,0", true},
        {" 7 ", true},  {"-", false},    {"+", false},   {"1.2.3", false}, {"1,2.3", false},
        {"1e5", false}, {"12 5", false}, {"3-", false},  {"--3", false},   {"abc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isnumberstr(QString::fromUtf8(c.text)), c.number);
    }
    // The one difference pinned for this variant is that empty text is refused. Use it where a
    // value must have been entered.
    EXPECT_FALSE(isnumberstrnonempty(QString()));
    EXPECT_TRUE(isnumberstrnonempty(QStringLiteral("4")));
    EXPECT_FALSE(isnumberstrnonempty(QStringLiteral("x")));
}

// Only "1" and "TRUE" in whatever case are shown to give true. Unknown words give false without an
// error, and the text written by booltotext reads back as the same value.
TEST(Conversions, TextToBool)
{
    EXPECT_TRUE(texttobool(QStringLiteral("TRUE")));
    EXPECT_TRUE(texttobool(QStringLiteral("tRuE")));
    EXPECT_TRUE(texttobool(QStringLiteral("1")));
    EXPECT_FALSE(texttobool(QStringLiteral(" 1"))); // not trimmed
    EXPECT_FALSE(texttobool(QStringLiteral("yes")));
    EXPECT_FALSE(texttobool(QString()));
    EXPECT_EQ(booltotext(true), QStringLiteral("TRUE"));
    EXPECT_EQ(booltotext(false), QStringLiteral("FALSE"));
}

// Ties go to the even multiple, not away from zero: 25 / 50 = 0.5 gives 0, 75 / 50 = 1.5 gives 100
// and 125 / 50 = 2.5 gives 100. At the ends of the range the nearest multiple may not fit:
// 2147483647 would round to 2147483650, so the result steps back to 2147483600 for fifties and
// 2147483640 for tens.
TEST(Conversions, RoundToMultiples)
{
    const struct {
        int value, by50, by10;
    } cases[] = {
        {25, 0, 20},
        {75, 100, 80},
        {74, 50, 70},
        {-25, 0, -20},
        {-75, -100, -80},
        {5, 0, 0},
        {15, 0, 20},
        {14, 0, 10},
        {125, 100, 120},
        {0, 0, 0},
        {intmax, 2147483600, 2147483640}, // the nearest multiple lies beyond the range
        {intmin, -2147483600, -2147483640},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundto50(c.value), c.by50);
        EXPECT_EQ(roundto10(c.value), c.by10);
    }
}

// ---- Hundredths and fixed formats -----------------------------------------------------------------------

TEST(Conversions, HundredthsToText)
{
    // Values between -99 and -1 need their sign written separately, because -5 / 100 is 0 in
    // integer arithmetic and would lose it. The smallest int is listed since its magnitude does
    // not fit an int. No thousand separators are inserted, even for 1234567.89.
    const struct {
        int value;
        const char *dot;
        const char *comma;
    } cases[] = {
        {125, "1.25", "1,25"},
        {-5, "-0.05", "-0,05"},
        {0, "0.00", "0,00"},
        {100, "1.00", "1,00"},
        {-50, "-0.50", "-0,50"},
        {123456789, "1234567.89", "1234567,89"},
        {intmax, "21474836.47", "21474836,47"},
        {intmin, "-21474836.48", "-21474836,48"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        {
            Locale l(dotsettings());
            EXPECT_EQ(hundredthstostr(c.value), QString::fromUtf8(c.dot));
            EXPECT_EQ(hundredthstodotstr(c.value), QString::fromUtf8(c.dot));
        }
        {
            Locale l(commasettings());
            EXPECT_EQ(hundredthstostr(c.value), QString::fromUtf8(c.comma));
            // The expected text is the "." one although "," is in force: this variant ignores the
            // settings, which suits text that must not change with the user's locale.
            EXPECT_EQ(hundredthstodotstr(c.value), QString::fromUtf8(c.dot));
        }
    }
}

// The flag matters for zero alone: 0 gets a "+" only when it is true, while 5 is written "+0.05"
// even with false. Padding to six is a minimum width, so "-1234.56" with its eight characters is
// not cut.
TEST(Conversions, HundredthsSignedAndPadded)
{
    Locale l(dotsettings());
    EXPECT_EQ(hundredthstosignedstr(0, false), QStringLiteral("0.00"));
    EXPECT_EQ(hundredthstosignedstr(0, true), QStringLiteral("+0.00"));
    EXPECT_EQ(hundredthstosignedstr(5, false), QStringLiteral("+0.05"));
    EXPECT_EQ(hundredthstosignedstr(-125, true), QStringLiteral("-1.25"));
    EXPECT_EQ(hundredthstosignedstr(intmin, false), QStringLiteral("-21474836.48"));
    EXPECT_EQ(hundredthstostrpad6(125), QStringLiteral("  1.25"));
    EXPECT_EQ(hundredthstostrpad6(-123456), QStringLiteral("-1234.56"));
}

TEST(Conversions, FixedFormats)
{
    Locale l(dotsettings());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char *expected;
    } twodp[] = {
        {0.0, "0.00"},   {1.5, "1.50"},   {-1.5, "-1.50"}, {1234.5, "1234.50"}, {0.125, "0.12"},
        {0.135, "0.14"}, {1.005, "1.00"}, {2.675, "2.68"}, {9.996, "10.00"},    {-0.001, "0.00"},
        {0.006, "0.01"}, {0.005, "0.00"}, {1e20, "1E20"},  {nan, ""},           {inf, ""},
    };
    for (const auto &c : twodp) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(floattostr2dp(c.value), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(floattostr2dppad10(1.5), QStringLiteral("      1.50"));
    // The last argument of floattostrfixed limits significant digits, and this function behaves as
    // if the limit were ten. 12345678.90 uses exactly ten and stays fixed, while the twelve digits
    // of 123456789012 force the exponent form.
    EXPECT_EQ(floattostr2dp10(12345678.9), QStringLiteral("12345678.90"));
    EXPECT_EQ(floattostr2dp10(123456789012.0), QStringLiteral("1.23456789E11"));
    EXPECT_EQ(floattostrfixed(3.14159, 3, 15), QStringLiteral("3.142"));
    EXPECT_EQ(floattostrfixed(1234567.891, 2, 8), QStringLiteral("1234567.90")); // 8 significant digits
    EXPECT_EQ(floattostrfixed(2.5, 0, 15), QStringLiteral("2"));
    // Opened while the "." Locale is still alive. Locals are destroyed in reverse order, so this
    // one first puts the "." settings back and the outer one then restores the original state.
    Locale comma(commasettings());
    EXPECT_EQ(floattostr2dp(1.5), QStringLiteral("1,50"));
    EXPECT_EQ(hundredthstostrpad6(-5), QStringLiteral(" -0,05"));
}

// Zeros are removed only behind the mark in force, and a mark left with nothing after it goes too:
// "2.00" becomes "2". Without that mark the zeros count as part of the whole number, so "100"
// stays, and so does "1.500" under ",".
TEST(Conversions, StripTrailingZeros)
{
    const struct {
        const char *text;
        const char *dot;
        const char *comma;
    } cases[] = {
        {"1.500", "1.5", "1.500"}, {"2.00", "2", "2.00"},     {"100", "100", "100"},
        {"10.0", "10", "10.0"},    {"1,500", "1,500", "1,5"}, {"-2,00", "-2,00", "-2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        {
            Locale l(dotsettings());
            EXPECT_EQ(striptrailingzeros(QString::fromUtf8(c.text)), QString::fromUtf8(c.dot));
        }
        {
            Locale l(commasettings());
            EXPECT_EQ(striptrailingzeros(QString::fromUtf8(c.text)), QString::fromUtf8(c.comma));
        }
    }
}

TEST(Conversions, CalcNettValue)
{
    const struct {
        int quantity;
        double price;
        int discount;
        double nett;
    } cases[] = {
        {3, 10.0, 1250, 26.25},
        {1, 100.0, 0, 100.0},
        {2, 10.0, 125000, 17.5}, // 1250 after dividing
        {-3, 10.0, 1250, -26.25},
        {1, 9.99, 10000, 0.0},
        {1, 19.99, 3333, 13.33},
        {0, 5.0, 0, 0.0},
        {1, std::numeric_limits<double>::quiet_NaN(), 0, 0.0},
    };
    for (const auto &c : cases) {
        // Packs quantity and discount into one number to identify the row: 3 and 1250 show as
        // 4250. Both rows with quantity 1 and no discount show as 1000, so there the price has to
        // tell them apart.
        SCOPED_TRACE(c.quantity * 1000 + c.discount);
        // The tolerance absorbs binary noise but is far below a cent, so an unrounded 13.327 would
        // fail. A NaN result would fail as well, because a comparison with NaN is false.
        EXPECT_NEAR(calcnettvalue(c.quantity, c.price, c.discount), c.nett, 1e-9);
    }
}

// ---- Padding --------------------------------------------------------------------------------------------

TEST(Conversions, PaddingAndDigits)
{
    // The digit functions keep the last characters of the text, sign included: 2024 gives "24",
    // and -123 gives "23" without its minus. The pad functions never shorten in these rows.
    // padleftzeros and padrightchar trim the text first, while padrightblanks keeps a leading
    // blank.
    const struct {
        QString actual;
        const char *expected;
    } cases[] = {
        {twodigits(7), "07"},
        {twodigits(-5), "-5"},
        {twodigits(2024), "24"},
        {twodigits(-123), "23"},
        {fourdigits(12), "0012"},
        {fourdigits(123456), "3456"},
        {inttostrpad(-5, 4), "  -5"},
        {inttostrpad6(123456789), "123456789"},
        {padleftzeros(QStringLiteral(" 12 "), 4), "0012"},
        {padleftzeros(QStringLiteral("12345"), 3), "12345"},
        {padleftchar(QStringLiteral("7"), 3, QLatin1Char('*')), "**7"},
        {padrightchar(QStringLiteral(" a "), 3, QLatin1Char('.')), "a.."},
        {padrightblanks(QStringLiteral(" a"), 4), " a  "},
        {makecharstr(QLatin1Char('x'), 3), "xxx"},
        {makecharstr(QLatin1Char('x'), 0), ""},
        {makecharstr(QLatin1Char('x'), -2), ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    }
}

// ---- Dates and times ------------------------------------------------------------------------------------

class ConversionDates : public ::testing::Test
{
protected:
    // The time is fixed so that expected texts can be literals. Its parts were chosen to need
    // padding: one second must appear as "01" and 234 milliseconds as "0234" in the four-digit
    // form.
    ConversionDates() : m_clock(QDateTime(QDate(2024, 1, 15), QTime(10, 0, 1, 234))), m_override(m_clock) {}

    QDateTime now() const { return m_clock.now(); }

    // Must be declared before m_override, which is constructed from it. In reverse order of
    // destruction the override then ends while the clock still exists.
    platform::FakeClock m_clock;
    platform::ClockOverride m_override;
    // Gives each date test the default "/" and ":" separators whatever the machine's locale is,
    // and restores the globals that a test changes.
    Locale m_locale{platform::FormatSettings()};
};

TEST_F(ConversionDates, StampsOfNow)
{
    // An invalid date, and midnight on 30 December 1899 in the next line, both count as "no date"
    // and give today's stamp instead of their own.
    EXPECT_EQ(datestampyymmdd(QDateTime()), QStringLiteral("240115"));
    EXPECT_EQ(datestampyymmdd(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), QStringLiteral("240115"));
    EXPECT_EQ(datestampyymmdd(QDateTime(QDate(2023, 7, 4), QTime(8, 0))), QStringLiteral("230704"));
    EXPECT_EQ(todayddmmyyyy(), QStringLiteral("15012024"));
    EXPECT_EQ(todayddmmyy(), QStringLiteral("150124"));
    EXPECT_EQ(todaydd(), QStringLiteral("15"));
    EXPECT_EQ(timehhmmss(false), QStringLiteral("100001"));
    EXPECT_EQ(timehhmmssms(false), QStringLiteral("1000010234"));
    EXPECT_EQ(timehhmm(false), QStringLiteral("1000"));
    // The UTC expectation is derived from the fake time and not written out, since 10:00 local is
    // a different UTC hour in each time zone the test may run in.
    const QDateTime utc = now().toUTC();
    EXPECT_EQ(nowutc(), utc);
    // Checked separately because QDateTime equality compares instants: a local time for the same
    // moment would pass the line above.
    EXPECT_EQ(nowutc().timeSpec(), Qt::UTC);
    EXPECT_EQ(timehhmmss(true), utc.toString(QStringLiteral("HHmmss")));
}

TEST_F(ConversionDates, UserDateTimeText)
{
    EXPECT_EQ(userdatetimetext(now()), QStringLiteral("15/01/2024 10:00:01"));
    // Midnight keeps its time.
    EXPECT_EQ(userdatetimetext(QDateTime(QDate(2024, 2, 29), QTime(0, 0))),
              QStringLiteral("29/02/2024 00:00:00"));
    platform::FormatSettings dots = commasettings();
    dots.timeSeparator = QLatin1Char('.');
    // Changes only the user's settings, while the system copy keeps "/" and ":". The dotted result
    // therefore shows that this text follows the user's settings, with date and time separators
    // taken independently.
    platform::ScopedUserFormatSettings guard(dots);
    EXPECT_EQ(userdatetimetext(now()), QStringLiteral("15.01.2024 10.00.01"));
}

// The two families fail differently. The yymmdd readers fall back to the current time, so a bad
// text looks like a real date, while the ddmmyy and ddmmyyyy readers return an invalid QDateTime
// that the caller must check. A yymmdd text without a usable time gets noon from yymmddtodatetime
// but midnight from yymmddtodate. The 34215 seconds are 9 * 3600 + 30 * 60 + 15.
TEST_F(ConversionDates, CompactDatesToDates)
{
    const QDateTime jan31(QDate(2024, 1, 31), QTime(0, 0));
    const struct {
        QDateTime actual;
        QDateTime expected;
        const char *what;
    } cases[] = {
        {yymmddtodate(QStringLiteral("240131")), jan31, "yymmdd"},
        {yymmddtodate(QStringLiteral("241301")), now(), "month 13 gives now"},
        {yymmddtodate(QString()), now(), "empty gives now"},
        {yymmddtodate(QStringLiteral("24ab01")), now(), "letters give now"},
        {yymmddtodatetime(QStringLiteral("240131")), jan31.addSecs(12 * 3600), "noon without a time"},
        {yymmddtodatetime(QStringLiteral("2401310930")), jan31.addSecs(9 * 3600 + 30 * 60), "hour, minute"},
        {yymmddtodatetime(QStringLiteral("240131093015")), jan31.addSecs(9 * 3600 + 30 * 60 + 15), "seconds"},
        {yymmddtodatetime(QStringLiteral("2401319")), jan31.addSecs(12 * 3600), "7 characters: no hour"},
        {yymmddtodatetime(QStringLiteral("2401312500")), now(), "hour 25 gives now"},
        {ddmmyytodate(QStringLiteral("310124")), jan31, "ddmmyy"},
        {ddmmyytodate(QStringLiteral("310224")), QDateTime(), "31 February is invalid"},
        {ddmmyytodate(QStringLiteral("3101")), QDateTime(), "too short"},
        {ddmmyyyytimetodatetime(QStringLiteral("31/01/2024 09:30:15")), jan31.addSecs(34215), "slashes"},
        {ddmmyyyytimetodatetime(QStringLiteral("31.01.2024T09-30-15")), jan31.addSecs(34215),
         "any separator"},
        {ddmmyyyytimetodatetime(QStringLiteral("31/02/2024 09:30:15")), QDateTime(), "impossible"},
        {ddmmyyyytimetodatetime(QStringLiteral("31/01/2024")), QDateTime(), "no time"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Validity is compared first because the rows that expect an invalid date have no moment
        // to compare. Their result only has to be invalid too.
        EXPECT_EQ(c.actual.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(c.actual, c.expected);
        }
    }
}

TEST_F(ConversionDates, DatesToCompactTexts)
{
    const QDateTime d(QDate(2024, 1, 31), QTime(9, 30, 15));
    EXPECT_EQ(datetoyymmdd(d), QStringLiteral("240131"));
    EXPECT_EQ(datetoddmmyy(d), QStringLiteral("310124"));
    EXPECT_EQ(datetoddmmyyyy(d), QStringLiteral("31012024"));
    EXPECT_EQ(datetimetoyymmddhhnnss(d), QStringLiteral("240131093015"));
    EXPECT_EQ(sqldatetimetocompact(QStringLiteral("2024-01-31 09:30:15")), QStringLiteral("240131093015"));
    // Swaps the outer pairs and keeps the month: 24|01|31 becomes 31|01|24. The same call
    // therefore converts both ways, and a text that is not six characters long, such as "2401",
    // comes back unchanged.
    EXPECT_EQ(swapcompactdate(QStringLiteral("240131")), QStringLiteral("310124"));
    EXPECT_EQ(swapcompactdate(QStringLiteral("2401")), QStringLiteral("2401"));
    // The input is day first in both calls. The flag selects the output order: false keeps ddmmyy,
    // true gives yymmdd.
    EXPECT_EQ(datestrtocompact(QStringLiteral("31/01/24"), false), QStringLiteral("310124"));
    EXPECT_EQ(datestrtocompact(QStringLiteral("31.01.24"), true), QStringLiteral("240131"));
    // The length decides the layout: four digits are hour and minute, six add seconds, and ten add
    // the four-digit milliseconds that timehhmmssms writes. Five digits fit no layout and are
    // returned as they are.
    const struct {
        const char *text, *expected;
    } times[] = {
        {"093015", "09:30:15"}, {"0930", "09:30"}, {"0930150123", "09:30:15:0123"}, {"09301", "09301"}};
    for (const auto &t : times) {
        EXPECT_EQ(formatcompacttime(QString::fromUtf8(t.text)), QString::fromUtf8(t.expected));
    }
}

TEST_F(ConversionDates, CompactDateDisplay)
{
    // The flag describes the stored order, true for yymmdd and false for ddmmyy, so both texts
    // here name the same day and display alike.
    EXPECT_EQ(compactdatetostr(QStringLiteral("240131"), true), QStringLiteral("31/01/24"));
    EXPECT_EQ(compactdatetostr(QStringLiteral("310124"), false), QStringLiteral("31/01/24"));
    EXPECT_EQ(compactdatetostrcentury(QStringLiteral("240131"), true), QStringLiteral("31/01/2024"));
    EXPECT_EQ(compactdatetostr(QStringLiteral("24"), true), QStringLiteral("24"));
    // This global changes only the displayed order, not how the stored text is read. It is not
    // reset here, so the test relies on the fixture's Locale to put it back.
    monthfirst = true;
    EXPECT_EQ(compactdatetostr(QStringLiteral("240131"), true), QStringLiteral("01/31/24"));
    // The separator now comes from the user's settings, but the order still follows monthfirst,
    // even though the short date format in these settings puts the day first.
    platform::ScopedUserFormatSettings dots(commasettings());
    EXPECT_EQ(compactdatetostrcentury(QStringLiteral("310124"), false), QStringLiteral("01.31.2024"));
}

TEST(Conversions, DetectDateOrder)
{
    // Needed because the loop writes systemlocalecopy directly and detectdateorder changes
    // monthfirst. Without the scope later tests would inherit the last row.
    FormatGlobalsScope globals;
    const struct {
        const char *format;
        bool monthfirst;
    } cases[] = {{"M/d/yy", true},
                 {"MM/dd/yyyy", true},
                 {"dd/MM/yyyy", false},
                 {"yyyy-MM-dd", false},
                 {"dd.MM.yy", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        systemlocalecopy.shortDateFormat = QString::fromUtf8(c.format);
        // The call both returns the order and stores it in monthfirst, so it has to come before
        // the next check. The month must lead the format: "yyyy-MM-dd" gives false although its
        // month stands before its day.
        EXPECT_EQ(detectdateorder(), c.monthfirst);
        EXPECT_EQ(monthfirst, c.monthfirst);
    }
}

TEST(Conversions, StartUpCopiesTheSystemLocale)
{
    {
        FormatGlobalsScope globals;
        platform::FormatSettings us = commasettings();
        // A month-first format with the "." separator, so that monthfirst has to come from the
        // order of the letters and not from the separator.
        us.shortDateFormat = QStringLiteral("MM.dd.yyyy");
        us.longMonthNames[0] = QStringLiteral("Januar");
        initformatsettingsfrom(us);
        EXPECT_EQ(systemlocalecopy, us);
        EXPECT_EQ(programdecimalmark, QLatin1Char(','));
        EXPECT_EQ(programthousandseparator, QLatin1Char('.'));
        EXPECT_EQ(programdateseparator, QLatin1Char('.'));
        EXPECT_EQ(programlistseparator, QLatin1Char(';'));
        // The CSV delimiter follows the list separator. With a decimal comma it has to differ from
        // ",", or numbers would split into two fields.
        EXPECT_EQ(csvdelimiter, QLatin1Char(';'));
        EXPECT_EQ(listseparatorcopy2, QLatin1Char(';'));
        EXPECT_EQ(programlongmonthnames.value(0), QStringLiteral("Januar"));
        EXPECT_EQ(programshortmonthnames.size(), 12);
        EXPECT_TRUE(monthfirst);
        EXPECT_EQ(namevalueseparator, QLatin1Char('='));
        EXPECT_EQ(indexrowseparator, QLatin1Char(':'));
        programdecimalmark = QLatin1Char('.');
    }
    // The scope put everything back.
    const platform::FormatSettings system = platform::systemFormatSettings();
    // Holds only if the globals carried the system's settings when the scope opened, so a test
    // that changes them without restoring them can make this one fail.
    EXPECT_EQ(programdecimalmark, system.decimalSeparator);
    EXPECT_EQ(csvdelimiter, system.listSeparator);
}

// ---- Entry validation -----------------------------------------------------------------------------------

TEST(Conversions, ValidateNumber)
{
    // The checks run in order and a later one may replace an earlier code. "2x" is not numeric and
    // counts as 0, which is below 5, so it ends with 2 and not 1. Step 0.12 is measured as 0.125:
    // 0.375 / 0.125 = 3 passes, while 0.3 / 0.125 = 2.4 gives 4.
    const struct {
        const char *text;
        double min, max, step;
        // 0 accepted, 1 not numeric, 2 below the minimum, 3 above the maximum, 4 off the step.
        int code;
    } cases[] = {
        {"2x", 5, 3000, 0, 2},  // not numeric, then below the minimum replaces it
        {"abc", -10, 10, 0, 1}, // value 0 lies within
        {"", 0, 10, 1, 0},      // empty counts as a number
        {"11", 0, 10, 1, 3},       {"-1", 0, 10, 1, 2},
        {"0.375", 0, 10, 0.12, 0}, // 0.12 stands for eighths
        {"0.3", 0, 10, 0.12, 4},   {"1.25", 0, 10, 0.25, 0},
        {"1,25", 0, 10, 0.25, 0},  {"1.3", 0, 10, 0.25, 4},
        {"1.255", 0, 10, 0.25, 0}, // within the tolerance of a step
        {"5.5", 0, 10, 0, 0},      // no step check for 0
        {"5.5", 0, 10, -1, 0},     // nor for a negative step
        {"5", 0, 10, 1e-320, 0},   // a step too fine to divide by
    };
    Locale l(dotsettings());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts outside the range of real codes, so a call that leaves it unset fails the
        // comparison below.
        int code = -1;
        EXPECT_EQ(validatenumber(QString::fromUtf8(c.text), code, c.min, c.max, c.step), c.code == 0);
        EXPECT_EQ(code, c.code);
    }
}

// The lens calculation checks a whole number of hundredths without its text when the marks read the text
// back as the same value; over values at, between and around the bounds and steps it must agree with the
// check of the text, and a system mark the user's settings do not share takes the text path.
TEST(Conversions, ValidateNumberValueAgreesWithTheText)
{
    const struct {
        double min, max, step;
    } ranges[] = {{-31, 30, 0.25}, {-1, 180, 1}, {-1, 6, 0.12}, {-21, 80, 0.5}, {9, 50, 0.1}, {1449, 1999, 1}};
    // Each of 12/13, 37/38 and 62/63 surrounds an eighth that two decimals cannot hold: 0.125,
    // 0.375 and 0.625. They test the 0.12 step on both sides of its true multiples.
    const int hundredths[] = {-3100, -3101, -3099, -2513, -2500, -100, -1, 0, 1, 3, 12, 13, 25, 37, 38, 50,
                              62, 63, 99, 100, 112, 113, 125, 150, 600, 601, 612, 3000, 3001, 5000, 8000,
                              8001, 18000, 18001, 144900, 145000, 199900, 199901, 2147483647, -2147483647};
    for (bool comma : {false, true}) {
        Locale l(comma ? commasettings() : dotsettings());
        // Guards the purpose of the loop: if the marks did not read back, the value check would go
        // through the text as well and the comparison would prove nothing.
        ASSERT_TRUE(hundredthsreadback());
        for (const auto &r : ranges) {
            for (int h : hundredths) {
                SCOPED_TRACE(h);
                const double value = h / 100.0;
                int fromtext = -1, fromvalue = -1;
                // The text check serves as the reference, so the expected results need no table of
                // their own and follow a change in validatenumber.
                const bool ok = validatenumber(floattostr2dp(value), fromtext, r.min, r.max, r.step);
                EXPECT_EQ(validatenumbervalue(value, fromvalue, r.min, r.max, r.step), ok);
                EXPECT_EQ(fromvalue, fromtext);
            }
        }
    }
    // Under these marks "1.50" reads as 0.
    FormatGlobalsScope globals;
    initformatsettingsfrom(dotsettings());
    platform::ScopedUserFormatSettings user(commasettings());
    // Text is normalised to the system "." and then read with the user's ",", so fractions are
    // lost and the direct check of the value must not be used.
    EXPECT_FALSE(hundredthsreadback());
}

// The message joins the trimmed label, the reason and the limit that was broken. The limit is
// written with the decimal mark in force and without trailing zeros, and the eighths step is shown
// as 0.12 although it is measured as 0.125.
TEST(Conversions, ValidateNumberMessages)
{
    const struct {
        const char *label, *text;
        double min, max, step;
        const char *dot, *comma;
    } cases[] = {
        {"DBL", "2x", 5, 3000, 0, "DBL Below Minimum value 5", "DBL Below Minimum value 5"},
        {" DBL ", "4000", 5, 3000, 0, "DBL Above Maximum value 3000", "DBL Above Maximum value 3000"},
        {"Sph", "1.3", -20, 20, 0.25, "Sph In Wrong steps 0.25", "Sph In Wrong steps 0,25"},
        {"Cyl", "0.3", -6, 6, 0.12, "Cyl In Wrong steps 0.12", "Cyl In Wrong steps 0,12"},
        {"X", "1-", -10, 10, 0, "X Must be numeric", "X Must be numeric"},
        {"Axis", "90", 0, 180, 1, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        for (bool comma : {false, true}) {
            Locale l(comma ? commasettings() : dotsettings());
            // Starts non-empty so that the accepted "Axis" row proves the message is cleared on
            // success and not merely left alone.
            QString message = QStringLiteral("stale");
            const bool ok = validatenumbermess(QString::fromUtf8(c.label), QString::fromUtf8(c.text), message,
                                               c.min, c.max, c.step);
            EXPECT_EQ(message, QString::fromUtf8(comma ? c.comma : c.dot));
            // Ties the two results together: the call succeeds exactly when the message is empty,
            // so a caller may test either one.
            EXPECT_EQ(ok, message.isEmpty());
        }
    }
}

} // namespace
