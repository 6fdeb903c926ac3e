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
#include "labdata/config/freeformshared.h"
#include "labdata/tables/qvldatamod.h"
#include "labdata/tables/qvlorder.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/inifile.h"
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
        // Frame type -1 (none) and the laboratory's own types from 100 upwards have no case here,
        // so they get the metal edge.
        return u.MTStdEdge;
    }
}

} // namespace

// ---- Special instructions -------------------------------------------------------------------------------

QString tInputdefn::checkthickness(const QString &sph, const QString &cyl, const QString &edge,
                                   const QString &centre, int refindex, const QString &centrelab,
                                   const QString &edgelab, const tmessagesdefn::userconstdefn &amess) const
{
    // Default session settings stand in when no engine or session exists, so the minimums below
    // can be read without a null test at each use.
    static const usersessiondefn none;
    tQVLDatadefn *engine = globaldatadefn();
    const usersessiondefn &u = engine && engine->Usersessiondata ? *engine->Usersessiondata : none;
    const bool minedge = Inpdefaults.LabUsesMinEdge;
    const bool shaped = strtointsafe(shapesource) != shapesourcenone;
    QString t;
    QString edgeval = edge;
    if (minedge && edgeval.isEmpty())
        edgeval = centre;
    // The edge is tested only in laboratories that do not work by minimum edge; with
    // LabUsesMinEdge on, just the centre test further down applies.
    if (!edgeval.isEmpty() && !minedge) {
        const int s = strtohundredths(sph);
        const int c = strtohundredths(cyl);
        // A lens counts as minus only when the sphere, sphere plus cylinder and sphere minus
        // cylinder all lie beyond the limit, so the sign in which the cylinder was typed does not
        // matter. With MinMinusEdge at -50, sphere -2.00 with cylinder +1.00 gives -200, -100 and
        // -300 and is minus; sphere -1.00 with cylinder +0.75 gives -100, -25 and -175 and is not.
        const bool minus = s <= MinMinusEdge && s + c < MinMinusEdge && s - c < MinMinusEdge;
        int minimum;
        if (!minus) {
            // Other powers may go 0.30 mm below the frame type's standard edge, but not below the
            // metal edge: a standard of 250 with a metal edge of 200 gives 220. Without a shape
            // the minimum is 0, so a thin edge passes.
            minimum = shaped ? std::max(stdedge(u, frametypecode) - 30, u.MTStdEdge) : 0;
        } else {
            const bool plastic = frametypecode == frametypeplastic || frametypecode == frametypeplasticcold;
            // Minus lenses without a shape, or for the two plain plastic frame types, are measured
            // against the metal edge. The next step lifts whatever was chosen to at least 2.00 mm.
            minimum = (!shaped || plastic) ? u.MTStdEdge : stdedge(u, frametypecode);
            minimum = std::max(minimum, 200);
        }
        if (strtohundredths(edgeval) < minimum)
            t = edgelab + space + amess.Inappropriatemess;
    }
    // The centre is looked at only when the edge passed, so one message at most comes back for an
    // eye.
    if (!centre.isEmpty() && t.isEmpty()) {
        // The starting minimum is 1.40 mm; a shaped order for a safety frame takes that frame
        // type's standard edge as its minimum centre instead.
        int minimum = 140;
        if (shaped && frametypecode == frametypeplasticsafety)
            minimum = u.PSStdEdge;
        else if (shaped && frametypecode == frametypemetalsafety)
            minimum = u.MSStdEdge;
        // Lower-index materials need at least 2.00 mm at the centre. Index 1498 raises 140 to 200,
        // while 1600 keeps 140. An index still at 0 also falls below 1510 and so gets the stricter
        // limit.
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
    // All checks of both eyes share this one text. checkvalue leaves a text that already holds a
    // message alone, so the order of the calls decides which problem is reported: ranges first,
    // right eye before left.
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
        // Sphere and cylinder are first converted from the lens's own index, because the standard
        // front curve is worked out from powers at the standard index. The factor that comes back
        // is not needed here.
        const int ss = powertostdindex(s, index, factor);
        const int cs = powertostdindex(c, index, factor);
        const int S = standardfrontcurve(ss, cs, 90);
        const int B = strtohundredths(base);
        // All values are in hundredths, so a base more than 4.00 away from the standard front
        // curve, steeper or flatter, is refused.
        if (std::abs(B - S) > 400)
            return true;
        // P is the strongest plus power of the lens: the sphere, plus the cylinder when that is
        // positive. For a plus lens the base may be at most 0.50 flatter than P. Sphere +6.00 with
        // cylinder +1.00 gives P 700, so base 6.00 fails (650 is less than 700) and base 6.50
        // passes this test.
        const int P = s + std::max(c, 0);
        return P > 0 ? B + 50 < P : B - P < -1000;
    };
    auto eye = [&](const QString &E, const QString &joiner, const QString &sph, const QString &cyl,
                   const QString &cent, const QString &edge, const QString &base, int index, bool thickness) {
        // Centre and edge exclude each other even in relaxed mode, since this condition does not
        // look at relaxed; the thickness and base tests after it do.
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
    // The text is stored on success too, so a corrected order loses the message of an earlier
    // check.
    Specinserrlab = t;
    return t;
}

// ---- Lenses and treatments ------------------------------------------------------------------------------

bool tQVLDatadefn::CheckPolish() const
{
    if (!Usersessiondata)
        return false;
    const usersessiondefn &u = *Usersessiondata;
    // LabPolishonAll outranks the settings per frame type. Without it, an order with no frame type
    // or with one of the laboratory's own types is not polished, as the switch ends in false for
    // them.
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

// Checks each eye's lens code against the catalogue and the laboratory's route, then the coat,
// tint and UV codes against the treatment list. It writes the error fields afresh each time, empty
// when the code passes. It also sets Notwantedcode to the translated "None", which the treatment
// test below compares with, so that assignment has to stay ahead of it.
void tQVLDatadefn::inpchecklens()
{
    inp.Notwantedcode = getmess(QStringLiteral("None"));
    const QString route = Usersessiondata ? Usersessiondata->LabLensRoute : QString();
    auto lensvalid = [&](const QString &code, const QString &descrip) {
        // An eye without a code passes only if it has no description either; a description alone
        // means that the typed lens was not matched to a code.
        if (code.isEmpty())
            return descrip.isEmpty();
        lens_detaildefn lens;
        if (!dataobj || !dataobj->Readlensdata(code, lens))
            return false;
        return inp.CheckLensRoute(lens.incode, lens.inmanuf, route);
    };
    const bool rvalid = lensvalid(inp.rlenscode, inp.rlensdescrip);
    // The same code on both sides is looked up once, and the left eye takes over the right eye's
    // result.
    const bool lvalid = inp.llenscode == inp.rlenscode ? rvalid : lensvalid(inp.llenscode, inp.llensdescrip);
    const QString invalidlens = getmess(QStringLiteral("Invalid")) + space + getmess(QStringLiteral("Lens"));
    inp.rlenserrlab = rvalid ? QString() : invalidlens;
    inp.llenserrlab = lvalid ? QString() : invalidlens;

    QStringList treatcodes;
    if (dataobj) {
        // The treatment list is loaded on first use. Without a data object treatcodes stays empty,
        // and then any code other than an empty one or "None" is reported as invalid.
        if (dataobj->TreatDatalist.isEmpty())
            dataobj->LoadTreatlist();
        treatdetaildefn treat;
        for (qsizetype i = 1; i < dataobj->TreatDatalist.size(); ++i) {
            treat.treatdecode(dataobj->TreatDatalist.at(i));
            treatcodes << treat.incode;
        }
    }
    auto treatvalid = [&](const QString &code) {
        return code.isEmpty() || code == inp.Notwantedcode || treatcodes.contains(code, Qt::CaseInsensitive);
    };
    // The coat, tint and UV texts are shared by both eyes, so one bad code in either eye sets the
    // message, which does not say which eye it was.
    auto treaterror = [&](const QString &r, const QString &l, const char *kind) {
        return treatvalid(r) && treatvalid(l)
                   ? QString()
                   : getmess(QStringLiteral("Invalid")) + space + getmess(QLatin1String(kind));
    };
    inp.coaterrlab = treaterror(inp.rcoatcode, inp.lcoatcode, "Coat");
    inp.tinterrlab = treaterror(inp.rtintcode, inp.ltintcode, "Tint");
    inp.uverrlab = treaterror(inp.ruvcode, inp.luvcode, "UV");

    // Nothing here loads the technical list, so the lens checks below are left out until it has
    // been filled elsewhere.
    if (dataobj && !dataobj->Technicaldatalist.isEmpty()) {
        lens_techdefn tech;
        // A lens marked invirtuallens cannot be ordered for the right eye alone: without a left
        // sphere the left lens is reported as missing, replacing the result of the code check
        // above.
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
    // Two error fields are filled here: one for the reference itself and one for the order type
    // with its shape source. The search for an existing order comes last and runs only when the
    // reference has passed.
    static const usersessiondefn none;
    const usersessiondefn &u = Usersessiondata ? *Usersessiondata : none;
    inp.refererrlab.clear();
    inp.oterrlab.clear();
    QString t;
    if (inp.jobreference.trimmed().isEmpty())
        t = Referlab + space + mess.Blankjobreferencemess;
    if (u.LabMaxReferLength > 0 && inp.jobreference.size() > u.LabMaxReferLength) {
        // The error setting outranks shortening. With neither set, a reference that is too long is
        // accepted as typed. The length counts blanks too, as the text is not trimmed.
        if (u.LabErrorOnReferenceLength) {
            if (t.isEmpty())
                t = Referlab + space + mess.JobReferenceLengthMess;
        } else if (u.LabShortenReference) {
            inp.jobreference.truncate(u.LabMaxReferLength);
        }
    }
    // Even a laboratory that allows any character still refuses the double quote and the
    // backslash.
    const QString forbidden =
        u.LabAllowanycharinreference ? QStringLiteral("\"\\") : QStringLiteral("\"%&*,./?\\");
    for (const QChar c : inp.jobreference) {
        if (forbidden.contains(c)) {
            if (t.isEmpty())
                t = mess.Invalidcharinreferencemess;
            break;
        }
    }
    // A single trailing slash or backslash is cut off after the character scan. Where any
    // character is allowed, a reference ending in "/" therefore loses it without a message.
    if (inp.jobreference.endsWith(QLatin1Char('\\')) || inp.jobreference.endsWith(QLatin1Char('/')))
        inp.jobreference.chop(1);
    inp.refererrlab = t;

    static const QList<int> validtypes = {ordertypeuncut,        ordertypeglazed,    ordertyperemoteedge,
                                          ordertypelibraryframe, ordertypewholesale, ordertypeglazed41,
                                          ordertype51,           ordertype61};
    // isint tells a real 0, the uncut type, from text that is no number: toInt returns 0 for both,
    // and an empty code would otherwise pass as uncut.
    bool isint = false;
    const int ot = inp.ordertypecode.trimmed().toInt(&isint);
    if (!isint || !validtypes.contains(ot))
        inp.oterrlab = OTLab + space + mess.InvalidOrdertypemess;
    // A trace counts as loaded once the OMA file holds more than 10 lines; a shorter one is
    // treated as no shape.
    const bool traced = omafile && omafile->omalist.size() > 10;
    // The combination is tested only for a valid order type, so the message about the type itself
    // is not overwritten.
    if (inp.oterrlab.isEmpty() && !inp.CheckOTandShapeSource(u.Edgedmusthaveashape, traced))
        inp.oterrlab = OTLab + QStringLiteral(" + ") + Sourcelab + space + mess.notcompatiblemess;

    TQVLDataModule *dm = QVLDataModule;
    if (!dm || !dm->DBOrder || !inp.refererrlab.isEmpty() || inp.IsaTestOrder || viewmode)
        return;
    if (!dm->dbconnected() || dm->DBOrder->numberofrecords() <= 0)
        return;
    TDBorder &orders = *dm->DBOrder;
    // makeneworderrec builds the new order's key in the table's own record buffer. The buffer is
    // saved first and put back once the key has been copied out, so its contents survive when no
    // matching order is found.
    const tdborderrec saved = orders.orderrec;
    makeneworderrec(orders, false);
    const QString newid = orders.orderrec.OrderId;
    orders.orderrec = saved;
    if (!orders.findrecord(newid))
        return;
    orders.readrecord();
    // The key of the record read is compared again, ignoring case. Both are padded to the same
    // width, so that trailing blanks do not make equal keys differ.
    const qsizetype width = std::max(orders.orderrec.OrderId.size(), newid.size());
    if (orders.orderrec.OrderId.toUpper().leftJustified(width) != newid.toUpper().leftJustified(width))
        return;
    // Finding the order named by Allowedref is no clash, so an existing order can be checked under
    // its own reference; in credit mode even that one is reported. The first six characters of the
    // entry date decide between the "today" message and the general one.
    if (orders.orderrec.OrderId.trimmed() != Allowedref.trimmed() || creditmode) {
        const QString today = datestampyymmdd(QDateTime());
        inp.refererrlab =
            orders.orderrec.EnteredDate.left(6) != today ? mess.orderonfilemess : mess.orderenteredtodaymess;
    }
}

// ---- Treatments against the lens ----------------------------------------------------------------------

namespace
{

// The family fields of a lens use both an empty text and "0" for a treatment it does not offer.
bool offered(const QString &s)
{
    return !s.isEmpty() && s != QLatin1String("0");
}

} // namespace

// Compares the families a lens accepts with those of a treatment, both ":"-separated, and returns
// an empty text when they share at least one. A lens with "1:3" accepts a treatment with "3:5"
// through the 3; "1:2" against "4" gives the message naming both lists. A treatment without a
// family counts as family "1", and a lens family of "0" refuses any code.
QString tQVLDatadefn::treatmentfamilytest(const QString &lensfamily, QString brand, const QString &code,
                                          const QString &kind)
{
    if (brand.isEmpty())
        brand = QStringLiteral("1");
    if (lensfamily == QLatin1String("0") && !code.isEmpty())
        return getmess(kind) + space + getmess(QStringLiteral("Not allowed"));
    const QStringList mine = lensfamily.split(QLatin1Char(':'));
    for (const QString &b : brand.split(QLatin1Char(':'))) {
        if (mine.contains(b, Qt::CaseInsensitive))
            return QString();
    }
    return getmess(QStringLiteral("Invalid")) + space + getmess(kind) + QStringLiteral(" (") +
           getmess(QStringLiteral("Different")) + QStringLiteral(" Family ") + lensfamily +
           QStringLiteral(" v ") + brand + QLatin1Char(')');
}

// Tests each entered eye's coat, tint and UV against its lens and appends one line per problem.
// The result is true only if the list is empty at the end, so the caller has to pass an empty
// list: lines left from earlier checks also make it false. A null list gives false at once.
bool tQVLDatadefn::checkvalidtreatments(QStringList *errorlist, bool /*simplecheck*/)
{
    if (!errorlist)
        return false;
    if (dataobj && dataobj->TreatDatalist.isEmpty())
        dataobj->LoadTreatlist();
    auto eyetest = [&](const lens_detaildefn &L, const QString &C, const QString &T, const QString &U) {
        QString reqcoat;
        bool reqtint = false;
        const QString req = L.incoatreqd;
        if (!req.isEmpty() && req != QLatin1String("0")) {
            // incoatreqd can demand a tint, a coating or both. "TINT" alone asks for a tint; a
            // coating code followed by ":TINT" asks for both, and the code is what remains when
            // ":TINT" is removed; any other text is a coating.
            if (req == QLatin1String("TINT")) {
                reqtint = true;
            } else if (req.contains(QLatin1String(":TINT"))) {
                reqtint = true;
                reqcoat = QString(req).remove(QLatin1String(":TINT"));
            } else {
                reqcoat = req;
            }
        }
        // A missing coating is reported only if the lens offers an anti-reflection or hard coating
        // at all. The tint below follows the same rule.
        if (!reqcoat.isEmpty() && nullcode(C) && (offered(L.inarcoat) || offered(L.inhardcoat)))
            *errorlist << getmess(QStringLiteral("Coat")) + space + getmess(QStringLiteral("Wanted"));
        if (reqtint && nullcode(T) && offered(L.intint))
            *errorlist << getmess(QStringLiteral("Tint")) + space + getmess(QStringLiteral("Wanted"));
        QString coatbrand, coattype, tintbrand, uvbrand;
        // Treatments that were not ordered start as found, so the loop over the list stops as soon
        // as the ordered ones have been met.
        bool coatfound = nullcode(C), tintfound = nullcode(T), uvfound = nullcode(U);
        treatdetaildefn treat;
        const QStringList &list = dataobj ? dataobj->TreatDatalist : QStringList();
        for (qsizetype i = 0; i < list.size() && !(coatfound && tintfound && uvfound); ++i) {
            treat.treatdecode(list.at(i));
            if (!coatfound && treat.incode.compare(C, Qt::CaseInsensitive) == 0) {
                coatfound = true;
                coatbrand = treat.inbrand;
                coattype = treat.intype;
            }
            if (!tintfound && treat.incode.compare(T, Qt::CaseInsensitive) == 0) {
                tintfound = true;
                tintbrand = treat.inbrand;
            }
            if (!uvfound && treat.incode.compare(U, Qt::CaseInsensitive) == 0) {
                uvfound = true;
                uvbrand = treat.inbrand;
            }
        }
        QString result;
        // One family test runs per eye, in the order coating, tint, UV. A coating of type "0" is
        // held against the lens's AR families and type "1" against its hard coat families; a
        // coating of another type lets the tint have its turn.
        if (!nullcode(C) && coattype == QLatin1String("0"))
            result = treatmentfamilytest(L.inarcoat, coatbrand, C, QStringLiteral("AR Coating"));
        else if (!nullcode(C) && coattype == QLatin1String("1"))
            result = treatmentfamilytest(L.inhardcoat, coatbrand, C, QStringLiteral("Hard Coating"));
        else if (!nullcode(T))
            result = treatmentfamilytest(L.intint, tintbrand, T, QStringLiteral("Tinting"));
        else if (!nullcode(U))
            result = treatmentfamilytest(L.inuv, uvbrand, U, QStringLiteral("UV"));
        if (!result.isEmpty())
            *errorlist << result;
    };
    const QString invalidlens = getmess(QStringLiteral("Invalid")) + space + getmess(QStringLiteral("Lens"));
    auto eye = [&](const QString &code, const QString &C, const QString &T, const QString &U) {
        lens_detaildefn lens;
        if (!dataobj || !dataobj->Readlensdata(code, lens))
            *errorlist << invalidlens;
        else
            eyetest(lens, C, T, U);
    };
    if (!inp.rsph.isEmpty())
        eye(inp.rlenscode, inp.rcoatcode, inp.rtintcode, inp.ruvcode);
    const bool sameasright = inp.llenscode == inp.rlenscode && inp.lcoatcode == inp.rcoatcode &&
                             inp.ltintcode == inp.rtintcode && inp.luvcode == inp.ruvcode;
    if (!inp.lsph.isEmpty() && !sameasright)
        eye(inp.llenscode, inp.lcoatcode, inp.ltintcode, inp.luvcode);
    return errorlist->isEmpty();
}

// ---- The two eyes' lenses together ----------------------------------------------------------------------

namespace
{

// The corridor of a lens description: the two characters before the first "mm" when that starts after
// the third character, as a whole number from 8 to 30; empty otherwise.
QString corridorfromdescription(const QString &descrip)
{
    // "Prog 14mm" has "mm" at position 7, so the two characters from position 5 give 14. In "Prog
    // 14 mm" the two characters are "4" and a blank, which gives 4, below the range, and so an
    // empty text.
    const qsizetype mm = descrip.indexOf(QLatin1String("mm"));
    if (mm < 3)
        return QString();
    const int n = strtointsafe(descrip.mid(mm - 2, 2).trimmed());
    return n >= 8 && n <= 30 ? QString::number(n) : QString();
}

bool progressive(int lensform)
{
    return lensform == 4 || lensform == 5;
}

} // namespace

// Checks that the two lenses make a pair: material, colour, design, corridor and included
// treatment, then each lens's extended entry. It relies on the lens error fields being up to date,
// since it does nothing while either holds a message, so inpchecklens belongs before it.
void tQVLDatadefn::InpCheckColours(const tmessagesdefn::userconstdefn &amess, bool inclusivecoat)
{
    // This is evaluated again after the colour and design tests, which write the same lens error
    // fields; a mismatch found there ends the method before the corridor tests.
    auto botheyes = [this] {
        return rightentered() && leftentered() && inp.rlenserrlab.isEmpty() && inp.llenserrlab.isEmpty();
    };
    if (!botheyes() || !dataobj)
        return;
    const bool differentdesigns = Usersessiondata && Usersessiondata->AllowDifferentDesigns;
    lens_detaildefn R, L;
    auto readboth = [&] {
        dataobj->Readlensdata(inp.rlenscode, R);
        if (inp.llenscode == inp.rlenscode)
            L = R;
        else
            dataobj->Readlensdata(inp.llenscode, L);
    };
    readboth();
    if (inp.rmanuf == inp.lmanuf) {
        // With a tint in either eye the base materials have to agree. The message goes to the tint
        // field, which botheyes does not read, so the later checks still run.
        if ((!nullcode(inp.rtintcode) || !nullcode(inp.ltintcode)) &&
            R.basematerialrounded() != L.basematerialrounded())
            inp.tinterrlab = amess.Oddcoloursmess;
        // "White" and "Clear" in any case count as the same colour, so a white lens and a clear
        // one make a pair.
        auto colour = [](const QString &c) {
            return c.compare(QLatin1String("White"), Qt::CaseInsensitive) == 0 ||
                           c.compare(QLatin1String("Clear"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("Wh")
                       : c;
        };
        if (R.incolour != L.incolour && colour(R.incolour) != colour(L.incolour))
            inp.llenserrlab = amess.Oddcoloursmess;
        // Designs are compared only between lenses of the same style, and not when either eye is
        // supplied from finished stock or the laboratory allows different designs.
        if (!differentdesigns && R.instyle == L.instyle && !samestart(R.indesign, L.indesign) &&
            !inp.finright && !inp.finleft)
            inp.rlenserrlab = amess.Odddesignsmess;
    }
    if (!botheyes())
        return;
    if (R.incode != inp.rlenscode || L.incode != inp.llenscode)
        readboth();
    if (progressive(inp.rlensform) && progressive(inp.llensform)) {
        if (!differentdesigns && !samestart(R.indesign, L.indesign)) {
            inp.rlenserrlab = amess.Odddesignsmess;
        } else {
            // An empty or zero corridor is replaced by the one read from the lens description. The
            // results are compared as text, so two eyes with no corridor at all agree.
            auto corridor = [](const QString &c, const QString &descrip) {
                return (c.isEmpty() || strtointsafe(c) == 0) ? corridorfromdescription(descrip) : c;
            };
            const QString rc = corridor(inp.rcorridor, R.indescrip);
            const QString lc = corridor(inp.lcorridor, L.indescrip);
            if (rc != lc) {
                inp.rlenserrlab = amess.Oddcorridorsmess;
            } else {
                // With equal corridors the descriptions may still name different lengths. They are
                // split at blanks and compared as whole words with exact case, so the "S" in "XS"
                // is not taken for a short one. The message goes to the eye that lacks the word.
                const QStringList rwords = R.indescrip.split(QLatin1Char(' '));
                const QStringList lwords = L.indescrip.split(QLatin1Char(' '));
                for (const char *w : {"L", "M", "S", "XS", "Short", "Long", "CD"}) {
                    const bool inright = rwords.contains(QLatin1String(w));
                    const bool inleft = lwords.contains(QLatin1String(w));
                    if (inright && !inleft)
                        inp.llenserrlab = amess.Oddcorridorsmess;
                    else if (inleft && !inright)
                        inp.rlenserrlab = amess.Oddcorridorsmess;
                }
            }
        }
    }
    // With the coating included in the lens, the part of the code after the last "/" has to match:
    // "A/1" and "B/1" agree, "A/1" and "A/2" do not. For a code without "/" that part is the whole
    // code.
    if (inclusivecoat && inp.rlenserrlab.isEmpty() && inp.llenserrlab.isEmpty() &&
        inp.rlenscode.section(QLatin1Char('/'), -1) != inp.llenscode.section(QLatin1Char('/'), -1))
        inp.rlenserrlab = amess.Oddtreatmess;
    if (!dataobj->Extendedexists || !inp.rlenserrlab.isEmpty() || !inp.llenserrlab.isEmpty())
        return;
    loadextended();
    checkextended(inp.rlenscode, inp.RExtendedColourcode, inp.RExtendedColour, inp.rcorrerrlab,
                  inp.rcolourerrlab, inp.rcorridor);
    if (inp.llenscode != inp.rlenscode) {
        checkextended(inp.llenscode, inp.LExtendedColourcode, inp.LExtendedColour, inp.lcorrerrlab,
                      inp.lcolourerrlab, inp.lcorridor);
    } else {
        // The same lens code shares one extended entry, so the left eye takes over the right eye's
        // messages and its colour, including a colour that checkextended has just filled in.
        inp.lcorrerrlab = inp.rcorrerrlab;
        inp.lcolourerrlab = inp.rcolourerrlab;
        if (inp.LExtendedColourcode != inp.RExtendedColourcode) {
            inp.LExtendedColourcode = inp.RExtendedColourcode;
            inp.LExtendedColour = inp.RExtendedColour;
        }
    }
}

// One lens against its extended entry "colours|corridors|corridor codes" (each ":"-separated): the colour
// code must be one of the colours (a lone colour that is a treatment fills an empty code), the corridor
// one of the corridors, a corridor code standing for the corridor at its position.
void tQVLDatadefn::checkextended(const QString &lenscode, QString &colourcode, QString &colour,
                                 QString &correrr, QString &colourerr, QString &corridor)
{
    // The error texts are only ever set here, not emptied, so a message from an earlier check
    // stays until clearerrors or another caller removes it. colourcode, colour and corridor are
    // references into the order and may be changed.
    const QString entry = dataobj->FindExtended(lenscode);
    if (entry.isEmpty())
        return;
    const QStringList parts = entry.split(QLatin1Char('|'));
    const QString colours = parts.value(0);
    const QString corridors = parts.value(1);
    const QString codes = parts.value(2);
    if (!colours.isEmpty()) {
        if (colourcode.isEmpty() && !colours.contains(QLatin1Char(':'))) {
            treatdetaildefn treat;
            if (dataobj->Readtreatdata(colours, treat)) {
                colourcode = treat.incode;
                colour = treat.indescrip;
            }
        }
        if (colourcode.isEmpty() ||
            !colours.split(QLatin1Char(':')).contains(colourcode, Qt::CaseInsensitive))
            colourerr = getmess(QStringLiteral("Colour is not specified"));
    }
    if (!corridors.isEmpty()) {
        const QString notspecified = getmess(QStringLiteral("Corridor is not specified"));
        const QStringList corridorlist = corridors.split(QLatin1Char(':'));
        if (corridor.isEmpty()) {
            correrr = notspecified;
        } else if (!corridorlist.contains(corridor)) {
            // With corridors "11:14" and codes "A:B", an entered "B" is at position 1 and becomes
            // "14". The bound guards against a code list longer than the corridor list, and the
            // second test reports whatever could not be translated.
            const qsizetype at = codes.isEmpty() ? -1 : codes.split(QLatin1Char(':')).indexOf(corridor);
            if (at >= 0 && at < corridorlist.size())
                corridor = corridorlist.at(at);
            if (!corridorlist.contains(corridor))
                correrr = notspecified;
        }
    }
}

// ---- Free-form lenses -----------------------------------------------------------------------------------

void tQVLDatadefn::InpCheckFreeform(tmacrodefn &amacro, const tmessagesdefn::userconstdefn &amess)
{
    inp.Freeformerrlab.clear();
    auto macroof = [this](const QString &lenscode) {
        if (!dataobj || !dataobj->Macroini || lenscode.isEmpty())
            return QString();
        return dataobj->Macroini->readString(QStringLiteral("Lenses"), lenscode, QString());
    };
    // The right lens's macro leads; the left lens is consulted when there is no right lens or when
    // the right one has no macro.
    const bool byright = !inp.rlenscode.isEmpty();
    inp.freeformcode = macroof(byright ? inp.rlenscode : inp.llenscode);
    if (inp.freeformcode.isEmpty() && byright && inp.llenscode != inp.rlenscode)
        inp.freeformcode = macroof(inp.llenscode);
    // Neither lens has a macro, so answers left from an earlier lens choice are dropped from the
    // order; the macro object keeps them in OriginalAnswer.
    if (inp.freeformcode.isEmpty()) {
        amacro.OriginalAnswer = inp.freeformanswerstr;
        inp.freeformanswerstr.clear();
        inp.freeformerror.clear();
        return;
    }
    amacro.loadmacroquestion(inp.freeformcode);
    if (!inp.rlenscode.isEmpty() && !inp.llenscode.isEmpty() && inp.rlenscode != inp.llenscode) {
        // The left lens adds its own questions only when its macro differs from the one already
        // loaded; otherwise the same questions would be loaded twice.
        const QString left = macroof(inp.llenscode);
        if (!left.isEmpty() && left != inp.freeformcode)
            amacro.addmacroquestion(left, false, true);
    }
    const bool shaped = strtointsafe(inp.shapesource) != shapesourcenone;
    QString &err = inp.Freeformerrlab;
    // A macro that needs PDs also needs a shape: the message appears when both PDs are empty or
    // when no shape source is chosen. A PD in one eye is enough at this point.
    if (amacro.needspd() && ((inp.rpd.isEmpty() && inp.lpd.isEmpty()) || !shaped) && err.isEmpty())
        err = amess.NeedsPDmess;
    if (!shaped && amacro.needsshape(inp.forcedia, !inp.freeformanswerstr.isEmpty()) && err.isEmpty())
        err = amess.NeedsShapemess;
    // Unlike the two tests before it, this one does not look at err, so a missing prescription
    // replaces the PD or shape message.
    if (amacro.NeedsBothRX() && (inp.rsph.isEmpty() || inp.lsph.isEmpty()))
        err = amess.NeedsBothRXMess;
    if (err.isEmpty() && (!inp.freeformanswerstr.isEmpty() || !inp.freeformcode.isEmpty())) {
        // The questions must already be loaded, and the answers are read only when the order has
        // passed the tests above. Defaults are then written back into freeformanswerstr, so that
        // the order stores what was checked.
        amacro.loadmacroanswers(inp.freeformanswerstr, {inp.rpd, inp.lpd, inp.rcorridor, inp.lcorridor});
        if (amacro.defaultspresent) {
            amacro.Applydefaults();
            amacro.savemacroanswers(inp.freeformanswerstr);
        }
        // Both flags are set before checkmacro runs. An eye counts only with a prescription and a
        // lens code, so a lens chosen for an eye without power is left out.
        amacro.rightentered = inp.rightentered() && !inp.rlenscode.isEmpty();
        amacro.leftentered = inp.leftentered() && !inp.llenscode.isEmpty();
        err = amacro.checkmacro();
    }
}
