// The job data list: one order stored as key=value lines, written from the order input record with
// the order's shape and trace job file, and read back into a fresh record.

#include "orderengine/engine/qvldatadefn.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "labdata/tables/qvluserdefn.h"
#include "orderengine/productdata/dataobj.h"
#include "platform/clock.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"

#include <QHash>

#include <cmath>
#include <cstdlib>

namespace
{

// Entry i here goes with pointer i in addressfield, and the address loops of the writer and the
// reader run to a literal 13. A new field therefore needs a suffix, a pointer at the same place
// and a new loop limit. Index 3, for example, joins the keys DelStreet1 and InvStreet1 to
// StreetName1, and index 9 joins the suffix Note to DelInstructions.
const char *const addresssuffixes[] = {"Title", "FirstName", "LastName", "Street1",  "Street2",
                                       "Town",  "County",    "Country",  "Postcode", "Note",
                                       "Tel",   "Company",   "Email"};

// Hands out a pointer into the caller's own address, so the writer can read through it and the
// reader can store through it. The index is not checked and must be 0 to 12; the pointer holds
// only as long as the address does.
QString *addressfield(Addressdefn &a, int i)
{
    QString *fields[] = {&a.Title,     &a.FirstName, &a.LastName, &a.StreetName1, &a.StreetName2,
                         &a.Town,      &a.County,    &a.Country,  &a.PostCode,    &a.DelInstructions,
                         &a.Telephone, &a.Company,   &a.email};
    return fields[i];
}

// The fields whose stored text may carry backslash escapes.
bool escapedaddressfield(int i)
{
    // By the order of addresssuffixes these are FirstName, LastName, Street1, Street2, Town and
    // Company. Writer and reader both ask this one test, so a field whose backslashes are doubled
    // on the way out is also the one unescaped on the way in.
    return i == 1 || i == 2 || i == 3 || i == 4 || i == 5 || i == 11;
}

// The part after the last path delimiter of either kind.
QString filenamepart(const QString &path)
{
    // lastIndexOf gives -1 for a delimiter that does not occur, so the larger result is the later
    // delimiter, or -1 when there is neither. "a/b\c.oma" gives "c.oma"; a path ending in a
    // delimiter gives an empty name.
    const qsizetype pos = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return pos < 0 ? path : path.mid(pos + 1);
}

// A false flag becomes an empty text, which tjobwriter::add drops. It leaves no line at all, and
// tjobreader::flag takes the missing key as false again.
QString flagtext(bool flag)
{
    return flag ? QStringLiteral("1") : QString();
}

// Zero gives "0", which is not empty and so is written. Callers that want no line for zero test
// the number themselves first.
QString inttext(int value)
{
    return QString::number(value);
}

// A null character becomes an empty text, so an eye without a lens material leaves its part of the
// pair blank instead of storing a NUL.
QString chartext(QChar c)
{
    return c.isNull() ? QString() : QString(c);
}

// A fraction of hundredths to whole units, halves to the even neighbour.
int roundhundredths(int hundredths)
{
    // nearbyint follows the current rounding mode, which is to the nearest even number by default:
    // 5250 gives 52 and 5350 gives 54.
    return static_cast<int>(std::nearbyint(static_cast<double>(hundredths) / 100.0));
}

// Writes the lines of one list.
class tjobwriter
{
public:
    // Keeps a reference, so the list must outlive the writer. The two eye flags are taken once,
    // here; a later change to the order's lenses does not alter which eyes this writer stores.
    tjobwriter(QStringList &list, bool right, bool left) : m_list(list), m_right(right), m_left(left) {}

    void add(const char *key, const QString &value)
    {
        // An empty value needs no line because the reader answers a missing key with an empty
        // text. A lone NUL character counts as empty too.
        if (value.isEmpty() || (value.size() == 1 && value.at(0).unicode() == 0))
            return;
        m_list.append(QLatin1String(key) + QLatin1Char('=') + value);
    }
    void pair(const char *key, const QString &right, const QString &left)
    {
        // The part of an eye that was not entered is blanked whatever the record still holds for
        // it, so leftovers of that eye do not reach the list.
        const QString r = m_right ? right : QString();
        const QString l = m_left ? left : QString();
        if (r.isEmpty() && l.isEmpty())
            return;
        // The ";" is written even when one side is empty, as the position alone tells the eyes
        // apart: a right sphere only gives "Sph=+1.00;" and a left one only gives "Sph=;+1.00".
        m_list.append(QLatin1String(key) + QLatin1Char('=') + r + QLatin1Char(';') + l);
    }
    // Takes a finished line as it is and skips the test for an empty value. The wholesale lines
    // depend on this, since a blank one must still hold its place in the numbering.
    void append(const QString &line) { m_list.append(line); }

private:
    QStringList &m_list;
    bool m_right;
    bool m_left;
};

// Looks values up by key, letter case ignored; the first line with a key answers.
class tjobreader
{
public:
    // Builds the whole table at once, with keys trimmed and in lower case and values trimmed. A
    // line without "=" is stored under its own text with that text as its value, so has() finds
    // it.
    explicit tjobreader(const QStringList &list)
    {
        m_values.reserve(list.size());
        for (const QString &line : list) {
            // Only the first "=" parts key from value, so a value may hold more of them, as base64
            // text does in its padding. "Rmk = A=B" gives the key "rmk" and the value "A=B".
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
            // QHash::insert would replace an earlier value; this test is what lets the first line
            // with a key win.
            if (!m_values.contains(key))
                m_values.insert(key, eq < 0 ? line.trimmed() : line.mid(eq + 1).trimmed());
        }
    }

    // Tells a line that is present with an empty value from one that is missing, which value()
    // cannot do. The numbered wholesale lines rely on the difference.
    bool has(const char *key) const { return m_values.contains(QString::fromLatin1(key).toLower()); }
    QString value(const char *key) const { return m_values.value(QString::fromLatin1(key).toLower()); }
    QString value(const QString &key) const { return m_values.value(key.toLower()); }
    bool flag(const char *key) const { return value(key) == QLatin1String("1"); }
    // Splits a "right;left" value; the part of an eye not wanted is emptied.
    void pair(const char *key, QString &right, QString &left) const
    {
        // Splitting an empty text still gives one empty part, so at(0) is valid for a missing key
        // as well. Both targets are assigned on each call: a missing key empties them rather than
        // leaving the old values, which matters where two keys fill the same fields. Parts after
        // the second are ignored.
        const QStringList parts = value(key).split(QLatin1Char(';'));
        right = wantright ? parts.at(0).trimmed() : QString();
        left = wantleft && parts.size() > 1 ? parts.at(1).trimmed() : QString();
    }
    // Goes through pair, so an eye that is not wanted is converted from an empty text.
    void intpair(const char *key, int &right, int &left) const
    {
        QString r, l;
        pair(key, r, l);
        right = strtointsafe(r);
        left = strtointsafe(l);
    }

    // Public switches that readjobdatalist sets once it has seen the lens codes. They act on each
    // later pair and intpair call, so the place of a call before or after that decision changes
    // what it returns.
    bool wantright = true;
    bool wantleft = true;

private:
    QHash<QString, QString> m_values;
};

// The marking taken from a lens description: from the first '"' up to a ')' or the closing '"'.
QString markingfromdescription(const QString &descrip)
{
    // A description such as 'Lens "(AB12)" clear' gives AB12: the cut starts at the quote, stops
    // before the ")" and the strip loops then take off the quote and the bracket. Without a quote
    // the result is empty; without an end mark the rest of the text is taken.
    const qsizetype start = descrip.indexOf(QLatin1Char('"'));
    if (start < 0)
        return QString();
    // The search starts one past the opening quote, as it would otherwise stop on that quote at
    // once.
    qsizetype end = start + 1;
    while (end < descrip.size() && descrip.at(end) != QLatin1Char(')') && descrip.at(end) != QLatin1Char('"'))
        ++end;
    QString mark = descrip.mid(start, end - start);
    const auto strip = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('(');
    };
    // The cut still holds the opening quote, and perhaps a bracket or blanks after it. The test
    // for empty comes first because front() must not be called on an empty text, which is what
    // '""' is reduced to.
    while (!mark.isEmpty() && strip(mark.front()))
        mark.remove(0, 1);
    while (!mark.isEmpty() && strip(mark.back()))
        mark.chop(1);
    return mark;
}

