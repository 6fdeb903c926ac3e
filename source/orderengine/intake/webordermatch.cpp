// The web order intake's product matching: library frame and its shape, lenses with a coat written
// into the lens code, treatments by code or description, treatment compatibility and required
// treatments, insets, near PDs from an inset and the viewing-distance conversion of a lens.

#include "orderengine/intake/userparamkeys.h"
#include "orderengine/intake/weborderintake.h"

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/order/inputdefn.h"
#include "orderengine/productdata/dataobj.h"
#include "tracedata/radiilist.h"

#include <QFileInfo>

#include <cmath>

namespace
{

// Case is ignored but blanks still count, so a catalogue code that may be padded has to be trimmed
// before it is compared here.
bool sametext(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Hundredths to whole millimetres, halves to the even neighbour.
QString wholemm(int hundredths)
{
    // With the default rounding mode 5250 is 52.5 and gives 52, while 5350 is 53.5 and gives 54.
    return inttostrsafe(static_cast<int>(std::nearbyint(hundredths / 100.0)));
}

QStringList indexedlines(const tstringlist &index, const QStringList &data, const QString &key)
{
    QStringList lines;
    getindexedrows(index, data, key, QLatin1Char(':'), lines);
    return lines;
}

// A catalogue list's lines hold a heading first; products follow.
constexpr int firstproductline = 1;

} // namespace

// The product data is held by reference, so it has to outlive the intake. Its catalogue lists are
// loaded on first use by the matching methods.
tweborderintake::tweborderintake(tdataobj &data) : filesfolder(getfilesfolder()), m_data(data) {}

void tweborderintake::setorder(QStringList &userlist, tInputdefn &inp, usersessiondefn &session,
                               tradiilist &shape, bool isdecoded)
{
    // Only addresses are stored: the list, order, session and shape must stay alive while the
    // matching runs, and the matching writes into them directly. Call this before the methods that
    // read the order or session, because the pointers start as null. The per-eye working values in
    // eyes are not reset here.
    m_list = &userlist;
    m_inp = &inp;
    m_session = &session;
    m_shape = &shape;
    m_decoded = isdecoded;
}

bool tweborderintake::isordertype41() const
{
    return m_inp->ordertypecode == QLatin1String("41");
}

void tweborderintake::dataobjlog(const QString &text)
{
    m_data.DataObjLoglist.append(text);
}

// ---- Library frame ----------------------------------------------------------------------------------------

bool tweborderintake::matchlibraryframe(QString &errorstr)
{
    // Matching runs in stages: an OPC can supply a missing frame code, the code's catalogue lines
    // are tried against size and colour, then looser fallbacks apply, and last the shape for the
    // chosen eye size and bridge is fetched. A false return comes with errorstr set.
    tInputdefn &inp = *m_inp;
    frameglazeable = false;
    // A code starting with OWN, in upper or lower case, bypasses the catalogue: the order's frame
    // fields and shape stay as they came and frameglazeable stays false.
    if (upperstr(trimblanksandcontrols(inp.libframecode)).startsWith(QLatin1String("OWN")))
        return true;
    // Read before takeall can run, because takeall fills in the eye size and bridge and the order
    // would then no longer look as if it had been sent without them.
    const bool anysize = inp.libframeeye.isEmpty() && inp.libframedbl.isEmpty();
    if (m_data.Framedatalist.isEmpty())
        m_data.LoadFramelist();

    // Copies the descriptive fields of a catalogue line but leaves LibFrameOPC alone, so each
    // caller decides whether the order's own OPC is kept.
    auto takeall = [&](const framedetaildefn &f) {
        inp.libframecode = f.incode;
        inp.libframedescrip = f.indescrip;
        inp.libframeeye = f.ineye;
        inp.libframedbl = f.indbl;
        inp.libframecolourcode = f.incolourcode;
        inp.libframecolourdescrip = f.incolourdescrip;
        inp.libframeretail = f.inretail;
        inp.libframesupplier = f.insupplier;
        inp.libframefamily = f.infamily;
        inp.libframebrand = f.findbrand();
    };

    const QString opcgiven = inp.LibFrameOPC;
    // An OPC stands in for a missing frame code only; when both are given the code leads and the
    // OPC serves as a fallback further down. This scan has to come before the indexed lookup,
    // which needs the code it finds.
    if (inp.libframecode.isEmpty() && !opcgiven.isEmpty()) {
        for (int i = firstproductline; i < m_data.Framedatalist.size(); ++i) {
            frameitem.clear();
            frameitem.framedecode(m_data.Framedatalist.at(i));
            if (sametext(trimblanksandcontrols(frameitem.inOPC), opcgiven)) {
                takeall(frameitem);
                break;
            }
        }
    }

    const QStringList lines = indexedlines(m_data.framehashedlist, m_data.Framedatalist, inp.libframecode);
    int counted = 0;
    bool matched = false;
    QString remembered, opcline, codeopcline;
    for (const QString &line : lines) {
        frameitem.clear();
        frameitem.framedecode(line);
        if (sametext(trimblanksandcontrols(frameitem.incode), inp.libframecode)) {
            // The count separates the two failures reported below: no line with this code at all,
            // or lines with the code but none in the wanted size and colour.
            if (counted++ == 0)
                remembered = line;
            // With neither eye size nor bridge ordered, the first line carrying the code wins and
            // supplies its size and colour.
            if (anysize) {
                matched = true;
                takeall(frameitem);
                inp.LibFrameOPC = frameitem.inOPC;
            } else if (inp.libframeeye == frameitem.ineye && inp.libframedbl == frameitem.indbl) {
                // Either the colour code, compared exactly, or the colour description, ignoring
                // case, is enough. Two empty colour codes also count as equal, so an order without
                // a colour matches a line without one.
                const bool colour = frameitem.incolourcode == inp.libframecolourcode ||
                                    sametext(frameitem.incolourdescrip, inp.libframecolourdescrip);
                if (colour) {
                    remembered = line;
                    matched = true;
                    inp.libframedescrip = frameitem.indescrip;
                    inp.libframecolourcode = frameitem.incolourcode;
                    inp.libframecolourdescrip = frameitem.incolourdescrip;
                    inp.libframeretail = frameitem.inretail;
                    inp.libframebrand = frameitem.findbrand();
                    inp.libframesupplier = frameitem.insupplier;
                    inp.libframefamily = frameitem.infamily;
                    inp.LibFrameOPC = frameitem.inOPC;
                }
            }
        }
        // These two are only remembered, not taken at once, since a later line may still match on
        // code, size and colour. If several lines fit the OPC, the last one seen is kept.
        if (!opcgiven.isEmpty()) {
            if (sametext(frameitem.inOPC, opcgiven))
                opcline = line;
            if (sametext(frameitem.incode, opcgiven))
                codeopcline = line;
        }
        if (matched)
            break;
    }
    if (!matched) {
        if (!codeopcline.isEmpty() || !opcline.isEmpty()) {
            // A line whose frame code equals the given OPC is preferred to one that merely has it
            // in its OPC field.
            remembered = !codeopcline.isEmpty() ? codeopcline : opcline;
            matched = true;
        } else if (lines.size() == 1) {
            // When the code has a single catalogue line it is accepted even if size or colour
            // differ, and takeall below then replaces the ordered values. An order for 52/18 whose
            // only line is 54/18 goes on as 54/18.
            frameitem.clear();
            frameitem.framedecode(lines.first());
            if (sametext(trimblanksandcontrols(frameitem.incode), inp.libframecode)) {
                remembered = lines.first();
                matched = true;
            }
        }
    }

    if (!matched) {
        // The order still gets a readable frame description on failure, so the code fills in for
        // an empty one.
        if (inp.libframedescrip.isEmpty())
            inp.libframedescrip = inp.libframecode;
        if (counted == 0)
            errorstr = translatetext(QStringLiteral("Frame not found")) + QLatin1Char(' ') +
                       inp.libframecode + QLatin1Char(' ') + inp.libframeeye + QLatin1Char(' ') +
                       inp.libframedbl + QLatin1Char(' ') + inp.libframecolourcode;
        else
            errorstr = translatetext(QStringLiteral("Not Matching Eye/DBL")) + inp.libframeeye +
                       QLatin1Char(' ') + inp.libframedbl + QLatin1Char(' ') + inp.libframecolourcode +
                       QLatin1Char(' ') + inp.libframecolourdescrip;
        return false;
    }

    // frameitem holds whichever line the loop decoded last, which need not be the chosen one, so
    // the remembered line is decoded again before its values are taken.
    frameitem.clear();
    frameitem.framedecode(remembered);
    // An OPC already in the order survives; the catalogue's OPC only fills an empty one.
    const QString opcbefore = inp.LibFrameOPC;
    takeall(frameitem);
    if (opcbefore.isEmpty())
        inp.LibFrameOPC = frameitem.inOPC;
    // A question mark in the catalogue code marks the frame as generic.
    inp.GenericFrame = frameitem.incode.contains(QLatin1Char('?'));
    inp.frametype = frameitem.inframetype;
    inp.frametypecode = frametypetocode(frameitem.inframetype);
    frameglazeable = frameitem.inglazeable;

    // The frame's shape for its eye size and bridge.
    if (m_data.Frameshapedatalist.isEmpty())
        m_data.Loadframeshapelist();
    // By now the order holds the catalogue's code, eye size and bridge, so both this lookup and
    // the size comparison below work with the catalogue's own spelling.
    const QString code = trimblanksandcontrols(inp.libframecode);
    const int at = m_data.shapehashedlist.indexofname(code);
    // A frame with no entry in the shape index still counts as matched; the missing shape check at
    // the end is not reached.
    if (at < 0)
        return true;
    const QString value = m_data.shapehashedlist.valueat(at);
    // The entry holds row numbers separated by colons or semicolons; a colon anywhere after the
    // first character selects the colon. An entry with one number is handled correctly by either
    // choice.
    const QChar separator = value.indexOf(QLatin1Char(':'), 1) >= 1 ? QLatin1Char(':') : QLatin1Char(';');
    tradiilist &shape = *m_shape;
    frameshapedetaildefn shapeline;
    // Measures the shape first, since a, b and dbl are read straight after findabed. With
    // dblalways false, a zero bridge in the shape leaves the order's framedbl as it was.
    auto setsizes = [&](tradiilist &from, bool dblalways) {
        from.findabed();
        inp.framea = wholemm(from.a);
        inp.frameb = wholemm(from.b);
        if (dblalways || from.dbl != 0)
            inp.framedbl = wholemm(from.dbl);
    };
    bool found = false;
    for (const QString &part : value.split(separator, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int row = trimblanksandcontrols(part).toInt(&ok);
        // Text that is not a number and rows outside the loaded list are skipped, so a stale index
        // entry cannot read past the end of the shape list.
        if (!ok || row < 0 || row >= m_data.Frameshapedatalist.size())
            continue;
        shapeline.clear();
        shapeline.frameshapedecode(m_data.Frameshapedatalist.at(row));
        // Size and bridge are compared as text, so 52 and 52.0 would count as different sizes.
        if (shapeline.ineye != inp.libframeeye || shapeline.indbl != inp.libframedbl)
            continue;
        // A line naming a trace file takes its shape from that file, and falls back on the radii
        // stored in the line when the file cannot be found. A name without a suffix gets .oma.
        if (!shapeline.inoma.isEmpty()) {
            QString name = shapeline.inoma;
            if (QFileInfo(name).suffix().isEmpty())
                name += QStringLiteral(".oma");
            // The laboratory's own trace folder replaces the general one when it is set.
            const QString tracefolder =
                m_session->Labtracefolder.isEmpty() ? m_data.tracefolder : m_session->Labtracefolder;
            QString path;
            // The first existing file wins: trace folder, then common folder, then the name as
            // written.
            for (const QString &candidate : {addpathdelimiter(tracefolder) + name,
                                             addpathdelimiter(m_session->Commonfolder) + name, name}) {
                if (QFileInfo(candidate).isFile()) {
                    path = candidate;
                    break;
                }
            }
            if (!path.isEmpty()) {
                // A trace file name already in the order is kept, although the shape itself is
                // still read from the file found here.
                if (inp.tracefilename.isEmpty())
                    inp.tracefilename = path;
                shape.clear();
                shape.extractradiilistfromomafile(path, true);
                shape.convertshape(128);
                // The radii are copied into the catalogue line's list and measured there, so
                // framea and frameb come from the converted shape. The bridge comes from the trace
                // when it has one, otherwise from the catalogue line's text.
                shapeline.inradiilist.copyradii(shape);
                shapeline.inradiilist.findabed();
                inp.framea = wholemm(shapeline.inradiilist.a);
                inp.frameb = wholemm(shapeline.inradiilist.b);
                inp.framedbl = shape.dbl != 0 ? wholemm(shape.dbl) : shapeline.indbl;
                found = true;
            } else if (shapeline.inradiilist.readcount() > 10) {
                setsizes(shapeline.inradiilist, false);
                shape.copyradii(shapeline.inradiilist);
                found = true;
            }
        } else {
            setsizes(shapeline.inradiilist, true);
            shape.copyradii(shapeline.inradiilist);
            found = true;
        }
        if (found)
            break;
    }
    // Reached when no catalogue row gave a shape. Unless the laboratory uses OPCs as codes, a
    // shape that came with the order must then have at least 11 radii; its measured size fills
    // framea, frameb and framedbl. Fewer radii end the match with an error, even though the frame
    // itself was found.
    if (!found && !m_session->LabIsUsingOPCAsCodes) {
        if (shape.readcount() < 11) {
            errorstr = translatetext(QStringLiteral("Missing Shape"));
            return false;
        }
        shapeline.inradiilist.copyradii(shape);
        setsizes(shapeline.inradiilist, true);
    }
    return true;
}

// ---- Lenses
// -------------------------------------------------------------------------------------------------

void tweborderintake::splitcoatfromlens(QString &lenscodetext, QString &coatcode,
                                        const QString &coatparam) const
{
    // A coat written into the lens code is cut off here: ABC+HC becomes lens ABC with coat HC.
    // When nothing is cut, coatcode keeps the value it came with. Laboratories whose lens codes
    // include the coat skip this altogether.
    if (m_session->UserCoatIncludedinLens)
        return;
    const qsizetype plus = lenscodetext.indexOf(QLatin1Char('+'));
    if (plus >= 0 && plus < lenscodetext.size() - 1 && !sametext(coatparam, QStringLiteral("INCL"))) {
        coatcode = lenscodetext.mid(plus + 1);
        lenscodetext = lenscodetext.left(plus);
        return;
    }
    // Reached with INCL as the coat parameter: the plus and what follows stay part of the lens
    // code, and the split at a blank is not tried either.
    if (plus >= 0 && plus < lenscodetext.size() - 1)
        return;
    // A blank separates lens and coat only where blanks cannot belong to the lens code, so ABC HC
    // becomes ABC and HC. A separator at the very end, with no coat after it, is left in place
    // here as it is for the plus.
    if (m_session->LabEDIFileFormat != 6 && m_session->LabEDIFileFormat != 1 &&
        !m_data.Allowspacesinlenscode) {
        const qsizetype blank = lenscodetext.indexOf(QLatin1Char(' '));
        if (blank >= 0 && blank < lenscodetext.size() - 1) {
            coatcode = lenscodetext.mid(blank + 1);
            lenscodetext = lenscodetext.left(blank);
        }
    }
}

void tweborderintake::takelensline(int eye)
{
    // Copies from lensitem, which holds the line decoded last, so this has to be called before
    // another line is decoded into it. An empty material text gives a null character.
    tInputdefn &inp = *m_inp;
    const lens_detaildefn &l = lensitem;
    const QChar mat = l.inorganicmineral.isEmpty() ? QChar() : l.inorganicmineral.at(0);
    if (eye == 0) {
        inp.rlensdescrip = l.indescrip;
        inp.rrefindex = strtointsafe(l.inrefindex);
        inp.rlensform = strtointsafe(l.inlensform);
        inp.rlensmat = mat;
        inp.rlensfamily = l.inframefamily;
        inp.rminfittht = l.inminfittht;
        inp.rfittfromtop = l.infitthtfromtop;
        inp.rminframeb = l.inminframeb;
        inp.rmanuf = l.inmanuf;
    } else {
        inp.llensdescrip = l.indescrip;
        inp.lrefindex = strtointsafe(l.inrefindex);
        inp.llensform = strtointsafe(l.inlensform);
        inp.llensmat = mat;
        inp.llensfamily = l.inframefamily;
        inp.lminfittht = l.inminfittht;
        inp.lfittfromtop = l.infitthtfromtop;
        inp.lminframeb = l.inminframeb;
        inp.lmanuf = l.inmanuf;
    }
}

void tweborderintake::matchlenses()
{
    // Expects eyes to hold the requested codes and descriptions. It goes through the lens
    // catalogue once for both eyes, fills the order's lens fields and keeps the allowed treatments
    // in eyes for checktreatmentsallowed.
    tInputdefn &inp = *m_inp;
    usersessiondefn &session = *m_session;
    // Resolved here means nothing is left to look for: an eye without lens code and description,
    // or without sphere and cylinder, is not searched and so cannot keep the loop running.
    for (teyework &e : eyes)
        e.resolved = (e.lenscodetext.isEmpty() && e.lensdescriptext.isEmpty());
    if (inp.rsph.isEmpty() && inp.rcyl.isEmpty())
        eyes[0].resolved = true;
    if (inp.lsph.isEmpty() && inp.lcyl.isEmpty())
        eyes[1].resolved = true;

    // Kept before the coat split changes the texts, because integrated coating reads the lens from
    // the first three characters and the coat from the last. The length of the right code alone
    // decides whether that mode applies.
    const QString originalright = eyes[0].lenscodetext;
    const QString originalleft = eyes[1].lenscodetext;
    const QString rprefix = session.LabIntegratedcoating ? originalright.left(3) : QString();
    const QString lprefix = session.LabIntegratedcoating ? originalleft.left(3) : QString();
    const bool integrated = session.LabIntegratedcoating && originalright.size() == 4;

    if (session.LabEDIFileFormat != 6) {
        splitcoatfromlens(eyes[0].lenscodetext, inp.rcoatcode, eyes[0].coatcodetext);
        splitcoatfromlens(eyes[1].lenscodetext, inp.lcoatcode, eyes[1].coatcodetext);
        // The coat is written back into the parameter list too, so code that reads Coat from the
        // list later sees the same codes as the order.
        if (!inp.rcoatcode.isEmpty() || !inp.lcoatcode.isEmpty())
            updatelistvalue(*m_list, QStringLiteral("Coat"),
                            makerightleft(QString(), inp.rcoatcode, inp.lcoatcode));
    }

    if (m_data.Lensdatalist.isEmpty()) {
        dataobjlog(QStringLiteral("Loading lens data"));
        m_data.Loadlenslist();
    }
    dataobjlog(m_data.CurrentLensDatafilename + inttostrpad6(static_cast<int>(m_data.Lensdatalist.size())));

    // The last character picks the coat: ABC2 gives lens ABC and coat ABC2, while ABC0 gives lens
    // ABC with no coat.
    auto lastcoat = [](const QString &codetext, const QString &lenscode) {
        return codetext.endsWith(QLatin1Char('0')) ? QString() : lenscode + codetext.right(1);
    };

    for (int i = firstproductline; i < m_data.Lensdatalist.size() && !(eyes[0].resolved && eyes[1].resolved);
         ++i) {
        lensitem.clear();
        lensitem.lensdecode(m_data.Lensdatalist.at(i));
        const QString code = trimblanksandcontrols(lensitem.incode);
        if (integrated) {
            if (!eyes[0].resolved && sametext(code.left(3), rprefix)) {
                eyes[0].resolved = true;
                inp.rlenscode = upperstr(rprefix);
                eyes[0].lenscodetext = inp.rlenscode;
                takelensline(0);
                inp.rcoatcode = lastcoat(originalright, inp.rlenscode);
                inp.rcoatdescrip.clear();
            }
            if (!eyes[1].resolved && sametext(code.left(3), lprefix)) {
                // Left to the right eye's values: both eyes order one three-character lens.
                eyes[1].resolved = true;
                eyes[1].lenscodetext = upperstr(lprefix);
                inp.llensdescrip = lensitem.indescrip;
                inp.llensfamily = lensitem.inframefamily;
                inp.lcoatdescrip.clear();
                inp.lrefindex = inp.rrefindex;
                inp.llensform = inp.rlensform;
                inp.llensmat = inp.rlensmat;
                inp.lminfittht = inp.rminfittht;
                inp.lfittfromtop = inp.rfittfromtop;
                inp.lminframeb = inp.rminframeb;
                inp.lmanuf = inp.rmanuf;
                inp.llenscode = inp.rlenscode;
                inp.lcoatcode = lastcoat(originalleft, eyes[0].lenscodetext);
            }
            continue;
        }
        // One catalogue line can serve both eyes, which is the usual outcome when they order the
        // same lens.
        for (int eye = 0; eye < 2; ++eye) {
            teyework &e = eyes[eye];
            if (e.resolved)
                continue;
            // The description counts only while the eye has no code. After a match by description
            // the code is filled in, so if the route check then rejects the line, later lines must
            // carry that same code.
            const bool match =
                sametext(code, e.lenscodetext) || (e.lenscodetext.isEmpty() && !e.lensdescriptext.isEmpty() &&
                                                   sametext(lensitem.indescrip, e.lensdescriptext));
            if (!match)
                continue;
            if (e.lenscodetext.isEmpty())
                e.lenscodetext = code;
            e.lenscodetext = upperstr(e.lenscodetext);
            (eye == 0 ? inp.rlenscode : inp.llenscode) = e.lenscodetext;
            takelensline(eye);
            e.arcoat = lensitem.inarcoat;
            e.hardcoat = lensitem.inhardcoat;
            e.tint = lensitem.intint;
            e.uv = lensitem.inuv;
            e.coatreqd = lensitem.incoatreqd;
            // The required treatment is dropped when the lens takes neither an AR nor a hard coat,
            // or when the requirement is just a tint or UV, because coatreqd is meant for coats.
            if ((e.arcoat == QLatin1String("0") && e.hardcoat == QLatin1String("0")) ||
                sametext(e.coatreqd, QStringLiteral("TINT")) || sametext(e.coatreqd, QStringLiteral("UV")))
                e.coatreqd.clear();
            // A line with the right code but a lens route that does not fit leaves the eye open,
            // and the search goes on to further lines with the same code, whose values overwrite
            // these.
            e.resolved = inp.CheckLensRoute(e.lenscodetext, lensitem.inmanuf, session.LabLensRoute);
        }
    }

    // An eye that was not matched keeps the requested code, as it stands after the coat split, and
    // the requested description, so the order still shows what was asked for.
    if (!eyes[0].resolved) {
        inp.rlenscode = eyes[0].lenscodetext;
        inp.rlensdescrip = eyes[0].lensdescriptext;
    }
    if (!eyes[1].resolved) {
        inp.llenscode = eyes[1].lenscodetext;
        inp.llensdescrip = eyes[1].lensdescriptext;
    }

    if (m_data.TechnicalExists) {
        // Technical data is read only when the record in memory belongs to another lens. The right
        // eye goes first so that an identical left lens can copy its record; if the copy did not
        // bring the left lens code, the last test reads it separately.
        if (eyes[0].resolved && m_data.RTechdata.d.incode != inp.rlenscode)
            m_data.ReadTechnicaldata(inp.rlenscode, m_data.RTechdata);
        if (inp.rlenscode == inp.llenscode && m_data.LTechdata.d.incode != inp.llenscode)
            m_data.LTechdata.copyover(m_data.RTechdata.d);
        if (eyes[1].resolved && m_data.LTechdata.d.incode != inp.llenscode)
            m_data.ReadTechnicaldata(inp.llenscode, m_data.LTechdata);
    }
}

// ---- Treatments
// --------------------------------------------------------------------------------------------

bool tweborderintake::findtreatment(const QString &code)
{
    // On success treatitem holds the treatment found. An empty code also succeeds but leaves
    // treatitem untouched, so callers must not take its contents as belonging to this code; after
    // a failed search it may hold an unrelated line.
    if (code.isEmpty())
        return true;
    if (m_data.TreatDatalist.isEmpty())
        m_data.LoadTreatlist();
    // The index is the quick way in and finds codes only. The full scan after it also accepts a
    // treatment's description in place of its code.
    const QStringList lines = indexedlines(m_data.TreatHashedlist, m_data.TreatDatalist, code);
    if (!lines.isEmpty()) {
        treatitem.clear();
        treatitem.treatdecode(lines.first());
        if (sametext(trimblanksandcontrols(treatitem.incode), code))
            return true;
    }
    for (int i = firstproductline; i < m_data.TreatDatalist.size(); ++i) {
        treatitem.clear();
        treatitem.treatdecode(m_data.TreatDatalist.at(i));
        if (sametext(trimblanksandcontrols(treatitem.incode), code) || sametext(treatitem.indescrip, code))
            return true;
    }
    return false;
}

QString tweborderintake::treatmentallowedmessage(const QString &allowed, const QString &code,
                                                 const QString &brand, const QString &kind)
{
    // A treatment without a brand counts as brand 1, so a lens whose allowed value is 1 accepts
    // it.
    const QString usebrand = brand.isEmpty() ? QStringLiteral("1") : brand;
    if (allowed == QLatin1String("0") && !code.isEmpty())
        return translatetext(QStringLiteral("Treatment not allowed"));
    // The allowed value is a colon-separated list in which a brand or the treatment's own code may
    // appear. With A:B allowed, brand B passes and so does code A, while an unbranded code C is
    // refused.
    const QStringList allowedlist = allowed.split(QLatin1Char(':'));
    const QStringList brandlist = usebrand.split(QLatin1Char(':'));
    bool common = false;
    for (const QString &b : brandlist)
        if (indexofnocase(allowedlist, b) >= 0)
            common = true;
    const bool codeallowed = indexofnocase(allowedlist, code) >= 0;
    // The last part lets through one more case: allowed is exactly 1 and the treatment's brand
    // equals its code.
    if (!common && !codeallowed && (allowed != QLatin1String("1") || usebrand != code))
        return translatetext(QStringLiteral("Invalid ") + kind);
    return {};
}

void tweborderintake::checktreatmentsallowed(QString &errorstr)
{
    tInputdefn &inp = *m_inp;
    QString message;
    // Tests coat, tint and UV in that order, and once a message is set the remaining tests are
    // skipped, so the first problem found is the one reported. The coat form selects the list to
    // test against: 0 the AR coats, 1 the hard coats.
    auto testeye = [&](int eye) {
        const teyework &e = eyes[eye];
        const QString &coatform = eye == 0 ? inp.rcoatform : inp.lcoatform;
        const QString &coat = eye == 0 ? inp.rcoatcode : inp.lcoatcode;
        const QString &tint = eye == 0 ? inp.rtintcode : inp.ltintcode;
        const QString &uv = eye == 0 ? inp.ruvcode : inp.luvcode;
        if (message.isEmpty() && coatform == QLatin1String("0"))
            message = treatmentallowedmessage(e.arcoat, coat, e.coatbrand, QStringLiteral("AR Coating"));
        if (message.isEmpty() && coatform == QLatin1String("1"))
            message = treatmentallowedmessage(e.hardcoat, coat, e.coatbrand, QStringLiteral("Hard Coating"));
        if (message.isEmpty() && !tint.isEmpty() && !inp.inpnullcode(tint))
            message = treatmentallowedmessage(e.tint, tint, e.tintbrand, QStringLiteral("Tinting"));
        if (message.isEmpty() && !uv.isEmpty() && !inp.inpnullcode(uv))
            message = treatmentallowedmessage(e.uv, uv, e.uvbrand, QStringLiteral("UV"));
    };
    if (!inp.rlenscode.isEmpty())
        testeye(0);
    if (!inp.llenscode.isEmpty() && inp.llenscode != inp.rlenscode)
        testeye(1);
    // errorstr is written only on a failure; an earlier text in it is not cleared when the
    // treatments pass.
    if (!message.isEmpty())
        errorstr = message;
}

QString tweborderintake::checkrequiredtreatments(const QString &lenscode, const QString &coatcode,
                                                 const QString &tintcode)
{
    // Works from the codes passed in and the catalogue, but still needs setorder first, because
    // the order decides what counts as a null code.
    if (m_data.Lensdatalist.isEmpty())
        m_data.Loadlenslist();
    const QStringList lines = indexedlines(m_data.LensHashedlist, m_data.Lensdatalist, lenscode);
    if (lines.isEmpty())
        return translatetext(QStringLiteral("Coat Missing"));
    lens_detaildefn lens;
    lens.lensdecode(lines.first());
    QString message;
    if (lens.incoatreqd.isEmpty() || lens.incoatreqd == QLatin1String("0"))
        return message;
    QString tintreq, coatreq;
    // The requirement is a colon-separated list, and the first tint and the first coat entry are
    // kept. TINT5:HC gives tint requirement 5 and coat requirement HC. Their text is only tested
    // for being present, so any coat or tint that is not a null code meets the requirement.
    for (const QString &item : lens.incoatreqd.split(QLatin1Char(':'))) {
        if (samestart(item, QStringLiteral("TINT"))) {
            if (tintreq.isEmpty())
                tintreq = sametext(item, QStringLiteral("TINT")) ? QStringLiteral("TINT") : item.mid(4);
        } else if (item.startsWith(QLatin1String("UV"), Qt::CaseInsensitive) ||
                   item.startsWith(QLatin1String("MIRROR"), Qt::CaseInsensitive)) {
            // UV and mirror requirements ask for nothing here.
        } else if (coatreq.isEmpty()) {
            coatreq = item;
        }
    }
    // A requirement is enforced only if the lens can take such a treatment; an empty or 0 value
    // means it cannot.
    auto allows = [](const QString &v) { return !v.isEmpty() && v != QLatin1String("0"); };
    if (m_inp->inpnullcode(coatcode) && !coatreq.isEmpty() &&
        (allows(lens.inarcoat) || allows(lens.inhardcoat)))
        message = translatetext(QStringLiteral("Coat Wanted"));
    // Tested last, so when both are missing the tint message replaces the coat message.
    if (m_inp->inpnullcode(tintcode) && !tintreq.isEmpty() && allows(lens.intint))
        message = translatetext(QStringLiteral("Tint Wanted"));
    return message;
}

// ---- Insets, near PDs and viewing distances ------------------------------------------------------------

int tweborderintake::findlensinset(const QString &lenscode, int diameter, double &rxstep, int &fittv,
                                   int &fitth)
{
    // Returns the inset in hundredths. The caller has to initialise rxstep, fittv and fitth: a
    // step is looked up only while rxstep is 0, and without any range lines the fitting values
    // stay as they were passed in.
    if (m_data.rangedatalist.isEmpty())
        m_data.LoadRangelist();
    QStringList lines;
    m_data.ReadRangedata(lenscode, lines);
    int inset = 0;
    bool usable = false;
    bool fallback = false;
    int fbinset = 0, fbfitth = 0, fbfittv = 0;
    for (const QString &line : std::as_const(lines)) {
        rangesdetaildefn range;
        range.rangesdecode(line);
        // Diameter 0 accepts every line. A matching line with a zero inset does not end the
        // search, since a later one may have a real inset.
        if (strtointsafe(range.india) == diameter || diameter == 0) {
            inset = strtohundredths(range.ininset);
            fitth = strtohundredths(range.infitth);
            fittv = strtohundredths(range.infittv);
            if (inset != 0)
                usable = true;
        } else if (!fallback) {
            // The first line of another diameter is held in reserve in case no matching line has
            // an inset.
            fallback = true;
            fbinset = strtohundredths(range.ininset);
            fbfitth = strtohundredths(range.infitth);
            fbfittv = strtohundredths(range.infittv);
        }
        // Stands before the break so that the line ending the search can still supply the power
        // step.
        if (!range.inpowerstep.isEmpty() && rxstep == 0)
            rxstep = strtofloatsafe(range.cleanpowerstep());
        if (usable)
            break;
    }
    if (inset == 0)
        inset = m_session->LabDefInset;
    // The reserve line goes ahead of the laboratory's default inset. If diameter 70 has inset 0
    // and the 65 line has 250, the result is 250 with the 65 line's fitting values; the default
    // stands only when there is no line of another diameter.
    if (!usable && fallback) {
        inset = fbinset;
        fitth = fbfitth;
        fittv = fbfittv;
    }
    return inset;
}

QString tweborderintake::nearpdfrominset(const QString &pd, int inset)
{
    if (pd.isEmpty() || inset <= 0)
        return {};
    const int h = strtohundredths(pd);
    // Works in hundredths with inset 250. A PD of 6400 is above 45 mm and is treated as covering
    // both eyes, so the inset comes off twice, giving 5900. A PD of 3200 is for one eye and gives
    // 2950. At 1500 or below the inset itself is returned.
    int nearpd = inset;
    if (h > 4500)
        nearpd = h - 2 * inset;
    else if (h > 1500)
        nearpd = h - inset;
    return hundredthstostr(nearpd);
}

void tweborderintake::readintermediatevalues(int eye, int &intadd, int &intpd) const
{
    // Both parameters hold a right and a left part, and eye picks one. The caller treats a zero
    // result as a value that was not given.
    const tpairvalue add = readuserpair(*m_list, QStringLiteral("IntAdd"), tkeyreader::web, m_decoded);
    const tpairvalue pd = readuserpair(*m_list, QStringLiteral("Intpd"), tkeyreader::web, m_decoded);
    intadd = strtohundredths(eye == 0 ? add.right : add.left);
    intpd = strtohundredths(eye == 0 ? pd.right : pd.left);
}

void tweborderintake::applylensdistance(const QString &code, QString &sphere, QString &add, int lensform,
                                        int eye, QString &nearpd, QString &pd)
{
    // Works in hundredths on local copies and writes all four texts back at the end. The codes are
    // compared exactly, in upper case; lens form 1 folds the add into the sphere for every code
    // but D, while for other forms N, D, DN and ND change no values.
    const bool sv = lensform == 1;
    int sph = strtohundredths(sphere);
    int ad = strtohundredths(add);
    int npd = strtohundredths(nearpd);
    int p = strtohundredths(pd);
    const bool hadnearpd = !nearpd.isEmpty();
    int intadd = 0, intpd = 0;
    // Makes the near values the only ones: the near PD, if one was given, becomes the PD, and the
    // add goes into the sphere. Sphere 100 with add 200 becomes sphere 300 with no add.
    auto tonear = [&] {
        if (hadnearpd) {
            p = npd;
            npd = 0;
        }
        sph += ad;
        ad = 0;
    };
    if (code == QLatin1String("D") && sv) {
        ad = 0;
        npd = 0;
    }
    if (code == QLatin1String("I")) {
        readintermediatevalues(eye, intadd, intpd);
        // An intermediate add replaces the ordered one. For lens form 1, sphere 100 with
        // intermediate add 150 becomes 250 and the add is emptied.
        if (intadd != 0)
            ad = intadd;
        if (sv) {
            if (intpd != 0) {
                p = intpd;
                npd = 0;
            }
            sph += ad;
            ad = 0;
        }
    }
    if (code == QLatin1String("N") && sv)
        tonear();
    if (code == QLatin1String("DI") || code == QLatin1String("ID")) {
        readintermediatevalues(eye, intadd, intpd);
        if (intadd != 0)
            ad = intadd;
        // The intermediate PD takes the place of the near PD first, so for lens form 1 the PD
        // becomes the intermediate one if given, otherwise the near one, otherwise it stays.
        if (intpd != 0)
            npd = intpd;
        if (sv) {
            if (npd != 0)
                p = npd;
            sph += ad;
            ad = 0;
            npd = 0;
        }
    }
    if ((code == QLatin1String("DN") || code == QLatin1String("ND")) && sv)
        tonear();
    if (code == QLatin1String("IN") || code == QLatin1String("NI")) {
        readintermediatevalues(eye, intadd, intpd);
        if (intpd != 0)
            p = intpd;
        // Only the part of the add beyond the intermediate add remains: 250 with an intermediate
        // 150 leaves 100. An intermediate add as large as the add or larger changes nothing. The
        // subtraction must precede tonear, which moves what is left into the sphere.
        if (intadd != 0 && ad != 0 && intadd < ad)
            ad -= intadd;
        if (sv)
            tonear();
    }
    // The sphere is always rewritten, even when it is zero, whereas a zero add, PD or near PD
    // becomes an empty text, which the rest of the order reads as not given.
    sphere = hundredthstostr(sph);
    add = ad != 0 ? hundredthstostr(ad) : QString();
    pd = p != 0 ? hundredthstostr(p) : QString();
    nearpd = npd != 0 ? hundredthstostr(npd) : QString();
}
