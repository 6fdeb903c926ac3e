#pragma once
// Customs zones of addresses and the customs protocol of a shipment between two zones.
//
// A zone is a two-letter text: "GB" (Great Britain), "NI" (Northern Ireland, a GB address whose postcode
// starts with BT), "EU" (a member state of the European Union) or any other country code standing for
// itself. A shipment between two zones follows one of the protocols below; 0 means no border is crossed.

#include <QString>

#include <array>

enum tcustomsprotocol : int {
    cpnone = 0,   // both ends in the same zone
    cpexport = 1, // any pair not listed below
    cpgbtoni = 2,
    cpgbtoeu = 3,
    cpnitogb = 4,
    cpnitoeu = 5,
    cpeutogb = 6,
    cpeutoni = 7,
};

// The display names of the protocols, indexed by their code.
extern const std::array<QString, 8> customsprotocolnames;

// One of the 27 member codes (upper case, exactly).
bool iseucountry(const QString &code);
// The first two characters; an empty code and "UK" give "GB".
QString normcountrycode(const QString &code);
// The zone of an address whose country code is already normalised.
QString addresszone(const QString &postcode, const QString &countrycode);
// The zone of an address with its country code as typed.
QString postcodezone(const QString &postcode, const QString &countrycode);
// The protocol of a shipment from the first zone to the second.
int zoneprotocol(const QString &fromzone, const QString &tozone);