// Physical diameter with an optional second number after '/': below the physical one it is the
// optical diameter, else the vertical one.
void splitdia(QString &part, QString &second)
{
    // Emptied first, so a part without a slash leaves no second number behind. "70/65" becomes
    // part "70" and second "65".
    second.clear();
    const qsizetype slash = part.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    second = part.mid(slash + 1).trimmed();
    part = part.left(slash).trimmed();
}

// Accepts a plain whole number above zero. An empty text, "65.5" or other text that toInt cannot
// convert returns false, so the caller leaves the diameters alone.
bool positivewhole(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value > 0;
}

// An OC height typed with its direction ("18 HCL"): the leading digits stay the height, the rest
// names the direction.
int ochtdirfromtext(QString &ocht)
{
    // The text is changed in place: "18 HCL" leaves "18" in ocht and returns the code of "Above
    // HCL". A text holding digits alone leaves an empty name to look up, and a code below zero
    // becomes 0.
    qsizetype digits = 0;
    while (digits < ocht.size() && ocht.at(digits).isDigit())
        ++digits;
    // Must be taken before ocht is cut to its digits, or the direction would be lost.
    const QString rest = ocht.mid(digits).trimmed();
    ocht = ocht.left(digits);
    QString name = rest;
    if (rest.contains(QLatin1String("HCL"), Qt::CaseInsensitive))
        name = QStringLiteral("Above HCL");
    else if (rest.contains(QLatin1String("Seg"), Qt::CaseInsensitive))
        name = QStringLiteral("Above SEG");
    const int code = htdirtocode(name);
    return code < 0 ? 0 : code; // unknown names and "On HCL" measure from the centre line
}

} // namespace

