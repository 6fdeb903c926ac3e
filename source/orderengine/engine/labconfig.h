#pragma once
// Laboratory-wide limits the order checks read, set when the engine reads the laboratory configuration
// ("Labconfig.data"). They start with the values below and keep them when a key is missing.

#include <QString>

extern int defmaxprism;     // whole prism dioptres; 10
extern int minhtallowance;  // 1/100 mm; 0
extern int supralimitmin;   // 1/100 dioptre; -9999
extern int supralimitmax;   // 1/100 dioptre; 0
extern int maxsafetypower;  // 1/100 dioptre; 3000
extern int minsafetypower;  // 1/100 dioptre; -3000
extern int maxsafetycyl;    // 1/100 dioptre; 1200
extern double axisrounding; // 1.0

// Puts every limit above back to its start value.
void resetlablimits();

// The deployment's defaults of two addresses of the configuration.
inline constexpr const char *labdefaultfrommail = "orders@orbilex.example";
inline constexpr const char *labdefaultcookieurl = "https://www.orbilex.example/cookie-policy.html";

// Configured values held by the product data store (the first four) and the order record
// (Allow_AddonSV); the engine keeps them here and hands them on when those exist.
struct tlabproductsettings {
    QString ClearColourDescrip;
    bool AllowAddonSV = true;
    bool Twolevelclassification = false;
    bool Productioncodesenabled = false;
    bool Allow_AddonSV = true;
};
