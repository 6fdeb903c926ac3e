// Format settings taken from Qt locales, and the user settings that tests replace.

#include "platform/formatsettings.h"

#include <gtest/gtest.h>

namespace
{

using platform::FormatSettings;

// The four locales disagree on the decimal, thousand, list and date separators, so a fixed value
// for one of those fails at least one row; the time separator is a colon in all four.
TEST(FormatSettings, FromLocales)
{
    const struct {
        QLocale locale;
        QChar decimal, thousand, list, date;
        const char *january;
        const char *monday;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), ',', '.', ';', '.', "Januar", "Montag"},
        {QLocale(QLocale::English, QLocale::UnitedStates), '.', ',', ',', '/', "January", "Monday"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), '.', ',', ',', '/', "January", "Monday"},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), ',', '.', ';', '-', "januari", "maandag"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const FormatSettings s = FormatSettings::fromLocale(c.locale);
        EXPECT_EQ(s.decimalSeparator, c.decimal);
        EXPECT_EQ(s.thousandSeparator, c.thousand);
        EXPECT_EQ(s.listSeparator, c.list);
        EXPECT_EQ(s.dateSeparator, c.date);
        EXPECT_EQ(s.timeSeparator, QLatin1Char(':'));
        EXPECT_EQ(s.shortDateFormat, c.locale.dateFormat(QLocale::ShortFormat));
        // The sizes are asserted because first() needs a list that is not empty; a wrong count
        // ends the test here.
        ASSERT_EQ(s.longMonthNames.size(), 12);
        ASSERT_EQ(s.shortMonthNames.size(), 12);
        ASSERT_EQ(s.longDayNames.size(), 7);
        ASSERT_EQ(s.shortDayNames.size(), 7);
        EXPECT_EQ(s.longMonthNames.first(), QString::fromUtf8(c.january));
        EXPECT_EQ(s.longDayNames.first(), QString::fromUtf8(c.monday));
    }
}

TEST(FormatSettings, DefaultsAreEnglishWithPointAndDayFirst)
{
    const FormatSettings s;
    EXPECT_EQ(s.decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(s.listSeparator, QLatin1Char(','));
    EXPECT_EQ(s.dateSeparator, QLatin1Char('/'));
    EXPECT_EQ(s.shortDateFormat, QStringLiteral("dd/MM/yyyy"));
    // Indexes count from zero, so 11 is December and, with Monday first, 6 is Sunday. value()
    // gives an empty string past the end, so a short list fails the comparison without a crash.
    EXPECT_EQ(s.shortMonthNames.value(11), QStringLiteral("Dec"));
    EXPECT_EQ(s.longDayNames.value(6), QStringLiteral("Sunday"));
}

TEST(FormatSettings, UserSettingsAreScoped)
{
    const FormatSettings before = platform::userFormatSettings();
    EXPECT_EQ(before, platform::systemFormatSettings());
    FormatSettings comma;
    comma.decimalSeparator = QLatin1Char(',');
    {
        platform::ScopedUserFormatSettings outer(comma);
        EXPECT_EQ(platform::userFormatSettings().decimalSeparator, QLatin1Char(','));
        {
            // The inner settings differ from the outer only in the date separator. Comparing with
            // the whole of comma afterwards shows that the inner scope put back the settings it
            // found, not the system's.
            FormatSettings dash = comma;
            dash.dateSeparator = QLatin1Char('-');
            platform::ScopedUserFormatSettings inner(dash);
            EXPECT_EQ(platform::userFormatSettings().dateSeparator, QLatin1Char('-'));
        }
        EXPECT_EQ(platform::userFormatSettings(), comma);
    }
    EXPECT_EQ(platform::userFormatSettings(), before);

    // Settings made without a scope stay until they are reset; without the reset they would reach
    // later tests in the same process.
    platform::setUserFormatSettings(comma);
    EXPECT_EQ(platform::userFormatSettings(), comma);
    platform::resetUserFormatSettings();
    EXPECT_EQ(platform::userFormatSettings(), platform::systemFormatSettings());
}

} // namespace