// Writes the order but also changes the record on the way: the account number, the frame name
// fields and the private data may be filled in or altered, so this is not a plain read of inp.
// Order type "31" gets a short list with the wholesale lines, other types get the full frame, lens
// and trace lines, and the lines after that branch are written for both.
void tQVLDatadefn::makejobdatalist(QStringList &list, bool KeepPrivate, int noofpoints)
{
    list.clear();
    tjobwriter w(list, rightentered(), leftentered());
    usersessiondefn *session = Usersessiondata.get();

    // The fallback is stored in the record and not just in the list, so later code sees the
    // session's account as the customer number.
    if (inp.cusno.isEmpty() && session)
        inp.cusno = session->UserAccount;
    w.add("USER", inp.cusno);
    w.add("LAB", session ? session->Labname : QString());
    // The session's lab reference comes first, but only when it is set and differs from the
    // customer number. Otherwise the account already in the record is kept.
    if (session && !session->UserLabreference.isEmpty() && session->UserLabreference != inp.cusno)
        w.add("CustAccount", session->UserLabreference);
    else
        w.add("CustAccount", inp.CustAccount);
    w.add("refer", inp.jobreference);
    w.add("Custreference", inp.CustReference);
    w.add("Contract", inp.CustContract);
    w.add("tray", inp.jobtray);
    w.add("OT", inp.ordertypecode);
    w.add("OP", inp.EntryOperator);
    if (inp.ordertypecode != QLatin1String("51"))
        w.add("VN", inp.VersionID);
    w.add("SAL", inp.Salesman);
    w.add("Discount", inp.overdisc);

    if (inp.ordertypecode == QLatin1String("31")) {
        w.add("Con", inp.Consignmentcode);
        w.add("Source", inp.Salessource);
        // The sense is turned round: "0" stands for an order in stock and no line for one that is
        // not. The reader tests for "0" in the same way.
        if (inp.orderinstock)
            w.add("DDS", QStringLiteral("0"));
        if (inp.pairs)
            w.add("Prs", QStringLiteral("1"));
        // Every line is written, an empty one too: the reader ends the list at the first missing key.
        for (qsizetype i = 0; i < wholesalelist.size(); ++i)
            w.append(QLatin1Char('W') + QString::number(i) + QLatin1Char('=') + wholesalelist.at(i));
    } else {
        w.add("FrameA", inp.framea);
        w.add("FrameB", inp.frameb);
        w.add("FrameDBL", inp.framedbl);
        w.add("Shapesource", inp.shapesource);
        // Shape number 0 is left out only for shape source "3". For other sources a zero is
        // written as "0".
        if (!(inp.Shapeselected == 0 && inp.shapesource == QLatin1String("3")))
            w.add("Shapeno", inttext(inp.Shapeselected));
        if (inp.shapesource == QLatin1String("5"))
            w.add("ED", inp.frameed);
        w.add("FrameAction", inp.frameactioncode);
        w.add("Frametype", inp.frametype);
        w.add("Ftypecode", inttext(inp.frametypecode));
        // A selected shape 1 to 69 of source "1" is converted to noofpoints, where 0 means 36. Any
        // other shape is converted only if it has more than 128 points: one of 400 goes down to
        // 128, one of 100 stays as it is. The conversion runs on a second object built from
        // inpshapelist, not on inpshapelist itself.
        if (inpshapelist && inpshapelist->readcount() > 0) {
            tradiilist shape(*inpshapelist);
            if (inp.shapesource == QLatin1String("1") && inp.Shapeselected >= 1 && inp.Shapeselected <= 69)
                shape.convertshape(noofpoints == 0 ? 36 : noofpoints);
            else if (shape.readcount() > 128)
                shape.convertshape(128);
            w.add("Radii", shape.makeradiistr(false));
        }
        w.add("Polish", inp.polish);
        w.add("OMA", inp.forceoma);
        w.add("Bevel", inp.bevelcode);
        w.add("BZ", inp.QVLbevelcode);
        w.add("BM", inp.bevelmm);
        w.add("BP", inp.bevelpc);
        w.add("BC", inp.bevelcurve);
        // Three flags packed as digits: incline and T together give "13", none gives an empty text
        // and so no line. The reader looks for each digit on its own, so the order of the digits
        // does not matter.
        QString bi;
        if (inp.bevelincline)
            bi += QLatin1Char('1');
        if (inp.bevelstep)
            bi += QLatin1Char('2');
        if (inp.bevelT)
            bi += QLatin1Char('3');
        w.add("BI", bi);
        w.add("CHF", inp.chamferfront);
        w.add("CHB", inp.chamferback);
        w.add("FPL", inp.fittingplace);
        w.add("MEI", inp.advglaze);
        w.add("SQ", inp.squeezein);
        w.add("GC", inp.glazecell);
        w.add("GWidth", inp.gwidth);
        w.add("GDepth", inp.gdepth);
        w.add("Form", inp.labsupplyformcode);
        w.add("URG", flagtext(inp.urgentrequest));
        w.add("Nothin", flagtext(inp.withoutprismthinning));
        w.add("K/E", flagtext(inp.Knifeedge));
        w.add("F/B", flagtext(inp.Flatterbase));
        w.add("CN", inp.CourierNo);
        w.add("P2", inp.SecondPair);
        // An express order without a code is stored as "1". The reader takes any value but an
        // empty one or "0" as express and keeps that value as the code, so such an order comes
        // back with the code "1".
        if (inp.ExpressDelivery)
            w.add("XP", inp.ExpressDeliverycode.isEmpty() ? QStringLiteral("1") : inp.ExpressDeliverycode);
        w.add("XW", inp.ExtendedWarranty);
        w.add("PV", inp.Promovoucher);
        w.add("PR", inp.Promovalue);
        // Has to come before the line is written, as the frame name travels under the Sendinframe
        // key and the reader derives it again from there.
        if (!inp.framename.isEmpty())
            inp.sendinframe = inp.framename;
        w.add("Sendinframe", inp.sendinframe);
        w.add("LibFramecode", inp.libframecode);
        w.add("LibFramedescrip", inp.libframedescrip);
        w.add("LibFrameOPC", inp.LibFrameOPC);
        w.add("Eye", inp.libframeeye);
        w.add("Dbl", inp.libframedbl);
        if (strtointsafe(inp.libframeeye) == 0 && strtoroundedint(inp.framea) != 0)
            inp.libframeeye = inttext(strtoroundedint(inp.framea));
        if (strtointsafe(inp.libframedbl) == 0 && strtoroundedint(inp.framedbl) != 0)
            inp.libframedbl = inttext(strtoroundedint(inp.framedbl));
        w.add("Colourcode", inp.libframecolourcode);
        w.add("Colourdescrip", inp.libframecolourdescrip);
        w.add("LFR", inp.libframeretail);
        w.add("FrameWait", flagtext(inp.Waitingforframe));
        w.add("GenFrm", flagtext(inp.GenericFrame));
        w.add("Case", inp.fcase[0]);
        w.add("Cth", inp.fcase[1]);
        w.add("Cln", inp.fcase[2]);
        w.add("Trf", inp.Trafficcode);
        w.pair("PAL", inp.rputaway, inp.lputaway);
        w.add("PAF", inp.fputaway);
        w.pair("LQty", inp.rlensqty, inp.llensqty);
        // inttext gives "0" for zero, which pair would count as a value, so the line is held back
        // here unless one of the eyes has boxes. The Cat and Fin lines below are guarded for the
        // same reason.
        if (inp.rboxes != 0 || inp.lboxes != 0)
            w.pair("LBox", inttext(inp.rboxes), inttext(inp.lboxes));
        w.pair("Lens", inp.rlenscode, inp.llenscode);
        w.pair("Lensdesc", inp.rlensdescrip, inp.llensdescrip);
        if (inp.rightentered() || inp.leftentered()) {
            w.pair("Lensform", inttext(inp.rlensform), inttext(inp.llensform));
            w.pair("Lensindex", inttext(inp.rrefindex), inttext(inp.lrefindex));
        }
        w.pair("Lensmat", chartext(inp.rlensmat), chartext(inp.llensmat));
        w.pair("Coat", inp.rcoatcode, inp.lcoatcode);
        w.pair("Coatdesc", inp.rcoatdescrip, inp.lcoatdescrip);
        w.pair("CF", inp.rcoatform, inp.lcoatform);
        w.pair("Tint", inp.rtintcode, inp.ltintcode);
        w.pair("Tintdesc", inp.rtintdescrip, inp.ltintdescrip);
        // Written only when the requested tint differs from the tint description in at least one
        // eye. The reader fills an empty requested tint from the description, so leaving the line
        // out loses nothing.
        if (inp.rusertintdescrip != inp.rtintdescrip || inp.lusertintdescrip != inp.ltintdescrip)
            w.pair("Reqtintdesc", inp.rusertintdescrip, inp.lusertintdescrip);
        w.pair("UV", inp.ruvcode, inp.luvcode);
        w.pair("UVDesc", inp.ruvdescrip, inp.luvdescrip);
        // One line stands for both eyes: a gradient tint in either is written as a single "1", and
        // the reader sets both eyes from it.
        if (inp.rgradtint || inp.lgradtint)
            w.add("Grad", QStringLiteral("1"));
        w.pair("Dia", inp.rphysicaldia, inp.lphysicaldia);
        w.pair("Ver", inp.rvertdia, inp.lvertdia);
        w.pair("Opt", inp.ropticaldia, inp.lopticaldia);
        if (inp.rcatdia != 0 || inp.lcatdia != 0)
            w.pair("Cat", inttext(inp.rcatdia), inttext(inp.lcatdia));
        if (inp.rfindia != 0 || inp.lfindia != 0)
            w.pair("Fin", inttext(inp.rfindia), inttext(inp.lfindia));
        w.pair("Sph", inp.rsph, inp.lsph);
        w.pair("Cyl", inp.rcyl, inp.lcyl);
        w.pair("Axis", inp.raxis, inp.laxis);
        w.pair("Add", inp.radd, inp.ladd);
        w.pair("HPrism", inp.rhprism, inp.lhprism);
        w.pair("HPrismdir", inp.rhprismdir, inp.lhprismdir);
        w.pair("VPrism", inp.rvprism, inp.lvprism);
        w.pair("VPrismdir", inp.rvprismdir, inp.lvprismdir);
        w.pair("SPrism", inp.rsprism, inp.lsprism);
        w.pair("SPbase", inp.rsprismbase, inp.lsprismbase);
        w.pair("decbypsm", inp.rdecbyprism, inp.ldecbyprism);
        w.pair("pd", inp.rpd, inp.lpd);
        w.pair("Nearpd", inp.rnearpd, inp.lnearpd);
        w.pair("OrdPD", inp.rorderpd, inp.lorderpd);
        // Repeats the decbypsm values under a second key. The readers take both keys into the same
        // fields with DBP last, so the DBP line is the one that counts.
        w.pair("DBP", inp.rdecbyprism, inp.ldecbyprism);
        w.pair("Height", inp.rht, inp.lht);
        // Guarded by the heights because a direction code of 0 would still be written as "0". A
        // direction without any height is not stored.
        if (!inp.rht.isEmpty() || !inp.lht.isEmpty())
            w.pair("Htdir", inttext(inp.rhtdircode), inttext(inp.lhtdircode));
        w.pair("Boxht", inp.rboxht, inp.lboxht);
        w.pair("OCht", inp.rocht, inp.locht);
        // The direction goes along with each OC height. The reader relies on that: an OC height
        // without a direction is taken as typed text and parsed by ochtdirfromtext.
        if (!inp.rocht.isEmpty() || !inp.locht.isEmpty())
            w.pair("OChtdir", inttext(inp.rochtdircode), inttext(inp.lochtdircode));
        w.pair("Cent", inp.rcent, inp.lcent);
        w.pair("Edge", inp.redge, inp.ledge);
        w.pair("Base", inp.rbase, inp.lbase);
        w.pair("EstCent", inp.r_estcentre, inp.l_estcentre);
        w.pair("EstEdge", inp.r_estthinedge, inp.l_estthinedge);
        w.pair("Corr", inp.rcorridor, inp.lcorridor);
        w.pair("Xcs", inp.RExtendedColour, inp.LExtendedColour);
        w.pair("Xcs2", inp.RExtendedColourcode, inp.LExtendedColourcode);
        w.add("CM", flagtext(inp.corridorinput));
        w.pair("LFS", inp.rlifestyle, inp.llifestyle);
        w.pair("Sup", inp.Rsupplier, inp.Lsupplier);
        if (inp.rightentered() || inp.leftentered())
            w.pair("Form2", inttext(inp.rlabsupplyformcode), inttext(inp.llabsupplyformcode));
        w.add("Room", inp.HotelRoom);
        w.add("PW", inp.Putaway);
        w.add("SPC", inp.Suppliercode);
        w.add("NORC", flagtext(inp.NoRangecheck));
        w.add("FDIA", flagtext(inp.forcedia));
        if (inp.ExternalJobnum != 0)
            w.add("ExternalJobNum", inttext(inp.ExternalJobnum));
        w.add("Rmk", inp.RemakeCode);
        w.add("Sell", inp.reqsell);
        w.add("Cost", inp.reqcost);
        w.add("Rtl", inp.retailsell);
        w.add("Mark", inp.Markingstr);
        w.add("CC", inp.Carecard);
        w.add("SE", inp.SupplierEngraving);
        w.add("FFData", inp.freeformanswerstr);
        w.add("Iprofilerdata", inp.IprofilerDataString);
        w.add("Kit", inp.Kitting);
        w.pair("Clc", inp.RCalcEnginecode, inp.LCalcenginecode);
        w.add("CMP", inp.CompStr);
        w.add("FFError", inp.freeformerror);
        w.add("TrialData", inp.trialframeanswerstr);
        w.add("TrialError", inp.trialframeerror);
        w.add("Auth", inp.Authorisation);
        w.add("CustCD", inp.CustCD);
        w.add("ADL", inp.Frontlensorderdata);
        w.pair("RCS", inp.rcatsupp, inp.lcatsupp);
        w.add("XYZ", inp.XYZfile);
        w.add("OAG", flagtext(inp.OrderasGlazed));
        w.add("STA", flagtext(inp.StoreAssembly));
        w.add("PRO", flagtext(inp.PriorityOrder));
        w.add("AOS", flagtext(inp.AutoOrdering));
        w.add("NOS", flagtext(inp.NoSendOrder));
        w.add("GMS", inp.Guidancemessage);
        w.add("PMS", inp.Prodmessage);
        w.add("IGN", inp.ignoreflags);

        // Stays false when no encoded trace went into the list, and then the DBL of the shape is
        // written on its own at the end of this block.
        bool tracewritten = false;
        const qsizetype records = omafile ? omafile->omalist.size() : 0;
        // Three cases carry a trace: shape source "2"; source "3" with a trace file name; and a
        // glazed order with more than 20 trace records, whatever its shape source. With exactly 20
        // records the last case does not apply.
        const bool withtrace = inp.shapesource == QLatin1String("2") ||
                               (inp.shapesource == QLatin1String("3") && !inp.tracefilename.isEmpty()) ||
                               (strtointsafe(inp.ordertypecode) == ordertypeglazed41 && records > 20);
        if (withtrace && omafile) {
            // The trace itself is embedded only while the external trace flag is empty. With the
            // flag set, the list names the file but does not hold its contents.
            if (inp.externaltraceflag.isEmpty()) {
                // The text is rebuilt from the records only when it is missing, and this must
                // happen before the encoding step that follows.
                if (omafile->omastr.isEmpty() && !omafile->omalist.isEmpty())
                    omafile->listtoomastr();
                omafile->encodebase64();
                const QString encoded = QString::fromLatin1(omafile->omastrasbase64);
                tracewritten = !encoded.isEmpty();
                w.add("Tracedata", encoded);
            }
            // Only the bare name is stored. The reader puts the folder together again from the
            // session and the account.
            w.add("Tracefilename", filenamepart(inp.tracefilename));
        }
        w.add("TD", inp.externaltraceflag);
        // Value in hundredths turned to text. The reader uses it only when the external trace flag
        // is "1" and no DBL came out of an embedded trace.
        if (!tracewritten && inpshapelist && inpshapelist->dbl != 0)
            w.add("ODBL", hundredthstostr(inpshapelist->dbl));
    }

    w.add("Want", inp.WantedDate);
    w.add("Ship", inp.Shipto);
    w.add("SB", inp.Shipby);
    w.add("Comment", inp.specins);
    w.add("Private", inp.private_comment);
    w.add("Sundries", inp.sundries);
    w.add("PassThroughData", inp.PassThroughData);
    w.add("PricesData", inp.PricesDataStr);
    w.add("LoginUser", session ? session->LoginUser : QString());
    w.add("Lock", inp.LockReason);
    // The reader undoes backslash escapes in some address fields, so their backslashes go doubled.
    for (int i = 0; i < 13; ++i) {
        // Works on a copy, so doubling the backslashes for the list leaves the address in the
        // record as it was.
        QString del = *addressfield(DelAddress, i);
        if (escapedaddressfield(i))
            del.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        w.add(qPrintable(QStringLiteral("Del") + QLatin1String(addresssuffixes[i])), del);
    }
    for (int i = 0; i < 13; ++i) {
        QString inv = *addressfield(InvAddress, i);
        if (escapedaddressfield(i))
            inv.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        w.add(qPrintable(QStringLiteral("Inv") + QLatin1String(addresssuffixes[i])), inv);
    }

    // Each entry must be one line of the list, so line breaks are taken out first. This changes
    // the record's own text, not a copy.
    inp.privatedatastr.remove(QLatin1Char('\n'));
    inp.privatedatastr.remove(QLatin1Char('\r'));
    if (!inp.privatedatastr.isEmpty()) {
        // Kept, the text is one PrivateData line that readjobdatalist puts back in privatedatastr.
        // Not kept, "A=1|B=2" becomes the two lines "A=1" and "B=2". These come at the end of the
        // list, so where a key was already written the earlier line is the one the reader finds.
        if (KeepPrivate) {
            w.add("PrivateData", inp.privatedatastr);
        } else {
            for (const QString &item : inp.privatedatastr.split(QLatin1Char('|')))
                if (!item.isEmpty())
                    w.append(item);
        }
    }
}

