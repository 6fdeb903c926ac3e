// The RxPO order file of the engine's current order, its codes translated through the DVI mapping.
// The file is UTF-8 XML with "." as the decimal mark and the date always DD/MM/YY (its Format says
// EU), whatever the locale; the order, its shape and its trace are left as they were.

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/engine/qvldatadefn.h"
#include "orderfiles/xml/qvldvi.h"
#include "orderfiles/xml/rxpo_preferred.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <QFileInfo>

#include <cmath>

namespace
{

// +1.25, -0.50, 0.00
QString signedpower(int hundredths)
{
    if (hundredths == 0)
        return hundredthstodotstr(0);
    return (hundredths > 0 ? QStringLiteral("+") : QString()) + hundredthstodotstr(hundredths);
}

// To the nearest 0.25, halves to even.
QString quarterprism(int hundredths)
{
    // Counts in steps of 25 hundredths: 30 is 1.2 steps, rounds to 1 and gives "0.25"; 40 is 1.6
    // steps, rounds to 2 and gives "0.50".
    return hundredthstodotstr(int(std::nearbyint(hundredths / 25.0)) * 25);
}

// An empty code counts as a match, so on an order for one eye the other eye's code decides alone.
// With both codes empty this and fcoded are both true, and the order in which the caller asks
// matters.
bool xcoded(const QString &code)
{
    return code.isEmpty() || code.startsWith(QLatin1Char('X'));
}

bool fcoded(const QString &code)
{
    return code.isEmpty() || code.startsWith(QLatin1Char('F'));
}

} // namespace

