/*
 * Holds one job as raw bytes, as text and as a list of "LABEL=value" lines, and reads, edits,
 * mirrors, merges and checks it. Reading a file fills the bytes and the text; omastrtolist then
 * splits the text into the list, on which nearly all lookups and edits work. Edits to the list
 * reach the text only through listtoomastr, and writing takes the text, so that call must come
 * between an edit and a write. Merging and building a simple job make that call themselves;
 * setting a tag, loading drill lines and mirroring leave it to the caller.
 */
#include "tracedata/omafile.h"

#include "foundation/fileroutines.h"
#include "foundation/textroutines.h"
#include "platform/filelookup.h"
#include "tracedata/drilllist.h"
#include "tracedata/radiilist.h"
#include "tracedata/recordblocks.h"

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

// The first separator from i on, n when there is none. Records are long runs of printable characters,
// so they are stepped over a block at a time; only control characters (below 32) are looked at singly.
template <typename Char> qsizetype nextseparator(const Char *text, qsizetype i, qsizetype n)
{
    // The block loop handles one-byte and two-byte characters only; the unsigned Unit keeps bytes
    // from 128 up from comparing as negative.
    static_assert(sizeof(Char) == 1 || sizeof(Char) == 2);
    using Unit = std::conditional_t<sizeof(Char) == 1, unsigned char, char16_t>;
    const auto *p = reinterpret_cast<const Unit *>(text);
#ifdef __SSE2__
    constexpr qsizetype step = 16 / sizeof(Unit);
    // A block is loaded only when all 16 bytes lie inside the text, so nothing past the end is
    // read. The compare picks out values below 32 only, so a separator of 32 or more would be
    // missed here and found only in the tail loop.
    for (; i + step <= n; i += step) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // v - 31 saturates to 0 exactly for v <= 31; the mask has sizeof(Unit) bits a character.
        const __m128i below =
            sizeof(Unit) == 1 ? _mm_cmpeq_epi8(_mm_subs_epu8(v, _mm_set1_epi8(31)), _mm_setzero_si128())
                              : _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(31)), _mm_setzero_si128());
        // movemask yields one bit per byte, so a two-byte character sets two neighbouring bits. A
        // hit on character 3 of a char16_t block sets bits 6 and 7; the lowest is 6, and 6 / 2
        // gives 3 again.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(below));
        while (mask != 0) {
            const int at = __builtin_ctz(mask) / int(sizeof(Unit));
            if (isrecordseparator(p[i + at]))
                return i + at;
            // A control character that is no separator has its bits cleared, so the loop moves on
            // to the next candidate in the same block.
            mask &= ~(((1U << sizeof(Unit)) - 1) << (at * int(sizeof(Unit))));
        }
    }
#endif
    // Takes the last characters that do not fill a block, or the whole text where SSE2 is not
    // available.
    for (; i < n; ++i) {
        if (isrecordseparator(p[i]))
            return i;
    }
    return n;
}

// Runs of separators end one line; no empty line is made.
template <typename Text, typename Add> void splitrecords(const Text &text, Add add)
{
    // The callback gets a start and a length, not a copy, so each caller cuts the piece in its own
    // string type.
    const auto *data = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype end = nextseparator(data, i, n);
        if (end > i)
            add(i, end - i);
        // Steps over the separator. When none was found end is n, so i becomes n + 1 and the loop
        // ends.
        i = end + 1;
    }
}

// The job's records split at the separators, and at "|" as well when that finds more than one line.
void splitrecordviews(QByteArrayView bytes, bool atbar, QList<QByteArrayView> &records)
{
    // The records are views into the caller's bytes and are valid only as long as that buffer
    // lives unchanged.
    records.clear();
    const char *data = bytes.data();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        qsizetype end = nextseparator(data, i, n);
        if (atbar) {
            // The bar is looked for only within the current line, so whichever comes first, bar or
            // separator, ends the record: "A=1|B=2" gives "A=1" and "B=2".
            const qsizetype bar = QByteArrayView(data + i, end - i).indexOf('|');
            if (bar >= 0)
                end = i + bar;
        }
        if (end > i)
            records.append(QByteArrayView(data + i, end - i));
        i = end + 1;
    }
}

