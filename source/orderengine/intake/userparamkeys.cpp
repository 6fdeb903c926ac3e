/*
 * Turns an order's name=value list into the fields of a tInputdefn, and turns names that come with
 * web input into file names and paths. One table gives, per key, how the web reader and the engine
 * reader take the value, at which step, and which fields receive it. applyuserkeys walks that
 * table for one step, while readuserkey and readuserpair look up a single key for code that asks
 * by name; the value rules themselves sit in readvalue and readpairvalue. applyuserbevel needs
 * QVLbevelcode, so it has to run after the step that reads "BZ" (web 8, engine 7). The file half
 * writes to a temporary first and then renames it to the first free number, never over an existing
 * file.
 */
#include "orderengine/intake/userparamkeys.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "labdata/catalogue/qvlshared.h"
#include "orderengine/order/inputdefn.h"
#include "platform/fileopen.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>

namespace
{

using I = tInputdefn;
// Row abbreviations for the table. A reader marked "no" skips the key in applyuserkeys, but
// readuserkey and readuserpair still return its value when asked by name.
constexpr tkeyread no = tkeyread::none;
constexpr tkeyread raw = tkeyread::raw;
constexpr tkeyread rawdec = tkeyread::rawdecoded;
constexpr tkeyread trim = tkeyread::trimmed;
// One value out of a possible "right;left" text: see readsinglevalue for which side wins.
constexpr tkeyread one = tkeyread::single;
constexpr tkeyread flag = tkeyread::flag;
constexpr tkeyread mm = tkeyread::mm;
// The three pair ways differ in decoding and in "~": pair URL-decodes unless the caller says it is
// done, pairplain never decodes, and pairsingle neither decodes nor knows "~".
constexpr tkeyread pair = tkeyread::pair;
constexpr tkeyread plain = tkeyread::pairplain;
constexpr tkeyread pone = tkeyread::pairsingle;

// key, web way and step, engine way and step, fields. Step 0: the step's own code reads the key.
const std::array table{
    // Order header.
    tuserparamkey{"clipboard", no, 0, raw, 0},
    tuserparamkey{"user", raw, 2, raw, 2, &I::cusno},
    tuserparamkey{"Refer", raw, 0, rawdec, 2, &I::jobreference},
    tuserparamkey{"Custreference", raw, 2, raw, 2, &I::CustReference},
    tuserparamkey{"Custaccount", raw, 2, raw, 2, &I::CustAccount},
    tuserparamkey{"Contract", raw, 2, raw, 2, &I::CustContract},
    tuserparamkey{"Tray", raw, 2, raw, 2, &I::jobtray},
    tuserparamkey{"OT", raw, 0, raw, 0},
    // Prescription.
    tuserparamkey{"lqty", pair, 13, pair, 3, &I::rlensqty, &I::llensqty},
    tuserparamkey{"dia", pair, 0, pair, 3, &I::rphysicaldia, &I::lphysicaldia},
    tuserparamkey{"ver", pair, 3, pair, 3, &I::rvertdia, &I::lvertdia},
    tuserparamkey{"opt", pair, 3, pair, 3, &I::ropticaldia, &I::lopticaldia},
    tuserparamkey{"cat", pair, 0, no, 0},
    tuserparamkey{"fin", pair, 0, no, 0},
    tuserparamkey{"sph", pair, 3, pair, 3, &I::rsph, &I::lsph},
    tuserparamkey{"fpk", pair, 0, no, 0},
    tuserparamkey{"cyl", pair, 3, pair, 3, &I::rcyl, &I::lcyl},
    tuserparamkey{"axis", pair, 3, pair, 3, &I::raxis, &I::laxis},
    tuserparamkey{"add", pair, 3, pair, 3, &I::radd, &I::ladd},
    tuserparamkey{"hprism", pair, 3, pair, 3, &I::rhprism, &I::lhprism},
    tuserparamkey{"hprismdir", pair, 3, pair, 3, &I::rhprismdir, &I::lhprismdir},
    tuserparamkey{"vprism", pair, 3, pair, 3, &I::rvprism, &I::lvprism},
    tuserparamkey{"vprismdir", pair, 3, pair, 3, &I::rvprismdir, &I::lvprismdir},
    tuserparamkey{"sprism", pair, 3, pair, 3, &I::rsprism, &I::lsprism},
    tuserparamkey{"spbase", pair, 3, pair, 3, &I::rsprismbase, &I::lsprismbase},
    // Centration and heights.
    tuserparamkey{"pd", pair, 4, pair, 4, &I::rpd, &I::lpd},
    tuserparamkey{"Nearpd", pair, 4, pair, 4, &I::rnearpd, &I::lnearpd},
    tuserparamkey{"Ordpd", pair, 4, pair, 4, &I::rorderpd, &I::lorderpd},
    tuserparamkey{"DBP", pair, 4, pair, 4, &I::rdecbyprism, &I::ldecbyprism},
    tuserparamkey{"height", pair, 4, pair, 4, &I::rht, &I::lht},
    tuserparamkey{"BoxHt", pair, 4, pair, 4, &I::rboxht, &I::lboxht},
    tuserparamkey{"Htdir", pair, 0, pair, 0},
    tuserparamkey{"Ht", no, 0, pair, 0},
    tuserparamkey{"OCht", pair, 4, pair, 4, &I::rocht, &I::locht},
    tuserparamkey{"OCHtdir", pair, 0, pair, 0},
    tuserparamkey{"Cent", pair, 4, pair, 4, &I::rcent, &I::lcent},
    tuserparamkey{"Edge", pair, 0, pair, 4, &I::redge, &I::ledge},
    tuserparamkey{"Base", pair, 4, pair, 4, &I::rbase, &I::lbase},
    tuserparamkey{"EstCent", pair, 4, pair, 4, &I::r_estcentre, &I::l_estcentre},
    tuserparamkey{"EstEdge", pair, 4, pair, 4, &I::r_estthinedge, &I::l_estthinedge},
    tuserparamkey{"Form2", pair, 0, pair, 0},
    tuserparamkey{"LFS", pair, 4, pair, 4, &I::rlifestyle, &I::llifestyle},
    tuserparamkey{"Corr", pair, 4, pair, 4, &I::rcorridor, &I::lcorridor},
    tuserparamkey{"CM", one, 4, one, 4, nullptr, nullptr, &I::corridorinput},
    tuserparamkey{"Xcs", pair, 4, pair, 4, &I::RExtendedColour, &I::LExtendedColour},
    tuserparamkey{"Xcs2", pair, 4, pair, 4, &I::RExtendedColourcode, &I::LExtendedColourcode},
    tuserparamkey{"Prs", one, 4, one, 4, nullptr, nullptr, &I::pairs},
    tuserparamkey{"Clc", pair, 26, pair, 4, &I::RCalcEnginecode, &I::LCalcenginecode},
    tuserparamkey{"Sup", pair, 26, pair, 4, &I::Rsupplier, &I::Lsupplier},
    tuserparamkey{"RCS", pair, 26, pair, 4, &I::rcatsupp, &I::lcatsupp},
    // Order texts.
    tuserparamkey{"Comment", one, 5, one, 4, &I::specins},
    tuserparamkey{"Private", one, 5, one, 4, &I::private_comment},
    tuserparamkey{"Sundries", one, 5, one, 4, &I::sundries},
    tuserparamkey{"Want", one, 5, one, 4, &I::WantedDate},
    tuserparamkey{"Ship", one, 5, one, 0, &I::Shipto},
    tuserparamkey{"Drop_ShipID", no, 0, one, 0},
    tuserparamkey{"SB", one, 5, one, 0, &I::Shipby},
    tuserparamkey{"Ship_MethodID", no, 0, one, 0},
    tuserparamkey{"Rmk", one, 5, one, 4, &I::RemakeCode},
    tuserparamkey{"Rtl", one, 5, trim, 19, &I::retailsell},
    // Frame sizes and shape.
    tuserparamkey{"Frame", one, 0, one, 0},
    tuserparamkey{"SendinFrame", one, 0, one, 0},
    tuserparamkey{"FrameA", one, 6, mm, 4, &I::framea},
    tuserparamkey{"FrameB", one, 6, mm, 4, &I::frameb},
    tuserparamkey{"FrameDBL", one, 6, mm, 4, &I::framedbl},
    tuserparamkey{"Shapesource", one, 6, one, 6, &I::shapesource},
    tuserparamkey{"Shapeno", one, 0, one, 0},
    tuserparamkey{"ED", no, 0, mm, 0},
    // Frame type and edging.
    tuserparamkey{"FrameAction", one, 7, one, 7, &I::frameactioncode},
    tuserparamkey{"Ftypecode", one, 0, one, 0},
    tuserparamkey{"Frametype", one, 0, one, 0},
    tuserparamkey{"Polish", one, 8, one, 7, &I::polish},
    tuserparamkey{"OMA", one, 8, one, 7, &I::forceoma},
    tuserparamkey{"BZ", one, 8, one, 7, &I::QVLbevelcode},
    tuserparamkey{"Bevel", one, 0, one, 0},
    tuserparamkey{"BM", one, 0, one, 0},
    tuserparamkey{"BP", one, 0, one, 0},
    tuserparamkey{"BC", one, 0, one, 0},
    tuserparamkey{"BI", one, 0, one, 0},
    tuserparamkey{"CHF", one, 8, one, 7, &I::chamferfront},
    tuserparamkey{"CHB", one, 8, one, 7, &I::chamferback},
    tuserparamkey{"FPL", one, 8, one, 7, &I::fittingplace},
    tuserparamkey{"MEI", one, 8, one, 7, &I::advglaze},
    tuserparamkey{"SQ", one, 8, one, 7, &I::squeezein},
    tuserparamkey{"GC", one, 8, one, 7, &I::glazecell},
    tuserparamkey{"GWidth", one, 8, one, 7, &I::gwidth},
    tuserparamkey{"GDepth", one, 8, one, 7, &I::gdepth},
    tuserparamkey{"Form", one, 8, one, 4, &I::labsupplyformcode},
    // Services and flags.
    tuserparamkey{"NoThin", flag, 9, flag, 4, nullptr, nullptr, &I::withoutprismthinning},
    tuserparamkey{"URG", flag, 9, flag, 7, nullptr, nullptr, &I::urgentrequest},
    tuserparamkey{"K/E", flag, 9, flag, 4, nullptr, nullptr, &I::Knifeedge},
    tuserparamkey{"F/B", flag, 9, flag, 4, nullptr, nullptr, &I::Flatterbase},
    tuserparamkey{"XP", one, 0, one, 0},
    tuserparamkey{"XW", one, 9, one, 4, &I::ExtendedWarranty},
    tuserparamkey{"P2", one, 9, one, 4, &I::SecondPair},
    tuserparamkey{"CN", one, 9, one, 4, &I::CourierNo},
    tuserparamkey{"PV", one, 9, one, 4, &I::Promovoucher},
    tuserparamkey{"PR", one, 9, one, 4, &I::Promovalue},
    tuserparamkey{"PMS", one, 9, no, 0, &I::Prodmessage},
    tuserparamkey{"GMS", one, 9, no, 0, &I::Guidancemessage},
    tuserparamkey{"IGN", one, 9, trim, 19, &I::ignoreflags},
    tuserparamkey{"STA", flag, 9, no, 0, nullptr, nullptr, &I::StoreAssembly},
    tuserparamkey{"OAG", flag, 9, no, 0, nullptr, nullptr, &I::OrderasGlazed},
    tuserparamkey{"PRO", flag, 9, no, 0, nullptr, nullptr, &I::PriorityOrder},
    tuserparamkey{"AOS", flag, 9, no, 0, nullptr, nullptr, &I::AutoOrdering},
    tuserparamkey{"NOS", flag, 9, no, 0, nullptr, nullptr, &I::NoSendOrder},
    tuserparamkey{"XYZ", raw, 9, trim, 19, &I::XYZfile},
    // Library frame.
    tuserparamkey{"Libframecode", one, 0, one, 7, &I::libframecode},
    tuserparamkey{"Libframedescrip", one, 10, one, 7, &I::libframedescrip},
    tuserparamkey{"LibFrameOPC", one, 10, one, 7, &I::LibFrameOPC},
    tuserparamkey{"SKU", no, 0, one, 0},
    tuserparamkey{"Eye", one, 10, one, 9, &I::libframeeye},
    tuserparamkey{"DBL", one, 10, one, 9, &I::libframedbl},
    tuserparamkey{"Colourcode", one, 10, one, 9, &I::libframecolourcode},
    tuserparamkey{"Colourdescrip", one, 10, one, 9, &I::libframecolourdescrip},
    tuserparamkey{"LFR", one, 10, one, 9, &I::libframeretail},
    tuserparamkey{"Case", one, 0, one, 0},
    tuserparamkey{"Cth", one, 0, one, 0},
    tuserparamkey{"Cln", one, 0, one, 0},
    tuserparamkey{"FrameWait", flag, 10, flag, 7, nullptr, nullptr, &I::Waitingforframe},
    tuserparamkey{"GenFrm", flag, 10, flag, 9, nullptr, nullptr, &I::GenericFrame},
    // Shape and trace.
    tuserparamkey{"Radii", raw, 0, raw, 0},
    tuserparamkey{"Tracedata", raw, 0, one, 0},
    tuserparamkey{"TraceID", one, 0, one, 0},
    tuserparamkey{"Tracefilename", one, 0, one, 0},
    // Lenses and treatments.
    tuserparamkey{"Lens", pair, 0, pair, 0},
    tuserparamkey{"Lensdesc", pair, 0, pair, 0},
    tuserparamkey{"Lensform", pair, 0, pair, 0},
    tuserparamkey{"LensIndex", pair, 0, no, 0},
    tuserparamkey{"LensMat", pair, 0, no, 0},
    tuserparamkey{"LensDistance", pair, 0, no, 0},
    tuserparamkey{"IntAdd", pair, 0, no, 0},
    tuserparamkey{"Intpd", pair, 0, no, 0},
    tuserparamkey{"Coat", pair, 0, pone, 0},
    tuserparamkey{"Coatdesc", pair, 0, pone, 0},
    tuserparamkey{"tint", pair, 18, pone, 0, &I::rtintcode, &I::ltintcode},
    tuserparamkey{"tintdesc", plain, 18, pone, 0, &I::rtintdescrip, &I::ltintdescrip},
    tuserparamkey{"reqtintdesc", plain, 18, pone, 0, &I::rusertintdescrip, &I::lusertintdescrip},
    tuserparamkey{"UserTintdesc", no, 0, pone, 0},
    tuserparamkey{"UV", pair, 18, pone, 0, &I::ruvcode, &I::luvcode},
    tuserparamkey{"UVDesc", pair, 18, pone, 0, &I::ruvdescrip, &I::luvdescrip},
    // Remaining texts.
    tuserparamkey{"Notes", one, 0, trim, 0},
    tuserparamkey{"Sell", no, 0, trim, 19, &I::reqsell},
    tuserparamkey{"Cost", no, 0, trim, 19, &I::reqcost},
    tuserparamkey{"Mark", raw, 26, trim, 19, &I::Markingstr},
    tuserparamkey{"CC", raw, 26, trim, 19, &I::Carecard},
    tuserparamkey{"SE", raw, 26, trim, 19, &I::SupplierEngraving},
    tuserparamkey{"FFData", raw, 26, trim, 19, &I::freeformanswerstr},
    tuserparamkey{"Panto", raw, 0, no, 0},
    tuserparamkey{"Ztilt", raw, 0, no, 0},
    tuserparamkey{"WKD", raw, 0, no, 0},
    tuserparamkey{"BVD", raw, 0, no, 0},
    tuserparamkey{"Iprofilerdata", raw, 26, trim, 19, &I::IprofilerDataString},
    tuserparamkey{"FFError", one, 0, trim, 19, &I::freeformerror},
    tuserparamkey{"Kit", raw, 26, trim, 19, &I::Kitting},
    tuserparamkey{"CMP", raw, 26, trim, 19, &I::CompStr},
    tuserparamkey{"TrialData", one, 26, trim, 19, &I::trialframeanswerstr},
    tuserparamkey{"TrialError", one, 0, trim, 19, &I::trialframeerror},
    tuserparamkey{"Auth", one, 0, trim, 19, &I::Authorisation},
    tuserparamkey{"CustCD", one, 26, trim, 19, &I::CustCD},
    tuserparamkey{"PassThroughData", one, 26, trim, 19, &I::PassThroughData},
    tuserparamkey{"Frontlensorderdata", one, 26, trim, 19, &I::Frontlensorderdata},
    tuserparamkey{"OP", one, 26, trim, 19, &I::EntryOperator},
    tuserparamkey{"VN", one, 26, trim, 19, &I::VersionID},
    tuserparamkey{"SAL", one, 26, trim, 19, &I::Salesman},
    tuserparamkey{"NoValid", no, 0, flag, 0},
    tuserparamkey{"PassUnusual", no, 0, flag, 19, nullptr, nullptr, &I::PassUnusualvalues},
    tuserparamkey{"PrivateData", raw, 26, one, 21, &I::privatedatastr},
    tuserparamkey{"scanfile", no, 0, raw, 0},
};

// The ways that go through readpairvalue. A new pair way must be added here too, or readuserkey
// would read it as a single value and readuserpair would replace it with the ordinary pair way.
bool ispairway(tkeyread how)
{
    return how == tkeyread::pair || how == tkeyread::pairplain || how == tkeyread::pairsingle;
}

} // namespace

