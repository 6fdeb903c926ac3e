// The laboratory's optional data loaded for the order being entered: print layout definitions,
// sunglass frames with their lenses, frame-and-lens packages, photochromic and extended lens data,
// and a trace handed over as Base64 text by a web front end.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/switches.h"
#include "foundation/textroutines.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QFileInfo>

#include <cmath>

namespace
{

// Hundredths of a millimetre to whole millimetres, halves to the even neighbour, as text.
QString wholemm(int hundredths)
{
    // nearbyint follows the current rounding mode, by default halves to even: 5450 becomes "54"
    // and 5550 becomes "56".
    return QString::number(static_cast<long long>(std::nearbyint(hundredths / 100.0)));
}

} // namespace

// The name comes from the argument, then from the defn= option, then from the default places. When
// the file does not exist the result is false and layoutdefnlist keeps what it had.
bool tQVLDatadefn::loadlayoutfile(const QString &defnfile)
{
    QString name = defnfile;
    if (name.isEmpty()) {
        QString value;
        if (getcommandlineoption(QStringLiteral("defn="), value) && !value.isEmpty())
            name = value;
    }
    if (name.isEmpty()) {
        name = addpathdelimiter(dataobj && !dataobj->filesfolder.isEmpty() ? dataobj->filesfolder
                                                                            : getfilesfolder()) +
               QStringLiteral("printorder.layoutdefs");
        // The local folder is a second choice for the default name alone; a file named by the
        // caller or on the command line is not looked for elsewhere.
        if (!QFileInfo::exists(name))
            name = addpathdelimiter(getlocalfolder()) + QStringLiteral("printorder.layoutdefs");
    }
    addsessionlog(QStringLiteral("Layout Definition file:") + name);
    if (!QFileInfo::exists(name))
        return false;
    loadlistfromfile(layoutdefnlist, name);
    addsessionlog(QStringLiteral("Defintions:") + QString::number(layoutdefnlist.size()));
    return true;
}