// Case is ignored but the length must match: "RX=1" is not label "R", as its "=" is at 2, not 1. A
// line without "=" never matches. eqpos is set whether or not the label matches, to -1 when there
// is no "=".
bool labelis(const QString &line, QStringView label, qsizetype *eqpos = nullptr)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eqpos)
        *eqpos = eq;
    return eq == label.size() && QStringView(line).left(eq).compare(label, Qt::CaseInsensitive) == 0;
}

// The label of a line as merging sees it: the text before the first "=", or the whole line.
QString mergelabel(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// Unlike mergelabel, a line without "=" has no label here and gives an empty string.
QString exactlabel(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString firstfield(const QString &value)
{
    const qsizetype p = value.indexOf(QLatin1Char(';'));
    return p < 0 ? value : value.left(p);
}

// The case must match and an "=" must be present, so a bare "DRILL" or a "drill=" line is not
// taken as a hole.
bool isdrillline(const QString &line)
{
    const QString label = exactlabel(line);
    return label == QLatin1StringView("DRILL") || label == QLatin1StringView("DRILLE");
}

// The labels a trace-only merge may bring in; a source line with any other label is passed over.
// The comparison in istracelabel is case-sensitive, so the spelling here counts.
const QLatin1StringView tracelabels[] = {
    QLatin1StringView("VEN"),    QLatin1StringView("MODEL"),  QLatin1StringView("SN"),
    QLatin1StringView("DEV"),    QLatin1StringView("MNAME"),  QLatin1StringView("MID"),
    QLatin1StringView("CIRC"),   QLatin1StringView("CIRC3D"), QLatin1StringView("ZTILT"),
    QLatin1StringView("FCRV"),   QLatin1StringView("TRCFMT"), QLatin1StringView("ZFMT"),
    QLatin1StringView("R"),      QLatin1StringView("Z"),      QLatin1StringView("A"),
    QLatin1StringView("ZA"),     QLatin1StringView("HBOX"),   QLatin1StringView("VBOX"),
    QLatin1StringView("FED"),    QLatin1StringView("DBL"),    QLatin1StringView("_Retrace"),
    QLatin1StringView("DO"),     QLatin1StringView("DRILL"),  QLatin1StringView("DRILLE"),
    QLatin1StringView("DRLFMT"), QLatin1StringView("GDEPTH"), QLatin1StringView("GWIDTH"),
    QLatin1StringView("MESG"),   QLatin1StringView("FTYP"),   QLatin1StringView("ETYP"),
    QLatin1StringView("_ETYP2"), QLatin1StringView("BEVP"),   QLatin1StringView("BEVM"),
    QLatin1StringView("BEVC")};

bool istracelabel(const QString &label)
{
    for (const QLatin1StringView l : tracelabels) {
        if (label == l)
            return true;
    }
    return false;
}

} // namespace

// Index of the first line with this label, -1 when there is none; later lines with the same label
// are not reported.
int indexoflabel(const QStringList &list, QStringView label)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (labelis(list.at(i), label))
            return int(i);
    }
    return -1;
}

// An empty value removes the line instead of storing "LABEL=". An existing line is replaced where
// it stands, so the order of the list is kept; only the first line with the label is touched.
void setlistvalue(QStringList &list, const QString &label, const QString &value)
{
    const int i = indexoflabel(list, label);
    if (value.isEmpty()) {
        if (i >= 0)
            list.removeAt(i);
        return;
    }
    const QString line = label + QLatin1Char('=') + value;
    if (i >= 0)
        list[i] = line;
    else
        list.append(line);
}

tomafileobj::tomafileobj()
{
    init();
}

void tomafileobj::init()
{
    errorslist.setsorted(true);
    errorslist.setduplicates(tstringlist::tduplicates::ignore);
    lastvalidresult = 0;
}

void tomafileobj::clear()
{
    omalist.clear();
    omastr.clear();
    omastrasansi.clear();
    omastrasbase64.clear();
    omastrashex.clear();
    omadatafilename.clear();
    omajpegfilename.clear();
}

