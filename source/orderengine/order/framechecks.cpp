// The checks of the frame and the shape: box sizes and frame type, the frame PD against the patient's,
// where the shape comes from for the order type, the physical diameters, lens and frame families, and
// lenses that may or must be ordered for remote edging; the laboratory's frame restriction table and the lens
// lip of lenticular lenses.

#include "orderengine/order/inputdefn.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/lensdetail.h"
#include "labdata/catalogue/lenstech.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/restrictdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "lenscalc/calcsi.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderengine/productdata/dataobj.h"
#include "tracedata/optics.h"

#include <cmath>

namespace
{

const QString space = QStringLiteral(" ");

// calcframepd also works out a frame PD for source 4, which is left out here, so the two sets must
// stay separate.
bool shapesized(int ss)
{
    return ss == 1 || ss == 2 || ss == 3 || ss == 5;
}

// The allowance of the patient's PD over the frame PD (whole mm in, hundredths out).
int pdallowance(int framepd)
{
    // Each band includes its upper end: a frame PD of 60 allows 5.00 mm, 61 already 7.00 mm. For a
    // frame PD of 62 InpCheckFrame therefore objects once the patient's PD passes 69.00 mm, as
    // 6200 < P - 700.
    if (framepd <= 60)
        return 500;
    if (framepd <= 65)
        return 700;
    if (framepd <= 70)
        return 800;
    if (framepd <= 75)
        return 900;
    return 1000;
}

// Each ":"-part of the lens family against the frame family, case ignored.
bool familymatches(const QString &lensfamily, const QString &framefamily)
{
    const QStringList parts = lensfamily.split(QLatin1Char(':'));
    for (const QString &p : parts) {
        if (p.compare(framefamily, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// Returns A plus DBL in whole millimetres, or 0 when it cannot be told; InpCheckFrame takes 0 as a
// reason to skip its PD comparison.
int tInputdefn::calcframepd() const
{
    const int A = strtohundredths(framea), DBL = strtohundredths(framedbl);
    // Rounding comes after adding: 52.30 and 18.30 give 70.60 and so 71, where rounding each first
    // would give 70. In the default rounding mode an exact half goes to the even number, so 70.50
    // becomes 70.
    const int whole = static_cast<int>(std::nearbyint((A + DBL) / 100.0));
    switch (strtointsafe(shapesource)) {
    case 0:
        return A == 0 || DBL == 0 ? 0 : whole;
    case 1:
    case 2:
    case 4:
    case 5:
        return whole;
    case 3:
        // Entered sizes take precedence. If either is zero, both values come from the library
        // frame, so the two origins are not mixed.
        if (A != 0 && DBL != 0)
            return whole;
        return strtointsafe(libframeeye) + strtointsafe(libframedbl);
    default:
        return 0;
    }
}

// Runs the size, frame type, shape and PD checks in that order and stores the outcome in
// Frameerrlab, which a run without findings empties. The checks after the sizes report only while
// t is empty. The entered flags limit the size checks to the flagged fields, and Submitcheck
// forces them. frametypecode is set here too, and inpchecklensframefamily depends on it being
// current.
void tInputdefn::InpCheckFrame(bool Submitcheck, bool frameaentered, bool framebentered, bool framedblentered,
                               const QString &LabRemindepth, bool checksmallframe, const QString &FrameAlab,
                               const QString &Frameblab, const QString &Framedbllab,
                               const tmessagesdefn::userconstdefn &amess)
{
    QString t;
    Smalldepthlab.clear();
    SmallWidthlab.clear();
    Smalldbllab.clear();
    Shapepdlab.clear();
    const int ss = strtointsafe(shapesource);
    const int ot = strtointsafe(ordertypecode);
    if (Submitcheck && ss == shapesourcelibrary && frameaentered && framebentered && framedblentered)
        Submitcheck = false;
    const tDefaultsdefn &df = Inpdefaults;
    const bool sizes = ot != ordertypeglazed41 && shapesized(ss);
    if (sizes) {
        if (frameaentered || Submitcheck)
            checkvalue(t, framea, df.MinFrameWidth, df.MaxFrameWidth, 0.1, FrameAlab, amess);
        if (framebentered || Submitcheck) {
            // B may exceed A by 12 mm at most: an A of 50.00 gives an upper limit of 62. An empty
            // or tiny A, such as 2.00, would give less than 15, so 60 is used instead.
            // MaxFrameDepth still caps the outcome.
            int upper = strtohundredths(framea) / 100 + 12;
            if (upper < 15)
                upper = 60;
            upper = std::min(upper, df.MaxFrameDepth);
            int lower = 15;
            const int remindepth = strtointsafe(LabRemindepth);
            // The laboratory's depth can only raise the limit, and only for remote edging: 22
            // lifts it from 15 to 22, while 12 changes nothing.
            if (!LabRemindepth.isEmpty() && ot == ordertyperemoteedge && remindepth > 15)
                lower = remindepth;
            lower = std::max(lower, df.MinFrameDepth);
            checkvalue(t, frameb, lower, upper, 0.1, Frameblab, amess);
            // These limits only warn and leave t alone. Depth and width warn below their limit,
            // DBL also at it: a B of 20.00 passes, whereas a DBL of 12.00 sets its warning.
            if (checksmallframe) {
                if (!frameb.isEmpty() && strtohundredths(frameb) < 2000)
                    Smalldepthlab = amess.Smalldepthmess;
                if (!framea.isEmpty() && strtohundredths(framea) < 3500)
                    SmallWidthlab = amess.Smallwidthmess;
                if (!framedbl.isEmpty() && strtohundredths(framedbl) <= 1200)
                    Smalldbllab = amess.Smalldblmess;
            }
        }
        if (framedblentered || Submitcheck) {
            if (!framedbl.isEmpty())
                checkvalue(t, framedbl, 1, df.MaxDBl, 0.1, Framedbllab, amess);
            else if (t.isEmpty())
                t = translatetext(QStringLiteral("Missing")) + space + Framedbllab;
        }
    }
    frametypecode = frametypetocode(frametype);
    if (frametypecode == frametypenone && t.isEmpty() && ss != shapesourcenone)
        t = translatetext(QStringLiteral("Frame type")) + space +
            translatetext(QStringLiteral("needs a selection"));
    if (t.isEmpty() && framename.isEmpty() && Shapeselected != 99 && ss == shapesourcestandard)
        t = amess.Selectshapemess;
    if (t.isEmpty() && sizes && (!rpd.isEmpty() || !lpd.isEmpty())) {
        const int F = calcframepd();
        if (F != 0) {
            // Outside 35 to 95 mm both ranges are tested again to name the size at fault, with DBL
            // now held to 35 instead of MaxDBl. If each passes alone, as an A of 70 with a DBL of
            // 30 may do, the message names both.
            if (F < 35 || F > 95) {
                checkvalue(t, framedbl, 1, 35, 0.1, Framedbllab, amess);
                checkvalue(t, framea, df.MinFrameWidth, df.MaxFrameWidth, 0.1, FrameAlab, amess);
                if (t.isEmpty())
                    t = amess.Invalidmess + space + FrameAlab + QLatin1Char('/') + Framedbllab;
            } else {
                const int r = monocularpdfromframe(strtohundredths(rpd), F);
                const int l = monocularpdfromframe(strtohundredths(lpd), F);
                int P = r + l;
                // With one PD given, the other eye is taken as equal: if the right comes back as
                // 3150 and the left is empty, P is 6300.
                if (rpd.isEmpty())
                    P = 2 * l;
                else if (lpd.isEmpty())
                    P = 2 * r;
                // PassUnusualvalues lifts only this limit; the one below applies regardless.
                if (F * 100 < P - pdallowance(F) && !PassUnusualvalues)
                    t = amess.Shapebelowpdmess;
                // A in whole millimetres as the B check reads it: "61.00" is 61.
                const int limit = strtohundredths(framea) / 100 > 60 ? 3500 : 2600;
                // A frame PD of 90 against a P of 6000 leaves 3000. That is refused with an A of
                // 60.90, where the limit is 2600, and accepted with 61.00, where it is 3500.
                if (F * 100 - P > limit)
                    t = amess.Invalidmess + QStringLiteral(" PD");
            }
        }
    }
    Frameerrlab = t;
}

// Insufficient trace points, a missing trace and the trace's own error, in that precedence, each
// end the method before the source is compared with the order type. It also writes oterrlab, which
// CheckOTandShapeSource reads, so that method sees the current state only when called afterwards.
void tInputdefn::InpCheckShapeSource(const QString &Ordertypelab, const QString &Sourcelab,
                                     const tmessagesdefn::userconstdefn &amess)
{
    tQVLDatadefn *engine = globaldatadefn();
    // The insufficient-points text is the engine's own, whatever language the screen passed.
    const QString insufficient =
        engine ? engine->messdata.inpmess.InsufficientPointsmess : amess.InsufficientPointsmess;
    if (Tracehasinsufficientpoints) {
        ShapeSourceerrlab = insufficient;
        return;
    }
    if (Traceismissing) {
        ShapeSourceerrlab = amess.Missingtracemess;
        return;
    }
    if (!Traceerrlab.isEmpty()) {
        ShapeSourceerrlab = Traceerrlab;
        return;
    }
    QString t;
    const int ss = strtointsafe(shapesource);
    if (strtointsafe(ordertypecode) == ordertypelibraryframe) {
        if (ShapeSourceerrlab == amess.Selectframemess)
            ShapeSourceerrlab.clear();
        // Only an incompatibility message is taken back; other order type errors remain. The test
        // for an empty text matters, because contains finds an empty string in everything and
        // would wipe any error.
        if (!amess.notcompatiblemess.isEmpty() &&
            oterrlab.contains(amess.notcompatiblemess, Qt::CaseInsensitive))
            oterrlab.clear();
        if (ss != shapesourcestandard && ss != shapesourcetraced && ss != shapesourcelibrary &&
            oterrlab.isEmpty()) {
            // An eye is acceptable when no power is entered or its lens is finished. A right eye
            // entered with finright false brings the message, unless forcedia is set, or the
            // laboratory may supply the frame with a diameter and the source is none.
            const bool rok = !(engine ? engine->rightentered() : rightentered()) || finright;
            const bool lok = !(engine ? engine->leftentered() : leftentered()) || finleft;
            const bool supplied =
                engine && engine->Usersessiondata && engine->Usersessiondata->LabAllowSupplyFrameWithDia;
            if (!(rok && lok) && !(supplied && ss == shapesourcenone) && !forcedia)
                oterrlab = Ordertypelab + QStringLiteral(" / ") + Sourcelab + space + amess.notcompatiblemess;
        }
        if (ss == shapesourcelibrary && libframecode.isEmpty())
            t = amess.Selectframemess;
    }
    if (ss < 0 || ss > 5)
        t = amess.Selectmess + space + Sourcelab;
    // A standing insufficient-points text survives this assignment even after its flag has
    // dropped, and stays until something else, such as clearerrors, removes it.
    if (ShapeSourceerrlab != insufficient || insufficient.isEmpty())
        ShapeSourceerrlab = t;
}

bool tInputdefn::CheckOTandShapeSource(bool edgedneedsashape, bool omaloaded) const
{
    const int ot = strtointsafe(ordertypecode);
    const int ss = strtointsafe(shapesource);
    bool ok = true;
    // Remote edging needs a traced shape or loaded OMA data. With an order type error already
    // recorded this test is passed over, and false can come only from the tests below.
    if (oterrlab.isEmpty() && ot == ordertyperemoteedge && !(ss == shapesourcetraced || omaloaded))
        ok = false;
    if (ot == ordertypelibraryframe && ss != shapesourcelibrary) {
        if (libframecode.isEmpty() || !(ss == shapesourcenone || ss == shapesourcestandard))
            ok = false;
    }
    if (ok && ss == shapesourcenone && edgedneedsashape && Glazedorder())
        ok = false;
    return ok;
}

void tInputdefn::InpCheckDia(const QString &R3lab, const QString &L3lab, const QString &DiaLab,
                             bool checkright, bool checkleft, const tmessagesdefn::userconstdefn &amess)
{
    QString t;
    const QString missing = translatetext(QStringLiteral("Missing"));
    if (checkright) {
        // A diameter that rounds to zero is reported as missing; any other must lie within 45 to
        // 85. The left eye's missing text is appended, so one message can cover both eyes.
        if (strtoroundedint(rphysicaldia) != 0)
            checkvalue(t, rphysicaldia, 45, 85, 1, R3lab + space + DiaLab, amess);
        else
            t = R3lab + space + missing + space + DiaLab;
    }
    if (checkleft) {
        if (strtoroundedint(lphysicaldia) != 0)
            checkvalue(t, lphysicaldia, 45, 85, 1, L3lab + space + DiaLab, amess);
        else
            t += space + L3lab + space + missing + space + DiaLab;
    }
    // The physical diameter matters only without a shape, so with any other source the findings
    // above are dropped and an old message is removed.
    if (strtointsafe(shapesource) != shapesourcenone)
        Diaerrlab.clear();
    else
        Diaerrlab = t.trimmed();
}

void tInputdefn::inpchecklensframefamily(const QString &rlensfamily_, const QString &llensfamily_,
                                         const QString &framefamily, QStringList &errorlist,
                                         const tmessagesdefn::userconstdefn &amess,
                                         const QString &arimlessbanstr, const QString &asuprabanstr,
                                         bool /*amendmode*/)
{
    const QString &MSG = amess.LensandFramenotcompatiblemess;
    auto familytest = [&](const QString &lensfamily) {
        if (!familymatches(lensfamily, framefamily))
            errorlist << MSG;
    };
    // In strict mode a missing family is itself a conflict: an entered lens without one can fail
    // against a frame that has one, and a frame without one refuses lens families longer than one
    // character. Otherwise an empty family on either side passes.
    if (Inpdefaults.Strictfamilycheck) {
        if (!framefamily.isEmpty()) {
            auto eye = [&](bool entered, const QString &family) {
                if (!entered)
                    return;
                if (family.isEmpty())
                    errorlist << framefamily + space + MSG;
                else
                    familytest(family);
            };
            eye(rightentered(), rlensfamily_);
            if (llensfamily_ != rlensfamily_)
                eye(leftentered(), llensfamily_);
        } else if ((rightentered() && rlensfamily_.size() > 1) ||
                   (leftentered() && llensfamily_.size() > 1)) {
            errorlist << MSG;
        }
    } else if (!framefamily.isEmpty()) {
        if (rightentered() && !rlensfamily_.isEmpty())
            familytest(rlensfamily_);
        if (leftentered() && !llensfamily_.isEmpty() && llensfamily_ != rlensfamily_)
            familytest(llensfamily_);
    }
    // Material letter and index form the key: G with 1523 becomes "G1523" and is banned if that
    // text occurs anywhere in the ban string, whatever its case. Equal keys in both eyes give one
    // message.
    const QString rdesc = QString(rlensmat) + QString::number(rrefindex);
    const QString ldesc = QString(llensmat) + QString::number(lrefindex);
    auto banned = [&](const QString &ban) {
        if (ban.contains(rdesc, Qt::CaseInsensitive))
            errorlist << MSG;
        if (ldesc != rdesc && ban.contains(ldesc, Qt::CaseInsensitive))
            errorlist << MSG;
    };
    const bool supra = frametypecode == frametypesupra || frametypecode == frametypethicksupra;
    if (!arimlessbanstr.isEmpty() || !asuprabanstr.isEmpty()) {
        if ((frametypecode == frametyperimless || frametypecode == frametypethickrimless) &&
            !arimlessbanstr.isEmpty())
            banned(arimlessbanstr);
        if (supra) {
            auto glassormetal = [](QChar c) { return c == QLatin1Char('G') || c == QLatin1Char('M'); };
            if (glassormetal(rlensmat) || glassormetal(llensmat))
                errorlist << MSG;
            else if (!asuprabanstr.isEmpty())
                banned(asuprabanstr);
        }
    }
    // This stands outside the block above, so material M is refused on supra frames even when both
    // ban strings are empty.
    if (supra && (rlensmat == QLatin1Char('M') || llensmat == QLatin1Char('M')))
        errorlist << MSG;
}

void tInputdefn::inpcheckremoteedge(const QStringList &ADisallowedRemoteEdgelenslist,
                                    const QStringList &ARemoteEdgeonlylenslist,
                                    const tmessagesdefn::userconstdefn &amess, QStringList &errorlist) const
{
    // The order type picks both list and text: remote edging is tested against the lenses it
    // disallows, any other type against the lenses reserved for it. Equal codes in both eyes give
    // one message.
    const bool remote = strtointsafe(ordertypecode) == ordertyperemoteedge;
    const QStringList &list = remote ? ADisallowedRemoteEdgelenslist : ARemoteEdgeonlylenslist;
    const QString &mess =
        remote ? amess.RemoteEdgenotallowedforthisLensmess : amess.RemoteEdgeOnlyallowedforthisLensmess;
    if (list.contains(rlenscode))
        errorlist << mess;
    if (llenscode != rlenscode && list.contains(llenscode))
        errorlist << mess;
}

// ---- The laboratory's frame restrictions and the lens lip ------------------------------------------------

void tQVLDatadefn::checkframerestrict(QStringList &errorlist)
{
    // Looks up the frame's restriction rows and tests each entered eye against them. The first
    // finding in errorlist stops the tests, so a list handed in with entries skips them
    // altogether. Besides reporting, the method can fill rbase or lbase on the order.
    tdataobj &d = *dataobj;
    if (d.RestrictExists) {
        if (d.RestrictDatalist.isEmpty())
            d.LoadRestrictlist(false);
        if (d.RestrictDatalist.isEmpty())
            return;
    }
    restrictdatadefn row;
    row.clear();
    const int frametype = frametypetocode(inp.frametype);
    const bool safety = frametype == 6 || frametype == 7;
    const bool bylens = safety || d.Restrictbylenscode;
    lens_detaildefn lens;
    if (bylens) {
        const QString code = rightentered() ? inp.rlenscode : inp.llenscode;
        d.Readlensdata(code, lens);
    }
    auto lookup = [&](const QString &key) {
        if (!bylens)
            return d.ReadRestrictdata(key, row);
        QString material;
        const int index = lens.refindexasint();
        // Material comes before index, so a poly lens gets "1.59" whatever its index. The index
        // limits are exclusive: 1600 gives "1.6", 1700 still "1.67", 1740 gives "1.7", and 1590
        // falls to "1.5".
        if (lens.glasslens()) {
            material = QStringLiteral("Glass");
        } else if (lens.polylens() || lens.trivexlens()) {
            material = QStringLiteral("1.59");
        } else {
            material = index > 1700   ? QStringLiteral("1.7")
                       : index > 1650 ? QStringLiteral("1.67")
                       : index > 1590 ? QStringLiteral("1.6")
                                      : QStringLiteral("1.5");
        }
        if (lens.transitionlens())
            material += QStringLiteral("+PHOTO");
        const int form = strtointsafe(lens.inlensform);
        const QString formclass = form > 3   ? QStringLiteral("VARI")
                                  : form > 1 ? QStringLiteral("BIFO")
                                             : QStringLiteral("SV");
        return d.ReadRestrictdata(key, material, formclass, lens.incode, row);
    };
    auto outside = [&](const QString &label) {
        errorlist.append(getmess(QStringLiteral("Power or PD is outside the range for this frame[") + label +
                                 QLatin1Char(']')));
    };
    // A limit pair counts only when neither side is the row's null value.
    auto within = [&](int value, int low, int high, const QString &label) {
        if (!errorlist.isEmpty() || row.isnull(low) || row.isnull(high))
            return;
        if (value < low || value > high)
            outside(label);
    };
    const QString power = QStringLiteral("Power");
    auto eye = [&](bool right) {
        const QString &sph = right ? inp.rsph : inp.lsph;
        const QString &cyl = right ? inp.rcyl : inp.lcyl;
        const QString &add = right ? inp.radd : inp.ladd;
        const QString &pd = right ? inp.rpd : inp.lpd;
        const int S = strtohundredths(sph), C = strtohundredths(cyl), A = strtohundredths(add);
        const int P = monocularpd(strtohundredths(pd));
        if (right && row.inlensmat.compare(QLatin1String("Glass"), Qt::CaseInsensitive) == 0)
            errorlist.append(getmess(QStringLiteral("The frame is not suitable for Glass lenses")));
        else
            within(S, row.inminpower, row.inmaxpower, power);
        // The power along the second meridian has to fit as well: sphere -4.00 with cylinder -2.00
        // is tested as -400 and as -600, so a minimum of -500 refuses it only here.
        within(S + C, row.inminpower, row.inmaxpower, power);
        if (errorlist.isEmpty() && !row.isnull(row.inmaxcyl) && (C < -row.inmaxcyl || C > row.inmaxcyl))
            outside(right ? power : calclangtext(QStringLiteral("Cyl")));
        if (right) {
            if (A != 0)
                within(A, 0, row.inmaxadd, power);
            within(P, row.inminmono, row.inmaxmono, QStringLiteral("PD"));
        } else {
            within(P, row.inminmono, row.inmaxmono, QStringLiteral("PD"));
            if (A != 0)
                within(A, 0, row.inmaxadd, calclangtext(QStringLiteral("Add")));
        }
        if (errorlist.isEmpty() && row.inwantflexiblelens) {
            // Each eye's own lens is read, because the one read above belongs to a single eye and
            // is filled only for a lookup by lens.
            lens_detaildefn own;
            d.Readlensdata(right ? inp.rlenscode : inp.llenscode, own);
            if (!own.flexiblematerial())
                errorlist.append(getmess(QStringLiteral("This frame needs a flexible lens material")));
        }
        QString &base = right ? inp.rbase : inp.lbase;
        // This changes the order itself: once the eye has passed, an empty base takes the row's
        // value, while one already given stays.
        if (errorlist.isEmpty() && !row.inbaseneeded.isEmpty() && base.isEmpty())
            base = row.inbaseneeded;
    };
    auto checkrow = [&](const QString &key) {
        if (!errorlist.isEmpty())
            return false;
        // Cleared so that limits from the previous key cannot linger. The return value tells
        // whether a row was found; whether the eyes passed shows in errorlist.
        row.clear();
        if (!lookup(key))
            return false;
        if (rightentered() && errorlist.isEmpty())
            eye(true);
        if (leftentered() && errorlist.isEmpty())
            eye(false);
        return true;
    };
    bool found;
    if (d.RestrictbyModel) {
        found = checkrow(inp.libframecode);
    } else {
        // Code "AB12", eye "52" and DBL "18" give "FAB125218". The key with the lens code is tried
        // first, then the plain one, and both rows apply when both exist.
        const QString key = QStringLiteral("F") + inp.libframecode + inp.libframeeye + inp.libframedbl;
        const QString lenscode = inp.rlenscode.isEmpty() ? inp.llenscode : inp.rlenscode;
        found = checkrow(key + lenscode);
        // checkrow must stand first: with the operands swapped, a hit on the longer key would
        // short-circuit and the plain row would go untested.
        if (errorlist.isEmpty())
            found = checkrow(key) || found;
    }
    if (!found || !errorlist.isEmpty())
        return;
    if (d.ExcludeComboExists) {
        if (d.ExcludeComboDatalist.isEmpty())
            d.LoadExcludeCombolist();
        if (d.ExcludeComboExists)
            checkexclusioncombos(errorlist);
    }
}

void tQVLDatadefn::checkeffectivediameter(QStringList &errorlist)
{
    auto eye = [&](bool right) {
        const QString &code = right ? inp.rlenscode : inp.llenscode;
        lens_techdefn tech;
        if (code.isEmpty() || !dataobj->ReadTechnicaldata(code, tech) || tech.d.inlippc.trimmed().isEmpty())
            return;
        const int index = right ? inp.rrefindex : inp.lrefindex;
        const tcalcresultsdefn &calc = right ? inp.Rcalc : inp.LCalc;
        const QStringList radii = calc.msuresults.split(QLatin1Char(','));
        if (index <= 1000 || radii.size() < 360)
            return; // no index or no calculation: nothing to measure against
        const int A = strtohundredths(right ? inp.radd : inp.ladd);
        // Scales the addition by refractive index: 2.00 at index 1600 gives 200 * 498 / 600 = 166,
        // and at 1498 it stays 200.
        const int addstd = static_cast<int>(std::nearbyint(A * 498.0 / (index - 1000)));
        const int lip = strtohundredths(tech.d.inlippc) / 100;
        const int front = calc.front;
        const int dia = right ? inp.rcatdia : inp.lcatdia;
        // Angles count from 1: the radius for 270 degrees is entry 269.
        auto radius = [&](int angle) { return strtointsafe(radii.at(angle - 1)); };
        auto largest = [&](int angle) { return maxdiaatangle(dia, front, addstd, lip, angle) * 100; };
        const bool nearlip = radius(270) + 800 >= largest(270) || radius(240) + 800 >= largest(240) ||
                             radius(300) + 800 >= largest(240);
        if (!nearlip)
            return;
        // Only 180 to 359 degrees are walked, with a step that shrinks as the shape nears the lip:
        // a margin of 700 moves on by 6 degrees, 400 by 3, and 300 or less by 1. The first cut
        // ends the walk with one message for the eye.
        for (int angle = 180; angle < 360;) {
            const int margin = largest(angle) - radius(angle);
            if (margin < 0) {
                errorlist.append(getmess(right ? QStringLiteral("Right") : QStringLiteral("Left")) +
                                 QLatin1Char(' ') + getmess(QStringLiteral("Cuts into lens lip")));
                return;
            }
            angle += margin > 600 ? 6 : margin > 300 ? 3 : 1;
        }
    };
    if (rightentered())
        eye(true);
    if (leftentered())
        eye(false);
}
