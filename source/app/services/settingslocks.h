#pragma once
// The Lab set up page's lock: its password is today's date as six digits, day, month and the last
// two digits of the year, so it changes at midnight.

#include <QDate>
#include <QString>

QString labsetuppassword(const QDate &today);
// True when the typed text is today's password exactly.
bool labsetupunlocked(const QString &typed, const QDate &today);