// ---- Reading and writing ------------------------------------------------------------------------------

bool tomafileobj::readomafile(const QString &filename)
{
    // The cached format is dropped before anything can fail, so the next numberofpoints decodes
    // the format afresh even after a failed read.
    loadedtrcfmt.clear();
    if (filename.isEmpty())
        return false;
    bool ok = false;
    bool found = false;
    const QByteArray bytes = readexistingfilebytes(filename, maxjobfilebytes, &ok, &found);
    if (!found)
        return false;
    // The name is kept once the file is found, even if reading it then fails; the job's bytes and
    // text stay as they were in that case.
    omadatafilename = filename;
    if (!ok)
        return false;
    takefilebytes(bytes);
    return true;
}

// Latin-1 maps each byte to the character of the same number, so filebytes can give back the same
// bytes. The list is not touched: after loading over a job already split, omastrtolist must be
// called, because the methods that split by themselves do so only when the list is empty.
void tomafileobj::takefilebytes(const QByteArray &bytes)
{
    loadedtrcfmt.clear();
    omastrasansi = bytes;
    omastr = QString::fromLatin1(bytes);
}

// The returned views point into the given bytes, which must outlive them.
QList<QByteArrayView> recordviews(QByteArrayView bytes)
{
    QList<QByteArrayView> records;
    // Only a first guess at the room needed: 3200 bytes reserve 100 + 8 = 108 entries. The 4096
    // caps the reservation, not the number of records.
    records.reserve(std::min<qsizetype>(bytes.size() / 32 + 8, 4096));
    splitrecordviews(bytes, false, records);
    // A bar separates records only when the whole job came out as a single line; in a job with
    // proper line ends it stays part of the value.
    if (records.size() == 1 && bytes.contains('|'))
        splitrecordviews(bytes, true, records);
    return records;
}

// Rebuilds the list from the text, discarding list edits not yet written back by listtoomastr.
bool tomafileobj::omastrtolist()
{
    auto split = [this]() {
        omalist.clear();
        // Room for records of about 32 characters, so that a job's list is seldom moved while it grows.
        omalist.reserve(std::min<qsizetype>(omastr.size() / 32 + 8, 4096));
        splitrecords(omastr,
                     [this](qsizetype from, qsizetype length) { omalist.append(omastr.mid(from, length)); });
    };
    split();
    if (omalist.size() == 1 && omastr.contains(QLatin1Char('|'))) {
        // The text itself is changed, not just the list, so both describe the same lines
        // afterwards.
        omastr.replace(QLatin1Char('|'), QLatin1StringView("\r\n"));
        split();
    }
    return true;
}

// The same split starting from the raw bytes; omastr is neither read nor updated.
bool tomafileobj::ansiomastrtolist()
{
    auto split = [this]() {
        omalist.clear();
        splitrecords(omastrasansi, [this](qsizetype from, qsizetype length) {
            omalist.append(QString::fromLatin1(omastrasansi.mid(from, length)));
        });
    };
    split();
    if (omalist.size() == 1 && omastrasansi.contains('|')) {
        omastrasansi.replace('|', QByteArrayView("\r\n"));
        split();
    }
    return true;
}

bool tomafileobj::listtoomastr()
{
    // The exact length is needed first because the lines are written through a raw pointer. Each
    // line takes two more characters for its line end: "A=1" and "B=22" need 5 + 6 = 11. The last
    // line gets a line end too.
    qsizetype size = 0;
    for (const QString &line : std::as_const(omalist))
        size += line.size() + 2;
    // The text is written over the old one where it fits, so a job read and written again keeps its
    // buffer; the lines are copied straight into it.
    omastr.truncate(0);
    omastr.resize(size);
    QChar *out = omastr.data();
    for (const QString &line : std::as_const(omalist)) {
        std::copy_n(line.constData(), line.size(), out);
        out += line.size();
        *out++ = u'\r';
        *out++ = u'\n';
    }
    return true;
}

