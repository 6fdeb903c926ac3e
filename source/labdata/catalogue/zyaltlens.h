#pragma once
// The alternative lens choice: when the ordered lens cannot be made or supplied, the alternatives of
// each eye's lens, coat, tint and UV treatment are looked up in the laboratory's "Altlenslookup.txt"
// (name=value lines: "lens+coat", "lens+tint" or "lens" names list lens alternatives, a treatment code
// lists treatment alternatives; values are ":"-separated, a lens alternative being
// "lens[+coat[+tint[+UV]]]"). The object steps through them, skips lenses that do not suit the order,
// and writes the chosen lens and treatments, with their descriptions and lens data, into the order.
// Treatments that the chosen lens makes unnecessary (UV on a high-index, photochromic or polarised
// lens; tint on a photochromic or polarised one) are dropped.

#include "foundation/namevaluelist.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/treatdetail.h"

#include <QString>
#include <QStringList>

// One eye of the order input record as far as the choice reads and writes it.
struct taltlenseye {
    QString lenscode;
    QString coatcode;
    QString tintcode;
    QString uvcode;
    QString coatdescrip;
    QString tintdescrip;
    QString uvdescrip;
    QString usertintdescrip;
    QString lensdescrip;
    int lensform = 0;
    int refindex = 0; // index x 1000
    QString manufacturer;
    QString minfittht;
    QString fitthtfromtop;
    QString deliverydays;
    QString material; // "O" organic, "M" mineral: the first character of the lens's field
    QString family;
};

// What the choice needs of the order engine it works on: the order's two eyes, the not-wanted code and
// its message, and the product data's lens and treatment look-ups.
class taltlensengine
{
public:
    virtual ~taltlensengine() = default;
    virtual taltlenseye &eye(bool right) = 0;
    virtual QString notwantedcode() const = 0;
    // The message text in the user's language.
    virtual QString getmess(const QString &text) const = 0;
    // The lens of that code into the item; false (item unchanged) when the product data do not know it.
    virtual bool readlensdata(const QString &code, lens_detaildefn &item) = 0;
    // The treatment of that code; false for an empty or not-wanted code (item cleared) or an unknown one.
    virtual bool readtreatdata(const QString &code, treatdetaildefn &item) = 0;
    // Empty or the not-wanted code.
    bool nullcode(const QString &code) const { return code.isEmpty() || code == notwantedcode(); }
};

class tzyAltlensobj
{
public:
    // aqvl: the order engine worked on; labfilesfolder: the laboratory's list-file folder (with its
    // trailing delimiter) that loadrequestedlens reads the look-up file from when none was loaded.
    tzyAltlensobj(taltlensengine *aqvl, const QString &labfilesfolder);
    ~tzyAltlensobj() { done(); }
    tzyAltlensobj(const tzyAltlensobj &) = delete;
    tzyAltlensobj &operator=(const tzyAltlensobj &) = delete;

    taltlensengine *qvl = nullptr;
    bool loaded = false;
    bool simplemode = true;
    QString lasttimeerror;
    QString rreqlens, rreqcoat, rreqtint, rrequv;
    QString lreqlens, lreqcoat, lreqtint, lrequv;
    bool rchanged = false, lchanged = false;
    QStringList altlist;
    QStringList rAltItems, lAltItems;
    QStringList raltcoatitems, laltcoatitems, ralttintitems, lalttintitems, raltuvitems, laltuvitems;
    lens_detaildefn objlensdetail;
    treatdetaildefn objtreatdetail;
    int rselected = -1, lselected = -1;
    int rcoatselected = 0, lcoatselected = 0, rtintselected = 0, ltintselected = 0, ruvselected = 0,
        luvselected = 0;
    bool rcoatdrop = false, lcoatdrop = false, rtintdrop = false, ltintdrop = false, ruvdrop = false,
         luvdrop = false;
    bool rusertintdescripisset = false, lusertintdescripisset = false;
    QString notwantedmess;
    bool cleared = false;
    tnamevaluelist altnv;

    void done();
    // Reads "Altlenslookup.txt" from the folder once.
    void loadalternatives(const QString &afilesfolder);
    void loadrequestedlens();
    // The number of the next lens alternative, -1 when there is none.
    int nextchoice();
    void selectnext();
    void selectaltnext(int x);
    void setselection();
    void dropnotrequiredtreatments();
    void clear();

private:
    struct teyestate;
    teyestate state(bool right);
    void takerequested();
    void filleye(bool right);
    bool readlens(const QString &code);
    bool readtreat(const QString &code);
    bool suitable(const QString &alternative, const taltlenseye &order);
    void stepeye(bool right);

    QString m_labfilesfolder;
};
