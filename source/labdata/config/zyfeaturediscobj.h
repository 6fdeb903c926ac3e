#pragma once
// Feature discounts: "FeaturesDiscount.csv" in the feature-discount folder maps lens, treatment, frame
// and extra features to discount groups. A header line, then one rule per line (source, style, design,
// material, colour, discount group), read on first use.

#include "foundation/namevaluelist.h"
#include "foundation/stringlists.h"
#include "labdata/catalogue/featuredisc.h"

#include <QString>
#include <QStringList>

#include <memory>

class lens_detaildefn;
class treatdetaildefn;
class framedetaildefn;

class zyfeaturediscobj
{
public:
    zyfeaturediscobj();
    ~zyfeaturediscobj();
    zyfeaturediscobj(const zyfeaturediscobj &) = delete;
    zyfeaturediscobj &operator=(const zyfeaturediscobj &) = delete;

    // Reads the file unless it was read already. A missing file, or one with no rule, leaves the object
    // unloaded, so the next call tries again.
    void load();
    // The rules of the file's lines (the first is the header); false when there is none.
    bool loadlines(const QStringList &lines);

    QStringList featurecsvlist;
    QString featurecsvname;
    bool featurecsvloaded = false;
    featurediscdefn fd; // the rule being read
    // Items the order engine fills while it matches an order against the rules.
    std::unique_ptr<lens_detaildefn> ld;
    std::unique_ptr<treatdetaildefn> td;
    std::unique_ptr<framedetaildefn> fm;
    tnamevaluelist featurekeynv;  // rule key (upper case) = discount group
    tstringlist discountusedlist; // the discount groups in use, sorted, each once
};