// Builds the document in memory from the order's input record: job head, one lens and one
// prescription for each eye asked for, the frame with its box, then the services. It is written to
// disk only at the end. Returns the file's path, or an empty string when the file could not be
// written or is not found afterwards. Sets OTint, which is not a local and keeps its value after
// the call.
QString tQVLDVIObj::makeDVIPrefRXfile(tQVLDatadefn &qvldata, bool doright, bool doleft, bool redoorder)
{
    const tInputdefn &inp = qvldata.inp;
    const usersessiondefn *us = qvldata.Usersessiondata.get();
    // Shared results of getDVICodes, for the eyes as well as the frame. Each lookup is handed all
    // five, so a value must be used before the next call.
    QString mat, style, color, treatment, descrip;

    // job, lens, rx and frame below are handles into this document: what is set on them comes out
    // in xmllines() at the end.
    IXMLRxPO doc = NewRxPO();
    IXMLJob job = doc.Job().Add();
    // Must be set before the eyes and the services, which read it for the lens status and the crib
    // service.
    OTint = strtointsafe(inp.ordertypecode);
    // There may be no user session; the customer number then stands in, as it does for a session
    // with an empty lab reference.
    const QString labref = us ? us->UserLabreference : QString();
    job.Account().SetId(labref.isEmpty() ? inp.cusno : labref);
    job.SetRxNum(inp.jobnum);
    QString patient = inp.jobreference;
    // A redo takes precedence over the trailing plus sign, so one suffix at most is added. The
    // reference's own plus stays: "A12+" becomes "A12++RN", or "A12++RE" for a redo.
    if (redoorder)
        patient += QStringLiteral("+RE");
    else if (inp.jobreference.endsWith(QLatin1Char('+')))
        patient += QStringLiteral("+RN");
    job.Patient().SetName(patient);
    job.Origin().settext(QStringLiteral("TELL"));
    job.Date().SetFormat(QStringLiteral("EU"));
    job.Date().settext(platform::clock().now().toString(QStringLiteral("dd/MM/yy")));
    job.SetStatus(QStringLiteral("NEW"));
    job.SetEdge(OTint == 0 ? QStringLiteral("U") : QStringLiteral("E"));

    // Decides between two ways of filling the file: PD, heights, frame and box taken from the
    // order, or fixed values for an uncut lens without a shape.
    const bool hasshape = strtointsafe(inp.shapesource) != 0;
    // Writes one eye. An empty sphere means that the eye is not ordered, and it then gets neither
    // a lens nor a prescription, even when the caller asked for it. A sphere of "0.00" is not
    // empty and is written.
    const auto eye = [&](bool right) {
        const QString sph = right ? inp.rsph : inp.lsph;
        if (sph.isEmpty())
            return;
        const QString letter = right ? QStringLiteral("R") : QStringLiteral("L");
        const QString cyl = right ? inp.rcyl : inp.lcyl;
        const QString add = right ? inp.radd : inp.ladd;
        const QString pd = right ? inp.rpd : inp.lpd;
        const QString nearpd = right ? inp.rnearpd : inp.lnearpd;
        const QString ht = right ? inp.rht : inp.lht;
        const int lensform = right ? inp.rlensform : inp.llensform;

        IXMLLensType lens = job.Lens().Add();
        lens.SetEye(letter);
        lens.SetStatus(OTint == ordertypeglazed41 ? QStringLiteral("E") : QStringLiteral("S"));
        getDVICodes(right ? inp.rlenscode : inp.llenscode, QLatin1Char('L'), mat, style, color, treatment,
                    descrip);
        lens.SetStyle(style);
        lens.SetMat(mat);
        lens.SetColor(color);
        const QString base = right ? inp.rbase : inp.lbase;
        if (!base.isEmpty())
            lens.BaseCurve().settext(base);
        const QString cent = right ? inp.rcent : inp.lcent;
        const QString edge = right ? inp.redge : inp.ledge;
        if (!cent.isEmpty()) {
            lens.Thick().settext(cent);
            lens.Thick().SetForm(QStringLiteral("C"));
        }
        // Goes to the same element as the centre thickness and comes after it, so the edge
        // thickness wins when the order has both.
        if (!edge.isEmpty()) {
            lens.Thick().settext(edge);
            lens.Thick().SetForm(QStringLiteral("E"));
        }
        IXMLRxType rx = job.Rx().Add();
        rx.SetEye(letter);
        int sphere = strtohundredths(sph);
        // Lens form 5 carries the addition in its sphere: sphere +1.00 with addition 2.00 is 100 +
        // 200 = 300, written as "+3.00". The addition itself is still written below.
        if (lensform == 5)
            sphere += strtohundredths(add);
        rx.SetSphere(signedpower(sphere));
        if (!cyl.isEmpty()) {
            rx.Cylinder().settext(signedpower(strtohundredths(cyl)));
            rx.Cylinder().SetAxis(right ? inp.raxis : inp.laxis);
        }
        if (!add.isEmpty())
            rx.Add().SetPower(add);
        // An addition of zero counts as none here, although its text, not being empty, has just
        // been written as the power. This flag chooses between an optical centre height and a
        // segment height.
        const bool noadd = strtohundredths(add) == 0;
        if (hasshape) {
            const int framepd = qvldata.calcframepd();
            if (!pd.isEmpty()) {
                rx.PD().settext(hundredthstodotstr(monocularpdfromframe(strtohundredths(pd), framepd)));
                rx.PD().SetForm(QStringLiteral("M"));
            }
            if (lensform == 2) {
                int inset = 0;
                // With both distances known the inset is the far monocular PD less the near one;
                // otherwise it is estimated from the lens itself.
                if (!pd.isEmpty() && !nearpd.isEmpty()) {
                    inset = monocularpd(strtohundredths(pd)) - monocularpd(strtohundredths(nearpd));
                } else {
                    const int diadiff = strtointsafe(right ? inp.ropticaldia : inp.lopticaldia) -
                                        strtointsafe(right ? inp.rphysicaldia : inp.lphysicaldia);
                    const int definset = right ? inp.rdefinset : inp.ldefinset;
                    // Half the difference of the diameters, in hundredths: optical 70 and physical
                    // 65 give 5 * 50 = 250, an inset of 2.50. Without a positive difference the
                    // lens's default inset is used, and 2.00 when that is zero.
                    inset = diadiff > 0 ? diadiff * 50 : (definset != 0 ? definset : 200);
                }
                rx.NearPD().settext(hundredthstodotstr(inset));
                rx.NearPD().SetForm(QStringLiteral("I"));
            }
            if (!ht.isEmpty()) {
                const int dircode = right ? inp.rhtdircode : inp.lhtdircode;
                // Only the first digit of the direction code is passed on; the text of a number is
                // never empty, so at(0) always has a character.
                int height = htfromlowerbox(strtohundredths(ht), QString::number(dircode).at(0).toLatin1(),
                                            strtohundredths(inp.frameb));
                // Without a user session the roundto50 branch applies.
                height = us && us->LabPDintenths ? roundto10(height) : roundto50(height);
                if (noadd) {
                    // Tests the height as entered, not the converted one: a zero entry gives no
                    // optical centre height, whereas the segment height below is written for a
                    // zero entry too.
                    if (strtohundredths(ht) != 0) {
                        rx.OC().settext(hundredthstodotstr(height));
                        rx.OC().SetForm(QStringLiteral("B"));
                    }
                } else {
                    rx.Add().SegHeight().settext(hundredthstodotstr(height));
                    rx.Add().SegHeight().SetForm(QStringLiteral("B"));
                }
            }
        } else {
            // Without a shape there is no frame to measure from, so the order's own PD and height
            // are not used and fixed values go out, chosen by addition and lens form.
            rx.PD().SetForm(QStringLiteral("D"));
            rx.PD().settext(noadd ? QStringLiteral("0") : QStringLiteral("2.5"));
            if (noadd) {
                rx.OC().settext(QStringLiteral("0"));
            } else {
                rx.Add().SegHeight().settext(lensform == 4 || lensform == 5 ? QStringLiteral("4")
                                                                            : QStringLiteral("-5"));
                rx.Add().SegHeight().SetForm(QStringLiteral("M"));
            }
        }
        // Adds one item per direction, so an eye with horizontal and vertical prism gets two. A
        // zero amount returns before Add(), which keeps empty items out; the direction is cut to
        // its first letter.
        const auto prism = [&](const QString &amount, const QString &direction) {
            const int p = strtohundredths(amount);
            if (p == 0)
                return;
            IXMLRxType_Prism item = rx.Prism().Add();
            item.settext(quarterprism(p));
            item.SetDirection(direction.left(1));
        };
        prism(right ? inp.rhprism : inp.lhprism, right ? inp.rhprismdir : inp.lhprismdir);
        prism(right ? inp.rvprism : inp.lvprism, right ? inp.rvprismdir : inp.lvprismdir);
        const QString tint = right ? inp.rtintcode : inp.ltintcode;
        if (!qvldata.nullcode(tint)) {
            // Overwrites the style, material and colour found for the lens, which is why those
            // were set on it first.
            getDVICodes(tint, QLatin1Char('T'), mat, style, color, treatment, descrip);
            lens.Tint().SetCode(treatment);
            // The user's own tint description takes precedence over the one that belongs to the
            // tint code.
            const QString user = right ? inp.rusertintdescrip : inp.lusertintdescrip;
            lens.Tint().SetInstruction(user.isEmpty() ? (right ? inp.rtintdescrip : inp.ltintdescrip) : user);
        }
        // Coating first, then UV: both are looked up as treatments and added as coats, so a lens
        // can carry none, one or two.
        for (const QString &code :
             {right ? inp.rcoatcode : inp.lcoatcode, right ? inp.ruvcode : inp.luvcode}) {
            if (qvldata.nullcode(code))
                continue;
            getDVICodes(code, QLatin1Char('T'), mat, style, color, treatment, descrip);
            lens.Coat().Add(treatment);
        }
    };
    if (doright)
        eye(true);
    if (doleft)
        eye(false);

    IXMLFrameType frame = job.Frame();
    if (hasshape) {
        frame.SetStatus(QStringLiteral("L"));
        // A starting value; it is replaced below when the frame has to be described instead of
        // named by its SKU.
        frame.SetEdge(QStringLiteral("U"));
        if (!inp.frametype.isEmpty()) {
            getDVICodes(inp.libframecode.isEmpty() ? inp.framename : inp.libframecode, QLatin1Char('F'), mat,
                        style, color, treatment, descrip);
            // A frame known to the mapping is identified by its SKU alone. An unknown one is
            // described by name, size, bridge, edge and material, its name marked with a leading
            // asterisk.
            if (!style.isEmpty()) {
                frame.SetSKU(style);
            } else {
                QString name = inp.framename;
                name.remove(QStringLiteral("KESTLE"), Qt::CaseInsensitive);
                frame.SetStyle(QLatin1Char('*') + name.trimmed());
                frame.SetColor(QStringLiteral("NK"));
                frame.SetEyeSize(pointnumberstr(inp.framea));
                frame.SetDBL(pointnumberstr(inp.framedbl));
                // The short code is itself the fallback: it is kept when the mapping has no
                // treatment for it.
                QString edge = frametypeshortcode(inp.frametypecode);
                getDVICodes(edge, QLatin1Char('Z'), mat, style, color, treatment, descrip);
                if (!treatment.isEmpty())
                    edge = treatment;
                frame.SetEdge(edge);
                frame.SetMat(inp.frametypecode == 0 ? QStringLiteral("ZYLO") : QStringLiteral("METL"));
                frame.SetBridge(pointnumberstr(inp.framedbl));
            }
        }
    } else {
        // The larger lens sets the crib: diameters 65 and 70 look up "CRIB70", and without a
        // mapped style the SKU becomes "15132470".
        const int size = std::max(strtointsafe(inp.rphysicaldia), strtointsafe(inp.lphysicaldia));
        const QString two = twodigits(size);
        getDVICodes(QStringLiteral("CRIB") + two, QLatin1Char('F'), mat, style, color, treatment, descrip);
        const QString sku = style.isEmpty() ? QStringLiteral("151324") + two : style;
        frame.SetSKU(sku);
        frame.SetStyle(sku);
        frame.SetColor(QStringLiteral("NK"));
        frame.SetEyeSize(QStringLiteral("50"));
        frame.SetDBL(QStringLiteral("20"));
        frame.SetBridge(QStringLiteral("20"));
        frame.Box().SetA(50);
        frame.Box().SetB(50);
        frame.Box().SetED(50);
    }

    if (hasshape) {
        // The box of the traced shape, read from a copy of the record set; else of the input shape.
        tomafileobj *oma = qvldata.omafile.get();
        if (oma && !oma->omastr.isEmpty()) {
            // The trace object is worked on in place, since omastrtolist and omafileasascii are
            // its own methods. List and text are kept here and put back as soon as the ASCII copy
            // is made; the shape is then read from that copy.
            const QStringList keeplist = oma->omalist;
            const QString keepstr = oma->omastr;
            if (oma->omalist.isEmpty())
                oma->omastrtolist();
            QStringList ascii;
            oma->omafileasascii(&ascii, false, 0, false);
            oma->omalist = keeplist;
            oma->omastr = keepstr;
            tradiilist shape;
            shape.init();
            shape.extractradiilistfromomalist(ascii, true);
            shape.findabed();
            frame.Box().SetA(hundredthstodotstr(shape.a));
            frame.Box().SetB(hundredthstodotstr(shape.b));
            frame.Box().SetED(hundredthstodotstr(shape.ed));
            frame.SetCirc(hundredthstodotstr(shape.circ()));
        } else if (qvldata.inpshapelist && qvldata.inpshapelist->readcount() > 1) {
            // Measured on a copy, so the order's own shape is not touched. With one reading or
            // none this branch is not reached and the box stays unset.
            tradiilist shape(*qvldata.inpshapelist);
            shape.findabed();
            shape.findcirc();
            frame.Box().SetA(hundredthstodotstr(shape.a));
            frame.Box().SetB(hundredthstodotstr(shape.b));
            frame.Box().SetED(hundredthstodotstr(shape.ed));
            frame.SetCirc(hundredthstodotstr(shape.circ()));
        }
    }

    bool cribexcluded = false;
    // Asked before the F codes, so two empty codes give "SF". Right "F12" with an empty left gives
    // "FIN"; right "X1" with left "F2" gives neither.
    if (xcoded(inp.rlenscode) && xcoded(inp.llenscode)) {
        job.Service().Add().settext(QStringLiteral("SF"));
    } else if (fcoded(inp.rlenscode) && fcoded(inp.llenscode)) {
        job.Service().Add().settext(QStringLiteral("FIN"));
        cribexcluded = true;
    }
    // The crib service is for order type 0 and is left out after "FIN". Its size is the right
    // lens's diameter, or the left one's when the right eye has no sphere: "70" gives "CR70".
    if (OTint == 0 && !cribexcluded)
        job.Service().Add().settext(QStringLiteral("CR") +
                                    (inp.rsph.isEmpty() ? inp.lphysicaldia : inp.rphysicaldia));

    // The job number names the file: made safe, it stays in the folder.
    const QString filename = addpathdelimiter(DVIXMLFolder, QLatin1Char('/')) +
                             makesafename(inp.jobnum, false) + QStringLiteral("_tell.xml");
    const QStringList lines = doc.xmllines();
    const bool written =
        writebytestofile((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), filename);
    // Success needs both the write and the file being there; the session log gets the path and the
    // outcome either way.
    const bool exists = written && QFileInfo::exists(filename);
    qvldata.addsessionlog(QStringLiteral("Saved:") + filename + QLatin1Char(' ') + booltotext(exists));
    return exists ? filename : QString();
}
