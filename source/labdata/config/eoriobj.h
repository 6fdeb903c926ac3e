#pragma once
// Customs (EORI) commodity lines: the goods of each despatched job classed by commodity (lenses by
// country of origin, spectacles, sunglasses, empty frames, semi-finished and finished lenses, cases,
// cloths, cleaners, frame parts), totalled per class, and turned into the commodity codes and
// descriptions of a customs area.
//
// Customs areas and boxes come from the laboratory's customer table, origins and commodity codes from
// its settings ("EORIOrigin" + manufacturer, "EORICode" + area + class). The order engine hands over
// its product data and the current order and job through teoriorderdata.

#include "foundation/namevaluelist.h"
#include "foundation/stringlists.h"
#include "labdata/catalogue/sales.h"

#include <QString>
#include <QStringList>

class lens_detaildefn;
class framedetaildefn;
class TDBorder;
class TDBJobs;

// What the customs lines read of the order engine: its product data and the order and job in hand.
class teoriorderdata
{
public:
    virtual ~teoriorderdata() = default;
    // The lens catalogue lines, the first being a header.
    virtual QStringList lenslist() = 0;
    virtual bool readlens(const QString &code, lens_detaildefn &lens) = 0;
    virtual bool readframe(const QString &code, framedetaildefn &frame) = 0;
    // The current order's supplier code.
    virtual QString suppliercode() = 0;
    // The current job row's price data ("|"-separated price lines) and job data (name=value lines).
    virtual QString jobpricedata() = 0;
    virtual QString jobdata() = 0;
    // The wholesale lines of the current job, one per price line, in the same order.
    virtual QStringList wholesalelist() = 0;
};

// The order and job in hand read from the data module's orders and jobs tables (their current records);
// the product data stays the order engine's to give.
class teoridatamoduleorder : public teoriorderdata
{
public:
    const TDBorder *order = nullptr;
    const TDBJobs *jobs = nullptr;

    QString suppliercode() override;
    QString jobpricedata() override;
    QString jobdata() override;
};

class TEoriobj
{
public:
    TEoriobj();
    TEoriobj(const TEoriobj &) = delete;
    TEoriobj &operator=(const TEoriobj &) = delete;

    QStringList originlist;       // origins in use, one per manufacturer (may repeat)
    QStringList manuforiginlist;  // manufacturer=origin
    tstringlist arealist;         // sorted, duplicates ignored
    tnamevaluelist areanv;        // area -> ";"-list of accounts
    tnamevaluelist areabox;       // area:box -> ";"-list of accounts
    tnamevaluelist commoditiesnv; // area + class code -> code:description
    tsalelistobj sales;
    tsalesobj *SO = nullptr; // the line last read from sales
    QString plasticframestr, plasticcoldstr, plasticsafetystr;
    double totalnett = 0;
    int totalqty = 0;
    QString plinenostr, pcodestr, pdescripstr, pqtystr, pnettstr;

    void generateareas(teoriorderdata &qvldata);
    void loadorigins(teoriorderdata &qvldata);
    void loadcommodities();
    QString getorigin(const QString &manuf) const;
    void findcommodity(const QString &areacode, const QString &classcode, QString &usedescrip,
                       QString &usecode) const;
    static QString finddescripforcode(const QString &acode);
    void processjob(teoriorderdata &qvldata);
    void getcommoditycodes(const QString &areacode);
    // Merges parallel lists (codes, descriptions, quantities, prices) into "code=description;qty;value"
    // lines of the summary. A line that does not read stops the merge.
    static void makeEoriSummary(const QStringList &EoriCodes, const QStringList &EoriDescrip,
                                QStringList *EoriSummaryList, const QStringList &QtyList,
                                const QStringList &PricesList);
    void clearsales();
    void clearoutputs();

private:
    void addclass(const QString &classcode, int jobs, double value);
};
