/*
 * Turns the feature discount rules into a look-up from rule key to discount group, along with the
 * set of groups in use. load finds and reads the file, then hands its lines to loadlines, which
 * rebuilds both from scratch and sets the flag that lets later calls of load return at once.
 */
#include "zyfeaturediscobj.h"

#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/framedetail.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/treatdetail.h"
#include "labdata/config/zycommon.h"

zyfeaturediscobj::zyfeaturediscobj()
    : ld(std::make_unique<lens_detaildefn>()), td(std::make_unique<treatdetaildefn>()),
      fm(std::make_unique<framedetaildefn>())
{
    featurekeynv.upcasename = true;
    discountusedlist.setsorted(true);
    discountusedlist.setduplicates(tstringlist::tduplicates::ignore);
}

// Defined here, where the three item types are complete; the header only declares them, and
// unique_ptr needs the full type to delete its object.
zyfeaturediscobj::~zyfeaturediscobj() = default;

void zyfeaturediscobj::load()
{
    if (featurecsvloaded) {
        return;
    }
    // An unset folder means the working folder, as for the other list files.
    QString folder = featurediscfolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('\\');
    }
    featurecsvname = folder + QStringLiteral("FeaturesDiscount.csv");
    loadlistfromfile(featurecsvlist, featurecsvname);
    loadlines(featurecsvlist);
}

bool zyfeaturediscobj::loadlines(const QStringList &lines)
{
    featurecsvloaded = false;
    featurekeynv.clear();
    discountusedlist.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A blank line (often the file's last) is no rule.
        if (trimblanksandcontrols(lines.at(i)).isEmpty()) {
            continue;
        }
        fd.decode(lines.at(i));
        featurekeynv.setnamevalue(fd.makekey(), fd.indiscgroup);
        // A line without a group still counts as a rule; only the list of groups leaves it out.
        if (!fd.indiscgroup.isEmpty()) {
            discountusedlist.add(fd.indiscgroup);
        }
        featurecsvloaded = true;
    }
    return featurecsvloaded;
}
