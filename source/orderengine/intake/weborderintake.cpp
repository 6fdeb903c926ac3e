// The web order intake: the steps that turn a web order's parameters into one order record.

#include "orderengine/intake/weborderintake.h"

#include "orderengine/intake/userparamkeys.h"

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/lenstech.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/catalogue/rangesdetail.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/order/inputdefn.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/codepage.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace
{

// This one reader tag goes into each keyed read and each apply step below, so the whole intake
// reads its parameters under the same key rules.
constexpr tkeyreader web = tkeyreader::web;

// nearbyint rounds halves to even in the default rounding mode: 5250 gives 52.5 and so "52", while
// 5350 gives 53.5 and so "54". The result carries no decimals, unlike tenthmm.
QString wholemm(int hundredths)
{
    return inttostrsafe(static_cast<int>(std::nearbyint(hundredths / 100.0)));
}

// Hundredths rounded to a tenth of a millimetre (halves to even), written with two decimals.
QString tenthmm(int hundredths)
{
    // Dividing by ten first puts the rounding on the tenth, and multiplying back restores
    // hundredths: 5235 becomes 523.5, then 524, then 5240, which is 52.40 mm.
    return hundredthstostr(static_cast<int>(std::nearbyint(hundredths / 10.0)) * 10);
}

// "62.0" and "62.00" lose their zero fraction; "62.5", "62.05" and "62" stay.
QString dropzerofraction(const QString &part)
{
    // A full stop is looked for first and a comma only when there is none, so "62,00" is cut in
    // the same way as "62.00".
    qsizetype point = part.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = part.indexOf(QLatin1Char(','));
    if (point < 0)
        return part;
    const QString fraction = part.mid(point + 1);
    // The fraction must be a plain run of digits equal to zero. "62." has an empty fraction and
    // "62.0.0" a second separator in it, so both come back unchanged.
    if (!fraction.isEmpty() && isnumberstr(fraction) && strtointsafe(fraction) == 0 &&
        !fraction.contains(QLatin1Char('.')) && !fraction.contains(QLatin1Char(',')))
        return part.left(point);
    return part;
}

// Passed through the 8-bit code page: a character it lacks becomes "?", as in every order file.
QString ansionly(const QString &text)
{
    return platform::fromAnsi(platform::toAnsi(text));
}

// The web form's values 2, 3 and 4 become "11", "21" and "41"; other numbers are written back as
// they are, so a value that is already "11" stays "11". Later steps compare the result as text:
// "11" makes step 11 write the trace to disk, and "41" relaxes the lens and treatment checks.
QString webordertype(const QString &value)
{
    const int n = strtointsafe(value);
    switch (n) {
    case 0:
        return QStringLiteral("0");
    case 1:
        return QStringLiteral("1");
    case 2:
        return QStringLiteral("11");
    case 3:
        return QStringLiteral("21");
    case 4:
        return QStringLiteral("41");
    default:
        return inttostrsafe(n);
    }
}

// The comparison is case-sensitive: "none" counts as a real code and goes on to the treatment
// lookup.
bool isnone(const QString &code)
{
    return code.isEmpty() || code == QLatin1String("None");
}

// Matches without regard to case and returns the upper-case word, so "down" becomes "DOWN". A word
// from the other direction pair, or any unknown text, is returned unchanged.
QString prismword(const QString &dir, bool vertical)
{
    static const QStringList verticalwords{QStringLiteral("DOWN"), QStringLiteral("UP")};
    static const QStringList horizontalwords{QStringLiteral("IN"), QStringLiteral("OUT")};
    for (const QString &w : vertical ? verticalwords : horizontalwords)
        if (dir.compare(w, Qt::CaseInsensitive) == 0)
            return w;
    return dir;
}

} // namespace

