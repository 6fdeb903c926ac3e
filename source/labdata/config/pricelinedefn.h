#pragma once
// One priced order line and its text form: nine fields joined with ":" (code, description, quantity,
// list price, discount, nett, price list, eye, cost). A field holding ":" is written in double quotes;
// an empty first field is written as one blank.

#include <QChar>
#include <QString>

class pricelinedefn
{
public:
    QString acode;
    QString adescrip;
    int aquant = 0;
    int adisc = 0;      // hundredths of a percent
    int apricelist = 0; // 0: none
    double alist = 0;   // list price
    double anett = 0;
    double acost = 0;
    QChar eyechar; // null: no eye

    // Fills every field from the text; fields the text lacks are empty or 0.
    void pricelinedecode(const QString &s);
    QString pricelineencode() const;
    // The nett amount from quantity, list price and discount, rounded to the cent.
    void calcnett();
    void clear();
    void copyover(const pricelinedefn &pr);
};