bool tomafileobj::writeomafile(const QString &filename)
{
    if (filename.isEmpty())
        return false;
    return writebytestofile(filebytes(), filename);
}

// Converts the text, not the list, so pending list edits are not included.
QByteArray tomafileobj::filebytes() const
{
    // Characters up to 255 are one byte each; any other is written as two. A job is nearly always
    // 8-bit text, which converts in one pass.
    const qsizetype n = omastr.size();
    QByteArray bytes(n, Qt::Uninitialized);
    const QChar *in = omastr.constData();
    char *out = bytes.data();
    char16_t high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        // Collects the bits of all characters, which avoids a branch in the loop. Values up to 255
        // can never combine to 256 or more, while a single larger one does: 0x41 | 0x20AC is
        // 0x20ED.
        high |= c;
        out[i] = static_cast<char>(c);
    }
    // The bytes made above were cut to 8 bits and are useless when a wider character is present,
    // so the whole text is converted again.
    if (high >= 256)
        bytes = texttoansi(omastr);
    return bytes;
}

// ---- Records --------------------------------------------------------------------------------------------

QString tomafileobj::findvalue(const QString &label) const
{
    // The first matching line wins. A missing label and an empty value both come back empty, and
    // the callers here treat them alike.
    for (const QString &line : omalist) {
        qsizetype eq = -1;
        if (labelis(line, label, &eq))
            return line.mid(eq + 1);
    }
    return QString();
}

// Through setlistvalue, an empty value removes the tag.
void tomafileobj::setomatag(const QString &label, const QString &value)
{
    setlistvalue(omalist, label, value);
}

void tomafileobj::removecrc()
{
    const int i = indexoflabel(omalist, u"CRC");
    if (i >= 0)
        omalist.removeAt(i);
}

// The first character of the value, or a null character when the record is missing or its first
// field is empty, as in ";400".
QChar tomafileobj::traceformat() const
{
    const QString value = findvalue(QStringLiteral("TRCFMT"));
    return value.isEmpty() ? QChar() : value.at(0) == QLatin1Char(';') ? QChar() : value.at(0);
}

QChar tomafileobj::zformat() const
{
    const QString value = findvalue(QStringLiteral("ZFMT"));
    return value.isEmpty() ? QChar() : value.at(0) == QLatin1Char(';') ? QChar() : value.at(0);
}

void tomafileobj::gettrcfmt(ttrcfmtsetting *setting) const
{
    if (setting)
        setting->decodetrcfmtstr(findvalue(QStringLiteral("TRCFMT")));
}

// Decoded once and kept while the count is not 0; a count of 0 is decoded again on each call.
// Loading new bytes resets it, but a later change of the TRCFMT line in the list does not. The
// list must already be split, as this method does not do it.
int tomafileobj::numberofpoints()
{
    if (loadedtrcfmt.points == 0)
        gettrcfmt(&loadedtrcfmt);
    return loadedtrcfmt.points;
}

bool tomafileobj::sufficientpointsforglazing()
{
    // 480 points are the least that suffice.
    return numberofpoints() > 479;
}

bool tomafileobj::omafileisascii() const
{
    const QString value = findvalue(QStringLiteral("TRCFMT"));
    // The empty test comes first so that a job without the record answers false whatever a setting
    // made from an empty string would hold.
    return !value.isEmpty() && ttrcfmtsetting(value).trcfmtmode == QLatin1Char('1');
}

bool tomafileobj::omafileiseven() const
{
    const QString value = findvalue(QStringLiteral("TRCFMT"));
    return !value.isEmpty() && ttrcfmtsetting(value).spacing == QLatin1Char('E');
}

bool tomafileobj::IsPattern() const
{
    const QString value = findvalue(QStringLiteral("TRCFMT"));
    return !value.isEmpty() && ttrcfmtsetting(value).source == QLatin1Char('P');
}

// True when the tag occurs once or not at all. It searches the text, so changes made to the list
// count only after listtoomastr.
bool tomafileobj::singleeyetraced() const
{
    const QLatin1StringView tag("TRCFMT");
    const qsizetype first = omastr.indexOf(tag);
    return first < 0 || omastr.indexOf(tag, first + tag.size()) < 0;
}

