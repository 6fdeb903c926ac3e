/*
 * Moves a date forward by working days in two lookups: the date gives its day number, n is added,
 * and the sum gives the new date. If the table numbers a date 100, adding 3 returns the date
 * numbered 103. Both lookups go through caches of "name=value" lines before the table is asked.
 */
#include "labdata/config/workingdays.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "labdata/tables/labtables.h"

#include <memory>

namespace
{

const QString none = QStringLiteral("-1");

// The cached value of a name; false when the name has no line yet.
bool cached(const QStringList &cache, const QString &name, QString &value)
{
    const int at = findnameindex(cache, name);
    if (at < 0) {
        return false;
    }
    value = valuepart(cache.at(at));
    return true;
}

} // namespace

QString tworkingdaycalendar::daynumber(const QString &key)
{
    QString number;
    if (cached(daynumbers, key, number)) {
        return number;
    }
    number = m_table ? m_table->findworkdayindex(key) : QString();
    if (number.isEmpty()) {
        number = none;
    }
    // Misses are stored too, as "-1", so an unknown date does not go to the table again.
    daynumbers << key + QLatin1Char('=') + number;
    return number;
}

QString tworkingdaycalendar::dateofnumber(int number)
{
    const QString name = QString::number(number);
    QString date;
    if (cached(dates, name, date)) {
        return date;
    }
    date = m_table ? m_table->findworkdaydate(number) : QString();
    if (date.isEmpty()) {
        date = none;
    }
    dates << name + QLatin1Char('=') + date;
    return date;
}

QString tworkingdaycalendar::addworkingdays(const QString &date, int n)
{
    if (n < 0) {
        return {};
    }
    const QString key = date.left(6);
    const QString number = daynumber(key);
    // Tested before the addition; otherwise "-1" would be counted as a day number and 3 days on
    // would give day 2.
    if (number == none) {
        return key;
    }
    return dateofnumber(strtointsafe(number) + n);
}

tworkingdaycalendar &labworkingdaycalendar()
{
    static std::unique_ptr<tworkingdaycalendar> calendar;
    tworkdayjartable *table = labtablesopen() ? workdayjartable() : nullptr;
    // Replacing the calendar discards its cached answers with it, as they belong to the old table.
    // A reference from an earlier call is then no longer valid, so fetch the calendar afresh and
    // do not keep it.
    if (!calendar || calendar->table() != table) {
        calendar = std::make_unique<tworkingdaycalendar>(table);
    }
    return *calendar;
}

QString addworkingdays(const QString &date, int n)
{
    return labworkingdaycalendar().addworkingdays(date, n);
}
