#pragma once
// The contact-lens item: one contact-lens product as a line of 22 fields with a delimiter of its own.

#include <QChar>
#include <QString>

class contactlensdefn
{
public:
    contactlensdefn() = default;

    QString SupplyType;
    QString ProductGroupA;
    QString ProductGroupB;
    QString Visiontype;
    QString PowerGroup;
    QString Productclassification;
    QString Material;
    QString Manufacturer;
    QString ProductBrand;
    QString Description;
    QString RetailCode;
    QString ProductSize;
    QString BaseCurve;
    QString Diameter;
    QString Colour;        // as written, possibly with a code in square brackets
    QString Colourcode;    // the code from the brackets; not written
    QString ColourDescrip; // the colour without the bracketed code; not written
    QString ANA;           // retail price text
    double Cost = 0;
    QString SupplierCode;
    QString WarehouseCode;
    int DeliveryDays = 0;
    bool TextAdd = false;
    bool Discontinued = false;
    QChar contactlensdelim = QLatin1Char(',');

    void clear();
    void contactlensdecode(const QString &line);
    QString contactlensencode() const;
    QString maketitlestring() const;
    void copydata(const contactlensdefn &other);

    bool ActiveItem() const { return !Discontinued; }
    int lensform() const;
    QString convertadd(const QString &add) const;
    bool matchfilter(const QString &supplier, const QString &visiontype, const QString &powergroup,
                     const QString &classification, const QString &brand) const;
};