// The steps run in order on the same inp, and later ones rely on fields that earlier ones settled.
// A failed check doesn't stop the run: result turns false and stays so, while errorstr can be
// overwritten by a later message. In actionlist the codes "3" to "7" are each followed by their
// message text, whereas "1", "2" and "8" stand alone, so the order of the appends matters.
bool tweborderintake::createfromuserparams(QStringList &userlist, QStringList &actionlist, tInputdefn &inp,
                                           usersessiondefn &usersessiondata, tradiilist &inpshapelist,
                                           QString &errorstr, bool isdecoded)
{
    // Comes before everything else because matchlibraryframe, matchlenses and
    // checktreatmentsallowed are called without an order argument and depend on the order handed
    // over here.
    setorder(userlist, inp, usersessiondata, inpshapelist, isdecoded);
    usersessiondefn &session = usersessiondata;
    tradiilist &shape = inpshapelist;
    const QStringList &list = userlist;
    auto single = [&](const char *key) { return readuserkey(list, QLatin1String(key), web); };
    auto pair = [&](const char *key) { return readuserpair(list, QLatin1String(key), web, isdecoded); };
    auto pairinto = [&](const char *key, QString &r, QString &l) {
        return readuserpairinto(list, QLatin1String(key), web, isdecoded, r, l);
    };
    // The step number picks the group of keys to apply and equals the number in the section
    // heading. Moving a call changes which values the code around it sees.
    auto apply = [&](int step) { applyuserkeys(list, inp, web, step, isdecoded); };
    // eyes outlives a single call, so it is reset here; otherwise the lens texts, brands and
    // resolved flags of a former order would carry over. Index 0 is the right eye and index 1 the
    // left.
    for (teyework &e : eyes)
        e = teyework();

    // 1. Start.
    errorstr.clear();
    actionlist.clear();
    bool result = true;

    // 2. Order header.
    apply(2);
    // Converted before step 11, which builds the trace's file name from this reference.
    inp.jobreference = ansionly(userparamvalue(list, QStringLiteral("Refer")));
    inp.ordertypecode = webordertype(userparamvalue(list, QStringLiteral("OT")));
    // Fixed once for the whole run. A type 41 order isn't refused for an unresolved lens or an
    // unknown tint or UV code, skips the compatibility checks of step 21 and takes its lens data
    // from the parameters in step 23.
    const bool type41 = inp.ordertypecode == QLatin1String("41");

    // 3. Prescription.
    if (pairinto("dia", inp.rphysicaldia, inp.lphysicaldia)) {
        // Step 22 passes these texts to strtointsafe as whole diameters, so "65.00" is reduced to
        // "65" here. A real fraction such as "62.5" is kept.
        inp.rphysicaldia = dropzerofraction(inp.rphysicaldia);
        inp.lphysicaldia = dropzerofraction(inp.lphysicaldia);
    }
    apply(3);
    if (const tpairvalue v = pair("cat"); v.given) {
        // Once the key is given both eyes are written, even if one side is empty. Htdir in step 4
        // differs: there an empty side keeps its former value.
        inp.rcatdia = strtointsafe(v.right);
        inp.lcatdia = strtointsafe(v.left);
    }
    if (const tpairvalue v = pair("fin"); v.given) {
        inp.rfindia = strtointsafe(v.right);
        inp.lfindia = strtointsafe(v.left);
    }
    if (const tpairvalue v = pair("fpk"); v.given) {
        // Only the exact text "1" switches the flag on; any other text switches it off.
        inp.finright = v.right == QLatin1String("1");
        inp.finleft = v.left == QLatin1String("1");
    }
    // With the flag on and a nonzero rfindia, the optical diameter follows the physical one, so a
    // different optical diameter sent with the order doesn't survive. This has to come after fin,
    // fpk and the step 3 keys have been read.
    if (inp.finright && inp.rfindia != 0 && inp.ropticaldia != inp.rphysicaldia)
        inp.ropticaldia = inp.rphysicaldia;
    if (inp.finleft && inp.lfindia != 0 && inp.lopticaldia != inp.lphysicaldia)
        inp.lopticaldia = inp.lphysicaldia;
    inp.SetAxisint();
    inp.checksingleprism();
    // Normalised after checksingleprism, so whatever direction texts stand after that call end up
    // as the fixed words.
    inp.rvprismdir = prismword(inp.rvprismdir, true);
    inp.lvprismdir = prismword(inp.lvprismdir, true);
    inp.rhprismdir = prismword(inp.rhprismdir, false);
    inp.lhprismdir = prismword(inp.lhprismdir, false);

    // 4. Centration and heights.
    apply(4);
    if (const tpairvalue v = pair("Htdir"); v.given) {
        // An empty side leaves that eye's code as it stands, so a pair with only one side filled
        // changes one eye.
        if (!v.right.isEmpty())
            inp.rhtdircode = strtointsafe(v.right);
        if (!v.left.isEmpty())
            inp.lhtdircode = strtointsafe(v.left);
    }
    // An eye with neither a height nor an add gets "0" for both heights, and the direction code
    // just read from Htdir is dropped. If there is an add, a missing height stays empty and so
    // remains recognisable as missing.
    if (inp.rht.isEmpty() && inp.radd.isEmpty()) {
        inp.rht = inp.rboxht = QStringLiteral("0");
        inp.rhtdircode = 0;
    }
    if (inp.lht.isEmpty() && inp.ladd.isEmpty()) {
        inp.lht = inp.lboxht = QStringLiteral("0");
        inp.lhtdircode = 0;
    }
    // The direction codes count only when at least one eye has an OC height. Without any, both are
    // set to zero so that no code is left without a height to go with it.
    if (!inp.rocht.isEmpty() || !inp.locht.isEmpty()) {
        if (const tpairvalue v = pair("OCHtdir"); v.given) {
            inp.rochtdircode = strtointsafe(v.right);
            inp.lochtdircode = strtointsafe(v.left);
        }
    } else {
        inp.rochtdircode = inp.lochtdircode = 0;
    }
    pairinto("Edge", inp.redge, inp.ledge);
    // A zero such as "0.00" means no edge was asked for, so the text is emptied. The copies in
    // rreqedge and lreqedge are taken afterwards and therefore never hold a zero.
    if (strtohundredths(inp.redge) == 0)
        inp.redge.clear();
    if (strtohundredths(inp.ledge) == 0)
        inp.ledge.clear();
    inp.rreqedge = inp.redge;
    inp.lreqedge = inp.ledge;
    if (const tpairvalue v = pair("Form2"); v.given) {
        inp.rlabsupplyformcode = strtointsafe(v.right);
        inp.llabsupplyformcode = strtointsafe(v.left);
    }

    // 5. Order texts.
    apply(5);

    // 6. Frame sizes and shape number.
    inp.sendinframe = single("Frame");
    if (inp.sendinframe.isEmpty())
        inp.sendinframe = single("SendinFrame");
    apply(6);
    QString shapeno = single("Shapeno");
    // A shape number of "0" together with an A size that rounds above zero is handled as 99, the
    // customer's own shape. An empty number isn't changed.
    if (strtoroundedint(inp.framea) > 0 && shapeno == QLatin1String("0"))
        shapeno = QStringLiteral("99");
    const int shapenumber = strtointsafe(shapeno);
    // Copies the stock shape's radii into the order's list and then fits that list to the ordered
    // A and B sizes, passed in hundredths. Step 11 calls it again for an order whose list is still
    // empty, so it reads framea and frameb at the time of the call.
    auto loadstockshape = [&](int n) {
        m_data.LoadshapelistfromOMA(n);
        shape.copyradii(m_data.Currentshapelist);
        shape.amendshape(strtohundredths(inp.framea), strtohundredths(inp.frameb));
    };
    if (shapenumber >= 1 && shapenumber <= 69) {
        inp.Shapeselected = shapenumber;
        inp.framename = QStringLiteral("Shape ") + shapeno;
        // A stock shape forces source "1" only when A, B and DBL are all present; if one is
        // missing, the source sent with the order stands.
        if (inp.shapesource != QLatin1String("1") && !inp.framea.isEmpty() && !inp.frameb.isEmpty() &&
            !inp.framedbl.isEmpty())
            inp.shapesource = QStringLiteral("1");
        loadstockshape(shapenumber);
    } else if (shapenumber == 99) {
        inp.Shapeselected = 99;
        inp.framename = inp.sendinframe.isEmpty() ? QStringLiteral("OWN Shape") : inp.sendinframe;
        // For shape 99 a type 11 order always gets source "2". A type 41 order may keep a "2" it
        // was sent with, and everything else becomes "1".
        if (inp.ordertypecode == QLatin1String("11"))
            inp.shapesource = QStringLiteral("2");
        else if (!(type41 && inp.shapesource == QLatin1String("2")))
            inp.shapesource = QStringLiteral("1");
    }
    // A number outside 1 to 69 and other than 99, such as 75, enters neither branch above and
    // leaves Shapeselected as it was. With source "1" and no selection the order fails, though the
    // remaining steps still fill in its fields.
    if (inp.Shapeselected == 0 && inp.shapesource == QLatin1String("1")) {
        errorstr = translatetext(QStringLiteral("Missing Shape number"));
        result = false;
    }

    // 7. Frame type.
    apply(7);
    const QString ftypecode = single("Ftypecode");
    if (!ftypecode.isEmpty()) {
        const int n = strtointsafe(ftypecode);
        // Writing the number back and comparing it rejects other spellings of a valid code: "03"
        // reads as 3 but isn't equal to "3". A rejected code sets nothing, and Frametype isn't
        // tried in its place.
        if (isnumberstrnonempty(ftypecode) && n >= 0 && n <= 8 && inttostrsafe(n) == ftypecode) {
            inp.frametypecode = n;
            inp.frametype = frametypetostr(n);
        }
    } else {
        // The frame type's name is tried first and the library frame code only when the name gives
        // nothing from 0 to 8. The code may still be negative afterwards, in which case step 11
        // can fill it in from the trace.
        int code = frametypetocode(single("Frametype"));
        if (code < 0 || code > 8) {
            inp.libframecode = single("Libframecode");
            frametypefromlibcode(inp.libframecode, code);
        }
        inp.frametypecode = code;
        inp.frametype = frametypetostr(code);
    }

    // 8. Edging.
    apply(8);
    applyuserbevel(list, inp, web);

    // 9. Services and flags.
    apply(9);
    inp.ExpressDeliverycode = single("XP");
    // Any text other than an empty one or "0" turns express delivery on, while the code itself is
    // kept as sent.
    inp.ExpressDelivery = !inp.ExpressDeliverycode.isEmpty() && inp.ExpressDeliverycode != QLatin1String("0");

    // 10. Library frame.
    inp.libframecode = single("Libframecode");
    // A code that starts with a quotation mark counts as no code. Steps 11 and 12 test this field
    // for emptiness, so it has to be cleared before them.
    if (inp.libframecode.startsWith(QLatin1Char('"')))
        inp.libframecode.clear();
    apply(10);
    // A library description replaces the frame name chosen in step 6.
    if (!inp.libframedescrip.isEmpty())
        inp.framename = inp.libframedescrip;
    // Source "3" is set only where no source has been chosen yet; step 12 then checks the frame
    // against the library.
    if ((!inp.libframecode.isEmpty() || !inp.libframedescrip.isEmpty()) && inp.shapesource.isEmpty())
        inp.shapesource = QStringLiteral("3");
    // A library eye size that rounds to zero is taken from the frame's A size in whole
    // millimetres, and the DBL below follows the same rule.
    if (strtoroundedint(inp.libframeeye) == 0 && strtoroundedint(inp.framea) != 0)
        inp.libframeeye = inttostrsafe(strtoroundedint(inp.framea));
    if (strtoroundedint(inp.libframedbl) == 0 && strtoroundedint(inp.framedbl) != 0)
        inp.libframedbl = inttostrsafe(strtoroundedint(inp.framedbl));
    // Called here and once more in step 13, so the order's own three values replace whatever the
    // library frame check may have put there.
    auto readcase = [&] {
        inp.fcase[0] = single("Case");
        inp.fcase[1] = single("Cth");
        inp.fcase[2] = single("Cln");
    };
    readcase();

    // 11. Radii and trace.
    // Radii texts hold no "%": undoing a browser's escapes of ";" never changes a plain one.
    QString radiitext = userparamvalue(list, QStringLiteral("Radii"));
    if (!isdecoded)
        radiitext = urldecodestr(radiitext);
    // A browser percent-encodes the Base64 trace ("+", "/", "="); Base64 itself holds no "%", so
    // undoing the escapes never changes a trace that arrives plain.
    QString tracedata = userparamvalue(list, QStringLiteral("Tracedata"));
    if (!isdecoded)
        tracedata = urldecodestr(tracedata);
    // In hundredths of a millimetre; 0 means that there is no usable DBL from a trace.
    int tracedbl = 0;
    QString customertracefolder; // set when a trace was written for the order
    // Prefers DBL and turns to FRAMEDBL when DBL is missing or zero, so a "0.00" doesn't hide a
    // real value in the other key.
    auto dbltext = [&] {
        QString t = single("DBL");
        if (strtohundredths(t) == 0)
            t = single("FRAMEDBL");
        return t;
    };
    if (!tracedata.isEmpty()) {
        tomafileobj oma;
        // These calls build on each other: the text is stored, decoded from Base64 and split into
        // the list that the extraction below reads.
        oma.omastrasbase64 = texttoansi(tracedata);
        oma.decodebase64();
        oma.omastrtolist();
        tradiilist scratch;
        scratch.extractradiilistfromomalist(oma.omalist, true);
        // From here on the trace's radii stand in for the Radii parameter, so a trace wins when an
        // order brings both.
        radiitext = scratch.makeradiistr(false);
        tracedbl = strtohundredths(oma.findvalue(QStringLiteral("DBL")));
        // Only 0.01 to 30.00 mm is accepted as a DBL. A value of 3050, or 30.50 mm, counts as none
        // and leaves the choice to the order's own parameters.
        if (tracedbl < 1 || tracedbl > 3000)
            tracedbl = 0;
        if (inp.ordertypecode == QLatin1String("11")) {
            const QString root = addpathdelimiter(filesfolder) + QStringLiteral("trace_files");
            session.Labtracefolder = root;
            QString pathproblem;
            // Without a customer number the trace goes into the trace folder itself.
            const QString folder =
                inp.cusno.isEmpty() ? QDir::cleanPath(root) : confinedpath(root, inp.cusno, pathproblem);
            // An empty folder means that confinedpath refused the customer number, with the reason
            // in pathproblem. mkpath also succeeds when the folder is already there, so a
            // customer's later traces take the same path as the first.
            if (folder.isEmpty()) {
                errorstr = pathproblem;
                inp.Traceerrlab = pathproblem;
                result = false;
            } else if (!QDir().mkpath(folder)) {
                errorstr = translatetext(QStringLiteral("Cannot make folder")) + QLatin1Char(' ') + folder;
                inp.Traceerrlab = errorstr;
                result = false;
            } else {
                // Set before the write is tried, so step 25 searches this folder even if the write
                // then fails.
                customertracefolder = folder;
                // Each order's trace has a name of its own: a reference that differs from another only
                // in characters a file name drops gets a tag of its own, an order without a reference
                // the next free number. Only the same reference sent again replaces its trace.
                const bool written = writeordertrace(
                    folder, inp.jobreference, [&oma](const QString &path) { return oma.writeomafile(path); },
                    inp.tracefilename);
                sessionlog(QStringLiteral("Write ") + inp.tracefilename);
                if (!written) {
                    errorstr =
                        translatetext(QStringLiteral("Cannot write")) + QLatin1Char(' ') + inp.tracefilename;
                    inp.Traceerrlab = errorstr;
                    result = false;
                }
            }
        }
        const QString ftyp = oma.findvalue(QStringLiteral("FTYP"));
        const QString etyp = oma.findvalue(QStringLiteral("ETYP"));
        const QString etyp2 = oma.findvalue(QStringLiteral("_ETYP2"));
        shape.clear();
        shape.loadfromradiistr(radiitext);
        shape.dbl = tracedbl;
        // findabed measures A and B from the radii just loaded, so it must run before the sizes
        // are read. They replace any frame sizes that were sent with the order.
        shape.findabed();
        inp.framea = tenthmm(shape.a);
        inp.frameb = tenthmm(shape.b);
        // The order's own DBL or FRAMEDBL comes first here and the trace's DBL fills in only when
        // both are zero. The chosen value is then rounded to a tenth of a millimetre.
        inp.framedbl = dbltext();
        if (strtohundredths(inp.framedbl) == 0 && tracedbl != 0)
            inp.framedbl = hundredthstostr(tracedbl);
        if (!inp.framedbl.isEmpty())
            inp.framedbl = tenthmm(strtohundredths(inp.framedbl));
        // The trace decides the frame type only when step 7 left it negative and both records are
        // present; a type given in the order is kept.
        if (inp.frametypecode < 0 && !ftyp.isEmpty() && !etyp.isEmpty()) {
            inp.frametypecode =
                labframetype(strtointsafe(rightvalue(ftyp)), strtointsafe(rightvalue(etyp)), {});
            inp.frametype = frametypetostr(inp.frametypecode);
        }
        const QString ftypr = rightvalue(ftyp);
        const QString etypr = rightvalue(etyp);
        // The trace can only switch these bevel flags on, so a flag already set in step 8 stays
        // set whatever the records say.
        if (ftypr == QLatin1String("201") || ftypr == QLatin1String("202"))
            inp.bevelincline = true;
        if (etypr == QLatin1String("33") || etypr == QLatin1String("36"))
            inp.bevelT = true;
        if (etypr == QLatin1String("34") || etypr == QLatin1String("37"))
            inp.bevelstep = true;
        // Trimmed first because a value cut from a trace line may still carry blanks or control
        // characters, which would spoil the comparison.
        if (trimblanksandcontrols(etyp2) == QLatin1String("1"))
            inp.bevelincline = true;
    }
    // Leaves dbl at 0, so a caller that knows the DBL has to set it after this call, not before.
    auto loadradii = [&] {
        shape.clear();
        shape.loadfromradiistr(radiitext);
        shape.dbl = 0;
        shape.findabed();
    };
    if (inp.libframecode.isEmpty() && inp.libframedescrip.isEmpty()) {
        const bool dia = !inp.rphysicaldia.isEmpty() || !inp.lphysicaldia.isEmpty();
        const bool source = !inp.shapesource.isEmpty() && inp.shapesource != QLatin1String("0");
        // The else branch is reached only by an order that has radii but neither a diameter nor a
        // shape source. Such an order becomes own shape 99 with source "1" and whole-millimetre
        // sizes.
        if (dia || source || radiitext.isEmpty()) {
            if (inp.shapesource == QLatin1String("1") && inp.Shapeselected == 0)
                inp.Shapeselected = 99;
            // Without a radii text there is no shape to load: the ordered sizes stand.
            if (inp.shapesource == QLatin1String("1") && inp.Shapeselected == 99 && !radiitext.isEmpty()) {
                shapeno = QStringLiteral("99");
                loadradii();
                inp.framea = tenthmm(shape.a);
                inp.frameb = tenthmm(shape.b);
                // Here the trace's DBL wins over the ordered one, the reverse of the trace block
                // above. The order's DBL and FRAMEDBL are read only when framedbl is still zero.
                if (tracedbl != 0)
                    inp.framedbl = hundredthstostr(tracedbl);
                else if (strtohundredths(inp.framedbl) == 0)
                    inp.framedbl = dbltext();
                if (!inp.framedbl.isEmpty())
                    inp.framedbl = tenthmm(strtohundredths(inp.framedbl));
                // Set after loadradii, which resets it, and before the copy to UserShapelist, so
                // that both lists carry the frame's DBL.
                shape.dbl = tracedbl != 0 ? tracedbl : strtohundredths(inp.framedbl);
                m_data.UserShapelist.copyradii(shape);
            }
            // Reached with an empty list, for example when source "1" was ordered without radii. A
            // stock shape that step 6 loaded with its radii isn't loaded a second time.
            if (inp.shapesource == QLatin1String("1") && shape.readcount() <= 0)
                loadstockshape(inp.Shapeselected);
        } else {
            inp.shapesource = QStringLiteral("1");
            shapeno = QStringLiteral("99");
            inp.Shapeselected = 99;
            loadradii();
            inp.framea = wholemm(shape.a);
            inp.frameb = wholemm(shape.b);
            m_data.UserShapelist.copyradii(shape);
        }
    }
    // Takes the sizes from the shape and the DBL from the order's parameters. The shape keeps the
    // DBL in hundredths while the text is rounded: "17.5" gives shape.dbl 1750 and framedbl "18".
    auto sizesfromshape = [&] {
        if (shape.a == 0)
            shape.findabed();
        inp.framea = wholemm(shape.a);
        inp.frameb = wholemm(shape.b);
        inp.framedbl = dbltext();
        if (!inp.framedbl.isEmpty()) {
            shape.dbl = strtohundredths(inp.framedbl);
            inp.framedbl = wholemm(shape.dbl);
        }
        m_data.UserShapelist.copyradii(shape);
    };
    // If the list already has radii, or there is no radii text, only missing A or B sizes are
    // filled in. The else branch serves radii that nothing above has loaded, such as those of an
    // order with source "2" or with a library frame.
    if (radiitext.isEmpty() || shape.readcount() > 0) {
        if (shape.readcount() > 0 && (inp.framea.isEmpty() || inp.frameb.isEmpty()))
            sizesfromshape();
    } else {
        loadradii();
        sizesfromshape();
    }
    if (shape.readcount() <= 0 && inp.libframecode.isEmpty()) {
        // With no radii and no library code, an own shape has nothing behind it, so its source
        // goes back to "0" and its selection to 0. The source must be settled first because it
        // tests for the 99 that the next statement removes. A stock number from 1 to 69 is kept.
        if (inp.shapesource.isEmpty() || inp.Shapeselected == 99)
            inp.shapesource = QStringLiteral("0");
        if (inp.Shapeselected == 99)
            inp.Shapeselected = 0;
    }
    // Nothing is appended before this, so "1" is the first entry of every list.
    actionlist.append(QStringLiteral("1"));

    // 12. Library frame check.
    if (inp.shapesource == QLatin1String("3") || !inp.libframecode.isEmpty()) {
        QString frameerror;
        if (matchlibraryframe(frameerror)) {
            actionlist.append(QStringLiteral("2"));
            if (!frameglazeable)
                actionlist.append(QStringLiteral("8"));
        } else {
            // A frame that isn't found adds "3", the message and then "2". The "2" is therefore
            // present whether or not the match succeeded and can't be read as a sign of success.
            actionlist.append(QStringLiteral("3"));
            actionlist.append(translatetext(QStringLiteral("Invalid")) + QLatin1Char(' ') + frameerror);
            actionlist.append(QStringLiteral("2"));
            errorstr = translatetext(QStringLiteral("Invalid Frame ")) + frameerror;
            inp.Frameerrlab = errorstr;
            result = false;
        }
    }

    // 13. Lenses.
    readcase();
    apply(13);
    {
        // The texts are kept as the customer sent them, apart from the matched codes in inp. Steps
        // 14, 16 and 18 need to know what was actually asked for, not just what was found.
        const tpairvalue lens = pair("Lens");
        const tpairvalue desc = pair("Lensdesc");
        const tpairvalue form = pair("Lensform");
        const tpairvalue coat = pair("Coat");
        const tpairvalue dist = pair("LensDistance");
        eyes[0].lenscodetext = lens.right;
        eyes[1].lenscodetext = lens.left;
        eyes[0].lensdescriptext = desc.right;
        eyes[1].lensdescriptext = desc.left;
        eyes[0].lensformtext = form.right;
        eyes[1].lensformtext = form.left;
        eyes[0].coatcodetext = coat.right;
        eyes[1].coatcodetext = coat.left;
        eyes[0].distancetext = dist.right;
        eyes[1].distancetext = dist.left;
    }
    // The resolved flags were cleared at the start and are first tested in step 14, so nothing
    // that depends on a matched lens may move above this call.
    matchlenses();

    // 14. Viewing distance and adds on single-vision lenses.
    if (m_data.Technicaldatalist.isEmpty())
        m_data.LoadTechnicallist();
    for (int eye = 0; eye < 2; ++eye) {
        teyework &e = eyes[eye];
        QString &sph = eye == 0 ? inp.rsph : inp.lsph;
        QString &add = eye == 0 ? inp.radd : inp.ladd;
        QString &pd = eye == 0 ? inp.rpd : inp.lpd;
        QString &nearpd = eye == 0 ? inp.rnearpd : inp.lnearpd;
        QString &ht = eye == 0 ? inp.rht : inp.lht;
        QString &boxht = eye == 0 ? inp.rboxht : inp.lboxht;
        const int lensform = eye == 0 ? inp.rlensform : inp.llensform;
        // A viewing distance takes precedence: applylensdistance does the conversion, and the add
        // rule below is skipped for this eye.
        if (!e.distancetext.isEmpty()) {
            applylensdistance(e.distancetext, sph, add, lensform, eye, nearpd, pd);
            continue;
        }
        if (!(e.resolved && lensform == 1 && strtohundredths(add) != 0 && m_data.AllowAddonSV))
            continue;
        // The add goes into the sphere because a single-vision lens has no separate near zone:
        // -2.00 with an add of 1.50 is -200 + 150 = -50, so the sphere becomes -0.50. The add is
        // then written as zero, not emptied.
        sph = hundredthstostr(strtohundredths(sph) + strtohundredths(add));
        add = hundredthstostr(0);
        if (e.lensformtext != QLatin1String("1")) {
            if (!pd.isEmpty() && !nearpd.isEmpty()) {
                pd = nearpd;
                nearpd.clear();
            } else if (!pd.isEmpty()) {
                // With only a distance PD, the near PD is estimated as the single eye's PD less
                // 2.00 mm: 3200 becomes 3000, or 30.00. This is done only when the order's own
                // Lensform text isn't "1".
                pd = hundredthstostr(monocularpd(strtohundredths(pd)) - 200);
            }
            if ((eye == 0 ? inp.rhtdircode : inp.lhtdircode) == 3) {
                const QString code = (eye == 1 && inp.llenscode == inp.rlenscode) ? inp.rlenscode
                                     : eye == 0                                   ? inp.rlenscode
                                                                                  : inp.llenscode;
                QStringList techlines;
                // The first technical row for the lens code is used. If there is none, tech stays
                // as constructed.
                getindexedrows(m_data.TechnicalHashedlist, m_data.Technicaldatalist, code, QLatin1Char(':'),
                               techlines);
                lens_techdefn tech;
                if (!techlines.isEmpty())
                    tech.techdecode(techlines.first());
                // Heights on these lenses drop by 4.00 mm, so 2200 becomes 1800, or 18.00. An
                // empty height stays empty and doesn't turn into a negative number.
                if (tech.d.inFlexi) {
                    if (!ht.isEmpty())
                        ht = hundredthstostr(strtohundredths(ht) - 400);
                    if (!boxht.isEmpty())
                        boxht = hundredthstostr(strtohundredths(boxht) - 400);
                }
            }
        }
        // Serves orders that sent Lensform "1" and so skipped the block above. If that block
        // already moved the near PD, nearpd is empty and nothing is swapped twice.
        if (!pd.isEmpty() && !nearpd.isEmpty()) {
            pd = nearpd;
            nearpd.clear();
        }
    }

    // 15. Prism for decentration.
    auto addtopd = [](QString &pd, int value) {
        // An empty PD stays empty; otherwise the shift alone would pass for a PD.
        if (!pd.isEmpty())
            pd = hundredthstostr(strtohundredths(pd) + value);
    };
    for (int eye = 0; eye < 2; ++eye) {
        QString &dbp = eye == 0 ? inp.rdecbyprism : inp.ldecbyprism;
        const QString &code = eye == 0 ? inp.rlenscode : inp.llenscode;
        const bool samecode = inp.rlenscode == inp.llenscode;
        if (!eyes[eye].resolved || dbp.isEmpty())
            continue;
        QStringList rangelines;
        m_data.ReadRangedata(code, rangelines);
        rangesdetaildefn range;
        if (!rangelines.isEmpty())
            range.rangesdecode(rangelines.first());
        // The lens range doesn't allow the request, so it is dropped. With the same lens code in
        // both eyes the left value goes too, and the left pass then skips at its empty check.
        if (!range.inprismfordecentration) {
            dbp.clear();
            if (eye == 0 && samecode)
                inp.ldecbyprism.clear();
        }
        // Here the decentration moves the PDs and isn't left as a prism request: 1.50 on a PD of
        // 31.00 gives 150 + 3100 = 3250, or 32.50. The field is cleared so that the shift can't be
        // applied again.
        if (range.inprismfordecentrationstr.isEmpty() || range.indesigndecentre) {
            const int value = strtohundredths(dbp);
            addtopd(eye == 0 ? inp.rpd : inp.lpd, value);
            addtopd(eye == 0 ? inp.rnearpd : inp.lnearpd, value);
            dbp.clear();
            // For the same lens the left eye is settled during the right pass. Clearing its value
            // makes the left pass skip it, which prevents a double shift.
            if (eye == 0 && samecode && !inp.ldecbyprism.isEmpty()) {
                const int left = strtohundredths(inp.ldecbyprism);
                addtopd(inp.lpd, left);
                addtopd(inp.lnearpd, left);
                inp.ldecbyprism.clear();
            }
        }
    }

    // 16. Lens validity.
    for (int eye = 0; eye < 2; ++eye) {
        teyework &e = eyes[eye];
        const QString word =
            eye == 0 ? QStringLiteral("Right Invalid Lens ") : QStringLiteral("Left Invalid Lens ");
        QString &code = eye == 0 ? inp.rlenscode : inp.llenscode;
        QString &descrip = eye == 0 ? inp.rlensdescrip : inp.llensdescrip;
        QString &errlab = eye == 0 ? inp.rlenserrlab : inp.llenserrlab;
        // The label is built from the code and description as they stand at the call, so the
        // callers replace descrip only afterwards.
        auto invalid = [&] {
            actionlist.append(QStringLiteral("4"));
            result = false;
            errorstr = translatetext(QStringLiteral("Invalid Lens"));
            actionlist.append(errorstr);
            errlab = translatetext(word) + trimblanksandcontrols(code + QLatin1Char(' ') + descrip);
        };
        if (e.resolved && e.lenscodetext.isEmpty() && !(eye == 0 ? inp.rsph : inp.lsph).isEmpty()) {
            // A sphere without a lens text is an error if the session takes a sphere to mean a
            // lens, or if the other eye has no lens text either. Otherwise the lens belongs to the
            // other eye, and this eye's sphere, cylinder, axis and add are emptied.
            if (session.Sphmeanslens || eyes[1 - eye].lenscodetext.isEmpty()) {
                invalid();
                descrip = e.lensdescriptext;
            } else if (eye == 0) {
                inp.rsph.clear();
                inp.rcyl.clear();
                inp.raxis.clear();
                inp.radd.clear();
            } else {
                inp.lsph.clear();
                inp.lcyl.clear();
                inp.laxis.clear();
                inp.ladd.clear();
            }
        } else if (!e.resolved && !type41) {
            invalid();
            // With no matched lens to describe, the field shows the customer's own code and
            // description.
            descrip = e.lenscodetext + QLatin1Char(' ') + e.lensdescriptext;
        }
    }

    // 17. No sphere, no add.
    if (!session.Sphmeanslens) {
        if (inp.rsph.isEmpty())
            inp.radd.clear();
        if (inp.lsph.isEmpty())
            inp.ladd.clear();
    }

    // 18. Coats.
    if (session.LabIntegratedcoating) {
        // With integrated coating a four-character lens text carries both codes: "ABCD" gives coat
        // "ABCD" and lens "ABC". It happens after matching and validation, so steps 21 and 22 work
        // with the shortened lens code.
        if (eyes[0].lenscodetext.size() == 4 && !inp.rlenscode.isEmpty()) {
            inp.rcoatcode = eyes[0].lenscodetext;
            inp.rlenscode = eyes[0].lenscodetext.left(3);
        }
        if (eyes[1].lenscodetext.size() == 4) {
            inp.lcoatcode = eyes[1].lenscodetext;
            inp.llenscode = eyes[1].lenscodetext.left(3);
        }
    } else {
        pairinto("Coat", inp.rcoatcode, inp.lcoatcode);
        pairinto("Coatdesc", inp.rcoatdescrip, inp.lcoatdescrip);
    }
    apply(18);
    // A required coat fills an empty coat code, while "0" and "1" aren't taken as codes. This
    // comes before the lookup, so a filled-in coat is checked like an ordered one.
    for (int eye = 0; eye < 2; ++eye) {
        QString &coat = eye == 0 ? inp.rcoatcode : inp.lcoatcode;
        const QString &req = eyes[eye].coatreqd;
        if (coat.isEmpty() && !req.isEmpty() && req != QLatin1String("0") && req != QLatin1String("1"))
            coat = req;
    }
    // treatitem holds the latest findtreatment result, so this must follow a successful lookup
    // directly; another lookup in between would give the eye the wrong treatment.
    auto takecoat = [&](int eye) {
        (eye == 0 ? inp.rcoatdescrip : inp.lcoatdescrip) = treatitem.indescrip;
        (eye == 0 ? inp.rcoatform : inp.lcoatform) = treatitem.intype;
        eyes[eye].coatbrand = treatitem.inbrand;
    };
    bool coatinvalid = false;
    // The right eye leads: if its code isn't found, the left one isn't looked up at all. Equal
    // codes need a single lookup, whose results are copied to the left. Tints and UV filters
    // follow the same pattern.
    if (isnone(inp.rcoatcode)) {
        if (!isnone(inp.lcoatcode)) {
            if (findtreatment(inp.lcoatcode))
                takecoat(1);
            else if (!type41)
                coatinvalid = true;
        }
    } else if (findtreatment(inp.rcoatcode)) {
        takecoat(0);
        if (inp.lcoatcode == inp.rcoatcode) {
            inp.lcoatdescrip = inp.rcoatdescrip;
            inp.lcoatform = inp.rcoatform;
            eyes[1].coatbrand = eyes[0].coatbrand;
        } else if (!isnone(inp.lcoatcode)) {
            if (findtreatment(inp.lcoatcode))
                takecoat(1);
            else
                coatinvalid = true;
        }
    } else if (!type41) {
        coatinvalid = true;
    }
    // An invalid coat is reported through actionlist and coaterrlab; errorstr and result aren't
    // changed here, so by itself it doesn't keep step 21 from running.
    if (coatinvalid) {
        actionlist.append(QStringLiteral("5"));
        actionlist.append(translatetext(QStringLiteral("Invalid Coat")));
        inp.coaterrlab = translatetext(QStringLiteral("Invalid Coat"));
    }

    // 19. Tints.
    auto taketint = [&](int eye, bool movedescription) {
        QString &descrip = eye == 0 ? inp.rtintdescrip : inp.ltintdescrip;
        QString &user = eye == 0 ? inp.rusertintdescrip : inp.lusertintdescrip;
        if (movedescription && !descrip.isEmpty() && user.isEmpty())
            user = descrip;
        descrip = treatitem.indescrip;
        eyes[eye].tintbrand = treatitem.inbrand;
    };
    // For type 41 this returns before touching anything, so an unknown tint code stays in the
    // order without a message.
    auto invalidtint = [&](const QString &code) {
        if (type41)
            return;
        result = false;
        errorstr = translatetext(QStringLiteral("Invalid Tint ")) + code;
        inp.tinterrlab = errorstr;
        actionlist.append(QStringLiteral("6"));
        actionlist.append(errorstr);
    };
    if (isnone(inp.rtintcode)) {
        if (!isnone(inp.ltintcode)) {
            if (findtreatment(inp.ltintcode))
                taketint(1, false);
            else
                invalidtint(inp.ltintcode);
        }
    } else if (findtreatment(inp.rtintcode)) {
        taketint(0, true);
        if (inp.ltintcode == inp.rtintcode) {
            // With equal codes the left eye takes the right eye's user text as well, replacing one
            // of its own.
            inp.lusertintdescrip = inp.rusertintdescrip;
            inp.ltintdescrip = inp.rtintdescrip;
            eyes[1].tintbrand = eyes[0].tintbrand;
        } else if (!isnone(inp.ltintcode)) {
            if (findtreatment(inp.ltintcode))
                taketint(1, true);
            else
                invalidtint(inp.ltintcode);
        }
    } else {
        invalidtint(inp.rtintcode);
    }
    // Runs after the lookups, so the user field falls back to the catalogue text where the
    // customer gave none.
    if (!inp.rtintdescrip.isEmpty() && inp.rusertintdescrip.isEmpty())
        inp.rusertintdescrip = inp.rtintdescrip;
    if (!inp.ltintdescrip.isEmpty() && inp.lusertintdescrip.isEmpty())
        inp.lusertintdescrip = inp.ltintdescrip;

    // 20. UV filters.
    auto takeuv = [&](int eye) {
        (eye == 0 ? inp.ruvdescrip : inp.luvdescrip) = treatitem.indescrip;
        eyes[eye].uvbrand = treatitem.inbrand;
    };
    // Only errorstr names the code; actionlist and the label get the general message.
    auto invaliduv = [&](const QString &code) {
        if (type41)
            return;
        actionlist.append(QStringLiteral("7"));
        result = false;
        errorstr = translatetext(QStringLiteral("Invalid UV ")) + code;
        actionlist.append(translatetext(QStringLiteral("Invalid UV")));
        inp.uverrlab = translatetext(QStringLiteral("Invalid UV"));
    };
    if (isnone(inp.ruvcode)) {
        if (!isnone(inp.luvcode)) {
            if (findtreatment(inp.luvcode))
                takeuv(1);
            else
                invaliduv(inp.luvcode);
        }
    } else if (findtreatment(inp.ruvcode)) {
        takeuv(0);
        if (inp.luvcode == inp.ruvcode) {
            inp.luvdescrip = inp.ruvdescrip;
            eyes[1].uvbrand = eyes[0].uvbrand;
        } else if (!isnone(inp.luvcode)) {
            if (findtreatment(inp.luvcode))
                takeuv(1);
            else
                invaliduv(inp.luvcode);
        }
    } else {
        invaliduv(inp.ruvcode);
    }

    // 21. Treatment compatibility and required treatments.
    if (errorstr.isEmpty() && !type41) {
        // Reached only when no earlier step left a message, so an earlier error isn't overwritten.
        // A refusal comes back through errorstr; result isn't changed in this step.
        checktreatmentsallowed(errorstr);
        if (errorstr.isEmpty() && inp.rightentered())
            errorstr = checkrequiredtreatments(inp.rlenscode, inp.rcoatcode, inp.rtintcode);
        // The left eye is checked only if its lens, coat or tint differs from the right, as the
        // same three codes would give the same answer.
        if (errorstr.isEmpty() && inp.leftentered() &&
            !(inp.llenscode == inp.rlenscode && inp.lcoatcode == inp.rcoatcode &&
              inp.ltintcode == inp.rtintcode))
            errorstr = checkrequiredtreatments(inp.llenscode, inp.lcoatcode, inp.ltintcode);
    }

    // 22. Insets and near PDs.
    if (eyes[0].resolved)
        inp.rdefinset =
            findlensinset(inp.rlenscode, strtointsafe(inp.rphysicaldia), inp.Rxstep, inp.rfittv, inp.rfitth);
    if (eyes[1].resolved) {
        if (inp.llenscode != inp.rlenscode) {
            inp.ldefinset = findlensinset(inp.llenscode, strtointsafe(inp.lphysicaldia), inp.Rxstep,
                                          inp.lfittv, inp.lfitth);
        } else {
            // For the same lens the left eye reuses the right eye's inset and fitting values, so
            // the right eye has to be worked out first.
            inp.ldefinset = inp.rdefinset;
            inp.lfitth = inp.rfitth;
            inp.lfittv = inp.rfittv;
        }
    }
    // Derived only when no near PD was given. It uses the PD as steps 14 and 15 left it, so any
    // decentration is already included.
    if (inp.rlensform == 2 && inp.rnearpd.isEmpty())
        inp.rnearpd = nearpdfrominset(inp.rpd, inp.rdefinset);
    if (inp.llensform == 2 && inp.lnearpd.isEmpty())
        inp.lnearpd = nearpdfrominset(inp.lpd, inp.ldefinset);

    // 23. Lens data given with the order.
    if (type41) {
        // Comes after matching and the near PD step, so the values sent with a type 41 order have
        // the last word on form, index and material.
        if (const tpairvalue v = pair("Lensform"); v.given) {
            inp.rlensform = strtointsafe(v.right);
            inp.llensform = strtointsafe(v.left);
        }
        if (const tpairvalue v = pair("LensIndex"); v.given) {
            inp.rrefindex = strtointsafe(v.right);
            inp.lrefindex = strtointsafe(v.left);
        }
        if (const tpairvalue v = pair("LensMat"); v.given) {
            // Only the first character counts. The emptiness check is needed because at(0) isn't
            // valid on an empty string.
            if (!v.right.isEmpty())
                inp.rlensmat = v.right.at(0);
            if (!v.left.isEmpty())
                inp.llensmat = v.left.at(0);
        }
    }

    // 24. Notes.
    if (const QString notes = single("Notes"); !notes.isEmpty())
        inp.specins = trimblanksandcontrols(inp.specins) + QLatin1Char(' ') + trimblanksandcontrols(notes);

    // 25. Trace file name: looked for only inside the trace folders.
    QString tracename = single("TraceID");
    if (tracename.isEmpty())
        tracename = single("Tracefilename");
    if (!tracename.isEmpty()) {
        QString searchname = tracename;
        // The suffix is tested on the bare file name, so a dot in a folder part doesn't count.
        // "1234" is searched as "1234.oma", while a name with an extension is searched as it is.
        if (QFileInfo(webfilename(searchname)).suffix().isEmpty())
            searchname += QStringLiteral(".oma");
        QStringList roots;
        // An unset folder is left out; otherwise the subfolder alone would become a path relative
        // to the working directory.
        auto addroot = [&roots](const QString &folder, const QString &sub) {
            if (!folder.isEmpty())
                roots.append(addpathdelimiter(folder) + sub);
        };
        addroot(replaceallcopy(m_data.Userfilesfolder, QStringLiteral("user_files"),
                               QStringLiteral("trace_files")),
                QString());
        addroot(m_data.Userfilesfolder, QStringLiteral("library_traces"));
        addroot(m_data.UserFrameGroupfilesfolder, QStringLiteral("library_traces"));
        addroot(m_data.UserGroupfilesfolder, QStringLiteral("library_traces"));
        if (!customertracefolder.isEmpty())
            roots.append(customertracefolder);
        QString problem;
        QString found;
        // The roots are tried in the order they were added and the first existing file wins, with
        // this order's own trace folder last. A name that confinedpath refuses ends the search.
        for (const QString &root : std::as_const(roots)) {
            const QString candidate = confinedpath(root, searchname, problem);
            if (candidate.isEmpty())
                break;
            if (QFileInfo(candidate).isFile()) {
                found = candidate;
                break;
            }
        }
        if (webfilename(tracename) != tracename) {
            // A name with a folder part or ".." would reach outside the trace folders.
            errorstr = translatetext(QStringLiteral("Invalid file name")) + QLatin1Char(' ') + tracename;
            inp.Traceerrlab = errorstr;
            inp.tracefilename.clear();
            result = false;
        } else {
            // A file that was found is stored with its path, while a name that wasn't found is
            // kept as sent and isn't an error. Either way it replaces the name step 11 gave to a
            // newly written trace.
            inp.tracefilename = found.isEmpty() ? tracename : found;
        }
    }

    // 26. Remaining keys.
    apply(26);
    // An answer string sent with the order is used as it is. Otherwise it is put together from the
    // keys that have a value, in this order, such as "Panto=8|WKD=40"; a missing key leaves no
    // empty field.
    if (inp.freeformanswerstr.isEmpty()) {
        for (const char *key : {"Panto", "Ztilt", "WKD", "BVD"}) {
            const QString v = userparamvalue(list, QLatin1String(key));
            if (!v.isEmpty())
                adddelimfield(inp.freeformanswerstr, QLatin1String(key) + QLatin1Char('=') + v,
                              QLatin1Char('|'));
        }
    }
    inp.freeformerror = single("FFError");
    inp.Freeformerrlab = inp.freeformerror;
    inp.trialframeerror = single("TrialError");
    // A trial frame error takes the place of a freeform error in the shared label. Neither changes
    // result.
    if (!inp.trialframeerror.isEmpty())
        inp.Freeformerrlab = inp.trialframeerror;
    inp.Authorisation = single("Auth");
    // The session's PMS id stands in for a missing authorisation only where the lab requires one.
    if (inp.Authorisation.isEmpty() && session.LabPMSIdRequired)
        inp.Authorisation = session.UserPMSId;
    // Copied from the session after all keys have been applied, so the lab's setting overrides
    // anything the order may have put there.
    inp.inpallow0axis = session.LabAllow0Axis;

    // 27. Done.
    return result;
}