bool tomafileobj::TraceisApproved() const
{
    return !findvalue(QStringLiteral("_ApprovedTrace")).isEmpty();
}

// The approval is the name itself: an empty name removes the record, and TraceisApproved is false
// again.
void tomafileobj::SetApproved(const QString &username)
{
    setomatag(QStringLiteral("_ApprovedTrace"), username);
}

// ---- Drill lines ----------------------------------------------------------------------------------------

bool tomafileobj::extractdrilllines(QStringList &lines) const
{
    // The lines come out unchanged and in list order; the result tells whether there were any.
    lines.clear();
    for (const QString &line : omalist) {
        if (isdrillline(line))
            lines.append(line);
    }
    return !lines.isEmpty();
}

bool tomafileobj::loaddrilllines(const QStringList &lines)
{
    // The new lines take the place of the first old one: with A, DRILL, B, DRILL, at is 1 and they
    // land between A and B. Without old drill lines they go to the end. An empty argument just
    // removes the holes.
    qsizetype at = -1;
    for (qsizetype i = 0; i < omalist.size();) {
        if (isdrillline(omalist.at(i))) {
            if (at < 0)
                at = i;
            // The next line slides into position i, so i must not advance. Removals happen at or
            // after the remembered position, which therefore stays right.
            omalist.removeAt(i);
        } else {
            ++i;
        }
    }
    if (at < 0)
        at = omalist.size();
    for (const QString &line : lines)
        omalist.insert(at++, line);
    return true;
}

bool tomafileobj::HasDrillData() const
{
    QStringList scratch;
    return extractdrilllines(scratch);
}

// ---- Shapes ---------------------------------------------------------------------------------------------

void tomafileobj::MakeMirror()
{
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    // The last argument picks the records: true for the outline, false for the depth (Z) data. The
    // two are extracted and mirrored independently of each other.
    shape.extractradiilistfromomalist2(omalist, &right, &left, true);
    tradiilist zshape;
    tradiilist rightz;
    tradiilist leftz;
    zshape.extractradiilistfromomalist2(omalist, &rightz, &leftz, false);

    // More than 10 readings count as traced and fewer than 10 as missing; an eye with exactly 10
    // is neither source nor target.
    auto traced = [](const tradiilist &s) { return s.readcount() > 10; };
    auto missing = [](const tradiilist &s) { return s.readcount() < 10; };
    // Per-eye frame values of a mirrored eye are those of the traced one.
    auto copyvalues = [this](bool fromright) {
        for (const char *label : {"HBOX", "VBOX", "CIRC", "FED", "FCRV", "ZTILT"}) {
            const QString name = QLatin1StringView(label);
            const QString value = findvalue(name);
            if (value.isEmpty())
                continue;
            const qsizetype p = value.indexOf(QLatin1Char(';'));
            // With "50;52" the right eye as source gives "50;50" and the left one "52;52". A value
            // without ";" serves both eyes, so "50" becomes "50;50".
            const QString part = fromright ? firstfield(value) : (p < 0 ? value : value.mid(p + 1));
            setomatag(name, part + QLatin1Char(';') + part);
        }
    };
    auto mirroreye = [](tradiilist &target, const tradiilist &source) {
        target.mirrorshape(source);
        target.fcrv = source.fcrv;
        target.ztilt = source.ztilt;
    };

    bool changed = false;
    QChar madeeye; // the outline eye made by mirroring, if any
    if (traced(right) && missing(left)) {
        mirroreye(left, right);
        copyvalues(true);
        madeeye = QLatin1Char('L');
        changed = true;
    }
    if (traced(rightz) && missing(leftz)) {
        mirroreye(leftz, rightz);
        changed = true;
    }
    // Cannot undo the first case: there the right eye was traced, so it is not missing here. At
    // most one outline eye is made per call.
    if (missing(right) && traced(left)) {
        mirroreye(right, left);
        copyvalues(false);
        madeeye = QLatin1Char('R');
        changed = true;
    }
    if (missing(rightz) && traced(leftz)) {
        mirroreye(rightz, leftz);
        changed = true;
    }
    if (changed) {
        tradiilist::passradiilisttoomalist2(omalist, &right, &left, true);
        // Depth records are written only if an eye has readings, so a job without depth data gets
        // none.
        if (rightz.readcount() > 0 || leftz.readcount() > 0)
            tradiilist::passradiilisttoomalist2(omalist, &rightz, &leftz, false);
    }

    // Holes follow the outline: the eye made by mirroring gets the mirror image of the traced eye's
    // holes; an eye that was traced keeps its own.
    if (madeeye.isNull())
        return;
    QStringList lines;
    if (!extractdrilllines(lines))
        return;
    // Only a mirrored outline gets this far; mirroring depth data alone leaves the holes as they
    // are.
    const QChar sourceeye = madeeye == QLatin1Char('L') ? QLatin1Char('R') : QLatin1Char('L');
    QStringList kept;
    QStringList mirrored;
    drilllinedefn hole;
    for (const QString &line : std::as_const(lines)) {
        hole.decodedrill(line);
        if (hole.eyecode == sourceeye) {
            hole.mirror();
            mirrored << hole.encodedrill();
        }
    }
    // If the traced eye has no holes, the drill lines already in the job stay, even those of the
    // eye just made.
    if (mirrored.isEmpty())
        return;
    for (const QString &line : std::as_const(lines)) {
        hole.decodedrill(line);
        // Drops the old holes of the made eye, which the mirrored ones replace. The other lines
        // keep their original text instead of being encoded anew.
        if (hole.eyecode != madeeye)
            kept << line;
    }
    loaddrilllines(kept + mirrored);
}

