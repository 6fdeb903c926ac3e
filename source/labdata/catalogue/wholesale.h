#pragma once
// Lines that describe goods rather than catalogue products: wholesale lens order lines, wholesale stock
// lines and semi-finished blank stock lines, all comma-separated; and the size corrections by frame kind.

#include <QString>
#include <QStringList>

class wlcorderdefn
{
public:
    wlcorderdefn() = default;

    QStringList orderlist;
    QString inprodcode;
    QString inqty;
    QString inpatient;
    QString insph; // dioptres, decimal text
    QString incyl;
    QString india;
    QString indescrip;
    QString ineye; // "R", "L", or "B" for a semi-finished blank
    QString inopccode;
    QString instatus;

    void clear();
    void clearOPC();
    void copyover(const wlcorderdefn &other);
    void wlcdecode(const QString &line);
    QString wlcencode() const;
    QString makeid() const;
    bool semifinished() const;
};

class wholesaledetaildefn
{
public:
    QString incategory; // "L" lens, "C", "F" frame
    QString incode;
    QString indescrip;
    QString indetail; // fixed-position detail text, laid out by category
    QString inrefer;
    QString inqty;
    QString inopc;
    QString inbin;

    void clear();
    void copyover(const wholesaledetaildefn &other);
    void wholesaledecode(const QString &line);
    QString wholesaleencode() const;
    static QString encodelensdetail(int diameter, int sphere, int cylinder);
    void decodelensdetail(int &diameter, int &sphere, int &cylinder) const;
    void generaldecode(QString &a1, QString &a2, QString &a3, QString &a4, QString &a5) const;
};

class sflinedefn
{
public:
    QString inmanuf;
    QString incode;
    QString india;
    QString inbase;
    QString inadd;
    QString ineye;
    QString inopc;
    QString inbramwyn; // the inventory program's code
    QString inponum;
    QString inpoline;
    QString inactual;
    QString inengine;
    QString incost;
    QString inmessage;

    void clear();
    void sflinedecode(const QString &line);
    QString sflineencode() const;
};

struct shapecorrdefn {
    QString plasticcorr;
    QString metalcorr;
    QString rimlesscorr;
    QString supracorr;
};
