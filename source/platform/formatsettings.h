#pragma once
// Number and date format settings of a locale, as one plain value that tests can set.
//
// The "user" settings are what the program parses numbers with and what hundredths are written with; they
// start as the system locale (QLocale::system()) and nothing in the program changes them. Tests replace them,
// for instance with a "," decimal mark, through setUserFormatSettings() or ScopedUserFormatSettings.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace platform
{

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    // Qt has no list separator: it is ";" where the decimal mark is "," and "," elsewhere.
    QChar listSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    // A QDate pattern (d, M, y letters), e.g. "dd/MM/yyyy" or "M/d/yy".
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QChar timeSeparator = QLatin1Char(':');
    // Twelve names each, January first.
    QStringList shortMonthNames;
    QStringList longMonthNames;
    // Seven names each, Monday first (as QDate::dayOfWeek() - 1).
    QStringList shortDayNames;
    QStringList longDayNames;

    // English names, "." decimal mark, "," thousands and list separators, "/" dates in day-month-year order.
    FormatSettings();

    // The settings of a Qt locale.
    static FormatSettings fromLocale(const QLocale &locale);

    bool operator==(const FormatSettings &) const = default;
};

// The settings of the Linux locale of this process.
FormatSettings systemFormatSettings();

// The settings in force for parsing and for the user's number and date texts.
const FormatSettings &userFormatSettings();
void setUserFormatSettings(const FormatSettings &settings);
// Back to systemFormatSettings().
void resetUserFormatSettings();

// Puts given settings in force for the life of the guard and then restores the previous ones.
class ScopedUserFormatSettings
{
public:
    explicit ScopedUserFormatSettings(const FormatSettings &settings);
    ~ScopedUserFormatSettings();
    ScopedUserFormatSettings(const ScopedUserFormatSettings &) = delete;
    ScopedUserFormatSettings &operator=(const ScopedUserFormatSettings &) = delete;

private:
    FormatSettings m_saved;
};

} // namespace platform
