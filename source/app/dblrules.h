#pragma once
// The DBL (distance between lenses) of a job: the accepted range, reading a typed DBL and putting
// it into a job's records.

#include <QString>
#include <QStringList>

// A DBL is accepted above 5.00 mm and below 30.00 mm (hundredths, both ends excluded).
constexpr int dbllowestrefused = 500;
constexpr int dblhighestrefused = 3000;
bool dblinrange(int hundredths);
// "The DBL must be above 5.00 and below 30.00 mm", with the user's decimal mark.
QString dblrangemessage();

// A typed DBL read for a job.
struct dblentry {
    enum class tstatus {
        empty,      // nothing typed: nothing to do
        invalid,    // not a number, or zero
        outofrange, // a number outside the accepted range
        accepted
    };
    tstatus status = tstatus::empty;
    int hundredths = 0;
    QString value; // the record value written for an accepted DBL, "." as decimal mark
};

// The first "," of the text stands for the program's decimal mark; the text is then read as
// millimetres.
dblentry readdblentry(const QString &text);

// Replaces the value of the first DBL record, else inserts "DBL=<value>" before the first TRCFMT
// record, else appends it.
void setjobdbl(QStringList &records, const QString &value);
