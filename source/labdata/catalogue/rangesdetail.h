#pragma once
// Lens range items: the limits of one lens product in one diameter (adds, decentration, prism, the
// sphere and cylinder rectangles it is made in, or the base curves of a semi-finished range).

#include <QChar>
#include <QString>
#include <QStringList>

// Field delimiter of range lines.
extern QChar rangesdelimiter;

// One rectangle of the power chart: "startsph:startcyl:endsph:endcyl:form" in dioptres.
class rangeitemdefn
{
public:
    int instartsph = 0;
    int instartcyl = 0;
    int inendsph = 0;
    int inendcyl = 0;
    QString inform;

    void rangeitemdecode(const QString &text);
    QString rangeitemencode() const;
    bool different(const QString &text) const;
};

// True when the first text is empty or equals the second, letter case ignored.
bool sametextornull(const QString &first, const QString &second);

class rangesdetaildefn
{
public:
    rangesdetaildefn() = default;

    QString incode;
    QString india;
    QString inlowadd1, inuppadd1;
    QString inlowadd2, inuppadd2;
    QString infitth;
    QString infittv;
    QString ininset;
    QString inprism;
    QString inrangetype; // "F" finished, "S" semi-finished
    QString inrangestr;  // "|"-joined range items, or base curves of a semi-finished range
    QStringList rangelist;
    bool inprismfordecentration = false;
    bool inbotheyes = false;
    bool indesigndecentre = false;
    QString inprismfordecentrationstr;
    QString insupplier;
    QString inpowerstep; // steps per dioptre: "4" quarters, "8" eighths
    QString inMOQ;

    void clear();
    void clearranges();
    void rangesdecode(const QString &line);
    QString rangesencode() const;
    void simplerangesdecode(const QString &line);
    static QString maketitlestring(QChar delimiter);

    bool finishedrange() const { return inrangetype == QLatin1String("F"); }
    bool semifinishedrange() const { return inrangetype == QLatin1String("S"); }
    bool Addinrange(int add) const;
    QString cataloguediameter(int lensform) const;
    QString cleanpowerstep() const;
    void makepowerstep(const QString &step);
    void fixrangedata();

    bool extractpowerranges(int &minpower, int &maxpower, int &maxcyl, int &minpowerm, int &maxpowerm) const;
    bool extractrangedata2(int &minadd, int &maxadd, int &minpower, int &maxpower, int &maxcyl,
                           int &minpowerm, int &maxpowerm) const;
    void extractrangedata(int &minadd, int &maxadd, int &minpower, int &maxpower, int &maxcyl) const;
    // The bounds of both add ranges in hundredths (0 where empty); true when any range item is held.
    bool extractrangedataadds(int &minadd1, int &maxadd1, int &minadd2, int &maxadd2, int &minpower,
                              int &maxpower, int &maxcyl, int &minpowerm, int &maxpowerm) const;
    void findbaseadd(QStringList &baselist, QStringList &addlist) const;
    void setadd(int add);
    void setbase(const QString &base);
};
