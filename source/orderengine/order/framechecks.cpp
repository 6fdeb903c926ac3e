// The checks of the frame and the shape: box sizes and frame type, the frame PD against the patient's,
// where the shape comes from for the order type, the physical diameters, lens and frame families, and
// lenses that may or must be ordered for remote edging.

#include "orderengine/order/inputdefn.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "tracedata/optics.h"

namespace
{

const QString space = QStringLiteral(" ");

bool shapesized(int ss)
{
    return ss == 1 || ss == 2 || ss == 3 || ss == 5;
}

// The allowance of the patient's PD over the frame PD (whole mm in, hundredths out).
int pdallowance(int framepd)
{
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

int tInputdefn::framepdmm() const
{
    const double mm = (strtohundredths(framea) + strtohundredths(framedbl)) / 100.0;
    return static_cast<int>(std::nearbyint(mm));
}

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
            int upper = strtohundredths(framea) / 100 + 12;
            if (upper < 15)
                upper = 60;
            upper = std::min(upper, df.MaxFrameDepth);
            int lower = 15;
            const int remindepth = strtointsafe(LabRemindepth);
            if (!LabRemindepth.isEmpty() && ot == ordertyperemoteedge && remindepth > 15)
                lower = remindepth;
            lower = std::max(lower, df.MinFrameDepth);
            checkvalue(t, frameb, lower, upper, 0.1, Frameblab, amess);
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
        const int F = framepdmm();
        if (F != 0) {
            if (F < 35 || F > 95) {
                checkvalue(t, framedbl, 1, 35, 0.1, Framedbllab, amess);
                checkvalue(t, framea, df.MinFrameWidth, df.MaxFrameWidth, 0.1, FrameAlab, amess);
                if (t.isEmpty())
                    t = amess.Invalidmess + space + FrameAlab + QLatin1Char('/') + Framedbllab;
            } else {
                const int r = monocularpdfromframe(strtohundredths(rpd), F);
                const int l = monocularpdfromframe(strtohundredths(lpd), F);
                int P = r + l;
                if (rpd.isEmpty())
                    P = 2 * l;
                else if (lpd.isEmpty())
                    P = 2 * r;
                if (F * 100 < P - pdallowance(F) && !PassUnusualvalues)
                    t = amess.Shapebelowpdmess;
                const int limit = strtointsafe(framea) > 60 ? 3500 : 2600;
                if (F * 100 - P > limit)
                    t = amess.Invalidmess + QStringLiteral(" PD");
            }
        }
    }
    Frameerrlab = t;
}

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
        if (!amess.notcompatiblemess.isEmpty() &&
            oterrlab.contains(amess.notcompatiblemess, Qt::CaseInsensitive))
            oterrlab.clear();
        if (ss != shapesourcestandard && ss != shapesourcetraced && ss != shapesourcelibrary &&
            oterrlab.isEmpty()) {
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
    if (ShapeSourceerrlab != insufficient || insufficient.isEmpty())
        ShapeSourceerrlab = t;
}

bool tInputdefn::CheckOTandShapeSource(bool edgedneedsashape, bool omaloaded) const
{
    const int ot = strtointsafe(ordertypecode);
    const int ss = strtointsafe(shapesource);
    bool ok = true;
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
    if (supra && (rlensmat == QLatin1Char('M') || llensmat == QLatin1Char('M')))
        errorlist << MSG;
}

void tInputdefn::inpcheckremoteedge(const QStringList &ADisallowedRemoteEdgelenslist,
                                    const QStringList &ARemoteEdgeonlylenslist,
                                    const tmessagesdefn::userconstdefn &amess, QStringList &errorlist) const
{
    const bool remote = strtointsafe(ordertypecode) == ordertyperemoteedge;
    const QStringList &list = remote ? ADisallowedRemoteEdgelenslist : ARemoteEdgeonlylenslist;
    const QString &mess =
        remote ? amess.RemoteEdgenotallowedforthisLensmess : amess.RemoteEdgeOnlyallowedforthisLensmess;
    if (list.contains(rlenscode))
        errorlist << mess;
    if (llenscode != rlenscode && list.contains(llenscode))
        errorlist << mess;
}
