// The checks of the products chosen for an order: the lens codes and their route to the laboratory,
// coatings, tints and UV treatments against the lens's treatment families, the special instructions
// (centre and edge thicknesses, base curves) and the job reference with the order type, including
// whether the order is already on file.

#include "orderengine/engine/qvldatadefn.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/lenstech.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/treatdetail.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlorder.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/productdata/dataobj.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"

#include <QDate>

#include <cstdlib>

namespace
{

const QString space = QStringLiteral(" ");

// The laboratory's standard edge (1/100 mm) of a frame type.
int stdedge(const usersessiondefn &u, int frametype)
{
    switch (frametype) {
    case frametypeplastic:
    case frametypeplasticcold:
        return u.PLStdEdge;
    case frametypemetal:
        return u.MTStdEdge;
    case frametypesupra:
        return u.NSStdEdge;
    case frametyperimless:
        return u.RLStdEdge;
    case frametypethicksupra:
        return u.NDStdEdge;
    case frametypeplasticsafety:
        return u.PSStdEdge;
    case frametypemetalsafety:
        return u.MSStdEdge;
    case frametypethickrimless:
        return u.ATStdedge;
    default:
        return u.MTStdEdge;
    }
}

} // namespace

// ---- Special instructions -------------------------------------------------------------------------------

QString tInputdefn::checkthickness(const QString &sph, const QString &cyl, const QString &edge,
                                   const QString &centre, int refindex, const QString &centrelab,
                                   const QString &edgelab, const tmessagesdefn::userconstdefn &amess) const
{
    static const usersessiondefn none;
    tQVLDatadefn *engine = globaldatadefn();
    const usersessiondefn &u = engine && engine->Usersessiondata ? *engine->Usersessiondata : none;
    const bool minedge = Inpdefaults.LabUsesMinEdge;
    const bool shaped = strtointsafe(shapesource) != shapesourcenone;
    QString t;
    QString edgeval = edge;
    if (minedge && edgeval.isEmpty())
        edgeval = centre;
    if (!edgeval.isEmpty() && !minedge) {
        const int s = strtohundredths(sph);
        const int c = strtohundredths(cyl);
        const bool minus = s <= MinMinusEdge && s + c < MinMinusEdge && s - c < MinMinusEdge;
        int minimum;
        if (!minus) {
            minimum = shaped ? std::max(stdedge(u, frametypecode) - 30, u.MTStdEdge) : 0;
        } else {
            const bool plastic = frametypecode == frametypeplastic || frametypecode == frametypeplasticcold;
            minimum = (!shaped || plastic) ? u.MTStdEdge : stdedge(u, frametypecode);
            minimum = std::max(minimum, 200);
        }
        if (strtohundredths(edgeval) < minimum)
            t = edgelab + space + amess.Inappropriatemess;
    }
    if (!centre.isEmpty() && t.isEmpty()) {
        int minimum = 140;
        if (shaped && frametypecode == frametypeplasticsafety)
            minimum = u.PSStdEdge;
        else if (shaped && frametypecode == frametypemetalsafety)
            minimum = u.MSStdEdge;
        if (minimum < 200 && refindex < 1510 && !minedge)
            minimum = 200;
        if (strtohundredths(centre) < minimum)
            t = centrelab + space + amess.Inappropriatemess + QLatin1Char('(') + centre + QLatin1Char(')');
    }
    return t;
}