// Starts from a cleared record and fills it in an order that matters: the lens lines decide which
// eyes are read at all, the trace is decoded before the stored radii, and the codes held as text
// are put in near the end. Report mode leaves out, among others, the radii, bevel, pupil
// distances, heights, comments and addresses. A wholesale order returns early with its short set
// of fields.
void tQVLDatadefn::readjobdatalist(const QStringList &list)
{
    // Needed first because several fields, such as the frame type code and the lens form, are set
    // below only when their line is present and otherwise keep what this call leaves.
    clearinputrec();
    tjobreader r(list);
    usersessiondefn *session = Usersessiondata.get();

    inp.cusno = r.value("USER");
    inp.jobreference = r.value("refer");
    inp.CustReference = r.value("CustReference");
    inp.CustAccount = r.value("CustAccount");
    inp.CustContract = r.value("Contract");
    inp.jobtray = r.value("Tray");
    inp.ordertypecode = r.value("OT");
    inp.overdisc = r.value("Discount");
    // These delivery fields are read before the split by order type because the wholesale branch
    // returns early.
    inp.Shipto = r.value("Ship");
    inp.Shipby = r.value("SB");
    inp.WantedDate = r.value("Want");

    // Only this local number is mapped: codes 2 and 3 are treated as the remote edge and library
    // frame types, while inp.ordertypecode keeps the text as it was stored.
    int ordertype = strtointsafe(inp.ordertypecode);
    if (ordertype == 2)
        ordertype = ordertyperemoteedge;
    else if (ordertype == 3)
        ordertype = ordertypelibraryframe;

    if (ordertype == ordertypewholesale) {
        inp.Salessource = r.value("Source");
        inp.Consignmentcode = r.value("Con");
        inp.orderinstock = r.value("DDS") == QLatin1String("0");
        inp.EntryOperator = r.value("OP");
        inp.pairs = r.flag("Prs");
        wholesalelist.clear();
        // A missing W0 or W1 is passed over, so numbering may begin at 0, 1 or 2; from W2 on the
        // first missing key ends the list. An empty line does not end it, as has() looks for the
        // key and not for a value. W1 and W2 alone give two entries.
        for (int i = 0;; ++i) {
            const QString key = QLatin1Char('W') + QString::number(i);
            if (!r.has(qPrintable(key))) {
                if (i < 2)
                    continue;
                break;
            }
            wholesalelist.append(r.value(key));
        }
        Heartbeattime = platform::clock().now();
        return;
    }

    // Frame
    inp.framea = r.value("FrameA");
    inp.frameb = r.value("FrameB");
    inp.framedbl = r.value("FrameDBL");
    inp.shapesource = r.value("Shapesource");
    const QString shapeno = r.value("Shapeno");
    inp.frameactioncode = r.value("FrameAction");
    inp.frametype = r.value("Frametype");
    const QString ftypecode = r.value("Ftypecode");
    inp.Waitingforframe = r.flag("FrameWait");
    inp.labsupplyformcode = r.value("Form");

    // Declared outside the block because the shape is loaded much later, after the trace. In
    // report mode it stays empty.
    QString radii;
    if (!reportmode) {
        radii = r.value("Radii");
        inp.polish = r.value("Polish");
        inp.forceoma = r.value("OMA");
        inp.QVLbevelcode = r.value("BZ");
        inp.bevelcode = r.value("Bevel");
        // A list that carries only the BZ code still gets a bevel code, derived from it. This has
        // to come before the next test, which reads the bevel details only when a bevel code is
        // known.
        if (inp.bevelcode.isEmpty() && !inp.QVLbevelcode.isEmpty())
            inp.bevelcode = bzcodetobevelcode(inp.QVLbevelcode);
        if (!inp.bevelcode.isEmpty()) {
            inp.bevelcurve = r.value("BC");
            inp.bevelmm = r.value("BM");
            inp.bevelpc = r.value("BP");
            const QString bi = r.value("BI");
            inp.bevelincline = bi.contains(QLatin1Char('1'));
            inp.bevelstep = bi.contains(QLatin1Char('2'));
            inp.bevelT = bi.contains(QLatin1Char('3'));
        }
        inp.chamferfront = r.value("CHF");
        inp.chamferback = r.value("CHB");
        inp.fittingplace = r.value("FPL");
        inp.advglaze = r.value("MEI");
        inp.squeezein = r.value("SQ");
        inp.glazecell = r.value("GC");
        inp.gwidth = r.value("Gwidth");
        inp.gdepth = r.value("Gdepth");
    }

    inp.sendinframe = r.value("Sendinframe");
    inp.libframecode = r.value("Libframecode");
    inp.libframedescrip = r.value("Libframedescrip");
    // A library frame's description is the first choice for the frame name and clears sendinframe.
    // Otherwise the name comes from sendinframe, with a special case for shape source "1".
    if (inp.framename.isEmpty() && !inp.libframedescrip.isEmpty()) {
        inp.framename = inp.libframedescrip;
        inp.sendinframe.clear();
    } else if (inp.shapesource == QLatin1String("1")) {
        // An empty name, or one beginning with "Shape" in any letter case, is replaced by a fixed
        // text when the shape number is below 99. Number 99 is what this method gives below to
        // radii stored without a shape number.
        if ((inp.sendinframe.isEmpty() ||
             inp.sendinframe.startsWith(QLatin1String("Shape"), Qt::CaseInsensitive)) &&
            strtointsafe(shapeno) < 99)
            inp.framename = QStringLiteral("Provided Shape");
        else
            inp.framename = inp.sendinframe;
    } else if (!inp.sendinframe.isEmpty()) {
        inp.framename = inp.sendinframe;
    }

    inp.LibFrameOPC = r.value("LibFrameOPC");
    inp.libframeeye = r.value("Eye");
    inp.libframedbl = r.value("Dbl");
    inp.libframecolourcode = r.value("Colourcode");
    inp.libframecolourdescrip = r.value("Colourdescrip");
    // Puts a description together from the parts, for example "AB12 Black 52x18 B1". It comes
    // after the choice of frame name above, so a description built here does not become the frame
    // name.
    if (inp.libframedescrip.isEmpty() && !inp.libframecode.isEmpty())
        inp.libframedescrip = inp.libframecode + QLatin1Char(' ') + inp.libframecolourdescrip +
                              QLatin1Char(' ') + inp.libframeeye + QLatin1Char('x') + inp.libframedbl +
                              QLatin1Char(' ') + inp.libframecolourcode;
    inp.libframeretail = r.value("LFR");
    inp.fcase[0] = r.value("Case");
    inp.fcase[1] = r.value("Cth");
    inp.fcase[2] = r.value("Cln");
    inp.Trafficcode = r.value("Trf");
    r.pair("PAL", inp.rputaway, inp.lputaway);
    inp.fputaway = r.value("PAF");
    inp.GenericFrame = r.flag("GenFrm");

    // Lenses: an eye with neither code nor description while the other has both is not wanted.
    r.wantright = true;
    r.wantleft = true;
    r.pair("Lens", inp.rlenscode, inp.llenscode);
    r.pair("Lensdesc", inp.rlensdescrip, inp.llensdescrip);
    if (inp.rlensdescrip.isEmpty() && inp.llensdescrip.isEmpty())
        r.pair("Lensdescrip", inp.rlensdescrip, inp.llensdescrip);
    // From here on each pair call leaves the left side empty. With "Lens=AB;" and "Lensdesc=Lens
    // A;" a left sphere further down the list is ignored. An eye with only a code or only a
    // description does not switch the other one off.
    if (!inp.rlenscode.isEmpty() && !inp.rlensdescrip.isEmpty() && inp.llenscode.isEmpty() &&
        inp.llensdescrip.isEmpty())
        r.wantleft = false;
    if (!inp.llenscode.isEmpty() && !inp.llensdescrip.isEmpty() && inp.rlenscode.isEmpty() &&
        inp.rlensdescrip.isEmpty())
        r.wantright = false;
    // Kept as text until the end of the method, where an empty one leaves the field untouched.
    // They are read after the eye decision, so an eye that is not wanted gives an empty text here.
    QString rlensform, llensform, rlensindex, llensindex, rlensmat, llensmat;
    r.pair("Lensform", rlensform, llensform);
    r.pair("Lensindex", rlensindex, llensindex);
    r.pair("Lensmat", rlensmat, llensmat);

    // Gives an item with a code but no description its code as the description, so a coded item is
    // not left without a text.
    const auto withcode = [](QString &descrip, const QString &code) {
        if (descrip.isEmpty())
            descrip = code;
    };
    r.pair("Coat", inp.rcoatcode, inp.lcoatcode);
    r.pair("Coatdesc", inp.rcoatdescrip, inp.lcoatdescrip);
    withcode(inp.rcoatdescrip, inp.rcoatcode);
    withcode(inp.lcoatdescrip, inp.lcoatcode);
    r.pair("CF", inp.rcoatform, inp.lcoatform);
    r.pair("Tint", inp.rtintcode, inp.ltintcode);
    r.pair("Tintdesc", inp.rtintdescrip, inp.ltintdescrip);
    withcode(inp.rtintdescrip, inp.rtintcode);
    withcode(inp.ltintdescrip, inp.ltintcode);
    r.pair("Reqtintdesc", inp.rusertintdescrip, inp.lusertintdescrip);
    if (inp.rusertintdescrip.isEmpty() && inp.lusertintdescrip.isEmpty())
        r.pair("Usertintdesc", inp.rusertintdescrip, inp.lusertintdescrip);
    // Must follow the tint fallback above: a requested tint missing from the list takes the tint
    // description, which by now may itself be the tint code. This restores what the writer left
    // out because the two were equal.
    withcode(inp.rusertintdescrip, inp.rtintdescrip);
    withcode(inp.lusertintdescrip, inp.ltintdescrip);
    r.pair("UV", inp.ruvcode, inp.luvcode);
    r.pair("UVDesc", inp.ruvdescrip, inp.luvdescrip);
    withcode(inp.ruvdescrip, inp.ruvcode);
    withcode(inp.luvdescrip, inp.luvcode);

    QString right, left;
    r.pair("Grad", right, left);
    // Both eyes follow the right part alone, as the writer stores a single "1" without a ";".
    inp.rgradtint = inp.lgradtint = right == QLatin1String("1");
    r.pair("AR", right, left);
    // Both eyes start from the right part of the line, and a coat code then cancels the inclusive
    // coat for its own eye.
    inp.rinclusivearcoat = inp.linclusivearcoat = right == QLatin1String("1");
    if (!nullcode(inp.rcoatcode))
        inp.rinclusivearcoat = false;
    // Equal codes give both eyes the same answer. With a code on the right only, the right flag is
    // cleared while the left one stays as the AR line set it.
    if (inp.lcoatcode == inp.rcoatcode)
        inp.linclusivearcoat = inp.rinclusivearcoat;
    else if (!nullcode(inp.lcoatcode))
        inp.linclusivearcoat = false;

    // Diameters
    QString rsecond, lsecond;
    // The second number is split off first but applied only after the Ver and Opt lines are read.
    // Applied earlier, it would be overwritten by those two calls, which assign their targets even
    // when the key is missing.
    r.pair("Dia", inp.rphysicaldia, inp.lphysicaldia);
    splitdia(inp.rphysicaldia, rsecond);
    splitdia(inp.lphysicaldia, lsecond);
    r.pair("Ver", inp.rvertdia, inp.lvertdia);
    r.pair("Opt", inp.ropticaldia, inp.lopticaldia);
    const auto applysecond = [](const QString &physical, const QString &second, QString &optical,
                                QString &vertical) {
        // "70/65" sets the optical diameter to 65, while "65/70" and "70/70" set the vertical one
        // to the second number. If either part is not a positive whole number, neither diameter is
        // changed.
        int phys = 0, sec = 0;
        if (positivewhole(physical, phys) && positivewhole(second, sec)) {
            if (sec < phys)
                optical = second;
            else
                vertical = second;
        }
    };
    applysecond(inp.rphysicaldia, rsecond, inp.ropticaldia, inp.rvertdia);
    applysecond(inp.lphysicaldia, lsecond, inp.lopticaldia, inp.lvertdia);
    // A vertical or optical diameter means nothing without a physical one, so all three go when
    // the physical one is empty or zero.
    if (strtohundredths(inp.rphysicaldia) == 0) {
        inp.rphysicaldia.clear();
        inp.rvertdia.clear();
        inp.ropticaldia.clear();
    }
    if (strtohundredths(inp.lphysicaldia) == 0) {
        inp.lphysicaldia.clear();
        inp.lvertdia.clear();
        inp.lopticaldia.clear();
    }
    r.intpair("Cat", inp.rcatdia, inp.lcatdia);
    r.intpair("Fin", inp.rfindia, inp.lfindia);

    r.pair("LQty", inp.rlensqty, inp.llensqty);
    r.intpair("LBox", inp.rboxes, inp.lboxes);

    // Prescription
    r.pair("Sph", inp.rsph, inp.lsph);
    r.pair("Cyl", inp.rcyl, inp.lcyl);
    r.pair("Axis", inp.raxis, inp.laxis);
    r.pair("Add", inp.radd, inp.ladd);
    inp.SetAxisint();
    r.pair("HPrism", inp.rhprism, inp.lhprism);
    r.pair("HPrismdir", inp.rhprismdir, inp.lhprismdir);
    r.pair("VPrism", inp.rvprism, inp.lvprism);
    r.pair("VPrismdir", inp.rvprismdir, inp.lvprismdir);

    QString rhtdir, lhtdir;
    if (!reportmode) {
        r.pair("SPrism", inp.rsprism, inp.lsprism);
        r.pair("SPbase", inp.rsprismbase, inp.lsprismbase);
        // The two prism forms of each eye made to agree.
        inp.checksingleprism();
        r.pair("decbypsm", inp.rdecbyprism, inp.ldecbyprism);
        r.pair("pd", inp.rpd, inp.lpd);
        r.pair("Nearpd", inp.rnearpd, inp.lnearpd);
        r.pair("DBP", inp.rdecbyprism, inp.ldecbyprism);
        r.pair("OrdPD", inp.rorderpd, inp.lorderpd);
        r.pair("height", inp.rht, inp.lht);
        r.pair("Boxht", inp.rboxht, inp.lboxht);
        r.pair("OCht", inp.rocht, inp.locht);
        r.pair("Htdir", rhtdir, lhtdir);
        if (!rhtdir.isEmpty())
            inp.rhtdircode = strtointsafe(rhtdir);
        if (!lhtdir.isEmpty())
            inp.lhtdircode = strtointsafe(lhtdir);
        // An eye without a height gets "0" for both heights, which also drops a box height stored
        // on its own. An eye switched off by its lens lines ends up here too, since its height
        // reads as empty.
        if (inp.rht.isEmpty()) {
            inp.rht = QStringLiteral("0");
            inp.rboxht = QStringLiteral("0");
            inp.rhtdircode = 0;
        }
        if (inp.lht.isEmpty()) {
            inp.lht = QStringLiteral("0");
            inp.lboxht = QStringLiteral("0");
            inp.lhtdircode = 0;
        }
        QString rocdir, locdir;
        r.pair("OCHtdir", rocdir, locdir);
        // With no direction line the typed text is parsed, which also cuts the height down to its
        // digits: "18 HCL" becomes "18" with the code for above the centre line. When a direction
        // is stored, the height is left as it is.
        inp.rochtdircode =
            !inp.rocht.isEmpty() && rocdir.isEmpty() ? ochtdirfromtext(inp.rocht) : strtointsafe(rocdir);
        inp.lochtdircode =
            !inp.locht.isEmpty() && locdir.isEmpty() ? ochtdirfromtext(inp.locht) : strtointsafe(locdir);
        r.pair("Cent", inp.rcent, inp.lcent);
        r.pair("Edge", inp.redge, inp.ledge);
        // The required edge starts out as the ordered edge, which is why it is copied only after
        // the Edge line is read.
        inp.rreqedge = inp.redge;
        inp.lreqedge = inp.ledge;
        r.pair("Base", inp.rbase, inp.lbase);
        r.pair("EstCent", inp.r_estcentre, inp.l_estcentre);
        r.pair("Estedge", inp.r_estthinedge, inp.l_estthinedge);
        r.intpair("Form2", inp.rlabsupplyformcode, inp.llabsupplyformcode);
        r.pair("LFS", inp.rlifestyle, inp.llifestyle);
        r.pair("Xcs", inp.RExtendedColour, inp.LExtendedColour);
        r.pair("Xcs2", inp.RExtendedColourcode, inp.LExtendedColourcode);
        r.pair("Corr", inp.rcorridor, inp.lcorridor);
        inp.corridorinput = r.flag("CM");
        inp.withoutprismthinning = r.flag("Nothin");
        inp.urgentrequest = r.flag("URG");
        inp.Knifeedge = r.flag("K/E");
        inp.Flatterbase = r.flag("F/B");
        inp.ExpressDeliverycode = r.value("XP");
        inp.ExpressDelivery =
            !inp.ExpressDeliverycode.isEmpty() && inp.ExpressDeliverycode != QLatin1String("0");
        inp.ExtendedWarranty = r.value("XW");
        inp.SecondPair = r.value("P2");
        inp.CourierNo = r.value("CN");
        inp.Promovoucher = r.value("PV");
        inp.Promovalue = r.value("PR");
        inp.specins = r.value("Comment");
        inp.private_comment = r.value("Private");
        // The word in the comment asks for the centre thickness not to be taken from the list, so
        // both centres are cleared; the Cent line must have been read by now. The removal repeats
        // because "CalcCalcCentCent" leaves a fresh "CalcCent" after the first pass.
        if (inp.specins.contains(QLatin1String("CalcCent"), Qt::CaseInsensitive)) {
            inp.rcent.clear();
            inp.lcent.clear();
            // Until none is left, so that a word made by joining the pieces is gone too.
            while (inp.specins.contains(QLatin1String("CalcCent"), Qt::CaseInsensitive))
                inp.specins.remove(QLatin1String("CalcCent"), Qt::CaseInsensitive);
        }
    }

    r.pair("Sup", inp.Rsupplier, inp.Lsupplier);
    r.pair("RCS", inp.rcatsupp, inp.lcatsupp);
    inp.sundries = r.value("Sundries");
    inp.RemakeCode = r.value("Rmk");
    inp.reqsell = r.value("Sell");
    inp.reqcost = r.value("Cost");
    inp.retailsell = r.value("Rtl");
    inp.HotelRoom = r.value("Room");
    inp.Putaway = r.value("PW");
    inp.Suppliercode = r.value("SPC");
    inp.NoRangecheck = r.flag("NORC");
    inp.forcedia = r.flag("FDIA");
    inp.ExternalJobnum = strtointsafe(r.value("ExternalJobNum"));

    if (!reportmode) {
        inp.Markingstr = r.value("Mark");
        // Only a list without a marking of its own falls back on the lens description, the right
        // one first and the left one when the right is empty.
        if (inp.Markingstr.isEmpty())
            inp.Markingstr =
                markingfromdescription(!inp.rlensdescrip.isEmpty() ? inp.rlensdescrip : inp.llensdescrip);
        inp.Carecard = r.value("CC");
        inp.SupplierEngraving = r.value("SE");
        inp.freeformanswerstr = r.value("FFData");
        inp.IprofilerDataString = r.value("Iprofilerdata");
        inp.freeformerror = r.value("FFError");
        inp.Kitting = r.value("Kit");
        r.pair("Clc", inp.RCalcEnginecode, inp.LCalcenginecode);
        inp.CompStr = r.value("CMP");
        inp.trialframeanswerstr = r.value("TrialData");
        inp.trialframeerror = r.value("TrialError");
        inp.Authorisation = r.value("Auth");
        inp.CustCD = r.value("CustCD");
        inp.PassThroughData = r.value("PassThroughData");
        // The writer stores it as ADL; lists from other writers name it in full.
        inp.Frontlensorderdata = r.has("FrontlensorderData") ? r.value("FrontlensorderData") : r.value("ADL");
        inp.PricesDataStr = r.value("PricesData");
    }

    // Trace
    Eyeshavedifferentshapes = false;
    // Any stored path is cut to its last part, so the file is looked for in the folder put
    // together below and not where the name once pointed.
    inp.tracefilename = filenamepart(r.value("Tracefilename"));
    const QByteArray tracedata = r.value("Tracedata").toLatin1();
    QString dbltext;
    // Only logged: the rest of the order is still read, and the file name may yet lead to a trace
    // below.
    if (ordertype == ordertyperemoteedge && tracedata.isEmpty())
        addsessionlog(QStringLiteral("Tracedata not found for remote edged job ") + inp.cusno +
                      QLatin1Char(' ') + inp.jobreference + QLatin1Char(' ') + inp.tracefilename);
    if (!tracedata.isEmpty() && omafile) {
        // Each step works on the result of the one before: the encoded bytes become text and the
        // text becomes the record list that the lookups below search.
        omafile->omastrasbase64 = tracedata;
        omafile->decodebase64();
        omafile->omastrtolist();
        // A trace without this label is reported with its record count but still used.
        if (indexoflabel(omafile->omalist, u"TRCFMT") < 0)
            addsessionlog(QStringLiteral("No trace format in decoded tracedata. Line count = ") +
                          inttostrpad6(static_cast<int>(omafile->omalist.size())) + QLatin1Char(' ') +
                          inp.cusno + QLatin1Char(' ') + inp.jobreference);
        // The radii are gathered in a separate list first and handed over as text. As inpshapelist
        // is cleared in between, a trace without radii leaves it empty rather than with an earlier
        // shape.
        tradiilist traced;
        traced.extractradiilistfromomalist(omafile->omalist, true);
        if (inpshapelist) {
            inpshapelist->clear();
            if (traced.readcount() > 0)
                inpshapelist->loadfromradiistr(traced.makeradiistr(false));
            // Counted in hundredths and kept only above 0 and up to 3000: "18.50" becomes 1850 and
            // stays, "35.00" becomes 3500 and is dropped to 0. A dropped value leaves dbltext
            // empty, so the stored lines are used instead.
            const int dbl = strtohundredths(rightvalue(omafile->findvalue(QStringLiteral("DBL"))));
            inpshapelist->dbl = dbl > 0 && dbl <= 3000 ? dbl : 0;
            // The measured size of the traced shape replaces the frame size read earlier, rounded
            // to whole units: a width of 5250 is stored as "52".
            if (inpshapelist->readcount() > 0) {
                inpshapelist->findabed();
                inp.framea = inttext(roundhundredths(inpshapelist->a));
                inp.frameb = inttext(roundhundredths(inpshapelist->b));
            }
            if (inpshapelist->dbl > 0)
                dbltext = hundredthstodotstr(inpshapelist->dbl);
        }
        // Keys ignore letter case, so this finds the same "Dbl" line that filled libframedbl. If
        // that comes to zero the FrameDBL line is taken, and a DBL from the trace goes before
        // both. The result is then rounded to a whole number.
        inp.framedbl = r.value("DBL");
        if (strtohundredths(inp.framedbl) == 0)
            inp.framedbl = r.value("FRAMEDBL");
        if (!dbltext.isEmpty())
            inp.framedbl = dbltext;
        inp.framedbl = inttext(strtoroundedint(inp.framedbl));
    } else if (!inp.tracefilename.isEmpty() && omafile) {
        // Reached only without embedded trace data. The session's trace folder is preferred, and a
        // folder under the product data files stands in when that is empty.
        QString folder = session ? session->Labtracefolder : QString();
        if (folder.isEmpty())
            folder = addpathdelimiter(dataobj ? dataobj->filesfolder : QString(), QLatin1Char('\\')) +
                     QStringLiteral("trace_files");
        QString owner = QStringLiteral("guest");
        // A guest session keeps the shared "guest" folder. Otherwise the customer number names the
        // folder, then the session's account; with neither, the file is looked for directly in the
        // trace folder.
        if (!session || !session->GuestUser)
            owner = !inp.cusno.isEmpty() ? inp.cusno : (session ? session->UserAccount : QString());
        // An account is one folder: a stored account name never leads out of the trace folder.
        owner = filenamepart(owner);
        // Both names pass through filenamepart unchanged because they hold no delimiter, so they
        // are cleared here. An empty owner adds no folder level.
        if (owner == QLatin1String("..") || owner == QLatin1String("."))
            owner.clear();
        folder = addpathdelimiter(folder);
        if (!owner.isEmpty())
            folder = addpathdelimiter(folder + owner);
        const QString path = folder + inp.tracefilename;
        // A file that cannot be read is only logged, and the order is kept without that trace.
        if (omafile->readomafile(path)) {
            omafile->omastrtolist();
            inp.trackdatatext = omafile->omastr;
        } else {
            addsessionlog(QStringLiteral("Missing ") + path);
        }
    }
    // Serves both an embedded trace and one read from a file. The circumferences must differ by
    // more than 100 hundredths: 150.20 against 151.50 is 130 and counts as different, 150.20
    // against 151.20 is exactly 100 and does not.
    if (omafile && omafile->omalist.size() > 128) {
        QString rc, lc;
        splitrightleft(omafile->findvalue(QStringLiteral("CIRC")), rc, lc);
        if (std::abs(strtohundredths(rc) - strtohundredths(lc)) > 100)
            Eyeshavedifferentshapes = true;
    }
    inp.externaltraceflag = r.value("TD");
    // Fills in for a trace held elsewhere. The text is used below as the DBL of the shape built
    // from the stored radii.
    if (inp.externaltraceflag == QLatin1String("1") && dbltext.isEmpty())
        dbltext = r.value("ODBL");

    if (!reportmode)
        inp.Shapeselected = strtointsafe(shapeno);
    // An empty text becomes a null character, which chartext turns back into an empty value when
    // the order is written again.
    inp.rlensmat = rlensmat.isEmpty() ? QChar() : rlensmat.at(0);
    inp.llensmat = llensmat.isEmpty() ? QChar() : llensmat.at(0);
    if (!rhtdir.isEmpty())
        inp.rhtdircode = strtointsafe(rhtdir);
    if (!lhtdir.isEmpty())
        inp.lhtdircode = strtointsafe(lhtdir);
    if (!ftypecode.isEmpty())
        inp.frametypecode = strtointsafe(ftypecode);
    // Only a value that is present is converted, so a missing line does not overwrite the field
    // with a converted empty text. The same holds for the frame type, index and height direction
    // codes around it.
    if (!rlensform.isEmpty())
        inp.rlensform = strtointsafe(rlensform);
    if (!llensform.isEmpty())
        inp.llensform = strtointsafe(llensform);
    if (!rlensindex.isEmpty())
        inp.rrefindex = strtointsafe(rlensindex);
    if (!llensindex.isEmpty())
        inp.lrefindex = strtointsafe(llensindex);

    inp.Shipby = r.value("SB");
    // Store assembly implies a glazed order, whether or not the OAG line is there.
    if (r.flag("STA")) {
        inp.StoreAssembly = true;
        inp.OrderasGlazed = true;
    }
    if (r.flag("OAG"))
        inp.OrderasGlazed = true;
    inp.PriorityOrder = r.flag("PRO");
    inp.AutoOrdering = r.flag("AOS");
    inp.NoSendOrder = r.flag("NOS");
    inp.Guidancemessage = r.value("GMS");
    inp.Prodmessage = r.value("PMS");
    inp.ignoreflags = r.value("IGN");
    inp.XYZfile = r.value("XYZ");
    inp.privatedatastr = r.value("privatedata");

    // Shape
    if (!reportmode && !radii.isEmpty() && inpshapelist) {
        // The stored radii take the place of any shape the trace put here. This runs after the
        // trace block because the DBL below depends on dbltext and on the frame DBL settled there.
        inpshapelist->clear();
        inpshapelist->loadfromradiistr(radii);
        inpshapelist->dbl = strtohundredths(!dbltext.isEmpty() ? dbltext : inp.framedbl);
        const bool standardloaded = false; // standard shapes come with the product data's shape files
        // Shapes of fewer than 100 points also supply a missing frame size and are copied to the
        // product data object; a shape of 128 points does neither. An entered frame width is kept,
        // and the size is worked out only when the list does not hold a width yet.
        if (inpshapelist->readcount() < 100) {
            inp.Shapeselected = strtointsafe(shapeno);
            if (strtohundredths(inp.framea) == 0) {
                if (inpshapelist->a == 0)
                    inpshapelist->findabed();
                inp.framea = hundredthstostr(inpshapelist->a);
                inp.frameb = hundredthstostr(inpshapelist->b);
            }
            if (dataobj) {
                dataobj->Currentshapelist = *inpshapelist;
                dataobj->UserShapelist = *inpshapelist;
                dataobj->Currentloaded = standardloaded ? inp.Shapeselected : -1;
            }
        }
        // Marks a shape that came with radii but without a shape number. The frame name rule above
        // tests for numbers below 99.
        if (inp.Shapeselected == 0)
            inp.Shapeselected = 99;
    }

    // Bevel flags from the trace's edge type (only set here, never cleared).
    if (!reportmode && !tracedata.isEmpty() && omafile) {
        // Only an embedded trace gets this far, and the flags add to those read from BI. An ETYP
        // of 36 with an FTYP of 201 sets bevelT and bevelincline; an ETYP of 30 or less changes
        // nothing, whatever the other two records say.
        const int etyp = strtointsafe(rightvalue(omafile->findvalue(QStringLiteral("ETYP"))));
        if (etyp > 30) {
            if (etyp == 33 || etyp == 36)
                inp.bevelT = true;
            if (etyp == 34 || etyp == 37)
                inp.bevelstep = true;
            const QString ftyp = rightvalue(omafile->findvalue(QStringLiteral("FTYP")));
            if (ftyp == QLatin1String("201") || ftyp == QLatin1String("202"))
                inp.bevelincline = true;
            if (rightvalue(omafile->findvalue(QStringLiteral("_ETYP2"))) == QLatin1String("1"))
                inp.bevelincline = true;
        }
    }

    inp.EntryOperator = r.value("OP");
    inp.VersionID = r.value("VN");
    if (!reportmode) {
        inp.LoginUser = r.value("LoginUser");
        inp.LockReason = r.value("Lock");
        inp.Salesman = r.value("SAL");
        for (int i = 0; i < 13; ++i) {
            const QString suffix = QLatin1String(addresssuffixes[i]);
            QString del = r.value(QStringLiteral("Del") + suffix);
            QString inv = r.value(QStringLiteral("Inv") + suffix);
            // Undoes the doubling done by makejobdatalist for the same fields, so a single
            // backslash comes back as one. The other address fields are stored as they were read.
            if (escapedaddressfield(i)) {
                del = unescapesqlstr(del);
                inv = unescapesqlstr(inv);
            }
            *addressfield(DelAddress, i) = del;
            *addressfield(InvAddress, i) = inv;
        }
    }
    Heartbeattime = platform::clock().now();
}

