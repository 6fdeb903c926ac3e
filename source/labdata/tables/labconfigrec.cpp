/*
 * Fills the laboratory's configuration record from the settings table and uses it to decide
 * whether a delivery to a customer's address is an export. readsetting settles on one table, then
 * looks up key after key, each with its own default, and derives the country code and customs zone
 * from values it has just read. The customs methods rely on that zone and on the export flag, so
 * readsetting has to run before them.
 */
#include "labdata/tables/labconfigrec.h"

#include "foundation/conversions.h"
#include "foundation/systemqueries.h"
#include "labdata/tables/customszone.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlsetting.h"

namespace
{

// The value of the settings row for a key, or the fallback when no row's key starts with it. The table's
// look-up takes the first row whose key merely starts with the key, so "LabCountry" could read the
// "LabCountryCode" row although a "LabCountry" row exists further on: an exact row is looked for then.
QString settingvalue(TDBSetting *settings, const QString &key, const QString &fallback)
{
    if (!settings || !settings->cds) {
        return fallback;
    }
    settings->findrecord(key);
    if (!settings->pp) {
        return fallback;
    }
    settings->readrecord();
    if (!settings->pp) {
        return fallback;
    }
    if (settings->Settingrec.ID.compare(key, Qt::CaseInsensitive) != 0 &&
        settings->cds->locate(settingkeyfield, {key}, true, false)) {
        settings->readrecord();
    }
    // A row with an empty setting gives empty text, not the fallback. When no exact row is found,
    // the longer row read first still supplies the value.
    return settings->Settingrec.Setting;
}

} // namespace

void tlabconfigrec::clear()
{
    labname.clear();
    labadd1.clear();
    labadd2.clear();
    labtown.clear();
    labweb.clear();
    labeori.clear();
    labtele.clear();
    labfax.clear();
    labvat.clear();
    labemail.clear();
    labpostcode.clear();
    LabCountry.clear();
    SetCountrycode.clear();
    ImpliedCountrycode.clear();
    excludepostage = false;
    excludezeroqty = false;
    wantedmessage.clear();
    separatesize = false;
    gapbetweenproducts = false;
    PordContactTitle.clear();
    PordContactFirstName.clear();
    Pordcontactlastname.clear();
    PordcontactTele.clear();
    PordcontactMobile.clear();
    PordContactemail.clear();
    VATZeroRate = 0;
    // 2000 hundredths are 20 percent, the same rate readsetting takes when the table has no
    // VATStandard row.
    VATStandardRate = 2000;
    VATOther1Rate = 0;
    VATOther2Rate = 0;
    VATZeroPostRate = 0;
    VATStandardPostRate = 2000;
    VATOther1PostRate = 0;
    VATOther2PostRate = 0;
    VATStandardcode = QStringLiteral("S1");
    VATZerocode = QStringLiteral("S0");
    VATOther1code = QStringLiteral("S2");
    VATOther2code = QStringLiteral("S3");
    CalcSettlefromgoods = false;
}

