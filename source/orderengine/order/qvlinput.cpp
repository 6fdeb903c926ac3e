// The engine's side of the order input record: resetting it for a new order, and the small order
// questions that read it together with the laboratory's settings.

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"


namespace
{

constexpr int edifileformatbifocaloptical = 5; // optical diameter is the physical one on bifocals
constexpr int edifileformattrialframe = 12;
constexpr int edifileformatlenspairs = 21;

// The lens of a lens code through the product lookup (the current lenses first, then the first row
// the lens index names); the lens list is read on first use.
bool findorderlens(const tQVLDatadefn &engine, const QString &code, lens_detaildefn &item)
{
    // Without product data or with a blank code the lens counts as not found, and item keeps
    // whatever the caller put in it.
    tdataobj *data = engine.dataobj.get();
    if (!data || trimblanksandcontrols(code).isEmpty())
        return false;
    return data->Readlensdata(trimblanksandcontrols(code), item);
}

// The points on which MatchingPair compares two lenses. For a lens that is not found the index and
// design stay empty.
struct pairlens {
    QString refindex;
    QString design;
    bool stock = false;
};

// onlyfinished makes the lens stock even when the lookup finds no row for its code.
pairlens lensforpair(const tQVLDatadefn &engine, const QString &code, bool onlyfinished)
{
    pairlens result;
    lens_detaildefn item;
    const bool found = findorderlens(engine, code, item);
    if (found) {
        result.refindex = item.inrefindex;
        result.design = item.indesign;
    }
    result.stock = onlyfinished || (found && item.IsStock());
    return result;
}

} // namespace

// Settings that must outlive an order are copied out, the record is emptied, and they are put
// back. A new setting of that kind needs a line in both blocks, or it is lost at each reset.
void tQVLDatadefn::clearinputrec()
{
    const tDefaultsdefn defaults = inp.Inpdefaults;
    const bool allow0axis = inp.inpallow0axis;
    const double step = inp.pdstep;
    const bool needsasign = inp.inprxNeedsaSign;
    const bool checkdecpts = inp.inpcheckformatdecpts;
    const bool addisneeded = inp.inpaddisneeded;
    const bool minuscyl = inp.inprxminuscyl;
    const int minminusedge = inp.MinMinusEdge;

    inp.doneextraitems();
    inp.clear();

    inp.Inpdefaults = defaults;
    inp.inpallow0axis = allow0axis;
    inp.pdstep = step;
    inp.inprxNeedsaSign = needsasign;
    inp.inpcheckformatdecpts = checkdecpts;
    inp.inpaddisneeded = addisneeded;
    inp.inprxminuscyl = minuscyl;
    inp.MinMinusEdge = minminusedge;
    inp.frametypecode = frametypenone;

    if (inpshapelist)
        inpshapelist->clear();
    if (leftshapelist)
        leftshapelist->clear();
    inprangedatalist.clear();
    if (omafile)
        omafile->clear();
    // This flag follows from the laboratory's file format, so it is worked out again after the
    // clear instead of being saved with the settings above.
    if (Usersessiondata && Usersessiondata->LabEDIFileFormat == edifileformatbifocaloptical)
        inp.OpticalisPhysicalonbifo = true;
    wholesalelist.clear();
    // considerexclusions reads its product codes from these records, so rows left from the
    // previous order would be tested against the new one.
    if (dataobj) {
        for (contactlensdefn *cl : {&dataobj->RCLData, &dataobj->LCLData})
            cl->clear();
        for (lens_techdefn *tech : {&dataobj->RTechdata, &dataobj->LTechdata})
            tech->clear();
        for (lens_detaildefn *lens : {&dataobj->RLensData, &dataobj->LLensdata})
            lens->clear();
        for (treatdetaildefn *treat : {&dataobj->RCoatData, &dataobj->LCoatdata, &dataobj->RTintData,
                                       &dataobj->LTintData, &dataobj->RUVData, &dataobj->LUVData})
            treat->clear();
        dataobj->Framedata.clear();
    }
    DelAddress.Clear();
    InvAddress.Clear();
    SupraData.clearsubs();
}

// Powers are tested as text: a sphere entered as "0.00" counts as specified, an empty one does
// not.
bool tQVLDatadefn::rightpowerspecified() const
{
    return !inp.rsph.isEmpty() || !inp.rcyl.isEmpty();
}

bool tQVLDatadefn::leftpowerspecified() const
{
    return !inp.lsph.isEmpty() || !inp.lcyl.isEmpty();
}

// A lens code alone or a power alone is enough, so this can be true while rightpowerspecified is
// false.
bool tQVLDatadefn::rightentered() const
{
    return !inp.rlenscode.isEmpty() || rightpowerspecified();
}

bool tQVLDatadefn::leftentered() const
{
    return !inp.llenscode.isEmpty() || leftpowerspecified();
}

bool tQVLDatadefn::nullcode(const QString &acode) const
{
    return acode.isEmpty() || acode == genNotWantedCode;
}

bool tQVLDatadefn::trialframeneeded() const
{
    if (!Usersessiondata || Usersessiondata->LabEDIFileFormat != edifileformattrialframe)
        return false;
    return !inp.rhprism.isEmpty() || !inp.rvprism.isEmpty() || !inp.lhprism.isEmpty() ||
           !inp.lvprism.isEmpty();
}

bool tQVLDatadefn::ignoreonfile() const
{
    return inp.ignoreflags.contains(QLatin1String("107"));
}

// True means the two eyes can stay on one order. It is also the answer when the laboratory does
// not split orders or when one eye has no power.
bool tQVLDatadefn::MatchingPair()
{
    if (!Usersessiondata || !Usersessiondata->LabMake2Orderswheredifferent || !rightpowerspecified() ||
        !leftpowerspecified())
        return true;

    if (Usersessiondata->LabEDIFileFormat == edifileformatlenspairs) {
        const pairlens r = lensforpair(*this, inp.rlenscode, inp.ravailableonlyinfinished);
        const pairlens l = lensforpair(*this, inp.llenscode, inp.lavailableonlyinfinished);
        if (r.refindex != l.refindex)
            return false;
        if (inp.rcoatcode != inp.lcoatcode)
            return false;
        // The coatings are equal by now. When neither eye has one, the last three characters of
        // the lens codes must agree: codes ending in "ABC" and "ABD" are no pair. A shorter code
        // is compared whole.
        if (inp.inpnullcode(inp.rcoatcode) && inp.inpnullcode(inp.lcoatcode) &&
            inp.rlenscode.right(3) != inp.llenscode.right(3))
            return false;
        if (r.stock != l.stock)
            return false;
        return r.design == l.design;
    }

    // These laboratories take one lens product per order.
    const QString &labname = Usersessiondata->Labname;
    // The first name found in the laboratory name decides, and additions are then not compared.
    for (const char *name : {"Essilor", "GKB", "Seiko", "Hoya", "Zeiss", "Nikon"}) {
        if (posignorecase(QString::fromLatin1(name), labname) > 0)
            return inp.rlenscode == inp.llenscode;
    }
    // Additions are compared as numbers, so "2.5" and "2.50" do not split the order.
    return strtohundredths(inp.radd) == strtohundredths(inp.ladd) && inp.rlenscode == inp.llenscode;
}
