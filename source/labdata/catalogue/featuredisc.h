#pragma once
// Feature-discount rules, code pairs that may not be ordered together, and the parts of a prescription
// product. The first two are lines joined with the locale's list separator.

#include <QChar>
#include <QString>

struct featurediscdefn {
    QString inmanuf; // source
    QString instyle;
    QString indesign;
    QString inmaterial;
    QString incolour;
    QString indiscgroup;

    void clear() { *this = featurediscdefn(); }
    void decode(const QString &line);
    QString encode() const;
    // Frame and treatment rules are keyed by source and style, extras add the design, lenses all five.
    QString makekey() const;
    static QString maketitle();
};

struct excludecombodefn {
    QChar delim = QChar(0); // 0 means the list separator, set so on first use
    QString code1;
    QString code2;

    void clear();
    void decode(const QString &line);
    QString encode();
    QString makekey() const { return code1; }
    QString maketitle();
};

struct rxproductdefn {
    QString actioncode;
    QString lens;
    QString coat;
    QString tint;
    QString uv;

    void clear() { *this = rxproductdefn(); }
};
