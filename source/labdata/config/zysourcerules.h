#pragma once
// What the supplier source rules ask of the order being routed. The order engine fills it from its order
// input and hands over its two exclusion tests; a test left unset excludes nothing.

#include <QString>

#include <functional>

struct tsourceruleorder {
    // Lens codes of the two eyes: equal codes put both entered eyes under a rule's power limits.
    QString rlenscode, llenscode;
    // Sphere and cylinder texts in dioptres; an eye counts as entered when either is non-empty.
    QString rsph, rcyl, lsph, lcyl;
    // The order's not-wanted code.
    QString genNotWantedCode;
    // True when the order is excluded by a ";"-separated exclusion list.
    std::function<bool(const QString &exclusions)> considerexclusions;
    // True when the ordered features pass the feature exclusions ("HAS TINT", "HAS UV", ":"-separated).
    std::function<bool(const QString &features, const QString &exclusions, const QString &nullcode)>
        check_exclusions;

    bool rightentered() const { return !rsph.isEmpty() || !rcyl.isEmpty(); }
    bool leftentered() const { return !lsph.isEmpty() || !lcyl.isEmpty(); }
};
