#pragma once
// Treatments (coats, tints, UV filters, mirrors), tint families and lens-and-coating combinations, each
// one comma-separated catalogue line.

#include <QChar>
#include <QString>
#include <QStringList>

// Field delimiters of treatment and combination lines.
extern QChar treatdelimiter;
extern QChar combidelimiter;

class treatdetaildefn
{
public:
    treatdetaildefn() = default;

    QString incode;
    QString indescrip;
    QString intype;  // "0" anti-reflection, "1" hard coat, "2" tint, "3" UV, "4" mirror
    QString inbrand; // ":"-joined families
    QString inlabinfo;
    QString inorigtype; // the kind as read, before it became a digit; not written
    QString intintform; // only texts beginning with F, G, O or S are held
    QString intintcolour;
    QString intintpercent;
    QString incommercial;
    QString intraffic;
    QString inUVcode;
    // ";" once a line had to be split on the semicolon; character 0 until then.
    QChar useddelimiter = QChar(0);

    void clear();
    void copyfrom(const treatdetaildefn &other);
    void treatdecode(const QString &line);
    QString treatencode() const;
    static QString maketitlestring(QChar delimiter);

    bool isarcoat() const { return intype == QLatin1String("0"); }
    bool ishardcoat() const { return intype == QLatin1String("1"); }
    bool istint() const { return intype == QLatin1String("2"); }
    bool isuv() const { return intype == QLatin1String("3"); }
    bool ismirror() const { return intype == QLatin1String("4"); }
    bool iscoat() const { return isarcoat() || ishardcoat(); }
    // The family is one entry of the family list, letter case ignored.
    bool memberoffamily(const QString &family) const;

    // Fills empty and missing titles of a treatment file's first line; changed tells whether it did.
    static void checktitle(QStringList &lines, bool &changed);
};

struct tintfamilydefn {
    QString infamily;
    QString informs;
    QString incolours;
    QString inminpercent;
    QString inmaxpercent;

    void tintfamilydecode(const QString &line);
    QString tintfamilyencode() const;
};

class combidetaildefn
{
public:
    combidetaildefn() = default;

    QString incode;
    QString incombi; // lens code, "+", coating code
    QString indescrip;
    QString incombilens;
    QString incombicoat;

    void combidecode(const QString &line);
    QString combiencode();
};
