/*
 * Derives the day's password from the date given; an invalid date, whose text is empty, never
 * unlocks.
 */
#include "app/services/settingslocks.h"

QString labsetuppassword(const QDate &today)
{
    return today.toString(QStringLiteral("ddMMyy"));
}

bool labsetupunlocked(const QString &typed, const QDate &today)
{
    return today.isValid() && typed == labsetuppassword(today);
}