// Members without a key here, such as excludepostage, separatesize and the cylinder flags, keep
// the values they had before the call.
void tlabconfigrec::readsetting(TDBSetting *settings)
{
    if (!settings && QVLDataModule) {
        settings = QVLDataModule->DBSetting.get();
    }
    const auto value = [settings](const char *key, const QString &fallback = QString()) {
        return settingvalue(settings, QString::fromLatin1(key), fallback);
    };
    const auto rate = [&value](const char *key, const QString &fallback) {
        return strtohundredths(value(key, fallback));
    };

    labname = value("Labname");
    labadd1 = value("Labadd1");
    labadd2 = value("Labadd2");
    labtown = value("Labtown");
    labpostcode = value("Labpostcode");
    LabCountry = value("LabCountry");
    // LabCountry has to be read first, because it stands in for a missing LabCountryCode row; the
    // zone on the next line in turn needs both the postcode and this code.
    SetCountrycode = normcountrycode(value("LabCountryCode", LabCountry));
    ImpliedCountrycode = postcodezone(labpostcode, SetCountrycode);
    labtele = value("Labtele");
    labfax = value("Labfax");
    labemail = value("Labemail", QStringLiteral(" "));
    labvat = value("Labvat");
    labweb = value("Labweb");
    labeori = value("LabEORI");

    PordContactTitle = value("PordcontactTitle");
    PordContactFirstName = value("PordcontactFirstName");
    Pordcontactlastname = value("PordcontactLastName");
    PordcontactTele = value("PordcontactTele");
    PordcontactMobile = value("PordcontactMobile");
    PordContactemail = value("PordcontactEmail");

    wantedmessage = value("Labwantedmessage", QStringLiteral("Wanted Date "));
    useglazingshape = value("PrintUseGlazingShape") == QLatin1String("1");
    Finishedmess = value("OrderPrintMess_Finished", QStringLiteral("Finished"));
    Inhousemess = value("OrderPrintMess_Inhouse", QStringLiteral("Inhouse"));
    Orderedinmess = value("OrderPrintMess_Orderedin", QStringLiteral("Ordered"));
    TrafficNorestrictionsmess = value("TrafficNoRestrictions");
    TrafficNotSuitablemess = value("TrafficNotSuitable", QStringLiteral("Not suitable for driving"));
    TrafficDaytimeOnlymess = value("TrafficDaytimeOnly", QStringLiteral("Not suitable for driving at night"));

    VATZeroRate = rate("VATZero", QStringLiteral("0"));
    VATStandardRate = rate("VATStandard", QStringLiteral("20"));
    VATOther1Rate = rate("VATOther1", QStringLiteral("0"));
    VATOther2Rate = rate("VATOther2", QStringLiteral("0"));
    VATZeroPostRate = rate("VATZeroPost", QStringLiteral("0"));
    // Postage follows the standard rate unless it has a row of its own: a VATStandard of 17.5 is
    // held as 1750, goes back to text and becomes the default for postage.
    VATStandardPostRate = rate("VATStandardPost", hundredthstostr(VATStandardRate));
    VATOther1PostRate = rate("VATOther1Post", QStringLiteral("0"));
    VATOther2PostRate = rate("VATOther2Post", QStringLiteral("0"));

    VATStandardcode = value("InvTax1code", QStringLiteral("S1"));
    // The numbers in the keys do not follow the order of the rates: tax 1 is the standard code and
    // tax 4 the zero code.
    VATZerocode = value("InvTax4code", QStringLiteral("S0"));
    VATOther1code = value("InvOther1taxcode", QStringLiteral("S2"));
    VATOther2code = value("InvOther2taxcode", QStringLiteral("S3"));
    CalcSettlefromgoods = value("INVCalcSettfromGoods", QStringLiteral("0")) == QLatin1String("1");

    // Only a laboratory that makes its own customs declarations treats a shipment as an export; the older
    // key "LabHasNoExport" no longer decides.
    labhasnoExport =
        !(value("LabMakesCustomsDec", QStringLiteral("0")) == QLatin1String("1") || indebugger());

    // A glazing folder or extension set before the call is lost, so both have to be set after it.
    glazingfolder.clear();
    glazingext.clear();
}

int tlabconfigrec::findcustomsprotocol(const QString &cust_postcode, const QString &custcountrycode) const
{
    return zoneprotocol(ImpliedCountrycode, postcodezone(cust_postcode, custcountrycode));
}

// The flag is tested first, so no zone is worked out for a laboratory without exports. After
// readsetting the flag is false only when LabMakesCustomsDec is 1 or indebugger returns true.
bool tlabconfigrec::exportcustomer(const QString &cust_postcode, const QString &custcountrycode) const
{
    return !labhasnoExport && findcustomsprotocol(cust_postcode, custcountrycode) != cpnone;
}
