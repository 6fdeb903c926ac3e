#pragma once
// The bulk sales-order file for the partner Rhein: one sales order whose header names the current
// order's customer and job reference and whose lines are the order's wholesale lines, each with a
// stock code, warehouse "01" and a quantity.

#include <QString>
#include <QStringList>

// What the builder takes of the current order: the customer number, the job reference and the
// wholesale lines (comma-separated wholesale order lines, in list order).
struct trheinbulkorder {
    QString cusno;
    QString jobreference;
    QStringList wholesalelist;
};

// Builds the message for the order and writes it, prefixed, to edifilename; enteredyymmdd is the order
// date as YYMMDD. False when building broke off or the file could not be written (its code is then in
// lastfileerror).
bool makerheinbulkxml(const trheinbulkorder &order, const QString &edifilename, const QString &enteredyymmdd);

// Hundredths with a sign and at least three digits: -2.25 gives -225, 0.5 +050, "" +000.
QString bulksignedvalue(const QString &text);
// Hundredths with at least three characters: 0.75 gives 075, 2 gives 200, -0.05 gives -05.
QString bulkunsignedvalue(const QString &text);
// YYMMDD as 20YY-MM-DD.
QString bulkorderdate(const QString &text);
// The stock code of one wholesale line.
QString bulkstockcode(const QString &wholesaleline);
