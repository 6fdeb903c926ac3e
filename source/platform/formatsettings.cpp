/*
 * Builds number and date settings from a Qt locale and holds the one set in force for the whole
 * process. The set is created from the system locale on first use; the setter, the reset and the
 * scoped guard all overwrite that same object. A reference from userFormatSettings() therefore
 * shows later changes, so copy it to keep a snapshot.
 */
#include "platform/formatsettings.h"

namespace platform
{

namespace
{

QChar firstCharOr(const QString &text, QChar fallback)
{
    // Qt gives separators as strings; only the first UTF-16 unit is kept, and an empty string
    // takes the fallback.
    return text.isEmpty() ? fallback : text.at(0);
}

// The first character of a pattern that separates two fields; quoted literal text is skipped.
QChar patternSeparator(const QString &pattern, QChar fallback)
{
    // Characters before the first field letter don't count: "dd/MM/yyyy" gives "/", while a
    // pattern of letters alone gives the fallback. A doubled quote flips the state twice and so
    // changes nothing.
    bool quoted = false;
    bool seenField = false;
    for (QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted) {
            continue;
        }
        if (c.isLetter()) {
            seenField = true;
        } else if (seenField) {
            return c;
        }
    }
    return fallback;
}

QStringList names(const QLocale &locale, int count, bool months, QLocale::FormatType format)
{
    QStringList list;
    list.reserve(count);
    // QLocale counts months and days from 1 (January, Monday), so list index 0 holds number 1.
    for (int i = 1; i <= count; ++i) {
        list << (months ? locale.monthName(i, format) : locale.dayName(i, format));
    }
    return list;
}

FormatSettings &current()
{
    static FormatSettings settings = systemFormatSettings();
    return settings;
}

} // namespace

FormatSettings::FormatSettings()
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    shortMonthNames = names(english, 12, true, QLocale::ShortFormat);
    longMonthNames = names(english, 12, true, QLocale::LongFormat);
    shortDayNames = names(english, 7, false, QLocale::ShortFormat);
    longDayNames = names(english, 7, false, QLocale::LongFormat);
}

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings s;
    s.decimalSeparator = firstCharOr(locale.decimalPoint(), QLatin1Char('.'));
    s.thousandSeparator = firstCharOr(locale.groupSeparator(), QLatin1Char(','));
    s.listSeparator = s.decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    s.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    s.dateSeparator = patternSeparator(s.shortDateFormat, QLatin1Char('/'));
    s.timeSeparator = patternSeparator(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    s.shortMonthNames = names(locale, 12, true, QLocale::ShortFormat);
    s.longMonthNames = names(locale, 12, true, QLocale::LongFormat);
    s.shortDayNames = names(locale, 7, false, QLocale::ShortFormat);
    s.longDayNames = names(locale, 7, false, QLocale::LongFormat);
    return s;
}

FormatSettings systemFormatSettings()
{
    return FormatSettings::fromLocale(QLocale::system());
}

const FormatSettings &userFormatSettings()
{
    return current();
}

void setUserFormatSettings(const FormatSettings &settings)
{
    current() = settings;
}

void resetUserFormatSettings()
{
    current() = systemFormatSettings();
}

// The old settings are copied in the initializer, before the body overwrites them. Nested guards
// must end in reverse order, or an outer one's settings come back too late.
ScopedUserFormatSettings::ScopedUserFormatSettings(const FormatSettings &settings) : m_saved(current())
{
    current() = settings;
}

ScopedUserFormatSettings::~ScopedUserFormatSettings()
{
    current() = m_saved;
}

} // namespace platform
