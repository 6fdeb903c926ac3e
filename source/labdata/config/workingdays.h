#pragma once
// Adding working days to a date through the laboratory's working-day table, so that despatch and due
// dates skip weekends and holidays. Every date and every day number is asked of the table at most once
// per calendar: both answers stay cached for the calendar's life.

#include <QString>
#include <QStringList>

class tworkdayjartable;

class tworkingdaycalendar
{
public:
    explicit tworkingdaycalendar(tworkdayjartable *table = nullptr) : m_table(table) {}

    tworkdayjartable *table() const { return m_table; }
    // "YYMMDD=number" lines, "-1" for a date the table does not hold.
    QStringList daynumbers;
    // "number=YYMMDD" lines, "-1" for a number the table does not hold.
    QStringList dates;

    // The date n working days after the first six characters of the date, as "YYMMDD". A date not in the
    // table comes back unchanged; a target past the table gives "-1"; n below 0 gives an empty text.
    QString addworkingdays(const QString &date, int n);

private:
    QString daynumber(const QString &key);
    QString dateofnumber(int number);

    tworkdayjartable *m_table;
};

// The calendar of the program-wide laboratory table set; a new one whenever the set's working-day table
// changes, and one without a table while there is no set.
tworkingdaycalendar &labworkingdaycalendar();
// addworkingdays on that calendar.
QString addworkingdays(const QString &date, int n);
