// The order engine's user parameters: a whole order from the parameters of an order URL or of a
// scanned order file, the scan inbox, and the parameters rebuilt as a query text.

#include "orderengine/engine/qvldatadefn.h"

#include "orderengine/intake/scaninbox.h"
#include "orderengine/intake/userparamkeys.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/frameshapedetail.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/codepage.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace
{

constexpr tkeyreader eng = tkeyreader::engine;

bool sametext(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Takes hundredths of a millimetre and gives whole millimetres as text. With the default rounding
// mode, nearbyint sends halves to the even neighbour: 5250 is 52.5 and becomes "52", while 5350 is
// 53.5 and becomes "54". The frame sizes set from a shape below go through here, so they agree
// with each other in rounding.
QString wholemm(int hundredths)
{
    return inttostrsafe(static_cast<int>(std::nearbyint(hundredths / 100.0)));
}

// Folds the short and the long form of an order type into the long one, so 2 and 11 both give "11"
// and 4 and 41 both give "41". A number without a case comes back as the text it was. The later
// test for a library frame order compares with "21" and relies on this folding.
QString engineordertype(const QString &value)
{
    switch (strtointsafe(value)) {
    case 0:
        return QStringLiteral("0");
    case 1:
        return QStringLiteral("1");
    case 2:
    case 11:
        return QStringLiteral("11");
    case 3:
    case 21:
        return QStringLiteral("21");
    case 4:
    case 41:
        return QStringLiteral("41");
    case 51:
        return QStringLiteral("51");
    default:
        return value;
    }
}

// Height snapping: a height that is no multiple of 0.50 mm becomes a height above the rim on one.
int snaptorim(int direction, int height, int boxdepth)
{
    // The height is first turned into one above the rim, then rounded to the nearest 50
    // hundredths: 1830 above the rim is 36.6 steps and becomes 1850, and an exact half goes to the
    // even step, so 1825 becomes 1800. Since the result is measured from the rim, a caller must
    // also set the direction code to 3.
    const int above = calcrimheight(direction, height, boxdepth);
    return static_cast<int>(std::nearbyint(above / 50.0)) * 50;
}

int snap50(int value)
{
    // Same rounding as snaptorim but with no change of reference point, which suits the box
    // heights because they have no direction code to adjust here. 1875 is 37.5 steps and becomes
    // 1900.
    return static_cast<int>(std::nearbyint(value / 50.0)) * 50;
}

// Treatment allowed on the lens: the allowed value and the brand (split at ":") share an item.
bool treatmentallowed(const QString &allowed, const QString &code, const QString &brand)
{
    // An allowance of "0" forbids every treatment, whatever its brand, so it is settled before the
    // lists are compared. An empty code means there is no treatment to forbid and goes on to the
    // comparison.
    if (allowed == QLatin1String("0") && !code.isEmpty())
        return false;
    const QStringList allowedlist = allowed.split(QLatin1Char(':'));
    // One shared item is enough: allowed "1:3" with brand "2:3" passes on "3". A treatment without
    // a brand is looked up as "1", so it passes where the lens lists "1".
    for (const QString &b : (brand.isEmpty() ? QStringLiteral("1") : brand).split(QLatin1Char(':')))
        if (indexofnocase(allowedlist, b) >= 0)
            return true;
    return false;
}

} // namespace

QString tQVLDatadefn::findvaluefromuserparams(const QString &tagstr) const
{
    // Either pointer may be null. The result is then the same empty text that a missing key gives,
    // so callers can't tell the two apart and need no check of their own.
    if (!Usersessiondata || !Usersessiondata->UserParams)
        return {};
    return userparamvalue(*Usersessiondata->UserParams, tagstr);
}

QString tQVLDatadefn::UserParamsAsString() const
{
    if (!Usersessiondata || !Usersessiondata->UserParams)
        return {};
    QStringList items;
    for (const QString &line : std::as_const(*Usersessiondata->UserParams)) {
        // A line without "=" is kept whole as a value with no name. Otherwise the name keeps its
        // "=" so that joining name and encoded value restores the line, and a further "=" in the
        // value belongs to the value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? QString() : line.left(eq + 1);
        const QString value = eq < 0 ? line : line.mid(eq + 1);
        // Names holding "pass" in whatever case are left out, so that a password parameter does
        // not end up in the query text. The match is on a part of the name, so a new key with
        // these letters in it would also vanish from the result.
        if (name.contains(QLatin1String("pass"), Qt::CaseInsensitive))
            continue;
        items.append(name + urlencodestr(value, false, false));
    }
    // With no items left the result is empty, not a lone "?". The lines "OT=2", "Password=x" and
    // "Lens=ABC" give "?OT=2&Lens=ABC".
    return items.isEmpty() ? QString() : QStringLiteral("?") + items.join(QLatin1Char('&'));
}

// Fills inp, omafile, inpshapelist and the lens arguments in numbered steps whose order matters:
// the traces of step 8 decide the shape source that steps 10 to 12 test, and the lenses matched in
// step 13 supply the allowances checked in step 18. The four lens texts are also inputs, since a
// missing parameter leaves the caller's value, only trimmed. IWWidth and IWHeight size the library
// frame picture; trace pictures have a fixed size.
void tQVLDatadefn::extractuserparams(int IWWidth, int IWHeight, const QString &IWfilename, bool &rlensfound,
                                     bool &llensfound, bool &framefound, bool &validcoat, bool &validtint,
                                     bool &validuv, QString &userrlenscode, QString &userllenscode,
                                     QString &userrlensdescrip, QString &userllensdescrip, bool LoadingDraft)
{
    Q_UNUSED(IWfilename)
    Q_UNUSED(LoadingDraft)
    rlensfound = llensfound = framefound = false;
    // The three validity flags start true and are only ever turned to false further down, so an
    // order without coat, tint or UV counts as valid. The early returns leave them true with the
    // found flags false.
    validcoat = validtint = validuv = true;
    if (!Usersessiondata || !Usersessiondata->UserParams || !dataobj || !omafile || !inpshapelist)
        return;
    // A reference to the session's own list, not a copy: the scan step replaces its content, and
    // the session sees the scanned order's parameters from then on.
    QStringList &params = *Usersessiondata->UserParams;
    usersessiondefn &session = *Usersessiondata;
    tdataobj &data = *dataobj;
    tradiilist &shape = *inpshapelist;

    // 1. Scan mode: the next order file of the inbox.
    if (!Autoflags.ScanMode)
        Autoflags.ScanMode = !findvaluefromuserparams(QStringLiteral("scanfile")).isEmpty();
    // Tested before an order file is taken, so that a request to close does not claim one more
    // file from the inbox.
    if (Autoflags.CloseRequest)
        return;
    if (Autoflags.ScanMode) {
        data.InBoxfolder = addpathdelimiter(data.filesfolder) + QStringLiteral("inbox/");
        const QString inbox = data.InBoxfolder;
        // URLScan remembers that the lists in the inbox have been split, so this is done on the
        // first scan and not again for each order taken.
        if (!Autoflags.URLScan) {
            Autoflags.URLScan = true;
            splitscanlists(inbox, [this](const QString &line) { addsessionlog(line); });
        }
        // The order taken before is let go (its caller has removed it); the next one is held.
        Autoflags.ScanClaim.reset();
        tscanorder next = takenextscanorder(inbox);
        // Cleared even when no file follows. Otherwise the parameters of the order before would be
        // read a second time as if they were a new order.
        params.clear();
        if (!next.filename.isEmpty()) {
            Autoflags.ScanFilename = next.filename;
            // The claim is moved into Autoflags so that it outlives this call. It is held until
            // the next scan call resets it, which is why that reset comes before the next file is
            // taken.
            Autoflags.ScanClaim = std::move(next.claim);
            addsessionlog(QStringLiteral("Auto scan") + Autoflags.ScanFilename);
            // The bytes are read in the ANSI code page and only the first line of the file counts.
            // "OT=2&Lens=ABC" becomes the two parameters "OT=2" and "Lens=ABC". An empty file
            // leaves the list empty, and the steps below then find every key missing.
            const QStringList lines = splitlines(platform::fromAnsi(loadfilebytes(Autoflags.ScanFilename)));
            if (!lines.isEmpty())
                params = lines.first().split(QLatin1Char('&'));
        } else {
            // An empty inbox ends scanning: the rest of this call runs over an empty parameter
            // list, and the next call returns early while CloseRequest stays set.
            addsessionlog(QStringLiteral("No files "));
            Autoflags.ScanMode = false;
            Autoflags.CloseRequest = true;
        }
    }
    const QStringList &list = params;
    // These helpers fix the reader to the engine and the list to the current parameters. The false
    // passed by the pair helpers says the list is not yet URL-decoded, so a row that asks for
    // decoding gets it here exactly once.
    auto single = [&](const char *key) { return readuserkey(list, QLatin1String(key), eng); };
    auto pair = [&](const char *key) { return readuserpair(list, QLatin1String(key), eng, false); };
    auto pairinto = [&](const char *key, QString &r, QString &l) {
        return readuserpairinto(list, QLatin1String(key), eng, false, r, l);
    };
    // Assigns the table rows of one step. A row that names no field is not touched by this and has
    // to be read by hand in the step, as OT and Htdir are.
    auto apply = [&](int step) { applyuserkeys(list, inp, eng, step, false); };

    // 2. Order header.
    if (!findvaluefromuserparams(QStringLiteral("clipboard")).isEmpty())
        inp.answertoclipboard = true;
    apply(2);
    // The text is kept as it came because step 6 tests its number against 2 and 11. An empty one
    // leaves ordertypecode as it was.
    const QString ot = findvaluefromuserparams(QStringLiteral("OT"));
    if (!ot.isEmpty())
        inp.ordertypecode = engineordertype(ot);

    // 3. Prescription.
    apply(3);
    auto fixaxis = [](const QString &cyl, QString &axis) {
        // Keeps cylinder and axis consistent. A cylinder of "-1.25" with an empty or zero axis
        // gets axis "180", and a zero cylinder with axis "90" gets "0". An axis that is not a
        // number is left alone when there is a cylinder, so that the faulty entry stays visible
        // and is not replaced by a plausible value.
        const int c = strtohundredths(cyl);
        if (c != 0 && (axis.isEmpty() || (isnumberstr(axis) && strtohundredths(axis) == 0)))
            axis = QStringLiteral("180");
        else if (c == 0 && strtohundredths(axis) != 0)
            axis = QStringLiteral("0");
    };
    fixaxis(inp.rcyl, inp.raxis);
    fixaxis(inp.lcyl, inp.laxis);
    // A direction may arrive as the word of the user's language. It is turned into the fixed
    // English word so that later code can compare with one spelling; a text that matches none of
    // the four words stays as it is.
    for (QString *dir : {&inp.rhprismdir, &inp.lhprismdir, &inp.rvprismdir, &inp.lvprismdir})
        for (const char *word : {"DOWN", "UP", "IN", "OUT"})
            if (sametext(*dir, getmess(QLatin1String(word))))
                *dir = QLatin1String(word);

    // 4. Centration, heights, texts and frame sizes.
    apply(4);
    // Kept for the whole call, since step 5 compares the two parts as texts. An empty part leaves
    // that eye's direction code unchanged, so one eye can be given without the other.
    const tpairvalue htdir = pair("Htdir");
    if (!htdir.right.isEmpty())
        inp.rhtdircode = strtointsafe(htdir.right);
    if (!htdir.left.isEmpty())
        inp.lhtdircode = strtointsafe(htdir.left);
    // A direction without a height makes no sense on its own, so when both heights are still empty
    // after the rows of this step, they are read here from "Ht".
    if ((!htdir.right.isEmpty() || !htdir.left.isEmpty()) && inp.rht.isEmpty() && inp.lht.isEmpty())
        pairinto("Ht", inp.rht, inp.lht);
    // An eye with a sphere but neither height nor addition gets height "0" with direction 0. With
    // an addition the height stays empty, so a missing one can still be told from a zero. The
    // session's BottomRimOnly setting switches this default off.
    if (!session.BottomRimOnly) {
        if (!inp.rsph.isEmpty() && inp.rht.isEmpty() && inp.radd.isEmpty()) {
            inp.rht = inp.rboxht = QStringLiteral("0");
            inp.rhtdircode = 0;
        }
        if (!inp.lsph.isEmpty() && inp.lht.isEmpty() && inp.ladd.isEmpty()) {
            inp.lht = inp.lboxht = QStringLiteral("0");
            inp.lhtdircode = 0;
        }
    }
    // The direction of the optical centre height has a meaning only beside such a height. Without
    // one both codes go back to 0, so a value left from earlier does not linger.
    if (!inp.rocht.isEmpty() || !inp.locht.isEmpty()) {
        if (const tpairvalue v = pair("OCHtdir"); v.given) {
            inp.rochtdircode = strtointsafe(v.right);
            inp.lochtdircode = strtointsafe(v.left);
        }
    } else {
        inp.rochtdircode = inp.lochtdircode = 0;
    }
    // Copied here, before step 13 empties redge or ledge of a deleted lens; the requested edge
    // keeps what the order said.
    inp.rreqedge = inp.redge;
    inp.lreqedge = inp.ledge;
    if (const tpairvalue v = pair("Form2"); v.given) {
        inp.rlabsupplyformcode = strtointsafe(v.right);
        inp.llabsupplyformcode = strtointsafe(v.left);
    }
    // Several values below have two key names. The first one wins when it holds something, and the
    // second is read only when the first is missing or empty.
    inp.Shipto = single("Ship");
    if (inp.Shipto.isEmpty())
        inp.Shipto = single("Drop_ShipID");
    inp.Shipby = single("SB");
    if (inp.Shipby.isEmpty())
        inp.Shipby = single("Ship_MethodID");
    inp.ExpressDeliverycode = single("XP");
    // Every code other than empty and "0" counts as express, so a new express code needs no change
    // here.
    inp.ExpressDelivery = !inp.ExpressDeliverycode.isEmpty() && inp.ExpressDeliverycode != QLatin1String("0");
    inp.sendinframe = single("Frame");
    if (inp.sendinframe.isEmpty())
        inp.sendinframe = single("SendinFrame");

    // 5. Mixed height directions: the left height measured as the right one is.
    if (htdir.right != htdir.left && !inp.rht.isEmpty() && !inp.lht.isEmpty() && inp.rhtdircode == 3) {
        // Reached when the two directions differ and the right height already has code 3. The left
        // height is converted to the same reference with the frame depth from the parameters,
        // because no trace has been read at this point.
        const int right = strtohundredths(inp.rht);
        int left = calcrimheight(inp.lhtdircode, strtohundredths(inp.lht), strtohundredths(inp.frameb));
        // A difference of up to 0.30 mm is taken as rounding and the eyes are made equal: right
        // 1800 and a converted left of 1825 differ by 25, so the left becomes 1800. At 1835 the
        // left would keep its own value.
        if (std::abs(left - right) <= 30)
            left = right;
        inp.lht = hundredthstostr(left);
        inp.lhtdircode = 3;
        inp.lboxht = inp.lht;
    }

    // 6. Shape source and shape number.
    apply(6);
    // Remembers the source the parameters gave, while inp.shapesource changes below. Step 12 still
    // needs to know whether the order itself asked for source 5.
    int readsource = strtointsafe(inp.shapesource);
    const int otnumber = strtointsafe(ot);
    bool defaulttrace = false;
    // Order types 2 and 11 without a source default to a trace. The flag marks this as a guess,
    // which allows step 8 to look for a trace under the job reference. readsource keeps its old
    // value on purpose of the tests below: with Shapeno 5 the source goes from "2" on to "1".
    if ((otnumber == 2 || otnumber == 11) && inp.shapesource.isEmpty()) {
        inp.shapesource = QStringLiteral("2");
        defaulttrace = true;
    }
    QString shapeno = single("Shapeno");
    const int shapenumber = strtointsafe(shapeno);
    if (shapenumber >= 1 && shapenumber <= 69) {
        inp.Shapeselected = shapenumber;
        if (readsource != 1 && readsource != 2)
            inp.shapesource = QStringLiteral("1");
    } else if (shapenumber == 99) {
        // Number 99 stands for the order's own shape, as opposed to the numbered shapes 1 to 69. A
        // given source 5 or 2 is kept, since the shape then comes from measurements or a trace.
        // Other numbers leave the selection unchanged.
        inp.Shapeselected = 99;
        if (readsource != 5 && readsource != 2)
            inp.shapesource = QStringLiteral("1");
    }
    if (readsource == 5)
        inp.frameed = single("ED");

    // 7. Frame type, edging and library frame.
    apply(7);
    // The code wins over the text. In both branches the text is rebuilt from the code, so the two
    // fields agree even when the parameter used another spelling.
    if (const QString ftypecode = single("Ftypecode"); !ftypecode.isEmpty()) {
        inp.frametypecode = strtointsafe(ftypecode);
        inp.frametype = frametypetostr(inp.frametypecode);
    } else {
        inp.frametypecode = frametypetocode(single("Frametype"));
        inp.frametype = frametypetostr(inp.frametypecode);
    }
    applyuserbevel(list, inp, eng);
    // A SKU is looked at only when no OPC was given. It forces order type 21 and turns off
    // validation on load; step 19 respects this by not reading "NoValid" once the flag is set.
    if (inp.LibFrameOPC.isEmpty()) {
        const QString sku = single("SKU");
        inp.LibFrameOPC = sku;
        if (!sku.isEmpty()) {
            inp.NoValidationOnLoad = true;
            inp.ordertypecode = QStringLiteral("21");
        }
    }
    // A library frame becomes source 3 when no source was given or the order type is 21; another
    // order with a source of its own keeps it. readsource follows, so that step 12 does not build
    // a shape from measurements over the frame's shape.
    if ((!inp.libframecode.isEmpty() || !inp.libframedescrip.isEmpty() || !inp.LibFrameOPC.isEmpty()) &&
        (inp.shapesource.isEmpty() || inp.ordertypecode == QLatin1String("21"))) {
        inp.shapesource = QStringLiteral("3");
        readsource = 3;
    }

    // 8. Traces. Names from the parameters stay inside the customer's trace folder.
    // Base64 holds no "%": undoing a browser's escapes never changes a trace that arrives plain.
    const QString tracedata = urldecodestr(single("Tracedata"));
    const QString traceid = single("TraceID");
    inp.tracefilename = single("Tracefilename");
    // A name with a folder part is looked for by its file name part in the customer's folder.
    const qsizetype folderpart = std::max(inp.tracefilename.lastIndexOf(QLatin1Char('/')),
                                          inp.tracefilename.lastIndexOf(QLatin1Char('\\')));
    if (folderpart >= 0)
        inp.tracefilename = inp.tracefilename.mid(folderpart + 1);
    // The trace the web order intake wrote under the job reference; an order without a reference has
    // no trace of its name to find.
    if (defaulttrace && tracedata.isEmpty() && traceid.isEmpty() && inp.tracefilename.isEmpty() &&
        !webtracename(inp.jobreference).isEmpty())
        inp.tracefilename = webtracename(inp.jobreference) + QStringLiteral(".oma");
    // Stays empty when no trace is involved or when the customer number was refused. The code
    // below reads an empty folder as "do not load from or write to it", so keep that meaning when
    // changing this.
    QString customerfolder;
    // Logs a problem and shows it on the order. Extraction goes on afterwards, and a later refusal
    // replaces the text of an earlier one.
    auto refuse = [&](const QString &problem) {
        addsessionlog(problem);
        inp.Traceerrlab = problem;
    };
    // The customer number comes from the parameters, so it passes confinedpath and can't lead out
    // of trace_files. Without a number the common root itself serves as the folder.
    if (!tracedata.isEmpty() || !traceid.isEmpty() || !inp.tracefilename.isEmpty() ||
        !inp.libframecode.isEmpty()) {
        QString problem;
        const QString root = labfilesfolder() + QStringLiteral("trace_files");
        customerfolder = inp.cusno.isEmpty() ? QDir::cleanPath(root) : confinedpath(root, inp.cusno, problem);
        if (customerfolder.isEmpty())
            refuse(problem);
        else
            addsessionlog(QStringLiteral("Tracefilefolder = ") + customerfolder);
    }
    addsessionlog(QStringLiteral("Debugfolder = ") + Tracedebugfolder);
    auto picturename = [&] {
        return data.Userfilesfolder + QStringLiteral("__TMPSelected") + timehhmmss(false) +
               QStringLiteral(".jpg");
    };
    // Reads a trace file into omafile, turns it into the radii of shape and takes the frame sizes
    // from it. The path is a copy because ".oma" is added when the name has no suffix. What was
    // loaded before is dropped first, so a later call in this step replaces the result of an
    // earlier one.
    auto loadtrace = [&](QString path) {
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".oma");
        omafile->clear();
        omafile->readomafile(path);
        omafile->omastrtolist();
        shape.clear();
        shape.extractradiilistfromomalist(omafile->omalist, true);
        QString picture = picturename();
        addsessionlog(QStringLiteral("Oma:") + path + QStringLiteral("  ") + picture);
        // An old picture of this name is removed first; if makejpeg then fails, no picture of
        // another shape is left under it.
        QFile::remove(picture);
        // A trace without radii is no trace. Clearing omafile lets the tests on omalist further
        // down fall back to another shape source, and the frame sizes from the parameters stay.
        if (shape.readcount() <= 0) {
            omafile->clear();
        } else {
            addsessionlog(QStringLiteral("Make jpeg"));
            if (shape.makejpeg(110, 110, picture, 0))
                omafile->omajpegfilename = picture;
            else
                addsessionlog(QStringLiteral("Not saved: ") + picture);
            // The sizes are worked out from the radii here, so this has to come before a, b and
            // dbl are read.
            shape.findabed();
            inp.tracefilename = QFileInfo(path).fileName();
            inp.framea = wholemm(shape.a);
            inp.frameb = wholemm(shape.b);
            inp.framedbl = wholemm(shape.dbl);
        }
        addsessionlog(path + QStringLiteral(" ~ ") + Tracedebugfolder);
        // A trace found in the debug folder is copied to the customer's folder so that it is kept
        // with the customer's other traces. When both names lead to the same file the copy is
        // skipped, as it would replace the file with itself.
        if (!Tracedebugfolder.isEmpty() && !customerfolder.isEmpty() && pathinside(Tracedebugfolder, path)) {
            const QString target = customerfolder + QLatin1Char('/') + QFileInfo(path).fileName();
            if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
                addsessionlog(QStringLiteral("Trace exists"));
            } else {
                QDir().mkpath(customerfolder);
                const int code = copyfilereplacing(path, target);
                if (code != 0)
                    addsessionlog(QStringLiteral("Error ") + inttostrsafe(code) +
                                  QStringLiteral(" copying ") + path + QLatin1Char(' ') + target +
                                  QStringLiteral(" -1"));
            }
        }
    };
    // A trace ID goes before a trace file name: when one is given, the file name branches are not
    // tried, even if no file is found for the ID.
    if (!traceid.isEmpty()) {
        addsessionlog(QStringLiteral("Traceid = ") + traceid);
        QString found;
        QString problem;
        // The ID is refused when cleaning would change it. Using the cleaned name instead could
        // load the trace of a different order.
        if (webfilename(traceid) != traceid) {
            refuse(translatetext(QStringLiteral("Invalid file name")) + QLatin1Char(' ') + traceid);
        } else {
            // The customer's folder is searched before the debug folder, and the search stops at
            // the first hit. In each folder the plain name is tried first, then its URL-encoded
            // form, so a trace stored under an encoded name is found too.
            for (const QString &root : {customerfolder, Tracedebugfolder}) {
                if (root.isEmpty() || !found.isEmpty())
                    continue;
                for (const QString &name : {traceid + QStringLiteral(".oma"),
                                            urlencodestr(traceid, false, false) + QStringLiteral(".oma")}) {
                    const QString candidate = confinedpath(root, name, problem);
                    if (!candidate.isEmpty() && QFileInfo(candidate).isFile()) {
                        found = candidate;
                        break;
                    }
                }
            }
            if (found.isEmpty())
                addsessionlog(QStringLiteral("Not found ") + traceid + QStringLiteral(".oma"));
            addsessionlog(found);
            if (!found.isEmpty())
                loadtrace(found);
        }
    } else if (!inp.tracefilename.isEmpty() && webfilename(inp.tracefilename) != inp.tracefilename) {
        refuse(translatetext(QStringLiteral("Invalid file name")) + QLatin1Char(' ') + inp.tracefilename);
        // Emptied so that the search in the laboratory's library folder below does not pick up the
        // refused name again.
        inp.tracefilename.clear();
    } else if (!inp.tracefilename.isEmpty() && !customerfolder.isEmpty()) {
        QString problem;
        const QString path = confinedpath(customerfolder, inp.tracefilename, problem);
        // A refused path is reported, but a file that does not exist is passed over silently; the
        // end of this step then corrects a shape source that has no trace behind it.
        if (path.isEmpty())
            refuse(problem);
        else if (QFileInfo(path).isFile() || QFileInfo(path + QStringLiteral(".oma")).isFile())
            loadtrace(path);
    }
    // The laboratory's own folder of frame traces is used when the order carries no trace data
    // itself. A library frame code goes before the file name, and its trace replaces one loaded
    // above.
    if (tracedata.isEmpty() && !session.LabLibframetracefolder.isEmpty()) {
        QString problem;
        if (!inp.libframecode.isEmpty()) {
            const QString path = confinedpath(session.LabLibframetracefolder,
                                              inp.libframecode + QStringLiteral(".oma"), problem);
            if (path.isEmpty()) {
                refuse(problem);
            } else {
                loadtrace(path);
                // Set without looking at the result, because the last branch of this step takes
                // source "2" back when omalist is empty.
                inp.shapesource = QStringLiteral("2");
            }
        } else if (!inp.tracefilename.isEmpty()) {
            const QString path = confinedpath(session.LabLibframetracefolder, inp.tracefilename, problem);
            if (path.isEmpty())
                refuse(problem);
            else
                loadtrace(path);
        }
    }
    // Trace data sent with the order goes through the same conversion as a file and comes last, so
    // it overrides a trace loaded by ID or name. The picture is made before the file is written,
    // so a failed write does not cost the order its shape.
    if (!tracedata.isEmpty()) {
        omafile->clear();
        omafile->omastrasbase64 = texttoansi(tracedata);
        omafile->decodebase64();
        omafile->omastrtolist();
        shape.clear();
        shape.extractradiilistfromomalist(omafile->omalist, true);
        QString picture = picturename();
        QFile::remove(picture);
        addsessionlog(QStringLiteral("Extract shape from omalist ") + picture);
        if (shape.readcount() <= 0) {
            addsessionlog(QStringLiteral("No shape"));
        } else {
            if (shape.makejpeg(110, 110, picture, 0)) {
                omafile->omajpegfilename = picture;
                addsessionlog(QStringLiteral("Set image:") + picture);
            } else {
                addsessionlog(QStringLiteral("Not saved: ") + picture);
            }
            shape.findabed();
            if (customerfolder.isEmpty()) {
                // Refused above: the trace is read, not kept.
            } else {
                QDir().mkpath(customerfolder);
                QString target;
                // target is filled in both outcomes: with the file written, or with the one that
                // could not be, which the message then names.
                if (writeordertrace(
                        customerfolder, inp.jobreference,
                        [this](const QString &path) { return omafile->writeomafile(path); }, target))
                    inp.tracefilename = target;
                else
                    refuse(QStringLiteral("Cannot write ") + target);
            }
            inp.framea = wholemm(shape.a);
            inp.frameb = wholemm(shape.b);
            // A trace can lack the bridge width. The value from the parameters is then kept and
            // not overwritten with zero.
            if (shape.dbl > 0)
                inp.framedbl = wholemm(shape.dbl);
            inp.shapesource = QStringLiteral("2");
        }
    } else if (inp.shapesource == QLatin1String("2") && omafile->omalist.isEmpty()) {
        // Source "2" without a trace can't stand. It becomes "1" when there is no shape number and
        // "0" when there is one.
        inp.shapesource = strtointsafe(shapeno) == 0 ? QStringLiteral("1") : QStringLiteral("0");
    }

    // 9. Library frame details.
    apply(9);
    inp.fcase[0] = single("Case");
    inp.fcase[1] = single("Cth");
    inp.fcase[2] = single("Cln");

    // 10. Radii.
    // Radii texts hold no "%": undoing a browser's escapes of ";" never changes a plain one.
    const QString radii = urldecodestr(findvaluefromuserparams(QStringLiteral("Radii")));
    // Brings heights onto 0.50 mm steps. Whether the eyes are equal is noted before the right one
    // changes, so that equal heights stay equal: with "18.30" on both sides the right is snapped
    // and the left copies it. It uses shape.b as the box depth, so the shape must have its sizes
    // by then.
    auto snapheights = [&] {
        const int boxdepth = shape.b;
        const bool sameheight = inp.lht == inp.rht;
        int r = strtohundredths(inp.rht);
        if (r % 50 != 0) {
            inp.rht = hundredthstostr(snaptorim(inp.rhtdircode, r, boxdepth));
            inp.rhtdircode = 3;
            if (sameheight) {
                inp.lht = inp.rht;
                inp.lhtdircode = 3;
            }
        }
        const int l = strtohundredths(inp.lht);
        if (!sameheight && l % 50 != 0) {
            inp.lht = hundredthstostr(snaptorim(inp.lhtdircode, l, boxdepth));
            inp.lhtdircode = 3;
        }
        const bool samebox = inp.lboxht == inp.rboxht;
        if (!inp.rboxht.isEmpty()) {
            inp.rboxht = hundredthstostr(snap50(strtohundredths(inp.rboxht)));
            if (samebox)
                inp.lboxht = inp.rboxht;
        }
        if (!samebox && !inp.lboxht.isEmpty())
            inp.lboxht = hundredthstostr(snap50(strtohundredths(inp.lboxht)));
    };
    if (inp.libframecode.isEmpty() && inp.libframedescrip.isEmpty()) {
        const int source = strtointsafe(inp.shapesource);
        // Radii from the parameters are used for an empty source or 0, 1 and 5. A trace or a
        // library frame brings its own shape, which they must not replace.
        if (!radii.isEmpty() && (inp.shapesource.isEmpty() || source == 0 || source == 1 || source == 5)) {
            if (inp.shapesource.isEmpty() || source == 0)
                inp.shapesource = QStringLiteral("1");
            // A shape number that does not start with 1 to 9 gives no numbered shape, so the radii
            // count as the order's own shape, number 99.
            const QChar first = shapeno.isEmpty() ? QChar() : shapeno.at(0);
            if (!(first >= QLatin1Char('1') && first <= QLatin1Char('9'))) {
                shapeno = QStringLiteral("99");
                inp.Shapeselected = 99;
            }
            shape.clear();
            shape.loadfromradiistr(radii);
            // The shape is fitted to the given frame size only when both measurements are there.
            // findabed follows, because the sizes have changed with the radii.
            const int a = strtointsafe(inp.framea), b = strtointsafe(inp.frameb);
            if (a > 0 && b > 0)
                shape.amendshape(a, b);
            shape.findabed();
            // A numbered shape keeps the frame size that was ordered, while another one takes it
            // from the radii.
            if (inp.Shapeselected < 1 || inp.Shapeselected > 69) {
                inp.framea = wholemm(shape.a);
                inp.frameb = wholemm(shape.b);
            }
            // A bridge above 100 mm is read as one already written in hundredths: "1800" gives
            // 180000 and is divided back to 1800, which is 18.00 mm, the same as "18" gives.
            int dbl = strtohundredths(inp.framedbl);
            if (dbl > 10000)
                dbl /= 100;
            shape.dbl = dbl;
            snapheights();
            data.UserShapelist.copyradii(shape);
        }
        // A trace loaded by ID has given a shape but no source was named, so it is entered as the
        // order's own shape. Step 12 leaves it alone because its radii are there.
        if (!traceid.isEmpty() && shape.a != 0 && inp.shapesource.isEmpty()) {
            addsessionlog(QStringLiteral("User shape made from trace file"));
            inp.shapesource = QStringLiteral("1");
            shapeno = QStringLiteral("99");
            inp.Shapeselected = 99;
        }
    }

    // 11. Library frame.
    if (inp.shapesource == QLatin1String("3")) {
        if (data.Framedatalist.isEmpty())
            data.LoadFramelist();
        framedetaildefn frame;
        // Stops at the first match before frame is cleared again, so frame still holds the
        // matching row after the loop. Row 0 is skipped, as in the lens and treatment lists.
        for (int i = 1; i < data.Framedatalist.size() && !framefound; ++i) {
            frame.clear();
            frame.framedecode(data.Framedatalist.at(i));
            if (sametext(trimblanksandcontrols(frame.incode), inp.libframecode) &&
                inp.libframeeye == frame.ineye && inp.libframedbl == frame.indbl &&
                (frame.incolourcode == inp.libframecolourcode ||
                 sametext(frame.incolourdescrip, inp.libframecolourdescrip)))
                framefound = true;
            // An equal OPC is enough by itself, whereas the test above needs the code, eye size,
            // bridge and one of colour code or colour text to agree.
            if (!inp.LibFrameOPC.isEmpty() && sametext(trimblanksandcontrols(frame.inOPC), inp.LibFrameOPC))
                framefound = true;
        }
        if (framefound) {
            // The order takes over the values of the list, so from here on its codes have the
            // list's spelling even when the match ignored case or came from the OPC.
            inp.libframecode = frame.incode;
            inp.libframeeye = frame.ineye;
            inp.libframedbl = frame.indbl;
            inp.libframedescrip = frame.indescrip;
            inp.libframecolourcode = frame.incolourcode;
            inp.libframecolourdescrip = frame.incolourdescrip;
            inp.libframefamily = frame.infamily;
            inp.libframeretail = frame.inretail;
            inp.libframebrand = frame.findbrand();
            inp.libframesupplier = frame.insupplier;
            inp.LibFrameOPC = frame.inOPC;
            inp.GenericFrame = frame.indescrip.contains(QLatin1Char('?'));
            inp.frametype = frame.inframetype;
            inp.frametypecode = frametypetocode(frame.inframetype);
            if (data.Frameshapedatalist.isEmpty())
                data.Loadframeshapelist();
            // One frame code can have several shapes. The hashed list gives their row numbers
            // separated by ";", and a number outside the shape list is skipped before it is used
            // as an index.
            const QString rows = data.shapehashedlist.valueofname(trimblanksandcontrols(inp.libframecode));
            for (const QString &part : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const int row = strtointsafe(part);
                if (row < 0 || row >= data.Frameshapedatalist.size())
                    continue;
                frameshapedetaildefn line;
                line.frameshapedecode(data.Frameshapedatalist.at(row));
                // Only a shape of the same eye size and bridge fits, and the first such row ends
                // the loop.
                if (line.ineye != inp.libframeeye || line.indbl != inp.libframedbl)
                    continue;
                line.inradiilist.findabed();
                inp.framea = wholemm(line.inradiilist.a);
                inp.frameb = wholemm(line.inradiilist.b);
                inp.framedbl = wholemm(line.inradiilist.dbl);
                shape.copyradii(line.inradiilist);
                // The frame's texts become part of a file name, so webfilename takes out slashes
                // and "..", which could otherwise point to another folder.
                QString picture = data.Userfilesfolder + session.UniqueWorkfileid +
                                  webfilename(line.incode + line.ineye + line.indbl) + QStringLiteral(".jpg");
                QFile::remove(picture);
                if (shape.makejpeg(IWWidth, IWHeight, picture, 0))
                    omafile->omajpegfilename = picture;
                else
                    addsessionlog(QStringLiteral("Not saved: ") + picture);
                break;
            }
        } else if (inp.libframedescrip.isEmpty()) {
            // A frame that is not in the list shows its code where the description would be, so
            // the order is not left without a name for it.
            inp.libframedescrip = inp.libframecode;
        }
    }

    // 12. Shape fallbacks.
    if (inp.Shapeselected == 99 && readsource != 5 && shape.readcount() <= 0 && omafile->omalist.isEmpty()) {
        // Number 99 promises a shape of the order's own. With neither radii nor a trace there is
        // none, so both selection and source go back to 0. Source 5 is exempt because its shape is
        // built just below.
        inp.Shapeselected = 0;
        inp.shapesource = QStringLiteral("0");
    }
    if (readsource == 5 && shape.readcount() <= 0) {
        const int dbl = strtohundredths(inp.framedbl);
        // Builds the shape from the measurements when no radii came with the order. makeabed takes
        // half sizes, so a frame width of "52" is 5200 hundredths and is passed as 2600.
        shape.makeabed(strtohundredths(inp.framea) / 2, strtohundredths(inp.frameb) / 2,
                       strtohundredths(inp.frameed) / 2, dbl, 128);
        shape.dbl = dbl;
    }

    // 13. Lenses and coat parameters.
    pairinto("Lens", userrlenscode, userllenscode);
    pairinto("Lensdesc", userrlensdescrip, userllensdescrip);
    // The word "deleted" as description marks an eye without a lens. Its code, description and
    // prescription are emptied, so the eye counts as found further down and no lens is searched
    // for it.
    if (sametext(userrlensdescrip, QStringLiteral("deleted"))) {
        userrlenscode.clear();
        userrlensdescrip.clear();
        for (QString *f :
             {&inp.rsph, &inp.rcyl, &inp.raxis, &inp.radd, &inp.rhprism, &inp.rvprism, &inp.rsprism,
              &inp.rphysicaldia, &inp.rpd, &inp.rht, &inp.rnearpd, &inp.rcent, &inp.rbase, &inp.redge})
            f->clear();
    }
    if (sametext(userllensdescrip, QStringLiteral("deleted"))) {
        userllenscode.clear();
        userllensdescrip.clear();
        for (QString *f :
             {&inp.lsph, &inp.lcyl, &inp.laxis, &inp.ladd, &inp.lhprism, &inp.lvprism, &inp.lsprism,
              &inp.lphysicaldia, &inp.lpd, &inp.lht, &inp.lnearpd, &inp.lcent, &inp.lbase, &inp.ledge})
            f->clear();
    }
    const QString nonetext = getmess(QStringLiteral("None"));
    const QString notreatment = getmess(QStringLiteral("No treatment"));
    tpairvalue coat = pair("Coat");
    tpairvalue coatdesc = pair("Coatdesc");
    // The word for "None" is treated like no coat, but only when the description is empty or says
    // "No treatment"; a real description beside it is kept.
    if (coat.single == nonetext && (coatdesc.single.isEmpty() || coatdesc.single == notreatment)) {
        coat.single.clear();
        coatdesc.single.clear();
    }
    if (session.LabIntegratedcoating) {
        if (userrlenscode.size() == 4) {
            coat.single = userrlenscode;
            userrlenscode = userrlenscode.left(3);
        }
        if (userllenscode.size() == 4) {
            coat.single = userllenscode;
            userllenscode = userllenscode.left(3);
        }
    } else {
        if (sametext(coat.right, nonetext)) {
            coat.right.clear();
            coatdesc.right.clear();
        }
        if (sametext(coat.left, nonetext)) {
            coat.left.clear();
            coatdesc.left.clear();
        }
    }
    const tpairvalue lensform = pair("Lensform");

    // Lens matching.
    rlensfound = userrlenscode.isEmpty() && userrlensdescrip.isEmpty();
    llensfound = userllenscode.isEmpty() && userllensdescrip.isEmpty();
    struct allowed {
        QString ar, hard, tint, uv;
    } rallowed, lallowed;
    if (coat.single != QLatin1String("INCL") && !session.UserCoatIncludedinLens) {
        // Splits a coat off the lens code: "ABC+XY" gives lens "ABC" and coat "XY". A "+" at the
        // very end splits nothing. A blank is tried next, unless lens codes may contain blanks.
        // The coat lands in inp, where step 17 uses it if the coat parameter is empty.
        auto cut = [&](QString &code, QString &coatcode) {
            qsizetype at = code.indexOf(QLatin1Char('+'));
            if (!(at >= 0 && at < code.size() - 1)) {
                at = data.Allowspacesinlenscode ? -1 : code.indexOf(QLatin1Char(' '));
                if (!(at >= 0 && at < code.size() - 1))
                    return;
            }
            coatcode = code.mid(at + 1);
            code = code.left(at);
        };
        cut(userrlenscode, inp.rcoatcode);
        cut(userllenscode, inp.lcoatcode);
    }
    // Taken after the split above, so a coat that was attached to the code can't get into the
    // prefix.
    const QString rprefix = userrlenscode.left(3);
    const QString lprefix = userllenscode.left(3);
    const bool integrated = session.LabIntegratedcoating && userrlenscode.size() == 4;
    lens_detaildefn lens;
    for (int i = 1; i < data.Lensdatalist.size() && !(rlensfound && llensfound); ++i) {
        lens.clear();
        lens.lensdecode(data.Lensdatalist.at(i));
        const QString code = trimblanksandcontrols(lens.incode);
        const QChar mat = lens.inorganicmineral.isEmpty() ? QChar() : lens.inorganicmineral.at(0);
        if (integrated) {
            if (!rlensfound && sametext(code.left(3), rprefix)) {
                const QChar last = userrlenscode.isEmpty() ? QChar() : userrlenscode.back();
                inp.rlenscode = upperstr(rprefix);
                userrlenscode = inp.rlenscode;
                inp.rlensdescrip = lens.indescrip;
                inp.rmanuf = lens.inmanuf;
                inp.rrefindex = strtointsafe(lens.inrefindex);
                inp.rlensform = strtointsafe(lens.inlensform);
                inp.rlensmat = mat;
                rlensfound = true;
                // last was read before the code was cut to its prefix. "ABCD" gives lens "ABC" and
                // coat "ABCD", while a final "0" means that there is no coat.
                inp.rcoatcode = last == QLatin1Char('0') ? QString() : inp.rlenscode + last;
                inp.rcoatdescrip.clear();
                coat.single = inp.rcoatcode;
            }
            if (!llensfound && sametext(code.left(3), lprefix)) {
                const QChar last = userllenscode.isEmpty() ? QChar() : userllenscode.back();
                userllenscode = upperstr(lprefix);
                inp.llensdescrip = lens.indescrip;
                inp.lmanuf = lens.inmanuf;
                llensfound = true;
                inp.lcoatdescrip.clear();
                // Left to the right eye's values: both eyes order one three-character lens.
                inp.lrefindex = inp.rrefindex;
                inp.llensform = inp.rlensform;
                inp.llensmat = inp.rlensmat;
                inp.llenscode = inp.rlenscode;
                inp.lcoatcode = last == QLatin1Char('0') ? QString() : userrlenscode + last;
                coat.single = inp.lcoatcode;
            }
            continue;
        }
        // Both eyes are tested against the same row, so one pass through the list serves two
        // different lenses. The references write straight into the eye's own variables.
        for (int eye = 0; eye < 2; ++eye) {
            bool &found = eye == 0 ? rlensfound : llensfound;
            QString &given = eye == 0 ? userrlenscode : userllenscode;
            const QString &givendesc = eye == 0 ? userrlensdescrip : userllensdescrip;
            if (found)
                continue;
            // The description is compared only when no code was given; a wrong code is not rescued
            // by a matching description.
            if (!(sametext(code, given) || (given.isEmpty() && sametext(lens.indescrip, givendesc))))
                continue;
            if (given.isEmpty())
                given = code;
            given = upperstr(given);
            allowed &al = eye == 0 ? rallowed : lallowed;
            // Copied now because lens is overwritten by the next row, while the allowances are
            // needed in step 18.
            al = {lens.inarcoat, lens.inhardcoat, lens.intint, lens.inuv};
            if (eye == 0) {
                inp.rlenscode = given;
                inp.rlensdescrip = lens.indescrip;
                inp.rmanuf = lens.inmanuf;
                inp.rrefindex = strtointsafe(lens.inrefindex);
                inp.rlensform = strtointsafe(lens.inlensform);
                inp.rlensmat = mat;
                inp.rminfittht = lens.inminfittht;
                inp.rfittfromtop = lens.infitthtfromtop;
                inp.rminframeb = lens.inminframeb;
            } else {
                inp.llenscode = given;
                inp.llensdescrip = lens.indescrip;
                inp.lmanuf = lens.inmanuf;
                inp.lrefindex = strtointsafe(lens.inrefindex);
                inp.llensform = strtointsafe(lens.inlensform);
                inp.llensmat = mat;
                inp.lminfittht = lens.inminfittht;
                inp.lfittfromtop = lens.infitthtfromtop;
                inp.lminframeb = lens.inminframeb;
            }
            found = true;
        }
    }
    if (data.TechnicalExists) {
        // An unmatched lens still gets the order's own code and description, so the order shows
        // what was asked for.
        if (!rlensfound) {
            inp.rlenscode = userrlenscode;
            inp.rlensdescrip = userrlensdescrip;
        }
        if (!llensfound) {
            inp.llenscode = userllenscode;
            inp.llensdescrip = userllensdescrip;
        }
        if (rlensfound && data.RTechdata.d.incode != inp.rlenscode)
            data.ReadTechnicaldata(inp.rlenscode, data.RTechdata);
        // With the same lens in both eyes the technical data is copied from the right instead of
        // being read again. The right side must be complete first, and the test after this then
        // finds the left up to date.
        if (inp.rlenscode == inp.llenscode && data.LTechdata.d.incode != inp.llenscode)
            data.LTechdata.copyover(data.RTechdata.d);
        if (llensfound && data.LTechdata.d.incode != inp.llenscode)
            data.ReadTechnicaldata(inp.llenscode, data.LTechdata);
    }

    // 14. Adds on single-vision lenses.
    if (data.AllowAddonSV) {
        for (int eye = 0; eye < 2; ++eye) {
            const bool found = eye == 0 ? rlensfound : llensfound;
            QString &add = eye == 0 ? inp.radd : inp.ladd;
            if (!found || (eye == 0 ? inp.rlensform : inp.llensform) != 1 || strtohundredths(add) == 0)
                continue;
            QString &sph = eye == 0 ? inp.rsph : inp.lsph;
            QString &pd = eye == 0 ? inp.rpd : inp.lpd;
            QString &nearpd = eye == 0 ? inp.rnearpd : inp.lnearpd;
            QString &ht = eye == 0 ? inp.rht : inp.lht;
            QString &boxht = eye == 0 ? inp.rboxht : inp.lboxht;
            // For lens form 1 the addition is worked into the sphere, since such a lens has one
            // power: sphere "-2.00" with addition "2.50" becomes 0.50 with addition 0. Setting the
            // addition to zero also keeps it from being added again.
            sph = hundredthstostr(strtohundredths(sph) + strtohundredths(add));
            add = hundredthstostr(0);
            // The power now serves near vision, so the centring follows. The near distance
            // replaces the far one, or 2.00 mm is taken off when there is none, and heights with
            // code 3 drop by 4.00 mm. A lens form parameter of "1" for the eye keeps the values as
            // ordered.
            if ((eye == 0 ? lensform.right : lensform.left) != QLatin1String("1")) {
                if (!pd.isEmpty() && !nearpd.isEmpty()) {
                    pd = nearpd;
                    nearpd.clear();
                } else if (!pd.isEmpty()) {
                    pd = hundredthstostr(strtohundredths(pd) - 200);
                }
                if ((eye == 0 ? inp.rhtdircode : inp.lhtdircode) == 3) {
                    if (!ht.isEmpty())
                        ht = hundredthstostr(strtohundredths(ht) - 400);
                    if (!boxht.isEmpty())
                        boxht = hundredthstostr(strtohundredths(boxht) - 400);
                }
            }
        }
    }

    // 15. Lens descriptions.
    if (!rlensfound)
        inp.rlensdescrip = userrlenscode + QLatin1Char(' ') + userrlensdescrip;
    else if (userrlenscode.isEmpty() && !inp.rsph.isEmpty())
        inp.rlensdescrip = userrlensdescrip;
    if (!llensfound)
        inp.llensdescrip = userllenscode + QLatin1Char(' ') + userllensdescrip;
    else if (userllenscode.isEmpty() && !inp.lsph.isEmpty())
        inp.llensdescrip = userllensdescrip;

    // 16. Tint and UV parameters.
    const tpairvalue tint = pair("Tint");
    tpairvalue reqtint = pair("ReqTintdesc");
    QString tintsingle = tint.single;
    // Three keys can hold the wanted tint's description. They are tried in turn, but only when a
    // tint is given and the ones before were empty.
    if (!tintsingle.isEmpty() && reqtint.single.isEmpty()) {
        reqtint = pair("UserTintdesc");
        if (reqtint.single.isEmpty())
            reqtint = pair("Tintdesc");
    }
    if (tintsingle == nonetext && (reqtint.single.isEmpty() || reqtint.single == notreatment)) {
        tintsingle.clear();
        reqtint.single.clear();
    }
    const tpairvalue uv = pair("UV");
    tpairvalue uvdesc = pair("UVdesc");
    if (uv.single == nonetext && (uvdesc.single.isEmpty() || uvdesc.single == notreatment))
        uvdesc.single.clear();

    // 17. Treatments: the whole treatment list from the top, by code or description.
    treatdetaildefn treat;
    // Finds a treatment by code or description and leaves its row in the shared variable treat.
    // The next call overwrites it, so callers copy what they need at once. An empty code returns
    // true without setting treat.
    auto lookup = [&](const QString &code) {
        if (code.isEmpty())
            return true;
        for (int i = 1; i < data.TreatDatalist.size(); ++i) {
            treat.clear();
            treat.treatdecode(data.TreatDatalist.at(i));
            if (sametext(trimblanksandcontrols(treat.incode), code) || sametext(treat.indescrip, code))
                return true;
        }
        return false;
    };
    QString rcoatbrand, lcoatbrand, rtintbrand, ltintbrand, ruvbrand, luvbrand;
    auto docoat = [&](int eye, const QString &code, const QString &desc) {
        QString &c = eye == 0 ? inp.rcoatcode : inp.lcoatcode;
        QString &d = eye == 0 ? inp.rcoatdescrip : inp.lcoatdescrip;
        QString &brand = eye == 0 ? rcoatbrand : lcoatbrand;
        QString &form = eye == 0 ? inp.rcoatform : inp.lcoatform;
        // Without a real code the brand and form are emptied too, so that step 18 has no coat form
        // to check for this eye.
        if (nullcode(code)) {
            c = code;
            d = desc;
            brand.clear();
            form.clear();
        } else if (session.LabIntegratedcoating || lookup(code)) {
            c = treat.incode;
            d = treat.indescrip;
            brand = treat.inbrand;
            form = treat.intype;
        } else {
            c = code;
            // An unknown coat is shown with its code in front unless the description already
            // contains it: "XY" with "blue" gives "XY blue", while "XY blue" stays as it is.
            d = desc.contains(code, Qt::CaseInsensitive) ? desc : code + QLatin1Char(' ') + desc;
            validcoat = false;
        }
    };
    // A coat cut from the lens code stands when the coat parameter names none for the eye.
    const QString rcoat = coat.right.isEmpty() ? inp.rcoatcode : trimblanksandcontrols(coat.right);
    // These are copies, because docoat writes to the same coat field the code may have come from.
    const QString lcoat = coat.left.isEmpty() ? inp.lcoatcode : trimblanksandcontrols(coat.left);
    docoat(0, rcoat, trimblanksandcontrols(coatdesc.right));
    // With the same code on both sides the left takes over the right's result and saves a search.
    // The right eye must therefore be done first, and a left description of its own is not used in
    // this case.
    if (!nullcode(lcoat) && lcoat == rcoat) {
        inp.lcoatcode = inp.rcoatcode;
        inp.lcoatdescrip = inp.rcoatdescrip;
        inp.lcoatform = inp.rcoatform;
        lcoatbrand = rcoatbrand;
    } else {
        docoat(1, lcoat, trimblanksandcontrols(coatdesc.left));
    }
    auto dotint = [&](int eye, const QString &code, const QString &req) {
        QString &c = eye == 0 ? inp.rtintcode : inp.ltintcode;
        QString &d = eye == 0 ? inp.rtintdescrip : inp.ltintdescrip;
        QString &u = eye == 0 ? inp.rusertintdescrip : inp.lusertintdescrip;
        QString &brand = eye == 0 ? rtintbrand : ltintbrand;
        if (nullcode(code)) {
            c = code;
            d.clear();
            brand.clear();
        } else if (lookup(code)) {
            c = treat.incode;
            d = treat.indescrip;
            // The list's description and the customer's wording are kept in separate fields.
            // Without a wording of its own the order's code is put in its place.
            u = req.isEmpty() ? code : req;
            brand = treat.inbrand;
        } else {
            d = req.isEmpty() ? code : req;
            // For an unknown tint both fields get the customer's wording, so the text reaches the
            // order even though no treatment was found.
            u = d;
            validtint = false;
        }
    };
    const QString rtint = trimblanksandcontrols(tint.right), ltint = trimblanksandcontrols(tint.left);
    dotint(0, rtint, trimblanksandcontrols(reqtint.right));
    if (!nullcode(ltint) && ltint == rtint) {
        inp.ltintcode = inp.rtintcode;
        inp.ltintdescrip = inp.rtintdescrip;
        inp.lusertintdescrip = inp.rusertintdescrip;
        ltintbrand = rtintbrand;
    } else {
        dotint(1, ltint, trimblanksandcontrols(reqtint.left));
    }
    auto douv = [&](int eye, const QString &code, const QString &desc) {
        QString &c = eye == 0 ? inp.ruvcode : inp.luvcode;
        QString &d = eye == 0 ? inp.ruvdescrip : inp.luvdescrip;
        QString &brand = eye == 0 ? ruvbrand : luvbrand;
        if (nullcode(code)) {
            c = code;
            d = desc;
            brand.clear();
        } else if (code == QLatin1String("1") || lookup(code)) {
            c = treat.incode;
            d = treat.indescrip;
            brand = treat.inbrand;
        } else {
            // Without a description for UV the code itself is shown, so an unknown treatment can
            // still be recognised.
            d = uvdesc.single.isEmpty() ? code : desc;
            validuv = false;
        }
    };
    const QString ruv = trimblanksandcontrols(uv.right), luv = trimblanksandcontrols(uv.left);
    douv(0, ruv, trimblanksandcontrols(uvdesc.right));
    if (!nullcode(luv) && luv == ruv) {
        inp.luvcode = inp.ruvcode;
        inp.luvdescrip = inp.ruvdescrip;
        luvbrand = ruvbrand;
    } else {
        douv(1, luv, trimblanksandcontrols(uvdesc.left));
    }

    // 18. Treatments allowed on the lens.
    auto testeye = [&](int eye, const allowed &al) {
        // The coat form chooses the list: "0" is checked against the lens's ar allowance and "1"
        // against its hard one. The flags are shared by both eyes and only go from true to false,
        // so a failure of the right eye can't be undone by the left.
        const QString &form = eye == 0 ? inp.rcoatform : inp.lcoatform;
        const QString &c = eye == 0 ? inp.rcoatcode : inp.lcoatcode;
        const QString &t = eye == 0 ? inp.rtintcode : inp.ltintcode;
        const QString &u = eye == 0 ? inp.ruvcode : inp.luvcode;
        if (validcoat && form == QLatin1String("0") &&
            !treatmentallowed(al.ar, c, eye == 0 ? rcoatbrand : lcoatbrand))
            validcoat = false;
        if (validcoat && form == QLatin1String("1") &&
            !treatmentallowed(al.hard, c, eye == 0 ? rcoatbrand : lcoatbrand))
            validcoat = false;
        if (validtint && !t.isEmpty() && t != nonetext &&
            !treatmentallowed(al.tint, t, eye == 0 ? rtintbrand : ltintbrand))
            validtint = false;
        if (validuv && !u.isEmpty() && u != nonetext &&
            !treatmentallowed(al.uv, u, eye == 0 ? ruvbrand : luvbrand))
            validuv = false;
    };
    if (!inp.rlenscode.isEmpty())
        testeye(0, rallowed);
    if (!inp.llenscode.isEmpty() && inp.llenscode != inp.rlenscode)
        testeye(1, lallowed);

    // 19. Remaining keys.
    if (const QString notes = single("Notes"); !notes.isEmpty())
        inp.specins = trimblanksandcontrols(inp.specins) + QLatin1Char(' ') + notes;
    apply(19);
    // Read only when the flag is not yet set, so a "NoValid" of "0" does not bring back the
    // validation that a SKU turned off in step 7.
    if (!inp.NoValidationOnLoad)
        inp.NoValidationOnLoad = readvalue(findvaluefromuserparams(QStringLiteral("NoValid")),
                                           tkeyread::flag) == QLatin1String("1");

    // 20. Range lines and decentration data of the found lenses (the code is looked up trimmed and
    // upper-cased; the lines are kept as the range file has them). A found eye without a lens code
    // has nothing to look up.
    const bool rightlens = rlensfound && !inp.rlenscode.isEmpty();
    const bool leftlens = llensfound && !inp.llenscode.isEmpty();
    if (rlensfound || llensfound) {
        // The range list is loaded when a lens first needs it and then reused.
        if (data.CurrentRangeDatafilename.isEmpty())
            data.LoadRangelist();
        // One lens supplies the range lines: the right one when it is there, else the left.
        const QString code = upperstr(trimblanksandcontrols(rightlens ? inp.rlenscode : inp.llenscode));
        getindexedrows(data.rangehashedlist, data.rangedatalist, code, QLatin1Char(';'), inprangedatalist);
    }
    if (rightlens)
        findlensdecentration(inp.rlenscode, inp.rfitth, inp.rfittv, inp.rdefinset,
                             inp.ravailableonlyinfinished, inp.rdefadd, inp.Rxstep, inp.rplanoonly);
    if (leftlens) {
        if (!rightlens || inp.llenscode != inp.rlenscode) {
            // Rxstep belongs to the whole order and follows the right lens. The left lens's step
            // goes into a local variable and is used only when there is no right lens.
            double step = 0;
            findlensdecentration(inp.llenscode, inp.lfitth, inp.lfittv, inp.ldefinset,
                                 inp.lavailableonlyinfinished, inp.ldefadd, step, inp.lplanoonly);
            if (!rightlens)
                inp.Rxstep = step;
        } else {
            inp.lfitth = inp.rfitth;
            inp.lfittv = inp.rfittv;
            inp.ldefinset = inp.rdefinset;
            inp.lavailableonlyinfinished = inp.ravailableonlyinfinished;
            inp.lplanoonly = inp.rplanoonly;
        }
    }

    // 21. Private data and the axis rule.
    apply(21);
    // Set after the rows of this step, so the laboratory's setting decides whatever the parameters
    // have assigned.
    inp.inpallow0axis = session.LabAllow0Axis;
}