// A lighter reading of the same list: no radii, trace, bevel or addresses, and no frame name
// worked out. Both eyes stay wanted throughout, so the values of an eye are kept even when it has
// no lens. The prescription, pupil distances and heights come only with rxmode.
void tQVLDatadefn::readbasicjobdatalist(const QStringList &list, bool rxmode)
{
    clearinputrec();
    tjobreader r(list);

    inp.cusno = r.value("USER");
    inp.jobreference = r.value("refer");
    inp.CustReference = r.value("CustReference");
    inp.CustAccount = r.value("CustAccount");
    inp.CustContract = r.value("Contract");
    inp.jobtray = r.value("Tray");
    inp.ordertypecode = r.value("OT");
    inp.Shipto = r.value("Ship");
    inp.WantedDate = r.value("Want");
    if (inp.ordertypecode == QLatin1String("31")) {
        wholesalelist.clear();
        // Stops at the first missing number, W0 included, whereas readjobdatalist passes over a
        // missing W0 or W1.
        for (int i = 0;; ++i) {
            const QString key = QLatin1Char('W') + QString::number(i);
            if (!r.has(qPrintable(key)))
                break;
            wholesalelist.append(r.value(key));
        }
        return;
    }

    inp.framea = r.value("FrameA");
    inp.frameb = r.value("FrameB");
    inp.framedbl = r.value("FrameDBL");
    inp.shapesource = r.value("Shapesource");
    inp.frameactioncode = r.value("FrameAction");
    inp.frametype = r.value("Frametype");
    const QString ftypecode = r.value("Ftypecode");
    inp.labsupplyformcode = r.value("Form");
    inp.sendinframe = r.value("Sendinframe");
    inp.libframecode = r.value("Libframecode");
    inp.LibFrameOPC = r.value("LibFrameOPC");
    inp.libframedescrip = r.value("Libframedescrip");
    inp.libframeeye = r.value("Eye");
    inp.libframedbl = r.value("Dbl");
    inp.libframecolourcode = r.value("Colourcode");
    inp.libframecolourdescrip = r.value("Colourdescrip");
    inp.libframeretail = r.value("LFR");
    inp.fcase[0] = r.value("Case");
    inp.fcase[1] = r.value("Cth");
    inp.fcase[2] = r.value("Cln");
    r.pair("Lens", inp.rlenscode, inp.llenscode);
    r.pair("Lensdesc", inp.rlensdescrip, inp.llensdescrip);
    if (inp.rlensdescrip.isEmpty() && inp.llensdescrip.isEmpty())
        r.pair("Lensdescrip", inp.rlensdescrip, inp.llensdescrip);
    r.pair("Coat", inp.rcoatcode, inp.lcoatcode);
    r.pair("Coatdesc", inp.rcoatdescrip, inp.lcoatdescrip);
    r.pair("CF", inp.rcoatform, inp.lcoatform);
    r.pair("Tint", inp.rtintcode, inp.ltintcode);
    r.pair("Tintdesc", inp.rtintdescrip, inp.ltintdescrip);
    r.pair("Reqtintdesc", inp.rusertintdescrip, inp.lusertintdescrip);
    if (inp.rusertintdescrip.isEmpty() && inp.lusertintdescrip.isEmpty())
        r.pair("Usertintdesc", inp.rusertintdescrip, inp.lusertintdescrip);
    // The fallback goes to the tint description only. A tint with a code and no description stays
    // without a text here, as this reading does not fill descriptions from codes.
    if (inp.rusertintdescrip.isEmpty())
        inp.rusertintdescrip = inp.rtintdescrip;
    if (inp.lusertintdescrip.isEmpty())
        inp.lusertintdescrip = inp.ltintdescrip;
    r.pair("UV", inp.ruvcode, inp.luvcode);
    r.pair("UVDesc", inp.ruvdescrip, inp.luvdescrip);

    // Declared outside the block so that without rxmode both stay empty and the tests below leave
    // the direction codes as clearinputrec left them.
    QString rhtdir, lhtdir;
    if (rxmode) {
        r.pair("Sph", inp.rsph, inp.lsph);
        r.pair("Cyl", inp.rcyl, inp.lcyl);
        r.pair("Axis", inp.raxis, inp.laxis);
        r.pair("Add", inp.radd, inp.ladd);
        inp.SetAxisint();
        r.pair("HPrism", inp.rhprism, inp.lhprism);
        r.pair("HPrismdir", inp.rhprismdir, inp.lhprismdir);
        r.pair("VPrism", inp.rvprism, inp.lvprism);
        r.pair("VPrismdir", inp.rvprismdir, inp.lvprismdir);
        r.pair("SPrism", inp.rsprism, inp.lsprism);
        r.pair("SPbase", inp.rsprismbase, inp.lsprismbase);
        // The two prism forms of each eye made to agree.
        inp.checksingleprism();
        r.pair("decbypsm", inp.rdecbyprism, inp.ldecbyprism);
        r.pair("pd", inp.rpd, inp.lpd);
        r.pair("Nearpd", inp.rnearpd, inp.lnearpd);
        r.pair("OrdPD", inp.rorderpd, inp.lorderpd);
        r.pair("DBP", inp.rdecbyprism, inp.ldecbyprism);
        r.pair("height", inp.rht, inp.lht);
        r.pair("Htdir", rhtdir, lhtdir);
    }
    inp.sundries = r.value("Sundries");
    inp.RemakeCode = r.value("Rmk");
    if (!rhtdir.isEmpty())
        inp.rhtdircode = strtointsafe(rhtdir);
    if (!lhtdir.isEmpty())
        inp.lhtdircode = strtointsafe(lhtdir);
    if (!ftypecode.isEmpty())
        inp.frametypecode = strtointsafe(ftypecode);
    inp.EntryOperator = r.value("OP");
    inp.VersionID = r.value("VN");
    inp.Salesman = r.value("SAL");
}
