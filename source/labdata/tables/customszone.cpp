/*
 * Works out which customs protocol a shipment follows. An address is first reduced to a zone from
 * its country code and postcode, and zoneprotocol then looks up the pair of zones. The functions
 * keep no state.
 */
#include "labdata/tables/customszone.h"

#include "foundation/textroutines.h"

// The order must follow tcustomsprotocol, since the code is the index: cpgbtoeu is 3 and gives "GB
// to EU". Code 0 has an empty name.
const std::array<QString, 8> customsprotocolnames = {
    QString(),
    QStringLiteral("Export"),
    QStringLiteral("GB to NI"),
    QStringLiteral("GB to EU"),
    QStringLiteral("NI to GB"),
    QStringLiteral("NI to EU"),
    QStringLiteral("EU to GB"),
    QStringLiteral("EU to NI"),
};

bool iseucountry(const QString &code)
{
    static const char *const members[] = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI",
                                          "FR", "DE", "GR", "HU", "IE", "IT", "LV", "LT", "LU",
                                          "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE"};
    for (const char *m : members) {
        if (code == QLatin1String(m)) {
            return true;
        }
    }
    return false;
}

// "GBR" is cut to "GB". Letter case is left alone, and iseucountry matches upper case only.
QString normcountrycode(const QString &code)
{
    const QString two = code.left(2);
    if (two.isEmpty() || two == QLatin1String("UK")) {
        return QStringLiteral("GB");
    }
    return two;
}

QString addresszone(const QString &postcode, const QString &countrycode)
{
    if (countrycode == QLatin1String("GB")) {
        return samestart(postcode, QStringLiteral("BT")) ? QStringLiteral("NI") : QStringLiteral("GB");
    }
    return iseucountry(countrycode) ? QStringLiteral("EU") : countrycode;
}

// "UK" with a BT postcode becomes "GB" first and then "NI"; addresszone alone would return "UK".
QString postcodezone(const QString &postcode, const QString &countrycode)
{
    return addresszone(postcode, normcountrycode(countrycode));
}

int zoneprotocol(const QString &fromzone, const QString &tozone)
{
    // This comes before the table so that two equal zones outside it, such as "US" and "US", do
    // not fall through to cpexport.
    if (fromzone == tozone) {
        return cpnone;
    }
    struct tpair {
        const char *from;
        const char *to;
        int protocol;
    };
    // Direction counts, so each pair is listed both ways.
    static const tpair pairs[] = {{"GB", "NI", cpgbtoni}, {"GB", "EU", cpgbtoeu}, {"NI", "GB", cpnitogb},
                                  {"NI", "EU", cpnitoeu}, {"EU", "GB", cpeutogb}, {"EU", "NI", cpeutoni}};
    for (const tpair &p : pairs) {
        if (fromzone == QLatin1String(p.from) && tozone == QLatin1String(p.to)) {
            return p.protocol;
        }
    }
    return cpexport;
}
