#pragma once
// What the tracking-file reader of the order engine decides line by line: dates by their layout and
// which order of the account a tracking line's reference means.

#include <QString>
#include <QStringList>

// A tracking date as YYMMDD: DDMMYY, DDMMYYYY (as the converted layouts write it), DD/MM/YY or
// DD/MM/YYYY.
QString trackdatetoyymmdd(const QString &date);

// A tracking reference split into its main part M and second part S, with the job numbers it may
// stand for (N1 the main part as a number, N2 the number before a "-"; 0 for none).
struct tTrackreference {
    QString M, S;
    int N1 = 0;
    int N2 = 0;
};
tTrackreference splittrackreference(const QString &R);

// The index of the reference line ("reference;job number;entered") the reference R means, or -1.
// The exact reference wins; then a strong match (the reference, or main and second part against
// reference and job number), then the last line whose reference matches a part, then the last line
// whose job number is N1, then one whose job number is N2. The comparisons go to worklog.
int matchtrackreference(const QString &R, const QStringList &referencelines, QStringList &worklog);
