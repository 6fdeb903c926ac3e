#pragma once
// The lens item: one lens product of the catalogue as one comma-separated line of 22 fields, with its
// tests on the material, its default Abbe number and density by index band, and its catalogue
// membership (entries "#ids" and "!ids" of the application field).

#include <QChar>
#include <QString>
#include <QStringList>

// Field delimiter of lens lines.
extern QChar lensdelimiter;

// Abbe number and density by material class ("O"/"P" organic, else mineral), index x 1000 and colour;
// empty outside every band.
QString defaultabbe(const QString &organicmineral, const QString &index, const QString &colour);
QString defaultdensity(const QString &organicmineral, const QString &index, const QString &colour);

class lens_detaildefn
{
public:
    lens_detaildefn() = default;

    QString incode;
    QString inrefindex; // index x 1000 as a whole-number text
    QString inlensform;
    QString inarcoat;
    QString inhardcoat;
    QString inuv;
    QString intint;
    QString inorganicmineral;
    QString incoatreqd;
    QString inmanuf;
    QString inminfittht;
    QString infitthtfromtop; // with its leading "-"
    QString inminframeb;
    QString inmaterial;
    QString incolour;
    QString indesign;
    QString instyle;
    QString indescrip;
    bool inmulticorridor = false;
    QString inabbe;
    QString indensity;
    bool inremoteedge = false;
    bool inremoteedgeonly = false;
    QString inframefamily;
    QString inapplication; // ":"-joined product letters and catalogue entries
    QString indays;
    QString incolourcode;
    bool setdefaults = false;

    void clear();
    void lensdecode(const QString &line);
    QString lensencode();
    void simplelensdecode(const QString &line);
    static QString maketitlestring(QChar delimiter);
    void Copyfrom(const lens_detaildefn &other);

    QString basematerial() const;
    QString indexto2dp() const;
    QString basematerialrounded() const;
    int refindexasint() const;
    bool glasslens() const;
    bool plasticlens() const;
    bool polylens() const;
    bool trivexlens() const;
    bool transitionlens() const;
    bool polarisedlens() const;
    bool flexiblematerial() const;
    bool IsStock() const;
    static QString findextdiscount(const QString &basediscountid, const lens_detaildefn &lens);

    bool UseinQuarendel() const;
    bool UseinTellavar() const;
    bool UseinBramwyn() const;
    bool UseinInventory() const;
    bool Discontinued() const;

    void addcatalogue(const QString &ids);
    void removecatalogue(const QString &id);
    void clearcatalogue();
    QString getcatalogue() const;
    void getcatalogues(QStringList &included, QStringList &excluded) const;
    void setcatalogues(const QStringList &included, const QStringList &excluded);
    bool catalogueset(const QString &id) const;
};

// Catalogue membership on any ":"-joined field (the frame item keeps its own field).
namespace cataloguemembership
{
bool isset(const QString &field, const QString &id);
QString get(const QString &field);
void getall(const QString &field, QStringList &included, QStringList &excluded);
void setall(QString &field, const QStringList &included, const QStringList &excluded);
void add(QString &field, const QString &ids);
void remove(QString &field, const QString &id);
void clear(QString &field);
} // namespace cataloguemembership
