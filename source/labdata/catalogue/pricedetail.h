#pragma once
// The price item: one product's price for one price list, a single price or a grid of prices by
// sphere and cylinder band, with its discounts and the power, cylinder, add and prism limits.

#include <QChar>
#include <QString>
#include <QStringList>

// Field delimiter of price lines.
extern QChar pricedelimiter;

class pricedetaildefn
{
public:
    pricedetaildefn() = default;

    QString incustomerid;
    QString inproductid;
    QString inproductsize;
    QString indateid;
    QString indaterange;
    QString inpricegrid; // "sphere axis|cylinder axis", each ":"-joined; empty for a single price
    QString inprices;    // the single price, or "|"-joined rows of ":"-joined prices
    QString indiscounts;
    int inminpower = 0;
    int inmaxpower = 0;
    int inmaxcyl = 0;
    int inminadd = 0;
    int inmaxadd = 0;
    int inprism = 0;
    QString inextrasprefix;
    QString inpricedescrip;

    void clear();
    void pricedecode(const QString &line);
    QString priceencode() const;
    void simplepricedecode(const QString &line, QStringList &fields);
    static QString maketitlestr(QChar delimiter);

    void checksingleprice();
    void increaseprices(double increase, bool fixed, double roundingstep);
    void updategrid(int sph, int cyl);
    void updateprice(int sph, int cyl, int price);
    void updaterange(int minpower, int maxpower, int cyl, int minadd, int maxadd);
};