// Keeps the sunglass lenses of one frame at a time in dataobj and works them out again when the
// order's frame code changes.
void tQVLDatadefn::loadsunglass()
{
    tdataobj &d = *dataobj;
    if (!d.Sunglassnv) {
        d.LoadSunglasslist();
        if (!d.Sunglassexists)
            return;
    }
    if (!d.Sunglassnv || d.Sunglassframecode == inp.libframecode)
        return;
    if (!d.SunglassDatalist)
        d.SunglassDatalist = std::make_unique<QStringList>();
    d.SunglassDatalist->clear();
    d.Sunglassframedata = d.Sunglassnv->getvalue(inp.libframecode);
    // Noted before the test for empty data, so a frame without sunglass lenses is remembered too
    // and not looked up again on the next call.
    d.Sunglassframecode = inp.libframecode;
    if (d.Sunglassframedata.isEmpty())
        return;
    // Two lookups deep: the frame's entry names groups, and each group's entry names lenses. A
    // frame with "G1:G2", where G1 holds "A:B" and G2 holds "C", gives A, B, C. A lens found in
    // two groups is listed twice.
    for (const QString &group : d.Sunglassframedata.split(QLatin1Char(':')))
        for (const QString &lens : d.Sunglassnv->getvalue(group).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            d.SunglassDatalist->append(lens);
}

void tQVLDatadefn::loadphotolens()
{
    if (!dataobj->Photolensloaded)
        dataobj->LoadPhotolenslist();
}

void tQVLDatadefn::loadextended()
{
    if (!dataobj->Extendedloaded)
        dataobj->LoadExtendedlist();
}

// Works like loadsunglass, but with one lookup: the frame's entry is itself the list, parted by
// semicolons. Empty parts are kept here, so "A;;B" gives three entries.
void tQVLDatadefn::loadpackage()
{
    tdataobj &d = *dataobj;
    if (!d.Packagenv) {
        d.LoadPackagelist();
        if (!d.packageexists)
            return;
    }
    if (!d.Packagenv || d.Packageframecode == inp.libframecode)
        return;
    if (!d.Packagedatalist)
        d.Packagedatalist = std::make_unique<QStringList>();
    d.Packagedatalist->clear();
    d.Packageframedata = d.Packagenv->getvalue(inp.libframecode);
    d.Packageframecode = inp.libframecode;
    if (!d.Packageframedata.isEmpty())
        d.Packagedatalist->append(d.Packageframedata.split(QLatin1Char(';')));
}

// True means that the package list is there, not that this frame and lens have a package; for
// that, look at whether PackagedataCoatlist has entries.
bool tQVLDatadefn::Loadpackagedataforlens(const QString &alens)
{
    tdataobj &d = *dataobj;
    if (!d.Packagenv) {
        d.LoadPackagelist();
        if (!d.packageexists || !d.Packagenv)
            return false;
    }
    const QString key = inp.libframecode + QLatin1Char(':') + alens;
    // The key joins frame and lens, such as "F1:L2", so a change of either one refreshes the list.
    if (d.Packageframelenscode != key) {
        if (!d.PackagedataCoatlist)
            d.PackagedataCoatlist = std::make_unique<QStringList>();
        d.PackagedataCoatlist->clear();
        d.Packageframelensdata = d.Packagenv->getvalue(key);
        d.Packageframelenscode = key;
        if (!d.Packageframelensdata.isEmpty())
            d.PackagedataCoatlist->append(d.Packageframelensdata.split(QLatin1Char(';')));
    }
    return true;
}

void tQVLDatadefn::LoadTraceData(const QString &pTracedata)
{
    omafile->omastrasbase64 = texttoansi(pTracedata);
    omafile->decodebase64();
    // The old shape is dropped before the new one is extracted, so a trace without a shape leaves
    // the list empty while the frame sizes in inp stay as they were.
    inpshapelist->clear();
    omafile->omastrtolist();
    inpshapelist->extractradiilistfromomalist(omafile->omalist, true);
    if (inpshapelist->readcount() == 0) {
        addsessionlog(QStringLiteral("No shape"));
        return;
    }
    inpshapelist->findabed();
    inp.framea = wholemm(inpshapelist->a);
    inp.frameb = wholemm(inpshapelist->b);
    inp.framedbl = wholemm(inpshapelist->dbl);
}

// Brings the cached lens and treatment data into line with the codes in the order, reading just
// what has changed. The right eye must come first, because the left copies from it when both codes
// are equal.
void tQVLDatadefn::EnsureProductDataloadedforchecking()
{
    tdataobj &d = *dataobj;
    if (inp.rlenscode.isEmpty())
        d.RLensData.clear();
    else if (d.RLensData.incode != inp.rlenscode) {
        // Read into a fresh item, so a failed read cannot leave a mix of old and new data behind.
        lens_detaildefn item;
        if (d.Readlensdata(inp.rlenscode, item))
            d.RLensData = item;
        else
            d.RLensData.clear();
    }
    if (inp.llenscode == inp.rlenscode) {
        if (d.LLensdata.incode != inp.llenscode)
            d.LLensdata.Copyfrom(d.RLensData);
    } else if (inp.llenscode.isEmpty()) {
        d.LLensdata.clear();
    } else if (d.LLensdata.incode != inp.llenscode) {
        lens_detaildefn item;
        if (d.Readlensdata(inp.llenscode, item))
            d.LLensdata = item;
        else
            d.LLensdata.clear();
    }

    auto treatpair = [&](const QString &rcode, const QString &lcode, treatdetaildefn &ritem,
                         treatdetaildefn &litem) {
        if (inp.inpnullcode(rcode))
            ritem.clear();
        else if (ritem.incode != rcode) {
            treatdetaildefn item;
            d.Readtreatdata(rcode, item);
            ritem = item;
        }
        // Equal codes are tested before the null code, so two equal null codes also take the right
        // eye's cleared item.
        if (lcode == rcode) {
            if (litem.incode != lcode)
                litem = ritem;
        } else if (inp.inpnullcode(lcode)) {
            litem.clear();
        } else if (litem.incode != lcode) {
            treatdetaildefn item;
            d.Readtreatdata(lcode, item);
            litem = item;
        }
    };
    treatpair(inp.rcoatcode, inp.lcoatcode, d.RCoatData, d.LCoatdata);
    treatpair(inp.rtintcode, inp.ltintcode, d.RTintData, d.LTintData);
    treatpair(inp.ruvcode, inp.luvcode, d.RUVData, d.LUVData);
}

// Finds out for each eye whether the order can be met with a finished lens. It runs checkranges on
// the order itself, so the values saved here serve to put back or compare fields afterwards.
void tQVLDatadefn::infinishedrange(bool &aright, bool &aleft)
{
    const int keptrcatdia = inp.rcatdia, keptlcatdia = inp.lcatdia;
    const QString keptrcatsupp = inp.rcatsupp, keptlcatsupp = inp.lcatsupp;
    const QString keptrdec = inp.rdecbyprism, keptldec = inp.ldecbyprism;

    // Without Keepfinisheddia both diameters start at 0, so one that is not 0 after checkranges
    // was found by that call.
    if (inp.Keepfinisheddia) {
        if (inp.redidia != 0 && inp.ravailableonlyinfinished)
            inp.rfindia = inp.rcatdia = inp.redidia;
        else
            inp.rfindia = inp.rcatdia;
        if (inp.ledidia != 0 && inp.lavailableonlyinfinished)
            inp.lfindia = inp.lcatdia = inp.ledidia;
        else
            inp.lfindia = inp.lcatdia;
    } else {
        inp.rcatdia = 0;
        inp.lcatdia = 0;
    }
    // The messages gathered here are not passed on; what counts is the diameters left in inp.
    QStringList scratch;
    checkranges(scratch, true, false, QStringLiteral("Sph"), QStringLiteral("Cyl"), false, false);
    inp.rfindia = inp.rcatdia;
    inp.lfindia = inp.lcatdia;

    tdataobj &d = *dataobj;
    auto eye = [&](bool &result, int findia, int &catdia, int keptcatdia, const QString &lenscode,
                   const lens_detaildefn &lens, const lens_techdefn &tech, const QString &tintcode,
                   int supplyform) {
        result = findia != 0;
        if (!result)
            catdia = keptcatdia;
        if (result) {
            // A tint rules out the finished lens unless that lens can be tinted in stock or has
            // its own tint entry. This applies only while the technical data loaded belongs to the
            // ordered lens.
            const bool cantint = tech.d.inCanTintWhenStock || (lens.incode == lenscode && lens.intint.size() > 2);
            if (tech.d.incode == lenscode && !nullcode(tintcode) && !cantint) {
                result = false;
                catdia = keptcatdia;
            }
        }
        // Supply form 2 turns the answer to false whatever was found, without touching the
        // diameter.
        if (supplyform == 2)
            result = false;
    };
    eye(aright, inp.rfindia, inp.rcatdia, keptrcatdia, inp.rlenscode, d.RLensData, d.RTechdata, inp.rtintcode,
        inp.rlabsupplyformcode);
    eye(aleft, inp.lfindia, inp.lcatdia, keptlcatdia, inp.llenscode, d.LLensdata, d.LTechdata, inp.ltintcode,
        inp.llabsupplyformcode);

    inp.rdecbyprism = keptrdec;
    inp.ldecbyprism = keptldec;
    // Compared after the eyes are settled: with 70 on entry and 65 found the OPC is cleared, but
    // if the find was refused and 70 put back, it stays.
    if (inp.rcatdia != keptrcatdia)
        inp.ropc.clear();
    if (inp.lcatdia != keptlcatdia)
        inp.lopc.clear();
    // The former supplier returns only where the field is now blank; one filled in by the range
    // check stands.
    if (!keptrcatsupp.isEmpty() && inp.rcatsupp.isEmpty())
        inp.rcatsupp = keptrcatsupp;
    if (!keptlcatsupp.isEmpty() && inp.lcatsupp.isEmpty())
        inp.lcatsupp = keptlcatsupp;
}
