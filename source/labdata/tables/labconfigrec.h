#pragma once
// The laboratory's own identity and invoicing settings (address, contacts, VAT rates and codes, order
// print and traffic messages) as order prints, invoices and customs decisions need them, read from the
// laboratory database's settings table. Rates are hundredths of a percent.

#include <QString>

class TDBSetting;
class tnamevaluelist;

class tlabconfigrec
{
public:
    QString labname;
    QString labadd1;
    QString labadd2;
    QString labtown;
    QString labweb;
    QString labeori;
    QString labtele;
    QString labfax;
    QString labvat;
    QString labemail;
    QString labpostcode;
    QString LabCountry;
    // The laboratory's country code, normalised ("UK" and empty become "GB").
    QString SetCountrycode;
    // The laboratory's customs zone, from its postcode and country code.
    QString ImpliedCountrycode;
    bool excludepostage = false;
    bool excludezeroqty = false;
    QString wantedmessage;
    bool separatesize = false;
    // The laboratory makes no customs declarations itself, so nothing counts as an export.
    bool labhasnoExport = false;
    bool alwaysminuscyl = false;
    bool alwayspluscyl = false;
    bool gapbetweenproducts = false;
    QString PordContactTitle;
    QString PordContactFirstName;
    QString Pordcontactlastname;
    QString PordcontactTele;
    QString PordcontactMobile;
    QString PordContactemail;
    QString glazingfolder;
    QString glazingext;
    bool useglazingshape = false;
    QString Finishedmess;
    QString Inhousemess;
    QString Orderedinmess;
    QString TrafficNorestrictionsmess;
    QString TrafficNotSuitablemess;
    QString TrafficDaytimeOnlymess;
    int VATZeroRate = 0;
    int VATStandardRate = 0;
    int VATOther1Rate = 0;
    int VATOther2Rate = 0;
    int VATZeroPostRate = 0;
    int VATStandardPostRate = 0;
    int VATOther1PostRate = 0;
    int VATOther2PostRate = 0;
    QString VATStandardcode;
    QString VATZerocode;
    QString VATOther1code;
    QString VATOther2code;
    bool CalcSettlefromgoods = false;
    // Country names by code; the record does not own it.
    tnamevaluelist *Countrynamelist = nullptr;

    // Empties the identity, contacts and layout flags and sets the standard rates and tax codes; the
    // export flag, the cylinder flags, the glazing settings and the messages stay as they are.
    void clear();
    // Loads the record from the settings table: a key matches the first row whose key starts with it
    // (letter case ignored), a row holding exactly the key wins over a longer one, and a key without a
    // row gives its default. Without a settings object the one of the program's data module is used;
    // with none at all every key takes its default.
    void readsetting(TDBSetting *settings = nullptr);
    // The customs protocol of a shipment from the laboratory to the customer's address.
    int findcustomsprotocol(const QString &cust_postcode, const QString &custcountrycode) const;
    // The laboratory exports and the customer lies in another customs zone.
    bool exportcustomer(const QString &cust_postcode, const QString &custcountrycode) const;
};