QString tInputdefn::Inpcheckspecins(bool /*submitcheck*/, const QString &rsplab, const QString &lsplab,
                                    const QString &centrelab, const QString &edgelab, const QString &baselab,
                                    const tmessagesdefn::userconstdefn &amess, bool relaxed)
{
    QString t;
    checkvalue(t, rcent, 0, 10, 0.1, rsplab + space + centrelab, amess);
    checkvalue(t, redge, 0, 10, 0.1, rsplab + space + edgelab, amess);
    checkvalue(t, rbase, 0, 20, 0.05, rsplab + space + baselab, amess);
    checkvalue(t, lcent, 0, 10, 0.1, lsplab + space + centrelab, amess);
    checkvalue(t, ledge, 0, 10, 0.1, lsplab + space + edgelab, amess);
    checkvalue(t, lbase, 0, 20, 0.05, lsplab + space + baselab, amess);

    // A base far from the standard front curve, or too flat for the power, is wrong.
    auto wrongbase = [](const QString &sph, const QString &cyl, const QString &base, int index) {
        double factor = 0;
        const int s = strtohundredths(sph);
        const int c = strtohundredths(cyl);
        const int ss = powertostdindex(s, index, factor);
        const int cs = powertostdindex(c, index, factor);
        const int S = standardfrontcurve(ss, cs, 90);
        const int B = strtohundredths(base);
        if (std::abs(B - S) > 400)
            return true;
        const int P = s + std::max(c, 0);
        return P > 0 ? B + 50 < P : B - P < -1000;
    };
    auto eye = [&](const QString &E, const QString &joiner, const QString &sph, const QString &cyl,
                   const QString &cent, const QString &edge, const QString &base, int index, bool thickness) {
        if (t.isEmpty() && !cent.isEmpty() && !edge.isEmpty())
            t = centrelab + joiner + edgelab + space + amess.Centreandedgebothcannotbesetmess;
        if (t.isEmpty() && !relaxed && thickness && (!edge.isEmpty() || !cent.isEmpty()))
            t = checkthickness(sph, cyl, edge, cent, index, centrelab, edgelab, amess);
        if (t.isEmpty() && !relaxed && !base.isEmpty() && wrongbase(sph, cyl, base, index))
            t = E + space + baselab + QLatin1Char('(') + base + QStringLiteral(") ") +
                amess.Inappropriatemess;
    };
    eye(rsplab, QStringLiteral(" and "), rsph, rcyl, rcent, redge, rbase, rrefindex, true);
    eye(lsplab, QStringLiteral(" & "), lsph, lcyl, lcent, ledge, lbase, lrefindex,
        !Inpdefaults.LabUsesMinEdge);
    Specinserrlab = t;
    return t;
}

// ---- Lenses and treatments ------------------------------------------------------------------------------

bool tQVLDatadefn::CheckPolish() const
{
    if (!Usersessiondata)
        return false;
    const usersessiondefn &u = *Usersessiondata;
    if (u.LabPolishonAll)
        return true;
    switch (inp.frametypecode) {
    case frametyperimless:
    case frametypethickrimless:
        return u.DefPolishRimless;
    case frametypesupra:
    case frametypethicksupra:
        return u.DefPolishSupra;
    case frametypemetal:
    case frametypemetalsafety:
        return u.DefPolishMetal;
    case frametypeplastic:
    case frametypeplasticcold:
    case frametypeplasticsafety:
        return u.DefPolishPlastic;
    default:
        return false;
    }
}

void tQVLDatadefn::inpchecklens()
{
    inp.Notwantedcode = getmess(QStringLiteral("None"));
    const QString route = Usersessiondata ? Usersessiondata->LabLensRoute : QString();
    auto lensvalid = [&](const QString &code, const QString &descrip) {
        if (code.isEmpty())
            return descrip.isEmpty();
        lens_detaildefn lens;
        if (!dataobj || !dataobj->Readlensdata(code, lens))
            return false;
        return inp.CheckLensRoute(lens.incode, lens.inmanuf, route);
    };
    const bool rvalid = lensvalid(inp.rlenscode, inp.rlensdescrip);
    const bool lvalid = inp.llenscode == inp.rlenscode ? rvalid : lensvalid(inp.llenscode, inp.llensdescrip);
    const QString invalidlens = getmess(QStringLiteral("Invalid")) + space + getmess(QStringLiteral("Lens"));
    inp.rlenserrlab = rvalid ? QString() : invalidlens;
    inp.llenserrlab = lvalid ? QString() : invalidlens;

    QStringList treatcodes;
    if (dataobj) {
        if (dataobj->TreatDatalist.isEmpty())
            dataobj->LoadTreatlist();
        treatdetaildefn treat;
        for (qsizetype i = 1; i < dataobj->TreatDatalist.size(); ++i) {
            treat.treatdecode(dataobj->TreatDatalist.at(i));
            treatcodes << treat.incode;
        }
    }
    auto treatvalid = [&](const QString &code) {
        return code.isEmpty() || code == inp.Notwantedcode || treatcodes.contains(code);
    };
    auto treaterror = [&](const QString &r, const QString &l, const char *kind) {
        return treatvalid(r) && treatvalid(l)
                   ? QString()
                   : getmess(QStringLiteral("Invalid")) + space + getmess(QLatin1String(kind));
    };
    inp.coaterrlab = treaterror(inp.rcoatcode, inp.lcoatcode, "Coat");
    inp.tinterrlab = treaterror(inp.rtintcode, inp.ltintcode, "Tint");
    inp.uverrlab = treaterror(inp.ruvcode, inp.luvcode, "UV");

    if (dataobj && !dataobj->Technicaldatalist.isEmpty()) {
        lens_techdefn tech;
        if (!inp.rlenscode.isEmpty() && dataobj->ReadTechnicaldata(inp.rlenscode, tech) &&
            tech.d.invirtuallens && inp.lsph.isEmpty())
            inp.llenserrlab = getmess(QStringLiteral("Left")) + space + getmess(QStringLiteral("Missing"));
        if (!inp.llenscode.isEmpty() && dataobj->ReadTechnicaldata(inp.llenscode, tech) &&
            tech.d.invirtuallens && inp.rsph.isEmpty())
            inp.llenserrlab = getmess(QStringLiteral("Right")) + space + getmess(QStringLiteral("Missing"));
    }
}