bool tomafileobj::HasBeenMirrored()
{
    // This test reads the text while the comparison below reads the list, so the two should agree
    // when this is called.
    if (singleeyetraced())
        return false;
    if (omalist.isEmpty())
        omastrtolist();
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(omalist, &right, &left, true);
    tradiilist mirror;
    // The right eye is mirrored and compared with the left reading by reading, as text; a single
    // difference means the left eye was not made from it.
    mirror.mirrorshape(right);
    if (mirror.radiilist.size() != left.radiilist.size())
        return false;
    for (qsizetype i = 0; i < left.radiilist.size(); ++i) {
        if (mirror.radiilist.at(i).compare(left.radiilist.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    const QString circ = findvalue(QStringLiteral("CIRC"));
    const qsizetype p = circ.indexOf(QLatin1Char(';'));
    // The circumferences must agree too: "150;150" passes, while "150" alone leaves the left one
    // empty and fails. With no CIRC record both are empty and count as equal.
    const QString rightcirc = p < 0 ? circ : circ.left(p);
    const QString leftcirc = p < 0 ? QString() : circ.mid(p + 1);
    return rightcirc == leftcirc;
}

bool tomafileobj::MakesimpleOMA(tradiilist *rightshape, tradiilist *leftshape, QChar eye,
                                const QString &dbltext, const QString &jobnum)
{
    // Replaces whatever the job held. The list is built first and then written to the text, so the
    // result can be saved at once.
    omalist.clear();
    omalist << QStringLiteral("REQ=FIL") << QStringLiteral("JOB=") + jobnum;
    // With no eye given the record is still written, with an empty value.
    omalist << QStringLiteral("DO=") + (eye.isNull() ? QString() : QString(eye));
    tradiilist::passradiilisttoomalist2(omalist, rightshape, leftshape, true);
    // An empty text leaves the job without a DBL record.
    setomatag(QStringLiteral("DBL"), dbltext);
    listtoomastr();
    return true;
}

// ---- Merging --------------------------------------------------------------------------------------------

void tomafileobj::mergeomafile(const QString &sourcefilename)
{
    mergefrom(sourcefilename, false);
}

void tomafileobj::mergeomatracefile(const QString &sourcefilename)
{
    mergefrom(sourcefilename, true);
}

void tomafileobj::mergefrom(const QString &sourcefilename, bool traceonly)
{
    if (sourcefilename.isEmpty() || !platform::fileExistsNoCase(sourcefilename))
        return;
    tomafileobj source;
    if (!source.readomafile(sourcefilename))
        return;
    source.omastrtolist();
    if (omalist.isEmpty())
        omastrtolist();

    QSet<QString> merged; // upper-case labels
    trecordblocks blocks;
    auto removeall = [this](const QString &label) {
        // Runs backwards so that removing a line does not shift those still to be visited.
        for (qsizetype i = omalist.size() - 1; i >= 0; --i) {
            if (labelis(omalist.at(i), label))
                omalist.removeAt(i);
        }
    };

    for (const QString &line : std::as_const(source.omalist)) {
        const QString label = mergelabel(line);
        // Of the trace records only those of the traces; another block goes whole or not at all.
        const bool otherdata = blocks.otherblock(label) && trecordblocks::isdatalabel(label);
        if (traceonly && otherdata)
            continue;
        if (label == QLatin1StringView("REQ") || label == QLatin1StringView("ANS") ||
            label == QLatin1StringView("CRC"))
            continue;
        if (traceonly && !istracelabel(label))
            continue;
        const QString key = label.toUpper();
        // The first accepted line of a label cleared the job's old ones, so further lines of that
        // label are simply added. This way a record of many lines, such as R, replaces the old set
        // as a whole instead of mixing with it.
        if (merged.contains(key)) {
            omalist.append(line);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The trimmed value serves for the decisions; a line taken over unchanged keeps its own
        // spacing.
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        const QString jobvalue = findvalue(label);

        if (!traceonly && (label == QLatin1StringView("JOB") || label == QLatin1StringView("DO"))) {
            // A known job number or eye is never replaced.
            if ((jobvalue.isEmpty() || jobvalue.contains(QLatin1Char('?'))) && jobvalue != value &&
                !value.isEmpty())
                setomatag(label, value);
            continue;
        }

        QString newline = line;
        if (!traceonly && (label == QLatin1StringView("FTYP") || label == QLatin1StringView("ETYP")) &&
            value.startsWith(QLatin1Char('-')))
            continue;
        const QStringList fields = value.split(QLatin1Char(';'));
        if (fields.size() == 2) {
            const QStringList jobfields = jobvalue.split(QLatin1Char(';'));
            if (!jobvalue.isEmpty() && jobfields.size() == 2) {
                // A "?" means unknown for that eye and the job's own field is used: "?;52" merged
                // into "50;51" gives "50;52".
                const QString r = fields.at(0) == QLatin1StringView("?") ? jobfields.at(0) : fields.at(0);
                const QString l = fields.at(1) == QLatin1StringView("?") ? jobfields.at(1) : fields.at(1);
                newline = label + QLatin1Char('=') + r + QLatin1Char(';') + l;
            } else if (!jobvalue.isEmpty()) {
                // The job's value does not have two fields to pair up with, so it is kept and the
                // source line is dropped.
                continue;
            }
        } else if (value.startsWith(QLatin1Char('?'))) {
            // An unknown value never displaces a known one; it is taken only where the job has
            // nothing or a "?" itself.
            const QString known = jobvalue.trimmed();
            if (!known.isEmpty() && known != QLatin1StringView("?"))
                continue;
        }
        // Done only once the line is accepted, since every skip above must leave the job's lines
        // in place. The new line goes to the end of the list.
        removeall(label);
        merged.insert(key);
        omalist.append(newline);
    }

    // The content has changed, so an old checksum no longer belongs to it; the request and answer
    // lines make way for the single REQ put at the front.
    for (const QStringView label : {QStringView(u"CRC"), QStringView(u"REQ"), QStringView(u"ANS")}) {
        const int i = indexoflabel(omalist, label);
        if (i >= 0)
            omalist.removeAt(i);
    }
    omalist.prepend(QStringLiteral("REQ=FIL"));
    listtoomastr();
}

// ---- Checking -------------------------------------------------------------------------------------------

bool tomafileobj::goodtrace(bool checkz, QString &message)
{
    message.clear();
    errorslist.clear();
    if (omalist.isEmpty())
        omastrtolist();
    const bool approved = TraceisApproved();

    // Keeps the first fault found, so the order of the calls decides which is reported. Eyes with
    // 10 readings or fewer are not judged. On an approved trace a fault is let pass when the eye's
    // suspect flag is set; other faults still count.
    auto check = [&](tradiilist &eye, bool suspect) {
        if (!message.isEmpty() || eye.readcount() <= 10 || eye.goodtrace())
            return;
        if (suspect && approved)
            return;
        message = eye.traceerrormessage;
        if (!eye.errordetail.isEmpty())
            errorslist.add(eye.errordetail);
    };

    tradiilist shape;
    shape.checkinggoodtrace = true;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(omalist, &right, &left, true);
    check(right, right.invalidradiifound);
    check(left, left.invalidradiifound);

    if (checkz) {
        tradiilist zshape;
        zshape.checkinggoodtrace = true;
        tradiilist rightz;
        tradiilist leftz;
        zshape.extractradiilistfromomalist2(omalist, &rightz, &leftz, false);
        check(rightz, rightz.invalidzfound);
        check(leftz, leftz.invalidzfound);
    }

    // Looked at only when no shape fault was found and at least one outline is present. R and Z
    // lines are exempt from the search for zero characters. With several bad lines the message
    // names the last one.
    if (message.isEmpty() && (right.readcount() > 10 || left.readcount() > 10)) {
        for (const QString &line : std::as_const(omalist)) {
            const QString label = mergelabel(line);
            if (label == QLatin1StringView("R") || label == QLatin1StringView("Z"))
                continue;
            if (line.contains(QChar(0)))
                message = QStringLiteral("Corrupt binary data with tag ") + label;
        }
    }
    return message.isEmpty();
}

int tomafileobj::checkvalidtrace()
{
    if (omalist.isEmpty())
        omastrtolist();
    tradiilist shape;
    tradiilist right;
    tradiilist left;
    shape.extractradiilistfromomalist2(omalist, &right, &left, true);
    tradiilist zshape;
    tradiilist rightz;
    tradiilist leftz;
    zshape.extractradiilistfromomalist2(omalist, &rightz, &leftz, false);
    errorslist.clear();

    // Unlike goodtrace, this check takes no account of an approval and gathers all faults instead
    // of stopping at the first.
    auto formatfault = [](const tradiilist &s) {
        return s.invalidnumberofpoints || s.multipletrcfmt || s.multiplezfmt;
    };
    // The right eye uses bits 1, 2 and 4; the left eye has the same three faults 7 bits higher, at
    // 128, 256 and 512.
    int flags = 0;
    if (formatfault(right))
        flags |= 1;
    if (right.invalidradiifound)
        flags |= 2;
    if (!rightz.goodtrace())
        flags |= 4;
    if (formatfault(left))
        flags |= 128;
    if (left.invalidradiifound)
        flags |= 256;
    if (!leftz.goodtrace())
        flags |= 512;
    if (flags != 0 && !right.errordetail.isEmpty())
        errorslist.add(right.errordetail);
    // The right eye's bits add up to at most 7, so 128 or more means that the left eye has a
    // fault.
    if (flags >= 128 && !left.errordetail.isEmpty())
        errorslist.add(left.errordetail);
    // Kept for lastvalidtracemess, which has something to report only after this method has run.
    lastvalidresult = flags;
    return flags;
}

void tomafileobj::lastvalidtracemess(QString &message) const
{
    message.clear();
    const struct {
        int bit;
        const char *text;
    } messages[] = {{1, "Invalid number of points"}, {2, "Invalid Radii"},
                    {4, "Not a good trace"},         {128, "There are multiple formats in the trace"},
                    {256, "Invalid Radii"},          {512, "Not a good trace"}};
    // Each set bit overwrites the message, so the highest one wins: 1 + 256 = 257 gives "Invalid
    // Radii". A result of 0 leaves the message empty.
    for (const auto &m : messages) {
        if (lastvalidresult & m.bit)
            message = QLatin1StringView(m.text);
    }
}