// The span points at the table itself, which has static storage, so it may be kept for the whole
// run.
std::span<const tuserparamkey> userparamkeytable()
{
    return table;
}

// Searches row by row on the whole key, case ignored, and returns a pointer into the table, or
// null for an unknown key. Keys that differ only in case would clash: this search stops at the
// first, while applyuserkeys would apply both.
const tuserparamkey *finduserparamkey(const QString &key)
{
    for (const tuserparamkey &row : table)
        if (key.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

// The answer none has two meanings, an unknown key or a key this reader does not take. "Sell", for
// example, is none for the web but trimmed for the engine.
tkeyread userkeyread(const QString &key, tkeyreader reader)
{
    const tuserparamkey *row = finduserparamkey(key);
    if (!row)
        return tkeyread::none;
    return reader == tkeyreader::web ? row->web : row->engine;
}

// Only the text comes back, so a caller cannot tell from it whether the key was in the list. The
// value starts empty for a search that leaves it alone.
QString userparamvalue(const QStringList &list, const QString &key)
{
    QString value;
    findnamevalue(list, key, value);
    return value;
}

// Takes the side before the first ";" unless it is blank, then what follows: "A;B" gives "A", "
// ;B" gives "B", and "A" stays "A". Free text read this way therefore ends at its first ";".
QString readsinglevalue(const QString &value)
{
    const QString t = trimblanksandcontrols(value);
    const qsizetype semi = t.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return t;
    const QString before = trimblanksandcontrols(t.left(semi));
    if (!before.isEmpty())
        return before;
    // Only this fallback is limited to 255 characters, cut before trimming. Later semicolons stay
    // in the text: ";a;b" gives "a;b".
    return trimblanksandcontrols(t.mid(semi + 1).left(255));
}

// Reads one value by its way. The pair ways get the plain single reading here, without URL
// decoding or "~", so a caller that needs those must use readpairvalue.
QString readvalue(const QString &value, tkeyread how)
{
    switch (how) {
    case tkeyread::none:
        return {};
    case tkeyread::raw:
        return value;
    case tkeyread::rawdecoded:
        return urldecodestr(value);
    case tkeyread::trimmed:
        return trimblanksandcontrols(value);
    case tkeyread::flag:
        // Just "1" counts as on, after the single reading: " 1 " and ";1" give "1", while "0;1",
        // "yes" and an empty value give an empty string.
        return readsinglevalue(value) == QLatin1String("1") ? QStringLiteral("1") : QString();
    case tkeyread::mm: {
        // Hundredths to whole millimetres, halves to the even neighbour.
        const int mmvalue = static_cast<int>(std::nearbyint(strtohundredths(readsinglevalue(value)) / 100.0));
        // Zero means no measurement, so anything that rounds to 0 comes back empty: 50 hundredths
        // is 0.5, whose even neighbour is 0.
        return mmvalue == 0 ? QString() : inttostrsafe(mmvalue);
    }
    case tkeyread::single:
    case tkeyread::pair:
    case tkeyread::pairplain:
    case tkeyread::pairsingle:
        return readsinglevalue(value);
    }
    // Reached only by a value outside the listed ways. With no default in the switch, a compiler
    // can warn when a new way is not handled.
    return {};
}

// Splits a value into right, left and single, with given telling whether there was any text at
// all. Pass decoded as true when the list has been URL-decoded already: a second decoding could
// change a literal "%" sequence. It matters only for the ordinary pair way.
tpairvalue readpairvalue(const QString &value, tkeyread how, tkeyreader reader, bool decoded)
{
    tpairvalue out;
    if (how == tkeyread::pairsingle) {
        // Neither decoded nor trimmed, no "~": only the single value is trimmed.
        const qsizetype semi = value.indexOf(QLatin1Char(';'));
        // One value without ";" serves both eyes. With it, "A;B" gives right "A", left "B" and
        // single "A", and ";B" gives single "B".
        if (semi < 0) {
            out.right = out.left = value;
            out.single = value;
        } else {
            out.right = value.left(semi);
            out.left = value.mid(semi + 1);
            out.single = out.right.isEmpty() ? out.left : out.right;
        }
        out.single = trimblanksandcontrols(out.single);
        // Tested on the value as it came, so ";" alone counts as given and yields two empty sides.
        out.given = !value.isEmpty();
        return out;
    }
    // Decoding comes before the split, so a separator that was sent encoded still parts the two
    // eyes.
    const QString text = (how == tkeyread::pair && !decoded) ? urldecodestr(value) : value;
    // given stays false here, which is what lets readuserpairinto keep the fields' present values.
    if (text.isEmpty())
        return out;
    out.given = true;
    if (reader == tkeyreader::web) {
        // The foundation's eye split; the leading "=" keeps a value holding "=" whole.
        splitrightleft(QStringLiteral("=") + text, out.right, out.left);
    } else {
        // The engine splits at the first ";" only: "-1.25" goes to both eyes, while "-1.25;" gives
        // the right eye alone and leaves the left empty.
        const qsizetype semi = text.indexOf(QLatin1Char(';'));
        out.right = semi < 0 ? text : text.left(semi);
        out.left = semi < 0 ? text : text.mid(semi + 1);
    }
    out.right = trimblanksandcontrols(out.right);
    out.left = trimblanksandcontrols(out.left);
    // A left side of "~" repeats the right: "-2.00;~" gives -2.00 twice. The test follows the
    // trimming, so blanks around the sign do no harm; on the right it has no special meaning.
    if (out.left == QLatin1String("~"))
        out.left = out.right;
    // Here single is the right side even when that is empty, unlike pairsingle and
    // readsinglevalue, which fall back to the left.
    out.single = out.right;
    return out;
}

// Reads one key by name in the way the table gives this reader. A key with no way is read as a
// single value rather than refused.
QString readuserkey(const QStringList &list, const QString &key, tkeyreader reader)
{
    const tkeyread how = userkeyread(key, reader);
    const QString value = userparamvalue(list, key);
    // There is no decoded argument, so an ordinary pair key is URL-decoded on each call; the list
    // must still hold it encoded.
    if (ispairway(how))
        return readpairvalue(value, how, reader, false).single;
    return readvalue(value, how == tkeyread::none ? tkeyread::single : how);
}

// Reads both eyes of a key by name. A key the table does not mark as a pair for this reader is
// read as an ordinary pair, such as "cat" for the engine.
tpairvalue readuserpair(const QStringList &list, const QString &key, tkeyreader reader, bool decoded)
{
    tkeyread how = userkeyread(key, reader);
    if (!ispairway(how))
        how = tkeyread::pair;
    return readpairvalue(userparamvalue(list, key), how, reader, decoded);
}

// right and left are input as well as output: the caller's values survive when the key has no
// text. A given value replaces both, even with empty sides, so ";" clears them.
bool readuserpairinto(const QStringList &list, const QString &key, tkeyreader reader, bool decoded,
                      QString &right, QString &left)
{
    const tpairvalue v = readuserpair(list, key, reader, decoded);
    if (v.given) {
        right = v.right;
        left = v.left;
    } else {
        // Kept values are trimmed too, so the fields end up trimmed whether or not the key was
        // given.
        right = trimblanksandcontrols(right);
        left = trimblanksandcontrols(left);
    }
    return v.given;
}

// Fills the fields of the rows that belong to one step of one reader. The three kinds of row treat
// an empty value differently: a flag becomes false, a single field is overwritten with an empty
// text, and a pair keeps what it held. A step must therefore run before any code whose flags or
// single fields it should not undo.
void applyuserkeys(const QStringList &list, tInputdefn &inp, tkeyreader reader, int step, bool decoded)
{
    for (const tuserparamkey &row : table) {
        const tkeyread how = reader == tkeyreader::web ? row.web : row.engine;
        const int rowstep = reader == tkeyreader::web ? row.webstep : row.enginestep;
        // Step 0 marks keys that the step's own code reads. Some of those rows name fields, such
        // as "dia" for the web, so without the last test a call with step 0 would fill them here.
        if (how == tkeyread::none || rowstep != step || step == 0)
            continue;
        const QString key = QLatin1String(row.key);
        // The kind of field decides, not the way: "CM" and "Prs" are marked single but fill flags,
        // so they too are true only for "1". Rows without any field fall through all three
        // branches.
        if (row.flag) {
            inp.*row.flag = readsinglevalue(userparamvalue(list, key)) == QLatin1String("1");
        } else if (row.left) {
            readuserpairinto(list, key, reader, decoded, inp.*row.right, inp.*row.left);
        } else if (row.right) {
            inp.*row.right = readvalue(userparamvalue(list, key), how);
        }
    }
}

// ---- Names from web input -------------------------------------------------------------------------------

QString webfilename(const QString &name)
{
    QString out = name;
    // Separators go before the dots because removing them can join two dots: "./." turns into
    // "..", which the loop then takes out. As an example, "../a/b.csv" ends as "ab.csv".
    out.remove(QLatin1Char('/'));
    out.remove(QLatin1Char('\\'));
    while (out.contains(QLatin1String("..")))
        out.remove(QLatin1String(".."));
    return trimblanksandcontrols(out);
}

// Gives the full path of a plain file name under root, or an empty string with errortext set.
// errortext is not touched on success, so callers should test the returned path.
QString confinedpath(const QString &root, const QString &name, QString &errortext)
{
    const QString clean = webfilename(name);
    // A name that would need repair is refused, not quietly changed: "a/b.csv" cleans to "ab.csv",
    // which differs from what was asked. Only blanks and controls at the ends are forgiven.
    if (clean.isEmpty() || clean != trimblanksandcontrols(name) || root.isEmpty()) {
        errortext = translatetext(QStringLiteral("Invalid file name")) + QLatin1Char(' ') + name;
        return {};
    }
    const QString path = QDir::cleanPath(QDir(root).absolutePath() + QLatin1Char('/') + clean);
    // Catches what the name test lets through: "." is left as it is by webfilename, but with root
    // "/data" the path becomes "/data" itself, which is not inside.
    if (!pathinside(root, path)) {
        errortext = translatetext(QStringLiteral("Invalid file name")) + QLatin1Char(' ') + name;
        return {};
    }
    return path;
}

// Compares the absolute, cleaned paths as text, so the file need not exist yet. The root itself
// does not count as inside.
bool pathinside(const QString &root, const QString &path)
{
    const QString r = QDir::cleanPath(QDir(root).absolutePath());
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps a sibling out: "/data2/x" starts with "/data" but not with "/data/".
    return p.startsWith(r + QLatin1Char('/'));
}

// Builds the trace's file name, without folder or suffix, from the job reference. A blank
// reference gives an empty name, which writeordertrace takes as the sign to number the file
// instead.
QString webtracename(const QString &jobreference)
{
    if (trimblanksandcontrols(jobreference).isEmpty())
        return {};
    const QString safe = makesafename(jobreference, false);
    // A reference that is already a safe name is used as it stands; the checksum is added only
    // when makesafename changed something, since different references may then become the same
    // text.
    if (safe == jobreference)
        return safe;
    // The whole checksum: no search finds two references that share a name.
    const QByteArray sum = QCryptographicHash::hash(jobreference.toUtf8(), QCryptographicHash::Sha1);
    // SHA-1 in hex adds 40 characters and the dash one more, on top of the safe name's length.
    return safe + QLatin1Char('-') + QString::fromLatin1(sum.toHex());
}

// With a reference the path is the same on each call, so write meets any earlier trace of that
// order there. Without one, the files become noreference-1.oma, noreference-2.oma and so on. path
// is set on failure as well.
bool writeordertrace(const QString &folder, const QString &jobreference,
                     const std::function<bool(const QString &path)> &write, QString &path)
{
    const QString name = webtracename(jobreference);
    if (!name.isEmpty()) {
        path = folder + QLatin1Char('/') + name + QStringLiteral(".oma");
        return write(path);
    }
    path = writeundernextfreename(folder + QStringLiteral("/noreference-"), QStringLiteral(".oma"), write);
    if (!path.isEmpty())
        return true;
    // No file was placed under this name; it only gives the caller a path to go with the false
    // result.
    path = folder + QStringLiteral("/noreference-.oma");
    return false;
}

// The content is complete before a numbered name exists, so whoever sees that name sees a finished
// file. write gets the temporary's path and returns whether it succeeded; an empty result means no
// file was placed.
QString writeundernextfreename(const QString &stem, const QString &suffix,
                               const std::function<bool(const QString &temporary)> &write)
{
    const QString temp = temporaryfilename(stem + suffix);
    if (!write(temp)) {
        // A failed write may have left part of the file behind.
        QFile::remove(temp);
        return {};
    }
    // Counting starts at 1 on each call, so gaps are filled: with 1 and 3 taken, the new file
    // becomes 2.
    int next = 1;
    const QString target = placeundernextfreename(temp, stem, suffix, next);
    if (target.isEmpty())
        QFile::remove(temp);
    return target;
}

// Renames file to stem, number and suffix, starting at next, and returns the new path, or an empty
// string with file still under its old name. next is moved on for the caller: finishjournal passes
// the same variable for each order, which keeps the numbers rising in list order.
QString placeundernextfreename(const QString &file, const QString &stem, const QString &suffix, int &next)
{
    for (; next < 1000000; ++next) {
        const QString target = stem + inttostrsafe(next) + suffix;
        // The rename itself claims the name. Testing for a free name first would leave a moment in
        // which another process could take it.
        const int code = renamenoreplace(file, target);
        if (code == 0) {
            // The return skips the loop's own increment, so without this the next call would first
            // try the name just taken.
            ++next;
            return target;
        }
        // Only a taken name is worth another number. Any other error ends the search at once
        // instead of trying up to 999999 names.
        if (code != platform::ErrorAlreadyExists)
            break;
    }
    return {};
}

// Sets the bevel fields from the user's keys. "Bevel" wins when it has a value; otherwise the code
// is derived from QVLbevelcode, which must have been filled already.
void applyuserbevel(const QStringList &list, tInputdefn &inp, tkeyreader reader)
{
    auto single = [&](const char *key) { return readuserkey(list, QLatin1String(key), reader); };
    inp.bevelcode = single("Bevel");
    if (inp.bevelcode.isEmpty() && !inp.QVLbevelcode.isEmpty())
        inp.bevelcode = bzcodetobevelcode(inp.QVLbevelcode);
    if (!inp.bevelcode.isEmpty()) {
        inp.bevelcurve = single("BC");
        inp.bevelmm = single("BM");
        inp.bevelpc = single("BP");
    } else {
        // Curve and measures mean nothing without a bevel code, so "BC", "BM" and "BP" are ignored
        // and earlier values do not linger.
        inp.bevelcurve.clear();
        inp.bevelmm.clear();
        inp.bevelpc.clear();
    }
    // "BI" is a set of digits in any order: "31" turns on bevelincline and bevelT. It is read even
    // without a bevel code, and a missing digit leaves its flag as it was.
    const QString bi = single("BI");
    if (bi.contains(QLatin1Char('1')))
        inp.bevelincline = true;
    if (bi.contains(QLatin1Char('2')))
        inp.bevelstep = true;
    if (bi.contains(QLatin1Char('3')))
        inp.bevelT = true;
}