// ---- Reference and order type ---------------------------------------------------------------------------

void tQVLDatadefn::inpcheckreference(bool viewmode, bool creditmode, const QString &Referlab,
                                     const QString &OTLab, const QString &Sourcelab,
                                     const QString &Allowedref, const tmessagesdefn::userconstdefn &mess)
{
    static const usersessiondefn none;
    const usersessiondefn &u = Usersessiondata ? *Usersessiondata : none;
    inp.refererrlab.clear();
    inp.oterrlab.clear();
    QString t;
    if (inp.jobreference.trimmed().isEmpty())
        t = Referlab + space + mess.Blankjobreferencemess;
    if (u.LabMaxReferLength > 0 && inp.jobreference.size() > u.LabMaxReferLength) {
        if (u.LabErrorOnReferenceLength) {
            if (t.isEmpty())
                t = Referlab + space + mess.JobReferenceLengthMess;
        } else if (u.LabShortenReference) {
            inp.jobreference.truncate(u.LabMaxReferLength);
        }
    }
    const QString forbidden =
        u.LabAllowanycharinreference ? QStringLiteral("\"\\") : QStringLiteral("\"%&*,./?\\");
    for (const QChar c : inp.jobreference) {
        if (forbidden.contains(c)) {
            if (t.isEmpty())
                t = mess.Invalidcharinreferencemess;
            break;
        }
    }
    if (inp.jobreference.endsWith(QLatin1Char('\\')) || inp.jobreference.endsWith(QLatin1Char('/')))
        inp.jobreference.chop(1);
    inp.refererrlab = t;

    static const QList<int> validtypes = {ordertypeuncut,        ordertypeglazed,    ordertyperemoteedge,
                                          ordertypelibraryframe, ordertypewholesale, ordertypeglazed41,
                                          ordertype51,           ordertype61};
    bool isint = false;
    const int ot = inp.ordertypecode.trimmed().toInt(&isint);
    if (!isint || !validtypes.contains(ot))
        inp.oterrlab = OTLab + space + mess.InvalidOrdertypemess;
    const bool traced = omafile && omafile->omalist.size() > 10;
    if (inp.oterrlab.isEmpty() && !inp.CheckOTandShapeSource(u.Edgedmusthaveashape, traced))
        inp.oterrlab = OTLab + QStringLiteral(" + ") + Sourcelab + space + mess.notcompatiblemess;

    TQVLDataModule *dm = QVLDataModule;
    if (!dm || !dm->DBOrder || !inp.refererrlab.isEmpty() || inp.IsaTestOrder || viewmode)
        return;
    if (!dm->dbconnected() || dm->DBOrder->numberofrecords() <= 0)
        return;
    TDBorder &orders = *dm->DBOrder;
    const tdborderrec saved = orders.orderrec;
    makeneworderrec(orders, false);
    const QString newid = orders.orderrec.OrderId;
    orders.orderrec = saved;
    if (!orders.findrecord(newid))
        return;
    orders.readrecord();
    const qsizetype width = std::max(orders.orderrec.OrderId.size(), newid.size());
    if (orders.orderrec.OrderId.toUpper().leftJustified(width) != newid.toUpper().leftJustified(width))
        return;
    if (orders.orderrec.OrderId.trimmed() != Allowedref.trimmed() || creditmode) {
        const QString today = datestampyymmdd(QDateTime());
        inp.refererrlab =
            orders.orderrec.EnteredDate.left(6) != today ? mess.orderonfilemess : mess.orderenteredtodaymess;
    }
}
