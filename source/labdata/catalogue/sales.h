#pragma once
// Sales totals per code (list, nett, cost, postage, quantity, jobs), kept in a set sorted by code with a
// cursor to walk it.

#include "foundation/stringlists.h"

#include <QString>

#include <array>
#include <vector>

class tsalesobj
{
public:
    double alist = 0;
    double anett = 0;
    double acost = 0;
    double atypecost = 0;
    double apost = 0;
    int ajobs = 0;
    int aqty = 0;
    QString acode;
    int apricelist = 0;
    bool foc = false;
    std::array<int, 10> attr{}; // attributes 1 to 10

    void add(const tsalesobj &x);
    void clear();
    double margin() const { return anett - acost - atypecost; }
    void setattr(int attnum, int attval);
    void setfoc() { foc = true; }
    void update(int pqty, int pjobs, int ppricelist, const QString &pcode, double ppost, double pcost,
                double pnett, double plist);
    void update2(int pqty, int pjobs, int ppricelist, const QString &pcode, double ppost, double ptypecost,
                 double pcost, double pnett, double plist);
};

class tsalelistobj
{
public:
    tsalelistobj();

    tstringlist codelist; // sorted: "code=index|description"
    std::vector<tsalesobj> sales;
    int lastrow = -1;
    int currptr = 0;
    int salesptr = 0;
    double totalnett = 0;
    int totalqty = 0;
    QString salesdescrip;
    bool firsttimeonly = false;

    int findit(const QString &acode);
    int addcode(const QString &acode, const QString &adescrip);
    void update(const QString &acode, const QString &adescrip, int apricelist, int ajobs, int aqty,
                double apost, double acost, double anett, double alist);
    void update2(const QString &acode, const QString &adescrip, int apricelist, int ajobs, int aqty,
                 double apost, double atypecost, double acost, double anett, double alist);
    void copyover(tsalelistobj *dest) const;
    int count() const { return int(sales.size()); }
    bool deleted(int aptr) const;
    bool gotofirst();
    bool gotonext();
    bool gotoprev();
    bool gotolast();
    bool readcurrent(QString &pcode, QString &pdescrip, tsalesobj *&mysalesobj);
    void setlastrowasfoc();
    void setlastrowattribute(int attnum, int attval);
    bool reset();
    void decodeline(const QString &valstr);
    QString encodeline() const;
    // Removes a code: its totals are cleared and its line becomes a marker that the cursor skips.
    void clear(const QString &acode);

private:
    bool onvisibleline() const;
};
